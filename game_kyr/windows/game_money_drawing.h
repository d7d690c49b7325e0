// What the trading windows (store, player house) draw alike: the three
// coin cells of ">textures\kyr\gui.dds" (23 x 23 texels drawn 12 x 12; the
// copper coin is the gold cell tinted (1, 0.5, 0)) and the width of a
// number's text in a font. Main thread only.
#pragma once

class CGraphics_Font;
class CGraphics_SpriteRenderer;
class CGraphics_Texture;

namespace MoneyDrawing
{
enum Coin
{
    Coin_Gold,
    Coin_Silver,
    Coin_Copper,
};
enum
{
    CoinSize = 12,
    CoinGap = 17, // from a number's left edge to the next coin's left edge
};
// The coin at (x, y), 12 x 12, alpha 1. Nothing without a sized texture.
void DrawCoin(CGraphics_SpriteRenderer& kSR, CGraphics_Texture* lpGui, Coin eCoin, float x, float y);
// The width of the text as the font lays it out (drawn into a measuring
// record right-aligned in a 100 x 20 box, with the font's current
// kerning); 0 without a font or for an empty text.
float MeasureTextWidth(CGraphics_Font* lpFont, const wchar_t* lpText);
// "%u" of the value.
void FormatAmount(wchar_t (&szOut)[16], unsigned long dwValue);
} // namespace MoneyDrawing
