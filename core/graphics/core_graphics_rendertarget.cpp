// Off-screen render targets and cube render targets.
#include "core_graphics_rendertarget.h"

#include "core_graphics_camera.h"
#include "core_graphics_log.h"
#include "core_graphics_system.h"
#include "core_math_vector.h"
#include "core_system_scoped.h"

namespace
{
// Folds a missing system and a missing device into one null test for the callers.
IDirect3DDevice9* DeviceOf(CGraphics_System* lpSystem)
{
    return lpSystem ? lpSystem->GetDevice() : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Render target

CGraphics_RenderTarget::CGraphics_RenderTarget()
    : m_lpTexture(nullptr), m_lpDepthSurface(nullptr), m_lpColorSurface(nullptr), m_dwWidth(0), m_dwHeight(0),
      m_dwDepth(0), m_eFormat(D3DFMT_A8R8G8B8), m_lpSavedColor(nullptr), m_lpSavedDepth(nullptr),
      m_kSavedViewport{}, m_dwTargetIndex(0), m_dBound(0)
{
}

CGraphics_RenderTarget::~CGraphics_RenderTarget()
{
    Destroy();
}

// The graphics system must have been set before this call, because ReCreate takes the device from
// it and gives Res_Error without one. The size, depth flag and format are stored as members so
// that Restore can build the same target again after a device reset.
Result CGraphics_RenderTarget::Create(unsigned long dwWidth, unsigned long dwHeight, unsigned long dwDepth,
                                      D3DFORMAT eFormat)
{
    // Has to come before the new size is stored, since Destroy sets the width and height to 0.
    Destroy();
    m_dwWidth = dwWidth;
    m_dwHeight = dwHeight;
    m_dwDepth = dwDepth;
    m_eFormat = eFormat;
    return ReCreate();
}

Result CGraphics_RenderTarget::Create(unsigned long dwWidth, unsigned long dwHeight, unsigned long dwDepth)
{
    return Create(dwWidth, dwHeight, dwDepth, D3DFMT_A8R8G8B8);
}

// Builds the texture, then the optional depth buffer, then fetches the colour surface. A failure
// at any step releases what was already made, so the target ends up either complete or empty, and
// Begin can judge it by the colour surface alone.
Result CGraphics_RenderTarget::ReCreate()
{
    Invalidate();
    IDirect3DDevice9* lpDevice = DeviceOf(m_lpGraphicsSystem);
    if (!lpDevice)
        return Res_Error;
    // Direct3D 9 allows render target usage only in the default pool, and default pool resources
    // must be released before the device is reset. That is why Invalidate and Restore free and
    // rebuild everything here. There is one mip level, so level 0 is the whole target.
    HRESULT hr = D3DXCreateTexture(lpDevice, m_dwWidth, m_dwHeight, 1, D3DUSAGE_RENDERTARGET, m_eFormat,
                                   D3DPOOL_DEFAULT, &m_lpTexture);
    if (FAILED(hr))
    {
        m_lpTexture = nullptr;
        if (hr == D3DERR_INVALIDCALL)
            GraphicsLog(Log_Error, L"The method call is invalid. For example, a method's parameter may have an invalid value.");
        else if (hr == D3DERR_NOTAVAILABLE)
            GraphicsLog(Log_Error, L"This device does not support the queried technique.");
        else if (hr == D3DERR_OUTOFVIDEOMEMORY)
            GraphicsLog(Log_Error, L"Microsoft Direct3D does not have enough display memory to perform the operation.");
        else if (hr == E_OUTOFMEMORY)
            GraphicsLog(Log_Error, L"Direct3D could not allocate sufficient memory to complete the call.");
        GraphicsLog(Log_Error,
                    L"Core::CGraphics_RenderTarget: failed to create render target (width=%d, height=%d, device=%d, "
                    L"format=%d, depthstencil=%d)",
                    m_dwWidth, m_dwHeight, lpDevice ? 1 : 0, static_cast<int>(m_eFormat), m_dwDepth);
        return Res_Error;
    }
    // Only the value 1 asks for an own depth buffer. With any other value m_lpDepthSurface stays
    // null, and Begin and End leave the depth buffer of the device as it is.
    if (m_dwDepth == 1 && FAILED(lpDevice->CreateDepthStencilSurface(m_dwWidth, m_dwHeight, D3DFMT_D24S8,
                                                                     D3DMULTISAMPLE_NONE, 0, FALSE,
                                                                     &m_lpDepthSurface, nullptr)))
    {
        m_lpDepthSurface = nullptr;
        GraphicsLog(Log_Error,
                    L"Core::CGraphics_RenderTarget: failed to create render target depth surface (width=%d, "
                    L"height=%d, device=%d)",
                    m_dwWidth, m_dwHeight, 1);
        Invalidate();
        return Res_Error;
    }
    // GetSurfaceLevel adds a reference, so the surface is released on its own in Invalidate, in
    // addition to the texture.
    if (FAILED(m_lpTexture->GetSurfaceLevel(0, &m_lpColorSurface)))
    {
        m_lpColorSurface = nullptr;
        GraphicsLog(Log_Error,
                    L"Core::CGraphics_RenderTarget: failed to get render target depth surface (width=%d, height=%d, "
                    L"device=%d)",
                    m_dwWidth, m_dwHeight, 1);
        Invalidate();
        return Res_Error;
    }
    return Res_Ok;
}

// Drops the references that GetRenderTarget and GetDepthStencilSurface added in Begin. It does not
// touch what is bound on the device; End rebinds the old surfaces first and calls this afterwards.
void CGraphics_RenderTarget::ReleaseSaved()
{
    Sys_Release(m_lpSavedColor);
    Sys_Release(m_lpSavedDepth);
    m_dBound = 0;
}

// There is one set of saved surfaces per object, so each Begin needs its End before the next Begin
// on the same target.
Result CGraphics_RenderTarget::Begin(unsigned long dwTargetIndex)
{
    ReleaseSaved();
    IDirect3DDevice9* lpDevice = DeviceOf(m_lpGraphicsSystem);
    // A target that could not be created binds nothing: a null colour
    // surface at slot 0 is an invalid call and would leave the device's own
    // target unbound.
    if (!lpDevice || !m_lpColorSurface)
        return Res_Error;
    m_dwTargetIndex = dwTargetIndex;
    // Must be read before SetRenderTarget, which resets the device's viewport to the full size of
    // the new target.
    lpDevice->GetViewport(&m_kSavedViewport);
    // A slot above 0 may well have nothing bound, and then the call fails. The null kept here
    // makes End unbind the slot again.
    if (FAILED(lpDevice->GetRenderTarget(dwTargetIndex, &m_lpSavedColor)))
        m_lpSavedColor = nullptr;
    lpDevice->SetRenderTarget(dwTargetIndex, m_lpColorSurface);
    if (m_lpDepthSurface)
    {
        // This also fails when no depth buffer is bound; End then passes null and so returns the
        // device to having none.
        if (FAILED(lpDevice->GetDepthStencilSurface(&m_lpSavedDepth)))
            m_lpSavedDepth = nullptr;
        lpDevice->SetDepthStencilSurface(m_lpDepthSurface);
    }
    m_dBound = 1;
    m_lpGraphicsSystem->SetViewport(0, 0, m_dwWidth, m_dwHeight);
    return Res_Ok;
}

Result CGraphics_RenderTarget::Begin()
{
    return Begin(0);
}

Result CGraphics_RenderTarget::End()
{
    IDirect3DDevice9* lpDevice = DeviceOf(m_lpGraphicsSystem);
    // An End without a successful Begin changes nothing, so a caller may pair the two without
    // checking what Begin gave.
    if (!lpDevice || !m_dBound)
        return Res_Ok;
    if (m_lpDepthSurface)
        lpDevice->SetDepthStencilSurface(m_lpSavedDepth);
    lpDevice->SetRenderTarget(m_dwTargetIndex, m_lpSavedColor);
    ReleaseSaved();
    // Comes after SetRenderTarget, which would otherwise overwrite it with the full size of the
    // old target. The saved structure also holds the depth range, which the four values passed to
    // the graphics system do not carry.
    lpDevice->SetViewport(&m_kSavedViewport);
    m_lpGraphicsSystem->SetViewport(m_kSavedViewport.X, m_kSavedViewport.Y, m_kSavedViewport.Width,
                                    m_kSavedViewport.Height);
    return Res_Ok;
}

Result CGraphics_RenderTarget::Invalidate()
{
    // Closes a Begin that is still open without rebinding anything; a later End finds m_dBound at
    // 0 and returns.
    ReleaseSaved();
    Sys_Release(m_lpColorSurface);
    Sys_Release(m_lpDepthSurface);
    Sys_Release(m_lpTexture);
    return Res_Ok;
}

Result CGraphics_RenderTarget::Restore()
{
    return ReCreate();
}

Result CGraphics_RenderTarget::Destroy()
{
    Invalidate();
    m_dwWidth = 0;
    m_dwHeight = 0;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Cube render target

CGraphics_RenderTargetCube::CGraphics_RenderTargetCube()
    : m_lpCubeTexture(nullptr), m_dwSize(0), m_eFormat(D3DFMT_A8R8G8B8), m_lpFaceSurface(nullptr),
      m_lpSavedColor(nullptr)
{
}

CGraphics_RenderTargetCube::~CGraphics_RenderTargetCube()
{
    Destroy();
}

// Overwrites m_lpCubeTexture without releasing it, so both callers free the old texture first. The
// text to log is passed in so that a failure in Create can be told from one in Restore.
Result CGraphics_RenderTargetCube::CreateCube(const wchar_t* lpFailure)
{
    IDirect3DDevice9* lpDevice = DeviceOf(m_lpGraphicsSystem);
    if (!lpDevice || FAILED(D3DXCreateCubeTexture(lpDevice, m_dwSize, 1, D3DUSAGE_RENDERTARGET, m_eFormat,
                                                  D3DPOOL_DEFAULT, &m_lpCubeTexture)))
    {
        m_lpCubeTexture = nullptr;
        GraphicsLog(Log_Error, L"%s", lpFailure);
        return Res_Error;
    }
    return Res_Ok;
}

Result CGraphics_RenderTargetCube::Create(CGraphics_System* lpSystem, unsigned long dwSize, D3DFORMAT eFormat)
{
    // Unlike the flat target, destroying the cube leaves its size and format in place; only the
    // Direct3D objects go.
    Destroy();
    SetGraphicsSystem(lpSystem);
    m_dwSize = dwSize;
    m_eFormat = eFormat;
    return CreateCube(L"entity editor:: failed to create cube RT");
}

Result CGraphics_RenderTargetCube::Restore()
{
    if (!m_lpGraphicsSystem)
        return Res_Error;
    Invalidate();
    return CreateCube(L"CGraphics_RenderTargetCube:: failed to create cube RT");
}

Result CGraphics_RenderTargetCube::Invalidate()
{
    Sys_Release(m_lpFaceSurface);
    Sys_Release(m_lpSavedColor);
    Sys_Release(m_lpCubeTexture);
    return Res_Ok;
}

Result CGraphics_RenderTargetCube::Destroy()
{
    return Invalidate();
}

// Swaps colour slot 0 only. The depth buffer bound at the time stays in use, so it must be at
// least as large as a face. SetRenderTarget itself sets the viewport to the face size.
Result CGraphics_RenderTargetCube::Begin(unsigned long dwFace)
{
    IDirect3DDevice9* lpDevice = DeviceOf(m_lpGraphicsSystem);
    // A held surface means that a face is still open, so the six faces are drawn one after another
    // with an End between them.
    if (m_lpFaceSurface || m_lpSavedColor || !m_lpCubeTexture || !lpDevice)
        return Res_Error;
    // A face past 5 is drawn as face 0, so 7 becomes +X, whereas GetFaceDirection refuses such a
    // number.
    if (dwFace > 5)
        dwFace = 0;
    if (FAILED(m_lpCubeTexture->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(dwFace), 0, &m_lpFaceSurface)))
    {
        m_lpFaceSurface = nullptr;
        return Res_Error;
    }
    HRESULT hr = lpDevice->GetRenderTarget(0, &m_lpSavedColor);
    if (FAILED(hr))
    {
        m_lpSavedColor = nullptr;
        // D3DERR_NOTFOUND only says that no target was bound, which is no reason to log. Either
        // way the face is still bound.
        if (hr != D3DERR_NOTFOUND)
            GraphicsLog(Log_Error, L"CGraphics_RenderTargetCube:: failed to get render target");
    }
    if (FAILED(lpDevice->SetRenderTarget(0, m_lpFaceSurface)))
        GraphicsLog(Log_Error, L"CGraphics_RenderTargetCube:: failed to set render target");
    return Res_Ok;
}

// Both pointers are null when no face is open, so a call without Begin does nothing.
Result CGraphics_RenderTargetCube::End()
{
    IDirect3DDevice9* lpDevice = DeviceOf(m_lpGraphicsSystem);
    if (m_lpSavedColor)
    {
        if (!lpDevice || FAILED(lpDevice->SetRenderTarget(0, m_lpSavedColor)))
            GraphicsLog(Log_Error, L"CGraphics_RenderTargetCube:: failed to restore render target");
        Sys_Release(m_lpSavedColor);
    }
    Sys_Release(m_lpFaceSurface);
    return Res_Ok;
}

Result CGraphics_RenderTargetCube::GetFaceDirection(unsigned long dwFace, D3DXVECTOR3* lpDirection)
{
    // The 0.001 keeps the cross product with a Y up axis from vanishing: (0, 1, 0) with (0, 1,
    // 0.001) gives (0.001, 0, 0), which can still be normalised.
    static const float kDirections[6][3] = {{1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.001f},
                                            {0.0f, -1.0f, 0.001f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}};
    if (dwFace > 5 || !lpDirection)
        return Res_Error;
    *lpDirection = D3DXVECTOR3(kDirections[dwFace][0], kDirections[dwFace][1], kDirections[dwFace][2]);
    return Res_Ok;
}

Result CGraphics_RenderTargetCube::FaceCamera(CGraphics_Camera* lpCamera, unsigned long dwFace,
                                              const CMath_Vector3& kPosition)
{
    D3DXVECTOR3 kDirection;
    // Uses the Result as a condition, which relies on Res_Ok being nonzero and Res_Error zero.
    // With a face past 5 or no camera nothing is moved, and the answer is still Res_Ok. The
    // direction only offsets the look-at point, so its length need not be exactly 1.
    if (lpCamera && GetFaceDirection(dwFace, &kDirection))
        lpCamera->LookAt(kPosition, kPosition + CMath_Vector3(kDirection.x, kDirection.y, kDirection.z));
    return Res_Ok;
}
