// The grid on a real window: clicks, drags, keys and the header menu by real
// input, the painted rows read back from the window.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

// These conditions are tested by the compiler, so a change that makes the grid copyable breaks the
// build before a test can run.
static_assert(!std::is_copy_constructible<CGui_Grid>::value && !std::is_copy_assignable<CGui_Grid>::value,
              "the grid owns its rows and columns");

namespace
{
// One host window serves the whole suite, while the grid and the recorded notifications belong to
// a single test. The window owns the grid; g is only a borrowed pointer and is not deleted here.
struct SGridFixture : public ::testing::Test
{
    static void SetUpTestSuite() { lpHost = new CHost(40, 40, 420, 320); }
    static void TearDownTestSuite() { delete lpHost; }
    void SetUp() override
    {
        // The window outlives the tests, so the grid left by the previous one goes first. A failed
        // ASSERT further down in SetUp keeps the test body from running with a null g.
        lpHost->lpWindow->RemoveAllControls();
        g = lpHost->lpWindow->AddGrid(9, 1, 0);
        ASSERT_NE(g, nullptr);
        g->SetPosition(0, 0, 400, 300);
        kNotes.Attach(lpHost->lpWindow);
        // Real mouse and key input goes to the foreground window, so the host must be in front
        // before a test sends any.
        SetForegroundWindow(lpHost->Hwnd());
        PumpIdle();
    }
    // The message function may hold a pointer to data of the finished test, such as the local
    // counter in HandledMessagesStopAtTheGrid. Clearing it keeps the longer-lived window from
    // calling into dead memory.
    void TearDown() override { lpHost->lpWindow->SetMessageFunction(nullptr, nullptr); }
    // Columns "Name" (100) and "Kind" (80) without icons, and rows of cells.
    void Fill(const std::vector<std::vector<const wchar_t*>>& kRows)
    {
        g->AddColumn(0xFFFFFFFF, L"Name", 100);
        g->AddColumn(0xFFFFFFFF, L"Kind", 80);
        // A row gets just as many cells as its list has, so a short list leaves its last columns
        // without a cell.
        for (const auto& r : kRows)
        {
            CGui_Grid::SRow* lpRow = g->AddRow();
            for (const wchar_t* t : r)
                lpRow->kCells.Add()->kText = t;
        }
        // Notifications caused by the filling itself are dropped, so the counts in the tests start
        // at zero.
        kNotes.Clear();
    }
    std::vector<std::wstring> Column(unsigned long c)
    {
        std::vector<std::wstring> k;
        // A missing cell comes back as null, which a std::wstring cannot be built from. The marker
        // also keeps it apart from a cell with empty text.
        for (unsigned long i = 0; i < g->GetNumRows(); ++i)
            k.push_back(g->GetCell(c, i) ? g->GetCell(c, i) : L"<none>");
        return k;
    }
    void ClickAt(int x, int y)
    {
        // The point is relative to the grid. The click is only queued input until PumpIdle lets
        // this thread handle it, so results may be read after that.
        Click(CHost::At(g, x, y));
        PumpIdle();
    }
    unsigned long Pixel(int x, int y)
    {
        // The redraw has to be requested and pumped through first, or the pixel would still show
        // the state before the latest change.
        g->ForceRedraw();
        PumpIdle();
        return WindowPixel(g->GetHwnd(), x, y);
    }
    static CHost* lpHost;
    CGui_Grid* g = nullptr;
    SNotifications kNotes;
};
CHost* SGridFixture::lpHost = nullptr;
} // namespace

TEST_F(SGridFixture, TitleClicksSortInNaturalOrderAndReverse)
{
    // Compared character by character, "item10" would come before "item2"; natural order compares
    // 2 with 10 as numbers. The last row has no "Kind" cell, which the sort by that column needs
    // below.
    Fill({{L"item2", L"b"}, {L"item10", L"a"}, {L"Item1", L"c"}, {L"x"}});
    g->SetAutoSortColumns(1);
    ClickAt(60, 10); // the "Name" title
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"Item1", L"item2", L"item10", L"x"}));
    EXPECT_EQ(g->GetHightlightedColumn(), 0u);
    EXPECT_EQ(kNotes.Count(GWM_Changed), 1); // one report for the whole sort
    // ASSERT and not EXPECT, because back() on an empty list is undefined.
    ASSERT_EQ(kNotes.Count(GWM_Click), 1);
    EXPECT_EQ(kNotes.kEntries.back().qlParam, 0);
    ClickAt(60, 10);
    EXPECT_EQ(g->GetAscendingSortOrder(), 0);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"x", L"item10", L"item2", L"Item1"}));
    ClickAt(150, 10); // "Kind": ascending, the row without the cell first
    // The second click had left the order at 0. A click on another column starts at ascending
    // again and does not carry that over.
    EXPECT_EQ(g->GetAscendingSortOrder(), 1);
    EXPECT_EQ(Column(1), (std::vector<std::wstring>{L"<none>", L"a", L"b", L"c"}));
    kNotes.Clear();
    EXPECT_EQ(g->SortByColumn(1), Res_Ok); // already in order: nothing moves, nothing reported
    EXPECT_EQ(kNotes.Count(GWM_Changed), 0);
}

TEST_F(SGridFixture, WithoutAutoSortAClickOnlyReportsAndFlipsTheOrder)
{
    Fill({{L"b"}, {L"a"}});
    ClickAt(60, 10);
    EXPECT_EQ(g->GetAscendingSortOrder(), 1);
    // Without auto sort the test has to mark the column itself. The click before this left the
    // order at 1; now that column 0 is the highlighted one, the same click turns it to 0.
    g->SetHightlightedColumn(0);
    ClickAt(60, 10);
    EXPECT_EQ(g->GetAscendingSortOrder(), 0);
    EXPECT_EQ(g->GetHightlightedColumn(), 0u);
    EXPECT_EQ(Column(0), (std::vector<std::wstring>{L"b", L"a"}));
    EXPECT_EQ(kNotes.Count(GWM_Click), 2);
    EXPECT_EQ(kNotes.Count(GWM_Changed), 0);
    ClickAt(300, 10); // beyond the columns: the last column, order kept
    EXPECT_EQ(kNotes.kEntries.back().qlParam, 1);
    EXPECT_EQ(g->GetAscendingSortOrder(), 0);
}

TEST_F(SGridFixture, DraggingAColumnEdgeStopsAtTwentyPixels)
{
    Fill({{L"a", L"b"}});
    Press(CHost::At(g, 115, 40)); // the right edge of "Name" (15 + 100)
    PumpIdle();
    // The width is the mouse position less the left edge at 15: 100 gives 85 and 60 gives 45.
    // Positions 20 and 0 would give 5 and -15, so both stop at 20. Pumping after each move keeps
    // Windows from merging them into one mouse message.
    for (int x : {100, 60, 20, 0})
    {
        MoveTo(CHost::At(g, x, 40));
        PumpIdle(30);
    }
    EXPECT_EQ(g->GetColumn(0)->dwWidth, 20u);
    MoveTo(CHost::At(g, 95, 40));
    PumpIdle(30);
    // 95 - 15 = 80, so the width follows the position itself. Adding the movement since the last
    // event to the stopped width would give 20 + 95 = 115.
    EXPECT_EQ(g->GetColumn(0)->dwWidth, 80u);
    Release(CHost::At(g, 95, 40));
    PumpIdle();
    MoveTo(CHost::At(g, 20, 40));
    PumpIdle(30);
    EXPECT_EQ(g->GetColumn(0)->dwWidth, 80u); // the drag ended with the button
}

TEST_F(SGridFixture, HeaderMenuHidesAColumn)
{
    Fill({{L"a", L"b"}});
    bool bAnswered = false;
    // An open menu keeps this thread inside its own message loop, so the answer has to come from a
    // second thread that is started before the right click.
    CDriverThread kKeys([&]() { bAnswered = AnswerMenu(1); });
    POINT kAt = CHost::At(g, 60, 10);
    MoveTo(kAt);
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    PumpUntil([&]() { return g->GetColumnVisibility(0) == 0; }, 8000);
    // Join comes before bAnswered is read, since the other thread writes it through the captured
    // reference.
    EXPECT_TRUE(kKeys.Join());
    EXPECT_TRUE(bAnswered);
    PumpIdle();
    EXPECT_EQ(g->GetColumnVisibility(0), 0);
    EXPECT_EQ(g->GetColumnVisibility(1), 1);
    ASSERT_GE(kNotes.Count(GWM_Changed), 1);
    EXPECT_EQ(kNotes.kEntries.back().qlParam, 0);
}

TEST_F(SGridFixture, SelectionKeys)
{
    SetFocus(g->GetHwnd());
    Tap(VK_HOME); // no rows: the selection becomes 0
    PumpIdle();
    EXPECT_EQ(g->GetSelectedRow(), 0u);
    Fill({{L"a"}, {L"b"}, {L"c"}});
    // 0xFFFFFFFF means no selection, and the first VK_DOWN then lands on row 0.
    g->SetSelectedRow(0xFFFFFFFF);
    struct SCase
    {
        WORD wKey;
        unsigned long dwExpected;
    };
    // The selection stops at both ends: VK_DOWN on row 2 stays at 2 and VK_UP on row 0 stays at 0.
    const SCase kCases[] = {{VK_DOWN, 0}, {VK_DOWN, 1}, {VK_END, 2}, {VK_DOWN, 2}, {VK_UP, 1}, {VK_HOME, 0},
                            {VK_UP, 0}};
    SetFocus(g->GetHwnd());
    unsigned long dwPrevious = 0xFFFFFFFF;
    for (const SCase& c : kCases)
    {
        kNotes.Clear();
        Tap(c.wKey);
        PumpIdle();
        EXPECT_EQ(g->GetSelectedRow(), c.dwExpected) << "key " << c.wKey;
        // A key that leaves the selection where it was still reports once. The parameter carries
        // the selection before the key, so the second VK_DOWN at the end reports 2 while the
        // selection is 2 as well.
        ASSERT_EQ(kNotes.Count(GWM_Changed), 1);
        EXPECT_EQ(static_cast<unsigned long>(kNotes.kEntries.back().qlParam), dwPrevious);
        dwPrevious = c.dwExpected;
    }
    // Title and rows are 22 pixels high each, so y = 49 gives (49 - 22) / 22 = 1.
    ClickAt(60, 22 + 22 + 5); // row 1
    EXPECT_EQ(g->GetSelectedRow(), 1u);
    ClickAt(60, 250); // below the last row: the row count
    // The selection can thus hold an index without a row; code that reads it has to compare it
    // with the row count before using it.
    EXPECT_EQ(g->GetSelectedRow(), 3u);
}

TEST_F(SGridFixture, PaintsStripesSelectionMouseRowAndSortedColumn)
{
    // The cells are empty so that no text can cover the sampled pixels.
    Fill({{L"", L""}, {L"", L""}, {L"", L""}, {L"", L""}, {L"", L""}, {L"", L""}, {L"", L""}, {L"", L""}});
    MoveTo(CHost::At(g, 300, 5)); // in the header: no row under the mouse
    // x0 lies in "Name" (15 to 115) and x1 in "Kind" (115 to 195). Mid gives the middle of a row:
    // row 2 is at 22 + 44 + 11 = 77.
    const int x0 = 25, x1 = 15 + 100 + 10;
    auto Mid = [](int iRow) { return 22 + iRow * 22 + 11; };
    // Stripes of three rows: white, then light grey.
    EXPECT_EQ(Pixel(x0, Mid(0)), Rgb(255, 255, 255));
    EXPECT_EQ(Pixel(x0, Mid(2)), Rgb(255, 255, 255));
    EXPECT_EQ(Pixel(x0, Mid(3)), Rgb(240, 240, 240));
    EXPECT_EQ(Pixel(x0, Mid(6)), Rgb(255, 255, 255));
    // The stripe is the row divided by the stripe height, and odd stripes are grey. Row 2 is white
    // with three rows (2 / 3 = 0) and grey with two (2 / 2 = 1).
    g->SetHightlightedRows(2);
    EXPECT_EQ(Pixel(x0, Mid(2)), Rgb(240, 240, 240));
    g->SetHightlightedRows(3);
    g->SetSelectedRow(1);
    g->SetHightlightedColumn(1);
    // A row's own colour wins over both the stripe and the sorted column, which is why row 5 is
    // sampled in both columns.
    g->GetRow(5)->dwColor = 0xFF102030;
    EXPECT_EQ(Pixel(x0, Mid(1)), Rgb(215, 215, 215));
    EXPECT_EQ(Pixel(x1, Mid(1)), Rgb(215, 215, 215)); // the selection covers the sorted column
    // The tint of the sorted column depends on the stripe beneath it: row 0 lies in a white
    // stripe, row 3 in a grey one.
    EXPECT_EQ(Pixel(x1, Mid(0)), Rgb(238, 238, 248));
    EXPECT_EQ(Pixel(x1, Mid(3)), Rgb(233, 233, 247));
    EXPECT_EQ(Pixel(x0, Mid(5)), Rgb(0x10, 0x20, 0x30));
    EXPECT_EQ(Pixel(x1, Mid(5)), Rgb(0x10, 0x20, 0x30));
    MoveTo(CHost::At(g, 200, Mid(4)));
    PumpIdle();
    EXPECT_EQ(Pixel(x0, Mid(4)), Rgb(235, 235, 250));
    // The sort arrow sits in the highlighted column's title.
    g->ForceRedraw();
    PumpIdle();
    HDC hDC = GetDC(g->GetHwnd());
    SFoundIcon kUp = FindIcon(hDC, 0, 0, 400, 22);
    // Changing the order is followed by a redraw and a pump before the second search, which would
    // otherwise read the old arrow from the window.
    g->SetAscendingSortOrder(0);
    ReleaseDC(g->GetHwnd(), hDC);
    g->ForceRedraw();
    PumpIdle();
    hDC = GetDC(g->GetHwnd());
    SFoundIcon kDown = FindIcon(hDC, 0, 0, 400, 22);
    ReleaseDC(g->GetHwnd(), hDC);
    EXPECT_EQ(kUp.iIndex, 167);
    EXPECT_EQ(kUp.x, 115 + 80 - 20);
    EXPECT_EQ(kDown.iIndex, 172);
}

TEST_F(SGridFixture, ConfigRoundTripAndValuesThatDoNotScan)
{
    Fill({{L"a"}});
    TTree<CSys_String> kEmpty;
    // A tree without values is no error, and the widths stay as they are.
    EXPECT_EQ(g->LoadFromConfig(&kEmpty, L"grid"), Res_Ok);
    EXPECT_EQ(g->GetColumn(0)->dwWidth, 100u);
    TTree<CSys_String> kTree;
    g->GetColumn(1)->bVisible = 0;
    EXPECT_EQ(g->SaveToConfig(&kTree, L"grid"), Res_Ok);
    // The values in memory are spoiled after saving, so the numbers checked below can only come
    // from the tree.
    g->GetColumn(0)->dwWidth = 5;
    g->GetColumn(1)->dwWidth = 6;
    g->GetColumn(1)->bVisible = 1;
    EXPECT_EQ(g->LoadFromConfig(&kTree, L"other"), Res_Ok);
    EXPECT_EQ(g->GetColumn(0)->dwWidth, 5u);
    EXPECT_EQ(g->LoadFromConfig(&kTree, L"grid"), Res_Ok);
    EXPECT_EQ(g->GetColumn(0)->dwWidth, 100u);
    EXPECT_EQ(g->GetColumn(1)->dwWidth, 80u);
    EXPECT_EQ(g->GetColumn(1)->bVisible, 0);
    // A value that is no number or is out of range leaves the width at 100 and loading still
    // succeeds. -5 and 100001 do scan as numbers, so the range is checked as well.
    for (const wchar_t* v : {L"abc", L"-5", L"100001", L""})
    {
        *kTree.GetNamedKey(L"grid\\column_width_0") = v;
        EXPECT_EQ(g->LoadFromConfig(&kTree, L"grid"), Res_Ok);
        EXPECT_EQ(g->GetColumn(0)->dwWidth, 100u) << v;
    }
    EXPECT_EQ(g->GetCell(1, 0), nullptr); // the row has one cell only
    EXPECT_EQ(g->GetCell(2, 0), nullptr);
    EXPECT_STREQ(g->GetCell(0, 0), L"a");
}

namespace
{
// lpData must point to an int that lives as long as this function is registered. The result is
// Res_Error for the wheel too, so counting does not claim the message.
Result CountWheel(HWND, unsigned int uMessage, unsigned long long, long long, void* lpData)
{
    if (uMessage == WM_MOUSEWHEEL)
        ++*static_cast<int*>(lpData);
    return Res_Error;
}
} // namespace

// What the grid handles stays with it: the wheel pages the grid's own rows
// and does not reach the parent as well (the default procedure would pass it
// on); clicks and keys do their work once.
TEST_F(SGridFixture, HandledMessagesStopAtTheGrid)
{
    // 60 rows of 22 pixels are 1320 high, far more than the 300 of the grid, so there is something
    // to scroll.
    std::vector<std::vector<const wchar_t*>> kRows(60, std::vector<const wchar_t*>{L"row", L"k"});
    Fill(kRows);
    SendMessageW(g->GetHwnd(), GWM_Changed, 0, 0); // the scroll bar learns the row count
    PumpIdle();
    int iParentWheels = 0;
    lpHost->lpWindow->SetMessageFunction(CountWheel, &iParentWheels);
    EXPECT_EQ(g->GetScrollbarPosition(), 0u);
    // SendMessageW runs the window procedure at once and hands back its result, so neither focus
    // nor mouse position matters. The high word holds the wheel movement; the cast to WORD keeps
    // the bits of the negative value.
    EXPECT_EQ(SendMessageW(g->GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0), 0);
    EXPECT_GT(g->GetScrollbarPosition(), 0u);
    EXPECT_EQ(iParentWheels, 0);
    EXPECT_EQ(SendMessageW(g->GetHwnd(), WM_KEYDOWN, VK_DOWN, 0), 0);
    // Handling the key once goes from no selection to row 0; handling it twice would end at row 1.
    EXPECT_EQ(g->GetSelectedRow(), 0u);
}
