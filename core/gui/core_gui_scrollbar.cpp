/*
 * Turns clicks and drags into a list position or into one or two values, and reports the result to
 * the parent window. The scroll bar keeps its state as item counts: arrow clicks, paging calls and
 * thumb drops change dwCurrent, and Layout derives the thumb's place from the counts when WM_SIZE
 * arrives; a drop runs the same proportion backwards. The slider has no child windows: a button
 * press picks the part to drag and captures the mouse, moves turn pixels into values, and release
 * or loss of capture ends the drag.
 */
#include "core_gui_scrollbar.h"

#include <windowsx.h>

#include "core_gui.h"
#include "core_gui_internal.h"

// ---------------------------------------------------------------------------
// CGui_Scrollbar
// ---------------------------------------------------------------------------
CGui_Scrollbar::CGui_Scrollbar()
    : dwNumItems(0), dwPageSize(0), dwCurrent(0), dwStep(1), iButtonSize(18), bVertical(1)
{
}

CGui_Scrollbar::~CGui_Scrollbar() {}

Result CGui_Scrollbar::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_Scrollbar: failed to create window") != Res_Ok)
        return Res_Error;
    // Indexed by button id. The arrow entries are the vertical pair; SetVertical, called after the
    // loop once the buttons exist, sets them again for the stored orientation.
    const unsigned long dwIcons[3] = {3, 0xFFFFFFFF, 2};
    for (unsigned long i = ButtonStart; i <= ButtonEnd; ++i)
    {
        CGui_Button* lpButton = AddControlToWindow<CGui_Button>(this, i, ButtonRender, 0);
        // Create still succeeds without this button, but Layout then places none of the children,
        // because it needs all three.
        if (!lpButton)
            continue;
        lpButton->SetText(L"");
        lpButton->SetTextColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        lpButton->SetBackColor(CMath_Color(219.0f / 255.0f, 213.0f / 255.0f, 117.0f / 255.0f, 0.0f));
        lpButton->SetIcon(dwIcons[i]);
        // The thumb drags itself, so its own position is what OnThumbDragged reads back after the
        // drop.
        if (i == ButtonThumb)
            lpButton->SetDragWindow(lpButton);
    }
    SetVertical(bVertical);
    RefreshSize();
    return Res_Ok;
}

int CGui_Scrollbar::GetTrackLength() const
{
    // The 4 is a 2-pixel margin outside each arrow: a bar 240 long with 18-pixel buttons has a
    // track of 240 - 36 - 4 = 200.
    return (bVertical ? iHeight : iWidth) - 2 * iButtonSize - 4;
}

void CGui_Scrollbar::Layout()
{
    CGui_Window* lpStart = GetControl(ButtonStart);
    CGui_Window* lpThumb = GetControl(ButtonThumb);
    CGui_Window* lpEnd = GetControl(ButtonEnd);
    if (!lpStart || !lpThumb || !lpEnd)
        return;
    int iAcross = (bVertical ? iWidth : iHeight) - 4;
    int iAlong = bVertical ? iHeight : iWidth;
    long long L = GetTrackLength();
    long long iOffset = 0, iLength = L;
    if (dwPageSize < dwNumItems && L > 0)
    {
        // The page is below the item count here, so neither divisor is zero. With a track of 200,
        // 100 items, a page of 25 and position 30, the thumb is 25 * 200 / 100 = 50 long and
        // starts (200 - 50) * 30 / 75 = 60 into the track. At the last position, 75, the offset is
        // 150 and the thumb ends flush with the track.
        long long T = static_cast<long long>(dwPageSize) * L / static_cast<long long>(dwNumItems);
        iOffset = (L - T) * static_cast<long long>(dwCurrent) / static_cast<long long>(dwNumItems - dwPageSize);
        iLength = T;
    }
    int iTrackStart = iButtonSize + 2;
    // Maps along and across to x and y, so the arithmetic above serves both orientations.
    auto Place = [&](CGui_Window* lpWindow, int iAlongPos, int iAlongSize) {
        if (bVertical)
            lpWindow->SetPosition(2, iAlongPos, iAcross, iAlongSize);
        else
            lpWindow->SetPosition(iAlongPos, 2, iAlongSize, iAcross);
    };
    Place(lpStart, 2, iButtonSize);
    Place(lpEnd, iAlong - iButtonSize - 2, iButtonSize);
    if (L <= 0)
    {
        lpThumb->Hide();
        return;
    }
    Place(lpThumb, iTrackStart + static_cast<int>(iOffset), static_cast<int>(iLength));
    CGui_Button* lpThumbButton = static_cast<CGui_Button*>(lpThumb);
    if (bVertical)
        lpThumbButton->SetDragRect(TRectangle<int>(2, iTrackStart, iAcross, static_cast<int>(L)));
    else
        lpThumbButton->SetDragRect(TRectangle<int>(iTrackStart, 2, static_cast<int>(L), iAcross));
}

// SendMessageW returns only after the parent has handled the message, so callers store dwCurrent
// first. Anything the parent sets from its handler is in place when the caller goes on to Resize.
void CGui_Scrollbar::Notify()
{
    if (HWND hParent = ::GetParent(hWnd))
        SendMessageW(hParent, GWM_Changed, dwID, 0);
}

// Leaves dwCurrent as it is; after shrinking the range, SetCurrent is what brings the position
// back within it.
Result CGui_Scrollbar::SetNumItems(unsigned long n)
{
    dwNumItems = n;
    Resize();
    return Res_Ok;
}

Result CGui_Scrollbar::SetPageSize(unsigned long n)
{
    dwPageSize = n;
    Resize();
    return Res_Ok;
}

// Sends no GWM_Changed, unlike the paging calls and the user's own actions.
Result CGui_Scrollbar::SetCurrent(unsigned long dwPosition)
{
    dwCurrent = dwPosition;
    // With 100 items and a page of 25, a request for 90 becomes 75. The sum is taken in 64 bits so
    // that a huge position cannot wrap round and pass as a small one.
    if (dwPageSize >= dwNumItems)
        dwCurrent = 0;
    else if (static_cast<unsigned long long>(dwCurrent) + dwPageSize >= dwNumItems)
        dwCurrent = dwNumItems - dwPageSize;
    Resize();
    return Res_Ok;
}

Result CGui_Scrollbar::PageUp()
{
    // Comparing before subtracting keeps the unsigned value from wrapping: position 3 with step 5
    // gives 0.
    dwCurrent = dwCurrent > dwStep ? dwCurrent - dwStep : 0;
    Notify();
    Resize();
    return Res_Ok;
}

Result CGui_Scrollbar::PageDown()
{
    // With 100 items, a page of 25 and step 10, position 60 moves to 70, while 70 would reach 105
    // and so stops at 75.
    if (static_cast<unsigned long long>(dwCurrent) + dwStep + dwPageSize >= dwNumItems)
        dwCurrent = LastPosition();
    else
        dwCurrent += dwStep;
    Notify();
    Resize();
    return Res_Ok;
}

Result CGui_Scrollbar::SetVertical(int bNewVertical)
{
    // Pass exactly 1 for vertical: the icons below test for 1, the layout for any nonzero value.
    bVertical = bNewVertical;
    CGui_Button* lpStart = static_cast<CGui_Button*>(GetControl(ButtonStart));
    CGui_Button* lpEnd = static_cast<CGui_Button*>(GetControl(ButtonEnd));
    if (lpStart)
        lpStart->SetIcon(bVertical == 1 ? 3 : 35);
    if (lpEnd)
        lpEnd->SetIcon(bVertical == 1 ? 2 : 34);
    Resize();
    Redraw();
    return Res_Ok;
}

void CGui_Scrollbar::OnThumbDragged()
{
    CGui_Window* lpThumb = GetControl(ButtonThumb);
    long long L = GetTrackLength();
    if (!lpThumb || L <= 0)
        return;
    if (dwPageSize >= dwNumItems)
        dwCurrent = 0;
    else
    {
        // Inverts Layout, so the divisor is the track less the thumb. With the track of 200, 100
        // items and a page of 25, a thumb at 80 is 60 pixels into the track, and 75 * 60 / 150
        // gives position 30.
        long long iDivisor = L - L * static_cast<long long>(dwPageSize) / static_cast<long long>(dwNumItems);
        long long iPixels = (bVertical ? lpThumb->GetY() : lpThumb->GetX()) - iButtonSize - 2;
        if (iDivisor <= 0)
            return;
        long long iPosition = static_cast<long long>(dwNumItems - dwPageSize) * iPixels / iDivisor;
        dwCurrent = static_cast<unsigned long>(Clamp<long long>(iPosition, 0, LastPosition()));
    }
    Notify();
    Resize();
}

int CGui_Scrollbar::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_SIZE:
        Layout();
        break;
    // The sender's button id arrives in wParam. A click from the thumb leaves the position alone
    // but still notifies the parent.
    case GWM_Click:
        if (qwParam == ButtonStart)
            dwCurrent = dwCurrent > dwStep ? dwCurrent - dwStep : 0;
        else if (qwParam == ButtonEnd)
            dwCurrent = static_cast<unsigned long>(
                Min<unsigned long long>(static_cast<unsigned long long>(dwCurrent) + dwStep, LastPosition()));
        Notify();
        Resize();
        break;
    case GWM_Dropped:
        if (qwParam == ButtonThumb)
            OnThumbDragged();
        break;
    case WM_PAINT:
    {
        HDC hWindowDC = nullptr;
        if (lpTheme && lpTheme->BeginScene(hWnd, &hWindowDC) == Res_Ok)
        {
            RefreshSize();
            lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
            lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
            lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
            lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (GetFocus() != hWnd)
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        break;
    default:
        break;
    }
    // Handled messages come here too. For WM_PAINT the default handling validates the update
    // region, even when there was no theme to draw with.
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}

// ---------------------------------------------------------------------------
// CGui_Slider
// ---------------------------------------------------------------------------
int CGui_Slider::siDragPart = 0;
// Pointer distance from the centre of the grabbed handle; for a range drag, from the centre of the
// upper handle, hence negative.
int CGui_Slider::siGrabOffset = 0;
// Upper minus lower value when the range was grabbed, held constant while it moves.
int CGui_Slider::siRangeWidth = 0;
int CGui_Slider::sbDragRunning = 0;

CGui_Slider::CGui_Slider() : iLower(50), iUpper(100), iMin(0), iMax(100), iBorder(5), bDragging(0) {}

CGui_Slider::~CGui_Slider()
{
    // Only the slider being dragged resets the shared state, so destroying an idle one leaves
    // another's drag running.
    if (bDragging)
        sbDragRunning = siDragPart = 0;
}

Result CGui_Slider::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_Slider: failed to create window");
}

// Guards both divisions: HandleOffset divides by the value range, DragTo by the pixel span.
bool CGui_Slider::HasScale() const { return iMax != iMin && iWidth - 2 * iBorder - 2 > 0; }

// iBorder is half a handle's width. With width 212, border 5 and range 0 to 100, the span is 200,
// so value 50 gives 100 and the handle is drawn from 101.
int CGui_Slider::HandleOffset(int iValue) const
{
    if (!HasScale())
        return 0;
    float fSpan = static_cast<float>(iWidth - 2 * iBorder - 2);
    return static_cast<int>(static_cast<float>(iValue - iMin) * fSpan / static_cast<float>(iMax - iMin));
}

void CGui_Slider::DrawHandle(HDC hDC, int x)
{
    // Saving and restoring the DC takes the theme's pens out of the back buffer again. The null
    // brush leaves the handle's inside showing the background.
    int iSaved = SaveDC(hDC);
    SelectObject(hDC, GetStockObject(NULL_BRUSH));
    if (CGui_Pen* lpPen = lpTheme->GetPen(3))
        SelectObject(hDC, lpPen->GetPen());
    Rectangle(hDC, x, 3, x + 2 * iBorder, iHeight - 3);
    if (CGui_Pen* lpPen = lpTheme->GetPen(11))
        SelectObject(hDC, lpPen->GetPen());
    Rectangle(hDC, x + 1, 4, x + 2 * iBorder - 1, iHeight - 4);
    RestoreDC(hDC, iSaved);
}

void CGui_Slider::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    int U = HandleOffset(iUpper) + 1, D = HandleOffset(iLower) + 1;
    if (dwFlags & GSF_Range)
        DrawHandle(hBack, D);
    DrawHandle(hBack, U);
    if (!(dwFlags & GSF_NoFillBar))
    {
        // The bar runs from the lower handle's right edge, or from the left frame without a range,
        // to the upper handle. Handles that touch or overlap leave no bar.
        int x0 = (dwFlags & GSF_Range) ? D + 2 * iBorder : 1;
        CMath_Color kFill(0.0f, 0.0f, 0.2f, 1.0f);
        if (U > x0)
            lpTheme->RenderBackground(nullptr, GRF_BackColor, x0, iHeight / 2 - 2, U - x0, 5, &kFill);
    }
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

// The upper handle is tested first and wins where the two overlap. A press that hits no part
// starts no drag and takes no capture.
void CGui_Slider::StartDrag(int x)
{
    int iUp = HandleOffset(iUpper), iDown = HandleOffset(iLower);
    bool bRange = (dwFlags & GSF_Range) != 0;
    int iPart = 0;
    if (iUp + 1 < x && x < iUp + 2 * iBorder + 1)
    {
        iPart = 1;
        siGrabOffset = x - iUp - iBorder - 1;
    }
    else if (bRange && iDown + 1 < x && x < iDown + 2 * iBorder + 1)
    {
        iPart = 2;
        siGrabOffset = x - iBorder - iDown - 1;
    }
    else if (bRange && !(dwFlags & GSF_NoFillBar) && iDown + 2 * iBorder + 1 <= x && x < iUp + 1)
    {
        iPart = 3;
        siRangeWidth = iUpper - iLower;
        siGrabOffset = x - iUp - iBorder - 1;
    }
    if (!iPart)
        return;
    siDragPart = iPart;
    sbDragRunning = 1;
    bDragging = 1;
    hwndPreviousCapture = SetCapture(hWnd);
}

void CGui_Slider::DragTo(int x)
{
    int iValue = iMin;
    if (HasScale())
    {
        // Exact inverse of the grab: with the upper handle at offset 200 and a press at 208, the
        // grab offset is 2, and (208 - 5 - 2 - 1) * 100 / 200 = 100, so the value does not jump
        // before the mouse moves.
        double V = static_cast<double>(x - iBorder - siGrabOffset - 1) * static_cast<double>(iMax - iMin) /
                   static_cast<double>(iWidth - 2 * iBorder - 2);
        int iOffset = static_cast<int>(V);
        iValue = iOffset < 0 ? iMin : iMin + iOffset;
        iValue = Clamp(iValue, Min(iMin, iMax), Max(iMin, iMax));
    }
    bool bRange = (dwFlags & GSF_Range) != 0;
    if (siDragPart == 1)
        iUpper = bRange ? Max(iValue, iLower) : iValue;
    else if (siDragPart == 2)
        iLower = bRange ? Min(iValue, iUpper) : iValue;
    else if (siDragPart == 3)
    {
        // The upper value leads and is already held to the maximum. If the lower one falls below
        // the minimum, both shift up to keep the width: width 50 with upper at 30 gives -20,
        // corrected to 0 and 50.
        iUpper = iValue;
        iLower = iUpper - siRangeWidth;
        if (iLower < iMin)
        {
            iLower = iMin;
            iUpper = iMin + siRangeWidth;
        }
    }
    if (HWND hParent = ::GetParent(hWnd))
        SendMessageW(hParent, GWM_Changed, dwID, 0);
}

void CGui_Slider::EndDrag()
{
    // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back to this window at once;
    // the handler then finds no drag to cancel.
    bDragging = 0;
    sbDragRunning = 0;
    siDragPart = 0;
    ReleaseCapture();
    if (hwndPreviousCapture && IsWindow(hwndPreviousCapture))
        SetCapture(hwndPreviousCapture);
    if (IsMouseOver())
        if (HWND hParent = ::GetParent(hWnd))
            SendMessageW(hParent, GWM_Click, dwID, 0);
}

int CGui_Slider::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_PAINT:
        Paint();
        break;
    case WM_LBUTTONDOWN:
        // Hit testing depends on iWidth, so the size is brought up to date first.
        RefreshSize();
        StartDrag(GET_X_LPARAM(qlParam));
        ForceRedraw();
        break;
    case WM_MOUSEMOVE:
        if (HWND hParent = ::GetParent(hWnd))
            SendMessageW(hParent, GWM_MouseOver, dwID, 0);
        // Under capture the pointer may leave the window; the signed x then goes negative and
        // DragTo yields the minimum.
        if (bDragging && sbDragRunning && GetCapture() == hWnd)
            DragTo(GET_X_LPARAM(qlParam));
        ForceRedraw();
        break;
    case WM_LBUTTONUP:
        if (GetCapture() == hWnd)
        {
            EndDrag();
            ForceRedraw();
        }
        break;
    case WM_CAPTURECHANGED:
        // lParam is the window gaining the capture. Losing it to another window ends the drag
        // without a GWM_Click, and the values stay where the last move put them.
        if (bDragging && reinterpret_cast<HWND>(qlParam) != hWnd)
            bDragging = sbDragRunning = siDragPart = 0;
        break;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
