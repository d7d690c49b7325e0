// Log lines of the file services (mapped files, packages, streamer). One place
// that formats a message and hands it to the process log.
#pragma once

#include "core_api.h"

// Formats with the wide printf rules into at most 4095 characters and writes
// the text to the log at the given level.
CORE_API void FileReport(unsigned long dwLevel, const wchar_t* lpFormat, ...);
