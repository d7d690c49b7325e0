// The animated camera: binding its channels and placing it at a time.
#include "plugin_entity_preview_camera.h"

namespace
{
const wchar_t* const kGroup = L"camera_0";
// Null: the handle is never bound.
const wchar_t* const kChannels[CAnimation_Camera::NumChannels] = {
    L"fov_angle", nullptr, L"position_x", L"position_y", L"position_z", L"target_x", L"target_y", L"target_z", L"roll"};

// An unbound handle stops the test before GetFloat, so fOut keeps what the caller put there.
// UpdateAnimations relies on this to leave an axis without a channel unchanged.
bool ValueAt(CAnimation_Camera::Handle& h, float fTime, float& fOut)
{
    return h.IsValid() && h.GetFloat(fOut, fTime) == Res_Ok;
}
} // namespace

CAnimation_Camera::CAnimation_Camera() : lpAnimation(nullptr), vTarget(0.0f, 1.5f, 0.0f) {}

CAnimation_Camera::~CAnimation_Camera()
{
    for (Handle& h : kHandles)
        h.Destroy();
}

Result CAnimation_Camera::LinkAnimations()
{
    // Released even when the set is null, so no handle stays bound to an earlier set. SetAnimation
    // only stores the pointer, so this has to run after it.
    for (Handle& h : kHandles)
        h.Destroy();
    if (!lpAnimation)
        return Res_Ok;
    for (unsigned long i = 0; i < NumChannels; ++i)
        if (kChannels[i])
            lpAnimation->GetHandle(kGroup, kChannels[i], kHandles[i]);
    return Res_Ok;
}

Result CAnimation_Camera::UpdateAnimations(float fTime)
{
    if (!lpAnimation)
        return Res_Ok;
    float f = 0.0f;
    if (ValueAt(kHandles[Channel_FieldOfView], fTime, f))
        SetFOV(f);
    // Read whole, changed per axis and written back: with "position_x" alone bound, y and z stay.
    CMath_Vector3 p = GetPosition();
    float* const kPosition[3] = {&p.x, &p.y, &p.z};
    float* const kTarget[3] = {&vTarget.x, &vTarget.y, &vTarget.z};
    for (unsigned long i = 0; i < 3; ++i)
    {
        ValueAt(kHandles[Channel_PositionX + i], fTime, *kPosition[i]);
        ValueAt(kHandles[Channel_TargetX + i], fTime, *kTarget[i]);
    }
    SetPosition(p);
    LookAt(p, vTarget);
    float r = 0.0f;
    if (ValueAt(kHandles[Channel_Roll], fTime, r) && r != 0.0f)
    {
        const CMath_Matrix4x4 m = MatrixAxisRotate(GetFront(), r);
        // Both axes are turned before either is stored. They start from the axes LookAt left, so
        // the roll has to come after it.
        const CMath_Vector3 vRight = PushInMatrix(GetRight(), m);
        const CMath_Vector3 vUp = PushInMatrix(GetUp(), m);
        SetRight(vRight);
        SetUp(vUp);
    }
    return Res_Ok;
}
