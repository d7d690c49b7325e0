// A plug-in that records every call the host makes into a text file, one
// line per call, with what it finds in its members at Initialize and
// DeInitialize. The file is named by KYR_TEST_PLUGIN_EVENTS (nothing is
// written without it). Variants: TESTPLUGIN_TYPE_SHADERS reports a type the
// host refuses, TESTPLUGIN_NO_OBJECT creates no system object,
// TESTPLUGIN_NO_WINMSG lacks the message export, TESTPLUGIN_RAW_TEXT fills
// the name and description buffers to the end without a terminator and
// puts markup in its name.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "kyr_editor_plugin_library.h"

#include "core_gui_window.h"

namespace
{
// Opens, appends and closes for each line, so a test can read or delete the file between two
// calls, and the order of lines is the order of calls.
void Record(const wchar_t* lpFormat, ...)
{
    wchar_t szPath[MAX_PATH];
    if (!GetEnvironmentVariableW(L"KYR_TEST_PLUGIN_EVENTS", szPath, MAX_PATH))
        return;
    wchar_t szLine[1024];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    _vsnwprintf(szLine, 1024, lpFormat, kArgs);
    va_end(kArgs);
    // _vsnwprintf leaves out the terminator when the line fills the buffer; a longer line is cut
    // to 1023 characters.
    szLine[1023] = 0;
    // Append mode creates the file again after a test has deleted it, and binary mode keeps the
    // line end a single byte.
    FILE* f = _wfopen(szPath, L"ab");
    if (!f)
        return;
    char szNarrow[2048];
    // The length -1 makes the count include the terminator, so n - 1 bytes are written. A failed
    // conversion gives 0 and leaves an empty line, which still marks the call.
    int n = WideCharToMultiByte(CP_UTF8, 0, szLine, -1, szNarrow, sizeof(szNarrow), nullptr, nullptr);
    if (n > 1)
        fwrite(szNarrow, 1, static_cast<size_t>(n - 1), f);
    fwrite("\n", 1, 1, f);
    fclose(f);
}

class CPluginSystem : public CPluginSystemInterface
{
public:
    Result Initialize() override
    {
        // The handle is kept for DeInitialize, when the window object may no longer exist.
        hMain = lpMainWindow ? lpMainWindow->GetHwnd() : nullptr;
        // Zeroed first, so a missing window is reported as 0x0. A client area starts at 0,0, which
        // makes right and bottom its width and height.
        RECT kRect{};
        if (hMain)
            GetClientRect(hMain, &kRect);
        // The tests find these values by name, with a space before each name and none inside a
        // value. Renaming a field here makes the lookup return "?".
        Record(L"Initialize console_static=%p console=%p application=%p gs=%p as=%p client=%p streamer=%p "
               L"animation=%p postprocessor=%p frame_timer=%p game_timer=%p tool=%p main=%p main_size=%dx%d "
               L"main_visible=%d tool_visible=%d",
               lpConsoleStatic, lpConsole, lpApplication, lpGS, lpAS, lpClient, lpStreamer, lpAnimationSystem,
               lpPostProcessor, lpFrameTimer, lpGameTimer, lpToolWindow, lpMainWindow,
               static_cast<int>(kRect.right), static_cast<int>(kRect.bottom), hMain ? IsWindowVisible(hMain) : 0,
               lpToolWindow && lpToolWindow->GetHwnd() ? IsWindowVisible(lpToolWindow->GetHwnd()) : 0);
        return Res_Ok;
    }
    Result InitializeWindows() override
    {
        Record(L"InitializeWindows");
        return Res_Ok;
    }
    Result DeInitialize() override
    {
        // Asks Windows about the saved handle instead of touching lpMainWindow, so the answer is 0
        // without following a stale pointer when the page is already destroyed.
        Record(L"DeInitialize main_alive=%d", hMain && IsWindow(hMain) ? 1 : 0);
        return Res_Ok;
    }
    Result MoveTime() override
    {
        Record(L"MoveTime");
        return Res_Ok;
    }
    Result Render() override
    {
        Record(L"Render");
        return Res_Ok;
    }
    Result Invalidate() override
    {
        Record(L"Invalidate");
        return Res_Ok;
    }
    Result Restore() override
    {
        Record(L"Restore");
        return Res_Ok;
    }
    Result Activate() override
    {
        Record(L"Activate");
        return Res_Ok;
    }
    Result Deactivate() override
    {
        Record(L"Deactivate");
        return Res_Ok;
    }
    Result ReceiveMessage(void*, unsigned long dwType) override
    {
        Record(L"ReceiveMessage %lu", dwType);
        return Res_Ok;
    }

    // Null until Initialize runs, so a DeInitialize without it reports main_alive=0.
    HWND hMain = nullptr;
};

typedef TPluginLibrary<CPluginSystem> CLibrary;

#if defined(TESTPLUGIN_RAW_TEXT)
// All 2048 characters written, no terminator; the name carries markup.
Result RawText(wchar_t* lpBuffer, const wchar_t* lpStart)
{
    if (!lpBuffer)
        return Res_Ok;
    // Fills the buffer to its very last place, so a host that looks for a terminator inside it
    // finds none.
    for (int i = 0; i < PluginTextSize; ++i)
        lpBuffer[i] = L'x';
    // Copies the start without its terminator, so the filler follows directly: the 19 characters
    // of the marked-up name take places 0 to 18 and an x stands at 19.
    for (int i = 0; lpStart[i]; ++i)
        lpBuffer[i] = lpStart[i];
    return Res_Ok;
}
#endif

// Records the call before the buffer is touched, then writes the text in the way the variant asks
// for.
Result Text(const wchar_t* lpCall, wchar_t* lpBuffer, const wchar_t* lpText)
{
    Record(L"%s", lpCall);
#if defined(TESTPLUGIN_RAW_TEXT)
    return RawText(lpBuffer, lpText);
#else
    return PluginWriteText(lpBuffer, lpText);
#endif
}
} // namespace

extern "C" __declspec(dllexport) unsigned long PluginGetVersion()
{
    Record(L"PluginGetVersion");
    // Shifts bind tighter than the or, so this is 65536 + 512 + 3 = 66051, one byte for each part
    // of 1.2.3.
    return 1 << 16 | 2 << 8 | 3;
}

extern "C" __declspec(dllexport) Result PluginGetType(wchar_t* lpBuffer)
{
    // The type bypasses Text, so even the variant with unterminated texts reports a proper type
    // and is not refused for it.
    Record(L"PluginGetType");
#if defined(TESTPLUGIN_TYPE_SHADERS)
    return PluginWriteText(lpBuffer, L"shaders");
#else
    return PluginWriteText(lpBuffer, L"resources");
#endif
}

extern "C" __declspec(dllexport) Result PluginGetName(wchar_t* lpBuffer)
{
#if defined(TESTPLUGIN_RAW_TEXT)
    return Text(L"PluginGetName", lpBuffer, L"<b>Raw</b> & Plugin");
#elif defined(TESTPLUGIN_NO_OBJECT)
    return Text(L"PluginGetName", lpBuffer, L"Empty Plugin");
#else
    return Text(L"PluginGetName", lpBuffer, L"Recording Plugin");
#endif
}

extern "C" __declspec(dllexport) Result PluginGetDescription(wchar_t* lpBuffer)
{
    return Text(L"PluginGetDescription", lpBuffer, L"Records every call of the host");
}

extern "C" __declspec(dllexport) Result PluginProcess(unsigned long dwOperation, unsigned long dwParameter, void* lpSlot,
                                                      void*)
{
    // Logged ahead of the variant switch, so the library without an object leaves a line too. The
    // slot is written as a word, as its address would differ in each run.
    Record(L"PluginProcess %lu %lu %s", dwOperation, dwParameter, lpSlot ? L"slot" : L"null");
#if defined(TESTPLUGIN_NO_OBJECT)
    // Reports success but leaves the slot untouched, which gives the host a record without an
    // object.
    return Res_Ok;
#else
    return CLibrary::Process(dwOperation, lpSlot);
#endif
}

#if !defined(TESTPLUGIN_NO_WINMSG)
// Numbers are written relative to WM_APP, so WM_APP + 1 with 7 and 9 reads "1 7 9" and then the
// skip flag. The casts to long long let one format serve 32-bit and 64-bit parameters.
extern "C" __declspec(dllexport) Result PluginProcessWinMsg(HWND, unsigned long dwMessage, uintptr_t wParam,
                                                            intptr_t lParam, int dSkip)
{
    // Only the messages a test sends on purpose are recorded.
    if (dwMessage >= WM_APP && dwMessage < WM_APP + 16)
        Record(L"PluginProcessWinMsg %lu %llu %lld %d", dwMessage - WM_APP, static_cast<unsigned long long>(wParam),
               static_cast<long long>(lParam), dSkip);
    return Res_Ok;
}
#endif
