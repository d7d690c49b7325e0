// Off-screen render targets: a colour texture with an optional own depth
// buffer, and a cube map drawn one face at a time.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

#include "core_graphics_system_object.h"

class CGraphics_Camera;
class CMath_Vector3;

class CORE_API CGraphics_RenderTarget : public CGraphics_System_Object
{
public:
    CGraphics_RenderTarget();
    ~CGraphics_RenderTarget() override;

    Result Create(unsigned long dwWidth, unsigned long dwHeight, unsigned long dwDepth, D3DFORMAT eFormat);
    Result Create(unsigned long dwWidth, unsigned long dwHeight, unsigned long dwDepth);
    Result Begin(unsigned long dwTargetIndex);
    Result Begin();
    Result End();
    Result Invalidate();
    Result Restore();
    Result Destroy();

    IDirect3DTexture9* GetTexture() const { return m_lpTexture; }
    IDirect3DSurface9* GetSurface() const { return m_lpColorSurface; }
    IDirect3DSurface9* GetDepthSurface() const { return m_lpDepthSurface; }
    unsigned long GetWidth() const { return m_dwWidth; }
    unsigned long GetHeight() const { return m_dwHeight; }
    D3DFORMAT GetFormat() const { return m_eFormat; }

private:
    Result ReCreate();
    void ReleaseSaved();

    IDirect3DTexture9* m_lpTexture;
    IDirect3DSurface9* m_lpDepthSurface;
    IDirect3DSurface9* m_lpColorSurface;
    unsigned long m_dwWidth;
    unsigned long m_dwHeight;
    unsigned long m_dwDepth;
    D3DFORMAT m_eFormat;
    IDirect3DSurface9* m_lpSavedColor;
    IDirect3DSurface9* m_lpSavedDepth;
    D3DVIEWPORT9 m_kSavedViewport;
    unsigned long m_dwTargetIndex;
    // 1 while a Begin has bound this target; End only undoes a real bind.
    int m_dBound;
};

class CORE_API CGraphics_RenderTargetCube : public CGraphics_System_Object
{
public:
    CGraphics_RenderTargetCube();
    ~CGraphics_RenderTargetCube() override;

    Result Create(CGraphics_System* lpSystem, unsigned long dwSize, D3DFORMAT eFormat);
    Result Restore();
    Result Invalidate();
    Result Destroy();
    IDirect3DCubeTexture9* GetTexture() const { return m_lpCubeTexture; }
    Result Begin(unsigned long dwFace);
    Result End();
    // Points the camera from the position along the face's direction.
    Result FaceCamera(CGraphics_Camera* lpCamera, unsigned long dwFace, const CMath_Vector3& kPosition);

    // The look direction of a cube face (0 to 5: +X, -X, +Y, -Y, +Z, -Z);
    // the vertical faces lean a little so they never align with an up axis.
    static Result GetFaceDirection(unsigned long dwFace, D3DXVECTOR3* lpDirection);

    unsigned long GetSize() const { return m_dwSize; }
    D3DFORMAT GetFormat() const { return m_eFormat; }

private:
    Result CreateCube(const wchar_t* lpFailure);

    IDirect3DCubeTexture9* m_lpCubeTexture;
    unsigned long m_dwSize;
    D3DFORMAT m_eFormat;
    IDirect3DSurface9* m_lpFaceSurface;
    IDirect3DSurface9* m_lpSavedColor;
};
