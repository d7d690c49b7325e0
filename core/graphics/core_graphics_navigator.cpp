// Navigators: drags over the mouse capture, and the key navigator's speeds.
#include <windows.h>

#include "core_graphics_navigator.h"

// Turns mouse drags into camera or object frames and held keys into speeds. StartCapture notes the
// cursor and the mode and calls the virtual Start, which saves the current frame; each Update then
// rebuilds the frame from that saved copy and the cursor offset, so rounding errors do not pile up
// during a drag. Update does nothing outside a drag, and EndCapture leaves the frame where the
// last Update put it. The key navigator is separate from this and advances its speeds by one step
// for each MoveTime call.
CGraphics_Navigator::CGraphics_Navigator()
    : hPreviousCapture(nullptr), kStart{0, 0}, kSavedPosition(0, 0, 0), kSavedRight(1, 0, 0), kSavedUp(0, 1, 0),
      kSavedFront(0, 0, 1), bCapture(0), dwMode(0)
{
}

Result CGraphics_Navigator::StartCapture(HWND hWindow, unsigned long dwNewMode)
{
    hPreviousCapture = SetCapture(hWindow);
    // The cursor is read in screen coordinates here and in GetOffsets, so the window's position
    // does not matter.
    GetCursorPos(&kStart);
    bCapture = 1;
    dwMode = dwNewMode;
    // Called last, when the mode and the start point are already set and a derived Start can read
    // them.
    Start(hWindow);
    return Res_Ok;
}

Result CGraphics_Navigator::EndCapture()
{
    ReleaseCapture();
    bCapture = 0;
    return Res_Ok;
}

void CGraphics_Navigator::GetOffsets(float& dx, float& dy) const
{
    // Starting from the saved point makes both offsets 0 if the cursor cannot be read. From (100,
    // 100) to (150, 80) the result is dx = -0.5 and dy = -0.2.
    POINT kNow{kStart.x, kStart.y};
    GetCursorPos(&kNow);
    dx = static_cast<float>(kStart.x - kNow.x) * 0.01f;
    dy = static_cast<float>(kNow.y - kStart.y) * 0.01f;
}

CGraphics_CameraNavigator::CGraphics_CameraNavigator() : fSavedZoom(1.0f), kSensitivity(1, 1, 1)
{
    kCamera.LookAt(CMath_Vector3(6, 6, -6), CMath_Vector3(0, 0, 0));
}

Result CGraphics_CameraNavigator::Start(HWND)
{
    kSavedPosition = kCamera.GetPosition();
    kSavedRight = kCamera.GetRight();
    kSavedUp = kCamera.GetUp();
    kSavedFront = kCamera.GetFront();
    // The zoom is saved with the frame because the 2D form of mode 2 changes the zoom and leaves
    // the position alone.
    fSavedZoom = kCamera.GetZoom();
    return Res_Ok;
}

Result CGraphics_CameraNavigator::Update()
{
    if (!bCapture)
        return Res_Ok;
    float dx, dy;
    GetOffsets(dx, dy);
    const CMath_Vector3 &P = kSavedPosition, &R = kSavedRight, &U = kSavedUp, &F = kSavedFront;
    switch (dwMode)
    {
    // Sensitivity scales this mode only; its z component is not used here.
    case 0: kCamera.SetPosition(P + R * (dx * kSensitivity.x) + U * (dy * kSensitivity.y)); break;
    case 1:
    {
        const CMath_Vector3 C = P + F * 10.0f;
        // The orbit turns about the saved up axis first and then about the saved right axis, not
        // the turned one. A cursor move of 100 units to the right gives dx = -1 and an angle of
        // 0.1.
        const CMath_Matrix4x4 M1 = MatrixAxisRotate(U, -0.1f * dx);
        const CMath_Vector3 R1 = PushInMatrix(R, M1), U1 = PushInMatrix(U, M1), F1 = PushInMatrix(F, M1);
        // The pivot is subtracted before the rotation and added back after it, so the camera keeps
        // its distance of 10 from the pivot.
        const CMath_Vector3 P1 = PushInMatrix(P - C, M1) + C;
        const CMath_Matrix4x4 M2 = MatrixAxisRotate(R, 0.25f * dy);
        kCamera.SetRight(PushInMatrix(R1, M2));
        kCamera.SetUp(PushInMatrix(U1, M2));
        kCamera.SetFront(PushInMatrix(F1, M2));
        kCamera.SetPosition(PushInMatrix(P1 - C, M2) + C);
        break;
    }
    case 2:
        if (kCamera.Get3D() == 1)
            kCamera.SetPosition(P + F * dy);
        else
        {
            float fZoom = fSavedZoom + dy * 0.01f;
            // The lower bound keeps the zoom above zero however far the drag goes. A move of 100
            // units changes the zoom by only 0.01.
            fZoom = fZoom < 0.001f ? 0.001f : (fZoom > 10000.0f ? 10000.0f : fZoom);
            kCamera.SetZoom(fZoom);
        }
        break;
    case 4:
    {
        const CMath_Matrix4x4 M1 = MatrixAxisRotate(U, -0.1f * dx), M2 = MatrixAxisRotate(R, 0.25f * dy);
        const CMath_Vector3 kRight = Normalize(PushInMatrix(PushInMatrix(R, M1), M2));
        const CMath_Vector3 kUp = Normalize(PushInMatrix(PushInMatrix(U, M1), M2));
        kCamera.SetRight(kRight);
        kCamera.SetUp(kUp);
        // Front is derived from the other two axes, so it stays perpendicular to both. The
        // position below is turned without a pivot, which swings it around the origin.
        kCamera.SetFront(Normalize(CrossProduct(kRight, kUp)));
        kCamera.SetPosition(PushInMatrix(PushInMatrix(P, M1), M2));
        break;
    }
    default: break;
    }
    return Res_Ok;
}

CGraphics_ModelNavigator::CGraphics_ModelNavigator() : lpCamera(nullptr) { Reset(); }

Result CGraphics_ModelNavigator::Reset()
{
    kSpace = CMath_VectorSpace(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1),
                               CMath_Vector3(0, 0, 0));
    return Res_Ok;
}

Result CGraphics_ModelNavigator::Start(HWND)
{
    kSavedPosition = kSpace.kPosition;
    kSavedRight = kSpace.kRight;
    kSavedUp = kSpace.kUp;
    kSavedFront = kSpace.kFront;
    return Res_Ok;
}

Result CGraphics_ModelNavigator::Update()
{
    if (!bCapture)
        return Res_Ok;
    float dx, dy;
    GetOffsets(dx, dy);
    const CMath_Vector3 &P = kSavedPosition, &R = kSavedRight, &U = kSavedUp, &F = kSavedFront;
    switch (dwMode)
    {
    case 0: kSpace.kPosition = P + R * dx + U * dy; break;
    case 1:
    {
        const CMath_Vector3 C = P + F * 2.0f;
        // With a camera set, the object turns about the camera's up axis, so the drag follows the
        // view; otherwise it turns about the Y axis.
        const CMath_Matrix4x4 M1 = lpCamera ? MatrixAxisRotate(lpCamera->GetUp(), 0.1f * dx) : MatrixRotateY(0.1f * dx);
        const CMath_Vector3 R1 = PushInMatrix(R, M1), U1 = PushInMatrix(U, M1), F1 = PushInMatrix(F, M1);
        const CMath_Vector3 P1 = PushInMatrix(P, M1);
        const CMath_Matrix4x4 M2 =
            lpCamera ? MatrixAxisRotate(lpCamera->GetRight(), -0.25f * dy) : MatrixRotateX(0.1f * dy);
        kSpace.kRight = PushInMatrix(R1, M2);
        kSpace.kUp = PushInMatrix(U1, M2);
        kSpace.kFront = PushInMatrix(F1, M2);
        kSpace.kPosition = PushInMatrix(P1 - C, M2) + C;
        break;
    }
    case 2: kSpace.kPosition = P + F * dy; break;
    default: break;
    }
    return Res_Ok;
}

CGraphics_KeyNavigator::CGraphics_KeyNavigator()
    : bLeft(0), bRight(0), bUp(0), bDown(0), bRotateLeft(0), bRotateRight(0), fSpeedRight(0), fSpeedFront(0),
      fSpeedRotate(0), fAccelerator(0.25f), fDeaccelerator(0.12f), fMaximum(7.0f)
{
}

// With the default values a held key reaches the maximum of 7 after 28 ticks of 0.25. After
// release a speed of 0.25 falls to 0.13, 0.01 and then 0: the last step is cut off at zero so that
// the speed does not swing to the other sign.
void CGraphics_KeyNavigator::Step(float& s, int bDecrease, int bIncrease) const
{
    if (bDecrease || bIncrease)
    {
        s = bDecrease ? s - fAccelerator : s + fAccelerator;
        s = s < -fMaximum ? -fMaximum : (s > fMaximum ? fMaximum : s);
    }
    else if (s > 0.0f)
        s = s - fDeaccelerator < 0.0f ? 0.0f : s - fDeaccelerator;
    else if (s < 0.0f)
        s = s + fDeaccelerator > 0.0f ? 0.0f : s + fDeaccelerator;
}

// The steps are per call and take no account of elapsed time, so the call rate determines how fast
// the speeds change.
Result CGraphics_KeyNavigator::MoveTime()
{
    Step(fSpeedRight, bLeft, bRight);
    Step(fSpeedFront, bDown, bUp);
    Step(fSpeedRotate, bRotateLeft, bRotateRight);
    return Res_Ok;
}
