// Text preparation for the HTML log.
#pragma once

#include "core_api.h"

// Copies lpText into lpBuffer (dwBufferSize units with the terminator) with
// '<', '>' and '&' replaced by their HTML entities, so a value such as a
// file name can stand inside a log line without opening markup. An entity
// that does not fit is left out whole. Returns the length written.
CORE_API unsigned long EscapeHtml(const wchar_t* lpText, wchar_t* lpBuffer, unsigned long dwBufferSize);
