/*
 * Formats a message into a stack buffer and passes it to the process log; without a log it is
 * dropped.
 */
#include "core_file_report.h"

#include "core_file_saver.h"
#include "core_system_format.h"

int FileReportV(unsigned long dwLevel, const wchar_t* lpFormat, va_list kArgs)
{
    if (!Log)
        return 0;
    wchar_t szText[4096];
    FormatBounded(szText, 4096, lpFormat, kArgs);
    // Goes through %s so that a percent sign in the text is not formatted again.
    Log->Write(dwLevel, L"%s", szText);
    return 1;
}

void FileReport(unsigned long dwLevel, const wchar_t* lpFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, lpFormat);
    FileReportV(dwLevel, lpFormat, kArgs);
    va_end(kArgs);
}
