// The colour value the toolkit draws with.
#pragma once

#include "core_math_color.h"
