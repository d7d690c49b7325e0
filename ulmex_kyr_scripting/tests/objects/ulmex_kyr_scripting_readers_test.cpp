// The number readers, through test nodes that store what GetParameter_*
// gives for their first input in their second, compiled and run by the
// real runtime.
#include "ulmex_kyr_scripting_test_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace kyrscripttest;

namespace
{
// None of the defaults equals a value that the tests expect from a real conversion, so a result of
// 77, 7.5 or (9, 8, 7) can only mean that the reader fell back.
const int DefaultInt = 77;
const float DefaultFloat = 7.5f;
const CMath_Vector3 DefaultVector(9.0f, 8.0f, 7.0f);

// Input 0 is read and input 1 is written, so the test can look at the result after the run. If
// input 1 isn't a CScript_Int, nothing is written. The other two nodes work the same way.
int ReadInt(CEngine_ScriptExecutionData& k)
{
    if (CScript_Int* lpOut = GetScriptObject<CScript_Int>(k, 1))
        lpOut->Set(GetParameter_Int(k, 0, DefaultInt));
    return 0;
}
int ReadFloat(CEngine_ScriptExecutionData& k)
{
    if (CScript_Float* lpOut = GetScriptObject<CScript_Float>(k, 1))
        lpOut->Set(GetParameter_Float(k, 0, DefaultFloat));
    return 0;
}
int ReadVector3(CEngine_ScriptExecutionData& k)
{
    if (CScript_Vector3* lpOut = GetScriptObject<CScript_Vector3>(k, 1))
        lpOut->Set(GetParameter_Vector3(k, 0, DefaultVector));
    return 0;
}

class ScriptReaders : public ::testing::Test
{
protected:
    // kRun belongs to the fixture, so each test registers the nodes again in a system of its own.
    // A node's text must end with nullptr, and its input lines set the order: Value is parameter
    // 0, Result is parameter 1.
    ScriptReaders()
    {
        static const wchar_t* kInt[] = {L"name:\t\tKyrTest_ReadInt", L"path:\t\tTests/KyrTest_ReadInt", L"flowin:\tIn",
                                        L"flowout:\tOut", L"input:\tValue - Int", L"input:\tResult - Int", nullptr};
        static const wchar_t* kFloat[] = {L"name:\t\tKyrTest_ReadFloat", L"path:\t\tTests/KyrTest_ReadFloat",
                                          L"flowin:\tIn", L"flowout:\tOut", L"input:\tValue - Float",
                                          L"input:\tResult - Float", nullptr};
        static const wchar_t* kVector[] = {L"name:\t\tKyrTest_ReadVector3", L"path:\t\tTests/KyrTest_ReadVector3",
                                           L"flowin:\tIn", L"flowout:\tOut", L"input:\tValue - Vector3",
                                           L"input:\tResult - Vector3", nullptr};
        kRun.kSystem.RegisterFunctionByParams(ReadInt, kInt);
        kRun.kSystem.RegisterFunctionByParams(ReadFloat, kFloat);
        kRun.kSystem.RegisterFunctionByParams(ReadVector3, kVector);
    }
    CNodeRun kRun;
};
} // namespace

TEST_F(ScriptReaders, Table)
{
    struct SCase
    {
        const char* lpName;
        const wchar_t* lpNode;
        SInput kValue;
        std::function<void(CNodeRun&)> kCheck;
    };
    // Each of these three helpers returns a check that keeps the expected value by copy, so it can
    // be stored in the table and called after the run. The ASSERT in it leaves only the check, not
    // the whole test.
    auto Int = [](int i) { return [i](CNodeRun& r) { ASSERT_TRUE(r.Input<CScript_Int>(1)); EXPECT_EQ(r.Input<CScript_Int>(1)->GetInt(), i); }; };
    auto Float = [](float f) {
        return [f](CNodeRun& r) {
            ASSERT_TRUE(r.Input<CScript_Float>(1));
            EXPECT_FLOAT_EQ(r.Input<CScript_Float>(1)->GetFloat(), f);
        };
    };
    auto Vector = [](CMath_Vector3 v) {
        return [v](CNodeRun& r) {
            ASSERT_TRUE(r.Input<CScript_Vector3>(1));
            // Compared exactly, without a tolerance: the expected components are small whole
            // numbers, which a float holds without rounding.
            CMath_Vector3 k = r.Input<CScript_Vector3>(1)->GetVector3();
            EXPECT_EQ(k.x, v.x);
            EXPECT_EQ(k.y, v.y);
            EXPECT_EQ(k.z, v.z);
        };
    };
    // A float becomes an int by rounding down, so -0.5 gives -1 where a plain cast would give 0. A
    // single number fills all three components of a vector. A Vector3 input isn't read by the
    // vector reader and gives the default, as Bool does for the int and vector readers.
    const SCase kCases[] = {
        {"float -0.5 rounds down", L"KyrTest_ReadInt", SInput::Of(L"Float", L"-0.5"), Int(-1)},
        {"float 2.9 rounds down", L"KyrTest_ReadInt", SInput::Of(L"Float", L"2.9"), Int(2)},
        {"int to int", L"KyrTest_ReadInt", SInput::Of(L"Int", L"-12"), Int(-12)},
        {"bool is no number", L"KyrTest_ReadInt", SInput::Of(L"Bool", L"1"), Int(DefaultInt)},
        {"unconnected int", L"KyrTest_ReadInt", SInput::None(), Int(DefaultInt)},
        {"wrong type int", L"KyrTest_ReadInt", SInput::Wrong(), Int(DefaultInt)},
        {"int -3 to float", L"KyrTest_ReadFloat", SInput::Of(L"Int", L"-3"), Float(-3.0f)},
        {"float to float", L"KyrTest_ReadFloat", SInput::Of(L"Float", L"2.9"), Float(2.9f)},
        {"vector3 is no float", L"KyrTest_ReadFloat", SInput::Of(L"Vector3", L"1 2 3"), Float(DefaultFloat)},
        {"float 2 to vector", L"KyrTest_ReadVector3", SInput::Of(L"Float", L"2"), Vector(CMath_Vector3(2, 2, 2))},
        {"int to vector", L"KyrTest_ReadVector3", SInput::Of(L"Int", L"-4"), Vector(CMath_Vector3(-4, -4, -4))},
        {"vector3 gives the default", L"KyrTest_ReadVector3", SInput::Of(L"Vector3", L"1 2 3"), Vector(DefaultVector)},
        {"unconnected vector", L"KyrTest_ReadVector3", SInput::None(), Vector(DefaultVector)},
        {"bool is no vector", L"KyrTest_ReadVector3", SInput::Of(L"Bool", L"1"), Vector(DefaultVector)},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        // The result object needs the type that the node writes, and the node's name tells which.
        // lpResult points at a literal, so it stays valid after the temporary strings are gone.
        const wchar_t* lpResult = std::wstring(k.lpNode).find(L"Int") != std::wstring::npos     ? L"Int"
                                  : std::wstring(k.lpNode).find(L"Float") != std::wstring::npos ? L"Float"
                                                                                                 : L"Vector3";
        ASSERT_EQ(kRun.Run(k.lpNode, {k.kValue, SInput::Of(lpResult, L"")}), 0);
        k.kCheck(kRun);
    }
}

// A Float_Interval draws once per read, from the runtime's rand: the replay
// of rand after the same seed predicts the value, and the draw after it is
// the next one of the replay.
TEST_F(ScriptReaders, IntervalDrawsReplay)
{
    const float fLow = -2.0f, fHigh = 6.0f;
    for (unsigned int dwSeed : {1u, 7u, 12345u})
    {
        SCOPED_TRACE(dwSeed);
        kyrtest::CRandReplay kReplay(dwSeed);
        // Maps a draw of 0 to -2 and the largest draw, 32767, to 6. The division is done in double
        // and only the result is cut to float, so the expected value must be computed in the same
        // way.
        const float fExpected = static_cast<float>(fLow + kReplay.Next() / 32767.0 * (fHigh - fLow));
        srand(dwSeed);
        ASSERT_EQ(kRun.Run(L"KyrTest_ReadFloat", {SInput::Of(L"Float_Interval", L"-2 6"), SInput::Of(L"Float", L"")}), 0);
        EXPECT_FLOAT_EQ(kRun.Input<CScript_Float>(1)->GetFloat(), fExpected);
        EXPECT_EQ(rand(), kReplay.Next());

        // A new replay is needed because the first has already moved on by two draws, while srand
        // sets the runtime back to the start.
        kyrtest::CRandReplay kSecond(dwSeed);
        const float fDraw = static_cast<float>(fLow + kSecond.Next() / 32767.0 * (fHigh - fLow));
        srand(dwSeed);
        ASSERT_EQ(kRun.Run(L"KyrTest_ReadInt", {SInput::Of(L"Float_Interval", L"-2 6"), SInput::Of(L"Int", L"")}), 0);
        // The int reader rounds the drawn value down as well: a draw that gives -0.3 is read as
        // -1, not 0.
        EXPECT_EQ(kRun.Input<CScript_Int>(1)->GetInt(), static_cast<int>(floorf(fDraw)));
        EXPECT_EQ(rand(), kSecond.Next());
    }
}

// An input past the call's parameters, and parameter indices that point at
// no object, read as unconnected.
TEST(ScriptObjectReader, Edges)
{
    CEngine_ScriptData kData;
    // kData has no objects, so index 5 points past its end just as 0xFFFFFFFF does. Both must give
    // nullptr without reading a slot.
    unsigned long kParams[2] = {0xFFFFFFFFUL, 5};
    CEngine_ScriptExecutionData k;
    k.lpScriptData = &kData;
    k.lpParams = kParams;
    k.dwNumParams = 2;
    k.lpUserData = nullptr;
    k.fSleepTime = 0.0f;
    k.lpContext = nullptr;
    EXPECT_EQ(GetScriptObject<CScript_Int>(k, 0), nullptr);
    EXPECT_EQ(GetScriptObject<CScript_Int>(k, 1), nullptr);
    // With two parameters, input 2 is the first one past the end. It has to be refused by
    // dwNumParams before kParams is read.
    EXPECT_EQ(GetScriptObject<CScript_Int>(k, 2), nullptr);
    EXPECT_EQ(GetParameter_Int(k, 1, 3), 3);
    EXPECT_EQ(GetParameter_Float(k, 5, 0.5f), 0.5f);
}
