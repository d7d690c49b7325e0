// The pane layout on real windows: the eleven layouts, the full-size
// state, the bar and the "VIEWPORT MENU" chosen by real input.
#include <windows.h>

#include <gtest/gtest.h>

#include "core_gui_button.h"
#include "core_test_gui.h"
#include "plugin_material_test_support.h"
#include "plugin_material_viewports_fixture.h"

namespace
{
// Running the registration as a namespace-scope initialiser puts it before RUN_ALL_TESTS, which is
// when googletest needs it. googletest owns the environment from then on, so the pointer must not
// be deleted here.
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);

// A page of the given client size with six plain panes (ids 0..5).
class ViewportLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // State, configuration and primary view are static and outlive a test, so each test starts
        // from layout 0, state 0, pane 0.
        CGui_Viewport::SetViewportState(0);
        CGui_Viewport::SetViewportConfiguration(0);
        CGui_Viewport::dwPrimaryView = 0;
        lpTop = Gui->AddWindow(0x7E58, GWF_Popup);
        ASSERT_TRUE(lpTop);
        // IsWindowVisible also looks at the parents, so with a hidden top window every pane would
        // count as hidden.
        SetWindowPos(lpTop->GetHwnd(), HWND_TOP, 0, 0, 1000, 800, SWP_SHOWWINDOW);
        lpPage = lpTop->AddWindow(1, 1, GWF_Child);
        ASSERT_TRUE(lpPage);
        // The layouts tested here show four panes at most; panes 4 and 5 are there to prove that
        // the surplus is hidden.
        for (unsigned long i = 0; i < 6; ++i)
            kPanes[i] = lpPage->AddWindow(i, 1, GWF_Child);
    }
    void TearDown() override { Gui->RemoveWindow(lpTop); }
    // Returns position and size, not two corners: right holds the width and bottom the height. A
    // pane covering x 401 to 801 and y 0 to 300 comes back as {401, 0, 400, 300}.
    RECT Placed(int i)
    {
        RECT r = {0, 0, 0, 0};
        GetWindowRect(kPanes[i]->GetHwnd(), &r);
        // The count of 2 converts both corners of the rectangle from screen to page coordinates in
        // one call.
        MapWindowPoints(nullptr, lpPage->GetHwnd(), reinterpret_cast<POINT*>(&r), 2);
        return RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
    }
    // The page is sized before the call because the area passed on has a height of 0, while the
    // expected panes fill all h pixels of the page.
    Result Sort(int w, int h, unsigned long dwCount = 6)
    {
        lpPage->SetPosition(0, 0, w, h);
        TRectangle<int> kArea(0, 0, w, 0);
        return CGui_Viewport::SortViewportWindows(lpPage, dwCount, kPanes, kArea);
    }
    CGui_Window* lpTop = nullptr;
    CGui_Window* lpPage = nullptr;
    CGui_Window* kPanes[6] = {};
};

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ViewportLayout, QuadViewSplitsWithOnePixelGaps)
{
    // Both sizes split evenly around the gap: 400 + 1 + 400 = 801 and 300 + 1 + 300 = 601.
    ASSERT_EQ(Res_Ok, Sort(801, 601));
    const RECT kWant[4] = {{0, 0, 400, 300}, {401, 0, 400, 300}, {0, 301, 400, 300}, {401, 301, 400, 300}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(Same(kWant[i], Placed(i))) << "pane " << i;
        EXPECT_TRUE(IsWindowVisible(kPanes[i]->GetHwnd()));
    }
    EXPECT_FALSE(IsWindowVisible(kPanes[4]->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(kPanes[5]->GetHwnd()));
}

// Every layout at one odd size against the table's formulas.
TEST_F(ViewportLayout, EveryLayoutFollowsItsFormulas)
{
    // Halves come out even (321 + 1 + 321 = 643, 243 + 1 + 243 = 487) but thirds do not. Across,
    // the last strip takes the rest: 213 + 1 + 213 + 1 + 215 = 643. Down, three strips of 161 with
    // two gaps end at 485, so two rows stay free.
    const int W = 643, H = 487;
    // Rectangles are x, y, width, height in pane order, so pane 0 is the large one in layouts 3 to
    // 10 wherever it lies. Entries past iPanes are zero and are not compared.
    struct
    {
        unsigned long dwLayout;
        int iPanes;
        RECT k[4];
    } kCases[] = {
        {1, 2, {{0, 0, 321, H}, {322, 0, 321, H}}},
        {2, 2, {{0, 0, W, 243}, {0, 244, W, 243}}},
        {3, 3, {{0, 244, W, 243}, {0, 0, 321, 243}, {322, 0, 321, 243}}},
        {4, 3, {{322, 0, 321, H}, {0, 0, 321, 243}, {0, 244, 321, 243}}},
        {5, 3, {{0, 0, W, 243}, {0, 244, 321, 243}, {322, 244, 321, 243}}},
        {6, 3, {{0, 0, 321, H}, {322, 0, 321, 243}, {322, 244, 321, 243}}},
        {7, 4, {{0, 163, W, 324}, {0, 0, 213, 162}, {214, 0, 213, 162}, {428, 0, 215, 162}}},
        {8, 4, {{215, 0, 428, H}, {0, 0, 214, 161}, {0, 162, 214, 161}, {0, 324, 214, 161}}},
        {9, 4, {{0, 0, W, 324}, {0, 325, 213, 162}, {214, 325, 213, 162}, {428, 325, 215, 162}}},
        {10, 4, {{0, 0, 428, H}, {429, 0, 214, 161}, {429, 162, 214, 161}, {429, 324, 214, 161}}},
    };
    // The same windows pass through all rows, so a pane hidden by a three-pane layout must be
    // shown again by layout 7.
    for (const auto& c : kCases)
    {
        CGui_Viewport::SetViewportConfiguration(c.dwLayout);
        ASSERT_EQ(Res_Ok, Sort(W, H));
        for (int i = 0; i < 4; ++i)
        {
            if (i < c.iPanes)
            {
                EXPECT_TRUE(Same(c.k[i], Placed(i))) << "layout " << c.dwLayout << " pane " << i;
            }
            EXPECT_EQ(i < c.iPanes, IsWindowVisible(kPanes[i]->GetHwnd()) != 0)
                << "layout " << c.dwLayout << " pane " << i;
        }
    }
}

TEST_F(ViewportLayout, CountsStatesAndRefusals)
{
    // Three panes: only they move.
    ASSERT_EQ(Res_Ok, Sort(500, 400, 3));
    // An even size gives the first pane half and the second what the gap leaves: 500 / 2 = 250,
    // then 500 - 250 - 1 = 249; down, 200 and 199.
    EXPECT_TRUE(Same(RECT{251, 0, 249, 200}, Placed(1)));
    EXPECT_TRUE(Same(RECT{0, 201, 250, 199}, Placed(2)));
    // Full size: the primary pane alone.
    CGui_Viewport::dwPrimaryView = 2;
    CGui_Viewport::SetViewportState(1);
    ASSERT_EQ(Res_Ok, Sort(500, 400));
    EXPECT_TRUE(Same(RECT{0, 0, 500, 400}, Placed(2)));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i == 2, IsWindowVisible(kPanes[i]->GetHwnd()) != 0) << i;
    // Layout 11 and state 2 move nothing.
    const RECT kBefore = Placed(2);
    // State goes back to 0 first, so that the layout number alone is what stops the move.
    CGui_Viewport::SetViewportState(0);
    CGui_Viewport::SetViewportConfiguration(11);
    // The page shrinks to 300 x 200 and the call still reports success, yet pane 2 keeps its 500 x
    // 400.
    EXPECT_EQ(Res_Ok, Sort(300, 200));
    EXPECT_TRUE(Same(kBefore, Placed(2)));
    CGui_Viewport::SetViewportConfiguration(0);
    CGui_Viewport::SetViewportState(2);
    EXPECT_EQ(Res_Ok, Sort(300, 200));
    EXPECT_TRUE(Same(kBefore, Placed(2)));
    // Refusals.
    TRectangle<int> kArea(0, 0, 100, 0);
    // Called directly, because Sort cannot pass a null page or a null array.
    EXPECT_EQ(Res_Error, CGui_Viewport::SortViewportWindows(nullptr, 6, kPanes, kArea));
    EXPECT_EQ(Res_Error, CGui_Viewport::SortViewportWindows(lpPage, 6, nullptr, kArea));
    EXPECT_EQ(Res_Error, CGui_Viewport::SortViewportWindows(lpPage, 0, kPanes, kArea));
    CGui_Viewport v;
    EXPECT_EQ(Res_Error, v.InitializeViewport(nullptr, nullptr));
}

TEST_F(ViewportLayout, TinyPagesGetNoNegativeSizes)
{
    // At these sizes the gap alone uses up the page: for size 0, 0 / 2 = 0 and 0 - 0 - 1 would be
    // -1 without a lower limit.
    for (int s : {0, 1})
        for (unsigned long dwLayout = 0; dwLayout < CGui_Viewport::NumLayouts; ++dwLayout)
        {
            CGui_Viewport::SetViewportConfiguration(dwLayout);
            ASSERT_EQ(Res_Ok, Sort(s, s));
            for (int i = 0; i < 4; ++i)
            {
                RECT r;
                // r starts uninitialised, so it is read only when the call reports a rectangle for
                // this pane.
                if (CGui_Viewport::LayoutRectangle(dwLayout, i, 0, s, s, r))
                {
                    EXPECT_TRUE(r.right >= 0 && r.bottom >= 0) << s << " " << dwLayout << " " << i;
                }
            }
        }
}

// The bar: buttons of the table with 5-pixel separators, "Viewport", its
// separator, the spacer to the right edge and the drawing area below.
TEST_F(ViewportLayout, BarWithAndWithoutATable)
{
    kPanes[0]->SetPosition(0, 0, 500, 300);
    CGui_Viewport kBare;
    ASSERT_EQ(Res_Ok, kBare.InitializeViewport(kPanes[0], nullptr));
    // Button widths depend on text and font, so the expected positions are built from the measured
    // width.
    const int v0 = static_cast<int>(kPanes[0]->GetButton(CGui_Viewport::ViewportButton)->GetOptimalWidth());
    EXPECT_EQ(0, kPanes[0]->GetControl(CGui_Viewport::ViewportButton)->GetX());
    EXPECT_EQ(v0 + 5, kPanes[0]->GetControl(CGui_Viewport::Spacer)->GetX());
    EXPECT_EQ(500 - v0 - 5, kPanes[0]->GetControl(CGui_Viewport::Spacer)->GetWidth());
    // The bar takes 21 pixels of the pane's height: 300 - 21 = 279.
    EXPECT_EQ(279, kBare.lpDrawWindow->GetHeight());

    kPanes[1]->SetPosition(0, 0, 600, 300);
    TPArray<SViewportButtonInitData, 128> kTable;
    for (const wchar_t* t : {L"Rendering", L"Grid", L"Camera"})
        kTable.Add()->Text = t;
    CGui_Viewport kFull;
    ASSERT_EQ(Res_Ok, kFull.InitializeViewport(kPanes[1], &kTable));
    EXPECT_EQ(3u, kFull.dwNumButtons);
    // x runs along the bar. With widths of 60 and 40 the buttons would start at 0 and 65, their
    // separators at 60 and 105, and the next button at 110.
    int x = 0;
    for (unsigned long i = 0; i < 3; ++i)
    {
        CGui_Button* b = kPanes[1]->GetButton(i);
        ASSERT_TRUE(b);
        EXPECT_EQ(x, b->GetX());
        EXPECT_EQ(21, b->GetHeight());
        // The separator after button i has the id 10000 + i.
        EXPECT_EQ(x + static_cast<int>(b->GetOptimalWidth()), kPanes[1]->GetControl(10000 + i)->GetX());
        EXPECT_EQ(5, kPanes[1]->GetControl(10000 + i)->GetWidth());
        x += static_cast<int>(b->GetOptimalWidth()) + 5;
    }
    EXPECT_EQ(x, kPanes[1]->GetControl(CGui_Viewport::ViewportButton)->GetX()) << "the three widths + 15";
    EXPECT_EQ(21, kFull.lpDrawWindow->GetY());
    EXPECT_EQ(600, kFull.lpDrawWindow->GetWidth());
    kTable.DeleteAll();
}

// "Dual Vertical" picked with the keyboard in the real menu: state 0, the
// layout, and the panes placed by the page's resize.
TEST_F(ViewportLayout, AMenuChoiceLeavesFullSizeAndLaysOut)
{
    // Starting in full size makes the return to state 0 an effect of the menu choice.
    CGui_Viewport::SetViewportState(1);
    lpPage->SetPosition(0, 0, 600, 400);
    struct SPageData
    {
        CGui_Window** lpPanes;
    } kData{kPanes};
    // The lambda captures nothing, so the panes reach it through the data pointer. kData must
    // therefore live until the function is removed at the end of the test.
    lpPage->SetMessageFunction(
        [](HWND hWnd, unsigned int uMessage, unsigned long long, long long, void* lpData) -> Result {
            if (uMessage != WM_SIZE)
                return 0;
            CGui_Window* w = CGui_Window::GetWindowFromHwnd(hWnd);
            TRectangle<int> kArea(0, 0, w->GetWidth(), 0);
            CGui_Viewport::SortViewportWindows(w, 6, static_cast<SPageData*>(lpData)->lpPanes, kArea);
            return 1;
        },
        &kData);
    kPanes[0]->SetPosition(0, 0, 600, 400);
    CGui_Viewport v;
    ASSERT_EQ(Res_Ok, v.InitializeViewport(kPanes[0], nullptr));
    guitest::MovePointerToCorner();
    // The menu keeps SendMessageW from returning until it is closed, so the keys must come from a
    // second thread that is started beforehand.
    guitest::CDriverThread kDriver([] { guitest::AnswerMenu(3); });
    SendMessageW(kPanes[0]->GetHwnd(), WM_USER + 100, CGui_Viewport::ViewportButton, 0);
    EXPECT_TRUE(kDriver.Join(10000));
    EXPECT_EQ(0u, CGui_Viewport::GetViewportState());
    EXPECT_EQ(2u, CGui_Viewport::GetViewportConfiguration()) << "Quad View, Dual Horizontal, Dual Vertical";
    // Layout 2 stacks two panes: 400 / 2 = 200, then 400 - 200 - 1 = 199.
    EXPECT_TRUE(Same(RECT{0, 0, 600, 200}, Placed(0)));
    EXPECT_TRUE(Same(RECT{0, 201, 600, 199}, Placed(1)));
    // Removed while kData still exists, because TearDown goes on to destroy the page.
    lpPage->SetMessageFunction(nullptr, nullptr);
}
} // namespace
