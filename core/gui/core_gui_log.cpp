/*
 * Gathers the variable arguments into a va_list and hands them to FileReportV.
 */
#include <cstdarg>

#include "core_file_report.h"
#include "core_gui_internal.h"

void GuiLog(unsigned long dwLevel, const wchar_t* lpFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, lpFormat);
    FileReportV(dwLevel, lpFormat, kArgs);
    va_end(kArgs);
}
