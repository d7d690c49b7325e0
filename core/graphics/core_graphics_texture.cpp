/*
 * Makes Direct3D textures from image files, and empty ones that the program fills row by row. For
 * a file, Create loads it by name and hands the parser to CreateFromParser, which reads the image
 * information, waits out a lost device and creates a 2D, volume or cube texture. A filled texture
 * passes its updates through WriteRows, which locks, writes and unlocks. Around a device reset the
 * calls must come as Invalidate, then Restore: default-pool objects are released and made again,
 * managed ones are left alone. Restore works from the name, pool and size kept in the fields.
 */
#include "core_graphics_texture.h"
#include "core_graphics_devicethread.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_lockcheck.h"
#include "core_graphics_log.h"
#include "core_graphics_system.h"
#include "core_system_scoped.h"

#include <d3dx9.h>

#include <cstring>

namespace
{
// The size after the reduction flags; the first size bit that is set wins.
UINT ReduceSide(UINT dwSide, unsigned long dwFlags)
{
    UINT dwShift = 0;
    if (dwFlags & Texture_FullSize)
        dwShift = 0;
    else if (dwFlags & Texture_HalfSize)
        dwShift = 1;
    else if (dwFlags & Texture_QuarterSize)
        dwShift = 2;
    else if (dwFlags & Texture_EighthSize)
        dwShift = 3;
    // A half-size request turns 300 into 150. The shift can reach 0, as 4 >> 3 does for an eighth,
    // and 0 would tell D3DX to take the size from the file, so 1 is the least returned. With no
    // size bit set the side is unchanged.
    const UINT dwReduced = dwSide >> dwShift;
    return dwReduced ? dwReduced : 1;
}

void LogCreationError(HRESULT hr)
{
    static const struct
    {
        HRESULT hr;
        const wchar_t* lpText;
    } kErrors[] = {
        {D3DERR_NOTAVAILABLE, L"...error: This device does not support the queried technique."},
        {D3DERR_OUTOFVIDEOMEMORY,
         L"...error: Microsoft Direct3D does not have enough display memory to perform the operation."},
        {D3DERR_INVALIDCALL,
         L"...error: The method call is invalid. For example, a method's parameter may have an invalid value."},
        {D3DXERR_INVALIDDATA, L"...error: The data is invalid."},
        {E_OUTOFMEMORY, L"...error: Direct3D could not allocate sufficient memory to complete the call."},
    };
    for (const auto& k : kErrors)
        if (k.hr == hr)
            GraphicsLog(Log_Normal, L"%s", k.lpText);
}
} // namespace

// ---------------------------------------------------------------------------
// CGraphics_Texture

CGraphics_Texture::CGraphics_Texture()
    : dwPool(D3DPOOL_MANAGED), wWidth(0), wHeight(0), bType(Type_2D), bDepth(0), lpTexture(nullptr),
      lpVolume(nullptr), lpCube(nullptr)
{
    szName[0] = 0;
}

CGraphics_Texture::~CGraphics_Texture()
{
    Destroy();
}

Result CGraphics_Texture::Create(unsigned long dwFlags)
{
    // Releases the old texture before loading, so a failed load leaves the object empty. The name
    // survives Destroy and is the path read here.
    Destroy();
    CFile_Parser kParser;
    if (kParser.Load(szName, 1) != Res_Ok)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Texture: failed to load texture");
        GraphicsLog(Log_Error, L"...invalid texture '%s'", szName);
        return Res_Error;
    }
    // The image is decoded straight from the parser's memory, so kParser must live until this
    // returns.
    return CreateFromParser(&kParser, dwFlags);
}

Result CGraphics_Texture::CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags)
{
    Destroy();
    if (!lpParser || !m_lpGraphicsSystem || !m_lpGraphicsSystem->GetDevice())
        return Res_Error;
    // This name is the path that Restore loads through Create, so a default-pool texture can come
    // back after a reset only if it leads to the file.
    SetName(lpParser->GetFilename() ? lpParser->GetFilename() : L"");

    const void* lpData = lpParser->GetData();
    const UINT dwSize = lpParser->GetSize();
    // An unreadable file leaves the information zeroed; its resource type
    // then matches none below and the creation fails with a log line.
    D3DXIMAGE_INFO kInfo{};
    if (!lpData || !dwSize || FAILED(D3DXGetImageInfoFromFileInMemory(lpData, dwSize, &kInfo)))
        kInfo = D3DXIMAGE_INFO{};
    const UINT dwWidth = ReduceSide(kInfo.Width, dwFlags);
    const UINT dwHeight = ReduceSide(kInfo.Height, dwFlags);
    // A smaller request is scaled down; at the file's own size the pixels are
    // taken as they are.
    const DWORD dwFilter = (dwWidth != kInfo.Width || dwHeight != kInfo.Height) ? D3DX_FILTER_BOX : D3DX_FILTER_NONE;

    // Never create against a lost device: another thread (the streamer's)
    // waits for the frame to reset it, but gives up when the system goes
    // away meanwhile; the device's own thread would wait for itself (its
    // frame does the reset), so there the creation fails at once.
    while (m_lpGraphicsSystem->IsDeviceLost())
    {
        if (!m_lpGraphicsSystem->GetDevice() || m_lpGraphicsSystem->IsShuttingDown())
            return Res_Error;
        if (IsDeviceThread(m_lpGraphicsSystem))
        {
            GraphicsLog(Log_Error, L"...texture '%s' not made: the device is lost", szName);
            return Res_Error;
        }
        Sleep(100);
    }
    // Fetched after the wait, since the device seen by the first check may be gone by now.
    IDirect3DDevice9* lpDevice = m_lpGraphicsSystem->GetDevice();
    if (!lpDevice)
        return Res_Error;

    Result r = Res_Error;
    switch (kInfo.ResourceType)
    {
    case D3DRTYPE_TEXTURE:
    {
        bType = Type_2D;
        dwPool = D3DPOOL_MANAGED;
        // The managed pool keeps a system-memory copy, so Direct3D carries this texture through a
        // device reset; Invalidate and Restore skip it for that reason. Mip levels and pixel
        // format follow the file.
        HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(lpDevice, lpData, dwSize, dwWidth, dwHeight, kInfo.MipLevels,
                                                         0, kInfo.Format, D3DPOOL_MANAGED, dwFilter, D3DX_FILTER_NONE,
                                                         0, nullptr, nullptr, &lpTexture);
        if (FAILED(hr) || !lpTexture)
        {
            lpTexture = nullptr;
            GraphicsLog(Log_Error, L"Core::CGraphics_Texture: failed to create texture: (device=%d, pool=%d)", lpDevice,
                        dwPool);
            GraphicsLog(Log_Normal, L"...parser data: %s, size = %d", szName, dwSize);
            GraphicsLog(Log_Normal, L"...dimensions: %d x %d", dwWidth, dwHeight);
            LogCreationError(hr);
            GraphicsLog(Log_Error, L"device: %d", m_lpGraphicsSystem->IsDeviceLost());
            break;
        }
        D3DSURFACE_DESC kDesc;
        if (SUCCEEDED(lpTexture->GetLevelDesc(0, &kDesc)))
        {
            wWidth = static_cast<WORD>(kDesc.Width);
            wHeight = static_cast<WORD>(kDesc.Height);
        }
        else
            GraphicsLog(Log_Error, L"...failed to retreive texture description [%s]", szName);
        r = Res_Ok;
        break;
    }
    case D3DRTYPE_VOLUMETEXTURE:
    case D3DRTYPE_CUBETEXTURE:
    {
        // Both live in the default pool with their whole mip chain; a cube
        // keeps its file's edge whatever the flags.
        const bool bVolume = kInfo.ResourceType == D3DRTYPE_VOLUMETEXTURE;
        // Set before the creation, and Destroy does not change it: if the creation fails, a later
        // Restore still tries the file again.
        dwPool = D3DPOOL_DEFAULT;
        bType = bVolume ? Type_Volume : Type_Cube;
        // The flags reduce width and height but not the depth: a 64 x 64 x 32 volume at half size
        // becomes 32 x 32 x 32. D3DX_DEFAULT as the level count asks for the chain down to the
        // smallest level.
        HRESULT hr = bVolume ? D3DXCreateVolumeTextureFromFileInMemoryEx(
                                   lpDevice, lpData, dwSize, dwWidth, dwHeight, kInfo.Depth, D3DX_DEFAULT, 0,
                                   kInfo.Format, D3DPOOL_DEFAULT, dwFilter, D3DX_DEFAULT, 0, nullptr, nullptr, &lpVolume)
                             : D3DXCreateCubeTextureFromFileInMemoryEx(
                                   lpDevice, lpData, dwSize, kInfo.Width, D3DX_DEFAULT, 0, kInfo.Format,
                                   D3DPOOL_DEFAULT, D3DX_FILTER_NONE, D3DX_DEFAULT, 0, nullptr, nullptr, &lpCube);
        if (FAILED(hr) || !(lpVolume || lpCube))
        {
            lpVolume = nullptr;
            lpCube = nullptr;
            GraphicsLog(Log_Error,
                        L"Core::CGraphics_Texture: failed to create %s texture: %s (size=%d, width=%d, height=%d, "
                        L"device=%d)",
                        bVolume ? L"volume" : L"cube", szName, dwSize, dwWidth, dwHeight, lpDevice);
            break;
        }
        if (bVolume)
        {
            D3DVOLUME_DESC kDesc;
            if (SUCCEEDED(lpVolume->GetLevelDesc(0, &kDesc)))
            {
                wWidth = static_cast<WORD>(kDesc.Width);
                wHeight = static_cast<WORD>(kDesc.Height);
            }
            // Counts mip levels, not slices: a 32 x 32 x 32 volume has 6 levels, with sides 32,
            // 16, 8, 4, 2 and 1.
            bDepth = static_cast<BYTE>(lpVolume->GetLevelCount());
        }
        else
        {
            D3DSURFACE_DESC kDesc;
            if (SUCCEEDED(lpCube->GetLevelDesc(0, &kDesc)))
            {
                wWidth = static_cast<WORD>(kDesc.Width);
                wHeight = static_cast<WORD>(kDesc.Height);
            }
        }
        r = Res_Ok;
        break;
    }
    default:
        break;
    }
    if (r != Res_Ok)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Texture: failed to create texture %s", szName);
        Destroy();
    }
    return r;
}

// Empties the object but keeps name, type and pool. Create runs it twice, once itself and once
// through CreateFromParser, so a second call has to be harmless.
Result CGraphics_Texture::Destroy()
{
    Sys_Release(lpTexture);
    Sys_Release(lpVolume);
    Sys_Release(lpCube);
    wWidth = wHeight = 0;
    bDepth = 0;
    return Res_Ok;
}

// Direct3D 9 refuses to reset a device while default-pool resources exist, so this must run before
// the reset. lpTexture is not listed because 2D textures are made in the managed pool. The width
// and height keep their values until Restore.
Result CGraphics_Texture::Invalidate()
{
    if (dwPool == D3DPOOL_DEFAULT)
    {
        Sys_Release(lpVolume);
        Sys_Release(lpCube);
    }
    return Res_Ok;
}

// Must run after the lost state is over: on the device's own thread CreateFromParser gives up at
// once while the device is lost. The constructor sets the managed pool, so a texture that was
// never created is skipped.
Result CGraphics_Texture::Restore()
{
    // Read again from the file, at full size.
    if (dwPool == D3DPOOL_DEFAULT)
        Create(0);
    return Res_Ok;
}

// The surface is good as long as the texture is: the caller must not release it, nor keep it past
// Destroy. Volume and cube textures give null, because their pointer is not lpTexture.
IDirect3DSurface9* CGraphics_Texture::GetSurface(unsigned long dwLevel) const
{
    if (!lpTexture)
        return nullptr;
    IDirect3DSurface9* lpSurface = nullptr;
    if (FAILED(lpTexture->GetSurfaceLevel(dwLevel, &lpSurface)) || !lpSurface)
        return nullptr;
    // The texture keeps its levels alive.
    lpSurface->Release();
    return lpSurface;
}

// Steps the parser through the block and drops each line; no field changes and no texture is made.
Result CGraphics_Texture::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    if (!lpParser)
        return Res_Ok;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
    }
    return Res_Ok;
}

Result CGraphics_Texture::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"%s", szName);
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CGraphics_DynamicTexture

CGraphics_DynamicTexture::CGraphics_DynamicTexture()
    : lpTexture(nullptr), lpSurface(nullptr), dwWidth(0), dwHeight(0), dwUsage(0), eFormat(D3DFMT_UNKNOWN),
      ePool(D3DPOOL_DEFAULT)
{
}

CGraphics_DynamicTexture::~CGraphics_DynamicTexture()
{
    Destroy();
}

Result CGraphics_DynamicTexture::Create(unsigned long dwNewWidth, unsigned long dwNewHeight, int bDynamic,
                                        D3DFORMAT eNewFormat, D3DPOOL eNewPool)
{
    // Zeroes dwWidth and dwHeight. Restore passes those same fields, which works because the
    // parameters are copies.
    Destroy();
    IDirect3DDevice9* lpDevice = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    if (!lpDevice)
        return Res_Error;
    dwWidth = dwNewWidth;
    dwHeight = dwNewHeight;
    dwUsage = bDynamic == 1 ? D3DUSAGE_DYNAMIC : 0;
    eFormat = eNewFormat;
    ePool = eNewPool;
    if (FAILED(lpDevice->CreateTexture(dwWidth, dwHeight, 1, dwUsage, eFormat, ePool, &lpTexture, nullptr)) ||
        !lpTexture)
    {
        lpTexture = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_DynamicTexture: failed to create texture");
        Destroy();
        return Res_Error;
    }
    // This reference is held until Destroy or Invalidate, unlike the borrowed one from
    // CGraphics_Texture::GetSurface.
    if (FAILED(lpTexture->GetSurfaceLevel(0, &lpSurface)) || !lpSurface)
    {
        lpSurface = nullptr;
        GraphicsLog(Log_Error, L"Core::CGraphics_DynamicTexture: failed to retreive surface");
        Destroy();
        return Res_Error;
    }
    return Res_Ok;
}

// The zero size marks the object as empty: the updates refuse it and Restore does nothing.
Result CGraphics_DynamicTexture::Destroy()
{
    Sys_Release(lpSurface);
    Sys_Release(lpTexture);
    dwWidth = dwHeight = 0;
    return Res_Ok;
}

// Until Restore the size is set but the texture is null; an update then reaches WriteRows, which
// writes nothing and returns Res_Ok.
Result CGraphics_DynamicTexture::Invalidate()
{
    // The size stays for Restore.
    if (ePool == D3DPOOL_DEFAULT)
    {
        Sys_Release(lpSurface);
        Sys_Release(lpTexture);
    }
    return Res_Ok;
}

Result CGraphics_DynamicTexture::Restore()
{
    // Made again empty: the owner writes the contents again.
    if (ePool == D3DPOOL_DEFAULT && dwWidth && dwHeight)
        Create(dwWidth, dwHeight, dwUsage == D3DUSAGE_DYNAMIC ? 1 : 0, eFormat, D3DPOOL_DEFAULT);
    return Res_Ok;
}

template <class F> Result CGraphics_DynamicTexture::WriteRows(F kWrite)
{
    // The rows are written as 32-bit pixels: into a texture of smaller
    // pixels they would run past each row and the last ones past the
    // surface, into the driver's memory.
    if (lpTexture && eFormat != D3DFMT_A8R8G8B8 && eFormat != D3DFMT_X8R8G8B8)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_DynamicTexture: format %d has no 32-bit pixels to write",
                    static_cast<int>(eFormat));
        return Res_Error;
    }
    D3DLOCKED_RECT kLocked;
    // A texture that cannot be locked (a static default-pool one) keeps
    // its contents.
    if (!lpTexture || FAILED(lpTexture->LockRect(0, &kLocked, nullptr, 0)))
        return Res_Ok;
    // A dynamic texture's lock may hand out the driver's own memory (a
    // mapped pixel buffer): checked like a vertex buffer's lock.
    const unsigned long dwPitch = kLocked.Pitch > 0 ? static_cast<unsigned long>(kLocked.Pitch) : 0;
    CGraphics_LockCheck kCheck;
    // Rows may be padded: at width 100 a row holds 400 bytes while the pitch may be 512, so both
    // the checked size and the step use the pitch. If Begin returns null the loop is skipped, but
    // End and UnlockRect still run.
    unsigned char* lpRow =
        static_cast<unsigned char*>(kCheck.Begin(kLocked.pBits, static_cast<size_t>(dwPitch) * dwHeight));
    for (unsigned long y = 0; lpRow && y < dwHeight; ++y, lpRow += dwPitch)
        kWrite(y, reinterpret_cast<DWORD*>(lpRow));
    // Must come before UnlockRect, after which the locked memory may no longer be touched.
    kCheck.End(L"Core::CGraphics_DynamicTexture", dwHeight, dwPitch);
    lpTexture->UnlockRect(0);
    return Res_Ok;
}

Result CGraphics_DynamicTexture::UpdateFromPixels(const DWORD* lpPixels)
{
    if (!dwWidth || !dwHeight || !lpPixels)
        return Res_Error;
    const unsigned long w = dwWidth;
    // Source rows are packed without padding, so at width 4 row 2 starts at pixel 8. The caller
    // must supply width x height pixels.
    return WriteRows([lpPixels, w](unsigned long y, DWORD* lpDestination) {
        std::memcpy(lpDestination, lpPixels + static_cast<size_t>(y) * w, w * sizeof(DWORD));
    });
}

Result CGraphics_DynamicTexture::UpdateFromMemory(const unsigned char* lpBytes)
{
    if (!dwWidth || !dwHeight || !lpBytes)
        return Res_Error;
    const unsigned long w = dwWidth;
    return WriteRows([lpBytes, w](unsigned long y, DWORD* lpDestination) {
        const unsigned char* p = lpBytes + static_cast<size_t>(y) * w * 3;
        // The bytes 0x11, 0x22, 0x33 become 0x00112233; the alpha byte stays 0.
        for (unsigned long x = 0; x < w; ++x, p += 3)
            lpDestination[x] = (static_cast<DWORD>(p[0]) << 16) | (static_cast<DWORD>(p[1]) << 8) | p[2];
    });
}

Result CGraphics_DynamicTexture::UpdateFromFrameBuffer(CGraphics_FrameBuffer* lpFrameBuffer)
{
    if (!dwWidth || !dwHeight || !lpFrameBuffer || !lpFrameBuffer->GetWidth() || !lpFrameBuffer->GetHeight())
        return Res_Error;
    // Reading past the frame buffer would take foreign memory for pixels.
    if (lpFrameBuffer->GetWidth() < dwWidth || lpFrameBuffer->GetHeight() < dwHeight)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_DynamicTexture: frame buffer %d x %d is smaller than the texture %d x %d",
                    lpFrameBuffer->GetWidth(), lpFrameBuffer->GetHeight(), dwWidth, dwHeight);
        return Res_Error;
    }
    const DWORD* lpSource = static_cast<const DWORD*>(lpFrameBuffer->GetColorAddress());
    const unsigned long dwStride = lpFrameBuffer->GetWidth(), w = dwWidth;
    // The source steps by the frame buffer's width but copies the texture's: from a 640 wide
    // buffer into a 512 wide texture, row 2 starts at pixel 1280 and 512 pixels are taken.
    return WriteRows([lpSource, dwStride, w](unsigned long y, DWORD* lpDestination) {
        std::memcpy(lpDestination, lpSource + static_cast<size_t>(y) * dwStride, w * sizeof(DWORD));
    });
}
