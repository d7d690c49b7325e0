// The edit field: focus, characters up to the maximum length, the keys of a
// full line, Enter and Tab, and what it keeps for the renderer.
#include "core_ggui_edit.h"

#include "core_test_ggui.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace
{
// Drives an edit field only through the mouse and keyboard entry points of the GUI system, then
// reads the outcome from the field's own line and from the recorded window messages. The fixture
// puts one edit into a form and clicks it, so the edit holds the key focus before a test body
// starts. Key and Type name no window; what they send lands in whichever window has the focus, so
// a test that moves the focus also redirects its later input.
class EditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The edit covers x 10 to 210 and y 10 to 34 of the form, so the click at 20, 20 falls
        // inside it and gives it the focus.
        lpForm = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"form", 0, 0, 400, 300);
        lpEdit = CTestGui::Place(lpForm->AddEdit(2), L"edit", 10, 10, 200, 24);
        kGui.Click(20, 20);
    }
    void Key(unsigned long dwKey) { kGui.kSystem.ProcessKeyboardInput(nullptr, dwKey, 1); }
    void Type(const std::wstring& kText)
    {
        for (wchar_t c : kText)
            kGui.kSystem.ProcessKeyboardCharacter(nullptr, c);
    }
    CSys_EditLine* Line() { return lpEdit->GetInputLine(); }

    CTestGui kGui;
    CG_Window* lpForm = nullptr;
    CG_Edit* lpEdit = nullptr;
};
} // namespace

TEST_F(EditTest, AReleaseTakesTheKeyFocusAndCharactersGoToTheCursor)
{
    ASSERT_EQ(CG_Window::GetFocusKeyWindow(), lpEdit);
    EXPECT_EQ(lpEdit->GetType(), static_cast<unsigned long>(GuiType_Edit));
    EXPECT_EQ(lpEdit->GetStyle(), static_cast<unsigned long>(CGWS_TabStop));
    EXPECT_EQ(lpForm->GetEdit(2), lpEdit);
    for (unsigned long dwMessage : {Message_LButtonDown, Message_LButtonUp, Message_Notify})
        EXPECT_EQ(kGui.kRecorder.Count(lpForm, dwMessage), 0) << "the click is consumed: " << dwMessage;
    // After "helo" the cursor is at 4; Left puts it at 3, before the "o", so the new "l" is
    // inserted there and not appended.
    Type(L"helo");
    Key(VK_LEFT);
    Type(L"l");
    EXPECT_STREQ(Line()->Get(), L"hello");
    // Enter, control characters and characters outside the 16-bit range are not text.
    kGui.kSystem.ProcessKeyboardCharacter(nullptr, 13);
    // Code 8 is ignored as a character, while VK_BACK below does erase: deleting belongs to the
    // key path alone.
    kGui.kSystem.ProcessKeyboardCharacter(nullptr, 8);
    kGui.kSystem.ProcessKeyboardCharacter(nullptr, 31);
    kGui.kSystem.ProcessKeyboardCharacter(nullptr, 0x1F600);
    EXPECT_STREQ(Line()->Get(), L"hello");
    // The cursor stands at 4, behind the second "l", so Backspace leaves "helo"; Home and Delete
    // then remove the "h".
    Key(VK_BACK);
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_STREQ(Line()->Get(), L"elo");
    // Typing and erasing do not notify the parent; the form hears of the text on Enter, as a later
    // test checks.
    EXPECT_EQ(kGui.kRecorder.Count(lpForm, Message_DataChanged), 0);
}

TEST_F(EditTest, AFullLineIgnoresCharactersButTakesBackspaceAndCursorKeys)
{
    EXPECT_EQ(Line()->GetMaxStringLength(), 128u);
    Type(std::wstring(130, L'a'));
    ASSERT_EQ(Line()->StrLen(), 128u);
    struct
    {
        // The moves run in sequence, each from the cursor the one before left. The first starts at
        // 128, and the last shows that Right stops at the end.
        unsigned long dwKey;
        unsigned long dwCursor;
    } kMoves[] = {{VK_LEFT, 127}, {VK_LEFT, 126}, {VK_HOME, 0}, {VK_RIGHT, 1}, {VK_END, 128}, {VK_RIGHT, 128}};
    for (const auto& kMove : kMoves)
    {
        Key(kMove.dwKey);
        EXPECT_EQ(Line()->GetCursorPos(), kMove.dwCursor) << "key " << kMove.dwKey;
        EXPECT_EQ(Line()->GetStartPlacement(), kMove.dwCursor) << "no selection without Shift";
    }
    // The "b" is dropped at 128 characters. Backspace makes room for one, so of "bc" only "b" goes
    // in, and positions 126 and 127 read "ab".
    Type(L"b");
    EXPECT_EQ(Line()->StrLen(), 128u);
    Key(VK_BACK);
    EXPECT_EQ(Line()->StrLen(), 127u);
    Type(L"bc");
    EXPECT_EQ(Line()->StrLen(), 128u);
    EXPECT_EQ(std::wstring(Line()->Get()).substr(126), L"ab");
    // A shorter maximum, as a spell name uses.
    Line()->SetMaxStringLength(25);
    // Emptied first, so the 25 counted below all come from the 30 typed under the new maximum.
    Line()->Clear();
    Type(std::wstring(30, L'x'));
    EXPECT_EQ(Line()->StrLen(), 25u);
}

TEST_F(EditTest, EnterGivesTheFocusUpAndTabMovesIt)
{
    CG_Edit* lpNext = CTestGui::Place(lpForm->AddEdit(3), L"next", 10, 40, 200, 24);
    Type(L"x");
    Key(VK_TAB);
    EXPECT_EQ(CG_Window::GetFocusKeyWindow(), lpNext);
    EXPECT_STREQ(Line()->Get(), L"x");
    Key(VK_TAB);
    EXPECT_EQ(CG_Window::GetFocusKeyWindow(), lpEdit) << "round to the first tab stop";
    // The Tabs above moved the focus too; clearing makes the counts below belong to Enter alone.
    kGui.kRecorder.Clear();
    Key(VK_RETURN);
    EXPECT_EQ(CG_Window::GetFocusKeyWindow(), nullptr);
    EXPECT_EQ(kGui.kRecorder.Count(lpEdit, Message_KeyFocusLost), 1);
    std::vector<CTestGuiRecorder::SRecord> kChanged = kGui.kRecorder.Of(Message_DataChanged);
    ASSERT_EQ(kChanged.size(), 1u);
    EXPECT_EQ(kChanged[0].lpReceiver, lpForm);
    EXPECT_EQ(kChanged[0].lpSender, lpEdit);
    EXPECT_STREQ(Line()->Get(), L"x");
}

TEST_F(EditTest, KeepsTheRenderersSettings)
{
    EXPECT_EQ(lpEdit->GetFont(), nullptr);
    EXPECT_NE(lpEdit->GetText(), nullptr);
    EXPECT_EQ(lpEdit->GetText()->GetNumGlyphs(), 0u);
    // The getter returns by value, so edits to kData reach the field only through
    // SetFormattedTextData.
    SFormattedTextData kData = lpEdit->GetFormattedTextData();
    EXPECT_EQ(kData.dwIndentLines, 1u);
    kData.fBorderLeft = 4;
    kData.dwFlags = 0x10;
    EXPECT_EQ(lpEdit->GetFormattedTextData().fBorderLeft, 0.0f) << "a copy";
    lpEdit->SetFormattedTextData(kData);
    EXPECT_EQ(lpEdit->GetFormattedTextData().fBorderLeft, 4.0f);
    EXPECT_EQ(lpEdit->GetFormattedTextData().dwFlags, 0x10u);
    // Any non-null address will do here, as the pointer is only stored and compared.
    CGraphics_Font* lpFont = reinterpret_cast<CGraphics_Font*>(&kData);
    lpEdit->SetFont(lpFont);
    EXPECT_EQ(lpEdit->GetFont(), lpFont);
    lpEdit->GetEmptyString().Write(L"%s", L"name your spell");
    EXPECT_STREQ(lpEdit->GetEmptyString().Get(), L"name your spell");
    EXPECT_EQ(lpEdit->Create(), Res_Ok);
}
