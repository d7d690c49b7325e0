// The world plug-in's running half: the tick, the 3D view's camera
// navigation and debug keys, the physics test boxes, the mouse-over point
// and the records of ReceiveMessage.
#include "plugin_world.h"

#include "kyr_editor_plugin_view.h"

#include "core_graphics_system.h"
#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_popupmenu.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_math_system.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_streamer.h"

#include <cmath>
#include <cstring>
#include <cwchar>

namespace
{
const float TurnStep = 0.1f;
const float WheelNotch = 120.0f;
// Sizes in bytes. A sector record has five 32-bit words, so its last word is index 4.
const unsigned long HeaderSize = 4, SectorRecordSize = 20;

unsigned long RecordWord(const void* lpData, unsigned long dwIndex)
{
    // Copying the bytes puts no alignment demand on the record. The index counts words, so the
    // caller must have checked for at least 4 * (dwIndex + 1) bytes.
    unsigned long dw = 0;
    std::memcpy(&dw, static_cast<const unsigned char*>(lpData) + 4 * dwIndex, 4);
    return dw;
}

// Rounds to the nearest multiple of the grid, with halves going up: on a grid of 5, 7.4 gives 5,
// 7.5 gives 10 and -7.5 gives -5. The grid size must be above zero, since it is the divisor.
float Snap(float v, float fGrid) { return std::floor((v + fGrid * 0.5f) / fGrid) * fGrid; }

// The editor's own keys (F9 ends it) belong to its main window, the 3D
// page's top-level window; the page takes the keyboard once clicked, so a
// key that reaches the page goes on to that window's handler. A key that
// arrives at the top-level window itself stays there.
void PassToEditorWindow(HWND hWnd, unsigned long dwKey)
{
    HWND hRoot = hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr;
    if (hRoot && hRoot != hWnd)
        SendMessageW(hRoot, WM_KEYDOWN, dwKey, 0);
}
} // namespace

// ---------------------------------------------------------------------------
// The tick

Result CPluginSystem::MoveTime()
{
    // The value is thrown away; the call only restarts the timer, so that the reading after
    // _MoveTime covers that step alone.
    StepTimer.GetAndReset();
    // F11 sets the frame to 0, and until it is -1 again this tick moves nothing and leaves the
    // camera edits as they are.
    if (iAnimationFrame != -1)
        return Res_Error;
    if (!bInitialized)
        return Res_Ok;
    _MoveTime(0);
    fMoveTimeDuration = StepTimer.GetAndReset();
    return RefreshCameraEdits();
}

Result CPluginSystem::RefreshCameraEdits()
{
    if (!lpCameraEdits[0] || !lpCameraEdits[1] || !lpCameraEdits[2])
        return Res_Ok;
    const CMath_Vector3 p = GetWorld().GetCamera()->GetPosition();
    const HWND hFocus = GetFocus();
    for (int i = 0; i < 3; ++i)
    {
        // The edit that has the focus is left alone, otherwise each tick would overwrite what the
        // user is typing.
        if (lpCameraEdits[i]->GetHwnd() == hFocus)
            continue;
        wchar_t sz[64];
        _snwprintf(sz, 64, L"%.2f", static_cast<double>(p.f[i]));
        // _snwprintf writes no terminator when the text fills the buffer, so the last place is set
        // by hand.
        sz[63] = 0;
        lpCameraEdits[i]->SetText(sz);
        lpCameraEdits[i]->Redraw();
    }
    return Res_Ok;
}

Result CPluginSystem::MoveCameraByKeys()
{
    // The world's camera moves first and in any case; the rest serves the model preview and is
    // skipped while there is none.
    PluginMoveTimeByKeys(*GetWorld().GetCamera(), KeyNavigator);
    if (!lpModelPreview)
        return Res_Ok;
    CameraNavigator.Update();
    CGraphics_Camera* lpPreviewCamera = CameraNavigator.GetCamera();
    // The size is read anew on each call and set before SetupCamera, so the preview camera follows
    // a resized preview.
    lpPreviewCamera->SetViewport(static_cast<float>(lpModelPreview->GetWidth()),
                                 static_cast<float>(lpModelPreview->GetHeight()));
    lpPreviewCamera->SetupCamera();
    return ModelNavigator.Update();
}

Result CPluginSystem::LockCameraToTerrain()
{
    if (!lpLockToTerrain || !lpLockToTerrain->GetPressed())
        return Res_Ok;
    CGraphics_Camera* lpCamera = GetWorld().GetCamera();
    CKyr_TerrainHeights::SRaycastInfo kInfo;
    // Where the terrain gives no height under the camera, the camera keeps its position.
    if (GetWorld().GetTerrain()->GetHeightAtPosition(lpCamera->GetPosition(), &kInfo) != Res_Ok)
        return Res_Ok;
    const CMath_Vector3 p = lpCamera->GetPosition();
    // Only the height is replaced. _MoveTime calls this after the key movement, so any climb or
    // descent made there is overridden in the same tick.
    return lpCamera->SetPosition(CMath_Vector3(p.x, kInfo.kPosition.y + LockedHeight, p.z));
}

Result CPluginSystem::AgeBoxes()
{
    for (unsigned long i = 0; i < Boxes.GetNumItems();)
    {
        SBox* lpBox = Boxes[i];
        lpBox->fLife -= TimeStep;
        // A life of exactly 0 still survives: with 0.05 left and a step of 0.05 the box stays for
        // this tick and goes in the next one.
        if (lpBox->fLife < 0.0f)
            Boxes.Delete(i); // the next box moves into place i
        else
            ++i;
    }
    return Res_Ok;
}

Result CPluginSystem::_MoveTime(int)
{
    if (!bMoveTime)
        return Res_Ok;
    DialogCommon.MoveTime(TimeStep);
    CWorldData& kWorld = GetWorld();
    kWorld.MoveTime(kWorld.GetCamera()->GetPosition(), TimeStep, fWeatherTime);
    // The flag is read again because the calls above may take a while to come back; if it was
    // cleared meanwhile, scripts, animation and camera are not stepped.
    if (!bMoveTime)
        return Res_Ok;
    DialogScripts.GetScriptSystem()->MoveTime(TimeStep);
    if (lpAnimationSystem)
        lpAnimationSystem->MoveTime(TimeStep);
    // During playback the keys must not move the camera as well, or they would pull it off the
    // recorded path.
    if (!CameraRecorder.GetPlaying())
        MoveCameraByKeys();
    LockCameraToTerrain();
    MoveCutscene();
    AgeBoxes();
    return UpdateController();
}

// ---------------------------------------------------------------------------
// The 3D view's input

Result CPluginSystem::TurnCamera(const CMath_Vector3& kAxis, float fAngle)
{
    CGraphics_Camera* lpCamera = GetWorld().GetCamera();
    // The matrix is built before any axis is written, so an axis taken from the camera itself, as
    // for NUMPAD8 and NUMPAD5, is used in its old state. All three axes get the same turn and keep
    // their angles to each other; the position does not change.
    const CMath_Matrix4x4 kTurn = MatrixAxisRotate(kAxis, fAngle);
    lpCamera->SetRight(PushInMatrix(lpCamera->GetRight(), kTurn));
    lpCamera->SetUp(PushInMatrix(lpCamera->GetUp(), kTurn));
    return lpCamera->SetFront(PushInMatrix(lpCamera->GetFront(), kTurn));
}

Result CPluginSystem::ShootBox()
{
    SBox* lpBox = Boxes.Add();
    if (!lpBox)
        return Res_Ok;
    // The life is set before the actor is made, so that an entry whose actor turns out invalid is
    // still removed by AgeBoxes.
    lpBox->fLife = BoxLife;
    lpBox->kActor.Destroy();
    CGraphics_Camera* lpCamera = GetWorld().GetCamera();
    PhysicsSystem.AddActor(lpBox->kActor, lpCamera->GetPosition());
    if (!lpBox->kActor.IsValid())
        return Res_Ok;
    // The shape goes in before Create and the speed is set after it. The box starts at the camera
    // and flies along its front vector, scaled by 25.
    lpBox->kActor->AddBox(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.5f, 0.5f, 0.5f);
    lpBox->kActor->Create(0);
    return lpBox->kActor->SetLinearVelocity(lpCamera->GetFront() * 25.0f);
}

Result CPluginSystem::OpenNavigator(HWND hWnd)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    CGui_PopupMenu kMenu;
    if (!lpWindow || kMenu.Create(lpWindow, L"NAVIGATOR") != Res_Ok)
        return Res_Ok;
    kMenu.AddItem(L"Reload Fragments", nullptr, 0, 58, 0);
    POINT kCursor = {0, 0};
    GetCursorPos(&kCursor);
    const unsigned long dwChosen =
        kMenu.Open(static_cast<unsigned long>(kCursor.x), static_cast<unsigned long>(kCursor.y), 2);
    kMenu.Destroy();
    // The menu has been destroyed by now whatever was chosen; only the answer 0 goes on to the
    // reload.
    if (dwChosen != 0)
        return Res_Ok;
    // The fragments are loaded before the materials are refreshed, so that the refresh works with
    // the new ones. Without a graphics system only the refresh runs.
    if (lpGS)
        lpGS->InitShaderFragments(L"shaders");
    return GetWorld().GetLevelEditor()->RefreshAllActiveMaterials();
}

Result CPluginSystem::OnKeyDown(HWND hWnd, unsigned long dwKey)
{
    CGraphics_Camera* lpCamera = GetWorld().GetCamera();
    // The navigator sees the key first, and a key it takes never reaches the switch. The answer is
    // Res_Error on both paths, the same as for other messages that no tab handler took.
    if (PluginNavigationKey(KeyNavigator, dwKey, 1, nullptr))
        return Res_Error;
    switch (dwKey)
    {
        case VK_TAB:
            if (lpGS)
                lpGS->ToggleWindowedMode(0, 0);
            break;
        case VK_SHIFT: bShiftHeld = 1; break;
        case VK_F1:
            lpCamera->SetPosition(CMath_Vector3(72.87971f, 32.699986f, 423.8346f));
            lpCamera->SetFront(CMath_Vector3(-0.15355f, -0.466547f, 0.871066f));
            break;
        case VK_F2: OpenNavigator(hWnd); break;
        case VK_F9: PassToEditorWindow(hWnd, dwKey); break;
        case VK_F5:
            // F5 and F11 raise the same request and differ in the frame: -1 lets MoveTime go on,
            // while 0 holds it and goes with the playback F11 starts.
            iScreenshotRequest = 1;
            iAnimationFrame = -1;
            break;
        case VK_F11:
            CameraRecorder.StartPlayback();
            iScreenshotRequest = 1;
            iAnimationFrame = 0;
            break;
        case VK_NUMPAD1: {
            const CMath_Vector3 p = lpCamera->GetPosition();
            if (Log)
                Log->Write(Log_Normal, L"camera: %f %f %f", static_cast<double>(p.x), static_cast<double>(p.y),
                           static_cast<double>(p.z));
            break;
        }
        case VK_NUMPAD2: lpCamera->SetPosition(CMath_Vector3(1287.4f, 17.01f, 85.38f)); break;
        case VK_NUMPAD3:
            if (lpStreamer)
                lpStreamer->SetPause(0);
            break;
        // NUMPAD4 and NUMPAD6 turn about the world's vertical axis, which keeps a level camera
        // level; NUMPAD8 and NUMPAD5 tilt about the camera's own right axis.
        case VK_NUMPAD4: TurnCamera(CMath_Vector3(0.0f, 1.0f, 0.0f), TurnStep); break;
        case VK_NUMPAD6: TurnCamera(CMath_Vector3(0.0f, 1.0f, 0.0f), -TurnStep); break;
        case VK_NUMPAD8: TurnCamera(lpCamera->GetRight(), TurnStep); break;
        case VK_NUMPAD5: TurnCamera(lpCamera->GetRight(), -TurnStep); break;
        case VK_NUMPAD7: ShootBox(); break;
        default: break;
    }
    return Res_Error;
}

Result CPluginSystem::OnKeyUp(unsigned long dwKey)
{
    // Passes the release, 0, for the key that OnKeyDown reported with 1; without it the navigator
    // would not learn that the key is up.
    if (PluginNavigationKey(KeyNavigator, dwKey, 0, nullptr))
        return Res_Error;
    if (dwKey == VK_SHIFT)
        bShiftHeld = 0;
    return Res_Error;
}

void CPluginSystem::TakeViewFocus(HWND hWnd)
{
    // A view already noted as focused returns at once, so repeated calls do not set the focus
    // again.
    if (!hWnd || hFocusedView == hWnd)
        return;
    // SetFocus can fail, so the view is noted only after GetFocus has confirmed it.
    if (GetFocus() != hWnd)
        SetFocus(hWnd);
    // Its WM_KILLFOCUS clears this again whenever the focus leaves it.
    if (GetFocus() == hWnd)
        hFocusedView = hWnd;
}

Result CPluginSystem::MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
{
    // Cleared for each message, so that a tab handler's mark holds only for the mouse move being
    // handled. The focus is noted next, ahead of the tab handler, because a handler that answers
    // Res_Ok ends the function and would otherwise hide the change.
    bMoveTracked = 0;
    if (uMessage == WM_SETFOCUS)
        hFocusedView = hWnd;
    else if ((uMessage == WM_KILLFOCUS || uMessage == WM_DESTROY) && hFocusedView == hWnd)
        hFocusedView = nullptr;
    if (lpTab)
    {
        const unsigned long dwTab = lpTab->GetCurrentTab();
        // A tab number past the table, or a tab with an empty entry, has no handler, and the
        // message goes straight to the camera navigation below.
        const ViewHandler fHandler = dwTab < NumTabs ? TabHandlers[dwTab] : nullptr;
        if (fHandler && (this->*fHandler)(hWnd, uMessage, wParam, lParam) == Res_Ok)
            return Res_Ok;
    }
    CGraphics_Camera* lpCamera = GetWorld().GetCamera();
    switch (uMessage)
    {
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: PluginTrackButton(MouseTracker, hWnd, uMessage, 1, fLastMouseX, fLastMouseY); break;
        case WM_MOUSEMOVE:
            // A tool that has read the pointer and moved the camera by it
            // leaves nothing to do (the pointer is not read twice a move).
            if (!bMoveTracked)
                PluginFlyByMouse(*lpCamera, MouseTracker, hWnd, fLastMouseX, fLastMouseY);
            break;
        case WM_MOUSEWHEEL: {
            // A notch the 3D page did not take goes on to its parent, the
            // host's window, which hands it here again: one move per notch.
            if (lpMainWindow && hWnd != lpMainWindow->GetHwnd())
                break;
            // The high word is signed and must pass through short: 0xFF88 is -120 and gives -1,
            // one front vector backwards, where the unsigned 65416 would throw the camera far
            // ahead. A value of 240 gives 2.
            const float fDelta = static_cast<float>(static_cast<short>(HIWORD(wParam))) / WheelNotch;
            PluginMoveCamera(*lpCamera, lpCamera->GetFront() * fDelta);
            break;
        }
        case WM_KEYDOWN: return OnKeyDown(hWnd, static_cast<unsigned long>(wParam));
        case WM_KEYUP: return OnKeyUp(static_cast<unsigned long>(wParam));
        default: break;
    }
    return Res_Error;
}

// ---------------------------------------------------------------------------
// The mouse-over point

CMath_Vector3 CPluginSystem::SnapToGrid(const CMath_Vector3& kVector, float fGrid, int bSnapXZ, int bSnapY)
{
    CMath_Vector3 v = kVector;
    // The horizontal pair and the height are switched separately; a component that is not snapped
    // passes through unchanged.
    if (bSnapXZ)
    {
        v.x = Snap(v.x, fGrid);
        v.z = Snap(v.z, fGrid);
    }
    if (bSnapY)
        v.y = Snap(v.y, fGrid);
    return v;
}

Result CPluginSystem::MouseRay(CMath_Vector3* lpDirection)
{
    CGraphics_Camera* c = GetWorld().GetCamera();
    const CMath_Vector3 d = c->GetRaycastDirection(MouseTracker.GetMouseX(), MouseTracker.GetMouseY(), 0);
    const float fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // Written as a negated comparison so that a NaN length is refused along with zero. The result
    // has length 1, which makes the ray distances found with it plain world lengths; on failure
    // lpDirection is not written.
    if (!(fLength > 0.0f))
        return Res_Error;
    *lpDirection = d * (1.0f / fLength);
    return Res_Ok;
}

Result CPluginSystem::MousePointOnLevel(CMath_Vector3* lpPoint)
{
    CMath_Vector3 d;
    if (MouseRay(&d) != Res_Ok)
        return Res_Error;
    // _GetMouseOverPoint answers Res_Ok even without a hit and then leaves its outputs alone, so
    // the negative start value is what shows a miss. The point is not written in that case either.
    float fDistance = -1.0f;
    _GetMouseOverPoint(GetWorld().GetCamera()->GetPosition(), d, bGridPlacement, bEntityPlacement, 0, &fDistance,
                       lpPoint);
    return fDistance > 0.0f ? Res_Ok : Res_Error;
}

Result CPluginSystem::_GetMouseOverPoint(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection, int bUsePlane,
                                         int bUseEntities, int, float* lpDistance, CMath_Vector3* lpPoint)
{
    CWorldData& kWorld = GetWorld();
    CKyr_TerrainHeights::SRaycastInfo kInfo;
    // The terrain, the grid plane and the entities are tried in this order, and a later hit
    // replaces an earlier one whatever the distances: ground at 10, plane at 30 and entity at 50
    // give 50. Either output may be null. A terrain hit that is not of the ground type is ignored.
    if (kWorld.GetTerrain()->Raycast(kOrigin, kDirection, &kInfo) == Res_Ok &&
        kInfo.iType == CKyr_TerrainHeights::SRaycastInfo::Type_Ground)
    {
        if (lpPoint)
            *lpPoint = kInfo.kPosition;
        if (lpDistance)
            *lpDistance = kInfo.fDistance;
    }
    if (bUsePlane == 1)
    {
        const float t = CMath_System::DistanceToPlane(kOrigin, kDirection, GridPlane.kPosition, GridPlane.kUp);
        // A plane behind the origin, or one the ray does not reach, leaves the terrain's answer
        // standing.
        if (t > 0.0f)
        {
            // Snapping happens in the plane's own coordinates, so the grid follows the plane's
            // position and tilt; the result is then taken back to world space. The distance stays
            // that of the unsnapped hit, so walking it along the ray need not end exactly at the
            // returned point.
            const CMath_Vector3 kLocal = GridPlane.GetLocalPosition(kOrigin + kDirection * t);
            const CMath_Vector3 kSnapped = SnapToGrid(kLocal, fGridSize, bGridPlacement, bGridPlacement);
            if (lpDistance)
                *lpDistance = t;
            if (lpPoint)
                *lpPoint = GridPlane.GetGlobalPosition(kSnapped);
        }
    }
    if (bUseEntities == 1)
    {
        const float t = kWorld.GetLevelEditor()->GetRaycastDistance(kOrigin, kDirection);
        if (t > 0.0f)
        {
            if (lpPoint)
                *lpPoint = kOrigin + kDirection * t;
            if (lpDistance)
                *lpDistance = t;
        }
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Messages

Result CPluginSystem::HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) { return Res_Error; }

Result CPluginSystem::ReceiveMessage(void* lpData, unsigned long dwSize)
{
    // The first word selects the kind of record, so four bytes must be there before it is read.
    // Each kind then checks its own full size; a short record answers Res_Error, an unknown kind
    // is ignored with Res_Ok.
    if (!lpData || dwSize < HeaderSize || !bInitialized)
        return Res_Error;
    CKyr_TerrainEditor* lpTerrain = GetWorld().GetTerrainEditor();
    switch (RecordWord(lpData, 0))
    {
        case 1:
            if (dwSize < SectorRecordSize)
                return Res_Error;
            // Word 2 must be 1 for the sector in words 3 and 4 to be worked on; with another value
            // the record is accepted without effect.
            if (RecordWord(lpData, 2) == 1)
                lpTerrain->Edit_Optimize_LayersInSector(RecordWord(lpData, 3), RecordWord(lpData, 4), 1);
            break;
        case 3:
            // SetSectorHeights receives only the pointer and no size, so the length has to be
            // checked here; the same holds for SetChunkData below.
            if (dwSize < CKyr_TerrainEditor::SectorHeightsRecordSize)
                return Res_Error;
            lpTerrain->SetSectorHeights(lpData);
            break;
        case 5:
            if (dwSize < CKyr_TerrainEditor::ChunkDataRecordSize)
                return Res_Error;
            lpTerrain->SetChunkData(lpData);
            break;
        default: break;
    }
    return Res_Ok;
}
