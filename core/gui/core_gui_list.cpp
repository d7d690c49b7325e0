/*
 * Implements two controls: a list of equally high text rows with one selected row, and a scrolled
 * stack of groups that open and close over child windows. Both draw into the theme's back buffer
 * between BeginScene and Present. In the container, Layout sets the scroll range and moves the
 * child windows, while Paint draws headers and labels around them. GetContentHeight, Layout, Paint
 * and OnLeftDown walk the groups with the same header, border and spacing sums, so a change to one
 * walk must be made in all four, or clicks, labels and windows drift apart.
 */
#include "core_gui_list.h"

#include <windowsx.h>

#include "core_gui.h"
#include "core_gui_internal.h"

// ---------------------------------------------------------------------------
// CGui_List
// ---------------------------------------------------------------------------
CGui_List::CGui_List() : dwSelected(0xFFFFFFFF), dwLineHeight(22) {}

CGui_List::~CGui_List() {}

Result CGui_List::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_List: failed to create window");
}

// Null text gives an empty row. Nothing is redrawn here, so the caller has to trigger a repaint to
// show the row.
Result CGui_List::AddLine(const wchar_t* lpText)
{
    CSys_String* lpLine = kLines.Add();
    if (!lpLine)
        return Res_Error;
    *lpLine = lpText ? lpText : L"";
    return Res_Ok;
}

void CGui_List::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    int h = static_cast<int>(dwLineHeight);
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    if (dwSelected != 0xFFFFFFFF)
    {
        // RestoreDC below puts the former brush and pen back, so hFill is no longer selected when
        // DeleteObject frees it. The pen comes from the theme and is not deleted.
        int iSaved = SaveDC(hBack);
        HBRUSH hFill = CreateSolidBrush(RGB(128, 128, 255));
        SelectObject(hBack, hFill);
        if (CGui_Pen* lpPen = lpTheme->GetPen(0))
            SelectObject(hBack, lpPen->GetPen());
        // 64-bit, as a large row index times the height can exceed an int; the check against
        // iHeight makes the later casts fit. Row 3 at height 22 fills y 66 to 88.
        long long qwTop = static_cast<long long>(dwSelected) * h;
        if (qwTop < iHeight)
            Rectangle(hBack, 0, static_cast<int>(qwTop), iWidth, static_cast<int>(qwTop + h));
        RestoreDC(hBack, iSaved);
        DeleteObject(hFill);
    }
    // Drawn after the selection bar, so the image lies over it and the text over both.
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    CGui_Font* lpFont = lpTheme->GetFont(0);
    // Lines below the window cost nothing.
    for (unsigned long i = 0; i < kLines.GetNumItems() && h > 0 && static_cast<long long>(i) * h < iHeight; ++i)
    {
        // The loop condition keeps this product below iHeight: 100 pixels at height 22 draw rows 0
        // to 4, the last at y 88. A height of 0 draws no rows instead of stacking all of them at y
        // 0.
        int y = static_cast<int>(i) * h;
        lpTheme->RenderBorder(nullptr, dwRender, 0, y, iWidth, h);
        if (!lpFont)
            continue;
        if (i == dwSelected)
            lpFont->SetColor(255, 255, 255);
        else
            lpFont->SetColor(0, 0, 0);
        lpFont->Write(hBack, kLines[i]->Get(), dwRender, 7, y, iWidth - 12, h);
    }
    // The colour stays set on the theme's font object, so black is put back for whoever draws with
    // it next.
    if (lpFont)
        lpFont->SetColor(0, 0, 0);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_List::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    // Leaves through DefWindowProcW, which validates the update region; returning here instead
    // could make Windows send WM_PAINT again and again.
    case WM_PAINT:
        Paint();
        break;
    // Reports the background as erased. DefWindowProcW can cause this message after Paint has
    // drawn, and a real erase would then wipe the picture.
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
    {
        // The parent gets the former selection in the message, sent even if the same row is hit
        // again; dwSelected already holds the new one by then. At height 22, y 50 selects row 2,
        // or clears the selection if there are just two rows.
        unsigned long dwPrevious = dwSelected;
        dwSelected = 0xFFFFFFFF;
        unsigned long y = static_cast<unsigned long>(HIWORD(qlParam));
        if (dwLineHeight && y / dwLineHeight < kLines.GetNumItems())
            dwSelected = y / dwLineHeight;
        HWND hParent = lpParent ? lpParent->GetHwnd() : hOutsideParent;
        SendMessageW(hParent, GWM_Changed, dwID, static_cast<LPARAM>(dwPrevious));
        SetFocus(hWnd);
        ForceRedraw();
        break;
    }
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}

// ---------------------------------------------------------------------------
// CGui_ListContainer
// ---------------------------------------------------------------------------
CGui_ListContainer::CGui_ListContainer()
    : iVerticalSpacing(2), iLeftInset(50), iRightInset(0), iTopBorder(5), iBottomBorder(5)
{
}

CGui_ListContainer::~CGui_ListContainer() {}

Result CGui_ListContainer::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_ListContainer: failed to create window") != Res_Ok)
        return Res_Error;
    // A missing scrollbar does not fail Create: the other methods test for null and then work
    // unscrolled.
    if (CGui_Scrollbar* lpBar = AddScrollbar(ScrollbarID, 0x7901, 0))
    {
        lpBar->SetStep(10);
        lpBar->SetTextColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        lpBar->SetBackColor(CMath_Color(0.078f, 0.235f, 0.078f, 1.0f));
    }
    return Res_Ok;
}

Result CGui_ListContainer::AddGroup(int bOpen, unsigned long dwIcon, const wchar_t* lpTitle)
{
    SGroup* lpGroup = kGroups.Add();
    if (!lpGroup)
        return Res_Error;
    lpGroup->bOpen = bOpen;
    lpGroup->dwIcon = dwIcon;
    lpGroup->kTitle = lpTitle ? lpTitle : L"";
    return Res_Ok;
}

// Needs an earlier AddGroup, else returns Res_Error. A null window makes a row with just a label
// that still takes up its height. The window is placed when Layout next runs.
Result CGui_ListContainer::AddItemToLastGroup(int iItemHeight, CGui_Window* lpWindow, const wchar_t* lpLabel,
                                              int iLeftIndent, int iRightIndent)
{
    SGroup* lpGroup = kGroups.GetLast();
    if (!lpGroup)
        return Res_Error;
    SItemInGroup* lpItem = lpGroup->kItems.Add();
    if (!lpItem)
        return Res_Error;
    lpItem->iHeight = iItemHeight;
    lpItem->lpWindow = lpWindow;
    lpItem->kLabel = lpLabel ? lpLabel : L"";
    lpItem->iLeftIndent = iLeftIndent;
    lpItem->iRightIndent = iRightIndent;
    return Res_Ok;
}

// An open group with two items 20 high adds, with the default borders and spacing, 5 + 5 + 2 x (20
// + 2) = 54 to its header; a closed one adds the header alone.
unsigned long CGui_ListContainer::GetContentHeight()
{
    long long qwHeight = 0;
    for (unsigned long g = 0; g < kGroups.GetNumItems(); ++g)
    {
        SGroup* lpGroup = kGroups[g];
        qwHeight += HeaderHeight;
        if (!lpGroup->bOpen)
            continue;
        qwHeight += iTopBorder + iBottomBorder;
        for (unsigned long i = 0; i < lpGroup->kItems.GetNumItems(); ++i)
            qwHeight += lpGroup->kItems[i]->iHeight + iVerticalSpacing;
    }
    // Item heights are signed and unchecked, so the sum is brought into the range of the
    // scrollbar's unsigned count.
    return qwHeight < 0 ? 0 : qwHeight > 0xFFFFFFFFll ? 0xFFFFFFFFul : static_cast<unsigned long>(qwHeight);
}

void CGui_ListContainer::Layout(bool bRestorePosition)
{
    CGui_Scrollbar* lpBar = GetScrollbar(ScrollbarID);
    long long y = 0;
    if (lpBar)
    {
        // Read before the range and page size change, so that a resize can put it back afterwards.
        unsigned long dwPosition = lpBar->GetCurrent();
        lpBar->SetNumItems(GetContentHeight());
        lpBar->SetPageSize(static_cast<unsigned long>(iHeight > 0 ? iHeight : 0));
        if (bRestorePosition)
            lpBar->SetCurrent(dwPosition);
        lpBar->SetPosition(iWidth - 22, 2, 21, iHeight - 4);
        lpBar->ForceRedraw();
        // Read again from the bar, so the windows follow the position it really holds. At position
        // 100 the first header starts at y -100.
        y = -static_cast<long long>(lpBar->GetCurrent());
    }
    for (unsigned long g = 0; g < kGroups.GetNumItems(); ++g)
    {
        SGroup* lpGroup = kGroups[g];
        y += HeaderHeight;
        if (lpGroup->bOpen)
            y += iTopBorder;
        for (unsigned long i = 0; i < lpGroup->kItems.GetNumItems(); ++i)
        {
            SItemInGroup* lpItem = lpGroup->kItems[i];
            // Items of a closed group take no height, so y stays put; their windows must be hidden
            // or they would remain over the groups that move up.
            if (!lpGroup->bOpen)
            {
                if (lpItem->lpWindow)
                    lpItem->lpWindow->Hide();
                continue;
            }
            if (lpItem->lpWindow)
            {
                lpItem->lpWindow->Show();
                // At width 400 with default insets and no indents this gives 400 - 50 - 24 = 326,
                // ending at x 376, just left of the bar at 378.
                lpItem->lpWindow->SetPosition(iLeftInset + lpItem->iLeftIndent, static_cast<int>(y),
                                              iWidth - lpItem->iRightIndent - lpItem->iLeftIndent - iRightInset -
                                                  iLeftInset - 24,
                                              lpItem->iHeight);
            }
            y += lpItem->iHeight + iVerticalSpacing;
        }
        if (lpGroup->bOpen)
            y += iBottomBorder;
    }
    ForceRedraw();
}

void CGui_ListContainer::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    CGui_Scrollbar* lpBar = GetScrollbar(ScrollbarID);
    long long y = lpBar ? -static_cast<long long>(lpBar->GetCurrent()) : 0;
    CMath_Color kHeader(201.0f / 255.0f, 195.0f / 255.0f, 133.0f / 255.0f, 0.0f);
    CGui_Font* lpFont = lpTheme->GetFont(0);
    for (unsigned long g = 0; g < kGroups.GetNumItems() && y < iHeight; ++g)
    {
        SGroup* lpGroup = kGroups[g];
        int t = static_cast<int>(y);
        // A header wholly above the window is not drawn, but y still advances so that later groups
        // land correctly.
        if (y + HeaderHeight > 0)
        {
            lpTheme->RenderBackground(nullptr, dwRender, 2, t + 1, iWidth - 26, 18, &kHeader);
            lpTheme->RenderBorder(nullptr, 0xF800, 2, t + 1, iWidth - 26, 20);
            lpTheme->RenderIcon(nullptr, lpGroup->bOpen ? 5 : 4, 10, t);
            // 0xFFFFFFFF stands for a group without an icon.
            if (lpGroup->dwIcon != 0xFFFFFFFF)
                lpTheme->RenderIcon(nullptr, lpGroup->dwIcon, 30, t);
            if (lpFont)
            {
                lpFont->SetColor(0, 0, 0);
                lpFont->Write(hBack, lpGroup->kTitle.Get(), GRF_AlignLeft, 50, t, iWidth - 70, 20);
            }
        }
        y += HeaderHeight;
        if (!lpGroup->bOpen)
            continue;
        y += iTopBorder;
        for (unsigned long i = 0; i < lpGroup->kItems.GetNumItems() && y < iHeight; ++i)
        {
            SItemInGroup* lpItem = lpGroup->kItems[i];
            // With the default inset of 50 the label is right-aligned in the first 40 pixels,
            // leaving a gap of 10 before the item's window.
            if (lpFont && y + lpItem->iHeight > 0)
                lpFont->Write(hBack, lpItem->kLabel.Get(), GRF_AlignRight, 0, static_cast<int>(y), iLeftInset - 10,
                              20);
            y += lpItem->iHeight + iVerticalSpacing;
        }
        y += iBottomBorder;
    }
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

void CGui_ListContainer::OnLeftDown(int x, int y)
{
    SetFocus(hWnd);
    // Capture brings the button-up here even if the mouse leaves the window; the former holder is
    // kept to get it back then.
    hwndPreviousCapture = SetCapture(hWnd);
    CGui_Scrollbar* lpBar = GetScrollbar(ScrollbarID);
    long long t = lpBar ? -static_cast<long long>(lpBar->GetCurrent()) : 0;
    for (unsigned long g = 0; g < kGroups.GetNumItems(); ++g)
    {
        SGroup* lpGroup = kGroups[g];
        if (0 <= x && x <= iWidth - 20 && t <= y && y < t + HeaderHeight)
        {
            // Toggling changes the heights below this header, so t no longer fits the later groups
            // and the walk has to end here.
            lpGroup->bOpen = !lpGroup->bOpen;
            Resize();
            break;
        }
        t += HeaderHeight;
        if (!lpGroup->bOpen)
            continue;
        t += iTopBorder + iBottomBorder;
        for (unsigned long i = 0; i < lpGroup->kItems.GetNumItems(); ++i)
            t += lpGroup->kItems[i]->iHeight + iVerticalSpacing;
    }
    ForceRedraw();
}

int CGui_ListContainer::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_SIZE:
    case GWM_Changed:
        // A resize restores the former scroll position; GWM_Changed takes the one the bar now has.
        Layout(uMessage == WM_SIZE);
        return 1;
    case WM_PAINT:
        // With this flag the parent is asked to do the drawing, and SendMessageW returns once it
        // has handled the request.
        if (dwRender & GRF_ParentPaints)
            SendMessageW(lpParent ? lpParent->GetHwnd() : hOutsideParent, GWM_PaintRequest, dwID, 0);
        else
            Paint();
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONDOWN:
        OnLeftDown(GET_X_LPARAM(qlParam), GET_Y_LPARAM(qlParam));
        break;
    case WM_LBUTTONUP:
        // Capture is released before it goes back to another window that held it. The parent hears
        // of a click just when the button comes up over the control.
        ReleaseCapture();
        if (hwndPreviousCapture && hwndPreviousCapture != hWnd)
            SetCapture(hwndPreviousCapture);
        hwndPreviousCapture = nullptr;
        if (IsMouseOver())
            SendMessageW(lpParent ? lpParent->GetHwnd() : hOutsideParent, GWM_Click, dwID, 0);
        break;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
