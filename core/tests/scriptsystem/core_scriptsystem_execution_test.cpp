// Execution contexts: slices and their budget, flow outputs chosen by
// results, sleep, interruption, states, removal from inside functions and
// nested run-at-once starts.
#include "core_scriptsystem_testlib.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace scripttest;

namespace
{
class ScriptExecution : public ::testing::Test
{
protected:
    ScriptExecution() : c(kSystem) { Register(kSystem); }
    // Compiles and forgets the objects' creation notes.
    void Compile()
    {
        ASSERT_EQ(c.Compile(), Res_Ok);
        Trace().clear();
    }
    unsigned long Mark(int iValue, unsigned long dwFlow = E)
    {
        unsigned long n = c.kBuild.Node(L"Mark");
        c.kBuild.Int(n, L"Value - Int", iValue).Link(n, dwFlow).Link(n, E);
        return n;
    }
    // A node with its flow links.
    unsigned long Node(const wchar_t* lpName, std::initializer_list<unsigned long> kFlows)
    {
        unsigned long n = c.kBuild.Node(lpName);
        for (unsigned long t : kFlows)
            c.kBuild.Link(n, t);
        return n;
    }
    bool Has(const wchar_t* lpText) { return std::find(Trace().begin(), Trace().end(), lpText) != Trace().end(); }

    CEngine_ScriptSystem kSystem;
    SCompiled c;
};
} // namespace

// Twelve chained calls: eleven counted codes fit in a slice (the jumps
// between them are free), the twelfth runs at the next tick; with flags 3
// all run inside ExecuteFunction and the context goes at the next tick.
TEST_F(ScriptExecution, SliceBudget)
{
    for (unsigned long i = 0; i < 12; ++i)
        Node(L"Step", {i + 1 < 12 ? i + 1 : E});
    c.kBuild.Event(L"OnStart", 0);
    Compile();
    ASSERT_EQ(kSystem.ExecuteFunction(c.kData, OnStart, 0), Res_Ok);
    EXPECT_EQ(Controls().iSteps, 0);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 1u);
    kSystem.MoveTime(Tick);
    EXPECT_EQ(Controls().iSteps, 11);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 1u);
    kSystem.MoveTime(Tick);
    EXPECT_EQ(Controls().iSteps, 12);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);

    ASSERT_EQ(kSystem.ExecuteFunction(c.kData, OnStart, 3), Res_Ok);
    EXPECT_EQ(Controls().iSteps, 24);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 1u);
    kSystem.MoveTime(Tick);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    EXPECT_EQ(Controls().iSteps, 24);
}

TEST_F(ScriptExecution, ResultsSelectFlowOutputs)
{
    Node(L"Branch", {1, 2});
    Mark(1);
    Mark(2);
    c.kBuild.Event(L"OnStart", 0);
    Compile();
    const struct
    {
        int iResult;
        const wchar_t* lpMark;
    } kCases[] = {{0, L"mark 1"}, {1, L"mark 2"}, {5, L"mark 2"}, {-2, L"mark 1"}, {-1, nullptr}};
    for (const auto& k : kCases)
    {
        Trace().clear();
        Controls().iBranch = k.iResult;
        EXPECT_EQ(kSystem.ExecuteFunction(c.kData, OnStart, 3), Res_Ok);
        EXPECT_EQ(Trace(), k.lpMark ? Lines{k.lpMark} : Lines{}) << k.iResult;
    }
    kSystem.MoveTime(Tick);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
}

// Sleep(1.0) at steps of 0.016: 62 ticks count it down, the 63rd runs on.
TEST_F(ScriptExecution, SleepResumesAtTheSixtyThirdTick)
{
    Node(L"Wait", {1});
    Mark(1);
    c.kBuild.Event(L"OnStart", 0);
    Compile();
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    kSystem.MoveTime(Tick);
    int iTick = 0;
    for (int t = 1; t <= 100 && !iTick; ++t)
    {
        kSystem.MoveTime(Tick);
        if (Has(L"mark 1"))
            iTick = t;
    }
    EXPECT_EQ(iTick, 63);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
}

TEST_F(ScriptExecution, StatesSelectHandlers)
{
    c.kBuild.Event(L"OnHit", Mark(1));
    c.kBuild.Event(L"OnHit", Mark(2), L"Angry");
    c.kBuild.Event(L"OnUse", Node(L"GoState", {E}));
    Compile();
    Controls().kState = L"Angry";
    kSystem.ExecuteFunction(c.kData, OnHit, 3);
    kSystem.ExecuteFunction(c.kData, OnUse, 3);
    EXPECT_EQ(c.kData.GetCurrentState(), 0u);
    kSystem.ExecuteFunction(c.kData, OnHit, 3);
    kSystem.ExecuteFunction(c.kData, OnUse, 3); // no handler in "Angry": no fallback
    EXPECT_EQ(Trace(), (Lines{L"mark 1", L"mark 2"}));

    CEngine_ScriptExecutionData kExecution;
    kExecution.lpScriptData = nullptr;
    EXPECT_EQ(kSystem.SetNewExecutionState(kExecution, L"default"), Res_Error);
    kExecution.lpScriptData = &c.kData;
    EXPECT_EQ(kSystem.SetNewExecutionState(kExecution, L"Calm"), Res_Ok);
    EXPECT_EQ(c.kData.GetCurrentState(), 0u);
    EXPECT_EQ(kSystem.SetNewExecutionState(kExecution, L"default"), Res_Ok);
    kSystem.ExecuteFunction(c.kData, OnHit, 3);
    EXPECT_EQ(Trace().back(), L"mark 1");
    EXPECT_EQ(kSystem.ExecuteFunction(c.kData, E, 0), Res_Error);
    CEngine_ScriptData kEmpty;
    EXPECT_EQ(kSystem.ExecuteFunction(kEmpty, OnHit, 0), Res_Error);
    EXPECT_EQ(kSystem.ExecuteFunction(c.kData, OnStart, 0), Res_Ok); // no handler
    kSystem.MoveTime(Tick);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
}

// Two contexts interrupted in different functions both move to their
// second output; an output past the call's last is clamped to it.
TEST_F(ScriptExecution, InterruptAndContinue)
{
    c.kBuild.Event(L"OnStart", Node(L"Ask", {4, 5}));
    c.kBuild.Event(L"OnHit", Node(L"Ask3", {6, 7, 8}));
    Mark(1);
    Mark(2);
    Mark(3);
    Mark(4);
    Mark(5);
    Compile();
    CEngine_ScriptData kOther;
    kSystem.CreateScriptDataFromScript(kOther, c.kScript);
    Trace().clear();
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    kSystem.ExecuteFunction(kOther, OnHit, 0);
    kSystem.MoveTime(Tick);
    kSystem.MoveTime(Tick);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 2u);
    kSystem.ContinueInterruptedContext(1);
    kSystem.MoveTime(Tick);
    std::sort(Trace().begin(), Trace().end());
    EXPECT_EQ(Trace(), (Lines{L"mark 2", L"mark 4"}));

    Trace().clear();
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    kSystem.MoveTime(Tick);
    {
        blocktext::LogCapture kLog;
        kSystem.ContinueInterruptedContext(7);
        EXPECT_EQ(kLog.kLines.size(), 1u);
    }
    kSystem.MoveTime(Tick);
    EXPECT_EQ(Trace(), (Lines{L"mark 2"}));

    // Run at once: the interrupted context ends with its first slice.
    Trace().clear();
    kSystem.ExecuteFunction(c.kData, OnStart, 2);
    kSystem.MoveTime(Tick);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    kSystem.ContinueInterruptedContext(0);
    kSystem.MoveTime(Tick);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(kSystem.InterruptContext(nullptr), Res_Error);
    kSystem.DestroyScriptData(&kOther);
}

TEST_F(ScriptExecution, RemovingContextsOfData)
{
    Controls().fSleep = 100.0f;
    c.kBuild.Event(L"OnStart", Node(L"Wait", {E}));
    Compile();
    CEngine_ScriptData kOther;
    kSystem.CreateScriptDataFromScript(kOther, c.kScript);
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    kSystem.MoveTime(Tick);
    EXPECT_EQ(kSystem.RemoveScriptsForScriptData(nullptr), Res_Error);
    EXPECT_EQ(kSystem.RemoveScriptsForScriptData(&kOther), Res_Ok);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 1u);
    EXPECT_EQ(kSystem.RemoveScriptsForScriptData(&c.kData), Res_Ok);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    kSystem.ExecuteFunction(kOther, OnStart, 0);
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    EXPECT_EQ(kSystem.RemoveAllActiveScripts(), Res_Ok);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    kSystem.DestroyScriptData(&kOther);
}

// A call with fewer values on the stack than it takes (here a block
// entered past its pushes) ends its context with a line naming the place.
TEST_F(ScriptExecution, CallWithTooFewParametersEndsTheContext)
{
    c.kBuild.Event(L"OnStart", Mark(4));
    Compile();
    c.kScript.kEvents[0]->dwPosition = 1;
    blocktext::LogCapture kLog;
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    kSystem.MoveTime(Tick);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    ASSERT_EQ(kLog.kLines.size(), 1u);
    EXPECT_NE(kLog.kLines[0].find(L"position 1"), std::wstring::npos);
}

// A function without flow outputs ends its context whatever it returns,
// rather than running on into the next block.
TEST_F(ScriptExecution, FunctionWithoutFlowOutputsEndsTheContext)
{
    c.kBuild.Event(L"OnStart", Node(L"Stop", {}));
    Mark(1);
    Compile();
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    for (int i = 0; i < 3; ++i)
        kSystem.MoveTime(Tick);
    EXPECT_EQ(Trace(), (Lines{L"stop 0"}));
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
}

// Contexts finished from inside a function stay linked until the walk is
// over; the context whose function finished it stops right after the call.
TEST_F(ScriptExecution, RemovalFromInsideAFunction)
{
    Controls().fSleep = 100.0f;
    c.kBuild.Event(L"OnStart", Node(L"Hook", {1}));
    Mark(1);
    c.kBuild.Event(L"OnHit", Node(L"Wait", {E}));
    Compile();
    CEngine_ScriptData kOther;
    kSystem.CreateScriptDataFromScript(kOther, c.kScript);
    Trace().clear();
    const std::function<void()> kRemovals[] = {
        [&] { kSystem.RemoveAllActiveScripts(); },
        [&] { kSystem.RemoveScriptsForScriptData(&c.kData); },
        [&] { kSystem.DestroyScriptData(&c.kData); },
    };
    for (const auto& kRemove : kRemovals)
    {
        kSystem.CreateScriptDataFromScript(c.kData, c.kScript);
        unsigned long dwDuring = 0;
        Controls().kHook = [&](CEngine_ScriptExecutionData&) {
            kRemove();
            dwDuring = kSystem.GetNumExecutableContexts();
            return 0;
        };
        kSystem.ExecuteFunction(c.kData, OnHit, 0);
        kSystem.ExecuteFunction(c.kData, OnStart, 0);
        kSystem.ExecuteFunction(kOther, OnHit, 0);
        kSystem.MoveTime(Tick);
        EXPECT_EQ(dwDuring, 3u);
        EXPECT_FALSE(Has(L"mark 1"));
        kSystem.RemoveAllActiveScripts();
        EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    }
    kSystem.DestroyScriptData(&kOther);
}

// A nested run-at-once start from inside a function gives the outer call
// its record back: same parameters, and the inner sleep is not the outer's.
TEST_F(ScriptExecution, NestedRunAtOnceKeepsTheOuterRecord)
{
    unsigned long h = c.kBuild.Node(L"HookIn");
    c.kBuild.Int(h, L"Value - Int", 5).Link(h, 2).Link(h, E);
    c.kBuild.Event(L"OnStart", h);
    Mark(1);
    c.kBuild.Event(L"OnHit", Node(L"Wait", {5}));
    Mark(2);
    Compile();
    CEngine_ScriptData kOther;
    kSystem.CreateScriptDataFromScript(kOther, c.kScript);
    int iAfter = 0;
    Controls().kHook = [&](CEngine_ScriptExecutionData& k) {
        unsigned long* lpParams = k.lpParams;
        kSystem.ExecuteFunction(kOther, OnHit, 2);
        CIntObject* lpValue = IntParam(k, 0);
        iAfter = (k.lpParams == lpParams && k.dwNumParams == 1 && k.fSleepTime == 0.0f && lpValue) ? lpValue->iValue : -1;
        return 0;
    };
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    kSystem.MoveTime(Tick);
    EXPECT_EQ(iAfter, 5);
    EXPECT_TRUE(Has(L"mark 1")); // went on in the same slice, not asleep
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    kSystem.DestroyScriptData(&kOther);
}

TEST_F(ScriptExecution, DeepNestingIsRefused)
{
    c.kBuild.Event(L"OnStart", Node(L"Hook", {E}));
    Compile();
    int iCalls = 0, iRefused = 0;
    Controls().kHook = [&](CEngine_ScriptExecutionData& k) {
        ++iCalls;
        if (kSystem.ExecuteFunction(*k.lpScriptData, OnStart, 2) != Res_Ok)
            ++iRefused;
        return 0;
    };
    blocktext::LogCapture kLog;
    kSystem.ExecuteFunction(c.kData, OnStart, 2);
    EXPECT_EQ(iCalls, 32);
    EXPECT_EQ(iRefused, 1);
    EXPECT_EQ(kLog.kLines.size(), 1u);
    kSystem.MoveTime(Tick);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
}

// Hand-made code: invalid function numbers, exits and jumps past the code
// and unknown op codes are counted and passed over. A jump loop (no
// compiled script has one) is taken for a bad jump once it has run more
// free jumps than there are codes, so the slice cannot spin.
TEST_F(ScriptExecution, InvalidCodesAreCountedAndPassedOver)
{
    c.kBuild.Event(L"OnStart", Mark(1));
    Compile();
    CEngine_Script& s = c.kScript;
    s.kCode.Reset();
    const unsigned long kCode[][2] = {{EOpCode_ExecuteFunction, 99}, {EOpCode_Exit, 50}, {EOpCode_Jmp, 50}, {9, 0},
                                      {EOpCode_PushVar, 0}, {EOpCode_ExecuteFunction, 3}, {EOpCode_Jmp, 6}};
    for (const auto& k : kCode)
        *s.kCode.Add() = CEngine_Script::SCode{k[0], k[1]};
    s.kEvents[0]->dwPosition = 0;
    kSystem.ExecuteFunction(c.kData, OnStart, 0);
    for (int i = 0; i < 200; ++i)
        kSystem.MoveTime(Tick);
    EXPECT_EQ(Trace(), (Lines{L"mark 1"}));
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
}

// The interpreter runs calls from steps decoded at compile time; the code
// stays what counts. A call changed in the code after decoding, before a
// run or by a function during the slice, calls the new function, and a
// number registered after decoding is called from then on.
TEST_F(ScriptExecution, DecodedCallsFollowTheCodeAndTheRegistry)
{
    Node(L"Hook", {1});
    Node(L"Step", {E});
    c.kBuild.Event(L"OnStart", 0);
    Compile();
    CEngine_Script& s = c.kScript;
    auto CallOf = [&](const wchar_t* lpName) {
        unsigned long f = kSystem.GetRegisteredFunctionIndex(lpName);
        for (unsigned long i = 0; i < s.kCode.GetNumItems(); ++i)
            if (s.kCode[i]->dwOpCode == EOpCode_ExecuteFunction && s.kCode[i]->dwArgument == f)
                return s.kCode[i];
        return static_cast<CEngine_Script::SCode*>(nullptr);
    };
    auto Run = [&] {
        Trace().clear();
        Controls().iSteps = 0;
        kSystem.ExecuteFunction(c.kData, OnStart, 0);
        kSystem.MoveTime(Tick);
        EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    };
    CEngine_Script::SCode* lpStep = CallOf(L"Step");
    ASSERT_NE(lpStep, nullptr);
    Run();
    EXPECT_EQ(Controls().iSteps, 1);

    lpStep->dwArgument = kSystem.GetRegisteredFunctionIndex(L"Stop");
    Run();
    EXPECT_EQ(Controls().iSteps, 0);
    EXPECT_EQ(Trace(), (Lines{L"stop 0"}));

    const unsigned long dwStep = kSystem.GetRegisteredFunctionIndex(L"Step");
    Controls().kHook = [&](CEngine_ScriptExecutionData&) {
        lpStep->dwArgument = dwStep;
        return 0;
    };
    Run();
    EXPECT_EQ(Controls().iSteps, 1);
    EXPECT_EQ(Trace(), (Lines{}));

    const unsigned long dwLate = kSystem.GetRegisteredFunctionIndex(L"HookIn") + 1;
    Controls().kHook = [&](CEngine_ScriptExecutionData&) {
        lpStep->dwArgument = dwLate;
        return 0;
    };
    Run();
    EXPECT_EQ(Controls().iSteps, 0);
    Controls().kHook = nullptr;
    ASSERT_EQ(kSystem.RegisterFunction(L"Late", &Step, 1, 1, 0, 0), Res_Ok);
    ASSERT_EQ(kSystem.GetRegisteredFunctionIndex(L"Late"), dwLate);
    Run();
    EXPECT_EQ(Controls().iSteps, 1);
}

// A loop of one-parameter calls in long slices: each slice makes as many
// calls as its codes counted one by one allow (the push and the call count,
// the jump back is free; the slice ends inside a turn, so the next one
// starts there), every call gets its parameter on the context's stack, and
// a sleep asked for in the middle of a slice ends it at that call.
TEST_F(ScriptExecution, LongSlicesCountEachPushAndCallOfALoop)
{
    unsigned long h = c.kBuild.Node(L"HookIn");
    c.kBuild.Int(h, L"Value - Int", 5).Link(h, h).Link(h, E);
    c.kBuild.Event(L"OnStart", h);
    Compile();
    int iCalls = 0, iSleepAt = -1, iFaults = 0;
    Controls().kHook = [&](CEngine_ScriptExecutionData& k) {
        CIntObject* a = IntParam(k, 0);
        iFaults += !a || a->iValue != 5;
        if (++iCalls == iSleepAt)
            k.Sleep(0.02f);
        return 0;
    };
    ASSERT_EQ(kSystem.ExecuteFunction(c.kData, OnStart, CEngine_ScriptSystem::Flag_LongSlice), Res_Ok);
    const int kSlices[3] = {15000, 15001, 15000};
    int iTotal = 0;
    for (int iSlice : kSlices)
    {
        kSystem.MoveTime(Tick);
        iTotal += iSlice;
        EXPECT_EQ(iCalls, iTotal);
    }
    iSleepAt = iTotal + 7000;
    kSystem.MoveTime(Tick);
    EXPECT_EQ(iCalls, iSleepAt);
    kSystem.MoveTime(Tick);
    EXPECT_EQ(iCalls, iSleepAt);
    kSystem.MoveTime(Tick);
    EXPECT_GT(iCalls, iSleepAt + 7000);
    EXPECT_EQ(iFaults, 0);
    EXPECT_EQ(kSystem.GetNumExecutableContexts(), 1u);
    Controls().kHook = nullptr;
    kSystem.RemoveAllActiveScripts();
}

// Notes its function's number and its input's value (N * 100 + value).
template <int N> int MarkAs(CEngine_ScriptExecutionData& k)
{
    CIntObject* a = IntParam(k, 0);
    Note(L"mark %d", N * 100 + (a ? a->iValue : -1));
    return 0;
}

// A long-slice loop of more functions than a slice keeps call sites for,
// some met again before others: every call goes to its node's function
// with its node's value, in the loop's order.
TEST_F(ScriptExecution, LongSlicesCallEachFunctionOfALoopOfMany)
{
    const PFN_ScriptFunction kFunctions[6] = {&MarkAs<0>, &MarkAs<1>, &MarkAs<2>,
                                              &MarkAs<3>, &MarkAs<4>, &MarkAs<5>};
    const wchar_t* kNames[6] = {L"Mark0", L"Mark1", L"Mark2", L"Mark3", L"Mark4", L"Mark5"};
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(kSystem.RegisterFunction(kNames[i], kFunctions[i], 1, 1, 1, 0), Res_Ok);
    const int kLoop[8] = {0, 1, 2, 3, 4, 1, 5, 2};
    for (unsigned long i = 0; i < 8; ++i)
    {
        unsigned long n = c.kBuild.Node(kNames[kLoop[i]]);
        c.kBuild.Int(n, L"Value - Int", static_cast<int>(i)).Link(n, (i + 1) % 8).Link(n, E);
    }
    c.kBuild.Event(L"OnStart", 0);
    Compile();
    ASSERT_EQ(kSystem.ExecuteFunction(c.kData, OnStart, CEngine_ScriptSystem::Flag_LongSlice), Res_Ok);
    kSystem.MoveTime(Tick);
    // A push and a call count for each node; the jump back is free.
    ASSERT_EQ(Trace().size(), static_cast<size_t>(CEngine_ScriptSystem::LongSliceBudget / 2));
    size_t dwWrong = 0, dwFirstWrong = 0;
    for (size_t i = 0; i < Trace().size(); ++i)
    {
        wchar_t sz[32];
        _snwprintf(sz, 32, L"mark %d", kLoop[i % 8] * 100 + static_cast<int>(i % 8));
        sz[31] = 0;
        if (Trace()[i] != sz && dwWrong++ == 0)
            dwFirstWrong = i;
    }
    const std::wstring& kFirst = Trace()[dwFirstWrong];
    EXPECT_EQ(dwWrong, 0u) << "first wrong call " << dwFirstWrong << ": " << std::string(kFirst.begin(), kFirst.end());
    kSystem.RemoveAllActiveScripts();
}

// A copy of the registries: the same names at the same numbers, nothing
// shared with the source (which may go first), the callbacks not called
// again, the copy's own running contexts finished and its old entries gone.
TEST(ScriptRegistryCopy, TheCopyRunsScriptsOnItsOwnAfterTheSourceHasGone)
{
    CEngine_ScriptSystem kCopy;
    kCopy.RegisterEvent(L"Old");
    kCopy.RegisterFunction(L"Wait", &Wait, 1, 1, 0, 0);
    SCompiled kRunning(kCopy);
    kRunning.kBuild.Event(L"Old", kRunning.kBuild.Node(L"Wait"));
    kRunning.kBuild.Link(0, E);
    ASSERT_EQ(kRunning.Compile(), Res_Ok);
    ASSERT_EQ(kCopy.ExecuteFunction(kRunning.kData, 0, 0), Res_Ok);
    ASSERT_EQ(kCopy.GetNumExecutableContexts(), 1u);
    int iUserData = 7;
    {
        CEngine_ScriptSystem kSource;
        Register(kSource);
        kSource.SetUserData(&iUserData);
        const unsigned long dwInt = CIntObject::RegisteredIndex(), kSentinel = 12345;
        CIntObject::RegisteredIndex() = kSentinel;

        EXPECT_EQ(kCopy.CopyRegistriesFrom(kSource), Res_Ok);
        EXPECT_EQ(CIntObject::RegisteredIndex(), kSentinel);
        CIntObject::RegisteredIndex() = dwInt;
        EXPECT_EQ(kCopy.GetNumExecutableContexts(), 0u);
        EXPECT_EQ(kCopy.GetUserData(), &iUserData);
        EXPECT_EQ(kCopy.GetRegisteredEventIndex(L"Old"), CEngine_ScriptSystem::None);
        unsigned long i = 0;
        for (; kSource.GetRegisteredEventNameByIndex(i); ++i)
            EXPECT_STREQ(kCopy.GetRegisteredEventNameByIndex(i), kSource.GetRegisteredEventNameByIndex(i));
        EXPECT_EQ(kCopy.GetRegisteredEventNameByIndex(i), nullptr);
        for (i = 0; kSource.GetRegisteredTypeNameByIndex(i); ++i)
            EXPECT_STREQ(kCopy.GetRegisteredTypeNameByIndex(i), kSource.GetRegisteredTypeNameByIndex(i));
        EXPECT_EQ(kCopy.GetRegisteredTypeNameByIndex(i), nullptr);
        for (i = 0; kSource.GetRegisteredFunctionNameByIndex(i); ++i)
            EXPECT_STREQ(kCopy.GetRegisteredFunctionNameByIndex(i), kSource.GetRegisteredFunctionNameByIndex(i));
        EXPECT_EQ(kCopy.GetRegisteredFunctionNameByIndex(i), nullptr);
        EXPECT_EQ(kCopy.CopyRegistriesFrom(kCopy), Res_Ok);
        EXPECT_NE(kCopy.GetRegisteredFunctionNameByIndex(i - 1), nullptr);
        EXPECT_EQ(kCopy.GetRegisteredFunctionNameByIndex(i), nullptr);
    }
    // A script compiled against the copy once the source has gone: the
    // functions and the Int type's callback came along.
    SCompiled c(kCopy);
    const unsigned long n = c.kBuild.Node(L"Mark");
    c.kBuild.Int(n, L"Value - Int", 5).Link(n, E).Link(n, E);
    c.kBuild.Event(L"OnStart", n);
    ASSERT_EQ(c.Compile(), Res_Ok);
    Trace().clear();
    ASSERT_EQ(kCopy.ExecuteFunction(c.kData, kCopy.GetRegisteredEventIndex(L"OnStart"), 3), Res_Ok);
    EXPECT_EQ(Trace(), Lines{L"mark 5"});
    kCopy.MoveTime(Tick);
}

// A script decoded before the copy calls, at its numbers, the functions
// the copy brought, not the ones it was decoded with.
TEST(ScriptRegistryCopy, AScriptDecodedBeforeTheCopyCallsTheCopiedFunctions)
{
    CEngine_ScriptSystem kSource, kCopy;
    Register(kSource);
    ASSERT_EQ(kSource.GetRegisteredFunctionIndex(L"Step"), 0u);
    kCopy.RegisterEvent(L"OnStart");
    kCopy.RegisterFunction(L"First", &Stop, 1, 0, 0, 0);
    SCompiled c(kCopy);
    c.kBuild.Event(L"OnStart", c.kBuild.Node(L"First"));
    ASSERT_EQ(c.Compile(), Res_Ok);
    auto Run = [&] {
        Trace().clear();
        ASSERT_EQ(kCopy.ExecuteFunction(c.kData, 0, 0), Res_Ok);
        kCopy.MoveTime(Tick);
        EXPECT_EQ(kCopy.GetNumExecutableContexts(), 0u);
    };
    Run();
    EXPECT_EQ(Trace(), Lines{L"stop 0"});
    ASSERT_EQ(kCopy.CopyRegistriesFrom(kSource), Res_Ok);
    Run();
    EXPECT_EQ(Trace(), Lines{});
    EXPECT_EQ(Controls().iSteps, 1);
}

// Inside a running slice the copy is refused and changes nothing.
TEST(ScriptRegistryCopy, IsRefusedFromInsideARunningFunction)
{
    CEngine_ScriptSystem kSystem, kOther;
    Register(kSystem);
    kOther.RegisterEvent(L"Elsewhere");
    SCompiled c(kSystem);
    c.kBuild.Link(c.kBuild.Node(L"Hook"), E);
    c.kBuild.Event(L"OnStart", 0);
    ASSERT_EQ(c.Compile(), Res_Ok);
    Result rInside = Res_Ok;
    Controls().kHook = [&](CEngine_ScriptExecutionData&) {
        rInside = kSystem.CopyRegistriesFrom(kOther);
        return 0;
    };
    ASSERT_EQ(kSystem.ExecuteFunction(c.kData, OnStart, 3), Res_Ok);
    EXPECT_EQ(rInside, Res_Error);
    EXPECT_EQ(kSystem.GetRegisteredEventIndex(L"OnStart"), static_cast<unsigned long>(OnStart));
    EXPECT_EQ(kSystem.GetRegisteredEventIndex(L"Elsewhere"), CEngine_ScriptSystem::None);
    kSystem.MoveTime(Tick);
}
