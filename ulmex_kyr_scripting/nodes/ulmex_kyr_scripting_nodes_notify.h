// The notify effect: the short casting effect at the local player after a
// change the player should notice, with one of the world's global sounds.
#pragma once

#include "ulmex_kyr_scripting.h"

// With the record's world: the casting entity at the player (when there is
// one; it goes when its animation ends), then global sound dwSound. Res_Ok.
ULMEX_KYR_SCRIPTING_API Result Scripting_RunNotifyEffect(SScriptInitData* lpRecord, unsigned long dwSound);
