// Geometry the world makes up itself: the target ring and the effect auras
// (the aura box at the creature's feet), the blood decals of the same pass,
// the projectors, the light-ray strips and the player's weapon trail.
//
// Aura records: "param_0" and "param_1" carry the two shader constants,
// "param_2" the user value (2 the target ring, 0 effect auras, 3 decals); the
// angle a = (ms mod 10000) / 10000 x 2 pi runs once every ten seconds on the
// timers' clock. Only items within 40 m in front of the camera are drawn.
#include "ulmex_kyr_render_local.h"
#include "ulmex_kyr_render_pipeline.h"

// The passes are members of the world, which owns every resource they draw
// with.
#include "ulmex_kyr_world.h"

#include "core_graphics_texture.h"
#include "core_system_timer.h"
#include "ulmex_kyr_level_animation.h"

using namespace kyr_render;

namespace
{
typedef CEngine_EntityManager::CEM_Entity_TrailCaster TrailCaster;

// The drop of 0.5 is applied to the box's translation only; the range tests use the position
// itself.
CMath_Vector3 FootPoint(const CMath_Vector3& p) { return p - CMath_Vector3(0.0f, 0.5f, 0.0f); }

// The size given here matches the horizontal scale of the box's matrix in both callers (1.7 and
// 3.4), so change the two together. The angle goes into the fourth value of the first constant and
// fills the second.
void SetConstants(CEngine_ModelRenderer::SModelRenderDataEx& k, float fSize, float a)
{
    k.kMaterialData.kParams[0] = CMath_Vector4(fSize, fSize, fSize, a);
    k.kMaterialData.kParams[1] = CMath_Vector4(a, a, a, a);
}

// The record is reused from draw to draw, so the value holds until it is set again.
void SetUserValue(CEngine_ModelRenderer::SModelRenderDataEx& k, float f)
{
    k.kMaterialData.kParams[2] = CMath_Vector4(f, f, f, f);
}

// The ring's tip of a trail caster: its position plus the offset along its
// three axes.
CMath_Vector3 TrailTip(const CMath_VectorSpace& vs, const CMath_Vector3& o)
{
    // The offset is measured in the caster's own axes, so the tip turns with it: an offset of (0,
    // 1.2, 0) gives the position plus 1.2 times kUp.
    return vs.kPosition + vs.kRight * o.x + vs.kUp * o.y + vs.kFront * o.z;
}
} // namespace

// Common start of the aura and projector passes. FillPassRecord runs first so that the cleared
// override material and the texture in slot 2 stand after it.
void CKyr_World::_FillAuraRenderData(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kModel)
{
    FillPassRecord(kModel, kData);
    kModel.kMaterialData.lpOverrideMaterial = nullptr;
    kModel.kAdditionalTextures.lpTextures[2] = TargetTexture(lpPostProcessor, 2);
}

// Draws the ring, the effect auras and the decals with one shared record. Each stage has to reset
// what the one before left in it, so the order of the stages and of the resets between them
// matters.
Result CKyr_World::_Render_Auras(SSceneRenderData& kData)
{
    CGraphics_Camera* lpCam = kData.lpCamera;
    if (!hAuraBox.IsValid() || !lpCam)
        return Res_Ok;
    CEngine_ModelRenderer::SModelRenderDataEx k;
    _FillAuraRenderData(kData, k);
    // The angle is taken once, so the ring and all effect auras of a frame turn in step. At 12500
    // ms it is 2500 / 10000 x 2 pi, a quarter turn.
    const float a = Kyr_GetAuraAngle(Sys_GetTimerMilliseconds());
    CKyr_DynamicEntity* lpPlayer = kLevel.GetDynamicEntityForLocalPlayer();
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = kLevel.GetDynamicEntityByIndex(i);
        EntityNode* n = e ? e->GetEntity() : nullptr;
        // The ring goes to the entity whose ID equals the local player's reference ID, unless its
        // AI group is -1. Without a local player no ring is drawn, but the loop for the effect
        // auras still runs.
        if (!n || e->GetAIGroup() == -1 || !lpPlayer || lpPlayer->GetReferenceID() != e->GetID())
            continue;
        const CMath_Vector3 p = n->GetVectorSpace()->kPosition;
        if (!Kyr_IsWithinEffectRange(lpCam, p))
            continue;
        SetUserValue(k, 2.0f);
        SetConstants(k, 1.7f, a);
        k.kModelMatrix = MatrixScale(1.7f, 6.0f, 1.7f) * MatrixTranslate(FootPoint(p));
        CEngine_ModelRenderer::RenderModelEx(hAuraBox, &k, kData.fTime);
    }
    // Replaces the ring's 2 before the effect auras are drawn with the same record.
    SetUserValue(k, 0.0f);
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = kLevel.GetDynamicEntityByIndex(i);
        EntityNode* n = e ? e->GetEntity() : nullptr;
        if (!n || !Kyr_IsWithinEffectRange(lpCam, n->GetVectorSpace()->kPosition))
            continue;
        SetConstants(k, 3.4f, a);
        // Each effect with a valid aura material draws its own box at the same place, so a
        // creature under three such effects gets three boxes, differing only in material.
        for (CKyr_DynamicEntity::EffectNode* lpEffect = e->GetEffect(); lpEffect; lpEffect = lpEffect->lpNext)
        {
            if (!lpEffect->hAuraMaterial.IsValid())
                continue;
            k.kMaterialData.lpOverrideMaterial = lpEffect->hAuraMaterial;
            k.kModelMatrix = MatrixScale(3.4f, 6.0f, 3.4f) * MatrixTranslate(FootPoint(n->GetVectorSpace()->kPosition));
            CEngine_ModelRenderer::RenderModelEx(hAuraBox, &k, kData.fTime);
        }
    }
    // The record still holds the material of the last effect drawn; without this reset it would
    // carry over into the decals.
    k.kMaterialData.lpOverrideMaterial = nullptr;
    CGraphics_Texture* lpDecalTextures[NumBloodDecals];
    for (unsigned long i = 0; i < NumBloodDecals; ++i)
        lpDecalTextures[i] = hBloodDecals[i];
    Kyr_RenderDecals(k, hAuraBox, lpDecalTextures, lpCam, kDecals, kData.fTime);
    return Res_Ok;
}

// Draws one box per cached projector. The shadow mode in the caller's scene data is switched off
// for the pass and put back at the end, so a return added after the switch must restore it too.
Result CKyr_World::_Render_Projectors(SSceneRenderData& kData)
{
    TArray<CKyr_Level::SCachedProjector>& kList = kLevel.GetCachedProjectors();
    if (kList.GetNumItems() == 0 || !hAuraBox.IsValid() || !kData.lpCamera)
        return Res_Ok;
    const DWORD dwMode = kData.dwShadowMode;
    // This has to come before _FillAuraRenderData, which fills the record from the scene data.
    kData.dwShadowMode = 0;
    CEngine_ModelRenderer::SModelRenderDataEx k;
    _FillAuraRenderData(kData, k);
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
    {
        CEngine_EntityManager::CEM_Entity_Projector* lpProjector = kList.Get(i)->lpComponent;
        if (!lpProjector || !lpProjector->hMaterial.IsValid())
            continue;
        const CMath_Vector3 p = lpProjector->GetGlobalVectorSpace()->kPosition;
        if (!Kyr_IsWithinEffectRange(kData.lpCamera, p))
            continue;
        // The intensity is the colour's fourth value (the level's fade).
        const float x = lpProjector->vExtent.x;
        const float fIntensity = lpProjector->vColor.w;
        const CMath_Vector4& c = lpProjector->vColor;
        k.kMaterialData.lpOverrideMaterial = lpProjector->hMaterial;
        // Laid out as in SetConstants, but with the intensity where the auras carry the angle.
        k.kMaterialData.kParams[0] = CMath_Vector4(x, x, x, fIntensity);
        k.kMaterialData.kParams[1] = CMath_Vector4(fIntensity, fIntensity, fIntensity, fIntensity);
        // All four values are scaled, the intensity included: a colour of (1, 0.8, 0.6, 1) becomes
        // (0.35, 0.28, 0.21, 0.35). The two constants above keep the intensity unscaled.
        k.kMaterialData.kParams[2] = CMath_Vector4(c.x * 0.35f, c.y * 0.35f, c.z * 0.35f, c.w * 0.35f);
        // The x extent serves both horizontal axes. Unlike the auras, the box is centred on the
        // position without the drop to the feet.
        k.kModelMatrix = MatrixScale(x, lpProjector->vExtent.y, x) * MatrixTranslate(p);
        CEngine_ModelRenderer::RenderModelEx(hAuraBox, &k, kData.fTime);
    }
    kData.dwShadowMode = dwMode;
    return Res_Ok;
}

// Collects the strips of all cached rays in the first beam object and draws them with one call.
// With no rays the cleared object has no primitives and nothing is drawn.
Result CKyr_World::_RenderRays(SSceneRenderData& kData)
{
    RenderableObject* lpObject = lpBeamObjects[0];
    if (!lpObject || !hRayMaterial.IsValid())
        return Res_Error;
    // The shadow mode is changed in a copy, so nothing has to be restored in the caller's data.
    SSceneRenderData d = kData;
    d.dwShadowMode = 0;
    lpObject->Clear();
    lpObject->SetMaterial(hRayMaterial);
    const CMath_Vector3 kNormal(0.0f, 1.0f, 0.0f), kTangent(0.0f, 0.0f, 1.0f), kBinormal(-1.0f, 0.0f, 0.0f);
    const float kUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    CGraphics_Model::ModelVertex v[4];
    // Normals, texture coordinates and tangents are the same for all rays and are set once; the
    // loop below overwrites only the positions.
    for (int i = 0; i < 4; ++i)
        v[i] = CGraphics_Model::ModelVertex(kNormal, kNormal, kUV[i][0], kUV[i][1], kTangent, kBinormal);
    static const unsigned long kIndices[6] = {0, 1, 2, 0, 2, 3};
    TArray<CKyr_Level::SCachedRay>& kList = kLevel.GetCachedRays();
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
    {
        CEngine_EntityManager::CEM_Entity_Ray* r = kList.Get(i)->lpComponent;
        if (!r)
            continue;
        const CMath_Vector3 p = r->GetGlobalVectorSpace()->kPosition;
        // The strip slants from above the ray's position down to its level along world z; the
        // entity's rotation plays no part. With height 5, width 1 and length 8 the corners lie at
        // y 5 and y 4 above the position, then at z 7 and z 8 from it.
        v[0].kPosition = p + CMath_Vector3(0.0f, r->fHeight, 0.0f);
        v[1].kPosition = p + CMath_Vector3(0.0f, r->fHeight - r->fWidth, 0.0f);
        v[2].kPosition = p + CMath_Vector3(0.0f, 0.0f, r->fLength - r->fWidth);
        v[3].kPosition = p + CMath_Vector3(0.0f, 0.0f, r->fLength);
        lpObject->AddIndexedList(4, v, 6, kIndices, 2);
    }
    lpObject->RefreshVertexBuffer();
    if (lpObject->GetNumPrimitives() > 0)
        kBeamRenderer.RenderObject(&d, lpObject);
    return Res_Ok;
}

// Takes one sample for the trail casters of the local player's entities. This overload walks the
// top-level siblings; the other one descends into the children.
Result CKyr_World::_UpdateTrailCasters(float fStep)
{
    CKyr_DynamicEntity* lpPlayer = kLevel.GetDynamicEntityForLocalPlayer();
    if (!lpPlayer)
        return Res_Error;
    for (EntityNode* n = lpPlayer->GetEntity(); n; n = n->lpNext)
        _UpdateTrailCasters(fStep, n);
    return Res_Ok;
}

Result CKyr_World::_UpdateTrailCasters(float fStep, EntityNode* lpNode)
{
    if (!lpNode)
        return Res_Ok;
    for (TNode<TrailCaster>* t = lpNode->lpTrailCasters; t; t = t->lpNext)
    {
        const CMath_VectorSpace& vs = *t->GetGlobalVectorSpace();
        // dwHead is the slot written next. Once the ring has gone round, that slot holds the
        // oldest sample, which is overwritten.
        const DWORD i = t->dwHead % TrailCaster::NumSegments;
        t->aSegments[i].vFirst = vs.kPosition;
        t->aSegments[i].vSecond = TrailTip(vs, t->vEnd);
        t->dwHead = (i + 1) % TrailCaster::NumSegments;
        // Serves as a mark that sampling has begun, not as a count; _RenderTrailCasters skips
        // casters where it is 0.
        t->dwNumSegments = 1; // the ring holds samples
    }
    for (EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
        _UpdateTrailCasters(fStep, c);
    return Res_Ok;
}

// Builds the trail quads of the player's whole entity tree in one object and draws them once. All
// early returns lie before the scene's light values are changed, so they leave kData as it was.
Result CKyr_World::_RenderTrailCasters(SSceneRenderData& kData, RenderableObject* lpObject, MaterialRef hMaterial)
{
    if (kLevel.GetTrailCasterFade() < 0.01f)
        return Res_Ok;
    CKyr_DynamicEntity* lpPlayer = kLevel.GetDynamicEntityForLocalPlayer();
    CDataBase_CreatureData* lpData = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    if (!lpData || lpData->kActiveItems[Kyr_WeaponSlot].IsEmpty())
        return Res_Error;
    CDataBase_ItemCategory* lpCategory = nullptr;
    CDataBase_ItemCategory::CItem* lpItem = nullptr;
    CDataBase_ItemTemplate_RacialMaterial* lpRacial = nullptr;
    CDataBase_ItemTemplate_Special* lpSpecial = nullptr;
    CDataBase_ItemTemplate_Set* lpSet = nullptr;
    // Of the looked-up parts only the category is required. The racial material and the special
    // template matter just by being present or not, which selects the trail colour.
    if (kRules.GetItemData(lpData->kActiveItems[Kyr_WeaponSlot], &lpCategory, &lpItem, &lpRacial, &lpSpecial, &lpSet) !=
            Res_Ok ||
        !lpCategory || !lpObject)
        return Res_Error;
    lpObject->Clear();
    lpObject->SetMaterial(hMaterial);
    // The trail colour is passed through the scene's diffuse colours, with the light colour set to
    // black, so the old values are kept for the restore at the end. Four entries are saved, while
    // the loop that sets the colour covers the whole array; its length must stay four.
    const CMath_Vector4 kLight = kData.kLightColor;
    CMath_Vector3 kAmbient[4];
    for (int i = 0; i < 4; ++i)
        kAmbient[i] = kData.kDiffuseColor[i];
    kData.kLightColor = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    const CMath_Vector3 kColor = Kyr_GetTrailColor(lpRacial != nullptr, lpSpecial != nullptr);
    for (CMath_Vector3& c : kData.kDiffuseColor)
        c = kColor;
    for (EntityNode* n = lpPlayer->GetEntity(); n; n = n->lpNext)
        _RenderTrailCasters(n, kData, lpObject, hMaterial);
    lpObject->RefreshVertexBuffer();
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    // A missing graphics system or an empty trail skips only the draw; control still reaches the
    // restore below.
    if (lpGraphics && lpObject->GetNumPrimitives() > 0)
        lpGraphics->GetPolygonRenderer()->RenderObject(&kData, lpObject);
    kData.kLightColor = kLight;
    for (int i = 0; i < 4; ++i)
        kData.kDiffuseColor[i] = kAmbient[i];
    return Res_Ok;
}

Result CKyr_World::_RenderTrailCasters(EntityNode* lpNode, SSceneRenderData& kData, RenderableObject* lpObject,
                                       MaterialRef hMaterial)
{
    if (!lpNode || !lpObject)
        return Res_Ok;
    // Children are handled first, but siblings are left to the caller's loop; following lpNext
    // here as well would add their quads twice.
    for (EntityNode* c = lpNode->lpEntities; c; c = c->lpNext)
        _RenderTrailCasters(c, kData, lpObject, hMaterial);
    const CMath_Vector3 kUp(0.0f, 1.0f, 0.0f);
    const unsigned long N = TrailCaster::NumSegments;
    for (TNode<TrailCaster>* t = lpNode->lpTrailCasters; t; t = t->lpNext)
    {
        if (!t->dwNumSegments)
            continue;
        // The slot to be written next, so a = 1 below reaches the newest sample and larger values
        // go back in time.
        const unsigned long i = t->dwHead % N;
        for (unsigned long a = 1; a <= Kyr_NumTrailQuads; ++a)
        {
            // Adding N brings the unsigned difference back into range when it passes below zero.
            // With N = 8, i = 2 and a = 3, c is 7 and d, the next older sample, is 6.
            // Kyr_NumTrailQuads must stay below N, or the last quad would join the oldest sample
            // to the newest.
            const unsigned long c = (i - a + N) % N;
            const unsigned long d = (c + N - 1) % N;
            // The texture runs on without a seam, since v1 of one quad equals v0 of the next: the
            // first covers 0.02 to 0.04, the second 0.04 to 0.06.
            const float v0 = static_cast<float>(a) / 50.0f;
            const float v1 = static_cast<float>(a + 1) / 50.0f;
            // The corners go round the quad: newer base, newer tip, older tip, older base.
            // Swapping the last two would make its edges cross. The u coordinate is 1 at the base
            // and 0 at the tip.
            lpObject->AddQuad(t->aSegments[c].vFirst, t->aSegments[c].vSecond, t->aSegments[d].vSecond,
                              t->aSegments[d].vFirst, kUp, CMath_Vector2(1.0f, v0), CMath_Vector2(0.0f, v0),
                              CMath_Vector2(0.0f, v1), CMath_Vector2(1.0f, v1));
        }
    }
    return Res_Ok;
}
