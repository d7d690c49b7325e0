// A tiny plug-in library for the loader's tests. Built twice: complete, and
// with CORE_TEST_PLUGIN_PARTIAL lacking its window-message entry point.
#include <windows.h>

#include <cwchar>

namespace
{
struct SSystemObject
{
    unsigned long dwMessages = 0;
};
SSystemObject* lpSystem = nullptr;

int CopyText(wchar_t* lpBuffer, const wchar_t* lpText)
{
    if (lpBuffer)
        _snwprintf(lpBuffer, 2048, L"%s", lpText);
    return 1;
}
} // namespace

extern "C" __declspec(dllexport) unsigned long PluginGetVersion() { return 1 * 65536 + 2 * 256 + 3; }
extern "C" __declspec(dllexport) int PluginGetType(wchar_t* lpBuffer) { return CopyText(lpBuffer, L"resources"); }
extern "C" __declspec(dllexport) int PluginGetName(wchar_t* lpBuffer) { return CopyText(lpBuffer, L"Test Plugin"); }
extern "C" __declspec(dllexport) int PluginGetDescription(wchar_t* lpBuffer)
{
    return CopyText(lpBuffer, L"Plug-in used by the loader tests");
}

extern "C" __declspec(dllexport) int PluginProcess(unsigned long dwOperation, unsigned long, void* lpData, void*)
{
    if (dwOperation == 0 && !lpSystem)
    {
        lpSystem = new SSystemObject;
        if (lpData)
            *static_cast<void**>(lpData) = lpSystem;
    }
    else if (dwOperation == 1)
    {
        delete lpSystem;
        lpSystem = nullptr;
    }
    return 1;
}

#ifndef CORE_TEST_PLUGIN_PARTIAL
// Answers the number of messages seen so far plus the message's own value, so
// a test can tell that every argument arrived; a message with a skip flag
// other than 0 is not handled and answers -1.
extern "C" __declspec(dllexport) int PluginProcessWinMsg(HWND hWnd, unsigned long dwMessage, WPARAM wParam, LPARAM lParam,
                                                         int iSkip)
{
    if (iSkip != 0)
        return -1;
    if (!lpSystem)
        return 1;
    ++lpSystem->dwMessages;
    return static_cast<int>(lpSystem->dwMessages * 1000 + dwMessage + wParam + lParam + (hWnd ? 1 : 0));
}
#endif
