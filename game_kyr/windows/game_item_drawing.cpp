/*
 * Draws three shared pieces of item graphics through the sprite renderer the caller passes in: a
 * frame, a slot background and an item held at the mouse. HeldAtCursor sets the draw states and
 * blend mode first and then reuses SlotBack, which itself sets only the texture.
 */
#include "game_item_drawing.h"

#include "game_kyr_client_gameclient.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"

namespace
{
const float kFrameX = 528.0f, kFrameY = 480.0f, kFrameCorner = 16.0f;
const float kSlotBackX = 1014.0f, kSlotBackY = 817.0f, kSlotBackW = 52.0f, kSlotBackH = 53.0f;
} // namespace

void ItemDrawing::Frame(CGraphics_SpriteRenderer& kSR, CGraphics_Texture* lpGui, float x, float y, float w, float h,
                        float a, const CMath_Color& kColour)
{
    if (lpGui && lpGui->GetTexture())
        kSR.RenderBitmap2x2(lpGui, x, y, w, h, kFrameX, kFrameY, a, kFrameCorner, kFrameCorner, kFrameCorner,
                            kFrameCorner, kColour);
}

void ItemDrawing::SlotBack(CGraphics_SpriteRenderer& kSR, CGraphics_Texture* lpGui, float x, float y, float w, float h,
                           float a)
{
    // Width and height are divisors below, so a size of 0 has to leave here.
    if (!lpGui || !lpGui->GetTexture() || !lpGui->GetWidth() || !lpGui->GetHeight())
        return;
    const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
    // The quad takes fractions of the texture: at a width of 2048, texel 1014 becomes 1014 / 2048
    // = 0.495.
    kSR.SetTexture(lpGui->GetTexture(), 0);
    kSR.AddTexturedAlphaQuad(x, y, w, h, kSlotBackX / tw, kSlotBackY / th, kSlotBackW / tw, kSlotBackH / th, a);
}

void ItemDrawing::HeldAtCursor(CGraphics_SpriteRenderer& kSR, CKyrClient_Client& kClient, CGraphics_Texture* lpGui,
                               CGraphics_Texture* lpItems, const CScene_GameWindow::SIconCell& k,
                               CDataBase_ItemInstance* lpItem, float mx, float my)
{
    CScene_GameWindow::SetWindowDrawStates(kSR);
    kSR.SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    SlotBack(kSR, lpGui, mx - 33.0f, my - 33.0f, 50.0f, 50.0f, 1.0f);
    if (!lpItems || !lpItems->GetTexture())
        return;
    const float du = k.u1 - k.u0, dv = k.v1 - k.v0;
    kSR.SetTexture(lpItems->GetTexture(), 0);
    // The silhouette spans mx - 33 to mx + 17 and the icon mx - 32 to mx + 16, which leaves a dark
    // rim of one unit on each side.
    kSR.AddTexturedAlphaQuad(mx - 33.0f, my - 33.0f, 50.0f, 50.0f, k.u0, k.v0, du, dv, 1.0f,
                             CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    kSR.AddTexturedAlphaQuad(mx - 32.0f, my - 32.0f, 48.0f, 48.0f, k.u0, k.v0, du, dv, 0.9f);
    float fTime = 0.0f, fAlpha = 0.0f;
    // End belongs only to a Begin that returned Res_Ok.
    if (kClient.BeginItemGlowRender(fTime, fAlpha) == Res_Ok)
    {
        kClient.ItemGlowRender(mx - 32.0f, my - 32.0f, 48.0f, 48.0f, fTime, fAlpha, lpItem, 0);
        kClient.EndItemGlowRender();
    }
}
