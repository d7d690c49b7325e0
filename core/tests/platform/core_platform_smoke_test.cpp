// Platform smoke test: the Windows services every later part stands on
// work in this environment (a window, a Direct3D 9 device whose back buffer
// can be read back, DirectSound 8 with a primary buffer).
#include <windows.h>
#include <d3d9.h>
#include <dsound.h>

#include <gtest/gtest.h>

namespace
{
// Leaves every message to the default handling; the tests need a window handle, not behaviour.
LRESULT CALLBACK SmokeProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

// When both tests run in one process, the second RegisterClassW fails because the name is taken.
// Its result is ignored, since CreateWindowW finds the class from the first call. The style lacks
// WS_VISIBLE, so the window stays hidden.
HWND CreateSmokeWindow(int dwWidth, int dwHeight)
{
    WNDCLASSW kClass{};
    kClass.lpfnWndProc = SmokeProc;
    kClass.hInstance = GetModuleHandleW(nullptr);
    kClass.lpszClassName = L"PlatformSmokeWindow";
    RegisterClassW(&kClass);
    return CreateWindowW(L"PlatformSmokeWindow", L"smoke", WS_OVERLAPPEDWINDOW, 0, 0, dwWidth, dwHeight, nullptr,
                         nullptr, kClass.hInstance, nullptr);
}
} // namespace

TEST(PlatformSmoke, Direct3D9ClearAndReadBack)
{
    HWND hWnd = CreateSmokeWindow(320, 240);
    ASSERT_NE(hWnd, nullptr);
    IDirect3D9* lpD3D = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(lpD3D, nullptr);

    D3DPRESENT_PARAMETERS kParams{};
    kParams.Windowed = TRUE;
    kParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    kParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    // The back buffer has its own size of 64 by 64, independent of the 320 by 240 window.
    kParams.BackBufferWidth = 64;
    kParams.BackBufferHeight = 64;
    // Clear is called with D3DCLEAR_ZBUFFER below, which fails on a device without a depth buffer.
    kParams.EnableAutoDepthStencil = TRUE;
    kParams.AutoDepthStencilFormat = D3DFMT_D24S8;
    kParams.hDeviceWindow = hWnd;
    IDirect3DDevice9* lpDevice = nullptr;
    HRESULT hr = lpD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hWnd,
                                     D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &kParams,
                                     &lpDevice);
    ASSERT_EQ(hr, D3D_OK);

    ASSERT_EQ(lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0x20, 0x80, 0xC0), 1.0f, 0),
              D3D_OK);
    IDirect3DSurface9* lpBack = nullptr;
    ASSERT_EQ(lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack), D3D_OK);
    IDirect3DSurface9* lpCopy = nullptr;
    // GetRenderTargetData copies into a system memory surface of the same size and format, and
    // that copy can be locked for reading.
    ASSERT_EQ(lpDevice->CreateOffscreenPlainSurface(64, 64, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &lpCopy, nullptr), D3D_OK);
    ASSERT_EQ(lpDevice->GetRenderTargetData(lpBack, lpCopy), D3D_OK);
    D3DLOCKED_RECT kLocked;
    ASSERT_EQ(lpCopy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Pitch is in bytes and may exceed the row's width, so it is divided by 4 to index DWORDs.
    // With a pitch of 256, pixel (32, 32) is at 32 * 256 / 4 + 32 = 2080. The mask removes the
    // unused X byte, whose content is undefined.
    DWORD dwPixel = static_cast<const DWORD*>(kLocked.pBits)[32 * kLocked.Pitch / 4 + 32] & 0x00FFFFFF;
    lpCopy->UnlockRect();
    EXPECT_EQ(dwPixel, 0x2080C0u);

    // Surfaces go before their device, the device before the Direct3D object, and the window last.
    lpCopy->Release();
    lpBack->Release();
    lpDevice->Release();
    lpD3D->Release();
    DestroyWindow(hWnd);
}

TEST(PlatformSmoke, DirectSound8PrimaryBuffer)
{
    HWND hWnd = CreateSmokeWindow(64, 64);
    ASSERT_NE(hWnd, nullptr);
    IDirectSound8* lpSound = nullptr;
    HRESULT hr = DirectSoundCreate8(nullptr, &lpSound, nullptr);
    ASSERT_EQ(hr, DS_OK) << "DirectSound needs the ALSA null device of tools/wine-env.sh";
    // Setting the primary buffer's format below needs at least the priority level.
    ASSERT_EQ(lpSound->SetCooperativeLevel(hWnd, DSSCL_PRIORITY), DS_OK);

    // A primary buffer must be described with a size of 0 and no format, which the zeroed
    // structure provides; the format is set afterwards.
    DSBUFFERDESC kDesc{};
    kDesc.dwSize = sizeof(kDesc);
    kDesc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    IDirectSoundBuffer* lpPrimary = nullptr;
    ASSERT_EQ(lpSound->CreateSoundBuffer(&kDesc, &lpPrimary, nullptr), DS_OK);
    WAVEFORMATEX kFormat{};
    kFormat.wFormatTag = WAVE_FORMAT_PCM;
    kFormat.nChannels = 2;
    kFormat.nSamplesPerSec = 44100;
    kFormat.wBitsPerSample = 16;
    // 2 channels of 16 bits make 4 bytes a frame, hence 44100 * 4 = 176400 bytes a second.
    kFormat.nBlockAlign = 4;
    kFormat.nAvgBytesPerSec = 44100 * 4;
    EXPECT_EQ(lpPrimary->SetFormat(&kFormat), DS_OK);

    lpPrimary->Release();
    lpSound->Release();
    DestroyWindow(hWnd);
}
