// The export macro of the plug-in base library.
#pragma once

#include "core_api.h"

#ifdef KYR_EDITOR_PLUGIN_EXPORTS
#define KYR_EDITOR_PLUGIN_API __declspec(dllexport)
#else
#define KYR_EDITOR_PLUGIN_API __declspec(dllimport)
#endif
