// The Int, Float and Boolean nodes through the real compiler and runtime:
// comparisons against a reference for every way an input can arrive,
// wrapping Int arithmetic, the two undefined divisions, the record and
// type guards, the random setters against the replay of rand(), and the
// Boolean rules as one table.
#include "ulmex_kyr_scripting_test_rerun.h"
#include "ulmex_kyr_scripting_test_sweep.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

using namespace kyrscripttest;

namespace
{
// These are output indices, not truth values: the logic nodes declare the flow outputs True and
// then False, so a true result leaves by output 0. Comparing a node's output directly with a bool
// would invert the check.
enum
{
    True = 0,
    False = 1,
};

std::wstring Text(int i) { return std::to_wstring(i); }

// How the two inputs of a comparison arrive, and the numbers the node must
// see (0 for a missing or mistyped one).
struct SPair
{
    // Goes into the trace message only, so a failure names the row it came from.
    const char* lpCase;
    SInput kA, kB;
    // Doubles hold every int exactly, INT_MIN and INT_MAX included, so one reference type serves
    // the Int and the Float nodes.
    double a, b;
};

// The texts and the numbers are passed separately and must agree: dLow is the value of kLow, dHigh
// that of kHigh, and kLow must be the smaller for the case names to be true. Both types must also
// accept the texts "1" and "-1".
std::vector<SPair> Pairs(const std::wstring& kType, const std::wstring& kLow, const std::wstring& kHigh, double dLow,
                         double dHigh)
{
    // The last four rows show that a missing or mistyped input counts as 0 and does not skip the
    // comparison: with A unconnected and B = 1 the node compares 0 with 1, so "less" leaves by
    // True and "equal" by False.
    return {
        {"A < B", SInput::Of(kType, kLow), SInput::Of(kType, kHigh), dLow, dHigh},
        {"A = B", SInput::Of(kType, kHigh), SInput::Of(kType, kHigh), dHigh, dHigh},
        {"A > B", SInput::Of(kType, kHigh), SInput::Of(kType, kLow), dHigh, dLow},
        {"A unconnected, B = 1", SInput::None(), SInput::Of(kType, L"1"), 0, 1},
        {"both unconnected", SInput::None(), SInput::None(), 0, 0},
        {"A of a wrong type, B = 1", SInput::Wrong(), SInput::Of(kType, L"1"), 0, 1},
        {"A = -1, B of a wrong type", SInput::Of(kType, L"-1"), SInput::Wrong(), -1, 0},
    };
}

// One node, named by what follows the type and an underscore, and the function that decides its
// expected answer.
struct SComparison
{
    const wchar_t* lpSuffix;
    std::function<bool(double, double)> kReference;
};

// Runs each comparison on each pair and holds the node's output against the reference. The
// reference never sees the inputs themselves, only a and b of the pair, so these must already
// reflect the 0 for missing inputs.
void CheckComparisons(const std::wstring& kType, const std::vector<SComparison>& kComparisons,
                      const std::vector<SPair>& kPairs)
{
    // No record: logic nodes need none.
    CNodeRun kRun(Record_None);
    for (const SComparison& kComparison : kComparisons)
        for (const SPair& kPair : kPairs)
        {
            // "Int" with the suffix "A_<_B" gives the node "Int_A_<_B".
            std::wstring kName = kType + L"_" + kComparison.lpSuffix;
            SCOPED_TRACE(std::string(kName.begin(), kName.end()) + ": " + kPair.lpCase);
            // The conditional turns the reference's bool into an output index. For A = -1 and a
            // mistyped B, "less" computes -1 < 0, which is true, so output 0 is expected.
            EXPECT_EQ(kRun.Run(kName, {kPair.kA, kPair.kB}), kComparison.kReference(kPair.a, kPair.b) ? True : False);
        }
}

// Runs an arithmetic node on Int objects and gives Result (input 2, or the
// last input for the two-input nodes).
struct SIntCase
{
    const wchar_t* lpNode;
    std::vector<SInput> kInputs;
    // Index into kInputs of the object read back: 2 where the node writes a separate Result, 0
    // where it changes its first input in place.
    unsigned long dwChecked;
    int iExpected;
};
} // namespace

// The low and high values are the ends of the int range, so a comparison made by subtracting would
// fail: INT_MIN - INT_MAX wraps to 1 and would make the smaller number look greater.
TEST(ScriptValueNodes, IntComparisons)
{
    CheckComparisons(L"Int",
                     {{L"A_<_B", std::less<double>()},
                      {L"A_=_B", std::equal_to<double>()},
                      {L"A_<=_B", std::less_equal<double>()},
                      {L"A_>_B", std::greater<double>()},
                      {L"A_>=_B", std::greater_equal<double>()},
                      {L"A_!=_B", std::not_equal_to<double>()}},
                     Pairs(L"Int", L"-2147483648", L"2147483647", INT_MIN, INT_MAX));
}

// -0.5 and 2.25 are exact in binary, so the float in the node and the double in the reference are
// the same number and the ordered comparisons need no tolerance.
TEST(ScriptValueNodes, FloatComparisons)
{
    // Narrows to float before subtracting, because the node's objects hold floats. The bound is
    // strict, and "not equal" below is the exact complement of this function.
    auto Near = [](double a, double b) { return std::fabs(static_cast<float>(a) - static_cast<float>(b)) < 0.00001f; };
    CheckComparisons(L"Float",
                     {{L"A_<_B", std::less<double>()},
                      {L"A_=_B", Near},
                      {L"A_<=_B", std::less_equal<double>()},
                      {L"A_>_B", std::greater<double>()},
                      {L"A_>=_B", std::greater_equal<double>()},
                      {L"A_!=_B", [Near](double a, double b) { return !Near(a, b); }}},
                     Pairs(L"Float", L"-0.5", L"2.25", -0.5, 2.25));

    // Equality within 0.00001.
    CNodeRun kRun(Record_None);
    // The inputs differ by about 0.000005, half the tolerance, so they count as equal. The 0.10002
    // of the next line is about 0.00002 away, twice the tolerance, and does not.
    EXPECT_EQ(kRun.Run(L"Float_A_=_B", {SInput::Of(L"Float", L"0.1"), SInput::Of(L"Float", L"0.100005")}), True);
    EXPECT_EQ(kRun.Run(L"Float_A_=_B", {SInput::Of(L"Float", L"0.1"), SInput::Of(L"Float", L"0.10002")}), False);
    EXPECT_EQ(kRun.Run(L"Float_A_!=_B", {SInput::Of(L"Float", L"0.1"), SInput::Of(L"Float", L"0.100005")}), False);
    EXPECT_EQ(kRun.Run(L"Float_A_!=_B", {SInput::Of(L"Float", L"0.1"), SInput::Of(L"Float", L"0.10002")}), True);
    // NaN equals nothing, itself included.
    for (const std::pair<const wchar_t*, int>& k :
         {std::make_pair(L"Float_A_=_B", False), std::make_pair(L"Float_A_!=_B", True)})
    {
        // The text 0 is only a placeholder. The NaN is put straight into the objects, which has to
        // happen after Compile has made them and before RunCompiled uses them.
        ASSERT_EQ(kRun.Compile(k.first, {SInput::Of(L"Float", L"0"), SInput::Of(L"Float", L"0")}), Res_Ok);
        kRun.Input<CScript_Float>(0)->Set(NAN);
        kRun.Input<CScript_Float>(1)->Set(NAN);
        // The difference of two NaNs is NaN, and NaN < 0.00001 is false, so "equal" leaves by
        // False and "not equal" by True.
        EXPECT_EQ(RunCompiled(kRun), k.second);
    }
}

// Result starts at 99, which no finished calculation in the table yields, so an untouched Result
// can be told from a written one.
TEST(ScriptValueNodes, IntArithmeticWraps)
{
    auto Int = [](int i) { return SInput::Of(L"Int", Text(i)); };
    // 65536 x 65536 is 2^32, whose low 32 bits are 0. Division truncates toward zero: -7 / 2 is
    // -3, not -4.
    const std::vector<SIntCase> kCases = {
        {L"Int_Add", {Int(2), Int(3), Int(99)}, 2, 5},
        {L"Int_Add", {Int(INT_MAX), Int(1), Int(99)}, 2, INT_MIN},
        {L"Int_Subtract", {Int(INT_MIN), Int(1), Int(99)}, 2, INT_MAX},
        {L"Int_Subtract", {Int(2), Int(7), Int(99)}, 2, -5},
        {L"Int_Multiply", {Int(65536), Int(65536), Int(99)}, 2, 0},
        {L"Int_Multiply", {Int(-3), Int(7), Int(99)}, 2, -21},
        {L"Int_Divide", {Int(-7), Int(2), Int(99)}, 2, -3},
        {L"Int_Divide", {Int(7), Int(-2), Int(99)}, 2, -3},
        // The two divisions without a defined result: B = 0 keeps Result,
        // INT_MIN / -1 wraps to INT_MIN; the next node runs in both.
        {L"Int_Divide", {Int(5), Int(0), Int(99)}, 2, 99},
        {L"Int_Divide", {Int(INT_MIN), Int(-1), Int(99)}, 2, INT_MIN},
        {L"Int_Set", {Int(4), Int(-9)}, 0, -9},
        {L"Int_Increment", {Int(41)}, 0, 42},
        {L"Int_Increment", {Int(INT_MAX)}, 0, INT_MIN},
    };
    // Keeps the default record: without one the arithmetic nodes leave their objects unchanged, as
    // ArithmeticNeedsRecordAndTypes checks.
    CNodeRun kRun;
    for (const SIntCase& k : kCases)
    {
        SCOPED_TRACE(std::string(k.lpNode, k.lpNode + wcslen(k.lpNode)));
        // Flow continues at output 0 in every row, division by zero included.
        EXPECT_EQ(kRun.Run(k.lpNode, k.kInputs), 0);
        ASSERT_NE(kRun.Input<CScript_Int>(k.dwChecked), nullptr);
        EXPECT_EQ(kRun.Input<CScript_Int>(k.dwChecked)->GetInt(), k.iExpected);
    }
}

// Unlike the comparisons, arithmetic does not read a missing or mistyped input as 0: it skips the
// calculation, keeps Result and still continues at output 0. With B unconnected, Int_Add leaves 99
// and not 6 + 0 = 6.
TEST(ScriptValueNodes, ArithmeticNeedsRecordAndTypes)
{
    struct SCase
    {
        const char* lpCase;
        ERecord eRecord;
        std::vector<SInput> kInputs;
    };
    // 6 with 6 would give 12, 0, 36 or 1, and 6 with 2 would give 8, 4, 12 or 3. None of these is
    // 99, so any calculation that slips past a guard shows.
    const SInput kInt = SInput::Of(L"Int", L"6"), kResult = SInput::Of(L"Int", L"99");
    const std::vector<SCase> kCases = {
        {"no record", Record_None, {kInt, kInt, kResult}},
        {"a Float on B", Record_NoWorld, {kInt, SInput::Of(L"Float", L"2"), kResult}},
        {"B unconnected", Record_NoWorld, {kInt, SInput::None(), kResult}},
        {"A of a wrong type", Record_NoWorld, {SInput::Wrong(), kInt, kResult}},
    };
    for (const SCase& k : kCases)
        for (const wchar_t* lpNode : {L"Int_Add", L"Int_Subtract", L"Int_Multiply", L"Int_Divide"})
        {
            SCOPED_TRACE(std::string(k.lpCase) + " " + std::string(lpNode, lpNode + wcslen(lpNode)));
            // Built anew for each case, because the kind of record is fixed at construction.
            CNodeRun kRun(k.eRecord);
            EXPECT_EQ(kRun.Run(lpNode, k.kInputs), 0);
            EXPECT_EQ(kRun.Input<CScript_Int>(2)->GetInt(), 99);
        }
    // The increments work in place and have no Result, so the guard shows in the input itself: 3
    // must not become 4.
    CNodeRun kNoRecord(Record_None);
    kNoRecord.Run(L"Int_Increment", {SInput::Of(L"Int", L"3")});
    EXPECT_EQ(kNoRecord.Input<CScript_Int>(0)->GetInt(), 3);
    kNoRecord.Run(L"Float_Increment", {SInput::Of(L"Float", L"3")});
    EXPECT_EQ(kNoRecord.Input<CScript_Float>(0)->GetFloat(), 3.0f);
    CNodeRun kRun;
    // An Int is not converted for a Float node: A keeps its 1 and does not become 5.
    EXPECT_EQ(kRun.Run(L"Float_Set", {SInput::Of(L"Float", L"1"), SInput::Of(L"Int", L"5")}), 0);
    EXPECT_EQ(kRun.Input<CScript_Float>(0)->GetFloat(), 1.0f);
}

TEST(ScriptValueNodes, FloatArithmetic)
{
    auto Float = [](const wchar_t* lpText) { return SInput::Of(L"Float", lpText); };
    CNodeRun kRun;
    struct SCase
    {
        const wchar_t* lpNode;
        std::vector<SInput> kInputs;
        unsigned long dwChecked;
        // Compared exactly, which works because the finite results here are sums, products and
        // quotients that binary floats represent without rounding.
        float fExpected;
    };
    // Division by zero is not guarded as it is for Int: it stores a signed infinity over the 9.
    // Float_SetRandom with a bound of 0 or below writes 0 and does not keep the 5.
    const std::vector<SCase> kCases = {
        {L"Float_Add", {Float(L"2.5"), Float(L"0.25"), Float(L"9")}, 2, 2.75f},
        {L"Float_Subtract", {Float(L"2.5"), Float(L"3"), Float(L"9")}, 2, -0.5f},
        {L"Float_Multiply", {Float(L"1.5"), Float(L"-4"), Float(L"9")}, 2, -6.0f},
        {L"Float_Divide", {Float(L"1"), Float(L"4"), Float(L"9")}, 2, 0.25f},
        {L"Float_Divide", {Float(L"1"), Float(L"0"), Float(L"9")}, 2, INFINITY},
        {L"Float_Divide", {Float(L"-1"), Float(L"0"), Float(L"9")}, 2, -INFINITY},
        {L"Float_Set", {Float(L"1"), Float(L"-0.75")}, 0, -0.75f},
        {L"Float_Increment", {Float(L"0.5")}, 0, 1.5f},
        {L"Float_SetRandom", {Float(L"5"), Float(L"-2")}, 0, 0.0f},
        {L"Float_SetRandom", {Float(L"5"), Float(L"0")}, 0, 0.0f},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(std::string(k.lpNode, k.lpNode + wcslen(k.lpNode)));
        EXPECT_EQ(kRun.Run(k.lpNode, k.kInputs), 0);
        EXPECT_EQ(kRun.Input<CScript_Float>(k.dwChecked)->GetFloat(), k.fExpected);
    }
    // 0 / 0 stores the hardware's NaN.
    kRun.Run(L"Float_Divide", {Float(L"0"), Float(L"0"), Float(L"9")});
    // Checked apart from the table, since NaN is unequal even to itself and an equality check
    // could never pass.
    EXPECT_TRUE(std::isnan(kRun.Input<CScript_Float>(2)->GetFloat()));
    // A bound above 0 draws within it.
    for (int i = 0; i < 20; ++i)
    {
        // A starts at -1, outside the permitted range, so a node that left it alone would fail the
        // check.
        kRun.Run(L"Float_SetRandom", {Float(L"-1"), Float(L"2")});
        float f = kRun.Input<CScript_Float>(0)->GetFloat();
        EXPECT_TRUE(f >= 0.0f && f <= 2.0f) << f;
    }
}

TEST(ScriptValueNodes, IntSetRandomFollowsRand)
{
    CNodeRun kRun;
    // Seeds, runs the node once and returns what it stored. The seeding must come directly before
    // the run, since any other rand() call in between would shift the sequence. A starts at -5,
    // which no draw can produce.
    auto Draw = [&kRun](unsigned int dwSeed, const wchar_t* lpBound) {
        srand(dwSeed);
        kRun.Run(L"Int_SetRandom", {SInput::Of(L"Int", L"-5"), SInput::Of(L"Int", lpBound)});
        return kRun.Input<CScript_Int>(0)->GetInt();
    };
    // A bound of 0 or below stores 0 whatever the seed.
    EXPECT_EQ(Draw(1, L"0"), 0);
    EXPECT_EQ(Draw(1, L"-3"), 0);
    std::set<int> kSeen;
    for (unsigned int dwSeed = 1; dwSeed <= 40; ++dwSeed)
    {
        int i = Draw(dwSeed, L"3");
        // The bound itself can be drawn: B = 3 reduces the first draw modulo 4, giving 0 to 3.
        EXPECT_EQ(i, kyrtest::CRandReplay(dwSeed).Next() % 4);
        kSeen.insert(i);
    }
    // Forty seeds must reach all four values, the upper bound included; agreement with the replay
    // alone would not prove that.
    EXPECT_EQ(kSeen, (std::set<int>{0, 1, 2, 3}));
    // B + 1 does not overflow: the draw itself, at most 32767.
    for (unsigned int dwSeed = 7; dwSeed < 12; ++dwSeed)
    {
        // B + 1 would not fit into an int here. Any draw is far below the bound, so the raw value
        // is expected without a reduction.
        int i = Draw(dwSeed, L"2147483647");
        EXPECT_EQ(i, kyrtest::CRandReplay(dwSeed).Next());
        EXPECT_LE(i, 32767);
    }
}

TEST(ScriptValueNodes, BooleanRules)
{
    auto Bool = [](int i) { return SInput::Of(L"Bool", Text(i)); };
    const SInput None = SInput::None(), Wrong = SInput::Wrong();
    struct SCase
    {
        const wchar_t* lpNode;
        std::vector<SInput> kInputs;
        // True or False for the nodes that branch, plain 0 for those that only change their Bool.
        int iOutput;
        int iStored; // the Bool of input 0 afterwards, -1 when not checked
    };
    // The nodes differ in what counts as true. Switch takes any nonzero value, and a missing Bool
    // too, while And and Or accept only exactly 1, so And(1, 2) and Or(2, missing) leave by False.
    // For Xor a missing Bool is not the same as 0: (2, 0) leaves by True, (2, missing) by False.
    const std::vector<SCase> kCases = {
        {L"Boolean_Switch", {Bool(2)}, True, 2},
        {L"Boolean_Switch", {Bool(0)}, False, 0},
        {L"Boolean_Switch", {None}, True, -1},
        {L"Boolean_Switch", {Wrong}, True, -1},
        {L"Boolean_Toggle", {Bool(7)}, 0, 0},
        {L"Boolean_Toggle", {Bool(0)}, 0, 1},
        {L"Boolean_Toggle", {None}, 0, -1},
        {L"Boolean_Set_To_True", {Bool(0)}, 0, 1},
        {L"Boolean_Set_To_True", {Bool(5)}, 0, 1},
        {L"Boolean_Set_To_False", {Bool(1)}, 0, 0},
        {L"Boolean_And", {Bool(1), Bool(1)}, True, 1},
        {L"Boolean_And", {Bool(1), None}, False, 1},
        {L"Boolean_And", {Bool(1), Bool(2)}, False, 1},
        {L"Boolean_And", {None, None}, False, -1},
        {L"Boolean_Or", {Bool(2), None}, False, 2},
        {L"Boolean_Or", {None, Bool(1)}, True, -1},
        {L"Boolean_Or", {Bool(0), Bool(1)}, True, 0},
        {L"Boolean_Or", {None, None}, False, -1},
        {L"Boolean_Xor", {Bool(1), Bool(0)}, True, 1},
        {L"Boolean_Xor", {Bool(2), Bool(0)}, True, 2},
        {L"Boolean_Xor", {Bool(1), Bool(1)}, False, 1},
        {L"Boolean_Xor", {Bool(2), None}, False, 2},
        {L"Boolean_Xor", {None, Bool(1)}, True, -1},
        {L"Boolean_Xor", {None, Wrong}, False, -1},
        {L"Boolean_Compare", {None, None}, True, -1},
        {L"Boolean_Compare", {Bool(0), None}, True, 0},
        {L"Boolean_Compare", {Bool(2), Bool(2)}, True, 2},
        {L"Boolean_Compare", {Bool(1), Bool(2)}, False, 1},
    };
    // Boolean nodes need no record.
    CNodeRun kRun(Record_None);
    for (const SCase& k : kCases)
    {
        // The row number comes from the address of k within the vector, so the loop must take k by
        // reference; with a copy the subtraction would be meaningless.
        SCOPED_TRACE(std::string(k.lpNode, k.lpNode + wcslen(k.lpNode)) + " case " +
                     std::to_string(&k - kCases.data()));
        EXPECT_EQ(kRun.Run(k.lpNode, k.kInputs), k.iOutput);
        // Rows marked -1 include those whose input 0 is missing or mistyped, where there is no
        // Bool to read.
        if (k.iStored >= 0)
            EXPECT_EQ(kRun.Input<CScript_Bool>(0)->Get(), k.iStored);
    }
}

// The groups' declarations in registration order, with the twins' labels.
TEST(ScriptValueNodes, Declarations)
{
    CRecordingScriptSystem kSystem;
    RegisterScriptSystemObjects_IntFunctions(kSystem, nullptr, 1);
    RegisterScriptSystemObjects_FloatFunctions(kSystem, nullptr, 1);
    RegisterScriptSystemObjects_BooleanFunctions(kSystem, nullptr, 1);
    Lines kNames;
    for (const SRecord& k : kSystem.kRecords)
        kNames.push_back(k.Name());
    // The order matters, as the names are compared as a sequence. Int and Float share this list,
    // so a node added to just one of them needs its own handling here.
    const Lines kSuffixes = {L"A_<_B",     L"A_=_B", L"A_<=_B",   L"A_>_B",    L"A_>=_B", L"A_!=_B",   L"Set",
                             L"SetRandom", L"Add",   L"Subtract", L"Multiply", L"Divide", L"Increment"};
    Lines kExpected;
    for (const wchar_t* lpType : {L"Int", L"Float"})
        for (const std::wstring& k : kSuffixes)
            kExpected.push_back(lpType + (L"_" + k));
    for (const wchar_t* lpName : {L"Boolean_Switch", L"Boolean_Toggle", L"Boolean_Set_To_True", L"Boolean_Set_To_False",
                                  L"Boolean_And", L"Boolean_Or", L"Boolean_Xor", L"Boolean_Compare"})
        kExpected.push_back(lpName);
    EXPECT_EQ(kNames, kExpected);

    const SRecord* lpLess = kSystem.Find(L"Float_A_<_B");
    // Stops here if the name is not registered, because the pointer is dereferenced in the lines
    // that follow.
    ASSERT_NE(lpLess, nullptr);
    EXPECT_EQ(lpLess->Path(), L"Functions/Objects/Basic/Float/Logic/Float_A_<_B");
    EXPECT_EQ(lpLess->Inputs(), (Lines{L"Float A - Float", L"Float B - Float"}));
    // This order is what the values of True and False at the top rest on.
    EXPECT_EQ(Values(lpLess->kLines, L"flowout:"), (Lines{L"True", L"False"}));
    const SRecord* lpDivide = kSystem.Find(L"Float_Divide");
    EXPECT_EQ(lpDivide->Path(), L"Functions/Objects/Basic/Float/Arithmetic/Float_Divide");
    EXPECT_EQ(lpDivide->Inputs(), (Lines{L"A - Float", L"B - Float", L"Result - Float"}));
    EXPECT_EQ(kSystem.Find(L"Int_Increment")->Inputs(), (Lines{L"A - Int"}));
    EXPECT_EQ(kSystem.Find(L"Int_SetRandom")->Inputs(), (Lines{L"A - Int", L"B - Int"}));
    EXPECT_EQ(kSystem.Find(L"Boolean_Xor")->Inputs(), (Lines{L"Bool A - Bool", L"Bool B - Bool"}));
    EXPECT_EQ(kSystem.Find(L"Boolean_Toggle")->Path(), L"Functions/Objects/Basic/Boolean/Boolean_Toggle");
}

// values.script's chain on "Level Loaded": 2 + 3, x 3, / 2, 1.5 x 1.5, + 1.
TEST(ScriptValueNodes, ArithmeticChainOfTheSample)
{
    CNodeRun kRun;
    // Must be set before the event fires: the arithmetic nodes read the record and would otherwise
    // leave the chain's results unwritten.
    kRun.kSystem.SetUserData(&kRun.kInitData);
    CSampleScript kSample(kRun.kSystem, L"scripts\\kyr\\tests\\values.script");
    CEngine_ScriptData* d = kSample.Data();
    ASSERT_NE(d, nullptr);
    // The eight value objects, the chain's eight and one per typed argument
    // of its five nodes.
    ASSERT_EQ(d->GetNumObjects(), 29u);
    ASSERT_EQ(kSample.Fire(L"Level Loaded"), Res_Ok);
    // A few ticks: a normal slice runs ten counted steps.
    for (int i = 0; i < 20 && kRun.kSystem.GetNumExecutableContexts(); ++i)
        kRun.kSystem.MoveTime(0.05f);
    // The loop stops early once the thread is gone, so this tells a finished chain from one still
    // running after 20 ticks.
    EXPECT_EQ(kRun.kSystem.GetNumExecutableContexts(), 0u);
    // Casts through the base class because GetObjectW gives an untyped pointer. The type is not
    // checked here, so the index must be that of an Int.
    auto IntAt = [d](unsigned long i) {
        return static_cast<CScript_Int*>(static_cast<CEngine_ScriptObjectType*>(d->GetObjectW(i, nullptr)));
    };
    ASSERT_EQ(static_cast<CEngine_ScriptObjectType*>(d->GetObjectW(10, nullptr))->GetTypeID(), CScript_Int::dwTypeID);
    EXPECT_EQ(IntAt(10)->GetInt(), 5);
    EXPECT_EQ(IntAt(11)->GetInt(), 15);
    // 15 / 2 truncates to 7, and the increment at the end of the chain makes it 8.
    EXPECT_EQ(IntAt(12)->GetInt(), 8);
    CEngine_ScriptObjectType* lpResult = static_cast<CEngine_ScriptObjectType*>(d->GetObjectW(15, nullptr));
    // The type is asserted before the cast below, which would otherwise read some other object as
    // a Float.
    ASSERT_EQ(lpResult->GetTypeID(), CScript_Float::dwTypeID);
    EXPECT_EQ(static_cast<CScript_Float*>(lpResult)->GetFloat(), 2.25f);
}

// The input sweep (0, -1, INT_MIN, INT_MAX, NaN, infinities, 1e9, a long
// text, unconnected, mistyped) on the three groups, with and without the
// record: no crash, a declared output every time.
TEST(ScriptValueNodes, Sweep)
{
    for (ERecord eRecord : {Record_NoWorld, Record_None})
    {
        // One run object serves all three groups, so each node also starts from whatever the nodes
        // before it left behind.
        CNodeRun kRun(eRecord);
        SweepNodes(kRun, GroupNodes(RegisterScriptSystemObjects_IntFunctions), 7511, 40);
        SweepNodes(kRun, GroupNodes(RegisterScriptSystemObjects_FloatFunctions), 7512, 40);
        SweepNodes(kRun, GroupNodes(RegisterScriptSystemObjects_BooleanFunctions), 7513, 40);
    }
}
