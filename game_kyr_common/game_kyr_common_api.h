// Export macro of the shared game records library.
#pragma once

#include "core_api.h"

#ifdef GAME_KYR_COMMON_EXPORTS
#define GAME_KYR_COMMON_API __declspec(dllexport)
#else
#define GAME_KYR_COMMON_API __declspec(dllimport)
#endif
