// The creature display's effect info box: the body text, the measuring and
// drawing builders and the box.
#include "game_scene_creaturedisplay.h"

#include "ulmex_kyr_database_effect.h"

#include "core_ggui_renderer.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;

const wchar_t* const kLineA = L"<color:#FFAAAAAA>_%ls: <color:#FFFFFFFF>%d %ls<reset> <newline> ";
const wchar_t* const kLineB = L"<color:#FFAAAAAA>_%ls: <color:#FFFFFFFF>%+d<reset> <newline> ";
const wchar_t* const kLineC = L"<color:#FFAAAAAA>_%ls<reset> <newline> ";
const wchar_t* const kLineD = L"<color:#FFAAAAAA>_%ls: <color:#FFFFFFFF>%ls<reset> <newline> ";

const wchar_t* const kModifyLabels[] = {
    L"itemtooltip_effect_modifystrength",
    L"itemtooltip_effect_modifydexterity",
    L"itemtooltip_effect_modifyvitality",
    L"itemtooltip_effect_modifycharisma",
    L"itemtooltip_effect_modifyintelligence",
    L"itemtooltip_effect_modifyattack",
    L"itemtooltip_effect_modifydamage",
    L"itemtooltip_effect_modifyarmor",
    L"itemtooltip_effect_modifydefense",
    L"itemtooltip_effect_modifycoldresistance",
    L"itemtooltip_effect_modifyfireresistance",
    L"itemtooltip_effect_modifyelectricityresistance",
    L"itemtooltip_effect_modifyacidresistance",
    L"itemtooltip_effect_modifypoisonresistance",
    L"itemtooltip_effect_modifydiseaseresistance",
    L"itemtooltip_effect_modifymagicresistance",
};
const wchar_t* const kKinds[] = {L"humanoids", L"animals",       L"elementals", L"reptiles",
                                 L"arachnids", L"ancientbeasts", L"insects",    L"undead"};

std::wstring Format(const wchar_t* lpFormat, const std::wstring& a, int v, const std::wstring& b)
{
    wchar_t sz[1024];
    sz[0] = 0;
    if (lpFormat == kLineA)
        std::swprintf(sz, 1024, lpFormat, a.c_str(), v, b.c_str());
    else if (lpFormat == kLineB)
        std::swprintf(sz, 1024, lpFormat, a.c_str(), v);
    else if (lpFormat == kLineC)
        std::swprintf(sz, 1024, lpFormat, a.c_str());
    else
        std::swprintf(sz, 1024, lpFormat, a.c_str(), b.c_str());
    sz[1023] = 0; // a line past the buffer is cut, never left open
    return sz;
}

// The line of one modifier, or an empty text for a type without one.
std::wstring ModifierLine(unsigned long dwType, int iValue, CScene_CreatureDisplay::PFN_Text fnText, void* lpUser)
{
    auto T = [&](const std::wstring& k) { return fnText(k.c_str(), lpUser); };
    if (dwType <= 1)
        return Format(kLineA, T(iValue > 0 ? L"creaturedisplay\\regenerates" : L"creaturedisplay\\drains"), iValue,
                      T(dwType == 0 ? L"creaturedisplay\\hitpoints_per_sec" : L"creaturedisplay\\faithpoints_per_sec"));
    if (dwType <= 17)
        return Format(kLineB, T(kModifyLabels[dwType - 2]), iValue, L"");
    if (dwType <= 25)
        return Format(kLineB, T(std::wstring(L"itemtooltip_effect_modifyarmorvs") + kKinds[dwType - 18]), iValue, L"");
    if (dwType <= 33)
        return Format(kLineB, T(std::wstring(L"itemtooltip_effect_modifydamagevs") + kKinds[dwType - 26]), iValue, L"");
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

int IsReady(CGraphics_Texture* lp) { return lp && lp->GetTexture() && lp->GetWidth() > 0 && lp->GetHeight() > 0; }

// Lays kText out with the font (kerning -2) into kOut, as wide as
// fWidth - fMargin, again only when the text or the width changed;
// answers its height (0 without a font).
float LayOut(CGraphics_Font* lpFont, CGraphics_FormattedText& kOut, const std::wstring& kText, float fWidth,
             float fMargin, std::wstring& kLaid, float& fLaidWidth)
{
    if (!lpFont)
        return 0.0f;
    if (kLaid != kText || fLaidWidth != fWidth)
    {
        const int k = lpFont->GetKerning();
        lpFont->SetKerning(-2);
        kOut.Create(lpFont, TRectangle<float>(0.0f, 0.0f, fWidth - fMargin, 1000.0f), nullptr, kText.c_str());
        lpFont->SetKerning(k);
        kLaid = kText;
        fLaidWidth = fWidth;
    }
    return kOut.GetRect().height;
}

// The laid-out text faded to 0.8 at (x, y) when the font begins.
Result DrawFaded(CGraphics_Font* lpFont, CGraphics_FormattedText& kText, float x, float y)
{
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        lpFont->RenderFormattedTextFaded(x, y, &kText, 0.8f, 0);
        lpFont->End();
    }
    return Res_Ok;
}

// The whole seconds shown for a remaining time (taken up; not finite or
// beyond a million shows 0).
int ShownSeconds(float fTimeLeft)
{
    const float r = std::ceil(fTimeLeft);
    return std::isfinite(r) && r > -1e6f && r < 1e6f ? static_cast<int>(r) : 0;
}
} // namespace

SEffectInfo SEffectInfo::From(const CDataBase_Effect& e)
{
    SEffectInfo k;
    // The name fills its field without an end when it is that long.
    k.lpTitle = e.szName;
    k.dwTitleLength = static_cast<unsigned long>(wcsnlen(e.szName, CDataBase_Effect::NameLength));
    k.iTitleKey = std::wmemchr(e.szName, L'\\', k.dwTitleLength) ? -1 : 0;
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

std::wstring CScene_CreatureDisplay::EffectBody(const SEffectInfo& e, PFN_Text fnText, void* lpUser)
{
    std::wstring k;
    int bWritten = 0;
    for (int i = 0; i < SEffectInfo::NumModifiers; ++i)
    {
        const std::wstring kLine = ModifierLine(e.dwType[i], e.iValue[i], fnText, lpUser);
        bWritten |= kLine.empty() ? 0 : 1;
        k += kLine;
    }
    if (e.fDuration > 0.01f)
    {
        if (bWritten)
            k += L"<mark:1> <newline> ";
        k += Format(kLineA, fnText(L"creaturedisplay\\duration", lpUser), ShownSeconds(e.fTimeLeft),
                    fnText(L"creaturedisplay\\seconds", lpUser));
    }
    return k;
}

std::wstring CScene_CreatureDisplay::LanguageText(const wchar_t* lpKey, void* lpUser)
{
    const std::wstring kKey = std::wstring(L"game\\game_ex\\") + lpKey;
    const wchar_t* lpText = static_cast<const CScene_CreatureDisplay*>(lpUser)->Text(kKey.c_str());
    return lpText[0] ? std::wstring(lpText) : kKey;
}

Result CScene_CreatureDisplay::BuildEffectTitle(TRectangle<float>& r, const SEffectInfo& e, unsigned long dwMode)
{
    if (dwMode != Mode_Measure)
        return DrawFaded(hTitleFont, *lpTitle, r.x + 20.0f, r.y + 3.0f);
    const wchar_t* lpName = e.lpTitle ? e.lpTitle : L"";
    std::wstring kText(lpName, wcsnlen(lpName, e.dwTitleLength));
    // A key the language lacks ("~" first) shows as it stands.
    const wchar_t* lpText = e.iTitleKey == -1 && !kText.empty() ? Text(kText.c_str()) : L"";
    if (lpText[0] && lpText[0] != L'~')
        kText = lpText;
    const float fHeight = LayOut(hTitleFont, *lpTitle, kText, r.width, 40.0f, kLaidTitle, fLaidTitleWidth);
    fTitleHeight = fHeight + 20.0f;
    r.height = fHeight + 12.0f;
    return Res_Ok;
}

Result CScene_CreatureDisplay::BuildEffectText(TRectangle<float>& r, const SEffectInfo& e, unsigned long dwMode)
{
    if (dwMode != Mode_Measure)
        return DrawFaded(hTextFont, *lpDescription, r.x + 10.0f, r.y + 4.0f);
    kComposed = EffectBody(e, &CScene_CreatureDisplay::LanguageText, this);
    const float fHeight = LayOut(hTextFont, *lpDescription, kComposed, r.width, 20.0f, kLaidText, fLaidTextWidth);
    fTextHeight = fHeight + 20.0f;
    r.height = fHeight + 12.0f;
    return Res_Ok;
}

void CScene_CreatureDisplay::DrawMarks(SR* lpSR, float X, float Yb)
{
    CGraphics_Texture* lpGui = hGuiTexture;
    CGraphics_Texture* lpLine = hSeparatorHorizontal;
    for (unsigned long i = 0; i < lpDescription->GetNumMarks(); ++i)
    {
        unsigned long dwKind = 0;
        float mx = 0.0f, my = 0.0f;
        lpDescription->GetMark(i, dwKind, mx, my);
        if (dwKind == 0 && IsReady(lpGui))
        {
            const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
            lpSR->SetTexture(lpGui->GetTexture(), 0);
            lpSR->AddTexturedAlphaQuad(X + 17.0f + mx, Yb + 11.0f + my, 6.0f, 6.0f, 1031.0f / tw, 769.0f / th,
                                       6.0f / tw, 6.0f / th, 1.0f, CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
        }
        else if (dwKind == 1 && lpLine && lpLine->GetTexture())
        {
            lpSR->SetTexture(lpLine->GetTexture(), 0);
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
    BuildEffectTitle(kTitleRect, e, Mode_Measure);
    BuildEffectText(kBodyRect, e, Mode_Measure);
    r.height = std::max(kTitleRect.height + 21.0f + kBodyRect.height, static_cast<float>(MinBoxHeight));
    fLastBoxHeight = r.height;
    if (GetGuiRenderer() && !hBoxLayout.IsEmpty())
        GetGuiRenderer()->RenderLayout(hBoxLayout, r, 1.0f, 0, nullptr);
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return Res_Ok;
    const float X = r.x + 75.0f, Y = r.y + 7.0f;
    SIconCell k;
    CGraphics_Texture* lpItems = hItemsTexture;
    if (IconCellInAtlas(e.wIcon, lpItems, k))
    {
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(r.x + 9.0f, r.y + 12.0f, 64.0f, 64.0f, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, 1.0f,
                                   CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    CGraphics_Texture* lpSeparator = hSeparatorVertical;
    if (lpSeparator && lpSeparator->GetTexture())
    {
        lpSR->SetTexture(lpSeparator->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(X + 3.0f, Y + 10.0f, 1.0f, r.height - 30.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f,
                                   CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    }
    kTitleRect.x = X, kTitleRect.y = Y;
    BuildEffectTitle(kTitleRect, e, Mode_Draw);
    const float Yb = Y + kTitleRect.height + 2.0f;
    kBodyRect.x = X, kBodyRect.y = Yb;
    BuildEffectText(kBodyRect, e, Mode_Draw);
    DrawMarks(lpSR, X, Yb);
    return Res_Ok;
}
