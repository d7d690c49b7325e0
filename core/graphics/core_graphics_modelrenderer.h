// The model renderer: draws baked models and raw vertex buffers with their
// materials, one draw call per (geometry, material) group, and keeps the
// frame statistics. Every object that binds vertex data, materials or shader
// constants counts its work in GlobalRenderData; the graphics system zeroes
// the counters when a scene begins, and the profiler display reads them.
//
// Three entry points of increasing generality:
// - RenderModel: one buffer range with one material;
// - RenderDefModel: a model with one material set (editors, simple scenes);
// - RenderModelEx: models or raw buffers with lighting, shadows, fog, user
//   callbacks and per-slot state blocks (the sort renderer, the polygon
//   renderer, the world).
// A constant is set only when the material's shaders declare it (its handle
// in the material's constant block); a texture goes to the sampler index that
// the pixel-shader table reports for its sampler.
//
// Pointers left null are skipped rather than dereferenced: no shadow camera
// skips its constants, no vector space means the identity frame, no render
// target binds nothing for texture 4, no colour multipliers (or a count of 0)
// means none. No camera, or a material set index past the model's sets,
// gives 0 and draws nothing. The fill mode is solid again after every draw
// that asked for wireframe.
//
// The records own nothing: textures, cameras, buffers, materials and state
// blocks belong to whoever made them. A caller that enables state blocks
// releases them (ReleaseStateBlocks) and calls InvalidateCachedRegisters when
// the device state may have changed behind its back (a device reset, other
// drawing).
#pragma once

#include <windows.h>

#include <d3d9.h>

#include "core_api.h"
#include "core_graphics_material.h"
#include "core_math_vector.h"
#include "core_math_vectorspace.h"

class CGraphics_Camera;
class CGraphics_Model;
class CGraphics_RenderTarget;
class CGraphics_Texture;
class CGraphics_VertexBuffer;

class CORE_API CEngine_ModelRenderer
{
public:
    enum
    {
        NumSlots = 20,
        NumDefSlots = 6,
        NumParams = 10,
        NumPointLights = 8,
        NumSamplers = 16,
        NumAdditionalTextures = 16,
    };

    struct CORE_API SGlobalRenderData
    {
        DWORD dwNumRenderCallbacks;
        DWORD dwNumVertexBuffers;
        DWORD dwNumMaterials;
        DWORD dwNumVertexDeclarations;
        DWORD dwNumFVFs;
        DWORD dwNumVertexShaders;
        DWORD dwNumPixelShaders;
        DWORD dwNumStreamSources;
        DWORD dwNumSharedValues;
        DWORD dwNumTextures;
        DWORD dwNumVSVectors;
        DWORD dwNumVSMatrices;
        DWORD dwNumPSVectors4;
        DWORD dwNumPSVectors3;
        DWORD dwNumPSMatrices;
        DWORD dwNumDrawCalls;
        DWORD dwNumTriangles;
        DWORD dwNumStateBlocks;

        Result Reset();
    };

    // The parameters of RenderModel and RenderDefModel.
    struct CORE_API SModelRenderData
    {
        SModelRenderData();

        CMath_Matrix4x4 kModelMatrix;
        CGraphics_Camera* lpCamera;
        // RenderModel only.
        CGraphics_VertexBuffer* lpVertexBuffer;
        CGraphics_Material* lpMaterial;
        DWORD dwFirstVertex;
        DWORD dwNumTriangles;
        DWORD dwIndexed;
        // RenderDefModel only.
        CMath_VectorSpace* lpVectorSpace;
        DWORD dwMaterialSet;
        DWORD dwUseTexture4;
        DWORD dwTexture4FromRenderTarget;
        DWORD dwUseTexture5;
        CGraphics_Texture* lpTexture4;
        CGraphics_RenderTarget* lpTexture4RenderTarget;
        IDirect3DTexture9* lpTexture5;
        IDirect3DTexture9* lpShadowMap;
        CGraphics_Camera* lpShadowCamera;
        // Slots 0 to 5 whose entry is 0 are not drawn.
        int* lpSlotMask;
        // Indexed by slot.
        CMath_Vector4* lpColorMultipliers;
        CGraphics_Texture* lpEnvironment;
        DWORD dwWireframe;
        float fTime;
        CMath_Vector4 kFogColor;
        DWORD dwReserved[6];
        CMath_Vector3 kDiffuseDirection;
        CMath_Vector3 kDiffuseColor;
    };

    struct SModelRenderDataEx;

    // Replaces the whole drawing of RenderModelEx when set.
    typedef Result (*PFN_RenderCallback)(void* lpUserData, CGraphics_Model* lpModel, SModelRenderDataEx* lpData,
                                         float fTime);
    // Called before each draw call.
    typedef Result (*PFN_DrawCallback)(void* lpUserData, CGraphics_Material* lpMaterial, SModelRenderDataEx* lpData,
                                       float fTime);

    struct CORE_API SLighting
    {
        SLighting();

        float fFogColor[3];
        float fFogStart;
        float fFogEnd;
        float fReserved;
        CMath_Vector4 kFogVerticalData;
        CMath_Vector3 kDiffuseDirection;
        CMath_Vector4 kDiffuseColor[4];
        CMath_Vector4 kAmbientColor;
        CMath_Vector4 kSpecularColor;
        CMath_Vector4 kPointLightPosition[NumPointLights];
        CMath_Vector4 kPointLightColor[NumPointLights];
        CMath_Vector4 kPointLightAttenuation[NumPointLights];
        // Set to 1 by callers that filled the point-light tables.
        DWORD dwPointLightsSet;
        // Bound to "Texture5" when the material has no texture of its own there.
        IDirect3DTexture9* lpLightingTexture;
    };

    struct CORE_API SVBRenderData
    {
        SVBRenderData();

        // Used when no model is given; the start index and the indexed flag
        // always.
        CGraphics_VertexBuffer* lpVertexBuffer;
        DWORD dwFirstVertex;
        DWORD dwNumTriangles;
        DWORD dwStartIndex;
        DWORD dwIndexed;
    };

    struct CORE_API SMaterialData
    {
        SMaterialData();

        DWORD dwMaterialSet;
        CGraphics_Material* lpOverrideMaterial;
        // Slots below the length whose entry is 0 are not drawn.
        int* lpSlotMask;
        DWORD dwSlotMaskLength;
        // Slot s uses multiplier s modulo the number; none when 0.
        CMath_Vector4* lpColorMultipliers;
        DWORD dwNumColorMultipliers;
        float fAlpha;
        // "param_0" to "param_9".
        CMath_Vector4 kParams[NumParams];
        void* lpReserved[3];
    };

    struct CORE_API SShadowRendering
    {
        SShadowRendering();

        IDirect3DTexture9* lpShadowMap;
        CGraphics_Camera* lpShadowCamera;
        IDirect3DCubeTexture9* lpCubeShadowMap;
        CMath_Vector3 kCubeShadowOrigin;
    };

    struct CORE_API SUserData
    {
        SUserData();

        void* lpUserData;
        PFN_RenderCallback lpRenderCallback;
        PFN_DrawCallback lpDrawCallback;
        void* lpReserved;
    };

    struct CORE_API SOptimizationData
    {
        SOptimizationData();

        // Registers of the cache to (-1, -1, -1, -1), integers to -1, bools
        // to 0; 1.
        Result InvalidateCachedRegisters();
        // Releases and clears the per-slot state blocks; 1.
        Result ReleaseStateBlocks();

        // 0: the renderer begins the vertex buffer itself.
        DWORD dwVertexBufferSet;
        // The argument of the buffer's Begin (1 also sets its declaration).
        DWORD dwBeginMode;
        DWORD dwReserved0[2];
        DWORD dwNoMultiSampling;
        DWORD dwOpaque;
        DWORD dwNoCulling;
        DWORD dwReserved1;
        // The last texture bound per sampler.
        IDirect3DBaseTexture9* lpLastTextures[NumSamplers];
        SShader_3_0_CachedUsage kCachedRegisters;
        void* lpReserved[2];
        // One per material slot; recorded on first use when enabled.
        IDirect3DStateBlock9* lpStateBlocks[NumSlots];
        DWORD dwUseStateBlocks;
        // "sector_position".
        CMath_Vector3 kSectorPosition;
    };

    // Entries 0 to 7 for "PostProcessing_RT0" to "PostProcessing_RT7",
    // entries 8 to 15 for "Texture0" to "Texture7".
    struct CORE_API SAdditionalTextures
    {
        SAdditionalTextures();

        IDirect3DTexture9* lpTextures[NumAdditionalTextures];
    };

    // The parameter of RenderModelEx.
    struct CORE_API SModelRenderDataEx
    {
        SModelRenderDataEx();

        CGraphics_Camera* lpCamera;
        CMath_Matrix4x4 kModelMatrix;
        CMath_VectorSpace* lpVectorSpace;
        DWORD dwWireframe;
        // Sent as the bool "bRenderMode".
        DWORD dwRenderMode;
        CGraphics_Texture* lpEnvironment;
        IDirect3DTexture9* lpTexture4;
        SLighting kLighting;
        SVBRenderData kVBRenderData;
        SMaterialData kMaterialData;
        SShadowRendering kShadowRendering;
        SUserData kUserData;
        SOptimizationData kOptimizationData;
        SAdditionalTextures kAdditionalTextures;
    };

    // The per-pass scene record that callers fill once per render pass; the
    // polygon renderer and the effects system copy it into their
    // SModelRenderDataEx for each object they draw.
    struct CORE_API SSceneRenderData
    {
        SSceneRenderData();

        CMath_Matrix4x4 kModelMatrix;
        CGraphics_Camera* lpCamera;
        CGraphics_Texture* lpEnvironment;
        // Also the lighting texture.
        IDirect3DTexture9* lpTexture4;
        void* lpReserved0;
        DWORD dwWireframe;
        DWORD dwReserved1;
        float fTime;
        float fFogColor[3];
        float fFogStart;
        float fFogEnd;
        float fFogReserved;
        CMath_Vector4 kFogVerticalData;
        CMath_Vector3 kDiffuseDirection;
        CMath_Vector3 kDiffuseColor[4];
        CMath_Vector4 kAmbientColor;
        CMath_Vector4 kSpecularColor;
        CMath_Vector4 kPointLightPosition[NumPointLights];
        CMath_Vector4 kPointLightColor[NumPointLights];
        CMath_Vector4 kPointLightAttenuation[NumPointLights];
        IDirect3DTexture9* lpShadowMap;
        CGraphics_Camera* lpShadowCamera;
        UINT_PTR dwReserved2;
        DWORD dwReserved3[2];
        UINT_PTR dwReserved4;
        UINT_PTR dwReserved5;
        void* lpUserData;
        PFN_RenderCallback lpRenderCallback;
        PFN_DrawCallback lpDrawCallback;
        DWORD dwReserved6;
        DWORD dwRenderMode;
        // The first four for "PostProcessing_RT0" to "PostProcessing_RT3",
        // the next four for "Texture0" to "Texture3".
        IDirect3DTexture9* lpAdditionalTextures[8];
        DWORD dwReserved7;
        float fReserved8;

        // Read by the game's world passes; the polygon renderer does not copy
        // them. Layer mode: 0 draws every terrain layer, 1 only the first
        // layer found in each sector.
        DWORD dwLayerMode;
        // The world light's colour (the effects and weapon trails save and
        // clear it around their draws) and position.
        CMath_Vector4 kLightColor;
        CMath_Vector3 kLightPosition;
        // The camera the player looks through while a shadow pass puts the
        // shadow camera into lpCamera.
        CGraphics_Camera* lpViewCamera;
        // Drawn in place of an object's own materials when set; the two
        // further slots carry the world's secondary effect materials.
        CGraphics_Material* lpOverrideMaterial;
        CGraphics_Material* lpMaterialSlots[2];
        // 1 when the eight point lights above are filled for this pass.
        DWORD dwUseLightArray;
        // 0 shadows received, 1 drawing into the shadow map, 2 no shadows.
        DWORD dwShadowMode;
    };

    CEngine_ModelRenderer() {}
    ~CEngine_ModelRenderer() {}

    // One range of the data's buffer with its material. 0 without a buffer,
    // material, system or camera, or when the buffer cannot be begun; 1 when
    // the material cannot be begun (nothing drawn) and after drawing.
    static Result RenderModel(SModelRenderData* lpData);
    // Every loaded slot of the chosen set (less the masked ones of slots 0
    // to 5), each geometry's group of that slot; equal materials in a row
    // are begun once. 0 without a model, system, camera or slots, or with a
    // set index past the sets; else 1.
    static Result RenderDefModel(CGraphics_Model* lpModel, SModelRenderData* lpData);
    // A model (its baked buffer) or, with a null model, the data's vertex
    // buffer in raw mode; see the top of the file. The DWORD is not read;
    // the three-argument form passes 6.
    static Result RenderModelEx(CGraphics_Model* lpModel, SModelRenderDataEx* lpData, float fTime, DWORD dwCode);
    static Result RenderModelEx(CGraphics_Model* lpModel, SModelRenderDataEx* lpData, float fTime)
    {
        return RenderModelEx(lpModel, lpData, fTime, 6);
    }

    // The shared per-frame values last computed by RenderModelEx.
    static const CMath_Vector4& GetTimeVector() { return kTimeVector; }
    static const CMath_Vector3& GetWobbleAxis() { return kWobbleAxis; }
    static const CMath_Matrix4x4& GetBlendMatrix() { return kBlendMatrix; }
    static const CMath_Vector4& GetFogVector() { return kFogVector; }
    // The values for a time and a system time in milliseconds.
    static void ComputeSharedValues(float fTime, DWORD dwMilliseconds, const SLighting& kLighting);

    static SGlobalRenderData GlobalRenderData;

private:
    // One draw of a group; an indexed draw spans the buffer's vertices.
    static Result RenderGroup(CGraphics_Material* lpMaterial, DWORD dwFirstVertex, DWORD dwNumTriangles,
                              SModelRenderDataEx* lpData, DWORD dwSlot, float fTime, CGraphics_VertexBuffer* lpBuffer);

    static CMath_Vector4 kTimeVector;
    static CMath_Vector3 kWobbleAxis;
    static CMath_Matrix4x4 kBlendMatrix;
    static CMath_Vector4 kFogVector;
};
