// Export macro of the game layer library.
#pragma once

#include "core_api.h"

#ifdef ULMEX_KYR_EXPORTS
#define ULMEX_KYR_API __declspec(dllexport)
#else
#define ULMEX_KYR_API __declspec(dllimport)
#endif
