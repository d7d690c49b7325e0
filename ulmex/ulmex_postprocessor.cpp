// The post-processor: targets, the quad, the operators and the standard chain.
#include "ulmex_postprocessor.h"

#include "core_file_report.h"
#include "core_graphics_camera.h"
#include "core_graphics_model.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_math_vectorspace.h"

namespace
{
typedef CEngine_PostProcessor PP;

// The place in this table is the operator's slot: RecreateFragments loads entry i into
// aOperators[i], and ExecuteOperator picks the slot by the Op_ value. An entry moved or inserted
// without the same change to the Op_ values runs the wrong shader.
const wchar_t* const kOperatorPaths[PP::NumOperators] = {
    L"shaders\\postprocessing\\material_pp_stretchblit.material",
    L"shaders\\postprocessing\\material_pp_displace.material",
    L"shaders\\postprocessing\\material_pp_downsample.material",
    L"shaders\\postprocessing\\material_pp_blur_horizontal.material",
    L"shaders\\postprocessing\\material_pp_blur_vertical.material",
    L"shaders\\postprocessing\\material_pp_add.material",
    L"shaders\\postprocessing\\material_pp_tonemapping.material",
    L"shaders\\postprocessing\\material_pp_brightpass.material",
    L"shaders\\postprocessing\\material_pp_blur.material",
    L"shaders\\postprocessing\\material_pp_refraction.material",
    L"shaders\\postprocessing\\material_pp_edge_detect_positive.material",
    L"shaders\\postprocessing\\material_pp_blur_narrow.material",
    L"shaders\\postprocessing\\material_pp_ripple.material",
    L"shaders\\postprocessing\\material_pp_antialiasing.material",
};

// The extra texture slots of the model renderer that Render fills, with the
// target whose texture goes there.
const DWORD kRenderTextureSlots[4][2] = {{0, 1}, {1, 2}, {3, 3}, {5, 6}};

// Reads the present parameters, not the view size that ExecuteStandardPostprocessing uses.
// lpSystem must not be null; the callers check it.
void BackBufferSize(CGraphics_System* lpSystem, DWORD& dwWidth, DWORD& dwHeight)
{
    dwWidth = lpSystem->GetPP().BackBufferWidth;
    dwHeight = lpSystem->GetPP().BackBufferHeight;
}

// The outline steps of the standard chain (the last three), the target
// they start from, and what they make of it when it was cleared to 0.
const int OutlineFirstStep = 16;
// Step 16 reads this target, step 17 writes it and step 18 reads it again, so after a full run it
// no longer holds what step 16 started from.
const DWORD OutlineTarget = 11;
const D3DCOLOR OutlineBlack = 0xFF000000;

// The divisor of a size class (0 for the fixed class).
DWORD SizeDivisor(DWORD dwSizeClass)
{
    // Restore divides the back buffer's size by this: a quarter target on a 1280 x 720 back buffer
    // becomes 320 x 180. The 0 is a marker that has to be tested before dividing.
    switch (dwSizeClass)
    {
        case PP::Size_BackBuffer: return 1;
        case PP::Size_Half: return 2;
        case PP::Size_Quarter: return 4;
        default: return 0;
    }
}
} // namespace

CEngine_PostProcessor::CGraphics_RenderTargetEx::~CGraphics_RenderTargetEx() {}

// The handles start null, so a slot that was never loaded has no constant for ExecuteOperator to
// set.
CEngine_PostProcessor::CEngine_PostProcessor()
    : aConstants{}, fWidth(0.0f), fHeight(0.0f), bOutlineSourceCleared(0), bOutlineBlack(0)
{
}

CEngine_PostProcessor::~CEngine_PostProcessor()
{
    // Destroy walks aTargets to free what each target holds, so it has to run before the list
    // deletes the target objects.
    Destroy();
    aTargets.DeleteAll();
}

IDirect3DDevice9* CEngine_PostProcessor::Device() const
{
    return m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
}

Result CEngine_PostProcessor::Create(CGraphics_System* lpSystem)
{
    // Targets and materials are given the graphics system when they are added or loaded, so it has
    // to be set before either is done.
    SetGraphicsSystem(lpSystem);
    vbQuad.SetGraphicsSystem(lpSystem);
    // A failure is only logged and the operators are still loaded. Callers notice it later, when
    // BeginPostProcessing finds no vertex buffer and answers Res_Error.
    if (vbQuad.Create(dwStandardModelLayout, CGraphics_VertexBuffer::Kind_Static, NumQuadVertices) != Res_Ok)
        FileReport(Log_Error, L"CEngine_PostProcessor:: failed to create the quad");
    RecreateFragments();
    _FillVB();
    return Res_Ok;
}

Result CEngine_PostProcessor::RecreateFragments()
{
    // One operator that fails does not stop the others; _InitializeMaterial logs it and leaves its
    // handles null.
    for (DWORD i = 0; i < NumOperators; ++i)
        _InitializeMaterial(i, kOperatorPaths[i]);
    return Res_Ok;
}

Result CEngine_PostProcessor::_InitializeMaterial(DWORD dwSlot, const wchar_t* lpPath)
{
    CGraphics_Material& kMaterial = aOperators[dwSlot];
    D3DXHANDLE* lpHandles = aConstants[dwSlot];
    // Cleared before anything can fail, so that an early return on a reload does not leave handles
    // that belong to the shaders loaded before.
    for (int i = 0; i < NumConstants; ++i)
        lpHandles[i] = nullptr;
    kMaterial.SetGraphicsSystem(m_lpGraphicsSystem);
    kMaterial.SetName(lpPath);
    if (kMaterial.Create(0) != Res_Ok)
    {
        FileReport(Log_Error, L"CEngine_PostProcessor:: failed to create %s", lpPath);
        return Res_Error;
    }
    if (!kMaterial.GetVS())
    {
        FileReport(Log_Error, L"CEngine_PostProcessor:: failed to create vs for %s", lpPath);
        return Res_Error;
    }
    if (!kMaterial.GetPS())
    {
        FileReport(Log_Error, L"CEngine_PostProcessor:: failed to create ps for %s", lpPath);
        return Res_Error;
    }
    lpHandles[Const_CameraMatrix] = kMaterial.GetVSConstantByName("camera_matrix");
    lpHandles[Const_DiffuseColor] = kMaterial.GetVSConstantByName("diffuse_color");
    lpHandles[Const_PixelOffset] = kMaterial.GetVSConstantByName("pixeloffset");
    lpHandles[Const_Param] = kMaterial.GetPSConstantByName("vParam");
    // Const_Texture0 and Const_Texture1 must stay neighbours in the enumeration, as
    // ExecuteOperator reaches the second as Const_Texture0 + 1.
    lpHandles[Const_Texture0] = kMaterial.GetPSConstantByName("Texture0");
    lpHandles[Const_Texture1] = kMaterial.GetPSConstantByName("Texture1");
    return Res_Ok;
}

// Writes the two triangles that cover the screen. The texture coordinates depend on the back
// buffer's size, so this has to run again whenever that size changes, as Restore does.
Result CEngine_PostProcessor::_FillVB()
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    DWORD dwWidth, dwHeight;
    BackBufferSize(m_lpGraphicsSystem, dwWidth, dwHeight);
    CGraphics_Model::ModelVertex* v = static_cast<CGraphics_Model::ModelVertex*>(vbQuad.Lock(NumQuadVertices));
    if (!v)
        return Res_Error;
    // Direct3D 9 puts pixel centres on whole coordinates and texel centres on halves, so the
    // coordinates are shifted by half a texel: 0.5 / 1280 = 0.00039 for a width of 1280. A size of
    // 0 gives no shift instead of a division by zero.
    const float hx = dwWidth ? 0.5f / static_cast<float>(dwWidth) : 0.0f;
    const float hy = dwHeight ? 0.5f / static_cast<float>(dwHeight) : 0.0f;
    const CMath_Vector3 n(0.0f, 0.0f, -1.0f), t(1.0f, 0.0f, 0.0f), s(0.0f, -1.0f, 0.0f);
    // Each row is x, y, u, v. y points up and v down, so the corner (-1, 1) has v = 0. The corners
    // (-1, 1) and (1, -1) appear twice, as the triangles share that diagonal and no index buffer
    // is used.
    const float kCorners[NumQuadVertices][4] = {{-1, 1, 0, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1},
                                                {-1, 1, 0, 0}, {1, -1, 1, 1},  {1, 1, 1, 0}};
    for (int i = 0; i < NumQuadVertices; ++i)
        v[i] = CGraphics_Model::ModelVertex(CMath_Vector3(kCorners[i][0], kCorners[i][1], 0.0f), n, hx + kCorners[i][2],
                                            hy + kCorners[i][3], t, s);
    vbQuad.UnLock();
    vbQuad.End();
    return Res_Ok;
}

Result CEngine_PostProcessor::AddRT(DWORD dwSizeClass, DWORD dwWidth, DWORD dwHeight, int iFlags, D3DFORMAT eFormat)
{
    // The new target goes to the end of the list, so its index is the number of targets added
    // before it. That index is what the other methods take.
    CGraphics_RenderTargetEx* lpTarget = aTargets.Add();
    if (!lpTarget)
        return Res_Error;
    lpTarget->SetGraphicsSystem(m_lpGraphicsSystem);
    lpTarget->Create(dwWidth, dwHeight, static_cast<unsigned long>(iFlags), eFormat);
    // Kept for Restore, which needs the size class to work out a new size and the flags to create
    // the target again.
    lpTarget->dwSizeClass = dwSizeClass;
    lpTarget->iCreationFlags = iFlags;
    return Res_Ok;
}

Result CEngine_PostProcessor::AddRT(DWORD dwSizeClass, DWORD dwWidth, DWORD dwHeight, int iFlags)
{
    return AddRT(dwSizeClass, dwWidth, dwHeight, iFlags, D3DFMT_A8R8G8B8);
}

Result CEngine_PostProcessor::Begin(DWORD dwIndex) { return Begin(dwIndex, 0); }

Result CEngine_PostProcessor::Begin(DWORD dwIndex, DWORD dwSlot)
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    CGraphics_RenderTargetEx* lpTarget = aTargets.Get(dwIndex);
    return lpTarget ? lpTarget->Begin(dwSlot) : Res_Error;
}

Result CEngine_PostProcessor::End(DWORD dwIndex)
{
    CGraphics_RenderTargetEx* lpTarget = aTargets.Get(dwIndex);
    return lpTarget ? lpTarget->End() : Res_Error;
}

// Answers null when there is no such target. Callers hand that on as it is, which leaves the
// texture slot empty.
IDirect3DTexture9* CEngine_PostProcessor::TextureOf(DWORD dwIndex) const
{
    CGraphics_RenderTargetEx* lpTarget = aTargets.Get(dwIndex);
    return lpTarget ? lpTarget->GetTexture() : nullptr;
}

Result CEngine_PostProcessor::LoadBackBufferInRenderTarget(DWORD dwIndex)
{
    IDirect3DDevice9* lpDevice = Device();
    CGraphics_RenderTargetEx* lpTarget = aTargets.Get(dwIndex);
    if (!lpDevice || !lpTarget || !lpTarget->GetSurface())
        return Res_Error;
    IDirect3DSurface9* lpBack = nullptr;
    if (FAILED(lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)) || !lpBack)
        return Res_Error;
    // Null rectangles mean the whole of both surfaces. The result is kept rather than returned at
    // once, so that the back buffer is released on failure too.
    const HRESULT hr = lpDevice->StretchRect(lpBack, nullptr, lpTarget->GetSurface(), nullptr, D3DTEXF_NONE);
    // GetBackBuffer added a reference; if it were kept, the next Reset of the device would fail.
    lpBack->Release();
    return SUCCEEDED(hr) ? Res_Ok : Res_Error;
}

// Binds the quad for a run of ExecuteOperator calls, which draw from the bound vertex buffer
// without binding it themselves. EndPostProcessing closes the run.
Result CEngine_PostProcessor::BeginPostProcessing()
{
    if (!m_lpGraphicsSystem || !vbQuad.GetD3DVertexBuffer())
        return Res_Error;
    return vbQuad.Begin(1);
}

Result CEngine_PostProcessor::EndPostProcessing() { return vbQuad.End(); }

Result CEngine_PostProcessor::ExecuteOperator(DWORD dwOperator, DWORD dwTarget, DWORD dwSource0, DWORD dwSource1,
                                              const CMath_Vector3& vParam)
{
    // lpTarget is null both for NoIndex and for an index without a target. bBound tells them
    // apart: the first draws into whatever the caller has bound, the second draws nothing.
    CGraphics_RenderTargetEx* lpTarget = dwTarget != NoIndex ? aTargets.Get(dwTarget) : nullptr;
    // A target that cannot be bound draws nothing rather than into whatever
    // happens to be bound.
    int bBound = dwTarget == NoIndex;
    if (lpTarget)
        bBound = lpTarget->Begin() == Res_Ok;
    CGraphics_Material* lpMaterial = dwOperator < NumOperatorSlots ? &aOperators[dwOperator] : nullptr;
    IDirect3DDevice9* lpDevice = Device();
    // The order of the tests matters: the material is begun only once the target is bound and a
    // device is there, so whenever it was begun, the End at the bottom of this block is reached.
    if (bBound && lpMaterial && lpDevice && lpMaterial->Begin() == Res_Ok)
    {
        const D3DXHANDLE* h = aConstants[dwOperator];
        if (h[Const_DiffuseColor])
            lpMaterial->SetVSVector(h[Const_DiffuseColor], CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        // Half a pixel of the surface drawn into, not of the source: for the 128 x 96 target this
        // is (0.0039, 0.0052). Without a target the view's size is used, and a size of 0 gives an
        // offset of 0.
        if (h[Const_PixelOffset])
        {
            float w = m_lpGraphicsSystem->GetViewWidth(), hh = m_lpGraphicsSystem->GetViewHeight();
            if (lpTarget)
            {
                w = static_cast<float>(lpTarget->GetWidth());
                hh = static_cast<float>(lpTarget->GetHeight());
            }
            lpMaterial->SetVSVector(h[Const_PixelOffset], CMath_Vector4(w > 0.0f ? 0.5f / w : 0.0f,
                                                                        hh > 0.0f ? 0.5f / hh : 0.0f, 0.0f, 0.0f));
        }
        if (h[Const_Param])
        {
            const CMath_Vector4 kParam(vParam.x, vParam.y, vParam.z, 0.0f);
            lpMaterial->SetPSVectorArray(h[Const_Param], &kParam, 1);
        }
        const DWORD kSources[2] = {dwSource0, dwSource1};
        for (int i = 0; i < 2; ++i)
        {
            const D3DXHANDLE hSampler = h[Const_Texture0 + i];
            // A source of NoIndex leaves its sampler untouched here; it does not unbind what is
            // there.
            if (!hSampler || kSources[i] == NoIndex || !lpMaterial->GetPSTable())
                continue;
            // The sampler's number is asked of the shader's constant table, as a shader need not
            // keep Texture0 in sampler 0.
            const UINT dwSampler = lpMaterial->GetPSTable()->GetSamplerIndex(hSampler);
            if (dwSampler != static_cast<UINT>(-1))
                lpDevice->SetTexture(dwSampler, TextureOf(kSources[i]));
        }
        // The quad must cover every pixel whatever depth is stored there. Turning the depth test
        // off also stops depth writes, so the scene's depth is left as it was.
        lpDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        // Two triangles from vertex 0, the six vertices _FillVB wrote. The counters below are
        // raised by hand because this draw does not go through the model renderer.
        lpDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        ++CEngine_ModelRenderer::GlobalRenderData.dwNumDrawCalls;
        CEngine_ModelRenderer::GlobalRenderData.dwNumTriangles += 2;
        lpMaterial->End();
    }
    if (lpTarget)
        lpTarget->End();
    // Res_Ok also when nothing was drawn, so a chain goes on past an operator whose material did
    // not load.
    return Res_Ok;
}

// Draws the same quad through the model renderer, so a material written for models can be used on
// the full screen. No target is bound here: the picture goes wherever the caller has directed it.
Result CEngine_PostProcessor::Render(CGraphics_Material* lpMaterial, float fTime, const CMath_Color& clColor1,
                                     const CMath_Color& clColor2, const CMath_Vector4* lpParams, DWORD dwNumParams)
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    CEngine_ModelRenderer::SModelRenderDataEx kData;
    // kData holds only pointers to the camera and the vector space, so both have to live until
    // RenderModelEx has returned.
    CGraphics_Camera kCamera;
    kCamera.Set3D(0);
    kCamera.SetZoom(1.0f);
    kCamera.LookAt(CMath_Vector3(0.0f, 0.0f, -1.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    // The quad reaches from -1 to 1 on both axes, so a viewport of 2 x 2 units is exactly filled.
    kCamera.SetViewport(2.0f, 2.0f);
    kCamera.SetupCamera();
    CMath_VectorSpace kSpace;
    kSpace.Reset();
    kData.lpCamera = &kCamera;
    kData.kModelMatrix = MatrixIdentity();
    kData.lpVectorSpace = &kSpace;
    CEngine_ModelRenderer::SLighting& l = kData.kLighting;
    l.fFogColor[0] = 0.7f;
    l.fFogColor[1] = 0.35f;
    l.fFogColor[2] = 0.1f;
    l.kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    l.kDiffuseDirection = Normalize(CMath_Vector3(1.0f, 1.0f, 1.0f));
    l.kSpecularColor = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    // The first colour goes in as the diffuse light and the second as the ambient light. Their
    // alpha is dropped and replaced by 1.
    l.kDiffuseColor[0] = CMath_Vector4(clColor1.r, clColor1.g, clColor1.b, 1.0f);
    l.kAmbientColor = CMath_Vector4(clColor2.r, clColor2.g, clColor2.b, 1.0f);
    kData.kVBRenderData.lpVertexBuffer = &vbQuad;
    kData.kVBRenderData.dwFirstVertex = 0;
    kData.kVBRenderData.dwNumTriangles = 2;
    kData.kMaterialData.lpOverrideMaterial = lpMaterial;
    // Parameters past NumParams are ignored; with fewer, the rest keep the values kData was built
    // with.
    if (lpParams && dwNumParams)
        for (DWORD i = 0; i < dwNumParams && i < CEngine_ModelRenderer::NumParams; ++i)
            kData.kMaterialData.kParams[i] = lpParams[i];
    // Each pair is a slot and then a target: slot 3 gets target 3, slot 5 gets target 6. A target
    // that does not exist puts null in its slot.
    for (const DWORD* lpSlot : kRenderTextureSlots)
        kData.kAdditionalTextures.lpTextures[lpSlot[0]] = TextureOf(lpSlot[1]);
    CEngine_ModelRenderer::RenderModelEx(nullptr, &kData, fTime);
    return Res_Ok;
}

Result CEngine_PostProcessor::Render(CGraphics_Material* lpMaterial, float fTime, const CMath_Color& clColor1,
                                     const CMath_Color& clColor2)
{
    return Render(lpMaterial, fTime, clColor1, clColor2, nullptr, 0);
}

// Tells whether the outline steps can be left out, and uses up the cleared mark, so it may be
// called only once a run. With the source cleared in runs 1 and 2 but not in 3, the answers are 0,
// 1, 0: run 1 has to make the black that run 2 keeps, and run 3 draws an outline, so run 4 starts
// again with 0.
int CEngine_PostProcessor::TakeOutlineKept()
{
    const int bCleared = bOutlineSourceCleared;
    bOutlineSourceCleared = 0;
    const int bKept = bCleared && bOutlineBlack;
    bOutlineBlack = bCleared;
    return bKept;
}

Result CEngine_PostProcessor::Invalidate()
{
    // What the targets held is lost with the device, so the black of the last run no longer counts
    // and the next run does all its steps.
    bOutlineBlack = 0;
    vbQuad.Invalidate();
    for (CGraphics_Material& kMaterial : aOperators)
        kMaterial.Invalidate();
    for (DWORD i = 0; i < aTargets.GetNumItems(); ++i)
        aTargets[i]->Invalidate();
    return Res_Ok;
}

Result CEngine_PostProcessor::Restore()
{
    bOutlineBlack = 0;
    vbQuad.Restore();
    for (CGraphics_Material& kMaterial : aOperators)
        kMaterial.Restore();
    DWORD dwWidth = 0, dwHeight = 0;
    if (m_lpGraphicsSystem)
        BackBufferSize(m_lpGraphicsSystem, dwWidth, dwHeight);
    for (DWORD i = 0; i < aTargets.GetNumItems(); ++i)
    {
        CGraphics_RenderTargetEx* lpTarget = aTargets[i];
        const DWORD dwDivisor = SizeDivisor(lpTarget->dwSizeClass);
        // Fixed targets come back in their old size. The others are created anew from the present
        // back buffer, rounded down: a width of 1366 gives a quarter of 341.
        if (!dwDivisor)
            lpTarget->Restore();
        else
            lpTarget->Create(dwWidth / dwDivisor, dwHeight / dwDivisor,
                             static_cast<unsigned long>(lpTarget->iCreationFlags), lpTarget->GetFormat());
    }
    // Last, since the buffer has to be back before it can be locked, and the half-texel shift has
    // to follow the new size.
    _FillVB();
    return Res_Ok;
}

Result CEngine_PostProcessor::Destroy()
{
    bOutlineBlack = 0;
    vbQuad.Destroy();
    for (CGraphics_Material& kMaterial : aOperators)
        kMaterial.Destroy();
    // The target objects stay in the list with their size class and flags; only the destructor
    // deletes them.
    for (DWORD i = 0; i < aTargets.GetNumItems(); ++i)
        aTargets[i]->Destroy();
    return Res_Ok;
}

CGraphics_Material* CEngine_PostProcessor::GetOperator(DWORD dwSlot)
{
    return dwSlot < NumOperatorSlots ? &aOperators[dwSlot] : nullptr;
}

D3DXHANDLE CEngine_PostProcessor::GetOperatorConstant(DWORD dwSlot, DWORD dwConstant) const
{
    return dwSlot < NumOperatorSlots && dwConstant < NumConstants ? aConstants[dwSlot][dwConstant] : nullptr;
}

const wchar_t* CEngine_PostProcessor::GetOperatorPath(DWORD dwSlot)
{
    // The bound is the number of paths, not NumOperatorSlots as in GetOperator, because this table
    // has an entry only for the operators loaded from it.
    return dwSlot < NumOperators ? kOperatorPaths[dwSlot] : nullptr;
}

// Copies the surface into target 0 and then each target into the next, up to target 8, which is
// why nine targets are needed. With fewer nothing is done, and the answer is still Res_Ok.
Result CEngine_PostProcessor::_DownSampleSurface(IDirect3DSurface9* lpSurface)
{
    IDirect3DDevice9* lpDevice = Device();
    if (!lpDevice || !lpSurface || aTargets.GetNumItems() < 9)
        return Res_Ok;
    if (aTargets[0]->GetSurface())
        lpDevice->StretchRect(lpSurface, nullptr, aTargets[0]->GetSurface(), nullptr, D3DTEXF_POINT);
    // Linear filtering blends neighbouring texels where the next target is smaller. A missing
    // surface skips the copies that touch it, and the later ones go on with what their source
    // already holds.
    for (DWORD i = 0; i < 8; ++i)
        if (aTargets[i]->GetSurface() && aTargets[i + 1]->GetSurface())
            lpDevice->StretchRect(aTargets[i]->GetSurface(), nullptr, aTargets[i + 1]->GetSurface(), nullptr,
                                  D3DTEXF_LINEAR);
    return Res_Ok;
}

Result CreateStandardPostprocessorRenderTargets(CEngine_PostProcessor* lpPostProcessor, DWORD dwWidth, DWORD dwHeight)
{
    if (!lpPostProcessor || dwWidth <= 1 || dwHeight <= 1)
        return Res_Error;
    const DWORD w = dwWidth, h = dwHeight, qw = dwWidth / 4, qh = dwHeight / 4;
    // Index, size class, size and format. Targets 11 and 12 are quarter-size
    // and keep that size across a device reset.
    const struct
    {
        // The row number is the target index that kSteps and kRenderTextureSlots use, so rows must
        // not be moved or inserted alone.
        DWORD dwSizeClass, dwWidth, dwHeight;
        D3DFORMAT eFormat;
    } kTargets[13] = {
        {PP::Size_BackBuffer, w, h, D3DFMT_A8R8G8B8}, {PP::Size_BackBuffer, w, h, D3DFMT_A8R8G8B8},
        {PP::Size_BackBuffer, w, h, D3DFMT_G16R16F},  {PP::Size_BackBuffer, w, h, D3DFMT_A8R8G8B8},
        {PP::Size_BackBuffer, w, h, D3DFMT_A8R8G8B8}, {PP::Size_Quarter, qw, qh, D3DFMT_A8R8G8B8},
        {PP::Size_Fixed, 128, 96, D3DFMT_A8R8G8B8},   {PP::Size_Fixed, 64, 48, D3DFMT_A8R8G8B8},
        {PP::Size_Quarter, qw, qh, D3DFMT_A8R8G8B8},  {PP::Size_Fixed, 128, 96, D3DFMT_A8R8G8B8},
        {PP::Size_Fixed, 64, 48, D3DFMT_A8R8G8B8},    {PP::Size_Quarter, qw, qh, D3DFMT_A8R8G8B8},
        {PP::Size_Quarter, qw, qh, D3DFMT_A8R8G8B8},
    };
    // AddRT appends, so row and index agree only when the post-processor has no targets yet; a
    // second call would put these at 13 to 25. On a failure the targets already added stay.
    for (const auto& t : kTargets)
        if (lpPostProcessor->AddRT(t.dwSizeClass, t.dwWidth, t.dwHeight, 0, t.eFormat) != Res_Ok)
            return Res_Error;
    return Res_Ok;
}

Result ExecuteStandardPostprocessing(CEngine_PostProcessor* lpPostProcessor, CGraphics_System* lpSystem)
{
    if (!lpPostProcessor)
        return Res_Error;
    if (!lpSystem)
        lpSystem = lpPostProcessor->GetGraphicsSystem();
    IDirect3DDevice9* lpDevice = lpSystem ? lpSystem->GetDevice() : nullptr;
    // A target's texture may still be bound from earlier drawing, and Direct3D 9 does not allow
    // reading a texture while rendering into it.
    if (lpDevice)
        for (DWORD i = 0; i < 8; ++i)
            lpDevice->SetTexture(i, nullptr);
    if (!lpPostProcessor->GetGraphicsSystem() || !lpSystem || lpPostProcessor->BeginPostProcessing() != Res_Ok)
        return Res_Error;
    const float vw = lpSystem->GetViewWidth(), vh = lpSystem->GetViewHeight();
    // Half a texel of a quarter-size target: for a view 1280 wide, 0.5 / 320 = 0.00156.
    const float qx = 0.5f / (vw * 0.25f), qy = 0.5f / (vh * 0.25f);
    const CMath_Vector3 vBlur(qx, qy, 1.0f);
    const DWORD N = PP::NoIndex;
    const struct
    {
        // The order carries the result: targets 6 and 7 are scaled down from 5 before it is
        // blurred. Targets 5, 6 and 7 are then each blurred twice, with 8, 9 and 10 as the other
        // side, and every pair of passes ends in the target it began with. No step reads the
        // target it writes.
        DWORD dwOperator, dwSource, dwTarget;
        CMath_Vector3 vParam;
    } kSteps[19] = {
        {PP::Op_AntiAliasing, 0, 1, CMath_Vector3(1.0f / vw, 1.0f / vh, 0.0f)},
        {PP::Op_ToneMapping, 4, 5, CMath_Vector3(qx, qy, 0.0f)},
        {PP::Op_DownSample, 5, 6, CMath_Vector3(0.5f / 128.0f, 0.5f / 96.0f, 0.0f)},
        {PP::Op_DownSample, 6, 7, CMath_Vector3(0.5f / 64.0f, 0.5f / 48.0f, 0.0f)},
        {PP::Op_BlurHorizontal, 5, 8, vBlur},
        {PP::Op_BlurVertical, 8, 5, vBlur},
        {PP::Op_BlurHorizontal, 5, 8, vBlur},
        {PP::Op_BlurVertical, 8, 5, vBlur},
        {PP::Op_BlurHorizontal, 6, 9, vBlur},
        {PP::Op_BlurVertical, 9, 6, vBlur},
        {PP::Op_BlurHorizontal, 6, 9, vBlur},
        {PP::Op_BlurVertical, 9, 6, vBlur},
        {PP::Op_BlurHorizontal, 7, 10, vBlur},
        {PP::Op_BlurVertical, 10, 7, vBlur},
        {PP::Op_BlurHorizontal, 7, 10, vBlur},
        {PP::Op_BlurVertical, 10, 7, vBlur},
        {PP::Op_EdgeDetectPositive, 11, 12, CMath_Vector3(qx, qy, 0.5f)},
        {PP::Op_BlurNarrow, 12, 11, vBlur},
        {PP::Op_BlurNarrow, 11, 12, vBlur},
    };
    // Asked only after BeginPostProcessing has succeeded, so a run that cannot start does not use
    // up the cleared mark.
    const int bOutlineKept = lpPostProcessor->TakeOutlineKept();
    // 16 steps when the outline is kept, all 19 otherwise.
    const int iSteps = bOutlineKept ? OutlineFirstStep : static_cast<int>(sizeof(kSteps) / sizeof(kSteps[0]));
    for (int i = 0; i < iSteps; ++i)
        lpPostProcessor->ExecuteOperator(kSteps[i].dwOperator, kSteps[i].dwTarget, kSteps[i].dwSource, N,
                                         kSteps[i].vParam);
    lpPostProcessor->EndPostProcessing();
    // The outline left out: target 12 holds its opaque black from the last
    // run, target 11 gets the black that the second narrow blur left there.
    if (bOutlineKept && lpDevice && lpPostProcessor->GetNumRT() > OutlineTarget)
        if (IDirect3DSurface9* lpSurface = lpPostProcessor->GetRT(OutlineTarget)->GetSurface())
            lpDevice->ColorFill(lpSurface, nullptr, OutlineBlack);
    return Res_Ok;
}
