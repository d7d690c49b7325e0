/*
 * Samples a set of named values on a window timer and paints them as scrolling lines with a
 * legend. AddData only stores a block's current value; Tick appends it to the samples and
 * recomputes the statistics, and Paint later reads both. Tick also flips the grid phase, which
 * selects one of two cached ground bitmaps. Paint copies that ground, or draws it directly when it
 * can't be cached, then adds the lines, the legend and the border before presenting the back
 * buffer.
 */
#include "core_gui_statsgraph.h"

#include <math.h>
#include <string.h>

#include "core_gui_internal.h"

namespace
{
// floor(v) as a 32-bit integer, clamped to its range (no undefined conversion).
int FloorToInt(double v)
{
    // NaN is the one value that differs from itself; it would pass both range tests below, so it
    // is turned into 0 first.
    if (!(v == v))
        return 0;
    v = floor(v);
    // The limits are tested after floor, so -0.5 gives -1 and 2147483647.5 gives INT_MAX without
    // reaching the cast.
    if (v <= -2147483648.0)
        return INT_MIN;
    if (v >= 2147483647.0)
        return INT_MAX;
    return static_cast<int>(v);
}

// Infinity minus itself is NaN, so the second test rejects both infinities, while the first
// rejects NaN.
bool IsFinite(float v) { return v == v && v - v == 0.0f; }

// What DrawTextW treats on its own: prefixes, tabs and line breaks.
bool IsPlainLine(const wchar_t* lpText, int iLength)
{
    for (int i = 0; i < iLength; ++i)
        if (lpText[i] == L'&' || lpText[i] == L'\t' || lpText[i] == L'\n' || lpText[i] == L'\r')
            return false;
    return true;
}
} // namespace

// The back colour and grid of both phases, each drawn once as a paint
// draws it into a bitmap like the back buffer's (a pixel wider and taller,
// as far as the ground's rectangle reaches), for as long as what they are
// drawn from stays the same.
struct CGui_StatsGraph::SGround
{
    struct SKey
    {
        HDC hBack = nullptr;
        int iWidth = 0, iHeight = 0;
        unsigned long dwRender = 0;
        float fColor[4] = {0, 0, 0, 0};
        LOGPEN kPen{};
        bool operator==(const SKey& k) const
        {
            // The colour is compared as bytes, so a NaN channel still matches itself and does not
            // force a redraw on each paint. The pen's width is held in lopnWidth.x; GDI does not
            // use the y part.
            return hBack == k.hBack && iWidth == k.iWidth && iHeight == k.iHeight && dwRender == k.dwRender &&
                   memcmp(fColor, k.fColor, sizeof(fColor)) == 0 && kPen.lopnStyle == k.kPen.lopnStyle &&
                   kPen.lopnWidth.x == k.kPen.lopnWidth.x && kPen.lopnColor == k.kPen.lopnColor;
        }
    };
    ~SGround() { Release(); }
    void Release()
    {
        for (int i = 0; i < 2; ++i)
        {
            if (hDC[i])
            {
                // GDI does not delete a bitmap that is selected into a DC, so the old one goes
                // back in before the DC and then the bitmap are deleted.
                SelectObject(hDC[i], hOld[i]);
                DeleteDC(hDC[i]);
            }
            if (hBitmap[i])
                DeleteObject(hBitmap[i]);
            hDC[i] = nullptr;
            hBitmap[i] = nullptr;
            hOld[i] = nullptr;
            bDrawn[i] = false;
        }
    }
    // A DC for one phase's ground; true when it still holds the ground.
    bool Prepare(const SKey& kNew, int iPhase, HDC* lpDC)
    {
        // Both phases are built from the same key, so a change drops both bitmaps, not just the
        // one asked for.
        if (!(kNew == kKey))
            Release();
        kKey = kNew;
        if (!hDC[iPhase])
        {
            hDC[iPhase] = CreateCompatibleDC(kKey.hBack);
            hBitmap[iPhase] =
                hDC[iPhase] ? CreateCompatibleBitmap(kKey.hBack, kKey.iWidth + 1, kKey.iHeight + 1) : nullptr;
            if (!hBitmap[iPhase])
            {
                // On failure *lpDC is left as the caller set it. BlitGround passes in a null
                // handle and so can tell this false from the false that means not drawn yet.
                Release();
                return false;
            }
            hOld[iPhase] = SelectObject(hDC[iPhase], hBitmap[iPhase]);
        }
        *lpDC = hDC[iPhase];
        // The flag is set by BlitGround once it has drawn into the DC; a newly made bitmap reports
        // false here.
        return bDrawn[iPhase];
    }
    SKey kKey;
    HDC hDC[2] = {nullptr, nullptr};
    HBITMAP hBitmap[2] = {nullptr, nullptr};
    HGDIOBJ hOld[2] = {nullptr, nullptr};
    bool bDrawn[2] = {false, false};
};

CGui_StatsGraph::CGui_StatsGraph() : iPhase(0) {}

CGui_StatsGraph::~CGui_StatsGraph()
{
    if (hWnd)
        KillTimer(hWnd, TimerID);
    kBlocks.DeleteAll();
    // SGround is complete only in this source file, so the destructor has to be defined here for
    // the delete to run ~SGround.
    delete lpGround;
}

Result CGui_StatsGraph::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_StatsGraph: failed to create window") != Res_Ok)
        return Res_Error;
    SetTimer(hWnd, TimerID, TimerPeriod, nullptr);
    return Res_Ok;
}

Result CGui_StatsGraph::AddDataBlock(const wchar_t* lpName, const wchar_t* lpUnit, CMath_Color kColor)
{
    SDataBlock* lpBlock = kBlocks.Add();
    if (!lpBlock)
        return Res_Ok;
    lpBlock->kName = lpName ? lpName : L"";
    lpBlock->kUnit = lpUnit ? lpUnit : L"";
    lpBlock->kColor = kColor;
    return Res_Ok;
}

Result CGui_StatsGraph::AddData(unsigned long dwIndex, float fValue)
{
    SDataBlock* lpBlock = kBlocks.Get(dwIndex);
    if (!lpBlock)
        return Res_Error;
    // Overwrites the previous value: of two calls between ticks only the second is sampled, and
    // without a new call the next tick samples the same value again.
    lpBlock->fCurrent = fValue;
    return Res_Ok;
}

void CGui_StatsGraph::UpdateBlock(SDataBlock& kBlock)
{
    float* lpSlot = kBlock.kSamples.Add();
    if (lpSlot)
        *lpSlot = IsFinite(kBlock.fCurrent) ? kBlock.fCurrent : 0.0f;
    // DrawBlock's fixed point array relies on this limit. The oldest sample is at index 0, and the
    // ordered delete keeps the rest in time order.
    while (kBlock.kSamples.GetNumItems() > MaxSamples)
        kBlock.kSamples.DeleteOrdered(0);
    unsigned long n = kBlock.kSamples.GetNumItems();
    if (n == 0)
        return;
    float fMin = *kBlock.kSamples.Get(0), fMax = fMin;
    // Summed in double: 500 samples near the largest float would overflow a float sum. The
    // statistics cover just the samples still kept, at most 500 x 0.5 s = 250 seconds, so an old
    // peak drops out of the range in time.
    double dSum = fMin;
    for (unsigned long i = 1; i < n; ++i)
    {
        float v = *kBlock.kSamples.Get(i);
        fMin = v < fMin ? v : fMin;
        fMax = v > fMax ? v : fMax;
        dSum += v;
    }
    kBlock.fMinimum = fMin;
    kBlock.fMaximum = fMax;
    kBlock.fAverage = static_cast<float>(dSum / static_cast<double>(n));
}

Result CGui_StatsGraph::Tick()
{
    // Switches between 0 and 1; the value also indexes the two-element arrays of SGround, so it
    // must not take any other value.
    iPhase ^= 1;
    for (unsigned long i = 0; i < kBlocks.GetNumItems(); ++i)
        UpdateBlock(*kBlocks.Get(i));
    return Res_Ok;
}

Result CGui_StatsGraph::FormatLegend(unsigned long dwIndex, wchar_t* lpText, unsigned long dwSize)
{
    const SDataBlock* lpBlock = kBlocks.Get(dwIndex);
    // A size of 0 is refused because dwSize - 1 would wrap around to a huge length.
    if (!lpBlock || !lpText || dwSize == 0)
        return Res_Error;
    const wchar_t* lpUnit = lpBlock->kUnit.Get();
    _snwprintf(lpText, dwSize - 1, L"%s: min: %d %s, max: %d %s, avg: %d %s", lpBlock->kName.Get(),
               FloorToInt(lpBlock->fMinimum), lpUnit, FloorToInt(lpBlock->fMaximum), lpUnit,
               FloorToInt(lpBlock->fAverage), lpUnit);
    // _snwprintf writes no terminator when the text fills the space it was given, so a cut line is
    // ended here.
    lpText[dwSize - 1] = 0;
    return Res_Ok;
}

void CGui_StatsGraph::DrawGrid(HDC hDC)
{
    // The DC pen colour shows only while the stock DC_PEN is selected, which both callers do
    // before calling this.
    SetDCPenColor(hDC, RGB(0, 128, 64));
    // Phase 0 puts the vertical lines at 0, 10, 20; phase 1 starts at -5 and puts them at 5, 15,
    // 25. The horizontal lines stay where they are.
    for (int x = -5 * iPhase; x < iWidth; x += 10)
    {
        MoveToEx(hDC, x, 0, nullptr);
        LineTo(hDC, x, iHeight);
    }
    for (int y = 0; y < iHeight; y += 10)
    {
        MoveToEx(hDC, 0, y, nullptr);
        LineTo(hDC, iWidth, y);
    }
}

bool CGui_StatsGraph::BlitGround(HDC hBack)
{
    // Cached over the plain back colour only: without it the ground is what
    // the back buffer held, and a picture may change behind its handle.
    const bool bPicture = lpBackground && lpBackground->GetHandle() && !(dwBitmapAlignment & 0x20);
    SGround::SKey kKey;
    CGui_Pen* lpPen = lpTheme->GetPen(0);
    // A pen that does not report a full LOGPEN can't be compared with the key, so it rules out
    // caching too. Dropping the cache here also frees bitmaps that no longer apply.
    if (!(dwRender & GRF_BackColor) || bPicture || iWidth <= 0 || iHeight <= 0 ||
        (lpPen && lpPen->GetPen() && GetObjectW(lpPen->GetPen(), sizeof(LOGPEN), &kKey.kPen) != sizeof(LOGPEN)))
    {
        delete lpGround;
        lpGround = nullptr;
        return false;
    }
    kKey.hBack = hBack;
    kKey.iWidth = iWidth;
    kKey.iHeight = iHeight;
    kKey.dwRender = dwRender;
    const float fColor[4] = {kBackColor.r, kBackColor.g, kBackColor.b, kBackColor.a};
    memcpy(kKey.fColor, fColor, sizeof(fColor));
    if (!lpGround)
        lpGround = new SGround;
    HDC hGround = nullptr;
    if (!lpGround->Prepare(kKey, iPhase, &hGround))
    {
        // A null DC means the bitmap could not be made, and Paint then draws the ground itself.
        // With a DC, the ground just has to be drawn once for this phase.
        if (!hGround)
            return false;
        lpTheme->RenderBackground(hGround, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
        HGDIOBJ hPrevious = SelectObject(hGround, GetStockObject(DC_PEN));
        DrawGrid(hGround);
        SelectObject(hGround, hPrevious);
        lpGround->bDrawn[iPhase] = true;
    }
    return BitBlt(hBack, 0, 0, iWidth + 1, iHeight + 1, hGround, 0, 0, SRCCOPY) != FALSE;
}

void CGui_StatsGraph::DrawBlock(HDC hDC, const SDataBlock& kBlock)
{
    unsigned long n = kBlock.kSamples.GetNumItems();
    if (n == 0)
        return;
    // The line ends at its first point left of the window: the one-pixel
    // pen draws nothing between points that both lie left of it.
    const unsigned long dwVisible = iWidth >= 0 ? static_cast<unsigned long>(iWidth) / 5 + 2 : 1;
    // With a width of 100 this allows 100 / 5 + 2 = 22 points, at x = 100 down to -5, so the line
    // crosses the left edge.
    if (n > dwVisible)
        n = dwVisible;
    // One slot more than the samples, for the lead-in point at index 0.
    POINT kPoints[MaxSamples + 1];
    const float* lpSamples = kBlock.kSamples.GetData();
    const unsigned long dwLast = kBlock.kSamples.GetNumItems() - 1;
    // The range is taken in double, since the difference of two large floats of opposite sign can
    // overflow a float.
    double dMin = kBlock.fMinimum, dRange = static_cast<double>(kBlock.fMaximum) - dMin;
    for (unsigned long j = 0; j < n; ++j)
    {
        double v = lpSamples[dwLast - j];
        // With minimum 10, maximum 30 and height 200, a sample of 20 gives 0.5 and so y = 100. The
        // test for an empty range avoids dividing by zero.
        double dNormal = dRange > 0.0 ? (v - dMin) / dRange : 0.0;
        kPoints[j + 1].x = iWidth - 5 * static_cast<int>(j);
        kPoints[j + 1].y = FloorToInt(static_cast<double>(iHeight) * dNormal);
    }
    // The line starts three pixels beyond the right edge at the newest sample's height, so it runs
    // level out of the window.
    kPoints[0].x = iWidth + 3;
    kPoints[0].y = kPoints[1].y;
    SetDCPenColor(hDC, RGB(GuiChannel(kBlock.kColor.r), GuiChannel(kBlock.kColor.g), GuiChannel(kBlock.kColor.b)));
    Polyline(hDC, kPoints, static_cast<int>(n + 1));
}

void CGui_StatsGraph::DrawLegend(HDC hDC, CGui_Font& kFont)
{
    // A line that fits its box is put down as the font's Write puts it
    // (DrawTextW of one line ends in one clipped ExtTextOutW at the box's
    // top-left): measured once, without DrawTextW's second measuring. Any
    // other line goes through Write.
    HFONT hFont = kFont.GetFont();
    HGDIOBJ hPrevious = hFont ? SelectObject(hDC, hFont) : nullptr;
    SetBkMode(hDC, TRANSPARENT);
    const int iBoxWidth = iWidth - 20, iBoxHeight = 20;
    // Rows are 15 pixels apart and end near the bottom: with height 200 and two blocks they start
    // at 200 - 30 - 5 = 165 and 180.
    int y = iHeight - 15 * static_cast<int>(kBlocks.GetNumItems()) - 5;
    for (unsigned long i = 0; i < kBlocks.GetNumItems(); ++i, y += 15)
    {
        const CMath_Color& c = kBlocks.Get(i)->kColor;
        // Each channel is moved halfway to full, 0 to 0.5 and 0.5 to 0.75, so the text of a dark
        // block is lighter than its line.
        kFont.SetColor(GuiChannel((c.r + 1.0f) / 2.0f), GuiChannel((c.g + 1.0f) / 2.0f),
                       GuiChannel((c.b + 1.0f) / 2.0f));
        wchar_t szText[512];
        FormatLegend(i, szText, 512);
        const int iLength = static_cast<int>(wcslen(szText));
        SIZE kExtent{0, 0};
        GetTextExtentPoint32W(hDC, szText, iLength, &kExtent);
        if (iBoxWidth <= 0 || kExtent.cx > iBoxWidth || !IsPlainLine(szText, iLength))
        {
            kFont.Write(hDC, szText, GRF_AlignLeft, 10, y, iBoxWidth, iBoxHeight);
            // Write works on the same DC, so the font is selected again before the next line is
            // measured.
            if (hFont)
                SelectObject(hDC, hFont);
            continue;
        }
        // Centres the text on the box's height: with y = 165 and text 15 high, the top is 165 + 10
        // - 7 = 168.
        const RECT kBox{10, y + iBoxHeight / 2 - kExtent.cy / 2, 10 + iBoxWidth, y + iBoxHeight};
        ::SetTextColor(hDC, RGB(kFont.GetRed() & 0xFF, kFont.GetGreen() & 0xFF, kFont.GetBlue() & 0xFF));
        ExtTextOutW(hDC, kBox.left, kBox.top, ETO_CLIPPED, &kBox, szText, static_cast<UINT>(iLength), nullptr);
    }
    if (hFont)
        SelectObject(hDC, hPrevious);
}

void CGui_StatsGraph::Paint(HDC hWindowDC)
{
    // Without a DC of the paint message's: one of the window's own.
    const bool bOwnDC = !hWindowDC;
    if (!lpTheme || (bOwnDC ? lpTheme->BeginScene(hWnd, &hWindowDC) : lpTheme->BeginHdcScene(hWindowDC)) != Res_Ok)
        return;
    // Must come before BlitGround, which sizes and keys the cached bitmaps by iWidth and iHeight.
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    const bool bCached = BlitGround(hBack);
    if (!bCached)
    {
        lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
        lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    }
    // Saves the back buffer's pen and pen colour, which the grid and lines change, so that the
    // legend and border are drawn with the earlier state.
    int iSaved = SaveDC(hBack);
    SelectObject(hBack, GetStockObject(DC_PEN));
    if (!bCached)
        DrawGrid(hBack);
    for (unsigned long i = 0; i < kBlocks.GetNumItems(); ++i)
        DrawBlock(hBack, *kBlocks.Get(i));
    RestoreDC(hBack, iSaved);
    if (CGui_Font* lpFont = lpTheme->GetFont(0))
        DrawLegend(hBack, *lpFont);
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    if (bOwnDC)
        lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
    else
        lpTheme->PresentHdc(hWindowDC, 0, 0, iWidth, iHeight, 0, 0);
}

int CGui_StatsGraph::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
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
            {
                PaintFromMessage(hWnd, [this](HDC hDC, const RECT&) { Paint(hDC); });
                // Returns at once, so a paint done here does not go on to DefWindowProcW as the
                // parent-painted case does.
                return 0;
            }
            break;
        case WM_TIMER:
            if (qwParam == TimerID)
            {
                // Sampling comes before the redraw request, so the next paint shows the new sample
                // and grid phase.
                Tick();
                ForceRedraw();
            }
            break;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, qwParam, qlParam));
}
