// The timeline's window procedure: mouse, keys, menus, the controller
// switch and the scroll bar layout.
#include <cmath>

#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_gui_scrollbar.h"
#include "core_gui_timeline.h"

namespace
{
typedef CSys_ChannelSetData::CGroup Group;
typedef CSys_ChannelSetData::CLine Line;
typedef TChannelList<float, 4>::SData Key;

// The high bit of GetKeyState means the key is down; the low bit is only the toggle state, so it
// is masked out.
bool CtrlHeld() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// Gives the cursor in client coordinates, which the row and key hit tests work in. The point
// starts at 0, 0, so it is defined even if GetCursorPos fails.
POINT CursorIn(HWND hWnd)
{
    POINT k{0, 0};
    GetCursorPos(&k);
    ScreenToClient(hWnd, &k);
    return k;
}

// Puts a key at the end of the channel, not at its place in time. The caller must run SortData
// afterwards, because painting searches the keys by halves and relies on ascending times. Returns
// null when the channel gives no key.
Key* AppendKey(Line* lpLine, float fTime)
{
    Key* lpKey = lpLine->kChannel.Add();
    if (!lpKey)
        return nullptr;
    lpKey->fTime = fTime;
    for (float& v : lpKey->fValue)
        v = 0.0f;
    return lpKey;
}
} // namespace

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
void CGui_Timeline::OnLeftDown()
{
    // Windows does not focus a child window on a click, and without focus the WM_KEYDOWN messages
    // for moving, deleting and typing would not arrive here.
    SetFocus(hWnd);
    iDragState = 0;
    POINT k = CursorIn(hWnd);
    unsigned long g = None, l = None;
    int bHeader = 0, iTop = 0, bName = 0;
    int bRow = GetLineOrGroupData(k.x, k.y, &g, &l, &bHeader, &iTop, &bName) == Res_Ok;
    if (bRow && bName)
        OnNameColumnPress(k.x, g, l, bHeader, iTop);
    else
        OnKeyAreaPress(k.x, k.y, g, l, bHeader, bRow);
}

void CGui_Timeline::OnNameColumnPress(int x, unsigned long g, unsigned long l, int bHeader, int)
{
    // A group with dwSelectedLine set to None means that the group header itself is selected.
    // MoveSelection, OnKeyDown and the painting all read the pair this way.
    dwSelectedGroup = g;
    dwSelectedLine = bHeader ? None : l;
    // PaintLines draws the controller icon from iLeftInset - 25, so a press to the right of that x
    // on a line row counts as a press on the icon.
    if ((dwFlags & Flag_ControllerSwitch) && x > iLeftInset - 25 && !bHeader)
    {
        POINT s{0, 0};
        GetCursorPos(&s);
        _ExecuteControllerSwitch(g, l, s.x, s.y);
    }
    // The group is looked up only now because the controller switch can show a message box and a
    // menu first; a pointer fetched earlier would have been held across them.
    Group* lpGroup = kSetData.GetGroup(g);
    // The range 11 to 29 is the box that PaintGroupTexts highlights under the cursor; keep the two
    // in step.
    if (bHeader && lpGroup && x >= 11 && x <= 29)
        lpGroup->dwFlags ^= Group_Collapsed;
    CopyTitleToEditLine();
    dwSelectedKey = None;
    iDragState = 0;
    // Folding or unfolding changes the total height, so the scroll bar has to be laid out again
    // before the redraw.
    OnLayout(true);
    ForceRedraw();
    NotifyParent(1);
    NotifyParent(0);
}

// A key under the cursor wins and starts a drag. Otherwise a press on a line row inserts a key at
// that time, and a press anywhere else only drops the key selection.
void CGui_Timeline::OnKeyAreaPress(int x, int y, unsigned long g, unsigned long l, int bHeader, int bRow)
{
    unsigned long kg = None, kl = None, kk = None;
    Key* lpKey = GetNodeUnderPosition(x, y, &kg, &kl, &kk);
    if (lpKey)
    {
        // This must be tested before the selection is overwritten below: only a press on the key
        // that was already selected flips it. A value of 0 becomes 1, and the next press makes it
        // 0 again.
        if (kg == dwSelectedGroup && kl == dwSelectedLine && kk == dwSelectedKey && IsBoolLine(kg, kl))
            lpKey->fValue[0] = lpKey->fValue[0] < 0.00001f ? 1.0f : 0.0f;
        // The edit line follows the selected line, so that keys typed after
        // the key is deleted edit this line's title and not the last one's.
        bool bOtherLine = kg != dwSelectedGroup || kl != dwSelectedLine;
        dwSelectedGroup = kg;
        dwSelectedLine = kl;
        dwSelectedKey = kk;
        if (bOtherLine)
            CopyTitleToEditLine();
        // OnMouseMove and WM_LBUTTONUP treat the gesture as a key drag only when this state is 1
        // and the window holds the capture, so both are set here.
        iDragState = 1;
        NotifyParent(0);
        SetCapture(hWnd);
        return;
    }
    Line* lpLine = bRow && !bHeader ? kSetData.GetLine(g, l) : nullptr;
    if (lpLine && HasWorkArea(iWidth, iHeight))
    {
        // Subtracting iLeftInset turns the client x into a distance from the left edge of the key
        // area. Only the x of the result, the time, is used.
        float t =
            PixelsToLogical(iWidth, iHeight, CMath_Vector2(static_cast<float>(x - iLeftInset), static_cast<float>(y)))
                .x;
        AppendKey(lpLine, t);
        dwSelectedGroup = g;
        dwSelectedLine = l;
        // Sorting may move the new key away from the end, and no index is passed in to follow it,
        // so the key selection is cleared instead of pointing at some other key.
        lpLine->kChannel.SortData(nullptr);
        dwSelectedKey = None;
        CopyTitleToEditLine();
        NotifyParent(0);
    }
    dwSelectedKey = None;
    // The capture is taken with iDragState still 0 from OnLeftDown, so moving the mouse now drags
    // no key.
    SetCapture(hWnd);
}

void CGui_Timeline::OnMouseMove(unsigned long long qwParam, long long qlParam)
{
    ProcessDragMove(hWnd, static_cast<unsigned long>(qwParam), qlParam, iWidth, iHeight);
    if (qwParam & MK_MBUTTON)
        NotifyParent(1);
    Line* lpLine = SelectedLine();
    // The index is checked against the current key count on every move, since the key may have
    // gone since the press.
    if (GetCapture() == hWnd && iDragState == 1 && lpLine && dwSelectedKey < lpLine->kChannel.GetData()->GetNumItems())
    {
        float t = ClipVector(GetMouseLogicalPos(hWnd, iWidth, iHeight)).x;
        (*lpLine->kChannel.GetData())[dwSelectedKey]->fTime = t;
        // SortData updates the index as the key passes its neighbours. If key 0 is dragged from
        // time 1 to 2.5 past a key at 2, it becomes key 1 and dwSelectedKey follows, so the next
        // move still drags the same key.
        lpLine->kChannel.SortData(&dwSelectedKey);
        NotifyParent(0);
    }
    // Redrawn on every move, drag or not, because the hover highlights are worked out from the
    // cursor position during painting.
    ForceRedraw();
}

void CGui_Timeline::OnRightDown()
{
    POINT k = CursorIn(hWnd);
    unsigned long g = None, l = None;
    int bHeader = 0, iTop = 0, bName = 0;
    if (GetLineOrGroupData(k.x, k.y, &g, &l, &bHeader, &iTop, &bName) == Res_Ok)
    {
        if (bName && bHeader)
            OpenGroupMenu(g, iTop);
        else if (bName)
            OpenLineMenu(g, l, iTop);
        else
            OpenKeyAreaMenu(g, l);
    }
    // Runs after the menu has closed, whatever was chosen, and also when the press hit no row.
    dwSelectedKey = None;
    iDragState = 0;
}

// ---------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------
void CGui_Timeline::MoveSelection(bool bUp, bool bCtrl)
{
    Group* lpGroup = kSetData.GetGroup(dwSelectedGroup);
    if (!lpGroup)
        return;
    unsigned long dwLines = lpGroup->kLines.GetNumItems(), dwGroups = kSetData.GetNumGroups();
    if (dwSelectedLine != None && dwSelectedLine < dwLines)
    {
        unsigned long dwTarget = bUp ? dwSelectedLine - 1 : dwSelectedLine + 1;
        if (bUp ? dwSelectedLine == 0 : dwTarget >= dwLines)
            return;
        // With Ctrl the line itself moves too. The call takes the old index, so it has to come
        // before the selection is changed.
        if (bCtrl)
            (bUp ? MoveLineUp(dwSelectedGroup, dwSelectedLine) : MoveLineDown(dwSelectedGroup, dwSelectedLine));
        dwSelectedLine = dwTarget;
    }
    else if (dwSelectedLine == None)
    {
        unsigned long dwTarget = bUp ? dwSelectedGroup - 1 : dwSelectedGroup + 1;
        if (bUp ? dwSelectedGroup == 0 : dwTarget >= dwGroups)
            return;
        if (bCtrl)
            (bUp ? MoveGroupUp(dwSelectedGroup) : MoveGroupDown(dwSelectedGroup));
        dwSelectedGroup = dwTarget;
    }
    else
        return;
    // The selection now names another row, so the edit line must take that row's title; otherwise
    // the next typed key would write the old title into it.
    CopyTitleToEditLine();
    NotifyParent(1);
}

void CGui_Timeline::OnKeyDown(unsigned long dwKey)
{
    bool bCtrl = CtrlHeld();
    if (dwKey == VK_UP || dwKey == VK_DOWN)
        MoveSelection(dwKey == VK_UP, bCtrl);
    // Delete removes a key only when one is selected on the selected line. The index and the drag
    // state are cleared with it, so that a mouse move cannot drag whichever key takes its place.
    if (!bCtrl && dwKey == VK_DELETE)
    {
        Line* lpLine = SelectedLine();
        if (lpLine && dwSelectedKey < lpLine->kChannel.GetData()->GetNumItems())
        {
            lpLine->kChannel.Delete(dwSelectedKey);
            lpLine->kChannel.SortData(nullptr);
            dwSelectedKey = None;
            iDragState = 0;
        }
    }
    Group* lpGroup = kSetData.GetGroup(dwSelectedGroup);
    // Typing edits a title only while no key is selected. Ctrl combinations are left out, and the
    // arrows have already been used to move the selection.
    if (!bCtrl && dwSelectedKey == None && lpGroup && dwKey != VK_UP && dwKey != VK_DOWN)
    {
        kEditLine.ProcessKeyInput(nullptr, dwKey, 1, 1);
        Line* lpLine = SelectedLine();
        // The whole edit line is copied back after each key. A group title can always be edited
        // this way, a line title only with Flag_EditLineTitles.
        if (dwSelectedLine == None)
            lpGroup->kTitle = kEditLine.Get();
        else if (lpLine && (dwFlags & Flag_EditLineTitles))
            lpLine->kTitle = kEditLine.Get();
    }
    ForceRedraw();
    NotifyParent(0);
}

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------
namespace
{
POINT MenuPoint(HWND hWnd, int iTop, int iLineHeight)
{
    // The menu opens at the window's left edge, one line height below the top of the row: a row at
    // 60 with a line height of 20 gives y 80, then converted to screen coordinates.
    POINT k{0, iTop + iLineHeight};
    ClientToScreen(hWnd, &k);
    return k;
}
} // namespace

void CGui_Timeline::OpenGroupMenu(unsigned long g, int iTop)
{
    CGui_PopupMenu kMenu;
    kMenu.Create(this, L"GROUP PROPERTIES");
    // The third argument is the value that Open returns for the item. These values do not follow
    // the order on screen, so the tests below must be matched by number and not by position.
    kMenu.AddItem(L"Delete All Nodes", nullptr, 4, 76, 0);
    kMenu.AddItem(L"Delete All Lines", nullptr, 0, 76, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Delete Group", nullptr, 1, 0, 0);
    kMenu.AddItem(L"Delete All Groups", nullptr, 5, 0, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Move Up", L"Ctrl + Up", 2, 3, 0);
    kMenu.AddItem(L"Move Down", L"Ctrl + Down", 3, 2, 0);
    POINT p = MenuPoint(hWnd, iTop, iLineHeight);
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(p.x), static_cast<unsigned long>(p.y), 2);
    // The group is fetched after the menu has closed, so no pointer is held while it is open; a
    // null result is treated like a dismissed menu.
    Group* lpGroup = kSetData.GetGroup(g);
    if (dwChoice == CGui_PopupMenu::Dismissed || !lpGroup)
    {
        ForceRedraw();
        return;
    }
    if (dwChoice == 4)
        for (unsigned long l = 0; l < lpGroup->kLines.GetNumItems(); ++l)
            lpGroup->kLines[l]->kChannel.DeleteAll();
    else if (dwChoice == 0)
    {
        lpGroup->kLines.DeleteAll();
        // The old indexes could now name a missing or different row, so the selection is dropped
        // as a whole.
        dwSelectedGroup = dwSelectedLine = dwSelectedKey = None;
        iDragState = 0;
    }
    else if (dwChoice == 1)
    {
        kSetData.GetGroups()->Delete(g);
        dwSelectedGroup = dwSelectedLine = dwSelectedKey = None;
    }
    else if (dwChoice == 5)
    {
        kSetData.Destroy();
        dwSelectedGroup = dwSelectedLine = dwSelectedKey = None;
    }
    else if (dwChoice == 2)
        MoveGroupUp(g);
    else if (dwChoice == 3)
        MoveGroupDown(g);
    NotifyParent(0);
    // Deleting rows changes the total height, so the scroll bar is brought in line before the
    // redraw.
    SyncScrollbar();
    ForceRedraw();
}

void CGui_Timeline::OpenLineMenu(unsigned long g, unsigned long l, int iTop)
{
    CGui_PopupMenu kMenu;
    kMenu.Create(this, L"LINE PROPERTIES");
    kMenu.AddItem(L"Delete All Nodes", nullptr, 0, 76, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Delete Line", nullptr, 1, 0, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Move Up", L"Ctrl + Up", 2, 3, 0);
    kMenu.AddItem(L"Move Down", L"Ctrl + Down", 3, 2, 0);
    POINT p = MenuPoint(hWnd, iTop, iLineHeight);
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(p.x), static_cast<unsigned long>(p.y), 2);
    Group* lpGroup = kSetData.GetGroup(g);
    Line* lpLine = kSetData.GetLine(g, l);
    if (dwChoice == CGui_PopupMenu::Dismissed || !lpLine)
    {
        ForceRedraw();
        return;
    }
    if (dwChoice == 0)
        lpLine->kChannel.DeleteAll();
    else if (dwChoice == 1)
    {
        lpGroup->kLines.Delete(l);
        if (g == dwSelectedGroup && l == dwSelectedLine)
            dwSelectedGroup = dwSelectedLine = dwSelectedKey = None;
    }
    else if (dwChoice == 2)
        MoveLineUp(g, l);
    else if (dwChoice == 3)
        MoveLineDown(g, l);
    NotifyParent(0);
    SyncScrollbar();
    ForceRedraw();
}

// "Remove Nodes" has nothing to act on beyond the notification; "Add Node"
// needs a line row and keeps its keys sorted by time.
void CGui_Timeline::OpenKeyAreaMenu(unsigned long g, unsigned long l)
{
    CGui_PopupMenu kMenu;
    kMenu.Create(this, L"LINE PROPERTIES");
    kMenu.AddItem(L"Remove Nodes", nullptr, 0, 76, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Add Node", nullptr, 4, 11, 0);
    POINT s{0, 0};
    GetCursorPos(&s);
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(s.x), static_cast<unsigned long>(s.y), 2);
    if (dwChoice != CGui_PopupMenu::Dismissed)
    {
        if (dwChoice == 4)
            if (Line* lpLine = kSetData.GetLine(g, l))
            {
                // The new key goes to its place in time; a selected key of
                // this line keeps pointing at the same key.
                AppendKey(lpLine, 1.0f);
                // With keys at 0.5 and 2 and the second selected, the new key at 1 takes index 1
                // and the selected one moves to 2; SortData adjusts dwSelectedKey only when it
                // belongs to this line.
                int bTracked = g == dwSelectedGroup && l == dwSelectedLine && dwSelectedKey != None;
                lpLine->kChannel.SortData(bTracked ? &dwSelectedKey : nullptr);
            }
        NotifyParent(0);
    }
    ForceRedraw();
}

void CGui_Timeline::_ExecuteControllerSwitch(unsigned long g, unsigned long l, int x, int y)
{
    Line* lpLine = kSetData.GetLine(g, l);
    if (!lpLine)
        return;
    bool bConfirmed = false;
    // The question comes before the menu and only for a line that has keys. Any answer but Yes
    // leaves the line as it was.
    if (lpLine->kChannel.GetData()->GetNumItems())
    {
        int iAnswer = MessageBoxW(hWnd,
                                  L"Switching controller when line has keys will force those keys to be destroy. Do "
                                  L"you wish to proceed?",
                                  L"WARNING!!!", MB_YESNOCANCEL | MB_ICONQUESTION);
        if (iAnswer != IDYES)
            return;
        bConfirmed = true;
    }
    CGui_PopupMenu kMenu;
    kMenu.Create(this, L"CONTROLLER MENU");
    // The item values are stored directly as dwControllerType, so they must equal the controller
    // constants; PaintLines also adds the type to 210 to pick the row's icon.
    kMenu.AddItem(L"TCB Controller", nullptr, 0, 61, 0);
    kMenu.AddItem(L"Linear Controller", nullptr, 1, 61, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Int Controller", nullptr, 2, 62, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"String Controller", nullptr, 3, 63, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Bool Controller", nullptr, 4, 64, 0);
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(x), static_cast<unsigned long>(y), 2);
    // The line is looked up again because the message box and the menu have run since the first
    // lookup.
    lpLine = kSetData.GetLine(g, l);
    if (dwChoice > CSys_ChannelSetData::Controller_Bool || !lpLine)
        return;
    // Agreeing to the question is not enough to lose the keys: choosing the type the line already
    // has keeps them.
    if (bConfirmed && dwChoice != lpLine->dwControllerType)
        lpLine->kChannel.DeleteAll();
    lpLine->dwControllerType = dwChoice;
}

// ---------------------------------------------------------------------------
// Window procedure
// ---------------------------------------------------------------------------
void CGui_Timeline::OnLayout(bool bKeepPosition)
{
    if (!lpScrollbar)
        return;
    RefreshSize();
    // Read before the item count and page size are set, so that the value put back below is the
    // one from before the change.
    unsigned long dwPosition = lpScrollbar->GetCurrent();
    int iPage = iHeight - iTopInset;
    lpScrollbar->SetNumItems(static_cast<unsigned long>(_GetTotalHeight()));
    // A window lower than the top inset gives a negative page, which would turn into a huge number
    // as unsigned long. A height of 20 with an inset of 30 gives -10 and is passed as 0.
    lpScrollbar->SetPageSize(static_cast<unsigned long>(iPage > 0 ? iPage : 0));
    if (bKeepPosition)
        lpScrollbar->SetCurrent(dwPosition);
    // The bar is 17 pixels wide and ends one pixel short of the right edge; at a width of 400 it
    // covers 382 to 398. It keeps 2 pixels free above and below.
    lpScrollbar->SetPosition(iWidth - 18, 2, 17, iHeight - 4 > 0 ? iHeight - 4 : 0);
    lpScrollbar->Redraw();
    Redraw();
}

int CGui_Timeline::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        // Paint only reads the update rectangle. Going on to DefWindowProcW is what validates it;
        // returning here would make Windows send WM_PAINT again and again.
        case WM_PAINT: Paint(); break;
        case WM_LBUTTONDOWN:
            OnLeftDown();
            ForceRedraw();
            return 0;
        case WM_MOUSEMOVE: OnMouseMove(qwParam, qlParam); return 0;
        case WM_LBUTTONUP:
            // The capture has to be tested before ReleaseCapture below gives it up. The parent is
            // told only when a key drag ends, not after a plain click.
            if (GetCapture() == hWnd && iDragState == 1)
            {
                iDragState = 0;
                NotifyParent(0);
            }
            ReleaseCapture();
            ForceRedraw();
            return 0;
        case WM_RBUTTONDOWN: OnRightDown(); return 0;
        case WM_MBUTTONDOWN:
            SetFocus(hWnd);
            ProcessDragStart(hWnd, 0);
            return 0;
        case WM_MBUTTONUP: ReleaseCapture(); return 0;
        case WM_KEYDOWN: OnKeyDown(static_cast<unsigned long>(qwParam)); return 0;
        case WM_SIZE: OnLayout(true); break;
        case GWM_Changed: OnLayout(true); return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
        // The wheel message goes on to DefWindowProcW, which passes it up to the parent window.
        case WM_MOUSEWHEEL: ForceRedraw(); break;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
