// The counter of entity-animation updates: every update of an animation
// bound to an entity by the animation nodes adds 1. The world editor shows
// it in its statistics and resets it. 0 when the library is loaded; it
// wraps around at 2^32.
#pragma once

#include "ulmex_kyr_scripting_api.h"

ULMEX_KYR_SCRIPTING_API unsigned long Scripting_GetAnimationCounter();
// Sets the counter to 0; Res_Ok.
ULMEX_KYR_SCRIPTING_API Result Scripting_ResetAnimationCounter();
