// The terrain tool in the 3D view, while "Terrain Editing" is in front: the
// left button applies the brush where the mouse points at the terrain (again
// at every move when "Brush Drag" is on), the right button raises and lowers
// the camera, the middle button pans it, and keys run the terrain actions of
// the key table. Every mouse message answers 0, so that the shell's own
// handling (the last mouse position, the wheel) follows.
#include <windows.h>

#include <cmath>

#include "core_graphics_camera.h"
#include "core_gui_button.h"
#include "core_gui_tab.h"
#include "kyr_editor_plugin_view.h"
#include "plugin_world.h" // the tool is a member of the shell's system object
#include "plugin_world_terraineditor.h"
#include "ulmex_kyr_terrain.h"

Result CPluginSystem::RaycastTerrainUnderMouse(CMath_Vector3* lpPoint)
{
    CMath_Vector3 d;
    if (MouseRay(&d) != Res_Ok)
        return Res_Error;
    CKyr_TerrainHeights::SRaycastInfo kInfo;
    kInfo.fDistance = -1.0f;
    if (GetWorld().GetTerrain()->Raycast(GetWorld().GetCamera()->GetPosition(), d, &kInfo) != Res_Ok)
        return Res_Error;
    *lpPoint = kInfo.kPosition;
    return Res_Ok;
}

Result CPluginSystem::OnTerrainMouseMove(HWND hWnd)
{
    MouseTracker.UpdateFromHwnd(hWnd);
    CGraphics_Camera* c = GetWorld().GetCamera();
    const float x = MouseTracker.GetMouseX(), y = MouseTracker.GetMouseY();
    if (!MouseTracker.IsRMBDown() && !MouseTracker.IsMMBDown())
    {
        CMath_Vector3 p;
        if (RaycastTerrainUnderMouse(&p) == Res_Ok)
        {
            GetWorld().GetTerrain()->SetInflectionPoint(p);
            if (MouseTracker.IsLMBDown() && lpBrushDrag && lpBrushDrag->GetPressed())
            {
                CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
                e->SetMouseOver(p);
                e->Edit_Modify(p);
            }
        }
    }
    if (MouseTracker.IsRMBDown())
    {
        PluginMoveCamera(*c, CMath_Vector3(0.0f, (y - fLastMouseY) * 0.05f, 0.0f));
        fLastMouseX = x;
        fLastMouseY = y;
    }
    if (MouseTracker.IsMMBDown())
    {
        PluginMoveCamera(*c, c->GetRight() * (-(x - fLastMouseX) * 0.1f) +
                                 PluginFlatFront(*c) * ((y - fLastMouseY) * 0.1f));
        fLastMouseX = x;
        fLastMouseY = y;
    }
    bMoveTracked = 1; // the camera moves above are the shell's own
    return Res_Error;
}

Result CPluginSystem::OnTerrainKey(unsigned long long wParam)
{
    BYTE aKeys[256] = {};
    if (!fKeyboardState || !fKeyboardState(aKeys))
        return Res_Error;
    const int bShift = (aKeys[VK_SHIFT] & 0x80) ? 1 : 0, bCtrl = (aKeys[VK_CONTROL] & 0x80) ? 1 : 0;
    if (wParam > 0xFFFFFFFFull)
        return Res_Error;
    const unsigned long dwAction = KeyTable.GetKeyAlias(bShift, bCtrl, static_cast<unsigned long>(wParam));
    return dwAction == 0xFFFFFFFF ? Res_Error : ExecuteAction_Terrain(dwAction);
}

Result CPluginSystem::MessageLoop_Terrain_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                 long long)
{
    if (!GetWorld().IsInitialized())
        return Res_Error;
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    switch (uMessage)
    {
        case WM_KEYDOWN: return OnTerrainKey(wParam);
        case WM_MOUSEMOVE: return OnTerrainMouseMove(hWnd);
        case WM_LBUTTONDOWN: {
            SetFocus(hWnd);
            MouseTracker.PressLMB();
            if (lpTab && lpTab->GetCurrentTab() == Tab_Terrain)
                MessageLoop_Plugin(hWnd, WM_MOUSEMOVE, 0, 0);
            CMath_Vector3 p;
            if (RaycastTerrainUnderMouse(&p) == Res_Ok)
                e->Edit_Modify(p);
            return Res_Error;
        }
        case WM_LBUTTONUP: {
            MouseTracker.ReleaseLMB();
            MouseTracker.UpdateFromHwnd(hWnd);
            const unsigned long t = e->GetTerrainBrushType();
            if (t >= 6 && t <= 11)
                GetWorld().GetTerrain()->InvalidateSectors();
            return Res_Error;
        }
        default: return Res_Error;
    }
}
