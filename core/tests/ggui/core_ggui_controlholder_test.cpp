// The control holder: its tree, closed and opened panels, the scroll
// position through resizes and changes, what its rows report to the
// holder's parent, and the look-ups of row controls.
#include "core_ggui_button.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_progress.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_slider.h"

#include "core_test_ggui.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The Message_Notify records the holder's parent received, copied while the
// record was alive.
std::vector<SG_CommandNotify> gNotified;

// Returns Unprocessed for whatever it sees, so listening in does not claim a message as handled.
GuiResult RecordNotify(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long, void* lpData)
{
    if (dwMessage == Message_Notify && lpData)
        gNotified.push_back(*static_cast<const SG_CommandNotify*>(lpData));
    return Unprocessed;
}

// A holder of 500 x 300 filling a frame at the screen's top left.
class ControlHolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The list is global and outlives a test, so records of an earlier test must be dropped
        // here.
        gNotified.clear();
        lpFrame = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"frame", 0, 0, 500, 300);
        // The frame is the holder's parent, so its callback sees what the holder passes upwards.
        lpFrame->SetMessageCallback(RecordNotify);
        lpHolder = CTestGui::Place(lpFrame->AddControlHolder(7), L"holder", 0, 0, 500, 300);
    }
    // A panel with n button rows, ids from dwFirstID on.
    CG_Window* Panel(int n, unsigned long dwFirstID, CG_CheckBox** lpOutTitle = nullptr)
    {
        // Both pointers start as null so that a failed CreatePanel is visible to the caller.
        // Panel(3, 100) gives rows 1 to 3 whose value controls have the ids 100, 101 and 102.
        CG_Window* lpPanel = nullptr;
        CG_Window* lpTitle = nullptr;
        EXPECT_EQ(lpHolder->CreatePanel(L"title", SG_RenderData(), SG_RenderData(), &lpPanel, &lpTitle), Res_Ok);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(lpHolder->AddPanelButton(lpPanel, L"label", L"value", nullptr, nullptr, dwFirstID + i, nullptr),
                      Res_Ok);
        if (lpOutTitle)
            *lpOutTitle = static_cast<CG_CheckBox*>(lpTitle);
        return lpPanel;
    }
    // The title's press, as the check box reports it.
    static void Toggle(CG_CheckBox* lpTitle)
    {
        // SetPressed changes the state alone. The message to the parent is what makes the holder
        // lay the panels out again, so the state has to be set first.
        lpTitle->SetPressed(!lpTitle->GetPressed());
        lpTitle->SendMessageToParent(Message_DataChanged, 0, nullptr);
    }
    CG_Scrollbar* Bar() { return lpHolder->GetScrollbar(0); }

    CTestGui kGui;
    CG_Window* lpFrame = nullptr;
    CG_ControlHolder* lpHolder = nullptr;
};
} // namespace

// Pins the layout of a closed panel in a holder 500 wide. The bar takes the right 32, which leaves
// panels 468 wide. Rows are hidden but already placed, at 35, 67 and 99. In a row 462 wide the
// label covers 5 to 231 and the value 236 to 462, with 5 before each of them.
TEST_F(ControlHolderTest, ANewPanelIsClosedAndHasItsTree)
{
    ASSERT_EQ(lpHolder->GetType(), static_cast<unsigned long>(GuiType_ControlHolder));
    ASSERT_EQ(lpFrame->GetControlHolder(7), lpHolder);
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(Bar()->GetType(), static_cast<unsigned long>(GuiType_Scrollbar));
    EXPECT_EQ(Bar()->GetX(), 468.0f);
    EXPECT_EQ(Bar()->GetHeight(), 300.0f);
    CG_CheckBox* lpTitle = nullptr;
    CG_Window* lpPanel = Panel(3, 100, &lpTitle);
    ASSERT_NE(lpPanel, nullptr);
    EXPECT_EQ(lpPanel->GetID(), 1u);
    EXPECT_EQ(lpPanel->GetHeight(), 38.0f);
    EXPECT_EQ(lpPanel->GetWidth(), 468.0f);
    // The title is control 0 of its panel, so row numbers start at 1 and the child count is the
    // rows plus one.
    ASSERT_EQ(lpPanel->GetControl(0), lpTitle);
    EXPECT_STREQ(lpTitle->GetName()->Get(), L"title");
    EXPECT_EQ(lpTitle->GetX(), 203.0f);
    EXPECT_EQ(lpTitle->GetY(), 3.0f);
    EXPECT_EQ(lpTitle->GetWidth(), 68.0f);
    EXPECT_EQ(lpTitle->GetHeight(), 32.0f);
    ASSERT_EQ(lpPanel->GetNumChildren(), 4u);
    for (unsigned long dwRow = 1; dwRow <= 3; ++dwRow)
    {
        SCOPED_TRACE(dwRow);
        CG_Window* lpRow = lpPanel->GetControl(dwRow);
        ASSERT_NE(lpRow, nullptr);
        EXPECT_EQ(lpRow->IsVisible(), 0);
        EXPECT_EQ(lpRow->GetY(), 35.0f + 32.0f * (dwRow - 1));
        EXPECT_EQ(lpRow->GetWidth(), 462.0f);
        ASSERT_EQ(lpRow->GetNumChildren(), 2u);
        CG_Button* lpLabel = static_cast<CG_Button*>(lpRow->GetControlFromIndex(0));
        CG_Window* lpValue = lpRow->GetControlFromIndex(1);
        // The caller's id goes to the value control; the label gets 0xFFFFFFFF, so looking up a
        // row's id does not find its label.
        EXPECT_EQ(lpLabel->GetID(), 0xFFFFFFFFu);
        EXPECT_STREQ(lpLabel->GetName()->Get(), L"label");
        EXPECT_EQ(lpValue->GetID(), 100 + dwRow - 1);
        EXPECT_EQ(lpLabel->GetX(), 5.0f);
        EXPECT_EQ(lpLabel->GetWidth(), 226.0f);
        EXPECT_EQ(lpValue->GetX(), 236.0f);
        EXPECT_EQ(lpValue->GetWidth(), 226.0f);
        EXPECT_EQ(lpValue->GetHeight(), 32.0f);
    }
    // A second panel takes the next id.
    CG_Window* lpSecond = Panel(0, 200);
    EXPECT_EQ(lpSecond->GetID(), 2u);
}

// An open panel is as high as a closed one, 38, plus 32 for each row. Three rows give 134, which
// is also where the second panel must then start. A closed panel below stays closed.
TEST_F(ControlHolderTest, OpeningAPanelGrowsItAndMovesThePanelsBelow)
{
    CG_CheckBox* lpTitle = nullptr;
    CG_Window* lpFirst = Panel(3, 100, &lpTitle);
    CG_Window* lpSecond = Panel(1, 200);
    // Lays the panels out once, so the positions before the click are known.
    lpHolder->Resize();
    EXPECT_EQ(lpSecond->GetY(), 38.0f);
    // A real click on the title: (203, 3) in the first panel.
    kGui.Click(210, 10);
    ASSERT_EQ(lpTitle->GetPressed(), 1);
    EXPECT_EQ(lpFirst->GetHeight(), 3 * 32.0f + 32 + 6);
    EXPECT_EQ(lpSecond->GetY(), 134.0f);
    for (unsigned long dwRow = 1; dwRow <= 3; ++dwRow)
        EXPECT_EQ(lpFirst->GetControl(dwRow)->IsVisible(), 1) << dwRow;
    EXPECT_EQ(lpSecond->GetControl(1)->IsVisible(), 0);
    // The bar counts pixels, not rows: 134 for the open panel and 38 for the closed one. With a
    // page of 300 there is nothing to scroll.
    EXPECT_EQ(Bar()->GetNumItems(), 172u);
    EXPECT_EQ(Bar()->GetPageSize(), 300u);
    // The title keeps its place inside the panel, so the same point closes it again.
    kGui.Click(210, 10);
    EXPECT_EQ(lpFirst->GetHeight(), 38.0f);
    EXPECT_EQ(lpSecond->GetY(), 38.0f);
    EXPECT_EQ(lpFirst->GetControl(2)->IsVisible(), 0);

    // An open panel without rows is as high as a closed one.
    CG_CheckBox* lpEmptyTitle = nullptr;
    CG_Window* lpEmpty = Panel(0, 300, &lpEmptyTitle);
    Toggle(lpEmptyTitle);
    EXPECT_EQ(lpEmpty->GetHeight(), 38.0f);
}

// With five rows an open panel is 5 * 32 + 38 = 198 high, so four take 792 and the furthest scroll
// in a holder 300 high is 492. The position has to be pulled back whenever the content shrinks
// below it, or the holder would show empty space under the last panel.
TEST_F(ControlHolderTest, ClosingWhileScrolledToTheEndPullsTheScrollBack)
{
    std::vector<CG_CheckBox*> kTitles(4);
    std::vector<CG_Window*> kPanels;
    for (int i = 0; i < 4; ++i)
        kPanels.push_back(Panel(5, 100 * (i + 1), &kTitles[i]));
    for (CG_CheckBox* lpTitle : kTitles)
        Toggle(lpTitle);
    ASSERT_EQ(Bar()->GetNumItems(), 4u * 198);
    Bar()->SetCurrent(492);
    // SetCurrent does not report by itself; this is the message the bar sends after a change, and
    // the holder moves the panels on it. A panel's position is its offset in the content less the
    // scroll, for the fourth 594 - 492 = 102.
    Bar()->SendMessageToParent(Message_DataChanged, 0, nullptr);
    EXPECT_EQ(Bar()->GetCurrent(), 492u);
    EXPECT_EQ(kPanels[0]->GetY(), -492.0f);
    EXPECT_EQ(kPanels[3]->GetY(), 3 * 198.0f - 492);

    Toggle(kTitles[3]);
    // 594 + 38 = 632 is left, so the position goes from 492 back to 332.
    EXPECT_EQ(Bar()->GetCurrent(), 3u * 198 + 38 - 300) << "the last page stays filled";
    EXPECT_EQ(kPanels[0]->GetY(), -332.0f);
    for (int i = 0; i < 3; ++i)
        Toggle(kTitles[i]);
    // Four closed panels take 152, less than the page of 300.
    EXPECT_EQ(Bar()->GetCurrent(), 0u) << "everything fits";
    EXPECT_EQ(kPanels[0]->GetY(), 0.0f);

    // A resize goes back to the top even when the position was in range.
    for (int i = 0; i < 3; ++i)
        Toggle(kTitles[i]);
    Bar()->SetCurrent(100);
    Bar()->SendMessageToParent(Message_DataChanged, 0, nullptr);
    EXPECT_EQ(kPanels[0]->GetY(), -100.0f);
    // With three panels open the content is 632 high and the new page 250, so positions up to 382
    // would be valid. The scroll of 100 is still given up. The width of 400 leaves 368 for the
    // panels beside the bar.
    lpHolder->SetPosition(0, 0, 400, 250);
    EXPECT_EQ(Bar()->GetCurrent(), 0u);
    EXPECT_EQ(kPanels[0]->GetY(), 0.0f);
    EXPECT_EQ(kPanels[0]->GetWidth(), 368.0f);
    EXPECT_EQ(Bar()->GetX(), 368.0f);
    EXPECT_EQ(Bar()->GetPageSize(), 250u);
}

// Wheel messages reach the bar by three ways: sent to a row, sent to a panel, and wrapped in a
// Message_CopyMessage record. Each notch moves by the bar's step, here 30. The content is 3 * 198
// = 594 high, so the positions used stay well below the limit of 294.
TEST_F(ControlHolderTest, TheWheelScrollsFromRowsPanelsAndCopiedMessages)
{
    std::vector<CG_CheckBox*> kTitles(3);
    std::vector<CG_Window*> kPanels;
    for (int i = 0; i < 3; ++i)
    {
        kPanels.push_back(Panel(5, 100 * (i + 1), &kTitles[i]));
        Toggle(kTitles[i]);
    }
    Bar()->SetStep(30);
    CG_Window* lpRow = kPanels[0]->GetControl(2);
    lpRow->SendMessage(lpRow, Message_MouseWheelDown, 0, nullptr);
    EXPECT_EQ(Bar()->GetCurrent(), 30u);
    EXPECT_EQ(kPanels[0]->GetY(), -30.0f);
    kPanels[1]->SendMessage(kPanels[1], Message_MouseWheelDown, 0, nullptr);
    EXPECT_EQ(Bar()->GetCurrent(), 60u);
    // The record names the control and message that were copied. The holder has to act on the
    // message inside the record, as the outer one is the same for each kind of copy.
    SG_CommandNotify kCopied(lpRow, Message_MouseWheelUp, 0, nullptr);
    lpHolder->SendMessage(lpHolder, Message_CopyMessage, 0, &kCopied);
    EXPECT_EQ(Bar()->GetCurrent(), 30u);
    // A copied message other than the wheel must leave the scroll alone.
    SG_CommandNotify kOther(lpRow, Message_Clicked, 0, nullptr);
    lpHolder->SendMessage(lpHolder, Message_CopyMessage, 0, &kOther);
    EXPECT_EQ(Bar()->GetCurrent(), 30u);
    EXPECT_EQ(kPanels[0]->GetY(), -30.0f);

    // The bar's own down arrow (at its bottom) moves the panels too, and a
    // release on the holder itself is a click for its parent.
    kGui.kRecorder.Clear();
    // The bar covers x from 468 to 500 and ends at y 300, so this hits its lower arrow and moves
    // one step of 30.
    kGui.Click(480, 290);
    EXPECT_EQ(Bar()->GetCurrent(), 60u);
    EXPECT_EQ(kPanels[0]->GetY(), -60.0f);
    lpHolder->SendMessage(lpHolder, Message_LButtonUp, 0, nullptr);
    EXPECT_EQ(kGui.kRecorder.Count(lpFrame, Message_Clicked), 1);
}

// Adds a row of each kind to one panel. A copy receiver given to the call is set on the button or
// slider itself, while actions in the rows also arrive at the frame as Message_Notify records
// naming the control.
TEST_F(ControlHolderTest, RowControlsReportToTheHoldersParent)
{
    CG_CheckBox* lpTitle = nullptr;
    CG_Window* lpPanel = Panel(0, 0, &lpTitle);
    CG_Button* lpButton = nullptr;
    CG_Button* lpLabel = nullptr;
    CG_Slider* lpSlider = nullptr;
    CG_CheckBox* lpBox = nullptr;
    CG_Progress* lpBar = nullptr;
    ASSERT_EQ(lpHolder->AddPanelButton(lpPanel, L"go", &lpButton, 10, lpFrame), Res_Ok);
    ASSERT_EQ(lpHolder->AddPanelSlider(lpPanel, L"volume", &lpLabel, &lpSlider, 11, lpFrame), Res_Ok);
    ASSERT_EQ(lpHolder->AddPanelCheckBox(lpPanel, L"on", nullptr, &lpBox, 12, nullptr), Res_Ok);
    ASSERT_EQ(lpHolder->AddPanelProgress(lpPanel, L"done", nullptr, &lpBar, 13, nullptr), Res_Ok);
    // The refused call also sets the output pointer to null, so the button has to be fetched again
    // from row 1 below.
    EXPECT_EQ(lpHolder->AddPanelButton(nullptr, L"none", &lpButton, 14, nullptr), Res_Error);
    EXPECT_EQ(lpButton, nullptr);
    lpButton = static_cast<CG_Button*>(lpPanel->GetControl(1)->GetControlFromIndex(0));
    EXPECT_STREQ(lpButton->GetName()->Get(), L"go");
    EXPECT_EQ(lpButton->GetMessageCopyReceiver(), lpFrame);
    EXPECT_EQ(lpButton->GetX(), 5.0f) << "a lone button fills its row";
    EXPECT_EQ(lpButton->GetWidth(), 462.0f);
    EXPECT_EQ(lpSlider->GetMessageCopyReceiver(), lpFrame);
    EXPECT_EQ(lpLabel->GetMessageCopyReceiver(), nullptr) << "labels get no copies";
    EXPECT_STREQ(lpLabel->GetName()->Get(), L"volume");
    EXPECT_EQ(lpBar->GetType(), static_cast<unsigned long>(GuiType_Progress));
    // Opens the panel so that its rows can be clicked. Opening may itself be notified, so the
    // records are emptied after it.
    Toggle(lpTitle);
    gNotified.clear();

    // The button in the first row: (5, 35) in the panel.
    kGui.Click(100, 50);
    // Keeps the records that name the button, so that notifications from other controls do not
    // disturb the count.
    std::vector<SG_CommandNotify> kClicks;
    for (const SG_CommandNotify& k : gNotified)
        if (k.control == lpButton)
            kClicks.push_back(k);
    // ASSERT, because the lines below read the first element.
    ASSERT_EQ(kClicks.size(), 1u);
    EXPECT_EQ(kClicks[0].dwMessage, static_cast<unsigned long>(Message_Clicked));
    EXPECT_EQ(kClicks[0].dwParam, 0u);
    EXPECT_EQ(kClicks[0].lpParam, nullptr);
    gNotified.clear();
    lpSlider->SendMessageToParent(Message_DataChanged, 0, nullptr);
    ASSERT_EQ(gNotified.size(), 1u);
    EXPECT_EQ(gNotified[0].control, lpSlider);
    EXPECT_EQ(gNotified[0].dwMessage, static_cast<unsigned long>(Message_DataChanged));
}

TEST_F(ControlHolderTest, PanelControlsAreFoundInClosedPanels)
{
    CG_Window* lpOpen = Panel(2, 100);
    CG_Window* lpClosed = Panel(3, 200);
    (void)lpOpen;
    // Ids count from 200 in the closed panel, so 202 belongs to its third row. GetPanelControl
    // gives that row's value, and GetPanelControlStatic the label beside it.
    CG_Window* lpFound = lpHolder->GetPanelControl(202);
    ASSERT_NE(lpFound, nullptr);
    EXPECT_EQ(lpFound, lpClosed->GetControl(3)->GetControlFromIndex(1));
    EXPECT_EQ(lpFound->IsActiveChain(), 0) << "its row is hidden";
    EXPECT_EQ(lpHolder->GetPanelControlStatic(202), lpClosed->GetControl(3)->GetControlFromIndex(0));
    EXPECT_EQ(lpHolder->GetPanelControl(101), lpOpen->GetControl(2)->GetControlFromIndex(1));
    // An id that no row has gives null from both look-ups.
    EXPECT_EQ(lpHolder->GetPanelControl(999), nullptr);
    EXPECT_EQ(lpHolder->GetPanelControlStatic(999), nullptr);
    EXPECT_EQ(lpHolder->GetPanelControl(1), nullptr) << "the scroll bar's buttons are not rows";
}
