// Bounded wide formatting shared by the strings, the text reader and the
// text writer. Formats follow the Microsoft runtime (%s wide, %S narrow).
#pragma once

#include "core_api.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

// Formats into lpBuffer of dwCapacity characters (terminator included) and
// gives the number of characters stored. Text that does not fit is cut at
// dwCapacity - 1 characters; the buffer is always terminated.
inline unsigned long FormatBounded(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpFormat, va_list kArgs)
{
    if (!lpBuffer || dwCapacity == 0)
        return 0;
    lpBuffer[0] = 0;
    if (!lpFormat || dwCapacity == 1)
        return 0;
    int iWritten = _vsnwprintf(lpBuffer, dwCapacity - 1, lpFormat, kArgs);
    lpBuffer[dwCapacity - 1] = 0;
    if (iWritten >= 0 && static_cast<unsigned long>(iWritten) < dwCapacity)
    {
        lpBuffer[iWritten] = 0;
        return static_cast<unsigned long>(iWritten);
    }
    // Cut (or an encoding error part way): keep what was produced.
    return static_cast<unsigned long>(wcslen(lpBuffer));
}
