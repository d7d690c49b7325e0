/*
 * Formats a message into a bounded stack buffer and hands it to the log, or drops it when there is
 * none.
 */
#include "core_file_report.h"

#include "core_file_saver.h"

#include <cstdarg>
#include <cstdio>

void FileReport(unsigned long dwLevel, const wchar_t* lpFormat, ...)
{
    if (!Log)
        return;
    wchar_t szText[4096];
    va_list args;
    va_start(args, lpFormat);
    int n = _vsnwprintf(szText, 4095, lpFormat, args);
    va_end(args);
    szText[n < 0 ? 4095 : n] = 0;
    Log->Write(dwLevel, L"%s", szText);
}
