/*
 * Checks how a tree of windows routes input, focus, messages and drawing. A typical test builds a
 * CTestGui, puts windows under its desktop, drives kSystem with pointer, button, key and time
 * calls, and reads from kRecorder who received what and in which order. The recorder is usually
 * cleared after the setup, so that only the messages of the step under test are compared. The
 * mouse focus, the key focus and the window under the pointer are statics of CG_Window, shared by
 * all systems, so the tests keep one CTestGui alive at a time. A new pointer position takes effect
 * at the next MoveTime, or at a button press after SetButtonPos.
 */
#include "core_ggui_button.h"
#include "core_ggui_list.h"
#include "core_ggui_system.h"
#include "core_system_memory.h"

#include "core_test_ggui.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace
{
using Messages = std::vector<unsigned long>;

// The records of a message list that are input or focus messages, the ones
// the delivery tests look at.
Messages Input(const Messages& kAll)
{
    // Everything numbered up to Message_LastInput passes in one comparison, and the click, drag
    // and key focus messages are named singly. The result keeps the order in which the messages
    // came.
    Messages kInput;
    for (unsigned long dwMessage : kAll)
        if (dwMessage <= Message_LastInput || dwMessage == Message_Clicked || dwMessage == Message_DragEnded ||
            dwMessage == Message_KeyFocusLost || dwMessage == Message_KeyFocusGained)
            kInput.push_back(dwMessage);
    return kInput;
}
} // namespace

// The button covers x from 100 to 150 and y from 100 to 120, so a release at 120, 110 is on it and
// one at 400, 400 is not. In each case the button that took the press hears the release and lets
// go of the mouse; only the click differs.
TEST(CGWindowTest, ReleaseCountsOnlyOnTheButtonThatHoldsTheMouse)
{
    struct
    {
        const char* lpName;
        float fReleaseX, fReleaseY;
        int bDisabled;
        int iClicks;
    } kCases[] = {
        {"release inside", 120, 110, 0, 1},
        {"moved off, released outside", 400, 400, 0, 0},
        {"disabled, released inside", 120, 110, 1, 0},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CTestGui kGui;
        CG_Button* lpButton = CTestGui::Place(kGui.lpDesktop->AddButton(1), L"B", 100, 100, 50, 20);
        // Disabled before the press, yet the checks below expect it to take the mouse focus and
        // hear the release like an enabled button. Disabling only takes away the click.
        if (kCase.bDisabled)
            lpButton->Disable();
        kGui.Press(110, 105);
        EXPECT_EQ(CG_Window::GetFocusMouseWindow(), lpButton);
        kGui.MoveTo(kCase.fReleaseX, kCase.fReleaseY);
        // Cleared after the move, so the counts below come from the release alone and not from the
        // press or the pointer's way.
        kGui.kRecorder.Clear();
        kGui.kSystem.ReleaseLMB();
        EXPECT_EQ(kGui.kRecorder.Count(lpButton, Message_LButtonUp), 1);
        EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_Clicked), kCase.iClicks);
        EXPECT_EQ(CG_Window::GetFocusMouseWindow(), nullptr);
        // The parent hears the release with null data, then the notification.
        std::vector<CTestGuiRecorder::SRecord> kUps = kGui.kRecorder.Of(Message_LButtonUp);
        ASSERT_EQ(kUps.size(), 2u);
        EXPECT_EQ(kUps[1].lpReceiver, kGui.lpDesktop);
        EXPECT_EQ(kUps[1].lpData, nullptr);
        Messages kToDesktop = kGui.kRecorder.To(kGui.lpDesktop);
        ASSERT_FALSE(kToDesktop.empty());
        // With the release first and the notification last, a click has to arrive between the two.
        // Code in a parent may rely on Message_Notify closing the sequence.
        EXPECT_EQ(kToDesktop.front(), static_cast<unsigned long>(Message_LButtonUp));
        EXPECT_EQ(kToDesktop.back(), static_cast<unsigned long>(Message_Notify));
    }
}

TEST(CGWindowTest, InputGoesToTheMouseFocusElseTheWindowUnderThePointer)
{
    CTestGui kGui;
    CG_List* lpList = CTestGui::Place(kGui.lpDesktop->AddList(1), L"L", 0, 0, 200, 200);
    CG_Button* lpButton = CTestGui::Place(kGui.lpDesktop->AddButton(2), L"B", 300, 0, 50, 20);
    kGui.MoveTo(50, 50);
    kGui.kSystem.ScrollMouseDown();
    EXPECT_EQ(kGui.kRecorder.Count(lpList, Message_MouseWheelDown), 1);

    // The press gives the button the mouse focus, and moving over the list does not take it away.
    // The wheel therefore goes to the button although the list is under the pointer.
    kGui.Press(310, 10);
    kGui.MoveTo(50, 50);
    kGui.kRecorder.Clear();
    kGui.kSystem.ScrollMouseDown();
    EXPECT_EQ(kGui.kRecorder.Count(lpButton, Message_MouseWheelDown), 1);
    EXPECT_EQ(kGui.kRecorder.Count(lpList, Message_MouseWheelDown), 0);

    // The right button changes no focus: with none, it goes under the pointer.
    kGui.kSystem.ReleaseLMB();
    kGui.kRecorder.Clear();
    kGui.kSystem.PressRMB();
    EXPECT_EQ(CG_Window::GetFocusMouseWindow(), nullptr);
    EXPECT_EQ(kGui.kRecorder.Count(lpList, Message_RButtonDown), 1);
    EXPECT_NE(kGui.kSystem.GetPressTime(1), 0u);
    EXPECT_EQ(kGui.kSystem.GetMouseInput()->bRButton, 1);
}

// The order matters to handlers: the new window gets its move first, then the old one is told the
// pointer has left, and only then does the new one hear that it has entered.
TEST(CGWindowTest, MovingBetweenWindowsSendsMoveThenLeaveThenEnter)
{
    CTestGui kGui;
    CG_Window* lpA = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"A", 0, 0, 100, 100);
    CG_Window* lpB = CTestGui::Place(kGui.lpDesktop->AddWindow(2), L"B", 200, 0, 100, 100);
    kGui.MoveTo(50, 50);
    kGui.kRecorder.Clear();
    kGui.MoveTo(250, 50);
    std::vector<std::wstring> kSeen;
    for (const CTestGuiRecorder::SRecord& kRecord : kGui.kRecorder.kRecords)
        if (kRecord.dwMessage >= Message_MouseMove && kRecord.dwMessage <= Message_MouseLeave)
            kSeen.push_back(CTestGuiRecorder::Name(kRecord.lpReceiver) + L":" + std::to_wstring(kRecord.dwMessage));
    // The numbers are 30 for move, 31 for enter and 32 for leave. Receivers are not filtered, so
    // this also shows that the desktop, the parent of both windows, gets none of these messages.
    EXPECT_EQ(kSeen, (std::vector<std::wstring>{L"B:30", L"A:32", L"B:31"}));
    EXPECT_EQ(CG_Window::GetMouseOverWindow(), lpB);

    kGui.kRecorder.Clear();
    kGui.MoveTo(260, 60);
    EXPECT_EQ(kGui.kRecorder.To(lpB), Messages{Message_MouseMove});
    EXPECT_TRUE(kGui.kRecorder.To(lpA).empty());
}

// Tries the three targets from last to first: with neither a focus nor a default window the key is
// Unprocessed and nobody hears it, then the default window gets it, then the focus window takes
// over. The last argument of ProcessKeyboardInput is 1 for down and 0 for up.
TEST(CGWindowTest, KeysGoToTheKeyFocusElseTheDefaultWindowElseNowhere)
{
    CTestGui kGui;
    CG_Window* lpDefault = kGui.lpDesktop->AddWindow(1);
    CG_Window* lpFocus = kGui.lpDesktop->AddWindow(2);
    kGui.kRecorder.Clear();
    EXPECT_EQ(kGui.kSystem.ProcessKeyboardInput(nullptr, 'A', 1), Unprocessed);
    EXPECT_EQ(kGui.kSystem.ProcessKeyboardCharacter(nullptr, 'a'), Unprocessed);
    EXPECT_TRUE(kGui.kRecorder.kRecords.empty());

    kGui.kSystem.SetDefaultKeyboardProcessingWindow(lpDefault);
    EXPECT_EQ(kGui.kSystem.ProcessKeyboardInput(nullptr, 'A', 1), Processed);
    EXPECT_EQ(kGui.kSystem.ProcessKeyboardInput(nullptr, 'A', 0), Processed);
    EXPECT_EQ(kGui.kRecorder.To(lpDefault), (Messages{Message_KeyDown, Message_KeyUp}));

    lpFocus->SetFocusKeyWindow();
    kGui.kRecorder.Clear();
    EXPECT_EQ(kGui.kSystem.ProcessKeyboardCharacter(nullptr, 'a'), Processed);
    // A single record means that neither the default window nor the parent is told once a window
    // has the key focus.
    ASSERT_EQ(kGui.kRecorder.kRecords.size(), 1u);
    EXPECT_EQ(kGui.kRecorder.kRecords[0].lpReceiver, lpFocus);
    EXPECT_EQ(kGui.kRecorder.kRecords[0].dwParam, static_cast<unsigned long>('a'));
}

// Only windows with CGWS_CanChangeZ are raised. A window without it is skipped but does not stop
// the walk, so the outer window still rises when the inner one cannot, and the other way round.
TEST(CGWindowTest, APressRaisesEveryMovableWindowOnItsPath)
{
    struct
    {
        const char* lpName;
        unsigned long dwOuterStyle, dwInnerStyle;
        unsigned long dwOuterIndex, dwInnerIndex;
    } kCases[] = {
        {"both movable", CGWS_CanChangeZ, CGWS_CanChangeZ, 0, 0},
        {"inner only", 0, CGWS_CanChangeZ, 1, 0},
        {"outer only", CGWS_CanChangeZ, 0, 0, 1},
        {"neither", 0, 0, 1, 1},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CTestGui kGui;
        // A sibling is added first so that the outer window starts at index 1, and the same is
        // done for the inner one below. Index 0 after the click then means raised and index 1
        // means left in place.
        kGui.lpDesktop->AddWindow(0);
        CG_Window* lpOuter = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"O", 100, 100, 300, 300);
        lpOuter->AddWindow(0);
        CG_Window* lpInner = CTestGui::Place(lpOuter->AddWindow(1), L"I", 10, 10, 200, 200);
        CTestGui::Place(lpInner->AddButton(5), L"B", 10, 10, 50, 20);
        lpOuter->SetStyle(kCase.dwOuterStyle);
        lpInner->SetStyle(kCase.dwInnerStyle);
        // The button starts at 100 + 10 + 10 = 120 on both axes, so the click at 125, 125 lands on
        // it, two levels below the outer window, and the raise has to climb from there.
        kGui.Click(125, 125);
        EXPECT_EQ(kGui.lpDesktop->GetControlIndexFromAddress(lpOuter), kCase.dwOuterIndex);
        EXPECT_EQ(lpOuter->GetControlIndexFromAddress(lpInner), kCase.dwInnerIndex);
    }
}

// Key 9 is Tab. The second window has no CGWS_TabStop and is passed over, so the focus goes from
// the first to the third and then wraps round to the first.
TEST(CGWindowTest, TabMovesKeyFocusThroughTabStopsAndWraps)
{
    CTestGui kGui;
    CG_Window* lpA = kGui.lpDesktop->AddWindow(1);
    kGui.lpDesktop->AddWindow(2);
    CG_Window* lpC = kGui.lpDesktop->AddWindow(3);
    lpA->SetStyle(CGWS_TabStop);
    lpC->SetStyle(CGWS_TabStop);
    lpA->SetFocusKeyWindow();
    kGui.kSystem.ProcessKeyboardInput(nullptr, 9, 1);
    EXPECT_EQ(CG_Window::GetFocusKeyWindow(), lpC);
    kGui.kSystem.ProcessKeyboardInput(nullptr, 9, 1);
    EXPECT_EQ(CG_Window::GetFocusKeyWindow(), lpA);

    // With no other tab stop the focus stays and nothing is lost.
    lpC->SetStyle(0);
    kGui.kRecorder.Clear();
    kGui.kSystem.ProcessKeyboardInput(nullptr, 9, 1);
    EXPECT_EQ(CG_Window::GetFocusKeyWindow(), lpA);
    EXPECT_EQ(kGui.kRecorder.Count(lpA, Message_KeyFocusLost), 0);
}

// Showing and hiding follow the same rules: while the percentage is below 1 the window gets no
// input, and at the end it moves on to the matching final state and tells its parent.
TEST(CGWindowTest, TransitionsBlockInputWhileThePercentageRuns)
{
    struct
    {
        unsigned long dwState, dwEndState;
        int bVisibleAfter;
    } kCases[] = {{CG_Window::State_Showing, CG_Window::State_Shown, 1},
                  {CG_Window::State_Hiding, CG_Window::State_Hidden, 0}};
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.dwState);
        CTestGui kGui;
        CG_Window* lpWindow = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"W", 0, 0, 100, 100);
        lpWindow->SetActivationTime(0.3f);
        lpWindow->SetWindowState(kCase.dwState);
        EXPECT_EQ(lpWindow->GetCurrentStatePercentage(), 0.0f);
        // The pointer is put over the window so that the presses below would reach it if the
        // transition did not block them.
        kGui.kSystem.SetMousePos(50, 50);
        float fLast = 0;
        for (int i = 0; i < 2; ++i)
        {
            kGui.kSystem.MoveTime(0.1f);
            EXPECT_GT(lpWindow->GetCurrentStatePercentage(), fLast);
            fLast = lpWindow->GetCurrentStatePercentage();
            EXPECT_LT(fLast, 1.0f);
            kGui.kRecorder.Clear();
            kGui.kSystem.PressLMB();
            kGui.kSystem.ReleaseLMB();
            kGui.kSystem.ProcessKeyboardInput(nullptr, 'A', 1);
            EXPECT_TRUE(Input(kGui.kRecorder.To(lpWindow)).empty());
        }
        lpWindow->SetFocusKeyWindow();
        kGui.kRecorder.Clear();
        // The steps add up to 0.1 + 0.1 + 0.15 = 0.35, past the activation time of 0.3. The
        // overshoot must not show: the percentage has to be exactly 1.
        kGui.kSystem.MoveTime(0.15f);
        EXPECT_EQ(lpWindow->GetWindowState(), kCase.dwEndState);
        EXPECT_EQ(lpWindow->GetCurrentStatePercentage(), 1.0f);
        EXPECT_EQ(lpWindow->IsVisible(), kCase.bVisibleAfter);
        std::vector<CTestGuiRecorder::SRecord> kDone = kGui.kRecorder.Of(Message_TransitionFinished);
        ASSERT_EQ(kDone.size(), 1u);
        EXPECT_EQ(kDone[0].lpReceiver, kGui.lpDesktop);
        // The message carries the state that was running, such as State_Showing, and not the state
        // reached. A receiver that wants to know which transition ended compares with the running
        // state.
        EXPECT_EQ(kDone[0].dwParam, kCase.dwState);
    }
}

// The focus is held by the child while its parent is hidden or disabled, so the clearing has to
// look down the tree. No focus lost message is sent, so a control cannot count on one to tidy up.
TEST(CGWindowTest, HidingOrDisablingAnAncestorClearsFocusSilently)
{
    for (int bDisable = 0; bDisable < 2; ++bDisable)
    {
        SCOPED_TRACE(bDisable ? "disable" : "hide");
        CTestGui kGui;
        CG_Window* lpParent = kGui.lpDesktop->AddWindow(1);
        CG_Window* lpChild = lpParent->AddWindow(1);
        lpChild->SetFocusKeyWindow();
        lpChild->SetFocusMouseWindow();
        kGui.kRecorder.Clear();
        bDisable ? lpParent->Disable() : lpParent->Hide();
        EXPECT_EQ(CG_Window::GetFocusKeyWindow(), nullptr);
        EXPECT_EQ(CG_Window::GetFocusMouseWindow(), nullptr);
        EXPECT_EQ(kGui.kRecorder.Count(lpChild, Message_KeyFocusLost), 0);
        EXPECT_EQ(kGui.kRecorder.Count(lpChild, Message_MouseFocusLost), 0);
    }
}

// A window's copy receiver hears what the window sends, whether or not there is anyone to send it
// to. The copy arrives as Message_CopyMessage, and the original message is inside the
// SG_CommandNotify that the data points to.
TEST(CGWindowTest, EverySendIsCopiedEvenWithoutATarget)
{
    CTestGui kGui;
    CG_Window* lpSender = kGui.lpDesktop->AddWindow(1);
    CG_Window* lpCopies = kGui.lpDesktop->AddWindow(2);
    lpSender->SetMessageCopyReceiver(lpCopies);
    kGui.kRecorder.Clear();
    lpSender->SendMessage(nullptr, Message_Clicked, 5, nullptr);
    ASSERT_EQ(kGui.kRecorder.kRecords.size(), 1u);
    const CTestGuiRecorder::SRecord& kCopy = kGui.kRecorder.kRecords[0];
    EXPECT_EQ(kCopy.lpReceiver, lpCopies);
    EXPECT_EQ(kCopy.dwMessage, static_cast<unsigned long>(Message_CopyMessage));

    // A window outside any tree still copies what it sends to its parent.
    CG_Window kLoose;
    kLoose.SetMessageCopyReceiver(lpCopies);
    // Static because the callback is a lambda without captures and can reach no locals. The
    // structure is copied inside the callback, so the checks do not depend on the sender's data
    // living on after the call.
    static SG_CommandNotify kSeen;
    lpCopies->SetMessageCallback([](CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long, void* lpData) {
        if (dwMessage == Message_CopyMessage)
            kSeen = *static_cast<SG_CommandNotify*>(lpData);
        return Unprocessed;
    });
    kLoose.SendMessageToParent(Message_DataChanged, 7, &kLoose);
    EXPECT_EQ(kSeen.control, &kLoose);
    EXPECT_EQ(kSeen.dwMessage, static_cast<unsigned long>(Message_DataChanged));
    EXPECT_EQ(kSeen.dwParam, 7u);
    EXPECT_EQ(kSeen.lpParam, &kLoose);
}

// The point 75, 75 lies in both windows, since A covers 0 to 100 and B covers 50 to 150. The hit
// goes to index 0, and the same window must be painted last so that the user clicks what is seen
// on top.
TEST(CGWindowTest, TheLowerIndexWinsTheHitAndIsDrawnLast)
{
    CTestGui kGui;
    CG_Window* lpFirst = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"A", 0, 0, 100, 100);
    CTestGui::Place(kGui.lpDesktop->AddWindow(2), L"B", 50, 50, 100, 100);
    kGui.kSystem.SetMousePos(75, 75);
    kGui.kRecorder.Clear();
    kGui.Frame();
    EXPECT_EQ(CG_Window::GetMouseOverWindow(), lpFirst);
    // Phase 0 comes before a window's children and phase 1 after them. Children are drawn from the
    // highest index down, so B is complete before A begins.
    EXPECT_EQ(kGui.kRecorder.kDrawn, (std::vector<std::wstring>{L"D:0", L"B:0", L"B:1", L"A:0", L"A:1", L"D:1"}));
}

// The child covers 150 to 250 on the screen and its parent 100 to 200. At 180, 180 both contain
// the point and the child wins. At 230, 230 only the child does, and the parent's clip leaves the
// hit to the desktop.
TEST(CGWindowTest, AChildOutsideItsParentIsClippedForHitsButDrawn)
{
    CTestGui kGui;
    CG_Window* lpParent = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"P", 100, 100, 100, 100);
    CG_Window* lpChild = CTestGui::Place(lpParent->AddWindow(1), L"C", 50, 50, 100, 100);
    kGui.kSystem.SetMousePos(180, 180);
    kGui.Frame();
    EXPECT_EQ(CG_Window::GetMouseOverWindow(), lpChild);
    kGui.kSystem.SetMousePos(230, 230);
    kGui.kRecorder.Clear();
    kGui.Frame();
    EXPECT_EQ(CG_Window::GetMouseOverWindow(), kGui.lpDesktop);
    EXPECT_EQ(kGui.kRecorder.kDrawn, (std::vector<std::wstring>{L"D:0", L"P:0", L"C:0", L"C:1", L"P:1", L"D:1"}));
    // Hidden subtrees are neither drawn nor hit.
    lpParent->Hide();
    kGui.kSystem.SetMousePos(180, 180);
    kGui.kRecorder.Clear();
    kGui.Frame();
    EXPECT_EQ(CG_Window::GetMouseOverWindow(), kGui.lpDesktop);
    EXPECT_EQ(kGui.kRecorder.kDrawn, (std::vector<std::wstring>{L"D:0", L"D:1"}));
}

// Fixes the full order for one window: render callback in phase 0, Message_Render to itself and to
// its parent, the children, the same two messages again with the post-child flag, then phase 1.
// The desktop hears about A but not about A1 or A2, so the messages climb one level only.
TEST(CGWindowTest, RenderCallsAndRenderMessagesComeInTreeOrder)
{
    CTestGui kGui;
    CG_Window* lpA = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"A", 0, 0, 300, 300);
    CTestGui::Place(lpA->AddWindow(1), L"A1", 0, 0, 10, 10);
    CTestGui::Place(lpA->AddWindow(2), L"A2", 20, 0, 10, 10);
    lpA->SetClientLeftBorder(4);
    lpA->SetClientTopBorder(6);
    kGui.kSystem.SetMousePos(5, 5);
    kGui.kSystem.MoveTime(0.016f);
    // Render callbacks as "name:phase", Message_Render as "receiver<sender", "+" after the children.
    static std::vector<std::wstring>* lpLog = nullptr;
    std::vector<std::wstring> kLog;
    // The callbacks are lambdas without captures and write through this static pointer. It is set
    // back to null at the end because kLog is a local.
    lpLog = &kLog;
    auto fnRender = [](CG_Window* lpWindow, unsigned long, unsigned long dwPhase, void*, void*) -> Result {
        lpLog->push_back(CTestGuiRecorder::Name(lpWindow) + L":" + std::to_wstring(dwPhase));
        return Res_Ok;
    };
    auto fnInspect = [](CG_Window* lpReceiver, CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                        void* lpData, void*) -> Result {
        if (dwMessage != Message_Render)
            return Res_Ok;
        std::wstring kText = CTestGuiRecorder::Name(lpReceiver) + L"<" + CTestGuiRecorder::Name(lpSender);
        if (dwParam & GUIState_PostChildRender)
            kText += L"+";
        if (CTestGuiRecorder::Name(lpSender) == L"A" && CTestGuiRecorder::Name(lpReceiver) == L"A" &&
            !(dwParam & GUIState_PostChildRender))
        {
            // The rectangle sent with the message is the client area: borders of 4 and 6 on a 300
            // x 300 window leave 296 x 294 starting at 4, 6.
            const TRectangle<float>* lpClient = static_cast<const TRectangle<float>*>(lpData);
            EXPECT_EQ(lpClient->x, 4.0f);
            EXPECT_EQ(lpClient->y, 6.0f);
            EXPECT_EQ(lpClient->width, 296.0f);
            EXPECT_EQ(lpClient->height, 294.0f);
            // The pointer at 5, 5 is inside A but over its child A1, which covers 0 to 10. A is
            // therefore marked as containing the point, without GUIState_MouseOver.
            EXPECT_EQ(dwParam, static_cast<unsigned long>(GUIState_PointInside));
        }
        lpLog->push_back(kText);
        return Res_Ok;
    };
    for (CG_Window* lpWindow : {kGui.lpDesktop, lpA, lpA->GetControlFromIndex(0), lpA->GetControlFromIndex(1)})
    {
        lpWindow->SetRenderCallback(fnRender, nullptr);
        lpWindow->SetMessageInspectCallback(fnInspect, nullptr);
    }
    kGui.kSystem.Render();
    std::vector<std::wstring> kExpected = {
        L"D:0", L"D<D",
        L"A:0", L"A<A", L"D<A",
        L"A2:0", L"A2<A2", L"A<A2", L"A2<A2+", L"A<A2+", L"A2:1",
        L"A1:0", L"A1<A1", L"A<A1", L"A1<A1+", L"A<A1+", L"A1:1",
        L"A<A+", L"D<A+", L"A:1",
        L"D<D+", L"D:1",
    };
    EXPECT_EQ(kLog, kExpected);
    lpLog = nullptr;
}

// The three look-ups match differently. GetNamedControl takes the first child whose whole name
// begins the text asked for, so "abcd" finds the window named "ab". The other two want the exact
// name, and only the hierarchy search goes below the direct children.
TEST(CGWindowTest, NameLookUpsPrefixExactAndHierarchy)
{
    CTestGui kGui;
    CG_Window* lpShort = kGui.lpDesktop->AddWindow(5);
    CG_Window* lpLong = kGui.lpDesktop->AddWindow(7);
    CG_Window* lpDeep = lpLong->AddWindow(9);
    kGui.lpDesktop->AddWindow(11); // unnamed
    lpShort->GetControlName()->Write(L"ab");
    lpLong->GetControlName()->Write(L"abcd");
    lpDeep->GetControlName()->Write(L"xy");
    struct
    {
        const wchar_t* lpName;
        CG_Window* lpPrefix;
        unsigned long dwExactID;
        CG_Window* lpHierarchy;
    } kCases[] = {
        {L"abcd", lpShort, 7, lpLong},
        {L"ab", lpShort, 5, lpShort},
        {L"a", nullptr, 0xFFFFFFFF, nullptr},
        {L"xy", nullptr, 0xFFFFFFFF, lpDeep},
        {L"", nullptr, 0xFFFFFFFF, nullptr},
        {nullptr, nullptr, 0xFFFFFFFF, nullptr},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName ? kCase.lpName : L"(null)");
        EXPECT_EQ(kGui.lpDesktop->GetNamedControl(kCase.lpName), kCase.lpPrefix);
        // Despite its name this returns the control's ID, 5 or 7 here, and not its place among the
        // children, which would be 0 or 1. 0xFFFFFFFF means not found.
        EXPECT_EQ(kGui.lpDesktop->GetNamedControlIndex(kCase.lpName), kCase.dwExactID);
        EXPECT_EQ(kGui.lpDesktop->GetNamedControlInHierarchy(kCase.lpName), kCase.lpHierarchy);
    }
    CG_Window* lpReceiver = kGui.lpDesktop->AddWindow(12);
    // The optional second argument does more than search: it also makes that window the copy
    // receiver of the control that was found.
    EXPECT_EQ(kGui.lpDesktop->GetNamedControlInHierarchy(L"xy", lpReceiver), lpDeep);
    EXPECT_EQ(lpDeep->GetMessageCopyReceiver(), lpReceiver);
}

// Two children share ID 3, and one call removes only the first of them. The refused calls return
// Res_Error or a not-found value and leave the order of the children as it was, which the index
// checks in between confirm.
TEST(CGWindowTest, RemovalsAndMovesTakeTheFirstMatchAndRefuseUnknownOnes)
{
    CTestGui kGui;
    CG_Window* lpFirst = kGui.lpDesktop->AddWindow(3);
    CG_Window* lpSecond = kGui.lpDesktop->AddWindow(3);
    CG_Window* lpOther = kGui.lpDesktop->AddWindow(4);
    kGui.kRecorder.Clear();
    EXPECT_EQ(kGui.lpDesktop->RemoveControlByID(3), Res_Ok);
    EXPECT_EQ(kGui.lpDesktop->GetNumChildren(), 2u);
    EXPECT_EQ(kGui.lpDesktop->GetControlFromIndex(0), lpSecond);
    std::vector<CTestGuiRecorder::SRecord> kRemoved = kGui.kRecorder.Of(Message_ControlRemoved);
    ASSERT_EQ(kRemoved.size(), 1u);
    EXPECT_EQ(kRemoved[0].lpReceiver, lpFirst);
    EXPECT_EQ(kRemoved[0].lpSender, kGui.lpDesktop);

    EXPECT_EQ(kGui.lpDesktop->RemoveControlByID(99), Res_Error);
    EXPECT_EQ(kGui.lpDesktop->RemoveControlByIndex(2), Res_Error);
    // The removed window is given by its old address. It matches no child any more, so the call
    // has to be refused.
    EXPECT_EQ(kGui.lpDesktop->RemoveControlByAddress(lpFirst), Res_Error);
    EXPECT_EQ(kGui.lpDesktop->GetControlFromIndex(2), nullptr);
    EXPECT_EQ(kGui.lpDesktop->GetControlFromIndex(0xFFFFFFFF), nullptr);
    EXPECT_EQ(kGui.lpDesktop->GetControl(99), nullptr);
    EXPECT_EQ(kGui.lpDesktop->GetControlIndexFromID(99), 0xFFFFFFFFu);
    EXPECT_EQ(kGui.lpDesktop->GetControlIndexFromAddress(nullptr), 0xFFFFFFFFu);

    // Only movable children move unless forced.
    EXPECT_EQ(kGui.lpDesktop->SendChildToTop(lpOther, 0), Res_Error);
    EXPECT_EQ(kGui.lpDesktop->SendChildToTop(99, 1), Res_Error);
    EXPECT_EQ(kGui.lpDesktop->GetControlFromIndex(1), lpOther);
    EXPECT_EQ(kGui.lpDesktop->SendChildToTop(4, 1), Res_Ok);
    EXPECT_EQ(kGui.lpDesktop->GetControlFromIndex(0), lpOther);
    lpOther->SetStyle(CGWS_CanChangeZ);
    EXPECT_EQ(kGui.lpDesktop->SendChildToBottom(lpOther, 0), Res_Ok);
    EXPECT_EQ(kGui.lpDesktop->GetControlFromIndex(1), lpOther);
    EXPECT_EQ(kGui.lpDesktop->RemoveAllControls(), Res_Ok);
    EXPECT_EQ(kGui.lpDesktop->GetNumChildren(), 0u);
}

// Gives the key focus, the mouse focus and the hover to three different windows and then removes
// them. Any static left pointing at one of them would be used by the next key, click or frame.
TEST(CGWindowTest, NoStaticNamesADeletedWindow)
{
    CTestGui kGui;
    CG_Window* lpKey = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"K", 0, 0, 50, 50);
    CG_Button* lpMouse = CTestGui::Place(kGui.lpDesktop->AddButton(2), L"M", 100, 0, 50, 50);
    CG_Window* lpOver = CTestGui::Place(kGui.lpDesktop->AddWindow(3), L"O", 200, 0, 50, 50);
    CTestGui::Place(lpOver->AddWindow(1), L"O1", 0, 0, 50, 50);
    lpKey->SetFocusKeyWindow();
    kGui.Press(110, 10);
    kGui.MoveTo(210, 10);
    ASSERT_EQ(CG_Window::GetFocusKeyWindow(), lpKey);
    ASSERT_EQ(CG_Window::GetFocusMouseWindow(), lpMouse);
    // The pointer is over the child of the third window, not the window itself. Removing the
    // parent must clear the hover for what lies below it too.
    ASSERT_EQ(CG_Window::GetMouseOverWindow(), lpOver->GetControlFromIndex(0));
    kGui.lpDesktop->RemoveControlByAddress(lpKey);
    kGui.lpDesktop->RemoveControlByAddress(lpMouse);
    kGui.lpDesktop->RemoveControlByAddress(lpOver);
    EXPECT_EQ(CG_Window::GetFocusKeyWindow(), nullptr);
    EXPECT_EQ(CG_Window::GetFocusMouseWindow(), nullptr);
    EXPECT_EQ(CG_Window::GetMouseOverWindow(), nullptr);
    kGui.kRecorder.Clear();
    // The same kinds of input are sent again after the removal. With no key focus the key is
    // Unprocessed, and the click at 210, 10 now falls through to the desktop.
    kGui.Frame();
    EXPECT_EQ(kGui.kSystem.ProcessKeyboardInput(nullptr, 'A', 1), Unprocessed);
    kGui.Click(210, 10);
    kGui.kSystem.ScrollMouseUp();
    EXPECT_EQ(CG_Window::GetMouseOverWindow(), kGui.lpDesktop);
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_LButtonDown), 1);
}

// The counter is read before the tree exists, around 100 frames, and after the tree is gone. It
// must return to its starting value, so it goes down again when memory is freed and shows what is
// still held.
TEST(CGWindowTest, AddersCountTheirAllocationsAndFramesAllocateNothing)
{
    int iBefore = gdNumMemoryAllocations;
    {
        CTestGui kGui;
        for (int i = 0; i < 20; ++i)
        {
            CG_Window* lpPanel = CTestGui::Place(kGui.lpDesktop->AddWindow(i), L"P", (i % 5) * 150.0f,
                                                 (i / 5) * 140.0f, 140, 130);
            for (int j = 0; j < 24; ++j)
                CTestGui::Place(lpPanel->AddWindow(j), L"C", (j % 6) * 22.0f, (j / 6) * 30.0f, 20, 28);
        }
        // 20 panels, each with 24 children, make 20 * 25 = 500 windows, and the desktop is the
        // 501st.
        EXPECT_EQ(kGui.lpDesktop->GetNumChildren() * 25 + 1, 501u);
        EXPECT_GE(gdNumMemoryAllocations - iBefore, 500);
        kGui.Frame();
        // Room is reserved up front so the recorder does not grow while the frames are measured.
        // It is emptied every 10 frames, and in that time 501 windows with two phases add 501 * 2
        // * 10 = 10020 drawing entries, well within the room for 200000.
        kGui.kRecorder.kRecords.reserve(100000);
        kGui.kRecorder.kDrawn.reserve(200000);
        kGui.kRecorder.Clear();
        int iFrameStart = gdNumMemoryAllocations;
        for (int i = 0; i < 100; ++i)
        {
            kGui.kSystem.SetMousePos(static_cast<float>(i * 7 % 800), static_cast<float>(i * 5 % 600));
            kGui.kSystem.MoveTime(0.016f);
            kGui.kSystem.Render();
            if (i % 10 == 0)
                kGui.kRecorder.Clear();
        }
        EXPECT_EQ(gdNumMemoryAllocations, iFrameStart);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}

// Follows one gizmo's reference count: 1 when attached to kData, 2 once the window has its copy, 1
// when that copy is replaced by empty data, and 2 again before the block ends. Leaving the block
// destroys both holders, so the count must reach 0.
TEST(CGWindowTest, RenderDataCopiesTakeGizmoReferences)
{
    TFactory<CG_Gizmo> kPool;
    CG_GizmoHandle::Node* lpNode = kPool.GetObjectW();
    ASSERT_NE(lpNode, nullptr);
    {
        SG_RenderData kData;
        kData.kGizmos[3].Attach(lpNode, nullptr);
        EXPECT_EQ(lpNode->dwReferenceCount, 1u);
        CTestGui kGui;
        CG_Window* lpWindow = kGui.lpDesktop->AddWindow(1);
        kGui.kRecorder.Clear();
        lpWindow->SetRenderData(kData);
        EXPECT_EQ(lpNode->dwReferenceCount, 2u);
        EXPECT_EQ(lpWindow->GetRenderData()->kGizmos[3].GetObjectW(), lpNode);
        std::vector<CTestGuiRecorder::SRecord> kChanged = kGui.kRecorder.Of(Message_RenderDataChanged);
        ASSERT_EQ(kChanged.size(), 1u);
        EXPECT_EQ(kChanged[0].lpData, lpWindow->GetRenderData());
        lpWindow->SetRenderData(SG_RenderData());
        EXPECT_EQ(lpNode->dwReferenceCount, 1u);
        lpWindow->SetRenderData(kData);
    }
    EXPECT_EQ(lpNode->dwReferenceCount, 0u);
    // The node is handed back to the pool by the test itself, and only after the count is 0, so
    // that the pool never holds a node that is still in use.
    kPool.AddObject(lpNode);
}

static_assert(!std::is_copy_constructible<CG_Window>::value && !std::is_copy_assignable<CG_Window>::value,
              "a window copy would own the same children");
static_assert(!std::is_copy_constructible<CG_List>::value && !std::is_copy_constructible<CG_Button>::value,
              "controls are windows");
static_assert(!std::is_copy_constructible<CG_System>::value && !std::is_copy_assignable<CG_System>::value,
              "a system copy would own the desktop's children");

// The down numbers go up by 3 from one button to the next: 1, 4, 7 and so on to 25, with the up
// number directly after each. Left and right have fields of their own, while the other seven share
// bOtherButton.
TEST(CGWindowTest, EveryMouseButtonHasItsNumbersAndField)
{
    // Pointers to member functions and to a field let one loop cover all nine buttons. The outer
    // brackets in the calls below are needed because a function call binds tighter than the .*
    // operator.
    typedef Result (CG_System::*Action)();
    struct
    {
        Action fnPress, fnRelease;
        unsigned long dwDown, dwUp;
        int SMouseInput::*lpField;
    } kCases[] = {
        {&CG_System::PressLMB, &CG_System::ReleaseLMB, 1, 2, &SMouseInput::bLButton},
        {&CG_System::PressRMB, &CG_System::ReleaseRMB, 4, 5, &SMouseInput::bRButton},
        {&CG_System::PressMMB, &CG_System::ReleaseMMB, 7, 8, &SMouseInput::bOtherButton},
        {&CG_System::PressButton4, &CG_System::ReleaseButton4, 10, 11, &SMouseInput::bOtherButton},
        {&CG_System::PressButton5, &CG_System::ReleaseButton5, 13, 14, &SMouseInput::bOtherButton},
        {&CG_System::PressButton6, &CG_System::ReleaseButton6, 16, 17, &SMouseInput::bOtherButton},
        {&CG_System::PressButton7, &CG_System::ReleaseButton7, 19, 20, &SMouseInput::bOtherButton},
        {&CG_System::PressButton8, &CG_System::ReleaseButton8, 22, 23, &SMouseInput::bOtherButton},
        {&CG_System::PressButton9, &CG_System::ReleaseButton9, 25, 26, &SMouseInput::bOtherButton},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.dwDown);
        CTestGui kGui;
        CG_Window* lpWindow = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"W", 0, 0, 100, 100);
        kGui.MoveTo(50, 50);
        kGui.kRecorder.Clear();
        (kGui.kSystem.*kCase.fnPress)();
        EXPECT_EQ(kGui.kSystem.GetMouseInput()->*kCase.lpField, 1);
        (kGui.kSystem.*kCase.fnRelease)();
        EXPECT_EQ(kGui.kSystem.GetMouseInput()->*kCase.lpField, 0);
        // The window gets exactly these two messages, so a plain window hears no click of its own.
        // The desktop is the sender, and the data is the system's own mouse state rather than a
        // copy.
        EXPECT_EQ(kGui.kRecorder.To(lpWindow), (Messages{kCase.dwDown, kCase.dwUp}));
        for (const CTestGuiRecorder::SRecord& kRecord : kGui.kRecorder.kRecords)
            if (kRecord.lpReceiver == lpWindow)
            {
                EXPECT_EQ(kRecord.lpSender, kGui.lpDesktop);
                EXPECT_EQ(kRecord.lpData, kGui.kSystem.GetMouseInput());
            }
    }
}

// The flags depend on the pointer being on the window. The last case has all buttons down and the
// window disabled, but at x = 150 the pointer is outside the 100 wide window and the flags are 0,
// even GUIState_Disabled.
TEST(CGWindowTest, RenderStateFlagsFollowThePointerButtonsAndEnabling)
{
    struct
    {
        const char* lpName;
        float x;
        int bLeft, bRight, bOther, bDisabled;
        unsigned long dwFlags;
    } kCases[] = {
        {"over", 50, 0, 0, 0, 0, GUIState_MouseOver | GUIState_PointInside},
        {"left", 50, 1, 0, 0, 0, GUIState_MouseOver | GUIState_LButtonDown | GUIState_PointInside},
        {"right", 50, 0, 1, 0, 0, GUIState_MouseOver | GUIState_RButtonDown | GUIState_PointInside},
        {"other", 50, 0, 0, 1, 0, GUIState_MouseOver | GUIState_OtherButtonDown | GUIState_PointInside},
        {"disabled", 50, 0, 0, 0, 1, GUIState_MouseOver | GUIState_Disabled | GUIState_PointInside},
        {"outside", 150, 1, 1, 1, 1, 0},
    };
    static unsigned long dwSeen;
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CTestGui kGui;
        CG_Window* lpWindow = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"W", 0, 0, 100, 100);
        if (kCase.bDisabled)
            lpWindow->Disable();
        kGui.kSystem.SetMousePos(kCase.x, 50);
        kGui.kSystem.MoveTime(0.016f);
        kCase.bLeft ? kGui.kSystem.PressLMB() : Res_Ok;
        kCase.bRight ? kGui.kSystem.PressRMB() : Res_Ok;
        kCase.bOther ? kGui.kSystem.PressMMB() : Res_Ok;
        // A value that matches no case, so a callback that never runs fails the check, also in the
        // case that expects 0.
        dwSeen = 0xFFFF;
        lpWindow->SetRenderCallback(
            [](CG_Window*, unsigned long dwFlags, unsigned long, void*, void*) -> Result {
                dwSeen = dwFlags;
                return Res_Ok;
            },
            nullptr);
        kGui.kSystem.Render();
        EXPECT_EQ(dwSeen, kCase.dwFlags);
    }
}

// Covers three things the default handler passes on: a resize and a broadcast go down to the
// children, and a press goes up to the parent.
TEST(CGWindowTest, DefaultHandlingPassesPressesResizesAndBroadcasts)
{
    CTestGui kGui;
    CG_Window* lpParent = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"P", 0, 0, 300, 300);
    CG_Window* lpA = CTestGui::Place(lpParent->AddWindow(1), L"A", 5, 6, 7, 8);
    CG_Window* lpB = CTestGui::Place(lpParent->AddWindow(2), L"B", 50, 60, 70, 80);
    kGui.kRecorder.Clear();
    lpParent->Resize();
    std::vector<CTestGuiRecorder::SRecord> kResizes = kGui.kRecorder.Of(Message_Resize);
    ASSERT_EQ(kResizes.size(), 3u);
    const CG_Window* lpExpected[] = {lpParent, lpA, lpB};
    // Each window is told its own rectangle relative to its parent. The children's sizes stay as
    // they were placed, so a parent's resize passes the news down without scaling anything.
    const float fRects[3][4] = {{0, 0, 300, 300}, {5, 6, 7, 8}, {50, 60, 70, 80}};
    for (int i = 0; i < 3; ++i)
    {
        const TRectangle<float>* lpRect = &kResizes[i].kRect;
        EXPECT_EQ(kResizes[i].lpReceiver, lpExpected[i]);
        EXPECT_EQ(lpRect->x, fRects[i][0]);
        EXPECT_EQ(lpRect->y, fRects[i][1]);
        EXPECT_EQ(lpRect->width, fRects[i][2]);
        EXPECT_EQ(lpRect->height, fRects[i][3]);
    }

    kGui.kRecorder.Clear();
    kGui.lpDesktop->SendMessage(lpParent, Message_Broadcast, 3, lpB);
    EXPECT_EQ(kGui.kRecorder.Count(lpA, Message_Broadcast), 1);
    EXPECT_EQ(kGui.kRecorder.Count(lpB, Message_Broadcast), 1);

    // A press on a plain window reaches its parent, then the notification.
    kGui.kRecorder.Clear();
    // The point 10, 10 lies on lpA, which covers 5 to 12 across and 6 to 14 down, so lpParent
    // hears of the press only because lpA passes it on.
    kGui.Press(10, 10);
    Messages kToParent;
    for (unsigned long dwMessage : kGui.kRecorder.To(lpParent))
        if (dwMessage != Message_BringToTop && dwMessage != Message_MouseMove)
            kToParent.push_back(dwMessage);
    EXPECT_EQ(kToParent, (Messages{Message_LButtonDown, Message_Notify}));
    EXPECT_EQ(kGui.kRecorder.Count(kGui.lpDesktop, Message_BringToTop), 2);
}

// A setter sends its messages to the window it changes, with that window as the sender too. A call
// that changes one half of the rectangle reports the other half unchanged: moving to 1, 2 still
// reports the size 30 x 40.
TEST(CGWindowTest, SettersNotifyTheWindowItselfWithTheNewRectangle)
{
    struct
    {
        const char* lpName;
        void (*fnCall)(CG_Window*);
        Messages kMessages;
        float fRect[4];
    } kCases[] = {
        {"position and size", [](CG_Window* w) { w->SetPosition(1, 2, 3, 4); }, {Message_Move, Message_Resize},
         {1, 2, 3, 4}},
        {"position", [](CG_Window* w) { w->SetPosition(1, 2); }, {Message_Move}, {1, 2, 30, 40}},
        {"size", [](CG_Window* w) { w->SetSize(3, 4); }, {Message_Resize}, {10, 20, 3, 4}},
        {"resize", [](CG_Window* w) { w->Resize(); }, {Message_Move, Message_Resize}, {10, 20, 30, 40}},
        {"toggles", [](CG_Window* w) { w->ToggleVisible(), w->ToggleEnabled(); }, {Message_Hide, Message_Disable}, {}},
        {"state 2", [](CG_Window* w) { w->SetWindowState(2); }, {Message_Show}, {}},
        {"hover", [](CG_Window* w) { w->SetAnimationLength(1), w->SetAnimationToEnd(), w->SetAnimationToStart(); },
         {Message_AnimationLengthChanged, Message_AnimationToEnd, Message_AnimationToStart}, {}},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CTestGui kGui;
        CG_Window* lpWindow = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"W", 10, 20, 30, 40);
        kGui.kRecorder.Clear();
        kCase.fnCall(lpWindow);
        EXPECT_EQ(kGui.kRecorder.To(lpWindow), kCase.kMessages);
        // Only move and resize messages carry a rectangle, so the cases that leave fRect empty are
        // never compared with it.
        for (const CTestGuiRecorder::SRecord& kRecord : kGui.kRecorder.kRecords)
            if (kRecord.lpReceiver == lpWindow &&
                (kRecord.dwMessage == Message_Move || kRecord.dwMessage == Message_Resize))
            {
                EXPECT_EQ(kRecord.lpSender, lpWindow);
                EXPECT_EQ(kRecord.kRect.x, kCase.fRect[0]);
                EXPECT_EQ(kRecord.kRect.y, kCase.fRect[1]);
                EXPECT_EQ(kRecord.kRect.width, kCase.fRect[2]);
                EXPECT_EQ(kRecord.kRect.height, kCase.fRect[3]);
            }
    }
}

namespace
{
// The using declaration makes HandleMessage public here, so a test can call the default handling
// directly, without a system or a tree around it.
class CTestPlainWindow : public CG_Window
{
public:
    using CG_Window::HandleMessage;
};
} // namespace

// Pins the return value for each number below 100. Callers see from Unprocessed that a message is
// still open, so a message that gains or loses default handling has to be changed in this list as
// well.
TEST(CGWindowTest, DefaultHandlerConsumesExactlyItsMessages)
{
    // The numbers the default handler leaves unprocessed.
    auto fnUnprocessed = [](unsigned long m) {
        return m == 0 || (m >= 10 && m <= 32) || m == 35 || m == 41 || m == 51 || m == 61 || (m >= 63 && m <= 65) ||
               m == 67 || m == 69 || m >= 77;
    };
    // The window has no parent and each call passes a null sender and null data, so the handler
    // has to cope with both for all of these numbers.
    CTestPlainWindow kWindow;
    for (unsigned long dwMessage = 0; dwMessage < 100; ++dwMessage)
    {
        SCOPED_TRACE(dwMessage);
        EXPECT_EQ(kWindow.HandleMessage(nullptr, dwMessage, 0, nullptr),
                  fnUnprocessed(dwMessage) ? Unprocessed : Processed);
    }
}

TEST(CGWindowTest, HoverAnimatesWhileThePointerIsInsideAndZeroLengthsStayFinite)
{
    CTestGui kGui;
    CG_Window* lpWindow = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"W", 0, 0, 100, 100);
    kGui.kSystem.SetMousePos(50, 50);
    for (int i = 0; i < 3; ++i)
        kGui.kSystem.MoveTime(0.05f);
    // Three ticks of 0.05 make 0.15, and 0.6 of the way means the animation takes 0.25 by default.
    // Five more ticks would overshoot, so the value has to stop at exactly 1.
    EXPECT_NEAR(lpWindow->GetAnimPercentage(), 0.6f, 1e-5f);
    for (int i = 0; i < 5; ++i)
        kGui.kSystem.MoveTime(0.05f);
    EXPECT_EQ(lpWindow->GetAnimPercentage(), 1.0f);
    kGui.kSystem.SetMousePos(100, 50); // the right edge is outside
    kGui.kSystem.MoveTime(0.05f);
    // One tick outside takes back 0.05 / 0.25 = 0.2, so the animation runs backwards from where it
    // stood and does not jump to the start.
    EXPECT_NEAR(lpWindow->GetAnimPercentage(), 0.8f, 1e-5f);

    // With a length of 0 the share of the way cannot be found by dividing. One tick has to take
    // the value straight to 0 outside or to 1 inside.
    lpWindow->SetAnimationLength(0);
    kGui.kSystem.MoveTime(0.05f);
    EXPECT_EQ(lpWindow->GetAnimPercentage(), 0.0f);
    kGui.kSystem.SetMousePos(50, 50);
    kGui.kSystem.MoveTime(0.05f);
    EXPECT_EQ(lpWindow->GetAnimPercentage(), 1.0f);

    lpWindow->SetActivationTime(0);
    lpWindow->SetWindowState(CG_Window::State_Showing);
    // With no activation time the percentage is complete at once, but the state is still
    // State_Showing. It becomes State_Shown at the next MoveTime.
    EXPECT_EQ(lpWindow->GetCurrentStatePercentage(), 1.0f);
    kGui.kSystem.MoveTime(0.016f);
    EXPECT_EQ(lpWindow->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Shown));
}

TEST(CGWindowTest, ShowOnlyAndHideOnlyPickOneChildByID)
{
    CTestGui kGui;
    CG_Window* lpA = kGui.lpDesktop->AddWindow(1);
    CG_Window* lpB = kGui.lpDesktop->AddWindow(2);
    CG_Window* lpC = kGui.lpDesktop->AddWindow(2);
    kGui.lpDesktop->ShowOnly(2);
    // The three visibilities are read as decimal digits: 11 means A is hidden while B and C, which
    // both have ID 2, are shown. So ShowOnly acts on all children with the ID, and HideOnly below
    // gives the reverse, 100.
    EXPECT_EQ(lpA->IsVisible() * 100 + lpB->IsVisible() * 10 + lpC->IsVisible(), 11);
    kGui.lpDesktop->HideOnly(2);
    EXPECT_EQ(lpA->IsVisible() * 100 + lpB->IsVisible() * 10 + lpC->IsVisible(), 100);
    EXPECT_EQ(lpB->IsActiveChain(), 0);
    EXPECT_EQ(lpA->IsActiveChain(), 1);
    kGui.lpDesktop->Disable();
    // Being active takes in the ancestors: A is itself visible and enabled but stops counting as
    // active once the desktop is disabled. The toggles below return the new state, 0 for hidden
    // and 1 for enabled.
    EXPECT_EQ(lpA->IsActiveChain(), 0);
    EXPECT_EQ(lpA->ToggleVisible(), 0);
    EXPECT_EQ(kGui.lpDesktop->ToggleEnabled(), 1);
}

// The window under a point without moving time is the one MoveTime takes:
// the first child in order that holds the point, inside its parents' clip,
// and nothing of a hidden window.
TEST(CGWindowTest, TheWindowUnderAPointIsTheOneMoveTimeFinds)
{
    CTestGui kGui;
    CG_Window* a = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"A", 0, 0, 100, 100);
    CG_Window* b = CTestGui::Place(kGui.lpDesktop->AddWindow(2), L"B", 200, 0, 100, 100);
    CG_Window* c = CTestGui::Place(a->AddWindow(3), L"C", 50, 50, 100, 100); // half outside A
    CG_Window* h = CTestGui::Place(kGui.lpDesktop->AddWindow(4), L"H", 400, 0, 100, 100);
    CTestGui::Place(h->AddWindow(5), L"HC", 0, 0, 50, 50);
    h->Hide();
    // C covers 50 to 150 but A ends at 100, so 60, 60 gives C and 120, 60 falls to the desktop.
    // The point 410, 10 is on the hidden window and its child and also gives the desktop, while
    // 900, 900 is outside everything and gives null.
    const struct
    {
        float x, y;
        CG_Window* lpWanted;
    } kCases[] = {{10, 10, a}, {60, 60, c}, {120, 60, kGui.lpDesktop}, {250, 50, b},
                  {410, 10, kGui.lpDesktop}, {900, 900, nullptr}};
    kGui.MoveTo(0, 0);
    const TRectangle<float> kClip(0, 0, 800, 600);
    for (const auto& k : kCases)
    {
        SCOPED_TRACE(std::to_string(k.x) + ", " + std::to_string(k.y));
        // Asked while the pointer is still at the previous place, so the answer must come from the
        // point passed in. The move that follows then has to reach the same window.
        EXPECT_EQ(kGui.lpDesktop->FindMouseOver(k.x, k.y, kClip), k.lpWanted);
        kGui.MoveTo(k.x, k.y);
        EXPECT_EQ(CG_Window::GetMouseOverWindow(), k.lpWanted);
    }
}

// A button placed after a move and before the next MoveTime goes to the
// window under its place (the move, then leave before enter); while a window
// holds the mouse it still gets every button.
TEST(CGWindowTest, AButtonGoesToTheWindowUnderItsPlaceBeforeTheNextTick)
{
    CTestGui kGui;
    CG_Window* a = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"A", 0, 0, 100, 100);
    CG_Window* b = CTestGui::Place(kGui.lpDesktop->AddWindow(2), L"B", 200, 0, 100, 100);
    kGui.MoveTo(50, 50);
    ASSERT_EQ(CG_Window::GetMouseOverWindow(), a);
    kGui.kRecorder.Clear();
    // SetButtonPos is followed by the press with no MoveTime in between. The hover has to be
    // brought up to date by then, or the press would go to A, where the pointer was at the last
    // tick.
    kGui.kSystem.SetButtonPos(250, 50);
    kGui.kSystem.PressLMB();
    EXPECT_EQ(CG_Window::GetMouseOverWindow(), b);
    EXPECT_EQ(kGui.kSystem.GetMouseX(), 250.0f);
    typedef std::vector<std::pair<CG_Window*, unsigned long>> Seen;
    const auto SeenByAOrB = [&] {
        Seen k;
        for (const auto& r : kGui.kRecorder.kRecords)
            if (r.lpReceiver == a || r.lpReceiver == b)
                k.emplace_back(r.lpReceiver, r.dwMessage);
        return k;
    };
    // B hears the move, A the leave and B the enter before the button arrives, the same order as
    // an ordinary move followed by a press.
    EXPECT_EQ(SeenByAOrB(), (Seen{{b, Message_MouseMove}, {a, Message_MouseLeave}, {b, Message_MouseEnter},
                                  {b, Message_LButtonDown}}));
    kGui.kSystem.ReleaseLMB();

    a->SetFocusMouseWindow();
    kGui.kRecorder.Clear();
    // The position still changes to 250, 60, but with A holding the mouse B gets nothing and no
    // move, leave or enter is sent to either window.
    kGui.kSystem.SetButtonPos(250, 60);
    kGui.kSystem.PressLMB();
    EXPECT_EQ(kGui.kSystem.GetMouseY(), 60.0f);
    EXPECT_EQ(SeenByAOrB(), (Seen{{a, Message_LButtonDown}})) << "the window holding the mouse gets the button";
    // The focus is a static of CG_Window and was set by hand here, so it is given back before the
    // windows go away.
    a->RemoveFocusMouseWindow();
}
