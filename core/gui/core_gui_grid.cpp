/*
 * Shows a table of rows and columns and turns mouse and key input into selection, resizing,
 * sorting and scrolling. Paint fills the row backgrounds, then hands the header and the rows in
 * view to a replaceable callback, with geometry and brushes in the shared kRenderData. The child
 * scrollbar holds the scroll position in pixels, and Paint and the click handling turn it into
 * rows through dwRowHeight, which must therefore not be 0. GWM_Changed goes to the parent after
 * changes; when the grid receives it, the scrollbar is refreshed and the grid redrawn.
 */
#include "core_gui_grid.h"

#include <algorithm>
#include <vector>

#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_gui_popupmenu.h"
#include "core_gui_scrollbar.h"
#include "core_system_text.h"

namespace
{
const COLORREF kGridLine = RGB(230, 230, 230);

// Rectangle outlines with the pen as well as filling, and excludes the right and bottom
// coordinates. The former brush and pen go back into the DC because a caller may destroy its brush
// soon after, as PaintRows does with a row's own.
void FillBox(HDC hDC, CGui_Theme* lpTheme, CGui_Brush* lpBrush, int l, int t, int r, int b)
{
    CGui_Pen* lpPen = lpTheme->GetPen(0);
    HPEN hOldPen = lpPen ? static_cast<HPEN>(SelectObject(hDC, lpPen->GetPen())) : nullptr;
    HBRUSH hOldBrush = static_cast<HBRUSH>(SelectObject(hDC, lpBrush->GetBrush()));
    Rectangle(hDC, l, t, r, b);
    SelectObject(hDC, hOldBrush);
    if (hOldPen)
        SelectObject(hDC, hOldPen);
}

void Line(HDC hDC, COLORREF c, int x0, int y0, int x1, int y1)
{
    HPEN hPen = CreatePen(PS_SOLID, 1, c);
    HPEN hOld = static_cast<HPEN>(SelectObject(hDC, hPen));
    MoveToEx(hDC, x0, y0, nullptr);
    // LineTo leaves out the end point, so adjoining lines do not overlap there.
    LineTo(hDC, x1, y1);
    // A pen cannot be deleted properly while it is selected, so the old one goes back first.
    SelectObject(hDC, hOld);
    DeleteObject(hPen);
}

// The colour is set on the theme's font object itself and stays there for later writers. The
// result is null when the theme lacks the font, and callers then skip the text.
CGui_Font* ThemeFont(CGui_Theme* lpTheme, unsigned long dwIndex, unsigned long r, unsigned long g, unsigned long b)
{
    CGui_Font* lpFont = lpTheme->GetFont(dwIndex);
    if (lpFont)
        lpFont->SetColor(r, g, b);
    return lpFont;
}

void RenderHeader(TPArray<CGui_Grid::SColumn, 128>& kColumns, const CGui_Grid::SRowRenderData& d, HDC hDC)
{
    int x = d.x;
    bool bFirst = true;
    CGui_Font* lpFont = ThemeFont(d.lpTheme, 8, 47, 80, 75);
    for (unsigned long i = 0; i < kColumns.GetNumItems(); ++i)
    {
        CGui_Grid::SColumn* c = kColumns[i];
        if (!c->bVisible)
            continue;
        int w = static_cast<int>(c->dwWidth);
        // The sort arrow takes the last 20 pixels of the sorted column; with no sorted column the
        // index is 0xFFFFFFFF and matches none.
        if (i == d.dwHighlightedColumn)
            d.lpTheme->RenderIcon(hDC, d.bAscending ? 167 : 172, x + w - 20, d.y + 1);
        if (c->dwIcon != 0xFFFFFFFF)
            d.lpTheme->RenderIcon(hDC, c->dwIcon, x, d.y + 1);
        // The extra pixel of width makes neighbouring borders overlap instead of doubling. The
        // first visible column gets other flags than the rest, so bFirst follows visibility, not
        // the index.
        d.lpTheme->RenderBorder(hDC, bFirst ? 0x41800 : 0x47800, x, d.y + 1, w + 1, d.iHeight + 1);
        if (lpFont)
            lpFont->Write(hDC, c->kTitle.Get() ? c->kTitle.Get() : L"", GRF_AlignLeft, x + 25, d.y, w - 25, d.iHeight);
        bFirst = false;
        x += w;
    }
}

void RenderCell(CGui_Grid::SColumn* c, CGui_Grid::SCell* lpCell, const CGui_Grid::SRowRenderData& d, HDC hDC,
                CGui_Font* lpFont, int x)
{
    int w = static_cast<int>(c->dwWidth);
    if (c->dwKind == 1)
    {
        FillBox(hDC, d.lpTheme, d.lpBrushes[CGui_Grid::Brush_White], x + 3, d.y + 4, x + w - 3, d.y + d.iHeight - 3);
        FillBox(hDC, d.lpTheme, d.lpBrushes[CGui_Grid::Brush_Selected], x + 3, d.y + 4, x + 3 + (w - 6) / 2,
                d.y + d.iHeight - 3);
        if (CGui_Font* lpCaption = d.lpTheme->GetFont(0))
            lpCaption->Write(hDC, L"50%", 0, x, d.y, w, d.iHeight);
        return;
    }
    // Kind 2 shows the column's icon in the row and ignores the cell's own icon and text.
    if (c->dwKind == 2)
    {
        if (c->dwIcon != 0xFFFFFFFF)
            d.lpTheme->RenderIcon(hDC, c->dwIcon, x + 5, d.y + 2);
        return;
    }
    if (lpCell->dwIcon != 0xFFFFFFFF)
        d.lpTheme->RenderIcon(hDC, lpCell->dwIcon, x, d.y + 1);
    if (lpFont)
        lpFont->Write(hDC, lpCell->kText.Get() ? lpCell->kText.Get() : L"", GRF_AlignLeft, x + 25, d.y, w - 25,
                      d.iHeight);
}

// Never returns null: a missing cell or text reads as an empty string, so SortByColumn can compare
// rows of different lengths.
const wchar_t* CellText(CGui_Grid::SRow* lpRow, unsigned long dwColumn)
{
    CGui_Grid::SCell* lpCell = lpRow->kCells.Get(dwColumn);
    return lpCell && lpCell->kText.Get() ? lpCell->kText.Get() : L"";
}
} // namespace

// The default renderer. A null row asks for the header. It draws into the theme's back DC, so it
// belongs between BeginScene and Present, where Paint calls it.
Result StandardGridRowRenderCallback(CGui_Grid::SRow* lpRow, TPArray<CGui_Grid::SColumn, 128>& kColumns,
                                     const CGui_Grid::SRowRenderData& d, void*)
{
    if (!d.lpTheme)
        return Res_Error;
    HDC hDC = d.lpTheme->GetBackDC();
    if (!lpRow)
    {
        RenderHeader(kColumns, d, hDC);
        return Res_Ok;
    }
    CGui_Font* lpFont = d.bSelected ? ThemeFont(d.lpTheme, d.bAlternateFont ? 9 : 7, 128, 0, 0)
                                    : ThemeFont(d.lpTheme, d.bAlternateFont ? 9 : 7, 47, 80, 75);
    int x = d.x;
    // Cells belong to columns by index. A column without a cell in this row stays bare but still
    // advances x, so later cells remain under their titles; a hidden column takes no space.
    for (unsigned long i = 0; i < kColumns.GetNumItems(); ++i)
    {
        CGui_Grid::SColumn* c = kColumns[i];
        if (!c->bVisible)
            continue;
        if (CGui_Grid::SCell* lpCell = lpRow->kCells.Get(i))
        {
            Line(hDC, kGridLine, x, d.y, x, d.y + d.iHeight);
            RenderCell(c, lpCell, d, hDC, lpFont, x);
        }
        x += static_cast<int>(c->dwWidth);
    }
    return Res_Ok;
}

// In the row and column indexes 0xFFFFFFFF means none. bNotResizing is inverted: nonzero means
// that no column edge is being dragged, 0 that dwResizedColumn follows the mouse.
CGui_Grid::CGui_Grid()
    : dwSelectedRow(0xFFFFFFFF), dwRowHeight(22), iTitleHeight(22), iLeftOffset(15), dwHighlightedRows(3),
      dwHighlightedColumn(0xFFFFFFFF), kRenderData(), lpRowRender(nullptr), lpRowRenderData(nullptr),
      bNotResizing(-1), dwResizedColumn(0xFFFFFFFF), bAscending(1), bAutoSort(0), lpScrollbar(nullptr)
{
}

CGui_Grid::~CGui_Grid()
{
    for (CGui_Brush& kBrush : kBrushes)
        kBrush.Destroy();
    kColumns.DeleteAll();
    kRows.DeleteAll();
}

Result CGui_Grid::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_Grid: failed to create window") != Res_Ok)
        return Res_Error;
    // Create installs the default renderer, so a callback of the caller's own has to be set after
    // it.
    lpRowRender = StandardGridRowRenderCallback;
    lpRowRenderData = nullptr;
    // The entries must keep the order of the Brush_ values, since kBrushes is indexed by them.
    static const unsigned char kColors[NumBrushes][3] = {{220, 220, 220}, {240, 240, 240}, {255, 255, 255},
                                                         {233, 233, 247}, {238, 238, 248}, {215, 215, 215},
                                                         {235, 235, 250}};
    for (int i = 0; i < NumBrushes; ++i)
        kBrushes[i].Create(kColors[i][0], kColors[i][1], kColors[i][2]);
    // The grid also works without a scrollbar: the methods that use it test for null, and the
    // position then reads as 0.
    lpScrollbar = AddScrollbar(0, 0x7901, 0);
    if (lpScrollbar)
    {
        lpScrollbar->SetStep(10);
        lpScrollbar->SetTextColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        lpScrollbar->SetBackColor(CMath_Color(190.0f / 255.0f, 190.0f / 255.0f, 190.0f / 255.0f, 0.0f));
        for (unsigned long i = 0; i < 3; ++i)
            if (CGui_Window* lpPart = lpScrollbar->GetControl(i))
                lpPart->SetBackColor(CMath_Color(215.0f / 255.0f, 215.0f / 255.0f, 215.0f / 255.0f, 0.0f));
    }
    RefreshSize();
    return Res_Ok;
}

// SendMessageW returns only after the parent has handled the message, so the parent's code may
// already have changed the grid when the caller continues. The extra value is the previous row for
// a selection, the column for a header click and 0 otherwise.
void CGui_Grid::NotifyParent(unsigned int uMessage, long long qlParam)
{
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), uMessage, dwID, static_cast<LPARAM>(qlParam));
}

Result CGui_Grid::SwitchRows(unsigned long a, unsigned long b)
{
    if (a >= kRows.GetNumItems() || b >= kRows.GetNumItems())
        return Res_Error;
    // Equal indexes skip the exchange, but the parent is notified all the same.
    if (a != b)
        kRows.Switch(a, b);
    NotifyParent(GWM_Changed, 0);
    return Res_Ok;
}

// Null means that the column, row or cell does not exist; an existing cell without text gives an
// empty string.
const wchar_t* CGui_Grid::GetCell(unsigned long dwColumn, unsigned long dwRow)
{
    SRow* lpRow = kRows.Get(dwRow);
    if (dwColumn >= kColumns.GetNumItems() || !lpRow || !lpRow->kCells.Get(dwColumn))
        return nullptr;
    return CellText(lpRow, dwColumn);
}

// Removes the rows but keeps the columns and their widths. The scroll position and the sort mark
// are reset, and the grid is not redrawn here.
Result CGui_Grid::Clear()
{
    SetScrollbarPosition(0);
    dwHighlightedColumn = 0xFFFFFFFF;
    kRows.DeleteAll();
    return Res_Ok;
}

Result CGui_Grid::AddColumn(unsigned long dwIcon, const wchar_t* lpTitle, const wchar_t* lpSecond,
                            unsigned long dwWidth, unsigned long dwKind)
{
    SColumn* c = kColumns.Add();
    if (!c)
        return Res_Error;
    c->dwIcon = dwIcon;
    c->kTitle = lpTitle ? lpTitle : L"";
    c->kSecondText = lpSecond ? lpSecond : L"";
    c->dwWidth = dwWidth;
    c->dwKind = dwKind;
    c->bVisible = 1;
    return Res_Ok;
}

const wchar_t* CGui_Grid::GetColumnTitle(unsigned long dwIndex)
{
    SColumn* c = kColumns.Get(dwIndex);
    // An untitled column gives an empty string, an unknown index null.
    return c ? (c->kTitle.Get() ? c->kTitle.Get() : L"") : nullptr;
}

int CGui_Grid::GetColumnVisibility(unsigned long dwIndex)
{
    SColumn* c = kColumns.Get(dwIndex);
    // An unknown index reads the same as a hidden column.
    return c ? c->bVisible : 0;
}

Result CGui_Grid::SetColumnVisibility(unsigned long dwIndex, int bVisible)
{
    SColumn* c = kColumns.Get(dwIndex);
    if (!c)
        return Res_Error;
    c->bVisible = bVisible;
    NotifyParent(GWM_Changed, 0);
    if (hWnd)
        SetFocus(hWnd);
    ForceRedraw();
    return Res_Ok;
}

Result CGui_Grid::ToggleColumnVisibility(unsigned long dwIndex)
{
    SColumn* c = kColumns.Get(dwIndex);
    return c ? SetColumnVisibility(dwIndex, c->bVisible ? 0 : 1) : Res_Error;
}

// Sorts indexes first and moves the rows afterwards. A column index without cells makes all keys
// empty and leaves the order as it is. dwSelectedRow is a position and does not travel with its
// row.
Result CGui_Grid::SortByColumn(unsigned long dwColumn)
{
    unsigned long n = kRows.GetNumItems();
    // The keys point into the cells' own strings, so no text may change before the sort below has
    // finished.
    std::vector<const wchar_t*> kKeys(n);
    std::vector<unsigned long> kOrder(n), kPos(n), kAt(n);
    for (unsigned long i = 0; i < n; ++i)
    {
        kKeys[i] = CellText(kRows[i], dwColumn);
        kOrder[i] = kPos[i] = kAt[i] = i;
    }
    int bUp = bAscending;
    // The stable sort keeps rows with equal cells in their present order, so sorting by one column
    // and then by another leaves the first as the secondary order. Equal keys compare false in
    // both directions, as the algorithm requires.
    std::stable_sort(kOrder.begin(), kOrder.end(), [&kKeys, bUp](unsigned long a, unsigned long b) {
        int iOrder = strnatcasecmp(kKeys[a], kKeys[b]);
        return bUp ? iOrder < 0 : iOrder > 0;
    });
    // Bring the rows into that order by swaps: kPos is where an original row
    // is now, kAt which original row a place holds.
    bool bMoved = false;
    // For rows C, A, B ascending, kOrder is 1, 2, 0. Step 0 swaps places 0 and 1, giving A, C, B;
    // step 1 finds B at place 2 and swaps it in, giving A, B, C; step 2 finds C already in place.
    for (unsigned long i = 0; i < n; ++i)
    {
        unsigned long k = kOrder[i], j = kPos[k];
        if (j == i)
            continue;
        kRows.Switch(i, j);
        // The displaced row has to be read before kAt[i] is overwritten, or its new place could
        // not be recorded.
        unsigned long m = kAt[i];
        kAt[i] = k, kAt[j] = m;
        kPos[k] = i, kPos[m] = j;
        bMoved = true;
    }
    // The parent hears once about the whole sort, and not at all if the order was already right.
    // SwitchRows would have notified it for each swap.
    if (bMoved)
        NotifyParent(GWM_Changed, 0);
    Redraw();
    return Res_Ok;
}

Result CGui_Grid::SetScrollbarPosition(unsigned long dwPosition)
{
    return lpScrollbar ? lpScrollbar->SetCurrent(dwPosition) : Res_Ok;
}

unsigned long CGui_Grid::GetScrollbarPosition() { return lpScrollbar ? lpScrollbar->GetCurrent() : 0; }

Result CGui_Grid::SetRowRenderCallback(RowRenderFunction lpFunction, void* lpData)
{
    // With a null function Paint still draws the row backgrounds and lines, but no header titles
    // or cells.
    lpRowRender = lpFunction;
    lpRowRenderData = lpData;
    return Res_Ok;
}

Result CGui_Grid::SaveToConfig(TTree<CSys_String>* lpTree, const wchar_t* lpPrefix)
{
    if (!lpTree || !lpPrefix)
        return Res_Ok;
    wchar_t szPath[1024];
    for (unsigned long i = 0; i < kColumns.GetNumItems(); ++i)
    {
        // Settings are stored by column position: the prefix "grid" and column 2 give
        // "grid\column_width_2". Changing the order in which columns are added therefore assigns
        // saved values to other columns.
        _snwprintf(szPath, 1023, L"%s\\column_width_%d", lpPrefix, static_cast<int>(i));
        szPath[1023] = 0;
        if (CSys_String* lpKey = lpTree->CreateKey(szPath, 1, nullptr))
            lpKey->Write(L"%d", static_cast<int>(kColumns[i]->dwWidth));
        // The terminator set above is still in place, because this call writes at most 1023
        // characters.
        _snwprintf(szPath, 1023, L"%s\\column_visible_%d", lpPrefix, static_cast<int>(i));
        if (CSys_String* lpKey = lpTree->CreateKey(szPath, 1, nullptr))
            lpKey->Write(L"%d", kColumns[i]->bVisible);
    }
    return Res_Ok;
}

Result CGui_Grid::LoadFromConfig(TTree<CSys_String>* lpTree, const wchar_t* lpPrefix)
{
    if (!lpTree || !lpPrefix)
        return Res_Ok;
    wchar_t szPath[1024];
    for (unsigned long i = 0; i < kColumns.GetNumItems(); ++i)
    {
        _snwprintf(szPath, 1023, L"%s\\column_width_%d", lpPrefix, static_cast<int>(i));
        szPath[1023] = 0;
        CSys_String* lpKey = lpTree->CreateKey(szPath, 0, nullptr);
        wchar_t* lpEnd = nullptr;
        long lWidth = lpKey && lpKey->Get() ? wcstol(lpKey->Get(), &lpEnd, 10) : -1;
        // A missing key leaves lpEnd null, and text without a leading number leaves it at the
        // start; both keep the present width, as does a value outside 0 to 100000. Trailing text
        // is ignored, so "120px" gives 120.
        if (lpEnd && lpEnd != lpKey->Get() && lWidth >= 0 && lWidth <= 100000)
            kColumns[i]->dwWidth = static_cast<unsigned long>(lWidth);
        _snwprintf(szPath, 1023, L"%s\\column_visible_%d", lpPrefix, static_cast<int>(i));
        lpKey = lpTree->CreateKey(szPath, 0, nullptr);
        int bVisible = 0;
        // Visibility changes only when a number could be read; otherwise the column stays as it
        // was.
        if (lpKey && lpKey->Get() && swscanf(lpKey->Get(), L"%d", &bVisible) == 1)
            kColumns[i]->bVisible = bVisible;
    }
    return Res_Ok;
}

// Hidden columns count as zero width. With an offset of 15, a visible column of 100 and a hidden
// one of 50, column 2 starts at 115. An index past the end gives the right edge of the last
// column.
int CGui_Grid::ColumnLeft(unsigned long dwColumn)
{
    int x = iLeftOffset;
    for (unsigned long i = 0; i < dwColumn && i < kColumns.GetNumItems(); ++i)
        x += kColumns[i]->bVisible ? static_cast<int>(kColumns[i]->dwWidth) : 0;
    return x;
}

unsigned long CGui_Grid::EdgeUnder(int x)
{
    unsigned long dwEdge = 0xFFFFFFFF;
    int iRight = iLeftOffset;
    for (unsigned long i = 0; i < kColumns.GetNumItems(); ++i)
    {
        if (!kColumns[i]->bVisible)
            continue;
        iRight += static_cast<int>(kColumns[i]->dwWidth);
        // An edge can be caught up to 3 pixels to either side. The loop runs on, so the last match
        // wins; a column of width 0 shares its edge with the one before it and can thus still be
        // dragged open.
        if (iRight - 4 < x && x < iRight + 4)
            dwEdge = i;
    }
    return dwEdge;
}

unsigned long CGui_Grid::ColumnUnder(int x)
{
    int iLeft = iLeftOffset;
    for (unsigned long i = 0; i < kColumns.GetNumItems(); ++i)
    {
        if (!kColumns[i]->bVisible)
            continue;
        int iRight = iLeft + static_cast<int>(kColumns[i]->dwWidth);
        if (x >= iLeft && x < iRight)
            return i;
        iLeft = iRight;
    }
    // A position outside the columns counts as the last column. Without columns the subtraction
    // wraps to 0xFFFFFFFF, which is why ClickHeader compares the result with the count.
    return kColumns.GetNumItems() - 1;
}

void CGui_Grid::ClickHeader(int x)
{
    unsigned long dwColumn = ColumnUnder(x);
    int iLeft = iLeftOffset, iRight = iLeftOffset;
    for (unsigned long i = 0; i < kColumns.GetNumItems(); ++i)
        iRight += kColumns[i]->bVisible ? static_cast<int>(kColumns[i]->dwWidth) : 0;
    // Clicking the marked column again reverses the direction; another column starts ascending. A
    // click beside the columns leaves the direction alone.
    if (x >= iLeft && x < iRight && dwColumn < kColumns.GetNumItems())
        bAscending = dwColumn == dwHighlightedColumn ? !bAscending : 1;
    // The direction must be settled by now, because SortByColumn reads bAscending. Without
    // automatic sorting the mark stays put and the parent learns of the column from the click
    // message.
    if (bAutoSort == 1 && dwColumn < kColumns.GetNumItems())
    {
        SortByColumn(dwColumn);
        dwHighlightedColumn = dwColumn;
    }
    NotifyParent(GWM_Click, static_cast<long long>(dwColumn));
}

void CGui_Grid::OpenColumnMenu()
{
    CGui_PopupMenu kMenu;
    if (kMenu.Create(this, L"Visible Columns") != Res_Ok)
        return;
    // The item's ID is the column index, so the menu's result can be used directly as an index
    // below.
    for (unsigned long i = 0; i < kColumns.GetNumItems(); ++i)
        kMenu.AddItem(GetColumnTitle(i), nullptr, i, kColumns[i]->bVisible ? 1 : 0xFFFFFFFF, 0);
    POINT kCursor{0, 0};
    GetCursorPos(&kCursor);
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(kCursor.x), static_cast<unsigned long>(kCursor.y), 2);
    kMenu.Destroy();
    // A result that matches no column changes nothing. The redraw is left to the WM_RBUTTONDOWN
    // case, which follows this call with ForceRedraw.
    if (SColumn* c = kColumns.Get(dwChoice))
    {
        c->bVisible = c->bVisible ? 0 : 1;
        NotifyParent(GWM_Changed, 0);
    }
}

void CGui_Grid::HandleKey(unsigned long dwKey)
{
    unsigned long n = kRows.GetNumItems(), dwPrevious = dwSelectedRow;
    if (dwKey == VK_UP)
    {
        // The selection may equal n after a click below the last row. With 4 rows Up then moves
        // from 4 to 3, the last real row. Without a selection Up does nothing.
        if (n && dwSelectedRow != 0xFFFFFFFF && dwSelectedRow > 0 && dwSelectedRow <= n)
            --dwSelectedRow;
    }
    else if (dwKey == VK_DOWN)
    {
        // The none value needs its own branch, because adding 1 to 0xFFFFFFFF would wrap to 0.
        if (n && dwSelectedRow == 0xFFFFFFFF)
            dwSelectedRow = 0;
        else if (n && dwSelectedRow + 1 < n)
            ++dwSelectedRow;
    }
    else if (dwKey == VK_HOME)
        dwSelectedRow = 0;
    else if (dwKey == VK_END)
    {
        if (n)
            dwSelectedRow = n - 1;
    }
    else
        return;
    Redraw();
    // Sent for each of the four keys even if the selection could not move; the parent can compare
    // the previous row with the present one.
    NotifyParent(GWM_Changed, static_cast<long long>(dwPrevious));
}

void CGui_Grid::UpdateScrollbar(bool bSetPosition)
{
    if (!lpScrollbar)
        return;
    RefreshSize();
    // The scroll range is in pixels, not rows: 100 rows of 22 make 2200.
    lpScrollbar->SetNumItems(dwRowHeight * kRows.GetNumItems());
    // A window lower than its title line would give a negative page, which as an unsigned value
    // would become huge.
    lpScrollbar->SetPageSize(static_cast<unsigned long>(std::max(0, iHeight - iTitleHeight)));
    // The position is set again only after the new range and page size are in place.
    if (bSetPosition)
        lpScrollbar->SetCurrent(lpScrollbar->GetCurrent());
    lpScrollbar->SetPosition(iWidth - 18, 2, 17, iHeight - 4);
    lpScrollbar->Redraw();
    Redraw();
}

void CGui_Grid::FillRenderData(unsigned long dwRow, int y)
{
    // The header passes 0xFFFFFFFF as its row, the same value as an empty selection; without the
    // first test it would count as selected. The one kRenderData is refilled for each row, so a
    // callback must not keep a reference to it.
    kRenderData.bSelected = dwRow != 0xFFFFFFFF && dwRow == dwSelectedRow;
    kRenderData.bAlternateFont = 0;
    kRenderData.dwRow = dwRow;
    kRenderData.lpTheme = lpTheme;
    kRenderData.x = iLeftOffset;
    kRenderData.y = y;
    kRenderData.iRight = iWidth - 12;
    kRenderData.iHeight = dwRow == 0xFFFFFFFF ? iTitleHeight : static_cast<int>(dwRowHeight);
    kRenderData.bAscending = bAscending;
    kRenderData.dwHighlightedColumn = dwHighlightedColumn;
    for (int i = 0; i < NumBrushes; ++i)
        kRenderData.lpBrushes[i] = &kBrushes[i];
}

void CGui_Grid::PaintRows(HDC hDC, unsigned long dwFirst, unsigned long dwEnd, unsigned long dwMouseRow, int s)
{
    // Bands alternate every dwHighlightedRows rows: with 3, rows 0 to 2 are white and 3 to 5
    // light. The value must not be 0, since the remainder below divides by twice its amount.
    unsigned long dwStripe = 2 * dwHighlightedRows;
    for (unsigned long i = dwFirst; i < dwEnd; ++i)
    {
        SRow* lpRow = kRows[i];
        int iTop = static_cast<int>(i * dwRowHeight) + iTitleHeight - s;
        // The extra pixel makes up for the bottom edge Rectangle leaves out, so neighbouring rows
        // share one line.
        int iBottom = iTop + static_cast<int>(dwRowHeight) + 1;
        bool bWhite = i % dwStripe < dwHighlightedRows;
        CGui_Brush kOwn;
        // The colour is packed as red, green, blue from the high byte down: 0xFFE0C0 gives 255,
        // 224, 192. A value of 0 means no colour of its own, so black cannot be chosen.
        if (lpRow->dwColor)
            kOwn.Create((lpRow->dwColor >> 16) & 0xFF, (lpRow->dwColor >> 8) & 0xFF, lpRow->dwColor & 0xFF);
        // Selection outranks the mouse row, which outranks the row's own colour; the banding comes
        // last.
        CGui_Brush* lpBrush = i == dwSelectedRow ? &kBrushes[Brush_Selected]
                              : i == dwMouseRow  ? &kBrushes[Brush_Mouse]
                              : lpRow->dwColor   ? &kOwn
                              : bWhite           ? &kBrushes[Brush_White]
                                                 : &kBrushes[Brush_Light];
        FillBox(hDC, lpTheme, lpBrush, iLeftOffset, iTop, iWidth, iBottom);
        // The sorted column is tinted over the finished row, but not on the selected or mouse row,
        // whose colour would be broken up. Without a sorted column the index fails the comparison.
        if (i != dwSelectedRow && i != dwMouseRow && dwHighlightedColumn < kColumns.GetNumItems() &&
            kColumns[dwHighlightedColumn]->bVisible)
        {
            int x = ColumnLeft(dwHighlightedColumn);
            CGui_Brush* lpSorted = lpRow->dwColor ? &kOwn : bWhite ? &kBrushes[Brush_SortedB] : &kBrushes[Brush_SortedA];
            FillBox(hDC, lpTheme, lpSorted, x, iTop, x + static_cast<int>(kColumns[dwHighlightedColumn]->dwWidth) + 1,
                    iBottom);
        }
    }
    // The lines follow all the fills, which would otherwise cover them, and run through dwEnd to
    // close the last row below.
    for (unsigned long j = dwFirst; j <= dwEnd; ++j)
    {
        int y = static_cast<int>(j * dwRowHeight) + iTitleHeight - s;
        Line(hDC, kGridLine, iLeftOffset, y, iWidth, y);
    }
}

void CGui_Grid::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    HDC hDC = lpTheme->GetBackDC();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    FillBox(hDC, lpTheme, &kBrushes[Brush_Border], 0, 0, iWidth, iTitleHeight + 1);
    FillBox(hDC, lpTheme, &kBrushes[Brush_Border], 0, 0, iLeftOffset + 1, iHeight);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);

    POINT kMouse{0, 0};
    GetCursorPos(&kMouse);
    ScreenToClient(hWnd, &kMouse);
    kRenderData.iMouseX = kMouse.x;
    kRenderData.iMouseY = kMouse.y;
    // The header is drawn before the clip is set, because that region begins below the title line.
    FillRenderData(0xFFFFFFFF, 0);
    if (lpRowRender)
        lpRowRender(nullptr, kColumns, kRenderData, lpRowRenderData);

    // Keeps a row that is partly scrolled out of view from painting over the title or the left
    // margin.
    HRGN hClip = CreateRectRgn(iLeftOffset, iTitleHeight, iWidth, iHeight);
    SelectClipRgn(hDC, hClip);
    int s = static_cast<int>(GetScrollbarPosition());
    unsigned long n = kRows.GetNumItems();
    unsigned long dwFirst = static_cast<unsigned long>(s) / dwRowHeight;
    // At height 200, title 22, row height 22 and scroll 50, the first row is 50 / 22 = 2 and the
    // end 228 / 22 + 1 = 11. Row 10 starts at 192 and is still in view; row 11 would start at 214.
    long long qEnd = (static_cast<long long>(iHeight) + s - iTitleHeight) / static_cast<long long>(dwRowHeight) + 1;
    unsigned long dwEnd = static_cast<unsigned long>(std::max(0LL, std::min<long long>(qEnd, n)));
    // After rows were removed the scroll position may lie beyond the last one; the range is then
    // empty.
    dwFirst = std::min(dwFirst, dwEnd);
    unsigned long dwMouseRow = 0xFFFFFFFF;
    RECT kClient{0, 0, iWidth, iHeight};
    if (PtInRect(&kClient, kMouse) && kMouse.y >= iTitleHeight)
        dwMouseRow = std::min<unsigned long>(static_cast<unsigned long>(kMouse.y + s - iTitleHeight) / dwRowHeight, n);
    PaintRows(hDC, dwFirst, dwEnd, dwMouseRow, s);
    // RenderCell writes its caption in font 0 without setting a colour, so the colour is fixed
    // here.
    ThemeFont(lpTheme, 0, 0, 0, 0);
    for (unsigned long i = dwFirst; i < dwEnd && lpRowRender; ++i)
    {
        FillRenderData(i, static_cast<int>(i * dwRowHeight) + iTitleHeight - s);
        lpRowRender(kRows[i], kColumns, kRenderData, lpRowRenderData);
    }
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    // The DC works with a copy of the region, so hClip can be deleted; lifting the clip first lets
    // later drawing reach the whole buffer.
    SelectClipRgn(hDC, nullptr);
    DeleteObject(hClip);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_Grid::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    // The casts to short keep coordinates left of or above the window negative. The values mean
    // something only for the mouse button and move messages.
    int x = static_cast<short>(LOWORD(qlParam)), y = static_cast<short>(HIWORD(qlParam));
    switch (uMessage)
    {
    case WM_SIZE:
        UpdateScrollbar(true);
        return 1;
    case GWM_Changed:
        UpdateScrollbar(false);
        return 1;
    case WM_PAINT:
        Paint();
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        ForceRedraw();
        break;
    case WM_MOUSEMOVE:
    {
        unsigned long dwEdge = EdgeUnder(x);
        SetCursor(LoadCursorW(nullptr, bNotResizing && dwEdge == 0xFFFFFFFF ? IDC_ARROW : IDC_SIZEWE));
        // While an edge is dragged the width follows the mouse but stays at 20 or more: for a
        // column starting at 115, x = 200 gives 85 and x = 120 gives 20.
        if (!bNotResizing && dwResizedColumn < kColumns.GetNumItems())
            kColumns[dwResizedColumn]->dwWidth =
                static_cast<unsigned long>(std::max(20, x - ColumnLeft(dwResizedColumn)));
        // The row under the mouse has its own colour, so each move needs a redraw.
        Redraw();
        return 0;
    }
    case WM_LBUTTONDOWN:
    {
        // The height is not looked at, so an edge can be grabbed in the rows as well as in the
        // title line, and such a press does not select.
        unsigned long dwEdge = EdgeUnder(x);
        if (dwEdge != 0xFFFFFFFF)
        {
            dwResizedColumn = dwEdge;
            bNotResizing = 0;
        }
        else
        {
            unsigned long dwPrevious = dwSelectedRow;
            // A header click thus ends with no selection, and the parent receives GWM_Click for it
            // but no previous row.
            dwSelectedRow = 0xFFFFFFFF;
            if (y >= 0 && y < iTitleHeight)
                ClickHeader(x);
            else
            {
                // With y = 70, scroll 50, title 22 and row height 22 this is 98 / 22 = 4. The
                // signed type keeps a negative value negative until the clamp; a click below the
                // last row gives the row count, which no row matches.
                long long qRow = (static_cast<long long>(y) + GetScrollbarPosition() - iTitleHeight) / dwRowHeight;
                dwSelectedRow = static_cast<unsigned long>(std::max(0LL, std::min<long long>(qRow, kRows.GetNumItems())));
                NotifyParent(GWM_Changed, static_cast<long long>(dwPrevious));
            }
        }
        SetFocus(hWnd);
        ForceRedraw();
        return 0;
    }
    case WM_LBUTTONUP:
        // Each release of the left button ends a resize, whether or not one was under way.
        dwResizedColumn = 0xFFFFFFFF;
        bNotResizing = -1;
        SetFocus(hWnd);
        ForceRedraw();
        return 0;
    case WM_RBUTTONDOWN:
        if (y >= 0 && y < iTitleHeight)
            OpenColumnMenu();
        SetFocus(hWnd);
        ForceRedraw();
        return 0;
    case WM_KEYDOWN:
        HandleKey(static_cast<unsigned long>(qwParam));
        return 0;
    case WM_MOUSEWHEEL:
        if (lpScrollbar)
        {
            // The high word is the signed wheel movement; negative means turned towards the user,
            // which scrolls down.
            if (static_cast<short>(HIWORD(qwParam)) < 0)
                lpScrollbar->PageDown();
            else
                lpScrollbar->PageUp();
        }
        // The default procedure would hand the wheel on to the parent.
        return 0;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
