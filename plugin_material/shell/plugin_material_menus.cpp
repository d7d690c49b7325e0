// The tool panel's "File", "Edit" and "Tools" menus and their commands.
#include "plugin_material.h"

#include <cstdio>

#include "core_file_system.h"
#include "core_gui_popupmenu.h"
#include "core_gui_window.h"
#include "plugin_material_menuitems.h"
#include "plugin_material_modeltools.h"
#include "plugin_material_viewport.h"

using namespace MaterialMenus;
// Builds the tool panel's three drop-down menus and carries out what is picked in them.
// OpenDesktopMenu maps the pressed button to a menu, has BuildDesktopMenu fill a popup, opens it
// below the button and passes the chosen number to RunDesktopCommand, which hands it on per menu.
// Builders and runners are tied together only by these command numbers, so a number changed on one
// side has to change on the other. Each menu has its own number range, which is why the menu
// travels along with the command. The current edit mode is kept in CViewport::dwEditMode, which
// the Edit menu both shows and sets.
typedef MaterialMenus::SItem SMenuItem;

// Fixed commands stay below 10, because the recent entries are numbered from 10 upward: first the
// models, then the materials straight after them. With 3 recent models these are 10 to 12 and the
// first recent material is 13. RunFileCommand splits the range again by the same list lengths.
void CPluginSystem::BuildFileMenu(CGui_PopupMenu* m)
{
    unsigned long dwHeader = 0;
    const SMenuItem kLoad[] = {
        {L"Load Model...", 1, 84, 0}, {nullptr, 0, 0, 0}, {L"Save Model", 2, 62, 0}, {nullptr, 0, 0, 0}};
    AddItems(m, kLoad, 4, nullptr);
    const SMenuItem kImport[] = {{L"Import Material Sets...", 4, 201, 0}};
    AddItems(m, kImport, 1, AddSubMenu(m, dwHeader, L"Import", 201));
    const SMenuItem kExport[] = {{L"Export Model As *.Obj...", 6, 202, 0},
                                 {L"Export Binary Optimized Model", 7, 202, 0},
                                 {nullptr, 0, 0, 0},
                                 {L"Export Material Sets...", 5, 202, 0}};
    AddItems(m, kExport, 4, AddSubMenu(m, dwHeader, L"Export", 202));
    m->AddSeparator();
    CSys_RecentList& kModels = DialogCommon.GetRecentModels();
    AddRecent(m, AddSubMenu(m, dwHeader, L"Recent Models", 62), kModels, 10);
    AddRecent(m, AddSubMenu(m, dwHeader, L"Recent Materials", 62), DialogCommon.GetRecentMaterials(),
              10 + kModels.GetNumEntries());
    const SMenuItem kSpeedTree[] = {
        {nullptr, 0, 0, 0}, {L"Convert SpeedTree Model...", 8, 62, 0}, {L"Convert SpeedTree Model Set...", 9, 62, 0}};
    AddItems(m, kSpeedTree, 3, nullptr);
}

// The command numbers are the edit mode values themselves, so RunDesktopCommand can store the
// chosen one unchanged. Only the entry equal to the current mode gets icon 1; the other two get
// NoIcon.
void CPluginSystem::BuildEditMenu(CGui_PopupMenu* m)
{
    unsigned long dwHeader = 0;
    const unsigned long e = CViewport::dwEditMode;
    const SMenuItem kModes[] = {{L"Camera", 0, e == 0 ? 1ul : NoIcon, 0},
                                {L"Select", 1, e == 1 ? 1ul : NoIcon, 0},
                                {L"Move", 2, e == 2 ? 1ul : NoIcon, 0}};
    AddItems(m, kModes, 3, AddSubMenu(m, dwHeader, L"Edit Mode", 414));
}

void CPluginSystem::BuildToolsMenu(CGui_PopupMenu* m)
{
    // One counter is handed to every AddSubMenu call of this menu, so it must not be reset between
    // them.
    unsigned long h = 0;
    const SMenuItem kVertex[] = {{L"Scale Vertices By Factor...", 100, 412, 0},
                                 {L"Rotate Around X Axis", 101, 412, 0},
                                 {L"Rotate Around Y Axis", 102, 412, 0},
                                 {L"Rotate Around Z Axis", 103, 412, 0},
                                 {L"Calculate Normals and TNB Spaces", 104, 412, 0},
                                 {L"Add Vegetation Billboards", 105, 412, 0}};
    AddItems(m, kVertex, 6, AddSubMenu(m, h, L"Vertex Tools", 414));
    const struct
    {
        const wchar_t* lpMenu;
        const wchar_t* lpItem;
        unsigned long dwCommand;
        unsigned long dwItemFlags;
        int bSeparatorAfter;
    } kGrey[] = {
        {L"Face Tools", L"-", 200, 0, 1},         {L"Normals Tools", L"-", 300, 0, 1},
        {L"UVW Mapping Tools", L"-", 400, 0, 0},  {L"Mapping Channel Tools", L"-", 500, 0, 1},
        {L"Vertex Color Tools", L"-", 600, 0, 0}, {L"Occlusion Tools", L"Calculate Static Occlusion", 700, GPM_Grey, 0},
    };
    // Each row becomes a grey sub-menu with a single entry. A new row needs a command number that
    // RunToolsCommand doesn't already handle, or picking the entry would run that command.
    for (const auto& g : kGrey)
    {
        const SMenuItem kItem[] = {{g.lpItem, g.dwCommand, 412, g.dwItemFlags}};
        AddItems(m, kItem, 1, AddSubMenu(m, h, g.lpMenu, 414, GPM_Grey));
        if (g.bSeparatorAfter)
            m->AddSeparator();
    }
    const SMenuItem kBlend[] = {{L"Create Blend Weights", 800, 415, 0},        {nullptr, 0, 0, 0},
                                {L"Delete Blend Weights", 801, 416, 0},        {nullptr, 0, 0, 0},
                                {L"Invert Blend Weights", 802, 414, GPM_Grey}, {nullptr, 0, 0, 0},
                                {L"Add Radial Blend Weights", 803, 414, 0}};
    AddItems(m, kBlend, 7, AddSubMenu(m, h, L"Blend Weight Tools", 414));
    const SMenuItem kMaterials[] = {{L"Recompile Materials", 900, 415, 0}, {L"Find Invalid Textures", 901, 415, 0}};
    AddItems(m, kMaterials, 2, AddSubMenu(m, h, L"Materials Tools", 414));
    m->AddSeparator();
    const SMenuItem kFragments[] = {{L"Reload Fragments", 1000, 415, 0}};
    AddItems(m, kFragments, 1, AddSubMenu(m, h, L"Fragment Tools", 414));
    m->AddSeparator();
    const SMenuItem kMisc[] = {{L"Trim Model", 1100, 415, 0},
                               {L"Export Physics Mesh", 1101, 415, 0},
                               {L"Export Physics Mesh, Convex", 1102, 415, 0}};
    AddItems(m, kMisc, 3, AddSubMenu(m, h, L"Miscellaneous Tools", 414));
}

// A null popup or an unknown menu number gives Res_Error before anything is added.
Result CPluginSystem::BuildDesktopMenu(unsigned long dwMenu, CGui_PopupMenu* lpMenu)
{
    if (!lpMenu)
        return Res_Error;
    if (dwMenu == DesktopMenu_File)
        BuildFileMenu(lpMenu);
    else if (dwMenu == DesktopMenu_Edit)
        BuildEditMenu(lpMenu);
    else if (dwMenu == DesktopMenu_Tools)
        BuildToolsMenu(lpMenu);
    else
        return Res_Error;
    return Res_Ok;
}

Result CPluginSystem::OpenDesktopMenu(unsigned long dwButton)
{
    // Buttons 0, 4 and 2 are "File", "Edit" and "Tools".
    unsigned long dwMenu = DesktopMenu_File;
    // The button numbers don't follow the menu order, hence the explicit mapping; any other button
    // is refused before a popup is created.
    if (dwButton == 4)
        dwMenu = DesktopMenu_Edit;
    else if (dwButton == 2)
        dwMenu = DesktopMenu_Tools;
    else if (dwButton != 0)
        return Res_Error;
    if (!lpToolWindow)
        return Res_Error;
    // Indexed by the DesktopMenu_ value, so the titles must stand in the order of those values.
    static const wchar_t* const kTitles[3] = {L"FILE MENU", L"EDIT MENU", L"TOOLS MENU"};
    // Stays all zero when the button or its window is missing; the menu then opens at the screen's
    // top left corner instead of failing.
    RECT r = {0, 0, 0, 0};
    if (CGui_Window* lpButton = lpToolWindow->GetControl(dwButton))
        if (lpButton->GetHwnd())
            GetWindowRect(lpButton->GetHwnd(), &r);
    CGui_PopupMenu kMenu;
    if (!kMenu.Create(lpToolWindow, kTitles[dwMenu]))
        return Res_Error;
    // The result needs no test: dwMenu is one of the three known menus here and the popup is not
    // null.
    BuildDesktopMenu(dwMenu, &kMenu);
    const unsigned long c = kMenu.Open(static_cast<unsigned long>(r.left), static_cast<unsigned long>(r.bottom), 2);
    // The popup is gone before the command runs, so a dialog opened by the command doesn't appear
    // over a menu that still exists. The chosen number is already held in c.
    kMenu.Destroy();
    // Closing the menu without a choice is not an error, and numbers from SubMenuIds up are not
    // commands either. Every real command, the recent entries included, therefore has to stay
    // below SubMenuIds.
    if (c == CGui_PopupMenuItem::NoCommand || c >= SubMenuIds)
        return Res_Ok;
    return RunDesktopCommand(dwMenu, c);
}

// Anything that is neither File nor Edit is treated as a Tools command. For Edit, only 0 to 2 are
// accepted, so dwEditMode never receives another value from here.
Result CPluginSystem::RunDesktopCommand(unsigned long dwMenu, unsigned long dwCommand)
{
    if (dwMenu == DesktopMenu_File)
        return RunFileCommand(dwCommand);
    if (dwMenu == DesktopMenu_Edit)
    {
        if (dwCommand > 2)
            return Res_Error;
        CViewport::dwEditMode = dwCommand;
        return Res_Ok;
    }
    return RunToolsCommand(dwCommand);
}

Result CPluginSystem::RunFileCommand(unsigned long c)
{
    // Both lengths are read before any command runs, and they must still be those BuildFileMenu
    // numbered the entries with; otherwise a number would point at a different entry.
    const unsigned long M = DialogCommon.GetRecentModels().GetNumEntries();
    const unsigned long N = DialogCommon.GetRecentMaterials().GetNumEntries();
    switch (c)
    {
        case 1: return DialogCommon.WinLoadModel(lpToolWindow);
        case 2: return DialogCommon.WinSaveModel(1);
        // The tree is refreshed whatever the import returned, and the refresh supplies the result.
        // Export does the same with 0 as the argument.
        case 4: DialogCommon.WinImportMaterialSets(lpToolWindow); return DialogMaterialTree.UpdateTree(1);
        case 5: DialogCommon.WinExportMaterialSets(lpToolWindow); return DialogMaterialTree.UpdateTree(0);
        case 6: return DialogCommon.WinExportModel(lpToolWindow);
        case 7: return DialogCommon.WinExportBinaryModel(lpToolWindow);
        default: break;
    }
    // The lower bound is tested first, as c - 10 is unsigned and would wrap for smaller numbers.
    // With 3 models and 2 materials, 12 is model 2 and 14 is material 1.
    if (c >= 10 && c < 10 + M)
        return DialogCommon.WinLoadRecentModel(lpToolWindow, c - 10);
    if (c >= 10 + M && c < 10 + M + N)
    {
        // The list changes as the load adds the name: take a copy first.
        const CSys_String kPath(DialogCommon.GetRecentMaterials().GetEntry(c - 10 - M));
        return DialogCommon.LoadMaterial(kPath.Get(), DialogCommon.dwCurrentMaterialSet, DialogCommon.dwCurrentMaterial,
                                         1, 1);
    }
    return Res_Ok; // 0, 3, 8, 9 and numbers beyond the lists do nothing
}

// Commands that work on the geometry do nothing and return Res_Ok while no model is loaded. The
// scale dialog, the two material commands and the fragment reload are started without that test.
Result CPluginSystem::RunToolsCommand(unsigned long c)
{
    using namespace MaterialModelTools;
    CGraphics_Model* lpModel = DialogCommon.GetModel();
    switch (c)
    {
        case 100: return OpenScaleDialog();
        case 105: return lpModel ? ResetMesh() : Res_Ok;
        case 900: return RecompileMaterials();
        case 901: return FindInvalidTextures();
        case 101:
        case 102:
        // Commands 101, 102 and 103 become axis 0, 1 and 2, that is X, Y and Z, as RotateModel
        // expects.
        case 103: return lpModel ? RotateModel(lpModel, static_cast<int>(c - 101)) : Res_Ok;
        case 104: return lpModel ? CalculateNormals(lpModel) : Res_Ok;
        case 800:
        case 801:
        case 802:
        // The command number is passed on unchanged, so 800 to 803 have to agree with the Blend
        // constants that ApplyBlendWeights compares against.
        case 803: return lpModel ? ApplyBlendWeights(lpModel, c) : Res_Ok;
        case 1000: InitFragments(); return DialogCommon.UpdateCurrentMaterial();
        case 1100: return lpModel ? TrimModel(lpModel) : Res_Ok;
        case 1101:
        case 1102: return lpModel ? ExportPhysicsMeshByDialog(lpModel, c == 1102) : Res_Ok;
        default: return Res_Ok; // the grey "-" entries and the commands not built here
    }
}

// Expects a model that the caller has already tested. A cancelled dialog or an empty name ends
// with Res_Ok and writes nothing.
Result CPluginSystem::ExportPhysicsMeshByDialog(CGraphics_Model* lpModel, int bConvex)
{
    wchar_t szPath[2048] = {0};
    HWND hOwner = lpToolWindow ? lpToolWindow->GetHwnd() : nullptr;
    if (CFile_System::GetSaveName(L"Cooked Physics File", L"cooked", L"models", hOwner, szPath) != Res_Ok || !szPath[0])
        return Res_Ok;
    ExportPhysicsMesh(lpModel, szPath, bConvex);
    return Res_Ok;
}
