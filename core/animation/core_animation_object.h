// The two mix-ins of keyed animation: objects that bind and read animation
// channels, and objects that know the animation system that loaded them.
#pragma once

#include "core_api.h"

class CEngine_Animation_System;

// Something whose parameters follow animation channels. LinkAnimations binds
// the channels the object knows by name (again after its set changed);
// UpdateAnimations reads them at a time of the owner's choosing. Both give
// Res_Ok; the base does nothing.
class CORE_API CEngine_AnimationObject
{
public:
    CEngine_AnimationObject() {}
    virtual ~CEngine_AnimationObject();

    virtual Result LinkAnimations();
    virtual Result UpdateAnimations(float fTime);
};

// The animation system an object belongs to; null until it is set. Holds no
// reference: the system outlives what it loads.
class CORE_API CEngine_Animation_System_Object
{
public:
    CEngine_Animation_System_Object() : lpAnimationSystem(nullptr) {}
    ~CEngine_Animation_System_Object() {}

    CEngine_Animation_System* GetAnimationSystem() const { return lpAnimationSystem; }
    Result SetAnimationSystem(CEngine_Animation_System* lpSystem)
    {
        lpAnimationSystem = lpSystem;
        return Res_Ok;
    }

private:
    CEngine_Animation_System* lpAnimationSystem;
};
