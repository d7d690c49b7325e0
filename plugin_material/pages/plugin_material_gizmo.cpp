// The vector-space gizmo: control points, picking, dragging and drawing.
#include "plugin_material_gizmo.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <cmath>
#include <cwchar>

#include "core_graphics_primitiverenderer.h"
#include "core_graphics_system.h"
#include "core_math_system.h"

namespace
{
// Draws, picks and drags a vector-space gizmo that keeps a constant distance from the camera.
// _GetControlPoints turns vsCurrent into seven world and screen points, _GetMouseInfo picks a
// handle from the screen points, and during a capture Update moves vsCurrent.kPosition by the
// selected axis. Render recalculates the points before drawing, and both the handles and the
// labels depend on that. Handle i belongs to control point i + 1, since point 0 is the origin.
typedef CGraphics_PrimitiveRenderer PR;

// World units from the eye to the drawn gizmo. With HandleScale the axes come out 10 * 0.1 = 1
// unit long, however far away the real position is.
const float AnchorDistance = 10.0f;
const float HandleScale = 0.1f; // of the anchor distance: the axis length
const float PickRadius = 10.0f; // pixels
const float DragScale = 0.005f;
const float HandleBox = 0.08f; // of the axis length: the plane handles' half size

const CMath_Color White(1.0f, 1.0f, 1.0f, 1.0f);
const CMath_Color Yellow(1.0f, 1.0f, 0.0f, 1.0f);
const CMath_Color Red(1.0f, 0.0f, 0.0f, 1.0f);
const CMath_Color Green(0.0f, 1.0f, 0.0f, 1.0f);
const CMath_Color Blue(0.0f, 0.0f, 1.0f, 1.0f);
// By handle: X, Y, Z, XY, YZ, XZ.
const CMath_Color HandleColours[6] = {Red, Green, Blue, Red, Green, Blue};
// By control point: origin, X, Y, Z, XY, YZ, XZ.
const wchar_t* const Labels[CVSController::NumPoints] = {L"O", L"X", L"Y", L"Z", L"XY", L"YZ", L"XZ"};

// Gives client coordinates of the window, or screen coordinates when there is none. If the cursor
// cannot be read, the point starts from (0, 0).
POINT SystemCursor(HWND hWindow)
{
    POINT p = {0, 0};
    GetCursorPos(&p);
    if (hWindow)
        ScreenToClient(hWindow, &p);
    return p;
}
// Shared by all controllers; SetCursorSource replaces it for every one of them.
CVSController::CursorSource g_lpCursorSource = SystemCursor;

// With z at 0 the vector functions measure plain pixel distances.
CMath_Vector3 Flat(const POINT& p) { return CMath_Vector3(static_cast<float>(p.x), static_cast<float>(p.y), 0.0f); }

// The screen distance of p to the segment a..b (both flat).
float SegmentDistance(const CMath_Vector3& p, const CMath_Vector3& a, const CMath_Vector3& b)
{
    const CMath_Vector3 d = b - a;
    const float fLength2 = DotProduct(d, d);
    // The position of the nearest point along the segment, held to 0..1 so that it never passes an
    // end. For a = (0, 0), b = (10, 0) and p = (13, 4), t is 1.3, becomes 1, and the distance is
    // 5. A segment of no length uses a.
    float t = fLength2 > 0.0f ? DotProduct(p - a, d) / fLength2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return Magnitude(p - (a + d * t));
}

// Drops the depth that ScreenPoints carry in z, which would distort pixel distances.
CMath_Vector3 Flatten(const CMath_Vector3& v) { return CMath_Vector3(v.x, v.y, 0.0f); }
} // namespace

Result CVSController::SetCursorSource(CursorSource lpSource)
{
    // Null brings back the system cursor.
    g_lpCursorSource = lpSource ? lpSource : SystemCursor;
    return Res_Ok;
}

CVSController::CVSController()
    : vGrabOffset(0.0f, 0.0f, 0.0f), dwSelection(None), bGrabbed(0), fMaxControlerDistance(900.0f), hWnd(nullptr),
      fSizes{0.05f, 0.5f, 0.8f, 0.1f, 0.01f}
{
    vsCurrent.Reset();
    for (unsigned long i = 0; i < NumPoints; ++i)
        ScreenPoints[i] = WorldPoints[i] = CMath_Vector3(0.0f, 0.0f, 0.0f);
}

CVSController::~CVSController()
{
    hWhite.Destroy();
    hFont.Destroy();
}

Result CVSController::Create(CGraphics_System* lpSystem)
{
    SetGraphicsSystem(lpSystem);
    // A null system is accepted: the texture and font stay unloaded, and drawing tests for both.
    if (!lpSystem)
        return Res_Ok;
    if (lpSystem->GetTextureManager())
        lpSystem->GetTextureManager()->CreateResource(hWhite, L">textures\\white.tga", 0, 0);
    if (lpSystem->GetFontManager())
        lpSystem->GetFontManager()->CreateResource(hFont, L">fonts\\courier_new_10_white.txt", 0, 0);
    return Res_Ok;
}

POINT CVSController::Cursor() const { return g_lpCursorSource(hWnd); }

Result CVSController::Start(HWND)
{
    // Notes the cursor position without starting a capture.
    kStart = Cursor();
    return Res_Ok;
}

Result CVSController::StartCapture(HWND, unsigned long dwNewMode)
{
    // Without a window the mouse is not captured, but the drag state below is still set.
    hPreviousCapture = hWnd ? SetCapture(hWnd) : nullptr;
    kStart = Cursor();
    bCapture = 1;
    dwMode = dwNewMode;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Control points and picking

CMath_Vector3 CVSController::Anchor(CGraphics_Camera* lpCamera) const
{
    const CMath_Vector3 kEye = lpCamera->GetPosition();
    const CMath_Vector3 d = vsCurrent.kPosition - kEye;
    const float m = Magnitude(d);
    // The position is pulled along the line of sight to the fixed distance: from an eye at the
    // origin, (0, 0, 50) gives (0, 0, 10). It still covers the same pixel. A position exactly at
    // the eye has no direction, so the eye itself is returned and the division by zero avoided.
    return m > 0.0f ? kEye + d * (AnchorDistance / m) : kEye;
}

Result CVSController::_GetControlPoints(CGraphics_Camera* lpCamera)
{
    if (!lpCamera)
        return Res_Error;
    const CMath_Vector3 a = Anchor(lpCamera);
    const float L = Magnitude(a - lpCamera->GetPosition()) * HandleScale;
    const CMath_Vector3 x = a + vsCurrent.kRight * L, y = a + vsCurrent.kUp * L, z = a + vsCurrent.kFront * L;
    // In the order of Labels. Each plane handle lies halfway between the tips of its two axes.
    const CMath_Vector3 k[NumPoints] = {a, x, y, z, (x + y) * 0.5f, (y + z) * 0.5f, (x + z) * 0.5f};
    CGraphics_System* lpGS = GetGraphicsSystem();
    for (unsigned long i = 0; i < NumPoints; ++i)
    {
        WorldPoints[i] = k[i];
        const CMath_Vector3 h = PushInMatrix(k[i], lpCamera->GetCameraMatrix());
        // Stays at zero when there is no graphics system to project with.
        D3DXVECTOR3 s(0.0f, 0.0f, 0.0f);
        if (lpGS)
            lpGS->HomoToScreen(s, h.x, h.y, h.z);
        // x and y are rounded down to whole pixels; z keeps the depth.
        ScreenPoints[i] = CMath_Vector3(std::floor(s.x), std::floor(s.y), s.z);
    }
    return Res_Ok;
}

unsigned long CVSController::_GetMouseInfo(CGraphics_Camera* lpCamera)
{
    // The selection is frozen during a drag, so passing over another handle does not switch to it.
    if (bCapture || !lpCamera)
        return dwSelection;
    _GetControlPoints(lpCamera);
    const CMath_Vector3 p = Flat(Cursor());
    const CMath_Vector3 o = Flatten(ScreenPoints[0]);
    // Starting at the pick radius means that a handle 10 pixels away or more is never chosen.
    float fBest = PickRadius;
    unsigned long dwBest = None;
    for (unsigned long i = 0; i < 6; ++i)
    {
        const CMath_Vector3 h = Flatten(ScreenPoints[i + 1]);
        // The first three handles are lines from the origin and can be picked along their length;
        // the plane handles are picked around their centre.
        const float d = i < 3 ? SegmentDistance(p, o, h) : Magnitude(p - h);
        if (d > 0.0f && d < fBest)
        {
            fBest = d;
            dwBest = i;
        }
    }
    dwSelection = dwBest;
    return dwSelection;
}

CMath_Vector3 CVSController::_GetNearestLinePoint(const POINT& kCursor) const
{
    const CMath_Vector3 o = Flatten(ScreenPoints[0]);
    // Selections beyond the three axes have no line, so the origin stands in for the nearest
    // point.
    if (dwSelection > Axis_Z)
        return o;
    const CMath_Vector3 e = Flatten(ScreenPoints[dwSelection + 1]) - o;
    const float m = Magnitude(e);
    // Written as a negation so that a NaN length is caught as well as zero.
    if (!(m > 0.0f))
        return o;
    const CMath_Vector3 d = e * (1.0f / m);
    // Projects the cursor onto the endless line, so unlike SegmentDistance the result may lie past
    // the axis tip. With the origin at (100, 100) and a horizontal axis, a cursor at (150, 130)
    // gives (150, 100).
    return o + d * DotProduct(Flat(kCursor) - o, d);
}

// ---------------------------------------------------------------------------
// Dragging

Result CVSController::Update(CGraphics_Camera* lpCamera)
{
    if (!bCapture || !lpCamera)
        return Res_Ok;
    const POINT p = Cursor();
    const float dx = (kStart.x - p.x) * DragScale, dy = (p.y - kStart.y) * DragScale;
    (void)dx, (void)dy; // the move follows the cursor ray, the rotation changes nothing
    if (dwMode == 0 && dwSelection <= Axis_Z)
    {
        const CMath_Vector3 kAxes[3] = {vsCurrent.kRight, vsCurrent.kUp, vsCurrent.kFront};
        const CMath_Vector3 kRay =
            lpCamera->GetRaycastDirection(static_cast<float>(p.x), static_cast<float>(p.y), 0);
        // Combines the selected axis through the present position with the ray from the camera
        // through the cursor. It uses the real position, not the anchor at which the gizmo is
        // drawn.
        vsCurrent.kPosition = CMath_System::Line_IntersectRays(vsCurrent.kPosition, kAxes[dwSelection],
                                                               lpCamera->GetPosition(), kRay);
    }
    else if (dwMode == 1)
        kStart = p;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Drawing

void CVSController::TakeGrabOffset(CGraphics_Camera* lpCamera)
{
    // The offset is taken once: while bGrabbed is set, later frames leave it alone.
    if (dwSelection == None || bGrabbed)
        return;
    const POINT p = Cursor();
    const CMath_Vector3 kRay = lpCamera->GetRaycastDirection(static_cast<float>(p.x), static_cast<float>(p.y), 0);
    const CMath_Vector3 kEye = lpCamera->GetPosition();
    // The plane through the position that faces the camera.
    const float t = CMath_System::DistanceToPlane(kEye, kRay, vsCurrent.kPosition, lpCamera->GetFront());
    // A plane behind the camera or too far away gives no offset, and the next frame tries again.
    if (t > 0.0f && t < fMaxControlerDistance)
    {
        vGrabOffset = vsCurrent.kPosition - (kEye + kRay * t);
        bGrabbed = 1;
    }
}

// Needs a graphics system with a primitive renderer and fresh WorldPoints; Render sees to both
// before calling.
Result CVSController::_Render_Pan(CGraphics_Camera* lpCamera)
{
    PR* pr = GetGraphicsSystem()->GetPrimitiveRenderer();
    TakeGrabOffset(lpCamera);
    const float L = Magnitude(WorldPoints[0] - lpCamera->GetPosition()) * HandleScale;
    const CMath_Vector3 kAxes[3] = {vsCurrent.kRight, vsCurrent.kUp, vsCurrent.kFront};
    // Rows 0 to 2 hold the axes scaled to length L and elements 12 to 14 the position. Vectors are
    // rows here, so the frame is multiplied by the camera matrix on its right.
    CMath_Matrix4x4 kFrame = MatrixIdentity();
    for (int r = 0; r < 3; ++r)
    {
        kFrame.f[r * 4 + 0] = kAxes[r].x * L;
        kFrame.f[r * 4 + 1] = kAxes[r].y * L;
        kFrame.f[r * 4 + 2] = kAxes[r].z * L;
    }
    kFrame.f[12] = WorldPoints[0].x, kFrame.f[13] = WorldPoints[0].y, kFrame.f[14] = WorldPoints[0].z;
    const CMath_Matrix4x4 t = kFrame * lpCamera->GetCameraMatrix();
    // Relies on the primitives for X, Y and Z having consecutive values.
    for (unsigned long i = 0; i < 3; ++i)
        pr->Render(PR::Primitive_AxisX + i, t, dwSelection == i ? Yellow : HandleColours[i]);
    const float s = L * HandleBox;
    // Handles 3 to 5 sit at control points 4 to 6, hence the i + 1. With L = 1 the scale s is
    // 0.08.
    for (unsigned long i = 3; i < 6; ++i)
        pr->Render(PR::Primitive_Box,
                   MatrixScale(s, s, s) * MatrixTranslate(WorldPoints[i + 1]) * lpCamera->GetCameraMatrix(),
                   dwSelection == i ? Yellow : HandleColours[i]);
    return Res_Ok;
}

void CVSController::RenderLabels()
{
    // Nothing is drawn without a font. End is reached only after a successful Begin.
    if (!hFont.IsValid() || hFont->Begin() != Res_Ok)
        return;
    SFontData kData;
    const CMath_Color kColours[NumPoints] = {White, Red, Green, Blue, Red, Green, Blue};
    for (unsigned long i = 0; i < NumPoints; ++i)
    {
        kData.Color = kColours[i];
        hFont->Render(ScreenPoints[i].x, ScreenPoints[i].y, &kData, Labels[i]);
    }
    wchar_t sz[64];
    if (dwSelection != None)
    {
        const CMath_Vector3 n = _GetNearestLinePoint(Cursor());
        kData.Color = Blue;
        hFont->Render(n.x, n.y, &kData, L"Nearest");
        kData.Color = White;
        _snwprintf(sz, 64, L"Axis %d", static_cast<int>(dwSelection));
        // Ends the text even if _snwprintf filled the buffer.
        sz[63] = 0;
        hFont->Render(30.0f, 30.0f, &kData, sz);
    }
    kData.Color = White;
    _snwprintf(sz, 64, L"bCaptured %d", bCapture);
    sz[63] = 0;
    hFont->Render(30.0f, 130.0f, &kData, sz);
    hFont->End();
}

Result CVSController::Render(CGraphics_Camera* lpCamera)
{
    CGraphics_System* lpGS = GetGraphicsSystem();
    PR* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    // Begin comes last in the test, so it runs only when drawing can go ahead, and a successful
    // Begin is always matched by the End below.
    if (!lpCamera || !pr || pr->Begin() != Res_Ok)
        return Res_Error;
    if (hWhite.IsValid())
        pr->SetTexture(hWhite->GetTexture());
    _GetControlPoints(lpCamera);
    IDirect3DDevice9* lpDevice = lpGS->GetDevice();
    // Without the depth test the gizmo stays visible through the geometry in front of it.
    if (lpDevice)
        lpDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    if (dwMode == 0)
        _Render_Pan(lpCamera);
    else
        _Render_Rotate(lpCamera);
    // Depth testing is on after this point, whatever it was before the call.
    if (lpDevice)
        lpDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    RenderLabels();
    return pr->End();
}
