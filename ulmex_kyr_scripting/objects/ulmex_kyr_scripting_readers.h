// Readers of number inputs for node functions. Each looks at the object
// behind parameter dwParam and tests its type in the order Int, Float,
// Float_Interval; anything else (unconnected, no object, another type, a
// Vector3 included) gives the default. A Float_Interval draws once per call.
#pragma once

#include "ulmex_kyr_scripting_api.h"

#include "core_math_vector.h"
#include "core_scriptsystem_executiondata.h"

// An Int's value; a Float or a draw rounded down (floorf, then truncated).
ULMEX_KYR_SCRIPTING_API int GetParameter_Int(CEngine_ScriptExecutionData& kData, unsigned long dwParam, int iDefault);
// An Int converted as a signed value, a Float's value or a draw.
ULMEX_KYR_SCRIPTING_API float GetParameter_Float(CEngine_ScriptExecutionData& kData, unsigned long dwParam,
                                                 float fDefault);
// The number in all three components.
ULMEX_KYR_SCRIPTING_API CMath_Vector3 GetParameter_Vector3(CEngine_ScriptExecutionData& kData, unsigned long dwParam,
                                                          const CMath_Vector3& kDefault);
