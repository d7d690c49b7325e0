// The entity editor's 3D view: the model following the mouse, rotating the
// placement while the left button is held, clicks that add or select,
// camera drags, the wheel, the key table, the navigator keys, F4's test
// outfit, F5's screenshot and F6's streaming.
#include "plugin_entity_shell_system.h"

#include "kyr_editor_plugin_view.h"

#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_math_system.h"

#include <cmath>
#include <cwchar>

namespace
{
// Turns the 3D view's messages into edits of the scene and the camera. MessageLoop_Plugin sends
// each message to its handler; the mouse handlers first update MouseTracker, cast a ray from its
// position and meet it with the ground or the snapped grid. A left press in add mode stores time,
// point and placement in the shared press state, which later moves and the release use to tell a
// click from a turning drag. Keys go through the key table first, then the navigator, then the
// fixed function keys.
const wchar_t* const Body = L"entities\\kyr\\characters\\human\\female\\body\\normal\\";
const wchar_t* const Armour = L"entities\\kyr\\characters\\armors\\human\\female\\ranger_thief_a\\normal\\material_a\\";

// F4's outfit: the left column of body parts, then the right column.
struct SPart
{
    const wchar_t* lpNode;
    // Joined to lpFile with nothing in between, so a folder must bring its own closing backslash.
    const wchar_t* lpFolder;
    const wchar_t* lpFile;
};
// F4 adds the parts in this order. Several parts share a node: leg_l_down occurs three times, with
// the body's leg, the boot and the trousers.
const SPart kOutfit[CPluginSystem::NumTestOutfitParts] = {
    {L"pelvis", Body, L"pelvis.entity"},
    {L"torso", Body, L"torso.entity"},
    {L"arm_r_up", Body, L"arm_r_up.entity"},
    {L"arm_r_down", Body, L"arm_r_down.entity"},
    {L"arm_r_hand", Body, L"arm_r_hand.entity"},
    {L"arm_l_up", Body, L"arm_l_up.entity"},
    {L"arm_l_down", Body, L"arm_l_down.entity"},
    {L"arm_l_hand", Body, L"arm_l_hand.entity"},
    {L"leg_r_up", Body, L"leg_r_up.entity"},
    {L"leg_l_down", Body, L"leg_l_down.entity"},
    {L"leg_r_foot", Body, L"leg_r_foot.entity"},
    {L"leg_l_up", Body, L"leg_l_up.entity"},
    {L"leg_r_down", Body, L"leg_r_down.entity"},
    {L"leg_l_foot", Body, L"leg_l_foot.entity"},
    {L"eye_l", L"", L"entities\\female_body\\eye_l.entity"},
    {L"eye_r", L"", L"entities\\female_body\\eye_r.entity"},
    {L"head", Armour, L"head_a.entity"},
    {L"arm_l_hand", Armour, L"glove_left_down.entity"},
    {L"arm_l_down", Armour, L"glove_left_up.entity"},
    {L"arm_r_hand", Armour, L"glove_right_down.entity"},
    {L"arm_r_down", Armour, L"glove_right_up.entity"},
    {L"leg_l_foot", Armour, L"boot_left_down.entity"},
    {L"leg_l_down", Armour, L"boot_left_up.entity"},
    {L"leg_r_foot", Armour, L"boot_right_down.entity"},
    {L"leg_r_down", Armour, L"boot_right_up.entity"},
    {L"leg_l_down", Armour, L"pants_left_down.entity"},
    {L"leg_l_up", Armour, L"pants_left_up.entity"},
    {L"leg_r_down", Armour, L"pants_right_down.entity"},
    {L"leg_r_up", Armour, L"pants_right_up.entity"},
    {L"pelvis", Armour, L"pelvis.entity"},
    {L"arm_l_down", Armour, L"sleeve_left_down.entity"},
    {L"arm_l_up", Armour, L"sleeve_left_up.entity"},
    {L"arm_r_down", Armour, L"sleeve_right_down.entity"},
    {L"arm_r_up", Armour, L"sleeve_right_up.entity"},
    {L"torso", Armour, L"torso.entity"},
    {L"head", L"", L"entities\\kyr\\characters\\human\\female\\hair\\hair_a.entity"},
    {L"head", L"", L"entities\\kyr\\characters\\human\\female\\head\\normal\\head_a.entity"},
};

// The whole paths, made once.
struct SOutfitPaths
{
    wchar_t szPaths[CPluginSystem::NumTestOutfitParts][MAX_PATH];
    // lpFile points into szPaths of the same object, so a copy would still point into the
    // original. The one object is a static that is never copied.
    CPluginSystem::SOutfitPart kParts[CPluginSystem::NumTestOutfitParts];
    SOutfitPaths()
    {
        for (unsigned long i = 0; i < CPluginSystem::NumTestOutfitParts; ++i)
        {
            _snwprintf(szPaths[i], MAX_PATH, L"%s%s", kOutfit[i].lpFolder, kOutfit[i].lpFile);
            szPaths[i][MAX_PATH - 1] = 0;
            kParts[i].lpNode = kOutfit[i].lpNode;
            kParts[i].lpFile = szPaths[i];
        }
    }
};

float Snap(float c, float fSize) { return std::floor((c + fSize * 0.5f) / fSize) * fSize; }

void SystemLocalTime(SYSTEMTIME* t) { GetLocalTime(t); }
// Never null, because SetLocalTime puts the system clock back when given null; _Screenshot can
// therefore call it without a test.
CPluginSystem::LocalTimeFunction slpLocalTime = &SystemLocalTime;

// Windows reports one wheel notch as 120, so a full notch becomes a step of 1.
const float WheelNotch = 120.0f;
const float KeyTurn = 0.1f;
} // namespace

// One state for the whole process, shared by all instances. It is written on a left press in add
// mode and holds old values in the other modes.
CPluginSystem::SPressState& CPluginSystem::GetPressState()
{
    static SPressState s_kPress;
    return s_kPress;
}

// The paths are joined on the first call and kept until the program ends, so the returned
// reference stays valid. An index past the end wraps round to the start.
const CPluginSystem::SOutfitPart& CPluginSystem::GetTestOutfitPart(unsigned long dwIndex)
{
    static const SOutfitPaths s_kPaths;
    return s_kPaths.kParts[dwIndex % NumTestOutfitParts];
}

Result CPluginSystem::SetLocalTime(LocalTimeFunction lpFunction)
{
    slpLocalTime = lpFunction ? lpFunction : &SystemLocalTime;
    return Res_Ok;
}

// The parts of the time are padded to two digits, so 9:05:07 becomes 09_05_07. Two pictures within
// one second get the same name. dwSize must be at least 1, since the last character is always
// written.
void CPluginSystem::ScreenshotName(const SYSTEMTIME& t, wchar_t* lpBuffer, unsigned long dwSize)
{
    _snwprintf(lpBuffer, dwSize, L"screenshots\\screenshot_%02u_%02u_%02u__%02u_%02u_%04u.tga", t.wHour, t.wMinute,
               t.wSecond, t.wDay, t.wMonth, t.wYear);
    lpBuffer[dwSize - 1] = 0;
}

// ---------------------------------------------------------------------------
// The point under the mouse

CMath_Vector3 CPluginSystem::SnapToGrid(const CMath_Vector3& v, float fSize, int bSnapXZ, int bSnapY)
{
    CMath_Vector3 r = v;
    // Snap divides by the size, so a size of zero or less returns the point unchanged.
    if (fSize <= 0.0f)
        return r;
    if (bSnapXZ)
    {
        r.x = Snap(r.x, fSize);
        r.z = Snap(r.z, fSize);
    }
    if (bSnapY)
        r.y = Snap(r.y, fSize);
    return r;
}

Result CPluginSystem::_GetMouseOverPoint(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection,
                                         int bSnapToGrid, int, int, float* lpDistance, CMath_Vector3* lpPoint)
{
    // The ground plane y = 0 is tried first, and its hit is the fallback if the grid plane is
    // missed.
    const float t = CMath_System::DistanceToPlane(vOrigin, vDirection, CMath_Vector3(0.0f, 0.0f, 0.0f),
                                                  CMath_Vector3(0.0f, 1.0f, 0.0f));
    // A plane behind the camera or at no distance counts as a miss and leaves the outputs
    // untouched. Since the result is Res_Ok even then, callers start the distance at -1 and test
    // it for being above zero.
    if (t > 0.0f)
    {
        if (lpDistance)
            *lpDistance = t;
        if (lpPoint)
            *lpPoint = vOrigin + vDirection * t;
    }
    if (bSnapToGrid == 1)
    {
        const float g = CMath_System::DistanceToPlane(vOrigin, vDirection, GridSpace.kPosition, GridSpace.kUp);
        if (g > 0.0f)
        {
            // Snapping is done in the grid's own space, so it follows a moved or turned grid. At
            // size 0.5 the local point (0.7, 0, 1.3) becomes (0.5, 0, 1.5) and is then brought
            // back to world space. The distance stays that of the point before snapping.
            const CMath_Vector3 vLocal = GridSpace.GetLocalPosition(vOrigin + vDirection * g);
            const CMath_Vector3 vSnapped = SnapToGrid(vLocal, fGridSize, bSnapToGrid, bSnapToGrid);
            if (lpDistance)
                *lpDistance = g;
            if (lpPoint)
                *lpPoint = GridSpace.GetGlobalPosition(vSnapped);
        }
    }
    return Res_Ok;
}

// Uses the tracker's last known position, so UpdateFromHwnd has to run first. The direction is
// normalized, which makes the plane distances true lengths.
Result CPluginSystem::_MouseRay(CMath_Vector3& vOrigin, CMath_Vector3& vDirection)
{
    vOrigin = EditorCamera.GetPosition();
    vDirection = Normalize(EditorCamera.GetRaycastDirection(MouseTracker.GetMouseX(), MouseTracker.GetMouseY(), 0));
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Messages

Result CPluginSystem::_OnLeftUp(HWND hWnd)
{
    MouseTracker.ReleaseLMB();
    MouseTracker.UpdateFromHwnd(hWnd);
    CLevel* lpLevel = GetLevel();
    const unsigned long dwMode = lpLevel->GetCurrentEditMode();
    // A short press adds a model, a long one has been turning it. _OnMouseMove tests for more than
    // ClickTime, so a press of exactly that length does neither. The stored time belongs to add
    // mode, and only that mode uses the result.
    const int bClick = Now() - GetPressState().dwTime < ClickTime;
    CMath_Vector3 o, d;
    if (dwMode == CLevel::EditMode_Add && bClick)
    {
        _MouseRay(o, d);
        float fDistance = -1.0f;
        CMath_Vector3 p(0.0f, 0.0f, 0.0f);
        _GetMouseOverPoint(o, d, bSnap[0], bSnap[1], bSnap[2], &fDistance, &p);
        if (fDistance > 0.0f)
        {
            // The placement carries the hit point only for the call below and goes back to the
            // origin afterwards; between clicks it holds just the rotation for the next model.
            ModelPlacement.kPosition = p;
            if (ImportedModel.IsValid())
                DialogEntityDesign.AddMeshedEntity(ImportedModel, ImportedModelPath.Get(), ModelPosition,
                                                   &ModelPlacement);
            else
                DialogEntityDesign.AddMeshedEntity(ModelPosition, &ModelPlacement);
            ModelPlacement.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
        }
    }
    // No press length is tested here, so in select mode a release after a long hold selects too.
    if (lpLevel->GetCurrentEditMode() == CLevel::EditMode_Select)
    {
        _MouseRay(o, d);
        lpLevel->Select(o, d, DialogEntityDesign.GetNodeWorkspace());
    }
    return Res_Error;
}

Result CPluginSystem::_OnMouseMove(HWND hWnd, long long lParam)
{
    MouseTracker.UpdateFromHwnd(hWnd);
    // While the right or middle button drags the camera, the model stays where it is.
    if (!MouseTracker.IsRMBDown() && !MouseTracker.IsMMBDown())
    {
        CMath_Vector3 o, d, p(0.0f, 0.0f, 0.0f);
        _MouseRay(o, d);
        float fDistance = -1.0f;
        _GetMouseOverPoint(o, d, bSnap[0], bSnap[1], bSnap[2], &fDistance, &p);
        if (fDistance > 0.0f)
        {
            SPressState& s = GetPressState();
            if (GetLevel()->GetCurrentEditMode() == CLevel::EditMode_Add && MouseTracker.IsLMBDown() &&
                Now() - s.dwTime > ClickTime)
            {
                // Measured from the press point at 0.01 radians per pixel, so 50 pixels to the
                // right turn the model by 0.5.
                const float fAngle = (static_cast<float>(LOWORD(lParam)) - s.vPoint.x) * 0.01f;
                if (fAngle != 0.0f)
                {
                    const CMath_Matrix4x4 m = MatrixRotateY(fAngle);
                    // Turns the axes saved at the press, not the current ones. Each move thus
                    // replaces the previous angle instead of adding to it, and rounding errors do
                    // not pile up.
                    ModelPlacement.kRight = PushInMatrix(s.vsSpace.kRight, m);
                    ModelPlacement.kUp = PushInMatrix(s.vsSpace.kUp, m);
                    ModelPlacement.kFront = PushInMatrix(s.vsSpace.kFront, m);
                    ModelPlacement.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
                }
            }
            ModelPosition = p;
        }
    }
    // 3, 4: the camera drags (right: height 0.05 per pixel; middle: pan 0.1).
    PluginFlyByMouse(EditorCamera, MouseTracker, hWnd, fLastMouseX, fLastMouseY);
    return Res_Error;
}

Result CPluginSystem::_Screenshot()
{
    SYSTEMTIME t;
    slpLocalTime(&t);
    wchar_t szName[MAX_PATH];
    ScreenshotName(t, szName, MAX_PATH);
    // Fails when the folder already exists, which does no harm, so the result is not tested. The
    // path is relative to the working directory.
    CreateDirectoryW(L"screenshots", nullptr);
    return lpGS ? lpGS->SaveScheduledBackBuffer(szName) : Res_Error;
}

Result CPluginSystem::_OnKeyDown(HWND, unsigned long dwKey)
{
    BYTE kState[256];
    if (!GetKeyboardState(kState))
        return Res_Error;
    // The high bit of a key's state byte says that it is held down; the low bit is a toggle state
    // and must not count.
    const int bShift = (kState[VK_SHIFT] & 0x80) ? 1 : 0;
    const int bCtrl = (kState[VK_CONTROL] & 0x80) ? 1 : 0;
    const unsigned long dwAction = KeyTable.GetKeyAlias(bShift, bCtrl, dwKey & 0xFF);
    // An action that fails does not use up the key: the navigator and then the function keys still
    // get their turn.
    if (dwAction != CSys_KeyAliasTable::Unbound && ExecuteAction(dwAction) == Res_Ok)
        return Res_Ok;
    if (PluginNavigationKey(KeyNavigator, dwKey, 1, nullptr))
        return Res_Error;
    switch (dwKey)
    {
        case VK_F4:
            for (unsigned long i = 0; i < NumTestOutfitParts; ++i)
            {
                const SOutfitPart& p = GetTestOutfitPart(i);
                // An observer, when set, hears of each part before it is added.
                if (lpOutfitObserver)
                    lpOutfitObserver(p.lpNode, p.lpFile);
                DialogEntityDesign.AddAttachmentToGraph(p.lpNode, p.lpFile);
            }
            break;
        case VK_F5: _Screenshot(); break;
        case VK_F6: GetLevel()->StreamResources(1); break;
        default: break;
    }
    return Res_Error;
}

Result CPluginSystem::_OnKeyUp(unsigned long dwKey)
{
    if (PluginNavigationKey(KeyNavigator, dwKey, 0, nullptr))
        return Res_Error;
    // Acting on release gives one step per press, because Windows repeats key-down messages for a
    // held key but sends a single key-up.
    const float fTurn = dwKey == VK_HOME ? KeyTurn : (dwKey == VK_END ? -KeyTurn : 0.0f);
    if (fTurn != 0.0f)
    {
        // The matrix is built once from the old right axis, before any axis is set. The three axes
        // then turn together, tilting the view up or down, while the camera's position stays.
        const CMath_Matrix4x4 m = MatrixAxisRotate(EditorCamera.GetRight(), fTurn);
        EditorCamera.SetRight(PushInMatrix(EditorCamera.GetRight(), m));
        EditorCamera.SetUp(PushInMatrix(EditorCamera.GetUp(), m));
        EditorCamera.SetFront(PushInMatrix(EditorCamera.GetFront(), m));
    }
    return Res_Error;
}

// Nearly every path answers Res_Error, even when the message was acted on. Res_Ok comes only from
// a key whose bound action succeeded.
Result CPluginSystem::MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
{
    switch (uMessage)
    {
        case WM_LBUTTONDOWN:
            // Windows sends key messages to the window with the focus, so a click here is what
            // brings the keys to this view.
            SetFocus(hWnd);
            MouseTracker.PressLMB();
            if (GetLevel()->GetCurrentEditMode() == CLevel::EditMode_Add)
            {
                SPressState& s = GetPressState();
                s.dwTime = Now();
                s.vPoint = CMath_Vector3(static_cast<float>(LOWORD(lParam)), static_cast<float>(HIWORD(lParam)), 0.0f);
                // A full copy, which _OnMouseMove needs as the fixed base for turning the model.
                s.vsSpace = ModelPlacement;
            }
            return Res_Error;
        case WM_LBUTTONUP: return _OnLeftUp(hWnd);
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            SetFocus(hWnd);
            if (uMessage == WM_RBUTTONDOWN)
                MouseTracker.PressRMB();
            else
                MouseTracker.PressMMB();
            MouseTracker.UpdateFromHwnd(hWnd);
            // Sets the start of the drag at the press, so that the camera's first step is not
            // measured from an older position.
            fLastMouseX = MouseTracker.GetMouseX();
            fLastMouseY = MouseTracker.GetMouseY();
            return Res_Error;
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            if (uMessage == WM_RBUTTONUP)
                MouseTracker.ReleaseRMB();
            else
                MouseTracker.ReleaseMMB();
            MouseTracker.UpdateFromHwnd(hWnd);
            return Res_Error;
        case WM_MOUSEWHEEL: {
            // A notch the 3D view did not take goes on to its parent, the
            // host's window, which hands it here again: one move per notch.
            if (lpMainWindow && hWnd != lpMainWindow->GetHwnd())
                return Res_Error;
            // The cast to short keeps the sign: one notch back is -120 and gives -1, whereas the
            // unsigned word 65416 would give about 545.
            const float fDelta = static_cast<float>(static_cast<short>(HIWORD(wParam))) / WheelNotch;
            if (EditorCamera.Get3D())
                EditorCamera.SetPosition(EditorCamera.GetPosition() + EditorCamera.GetFront() * fDelta);
            else
            {
                float z = EditorCamera.GetZoom() + fDelta;
                // Keeps the zoom between 0.01 and 100, so it never reaches zero or turns negative:
                // a notch back from 0.5 would give -0.5 and ends at 0.01.
                z = z < 0.01f ? 0.01f : (z > 100.0f ? 100.0f : z);
                EditorCamera.SetZoom(z);
            }
            return Res_Error;
        }
        case WM_MOUSEMOVE: return _OnMouseMove(hWnd, lParam);
        case WM_KEYDOWN: return _OnKeyDown(hWnd, static_cast<unsigned long>(wParam));
        case WM_KEYUP: return _OnKeyUp(static_cast<unsigned long>(wParam));
        default: return Res_Error;
    }
}
