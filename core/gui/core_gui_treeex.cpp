/*
 * Draws an outline of folders and keys and turns mouse input into folder toggles, a selection
 * path, check box changes and messages to the parent. Measuring, hit testing and painting each run
 * a CGui_TreeWalk over the same lines, the last two starting at minus the scroll position, so a
 * change to line heights has to reach all three. A press goes from HandleMessages through
 * GetClickedItem, changes the tree and ends in Resize, which comes back as WM_SIZE and lays out
 * the scroll bar again. Create has to run first, since the bar it adds as control 0 holds the
 * scroll position.
 */
#include "core_gui_treeex.h"

#include <windowsx.h>

#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_gui_treewalk.h"

// The starting path is 50 zeros with length 50. PaintFolder highlights only the folder that ends
// the path, so a new tree shows no highlight unless folders nest 50 deep along index 0.
CGui_TreeEx::CGui_TreeEx() : iLineHeight(20), dwSelStart(0), dwSelLength(GUI_TreePathLength), lpDraggedKey(nullptr)
{
    for (unsigned long& dwEntry : dwSelPath)
        dwEntry = 0;
}

CGui_TreeEx::~CGui_TreeEx() {}

Result CGui_TreeEx::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // The double-click class is needed: without its CS_DBLCLKS style no WM_LBUTTONDBLCLK would
    // arrive, and the second press would toggle a check box or folder again.
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClassDblClick,
                            L"Core::CGui_TreeEx: failed to create window") != Res_Ok)
        return Res_Error;
    kHoverBrush.Create(234, 229, 174);
    kSelectedBrush.Create(238, 238, 238);
    if (CGui_Scrollbar* lpBar = AddScrollbar(0, 0x7901, 0))
    {
        // Two lines per step, 40 pixels at the default height of 20. The step is taken here once,
        // so a different line height has to be set before Create to count.
        lpBar->SetStep(static_cast<unsigned long>(2 * iLineHeight));
        lpBar->SetTextColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        lpBar->SetBackColor(CMath_Color(190.0f / 255.0f, 190.0f / 255.0f, 190.0f / 255.0f, 0.0f));
        for (unsigned long i = 0; i < 3; ++i)
            if (CGui_Window* lpButton = lpBar->GetControl(i))
                lpButton->SetBackColor(CMath_Color(215.0f / 255.0f, 215.0f / 255.0f, 215.0f / 255.0f, 0.0f));
    }
    RefreshSize();
    return Res_Ok;
}

Result CGui_TreeEx::SetSelectedItems(unsigned long dwStart, unsigned long dwLength, const unsigned long* lpPath)
{
    // The length is kept as given although the copy stops at 50 entries; the walk tests the depth
    // against 50 itself. A null path changes the bounds and keeps the old entries. Nothing is
    // repainted here.
    dwSelStart = dwStart;
    dwSelLength = dwLength;
    for (unsigned long i = 0; lpPath && i < dwLength && i < GUI_TreePathLength; ++i)
        dwSelPath[i] = lpPath[i];
    return Res_Ok;
}

SGui_TreeData* CGui_TreeEx::GetKey(unsigned long dwCount, const unsigned long* lpPath)
{
    if (!dwCount || !lpPath)
        return nullptr;
    // Only the entries before the last lead through folders: {2, 0, 5} with count 3 enters
    // sub-folder 2, then its sub-folder 0, and takes key 5 there.
    TTree<SGui_TreeData>::CTreeFolder* lpFolder = GuiTreeFolderAt(&kTree, dwCount - 1, lpPath);
    return lpFolder ? lpFolder->kKeys.Get(lpPath[dwCount - 1]) : nullptr;
}

Result CGui_TreeEx::SetFolderUserData(unsigned long dwCount, const unsigned long* lpPath, unsigned long dwValue)
{
    // The whole word is replaced, including GTF_Collapsed and GTF_Greyed. To change one flag, read
    // the word with GetFolderUserData, alter the bit and write it back.
    if (TTree<SGui_TreeData>::CTreeFolder* lpFolder = GuiTreeFolderAt(&kTree, dwCount, lpPath))
        lpFolder->dwUserData = dwValue;
    return Res_Ok;
}

unsigned long CGui_TreeEx::GetFolderUserData(unsigned long dwCount, const unsigned long* lpPath)
{
    TTree<SGui_TreeData>::CTreeFolder* lpFolder = GuiTreeFolderAt(&kTree, dwCount, lpPath);
    // A missing folder and a folder without flags both read 0, so the caller cannot tell them
    // apart by this value.
    return lpFolder ? lpFolder->dwUserData : 0;
}

Result CGui_TreeEx::ModifyTreeFlags(unsigned long dwMask, int bSet, int bFolders, int bKeys)
{
    GuiModifyTreeFlags(&kTree, dwMask, bSet, bFolders, bKeys);
    return Res_Ok;
}

Result CGui_TreeEx::SetScrollbarPosition(unsigned long dwPosition)
{
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    return lpBar ? lpBar->SetCurrent(dwPosition) : Res_Ok;
}

unsigned long CGui_TreeEx::GetScrollbarPosition()
{
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    return lpBar ? lpBar->GetCurrent() : 0;
}

unsigned long CGui_TreeEx::GetVisibleHeight()
{
    // Summed in 64 bits and capped at the end, because many tall keys could wrap a 32-bit total
    // and leave the scroll range far too short.
    unsigned long long qwHeight = 0;
    CGui_TreeWalk kWalk(0, 0, nullptr);
    kWalk.Run(kTree.GetRootFolder(), [&](const SGui_TreeLine& kLine) {
        int h = kLine.lpKey ? KeyHeight(kLine.lpKey) : iLineHeight;
        qwHeight += static_cast<unsigned long long>(h > 0 ? h : 0);
        return true;
    });
    return qwHeight > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(qwHeight);
}

Result CGui_TreeEx::GetClickedItem(int x, int y, SGui_TreeClickInfoEx* lpInfo)
{
    SGui_TreeClickInfoEx kInfo{};
    // With a scroll position of 30 and lines of 20 the tops are -30, -10, 10 and so on. Client y 5
    // falls in the second line, while y 10 lies on a border and hits nothing.
    long long qwTop = -static_cast<long long>(GetScrollbarPosition());
    bool bHit = false;
    CGui_TreeWalk kWalk(0, 0, nullptr);
    kWalk.Run(kTree.GetRootFolder(), [&](const SGui_TreeLine& kLine) {
        int iBand = iLineHeight;
        if (qwTop < y && y < qwTop + iBand)
        {
            if (kLine.dwDepth < GUI_TreePathLength)
            {
                int x0 = 20 * static_cast<int>(kLine.dwDepth) + 7;
                // The visitor runs before the walk enters a sub-folder, so the path ends with this
                // line's own index and its length is the line's depth + 1. GetKey and
                // GuiTreeFolderAt take it unchanged.
                kInfo.dwDepth = kWalk.CopyPath(kInfo.dwPath, GUI_TreePathLength);
                kInfo.dwKind = kLine.lpKey ? SGui_TreeClickInfoEx::KindKey
                               : (x0 <= x && x < x0 + 20) ? SGui_TreeClickInfoEx::KindExpandBox
                                                          : SGui_TreeClickInfoEx::KindFolder;
                kInfo.y = static_cast<int>(qwTop);
                kInfo.iHeight = kLine.lpKey ? KeyHeight(kLine.lpKey) : iLineHeight;
                bHit = true;
            }
            return false;
        }
        qwTop += kLine.lpKey ? KeyHeight(kLine.lpKey) : iLineHeight;
        // Ends the walk before the top outgrows an int; no client y could match further down.
        return qwTop < 0x7FFFFFFF;
    });
    // Written on a miss as well, so the caller then gets an all-zero record; OnReport relies on
    // that.
    if (lpInfo)
        *lpInfo = kInfo;
    return bHit ? Res_Ok : Res_Error;
}

void CGui_TreeEx::Layout(bool bRestorePosition)
{
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    if (!lpBar)
        return;
    GuiLayoutTreeScrollbar(lpBar, GetVisibleHeight(), iWidth, iHeight, bRestorePosition);
    GuiRedrawOnly(hWnd);
}

void CGui_TreeEx::PaintConnectors(const SGui_TreeLine& kLine, int t, int h, bool bKey)
{
    // A key has one connector column more than a folder at the same depth, because a folder's own
    // column holds its expand box. At depth 2 a folder draws columns 0 and 1 and a key 0 to 2; a
    // root folder draws none. The last column gets the end or branch icon, the others the plain
    // one.
    int d = static_cast<int>(kLine.dwDepth);
    int iLast = bKey ? d : d - 1;
    int iIconY = t + h / 2 - 10;
    for (int i = 0; i <= iLast; ++i)
    {
        unsigned long dwIcon = 411;
        if (i == iLast)
            dwIcon = kLine.bLastOfFolder ? 409 : 410;
        lpTheme->RenderIcon(nullptr, dwIcon, 20 * i + 7, iIconY);
    }
}

void CGui_TreeEx::PaintFolder(const SGui_TreeLine& kLine, int t, int iBarWidth, POINT kCursor, bool bPressed)
{
    HDC hBack = lpTheme->GetBackDC();
    int d = static_cast<int>(kLine.dwDepth);
    TTree<SGui_TreeData>::CTreeFolder* lpSub = kLine.lpSubFolder;
    CGui_Font* lpFont3 = lpTheme->GetFont(3);
    CGui_Font* lpFont7 = lpTheme->GetFont(7);
    TRectangle<int> kBox(20 * d + 52, t, 0, iLineHeight);
    int iBoxWidth = iWidth - (20 * d + 7) - iBarWidth - 32;
    // This first call hands over kBox, which the hover test reads next. The box starts with width
    // 0, so without font 3 the line never counts as hovered.
    if (lpFont3)
        lpFont3->Write(hBack, lpSub->kName.Get(), dwRender, 20 * d + 52, t, iBoxWidth, iLineHeight, &kBox);
    bool bInside = kCursor.x >= kBox.x && kCursor.x < kBox.x + kBox.width && kCursor.y >= kBox.y &&
                   kCursor.y < kBox.y + kBox.height;
    // Only the folder that ends the path is highlighted. For path {1, 0} with length 2, folder 1
    // is on the path but stays plain, and its sub-folder 0 is marked.
    bool bSelected = kLine.bOnPath && kLine.dwDepth + 1 == dwSelLength;
    CGui_Font* lpFont = (bInside || bSelected) ? lpFont3 : lpFont7;
    int iShift = 0;
    if (bInside || bSelected)
    {
        iShift = bInside && bPressed ? 2 : 0;
        RECT kGrown{kBox.x - 4, kBox.y - 2 + iShift, kBox.x + kBox.width + 4, kBox.y + kBox.height + 2 + iShift};
        if (bSelected)
            FillRect(hBack, &kGrown, kSelectedBrush.GetBrush());
        DrawFocusRect(hBack, &kGrown);
    }
    if (lpFont)
    {
        if (lpSub->dwUserData & GTF_Greyed)
            lpFont->SetColor(180, 180, 180);
        else
            lpFont->SetColor(0, 0, 0);
        lpFont->Write(hBack, lpSub->kName.Get(), dwRender, 20 * d + 52, t + iShift, iBoxWidth, iLineHeight);
        // The font belongs to the theme, so black is put back before anyone else writes with it.
        lpFont->SetColor(0, 0, 0);
    }
    PaintConnectors(kLine, t, iLineHeight, false);
    bool bEmpty = !lpSub->kSubFolders.GetNumItems() && !lpSub->kKeys.GetNumItems();
    bool bCollapsed = (lpSub->dwUserData & GTF_Collapsed) != 0;
    int iIconY = t + iLineHeight / 2 - 10;
    lpTheme->RenderIcon(nullptr, bEmpty ? 418 : bCollapsed ? 412 : 413, 20 * d + 7, iIconY);
    lpTheme->RenderIcon(nullptr, bEmpty || bCollapsed ? 171 : 201, 20 * d + 27, iIconY);
}

void CGui_TreeEx::PaintKey(const SGui_TreeLine& kLine, int t, int h, int iBarWidth, POINT kCursor, bool bPressed)
{
    HDC hBack = lpTheme->GetBackDC();
    int d = static_cast<int>(kLine.dwDepth);
    SGui_TreeData* lpKey = kLine.lpKey;
    CSys_String kText = kLine.lpKey->kKeyName;
    kText += lpKey->kText.Get();
    CGui_Font* lpFont3 = lpTheme->GetFont(3);
    CGui_Font* lpFont7 = lpTheme->GetFont(7);
    // With a width of 300, a bar of 17 and depth 1 this gives 300 - 47 - 17 - 32 = 204, so the
    // text box runs from 72 to 276.
    int iBoxWidth = iWidth - (20 * d + 27) - iBarWidth - 32;
    TRectangle<int> kBox(20 * d + 52, t, 0, h);
    if (lpFont3)
        lpFont3->Write(hBack, kText.Get(), dwRender, 20 * d + 52, t, iBoxWidth, h, &kBox);
    bool bInside = kCursor.x >= kBox.x && kCursor.x < kBox.x + kBox.width && kCursor.y >= kBox.y &&
                   kCursor.y < kBox.y + kBox.height;
    CGui_Font* lpFont = lpFont7;
    int iShift = 0;
    if (bInside)
    {
        if (!(lpKey->dwFlags & GTF_Disabled))
            lpFont = lpFont3;
        // The shift moves only what is drawn. The hover test used the unshifted box, so pressing
        // cannot push the line out from under the cursor.
        iShift = bPressed ? 2 : 0;
        RECT kGrown{kBox.x - 2, kBox.y - 2 + iShift, kBox.x + kBox.width + 2, kBox.y + kBox.height + 2 + iShift};
        DrawFocusRect(hBack, &kGrown);
    }
    if (lpFont)
    {
        // Emphasis wins over disabled for the colour; a disabled key still keeps the plain font
        // when hovered.
        if (lpKey->dwFlags & GTF_Emphasised)
            lpFont->SetColor(0, 0, 64);
        else if (lpKey->dwFlags & GTF_Disabled)
            lpFont->SetColor(100, 100, 100);
        else
            lpFont->SetColor(GuiChannel(kTextColor.r), GuiChannel(kTextColor.g), GuiChannel(kTextColor.b));
    }
    int iIconY = t + h / 2 - 10;
    if (lpKey->dwFlags & GTF_CheckBox)
        lpTheme->RenderIcon(nullptr, (lpKey->dwFlags & GTF_Checked) ? 118 : 117, 20 * d + 27, iIconY);
    else if (lpKey->iIcon >= 0)
        lpTheme->RenderIcon(nullptr, static_cast<unsigned long>(lpKey->iIcon), 20 * d + 27, iIconY);
    PaintConnectors(kLine, t, h, true);
    if (lpFont)
    {
        lpFont->Write(hBack, kText.Get(), dwRender, 20 * d + 52, t + iShift, iBoxWidth, h);
        lpFont->SetColor(0, 0, 0);
    }
    // The key's own hook runs last, so it draws over the icon, connectors and text of its line.
    lpKey->RenderCallback(lpTheme, 20 * d + 27, t, iWidth - iBarWidth, h, kCursor);
}

void CGui_TreeEx::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    if (CGui_Scrollbar* lpBar = GetScrollbar(0))
    {
        POINT kCursor;
        GetCursorPos(&kCursor);
        ScreenToClient(hWnd, &kCursor);
        // The pressed look needs both the capture and the cursor inside, so it goes away while the
        // button is held outside the control.
        bool bPressed = GetCapture() == hWnd && IsMouseOver();
        int iBarWidth = lpBar->GetWidth();
        long long y = -static_cast<long long>(lpBar->GetCurrent());
        CGui_TreeWalk kWalk(dwSelStart, dwSelLength, dwSelPath);
        kWalk.Run(kTree.GetRootFolder(), [&](const SGui_TreeLine& kLine) {
            int h = kLine.lpKey ? KeyHeight(kLine.lpKey) : iLineHeight;
            // Lines wholly above the client area are measured but not drawn; a line from -20 with
            // height 20 ends at 0 and is skipped.
            if (y + h >= 1)
            {
                if (kLine.lpKey)
                    PaintKey(kLine, static_cast<int>(y), h, iBarWidth, kCursor, bPressed);
                else
                    PaintFolder(kLine, static_cast<int>(y), iBarWidth, kCursor, bPressed);
            }
            y += h;
            return y <= iHeight;
        });
    }
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

void CGui_TreeEx::Notify(unsigned int uMessage, LPARAM lParam)
{
    // SendMessageW returns only after the parent has handled the message, which is why callers can
    // pass the address of a local record.
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), uMessage, dwID, lParam);
}

void CGui_TreeEx::OnLeftDown()
{
    SetCapture(hWnd);
    SetFocus(hWnd);
    POINT kCursor;
    GetCursorPos(&kCursor);
    ScreenToClient(hWnd, &kCursor);
    SGui_TreeClickInfoEx kInfo;
    if (IsMouseOver() && GetClickedItem(kCursor.x, kCursor.y, &kInfo) == Res_Ok)
    {
        // A click reports only the line's top, in client coordinates, unlike the screen
        // coordinates sent by OnReport.
        kInfo.x = kInfo.iWidth = kInfo.iHeight = 0;
        if (kInfo.dwKind == SGui_TreeClickInfoEx::KindKey)
        {
            SGui_TreeData* lpKey = GetKey(kInfo.dwDepth, kInfo.dwPath);
            // The check mark, like the folder state below, changes before the parent is told, so
            // its handler already reads the new state.
            if (lpKey && (lpKey->dwFlags & GTF_CheckBox))
                lpKey->dwFlags ^= GTF_Checked;
            if (lpKey && (lpKey->dwFlags & GTF_Draggable))
            {
                lpDraggedKey = lpKey;
                SetCursor(LoadCursorW(nullptr, IDC_HELP));
                hwndPreviousCapture = SetCapture(hWnd);
            }
            if (lpKey && (lpKey->dwFlags & GTF_Notifies))
                Notify(GWM_Click, reinterpret_cast<LPARAM>(&kInfo));
        }
        else
        {
            if (kInfo.dwKind == SGui_TreeClickInfoEx::KindExpandBox)
            {
                if (TTree<SGui_TreeData>::CTreeFolder* lpFolder = GuiTreeFolderAt(&kTree, kInfo.dwDepth, kInfo.dwPath))
                    lpFolder->dwUserData ^= GTF_Collapsed;
            }
            else
                SetSelectedItems(0, kInfo.dwDepth, kInfo.dwPath);
            Notify(GWM_Click, reinterpret_cast<LPARAM>(&kInfo));
        }
    }
    Resize(); // lays out and repaints
}

void CGui_TreeEx::OnReport(unsigned int uMessage)
{
    if (IsMouseOver())
    {
        POINT kCursor;
        GetCursorPos(&kCursor);
        ScreenToClient(hWnd, &kCursor);
        SGui_TreeClickInfoEx kInfo;
        if (GetClickedItem(kCursor.x, kCursor.y, &kInfo) != Res_Ok)
        {
            // A report is sent even when no line was hit. Depth and kind are then 0, and the
            // cursor's height stands in for the line.
            kInfo.y = kCursor.y;
            kInfo.iHeight = iLineHeight;
        }
        POINT kLine{0, kInfo.y};
        ClientToScreen(hWnd, &kLine);
        kInfo.x = kLine.x;
        kInfo.y = kLine.y;
        kInfo.iWidth = iWidth;
        Notify(uMessage, reinterpret_cast<LPARAM>(&kInfo));
    }
    GuiRedrawOnly(hWnd);
}

int CGui_TreeEx::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_SIZE:
    case GWM_Changed:
        // Only WM_SIZE asks for the position to be set again; GWM_Changed leaves it alone.
        Layout(uMessage == WM_SIZE);
        return 1;
    case WM_PAINT:
        if (dwRender & GRF_ParentPaints)
            Notify(GWM_PaintRequest, 0);
        else
            Paint();
        // The default procedure validates the update region, so WM_PAINT does not keep coming back
        // when the parent does the painting.
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEMOVE:
        // A press takes the focus, so this test keeps the drag cursor from turning back into an
        // arrow at the first move.
        if (GetFocus() != hWnd)
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        GuiRedrawOnly(hWnd);
        break;
    case WM_LBUTTONDOWN:
        OnLeftDown();
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        if (lpDraggedKey)
        {
            POINT kCursor;
            GetCursorPos(&kCursor);
            // The drop's receiver asks which key was dropped.
            Notify(GWM_Dropped, reinterpret_cast<LPARAM>(WindowFromPoint(kCursor)));
            // Cleared only after Notify has returned, since GetSelectedKey has to give the dragged
            // key while the parent handles the drop.
            lpDraggedKey = nullptr;
        }
        GuiRedrawOnly(hWnd);
        break;
    case WM_LBUTTONDBLCLK:
        OnReport(GWM_DoubleClick);
        break;
    case WM_RBUTTONUP:
        OnReport(GWM_RightClick);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        GuiRedrawOnly(hWnd);
        break;
    case WM_MOUSEWHEEL:
        if (CGui_Scrollbar* lpBar = GetScrollbar(0))
        {
            if (GET_WHEEL_DELTA_WPARAM(qwParam) < 0)
                lpBar->PageDown();
            else
                lpBar->PageUp();
        }
        break;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
