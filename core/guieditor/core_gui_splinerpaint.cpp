// The spline editor's drawing. Curves are sampled left to right with the
// channel's cursor, so each sample costs a step, not a search.
#include <cmath>
#include <cwchar>
#include <vector>

#include "core_gui.h"
#include "core_gui_editorshared.h"
#include "core_gui_internal.h"
#include "core_gui_spliner.h"

namespace
{
using guieditor::Clamp;
using guieditor::Line;

typedef CGui_Spliner::Key Key;

// Indexed by dwEditMode, so the order must follow the Mode_ values of the header; a new mode needs
// its hint here and the bound of 5 in PaintToolbar raised.
const wchar_t* const kHints[5] = {
    L"Move : LMB - Move Values, Ctrl+LMB - Move Time, RMB - Select Nodes in Area, Shift+RMB - Add Nodes in Area, "
    L"Control+RMB - Deselect Nodes in Area.",
    L"Add + : LMB-Add Keys, Ctrl+LMB-Delete Keys.",
    L"Stretch h : LMB-Stretch Value, Ctrl+LMB-Stretch Time.",
    L"Roll y : LMB-Roll Keys, RMB-Set Range.",
    L"Zoom Box m : Drag out areas to zoom.",
};

// Halves red, green and blue and keeps alpha. Curves other than the current one, and the spline
// names, are drawn in this darker shade.
COLORREF HalfOf(const CMath_Color& c) { return GuiColorRef(CMath_Color(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, c.a)); }
} // namespace

// Works out the two handle ends from the slopes towards the neighbouring keys. Tension 1 makes
// both slopes zero and the handles flat; bias 1 leaves just the slope from the previous key, bias
// -1 just the one to the next; a continuity other than 0 lets the two sides differ. On Res_Error
// the two points are left unset.
Result CGui_Spliner::GetTangentEnds(unsigned long dwSpline, unsigned long dwKey, POINT& kRight, POINT& kLeft)
{
    TChannelList<float, 4>* lpChannel = GetSplineData(dwSpline);
    Key* lpKey = lpChannel ? lpChannel->GetData()->Get(dwKey) : nullptr;
    if (!lpKey)
        return Res_Error;
    Key kPrevious, kNext;
    // The first key asks for index -1 and the last for one past the end; what stands in for a
    // neighbour there is up to GetControlPoint.
    lpChannel->GetControlPoint(static_cast<int>(dwKey) - 1, kPrevious);
    lpChannel->GetControlPoint(static_cast<int>(dwKey) + 1, kNext);
    const float u = lpKey->fTime, r = lpKey->fValue[3], T = lpKey->fValue[0], C = lpKey->fValue[1],
                B = lpKey->fValue[2];
    const float A = kPrevious.fTime, P = kPrevious.fValue[3], N = kNext.fTime, Q = kNext.fValue[3];
    float D = 0.0f, G = 0.0f;
    // Keys of one time (added in Add mode) have flat handles.
    if (N - A != 0.0f)
    {
        // With T = C = B = 0, times 0, 1, 4 and values 0, 300, 900: d0 = 300 and d1 = 600, so D =
        // 900 * 3 / 4 / 30 = 22.5 and G = 900 * 1 / 4 / 30 = 7.5. The right end lands 22 pixels
        // above the key, the left end 7 below.
        float d0 = (r - P) * (1 - T), d1 = (Q - r) * (1 - T);
        D = ((1 + C) * (1 + B) * d0 + (1 - C) * (1 - B) * d1) * 0.5f * 2 * (N - u) / (N - A) / 30;
        G = ((1 - C) * (1 + B) * d0 + (1 + C) * (1 - B) * d1) * 0.5f * 2 * (u - A) / (N - A) / 30;
    }
    // Must come before the casts below: converting a float that is not finite or does not fit an
    // int is undefined. Such a handle is drawn flat.
    if (!std::isfinite(D) || std::fabs(D) > 100000.0f)
        D = 0.0f;
    if (!std::isfinite(G) || std::fabs(G) > 100000.0f)
        G = 0.0f;
    POINT p = KeyPixel(*lpKey);
    // Client y grows downwards, so a rising curve subtracts on the right and adds on the left. D
    // and G serve directly as pixels, so zooming does not alter a handle's slope.
    kRight = POINT{p.x + 30, p.y - static_cast<int>(std::floor(D))};
    kLeft = POINT{p.x - 30, p.y + static_cast<int>(std::floor(G))};
    return Res_Ok;
}

unsigned long CGui_Spliner::SampleCurve(unsigned long dwSpline, int iStep, POINT* lpOut, unsigned long dwMax)
{
    SSplineData* lpSpline = kSplines.Get(dwSpline);
    const int iWork = WorkWidth(iWidth);
    if (!lpSpline || !lpOut || !HasWorkArea(iWidth, iHeight) || iStep < 1)
        return 0;
    // The cursor is handed back to each interpolation call. It relies on times that do not step
    // backwards, which holds because x grows and clamping keeps the order.
    unsigned long n = 0, dwCursor = Channel_NoCursor;
    const float fPerPixel = (kUpper.x - kLower.x) / static_cast<float>(iWork);
    const float fSpanY = kUpper.y - kLower.y, fHeight = static_cast<float>(WorkHeight(iHeight));
    for (int x = 0; n < dwMax; x += iStep)
    {
        // The last step is cut to the right edge, so the curve ends there even when the width is
        // no multiple of iStep: width 100 and step 30 give 0, 30, 60, 90, 100.
        int px = x < iWork ? x : iWork;
        float t = Clamp(kLower.x + static_cast<float>(px) * fPerPixel, kClipLower.x, kClipUpper.x);
        float v = Clamp(lpSpline->kChannel.GetTCBInterpolation(t, 3, dwCursor), kClipLower.y, kClipUpper.y);
        // A value range of zero height puts the curve on the bottom edge instead of dividing by
        // zero. The outer clamp keeps the pixel within int range for the cast when zoomed in far.
        float py = Clamp(fSpanY != 0.0f ? fHeight * (v - kLower.y) / fSpanY : 0.0f, -100000.0f, 100000.0f);
        lpOut[n++] = POINT{iLeftInset + px, iHeight - iBottomInset - static_cast<int>(std::floor(py))};
        if (px >= iWork)
            break;
    }
    return n;
}

// Expects an existing spline and a non-empty work area; PaintCurves and Paint check both
// beforehand.
void CGui_Spliner::PaintCurve(HDC hDC, unsigned long dwSpline, int iStep)
{
    SSplineData* lpSpline = kSplines[dwSpline];
    // One point per whole step, plus the left edge and the cut last step: width 100 and step 30
    // need 100 / 30 + 2 = 5. With fewer, SampleCurve would stop short of the right edge.
    std::vector<POINT> kPoints(static_cast<size_t>(WorkWidth(iWidth) / iStep + 2));
    unsigned long n = SampleCurve(dwSpline, iStep, kPoints.data(), static_cast<unsigned long>(kPoints.size()));
    bool bCurrent = dwSpline == dwCurrentSpline;
    HPEN hPen = CreatePen(PS_SOLID, 0, bCurrent ? GuiColorRef(lpSpline->kColor) : HalfOf(lpSpline->kColor));
    HGDIOBJ hOld = SelectObject(hDC, hPen);
    Polyline(hDC, kPoints.data(), static_cast<int>(n));
    // The old pen goes back first, since a pen still selected into a DC must not be deleted.
    SelectObject(hDC, hOld);
    DeleteObject(hPen);
}

void CGui_Spliner::PaintCurves(HDC hDC)
{
    int iSaved = SaveDC(hDC);
    IntersectClipRect(hDC, iLeftInset, iTopInset, iWidth - iRightInset, iHeight - iBottomInset);
    // The others come first and at a coarser step of 30 pixels; the current curve follows at 10
    // and so lies on top. Without a valid current spline no curve is drawn at all.
    if (dwCurrentSpline < kSplines.GetNumItems())
        for (unsigned long i = 0; i < kSplines.GetNumItems(); ++i)
            if (i != dwCurrentSpline && bRenderAll)
                PaintCurve(hDC, i, 30);
    if (dwCurrentSpline < kSplines.GetNumItems())
        PaintCurve(hDC, dwCurrentSpline, 10);
    RenderVerticalLine(lpTheme, iWidth, iHeight, fMaxRange, CMath_Color(1, 0, 0, 1));
    RenderVerticalLine(lpTheme, iWidth, iHeight, fCurrentRange, CMath_Color(0, 1, 0, 1));
    RestoreDC(hDC, iSaved);
}

void CGui_Spliner::PaintTangents(HDC hDC)
{
    HPEN hPen = CreatePen(PS_SOLID, 0, RGB(47, 80, 75));
    HBRUSH hBrush = CreateSolidBrush(RGB(47, 80, 75));
    HGDIOBJ hOldPen = SelectObject(hDC, hPen), hOldBrush = SelectObject(hDC, hBrush);
    for (unsigned long i = 0; i < kSelection.GetNumItems(); ++i)
    {
        POINT kRight, kLeft;
        TChannelList<float, 4>* lpChannel = GetSplineData(kSelection[i]->dwSpline);
        // A selection entry whose spline or key no longer exists is skipped here, which also
        // guards the unchecked indexing below.
        if (!lpChannel || GetTangentEnds(kSelection[i]->dwSpline, kSelection[i]->dwKey, kRight, kLeft) != Res_Ok)
            continue;
        POINT p = KeyPixel(*(*lpChannel->GetData())[kSelection[i]->dwKey]);
        for (const POINT& e : {kRight, kLeft})
        {
            Line(hDC, p.x, p.y, e.x, e.y);
            // Rectangle leaves out its right and bottom edge, so -2 and +3 give a 5 pixel square
            // centred on the handle end.
            Rectangle(hDC, e.x - 2, e.y - 2, e.x + 3, e.y + 3);
        }
    }
    SelectObject(hDC, hOldBrush);
    SelectObject(hDC, hOldPen);
    DeleteObject(hBrush);
    DeleteObject(hPen);
}

void CGui_Spliner::PaintToolbar(HDC hDC)
{
    const int h = iHeight;
    // The seven buttons end at inset + 1 + 21 * 6 + 20 = inset + 147, so the hint box at 150
    // clears them. In a narrow window the box is left out.
    int iHintX = iLeftInset + 150, iHintWidth = iWidth - iRightInset - iHintX;
    if (iHintWidth > 0)
    {
        GuiFillRect(hDC, RGB(225, 225, 225), nullptr, iHintX, h - 26, iHintX + iHintWidth, h - 4);
        lpTheme->RenderBorder(hDC, 0xF800, iHintX, h - 26, iHintWidth, 22);
    }
    COLORREF kBack = GuiColorRef(kBackColor);
    for (int i = 0; i < 7; ++i)
    {
        int x = iLeftInset + 1 + 21 * i;
        // The button index is compared with the edit mode, so the first five buttons must stay in
        // the order of the Mode_ values.
        GuiFillRect(hDC, static_cast<unsigned long>(i) == dwEditMode ? RGB(255, 255, 255) : kBack, nullptr, x, h - 25,
                    x + 20, h - 5);
        lpTheme->RenderBorder(hDC, 0x7A00, x, h - 25, 20, 20);
        lpTheme->RenderIcon(hDC, 160 + static_cast<unsigned long>(i), x, h - 25);
    }
    kFont.SetColor(47, 80, 75);
    int iTextWidth = iWidth - iRightInset - (iLeftInset + 163);
    if (dwEditMode < 5 && iTextWidth > 0)
        kFont.Write(hDC, kHints[dwEditMode], GRF_AlignLeft, iLeftInset + 163, h - 26, iTextWidth, 22);
}

void CGui_Spliner::PaintBoxes(HDC hDC)
{
    const float kValues[5] = {fTension, fContinuity, fBias, 0.0f, 0.0f};
    const wchar_t* const kFormats[5] = {L"Tension: %.3f", L"Continuity: %.3f", L"Bias: %.3f", L"Key: %.3f",
                                        L"Data: %.3f"};
    wchar_t szText[64];
    for (int i = 0; i < 5; ++i)
    {
        int x = iLeftInset + 142 * i;
        GuiFillRect(hDC, RGB(225, 225, 225), nullptr, x, iHeight - 52, x + 140, iHeight - 30);
        lpTheme->RenderBorder(hDC, 0xF800, x, iHeight - 52, 140, 22);
        _snwprintf(szText, 63, kFormats[i], static_cast<double>(kValues[i]));
        // _snwprintf writes no terminator when the text fills the count, hence the limit of 63 and
        // the zero set by hand.
        szText[63] = 0;
        // Relies on Drag_Tension to Drag_Data being consecutive and in box order. The text turns
        // red only while this window also holds the mouse capture.
        bool bDragged = GetCapture() == hWnd && dwDragKind == Drag_Tension + static_cast<unsigned long>(i);
        kFont.SetColor(bDragged ? 255 : 0, 0, 0);
        kFont.Write(hDC, szText, GRF_AlignLeft, x + 5, iHeight - 52, 130, 20);
    }
}

// Needs a valid current spline, which Paint checks; the first line dereferences it. Key icons are
// drawn for that spline alone, names also for the others when bRenderAll is set.
void CGui_Spliner::PaintKeysAndNames(HDC hDC)
{
    const int w = iWidth, h = iHeight;
    TArray<Key>* lpKeys = kSplines[dwCurrentSpline]->kChannel.GetData();
    for (unsigned long k = 0; k < lpKeys->GetNumItems(); ++k)
    {
        POINT p = KeyPixel(*(*lpKeys)[k]);
        if (p.x > -20 && p.x < w + 20 && p.y > -20 && p.y < h + 20)
            lpTheme->RenderIcon(hDC, 414, p.x - 10, p.y - 9);
    }
    for (unsigned long i = 0; i < kSplines.GetNumItems(); ++i)
    {
        const wchar_t* lpName = kSplines[i]->kName.Get();
        if ((i != dwCurrentSpline && !bRenderAll) || !lpName || !lpName[0])
            continue;
        // Each spline starts with a fresh cursor, since a position found in one channel means
        // nothing in another.
        unsigned long dwCursor = Channel_NoCursor;
        float v = kSplines[i]->kChannel.GetTCBInterpolation(kLower.x, 3, dwCursor);
        int y = h - iBottomInset -
                static_cast<int>(std::floor(Clamp(LogicalToPixels(w, h, CMath_Vector2(kLower.x, v)).y, -1e5f, 1e5f)));
        COLORREF c = HalfOf(kSplines[i]->kColor);
        kFont.SetColor(GetRValue(c), GetGValue(c), GetBValue(c));
        kFont.Write(hDC, lpName, GRF_AlignLeft, iLeftInset + 5, y - 25, 300, 20);
    }
}

// Everything is drawn into the theme's back DC, and Present then brings the finished picture to
// the window. Later steps cover earlier ones, so the order of the calls is the stacking order.
void CGui_Spliner::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    // Comes before the first use of iWidth and iHeight, on which the whole layout depends.
    RefreshSize();
    HDC hDC = lpTheme->GetBackDC();
    const int w = iWidth, h = iHeight;
    lpTheme->RenderBackground(hDC, dwRender, 0, 0, w, h, &kBackColor);
    GuiFillRect(hDC, RGB(200, 200, 200), nullptr, 0, 0, 6, h);
    lpTheme->RenderBorder(hDC, 0xF800, 0, 0, 6, h);
    if (HasWorkArea(w, h))
    {
        const int x0 = iLeftInset, y0 = iTopInset, x1 = w - iRightInset, y1 = h - iBottomInset;
        GuiFillRect(hDC, RGB(225, 225, 225), nullptr, x0, y0, x1, y1);
        int iSaved = SaveDC(hDC);
        IntersectClipRect(hDC, x0, y0, x1, y1);
        RenderVerticalSelectionBlock(lpTheme, w, h, fRangeMin[0], fRangeMax[0],
                                     CMath_Color(235 / 255.0f, 235 / 255.0f, 250 / 255.0f, 1.0f));
        // Width and height turn negative when the rectangle is dragged left or up, so the edges
        // are swapped: x 100 with width -40 fills from 60 to 101. The added 1 keeps a side of zero
        // length one pixel wide.
        if (iRectWidth || iRectHeight)
            GuiFillRect(hDC, RGB(255, 255, 255), static_cast<HPEN>(GetStockObject(BLACK_PEN)),
                        iRectWidth < 0 ? iRectX + iRectWidth : iRectX, iRectHeight < 0 ? iRectY + iRectHeight : iRectY,
                        (iRectWidth < 0 ? iRectX : iRectX + iRectWidth) + 1,
                        (iRectHeight < 0 ? iRectY : iRectY + iRectHeight) + 1);
        RenderGridLines(lpTheme, w, h, &kGridPen, 1, 1);
        // Ends the clipping to the work area before the grid texts and the frame are drawn.
        RestoreDC(hDC, iSaved);
        RenderGridTexts(lpTheme, w, h, &kFont, 1, 0, 0, 1);
        HGDIOBJ hOld = SelectObject(hDC, kBlackPen.GetPen() ? kBlackPen.GetPen() : GetStockObject(BLACK_PEN));
        // The empty brush makes Rectangle draw just the outline and leave the grid inside
        // untouched.
        HGDIOBJ hOldBrush = SelectObject(hDC, GetStockObject(NULL_BRUSH));
        Rectangle(hDC, x0, y0, x1 + 1, y1 + 1);
        SelectObject(hDC, hOldBrush);
        SelectObject(hDC, hOld);
        PaintCurves(hDC);
        if (dwCurrentSpline < kSplines.GetNumItems())
        {
            PaintTangents(hDC);
            PaintKeysAndNames(hDC);
        }
    }
    PaintToolbar(hDC);
    PaintBoxes(hDC);
    lpTheme->RenderBorder(hDC, dwRender, 0, 0, w, h);
    lpTheme->Present(hWnd, hWindowDC, w, h);
}
