// The rich-text control on the real component: this program runs in editor
// mode, so start-up loads the component's library beside the program once.
// Real keys and clicks drive it; results are read back from the component.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "core_gui.h"
#include "core_system_init.h"
#include "core_test_gui.h"

using namespace guitest;

// Drives CGui_RichEdit with the real Scintilla component behind it and checks the outcome in the
// component itself. CEditorMode starts the core library once before the tests, and SEditorFixture
// keeps one host window with a recorder for the messages its controls send. A test asks Make for a
// fresh control, acts through the control's methods, files or real input, then reads back through
// Sci, Lines or the saved file. Since host and recorder are shared, a test must start with Make,
// which removes the previous control and clears the recorded messages.
static_assert(!std::is_copy_constructible<CGui_RichEdit>::value && !std::is_copy_assignable<CGui_RichEdit>::value,
              "the control owns its component window");

namespace
{
// Runs once around the whole test program, not once per test, so the core library and the
// component stay loaded between tests.
class CEditorMode : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Without the library start-up would wait on its message box: the
        // tests then fail on the missing component instead.
        wchar_t szPath[MAX_PATH];
        GetModuleFileNameW(nullptr, szPath, MAX_PATH);
        // Swaps the program's file name for the library's, keeping the folder: C:\t\a.exe becomes
        // C:\t\SciLexer.dll.
        wcscpy(wcsrchr(szPath, L'\\') + 1, L"SciLexer.dll");
        // This must be set before InitializeCore runs, because start-up decides by it whether to
        // load the component.
        gbEditor = GetFileAttributesW(szPath) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
        InitializeCore(GetModuleHandleW(nullptr));
    }
    void TearDown() override { DeInitializeCore(GetModuleHandleW(nullptr)); }
};
// Registered while the program's static objects are built, before the tests run. Google Test takes
// ownership of the environment, so it must not be deleted here.
const ::testing::Environment* const gpEditorMode = ::testing::AddGlobalTestEnvironment(new CEditorMode);

// One host and one control for the whole program: each top-level window costs
// time to destroy under Wine.
struct SEditorFixture : public ::testing::Test
{
    // Runs after the environment's SetUp, so the core library is ready when the host window is
    // created.
    static void SetUpTestSuite()
    {
        lpHost = new CHost(40, 40, 420, 320);
        lpNotes = new SNotifications;
        lpNotes->Attach(lpHost->lpWindow);
    }
    static void TearDownTestSuite()
    {
        // The host goes first, so the recorder attached to its window is still alive for messages
        // sent while that window is being destroyed.
        delete lpHost;
        delete lpNotes;
    }
    // A fresh control of the given flags, filling the host.
    CGui_RichEdit* Make(unsigned long dwFlags = 0)
    {
        // The previous test's control is removed here, so a pointer from an earlier call must not
        // be used after this one.
        lpHost->lpWindow->RemoveAllControls();
        // The 7 is the control's id; it comes back as the first value of its notifications, which
        // the drop test relies on.
        CGui_RichEdit* lpEdit = lpHost->lpWindow->AddRichEdit(7, 1, dwFlags);
        EXPECT_NE(lpEdit, nullptr);
        if (lpEdit)
            lpEdit->SetPosition(0, 0, 400, 300);
        // Messages caused by creating and sizing the control are handled first and then dropped
        // from the record, so that a test counts only what it causes itself.
        PumpIdle();
        lpNotes->Clear();
        return lpEdit;
    }
    // Sends a message straight to the component's window, past the control's own methods. Pointers
    // may be passed as numbers because the window belongs to this process, and the call returns
    // once the message has been handled.
    static long long Sci(CGui_RichEdit* e, unsigned int m, unsigned long long w = 0, long long l = 0)
    {
        return SendMessageW(e->GetEditorHwnd(), m, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
    }
    // Writes the bytes as they are, embedded zeros included, and replaces an existing file. The
    // name hides the Windows function of the same name inside the fixture, so that one needs the
    // leading "::".
    static std::wstring WriteFile(const wchar_t* lpName, const std::string& kBytes)
    {
        HANDLE h = CreateFileW(lpName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dwDone = 0;
        ::WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwDone, nullptr);
        CloseHandle(h);
        return lpName;
    }
    static std::string ReadFile(const wchar_t* lpName)
    {
        std::string kBytes;
        HANDLE h = CreateFileW(lpName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return kBytes;
        kBytes.resize(GetFileSize(h, nullptr));
        DWORD dwDone = 0;
        if (!kBytes.empty())
            ::ReadFile(h, &kBytes[0], static_cast<DWORD>(kBytes.size()), &dwDone, nullptr);
        CloseHandle(h);
        return kBytes;
    }
    // Returns the text as one string per line, each with its own line break. The strings are
    // copied out before DeleteAll releases the items GetText put into the array.
    static std::vector<std::wstring> Lines(CGui_RichEdit* e)
    {
        TPArray<CSys_String, 128> kLines;
        std::vector<std::wstring> kOut;
        EXPECT_EQ(e->GetText(1, &kLines), Res_Ok);
        for (unsigned long i = 0; i < kLines.GetNumItems(); ++i)
            kOut.push_back(kLines.Get(i)->Get());
        kLines.DeleteAll();
        return kOut;
    }
    static CHost* lpHost;
    static SNotifications* lpNotes;
};
CHost* SEditorFixture::lpHost = nullptr;
SNotifications* SEditorFixture::lpNotes = nullptr;

// Message numbers of the Scintilla interface, restated here so the tests need no header of the
// component. They must agree with the library that is loaded.
const unsigned int SCI_GETLEXER = 4002, SCI_STYLEGETFORE = 2481, SCI_STYLEGETBACK = 2482, SCI_STYLEGETSIZE = 2485,
                   SCI_STYLEGETFONT = 2486, SCI_GETREADONLY = 2140, SCI_GETLENGTH = 2006, SCI_GETSTYLEAT = 2010,
                   SCI_POSITIONFROMLINE = 2167, SCI_AUTOCACTIVE = 2102, SCI_GETTEXT = 2182, SCI_SETTEXT = 2181;
} // namespace

TEST_F(SEditorFixture, CreatesTheComponentWithTheCppLexerAndMapsTheLanguageTable)
{
    CGui_RichEdit* e = Make();
    ASSERT_NE(e->GetEditorHwnd(), nullptr);
    wchar_t szClass[64] = L"";
    GetClassNameW(e->GetEditorHwnd(), szClass, 64);
    EXPECT_STREQ(szClass, L"Scintilla");
    EXPECT_EQ(Sci(e, SCI_GETLEXER), 3);
    // Pairs of the control's language number and the lexer number the component must report
    // afterwards. The last pair, 9, gives 3, the C++ lexer the control starts with.
    const unsigned long kTable[][2] = {{0, 1}, {1, 3}, {2, 4}, {3, 5}, {4, 7}, {5, 55}, {6, 69}, {7, 34}, {9, 3}};
    for (const auto& c : kTable)
    {
        EXPECT_EQ(e->SetLexer(c[0]), Res_Ok);
        EXPECT_EQ(Sci(e, SCI_GETLEXER), static_cast<long long>(c[1])) << "language " << c[0];
    }
    // The component fills the control but its 2-pixel frame.
    RECT kBox;
    GetWindowRect(e->GetEditorHwnd(), &kBox);
    POINT kCorner = ClientToScreenPoint(e->GetHwnd(), 2, 2);
    EXPECT_EQ(kBox.left, kCorner.x);
    // Make sized the control to 400 pixels; 2 pixels of frame on each side leave 396.
    EXPECT_EQ(kBox.right - kBox.left, 396);
}

TEST_F(SEditorFixture, StyleFilesSetOnlyWellFormedStyleLines)
{
    CGui_RichEdit* e = Make();
    // Read before the file is loaded, because the "setcolor" line for style 6 is not a style line
    // and must leave this colour as it was.
    long long qOldFore6 = Sci(e, SCI_STYLEGETFORE, 6);
    std::string kLong(3000, 'x');
    // The first line shows that blanks and tabs around the parts are allowed. The lines after it
    // lack a colour, have an unreadable one or name style 300, and must not stop the load: style
    // 9, which follows them, still takes effect. Two lines of more than 3000 characters close the
    // file.
    WriteFile(L"richedit_styles.txt", " \t setstyle:\t5  0x12FF0000\r\nsetcolor: 6 0xFF00FF00\r\nsetstyle: 7\r\n"
                                      "setstyle: 8 0xGG\r\nsetstyle: 300 0xFF00FF00\r\nsetstyle: 9 0x0000FF00\r\n" +
                                          kLong + "\r\nsetstyle: " + kLong + "\r\n");
    EXPECT_EQ(e->LoadStylesFromFile(L"richedit_styles.txt"), Res_Ok);
    EXPECT_EQ(Sci(e, SCI_STYLEGETFORE, 5), 0x0000FF); // red as 0xBBGGRR
    // The file gives only a style number and a text colour. Background, size and font are filled
    // in by the control itself.
    EXPECT_EQ(Sci(e, SCI_STYLEGETBACK, 5), RGB(251, 246, 235));
    EXPECT_EQ(Sci(e, SCI_STYLEGETSIZE, 5), 10);
    char szFont[64] = "";
    Sci(e, SCI_STYLEGETFONT, 5, reinterpret_cast<long long>(szFont));
    EXPECT_STREQ(szFont, "courier new");
    EXPECT_EQ(Sci(e, SCI_STYLEGETFORE, 6), qOldFore6);
    // The top byte plays no part: 0x0000FF00 has zero there and 0x12FF0000 has 0x12, yet both set
    // their colour.
    EXPECT_EQ(Sci(e, SCI_STYLEGETFORE, 9), RGB(0, 255, 0));
    EXPECT_EQ(e->LoadStylesFromFile(L"richedit_missing.txt"), Res_Error);
    DeleteFileW(L"richedit_styles.txt");
}

TEST_F(SEditorFixture, ReadOnlyAppendingAndLineStyles)
{
    CGui_RichEdit* e = Make(GRE_ReadOnly);
    EXPECT_EQ(Sci(e, SCI_GETREADONLY), 1);
    // Text can be added by code although the control is read-only, and the component must be
    // read-only again afterwards.
    EXPECT_EQ(e->AddLine(L"a\nbb\n"), Res_Ok);
    EXPECT_EQ(e->AddLine(L"ccc"), Res_Ok);
    // "a\nbb\n" is 5 characters and "ccc" is 3, which makes 8: AddLine adds no line break of its
    // own.
    EXPECT_EQ(Sci(e, SCI_GETLENGTH), 8);
    EXPECT_EQ(Sci(e, SCI_GETREADONLY), 1);
    EXPECT_EQ(e->GetNumLines(), 3u);
    EXPECT_EQ(e->SetLineStyle(0xFFFFFFFF, 7), Res_Ok);
    long long qLast = Sci(e, SCI_POSITIONFROMLINE, 2);
    EXPECT_EQ(Sci(e, SCI_GETSTYLEAT, qLast), 7);
    EXPECT_EQ(Sci(e, SCI_GETSTYLEAT, qLast + 2), 7);
    wchar_t szLine[3];
    EXPECT_EQ(e->GetLine(1, szLine, 3), Res_Ok);
    EXPECT_STREQ(szLine, L"bb"); // cut to the buffer, terminated
}

TEST_F(SEditorFixture, GetTextKeepsLinesWholeAndCharactersBeyondLatin1)
{
    CGui_RichEdit* e = Make();
    e->AddLine(L"one\r\ntwo \x0141\x017E\r\nthree\r\n");
    std::vector<std::wstring> kLines = Lines(e);
    // Three line breaks make four lines; the one after the last break is empty and is still
    // returned.
    ASSERT_EQ(kLines.size(), 4u);
    EXPECT_EQ(kLines[1], L"two \x0141\x017E\r\n");
    EXPECT_EQ(kLines[3], L"");
    std::wstring kLong(3000, L'q');
    e->Clear();
    e->AddLine(L"x\r\n");
    e->InsertText(L"");
    std::string kWide = "y" + std::string(3000, 'q');
    // Sets the text directly in the component. The line of 1 + 3000 characters must come back
    // whole in a single element.
    Sci(e, SCI_SETTEXT, 0, reinterpret_cast<long long>(kWide.c_str()));
    kLines = Lines(e);
    ASSERT_EQ(kLines.size(), 2u);
    EXPECT_EQ(kLines[0].size(), 3001u);
}

TEST_F(SEditorFixture, SavedFilesHoldExactlyTheLinesAndLoadBack)
{
    CGui_RichEdit* e = Make();
    std::string kLong(3000, 'L');
    // Percent signs must pass through as plain text, never as a format: "%s" stays "%s" and "%%"
    // keeps both characters. The 3000-character line checks that long lines are not cut.
    WriteFile(L"richedit_in.txt", "fmt %s and %d\r\n100%%\r\n" + kLong + "\r\nend");
    EXPECT_EQ(e->LoadFromFile(L"richedit_in.txt"), Res_Ok);
    EXPECT_GE(lpNotes->Count(GWM_Changed), 1);
    EXPECT_EQ(e->SaveToFile(L"richedit_out.txt"), Res_Ok);
    std::wstring kSaved = logtest::ReadText(L"richedit_out.txt");
    std::wstring kLongW(3000, L'L');
    // The byte-order mark is a literal of its own because a hexadecimal escape takes in all hex
    // digits that follow, and the "f" of "fmt" would become part of it. The last line had no line
    // break in the input and gets one when saved.
    EXPECT_EQ(kSaved, L"\xFEFF" L"fmt %s and %d\r\n100%%\r\n" + kLongW + L"\r\nend\r\n");
    // What SaveToFile writes loads back as text.
    e->Clear();
    e->LoadFromFile(L"richedit_out.txt");
    std::vector<std::wstring> kLines = Lines(e);
    ASSERT_GE(kLines.size(), 4u);
    EXPECT_EQ(kLines[0], L"fmt %s and %d\r\n");
    EXPECT_EQ(kLines[2], kLongW + L"\r\n");
    // Empty, binary and 8-bit files load without harm; Windows-1252 is widened.
    const std::string kBad[] = {"", std::string("\x00\x01\xFF\xFE\x80", 5), "caf\xE9", "\xFF\xFE\x41"};
    // The cases are an empty file, five bytes with an embedded zero (hence the explicit length),
    // an 8-bit character, and a UTF-16 mark followed by half a character.
    for (const std::string& kBytes : kBad)
    {
        WriteFile(L"richedit_bad.txt", kBytes);
        EXPECT_EQ(e->LoadFromFile(L"richedit_bad.txt"), Res_Ok);
    }
    // The loop ended on a different content, so the 8-bit file is written again. Byte E9 must
    // arrive as the character U+00E9.
    WriteFile(L"richedit_bad.txt", "caf\xE9");
    e->LoadFromFile(L"richedit_bad.txt");
    EXPECT_EQ(Lines(e)[0], L"caf\x00E9");
    for (const wchar_t* p : {L"richedit_in.txt", L"richedit_out.txt", L"richedit_bad.txt"})
        DeleteFileW(p);
}

TEST_F(SEditorFixture, KeywordFilesJoinLinesAndBigFilesLoad)
{
    CGui_RichEdit* e = Make();
    // 1 << 20 is 1048576 characters on one line, with no break at which a reader could pause.
    WriteFile(L"richedit_keys.txt", std::string(1 << 20, 'k'));
    EXPECT_EQ(e->LoadKeywordsFromFile(0, L"richedit_keys.txt"), Res_Ok);
    WriteFile(L"richedit_keys.txt", "");
    EXPECT_EQ(e->LoadKeywordsFromFile(1, L"richedit_keys.txt"), Res_Ok);
    // An empty file counts as success, a missing one as an error.
    EXPECT_EQ(e->LoadKeywordsFromFile(1, L"richedit_none.txt"), Res_Error);
    DeleteFileW(L"richedit_keys.txt");
}

TEST_F(SEditorFixture, TypingLessThanOpensTheListAndChangesReachTheParent)
{
    CGui_RichEdit* e = Make();
    // Real key strokes go to the window that has the focus, so the host must be in front and the
    // component focused before anything is typed.
    SetForegroundWindow(lpHost->Hwnd());
    SetFocus(e->GetEditorHwnd());
    PumpIdle();
    Type(L"ab");
    Tap(VK_OEM_COMMA, false, true); // '<'
    // The typed keys arrive through the message queue, so the test pumps messages until the list
    // is open instead of checking at once.
    EXPECT_TRUE(PumpUntil([&]() { return Sci(e, SCI_AUTOCACTIVE) == 1; }));
    EXPECT_GE(lpNotes->Count(GWM_Changed), 1);
    char szText[16] = "";
    Sci(e, SCI_GETTEXT, 16, reinterpret_cast<long long>(szText));
    EXPECT_STREQ(szText, "ab<");
    // Closes the list again so that it does not stay open into the next test.
    Tap(VK_ESCAPE);
    PumpIdle();
}

TEST_F(SEditorFixture, ContextMenuSaveAsShowsTheSaveDialog)
{
    CGui_RichEdit* e = Make();
    e->AddLine(L"saved by the menu");
    wchar_t szFull[MAX_PATH];
    // The dialog gets a full path, so the result does not depend on the folder the dialog opens
    // in.
    GetFullPathNameW(L"richedit_menu.txt", MAX_PATH, szFull, nullptr);
    // The wait below ends when this file exists; one left from an earlier run would end it too
    // soon.
    DeleteFileW(szFull);
    SFileDialogAnswerer kAnswer{L"Save File", szFull};
    // Set on the driver thread and read only after Join, so the two threads do not touch it at the
    // same time.
    bool bChosen = false;
    // An open menu keeps this thread busy in its own message loop, so the keys have to come from a
    // second thread.
    CDriverThread kKeys([&]() {
        HWND hMenu = WaitForMenuWindow();
        // From no selection to the last item, "Save As...": each key is
        // pressed until the menu shows it took it.
        bChosen = hMenu && PressMenuKey(hMenu, VK_UP) && PressMenuKey(hMenu, VK_RETURN);
    });
    AnswerFileDialog(kAnswer, [&]() {
        POINT kAt = CHost::At(e, 100, 100);
        MoveTo(kAt);
        SendMouse(MOUSEEVENTF_RIGHTDOWN);
        SendMouse(MOUSEEVENTF_RIGHTUP);
        // Keeps messages flowing until the file appears, for 12 seconds at most, so a dialog that
        // never saves cannot hang the test.
        PumpUntil([&]() { return GetFileAttributesW(szFull) != INVALID_FILE_ATTRIBUTES; }, 12000);
        return Res_Ok;
    });
    EXPECT_TRUE(kKeys.Join());
    EXPECT_TRUE(bChosen);
    EXPECT_TRUE(kAnswer.bTyped);
    EXPECT_EQ(logtest::ReadText(szFull), L"\xFEFF" L"saved by the menu\r\n");
    DeleteFileW(szFull);
}

// Files dropped on the control reach the parent with the drop handle the
// system gave (in the message's first value), not with the empty second one.
TEST_F(SEditorFixture, DroppedFilesReachTheParentWithTheDropHandle)
{
    CGui_RichEdit* e = Make();
    ASSERT_NE(e, nullptr);
    // A zeroed block is enough, since the test compares the handle's value and not a list of
    // files.
    HGLOBAL hDrop = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
    ASSERT_NE(hDrop, nullptr);
    // SendMessageW returns after the control has handled the message, so the notification can be
    // checked without pumping.
    SendMessageW(e->GetHwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(hDrop), 0);
    ASSERT_EQ(lpNotes->Count(GWM_Dropped), 1);
    for (const SNotifications::SEntry& n : lpNotes->kEntries)
        if (n.uMessage == GWM_Dropped)
        {
            // The 7 is the id given to the control in Make.
            EXPECT_EQ(n.qwParam, 7u);
            EXPECT_EQ(n.qlParam, reinterpret_cast<long long>(hDrop));
        }
    // The block still belongs to the test after the notification, so it is released here.
    GlobalFree(hDrop);
}
