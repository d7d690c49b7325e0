// The entity editor's tool window: the menu row, the column of mode, grid,
// snapping, rotation and rendering controls, the five panel tabs, their
// layout and commands, and the highlight of the grid size and edit mode.
#include "plugin_entity_shell_system.h"

#include "ulmex_gui.h"

#include "core_gui_button.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"

namespace
{
// Builds and runs the editor's tool window from constant tables. InitializeWindows hooks the
// window messages to this object and makes the controls the tables list. MessageLoop_Desktop then
// receives what happens to them: a size change goes to _LayoutToolWindow, which finds the controls
// by id, and a click goes to a menu or to OnControl. OnControl writes the choice into the level,
// the grid or the placement, and RefreshControls reads that state back to light the matching
// buttons. The control ids tie all of this together, so tables, ranges and layout must change as
// one.
const unsigned long Style = 2;
const unsigned long MenuBack = 0xBEBEBE;
const unsigned long NoIcon = 0xFFFFFFFF;
// Pi in float precision: the matrix functions take radians, and Flip Vertical turns by this much
// about the x axis.
const float HalfTurn = 3.14159265f;

// Chooses the call AddControl makes, and with it how SControl::dwFlags is read.
enum Kind
{
    Kind_Flagged,
    Kind_Title,
    Kind_Button,
    Kind_Check,
};
struct SControl
{
    unsigned long dwID;
    Kind eKind;
    const wchar_t* lpCaption;
    unsigned long dwIcon;
    unsigned long dwFlags; // flagged buttons: render flags; check boxes: checked
};
// Controls 0-8 and 9-47 in the order they are made.
const SControl kMenuRow[] = {
    {0, Kind_Flagged, L"Menu", 167, 0x1200001}, {1, Kind_Flagged, L"", 217, 0x1000001},
    {2, Kind_Flagged, L"Edit", 167, 0x1200001}, {3, Kind_Flagged, L"", 217, 0x1000001},
    {4, Kind_Flagged, L"View", 167, 0x1200001}, {5, Kind_Flagged, L"", 217, 0x1000001},
    {6, Kind_Flagged, L"Camera", 167, 0x1200001}, {7, Kind_Flagged, L"", 217, 0x1000001},
    {8, Kind_Flagged, L"", NoIcon, 0x1200001},
};
// Only the making order is given here; the place on screen comes from kRows. Button 47, for
// example, is made after 21 but laid out near the bottom.
const SControl kColumn[] = {
    {9, Kind_Title, L"Mode", NoIcon, 0},
    {10, Kind_Button, L"Add", 193, 0},
    {11, Kind_Button, L"Move", 311, 0},
    {12, Kind_Button, L"Rot", 312, 0},
    {13, Kind_Button, L"Sel", 58, 0},
    {14, Kind_Title, L"Grid", NoIcon, 0},
    {15, Kind_Button, L"Set Grid In Model Origin", 314, 0},
    {16, Kind_Button, L"Orientate Grid To Model", 312, 0},
    {17, Kind_Button, L"Set Grid Height On Model", 314, 0},
    {18, Kind_Button, L"Get Entity Orientation", 312, 0},
    {19, Kind_Button, L"Set Grid To Entity", 194, 0},
    {20, Kind_Button, L"Lower Grid", 2, 0},
    {21, Kind_Button, L"Raise Grid", 3, 0},
    {47, Kind_Button, L"Reset Grid", NoIcon, 0},
    {22, Kind_Title, L"Grid Size", NoIcon, 0},
    {23, Kind_Button, L"0.25", 267, 0},
    {24, Kind_Button, L"0.5", 267, 0},
    {25, Kind_Button, L"1.0", 267, 0},
    {26, Kind_Button, L"1.5", 267, 0},
    {27, Kind_Button, L"3.0", 267, 0},
    {28, Kind_Button, L"6.0", 267, 0},
    {29, Kind_Title, L"Snaping", NoIcon, 0},
    {30, Kind_Check, L"Snap To Grid", NoIcon, 0},
    {31, Kind_Check, L"Snap To Model", NoIcon, 0},
    {32, Kind_Check, L"Snap To Gizmo", NoIcon, 0},
    {33, Kind_Title, L"Rotations", NoIcon, 0},
    {34, Kind_Button, L"Left", 35, 0},
    {35, Kind_Button, L"Right", 34, 0},
    {36, Kind_Button, L"Back", 2, 0},
    {37, Kind_Button, L"Forward", 3, 0},
    {38, Kind_Button, L"45' CW", NoIcon, 0},
    {39, Kind_Button, L"45' CCW", NoIcon, 0},
    {40, Kind_Button, L"Flip Vertical", 3, 0},
    {41, Kind_Title, L"Rendering", NoIcon, 0},
    {42, Kind_Check, L"White Light", NoIcon, 1},
    {43, Kind_Check, L"Show AABB", NoIcon, 0},
    {44, Kind_Check, L"Play Sounds", NoIcon, 0},
    {45, Kind_Check, L"Show Raycast", NoIcon, 0},
    {46, Kind_Button, L"Reload Effects", 3, 0},
};
const wchar_t* const kTabs[CPluginSystem::NumTabs] = {L"Entity Editor", L"Track View", L"Entity Attachment Editor",
                                                      L"Entity Animated Object Editor", L"Entity Scripts Design"};
// Indexed by a button's distance from Control_GridSize025, so the order must follow the size
// buttons in kColumn: id 26 is index 3 and gives 1.5.
const float kGridSizes[6] = {0.25f, 0.5f, 1.0f, 1.5f, 3.0f, 6.0f};

// The column's rows, top to bottom (a second id: the pair's right button).
const unsigned long None = 0xFFFFFFFF;
// The index in this table fixes the height: row n starts at 26 + 26 * n, so the first row is at 26
// and the last of the 26 rows at 676. Moving an entry moves its control and nothing else.
const unsigned long kRows[][2] = {
    {9, None},  {10, 11},   {12, 13},   {14, None}, {20, None}, {21, None}, {22, None}, {23, 24},   {25, 26},
    {27, 28},   {29, None}, {30, None}, {31, None}, {32, None}, {33, None}, {34, 35},   {36, 37},   {38, 39},
    {40, None}, {41, None}, {42, None}, {43, None}, {44, None}, {45, None}, {47, None}, {46, None},
};

// The placement axes of the four rotation buttons (right, up, front).
struct SAxes
{
    unsigned long dwID;
    CMath_Vector3 vRight, vUp, vFront;
};
// Every set is a quarter or half turn about the unchanged up axis, with right x up = front. Keep
// that when editing a set, or the placed model would be mirrored.
const SAxes kAxes[] = {
    {34, CMath_Vector3(0, 0, 1), CMath_Vector3(0, 1, 0), CMath_Vector3(-1, 0, 0)},
    {35, CMath_Vector3(0, 0, -1), CMath_Vector3(0, 1, 0), CMath_Vector3(1, 0, 0)},
    {36, CMath_Vector3(-1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, -1)},
    {37, CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1)},
};

// The cast is only valid because InitializeWindows registers a plain CPluginSystem pointer;
// registering a pointer to a base or another type would break it.
CPluginSystem* SystemOf(void* lpData) { return static_cast<CPluginSystem*>(lpData); }

// A free function with the callback's signature, which finds its object through lpData and
// forwards the message; without an object it answers Res_Error.
Result DesktopMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Desktop(hWnd, uMessage, wParam, lParam) : Res_Error;
}

Result ViewMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Plugin(hWnd, uMessage, wParam, lParam) : Res_Error;
}

// Check boxes pass dwFlags as their starting state, so White Light alone begins checked. Titles
// and plain buttons ignore the field.
void AddControl(CGui_Window* w, const SControl& c)
{
    switch (c.eKind)
    {
        case Kind_Flagged:
            if (CGui_Button* b = CEngine_Gui::AddFlaggedButton(w, c.dwID, c.lpCaption, c.dwIcon, c.dwFlags))
                b->SetBackColor(CMath_Color(MenuBack));
            break;
        case Kind_Title: CEngine_Gui::AddTitle(w, c.dwID, c.lpCaption, c.dwIcon, Style); break;
        case Kind_Button: CEngine_Gui::AddButton(w, c.dwID, c.lpCaption, c.dwIcon, Style); break;
        case Kind_Check: CEngine_Gui::AddCheckBox(w, c.dwID, c.lpCaption, c.dwIcon, static_cast<int>(c.dwFlags), Style); break;
    }
}

// Gives exactly 0 or 1. A null window, a missing control and a control that is not a button all
// count as unchecked, since dynamic_cast turns each of them into null.
int CheckOf(CGui_Window* w, unsigned long dwID)
{
    CGui_Button* b = dynamic_cast<CGui_Button*>(w ? w->GetControl(dwID) : nullptr);
    return b && b->GetPressed() ? 1 : 0;
}

unsigned long OptimalWidth(CGui_Window* c)
{
    CGui_Button* b = dynamic_cast<CGui_Button*>(c);
    return b ? b->GetOptimalWidth() : 0;
}
} // namespace

// Either window may be missing: without the tool window only the view's messages are hooked up,
// and that still counts as success.
Result CPluginSystem::InitializeWindows()
{
    // Hooked up before the first control is made, so that messages raised while the window is
    // being filled already find their handler.
    if (lpToolWindow)
        lpToolWindow->SetMessageFunction(DesktopMessages, this);
    if (lpMainWindow)
        lpMainWindow->SetMessageFunction(ViewMessages, this);
    if (!lpToolWindow)
        return Res_Ok;
    for (const SControl& c : kMenuRow)
        AddControl(lpToolWindow, c);
    lpTab = CEngine_Gui::AddTab(lpToolWindow, Control_Tab);
    if (lpTab)
    {
        lpTab->SetBackColor(CMath_Color(MenuBack));
        // Must stay in the order of kTabs, because one index picks both the caption and the panel
        // behind it.
        CDialog_Panel* lpPanels[NumTabs] = {&DialogEntityDesign, &DialogTrackView, &DialogAttachments,
                                            &DialogAnimatedObject, &DialogScripts};
        for (unsigned long i = 0; i < NumTabs; ++i)
        {
            CGui_Window* lpPage = lpTab->AddTab(kTabs[i], 11, 1);
            // Handed over before InitGui, so that a panel already has the graphics system while it
            // builds its page.
            lpPanels[i]->SetGraphicsSystem(lpGS);
            lpPanels[i]->InitGui(lpPage);
        }
        lpTab->ActivateTab(0);
    }
    for (const SControl& c : kColumn)
        AddControl(lpToolWindow, c);
    RefreshControls(lpToolWindow);
    return lpToolWindow->Resize();
}

// Sets out the menu row from left to right, then the column at fixed widths, then gives the tabs
// what remains. A missing control takes no width in the menu row, but its row in the column stays
// empty.
Result CPluginSystem::_LayoutToolWindow(CGui_Window* w)
{
    int x = 0;
    for (unsigned long id = 0; id <= Control_MenuFill; ++id)
    {
        CGui_Window* c = w->GetControl(id);
        if (!c)
            continue;
        // Odd ids are the separators, 5 pixels wide; even ids are menu buttons as wide as they ask
        // to be. If Menu asks for 40, its separator sits at 40 and Edit starts at 45.
        int iWidth = (id % 2 == 1) ? 5 : static_cast<int>(OptimalWidth(c));
        if (id == 6)
            iWidth += 2;
        // The last piece covers the rest of the row up to the right edge, whatever width it asked
        // for.
        if (id == Control_MenuFill)
            iWidth = w->GetWidth() - x;
        c->SetPosition(x, 0, iWidth, 21);
        x += iWidth;
    }
    int y = 26;
    for (const auto& r : kRows)
    {
        // A pair fills 2 to 66 and 68 to 132, a single control 2 to 132, so both kinds of row end
        // at the same edge.
        const bool bPair = r[1] != None;
        if (CGui_Window* c = w->GetControl(r[0]))
            c->SetPosition(2, y, bPair ? 64 : 130, 24);
        if (bPair)
            if (CGui_Window* c = w->GetControl(r[1]))
                c->SetPosition(68, y, 64, 24);
        // Rows are 26 apart and controls 24 high, which leaves a gap of 2.
        y += 26;
    }
    // Starts 2 pixels right of the column and keeps 2 pixels free at the right and bottom edges:
    // 134 + (width - 136) is width - 2.
    if (CGui_Window* c = w->GetControl(Control_Tab))
        c->SetPosition(134, 23, w->GetWidth() - 136, w->GetHeight() - 25);
    return w->Redraw();
}

Result CPluginSystem::OnControl(CGui_Window* w, unsigned long dwID)
{
    CLevel* lpLevel = GetLevel();
    // The range tests need the ids to run on without gaps and in the order of the edit modes. Add
    // to Sel give modes 0 to 3 and the five grid buttons modes 4 to 8: id 17 gives 4 + 17 - 15 =
    // 6. Raising and lowering move the grid by the current grid size, so a new size also changes
    // that step.
    if (dwID >= Control_Add && dwID <= Control_Sel)
        lpLevel->SetCurrentEditMode(dwID - Control_Add);
    else if (dwID >= Control_GridInModelOrigin && dwID <= Control_SetGridToEntity)
        lpLevel->SetCurrentEditMode(4 + dwID - Control_GridInModelOrigin);
    else if (dwID == Control_LowerGrid)
        GridSpace.kPosition.y -= fGridSize;
    else if (dwID == Control_RaiseGrid)
        GridSpace.kPosition.y += fGridSize;
    else if (dwID == Control_ResetGrid)
        GridSpace.Reset();
    else if (dwID >= Control_GridSize025 && dwID <= Control_GridSize6)
        fGridSize = kGridSizes[dwID - Control_GridSize025];
    else if (dwID >= Control_SnapToGrid && dwID <= Control_SnapToGizmo)
        bSnap[dwID - Control_SnapToGrid] = CheckOf(w, dwID);
    else if (dwID == Control_CW)
        ExecuteAction(Action_RotateModelCW);
    else if (dwID == Control_CCW)
        ExecuteAction(Action_RotateModelCCW);
    else if (dwID == Control_FlipVertical)
        _RotatePlacement(MatrixRotateX(-HalfTurn));
    else if (dwID == Control_WhiteLight)
        bWhiteLight = CheckOf(w, dwID);
    else if (dwID == Control_ShowAABB)
        lpLevel->SetShowAABB(CheckOf(w, dwID));
    else if (dwID == Control_ShowRaycast)
        bShowRaycast = CheckOf(w, dwID);
    else if (dwID == Control_ReloadEffects)
        DialogEntityDesign.UpdateEffects();
    // Runs for any id, but only the four rotation buttons match. The axes are set outright rather
    // than turned further, so a second click on the same button changes nothing; the position is
    // left alone.
    for (const SAxes& a : kAxes)
        if (a.dwID == dwID)
        {
            ModelPlacement.kRight = a.vRight;
            ModelPlacement.kUp = a.vUp;
            ModelPlacement.kFront = a.vFront;
        }
    // Mode and grid size clicks must move the highlight. Lower and Raise Grid are included because
    // their ids lie inside the second range.
    const bool bRefresh = (dwID >= Control_Add && dwID <= Control_Sel) ||
                          (dwID >= Control_GridInModelOrigin && dwID <= Control_RaiseGrid) ||
                          (dwID >= Control_GridSize025 && dwID <= Control_GridSize6);
    if (bRefresh)
        RefreshControls(w);
    return Res_Ok;
}

// Messages that are not acted on get Res_Error, and so does a window handle the toolkit does not
// know.
Result CPluginSystem::MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                          long long lParam)
{
    CGui_Window* w = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!w)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return _LayoutToolWindow(w);
    // The toolkit's reports carry the control's id in wParam.
    if (uMessage == GWM_Changed && static_cast<unsigned long>(wParam) == Control_Tab)
    {
        UpdateEntity();
        return w->Resize();
    }
    // The four menus are picked out before the general click below; OnControl has no branch for
    // them and would answer Res_Ok without opening anything.
    if (uMessage == GWM_Click && wParam == Control_Menu)
        return _ExecuteMenu_File(w, Control_Menu);
    if (uMessage == GWM_Click && wParam == Control_EditMenu)
        return _ExecuteMenu_Edit(w, Control_EditMenu);
    if (uMessage == GWM_Click && wParam == Control_ViewMenu)
        return _ExecuteMenu_View(w, Control_ViewMenu);
    if (uMessage == GWM_Click && wParam == Control_CameraMenu)
        return _ExecuteMenu_Camera(w, Control_CameraMenu);
    if (uMessage == GWM_Click)
        return OnControl(w, static_cast<unsigned long>(wParam));
    (void)lParam;
    return Res_Error;
}

Result CPluginSystem::RefreshControls(CGui_Window* w)
{
    // With no node selected the highlights stay as they were, even if the mode or grid size has
    // changed since.
    if (!w || DialogEntityDesign.GetSelectedNodeIndex() == 0xFFFFFFFF)
        return Res_Ok;
    // Comparing floats for equality works here because OnControl copies the size from this same
    // table. Each button is set to 1 or 0, which also clears the previous highlight.
    for (unsigned long i = 0; i < 6; ++i)
        CEngine_Gui::SetBackground(w, Control_GridSize025 + i, fGridSize == kGridSizes[i] ? 1 : 0, Style);
    // The reverse of the mapping in OnControl: mode 6 lights id 15 + 6 - 4 = 17. A change to one
    // side needs the same change to the other.
    const unsigned long dwMode = GetLevel()->GetCurrentEditMode();
    for (unsigned long m = 0; m < 4; ++m)
        CEngine_Gui::SetBackground(w, Control_Add + m, dwMode == m ? 1 : 0, Style);
    for (unsigned long m = 4; m < 9; ++m)
        CEngine_Gui::SetBackground(w, Control_GridInModelOrigin + m - 4, dwMode == m ? 1 : 0, Style);
    return w->Resize();
}
