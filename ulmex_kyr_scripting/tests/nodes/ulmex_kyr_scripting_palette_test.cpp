// The node library in a real script editor's palette (under the test
// display): templates and tree keys of every declaration plus the two
// system nodes, the events in the event list, what a second registration
// does, and the two separator forms of a name.
#include "ulmex_kyr_scripting_test_registry.h"

#include "core_gui.h"
#include "core_gui_scripteditor.h"
#include "core_gui_tree.h"
#include "core_test_gui.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kyrscripttest;

namespace
{
using kyrscripttest::Narrow;

class ScriptPalette : public ::testing::Test
{
protected:
    ScriptPalette() : kHost(0, 0, 1000, 640)
    {
        if (!GetRootPath()[0])
        {
            wchar_t szFolder[MAX_PATH];
            GetCurrentDirectoryW(MAX_PATH, szFolder);
            SetRootPath(szFolder);
        }
        lpEditor = kHost.lpWindow->AddScriptEditor(3, 0x100F901, 0);
        lpEditor->SetPosition(0, 0, 1000, 640);
        lpEditor->InitializeChildWindows(L"plugins\\plugin_world\\entityscriptinitdata.nwscript");
        dwTemplatesBefore = Templates().GetNumItems();
    }
    TPArray<CGui_Workspace2::CFragmentItem, 128>& Templates() { return lpEditor->GetNodeWorkspace()->GetFragmentList(); }
    Lines Titles()
    {
        Lines k;
        for (unsigned long i = dwTemplatesBefore; i < Templates().GetNumItems(); ++i)
            k.push_back(Templates()[i]->kTitle.Get());
        return k;
    }
    // Every key of the tree as "folder/.../name".
    Lines TreeKeys()
    {
        Lines kOut;
        TTree<SGui_TreeData>* lpTree = lpEditor->GetNodeTree()->GetTree();
        lpTree->GoToRootFolder();
        Walk(lpTree, L"", kOut);
        lpTree->GoToRootFolder();
        return kOut;
    }
    void Walk(TTree<SGui_TreeData>* lpTree, const std::wstring& kPrefix, Lines& kOut)
    {
        for (unsigned long i = 0; i < lpTree->GetNumKeys(); ++i)
            kOut.push_back(kPrefix + lpTree->GetKeyName(i)->Get());
        for (unsigned long i = 0; i < lpTree->GetNumSubFolders(); ++i)
        {
            std::wstring kName = lpTree->GetSubFolderName(i)->Get();
            lpTree->GoToSubFolder(i);
            Walk(lpTree, kPrefix + kName + L"/", kOut);
            lpTree->GoToParentFolder();
        }
    }

    guitest::CHost kHost;
    CGui_ScriptEditor* lpEditor;
    unsigned long dwTemplatesBefore;
};
} // namespace

// Flag 0: nothing reaches the runtime; the palette gets every declaration
// (as a flag-1 registration records them) and the two system nodes.
TEST_F(ScriptPalette, PaletteOnly)
{
    CRecordingScriptSystem kRecorded;
    RegisterScriptSystemObjects(kRecorded, nullptr, 1);

    CRecordingScriptSystem kSystem;
    EXPECT_EQ(RegisterScriptSystemObjects(kSystem, lpEditor, 0), Res_Ok);
    guitest::PumpIdle();
    EXPECT_TRUE(kSystem.kRecords.empty());
    EXPECT_EQ(kSystem.GetRegisteredEventIndex(L"Entity Clicked"), CEngine_ScriptSystem::None);
    EXPECT_EQ(kSystem.GetRegisteredTypeIndex(L"Int"), CEngine_ScriptSystem::None);

    Lines kExpected;
    Lines kExpectedKeys;
    for (const SRecord& k : kRecorded.kRecords)
    {
        kExpected.push_back(k.Name());
        kExpectedKeys.push_back(k.Path());
    }
    kExpected.push_back(L"System_CallFunction");
    kExpected.push_back(L"System_Function");
    kExpectedKeys.push_back(L"System/System_CallFunction");
    kExpectedKeys.push_back(L"System/System_Function");
    EXPECT_EQ(Titles(), kExpected);
    Lines kKeys = TreeKeys();
    std::sort(kKeys.begin(), kKeys.end());
    std::sort(kExpectedKeys.begin(), kExpectedKeys.end());
    EXPECT_EQ(kKeys, kExpectedKeys);

    // The pins follow the declarations: events have one flow output and no
    // input, object types "Out" as their output pin and a "value".
    for (unsigned long i = dwTemplatesBefore; i < Templates().GetNumItems(); ++i)
    {
        CGui_Workspace2::CFragmentItem* t = Templates()[i];
        const SRecord* r = kRecorded.Find(t->kTitle.Get());
        SCOPED_TRACE(Narrow(t->kTitle.Get()));
        unsigned long dwKind = r ? r->dwKind : Kind_System;
        EXPECT_EQ(t->dwSubType, dwKind);
        if (!r)
            continue;
        EXPECT_EQ(t->kInputs.GetNumItems(), r->Counts().dwFlowOut + r->Counts().dwInput);
        EXPECT_EQ(t->kOutputs.GetNumItems(), r->Counts().dwFlowIn);
    }

    // The events joined the event list in their order.
    Lines kEvents;
    for (unsigned long i = 0; i < lpEditor->GetEventNames().GetNumItems(); ++i)
        kEvents.push_back(lpEditor->GetEventNames()[i]->Get());
    Lines kExpectedEvents;
    for (const SRecord* k : kRecorded.OfKind(Kind_Event))
        kExpectedEvents.push_back(k->Name());
    EXPECT_EQ(kEvents, kExpectedEvents);
    ASSERT_EQ(kEvents.size(), 14u);
    EXPECT_EQ(kEvents.front(), L"Entity Activated");
    EXPECT_EQ(kEvents.back(), L"Creature Killed");
}

// A second registration on the same system: the runtime keeps the first
// indices and ids (its refusals are ignored), the palette gets everything
// again.
TEST_F(ScriptPalette, SecondRegistration)
{
    CRecordingScriptSystem kSystem;
    RegisterScriptSystemObjects(kSystem, lpEditor, 1);
    const size_t dwFirst = kSystem.kRecords.size();
    const unsigned long dwTemplates = Templates().GetNumItems() - dwTemplatesBefore;
    EXPECT_EQ(dwTemplates, dwFirst + 2);
    // The system nodes went to the palette only.
    EXPECT_EQ(kSystem.Find(L"System_CallFunction"), nullptr);
    EXPECT_EQ(kSystem.Find(L"System_Function"), nullptr);
    const unsigned long dwClicked = kSystem.GetRegisteredEventIndex(L"Entity Clicked");
    const unsigned long dwColor = CScript_Color::dwTypeID;
    EXPECT_EQ(RegisterScriptSystemObjects(kSystem, lpEditor, 1), Res_Ok);
    guitest::PumpIdle();
    ASSERT_EQ(kSystem.kRecords.size(), 2 * dwFirst);
    for (size_t i = dwFirst; i < kSystem.kRecords.size(); ++i)
        EXPECT_EQ(kSystem.kRecords[i].kAnswer, Res_Error);
    EXPECT_EQ(kSystem.GetRegisteredEventIndex(L"Entity Clicked"), dwClicked);
    EXPECT_EQ(dwClicked, 2u);
    for (unsigned long i = 0; i < 14; ++i)
        EXPECT_EQ(kSystem.GetRegisteredEventNameByIndex(i), kSystem.OfKind(Kind_Event)[i]->Name());
    EXPECT_EQ(kSystem.GetRegisteredEventNameByIndex(14), nullptr);
    EXPECT_EQ(CScript_Color::dwTypeID, dwColor);
    EXPECT_EQ(kSystem.GetRegisteredTypeIndex(L"Color"), dwColor);
    EXPECT_EQ(Templates().GetNumItems() - dwTemplatesBefore, 2 * dwTemplates);
    EXPECT_EQ(lpEditor->GetEventNames().GetNumItems(), 28u);
}

// "name: X" and "name:\t\tX" name the same node for both consumers.
TEST_F(ScriptPalette, SeparatorForms)
{
    static const wchar_t* kBlank[] = {L"name: KyrTest_Same", L"path: Tests/KyrTest_Same", L"flowin:\tIn",
                                      L"flowout:\tOut", nullptr};
    static const wchar_t* kTabs[] = {L"name:\t\tKyrTest_Same", L"path:\t\tTests/KyrTest_Same", L"flowin:\tIn",
                                     L"flowout:\tOut", nullptr};
    CRecordingScriptSystem kSystem;
    auto Nothing = [](CEngine_ScriptExecutionData&) { return 0; };
    EXPECT_EQ(RegisterScriptSystemFunction(kSystem, lpEditor, Nothing, kBlank, 1), Res_Ok);
    EXPECT_EQ(RegisterScriptSystemFunction(kSystem, lpEditor, Nothing, kTabs, 1), Res_Ok);
    ASSERT_EQ(kSystem.kRecords.size(), 2u);
    EXPECT_EQ(kSystem.kRecords[0].kAnswer, Res_Ok);
    EXPECT_EQ(kSystem.kRecords[1].kAnswer, Res_Error); // the same name
    EXPECT_EQ(kSystem.GetRegisteredFunctionIndex(L"KyrTest_Same"), 0u);
    EXPECT_EQ(Titles(), (Lines{L"KyrTest_Same", L"KyrTest_Same"}));
    // System calls never reach the runtime, whatever the flag.
    EXPECT_EQ(RegisterScriptSystemSystemCalls(kSystem, lpEditor, kTabs, 1), Res_Ok);
    EXPECT_EQ(kSystem.kRecords.size(), 2u);
    EXPECT_EQ(Templates()[Templates().GetNumItems() - 1]->dwSubType, static_cast<unsigned long>(Kind_System));
}
