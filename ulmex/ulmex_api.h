// The export macro of the engine library.
#pragma once

#include "core_api.h"

#ifdef ULMEX_EXPORTS
#define ULMEX_API __declspec(dllexport)
#else
#define ULMEX_API __declspec(dllimport)
#endif
