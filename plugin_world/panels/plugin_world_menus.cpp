// The tool window's row of menus ("File", "Edit", "View", "Shadows",
// "Statistics"): each menu is built with the marks of the moment, opened
// under its button and destroyed after its command; the tab refresh when a
// tab comes to the front; the 3D-view handler of the scripts tab.
#include <vector>

#include "core_audio_system.h"
#include "core_graphics_system.h"
#include "core_gui_popupmenu.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_timer.h"
#include "plugin_world.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_sortrenderer.h"

namespace
{
// GuiClick and GuiChange are the WM_USER-based message numbers that MessageLoop_Desktop compares
// with, so they must equal what the controls send. Mark is the value an active entry carries in
// its icon field.
enum : unsigned long
{
    GuiClick = WM_USER + 100,
    GuiChange = WM_USER + 106,
    Mark = 1,
};
// The icon field is signed here, and OpenMenu casts it to unsigned long, so an entry without a
// mark reaches AddItem as 0xFFFFFFFF.
const int NoMark = -1;
typedef CPluginSystem::SMenuItem Item;
// Recognised by its id alone. OpenMenu tests for that id before it reads the other fields, so the
// null caption does not get to AddItem.
const Item Separator = {CPluginSystem::MenuSeparator, nullptr, nullptr, -1};

// Turns a state into the icon value of a menu entry: a mark in these menus is an icon, not a
// separate check flag.
int MarkIf(bool b) { return b ? int(Mark) : NoMark; }

struct SMenu
{
    unsigned long dwButton;
    const wchar_t* lpTitle;
};
// This table also decides which buttons are menus: a button missing here gets no title and its
// click opens nothing. A further menu needs a row here, a branch in BuildMenu and a case in
// ExecuteMenuCommand.
const SMenu kMenus[] = {{CPluginSystem::Menu_File, L"FILE MENU"},
                        {CPluginSystem::Menu_Edit, L"EDIT MENU"},
                        {CPluginSystem::Menu_View, L"VIEW MENU"},
                        {CPluginSystem::Menu_Shadows, L"SHADOWS MENU"},
                        {CPluginSystem::Menu_Statistics, L"STATISTICS MENU"}};

// Returns null for a button that has no menu. MessageLoop_Desktop relies on that null to tell menu
// buttons from the tool window's other controls.
const wchar_t* MenuTitle(unsigned long dwButton)
{
    for (const SMenu& m : kMenus)
        if (m.dwButton == dwButton)
            return m.lpTitle;
    return nullptr;
}

// The Edit menu in display order (icons: 119 erase, 88 heights, 90
// entities, 15 files).
const Item kEditItems[] = {
    {0, L"Erase Entire Map Using Selected Material", nullptr, 119},
    {1, L"Erase Entire Map Using Default Material", nullptr, 119},
    {2, L"Erase Entire Map Using No Material", nullptr, 119},
    Separator,
    {3, L"Set Heights To Zero", nullptr, 88},
    {26, L"Set Heights To Zero In Selected Sectors", nullptr, 88},
    {27, L"Set Heights To Minus One", nullptr, 88},
    Separator,
    {4, L"Remove All Entities", nullptr, 90},
    {25, L"Remove All Entities From Selected Sectors", nullptr, 90},
    Separator,
    {5, L"Import Heights From Texture...", nullptr, 15},
    {6, L"Export Heights To Texture...", nullptr, 15},
    Separator,
    {7, L"Import Entities From File...", nullptr, 15},
    {8, L"Import Entities From File To Selection...", nullptr, 15},
    {9, L"Export Entities To File...", nullptr, 15},
    {10, L"Export Entities To File From Selection...", nullptr, 15},
    Separator,
    {11, L"Import Terrain Heights From File...", nullptr, 15},
    {12, L"Import Terrain Heights From File To Selection...", nullptr, 15},
    {13, L"Export Terrain Heights To File...", nullptr, 15},
    {14, L"Export Terrain Heights To File From Selection...", nullptr, 15},
    Separator,
    {15, L"Import Terrain Chunks From File...", nullptr, 15},
    {16, L"Import Terrain Chunks From File To Selection...", nullptr, 15},
    {17, L"Export Terrain Chunks To File...", nullptr, 15},
    {18, L"Export Terrain Chunks To File From Selection...", nullptr, 15},
    Separator,
    {19, L"Import AI System Data From File...", nullptr, 15},
    {20, L"Import AI System Data From File To Selection...", nullptr, 15},
    {21, L"Export AI System Data To File...", nullptr, 15},
    {22, L"Export AI System Data To File From Selection...", nullptr, 15},
    Separator,
    {23, L"Import Dungeon Layout From Texture...", nullptr, 15},
    Separator,
    {24, L"Create Diffuse Map Layer File...", nullptr, 15},
};

Result DesktopRefresh(CPluginSystem* lpSystem) { return lpSystem->RefreshCurrentTab(); }
} // namespace

// ---------------------------------------------------------------------------
// Building

std::vector<CPluginSystem::SMenuItem> CPluginSystem::BuildMenu(unsigned long dwButton)
{
    CWorldData& w = GetWorld();
    // Stays empty when the button matches no branch below. The ids are unique just within one
    // menu: 0 is "Render Pixel Overdraw" in View but "Render Shadows" in Shadows, so an id has to
    // travel together with its button.
    std::vector<Item> k;
    if (dwButton == Menu_File)
        k = {{3, L"Save", nullptr, NoMark}, Separator, {5, L"Exit", L"F9", NoMark}};
    else if (dwButton == Menu_Edit)
        k.assign(std::begin(kEditItems), std::end(kEditItems));
    else if (dwButton == Menu_View)
    {
        // Taken once, so the four material entries below show one consistent state. The
        // value-initialised fallback lets the menu be built while there is no graphics system.
        const SMaterialCreationData m = lpGS ? lpGS->GetMaterialCreationData() : SMaterialCreationData{};
        // The states are read anew at each opening, so a command that changes one of them has no
        // menu entry to update. The render distance marks compare with fixed values: a distance of
        // 5 marks id 40, while a distance of 4 would mark none of the five.
        k = {{0, L"Render Pixel Overdraw", nullptr, MarkIf(bPixelOverdraw != 0)},
             {1, L"Render Scene Helpers", nullptr, MarkIf(w.GetRenderSceneHelpers() != 0)},
             {2, L"Render Overlay", nullptr, MarkIf(bOverlay != 0)},
             Separator,
             {6, L"Render Terrain", nullptr, MarkIf(w.GetRenderTerrain() != 0)},
             {7, L"Render Foliage", nullptr, MarkIf(w.GetRenderProcedurals() != 0)},
             {8, L"Render Animated Foliage", nullptr, MarkIf(w.GetTerrain()->GetAnimatedProcedurals() != 0)},
             {11, L"Render Entities", nullptr, MarkIf(w.GetRenderEntities() != 0)},
             Separator,
             {20, L"Use Normal Maps", nullptr, MarkIf(m.dUseNormalMaps != 0)},
             {21, L"Use Cubemap Ambient Lookup", nullptr, MarkIf(m.dUseCubeMappedAmbientLookup != 0)},
             {22, L"Use Lighting Texture", nullptr, MarkIf(m.dUseLightingTexture != 0)},
             {23, L"Use Backlight", nullptr, MarkIf(m.dUseBacklight != 0)},
             Separator,
             {30, L"Entity Rendering Distance - High", nullptr, NoMark},
             {31, L"Entity Rendering Distance - Medium", nullptr, NoMark},
             {32, L"Entity Rendering Distance - Low", nullptr, NoMark},
             Separator,
             {33, L"Soft Particles", nullptr, w.GetUseSRForParticles() == 0 ? 1 : 0},
             Separator,
             {34, L"Music", nullptr, MarkIf(lpAS && lpAS->IsMusicActive() != 0)},
             Separator,
             {35, L"Render Light Over Mouse", nullptr, MarkIf(bLightOverMouse != 0)},
             Separator,
             {37, L"No Raycast Flag Active", nullptr, MarkIf(w.GetLevelEditor()->GetUseEntityIgnoreRaycast() != 0)},
             Separator,
             {38, L"Render Distance 1", nullptr, MarkIf(sc_dRenderingDistance == 1)},
             {39, L"Render Distance 3", nullptr, MarkIf(sc_dRenderingDistance == 3)},
             {40, L"Render Distance 5", nullptr, MarkIf(sc_dRenderingDistance == 5)},
             {41, L"Render Distance 7", nullptr, MarkIf(sc_dRenderingDistance == 7)},
             {42, L"Render Distance 10", nullptr, MarkIf(sc_dRenderingDistance == 10)}};
    }
    else if (dwButton == Menu_Shadows)
    {
        // The entry's id is the shadow type plus one: type 2 marks id 3, "Dynamic Objects". The
        // type is marked independently of "Render Shadows", so it stays visible while shadows are
        // switched off.
        const unsigned long t = w.GetShadowType();
        k = {{0, L"Render Shadows", nullptr, MarkIf(w.GetRenderShadows() != 0)},
             Separator,
             {1, L"Render Shadows For All Objects", nullptr, MarkIf(t == 0)},
             {2, L"Render Shadows For Static Objects", nullptr, MarkIf(t == 1)},
             {3, L"Render Shadows For Dynamic Objects", nullptr, MarkIf(t == 2)},
             Separator,
             {4, L"Shadowmap Size 10 m", nullptr, NoMark},
             {5, L"Shadowmap Size 25 m", nullptr, NoMark},
             {6, L"Shadowmap Size 50 m", nullptr, NoMark},
             {7, L"Shadowmap Size 100 m", nullptr, NoMark},
             Separator,
             {8, L"Shadowmap Texture Size 512x512", nullptr, NoMark},
             {9, L"Shadowmap Texture Size 1024x1024", nullptr, NoMark},
             {10, L"Shadowmap Texture Size 2048x2048", nullptr, NoMark},
             {11, L"Shadowmap Texture Size 4096x4096", nullptr, NoMark}};
    }
    else if (dwButton == Menu_Statistics)
    {
        // The level and its sort renderer must exist before this menu is opened, since the
        // renderer is queried right away for the clip box level and several marks.
        CEngine_SortRenderer* s = w.GetLevel()->GetSortRenderer();
        // Mode and entry id agree just for 0 to 3. Id 4 is the driver flush, so mode 4 belongs to
        // id 5, mode 5 to id 6, mode 6 to id 14 and mode 7 to id 21. Code that turns a chosen id
        // into a mode has to follow the same mapping.
        const int i = iStatisticsMode;
        // The clip box entries use 16 plus the level as their id, so level 2 marks id 18. A level
        // above 2 leaves the three entries without a mark.
        const unsigned long c = s->GetActiveClipBoxLevel();
        k = {{0, L"Do Not Display Statistics", nullptr, MarkIf(i == 0)},
             Separator,
             {1, L"Display Summary", nullptr, MarkIf(i == 1)},
             Separator,
             {2, L"Display Streaming System Statistics", nullptr, MarkIf(i == 2)},
             {3, L"Display Rendering System Statistics", nullptr, MarkIf(i == 3)},
             {4, L"Force Driver Flush", nullptr, MarkIf(lpGS && lpGS->GetDriverFlushStatus() != 0)},
             Separator,
             {5, L"Display Shadowmap Statistics", nullptr, MarkIf(i == 4)},
             {6, L"Display Lightmap Statistics", nullptr, MarkIf(i == 5)},
             {14, L"Display Terrain Usage Statistics", nullptr, MarkIf(i == 6)},
             Separator,
             {21, L"Display PostProcessing Layers", nullptr, MarkIf(i == 7)},
             Separator,
             {13, L"Render Colored Object Instances", nullptr, MarkIf(s->GetRenderColoredObjects() != 0)},
             Separator,
             {11, L"Show Model Bounding Spheres", nullptr, MarkIf(s->GetRenderBoundingSpheres() != 0)},
             {12, L"Show Model Bounding Boxes", nullptr, MarkIf(s->GetRenderBoundingBoxes() != 0)},
             {20, L"Show Cached Model Bounding Boxes", nullptr, MarkIf(w.GetRenderObjectClipBoxes() != 0)},
             Separator,
             {15, L"Show Clip Box Hierarchy", nullptr, MarkIf(s->GetRenderClipBoxHierarchy() != 0)},
             Separator,
             {16, L"Set Clip Box Level 0", nullptr, MarkIf(c == 0)},
             {17, L"Set Clip Box Level 1", nullptr, MarkIf(c == 1)},
             {18, L"Set Clip Box Level 2", nullptr, MarkIf(c == 2)},
             Separator,
             {19, L"Show Physics Shapes", nullptr, MarkIf(w.GetLevelEditor()->GetShowPhysicsShapes() != 0)}};
    }
    return k;
}

unsigned long CPluginSystem::OpenMenu(unsigned long dwButton)
{
    // The button is needed as the anchor for the popup. A missing tool window or button ends in
    // Dismissed, which the caller treats just like a menu closed without a choice.
    CGui_Window* lpButton = lpToolWindow ? lpToolWindow->GetControl(dwButton) : nullptr;
    CGui_PopupMenu kMenu;
    // The order of the tests matters: a button that was found proves that lpToolWindow is not null
    // before it is passed on as the popup's parent.
    if (!lpButton || kMenu.Create(lpToolWindow, MenuTitle(dwButton)) != Res_Ok)
        return CGui_PopupMenu::Dismissed;
    // The vector BuildMenu returns is kept alive by the range loop until the last entry is added.
    // Entries go in by list order, which is therefore the display order, whatever their ids are.
    for (const Item& i : BuildMenu(dwButton))
        if (i.dwID == MenuSeparator)
            kMenu.AddSeparator();
        else
            kMenu.AddItem(i.lpCaption, i.lpShortcut, i.dwID, static_cast<unsigned long>(i.iIcon), 0);
    // GetWindowRect gives screen coordinates, so left and bottom place the popup's corner at the
    // lower left corner of the button without any conversion.
    RECT k;
    GetWindowRect(lpButton->GetHwnd(), &k);
    // The choice is kept in a local so that the popup can be destroyed before the caller runs the
    // command. A command that opens a dialog or rebuilds controls then finds no menu left on the
    // screen.
    const unsigned long dwChoice = kMenu.Open(k.left, k.bottom, 2);
    kMenu.Destroy();
    return dwChoice;
}

// Picks the handler by button first, because the same id means different things in different
// menus. An unknown button gives Res_Error without running anything.
Result CPluginSystem::ExecuteMenuCommand(unsigned long dwButton, unsigned long dwID)
{
    switch (dwButton)
    {
        case Menu_File: return ExecuteFileCommand(dwID);
        case Menu_Edit: return ExecuteEditCommand(dwID);
        case Menu_View: return ExecuteViewCommand(dwID);
        case Menu_Shadows: return ExecuteShadowsCommand(dwID);
        case Menu_Statistics: return ExecuteStatisticsCommand(dwID);
        default: return Res_Error;
    }
}

// ---------------------------------------------------------------------------
// The tool window's messages

Result CPluginSystem::MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return LayoutToolWindow(lpWindow);
    // The title lookup serves as the filter here: a click on a control that has no menu falls
    // through to the Res_Error at the end.
    if (uMessage == GuiClick && MenuTitle(static_cast<unsigned long>(wParam)))
    {
        const unsigned long dwChoice = OpenMenu(static_cast<unsigned long>(wParam));
        // Dismissed must be caught before the dispatch, as it is not the id of an entry. The
        // result of the command itself is not passed on; the message is answered with Res_Error
        // either way.
        if (dwChoice != CGui_PopupMenu::Dismissed)
            ExecuteMenuCommand(static_cast<unsigned long>(wParam), dwChoice);
        return Res_Error;
    }
    if (uMessage == GuiChange)
    {
        // Other controls' changes are answered with Res_Ok as well, but refresh nothing.
        if (wParam == Control_Tab)
            DesktopRefresh(this);
        return Res_Ok;
    }
    return Res_Error;
}

// Brings the page in front up to date with the world, which may have changed while another tab was
// shown. Pages not named in the switch need no refresh and report Res_Ok.
Result CPluginSystem::RefreshCurrentTab()
{
    // Without a tab control the switch gets 0xFFFFFFFF, which is no page index, so the default
    // branch answers.
    switch (lpTab ? lpTab->GetCurrentTab() : 0xFFFFFFFF)
    {
        case Tab_Bugs: return RefreshBugList();
        case Tab_Rivers:
            RefreshRiversControls(lpRiversPage);
            return RefreshGrid_Rivers();
        case Tab_Scripts:
            // Both trees are rebuilt, but just the language tree's result is returned; a failure
            // of the script tree does not stop the second rebuild.
            DialogScripts.UpdateTree_Scripts();
            return DialogScripts.UpdateTree_Language();
        case NumTabs: return RefreshStatistics(); // a statistics page, where one is added
        default: return Res_Ok;
    }
}

// While the scripts tab is in front: a left press takes the keyboard and is
// noted by the mouse tracker; the view's own handling always follows.
Result CPluginSystem::MessageLoop_EntityScript_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    if (uMessage == WM_LBUTTONDOWN)
    {
        // The keyboard focus has to be on the view for later WM_KEYDOWN messages to arrive there
        // rather than at the control used last.
        SetFocus(hWnd);
        MouseTracker.PressLMB();
    }
    return Res_Error;
}
