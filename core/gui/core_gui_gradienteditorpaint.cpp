// The gradient editor's drawing: work area and grid, key markers, the strip
// as one horizontal gradient per pair of neighbouring keys, the swatch.
#include <cmath>
#include <cwchar>

#include "core_gui.h"
#include "core_gui_gradienteditor.h"
#include "core_gui_internal.h"

namespace
{
typedef CGui_GradientEditor::Key Key;

CMath_Color ColorOf(const Key& k) { return CMath_Color(k.fValue[0], k.fValue[1], k.fValue[2], k.fValue[3]); }

// Channel bytes for the text: floor(255 c), colours outside 0 ... 1 held at the ends.
unsigned long Byte(float c)
{
    // The negated test also sends a NaN to 0. A channel of 0.5 gives floor(127.5) = 127.
    if (!(c > 0.0f))
        return 0;
    return c >= 1.0f ? 255u : static_cast<unsigned long>(std::floor(255.0f * c));
}
} // namespace

Result CGui_GradientEditor::_RenderGradientBlock(HDC hDC, int x0, int x1, const Key& kFirst, const Key& kSecond)
{
    // An empty or reversed span counts as success, so callers need not test for keys that share a
    // pixel.
    if (!lpTheme || x1 <= x0)
        return Res_Ok;
    CMath_Color a = ColorOf(kFirst), b = ColorOf(kSecond);
    return lpTheme->RenderGradient(hDC, 4, x0, iTopInset + 5, x1 - x0, 15, &a, &b);
}

Result CGui_GradientEditor::_RenderGradientBlock(HDC hDC, int x0, int x1, unsigned long dwFirst, unsigned long dwSecond)
{
    // The index form reports a missing key as Res_Error and otherwise passes both keys to the
    // overload above.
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
    // The range block comes first so that the grid and the two marker lines stay visible on it.
    RenderVerticalSelectionBlock(lpTheme, w, h, fRangeMin[0], fRangeMax[0],
                                 CMath_Color(235 / 255.0f, 235 / 255.0f, 250 / 255.0f, 1.0f));
    RenderGridLines(lpTheme, w, h, &kGridPen, 0, 1);
    RenderVerticalLine(lpTheme, w, h, fMaxRange, CMath_Color(1, 0, 0, 1));
    RenderVerticalLine(lpTheme, w, h, fCurrentRange, CMath_Color(0, 1, 0, 1));
    // The clip to the work area is lifted before the labels are written, so they may extend into
    // the insets.
    RestoreDC(hDC, iSaved);
    RenderGridTexts(lpTheme, w, h, lpTheme->GetFont(7), 0, 0, 1, 0);
    return Res_Ok;
}

Result CGui_GradientEditor::_RenderNodes(HDC hDC)
{
    // This far-off position matches no marker, so nothing is highlighted while the mouse is
    // elsewhere.
    POINT m{-100000, -100000};
    if (IsMessagePosOver())
    {
        DWORD dwPos = GetMessagePos();
        // The casts to short keep the sign, since screen coordinates are negative on a monitor
        // left of or above the primary one.
        m = POINT{static_cast<short>(LOWORD(dwPos)), static_cast<short>(HIWORD(dwPos))};
        ScreenToClient(hWnd, &m);
    }
    const int T = iTopInset;
    bool bHoverTaken = false;
    TArray<Key>* lpKeys = kGradient.GetData();
    for (unsigned long i = 0; i < lpKeys->GetNumItems(); ++i)
    {
        const Key& k = *(*lpKeys)[i];
        const int x = Px(k.fTime);
        if (x < iLeftInset - 1 || x > iWidth - iRightInset + 1)
            continue;
        // The first key in range takes the hover. With markers at 100 and 104 and the mouse at
        // 103, the one at 100 lights up although the other is nearer.
        bool bHover = !bHoverTaken && std::abs(m.x - x) <= 5 && m.y >= T + 28 && m.y <= T + 48;
        bHoverTaken = bHoverTaken || bHover;
        CMath_Color c = ColorOf(k);
        lpTheme->RenderGradient(hDC, 4, x - 5, T + 28, 10, 20, &c, &c);
        lpTheme->RenderBorder(hDC, (i == dwSelected || bHover) ? 0x17800 : 0xF800, x - 5, T + 28, 10, 20);
    }
    return Res_Ok;
}

Result CGui_GradientEditor::_RenderGradient(HDC hDC)
{
    const int L = iLeftInset, T = iTopInset;
    const int iEnd = Px(fMaxRange);
    int iSaved = SaveDC(hDC);
    IntersectClipRect(hDC, L, T, iWidth - iRightInset, iHeight - iBottomInset);
    // The second clip cuts the strip off at fMaxRange; its far left bound leaves the left edge to
    // the first clip.
    IntersectClipRect(hDC, -100000, T, iEnd, T + 20);
    TArray<Key>* lpKeys = kGradient.GetData();
    const unsigned long n = lpKeys->GetNumItems();
    if (n < 2)
    {
        // Without keys the strip uses a key with all channels zero; a single key fills it from
        // time 0 to the end with its own colour.
        Key kZero{};
        const Key& k = n ? *(*lpKeys)[0] : kZero;
        int x0 = Px(0.0f) < iEnd ? Px(0.0f) : iEnd;
        _RenderGradientBlock(hDC, x0, iEnd, k, k);
    }
    else
    {
        const Key& kFirst = *(*lpKeys)[0];
        const Key& kLast = *(*lpKeys)[n - 1];
        // Outside the keys the nearest colour is held. With keys at 2 and 6 and a range of 10, the
        // strip is flat up to 2, blends from 2 to 6 and is flat again up to 10.
        if (kFirst.fTime > 0.0f)
            _RenderGradientBlock(hDC, L, Px(kFirst.fTime), kFirst, kFirst);
        if (fMaxRange > kLast.fTime)
            _RenderGradientBlock(hDC, Px(kLast.fTime), iEnd, kLast, kLast);
        // Pairs entirely right of the end or left of the window are skipped.
        for (unsigned long i = 0; i + 1 < n; ++i)
        {
            // Neighbours are expected in time order; a reversed pair has x1 below x0 and draws
            // nothing.
            int x0 = Px((*lpKeys)[i]->fTime), x1 = Px((*lpKeys)[i + 1]->fTime);
            if (x0 >= iEnd || x1 < L)
                continue;
            _RenderGradientBlock(hDC, x0, x1, i, i + 1);
        }
    }
    RestoreDC(hDC, iSaved);
    // Drawn after the clip is lifted. The width is held at 0 when the range ends left of the work
    // area.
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
    // _snwprintf adds no terminator when the text fills the given count, so the last element is
    // set by hand.
    szText[63] = 0;
    if (CGui_Font* lpFont = lpTheme->GetFont(0))
    {
        lpFont->SetColor(47, 80, 75);
        lpFont->Write(hDC, szText, 0, 10, T + 50, L - 12, 20);
    }
}

void CGui_GradientEditor::Paint()
{
    // In this mode the parent's window is asked to paint, with this control's ID, and nothing is
    // drawn here.
    if (dwRender & GRF_ParentPaints)
    {
        if (lpParent && lpParent->GetHwnd())
            SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
        return;
    }
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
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
        // The strip follows the grid and so covers its lines; the work area's border comes last to
        // stay on top of all three.
        _RenderGradient(hDC);
        lpTheme->RenderBorder(hDC, 0xF800, iLeftInset, iTopInset, WorkWidth(w), WorkHeight(h));
    }
    // The swatch is iLeftInset - 12 wide, so a smaller inset leaves it no width. An inset of 60
    // puts it at 10 to 58.
    if (iLeftInset > 12)
        PaintSwatch(hDC);
    lpTheme->RenderBorder(hDC, dwRender, 0, 0, w, h);
    lpTheme->Present(hWnd, hWindowDC, w, h);
}
