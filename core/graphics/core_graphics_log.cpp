// Log line of the graphics classes.
#include <windows.h>
#include <cstdarg>

#include "core_file_report.h"
#include "core_graphics_log.h"
#include "core_system_format.h"

void GraphicsLog(int dLevel, const wchar_t* lpFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, lpFormat);
    va_list kCopy;
    va_copy(kCopy, kArgs);
    int bLogged = FileReportV(static_cast<unsigned long>(dLevel), lpFormat, kArgs);
    va_end(kArgs);
    if (!bLogged)
    {
        // Without the process log (before the library start-up) the lines go
        // to the debugger output.
        wchar_t szLine[4096];
        FormatBounded(szLine, 4096, lpFormat, kCopy);
        wchar_t szOut[4160];
        _snwprintf(szOut, 4159, L"[%d] %s\n", dLevel, szLine);
        szOut[4159] = 0;
        OutputDebugStringW(szOut);
    }
    va_end(kCopy);
}
