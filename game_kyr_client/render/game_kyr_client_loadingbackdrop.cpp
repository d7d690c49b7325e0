// The loading screen's picture, drawn once into a target of the back
// buffer's size and copied to the back buffer at each redraw.
#include "game_kyr_client_loadingbackdrop.h"
#include "game_kyr_client_picture.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_scoped.h"

namespace
{
// Copy is the way in: it checks the current render target, makes sure kTarget holds the wanted
// picture, and copies it across. If the records do not match, _TakeBack first tries to adopt what
// kTarget already holds, and _Draw paints it anew only when that fails. hDrawn, lpDrawnTexture and
// kShownName together record the content of kTarget, so they must change along with it. A result
// of 0 from Copy means that nothing was copied.
typedef CGraphics_SpriteRenderer SR;

// The current render target's description; 0 without one.
int CurrentTarget(IDirect3DDevice9* lpDevice, IDirect3DSurface9*& lpSurface, D3DSURFACE_DESC& kDesc)
{
    lpSurface = nullptr;
    if (FAILED(lpDevice->GetRenderTarget(0, &lpSurface)) || !lpSurface)
        return 0;
    if (FAILED(lpSurface->GetDesc(&kDesc)))
    {
        // GetRenderTarget has added a reference, and the caller releases the surface only after a
        // result of 1, so this failure has to release it here.
        Sys_Release(lpSurface);
        return 0;
    }
    return 1;
}

// The texture manager's name of the picture; empty without one.
std::wstring PictureName(CGraphics_System* lpGraphics, const CKyrClient_LoadingBackdrop::TextureRef& hPicture)
{
    CKyrClient_LoadingBackdrop::TextureRef h = hPicture;
    CSys_String kName;
    if (!lpGraphics->GetTextureManager() || lpGraphics->GetTextureManager()->GetObjectPathAndName(h, kName) != Res_Ok ||
        !kName.Get())
        return std::wstring();
    return kName.Get();
}
} // namespace

CKyrClient_LoadingBackdrop::CKyrClient_LoadingBackdrop() : lpDrawnTexture(nullptr), dwNumDraws(0) {}

CKyrClient_LoadingBackdrop::~CKyrClient_LoadingBackdrop() { Invalidate(); }

// Drops the target and the name as well as the picture, so the next Copy cannot take anything back
// and has to draw.
void CKyrClient_LoadingBackdrop::Invalidate()
{
    kTarget.Destroy();
    kShownName.clear();
    ReleasePicture();
}

// Lets go of the texture but leaves kTarget and kShownName alone; that pair is what lets _TakeBack
// recognise the same picture later without drawing it again.
void CKyrClient_LoadingBackdrop::ReleasePicture()
{
    hDrawn.Destroy();
    lpDrawnTexture = nullptr;
}

int CKyrClient_LoadingBackdrop::Copy(CGraphics_System* lpGraphics, const TextureRef& hPicture)
{
    IDirect3DDevice9* lpDevice = lpGraphics ? lpGraphics->GetDevice() : nullptr;
    CGraphics_Texture* lpPicture = hPicture;
    if (!lpDevice || !lpPicture || !lpPicture->GetTexture())
        return 0;
    IDirect3DSurface9* lpBack = nullptr;
    D3DSURFACE_DESC kDesc;
    if (!CurrentTarget(lpDevice, lpBack, kDesc))
        return 0;
    // Only a plain target that is the whole view takes the copy unchanged.
    const D3DVIEWPORT9& kView = lpGraphics->GetViewport();
    int bCopied = kDesc.MultiSampleType == D3DMULTISAMPLE_NONE && kView.X == 0 && kView.Y == 0 &&
                  kView.Width == kDesc.Width && kView.Height == kDesc.Height;
    // The raw texture pointer is compared besides the handle, so a picture whose texture was
    // replaced under the same object counts as changed. When everything matches, neither _TakeBack
    // nor _Draw runs.
    if (bCopied && (hDrawn != lpPicture || lpDrawnTexture != lpPicture->GetTexture() ||
                    kTarget.GetWidth() != kDesc.Width || kTarget.GetHeight() != kDesc.Height ||
                    kTarget.GetFormat() != kDesc.Format || !kTarget.GetSurface()) &&
        !_TakeBack(lpGraphics, hPicture, kDesc))
        bCopied = _Draw(lpGraphics, hPicture, kDesc);
    // The rectangle is named: a device that rounds texture sizes up holds
    // the picture in the target's top left corner.
    const RECT kRect = {0, 0, static_cast<LONG>(kDesc.Width), static_cast<LONG>(kDesc.Height)};
    if (bCopied)
        bCopied = SUCCEEDED(lpDevice->StretchRect(kTarget.GetSurface(), &kRect, lpBack, &kRect, D3DTEXF_NONE));
    // Pairs with the reference from CurrentTarget. Past that call there is no early return, so
    // failed draws and failed copies get here too.
    Sys_Release(lpBack);
    return bCopied;
}

int CKyrClient_LoadingBackdrop::_TakeBack(CGraphics_System* lpGraphics, const TextureRef& hPicture,
                                          const D3DSURFACE_DESC& kDesc)
{
    // Works only after ReleasePicture: a handle still held means that Copy found a real
    // difference. An empty kShownName is refused because a picture without a name also yields an
    // empty string, and the two would compare equal.
    if (hDrawn.IsValid() || kShownName.empty() || !kTarget.GetSurface() || kTarget.GetWidth() != kDesc.Width ||
        kTarget.GetHeight() != kDesc.Height || kTarget.GetFormat() != kDesc.Format ||
        PictureName(lpGraphics, hPicture) != kShownName)
        return 0;
    hDrawn = hPicture;
    lpDrawnTexture = hDrawn->GetTexture();
    return 1;
}

int CKyrClient_LoadingBackdrop::_Draw(CGraphics_System* lpGraphics, const TextureRef& hPicture,
                                      const D3DSURFACE_DESC& kDesc)
{
    // The records are cleared before anything can fail, so a failed draw never leaves them
    // describing a picture that kTarget does not hold.
    ReleasePicture();
    kShownName.clear();
    SR* lpSR = lpGraphics->GetSpriteRenderer();
    if (!lpSR)
        return 0;
    // A surface of the right size and format is reused; a change of picture alone creates no new
    // target.
    if (!kTarget.GetSurface() || kTarget.GetWidth() != kDesc.Width || kTarget.GetHeight() != kDesc.Height ||
        kTarget.GetFormat() != kDesc.Format)
    {
        kTarget.SetGraphicsSystem(lpGraphics);
        if (kTarget.Create(kDesc.Width, kDesc.Height, 0, kDesc.Format) != Res_Ok)
        {
            kTarget.Destroy();
            return 0;
        }
    }
    if (lpGraphics->BeginScene() != Res_Ok)
        return 0;
    int bDrawn = 0;
    // A failed Begin skips only the drawing, as EndScene still has to close the scene opened
    // above.
    if (kTarget.Begin() == Res_Ok)
    {
        // Black under the picture, as the cleared back buffer would be, and
        // the loading screen's own states for it.
        lpGraphics->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        lpSR->Clear();
        lpSR->SetRenderState(SR::RDS_ZWrite, 0);
        lpSR->SetRenderState(SR::RDS_AlphaBlend, 0);
        lpSR->SetRenderState(SR::RDS_BlendMode, 1);
        lpSR->SetRenderState(SR::RDS_MagFilter, 10);
        lpSR->SetRenderState(SR::RDS_MinFilter, 10);
        lpSR->SetRenderState(SR::RDS_MipFilter, 10);
        bDrawn = KyrClient_AddPicture(lpSR, hPicture, lpGraphics->GetViewWidth(), lpGraphics->GetViewHeight(), 1.0f);
        // The queued picture must be rendered before kTarget.End, while kTarget is still the one
        // being drawn to.
        lpSR->Render();
        lpSR->Clear();
        kTarget.End();
    }
    lpGraphics->EndScene();
    // Recorded only on success; otherwise the cleared records make the next Copy try again.
    // dwNumDraws therefore counts finished draws, not copies or take-backs.
    if (bDrawn)
    {
        hDrawn = hPicture;
        lpDrawnTexture = hDrawn->GetTexture();
        kShownName = PictureName(lpGraphics, hPicture);
        ++dwNumDraws;
    }
    return bDrawn;
}
