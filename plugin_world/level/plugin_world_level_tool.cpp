// The entity tool in the 3D view, while "Entity Management" is in front: a
// click (a left press shorter than 250 ms) in the Add mode places the
// loaded composite on the point under the mouse, a longer press with a drag
// turns the pending placement; in the Move, Rotate and Select modes a press
// selects by the ray (Shift adds or removes) and a press on the gizmo of the
// one selected entity drags it; the grid modes set the placement grid from
// the entity under the mouse and "Get Entity Orientation" copies its axes;
// the right and middle drags move the camera; keys run the tab's actions.
// Every mouse message answers 0, so that the shell's own handling follows.
#include <windows.h>

#include "core_graphics_camera.h"
#include "core_system_timer.h"
#include "kyr_editor_plugin_view.h"
#include "plugin_world.h" // the tool is a member of the shell's system object
#include "plugin_world_leveleditor.h"
#include "plugin_world_terraineditor.h"
#include "plugin_world_vscontroller.h" // the view's gizmo, which the modes set and drag
#include "ulmex_kyr_terrain_heights.h"

namespace
{
// A press shorter than this is a click; a held button drags after it.
const unsigned long ClickMilliseconds = 250;

// The last left press: one record for the process, as the tool has one view.
// Every mode's press sets the time (the hold of a gizmo drag counts from its
// own press); the place and the placement are the Add mode's.
struct SModelsPress
{
    unsigned long dwTime = 0;
    float x = 0.0f, y = 0.0f;
    CMath_VectorSpace kPlacement;
};
SModelsPress g_kPress;

CMath_Vector3 RayThrough(CGraphics_Camera* lpCamera, float x, float y)
{
    return Normalize(lpCamera->GetRaycastDirection(x, y, 0));
}
} // namespace

int CPluginSystem::ModelsMouseOverPoint(float x, float y, CMath_Vector3& kPoint)
{
    CGraphics_Camera* lpCamera = GetWorld().GetCamera();
    float fDistance = 0.0f;
    _GetMouseOverPoint(lpCamera->GetPosition(), RayThrough(lpCamera, x, y), bGridPlacement, bEntityPlacement, 0,
                       &fDistance, &kPoint);
    return fDistance > 0.0f ? 1 : 0;
}

Result CPluginSystem::ModelsPress(HWND hWnd, float x, float y)
{
    TakeViewFocus(hWnd);
    MouseTracker.PressLMB();
    MouseTracker.SetMousePos(x, y);
    CWorldData& w = GetWorld();
    CKyr_LevelEditor* e = w.GetLevelEditor();
    CGraphics_Camera* c = w.GetCamera();
    const unsigned long dwMode = e->GetCurrentEditMode();
    const CMath_Vector3 kDirection = RayThrough(c, x, y);
    g_kPress.dwTime = Sys_GetTimerMilliseconds();
    if (dwMode == 0)
    {
        g_kPress.x = x;
        g_kPress.y = y;
        g_kPress.kPlacement = CompositePlacement;
    }
    else if (dwMode <= 3)
    {
        fLastMouseX = x;
        fLastMouseY = y;
        const bool bGizmo =
            e->GetNumSelectedEntities() == 1 && lpController && lpController->StartCapture(hWnd, c, 1) == Res_Ok;
        if (!bGizmo)
        {
            if (lpController)
                lpController->EndCapture();
            e->SelectEntity(c->GetPosition(), kDirection, bShiftHeld);
            if (e->GetNumSelectedEntities() == 1 && e->GetSelectedEntity(0) && lpController)
            {
                lpController->SetVSCurrent(*e->GetSelectedEntity(0)->GetVectorSpace());
                if (dwMode == 1 || dwMode == 2)
                {
                    lpController->StartCapture(hWnd, c, 1);
                    e->SetSelectedEntityVS(0, lpController->GetVSCurrent());
                }
            }
            w.ForceRefresh();
        }
    }
    else if (dwMode == 7)
    {
        CMath_VectorSpace vs;
        if (e->GetEntityVS(c->GetPosition(), kDirection, &vs) == Res_Ok)
        {
            CompositePlacement.kRight = vs.kRight;
            CompositePlacement.kUp = vs.kUp;
            CompositePlacement.kFront = vs.kFront;
        }
    }
    else if (dwMode <= 8)
        e->AlignGridToEntity(c->GetPosition(), kDirection, &GridPlane);
    UpdateEntityNameEdit();
    UpdateEntityParameters();
    return Res_Error;
}

Result CPluginSystem::ModelsMove(float x, float y)
{
    MouseTracker.SetMousePos(x, y);
    CWorldData& w = GetWorld();
    CKyr_LevelEditor* e = w.GetLevelEditor();
    CGraphics_Camera* c = w.GetCamera();
    const unsigned long dwMode = e->GetCurrentEditMode();
    CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
    if (!MouseTracker.IsRMBDown() && !MouseTracker.IsMMBDown() && lpTab && ModelsMouseOverPoint(x, y, kPoint))
    {
        const bool bHeld =
            MouseTracker.IsLMBDown() && Sys_GetTimerMilliseconds() - g_kPress.dwTime > ClickMilliseconds;
        if (dwMode == 0 && bHeld)
        {
            const float fAngle = (x - g_kPress.x) * 0.01f;
            if (fAngle != 0.0f)
            {
                const CMath_Matrix4x4 m = MatrixRotateY(fAngle);
                CompositePlacement.kRight = PushInMatrix(g_kPress.kPlacement.kRight, m);
                CompositePlacement.kUp = PushInMatrix(g_kPress.kPlacement.kUp, m);
                CompositePlacement.kFront = PushInMatrix(g_kPress.kPlacement.kFront, m);
                CompositePlacement.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
            }
        }
        else if ((dwMode == 1 || dwMode == 2) && bHeld && lpController)
        {
            CMath_VectorSpace vs = lpController->GetVSCurrent();
            CKyr_TerrainHeights::SRaycastInfo kInfo;
            kInfo.fDistance = -1.0f;
            kInfo.fMaxDistance = 100.0f;
            if (dwMode == 1 && bThirdPlacement &&
                w.GetTerrainHeights()->GetHeightAtPosition(vs.kPosition, &kInfo) == Res_Ok)
            {
                vs.kPosition.y = kInfo.kPosition.y;
                lpController->SetVSCurrent(vs);
            }
            e->SetSelectedEntityVS(0, vs);
            w.ForceRefresh();
            fLastMouseX = x;
            fLastMouseY = y;
        }
        w.GetTerrainEditor()->SetMouseOver(kPoint);
    }
    if (MouseTracker.IsRMBDown())
    {
        PluginMoveCamera(*c, CMath_Vector3(0.0f, (y - fLastMouseY) * 0.05f, 0.0f));
        fLastMouseX = x;
        fLastMouseY = y;
    }
    if (MouseTracker.IsMMBDown())
    {
        PluginMoveCamera(*c, c->GetRight() * (-(x - fLastMouseX) * 0.1f) + PluginFlatFront(*c) * ((y - fLastMouseY) * 0.1f));
        fLastMouseX = x;
        fLastMouseY = y;
    }
    return Res_Error;
}

Result CPluginSystem::ModelsRelease(float x, float y)
{
    if (lpController)
        lpController->EndCapture();
    MouseTracker.ReleaseLMB();
    MouseTracker.SetMousePos(x, y);
    CWorldData& w = GetWorld();
    CKyr_LevelEditor* e = w.GetLevelEditor();
    CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
    if (e->GetCurrentEditMode() == 0 && Sys_GetTimerMilliseconds() - g_kPress.dwTime < ClickMilliseconds &&
        ModelsMouseOverPoint(x, y, kPoint))
    {
        CompositePlacement.kPosition = kPoint + e->GetVerticalTerrainOffset();
        e->AddCompositeEntity(CompositePlacement, 0);
        CompositePlacement.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    }
    w.ForceRefresh();
    return Res_Error;
}

Result CPluginSystem::MessageLoop_Models_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                long long lParam)
{
    if (!GetWorld().IsInitialized())
        return Res_Error;
    const float x = static_cast<float>(static_cast<short>(lParam & 0xFFFF)),
                y = static_cast<float>(static_cast<short>((lParam >> 16) & 0xFFFF));
    switch (uMessage)
    {
        case WM_KEYDOWN: {
            if (wParam > 0xFFFFFFFFull)
                return Res_Error;
            const unsigned long dwAction = KeyTable.GetKeyAlias(0, 0, static_cast<unsigned long>(wParam));
            return dwAction == CSys_KeyAliasTable::Unbound ? Res_Error : ExecuteAction_Models(dwAction);
        }
        case WM_LBUTTONDOWN: return ModelsPress(hWnd, x, y);
        case WM_MOUSEMOVE: return ModelsMove(x, y);
        case WM_LBUTTONUP: return ModelsRelease(x, y);
        default: return Res_Error;
    }
}
