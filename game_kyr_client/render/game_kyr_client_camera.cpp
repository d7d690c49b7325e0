// The player camera of the 3D pass: first person behind the head, or the
// locked follow camera pulled in by terrain and static level geometry.
#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_render.h"

#include "core_graphics_camera.h"

namespace
{
// Each call sets the far plane, then takes one of three ways: the first-person helper supplies eye
// and target, an unlocked camera is left where it is, or a raycast from the head steers the follow
// camera. The raycast only updates fTargetCameraDistance; the eye is placed with
// fCurrentCameraDistance, so a new target does not move the camera in this call.
const CMath_Vector3 kHeadOffset(0.0f, 1.5f, 0.0f);
const float kFarDistance = 500.0f;
} // namespace

Result CKyrClient_Client::_PlaceCamera(const CMath_Vector3& P)
{
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    const KyrClient_CameraRig kRig = KyrClient_FollowRig(lpCamera->GetFront(), fCameraDistance);
    lpCamera->SetFarDistance(kFarDistance);
    if (kWorld.GetFirstPersonView() == 1)
    {
        CMath_Vector3 vEye, vTarget;
        KyrClient_FirstPerson(P, lpCamera->GetFront(), fCameraDistance, kWorld.GetFirstPersonBobPercentage(), vEye,
                              vTarget);
        return lpCamera->LookAt(vEye, vTarget);
    }
    if (kWorld.GetCameraLockOnPlayer() != 1)
        return Res_Ok;
    CKyr_World::SRaycastInfo kInfo;
    kInfo.fDistance = -1.0f;
    kInfo.fMaxLength = fCameraDistance + 1.0f;
    kWorld.Raycast(P + kHeadOffset, kRig.vDir, kInfo, KyrClient_RaycastCamera);
    fTargetCameraDistance = KyrClient_CameraTargetDistance(kInfo.fDistance, kRig.fFull, fCameraDistance);
    // vDir runs from head to eye, so its negated horizontal part points ahead: (0, 0.6, -0.8)
    // gives (0, 0, 0.8), scaled to (0, 0, 1). A vertical rig has length 0 and gets a zero vector,
    // which avoids the division.
    CMath_Vector3 vAhead(-kRig.vDir.x, 0.0f, -kRig.vDir.z);
    const float m = Magnitude(vAhead);
    vAhead = m > 0.0f ? vAhead * (1.0f / m) : CMath_Vector3(0.0f, 0.0f, 0.0f);
    const CMath_Vector3 vTarget = P + kHeadOffset + vAhead * kRig.fLookAhead;
    const CMath_Vector3 vEye = P + kHeadOffset + kRig.vDir * fCurrentCameraDistance;
    return lpCamera->LookAt(vEye, vTarget);
}
