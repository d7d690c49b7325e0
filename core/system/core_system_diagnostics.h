// Diagnostics: thread names for debuggers, the process memory report and
// the run-time heap check.
#pragma once

#include "core_api.h"

class CFile_Saver;

// Names a thread for an attached debugger; 0xFFFFFFFF names the calling
// thread. Without a debugger nothing happens.
CORE_API Result SetThreadName(unsigned long dwThreadId, const char* lpName);
// Writes the process's memory counters to the saver (null: the log).
CORE_API Result LogProcessUsage(CFile_Saver* lpSaver, const wchar_t* lpTitle);
// Checks the C run-time heap and writes the verdict to the log.
CORE_API Result HeapCheck();
// The line HeapCheck writes for a verdict of the run-time check, or null.
CORE_API const wchar_t* HeapVerdictText(int iVerdict);
