/*
 * Draws coins as cells cut from one GUI texture, formats amounts and measures text widths for
 * layout. No state is kept between calls. The measuring runs the font's own aligned layout with
 * rendering off.
 */
#include "game_money_drawing.h"

#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"

#include <cwchar>

namespace
{
const float kGoldX = 97.0f, kGoldY = 693.0f, kSilverX = 97.0f, kSilverY = 723.0f, kCell = 23.0f;
} // namespace

void MoneyDrawing::DrawCoin(CGraphics_SpriteRenderer& kSR, CGraphics_Texture* lpGui, Coin eCoin, float x, float y)
{
    // The texture's sizes divide the texel coordinates below, so a zero size has to stop here.
    if (!lpGui || !lpGui->GetTexture() || !lpGui->GetWidth() || !lpGui->GetHeight())
        return;
    const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
    const float sx = eCoin == Coin_Silver ? kSilverX : kGoldX, sy = eCoin == Coin_Silver ? kSilverY : kGoldY;
    const CMath_Color c = eCoin == Coin_Copper ? CMath_Color(1.0f, 0.5f, 0.0f, 1.0f) : CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    kSR.SetTexture(lpGui->GetTexture(), 0);
    kSR.AddTexturedAlphaQuad(x, y, static_cast<float>(CoinSize), static_cast<float>(CoinSize), sx / tw, sy / th,
                             kCell / tw, kCell / th, 1.0f, c);
}

float MoneyDrawing::MeasureTextWidth(CGraphics_Font* lpFont, const wchar_t* lpText)
{
    if (!lpFont || !lpText || !lpText[0])
        return 0.0f;
    // x starts at the box's right edge: a pen reported at 70 gives a width of 30, and a record
    // left untouched gives 0.
    TRectangle<float> r(100.0f, 0.0f, 0.0f, 0.0f);
    SFontData d;
    d.bRender = 0;
    d.dwFlags = FDF_Right;
    d.lpRect = &r;
    d.dwRectIndex = 0;
    if (lpFont->RenderAligned(0.0f, 0.0f, 100.0f, 20.0f, &d, lpText) != Res_Ok)
        return 0.0f;
    // The right-aligned pen starts the text width left of the box's edge.
    const float w = 100.0f - r.x;
    return w > 0.0f ? w : 0.0f;
}

void MoneyDrawing::FormatAmount(wchar_t (&szOut)[16], unsigned long dwValue)
{
    _snwprintf(szOut, 15, L"%u", static_cast<unsigned>(dwValue));
    // _snwprintf adds no terminator when the text fills its count, so the last element is set
    // here.
    szOut[15] = 0;
}
