// The system nodes through the real compiler and runtime: the spread of the
// random fans, the switches and their counters, Lock / UnLock / ExecuteOnce
// over threads of lock.script, Pause against script time, state changes of
// states.script, the test particle and the Log node without parameters.
#include "ulmex_kyr_scripting_test_rerun.h"
#include "ulmex_kyr_scripting_test_sweep.h"

#include "core_effects_system.h"
#include "core_test_graphics.h"
#include "ulmex_kyr_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

using namespace kyrscripttest;

namespace
{
using kyrscripttest::Narrow;

// The objects of class T in a script instance, in the order of its objects.
template <class T> std::vector<T*> ObjectsOf(CEngine_ScriptData* lpData)
{
    std::vector<T*> kOut;
    for (unsigned long i = 0; lpData && i < lpData->GetNumObjects(); ++i)
    {
        void* lpSlot = lpData->GetObjectW(i, nullptr);
        if (lpSlot && static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() == T::dwTypeID)
            kOut.push_back(ScriptObjectFromSlot<T>(lpSlot));
    }
    return kOut;
}

// The values of the first n Ints (the sample's object nodes; the typed
// arguments of its function nodes follow as objects of their own).
std::vector<int> IntsOf(CEngine_ScriptData* lpData, size_t n)
{
    std::vector<int> kOut;
    for (CScript_Int* lpInt : ObjectsOf<CScript_Int>(lpData))
        if (kOut.size() < n)
            kOut.push_back(lpInt->GetInt());
    return kOut;
}

// A sample script on the run's system, fired and moved by hand.
class CSample : public CSampleScript
{
public:
    CSample(CNodeRun& kRun, const wchar_t* lpPath) : CSampleScript(kRun.kSystem, lpPath), kRun(kRun)
    {
        kRun.kSystem.SetUserData(&kRun.kInitData);
    }
    void FireAndStep(const wchar_t* lpEvent, float fSeconds = 0.05f)
    {
        EXPECT_EQ(Fire(lpEvent), Res_Ok) << Narrow(lpEvent);
        Step(fSeconds);
    }
    void Step(float fSeconds)
    {
        for (float t = 0.0f; t < fSeconds - 0.001f; t += 0.05f)
            kRun.kSystem.MoveTime(0.05f);
    }
    CNodeRun& kRun;
};
} // namespace

TEST(ScriptSystemNodes, RandomFansSpreadEvenly)
{
    CNodeRun kRun;
    srand(7501);
    for (int n = 3; n <= 10; ++n)
    {
        const std::wstring kName = n == 3 ? L"Random" : L"Random" + std::to_wstring(n);
        SCOPED_TRACE(Narrow(kName));
        ASSERT_EQ(kRun.Compile(kName, {}), Res_Ok);
        std::map<int, int> kCounts;
        const int iRuns = 10000;
        for (int r = 0; r < iRuns; ++r)
            ++kCounts[RunCompiled(kRun)];
        ASSERT_EQ(kCounts.size(), static_cast<size_t>(n)) << "an output missing, or the thread ended";
        for (const std::pair<const int, int>& k : kCounts)
        {
            EXPECT_TRUE(k.first >= 0 && k.first < n) << k.first;
            EXPECT_NEAR(k.second, iRuns / n, 0.15 * iRuns / n) << "output " << k.first;
        }
    }
    // One draw per run: the replay of rand() predicts the outputs.
    ASSERT_EQ(kRun.Compile(L"Random7", {}), Res_Ok);
    srand(99);
    kyrtest::CRandReplay kReplay(99);
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(RunCompiled(kRun), kReplay.NextBelow(7));
}

TEST(ScriptSystemNodes, SwitchesFollowTheirInput)
{
    CNodeRun kRun;
    struct SCase
    {
        const wchar_t* lpNode;
        SInput kInput;
        int iOutput;
    };
    const std::vector<SCase> kCases = {
        {L"Switch3", SInput::Of(L"Int", L"2"), 2},
        {L"Switch3", SInput::Of(L"Int", L"3"), Ended},
        {L"Switch3", SInput::Of(L"Int", L"-1"), Ended},
        {L"Switch3", SInput::Of(L"Int", L"-2147483648"), Ended},
        {L"Switch3", SInput::Of(L"Float", L"2.7"), 2},
        {L"Switch3", SInput::Of(L"Float", L"-0.5"), Ended},
        {L"Switch3", SInput::None(), 0},
        {L"Switch3", SInput::Wrong(), 0},
        {L"Switch2", SInput::Of(L"Int", L"1"), 1},
        {L"Switch5", SInput::Of(L"Int", L"4"), 4},
        {L"Switch5", SInput::Of(L"Int", L"5"), Ended},
        {L"Switch_And_Increment_3", SInput::Of(L"Float", L"2.7"), 2},
        {L"Switch_And_Increment_5", SInput::Of(L"Int", L"4"), 4},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(Narrow(k.lpNode) + " " + Narrow(k.kInput.kText));
        EXPECT_EQ(kRun.Run(k.lpNode, {k.kInput}), k.iOutput);
    }
    // Only an Int is counted on: the Float stays.
    kRun.Run(L"Switch_And_Increment_3", {SInput::Of(L"Float", L"1.5")});
    EXPECT_EQ(kRun.Input<CScript_Float>(0)->GetFloat(), 1.5f);
}

TEST(ScriptSystemNodes, SwitchAndIncrementCounts)
{
    CNodeRun kRun;
    ASSERT_EQ(kRun.Compile(L"Switch_And_Increment_2", {SInput::Of(L"Int", L"0")}), Res_Ok);
    EXPECT_EQ(RunCompiled(kRun), 0);
    EXPECT_EQ(RunCompiled(kRun), 1);
    EXPECT_EQ(RunCompiled(kRun), Ended);
    EXPECT_EQ(RunCompiled(kRun), Ended);
    EXPECT_EQ(kRun.Input<CScript_Int>(0)->GetInt(), 2);
    // -1 ends without counting.
    ASSERT_EQ(kRun.Compile(L"Switch_And_Increment_2", {SInput::Of(L"Int", L"-1")}), Res_Ok);
    EXPECT_EQ(RunCompiled(kRun), Ended);
    EXPECT_EQ(kRun.Input<CScript_Int>(0)->GetInt(), -1);

    ASSERT_EQ(kRun.Compile(L"Switch_And_Increment_4", {SInput::None()}), Res_Ok);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(RunCompiled(kRun), 0);
}

// flow.script: the counter takes outputs 0 and 1, then ends; the fan of four
// reaches every branch.
TEST(ScriptSystemNodes, FlowSample)
{
    CNodeRun kRun;
    CSample kSample(kRun, L"scripts\\kyr\\tests\\flow.script");
    ASSERT_NE(kSample.Data(), nullptr);
    for (int r = 0; r < 3; ++r)
        kSample.FireAndStep(L"Level Loaded");
    // counter, its two branches, then the fan's four.
    std::vector<int> kInts = IntsOf(kSample.Data(), 7);
    ASSERT_EQ(kInts.size(), 7u);
    EXPECT_EQ(std::vector<int>(kInts.begin(), kInts.begin() + 3), (std::vector<int>{2, 1, 1}));
    srand(4);
    for (int r = 0; r < 400; ++r)
        kSample.FireAndStep(L"Entity Clicked");
    kInts = IntsOf(kSample.Data(), 7);
    EXPECT_EQ(kInts[3] + kInts[4] + kInts[5] + kInts[6], 400);
    for (int i = 3; i < 7; ++i)
        EXPECT_GT(kInts[i], 60) << "branch " << i - 3;
}

// lock.script: "Entity Clicked" runs Lock -> count -> Pause 1.0 -> UnLock ->
// count; "Entity Activated" passes the ExecuteOnce gate, "Entity
// Deactivated" clears it with Boolean_Set_To_False.
TEST(ScriptSystemNodes, LockGuardsAcrossThreads)
{
    CNodeRun kRun;
    CSample kSample(kRun, L"scripts\\kyr\\tests\\lock.script");
    ASSERT_NE(kSample.Data(), nullptr);
    CScript_Bool* lpLock = ObjectsOf<CScript_Bool>(kSample.Data()).at(0);
    auto Entered = [&] { return IntsOf(kSample.Data(), 4).at(0); };
    auto Left = [&] { return IntsOf(kSample.Data(), 4).at(1); };

    kSample.FireAndStep(L"Entity Clicked");
    EXPECT_EQ(lpLock->Get(), 1);
    EXPECT_EQ(Entered(), 1);
    EXPECT_EQ(kRun.kSystem.GetNumExecutableContexts(), 1u);
    // The second thread meets the held lock and ends there.
    kSample.FireAndStep(L"Entity Clicked");
    EXPECT_EQ(Entered(), 1);
    EXPECT_EQ(kRun.kSystem.GetNumExecutableContexts(), 1u);
    EXPECT_EQ(Left(), 0);
    // The first wakes, unlocks and leaves; a third thread passes.
    kSample.Step(1.1f);
    EXPECT_EQ(Left(), 1);
    EXPECT_EQ(lpLock->Get(), 0);
    EXPECT_EQ(kRun.kSystem.GetNumExecutableContexts(), 0u);
    kSample.FireAndStep(L"Entity Clicked");
    EXPECT_EQ(Entered(), 2);
    EXPECT_EQ(lpLock->Get(), 1);
}

TEST(ScriptSystemNodes, ExecuteOnceGate)
{
    CNodeRun kRun;
    CSample kSample(kRun, L"scripts\\kyr\\tests\\lock.script");
    ASSERT_NE(kSample.Data(), nullptr);
    // entered, left, executed, passed.
    auto Gate = [&] {
        std::vector<int> k = IntsOf(kSample.Data(), 4);
        return std::make_pair(k.at(2), k.at(3));
    };
    kSample.FireAndStep(L"Entity Activated");
    EXPECT_EQ(Gate(), std::make_pair(1, 0));
    kSample.FireAndStep(L"Entity Activated");
    kSample.FireAndStep(L"Entity Activated");
    EXPECT_EQ(Gate(), std::make_pair(1, 2));
    kSample.FireAndStep(L"Entity Deactivated");
    kSample.FireAndStep(L"Entity Activated");
    EXPECT_EQ(Gate(), std::make_pair(2, 2));

    // Without a Bool the guards continue at output 0.
    for (const wchar_t* lpNode : {L"Lock", L"UnLock", L"Threading_ExecuteOnce"})
    {
        EXPECT_EQ(kRun.Run(lpNode, {SInput::None()}), 0) << Narrow(lpNode);
        EXPECT_EQ(kRun.Run(lpNode, {SInput::Wrong()}), 0) << Narrow(lpNode);
    }
    // Lock means exactly 1: a 2 is taken as unlocked and replaced.
    EXPECT_EQ(kRun.Run(L"Lock", {SInput::Of(L"Bool", L"2")}), 0);
    EXPECT_EQ(kRun.Input<CScript_Bool>(0)->Get(), 1);
    EXPECT_EQ(kRun.Run(L"Threading_ExecuteOnce", {SInput::Of(L"Bool", L"-4")}), 1);
    EXPECT_EQ(kRun.Input<CScript_Bool>(0)->Get(), 1);
}

TEST(ScriptSystemNodes, PauseWaitsScriptTime)
{
    CNodeRun kRun;
    float fElapsed = 0.0f;
    ASSERT_EQ(kRun.Compile(L"Pause", {SInput::Of(L"Float", L"2.5")}), Res_Ok);
    EXPECT_EQ(RunCompiled(kRun, 2.4f, &fElapsed), Ended);
    EXPECT_EQ(kRun.kSystem.GetNumExecutableContexts(), 1u);
    for (int i = 0; i < 4 && RecordedOutput() == Ended; ++i)
        kRun.kSystem.MoveTime(0.05f);
    EXPECT_EQ(RecordedOutput(), 0);

    // Nothing to wait for: the output comes in the tick of the call.
    struct SCase
    {
        const char* lpCase;
        SInput kInput;
        float fValue;
    };
    const std::vector<SCase> kNow = {
        {"unconnected", SInput::None(), 0.0f},
        {"zero", SInput::Of(L"Float", L"0"), 0.0f},
        {"negative", SInput::Of(L"Float", L"-3"), -3.0f},
        {"NaN", SInput::Of(L"Float", L"0"), NAN},
        {"an Int 0", SInput::Of(L"Int", L"0"), 0.0f},
    };
    for (const SCase& k : kNow)
    {
        SCOPED_TRACE(k.lpCase);
        ASSERT_EQ(kRun.Compile(L"Pause", {k.kInput}), Res_Ok);
        if (CScript_Float* lpFloat = kRun.Input<CScript_Float>(0))
            lpFloat->Set(k.fValue);
        EXPECT_EQ(RunCompiled(kRun, 1.0f, &fElapsed), 0);
        EXPECT_FLOAT_EQ(fElapsed, 0.05f);
    }
}

TEST(ScriptSystemNodes, EndlessPauseEndsWithItsData)
{
    for (const wchar_t* lpTime : {L"1e9", L"inf"})
    {
        CNodeRun kRun;
        ASSERT_EQ(kRun.Compile(L"Pause", {SInput::Of(L"Float", lpTime)}), Res_Ok);
        if (std::wstring(lpTime) == L"inf")
            kRun.Input<CScript_Float>(0)->Set(INFINITY);
        EXPECT_EQ(RunCompiled(kRun, 2.0f), Ended);
        EXPECT_EQ(kRun.kSystem.GetNumExecutableContexts(), 1u);
        kRun.kSystem.DestroyScriptData(&kRun.Data());
        kRun.kSystem.MoveTime(0.05f);
        EXPECT_EQ(kRun.kSystem.GetNumExecutableContexts(), 0u);
        EXPECT_EQ(RecordedOutput(), Ended);
    }
}

// states.script: "Entity Clicked" counts and switches to "open"; the
// "open" handler counts and switches back; "Entity Activated" asks for an
// unknown state. The world's script system makes the switch.
TEST(ScriptSystemNodes, SetStateSwitchesHandlers)
{
    CNodeRun kRun;
    CKyr_World kWorld;
    kWorld.SetScriptSystem(&kRun.kSystem);
    kRun.kInitData.lpWorld = &kWorld;
    CSample kSample(kRun, L"scripts\\kyr\\tests\\states.script");
    CEngine_ScriptData* d = kSample.Data();
    ASSERT_NE(d, nullptr);
    const unsigned long dwDefault = d->GetCurrentState();

    kSample.FireAndStep(L"Entity Clicked");
    EXPECT_EQ(IntsOf(d, 3), (std::vector<int>{1, 0, 0}));
    const unsigned long dwOpen = d->GetCurrentState();
    EXPECT_NE(dwOpen, dwDefault);
    // Only the "open" handler runs now; it goes back to the default.
    kSample.FireAndStep(L"Entity Clicked");
    EXPECT_EQ(IntsOf(d, 3), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(d->GetCurrentState(), dwDefault);
    // The default state has "Entity Activated": an unknown name keeps it.
    kSample.FireAndStep(L"Entity Activated");
    EXPECT_EQ(IntsOf(d, 3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(d->GetCurrentState(), dwDefault);

    // No world: the state stays.
    kRun.kInitData.lpWorld = nullptr;
    kSample.FireAndStep(L"Entity Clicked");
    EXPECT_EQ(IntsOf(d, 3), (std::vector<int>{2, 1, 1}));
    EXPECT_EQ(d->GetCurrentState(), dwDefault);
    // A world without a script system changes nothing either.
    CKyr_World kBare;
    kRun.kInitData.lpWorld = &kBare;
    kSample.FireAndStep(L"Entity Clicked");
    EXPECT_EQ(d->GetCurrentState(), dwDefault);
}

TEST(ScriptSystemNodes, CastParticleOnLayerZero)
{
    // Never created: its effects system with two layers exists from
    // construction on.
    graphics_test::CTestSystem kGraphics;
    CEffects_System* lpEffects = kGraphics.GetEffectsSystem();
    ASSERT_NE(lpEffects, nullptr);
    CEffects_System::CEffects_Layer* lpLayer = lpEffects->GetLayer(0);
    CNodeRun kRun;
    kRun.kInitData.lpGraphicsSystem = &kGraphics;

    // A used record from the pool: Reset gives the defaults back first.
    CEffects_System::ParticleNode* lpOld = lpEffects->Add_Particle(lpLayer);
    lpOld->fAge = 9.0f;
    lpOld->kVelocity = CMath_Vector3(5.0f, 5.0f, 5.0f);
    lpEffects->Remove_Particles(lpLayer);
    const unsigned long dwBefore = lpEffects->GetNumActiveParticles();

    EXPECT_EQ(kRun.Run(L"Cast Particle", {SInput::Of(L"Int", L"37")}), 0);
    ASSERT_EQ(lpEffects->GetNumActiveParticles(), dwBefore + 1);
    const CEffects_System::CEffects_Particle* p = lpLayer->lpParticles;
    ASSERT_NE(p, nullptr);
    const float kFields[] = {p->fRemainingLife, p->fAge,         p->fInverseLife,  p->fSize,
                             p->fSizeAddition,  p->fWidthFactor, p->fHeightFactor, p->fRotationSpeed,
                             p->fRotationAngle, p->fOpacity,     p->fSpare0,       p->fSpare1,
                             p->kColor.r,       p->kColor.g,     p->kColor.b,      p->kColor.a};
    const float kExpected[] = {1.0f, 0.0f, 1.0f, 20.0f, 0.0f, 2.0f, 2.0f, 0.0f,
                               0.0f, 1.0f, 1.0f, 1.0f,  1.0f, 1.0f, 1.0f, 1.0f};
    for (size_t i = 0; i < sizeof(kFields) / sizeof(kFields[0]); ++i)
        EXPECT_EQ(kFields[i], kExpected[i]) << "field " << i;
    EXPECT_EQ(p->dwRenderFlags, 0x8003u);
    EXPECT_EQ(p->dwAtlasCell, 37u);
    EXPECT_EQ(p->kPosition.x, 0.0f);
    EXPECT_EQ(p->kPosition.y, 0.0f);
    EXPECT_EQ(p->kPosition.z, 0.0f);
    EXPECT_EQ(p->kVelocity.x, 0.0f);

    // Unconnected patch: cell 0; without a graphics system nothing.
    EXPECT_EQ(kRun.Run(L"Cast Particle", {SInput::None()}), 0);
    EXPECT_EQ(lpLayer->lpParticles->dwAtlasCell, 0u);
    kRun.kInitData.lpGraphicsSystem = nullptr;
    const unsigned long dwCount = lpEffects->GetNumActiveParticles();
    EXPECT_EQ(kRun.Run(L"Cast Particle", {SInput::Of(L"Int", L"1")}), 0);
    EXPECT_EQ(lpEffects->GetNumActiveParticles(), dwCount);

    // A full system (it takes particles while at most 5,000 are active)
    // refuses: the layer gains none.
    kRun.kInitData.lpGraphicsSystem = &kGraphics;
    while (lpEffects->Add_Particle(lpLayer))
        ;
    const unsigned long dwFull = lpEffects->GetNumActiveParticles();
    ASSERT_EQ(dwFull, 5001u);
    EXPECT_EQ(kRun.Run(L"Cast Particle", {SInput::Of(L"Int", L"2")}), 0);
    EXPECT_EQ(lpEffects->GetNumActiveParticles(), dwFull);
    lpEffects->Remove_Particles(lpLayer);
}

// The Log node declares no parameter and reads none: it continues at once.
TEST(ScriptSystemNodes, LogReadsNoParameter)
{
    CNodeRun kRun;
    ASSERT_EQ(kRun.Compile(L"Log", {}), Res_Ok);
    EXPECT_EQ(kRun.Compiled().dwParams, 0u);
    EXPECT_EQ(RunCompiled(kRun), 0);
    EXPECT_EQ(kRun.Run(L"Log", {SInput::Of(L"Int", L"5")}), 0);
}

// The groups' declarations in registration order; the palette entry is the
// last component of the path ("Random" is listed as "Random3").
TEST(ScriptSystemNodes, Declarations)
{
    CRecordingScriptSystem kSystem;
    RegisterScriptSystemObjects_TimingFunctions(kSystem, nullptr, 1);
    RegisterScriptSystemObjects_ThreadingFunctions(kSystem, nullptr, 1);
    RegisterScriptSystemObjects_MiscFunctions(kSystem, nullptr, 1);
    Lines kNames, kEntries;
    for (const SRecord& k : kSystem.kRecords)
    {
        kNames.push_back(k.Name());
        kEntries.push_back(k.Path().substr(k.Path().rfind(L'/') + 1));
    }
    Lines kExpected = {L"Pause", L"Lock", L"UnLock", L"Threading_ExecuteOnce", L"System_SetState", L"Random"};
    for (int n = 4; n <= 10; ++n)
        kExpected.push_back(L"Random" + std::to_wstring(n));
    for (int n = 2; n <= 5; ++n)
        kExpected.push_back(L"Switch" + std::to_wstring(n));
    for (int n = 2; n <= 5; ++n)
        kExpected.push_back(L"Switch_And_Increment_" + std::to_wstring(n));
    kExpected.push_back(L"Cast Particle");
    kExpected.push_back(L"Log");
    EXPECT_EQ(kNames, kExpected);
    kExpected[5] = L"Random3";
    EXPECT_EQ(kEntries, kExpected);

    EXPECT_EQ(kSystem.Find(L"Random")->Path(), L"Functions/System/Flow Control/Random/Random3");
    EXPECT_EQ(Values(kSystem.Find(L"Random")->kLines, L"flowout:"), (Lines{L"Out", L"Out", L"Out"}));
    EXPECT_EQ(Values(kSystem.Find(L"Switch4")->kLines, L"flowout:"), (Lines{L"0", L"1", L"2", L"3"}));
    EXPECT_EQ(kSystem.Find(L"Switch_And_Increment_2")->Path(),
              L"Functions/System/Flow Control/Switch And Increment/Switch_And_Increment_2");
    EXPECT_EQ(kSystem.Find(L"Switch_And_Increment_2")->Inputs(), (Lines{L"Int - Int"}));
    EXPECT_EQ(kSystem.Find(L"Cast Particle")->Path(), L"Functions/Objects/Advanced/Particles/Cast Particle");
    EXPECT_EQ(kSystem.Find(L"Cast Particle")->Inputs(), (Lines{L"Patch - Int"}));
    EXPECT_EQ(kSystem.Find(L"Log")->Path(), L"Functions/System/Debugging/Log");
    EXPECT_EQ(kSystem.Find(L"Log")->kLines,
              (Lines{L"name:\t\tLog", L"path:\t\tFunctions/System/Debugging/Log", L"flowin:\tIn", L"flowout:\tInput"}));
    EXPECT_EQ(kSystem.Find(L"System_SetState")->Path(), L"Functions/System/State/System_SetState");
    EXPECT_EQ(kSystem.Find(L"System_SetState")->Inputs(), (Lines{L"State - ObjectName"}));
    EXPECT_EQ(Values(kSystem.Find(L"Threading_ExecuteOnce")->kLines, L"flowout:"), (Lines{L"Out", L"Executed"}));
    EXPECT_EQ(kSystem.Find(L"Pause")->Inputs(), (Lines{L"Time - Float"}));
}

// The input sweep on the three groups with a world and a graphics system in
// the record (the pauses of 1e9 s and +inf stay asleep until the next run
// destroys their data), and without a record.
TEST(ScriptSystemNodes, Sweep)
{
    // Never created: its effects system with two layers exists from
    // construction on.
    graphics_test::CTestSystem kGraphics;
    CNodeRun kRun;
    CKyr_World kWorld;
    kWorld.SetScriptSystem(&kRun.kSystem);
    kRun.kInitData.lpWorld = &kWorld;
    kRun.kInitData.lpGraphicsSystem = &kGraphics;
    CNodeRun kBare(Record_None);
    for (CNodeRun* lpRun : {&kRun, &kBare})
        for (PFN_Group lpGroup :
             {RegisterScriptSystemObjects_TimingFunctions, RegisterScriptSystemObjects_ThreadingFunctions,
              RegisterScriptSystemObjects_MiscFunctions})
            SweepNodes(*lpRun, GroupNodes(lpGroup), 7521, 30);
    kGraphics.GetEffectsSystem()->Remove_Particles(kGraphics.GetEffectsSystem()->GetLayer(0));
}
