/*
 * Draws push and colour buttons in the theme's back buffer and turns mouse messages into click and
 * drop notices for the parent window. WM_PAINT runs BeginPaint for the common parts, then the
 * caption is added and Present puts the result on screen. The mouse path changes state and calls
 * ForceRedraw; the next paint works out the hover and pressed looks afresh from the capture and
 * the pointer. Press, move and release belong together, because the press stores the previous
 * capture and the grab point that the later two use.
 */
#include "core_gui_button.h"

#include "core_gui_internal.h"

CGui_Button::CGui_Button()
    : dwIcon(0xFFFFFFFF), lpDragWindow(nullptr), iGrabX(0), iGrabY(0), bCheckBox(0), bPressed(0),
      kDragRect(0, 0, 0, 0), bPressStarted(false)
{
    kTextColor = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
}

CGui_Button::~CGui_Button() {}

Result CGui_Button::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_Button: failed to create window");
}

Result CGui_Button::SetText(const wchar_t* lpText)
{
    kText = lpText ? lpText : L"";
    return Res_Ok;
}

unsigned long CGui_Button::GetOptimalWidth()
{
    CGui_Font* lpFont = lpTheme ? lpTheme->GetFont(7) : nullptr;
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!lpFont || !hDC)
        return 0;
    TRectangle<int> kMeasured(0, 0, 0, 0);
    lpFont->Write(hDC, kText.Get(), dwRender, 0, 0, 2000, 2000, &kMeasured);
    unsigned long dwWidth = static_cast<unsigned long>(kMeasured.width) + 34;
    if (bCheckBox == 1)
        dwWidth += 24;
    // The 34 already includes 24 for an icon. A caption 100 pixels wide gives 110 with neither
    // icon nor check box and 158 with both. At least 10 remain here, so the unsigned subtraction
    // does not wrap.
    if (dwIcon == 0xFFFFFFFF)
        dwWidth -= 24;
    return dwWidth;
}

bool CGui_Button::BeginPaint(SPaint& kPaint, bool bCentreSmallIcon)
{
    if (dwRender & GRF_ParentPaints)
    {
        // SendMessageW returns only after the parent has handled the request. No scene was opened
        // here, so the caller must not call Present.
        if (lpParent && lpParent->GetHwnd())
            SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
        return false;
    }
    kPaint.hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &kPaint.hWindowDC) != Res_Ok)
        return false;
    RefreshSize();
    kPaint.bOver = IsMessagePosOver();
    // Held down by the mouse, which is separate from the member bPressed, the state of the check
    // box.
    kPaint.bPressed = kPaint.bOver && GetCapture() == hWnd ? 1 : 0;
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    // A pressed border flips the bits 0x600 and sets 0x100, so 0x7A04 becomes 0x7D04.
    lpTheme->RenderBorder(nullptr, kPaint.bPressed ? ((dwRender ^ 0x600) | 0x100) : dwRender, 0, 0, iWidth, iHeight);

    bool bIconRight = (dwRender & GRF_IconRight) != 0;
    kPaint.x = (bIconRight ? iWidth - 22 : 2) + (kPaint.bPressed ? 2 : 0);
    kPaint.y = iHeight / 2 - 10 + (kPaint.bPressed ? 2 : 0);
    kPaint.iMargin = 5;
    kPaint.iCaptionWidth = iWidth - 10;
    if (dwIcon != 0xFFFFFFFF)
    {
        int x = kPaint.x, y = kPaint.y;
        // Centres the icon on a very small button: at width 16, x is -2 and the icon is drawn at
        // 0. Only the local copies change, so the layout in kPaint stays as it was.
        if (bCentreSmallIcon && iWidth < 20)
            x = iWidth / 2 - 10;
        if (bCentreSmallIcon && iHeight < 20)
            y = iHeight / 2 - 10;
        lpTheme->RenderIcon(nullptr, dwIcon, x + 2, y);
        kPaint.x += 24;
        kPaint.iMargin = bIconRight ? 5 : 29;
        kPaint.iCaptionWidth -= 24;
    }
    if (bCheckBox == 1)
    {
        lpTheme->RenderIcon(nullptr, GUI_IconCheckOff + (bPressed ? 1 : 0), kPaint.x + 2, kPaint.y);
        if (!bIconRight)
            kPaint.iMargin += 24;
        // With a left icon and a check box, a button 200 pixels wide ends up with margin 53 and
        // caption width 142, which leaves 5 pixels on the right.
        kPaint.iCaptionWidth -= 24;
    }
    return true;
}

void CGui_Button::PaintButton()
{
    SPaint kPaint;
    if (!BeginPaint(kPaint, true))
        return;
    HDC hBack = lpTheme->GetBackDC();
    bool bEnabled = IsEnabled() == 1;
    if (CGui_Font* lpFont = lpTheme->GetFont(7))
    {
        if (!bEnabled)
            lpFont->SetColor(170, 170, 170);
        else if (!kPaint.bOver)
            lpFont->SetColor(GuiChannel(kTextColor.r), GuiChannel(kTextColor.g), GuiChannel(kTextColor.b));
        else
            lpFont->SetColor(51, 153, 255);
        int iShift = kPaint.bPressed ? 2 : 0;
        lpFont->Write(hBack, kText.Get(), dwRender, kPaint.iMargin + iShift, iShift, kPaint.iCaptionWidth, iHeight);
    }
    // DrawFocusRect works by XOR, so it must run once per freshly drawn background; a second call
    // would erase the frame.
    if (bEnabled && (GetWindowLongW(hWnd, GWL_STYLE) & 0x1))
    {
        RECT kFocus{3, 3, iWidth - 3, iHeight - 3};
        DrawFocusRect(hBack, &kFocus);
    }
    lpTheme->Present(hWnd, kPaint.hWindowDC, iWidth, iHeight);
}

// Moves the drag window so that the point grabbed at the press stays under the cursor. The caller
// must have checked lpDragWindow, which is used here without a test.
void CGui_Button::DragTo()
{
    POINT kCursor;
    GetCursorPos(&kCursor);
    kCursor.x -= iGrabX;
    kCursor.y -= iGrabY;
    HWND hDragParent = ::GetParent(lpDragWindow->GetHwnd());
    if (hDragParent)
        ScreenToClient(hDragParent, &kCursor);
    int x = kCursor.x, y = kCursor.y;
    if (kDragRect.width >= 1 && kDragRect.height >= 1)
    {
        // A rectangle at x 0 with width 100 and a button 20 wide keep x within 0 to 80. If the
        // button is wider than the rectangle, the outer Max wins and x is the left edge.
        x = Max(kDragRect.x, Min(x, kDragRect.x + kDragRect.width - iWidth));
        y = Max(kDragRect.y, Min(y, kDragRect.y + kDragRect.height - iHeight));
    }
    lpDragWindow->SetPosition(x, y);
    if (CGui_Window* lpDragParent = lpDragWindow->GetParent())
        lpDragParent->ForceRedraw();
    SendMessageToParent(GWM_Dropped, dwID, 0);
}

Result CGui_Button::HandleMouse(unsigned int uMessage)
{
    switch (uMessage)
    {
    case WM_LBUTTONDOWN:
        hwndPreviousCapture = SetCapture(hWnd);
        bPressStarted = true;
        ForceRedraw();
        if (lpDragWindow && lpDragWindow->GetHwnd())
        {
            POINT kCursor;
            GetCursorPos(&kCursor);
            ScreenToClient(lpDragWindow->GetHwnd(), &kCursor);
            iGrabX = kCursor.x;
            iGrabY = kCursor.y;
        }
        break;
    case WM_MOUSEMOVE:
        ForceRedraw();
        if (GetFocus() != hWnd)
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        if (lpDragWindow && lpDragWindow->GetHwnd() && GetCapture() == hWnd)
            DragTo();
        break;
    case WM_LBUTTONUP:
    {
        // Copied and cleared before ReleaseCapture and the parent notices, which can run other
        // window code. A release without a press on this button must not flip the check box.
        bool bReleaseOfPress = bPressStarted;
        bPressStarted = false;
        if (GetCapture() == hWnd)
            ReleaseCapture();
        if (hwndPreviousCapture && IsWindow(hwndPreviousCapture))
            SetCapture(hwndPreviousCapture);
        // Flipped before the click goes out, so a parent that calls GetPressed in its click
        // handler reads the new state.
        if (bCheckBox == 1 && bReleaseOfPress)
            bPressed = bPressed ? 0 : 1;
        ForceRedraw();
        // A release over the button is a click, judged where it happened:
        // a busy program takes it when the pointer may have moved on.
        if (IsMessagePosOver() || IsMouseOver())
            SendMessageToParent(GWM_Click, dwID, 0);
        if (lpDragWindow)
            SendMessageToParent(GWM_Dropped, dwID, 0);
        break;
    }
    default:
        break;
    }
    return Res_Ok;
}

int CGui_Button::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_PAINT:
        PaintButton();
        break;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        HandleMouse(uMessage);
        break;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(qlParam) != hWnd)
            ForceRedraw();
        break;
    default:
        break;
    }
    // Handled messages go on to the default procedure too. For WM_PAINT it validates whatever is
    // still marked for update; otherwise Windows would keep sending paint messages.
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}

// ---------------------------------------------------------------------------
// CGui_ColorButton
// ---------------------------------------------------------------------------
CGui_ColorButton::CGui_ColorButton() : kColor(1.0f, 1.0f, 1.0f, 1.0f) {}

CGui_ColorButton::~CGui_ColorButton() {}

Result CGui_ColorButton::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_ColorButton: failed to create window");
}

void CGui_ColorButton::PaintColorButton()
{
    SPaint kPaint;
    if (!BeginPaint(kPaint, false))
        return;
    HDC hBack = lpTheme->GetBackDC();
    int iSaved = SaveDC(hBack);
    HBRUSH hBrush = CreateSolidBrush(RGB(GuiChannel(kColor.r), GuiChannel(kColor.g), GuiChannel(kColor.b)));
    SelectObject(hBack, hBrush);
    if (CGui_Pen* lpPen = lpTheme->GetPen(3))
        SelectObject(hBack, lpPen->GetPen());
    Rectangle(hBack, iWidth - 64, 4, iWidth - 8, iHeight - 4);
    // Takes the brush out of the DC first, since GDI cannot delete a brush that is still selected.
    RestoreDC(hBack, iSaved);
    DeleteObject(hBrush);

    if (CGui_Font* lpFont = lpTheme->GetFont(kPaint.bOver ? 2 : 0))
    {
        lpFont->SetColor(GuiChannel(kTextColor.r), GuiChannel(kTextColor.g), GuiChannel(kTextColor.b));
        int iShift = kPaint.bPressed ? 2 : 0;
        int iCaption = iWidth - 10 - (dwIcon != 0xFFFFFFFF ? 24 : 0) - (bCheckBox == 1 ? 24 : 0);
        lpFont->Write(hBack, kText.Get(), dwRender, kPaint.iMargin + iShift, iShift, iCaption, iHeight);
    }
    lpTheme->Present(hWnd, kPaint.hWindowDC, iWidth, iHeight);
}

int CGui_ColorButton::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    // WM_PAINT must be caught here, because the base class would call its own PaintButton, which
    // is not virtual.
    if (uMessage != WM_PAINT)
        return CGui_Button::HandleMessages(uMessage, qwParam, qlParam);
    PaintColorButton();
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
