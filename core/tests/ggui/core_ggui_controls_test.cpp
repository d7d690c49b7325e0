/*
 * Tests the overlapped frame, check box, scroll bar, list and slider on a desktop driven by
 * simulated mouse input. Most tests place a control at known coordinates, press, move and release
 * the pointer, then compare positions and values with numbers worked out from the layout. A
 * recorder counts the messages each window receives, which shows when a control reports to its
 * parent and how often. Tests that loop over a table build a fresh desktop for a row where an
 * earlier drag or click would change the result.
 */
#include "core_ggui_button.h"
#include "core_ggui_list.h"
#include "core_ggui_overlapped.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_slider.h"

#include "core_test_ggui.h"

#include <gtest/gtest.h>

#include <cmath>

// Pins the layout of a frame 400 x 300 with an edge of 1. The title and status lines are 24 high,
// so the client area runs from 25 to 275. The size grip ends at 383 + 16 = 399. Index 2 is a sixth
// child that has no row in the table.
TEST(CGControlsTest, OverlappedLaysOutItsSixChildren)
{
    CTestGui kGui;
    CG_Overlapped* lpFrame = CTestGui::Place(kGui.lpDesktop->AddOverlapped(1), L"F", 100, 100, 400, 300);
    ASSERT_EQ(lpFrame->GetNumChildren(), 6u);
    EXPECT_EQ(lpFrame->GetStyle(), static_cast<unsigned long>(CGWS_CanChangeZ));
    struct
    {
        CG_Window* lpChild;
        unsigned long dwID;
        float x, y, w, h;
    } kCases[] = {
        {lpFrame->GetTitleButton(), 0, 1, 1, 333, 24},
        {lpFrame->GetControlButton(), 1, 334, 1, 60, 24},
        {lpFrame->GetClientWindow(), 3, 1, 25, 398, 250},
        {lpFrame->GetStatusButton(), 4, 1, 275, 382, 24},
        {lpFrame->GetSizeButton(), 5, 383, 275, 16, 24},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.dwID);
        ASSERT_NE(kCase.lpChild, nullptr);
        // The ids match the order of creation, so a child can be reached by index or by id.
        EXPECT_EQ(kCase.lpChild, lpFrame->GetControlFromIndex(kCase.dwID));
        EXPECT_EQ(kCase.lpChild->GetID(), kCase.dwID);
        EXPECT_EQ(kCase.lpChild->GetX(), kCase.x);
        EXPECT_EQ(kCase.lpChild->GetY(), kCase.y);
        EXPECT_EQ(kCase.lpChild->GetWidth(), kCase.w);
        EXPECT_EQ(kCase.lpChild->GetHeight(), kCase.h);
    }
}

// The frame follows the pointer by the distance from the press: (150, 110) to (200, 160) moves it
// from (100, 100) to (150, 150). Moves are reported to the frame itself, and its parent hears one
// Message_DataChanged at the release and no click.
TEST(CGControlsTest, OverlappedDraggedByItsTitleReportsOnceOnRelease)
{
    CTestGui kGui;
    CG_Overlapped* lpFrame = CTestGui::Place(kGui.lpDesktop->AddOverlapped(1), L"F", 100, 100, 400, 300);
    kGui.Press(150, 110);
    kGui.MoveTo(180, 130);
    kGui.MoveTo(200, 160);
    EXPECT_EQ(lpFrame->GetX(), 150.0f);
    EXPECT_EQ(lpFrame->GetY(), 150.0f);
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_DataChanged), 0);
    EXPECT_EQ(kGui.kRecorder.Count(lpFrame, Message_Dragged), 2);
    kGui.Release(200, 160);
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_DataChanged), 1);
    EXPECT_EQ(kGui.kRecorder.Count(lpFrame, Message_DragEnded), 1);
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_Clicked), 0);

    // A drag ending within a tenth of a pixel of the corner puts the frame on it.
    kGui.Press(250, 160);
    // The press at (250, 160) holds the frame 100 right of and 10 below its corner, so this move
    // asks for (0.05, 0.05), which becomes (0, 0).
    kGui.MoveTo(100.05f, 10.05f);
    EXPECT_EQ(lpFrame->GetX(), 0.0f);
    EXPECT_EQ(lpFrame->GetY(), 0.0f);
    EXPECT_EQ(lpFrame->GetTitleButton()->GetX(), 1.0f);
    kGui.Release(100.05f, 10.05f);
}

// The size grows by the pointer's movement and is then held between 320 x 200 and 800 x 600, each
// direction by itself. A move of (50, -40) gives 450 x 260, while (-500, 1000) gives the least
// width with the greatest height. The top left corner stays where it is.
TEST(CGControlsTest, OverlappedSizeGripFollowsThePointerWithinItsLimits)
{
    struct
    {
        float dx, dy;
        float fWidth, fHeight;
    } kCases[] = {
        {50, -40, 450, 260},
        {1000, 1000, 800, 600},
        {-500, -500, 320, 200},
        {-500, 1000, 320, 600},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.dx);
        CTestGui kGui;
        CG_Overlapped* lpFrame = CTestGui::Place(kGui.lpDesktop->AddOverlapped(1), L"F", 100, 100, 400, 300);
        // The grip covers x from 483 to 499 and y from 375 to 399 on the desktop. The focus check
        // below makes sure the press landed on it.
        kGui.Press(490, 380);
        ASSERT_EQ(CG_Window::GetFocusMouseWindow(), lpFrame->GetSizeButton());
        // Goes half way first, so the end size has to come out right after more than one move.
        kGui.MoveTo(490 + kCase.dx / 2, 380 + kCase.dy / 2);
        kGui.MoveTo(490 + kCase.dx, 380 + kCase.dy);
        EXPECT_EQ(lpFrame->GetWidth(), kCase.fWidth);
        EXPECT_EQ(lpFrame->GetHeight(), kCase.fHeight);
        EXPECT_EQ(lpFrame->GetX(), 100.0f);
        // The grip moved with the corner.
        EXPECT_EQ(lpFrame->GetSizeButton()->GetX(), kCase.fWidth - 17);
        kGui.Release(490 + kCase.dx, 380 + kCase.dy);
        EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_DataChanged), 1);
    }
}

TEST(CGControlsTest, AClickedChildBringsTheOverlappedToTop)
{
    CTestGui kGui;
    CG_Overlapped* lpA = CTestGui::Place(kGui.lpDesktop->AddOverlapped(1), L"A", 0, 0, 400, 300);
    CG_Overlapped* lpB = CTestGui::Place(kGui.lpDesktop->AddOverlapped(2), L"B", 400, 300, 400, 300);
    // Sends the message a click would cause, without any pointer input, so the raise must come
    // from the message alone. Index 0 is the top window.
    lpB->GetControlButton()->SendMessageToParent(Message_Clicked, 0, nullptr);
    EXPECT_EQ(kGui.lpDesktop->GetControlFromIndex(0), lpB);
    EXPECT_EQ(kGui.lpDesktop->GetControlFromIndex(1), lpA);
    // A press anywhere in a frame raises it too.
    kGui.Click(200, 150);
    EXPECT_EQ(kGui.lpDesktop->GetControlFromIndex(0), lpA);
}

// The state changes and is reported on the press, so the release must add neither a second change
// nor a second report. The later Click is a press and a release and toggles once.
TEST(CGControlsTest, CheckBoxTogglesOnThePress)
{
    CTestGui kGui;
    CG_CheckBox* lpBox = CTestGui::Place(kGui.lpDesktop->AddCheckBox(1), L"C", 10, 10, 20, 20);
    kGui.Press(15, 15);
    EXPECT_EQ(lpBox->GetPressed(), 1);
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_DataChanged), 1);
    kGui.Release(15, 15);
    EXPECT_EQ(lpBox->GetPressed(), 1);
    kGui.Click(15, 15);
    EXPECT_EQ(lpBox->GetPressed(), 0);
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_DataChanged), 2);
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_Notify), 0);
}

// The bar is 216 high with an arrow of 16 at each end, which leaves a track of 184. A page of 50
// out of 100 items makes the thumb 92 high, so its top moves between 16 and 108 while the value
// goes from 0 to 50.
TEST(CGControlsTest, ScrollbarThumbStaysInItsTrackAndSnaps)
{
    CTestGui kGui;
    CG_Scrollbar* lpBar = CTestGui::Place(kGui.lpDesktop->AddScrollbar(1), L"S", 0, 0, 16, 216);
    lpBar->SetNumItems(100);
    lpBar->SetPageSize(50);
    ASSERT_EQ(lpBar->GetScrollHeight(), 92.0f);
    struct
    {
        float fPointerY;
        unsigned long dwCurrent;
        float fThumbY;
    } kCases[] = {
        {500, 50, 108},
        {-300, 0, 16},
        {54.04f, 18, 16 + 92.0f * 18 / 50},
        {1000, 50, 108},
    };
    // Grabs the thumb 4 below its top. A pointer at 54.04 thus asks for a top of 50.04, about 18.5
    // items down the track. The value becomes 18 and the thumb snaps to that item's place, 49.12.
    kGui.Press(8, 20);
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.fPointerY);
        // x = 30 is beside the bar, which is 16 wide. The drag goes on there, and the thumb keeps
        // its own x.
        kGui.MoveTo(30, kCase.fPointerY);
        EXPECT_EQ(lpBar->GetCurrent(), kCase.dwCurrent);
        EXPECT_NEAR(lpBar->GetScrollY(), kCase.fThumbY, 0.001f);
        EXPECT_EQ(lpBar->GetScrollButton()->GetX(), 0.0f);
    }
    kGui.MoveTo(8, 500);
    kGui.kRecorder.Clear();
    // The button is released with the pointer far below the bar, and the change must still be
    // reported once.
    kGui.kSystem.ReleaseLMB();
    EXPECT_EQ(lpBar->GetCurrent(), 50u);
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_DataChanged), 1);
}

// With no more items than fit the page, or no space between the arrows, there is no range to
// scroll. Then 10 - 50 in unsigned numbers would wrap to a huge range, and a track of length 0
// must not be divided by. The value has to come out as 0 and the thumb has to stay under the upper
// arrow.
TEST(CGControlsTest, ScrollbarWithoutRoomGivesZeroAndAFullTrack)
{
    struct
    {
        const char* lpName;
        float fHeight;
        unsigned long dwItems, dwPage;
        float fThumbHeight;
    } kCases[] = {
        {"items within page", 216, 10, 50, 184},
        {"no items", 216, 0, 0, 184},
        {"shorter than its arrows", 20, 100, 10, 0},
        {"exactly its arrows", 32, 100, 10, 0},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CTestGui kGui;
        CG_Scrollbar* lpBar = CTestGui::Place(kGui.lpDesktop->AddScrollbar(1), L"S", 0, 0, 16, kCase.fHeight);
        lpBar->SetNumItems(kCase.dwItems);
        lpBar->SetPageSize(kCase.dwPage);
        lpBar->SetCurrent(7);
        EXPECT_EQ(lpBar->GetScrollHeight(), kCase.fThumbHeight);
        EXPECT_EQ(lpBar->GetScrollY(), 16.0f);
        // Puts the thumb somewhere by hand and reports a drag, which forces the bar to work a
        // value out of a position that has no range.
        lpBar->GetScrollButton()->SetPosition(0, 150);
        lpBar->GetScrollButton()->SendMessageToParent(Message_Dragged, 0, nullptr);
        EXPECT_EQ(lpBar->GetCurrent(), 0u);
        EXPECT_EQ(lpBar->GetScrollY(), 16.0f);
    }
}

// SetCurrent stores what it is given, here 80 with a limit of 100 - 50 = 50. The limit is applied
// when an arrow step is taken, so ScrollDown brings the value back to 50 instead of moving on.
TEST(CGControlsTest, ScrollbarArrowsBringAnUnclampedValueBack)
{
    CTestGui kGui;
    CG_Scrollbar* lpBar = CTestGui::Place(kGui.lpDesktop->AddScrollbar(1), L"S", 0, 0, 16, 216);
    lpBar->SetNumItems(100);
    lpBar->SetPageSize(50);
    lpBar->SetCurrent(80);
    EXPECT_EQ(lpBar->GetCurrent(), 80u);
    lpBar->ScrollDown();
    EXPECT_EQ(lpBar->GetCurrent(), 50u);
    lpBar->SetStep(30);
    lpBar->ScrollUp();
    EXPECT_EQ(lpBar->GetCurrent(), 20u);
    // 20 - 30 must stop at 0 and not wrap round in unsigned numbers.
    lpBar->ScrollUp();
    EXPECT_EQ(lpBar->GetCurrent(), 0u);
    // With the largest step, adding it to the value would overflow; the result must still be the
    // limit.
    lpBar->SetStep(0xFFFFFFFF);
    lpBar->ScrollDown();
    EXPECT_EQ(lpBar->GetCurrent(), 50u);

    // A click on the down arrow steps and reports.
    lpBar->SetStep(1);
    lpBar->SetCurrent(0);
    kGui.kRecorder.Clear();
    kGui.Click(8, 208);
    EXPECT_EQ(lpBar->GetCurrent(), 1u);
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_DataChanged), 1);
    kGui.Click(8, 8);
    EXPECT_EQ(lpBar->GetCurrent(), 0u);
}

// The bar works in pixels here: ten lines of 32 make 320 items, and the page is the list's height
// of 200. GetTopItemIndex therefore gives a pixel offset, 32 after one wheel notch and 320 - 200 =
// 120 at the bottom. Setting the line height also sets the step.
TEST(CGControlsTest, ListScrollsByPixels)
{
    CTestGui kGui;
    CG_List* lpList = CTestGui::Place(kGui.lpDesktop->AddList(1), L"L", 0, 0, 300, 200);
    CG_Scrollbar* lpBar = lpList->GetScrollbarControl();
    ASSERT_NE(lpBar, nullptr);
    EXPECT_EQ(lpBar->GetStep(), 1u);
    lpList->SetLineHeight(32);
    for (int i = 0; i < 10; ++i)
        ASSERT_NE(lpList->AddLine(), nullptr);
    EXPECT_EQ(lpBar->GetNumItems(), 320u);
    EXPECT_EQ(lpBar->GetPageSize(), 200u);
    EXPECT_EQ(lpBar->GetStep(), 32u);
    EXPECT_EQ(lpBar->GetX(), 268.0f);
    EXPECT_EQ(lpBar->GetHeight(), 200.0f);
    // The wheel acts on the window under the pointer, so the pointer goes over the list first.
    kGui.MoveTo(100, 100);
    kGui.kSystem.ScrollMouseDown();
    EXPECT_EQ(lpList->GetTopItemIndex(), 32u);
    kGui.kSystem.ScrollMouseUp();
    EXPECT_EQ(lpList->GetTopItemIndex(), 0u);
    lpList->ScrollToBottom();
    EXPECT_EQ(lpList->GetTopItemIndex(), 120u);
    // After ClearList(0) the bar is brought up to date by ValidateScrollbar, while ClearList(1) is
    // checked without that call.
    lpList->ClearList(0);
    lpList->ValidateScrollbar();
    EXPECT_EQ(lpList->GetTopItemIndex(), 0u);
    lpList->ClearList(1);
    EXPECT_EQ(lpBar->GetNumItems(), 0u);
}

TEST(CGControlsTest, ListClicksSelectOnlyInsideItsLines)
{
    struct
    {
        const char* lpName;
        float fLineHeight;
        float fPointerY;
        unsigned long dwSelected;
    } kCases[] = {
        {"top edge of the first line", 32, 0, 0xFFFFFFFF},
        {"first line", 32, 16, 0},
        {"third line", 32, 70, 2},
        {"below the last line", 32, 150, 0xFFFFFFFF},
        {"line height 0", 0, 16, 0xFFFFFFFF},
        {"negative line height", -5, 16, 0xFFFFFFFF},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CTestGui kGui;
        CG_List* lpList = CTestGui::Place(kGui.lpDesktop->AddList(1), L"L", 0, 0, 300, 200);
        for (int i = 0; i < 3; ++i)
            lpList->AddLine();
        lpList->SetLineHeight(kCase.fLineHeight);
        kGui.Click(100, kCase.fPointerY);
        EXPECT_EQ(lpList->GetSelectedLine(), kCase.dwSelected);
        // The comparison gives 1 or 0, so a hit must report once and a miss not at all. The
        // notifications on the next line arrive in both cases.
        EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_DataChanged), kCase.dwSelected != 0xFFFFFFFF);
        EXPECT_GE(kGui.kRecorder.Count(kGui.lpDesktop, Message_Notify), 2);
    }
}

TEST(CGControlsTest, ListLinesOutOfRangeGiveNothingAndChangeNothing)
{
    CTestGui kGui;
    CG_List* lpList = kGui.lpDesktop->AddList(1);
    for (int i = 0; i < 3; ++i)
        lpList->AddLine();
    EXPECT_EQ(lpList->WriteToLine(0, L"hello"), Res_Ok);
    EXPECT_STREQ(lpList->GetLine(0), L"hello");
    // A line that exists but was not written gives an empty string; null is kept for a line that
    // does not exist.
    EXPECT_STREQ(lpList->GetLine(1), L"");
    EXPECT_EQ(lpList->GetLineDwordData(2), 0u);
    // 0x3F800000 is the bit pattern of the float 1.0, so this shows that the dword and float calls
    // use the same storage.
    EXPECT_EQ(lpList->SetLineDwordData(0, 0x3F800000), Res_Ok);
    EXPECT_EQ(lpList->GetLineFloatData(0), 1.0f);
    EXPECT_EQ(lpList->SetLineVoidData(1, lpList), Res_Ok);
    EXPECT_EQ(lpList->GetLineVoidData(1), lpList);
    EXPECT_EQ(lpList->SetSelectedLine(1), Res_Ok);

    // 3 is the first index past the end, and 0xFFFFFFFF is the value that stands for no selection;
    // as an index it must be refused too.
    for (unsigned long dwIndex : {3ul, 0xFFFFFFFFul})
    {
        SCOPED_TRACE(dwIndex);
        EXPECT_EQ(lpList->GetLine(dwIndex), nullptr);
        EXPECT_EQ(lpList->GetLineVoidData(dwIndex), nullptr);
        EXPECT_EQ(lpList->GetLineFloatData(dwIndex), -1.0f);
        // A failed read gives 0xFFFFFFFF here and -1 for a float, values a line could also hold,
        // so they do not prove that the line is missing.
        EXPECT_EQ(lpList->GetLineDwordData(dwIndex), 0xFFFFFFFFu);
        EXPECT_EQ(lpList->WriteToLine(dwIndex, L"x"), Res_Error);
        EXPECT_EQ(lpList->SetLineVoidData(dwIndex, nullptr), Res_Error);
        EXPECT_EQ(lpList->SetLineFloatData(dwIndex, 2), Res_Error);
        EXPECT_EQ(lpList->SetLineDwordData(dwIndex, 2), Res_Error);
        EXPECT_EQ(lpList->SetSelectedLine(dwIndex), Res_Error);
    }
    EXPECT_EQ(lpList->GetSelectedLine(), 1u);
    EXPECT_EQ(lpList->GetNumLines(), 3u);
    EXPECT_EQ(lpList->GetLineDwordData(0), 0x3F800000u);
}

// The thumb is 24 wide, so in a slider of 224 it travels 200. It is grabbed 10 from its left edge,
// and a pointer at 160 puts it at 50, a quarter of the way, which is item 25 of 100. Unlike the
// scroll bar, the far end gives the full item count. Without items or travel the value stays 0.
TEST(CGControlsTest, SliderThumbDragGivesZeroToTheItemCount)
{
    struct
    {
        const char* lpName;
        unsigned long dwItems;
        float fWidth;
        float fPointerX;
        unsigned long dwCurrent;
        float fButtonX;
    } kCases[] = {
        {"far right", 100, 224, 700, 100, 200},
        {"far left", 100, 224, -500, 0, 0},
        {"a quarter", 100, 224, 160, 25, 50},
        {"no items", 0, 224, 700, 0, 0},
        {"no wider than its thumb", 100, 20, 700, 0, 0},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CTestGui kGui;
        CG_Slider* lpSlider = CTestGui::Place(kGui.lpDesktop->AddSlider(1), L"S", 100, 100, kCase.fWidth, 20);
        lpSlider->SetNumItems(kCase.dwItems);
        EXPECT_EQ(lpSlider->GetButtonX(), 0.0f);
        kGui.Press(110, 110);
        ASSERT_EQ(CG_Window::GetFocusMouseWindow(), lpSlider->GetScrollButton());
        // The pointer goes far below the slider, but the thumb may move sideways only, which the
        // last check of its y confirms.
        kGui.MoveTo(kCase.fPointerX, 300);
        EXPECT_EQ(lpSlider->GetCurrent(), kCase.dwCurrent);
        kGui.Release(kCase.fPointerX, 300);
        EXPECT_EQ(lpSlider->GetCurrent(), kCase.dwCurrent);
        EXPECT_EQ(lpSlider->GetButtonX(), kCase.fButtonX);
        EXPECT_EQ(lpSlider->GetScrollButton()->GetY(), 0.0f);
    }
}

TEST(CGControlsTest, SliderLaysOutWithItsBorders)
{
    CTestGui kGui;
    CG_Slider* lpSlider = CTestGui::Place(kGui.lpDesktop->AddSlider(1), L"S", 0, 0, 240, 30);
    lpSlider->SetHorizontalBorder(8);
    lpSlider->SetVerticalBorder(5);
    // No item count is set here. Borders of 8 leave 240 - 16 = 224, so the thumb travels 200, and
    // 50 out of 100 items puts it 100 past the border.
    lpSlider->SetCurrent(50);
    CG_Button* lpThumb = lpSlider->GetScrollButton();
    EXPECT_EQ(lpThumb->GetX(), 8 + 100.0f);
    EXPECT_EQ(lpThumb->GetY(), 5.0f);
    EXPECT_EQ(lpThumb->GetWidth(), 24.0f);
    EXPECT_EQ(lpThumb->GetHeight(), 20.0f);
    // The thumb's rectangle holds the limits of its drag, not its own size: the full width between
    // the borders, from 8 to 232.
    TRectangle<float> kLimits = lpThumb->GetRect();
    EXPECT_EQ(kLimits.x, 8.0f);
    EXPECT_EQ(kLimits.width, 224.0f);
    // As with the scroll bar, SetCurrent keeps a value beyond the item count as given.
    lpSlider->SetCurrent(1000);
    EXPECT_EQ(lpSlider->GetCurrent(), 1000u);
}
