// The animated camera of cutscenes and the editor's camera recorder: a
// graphics camera whose field of view, position, view direction and roll
// follow the channels of the group "Camera" in an animation set it does not
// own.
//
// Each update reads the channels at the time; a channel that cannot be read
// leaves its value as it was. The camera then looks from its position along
// the target offset (initially (0, 0, 1)), and a roll other than 0 turns
// its right and up vectors about the front vector.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_animation_object.h"
#include "core_animation_set.h"
#include "core_graphics_camera.h"

class ULMEX_KYR_API CKyr_Camera : public CGraphics_Camera, public CEngine_AnimationObject
{
public:
    // The handles, in order; the second is never bound.
    enum
    {
        Channel_FOV,
        Channel_Unbound,
        Channel_PositionX,
        Channel_PositionY,
        Channel_PositionZ,
        Channel_TargetX,
        Channel_TargetY,
        Channel_TargetZ,
        Channel_Roll,
        NumChannels
    };

    CKyr_Camera();
    // Copies share the animation set.
    CKyr_Camera(const CKyr_Camera&) = default;
    CKyr_Camera& operator=(const CKyr_Camera&) = default;
    ~CKyr_Camera() override;

    Result SetAnimation(CEngine_AnimationSet* lpSet)
    {
        lpAnimation = lpSet;
        return Res_Ok;
    }
    CEngine_AnimationSet* GetAnimation() const { return lpAnimation; }
    CMath_Vector3 GetTarget() const { return kTarget; }

    // Releases the handles, then (with a set) binds the eight named
    // channels of "Camera". Res_Ok.
    Result LinkAnimations() override;
    // Moves the camera to the curves' values at the time. Res_Ok.
    Result UpdateAnimations(float fTime) override;
    Result Destroy() { return Res_Ok; }

    CEngine_AnimationSet::CAnimation_Handle& GetHandle(unsigned long i) { return kHandles[i]; }

private:
    CEngine_AnimationSet::CAnimation_Handle kHandles[NumChannels];
    CMath_Vector3 kTarget;
    CEngine_AnimationSet* lpAnimation;
};
