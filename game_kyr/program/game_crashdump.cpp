/*
 * Turns an exception that nothing else handled into a minidump file and a message for the player.
 * The filter builds the path, tries the dump and picks the text by the result, so the box appears
 * only after the file is closed. The helpers share no state: path and text pass through buffers on
 * the filter's stack.
 */
#include "game_crashdump.h"

#include "core_system_string.h"
#include "core_system_text.h"

#include <dbghelp.h>

#include <cwchar>

namespace
{
const wchar_t kWrittenText[] = L"Critical error occured. Crash report file has been written to:\n%s";
const wchar_t kFailedText[] = L"Critical error occured. The crash report file could not be written to:\n%s";
} // namespace

void CrashDumpPath(wchar_t* lpBuffer, unsigned long dwSize)
{
    wchar_t szModule[261] = {};
    GetModuleFileNameW(nullptr, szModule, 260);
    CSys_String kName(szModule);
    kName.RemoveExtension();
    kName.RemovePath();
    const wchar_t* lpRoot = GetRootPath();
    _snwprintf(lpBuffer, dwSize, L"%s\\logs\\%s.dmp", lpRoot ? lpRoot : L".", kName.Get());
    // _snwprintf writes no terminator when the text fills the buffer, so the last place is set by
    // hand; dwSize must be at least 1.
    lpBuffer[dwSize - 1] = 0;
}

int WriteCrashDump(const wchar_t* lpPath, EXCEPTION_POINTERS* lpException)
{
    // CREATE_ALWAYS replaces the program's previous dump. A missing folder makes this fail, and
    // the result is 0.
    HANDLE hFile = CreateFileW(lpPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return 0;
    MINIDUMP_EXCEPTION_INFORMATION kInfo = {};
    kInfo.ThreadId = GetCurrentThreadId();
    kInfo.ExceptionPointers = lpException;
    kInfo.ClientPointers = FALSE;
    const BOOL bWritten = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), hFile, MiniDumpNormal,
                                            lpException ? &kInfo : nullptr, nullptr, nullptr);
    CloseHandle(hFile);
    // A partial file is removed. The handle must be closed first, because the file was opened
    // without sharing.
    if (!bWritten)
        DeleteFileW(lpPath);
    return bWritten ? 1 : 0;
}

void CrashReportText(int bWritten, const wchar_t* lpPath, wchar_t* lpBuffer, unsigned long dwSize)
{
    _snwprintf(lpBuffer, dwSize, bWritten ? kWrittenText : kFailedText, lpPath);
    lpBuffer[dwSize - 1] = 0;
}

LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* lpException)
{
    wchar_t szPath[261];
    CrashDumpPath(szPath, 261);
    const int bWritten = WriteCrashDump(szPath, lpException);
    wchar_t szText[2048];
    CrashReportText(bWritten, szPath, szText, 2048);
    MessageBoxW(nullptr, szText, L"Critical Error", MB_ICONWARNING | MB_OK);
    return EXCEPTION_EXECUTE_HANDLER;
}
