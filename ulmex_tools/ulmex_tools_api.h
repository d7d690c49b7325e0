// Shared definitions of the format-conversion library: its export macro.
#pragma once

#include "core_api.h"

#ifdef ULMEX_TOOLS_EXPORTS
#define ULMEX_TOOLS_API __declspec(dllexport)
#else
#define ULMEX_TOOLS_API __declspec(dllimport)
#endif
