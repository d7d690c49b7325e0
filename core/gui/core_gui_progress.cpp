/*
 * Draws two display controls into the theme's back buffer and copies the finished picture to the
 * window with Present, so neither shows a half-drawn state. Both get their window from
 * CreateControlWindow, and both answer WM_PAINT either by painting themselves or, with
 * GRF_ParentPaints, by sending the parent a GWM_PaintRequest with their id. They differ in how new
 * values reach the screen: the progress bar redraws from its setter, the meter from its timer.
 */
#include "core_gui_progress.h"

#include <math.h>
#include <stdio.h>

#include "core_gui_internal.h"

namespace
{
float ClampFraction(float f)
{
    // Not-a-number is the only value unequal to itself. Both comparisons below are false for it,
    // so without this test it would pass through unclamped.
    if (!(f == f))
        return 0.0f;
    return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}
} // namespace

CGui_Progress::CGui_Progress() : fPercentage(0.0f), kBarColor(0.0f, 0.0f, 0.0f, 1.0f) {}

CGui_Progress::~CGui_Progress() {}

Result CGui_Progress::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_Progress: failed to create window");
}

Result CGui_Progress::SetPercentage(float fValue)
{
    fPercentage = ClampFraction(fValue);
    ForceRedraw();
    return Res_Ok;
}

// Only stores the caption, null counting as empty; it shows at the next repaint, which a following
// SetPercentage brings about.
Result CGui_Progress::SetText(const wchar_t* lpText)
{
    kText = lpText ? lpText : L"";
    return Res_Ok;
}

int CGui_Progress::GetBarWidth() const
{
    // A width of 202 at 0.5 gives floor(200 x 0.5) = 100. Below a width of 2 the result can be
    // negative, which Paint treats like an empty bar.
    return static_cast<int>(floorf(static_cast<float>(iWidth - 2) * fPercentage));
}

void CGui_Progress::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    int iBar = GetBarWidth();
    if (iBar > 0)
    {
        // The saved state puts the old brush and pen back before DeleteObject, because GDI does
        // not delete a brush that is still selected.
        int iSaved = SaveDC(hBack);
        HBRUSH hBrush =
            CreateSolidBrush(RGB(GuiChannel(kBarColor.r), GuiChannel(kBarColor.g), GuiChannel(kBarColor.b)));
        SelectObject(hBack, hBrush);
        if (CGui_Pen* lpPen = lpTheme->GetPen(0))
            SelectObject(hBack, lpPen->GetPen());
        Rectangle(hBack, 1, 1, iBar, iHeight);
        lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iBar, iHeight);
        RestoreDC(hBack, iSaved);
        DeleteObject(hBrush);
    }
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    CGui_Font* lpFont = lpTheme->GetFont(0);
    if (!(dwFlags & GPF_NoText) && lpFont)
    {
        wchar_t szText[256];
        // _snwprintf writes no terminator when the text fills the limit, hence 255 of 256
        // characters and the zero set by hand. Caption "Copy" at 0.5 gives "Copy 50.0%".
        _snwprintf(szText, 255, L"%s %.1f%%", kText.Get(), static_cast<double>(fPercentage) * 100.0);
        szText[255] = 0;
        lpFont->SetColor(GuiChannel(kTextColor.r), GuiChannel(kTextColor.g), GuiChannel(kTextColor.b));
        lpFont->Write(hBack, szText, dwRender, 0, 0, iWidth, iHeight);
    }
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_Progress::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    if (uMessage == WM_PAINT)
    {
        if (dwRender & GRF_ParentPaints)
        {
            if (lpParent && lpParent->GetHwnd())
                SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
        }
        else
            Paint();
    }
    // WM_PAINT goes on to DefWindowProcW as well, which validates the window even when the parent
    // does the drawing; otherwise Windows would keep sending the message.
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, qwParam, qlParam));
}

CGui_Meter::CGui_Meter() : iMin(0), iMax(100), iCurrent(0) {}

CGui_Meter::~CGui_Meter()
{
    if (hWnd)
        KillTimer(hWnd, TimerID);
}

Result CGui_Meter::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_Meter: failed to create window") != Res_Ok)
        return Res_Error;
    kFonts[0].Create(L"Arial", 14, 0);
    kFonts[1].Create(L"Arial", 14, 1);
    kFonts[2].Create(L"Arial", 15, 0);
    kFonts[3].Create(L"Arial", 15, 1);
    kFonts[4].Create(L"Courier New", 14, 0);
    kBrushes[0].Create(192, 192, 192);
    kBrushes[1].Create(225, 225, 225);
    kBrushes[2].Create(245, 245, 217);
    // Without a callback the ticks arrive as WM_TIMER in HandleMessages. The timer needs the
    // window, so it starts last, and the destructor stops it.
    SetTimer(hWnd, TimerID, TimerPeriod, nullptr);
    return Res_Ok;
}

Result CGui_Meter::SetTitle(const wchar_t* lpTitle)
{
    kTitle = lpTitle ? lpTitle : L"";
    return Res_Ok;
}

float CGui_Meter::GetFraction() const
{
    // Each operand becomes a float before the subtraction, so extreme limits cannot overflow an
    // int. Range 50 to 150 with current 75 gives 25 / 100 = 0.25.
    float fRange = static_cast<float>(iMax) - static_cast<float>(iMin);
    return ClampFraction((static_cast<float>(iCurrent) - static_cast<float>(iMin)) / fRange);
}

void CGui_Meter::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    int iSaved = SaveDC(hBack);
    if (CGui_Pen* lpPen = lpTheme->GetPen(3))
        SelectObject(hBack, lpPen->GetPen());
    SelectObject(hBack, kBrushes[1].GetBrush());
    Rectangle(hBack, 0, 0, iWidth, iHeight);
    SelectObject(hBack, kBrushes[0].GetBrush());
    Rectangle(hBack, 0, 0, iWidth, 20);
    int iBar = static_cast<int>(floorf(static_cast<float>(iWidth) * GetFraction()));
    // The brush of the title band is still selected and fills the bar too. The bar starts at row
    // 19, the band's last row, so the two share one outline.
    Rectangle(hBack, 0, 19, iBar, 40);
    RestoreDC(hBack, iSaved);

    unsigned long r = GuiChannel(kTextColor.r), g = GuiChannel(kTextColor.g), b = GuiChannel(kTextColor.b);
    kFonts[3].SetColor(r, g, b);
    kFonts[3].Write(hBack, kTitle.Get(), 0, 0, 0, iWidth, 20);
    if (CGui_Font* lpFont = lpTheme->GetFont(7))
    {
        wchar_t szText[64];
        // The number is the stored one, not the clamped one: 120 with a maximum of 100 reads
        // "120/100" beside a full bar.
        _snwprintf(szText, 63, L"%d/%d", iCurrent, iMax);
        szText[63] = 0;
        lpFont->SetColor(r, g, b);
        lpFont->Write(hBack, szText, 0, 0, 20, iWidth, 20);
    }
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_Meter::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        case WM_PAINT:
            if (dwRender & GRF_ParentPaints)
            {
                if (lpParent && lpParent->GetHwnd())
                    SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
            }
            else
                Paint();
            break;
        case WM_TIMER:
        case WM_LBUTTONDOWN: ForceRedraw(); break;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, qwParam, qlParam));
}
