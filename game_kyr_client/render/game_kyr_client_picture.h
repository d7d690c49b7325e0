// The client's full-view pictures (the waiting picture, the splash picture,
// the loading screen's background): 4:3, the view's full width, centred
// vertically and cropped by the screen edges on views wider than 4:3.
#pragma once

#include "game_kyr_client_api.h"

#include "core_templates.h"
#include "core_templates_matrix.h"

class CGraphics_SpriteRenderer;
class CGraphics_Texture;

// The rectangle: height = width x 3 x 0.25, x = 0, y = floor(view height x
// 0.5) - floor(height x 0.5).
GAME_KYR_CLIENT_API TRectangle<float> KyrClient_PictureRect(float fViewWidth, float fViewHeight);
// The whole texture as one quad over that rectangle with the alpha; nothing
// for a null texture. 1 when a quad was added.
GAME_KYR_CLIENT_API int KyrClient_AddPicture(CGraphics_SpriteRenderer* lpSR, CGraphics_Texture* lpTexture,
                                             float fViewWidth, float fViewHeight, float fAlpha);
// The texture as the sprite texture of stage 0; 0 (nothing set) for a null
// or unloaded texture.
GAME_KYR_CLIENT_API int KyrClient_UseTexture(CGraphics_SpriteRenderer* lpSR, CGraphics_Texture* lpTexture);
