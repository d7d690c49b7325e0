// The timeline's drawing: background, lines and keys passes. Only the update
// rectangle is painted and presented (a play step invalidates just the
// columns of the old and new position line); rows outside it or the window
// and keys outside it or the key area are skipped (keys are sorted, so each
// line starts at the first key that can be seen).
#include <cmath>
#include <cwchar>

#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_gui_timeline.h"

namespace
{
typedef CSys_ChannelSetData::CGroup Group;
typedef CSys_ChannelSetData::CLine Line;
typedef TChannelList<float, 4>::SData Key;

const COLORREF kTextRgb = RGB(47, 80, 75);

// How far a row's or key's drawing may reach past its own box (icons of 20
// pixels centred on the key, texts below the row).
const int kReach = 24;

void HLine(HDC hDC, int x0, int x1, int y)
{
    // Draws with whatever pen is selected, so callers select one first. LineTo leaves out the end
    // point, so the last pixel is at x1 - 1.
    MoveToEx(hDC, x0, y, nullptr);
    LineTo(hDC, x1, y);
}

// A rectangle filled with a made brush, outlined in black (Rectangle's pixels).
void Outlined(HDC hDC, HBRUSH hBrush, int x0, int y0, int x1, int y1)
{
    // The old brush and pen go back into the DC before returning, which lets the caller delete its
    // brush; GDI does not delete an object properly while it is selected.
    HGDIOBJ hOldBrush = SelectObject(hDC, hBrush);
    HGDIOBJ hOldPen = SelectObject(hDC, GetStockObject(BLACK_PEN));
    Rectangle(hDC, x0, y0, x1, y1);
    SelectObject(hDC, hOldPen);
    SelectObject(hDC, hOldBrush);
}

void Filled(HDC hDC, HBRUSH hBrush, int x0, int y0, int x1, int y1)
{
    // FillRect leaves out the right and bottom edges and draws no outline, so boxes that share an
    // edge do not overlap.
    RECT r{x0, y0, x1, y1};
    FillRect(hDC, &r, hBrush);
}

// The first key whose time is not below t (keys sorted by time).
unsigned long FirstKeyFrom(TArray<Key>* lpKeys, float t)
{
    // Halves the range [a, b) until it is empty. For times 0, 1, 1, 3 and t = 1, b goes from 4 to
    // 2 to 1, then a becomes 1: the first of the equal keys. With no keys the result is 0; with
    // all of them below t it is the key count, so callers must check the index before using it.
    unsigned long a = 0, b = lpKeys->GetNumItems();
    const Key* p = lpKeys->GetData();
    while (a < b)
    {
        unsigned long m = (a + b) / 2;
        if (p[m].fTime < t)
            a = m + 1;
        else
            b = m;
    }
    return a;
}
} // namespace

void CGui_Timeline::PaintBackground(HDC hDC)
{
    const int w = iWidth, h = iHeight;
    HPEN hGrey = CreatePen(PS_SOLID, 0, RGB(128, 128, 128));
    GuiFillRect(hDC, RGB(215, 215, 215), hGrey, 0, 0, w, iTopInset + 1);
    GuiFillRect(hDC, RGB(215, 215, 215), hGrey, 0, iTopInset, iLeftInset + 1, h);
    DeleteObject(hGrey);
    lpTheme->RenderBorder(hDC, 0xF800, 0, 0, w, iTopInset + 1);
    GuiFillRect(hDC, RGB(200, 200, 200), static_cast<HPEN>(GetStockObject(BLACK_PEN)), 0, 0, 6, h);
    kTitleFont.SetColor(0, 0, 64);
    if (kPaintBox.top < iTopInset)
        kTitleFont.Write(hDC, kTitle.Get() ? kTitle.Get() : L"", GRF_AlignLeft, 10, 0, w - 20, iTopInset);
    // Without a work area the ranges cannot be mapped to pixels. The return comes before SaveDC,
    // so saves and restores stay paired.
    if (!HasWorkArea(w, h))
        return;
    int iSaved = SaveDC(hDC);
    // The selection boxes below start at x 0 and rows may be scrolled above the inset; this clip
    // keeps them out of the name column and the title bar.
    IntersectClipRect(hDC, iLeftInset, iTopInset, w, h);
    RenderVerticalSelectionBlock(lpTheme, w, h, fRangeMin[0], fRangeMax[0],
                                 CMath_Color(235 / 255.0f, 235 / 255.0f, 250 / 255.0f, 1.0f));
    // The selected group's rows, or the selected line's row.
    int iTop = iTopInset - static_cast<int>(GetScrollbarPosition());
    for (unsigned long g = 0; g < kSetData.GetNumGroups(); ++g)
    {
        Group* lpGroup = kSetData.GetGroup(g);
        // A collapsed group counts as having no rows, so a selected line inside it fails the test
        // below and gets no box.
        int iLines = (lpGroup->dwFlags & Group_Collapsed) ? 0 : static_cast<int>(lpGroup->kLines.GetNumItems());
        if (g == dwSelectedGroup && dwSelectedLine == None)
            GuiFillRect(hDC, RGB(215, 215, 215), static_cast<HPEN>(GetStockObject(BLACK_PEN)), 0, iTop, w,
                        iTop + iGroupHeight + iLines * iLineHeight);
        else if (g == dwSelectedGroup && static_cast<int>(dwSelectedLine) < iLines)
        {
            int y = iTop + iGroupHeight + static_cast<int>(dwSelectedLine) * iLineHeight;
            GuiFillRect(hDC, RGB(215, 215, 215), static_cast<HPEN>(GetStockObject(BLACK_PEN)), 0, y, w,
                        y + iLineHeight);
        }
        iTop += iGroupHeight + iLines * iLineHeight;
    }
    // The order matters: the grid goes over the selection boxes, and the red and green range lines
    // go over the grid.
    RenderGridLines(lpTheme, w, h, lpTheme->GetPen(6), 0, 1);
    RenderVerticalLine(lpTheme, w, h, fMaxRange, CMath_Color(1, 0, 0, 1));
    RenderVerticalLine(lpTheme, w, h, fCurrentRange, CMath_Color(0, 1, 0, 1));
    RestoreDC(hDC, iSaved);
    // Drawn after RestoreDC, so the texts are not cut off at the edges of the key area.
    RenderGridTexts(lpTheme, w, h, &kLineFont, 0, 0, 1, 0);
}

void CGui_Timeline::PaintGroupTexts(HDC hDC, unsigned long g, int iTop, POINT m)
{
    Group* lpGroup = kSetData.GetGroup(g);
    bool bOpen = !(lpGroup->dwFlags & Group_Collapsed);
    bool bHover = m.x > 0 && m.x < iLeftInset && m.y >= iTop && m.y < iTop + iGroupHeight;
    COLORREF kEdit = GuiColorRef(kTextColor);
    // The same state in which OnKeyDown sends typed keys to the group title. The edit line is
    // shown in place of the title, with a bar at its end as the caret.
    if (g == dwSelectedGroup && dwSelectedLine == None && dwSelectedKey == None)
    {
        wchar_t szText[300];
        // _snwprintf writes no terminator when the text fills the limit, so the last element is
        // set by hand: at most 299 characters and the zero.
        _snwprintf(szText, 299, L"%s|", kEditLine.Get());
        szText[299] = 0;
        kGroupFont.SetColor(GetRValue(kEdit), GetGValue(kEdit), GetBValue(kEdit));
        kGroupFont.Write(hDC, szText, GRF_AlignLeft, 55, iTop, iLeftInset - 35, iGroupHeight);
    }
    else
    {
        CGui_Font& kFont = bHover ? kHoverGroupFont : kGroupFont;
        kFont.SetColor(47, 80, 75);
        kFont.Write(hDC, lpGroup->kTitle.Get() ? lpGroup->kTitle.Get() : L"", GRF_AlignLeft, 55, iTop, iLeftInset - 35,
                    iGroupHeight);
    }
    if (lpGroup->kDescription.Get() && lpGroup->kDescription.Get()[0])
    {
        kLineFont.SetColor(47, 80, 75);
        kLineFont.Write(hDC, lpGroup->kDescription.Get(), GRF_AlignLeft, iLeftInset, iTop, iLeftInset + 500,
                        iGroupHeight);
    }
    // The same 11 to 29 range that OnNameColumnPress accepts. Under the cursor the icon moves one
    // pixel right and down.
    bool bBox = bHover && m.x >= 11 && m.x <= 29;
    lpTheme->RenderIcon(hDC, bOpen ? 413 : 412, bBox ? 11 : 10, bBox ? iTop + 1 : iTop);
    if (lpGroup->dwIcon != None)
        lpTheme->RenderIcon(hDC, lpGroup->dwIcon, 30, iTop);
}

void CGui_Timeline::PaintLines(HDC hDC)
{
    const int w = iWidth, h = iHeight;
    POINT m{-1, -1};
    GetCursorPos(&m);
    ScreenToClient(hWnd, &m);
    // HLine uses the selected pen, so the black one stays selected for the whole pass and the
    // previous one is put back at the end.
    HGDIOBJ hOldPen = SelectObject(hDC, GetStockObject(BLACK_PEN));
    HBRUSH hWhite = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HBRUSH hStrip = CreateSolidBrush(RGB(200, 200, 200));
    int iTop = iTopInset - static_cast<int>(GetScrollbarPosition());
    unsigned long dwGroups = kSetData.GetNumGroups();
    // Line rows draw only in the name column.
    const bool bNames = kPaintBox.left <= iLeftInset + 1;
    for (unsigned long g = 0; g < dwGroups && iTop < h; ++g)
    {
        Group* lpGroup = kSetData.GetGroup(g);
        unsigned long dwLines = (lpGroup->dwFlags & Group_Collapsed) ? 0 : lpGroup->kLines.GetNumItems();
        // The bottom is worked out first so that a group out of view can be skipped in one step.
        // With a top of 100, a header of 24 and three lines of 20 it is 184.
        int iGroupTop = iTop, iBottom = iTop + iGroupHeight + static_cast<int>(dwLines) * iLineHeight;
        if (iBottom < iTopInset || iBottom + kReach < kPaintBox.top)
        {
            iTop = iBottom;
            continue;
        }
        // Later groups lie further down still, so none of them can reach the paint box.
        if (iTop - kReach >= kPaintBox.bottom)
            break;
        Filled(hDC, hWhite, 0, iTop, w, iTop + iGroupHeight);
        // Titles and icons in the name column, the description up to 500 pixels right of it.
        if (kPaintBox.left < iLeftInset + 500)
            PaintGroupTexts(hDC, g, iTop, m);
        iTop += iGroupHeight;
        if (dwLines)
        {
            HLine(hDC, g == 0 ? 0 : iLeftInset, w, iTop);
            if (g + 1 < dwGroups)
                HLine(hDC, iLeftInset - 4, w, iBottom);
        }
        // iTop advances in the loop header, so the continue below still moves on to the next row.
        for (unsigned long l = 0; l < dwLines; ++l, iTop += iLineHeight)
        {
            if (iTop + iLineHeight < iTopInset || iTop >= h || !bNames || iTop + iLineHeight + kReach < kPaintBox.top ||
                iTop - kReach >= kPaintBox.bottom)
                continue;
            Line* lpLine = lpGroup->kLines[l];
            Filled(hDC, hWhite, 0, iTop, iLeftInset + 1, iTop + iLineHeight);
            Outlined(hDC, hStrip, iLeftInset - 4, iTop, iLeftInset + 1, iTop + iLineHeight);
            bool bHover = m.x > 0 && m.x < iLeftInset && m.y >= iTop && m.y < iTop + iLineHeight;
            // Matches the state in which OnKeyDown edits a line title. The text is right-aligned,
            // unlike the plain titles below.
            if (g == dwSelectedGroup && l == dwSelectedLine && dwSelectedKey == None && (dwFlags & Flag_EditLineTitles))
            {
                wchar_t szText[300];
                _snwprintf(szText, 299, L"%s|", kEditLine.Get());
                szText[299] = 0;
                COLORREF c = GuiColorRef(kTextColor);
                kLineFont.SetColor(GetRValue(c), GetGValue(c), GetBValue(c));
                kLineFont.Write(hDC, szText, GRF_AlignRight, 5, iTop, iLeftInset - 35, 20);
            }
            else
            {
                CGui_Font& kFont = bHover ? kHoverLineFont : kLineFont;
                kFont.SetColor(47, 80, 75);
                kFont.Write(hDC, lpLine->kTitle.Get() ? lpLine->kTitle.Get() : L"", GRF_AlignLeft, 55, iTop,
                            iLeftInset - 35, 20);
            }
            lpTheme->RenderIcon(hDC, l + 1 == dwLines ? 409 : 410, 11, iTop + 1);
            lpTheme->RenderIcon(hDC, 414, 31, iTop + 1);
            // The controller icon is drawn only for a row that is fully in view. Its number
            // follows the type, so type 2 gives icon 212.
            if (iTop >= iTopInset && iTop + iLineHeight <= h)
                lpTheme->RenderIcon(hDC, 210 + lpLine->dwControllerType, iLeftInset - 25, iTop);
        }
        // Drawn last because the header and row fills start at x 0 and would otherwise cover this
        // strip.
        Outlined(hDC, hStrip, 0, iGroupTop, 6, iBottom + 1);
    }
    // Outlined has already put the old brush back, so the strip brush is not selected any more and
    // can be deleted.
    DeleteObject(hStrip);
    SelectObject(hDC, hOldPen);
}

void CGui_Timeline::PaintBoolSpans(HDC hDC, Line* lpLine, int iTop)
{
    TArray<Key>* lpKeys = lpLine->kChannel.GetData();
    unsigned long n = lpKeys->GetNumItems();
    if (!n)
        return;
    float fFrom = GetLower().x, fTo = GetUpper().x;
    // The span in view at the left edge may begin at an earlier key, so the walk starts one key
    // back. With keys at 0, 5 and 9 and a lower bound of 6 the search gives key 2, and the walk
    // starts at key 1.
    unsigned long k = FirstKeyFrom(lpKeys, fFrom);
    k = k > 0 ? k - 1 : 0;
    HBRUSH hBrush = CreateSolidBrush(RGB(132, 200, 135));
    // The span before the first key takes the first key's value.
    for (long i = k == 0 ? -1 : static_cast<long>(k); i < static_cast<long>(n); ++i)
    {
        const Key& kKey = *(*lpKeys)[i < 0 ? 0 : static_cast<unsigned long>(i)];
        float t0 = i < 0 ? 0.0f : kKey.fTime;
        if (t0 > fTo)
            break;
        // A span runs to the next key, and the last one to the length of the whole set.
        float t1 =
            i + 1 < static_cast<long>(n) ? (*lpKeys)[static_cast<unsigned long>(i + 1)]->fTime : kSetData.GetLength();
        // Only spans with a value of about 0 are filled. Keys at 2 (value 0) and 5 (value 1) with
        // a length of 10 give filled spans 0 to 2 and 2 to 5, and none from 5 to 10.
        if (kKey.fValue[0] >= 0.00001f)
            continue;
        RECT r{KeyX(t0), iTop + 4, KeyX(t1), iTop + 12};
        // Two keys on the same pixel, or a last key past the length, leave nothing to fill.
        if (r.right > r.left)
            FillRect(hDC, &r, hBrush);
    }
    DeleteObject(hBrush);
}

void CGui_Timeline::PaintLineKeys(HDC hDC, unsigned long g, unsigned long l, int iTop)
{
    Group* lpGroup = kSetData.GetGroup(g);
    Line* lpLine = lpGroup->kLines[l];
    TArray<Key>* lpKeys = lpLine->kChannel.GetData();
    unsigned long n = lpKeys->GetNumItems();
    const unsigned long dwType = lpLine->dwControllerType;
    if (dwType == CSys_ChannelSetData::Controller_Bool)
        PaintBoolSpans(hDC, lpLine, iTop);
    // Keys whose mark (20 pixels wide) can reach the key area.
    const float fPerPixel = (kUpper.x - kLower.x) / static_cast<float>(WorkWidth(iWidth));
    const int iLeft = kPaintBox.left > iLeftInset ? kPaintBox.left : iLeftInset;
    const float fFrom = kLower.x + static_cast<float>(iLeft - iLeftInset - kReach) * fPerPixel;
    const unsigned long dwFirst = FirstKeyFrom(lpKeys, fFrom);
    const int iRight = (kPaintBox.right < iWidth ? kPaintBox.right : iWidth) + 12;
    const bool bSelectedLine = g == dwSelectedGroup && l == dwSelectedLine;
    wchar_t szValue[32];
    for (unsigned long k = dwFirst; k < n; ++k)
    {
        const Key& kKey = *(*lpKeys)[k];
        int x = KeyX(kKey.fTime);
        // The keys are sorted by time, so every later one lies at least as far right and the loop
        // can end.
        if (x > iRight)
            break;
        // The search starts 24 pixels early but a mark reaches only about 12 to each side, so the
        // keys in between are passed over here.
        if (x + 12 < iLeft)
            continue;
        bool bSelected = bSelectedLine && k == dwSelectedKey;
        // A controller type not named in this chain gets no mark here; its keys show only through
        // the host's callback.
        if (dwType == CSys_ChannelSetData::Controller_FloatTCB)
            lpTheme->RenderIcon(hDC, bSelected ? 416 : 414, x - 10, iTop + 1);
        else if (dwType == CSys_ChannelSetData::Controller_FloatLinear4)
        {
            // The first three values are used as red, green and blue. The selected key looks like
            // the others.
            CMath_Color c(kKey.fValue[0], kKey.fValue[1], kKey.fValue[2], 1.0f);
            GuiFillRect(hDC, GuiColorRef(c), nullptr, x - 5, iTop + 2, x + 5, iTop + 19);
        }
        else if (dwType == CSys_ChannelSetData::Controller_Int)
        {
            lpTheme->RenderIcon(hDC, bSelected ? 760 : 761, x - 10, iTop + iLineHeight - 20);
            // Rounds down and not towards zero: 2.9 shows as 2 and -0.5 as -1.
            _snwprintf(szValue, 31, L"%d", static_cast<int>(std::floor(kKey.fValue[0])));
            szValue[31] = 0;
            kLineFont.SetColor(0, 0, 0);
            kLineFont.Write(hDC, szValue, 0, x - 10, iTop + iLineHeight - 21, 20, 15);
        }
        else if (dwType == CSys_ChannelSetData::Controller_Bool)
        {
            lpTheme->RenderIcon(hDC, bSelected ? 760 : 761, x - 10, iTop);
            // Drawn over the mark above, with the same 0.00001 limit that the toggle in
            // OnKeyAreaPress uses.
            lpTheme->RenderIcon(hDC, kKey.fValue[0] < 0.00001f ? 118 : 117, x - 10, iTop - 2);
        }
    }
}

void CGui_Timeline::PaintKeys(HDC hDC)
{
    const int h = iHeight;
    if (!HasWorkArea(iWidth, h))
        return;
    int iTop = iTopInset - static_cast<int>(GetScrollbarPosition());
    for (unsigned long g = 0; g < kSetData.GetNumGroups(); ++g)
    {
        Group* lpGroup = kSetData.GetGroup(g);
        iTop += iGroupHeight;
        // The header height has already been added, so the next group still lands in the right
        // place. The keys of a collapsed group are not passed to the callback either.
        if (lpGroup->dwFlags & Group_Collapsed)
            continue;
        for (unsigned long l = 0; l < lpGroup->kLines.GetNumItems(); ++l, iTop += iLineHeight)
        {
            // The host's callback sees every key, painted or not.
            if (iTop + iLineHeight >= iTopInset && iTop < h && iTop + iLineHeight + kReach >= kPaintBox.top &&
                iTop - kReach < kPaintBox.bottom)
                PaintLineKeys(hDC, g, l, iTop);
            if (!lpNodeRender)
                continue;
            // One record serves all keys of the line; only the key index and the selected flag
            // change. The callback runs after PaintLineKeys, so what it draws goes over the
            // built-in marks.
            STimelineNodeRenderCallback kRecord{&kSetData, lpGroup, lpGroup->kLines[l], g, l, 0, 0};
            TArray<Key>* lpKeys = lpGroup->kLines[l]->kChannel.GetData();
            for (unsigned long k = 0; k < lpKeys->GetNumItems(); ++k)
            {
                kRecord.dwKey = k;
                kRecord.bSelected = g == dwSelectedGroup && l == dwSelectedLine && k == dwSelectedKey ? 1 : 0;
                RenderCallback(lpTheme, KeyX((*lpKeys)[k]->fTime), iTop, iLineHeight, iLineHeight, kRecord);
            }
        }
    }
}

void CGui_Timeline::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hDC = lpTheme->GetBackDC();
    const int w = iWidth, h = iHeight;
    // The whole window is the fallback when there is no update rectangle or it does not meet the
    // window. The painting methods read this box to decide what to skip, so it must be set before
    // they run.
    kPaintBox = RECT{0, 0, w, h};
    RECT kUpdate;
    if (GetUpdateRect(hWnd, &kUpdate, FALSE) && IntersectRect(&kUpdate, &kUpdate, &kPaintBox))
        kPaintBox = kUpdate;
    // The outer clip. The clips set further down can only shrink it, and each is undone by its own
    // RestoreDC, so every pass starts again from the paint box.
    int iPaintSaved = SaveDC(hDC);
    IntersectClipRect(hDC, kPaintBox.left, kPaintBox.top, kPaintBox.right, kPaintBox.bottom);
    lpTheme->RenderBackground(hDC, dwRender, 0, 0, w, h, &kBackColor);
    if (lpScrollbar)
    {
        int iSaved = SaveDC(hDC);
        PaintBackground(hDC);
        RestoreDC(hDC, iSaved);
        iSaved = SaveDC(hDC);
        IntersectClipRect(hDC, 0, iTopInset, w, h);
        PaintLines(hDC);
        RestoreDC(hDC, iSaved);
        HGDIOBJ hOld = SelectObject(hDC, GetStockObject(BLACK_PEN));
        HLine(hDC, 0, w, iTopInset);
        // Closes the list below its last row: the scrolled origin plus the height of all rows.
        HLine(hDC, 0, w, iTopInset - static_cast<int>(GetScrollbarPosition()) + _GetTotalHeight());
        SelectObject(hDC, hOld);
        iSaved = SaveDC(hDC);
        IntersectClipRect(hDC, iLeftInset, iTopInset, w, h);
        PaintKeys(hDC);
        RestoreDC(hDC, iSaved);
    }
    // Drawn after the passes and with their clips lifted, so rows and keys cannot cover the
    // window's border.
    lpTheme->RenderBorder(hDC, dwRender, 0, 0, w, h);
    RestoreDC(hDC, iPaintSaved);
    // The window DC is the class's, shared by every window: it is not clipped,
    // only the painted box is copied.
    lpTheme->PresentHdc(hWindowDC, kPaintBox.left, kPaintBox.top, kPaintBox.right - kPaintBox.left,
                        kPaintBox.bottom - kPaintBox.top, kPaintBox.left, kPaintBox.top);
    ReleaseDC(hWnd, hWindowDC);
    // Set back to the whole window, so that the narrow box of this paint does not limit later code
    // that reads it.
    kPaintBox = RECT{0, 0, w, h};
}
