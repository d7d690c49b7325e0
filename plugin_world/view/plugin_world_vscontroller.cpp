// The move and rotate handle: picking, dragging and drawing.
#include "plugin_world_vscontroller.h"

#include "plugin_world.h"

#include "core_graphics_linerenderer.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_system.h"
#include "core_math_system.h"

#include <cmath>
#include <cwchar>

namespace
{
const float Pi = 3.14159265358979f;
// A ring hit passes when its distance from the centre lies between 0.9 and 1.1, as the rings are
// drawn with radius 1.
const float RingTolerance = 0.1f;
const float CentreHalf = 0.08f;
// Half the width of an arrow's pick box, a little more than the 0.045 cone radius, so a near miss
// still grabs the arrow.
const float ArrowHalf = 0.05f;
const float LocalAxisLength = 0.4f;
// Past the end of the arrows' pick boxes at 1 + 0.25 = 1.25, so a letter stands clear of its
// arrow.
const float LetterDistance = 1.3f;
const float PlaneFlat = 0.01f;
typedef CGraphics_PrimitiveRenderer PR;

const CMath_Color Yellow(1.0f, 1.0f, 0.0f, 1.0f);
const CMath_Color AxisColours[3] = {CMath_Color(1.0f, 0.0f, 0.0f, 1.0f), CMath_Color(0.0f, 1.0f, 0.0f, 1.0f),
                                    CMath_Color(0.0f, 0.0f, 1.0f, 1.0f)};
// Indexed by handle code minus Handle_XZ, not by the plane's normal: the XZ square is red although
// its normal is the green Y axis.
const CMath_Color SquareColours[3] = {CMath_Color(1.0f, 0.0f, 0.0f, 0.25f), CMath_Color(0.0f, 1.0f, 0.0f, 0.25f),
                                      CMath_Color(0.0f, 0.0f, 1.0f, 0.25f)};
const CMath_Color FillColour(1.0f, 0.5f, 0.0f, 0.15f);
const CMath_Color LetterColours[3] = {CMath_Color(0.78f, 0.0f, 0.0f, 1.0f), CMath_Color(0.0f, 0.78f, 0.0f, 1.0f),
                                      CMath_Color(0.0f, 0.0f, 0.78f, 1.0f)};

// The plane normals of the squares and rings 3, 4, 5.
const CMath_Vector3 PlaneNormals[3] = {CMath_Vector3(0.0f, 1.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 1.0f),
                                       CMath_Vector3(1.0f, 0.0f, 0.0f)};
// The index is both the arrow's handle code and the component of CMath_Vector3::f that a drag
// along that arrow changes.
const CMath_Vector3 Axes[3] = {CMath_Vector3(1.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 1.0f, 0.0f),
                               CMath_Vector3(0.0f, 0.0f, 1.0f)};

// Gives client coordinates of hWindow, or screen coordinates when it is null. The point starts at
// (0, 0), so a failed GetCursorPos leaves defined values.
POINT SystemCursor(HWND hWindow)
{
    POINT p = {0, 0};
    GetCursorPos(&p);
    if (hWindow)
        ScreenToClient(hWindow, &p);
    return p;
}
// One source shared by all controllers. SetCursorSource swaps null for SystemCursor, so CursorRay
// can call it without a test.
CVSController::CursorSource g_lpCursorSource = SystemCursor;

// The two coordinates of a ring's plane that _GetAngle takes: (x, z) for
// ring 3, (x, y) for 4, (z, y) for 5.
float RingAngle(unsigned long dwRing, const CMath_Vector3& v)
{
    switch (dwRing)
    {
        // The angle grows from +Z towards +X on ring 3, from +Y towards +X on ring 4 and from +Y
        // towards +Z on ring 5. The signs of the turns in _Update_Rotate depend on these
        // directions.
        case CVSController::Handle_XZ: return CVSController::_GetAngle(v.x, v.z);
        case CVSController::Handle_XY: return CVSController::_GetAngle(v.x, v.y);
        default: return CVSController::_GetAngle(v.z, v.y);
    }
}

// The point of a ring at alpha degrees, relative to the centre.
CMath_Vector3 RingPoint(unsigned long dwRing, float fDegrees)
{
    // For rings 3 and 4 this undoes RingAngle. For ring 5 it does not: 0 degrees is +Z here but +Y
    // there. The points serve only to draw segments around a full turn, where the starting place
    // makes no difference.
    const float a = fDegrees * Pi / 180.0f, s = std::sin(a), c = std::cos(a);
    switch (dwRing)
    {
        case CVSController::Handle_XZ: return CMath_Vector3(s, 0.0f, c);
        case CVSController::Handle_XY: return CMath_Vector3(s, c, 0.0f);
        default: return CMath_Vector3(0.0f, s, c);
    }
}

// The blend states that Translucent changes, kept while the scope lives and
// put back after. (The frame clears the depth before its aids, so the
// handles are drawn over the level and hide only one another.)
class CKeptBlendStates
{
public:
    // Reads the old states at once, so it must be constructed before Translucent runs. The device
    // pointer is only borrowed and has to outlive the scope; with null, both constructor and
    // destructor do nothing.
    explicit CKeptBlendStates(IDirect3DDevice9* d) : lpDevice(d)
    {
        if (!d)
            return;
        for (int i = 0; i < 3; ++i)
            d->GetRenderState(kStates[i], &dwKept[i]);
    }
    ~CKeptBlendStates()
    {
        if (!lpDevice)
            return;
        for (int i = 0; i < 3; ++i)
            lpDevice->SetRenderState(kStates[i], dwKept[i]);
    }
    // A copy would write the kept states back a second time, at the end of its own life, so
    // copying is ruled out.
    CKeptBlendStates(const CKeptBlendStates&) = delete;
    CKeptBlendStates& operator=(const CKeptBlendStates&) = delete;

private:
    static constexpr D3DRENDERSTATETYPE kStates[3] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND};
    IDirect3DDevice9* lpDevice;
    DWORD dwKept[3] = {};
};

// After the primitive renderer's Begin (whose material draws opaque): the
// colours' alpha blends them over what lies behind, as the plane squares,
// their fills and the ring sphere are meant to show.
void Translucent(CGraphics_System* lpSystem)
{
    IDirect3DDevice9* d = lpSystem ? lpSystem->GetDevice() : nullptr;
    if (!d)
        return;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// The best-candidate rule of both pick kinds: above 0, and strictly
// nearer than the best so far.
void Consider(float t, unsigned long dwCode, float& fBest, unsigned long& dwBest)
{
    // The None test lets the first valid candidate in whatever fBest holds, which the callers
    // start at -1. On a tie the earlier code stays: after 11.5 for code 0, another 11.5 for code 3
    // changes nothing, while 11.4 wins.
    if (t > 0.0f && (dwBest == CVSController::None || t < fBest))
    {
        fBest = t;
        dwBest = dwCode;
    }
}
} // namespace

// Takes effect for all controllers at once and stays until the next call; null brings back the
// system cursor.
Result CVSController::SetCursorSource(CursorSource lpSource)
{
    g_lpCursorSource = lpSource ? lpSource : SystemCursor;
    return Res_Ok;
}

// The handle's sizes are in units at the display distance: arrows begin at 1, and plane squares
// run from fPlaneStart to 1. The controller starts in rotate mode with nothing captured.
CVSController::CVSController()
    : lpLineRenderer(nullptr), fArrowRadius(0.045f), fArrowLength(0.25f), fPlaneStart(0.7f),
      fMaxControllerDistance(900.0f), hWindow(nullptr), fDisplayDistance(12.0f), dwCaptured(None),
      kGrabOffset(0.0f, 0.0f, 0.0f), kArrowGrab(0.0f, 0.0f, 0.0f), fStartAngle(0.0f)
{
    dwMode = Type_Rotate;
    kCurrent.Reset();
    kAtCapture.Reset();
}

CVSController::~CVSController()
{
    WhiteTexture.Destroy();
    Font.Destroy();
}

// Returns Res_Ok even without a graphics system or when a resource does not load. The drawing code
// therefore tests for itself: Render needs WhiteTexture, RenderLetters needs Font. The line
// renderer is kept as a plain pointer, and the destructor does not free it.
Result CVSController::Create(CGraphics_System* lpSystem, CGraphics_LineRenderer* lpLines)
{
    SetGraphicsSystem(lpSystem);
    lpLineRenderer = lpLines;
    if (!lpSystem)
        return Res_Ok;
    if (lpSystem->GetTextureManager())
        lpSystem->GetTextureManager()->CreateResource(
            WhiteTexture, PluginWorld_ResourcePath(L"textures\\white.tga").c_str(), 0, 0);
    if (lpSystem->GetFontManager())
        lpSystem->GetFontManager()->CreateResource(Font, PluginWorld_ResourcePath(L"fonts\\tahoma_8.txt").c_str(),
                                                   0, 0);
    return Res_Ok;
}

// Slides the placement along the line of sight to 12 units from the eye, so the handle keeps about
// the same size on screen at any distance. With the eye at the origin, (0, 0, 48) becomes (0, 0,
// 12).
CMath_Vector3 CVSController::DisplayCentre(const CMath_Vector3& kEye, const CMath_Vector3& kPosition)
{
    const CMath_Vector3 d = kPosition - kEye;
    const float m = Magnitude(d);
    // Written as a negated test so that a NaN length also ends here, along with a placement
    // exactly at the eye, which has no direction.
    if (!(m > 0.0f))
        return kEye;
    // This 12 has to equal fDisplayDistance. A ring's grab offset is measured from Centre, but
    // later offsets of the same drag are measured from here.
    return kEye + d * (12.0f / m);
}

// The centre used for picking, drawing and plane drags. It follows kCurrent, so it moves while the
// placement is being dragged.
CMath_Vector3 CVSController::Centre(CGraphics_Camera* lpCamera) const
{
    const CMath_Vector3 kEye = lpCamera->GetPosition();
    const CMath_Vector3 d = kCurrent.kPosition - kEye;
    const float m = Magnitude(d);
    return m > 0.0f ? kEye + d * (fDisplayDistance / m) : kEye;
}

// Reads the cursor afresh, overwriting kStart, and returns the direction through that pixel.
// Callers pair it with the camera position as the ray's origin.
CMath_Vector3 CVSController::CursorRay(CGraphics_Camera* lpCamera)
{
    kStart = g_lpCursorSource(hWindow);
    return lpCamera->GetRaycastDirection(static_cast<float>(kStart.x), static_cast<float>(kStart.y), 0);
}

// The angle in degrees, from 0 up to 360, whose sine goes with a and cosine with b. For a = 0.866,
// b = -0.5 it takes 90 + atan(0.5 / 0.866), which is 90 + 30 = 120.
float CVSController::_GetAngle(float a, float b)
{
    const float k = 360.0f / (2.0f * Pi);
    // The zero cases come first because the quotients below divide by a or b. (0, 0) gives 0.
    if (a == 0.0f)
        return b < 0.0f ? 180.0f : 0.0f;
    if (b == 0.0f)
        return a > 0.0f ? 90.0f : 270.0f;
    if (a > 0.0f)
        return b > 0.0f ? std::atan(std::fabs(a / b)) * k : 90.0f + std::atan(std::fabs(b / a)) * k;
    return b < 0.0f ? 180.0f + std::atan(std::fabs(a / b)) * k : 270.0f + std::atan(std::fabs(b / a)) * k;
}

// ---------------------------------------------------------------------------
// Picking

unsigned long CVSController::_GetCurrentSelection(CGraphics_Camera* lpCamera, const CMath_Vector3& kOrigin,
                                                  const CMath_Vector3& kDirection, CMath_Vector3* lpOffset)
{
    // The mode decides which handles exist, and any mode other than these two picks nothing.
    // lpOffset may be null when only the code is wanted.
    if (dwMode == Type_Pan)
        return _GetCurrentSelection_Pan(lpCamera, kOrigin, kDirection, lpOffset);
    if (dwMode == Type_Rotate)
        return _GetCurrentSelection_Rotate(lpCamera, kOrigin, kDirection, lpOffset);
    return None;
}

unsigned long CVSController::_GetCurrentSelection_Pan(CGraphics_Camera* lpCamera, const CMath_Vector3& kOrigin,
                                                      const CMath_Vector3& kDirection, CMath_Vector3* lpOffset)
{
    const CMath_Vector3 c = Centre(lpCamera);
    // With the starting sizes e is 1.25, s is 0.15, and the squares run from p0 = 0.7 to p1 = 1.0.
    // _Render_AxesStretchBoxes derives its squares from the same fields, so picking and drawing
    // must change together.
    const float e = 1.0f + fArrowLength, h = ArrowHalf, s = (1.0f - fPlaneStart) * 0.5f;
    const float p0 = fPlaneStart, p1 = fPlaneStart + 2.0f * s;
    // The position in this array is the handle code: arrows 0 to 2, squares 3 to 5, centre 6. The
    // boxes follow the world axes whatever the placement's rotation. The centre cube sticks out
    // 0.03 beyond the arrow boxes that start inside it, so it can be hit before them.
    const CMath_AABB kBoxes[7] = {
        CMath_AABB(c + CMath_Vector3(0.0f, -h, -h), c + CMath_Vector3(e, h, h)),
        CMath_AABB(c + CMath_Vector3(-h, 0.0f, -h), c + CMath_Vector3(h, e, h)),
        CMath_AABB(c + CMath_Vector3(-h, -h, 0.0f), c + CMath_Vector3(h, h, e)),
        CMath_AABB(c + CMath_Vector3(p0, 0.0f, p0), c + CMath_Vector3(p1, 0.0f, p1)),
        CMath_AABB(c + CMath_Vector3(p0, p0, 0.0f), c + CMath_Vector3(p1, p1, 0.0f)),
        CMath_AABB(c + CMath_Vector3(0.0f, p0, p0), c + CMath_Vector3(0.0f, p1, p1)),
        CMath_AABB(c - CMath_Vector3(CentreHalf, CentreHalf, CentreHalf),
                   c + CMath_Vector3(CentreHalf, CentreHalf, CentreHalf)),
    };
    float fBest = -1.0f;
    unsigned long dwBest = None;
    for (unsigned long i = 0; i < 7; ++i)
        Consider(CMath_System::DistanceToAABB(kOrigin, kDirection, kBoxes[i], nullptr), i, fBest, dwBest);
    // The offset runs from the display centre to the hit point. When nothing is hit, the caller's
    // value stays as it was.
    if (lpOffset && dwBest != None)
        *lpOffset = kOrigin + kDirection * fBest - c;
    return dwBest;
}

unsigned long CVSController::_GetCurrentSelection_Rotate(CGraphics_Camera* lpCamera, const CMath_Vector3& kOrigin,
                                                         const CMath_Vector3& kDirection, CMath_Vector3* lpOffset)
{
    const CMath_Vector3 c = Centre(lpCamera), kToEye = lpCamera->GetPosition() - c;
    float fBest = -1.0f;
    unsigned long dwBest = None;
    for (unsigned long i = 0; i < 3; ++i)
    {
        // Intersects the ray with the ring's whole plane; the distance from the centre then tells
        // whether the hit lies on the ring. A plane behind the eye is dropped later by Consider,
        // which takes only distances above 0.
        const float d = CMath_System::DistanceToPlane(kOrigin, kDirection, c, PlaneNormals[i]);
        const CMath_Vector3 kHit = kOrigin + kDirection * d - c;
        // A hit 1.05 from the centre passes and one at 1.2 fails. The dot product keeps to the
        // half facing the eye, the same half that _Render_AxesPlaneCircles draws, so a hidden part
        // cannot be grabbed.
        if (std::fabs(Magnitude(kHit) - 1.0f) <= RingTolerance && DotProduct(kHit, kToEye) >= 0.0f)
            Consider(d, Handle_XZ + i, fBest, dwBest);
    }
    if (lpOffset && dwBest != None)
        *lpOffset = kOrigin + kDirection * fBest - c;
    return dwBest;
}

Result CVSController::_GetCurrentSelectionIntersection(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection,
                                                       CMath_Vector3* lpOffset)
{
    // Besides refusing other handles, this keeps the index into PlaneNormals within 0 to 2.
    if (dwCaptured < Handle_XZ || dwCaptured > Handle_YZ)
        return Res_Error;
    // Takes the ray's origin as the eye, so callers must pass the camera position. There is no
    // ring tolerance here: during a drag the cursor may wander off the ring and still turn it.
    const CMath_Vector3 c = DisplayCentre(kOrigin, kCurrent.kPosition);
    const float d = CMath_System::DistanceToPlane(kOrigin, kDirection, c, PlaneNormals[dwCaptured - Handle_XZ]);
    if (d > 0.0f && lpOffset)
        *lpOffset = kOrigin + kDirection * d - c;
    return d > 0.0f ? Res_Ok : Res_Error;
}

// ---------------------------------------------------------------------------
// Capture and drag

Result CVSController::StartCapture(HWND, CGraphics_Camera* lpCamera, unsigned long)
{
    // Returns 1 when a handle was grabbed and 0 otherwise, not a Res_ code. The window and the
    // last argument are ignored; the cursor comes from CursorRay.
    if (!lpCamera || (dwMode != Type_Pan && dwMode != Type_Rotate))
        return 0;
    const CMath_Vector3 d = CursorRay(lpCamera);
    dwCaptured = _GetCurrentSelection(lpCamera, lpCamera->GetPosition(), d, &kGrabOffset);
    // Must precede the two calls below, since the pan set-up measures the arrow's grab from
    // kAtCapture. Drags then work from this copy while kCurrent changes.
    kAtCapture = kCurrent;
    if (dwMode == Type_Rotate)
        _StartCapture_Rotate();
    else
        _StartCapture_Pan(lpCamera->GetPosition(), d);
    return dwCaptured != None ? 1 : 0;
}

// The grab offset is measured at the display centre, 12 units out; the
// placement lies at its own depth, where the same offset is a different
// move. An arrow keeps its grab on its drag plane instead.
Result CVSController::_StartCapture_Pan(const CMath_Vector3& kEye, const CMath_Vector3& kDirection)
{
    if (dwCaptured <= Handle_Z)
        kArrowGrab = ArrowPlaneHit(kEye, kDirection) - kAtCapture.kPosition;
    return Res_Ok;
}

CMath_Vector3 CVSController::ArrowPlaneHit(const CMath_Vector3& kEye, const CMath_Vector3& kDirection) const
{
    // The Y arrow is dragged on the upright plane with normal Z, X and Z on the level plane with
    // normal Y, so each plane contains its arrow's axis. The plane passes through the placement as
    // captured, so it stays put during the drag.
    const CMath_Vector3& n = dwCaptured == Handle_Y ? PlaneNormals[1] : PlaneNormals[0];
    return kEye + kDirection * CMath_System::DistanceToPlane(kEye, kDirection, kAtCapture.kPosition, n);
}

Result CVSController::_StartCapture_Rotate()
{
    // kGrabOffset was filled by the pick of this same press, so the first update without cursor
    // movement turns by about 0 degrees.
    if (dwCaptured >= Handle_XZ && dwCaptured <= Handle_YZ)
        fStartAngle = RingAngle(dwCaptured, kGrabOffset);
    return Res_Ok;
}

// Only lets go: kCurrent keeps the placement the drag reached, with nothing put back from
// kAtCapture.
Result CVSController::EndCapture()
{
    dwCaptured = None;
    return Res_Ok;
}

// Moves or turns kCurrent to match the present cursor. Without a capture it leaves the placement
// alone.
Result CVSController::Update(CGraphics_Camera* lpCamera)
{
    if (!lpCamera || dwCaptured == None)
        return Res_Ok;
    if (dwMode == Type_Pan)
        return _Update_Pan(lpCamera);
    if (dwMode == Type_Rotate)
        return _Update_Rotate(lpCamera);
    return Res_Ok;
}

Result CVSController::_Update_Pan(CGraphics_Camera* lpCamera)
{
    const CMath_Vector3 kDir = CursorRay(lpCamera), kEye = lpCamera->GetPosition();
    const CMath_Vector3 kFrom = kAtCapture.kPosition;
    if (dwCaptured <= Handle_Z)
    {
        // Taking off the grab keeps the arrow from jumping to the cursor. If the press met the
        // plane at x = 5.2 with the placement at x = 5, the grab is 0.2, and a later hit at 8.2
        // gives x = 8.
        const CMath_Vector3 q = ArrowPlaneHit(kEye, kDir) - kArrowGrab;
        // Only the arrow's own component is written; the hit's movement along the plane's other
        // direction is dropped.
        kCurrent.kPosition.f[dwCaptured] = q.f[dwCaptured];
        return Res_Ok;
    }
    if (dwCaptured > Handle_Centre)
        return Res_Ok;
    // The centre handle moves on a plane facing the camera, a square on its own plane.
    const CMath_Vector3 n =
        dwCaptured == Handle_Centre ? lpCamera->GetFront() * -1.0f : PlaneNormals[dwCaptured - Handle_XZ];
    // Two steps, because the grab was measured on the small handle near the eye. First find where
    // the display centre should now be, then extend the line from the eye through it to the plane
    // at the placement's real depth. With the eye at the origin, the placement at (0, 0, 48) and
    // no offset, a centre drag to (1, 0, 12) yields (4, 0, 48).
    const float d1 = CMath_System::DistanceToPlane(kEye, kDir, Centre(lpCamera), n);
    const CMath_Vector3 q = kEye + kDir * d1 - kGrabOffset;
    const CMath_Vector3 r = Normalize(q - kEye);
    // Uses the captured position, not the current one, so the placement stays on its starting
    // plane; an XZ drag keeps its height.
    const float d2 = CMath_System::DistanceToPlane(kEye, r, kFrom, n);
    kCurrent.kPosition = kEye + r * d2;
    return Res_Ok;
}

Result CVSController::_Update_Rotate(CGraphics_Camera* lpCamera)
{
    if (dwCaptured < Handle_XZ || dwCaptured > Handle_YZ)
        return Res_Ok;
    const CMath_Vector3 kDir = CursorRay(lpCamera);
    CMath_Vector3 kOffset;
    if (_GetCurrentSelectionIntersection(lpCamera->GetPosition(), kDir, &kOffset) != Res_Ok)
        return Res_Ok; // the ray does not meet the ring's plane ahead: the axes stay
    // Both angles lie between 0 and 360, so one added turn is enough to make the difference
    // positive: from 350 to 10 gives -340, then 20.
    float a = RingAngle(dwCaptured, kOffset) - fStartAngle;
    if (a < 0.0f)
        a += 360.0f;
    a *= 2.0f * Pi / 360.0f;
    // On ring XY the angle grows from +Y to +X, opposite to a positive turn about Z, hence -a. The
    // other two rings grow the same way as their matrices.
    const CMath_Matrix4x4 m = dwCaptured == Handle_XZ   ? MatrixRotateY(a)
                              : dwCaptured == Handle_XY ? MatrixRotateZ(-a)
                                                        : MatrixRotateX(a);
    // Each update turns the captured axes by the whole angle since the press. Turning kCurrent
    // step by step would add the same angle again and again and pile up rounding errors.
    kCurrent.kRight = PushInMatrix(kAtCapture.kRight, m);
    kCurrent.kUp = PushInMatrix(kAtCapture.kUp, m);
    kCurrent.kFront = PushInMatrix(kAtCapture.kFront, m);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Drawing

unsigned long CVSController::Highlight(CGraphics_Camera* lpCamera, const CMath_Vector3& kDirection)
{
    // The grabbed handle stays lit even when the cursor leaves it. Otherwise the pick passes a
    // null offset, so hovering does not disturb kGrabOffset.
    if (dwCaptured != None)
        return dwCaptured;
    return _GetCurrentSelection(lpCamera, lpCamera->GetPosition(), kDirection, nullptr);
}

Result CVSController::Render(CGraphics_Camera* lpCamera)
{
    if (!lpCamera || !WhiteTexture.IsValid() || !m_lpGraphicsSystem)
        return Res_Ok;
    if (dwMode != Type_Pan && dwMode != Type_Rotate)
        return Res_Ok;
    const CMath_Vector3 kDir = CursorRay(lpCamera);
    {
        // The braces end this object's life before RenderLetters, so the text is drawn with the
        // blend states as they were before the handle.
        CKeptBlendStates kOverlay(m_lpGraphicsSystem->GetDevice());
        if (dwMode == Type_Pan)
            _Render_Pan(lpCamera, kDir);
        else
            _Render_Rotate(lpCamera, kDir);
    }
    return RenderLetters(lpCamera);
}

Result CVSController::RenderLetters(CGraphics_Camera* lpCamera)
{
    // Begin is reached only with a valid font, and once it succeeds End must follow. That is why
    // rotate mode also runs through to End, though it draws no letters.
    if (!Font.IsValid() || Font->Begin() != Res_Ok)
        return Res_Ok;
    if (dwMode == Type_Pan)
    {
        const CMath_Vector3 c = Centre(lpCamera), kEye = lpCamera->GetPosition();
        SFontData kData;
        kData.dwFlags = FDF_CenterX | FDF_CenterY;
        for (int i = 0; i < 3; ++i)
        {
            const CMath_Vector3 p = c + Axes[i] * LetterDistance;
            // A point beside or behind the eye has no meaningful place on screen, so its letter is
            // skipped.
            if (!(DotProduct(p - kEye, lpCamera->GetFront()) > 0.0f))
                continue;
            const CMath_Vector3 h = PushInMatrix(p, lpCamera->GetCameraMatrix());
            D3DXVECTOR3 s;
            m_lpGraphicsSystem->HomoToScreen(s, h.x, h.y, h.z);
            wchar_t sz[4];
            _snwprintf(sz, 4, L"%c", static_cast<wchar_t>(L'X' + i));
            sz[3] = 0;
            kData.Color = LetterColours[i];
            // Whole pixel positions keep the small glyphs from being blurred by filtering.
            Font->Render(std::floor(s.x), std::floor(s.y), &kData, sz);
        }
    }
    Font->End();
    return Res_Ok;
}

Result CVSController::_Render_Pan(CGraphics_Camera* lpCamera, const CMath_Vector3& kDirection)
{
    // One pick serves all three parts, so they agree on what is lit. The parts' results are not
    // checked between calls: a missing primitive renderer does not stop the lines.
    const unsigned long h = Highlight(lpCamera, kDirection);
    _Render_Axes(lpCamera, h);
    _Render_AxesStretchBoxes(lpCamera, h);
    return _Render_AxesStretchLines(lpCamera, h);
}

Result CVSController::_Render_Axes(CGraphics_Camera* lpCamera, unsigned long dwHighlight)
{
    PR* pr = m_lpGraphicsSystem->GetPrimitiveRenderer();
    if (!pr || pr->Begin() != Res_Ok)
        return Res_Error;
    // A plain white texture leaves the colour passed to Render to decide what is seen.
    pr->SetTexture(WhiteTexture->GetTexture());
    // Matrices apply from left to right: handle units, then the move to the display centre, then
    // the camera.
    const CMath_Matrix4x4 t = MatrixTranslate(Centre(lpCamera)) * lpCamera->GetCameraMatrix();
    // The cone points along Y, so Y needs no turn; the others tip it towards +X and +Z.
    const CMath_Matrix4x4 kTurns[3] = {MatrixRotateZ(-Pi / 2.0f), MatrixIdentity(), MatrixRotateX(Pi / 2.0f)};
    for (unsigned long i = 0; i < 3; ++i)
    {
        const CMath_Color& k = (dwHighlight == i || dwHighlight == Handle_Centre) ? Yellow : AxisColours[i];
        // The scale must come before the turn, as it stretches the cone along its own Y. The last
        // step places it at distance 1 on its axis.
        pr->Render(PR::Primitive_Cone,
                   MatrixScale(fArrowRadius, fArrowLength, fArrowRadius) * kTurns[i] * MatrixTranslate(Axes[i]) * t, k);
        pr->Render(PR::Primitive_AxisX + i, t, k);
    }
    return pr->End();
}

Result CVSController::_Render_AxesStretchBoxes(CGraphics_Camera* lpCamera, unsigned long dwHighlight)
{
    PR* pr = m_lpGraphicsSystem->GetPrimitiveRenderer();
    if (!pr || pr->Begin() != Res_Ok)
        return Res_Error;
    pr->SetTexture(WhiteTexture->GetTexture());
    Translucent(m_lpGraphicsSystem);
    const CMath_Matrix4x4 t = MatrixTranslate(Centre(lpCamera)) * lpCamera->GetCameraMatrix();
    // With the starting sizes s is 0.15 and o is 0.85, so a square reaches 0.15 each way from
    // 0.85, covering the picker's 0.7 to 1.0.
    const float s = (1.0f - fPlaneStart) * 0.5f, o = s + fPlaneStart, f = PlaneFlat;
    const CMath_Vector3 kScales[3] = {CMath_Vector3(s, f, s), CMath_Vector3(s, s, f), CMath_Vector3(f, s, s)};
    const CMath_Vector3 kFills[3] = {CMath_Vector3(0.5f, f, 0.5f), CMath_Vector3(0.5f, 0.5f, f),
                                     CMath_Vector3(f, 0.5f, 0.5f)};
    const CMath_Vector3 kPlaces[3] = {CMath_Vector3(o, 0.0f, o), CMath_Vector3(o, o, 0.0f), CMath_Vector3(0.0f, o, o)};
    const CMath_Vector3 kFillPlaces[3] = {CMath_Vector3(0.5f, 0.0f, 0.5f), CMath_Vector3(0.5f, 0.5f, 0.0f),
                                          CMath_Vector3(0.0f, 0.5f, 0.5f)};
    for (unsigned long i = 0; i < 3; ++i)
    {
        const unsigned long dwCode = Handle_XZ + i;
        const bool bLit = dwHighlight == dwCode || dwHighlight == Handle_Centre;
        pr->Render(PR::Primitive_Box, MatrixScale(kScales[i]) * MatrixTranslate(kPlaces[i]) * t,
                   bLit ? Yellow : SquareColours[i]);
        // The fill spans 0 to 1 on both axes and shows only for the square itself. The centre
        // handle lights all three squares without filling them.
        if (dwHighlight == dwCode)
            pr->Render(PR::Primitive_Box, MatrixScale(kFills[i]) * MatrixTranslate(kFillPlaces[i]) * t, FillColour);
    }
    return pr->End();
}

Result CVSController::_Render_AxesStretchLines(CGraphics_Camera* lpCamera, unsigned long dwHighlight)
{
    if (!lpLineRenderer)
        return Res_Error;
    const CMath_Vector3 c = Centre(lpCamera);
    // a works out as 1, the squares' outer edge, and b as half of it. Each plane gets two lines
    // from its outer corner, each running halfway back towards an axis.
    const float a = fPlaneStart + (1.0f - fPlaneStart), b = a * 0.5f;
    const CMath_Vector3 kCorners[3][3] = {
        {CMath_Vector3(a, 0.0f, a), CMath_Vector3(a, 0.0f, b), CMath_Vector3(b, 0.0f, a)},
        {CMath_Vector3(a, a, 0.0f), CMath_Vector3(a, b, 0.0f), CMath_Vector3(b, a, 0.0f)},
        {CMath_Vector3(0.0f, a, a), CMath_Vector3(0.0f, a, b), CMath_Vector3(0.0f, b, a)},
    };
    for (unsigned long i = 0; i < 3; ++i)
    {
        lpLineRenderer->AddLine(c + kCorners[i][0], c + kCorners[i][1]);
        lpLineRenderer->AddLine(c + kCorners[i][0], c + kCorners[i][2]);
        const bool bLit = dwHighlight == Handle_XZ + i || dwHighlight == Handle_Centre;
        // Render takes one colour for the lines added, so each plane is added and rendered by
        // itself.
        lpLineRenderer->Render(lpCamera->GetCameraMatrix(), bLit ? Yellow : SquareColours[i]);
    }
    return Res_Ok;
}

Result CVSController::_Render_Rotate(CGraphics_Camera* lpCamera, const CMath_Vector3& kDirection)
{
    const unsigned long h = Highlight(lpCamera, kDirection);
    _Render_AxesPlaneCircles(lpCamera, h);
    _Render_AxesLocal(lpCamera);
    PR* pr = m_lpGraphicsSystem->GetPrimitiveRenderer();
    if (!pr || pr->Begin() != Res_Ok)
        return Res_Ok;
    pr->SetTexture(WhiteTexture->GetTexture());
    Translucent(m_lpGraphicsSystem);
    // Drawn after the rings and local axes because blending mixes with what is already in the
    // picture. Its scale of 1 matches the rings' radius.
    pr->Render(PR::Primitive_Sphere,
               MatrixScale(1.0f, 1.0f, 1.0f) * MatrixTranslate(Centre(lpCamera)) * lpCamera->GetCameraMatrix(),
               CMath_Color(0.5f, 0.5f, 0.5f, 0.2f));
    return pr->End();
}

Result CVSController::_Render_AxesPlaneCircles(CGraphics_Camera* lpCamera, unsigned long dwHighlight)
{
    if (!lpLineRenderer)
        return Res_Error;
    const CMath_Vector3 c = Centre(lpCamera), kToEye = lpCamera->GetPosition() - c;
    for (unsigned long i = 0; i < 3; ++i)
    {
        const unsigned long dwRing = Handle_XZ + i;
        // 72 steps of 5 degrees make the full circle. A segment is kept or dropped by its starting
        // point alone, so the visible arc may end up to one step off the exact edge.
        for (int k = 0; k < 72; ++k)
        {
            const CMath_Vector3 p = RingPoint(dwRing, 5.0f * k);
            if (DotProduct(p, kToEye) > 0.0f)
                lpLineRenderer->AddLine(c + p, c + RingPoint(dwRing, 5.0f * (k + 1)));
        }
        lpLineRenderer->Render(lpCamera->GetCameraMatrix(), dwHighlight == dwRing ? Yellow : AxisColours[i]);
    }
    return Res_Ok;
}

Result CVSController::_Render_AxesLocal(CGraphics_Camera* lpCamera)
{
    if (!lpLineRenderer)
        return Res_Error;
    const CMath_Vector3 c = Centre(lpCamera);
    // These lines follow the placement's own axes and so turn during a drag, while the rings stay
    // on the world axes. At 0.4 long they end well inside the rings.
    lpLineRenderer->AddLine(c, c + kCurrent.kRight * LocalAxisLength);
    lpLineRenderer->AddLine(c, c + kCurrent.kUp * LocalAxisLength);
    lpLineRenderer->AddLine(c, c + kCurrent.kFront * LocalAxisLength);
    return lpLineRenderer->Render(lpCamera->GetCameraMatrix(), CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
}
