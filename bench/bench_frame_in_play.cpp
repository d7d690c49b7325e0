// The game's whole frame in play on the play-size level (maps\kyr\level_a)
// at 1680 x 1050, under the game's own system object with its passes and
// post-processing, as the engine's frame draws it (ticks, passes, GUI,
// present): the wall time and the process's CPU time (user + system, every
// thread, the software renderer's included) a frame, for each setting of
// the frame's switches beside the settings the engine starts with:
//  - the terrain's layer passes trimmed to their masks or drawn whole;
//  - the scene targets' clear left to the world view or done by the engine;
//  - the back buffer's colour clear left to the final pass or done by the
//    engine.
// Settings take turns round by round (the order turned every other round);
// the figure is the ratio of the median rounds' CPU, setting / defaults:
// above 1 the setting costs more. KYR_BENCH_FRAMES frames a round (default
// 30), KYR_BENCH_ROUNDS rounds (3).
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_ingame_start.h"

#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_world.h"

#include "core_system_streamer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const wchar_t* const kPlayer = L"gamedata\\kyr\\creatures\\templates\\male_normal.creature";

int FromEnvironment(const char* lpName, int iDefault)
{
    const char* lpValue = std::getenv(lpName);
    const int i = lpValue ? std::atoi(lpValue) : 0;
    return i > 0 ? i : iDefault;
}

double ProcessSeconds()
{
    FILETIME kCreated, kExited, kKernel, kUser;
    if (!GetProcessTimes(GetCurrentProcess(), &kCreated, &kExited, &kKernel, &kUser))
        return 0.0;
    auto Seconds = [](const FILETIME& f) {
        return static_cast<double>((static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime) *
               1e-7;
    };
    return Seconds(kKernel) + Seconds(kUser);
}

struct SSetting
{
    const char* lpName;
    int bTrim, iJoinGap, iWholeShare, bSkipClear, bSkipBackClear;
    double dWall, dCPU;
    unsigned long dwDraws, dwSquares;
    std::vector<double> kRounds;
    // The median round's CPU a frame.
    double Median()
    {
        std::sort(kRounds.begin(), kRounds.end());
        return kRounds.empty() ? 0.0 : kRounds[kRounds.size() / 2];
    }
};

class CBenchFrame : public CSystem
{
public:
    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        bool bPlaced = false;
        return MeasureInPlay(
            *this, r, kLevel, [&](CKyrClient_Client& c) { bPlaced = PlacePlayer(c); },
            [&](CScene_Game&, CKyrClient_Client& c) {
                if (bPlaced)
                    Measure(c);
                else
                    std::printf("no player on the level: the frame not measured\n");
            });
    }

private:
    // The player by the village's bridge, where the walk plays.
    static bool PlacePlayer(CKyrClient_Client& c)
    {
        CKyr_World& w = *c.GetWorld();
        CKyr_Level* lpLevel = w.GetLevel();
        CKyr_TerrainHeights::SRaycastInfo k;
        w.GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(20.0f, 0.0f, 44.0f), &k);
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(20.0f, k.kPosition.y, 44.0f);
        const unsigned long long qwID = lpLevel->GetUniqueDynamicEntityID();
        if (lpLevel->AddDynamicEntityFromDataBase(kPlayer, qwID, vs) != Res_Ok)
            return false;
        CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByID(qwID);
        if (!e)
            return false;
        e->SetFlags(e->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
        lpLevel->RemoveDynamicEntityAIData(e);
        e->Activate();
        e->CreatePhysicsController(lpLevel, 0.5f, 1.0f);
        c.SetControlledEntityID(qwID);
        w.SetCameraLockOnPlayer(1);
        return true;
    }

    void Apply(CKyrClient_Client& c, const SSetting& s)
    {
        CKyr_Terrain* t = c.GetWorld()->GetTerrain();
        t->SetTrimLayerPasses(s.bTrim);
        t->SetTrimJoinGap(s.iJoinGap);
        t->SetTrimWholeShare(s.iWholeShare);
        SetSkipCoveredClear(s.bSkipClear);
        SetSkipCoveredBackBufferClear(s.bSkipBackClear);
    }

    void Round(CKyrClient_Client& c, SSetting& s, int iFrames)
    {
        Apply(c, s);
        MoveTime();
        Pump();
        const double t = Now(), u = ProcessSeconds();
        for (int i = 0; i < iFrames; ++i)
        {
            MoveTime();
            Pump();
        }
        s.dWall = std::min(s.dWall, (Now() - t) / iFrames);
        s.kRounds.push_back((ProcessSeconds() - u) / iFrames);
        s.dCPU = std::min(s.dCPU, s.kRounds.back());
        s.dwDraws = c.GetWorld()->GetTerrainStats()->dwLayerDraws;
        s.dwSquares = c.GetWorld()->GetTerrainStats()->dwLayerSquares;
    }

    void Measure(CKyrClient_Client& c)
    {
        // Textures and models stream in over the first frames.
        for (int i = 0; i < 600 && GetStreamer()->IsBusy(); ++i)
        {
            MoveTime();
            Pump();
        }
        for (int i = 0; i < 10; ++i)
        {
            MoveTime();
            Pump();
        }
        const CKyr_Terrain& d = *c.GetWorld()->GetTerrain();
        const int iFrames = FromEnvironment("KYR_BENCH_FRAMES", 30), iRounds = FromEnvironment("KYR_BENCH_ROUNDS", 3);
        SSetting kSettings[] = {
            {"defaults", 1, d.GetTrimJoinGap(), d.GetTrimWholeShare(), 1, 1, 1e9, 1e9, 0, 0, {}},
            {"layer passes drawn whole", 0, 4, 101, 1, 1, 1e9, 1e9, 0, 0, {}},
            {"scene targets cleared by the engine", 1, d.GetTrimJoinGap(), d.GetTrimWholeShare(), 0, 1, 1e9, 1e9, 0, 0, {}},
            {"back buffer's colour cleared", 1, d.GetTrimJoinGap(), d.GetTrimWholeShare(), 1, 0, 1e9, 1e9, 0, 0, {}},
            {"whole and cleared (the old frame)", 0, 4, 101, 0, 0, 1e9, 1e9, 0, 0, {}},
        };
        const int n = static_cast<int>(sizeof(kSettings) / sizeof(kSettings[0]));
        for (int r = 0; r < iRounds; ++r)
            for (int i = 0; i < n; ++i)
                Round(c, kSettings[(r % 2 ? n - 1 - i : i)], iFrames);
        std::printf("frame in play, 1680 x 1050, post-processing %d, %d rounds x %d frames\n", GetUsePostProcessing(),
                    iRounds, iFrames);
        const double dMedian = kSettings[0].Median();
        for (SSetting& s : kSettings)
            std::printf("%-38s %3lu layer draws, %5lu squares; best: wall %6.1f, CPU %6.1f ms a frame; median CPU %6.1f ms, "
                        "CPU / defaults %6.3f\n",
                        s.lpName, s.dwDraws, s.dwSquares, s.dWall * 1000.0, s.dCPU * 1000.0, s.Median() * 1000.0,
                        s.Median() / dMedian);
    }
};
} // namespace

int main()
{
    return BenchRunEngine<CBenchFrame>(L"bench_frame_in_play", 1680, 1050, "the frame in play");
}
