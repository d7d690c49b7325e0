// The graphics system: display modes, multisampling, capabilities, the
// hardware cursor, the texture pool and the result-code descriptions.
#include <windows.h>
#include <cstring>

#include "core_graphics_system.h"
#include "hlsl.h"
#include "core_graphics_log.h"

// ---------------------------------------------------------------------------
// Display modes

void CGraphics_System::AddEnumeratedMode(const D3DDISPLAYMODE& kMode)
{
    // Both ends of each range are allowed, and the refresh rate is tested per mode. With a maximum
    // of 1920 x 1080 at 60 Hz, the 144 Hz variant is dropped while the 60 Hz one still gets the
    // size listed.
    const CGraphics_DisplayMode& kMin = m_kDisplayModeMin;
    const CGraphics_DisplayMode& kMax = m_kDisplayModeMax;
    if (kMode.Width < kMin.m_dwWidth || kMode.Width > kMax.m_dwWidth || kMode.Height < kMin.m_dwHeight ||
        kMode.Height > kMax.m_dwHeight || kMode.RefreshRate < kMin.m_dwRefreshRate ||
        kMode.RefreshRate > kMax.m_dwRefreshRate)
        return;
    // The list keeps one entry per size, so refresh rates of the same size are folded into the
    // entry found here.
    CGraphics_DisplayMode* lpListed = nullptr;
    for (unsigned long i = 0; i < m_kDisplayModes.GetNumItems() && !lpListed; ++i)
        if (m_kDisplayModes[i]->m_dwWidth == kMode.Width && m_kDisplayModes[i]->m_dwHeight == kMode.Height)
            lpListed = m_kDisplayModes[i];
    if (!lpListed)
    {
        lpListed = m_kDisplayModes.Add();
        if (!lpListed)
            return;
        // Zero lets the comparison at the end accept the first rate of a new entry.
        lpListed->m_dwRefreshRate = 0;
    }
    lpListed->m_dwWidth = kMode.Width;
    lpListed->m_dwHeight = kMode.Height;
    lpListed->m_dwBpp = 32;
    // The highest rate within the limits stays: 60, 75 and 59 Hz for one size leave 75.
    if (kMode.RefreshRate > lpListed->m_dwRefreshRate)
        lpListed->m_dwRefreshRate = kMode.RefreshRate;
}

Result CGraphics_System::EnumerateDisplayModes()
{
    if (!m_lpD3D)
        return Res_Error;
    // Only modes of this one 32-bit format are asked for, which is why AddEnumeratedMode can enter
    // a fixed depth of 32.
    const UINT dwCount = m_lpD3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8);
    if (dwCount == 0)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_System(): failed to enumerate mode count");
        return Res_Error;
    }
    // The old list survives a failed count, but from here on it is rebuilt, and indices obtained
    // earlier may then mean other modes.
    m_kDisplayModes.DeleteAll();
    for (UINT i = 0; i < dwCount; ++i)
    {
        D3DDISPLAYMODE kMode;
        if (FAILED(m_lpD3D->EnumAdapterModes(D3DADAPTER_DEFAULT, D3DFMT_X8R8G8B8, i, &kMode)))
        {
            GraphicsLog(Log_Error, L"Core::CGraphics_System(): failed to enumerate modes");
            // One unreadable mode is left out without giving up the others.
            continue;
        }
        AddEnumeratedMode(kMode);
    }
    return Res_Ok;
}

Result CGraphics_System::SetDisplayModeMin(CGraphics_DisplayMode kMode)
{
    // The limits act only while modes are being added, so they have to be set before
    // EnumerateDisplayModes; an existing list is not filtered again.
    m_kDisplayModeMin = kMode;
    return Res_Ok;
}

Result CGraphics_System::SetDisplayModeMax(CGraphics_DisplayMode kMode)
{
    m_kDisplayModeMax = kMode;
    return Res_Ok;
}

// Finds a listed mode that does not exceed the request in either direction, or gives 0xFFFFFFFF
// when none fits, as for 640 x 480 with 800 x 600 as the smallest mode.
DWORD CGraphics_System::GetClosestDisplayMode(DWORD dwWidth, DWORD dwHeight) const
{
    DWORD dwBestWidth = 100000, dwBestHeight = 100000, dwResult = 0xFFFFFFFF;
    for (unsigned long i = 0; i < m_kDisplayModes.GetNumItems(); ++i)
    {
        // The subtraction is unsigned on purpose of the test below: a mode larger than the request
        // wraps to a huge number and is skipped. For 1600 x 900, the mode 1280 x 720 leaves 320
        // and 180, while 1920 x 1080 wraps in both.
        const DWORD dw = dwWidth - m_kDisplayModes[i]->m_dwWidth;
        const DWORD dh = dwHeight - m_kDisplayModes[i]->m_dwHeight;
        // A mode must be at least as near in both width and height as the best so far, so the
        // order of the list can matter. On equal distances the later one wins.
        if (dw > dwBestWidth || dh > dwBestHeight)
            continue;
        dwResult = i;
        dwBestWidth = dw;
        dwBestHeight = dh;
    }
    return dwResult;
}

Result CGraphics_System::ChangeDisplayModeIndex(DWORD dwIndex)
{
    // This also turns away 0xFFFFFFFF, the "not found" answer of the lookups.
    if (dwIndex >= m_kDisplayModes.GetNumItems())
        return Res_Error;
    const CGraphics_DisplayMode* lpMode = m_kDisplayModes[dwIndex];
    m_kPresentParameters.BackBufferWidth = lpMode->m_dwWidth;
    m_kPresentParameters.BackBufferHeight = lpMode->m_dwHeight;
    // Direct3D 9 demands a refresh rate of 0 for a windowed device; only full screen may name one.
    m_kPresentParameters.FullScreen_RefreshRateInHz =
        m_kPresentParameters.Windowed == 1 ? 0 : lpMode->m_dwRefreshRate;
    m_dCurrentDisplayMode = static_cast<int>(dwIndex);
    UpdateDevice();
    return Res_Ok;
}

Result CGraphics_System::ChangeDisplayMode(DWORD dwWidth, DWORD dwHeight)
{
    // Unlike GetClosestDisplayMode this wants the exact size. Without a match the device is left
    // alone and the result is still Res_Ok.
    DWORD dwFound = 0xFFFFFFFF;
    for (unsigned long i = 0; i < m_kDisplayModes.GetNumItems(); ++i)
        if (m_kDisplayModes[i]->m_dwWidth == dwWidth && m_kDisplayModes[i]->m_dwHeight == dwHeight)
            dwFound = i;
    if (dwFound != 0xFFFFFFFF)
        ChangeDisplayModeIndex(dwFound);
    return Res_Ok;
}

Result CGraphics_System::SetNextDisplayMode()
{
    const DWORD dwCount = m_kDisplayModes.GetNumItems();
    if (dwCount == 0)
        return Res_Error;
    // The remainder wraps from the last mode to the first: with 5 modes, index 4 leads to 0.
    return ChangeDisplayModeIndex((static_cast<DWORD>(m_dCurrentDisplayMode) + 1) % dwCount);
}

Result CGraphics_System::SetPreviousDisplayMode()
{
    const DWORD dwCount = m_kDisplayModes.GetNumItems();
    if (dwCount == 0)
        return Res_Error;
    // Index 0 or a negative one is treated as the count, so the step back lands on the last mode:
    // with 5 modes, 0 becomes 5 and then 4.
    const DWORD dwCurrent = m_dCurrentDisplayMode <= 0 ? dwCount : static_cast<DWORD>(m_dCurrentDisplayMode);
    return ChangeDisplayModeIndex(dwCurrent - 1);
}

// Prefers a mode that fits inside the request and otherwise takes the one with the smallest area.
// Only an empty list gives 0xFFFFFFFF.
DWORD CGraphics_System::GetFullScreenDisplayMode(DWORD dwWidth, DWORD dwHeight) const
{
    const DWORD dwClosest = GetClosestDisplayMode(dwWidth, dwHeight);
    if (dwClosest != 0xFFFFFFFF)
        return dwClosest;
    DWORD dwResult = 0xFFFFFFFF;
    // Starts at the largest 64-bit value so that the first mode always counts as smaller. For an
    // 800 x 600 window and the modes 1280 x 720 and 1024 x 768, the areas 921600 and 786432 select
    // the second.
    unsigned long long qwBestArea = ~0ull;
    for (unsigned long i = 0; i < m_kDisplayModes.GetNumItems(); ++i)
    {
        const unsigned long long qwArea =
            static_cast<unsigned long long>(m_kDisplayModes[i]->m_dwWidth) * m_kDisplayModes[i]->m_dwHeight;
        if (qwArea < qwBestArea)
            dwResult = i, qwBestArea = qwArea;
    }
    return dwResult;
}

// Prepares the window and the present parameters only; the caller has already set Windowed and
// must call UpdateDevice afterwards for the device to follow.
void CGraphics_System::EnterWindowedMode()
{
    D3DPRESENT_PARAMETERS& kPP = m_kPresentParameters;
    HWND hWindow = kPP.hDeviceWindow;
    RECT kClient{};
    GetClientRect(hWindow, &kClient);
    // The size remembered by ToggleWindowedMode goes first, because after full screen the client
    // area may be that of the whole screen.
    if (m_kWindowedSize.cx > 0 && m_kWindowedSize.cy > 0)
        kClient = RECT{0, 0, m_kWindowedSize.cx, m_kWindowedSize.cy};
    kPP.FullScreen_RefreshRateInHz = 0;
    kPP.BackBufferWidth = static_cast<UINT>(kClient.right - kClient.left);
    kPP.BackBufferHeight = static_cast<UINT>(kClient.bottom - kClient.top);
    const DWORD dwStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    const DWORD dwExStyle = static_cast<DWORD>(GetWindowLongW(hWindow, GWL_EXSTYLE));
    SetWindowLongW(hWindow, GWL_STYLE, static_cast<LONG>(dwStyle));
    // The back buffer matches the client area, so the outer size has to be worked out by adding
    // the frame and caption. Passing the client size to SetWindowPos would leave a drawing area
    // smaller than the back buffer.
    RECT kOuter = kClient;
    AdjustWindowRectEx(&kOuter, dwStyle, FALSE, dwExStyle);
    // The position is not held back, so the window moves to the top left corner of the screen.
    // SWP_FRAMECHANGED makes the new style take effect.
    SetWindowPos(hWindow, nullptr, 0, 0, kOuter.right - kOuter.left, kOuter.bottom - kOuter.top,
                 SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
}

Result CGraphics_System::EnterFullScreenMode(DWORD dwWidth, DWORD dwHeight)
{
    D3DPRESENT_PARAMETERS& kPP = m_kPresentParameters;
    HWND hWindow = kPP.hDeviceWindow;
    // The popup keeps the window shown, and the frame change drops the
    // frame at once (a style alone leaves the old frame in place).
    SetWindowLongW(hWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
    SetWindowLongW(hWindow, GWL_EXSTYLE, 0);
    SetWindowPos(hWindow, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
    // If either value is zero, both are replaced by the current back buffer size; a single given
    // value is not used.
    if (!dwWidth || !dwHeight)
    {
        dwWidth = kPP.BackBufferWidth;
        dwHeight = kPP.BackBufferHeight;
    }
    // A window dragged to a size no mode has still gets a real mode: a
    // reset to full screen at an odd size is refused.
    const CGraphics_DisplayMode* lpMode = m_kDisplayModes.Get(GetFullScreenDisplayMode(dwWidth, dwHeight));
    // Without a usable mode the back buffer size stays as it is and UpdateDevice decides whether
    // the device takes it.
    if (lpMode)
    {
        kPP.BackBufferWidth = lpMode->m_dwWidth;
        kPP.BackBufferHeight = lpMode->m_dwHeight;
    }
    return UpdateDevice();
}

Result CGraphics_System::ToggleWindowedMode(DWORD dwWidth, DWORD dwHeight)
{
    D3DPRESENT_PARAMETERS& kPP = m_kPresentParameters;
    // Flipped before anything else, since the device update reads it. The size arguments matter
    // only on the way to full screen.
    kPP.Windowed = kPP.Windowed == 0 ? 1 : 0;
    if (kPP.Windowed)
    {
        EnterWindowedMode();
        UpdateDevice();
        return Res_Ok;
    }
    // The client area has to be measured while the window still has its frame and old size;
    // EnterWindowedMode restores exactly this size later.
    RECT kWindowed{};
    GetClientRect(kPP.hDeviceWindow, &kWindowed);
    m_kWindowedSize = SIZE{kWindowed.right - kWindowed.left, kWindowed.bottom - kWindowed.top};
    if (EnterFullScreenMode(dwWidth, dwHeight) == Res_Ok)
        return Res_Ok;
    // Refused (no mode at all, or the display would not take it): back into
    // a working window of the size it had, rather than a lost full-screen
    // device.
    GraphicsLog(Log_Error, L"Core::CGraphics_System: full screen at %d x %d refused, staying windowed",
                kPP.BackBufferWidth, kPP.BackBufferHeight);
    // The refused size had to be logged before this point, because EnterWindowedMode overwrites
    // the back buffer size. Res_Error tells the caller that the switch failed, although the window
    // is set up again.
    kPP.Windowed = 1;
    EnterWindowedMode();
    UpdateDevice();
    return Res_Error;
}

Result CGraphics_System::ChangeWindowedModeSize()
{
    RECT kClient;
    if (!GetClientRect(m_kPresentParameters.hDeviceWindow, &kClient))
        return Res_Error;
    // The back buffer follows the client area, not the outer window. m_kWindowedSize is left
    // alone, as the next switch to full screen measures it afresh.
    m_kPresentParameters.BackBufferWidth = static_cast<UINT>(kClient.right - kClient.left);
    m_kPresentParameters.BackBufferHeight = static_cast<UINT>(kClient.bottom - kClient.top);
    UpdateDevice();
    return Res_Ok;
}

Result CGraphics_System::SetMultiSampling(DWORD dwType, DWORD dwMaxQuality)
{
    // A full copy, so that a refused update can put back every field changed below.
    const D3DPRESENT_PARAMETERS kKept = m_kPresentParameters;
    m_kPresentParameters.Flags |= D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    // Direct3D 9 allows multisampling only with the discard swap effect.
    m_kPresentParameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    DWORD dwLevels = 0;
    // The type is checked against the same bound as the support table, and the query uses the
    // current format and window state. An unsupported type ends here without a device update.
    if (!m_lpD3D || dwType >= NumMultiSampleTypes ||
        FAILED(m_lpD3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL,
                                                   m_kPresentParameters.BackBufferFormat,
                                                   m_kPresentParameters.Windowed,
                                                   static_cast<D3DMULTISAMPLE_TYPE>(dwType), &dwLevels)))
        return Res_Ok;
    m_kPresentParameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(dwType);
    // Valid qualities run from 0 to one below the reported level count. With 4 levels, a limit of
    // 8 gives 3 and a limit of 2 gives 2; a count of 0 gives 0 instead of wrapping around.
    m_kPresentParameters.MultiSampleQuality = Min<DWORD>(dwMaxQuality, dwLevels ? dwLevels - 1 : 0);
    GraphicsLog(Log_Normal, L"pp.MultiSampleQuality: %d [%d,%d]", m_kPresentParameters.MultiSampleQuality, dwLevels,
                dwMaxQuality);
    if (UpdateDevice() == Res_Ok)
        return Res_Ok;
    // The second update brings the device back with the old parameters; the caller still gets
    // Res_Error.
    m_kPresentParameters = kKept;
    UpdateDevice();
    return Res_Error;
}

Result CGraphics_System::SetBackBufferFormat(D3DFORMAT, DWORD dwBackBufferCount)
{
    const D3DPRESENT_PARAMETERS kKept = m_kPresentParameters;
    // The format argument is unnamed and ignored: the back buffer is always X8R8G8B8.
    m_kPresentParameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    // The requested count applies to full screen only; a window gets a single back buffer.
    m_kPresentParameters.BackBufferCount = m_kPresentParameters.Windowed ? 1 : dwBackBufferCount;
    if (UpdateDevice() == Res_Ok)
        return Res_Ok;
    m_kPresentParameters = kKept;
    UpdateDevice();
    return Res_Error;
}

// ---------------------------------------------------------------------------
// Capabilities

Result CGraphics_System::DetermineD3DCapabilities()
{
    if (!m_lpD3D)
        return Res_Ok;
    D3DCAPS9 kCaps;
    if (SUCCEEDED(m_lpD3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &kCaps)))
    {
        // The masked bits are reduced to 0 or 1, so the members can be compared with 1.
        m_dSupportIndependentRTBitDepth = (kCaps.PrimitiveMiscCaps & 0x40000) ? 1 : 0;
        m_dSupportRTPostPSBlending = (kCaps.PrimitiveMiscCaps & 0x80000) ? 1 : 0;
        m_dwMaxTextureWidth = kCaps.MaxTextureWidth;
        m_dwMaxTextureHeight = kCaps.MaxTextureHeight;
        m_dwNumSimultaneousRTs = kCaps.NumSimultaneousRTs;
    }
    // Asks whether the adapter accepts a format for the given use while the display runs in
    // X8R8G8B8, and turns the answer into 1 or 0.
    auto Accepts = [this](DWORD dwUsage, D3DRESOURCETYPE eType, D3DFORMAT eFormat) {
        return SUCCEEDED(m_lpD3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, dwUsage,
                                                    eType, eFormat))
                   ? 1
                   : 0;
    };
    // This four-character code is not an ordinary pixel format; a driver signals the feature by
    // accepting it as a surface format.
    m_dSupportR2VB = Accepts(0, D3DRTYPE_SURFACE, static_cast<D3DFORMAT>(MAKEFOURCC('R', '2', 'V', 'B')));
    m_dSupportRTA16B16G16R16F = Accepts(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A16B16G16R16F);
    m_dSupportRTR32F = Accepts(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F);
    m_dSupportRTR16F = Accepts(D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R16F);
    for (DWORD dwType = 0; dwType < NumMultiSampleTypes; ++dwType)
        for (int dWindowed = 0; dWindowed < 2; ++dWindowed)
        {
            const D3DMULTISAMPLE_TYPE eType = static_cast<D3DMULTISAMPLE_TYPE>(dwType);
            // Colour and depth buffers used together need the same multisample type, so a type
            // counts only if both formats support it. The second index is 0 for full screen and 1
            // for windowed.
            m_kMultiSampleSupport[dwType][dWindowed] =
                SUCCEEDED(m_lpD3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                                              dWindowed, eType, nullptr)) &&
                SUCCEEDED(m_lpD3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_D24S8,
                                                              dWindowed, eType, nullptr));
        }
    return Res_Ok;
}

int CGraphics_System::IsMultiSampleSupported(DWORD dwType, int dWindowed) const
{
    // Any non-zero dWindowed selects column 1, and a type outside the table reads as unsupported.
    // The answers come from DetermineD3DCapabilities, which has to run first.
    return dwType < NumMultiSampleTypes ? m_kMultiSampleSupport[dwType][dWindowed ? 1 : 0] : 0;
}

Result CGraphics_System::DetermineDeviceCapabilities()
{
    // Emptied first, so that a missing device or an unknown profile does not leave an old name
    // behind. CreateCommonVS compiles with the vertex profile, so this has to run before it.
    m_szVertexShaderProfile[0] = 0;
    m_szPixelShaderProfile[0] = 0;
    if (!m_lpDevice)
        return Res_Ok;
    const char* lpVertex = HlslGetVertexShaderProfile(m_lpDevice);
    const char* lpPixel = HlslGetPixelShaderProfile(m_lpDevice);
    if (lpVertex)
        strncpy(m_szVertexShaderProfile, lpVertex, 127);
    if (lpPixel)
        strncpy(m_szPixelShaderProfile, lpPixel, 127);
    // strncpy adds no terminator when the source fills all 127 characters, so the last place is
    // closed by hand.
    m_szVertexShaderProfile[127] = 0;
    m_szPixelShaderProfile[127] = 0;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Cursor

Result CGraphics_System::SetCursorTexture(IDirect3DTexture9* lpTexture, int dForce)
{
    // Without a hardware cursor there is nothing to do, which counts as success.
    if (m_dHardwareCursor != 1)
        return Res_Ok;
    if (m_dDeviceLost || !m_lpDevice || !lpTexture)
        return Res_Error;
    // The same texture is not set twice unless dForce is 1, which lets a caller apply it again to
    // the device.
    if (lpTexture == m_lpCursorD3DTexture && dForce != 1)
        return Res_Ok;
    // GetSurfaceLevel adds a reference to the surface, which is given back below once the device
    // has been handed the image.
    IDirect3DSurface9* lpSurface = nullptr;
    HRESULT hr = lpTexture->GetSurfaceLevel(0, &lpSurface);
    if (FAILED(hr) || !lpSurface)
    {
        GraphicsLog(Log_Error, L"CGraphics_System::failed to retreive cursor surface");
        if (hr == D3DERR_INVALIDCALL)
            GraphicsLog(Log_Error, L"D3DERR_INVALIDCALL");
        return Res_Error;
    }
    if (FAILED(m_lpDevice->SetCursorProperties(0, 0, lpSurface)))
        GraphicsLog(Log_Error, L"CGraphics_System::failed to set cusor properties");
    m_lpDevice->ShowCursor(TRUE);
    lpSurface->Release();
    // The new reference is taken before the old texture is released. With dForce the two can be
    // the same texture, and the other order could destroy it in between.
    lpTexture->AddRef();
    ReleaseCursorTexture();
    m_lpCursorD3DTexture = lpTexture;
    return Res_Ok;
}

Result CGraphics_System::ShowCursor()
{
    if (m_dHardwareCursor != 1)
        return Res_Ok;
    // A missing device is an error only when the hardware cursor is in use; HideCursor follows the
    // same rule.
    if (!m_lpDevice)
        return Res_Error;
    m_lpDevice->ShowCursor(TRUE);
    return Res_Ok;
}

Result CGraphics_System::HideCursor()
{
    if (m_dHardwareCursor != 1)
        return Res_Ok;
    if (!m_lpDevice)
        return Res_Error;
    m_lpDevice->ShowCursor(FALSE);
    return Res_Ok;
}

Result CGraphics_System::DestroyCursor()
{
    ReleaseCursorTexture();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Texture pool

Result CGraphics_System::PreCacheTexture(UINT dwWidth, UINT dwHeight, D3DFORMAT eFormat)
{
    IDirect3DTexture9* lpTexture = nullptr;
    SCachedTexture* lpEntry = nullptr;
    // Zero levels asks for the full mipmap chain, and the managed pool lets the texture outlive a
    // device reset.
    if (!m_lpDevice ||
        FAILED(m_lpDevice->CreateTexture(dwWidth, dwHeight, 0, 0, eFormat, D3DPOOL_MANAGED, &lpTexture, nullptr)))
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_System: failed to create precached texture: (%d x %d)[%d]", dwWidth,
                    dwHeight, static_cast<int>(eFormat));
        return Res_Error;
    }
    lpEntry = m_kCachedTextures.Add();
    if (!lpEntry)
    {
        // No entry holds the texture, so it is released here or it would leak.
        lpTexture->Release();
        return Res_Error;
    }
    *lpEntry = SCachedTexture{dwWidth, dwHeight, eFormat, lpTexture};
    return Res_Ok;
}

// Size and format must match exactly. The caller owns the returned reference, whether the texture
// comes from the pool or is newly created, and gets null when creation fails.
IDirect3DTexture9* CGraphics_System::GetCachedTexture(UINT dwWidth, UINT dwHeight, D3DFORMAT eFormat)
{
    for (unsigned long i = 0; i < m_kCachedTextures.GetNumItems(); ++i)
    {
        SCachedTexture* lpEntry = m_kCachedTextures[i];
        if (lpEntry->lpTexture && lpEntry->dwWidth == dwWidth && lpEntry->dwHeight == dwHeight &&
            lpEntry->eFormat == eFormat)
        {
            // The pointer is taken out before the entry is deleted. As the entry is gone, a
            // precached texture serves one request: after two calls of PreCacheTexture, a third
            // request of that size creates a new one.
            IDirect3DTexture9* lpTexture = lpEntry->lpTexture;
            m_kCachedTextures.Delete(i);
            return lpTexture;
        }
    }
    IDirect3DTexture9* lpTexture = nullptr;
    if (!m_lpDevice ||
        FAILED(m_lpDevice->CreateTexture(dwWidth, dwHeight, 0, 0, eFormat, D3DPOOL_MANAGED, &lpTexture, nullptr)))
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_System: failed to create cached texture: (%d x %d)", dwWidth, dwHeight);
        return nullptr;
    }
    return lpTexture;
}

Result CGraphics_System::ReleaseCachedTexture(IDirect3DTexture9* lpTexture, UINT, UINT)
{
    // Gives up the caller's reference and does not put the texture back into the pool; the two
    // size arguments are unused.
    if (lpTexture)
        lpTexture->Release();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Result codes

const char* CGraphics_System::GetErrorDescription(HRESULT hr)
{
    struct SDescription
    {
        HRESULT hr;
        const char* lpText;
    };
    // System codes and Direct3D codes share the HRESULT type and so fit one table. The texts are
    // literals, valid for the whole run and not to be freed.
    static const SDescription kDescriptions[] = {
        {D3D_OK, "No error occurred."},
        {D3DOK_NOAUTOGEN, "The call worked, but mipmaps of this format cannot be generated automatically."},
        {E_NOTIMPL, "Not implemented."},
        {E_NOINTERFACE, "The object offers no interface of the kind that was asked for."},
        {E_FAIL, "Something went wrong inside Direct3D without a more precise reason."},
        {E_OUTOFMEMORY, "There was not enough system memory to finish the call."},
        {E_INVALIDARG, "One of the arguments handed to the call is not acceptable."},
        {D3DERR_OUTOFVIDEOMEMORY, "The graphics card ran out of memory for this operation."},
        {D3DERR_WASSTILLDRAWING, "The surface is still busy with an earlier transfer; try again later."},
        {D3DERR_WRONGTEXTUREFORMAT, "The texture's pixel format cannot be used here."},
        {D3DERR_UNSUPPORTEDCOLOROPERATION, "The card cannot perform the chosen colour blending operation."},
        {D3DERR_UNSUPPORTEDCOLORARG, "The card cannot use the chosen colour blending argument."},
        {D3DERR_UNSUPPORTEDALPHAOPERATION, "The card cannot perform the chosen alpha blending operation."},
        {D3DERR_UNSUPPORTEDALPHAARG, "The card cannot use the chosen alpha blending argument."},
        {D3DERR_TOOMANYOPERATIONS, "More texture filtering operations were asked for than the card can do at once."},
        {D3DERR_CONFLICTINGTEXTUREFILTER, "The chosen texture filters cannot be combined."},
        {D3DERR_UNSUPPORTEDFACTORVALUE, "The card does not accept this texture factor value."},
        {D3DERR_CONFLICTINGRENDERSTATE, "The render states set at the moment cannot be combined."},
        {D3DERR_UNSUPPORTEDTEXTUREFILTER, "The card does not offer the chosen texture filter."},
        {D3DERR_CONFLICTINGTEXTUREPALETTE, "The textures set at the moment cannot be used together."},
        {D3DERR_DRIVERINTERNALERROR, "The display driver failed internally; the device has to be created anew."},
        {D3DERR_NOTFOUND, "Nothing matching the request was found."},
        {D3DERR_MOREDATA, "The data does not fit into the buffer that was given."},
        {D3DERR_DEVICELOST, "The device is lost and cannot be reset yet, so nothing can be drawn for now."},
        {D3DERR_DEVICENOTRESET, "The device was lost and is ready to be reset now."},
        {D3DERR_NOTAVAILABLE, "The device does not offer the requested feature."},
        {D3DERR_INVALIDDEVICE, "The kind of device that was asked for does not exist."},
        {D3DERR_INVALIDCALL, "The call is not valid here, for instance because an argument is out of range."},
        {D3DERR_DRIVERINVALIDCALL, "Not used."},
    };
    for (const SDescription& kEntry : kDescriptions)
        if (kEntry.hr == hr)
            return kEntry.lpText;
    // Codes outside the table, including success codes other than those listed, get this text, so
    // the result is never null.
    return "-Unknown-";
}
