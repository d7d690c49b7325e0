// Log lines of the physics library: written when the process log exists.
#pragma once

#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_system_log.h"

#include <cstdarg>

// One line through the library's common log-line helper.
inline void PhysicsLog(unsigned long dwLevel, const wchar_t* lpFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, lpFormat);
    FileReportV(dwLevel, lpFormat, kArgs);
    va_end(kArgs);
}

// The small status table a handle's object writes for WriteInfo, into the
// given saver or else the process log.
inline Result PhysicsWriteHandleInfo(CFile_Saver* lpSaver, const wchar_t* lpTitle)
{
    CFile_Saver* lpTarget = lpSaver ? lpSaver : Log;
    if (!lpTarget || WriteHtmlTableStart(lpTarget, lpTitle, 15658734, 95, 0, 0, 3) != Res_Ok)
        return Res_Ok;
    WriteHtmlRowStandardStart(lpTarget, 15658734);
    lpTarget->Write(Log_Header3, L"Status");
    lpTarget->Write(Log_Normal, L"Version: <b><font color=\"#ff6000\">%d</font></b>", 100);
    WriteHtmlRowStandardEnd(lpTarget);
    WriteHtmlTableEnd(lpTarget, 0);
    return Res_Ok;
}
