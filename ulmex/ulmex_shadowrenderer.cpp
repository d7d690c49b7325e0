// The shadow renderer: the shadow map, its clear and the shadow camera.
#include "ulmex_shadowrenderer.h"

#include "core_file_report.h"
#include "core_graphics_system.h"

namespace
{
// Own depth surface, so casters are depth-tested against each other.
const unsigned long kMapFlags = 1;

// Target, depth and stencil, less what the bound depth surface lacks: the
// device refuses the whole clear (colour included) when asked for a depth
// or stencil buffer that is not there.
DWORD ClearFlags(IDirect3DDevice9* lpDevice)
{
    // GetDepthStencilSurface adds a reference to the surface it returns, so Release must follow on
    // the path that got one. The failing path has nothing to release and clears colour alone.
    IDirect3DSurface9* lpDepth = nullptr;
    if (FAILED(lpDevice->GetDepthStencilSurface(&lpDepth)) || !lpDepth)
        return D3DCLEAR_TARGET;
    // Zeroed first, so if GetDesc fails the format matches none of those below and no stencil
    // clear is asked for.
    D3DSURFACE_DESC kDesc{};
    lpDepth->GetDesc(&kDesc);
    lpDepth->Release();
    const bool bStencil = kDesc.Format == D3DFMT_D24S8 || kDesc.Format == D3DFMT_D24X4S4 ||
                          kDesc.Format == D3DFMT_D15S1 || kDesc.Format == D3DFMT_D24FS8;
    return D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (bStencil ? D3DCLEAR_STENCIL : 0);
}
} // namespace

CEngine_ShadowRenderer::CEngine_ShadowRenderer() : lpCurrentTarget(nullptr) {}

CEngine_ShadowRenderer::~CEngine_ShadowRenderer()
{
    // The current target may be the renderer's own map, so the pointer is dropped before the map
    // goes.
    lpCurrentTarget = nullptr;
    rtShadowMap.Destroy();
}

Result CEngine_ShadowRenderer::Create(CGraphics_System* lpSystem)
{
    SetGraphicsSystem(lpSystem);
    rtShadowMap.SetGraphicsSystem(lpSystem);
    if (rtShadowMap.Create(DefaultWidth, DefaultHeight, kMapFlags, D3DFMT_R32F) != Res_Ok)
    {
        FileReport(Log_Error, L"CEngine_ShadowRenderer:: failed to create the %dx%d shadow map", DefaultWidth,
                   DefaultHeight);
        return Res_Error;
    }
    // Clears the new map once, so that it can be read before the first caster pass. End runs only
    // after a Begin that worked.
    if (Begin() == Res_Ok)
        End();
    return Res_Ok;
}

Result CEngine_ShadowRenderer::SetDimensions(DWORD dwWidth, DWORD dwHeight)
{
    // Forgets the bound target before the map is rebuilt, so an End without a new Begin does
    // nothing. Call this outside a Begin and End pair.
    lpCurrentTarget = nullptr;
    if (rtShadowMap.Create(dwWidth, dwHeight, kMapFlags, D3DFMT_R32F) != Res_Ok)
    {
        FileReport(Log_Error, L"CEngine_ShadowRenderer:: failed to create the %dx%d shadow map",
                   static_cast<int>(dwWidth), static_cast<int>(dwHeight));
        return Res_Error;
    }
    return Res_Ok;
}

Result CEngine_ShadowRenderer::Begin() { return Begin(nullptr); }

Result CEngine_ShadowRenderer::Begin(CGraphics_RenderTarget* lpTarget)
{
    // Remembered for End, which has to close the same target that was opened here, be it the
    // caller's or the own map.
    lpCurrentTarget = lpTarget ? lpTarget : &rtShadowMap;
    if (lpCurrentTarget->Begin() != Res_Ok)
        return Res_Error;
    IDirect3DDevice9* lpDevice = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    if (lpDevice)
    {
        // The flags are worked out after the bind, because they depend on the depth surface that
        // is bound now, not on the one before it.
        lpDevice->Clear(0, nullptr, ClearFlags(lpDevice), ClearColor, 1.0f, 0);
    }
    return Res_Ok;
}

Result CEngine_ShadowRenderer::End()
{
    if (lpCurrentTarget)
        lpCurrentTarget->End();
    return Res_Ok;
}

Result CEngine_ShadowRenderer::Invalidate()
{
    // Direct3D 9 render targets do not survive a device reset: Invalidate belongs before the reset
    // and Restore after it.
    rtShadowMap.Invalidate();
    return Res_Ok;
}

Result CEngine_ShadowRenderer::Restore()
{
    rtShadowMap.Restore();
    return Res_Ok;
}

Result CEngine_ShadowRenderer::Destroy() { return Res_Ok; }

Result CEngine_ShadowRenderer::Render(CGraphics_Camera*, CGraphics_Camera*, CGraphics_Model*, CMath_Matrix4x4)
{
    return Res_Ok;
}

Result CEngine_ShadowRenderer::Render(CGraphics_Camera*, CGraphics_Model*, CMath_Matrix4x4) { return Res_Ok; }

Result CEngine_ShadowRenderer::RenderCallback(CGraphics_Model*, CEngine_ModelRenderer::SModelRenderDataEx*, float)
{
    return Res_Ok;
}

Result CEngine_ShadowRenderer::_InitStateBlock() { return m_lpGraphicsSystem ? Res_Ok : Res_Error; }

Result ShadowRenderCallback(void* lpUserData, CGraphics_Model* lpModel,
                            CEngine_ModelRenderer::SModelRenderDataEx* lpData, float fTime)
{
    if (!lpUserData)
        return Res_Error;
    // The cast is unchecked: the user pointer has to be the address of a CEngine_ShadowRenderer
    // and not of some other object.
    return static_cast<CEngine_ShadowRenderer*>(lpUserData)->RenderCallback(lpModel, lpData, fTime);
}
