// The loading screen's picture kept drawn at the back buffer's size.
//
// Filling the whole view with the scaled, filtered splash picture is the
// loading screen's dearest step on a software rasteriser. The backdrop draws
// the picture once (over black, exactly as the loading screen would) into a
// render target of the back buffer's size and format; each redraw then
// copies that target to the back buffer unscaled. It draws again only when
// the picture's texture or the view's size changes.
//
// Between loads the target is kept without its picture, and with it the
// picture's name: when the next load shows the picture of that name again
// (the same file), its first redraw copies the target as it is instead of
// drawing the picture into it again.
//
// The target lives in Direct3D's default pool: Invalidate must be called
// when the device is lost (the client's Invalidate does), and the next Copy
// makes it again.
#pragma once

#include "game_kyr_client_api.h"

#include "core_graphics_rendertarget.h"
#include "core_graphics_texture.h"
#include "core_templates_resourcemanager.h"

#include <string>

class CGraphics_System;

class GAME_KYR_CLIENT_API CKyrClient_LoadingBackdrop
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;

    CKyrClient_LoadingBackdrop();
    ~CKyrClient_LoadingBackdrop();
    CKyrClient_LoadingBackdrop(const CKyrClient_LoadingBackdrop&) = delete;
    CKyrClient_LoadingBackdrop& operator=(const CKyrClient_LoadingBackdrop&) = delete;

    // Puts the picture of hPicture over the whole current render target
    // (the back buffer, outside a scene), whose size is the view's: every
    // pixel is written (black beside the picture), so the target need not
    // be cleared first. 1 when the target now shows the picture; 0 when
    // nothing was copied (no picture, no device, a target that cannot be
    // made or copied): the caller then clears and draws the picture itself.
    int Copy(CGraphics_System* lpGraphics, const TextureRef& hPicture);
    // Releases the target and the picture (device lost).
    void Invalidate();
    // Lets the picture go (a load is over); the target stays for the next
    // load, with what it shows.
    void ReleasePicture();

    // 1 while a drawn picture is kept (for tests).
    int IsDrawn() const { return lpDrawnTexture != nullptr; }
    // How often the picture was drawn into the target (for tests).
    unsigned long GetNumDraws() const { return dwNumDraws; }

private:
    int _Draw(CGraphics_System* lpGraphics, const TextureRef& hPicture, const D3DSURFACE_DESC& kDesc);
    // 1 when the target still shows the picture of hPicture's name at that
    // size and format (drawn during an earlier load); the picture is then
    // held as the drawn one.
    int _TakeBack(CGraphics_System* lpGraphics, const TextureRef& hPicture, const D3DSURFACE_DESC& kDesc);

    CGraphics_RenderTarget kTarget;
    // The picture the target holds, kept referenced so that no other
    // texture can take its place unnoticed, and its device texture then.
    TextureRef hDrawn;
    IDirect3DTexture9* lpDrawnTexture;
    // The texture manager's name of the picture the target shows; empty
    // when it shows none.
    std::wstring kShownName;
    unsigned long dwNumDraws;
};
