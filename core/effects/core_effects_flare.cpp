// Lens flares: the graph the flare editor writes, read into glows, flare
// components and streaks, and their drawing into the sprite renderer in its
// world form (a light seen by a camera), its screen form (a point in pixels)
// and at a homogeneous point.
#include "core_effects_system.h"

#include "core_file_report.h"
#include "core_graphics_camera.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"
#include "core_system_datanode.h"
#include "core_system_log.h"
#include "core_system_text.h"

#include <cmath>
#include <cwchar>

// Turns a lens flare graph into three lists of components and draws each list as flat quads in
// homogeneous screen space. Loading empties the lists before refilling them, and a flare whose
// load failed has empty lists and draws nothing. The world calls project and fade a light through
// the camera, while the screen calls convert pixels through the graphics system. Both then hand
// the point to the underscore methods, which size, cull and tint each quad before EmitQuad writes
// its triangles.
typedef CEffects_System::CEffects_Flare Flare;
typedef TKNode<CSys_DataNode> GraphNode;

namespace
{
const float TwoPi = 6.28318530718f;

float Float(GraphNode* lpNode, const wchar_t* lpName)
{
    float f = ScanNodeArgument_Float(lpNode, lpName, 0);
    return std::isfinite(f) ? f : 0.0f;
}

int Int(GraphNode* lpNode, const wchar_t* lpName) { return ScanNodeArgument_Int(lpNode, lpName, 0); }

// The node at a link slot when the slot is connected to a node of that name.
GraphNode* Linked(TGraph<CSys_DataNode>* lpGraph, GraphNode* lpNode, unsigned long dwSlot, const wchar_t* lpName)
{
    unsigned long dwTarget, dwSubLink;
    if (lpNode->GetLink(dwSlot, &dwTarget, &dwSubLink) != Res_Ok || dwTarget == CoreGraph::EmptyLink)
        return nullptr;
    GraphNode* lpTarget = lpGraph->GetNode(dwTarget);
    if (!lpTarget || std::wcscmp(lpTarget->GetName()->Get(), lpName) != 0)
        return nullptr;
    return lpTarget;
}

// Resets and fills only the shared base fields, so the caller has to clear and set the fields of
// the derived component itself.
void ReadCommon(GraphNode* lpNode, Flare::SCommon& kCommon)
{
    kCommon = Flare::SCommon{};
    kCommon.fWidth = Float(lpNode, L"width");
    kCommon.fHeight = Float(lpNode, L"height");
    kCommon.fOpacity = Float(lpNode, L"opacity");
    const int dImage = Int(lpNode, L"image");
    // Any index outside 0 to MaxImage, negative ones included, becomes MaxImage.
    kCommon.dwImage = dImage < 0 || dImage > Flare::MaxImage ? static_cast<unsigned long>(Flare::MaxImage)
                                                             : static_cast<unsigned long>(dImage);
    kCommon.b2D = ScanNodeArgument_Bool(lpNode, L"2d", 0) ? 1 : 0;
}

// Degrees to a table step, limited to 0 .. 999.
unsigned long AngleStep(int dDegrees)
{
    // Multiplied in 64 bits, because a large degree value times 1000 would overflow an int. 90
    // degrees gives step 250; 360 gives 1000 and is held to 999; negative angles do not wrap but
    // become 0.
    const long long q = static_cast<long long>(dDegrees) * 1000 / 360;
    return q < 0 ? 0 : (q > 999 ? 999 : static_cast<unsigned long>(q));
}

// Alpha stays at 255 and the strength goes into the colour: 0.5 times 0.5 gives 63.75, cut to 63,
// hence 0xFF3F3F3F. The negated comparison sends NaN to 0, and both limits apply before the cast.
unsigned long Grey(float fIntensity, float fOpacity)
{
    const float f = fIntensity * fOpacity * 255.0f;
    const unsigned long c = !(f > 0.0f) ? 0 : (f >= 255.0f ? 255 : static_cast<unsigned long>(f));
    return 0xFF000000 | (c << 16) | (c << 8) | c;
}

// Two triangles: (lt, lb, rb) and (lt, rb, rt) with the cell's corners.
void EmitQuad(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& lt, const CMath_Vector3& lb, const CMath_Vector3& rb,
              const CMath_Vector3& rt, unsigned long dwColor, float u0, float v0, float du, float dv)
{
    // Vertices come three at a time, so a quad takes two calls. If the second fails, the first
    // triangle is already written and stays.
    SpriteVertex *a, *b, *c;
    if (lpSR->GetVertex(&a, &b, &c) != Res_Ok)
        return;
    *a = SpriteVertex(lt, dwColor, u0, v0);
    *b = SpriteVertex(lb, dwColor, u0, v0 + dv);
    *c = SpriteVertex(rb, dwColor, u0 + du, v0 + dv);
    if (lpSR->GetVertex(&a, &b, &c) != Res_Ok)
        return;
    *a = SpriteVertex(lt, dwColor, u0, v0);
    *b = SpriteVertex(rb, dwColor, u0 + du, v0 + dv);
    *c = SpriteVertex(rt, dwColor, u0 + du, v0);
}

// Tests the light's point, not its quads; the margin lets a light just past the screen edge at 1
// still draw. NaN fails the comparisons, and z is not tested.
int IsInside(const CMath_Vector3& p) { return p.x >= -1.1f && p.x <= 1.1f && p.y >= -1.1f && p.y <= 1.1f; }

// The scaled axes of a component; 0 when the quad lies off screen.
int Axes(const Flare::SCommon& kCommon, unsigned long dwAngle, const CMath_Vector3& C, float F,
         const CMath_Vector2& kScale, CMath_Vector3& R, CMath_Vector3& U)
{
    // This call overwrites R and U with unscaled axes, so scaling must follow it, and the
    // visibility test comes last because it needs the size that will be drawn.
    Flare::_GetComponentOrientation(dwAngle, R, U, kCommon);
    R = R * (F * kScale.x);
    U = U * (F * kScale.y);
    return Flare::_IsComponentVisible(C, R, U);
}
} // namespace

// ---------------------------------------------------------------------------
// Definition
// ---------------------------------------------------------------------------
CEffects_System::CEffects_Flare::CEffects_Flare()
{
    kGlows.SetGrowStep(128);
    kComponents.SetGrowStep(128);
    kStreaks.SetGrowStep(128);
}

// Returns Res_Ok even when the file cannot be read or lacks the root node; the failure shows only
// in the log and in the empty lists.
Result Flare::Create(unsigned long)
{
    Destroy();
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.LoadFromFile(GetName(), nullptr) != Res_Ok)
    {
        FileReport(Log_Error, L"Core::CEffects_Flare: cannot read flare file '%s'", GetName());
        return Res_Ok;
    }
    if (CreateFromMemory(&kGraph) != Res_Ok)
        FileReport(Log_Error, L"Core::CEffects_Flare: no \"Lens Flare\" node in '%s'", GetName());
    return Res_Ok;
}

Result Flare::Destroy()
{
    kGlows.DeleteAll();
    kComponents.DeleteAll();
    kStreaks.DeleteAll();
    return Res_Ok;
}

// Slot 0 of the root may lead to a glow, slot 1 to a streak, and the slots from 2 on to
// components; a slot linked to a node of another name is skipped. The old content is dropped even
// when no root is found.
Result Flare::CreateFromMemory(TGraph<CSys_DataNode>* lpGraph)
{
    Destroy();
    GraphNode* lpRoot = nullptr;
    for (unsigned long i = 0; lpGraph && i < lpGraph->GetNumItems() && !lpRoot; ++i)
        if (std::wcscmp(lpGraph->GetNode(i)->GetName()->Get(), L"Lens Flare") == 0)
            lpRoot = lpGraph->GetNode(i);
    if (!lpRoot)
        return Res_Error;
    if (GraphNode* lpNode = Linked(lpGraph, lpRoot, 0, L"Glow"))
        if (SGlowComponent* lpGlow = kGlows.Add())
        {
            *lpGlow = SGlowComponent{};
            ReadCommon(lpNode, *lpGlow);
        }
    if (GraphNode* lpNode = Linked(lpGraph, lpRoot, 1, L"Streak"))
        if (SStreakComponent* lpStreak = kStreaks.Add())
        {
            *lpStreak = SStreakComponent{};
            ReadCommon(lpNode, *lpStreak);
            lpStreak->fRandomness = Float(lpNode, L"randomness");
            lpStreak->bCentered = ScanNodeArgument_Bool(lpNode, L"centered", 0) ? 1 : 0;
            lpStreak->dNumber = Int(lpNode, L"number");
        }
    for (unsigned long dwSlot = 2; dwSlot < lpRoot->GetNumItems(); ++dwSlot)
    {
        GraphNode* lpNode = Linked(lpGraph, lpRoot, dwSlot, L"Component");
        SFlareComponent* lpComponent = lpNode ? kComponents.Add() : nullptr;
        if (!lpComponent)
            continue;
        *lpComponent = SFlareComponent{};
        ReadCommon(lpNode, *lpComponent);
        // Folded into the stored size, so width 0.2 with multiplier 3 is kept as 0.6.
        const float fMultiplier = Float(lpNode, L"sizemultiplier");
        lpComponent->fWidth *= fMultiplier;
        lpComponent->fHeight *= fMultiplier;
        lpComponent->dwAngle = AngleStep(Int(lpNode, L"angle"));
        lpComponent->fRotateable = Float(lpNode, L"rotateable");
        lpComponent->fPosition = Float(lpNode, L"position");
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Geometry helpers
// ---------------------------------------------------------------------------
int Flare::_IsComponentVisible(const CMath_Vector3& C, const CMath_Vector3& kRight, const CMath_Vector3& kUp)
{
    // For an upright quad, e holds half its width and half its height. A centre at x 1.1 with half
    // width 0.2 puts the left edge at 0.9, so the quad is kept; touching the border also counts.
    const CMath_Vector3 e = kRight + kUp;
    const float ex = std::fabs(e.x), ey = std::fabs(e.y);
    return C.x + ex >= -1.0f && C.x - ex <= 1.0f && C.y + ey >= -1.0f && C.y - ey <= 1.0f;
}

// Builds two perpendicular axes whose lengths are half extents, as quads run from C - R to C + R.
// Step 250, a quarter turn, gives a right axis of (0, -width, 0) and an up axis of (height, 0, 0).
Result Flare::_GetComponentOrientation(unsigned long dwAngle, CMath_Vector3& kRight, CMath_Vector3& kUp,
                                       const SCommon& kCommon)
{
    const unsigned long t = dwAngle % 1000;
    kRight = CMath_Vector3(Math_GetCos(t), -Math_GetSin(t), 0.0f) * kCommon.fWidth;
    kUp = CMath_Vector3(Math_GetSin(t), Math_GetCos(t), 0.0f) * kCommon.fHeight;
    return Res_Ok;
}

// Spaces the rays evenly and shifts each by a random part seeded with its index. With 4 rays and
// no randomness, ray 1 lands at about step 250. Angles past a full turn are held to 999 and do not
// wrap.
unsigned long Flare::GetStreakStep(unsigned long j, int dNumber, float fRandomness)
{
    if (dNumber <= 0)
        return 0;
    const float fAngle =
        Math_GetSeedRand(j) * fRandomness + TwoPi * static_cast<float>(j) / static_cast<float>(dNumber);
    const float fStep = Math_Remap(fAngle, 0.0f, TwoPi, 0.0f, 1000.0f);
    if (!(fStep > 0.0f))
        return 0;
    const unsigned long dw = static_cast<unsigned long>(fStep);
    return dw > 999 ? 999 : dw;
}

// ---------------------------------------------------------------------------
// Drawing at a homogeneous point
// ---------------------------------------------------------------------------
Result Flare::_RenderGlow(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& P, float fIntensity,
                          const CMath_Vector2& kScale)
{
    if (!lpSR || !IsInside(P))
        return Res_Ok;
    // Size follows depth: z 0.99 gives a factor of 1 and z 0.98 a factor of 2, while z 1 shrinks
    // the quad to nothing. It uses P.z, so setting C.z to 0 below does not change the size.
    const float F = (1.0f - P.z) * 100.0f;
    for (unsigned long i = 0; i < kGlows.GetNumItems(); ++i)
    {
        const SGlowComponent& g = *kGlows.Get(i);
        CMath_Vector3 C = P, R, U;
        // A glow moves to depth 0, the near end of Direct3D's range, when b2D is 1; components and
        // streaks do so when it is 0.
        if (g.b2D == 1)
            C.z = 0.0f;
        if (!Axes(g, 0, C, F, kScale, R, U))
            continue;
        // The texture is divided into 4 by 4 cells: the low two bits pick the column, the rest the
        // row. Image 6 starts at u 0.5, v 0.25.
        EmitQuad(lpSR, C - R + U, C - R - U, C + R - U, C + R + U, Grey(fIntensity, g.fOpacity),
                 static_cast<float>(g.dwImage & 3) * 0.25f, static_cast<float>(g.dwImage >> 2) * 0.25f, 0.25f, 0.25f);
    }
    return Res_Ok;
}

Result Flare::_RenderFlare(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& P, float fIntensity,
                           const CMath_Vector2& kScale)
{
    if (!lpSR || !IsInside(P) || !kComponents.GetNumItems())
        return Res_Ok;
    const float F = (1.0f - P.z) * 100.0f;
    for (unsigned long i = 0; i < kComponents.GetNumItems(); ++i)
    {
        const SFlareComponent& k = *kComponents.Get(i);
        // Lies on the line from the light through the screen centre: position 0 is the light, 1
        // the centre, 2 the mirrored point. With the light at x 0.6, position 1.5 gives x -0.3.
        CMath_Vector3 C = P * (1.0f - k.fPosition), R, U;
        if (k.b2D == 0)
            C.z = 0.0f;
        if (!Axes(k, k.dwAngle, C, F, kScale, R, U))
            continue;
        EmitQuad(lpSR, C - R + U, C - R - U, C + R - U, C + R + U, Grey(fIntensity, k.fOpacity),
                 static_cast<float>(k.dwImage & 7) * 0.125f, static_cast<float>(k.dwImage >> 3) * 0.125f, 0.125f,
                 0.125f);
    }
    return Res_Ok;
}

Result Flare::_RenderStreak(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& P, float fIntensity,
                            const CMath_Vector2& kScale)
{
    if (!lpSR || !IsInside(P))
        return Res_Ok;
    const float F = (1.0f - P.z) * 100.0f;
    for (unsigned long i = 0; i < kStreaks.GetNumItems(); ++i)
    {
        const SStreakComponent& s = *kStreaks.Get(i);
        CMath_Vector3 C = P;
        if (s.b2D == 0)
            C.z = 0.0f;
        const unsigned long dwColor = Grey(fIntensity, s.fOpacity);
        // Cells here form 2 columns by 16 rows, so image 5 starts at u 0.5, v 0.125.
        const float u0 = static_cast<float>(s.dwImage & 1) * 0.5f, v0 = static_cast<float>(s.dwImage >> 1) * 0.0625f;
        // More rays than table steps cannot be told apart: a count read
        // from a file is held to 1000, so a garbled one cannot stall a frame.
        const int dNumber = s.dNumber < MaxRays ? s.dNumber : MaxRays;
        for (int j = 0; j < dNumber; ++j)
        {
            CMath_Vector3 R, U;
            // Passes the limited count, not s.dNumber, so that the rays drawn still spread over
            // the full turn.
            if (!Axes(s, GetStreakStep(static_cast<unsigned long>(j), dNumber, s.fRandomness), C, F, kScale, R, U))
                continue;
            // A centred ray extends both ways from the light; otherwise the quad starts at the
            // light and covers only the half R points to.
            if (s.bCentered)
                EmitQuad(lpSR, C - R + U, C - R - U, C + R - U, C + R + U, dwColor, u0, v0, 0.5f, 0.0625f);
            else
                EmitQuad(lpSR, C + U, C - U, C + R - U, C + R + U, dwColor, u0, v0, 0.5f, 0.0625f);
        }
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// World and screen forms
// ---------------------------------------------------------------------------
namespace
{
// The projected light and its intensity; 0 when nothing is to be drawn.
int ProjectLight(CGraphics_Camera* lpCamera, const CMath_Vector3& kPosition, float fOpacity, CMath_Vector3& kPoint,
                 float& fIntensity)
{
    if (!lpCamera)
        return 0;
    const CMath_Vector3 d = kPosition - lpCamera->GetPosition();
    // Uses squared distance: full strength up to 50 units (2500), none from 60 units (3600). At 55
    // units, 1 - 525 / 1100 leaves about 0.52.
    float fFade = 1.0f - (SquareMagnitude(d) - 2500.0f) / 1100.0f;
    fFade = !(fFade > 0.0f) ? 0.0f : (fFade > 1.0f ? 1.0f : fFade);
    if (fFade < 0.001f)
        return 0;
    const float fLength = Magnitude(d);
    // Moves the point 0.15 units towards the camera, with the length check preventing a division
    // by zero. A light 0.1 units straight ahead therefore ends up behind the camera and is dropped
    // by the next test.
    const CMath_Vector3 kPulled = fLength > 0.0f ? kPosition - d * (0.15f / fLength) : kPosition;
    // Tested before projecting, because a point behind the camera can land on valid screen
    // coordinates after a perspective divide.
    if (DotProduct(lpCamera->GetFront(), kPulled - lpCamera->GetPosition()) < 0.0f)
        return 0;
    kPoint = PushInMatrix(kPulled, lpCamera->GetCameraMatrix());
    if (!(kPoint.z >= 0.0f))
        return 0;
    // Set only on success, so callers must not read fIntensity after a result of 0.
    fIntensity = fFade * fOpacity;
    return 1;
}

int ToHomo(CGraphics_System* lpSystem, const CMath_Vector3& kScreen, CMath_Vector3& kPoint)
{
    if (!lpSystem)
        return 0;
    D3DXVECTOR3 kOut;
    lpSystem->ScreenToHomo(kOut, kScreen.x, kScreen.y, kScreen.z);
    kPoint = CMath_Vector3(kOut.x, kOut.y, kOut.z);
    return 1;
}
} // namespace

// Each world call projects the light for itself and relies on no earlier call. A light that is not
// drawn still gives Res_Ok.
Result Flare::RenderGlow(CGraphics_SpriteRenderer* lpSR, CGraphics_Camera* lpCamera, const CMath_Vector3& kPosition,
                         float fOpacity)
{
    CMath_Vector3 P;
    float fIntensity;
    if (ProjectLight(lpCamera, kPosition, fOpacity, P, fIntensity))
        _RenderGlow(lpSR, P, fIntensity, CMath_Vector2(1.0f, 1.0f));
    return Res_Ok;
}

Result Flare::RenderFlare(CGraphics_SpriteRenderer* lpSR, CGraphics_Camera* lpCamera, const CMath_Vector3& kPosition,
                          float fOpacity)
{
    CMath_Vector3 P;
    float fIntensity;
    if (ProjectLight(lpCamera, kPosition, fOpacity, P, fIntensity))
        _RenderFlare(lpSR, P, fIntensity, CMath_Vector2(1.0f, 1.0f));
    return Res_Ok;
}

Result Flare::RenderStreak(CGraphics_SpriteRenderer* lpSR, CGraphics_Camera* lpCamera, const CMath_Vector3& kPosition,
                           float fOpacity)
{
    CMath_Vector3 P;
    float fIntensity;
    if (ProjectLight(lpCamera, kPosition, fOpacity, P, fIntensity))
        _RenderStreak(lpSR, P, fIntensity, CMath_Vector2(1.0f, 1.0f));
    return Res_Ok;
}

// No distance fade applies here: fIntensity is used as given, and kScale stretches the two axes
// separately.
Result Flare::RenderGlow(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& kScreen, float fIntensity,
                         const CMath_Vector2& kScale)
{
    CMath_Vector3 P;
    if (ToHomo(m_lpGraphicsSystem, kScreen, P))
        _RenderGlow(lpSR, P, fIntensity, kScale);
    return Res_Ok;
}

Result Flare::RenderFlare(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& kScreen, float fIntensity,
                          const CMath_Vector2& kScale)
{
    CMath_Vector3 P;
    if (ToHomo(m_lpGraphicsSystem, kScreen, P))
        _RenderFlare(lpSR, P, fIntensity, kScale);
    return Res_Ok;
}

Result Flare::RenderStreak(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& kScreen, float fIntensity,
                           const CMath_Vector2& kScale)
{
    CMath_Vector3 P;
    if (ToHomo(m_lpGraphicsSystem, kScreen, P))
        _RenderStreak(lpSR, P, fIntensity, kScale);
    return Res_Ok;
}
