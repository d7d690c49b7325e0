/*
 * Gives the HUD's text windows a scoped font kerning, a justified layout that uses it, and a
 * language lookup that returns an empty string instead of null.
 */
#include "game_hud_text.h"

#include "core_ggui_renderer.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_system_language.h"

namespace hudtext
{
// The old kerning is read in the initialiser list, before the body replaces it.
CKerningScope::CKerningScope(CGraphics_Font* lpFont, int iKerning)
    : lpFont(lpFont), iOld(lpFont ? lpFont->GetKerning() : 0)
{
    if (lpFont)
        lpFont->SetKerning(iKerning);
}

CKerningScope::~CKerningScope()
{
    if (lpFont)
        lpFont->SetKerning(iOld);
}

Result LayOutJustified(CGraphics_FormattedText& kText, CGraphics_Font* lpFont, int iKerning, float w, float h,
                       const wchar_t* lpText)
{
    if (!lpFont)
        return Res_Error;
    SFormattedTextData kData;
    kData.dwFlags = FDF_Justify;
    kData.fBorderLeft = kData.fBorderRight = kData.fBorderTop = kData.fBorderBottom = 0.0f;
    kData.fLineSpacing = 0.0f;
    kData.fIndent = 0.0f;
    // Stays alive until Create has returned, so the whole layout runs with this kerning, and the
    // font gets its old value back even when Create fails.
    CKerningScope kKerning(lpFont, iKerning);
    return kText.Create(lpFont, TRectangle<float>(0.0f, 0.0f, w > 0.0f ? w : 0.0f, h > 0.0f ? h : 0.0f), &kData,
                        lpText ? lpText : L"");
}

const wchar_t* LanguageText(CG_Renderer* lpRenderer, const wchar_t* lpKey)
{
    CSys_Language* lpLanguage = lpRenderer ? lpRenderer->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage && lpKey ? lpLanguage->GetText(lpKey) : nullptr;
    return s && s->Get() ? s->Get() : L"";
}
} // namespace hudtext
