// The creature display's effect info box: the body text byte for byte for
// every modifier type, the duration line, and the box height.
#include <gtest/gtest.h>

#include "game_scene_creaturedisplay.h"

#include "ulmex_kyr_database_effect.h"

#include "core_ggui_window.h"

#include <string>

namespace
{
// Stands in for the text lookup and returns the key itself in brackets, so the expected strings
// show which key was asked for and depend on no language file. The second argument is ignored; the
// tests pass null.
std::wstring Key(const wchar_t* lpKey, void*) { return std::wstring(L"[") + lpKey + L"]"; }

// B builds a line with label and value, C one with the label alone, and A one with label, value
// and unit. The comparison is exact, so the underscore, the colour tags and the space after
// <newline> all count.
std::wstring B(const std::wstring& kLabel, const wchar_t* lpValue)
{
    return L"<color:#FFAAAAAA>_[" + kLabel + L"]: <color:#FFFFFFFF>" + lpValue + L"<reset> <newline> ";
}
std::wstring C(const std::wstring& kLabel) { return L"<color:#FFAAAAAA>_[" + kLabel + L"]<reset> <newline> "; }
std::wstring A(const std::wstring& kLabel, const wchar_t* lpValue, const std::wstring& kUnit)
{
    return L"<color:#FFAAAAAA>_[" + kLabel + L"]: <color:#FFFFFFFF>" + lpValue + L" [" + kUnit + L"]<reset> <newline> ";
}

// Fills only the first modifier slot; the others keep their defaults and must add no line. With
// both times left at 0 no duration line is expected either.
SEffectInfo One(unsigned long dwType, int iValue, float fLeft = 0.0f, float fDuration = 0.0f)
{
    SEffectInfo e;
    e.dwType[0] = dwType;
    e.iValue[0] = iValue;
    e.fTimeLeft = fLeft;
    e.fDuration = fDuration;
    return e;
}
} // namespace

TEST(EffectInfoBox, EveryModifierTypeWritesItsLine)
{
    // The order of both tables is the order of the type numbers: type 2 is "strength" and type 17
    // "magicresistance". An entry moved here would shift the expected keys.
    const wchar_t* const kStats[] = {L"strength",        L"dexterity",           L"vitality",         L"charisma",
                                     L"intelligence",    L"attack",              L"damage",           L"armor",
                                     L"defense",         L"coldresistance",      L"fireresistance",   L"electricityresistance",
                                     L"acidresistance",  L"poisonresistance",    L"diseaseresistance", L"magicresistance"};
    const wchar_t* const kKinds[] = {L"humanoids", L"animals",       L"elementals", L"reptiles",
                                     L"arachnids", L"ancientbeasts", L"insects",    L"undead"};
    std::wstring kExpected[39];
    kExpected[0] = A(L"creaturedisplay\\regenerates", L"4", L"creaturedisplay\\hitpoints_per_sec");
    kExpected[1] = A(L"creaturedisplay\\regenerates", L"4", L"creaturedisplay\\faithpoints_per_sec");
    for (int t = 2; t <= 17; ++t)
        kExpected[t] = B(std::wstring(L"itemtooltip_effect_modify") + kStats[t - 2], L"+4");
    // The same eight kinds serve two ranges. Type 20 takes kKinds[2] and expects
    // "itemtooltip_effect_modifyarmorvselementals"; type 28 takes the same entry for damage.
    for (int t = 18; t <= 25; ++t)
        kExpected[t] = B(std::wstring(L"itemtooltip_effect_modifyarmorvs") + kKinds[t - 18], L"+4");
    for (int t = 26; t <= 33; ++t)
        kExpected[t] = B(std::wstring(L"itemtooltip_effect_modifydamagevs") + kKinds[t - 26], L"+4");
    kExpected[34] = B(L"itemtooltip_effect_modifymovementspeed", L"+4");
    // Types 35, 36 and 38 are given the value 4 like the others, but their lines must not show it.
    kExpected[35] = C(L"itemtooltip_effect_stunned");
    kExpected[36] = C(L"itemtooltip_effect_spawncreature");
    kExpected[37] = B(L"itemtooltip_effect_damage", L"+4");
    kExpected[38] = C(L"itemtooltip_effect_fear");
    for (unsigned long t = 0; t < 39; ++t)
        EXPECT_EQ(CScene_CreatureDisplay::EffectBody(One(t, 4), &Key, nullptr), kExpected[t]) << t;
    // 39 is the first number past the table and 0xFFFFFFFF the largest; an unknown type must give
    // an empty body.
    for (unsigned long t : {39ul, 99ul, 0xFFFFFFFFul})
        EXPECT_EQ(CScene_CreatureDisplay::EffectBody(One(t, 4), &Key, nullptr), L"") << t;
}

TEST(EffectInfoBox, DrainsUnitsAndTheDurationLine)
{
    struct SCase
    {
        SEffectInfo e;
        std::wstring kBody;
    };
    const std::wstring kDuration5 = A(L"creaturedisplay\\duration", L"5", L"creaturedisplay\\seconds");
    // For types 0 and 1 the sign picks the label, and 0 counts as a drain: 4 reads "regenerates",
    // 0 and -3 read "drains". In the last case 3 seconds are left, but a full duration of 0.01
    // gives no duration line.
    const SCase kCases[] = {
        {One(0, -3), A(L"creaturedisplay\\drains", L"-3", L"creaturedisplay\\hitpoints_per_sec")},
        {One(1, -3), A(L"creaturedisplay\\drains", L"-3", L"creaturedisplay\\faithpoints_per_sec")},
        {One(0, 0), A(L"creaturedisplay\\drains", L"0", L"creaturedisplay\\hitpoints_per_sec")},
        // 4.2 s left is shown as 5, after the separator mark.
        {One(2, -1, 4.2f, 10.0f),
         B(L"itemtooltip_effect_modifystrength", L"-1") + L"<mark:1> <newline> " + kDuration5},
        // A whole value stays; without a line there is no mark.
        {One(99, 1, 5.0f, 10.0f), kDuration5},
        {One(35, 0, 3.0f, 0.01f), C(L"itemtooltip_effect_stunned")},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(CScene_CreatureDisplay::EffectBody(c.e, &Key, nullptr), c.kBody) << c.kBody.c_str();
}

TEST(EffectInfoBox, WithoutOwnerNothingAndAnEmptyEffectTakesTheMinimumHeight)
{
    CScene_CreatureDisplay kDisplay;
    TRectangle<float> r(10.0f, 20.0f, 300.0f, 0.0f);
    SEffectInfo e;
    e.wIcon = 65535;
    // Without an owner the call must fail and leave the rectangle's height at 0, so the 90
    // expected below can only come from the second call.
    EXPECT_EQ(kDisplay.RenderIconInfoBox(r, e, nullptr), Res_Error);
    EXPECT_EQ(r.height, 0.0f);
    CG_Window kOwner;
    EXPECT_EQ(kDisplay.RenderIconInfoBox(r, e, &kOwner), Res_Ok);
    EXPECT_EQ(r.height, 90.0f);
    EXPECT_EQ(kDisplay.GetTitleHeight(), 20.0f);
    // The record's own fields come over.
    CDataBase_Effect kEffect;
    // Icon, first sub-effect and both times must survive the conversion. The 1.5 seconds left are
    // rounded up, so the duration line reads 2.
    kEffect.iIcon = 70;
    kEffect.kSubEffects[0].dwType = 37;
    kEffect.kSubEffects[0].iParameter = -12;
    kEffect.fTime = 1.5f;
    kEffect.fFullTime = 3.0f;
    const SEffectInfo k = SEffectInfo::From(kEffect);
    EXPECT_EQ(k.wIcon, 70);
    EXPECT_EQ(CScene_CreatureDisplay::EffectBody(k, &Key, nullptr),
              B(L"itemtooltip_effect_damage", L"-12") + L"<mark:1> <newline> " +
                  A(L"creaturedisplay\\duration", L"2", L"creaturedisplay\\seconds"));
}
