#include "core_file_report.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

// TEMPORARY until the process log lands: lines go to the debugger output.
void FileReport(unsigned long dwLevel, const wchar_t* lpFormat, ...)
{
    wchar_t szText[4096];
    va_list args;
    va_start(args, lpFormat);
    int n = _vsnwprintf(szText, 4095, lpFormat, args);
    va_end(args);
    szText[n < 0 ? 4095 : n] = 0;
    (void)dwLevel;
    OutputDebugStringW(szText);
    OutputDebugStringW(L"\n");
}
