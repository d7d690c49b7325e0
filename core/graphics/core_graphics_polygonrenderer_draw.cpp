// The polygon renderer's draws: the render record filled from the scene and
// the object, then the model renderer in raw mode with the object's buffers.
#include "core_graphics_polygonrenderer.h"

#include "core_graphics_system.h"

#include <cstring>

// Turns a scene record and an object into model renderer calls. FillRecord writes both into the
// shared kRenderData, the entry point adds its material, shader values and range, and
// RenderModelEx then draws from the record with no model given. The index buffer travels outside
// the record, so it is set on the device before that call and taken off after it. A draw list sets
// it once for its whole loop; the other draws go through DrawBound. As the record is shared,
// another draw between BeginSubObjectRendering and its last RenderSubObject replaces what Begin
// filled in.
typedef CEngine_ModelRenderer MR;

// Neither pointer is tested here, so callers check both first. The range, override material and
// multisampling flag are reset below, so a caller sets its own after this call; set earlier, they
// would be lost.
void CGraphics_PolygonRenderer::FillRecord(const SSceneRenderData* s, CRenderableObject* lpObject, int bFull)
{
    MR::SModelRenderDataEx& r = kRenderData;
    r.lpCamera = s->lpCamera;
    r.kModelMatrix = s->kModelMatrix;
    r.lpEnvironment = s->lpEnvironment;
    r.lpTexture4 = s->lpTexture4;
    r.dwWireframe = s->dwWireframe;
    r.dwRenderMode = s->dwRenderMode;
    MR::SLighting& l = r.kLighting;
    std::memcpy(l.fFogColor, s->fFogColor, sizeof(l.fFogColor));
    l.fFogStart = s->fFogStart;
    l.fFogEnd = s->fFogEnd;
    l.fReserved = s->fFogReserved;
    l.kFogVerticalData = s->kFogVerticalData;
    l.kDiffuseDirection = s->kDiffuseDirection;
    for (int i = 0; i < 4; ++i)
        l.kDiffuseColor[i] = CMath_Vector4(s->kDiffuseColor[i].x, s->kDiffuseColor[i].y, s->kDiffuseColor[i].z, 1.0f);
    l.kAmbientColor = s->kAmbientColor;
    l.kSpecularColor = s->kSpecularColor;
    l.lpLightingTexture = s->lpTexture4;
    r.kShadowRendering.lpShadowMap = s->lpShadowMap;
    r.kShadowRendering.lpShadowCamera = s->lpShadowCamera;
    r.kUserData.lpUserData = s->lpUserData;
    r.kUserData.lpRenderCallback = s->lpRenderCallback;
    for (int i = 0; i < 4; ++i)
        r.kAdditionalTextures.lpTextures[i] = s->lpAdditionalTextures[i];
    if (bFull)
    {
        std::memcpy(l.kPointLightPosition, s->kPointLightPosition, sizeof(l.kPointLightPosition));
        std::memcpy(l.kPointLightColor, s->kPointLightColor, sizeof(l.kPointLightColor));
        std::memcpy(l.kPointLightAttenuation, s->kPointLightAttenuation, sizeof(l.kPointLightAttenuation));
        l.dwPointLightsSet = 1;
        r.kUserData.lpDrawCallback = s->lpDrawCallback;
        // Scene textures 4 to 7 go to slots 8 to 11, so entry 5 lands in slot 9. Slots 4 to 7 are
        // not written here.
        for (int i = 0; i < 4; ++i)
            r.kAdditionalTextures.lpTextures[8 + i] = s->lpAdditionalTextures[4 + i];
    }
    r.lpVectorSpace = &kIdentitySpace;
    r.kVBRenderData.lpVertexBuffer = &lpObject->kVertexBuffer;
    r.kVBRenderData.dwFirstVertex = lpObject->dwFirstVertex;
    // The default range is the whole object from index 0; draw-list and sub-object draws replace
    // the start and count for each range.
    r.kVBRenderData.dwNumTriangles = lpObject->dwPrimitives;
    r.kVBRenderData.dwStartIndex = 0;
    r.kVBRenderData.dwIndexed = 1;
    r.kMaterialData.dwMaterialSet = 0;
    r.kMaterialData.lpOverrideMaterial = nullptr;
    r.kMaterialData.lpSlotMask = nullptr;
    r.kMaterialData.dwSlotMaskLength = MR::NumSlots;
    r.kMaterialData.lpColorMultipliers = nullptr;
    r.kMaterialData.dwNumColorMultipliers = MR::NumSlots;
    r.kOptimizationData.dwVertexBufferSet = 0;
    r.kOptimizationData.dwNoMultiSampling = 0;
    r.kOptimizationData.lpReserved[0] = r.kOptimizationData.lpReserved[1] = nullptr;
}

// RenderSubObject does not call this, so the caches carry over from one range to the next after
// the single reset in BeginSubObjectRendering.
void CGraphics_PolygonRenderer::ResetCaches()
{
    kRenderData.kOptimizationData.InvalidateCachedRegisters();
    std::memset(kRenderData.kOptimizationData.lpLastTextures, 0, sizeof(kRenderData.kOptimizationData.lpLastTextures));
}

// Only the first dwCount parameters change: after a draw with four values, a draw with two
// replaces kParams[0] and [1] and still uses the old [2] and [3].
void CGraphics_PolygonRenderer::SetShaderValues(const CMath_Vector4* lpValues, unsigned long dwCount)
{
    if (!lpValues || dwCount < 1 || dwCount > MR::NumParams)
        return;
    for (unsigned long i = 0; i < dwCount; ++i)
        kRenderData.kMaterialData.kParams[i] = lpValues[i];
}

Result CGraphics_PolygonRenderer::DrawBound(CRenderableObject* lpObject, float fTime)
{
    IDirect3DDevice9* d = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    IDirect3DIndexBuffer9* lpIndices = lpObject->kIndexBuffer.GetD3DIndexBuffer();
    if (!d || !lpIndices || FAILED(d->SetIndices(lpIndices)))
        return Res_Ok;
    MR::RenderModelEx(nullptr, &kRenderData, fTime, 6);
    // The device holds a reference to the index buffer it is set to; clearing it lets the object
    // release or replace that buffer later.
    d->SetIndices(nullptr);
    return Res_Ok;
}

Result CGraphics_PolygonRenderer::RenderObject(const SSceneRenderData* lpScene, CRenderableObject* lpObject,
                                               int dNoMultiSampling, const CMath_Vector4* lpShaderValues,
                                               unsigned long dwNumShaderValues)
{
    if (!lpScene || !lpObject || !m_lpGraphicsSystem || !lpObject->dwPrimitives || !lpObject->kMaterial.IsValid())
        return Res_Error;
    FillRecord(lpScene, lpObject, 1);
    ResetCaches();
    kRenderData.kMaterialData.lpOverrideMaterial = lpObject->kMaterial;
    kRenderData.kOptimizationData.dwNoMultiSampling = static_cast<DWORD>(dNoMultiSampling);
    SetShaderValues(lpShaderValues, dwNumShaderValues);
    return DrawBound(lpObject, lpScene->fTime);
}

Result CGraphics_PolygonRenderer::RenderObject(const SSceneRenderData* lpScene, unsigned long dwIndex)
{
    CRenderableObject* lpObject = kObjects.Get(dwIndex);
    if (!lpObject)
        return Res_Error;
    return RenderObject(lpScene, lpObject, 0, nullptr, 0);
}

// Ranges are not checked against the object's lists, so the caller keeps them inside. The start
// counts indices and the length counts triangles: the second of two quads added with AddQuad is
// dwStartIndex 6 with dwPrimitives 2, reading indices 6 to 11.
Result CGraphics_PolygonRenderer::RenderObject(const SSceneRenderData* lpScene, CRenderableObject* lpObject,
                                               const SDrawListData* lpList, unsigned long dwEntries,
                                               const CMath_Vector4* lpShaderValues, unsigned long dwNumShaderValues)
{
    if (!lpScene || !m_lpGraphicsSystem || !lpObject || !lpList)
        return Res_Error;
    FillRecord(lpScene, lpObject, 0);
    SetShaderValues(lpShaderValues, dwNumShaderValues);
    IDirect3DDevice9* d = m_lpGraphicsSystem->GetDevice();
    IDirect3DIndexBuffer9* lpIndices = lpObject->kIndexBuffer.GetD3DIndexBuffer();
    if (!d || !lpIndices || FAILED(d->SetIndices(lpIndices)))
        return Res_Ok;
    for (unsigned long i = 0; i < dwEntries; ++i)
    {
        const SDrawListData& e = lpList[i];
        if (!e.dwPrimitives)
            continue;
        kRenderData.kVBRenderData.dwStartIndex = e.dwStartIndex;
        kRenderData.kVBRenderData.dwNumTriangles = e.dwPrimitives;
        kRenderData.kMaterialData.lpOverrideMaterial = e.kMaterial;
        MR::RenderModelEx(nullptr, &kRenderData, lpScene->fTime, 6);
    }
    d->SetIndices(nullptr);
    return Res_Ok;
}

// Single results are dropped, so an object without primitives or material is passed over and the
// rest are still drawn.
Result CGraphics_PolygonRenderer::RenderAllObjects(const SSceneRenderData* lpScene)
{
    for (unsigned long i = 0; i < kObjects.GetNumItems(); ++i)
        RenderObject(lpScene, kObjects[i], 0, nullptr, 0);
    return Res_Ok;
}

// Shader values from kSub apply to the ranges that follow until a RenderSubObject call passes its
// own, which then stay for later ranges too.
Result CGraphics_PolygonRenderer::BeginSubObjectRendering(const SSceneRenderData* lpScene, SSubObjectRenderData& kSub)
{
    if (!lpScene || !kSub.lpObject || !m_lpGraphicsSystem || !kSub.lpObject->dwPrimitives)
        return Res_Error;
    FillRecord(lpScene, kSub.lpObject, 0);
    ResetCaches();
    SetShaderValues(kSub.lpShaderValues, kSub.dwNumShaderValues);
    return Res_Ok;
}

// The vertex buffer, camera and lighting are those BeginSubObjectRendering stored, while the index
// buffer comes from kSub.lpObject, so kSub must name the same object in both calls. Of lpScene
// only the time is read here.
Result CGraphics_PolygonRenderer::RenderSubObject(const SSceneRenderData* lpScene, SSubObjectRenderData& kSub,
                                                  MaterialRef kMaterial, unsigned long dwStartIndex,
                                                  unsigned long dwPrimitives, const CMath_Vector4* lpShaderValues,
                                                  unsigned long dwNumShaderValues)
{
    if (!lpScene || !kSub.lpObject)
        return Res_Ok;
    kRenderData.kMaterialData.lpOverrideMaterial = kMaterial;
    kRenderData.kOptimizationData.dwNoMultiSampling = static_cast<DWORD>(kSub.dNoMultiSampling);
    kRenderData.kVBRenderData.dwStartIndex = dwStartIndex;
    kRenderData.kVBRenderData.dwNumTriangles = dwPrimitives;
    SetShaderValues(lpShaderValues, dwNumShaderValues);
    DrawBound(kSub.lpObject, lpScene->fTime);
    // The handle passed by value ends with this call, so the record must not keep its material.
    kRenderData.kMaterialData.lpOverrideMaterial = nullptr;
    return Res_Ok;
}
