// What the item windows draw alike from ">textures\kyr\gui.dds": the item
// frame (the 2 x 2 of 16-texel corners at texel (528, 480)), the slot
// background (52 x 53 texels at (1014, 817)), and an item held at the mouse
// cursor (background and black silhouette at (mx - 33, my - 33), 50 x 50,
// the icon at (mx - 32, my - 32), 48 x 48 at 0.9, then the item glow).
// A texture that is missing or has no size draws nothing. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

class CDataBase_ItemInstance;
class CGraphics_Texture;
class CMath_Color;

namespace ItemDrawing
{
void Frame(CGraphics_SpriteRenderer& kSR, CGraphics_Texture* lpGui, float x, float y, float w, float h, float a,
           const CMath_Color& kColour);
void SlotBack(CGraphics_SpriteRenderer& kSR, CGraphics_Texture* lpGui, float x, float y, float w, float h, float a);
// The held item at the mouse with its icon cell of lpItems (drawn with the
// blend mode 1 and the windows' draw states).
void HeldAtCursor(CGraphics_SpriteRenderer& kSR, CKyrClient_Client& kClient, CGraphics_Texture* lpGui,
                  CGraphics_Texture* lpItems, const CScene_GameWindow::SIconCell& kCell, CDataBase_ItemInstance* lpItem,
                  float mx, float my);
} // namespace ItemDrawing
