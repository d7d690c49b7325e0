// The game program's crash report: the process-wide filter for exceptions
// nothing else handles. It writes a minidump (the crashing thread and the
// exception) to "<root>\logs\<program>.dmp", beside the HTML log, and only
// then tells the player where it is, in a box "Critical Error"; when the
// dump cannot be written the box says so instead. The process then ends.
//
// The filter runs on the thread that raised the exception.
#pragma once

#include <windows.h>

// The dump path: "%s\logs\%s.dmp" with the base library's root folder and
// the program's file name without folder and extension, cut to dwSize - 1.
void CrashDumpPath(wchar_t* lpBuffer, unsigned long dwSize);
// Writes a normal minidump of this process for the exception (null: no
// exception stream) to the path. 1 when the dump was written.
int WriteCrashDump(const wchar_t* lpPath, EXCEPTION_POINTERS* lpException);
// The text of the box for a dump written (1) or not (0).
void CrashReportText(int bWritten, const wchar_t* lpPath, wchar_t* lpBuffer, unsigned long dwSize);
// The filter: the dump, then the box (caption "Critical Error", warning
// icon, OK); returns 1 (EXCEPTION_EXECUTE_HANDLER).
LONG WINAPI TopLevelExceptionFilter(EXCEPTION_POINTERS* lpException);
