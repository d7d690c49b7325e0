// The world tick on the sample level (maps\kyr\level_small, from the run
// folder) with idle creatures (creature data, no AI controller) around the
// focus:
// - MoveTime with n = 500 and with 2n = 1,000 creatures, and the world's
//   per-step figures (GetfStats_*) of both: the per-creature work is linear,
//   so the time of a tick may grow with the count but no faster (target
//   2n / n <= 2.2);
// - the world's own per-creature step (step 23, the entity activity: the
//   creature's sector, active or not, its 5 s of grace) beside a plain loop
//   over a flat array of the same positions and timers, the same clamped
//   sector of each, and a flat table of the active sectors (target plain /
//   ours >= 0.25).
// The machine is shared: each figure is the best of five rounds.
#include "bench_clock.h"

#include "ulmex_kyr_world.h"

#include "core_animation_system.h"
#include "core_scriptsystem_system.h"
#include "core_system_init.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
const wchar_t* const kWolf = L"gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a.creature";
const CMath_Vector3 kFocus(10.0f, 0.0f, 10.0f);
const int kTicks = 100;

struct SHost
{
    SHost()
    {
        for (unsigned long i = 1; i < CKyr_World::NumScriptEvents; ++i)
            kScripts.RegisterEvent(CKyr_World::GetScriptEventName(i));
    }
    CEngine_ScriptSystem kScripts;
    CEngine_Animation_System kAnimations;
};

// A world of the sample level with n idle wolves on a grid around the focus.
std::unique_ptr<CKyr_World> MakeWorld(SHost& kHost, int n)
{
    std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
    if (lpWorld->Create(nullptr, nullptr, &kHost.kScripts, &kHost.kAnimations, nullptr, L"maps\\kyr\\level_small",
                        nullptr) != Res_Ok)
        return nullptr;
    lpWorld->InitializeScriptEvents();
    for (int i = 0; i < n; ++i)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(2.0f + (i % 40) * 0.8f, 0.0f, 2.0f + (i / 40) * 0.8f);
        const unsigned long long qwID = 1000 + i;
        if (lpWorld->GetLevel()->AddDynamicEntityFromDataBase(kWolf, qwID, vs) != Res_Ok)
            return nullptr;
        lpWorld->GetLevel()->GetDynamicEntityByID(qwID)->Activate();
    }
    lpWorld->MoveTime(kFocus, 0.016f, 1); // the sectors around the focus
    return lpWorld;
}

struct SStats
{
    double dTick = 1e9, dSectors = 1e9, dLevel = 1e9, dMessages = 1e9, dEvents = 1e9, dAI = 1e9;
};

SStats TimeTicks(CKyr_World& kWorld)
{
    SStats k;
    for (int r = 0; r < 5; ++r)
    {
        double dSectors = 0, dLevel = 0, dMessages = 0, dEvents = 0, dAI = 0;
        const double t0 = Now();
        for (int i = 0; i < kTicks; ++i)
        {
            kWorld.MoveTime(kFocus, 0.016f, 1);
            dSectors += kWorld.GetfStats_SectorProcessing();
            dLevel += kWorld.GetfStats_LevelMoveTime();
            dMessages += kWorld.GetfStats_MessagesProcessing();
            dEvents += kWorld.GetfStats_EventsProcessing();
            dAI += kWorld.GetfStats_MoveTimeAI();
        }
        k.dTick = std::min(k.dTick, (Now() - t0) / kTicks);
        k.dSectors = std::min(k.dSectors, dSectors / kTicks);
        k.dLevel = std::min(k.dLevel, dLevel / kTicks);
        k.dMessages = std::min(k.dMessages, dMessages / kTicks);
        k.dEvents = std::min(k.dEvents, dEvents / kTicks);
        k.dAI = std::min(k.dAI, dAI / kTicks);
    }
    return k;
}

void PrintStats(const char* lpLabel, const SStats& k)
{
    std::printf("%s: tick %8.4f ms; stats: sectors %.4f, level %.4f, messages %.4f, events %.4f, AI %.4f\n", lpLabel,
                k.dTick * 1e3, k.dSectors, k.dLevel, k.dMessages, k.dEvents, k.dAI);
}

// The plain peer of step 23: positions and timers in a flat array, the
// active sectors in a flat table.
struct SPlain
{
    float x, z, fGrace;
    int bActive;
};

double TimePlain(CKyr_World& kWorld, int iRepeats)
{
    CKyr_WorldInitData* lpInit = kWorld.GetWorldInitData();
    const unsigned long w = lpInit->GetNumSectorsPerMapWidth(), h = lpInit->GetNumSectorsPerMapHeight();
    std::vector<unsigned char> kActive(static_cast<size_t>(w) * h, 0);
    for (unsigned long i = 0; i < kWorld.GetNumActiveSectors(); ++i)
    {
        const CKyr_World::SActiveSector* lpSector = kWorld.GetActiveSector(i);
        if (lpSector->dwColumn < w && lpSector->dwRow < h)
            kActive[lpSector->dwRow * w + lpSector->dwColumn] = 1;
    }
    std::vector<SPlain> kItems;
    for (unsigned long i = 0; i < kWorld.GetLevel()->GetNumDynamicEntities(); ++i)
    {
        const CMath_Vector3 p = kWorld.GetLevel()->GetDynamicEntityByIndex(i)->GetVS()->kPosition;
        kItems.push_back({p.x, p.z, 5.0f, 1});
    }
    // The same clamped sector of the position as the world's step.
    const float fW = lpInit->GetSectorFloatWidth(), fH = lpInit->GetSectorFloatHeight();
    auto Index = [](float v, float fSize, unsigned long n) -> unsigned long {
        const float q = v / fSize;
        if (q != q)
            return 0xFFFFFFFFul;
        if (!(q >= 1.0f))
            return 0;
        return q >= static_cast<float>(n - 1) ? n - 1 : static_cast<unsigned long>(q);
    };
    const double t0 = Now();
    for (int r = 0; r < iRepeats; ++r)
        for (SPlain& k : kItems)
        {
            const unsigned long c = Index(k.x, fW, w), row = Index(k.z, fH, h);
            const bool bIn = c < w && row < h && kActive[row * w + c];
            if (bIn)
                k.fGrace = 5.0f;
            else if (k.fGrace > 0.0f)
                k.fGrace -= 0.016f;
            else
                k.bActive = 0;
        }
    const double d = (Now() - t0) / iRepeats;
    volatile float fSink = kItems.empty() ? 0.0f : kItems[0].fGrace;
    (void)fSink;
    return d;
}

double TimeOurs(CKyr_World& kWorld, int iRepeats)
{
    const double t0 = Now();
    for (int r = 0; r < iRepeats; ++r)
        kWorld._MoveTime_DynamicEntityActivity(0.016f);
    return (Now() - t0) / iRepeats;
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    SHost kHost;
    std::unique_ptr<CKyr_World> lpSmall = MakeWorld(kHost, 500);
    if (!lpSmall)
    {
        std::printf("the sample level or its wolf did not load (run from the run folder)\n");
        return 1;
    }
    const SStats kSmall = TimeTicks(*lpSmall);
    lpSmall.reset();
    std::unique_ptr<CKyr_World> lpLarge = MakeWorld(kHost, 1000);
    if (!lpLarge)
        return 1;
    const SStats kLarge = TimeTicks(*lpLarge);
    PrintStats("MoveTime, 500 idle creatures", kSmall);
    PrintStats("MoveTime, 1,000 idle creatures", kLarge);
    std::printf("tick time, 1,000 / 500 creatures: %.2f (target <= 2.2)\n", kLarge.dTick / kSmall.dTick);

    double dOurs = 1e9, dPlain = 1e9;
    for (int r = 0; r < 5; ++r)
    {
        dOurs = std::min(dOurs, TimeOurs(*lpLarge, 200));
        dPlain = std::min(dPlain, TimePlain(*lpLarge, 200));
    }
    std::printf("entity activity step, 1,000 creatures: ours %.4f ms, plain flat loop %.4f ms, "
                "plain / ours: %.2f (target >= 0.25)\n",
                dOurs * 1e3, dPlain * 1e3, dPlain / dOurs);
    return 0;
}
