// The tool panel's "File", "Edit" and "Tools" menus: their items and
// command numbers, a choice by real input, and the commands on the model.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

#include "core_graphics_model.h"
#include "core_gui_popupmenu.h"
#include "core_test_gui.h"
#include "kyr_test_pluginhost.h"
#include "plugin_material.h"
#include "plugin_material_test_support.h"
#include "plugin_material_viewport.h"

namespace
{
// Registering through a global's initialiser makes it happen before the tests run. Google Test
// takes ownership of the environment, so nothing here deletes it.
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);

// Bound of the waits for a menu or the active window: a loaded machine may
// take many seconds.
const DWORD MenuWait = 60000;

// Each test gets a fully booted plug-in on a host with a tool page. Menus are examined in two
// ways: built into kMenu and read through Item, or opened on screen by a message and worked by
// keys from a second thread.
class MaterialMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DeleteFileW(materialtest::ConfigPath().c_str());
        // The edit mode is static and outlives the plug-in system, so it is set to 0 here and
        // again in TearDown; otherwise a mode chosen in one test would still be checked in the
        // next.
        CViewport::dwEditMode = 0;
        lpHost.reset(new CTestPluginHost);
        ASSERT_TRUE(lpHost->lpToolPage);
        lpHost->lpToolPage->SetPosition(0, 0, 900, 500);
        lpSystem.reset(new CPluginSystem);
        lpHost->Boot(lpSystem.get());
        // The editor's window active, as when a person clicks its button:
        // a dialog of an earlier test may have left none active, and a menu
        // then gets no keys.
        SetForegroundWindow(lpHost->lpMainWindow->GetHwnd());
        // The wait is bounded and its result is not tested, so the test goes on even if the window
        // never becomes active.
        guitest::PumpUntil([&] { return GetForegroundWindow() == lpHost->lpMainWindow->GetHwnd(); }, MenuWait);
    }
    void TearDown() override
    {
        // ShutDown answers the Boot in SetUp and needs the system still alive; the host is
        // destroyed after the system it served.
        lpHost->ShutDown(lpSystem.get());
        lpSystem.reset();
        lpHost.reset();
        CViewport::dwEditMode = 0;
    }
    // The item with this text in a freshly built menu; null when missing.
    const CGui_PopupMenuItem* Item(unsigned long dwMenu, const wchar_t* lpText)
    {
        // Destroying the previous menu ends the life of its items, so a pointer from an earlier
        // call must not be used after calling this again.
        kMenu.Destroy();
        if (!kMenu.Create(lpSystem->lpToolWindow, L"T"))
            return nullptr;
        lpSystem->BuildDesktopMenu(dwMenu, &kMenu);
        // The list is flat: entries under a submenu, such as the recent materials, are found by
        // the same loop. The text must match exactly, and the first match wins.
        for (unsigned long i = 0; i < kMenu.GetItems().GetNumItems(); ++i)
            if (wcscmp(kMenu.GetItems().Get(i)->szText, lpText) == 0)
                return kMenu.GetItems().Get(i);
        return nullptr;
    }
    std::unique_ptr<CTestPluginHost> lpHost;
    std::unique_ptr<CPluginSystem> lpSystem;
    CGui_PopupMenu kMenu;
};

// Items travel as command + 1.
unsigned long Command(const CGui_PopupMenuItem* e) { return e ? e->dwCommand - 1 : 0xFFFFFFFF; }

// Recent entries share one run of numbers starting at 10, with the models first. The material at
// place i, counted from 0, is therefore 10 plus the number of models plus i: with three models,
// the materials are 13 and 14.
TEST_F(MaterialMenus, RecentEntriesFollowEachOtherNewestFirst)
{
    CDialog_Common& d = lpSystem->DialogCommon;
    d.GetRecentModels().Destroy();
    d.GetRecentMaterials().Destroy();
    d.GetRecentMaterials().AddToList(L"materials\\a.material");
    EXPECT_EQ(10u, Command(Item(CPluginSystem::DesktopMenu_File, L"1. materials\\a.material")))
        << "no models: the first material is 10";
    // Added oldest first, so m3 is listed as "1." with command 10 and m1 as "3." with command 12.
    for (const wchar_t* p : {L"models\\m1.model", L"models\\m2.model", L"models\\m3.model"})
        d.GetRecentModels().AddToList(p);
    // Being newer than a.material, this one takes 13 and pushes the other from 10, its number
    // while there were no models, to 14.
    d.GetRecentMaterials().AddToList(L"materials\\b.material");
    const struct
    {
        const wchar_t* lpText;
        unsigned long dwCommand;
        unsigned long dwIcon;
    } kCases[] = {
        {L"1. models\\m3.model", 10, 360},
        {L"2. models\\m2.model", 11, 360},
        {L"3. models\\m1.model", 12, 360},
        {L"1. materials\\b.material", 13, 360},
        {L"2. materials\\a.material", 14, 360},
        {L"Load Model...", 1, 84},
        {L"Save Model", 2, 62},
        {L"Import Material Sets...", 4, 201},
        {L"Export Material Sets...", 5, 202},
        {L"Export Model As *.Obj...", 6, 202},
        {L"Export Binary Optimized Model", 7, 202},
        {L"Convert SpeedTree Model Set...", 9, 62},
    };
    for (const auto& c : kCases)
    {
        // Every pass rebuilds the menu, so the item is used within this pass and not kept.
        const CGui_PopupMenuItem* e = Item(CPluginSystem::DesktopMenu_File, c.lpText);
        ASSERT_TRUE(e) << std::wstring(c.lpText).size();
        EXPECT_EQ(c.dwCommand, Command(e)) << c.dwCommand;
        EXPECT_EQ(static_cast<int>(c.dwIcon), e->iIcon) << c.dwCommand;
    }
    kMenu.Destroy();
}

TEST_F(MaterialMenus, ToolsItemsAndGreyEntries)
{
    const struct
    {
        const wchar_t* lpText;
        unsigned long dwCommand;
        int bGrey;
    } kCases[] = {
        {L"Scale Vertices By Factor...", 100, 0},  {L"Rotate Around Z Axis", 103, 0},
        {L"Add Vegetation Billboards", 105, 0},    {L"Calculate Static Occlusion", 700, 1},
        {L"Invert Blend Weights", 802, 1},         {L"Add Radial Blend Weights", 803, 0},
        {L"Find Invalid Textures", 901, 0},        {L"Reload Fragments", 1000, 0},
        {L"Export Physics Mesh, Convex", 1102, 0},
    };
    for (const auto& c : kCases)
    {
        const CGui_PopupMenuItem* e = Item(CPluginSystem::DesktopMenu_Tools, c.lpText);
        ASSERT_TRUE(e) << c.dwCommand;
        EXPECT_EQ(c.dwCommand, Command(e));
        // Both sides are reduced to true or false because GPM_Grey is a flag bit whose value need
        // not be 1.
        EXPECT_EQ(c.bGrey != 0, (e->dwFlags & GPM_Grey) != 0) << c.dwCommand;
    }
    // A submenu header can be grey itself, so it must carry both flags at once.
    const CGui_PopupMenuItem* e = Item(CPluginSystem::DesktopMenu_Tools, L"Face Tools");
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->dwFlags & GPM_Grey);
    EXPECT_TRUE(e->dwFlags & GPM_SubMenu);
    kMenu.Destroy();
    // A grey entry does nothing.
    CGraphics_Model* m = lpSystem->DialogCommon.GetModel();
    ASSERT_TRUE(m);
    // A copy, not a reference, so that the comparison after the commands is with the old position.
    const CMath_Vector3 p = *m->GetMesh(0)->GetVertexList()->Get(0);
    // The commands are run directly, past the menu that would refuse a grey entry. The handler
    // must therefore ignore them on its own and still return Res_Ok; 700 is the grey "Calculate
    // Static Occlusion" from the table.
    for (unsigned long c : {200ul, 300ul, 400ul, 500ul, 600ul, 700ul, 3ul})
        EXPECT_EQ(Res_Ok, lpSystem->RunDesktopCommand(CPluginSystem::DesktopMenu_Tools, c));
    EXPECT_TRUE(p == *m->GetMesh(0)->GetVertexList()->Get(0));
}

// "Move" chosen by real keys in the menu under "Edit": every viewport's
// tool becomes 2, and the check follows it.
TEST_F(MaterialMenus, TheEditMenuSetsTheModeByRealInput)
{
    // Icon 1 marks the current mode and -1 means no mark. SetUp left mode 0, so "Camera" carries
    // it at first.
    EXPECT_EQ(1, Item(CPluginSystem::DesktopMenu_Edit, L"Camera")->iIcon);
    EXPECT_EQ(-1, Item(CPluginSystem::DesktopMenu_Edit, L"Move")->iIcon);
    kMenu.Destroy();
    // The keys need a thread of their own, started before the menu opens, because the SendMessageW
    // below does not return while the menu is up.
    guitest::CDriverThread kDriver([] {
        HWND h = guitest::WaitForMenuWindow(MenuWait);
        // Down highlights the first entry and Right opens its submenu, with that submenu's first
        // entry highlighted.
        if (!h || !guitest::PressMenuKey(h, VK_DOWN) || !guitest::PressMenuKey(h, VK_RIGHT))
            return;
        HWND hSub = nullptr;
        // "#32768" is the window class Windows gives to menus. Of the visible ones, the window
        // that is not the parent menu is taken as the submenu.
        for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
             w = FindWindowExW(nullptr, w, L"#32768", nullptr))
            if (w != h && IsWindowVisible(w))
                hSub = w;
        // From the first entry, two steps down reach the third, which is "Move" and mode 2.
        if (hSub && guitest::PressMenuKey(hSub, VK_DOWN) && guitest::PressMenuKey(hSub, VK_DOWN))
            guitest::PressMenuKey(hSub, VK_RETURN);
    });
    // The value 4 opens the "Edit" menu; the recent material test sends 0 for "File".
    SendMessageW(lpSystem->lpToolWindow->GetHwnd(), WM_USER + 100, 4, 0);
    EXPECT_TRUE(kDriver.Join(MenuWait));
    EXPECT_EQ(2u, CViewport::dwEditMode);
    // Item builds the menu anew, so the mark shown here comes from the mode just set.
    EXPECT_EQ(1, Item(CPluginSystem::DesktopMenu_Edit, L"Move")->iIcon);
    EXPECT_EQ(-1, Item(CPluginSystem::DesktopMenu_Edit, L"Camera")->iIcon);
    kMenu.Destroy();
}

// With three recent models and two recent materials, the newest material
// is command 13; chosen by keys under "Recent Materials" it is loaded into
// the current address.
TEST_F(MaterialMenus, ARecentMaterialChosenByRealInputLoadsIntoTheCurrentAddress)
{
    CDialog_Common& d = lpSystem->DialogCommon;
    // The model is loaded before the recent lists are emptied, so an entry that loading may add
    // cannot shift the command numbers.
    ASSERT_EQ(Res_Ok, d.LoadModel(L"models\\editor\\crate_materials.model", 0));
    d.GetRecentModels().Destroy();
    d.GetRecentMaterials().Destroy();
    for (const wchar_t* p : {L"models\\m1.model", L"models\\m2.model", L"models\\m3.model"})
        d.GetRecentModels().AddToList(p);
    d.GetRecentMaterials().AddToList(L"materials\\kyr\\samples\\crate_metal.material");
    d.GetRecentMaterials().AddToList(L"materials\\kyr\\samples\\crate_label.material");
    EXPECT_EQ(13u, Command(Item(CPluginSystem::DesktopMenu_File, L"1. materials\\kyr\\samples\\crate_label.material")));
    kMenu.Destroy();
    // Set 1, material 1 is the target address. Using values other than 0 shows that the choice
    // goes to the current address and not simply to the first material.
    d.dwCurrentMaterialSet = 1;
    d.dwCurrentMaterial = 1;
    guitest::CDriverThread kDriver([] {
        HWND h = guitest::WaitForMenuWindow(MenuWait);
        if (!h)
            return;
        // Load, Save, Import, Export, Recent Models, Recent Materials.
        for (int i = 0; i < 6; ++i)
            if (!guitest::PressMenuKey(h, VK_DOWN))
                return;
        // The submenu opens with its first entry highlighted. That is the newest material, so
        // Enter alone chooses it.
        if (!guitest::PressMenuKey(h, VK_RIGHT))
            return;
        HWND hSub = nullptr;
        for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr))
            if (w != h && IsWindowVisible(w))
                hSub = w;
        if (hSub)
            guitest::PressMenuKey(hSub, VK_RETURN);
    });
    SendMessageW(lpSystem->lpToolWindow->GetHwnd(), WM_USER + 100, 0, 0);
    EXPECT_TRUE(kDriver.Join(MenuWait));
    CGraphics_Model::SMaterial* e = d.GetMaterialWithIndices(1, 1);
    ASSERT_TRUE(e);
    EXPECT_STREQ(L"materials\\kyr\\samples\\crate_label.material", e->kPath.Get());
    // Loading fills the current address but must not move it.
    EXPECT_EQ(1u, d.dwCurrentMaterialSet);
    EXPECT_EQ(1u, d.dwCurrentMaterial);
}

TEST_F(MaterialMenus, ToolCommandsChangeTheCurrentModel)
{
    CGraphics_Model* m = lpSystem->DialogCommon.GetModel();
    ASSERT_TRUE(m);
    CGraphics_Mesh& k = *m->GetMesh(0);
    const CMath_Vector3 p = *k.GetVertexList()->Get(0);
    // Four runs of command 102 must bring the vertex back to where it began. The small tolerance
    // allows for rounding that builds up over the four steps.
    for (int i = 0; i < 4; ++i)
        lpSystem->RunDesktopCommand(CPluginSystem::DesktopMenu_Tools, 102);
    const CMath_Vector3 q = *k.GetVertexList()->Get(0);
    EXPECT_NEAR(p.x, q.x, 1e-5f);
    EXPECT_NEAR(p.z, q.z, 1e-5f);
    // Adding weights comes before removing them, so that 801 has something to clear. After 803
    // there must be one weight entry for each vertex, and after 801 none.
    lpSystem->RunDesktopCommand(CPluginSystem::DesktopMenu_Tools, 803);
    EXPECT_EQ(k.GetVertexList()->GetNumItems(), k.GetBlendWeights()->GetNumItems());
    lpSystem->RunDesktopCommand(CPluginSystem::DesktopMenu_Tools, 801);
    EXPECT_EQ(0u, k.GetBlendWeights()->GetNumItems());
    // Numbers without an action are answered differently: "Edit" returns Res_Error for 3, while
    // "File" returns Res_Ok for 8.
    EXPECT_EQ(Res_Error, lpSystem->RunDesktopCommand(CPluginSystem::DesktopMenu_Edit, 3));
    EXPECT_EQ(Res_Ok, lpSystem->RunDesktopCommand(CPluginSystem::DesktopMenu_File, 8)) << "does nothing";
}
} // namespace
