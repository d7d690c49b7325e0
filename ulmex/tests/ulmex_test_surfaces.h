// Whole render-target surfaces to and from memory, for the tests that run
// screen-space operators and the shadow map: 32-bit texels (A8R8G8B8 words or
// R32F floats) row by row.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace surface_test
{
// The texels of a render-target surface; empty when it cannot be read.
template <class T> std::vector<T> ReadSurface(IDirect3DDevice9* lpDevice, IDirect3DSurface9* lpSurface)
{
    static_assert(sizeof(T) == 4, "32-bit texels");
    std::vector<T> kTexels;
    D3DSURFACE_DESC kDesc;
    if (!lpSurface || FAILED(lpSurface->GetDesc(&kDesc)))
        return kTexels;
    IDirect3DSurface9* lpCopy = nullptr;
    if (FAILED(lpDevice->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format, D3DPOOL_SYSTEMMEM,
                                                     &lpCopy, nullptr)))
        return kTexels;
    D3DLOCKED_RECT kLocked;
    if (SUCCEEDED(lpDevice->GetRenderTargetData(lpSurface, lpCopy)) &&
        SUCCEEDED(lpCopy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY)))
    {
        kTexels.resize(static_cast<size_t>(kDesc.Width) * kDesc.Height);
        for (UINT y = 0; y < kDesc.Height; ++y)
            std::memcpy(&kTexels[y * kDesc.Width], static_cast<const char*>(kLocked.pBits) + y * kLocked.Pitch,
                        kDesc.Width * 4);
        lpCopy->UnlockRect();
    }
    lpCopy->Release();
    return kTexels;
}

// Writes the texels (row by row, the surface's size) through a
// system-memory copy; false when the device refuses.
template <class T>
bool WriteSurface(IDirect3DDevice9* lpDevice, IDirect3DSurface9* lpSurface, const std::vector<T>& kTexels)
{
    static_assert(sizeof(T) == 4, "32-bit texels");
    D3DSURFACE_DESC kDesc;
    if (!lpSurface || FAILED(lpSurface->GetDesc(&kDesc)) || kTexels.size() != size_t(kDesc.Width) * kDesc.Height)
        return false;
    IDirect3DSurface9* lpCopy = nullptr;
    if (FAILED(lpDevice->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format, D3DPOOL_SYSTEMMEM,
                                                     &lpCopy, nullptr)))
        return false;
    bool bDone = false;
    D3DLOCKED_RECT kLocked;
    if (SUCCEEDED(lpCopy->LockRect(&kLocked, nullptr, 0)))
    {
        for (UINT y = 0; y < kDesc.Height; ++y)
            std::memcpy(static_cast<char*>(kLocked.pBits) + y * kLocked.Pitch, &kTexels[y * kDesc.Width],
                        kDesc.Width * 4);
        lpCopy->UnlockRect();
        bDone = SUCCEEDED(lpDevice->UpdateSurface(lpCopy, nullptr, lpSurface, nullptr));
    }
    lpCopy->Release();
    return bDone;
}

// The colour target bound at slot 0 and the back buffer; the pointers are
// only compared, so the references are dropped at once.
inline IDirect3DSurface9* BoundTarget(IDirect3DDevice9* lpDevice)
{
    IDirect3DSurface9* lpSurface = nullptr;
    lpDevice->GetRenderTarget(0, &lpSurface);
    if (lpSurface)
        lpSurface->Release();
    return lpSurface;
}
inline IDirect3DSurface9* BackBuffer(IDirect3DDevice9* lpDevice)
{
    IDirect3DSurface9* lpSurface = nullptr;
    lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpSurface);
    if (lpSurface)
        lpSurface->Release();
    return lpSurface;
}

inline int Channel(DWORD c, int k) { return static_cast<int>((c >> (8 * k)) & 0xFF); }

// The largest difference of the red, green and blue channels.
inline int ColourDistance(DWORD a, DWORD b)
{
    int d = 0;
    for (int k = 0; k < 3; ++k)
        d = (std::max)(d, std::abs(Channel(a, k) - Channel(b, k)));
    return d;
}

inline DWORD Rgb(int r, int g, int b)
{
    return 0xFF000000u | (static_cast<DWORD>(r) << 16) | (static_cast<DWORD>(g) << 8) | static_cast<DWORD>(b);
}
} // namespace surface_test
