// The positional sound of the media nodes ("Sound_Play_From_Entity"), for
// the node and for callers that play a sound the same way.
//
// Inner radius a = the minimum when above 0, else 0; outer radius b = the
// maximum when above 0.01, else 0.01. The volume is 1 - (r - a) / (b - a)
// held to 0..1: full within a, silent beyond b, linear between; when a and b
// are equal it is 1 up to a and 0 beyond. A minimum above the maximum keeps
// the formula. A NaN volume or pan becomes 0.
#pragma once

#include "ulmex_kyr_scripting_api.h"

#include "core_math_vector.h"

class CAudio_Sound;
class CGraphics_Camera;

ULMEX_KYR_SCRIPTING_API float Scripting_PositionalVolume(float fDistance, float fMinRadius, float fMaxRadius);
// The camera's right axis . the direction of the offset; 0 for an offset of
// length 0 (the sound at the camera sits in the middle).
ULMEX_KYR_SCRIPTING_API float Scripting_PositionalPan(const CMath_Vector3& vCameraRight, const CMath_Vector3& vOffset);
// SetVolume, SetPan, Play(0) for a sound at vAt seen from the camera. Res_Ok.
ULMEX_KYR_SCRIPTING_API Result Scripting_PlayPositional(CAudio_Sound& kSound, const CGraphics_Camera& kCamera,
                                                        const CMath_Vector3& vAt, float fMinRadius, float fMaxRadius);
