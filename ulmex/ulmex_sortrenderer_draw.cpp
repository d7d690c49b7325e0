// Drawing the layers: the pass rules, fade, culling and streaming requests,
// the shared model render record, and the debug drawings.
#include "ulmex_sortrenderer.h"
#include "ulmex_sortrenderer_local.h"

#include "core_graphics_camera.h"
#include "core_graphics_model.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_system.h"
#include "core_system_init.h"
#include "core_system_text.h"
#include "core_system_timer.h"

#include <cmath>
#include <cstring>

// Turns the queued draws of a layer into model renderer calls, one pass per direction. Render
// loads the shared record and the clock once, then walks the buckets; packed entries are sifted by
// _TestEntry before their draws are touched, while plain chains go draw by draw through _RenderOne
// and _Render. Both ways meet in _RenderLoaded, which fades, places and submits a draw. The passes
// share sRenderData, vsModel and aSurvivors, so one pass must finish before the next begins. The
// frame stamps link the passes: what one pass submits, a later back to front pass of the same
// frame leaves out.
static_assert(sizeof(CMath_Color) == sizeof(CMath_Vector4), "mesh colours are handed over as colour vectors");

namespace
{
const float Pi = 3.14159265358979f;

// The static path bit outweighs the dynamic one: flags 0x1 and 0x82 count as static, 0x2 alone
// does not. Static draws are the ones shifted by vDynamicOffset.
int IsStatic(DWORD dwFlags)
{
    return !(dwFlags & CEngine_SortRenderer::Draw_Dynamic) || (dwFlags & CEngine_SortRenderer::Draw_StaticPath);
}
} // namespace

using namespace sort_render;

// Works on a bare flag word, so that a packed entry can be judged without reading its draw. Pass
// flags 3 take both kinds; pass flags 1 turn a draw with flags 0x2 away.
int CEngine_SortRenderer::_FlagsAccept(DWORD dwFlags, DWORD dwPassFlags) const
{
    // The shadow caster rule has to be here as well as in _RenderOne, because entries whose sphere
    // is seen go straight to _RenderLoaded and never reach that other test.
    if (bIgnoreShadowCasters == 1 && (dwFlags & Draw_ShadowCaster))
        return 0;
    return ((dwFlags & Draw_Cached) && (dwPassFlags & Draw_Cached)) ||
           ((dwFlags & Draw_Dynamic) && (dwPassFlags & Draw_Dynamic));
}

// Needs a loaded model for the radius; without a camera nothing counts as seen.
int CEngine_SortRenderer::_SphereSeen(CGraphics_Camera* lpCamera, const CMath_Vector3& vCenter, DWORD dwFlags,
                                      CGraphics_Model* lpModel) const
{
    // The same condition decides in _RenderLoaded whether the matrix is shifted. The two must
    // agree, or a draw would be culled at one place and drawn at another.
    const int bStatic = IsStatic(dwFlags) && gbEditor != 1;
    CMath_Vector3 vCull = bStatic ? vCenter - vDynamicOffset : vCenter;
    return lpCamera && lpCamera->GetFrustum()->IsSphereVisible(vCull, lpModel->GetRadius()) == 1;
}

// The pass rule for draws that come through _RenderOne. It leaves out shadow casters' special
// case, which the caller has settled by then.
int CEngine_SortRenderer::_PassAccepts(const CRenderObject& kObject, DWORD dwPassFlags) const
{
    int bCached = (kObject.dwFlags & Draw_Cached) && (dwPassFlags & Draw_Cached);
    int bDynamic = (kObject.dwFlags & Draw_Dynamic) && (dwPassFlags & Draw_Dynamic);
    if (!bCached && !bDynamic)
        return 0;
    // With clipping on, a cached draw needs this frame's visible stamp, even when it was accepted
    // for its dynamic bit. _RenderEntries writes that stamp just before it calls _RenderOne.
    if (bClipping == 1 && (kObject.dwFlags & Draw_Cached) && kObject.qwVisibleFrame != qwFrame)
        return 0;
    return 1;
}

// Multiplies the age of the model, in seconds cut to 0..1, by the mesh's and the scene's opacity.
// A model stamped at 1000 and drawn at 1250 has t = 0.25; with a mesh opacity of 0.8 and a scene
// opacity of 1 the result is 0.2.
float CEngine_SortRenderer::_FadeAlpha(const CRenderObject& kObject, SSceneRenderData* lpScene) const
{
    const CEngine_EntityManager::CEM_Entity_Mesh* lpMesh = kObject.lpMesh;
    unsigned long dwLoaded = lpMesh->hModel.GetHandle() ? lpMesh->hModel.GetHandle()->GetInstanceTime() : 0;
    // The streamer may stamp a model a tick after the pass read the clock: a
    // stamp ahead of the clock has no age yet (the difference is taken signed,
    // which also carries it over the clock's wrap).
    const long dElapsed = static_cast<long>(static_cast<unsigned long>(dwPassTime - dwLoaded));
    float t = dElapsed > 0 ? static_cast<float>(dElapsed) * 0.001f : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    float fAlpha = t * lpMesh->fOpacity * SceneOpacity(lpScene);
    // The draw's own opacity is read through a pointer when the pass runs, so its owner must keep
    // the value alive as long as the draw is queued.
    if (kObject.lpOpacity && bUseForceBlended == 1)
        fAlpha *= *kObject.lpOpacity;
    return fAlpha;
}

// Requests nothing itself: it only tells _Render whether the missing model is worth asking for.
int CEngine_SortRenderer::_RequestModel(CRenderObject& kObject, SSceneRenderData* lpScene)
{
    CGraphics_Camera* lpCamera = SceneCamera(lpScene);
    // No model means no radius yet, so a sphere of radius 1 around the draw's centre stands in for
    // it.
    if (!lpCamera || lpCamera->GetFrustum()->IsSphereVisible(kObject.vCenter - vDynamicOffset, 1.0f) != 1)
        return 0;
    return 1;
}

// Runs for each draw that gets past fade and culling, in every pass, so a slot is asked for again
// until its material handle is valid. Draws out of sight ask for nothing.
Result CEngine_SortRenderer::_RequestMaterials(CGraphics_System* lpSystem, CRenderObject& kObject,
                                               CGraphics_Model* lpModel)
{
    CEngine_EntityManager::CEM_Entity_Mesh* lpMesh = kObject.lpMesh;
    // The set index comes from the mesh and may lie past the sets of the model that was loaded;
    // such a mesh requests no materials.
    if (lpMesh->dwMaterialSet >= lpModel->GetNumMaterialSets() || !lpSystem->GetMaterialManager())
        return Res_Ok;
    CGraphics_Model::CMaterialList* lpSet = lpModel->GetMaterialSet(lpMesh->dwMaterialSet);
    for (unsigned long i = 0; lpSet && i < lpSet->kMaterials.GetNumItems(); ++i)
    {
        CGraphics_Model::SMaterial* lpSlot = lpSet->kMaterials[i];
        if (lpSlot->kMaterial.IsValid() || CompareStrings(lpSlot->kPath.Get(), L"unknown"))
            continue;
        lpSystem->GetMaterialManager()->CreateResource(lpSlot->kMaterial, lpSlot->kPath.Get(), 0x41,
                                                       lpMesh->wStreamingPriority | 0x4000);
    }
    return Res_Ok;
}

// Prepares the shared record once per pass; _FillDraw then replaces only the fields that differ
// from draw to draw.
Result CEngine_SortRenderer::_FillFromScene(SSceneRenderData* lpScene)
{
    CEngine_ModelRenderer::SModelRenderDataEx& d = sRenderData;
    CEngine_ModelRenderer::SLighting& l = d.kLighting;
    FillRenderDataFromScene(d, lpScene);
    d.kOptimizationData.kSectorPosition = vDynamicOffset;
    d.kOptimizationData.InvalidateCachedRegisters();
    // Cleared so that Render can tell at the end of the pass whether a vertex buffer was put into
    // the record meanwhile and has to be ended.
    d.kVBRenderData.lpVertexBuffer = nullptr;
    // Saved after the scene has filled the record, so these are the scene's colours. Coloured
    // object mode overwrites entry 0 for each draw.
    for (int i = 0; i < 4; ++i)
        akSavedColors[i] = l.kDiffuseColor[i];
    return Res_Ok;
}

// Leaves pointers into the draw, its mesh and vsModel in the shared record. They hold good only
// until the next draw is filled in, so the submit must follow directly.
Result CEngine_SortRenderer::_FillDraw(CRenderObject& kObject, SSceneRenderData* lpScene, const CMath_Matrix4x4& mModel,
                                       float fAlpha)
{
    CEngine_EntityManager::CEM_Entity_Mesh* lpMesh = kObject.lpMesh;
    CEngine_ModelRenderer::SModelRenderDataEx& d = sRenderData;
    // The scaled axes go into a member, not a local, because the record keeps a pointer to them
    // after this method returns. The draw's own vector space stays unscaled.
    vsModel = kObject.vsObject;
    vsModel.kRight = vsModel.kRight * lpMesh->vScale.x;
    vsModel.kUp = vsModel.kUp * lpMesh->vScale.y;
    vsModel.kFront = vsModel.kFront * lpMesh->vScale.z;
    d.lpVectorSpace = &vsModel;
    d.kMaterialData.dwMaterialSet = lpMesh->dwMaterialSet;
    d.kMaterialData.lpOverrideMaterial = SceneOverrideMaterial(lpScene);
    d.kMaterialData.lpSlotMask = lpMesh->bMaterialVisible;
    d.kMaterialData.dwSlotMaskLength = CEngine_EntityManager::CEM_Entity_Mesh::NumMaterialSlots;
    // The cast reads the mesh's colours as vectors, which relies on the size check at the top of
    // the file.
    d.kMaterialData.lpColorMultipliers = reinterpret_cast<CMath_Vector4*>(lpMesh->clMaterialColor);
    d.kMaterialData.dwNumColorMultipliers = CEngine_EntityManager::CEM_Entity_Mesh::NumMaterialSlots;
    d.kMaterialData.fAlpha = fAlpha;
    // The record gets this draw's state blocks, replacing those of the draw before; _Submit
    // carries changes back to the draw.
    CopyBlocks(d.kOptimizationData.lpStateBlocks, kObject.apCached);
    d.kOptimizationData.dwUseStateBlocks = 0;
    // The per-draw transforms travel as three row tables; the model matrix is
    // then the identity.
    int bRows = kObject.dwNumTransforms != 0;
    d.kMaterialData.lpReserved[0] = bRows ? kObject.avTransformRow0 : nullptr;
    d.kMaterialData.lpReserved[1] = bRows ? kObject.avTransformRow1 : nullptr;
    d.kMaterialData.lpReserved[2] = bRows ? kObject.avTransformRow2 : nullptr;
    d.kModelMatrix = bRows ? MatrixIdentity() : mModel;
    return Res_Ok;
}

// Expects the record to be filled for this very draw.
Result CEngine_SortRenderer::_Submit(CRenderObject& kObject, CGraphics_Model* lpModel, SSceneRenderData* lpScene,
                                     DWORD dwCode)
{
    // In coloured object mode the model renderer is not called, yet the draw is still counted and
    // stamped as drawn.
    if (bRenderColoredObjects != 1)
        CEngine_ModelRenderer::RenderModelEx(lpModel, &sRenderData, SceneTime(lpScene), dwCode);
    ++dwNumRenderedModels;
    // This stamp is what makes a later back to front pass in the same frame pass the draw over.
    kObject.qwDrawnFrame = qwFrame;
    // Written only when the model renderer changed them: the draw's lines
    // stay clean otherwise.
    if (!SameBlocks(kObject.apCached, sRenderData.kOptimizationData.lpStateBlocks))
        CopyBlocks(kObject.apCached, sRenderData.kOptimizationData.lpStateBlocks);
    return Res_Ok;
}

// The way for draws whose model or visibility has not been settled: it asks for a missing model or
// hands a loaded one on with culling switched on.
Result CEngine_SortRenderer::_Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, RenderNode* lpNode,
                                     int bBackToFront, DWORD)
{
    CRenderObject& kObject = *lpNode;
    CEngine_EntityManager::CEM_Entity_Mesh* lpMesh = kObject.lpMesh;
    if (!lpMesh)
        return Res_Error;
    CGraphics_Model* lpModel = lpMesh->hModel;
    if (!lpModel)
    {
        // The request may complete later, so this pass draws nothing for the mesh. A later pass
        // finds the model in the handle and goes on from there.
        if (_RequestModel(kObject, lpScene) && lpSystem->GetModelManager())
            lpSystem->GetModelManager()->CreateResourceHandleObject(lpMesh->hModel, 0xC1, lpMesh->wStreamingPriority);
        return Res_Ok;
    }
    return _RenderLoaded(lpSystem, lpScene, lpNode, lpModel, bBackToFront, 1);
}

// The tests run from cheap to costly: stamp, fade, sphere, and only then matrices, material
// requests and the record. bCull is 0 when _TestEntry has already tested the sphere.
Result CEngine_SortRenderer::_RenderLoaded(CGraphics_System* lpSystem, SSceneRenderData* lpScene, RenderNode* lpNode,
                                           CGraphics_Model* lpModel, int bBackToFront, int bCull)
{
    CRenderObject& kObject = *lpNode;
    ++dwNumProcessedModels;
    // Drawn already in this frame: back to front has nothing left to do but
    // the debug drawings.
    const int bDebug = bRenderBoundingSpheres == 1 || bRenderBoundingBoxes == 1;
    // The stamp is looked at only going back to front. With debug drawings on, a draw already
    // submitted goes on, so that its shapes are still made further down.
    if (bBackToFront && kObject.qwDrawnFrame == qwFrame && !bDebug)
        return Res_Ok;

    const int bStatic = IsStatic(kObject.dwFlags) && gbEditor != 1;
    float fAlpha = _FadeAlpha(kObject, lpScene);
    // Too faint to show: at full opacity a new model is skipped for about its first 10
    // milliseconds. It also keeps such draws from requesting materials.
    if (fAlpha < 0.01f)
        return Res_Ok;
    if (bCull && !_SphereSeen(SceneCamera(lpScene), kObject.vCenter, kObject.dwFlags, lpModel))
        return Res_Ok;
    // The offset is multiplied in last, after the scene's and the draw's own transforms, so it
    // shifts the draw in the outer space and is not turned or scaled by them.
    CMath_Matrix4x4 mModel = Product(lpScene->kModelMatrix, kObject.mWorld);
    if (bStatic && (vDynamicOffset.x != 0.0f || vDynamicOffset.y != 0.0f || vDynamicOffset.z != 0.0f))
        mModel = Product(mModel, MatrixTranslate(vDynamicOffset * -1.0f));

    _RequestMaterials(lpSystem, kObject, lpModel);
    _FillDraw(kObject, lpScene, mModel, fAlpha);
    if (!bBackToFront)
    {
        // A draw still fading in, say at alpha 0.5, is not submitted here and gets no stamp, which
        // leaves it to the back to front pass.
        if (fAlpha > 0.999f)
            _Submit(kObject, lpModel, lpScene, 2);
        return Res_Ok;
    }
    // Needed although the stamp was tested above: with debug drawings on, that early return does
    // not happen, and the draw would be submitted twice.
    if (kObject.qwDrawnFrame != qwFrame)
        _Submit(kObject, lpModel, lpScene, 6);
    if (bDebug)
        _RenderDebug(lpSystem, kObject, lpModel, lpScene);
    return Res_Ok;
}

Result CEngine_SortRenderer::_RenderOne(CGraphics_System* lpSystem, SSceneRenderData* lpScene, RenderNode* lpNode,
                                        int bBackToFront, DWORD dwPassFlags)
{
    if (bIgnoreShadowCasters == 1 && (lpNode->dwFlags & Draw_ShadowCaster))
        return Res_Ok;
    // Render puts the scene's colour back after the whole pass, so each draw may simply overwrite
    // the one before.
    if (bRenderColoredObjects == 1)
        sRenderData.kLighting.kDiffuseColor[0] =
            CMath_Vector4(lpNode->clRandom.r, lpNode->clRandom.g, lpNode->clRandom.b, 1.0f);
    if (_PassAccepts(*lpNode, dwPassFlags))
        _Render(lpSystem, lpScene, lpNode, bBackToFront, dwPassFlags);
    return Res_Ok;
}

// Walks a chain from its head without prior sifting; Render uses it for cached draws while
// clipping is off. The chain must not change during the walk.
Result CEngine_SortRenderer::_RenderChain(CGraphics_System* lpSystem, SSceneRenderData* lpScene, RenderNode* lpNode,
                                          int bBackToFront, DWORD dwPassFlags)
{
    for (; lpNode; lpNode = lpNode->lpNext)
        _RenderOne(lpSystem, lpScene, lpNode, bBackToFront, dwPassFlags);
    return Res_Ok;
}

void CEngine_SortRenderer::_Prefetch(const RenderNode* lpNode, int bLastFieldsOnly)
{
    // dwFlags is the last field of the run, so its address marks the last cache line to ask for.
    const char* lpLast = reinterpret_cast<const char*>(&lpNode->dwFlags);
    if (bLastFieldsOnly)
    {
        __builtin_prefetch(lpLast, 1);
        return;
    }
    // apCached starts on a 64 byte boundary, so each step lands on the start of a line and the
    // last one taken is the line holding dwFlags. Moving the fields or dropping the alignment
    // breaks this. The second argument asks for the lines for writing, since the stamps are
    // updated.
    for (const char* p = reinterpret_cast<const char*>(lpNode->apCached); p <= lpLast; p += 64)
        __builtin_prefetch(p, 1);
}

int CEngine_SortRenderer::_TestEntry(const SDrawEntry& kEntry, CGraphics_Camera* lpCamera, int bBackToFront,
                                     DWORD dwPassFlags)
{
    if (!_FlagsAccept(kEntry.dwFlags, dwPassFlags) || !kEntry.lpMesh)
        return 0;
    CGraphics_Model* lpModel = kEntry.lpMesh->hModel;
    // Without a model there is no radius to test; _Render has to decide about the request. Nothing
    // is counted on this way.
    if (!lpModel)
        return 2;
    // Drawn in this frame (back to front then only counts it, unless it has
    // debug drawings to make), or not seen: counted as processed, no further.
    const int bDebug = bRenderBoundingSpheres == 1 || bRenderBoundingBoxes == 1;
    const int bDrawn = bBackToFront && !bDebug && kEntry.qwDrawnFrame == qwFrame;
    if (!bDrawn && _SphereSeen(lpCamera, kEntry.vCenter, kEntry.dwFlags, lpModel))
        return 1;
    // Counted here only when the entry stops here; a draw that goes on is counted in
    // _RenderLoaded, so neither is counted twice.
    ++dwNumProcessedModels;
    return 0;
}

// Works in two loops over the same order, so the draws left are submitted just as the chain would
// have them. Pointers to the entries are kept between the loops, so kEntries must not grow during
// the pass.
Result CEngine_SortRenderer::_RenderEntries(CGraphics_System* lpSystem, SSceneRenderData* lpScene,
                                            TArray<SDrawEntry>& kEntries, const TArray<unsigned long>* lpIndices,
                                            int bBackToFront, DWORD dwPassFlags)
{
    const unsigned long n = lpIndices ? lpIndices->GetNumItems() : kEntries.GetNumItems();
    aSurvivors.Reset();
    // Room is made for the case that every entry is left, which lets the first loop write without
    // checks. If the room cannot be had, the bucket is not drawn, but the result is still Res_Ok.
    if (!n || aSurvivors.AddMultiple(n) != Res_Ok)
        return Res_Ok;
    // First the packed entries alone, in drawing order: what the flags or the
    // camera turn away is settled without reading the draw.
    CGraphics_Camera* lpCamera = SceneCamera(lpScene);
    SDrawEntry* lpEntries = kEntries.GetData();
    const unsigned long* lpOrder = lpIndices ? lpIndices->GetData() : nullptr;
    SSurvivor* lpOut = aSurvivors.GetData();
    unsigned long dwLeft = 0;
    for (unsigned long i = 0; i < n; ++i)
    {
        // The seen entries of a bucket lie apart: a later one is asked for.
        if (lpOrder && i + 16 < n)
            __builtin_prefetch(&lpEntries[lpOrder[i + 16]]);
        // Entries lie oldest first, so without indices they are read from the end: for n = 3 the
        // order is 2, 1, 0. The index lists are already newest first and are read forwards.
        SDrawEntry& kEntry = lpEntries[lpOrder ? lpOrder[i] : n - 1 - i];
        if (const int dWay = _TestEntry(kEntry, lpCamera, bBackToFront, dwPassFlags))
            lpOut[dwLeft++] = SSurvivor{&kEntry, dWay == 1};
    }
    // Then the draws left, in the same order. They lie apart in memory: a
    // later one's fields are asked for while this one is drawn.
    const unsigned long dwAhead = 6;
    for (unsigned long i = 0; i < dwLeft; ++i)
    {
        if (i + dwAhead < dwLeft)
            _Prefetch(lpOut[i + dwAhead].lpEntry->lpNode, 0);
        RenderNode* lpNode = lpOut[i].lpEntry->lpNode;
        // Must come before _RenderOne, whose pass test refuses a cached draw without this frame's
        // stamp while clipping is on.
        if (lpNode->dwFlags & Draw_Cached)
            lpNode->qwVisibleFrame = qwFrame;
        if (!lpOut[i].bSeen)
            _RenderOne(lpSystem, lpScene, lpNode, bBackToFront, dwPassFlags);
        else
        {
            if (bRenderColoredObjects == 1)
                sRenderData.kLighting.kDiffuseColor[0] =
                    CMath_Vector4(lpNode->clRandom.r, lpNode->clRandom.g, lpNode->clRandom.b, 1.0f);
            // The flags and the sphere were settled in the first loop, so this way skips
            // _PassAccepts and culls no second time.
            _RenderLoaded(lpSystem, lpScene, lpNode, lpNode->lpMesh->hModel, bBackToFront, 0);
        }
        // Keeps the packed stamp equal to the draw's own, so the next back to front pass can pass
        // over the entry without reading the draw. A draw that was not submitted hands back its
        // older stamp.
        lpOut[i].lpEntry->qwDrawnFrame = lpNode->qwDrawnFrame;
    }
    aSurvivors.Reset();
    return Res_Ok;
}

// All other forms of Render end up here. Cached draws of all buckets come before the frame draws
// of any, so the distance order holds within each of the two kinds, not across them.
Result CEngine_SortRenderer::Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, DWORD dwLayer,
                                    int bBackToFront, DWORD dwPassFlags, int bUseStandardVB)
{
    if (!lpSystem || !lpScene || dwLayer >= aLayers.GetNumItems())
        return Res_Error;
    _FillFromScene(lpScene);
    // Read once, so that all draws of the pass fade by the same clock.
    dwPassTime = Sys_GetTimerMilliseconds();
    // Nothing but the record has been filled at this point, so a failure needs no clearing up.
    if (bUseStandardVB == 1 && lpSystem->BeginStandardVBRendering() != 1)
        return Res_Error;
    CRenderLayer* lpLayer = aLayers[dwLayer];
    // While clipping is on, a cached draw is drawn only when CreatePVS found
    // it in a seen cell in this frame: the cell lists hold exactly those, in
    // the order of the cached chains. Without a visible set in this frame no
    // cached draw is drawn.
    const int bVisibleLists = bClipping == 1;
    const int bVisibleNow = lpLayer->qwVisibleFrame == qwFrame;
    for (int dList = 0; dList < 2; ++dList)
        for (int k = 0; k < NumBuckets; ++k)
        {
            // Bucket 0 holds the nearest draws. Front to back runs 0 to 9, back to front 9 to 0.
            const int iBucket = bBackToFront ? NumBuckets - 1 - k : k;
            CRenderLayer::SBucket& kBucket = lpLayer->aBuckets[iBucket];
            if (dList == 1)
                _RenderEntries(lpSystem, lpScene, lpLayer->aFrameDraws[iBucket], nullptr, bBackToFront, dwPassFlags);
            else if (!bVisibleLists)
                _RenderChain(lpSystem, lpScene, kBucket.lpCached, bBackToFront, dwPassFlags);
            else if (bVisibleNow)
                _RenderEntries(lpSystem, lpScene, lpLayer->aGridDraws[iBucket], &lpLayer->aVisible[iBucket],
                               bBackToFront, dwPassFlags);
        }
    if (bUseStandardVB == 1)
        lpSystem->EndStandardVBRendering();
    // _FillFromScene had set this to null, so a buffer found here was set during the pass. It is
    // ended once and dropped, so that the record does not keep it.
    if (sRenderData.kVBRenderData.lpVertexBuffer)
    {
        sRenderData.kVBRenderData.lpVertexBuffer->End();
        sRenderData.kVBRenderData.lpVertexBuffer = nullptr;
    }
    // Takes back the colour that coloured object mode may have left in the record.
    for (int i = 0; i < 4; ++i)
        sRenderData.kLighting.kDiffuseColor[i] = akSavedColors[i];
    return Res_Ok;
}

Result CEngine_SortRenderer::Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, DWORD dwLayer,
                                    int bBackToFront, DWORD dwPassFlags)
{
    return Render(lpSystem, lpScene, dwLayer, bBackToFront, dwPassFlags, 1);
}

Result CEngine_SortRenderer::Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, DWORD dwLayer)
{
    // Pass flags 3 take cached and dynamic draws alike. A failure of the first pass is returned
    // and the second is not tried.
    Result r = Render(lpSystem, lpScene, dwLayer, 1, 3, 1);
    if (r != Res_Ok)
        return r;
    return Render(lpSystem, lpScene, dwLayer, 0, 3, 1);
}

Result CEngine_SortRenderer::Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, int bBackToFront,
                                    DWORD dwPassFlags)
{
    // The results of the single layers are dropped: one that fails does not stop the others, and
    // the caller gets Res_Ok in any case.
    for (DWORD i = 0; i < aLayers.GetNumItems(); ++i)
        Render(lpSystem, lpScene, i, bBackToFront, dwPassFlags, 1);
    return Res_Ok;
}

Result CEngine_SortRenderer::Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene, int bBackToFront)
{
    return Render(lpSystem, lpScene, bBackToFront, 3);
}

Result CEngine_SortRenderer::Render(CGraphics_System* lpSystem, SSceneRenderData* lpScene)
{
    // Each layer gets both of its passes before the next layer starts, unlike the forms that take
    // a direction.
    for (DWORD i = 0; i < aLayers.GetNumItems(); ++i)
        Render(lpSystem, lpScene, i);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Debug drawings
// ---------------------------------------------------------------------------
Result CEngine_SortRenderer::_RenderDebug(CGraphics_System* lpSystem, CRenderObject& kObject, CGraphics_Model* lpModel,
                                          SSceneRenderData* lpScene)
{
    CGraphics_PrimitiveRenderer* lpPrimitives = lpSystem->GetPrimitiveRenderer();
    CGraphics_Camera* lpCamera = SceneCamera(lpScene);
    if (!lpPrimitives || !lpCamera || lpPrimitives->Begin() != Res_Ok)
        return Res_Error;
    lpPrimitives->SetDefaultTexture();
    const CMath_Matrix4x4& mCamera = lpCamera->GetCameraMatrix();
    // The matrix is laid out in rows: elements 0 to 10 hold the three axes and 12 to 14 the
    // position. Transforms therefore multiply from left to right, with the camera last.
    const float* m = kObject.mFull.f;
    CMath_Vector3 vO(m[12], m[13], m[14]);
    CMath_Vector3 akAxes[3] = {CMath_Vector3(m[0], m[1], m[2]), CMath_Vector3(m[4], m[5], m[6]),
                               CMath_Vector3(m[8], m[9], m[10])};
    // The cone stands along y, so the middle turn is the identity and the outer two swing it onto
    // x and z by a quarter turn, matching red, green and blue below.
    const CMath_Matrix4x4 akTurns[3] = {MatrixRotateZ(-Pi * 0.5f), MatrixIdentity(), MatrixRotateX(Pi * 0.5f)};
    const CMath_Color akAxisColors[3] = {CMath_Color(1.0f, 0.0f, 0.0f, 1.0f), CMath_Color(0.0f, 1.0f, 0.0f, 1.0f),
                                         CMath_Color(0.0f, 0.0f, 1.0f, 1.0f)};
    for (int i = 0; i < 3; ++i)
    {
        CMath_Matrix4x4 mCone = MatrixScale(0.1f, 1.15f, 0.1f) * akTurns[i] *
                                MatrixTranslate(vO + Normalize(akAxes[i]) * 0.1f) * mCamera;
        lpPrimitives->Render(CGraphics_PrimitiveRenderer::Primitive_Cone, mCone, akAxisColors[i]);
    }
    if (bRenderBoundingSpheres == 1)
        lpPrimitives->Render(CGraphics_PrimitiveRenderer::Primitive_Sphere,
                             MatrixScale(lpModel->GetRadius()) * MatrixTranslate(kObject.vCenter) * mCamera,
                             kObject.clRandom);
    if (bRenderBoundingBoxes == 1)
    {
        const CMath_AABB& kBox = kObject.lpMesh->aabbBox;
        const CMath_Color clMarker(1.0f, 0.5f, 0.0f, 1.0f), clFill(1.0f, 0.0f, 0.0f, 0.25f);
        for (unsigned long i = 0; i < 8; ++i)
        {
            // The box is kept in object space; taking each corner through mFull shows the oriented
            // box, not one aligned to the world.
            CMath_Vector3 vCorner = PushInMatrix(kBox.GetVertex(i), kObject.mFull);
            lpPrimitives->Render(CGraphics_PrimitiveRenderer::Primitive_Box,
                                 MatrixScale(0.05f) * MatrixTranslate(vCorner) * mCamera, clMarker);
        }
        CMath_Vector3 vSize = kBox.kMaximum - kBox.kMinimum;
        // The solid box spans -1..1, the wire box 0..1.
        CMath_Matrix4x4 mFill = MatrixTranslate(1.0f, 1.0f, 1.0f) * MatrixScale(0.5f) * MatrixScale(vSize) *
                                MatrixTranslate(kBox.kMinimum) * kObject.mFull * mCamera;
        CMath_Matrix4x4 mWire = MatrixScale(vSize) * MatrixTranslate(kBox.kMinimum) * kObject.mFull * mCamera;
        lpPrimitives->Render(CGraphics_PrimitiveRenderer::Primitive_Box, mFill, clFill);
        lpPrimitives->Render(CGraphics_PrimitiveRenderer::Primitive_LineBox, mWire, clMarker);
    }
    return lpPrimitives->End();
}

// Fill and wire frame of a box under a transform, drawn with the camera.
static void DrawBox(CGraphics_PrimitiveRenderer* lpPrimitives, const CMath_AABB& kBox, const CMath_Matrix4x4& mPlace,
                    const CMath_Color& clFill, const CMath_Color& clWire)
{
    CMath_Vector3 vSize = kBox.kMaximum - kBox.kMinimum;
    // mPlace has to contain the camera matrix already, as nothing is multiplied in after it.
    CMath_Matrix4x4 mWire = MatrixScale(vSize) * MatrixTranslate(kBox.kMinimum) * mPlace;
    // The solid box spans -1..1, the wire box 0..1.
    CMath_Matrix4x4 mFill = MatrixTranslate(1.0f, 1.0f, 1.0f) * MatrixScale(0.5f) * mWire;
    lpPrimitives->Render(CGraphics_PrimitiveRenderer::Primitive_Box, mFill, clFill);
    lpPrimitives->Render(CGraphics_PrimitiveRenderer::Primitive_LineBox, mWire, clWire);
}

// On Res_Ok the primitive renderer has been begun and the caller must call its End; on Res_Error
// the caller must not draw.
Result CEngine_SortRenderer::_BeginBoxes(CGraphics_System* lpSystem, CGraphics_Texture* lpTexture)
{
    CGraphics_PrimitiveRenderer* lpPrimitives = lpSystem->GetPrimitiveRenderer();
    if (!lpPrimitives || lpPrimitives->Begin() != Res_Ok)
        return Res_Error;
    // Without a texture the shapes are drawn in their plain colours.
    if (lpTexture && lpTexture->GetTexture())
        lpPrimitives->SetTexture(lpTexture->GetTexture());
    else
        lpPrimitives->SetDefaultTexture();
    if (IDirect3DDevice9* lpDevice = lpSystem->GetDevice())
    {
        // Depth is tested but not written: the scene hides boxes behind it, while the translucent
        // fills do not hide each other. The states are set after Begin and are not put back here.
        lpDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        lpDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    }
    return Res_Ok;
}

Result CEngine_SortRenderer::RenderClipBoxes(CGraphics_System* lpSystem, SSceneRenderData* lpScene,
                                             TResourceManager<CGraphics_Texture>::THandleR hTexture)
{
    // Switched off gives Res_Error, whereas a missing system or camera gives Res_Ok without
    // drawing.
    if (bRenderClipBoxHierarchy == 0)
        return Res_Error;
    CGraphics_Camera* lpCamera = lpScene ? SceneCamera(lpScene) : nullptr;
    if (!lpSystem || !lpCamera || _BeginBoxes(lpSystem, hTexture) != Res_Ok)
        return Res_Ok;
    // Level 1 picks the 100 fine boxes, filled in yellow; any other level picks the 25 coarse
    // ones, filled in green.
    const int bFine = dwActiveClipBoxLevel == 1;
    CSAABB* lpBoxes = bFine ? aFineBoxes : aCoarseBoxes;
    const int dCount = bFine ? FineCells * FineCells : CoarseCells * CoarseCells;
    const CMath_Color clFill = bFine ? CMath_Color(1.0f, 1.0f, 0.25f, 0.25f) : CMath_Color(0.25f, 1.0f, 0.25f, 0.25f);
    CGraphics_PrimitiveRenderer* lpPrimitives = lpSystem->GetPrimitiveRenderer();
    // The clip boxes are bounds in world space already, so the camera matrix is the only transform
    // they need.
    for (int i = 0; i < dCount; ++i)
        DrawBox(lpPrimitives, lpBoxes[i].aabbClip, lpCamera->GetCameraMatrix(), clFill,
                CMath_Color(0.0f, 1.0f, 0.0f, 1.0f));
    hTexture.Destroy();
    return lpPrimitives->End();
}

Result CEngine_SortRenderer::RenderObjectClipBoxes(CGraphics_System* lpSystem, SSceneRenderData* lpScene,
                                                   TResourceManager<CGraphics_Texture>::THandleR hTexture)
{
    if (!lpSystem)
        return Res_Error;
    CGraphics_Camera* lpCamera = lpScene ? SceneCamera(lpScene) : nullptr;
    if (!lpCamera || _BeginBoxes(lpSystem, hTexture) != Res_Ok)
        return Res_Ok;
    CGraphics_PrimitiveRenderer* lpPrimitives = lpSystem->GetPrimitiveRenderer();
    for (unsigned long l = 0; l < aLayers.GetNumItems(); ++l)
        for (CRenderLayer::SBucket& kBucket : aLayers[l]->aBuckets)
            for (int dList = 0; dList < 2; ++dList)
                for (RenderNode* lpNode = dList == 0 ? kBucket.lpCached : kBucket.lpFrame; lpNode;
                     lpNode = lpNode->lpNext)
                {
                    if (!(lpNode->dwFlags & Draw_Dynamic) || !lpNode->lpMesh || !lpNode->lpMesh->IsModelLoaded())
                        continue;
                    // Unlike the grid's boxes, the mesh's box is in object space, so the draw's
                    // full matrix goes before the camera's.
                    DrawBox(lpPrimitives, lpNode->lpMesh->aabbBox, lpNode->mFull * lpCamera->GetCameraMatrix(),
                            CMath_Color(1.0f, 0.0f, 0.0f, 0.25f), CMath_Color(1.0f, 0.5f, 0.0f, 1.0f));
                }
    hTexture.Destroy();
    return lpPrimitives->End();
}
