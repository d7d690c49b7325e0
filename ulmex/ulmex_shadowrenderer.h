// The shadow renderer: a single-channel float shadow map (R32F, 2048 x 1024
// unless SetDimensions picks another size, with its own depth surface) and
// the camera of the shadow view.
//
// Users place the camera (GetCamera), draw their casters between Begin and
// End and read the map as a texture (GetTexture) when drawing receivers.
// Begin clears the bound target to white (1.0 in the float channel), depth
// 1.0 and stencil 0; a new map starts cleared the same way. The renderer
// itself draws nothing: its Render forms and the draw callback only answer 1.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include "ulmex_api.h"

#include "core_graphics_camera.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_rendertarget.h"
#include "core_graphics_system_object.h"
#include "core_math_vector.h"

class CGraphics_Model;
class CGraphics_System;

class ULMEX_API CEngine_ShadowRenderer : public CGraphics_System_Object
{
public:
    enum
    {
        DefaultWidth = 2048,
        DefaultHeight = 1024,
        ClearColor = 0xFFFFFFFF,
    };

    CEngine_ShadowRenderer();
    ~CEngine_ShadowRenderer() override;
    CEngine_ShadowRenderer(const CEngine_ShadowRenderer&) = delete;
    CEngine_ShadowRenderer& operator=(const CEngine_ShadowRenderer&) = delete;

    // Stores the system, makes the map at 2048 x 1024 and clears it. 0 (with
    // a log line) when the map cannot be made; a map that is made but cannot
    // be bound for the clear still answers 1.
    Result Create(CGraphics_System* lpSystem);
    // Makes the map again at that size; 0 when the device refuses it.
    Result SetDimensions(DWORD dwWidth, DWORD dwHeight);

    // Binds the given target (the own map for null) and clears it; 0 when it
    // cannot be bound, and then nothing is cleared.
    Result Begin();
    Result Begin(CGraphics_RenderTarget* lpTarget);
    // Ends the target that Begin bound; 1.
    Result End();

    IDirect3DTexture9* GetTexture() const { return rtShadowMap.GetTexture(); }
    CGraphics_RenderTarget* GetShadowMap() { return &rtShadowMap; }
    CGraphics_Camera* GetCamera() { return &camShadow; }
    DWORD GetWidth() const { return rtShadowMap.GetWidth(); }
    DWORD GetHeight() const { return rtShadowMap.GetHeight(); }

    // Device reset: passed on to the map. Destroy does nothing. All 1.
    Result Invalidate();
    Result Restore();
    Result Destroy();

    // Draw nothing; 1.
    Result Render(CGraphics_Camera* lpCamera, CGraphics_Camera* lpLightCamera, CGraphics_Model* lpModel,
                  CMath_Matrix4x4 kMatrix);
    Result Render(CGraphics_Camera* lpCamera, CGraphics_Model* lpModel, CMath_Matrix4x4 kMatrix);
    // The model renderer's draw callback for shadow casters; draws nothing, 1.
    Result RenderCallback(CGraphics_Model* lpModel, CEngine_ModelRenderer::SModelRenderDataEx* lpData, float fTime);

    // 1 with a graphics system, else 0; nothing more.
    Result _InitStateBlock();

private:
    CGraphics_RenderTarget rtShadowMap;
    CGraphics_RenderTarget* lpCurrentTarget;
    CGraphics_Camera camShadow;
};

// The callback form of the model renderer with the shadow renderer as user
// pointer: 0 for a null pointer, else its RenderCallback.
ULMEX_API Result ShadowRenderCallback(void* lpUserData, CGraphics_Model* lpModel,
                                      CEngine_ModelRenderer::SModelRenderDataEx* lpData, float fTime);
