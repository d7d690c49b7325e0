// The "Region" tab: the environment's named regions in a tree, a new one
// from a name typed into the edit (Enter), and "Delete Region" on a right
// click. Which sectors belong to a region is painted on the map display.
#include <windows.h>

#include <cwchar>

#include "core_gui_edit.h"
#include "core_gui_popupmenu.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "plugin_world.h" // the tabs are members of the shell's system object
#include "plugin_world_environment_editor.h"
#include "ulmex_gui.h"
#include "ulmex_kyr_environment_region.h"

namespace
{
// Builds the region page, keeps its tree in step with the environment editor and turns input into
// edits of the region list. Window messages reach MessageLoop_Region through RegionMessages, which
// gets the system object back from the pointer given to SetMessageFunction. Text entry goes to
// AddRegionFromEdit and a right click to RegionMenuCommand; both change the editor first and then
// call UpdateTree_Region, which reads the list afresh. The page and tree pointers stored by
// InitWindow_Region are shared by these methods, so it has to run before them.
typedef CPluginSystem P;
enum : unsigned long
{
    Control_Tree = 0,
    Control_Title = 1,
    Control_Edit = 2,
    NameSize = 2048, // 2,047 characters and the end
};

// lpData must be the P pointer that InitWindow_Region registered, since the cast back from void*
// is unchecked; null is answered with Res_Error.
Result RegionMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<P*>(lpData)->MessageLoop_Region(hWnd, uMessage, wParam, lParam) : Res_Error;
}

void Place(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    // A control that was not created is skipped. A negative height becomes 0: on a page 40 high
    // the tree would get 40 - 56 = -16.
    if (CGui_Window* lpControl = lpPage->GetControl(dwID))
        lpControl->SetPosition(x, y, w, h < 0 ? 0 : h);
}
} // namespace

Result P::InitWindow_Region(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Ok;
    lpRegionPage = lpPage;
    lpPage->SetMessageFunction(RegionMessages, this);
    CEngine_Gui::AddTitle(lpPage, Control_Title, L"Add", 0xFFFFFFFF, 2);
    lpRegionTree = lpPage->AddTreeEx(Control_Tree, 0x1000001, 0);
    if (lpRegionTree)
    {
        lpRegionTree->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f));
        lpRegionTree->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f));
    }
    UpdateTree_Region(1);
    if (CGui_Edit* lpEdit = CEngine_Gui::AddEdit(lpPage, Control_Edit))
    {
        lpEdit->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f));
        lpEdit->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f));
        // Matches the buffer in AddRegionFromEdit, which holds 2,047 characters and the
        // terminator.
        lpEdit->SetMaxStringLength(NameSize - 1);
        lpEdit->GetEmptyString() = L"Enter New Region Name...";
        lpEdit->SetEmptyColor(CMath_Color(188.0f / 255.0f, 188.0f / 255.0f, 188.0f / 255.0f));
    }
    lpPage->Resize();
    return Res_Ok;
}

// Rebuilds the whole tree instead of patching it, because each label carries the region's index as
// the editor numbers it now. The int argument is not read.
Result P::UpdateTree_Region(int)
{
    if (!lpRegionTree)
        return Res_Ok;
    CKyr_EnvironmentEditor* e = GetWorld().GetEnvironmentEditor();
    TTree<SGui_TreeData>* t = lpRegionTree->GetTree();
    t->DeleteAll();
    // The extra 32 characters hold the label around the name: "Region ", up to ten digits and " -
    // " make 20, so a name of 2,047 characters still fits with its terminator.
    wchar_t sz[NameSize + 32];
    for (unsigned long i = 0; i < e->GetNumRegions(); ++i)
    {
        CKyr_Region* lpRegion = e->GetRegion(i);
        if (!lpRegion)
            continue;
        std::swprintf(sz, NameSize + 32, L"Region %u - %ls", unsigned(i), lpRegion->GetName() ? lpRegion->GetName() : L"");
        if (SGui_TreeData* k = t->GetRootFolder()->AppendKey(sz))
            k->iIcon = 88;
    }
    // One index is a full path here, as the region keys lie directly in the root folder.
    const unsigned long kPath[1] = {dwCurrentRegion};
    lpRegionTree->SetSelectedItems(0, 1, kPath);
    ::SendMessageW(lpRegionTree->GetHwnd(), GWM_Changed, 0, 0);
    return Res_Ok;
}

Result P::RegionMenuCommand(unsigned long dwRegion, unsigned long dwID)
{
    // Item 0 is "Delete Region", the one command of the menu; another number changes nothing.
    if (dwID != 0)
        return Res_Ok;
    GetWorld().GetEnvironmentEditor()->DeleteRegion(dwRegion);
    return UpdateTree_Region(1);
}

Result P::AddRegionFromEdit()
{
    CGui_Edit* lpEdit = lpRegionPage ? dynamic_cast<CGui_Edit*>(lpRegionPage->GetControl(Control_Edit)) : nullptr;
    if (!lpEdit)
        return Res_Error;
    wchar_t sz[NameSize];
    std::wcsncpy(sz, lpEdit->GetText(), NameSize - 1);
    // wcsncpy writes no terminator when the text fills the count, so the last element is set by
    // hand.
    sz[NameSize - 1] = 0;
    // An empty edit adds no region and leaves the tree alone.
    if (!sz[0])
        return Res_Ok;
    // The name is set before the tree is rebuilt, so that the new label already shows it.
    if (CKyr_Region* lpRegion = GetWorld().GetEnvironmentEditor()->AddRegion())
        lpRegion->SetName(sz);
    UpdateTree_Region(1);
    SetFocus(lpRegionPage->GetHwnd());
    lpEdit->SetText(L"");
    lpEdit->Redraw();
    return Res_Ok;
}

Result P::MessageLoop_Region(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        // The size is refreshed before GetHeight is read for the tree's height below.
        lpPage->RefreshSize();
        Place(lpPage, Control_Title, 5, 2, 360, 24);
        Place(lpPage, Control_Edit, 5, 28, 360, 24);
        Place(lpPage, Control_Tree, 5, 54, 360, lpPage->GetHeight() - 56);
        lpPage->Redraw();
        return Res_Ok;
    }
    if (uMessage == GWM_Changed && wParam == Control_Edit)
    {
        AddRegionFromEdit();
        return Res_Ok;
    }
    if (uMessage == GWM_RightClick && wParam == Control_Tree && lParam)
    {
        const SGui_TreeClickInfoEx* c = reinterpret_cast<const SGui_TreeClickInfoEx*>(lParam);
        // Depth 1 and a key is what UpdateTree_Region creates, so clicks on folders or deeper
        // paths are turned away before dwPath is used.
        if (c->dwDepth != 1 || c->dwKind != SGui_TreeClickInfoEx::KindKey)
            return Res_Error;
        CGui_PopupMenu kMenu;
        if (kMenu.Create(lpPage, L"REGION OPTIONS") != Res_Ok)
            return Res_Error;
        kMenu.AddItem(L"Delete Region", nullptr, 0, 5, 0);
        // Opens just under the clicked row: a row at y 100 with height 18 puts the menu at y 118.
        const unsigned long dwID = kMenu.Open(unsigned(c->x), unsigned(c->y + c->iHeight), 2);
        // The delete item has the number 0, so a closed menu must be told apart by Dismissed and
        // not by a test for zero.
        if (dwID != CGui_PopupMenu::Dismissed)
            RegionMenuCommand(c->dwPath[0], dwID);
    }
    return Res_Error;
}
