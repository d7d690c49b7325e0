// Random input and random calls with degenerate sizes on a tree of every
// control: nothing crashes or hangs, the focus and mouse-over windows are
// always null or live windows of the tree, and every control child keeps a
// finite rectangle.
#include "core_ggui_button.h"
#include "core_test_fuzz.h"
#include "core_ggui_list.h"
#include "core_ggui_overlapped.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_slider.h"

#include "core_test_ggui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace
{
// Returns 0 at the first child with an infinite or NaN coordinate or size. The children of a plain
// window below the root are not checked themselves, but the walk still goes through them to reach
// the controls further down. The root's own rectangle is not looked at.
int AllFinite(CG_Window* lpWindow)
{
    if (lpWindow->GetType() != GuiType_Window || lpWindow->GetParent() == nullptr)
        for (unsigned long i = 0; i < lpWindow->GetNumChildren(); ++i)
        {
            CG_Window* lpChild = lpWindow->GetControlFromIndex(i);
            if (!std::isfinite(lpChild->GetX()) || !std::isfinite(lpChild->GetY()) ||
                !std::isfinite(lpChild->GetWidth()) || !std::isfinite(lpChild->GetHeight()))
                return 0;
        }
    for (unsigned long i = 0; i < lpWindow->GetNumChildren(); ++i)
        if (!AllFinite(lpWindow->GetControlFromIndex(i)))
            return 0;
    return 1;
}

// Sizes the controls meet in practice plus the degenerate ones.
const float kSizes[] = {0, 1, 10, 16, 20, 24, 31, 32, 33, 200, 500, 1000, -5};

// Fills the desktop with eight controls of random kinds, IDs 0 to 7. The draws come from the
// shared generator, so their order decides the tree.
void Build(CG_Window* lpDesktop, std::mt19937& kRandom)
{
    for (unsigned long i = 0; i < 8; ++i)
    {
        CG_Window* lpChild = nullptr;
        switch (kRandom() % 7)
        {
        case 0: lpChild = lpDesktop->AddWindow(i); break;
        case 1: lpChild = lpDesktop->AddButton(i); break;
        case 2: lpChild = lpDesktop->AddCheckBox(i); break;
        case 3: lpChild = lpDesktop->AddList(i); break;
        case 4: lpChild = lpDesktop->AddScrollbar(i); break;
        case 5: lpChild = lpDesktop->AddSlider(i); break;
        default: lpChild = lpDesktop->AddOverlapped(i); break;
        }
        // The 13 is the length of kSizes and has to change with it. Width and height are drawn
        // separately, so a control can be 1000 wide and -5 high.
        lpChild->SetPosition(static_cast<float>(kRandom() % 700), static_cast<float>(kRandom() % 500),
                             kSizes[kRandom() % 13], kSizes[kRandom() % 13]);
        lpChild->SetStyle(kRandom() % 4);
    }
}

// Sends random values to the setters of one control. GetType picks the branch, which is what makes
// each static_cast valid.
void CallControl(CG_Window* lpWindow, std::mt19937& kRandom)
{
    // Two draws in three give 0 to 399; the third gives one of the top three 32-bit values,
    // 0xFFFFFFFD to 0xFFFFFFFF, where adding a step or a page size would wrap around.
    unsigned long dwValue = kRandom() % 3 ? kRandom() % 400 : 0xFFFFFFFF - kRandom() % 3;
    switch (lpWindow->GetType())
    {
    case GuiType_List:
    {
        CG_List* lpList = static_cast<CG_List*>(lpWindow);
        if (kRandom() % 2)
            lpList->AddLine();
        lpList->SetLineHeight(kSizes[kRandom() % 13]);
        lpList->SetSelectedLine(dwValue);
        kRandom() % 2 ? lpList->ScrollToBottom() : lpList->ValidateScrollbar();
        // Clearing is rarer (one call in eight) than adding a line (one in two), so lists have
        // time to grow.
        if (kRandom() % 8 == 0)
            lpList->ClearList(kRandom() % 2);
        break;
    }
    case GuiType_Scrollbar:
    {
        CG_Scrollbar* lpBar = static_cast<CG_Scrollbar*>(lpWindow);
        lpBar->SetButtonSize(kSizes[kRandom() % 13]);
        (kRandom() % 3 == 0 ? lpBar->SetNumItems(dwValue) : kRandom() % 2 ? lpBar->SetPageSize(dwValue)
                                                                         : lpBar->SetCurrent(dwValue));
        lpBar->SetStep(dwValue);
        kRandom() % 2 ? lpBar->ScrollUp() : lpBar->ScrollDown();
        break;
    }
    case GuiType_Slider:
    {
        CG_Slider* lpSlider = static_cast<CG_Slider*>(lpWindow);
        lpSlider->SetButtonSize(kSizes[kRandom() % 13]);
        // A quarter of the sizes gives borders from -1.25 to 250, which can be wider than the
        // slider itself.
        lpSlider->SetHorizontalBorder(kSizes[kRandom() % 13] / 4);
        kRandom() % 2 ? lpSlider->SetNumItems(dwValue) : lpSlider->SetCurrent(dwValue);
        break;
    }
    default:
        lpWindow->SetSize(kSizes[kRandom() % 13], kSizes[kRandom() % 13]);
        break;
    }
}

void Step(CTestGui& kGui, std::mt19937& kRandom)
{
    CG_Window* lpDesktop = kGui.lpDesktop;
    // Ten indexes are drawn for eight controls, and controls may be removed along the way, so
    // lpChild can be null; the cases that use it check for that.
    CG_Window* lpChild = lpDesktop->GetControlFromIndex(kRandom() % 10);
    // Nine of the twelve values have a case of their own. The other three go to default, so about
    // every fourth step moves the mouse and runs a frame.
    switch (kRandom() % 12)
    {
    case 0: kGui.kSystem.PressLMB(); break;
    case 1: kGui.kSystem.ReleaseLMB(); break;
    case 2: kRandom() % 2 ? kGui.kSystem.ScrollMouseUp() : kGui.kSystem.ScrollMouseDown(); break;
    case 3: kGui.kSystem.ProcessKeyboardInput(nullptr, kRandom() % 2 ? 9 : 'A', kRandom() % 2); break;
    case 4: kRandom() % 2 ? kGui.kSystem.PressRMB() : kGui.kSystem.ReleaseRMB(); break;
    case 5:
        if (lpChild)
            CallControl(lpChild, kRandom);
        break;
    case 6:
        if (lpChild)
            kRandom() % 2 ? lpChild->ToggleVisible() : lpChild->ToggleEnabled();
        break;
    case 7:
        if (lpChild)
            lpChild->SetWindowState(kRandom() % 4);
        break;
    case 8:
        // One time in four the control is deleted, possibly while it holds the focus or lies under
        // the mouse; otherwise it takes the key focus.
        if (lpChild && kRandom() % 4 == 0)
            lpDesktop->RemoveControlByAddress(lpChild);
        else if (lpChild)
            lpChild->SetFocusKeyWindow();
        break;
    default:
        // The range is -50 to 849 across and -50 to 649 down, so the pointer also leaves the
        // screen.
        kGui.kSystem.SetMousePos(static_cast<float>(kRandom() % 900) - 50, static_cast<float>(kRandom() % 700) - 50);
        kGui.Frame(0.05f);
        break;
    }
}
} // namespace

TEST(CGInputFuzzTest, RandomInputAndSizesKeepTheTreeSound)
{
    // One generator serves all rounds, so each round goes on with new draws and builds another
    // tree.
    std::mt19937 kRandom(fuzztest::Seeded(4242));
    for (int iRound = 0; iRound < 40; ++iRound)
    {
        SCOPED_TRACE(iRound);
        CTestGui kGui;
        Build(kGui.lpDesktop, kRandom);
        for (int i = 0; i < 300; ++i)
        {
            Step(kGui, kRandom);
            // The set is collected again after each step because a step can delete windows. The
            // three pointers are just looked up in it and never dereferenced, so even a dangling
            // one fails the test cleanly.
            std::set<CG_Window*> kAll;
            CollectWindows(kGui.lpDesktop, kAll);
            for (CG_Window* lpStatic : {CG_Window::GetFocusKeyWindow(), CG_Window::GetFocusMouseWindow(),
                                        CG_Window::GetMouseOverWindow()})
                ASSERT_TRUE(lpStatic == nullptr || kAll.count(lpStatic)) << "step " << i;
            // The records are not needed here and would otherwise pile up over the 300 steps.
            kGui.kRecorder.Clear();
        }
        EXPECT_TRUE(AllFinite(kGui.lpDesktop));
    }
}
