// The sample scripts under scripts\kyr: each loads through the script
// manager and compiles with the library, each node names a template of the
// palette, and each function node's arguments carry its input labels in
// declaration order (as the palette names them).
#include "ulmex_kyr_scripting_test_run.h"

#include "core_gui.h"
#include "core_gui_scripteditor.h"
#include "core_test_gui.h"

#include <gtest/gtest.h>

#include <set>

using namespace kyrscripttest;

namespace
{
using kyrscripttest::Narrow;

// Appends the path of each ".script" file under kFolder to kOut, going down into subfolders by
// calling itself. Paths keep kFolder as their prefix, so a relative start gives relative paths. A
// folder that can't be opened adds nothing and reports nothing.
void FindScripts(const std::wstring& kFolder, Lines& kOut)
{
    WIN32_FIND_DATAW kFind;
    HANDLE h = FindFirstFileW((kFolder + L"\\*").c_str(), &kFind);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::wstring kName = kFind.cFileName;
        // Without this skip the recursion would enter the same folder or its parent again without
        // end. The continue still reaches FindNextFileW in the loop condition.
        if (kName == L"." || kName == L"..")
            continue;
        // The directory test comes first, so a folder named like "a.script" is walked, not listed.
        // For files, the size check keeps size() - 7 from wrapping on short names.
        if (kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            FindScripts(kFolder + L"\\" + kName, kOut);
        else if (kName.size() > 7 && kName.compare(kName.size() - 7, 7, L".script") == 0)
            kOut.push_back(kFolder + L"\\" + kName);
    } while (FindNextFileW(h, &kFind));
    FindClose(h);
}
} // namespace

TEST(ScriptSamples, CompileAndMatchThePalette)
{
    Lines kScripts;
    FindScripts(L"scripts\\kyr", kScripts);
    // With no scripts found the loop below would pass without checking anything.
    ASSERT_FALSE(kScripts.empty());

    // The palette's templates.
    guitest::CHost kHost(0, 0, 800, 600);
    CGui_ScriptEditor* lpEditor = kHost.lpWindow->AddScriptEditor(3, 0x100F901, 0);
    lpEditor->InitializeChildWindows(L"plugins\\plugin_world\\entityscriptinitdata.nwscript");
    CEngine_ScriptSystem kPaletteSystem;
    // Taken before the registration, so that only the fragments the library adds count as
    // templates.
    const unsigned long dwBefore = lpEditor->GetNodeWorkspace()->GetFragmentList().GetNumItems();
    RegisterScriptSystemObjects(kPaletteSystem, lpEditor, 0);
    std::set<std::wstring> kTemplates;
    TPArray<CGui_Workspace2::CFragmentItem, 128>& kList = lpEditor->GetNodeWorkspace()->GetFragmentList();
    for (unsigned long i = dwBefore; i < kList.GetNumItems(); ++i)
        kTemplates.insert(kList[i]->kTitle.Get());

    CNodeRun kRun;
    kRun.kSystem.SetUserData(&kRun.kInitData);
    for (const std::wstring& kPath : kScripts)
    {
        SCOPED_TRACE(Narrow(kPath));
        CSampleScript kSample(kRun.kSystem, kPath.c_str());
        ASSERT_NE(kSample.Script(), nullptr) << "did not load or compile";
        ASSERT_NE(kSample.Data(), nullptr);

        // The file is read a second time as a plain graph, which gives the node names and
        // arguments as they are stored.
        CFile_Parser kParser;
        ASSERT_EQ(kParser.Load(kPath.c_str(), 0), Res_Ok);
        TGraph<CSys_DataNode> kGraph;
        ASSERT_EQ(kGraph.Load(&kParser, nullptr), Res_Ok);
        unsigned long dwObjects = 0;
        for (unsigned long n = 0; n < kGraph.GetNumItems(); ++n)
        {
            TKNode<CSys_DataNode>* lpNode = kGraph.GetNode(n);
            std::wstring kName = lpNode->GetName()->Get();
            SCOPED_TRACE(Narrow(kName));
            EXPECT_TRUE(kTemplates.count(kName)) << "no palette template";
            const SRecord* lpRecord = kRun.kSystem.Find(kName);
            if (lpRecord && lpRecord->dwKind == Kind_Object)
                ++dwObjects;
            // System nodes of the palette have no record here, so for them the template check
            // above is the only one.
            if (!lpRecord || lpRecord->dwKind != Kind_Function)
                continue;
            Lines kArguments;
            for (unsigned long j = 0; j < lpNode->GetNumData(); ++j)
            {
                std::wstring kArgument = lpNode->GetDataByIndex(j)->GetName();
                if (kArgument.compare(0, 6, L"panel_") != 0)
                    kArguments.push_back(kArgument);
            }
            Lines kLabels;
            // Labels are cut to MaxArgumentName characters before comparing, so a longer label
            // matches by its beginning.
            for (const std::wstring& kInput : lpRecord->Inputs())
                kLabels.push_back(kInput.substr(0, CGui_ScriptEditor::MaxArgumentName));
            EXPECT_EQ(kArguments, kLabels);
        }
        // Every object node became an object of the script's data.
        EXPECT_GE(kSample.Data()->GetNumObjects(), dwObjects);
    }
}
