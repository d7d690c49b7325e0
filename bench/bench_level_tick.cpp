// The level's tick: n = 1,000 and 2n sample creatures spread at constant
// density, each with a physics controller, an AI node and three effects (one
// running out in turn), ten of them carrying an area effect, moved by the
// level's MoveTime; beside a plain loop over flat arrays doing the same
// per-creature maths (effect timers, 27 cooldowns, push decay, the drowning
// test, the position from the controller, timed life). The tick of 2n may
// cost at most 2.2 times that of n, and the plain loop at least a quarter of
// ours. The game's frames time the level's profiler zones only while the
// profiler overlay or its dump asks for them, so both sides are measured with
// the profiler not recording; a tick that records is printed beside them,
// then the time per tick of each profiler zone of the level, and for n and
// 2n the modified statistics alone, creature after creature as the tick
// takes them and each creature many times in a row; last the cost per
// creature of the tick and of the modified statistics over sizes from 250 to
// 4,000. Best of three rounds of 200 ticks.
#include "bench_clock.h"

#include "ulmex_kyr_database_names.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_kyr_test_filemanager.h"
#include "ulmex_kyr_test_tickzones.h"
#include "ulmex_kyr_test_world.h"

#include "core_animation_system.h"
#include "core_file_parser.h"
#include "core_system_profiler.h"
#include "ulmex_physics_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kCreature = L"gamedata\\kyr\\creatures\\tests\\animation_states.creature";
const float Step = 0.016f;
const int Ticks = 200;
const unsigned long Carriers = 10;

// A map of 256 x 256 squares of 3 m in sectors of 16 squares.
void MakeMap(CKyr_WorldInitData& kMap)
{
    const std::wstring kText = L"\xFEFF{\r\naddmapwidth: 256\r\naddmapheight: 256\r\naddsectorwidth: 16\r\n"
                               L"addsectorheight: 16\r\naddsquaresize: 3\r\naddlookuptexelspersquare: 4\r\n}\r\n";
    CFile_Parser kParser;
    kParser.AddMemory(kText.data(), static_cast<unsigned long>(kText.size() * sizeof(wchar_t)));
    kMap.Load(&kParser, nullptr);
}

void SetEffect(CDataBase_Effect& k, unsigned long dwType, int iValue, float fDuration)
{
    for (CDataBase_Effect::SSubEffect& s : k.kSubEffects)
        s = {CDataBase_Effect::NoSubEffect, 0, 0, 0};
    k.kSubEffects[0] = {dwType, iValue, 0, 0};
    k.fFullTime = k.fTime = fDuration;
    k.dwFlags = 0;
}

struct SBench
{
    SBench()
    {
        kCreatures.SetAnimationSystem(&kAnimations);
        MakeMap(kInit);
        Physics_SetApplicationId("");
        kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f));
        lpLevel.reset(new CKyr_Level);
        lpLevel->Create(nullptr, nullptr, &kPhysics, nullptr, nullptr, &kAnimations, nullptr, &kInit, &kCreatures);
        lpLevel->SetParent(&kParent);
        for (unsigned long c = 0; c < 37; ++c)
            kRules.GetBasicItemTemplate().Add()->dwType = c;
        lpLevel->SetRules(&kRules);
        kCamera.LookAt(CMath_Vector3(0.0f, 30.0f, -30.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    }
    ~SBench()
    {
        lpLevel.reset();
        kPhysics.Destroy();
    }
    // n creatures on a square of side 4 sqrt(n) m: the same density for
    // every n.
    void Populate(unsigned long n)
    {
        while (lpLevel->GetNumDynamicEntities())
            lpLevel->DeleteDynamicEntity(lpLevel->GetNumDynamicEntities() - 1);
        const unsigned long dwSide = static_cast<unsigned long>(std::ceil(std::sqrt(static_cast<double>(n))));
        for (unsigned long i = 0; i < n; ++i)
        {
            CMath_VectorSpace vs;
            vs.Reset();
            vs.kPosition = CMath_Vector3(4.0f * (i % dwSide) + 2.0f, 0.0f, 4.0f * (i / dwSide) + 2.0f);
            if (lpLevel->AddDynamicEntityFromDataBase(kCreature, i + 1, vs) != Res_Ok)
                continue;
            CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(lpLevel->GetNumDynamicEntities() - 1);
            e->CreatePhysicsController(lpLevel.get(), 0.5f, 1.0f);
            CKyr_DynamicEntity::AINode* lpAI = lpLevel->CreateDynamicEntityAIData(e);
            lpAI->iGroup = static_cast<int>(i % 3);
            lpAI->vExtraVelocity = CMath_Vector3(0.5f, 0.0f, 0.0f);
            e->dwFlags |= CKyr_Entity::Flag_Timed;
            e->SetTime(1000.0f);
            SetEffect(lpLevel->CreateDynamicEntityEffectData(e)->kEffect, Sub_Strength, 2, -1.0f);
            SetEffect(lpLevel->CreateDynamicEntityEffectData(e)->kEffect, Sub_Armor, 3, 1000.0f);
            SetEffect(lpLevel->CreateDynamicEntityEffectData(e)->kEffect, Sub_RegenerateMana, 1, 1000.0f);
            if (i % (n / Carriers) == 0)
            {
                CDataBase_Effect& k = lpLevel->CreateDynamicEntityEffectData(e)->kEffect;
                SetEffect(k, Sub_Defense, 1, -1.0f);
                k.dwFlags = CDataBase_Effect::Flag_AffectsRadius;
                k.fRadius = 10.0f;
            }
        }
        Tick(5); // the first animations start
    }
    void Tick(int n)
    {
        for (int i = 0; i < n; ++i)
            lpLevel->MoveTime(0, Step, kCamera, *lpPlayer, 0);
    }

    kyrtest::CScopedFileManager kFiles;
    CEngine_Animation_System kAnimations;
    CDataBase_CreatureManager kCreatures;
    CKyr_WorldInitData kInit;
    CPhysics_System kPhysics;
    kyrtest::CRecordingParent kParent;
    CDataBase_Rules kRules;
    std::unique_ptr<CDataBase_PlayerData> lpPlayer{new CDataBase_PlayerData};
    CGraphics_Camera kCamera;
    std::unique_ptr<CKyr_Level> lpLevel;
};

double Ours(SBench& b)
{
    const double t0 = Now();
    b.Tick(Ticks);
    return (Now() - t0) / Ticks;
}

// The same maths over flat arrays.
struct SFlat
{
    std::vector<float> kEffectTime, kCooldowns, kLife, kHeight, kControllerY;
    std::vector<float> kPushX, kPushY, kPushZ, kDecay, kRootY;
    std::vector<int> kHealth, kHealthMax, kActive;
    unsigned long dwStep = 0;

    explicit SFlat(unsigned long n)
        : kEffectTime(3 * n, 1000.0f), kCooldowns(27 * n, 5.0f), kLife(n, 1000.0f), kHeight(n, 0.0f),
          kControllerY(n, 1.0f), kPushX(n, 0.5f), kPushY(n, 0.0f), kPushZ(n, 0.0f), kDecay(n, 0.1f), kRootY(n, 0.0f),
          kHealth(n, 50), kHealthMax(n, 50), kActive(n, 1)
    {
    }
    void Tick(unsigned long n)
    {
        dwStep = (dwStep + 1) % 7;
        for (unsigned long i = 0; i < n; ++i)
        {
            for (int e = 0; e < 3; ++e)
            {
                float& t = kEffectTime[3 * i + e];
                if (t > Step)
                    t -= Step;
            }
            if (kHeight[i] < -1.7f && dwStep == 0)
                kHealth[i] = std::max(0, kHealth[i] - std::max(1, kHealthMax[i] / 20));
            const float a = std::sqrt(kPushX[i] * kPushX[i] + kPushY[i] * kPushY[i] + kPushZ[i] * kPushZ[i]);
            const float s = a > kDecay[i] ? (a - kDecay[i]) / a : 0.0f;
            kPushX[i] *= s;
            kPushY[i] *= s;
            kPushZ[i] *= s;
            kRootY[i] = kControllerY[i] - (1.0f * 0.5f + 0.5f);
            for (int c = 0; c < 27; ++c)
            {
                float& f = kCooldowns[27 * i + c];
                f = std::min(std::max(f - Step, 0.0f), 100000.0f);
            }
            kLife[i] -= Step;
            if (kLife[i] < 0.0f)
                kActive[i] = 0;
        }
    }
};

double Plain(unsigned long n, float& fSink)
{
    SFlat k(n);
    const double t0 = Now();
    for (int t = 0; t < Ticks; ++t)
        k.Tick(n);
    const double d = (Now() - t0) / Ticks;
    fSink += k.kCooldowns[0] + k.kPushX[n - 1] + k.kRootY[0];
    return d;
}

// Seconds per creature of the modified statistics alone, every creature of
// the level 20 times over: in turn as the tick does (bWarm 0), or each
// creature 20 times in a row, its record then in the caches (bWarm 1).
double ModifiedCost(SBench& b, int bWarm = 0)
{
    std::unique_ptr<CDataBase_CreatureData> lpOut(new CDataBase_CreatureData);
    const unsigned long dwCount = b.lpLevel->GetNumDynamicEntities();
    const double t0 = Now();
    for (unsigned long k = 0; k < 20 * dwCount; ++k)
    {
        const unsigned long i = bWarm ? k / 20 : k % dwCount;
        b.lpLevel->GetModifiedCreatureData(b.lpLevel->GetDynamicEntityByIndex(i), *lpOut, nullptr, *b.lpPlayer);
    }
    return (Now() - t0) / (20.0 * dwCount);
}

// Seconds per scoped zone, opened and closed n times.
double ZoneCost(unsigned long n)
{
    const double t0 = Now();
    for (unsigned long i = 0; i < n; ++i)
    {
        CSys_ProfileZone kZone("LevelMoveTimeDEMisc");
    }
    return (Now() - t0) / n;
}

void PrintZones(unsigned long n)
{

    std::printf("zones of one tick of %lu creatures (total per tick, calls per tick):\n", n);
    for (const char* lpZone : kyrtest::TickZones)
    {
        CSys_ProfilerSystem::SZoneStatistics k = {};
        if (Sys_GetProfiler()->GetZoneStatistics(lpZone, &k) == Res_Ok)
            std::printf("  %-30s %8.3f ms %8.1f\n", lpZone, k.fTotal * 1000.0f / Ticks,
                        static_cast<double>(k.dwCalls) / Ticks);
    }
}
} // namespace

int main()
{
    SBench b;
    const unsigned long n = 1000;
    float fSink = 0.0f;
    double dOurs1 = 1e9, dOurs2 = 1e9, dPlain1 = 1e9, dPlain2 = 1e9, dRecording = 1e9;
    Sys_GetProfiler()->SetRecording(0);
    for (int r = 0; r < 3; ++r)
    {
        b.Populate(n);
        dOurs1 = std::min(dOurs1, Ours(b));
        dPlain1 = std::min(dPlain1, Plain(n, fSink));
        b.Populate(2 * n);
        dOurs2 = std::min(dOurs2, Ours(b));
        dPlain2 = std::min(dPlain2, Plain(2 * n, fSink));
    }
    Sys_GetProfiler()->SetRecording(1);
    b.Populate(n);
    for (int r = 0; r < 3; ++r)
        dRecording = std::min(dRecording, Ours(b));
    std::printf("one tick of %lu creatures: %.3f ms; plain loop %.3f ms\n", n, dOurs1 * 1000.0, dPlain1 * 1000.0);
    std::printf("one tick of %lu creatures: %.3f ms; plain loop %.3f ms\n", 2 * n, dOurs2 * 1000.0, dPlain2 * 1000.0);
    std::printf("  tick, plain / ours: %.3f (target >= 0.25)\n", dPlain1 / dOurs1);
    std::printf("  tick, 2n beside n: %.2f x (target <= 2.2)\n", dOurs2 / dOurs1);
    std::printf("one tick of %lu creatures with the profiler recording: %.3f ms (plain / ours %.3f)\n", n,
                dRecording * 1000.0, dPlain1 / dRecording);
    // What two fixed parts of every creature's turn cost alone: the modified
    // statistics and one profiler zone.
    {
        const unsigned long dwCount = b.lpLevel->GetNumDynamicEntities();
        const double dModified = ModifiedCost(b);
        const double dZone = ZoneCost(20 * dwCount);
        Sys_GetProfiler()->SetRecording(0);
        const double dLeftOut = ZoneCost(20 * dwCount);
        Sys_GetProfiler()->SetRecording(1);
        std::printf("per creature: modified statistics %.3f us, one profiler zone %.3f us recorded, %.4f us left "
                    "out\n",
                    dModified * 1e6, dZone * 1e6, dLeftOut * 1e6);
    }
    // One more round of n and of 2n, recording, their zones measured alone,
    // and the modified statistics of each size alone: what one creature's
    // turn reads lies scattered over its record (its head, cooldowns, the
    // 20 equipment slots, the skills), so the cost per creature follows how
    // much of the records the caches hold.
    std::printf("creature record %.0f KB\n", sizeof(CDataBase_CreatureData) / 1024.0);
    for (unsigned long dwCount : {n, 2 * n})
    {
        b.Populate(dwCount);
        const double dCold = ModifiedCost(b);
        std::printf("modified statistics over %lu creatures: %.3f us per creature in turn, %.3f us each one 20 "
                    "times in a row\n",
                    dwCount, dCold * 1e6, ModifiedCost(b, 1) * 1e6);
        Sys_GetProfiler()->ResetZones();
        Sys_GetProfiler()->UpdateZones();
        b.Tick(Ticks);
        Sys_GetProfiler()->UpdateZones();
        PrintZones(dwCount);
    }
    // The cost per creature over sizes: a walk that grew with the number
    // of creatures would make it climb at every size, while a working set
    // that outgrows the caches makes it step up once and stay.
    Sys_GetProfiler()->SetRecording(0);
    std::printf("per creature over sizes (tick, not recording; modified statistics in turn, in a row):\n");
    for (unsigned long dwCount : {250ul, 500ul, 1000ul, 1500ul, 2000ul, 4000ul})
    {
        b.Populate(dwCount);
        double d = 1e9;
        for (int r = 0; r < 3; ++r)
            d = std::min(d, Ours(b));
        std::printf("  %5lu creatures: %.3f us, %.3f us, %.3f us\n", dwCount, d * 1e6 / dwCount, ModifiedCost(b) * 1e6,
                    ModifiedCost(b, 1) * 1e6);
    }
    return fSink == 42.0f ? 1 : 0;
}
