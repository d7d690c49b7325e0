// A program for the crash-report tests: the game's crash filter, the base
// library for the root folder, then a write to address 0. With the argument
// "unwritable" the logs folder is replaced by a file first, so the dump
// cannot be created.
#include "game_crashdump.h"

#include "core_system_init.h"
#include "core_system_text.h"

#include <cwchar>

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR lpCommandLine, int)
{
    SetUnhandledExceptionFilter(TopLevelExceptionFilter);
    InitializeCore(hInstance);
    if (lpCommandLine && wcsstr(lpCommandLine, L"unwritable"))
    {
        wchar_t szPath[261];
        CrashDumpPath(szPath, 261);
        // A folder of the dump's name cannot be opened for writing.
        CreateDirectoryW(szPath, nullptr);
    }
    volatile int* lpNull = nullptr;
    *lpNull = 1;
    DeInitializeCore(hInstance);
    return 0;
}
