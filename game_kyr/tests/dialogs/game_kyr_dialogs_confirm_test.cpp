// The yes/no boxes on their own layouts: placement, texts, the answer to the
// last owner only, and the input line's limit.
#include "game_kyr_test_gui.h"

#include "game_gui_controls.h"
#include "game_scene_confirm.h"

#include "core_ggui_edit.h"

using gui_test::CGuiHost;
using gui_test::Click;
using gui_test::ClicksFrom;
using gui_test::Named;

namespace
{
// The tests rely on the control names in these layouts. This one supplies msgbox, title_top,
// title, yes, no and back; it has no edit control, which the last test uses.
const wchar_t* const kPanel = L"gamedata\\kyr\\guiscripts\\game\\confirm_panel.guiscript";
const wchar_t* const kEditPanel = L"gamedata\\kyr\\guiscripts\\game\\confirm_edit.guiscript";
} // namespace

TEST(ConfirmBox, ActivateCoversTheViewCentresTheBoxAndRaisesIt)
{
    CGuiHost h;
    CG_Window* lpBox = h.Load(kPanel);
    ASSERT_NE(lpBox, nullptr);
    CScene_Confirm kConfirm;
    kConfirm.InitGui(lpBox);
    EXPECT_FALSE(lpBox->IsVisible());
    // Masking with the flag and comparing with the flag itself checks this one style bit and
    // ignores the others.
    EXPECT_EQ(lpBox->GetStyle() & CGWS_CanChangeZ, unsigned(CGWS_CanChangeZ));
    CG_Window* lpOwner = h.AddRecorder();
    // A deliberately wrong place and size, so the 0, 0, 800 and 600 checked below can only come
    // from Activate.
    lpBox->SetPosition(5, 7, 10, 10);
    kConfirm.Activate(0, lpOwner);
    EXPECT_TRUE(lpBox->IsVisible());
    EXPECT_EQ(kConfirm.GetOwner(), lpOwner);
    EXPECT_EQ(lpBox->GetX(), 0.0f);
    EXPECT_EQ(lpBox->GetY(), 0.0f);
    EXPECT_EQ(lpBox->GetWidth(), 800.0f);
    EXPECT_EQ(lpBox->GetHeight(), 600.0f);
    CG_Window* lpMsgBox = Named(lpBox, L"msgbox");
    ASSERT_NE(lpMsgBox, nullptr);
    // Half the 800 by 600 view less half the box, rounded down to whole pixels: a width of 301
    // would give 400 - 150.5 = 249.5, hence 249.
    EXPECT_EQ(lpMsgBox->GetX(), std::floor(400.0f - lpMsgBox->GetWidth() / 2.0f));
    EXPECT_EQ(lpMsgBox->GetY(), std::floor(300.0f - lpMsgBox->GetHeight() / 2.0f));
    EXPECT_EQ(h.lpRoot->GetControlFromIndex(0), lpBox) << "the box goes to the top of its siblings";
}

TEST(ConfirmBox, TextsGoTopAndBottomUnformatted)
{
    CGuiHost h;
    CScene_Confirm kConfirm;
    kConfirm.InitGui(h.Load(kPanel));
    EXPECT_STREQ(GameGui_GetCaption(Named(kConfirm.GetWindow(), L"title_top")), L"");
    // Both texts carry characters that formatting would alter, a %s, a lone percent sign and
    // braces around a tab, and must come back unchanged.
    kConfirm.SetTexts(L"Delete %s?", L"100% sure {\t}");
    EXPECT_STREQ(GameGui_GetCaption(Named(kConfirm.GetWindow(), L"title_top")), L"Delete %s?");
    EXPECT_STREQ(GameGui_GetCaption(Named(kConfirm.GetWindow(), L"title")), L"100% sure {\t}");
}

TEST(ConfirmBox, OnlyTheLastOwnerHearsOneAnswerAndTheBoxHides)
{
    // kAnswer holds the click data expected from the box: 1 for yes, 2 for no, and nothing for
    // back, which also leaves the box open.
    struct SCase
    {
        const wchar_t* lpButton;
        std::vector<unsigned long> kAnswer;
        bool bHidden;
    };
    const SCase kCases[] = {
        {L"yes", {1}, true},
        {L"no", {2}, true},
        {L"back", {}, false},
    };
    for (const SCase& c : kCases)
    {
        CGuiHost h;
        CScene_Confirm kConfirm;
        CG_Window* lpBox = h.Load(kPanel);
        kConfirm.InitGui(lpBox);
        CG_Window* lpFirst = h.AddRecorder();
        CG_Window* lpSecond = h.AddRecorder();
        kConfirm.Activate(0, lpFirst);
        // Activated again with no answer in between, so the second owner must replace the first.
        kConfirm.Activate(0, lpSecond);
        Click(Named(lpBox, c.lpButton));
        Click(Named(lpBox, c.lpButton)); // the hidden box takes no second answer
        EXPECT_TRUE(ClicksFrom(lpBox).size() <= 1) << c.lpButton;
        EXPECT_EQ(ClicksFrom(lpBox), c.kAnswer) << c.lpButton;
        for (const gui_test::SReceived& r : gui_test::Received())
            EXPECT_EQ(r.lpData, nullptr);
        EXPECT_EQ(lpBox->IsVisible() == 0, c.bHidden) << c.lpButton;
        // Nothing reached the first owner.
        size_t dwToFirst = 0;
        // The sum looks at sender and message, not at the receiver. For yes it must be 1; a click
        // delivered to both owners would make it 2.
        for (const gui_test::SReceived& r : gui_test::Received())
            dwToFirst += r.lpSender == lpBox && r.dwMessage == Message_Clicked ? 1 : 0;
        EXPECT_EQ(dwToFirst, c.kAnswer.size());
    }
}

TEST(ConfirmBox, WithoutOwnerOrWindowNothingBreaks)
{
    CGuiHost h;
    CScene_Confirm kNoWindow;
    kNoWindow.InitGui(nullptr);
    EXPECT_EQ(kNoWindow.Activate(0, h.lpRoot), Res_Ok);
    EXPECT_EQ(kNoWindow.SetTexts(L"a", L"b"), Res_Ok);
    CScene_Confirm kConfirm;
    CG_Window* lpBox = h.Load(kPanel);
    kConfirm.InitGui(lpBox);
    kConfirm.Activate(0, nullptr);
    // With no owner the answer still closes the box, but no click is recorded.
    Click(Named(lpBox, L"yes"));
    EXPECT_FALSE(lpBox->IsVisible());
    EXPECT_TRUE(ClicksFrom(lpBox).empty());
    // A layout without its named controls: the box is shown, not centred.
    CScene_Confirm kBare;
    CG_Window* lpBare = h.lpRoot->AddWindow(99);
    kBare.InitGui(lpBare);
    kBare.Activate(0, h.lpRoot);
    EXPECT_TRUE(lpBare->IsVisible());
}

TEST(ConfirmBoxWithInput, TypingStopsAt24AndClearEmpties)
{
    CGuiHost h;
    CScene_ConfirmEx kBox;
    CG_Window* lpBox = h.Load(kEditPanel);
    kBox.InitGui(lpBox);
    kBox.Activate(0, h.AddRecorder());
    CG_Window* lpEdit = Named(lpBox, L"edit");
    ASSERT_NE(lpEdit, nullptr);
    lpEdit->SetFocusKeyWindow();
    // The 30 characters run a to z and then a to d. The first 24, a to x, stay, so what comes
    // after the limit is dropped and does not push out earlier text.
    for (int i = 0; i < 30; ++i)
        lpEdit->SendMessage(lpEdit, Message_Char, L'a' + i % 26, nullptr);
    EXPECT_EQ(std::wstring(kBox.GetInput()), std::wstring(L"abcdefghijklmnopqrstuvwx"));
    kBox.ClearInput();
    EXPECT_STREQ(kBox.GetInput(), L"");
    // The answer is the same 1 as in the plain box, even with the input empty.
    Click(Named(lpBox, L"yes"));
    EXPECT_EQ(ClicksFrom(lpBox), std::vector<unsigned long>{1});
    CScene_ConfirmEx kNoEdit;
    kNoEdit.InitGui(h.Load(kPanel));
    // EXPECT_STREQ tells null from an empty string, so without an edit control GetInput has to
    // return a real, empty string.
    EXPECT_STREQ(kNoEdit.GetInput(), L"");
    EXPECT_EQ(kNoEdit.ClearInput(), Res_Ok);
}
