// The text edit under real keys and clicks: text, selection, caret, hint,
// password masking (also on the clipboard) and the Enter notification.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
// Drives a real text edit with mouse and keyboard input and checks its text, caret, pixels,
// clipboard use and notifications. Each test builds its own fixture, so it starts with a new host
// window holding an empty edit and a button. Input is sent first, then messages are pumped, and
// only then is the state read back. Colour checks rely on the white background, the black text and
// the 240 x 26 size set in the constructor.
struct SEditFixture
{
    SEditFixture()
    {
        lpEdit = kHost.lpWindow->AddEdit(6, 0x7901, 0);
        lpEdit->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        lpEdit->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpEdit->SetPosition(20, 20, 240, 26);
        lpOther = kHost.lpWindow->AddButton(7, 0x7A01, 0);
        lpOther->SetPosition(20, 100, 80, 24);
    }
    // A failed ASSERT_TRUE here leaves only this method; the calling test goes on with its next
    // line.
    void Focus()
    {
        Click(CHost::At(lpEdit, 120, 13));
        ASSERT_TRUE(PumpUntil([&]() { return GetFocus() == lpEdit->GetHwnd(); }));
        PumpIdle();
    }
    void Unfocus()
    {
        SetFocus(kHost.Hwnd());
        PumpIdle();
    }
    // Pumps after sending, so the edit has handled the keys before the caller checks it.
    void Keys(const std::function<void()>& kSend)
    {
        kSend();
        PumpIdle(120);
    }
    // Counts exact matches only, so a blended shade is not counted. The loop bounds repeat the
    // size given to SetPosition and must change with it.
    int CountColor(unsigned long dwColor)
    {
        int n = 0;
        HDC hDC = GetDC(lpEdit->GetHwnd());
        for (int y = 0; y < 26; ++y)
            for (int x = 0; x < 240; ++x)
                n += PixelOf(hDC, x, y) == dwColor ? 1 : 0;
        ReleaseDC(lpEdit->GetHwnd(), hDC);
        return n;
    }
    CHost kHost;
    CGui_Edit* lpEdit;
    CGui_Button* lpOther;
};

bool SetClipboard(HWND hOwner, const wchar_t* lpText)
{
    if (!OpenClipboard(hOwner))
        return false;
    // Must come before SetClipboardData: it frees the old contents and makes hOwner the
    // clipboard's owner.
    EmptyClipboard();
    // Includes the terminating null: "SENTINEL" takes (8 + 1) x 2 = 18 bytes.
    size_t dwBytes = (wcslen(lpText) + 1) * sizeof(wchar_t);
    HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, dwBytes);
    memcpy(GlobalLock(hData), lpText, dwBytes);
    GlobalUnlock(hData);
    // Once this succeeds the system owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, hData);
    CloseClipboard();
    return true;
}

// An empty result means the clipboard held no text, while "<closed>" means it could not be opened.
// The handles stay the clipboard's: they are unlocked after copying, never freed.
std::wstring GetClipboard(HWND hOwner)
{
    std::wstring kText;
    if (!OpenClipboard(hOwner))
        return L"<closed>";
    if (HANDLE hData = GetClipboardData(CF_UNICODETEXT))
    {
        kText = static_cast<const wchar_t*>(GlobalLock(hData));
        GlobalUnlock(hData);
    }
    else if (HANDLE hNarrow = GetClipboardData(CF_TEXT))
    {
        const char* lpText = static_cast<const char*>(GlobalLock(hNarrow));
        // Widens byte by byte without a code page, which is right for ASCII text.
        kText.assign(lpText, lpText + strlen(lpText));
        GlobalUnlock(hNarrow);
    }
    CloseClipboard();
    return kText;
}
} // namespace

TEST(GuiEdit, TypingFocusSelectionAndCaret)
{
    SEditFixture f;
    // Empty and focused: the caret waits at (7, height / 2 - 7).
    f.Focus();
    POINT kCaret{};
    GetCaretPos(&kCaret);
    EXPECT_EQ(kCaret.x, 7);
    EXPECT_EQ(kCaret.y, 26 / 2 - 7);
    f.Keys([]() { Type(L"Hello"); });
    EXPECT_STREQ(f.lpEdit->GetText(), L"Hello");

    // Focusing again selects everything; the next key appends.
    f.Unfocus();
    EXPECT_EQ(f.CountColor(Rgb(169, 200, 234)), 0);
    f.Focus();
    // Cursor at 5 and start at 0 span all five characters of "Hello".
    EXPECT_EQ(f.lpEdit->GetEditLine().GetCursorPos(), 5u);
    EXPECT_EQ(f.lpEdit->GetEditLine().GetStartPlacement(), 0u);
    // The selection: filled (169, 200, 234), outlined (51, 153, 255), text white.
    EXPECT_GT(f.CountColor(Rgb(169, 200, 234)), 50);
    EXPECT_GT(f.CountColor(Rgb(51, 153, 255)), 20);
    EXPECT_GT(f.CountColor(Rgb(255, 255, 255)), 0);
    // Its left outline stands one pixel before the first character (x = 5).
    EXPECT_EQ(WindowPixel(f.lpEdit->GetHwnd(), 4, 13), Rgb(51, 153, 255));
    f.Keys([]() { Type(L"X"); });
    EXPECT_STREQ(f.lpEdit->GetText(), L"HelloX");
    EXPECT_EQ(f.CountColor(Rgb(169, 200, 234)), 0);

    // The caret stands behind the last character.
    CGui_Font* lpFont = f.kHost.lpTheme->GetFont(0);
    int iWidth = 0;
    for (const wchar_t* p = L"HelloX"; *p; ++p)
    {
        wchar_t szChar[2] = {*p, 0};
        // Measured one character at a time with the 0x7901 the edit was created with; the caret is
        // expected at the sum of these widths.
        iWidth += TextWidth(lpFont, f.kHost.lpTheme->GetBackDC(), szChar, 0x7901);
    }
    GetCaretPos(&kCaret);
    EXPECT_EQ(kCaret.x, 5 + iWidth);
    f.Keys([]() { Tap(VK_HOME); });
    GetCaretPos(&kCaret);
    // With text present the caret's leftmost place is 5, not the 7 of an empty edit.
    EXPECT_EQ(kCaret.x, 5);
}

TEST(GuiEdit, PasswordHintAndLimits)
{
    SEditFixture f;
    // The reference for masking: a plain edit of the same size and colours showing three literal
    // stars, which "abc" as a password must match pixel for pixel.
    CGui_Edit* lpStars = f.kHost.lpWindow->AddEdit(8, 0x7901, 0);
    lpStars->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    lpStars->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    lpStars->SetPosition(20, 60, 240, 26);
    lpStars->SetText(L"***");
    f.lpEdit->SetText(L"abc");
    f.lpEdit->SetPassword(1);
    f.lpEdit->ForceRedraw();
    lpStars->ForceRedraw();
    int iDiffering = 0, iInk = 0;
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 240; ++x)
        {
            unsigned long a = WindowPixel(f.lpEdit->GetHwnd(), x, y), b = WindowPixel(lpStars->GetHwnd(), x, y);
            iDiffering += a != b ? 1 : 0;
            // Skips the outer three pixels on each side, so a border is not taken for ink. Without
            // any ink, two blank edits would also compare equal.
            iInk += a != 0xFFFFFF && x > 2 && x < 237 && y > 2 && y < 23 ? 1 : 0;
        }
    EXPECT_EQ(iDiffering, 0);
    EXPECT_GT(iInk, 0);

    // The hint shows only while empty and unfocused, in its colour.
    f.lpEdit->SetPassword(0);
    f.lpEdit->SetText(L"");
    f.lpEdit->GetEmptyString() = L"Your name";
    f.lpEdit->SetEmptyColor(CMath_Color(1.0f, 0.0f, 0.0f, 1.0f));
    f.lpEdit->ForceRedraw();
    EXPECT_GT(f.CountColor(Rgb(255, 0, 0)), 10);
    f.Focus();
    EXPECT_EQ(f.CountColor(Rgb(255, 0, 0)), 0);

    // Limits: 0 and 2560 are ignored; typing stops at the limit, SetText does not.
    EXPECT_EQ(f.lpEdit->GetMaxStringLength(), 128u);
    f.lpEdit->SetMaxStringLength(0);
    f.lpEdit->SetMaxStringLength(2560);
    EXPECT_EQ(f.lpEdit->GetMaxStringLength(), 128u);
    f.lpEdit->SetMaxStringLength(2559);
    EXPECT_EQ(f.lpEdit->GetMaxStringLength(), 2559u);
    f.lpEdit->SetMaxStringLength(3);
    // The edit is empty here, so of the six characters only the first three fit.
    f.Keys([]() { Type(L"abcdef"); });
    EXPECT_STREQ(f.lpEdit->GetText(), L"abc");
    f.lpEdit->SetText(L"longer than three");
    EXPECT_STREQ(f.lpEdit->GetText(), L"longer than three");
}

TEST(GuiEdit, PasswordsNeverReachTheClipboard)
{
    SEditFixture f;
    f.lpEdit->SetText(L"secret");
    f.lpEdit->SetPassword(1);
    // Must succeed before the shortcuts are sent, since an unchanged SENTINEL is the proof that
    // nothing was copied.
    ASSERT_TRUE(SetClipboard(f.kHost.Hwnd(), L"SENTINEL"));
    f.Focus();
    f.Keys([]() { Tap('C', true); });
    f.Keys([]() { Tap('X', true); });
    f.Keys([]() { Tap(VK_INSERT, true); });
    EXPECT_EQ(GetClipboard(f.kHost.Hwnd()), L"SENTINEL");
    // Cutting must not delete the text either.
    EXPECT_STREQ(f.lpEdit->GetText(), L"secret");
    // Pasting still works (over the selection that focusing made).
    f.Keys([]() { Tap('V', true); });
    // The paste replaces "secret" whole, unlike a typed character, which in the first test went
    // behind the selected text.
    EXPECT_STREQ(f.lpEdit->GetText(), L"SENTINEL");

    // A plain edit copies its text.
    f.lpEdit->SetPassword(0);
    f.lpEdit->SetText(L"visible");
    f.Keys([]() { Tap('C', true); });
    EXPECT_EQ(GetClipboard(f.kHost.Hwnd()), L"visible");
}

TEST(GuiEdit, EnterNotifiesOnlyTheParentControl)
{
    SEditFixture f;
    CGui_Window* lpOutside = f.kHost.lpSystem->AddWindow(9, GWF_Popup | GWF_Hidden);
    SNotifications kParent, kOutside;
    kParent.Attach(f.kHost.lpWindow);
    kOutside.Attach(lpOutside);
    // Gives the edit a second window to notify, which gets the click but not the change.
    f.lpEdit->SetParentOutside(lpOutside->GetHwnd());
    f.Focus();
    EXPECT_EQ(kParent.Count(GWM_Click), 1); // the focusing click's release
    EXPECT_EQ(kOutside.Count(GWM_Click), 1);
    f.lpEdit->SetText(L"ab");
    f.Keys([]() { Tap(VK_RETURN); });
    // SetText falls within the counted span too, so one notification for Enter leaves none for
    // SetText.
    EXPECT_EQ(kParent.Count(GWM_Changed), 1);
    EXPECT_EQ(kOutside.Count(GWM_Changed), 0);
    EXPECT_STREQ(f.lpEdit->GetText(), L"ab");
    EXPECT_EQ(SendMessageW(f.lpEdit->GetHwnd(), WM_GETDLGCODE, 0, 0), 17);
    // Characters arrive only as keys: WM_CHAR is not handled.
    SendMessageW(f.lpEdit->GetHwnd(), WM_CHAR, L'z', 0);
    EXPECT_STREQ(f.lpEdit->GetText(), L"ab");
}
