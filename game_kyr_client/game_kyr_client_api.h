// Export macro of the game client library.
#pragma once

#include "core_api.h"

#ifdef GAME_KYR_CLIENT_EXPORTS
#define GAME_KYR_CLIENT_API __declspec(dllexport)
#else
#define GAME_KYR_CLIENT_API __declspec(dllimport)
#endif
