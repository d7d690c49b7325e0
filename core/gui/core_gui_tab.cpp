/*
 * Draws a row of tab headers and switches between the pages that belong to them. A click on a
 * header changes the current index in the tab line and sends GWM_Changed to its parent; CGui_Tab
 * answers by activating that page and then sends GWM_Changed on under its own id. The current
 * index is held by the tab line alone, and Layout reads it to decide which page to place and show.
 * Painting goes to the theme's shared back buffer, which is copied to the window at the end.
 */
#include "core_gui_tab.h"

#include <windowsx.h>

#include "core_gui.h"
#include "core_gui_internal.h"

// ---------------------------------------------------------------------------
// CGui_TabLine
// ---------------------------------------------------------------------------
CGui_TabLine::CGui_TabLine() : dwFirstVisible(0), dwCurrent(0), bVertical(0) {}

CGui_TabLine::~CGui_TabLine() {}

Result CGui_TabLine::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // The base version is named because CGui_TabLine::Destroy only returns Res_Ok.
    CGui_Window::Destroy();
    dwID = dwNewID;
    dwRender = dwNewRender;
    dwFlags = dwNewFlags;
    // For a child window CW_USEDEFAULT gives position and size zero, so the line has no extent
    // until its owner places it.
    hWnd = CreateWindowExW(0, gszGuiWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetCreationParent(), nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (!hWnd)
    {
        GuiLog(Log_Error, L"Core::CGui_TabLine: failed to create window (%d)", static_cast<int>(GetLastError()));
        return Res_Error;
    }
    AttachCreatedWindow(true);
    kCurrentBrush.Create(206, 206, 206);
    Resize();
    return Res_Ok;
}

Result CGui_TabLine::AddTab(const wchar_t* lpText, int iIcon, int iTabWidth)
{
    STabData* lpTab = kTabs.Add();
    if (!lpTab)
        return Res_Error;
    lpTab->kText = lpText ? lpText : L"";
    lpTab->dwIcon = static_cast<unsigned long>(iIcon);
    lpTab->iWidth = iTabWidth;
    if (iTabWidth == -1)
    {
        CGui_Font* lpFont = lpTheme ? lpTheme->GetFont(6) : nullptr;
        TRectangle<int> kBox(0, 0, 0, 0);
        if (lpFont && lpTheme->GetBackDC())
            lpFont->Write(lpTheme->GetBackDC(), lpTab->kText.Get(), 0, 0, 0, 2000, 2000, &kBox);
        lpTab->iWidth = kBox.width + 39;
    }
    return Res_Ok;
}

void CGui_TabLine::_RenderTab(unsigned long dwIndex, int iLeft)
{
    STabData* lpTab = kTabs.Get(dwIndex);
    if (!lpTab || iLeft + lpTab->iWidth > iWidth - 40)
        return;
    HDC hBack = lpTheme->GetBackDC();
    // The tab directly before the current one gets no border here.
    if (dwIndex + 1 != dwCurrent)
        lpTheme->RenderBorder(nullptr, 0x4300, iLeft, 3, lpTab->iWidth, iHeight - 3);
    int iTop = iHeight - 22;
    if (dwIndex == dwCurrent)
    {
        HBRUSH hOldBrush = kCurrentBrush.Activate(hBack);
        CGui_Pen* lpPen = lpTheme->GetPen(2);
        HPEN hOldPen = lpPen ? lpPen->Activate(hBack) : nullptr;
        if (bVertical)
            Rectangle(hBack, iLeft, iHeight - 27, iLeft + lpTab->iWidth, iHeight);
        else
            RoundRect(hBack, iLeft, iHeight - 24, iLeft + lpTab->iWidth, iHeight + 3, 3, 3);
        if (lpPen)
            lpPen->Deactivate(hBack, hOldPen);
        kCurrentBrush.Deactivate(hBack, hOldBrush);
        // Icon and text of the current tab sit 2 pixels higher than those of the others.
        iTop = iHeight - 24;
    }
    if (lpTab->dwIcon != 0xFFFFFFFF)
        lpTheme->RenderIcon(nullptr, lpTab->dwIcon, iLeft + 4, iTop + 1);
    if (CGui_Font* lpFont = lpTheme->GetFont(6))
    {
        if (dwIndex == dwCurrent)
            lpFont->SetColor(0, 0, 0);
        else
            lpFont->SetColor(100, 100, 100);
        lpFont->Write(hBack, lpTab->kText.Get(), GRF_AlignLeft, iLeft + 27, iTop, iWidth - iLeft - 64, 20);
    }
}

// Once BeginScene has succeeded, the window DC is held until Present releases it, so a new early
// return in between would leak it.
void CGui_TabLine::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    CGui_Pen* lpPen = lpTheme->GetPen(2);
    HPEN hOldPen = lpPen ? lpPen->Activate(hBack) : nullptr;
    lpTheme->RenderBorder(nullptr, bVertical ? 0x800 : 0x1000, 0, 0, iWidth, iHeight);
    if (lpPen)
        lpPen->Deactivate(hBack, hOldPen);
    // Both arrows are 20-pixel icons, and their places must match the areas tested in OnLeftDown.
    lpTheme->RenderIcon(nullptr, 332, iWidth - 40, iHeight - 20);
    lpTheme->RenderIcon(nullptr, 333, iWidth - 20, iHeight - 20);

    // A line narrower than 40 pixels gets an empty clip region instead of one with a negative
    // width.
    HRGN hClip = CreateRectRgn(0, 0, iWidth - 40 > 0 ? iWidth - 40 : 0, iHeight);
    SelectClipRgn(hBack, hClip);
    int x = 1, iCurrentLeft = 0;
    bool bCurrentDrawn = false;
    for (unsigned long i = dwFirstVisible; i < kTabs.GetNumItems() && x < iWidth; ++i)
    {
        _RenderTab(i, x);
        // Remembers where the current tab was drawn. If it is scrolled out to the left the loop
        // does not meet it, and the second drawing is left out.
        if (i == dwCurrent)
        {
            bCurrentDrawn = true;
            iCurrentLeft = x;
        }
        x += kTabs.Get(i)->iWidth;
    }
    // Drawn a second time so that its frame lies over the neighbour that was painted after it.
    if (bCurrentDrawn)
        _RenderTab(dwCurrent, iCurrentLeft);
    // The back buffer DC serves other windows too, so the clip must be taken off again.
    // SelectClipRgn works with a copy, which is why the region can be deleted here.
    SelectClipRgn(hBack, nullptr);
    DeleteObject(hClip);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

// Only the lowest 20 rows react. With a width of 300, x from 261 to 280 scrolls back one tab and
// 281 to 300 scrolls forward one; further left the headers are searched.
void CGui_TabLine::OnLeftDown(int x, int y)
{
    SetFocus(hWnd);
    if (iHeight - 20 < y && y <= iHeight)
    {
        if (iWidth - 40 < x && x <= iWidth - 20)
        {
            if (dwFirstVisible > 0)
                --dwFirstVisible;
        }
        else if (iWidth - 20 < x && x <= iWidth)
        {
            // Stops with the last tab as the first visible one, so scrolling cannot empty the
            // line.
            if (dwFirstVisible + 1 < kTabs.GetNumItems())
                ++dwFirstVisible;
        }
        // Walks the same positions as Paint, starting at 1 from the first visible tab. A change to
        // the tab positions has to be made in both places.
        int iLeft = 1;
        for (unsigned long i = dwFirstVisible; i < kTabs.GetNumItems() && iLeft <= iWidth; ++i)
        {
            int iTabWidth = kTabs.Get(i)->iWidth;
            if (iLeft + iTabWidth <= iWidth - 40 && iLeft <= x && x < iLeft + iTabWidth)
            {
                dwCurrent = i;
                HWND hParent = lpParent ? lpParent->GetHwnd() : hOutsideParent;
                // SendMessageW returns after the parent has handled the change, so a CGui_Tab has
                // already activated the page when the line is redrawn.
                SendMessageW(hParent, GWM_Changed, dwID, 0);
                break;
            }
            iLeft += iTabWidth;
        }
    }
    ForceRedraw();
}

int CGui_TabLine::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_PAINT:
        if (dwRender & GRF_ParentPaints)
        {
            HWND hParent = lpParent ? lpParent->GetHwnd() : hOutsideParent;
            SendMessageW(hParent, GWM_PaintRequest, dwID, 0);
        }
        else
            Paint();
        break;
    case WM_ERASEBKGND:
        // Reports the background as erased, since Paint covers the whole client area; erasing
        // first would flicker.
        return 1;
    case WM_MOUSEMOVE:
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        break;
    case WM_LBUTTONDOWN:
        OnLeftDown(GET_X_LPARAM(qlParam), GET_Y_LPARAM(qlParam));
        break;
    default:
        break;
    }
    // WM_PAINT must come through here as well: Paint draws through GetDC, and it is DefWindowProcW
    // that validates the window. Without it the message would be sent again and again.
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}

// ---------------------------------------------------------------------------
// CGui_Tab
// ---------------------------------------------------------------------------
CGui_Tab::CGui_Tab() : lpTabLine(nullptr) {}

CGui_Tab::~CGui_Tab() {}

Result CGui_Tab::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // Cleared first so that messages arriving during window creation, or calls after a failure,
    // find no tab line and return early.
    lpTabLine = nullptr;
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_Tab: failed to create window") != Res_Ok)
        return Res_Error;
    lpTabLine = AddControlToWindow<CGui_TabLine>(this, TabLineID, 0x1000001, 0);
    if (lpTabLine)
    {
        lpTabLine->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpTabLine->SetBackColor(CMath_Color(203.0f / 255.0f, 205.0f / 255.0f, 210.0f / 255.0f, 0.0f));
    }
    RefreshSize();
    return Res_Ok;
}

CGui_Window* CGui_Tab::AddTab(const wchar_t* lpText, unsigned long dwIcon, unsigned long dwPageRender)
{
    if (!lpTabLine)
        return nullptr;
    lpTabLine->AddTab(lpText, static_cast<int>(dwIcon), -1);
    // The header has been added already, so the count less one is its index: the first page gets
    // id 0.
    CGui_Window* lpPage = AddWindow(lpTabLine->GetNumTabs() - 1, dwPageRender, GWF_Child);
    if (!lpPage || !lpPage->GetHwnd())
        return nullptr;
    lpPage->SetTextColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpPage->SetBackColor(CMath_Color(192.0f / 255.0f, 192.0f / 255.0f, 192.0f / 255.0f, 0.0f));
    if (lpTabLine->GetCurrentTab() != 0)
        lpPage->Hide();
    else
        lpPage->Show();
    return lpPage;
}

Result CGui_Tab::ActivateTab(unsigned long dwIndex)
{
    if (!lpTabLine || dwIndex >= kChildren.GetNumItems())
        return Res_Error;
    // The index has to be stored before Resize, because Layout takes the page to show from it. No
    // GWM_Changed is sent from here; the parent hears of clicks only.
    lpTabLine->SetCurrentTab(dwIndex);
    Resize();
    return Res_Ok;
}

unsigned long CGui_Tab::GetCurrentTab() const
{
    return lpTabLine ? lpTabLine->GetCurrentTab() : 0xFFFFFFFF;
}

Result CGui_Tab::SetVertical(int bNewVertical)
{
    return lpTabLine ? lpTabLine->SetVertical(bNewVertical) : Res_Error;
}

Result CGui_Tab::SetBackColor(CMath_Color kColor)
{
    if (lpTabLine)
        return lpTabLine->SetBackColor(kColor);
    return CGui_Window::SetBackColor(kColor);
}

namespace
{
// Places a child without the synchronous repaint and bit copy of a plain
// SetWindowPos and invalidates it instead: under Wine that call does not
// return for a window beside or above a shown window a Direct3D device
// presents into (the editor's 3D view inside its main tab control).
void PlaceQuietly(CGui_Window* lpWindow, int x, int y, int iWidth, int iHeight)
{
    HWND hWindow = lpWindow->GetHwnd();
    if (!hWindow)
        return;
    SetWindowPos(hWindow, nullptr, x, y, iWidth, iHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS | SWP_DEFERERASE);
    lpWindow->RefreshSize();
    InvalidateRect(hWindow, nullptr, FALSE);
}
} // namespace

// With a height of 300 the line takes rows 0 to 26 and the page 273 rows from y = 27. When
// vertical, the page starts at 0 and the line at 273.
void CGui_Tab::Layout()
{
    if (!lpTabLine)
        return;
    int bVertical = lpTabLine->GetVertical();
    PlaceQuietly(lpTabLine, 0, bVertical ? iHeight - LineHeight : 0, iWidth, LineHeight);
    unsigned long dwCount = kChildren.GetNumItems();
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        CGui_Window* lpPage = GetControl(i);
        // The count includes the tab line, so the loop runs one past the last page id; that number
        // finds no page and is skipped.
        if (!lpPage)
            continue;
        if (i == lpTabLine->GetCurrentTab())
        {
            PlaceQuietly(lpPage, 0, bVertical ? 0 : LineHeight, iWidth, iHeight - LineHeight);
            lpPage->Show();
        }
        else
            lpPage->Hide();
    }
}

int CGui_Tab::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    if (uMessage == WM_SIZE)
        Layout();
    else if (uMessage == GWM_Changed && qwParam == TabLineID && lpTabLine)
    {
        if (ActivateTab(lpTabLine->GetCurrentTab()) == Res_Ok)
        {
            HWND hParent = lpParent ? lpParent->GetHwnd() : hOutsideParent;
            SendMessageW(hParent, GWM_Changed, dwID, 0);
        }
    }
    else if (uMessage == WM_PAINT || uMessage == WM_ERASEBKGND)
        return CGui_Window::HandleMessages(uMessage, qwParam, qlParam);
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
