/*
 * Lays out a title bar and a list of text entries, and either paints them or reports the height
 * they need. AddText fills the list, Paint runs Render for the window, and GetOptimalHeight runs
 * the same Render with a place for the result, which turns drawing off. Both ways need the theme's
 * back buffer DC, because text can only be measured against a DC.
 */
#include "core_gui_textdisplay.h"

#include "core_gui_internal.h"

namespace
{
COLORREF GdiColor(const CMath_Color& c) { return RGB(GuiChannel(c.r), GuiChannel(c.g), GuiChannel(c.b)); }
} // namespace

CGui_TextDisplay::CGui_TextDisplay()
    : dwIcon(0xFFFFFFFF), kTitleBack(227.0f / 255.0f, 225.0f / 255.0f, 211.0f / 255.0f, 1.0f),
      kTitleText(100.0f / 255.0f, 100.0f / 255.0f, 100.0f / 255.0f, 1.0f),
      kBackground(200.0f / 255.0f, 198.0f / 255.0f, 185.0f / 255.0f, 1.0f)
{
}

CGui_TextDisplay::~CGui_TextDisplay() { kTexts.DeleteAll(); }

Result CGui_TextDisplay::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // The base version is named because Destroy of this class only returns Res_Ok.
    CGui_Window::Destroy();
    dwID = dwNewID;
    dwRender = dwNewRender;
    dwFlags = dwNewFlags;
    hWnd = CreateWindowExW(0, gszGuiWindowClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, GetCreationParent(), nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (!hWnd)
    {
        GuiLog(Log_Error, L"Core::CGui_TextDisplay: failed to create window (%d)", static_cast<int>(GetLastError()));
        return Res_Error;
    }
    AttachCreatedWindow(true);
    // Style bit 1 selects the bold weight. Until this has run the font has no handle, and bold
    // entries would use whatever font the DC holds.
    kBoldFont.Create(L"Arial", 14, 1);
    return Res_Ok;
}

Result CGui_TextDisplay::AddText(unsigned long dwKind, const wchar_t* lpText, CMath_Color kColor)
{
    SDisplayData* lpEntry = kTexts.Add();
    if (!lpEntry)
        return Res_Error;
    lpEntry->dwKind = dwKind;
    lpEntry->kText = lpText ? lpText : L"";
    lpEntry->kColor = kColor;
    return Res_Ok;
}

Result CGui_TextDisplay::AddText(unsigned long dwKind, const wchar_t* lpText)
{
    return AddText(dwKind, lpText, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
}

Result CGui_TextDisplay::RemoveText(unsigned long dwIndex)
{
    if (dwIndex < kTexts.GetNumItems())
        kTexts.Delete(dwIndex);
    return Res_Ok;
}

int CGui_TextDisplay::GetOptimalHeight()
{
    // The wrap width comes from the client width, so the size is brought up to date before
    // measuring.
    RefreshSize();
    int iMeasured = 0;
    if (Render(0, 0, iWidth, iHeight, &iMeasured) != Res_Ok)
        return 0;
    return iMeasured;
}

// Leaves its pen, brush and colours in the DC; Render calls it between SaveDC and RestoreDC, which
// takes them out again.
void CGui_TextDisplay::DrawFrame(HDC hDC, int iLeft, int iTop, int iRenderWidth)
{
    SelectObject(hDC, GetStockObject(DC_PEN));
    SelectObject(hDC, GetStockObject(DC_BRUSH));
    SetDCPenColor(hDC, RGB(0, 0, 0));
    SetDCBrushColor(hDC, GdiColor(kTitleBack));
    Rectangle(hDC, iLeft, iTop, iLeft + iRenderWidth, iTop + 22);
    lpTheme->RenderIcon(hDC, dwIcon, 10, 1);
    if (CGui_Font* lpFont = lpTheme->GetFont(6))
    {
        lpFont->SetColor(GuiChannel(kTitleText.r), GuiChannel(kTitleText.g), GuiChannel(kTitleText.b));
        // The text begins 3 pixels after the icon, which covers x 10 to 29.
        lpFont->Write(hDC, kTitle.Get(), GRF_AlignLeft, iLeft + 33, iTop, iRenderWidth - 33, 22);
    }
}

Result CGui_TextDisplay::Render(int iLeft, int iTop, int iRenderWidth, int iRenderHeight, int* lpMeasured)
{
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!lpTheme || !hDC)
        return Res_Error;
    // When measuring, nothing is painted and the DC is not saved; the two modes differ only where
    // bDraw is tested.
    bool bDraw = lpMeasured == nullptr;
    int iSaved = bDraw ? SaveDC(hDC) : 0;
    if (bDraw)
    {
        SelectObject(hDC, GetStockObject(DC_PEN));
        SelectObject(hDC, GetStockObject(DC_BRUSH));
        SetDCPenColor(hDC, RGB(0, 0, 0));
        SetDCBrushColor(hDC, GdiColor(kBackground));
        Rectangle(hDC, iLeft, iTop, iLeft + iRenderWidth, iTop + iRenderHeight);
        DrawFrame(hDC, iLeft, iTop, iRenderWidth);
    }
    CGui_Font* lpThemeFont = lpTheme->GetFont(6);
    CGui_Pen* lpPen = lpTheme->GetPen(6);
    // The title bar takes 22 pixels and 8 stay free. A separator followed by a text 16 high moves
    // y from 30 to 40 to 61, and the measured height is 66.
    int y = 30;
    for (unsigned long i = 0; i < kTexts.GetNumItems(); ++i)
    {
        const SDisplayData& kEntry = *kTexts.Get(i);
        if (kEntry.dwKind == KindSeparator)
        {
            if (bDraw && lpPen)
            {
                SelectObject(hDC, lpPen->GetPen());
                MoveToEx(hDC, iLeft + 10, iTop + y, nullptr);
                LineTo(hDC, iLeft + iRenderWidth - 10, iTop + y);
            }
            y += 10;
            continue;
        }
        CGui_Font* lpFont = kEntry.dwKind == KindBold ? &kBoldFont : lpThemeFont;
        // An entry without a font takes no height, in drawing as in measuring.
        if (!lpFont)
            continue;
        const unsigned long dwTextFlags = GRF_WordWrap | GRF_AlignLeft | GRF_AlignTop;
        int iBoxHeight = iRenderHeight - y - 10;
        TRectangle<int> kBox(0, 0, 0, 0);
        // Measured in both modes, since the next entry's position depends on the wrapped height.
        // For text aligned to the top the box height does not enter the result, so the measured
        // height depends on the width alone.
        lpFont->Write(hDC, kEntry.kText.Get(), dwTextFlags, iLeft + 10, iTop + y, iRenderWidth - 20, iBoxHeight, &kBox);
        if (bDraw)
        {
            // The colour is kept in the font object, and the theme font is shared, so it is set
            // anew before each text is drawn.
            lpFont->SetColor(GuiChannel(kEntry.kColor.r), GuiChannel(kEntry.kColor.g), GuiChannel(kEntry.kColor.b));
            lpFont->Write(hDC, kEntry.kText.Get(), dwTextFlags, iLeft + 10, iTop + y, iRenderWidth - 20, iBoxHeight);
        }
        y += kBox.height + 5;
    }
    if (!bDraw)
    {
        *lpMeasured = y + 5;
        return Res_Ok;
    }
    lpTheme->RenderBorder(hDC, dwRender, 0, 0, iRenderWidth, iRenderHeight);
    // Also deselects the separator pen, which was selected without keeping the previous one.
    RestoreDC(hDC, iSaved);
    return Res_Ok;
}

// BeginScene obtains the window DC and Present gives it back, so nothing between the two may
// return early.
void CGui_TextDisplay::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    Render(0, 0, iWidth, iHeight, nullptr);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_TextDisplay::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        case WM_SETFOCUS:
        case WM_KILLFOCUS: ForceRedraw(); break;
        case WM_PAINT: Paint(); break;
        default: break;
    }
    // Paint does not validate the window; DefWindowProcW does this for WM_PAINT, which would
    // otherwise repeat without end.
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, qwParam, qlParam));
}
