/*
 * LinkAnimations finds the curves by title, and UpdateAnimations samples them through the bound
 * handles, so SetAnimation and LinkAnimations must both run before an update can move the camera.
 */
#include "ulmex_kyr_environment_camera.h"

namespace
{
const wchar_t* const kTitles[CKyr_Camera::NumChannels] = {
    L"fov_angle", nullptr, L"position_x", L"position_y", L"position_z", L"target_x", L"target_y", L"target_z", L"roll"};
}

CKyr_Camera::CKyr_Camera() : kTarget(0.0f, 0.0f, 1.0f), lpAnimation(nullptr) {}

CKyr_Camera::~CKyr_Camera() {}

Result CKyr_Camera::LinkAnimations()
{
    // Released even without a set, so no handle to a former set remains.
    for (CEngine_AnimationSet::CAnimation_Handle& kHandle : kHandles)
        kHandle.Destroy();
    if (!lpAnimation)
        return Res_Ok;
    for (unsigned long i = 0; i < NumChannels; ++i)
        if (kTitles[i])
            lpAnimation->GetHandle(L"Camera", kTitles[i], kHandles[i]);
    return Res_Ok;
}

Result CKyr_Camera::UpdateAnimations(float t)
{
    if (!lpAnimation)
        return Res_Ok;
    float fFOV = GetFOV();
    if (kHandles[Channel_FOV].GetFloat(fFOV, t) == Res_Ok)
        SetFOV(fFOV);
    CMath_Vector3 kEye = GetPosition();
    for (int i = 0; i < 3; ++i)
    {
        // Relies on the x, y, z channels being consecutive in the enum.
        kHandles[Channel_PositionX + i].GetFloat(kEye.f[i], t);
        kHandles[Channel_TargetX + i].GetFloat(kTarget.f[i], t);
    }
    LookAt(kEye, kEye + kTarget);
    float fRoll = 0.0f;
    // Applied after LookAt, because the roll turns the right and up vectors of the new view.
    if (kHandles[Channel_Roll].GetFloat(fRoll, t) == Res_Ok && fRoll != 0.0f)
    {
        const CMath_Matrix4x4 kTurn = MatrixAxisRotate(GetFront(), fRoll);
        SetRight(PushInMatrix(GetRight(), kTurn));
        SetUp(PushInMatrix(GetUp(), kTurn));
    }
    return Res_Ok;
}
