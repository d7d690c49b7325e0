// Drawing particles: the projection of a layer, the look every particle
// shares (life fraction, axes, size and alpha curves, distance fade, atlas
// cell, channels), the sprite path into the sprite renderer and the material
// path into the polygon renderer's rendering objects; also the particles
// placed on a model's faces.
#include "core_effects_system.h"

#include "core_file_report.h"
#include "core_graphics_camera.h"
#include "core_graphics_model.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"
#include "core_math_vectorspace.h"
#include "core_system_log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Particles are projected, given a look and turned into one quad apiece, as sprites or as polygon
// geometry. Render and RenderWithMaterials both call Update first, because the later steps read
// the kProjected it stores. They then walk the layer twice, once for additive particles and once
// for the rest. ComputeLook fills an SLook from particle and camera, and ComputeChannels turns
// that and the alpha into colour factors. The polygon objects come from Create and are tied to a
// renderer generation, which is compared before they are handed out or reused.
typedef CEffects_System::CEffects_Particle Particle;
typedef CGraphics_PolygonRenderer::CRenderableObject RenderObject;

namespace
{
// Mask for testing whether any of the three lock flags is set; ComputeChannels then looks at them
// one by one.
const unsigned long FadeLocks = ERF_FadeLockRed | ERF_FadeLockGreen | ERF_FadeLockBlue;

float Clamp01(float f)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends as 0.
    if (!(f > 0.0f))
        return 0.0f;
    return f < 1.0f ? f : 1.0f;
}

// A table step from a value that may be negative, huge or not finite:
// wrapped into 0 .. 999.
unsigned long WrapStep(float f)
{
    if (!std::isfinite(f))
        return 0;
    // The floor is taken before the remainder, so -1.5 becomes -2 and then 998. Working in double
    // keeps large angles exact through the remainder.
    double d = std::fmod(std::floor(static_cast<double>(f)), 1000.0);
    if (d < 0.0)
        d += 1000.0;
    unsigned long dw = static_cast<unsigned long>(d);
    return dw < 1000 ? dw : 0;
}

unsigned char ToByte(float f)
{
    // NaN and negative values give 0 and large ones 255, so the conversion stays in range. The
    // fraction is cut off: 127.5 becomes 127.
    if (!(f > 0.0f))
        return 0;
    return f >= 255.0f ? 255 : static_cast<unsigned char>(f);
}

// Works in projected coordinates, where the view spans -1 to 1 on both axes. Depth is left to the
// callers, and a position that is NaN counts as not visible.
int IsQuadVisible(const CMath_Vector3& p, const CMath_Vector3& u, const CMath_Vector3& v)
{
    const float ex = std::fabs(u.x + v.x), ey = std::fabs(u.y + v.y);
    return p.x + ex >= -1.0f && p.x - ex <= 1.0f && p.y + ey >= -1.0f && p.y - ey <= 1.0f;
}
} // namespace

// ---------------------------------------------------------------------------
// Life cycle of the rendering objects
// ---------------------------------------------------------------------------
Result CEffects_System::Create()
{
    // A missing polygon renderer is not an error: the method warns and returns Res_Ok, since the
    // sprite path does not need these objects.
    CGraphics_PolygonRenderer* lpPolygons = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetPolygonRenderer() : nullptr;
    if (!lpPolygons)
    {
        FileReport(Log_Warning,
                   L"Core::CEffects_System::Create(): no polygon renderer, particles draw by sprites only");
        return Res_Ok;
    }
    for (RenderObject*& lpObject : lpRenderObjects)
        lpObject = lpPolygons->AddRenderingObject();
    // The generation is noted together with the new objects, so that RenderObjectsAreCurrent can
    // later tell whether the renderer still has them.
    dwRenderObjectsGeneration = lpPolygons->GetGeneration();
    return Res_Ok;
}

int CEffects_System::RenderObjectsAreCurrent() const
{
    const CGraphics_PolygonRenderer* lpPolygons =
        m_lpGraphicsSystem ? m_lpGraphicsSystem->GetPolygonRenderer() : nullptr;
    return lpPolygons && lpPolygons->GetGeneration() == dwRenderObjectsGeneration;
}

CGraphics_PolygonRenderer::CRenderableObject* CEffects_System::GetRenderObject(unsigned long dwIndex) const
{
    // The pointer is read after both the index and the generation are found good, so a caller gets
    // null in place of an outdated object.
    return dwIndex < 3 && RenderObjectsAreCurrent() ? lpRenderObjects[dwIndex] : nullptr;
}

// ---------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------
Result CEffects_System::Update(CGraphics_Camera* lpCamera, CEffects_Layer* lpLayer)
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    if (!lpLayer)
        return Res_Ok;
    for (ParticleNode* lpNode = lpLayer->lpParticles; lpNode; lpNode = lpNode->lpNext)
    {
        // A particle's own camera takes precedence over the one passed in. With neither,
        // kProjected keeps its previous value.
        CGraphics_Camera* lpOwn = lpNode->lpCamera ? lpNode->lpCamera : lpCamera;
        if (lpOwn)
            lpNode->kProjected = PushInMatrix(lpNode->kPosition, lpOwn->GetCameraMatrix());
    }
    // The result is dropped on purpose: without a camera the emitter positions stay as they are,
    // and Update still reports success.
    if (lpLayer->lpActiveEffects)
        Emitter_Game_GetPositions(lpCamera, lpLayer);
    return Res_Ok;
}

Result CEffects_System::Emitter_Game_GetPositions(CGraphics_Camera* lpCamera, CEffects_Layer* lpLayer)
{
    if (!lpCamera)
        return Res_Error;
    // No layer means layer 0 here, whereas Update treats it as nothing to do.
    if (!lpLayer)
        lpLayer = GetLayer(0);
    for (GameEffectNode* lpEffect = lpLayer ? lpLayer->lpActiveEffects : nullptr; lpEffect; lpEffect = lpEffect->lpNext)
        for (GameEmitterNode* lpEmitter = lpEffect->lpEmitters; lpEmitter; lpEmitter = lpEmitter->lpNext)
            lpEmitter->kScreenPosition = PushInMatrix(lpEmitter->kWorldPosition, lpCamera->GetCameraMatrix());
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The shared look of a particle
// ---------------------------------------------------------------------------
void CEffects_System::ComputeLook(CGraphics_Camera* lpCamera, const Particle* p, SLook& kLook) const
{
    const unsigned long dwFlags = p->dwRenderFlags;
    // The life fraction runs from 0 at birth to 1 at the end. With 2.5 left of a life of 10 it is
    // 0.75, and the table step k is 749. The clamp keeps k within 0 to 999.
    kLook.a = Clamp01(1.0f - p->fRemainingLife * p->fInverseLife);
    kLook.k = static_cast<unsigned long>(kLook.a * 999.0f);
    kLook.u = CMath_Vector3(1.0f, 0.0f, 0.0f);
    kLook.v = CMath_Vector3(0.0f, 1.0f, 0.0f);
    if (dwFlags & ERF_AlignToSpeed)
    {
        // The direction on screen is found by projecting a point ten velocities ahead and
        // subtracting the projected position. This flag wins over the rotation flag when both are
        // set.
        CMath_Vector3 d =
            PushInMatrix(p->kPosition + p->kVelocity * 10.0f, lpCamera->GetCameraMatrix()) - p->kProjected;
        const float fLength = Magnitude(d);
        // A particle at rest has no direction, so the upright axes set above stay in use and a
        // division by zero is avoided.
        if (fLength > 0.0f && std::isfinite(fLength))
        {
            // The length includes depth, so u and v become shorter the more the motion points into
            // the screen.
            d = d * (1.0f / fLength);
            kLook.u = CMath_Vector3(d.x, d.y, 0.0f);
            kLook.v = CMath_Vector3(-d.y, d.x, 0.0f);
        }
    }
    else if (dwFlags & ERF_Rotateable)
    {
        const unsigned long r = WrapStep(p->fRotationAngle);
        kLook.u = CMath_Vector3(Math_GetCos(r), -Math_GetSin(r), 0.0f);
        kLook.v = CMath_Vector3(Math_GetSin(r), Math_GetCos(r), 0.0f);
    }
    kLook.u = kLook.u * p->fWidthFactor;
    kLook.v = kLook.v * p->fHeightFactor;
    // Stretches the quad along u over its life, from a factor of 1 at birth through 3 at half life
    // to 5 at the end.
    if (dwFlags & ERF_StretchToEnd)
        kLook.u = kLook.u * (4.0f * kLook.a + 1.0f);
    if (dwFlags & ERF_DoubleWidth)
        kLook.u = kLook.u * 2.0f;
    if (dwFlags & ERF_DoubleHeight)
        kLook.v = kLook.v * 2.0f;

    const unsigned long dwSize = dwFlags & (ERF_SizeIn | ERF_SizeOut);
    // SizeIn alone grows, SizeOut alone shrinks, and both together follow the sine table with
    // steps 0 to 499. With neither flag the size stays at 1.
    kLook.s = dwSize == ERF_SizeIn    ? kLook.a
              : dwSize == ERF_SizeOut ? 1.0f - kLook.a
              : dwSize                ? Math_GetSin(kLook.k / 2)
                                      : 1.0f;
    if (dwFlags & ERF_ShrinkToGround)
    {
        // The height sets the scale between 0.2 and 1: at y = 0.5 the particle has half its size,
        // and below 0.2 it shrinks no further.
        const float y = p->kPosition.y;
        kLook.s *= y < 0.2f ? 0.2f : (y > 1.0f ? 1.0f : y);
    }
    const unsigned long dwFade = dwFlags & (ERF_FadeIn | ERF_FadeOut);
    // This step is scaled by 1000, so a fraction of exactly 1 gives 1000 and has to be capped to
    // stay in the table.
    unsigned long j = static_cast<unsigned long>(kLook.a * 1000.0f);
    j = j > 999 ? 999 : j;
    kLook.f = dwFade == ERF_FadeIn    ? kLook.a
              : dwFade == ERF_FadeOut ? 1.0f - kLook.a
              : dwFade                ? Math_GetSin(j / 2)
                                      : 1.0f;

    // The distance fade falls linearly from 1 at the near limit to 0 at the far one: with limits
    // 10 and 30, a distance of 25 gives 0.25. Limits that are equal or swapped would break the
    // division, so they make a hard edge at fMinFadeRange.
    const float fRange = fMaxFadeRange - fMinFadeRange;
    const float fDistance = Magnitude(p->kPosition - lpCamera->GetPosition());
    if (fRange > 0.0f)
        kLook.g = Clamp01(1.0f - (fDistance - fMinFadeRange) / fRange);
    else
        kLook.g = fDistance <= fMinFadeRange ? 1.0f : 0.0f;

    // The atlas has 32 columns of cells, with the column in the low five bits and the row above
    // them. Cell 37 is column 5, row 1, so u0 is 0.15625 and v0 is 0.03125.
    const unsigned long c = p->dwAtlasCell;
    kLook.u0 = static_cast<float>(c & 31) / 32.0f;
    kLook.v0 = static_cast<float>(c >> 5) / 32.0f;
    kLook.u1 = kLook.u0 + 1.0f / 32.0f;
    kLook.v1 = kLook.v0 + 1.0f / 32.0f;
}

void CEffects_System::ComputeChannels(const Particle* p, const SLook& kLook, float fAlpha, float* lpRGB) const
{
    const unsigned long dwFlags = p->dwRenderFlags;
    const int bAdditive = (dwFlags & ERF_AdditiveBlend) != 0;
    // With any lock set, the locked channels follow the alpha and the others go to 0. Without
    // locks, additive particles carry their fade in the colour, while the rest keep full colour
    // and fade through alpha.
    if (dwFlags & FadeLocks)
    {
        lpRGB[0] = (dwFlags & ERF_FadeLockRed) ? fAlpha : 0.0f;
        lpRGB[1] = (dwFlags & ERF_FadeLockGreen) ? fAlpha : 0.0f;
        lpRGB[2] = (dwFlags & ERF_FadeLockBlue) ? fAlpha : 0.0f;
    }
    else
        lpRGB[0] = lpRGB[1] = lpRGB[2] = bAdditive ? fAlpha : 1.0f;
    // The fade flags work on top of the values above, so a channel that is already 0 stays 0.
    const float fHalfCos = Math_GetHalfCos(kLook.k);
    if (dwFlags & ERF_ColorFadeRed)
        lpRGB[0] *= fHalfCos;
    if (dwFlags & ERF_ColorFadeGreen)
        lpRGB[1] *= fHalfCos;
    if (dwFlags & ERF_ColorFadeBlue)
        lpRGB[2] *= fHalfCos;
    if (bAdditive)
        for (int i = 0; i < 3; ++i)
            lpRGB[i] *= p->fOpacity;
}

// ---------------------------------------------------------------------------
// The sprite path
// ---------------------------------------------------------------------------
Result CEffects_System::Render(CGraphics_Camera* lpCamera, CEffects_Layer* lpLayer)
{
    if (!m_lpSpriteRenderer || !m_lpGraphicsSystem)
        return Res_Error;
    // Projection has to come before drawing, since RenderParticles chooses and places particles by
    // kProjected.
    Update(lpCamera, lpLayer);
    dwNumRenderedParticles = 0;
    if (lpCamera && lpLayer && lpLayer->lpParticles)
        RenderParticles(lpCamera, lpLayer);
    return Res_Ok;
}

Result CEffects_System::RenderParticles(CGraphics_Camera* lpCamera, CEffects_Layer* lpLayer)
{
    CGraphics_SpriteRenderer* sr = m_lpSpriteRenderer;
    if (!sr || !lpCamera || !lpLayer)
        return Res_Error;
    // The render states are set before the pass they apply to, so the two passes cannot be merged
    // into one walk over the list. The states of the second pass are still set on return.
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaRef, 0);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaTest, 0);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 2);
    for (ParticleNode* p = lpLayer->lpParticles; p; p = p->lpNext)
        if (p->kProjected.z > 0.0f && (p->dwRenderFlags & ERF_AdditiveBlend))
            RenderParticle(lpCamera, 0, p);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaTest, 1);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    for (ParticleNode* p = lpLayer->lpParticles; p; p = p->lpNext)
        if (p->kProjected.z > 0.0f && !(p->dwRenderFlags & ERF_AdditiveBlend))
            RenderParticle(lpCamera, 0, p);
    return Res_Ok;
}

Result CEffects_System::RenderParticle(CGraphics_Camera* lpCamera, unsigned long, Particle* p)
{
    if (!m_lpSpriteRenderer || !lpCamera || !p || p->kProjected.z < 0.0f)
        return Res_Ok;
    SLook kLook;
    ComputeLook(lpCamera, p, kLook);
    // Projected depth shrinks the sprite: a size of 2 at depth 0.9 gives a scale of 0.2 before the
    // size curve is applied.
    const float fScale = kLook.s * (p->fSize + p->fSizeAddition) * (1.0f - p->kProjected.z);
    CMath_Vector3 u = kLook.u * fScale, v = kLook.v * fScale;
    const float fAspect = lpCamera->GetAspect();
    if (fAspect != 0.0f)
    {
        // Only x is divided by the aspect, which keeps a square particle square on a wide screen.
        u.x /= fAspect;
        v.x /= fAspect;
    }
    if (!IsQuadVisible(p->kProjected, u, v))
        return Res_Ok;
    float o = p->kColor.a;
    if (p->lpOwner)
    {
        o = p->lpOwner->fOpacity;
        p->kColor.a = o;
    }
    const float fAlpha = kLook.f * kLook.g * o;
    // The comparison is negated so that an alpha of NaN is dropped along with those too faint to
    // see.
    if (!(fAlpha >= 0.001f))
        return Res_Ok;
    float rgb[3];
    ComputeChannels(p, kLook, fAlpha, rgb);
    const float kColor[3] = {p->kColor.r, p->kColor.g, p->kColor.b};
    const float kAmbient[3] = {kAmbientColor.r, kAmbientColor.g, kAmbientColor.b};
    // Packs alpha into the top byte, then red, green and blue at shifts 16, 8 and 0. Ambient light
    // scales a channel between half and full: at ambient 0 a full channel becomes 127, at ambient
    // 1 it becomes 255.
    unsigned long dwColor = static_cast<unsigned long>(ToByte(fAlpha * 255.0f)) << 24;
    for (int i = 0; i < 3; ++i)
        dwColor |= static_cast<unsigned long>(ToByte(rgb[i] * kColor[i] * (kAmbient[i] + 1.0f) * 0.5f * 255.0f))
                   << (16 - 8 * i);
    CMath_Vector3 P = p->kProjected;
    if (p->dwRenderFlags & ERF_DepthZero)
        P.z = 0.0f;
    // The quad is sent as two triangles that share the diagonal from P - u + v to P + u - v.
    // GetVertex is called once per triangle and gives three places to fill.
    SpriteVertex *a, *b, *c;
    if (m_lpSpriteRenderer->GetVertex(&a, &b, &c) != Res_Ok)
        return Res_Error;
    *a = SpriteVertex(P - u + v, dwColor, kLook.u0, kLook.v0);
    *b = SpriteVertex(P - u - v, dwColor, kLook.u0, kLook.v1);
    *c = SpriteVertex(P + u - v, dwColor, kLook.u1, kLook.v1);
    if (m_lpSpriteRenderer->GetVertex(&a, &b, &c) != Res_Ok)
        return Res_Error;
    *a = SpriteVertex(P - u + v, dwColor, kLook.u0, kLook.v0);
    *b = SpriteVertex(P + u - v, dwColor, kLook.u1, kLook.v1);
    *c = SpriteVertex(P + u + v, dwColor, kLook.u1, kLook.v0);
    ++dwNumRenderedParticles;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The material path
// ---------------------------------------------------------------------------
Result CEffects_System::RenderWithMaterials(CGraphics_PolygonRenderer::SSceneRenderData* lpData,
                                            CEffects_Layer* lpLayer, CGraphics_PolygonRenderer::MaterialRef kNormal,
                                            CGraphics_PolygonRenderer::MaterialRef kAdditive,
                                            CGraphics_PolygonRenderer::MaterialRef kThird)
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    if (!lpData || !lpData->lpCamera)
        return Res_Error;
    Update(lpData->lpCamera, lpLayer);
    // Objects the polygon renderer deleted with all its others are gone:
    // the pass takes new ones instead of writing into freed memory.
    if (lpRenderObjects[0] && !RenderObjectsAreCurrent())
        Create();
    // Cleared before the early return below, so quads of the previous pass do not linger when
    // there is no layer to draw.
    for (RenderObject* lpObject : lpRenderObjects)
        if (lpObject)
            lpObject->Clear();
    dwNumRenderedParticles = 0;
    if (!lpLayer || !lpRenderObjects[0] || !lpRenderObjects[1] || !lpRenderObjects[2])
        return Res_Ok;
    for (ParticleNode* p = lpLayer->lpParticles; p; p = p->lpNext)
        if (p->kProjected.z > 0.0f && (p->dwRenderFlags & ERF_AdditiveBlend))
            RenderParticleList(lpData, 0, p, lpRenderObjects[1]);
    for (ParticleNode* p = lpLayer->lpParticles; p; p = p->lpNext)
        if (p->kProjected.z > 0.0f && !(p->dwRenderFlags & ERF_AdditiveBlend))
            RenderParticleList(lpData, 0, p, lpRenderObjects[0]);
    // The order matches the objects: 0 takes the normal particles and 1 the additive ones. The
    // passes above put nothing into object 2.
    CGraphics_PolygonRenderer::MaterialRef* kMaterials[3] = {&kNormal, &kAdditive, &kThird};
    int bAny = 0;
    for (int i = 0; i < 3; ++i)
        if (lpRenderObjects[i]->GetNumVertices())
        {
            lpRenderObjects[i]->SetMaterial(*kMaterials[i]);
            lpRenderObjects[i]->RefreshVertexBuffer();
            bAny = 1;
        }
    if (!bAny)
        return Res_Ok;
    CGraphics_PolygonRenderer* lpPolygons = m_lpGraphicsSystem->GetPolygonRenderer();
    // The scene data belongs to the caller, so its extra textures are set aside, cleared for these
    // draws and put back. Plain pointers are copied, and no reference counts change.
    IDirect3DTexture9* lpSaved[8];
    std::memcpy(lpSaved, lpData->lpAdditionalTextures, sizeof(lpSaved));
    std::memset(lpData->lpAdditionalTextures, 0, sizeof(lpSaved));
    for (RenderObject* lpObject : lpRenderObjects)
        if (lpPolygons && lpObject->GetNumVertices())
            lpPolygons->RenderObject(lpData, lpObject, 0, nullptr, 0);
    std::memcpy(lpData->lpAdditionalTextures, lpSaved, sizeof(lpSaved));
    return Res_Ok;
}

Result CEffects_System::RenderParticleList(const CGraphics_PolygonRenderer::SSceneRenderData* lpData, unsigned long,
                                           Particle* p, RenderObject* lpObject)
{
    if (!lpData || !lpData->lpCamera || !p || !lpObject)
        return Res_Error;
    const float fSize = p->fSize + p->fSizeAddition;
    // In spite of its name, fMinCullSize acts as an upper limit here: a particle whose width or
    // height exceeds it is not drawn.
    if (fMinCullSize < fSize * p->fWidthFactor || fMinCullSize < fSize * p->fHeightFactor || p->kProjected.z < 0.0f)
        return Res_Ok;
    CGraphics_Camera* lpCamera = lpData->lpCamera;
    SLook kLook;
    ComputeLook(lpCamera, p, kLook);
    const CMath_Vector3 u = kLook.u * (kLook.s * fSize), v = kLook.v * (kLook.s * fSize);
    if (!IsQuadVisible(p->kProjected, u, v))
        return Res_Ok;
    float fAlpha = kLook.f * kLook.g;
    // The owner's opacity counts while its serial still matches the one noted in the particle, so
    // a different owner found at the same place does not affect it.
    if (p->lpOwner && p->lpOwner->qwSerial == p->qwOwnerSerial)
        fAlpha *= p->lpOwner->fOpacity;
    if (!(fAlpha >= 0.001f))
        return Res_Ok;
    float rgb[3];
    ComputeChannels(p, kLook, fAlpha, rgb);
    const CMath_Vector3 kColor(rgb[0] * p->kColor.r * 0.5f, rgb[1] * p->kColor.g * 0.5f, rgb[2] * p->kColor.b * 0.5f);
    // An additive quad that is almost black would add nothing visible. The test leaves other
    // particles alone, since a dark one still covers what lies behind it.
    if (lpObject == lpRenderObjects[1] && kColor.x < 0.01f && kColor.y < 0.01f && kColor.z < 0.01f)
        return Res_Ok;
    const CMath_Vector3& R = lpCamera->GetRight();
    const CMath_Vector3& U = lpCamera->GetUp();
    // The corners are built in world space from the camera's right and up vectors, so the quad
    // faces the viewer. An unrotated particle with u.x = 2 reaches 0.06 to either side of its
    // position.
    const CMath_Vector3 A = (R * u.x + U * u.y) * 0.03f, B = (R * v.x + U * v.y) * 0.03f;
    const CMath_Vector3& W = p->kPosition;
    // Corners and texture coordinates must keep the same order, starting at W - A + B with (u0,
    // v0).
    lpObject->AddQuad(W - A + B, W - A - B, W + A - B, W + A + B, kColor, CMath_Vector3(fAlpha, fAlpha, fAlpha),
                      CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector2(kLook.u0, kLook.v0),
                      CMath_Vector2(kLook.u0, kLook.v1), CMath_Vector2(kLook.u1, kLook.v1),
                      CMath_Vector2(kLook.u1, kLook.v0), fAlpha);
    ++dwNumRenderedParticles;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Particles on a model
// ---------------------------------------------------------------------------
CEffects_System::ParticleNode* CEffects_System::AddModelParticle(CEffects_Layer* lpLayer, CGraphics_Model* lpModel,
                                                                 const CMath_VectorSpace* lpSpace)
{
    if (!lpModel || !lpSpace || !lpModel->GetNumMeshes())
        return nullptr;
    const CGraphics_Mesh* lpMesh = lpModel->GetMesh(0);
    const unsigned long dwFaces = lpMesh->GetNumFaces();
    if (!dwFaces)
        return nullptr;
    const unsigned long dwFace = static_cast<unsigned long>(rand()) % dwFaces;
    const SGraphics_Face* lpFace = lpMesh->GetFaceList()->Get(dwFace);
    const TArray<CMath_Vector3>* lpVertices = lpMesh->GetVertexList();
    const unsigned long n = lpVertices->GetNumItems();
    // The face indexes are tested before any vertex is fetched, and a bad face ends the call
    // before a particle is added.
    if (lpFace->a >= n || lpFace->b >= n || lpFace->c >= n)
    {
        FileReport(Log_Error, L"Core::CEffects_System::AddModelParticle(): face %u indexes past the vertices", dwFace);
        return nullptr;
    }
    const CMath_Vector3& a = *lpVertices->Get(lpFace->a);
    const CMath_Vector3& b = *lpVertices->Get(lpFace->b);
    const CMath_Vector3& c = *lpVertices->Get(lpFace->c);
    CMath_Vector3 kNormal = CrossProduct(b - a, c - a);
    // A stored face normal is preferred over the computed one. A face without area keeps a zero
    // normal, which avoids a division by zero and means no offset below.
    if (lpMesh->GetNumNormals() > dwFace)
        kNormal = lpMesh->GetNormalList()->Get(dwFace)->kFaceNormal;
    else if (Magnitude(kNormal) > 0.0f)
        kNormal = Normalize(kNormal);
    ParticleNode* lpNode = Add_Particle(lpLayer);
    if (!lpNode)
        return nullptr;
    // The particle starts at the centre of the face, lifted by 0.1 along the normal in model
    // space. Corners (0, 0, 0), (3, 0, 0) and (0, 3, 0) with normal (0, 0, 1) give (1, 1, 0.1).
    const CMath_Vector3 kLocal = (a + b + c) * (1.0f / 3.0f) + kNormal * 0.1f;
    lpNode->kPosition = PushInMatrix(kLocal, lpSpace->GetModelMatrix()) + lpSpace->kPosition;
    return lpNode;
}
