// What the device benchmarks share: a graphics system with no hooks of its
// own, a clock in seconds and a visible window for the device.
#pragma once

#include "bench_clock.h"
#include "core_graphics_system.h"

#include <windows.h>

class CBenchSystem : public CGraphics_System
{
public:
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result OnChangeDisplayMode() override { return Res_Ok; }
};

// A visible window of the given client class name and size at (0, 0).
inline HWND MakeWindow(const wchar_t* lpClass, int iWidth, int iHeight)
{
    WNDCLASSW k{};
    k.lpfnWndProc = DefWindowProcW;
    k.hInstance = GetModuleHandleW(nullptr);
    k.lpszClassName = lpClass;
    RegisterClassW(&k);
    return CreateWindowW(lpClass, L"bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, iWidth, iHeight, nullptr, nullptr,
                         k.hInstance, nullptr);
}

// Waits until the device has finished its work: a copy of the back buffer is
// read back.
inline void FinishDevice(IDirect3DDevice9* d)
{
    IDirect3DSurface9 *lpBack = nullptr, *lpCopy = nullptr;
    if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)))
        return;
    D3DSURFACE_DESC k;
    lpBack->GetDesc(&k);
    if (SUCCEEDED(d->CreateOffscreenPlainSurface(k.Width, k.Height, k.Format, D3DPOOL_SYSTEMMEM, &lpCopy, nullptr)))
    {
        D3DLOCKED_RECT kLocked;
        if (SUCCEEDED(d->GetRenderTargetData(lpBack, lpCopy)) &&
            SUCCEEDED(lpCopy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY)))
            lpCopy->UnlockRect();
        lpCopy->Release();
    }
    lpBack->Release();
}

// How TimeDeviceFrames runs a frame.
enum EBenchFrame
{
    BenchFrame_DeviceScene = 0,
    // Inside the graphics system's BeginScene/EndScene, which also zeroes the
    // frame counters as every program does.
    BenchFrame_SystemScene = 1,
    // The window's messages are handled after each frame.
    BenchFrame_Pump = 2,
    // Only the colour is cleared, not the depth.
    BenchFrame_ColourOnly = 4,
};

// Seconds per frame over iFrames frames, after iWarmUp frames the clock does
// not see (the driver's first draws with new states cost far more); the
// device has finished before the clock starts and stops.
template <class F>
double TimeDeviceFrames(CGraphics_System& s, int iFrames, int iWarmUp, unsigned int dwHow, F kFrame)
{
    IDirect3DDevice9* d = s.GetDevice();
    auto kOne = [&]() {
        if (dwHow & BenchFrame_SystemScene)
            s.BeginScene();
        else
            d->BeginScene();
        kFrame();
        if (dwHow & BenchFrame_SystemScene)
            s.EndScene();
        else
            d->EndScene();
    };
    for (int i = 0; i < iWarmUp; ++i)
        kOne();
    FinishDevice(d);
    const DWORD dwClear = (dwHow & BenchFrame_ColourOnly) ? D3DCLEAR_TARGET : (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    const double t0 = Now();
    for (int i = 0; i < iFrames; ++i)
    {
        d->Clear(0, nullptr, dwClear, 0, 1.0f, 0);
        kOne();
        if (dwHow & BenchFrame_Pump)
            Pump();
    }
    FinishDevice(d);
    return (Now() - t0) / iFrames;
}
