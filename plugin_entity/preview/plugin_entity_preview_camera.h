// CAnimation_Camera: a camera whose field of view, position, target and roll
// follow the channels of group "camera_0" of an animation set: "fov_angle",
// "position_x/y/z", "target_x/y/z" and "roll" (about the front vector). The
// track view's sequence plays it. The set is not owned; without one the
// camera stays as it is. The target starts at (0, 1.5, 0). The projection
// is set up by the caller before drawing.
//
// Main thread only.
#pragma once

#include "core_animation_object.h"
#include "core_animation_set.h"
#include "core_animation_system.h"
#include "core_graphics_camera.h"
#include "core_math_vector.h"

class CAnimation_Camera : public CGraphics_Camera, public CEngine_AnimationObject
{
public:
    typedef CEngine_AnimationSet::CAnimation_Handle Handle;
    enum : unsigned long
    {
        Channel_FieldOfView,
        Channel_Unbound, // reset with the others, never bound
        Channel_PositionX,
        Channel_PositionY,
        Channel_PositionZ,
        Channel_TargetX,
        Channel_TargetY,
        Channel_TargetZ,
        Channel_Roll,
        NumChannels
    };

    CAnimation_Camera();
    ~CAnimation_Camera() override;

    // Releases the nine handles and binds each that the set has. 1.
    Result LinkAnimations() override;
    // The channels that yield a value at the time: field of view, position,
    // target; then LookAt and, for a roll r other than 0, right and up
    // turned by r about the front. 1 (nothing without a set).
    Result UpdateAnimations(float fTime) override;
    virtual Result Destroy() { return Res_Ok; }

    Result SetAnimation(CEngine_AnimationSet* lpSet)
    {
        lpAnimation = lpSet;
        return Res_Ok;
    }
    CEngine_AnimationSet* GetAnimation() const { return lpAnimation; }
    CMath_Vector3 GetTarget() const { return vTarget; }
    CGraphics_Camera* GetCamera() { return this; }
    const Handle& GetHandle(unsigned long dwChannel) const { return kHandles[dwChannel % NumChannels]; }

private:
    CEngine_AnimationSet* lpAnimation;
    Handle kHandles[NumChannels];
    CMath_Vector3 vTarget;
};
