// The scripts page: its three controls, the two layouts and the tree.
#include "plugin_entity_dialogs_scripts.h"

#include "plugin_entity_dialogs_support.h"

#include "core_gui_button.h"
#include "core_gui_scripteditor.h"
#include "core_gui_tree.h"
#include "core_gui_window.h"
#include "ulmex_gui.h"

namespace
{
// Builds a page with a toggle, a script editor and a tree, and switches between a layout with the
// tree and one without. The toggle's pressed state is the only record of which layout applies. A
// click does not move controls itself: it resizes the window, and _Layout reads the toggle when
// WM_SIZE arrives. The tree's content is made separately by UpdateTree_Scripts, which InitGui
// calls once the tree exists.
enum : unsigned long
{
    Control_Toggle = 1,
    Control_Tree = 2,
    Control_ScriptEditor = 3,
    ToggleIcon = 4,
    ToggleStyle = 1,
    EditorFlags = 0x100F901,
    EditorBack = 0xCBCDD2,
    TreeFlags = 0x180F801,
    TreeBack = 0xAAAAAA,
    KeyIcon = 215,
    FolderFlag = 64,
};
// The toggle covers x 2 to 34 and y 2 to 26, so the tree starts below it at 28 and the editor,
// with the tree closed, right of it at 34. On a 1000 x 600 page the open tree is 450 x 572 and the
// editor 550 wide; closed, the editor is 966 wide.
const int TreeWidth = 450, TreeTop = 28, ClosedLeft = 34;
const wchar_t* const kScriptTemplates = L"plugins\\plugin_world\\entityscriptinitdata.nwscript";
} // namespace

Result CDialog_Scripts::InitGui(CGui_Window* lpNewPage)
{
    CDialog_Panel::InitGui(lpNewPage);
    if (!lpPage)
        return Res_Ok;
    CEngine_Gui::AddCheckBox(lpPage, Control_Toggle, L"", ToggleIcon, 0, ToggleStyle);
    lpScriptEditor = lpPage->AddScriptEditor(Control_ScriptEditor, EditorFlags, 0);
    if (lpScriptEditor)
    {
        lpScriptEditor->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpScriptEditor->SetBackColor(CMath_Color(static_cast<unsigned long>(EditorBack)));
        lpScriptEditor->InitializeChildWindows(kScriptTemplates);
    }
    lpTree = lpPage->AddTree(Control_Tree, TreeFlags, 0);
    if (lpTree)
    {
        lpTree->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpTree->SetBackColor(CMath_Color(static_cast<unsigned long>(TreeBack)));
        UpdateTree_Scripts();
    }
    // Showing and resizing come last, because _Layout looks the controls up by id and can only
    // place those already added.
    lpPage->Show();
    lpPage->Resize();
    return Res_Ok;
}

Result CDialog_Scripts::_Layout(CGui_Window* w)
{
    const int iWidth = w->GetWidth(), iHeight = w->GetHeight();
    // The cast gives null when control 1 is missing or is no button. Neither layout is then
    // applied, and the window is only redrawn.
    CGui_Button* lpToggle = dynamic_cast<CGui_Button*>(w->GetControl(Control_Toggle));
    if (lpToggle)
        lpToggle->SetPosition(2, 2, 32, 24);
    CGui_Window* lpEditor = w->GetControl(Control_ScriptEditor);
    CGui_Window* lpTreeWindow = w->GetControl(Control_Tree);
    if (lpToggle && lpToggle->GetPressed())
    {
        if (lpTreeWindow)
            lpTreeWindow->SetPosition(0, TreeTop, TreeWidth, iHeight - TreeTop);
        if (lpTreeWindow)
            lpTreeWindow->Show();
        if (lpEditor)
            lpEditor->SetPosition(TreeWidth, 0, iWidth - TreeWidth, iHeight);
    }
    else if (lpToggle)
    {
        if (lpTreeWindow)
            lpTreeWindow->Hide();
        if (lpEditor)
            lpEditor->SetPosition(ClosedLeft, 0, iWidth - ClosedLeft, iHeight);
    }
    w->Redraw();
    return Res_Ok;
}

Result CDialog_Scripts::MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return _Layout(lpWindow);
    if (uMessage == GWM_Click && wParam == Control_Toggle)
        lpWindow->Resize();
    else if (uMessage == GWM_Dropped && wParam == Control_Tree && lpTree)
        lpWindow->Redraw();
    // A right click on the tree (+102) finds no key with an object.
    return Res_Error;
}

Result CDialog_Scripts::UpdateTree_Scripts()
{
    if (!lpTree)
        return Res_Error;
    TTree<SGui_TreeData>* t = lpTree->GetTree();
    // The tree is emptied first, so that repeated calls rebuild the entry instead of adding to the
    // old content.
    t->DeleteAll();
    if (SGui_TreeData* k = t->CreateKey(L"Level Scripts/Level Script", 1, nullptr))
    {
        k->iIcon = KeyIcon;
        k->kText.Write(L" [%s]", L"");
        // The user value 0 marks a key with no object behind it.
        k->dwUserValue = 0;
    }
    lpTree->ModifyTreeFlags(FolderFlag, 1, 1, 0);
    lpTree->Resize();
    return Res_Ok;
}

Result CDialog_Scripts::GuiMessageCallback3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    return entitypanels::PanelMessage3D(hWnd, uMessage, wParam);
}

Result CDialog_Scripts::ProcessKeyboardInput(HWND, unsigned long dwKey, int)
{
    // Only the key is passed on, so the shared handler cannot tell which window it came from.
    return entitypanels::PanelKeyboardInput(dwKey);
}
