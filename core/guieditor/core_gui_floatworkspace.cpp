// The float workspace (conversion, pan and zoom, grid and marker drawing),
// the range values and the range editor window.
#include "core_gui_floatworkspace.h"
#include "core_gui_editorshared.h"

#include <cmath>
#include <cwchar>

#include "core_gui.h"
#include "core_gui_internal.h"

namespace
{
using guieditor::Clamp;
using guieditor::Line;

// Ascending order is required: GridStep returns the first entry above its limit. Neighbours differ
// by a factor of 2.5 at most, so the line spacing changes gently while zooming.
const float kGridSteps[] = {0.01f, 0.025f, 0.05f, 0.1f,  0.25f,  0.5f,   1.0f,  2.5f,
                            5.0f,  10.0f,  25.0f, 50.0f, 100.0f, 250.0f, 500.0f};

// A span that the conversions may divide by: never 0.
float SafeSpan(float fSpan) { return std::fabs(fSpan) > 1e-30f ? fSpan : 1e-30f; }

// A vertical line in the colour with a white line one pixel to its right.
void MarkerLine(HDC hDC, COLORREF kColor, int x, int y0, int y1)
{
    HPEN hPen = CreatePen(PS_SOLID, 0, kColor);
    HGDIOBJ hOld = SelectObject(hDC, hPen);
    Line(hDC, x, y0, x, y1);
    // Switching to the stock pen also takes hPen out of the DC. It must not be selected when
    // DeleteObject runs, or GDI would not free it.
    SelectObject(hDC, GetStockObject(WHITE_PEN));
    Line(hDC, x + 1, y0, x + 1, y1);
    SelectObject(hDC, hOld);
    DeleteObject(hPen);
}
} // namespace

COLORREF GuiColorRef(const CMath_Color& kColor)
{
    // Only r, g and b are read, so the colour's fourth component has no effect on what is drawn.
    return RGB(GuiChannel(kColor.r), GuiChannel(kColor.g), GuiChannel(kColor.b));
}

HPEN GuiThemePen(CGui_Theme* lpTheme, unsigned long dwIndex)
{
    CGui_Pen* lpPen = lpTheme ? lpTheme->GetPen(dwIndex) : nullptr;
    // The caller must not delete the result, which is either the theme's own pen or a stock
    // object. GuiFillRect respects this and deletes only a pen it created itself.
    return lpPen && lpPen->GetPen() ? lpPen->GetPen() : static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

void GuiFillRect(HDC hDC, COLORREF kFill, HPEN hOutline, int x0, int y0, int x1, int y1)
{
    HBRUSH hBrush = CreateSolidBrush(kFill);
    // Rectangle outlines with whatever pen the DC holds, so without an outline a pen in the fill
    // colour is needed to keep a foreign edge from showing.
    HPEN hOwnPen = hOutline ? nullptr : CreatePen(PS_SOLID, 0, kFill);
    HGDIOBJ hOldBrush = SelectObject(hDC, hBrush);
    HGDIOBJ hOldPen = SelectObject(hDC, hOutline ? hOutline : hOwnPen);
    // GDI leaves out the right and bottom edge: x0 = 10 and x1 = 15 paint columns 10 to 14, five
    // in total.
    Rectangle(hDC, x0, y0, x1, y1);
    // The old objects go back first, because GDI does not free a pen or brush that is still
    // selected into a DC.
    SelectObject(hDC, hOldPen);
    SelectObject(hDC, hOldBrush);
    DeleteObject(hBrush);
    if (hOwnPen)
        DeleteObject(hOwnPen);
}

// ---------------------------------------------------------------------------
// CGui_FloatWorkspace
// ---------------------------------------------------------------------------
CGui_FloatWorkspace::CGui_FloatWorkspace()
    : iLeftInset(100), iRightInset(100), iTopInset(40), iBottomInset(60), kLower(0.0f, 0.0f), kUpper(1.0f, 1.0f),
      kClipLower(-1.0f, -1.0f), kClipUpper(2.0f, 2.0f), kGridSize(0.05f, 0.05f), iLastMouseX(0), iLastMouseY(0),
      kLastMovement(0.0f, 0.0f), iDragValue(0), bHorizontalMovement(1), bVerticalMovement(1)
{
}

Result CGui_FloatWorkspace::SetInsets(int iLeft, int iRight, int iTop, int iBottom)
{
    // Nothing is checked here. Insets that use up the whole window simply make HasWorkArea false,
    // which the conversions and drawing methods test.
    iLeftInset = iLeft;
    iRightInset = iRight;
    iTopInset = iTop;
    iBottomInset = iBottom;
    return Res_Ok;
}

Result CGui_FloatWorkspace::SetMovement(int bHorizontal, int bVertical)
{
    // A zero flag makes ProcessDragMove clear that axis of the step, which holds back panning and
    // zooming alike.
    bHorizontalMovement = bHorizontal;
    bVerticalMovement = bVertical;
    return Res_Ok;
}

CMath_Vector2 CGui_FloatWorkspace::LogicalToPixels(int w, int h, CMath_Vector2 p) const
{
    // This 0 cannot be told from a point on the lower edge, so callers that care test HasWorkArea
    // themselves.
    if (!HasWorkArea(w, h))
        return CMath_Vector2(0.0f, 0.0f);
    // With a work area 800 pixels wide and a view of 0 to 1, x = 0.25 gives 200. Values outside
    // the view are not clamped: -0.1 gives -80. SafeSpan keeps the divisor from being 0 when both
    // edges of the view coincide.
    return CMath_Vector2(static_cast<float>(WorkWidth(w)) * (p.x - kLower.x) / SafeSpan(kUpper.x - kLower.x),
                         static_cast<float>(WorkHeight(h)) * (p.y - kLower.y) / SafeSpan(kUpper.y - kLower.y));
}

CMath_Vector2 CGui_FloatWorkspace::PixelsToLogical(int w, int h, CMath_Vector2 p) const
{
    if (!HasWorkArea(w, h))
        return CMath_Vector2(0.0f, 0.0f);
    // The inverse of LogicalToPixels: pixel 200 of 800 in a view of 0 to 1 gives 0.25. The divisor
    // is at least 1 after the test above.
    return CMath_Vector2(p.x / static_cast<float>(WorkWidth(w)) * (kUpper.x - kLower.x) + kLower.x,
                         p.y / static_cast<float>(WorkHeight(h)) * (kUpper.y - kLower.y) + kLower.y);
}

CMath_Vector2 CGui_FloatWorkspace::GetMouseLogicalPos(HWND hWnd, int w, int h) const
{
    POINT k{0, 0};
    GetCursorPos(&k);
    ScreenToClient(hWnd, &k);
    // With a left inset of 100, a cursor at client x 300 is work-area pixel 200. A cursor over an
    // inset gives a value outside the view, which ClipVector can then limit.
    return PixelsToLogical(w, h,
                           CMath_Vector2(static_cast<float>(k.x - iLeftInset), static_cast<float>(k.y - iTopInset)));
}

CMath_Vector2 CGui_FloatWorkspace::ClipVector(CMath_Vector2 p) const
{
    // The limit is the clip range, not the visible view: with the default clip range of -1 to 2, x
    // = 2.7 becomes 2.
    return CMath_Vector2(Clamp(p.x, kClipLower.x, kClipUpper.x), Clamp(p.y, kClipLower.y, kClipUpper.y));
}

Result CGui_FloatWorkspace::ClipWorkArea()
{
    // The edges are clamped one by one, so the span can shrink: -1.2 to 0.5 in a clip range
    // starting at -1 becomes -1 to 0.5. PanStep avoids this by testing the step beforehand.
    kLower.x = Clamp(kLower.x, kClipLower.x, kClipUpper.x);
    kUpper.x = Clamp(kUpper.x, kClipLower.x, kClipUpper.x);
    kLower.y = Clamp(kLower.y, kClipLower.y, kClipUpper.y);
    kUpper.y = Clamp(kUpper.y, kClipLower.y, kClipUpper.y);
    return Res_Ok;
}

Result CGui_FloatWorkspace::ZoomToRegion(int w, int h, float x, float y, float fWidth, float fHeight)
{
    if (!HasWorkArea(w, h))
        return Res_Error;
    // Both corners are converted before either edge is stored, because PixelsToLogical reads
    // kLower and kUpper. In a view of 0 to 1 over 800 pixels, x = 200 with a width of 400 gives
    // 0.25 to 0.75.
    CMath_Vector2 a = PixelsToLogical(w, h, CMath_Vector2(x, y));
    CMath_Vector2 b = PixelsToLogical(w, h, CMath_Vector2(x + fWidth, y + fHeight));
    kLower = a;
    kUpper = b;
    return ClipWorkArea();
}

Result CGui_FloatWorkspace::ProcessDragStart(HWND hWnd, int iValue)
{
    // Capture keeps mouse moves coming when the cursor leaves the window. ProcessDragEnd gives it
    // back.
    SetCapture(hWnd);
    POINT k{0, 0};
    GetCursorPos(&k);
    // Screen coordinates are enough, since ProcessDragMove uses only the difference between two
    // cursor positions.
    iLastMouseX = k.x;
    iLastMouseY = k.y;
    kLastMovement = CMath_Vector2(0.0f, 0.0f);
    iDragValue = iValue;
    return Res_Ok;
}

// Lower and upper move towards or away from each other; a span that would
// fall below a thousandth of the clip range keeps its centre at that span.
void CGui_FloatWorkspace::ZoomStep(CMath_Vector2 m)
{
    // The signs follow ProcessDragMove: moving right makes m.x negative and moving down makes m.y
    // positive, and both narrow the view. With m.x = -0.1, a view of 0 to 1 becomes 0.1 to 0.9.
    CMath_Vector2 kNewLower(kLower.x - m.x, kLower.y + m.y), kNewUpper(kUpper.x + m.x, kUpper.y - m.y);
    for (int a = 0; a < 2; ++a)
    {
        // The default clip range of -1 to 2 gives a smallest span of 0.003.
        float fMin = 0.001f * std::fabs(kClipUpper.f[a] - kClipLower.f[a]);
        // This also catches a step so large that the edges would cross, since the new span is then
        // negative.
        if (!(kNewUpper.f[a] - kNewLower.f[a] >= fMin))
        {
            // The centre comes from the old edges. A view of 0.4 to 0.404 that would close up
            // entirely becomes 0.4005 to 0.4035 when the smallest span is 0.003.
            float fCentre = 0.5f * (kLower.f[a] + kUpper.f[a]);
            kNewLower.f[a] = fCentre - 0.5f * fMin;
            kNewUpper.f[a] = fCentre + 0.5f * fMin;
        }
    }
    kLower = kNewLower;
    kUpper = kNewUpper;
}

void CGui_FloatWorkspace::PanStep(CMath_Vector2 m)
{
    // Both edges are tested before either moves, so panning keeps the span. The comparison is
    // strict: a view of 0 to 1 in a clip range up to 2 refuses a step of exactly 1. The axes are
    // judged separately, so one can move while the other is stopped.
    if (kLower.x + m.x > kClipLower.x && kUpper.x + m.x < kClipUpper.x)
    {
        kLower.x += m.x;
        kUpper.x += m.x;
    }
    if (kLower.y + m.y > kClipLower.y && kUpper.y + m.y < kClipUpper.y)
    {
        kLower.y += m.y;
        kUpper.y += m.y;
    }
}

Result CGui_FloatWorkspace::ProcessDragMove(HWND, unsigned long dwKeys, long long, int w, int h)
{
    POINT c{0, 0};
    GetCursorPos(&c);
    if (!HasWorkArea(w, h))
    {
        // The cursor position is still recorded, so that the first step after the work area
        // returns does not cover all the movement made in between.
        kLastMovement = CMath_Vector2(0.0f, 0.0f);
        iLastMouseX = c.x;
        iLastMouseY = c.y;
        return Res_Ok;
    }
    // Logical units per pixel times the pixels moved. The signs make the content follow the
    // cursor: 80 pixels to the right in a view of 0 to 1 over 800 pixels give m.x = -0.1, and
    // panning shows -0.1 to 0.9. The y difference is reversed because screen y counts down.
    CMath_Vector2 m((kUpper.x - kLower.x) / static_cast<float>(WorkWidth(w)) * static_cast<float>(iLastMouseX - c.x),
                    (kUpper.y - kLower.y) / static_cast<float>(WorkHeight(h)) * static_cast<float>(c.y - iLastMouseY));
    if (!bHorizontalMovement)
        m.x = 0.0f;
    if (!bVerticalMovement)
        m.y = 0.0f;
    // Stored whether or not the middle button is down, and before PanStep can refuse the step, so
    // it tells the cursor's movement rather than the view's.
    kLastMovement = m;
    if (dwKeys & MK_MBUTTON)
    {
        if (dwKeys & MK_CONTROL)
            ZoomStep(m);
        else
            PanStep(m);
    }
    // Updated on every move, even with no button held, so a step covers only the distance since
    // the previous call.
    iLastMouseX = c.x;
    iLastMouseY = c.y;
    // ZoomStep does not look at the clip range itself; its result is brought back into the range
    // here.
    return ClipWorkArea();
}

Result CGui_FloatWorkspace::ProcessDragEnd()
{
    ReleaseCapture();
    return Res_Ok;
}

float CGui_FloatWorkspace::GridStep(float fSpan, int iPixels)
{
    // Multiplying by 0.02 counts the 50-pixel pieces. A span of 1 over 800 pixels is 1 / 16 =
    // 0.0625 per piece, so the step is 0.1. A span of 0 gives the finest step, 0.01.
    float fPer50 = iPixels > 0 ? fSpan / (static_cast<float>(iPixels) * 0.02f) : 500.0f;
    for (float fStep : kGridSteps)
        if (fStep > fPer50)
            return fStep;
    return 500.0f;
}

int CGui_FloatWorkspace::ColumnOf(int w, int h, float fValue) const
{
    // Floor is used because a plain cast rounds towards 0: pixel -0.5 belongs in column -1, not 0.
    // Drawing and HitMarker share this method, so a marker is hit where it is drawn.
    return iLeftInset + static_cast<int>(std::floor(LogicalToPixels(w, h, CMath_Vector2(fValue, 0.0f)).x));
}

Result CGui_FloatWorkspace::RenderGridLines(CGui_Theme* lpTheme, int w, int h, CGui_Pen* lpPen, int bHorizontal,
                                            int bVertical)
{
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!hDC || !HasWorkArea(w, h))
        return Res_Error;
    HGDIOBJ hOld = SelectObject(hDC, lpPen && lpPen->GetPen() ? lpPen->GetPen() : GetStockObject(BLACK_PEN));
    // Axis 0 is x and yields the vertical lines, axis 1 is y and yields the horizontal ones.
    for (int a = 0; a < 2; ++a)
    {
        if (!(a == 0 ? bVertical : bHorizontal))
            continue;
        float fStep = GridStep(kUpper.f[a] - kLower.f[a], a == 0 ? w : h);
        // Rounding outwards can put a line just beyond either edge: a view of 0.13 to 0.87 with
        // step 0.1 runs from index 1 to 9. Paint clips to the work area before calling.
        float fFirst = std::floor(kLower.f[a] / fStep), fLast = std::ceil(kUpper.f[a] / fStep);
        for (float i = fFirst; i <= fLast && i - fFirst < 10000.0f; i += 1.0f)
        {
            // The value is computed from the index rather than summed up, so rounding errors do
            // not pile up. It fills both components, and only the current axis is used.
            CMath_Vector2 p = LogicalToPixels(w, h, CMath_Vector2(i * fStep, i * fStep));
            if (a == 0)
            {
                int x = iLeftInset + static_cast<int>(std::floor(p.x));
                Line(hDC, x, iTopInset, x, h - iBottomInset);
            }
            else
            {
                // Work-area pixels count up from the bottom edge while the DC counts down from the
                // top, hence the subtraction.
                int y = h - iBottomInset - static_cast<int>(std::floor(p.y));
                Line(hDC, iLeftInset, y, w - iRightInset, y);
            }
        }
    }
    SelectObject(hDC, hOld);
    return Res_Ok;
}

Result CGui_FloatWorkspace::RenderGridTexts(CGui_Theme* lpTheme, int w, int h, CGui_Font* lpFont, int bLeft, int bRight,
                                            int bTop, int bBottom)
{
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!hDC || !lpFont || !HasWorkArea(w, h))
        return Res_Error;
    lpFont->SetColor(0, 0, 0);
    wchar_t szText[64];
    for (int a = 0; a < 2; ++a)
    {
        if (a == 0 ? !(bTop || bBottom) : !(bLeft || bRight))
            continue;
        // Step and indexes are computed as in RenderGridLines, so the labels line up with the
        // lines.
        float fStep = GridStep(kUpper.f[a] - kLower.f[a], a == 0 ? w : h);
        float fFirst = std::floor(kLower.f[a] / fStep), fLast = std::ceil(kUpper.f[a] / fStep);
        int iLimit = a == 0 ? WorkWidth(w) : WorkHeight(h);
        for (float i = fFirst; i <= fLast && i - fFirst < 10000.0f; i += 1.0f)
        {
            float fValue = i * fStep;
            int p = static_cast<int>(std::floor(LogicalToPixels(w, h, CMath_Vector2(fValue, fValue)).f[a]));
            // The outward rounding yields values beyond the edges, whose labels would stand beside
            // the work area. A label exactly on either edge is kept.
            if (p < 0 || p > iLimit)
                continue;
            _snwprintf(szText, 63, L"%.2f", static_cast<double>(fValue));
            // _snwprintf writes no terminator when the text fills the given count, so the last
            // element is set by hand.
            szText[63] = 0;
            // The box is 100 pixels wide and starts 50 to the left, which centres it on the grid
            // line.
            if (a == 0 && bTop)
                lpFont->Write(hDC, szText, 0, iLeftInset + p - 50, iTopInset - 20, 100, 20);
            if (a == 0 && bBottom)
                lpFont->Write(hDC, szText, 0, iLeftInset + p - 50, h - iBottomInset + 5, 100, 20);
            if (a == 1 && bLeft)
                lpFont->Write(hDC, szText, GRF_AlignRight, 5, h - iBottomInset - p - 10, iLeftInset - 10, 20);
            if (a == 1 && bRight)
                lpFont->Write(hDC, szText, GRF_AlignLeft, w - iRightInset + 5, h - iBottomInset - p - 10,
                              iRightInset - 10, 20);
        }
    }
    return Res_Ok;
}

Result CGui_FloatWorkspace::RenderVerticalLine(CGui_Theme* lpTheme, int w, int h, float fValue, CMath_Color kColor)
{
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!hDC || !HasWorkArea(w, h))
        return Res_Error;
    // The column is not limited to the work area, so a value outside the view is drawn over the
    // insets unless the caller has set a clip region.
    MarkerLine(hDC, GuiColorRef(kColor), ColumnOf(w, h, fValue), iTopInset, h - iBottomInset);
    return Res_Ok;
}

Result CGui_FloatWorkspace::RenderVerticalSelectionBlock(CGui_Theme* lpTheme, int w, int h, float fFrom, float fTo,
                                                         CMath_Color kColor)
{
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!hDC || !HasWorkArea(w, h))
        return Res_Error;
    // The extra row makes up for the bottom edge that Rectangle leaves out, putting the outline on
    // row h - iBottomInset. In Paint the clip region cuts that row off.
    GuiFillRect(hDC, GuiColorRef(kColor), GuiThemePen(lpTheme, 2), ColumnOf(w, h, fFrom), iTopInset,
                ColumnOf(w, h, fTo), h - iBottomInset + 1);
    return Res_Ok;
}

Result CGui_FloatWorkspace::RenderVerticalRect(CGui_Theme* lpTheme, int w, int h, float fValue, int iWidth,
                                               CMath_Color kColor)
{
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!hDC || !HasWorkArea(w, h))
        return Res_Error;
    // The halving drops the remainder, so a width of 5 covers two columns on either side of the
    // value's own.
    int x = ColumnOf(w, h, fValue) - iWidth / 2;
    GuiFillRect(hDC, GuiColorRef(kColor), nullptr, x, iTopInset, x + iWidth, h - iBottomInset);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CGui_RangeControl
// ---------------------------------------------------------------------------
CGui_RangeControl::CGui_RangeControl() : fMaxRange(0.0f), fCurrentRange(0.0f)
{
    // Sub-ranges 1 to 4 start empty at 0; the editors hit-test their markers.
    for (unsigned long i = 0; i < NumRanges; ++i)
        fRangeMin[i] = fRangeMax[i] = 0.0f;
    // Sub-range 0 is the one that the range editor draws, and it starts out visible in the default
    // view of 0 to 1.
    fRangeMin[0] = 0.2f;
    fRangeMax[0] = 0.8f;
}

Result CGui_RangeControl::SetRangeMin(unsigned long dwIndex, float f)
{
    if (dwIndex >= NumRanges)
        return Res_Error;
    // The value is not compared with the matching maximum, so a minimum above it is stored as
    // given.
    fRangeMin[dwIndex] = f;
    return Res_Ok;
}

Result CGui_RangeControl::SetRangeMax(unsigned long dwIndex, float f)
{
    if (dwIndex >= NumRanges)
        return Res_Error;
    fRangeMax[dwIndex] = f;
    return Res_Ok;
}

Result CGui_RangeControl::RenderMaxRangeLine(CGui_Theme* lpTheme, int x, int iFromY, int iToY, CMath_Color kColor)
{
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    if (!hDC)
        return Res_Error;
    // MarkerLine paints columns x and x + 1; the black line below adds x - 1, for three columns in
    // total.
    MarkerLine(hDC, GuiColorRef(kColor), x, iFromY, iToY);
    HGDIOBJ hOld = SelectObject(hDC, GetStockObject(BLACK_PEN));
    Line(hDC, x - 1, iFromY, x - 1, iToY);
    SelectObject(hDC, hOld);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CGui_RangeEditor
// ---------------------------------------------------------------------------
CGui_RangeEditor::CGui_RangeEditor() : dwDragState(Drag_None), dwDragRange(0) {}

// The base class is named explicitly because this class's own Destroy only returns Res_Ok and
// releases nothing.
CGui_RangeEditor::~CGui_RangeEditor() { CGui_Window::Destroy(); }

Result CGui_RangeEditor::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_RangeEditor: failed to create window");
}

void CGui_RangeEditor::Notify()
{
    // SendMessageW returns only after the parent has handled the message, and the parent may read
    // this control's values meanwhile. The callers therefore store their new state before calling
    // Notify.
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), GWM_Changed, dwID, 1);
}

unsigned long CGui_RangeEditor::HitMarker(int x, unsigned long& dwRange)
{
    dwRange = 0;
    if (!HasWorkArea(iWidth, iHeight))
        return Drag_None;
    auto fnHit = [&](float fValue) {
        // The test accepts four columns on either side of the marker's own, wider than the
        // five-column bar that Paint draws.
        int m = ColumnOf(iWidth, iHeight, fValue);
        return m - 5 < x && x < m + 5;
    };
    // Later tests overwrite earlier ones: a sub-range marker wins over the current marker, which
    // wins over the maximum marker. This is also the order in which Paint stacks them.
    unsigned long dwHit = Drag_None;
    if (fnHit(fMaxRange))
        dwHit = Drag_Max;
    if (fnHit(fCurrentRange))
        dwHit = Drag_Current;
    for (unsigned long i = 0; i < NumRanges; ++i)
    {
        bool bMin = fnHit(fRangeMin[i]), bMax = fnHit(fRangeMax[i]);
        if (!bMin && !bMax)
            continue;
        // When both ends lie under the cursor the maximum is taken, so an empty range can be
        // pulled open to the right. The lowest sub-range index wins because the loop stops here.
        dwHit = bMax ? Drag_RangeMax : Drag_RangeMin;
        dwRange = i;
        break;
    }
    return dwHit;
}

void CGui_RangeEditor::OnLeftDown()
{
    SetFocus(hWnd);
    dwDragState = Drag_None;
    POINT k{0, 0};
    GetCursorPos(&k);
    ScreenToClient(hWnd, &k);
    dwDragState = HitMarker(k.x, dwDragRange);
    if (dwDragState != Drag_None)
    {
        // This takes the capture, without which OnMouseMove would not move the marker.
        ProcessDragStart(hWnd, 0);
        Notify();
    }
    ForceRedraw();
}

void CGui_RangeEditor::OnMouseMove(unsigned long long qwParam, long long qlParam)
{
    // This comes first because it may pan or zoom the view, and the cursor conversion below
    // depends on the view's edges. It also runs with no button held, to keep the last cursor
    // position current.
    ProcessDragMove(hWnd, static_cast<unsigned long>(qwParam), qlParam, iWidth, iHeight);
    if (qwParam & MK_MBUTTON)
        Notify();
    // The drag state alone is not enough: if another window has taken the capture, the marker must
    // stop following the cursor.
    if (GetCapture() == hWnd && dwDragState != Drag_None)
    {
        // A marker may leave the visible view but not the clip range. In a view of 0 to 1 over 800
        // pixels, a cursor 80 pixels left of the work area gives -0.1, which the default clip
        // range accepts.
        float x = ClipVector(GetMouseLogicalPos(hWnd, iWidth, iHeight)).x;
        if (dwDragState == Drag_Max)
            fMaxRange = x;
        else if (dwDragState == Drag_Current)
            fCurrentRange = x;
        else if (dwDragState == Drag_RangeMin)
            fRangeMin[dwDragRange] = x;
        else
            fRangeMax[dwDragRange] = x;
        Notify();
    }
    ForceRedraw();
}

void CGui_RangeEditor::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    // The size must be current before w and h are read, since the layout below is computed from
    // them.
    RefreshSize();
    HDC hDC = lpTheme->GetBackDC();
    const int w = iWidth, h = iHeight;
    // Only the update rectangle (a play step's marker columns) is painted and copied.
    RECT kBox{0, 0, w, h}, kUpdate;
    // If there is no update rectangle, or it misses the client area, kBox stays the whole window.
    if (GetUpdateRect(hWnd, &kUpdate, FALSE) && IntersectRect(&kUpdate, &kUpdate, &kBox))
        kBox = kUpdate;
    int iBoxSaved = SaveDC(hDC);
    IntersectClipRect(hDC, kBox.left, kBox.top, kBox.right, kBox.bottom);
    lpTheme->RenderBackground(hDC, dwRender, 0, 0, w, h, &kBackColor);
    GuiFillRect(hDC, RGB(200, 200, 200), GuiThemePen(lpTheme, 2), 0, 0, 6, h);
    if (HasWorkArea(w, h))
    {
        GuiFillRect(hDC, RGB(225, 225, 225), nullptr, iLeftInset, iTopInset, w - iRightInset, h - iBottomInset);
        lpTheme->RenderBorder(hDC, dwRender, 0, 0, w, h);
        // A second, inner save: the markers and grid are confined to the work area, and the outer
        // clip to kBox comes back with RestoreDC.
        int iSaved = SaveDC(hDC);
        IntersectClipRect(hDC, iLeftInset, iTopInset, w - iRightInset, h - iBottomInset);
        RenderVerticalSelectionBlock(lpTheme, w, h, fRangeMin[0], fRangeMax[0],
                                     CMath_Color(235 / 255.0f, 235 / 255.0f, 250 / 255.0f, 1));
        // Drawn after the selection block, whose fill would otherwise cover the lines.
        RenderGridLines(lpTheme, w, h, lpTheme->GetPen(6), 0, 1);
        RenderVerticalRect(lpTheme, w, h, fMaxRange, 5, CMath_Color(1, 0, 0, 1));
        RenderVerticalRect(lpTheme, w, h, fCurrentRange, 5, CMath_Color(0, 1, 0, 1));
        RenderVerticalRect(lpTheme, w, h, fRangeMin[0], 5, CMath_Color(0, 0, 0, 1));
        RenderVerticalRect(lpTheme, w, h, fRangeMax[0], 5, CMath_Color(0, 0, 0, 1));
        // The inner clip has to go before the labels are drawn, because they stand in the top
        // inset outside the work area.
        RestoreDC(hDC, iSaved);
        RenderGridTexts(lpTheme, w, h, lpTheme->GetFont(7), 0, 0, 1, 0);
        lpTheme->RenderBorder(hDC, 0xF800, iLeftInset, iTopInset, WorkWidth(w), WorkHeight(h));
    }
    else
        lpTheme->RenderBorder(hDC, dwRender, 0, 0, w, h);
    RestoreDC(hDC, iBoxSaved);
    // The window DC is the class's: copied from, never clipped.
    lpTheme->PresentHdc(hWindowDC, kBox.left, kBox.top, kBox.right - kBox.left, kBox.bottom - kBox.top, kBox.left,
                        kBox.top);
    ReleaseDC(hWnd, hWindowDC);
}

int CGui_RangeEditor::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        // This breaks instead of returning so that DefWindowProcW validates the update region. A
        // region left invalid would make Windows send WM_PAINT again and again.
        case WM_PAINT: Paint(); break;
        case WM_LBUTTONDOWN: OnLeftDown(); return 0;
        case WM_MBUTTONDOWN:
            SetFocus(hWnd);
            ProcessDragStart(hWnd, 0);
            return 0;
        case WM_MBUTTONUP: ProcessDragEnd(); return 0;
        case WM_MOUSEMOVE: OnMouseMove(qwParam, qlParam); return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == hWnd && dwDragState != Drag_None)
            {
                // Cleared before Notify, so a parent that asks GetDragState while handling the
                // message sees that the drag is over.
                dwDragState = Drag_None;
                Notify();
            }
            // Released only after the test above, which needs the capture to recognise a marker
            // drag.
            ReleaseCapture();
            ForceRedraw();
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: ForceRedraw(); break;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}

CGui_RangeEditor* CGui_Window::AddRangeEditor(unsigned long dwNewID, unsigned long dwNewRender,
                                              unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_RangeEditor>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_RangeEditor* CGui_Window::GetRangeEditor(unsigned long dwSearchID)
{
    // The result is null when the control of that ID is of another type, so callers must check it.
    return dynamic_cast<CGui_RangeEditor*>(GetControl(dwSearchID));
}
