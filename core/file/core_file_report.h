// One place that formats a message and hands it to the process log; the
// file services, the window toolkit and the graphics classes log through it.
#pragma once

#include "core_api.h"
#include "core_system_loglevels.h"

#include <cstdarg>

// Formats with the wide printf rules into at most 4095 characters and writes
// the text to the log at the given level. Gives 0 when there is no log.
CORE_API int FileReportV(unsigned long dwLevel, const wchar_t* lpFormat, va_list kArgs);
CORE_API void FileReport(unsigned long dwLevel, const wchar_t* lpFormat, ...);
