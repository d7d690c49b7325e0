// Modal dialogs on core.dll's template, the message loop, and the anchored
// layout; the dialog is driven by real input from a second thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <type_traits>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

// A modal settings dialog runs on the test's thread while a second thread works it with mouse and
// keyboard input. The dialog procedure builds the controls, publishes the window handle for the
// driver thread, and copies the entered values into a shared record that the test reads after
// joining the driver. The remaining tests check a template that does not exist, ownership of
// controls after removal and destruction, the message loop with and without an idle function, and
// window placement by the anchored layout.
static_assert(!std::is_copy_constructible<CGui_Dialog>::value && !std::is_copy_assignable<CGui_Dialog>::value,
              "dialogs own their controls");

namespace
{
// What the settings dialog's procedure saw.
struct SSettings
{
    RECT kTemplateClient{};
    RECT kSizedClient{};
    RECT kCentered{};
    std::wstring kName;
    // The -1 here and in iValue is a result the procedure never wrote, so a dialog that ends
    // without Ok fails the comparisons.
    int bTicked = -1;
    int iValue = -1;
    HWND hDialog = nullptr;
};
// The procedure reaches the record through this pointer, so it must be set before the dialog is
// created and stay valid until the dialog has ended.
SSettings* gpSettings = nullptr;

enum
{
    IdName = 1,
    IdTick = 2,
    IdValue = 3,
    IdOk = 4,
    IdCancel = 5,
};

void BuildSettings(CGui_Dialog* lpDialog)
{
    lpDialog->SetText(L"Settings");
    CGui_Edit* lpEdit = AddControlToDialog<CGui_Edit>(lpDialog, IdName, 0x7901, 0);
    lpEdit->SetPosition(10, 10, 200, 24);
    CGui_Button* lpTick = AddControlToDialog<CGui_Button>(lpDialog, IdTick, 0x1007A01, 0);
    lpTick->SetCheckBoxActive(1);
    lpTick->SetText(L"Remember me");
    lpTick->SetPosition(10, 40, 200, 24);
    CGui_Slider* lpSlider = AddControlToDialog<CGui_Slider>(lpDialog, IdValue, 0x7901, 0);
    lpSlider->SetDataUpper(20);
    // A width of 212 leaves 200 pixels for 100 values, so two pixels of dragging change the value
    // by one.
    lpSlider->SetPosition(10, 70, 212, 24);
    CGui_Button* lpOk = AddControlToDialog<CGui_Button>(lpDialog, IdOk, 0x7A01, 0);
    lpOk->SetText(L"Ok");
    lpOk->SetPosition(10, 110, 80, 24);
    CGui_Button* lpCancel = AddControlToDialog<CGui_Button>(lpDialog, IdCancel, 0x7A01, 0);
    lpCancel->SetText(L"Cancel");
    lpCancel->SetPosition(100, 110, 80, 24);
}

// At initialisation the dialog object comes in lParam; later messages look it up by window handle.
// Messages without a known dialog, or other than a click, return FALSE and so get the default
// handling. Ok and Cancel exit with different codes, so the result of Create tells which one ended
// the dialog.
INT_PTR CALLBACK SettingsProcedure(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    if (uMessage == WM_INITDIALOG)
    {
        CGui_Dialog* lpDialog = reinterpret_cast<CGui_Dialog*>(lParam);
        lpDialog->SetWindow(hWnd);
        // Measured before SetSize, so this keeps the size that the template itself gives.
        GetClientRect(hWnd, &gpSettings->kTemplateClient);
        lpDialog->SetSize(300, 150);
        GetClientRect(hWnd, &gpSettings->kSizedClient);
        lpDialog->CenterOnPrimaryMonitor(300, 150);
        GetWindowRect(hWnd, &gpSettings->kCentered);
        BuildSettings(lpDialog);
        // Stored after the controls are built, because the driver thread takes this handle as its
        // sign to start looking for them.
        gpSettings->hDialog = hWnd;
        return TRUE;
    }
    CGui_Dialog* lpDialog = CGui_Dialog::GetDialogFromHwnd(hWnd);
    if (!lpDialog || uMessage != GWM_Click)
        return FALSE;
    if (wParam == IdOk)
    {
        // The casts rely on BuildSettings having created these control types under the same ids.
        // The values are read before Exit ends the dialog.
        gpSettings->kName = static_cast<CGui_Edit*>(lpDialog->GetControl(IdName))->GetText();
        gpSettings->bTicked = static_cast<CGui_Button*>(lpDialog->GetControl(IdTick))->GetPressed();
        gpSettings->iValue = static_cast<CGui_Slider*>(lpDialog->GetControl(IdValue))->GetDataUpper();
        lpDialog->Exit(7);
    }
    else if (wParam == IdCancel)
        lpDialog->Exit(2);
    return TRUE;
}

POINT CentreOf(HWND hWnd)
{
    RECT kRect;
    GetWindowRect(hWnd, &kRect);
    return POINT{(kRect.left + kRect.right) / 2, (kRect.top + kRect.bottom) / 2};
}
} // namespace

TEST(GuiDialog, SettingsDialogAsAUserFillsIt)
{
    CHost kHost;
    SSettings kSettings;
    gpSettings = &kSettings;
    int iHandleX = 0;
    // The driver has to start before Create, which does not return until the dialog has ended.
    CDriverThread kUser([&]() {
        if (!WaitUntil([&]() { return kSettings.hDialog && IsWindowVisible(kSettings.hDialog); }, 5000))
            return;
        Sleep(200);
        HWND hDialog = kSettings.hDialog;
        Click(CentreOf(GetDlgItem(hDialog, IdName)));
        Sleep(100);
        Type(L"Bob");
        Sleep(100);
        Click(CentreOf(GetDlgItem(hDialog, IdTick)));
        Sleep(100);
        // The middle of the upper handle of value 20: its left edge is
        // 20 x 200 / 100 + 1 (the scale is 212 - 2 x 5 - 2 pixels).
        HWND hSlider = GetDlgItem(hDialog, IdValue);
        // This gives 40 + 1 + 5 = 46. Grabbing the handle at its middle makes the grab offset 0,
        // which the expected value below depends on.
        iHandleX = 20 * 200 / 100 + 1 + 5;
        Press(ClientToScreenPoint(hSlider, iHandleX, 12));
        Sleep(50);
        for (int dx = 10; dx <= 90; dx += 10)
        {
            MoveTo(ClientToScreenPoint(hSlider, iHandleX + dx, 12));
            Sleep(30);
        }
        // The release is at x = 46 + 90 = 136, which gives (136 - 6) x 100 / 200 = 65.
        Release(ClientToScreenPoint(hSlider, iHandleX + 90, 12));
        Sleep(100);
        Click(CentreOf(GetDlgItem(hDialog, IdOk)));
        // A dialog that is still open at the deadline is cancelled.
        if (WaitUntil([&]() { return !IsWindow(hDialog); }, 5000) == false)
            PostMessageW(hDialog, WM_CLOSE, 0, 0);
    });
    CGui_Dialog kDialog;
    long long iResult = kDialog.Create(kHost.Hwnd(), SettingsProcedure);
    // Join comes before the results are read and the pointer is cleared, so the driver is finished
    // with both.
    EXPECT_TRUE(kUser.Join());
    gpSettings = nullptr;

    EXPECT_EQ(iResult, 7);
    EXPECT_EQ(kSettings.kTemplateClient.right, 578); // 330 x 185 dialog units in "MS Shell Dlg" 8
    EXPECT_EQ(kSettings.kTemplateClient.bottom, 301);
    EXPECT_EQ(kSettings.kSizedClient.right, 300);
    EXPECT_EQ(kSettings.kSizedClient.bottom, 150);
    int iOuterWidth = kSettings.kCentered.right - kSettings.kCentered.left;
    int iOuterHeight = kSettings.kCentered.bottom - kSettings.kCentered.top;
    // It is the outer window rectangle that is centred, not the 300 x 150 client area.
    EXPECT_EQ(kSettings.kCentered.left, GetSystemMetrics(SM_CXSCREEN) / 2 - iOuterWidth / 2);
    EXPECT_EQ(kSettings.kCentered.top, GetSystemMetrics(SM_CYSCREEN) / 2 - iOuterHeight / 2);
    EXPECT_EQ(kSettings.kName, L"Bob");
    EXPECT_EQ(kSettings.bTicked, 1);
    // Released 90 pixels right of the grab point (offset 0): (x - 5 - 0 - 1) x 100 / 200.
    EXPECT_EQ(kSettings.iValue, (iHandleX + 90 - 5 - 0 - 1) * 100 / 200);
    EXPECT_EQ(kDialog.GetChildList().GetNumItems(), 5u);
    EXPECT_EQ(kDialog.GetControl(IdOk)->GetID(), static_cast<unsigned long>(IdOk));
}

TEST(GuiDialog, MissingTemplateFailsWithTheSystemError)
{
    CLogCapture kLog(L"dialog_missing_log.htm");
    CGui_Dialog kDialog;
    long long iResult = kDialog.CreateFromTemplate(GetModuleHandleW(L"core.dll"), 999, nullptr, SettingsProcedure);
    EXPECT_EQ(iResult, -1);
    EXPECT_TRUE(kLog.Contains(L"Core::CGui_Dialog: failed to create dialog 999 (error = " +
                              std::to_wstring(ERROR_RESOURCE_NAME_NOT_FOUND) + L")"))
        << kLog.Text().size();
}

TEST(GuiDialog, RemovalForgetsAndDestroyDeletes)
{
    CHost kHost;
    // Counted after the host exists, so only what the dialog and its controls allocate is compared
    // at the end.
    int iStart = gdNumMemoryAllocations;
    CGui_Dialog kDialog;
    // The dialog is never created as a window, so the controls are popups, which need no parent
    // window.
    CGui_Window* lpA = AddControlToDialog<CGui_Window>(&kDialog, 1, 0, GWF_Popup | GWF_Hidden);
    CGui_Window* lpB = AddControlToDialog<CGui_Window>(&kDialog, 2, 0, GWF_Popup | GWF_Hidden);
    CGui_Window* lpC = AddControlToDialog<CGui_Window>(&kDialog, 3, 0, GWF_Popup | GWF_Hidden);
    ASSERT_EQ(kDialog.GetChildList().GetNumItems(), 3u);
    // The last control fills the gap: A, B, C becomes C, B. Indices held across a removal can
    // therefore go stale.
    EXPECT_EQ(kDialog.RemoveControlByIndex(0), Res_Ok);
    ASSERT_EQ(kDialog.GetChildList().GetNumItems(), 2u);
    EXPECT_EQ(*kDialog.GetChildList()[0], lpC);
    EXPECT_EQ(*kDialog.GetChildList()[1], lpB);
    EXPECT_NE(lpA->GetHwnd(), nullptr); // alive: the caller deletes it
    EXPECT_EQ(kDialog.GetControlIndexFromAddress(lpA), 0xFFFFFFFFu);
    EXPECT_EQ(kDialog.GetControlIndexFromID(2), 1u);
    EXPECT_EQ(kDialog.RemoveControlByIndex(9), Res_Ok);
    // Destroy no longer knows this control; without this release the allocation count would not
    // return to its start.
    ReleaseDialogControl(lpA);

    EXPECT_EQ(kDialog.Destroy(), Res_Ok);
    EXPECT_EQ(kDialog.GetChildList().GetNumItems(), 0u);
    EXPECT_EQ(gdNumMemoryAllocations, iStart); // the controls and the table's block
    EXPECT_EQ(kDialog.GetControl(3), nullptr);
}

namespace
{
struct SIdle
{
    int iCalls = 0;
};

Result CountIdle(void* lpData)
{
    SIdle* lpIdle = static_cast<SIdle*>(lpData);
    if (++lpIdle->iCalls == 50)
        PostQuitMessage(0);
    return Res_Ok;
}

unsigned long long ThreadCpuMs()
{
    FILETIME kCreate, kExit, kKernel, kUser;
    GetThreadTimes(GetCurrentThread(), &kCreate, &kExit, &kKernel, &kUser);
    // FILETIME counts units of 100 nanoseconds, so dividing by 10000 gives milliseconds.
    auto Ms = [](FILETIME t) { return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000; };
    return Ms(kKernel) + Ms(kUser);
}
} // namespace

TEST(GuiDialog, MessageLoopRunsIdleOrWaits)
{
    // With an idle function: it runs while the queue is empty, until quit.
    SIdle kIdle;
    PostMessageW(nullptr, WM_NULL, 0, 0);
    EXPECT_EQ(RunMessageLoop(nullptr, CountIdle, &kIdle), Res_Ok);
    EXPECT_EQ(kIdle.iCalls, 50);

    // Without one it waits for messages instead of spinning a core.
    DWORD dwThread = GetCurrentThreadId();
    CDriverThread kQuit([&]() {
        Sleep(400);
        // PostQuitMessage would end the calling thread's own loop, so the quit is posted to the
        // test's thread by id.
        PostThreadMessageW(dwThread, WM_QUIT, 0, 0);
    });
    unsigned long long dwCpuBefore = ThreadCpuMs();
    DWORD dwStart = GetTickCount();
    EXPECT_EQ(RunMessageLoop(nullptr, nullptr, nullptr), Res_Ok);
    EXPECT_GE(GetTickCount() - dwStart, 300u);
    // A spinning loop would use about 400 ms of processor time in this wait, well over the limit.
    EXPECT_LT(ThreadCpuMs() - dwCpuBefore, 150u);
    EXPECT_TRUE(kQuit.Join());
}

TEST(GuiLayout, AnchoredAreasFollowTheBounds)
{
    CHost kHost(0, 0, 900, 700);
    // Stretching runs from the area's corner to the bounds' edge: 800 - 10 = 790 wide. Bounds of 5
    // with a corner at 10 would give a negative size, which becomes 0. Without flags the size
    // stays and the bounds' origin is added: 30 + 10 = 40 and 40 + 20 = 60.
    struct SCase
    {
        TRectangle<int> kBounds, kArea;
        unsigned long dwFlags;
        RECT kExpected; // x, y, width, height
    } kCases[] = {
        {{0, 0, 800, 600}, {10, 20, 100, 30}, GLF_StretchWidth, {10, 20, 790, 30}},
        {{0, 0, 800, 600}, {10, 20, 100, 30}, GLF_StretchWidth | GLF_StretchHeight, {10, 20, 790, 580}},
        {{0, 0, 5, 5}, {10, 10, 100, 30}, GLF_StretchWidth | GLF_StretchHeight, {10, 10, 0, 0}},
        {{30, 40, 300, 200}, {10, 20, 100, 30}, 0, {40, 60, 100, 30}},
    };
    for (const SCase& c : kCases)
    {
        CGui_Window* lpChild = kHost.lpWindow->AddWindow(1, 1, GWF_Child);
        CGui_ControlLayout kLayout;
        ASSERT_EQ(kLayout.AddWindow(lpChild, c.kArea, c.dwFlags), Res_Ok);
        ASSERT_EQ(kLayout.AddWindow(nullptr, c.kArea, c.dwFlags), Res_Ok); // kept, never placed
        EXPECT_EQ(kLayout.Resize(c.kBounds), Res_Ok);
        RECT kRect;
        GetWindowRect(lpChild->GetHwnd(), &kRect);
        // Window rectangles are in screen coordinates, so the host's client origin is subtracted
        // to compare positions.
        POINT kOrigin = ClientToScreenPoint(kHost.Hwnd(), 0, 0);
        EXPECT_EQ(kRect.left - kOrigin.x, c.kExpected.left);
        EXPECT_EQ(kRect.top - kOrigin.y, c.kExpected.top);
        EXPECT_EQ(kRect.right - kRect.left, c.kExpected.right);
        EXPECT_EQ(kRect.bottom - kRect.top, c.kExpected.bottom);
        EXPECT_EQ(kLayout.GetAreas().GetNumItems(), 2u);
        kHost.lpWindow->RemoveAllControls();
    }
}
