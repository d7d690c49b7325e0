// The gradient editor's drawing: work area and grid, key markers, the strip
// as one batched horizontal gradient over all pairs of neighbouring keys, the
// swatch. Dense keys: markers are drawn later over earlier, so each marker is
// drawn only where the next one leaves it visible, all fills in one gradient
// call and all borders in one polyline call per pen (the same pixels).
#include <cmath>
#include <cwchar>
#include <vector>

#include "core_gui.h"
#include "core_gui_gradienteditor.h"
#include "core_gui_internal.h"

namespace
{
// Draws the whole control into the theme's back buffer and then presents it. Paint fixes the
// order: background, grid, markers, strip, swatch, outer border, with later parts covering earlier
// ones. Markers and strip turn key times into client x with Px and gather their shapes in
// SGradientBatch and SSegments, which send them to GDI in a few calls. Both rely on the keys being
// sorted by time, because they compare a key with its neighbour alone. Clip regions are set inside
// SaveDC and RestoreDC pairs so they do not leak into the next part.
typedef CGui_GradientEditor::Key Key;

CMath_Color ColorOf(const Key& k) { return CMath_Color(k.fValue[0], k.fValue[1], k.fValue[2], k.fValue[3]); }

TRIVERTEX Vertex(int x, int y, const Key& k)
{
    TRIVERTEX v;
    v.x = x;
    v.y = y;
    // TRIVERTEX colours have 16 bits, so the channel value goes into the high byte: 255 becomes
    // 65280.
    v.Red = static_cast<COLOR16>(GuiChannel(k.fValue[0]) << 8);
    v.Green = static_cast<COLOR16>(GuiChannel(k.fValue[1]) << 8);
    v.Blue = static_cast<COLOR16>(GuiChannel(k.fValue[2]) << 8);
    v.Alpha = 0;
    return v;
}

// Horizontal gradient rectangles gathered for one GradientFill call.
struct SGradientBatch
{
    std::vector<TRIVERTEX> kVertices;
    std::vector<GRADIENT_RECT> kRects;

    void Add(int x0, int y0, int x1, int y1, const Key& a, const Key& b)
    {
        if (x1 <= x0)
            return;
        // Taken before the two vertices are added, so the rectangle refers to exactly that pair:
        // the third rectangle gets vertices 4 and 5.
        ULONG i = static_cast<ULONG>(kVertices.size());
        kVertices.push_back(Vertex(x0, y0, a));
        kVertices.push_back(Vertex(x1, y1, b));
        kRects.push_back(GRADIENT_RECT{i, i + 1});
    }
    void Draw(HDC hDC) const
    {
        // An empty batch has no vertices to point at, so the call is left out. The casts are there
        // because GradientFill takes pointers to non-const data.
        if (!kRects.empty())
            GradientFill(hDC, const_cast<TRIVERTEX*>(kVertices.data()), static_cast<ULONG>(kVertices.size()),
                         const_cast<GRADIENT_RECT*>(kRects.data()), static_cast<ULONG>(kRects.size()),
                         GRADIENT_FILL_RECT_H);
    }
};

// Two-point line segments for one PolyPolyline call.
struct SSegments
{
    std::vector<POINT> kPoints;
    std::vector<DWORD> kCounts;

    void Add(int x0, int y0, int x1, int y1)
    {
        kPoints.push_back(POINT{x0, y0});
        kPoints.push_back(POINT{x1, y1});
        kCounts.push_back(2);
    }
    void Draw(HDC hDC, CGui_Pen* lpPen) const
    {
        if (kCounts.empty() || !lpPen || !lpPen->GetPen())
            return;
        // Activate returns the pen that was selected before, and Deactivate needs it to put that
        // pen back.
        HPEN hPrevious = lpPen->Activate(hDC);
        PolyPolyline(hDC, kPoints.data(), kCounts.data(), static_cast<DWORD>(kCounts.size()));
        lpPen->Deactivate(hDC, hPrevious);
    }
};

// The visible part [x0, x1) of a 10 x 20 marker at column a (= px(t) - 5),
// as the theme draws it: filled, then a one-pixel border all round.
void AddMarkerSpan(SGradientBatch& kFills, SSegments& kBorder, int a, int x1, int y, const Key& k)
{
    kFills.Add(a, y, x1, y + 20, k, k);
    // GDI leaves out a line's end point, so ending at y + 20 draws rows y to y + 19.
    kBorder.Add(a, y, a, y + 20);
    // The right edge is drawn if its column is inside the visible part: with a = 100 it is column
    // 109, drawn for x1 = 110 and left out for x1 = 105.
    if (a + 9 < x1)
        kBorder.Add(a + 9, y, a + 9, y + 20);
    kBorder.Add(a, y, x1 < a + 9 ? x1 : a + 9, y);
    kBorder.Add(a, y + 19, x1, y + 19);
}

// Channel bytes for the text: floor(255 c), colours outside 0 ... 1 held at the ends.
unsigned long Byte(float c)
{
    // Written as a negated test so that NaN gives 0 too. A value of 0.5 gives floor(127.5) = 127.
    if (!(c > 0.0f))
        return 0;
    return c >= 1.0f ? 255u : static_cast<unsigned long>(std::floor(255.0f * c));
}
} // namespace

Result CGui_GradientEditor::_RenderGradientBlock(HDC hDC, int x0, int x1, const Key& kFirst, const Key& kSecond)
{
    if (!lpTheme || x1 <= x0)
        return Res_Ok;
    CMath_Color a = ColorOf(kFirst), b = ColorOf(kSecond);
    return lpTheme->RenderGradient(hDC, 4, x0, iTopInset + 5, x1 - x0, 15, &a, &b);
}

Result CGui_GradientEditor::_RenderGradientBlock(HDC hDC, int x0, int x1, unsigned long dwFirst, unsigned long dwSecond)
{
    TArray<Key>* lpKeys = kGradient.GetData();
    Key* lpFirst = lpKeys->Get(dwFirst);
    Key* lpSecond = lpKeys->Get(dwSecond);
    if (!lpFirst || !lpSecond)
        return Res_Error;
    return _RenderGradientBlock(hDC, x0, x1, *lpFirst, *lpSecond);
}

Result CGui_GradientEditor::_RenderGrid(HDC hDC)
{
    const int w = iWidth, h = iHeight;
    int iSaved = SaveDC(hDC);
    IntersectClipRect(hDC, iLeftInset, iTopInset, w - iRightInset, h - iBottomInset);
    RenderVerticalSelectionBlock(lpTheme, w, h, fRangeMin[0], fRangeMax[0],
                                 CMath_Color(235 / 255.0f, 235 / 255.0f, 250 / 255.0f, 1.0f));
    RenderGridLines(lpTheme, w, h, &kGridPen, 0, 1);
    RenderVerticalLine(lpTheme, w, h, fMaxRange, CMath_Color(1, 0, 0, 1));
    RenderVerticalLine(lpTheme, w, h, fCurrentRange, CMath_Color(0, 1, 0, 1));
    // The clip is lifted before the texts, so the labels are not cut off at the work area.
    RestoreDC(hDC, iSaved);
    RenderGridTexts(lpTheme, w, h, lpTheme->GetFont(7), 0, 0, 1, 0);
    return Res_Ok;
}

Result CGui_GradientEditor::_RenderNodes(HDC hDC)
{
    // A point far outside the window, so no marker counts as hovered while the mouse is elsewhere.
    POINT m{-100000, -100000};
    if (IsMessagePosOver())
    {
        DWORD dwPos = GetMessagePos();
        // The cast to short keeps the sign: screen coordinates are negative on a monitor left of
        // or above the primary one.
        m = POINT{static_cast<short>(LOWORD(dwPos)), static_cast<short>(HIWORD(dwPos))};
        ScreenToClient(hWnd, &m);
    }
    const int T = iTopInset;
    bool bHoverTaken = false;
    TArray<Key>* lpKeys = kGradient.GetData();
    const unsigned long n = lpKeys->GetNumItems();
    SGradientBatch kFills;
    SSegments kBorders[2];
    // The marker waiting for the next drawn one, which may hide its right part.
    long iPending = -1;
    int iPendingX = 0, iPendingBorder = 0;
    // Runs one step past the last key, so the marker still waiting is drawn after its successors
    // are exhausted.
    for (unsigned long i = 0; i <= n; ++i)
    {
        int x = 0;
        if (i < n)
        {
            x = Px((*lpKeys)[i]->fTime);
            if (x < iLeftInset - 1 || x > iWidth - iRightInset + 1)
                continue;
        }
        if (iPending >= 0)
        {
            // Cuts the waiting marker where the next one begins. With markers at 100 and 106 the
            // first would cover 95 to 104, but the second starts at 101, so 95 to 100 remain.
            // Sorted keys guarantee that no later marker starts further left.
            int iEnd = i < n && x - 5 < iPendingX + 5 ? x - 5 : iPendingX + 5;
            // Two markers on the same pixel leave no width, and the earlier one is dropped.
            if (iEnd > iPendingX - 5)
                AddMarkerSpan(kFills, kBorders[iPendingBorder], iPendingX - 5, iEnd, T + 28,
                              *(*lpKeys)[static_cast<unsigned long>(iPending)]);
        }
        if (i == n)
            break;
        // Just the first marker under the mouse is highlighted, even where several overlap.
        bool bHover = !bHoverTaken && std::abs(m.x - x) <= 5 && m.y >= T + 28 && m.y <= T + 48;
        bHoverTaken = bHoverTaken || bHover;
        iPending = static_cast<long>(i);
        iPendingX = x;
        iPendingBorder = (i == dwSelected || bHover) ? 1 : 0;
    }
    // The fills must come before the borders, or they would paint over the border lines.
    kFills.Draw(hDC);
    // Borders 0xF800 (black) and 0x17800 (white), both one solid pen all round.
    kBorders[0].Draw(hDC, lpTheme->GetPen(3));
    kBorders[1].Draw(hDC, lpTheme->GetPen(11));
    return Res_Ok;
}

Result CGui_GradientEditor::_RenderGradient(HDC hDC)
{
    const int L = iLeftInset, T = iTopInset;
    const int iEnd = Px(fMaxRange);
    int iSaved = SaveDC(hDC);
    IntersectClipRect(hDC, L, T, iWidth - iRightInset, iHeight - iBottomInset);
    // Narrows the clip further so that the strip stops at the maximum range. The left value is far
    // out, so the first clip decides that side.
    IntersectClipRect(hDC, -100000, T, iEnd, T + 20);
    TArray<Key>* lpKeys = kGradient.GetData();
    const unsigned long n = lpKeys->GetNumItems();
    if (n < 2)
    {
        Key kZero{};
        // One key colours the whole strip; with no keys the zero key stands in.
        const Key& k = n ? *(*lpKeys)[0] : kZero;
        int x0 = Px(0.0f) < iEnd ? Px(0.0f) : iEnd;
        _RenderGradientBlock(hDC, x0, iEnd, k, k);
    }
    else
    {
        const Key& kFirst = *(*lpKeys)[0];
        const Key& kLast = *(*lpKeys)[n - 1];
        SGradientBatch kStrip;
        if (kFirst.fTime > 0.0f)
            kStrip.Add(L, T + 5, Px(kFirst.fTime), T + 20, kFirst, kFirst);
        if (fMaxRange > kLast.fTime)
            kStrip.Add(Px(kLast.fTime), T + 5, iEnd, T + 20, kLast, kLast);
        // Pairs entirely right of the end or left of the window are skipped.
        for (unsigned long i = 0; i + 1 < n; ++i)
        {
            int x0 = Px((*lpKeys)[i]->fTime), x1 = Px((*lpKeys)[i + 1]->fTime);
            if (x0 >= iEnd || x1 < L)
                continue;
            // The pair goes in at its full extent and the clip cuts it, which keeps the blend
            // right. For a pair from 50 to 450 with L = 100, the strip begins one eighth of the
            // way into the blend.
            kStrip.Add(x0, T + 5, x1, T + 20, *(*lpKeys)[i], *(*lpKeys)[i + 1]);
        }
        kStrip.Draw(hDC);
    }
    RestoreDC(hDC, iSaved);
    lpTheme->RenderBorder(hDC, 0xF800, L, T + 5, iEnd - L > 0 ? iEnd - L : 0, 15);
    return Res_Ok;
}

void CGui_GradientEditor::PaintSwatch(HDC hDC)
{
    const int L = iLeftInset, T = iTopInset;
    Key* lpKey = GetSelectedKey();
    CMath_Color c = lpKey ? ColorOf(*lpKey) : CMath_Color(0, 0, 0, 1);
    lpTheme->RenderGradient(hDC, 4, 10, T, L - 12, 50, &c, &c);
    lpTheme->RenderBorder(hDC, 0xF800, 10, T, L - 12, 50);
    wchar_t szText[64];
    if (lpKey)
        _snwprintf(szText, 63, L"r:%u g:%u b:%u", Byte(c.r), Byte(c.g), Byte(c.b));
    else
        _snwprintf(szText, 63, L"r:%u g:%u b:%u", 47u, 80u, 75u);
    // _snwprintf writes no terminator when the text fills the space it was given.
    szText[63] = 0;
    if (CGui_Font* lpFont = lpTheme->GetFont(0))
    {
        lpFont->SetColor(47, 80, 75);
        lpFont->Write(hDC, szText, 0, 10, T + 50, L - 12, 20);
    }
}

void CGui_GradientEditor::Paint()
{
    // The parent does the painting in this mode. HandleMessages still passes WM_PAINT to
    // DefWindowProcW, which validates the window.
    if (dwRender & GRF_ParentPaints)
    {
        if (lpParent && lpParent->GetHwnd())
            SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
        return;
    }
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    // Brings the size up to date before iWidth and iHeight are read for this paint.
    RefreshSize();
    HDC hDC = lpTheme->GetBackDC();
    const int w = iWidth, h = iHeight;
    lpTheme->RenderBackground(hDC, dwRender, 0, 0, w, h, &kBackColor);
    if (lpBackground)
        lpTheme->RenderBackgroundImage(hDC, lpBackground, dwBitmapAlignment, w, h, 0);
    GuiFillRect(hDC, RGB(200, 200, 200), nullptr, 0, 0, 6, h);
    lpTheme->RenderBorder(hDC, dwRender, 0, 0, 6, h);
    if (HasWorkArea(w, h))
    {
        GuiFillRect(hDC, RGB(225, 225, 225), nullptr, iLeftInset, iTopInset, w - iRightInset, h - iBottomInset);
        _RenderGrid(hDC);
        _RenderNodes(hDC);
        _RenderGradient(hDC);
        lpTheme->RenderBorder(hDC, 0xF800, iLeftInset, iTopInset, WorkWidth(w), WorkHeight(h));
    }
    // The swatch is iLeftInset - 12 wide, so a smaller inset leaves it no room.
    if (iLeftInset > 12)
        PaintSwatch(hDC);
    lpTheme->RenderBorder(hDC, dwRender, 0, 0, w, h);
    lpTheme->Present(hWnd, hWindowDC, w, h);
}
