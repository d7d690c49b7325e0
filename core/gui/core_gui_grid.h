// Table control: a header row of column titles over a vertically scrolled
// list of rows of cells (text and icon). Clicking a title sorts (with auto
// sort on) and reports the column, dragging a column's right edge (within 4
// pixels) resizes it down to 20 pixels, a right click in the header offers
// the "Visible Columns" menu, the arrow, home and end keys and clicks select
// rows and the wheel pages. Rows are drawn through a row render callback,
// StandardGridRowRenderCallback unless the owner sets its own.
//
// Notifications go to the parent control's window only (wParam the grid's
// id): WM_USER+100 for a title click (lParam the column), WM_USER+106 for a
// row click or a selection key (lParam the previous selection), for row
// moves by SwitchRows or SortByColumn and for visibility changes (lParam 0).
// Indexes out of range give 0 or null. The selection and the highlighted
// column are plain values: removing or sorting rows does not move them.
#pragma once

#include "core_gui_window.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_tree.h"

class CGui_Scrollbar;

class CORE_API CGui_Grid : public CGui_Window
{
public:
    struct SCell
    {
        SCell() : dwIcon(0xFFFFFFFF) {}
        CSys_String kText;
        unsigned long dwIcon; // theme icon, 0xFFFFFFFF for none
    };
    struct SRow
    {
        SRow() : dwColor(0) {}
        TPArray<SCell, 128> kCells; // cell i belongs to column i
        unsigned long dwColor;      // 0xAARRGGBB background, 0 for the stripes
    };
    struct SColumn
    {
        SColumn() : dwKind(0), dwIcon(0), dwWidth(0), bVisible(1) {}
        unsigned long dwKind; // 0 text, 1 bar, 2 icon
        unsigned long dwIcon;
        CSys_String kTitle;
        CSys_String kSecondText;
        unsigned long dwWidth;
        int bVisible;
    };
    // Brushes in this order: border grey, light stripe, white stripe, sorted
    // stripe A, sorted stripe B, selected row, row under the mouse.
    enum { Brush_Border, Brush_Light, Brush_White, Brush_SortedA, Brush_SortedB, Brush_Selected, Brush_Mouse, NumBrushes };
    struct SRowRenderData
    {
        int bSelected;
        int bAlternateFont;
        unsigned long dwRow; // 0xFFFFFFFF for the header
        int iMouseX, iMouseY;
        CGui_Theme* lpTheme;
        int x, y, iRight, iHeight;
        int bAscending;
        unsigned long dwHighlightedColumn;
        CGui_Brush* lpBrushes[NumBrushes];
    };
    typedef Result (*RowRenderFunction)(SRow* lpRow, TPArray<SColumn, 128>& kColumns, const SRowRenderData& kData,
                                        void* lpUserData);

    CGui_Grid();
    ~CGui_Grid() override;
    CGui_Grid(const CGui_Grid&) = delete;
    CGui_Grid& operator=(const CGui_Grid&) = delete;

    // Window, brushes, scroll bar (child id 0) and the standard callback; 0
    // with "Core::CGui_Grid: failed to create window" when the window fails.
    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Rows and cells (cells are added through the row's cell array).
    SRow* AddRow() { return kRows.Add(); }
    SRow* GetRow(unsigned long dwIndex) { return kRows.Get(dwIndex); }
    Result RemoveRow(unsigned long dwIndex) { return dwIndex < kRows.GetNumItems() ? kRows.Delete(dwIndex) : Res_Error; }
    Result SwitchRows(unsigned long a, unsigned long b);
    // "" for an empty cell; null out of range or when the row lacks the cell.
    const wchar_t* GetCell(unsigned long dwColumn, unsigned long dwRow);
    Result Clear();
    unsigned long GetNumRows() const { return kRows.GetNumItems(); }
    unsigned long GetNumColumns() const { return kColumns.GetNumItems(); }

    // Columns.
    Result AddColumn(unsigned long dwIcon, const wchar_t* lpTitle, const wchar_t* lpSecond, unsigned long dwWidth,
                     unsigned long dwKind);
    Result AddColumn(unsigned long dwIcon, const wchar_t* lpTitle, const wchar_t* lpSecond, unsigned long dwWidth)
    {
        return AddColumn(dwIcon, lpTitle, lpSecond, dwWidth, 0);
    }
    Result AddColumn(unsigned long dwIcon, const wchar_t* lpTitle, unsigned long dwWidth, unsigned long dwKind)
    {
        return AddColumn(dwIcon, lpTitle, L"", dwWidth, dwKind);
    }
    Result AddColumn(unsigned long dwIcon, const wchar_t* lpTitle, unsigned long dwWidth)
    {
        return AddColumn(dwIcon, lpTitle, L"", dwWidth, 0);
    }
    SColumn* AddColumn() { return kColumns.Add(); }
    SColumn* GetColumn(unsigned long dwIndex) { return kColumns.Get(dwIndex); }
    const wchar_t* GetColumnTitle(unsigned long dwIndex);
    int GetColumnVisibility(unsigned long dwIndex);
    Result SetColumnVisibility(unsigned long dwIndex, int bVisible);
    Result ToggleColumnVisibility(unsigned long dwIndex);
    // Natural, case-folded order of the column's cells (a missing cell is
    // ""), stable, in O(n log n); one WM_USER+106 when any row moved.
    Result SortByColumn(unsigned long dwColumn);

    // Settings; setters redraw nothing.
    unsigned long GetRowHeight() const { return dwRowHeight; }
    Result SetRowHeight(unsigned long n) { dwRowHeight = n ? n : 1; return Res_Ok; }
    int GetTitleHeight() const { return iTitleHeight; }
    Result SetTitleHeight(int n) { iTitleHeight = n; return Res_Ok; }
    int GetLeftOffset() const { return iLeftOffset; }
    Result SetLeftOffset(int n) { iLeftOffset = n; return Res_Ok; }
    unsigned long GetHightlightedRows() const { return dwHighlightedRows; }
    Result SetHightlightedRows(unsigned long n) { dwHighlightedRows = n ? n : 1; return Res_Ok; }
    unsigned long GetHightlightedColumn() const { return dwHighlightedColumn; }
    Result SetHightlightedColumn(unsigned long n) { dwHighlightedColumn = n; return Res_Ok; }
    unsigned long GetSelectedRow() const { return dwSelectedRow; }
    Result SetSelectedRow(unsigned long n) { dwSelectedRow = n; return Res_Ok; }
    int GetAscendingSortOrder() const { return bAscending; }
    Result SetAscendingSortOrder(int b) { bAscending = b; return Res_Ok; }
    int GetAutoSortColumns() const { return bAutoSort; }
    Result SetAutoSortColumns(int b) { bAutoSort = b; return Res_Ok; }

    Result SetScrollbarPosition(unsigned long dwPosition);
    unsigned long GetScrollbarPosition();
    Result SetRowRenderCallback(RowRenderFunction lpFunction, void* lpData);

    // "<prefix>\column_width_<i>" and "<prefix>\column_visible_<i>" below the
    // tree's current folder. Loading creates no folder and keeps a column's
    // value when its key is missing or its width does not scan or lies
    // outside 0..100,000.
    Result SaveToConfig(TTree<CSys_String>* lpTree, const wchar_t* lpPrefix);
    Result LoadFromConfig(TTree<CSys_String>* lpTree, const wchar_t* lpPrefix);

private:
    void Paint();
    void PaintRows(HDC hDC, unsigned long dwFirst, unsigned long dwEnd, unsigned long dwMouseRow, int s);
    void FillRenderData(unsigned long dwRow, int y);
    void UpdateScrollbar(bool bSetPosition);
    unsigned long EdgeUnder(int x);
    unsigned long ColumnUnder(int x);
    int ColumnLeft(unsigned long dwColumn);
    void ClickHeader(int x);
    void OpenColumnMenu();
    void HandleKey(unsigned long dwKey);
    void NotifyParent(unsigned int uMessage, long long qlParam);

    TPArray<SRow, 128> kRows;
    TPArray<SColumn, 128> kColumns;
    unsigned long dwSelectedRow;
    unsigned long dwRowHeight;
    int iTitleHeight;
    int iLeftOffset;
    unsigned long dwHighlightedRows;
    unsigned long dwHighlightedColumn;
    SRowRenderData kRenderData;
    RowRenderFunction lpRowRender;
    void* lpRowRenderData;
    CGui_Brush kBrushes[NumBrushes];
    int bNotResizing;
    unsigned long dwResizedColumn;
    int bAscending;
    int bAutoSort;
    CGui_Scrollbar* lpScrollbar;
};

// The default row painter: titles with the sort arrow (icon 167 ascending,
// 172 descending) over the header, cell icons and texts over rows; bar
// columns show a half-filled bar, icon columns the column's icon.
CORE_API Result StandardGridRowRenderCallback(CGui_Grid::SRow* lpRow, TPArray<CGui_Grid::SColumn, 128>& kColumns,
                                              const CGui_Grid::SRowRenderData& kData, void* lpUserData);
