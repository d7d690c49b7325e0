// Scroll bars and sliders: thumb geometry, positions, real drags, icons and
// handles read back from the windows; degenerate sizes draw and drag safely.
#include <windows.h>

#include <gtest/gtest.h>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
// Items are set before the page size and the position is left alone, so a test calls SetCurrent
// afterwards, once the limits it is held to are known. The window keeps the bar; tests drop it
// through RemoveAllControls and never delete the pointer.
CGui_Scrollbar* MakeBar(CHost& kHost, int iWidth, int iHeight, unsigned long dwItems, unsigned long dwPage)
{
    CGui_Scrollbar* lpBar = kHost.lpWindow->AddScrollbar(0, 0x7901, 0);
    lpBar->SetPosition(10, 10, iWidth, iHeight);
    lpBar->SetNumItems(dwItems);
    lpBar->SetPageSize(dwPage);
    return lpBar;
}

// Children are fetched by index: the tests below use 0 for the arrow at the start and 2 for the
// one at the end.
CGui_Window* Thumb(CGui_Scrollbar* lpBar) { return lpBar->GetControl(CGui_Scrollbar::ButtonThumb); }

// The pixel sums below rest on these 200 pixels covering values 0 to 100, so one unit is 2 pixels
// and the value 50 lies 100 pixels along.
CGui_Slider* MakeSlider(CHost& kHost, unsigned long dwFlags, int iLower, int iUpper)
{
    CGui_Slider* lpSlider = kHost.lpWindow->AddSlider(3, 0x7901, dwFlags);
    lpSlider->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpSlider->SetPosition(10, 10, 212, 24); // scale: 212 - 2 x 5 - 2 = 200 pixels
    lpSlider->SetDataLower(iLower);
    lpSlider->SetDataUpper(iUpper);
    return lpSlider;
}

// Drags from one client point of the control to another with real input
// (points taken before the control moves).
void Drag(CGui_Window* lpControl, int x0, int y0, int x1, int y1)
{
    POINT kFrom = CHost::At(lpControl, x0, y0);
    Press(kFrom);
    PumpIdle();
    // Eight small moves, with messages pumped after each, let the control follow the drag as it
    // would a hand. Multiplying before dividing makes the last step land exactly on the target: 72
    // pixels go 9, 18, up to 72.
    for (int i = 1; i <= 8; ++i)
    {
        MoveTo(POINT{kFrom.x + (x1 - x0) * i / 8, kFrom.y + (y1 - y0) * i / 8});
        PumpIdle(30);
    }
    Release(POINT{kFrom.x + x1 - x0, kFrom.y + y1 - y0});
    PumpIdle();
}
} // namespace

TEST(GuiScrollbar, ThumbPlaceAndLength)
{
    // The host is 1000 high because the last case needs a bar of 900.
    CHost kHost(0, 0, 300, 1000);
    struct SCase
    {
        // At height 200 the track is 160: the thumb is 160 x 10 / 100 = 16 long, and position 90
        // puts it 160 x 90 / 100 = 144 below the track's start. In the last case 860 x 1000 /
        // 1000000 rounds down to 0, so no minimum length is applied.
        unsigned long dwItems, dwPage, dwPosition;
        int iHeight;
        int iThumbY, iThumbHeight; // track from 20, length height - 40
    } kCases[] = {
        {100, 10, 0, 200, 20, 16},
        {100, 10, 90, 200, 20 + 144, 16},
        {100, 50, 25, 200, 20 + 40, 80},
        {0, 0, 0, 200, 20, 160},           // no items: a full thumb
        {10, 30, 0, 200, 20, 160},         // page beyond the items
        {1000000, 1000, 500000, 900, 20 + 430, 0}, // 860 x 500000 needs 64 bits
    };
    for (const SCase& c : kCases)
    {
        CGui_Scrollbar* lpBar = MakeBar(kHost, 20, c.iHeight, c.dwItems, c.dwPage);
        lpBar->SetCurrent(c.dwPosition);
        EXPECT_EQ(Thumb(lpBar)->GetY(), c.iThumbY) << c.dwItems << " " << c.dwPosition;
        EXPECT_EQ(Thumb(lpBar)->GetHeight(), c.iThumbHeight) << c.dwItems << " " << c.dwPosition;
        EXPECT_EQ(Thumb(lpBar)->GetX(), 2);
        EXPECT_EQ(lpBar->GetControl(0)->GetY(), 2);
        EXPECT_EQ(lpBar->GetControl(2)->GetY(), c.iHeight - 20);
        // Every case adds its bar with the same ID and place, so the old one has to go first.
        kHost.lpWindow->RemoveAllControls();
    }
}

TEST(GuiScrollbar, PositionsArrowsAndPaging)
{
    CHost kHost;
    SNotifications kParent;
    kParent.Attach(kHost.lpWindow);
    CGui_Scrollbar* lpBar = MakeBar(kHost, 20, 200, 100, 30);
    // The highest position is items less page, 100 - 30 = 70, so 100 is cut to that.
    lpBar->SetCurrent(100);
    EXPECT_EQ(lpBar->GetCurrent(), 70u);
    lpBar->SetStep(25);
    lpBar->PageUp();
    EXPECT_EQ(lpBar->GetCurrent(), 45u);
    lpBar->PageDown();
    lpBar->PageDown();
    EXPECT_EQ(lpBar->GetCurrent(), 70u);
    // With a step of 25 the paging went 70, 45, 70, and the last PageDown was already at the
    // limit.
    EXPECT_EQ(kParent.Count(GWM_Changed), 3);
    // The arrows step with real clicks.
    Click(CHost::At(lpBar->GetControl(0), 8, 8));
    // Real clicks arrive through the message queue, so the result is waited for, not read at once.
    ASSERT_TRUE(PumpUntil([&]() { return lpBar->GetCurrent() == 45u; }));
    Click(CHost::At(lpBar->GetControl(2), 8, 8));
    ASSERT_TRUE(PumpUntil([&]() { return lpBar->GetCurrent() == 70u; }));

    // A page not below the items: always 0, the thumb fills the track.
    lpBar->SetNumItems(20);
    lpBar->SetCurrent(5);
    EXPECT_EQ(lpBar->GetCurrent(), 0u);
    lpBar->PageDown();
    EXPECT_EQ(lpBar->GetCurrent(), 0u);
    Click(CHost::At(lpBar->GetControl(2), 8, 8));
    // No change can be waited for here; the queue is emptied so that the click has been handled
    // before the check.
    PumpIdle();
    EXPECT_EQ(lpBar->GetCurrent(), 0u);
    EXPECT_EQ(Thumb(lpBar)->GetHeight(), 160);
}

TEST(GuiScrollbar, RealThumbDrag)
{
    CHost kHost;
    CGui_Scrollbar* lpBar = MakeBar(kHost, 20, 200, 100, 10);
    // Track 160, thumb 16: 72 pixels down is 90 x 72 / (160 - 16) = 45.
    Drag(Thumb(lpBar), 8, 8, 8, 8 + 72);
    EXPECT_EQ(lpBar->GetCurrent(), 45u);
    // Both directions agree: position 45 of 100 items on a track of 160 is 160 x 45 / 100 = 72
    // again.
    EXPECT_EQ(Thumb(lpBar)->GetY(), 20 + 72);
    // Dragged past the end: held by the drag rectangle at the last position.
    Drag(Thumb(lpBar), 8, 8, 8, 400);
    EXPECT_EQ(lpBar->GetCurrent(), 90u);
}

TEST(GuiScrollbar, HorizontalArrowIcons)
{
    CHost kHost;
    CGui_Scrollbar* lpBar = kHost.lpWindow->AddScrollbar(0, 0x7901, 0);
    lpBar->SetButtonSize(24);
    lpBar->SetVertical(0);
    lpBar->SetPosition(10, 10, 300, 28);
    lpBar->SetNumItems(10);
    lpBar->SetPageSize(2);
    // The icons are read back from the window's pixels, so they must be drawn before the DCs are
    // taken.
    lpBar->ForceRedraw();
    HWND hStart = lpBar->GetControl(0)->GetHwnd(), hEnd = lpBar->GetControl(2)->GetHwnd();
    HDC hDC = GetDC(hStart);
    EXPECT_EQ(FindIcon(hDC, 0, 0, 24, 24).iIndex, 35);
    ReleaseDC(hStart, hDC);
    hDC = GetDC(hEnd);
    EXPECT_EQ(FindIcon(hDC, 0, 0, 24, 24).iIndex, 34);
    ReleaseDC(hEnd, hDC);
    EXPECT_EQ(lpBar->GetControl(2)->GetX(), 300 - 24 - 2);
    lpBar->SetVertical(1);
    EXPECT_EQ(static_cast<CGui_Button*>(lpBar->GetControl(0))->GetIcon(), 3u);
    EXPECT_EQ(static_cast<CGui_Button*>(lpBar->GetControl(2))->GetIcon(), 2u);
}

TEST(GuiScrollbar, NoTrackHidesTheThumbAndIgnoresDrags)
{
    CHost kHost;
    SNotifications kParent;
    kParent.Attach(kHost.lpWindow);
    struct SCase
    {
        // Two arrows and their margins use 40 pixels, so heights 30 and 40 give tracks of -10 and
        // 0. With no items the thumb fills its track, which leaves 160 - 160 = 0 pixels of travel
        // to divide by.
        int iHeight;
        unsigned long dwItems, dwPage;
    } kCases[] = {{30, 100, 10}, {40, 100, 10}, {200, 0, 0}, {200, 100, 0}};
    for (const SCase& c : kCases)
    {
        CGui_Scrollbar* lpBar = MakeBar(kHost, 20, c.iHeight, c.dwItems, c.dwPage);
        lpBar->SetCurrent(50);
        // A hidden thumb can't be dragged with the mouse, so the drop is sent directly;
        // SendMessageW returns only after the bar has handled it.
        SendMessageW(lpBar->GetHwnd(), GWM_Dropped, CGui_Scrollbar::ButtonThumb, 0);
        lpBar->ForceRedraw();
        if (lpBar->GetTrackLength() <= 0)
        {
            EXPECT_FALSE(Thumb(lpBar)->IsVisible()) << c.iHeight;
            EXPECT_EQ(lpBar->GetCurrent(), c.dwPage < c.dwItems ? 50u : 0u);
        }
        else
            EXPECT_LE(lpBar->GetCurrent(), c.dwItems);
        kHost.lpWindow->RemoveAllControls();
    }
}

TEST(GuiSlider, HandleAndFillBarPixels)
{
    CHost kHost;
    CGui_Slider* lpSlider = MakeSlider(kHost, 0, 0, 50);
    lpSlider->ForceRedraw();
    HWND hSlider = lpSlider->GetHwnd();
    // 50 lies 100 pixels along, and the handle's outline is drawn one pixel further, at 101.
    int U = 50 * 200 / 100 + 1;
    EXPECT_EQ(WindowPixel(hSlider, U, 12), 0x000000u);          // pen 3 outline
    EXPECT_EQ(WindowPixel(hSlider, U + 1, 12), 0xFFFFFFu);      // pen 11 inside
    EXPECT_EQ(WindowPixel(hSlider, U + 9, 12), 0x000000u);      // right edge before x + 2 x border
    EXPECT_EQ(WindowPixel(hSlider, U / 2, 24 / 2), Rgb(0, 0, 51)); // fill bar
    // 131 is well right of the handle, whose right edge is at 110: the fill must not go past it.
    EXPECT_NE(WindowPixel(hSlider, U + 30, 12), Rgb(0, 0, 51));

    // Range mode draws the lower handle too; the bar starts behind it.
    lpSlider->SetFlags(GSF_Range);
    lpSlider->SetDataLower(20);
    lpSlider->ForceRedraw();
    int D = 20 * 200 / 100 + 1;
    EXPECT_EQ(WindowPixel(hSlider, D, 12), 0x000000u);
    EXPECT_NE(WindowPixel(hSlider, D - 5, 12), Rgb(0, 0, 51));
    // Halfway between the lower handle's end at 51 and the upper handle at 101, which is 76.
    EXPECT_EQ(WindowPixel(hSlider, (D + 10 + U) / 2, 12), Rgb(0, 0, 51));
}

TEST(GuiSlider, DragsKeepTheRangeInOrder)
{
    CHost kHost;
    SNotifications kParent;
    kParent.Attach(kHost.lpWindow);
    CGui_Slider* lpSlider = MakeSlider(kHost, GSF_Range, 20, 60);
    int D = 20 * 200 / 100, U = 60 * 200 / 100;
    // The lower handle dragged past the upper one stops at it.
    Drag(lpSlider, D + 6, 12, U + 60, 12);
    EXPECT_EQ(lpSlider->GetDataLower(), 60);
    EXPECT_EQ(lpSlider->GetDataUpper(), 60);
    EXPECT_GT(kParent.Count(GWM_Changed), 0);
    EXPECT_GE(kParent.Count(GWM_Click), 1);
    // The range dragged left stops at the minimum with its width.
    lpSlider->SetDataLower(30);
    lpSlider->SetDataUpper(50);
    // The middle of the bar between the handles: the lower one ends at 60 + 11 = 71 and the upper
    // starts at 100, so 85 hits neither. Moving 150 pixels left asks for -75 units, but only 30
    // are free.
    int iBar = (30 * 200 / 100 + 11 + 50 * 200 / 100) / 2;
    Drag(lpSlider, iBar, 12, iBar - 150, 12);
    EXPECT_EQ(lpSlider->GetDataLower(), 0);
    EXPECT_EQ(lpSlider->GetDataUpper(), 20);
    // The upper handle never goes below the lower one.
    lpSlider->SetDataLower(40);
    lpSlider->SetDataUpper(70);
    Drag(lpSlider, 70 * 2 + 6, 12, 10, 12);
    EXPECT_EQ(lpSlider->GetDataUpper(), 40);
    // A capture left behind after the release would keep sending mouse input to the slider.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST(GuiSlider, FillBarClickWithoutRangeDoesNothing)
{
    CHost kHost;
    SNotifications kParent;
    kParent.Attach(kHost.lpWindow);
    CGui_Slider* lpSlider = MakeSlider(kHost, 0, 10, 80);
    // 60 is on the fill bar, between the values' places at 20 and 160. In range mode this drag
    // would move both values.
    Drag(lpSlider, 60, 12, 20, 12);
    EXPECT_EQ(lpSlider->GetDataLower(), 10);
    EXPECT_EQ(lpSlider->GetDataUpper(), 80);
    EXPECT_EQ(kParent.Count(GWM_Changed), 0);
}

TEST(GuiSlider, NoScaleDrawsAtTheLeftAndDragsToTheMinimum)
{
    CHost kHost;
    struct SCase
    {
        // In order: an empty value range, a scale of 12 - 12 = 0 pixels, a negative scale of 5 -
        // 12 = -7, and a minimum above the maximum.
        int iWidth, iMin, iMax;
    } kCases[] = {{212, 30, 30}, {12, 0, 100}, {5, 0, 100}, {212, 50, 10}};
    for (const SCase& c : kCases)
    {
        CGui_Slider* lpSlider = MakeSlider(kHost, GSF_Range, c.iMin, c.iMax);
        lpSlider->SetMin(c.iMin);
        lpSlider->SetMax(c.iMax);
        lpSlider->SetPosition(10, 10, c.iWidth, 24);
        lpSlider->ForceRedraw();
        if (c.iMax == c.iMin)
        {
            EXPECT_EQ(WindowPixel(lpSlider->GetHwnd(), 1, 12), 0x000000u);
            Drag(lpSlider, 6, 12, 150, 12);
            EXPECT_EQ(lpSlider->GetDataUpper(), c.iMin);
        }
        else
            Drag(lpSlider, 2, 12, 40, 12);
        // This also holds for the last case, which starts with lower 50 and upper 10: after the
        // drag the two must be in order.
        EXPECT_GE(lpSlider->GetDataUpper(), lpSlider->GetDataLower()) << c.iWidth;
        kHost.lpWindow->RemoveAllControls();
    }
}
