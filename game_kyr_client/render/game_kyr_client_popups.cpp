// The game's look of the GUI popups: the choice menus with their pointer,
// frame, highlighted lines and separators, and the key-binding popup with
// the on-screen keyboard and its title.
#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_render.h"

#include "core_ggui_popup.h"
#include "core_graphics_font.h"
#include "core_graphics_glyph.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"

#include <cmath>

namespace
{
// Draws the two popup skins from cuts of the GUI texture with text on top. The static callbacks
// get the client through the user pointer, let only the drawing phase through and hand over to the
// member drawers. Each drawer selects the texture with UseGui, queues the artwork back to front
// and then writes its text between the font's Begin and End. Without a usable texture the artwork
// is left out, but the text still appears.
typedef CGraphics_SpriteRenderer SR;

// The GUI window draws its callback before and after its children; the
// skins draw in the first call only.
const unsigned long kDrawPhase = 0;
// A highlight at or below this counts as none, so a line that has almost faded out adds no quads.
const float kHighlightThreshold = 0.01f;

// A cut of the GUI texture over the rectangle.
void AddCut(SR* lpSR, CGraphics_Texture* t, float x, float y, float w, float h, float cx, float cy, float cw, float ch,
            float a)
{
    // The cut is given in texels and divided by the texture size to get texture coordinates.
    // UseGui must have accepted the texture first, since it selects it and rules out a zero size
    // here.
    const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
    lpSR->AddTexturedAlphaQuad(x, y, w, h, cx / tw, cy / th, cw / tw, ch / th, a, CMath_Color(1.0f, 1.0f, 1.0f));
}

// The GUI texture as the sprite texture; null when it cannot be drawn.
CGraphics_Texture* UseGui(SR* lpSR, CGraphics_Texture* t)
{
    // Zero sizes are refused because AddCut divides by them.
    if (!lpSR || !t || !t->GetTexture() || !t->GetWidth() || !t->GetHeight())
        return nullptr;
    lpSR->SetTexture(t->GetTexture(), 0);
    return t;
}

// A missing glyph counts as height 0; the font itself must not be null.
float GlyphHeight(CGraphics_Font* lpFont, wchar_t c)
{
    CGraphics_Glyph* g = lpFont->GetGlyph(c);
    return g ? g->h : 0.0f;
}
} // namespace

Result CKyrClient_Client::PopupRenderCallback(CG_Window* lpWindow, unsigned long a, unsigned long b, void* lpData,
                                              void* lpUser)
{
    // The user pointer is cast unchecked, so the callback has to be registered with the client as
    // its user data.
    if (lpUser && b == kDrawPhase)
        static_cast<CKyrClient_Client*>(lpUser)->RenderPopup(lpWindow, a, b, lpData);
    return Res_Ok;
}

Result CKyrClient_Client::KeyboardPopupRenderCallback(CG_Window* lpWindow, unsigned long a, unsigned long b,
                                                      void* lpData, void* lpUser)
{
    if (lpUser && b == kDrawPhase)
        static_cast<CKyrClient_Client*>(lpUser)->RenderKeyboardPopup(lpWindow, a, b, lpData);
    return Res_Ok;
}

Result CKyrClient_Client::RenderPopup(CG_Window* lpWindow, unsigned long, unsigned long, void*)
{
    CG_Popup* p = static_cast<CG_Popup*>(lpWindow);
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* t = UseGui(lpSR, hGuiTexture);
    if (!p || !lpSR)
        return Res_Ok;
    const float X = p->GetScreenX(), Y = p->GetScreenY(), W = p->GetWidth(), H = p->GetHeight();
    const float L = p->GetLineHeight();
    if (t)
    {
        // The pointer is centred under the popup. It starts at Y + H - 1 while the frame reaches Y
        // + H + 3, so the two overlap by 4 pixels and leave no gap.
        AddCut(lpSR, t, X + std::floor(W * 0.5f) - 40.0f, Y + H - 1.0f, 80.0f, 80.0f, 720.0f, 352.0f, 80.0f, 80.0f,
               1.0f);
        lpSR->RenderBitmap2x2(t, X, Y - 3.0f, W, H + 6.0f, 87.0f, 2024.0f, 1.0f, 27.0f, 27.0f, 12.0f, 12.0f);
        for (unsigned long i = 0; i < p->GetNumItems(); ++i)
        {
            const CG_Popup::SPopupItem* k = p->GetItem(i);
            const float r = Y + static_cast<float>(i) * L, h = k->fHighlight;
            // One texel stretched to 180 x 1 makes the rule. A separator takes this branch
            // whatever its highlight, so it is never lit.
            if (k->dwType == CG_Popup::ItemType_Separator)
                AddCut(lpSR, t, X + std::floor(W * 0.5f) - 90.0f, r + 12.0f, 180.0f, 1.0f, 304.0f, 14.0f, 1.0f, 1.0f,
                       1.0f);
            else if (h > kHighlightThreshold)
            {
                // Fill, border and the 32-pixel mark share the highlight as their alpha and so
                // fade together.
                AddCut(lpSR, t, X + 3.0f, r, W - 6.0f, L, 304.0f, 14.0f, 1.0f, 1.0f, h);
                lpSR->RenderBitmap2x2(t, X + 2.0f, r, W - 4.0f, L, 436.0f, 48.0f, h, 30.0f, 30.0f, 12.0f, 12.0f);
                AddCut(lpSR, t, X + 3.0f, r - 5.0f, 32.0f, 32.0f, 528.0f, 320.0f, 32.0f, 32.0f, h);
            }
        }
    }
    CGraphics_Font* lpFont = hFonts[0];
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    // Text is centred in the line by the height of '!': with L = 20 and a glyph of 12 the offset
    // is 4 + 1 = 5.
    const float fOffset = std::floor((L - GlyphHeight(lpFont, L'!')) * 0.5f) + 1.0f;
    SFontData kData;
    kData.dwFlags = FDF_Left;
    for (unsigned long i = 0; i < p->GetNumItems(); ++i)
    {
        const CG_Popup::SPopupItem* k = p->GetItem(i);
        // Only blue drops with the highlight, taking the text from white at 0 to yellow at 1.
        kData.Color = CMath_Color(1.0f, 1.0f, 1.0f - k->fHighlight, 1.0f);
        // The inset of 40 clears the mark, which ends at X + 35; the width leaves 10 pixels free
        // on the right.
        lpFont->RenderAligned(X + 40.0f, Y + static_cast<float>(i) * L + fOffset, W - 50.0f, L, &kData, k->szText);
    }
    lpFont->End();
    return Res_Ok;
}

Result CKyrClient_Client::RenderKeyboardPopup(CG_Window* lpWindow, unsigned long, unsigned long, void*)
{
    CG_Popup* p = static_cast<CG_Popup*>(lpWindow);
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* t = UseGui(lpSR, hGuiTexture);
    if (!p || !lpSR)
        return Res_Ok;
    const float X = p->GetScreenX(), Y = p->GetScreenY(), W = p->GetWidth(), H = p->GetHeight();
    if (t)
    {
        lpSR->RenderBitmap2x2(t, X, Y - 3.0f, W, H + 6.0f, 578.0f, 553.0f, 1.0f, 14.0f, 14.0f, 16.0f, 16.0f);
        // The 465 x 267 cut is stretched to the frame's size, so the popup's proportions decide
        // whether it looks distorted.
        AddCut(lpSR, t, X, Y - 3.0f, W, H + 6.0f, 0.0f, 1525.0f, 465.0f, 267.0f, 1.0f);
    }
    // The keyboard is drawn once for each item, a line height further down each time, and does not
    // depend on the GUI texture.
    for (unsigned long i = 0; i < p->GetNumItems(); ++i)
        kKeyboardRenderer.Render(X + 83.0f, Y + static_cast<float>(i) * p->GetLineHeight() + 60.0f);
    CGraphics_Font* lpFont = hFonts[0];
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    const wchar_t* lpTitle = lpKeyConfigurationTitle ? lpKeyConfigurationTitle->Get() : L"";
    SFontData kData;
    kData.dwFlags = FDF_CenterX;
    kData.Color = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
    // The black copy lies one pixel right of and below the coloured title and must be drawn first
    // to act as its shadow.
    lpFont->RenderAligned(X + 14.0f, Y + 31.0f, W - 26.0f, 20.0f, &kData, lpTitle);
    kData.Color = CMath_Color(1.0f, 0.6f, 0.1f, 1.0f);
    lpFont->RenderAligned(X + 13.0f, Y + 30.0f, W - 26.0f, 20.0f, &kData, lpTitle);
    lpFont->End();
    return Res_Ok;
}
