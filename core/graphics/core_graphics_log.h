// Log line of the graphics classes. Every graphics source writes through
// this one function so the log destination is chosen in a single place.
#pragma once

#include "core_system_loglevels.h"

// Writes one formatted line (Microsoft wide-format rules) at the given level.
void GraphicsLog(int dLevel, const wchar_t* lpFormat, ...);
