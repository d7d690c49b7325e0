// Tab control, tab line, line list and list container on real windows:
// notifications in order, page and item windows placed and shown, tabs
// past the clipping limit neither drawn nor clickable, list selection
// drawn and reported, groups that close and shrink the range.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "core_gui.h"
#include "core_test_gui.h"
#include "core_test_guiink.h"

using namespace guitest;

namespace
{
// The child's window rectangle in the parent's client coordinates. MapWindowPoints takes the RECT
// as two points, hence the cast and the count of 2.
RECT RectIn(CGui_Window* lpParent, CGui_Window* lpChild)
{
    RECT kRect;
    GetWindowRect(lpChild->GetHwnd(), &kRect);
    MapWindowPoints(nullptr, lpParent->GetHwnd(), reinterpret_cast<POINT*>(&kRect), 2);
    return kRect;
}

void ClickAt(CGui_Window* lpControl, int x, int y)
{
    Click(CHost::At(lpControl, x, y));
    PumpIdle();
}

// The recorded changes (WM_USER+106) in order, without the hover reports.
std::vector<SNotifications::SEntry> Changes(const SNotifications& kAll)
{
    // Hover reports depend on where the cursor happens to pass, so tests that compare the order or
    // number of entries go through this filter.
    std::vector<SNotifications::SEntry> kChanges;
    for (const SNotifications::SEntry& e : kAll.kEntries)
        if (e.uMessage == GWM_Changed)
            kChanges.push_back(e);
    return kChanges;
}
} // namespace

TEST(GuiTab, ClicksNotifyInOrderAndShowOnlyThePage)
{
    CHost kHost;
    CGui_Tab* lpTab = kHost.lpWindow->AddTab(3, GRF_BackColor, 0);
    lpTab->SetPosition(10, 10, 300, 200);
    CGui_Window* lpPages[3] = {lpTab->AddTab(L"One", 5), lpTab->AddTab(L"Two", 6), lpTab->AddTab(L"Three", 7)};
    for (CGui_Window* lpPage : lpPages)
        ASSERT_NE(lpPage, nullptr);
    // Adding pages does not place them; Resize lays out the tab line and the pages.
    lpTab->Resize();
    PumpIdle();
    CGui_TabLine* lpLine = lpTab->GetTabLine();
    ASSERT_EQ(lpLine->GetID(), 9999ul);
    EXPECT_EQ(RectIn(lpTab, lpLine).bottom, 27);

    HDC hDC = GetDC(lpLine->GetHwnd());
    // A tab is as wide as its text in font 6 plus 39 pixels. The click below needs this width to
    // find the second tab.
    int iWidth0 = TextWidth(kHost.lpTheme->GetFont(6), hDC, L"One") + 39;
    ReleaseDC(lpLine->GetHwnd(), hDC);
    EXPECT_EQ(lpLine->GetTabData(0)->iWidth, iWidth0);

    SNotifications kOrder;
    kOrder.Attach(kHost.lpWindow);
    // Listening at both levels shows the chain: the line (id 9999) tells the tab control, which
    // switches the page and then tells the window under its own id 3.
    kOrder.Attach(lpTab);
    // Five pixels into the second tab, and at y 20 because the top eight rows do not switch.
    ClickAt(lpLine, 1 + iWidth0 + 5, 20);
    std::vector<SNotifications::SEntry> kChanges = Changes(kOrder);
    ASSERT_EQ(kChanges.size(), 2u);
    EXPECT_EQ(kChanges[0].qwParam, 9999u);
    EXPECT_EQ(kChanges[1].qwParam, 3u);
    EXPECT_EQ(lpTab->GetCurrentTab(), 1ul);
    EXPECT_FALSE(IsWindowVisible(lpPages[0]->GetHwnd()));
    EXPECT_TRUE(IsWindowVisible(lpPages[1]->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(lpPages[2]->GetHwnd()));
    // The page fills what the line leaves: the full width, from row 27 down to 200.
    RECT kPage = RectIn(lpTab, lpPages[1]);
    EXPECT_EQ(kPage.left, 0);
    EXPECT_EQ(kPage.top, 27);
    EXPECT_EQ(kPage.right, 300);
    EXPECT_EQ(kPage.bottom, 200);

    // Rows 0 to 7 only redraw.
    kOrder.Clear();
    // This is over the first tab while the second is current, so a switch would show.
    ClickAt(lpLine, 5, 5);
    EXPECT_TRUE(Changes(kOrder).empty());
    EXPECT_EQ(lpTab->GetCurrentTab(), 1ul);

    // One past the pages shows none; one more fails.
    EXPECT_EQ(lpTab->ActivateTab(3), Res_Ok);
    PumpIdle();
    for (CGui_Window* lpPage : lpPages)
        EXPECT_FALSE(IsWindowVisible(lpPage->GetHwnd()));
    // With three pages the index 3 means no page at all, and 4 is out of range.
    EXPECT_NE(lpTab->ActivateTab(4), Res_Ok);
    EXPECT_EQ(lpTab->ActivateTab(2), Res_Ok);
    EXPECT_TRUE(IsWindowVisible(lpPages[2]->GetHwnd()));

    // The line moves to the bottom, 200 - 27 = 173, and the page starts at row 0. The new layout
    // is read after another Resize.
    lpTab->SetVertical(1);
    lpTab->Resize();
    EXPECT_EQ(RectIn(lpTab, lpLine).top, 173);
    EXPECT_EQ(RectIn(lpTab, lpPages[2]).top, 0);
}

TEST(GuiTab, TabsPastTheLimitAreNeitherDrawnNorClickable)
{
    CHost kHost;
    CGui_TabLine* lpLine = kHost.lpWindow->AddTabLine(8, GRF_BackColor, 0);
    lpLine->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpLine->SetPosition(10, 10, 200, 27);
    for (int i = 0; i < 5; ++i)
        lpLine->AddTab(L"", 20 + i, 50);
    EXPECT_EQ(kHost.lpWindow->AddTabLine(9, 0, 0)->GetNumTabs(), 0ul); // drawn without tabs
    SNotifications kParent;
    kParent.Attach(kHost.lpWindow);
    lpLine->ForceRedraw();
    PumpIdle();
    HWND h = lpLine->GetHwnd();
    // Tabs at 1, 51, 101 fit below 160; the fourth (151 .. 201) does not.
    EXPECT_EQ(IconIn(h, 3, 0, 24, 27).iIndex, 20);
    // The third tab begins at x 101 and carries icon 20 + 2.
    EXPECT_EQ(IconIn(h, 103, 0, 24, 27).iIndex, 22);
    EXPECT_NE(IconIn(h, 153, 0, 24, 27).iIndex, 23);
    // The two scroll arrows take up the last 40 of the 200 pixels, which is where the limit of 160
    // comes from.
    EXPECT_EQ(IconIn(h, 158, 0, 22, 27).iIndex, 332);
    EXPECT_EQ(IconIn(h, 178, 0, 22, 27).iIndex, 333);
    // Inside the fourth tab's span and still left of the arrows, so neither of them may react.
    ClickAt(lpLine, 155, 20);
    EXPECT_EQ(kParent.Count(GWM_Changed), 0);
    EXPECT_EQ(lpLine->GetCurrentTab(), 0ul);

    // No separator at the right edge of the tab left of the current one.
    ClickAt(lpLine, 110, 20);
    ASSERT_EQ(kParent.Count(GWM_Changed), 1);
    EXPECT_EQ(lpLine->GetCurrentTab(), 2ul);
    // x 100 is the last column of the second tab, next to the current one at 101. x 50 ends the
    // first tab, whose separator stays.
    EXPECT_EQ(WindowPixel(h, 100, 15), Rgb(255, 255, 255));
    EXPECT_NE(WindowPixel(h, 50, 15), Rgb(255, 255, 255));

    // The arrows scroll by one tab and never past either end.
    for (int i = 0; i < 6; ++i)
        ClickAt(lpLine, 190 - (i % 2), 20);
    // Six clicks for five tabs: the scrolling stops with the last tab, index 4, at the left edge.
    EXPECT_EQ(lpLine->GetFirstVisibleTab(), 4ul);
    EXPECT_EQ(IconIn(h, 3, 0, 24, 27).iIndex, 24);
    for (int i = 0; i < 6; ++i)
        ClickAt(lpLine, 170 - (i % 2), 20);
    EXPECT_EQ(lpLine->GetFirstVisibleTab(), 0ul);
    // Still the one change from the click on the third tab; scrolling is not reported as a
    // selection.
    EXPECT_EQ(kParent.Count(GWM_Changed), 1);
}

TEST(GuiList, ClicksSelectAndReportThePreviousLine)
{
    CHost kHost;
    CGui_List* lpList = kHost.lpWindow->AddList(6, GRF_AlignLeft | GRF_BackColor, 0);
    lpList->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpList->SetPosition(10, 10, 200, 120);
    for (const wchar_t* lpText : {L"alpha", L"beta", L"gamma", L"delta"})
        lpList->AddLine(lpText);
    SNotifications kParent;
    kParent.Attach(kHost.lpWindow);
    HWND h = lpList->GetHwnd();

    ClickAt(lpList, 150, 50); // line 2: 44 .. 66
    ASSERT_EQ(kParent.Count(GWM_Changed), 1);
    // The notification carries the line selected before, and 0xFFFFFFFF stands for none. It
    // arrives as a positive 64-bit number, not as -1.
    EXPECT_EQ(Changes(kParent)[0].qlParam, 0xFFFFFFFFll);
    EXPECT_EQ(lpList->GetSelectedLine(), 2ul);
    // x 150 lies right of the text, so the bar is seen to run on past it. The two ink counts then
    // show the text itself turned from black to white.
    EXPECT_EQ(WindowPixel(h, 150, 55), Rgb(128, 128, 255));
    EXPECT_GT(InkIn(h, Rgb(255, 255, 255), 7, 45, 100, 65).iCount, 0);
    EXPECT_EQ(InkIn(h, Rgb(0, 0, 0), 7, 46, 100, 64).iCount, 0);
    EXPECT_EQ(WindowPixel(h, 150, 33), Rgb(255, 255, 255));

    ClickAt(lpList, 150, 100); // below the last line
    ASSERT_EQ(kParent.Count(GWM_Changed), 2);
    EXPECT_EQ(Changes(kParent)[1].qlParam, 2);
    EXPECT_EQ(lpList->GetSelectedLine(), 0xFFFFFFFFul);

    lpList->SetSelectedLine(3);
    // Three lines remain, numbered 0 to 2, but the selection keeps its number 3 and now points
    // past the end.
    EXPECT_EQ(lpList->RemoveLine(0), Res_Ok);
    EXPECT_NE(lpList->RemoveLine(9), Res_Ok);
    EXPECT_EQ(lpList->GetSelectedLine(), 3ul);
    EXPECT_EQ(lpList->GetLine(3), nullptr);
    lpList->ForceRedraw(); // a selection past the lines draws safely
}

TEST(GuiListContainer, ItemsArePlacedAndClosedGroupsHidden)
{
    CHost kHost;
    CGui_ListContainer* lpBox = kHost.lpWindow->AddListContainer(2, GRF_BackColor, 0);
    lpBox->SetPosition(10, 10, 300, 200);
    // No group has been added yet, and the item is refused.
    EXPECT_NE(lpBox->AddItemToLastGroup(20, nullptr, L"none", 0, 0), Res_Ok);
    CGui_Edit* lpName = lpBox->AddEdit(10, 0x7901, 0);
    CGui_Edit* lpValue = lpBox->AddEdit(11, 0x7901, 0);
    CGui_Button* lpApply = lpBox->AddButton(12, 0x7901, 0);
    lpBox->AddGroup(1, 6, L"First");
    // The 3 and 4 are insets from the left and right: the edit starts at 50 + 3 and is 7 pixels
    // narrower than it would be without them.
    lpBox->AddItemToLastGroup(20, lpName, L"Name", 3, 4);
    lpBox->AddItemToLastGroup(30, lpValue, L"Value", 0, 0);
    lpBox->AddGroup(1, 7, L"Second");
    lpBox->AddItemToLastGroup(25, lpApply, L"Apply", 0, 0);
    lpBox->Resize();
    PumpIdle();
    CGui_Scrollbar* lpBar = lpBox->GetScrollbar(CGui_ListContainer::ScrollbarID);
    ASSERT_NE(lpBar, nullptr);
    // 20 + 5 + (20 + 2) + (30 + 2) + 5, then 20 + 5 + (25 + 2) + 5.
    EXPECT_EQ(lpBar->GetNumItems(), 141ul);
    // Tops follow the same sums: 20 + 5 = 25, then 25 + 22 = 47, and in the second group 84 + 20 +
    // 5 = 109.
    struct SPlace
    {
        CGui_Window* lpItem;
        int x, y, iWidth, iHeight;
    } kPlaces[] = {{lpName, 53, 25, 300 - 4 - 3 - 0 - 50 - 24, 20},
                   {lpValue, 50, 47, 300 - 50 - 24, 30},
                   {lpApply, 50, 109, 300 - 50 - 24, 25}};
    for (const SPlace& c : kPlaces)
    {
        RECT r = RectIn(lpBox, c.lpItem);
        EXPECT_EQ(r.left, c.x);
        EXPECT_EQ(r.top, c.y);
        EXPECT_EQ(r.right - r.left, c.iWidth);
        EXPECT_EQ(r.bottom - r.top, c.iHeight);
        EXPECT_TRUE(IsWindowVisible(c.lpItem->GetHwnd()));
    }
    EXPECT_EQ(IconIn(lpBox->GetHwnd(), 8, 0, 24, 20).iIndex, 5);

    // The rightmost 19 pixels of a header do not toggle.
    ClickAt(lpBox, 285, 10);
    EXPECT_EQ(lpBar->GetNumItems(), 141ul);
    SNotifications kParent;
    kParent.Attach(kHost.lpWindow);
    ClickAt(lpBox, 100, 10);
    EXPECT_EQ(kParent.Count(GWM_Click), 1);
    // A closed group keeps just its header of 20 pixels; both margins and both items with their
    // gaps go, 64 in total, which leaves 77.
    EXPECT_EQ(lpBar->GetNumItems(), 141ul - (5 + 5 + 20 + 2 + 30 + 2));
    EXPECT_FALSE(IsWindowVisible(lpName->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(lpValue->GetHwnd()));
    // The second header now follows the first at y 20, so its item starts at 20 + 20 + 5.
    EXPECT_EQ(RectIn(lpBox, lpApply).top, 45);
    EXPECT_EQ(IconIn(lpBox->GetHwnd(), 8, 0, 24, 20).iIndex, 4);
}
