// Compiled scripts against stored op-code listings, node kinds, states and
// the registries with their declaration forms.
#include "core_scriptsystem_testlib.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace scripttest;

namespace
{
// Members are constructed before the constructor's body runs, so Register gets a finished kSystem
// although it is declared further down. The expected listings depend on the order of registration:
// Step is function 0, Branch 1, Add 2, Mark 3 and Pick 4, while Int is type 0 and Float type 1.
class ScriptCompiler : public ::testing::Test
{
protected:
    ScriptCompiler() { Register(kSystem); }
    Result Compile() { return kSystem.CompileFunction(&kBuild.kGraph, kScript, nullptr); }
    CEngine_ScriptSystem kSystem;
    CGraphBuilder kBuild;
    CEngine_Script kScript;
};

// A Mark node with an inline value and its flow link.
unsigned long MarkNode(CGraphBuilder& b, int iValue, unsigned long dwFlow = E, unsigned long dwInput = E)
{
    unsigned long n = b.Node(L"Mark");
    // The order of links matters: a function node's flow outputs come first, then its inputs. E
    // stands for no link, and an input left at E takes the inline value.
    b.Int(n, L"Value - Int", iValue).Link(n, dwFlow).Link(n, dwInput);
    return n;
}
} // namespace

TEST_F(ScriptCompiler, LinearChain)
{
    // Nodes are numbered in the order they are added, and links use these numbers: this Step is 0,
    // the Mark node 1, the last Step 2.
    unsigned long s0 = kBuild.Node(L"Step");
    kBuild.Link(s0, 1);
    MarkNode(kBuild, 7, 2);
    kBuild.Node(L"Step");
    kBuild.Event(L"OnStart", s0);
    ASSERT_EQ(Compile(), Res_Ok);
    // A function node becomes its PushVar lines, one ExecuteFunction, then one line for each flow
    // output: a Jmp to the target's position, or an Exit where nothing follows. The Jmp is written
    // even when the target is the very next line, as at 1 and 4. After the empty line come the
    // template's objects with their value and type index.
    EXPECT_EQ(Listing(kSystem, kScript),
              (Lines{L"0 EOpCode_ExecuteFunction 0 [Step]", L"1 EOpCode_Jmp 2", L"2 EOpCode_PushVar 0",
                     L"3 EOpCode_ExecuteFunction 3 [Mark]", L"4 EOpCode_Jmp 5", L"5 EOpCode_ExecuteFunction 0 [Step]",
                     L"6 EOpCode_Exit 0", L"", L"0 Type: Int [7][0]"}));
    ASSERT_EQ(kScript.kEvents.GetNumItems(), 1u);
    EXPECT_EQ(kScript.kEvents[0]->dwEvent, 0u);
    // E as the state means the default state.
    EXPECT_EQ(kScript.kEvents[0]->dwState, E);
    EXPECT_EQ(kScript.kEvents[0]->dwPosition, 0u);
}

TEST_F(ScriptCompiler, BranchWithTwoFlowOutputs)
{
    unsigned long b = kBuild.Node(L"Branch");
    kBuild.Link(b, 1).Link(b, 2);
    MarkNode(kBuild, 1);
    MarkNode(kBuild, 2);
    kBuild.Event(L"OnStart", b);
    ASSERT_EQ(Compile(), Res_Ok);
    // The two lines after the call are Branch's flow outputs in link order. Each Mark node takes
    // three lines, so the first starts at 3 and the second at 6.
    EXPECT_EQ(Listing(kSystem, kScript),
              (Lines{L"0 EOpCode_ExecuteFunction 1 [Branch]", L"1 EOpCode_Jmp 3", L"2 EOpCode_Jmp 6",
                     L"3 EOpCode_PushVar 0", L"4 EOpCode_ExecuteFunction 3 [Mark]", L"5 EOpCode_Exit 0",
                     L"6 EOpCode_PushVar 1", L"7 EOpCode_ExecuteFunction 3 [Mark]", L"8 EOpCode_Exit 0", L"",
                     L"0 Type: Int [1][0]", L"1 Type: Int [2][0]"}));
}

// Add's first input is linked to an object, its second is unconnected and
// its output is linked from an object: the first inline value (template 2)
// is in the template but never pushed.
TEST_F(ScriptCompiler, LinkedObjectAgainstInlineValues)
{
    unsigned long a = kBuild.Node(L"Int");
    kBuild.Int(a, L"value", 10);
    unsigned long sum = kBuild.Node(L"Int");
    // The sub-link of 1 makes this object the first output of node 2, the Add node.
    kBuild.Int(sum, L"value", 0).Link(sum, 2, 1);
    unsigned long add = kBuild.Node(L"Add");
    // The first link is the flow to node 3, the next two are the inputs: A is linked to the
    // object, B is left to its inline value.
    kBuild.Int(add, L"A - Int", 1).Int(add, L"B - Int", 2).Link(add, 3).Link(add, a).Link(add, E);
    MarkNode(kBuild, 99, E, sum);
    kBuild.Event(L"OnStart", add);
    ASSERT_EQ(Compile(), Res_Ok);
    // Objects of nodes 0 and 1 take template places 0 and 1, and the inline values follow. Add
    // therefore pushes 0 (A, linked), 3 (B, inline) and 1 (the output). Mark's input is linked to
    // the sum, so its inline 99 at place 4 is not pushed either.
    EXPECT_EQ(Listing(kSystem, kScript),
              (Lines{L"0 EOpCode_PushVar 0", L"1 EOpCode_PushVar 3", L"2 EOpCode_PushVar 1",
                     L"3 EOpCode_ExecuteFunction 2 [Add]", L"4 EOpCode_Jmp 5", L"5 EOpCode_PushVar 1",
                     L"6 EOpCode_ExecuteFunction 3 [Mark]", L"7 EOpCode_Exit 0", L"", L"0 Type: Int [10][0]",
                     L"1 Type: Int [0][0]", L"2 Type: Int [1][0]", L"3 Type: Int [2][0]", L"4 Type: Int [99][0]"}));

    CEngine_ScriptData kData;
    ASSERT_EQ(kSystem.CreateScriptDataFromScript(kData, kScript), Res_Ok);
    ASSERT_EQ(kSystem.ExecuteFunction(kData, 0, 3), Res_Ok);
    // 10 from the linked object plus the inline 2; the inline 1 would have given 3.
    EXPECT_EQ(Trace().back(), L"mark 12");
    kSystem.DestroyScriptData(&kData);
}

// Outputs take the object linked with sub-link k' + 1; the last one wins,
// other sub-links are not outputs of this node.
TEST_F(ScriptCompiler, OutputLinkedWithSubLink)
{
    unsigned long add = kBuild.Node(L"Add");
    kBuild.Link(add, E).Link(add, E).Link(add, E);
    // Pairs of value and sub-link. The first and third both claim output 0, and the third wins, so
    // template place 2 is pushed last.
    const int kValues[][2] = {{1, 1}, {2, 2}, {3, 1}, {4, 0}};
    for (const auto& v : kValues)
    {
        unsigned long n = kBuild.Node(L"Int");
        kBuild.Int(n, L"value", v[0]).Link(n, add, v[1]);
    }
    kBuild.Event(L"OnStart", add);
    ASSERT_EQ(Compile(), Res_Ok);
    // The inputs have neither link nor inline value. They still get the places their inline values
    // would have had, 4 and 5, although the template ends at 3.
    EXPECT_EQ(Listing(kSystem, kScript),
              (Lines{L"0 EOpCode_PushVar 4", L"1 EOpCode_PushVar 5", L"2 EOpCode_PushVar 2",
                     L"3 EOpCode_ExecuteFunction 2 [Add]", L"4 EOpCode_Exit 0", L"", L"0 Type: Int [1][0]",
                     L"1 Type: Int [2][0]", L"2 Type: Int [3][0]", L"3 Type: Int [4][0]"}));
}

// "System_CallFunction" continues at the function its "System_Function"
// leads to; a name without one, or one that leads to an object, leaves an
// exit (and no event entry).
TEST_F(ScriptCompiler, SystemCallsResolvedAndUnresolved)
{
    // An event is a node too and takes a number: this one is 0, so the Step it leads to is 1 and
    // the first call node is 2.
    kBuild.Event(L"OnStart", 1);
    kBuild.Link(kBuild.Node(L"Step"), 2);
    kBuild.Text(kBuild.Node(L"System_CallFunction"), L"nodename", L"sub");
    unsigned long sf = kBuild.Node(L"System_Function");
    kBuild.Text(sf, L"nodename", L"sub").Link(sf, 4);
    MarkNode(kBuild, 3, 5);
    kBuild.Text(kBuild.Node(L"System_CallFunction"), L"nodename", L"none");
    unsigned long so = kBuild.Node(L"System_Function");
    kBuild.Text(so, L"nodename", L"obj").Link(so, 7);
    kBuild.Int(kBuild.Node(L"Int"), L"value", 9);
    kBuild.Link(kBuild.Node(L"Step"), 9);
    kBuild.Text(kBuild.Node(L"System_CallFunction"), L"nodename", L"obj");
    kBuild.Event(L"OnUse", 11);
    kBuild.Text(kBuild.Node(L"System_CallFunction"), L"nodename", L"sub");
    kBuild.Event(L"OnHit", 9);
    ASSERT_EQ(Compile(), Res_Ok);
    // Call and function nodes produce no code. The Jmp at 1 goes straight to the Mark node behind
    // "sub", and the exits at 4 and 6 stand for the calls to "none" and "obj". The Int node comes
    // late in the graph but gets template place 0, because object nodes are placed before inline
    // values.
    EXPECT_EQ(Listing(kSystem, kScript),
              (Lines{L"0 EOpCode_ExecuteFunction 0 [Step]", L"1 EOpCode_Jmp 2", L"2 EOpCode_PushVar 1",
                     L"3 EOpCode_ExecuteFunction 3 [Mark]", L"4 EOpCode_Exit 0", L"5 EOpCode_ExecuteFunction 0 [Step]",
                     L"6 EOpCode_Exit 0", L"", L"0 Type: Int [9][0]", L"1 Type: Int [3][0]"}));
    // OnHit leads to the call of "obj" and gets no entry. OnUse starts at a call of "sub" and so
    // enters at the Mark node's position 2.
    ASSERT_EQ(kScript.kEvents.GetNumItems(), 2u);
    EXPECT_EQ(kScript.kEvents[0]->dwPosition, 0u);
    EXPECT_EQ(kScript.kEvents[1]->dwEvent, 2u);
    EXPECT_EQ(kScript.kEvents[1]->dwPosition, 2u);
}

// Handlers of one event in two states; the third entry repeats the default
// state and is never reached; "Default" is a state of its own.
TEST_F(ScriptCompiler, EventsInStates)
{
    kBuild.Event(L"OnHit", 4);
    kBuild.Event(L"OnHit", 5, L"Angry");
    kBuild.Event(L"OnHit", 6, L"default");
    kBuild.Event(L"OnHit", 5, L"Default");
    MarkNode(kBuild, 1);
    MarkNode(kBuild, 2);
    MarkNode(kBuild, 3);
    ASSERT_EQ(Compile(), Res_Ok);
    EXPECT_EQ(Listing(kSystem, kScript),
              (Lines{L"0 EOpCode_PushVar 0", L"1 EOpCode_ExecuteFunction 3 [Mark]", L"2 EOpCode_Exit 0",
                     L"3 EOpCode_PushVar 1", L"4 EOpCode_ExecuteFunction 3 [Mark]", L"5 EOpCode_Exit 0",
                     L"6 EOpCode_PushVar 2", L"7 EOpCode_ExecuteFunction 3 [Mark]", L"8 EOpCode_Exit 0", L"",
                     L"0 Type: Int [1][0]", L"1 Type: Int [2][0]", L"2 Type: Int [3][0]"}));
    // Rows are event, state and position. Lower-case "default" gives E like a missing state, while
    // "Angry" and "Default" become states 0 and 1 in order of appearance.
    const unsigned long kExpected[][3] = {{1, E, 0}, {1, 0, 3}, {1, E, 6}, {1, 1, 3}};
    ASSERT_EQ(kScript.kEvents.GetNumItems(), 4u);
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_EQ(kScript.kEvents[i]->dwState, kExpected[i][1]) << i;
        EXPECT_EQ(kScript.kEvents[i]->dwPosition, kExpected[i][2]) << i;
    }
    ASSERT_EQ(kScript.kStates.GetNumItems(), 2u);
    EXPECT_STREQ(kScript.kStates[0]->Get(), L"Angry");
    EXPECT_STREQ(kScript.kStates[1]->Get(), L"Default");

    CEngine_ScriptData kData;
    kSystem.CreateScriptDataFromScript(kData, kScript);
    kSystem.ExecuteFunction(kData, 1, 3);
    kData.SetCurrentState(0);
    kSystem.ExecuteFunction(kData, 1, 3);
    // Creating the data logs the three objects first. In the default state the first matching
    // entry wins, giving mark 1 and not mark 3; after switching to state 0 the "Angry" handler
    // gives mark 2.
    EXPECT_EQ(Trace(), (Lines{L"create 1", L"create 2", L"create 3", L"mark 1", L"mark 2"}));
    kSystem.DestroyScriptData(&kData);
}

// "Count" has no "-": one level 3 line and no inline object; "panel_"
// arguments are the editor's and skipped without a word.
TEST_F(ScriptCompiler, ArgumentNamedCount)
{
    unsigned long m = kBuild.Node(L"Mark");
    // "Value - Int" is the third argument but still fills the first input, since the two before it
    // create no object.
    kBuild.Int(m, L"panel_pos", 3).Int(m, L"Count", 5).Int(m, L"Value - Int", 4).Link(m, E).Link(m, E);
    kBuild.Event(L"OnStart", m);
    blocktext::LogCapture kLog;
    ASSERT_EQ(Compile(), Res_Ok);
    EXPECT_EQ(kLog.kLines, (Lines{L"CEngine_ScriptSystem:: invalid argument name or name too long (>20 chars): [Count]"}));
    EXPECT_EQ(Listing(kSystem, kScript),
              (Lines{L"0 EOpCode_PushVar 0", L"1 EOpCode_ExecuteFunction 3 [Mark]", L"2 EOpCode_Exit 0", L"",
                     L"0 Type: Int [4][0]"}));
}

TEST_F(ScriptCompiler, ValueTextsAndUnknownTypes)
{
    kBuild.Float(kBuild.Node(L"Float"), L"value", 1.5f);
    kBuild.Text(kBuild.Node(L"Int"), L"value", L"42");
    kBuild.Node(L"Int"); // no "value": no object
    unsigned long s = kBuild.Node(L"Step");
    // Vector is not a registered type, so that argument yields no object and the next one takes
    // place 3. A name may contain spaces before its " - ".
    kBuild.Float(s, L"Speed - Float", 0.25f).Int(s, L"Other - Vector", 1).Int(s, L"a b c - Int", 8);
    ASSERT_EQ(Compile(), Res_Ok);
    // Type index 7 is not registered; the listing has to print such an object as DwUnknown instead
    // of failing.
    kScript.kDataTemplate.AddObject(7, L"x");
    Lines kListing = Listing(kSystem, kScript);
    // Skips the two code lines of the Step node, its call and its exit.
    EXPECT_EQ(Lines(kListing.begin() + 2, kListing.end()),
              (Lines{L"", L"0 Type: Float [1.500000][1]", L"1 Type: Int [42][0]", L"2 Type: Float [0.250000][1]",
                     L"3 Type: Int [8][0]", L"4 Type: DwUnknown [x][7]"}));
}

TEST_F(ScriptCompiler, NodeKindsAndUnknownNames)
{
    // The name is registered both as an event and as a function. The event wins: the node becomes
    // an event entry and adds no code.
    kSystem.RegisterEvent(L"Both");
    kSystem.RegisterFunction(L"Both", &Step, 1, 1, 0, 0);
    unsigned long n = kBuild.Node(L"Both");
    kBuild.Link(n, 2);
    kBuild.Node(L"Nobody");
    kBuild.Link(kBuild.Node(L"Step"), 1); // a link into an unknown node ends the sequence
    ASSERT_EQ(Compile(), Res_Ok);
    EXPECT_EQ(Listing(kSystem, kScript), (Lines{L"0 EOpCode_ExecuteFunction 0 [Step]", L"1 EOpCode_Exit 0", L""}));
    ASSERT_EQ(kScript.kEvents.GetNumItems(), 1u);
    EXPECT_EQ(kScript.kEvents[0]->dwEvent, kSystem.GetRegisteredEventIndex(L"Both"));
}

// A function node with fewer links than its counts, or with more, compiles
// by the rules and reads no link it does not have.
TEST_F(ScriptCompiler, LinksThatDoNotMatchTheCounts)
{
    unsigned long p = kBuild.Node(L"Pick"); // 3 flows + 3 inputs registered, one link given
    kBuild.Link(p, 1);
    unsigned long m = kBuild.Node(L"Mark");
    // The links alternate between E and 0. The first is the flow, the second the input; the other
    // six are ignored. The input names node 0, a function and not an object, so -1 is pushed.
    for (int i = 0; i < 8; ++i)
        kBuild.Link(m, i % 2 ? 0 : E);
    kBuild.Event(L"OnStart", p);
    ASSERT_EQ(Compile(), Res_Ok);
    // Pick's three missing inputs are pushed as -1. Of its three flow outputs the first jumps to
    // the Mark node at 7, and the two without links become exits at 5 and 6.
    EXPECT_EQ(Listing(kSystem, kScript),
              (Lines{L"0 EOpCode_PushVar -1", L"1 EOpCode_PushVar -1", L"2 EOpCode_PushVar -1",
                     L"3 EOpCode_ExecuteFunction 4 [Pick]", L"4 EOpCode_Jmp 7", L"5 EOpCode_Exit 0",
                     L"6 EOpCode_Exit 0", L"7 EOpCode_PushVar -1", L"8 EOpCode_ExecuteFunction 3 [Mark]",
                     L"9 EOpCode_Exit 0", L""}));
    CEngine_ScriptData kData;
    kSystem.CreateScriptDataFromScript(kData, kScript);
    EXPECT_EQ(kSystem.ExecuteFunction(kData, 0, 3), Res_Ok);
    EXPECT_EQ(Trace(), (Lines{L"pick -1", L"pick -1", L"pick -1", L"mark -1"}));
    kSystem.DestroyScriptData(&kData);
}

TEST_F(ScriptCompiler, LargeGraphsCompileInBoundedTime)
{
    const unsigned long N = 6000;
    for (unsigned long i = 0; i < N; ++i)
    {
        unsigned long n;
        switch (i % 4)
        {
        // Groups of four nodes: an Add that flows to the next group's Add, an Int that is both its
        // first input and its output, a call to a name that no function has, and a function
        // leading back to the Add. The last Add has no successor.
        case 0: n = kBuild.Node(L"Add"); kBuild.Link(n, i + 4 < N ? i + 4 : E).Link(n, i + 1).Link(n, E); break;
        case 1: n = kBuild.Node(L"Int"); kBuild.Int(n, L"value", 1).Link(n, i - 1, 1); break;
        case 2: n = kBuild.Node(L"System_CallFunction"); kBuild.Text(n, L"nodename", L"x"); break;
        default: n = kBuild.Node(L"System_Function"); kBuild.Text(n, L"nodename", L"y").Link(n, i - 3); break;
        }
    }
    kBuild.Event(L"OnStart", 0);
    DWORD dwStart = GetTickCount();
    ASSERT_EQ(Compile(), Res_Ok);
    EXPECT_LT(GetTickCount() - dwStart, 60000u);
    // Only the Add nodes produce code, five lines each: two inputs, one output, the call and one
    // flow line. That makes 6000 / 4 * 5 = 7500.
    EXPECT_EQ(kScript.kCode.GetNumItems(), N / 4 * 5);
}

TEST_F(ScriptCompiler, NoGraphEmptiesTheScript)
{
    MarkNode(kBuild, 5);
    ASSERT_EQ(Compile(), Res_Ok);
    // The script still holds the earlier result here. A missing graph is an error, yet it must
    // clear both code and template so that no old script stays behind.
    EXPECT_EQ(kSystem.CompileFunction(nullptr, kScript, nullptr), Res_Error);
    EXPECT_EQ(kScript.kCode.GetNumItems(), 0u);
    EXPECT_EQ(kScript.kDataTemplate.GetNumItems(), 0u);
}

TEST(ScriptRegistry, RegistrationsAndLookUps)
{
    CEngine_ScriptSystem kSystem;
    // A lambda converts to a plain function pointer only without captures, so the value it records
    // has to be static. It is reset because a static outlives a repeated run of the test.
    static unsigned long dwSeen = 0;
    dwSeen = E;
    Result (*lpCallback)(unsigned long, unsigned long, void*) = [](unsigned long m, unsigned long p, void* d) -> Result {
        // Registering a type calls its callback with message 0, the new type's index and no data.
        if (m == 0 && !d)
            dwSeen = p;
        return Res_Ok;
    };
    EXPECT_EQ(kSystem.RegisterObjectType(L"A", lpCallback), Res_Ok);
    const wchar_t* kType[] = {L"name: First", L"enum: x", L"name:\t \tB", nullptr};
    // The later "name:" line replaces the earlier one, and spaces and tabs after the keyword are
    // skipped: the type is called B.
    EXPECT_EQ(kSystem.RegisterObjectTypeByParams(lpCallback, kType), Res_Ok);
    EXPECT_EQ(dwSeen, 1u);
    EXPECT_EQ(kSystem.GetRegisteredTypeIndex(L"B"), 1u);
    EXPECT_EQ(kSystem.RegisterObjectType(L"A", lpCallback), Res_Error);
    // Still 1: a refused duplicate does not reach the callback.
    EXPECT_EQ(dwSeen, 1u);
    // Names are compared with case, so "a" does not find "A".
    EXPECT_EQ(kSystem.GetRegisteredTypeIndex(L"a"), E);
    EXPECT_EQ(kSystem.GetRegisteredTypeNameByIndex(2), nullptr);

    EXPECT_EQ(kSystem.RegisterEvent(L""), Res_Ok);
    EXPECT_STREQ(kSystem.GetRegisteredEventNameByIndex(0), L"");
    EXPECT_EQ(kSystem.GetRegisteredEventNameByIndex(1), nullptr);
    const wchar_t* kEvent[] = {L"name: OnOpen", nullptr};
    EXPECT_EQ(kSystem.RegisterEventByParams(kEvent), Res_Ok);
    EXPECT_EQ(kSystem.RegisterEventByParams(kEvent), Res_Error);
    EXPECT_EQ(kSystem.RegisterEventByParams(nullptr), Res_Error);
    EXPECT_EQ(kSystem.GetRegisteredEventIndex(L"OnOpen"), 1u);

    // Counts by keyword; "flowout:" must be a word, "path:" is ignored.
    const wchar_t* kFunction[] = {L"name: F", L"path: A/B", L"flowin: in", L"flowout: a", L"flowout:b",
                                  L"flowout:\tc", L"input: Int x", L"input: Int y", L"output: Int z", nullptr};
    // "flowout: a" and the one followed by a tab count; "flowout:b" does not, because nothing
    // separates keyword and text. That leaves two flow outputs.
    EXPECT_EQ(kSystem.RegisterFunctionByParams(&Step, kFunction), Res_Ok);
    EXPECT_EQ(kSystem.RegisterFunction(L"F", &Step, 1, 1, 0, 0), Res_Error);
    CGraphBuilder b;
    unsigned long n = b.Node(L"F");
    // One link is enough here, since the number of code lines follows the registered counts: three
    // pushes for x, y and z, one call and two flow lines.
    b.Link(n, E);
    CEngine_Script kScript;
    kSystem.CompileFunction(&b.kGraph, kScript, nullptr);
    EXPECT_EQ(kScript.kCode.GetNumItems(), 3u + 1u + 2u); // P = 3, F = 2
}

TEST(ScriptRegistry, LongDeclarationLinesAreCut)
{
    CEngine_ScriptSystem kSystem;
    std::wstring kLong = L"name: " + std::wstring(3000, L'x');
    const wchar_t* kEvent[] = {kLong.c_str(), nullptr};
    blocktext::LogCapture kLog;
    EXPECT_EQ(kSystem.RegisterEventByParams(kEvent), Res_Ok);
    // The cut applies to the whole line of 3006 characters, so the six of "name: " come off the
    // 2047 that remain: 2041.
    EXPECT_EQ(std::wcslen(kSystem.GetRegisteredEventNameByIndex(0)), 2047u - 6u);
    ASSERT_EQ(kLog.kLines.size(), 1u);
    EXPECT_NE(kLog.kLines[0].find(L"cut to 2047"), std::wstring::npos);
}

TEST(ScriptRegistry, WritersUseTheirLineForms)
{
    CEngine_ScriptSystem kSystem;
    Register(kSystem);
    // The number before a name is its registration index, the same one that listings show: Add is
    // 2 here and in "ExecuteFunction 2 [Add]".
    Lines kEvents = LoggedLines([&] { kSystem.WriteRegisteredEvents(); });
    Lines kTypes = LoggedLines([&] { kSystem.WriteRegisteredObjectTypes(); });
    Lines kFunctions = LoggedLines([&] { kSystem.WriteRegisteredFunctions(); });
    EXPECT_EQ(kEvents, (Lines{L"0: OnStart", L"1: OnHit", L"2: OnUse"}));
    EXPECT_EQ(kTypes, (Lines{L"0: Int", L"1: Float"}));
    // Function lines end with a line feed of their own.
    ASSERT_EQ(kFunctions.size(), 12u);
    EXPECT_EQ(kFunctions[0], L"0: Step\n");
    EXPECT_EQ(kFunctions[2], L"2: Add\n");
}

// Every allocation of a compile failing in turn: the compile fails at that
// step, the script keeps what was built before it, and what is kept runs.
TEST_F(ScriptCompiler, AFailingStepKeepsWhatWasBuilt)
{
    unsigned long b = kBuild.Node(L"Branch");
    kBuild.Link(b, 1).Link(b, 2);
    // This node flows back to the Branch, so the graph contains a cycle that the compiler has to
    // get through.
    MarkNode(kBuild, 1, 0);
    MarkNode(kBuild, 2);
    kBuild.Event(L"OnStart", b);
    kBuild.Event(L"OnHit", 1, L"Angry");
    bool bTemplateOnly = false, bSucceeded = false;
    // n is the allocation that fails. The loop ends when a compile needs fewer than n and
    // succeeds; 400 is a bound against running on forever.
    for (unsigned long n = 1; n < 400 && !bSucceeded; ++n)
    {
        SetAllocationFailureForTests(n);
        Result r = Compile();
        // Switched off before the script runs, so that the failure hits the compile alone.
        SetAllocationFailureForTests(0);
        bSucceeded = r == Res_Ok;
        // Both template objects exist but no code does: this records that the template is filled
        // before the code, and that a failure in between keeps it.
        if (r != Res_Ok && kScript.kDataTemplate.GetNumItems() == 2 && kScript.kCode.GetNumItems() == 0)
            bTemplateOnly = true;
        // The results are ignored on purpose of coverage alone: a partly built script has to
        // survive creation, execution, a time step and destruction.
        CEngine_ScriptData kData;
        kSystem.CreateScriptDataFromScript(kData, kScript);
        kSystem.ExecuteFunction(kData, 0, 3);
        kSystem.MoveTime(0.016f);
        kSystem.DestroyScriptData(&kData);
    }
    EXPECT_TRUE(bTemplateOnly);
    EXPECT_TRUE(bSucceeded);
    // The last round compiled completely, so the entries for OnStart and OnHit are both there,
    // with nothing left over from the failed rounds.
    EXPECT_EQ(kScript.kEvents.GetNumItems(), 2u);
}
