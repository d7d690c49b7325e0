// The idle sign for the program tests' driver (only with KYR_IDLE_SIGN set;
// a user's editor never installs it). After each input the driver clicks an
// extra mouse button (X button) where the pointer is: the thread's mouse
// hook swallows that press and release before anything sees them and counts
// the releases. Input reaches the thread in the order it was sent, so once a
// release is counted, everything the driver sent before it has been taken.
// The idle pass of the message loop then writes the count to the sign's
// file (written aside and renamed over it, so a reader sees the whole line)
// once the queue holds nothing (no input, message, timer or paint) and the
// streamer and the log queue are done, on two passes in a row with a frame
// between: the 3D views have presented a frame drawn after the input, and
// every window has painted what it caused. In a modal loop (no
// frames) it is written when the loop says it is idle.
#include "kyr_editor_system.h"

#include <cstdio>

namespace
{
struct SIdleSign
{
    wchar_t szPath[MAX_PATH] = {};
    HHOOK hHook = nullptr;
    HHOOK hIdleHook = nullptr; // sees WM_ENTERIDLE of the modal loops
    CSystem* lpSystem = nullptr;
    unsigned long dwMarks = 0;   // X button releases swallowed
    unsigned long dwWritten = ~0ul; // the count in the file
    unsigned long dwQuietFrames = 0;
    unsigned long dwQuietFor = 0; // the count the quiet frames were counted for
};
SIdleSign gkSign;

LRESULT CALLBACK EditorIdleSignMouseHook(int iCode, WPARAM wParam, LPARAM lParam)
{
    if (iCode >= 0)
        switch (wParam)
        {
        case WM_XBUTTONUP:
        case WM_NCXBUTTONUP:
            ++gkSign.dwMarks;
            return 1;
        case WM_XBUTTONDOWN:
        case WM_NCXBUTTONDOWN:
        case WM_XBUTTONDBLCLK:
        case WM_NCXBUTTONDBLCLK:
            return 1;
        default:
            break;
        }
    return CallNextHookEx(gkSign.hHook, iCode, wParam, lParam);
}
// A modal loop (a menu, a dialog, the file dialog) sends its owner
// WM_ENTERIDLE once its queue is empty: no frame runs meanwhile, so the
// sign is written there, as soon as nothing is queued.
LRESULT CALLBACK EditorIdleSignSentHook(int iCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* lpSent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (iCode >= 0 && lpSent && lpSent->message == WM_ENTERIDLE && gkSign.lpSystem &&
        gkSign.dwWritten != gkSign.dwMarks && EditorIdleSignQuiet(gkSign.lpSystem) &&
        EditorIdleSignWrite(gkSign.szPath, gkSign.dwMarks) == Res_Ok)
        gkSign.dwWritten = gkSign.dwMarks;
    return CallNextHookEx(gkSign.hIdleHook, iCode, wParam, lParam);
}
} // namespace

Result EditorIdleSignWrite(const wchar_t* lpPath, unsigned long dwMarks)
{
    wchar_t szAside[MAX_PATH + 8];
    if (swprintf(szAside, MAX_PATH + 8, L"%ls.new", lpPath) < 0)
        return Res_Error;
    char szLine[32];
    const int iLength = snprintf(szLine, sizeof(szLine), "marks %lu\n", dwMarks);
    HANDLE hFile = CreateFileW(szAside, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return Res_Error;
    DWORD dwDone = 0;
    const BOOL bWritten = WriteFile(hFile, szLine, static_cast<DWORD>(iLength), &dwDone, nullptr);
    CloseHandle(hFile);
    if (!bWritten || dwDone != static_cast<DWORD>(iLength) ||
        !MoveFileExW(szAside, lpPath, MOVEFILE_REPLACE_EXISTING))
        return Res_Error;
    return Res_Ok;
}

Result EditorIdleSignStart(CSystem* s)
{
    if (gkSign.hHook)
        return Res_Ok;
    const DWORD dwLength = GetEnvironmentVariableW(L"KYR_IDLE_SIGN", gkSign.szPath, MAX_PATH);
    if (dwLength == 0 || dwLength >= MAX_PATH)
        return Res_Ok;
    gkSign.lpSystem = s;
    gkSign.hHook = SetWindowsHookExW(WH_MOUSE, EditorIdleSignMouseHook, nullptr, GetCurrentThreadId());
    gkSign.hIdleHook = SetWindowsHookExW(WH_CALLWNDPROC, EditorIdleSignSentHook, nullptr, GetCurrentThreadId());
    return gkSign.hHook && gkSign.hIdleHook ? Res_Ok : Res_Error;
}

void EditorIdleSignStop()
{
    if (gkSign.hHook)
        UnhookWindowsHookEx(gkSign.hHook);
    if (gkSign.hIdleHook)
        UnhookWindowsHookEx(gkSign.hIdleHook);
    gkSign = SIdleSign();
}

unsigned long EditorIdleSignMarks() { return gkSign.dwMarks; }

int EditorIdleSignQuiet(CSystem* s)
{
    return GetQueueStatus(QS_ALLINPUT) == 0 && !s->Streamer.IsBusy() && s->Streamer.GetNumBuffersInLoadedList() == 0 &&
           s->dwQueuedLines.load() == 0;
}

Result EditorIdleSignFrame(CSystem* s)
{
    if (!gkSign.hHook || gkSign.dwWritten == gkSign.dwMarks)
        return Res_Ok;
    // A mark taken meanwhile starts the count again: its input's frame is
    // the first one after it.
    if (gkSign.dwQuietFor != gkSign.dwMarks)
        gkSign.dwQuietFrames = 0;
    gkSign.dwQuietFor = gkSign.dwMarks;
    gkSign.dwQuietFrames = EditorIdleSignQuiet(s) ? gkSign.dwQuietFrames + 1 : 0;
    if (gkSign.dwQuietFrames < 2)
        return Res_Ok;
    gkSign.dwQuietFrames = 0;
    if (EditorIdleSignWrite(gkSign.szPath, gkSign.dwMarks) != Res_Ok)
        return Res_Error;
    gkSign.dwWritten = gkSign.dwMarks;
    return Res_Ok;
}
