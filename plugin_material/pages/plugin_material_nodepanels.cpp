// The node editor's side panels: "Nodes", a tree of every loaded shader
// fragment, and "Templates", the template materials. Keys of either tree are
// dragged onto a workspace; the tree reports the drop to its page
// (WM_USER+112 with the window under the cursor), whose message function
// lands here.
#include "plugin_material_panels.h"

#include <cwchar>

#include "plugin_material_document.h"

#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_graphics_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"

namespace
{
// Fills two trees with draggable keys and turns a drop into an edit of the graph. Each key stores
// an index as its user value: into the graphics system's fragment list for one panel, into
// TemplateFiles for the other. InitGui installs the message function, builds the tree and shows
// the page, and GuiMessageCallback later reads the index back from the selected key and compares
// the window under the cursor with the workspaces. A fragment is added to the workspace it was
// dropped on, while a template replaces the content of the current material. The indices hold only
// as long as the lists behind them keep their order.
const unsigned long PanelRender = 0x100F801;
// Stands for "no key". Index 0 is a valid fragment or template, so zero could not serve.
const unsigned long NoIndex = 0xFFFFFFFF;
const int FragmentIcon = 12;
const int TemplateIcon = 66;

// The fixed folders of the "Nodes" tree, in order.
const wchar_t* const NodeFolders[31] = {
    L">Artistic",
    L">Colors",
    L">Colors\\Named Colors\\Shades of Blue",
    L">Colors\\Named Colors\\Shades of Brown",
    L">Colors\\Named Colors\\Shades of Cyan",
    L">Colors\\Named Colors\\Shades of Green",
    L">Colors\\Named Colors\\Shades of Grey",
    L">Colors\\Named Colors\\Shades of Orange",
    L">Colors\\Named Colors\\Shades of Pink",
    L">Colors\\Named Colors\\Shades of Red",
    L">Colors\\Named Colors\\Shades of Violet",
    L">Colors\\Named Colors\\Shades of White",
    L">Colors\\Named Colors\\Shades of Yellow",
    L">Constants",
    L">Math",
    L">Math\\Comparisons",
    L">Math\\Numerics",
    L">Math\\Resampling",
    L">Math\\Trigonometry",
    L">Math\\Vectors",
    L">Parameters\\Pixel Animation Params",
    L">Shaders\\Pixel",
    L">Shaders\\Pixel\\Components",
    L">Shaders\\States",
    L">Shaders\\Vertex",
    L">Texture Samplers\\2D Textures",
    L">Texture Samplers\\3D Textures (Cubemaps)",
    L">Texture Samplers\\Modifiers",
    L">Texture Samplers\\Postprocessing Textures",
    L">Texture Samplers\\Transformations",
    L">Vectors",
};

// Takes 0xRRGGBB and gives opaque floats from 0 to 1. For 0xFF8000, red is 255/255 = 1.0, green
// 128/255 = about 0.502 and blue 0.
CMath_Color Rgb(unsigned long dwColor)
{
    return CMath_Color(((dwColor >> 16) & 0xFF) / 255.0f, ((dwColor >> 8) & 0xFF) / 255.0f, (dwColor & 0xFF) / 255.0f,
                       1.0f);
}

void LogLine(unsigned long dwLevel, const wchar_t* lpFormat, const wchar_t* a, const wchar_t* b)
{
    // Null arguments become empty strings, since a null must not reach a %s in the format.
    if (Log)
        Log->Write(dwLevel, lpFormat, a ? a : L"", b ? b : L"");
}

// The panel's tree (id 0), black on white.
CGui_TreeEx* AddPanelTree(CGui_Window* lpPage)
{
    CGui_TreeEx* lpTree = lpPage->AddTreeEx(0, PanelRender, 0);
    if (lpTree)
    {
        lpTree->SetTextColor(Rgb(0));
        lpTree->SetBackColor(Rgb(0xFFFFFF));
    }
    return lpTree;
}

// One key of a panel tree: icon, no extra text, draggable, the index. The
// tree's lookup takes a key whose name begins another's ("Constant" and
// "Constant 2") for that key, so every key is made under a name of its own
// and then given its display name.
void AddKey(CGui_TreeEx* lpTree, const wchar_t* lpPath, int iIcon, unsigned long dwIndex)
{
    // Splits the path into a folder part and a display name. In ">Math\Add" the name is "Add" and
    // the part before it has 6 characters. In ">Add" only the ">" comes before the name, and a
    // path with neither is all name.
    const wchar_t* lpSlash = wcsrchr(lpPath, L'\\');
    const wchar_t* lpName = lpSlash ? lpSlash + 1 : (lpPath[0] == L'>' ? lpPath + 1 : lpPath);
    // A path that ends in a backslash, or is just ">", has no name and gets no key.
    if (!*lpName)
        return;
    CSys_String kUnique;
    // The folder part is kept and the name is replaced by the index between two control
    // characters. The closing \x02 matters: without it the name for index 1 would begin the name
    // for index 12, which is the very mix-up this avoids. Two entries with equal display names
    // also stay separate keys.
    kUnique.Write(L"%.*s\x01%lu\x02", static_cast<int>(lpName - lpPath), lpPath, dwIndex);
    TTree<SGui_TreeData>* t = lpTree->GetTree();
    t->GoToRootFolder();
    if (SGui_TreeData* k = t->CreateKey(kUnique.Get(), 1, nullptr))
    {
        // The display name goes in only after creation, so the lookup inside CreateKey has seen
        // just the unique name. From here on the key cannot be found by that unique name.
        static_cast<TTree<SGui_TreeData>::CTreeKey*>(k)->kKeyName = lpName;
        k->iIcon = iIcon;
        k->kText = L"";
        k->dwFlags = GTF_Draggable;
        k->dwUserValue = dwIndex;
    }
    // The tree goes back to its root, so a later relative path does not start in this key's
    // folder.
    t->GoToRootFolder();
}

// The dragged key's user value; NoIndex without a dragged key.
unsigned long DraggedIndex(CGui_TreeEx* lpTree)
{
    // The selected key is taken to be the dragged one, so the selection must not change before the
    // drop is handled.
    SGui_TreeData* k = lpTree ? lpTree->GetSelectedKey() : nullptr;
    return k ? k->dwUserValue : NoIndex;
}

// The cursor in the client coordinates of the window.
POINT CursorIn(CGui_Window* lpWindow)
{
    // The position is read when the drop is handled, not taken from the message. ScreenToClient
    // converts it in place.
    POINT k = {0, 0};
    GetCursorPos(&k);
    ScreenToClient(lpWindow->GetHwnd(), &k);
    return k;
}

int IsWorkspace(CGui_NodeWorkspace* w, long long qlParam)
{
    // qlParam carries the handle of the window under the cursor. A missing workspace, or one
    // without a window, never matches, not even a null handle.
    return w && w->GetHwnd() && reinterpret_cast<HWND>(qlParam) == w->GetHwnd();
}

void ShowNoMaterialBox(CGui_Window* lpOwner)
{
    // MessageBoxW blocks until the user closes the box, so the drop handler goes on only after
    // that.
    MessageBoxW(lpOwner ? lpOwner->GetHwnd() : nullptr, NoMaterialWarning, L"WARNING!!!", MB_OK | MB_ICONINFORMATION);
}

Result NodesMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    // lpData is the panel object that InitGui registered along with this function, so that object
    // has to live as long as the page can send messages.
    return lpData ? static_cast<CDialog_MaterialNodes*>(lpData)->GuiMessageCallback(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}

Result TemplatesMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam,
                                void* lpData)
{
    return lpData ? static_cast<CDialog_MaterialTemplates*>(lpData)->GuiMessageCallback(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}
} // namespace

const wchar_t* const NoMaterialWarning = L"There is no currently selected material.\nYou must create new material or "
                                         L"select\nexisting one before you can add material\ncomponents.";

CGraphics_FragmentData* FindFragmentByName(TPArray<CGraphics_FragmentData>* lpList, const wchar_t* lpName)
{
    if (!lpList || !lpName)
        return nullptr;
    // Linear search for an exact, case-sensitive match on kFileName, not on the name shown in the
    // tree. Entries without a file name are passed over, and the first match wins. The pointer
    // returned is the list's own entry, not a copy.
    for (unsigned long i = 0; i < lpList->GetNumItems(); ++i)
    {
        CGraphics_FragmentData* f = (*lpList)[i];
        if (f->kFileName.Get() && wcscmp(f->kFileName.Get(), lpName) == 0)
            return f;
    }
    return nullptr;
}

int CurrentSlotUsable(CDialog_Common* lpDocument)
{
    if (!lpDocument)
        return 0;
    // A slot is usable if it exists, holds a material and its path does not begin with "unknown",
    // the mark that "Add Material" gives to new slots. Only the first 7 characters are compared,
    // so a path like "unknown2.material" is refused too.
    const SMaterialAddress a = lpDocument->GetCurrentAddress();
    CGraphics_Model::SMaterial* e = lpDocument->GetMaterialWithIndices(a.dwSet, a.dwMaterial);
    if (!e || !static_cast<CGraphics_Material*>(e->kMaterial))
        return 0;
    const wchar_t* lpName = e->kPath.Get() ? e->kPath.Get() : L"";
    return wcsncmp(lpName, L"unknown", 7) != 0;
}

// ---------------------------------------------------------------------------
// "Nodes"

Result CDialog_MaterialNodes::InitGui(CGui_Window* lpPage)
{
    // With a null page both window pointers become null and the call still returns Res_Ok.
    lpPageWindow = lpWindow = lpPage;
    if (!lpPage)
        return Res_Ok;
    // Installed before the page is shown and resized, so that those messages already reach
    // GuiMessageCallback.
    lpPage->SetMessageFunction(NodesMessageFunction, this);
    // If no tree could be made, lpTree stays null, and the update and drop functions test for
    // that.
    if ((lpTree = AddPanelTree(lpPage)))
        UpdateFragmentsTree(1);
    lpPage->Show();
    lpPage->Resize();
    return Res_Ok;
}

Result CDialog_MaterialNodes::UpdateFragmentsTree(int bReset)
{
    // The current material is updated even when the tree is missing, because this comes before the
    // test of lpTree.
    if (lpDocument)
        lpDocument->UpdateCurrentMaterial();
    if (!lpTree)
        return Res_Error;
    TTree<SGui_TreeData>* t = lpTree->GetTree();
    // Only the value 1 empties the tree. Other values add to what is there.
    if (bReset == 1)
        t->DeleteAll();
    // Each path starts from the root, so the tree has to be taken back there before every folder.
    // The fixed folders are made before the fragments, which gives them their place even when no
    // fragment uses them.
    for (const wchar_t* lpFolder : NodeFolders)
    {
        t->GoToRootFolder();
        t->CreateFolder(lpFolder, 1);
    }
    TPArray<CGraphics_FragmentData>* lpList = lpGS ? lpGS->GetFragmentList() : nullptr;
    if (lpList)
    {
        // The reader is held for the whole loop, because the names are read straight from the
        // list's entries.
        CGraphics_System::CFragmentReader kHold(lpGS);
        for (unsigned long i = 0; i < lpList->GetNumItems(); ++i)
        {
            CGraphics_FragmentData* f = (*lpList)[i];
            const wchar_t* lpFolder = f->kFragment.kFolder.Get() ? f->kFragment.kFolder.Get() : L"";
            const wchar_t* lpName = f->kFragment.kName.Get() ? f->kFragment.kName.Get() : L"";
            CSys_String kPath;
            // Folder "Math" and name "Add" give ">Math\Add". Without a folder the backslash is
            // dropped as well, giving ">Add" at the root.
            kPath.Write(L">%s%s%s", lpFolder, *lpFolder ? L"\\" : L"", lpName);
            // The list position i becomes the key's user value and later goes to
            // AddFragmentToWorkspace. If the fragment list changes its order, the tree has to be
            // rebuilt.
            AddKey(lpTree, kPath.Get(), FragmentIcon, i);
        }
    }
    lpTree->ModifyTreeFlags(GTF_Collapsed, 0, 1, 0);
    lpTree->Resize();
    return Res_Ok;
}

Result CDialog_MaterialNodes::GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long qwParam,
                                                 long long qlParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return FitPageToFirstControl(lpPage);
    if (uMessage != GWM_Dropped || qwParam != 0 || !lpTree || !lpDocument)
        return Res_Error;
    const unsigned long dwIndex = DraggedIndex(lpTree);
    CGui_NodeWorkspace* lpMaterialSpace = lpDocument->GetNodeWorkspace();
    CGui_NodeWorkspace* lpPPSpace = lpDocument->GetPPNodeWorkspace();
    CGui_NodeWorkspace* lpTarget = nullptr;
    if (dwIndex != NoIndex && IsWorkspace(lpMaterialSpace, qlParam))
    {
        // The material workspace needs a usable current material, otherwise the warning appears
        // and nothing is added. The other workspace has no such condition.
        if (CurrentSlotUsable(lpDocument))
            lpTarget = lpMaterialSpace;
        else
            ShowNoMaterialBox(lpPage);
    }
    else if (dwIndex != NoIndex && IsWorkspace(lpPPSpace, qlParam))
        lpTarget = lpPPSpace;
    if (lpTarget)
    {
        const POINT k = CursorIn(lpTarget);
        lpDocument->AddFragmentToWorkspace(lpTarget, dwIndex, k.x, k.y);
        // The parent is told only if the drop had a target. A refused drop or one on another
        // window sends nothing.
        SendMessageToParent(1, 0, nullptr);
    }
    lpPage->Redraw();
    // A handled drop returns Res_Error just like an ignored message, so the result does not tell
    // whether something was added.
    return Res_Error;
}

// ---------------------------------------------------------------------------
// The template walk

Result CTreeTemplate::Walk(const wchar_t* lpRoot)
{
    // OnFile needs the root to shorten the paths it is given, so it is set before the walk starts.
    // The pointer is only borrowed and is cleared afterwards, since the caller's buffer may not
    // outlive the call.
    lpRootFolder = lpRoot;
    unsigned long dwFound = 0;
    StartParsing(lpRoot, Flag_Files, &dwFound, nullptr);
    lpRootFolder = nullptr;
    return Res_Ok;
}

Result CTreeTemplate::OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*)
{
    // ".material" or a leading part of it, at least the dot and one letter.
    const size_t n = lpExtension ? wcslen(lpExtension) : 0;
    // n is the extension's length with its dot. ".m", ".mat" and ".material" pass. A lone "." is
    // too short, and ".materials" is longer than the 9 characters allowed. The comparison is
    // case-sensitive, so ".MAT" is skipped.
    if (!lpFiles || !lpName || n < 2 || wcsncmp(lpExtension, L".material", n) != 0 || n > 9)
        return Res_Ok;
    CSys_String kFull;
    kFull.Write(L"%s\\%s", lpFolder ? lpFolder : L"", lpName);
    const wchar_t* lpBelow = CFile_System::GetPathInFolder(kFull.Get(), lpRootFolder);
    // The path below the root is stored, so a file in a sub-folder keeps that folder's name. If no
    // such path can be found, the bare file name is used.
    if (CSys_String* s = lpFiles->Add())
        *s = lpBelow ? lpBelow : lpName;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// "Templates"

Result CDialog_MaterialTemplates::InitGui(CGui_Window* lpPage)
{
    lpPageWindow = lpWindow = lpPage;
    if (!lpPage)
        return Res_Ok;
    lpPage->SetMessageFunction(TemplatesMessageFunction, this);
    // Emptied first, so a second InitGui does not list the templates twice. The walk has to finish
    // before UpdateTemplateTree, which reads only this list.
    TemplateFiles.DeleteAll();
    wchar_t szRoot[MAX_PATH];
    if (GetFullPathNameW(lpTemplateFolder, MAX_PATH, szRoot, nullptr))
    {
        CTreeTemplate kWalk(&TemplateFiles);
        kWalk.Walk(szRoot);
    }
    if ((lpTree = AddPanelTree(lpPage)))
        UpdateTemplateTree(1);
    lpPage->Show();
    lpPage->Resize();
    return Res_Ok;
}

Result CDialog_MaterialTemplates::UpdateTemplateTree(int bReset)
{
    if (!lpTree)
        return Res_Error;
    if (bReset == 1)
        lpTree->GetTree()->DeleteAll();
    for (unsigned long i = 0; i < TemplateFiles.GetNumItems(); ++i)
    {
        // A template in a sub-folder sits in a folder of that name.
        AddKey(lpTree, TemplateFiles[i]->Get(), TemplateIcon, i);
    }
    lpTree->SetSelectedItems(0, 0, nullptr);
    lpTree->Resize();
    return Res_Ok;
}

Result CDialog_MaterialTemplates::GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long qwParam,
                                                     long long qlParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return FitPageToFirstControl(lpPage);
    if (uMessage != GWM_Dropped || qwParam != 0 || !lpTree || !lpDocument)
        return Res_Error;
    const unsigned long dwIndex = DraggedIndex(lpTree);
    if (dwIndex != NoIndex && IsWorkspace(lpDocument->GetNodeWorkspace(), qlParam))
    {
        // The key's user value is the position in TemplateFiles that UpdateTemplateTree gave it,
        // so the list must not change without a rebuild of the tree.
        CSys_String* lpName = TemplateFiles.Get(dwIndex);
        if (lpName && CurrentSlotUsable(lpDocument))
        {
            CSys_String kPath;
            // The stored names are relative to the template folder, so it is put in front again to
            // get a path that can be loaded.
            kPath.Write(L"%s\\%s", lpTemplateFolder, lpName->Get());
            _CreateGraphFromTemplate(kPath.Get());
        }
        else
            ShowNoMaterialBox(lpPage);
    }
    lpPage->Redraw();
    return Res_Error;
}

// Loads the template into the current slot, saves it under the material's own path and loads it
// again from there. The slot ends up with its old file name and the template's content, and the
// graph that file held before is replaced.
Result CDialog_MaterialTemplates::_CreateGraphFromTemplate(const wchar_t* lpPath)
{
    if (!lpDocument || !lpPath)
        return Res_Error;
    const SMaterialAddress a = lpDocument->GetCurrentAddress();
    CGraphics_Model::SMaterial* e = lpDocument->GetMaterialWithIndices(a.dwSet, a.dwMaterial);
    if (!e || !static_cast<CGraphics_Material*>(e->kMaterial))
        return Res_Error;
    CSys_String kOwn;
    // The path is copied before the load, because loading the template works on this very slot and
    // the own name is needed afterwards.
    kOwn = e->kPath;
    const int bFile = GetFileAttributesW(lpPath) != INVALID_FILE_ATTRIBUTES;
    if (bFile)
        lpDocument->LoadMaterial(lpPath, a.dwSet, a.dwMaterial, 0, 1);
    // The slot is looked up again, since the load may have changed it and the earlier pointer says
    // nothing about the outcome.
    e = lpDocument->GetMaterialWithIndices(a.dwSet, a.dwMaterial);
    if (!bFile || !e || !static_cast<CGraphics_Material*>(e->kMaterial))
    {
        // Saving now would write over the material's own file with nothing
        // the template gave: its file stays as it is.
        LogLine(Log_Warning, L"Material Editor: the template \"%s\" did not load; \"%s\" is kept", lpPath, kOwn.Get());
        // The material's own file is loaded again only if a template load was tried. With no
        // template file the slot was never touched.
        if (bFile)
            lpDocument->LoadMaterial(kOwn.Get(), a.dwSet, a.dwMaterial, 0, 1);
        return Res_Error;
    }
    // The save has to come before the load that follows: in the other order the load would bring
    // back the old content and the template would be lost.
    lpDocument->SaveCurrentMaterialAs(kOwn.Get(), a.dwSet, a.dwMaterial);
    lpDocument->LoadMaterial(kOwn.Get(), a.dwSet, a.dwMaterial, 0, 1);
    return Res_Ok;
}
