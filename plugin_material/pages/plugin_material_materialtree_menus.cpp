// The materials tree's right-click menus ("MODEL OPTIONS", "MATERIAL SET
// OPTIONS", "MATERIAL OPTIONS", "TEXTURE OPTIONS"), their commands and the
// double-click on a set or a material.
#include "plugin_material_materialtree.h"

#include <cwchar>

#include "plugin_material_document.h"
#include "plugin_material_menuitems.h"

#include "core_file_system.h"
#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_popupmenu.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"

using namespace MaterialMenus;

namespace
{
// Turns a click in the materials tree, given as a depth and a path of indices, into a popup menu
// and then into a command on the model, a set, a material or a texture slot. TreeMenuTitle is the
// common check: opening a menu, filling it, running a command and the double-click all pass
// through it before they use the path. The command numbers in BuildTreeMenu's tables have to match
// the cases and recent-list bases in the Run functions. The model, the current indices and the
// recent lists belong to lpCommon. Several commands finish with UpdateTree to bring the tree up to
// date.
const wchar_t* const EmptyMaterial = L"materials\\empty.material";

// "Load Texture..."'s file types, in order.
const wchar_t* const TextureTypes[10][2] = {
    {L"Truevision Targa", L"tga"},
    {L"Windows or OS/2 Bitmap", L"bmp"},
    {L"DirectX Compressed Texture", L"dds"},
    {L"Windows DIB Section", L"dib"},
    {L"High Dynamic Range Image", L"hdr"},
    {L"JPEG - JFIF Compliant", L"jpg"},
    {L"Portable Bitmap", L"pfm"},
    {L"Portable Network Graphics", L"png"},
    {L"Portable Pixelmap", L"ppm"},
    {L"All Files", L"*"},
};

// A null window gives a null handle, and the file dialogs then open without an owner.
HWND Owner(CGui_Window* w) { return w ? w->GetHwnd() : nullptr; }

// A dialog's choice relative to the working folder, copied out; false when
// cancelled.
bool SaveName(const wchar_t* lpDescription, const wchar_t* lpExtension, const wchar_t* lpFolder, HWND hOwner,
              CSys_String& kOut)
{
    // The buffer starts zeroed, so an empty path is treated as a cancel even if the dialog reports
    // Res_Ok. kOut is written only on success.
    wchar_t szPath[CFile_System::BufferSize] = {0};
    if (CFile_System::GetSaveName(lpDescription, lpExtension, lpFolder, hOwner, szPath) != Res_Ok || !szPath[0])
        return false;
    kOut = CDialog_Common::RelativeToWorkingFolder(szPath);
    return true;
}

// Open-dialog counterpart of SaveName, with the same contract: false and an untouched kOut on
// cancel. lpTypes must hold n filled entries.
bool LoadName(const CFile_System::STypeData* lpTypes, unsigned long n, const wchar_t* lpFolder, HWND hOwner,
              CSys_String& kOut)
{
    wchar_t szPath[CFile_System::BufferSize] = {0};
    if (CFile_System::GetLoadName(lpTypes, n, lpFolder, hOwner, szPath, 1) != Res_Ok || !szPath[0])
        return false;
    kOut = CDialog_Common::RelativeToWorkingFolder(szPath);
    return true;
}

void SetType(CFile_System::STypeData& t, const wchar_t* lpDescription, const wchar_t* lpExtension)
{
    _snwprintf(t.szDescription, CFile_System::BufferSize, L"%s", lpDescription);
    _snwprintf(t.szExtension, CFile_System::BufferSize, L"%s", lpExtension);
    // _snwprintf leaves out the terminator when the text fills the buffer, so the last character
    // of both fields is zeroed by hand. The sizes count wide characters, not bytes.
    t.szDescription[CFile_System::BufferSize - 1] = t.szExtension[CFile_System::BufferSize - 1] = 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Which menu

const wchar_t* CDialog_MaterialTree::TreeMenuTitle(unsigned long d, const unsigned long* p) const
{
    CGraphics_Model* lpModel = lpCommon ? lpCommon->GetModel() : nullptr;
    // The path reads root, set, material, texture slot, and d tells how many entries count. The
    // root index must be 0, and a depth outside 1 to 4 has no menu. A null result means "not a
    // valid target", which the callers use as their check.
    if (!lpModel || !p || d < 1 || d > 4 || p[0] != 0)
        return nullptr;
    if (d == Menu_Model)
        return L"MODEL OPTIONS";
    // Each index is checked before the next level is looked up: GetMaterialSet(p[1]) below is
    // reached only with a set that exists. A path left over from a tree that no longer fits the
    // model is turned away here.
    if (p[1] >= lpModel->GetNumMaterialSets())
        return nullptr;
    if (d == Menu_MaterialSet)
        return L"MATERIAL SET OPTIONS";
    if (p[2] >= lpModel->GetMaterialSet(p[1])->kMaterials.GetNumItems())
        return nullptr;
    if (d == Menu_Material)
        return L"MATERIAL OPTIONS";
    return p[3] < NumTextureSlots ? L"TEXTURE OPTIONS" : nullptr;
}

// Fills m for the kind of node at depth d. The numbers in the tables are the ones RunTreeCommand
// later receives, so an item's number and its case must change together. dwHeader counts the
// submenu headers and gives each its own id from SubMenuIds up.
Result CDialog_MaterialTree::BuildTreeMenu(unsigned long d, const unsigned long* p, CGui_PopupMenu* m)
{
    if (!m || !TreeMenuTitle(d, p))
        return Res_Error;
    unsigned long dwHeader = 0;
    if (d == Menu_Model)
    {
        const SItem kLoad[] = {
            {L"Load Model...", 1, 84, 0}, {nullptr, 0, 0, 0}, {L"Save Model", 2, 62, 0}, {nullptr, 0, 0, 0}};
        AddItems(m, kLoad, 4, nullptr);
        const SItem kImport[] = {{L"Import Material Sets...", 4, 201, 0}};
        // AddSubMenu runs first, as an argument, so the header is in the menu before its items go
        // into the handle it returns. The ids here come out as 60000 for "Import", 60001 for
        // "Export" and 60002 for "Recent Models".
        AddItems(m, kImport, 1, AddSubMenu(m, dwHeader, L"Import", 201));
        const SItem kExport[] = {
            {L"Export Model As *.Obj...", 6, 202, 0}, {nullptr, 0, 0, 0}, {L"Export Material Sets...", 5, 202, 0}};
        AddItems(m, kExport, 3, AddSubMenu(m, dwHeader, L"Export", 202));
        m->AddSeparator();
        // Recent models start at command 9, above the fixed commands 1 to 6. RunModelCommand
        // subtracts the same 9, so the third entry is command 11 and list index 2.
        AddRecent(m, AddSubMenu(m, dwHeader, L"Recent Models", 62), lpCommon->GetRecentModels(), 9);
    }
    else if (d == Menu_MaterialSet)
    {
        const SItem kSet[] = {{L"Create Material Set", 0, 16, 0},   {nullptr, 0, 0, 0},
                              {L"Delete Material Set", 1, 60, 0},   {nullptr, 0, 0, 0},
                              {L"Activate Material Set", 2, 1, 0}, {nullptr, 0, 0, 0},
                              {L"Clear Material Set", 3, 1, 0},    {nullptr, 0, 0, 0},
                              {L"Add Material", 4, 1, 0}};
        AddItems(m, kSet, 9, nullptr);
    }
    else if (d == Menu_Material)
    {
        const SItem kMaterial[] = {{L"Load Material...", 0, 61, 0},
                                   {nullptr, 0, 0, 0},
                                   {L"Save Material", 1, 62, 0},
                                   {L"Save Material As...", 2, 62, 0},
                                   {nullptr, 0, 0, 0},
                                   {L"Create Material", 3, 24, 0},
                                   {nullptr, 0, 0, 0},
                                   {L"Activate Material", 4, 27, 0},
                                   {nullptr, 0, 0, 0},
                                   {L"Export UVW Map For This Material...", 5, 27, 0},
                                   {L"Export UVW Map For All Materials...", 6, 27, 0},
                                   {nullptr, 0, 0, 0}};
        AddItems(m, kMaterial, 12, nullptr);
        // Base 7 follows the last fixed command, 6. Adding a fixed material command means moving
        // this base and the one in RunMaterialCommand together.
        AddRecent(m, AddSubMenu(m, dwHeader, L"Recent Materials", 201), lpCommon->GetRecentMaterials(), 7);
    }
    else
    {
        const SItem kTexture[] = {{L"Load Texture...", 0, 61, 0}, {nullptr, 0, 0, 0}, {L"Remove Texture", 1, 60, 0},
                                  {nullptr, 0, 0, 0},           {L"Refresh Texture", 2, 58, 0}};
        AddItems(m, kTexture, 5, nullptr);
        // The recent textures go straight into this menu, not into a submenu, so the separator is
        // added only when there are entries to set apart.
        if (lpCommon->GetRecentTextures().GetNumEntries())
            m->AddSeparator();
        AddRecent(m, nullptr, lpCommon->GetRecentTextures(), 4);
    }
    return Res_Ok;
}

// Copies the clicked path, opens the menu just below the clicked row and runs the choice. Clicks
// of KindKey open no menu.
void CDialog_MaterialTree::OnTreeMenu(const SGui_TreeClickInfoEx* lpInfo)
{
    if (lpInfo->dwKind == SGui_TreeClickInfoEx::KindKey)
        return;
    unsigned long kPath[5];
    // The depth is cut to 5 to fit kPath, and unused entries become 0. TreeMenuTitle refuses depth
    // 5, so anything deeper than a texture gets no menu instead of being taken for one of its
    // parents.
    const unsigned long d = lpInfo->dwDepth < 5 ? lpInfo->dwDepth : 5;
    for (unsigned long i = 0; i < 5; ++i)
        kPath[i] = i < d ? lpInfo->dwPath[i] : 0;
    const wchar_t* lpTitle = TreeMenuTitle(d, kPath);
    if (!lpTitle)
        return;
    CGui_PopupMenu kMenu;
    if (!kMenu.Create(lpWindow, lpTitle))
        return;
    BuildTreeMenu(d, kPath, &kMenu);
    const unsigned long c = kMenu.Open(static_cast<unsigned long>(lpInfo->x),
                                       static_cast<unsigned long>(lpInfo->y + lpInfo->iHeight), 2);
    // The menu is destroyed before the command runs, because the command may open a file dialog or
    // rebuild the tree. kPath is a local copy and stays valid through that.
    kMenu.Destroy();
    // Ids from SubMenuIds up belong to submenu headers and must not reach the Run functions.
    if (c != CGui_PopupMenu::Dismissed && c < SubMenuIds)
        RunTreeCommand(d, kPath, c);
}

// ---------------------------------------------------------------------------
// Commands

Result CDialog_MaterialTree::RunTreeCommand(unsigned long d, const unsigned long* p, unsigned long c)
{
    // The path is checked again here, so a caller that did not come through OnTreeMenu cannot
    // reach a set or material out of range.
    if (!TreeMenuTitle(d, p))
        return Res_Error;
    switch (d)
    {
        case Menu_Model: return RunModelCommand(c);
        case Menu_MaterialSet: return RunSetCommand(p[1], c);
        case Menu_Material: return RunMaterialCommand(p[1], p[2], c);
        default: break;
    }
    // What is left is a texture slot. RunTextureCommand's result serves only as a signal: Res_Ok
    // means redraw and update, an error (a cancelled dialog or an unknown command) means leave the
    // view alone. The caller gets Res_Ok either way.
    const Result r = RunTextureCommand(p[1], p[2], p[3], c);
    if (r == Res_Ok)
    {
        if (lpWindow)
            lpWindow->Redraw();
        UpdateTree(0);
    }
    return Res_Ok;
}

Result CDialog_MaterialTree::RunModelCommand(unsigned long c)
{
    CDialog_Common& k = *lpCommon;
    switch (c)
    {
        case 1: return k.WinLoadModel(lpWindow);
        case 2: return k.WinSaveModel(1);
        // Imports can change the number of sets, so the tree is updated with 1, as after adding or
        // removing a set. The results of the import and export are not passed on.
        case 4: k.WinImportMaterialSets(lpWindow); return UpdateTree(1);
        case 5: k.WinExportMaterialSets(lpWindow); return UpdateTree(0);
        case 6: return k.WinExportModel(lpWindow);
        default: break;
    }
    // With 3 recent models, commands 9 to 11 map to entries 0 to 2, and 12 falls through to Res_Ok
    // with nothing done.
    if (c >= 9 && c < 9 + k.GetRecentModels().GetNumEntries())
        return k.WinLoadRecentModel(lpWindow, c - 9);
    return Res_Ok;
}

Result CDialog_MaterialTree::MakeCurrent(unsigned long dwSet, unsigned long dwMaterial)
{
    // The save has to come first, while the current indices still name the slot being left. Only
    // then do they move to the new slot, which is loaded from there.
    lpCommon->SaveCurrentMaterial();
    lpCommon->dwCurrentMaterialSet = dwSet;
    lpCommon->dwCurrentMaterial = dwMaterial;
    lpCommon->LoadMaterial(dwSet, dwMaterial);
    return UpdateTree(0);
}

Result CDialog_MaterialTree::RunSetCommand(unsigned long s, unsigned long c)
{
    CGraphics_Model* lpModel = lpCommon->GetModel();
    switch (c)
    {
        case 0: lpModel->AddMaterialSet(); return UpdateTree(1);
        case 1:
            // The model keeps at least one set: with a single set left the command does nothing
            // and still returns Res_Ok.
            if (lpModel->GetNumMaterialSets() < 2)
                return Res_Ok;
            lpModel->RemoveMaterialSet(s);
            // After a removal the old indices may name a set that is gone or a different one, so
            // they go back to the first slot.
            lpCommon->dwCurrentMaterialSet = lpCommon->dwCurrentMaterial = 0;
            return UpdateTree(1);
        case 2: return MakeCurrent(s, 0);
        case 3: lpModel->ClearMaterialSet(s); return UpdateTree(0);
        case 4:
            // The new material goes into every set, not just the clicked one. Its path "unknown"
            // marks a slot without a file, and CurrentSlotUsable in the node panels tests for that
            // word before it accepts a drop.
            for (unsigned long i = 0; i < lpModel->GetNumMaterialSets(); ++i)
                if (CGraphics_Model::SMaterial* e = lpModel->GetMaterialSet(i)->kMaterials.Add())
                    e->kPath = L"unknown";
            return UpdateTree(0);
        default: return Res_Ok;
    }
}

// Adds the path to the list and writes the list to the configuration under lpKey. Without a
// configuration the list still changes in memory.
void CDialog_MaterialTree::RememberRecent(CSys_RecentList& kList, const wchar_t* lpPath, const wchar_t* lpKey)
{
    kList.AddToList(lpPath);
    if (TTree<CSys_String>* lpConfig = lpCommon->GetConfig())
    {
        kList.SaveToConfig(lpConfig, lpKey);
        // The configuration tree keeps a current folder, so it is set back to the root for whoever
        // uses it next.
        lpConfig->GoToRootFolder();
    }
}

Result CDialog_MaterialTree::RunMaterialCommand(unsigned long s, unsigned long m, unsigned long c)
{
    CDialog_Common& k = *lpCommon;
    CSys_String kPath;
    switch (c)
    {
        case 0:
        {
            CFile_System::STypeData t;
            SetType(t, L"Open Material", L"material");
            // Cancelling is not an error: the slot and the recent list stay as they were.
            if (!LoadName(&t, 1, L"materials", Owner(lpWindow), kPath))
                return Res_Ok;
            k.LoadMaterial(kPath.Get(), s, m, 1, 1);
            RememberRecent(k.GetRecentMaterials(), kPath.Get(), L"recent_materials");
            return Res_Ok;
        }
        case 1: return k.SaveCurrentMaterial();
        case 2:
            if (!SaveName(L"Material File", L"material", L"materials", Owner(lpWindow), kPath))
                return Res_Ok;
            k.SaveCurrentMaterialAs(kPath.Get(), s, m);
            return UpdateTree(0);
        case 3:
            if (!SaveName(L"Material File", L"material", L"materials", Owner(lpWindow), kPath))
                return Res_Ok;
            return CreateMaterial(s, m, kPath.Get());
        case 4: return MakeCurrent(s, m);
        case 5:
        case 6:
            if (!SaveName(L"Image File", L"tga", L"materials", Owner(lpWindow), kPath))
                return Res_Ok;
            // Commands 5 and 6 share the dialog and differ only here: 5 passes the clicked
            // material's index, 6 passes 0xFFFFFFFF for all materials.
            return ExportUVWMap(kPath.Get(), c == 5 ? m : 0xFFFFFFFF);
        default: break;
    }
    if (c >= 7 && c < 7 + k.GetRecentMaterials().GetNumEntries())
    {
        // The load adds the name to the list: take a copy first.
        const CSys_String kEntry(k.GetRecentMaterials().GetEntry(c - 7));
        return k.LoadMaterial(kEntry.Get(), s, m, 1, 1);
    }
    return Res_Ok;
}

// Makes lpRelative a copy of the empty material, binds it to slot s, m and makes that slot
// current. A failed copy returns before the indices or the slot change.
Result CDialog_MaterialTree::CreateMaterial(unsigned long s, unsigned long m, const wchar_t* lpRelative)
{
    CDialog_Common& k = *lpCommon;
    k.SaveCurrentMaterial();
    // FALSE lets the copy replace an existing file of that name. Both paths are relative, so they
    // depend on the process's current directory.
    if (!CopyFileW(EmptyMaterial, lpRelative, FALSE))
    {
        if (Log)
            Log->Write(Log_Error, L"Material Editor: \"%s\" could not be copied to \"%s\"", EmptyMaterial, lpRelative);
        return Res_Error;
    }
    k.dwCurrentMaterialSet = s;
    k.dwCurrentMaterial = m;
    if (CGraphics_Model::SMaterial* e = k.GetMaterialWithIndices(s, m))
    {
        CSys_String kResource;
        // The resource name carries a leading ">", while kPath below stores the path without it.
        kResource.Write(L">%s", lpRelative);
        CGraphics_System* lpGS = k.GetGraphicsSystem();
        if (lpGS && lpGS->GetMaterialManager())
            lpGS->GetMaterialManager()->CreateResource(e->kMaterial, kResource.Get(), 0x100, 3);
        e->kPath = lpRelative;
        RememberRecent(k.GetRecentMaterials(), lpRelative, L"recent_materials");
    }
    if (k.GetNodeWorkspace())
    {
        k.LoadMaterial(s, m);
        k.GetNodeWorkspace()->Redraw();
    }
    return UpdateTree(0);
}

Result CDialog_MaterialTree::RunTextureCommand(unsigned long s, unsigned long m, unsigned long t, unsigned long c)
{
    CDialog_Common& k = *lpCommon;
    CGraphics_Material* lpMaterial = MaterialAt(s, m);
    // Handles the commands of one texture slot. Without a material the slot is left untouched, but
    // a known command still returns Res_Ok.
    if (c == 0)
    {
        // The array, the loop and the count passed to LoadName all rely on TextureTypes having 10
        // rows, so a new file type has to change each of them.
        CFile_System::STypeData kTypes[10];
        for (int i = 0; i < 10; ++i)
            SetType(kTypes[i], TextureTypes[i][0], TextureTypes[i][1]);
        CSys_String kPath;
        if (!LoadName(kTypes, 10, L"materials", Owner(lpWindow), kPath))
            return Res_Error; // cancelled: no update
        if (lpMaterial)
            lpMaterial->SetTexture(t, kPath.Get());
        RememberRecent(k.GetRecentTextures(), kPath.Get(), L"recent_textures");
        return Res_Ok;
    }
    if (c == 1 || c == 2)
    {
        if (lpMaterial)
            c == 1 ? lpMaterial->RemoveTexture(t) : lpMaterial->RefreshTexture(t);
        return Res_Ok;
    }
    // Command 4 is entry 0. Command 3 is not in use and ends in Res_Error, as does a number past
    // the list's end.
    if (c >= 4 && c < 4 + k.GetRecentTextures().GetNumEntries())
    {
        const CSys_String kEntry(k.GetRecentTextures().GetEntry(c - 4));
        if (lpMaterial)
            lpMaterial->SetTexture(t, kEntry.Get());
        return Res_Ok;
    }
    return Res_Error;
}

CGraphics_Material* CDialog_MaterialTree::MaterialAt(unsigned long s, unsigned long m) const
{
    // Null if there is no such slot, and also if the slot exists but holds no material, so callers
    // have to test the result.
    CGraphics_Model::SMaterial* e = lpCommon ? lpCommon->GetMaterialWithIndices(s, m) : nullptr;
    return e ? static_cast<CGraphics_Material*>(e->kMaterial) : nullptr;
}

// ---------------------------------------------------------------------------
// Double-click

Result CDialog_MaterialTree::ActivateFromTree(unsigned long d, const unsigned long* p)
{
    // Only sets and materials react to a double-click. Other depths and stale paths return Res_Ok
    // without effect.
    if ((d != Menu_MaterialSet && d != Menu_Material) || !TreeMenuTitle(d, p))
        return Res_Ok;
    // The path {0, 1, 2} activates material 2 of set 1. On the set alone, {0, 1}, it activates
    // material 0 of set 1, just as "Activate Material Set" does.
    return MakeCurrent(p[1], d == Menu_Material ? p[2] : 0);
}
