// The entity set tool in the 3D view: a click places a random member of the
// set on the point under the mouse, turned at random about the vertical; a
// longer press with a drag turns the pending placement instead.
#include <cmath>

#include "core_graphics_camera.h"
#include "core_math_tables.h"
#include "core_system_timer.h"
#include "plugin_world.h"
#include "plugin_world_leveleditor.h"
#include "plugin_world_terraineditor.h"

namespace
{
// A press shorter than this is a click.
const unsigned long ClickMilliseconds = 250;

// The press: one record for the process, as the tool has one view.
struct SSetsPress
{
    unsigned long dwTime = 0;
    float x = 0.0f, y = 0.0f;
    CMath_VectorSpace kPlacement;
};
SSetsPress g_kPress;

void TurnAxes(CMath_VectorSpace& vs, const CMath_VectorSpace& kFrom, float fAngle)
{
    const CMath_Matrix4x4 m = MatrixRotateY(fAngle);
    vs.kRight = PushInMatrix(kFrom.kRight, m);
    vs.kUp = PushInMatrix(kFrom.kUp, m);
    vs.kFront = PushInMatrix(kFrom.kFront, m);
}
} // namespace

Result CPluginSystem::ExecuteAction_Sets(unsigned long) { return Res_Error; }

Result CPluginSystem::_SetsMouseOverPoint(float x, float y, CMath_Vector3& kPoint)
{
    CGraphics_Camera* lpCamera = GetWorld().GetCamera();
    if (!lpCamera)
        return Res_Error;
    CMath_Vector3 kDirection = lpCamera->GetRaycastDirection(x, y, 0);
    kDirection = Normalize(kDirection);
    float fDistance = 0.0f;
    _GetMouseOverPoint(lpCamera->GetPosition(), kDirection, bGridPlacement, bEntityPlacement, 0, &fDistance, &kPoint);
    return fDistance > 0.0f ? Res_Ok : Res_Error;
}

Result CPluginSystem::MessageLoop_Sets_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                               long long lParam)
{
    const float x = static_cast<float>(static_cast<short>(lParam & 0xFFFF)),
                y = static_cast<float>(static_cast<short>((lParam >> 16) & 0xFFFF));
    CWorldData& kWorld = GetWorld();
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    switch (uMessage)
    {
        case WM_KEYDOWN: {
            const unsigned long dwAction = KeyTable.GetKeyAlias(0, 0, static_cast<unsigned long>(wParam));
            return dwAction ? ExecuteAction_Sets(dwAction) : Res_Error;
        }
        case WM_LBUTTONDOWN:
            SetFocus(hWnd);
            MouseTracker.PressLMB();
            g_kPress.dwTime = Sys_GetTimerMilliseconds();
            g_kPress.x = x;
            g_kPress.y = y;
            g_kPress.kPlacement = CompositePlacement;
            return Res_Error;
        case WM_MOUSEMOVE: {
            MouseTracker.SetMousePos(x, y);
            if (!lpCamera)
                return Res_Error;
            if (MouseTracker.IsRMBDown())
                lpCamera->SetPosition(lpCamera->GetPosition() + CMath_Vector3(0.0f, (y - fLastMouseY) * 0.05f, 0.0f));
            else if (MouseTracker.IsMMBDown())
            {
                CMath_Vector3 kFront = lpCamera->GetFront();
                kFront.y = 0.0f;
                kFront = Normalize(kFront);
                lpCamera->SetPosition(lpCamera->GetPosition() - lpCamera->GetRight() * ((x - fLastMouseX) * 0.1f) +
                                      kFront * ((y - fLastMouseY) * 0.1f));
            }
            else
            {
                CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
                if (_SetsMouseOverPoint(x, y, kPoint) == Res_Ok)
                {
                    if (MouseTracker.IsLMBDown() && Sys_GetTimerMilliseconds() - g_kPress.dwTime > ClickMilliseconds)
                    {
                        const float fAngle = (x - g_kPress.x) * 0.01f;
                        if (fAngle != 0.0f)
                        {
                            TurnAxes(CompositePlacement, g_kPress.kPlacement, fAngle);
                            CompositePlacement.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
                        }
                    }
                    kWorld.GetTerrainEditor()->SetMouseOver(kPoint);
                }
                return Res_Error;
            }
            fLastMouseX = x;
            fLastMouseY = y;
            return Res_Error;
        }
        case WM_LBUTTONUP: {
            MouseTracker.ReleaseLMB();
            CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
            if (Sys_GetTimerMilliseconds() - g_kPress.dwTime >= ClickMilliseconds || _SetsMouseOverPoint(x, y, kPoint) != Res_Ok)
                return Res_Error;
            CKyr_LevelEditor* lpEditor = kWorld.GetLevelEditor();
            CompositePlacement.kPosition = kPoint + lpEditor->GetVerticalTerrainOffset();
            TurnAxes(CompositePlacement, CompositePlacement, Math_GetRand() * 6.2831855f);
            lpEditor->AddCompositeEntity(CompositePlacement, 1);
            CompositePlacement.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
            kWorld.ForceRefresh();
            return Res_Error;
        }
        default: return Res_Error;
    }
}
