// Export macro of the game's script node library.
#pragma once

#include "core_api.h"

#ifdef ULMEX_KYR_SCRIPTING_EXPORTS
#define ULMEX_KYR_SCRIPTING_API __declspec(dllexport)
#else
#define ULMEX_KYR_SCRIPTING_API __declspec(dllimport)
#endif
