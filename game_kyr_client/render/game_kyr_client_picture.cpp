// The client's full-view pictures.
#include "game_kyr_client_picture.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"

#include <cmath>

// Fits a 4:3 picture to the full view width and queues it as a single sprite quad.
// KyrClient_AddPicture takes its place from KyrClient_PictureRect, while KyrClient_UseTexture only
// selects a texture for quads the caller adds itself.
TRectangle<float> KyrClient_PictureRect(float fViewWidth, float fViewHeight)
{
    // A 1920 x 1080 view gives h = 1440 and y = 540 - 720 = -180, so 180 pixels fall off the top
    // and the bottom.
    const float h = fViewWidth * 3.0f * 0.25f;
    return TRectangle<float>(0.0f, std::floor(fViewHeight * 0.5f) - std::floor(h * 0.5f), fViewWidth, h);
}

int KyrClient_AddPicture(CGraphics_SpriteRenderer* lpSR, CGraphics_Texture* lpTexture, float fViewWidth,
                         float fViewHeight, float fAlpha)
{
    if (!lpSR || !lpTexture || !lpTexture->GetTexture())
        return 0;
    const TRectangle<float> r = KyrClient_PictureRect(fViewWidth, fViewHeight);
    lpSR->SetTexture(lpTexture->GetTexture(), 0);
    lpSR->AddTexturedAlphaQuad(r.x, r.y, r.width, r.height, 0.0f, 0.0f, 1.0f, 1.0f, fAlpha);
    return 1;
}

int KyrClient_UseTexture(CGraphics_SpriteRenderer* lpSR, CGraphics_Texture* lpTexture)
{
    if (!lpSR || !lpTexture || !lpTexture->GetTexture())
        return 0;
    lpSR->SetTexture(lpTexture->GetTexture(), 0);
    return 1;
}
