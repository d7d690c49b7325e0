/*
 * Checks a ring of console lines and a single edit line driven by key codes, typed characters and
 * the clipboard. Modifier keys are not passed to the edit line as arguments; they are set in the
 * thread's keyboard state for as long as a guard object lives. Key codes go through
 * ProcessKeyInput and text through ProcessCharacterInput. Cursor position, selection start and
 * length limit are the state that links one key to the next.
 */
#include <windows.h>

#include "core_system_console.h"

#include <gtest/gtest.h>

#include <string>

TEST(ConsoleTest, RingKeepsTheLast256Lines)
{
    auto* lpConsole = new CSys_Console;
    for (int i = 1; i <= 300; ++i)
        lpConsole->Write(static_cast<unsigned long>(i), L"line %d", i);
    EXPECT_STREQ(lpConsole->GetLine(0), L"line 300");
    EXPECT_STREQ(lpConsole->GetLine(255), L"line 45");
    EXPECT_EQ(lpConsole->GetColor(0), 300u);
    EXPECT_EQ(lpConsole->GetLineColor(255), 45u);
    EXPECT_STREQ(lpConsole->GetLine(1000), L"line 45"); // beyond the ring: the oldest kept

    lpConsole->Write(7, L"%d%%", 100); // formatted once, stored as it stands
    EXPECT_STREQ(lpConsole->GetLine(0), L"100%");
    EXPECT_EQ(lpConsole->Clear(), Res_Ok);
    EXPECT_STREQ(lpConsole->GetLine(0), L"");
    lpConsole->Write(1, L"after");
    EXPECT_STREQ(lpConsole->GetLine(0), L"after");
    // The lines from before Clear must not show up again behind a new one.
    EXPECT_STREQ(lpConsole->GetLine(1), L"");

    std::wstring kLong(5000, L'q');
    lpConsole->Write(1, L"%s", kLong.c_str());
    // A longer text is cut to 4095 characters and still stored.
    EXPECT_EQ(wcslen(lpConsole->GetLine(0)), 4095u);
    delete lpConsole;
}

namespace
{
// Holds the given modifier keys down in this thread's keyboard state.
struct SModifiers
{
    // The high bit, 0x80, marks a key as down. Both the general and the left-hand code are set, so
    // a query for either one sees the key held.
    SModifiers(bool bCtrl, bool bShift)
    {
        BYTE kState[256] = {};
        if (bCtrl)
            kState[VK_CONTROL] = kState[VK_LCONTROL] = 0x80;
        if (bShift)
            kState[VK_SHIFT] = kState[VK_LSHIFT] = 0x80;
        SetKeyboardState(kState);
    }
    // Releases all keys, and does not bring back the state from before the constructor. Guards
    // should therefore not be nested.
    ~SModifiers()
    {
        BYTE kState[256] = {};
        SetKeyboardState(kState);
    }
};

void Key(CSys_EditLine& kLine, unsigned long dwKey, bool bCtrl = false, bool bShift = false)
{
    // Must be a named object: an unnamed temporary would be destroyed at the end of its statement,
    // and the modifiers would be up again before the key is handled.
    SModifiers kHeld(bCtrl, bShift);
    kLine.ProcessKeyInput(nullptr, dwKey, 1, 0);
}
} // namespace

TEST(EditLineTest, EditingTable)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        unsigned long cursor;
        unsigned long key;
        bool ctrl, shift;
        const wchar_t* expect;
        unsigned long expectCursor;
    };
    // In the first row the word "map" and the blank before it go, which takes the cursor from 8 to
    // 4. Trailing blanks count as a step of their own, so the second row stops at 8. Ctrl+Right
    // skips the rest of the word and both blanks, from 0 to 3.
    const Case cases[] = {
        {"ctrl+backspace removes the word and its blank", L"load map", 8, VK_BACK, true, false, L"load", 4},
        {"ctrl+backspace over trailing blanks only", L"load map  ", 10, VK_BACK, true, false, L"load map", 8},
        {"backspace", L"abc", 2, VK_BACK, false, false, L"ac", 1},
        {"delete", L"abc", 1, VK_DELETE, false, false, L"ac", 1},
        {"delete at end", L"abc", 3, VK_DELETE, false, false, L"abc", 3},
        {"ctrl+right jumps to next word", L"a  b", 0, VK_RIGHT, true, false, L"a  b", 3},
        {"ctrl+left jumps to word start", L"one two", 7, VK_LEFT, true, false, L"one two", 4},
        {"end", L"abc", 0, VK_END, false, false, L"abc", 3},
        {"enter does nothing", L"abc", 1, VK_RETURN, false, false, L"abc", 1},
    };
    for (const Case& c : cases)
    {
        CSys_EditLine kLine;
        // Passing the text through %s keeps a percent sign in a table entry from being read as a
        // format.
        kLine.Write(1, L"%s", c.text);
        kLine.SetCursorPos(c.cursor);
        Key(kLine, c.key, c.ctrl, c.shift);
        EXPECT_STREQ(kLine.Get(), c.expect) << c.name;
        EXPECT_EQ(kLine.GetCursorPos(), c.expectCursor) << c.name;
    }
}

TEST(EditLineTest, CtrlBackspaceTwiceOverTrailingBlanks)
{
    // The first removes only the two blanks, the second "map" and its blank.
    CSys_EditLine kLine;
    // Write leaves the cursor at the end of the text, which the two key presses rely on.
    kLine.Write(1, L"load map  ");
    Key(kLine, VK_BACK, true);
    EXPECT_STREQ(kLine.Get(), L"load map");
    Key(kLine, VK_BACK, true);
    EXPECT_STREQ(kLine.Get(), L"load");
}

TEST(EditLineTest, FullLineIgnoresMovesButNotDeletes)
{
    CSys_EditLine kLine;
    kLine.SetMaxStringLength(10);
    kLine.Write(1, L"0123456789");
    // With 10 of 10 characters in the line, Left and Home leave the cursor where it is. Backspace
    // still works, and once it has made room the cursor can be moved again.
    Key(kLine, VK_LEFT);
    Key(kLine, VK_HOME);
    EXPECT_EQ(kLine.GetCursorPos(), 10u);
    Key(kLine, VK_BACK);
    EXPECT_STREQ(kLine.Get(), L"012345678");
    kLine.SetCursorPos(0);
    Key(kLine, VK_DELETE);
    EXPECT_STREQ(kLine.Get(), L"12345678");
    // Eight characters are left, so x and y fill the line to its limit of 10.
    EXPECT_EQ(kLine.ProcessCharacterInput(nullptr, L'x', 1), Res_Ok);
    EXPECT_EQ(kLine.ProcessCharacterInput(nullptr, L'y', 1), Res_Ok);
    EXPECT_EQ(kLine.ProcessCharacterInput(nullptr, L'z', 1), Res_Ok); // refused quietly: full
    EXPECT_EQ(kLine.StrLen(), 10u);
    // Limits of 0 and 3000 are both ignored, and the old limit stays in force.
    kLine.SetMaxStringLength(0);
    kLine.SetMaxStringLength(3000);
    EXPECT_EQ(kLine.GetMaxStringLength(), 10u);
}

TEST(EditLineTest, ShiftHomeKeepsTheSelectionStart)
{
    CSys_EditLine kLine;
    for (wchar_t c : {L'a', L'b', L'c'})
        kLine.ProcessCharacterInput(nullptr, c, 1);
    Key(kLine, VK_HOME, false, true);
    EXPECT_EQ(kLine.GetCursorPos(), 0u);
    // The selection starts where the cursor stood before Shift+Home, and stays there while Shift
    // is held.
    EXPECT_EQ(kLine.GetStartPlacement(), 3u);
    Key(kLine, VK_RIGHT, false, true);
    EXPECT_EQ(kLine.GetCursorPos(), 1u);
    EXPECT_EQ(kLine.GetStartPlacement(), 3u);
    Key(kLine, VK_RIGHT);
    // Without Shift the cursor goes from 1 to 2 and the start follows it, which ends the
    // selection.
    EXPECT_EQ(kLine.GetStartPlacement(), 2u);
}

TEST(EditLineTest, RemoveLastWordAndEdges)
{
    CSys_EditLine kLine;
    EXPECT_EQ(kLine.GetStartPlacement(), CSys_EditLine::NoPlacement);
    EXPECT_EQ(kLine.RemoveLastWord(), Res_Error);
    EXPECT_EQ(kLine.RemoveChar(), Res_Error);
    EXPECT_EQ(kLine.MoveCursorLeft(), Res_Error);
    kLine.Write(1, L"say hello world");
    EXPECT_EQ(kLine.RemoveLastWord(), Res_Ok);
    EXPECT_STREQ(kLine.Get(), L"say hello");
    EXPECT_EQ(kLine.GetCursorPos(), 9u);
    // Write replaces the old text. A single word has no blank before it, so removing it empties
    // the line.
    kLine.Write(1, L"single");
    kLine.RemoveLastWord();
    EXPECT_STREQ(kLine.Get(), L"");
    EXPECT_EQ(kLine.IsAtEnd(), 1);
}

TEST(EditLineTest, ClipboardCopyAndPasteTakesLongTextWhole)
{
    // The clipboard keys are given a real window, unlike the null handle that the Key helper
    // passes.
    HWND hWnd = CreateWindowW(L"STATIC", L"clip", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hWnd, nullptr);
    CSys_EditLine kSource;
    std::wstring kLong(300, L'k');
    kSource.Write(1, L"%s", kLong.c_str());
    {
        // The guard's block ends before the paste, which presses Ctrl again with a guard of its
        // own.
        SModifiers kHeld(true, false);
        kSource.ProcessKeyInput(hWnd, 'C', 1, 0);
    }
    CSys_EditLine kTarget; // limited to 128
    {
        SModifiers kHeld(true, false);
        kTarget.ProcessKeyInput(hWnd, 'V', 1, 0);
    }
    // The limit that stops typed characters does not cut a paste: all 300 arrive. The cursor ends
    // up behind them and no selection is started.
    EXPECT_EQ(kTarget.StrLen(), 300u);
    EXPECT_EQ(kTarget.GetCursorPos(), 300u);
    EXPECT_EQ(kTarget.GetStartPlacement(), CSys_EditLine::NoPlacement);
    DestroyWindow(hWnd);
}
