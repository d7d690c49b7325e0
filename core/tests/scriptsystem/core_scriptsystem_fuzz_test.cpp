// Mutated script graphs: loading and compiling gives a script or an error
// with a log line, never a crash or a hang, and every script produced runs
// 100 ticks with every call's parameters inside its context's stack.
#include "core_scriptsystem_testlib.h"
#include "core_test_fuzz.h"

#include <gtest/gtest.h>

#include <random>

using namespace scripttest;

namespace
{
// Seed graphs made by our own writer: chains, branches, states, system
// calls, objects linked to inputs and outputs.
Lines SeedLines(int iSeed)
{
    // Links name nodes by creation order: Add 0, Int 1, the sum Int 2, Branch 3, Pick 4,
    // System_CallFunction 5, Ask 6, System_Function 7, Wait 8, GoState 9, then the events from 10.
    // A node put in earlier shifts the literal numbers used below.
    CGraphBuilder b;
    unsigned long add = b.Node(L"Add");
    // A node's flow links come before its input links: Add goes on to 3, takes A from node 1 and
    // leaves B unlinked, with 2 as its set value.
    b.Int(add, L"A - Int", 1).Int(add, L"B - Int", 2).Link(add, 3).Link(add, 1).Link(add, E);
    b.Int(b.Node(L"Int"), L"value", 4);
    unsigned long sum = b.Node(L"Int");
    b.Int(sum, L"value", 0).Link(sum, add, 1);
    unsigned long br = b.Node(L"Branch");
    b.Link(br, 4).Link(br, 5);
    unsigned long pick = b.Node(L"Pick");
    b.Int(pick, L"A - Int", 0).Int(pick, L"B - Int", 1).Int(pick, L"C - Int", 2).Link(pick, 6).Link(pick, 7);
    b.Link(pick, E).Link(pick, 2).Link(pick, E).Link(pick, 1);
    unsigned long call = b.Node(L"System_CallFunction");
    b.Text(call, L"nodename", L"tail");
    unsigned long ask = b.Node(L"Ask");
    b.Link(ask, 0).Link(ask, 8);
    unsigned long sf = b.Node(L"System_Function");
    b.Text(sf, L"nodename", L"tail").Link(sf, 9);
    unsigned long wait = b.Node(L"Wait");
    // Seed 1 leads back to Add and closes a loop; seeds 0 and 2 lead to node 10, the OnStart event
    // node.
    b.Link(wait, iSeed % 2 ? 0 : 10);
    unsigned long mark = b.Node(L"GoState");
    b.Link(mark, E);
    b.Event(L"OnStart", add);
    b.Event(L"OnHit", call, iSeed % 3 ? L"Angry" : nullptr);
    b.Event(L"OnUse", pick, L"default");
    blocktext::TempFile kFile(L"script_fuzz_seed.script");
    return blocktext::Save(b.kGraph, kFile);
}

const wchar_t* const kPieces[] = {L"addnode:", L"{", L"}", L"addlink: 3 1", L"addlink: -1 -1", L"addlink: 99999 2",
                                  L"addnodedata:", L"name: Add", L"name: Int", L"name: Mark", L"name: OnStart",
                                  L"name: System_CallFunction", L"name: System_Function", L"addarg:",
                                  L"setname: Value - Int", L"setname: Count", L"setname: nodename", L"settype: int",
                                  L"settype: char", L"setdata: tail", L"setdata: 7", L"name: Ask3", L"name: Stop",
                                  L"setname: state", L"setdata: Angry", L"addlink: 0 0", L"addlink: 1 4294967295"};

void Mutate(Lines& kLines, std::mt19937& rng)
{
    int iCount = 1 + static_cast<int>(rng() % 6);
    for (int m = 0; m < iCount; ++m)
    {
        // An emptied list gives 0, which only the insert of a piece then uses; the other cases
        // test for empty first.
        size_t dwAt = kLines.empty() ? 0 : rng() % kLines.size();
        switch (rng() % 5)
        {
        case 0:
            if (!kLines.empty())
                kLines.erase(kLines.begin() + dwAt);
            break;
        case 1: kLines.insert(kLines.begin() + dwAt, kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))]); break;
        case 2:
            // The new character lies between space (32) and 'y' (121), so it can be a '%' but not
            // a brace.
            if (!kLines.empty() && !kLines[dwAt].empty())
                kLines[dwAt][rng() % kLines[dwAt].size()] = static_cast<wchar_t>(L' ' + rng() % 90);
            break;
        case 3:
            if (!kLines.empty())
                kLines.insert(kLines.begin() + dwAt, kLines[rng() % kLines.size()]);
            break;
        default:
            if (!kLines.empty())
                kLines[dwAt] = kLines[dwAt].substr(0, rng() % (kLines[dwAt].size() + 1));
            break;
        }
    }
}
} // namespace

TEST(ScriptFuzz, MutatedGraphsCompileAndRunSafely)
{
    std::mt19937 rng(fuzztest::Seeded(20261217));
    Lines kSeeds[3] = {SeedLines(0), SeedLines(1), SeedLines(2)};
    ASSERT_FALSE(kSeeds[0].empty());
    blocktext::LogCapture kLog; // keeps the expected complaints out of the process log
    int iCompiled = 0;
    size_t dwCalls = 0; // calls that noted something: the scripts do run
    for (int it = 0; it < 800; ++it)
    {
        CEngine_ScriptSystem kSystem;
        Register(kSystem);
        // Set after Register, which resets Controls. The sleeps are 0 to 0.03 s against a step of
        // 0.016 s, so some are shorter than one step and others longer.
        Controls().fSleep = static_cast<float>(rng() % 4) * 0.01f;
        // Register does not reset this counter.
        ParamFaults() = 0;
        Lines kLines = kSeeds[it % 3];
        Mutate(kLines, rng);
        CFile_Parser kParser;
        // The line goes in as an argument and not as the format, because a mutation may have put a
        // '%' in it.
        for (const std::wstring& kLine : kLines)
            kParser.Write(L"%s", kLine.c_str());
        kParser.Reset();
        Graph kGraph;
        kGraph.Load(&kParser, nullptr);
        CEngine_Script kScript;
        if (kSystem.CompileFunction(&kGraph, kScript, nullptr) == Res_Ok)
            ++iCompiled;
        CEngine_ScriptData kData;
        // Runs after a failed compile too, so whatever is left in kScript gets executed as well.
        kSystem.CreateScriptDataFromScript(kData, kScript);
        for (int t = 0; t < 100; ++t)
        {
            if (t % 10 == 0)
                kSystem.ExecuteFunction(kData, rng() % 3, rng() % 4);
            if (t % 7 == 0)
                kSystem.ContinueInterruptedContext(rng() % 4);
            kSystem.MoveTime(0.016f);
        }
        EXPECT_EQ(ParamFaults(), 0) << it;
        // Register emptied the trace for this round; reading it before DestroyScriptData keeps the
        // destroy notes out of the sum.
        dwCalls += Trace().size();
        kSystem.DestroyScriptData(&kData);
        // A context can outlive its destroyed data until time moves on, so the rest are removed
        // before the count is checked.
        kSystem.RemoveAllActiveScripts();
        EXPECT_EQ(kSystem.GetNumExecutableContexts(), 0u);
    }
    // These floors keep the test from passing idle: more than half of the 800 graphs compile, and
    // a round leaves over 2.5 notes on average.
    EXPECT_GT(iCompiled, 400);
    EXPECT_GT(dwCalls, 2000u);
}
