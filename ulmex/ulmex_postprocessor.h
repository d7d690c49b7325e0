// The post-processor: the off-screen render targets of a frame, one
// full-screen quad and fourteen screen-space operator materials that run from
// targets into targets.
//
// Targets are addressed by the index in which they were added. Each carries a
// size class that decides how Restore makes it again after a device reset:
// 0 keeps its size, 1 takes the back-buffer size, 2 half and 3 a quarter of
// it (integer division per side).
//
// Operators are loaded from "shaders\postprocessing\material_pp_*.material"
// (slot order in GetOperatorPath). Each may declare the vertex constants
// "camera_matrix", "diffuse_color" and "pixeloffset" and the pixel constants
// "vParam", "Texture0" and "Texture1"; the handles are looked up once per
// load and are null for constants a material lacks. An operator that failed
// to load draws nothing, but ExecuteOperator still begins and ends its
// target and returns 1.
//
// Indices given to GetRT, Begin, End and ExecuteOperator are not checked:
// callers keep them below GetNumRT. 0xFFFFFFFF as the target of
// ExecuteOperator draws into whatever target is bound; as a source it binds
// nothing.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include "ulmex_api.h"

#include "core_graphics_material.h"
#include "core_graphics_rendertarget.h"
#include "core_graphics_system_object.h"
#include "core_graphics_vertexbuffer.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_templates.h"

class CGraphics_System;

class ULMEX_API CEngine_PostProcessor : public CGraphics_System_Object
{
public:
    enum
    {
        NumOperators = 14,
        NumOperatorSlots = 15,
        NumConstants = 6,
        NumQuadVertices = 6,
    };
    // No target (draw into the bound one) or no source (bind nothing).
    enum : DWORD
    {
        NoIndex = 0xFFFFFFFF,
    };
    // Operator slots.
    enum
    {
        Op_StretchBlit = 0,
        Op_Displace = 1,
        Op_DownSample = 2,
        Op_BlurHorizontal = 3,
        Op_BlurVertical = 4,
        Op_Add = 5,
        Op_ToneMapping = 6,
        Op_BrightPass = 7,
        Op_Blur = 8,
        Op_Refraction = 9,
        Op_EdgeDetectPositive = 10,
        Op_BlurNarrow = 11,
        Op_Ripple = 12,
        Op_AntiAliasing = 13,
    };
    // The six constant handles of a slot, in this order.
    enum
    {
        Const_CameraMatrix = 0, // vertex "camera_matrix"
        Const_DiffuseColor = 1, // vertex "diffuse_color"
        Const_PixelOffset = 2,  // vertex "pixeloffset"
        Const_Param = 3,        // pixel "vParam"
        Const_Texture0 = 4,     // pixel "Texture0"
        Const_Texture1 = 5,     // pixel "Texture1"
    };
    // Size classes of a target.
    enum
    {
        Size_Fixed = 0,
        Size_BackBuffer = 1,
        Size_Half = 2,
        Size_Quarter = 3,
    };

    // A render target with the size class that Restore follows.
    class ULMEX_API CGraphics_RenderTargetEx : public CGraphics_RenderTarget
    {
    public:
        CGraphics_RenderTargetEx() : dwSizeClass(Size_Fixed), iCreationFlags(0) {}
        ~CGraphics_RenderTargetEx() override;

        DWORD dwSizeClass;
        // The flags AddRT created it with; Restore creates it with them again.
        int iCreationFlags;
    };

    CEngine_PostProcessor();
    // Destroys and deletes the targets.
    ~CEngine_PostProcessor() override;
    CEngine_PostProcessor(const CEngine_PostProcessor&) = delete;
    CEngine_PostProcessor& operator=(const CEngine_PostProcessor&) = delete;

    // Stores the system, makes the six-vertex quad, loads the operators and
    // fills the quad for the back-buffer size; 1.
    Result Create(CGraphics_System* lpSystem);
    // (Re)loads the fourteen operators in slot order, logging each that
    // fails; 1 even then.
    Result RecreateFragments();

    // Appends a target of the given size class and creates it (the flags are
    // those of CGraphics_RenderTarget::Create: 1 gives it a depth surface).
    // 0 when the array cannot grow; a target the device refuses stays in the
    // array (binding it then does nothing).
    Result AddRT(DWORD dwSizeClass, DWORD dwWidth, DWORD dwHeight, int iFlags, D3DFORMAT eFormat);
    // The same in D3DFMT_A8R8G8B8.
    Result AddRT(DWORD dwSizeClass, DWORD dwWidth, DWORD dwHeight, int iFlags);
    CGraphics_RenderTargetEx* GetRT(DWORD dwIndex) const { return aTargets.Get(dwIndex); }
    DWORD GetNumRT() const { return aTargets.GetNumItems(); }

    // Begin into render-target slot 0, or the given slot of multiple render
    // targets; 0 without a system. End ends the target.
    Result Begin(DWORD dwIndex);
    Result Begin(DWORD dwIndex, DWORD dwSlot);
    Result End(DWORD dwIndex);

    // Copies the whole back buffer into the target (no filter); 0 for an
    // index out of range or without a back buffer.
    Result LoadBackBufferInRenderTarget(DWORD dwIndex);

    // Bracket any number of ExecuteOperator calls: begin and end the quad.
    // BeginPostProcessing gives 0 without a system.
    Result BeginPostProcessing();
    Result EndPostProcessing();
    // One operator from source 0 (and source 1) into the target, with the
    // parameter in "vParam"; "pixeloffset" is half a texel of the target, or
    // of the view when the target is 0xFFFFFFFF. 1.
    Result ExecuteOperator(DWORD dwOperator, DWORD dwTarget, DWORD dwSource0, DWORD dwSource1,
                           const CMath_Vector3& vParam);

    // Draws the quad with any material through the model renderer, with an
    // orthographic 2 x 2 camera, the two colours (alpha 1) and the textures
    // of targets 1, 2, 3 and 6 as "PostProcessing_RT0", "_RT1", "_RT3" and
    // "_RT5". The parameters go to "param_0" onward (at most ten). 0 without
    // a system.
    Result Render(CGraphics_Material* lpMaterial, float fTime, const CMath_Color& clColor1, const CMath_Color& clColor2,
                  const CMath_Vector4* lpParams, DWORD dwNumParams);
    Result Render(CGraphics_Material* lpMaterial, float fTime, const CMath_Color& clColor1,
                  const CMath_Color& clColor2);

    // Device reset. Restore makes targets of classes 1 to 3 again at their
    // share of the back buffer (own flags and format) and refills the quad.
    Result Invalidate();
    Result Restore();
    // Destroys the quad, the operators and the targets; the entries stay.
    Result Destroy();

    float GetWidth() const { return fWidth; }
    Result SetWidth(float f)
    {
        fWidth = f;
        return Res_Ok;
    }
    float GetHeight() const { return fHeight; }
    Result SetHeight(float f)
    {
        fHeight = f;
        return Res_Ok;
    }

    // The operator of a slot (0 to 14) and one of its constant handles; null
    // past the table.
    CGraphics_Material* GetOperator(DWORD dwSlot);
    D3DXHANDLE GetOperatorConstant(DWORD dwSlot, DWORD dwConstant) const;
    // The file of an operator slot; null past slot 13.
    static const wchar_t* GetOperatorPath(DWORD dwSlot);
    CGraphics_VertexBuffer* GetQuad() { return &vbQuad; }

    // Copies the surface into target 0 (point filter), then each target i
    // into i + 1 for i = 0 to 7; 1.
    Result _DownSampleSurface(IDirect3DSurface9* lpSurface);

    // The outline of the standard chain (edge detection 11 -> 12 and its two
    // narrow blurs) turns a target 11 cleared to 0 into opaque black in
    // targets 11 and 12. A caller that cleared target 11 for the frame and
    // drew nothing into it says so with 1 (and with 0 when it drew); the
    // next chain then leaves the three steps out when its last run already
    // gave that black (target 11 only gets its opaque black again), and
    // forgets the note. A device reset forgets what the targets hold.
    void SetOutlineSourceCleared(int bCleared) { bOutlineSourceCleared = bCleared ? 1 : 0; }
    int GetOutlineSourceCleared() const { return bOutlineSourceCleared; }
    // 1 when the chain may leave the outline steps out (see above), and
    // records whether this run's outline gives the black; the note is used up.
    int TakeOutlineKept();

private:
    Result _InitializeMaterial(DWORD dwSlot, const wchar_t* lpPath);
    Result _FillVB();
    IDirect3DTexture9* TextureOf(DWORD dwIndex) const;
    IDirect3DDevice9* Device() const;

    CGraphics_VertexBuffer vbQuad;
    CGraphics_Material aOperators[NumOperatorSlots];
    D3DXHANDLE aConstants[NumOperatorSlots][NumConstants];
    float fWidth;
    float fHeight;
    TPArray<CGraphics_RenderTargetEx, 128> aTargets;
    // The outline note of this frame, and whether targets 11 and 12 hold the
    // outline of a cleared source.
    int bOutlineSourceCleared;
    int bOutlineBlack;
};

// The standard target set (indices 0 to 12) for a width and height; 0 for a
// null post-processor or a side not above 1.
ULMEX_API Result CreateStandardPostprocessorRenderTargets(CEngine_PostProcessor* lpPostProcessor, DWORD dwWidth,
                                                          DWORD dwHeight);
// The fixed nineteen-step chain: antialiasing 0 -> 1, tone mapping 4 -> 5,
// downsamples 5 -> 6 -> 7, blurs at the three small sizes, edge detection
// 11 -> 12 and its narrow blur (left out when they would give what targets
// 11 and 12 hold, see SetOutlineSourceCleared). 0 for a null
// post-processor, without a system or when the quad cannot be begun.
ULMEX_API Result ExecuteStandardPostprocessing(CEngine_PostProcessor* lpPostProcessor, CGraphics_System* lpSystem);
