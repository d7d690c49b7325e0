// The host booted on real windows and a real device: the frame's update and
// render rules under a test clock, the log page, the windows' places, the
// minimum sizes, the menus and the quit key.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kyr_editor_test_support.h"

#include "core_system_log.h"
#include "core_system_timer.h"
#include "core_test_graphics.h"

using namespace editortest;

namespace
{
unsigned long gdwClock = 500000;
unsigned long TestClock() { return gdwClock; }

// The test clock for the life of the object, so that frames see exactly the
// time the test lets pass.
struct SClock
{
    SClock() { SetTimerClock(TestClock); }
    ~SClock() { SetTimerClock(nullptr); }
    void Pass(unsigned long dwMilliseconds) { gdwClock += dwMilliseconds; }
};

long Count(const std::vector<std::string>& k, const char* lpCall)
{
    return static_cast<long>(std::count(k.begin(), k.end(), std::string(lpCall)));
}

RECT WindowRect(CGui_Window* lpWindow)
{
    RECT k{};
    GetWindowRect(lpWindow->GetHwnd(), &k);
    return k;
}

// The back buffer after a frame: the device is switched to the copying swap
// effect, which keeps the back buffer as it was presented.
void KeepPresentedFrames(CSystem* s)
{
    s->GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
    ASSERT_EQ(s->UpdateDevice(), Res_Ok);
}
unsigned long ShownPixel(CSystem* s) { return graphics_test::ReadBackBufferPixel(s->GetDevice(), 40, 40) & 0xFFFFFF; }

// Shows a page of the main tab as a click on its tab does.
void ShowPage(CSystem* s, unsigned long dwPage)
{
    static_cast<CGui_Tab*>(s->lpMainTab)->ActivateTab(dwPage);
    SendMessageW(s->lpMainWindow->GetHwnd(), GWM_Changed, 0, 0);
    guitest::PumpIdle(20, 500);
}
} // namespace

TEST(EditorFrame, OneUpdatePerFrameHoweverLateAndRenderingByPage)
{
    SClock kClock;
    CScratchRun kRun;
    kRun.AddPlugin(L"record", L"record.dll");
    CEditor e(kRun);
    ASSERT_EQ(e.Start(), Res_Ok);
    ASSERT_EQ(e->Plugins.GetNumItems(), 1ul);
    EditorPluginMenuChoice(e.Get(), 0);

    struct SStep
    {
        unsigned long dwPass;
        long lUpdates;
    } kSteps[] = {{0, 0}, {20, 1}, {5000, 1}, {0, 0}, {20, 1}, {0, 0}};
    for (const SStep& k : kSteps)
    {
        SCOPED_TRACE(k.dwPass);
        kRun.ClearEvents();
        kClock.Pass(k.dwPass);
        EditorFrame(e.Get());
        const std::vector<std::string> kCalls = kRun.EventLines();
        EXPECT_EQ(Count(kCalls, "MoveTime"), k.lUpdates);
        EXPECT_EQ(Count(kCalls, "Render"), 1);
    }

    // The log page: nothing is drawn, yet the lines arrive.
    ShowPage(e.Get(), 1);
    ASSERT_EQ(e->dwCurrentTab, 1ul);
    const unsigned long dwRows = e->lpLogGrid->GetNumRows();
    kRun.ClearEvents();
    Log->Write(Log_Warning, L"a warning for the log page");
    kClock.Pass(20);
    EditorFrame(e.Get());
    EXPECT_EQ(Count(kRun.EventLines(), "Render"), 0);
    EXPECT_EQ(Count(kRun.EventLines(), "MoveTime"), 1);
    ASSERT_EQ(e->lpLogGrid->GetNumRows(), dwRows + 1);
    EXPECT_EQ(e->lpLogGrid->GetRow(dwRows)->dwColor, 0xF1E0C5ul);

    ShowPage(e.Get(), 0);
    ASSERT_EQ(e->dwCurrentTab, 0ul);
    kRun.ClearEvents();
    EditorFrame(e.Get());
    EXPECT_EQ(Count(kRun.EventLines(), "Render"), 1);

    // Minimised: no render, and neither the stored place nor the device changes.
    const std::wstring kStored = KeyText(e.Get(), L">windows\\positioning\\main_window");
    const UINT dwBackWidth = e->GetPP().BackBufferWidth;
    ShowWindow(e->lpMainWindow->GetHwnd(), SW_MINIMIZE);
    guitest::PumpIdle(20, 500);
    ASSERT_TRUE(IsIconic(e->lpMainWindow->GetHwnd()));
    kRun.ClearEvents();
    EditorFrame(e.Get());
    EXPECT_EQ(Count(kRun.EventLines(), "Render"), 0);
    EXPECT_EQ(KeyText(e.Get(), L">windows\\positioning\\main_window"), kStored);
    EXPECT_EQ(e->GetPP().BackBufferWidth, dwBackWidth);
}

TEST(EditorFrame, WithoutAPluginTheViewIsClearedToBlack)
{
    CScratchRun kRun;
    CEditor e(kRun);
    ASSERT_EQ(e.Start(), Res_Ok);
    ASSERT_EQ(e->Plugins.GetNumItems(), 0ul);
    KeepPresentedFrames(e.Get());
    ASSERT_EQ(e->Clear(0xFFFF0000), Res_Ok);
    ASSERT_EQ(ShownPixel(e.Get()), 0xFF0000ul);
    EditorFrame(e.Get());
    EXPECT_EQ(ShownPixel(e.Get()), 0x000000ul);
}

TEST(EditorFrame, TheDrawingPluginFillsItsViewAndItsKeyWarningReachesTheLogPage)
{
    CScratchRun kRun;
    kRun.AddPlugin(L"draw", L"draw.dll");
    CEditor e(kRun);
    ASSERT_EQ(e.Start(), Res_Ok);
    ASSERT_EQ(e->Plugins.GetNumItems(), 1ul);
    EditorPluginMenuChoice(e.Get(), 0);
    KeepPresentedFrames(e.Get());
    EditorFrame(e.Get());
    EXPECT_EQ(ShownPixel(e.Get()), 0x2080C0ul);
    // Its description is shown in the tool window.
    ASSERT_NE(e->lpDescriptionStatic, nullptr);
    EXPECT_EQ(std::wstring(e->lpDescriptionStatic->GetParagraph(0)->kText.Get()), L"Fills the 3D view with one colour");

    const unsigned long dwRows = e->lpLogGrid->GetNumRows();
    SendMessageW(e->lpMainWindow->GetHwnd(), WM_KEYDOWN, 'K', 0);
    EditorFrame(e.Get());
    ASSERT_EQ(e->lpLogGrid->GetNumRows(), dwRows + 1);
    EXPECT_EQ(e->lpLogGrid->GetRow(dwRows)->dwColor, 0xF1E0C5ul);
    EXPECT_NE(std::wstring(e->lpLogGrid->GetCell(1, dwRows)).find(L"key 75"), std::wstring::npos);
}

TEST(EditorWindows, StoredPlacesMovesMinimumSizesAndQuit)
{
    CScratchRun kRun;
    kRun.WriteConfig(PositionsConfig(L"120 130 850 560", L"50 60 300 300"));
    CEditor e(kRun);
    ASSERT_EQ(e.Start(), Res_Ok);
    EXPECT_TRUE(e->ModelMaterial.IsValid());

    RECT kMain = WindowRect(e->lpMainWindow), kTool = WindowRect(e->lpToolWindow);
    EXPECT_EQ(kMain.left, 120);
    EXPECT_EQ(kMain.top, 130);
    EXPECT_EQ(kMain.right - kMain.left, 850);
    EXPECT_EQ(kMain.bottom - kMain.top, 560);
    // Below the drag minimum, applied as stored.
    EXPECT_EQ(kTool.left, 50);
    EXPECT_EQ(kTool.top, 60);
    EXPECT_EQ(kTool.right - kTool.left, 300);
    EXPECT_EQ(kTool.bottom - kTool.top, 300);
    EXPECT_TRUE(IsWindowVisible(e->lpMainWindow->GetHwnd()));
    EXPECT_TRUE(IsWindowVisible(e->lpToolWindow->GetHwnd()));
    EXPECT_FALSE(IsWindowVisible(e->lpSplashWindow->GetHwnd()));
    ASSERT_NE(e->lpLoginWindow, nullptr);
    EXPECT_FALSE(IsWindowVisible(e->lpLoginWindow->GetHwnd()));

    wchar_t szTitle[64];
    GetWindowTextW(e->lpMainWindow->GetHwnd(), szTitle, 64);
    EXPECT_EQ(std::wstring(szTitle), L"Kyr Editor");
    GetWindowTextW(e->lpLoginWindow->GetHwnd(), szTitle, 64);
    EXPECT_EQ(std::wstring(szTitle), L"Kyr Editor - Login");
    CGui_Window* lpPicture = e->lpLoginWindow->GetControl(0);
    ASSERT_NE(lpPicture, nullptr);
    ASSERT_NE(lpPicture->GetEdit(1), nullptr);
    EXPECT_EQ(std::wstring(lpPicture->GetEdit(1)->GetText()), L"127.0.0.1");
    EXPECT_EQ(lpPicture->GetEdit(3)->GetPassword(), 1);

    // A move to the left of the screen is stored signed and saved.
    SetWindowPos(e->lpMainWindow->GetHwnd(), nullptr, -100, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    guitest::PumpIdle(20, 500);
    EXPECT_EQ(KeyText(e.Get(), L">windows\\positioning\\main_window"), L"-100 20 850 560");
    {
        CEditor kSaved(kRun);
        kSaved->Config.LoadFromFile(kRun.Config().c_str(), nullptr);
        EXPECT_EQ(KeyText(kSaved.Get(), L">windows\\positioning\\main_window"), L"-100 20 850 560");
    }

    RECT kDrag{10, 10, 110, 110};
    SendMessageW(e->lpMainWindow->GetHwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&kDrag));
    EXPECT_EQ(kDrag.right, 810);
    EXPECT_EQ(kDrag.bottom, 550);
    RECT kToolDrag{10, 10, 110, 900};
    SendMessageW(e->lpToolWindow->GetHwnd(), WM_SIZING, WMSZ_BOTTOMRIGHT, reinterpret_cast<LPARAM>(&kToolDrag));
    EXPECT_EQ(kToolDrag.right, 410);
    EXPECT_EQ(kToolDrag.bottom, 900);

    // Closing the tool window leaves the editor running; F9 quits.
    SendMessageW(e->lpToolWindow->GetHwnd(), WM_CLOSE, 0, 0);
    guitest::PumpIdle(20, 500);
    EXPECT_FALSE(QuitPosted());
    SendMessageW(e->lpMainWindow->GetHwnd(), WM_KEYDOWN, VK_F9, 0);
    EXPECT_TRUE(QuitPosted());
}

TEST(EditorWindows, WithoutPluginsTheMenuHoldsOnlyTheSeparatorAndExit)
{
    CScratchRun kRun;
    CEditor e(kRun);
    ASSERT_EQ(e.Start(), Res_Ok);
    CGui_PopupMenu kMenu;
    ASSERT_EQ(kMenu.Create(e->lpToolWindow, L"PLUGIN SELECTION"), Res_Ok);
    const unsigned long dwTitleItems = kMenu.GetItems().GetNumItems();
    EditorFillPluginMenu(e.Get(), &kMenu);
    ASSERT_EQ(kMenu.GetItems().GetNumItems(), dwTitleItems + 2);
    CGui_PopupMenuItem* lpExit = kMenu.GetItems()[dwTitleItems + 1];
    EXPECT_EQ(std::wstring(lpExit->szText), L"Exit");
    EXPECT_EQ(std::wstring(lpExit->szShortcut), L"F9");
    // The menu keeps each id plus one (0 means dismissed).
    EXPECT_EQ(lpExit->dwCommand, static_cast<unsigned long>(EditorMenu_Exit) + 1);
    EXPECT_EQ(lpExit->iIcon, 60);
    EditorPluginMenuChoice(e.Get(), EditorMenu_Exit);
    EXPECT_TRUE(QuitPosted());
}

namespace
{
// The sign's file as the frame wrote it ("" while there is none).
std::string SignText(const std::wstring& kPath) { return ReadFile(kPath); }

// Frames with nothing queued, as the message loop's idle calls them.
void IdleFrames(CSystem* s, int iCount)
{
    for (int i = 0; i < iCount; ++i)
        EditorIdleSignFrame(s);
}

// An X button click at the centre of a window, through the input queue as
// the driver's marks come; the messages are taken until the hook counted it.
bool MarkAndTake(HWND hWnd, unsigned long dwMarks)
{
    RECT k{};
    GetWindowRect(hWnd, &k);
    SetCursorPos((k.left + k.right) / 2, (k.top + k.bottom) / 2);
    INPUT kInput[2]{};
    for (INPUT& i : kInput)
    {
        i.type = INPUT_MOUSE;
        i.mi.mouseData = XBUTTON1;
    }
    kInput[0].mi.dwFlags = MOUSEEVENTF_XDOWN;
    kInput[1].mi.dwFlags = MOUSEEVENTF_XUP;
    SendInput(2, kInput, sizeof(INPUT));
    const DWORD dwStart = GetTickCount();
    while (EditorIdleSignMarks() < dwMarks && GetTickCount() - dwStart < 5000)
        guitest::PumpIdle(5, 50);
    guitest::PumpIdle(20, 500);
    return EditorIdleSignMarks() == dwMarks;
}

// Counts the X button messages that reach the window procedure.
WNDPROC gpOldProc = nullptr;
int giXButtons = 0;
LRESULT CALLBACK CountXButtons(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    if (uMessage == WM_XBUTTONDOWN || uMessage == WM_XBUTTONUP)
        ++giXButtons;
    return CallWindowProcW(gpOldProc, hWnd, uMessage, wParam, lParam);
}
} // namespace

TEST(EditorIdleSign, CountsTheSwallowedMarksAndWritesThemOnlyOnceNothingIsLeftToDraw)
{
    CScratchRun kRun;
    CEditor e(kRun);
    ASSERT_EQ(e.Start(), Res_Ok);
    const std::wstring kSign = kRun.kRoot + L"\\idle.txt";
    HWND hMain = e->lpMainWindow->GetHwnd();

    // Without the variable nothing is installed and nothing written.
    ASSERT_EQ(EditorIdleSignStart(e.Get()), Res_Ok);
    IdleFrames(e.Get(), 3);
    EXPECT_EQ(GetFileAttributesW(kSign.c_str()), INVALID_FILE_ATTRIBUTES);

    SetEnvironmentVariableW(L"KYR_IDLE_SIGN", kSign.c_str());
    ASSERT_EQ(EditorIdleSignStart(e.Get()), Res_Ok);
    SetEnvironmentVariableW(L"KYR_IDLE_SIGN", nullptr);
    guitest::PumpIdle(20, 500);
    IdleFrames(e.Get(), 1);
    EXPECT_EQ(SignText(kSign), "") << "one quiet frame is not enough";
    IdleFrames(e.Get(), 1);
    EXPECT_EQ(SignText(kSign), "marks 0\n");

    gpOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hMain, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountXButtons)));
    giXButtons = 0;
    ASSERT_TRUE(MarkAndTake(hMain, 1));
    EXPECT_EQ(giXButtons, 0) << "the marks never reach a window";

    // Something left to paint, a message queued, a log line waiting: no sign.
    InvalidateRect(hMain, nullptr, FALSE);
    IdleFrames(e.Get(), 3);
    EXPECT_EQ(SignText(kSign), "marks 0\n");
    guitest::PumpIdle(20, 500);
    PostMessageW(hMain, WM_NULL, 0, 0);
    IdleFrames(e.Get(), 3);
    EXPECT_EQ(SignText(kSign), "marks 0\n");
    guitest::PumpIdle(20, 500);
    EditorQueueLogLine(e.Get(), Log_Warning, L"a line for the log page");
    IdleFrames(e.Get(), 3);
    EXPECT_EQ(SignText(kSign), "marks 0\n");
    EditorMoveLogLines(e.Get());
    guitest::PumpIdle(20, 500);
    IdleFrames(e.Get(), 2);
    EXPECT_EQ(SignText(kSign), "marks 1\n");

    // In a modal loop no frame runs: its WM_ENTERIDLE writes the sign, once
    // nothing is queued.
    ASSERT_TRUE(MarkAndTake(hMain, 2));
    PostMessageW(hMain, WM_NULL, 0, 0);
    SendMessageW(hMain, WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
    EXPECT_EQ(SignText(kSign), "marks 1\n");
    guitest::PumpIdle(20, 500);
    SendMessageW(hMain, WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
    EXPECT_EQ(SignText(kSign), "marks 2\n");
    EXPECT_EQ(giXButtons, 0);

    SetWindowLongPtrW(hMain, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gpOldProc));
    EditorIdleSignStop();
    EXPECT_EQ(EditorIdleSignMarks(), 0ul);
}
