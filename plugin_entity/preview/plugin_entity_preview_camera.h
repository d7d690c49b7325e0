// CAnimation_Camera: the camera the track view plays. It looks from
// (0, 1, -4) at (0, 1, 0) with a field of view of pi/3 until an animation
// set is linked; a linked set's "camera" track drives the eye and its
// "target" track the point looked at (lines "x", "y" and "z"; a missing
// line keeps that coordinate).
//
// The least the plug-in's shell needs: the camera, its target, the set and
// the update at a time. Main thread only.
#pragma once

#include "core_animation_system.h"
#include "core_graphics_camera.h"
#include "core_math_vector.h"

class CSys_ChannelSetData;

class CAnimation_Camera
{
public:
    CAnimation_Camera();

    CGraphics_Camera* GetCamera() { return &kCamera; }
    const CMath_Vector3& GetTarget() const { return vTarget; }
    // Keeps the set (released with the next one). 1.
    Result SetAnimation(CEngine_AnimationSetRef hNew);
    // Takes the tracks to play from the set data (null: none). 1.
    Result LinkAnimations(CSys_ChannelSetData* lpData);
    Result LinkAnimations() { return LinkAnimations(lpLinked); }
    // Places the camera at the tracks' values at the time. 1.
    Result UpdateAnimations(float fTime);

private:
    CGraphics_Camera kCamera;
    CMath_Vector3 vEye;
    CMath_Vector3 vTarget;
    CEngine_AnimationSetRef hAnimation;
    CSys_ChannelSetData* lpLinked;
};
