/*
 * Turns keys and mouse input into camera steps for a 3D view and switches its display mode. Key
 * messages only set state in the navigator; PluginMoveTimeByKeys applies it to the camera once per
 * tick. PluginTrackButton records where a drag starts and PluginFlyByMouse measures each move from
 * there, so both must be given the same tracker and the same two floats.
 */
#include "kyr_editor_plugin_view.h"

#include <cmath>

#include "core_file_report.h"
#include "core_graphics_system.h"
#include "core_system_loglevels.h"

CMath_Vector3 PluginFlatFront(const CGraphics_Camera& kCamera)
{
    CMath_Vector3 f = kCamera.GetFront();
    f.y = 0.0f;
    const float fLength = std::sqrt(f.x * f.x + f.z * f.z);
    // Without the division a pitched camera would slide more slowly: front (0.6, -0.8, 0) has flat
    // length 0.6 and comes back as (1, 0, 0).
    return fLength > 0.0f ? f * (1.0f / fLength) : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

Result PluginMoveCamera(CGraphics_Camera& kCamera, const CMath_Vector3& kStep)
{
    return kCamera.SetPosition(kCamera.GetPosition() + kStep);
}

void PluginMoveTimeByKeys(CGraphics_Camera& kCamera, CGraphics_KeyNavigator& kNavigator)
{
    kNavigator.MoveTime();
    PluginMoveCamera(kCamera, kCamera.GetRight() * (kNavigator.GetSpeedRight() * 0.02f));
    PluginMoveCamera(kCamera, PluginFlatFront(kCamera) * (kNavigator.GetSpeedFront() * 0.02f));
    // The turn comes last, so both slides use the heading from before this tick.
    kCamera.SetFront(kCamera.GetFront() * MatrixRotateY(kNavigator.GetSpeedRotate() * 0.01f));
}

bool PluginNavigationKey(CGraphics_KeyNavigator& kNavigator, unsigned long dwKey, int bDown, Result* lpResult)
{
    Result r = Res_Ok;
    switch (dwKey)
    {
        case VK_LEFT: r = kNavigator.SetLeft(bDown); break;
        case VK_RIGHT: r = kNavigator.SetRight(bDown); break;
        case VK_UP: r = kNavigator.SetUp(bDown); break;
        case VK_DOWN: r = kNavigator.SetDown(bDown); break;
        case VK_DELETE: r = kNavigator.SetRotateLeft(bDown); break;
        case VK_NEXT: r = kNavigator.SetRotateRight(bDown); break;
        // Leaves *lpResult untouched, so it is meaningful only after true.
        default: return false;
    }
    if (lpResult)
        *lpResult = r;
    return true;
}

void PluginToggleFullScreen(CGraphics_System* lpGS, const wchar_t* lpEditor)
{
    if (!lpGS)
        return;
    // Read before the toggle, because only a change from window to full screen is checked below.
    const int bWasWindowed = lpGS->GetPP().Windowed ? 1 : 0;
    lpGS->ToggleWindowedMode(1280, 1024);
    if (!bWasWindowed || lpGS->GetPP().Windowed || lpGS->IsDeviceLost())
        return;
    if (!lpGS->GetDevice() || FAILED(lpGS->GetDevice()->TestCooperativeLevel()))
    {
        FileReport(Log_Warning, L"%s: full screen at 1280 x 1024 failed; the view stays windowed", lpEditor);
        // The mode is full screen at this point, so the same call leads back to the window.
        lpGS->ToggleWindowedMode(1280, 1024);
    }
}

void PluginFlyByMouse(CGraphics_Camera& kCamera, CSys_MouseTracker& kMouse, HWND hWnd, float& fLastMouseX,
                      float& fLastMouseY)
{
    kMouse.UpdateFromHwnd(hWnd);
    const float x = kMouse.GetMouseX(), y = kMouse.GetMouseY();
    if (kMouse.IsRMBDown())
    {
        // When y grows by 10 the camera rises by 0.5.
        PluginMoveCamera(kCamera, CMath_Vector3(0.0f, (y - fLastMouseY) * 0.05f, 0.0f));
        fLastMouseX = x;
        fLastMouseY = y;
    }
    if (kMouse.IsMMBDown())
    {
        // The minus sign moves the camera against the pointer, so the scene appears to follow the
        // drag.
        PluginMoveCamera(kCamera, kCamera.GetRight() * (-(x - fLastMouseX) * 0.1f));
        PluginMoveCamera(kCamera, PluginFlatFront(kCamera) * ((y - fLastMouseY) * 0.1f));
        fLastMouseX = x;
        fLastMouseY = y;
    }
}

Result PluginTrackButton(CSys_MouseTracker& kMouse, HWND hWnd, unsigned int uMessage, int bTakeFocus,
                         float& fLastMouseX, float& fLastMouseY)
{
    const bool bPress = uMessage == WM_LBUTTONDOWN || uMessage == WM_RBUTTONDOWN || uMessage == WM_MBUTTONDOWN;
    if (bPress && bTakeFocus)
        SetFocus(hWnd);
    switch (uMessage)
    {
        // Returns at once: a left press starts no drag and leaves the last position alone.
        case WM_LBUTTONDOWN: return kMouse.PressLMB();
        case WM_RBUTTONDOWN: kMouse.PressRMB(); break;
        case WM_MBUTTONDOWN: kMouse.PressMMB(); break;
        case WM_LBUTTONUP: kMouse.ReleaseLMB(); break;
        case WM_RBUTTONUP: kMouse.ReleaseRMB(); break;
        case WM_MBUTTONUP: kMouse.ReleaseMMB(); break;
        default: return Res_Ok;
    }
    kMouse.UpdateFromHwnd(hWnd);
    if (uMessage == WM_RBUTTONDOWN || uMessage == WM_MBUTTONDOWN)
    {
        // Without this the first move would jump by the distance from where the previous drag
        // ended.
        fLastMouseX = kMouse.GetMouseX();
        fLastMouseY = kMouse.GetMouseY();
    }
    return Res_Ok;
}
