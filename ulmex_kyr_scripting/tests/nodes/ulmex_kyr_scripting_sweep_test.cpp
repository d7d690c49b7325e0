// The input sweep on nodes of the test's own: every combination ends at a
// declared flow output or ends the thread, within its time bound, and the
// sweep's objects are built from its awkward texts as the node reads them.
#include "ulmex_kyr_scripting_test_sweep.h"

#include <gtest/gtest.h>

#include <climits>
#include <cwchar>

using namespace kyrscripttest;

namespace
{
int& Calls()
{
    static int i = 0;
    return i;
}

// Three flow outputs chosen by the Int input (clamped), an ending for an
// unconnected one; it reads every input the way library nodes do.
int Choose(CEngine_ScriptExecutionData& k)
{
    ++Calls();
    CScript_String* lpText = GetScriptObject<CScript_String>(k, 2);
    CScript_ObjectName* lpName = GetScriptObject<CScript_ObjectName>(k, 3);
    size_t dwLength = (lpText ? std::wcslen(lpText->GetKey()) : 0) + (lpName ? std::wcslen(lpName->Get()) : 0);
    float f = GetParameter_Float(k, 1, 0.0f);
    if (!GetScriptObject<CScript_Int>(k, 0))
        return 0xFFFFFFFF;
    int i = GetParameter_Int(k, 0, 0);
    if (f != f || dwLength > 100000)
        return 0;
    return i < 0 ? 0 : i > 2 ? 2 : i;
}
} // namespace

TEST(ScriptSweep, EveryRunEndsWell)
{
    CNodeRun kRun;
    static const wchar_t* kChoose[] = {L"name:\t\tKyrTest_Choose", L"path:\t\tTests/KyrTest_Choose", L"flowin:\tIn",
                                       L"flowout:\tLow",           L"flowout:\tMiddle",            L"flowout:\tHigh",
                                       L"input:\tWhich - Int",     L"input:\tAmount - Float",      L"input:\tText - String",
                                       L"input:\tName - ObjectName", L"input:\tWho - Entity",      nullptr};
    kRun.kSystem.RegisterFunctionByParams(Choose, kChoose);
    Calls() = 0;
    SweepNodes(kRun, {L"KyrTest_Choose"}, 5803, 60);
    EXPECT_EQ(Calls(), 60);

    // The sweep's texts as objects: INT_MIN and INT_MAX, NaN and infinities.
    for (const std::wstring& kText : SweepTexts())
    {
        EXPECT_GE(kRun.Run(L"KyrTest_Choose", {SInput::Of(L"Int", kText), SInput::Of(L"Float", kText)}), 0);
        ASSERT_NE(kRun.Input<CScript_Int>(0), nullptr);
    }
    kRun.Run(L"KyrTest_Choose", {SInput::Of(L"Int", L"-2147483648")});
    EXPECT_EQ(kRun.Input<CScript_Int>(0)->GetInt(), INT_MIN);
    kRun.Run(L"KyrTest_Choose", {SInput::Of(L"Int", L"2147483647")});
    EXPECT_EQ(kRun.Input<CScript_Int>(0)->GetInt(), INT_MAX);
    EXPECT_EQ(kRun.Run(L"KyrTest_Choose", {SInput::None()}), Ended);
    EXPECT_TRUE(kRun.Messages().empty());
}

// The group helper lists what a group registers; the events register no
// function.
TEST(ScriptSweep, GroupNodes)
{
    EXPECT_TRUE(GroupNodes(RegisterScriptSystemObjects_Events).empty());
    for (const SInventoryRow& k : Inventory())
        if (k.bBuilt && k.lpRegister && k.dwKind == Kind_Function)
        {
            CNodeRun kRun;
            SweepNodes(kRun, GroupNodes(k.lpRegister), 5804, 10);
        }
}
