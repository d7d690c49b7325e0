// The node library's registration against the inventory: each built row
// on a fresh recording system (declarations, line counts, palette folders,
// what the runtime made of each), the declaration format, the type ids of
// the value types, and the totals once every row is built.
#include "ulmex_kyr_scripting_test_run.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kyrscripttest;

namespace
{
using kyrscripttest::Narrow;

bool InFolders(const SInventoryRow& kRow, const std::wstring& kPath)
{
    return std::find(kRow.kFolders.begin(), kRow.kFolders.end(), Folder(kPath)) != kRow.kFolders.end();
}
} // namespace

TEST(ScriptRegistration, BuiltRows)
{
    for (const SInventoryRow& kRow : Inventory())
    {
        if (!kRow.bBuilt || !kRow.lpRegister)
            continue;
        SCOPED_TRACE(Narrow(kRow.lpGroup));
        CRecordingScriptSystem kSystem;
        EXPECT_EQ(kRow.lpRegister(kSystem, nullptr, 1), Res_Ok);
        ASSERT_EQ(kSystem.kRecords.size(), kRow.dwDeclarations);
        SLineCounts kTotal;
        for (const SRecord& k : kSystem.kRecords)
        {
            SCOPED_TRACE(Narrow(k.Name()));
            EXPECT_EQ(k.dwKind, kRow.dwKind);
            // Accepted: no name came twice.
            EXPECT_EQ(k.kAnswer, Res_Ok);
            EXPECT_TRUE(InFolders(kRow, k.Path())) << Narrow(k.Path());
            kTotal += k.Counts();
        }
        EXPECT_EQ(kTotal.dwName, kRow.dwDeclarations);
        EXPECT_EQ(kTotal.dwPath, kRow.dwDeclarations);
        EXPECT_EQ(kTotal.dwFlowIn, kRow.dwFlowIn);
        EXPECT_EQ(kTotal.dwFlowOut, kRow.dwFlowOut);
        EXPECT_EQ(kTotal.dwInput, kRow.dwInputs);
        EXPECT_EQ(kTotal.dwEnum, kRow.dwEnums);
        EXPECT_EQ(kTotal.dwFile, kRow.dwFiles);
        EXPECT_EQ(kTotal.dwOutput, 0u);
    }
}

// What the runtime made of every function declaration: the compiler gives a
// node of it as many parameter pushes and flow slots as declared.
TEST(ScriptRegistration, RuntimeCountsOfFunctions)
{
    CNodeRun kRun;
    for (const SRecord* k : kRun.kSystem.OfKind(Kind_Function))
    {
        if (k->Name() == RecorderName())
            continue;
        SCOPED_TRACE(Narrow(k->Name()));
        ASSERT_EQ(kRun.Compile(k->Name(), {}), Res_Ok);
        CNodeRun::SCompiledNode kNode = kRun.Compiled();
        EXPECT_EQ(kNode.dwFunction, kRun.kSystem.GetRegisteredFunctionIndex(k->Name().c_str()));
        EXPECT_EQ(kNode.dwParams, k->Counts().dwInput);
        EXPECT_EQ(kNode.dwFlowOutputs, k->Counts().dwFlowOut);
    }
}

// Keys and separators: "name:" and "path:" first with two tabs (or the one
// blank of the skill declarations), every other key with one tab.
TEST(ScriptRegistration, DeclarationFormat)
{
    CRecordingScriptSystem kSystem;
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    unsigned long dwTwoTabInputs = 0;
    for (const SRecord& k : kSystem.kRecords)
    {
        SCOPED_TRACE(Narrow(k.Name()));
        ASSERT_GE(k.kLines.size(), 2u);
        for (unsigned long i = 0; i < 2; ++i)
        {
            const std::wstring& kLine = k.kLines[i];
            const std::wstring kKey = i == 0 ? L"name:" : L"path:";
            ASSERT_EQ(kLine.compare(0, 5, kKey), 0) << Narrow(kLine);
            bool bTabs = kLine.compare(5, 2, L"\t\t") == 0 && kLine.size() > 7 && kLine[7] != L'\t';
            bool bBlank = kLine[5] == L' ' && kLine.size() > 6 && kLine[6] != L' ';
            EXPECT_TRUE(bTabs || bBlank) << Narrow(kLine);
        }
        for (size_t i = 2; i < k.kLines.size(); ++i)
        {
            const std::wstring& kLine = k.kLines[i];
            size_t c = kLine.find(L':');
            ASSERT_NE(c, std::wstring::npos) << Narrow(kLine);
            ASSERT_EQ(kLine.compare(c + 1, 1, L"\t"), 0) << Narrow(kLine);
            if (kLine.compare(c + 1, 2, L"\t\t") == 0 && LineValue(kLine, L"input:"))
                ++dwTwoTabInputs;
            else
                EXPECT_NE(kLine[c + 2], L'\t') << Narrow(kLine);
        }
    }
    // At most two; Gods_Activate's "Type" is the one every build has.
    EXPECT_LE(dwTwoTabInputs, 2u);
    if (AllRowsBuilt())
    {
        EXPECT_GE(dwTwoTabInputs, 1u);
    }
}

// The registration order fixes the type ids: on a fresh system the value
// types are 0 to 7, in the classes' ids as in the runtime's registry.
TEST(ScriptRegistration, ValueTypeIds)
{
    CRecordingScriptSystem kSystem;
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    const wchar_t* kNames[] = {L"Int",        L"Bool",    L"Float", L"Float_Interval",
                               L"String",     L"ObjectName", L"Vector3", L"Color"};
    const unsigned long kIds[] = {CScript_Int::dwTypeID,    CScript_Bool::dwTypeID,       CScript_Float::dwTypeID,
                                  CScript_FloatInterval::dwTypeID, CScript_String::dwTypeID,
                                  CScript_ObjectName::dwTypeID, CScript_Vector3::dwTypeID, CScript_Color::dwTypeID};
    for (unsigned long i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(Narrow(kNames[i]));
        EXPECT_EQ(kSystem.GetRegisteredTypeIndex(kNames[i]), i);
        EXPECT_EQ(kIds[i], i);
        ASSERT_LT(i, kSystem.OfKind(Kind_Object).size());
        EXPECT_EQ(kSystem.OfKind(Kind_Object)[i]->Name(), kNames[i]);
    }
    const SInventoryRow& kObjects = Inventory()[1];
    if (kObjects.bBuilt)
    {
        EXPECT_EQ(kSystem.GetRegisteredTypeIndex(L"Sound_List"), 15u);
        EXPECT_EQ(kSystem.OfKind(Kind_Object).size(), 16u);
    }
    // A type registered after the library takes the next id.
    EXPECT_EQ(kSystem.RegisterObjectType(L"KyrTest_Extra", nullptr), Res_Ok);
    EXPECT_EQ(kSystem.GetRegisteredTypeIndex(L"KyrTest_Extra"), kSystem.OfKind(Kind_Object).size());
    // Every object type writes "Out" as its flow input; Animation, Music and
    // Sound carry their file pickers.
    for (const SRecord* k : kSystem.OfKind(Kind_Object))
    {
        EXPECT_EQ(Values(k->kLines, L"flowin:"), Lines{L"Out"});
        EXPECT_TRUE(k->Path() == L"Objects/Basic Objects/" + k->Name() ||
                    k->Path() == L"Objects/Advanced Objects/" + k->Name());
    }
    const std::pair<const wchar_t*, const wchar_t*> kFiles[] = {
        {L"Animation", L"animations animation"}, {L"Music", L"music ogg"}, {L"Sound", L"sounds wav"}};
    for (const auto& k : kFiles)
        if (const SRecord* r = kSystem.Find(k.first))
        {
            EXPECT_EQ(Values(r->kLines, L"file:"), Lines{k.second});
        }
}

// The registration as a whole: events, object types and functions reach the
// runtime, the palette's system nodes never do, and the helpers skip the
// runtime for a flag other than 1.
TEST(ScriptRegistration, WholeLibrary)
{
    CRecordingScriptSystem kSystem;
    EXPECT_EQ(RegisterScriptSystemObjects(kSystem, nullptr, 1), Res_Ok);
    EXPECT_EQ(kSystem.OfKind(Kind_Event).size(), 14u);
    EXPECT_EQ(kSystem.Find(L"System_CallFunction"), nullptr);
    EXPECT_EQ(kSystem.Find(L"System_Function"), nullptr);
    EXPECT_EQ(kSystem.GetRegisteredFunctionIndex(L"System_CallFunction"), CEngine_ScriptSystem::None);

    for (int bFlag : {0, 2, -1})
    {
        CRecordingScriptSystem kOther;
        EXPECT_EQ(RegisterScriptSystemObjects(kOther, nullptr, bFlag), Res_Ok);
        EXPECT_TRUE(kOther.kRecords.empty());
        EXPECT_EQ(kOther.GetRegisteredEventIndex(L"Entity Clicked"), CEngine_ScriptSystem::None);
    }
    // Nothing registered by these two.
    CRecordingScriptSystem kEmpty;
    EXPECT_EQ(RegisterScriptSystemObjects_MathFunctions(kEmpty, nullptr, 1), Res_Ok);
    EXPECT_EQ(RegisterScriptSystemObjects_StringFunctions(kEmpty, nullptr, 1), Res_Ok);
    EXPECT_TRUE(kEmpty.kRecords.empty());
}

// Runs once every row is built.
TEST(ScriptRegistration, Totals)
{
    if (!AllRowsBuilt())
        GTEST_SKIP() << "the inventory has rows still to be built";
    CRecordingScriptSystem kSystem;
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    EXPECT_EQ(kSystem.OfKind(Kind_Function).size(), 269u);
    EXPECT_EQ(kSystem.OfKind(Kind_Object).size(), 16u);
    EXPECT_EQ(kSystem.OfKind(Kind_Event).size(), 14u);
    SLineCounts kTotal;
    for (const SRecord& k : kSystem.kRecords)
        kTotal += k.Counts();
    // With the two system nodes of the palette ("In" and "Out").
    EXPECT_EQ(kTotal.dwName + 2, 301u);
    EXPECT_EQ(kTotal.dwPath + 2, 301u);
    EXPECT_EQ(kTotal.dwFlowIn + 1, 286u);
    EXPECT_EQ(kTotal.dwFlowOut + 1, 481u);
    EXPECT_EQ(kTotal.dwInput, 445u);
    EXPECT_EQ(kTotal.dwEnum, 418u);
    EXPECT_EQ(kTotal.dwFile, 48u);
    EXPECT_EQ(kTotal.dwOutput, 0u);
}
