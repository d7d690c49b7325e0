// The game's reading of a material the material editor saved, for the
// driven editor round trip (tests/editor): the file is read as the game
// reads it (the editor switch off, so the shaders stored in the file are
// used) and drawn on a quad that fills a small window; the colour at the
// quad's middle is printed.
//
//   editor_material_check.exe FILE   (FILE relative to the run folder)
//
//   material: vs V; ps P      1 for each shader the material holds
//   pixel R G B               the quad's middle, 0..255 each
//
// Exit code 0 when the material loaded with both shaders and was drawn, 1
// otherwise (with a line "material: not loaded" or "pixel: not drawn").
#include <windows.h>

#include <d3d9.h>
#include "core_file_parser.h"
#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_system_init.h"
#include "core_test_materialquad.h"

#include <cstdio>

namespace
{
const int Width = 64, Height = 64;

// A device of its own: nothing to keep across resets.
class CCheckGraphics : public CGraphics_System
{
public:
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result OnChangeDisplayMode() override { return Res_Ok; }
};

LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hWnd, uMessage, wParam, lParam);
}

HWND CreateDrawWindow()
{
    WNDCLASSW kClass{};
    kClass.lpfnWndProc = WindowProc;
    kClass.hInstance = GetModuleHandleW(nullptr);
    kClass.lpszClassName = L"MaterialCheckWindow";
    RegisterClassW(&kClass);
    RECT r{0, 0, Width, Height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    return CreateWindowW(kClass.lpszClassName, L"material check", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                         r.right - r.left, r.bottom - r.top, nullptr, nullptr, kClass.hInstance, nullptr);
}

// The back buffer's colour at (x, y) without alpha; 0xFFFFFFFF when unread.
unsigned long BackBufferPixel(IDirect3DDevice9* d, UINT x, UINT y)
{
    unsigned long dwPixel = 0xFFFFFFFF;
    IDirect3DSurface9 *lpBack = nullptr, *lpCopy = nullptr;
    D3DSURFACE_DESC kDesc;
    D3DLOCKED_RECT kLocked;
    if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)))
        return dwPixel;
    lpBack->GetDesc(&kDesc);
    if (SUCCEEDED(d->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format, D3DPOOL_SYSTEMMEM, &lpCopy,
                                                 nullptr)) &&
        SUCCEEDED(d->GetRenderTargetData(lpBack, lpCopy)) && SUCCEEDED(lpCopy->LockRect(&kLocked, nullptr, 0)))
    {
        dwPixel = static_cast<const DWORD*>(kLocked.pBits)[y * (kLocked.Pitch / 4) + x] & 0xFFFFFF;
        lpCopy->UnlockRect();
    }
    if (lpCopy)
        lpCopy->Release();
    lpBack->Release();
    return dwPixel;
}

// The material on a quad over the whole target, inside a scene of its own.
int DrawQuad(IDirect3DDevice9* d, CGraphics_Material& kMaterial)
{
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    if (FAILED(d->BeginScene()))
        return 0;
    const Result r = graphics_test::DrawMaterialQuad(d, kMaterial);
    d->EndScene();
    return r == Res_Ok;
}

int Run(int iArgs, wchar_t** lpArgs)
{
    if (iArgs < 2)
    {
        std::printf("usage: editor_material_check FILE\n");
        return 2;
    }
    HWND hWindow = CreateDrawWindow();
    CCheckGraphics kGraphics;
    CFile_Parser kFile;
    if (!hWindow || kGraphics.Create(1, hWindow) != Res_Ok || !kGraphics.GetDevice() ||
        kFile.Load(lpArgs[1], 1) != Res_Ok)
    {
        std::printf("material: not loaded\n");
        return 1;
    }
    gbEditor = 0;
    CGraphics_Material kMaterial;
    kMaterial.SetGraphicsSystem(&kGraphics);
    const Result r = kMaterial.CreateFromParser(&kFile, 0);
    std::printf("material: vs %d; ps %d\n", kMaterial.GetVS() ? 1 : 0, kMaterial.GetPS() ? 1 : 0);
    if (r != Res_Ok || !kMaterial.GetVS() || !kMaterial.GetPS())
    {
        std::printf("material: not loaded\n");
        return 1;
    }
    IDirect3DDevice9* d = kGraphics.GetDevice();
    const unsigned long p = DrawQuad(d, kMaterial) ? BackBufferPixel(d, Width / 2, Height / 2) : 0xFFFFFFFF;
    if (p == 0xFFFFFFFF)
    {
        std::printf("pixel: not drawn\n");
        return 1;
    }
    std::printf("pixel %lu %lu %lu\n", (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    kMaterial.Destroy();
    DestroyWindow(hWindow);
    return 0;
}
} // namespace

int wmain(int iArgs, wchar_t** lpArgs) { return RunConsoleProgram(Run, iArgs, lpArgs); }
