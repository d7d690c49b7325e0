/*
 * Queues two sprite quads, the frame before the picture so that the picture lies on top of it.
 */
#include "kyr_editor_plugin_preview.h"

#include "core_graphics_spriterenderer.h"

Result RenderLayerPreviewQuad(CGraphics_SpriteRenderer* lpSprites, IDirect3DTexture9* lpFrame,
                              IDirect3DTexture9* lpPicture, float x, float y, float fWidth, float fHeight)
{
    if (!lpSprites)
        return 0;
    lpSprites->SetTexture(lpFrame, 0);
    lpSprites->AddTexturedAlphaQuad(x - 1.0f, y - 1.0f, fWidth + 2.0f, fHeight + 24.0f + 2.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                    1.0f, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    lpSprites->SetTexture(lpPicture, 0);
    // With y 100 and fHeight 200 this spans 124 to 324, inside the frame's 99 to 325, leaving one
    // pixel below.
    lpSprites->AddTexturedAlphaQuad(x, y + 24.0f, fWidth, fHeight, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                    CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    return 1;
}
