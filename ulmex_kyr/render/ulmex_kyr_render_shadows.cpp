// The world's whole-scene passes: the shadow map, the sky dome, the water
// plane, the spring meshes, the mouse-over glow, the weather and flare hooks
// and the stencil helpers.
//
// Model records of these passes carry the two mode values 20 and 20 in the
// optimisation data's first reserved words and the scene's shadow mode in
// its second reserved word; the render target 2 texture of the
// post-processor rides as "PostProcessing_RT2".
#include "ulmex_kyr_render_local.h"
#include "ulmex_kyr_render_pipeline.h"

// The passes are members of the world, which owns every resource they draw
// with.
#include "ulmex_kyr_world.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_math_tables.h"
#include "ulmex_physics_springrenderer.h"
#include "ulmex_postprocessor.h"
#include "ulmex_scenedata.h"

#include <d3d9.h>

#include <cmath>

using namespace kyr_render;

namespace
{
const float kPi = 3.14159265f;

// ColorFill with a null rectangle fills the whole surface without binding it, so the current
// render targets stay as they are. A missing target, surface or device makes this a silent no-op.
void FillSurface(CGraphics_System* lpGraphics, CEngine_PostProcessor* lpPostProcessor, DWORD dwIndex, DWORD dwColor)
{
    CGraphics_RenderTarget* lpTarget = lpPostProcessor ? lpPostProcessor->GetRT(dwIndex) : nullptr;
    if (lpTarget && lpTarget->GetSurface() && lpGraphics && lpGraphics->GetDevice())
        lpGraphics->GetDevice()->ColorFill(lpTarget->GetSurface(), nullptr, dwColor);
}

// Shared by the weather and flare hooks. Sprites blend over the picture and leave the depth buffer
// unwritten, so one sprite cannot hide another drawn behind it later.
void SetSpriteStates(CGraphics_System* lpGraphics)
{
    CGraphics_SpriteRenderer* lpSprites = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (!lpSprites)
        return;
    lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
    lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaTest, 0);
    lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 2);
    lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_ZWrite, 0);
    lpSprites->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaRef, 0);
}

// The stencil states of the two mask modes.
void SetStencil(CGraphics_System* lpGraphics, DWORD dwFail, DWORD dwPass, DWORD dwFunction, DWORD dwWriteMask)
{
    IDirect3DDevice9* d = lpGraphics ? lpGraphics->GetDevice() : nullptr;
    if (!d)
        return;
    d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d->SetRenderState(D3DRS_STENCILREF, 1);
    d->SetRenderState(D3DRS_STENCILFAIL, dwFail);
    d->SetRenderState(D3DRS_STENCILPASS, dwPass);
    // Pixels that pass the stencil test but lie behind scene depth are zeroed, so hidden parts of
    // a mask do not count. With a write mask of 0 this operation changes nothing.
    d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_ZERO);
    d->SetRenderState(D3DRS_STENCILFUNC, dwFunction);
    d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    d->SetRenderState(D3DRS_STENCILWRITEMASK, dwWriteMask);
}

void DisableStencil(CGraphics_System* lpGraphics)
{
    if (IDirect3DDevice9* d = lpGraphics ? lpGraphics->GetDevice() : nullptr)
        d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
}
} // namespace

// Expects kData.lpCamera to be the shadow camera already, because the visible set is built from
// kData. If the sorter cannot begin, dwNumShadowModels keeps its previous count.
void CKyr_World::_DrawShadowCasters(SSceneRenderData& kData)
{
    CEngine_SortRenderer* lpSorter = kLevel.GetSortRenderer();
    if (!BeginSorter(lpSorter))
        return;
    // Shadow type 0 draws both pass tables, type 1 only kStatic and type 2 only kDynamic; the
    // visible set is rebuilt just for the types that draw kStatic.
    if (dwShadowType == 0 || dwShadowType == 1)
        lpSorter->CreatePVS(&kData);
    dwNumShadowModels = lpSorter->GetNumVisibleClipBoxes();
    lpSorter->SetUseForceBlended(1);
    lpSorter->SetIgnoreShadowCasters(1);
    static const unsigned long kStatic[2][3] = {{0, 0, 1}, {0, 1, 1}};
    static const unsigned long kDynamic[2][3] = {{1, 0, 2}, {1, 1, 2}};
    const CMath_Vector3 kOrigin = kWorldInitData.GetRenderOrigin();
    if (dwShadowType == 0 || dwShadowType == 1)
        _DrawSorted(kData, kOrigin, kStatic, 2);
    if (dwShadowType == 0 || dwShadowType == 2)
        _DrawSorted(kData, kOrigin, kDynamic, 2);
    // The sorter belongs to the level and outlives this pass, so a switch left on here would carry
    // over into later draws.
    lpSorter->SetIgnoreShadowCasters(0);
    // Force-blended goes back to 1, the sort renderer's own default.
    lpSorter->SetUseForceBlended(1);
    lpSorter->End();
}

// Swaps the light's camera into the scene record, draws the casters and spring meshes into the
// shadow target, then puts the view camera and the shadow map back. lpShadowCamera and
// lpViewCamera stay set in kData afterwards.
Result CKyr_World::_RenderLevelShadows(SSceneRenderData& kData, unsigned long dwFlags)
{
    // With bit 0 clear nothing changes, and a pending bForceShadowRender waits for a later call.
    if (!(dwFlags & 1))
        return Res_Ok;
    // The types that draw the kDynamic table force a redraw on every call that gets here; the
    // others may keep the old map while the eye stays near its last position.
    if (dwShadowType == 0 || dwShadowType == 2)
        bForceShadowRender = 1;
    CGraphics_Camera* lpView = kData.lpCamera;
    if (!Kyr_ShadowNeedsRedraw(bForceShadowRender, vLastShadowMapPosition, lpView->GetPosition(), fShadowMapRadius))
        return Res_Ok;
    CFrameEvent kEvent(L"World::RenderShadows()");
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    CGraphics_Camera* lpShadow = kShadowRenderer.GetCamera();
    const float r = fShadowMapRadius;
    const CMath_Vector3 L = Normalize(CMath_Vector3(0.0f, -1.0f, 1.0f));
    // The eye sits 150 units back against the light. A focus at the origin gives (0, 106.07,
    // -106.07), and the rounding below turns z into -106.1. Focus movements within one grid step
    // leave x and z unchanged.
    CMath_Vector3 kEye = vOptimalShadowFocus - L * 150.0f;
    // Core's grid rounding floors: the eye may sit up to 0.1 m short.
    kEye.x = Math_RoundToGrid(kEye.x, 0.1f);
    kEye.z = Math_RoundToGrid(kEye.z, 0.1f);
    // Taken after the rounding, so the view direction stays exactly L; a target computed earlier
    // would tilt the light by the rounding error.
    const CMath_Vector3 kTarget = kEye + L;
    auto kAim = [&](float fSize) {
        lpShadow->SetViewport(fSize, fSize);
        lpShadow->LookAt(kEye, kTarget);
        lpShadow->SetupCamera();
    };
    lpShadow->Set3D(0);
    lpShadow->SetNearDistance(0.1f);
    lpShadow->SetFarDistance(500.0f);
    kAim(2.0f * r);
    // White stands in while the casters draw, so that they do not sample the shadow map that is
    // being rendered. Without the white texture the slot is null.
    IDirect3DTexture9* lpSavedShadowMap = kData.lpShadowMap;
    kData.lpShadowCamera = lpShadow;
    kData.lpCamera = lpShadow;
    kData.lpShadowMap = hWhiteTexture.IsValid() ? hWhiteTexture->GetTexture() : nullptr;
    kData.lpViewCamera = lpView;
    // A failed Begin skips the drawing alone; the restoring code below runs either way.
    if (lpGraphics && kShadowRenderer.Begin() == Res_Ok)
    {
        // Drawing is confined to the left half of the target: one of 2048 x 1024 gets a viewport
        // of 1024 x 1024.
        D3DVIEWPORT9 kViewport = {0, 0, kShadowRenderer.GetWidth() / 2, kShadowRenderer.GetHeight(), 0.0f, 1.0f};
        lpGraphics->GetDevice()->SetViewport(&kViewport);
        kAim(2.0f * r);
        // With shadows off or no R32F support the target is still begun and ended, but no caster
        // is drawn into it.
        if (bRenderShadows == 1 && lpGraphics->DoesSupportDepthRenderFormatR32F())
        {
            // Both draws below read the mode from kData, so it is saved and put back for the
            // passes that follow.
            const DWORD dwMode = kData.dwShadowMode;
            kData.dwShadowMode = 1;
            _DrawShadowCasters(kData);
            _RenderSpringSystems(kData);
            kData.dwShadowMode = dwMode;
        }
        kAim(8.0f * r);
        kShadowRenderer.End();
    }
    kData.lpCamera = lpView;
    kData.lpShadowMap = lpSavedShadowMap;
    bForceShadowRender = 0;
    // This is the view camera's position, not the light's, because the redraw test above compares
    // it with the view camera.
    vLastShadowMapPosition = lpView->GetPosition();
    // Subtracting the sorter's dynamic offset from eye and target alike moves the shadow camera
    // without turning it.
    const CMath_Vector3 kOffset = kLevel.GetSortRenderer()->GetDynamicOffset();
    lpShadow->LookAt(kEye - kOffset, kTarget - kOffset);
    lpShadow->SetupCamera();
    return Res_Ok;
}

// Only prepares the record and draws nothing; a null camera places the model at the origin.
Result CKyr_World::_Render_Environment(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kModel)
{
    FillPassRecord(kModel, kData);
    const CMath_Vector3 p = kData.lpCamera ? kData.lpCamera->GetPosition() : CMath_Vector3(0.0f, 0.0f, 0.0f);
    // One hour turns the model by 15 degrees, with no turn at 19: hour 13 gives -6 x 15 = -90
    // degrees. The translation comes last, so the scale does not multiply the camera position.
    kModel.kModelMatrix =
        MatrixRotateX((fCurrentHour - 19.0f) * 2.0f * kPi / 24.0f) * MatrixScale(10.0f) * MatrixTranslate(p);
    return Res_Ok;
}

// Writes just the matrix and the lighting, so the caller must have filled the rest of kModel. The
// dome is centred on the camera and therefore never gets nearer as the viewer moves.
Result CKyr_World::_Render_Sky(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kModel)
{
    const CMath_Vector3 p = kData.lpCamera->GetPosition();
    CEngine_ModelRenderer::SLighting& l = kModel.kLighting;
    kModel.kModelMatrix = MatrixScale(6.0f) * MatrixTranslate(p);
    for (int i = 0; i < 3; ++i)
        l.fFogColor[i] = kData.fFogColor[i];
    l.fFogStart = 140.0f;
    l.fFogEnd = 150.0f;
    l.kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    l.kDiffuseDirection = kData.kDiffuseDirection;
    // Slot 0 is white and the other three are zero, so no scene light colour tints the sky.
    l.kDiffuseColor[0] = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 1; i < 4; ++i)
        l.kDiffuseColor[i] = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    l.lpLightingTexture = kData.lpTexture4;
    // The scene targets are closed for both dome draws and must be opened again below; a return in
    // between would leave later passes without them.
    _EndSceneTargets();
    CEngine_ModelRenderer::RenderModelEx(hSkydome, &kModel, kData.fTime);
    // Half a turn about x maps (0, 1, 0) to (0, -1, 0), so the second draw covers the half of the
    // sky below the camera.
    kModel.kModelMatrix = MatrixRotateX(kPi) * MatrixScale(6.0f) * MatrixTranslate(p);
    CEngine_ModelRenderer::RenderModelEx(hSkydome, &kModel, kData.fTime);
    _BeginSceneTargets();
    return Res_Ok;
}

Result CKyr_World::_Render_Water(SSceneRenderData& kData)
{
    if (bRenderWater != 1 || !hWaterPlane.IsValid() || !hWaterMaterial.IsValid())
        return Res_Ok;
    CEngine_ModelRenderer::SModelRenderDataEx kModel;
    FillPassRecord(kModel, kData);
    kModel.kMaterialData.lpOverrideMaterial = hWaterMaterial;
    // Without a post-processor the water draws without the scene's copy.
    kModel.kAdditionalTextures.lpTextures[2] = TargetTexture(lpPostProcessor, 2);
    static const CMath_Vector4 kConstants[10] = {
        CMath_Vector4(0.1f, 0.1f, 0.1f, 0.1f),         CMath_Vector4(0.1f, 0.1f, 0.1f, 0.1f),
        CMath_Vector4(2.0f, 2.0f, 2.0f, 2.0f),         CMath_Vector4(2.0f, 2.0f, 2.0f, 2.0f),
        CMath_Vector4(100.0f, 100.0f, 100.0f, 100.0f), CMath_Vector4(0.17f, 0.28f, 0.27f, 1.0f),
        CMath_Vector4(0.2f, 0.2f, 0.2f, 0.2f),         CMath_Vector4(0.0f, 0.0f, 0.0f, 1.0f),
        CMath_Vector4(0.0f, 0.0f, 0.0f, 1.0f),         CMath_Vector4(0.0f, 0.0f, 0.0f, 1.0f)};
    // The position in the table is the material's parameter index, so entries cannot be reordered
    // or dropped freely.
    for (int i = 0; i < 10; ++i)
        kModel.kMaterialData.kParams[i] = kConstants[i];
    int sx = 0, sz = 0;
    kWorldInitData.GetVectorInfo(kData.lpCamera->GetPosition(), sx, sz);
    // The plane follows the camera in whole sectors at height 0: sx = 3 with sectors 32 wide puts
    // it at x = 96. Within a sector it stands still.
    kModel.kModelMatrix = MatrixTranslate(static_cast<float>(sx) * kWorldInitData.GetSectorFloatWidth(), 0.0f,
                                          static_cast<float>(sz) * kWorldInitData.GetSectorFloatHeight());
    CEngine_ModelRenderer::RenderModelEx(hWaterPlane, &kModel, kData.fTime);
    return Res_Ok;
}

// Runs for the shadow map as well as for the scene: the camera and shadow mode come from kData, so
// the caller decides which view is drawn.
Result CKyr_World::_RenderSpringSystems(SSceneRenderData& kData)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    const CMath_Matrix4x4 kSaved = kData.kModelMatrix;
    // All flags are cleared first, then the systems in the level's cached list are marked again in
    // the loop.
    kSpringSystem.ClearAllMeshUpdateFlags();
    TArray<CKyr_Level::SCachedSpringSystem>& kList = kLevel.GetCachedSpringSystems();
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
    {
        CEngine_EntityManager::CEM_Entity_SpringSystem* e = kList.Get(i)->lpComponent;
        if (!e || !e->hSpring.IsValid())
            continue;
        // Marked before the checks below, so a spring with no material or no polygon object is
        // still flagged for update.
        e->hSpring.UpdateOnNextFrame();
        auto* lpSpring = dynamic_cast<CPhysics_SpringSystem_PolygonObject*>(e->hSpring.GetRenderableObject());
        RenderableObject* lpObject = lpSpring ? lpSpring->GetPolygonObject() : nullptr;
        if (!lpObject || !e->hMaterial.IsValid() || !lpGraphics)
            continue;
        lpObject->SetMaterial(e->hMaterial);
        const CMath_VectorSpace& vs = *e->GetGlobalVectorSpace();
        // The scale applies in the entity's own axes, before its orientation and position.
        kData.kModelMatrix = MatrixScale(e->vScale) * vs.GetModelMatrix() * MatrixTranslate(vs.kPosition);
        lpGraphics->GetPolygonRenderer()->RenderObject(&kData, lpObject);
    }
    // The loop overwrites the scene's matrix for each mesh, so later passes need the saved one
    // back.
    kData.kModelMatrix = kSaved;
    return Res_Ok;
}

// Draws the entity under the mouse into target 11, which exists only when the post-processor has
// at least 12 targets.
Result CKyr_World::RenderGlowForScriptedEntities(SSceneRenderData& kData)
{
    // Without a post-processor there is no target to glow into.
    if (!lpPostProcessor || lpPostProcessor->GetNumRT() <= 11)
        return Res_Ok;
    // Whether target 11 is left cleared for the chain's outline this frame.
    lpPostProcessor->SetOutlineSourceCleared(0);
    if (bRenderSelections != 1)
        return Res_Ok;
    // Cleared before the entity is looked up, so an outline from an earlier frame disappears once
    // nothing glows.
    FillSurface(GetGraphicsSystem(), lpPostProcessor, 11, 0x00000000);
    EntityNode* lpNode = lpMouseOverEntity ? lpMouseOverEntity->GetEntity() : nullptr;
    if (!lpNode || (lpMouseOverEntity->dwFlags & CKyr_Entity::Flag_DoesNotGlow))
    {
        lpPostProcessor->SetOutlineSourceCleared(1);
        return Res_Ok;
    }
    CMath_VectorSpace vs = *lpNode->GetVectorSpace();
    _EndSceneTargets();
    lpPostProcessor->Begin(11, 3);
    float fScale = 1.0f;
    if (CDataBase_CreatureData* lpData =
            lpMouseOverDynamicEntity ? lpMouseOverDynamicEntity->GetCreatureData() : nullptr)
        fScale = lpData->fScale;
    // A step of 0.02 against the camera's front brings the copy slightly nearer to the viewer than
    // the entity itself.
    const CMath_Vector3 p = vs.kPosition - kData.lpCamera->GetFront() * 0.02f;
    _RenderOffsetCompositeAtPosition(kData, lpNode, hGlowMaterial, vs, p, fScale);
    lpPostProcessor->End(11);
    _BeginSceneTargets();
    return Res_Ok;
}

Result CKyr_World::_RenderOffsetCompositeAtPosition(SSceneRenderData& kData, EntityNode* lpNodes, MaterialRef hMaterial,
                                                    CMath_VectorSpace& kSpace, const CMath_Vector3& kPosition,
                                                    float fScale)
{
    // Works on a copy, so the fog, material, shadow and sorting changes below do not reach the
    // caller's scene data.
    SSceneRenderData d = kData;
    d.kModelMatrix = MatrixIdentity();
    d.dwWireframe = 0;
    d.fFogColor[0] = d.fFogColor[1] = d.fFogColor[2] = 1.0f;
    d.fFogStart = 140.0f;
    d.fFogEnd = 150.0f;
    d.kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    d.kDiffuseDirection = Normalize(CMath_Vector3(1.0f, -1.0f, -1.0f));
    d.lpShadowMap = hWhiteTexture.IsValid() ? hWhiteTexture->GetTexture() : nullptr;
    d.lpShadowCamera = kData.lpCamera;
    d.lpOverrideMaterial = hMaterial;
    SceneSetSorting(&d, 0); // drawn at once, not queued
    // The orientation comes from kSpace but the place from kPosition; the position stored in
    // kSpace is not used.
    const CMath_Matrix4x4 M = kSpace.GetModelMatrix() * MatrixTranslate(kPosition);
    const CMath_Matrix4x4 S = MatrixScale(fScale);
    CMath_Vector3 vReference(0.0f, 0.0f, 0.0f);
    // The nodes draw under M alone: their own placement is M's.
    for (int iPass = 0; iPass < 2; ++iPass)
        for (EntityNode* n = lpNodes; n; n = n->lpNext)
        {
            // Reset would lose the node's placement, so it is kept here and must be put back
            // straight after Render.
            const CMath_VectorSpace vsKept = *n->GetVectorSpace();
            n->GetVectorSpace()->Reset();
            n->Render(&M, &d, 2, nullptr, 0xFFFFFFFF, iPass == 0 ? &S : nullptr, iPass == 0 ? 1 : 0, vReference);
            *n->GetVectorSpace() = vsKept;
            // The material changes after the last node of the first pass. With three nodes, draws
            // 1 to 3 use hMaterial with the scale S, and draws 4 to 6 use hHighlightMaterial
            // unscaled.
            if (iPass == 0 && !n->lpNext)
                d.lpOverrideMaterial = hHighlightMaterial;
        }
    return Res_Ok;
}

Result CKyr_World::_Render_Weather(SSceneRenderData& kData)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    // Flushing before the reset keeps commands queued by earlier passes out of slot 10. The reset
    // restarts the timer that the world's other timings share.
    if (lpGraphics)
        lpGraphics->FlushDriverCommandBuffer();
    kRenderTimer.Reset();
    SetSpriteStates(lpGraphics);
    kEnvironment.RenderWeather(lpGraphics, &kData, kData.lpCamera, &kWorldInitData);
    _StoreTiming(10);
    return Res_Ok;
}

Result CKyr_World::_Render_Flares(SSceneRenderData&)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    if (lpGraphics)
        lpGraphics->FlushDriverCommandBuffer();
    kRenderTimer.Reset();
    SetSpriteStates(lpGraphics);
    // Takes the world's own kCamera, not the one in the scene record, which this hook ignores.
    kFlareRenderer.Render(&kCamera, hLensFlareTextures[1], hLensFlareTextures[2], hLensFlareTextures[0]);
    _StoreTiming(11);
    return Res_Ok;
}

Result CKyr_World::_RenderPostDeferredModel(SSceneRenderData&, CEngine_ModelRenderer::SModelRenderDataEx&)
{
    return Res_Ok;
}

// Pixels drawn from here on write 1 where they are visible and 0 where depth rejects them. Stencil
// values elsewhere stay, as nothing here clears the buffer.
Result CKyr_World::_BeginMaskRendering()
{
    SetStencil(GetGraphicsSystem(), D3DSTENCILOP_REPLACE, D3DSTENCILOP_REPLACE, D3DCMP_ALWAYS, 0xFFFFFFFF);
    return Res_Ok;
}

// Switching the test off keeps the stencil contents, which _BeginRenderingWithMask relies on.
Result CKyr_World::_EndMaskRendering()
{
    DisableStencil(GetGraphicsSystem());
    return Res_Ok;
}

// Draws outside the mask: the reference 1 differs from a stored 0, which passes, but not from a
// stored 1, which is rejected. The write mask of 0 keeps the mask intact for further draws.
Result CKyr_World::_BeginRenderingWithMask()
{
    SetStencil(GetGraphicsSystem(), D3DSTENCILOP_ZERO, D3DSTENCILOP_KEEP, D3DCMP_NOTEQUAL, 0);
    return Res_Ok;
}

Result CKyr_World::_EndRenderingWithMask()
{
    DisableStencil(GetGraphicsSystem());
    return Res_Ok;
}
