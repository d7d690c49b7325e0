// The creature display's effect info box: the body text, the measuring and
// drawing builders and the box.
#include "game_scene_creaturedisplay.h"

#include "ulmex_kyr_database_effect.h"

#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_language.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;

// The four line shapes: a label with number and unit, a label with a signed number (5 prints as
// +5, -3 as -3), a label alone, and a label with a text. Format tells them apart by pointer, so
// pass these constants themselves and not copies of their text.
const wchar_t* const kLineA = L"<color:#FFAAAAAA>_%ls: <color:#FFFFFFFF>%d %ls<reset> <newline> ";
const wchar_t* const kLineB = L"<color:#FFAAAAAA>_%ls: <color:#FFFFFFFF>%+d<reset> <newline> ";
const wchar_t* const kLineC = L"<color:#FFAAAAAA>_%ls<reset> <newline> ";
const wchar_t* const kLineD = L"<color:#FFAAAAAA>_%ls: <color:#FFFFFFFF>%ls<reset> <newline> ";

// Indexed by modifier type - 2, so the order is fixed: type 2 is strength and type 17 is magic
// resistance. A new entry in the middle would shift the labels after it.
const wchar_t* const kModifyLabels[] = {
    L"itemtooltip_effect_modifystrength",        L"itemtooltip_effect_modifydexterity",
    L"itemtooltip_effect_modifyvitality",        L"itemtooltip_effect_modifycharisma",
    L"itemtooltip_effect_modifyintelligence",    L"itemtooltip_effect_modifyattack",
    L"itemtooltip_effect_modifydamage",          L"itemtooltip_effect_modifyarmor",
    L"itemtooltip_effect_modifydefense",         L"itemtooltip_effect_modifycoldresistance",
    L"itemtooltip_effect_modifyfireresistance",  L"itemtooltip_effect_modifyelectricityresistance",
    L"itemtooltip_effect_modifyacidresistance",  L"itemtooltip_effect_modifypoisonresistance",
    L"itemtooltip_effect_modifydiseaseresistance", L"itemtooltip_effect_modifymagicresistance",
};
// Key endings shared by two ranges of types, 18 to 25 (armor against a kind) and 26 to 33 (damage
// against a kind), in the same order for both.
const wchar_t* const kKinds[] = {L"humanoids", L"animals",       L"elementals", L"reptiles",
                                 L"arachnids", L"ancientbeasts", L"insects",    L"undead"};

// The argument list has to match the placeholders of the chosen shape, hence one call per shape.
// The value is ignored by the third and fourth shape, the second text by the second and third.
std::wstring Format(const wchar_t* lpFormat, const std::wstring& a, int v, const std::wstring& b)
{
    wchar_t sz[1024];
    if (lpFormat == kLineA)
        std::swprintf(sz, 1024, lpFormat, a.c_str(), v, b.c_str());
    else if (lpFormat == kLineB)
        std::swprintf(sz, 1024, lpFormat, a.c_str(), v);
    else if (lpFormat == kLineC)
        std::swprintf(sz, 1024, lpFormat, a.c_str());
    else
        std::swprintf(sz, 1024, lpFormat, a.c_str(), b.c_str());
    return sz;
}

// The line of one modifier, or an empty text for a type without one.
std::wstring ModifierLine(unsigned long dwType, int iValue, CScene_CreatureDisplay::PFN_Text fnText, void* lpUser)
{
    auto T = [&](const std::wstring& k) { return fnText(k.c_str(), lpUser); };
    // The sign of the value picks the verb: above 0 regenerates, 0 and below drains. Type 0 counts
    // hit points, type 1 faith points.
    if (dwType <= 1)
        return Format(kLineA, T(iValue > 0 ? L"creaturedisplay\\regenerates" : L"creaturedisplay\\drains"), iValue,
                      T(dwType == 0 ? L"creaturedisplay\\hitpoints_per_sec" : L"creaturedisplay\\faithpoints_per_sec"));
    // The ranges are tested in rising order, so each test relies on the returns before it for its
    // lower bound. Types 0 and 1 are gone by now, so dwType - 2 cannot wrap; type 11 gives index
    // 9, cold resistance.
    if (dwType <= 17)
        return Format(kLineB, T(kModifyLabels[dwType - 2]), iValue, L"");
    // Type 20 gives kind 2, so the key ends in "modifyarmorvselementals".
    if (dwType <= 25)
        return Format(kLineB, T(std::wstring(L"itemtooltip_effect_modifyarmorvs") + kKinds[dwType - 18]), iValue, L"");
    // Type 33 gives kind 7, the undead, which is the last entry of the table.
    if (dwType <= 33)
        return Format(kLineB, T(std::wstring(L"itemtooltip_effect_modifydamagevs") + kKinds[dwType - 26]), iValue, L"");
    // The remaining single types. 0xFFFFFFFF, the default of an unused modifier, ends in the
    // default branch and adds nothing to the body.
    switch (dwType)
    {
    case 34: return Format(kLineB, T(L"itemtooltip_effect_modifymovementspeed"), iValue, L"");
    case 35: return Format(kLineC, T(L"itemtooltip_effect_stunned"), 0, L"");
    case 36: return Format(kLineC, T(L"itemtooltip_effect_spawncreature"), 0, L"");
    case 37: return Format(kLineB, T(L"itemtooltip_effect_damage"), iValue, L"");
    case 38: return Format(kLineC, T(L"itemtooltip_effect_fear"), 0, L"");
    default: return L"";
    }
}

// The sizes are tested as well because the callers divide texel positions by them.
int IsReady(CGraphics_Texture* lp) { return lp && lp->GetTexture() && lp->GetWidth() > 0 && lp->GetHeight() > 0; }
} // namespace

SEffectInfo SEffectInfo::From(const CDataBase_Effect& e)
{
    SEffectInfo k;
    // The title is borrowed from the record, not copied, so the effect must outlive the info built
    // from it.
    k.lpTitle = e.szName;
    k.iTitleKey = std::wcschr(e.szName, L'\\') ? -1 : 0;
    // The icon is cut to 16 bits, the width the box calculates its atlas cell with.
    k.wIcon = static_cast<unsigned short>(e.iIcon);
    for (int i = 0; i < NumModifiers; ++i)
    {
        k.dwType[i] = e.kSubEffects[i].dwType;
        k.iValue[i] = e.kSubEffects[i].iParameter;
    }
    k.fTimeLeft = e.fTime;
    k.fDuration = e.fFullTime;
    return k;
}

// Labels come in through a function pointer, so the text can be built without a window or a loaded
// language.
std::wstring CScene_CreatureDisplay::EffectBody(const SEffectInfo& e, PFN_Text fnText, void* lpUser)
{
    std::wstring k;
    int bWritten = 0;
    for (int i = 0; i < SEffectInfo::NumModifiers; ++i)
    {
        const std::wstring kLine = ModifierLine(e.dwType[i], e.iValue[i], fnText, lpUser);
        // Remembers whether a modifier gave a line, since the separator below makes sense only
        // under one.
        bWritten |= kLine.empty() ? 0 : 1;
        k += kLine;
    }
    // The full time decides, not the time left: an effect without a duration gets no time line,
    // while one that has just run out still shows 0.
    if (e.fDuration > 0.01f)
    {
        // The mark reserves a place in the laid-out text; DrawMarks finds it there as kind 1 and
        // draws the horizontal separator.
        if (bWritten)
            k += L"<mark:1> <newline> ";
        // Rounded up, so 4.2 seconds left show as 5 and 0.3 as 1; the count reaches 0 only when
        // the time is used up.
        k += Format(kLineA, fnText(L"creaturedisplay\\duration", lpUser), static_cast<int>(std::ceil(e.fTimeLeft)),
                    fnText(L"creaturedisplay\\seconds", lpUser));
    }
    return k;
}

// Bridges the plain function pointer to the member Label. lpUser must be the display itself, as
// BuildEffectText passes it.
std::wstring CScene_CreatureDisplay::LanguageText(const wchar_t* lpKey, void* lpUser)
{
    return static_cast<CScene_CreatureDisplay*>(lpUser)->Label(lpKey);
}

std::wstring CScene_CreatureDisplay::Label(const wchar_t* lpKey) const
{
    const std::wstring kKey = std::wstring(L"game\\game_ex\\") + lpKey;
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* lpText = lpLanguage ? lpLanguage->GetText(kKey.c_str()) : nullptr;
    // Without a renderer, a language or an entry, the full key is shown in place of the text, for
    // example "game\game_ex\creaturedisplay\duration".
    return lpText && lpText->Get() ? lpText->Get() : kKey;
}

Result CScene_CreatureDisplay::Create()
{
    // Each manager may be absent and the answer is still Res_Ok, so the drawing code tests fonts
    // and textures before it uses them.
    if (CGraphics_System* g = GetGraphics())
    {
        if (g->GetFontManager())
        {
            g->GetFontManager()->CreateResource(hTitleFont, L">fonts\\minion_14.txt", 0, 3);
            g->GetFontManager()->CreateResource(hBodyFont, L">fonts\\minion_13.txt", 0, 3);
        }
        if (auto* t = g->GetTextureManager())
        {
            t->CreateResource(hItems, L">textures\\kyr\\items.dds", 0, 3);
            t->CreateResource(hGui, L">textures\\kyr\\gui.dds", 0, 3);
            t->CreateResource(hSeparatorV, L">textures\\kyr\\separator_vertical.tga", 0, 3);
            t->CreateResource(hSeparatorH, L">textures\\kyr\\separator_horizontal.tga", 0, 3);
        }
    }
    if (GetGuiRenderer())
        GetGuiRenderer()->CreateResource(hLayout, L"gamedata\\kyr\\guielements\\game\\effect_infobox.guielement", 0);
    return Res_Ok;
}

Result CScene_CreatureDisplay::Destroy()
{
    hLayout.Destroy();
    kTitle.Destroy();
    kBody.Destroy();
    return CScene_Window::Destroy();
}

// Measuring fills kTitle and drawing reads nothing but that, so a draw shows the effect that was
// measured last, whatever effect it is given.
Result CScene_CreatureDisplay::BuildEffectTitle(TRectangle<float>& r, const SEffectInfo& e, unsigned long dwMode)
{
    CGraphics_Font* lpFont = hTitleFont;
    if (dwMode == Mode_Measure)
    {
        std::wstring kText = e.lpTitle ? e.lpTitle : L"";
        CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
        // A key without an entry stays as the title text; an entry without text gives an empty
        // title.
        if (e.iTitleKey == -1 && lpLanguage && e.lpTitle)
            if (CSys_String* lpText = lpLanguage->GetText(e.lpTitle))
                kText = lpText->Get() ? lpText->Get() : L"";
        kTitle.Destroy();
        float fHeight = 0.0f;
        if (lpFont)
        {
            // The kerning belongs to the font, which others may share, so the old value is kept
            // and put back after the layout.
            const int k = lpFont->GetKerning();
            lpFont->SetKerning(-2);
            SFormattedTextData d;
            // The 40 are the margins of 20 on both sides, matching the x + 20 of the draw. A box
            // 400 wide gives a rectangle of 320 and lines of 280.
            kTitle.Create(lpFont, TRectangle<float>(0.0f, 0.0f, r.width - 40.0f, 1000.0f), &d, kText.c_str());
            lpFont->SetKerning(k);
            fHeight = kTitle.GetRect().height;
        }
        // Two different paddings on purpose of use: a text 16 high reports 36 through the getter
        // but makes the rectangle 28 high. Without a font the text counts as 0.
        fTitleHeight = fHeight + 20.0f;
        r.height = fHeight + 12.0f;
        return Res_Ok;
    }
    // End is paired with a Begin that succeeded.
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        lpFont->RenderFormattedTextFaded(r.x + 20.0f, r.y + 3.0f, &kTitle, 0.8f, 0);
        lpFont->End();
    }
    return Res_Ok;
}

Result CScene_CreatureDisplay::BuildEffectText(TRectangle<float>& r, const SEffectInfo& e, unsigned long dwMode)
{
    CGraphics_Font* lpFont = hBodyFont;
    if (dwMode == Mode_Measure)
    {
        kBodyText = EffectBody(e, &CScene_CreatureDisplay::LanguageText, this);
        kBody.Destroy();
        float fHeight = 0.0f;
        if (lpFont)
        {
            const int k = lpFont->GetKerning();
            lpFont->SetKerning(-2);
            SFormattedTextData d;
            // Margins of 10 on both sides here, against 20 for the title, matching the x + 10 of
            // the draw.
            kBody.Create(lpFont, TRectangle<float>(0.0f, 0.0f, r.width - 20.0f, 1000.0f), &d, kBodyText.c_str());
            lpFont->SetKerning(k);
            fHeight = kBody.GetRect().height;
        }
        fBodyHeight = fHeight + 20.0f;
        r.height = fHeight + 12.0f;
        return Res_Ok;
    }
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        lpFont->RenderFormattedTextFaded(r.x + 10.0f, r.y + 4.0f, &kBody, 0.8f, 0);
        lpFont->End();
    }
    return Res_Ok;
}

// Needs the body laid out by a measure and the same corner the body was drawn from, as mark
// positions are relative to the text.
void CScene_CreatureDisplay::DrawMarks(float X, float Yb)
{
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return;
    CGraphics_Texture* lpGui = hGui;
    CGraphics_Texture* lpLine = hSeparatorH;
    for (unsigned long i = 0; i < kBody.GetNumMarks(); ++i)
    {
        unsigned long dwKind = 0;
        float mx = 0.0f, my = 0.0f;
        kBody.GetMark(i, dwKind, mx, my);
        // Kind 0 is a grey 6 x 6 bullet cut out of the gui atlas; its texel position is divided by
        // the atlas size to get texture coordinates.
        if (dwKind == 0 && IsReady(lpGui))
        {
            const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
            lpSR->SetTexture(lpGui->GetTexture(), 0);
            lpSR->AddTexturedAlphaQuad(X + 17.0f + mx, Yb + 11.0f + my, 6.0f, 6.0f, 1031.0f / tw, 769.0f / th, 6.0f / tw,
                                       6.0f / th, 1.0f, CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
        }
        else if (dwKind == 1 && lpLine && lpLine->GetTexture())
        {
            lpSR->SetTexture(lpLine->GetTexture(), 0);
            // The separator uses its whole texture, so no size is needed. It is 280 long whatever
            // the width of the box.
            lpSR->AddTexturedAlphaQuad(X + 8.0f + mx, Yb + 12.0f + my, 280.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                       CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        }
    }
}

Result CScene_CreatureDisplay::RenderIconInfoBox(TRectangle<float>& r, const SEffectInfo& e, CG_Window* lpOwner)
{
    if (!lpOwner)
        return Res_Error;
    TRectangle<float> kTitleRect(r.x, r.y, r.width - 80.0f, 0.0f), kBodyRect(r.x, r.y, r.width - 80.0f, 0.0f);
    // Both texts are measured before anything is drawn, because the background needs the final
    // height and has to lie beneath the rest.
    BuildEffectTitle(kTitleRect, e, Mode_Measure);
    BuildEffectText(kBodyRect, e, Mode_Measure);
    // Texts of 16 and 60 give rectangles of 28 and 72, so the box is 28 + 21 + 72 = 121 high. With
    // a body text of 12 the sum is 73 and the minimum of 90 applies, which still holds the icon
    // ending at 76.
    r.height = std::max(kTitleRect.height + 21.0f + kBodyRect.height, static_cast<float>(MinBoxHeight));
    if (GetGuiRenderer() && !hLayout.IsEmpty())
        GetGuiRenderer()->RenderLayout(hLayout, r, 1.0f, 0, L"");
    // The icon ends at 9 + 64 = 73, so the text column starts 2 beyond it.
    const float X = r.x + 75.0f, Y = r.y + 7.0f;
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpItems = hItems;
    if (lpSR && IsReady(lpItems))
    {
        const float tw = static_cast<float>(lpItems->GetWidth()), th = static_cast<float>(lpItems->GetHeight());
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        // The atlas has 32 cells in a row: icon 137 is column 9, row 4, so its corner is texel
        // (576, 256).
        lpSR->AddTexturedAlphaQuad(r.x + 9.0f, r.y + 12.0f, 64.0f, 64.0f, static_cast<float>(e.wIcon % 32) * 64.0f / tw,
                                   static_cast<float>(e.wIcon / 32) * 64.0f / th, 64.0f / tw, 64.0f / th, 1.0f,
                                   CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    CGraphics_Texture* lpSeparator = hSeparatorV;
    if (lpSR && lpSeparator && lpSeparator->GetTexture())
    {
        lpSR->SetTexture(lpSeparator->GetTexture(), 0);
        // Shortened by 30, so a box 121 high gets a line of 91, and the smallest box one of 60.
        lpSR->AddTexturedAlphaQuad(X + 3.0f, Y + 10.0f, 1.0f, r.height - 30.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                   CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    kTitleRect.x = X, kTitleRect.y = Y;
    BuildEffectTitle(kTitleRect, e, Mode_Draw);
    // The heights are still those of the measure. With the title at 28 the body starts at 7 + 28 +
    // 2 = 37 and ends at 109 of 121; the 7, the 2 and the 12 left over are the 21 in the box
    // height.
    const float Yb = Y + kTitleRect.height + 2.0f;
    kBodyRect.x = X, kBodyRect.y = Yb;
    BuildEffectText(kBodyRect, e, Mode_Draw);
    DrawMarks(X, Yb);
    return Res_Ok;
}
