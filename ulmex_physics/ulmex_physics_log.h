// Log lines of the physics library: written when the process log exists.
#pragma once

#include "core_file_saver.h"

#include <cstdarg>
#include <cwchar>

inline void PhysicsLog(unsigned long dwLevel, const wchar_t* lpFormat, ...)
{
    if (!Log)
        return;
    wchar_t szText[2048];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    int iLength = _vsnwprintf(szText, 2047, lpFormat, kArgs);
    va_end(kArgs);
    szText[iLength < 0 ? 2047 : iLength] = 0;
    Log->Write(dwLevel, L"%s", szText);
}
