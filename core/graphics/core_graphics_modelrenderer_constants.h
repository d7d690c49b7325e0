// The model renderer's view of a material's constant block: the standard
// constants by their index in the block, set only when the shaders declare
// them, each set counted in the frame statistics. Internal to the renderers.
#pragma once

#include "core_graphics_material.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system.h"

// Indexes into the constant block's name table.
enum
{
    MR_VS_ModelMatrix = 0,
    MR_VS_CameraMatrix = 1,
    MR_VS_Time = 2,
    MR_VS_ShadowCameraMatrix = 3,
    MR_VS_Fog = 4,
    MR_VS_FogColor = 5,
    MR_VS_FogVerticalData = 6,
    MR_VS_BlendMatrix = 7,
    MR_VS_CameraSpace = 8,
    // The four diffuse colours are addressed as this index plus 0 to 3, so 15 to 18 belong to them
    // and the next name starts at 19.
    MR_PS_DiffuseColor = 15,
    MR_PS_DiffuseDirection = 19,
    MR_PS_CameraPosition = 20,
    MR_PS_Time = 21,
    MR_PS_ModelMatrix = 22,
    MR_PS_SectorPosition = 23,
    MR_PS_Param0 = MCB_Param0,
    MR_PS_Texture0 = MCB_Texture0,
    // Used as a base plus 0 to 7, which covers 42 to 49 and ends just before MR_PS_Environment. A
    // new constant must not be placed inside that range.
    MR_PS_PostProcessingRT0 = 42,
    MR_PS_Environment = 50,
    MR_PS_CubeShadow = 51,
    MR_PS_ShadowMap = 52,
    MR_PS_ShadowCameraOrigin = 53,
    MR_PS_ShadowCameraMatrix = 54,
    MR_PS_ShadowCameraCubeOrigin = 55,
    MR_PS_RenderMode = 56,
    MR_PS_AmbientColor = 57,
    MR_PS_SpecularColor = 58,
    MR_PS_PointLightPosition = 59,
    MR_PS_PointLightColor = 60,
    MR_PS_PointLightAttenuation = 61,
};

// A short-lived view that owns neither pointer. The constructor calls into the material at once,
// so the material must not be null, and it must outlive the view. The methods are const because
// they change the device and the global counters, not the view.
class CModelConstants
{
public:
    explicit CModelConstants(CGraphics_Material* lpMaterial)
        : lpMaterial(lpMaterial), lpBlock(lpMaterial->GetMaterialConstantBlock())
    {
    }

    CGraphics_Material* Material() const { return lpMaterial; }
    D3DXHANDLE Handle(unsigned long i) const { return lpBlock->Get(i); }
    // The sampler index of a sampler constant; -1 when it is not declared.
    int Sampler(unsigned long i) const
    {
        // A null handle means that the shaders do not declare the constant. The pixel shader table
        // may also be missing, so both are tested before the table is asked for the index.
        D3DXHANDLE h = lpBlock->Get(i);
        ID3DXConstantTable* t = lpMaterial->GetPSTable();
        return h && t ? static_cast<int>(t->GetSamplerIndex(h)) : -1;
    }
    // Sets the sampler's texture directly (when declared); counted.
    void SetTexture(unsigned long i, IDirect3DBaseTexture9* lpTexture) const
    {
        // This path neither compares with the bound texture nor records it in the optimization
        // data, unlike BindCompared in the renderer. A null texture is passed on and clears the
        // sampler.
        int s = Sampler(i);
        IDirect3DDevice9* d = Device();
        if (s < 0 || !d)
            return;
        d->SetTexture(static_cast<DWORD>(s), lpTexture);
        ++CEngine_ModelRenderer::GlobalRenderData.dwNumTextures;
    }
    void VSVector(unsigned long i, const CMath_Vector4& v) const
    {
        // The counter sits inside the test, so a constant that is not declared costs one lookup
        // and leaves the statistics unchanged.
        if (D3DXHANDLE h = lpBlock->Get(i))
        {
            lpMaterial->SetVSVector(h, v);
            ++CEngine_ModelRenderer::GlobalRenderData.dwNumVSVectors;
        }
    }
    void VSMatrix(unsigned long i, const CMath_Matrix4x4& m) const
    {
        if (D3DXHANDLE h = lpBlock->Get(i))
        {
            // The cast copies nothing and relies on both matrix types having the same memory
            // layout.
            lpMaterial->SetVSMatrix(h, *reinterpret_cast<const D3DXMATRIX*>(&m));
            ++CEngine_ModelRenderer::GlobalRenderData.dwNumVSMatrices;
        }
    }
    void PSVector3(unsigned long i, const CMath_Vector3& v) const
    {
        if (D3DXHANDLE h = lpBlock->Get(i))
        {
            lpMaterial->SetPSVector3(h, v, nullptr);
            ++CEngine_ModelRenderer::GlobalRenderData.dwNumPSVectors3;
        }
    }
    void PSVector4(unsigned long i, const CMath_Vector4& v) const
    {
        if (D3DXHANDLE h = lpBlock->Get(i))
        {
            lpMaterial->SetPSVector4(h, v, nullptr);
            ++CEngine_ModelRenderer::GlobalRenderData.dwNumPSVectors4;
        }
    }
    void PSVectorArray(unsigned long i, const CMath_Vector4* v, UINT n) const
    {
        if (D3DXHANDLE h = lpBlock->Get(i))
        {
            lpMaterial->SetPSVectorArray(h, v, n);
            // Counts vectors, not calls: an array of 8 adds 8. The caller must supply at least n
            // readable elements.
            CEngine_ModelRenderer::GlobalRenderData.dwNumPSVectors4 += n;
        }
    }
    void PSMatrix(unsigned long i, const CMath_Matrix4x4& m) const
    {
        if (D3DXHANDLE h = lpBlock->Get(i))
        {
            lpMaterial->SetPSMatrix(h, *reinterpret_cast<const D3DXMATRIX*>(&m));
            ++CEngine_ModelRenderer::GlobalRenderData.dwNumPSMatrices;
        }
    }
    // Unlike the vector and matrix setters, this one touches no counter.
    void PSBool(unsigned long i, int b) const
    {
        if (D3DXHANDLE h = lpBlock->Get(i))
            lpMaterial->SetPSBool(h, b, nullptr);
    }

private:
    IDirect3DDevice9* Device() const
    {
        CGraphics_System* lpSystem = lpMaterial->GetGraphicsSystem();
        return lpSystem ? lpSystem->GetDevice() : nullptr;
    }

    CGraphics_Material* lpMaterial;
    CGraphics_MaterialConstantBlock* lpBlock;
};
