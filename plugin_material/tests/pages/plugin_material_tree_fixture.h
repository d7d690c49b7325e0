// The materials panel's tests: the plug-in hosted as the editor hosts it
// (its "Materials" page built by the shell), the crate sample with two sets
// of three materials loaded, and readers of the tree.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core_graphics_model.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "core_test_gui.h"
#include "kyr_test_pluginhost.h"
#include "plugin_material.h"
#include "plugin_material_test_support.h"
#include "plugin_material_viewport.h"

namespace pagestest
{
typedef TTree<SGui_TreeData>::CTreeFolder Folder;

const wchar_t* const CrateModel = L"models\\editor\\crate_materials.model";

// One host serves the suite (as for the pages); each case boots a plug-in
// of its own on it.
class MaterialPanel : public ::testing::Test
{
protected:
    static void TearDownTestSuite() { lpShared.reset(); }
    void SetUp() override
    {
        DeleteFileW(materialtest::ConfigPath().c_str());
        if (!lpShared)
            lpShared.reset(new CTestPluginHost);
        lpHost = lpShared.get();
        ASSERT_TRUE(lpHost->lpToolPage);
        lpHost->lpToolPage->SetPosition(0, 0, 800, 600);
        lpSystem.reset(new CPluginSystem);
        lpHost->Boot(lpSystem.get());
        // In front of the 3D page, as the editor shows the tool window.
        lpHost->lpToolPage->Show();
        SetWindowPos(lpHost->lpToolPage->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
        guitest::PumpIdle();
        ASSERT_TRUE(Panel().lpTree);
        ASSERT_EQ(Res_Ok, Doc().LoadModel(CrateModel, 0));
        ASSERT_TRUE(Doc().GetModel());
    }
    void TearDown() override
    {
        lpHost->ShutDown(lpSystem.get());
        lpSystem.reset();
        CViewport::dwEditMode = 0;
    }
    CDialog_MaterialTree& Panel() { return lpSystem->DialogMaterialTree; }
    CDialog_Common& Doc() { return lpSystem->DialogCommon; }
    CGui_Window* Page() { return Panel().lpWindow; }
    Folder* Root() { return Panel().lpTree->GetTree()->GetRootFolder(); }

    // The folder at an index path from the root; null when missing.
    Folder* At(std::initializer_list<unsigned long> kPath)
    {
        Folder* f = Root();
        for (unsigned long i : kPath)
            f = f ? f->kSubFolders.Get(i) : nullptr;
        return f;
    }
    std::wstring Name(std::initializer_list<unsigned long> kPath)
    {
        Folder* f = At(kPath);
        return f ? f->kName.Get() : L"<none>";
    }

    // Every folder as "  title" (two spaces a level) and every key as
    // "  - name|value|icon|flags" below it, without the grey and collapsed
    // bits, which the marking and the user change.
    std::vector<std::wstring> Dump()
    {
        std::vector<std::wstring> k;
        DumpFolder(Root(), 0, k);
        return k;
    }
    static void DumpFolder(Folder* f, int d, std::vector<std::wstring>& k)
    {
        const std::wstring kIndent(2 * d, L' ');
        for (unsigned long i = 0; i < f->kKeys.GetNumItems(); ++i)
        {
            TTree<SGui_TreeData>::CTreeKey* e = f->kKeys[i];
            k.push_back(kIndent + L"- " + e->kKeyName.Get() + L"|" + (e->kText.Get() ? e->kText.Get() : L"") + L"|" +
                        std::to_wstring(e->iIcon) + L"|" + std::to_wstring(e->dwFlags & ~0x80ul));
        }
        for (unsigned long i = 0; i < f->kSubFolders.GetNumItems(); ++i)
        {
            k.push_back(kIndent + f->kSubFolders[i]->kName.Get());
            DumpFolder(f->kSubFolders[i], d + 1, k);
        }
    }
    // Folders drawn black (without the grey flag), as index paths.
    std::vector<std::vector<unsigned long>> Black()
    {
        std::vector<std::vector<unsigned long>> k;
        std::vector<unsigned long> kPath;
        BlackIn(Root(), kPath, k);
        return k;
    }
    static void BlackIn(Folder* f, std::vector<unsigned long>& p, std::vector<std::vector<unsigned long>>& k)
    {
        if (!(f->dwUserData & 0x80))
            k.push_back(p);
        for (unsigned long i = 0; i < f->kSubFolders.GetNumItems(); ++i)
        {
            p.push_back(i);
            BlackIn(f->kSubFolders[i], p, k);
            p.pop_back();
        }
    }
    // A real click in the middle of a control of the page.
    void ClickControl(unsigned long dwID)
    {
        CGui_Window* c = Page()->GetControl(dwID);
        ASSERT_TRUE(c && c->GetHwnd());
        RECT r;
        GetWindowRect(c->GetHwnd(), &r);
        guitest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        guitest::PumpIdle();
    }

    static inline std::unique_ptr<CTestPluginHost> lpShared;
    CTestPluginHost* lpHost = nullptr;
    std::unique_ptr<CPluginSystem> lpSystem;
};
} // namespace pagestest
