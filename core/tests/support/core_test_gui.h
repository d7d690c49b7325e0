// Support for tests of the window toolkit on real USER and GDI: a host
// window with the standard theme, a message pump that runs until a condition
// or a deadline, real input (SetCursorPos and SendInput) also from a second
// thread while a modal loop runs, pixel read-back from a window's DC or the
// back buffer, icon identification by the atlas patch, and log capture.
//
// Tests that move the real cursor or send keys need the display to
// themselves: their program is marked with kyr_test_reads_screen (it runs in
// a test slot with a display of its own), so other programs cannot steal
// their input.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <cwchar>

#include "core_gui.h"
#include "core_test_log.h"

namespace guitest
{
// ---------------------------------------------------------------------------
// Pumping
// ---------------------------------------------------------------------------
inline void PumpOnce()
{
    MSG kMessage;
    while (PeekMessageW(&kMessage, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&kMessage);
        DispatchMessageW(&kMessage);
    }
}

// Pumps the thread's messages until bDone gives true or the deadline (in
// milliseconds) passes; true when the condition was met.
inline bool PumpUntil(const std::function<bool()>& kDone, DWORD dwTimeout = 3000)
{
    DWORD dwStart = GetTickCount();
    for (;;)
    {
        PumpOnce();
        if (kDone())
            return true;
        if (GetTickCount() - dwStart > dwTimeout)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Pumps for a short while so that posted input and paints are handled:
// until the queue has stayed empty for dwQuiet milliseconds.
inline void PumpIdle(DWORD dwQuiet = 60, DWORD dwTimeout = 2000)
{
    DWORD dwStart = GetTickCount(), dwLastMessage = GetTickCount();
    while (GetTickCount() - dwStart < dwTimeout && GetTickCount() - dwLastMessage < dwQuiet)
    {
        MSG kMessage;
        if (PeekMessageW(&kMessage, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&kMessage);
            DispatchMessageW(&kMessage);
            dwLastMessage = GetTickCount();
        }
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Waits (without pumping: for use on a second thread) until the condition
// holds or the deadline passes.
inline bool WaitUntil(const std::function<bool()>& kDone, DWORD dwTimeout = 3000)
{
    DWORD dwStart = GetTickCount();
    while (!kDone())
    {
        if (GetTickCount() - dwStart > dwTimeout)
            return false;
        Sleep(10);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Input
// ---------------------------------------------------------------------------
inline void SendMouse(DWORD dwFlags, DWORD dwData = 0)
{
    INPUT kInput{};
    kInput.type = INPUT_MOUSE;
    kInput.mi.dwFlags = dwFlags;
    kInput.mi.mouseData = dwData;
    SendInput(1, &kInput, sizeof(kInput));
}

// A mouse event that carries its own place (absolute, on the primary
// monitor). A button event without one happens wherever the system last
// put the cursor, which under Wine on a loaded machine may still be the
// place of the previous click after SetCursorPos: the press then hits a
// button of the dialog that came before (docs/platform.md).
inline void SendMouseAt(POINT kScreen, DWORD dwFlags, DWORD dwData = 0)
{
    const long long w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    INPUT kInput{};
    kInput.type = INPUT_MOUSE;
    // The smallest normalised value that maps back onto the pixel (the
    // system takes value * size / 65536).
    kInput.mi.dx = w > 0 ? static_cast<LONG>((kScreen.x * 65536LL + w - 1) / w) : 0;
    kInput.mi.dy = h > 0 ? static_cast<LONG>((kScreen.y * 65536LL + h - 1) / h) : 0;
    kInput.mi.dwFlags = dwFlags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    kInput.mi.mouseData = dwData;
    SendInput(1, &kInput, sizeof(kInput));
}

inline void MoveTo(POINT kScreen)
{
    SetCursorPos(kScreen.x, kScreen.y);
    SendMouseAt(kScreen, 0); // so the window sees WM_MOUSEMOVE
}

inline void Press(POINT kScreen)
{
    MoveTo(kScreen);
    SendMouseAt(kScreen, MOUSEEVENTF_LEFTDOWN);
}

inline void Release(POINT kScreen)
{
    MoveTo(kScreen);
    SendMouseAt(kScreen, MOUSEEVENTF_LEFTUP);
}

inline void Click(POINT kScreen)
{
    Press(kScreen);
    SendMouseAt(kScreen, MOUSEEVENTF_LEFTUP);
}

// Two clicks in a row, within the system's double-click time and place.
inline void DoubleClick(POINT kScreen)
{
    Click(kScreen);
    SendMouseAt(kScreen, MOUSEEVENTF_LEFTDOWN);
    SendMouseAt(kScreen, MOUSEEVENTF_LEFTUP);
}

inline void Wheel(POINT kScreen, int iDelta)
{
    MoveTo(kScreen);
    SendMouseAt(kScreen, MOUSEEVENTF_WHEEL, static_cast<DWORD>(iDelta));
}

inline void Key(WORD wKey, bool bUp)
{
    INPUT kInput{};
    kInput.type = INPUT_KEYBOARD;
    kInput.ki.wVk = wKey;
    kInput.ki.wScan = static_cast<WORD>(MapVirtualKeyW(wKey, 0));
    kInput.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &kInput, sizeof(kInput));
}

// Presses and releases a key, with Ctrl and/or Shift held when asked.
inline void Tap(WORD wKey, bool bCtrl = false, bool bShift = false)
{
    if (bCtrl)
        Key(VK_CONTROL, false);
    if (bShift)
        Key(VK_SHIFT, false);
    Key(wKey, false);
    Key(wKey, true);
    if (bShift)
        Key(VK_SHIFT, true);
    if (bCtrl)
        Key(VK_CONTROL, true);
}

// Types letters, digits and blanks as key strokes (upper-case letters with Shift).
inline void Type(const wchar_t* lpText)
{
    for (const wchar_t* p = lpText; *p; ++p)
    {
        wchar_t c = *p;
        if (c >= L'A' && c <= L'Z')
            Tap(static_cast<WORD>(c), false, true);
        else if (c >= L'a' && c <= L'z')
            Tap(static_cast<WORD>(c - L'a' + L'A'));
        else if ((c >= L'0' && c <= L'9') || c == L' ')
            Tap(static_cast<WORD>(c));
    }
}

inline POINT ClientToScreenPoint(HWND hWnd, int x, int y)
{
    POINT kPoint{x, y};
    ClientToScreen(hWnd, &kPoint);
    return kPoint;
}

// Runs a function on a second thread (the driver of a modal loop: a menu,
// a dialog) and joins it with a deadline. A popup menu still open when the
// function returns (a driver that gave up, or a key the menu missed), or one
// that comes up afterwards before the owner joins (a modal call slower than
// the driver's wait), is closed: its modal loop would otherwise hold the
// test for ever. Menus are left alone while another driver's function runs.
class CDriverThread
{
public:
    explicit CDriverThread(std::function<void()> kWork) : lpState(std::make_shared<SState>())
    {
        lpState->kFunction = std::move(kWork);
        InterlockedIncrement(&RunningFunctions());
        hThread = CreateThread(nullptr, 0, Run, new std::shared_ptr<SState>(lpState), 0, nullptr);
        if (!hThread)
            InterlockedDecrement(&RunningFunctions());
    }
    ~CDriverThread() { Join(); }
    CDriverThread(const CDriverThread&) = delete;
    CDriverThread& operator=(const CDriverThread&) = delete;

    bool Join(DWORD dwTimeout = 20000)
    {
        if (!hThread)
            return true;
        SetEvent(lpState->hJoined);
        bool bDone = WaitForSingleObject(hThread, dwTimeout) == WAIT_OBJECT_0;
        CloseHandle(hThread);
        hThread = nullptr;
        return bDone;
    }

    // The number of driver functions that have not returned yet.
    static LONG& RunningFunctions()
    {
        static LONG n = 0;
        return n;
    }

private:
    // Shared with the thread, which may outlive a join that timed out.
    struct SState
    {
        SState() : hJoined(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
        ~SState() { CloseHandle(hJoined); }
        std::function<void()> kFunction;
        HANDLE hJoined;
    };
    static DWORD WINAPI Run(void* lpShared);
    std::shared_ptr<SState> lpState;
    HANDLE hThread;
};

// The visible popup-menu window ("#32768"), waiting for it up to the deadline.
inline HWND WaitForMenuWindow(DWORD dwTimeout = 20000)
{
    HWND hMenu = nullptr;
    WaitUntil([&]() { return (hMenu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(hMenu); },
              dwTimeout);
    return hMenu && IsWindowVisible(hMenu) ? hMenu : nullptr;
}

// The position of the popup menu's highlighted item, -1 when none is.
inline int HighlightedMenuItem(HMENU hMenu)
{
    for (int i = 0; hMenu && i < GetMenuItemCount(hMenu); ++i)
        if (GetMenuState(hMenu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE)
            return i;
    return -1;
}

// The position that iSteps presses of Down reach from iFrom (-1 when no
// item is highlighted): separators are passed over, the end wraps round.
inline int MenuPositionAfterDowns(HMENU hMenu, int iFrom, int iSteps)
{
    const int n = hMenu ? GetMenuItemCount(hMenu) : 0;
    int p = iFrom;
    for (int k = 0; k < iSteps && n > 0; ++k)
        for (int g = 0; g < n; ++g)
        {
            p = (p + 1) % n;
            if (!(GetMenuState(hMenu, static_cast<UINT>(p), MF_BYPOSITION) & MF_SEPARATOR))
                break;
        }
    return p;
}

// The number of visible popup-menu windows (a submenu adds one).
inline int VisibleMenuWindows()
{
    int n = 0;
    for (HWND h = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); h; h = FindWindowExW(nullptr, h, L"#32768", nullptr))
        n += IsWindowVisible(h) ? 1 : 0;
    return n;
}

// The topmost visible popup-menu window, or null.
inline HWND TopMenuWindow()
{
    for (HWND h = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); h; h = FindWindowExW(nullptr, h, L"#32768", nullptr))
        if (IsWindowVisible(h))
            return h;
    return nullptr;
}

// Closes every popup menu that shows, a level at a time, for at most
// dwTimeout. Escape is posted to the menu's own thread (a key pressed would
// go to whichever window has the focus); a menu that does not follow is
// ended.
inline void EndOpenMenus(DWORD dwTimeout = 20000)
{
    const DWORD dwStart = GetTickCount();
    for (int n; (n = VisibleMenuWindows()) > 0 && GetTickCount() - dwStart < dwTimeout;)
    {
        if (HWND h = TopMenuWindow())
            PostMessageW(h, WM_KEYDOWN, VK_ESCAPE, 0);
        if (!WaitUntil([&]() { return VisibleMenuWindows() < n; }, 2000))
            EndMenu();
    }
}

inline DWORD WINAPI CDriverThread::Run(void* lpShared)
{
    const std::unique_ptr<std::shared_ptr<SState>> lpKeep(static_cast<std::shared_ptr<SState>*>(lpShared));
    SState& kState = **lpKeep;
    kState.kFunction();
    InterlockedDecrement(&RunningFunctions());
    // Until the owner joins (its modal call has returned), at most 120 s.
    const DWORD dwStart = GetTickCount();
    do
    {
        if (RunningFunctions() == 0)
            EndOpenMenus(2000);
    } while (WaitForSingleObject(kState.hJoined, 50) == WAIT_TIMEOUT && GetTickCount() - dwStart < 120000);
    return 0;
}

// Presses a key in the open menu of hWindow (on a driver thread) and waits
// until the menu shows its effect: Up and Down move the highlight, Right
// opens a submenu, Return and Escape close the menu. A menu that comes up
// before its loop reads input may miss a key: that press is repeated. Other
// keys are pressed once. Every wait is bounded; false when nothing followed.
inline bool PressMenuKey(HWND hWindow, WORD wKey, DWORD dwTimeout = 10000)
{
    HMENU hMenu = reinterpret_cast<HMENU>(SendMessageW(hWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
    const int iHighlight = HighlightedMenuItem(hMenu), iWindows = VisibleMenuWindows();
    std::function<bool()> kDone;
    if (wKey == VK_DOWN || wKey == VK_UP)
        kDone = [&]() { return HighlightedMenuItem(hMenu) != iHighlight; };
    else if (wKey == VK_RIGHT)
        kDone = [&]() { return VisibleMenuWindows() > iWindows; };
    else if (wKey == VK_RETURN || wKey == VK_ESCAPE)
        kDone = [&]() { return !IsWindow(hWindow) || !IsWindowVisible(hWindow); };
    else
    {
        Tap(wKey);
        return true;
    }
    for (int iTry = 0; iTry < 3; ++iTry)
    {
        Tap(wKey);
        if (WaitUntil(kDone, dwTimeout))
            return true;
    }
    return false;
}

// The real pointer into the screen's bottom right corner, away from where a
// case's popup menu will open: a menu that opens under the pointer highlights
// the item beneath it, and an answer's Downs would count from there.
inline void MovePointerToCorner()
{
    MoveTo(POINT{GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1});
}

// Answers the popup menu that is about to open (on a driver thread): waits
// for it, presses Down iDowns times and then wFinal, each until the menu
// shows the key's effect (PressMenuKey). False when the menu did not come
// up or did not follow.
inline bool AnswerMenu(int iDowns, WORD wFinal = VK_RETURN, DWORD dwTimeout = 20000)
{
    HWND hWindow = WaitForMenuWindow(dwTimeout);
    if (!hWindow)
        return false;
    HMENU hMenu = reinterpret_cast<HMENU>(SendMessageW(hWindow, 0x01E1 /* MN_GETHMENU */, 0, 0));
    const int iTarget = MenuPositionAfterDowns(hMenu, HighlightedMenuItem(hMenu), iDowns);
    // Each press is awaited in the highlight; a key a loaded machine brought
    // so late that it was pressed again lands one item too far, and the way
    // back is taken before the final key.
    const DWORD dwStart = GetTickCount();
    for (int h = HighlightedMenuItem(hMenu); iDowns > 0 && h != iTarget; h = HighlightedMenuItem(hMenu))
        if (GetTickCount() - dwStart > 60000 || !PressMenuKey(hWindow, h == -1 || h < iTarget ? VK_DOWN : VK_UP))
            return false;
    return PressMenuKey(hWindow, wFinal);
}

// ---------------------------------------------------------------------------
// Toolkit edits
// ---------------------------------------------------------------------------
// The text of a toolkit edit (CGui_Edit) as its line editor holds it: the
// edit draws its text itself, its window text stays empty. A driver thread
// may read it while the edit's thread types: the line's buffer is only
// reallocated when a text grows past every earlier one.
inline std::wstring EditText(HWND hEdit)
{
    CGui_Edit* e = dynamic_cast<CGui_Edit*>(CGui_Window::GetWindowFromHwnd(hEdit));
    return e ? std::wstring(e->GetText()) : std::wstring(L"<no toolkit edit>");
}

// Whether the window holds the keyboard focus of its thread.
inline bool HasFocus(HWND hWnd)
{
    GUITHREADINFO kInfo{};
    kInfo.cbSize = sizeof(kInfo);
    return GetGUIThreadInfo(GetWindowThreadProcessId(hWnd, nullptr), &kInfo) && kInfo.hwndFocus == hWnd;
}

// Types kText (letters, digits, blanks) into a toolkit edit by real keys
// from a driver thread, as a person does: the edit clicked until it has the
// focus, End, then one key at a time, each awaited in the edit's text:
// Backspace while the text is no beginning of kText, else its next
// character (a key a loaded machine lost is pressed again, one it brought
// late is taken back). Enter is not pressed. True when the edit shows
// exactly kText before the deadline; *lpSeen gets what it showed last.
inline bool TypeIntoEdit(HWND hEdit, const std::wstring& kText, std::wstring* lpSeen = nullptr,
                         DWORD dwTimeout = 60000)
{
    const DWORD dwStart = GetTickCount();
    const auto InTime = [&] { return GetTickCount() - dwStart < dwTimeout; };
    // The centre where the edit is now (a window just shown may still be
    // moved into its place).
    const auto Centre = [hEdit] {
        RECT kBox{};
        GetClientRect(hEdit, &kBox);
        return ClientToScreenPoint(hEdit, kBox.right / 2, kBox.bottom / 2);
    };
    // Its window made the active one first: under Wine the activation of a
    // window that a click brings to the front may come after the click and
    // put the focus on the window itself, away from the edit.
    const HWND hRoot = GetAncestor(hEdit, GA_ROOT);
    const auto Active = [&] {
        GUITHREADINFO kInfo{};
        kInfo.cbSize = sizeof(kInfo);
        return GetForegroundWindow() == hRoot &&
               GetGUIThreadInfo(GetWindowThreadProcessId(hEdit, nullptr), &kInfo) && kInfo.hwndActive == hRoot;
    };
    while (IsWindow(hEdit) && !HasFocus(hEdit) && InTime())
    {
        if (!Active())
        {
            SetForegroundWindow(hRoot);
            WaitUntil([&] { return !IsWindow(hEdit) || Active(); }, 5000);
        }
        Click(Centre());
        WaitUntil([&] { return !IsWindow(hEdit) || HasFocus(hEdit); }, 5000);
    }
    if (!IsWindow(hEdit) || !HasFocus(hEdit))
    {
        if (lpSeen)
        {
            GUITHREADINFO kInfo{};
            kInfo.cbSize = sizeof(kInfo);
            GetGUIThreadInfo(GetWindowThreadProcessId(hEdit, nullptr), &kInfo);
            wchar_t sz[200];
            const POINT p = Centre();
            _snwprintf(sz, 200,
                       L"<the edit %p never had the focus: focus %p, active %p, capture %p, foreground %p, its "
                       L"window %p, clicked at %ld, %ld>",
                       static_cast<void*>(hEdit), static_cast<void*>(kInfo.hwndFocus),
                       static_cast<void*>(kInfo.hwndActive), static_cast<void*>(kInfo.hwndCapture),
                       static_cast<void*>(GetForegroundWindow()), static_cast<void*>(hRoot), p.x, p.y);
            sz[199] = 0;
            *lpSeen = sz;
        }
        return false;
    }
    Tap(VK_END);
    std::wstring kNow;
    while (IsWindow(hEdit) && (kNow = EditText(hEdit)) != kText && InTime())
    {
        if (kNow.size() < kText.size() && kText.compare(0, kNow.size(), kNow) == 0)
            Type(kText.substr(kNow.size(), 1).c_str());
        else
            Tap(VK_BACK);
        WaitUntil([&] { return !IsWindow(hEdit) || EditText(hEdit) != kNow; }, 5000);
    }
    if (lpSeen)
        *lpSeen = kNow;
    return kNow == kText;
}

// ---------------------------------------------------------------------------
// File dialogs
// ---------------------------------------------------------------------------
// Answers the system's file dialogs from a helper thread the way a user
// would: it types the file name into the dialog titled lpTitle and presses
// OK, and it reads and closes any "Error" message box. The same dialog still
// open and taking input RepeatAfter after the answer (a loaded machine lost
// it, or the dialog was not yet reading its name box) gets it again. Every
// wait is bounded; a dialog still open at the deadline is cancelled.
struct SFileDialogAnswerer
{
    enum : DWORD { RepeatAfter = 20000 };
    const wchar_t* lpTitle;
    std::wstring kChoice;
    std::wstring kMessage; // text of the message box, if one came up
    std::wstring kMessageTitle;
    volatile LONG bDone = 0;
    bool bTyped = false;

    static DWORD WINAPI Run(void* lpSelf)
    {
        SFileDialogAnswerer* d = static_cast<SFileDialogAnswerer*>(lpSelf);
        DWORD dwStart = GetTickCount(), dwTyped = 0;
        HWND hTyped = nullptr;
        while (!InterlockedCompareExchange(&d->bDone, 0, 0) && GetTickCount() - dwStart < 90000)
        {
            bool bLate = GetTickCount() - dwStart > 60000; // a loaded machine may take its time
            HWND hDialog = FindWindowW(L"#32770", d->lpTitle);
            // A dialog with a box of its own up is disabled: its answer is not lost.
            const bool bAgain = d->bTyped && hDialog == hTyped && IsWindowEnabled(hDialog) &&
                                GetTickCount() - dwTyped > RepeatAfter;
            if (hDialog && bLate)
                PostMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
            else if (hDialog && (!d->bTyped || bAgain) && IsWindowVisible(hDialog))
            {
                // The explorer-style name box is a combo box (cmb13), the old one an edit (edt1).
                HWND hName = GetDlgItem(hDialog, 0x47c);
                if (!hName)
                    hName = GetDlgItem(hDialog, 0x480);
                if (hName)
                {
                    SetWindowTextW(hName, d->kChoice.c_str());
                    d->bTyped = true;
                    hTyped = hDialog;
                    dwTyped = GetTickCount();
                    PostMessageW(hDialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                }
            }
            HWND hBox = FindWindowW(L"#32770", L"Error");
            if (hBox && d->kMessage.empty())
            {
                wchar_t szText[512] = L"";
                GetDlgItemTextW(hBox, 0xFFFF, szText, 512);
                d->kMessage = szText;
                d->kMessageTitle = L"Error";
                PostMessageW(hBox, WM_COMMAND, IDOK, 0);
            }
            else if (hBox)
                PostMessageW(hBox, WM_COMMAND, IDOK, 0);
            Sleep(50);
        }
        return 0;
    }
};

// Runs one call that opens a system dialog while an answerer (a type with
// a thread function Run and a flag bDone) answers it on a helper thread.
template <class A, class F> Result RunAnswered(A& kDriver, F&& fCall)
{
    HANDLE hThread = CreateThread(nullptr, 0, A::Run, &kDriver, 0, nullptr);
    Result r = fCall();
    InterlockedExchange(&kDriver.bDone, 1);
    WaitForSingleObject(hThread, 155000); // beyond every answerer's own bound
    CloseHandle(hThread);
    return r;
}

// Runs one dialog call while the driver answers it.
template <class F> Result AnswerFileDialog(SFileDialogAnswerer& kDriver, F&& fCall)
{
    return RunAnswered(kDriver, std::forward<F>(fCall));
}

// Answers the system's folder browser from a helper thread the way a user
// would: it waits for the browser (the dialog that shows the prompt
// lpPrompt), selects the folder kChoice in it and presses OK, or presses
// Cancel when kChoice is empty. Message boxes titled lpBoxTitle that come up
// before or after it are answered with iBoxButton (OK where the box has no
// such button), their texts kept in order. Every wait is bounded; a browser
// still open at the deadline is cancelled.
struct SFolderBrowserAnswerer
{
    const wchar_t* lpPrompt;
    std::wstring kChoice;
    const wchar_t* lpBoxTitle = nullptr;
    int iBoxButton = IDOK;
    std::vector<std::wstring> kMessages;
    bool bAnswered = false;
    bool bSelectionShown = false; // the browser's title named kChoice before OK
    std::wstring kLastTitle;      // its title when it never did
    volatile LONG bDone = 0;
    enum : DWORD { CancelAt = 120000, GiveUpAt = 150000 };
    DWORD dwSelectWait = 60000;
    // A browser whose title never named kChoice is cancelled instead of
    // taken as it stands (for a caller that then runs its call again).
    bool bCancelUnshown = false;

    struct SFind
    {
        const wchar_t* lpPrompt;
        HWND hFound;
    };
    static BOOL CALLBACK Match(HWND hWnd, LPARAM lParam)
    {
        SFind* f = reinterpret_cast<SFind*>(lParam);
        wchar_t szClass[16] = L"";
        GetClassNameW(hWnd, szClass, 16);
        if (std::wcscmp(szClass, L"#32770") != 0 || !IsWindowVisible(hWnd) ||
            !FindWindowExW(hWnd, nullptr, L"Static", f->lpPrompt))
            return TRUE;
        f->hFound = hWnd;
        return FALSE;
    }
    static HWND FindBrowser(const wchar_t* lpPrompt)
    {
        SFind f = {lpPrompt, nullptr};
        EnumWindows(&SFolderBrowserAnswerer::Match, reinterpret_cast<LPARAM>(&f));
        return f.hFound;
    }
    void AnswerBox()
    {
        HWND hBox = lpBoxTitle ? FindWindowW(L"#32770", lpBoxTitle) : nullptr;
        if (!hBox || !IsWindowVisible(hBox))
            return;
        wchar_t szText[2048] = L"";
        GetDlgItemTextW(hBox, 0xFFFF, szText, 2048);
        kMessages.push_back(szText);
        HWND hButton = GetDlgItem(hBox, iBoxButton);
        if (!hButton)
            hButton = GetDlgItem(hBox, IDOK);
        if (hButton)
            SendMessageW(hButton, BM_CLICK, 0, 0);
        else
            PostMessageW(hBox, WM_COMMAND, IDOK, 0);
        WaitUntil([&]() { return !IsWindow(hBox) || !IsWindowVisible(hBox); }, 3000);
    }
    // Whether a browser's title names the folder (a browser that shows its
    // selection in the title bar), trailing separators and case aside.
    static bool TitleNames(HWND hBrowser, const std::wstring& kFolder)
    {
        wchar_t szTitle[MAX_PATH] = L"";
        GetWindowTextW(hBrowser, szTitle, MAX_PATH);
        std::wstring a = szTitle, b = kFolder;
        while (!a.empty() && (a.back() == L'\\' || a.back() == L'/'))
            a.pop_back();
        while (!b.empty() && (b.back() == L'\\' || b.back() == L'/'))
            b.pop_back();
        return !a.empty() && _wcsicmp(a.c_str(), b.c_str()) == 0;
    }
    // BFFM_SETSELECTIONW with the path. A browser still starting up may put
    // its own start folder over it, and a loaded machine may take many
    // seconds to show it, so the path is set again until the title shows it
    // (up to dwSelectWait: a browser that keeps its title is then taken as
    // it stands, and bSelectionShown stays false).
    void Select(HWND hBrowser)
    {
        const DWORD dwStart = GetTickCount();
        for (;;)
        {
            SendMessageW(hBrowser, WM_USER + 103, TRUE, reinterpret_cast<LPARAM>(kChoice.c_str()));
            if (WaitUntil([&]() { return TitleNames(hBrowser, kChoice); }, 2000))
            {
                bSelectionShown = true;
                return;
            }
            if (!IsWindow(hBrowser) || GetTickCount() - dwStart >= dwSelectWait)
                break;
        }
        wchar_t szTitle[MAX_PATH] = L"";
        GetWindowTextW(hBrowser, szTitle, MAX_PATH);
        kLastTitle = szTitle;
    }
    static DWORD WINAPI Run(void* lpSelf)
    {
        SFolderBrowserAnswerer* d = static_cast<SFolderBrowserAnswerer*>(lpSelf);
        const DWORD dwStart = GetTickCount();
        while (!InterlockedCompareExchange(&d->bDone, 0, 0) && GetTickCount() - dwStart < GiveUpAt)
        {
            const bool bLate = GetTickCount() - dwStart > CancelAt; // a loaded machine may take its time
            d->AnswerBox();
            HWND hBrowser = d->bAnswered ? nullptr : FindBrowser(d->lpPrompt);
            if (hBrowser && (bLate || d->kChoice.empty()))
            {
                PostMessageW(hBrowser, WM_COMMAND, IDCANCEL, 0);
                d->bAnswered = true;
            }
            else if (hBrowser)
            {
                d->Select(hBrowser);
                const bool bCancel = d->bCancelUnshown && !d->bSelectionShown;
                PostMessageW(hBrowser, WM_COMMAND, bCancel ? IDCANCEL : MAKEWPARAM(IDOK, BN_CLICKED), 0);
                d->bAnswered = true;
            }
            Sleep(50);
        }
        return 0;
    }
};

// Runs one call that opens the folder browser while the answerer answers it.
template <class F> Result AnswerFolderBrowser(SFolderBrowserAnswerer& kDriver, F&& fCall)
{
    return RunAnswered(kDriver, std::forward<F>(fCall));
}

// ---------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------
// Waits (on a helper thread) for the message box titled lpTitle, reads its
// text and presses one of its buttons (IDYES, IDNO, IDCANCEL, IDOK) with
// BM_CLICK as a user would; false when no such box came up in time.
inline bool AnswerMessageBox(const wchar_t* lpTitle, int iButton, std::wstring* lpText = nullptr,
                             DWORD dwTimeout = 8000)
{
    HWND hBox = nullptr;
    WaitUntil([&]() { return (hBox = FindWindowW(L"#32770", lpTitle)) != nullptr && IsWindowVisible(hBox); },
              dwTimeout);
    if (!hBox || !IsWindowVisible(hBox))
        return false;
    wchar_t szText[2048] = L"";
    GetDlgItemTextW(hBox, 0xFFFF, szText, 2048);
    if (lpText)
        *lpText = szText;
    HWND hButton = GetDlgItem(hBox, iButton);
    if (hButton)
        SendMessageW(hButton, BM_CLICK, 0, 0);
    else
        PostMessageW(hBox, WM_COMMAND, iButton, 0);
    WaitUntil([&]() { return !IsWindow(hBox) || !IsWindowVisible(hBox); }, 3000);
    return true;
}

// ---------------------------------------------------------------------------
// Pixels and icons
// ---------------------------------------------------------------------------
// 0xRRGGBB of a pixel of a device context.
inline unsigned long PixelOf(HDC hDC, int x, int y)
{
    COLORREF c = GetPixel(hDC, x, y);
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// 0xRRGGBB of a pixel of a window's client area, read from its DC.
inline unsigned long WindowPixel(HWND hWnd, int x, int y)
{
    HDC hDC = GetDC(hWnd);
    unsigned long dwPixel = PixelOf(hDC, x, y);
    ReleaseDC(hWnd, hDC);
    return dwPixel;
}

inline unsigned long Rgb(unsigned long r, unsigned long g, unsigned long b) { return (r << 16) | (g << 8) | b; }

// An HDROP naming the files (none for an empty list), as the shell hands it
// over: the caller frees it with GlobalFree. The header is the shell's
// DROPFILES, declared here: <shlobj.h> would bring the shell's "Folder"
// interface into every test that includes this file.
struct SDropFilesHeader
{
    DWORD pFiles;
    POINT pt;
    BOOL fNC;
    BOOL fWide;
};

inline HGLOBAL MakeDrop(const std::vector<std::wstring>& kPaths)
{
    size_t dwChars = 1;
    for (const std::wstring& p : kPaths)
        dwChars += p.size() + 1;
    HGLOBAL h = GlobalAlloc(GHND, sizeof(SDropFilesHeader) + (dwChars + 1) * sizeof(wchar_t));
    SDropFilesHeader* d = static_cast<SDropFilesHeader*>(GlobalLock(h));
    d->pFiles = sizeof(SDropFilesHeader);
    d->fWide = TRUE;
    wchar_t* lpOut = reinterpret_cast<wchar_t*>(d + 1);
    for (const std::wstring& p : kPaths)
    {
        std::wmemcpy(lpOut, p.c_str(), p.size());
        lpOut += p.size() + 1;
    }
    GlobalUnlock(h);
    return h;
}
inline HGLOBAL MakeDrop(const std::wstring& kPath) { return MakeDrop(std::vector<std::wstring>{kPath}); }

// An icon of the atlas found in a rectangle of a DC by its 4 x 4 patch,
// which sits at (16, 16) of the icon's cell.
struct SFoundIcon
{
    int iIndex; // -1 when none was found
    int x, y;   // top-left corner of the icon
};

inline SFoundIcon FindIcon(HDC hDC, int x0, int y0, int iWidth, int iHeight)
{
    for (int y = y0; y + 3 < y0 + iHeight; ++y)
        for (int x = x0; x + 3 < x0 + iWidth; ++x)
        {
            unsigned long p = PixelOf(hDC, x, y);
            if ((p >> 16) != 0xC3)
                continue;
            bool bPatch = true;
            for (int dy = 0; dy < 4 && bPatch; ++dy)
                for (int dx = 0; dx < 4 && bPatch; ++dx)
                    bPatch = PixelOf(hDC, x + dx, y + dy) == p;
            if (bPatch)
                return SFoundIcon{static_cast<int>(p & 0xFFFF), x - 16, y - 16};
        }
    return SFoundIcon{-1, 0, 0};
}

// Width of a text in a theme font, measured as the toolkit measures it.
inline int TextWidth(CGui_Font* lpFont, HDC hDC, const wchar_t* lpText, unsigned long dwFlags = 0)
{
    TRectangle<int> kBox(0, 0, 0, 0);
    lpFont->Write(hDC, lpText, dwFlags, 0, 0, 2000, 2000, &kBox);
    return kBox.width;
}

// ---------------------------------------------------------------------------
// Host
// ---------------------------------------------------------------------------
// The GUI system with the editor theme, made process-wide (Gui) for the
// life of the object, and a top-level popup window as the host of controls.
class CHost
{
public:
    CHost(int x = 40, int y = 40, int iWidth = 400, int iHeight = 300)
    {
        static bool bRegistered = false;
        if (!bRegistered)
            RegisterGuiWindowClasses(GetModuleHandleW(nullptr));
        bRegistered = true;
        lpPrevious = Gui;
        lpSystem = new CGui_System;
        Gui = lpSystem;
        lpTheme = lpSystem->AddTheme();
        FillStandardTheme(lpTheme, 1, L"textures\\icons.tga");
        lpWindow = lpSystem->AddWindow(1, GWF_Popup);
        lpWindow->SetBackColor(CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
        lpWindow->SetPosition(x, y, iWidth, iHeight);
        SetForegroundWindow(lpWindow->GetHwnd());
        PumpIdle();
    }
    ~CHost()
    {
        delete lpSystem;
        Gui = lpPrevious;
        PumpIdle(20, 300);
    }
    CHost(const CHost&) = delete;
    CHost& operator=(const CHost&) = delete;

    HWND Hwnd() const { return lpWindow->GetHwnd(); }
    // A screen point of a control's client area.
    static POINT At(CGui_Window* lpControl, int x, int y) { return ClientToScreenPoint(lpControl->GetHwnd(), x, y); }

    CGui_System* lpSystem;
    CGui_Theme* lpTheme;
    CGui_Window* lpWindow;

private:
    CGui_System* lpPrevious;
};

// Records the toolkit notifications (WM_USER+100 ... +114) that reach a
// window, through its message function.
struct SNotifications
{
    struct SEntry
    {
        unsigned int uMessage;
        unsigned long long qwParam;
        long long qlParam;
    };
    std::vector<SEntry> kEntries;

    static Result Record(HWND, unsigned int uMessage, unsigned long long qwParam, long long qlParam, void* lpData)
    {
        if (uMessage >= WM_USER + 100 && uMessage <= WM_USER + 114)
            static_cast<SNotifications*>(lpData)->kEntries.push_back(SEntry{uMessage, qwParam, qlParam});
        return Res_Error;
    }
    void Attach(CGui_Window* lpWindow) { lpWindow->SetMessageFunction(Record, this); }
    int Count(unsigned int uMessage) const
    {
        int n = 0;
        for (const SEntry& e : kEntries)
            n += e.uMessage == uMessage ? 1 : 0;
        return n;
    }
    void Clear() { kEntries.clear(); }
};

// The process log pointed at a scratch file; Contains looks for an exact line.
class CLogCapture : public logtest::CScratchLog
{
public:
    explicit CLogCapture(const wchar_t* lpName) : logtest::CScratchLog(lpName) {}
    bool Contains(const std::wstring& kLine) { return Text().find(kLine) != std::wstring::npos; }
};
} // namespace guitest
