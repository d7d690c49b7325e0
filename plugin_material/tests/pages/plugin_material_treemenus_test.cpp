// The materials tree's right-click menus and double-clicks: which folder
// opens which menu, the items and their command numbers, the set commands,
// "Create Material" through its file dialog, and a menu and a double-click
// by real input.
#include "plugin_material_tree_fixture.h"

#include <algorithm>
#include <cwchar>

#include "core_graphics_material.h"
#include "core_gui_popupmenu.h"
#include "plugin_material_test_folder.h"

namespace
{
using namespace pagestest;
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);

class MaterialTreeMenus : public MaterialPanel
{
protected:
    // The items of the menu of a folder, "text=command" (submenu headers
    // and separators left out); empty when no menu opens.
    std::vector<std::wstring> Items(std::vector<unsigned long> kPath)
    {
        std::vector<std::wstring> k;
        CGui_PopupMenu m;
        if (!m.Create(Page(), L"T"))
            return k;
        kPath.resize(5, 0);
        if (Panel().BuildTreeMenu(static_cast<unsigned long>(kPathDepth), kPath.data(), &m) == Res_Ok)
            for (unsigned long i = 0; i < m.GetItems().GetNumItems(); ++i)
            {
                const CGui_PopupMenuItem* e = m.GetItems().Get(i);
                if (e->dwFlags & (GPM_Separator | GPM_Title | GPM_SubMenu))
                    continue;
                k.push_back(std::wstring(e->szText) + L"=" + std::to_wstring(e->dwCommand - 1) + L"/" +
                            std::to_wstring(e->iIcon));
            }
        m.Destroy();
        return k;
    }
    std::vector<std::wstring> Menu(std::vector<unsigned long> kPath)
    {
        kPathDepth = kPath.size();
        return Items(kPath);
    }
    Result Run(std::vector<unsigned long> kPath, unsigned long c)
    {
        const unsigned long d = static_cast<unsigned long>(kPath.size());
        kPath.resize(5, 0);
        return Panel().RunTreeCommand(d, kPath.data(), c);
    }
    size_t kPathDepth = 0;
};

TEST_F(MaterialTreeMenus, EachFolderOpensItsMenuWithItsCommands)
{
    Doc().GetRecentModels().Destroy();
    Doc().GetRecentMaterials().Destroy();
    Doc().GetRecentTextures().Destroy();
    Doc().GetRecentModels().AddToList(L"models\\a.model");
    Doc().GetRecentModels().AddToList(L"models\\b.model");
    Doc().GetRecentMaterials().AddToList(L"materials\\m.material");
    EXPECT_EQ(Menu({0}), (std::vector<std::wstring>{L"Load Model...=1/84", L"Save Model=2/62",
                                                     L"Import Material Sets...=4/201", L"Export Model As *.Obj...=6/202",
                                                     L"Export Material Sets...=5/202", L"1. models\\b.model=9/360",
                                                     L"2. models\\a.model=10/360"}));
    EXPECT_EQ(Menu({0, 1}), (std::vector<std::wstring>{L"Create Material Set=0/16", L"Delete Material Set=1/60",
                                                        L"Activate Material Set=2/1", L"Clear Material Set=3/1",
                                                        L"Add Material=4/1"}));
    EXPECT_EQ(Menu({0, 1, 2}),
              (std::vector<std::wstring>{L"Load Material...=0/61", L"Save Material=1/62", L"Save Material As...=2/62",
                                         L"Create Material=3/24", L"Activate Material=4/27",
                                         L"Export UVW Map For This Material...=5/27",
                                         L"Export UVW Map For All Materials...=6/27", L"1. materials\\m.material=7/360"}));
    EXPECT_EQ(Menu({0, 0, 0, 7}), (std::vector<std::wstring>{L"Load Texture...=0/61", L"Remove Texture=1/60",
                                                              L"Refresh Texture=2/58"}));
    Doc().GetRecentTextures().AddToList(L"materials\\t.tga");
    EXPECT_EQ(Menu({0, 0, 0, 3}).back(), L"1. materials\\t.tga=4/360");
    // Out of range: no menu.
    for (const std::vector<unsigned long>& p : std::vector<std::vector<unsigned long>>{
             {1}, {0, 2}, {0, 1, 3}, {0, 0, 0, 8}, {0, 0, 0, 0, 0}, {}})
        EXPECT_TRUE(Menu(p).empty()) << p.size();
}

TEST_F(MaterialTreeMenus, SetCommandsKeepTheSetsInStep)
{
    CGraphics_Model* m = Doc().GetModel();
    // "Delete Material Set" with one set left does nothing and updates nothing.
    ASSERT_EQ(Res_Ok, m->RemoveMaterialSet(1));
    ASSERT_EQ(Res_Ok, Panel().UpdateTree(1));
    unsigned long n = Panel().dwTreeUpdates;
    EXPECT_EQ(Res_Ok, Run({0, 0}, 1));
    EXPECT_EQ(1u, m->GetNumMaterialSets());
    EXPECT_EQ(n, Panel().dwTreeUpdates);
    // "Create Material Set": as many "unknown" entries as the first set.
    EXPECT_EQ(Res_Ok, Run({0, 0}, 0));
    ASSERT_EQ(2u, m->GetNumMaterialSets());
    EXPECT_EQ(3u, m->GetMaterialSet(1)->kMaterials.GetNumItems());
    EXPECT_EQ(L"MATERIAL 2: unknown", Name({0, 1, 2}));
    // "Add Material" lengthens every set by one.
    EXPECT_EQ(Res_Ok, Run({0, 1}, 4));
    EXPECT_EQ(4u, m->GetMaterialSet(0)->kMaterials.GetNumItems());
    EXPECT_EQ(4u, m->GetMaterialSet(1)->kMaterials.GetNumItems());
    EXPECT_EQ(L"MATERIAL 3: unknown", Name({0, 0, 3}));
    EXPECT_EQ(L"MODEL INFORMATION:", Name({0, 2}));
    // "Activate Material Set" makes (set, 0) current.
    EXPECT_EQ(Res_Ok, Run({0, 1}, 2));
    EXPECT_EQ(1u, Doc().dwCurrentMaterialSet);
    EXPECT_EQ(0u, Doc().dwCurrentMaterial);
    // "Delete Material Set" with two: (0, 0) current again.
    n = Panel().dwTreeUpdates;
    EXPECT_EQ(Res_Ok, Run({0, 1}, 1));
    EXPECT_EQ(1u, m->GetNumMaterialSets());
    EXPECT_EQ(0u, Doc().dwCurrentMaterialSet);
    EXPECT_GT(Panel().dwTreeUpdates, n);
    EXPECT_EQ(L"MODEL INFORMATION:", Name({0, 1}));
    // "Clear Material Set": every entry "unknown".
    EXPECT_EQ(Res_Ok, Run({0, 0}, 3));
    EXPECT_EQ(L"MATERIAL 0: unknown", Name({0, 0, 0}));
}

// "Create Material" through its save dialog: the empty material copied to
// the chosen file, which becomes the address's material and the current one.
TEST_F(MaterialTreeMenus, CreateMaterialCopiesTheEmptyMaterialAndMakesItCurrent)
{
    const std::wstring kRelative = L"materials\\created_" + std::to_wstring(GetCurrentProcessId()) + L".material";
    wchar_t szFull[MAX_PATH];
    GetFullPathNameW(kRelative.c_str(), MAX_PATH, szFull, nullptr);
    DeleteFileW(szFull);
    guitest::SFileDialogAnswerer kDriver;
    kDriver.lpTitle = L"Save File";
    kDriver.kChoice = szFull;
    guitest::AnswerFileDialog(kDriver, [&] { return Run({0, 1, 2}, 3); });
    EXPECT_TRUE(kDriver.bTyped);
    EXPECT_EQ(1u, Doc().dwCurrentMaterialSet);
    EXPECT_EQ(2u, Doc().dwCurrentMaterial);
    CGraphics_Model::SMaterial* e = Doc().GetMaterialWithIndices(1, 2);
    ASSERT_TRUE(e);
    EXPECT_STREQ(kRelative.c_str(), e->kPath.Get());
    EXPECT_EQ(materialtest::ReadBytes(L"materials\\empty.material"), materialtest::ReadBytes(kRelative));
    EXPECT_TRUE(static_cast<CGraphics_Material*>(e->kMaterial)) << "the material is loaded";
    EXPECT_STREQ(kRelative.c_str(), Doc().GetRecentMaterials().GetEntry(0));
    EXPECT_EQ(L"MATERIAL 2: created_" + std::to_wstring(GetCurrentProcessId()) + L".material", Name({0, 1, 2}));
    DeleteFileW(szFull);
}

// The client point of the middle of the line of a folder; false when not shown.
bool FolderLine(CGui_TreeEx* t, const std::vector<unsigned long>& kPath, POINT& kOut)
{
    for (int y = 0; y < t->GetHeight(); ++y)
    {
        SGui_TreeClickInfoEx k;
        if (t->GetClickedItem(150, y, &k) == Res_Ok && k.dwKind == SGui_TreeClickInfoEx::KindFolder &&
            k.dwDepth == kPath.size() && std::equal(kPath.begin(), kPath.end(), k.dwPath))
        {
            kOut = guitest::ClientToScreenPoint(t->GetHwnd(), 150, k.y + k.iHeight / 2);
            return true;
        }
    }
    return false;
}

void RightClick(POINT p)
{
    guitest::MoveTo(p);
    guitest::SendMouse(MOUSEEVENTF_RIGHTDOWN);
    guitest::SendMouse(MOUSEEVENTF_RIGHTUP);
}

// A right-click on a material opens "MATERIAL OPTIONS" where it was
// clicked; "Activate Material" chosen by keys makes it current. A
// double-click on another makes that one current.
TEST_F(MaterialTreeMenus, RealRightClickAndDoubleClickMakeMaterialsCurrent)
{
    CGui_TreeEx* t = Panel().lpTree;
    for (Folder* f : {At({0}), At({0, 1})})
        f->dwUserData &= ~CDialog_MaterialTree::Flag_Collapsed;
    t->Resize();
    guitest::PumpIdle();
    POINT p;
    ASSERT_TRUE(FolderLine(t, {0, 1, 2}, p));
    std::wstring kTitle;
    guitest::CDriverThread kDriver([&] {
        HWND h = guitest::WaitForMenuWindow(8000);
        if (!h)
            return;
        for (int i = 0; i < 5; ++i)
            if (!guitest::PressMenuKey(h, VK_DOWN))
                return;
        guitest::PressMenuKey(h, VK_RETURN);
    });
    RightClick(p);
    ASSERT_TRUE(guitest::PumpUntil([&] { return Doc().dwCurrentMaterialSet == 1; }, 20000));
    EXPECT_TRUE(kDriver.Join(20000));
    EXPECT_EQ(2u, Doc().dwCurrentMaterial);
    EXPECT_EQ(0ul, At({0, 1, 2})->dwUserData & CDialog_MaterialTree::Flag_Grey);
    EXPECT_NE(0ul, At({0, 0, 0})->dwUserData & CDialog_MaterialTree::Flag_Grey);

    ASSERT_TRUE(FolderLine(t, {0, 1, 0}, p));
    guitest::DoubleClick(p);
    ASSERT_TRUE(guitest::PumpUntil([&] { return Doc().dwCurrentMaterial == 0; }, 10000));
    EXPECT_EQ(1u, Doc().dwCurrentMaterialSet);
    // A double-click on the model folder changes nothing.
    ASSERT_TRUE(FolderLine(t, {0}, p));
    guitest::DoubleClick(p);
    guitest::PumpIdle();
    EXPECT_EQ(1u, Doc().dwCurrentMaterialSet);
    EXPECT_EQ(0u, Doc().dwCurrentMaterial);
}
} // namespace
