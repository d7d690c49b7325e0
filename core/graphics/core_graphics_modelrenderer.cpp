// The model renderer's records, the frame counters and the shared per-frame
// values, RenderModel and RenderDefModel. RenderModelEx and its groups are
// in core_graphics_modelrenderer_ex.cpp.
#include "core_graphics_modelrenderer.h"

#include "core_graphics_camera.h"
#include "core_graphics_model.h"
#include "core_graphics_modelrenderer_constants.h"
#include "core_graphics_rendertarget.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_graphics_vertexbuffer.h"

#include <cmath>
#include <cstring>

// Draws a single vertex range or a whole model through Direct3D 9 and supplies the default state
// of the records that describe such draws. Both draw paths check their inputs, begin the vertex
// data, begin a material, send textures and constants through a CModelConstants built on that
// material, then draw and add to the static counters. The order matters: constants are sent for a
// material whose Begin has succeeded, and wireframe fill is undone after the draws. A separate
// step turns time and fog settings into static vectors and a matrix that the getters hand out.
CEngine_ModelRenderer::SGlobalRenderData CEngine_ModelRenderer::GlobalRenderData = {};
CMath_Vector4 CEngine_ModelRenderer::kTimeVector(0.0f, 0.0f, 0.0f, 0.0f);
CMath_Vector3 CEngine_ModelRenderer::kWobbleAxis(0.0f, 0.0f, 0.0f);
// Identity until ComputeSharedValues first runs, so a reader that comes earlier gets no rotation,
// while the neighbouring vectors are plain zeros.
CMath_Matrix4x4 CEngine_ModelRenderer::kBlendMatrix = MatrixIdentity();
CMath_Vector4 CEngine_ModelRenderer::kFogVector(0.0f, 0.0f, 0.0f, 0.0f);

Result CEngine_ModelRenderer::SGlobalRenderData::Reset()
{
    // Clearing the raw bytes works because the struct holds nothing but DWORD counters; a member
    // with a constructor or a virtual method would rule this out.
    std::memset(this, 0, sizeof(*this));
    return Res_Ok;
}

// The defaults leave camera, buffer and material null, and RenderModel refuses the record until
// all three are set. RenderDefModel needs just the camera from here, as its materials come from
// the model. The default light is white and points straight down the negative y axis.
CEngine_ModelRenderer::SModelRenderData::SModelRenderData()
    : kModelMatrix(MatrixIdentity()), lpCamera(nullptr), lpVertexBuffer(nullptr), lpMaterial(nullptr), dwFirstVertex(0),
      dwNumTriangles(0), dwIndexed(0), lpVectorSpace(nullptr), dwMaterialSet(0), dwUseTexture4(0),
      dwTexture4FromRenderTarget(0), dwUseTexture5(0), lpTexture4(nullptr), lpTexture4RenderTarget(nullptr),
      lpTexture5(nullptr), lpShadowMap(nullptr), lpShadowCamera(nullptr), lpSlotMask(nullptr),
      lpColorMultipliers(nullptr), lpEnvironment(nullptr), dwWireframe(0), fTime(0.0f),
      kFogColor(0.0f, 0.0f, 0.0f, 0.0f), dwReserved{}, kDiffuseDirection(0.0f, -1.0f, 0.0f),
      kDiffuseColor(1.0f, 1.0f, 1.0f)
{
}

CEngine_ModelRenderer::SLighting::SLighting()
    : fFogColor{0.87f, 0.87f, 0.87f}, fFogStart(0.0f), fFogEnd(100.0f), fReserved(0.0f),
      kFogVerticalData(0.0f, 0.0f, 0.0f, 0.0f), kDiffuseDirection(0.0f, -1.0f, 0.0f), dwPointLightsSet(0),
      lpLightingTexture(nullptr)
{
    // One white light and three black ones, so a caller that wants a single light need not touch
    // the other entries.
    kDiffuseColor[0] = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 1; i < 4; ++i)
        kDiffuseColor[i] = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    kAmbientColor = CMath_Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    kSpecularColor = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
}

CEngine_ModelRenderer::SVBRenderData::SVBRenderData()
    : lpVertexBuffer(nullptr), dwFirstVertex(0), dwNumTriangles(0), dwStartIndex(0), dwIndexed(0)
{
}

CEngine_ModelRenderer::SMaterialData::SMaterialData()
    : dwMaterialSet(0), lpOverrideMaterial(nullptr), lpSlotMask(nullptr), dwSlotMaskLength(0),
      lpColorMultipliers(nullptr), dwNumColorMultipliers(0), fAlpha(1.0f), lpReserved{}
{
    // The parameters are an array of vectors, so they are zeroed here rather than in the
    // initialiser list.
    for (CMath_Vector4& v : kParams)
        v = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

CEngine_ModelRenderer::SShadowRendering::SShadowRendering()
    : lpShadowMap(nullptr), lpShadowCamera(nullptr), lpCubeShadowMap(nullptr), kCubeShadowOrigin(0.0f, 0.0f, 0.0f)
{
}

CEngine_ModelRenderer::SUserData::SUserData()
    : lpUserData(nullptr), lpRenderCallback(nullptr), lpDrawCallback(nullptr), lpReserved(nullptr)
{
}

// By default the renderer begins the vertex buffer itself, in mode 1, and state blocks are off.
// The register cache is filled through InvalidateCachedRegisters, so a new record and an
// invalidated one hold the same cache contents.
CEngine_ModelRenderer::SOptimizationData::SOptimizationData()
    : dwVertexBufferSet(0), dwBeginMode(1), dwReserved0{}, dwNoMultiSampling(0), dwOpaque(0), dwNoCulling(0),
      dwReserved1(0), lpLastTextures{}, lpReserved{}, lpStateBlocks{}, dwUseStateBlocks(0),
      kSectorPosition(0.0f, 0.0f, 0.0f)
{
    InvalidateCachedRegisters();
}

// Resets the register cache alone: lpLastTextures and the state blocks keep their contents.
Result CEngine_ModelRenderer::SOptimizationData::InvalidateCachedRegisters()
{
    for (CMath_Vector4& v : kCachedRegisters.kFloat)
        v = CMath_Vector4(-1.0f, -1.0f, -1.0f, -1.0f);
    for (int& i : kCachedRegisters.iInt)
        i = -1;
    for (int& b : kCachedRegisters.iBool)
        b = 0;
    return Res_Ok;
}

Result CEngine_ModelRenderer::SOptimizationData::ReleaseStateBlocks()
{
    // The loop variable is a reference to the array's pointer, so setting it to null clears the
    // entry itself. A second call therefore finds nothing to release. dwUseStateBlocks is left as
    // it was.
    for (IDirect3DStateBlock9*& lpBlock : lpStateBlocks)
    {
        if (lpBlock)
            lpBlock->Release();
        lpBlock = nullptr;
    }
    return Res_Ok;
}

CEngine_ModelRenderer::SAdditionalTextures::SAdditionalTextures() : lpTextures{} {}

CEngine_ModelRenderer::SModelRenderDataEx::SModelRenderDataEx()
    : lpCamera(nullptr), lpVectorSpace(nullptr), dwWireframe(0), dwRenderMode(0), lpEnvironment(nullptr),
      lpTexture4(nullptr)
{
    // Left unset by the record's contract; identity keeps a forgetful
    // caller's draws where they were meant.
    kModelMatrix = MatrixIdentity();
}

// The fog, ambient, specular and diffuse defaults match those of SLighting, so a scene record
// copied into a lighting record keeps the same look. Keep the two in step when changing either.
CEngine_ModelRenderer::SSceneRenderData::SSceneRenderData()
    : kModelMatrix(MatrixIdentity()), lpCamera(nullptr), lpEnvironment(nullptr), lpTexture4(nullptr),
      lpReserved0(nullptr), dwWireframe(0), dwReserved1(0), fTime(0.0f), fFogColor{0.87f, 0.87f, 0.87f},
      fFogStart(0.0f), fFogEnd(100.0f), fFogReserved(0.0f), kFogVerticalData(0.0f, 0.0f, 0.0f, 0.0f),
      kDiffuseDirection(0.0f, -1.0f, 0.0f), kAmbientColor(0.0f, 0.0f, 0.0f, 1.0f),
      kSpecularColor(1.0f, 1.0f, 1.0f, 1.0f), lpShadowMap(nullptr), lpShadowCamera(nullptr),
      dwReserved2(0), dwReserved3{}, dwReserved4(0), dwReserved5(0), lpUserData(nullptr), lpRenderCallback(nullptr),
      lpDrawCallback(nullptr), dwReserved6(0), dwRenderMode(0), lpAdditionalTextures{}, dwReserved7(0), fReserved8(1.0f),
      dwLayerMode(0), kLightColor(0.0f, 0.0f, 0.0f, 0.0f), kLightPosition(0.0f, 0.0f, 0.0f), lpViewCamera(nullptr),
      lpOverrideMaterial(nullptr), lpMaterialSlots{}, dwUseLightArray(0), dwShadowMode(0)
{
    kDiffuseColor[0] = CMath_Vector3(1.0f, 1.0f, 1.0f);
    for (int i = 1; i < 4; ++i)
        kDiffuseColor[i] = CMath_Vector3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < NumPointLights; ++i)
    {
        // All eight lights get a defined value, at the origin and white, but dwUseLightArray stays
        // 0 until a caller says that the table is filled for the pass.
        kPointLightPosition[i] = CMath_Vector4(0.0f, 0.0f, 0.0f, 1.0f);
        kPointLightColor[i] = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        kPointLightAttenuation[i] = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void CEngine_ModelRenderer::ComputeSharedValues(float fTime, DWORD t, const SLighting& kLighting)
{
    // x is the given time; the rest are sawtooth ramps over 30, 60 and 180 seconds, the last
    // scaled to stay below 0.1. For t = 45000 they are 15000/30000 = 0.5, 45000/60000 = 0.75 and
    // 0.1 * 45000/180000 = 0.025. The remainder is taken on the integer, before the conversion to
    // float, so a large t does not lose its milliseconds.
    kTimeVector =
        CMath_Vector4(fTime, static_cast<float>(t % 30000) / 30000.0f, static_cast<float>(t % 60000) / 60000.0f,
                      0.1f * static_cast<float>(t % 180000) / 180000.0f);
    // The wobble depends on the time alone: the many calls of one frame
    // share it.
    static float fWobbleTime = -1.0f;
    // The flag forces the first computation even when the first time passed is -1, which would
    // otherwise equal the starting value of fWobbleTime.
    static int bWobble = 0;
    if (!bWobble || fWobbleTime != fTime)
    {
        // One full turn per unit of fTime, so the wobble repeats whenever the time grows by 1.
        const float a = 6.2831853f * fTime;
        kWobbleAxis = CMath_Vector3(std::sin(a + 1.5f), std::cos(a + 1.6f), std::cos(a + 1.7f)) * 0.1f;
        const float fLength = std::sqrt(DotProduct(kWobbleAxis, kWobbleAxis));
        // kWobbleAxis keeps its short length for its getter, and just the rotation uses the
        // normalised axis; the length test avoids a division by zero. The angle swings between
        // -0.1 and 0.1 radians: at fTime 0 it is 0, at 0.25 it reaches 0.1.
        kBlendMatrix = fLength > 0.0f ? MatrixAxisRotate(kWobbleAxis / fLength, 0.1f * std::sin(a)) : MatrixIdentity();
        fWobbleTime = fTime;
        bWobble = 1;
    }
    // Fog is recomputed on each call, outside the time check, because two calls with the same time
    // can bring different lighting. The default range 0 to 100 gives (0, 0.01, 0, 0); an empty
    // range gives a factor of 0 instead of a division by zero.
    const float fRange = kLighting.fFogEnd - kLighting.fFogStart;
    kFogVector = CMath_Vector4(kLighting.fFogStart, fRange != 0.0f ? 1.0f / fRange : 0.0f, 0.0f, 0.0f);
    // Counts calls, including those that reused the wobble.
    ++GlobalRenderData.dwNumSharedValues;
}

namespace
{
typedef CEngine_ModelRenderer::SModelRenderData SData;

// A null result covers both a missing system and a missing device; RenderModel and RenderDefModel
// turn it into Res_Error.
IDirect3DDevice9* DeviceOf(CGraphics_System* lpSystem) { return lpSystem ? lpSystem->GetDevice() : nullptr; }

// The vector space's orientation, or the identity without one.
CMath_Matrix4x4 SpaceMatrix(const CMath_VectorSpace* lpSpace)
{
    return lpSpace ? lpSpace->GetModelMatrix() : MatrixIdentity();
}

// "Texture4" of RenderModel and RenderDefModel: the render target's texture
// or the data's texture; nothing without either.
IDirect3DTexture9* Texture4Of(const SData& d)
{
    // The flag alone picks the source: a missing render target does not fall back to lpTexture4.
    if (d.dwTexture4FromRenderTarget)
        return d.lpTexture4RenderTarget ? d.lpTexture4RenderTarget->GetTexture() : nullptr;
    return d.lpTexture4 ? d.lpTexture4->GetTexture() : nullptr;
}

// The textures both plain paths bind; the material's own slots 0 to 3 and,
// with use texture 5, its slot 5 before the data's texture 5.
void BindPlainTextures(CModelConstants& c, const SData& d, int bOwnSlot5)
{
    // Without a cube texture no call is made, so nothing is bound here for the environment.
    if (d.lpEnvironment && d.lpEnvironment->GetCube())
        c.SetTexture(MR_PS_Environment, d.lpEnvironment->GetCube());
    for (unsigned long i = 0; i < 4; ++i)
    {
        CGraphics_Texture* t = c.Material()->GetTexture(i);
        // Empty material slots are skipped rather than bound as null. The sum relies on the
        // texture constants being consecutive from MR_PS_Texture0.
        if (t && t->GetTexture())
            c.SetTexture(MR_PS_Texture0 + i, t->GetTexture());
    }
    // Only the value 1 enables this texture, whereas any nonzero value enables texture 4 below.
    if (d.dwUseTexture5 == 1)
    {
        // RenderModel passes 0 for bOwnSlot5 and so always takes the data's texture;
        // RenderDefModel passes 1 and falls back to it when the material's slot 5 is empty.
        CGraphics_Texture* t = bOwnSlot5 ? c.Material()->GetTexture(5) : nullptr;
        c.SetTexture(MR_PS_Texture0 + 5, t && t->GetTexture() ? t->GetTexture() : d.lpTexture5);
    }
    if (d.dwUseTexture4)
    {
        IDirect3DTexture9* t = Texture4Of(d);
        // A null from the render target path is skipped, but a null from the plain texture path is
        // still passed to SetTexture.
        if (t || !d.dwTexture4FromRenderTarget)
            c.SetTexture(MR_PS_Texture0 + 4, t);
    }
}

void SetWireframe(IDirect3DDevice9* lpDevice, DWORD dwWireframe)
{
    // Fill mode is device state that outlives the draw, so each use needs a matching EndWireframe
    // with the same flag.
    if (dwWireframe == 1)
        lpDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
}

void EndWireframe(IDirect3DDevice9* lpDevice, DWORD dwWireframe)
{
    // Sets solid fill outright; a different mode that was active before SetWireframe is not
    // restored.
    if (dwWireframe == 1)
        lpDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
}

void CountDraw(DWORD dwTriangles)
{
    ++CEngine_ModelRenderer::GlobalRenderData.dwNumDrawCalls;
    CEngine_ModelRenderer::GlobalRenderData.dwNumTriangles += dwTriangles;
}
} // namespace

Result CEngine_ModelRenderer::RenderModel(SModelRenderData* lpData)
{
    if (!lpData || !lpData->lpVertexBuffer || !lpData->lpCamera || !lpData->lpMaterial)
        return Res_Error;
    CGraphics_VertexBuffer* vb = lpData->lpVertexBuffer;
    IDirect3DDevice9* lpDevice = DeviceOf(vb->GetGraphicsSystem());
    // The device is tested first, so a buffer without one is never begun.
    if (!lpDevice || vb->Begin(1) != Res_Ok)
        return Res_Error;
    ++GlobalRenderData.dwNumVertexBuffers;
    const float t = lpData->fTime;
    const CMath_Vector4 kTime(t, t, t, t);
    // A material that cannot be begun counts as nothing to draw, not as an error. The vertex
    // buffer has already been begun and counted by then.
    if (lpData->lpMaterial->Begin() != Res_Ok)
        return Res_Ok;
    ++GlobalRenderData.dwNumMaterials;
    CModelConstants c(lpData->lpMaterial);
    BindPlainTextures(c, *lpData, 0);
    CGraphics_Camera* lpCamera = lpData->lpCamera;
    c.VSVector(MR_VS_Time, kTime);
    c.PSVector4(MR_PS_Time, kTime);
    c.PSVector3(MR_PS_CameraPosition, lpCamera->GetPosition());
    c.VSVector(MR_VS_FogColor, lpData->kFogColor);
    // The model matrix stands on the left: vertices go through it first and then through the
    // camera. lpVectorSpace plays no part in this path.
    c.VSMatrix(MR_VS_CameraMatrix, lpData->kModelMatrix * lpCamera->GetCameraMatrix());
    c.PSVector3(MR_PS_DiffuseDirection, lpData->kDiffuseDirection);
    c.PSVector3(MR_PS_DiffuseColor, lpData->kDiffuseColor);
    c.VSMatrix(MR_VS_ModelMatrix, lpData->kModelMatrix);
    c.PSMatrix(MR_PS_ModelMatrix, lpData->kModelMatrix);
    SetWireframe(lpDevice, lpData->dwWireframe);
    // With no triangles the material is still begun and its constants sent, but no draw is issued
    // or counted.
    if (lpData->dwNumTriangles)
    {
        // dwFirstVertex applies to the unindexed draw. The indexed draw starts at index 0 and
        // names all allocated vertices as its vertex range.
        if (!lpData->dwIndexed)
            lpDevice->DrawPrimitive(D3DPT_TRIANGLELIST, lpData->dwFirstVertex, lpData->dwNumTriangles);
        else
            lpDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vb->GetNumAllocatedVertices(), 0,
                                           lpData->dwNumTriangles);
        CountDraw(lpData->dwNumTriangles);
    }
    EndWireframe(lpDevice, lpData->dwWireframe);
    return Res_Ok;
}

namespace
{
// Begins a slot's material of RenderDefModel and sets what stays for the
// material's run; 0 when its Begin fails.
int BeginDefMaterial(CGraphics_Material* lpMaterial, const SData& d, const CMath_Vector4& kTime)
{
    // On failure no constant or texture is sent, and the caller skips the slot.
    if (lpMaterial->Begin() != Res_Ok)
        return 0;
    CModelConstants c(lpMaterial);
    BindPlainTextures(c, d, 1);
    c.SetTexture(MR_PS_ShadowMap, d.lpShadowMap);
    if (d.lpShadowCamera)
    {
        c.PSVector3(MR_PS_ShadowCameraOrigin, d.lpShadowCamera->GetPosition());
        c.VSMatrix(MR_VS_ShadowCameraMatrix, d.kModelMatrix * d.lpShadowCamera->GetCameraMatrix());
    }
    c.VSVector(MR_VS_Time, kTime);
    c.PSVector4(MR_PS_Time, kTime);
    c.PSVector3(MR_PS_CameraPosition, d.lpCamera->GetPosition());
    // Only the light's direction is sent here. Its colour can differ between slots that share a
    // material, so DrawDefSlot sends it for each slot.
    c.PSVector3(MR_PS_DiffuseDirection, d.kDiffuseDirection);
    c.VSVector(MR_VS_FogColor, d.kFogColor);
    c.VSMatrix(MR_VS_CameraMatrix, (SpaceMatrix(d.lpVectorSpace) * d.kModelMatrix) * d.lpCamera->GetCameraMatrix());
    return 1;
}

// Every geometry's group of one slot.
void DrawDefSlot(CGraphics_Model* lpModel, CGraphics_Material* lpMaterial, const SData& d, unsigned long s)
{
    CModelConstants c(lpMaterial);
    CMath_Vector3 kColor = d.kDiffuseColor;
    if (d.lpColorMultipliers)
    {
        // The record carries no count, so the array must have an entry for each slot that gets
        // drawn, not just for the maskable ones. Colour (1, 0.5, 0) with multiplier (0.5, 0.5, 1)
        // gives (0.5, 0.25, 0); w is not used.
        const CMath_Vector4& m = d.lpColorMultipliers[s];
        kColor = CMath_Vector3(kColor.x * m.x, kColor.y * m.y, kColor.z * m.z);
    }
    c.PSVector3(MR_PS_DiffuseColor, kColor);
    // The vector space is applied before the model matrix; swapping the factors would change the
    // placement whenever both rotate or move the model.
    const CMath_Matrix4x4 W = SpaceMatrix(d.lpVectorSpace) * d.kModelMatrix;
    for (unsigned long g = 0; g < lpModel->GetNumMeshes(); ++g)
    {
        const CGraphics_Model::CGeometry* lpGeometry = lpModel->GetGeometry(g);
        // A geometry without faces in this slot has a negative first vertex or no face count, and
        // is passed over before any constant is sent.
        if (lpGeometry->iFirstVertex[s] < 0 || lpGeometry->iNumFaces[s] <= 0)
            continue;
        c.VSMatrix(MR_VS_ModelMatrix, W);
        c.PSMatrix(MR_PS_ModelMatrix, W);
        c.VSMatrix(MR_VS_CameraMatrix, W * d.lpCamera->GetCameraMatrix());
        // Counts drawn groups here, while RenderModel counts a successful Begin, so one material
        // shared by three geometries adds 3.
        ++CEngine_ModelRenderer::GlobalRenderData.dwNumMaterials;
        lpModel->RenderMesh(g, s);
        CountDraw(static_cast<DWORD>(lpGeometry->iNumFaces[s]));
    }
}
} // namespace

Result CEngine_ModelRenderer::RenderDefModel(CGraphics_Model* lpModel, SModelRenderData* lpData)
{
    // The set index is checked before GetMaterialSet uses it.
    if (!lpModel || !lpData || !lpData->lpCamera || lpData->dwMaterialSet >= lpModel->GetNumMaterialSets())
        return Res_Error;
    IDirect3DDevice9* lpDevice = DeviceOf(lpModel->GetGraphicsSystem());
    CGraphics_Model::CMaterialList* lpSet = lpModel->GetMaterialSet(lpData->dwMaterialSet);
    if (!lpDevice || !lpSet || !lpSet->kMaterials.GetNumItems())
        return Res_Error;
    const float t = lpData->fTime;
    const CMath_Vector4 kTime(t, t, t, t);
    // Comes after the checks, so a refused call leaves the vertex data unbegun. It must also
    // precede the slot loop, whose draws use the model's vertex data.
    if (!lpModel->BeginAnimated())
        return Res_Error;
    ++GlobalRenderData.dwNumVertexBuffers;
    const unsigned long dwSlots = lpSet->kMaterials.GetNumItems();
    CGraphics_Material* lpPrevious = nullptr;
    // Bounded by both the set's length and MaxMaterials; slots past the latter are ignored.
    for (unsigned long s = 0; s < dwSlots && s < CGraphics_Model::MaxMaterials; ++s)
    {
        CGraphics_Material* lpMaterial = lpSet->kMaterials[s]->kMaterial;
        // The mask is read for the first NumDefSlots slots only, so it needs no more entries than
        // that, and later slots cannot be masked. A skipped slot leaves lpPrevious alone: with A,
        // masked, A, the material is begun once.
        if (!lpMaterial || (s < NumDefSlots && lpData->lpSlotMask && !lpData->lpSlotMask[s]))
            continue;
        if (lpMaterial != lpPrevious)
        {
            // A failed Begin stores null, so a following slot with the same material tries again
            // instead of drawing with a material that was not begun.
            lpPrevious = BeginDefMaterial(lpMaterial, *lpData, kTime) ? lpMaterial : nullptr;
            if (!lpPrevious)
                continue;
            SetWireframe(lpDevice, lpData->dwWireframe);
        }
        DrawDefSlot(lpModel, lpMaterial, *lpData, s);
    }
    // Runs once after all slots, even if none was drawn; wireframe stays on between materials
    // until then.
    EndWireframe(lpDevice, lpData->dwWireframe);
    return Res_Ok;
}
