/*
 * Ages short-lived world effects, keeps a short list of the lights nearest to a point, and draws
 * shockwaves, explosions and decals. Shockwaves and explosions share one path: the first loop
 * turns the drawable items into quads of one renderable object, the buffer is refreshed, and a
 * second loop over the same items sends the quads out in runs. Both loops have to skip the same
 * items, because the running quad number is the only link between an item and its indices. Decals
 * take another path and draw a scaled box each through the model renderer. The scene's light
 * values are changed only for the lifetime of a guard object inside the two quad passes.
 */
#include "ulmex_kyr_render_effects.h"

#include "core_graphics_camera.h"
#include "core_graphics_model.h"
#include "core_graphics_texture.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
typedef CGraphics_PolygonRenderer PR;
typedef PR::SSceneRenderData SceneData;

// The scene values the effect passes override while they draw.
class CSavedSceneLight
{
public:
    // kLight is copied in the initialiser list, before the body overwrites the scene's colour.
    // lpScene has to outlive this object, since the destructor writes through it.
    explicit CSavedSceneLight(SceneData* lpScene) : lpScene(lpScene), kLight(lpScene->kLightColor)
    {
        for (int i = 0; i < 4; ++i)
        {
            kAmbient[i] = lpScene->kDiffuseColor[i];
            lpScene->kDiffuseColor[i] = CMath_Vector3(1.0f, 1.0f, 1.0f);
        }
        lpScene->kLightColor = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Runs on every way out of a pass, so the return taken when the renderer refuses to draw also
    // puts the scene back.
    ~CSavedSceneLight()
    {
        for (int i = 0; i < 4; ++i)
            lpScene->kDiffuseColor[i] = kAmbient[i];
        lpScene->kLightColor = kLight;
    }
    // A copy would write the saved values back a second time, at the end of its own life.
    CSavedSceneLight(const CSavedSceneLight&) = delete;
    CSavedSceneLight& operator=(const CSavedSceneLight&) = delete;

private:
    SceneData* lpScene;
    CMath_Vector3 kAmbient[4];
    CMath_Vector4 kLight;
};

// Runs in step with the corner order of the quads: for an explosion the first entry belongs to the
// corner at minus right, plus up, and the third to the one opposite.
const CMath_Vector2 kCornerUV[4] = {CMath_Vector2(0.0f, 0.0f), CMath_Vector2(1.0f, 0.0f), CMath_Vector2(1.0f, 1.0f),
                                    CMath_Vector2(0.0f, 1.0f)};

// One effect quad: corners in order, the progress in the second vector.
void AddEffectQuad(PR::CRenderableObject* lpObject, const CMath_Vector3* p, const CMath_Vector3& kTangent, float t)
{
    lpObject->AddQuad(p[0], p[1], p[2], p[3], CMath_Vector3(0.0f, 1.0f, 0.0f), kTangent, CMath_Vector3(t, t, t),
                      kCornerUV[0], kCornerUV[1], kCornerUV[2], kCornerUV[3], 0.0f);
}

// The quad lies in the XZ plane at the height of the position, with sides of 2u. With radii 1 to
// 5, a duration of 2 and a life of 0.5, t is 0.75 and u is 1 + 4 * 0.75 = 4, so the corners are 4
// units away along both x and z.
void AddShockwaveQuad(PR::CRenderableObject* lpObject, const SShockwave& s)
{
    const float t = Kyr_GetEffectProgress(s.fLife, s.fDuration);
    const float u = s.fStartRadius + (s.fEndRadius - s.fStartRadius) * t;
    const CMath_Vector3& c = s.kPosition;
    const CMath_Vector3 p[4] = {c + CMath_Vector3(-u, 0.0f, u), c + CMath_Vector3(u, 0.0f, u),
                                c + CMath_Vector3(u, 0.0f, -u), c + CMath_Vector3(-u, 0.0f, -u)};
    AddEffectQuad(lpObject, p, CMath_Vector3(0.0f, 0.0f, 1.0f), t);
}

void AddExplosionQuad(PR::CRenderableObject* lpObject, const SExplosion& e, const CMath_Vector3& kRight,
                      const CMath_Vector3& kUp)
{
    // Scaling the axes by fSize makes the quad 2 * fSize wide and high when kRight and kUp have
    // unit length. c is a reference to the position, not a third vector.
    const CMath_Vector3 r = kRight * e.fSize, u = kUp * e.fSize, &c = e.kPosition;
    const CMath_Vector3 p[4] = {c - r + u, c + r + u, c + r - u, c - r - u};
    AddEffectQuad(lpObject, p, CMath_Vector3(1.0f, 0.0f, 0.0f), Kyr_GetEffectProgress(e.fLife, e.fDuration));
}

// Starts a frame's quads on the renderable with the first item's material.
void BeginEffectObject(PR::CRenderableObject* lpObject, const CKyr_EffectMaterialRef& kFirst)
{
    // Clearing first restarts quad numbering at 0, which the n counted by the passes relies on.
    // The first material is only the object's own; each run hands its own material to the draw.
    lpObject->Clear();
    lpObject->SetMaterial(kFirst);
}

// Refreshes the buffer and opens sub-object drawing; 0 when nothing can be
// drawn (no quad, or the renderer refuses).
int BeginEffectDraw(SceneData* lpScene, PR* lpRenderer, PR::CRenderableObject* lpObject, PR::SSubObjectRenderData& k)
{
    // Has to follow the last AddQuad, so that the buffer holds this frame's quads before any range
    // of it is drawn.
    lpObject->RefreshVertexBuffer();
    k.lpObject = lpObject;
    return lpRenderer->BeginSubObjectRendering(lpScene, k) == Res_Ok ? 1 : 0;
}

// Draws the sub-objects of the items in runs: consecutive quads with the
// same material and the same shader value go out as one range, which draws
// the same pixels as one draw per item with fewer calls.
class CEffectRuns
{
public:
    // Holds kSub by reference, so the caller's kSub has to outlive this object.
    CEffectRuns(SceneData* lpScene, PR* lpRenderer, PR::SSubObjectRenderData& kSub)
        : lpScene(lpScene), lpRenderer(lpRenderer), kSub(kSub)
    {
    }
    // Sends out the last run, which no later Add would flush. The object therefore has to be
    // destroyed before EndSubObjectRendering is called.
    ~CEffectRuns() { Flush(); }
    CEffectRuns(const CEffectRuns&) = delete;
    CEffectRuns& operator=(const CEffectRuns&) = delete;

    // Takes quad n into the open run or starts a new one. If quads 0, 1 and 3 share a material and
    // value and quad 2 was left out, n = 3 does not follow 0 + 2, so two ranges go out: first
    // index 0 with 4 triangles, then first index 18 with 2.
    void Add(const CKyr_EffectMaterialRef& kMaterial, unsigned long n, const CMath_Vector4* lpValue)
    {
        // Comparing the material objects instead of the references lets items with separate
        // references to one material share a run.
        const CGraphics_Material* lpObject = kMaterial;
        if (dwCount && lpObject == lpRunObject && n == dwStart + dwCount && SameValue(lpValue))
        {
            ++dwCount;
            return;
        }
        Flush();
        // Only the address of the caller's reference is kept, so the item holding it must stay
        // where it is until the run is flushed. The passes do not change their lists while
        // drawing.
        lpRunMaterial = &kMaterial;
        lpRunObject = lpObject;
        dwStart = n;
        dwCount = 1;
        // The value is copied because the caller's vector is a local of one loop turn and is gone
        // by the time the run is flushed.
        bValue = lpValue != nullptr;
        if (lpValue)
            kValue = *lpValue;
    }
    void Flush()
    {
        // Each quad has six indices and two triangles, hence the factors 6 and 2. With no open run
        // there is no material to read, so nothing is drawn.
        if (dwCount)
            lpRenderer->RenderSubObject(lpScene, kSub, *lpRunMaterial, 6 * dwStart, 2 * dwCount,
                                        bValue ? &kValue : nullptr, bValue ? 1 : 0);
        // A zero count marks the run as closed, so a second Flush draws nothing.
        dwCount = 0;
    }

private:
    bool SameValue(const CMath_Vector4* lpValue) const
    {
        // An absent value matches only another absent one; kValue may be left over from an earlier
        // run and must not be compared then.
        if (!lpValue || !bValue)
            return !lpValue && !bValue;
        // A bitwise test: 0 and -0 count as different, which costs one more draw but does not
        // change the picture.
        return std::memcmp(lpValue, &kValue, sizeof(kValue)) == 0;
    }

    SceneData* lpScene;
    PR* lpRenderer;
    PR::SSubObjectRenderData& kSub;
    const CKyr_EffectMaterialRef* lpRunMaterial = nullptr;
    const CGraphics_Material* lpRunObject = nullptr;
    unsigned long dwStart = 0, dwCount = 0;
    bool bValue = false;
    CMath_Vector4 kValue;
};
} // namespace

// The result is not clamped: a life of 2.2 with a duration of 2 gives -0.1. The passes ask
// Kyr_IsEffectDrawable first, so such a waiting item adds no quad.
float Kyr_GetEffectProgress(float fLife, float fDuration)
{
    // The negated test also catches a NaN duration, which "fDuration <= 0" would let through.
    if (!(fDuration > 0.0f))
        return 1.0f;
    return (fDuration - fLife) / fDuration;
}

float Kyr_GetEffectFade(float fLife, float fDuration)
{
    if (!(fDuration > 0.0f))
        return 0.0f;
    // For a life between 0 and a positive duration this is 1 minus the progress: life 0.5 of 2
    // gives 0.25. The clamp holds a waiting item, whose life exceeds its duration, at 1.
    return Clamp(fLife / fDuration, 0.0f, 1.0f);
}

namespace
{
// With a step of 0.1, a life of 0.25 becomes 0.15 and a life of exactly 0.1 is deleted, so ageing
// by a step that is not negative leaves no life at or below zero. After a deletion i stays put,
// because the next item has moved into that place; advancing would skip its ageing for this tick.
template <class T> void AgeOwned(TPArray<T>& kList, float fStep)
{
    for (unsigned long i = 0; i < kList.GetNumItems();)
    {
        T* p = kList.Get(i);
        if (fStep < p->fLife)
        {
            p->fLife -= fStep;
            ++i;
        }
        else
            kList.Delete(i);
    }
}
} // namespace

Result Kyr_AgeEffects(TPArray<SDecal>& kDecals, TPArray<SShockwave>& kShockwaves, TArray<SExplosion>& kExplosions,
                      float fStep)
{
    AgeOwned(kDecals, fStep);
    AgeOwned(kShockwaves, fStep);
    // Explosions lie in the array by value, so this loop needs the ordered delete and a clean-up
    // of the slot, which AgeOwned does not do.
    for (unsigned long i = 0; i < kExplosions.GetNumItems();)
    {
        SExplosion* e = kExplosions.Get(i);
        if (fStep < e->fLife)
        {
            e->fLife -= fStep;
            ++i;
            continue;
        }
        // The count has already dropped when the next statement runs, so GetData()[count] is the
        // slot just past the new end. Deleting the first of three leaves two items, and slot 2 is
        // the one whose material is released.
        kExplosions.DeleteOrdered(i);
        // The vacated slot stays constructed until it is reused.
        kExplosions.GetData()[kExplosions.GetNumItems()].kMaterial.Destroy();
    }
    return Res_Ok;
}

namespace
{
// The rule on squared distances (the same order as the distances): the
// farthest entry of d (the first on ties) and the new light's a.
template <class Distances> Result InsertNearest(TArray<SLight>& kList, const SLight& kLight, float a, Distances& d)
{
    // Starting from 0 with a strict compare leaves index 0 as the farthest when all distances are
    // 0, so a full list still has a valid slot to overwrite.
    float b = 0.0f;
    unsigned long dwFarthest = 0;
    const unsigned long dwCount = kList.GetNumItems();
    for (unsigned long i = 0; i < dwCount; ++i)
        if (d[i] > b)
        {
            b = d[i];
            dwFarthest = i;
        }
    // With a full list whose largest squared distance is 49, a light at 64 is dropped, while one
    // at 36 or exactly 49 takes the farthest slot. A shorter list takes every light.
    const int bFull = dwCount >= Kyr_MaxNearestLights;
    if (bFull && a > b)
        return Res_Ok;
    SLight* lpSlot = bFull ? kList.Get(dwFarthest) : kList.Add();
    if (!lpSlot)
        return Res_Error;
    *lpSlot = kLight;
    // Keeps d in step with the list: entry i is the squared distance of light i.
    d[bFull ? dwFarthest : dwCount] = a;
    return Res_Ok;
}

} // namespace

Result Kyr_InsertNearestLight(TArray<SLight>& kList, const SLight& kLight, const CMath_Vector3& kP)
{
    // Sized for a full list plus one entry, which spares the single-light case a heap allocation.
    float d[Kyr_MaxNearestLights + 1];
    // The limit keeps the fill inside the array when the caller's list is longer than 8.
    const unsigned long dwCount = Min<unsigned long>(kList.GetNumItems(), Kyr_MaxNearestLights);
    for (unsigned long i = 0; i < dwCount; ++i)
        d[i] = SquareMagnitude(kList.Get(i)->kPosition - kP);
    // A longer list does not fit d, so it goes to the version with a vector sized to the list.
    // There it keeps its length, and only its farthest light can be replaced.
    if (kList.GetNumItems() > Kyr_MaxNearestLights)
        return Kyr_InsertNearestLights(kList, &kLight, 1, kP);
    return InsertNearest(kList, kLight, SquareMagnitude(kLight.kPosition - kP), d);
}

Result Kyr_InsertNearestLights(TArray<SLight>& kList, const SLight* lpLights, unsigned long dwCount,
                               const CMath_Vector3& kP)
{
    // Room for the case that every new light is appended, so writing d[n] stays in bounds.
    std::vector<float> d(kList.GetNumItems() + dwCount + 1);
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        d[i] = SquareMagnitude(kList.Get(i)->kPosition - kP);
    // The farthest entry is kept between lights and looked for again only
    // after the list changed: a full list drops most lights at one compare.
    float b = 0.0f;
    unsigned long dwFarthest = 0;
    int bKnown = 0;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        const float a = SquareMagnitude(lpLights[i].kPosition - kP);
        // The scan repeats the rule of InsertNearest, ties included; the two have to stay the same
        // for both entry points to choose the same lights.
        if (!bKnown)
        {
            b = 0.0f;
            dwFarthest = 0;
            for (unsigned long j = 0; j < kList.GetNumItems(); ++j)
                if (d[j] > b)
                {
                    b = d[j];
                    dwFarthest = j;
                }
            bKnown = 1;
        }
        const unsigned long n = kList.GetNumItems();
        const int bFull = n >= Kyr_MaxNearestLights;
        // The list is unchanged here, so bKnown stays set and the next light needs no scan.
        if (bFull && a > b)
            continue;
        SLight* lpSlot = bFull ? kList.Get(dwFarthest) : kList.Add();
        // Lights placed before the failure stay in the list.
        if (!lpSlot)
            return Res_Error;
        *lpSlot = lpLights[i];
        d[bFull ? dwFarthest : n] = a;
        // The overwritten slot may have held the maximum, and an appended light may be the new
        // one, so b and dwFarthest can no longer be relied on.
        bKnown = 0;
    }
    return Res_Ok;
}

// Tests a sphere and a half-space, not the view frustum. With the camera at the origin looking
// along +z, (0, 0, 40) passes at exactly 1600, (30, 0, 0) passes with a dot product of 0, and (30,
// 0, 30) fails at 1800.
int Kyr_IsWithinEffectRange(const CGraphics_Camera* lpCamera, const CMath_Vector3& kPoint)
{
    if (!lpCamera)
        return 0;
    const CMath_Vector3 d = kPoint - lpCamera->GetPosition();
    return SquareMagnitude(d) <= 1600.0f && DotProduct(d, lpCamera->GetFront()) >= 0.0f ? 1 : 0;
}

Result Kyr_RenderShockwaves(SceneData* lpScene, TPArray<SShockwave>& kShockwaves, PR* lpRenderer,
                            PR::CRenderableObject* lpObject)
{
    if (!lpScene || !lpRenderer || !lpObject)
        return Res_Error;
    if (!kShockwaves.GetNumItems())
        return Res_Ok;
    // Reads item 0, so it has to come after the test for an empty list.
    BeginEffectObject(lpObject, kShockwaves.Get(0)->kMaterial);
    // Declared at function level so that it outlives the drawing below, including the final flush
    // of kRuns.
    CSavedSceneLight kSaved(lpScene);
    for (unsigned long i = 0; i < kShockwaves.GetNumItems(); ++i)
    {
        const SShockwave* s = kShockwaves.Get(i);
        if (Kyr_IsEffectDrawable(s->fLife, s->fDuration))
            AddShockwaveQuad(lpObject, *s);
    }
    PR::SSubObjectRenderData kSub;
    if (!BeginEffectDraw(lpScene, lpRenderer, lpObject, kSub))
        return Res_Ok;
    // Number of the current item's quad in the buffer. It counts drawable items only, so it
    // matches the order in which the first loop added them.
    unsigned long n = 0;
    {
        // The inner block ends the life of kRuns, and so flushes its last run, before
        // EndSubObjectRendering.
        CEffectRuns kRuns(lpScene, lpRenderer, kSub);
        for (unsigned long i = 0; i < kShockwaves.GetNumItems(); ++i)
        {
            const SShockwave* s = kShockwaves.Get(i);
            if (!Kyr_IsEffectDrawable(s->fLife, s->fDuration))
                continue;
            const float f = Kyr_GetEffectFade(s->fLife, s->fDuration);
            const CMath_Vector4 kFade(f, f, f, f);
            // An item without a valid material already has a quad in the buffer, so only its draw
            // is left out; n still has to advance, or later items would draw their neighbour's
            // quad.
            if (s->kMaterial.IsValid())
                kRuns.Add(s->kMaterial, n, &kFade);
            ++n;
        }
    }
    lpRenderer->EndSubObjectRendering();
    return Res_Ok;
}

// Works in the same steps as Kyr_RenderShockwaves. The caller supplies the camera axes, and all
// quads of the frame share them.
Result Kyr_RenderExplosions(SceneData* lpScene, TArray<SExplosion>& kExplosions, PR* lpRenderer,
                            PR::CRenderableObject* lpObject, const CMath_Vector3& kRight, const CMath_Vector3& kUp)
{
    if (!lpScene || !lpRenderer || !lpObject)
        return Res_Error;
    if (!kExplosions.GetNumItems())
        return Res_Ok;
    BeginEffectObject(lpObject, kExplosions.Get(0)->kMaterial);
    CSavedSceneLight kSaved(lpScene);
    for (unsigned long i = 0; i < kExplosions.GetNumItems(); ++i)
    {
        const SExplosion* e = kExplosions.Get(i);
        if (Kyr_IsEffectDrawable(e->fLife, e->fDuration))
            AddExplosionQuad(lpObject, *e, kRight, kUp);
    }
    PR::SSubObjectRenderData kSub;
    if (!BeginEffectDraw(lpScene, lpRenderer, lpObject, kSub))
        return Res_Ok;
    unsigned long n = 0;
    {
        CEffectRuns kRuns(lpScene, lpRenderer, kSub);
        for (unsigned long i = 0; i < kExplosions.GetNumItems(); ++i)
        {
            const SExplosion* e = kExplosions.Get(i);
            if (!Kyr_IsEffectDrawable(e->fLife, e->fDuration))
                continue;
            // No shader value is passed, so runs break only on a change of material or a gap in n.
            // Explosions of different ages can share a draw because their progress is in the
            // vertices.
            if (e->kMaterial.IsValid())
                kRuns.Add(e->kMaterial, n, nullptr);
            ++n;
        }
    }
    lpRenderer->EndSubObjectRendering();
    return Res_Ok;
}

namespace
{
// Overwrites parameters 0 and 1, texture slot 8 and the matrix in the shared kData, and leaves the
// rest as the pass set it. Of kSize only x is read.
void DrawDecal(CEngine_ModelRenderer::SModelRenderDataEx& kData, CGraphics_Model* lpBox, const SDecal& d,
               CGraphics_Texture* lpTexture, float fTime)
{
    const float s = d.kSize.x, a = d.fAngle;
    CMath_Vector4* p = kData.kMaterialData.kParams;
    p[0] = CMath_Vector4(s, s, s, a);
    p[1] = CMath_Vector4(a, a, a, a);
    kData.kAdditionalTextures.lpTextures[8] = lpTexture->GetTexture();
    // The scale comes first in the product, so the offset to the decal's position is not scaled
    // with it.
    kData.kModelMatrix = MatrixScale(s, 6.0f, s) * MatrixTranslate(d.kPosition - CMath_Vector3(0.0f, 0.5f, 0.0f));
    CEngine_ModelRenderer::RenderModelEx(lpBox, &kData, fTime);
}
} // namespace

Result Kyr_RenderDecals(CEngine_ModelRenderer::SModelRenderDataEx& kData, CGraphics_Model* lpBox,
                        CGraphics_Texture* const* lpTextures, const CGraphics_Camera* lpCamera,
                        const TPArray<SDecal>& kDecals, float fTime)
{
    if (!lpBox || !lpCamera)
        return Res_Error;
    // Set once before the loop: DrawDecal replaces parameter 1 for each decal it draws, while
    // parameter 2 holds for all of them.
    kData.kMaterialData.kParams[1] = CMath_Vector4(3.0f, 1.0f, 3.0f, 1.0f);
    kData.kMaterialData.kParams[2] = CMath_Vector4(3.0f, 3.0f, 3.0f, 3.0f);
    for (unsigned long i = 0; i < kDecals.GetNumItems(); ++i)
    {
        const SDecal* d = kDecals.Get(i);
        if (!Kyr_IsWithinEffectRange(lpCamera, d->kPosition))
            continue;
        // The index is tested before the table is read; a missing table or an index past its end
        // gives null, which the next test skips.
        CGraphics_Texture* lpTexture =
            lpTextures && d->dwTexture < Kyr_NumDecalTextures ? lpTextures[d->dwTexture] : nullptr;
        if (lpTexture && lpTexture->GetTexture())
            DrawDecal(kData, lpBox, *d, lpTexture, fTime);
    }
    return Res_Ok;
}
