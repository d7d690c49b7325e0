// Log line of the graphics classes.
#include <windows.h>
#include <cstdarg>
#include <cstdio>

#include "core_graphics_log.h"
#include "core_file_saver.h"

void GraphicsLog(int dLevel, const wchar_t* lpFormat, ...)
{
    // Without the process log (before the library start-up) the lines go to
    // the debugger output.
    wchar_t szLine[4096];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    int dLength = _vsnwprintf(szLine, 4095, lpFormat, kArgs);
    va_end(kArgs);
    szLine[4095] = 0;
    if (dLength < 0)
        dLength = 4095;
    if (Log)
    {
        Log->Write(static_cast<unsigned long>(dLevel), L"%s", szLine);
        return;
    }
    wchar_t szOut[4160];
    _snwprintf(szOut, 4159, L"[%d] %s\n", dLevel, szLine);
    szOut[4159] = 0;
    OutputDebugStringW(szOut);
}
