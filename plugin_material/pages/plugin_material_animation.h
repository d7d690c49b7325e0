// CMaterialAnimation: the ten animated material parameters "param_0" ...
// "param_9". Its handles sample the channels of the first group "params" of
// the animation set it is given; the viewports hand Values to the drawn
// material as the pixel-shader constants of the same names. Handles are
// valid between a LinkAnimations and the next rebuild of the set, so every
// rebuild relinks. Main thread only.
#pragma once

#include "core_animation_object.h"
#include "core_animation_set.h"
#include "core_math_vector.h"

enum : unsigned long
{
    MaterialParams = 10,
    MaterialParamsGroupCode = 0x4D504152, // 'M', 'P', 'A', 'R' from the most significant byte down
};

class CMaterialAnimation : public CEngine_AnimationObject
{
public:
    // The values start at (0, 0, 0, 0): the vector's own default leaves them
    // unset, and they reach the shader before any channel is keyed.
    CMaterialAnimation();
    ~CMaterialAnimation() override;
    CMaterialAnimation(const CMaterialAnimation&) = default;
    CMaterialAnimation& operator=(const CMaterialAnimation&) = default;

    // Releases the handles, then (with a set) binds handle i to "param_<i>"
    // of the first "params" group; a missing or keyless channel leaves its
    // handle empty. Res_Ok.
    Result LinkAnimations() override;
    // With a set: a float channel gives (v, v, v, v), a vector channel its
    // value; an empty handle leaves the value as it was. Res_Ok.
    Result UpdateAnimations(float fTime) override;
    // Releases the handles. Res_Ok.
    Result Destroy();

    CEngine_AnimationSet* lpAnimationSet = nullptr;
    CEngine_AnimationSet::CAnimation_Handle Handles[MaterialParams];
    CMath_Vector4 Values[MaterialParams]; // the current value of parameter i
};
