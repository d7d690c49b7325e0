// The game's reader drawing a control-tree file: a fresh CG_System and
// CG_Renderer on a device, the tree built by CreateControlTreeFromFile and
// drawn once into an 800 x 600 viewport, and the left edge of the button
// look's colour (the atlas's "normal" blue) read back from the back buffer.
// Shared by the in-process round trip and the reader program of the driven
// one.
#pragma once

#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <vector>

namespace guieditortest
{
const unsigned long ButtonBlue = 0x3060C0;

inline Result DrawTreeControl(CG_Window* w, unsigned long f, unsigned long p, void* n, void* lpData)
{
    return static_cast<CG_Renderer*>(lpData)->RenderControl(w, f, p, n);
}

// The back buffer's pixels (0xRRGGBB, row by row); empty when it cannot be read.
inline std::vector<unsigned long> BackBuffer(IDirect3DDevice9* d, int* lpWidth)
{
    std::vector<unsigned long> kPixels;
    IDirect3DSurface9 *lpBack = nullptr, *lpCopy = nullptr;
    if (!d || FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)))
        return kPixels;
    D3DSURFACE_DESC k;
    lpBack->GetDesc(&k);
    D3DLOCKED_RECT kLocked;
    if (SUCCEEDED(d->CreateOffscreenPlainSurface(k.Width, k.Height, k.Format, D3DPOOL_SYSTEMMEM, &lpCopy, nullptr)) &&
        SUCCEEDED(d->GetRenderTargetData(lpBack, lpCopy)) &&
        SUCCEEDED(lpCopy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY)))
    {
        *lpWidth = static_cast<int>(k.Width);
        for (UINT y = 0; y < k.Height; ++y)
            for (UINT x = 0; x < k.Width; ++x)
                kPixels.push_back(static_cast<const DWORD*>(kLocked.pBits)[y * (kLocked.Pitch / 4) + x] & 0xFFFFFF);
        lpCopy->UnlockRect();
    }
    if (lpCopy)
        lpCopy->Release();
    lpBack->Release();
    return kPixels;
}

inline bool NearColour(unsigned long a, unsigned long b, int iSlack)
{
    for (int s = 0; s < 24; s += 8)
    {
        const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d < -iSlack || d > iSlack)
            return false;
    }
    return true;
}

// The leftmost column of the button's colour drawn from the file; -1 when
// none is drawn.
inline int DrawnButtonLeftEdge(CGraphics_System& gs, const wchar_t* lpFile)
{
    CG_System kGui;
    CG_Renderer kRenderer;
    kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
    kGui.GetDesktopWindow()->SetRenderCallback(DrawTreeControl, &kRenderer);
    kRenderer.Create(&gs, nullptr, &kGui);
    CGraphics_Texture kAtlas;
    gs.CreateTexture(&kAtlas, L"textures\\kyr\\gui.tga", 0);
    kRenderer.SetDefaultTexture(&kAtlas);
    kRenderer.CreateControlTreeFromFile(kGui.GetDesktopWindow(), lpFile);
    kGui.MoveTime(0.016f);
    gs.SetViewport(0, 0, 800, 600);
    if (gs.Clear(0xFF000000) == Res_Ok && gs.BeginScene() == Res_Ok)
    {
        gs.GetSpriteRenderer()->Clear();
        kGui.Render();
        gs.GetSpriteRenderer()->Render();
        gs.EndScene();
    }
    int iWidth = 0;
    const std::vector<unsigned long> kPixels = BackBuffer(gs.GetDevice(), &iWidth);
    int iLeft = -1;
    for (size_t i = 0; i < kPixels.size(); ++i)
    {
        const int x = static_cast<int>(i % static_cast<size_t>(iWidth));
        if (x < 800 && (iLeft < 0 || x < iLeft) && NearColour(kPixels[i], ButtonBlue, 24))
            iLeft = x;
    }
    kGui.GetDesktopWindow()->RemoveAllControls();
    kRenderer.Destroy();
    return iLeft;
}
} // namespace guieditortest
