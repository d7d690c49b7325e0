// Text helpers of the HUD's text windows (tip window, text display): a font
// kerning held for a scope, the justified layout without margins they share,
// and their language lookups.
#pragma once

#include "core_api.h"

class CGraphics_Font;
class CGraphics_FormattedText;
class CG_Renderer;

namespace hudtext
{
// Sets a font's kerning for a scope and puts the old one back (nothing for
// a null font).
class CKerningScope
{
public:
    CKerningScope(CGraphics_Font* lpFont, int iKerning);
    ~CKerningScope();
    CKerningScope(const CKerningScope&) = delete;
    CKerningScope& operator=(const CKerningScope&) = delete;

private:
    CGraphics_Font* lpFont;
    int iOld;
};

// Lays lpText out justified (flag 0x40), no margins, no indent, in the
// rectangle (0, 0, w, h) with the font at that kerning. Res_Error without a
// font; a negative size counts as 0; a null text as empty.
Result LayOutJustified(CGraphics_FormattedText& kText, CGraphics_Font* lpFont, int iKerning, float w, float h,
                       const wchar_t* lpText);

// The language text of a key through the GUI renderer (the language's
// "~missing~" text for an unknown key); "" without renderer, language or
// key. The text belongs to the language.
const wchar_t* LanguageText(CG_Renderer* lpRenderer, const wchar_t* lpKey);
} // namespace hudtext
