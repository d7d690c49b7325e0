// RenderModelEx: models and raw vertex buffers with lighting, shadows, fog,
// user callbacks and per-slot state blocks, one draw call per group.
#include "core_graphics_modelrenderer.h"

#include "core_graphics_camera.h"
#include "core_graphics_model.h"
#include "core_graphics_modelrenderer_constants.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_graphics_vertexbuffer.h"

namespace
{
typedef CEngine_ModelRenderer MR;

// Remembers the texture for its sampler and sets it only when the device's
// current one differs or cannot be read. While a state block is recorded the
// texture is always set, so that the block holds it.
void BindCompared(const CModelConstants& c, MR::SOptimizationData& o, unsigned long dwConstant,
                  IDirect3DBaseTexture9* lpTexture, int bRecording)
{
    // The sampler index comes from the shader's table, so one constant can land on different
    // samplers in different materials. An undeclared sampler ends the call before anything is
    // remembered.
    const int s = c.Sampler(dwConstant);
    CGraphics_System* lpSystem = c.Material()->GetGraphicsSystem();
    IDirect3DDevice9* d = lpSystem ? lpSystem->GetDevice() : nullptr;
    if (s < 0 || !d)
        return;
    // Stored even when the bind below turns out to be unnecessary. The bound check protects the
    // fixed array, and the pointer is kept without taking a reference.
    if (s < MR::NumSamplers)
        o.lpLastTextures[s] = lpTexture;
    IDirect3DBaseTexture9* lpCurrent = nullptr;
    if (!bRecording && SUCCEEDED(d->GetTexture(static_cast<DWORD>(s), &lpCurrent)))
    {
        // GetTexture adds a reference to what it returns, so it must be given back or each
        // comparison would leak one. Afterwards the pointer is only compared, not dereferenced.
        if (lpCurrent)
            lpCurrent->Release();
        // Two nulls also count as equal, so clearing a sampler that is already empty makes no
        // device call.
        if (lpCurrent == lpTexture)
            return;
    }
    d->SetTexture(static_cast<DWORD>(s), lpTexture);
    ++MR::GlobalRenderData.dwNumTextures;
}

// Step 2 of a group: the textures that the data gives.
void BindDataTextures(const CModelConstants& c, MR::SModelRenderDataEx* lpData, int bRecording)
{
    MR::SOptimizationData& o = lpData->kOptimizationData;
    // The textures in this function are bound only when present. A missing one leaves its sampler
    // as the material set it.
    if (lpData->lpEnvironment && lpData->lpEnvironment->GetCube())
        BindCompared(c, o, MR_PS_Environment, lpData->lpEnvironment->GetCube(), bRecording);
    if (lpData->kShadowRendering.lpCubeShadowMap)
        BindCompared(c, o, MR_PS_CubeShadow, lpData->kShadowRendering.lpCubeShadowMap, bRecording);
    for (unsigned long i = 0; i < 16; ++i)
    {
        IDirect3DTexture9* t = lpData->kAdditionalTextures.lpTextures[i];
        // The first eight entries go to the post-processing targets and the rest to the material's
        // texture constants: i = 3 gives MR_PS_PostProcessingRT0 + 3, and i = 10 gives
        // MR_PS_Texture0 + 2.
        if (t)
            BindCompared(c, o, i < 8 ? MR_PS_PostProcessingRT0 + i : MR_PS_Texture0 + i - 8, t, bRecording);
    }
}

// Step 1 to 3: the material's states by state block or by Begin; 0 when the
// material cannot be begun.
int ApplyMaterialState(CGraphics_Material* lpMaterial, MR::SModelRenderDataEx* lpData, DWORD dwSlot,
                       IDirect3DDevice9* d)
{
    MR::SOptimizationData& o = lpData->kOptimizationData;
    CModelConstants c(lpMaterial);
    // The slot indexes the fixed array of state blocks, so a slot at or above NumSlots takes the
    // plain Begin path below.
    const int bBlocks = o.dwUseStateBlocks == 1 && dwSlot < MR::NumSlots;
    // A block is found by its slot alone, so a slot has to keep the same material for as long as
    // its block exists.
    if (bBlocks && o.lpStateBlocks[dwSlot])
    {
        o.lpStateBlocks[dwSlot]->Apply();
        // The block carries the data textures from the time it was recorded. Binding again after
        // Apply puts the current ones in their place, so the order matters.
        BindDataTextures(c, lpData, 0);
        return 1;
    }
    // First use of the slot: the states are recorded once and replayed on later calls. If
    // recording cannot start, control falls through to Begin.
    if (bBlocks && SUCCEEDED(d->BeginStateBlock()))
    {
        lpMaterial->GetMaterialState()->Apply(lpMaterial->GetGraphicsSystem(), lpMaterial);
        // RenderModelEx reads this counter to decide whether the shared values are computed.
        ++MR::GlobalRenderData.dwNumStateBlocks;
        // Recording is passed as 1 because the device's current texture says nothing about what
        // the block already holds; a skipped bind would be missing on every replay.
        BindDataTextures(c, lpData, 1);
        // What is set while recording goes into the block only.
        if (FAILED(d->EndStateBlock(&o.lpStateBlocks[dwSlot])))
            o.lpStateBlocks[dwSlot] = nullptr;
        // Recording left the device itself unchanged, so the new block has to be applied before
        // this first draw can use it.
        if (o.lpStateBlocks[dwSlot])
            o.lpStateBlocks[dwSlot]->Apply();
        return 1;
    }
    if (lpMaterial->Begin() != Res_Ok)
        return 0;
    BindDataTextures(c, lpData, 0);
    return 1;
}

// Runs after the material's states are in place, so these overrides win, and after any recording
// has ended, so a state block does not contain them. RenderGroup sets multisampling back after the
// draw; culling and blending stay as set here.
void ApplyOptimizationStates(const MR::SOptimizationData& o, IDirect3DDevice9* d)
{
    if (o.dwNoMultiSampling)
        d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    if (o.dwNoCulling)
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (o.dwOpaque)
    {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        d->SetRenderState(D3DRS_ALPHAREF, 0xFF);
        // One times the source plus zero times the target replaces the pixel, so the factors also
        // describe an opaque write if blending is switched on later without new factors.
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
    }
}

// The rotation whose columns are the camera's right, up and front axes.
CMath_Matrix4x4 CameraSpace(const CGraphics_Camera* lpCamera)
{
    const CMath_Vector3 &r = lpCamera->GetRight(), &u = lpCamera->GetUp(), &f = lpCamera->GetFront();
    // A row vector times this matrix yields its dot products with right, up and front, that is,
    // its coordinates along the camera's axes. The last row and column add no translation.
    return CMath_Matrix4x4(r.x, u.x, f.x, 0.0f, r.y, u.y, f.y, 0.0f, r.z, u.z, f.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// Step 6: the constants in their order.
void SetGroupConstants(const CModelConstants& c, MR::SModelRenderDataEx* lpData, const CMath_Matrix4x4& W)
{
    // Undeclared constants are skipped inside the setters, so the full list can be sent for any
    // material. The camera is used without a test here; RenderModelEx refuses data that has none.
    const MR::SLighting& l = lpData->kLighting;
    CGraphics_Camera* lpCamera = lpData->lpCamera;
    CGraphics_Camera* lpShadowCamera = lpData->kShadowRendering.lpShadowCamera;
    c.VSVector(MR_VS_Fog, MR::GetFogVector());
    // Fog start travels in the w component, which the colour does not need.
    c.VSVector(MR_VS_FogColor, CMath_Vector4(l.fFogColor[0], l.fFogColor[1], l.fFogColor[2], l.fFogStart));
    c.VSVector(MR_VS_FogVerticalData, l.kFogVerticalData);
    c.PSVector3(MR_PS_ShadowCameraCubeOrigin, lpData->kShadowRendering.kCubeShadowOrigin);
    // The shadow camera is optional, and without one these three constants are not written for the
    // group.
    if (lpShadowCamera)
    {
        c.PSVector3(MR_PS_ShadowCameraOrigin, lpShadowCamera->GetPosition());
        c.PSMatrix(MR_PS_ShadowCameraMatrix, lpShadowCamera->GetCameraMatrix());
        c.VSMatrix(MR_VS_ShadowCameraMatrix, lpShadowCamera->GetCameraMatrix());
    }
    c.PSVector3(MR_PS_DiffuseDirection, l.kDiffuseDirection);
    c.VSMatrix(MR_VS_CameraMatrix, lpCamera->GetCameraMatrix());
    c.PSVector3(MR_PS_SectorPosition, lpData->kOptimizationData.kSectorPosition);
    // The mode is reduced to a flag, so modes 1 and 2 look the same to the shader.
    c.PSBool(MR_PS_RenderMode, lpData->dwRenderMode != 0);
    c.VSMatrix(MR_VS_CameraSpace, CameraSpace(lpCamera));
    c.PSVector4(MR_PS_Time, MR::GetTimeVector());
    c.PSVector3(MR_PS_CameraPosition, lpCamera->GetPosition());
    c.PSVector4(MR_PS_AmbientColor, l.kAmbientColor);
    c.PSVector4(MR_PS_SpecularColor, l.kSpecularColor);
    // The whole arrays are sent whatever number of lights is in use, and each adds NumPointLights
    // to the vector count. Unused entries therefore need values that the shader can take.
    c.PSVectorArray(MR_PS_PointLightPosition, l.kPointLightPosition, MR::NumPointLights);
    c.PSVectorArray(MR_PS_PointLightColor, l.kPointLightColor, MR::NumPointLights);
    c.PSVectorArray(MR_PS_PointLightAttenuation, l.kPointLightAttenuation, MR::NumPointLights);
    c.PSBool(MR_PS_RenderMode, lpData->dwRenderMode != 0);
    c.VSMatrix(MR_VS_BlendMatrix, MR::GetBlendMatrix());
    c.VSVector(MR_VS_Time, MR::GetTimeVector());
    c.VSMatrix(MR_VS_ModelMatrix, W);
}

// Steps 8 to 10: the late textures, the colours and the parameters.
void SetGroupColours(const CModelConstants& c, MR::SModelRenderDataEx* lpData, DWORD dwSlot, const CMath_Matrix4x4& W)
{
    MR::SOptimizationData& o = lpData->kOptimizationData;
    // For texture 5 the material's own texture comes first and the lighting texture is the
    // fallback. With neither, the sampler is left alone.
    CGraphics_Texture* lpOwn = c.Material()->GetTexture(5);
    if (lpOwn && lpOwn->GetTexture())
        BindCompared(c, o, MR_PS_Texture0 + 5, lpOwn->GetTexture(), 0);
    else if (lpData->kLighting.lpLightingTexture)
        c.SetTexture(MR_PS_Texture0 + 5, lpData->kLighting.lpLightingTexture);
    // Unlike the textures in BindDataTextures, these two are passed on even when null, which
    // clears the sampler so that nothing remains from an earlier draw.
    BindCompared(c, o, MR_PS_Texture0 + 4, lpData->lpTexture4, 0);
    BindCompared(c, o, MR_PS_ShadowMap, lpData->kShadowRendering.lpShadowMap, 0);
    const MR::SMaterialData& m = lpData->kMaterialData;
    // The multipliers repeat over the slots: with 3 of them, slot 5 uses entry 5 % 3 = 2. Testing
    // the count first avoids a division by zero.
    const CMath_Vector4* lpMultiplier = m.lpColorMultipliers && m.dwNumColorMultipliers
                                            ? &m.lpColorMultipliers[dwSlot % m.dwNumColorMultipliers]
                                            : nullptr;
    for (unsigned long i = 0; i < 4; ++i)
    {
        CMath_Vector4 k = lpData->kLighting.kDiffuseColor[i];
        if (lpMultiplier)
            k = CMath_Vector4(k.x * lpMultiplier->x, k.y * lpMultiplier->y, k.z * lpMultiplier->z, k.w);
        // Alpha comes from the material data for all four colours, so the w of the lighting colour
        // has no effect. A red of 0.5 with a multiplier of 0.5 and fAlpha 1 is sent with x = 0.25
        // and w = 1.
        c.PSVector4(MR_PS_DiffuseColor + i, CMath_Vector4(k.x, k.y, k.z, m.fAlpha));
    }
    for (unsigned long i = 0; i < MR::NumParams; ++i)
        c.PSVector4(MR_PS_Param0 + i, m.kParams[i]);
    c.PSMatrix(MR_PS_ModelMatrix, W);
}
} // namespace

// Draws one range of triangles with one material: states first, then overrides, constants, late
// textures, the draw callback and the draw. The slot selects both the state block and the colour
// multiplier. The data's camera must be set.
Result CEngine_ModelRenderer::RenderGroup(CGraphics_Material* lpMaterial, DWORD dwFirstVertex, DWORD dwNumTriangles,
                                          SModelRenderDataEx* lpData, DWORD dwSlot, float fTime,
                                          CGraphics_VertexBuffer* lpBuffer)
{
    CGraphics_System* lpSystem = lpMaterial ? lpMaterial->GetGraphicsSystem() : nullptr;
    IDirect3DDevice9* d = lpSystem ? lpSystem->GetDevice() : nullptr;
    // A null material arrives here as a null device. Empty groups are refused before any state is
    // touched or counted.
    if (!dwNumTriangles || !d)
        return Res_Error;
    if (!ApplyMaterialState(lpMaterial, lpData, dwSlot, d))
        return Res_Error;
    const SOptimizationData& o = lpData->kOptimizationData;
    ApplyOptimizationStates(o, d);
    ++GlobalRenderData.dwNumMaterials;
    // The vector space's matrix is the left factor and the data's matrix the right one; swapping
    // them changes the result when both rotate and move. Without a vector space only the data's
    // matrix counts.
    const CMath_Matrix4x4 W =
        (lpData->lpVectorSpace ? lpData->lpVectorSpace->GetModelMatrix() : MatrixIdentity()) * lpData->kModelMatrix;
    CModelConstants c(lpMaterial);
    SetGroupConstants(c, lpData, W);
    if (lpData->dwWireframe == 1)
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    SetGroupColours(c, lpData, dwSlot, W);
    // Called for each group, after the renderer's own states and constants and right before the
    // draw, so whatever the callback sets is what the draw uses.
    if (lpData->kUserData.lpDrawCallback)
        lpData->kUserData.lpDrawCallback(lpData->kUserData.lpUserData, lpMaterial, lpData, fTime);
    const SVBRenderData& v = lpData->kVBRenderData;
    if (!v.dwIndexed)
        d->DrawPrimitive(D3DPT_TRIANGLELIST, dwFirstVertex, dwNumTriangles);
    else
    {
        // An indexed draw starts at dwStartIndex and does not use dwFirstVertex. The vertex range
        // given to the device spans the whole buffer, since the indices may refer to any part of
        // it.
        const UINT dwVertices = lpBuffer ? lpBuffer->GetNumAllocatedVertices() : 0;
        d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, dwVertices, v.dwStartIndex, dwNumTriangles);
    }
    ++GlobalRenderData.dwNumDrawCalls;
    GlobalRenderData.dwNumTriangles += dwNumTriangles;
    // The fill mode and multisampling return to fixed values, not to saved ones, so code that
    // wants other values around this call must set them again.
    if (lpData->dwWireframe == 1)
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    if (o.dwNoMultiSampling)
        d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
    return Res_Ok;
}

namespace
{
// Steps 6 and 7: the groups of a model.
void RenderModelGroups(CGraphics_Model* lpModel, MR::SModelRenderDataEx* lpData, float fTime,
                       Result (*lpGroup)(CGraphics_Material*, DWORD, DWORD, MR::SModelRenderDataEx*, DWORD, float,
                                         CGraphics_VertexBuffer*))
{
    // The results of the group calls are not looked at, so a group that fails does not stop the
    // ones after it.
    const MR::SMaterialData& m = lpData->kMaterialData;
    const unsigned long dwGeometries = lpModel->GetNumMeshes();
    // An override material draws the range of slot 0 of each geometry and ignores the material set
    // and the slot mask. The geometry's index is passed as the slot, so geometry 2 uses state
    // block 2 and the matching colour multiplier.
    if (m.lpOverrideMaterial)
    {
        for (unsigned long g = 0; g < dwGeometries; ++g)
        {
            const CGraphics_Model::CGeometry* lpGeometry = lpModel->GetGeometry(g);
            // A negative first vertex or a face count of zero means that this geometry has nothing
            // to draw for the slot. The test also makes the casts to DWORD valid.
            if (lpGeometry->iFirstVertex[0] >= 0 && lpGeometry->iNumFaces[0] > 0)
                lpGroup(m.lpOverrideMaterial, static_cast<DWORD>(lpGeometry->iFirstVertex[0]),
                        static_cast<DWORD>(lpGeometry->iNumFaces[0]), lpData, g, fTime, lpModel->GetVB());
        }
        return;
    }
    // A set number past the end gives null, and then nothing is drawn.
    CGraphics_Model::CMaterialList* lpSet =
        m.dwMaterialSet < lpModel->GetNumMaterialSets() ? lpModel->GetMaterialSet(m.dwMaterialSet) : nullptr;
    if (!lpSet)
        return;
    // The second limit keeps s below MaxMaterials, because s also indexes the geometry's per-slot
    // arrays.
    for (unsigned long s = 0; s < lpSet->kMaterials.GetNumItems() && s < CGraphics_Model::MaxMaterials; ++s)
    {
        // Slots beyond the mask's length are drawn. With a mask of {1, 0}, slot 0 is drawn, slot 1
        // is skipped and slot 2 is drawn.
        if (m.lpSlotMask && s < m.dwSlotMaskLength && !m.lpSlotMask[s])
            continue;
        CGraphics_Material* lpMaterial = lpSet->kMaterials[s]->kMaterial;
        if (!lpMaterial)
            continue;
        // Slots are the outer loop, so draws that share a material follow one another.
        for (unsigned long g = 0; g < dwGeometries; ++g)
        {
            const CGraphics_Model::CGeometry* lpGeometry = lpModel->GetGeometry(g);
            if (lpGeometry->iFirstVertex[s] >= 0 && lpGeometry->iNumFaces[s] > 0)
                lpGroup(lpMaterial, static_cast<DWORD>(lpGeometry->iFirstVertex[s]),
                        static_cast<DWORD>(lpGeometry->iNumFaces[s]), lpData, s, fTime, lpModel->GetVB());
        }
    }
}
} // namespace

// Picks the vertex buffer, binds it, prepares the shared values and then sends each range through
// RenderGroup. Res_Ok means that the call got as far as the groups, not that each of them was
// drawn. The last parameter is not used.
Result CEngine_ModelRenderer::RenderModelEx(CGraphics_Model* lpModel, SModelRenderDataEx* lpData, float fTime, DWORD)
{
    if (!lpData)
        return Res_Error;
    // A render callback replaces everything below, including the checks, so it can receive a null
    // model. Its result becomes the result of this call.
    if (lpData->kUserData.lpRenderCallback)
    {
        ++GlobalRenderData.dwNumRenderCallbacks;
        return lpData->kUserData.lpRenderCallback(lpData->kUserData.lpUserData, lpModel, lpData, fTime);
    }
    // A model brings its own buffer and system; the buffer in the data counts only when there is
    // no model.
    CGraphics_VertexBuffer* lpBuffer = lpModel ? lpModel->GetVB() : lpData->kVBRenderData.lpVertexBuffer;
    CGraphics_System* lpSystem = lpModel    ? lpModel->GetGraphicsSystem()
                                 : lpBuffer ? lpBuffer->GetGraphicsSystem()
                                            : nullptr;
    if (!lpSystem || !lpBuffer || !lpData->lpCamera)
        return Res_Error;
    SOptimizationData& o = lpData->kOptimizationData;
    // The flag tells that the caller has already bound the buffer, which saves the bind when
    // several calls share one.
    if (!o.dwVertexBufferSet)
    {
        if (lpBuffer->Begin(static_cast<int>(o.dwBeginMode)) != Res_Ok)
            return Res_Error;
        ++GlobalRenderData.dwNumVertexBuffers;
    }
    // Computed on each call while the counter is 0. ApplyMaterialState raises it when it records a
    // block, and later calls then reuse the values until the counter is back at 0.
    if (GlobalRenderData.dwNumStateBlocks == 0)
        ComputeSharedValues(fTime, timeGetTime(), lpData->kLighting);
    if (!lpModel)
    {
        const SVBRenderData& v = lpData->kVBRenderData;
        // A raw buffer has no materials of its own, so without an override material nothing is
        // drawn and the result is still Res_Ok. The group runs as slot 0.
        if (lpData->kMaterialData.lpOverrideMaterial)
            RenderGroup(lpData->kMaterialData.lpOverrideMaterial, v.dwFirstVertex, v.dwNumTriangles, lpData, 0, fTime,
                        lpBuffer);
        return Res_Ok;
    }
    RenderModelGroups(lpModel, lpData, fTime, &CEngine_ModelRenderer::RenderGroup);
    return Res_Ok;
}
