// Shared pieces of the graphics tests: a plain window, a graphics system that
// counts its hooks, pixel read-back and pre-transformed quads.
#pragma once

#include <cstdlib>
#include <d3d9.h>
#include <functional>
#include <vector>
#include <windows.h>

#include <gtest/gtest.h>

#include "core_graphics_system.h"

namespace graphics_test
{
inline LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// A visible window whose client area is dwWidth x dwHeight.
inline HWND CreateTestWindow(int dwWidth, int dwHeight)
{
    WNDCLASSW kClass{};
    kClass.lpfnWndProc = WindowProc;
    kClass.hInstance = GetModuleHandleW(nullptr);
    kClass.lpszClassName = L"GraphicsTestWindow";
    RegisterClassW(&kClass);
    RECT kRect{0, 0, dwWidth, dwHeight};
    AdjustWindowRect(&kRect, WS_OVERLAPPEDWINDOW, FALSE);
    HWND hWnd =
        CreateWindowW(L"GraphicsTestWindow", L"graphics", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                      kRect.right - kRect.left, kRect.bottom - kRect.top, nullptr, nullptr, kClass.hInstance, nullptr);
    return hWnd;
}

// A graphics system whose hooks count their calls and run optional actions.
class CTestSystem : public CGraphics_System
{
public:
    int dInvalidates = 0, dRestores = 0, dModeChanges = 0;
    std::function<void()> kOnInvalidate, kOnRestore;
    Result Invalidate() override
    {
        ++dInvalidates;
        if (kOnInvalidate)
            kOnInvalidate();
        return Res_Ok;
    }
    Result Restore() override
    {
        ++dRestores;
        if (kOnRestore)
            kOnRestore();
        return Res_Ok;
    }
    Result OnChangeDisplayMode() override
    {
        ++dModeChanges;
        return Res_Ok;
    }
    using CGraphics_System::AddEnumeratedMode;
    using CGraphics_System::CreateCommonVS;
    void ClearModes() { m_kDisplayModes.DeleteAll(); }
    void SetCurrentMode(int dIndex) { m_dCurrentDisplayMode = dIndex; }
};

// One 8-bit channel of a colour read back: 0 blue, 1 green, 2 red, 3 alpha.
inline int ColourChannel(DWORD c, int k) { return static_cast<int>((c >> (8 * k)) & 0xFF); }

// Whether two colours read back differ by at most the tolerance in each of
// red, green and blue (alpha is not compared).
inline bool ColoursNear(DWORD a, DWORD b, int dTolerance)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(ColourChannel(a, k) - ColourChannel(b, k)) > dTolerance)
            return false;
    return true;
}

// Colour (without alpha) of one pixel of a render-target surface.
inline DWORD ReadPixel(IDirect3DDevice9* lpDevice, IDirect3DSurface9* lpSurface, UINT x, UINT y)
{
    D3DSURFACE_DESC kDesc;
    lpSurface->GetDesc(&kDesc);
    IDirect3DSurface9* lpCopy = nullptr;
    if (FAILED(lpDevice->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format, D3DPOOL_SYSTEMMEM,
                                                     &lpCopy, nullptr)))
        return 0xDEADBEEF;
    DWORD dwPixel = 0xDEADBEEF;
    D3DLOCKED_RECT kLocked;
    if (SUCCEEDED(lpDevice->GetRenderTargetData(lpSurface, lpCopy)) &&
        SUCCEEDED(lpCopy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY)))
    {
        dwPixel = static_cast<const DWORD*>(kLocked.pBits)[y * (kLocked.Pitch / 4) + x] & 0x00FFFFFF;
        lpCopy->UnlockRect();
    }
    lpCopy->Release();
    return dwPixel;
}

inline DWORD ReadBackBufferPixel(IDirect3DDevice9* lpDevice, UINT x, UINT y)
{
    IDirect3DSurface9* lpBack = nullptr;
    if (FAILED(lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)))
        return 0xDEADBEEF;
    DWORD dwPixel = ReadPixel(lpDevice, lpBack, x, y);
    lpBack->Release();
    return dwPixel;
}

// The whole back buffer as colours without alpha, row by row; empty (and
// 0 x 0) when there is no device or it cannot be read.
inline std::vector<unsigned long> ReadBackBuffer(IDirect3DDevice9* lpDevice, int* lpWidth, int* lpHeight)
{
    std::vector<unsigned long> kPixels;
    *lpWidth = *lpHeight = 0;
    IDirect3DSurface9* lpBack = nullptr;
    if (!lpDevice || FAILED(lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)))
        return kPixels;
    D3DSURFACE_DESC kDesc;
    lpBack->GetDesc(&kDesc);
    IDirect3DSurface9* lpCopy = nullptr;
    D3DLOCKED_RECT kLocked;
    if (SUCCEEDED(lpDevice->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format, D3DPOOL_SYSTEMMEM,
                                                        &lpCopy, nullptr)) &&
        SUCCEEDED(lpDevice->GetRenderTargetData(lpBack, lpCopy)) &&
        SUCCEEDED(lpCopy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY)))
    {
        *lpWidth = static_cast<int>(kDesc.Width);
        *lpHeight = static_cast<int>(kDesc.Height);
        kPixels.resize(static_cast<size_t>(*lpWidth) * *lpHeight);
        for (int y = 0; y < *lpHeight; ++y)
            for (int x = 0; x < *lpWidth; ++x)
                kPixels[static_cast<size_t>(y) * *lpWidth + x] =
                    static_cast<const DWORD*>(kLocked.pBits)[y * (kLocked.Pitch / 4) + x] & 0xFFFFFF;
        lpCopy->UnlockRect();
    }
    if (lpCopy)
        lpCopy->Release();
    lpBack->Release();
    return kPixels;
}

struct SScreenVertex
{
    float x, y, z, rhw;
    DWORD dwColor;
};
const DWORD ScreenVertexFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

// Fills four corners of a screen rectangle (clockwise from the top left).
inline void MakeQuad(SScreenVertex* lpVertices, float x0, float y0, float x1, float y1, float z, DWORD dwColor)
{
    const float kX[4] = {x0, x1, x1, x0};
    const float kY[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i)
        lpVertices[i] = SScreenVertex{kX[i] - 0.5f, kY[i] - 0.5f, z, 1.0f, dwColor};
}

// Draws a solid untextured screen rectangle with the current states.
inline void DrawQuad(IDirect3DDevice9* lpDevice, float x0, float y0, float x1, float y1, float z, DWORD dwColor)
{
    SScreenVertex kQuad[4];
    MakeQuad(kQuad, x0, y0, x1, y1, z, dwColor);
    // Counter-clockwise on screen: the default states cull clockwise faces.
    const WORD kIndices[6] = {0, 3, 2, 0, 2, 1};
    lpDevice->SetTexture(0, nullptr);
    lpDevice->SetVertexShader(nullptr);
    lpDevice->SetPixelShader(nullptr);
    lpDevice->SetFVF(ScreenVertexFVF);
    lpDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    lpDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    lpDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16, kQuad,
                                     sizeof(SScreenVertex));
}

// A window and a created windowed system, shared by all graphics tests of
// the program (creating a device takes seconds here). Each test starts from the
// creation-time present parameters, fresh hooks and the default mode bounds;
// a test that destroyed the device gets a new one.
class CGraphicsFixture : public ::testing::Test
{
protected:
    enum
    {
        Width = 160,
        Height = 120
    };
    static inline HWND hWindow = nullptr;
    static inline CTestSystem* lpSystem = nullptr;
    static inline D3DPRESENT_PARAMETERS kCreatedPP{};
    IDirect3DDevice9* lpDevice = nullptr;

public:
    static void ReleaseShared()
    {
        delete lpSystem;
        lpSystem = nullptr;
        if (hWindow)
            DestroyWindow(hWindow);
        hWindow = nullptr;
    }

protected:
    void SetUp() override
    {
        if (!hWindow)
            hWindow = CreateTestWindow(Width, Height);
        ASSERT_NE(hWindow, nullptr);
        RECT kRect{0, 0, Width, Height};
        AdjustWindowRect(&kRect, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(hWindow, nullptr, 0, 0, kRect.right - kRect.left, kRect.bottom - kRect.top, SWP_NOZORDER);
        if (!lpSystem)
            lpSystem = new CTestSystem;
        lpSystem->kOnInvalidate = nullptr;
        lpSystem->kOnRestore = nullptr;
        if (!lpSystem->GetDevice())
        {
            ASSERT_EQ(lpSystem->Create(1, hWindow), Res_Ok);
            kCreatedPP = lpSystem->GetPP();
        }
        else
        {
            lpSystem->GetPP() = kCreatedPP;
            ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
        }
        lpSystem->SetDisplayModeMin(CGraphics_DisplayMode{1024, 768, 0, 0});
        lpSystem->SetDisplayModeMax(CGraphics_DisplayMode{10000, 10000, 0, 10000});
        lpSystem->dInvalidates = lpSystem->dRestores = lpSystem->dModeChanges = 0;
        lpDevice = lpSystem->GetDevice();
        ASSERT_NE(lpDevice, nullptr);
    }
    // Leaves the device lost and its objects invalidated by a reset the
    // device refuses; the present parameters are put back afterwards so a
    // later Clear can reset it.
    void LoseDevice()
    {
        D3DPRESENT_PARAMETERS kKept = lpSystem->GetPP();
        lpSystem->GetPP().SwapEffect = static_cast<D3DSWAPEFFECT>(0);
        EXPECT_EQ(lpSystem->UpdateDevice(), Res_Error);
        lpSystem->GetPP() = kKept;
        ASSERT_EQ(lpSystem->IsDeviceLost(), 1);
    }
    // Runs frames until one is drawn, for at most dwMilliseconds.
    int FrameUntilDrawn(DWORD dwColor, DWORD dwMilliseconds)
    {
        const DWORD dwStart = GetTickCount();
        while (GetTickCount() - dwStart < dwMilliseconds)
        {
            if (Frame(dwColor, [] {}) && !lpSystem->IsDeviceLost())
                return 1;
            Sleep(1);
        }
        return 0;
    }
    // One frame as every program draws it; the draw callback runs inside
    // the scene. 1 when the frame was drawn.
    template <class F> int Frame(DWORD dwColor, F kDraw)
    {
        if (!lpSystem->TryExclusiveDeviceAccess())
            return 0;
        int dDrawn = 0;
        if (lpSystem->Clear(dwColor) && lpSystem->BeginScene())
        {
            kDraw();
            lpSystem->EndScene();
            dDrawn = 1;
        }
        lpSystem->ReleaseExclusiveDeviceAccess();
        return dDrawn;
    }
};
// Releases the shared system and window once all tests have run.
class CGraphicsEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { CGraphicsFixture::ReleaseShared(); }
};
inline ::testing::Environment* const gpGraphicsEnvironment =
    ::testing::AddGlobalTestEnvironment(new CGraphicsEnvironment);
} // namespace graphics_test
