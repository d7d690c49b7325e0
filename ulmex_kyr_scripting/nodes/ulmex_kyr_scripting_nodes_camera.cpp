// The camera nodes: they shake the world camera, point it at an entity,
// swing it around the point it looks at, and lock it to the player or free
// it. Each continues at "Out"; without the world, or without a usable input,
// a node does nothing.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "ulmex_kyr_world.h"

#include <cmath>

using namespace kyrnodes;

namespace
{
// The radius held to 0 ... 10; a radius that is not a number shakes nothing.
int World_CameraShake(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Float* lpRadius = GetScriptObject<CScript_Float>(kData, 0);
    if (!lpWorld || !lpRadius)
        return 0;
    float r = lpRadius->GetFloat();
    lpWorld->SetCameraShakeRadius(r > 10.0f ? 10.0f : r > 0.0f ? r : 0.0f);
    return 0;
}

// Looks at the entity 2 units above its position, from 10 units back along
// the camera's own front.
int World_CameraLookAt(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Entity* lpTarget = GetScriptObject<CScript_Entity>(kData, 0);
    if (!lpWorld || !lpTarget || !lpTarget->GetEntity())
        return 0;
    CGraphics_Camera* lpCamera = lpWorld->GetCamera();
    CMath_Vector3 vTarget = lpTarget->GetEntity()->GetVectorSpace()->kPosition + CMath_Vector3(0.0f, 2.0f, 0.0f);
    CMath_Vector3 vEye = vTarget - lpCamera->GetFront() * 10.0f;
    lpCamera->LookAt(vEye, vTarget);
    return 0;
}

// Around the point 10 units ahead: h turns about the vertical, v raises;
// the direction (sin h, sin v, cos h) is not normalised.
int World_CameraSetOrientation(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    CScript_Float* lpHorizontal = GetScriptObject<CScript_Float>(kData, 0);
    CScript_Float* lpVertical = GetScriptObject<CScript_Float>(kData, 1);
    if (!lpWorld || !lpHorizontal || !lpVertical)
        return 0;
    CGraphics_Camera* lpCamera = lpWorld->GetCamera();
    CMath_Vector3 vPoint = lpCamera->GetPosition() + lpCamera->GetFront() * 10.0f;
    const float fTurn = 6.2831855f / 360.0f;
    float h = lpHorizontal->GetFloat() * fTurn, v = lpVertical->GetFloat() * fTurn;
    CMath_Vector3 d(std::sin(h), std::sin(v), std::cos(h));
    lpCamera->LookAt(vPoint + d * 10.0f, vPoint);
    return 0;
}

int World_UnlockCameraFromPlayer(CEngine_ScriptExecutionData& kData)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
        lpWorld->SetCameraLockOnPlayer(0);
    return 0;
}

int World_LockCameraToPlayer(CEngine_ScriptExecutionData& kData)
{
    if (CKyr_World* lpWorld = WorldOf(kData))
        lpWorld->SetCameraLockOnPlayer(1);
    return 0;
}
} // namespace

Result RegisterScriptSystemObjects_CameraFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                   int bRegister)
{
    const wchar_t* lpFolder = L"Functions/Game/Camera";
    CKyr_NodeDeclaration(L"World_CameraShake", lpFolder, L"World_CameraShake")
        .FlowOut(L"Out")
        .Input(L"Radius", L"Float")
        .Register(kSystem, lpEditor, World_CameraShake, bRegister);
    CKyr_NodeDeclaration(L"World_CameraLookAt", lpFolder, L"World_CameraLookAt")
        .FlowOut(L"Out")
        .Input(L"Target", L"Entity")
        .Register(kSystem, lpEditor, World_CameraLookAt, bRegister);
    CKyr_NodeDeclaration(L"World_CameraSetOrientation", lpFolder, L"World_CameraSetOrientation")
        .FlowOut(L"Out")
        .Input(L"Horizontal", L"Float")
        .Input(L"Vertical", L"Float")
        .Register(kSystem, lpEditor, World_CameraSetOrientation, bRegister);
    CKyr_NodeDeclaration(L"World_UnlockCameraFromPlayer", lpFolder, L"World_UnlockCameraFromPlayer")
        .FlowOut(L"Out")
        .Register(kSystem, lpEditor, World_UnlockCameraFromPlayer, bRegister);
    CKyr_NodeDeclaration(L"World_LockCameraToPlayer", lpFolder, L"World_LockCameraToPlayer")
        .FlowOut(L"Out")
        .Register(kSystem, lpEditor, World_LockCameraToPlayer, bRegister);
    return Res_Ok;
}
