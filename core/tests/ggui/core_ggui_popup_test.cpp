// The popup menu (placement, opening, choosing a line, closing) and the
// passive progress bar.
#include "core_ggui_popup.h"
#include "core_ggui_progress.h"

#include "core_test_ggui.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A popup 100 wide under the desktop, clipped to the 800 x 600 screen, whose
// lines are chosen for the window "cb".
class PopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lpCallback = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"cb", 0, 500, 50, 50);
        lpPopup = kGui.lpDesktop->AddPopup(2);
        lpPopup->GetControlName()->Write(L"popup");
        lpPopup->SetClipRect(TRectangle<float>(0, 0, 800, 600));
        // The height is given as 0 because the popup works it out from its lines, 20 for each
        // normal one.
        lpPopup->SetSize(100, 0);
        lpPopup->SetCallbackWindow(lpCallback);
        // The popup ID comes back as dwParam of the selection message, which tells the receiver
        // which popup was used.
        lpPopup->SetPopupID(77);
    }
    // Opens at (x, y) with the lines {type}, then lets the show transition end.
    void Open(float x, float y, std::initializer_list<unsigned long> kTypes, unsigned long dwAlignment = 0)
    {
        lpPopup->SetOriginX(x);
        lpPopup->SetOriginY(y);
        lpPopup->SetAlignment(dwAlignment);
        // Activate drops the lines of the last opening, so it has to come before the lines are
        // added.
        lpPopup->Activate();
        // IDs count up from 10, so the line at index 1 has ID 11.
        unsigned long dwID = 10;
        for (unsigned long dwType : kTypes)
            lpPopup->AddPopupItem(dwID++, L"line", 0, dwType);
        for (int i = 0; i < 25; ++i)
            kGui.Frame();
        // Records from the opening are dropped, so that Chosen counts just what happens after it.
        kGui.kRecorder.Clear();
    }
    std::vector<CTestGuiRecorder::SRecord> Chosen() const
    {
        return kGui.kRecorder.Of(Message_PopupItemSelected);
    }

    CTestGui kGui;
    CG_Window* lpCallback = nullptr;
    CG_Popup* lpPopup = nullptr;
};

const unsigned long Normal = CG_Popup::ItemType_Normal;
} // namespace

TEST_F(PopupTest, IsPushedBackAtTheRightAndBottomOfItsClipOnly)
{
    struct
    {
        float x, y;
        unsigned long dwAlignment;
        // The popup is 100 x 60 in a clip of 800 x 600, so x is limited to 700 and y to 540.
        // Alignment 1 moves it left by its width and 2 up by its height, 3 does both: (300, 200)
        // becomes (200, 140). Past the left or top it is not corrected, so (50, 20) with 3 stays
        // at (-50, -40).
        float fExpectedX, fExpectedY;
    } kCases[] = {
        {300, 200, 0, 300, 200}, {750, 100, 0, 700, 100},  {100, 580, 0, 100, 540},
        {790, 590, 0, 700, 540}, {-50, -30, 0, -50, -30},  {300, 200, 3, 200, 140},
        {50, 20, 3, -50, -40},   {300, 200, 1, 200, 200},  {300, 200, 2, 300, 140},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << kCase.x << ", " << kCase.y << " alignment " << kCase.dwAlignment);
        Open(kCase.x, kCase.y, {Normal, Normal, Normal}, kCase.dwAlignment);
        EXPECT_EQ(lpPopup->GetX(), kCase.fExpectedX);
        EXPECT_EQ(lpPopup->GetY(), kCase.fExpectedY);
        EXPECT_EQ(lpPopup->GetWidth(), 100.0f);
        EXPECT_EQ(lpPopup->GetHeight(), 60.0f);
        // The click closes the popup before the next case, whether it hits a line, as with the two
        // popups at x -50, or lands outside.
        kGui.Click(1, 1);
    }
}

TEST_F(PopupTest, AReleaseOverALineChoosesItAndGivesTheFocusBack)
{
    CG_Window* lpOwner = CTestGui::Place(kGui.lpDesktop->AddWindow(3), L"owner", 600, 0, 50, 50);
    // The owner has the mouse focus before the popup opens; this is the window the popup has to
    // remember.
    lpOwner->SetFocusMouseWindow();
    Open(200, 100, {Normal, Normal, Normal});
    ASSERT_EQ(CG_Window::GetFocusMouseWindow(), lpPopup);
    // The popup starts at (200, 100) with rows 20 high, so y 125 is 5 into the row at index 1, and
    // x 230 is 30 from the left edge.
    kGui.Release(230, 125);
    std::vector<CTestGuiRecorder::SRecord> kChosen = Chosen();
    ASSERT_EQ(kChosen.size(), 1u);
    EXPECT_EQ(kChosen[0].lpReceiver, lpCallback);
    EXPECT_EQ(kChosen[0].dwParam, 77u);
    // The message carries a pointer to the popup's own item, not to a copy of it.
    EXPECT_EQ(kChosen[0].lpData, lpPopup->GetItem(1));
    const CG_Popup::SPopupItem* lpItem = lpPopup->GetItem(1);
    EXPECT_EQ(lpItem->dwID, 11u);
    EXPECT_EQ(lpItem->fPointerX, 230.0f);
    EXPECT_EQ(lpItem->fPointerY, 125.0f);
    EXPECT_EQ(lpItem->fLocalX, 30.0f);
    EXPECT_EQ(lpItem->fLocalY, 5.0f);
    EXPECT_EQ(lpItem->fHighlight, 0.0f);
    // The focus goes back at the moment of the choice, while the popup is still in its hide
    // transition.
    EXPECT_EQ(CG_Window::GetFocusMouseWindow(), lpOwner);
    EXPECT_EQ(lpPopup->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
    for (int i = 0; i < 25; ++i)
        kGui.Frame();
    EXPECT_EQ(lpPopup->IsVisible(), 0);
    EXPECT_EQ(lpPopup->GetNumItems(), 3u) << "the lines stay until the next Activate";
    EXPECT_EQ(lpPopup->GetItem(3), nullptr);
}

TEST_F(PopupTest, ReleasesOutsideOrOverLinesThatCannotBeChosenCloseWithoutAChoice)
{
    struct
    {
        const char* lpName;
        float x, y;
        // The release to call, so that the left, right and middle buttons are all shown to close
        // the popup.
        Result (CG_System::*lpRelease)();
    } kCases[] = {
        {"outside", 400, 400, &CG_System::ReleaseLMB},
        {"on the separator", 250, 110, &CG_System::ReleaseLMB},
        {"on a line of type 2", 250, 150, &CG_System::ReleaseRMB},
        {"on a row edge", 250, 120, &CG_System::ReleaseMMB},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        // A separator, a normal and a disabled line, in this order. The last case, y 120, hits the
        // edge between the first two rows, which belongs to neither line.
        Open(200, 100, {CG_Popup::ItemType_Separator, Normal, CG_Popup::ItemType_Disabled});
        kGui.MoveTo(kCase.x, kCase.y);
        (kGui.kSystem.*kCase.lpRelease)();
        EXPECT_EQ(Chosen().size(), 0u);
        EXPECT_EQ(lpPopup->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
        for (int i = 0; i < 25; ++i)
            kGui.Frame();
        EXPECT_EQ(lpPopup->IsVisible(), 0);
    }
}

TEST_F(PopupTest, CloseHidesWithoutAChoiceAndGivesTheFocusBack)
{
    CG_Window* lpOther = CTestGui::Place(kGui.lpDesktop->AddWindow(3), L"other", 600, 0, 50, 50);
    lpOther->SetFocusMouseWindow();
    Open(200, 100, {Normal});
    kGui.MoveTo(250, 110); // over its line: a release would choose it
    EXPECT_EQ(lpPopup->Close(), Res_Ok);
    EXPECT_EQ(Chosen().size(), 0u);
    // Close hands the focus back at once, just as a choice does, without waiting for the popup to
    // be hidden.
    EXPECT_EQ(CG_Window::GetFocusMouseWindow(), lpOther);
    EXPECT_EQ(lpPopup->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
    for (int i = 0; i < 25; ++i)
        kGui.Frame();
    EXPECT_EQ(lpPopup->IsVisible(), 0);
}

TEST_F(PopupTest, WithoutAnEarlierFocusItKeepsTheFocusUntilHidden)
{
    ASSERT_EQ(CG_Window::GetFocusMouseWindow(), nullptr);
    lpPopup->SetOriginX(200);
    lpPopup->SetOriginY(100);
    lpPopup->Activate();
    lpPopup->AddPopupItem(1, L"a", 0, Normal);
    // A release during the show transition is ignored.
    kGui.Release(220, 105);
    // The release was over the line, yet it neither chose it nor closed the popup, since the show
    // transition had not ended.
    EXPECT_EQ(lpPopup->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Showing));
    for (int i = 0; i < 25; ++i)
        kGui.Frame();
    // Activating an open popup again keeps no record of itself.
    lpPopup->Activate();
    // The second Activate removed the line, so it is added again.
    lpPopup->AddPopupItem(1, L"a", 0, Normal);
    for (int i = 0; i < 25; ++i)
        kGui.Frame();
    kGui.Release(220, 105);
    EXPECT_EQ(Chosen().size(), 1u);
    // There is no earlier window to hand the focus to. The popup holds it through the hide
    // transition, and then it becomes null.
    EXPECT_EQ(CG_Window::GetFocusMouseWindow(), lpPopup) << "kept while hiding";
    kGui.Release(220, 105);
    EXPECT_EQ(Chosen().size(), 1u) << "input is ignored while hiding";
    for (int i = 0; i < 25; ++i)
        kGui.Frame();
    EXPECT_EQ(CG_Window::GetFocusMouseWindow(), nullptr);
}

TEST_F(PopupTest, AnEarlierFocusDeletedWhileOpenGetsNothingBack)
{
    CG_Window* lpOwner = CTestGui::Place(kGui.lpDesktop->AddWindow(3), L"owner", 600, 0, 50, 50);
    lpOwner->SetFocusMouseWindow();
    Open(200, 100, {Normal});
    // The popup must forget the deleted window; giving the focus back to it would leave a dangling
    // pointer.
    kGui.lpDesktop->RemoveControlByAddress(lpOwner);
    kGui.Release(220, 105);
    EXPECT_EQ(Chosen().size(), 1u);
    // With the remembered window gone, the popup behaves as if there had been no earlier focus and
    // keeps it for now.
    EXPECT_EQ(CG_Window::GetFocusMouseWindow(), lpPopup);
}

TEST_F(PopupTest, ACallbackWindowDeletedSinceItWasSetGetsNoChoice)
{
    Open(200, 100, {Normal});
    // Deleting the callback window clears the popup's pointer to it. The release below still
    // closes the popup but has no receiver for the choice.
    kGui.lpDesktop->RemoveControlByAddress(lpCallback);
    kGui.Release(220, 105);
    EXPECT_TRUE(Chosen().empty());
    EXPECT_EQ(lpPopup->GetCallbackWindow(), nullptr);
    EXPECT_EQ(lpPopup->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
    // A callback window set again is called again.
    for (int i = 0; i < 25; ++i)
        kGui.Frame();
    CG_Window* lpNew = CTestGui::Place(kGui.lpDesktop->AddWindow(4), L"cb2", 0, 500, 50, 50);
    lpPopup->SetCallbackWindow(lpNew);
    Open(200, 100, {Normal});
    kGui.Release(220, 105);
    ASSERT_EQ(Chosen().size(), 1u);
    EXPECT_EQ(Chosen()[0].lpReceiver, lpNew);
}

TEST_F(PopupTest, LongTextsAreCutAndNullTextsAreEmpty)
{
    Open(0, 0, {});
    // 3000 characters are more than a line holds: the text is cut to 2047.
    std::wstring kLong(3000, L'x');
    ASSERT_EQ(lpPopup->AddPopupItem(1, kLong.c_str(), 5, Normal, &kLong), Res_Ok);
    // Without the last argument the data pointer of the line is null.
    ASSERT_EQ(lpPopup->AddPopupItem(2, nullptr, 6, 1), Res_Ok);
    const CG_Popup::SPopupItem* lpLong = lpPopup->GetItem(0);
    EXPECT_EQ(std::wstring(lpLong->szText), std::wstring(2047, L'x'));
    EXPECT_EQ(lpLong->dwValue, 5u);
    EXPECT_EQ(lpLong->lpData, &kLong);
    EXPECT_STREQ(lpPopup->GetItem(1)->szText, L"");
    EXPECT_EQ(lpPopup->GetItem(1)->lpData, nullptr);
    EXPECT_EQ(lpPopup->GetType(), static_cast<unsigned long>(GuiType_Popup));
    EXPECT_EQ(kGui.lpDesktop->GetPopup(2), lpPopup);
}

static_assert(!std::is_copy_constructible<CG_Popup>::value, "a popup copy would share its lines");

TEST(CGProgressTest, StoresItsValuesAndSwallowsTheMouse)
{
    CTestGui kGui;
    CG_Window* lpFrame = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"F", 0, 0, 400, 300);
    CG_Progress* lpBar = CTestGui::Place(lpFrame->AddProgress(4), L"bar", 10, 10, 200, 20);
    EXPECT_EQ(lpBar->GetType(), static_cast<unsigned long>(GuiType_Progress));
    EXPECT_EQ(lpFrame->GetProgress(4), lpBar);
    EXPECT_EQ(lpBar->GetNumItems(), 100u);
    EXPECT_EQ(lpBar->GetCurrentItem(), 0u);
    // Creating and placing the windows may have sent messages, which must not count against the
    // setters.
    kGui.kRecorder.Clear();
    lpBar->SetNumItems(20);
    // The value 35 lies above the 20 items and is kept as it is, so code that draws the bar has to
    // cope with a current item beyond the count.
    lpBar->SetCurrentItem(35);
    EXPECT_EQ(lpBar->GetNumItems(), 20u);
    EXPECT_EQ(lpBar->GetCurrentItem(), 35u) << "stored unchecked";
    EXPECT_TRUE(kGui.kRecorder.kRecords.empty()) << "the setters send nothing";
    // (50, 20) lies on the bar, which covers x 10 to 210 and y 10 to 30. The right button is used
    // at the same place, as the mouse is not moved in between.
    kGui.Click(50, 20);
    kGui.kSystem.PressRMB();
    kGui.kSystem.ReleaseRMB();
    // This shows that the click did reach the bar; without it the zero counts for the frame could
    // simply mean that the mouse missed.
    EXPECT_EQ(kGui.kRecorder.Count(lpBar, Message_LButtonDown), 1);
    for (unsigned long dwMessage : {Message_LButtonDown, Message_LButtonUp, Message_RButtonDown, Message_RButtonUp,
                                    Message_Notify, Message_Clicked, Message_MouseMove})
        EXPECT_EQ(kGui.kRecorder.Count(lpFrame, dwMessage), 0) << dwMessage;
}
