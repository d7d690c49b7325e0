// Random input and random calls on trees of edits, progress bars, popups and
// control holders, with windows removed on the way: nothing crashes or
// hangs, the focus and mouse-over windows are always null or live windows of
// the tree, and holders keep finite layouts.
#include "core_ggui_button.h"
#include "core_test_fuzz.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_edit.h"
#include "core_ggui_popup.h"
#include "core_ggui_progress.h"

#include "core_test_ggui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

namespace
{
// Builds a desktop of six random controls and applies 300 random steps to it, checking the static
// window pointers after each step and the positions at the end of a round. StepExtras picks either
// system input or a child, and hands a child to CallExtraControl, which in turn passes holders to
// CallHolder. A single random engine goes by reference through all of them, so one added or
// removed draw changes everything that follows. Sizes come from this table, which includes zero
// and a negative value; the "% 9" in the helpers must match its length.
const float kExtraSizes[] = {0, 1, 10, 20, 32, 33, 200, 500, -5};

// Walks the whole subtree depth first and stops at the first position that is NaN or infinite;
// sizes are not looked at.
bool Finite(CG_Window* lpWindow)
{
    if (!std::isfinite(lpWindow->GetX()) || !std::isfinite(lpWindow->GetY()))
        return false;
    for (unsigned long i = 0; i < lpWindow->GetNumChildren(); ++i)
        if (!Finite(lpWindow->GetControlFromIndex(i)))
            return false;
    return true;
}

void BuildExtras(CTestGui& kGui, std::mt19937& kRandom)
{
    for (unsigned long i = 0; i < 6; ++i)
    {
        CG_Window* lpChild = nullptr;
        switch (kRandom() % 4)
        {
        case 0: lpChild = kGui.lpDesktop->AddEdit(i); break;
        case 1: lpChild = kGui.lpDesktop->AddProgress(i); break;
        case 2: lpChild = kGui.lpDesktop->AddPopup(i); break;
        default: lpChild = kGui.lpDesktop->AddControlHolder(i); break;
        }
        // C++ leaves the evaluation order of arguments open, so the same seed may give other
        // layouts under another compiler.
        lpChild->SetPosition(static_cast<float>(kRandom() % 700), static_cast<float>(kRandom() % 500),
                             kExtraSizes[kRandom() % 9], kExtraSizes[kRandom() % 9]);
    }
}

void CallHolder(CG_ControlHolder* lpHolder, std::mt19937& kRandom)
{
    // The extra one lets the index fall just past the last child, so a missing panel is tried too,
    // and it avoids a division by zero while the holder is empty.
    CG_Window* lpPanel = lpHolder->GetControlFromIndex(kRandom() % (lpHolder->GetNumChildren() + 1));
    switch (kRandom() % 5)
    {
    case 0: lpHolder->CreatePanel(L"t", SG_RenderData(), SG_RenderData(), nullptr, nullptr); break;
    case 1: lpHolder->AddPanelSlider(lpPanel, L"s", nullptr, nullptr, kRandom() % 5, lpHolder); break;
    case 2: lpHolder->AddPanelButton(lpPanel, L"b", nullptr, kRandom() % 5, nullptr); break;
    case 3:
        // The type is checked before the cast, since the cast itself verifies nothing. The message
        // is then sent by hand, so the holder reacts to a changed title without a click having to
        // hit it.
        if (lpPanel && lpPanel->GetControl(0) && lpPanel->GetControl(0)->GetType() == GuiType_CheckBox)
        {
            CG_CheckBox* lpTitle = static_cast<CG_CheckBox*>(lpPanel->GetControl(0));
            lpTitle->SetPressed(kRandom() % 2);
            lpTitle->SendMessageToParent(Message_DataChanged, 0, nullptr);
        }
        break;
    default:
        lpHolder->SetPanelButtonHeight(kExtraSizes[kRandom() % 9]);
        lpHolder->SetPanelTitleHeight(kExtraSizes[kRandom() % 9]);
        lpHolder->SetSize(kExtraSizes[kRandom() % 9], kExtraSizes[kRandom() % 9]);
        // The result is dropped; the call only has to survive ids from 0 to 4, the range used for
        // the controls added above, whether present or not.
        lpHolder->GetPanelControl(kRandom() % 5);
        break;
    }
}

// Chooses the calls by GetType, which is what makes each static_cast below valid; a new case must
// cast to the class that reports that type.
void CallExtraControl(CG_Window* lpWindow, std::mt19937& kRandom)
{
    switch (lpWindow->GetType())
    {
    case GuiType_Popup:
    {
        CG_Popup* lpPopup = static_cast<CG_Popup*>(lpWindow);
        if (kRandom() % 3 == 0)
        {
            lpPopup->SetCallbackWindow(kRandom() % 2 ? lpPopup->GetParent() : nullptr);
            lpPopup->SetClipRect(TRectangle<float>(0, 0, kExtraSizes[kRandom() % 9], kExtraSizes[kRandom() % 9]));
            lpPopup->SetAlignment(kRandom() % 4);
            lpPopup->Activate();
        }
        // Items are added whether or not the popup was just activated. Ids run from 0 to 3, so
        // duplicates are certain from the fifth item on.
        lpPopup->AddPopupItem(kRandom() % 4, L"item", 0, kRandom() % 3 ? 0xFFFFFFFF : kRandom() % 3);
        break;
    }
    case GuiType_ControlHolder: CallHolder(static_cast<CG_ControlHolder*>(lpWindow), kRandom); break;
    // The new maximum of 1 to 4 may be shorter than the text already in the line.
    case GuiType_Edit: static_cast<CG_Edit*>(lpWindow)->GetInputLine()->SetMaxStringLength(1 + kRandom() % 4); break;
    default: lpWindow->SetSize(kExtraSizes[kRandom() % 9], kExtraSizes[kRandom() % 9]); break;
    }
}

void StepExtras(CTestGui& kGui, std::mt19937& kRandom)
{
    // Index 6 or 7 lies past the six controls built, and removals leave fewer, hence the null
    // checks below.
    CG_Window* lpChild = kGui.lpDesktop->GetControlFromIndex(kRandom() % 8);
    static const unsigned long kKeys[] = {9, 13, 8, 0x25, 0x27, 0x24, 0x23, 0x2E, 'A'};
    switch (kRandom() % 11)
    {
    case 0: kGui.kSystem.PressLMB(); break;
    case 1: kGui.kSystem.ReleaseLMB(); break;
    case 2: kRandom() % 2 ? kGui.kSystem.ScrollMouseUp() : kGui.kSystem.ScrollMouseDown(); break;
    case 3: kGui.kSystem.ProcessKeyboardInput(nullptr, kKeys[kRandom() % 9], 1); break;
    // Half the draws are a plain letter, the others 0 to 39, which mixes control characters with a
    // few printable ones.
    case 4: kGui.kSystem.ProcessKeyboardCharacter(nullptr, kRandom() % 2 ? L'x' : kRandom() % 40); break;
    case 5:
        if (lpChild)
            CallExtraControl(lpChild, kRandom);
        break;
    case 6:
        if (lpChild)
            kRandom() % 2 ? lpChild->ToggleVisible() : lpChild->SetWindowState(kRandom() % 4);
        break;
    case 7:
        // After the removal lpChild may no longer be used, so nothing follows it in this step. The
        // removed window may hold the focus or be under the mouse, which is what the pointer check
        // in the test looks for.
        if (lpChild && kRandom() % 3 == 0)
            kGui.kSystem.GetDesktopWindow()->RemoveControlByAddress(lpChild);
        else if (lpChild)
            lpChild->SetFocusMouseWindow();
        break;
    default:
        // Cases 8 to 10 end up here, so about 3 steps in 11 move the mouse and run a frame; the
        // other calls pile up between frames.
        kGui.kSystem.SetMousePos(static_cast<float>(kRandom() % 900) - 50, static_cast<float>(kRandom() % 700) - 50);
        kGui.Frame(0.05f);
        break;
    }
}
} // namespace

TEST(CGExtrasFuzzTest, RandomInputOnEditsPopupsAndHoldersKeepsTheTreeSound)
{
    // The engine lives outside the loop, so a round depends on the draws of those before it and
    // cannot be replayed alone.
    std::mt19937 kRandom(fuzztest::Seeded(2602));
    for (int iRound = 0; iRound < 100; ++iRound)
    {
        SCOPED_TRACE(iRound);
        CTestGui kGui;
        BuildExtras(kGui, kRandom);
        for (int i = 0; i < 300; ++i)
        {
            StepExtras(kGui, kRandom);
            // Collected anew after each step because windows come and go. The static pointers are
            // only compared with the set, never followed, so a stale one is reported instead of
            // dereferenced.
            std::set<CG_Window*> kAll;
            CollectWindows(kGui.lpDesktop, kAll);
            for (CG_Window* lpStatic : {CG_Window::GetFocusKeyWindow(), CG_Window::GetFocusMouseWindow(),
                                        CG_Window::GetMouseOverWindow()})
                ASSERT_TRUE(lpStatic == nullptr || kAll.count(lpStatic)) << "step " << i;
            kGui.kRecorder.Clear();
        }
        EXPECT_TRUE(Finite(kGui.lpDesktop));
    }
}
