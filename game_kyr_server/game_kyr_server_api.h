// Export macro of the account library.
#pragma once

#include "core_api.h"

#ifdef GAME_KYR_SERVER_EXPORTS
#define GAME_KYR_SERVER_API __declspec(dllexport)
#else
#define GAME_KYR_SERVER_API __declspec(dllimport)
#endif
