// Spells made from runes: the effects of the three areas, faith, cooldown
// and duration, spell levels by use, and the value ranges and their texts.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_iteminstance.h"

#include "ulmex_kyr_test_rules.h"
#include "ulmex_kyr_test_world.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

using namespace kyrtest;

namespace
{
typedef CDataBase_ItemInstance::CSpellData CSpellData;

// A spell item of the given area and runes, and the rules it is cast with.
class CSpellFixture
{
public:
    CSpellFixture()
    {
        FillEmptyCategories(kRules);
        AddVariation(*kRules.GetBasicItemTemplate()[30], 0, 40);
        kWorld.lpRules = &kRules;
        kItem.wItemTemplate = 30;
        kItem.wVariation = 0;
    }
    // The spell data is reset first, so a later Set with fewer runes leaves none of the earlier
    // ones behind. Runes fill the links from slot 0 in list order, and the list must not be longer
    // than kEffectLinks, as nothing checks it here.
    void Set(unsigned short wArea, std::initializer_list<unsigned long> kRunes)
    {
        kItem.kSpellData.Reset();
        std::wcscpy(kItem.kSpellData.szName, L"Frost Lance");
        kItem.kSpellData.wIcon = 33;
        kItem.kSpellData.wArea = wArea;
        int i = 0;
        for (unsigned long dwRune : kRunes)
        {
            // Each rune is a link to category 33 with the rune number as its variation. Rune 0 is
            // therefore a real rune and not an empty slot.
            kItem.kSpellData.kEffectLinks[i].dwCategory = 33;
            kItem.kSpellData.kEffectLinks[i++].dwVariation = dwRune;
        }
    }
    // The outputs land in the fixture's members and are not cleared between casts, so a second
    // Cast in the same test also checks that old results are replaced.
    Result Cast(unsigned long L)
    {
        return CDataBase_Rules::CreateSpellEffectFromItem(FakeWorld(), &kItem, kEffect, L, iFaith, fCooldown,
                                                          fMultiplier);
    }

    CDataBase_Rules kRules;
    CRecordingWorld kWorld;
    CDataBase_ItemInstance kItem;
    CDataBase_Effect kEffect;
    // The three -1 values are none of the expected results, so a check on them passes only if the
    // call has written them.
    int iFaith = -1;
    float fCooldown = -1.0f;
    float fMultiplier = -1.0f;
};
} // namespace

TEST(RulesSpells, CasterSpellOfOneFireRune)
{
    CSpellFixture f;
    f.Set(CSpellData::Area_Caster, {1});
    ASSERT_EQ(f.Cast(4), Res_Ok);
    // 9 * 4 + 20 = 56; a rune multiplier of 0.3 and the factor 1.0 for a single rune give 16.8,
    // which is floored to 16.
    EXPECT_EQ(f.iFaith, 16);
    EXPECT_FLOAT_EQ(f.fCooldown, 7.0f);
    EXPECT_EQ(f.kEffect.kSubEffects[0].dwType, 12u); // modify_resist_fire
    // Five per level: 5 * 4 = 20, just as the range table below has 15 at level 3.
    EXPECT_EQ(f.kEffect.kSubEffects[0].iParameter, 20);
    EXPECT_EQ(f.kEffect.kSubEffects[1].dwType, CDataBase_Effect::NoSubEffect);
    // Ten seconds per level times the duration multiplier: 10 * 4 * 1.0.
    EXPECT_FLOAT_EQ(f.kEffect.fTime, 40.0f);
    EXPECT_FLOAT_EQ(f.kEffect.fFullTime, 40.0f);
    EXPECT_EQ(f.kEffect.dwAIGroup, 0u);
    EXPECT_EQ(f.kEffect.dwFlags, 0u);
    EXPECT_STREQ(f.kEffect.szName, L"Frost Lance");
    EXPECT_EQ(f.kEffect.iIcon, 33);
}

TEST(RulesSpells, DurationRunesMultiply)
{
    CSpellFixture f;
    f.Set(CSpellData::Area_Caster, {8, 0, 8});
    ASSERT_EQ(f.Cast(5), Res_Ok);
    // Two runes of 20% add up to 1 + 0.2 + 0.2 = 1.4; compounding them would give 1.44.
    EXPECT_FLOAT_EQ(f.fMultiplier, 1.4f);
    // Rune 8 makes no sub-effect of its own, so rune 0 from the middle link lands in sub-effect 0:
    // results are packed, not kept at their link's index.
    EXPECT_EQ(f.kEffect.kSubEffects[0].dwType, 11u);
    EXPECT_EQ(f.kEffect.kSubEffects[1].dwType, CDataBase_Effect::NoSubEffect);
    // Rune 8 costs faith even without a sub-effect, so all three multipliers are summed. With
    // three runes the factor is 0.9: 65 * 1.0 * 0.9 = 58.5, floored to 58.
    const float s = 0.35f + 0.3f + 0.35f;
    EXPECT_EQ(f.iFaith, static_cast<int>(floorf(static_cast<float>(9 * 5 + 20) * s * 0.9f)));
    EXPECT_FLOAT_EQ(f.kEffect.fTime, 10.0f * 5.0f * 1.4f);
    // No rune: no faith.
    f.Set(CSpellData::Area_Caster, {});
    f.Cast(5);
    EXPECT_EQ(f.iFaith, 0);
}

// Damage runes alone last no time; a rune with a lasting sub-effect gives
// the spell L + 3 seconds. x = 5L + rand() % 10L for every rune.
TEST(RulesSpells, TargetSpellsDrawPerRune)
{
    CSpellFixture f;
    f.Set(CSpellData::Area_TargetCreature, {0, 20});
    srand(9);
    ASSERT_EQ(f.Cast(3), Res_Ok);
    CRandReplay r(9);
    // Replays the draws of the cast from the same seed, one per rune in link order. At level 3 the
    // result runs from 15 to 44, one short of the 45 that GetSpellRanges reports as the maximum.
    const int x0 = 15 + r.Next() % 30, x1 = 15 + r.Next() % 30;
    EXPECT_EQ(f.kEffect.kSubEffects[0].dwType, 37u);
    EXPECT_EQ(f.kEffect.kSubEffects[0].iParameter, x0);
    EXPECT_EQ(f.kEffect.kSubEffects[0].iCurrentParameter, x0);
    EXPECT_EQ(f.kEffect.kSubEffects[0].iParameterEx, 1);
    EXPECT_EQ(f.kEffect.kSubEffects[1].dwType, 0u);
    // Rune 20 takes three times its draw with the sign turned, while its range is reported as
    // positive, 45 to 135.
    EXPECT_EQ(f.kEffect.kSubEffects[1].iParameter, -3 * x1);
    EXPECT_EQ(f.kEffect.kSubEffects[1].iParameterEx, 10);
    EXPECT_FLOAT_EQ(f.kEffect.fTime, 6.0f); // rune 20 gives regenerate_health: lasting
    EXPECT_EQ(f.kEffect.dwAIGroup, 1u);
    f.Set(CSpellData::Area_TargetCreature, {0, 6});
    f.Cast(3);
    EXPECT_FLOAT_EQ(f.kEffect.fTime, 0.0f);
    f.Set(CSpellData::Area_TargetCreature, {0, 9});
    f.Cast(3);
    EXPECT_FLOAT_EQ(f.kEffect.fTime, 6.0f);
    EXPECT_EQ(f.kEffect.kSubEffects[1].dwType, 2u);
    EXPECT_EQ(f.kEffect.kSubEffects[1].iParameter, -2);
    // The current parameter starts one nearer to zero than the parameter; the area test below has
    // the same pair in -70 and -69.
    EXPECT_EQ(f.kEffect.kSubEffects[1].iCurrentParameter, -1);
    // Level 0: no draw, x is 0.
    f.Set(CSpellData::Area_TargetCreature, {2});
    srand(4);
    f.Cast(0);
    EXPECT_EQ(f.kEffect.kSubEffects[0].iParameter, 0);
    // The next rand() is still the first of seed 4, so the cast drew nothing. With level 0 the
    // modulus 10L would be 0, and the draw a division by zero.
    EXPECT_EQ(rand(), CRandReplay(4).Next());
}

TEST(RulesSpells, AreaSpells)
{
    CSpellFixture f;
    f.Set(CSpellData::Area_Area, {3, 19, 7});
    ASSERT_EQ(f.Cast(14), Res_Ok);
    EXPECT_EQ(f.kEffect.dwFlags, 3u);
    EXPECT_EQ(f.kEffect.kSubEffects[0].dwType, 0u);
    EXPECT_EQ(f.kEffect.kSubEffects[0].iParameter, -3);
    EXPECT_EQ(f.kEffect.kSubEffects[0].iParameterEx, 4);
    // Rune 19 has three times the value of rune 3 here, -9 against -3, as in the level 3 ranges,
    // -3 against -1.
    EXPECT_EQ(f.kEffect.kSubEffects[1].iParameter, -9);
    EXPECT_EQ(f.kEffect.kSubEffects[1].iParameterEx, 9);
    EXPECT_EQ(f.kEffect.kSubEffects[2].dwType, 35u);
    EXPECT_EQ(f.kEffect.kSubEffects[2].iParameter, -70);
    EXPECT_EQ(f.kEffect.kSubEffects[2].iCurrentParameter, -69);
    EXPECT_FLOAT_EQ(f.kEffect.fTime, 62.0f);
    EXPECT_FLOAT_EQ(f.kEffect.fRadius, 22.0f);
    EXPECT_EQ(f.kEffect.dwAIGroup, 1u);
    // An area outside 0-2: no sub-effects, time 0.
    f.Set(7, {1});
    EXPECT_EQ(f.Cast(3), Res_Ok);
    EXPECT_EQ(f.kEffect.kSubEffects[0].dwType, CDataBase_Effect::NoSubEffect);
    EXPECT_FLOAT_EQ(f.kEffect.fTime, 0.0f);
    EXPECT_FLOAT_EQ(f.fCooldown, 3.0f);
}

TEST(RulesSpells, FailuresKeepTheDefaults)
{
    CSpellFixture f;
    EXPECT_EQ(CDataBase_Rules::CreateSpellEffectFromItem(FakeWorld(), nullptr, f.kEffect, 3, f.iFaith, f.fCooldown,
                                                         f.fMultiplier),
              Res_Error);
    f.kItem.wItemTemplate = 40;
    EXPECT_EQ(f.Cast(3), Res_Error);
    // After two failed calls the outputs hold defaults instead of the fixture's -1, so failing
    // does not leave them unwritten.
    EXPECT_EQ(f.iFaith, 0);
    EXPECT_FLOAT_EQ(f.fCooldown, 3.0f);
    EXPECT_FLOAT_EQ(f.fMultiplier, 1.0f);
    // The valid template is put back so that the null world is the only reason left to fail.
    f.kItem.wItemTemplate = 30;
    EXPECT_EQ(CDataBase_Rules::CreateSpellEffectFromItem(nullptr, &f.kItem, f.kEffect, 3, f.iFaith, f.fCooldown,
                                                         f.fMultiplier),
              Res_Error);
}

TEST(RulesSpells, LevelsByUse)
{
    struct SCase
    {
        // Progress counts the casts since the level began, and span is the number the whole level
        // takes. Level 6 runs from 200 to 499, so 499 casts give 299 of 300. The top level has no
        // end and reports 1 of 1, a full bar with no zero span.
        unsigned long dwCasts, dwLevel, dwProgress, dwSpan;
    } const kCases[] = {{0, 1, 0, 10},       {9, 1, 9, 10},         {10, 2, 0, 10},
                        {499, 6, 299, 300},  {500, 7, 0, 500},      {4999999, 18, 2999999, 3000000},
                        {5000000, 19, 1, 1}, {0xFFFFFFFF, 19, 1, 1}};
    for (const SCase& k : kCases)
    {
        unsigned long dwProgress = 0, dwSpan = 0;
        EXPECT_EQ(CDataBase_Rules::GetSpellLevel(k.dwCasts, dwProgress, dwSpan), k.dwLevel) << k.dwCasts;
        EXPECT_EQ(dwProgress, k.dwProgress) << k.dwCasts;
        EXPECT_EQ(dwSpan, k.dwSpan) << k.dwCasts;
    }
    // The way back from a level to the cast count where it starts: 7 gives 500, matching the case
    // above. Level 0 counts as level 1, and levels above 19 are held at 19.
    EXPECT_EQ(CDataBase_Rules::GetSpellLevelUsageTimes(0), 0u);
    EXPECT_EQ(CDataBase_Rules::GetSpellLevelUsageTimes(1), 0u);
    EXPECT_EQ(CDataBase_Rules::GetSpellLevelUsageTimes(7), 500u);
    EXPECT_EQ(CDataBase_Rules::GetSpellLevelUsageTimes(18), 2000000u);
    EXPECT_EQ(CDataBase_Rules::GetSpellLevelUsageTimes(19), 5000000u);
    EXPECT_EQ(CDataBase_Rules::GetSpellLevelUsageTimes(500), 5000000u);
}

TEST(RulesSpells, FaithMultipliersAndRequiredFaith)
{
    CDataBase_Rules kRules;
    EXPECT_FLOAT_EQ(kRules.GetSpellFaithMultiplier(8, 0), 0.35f);
    EXPECT_FLOAT_EQ(kRules.GetSpellFaithMultiplier(8, 1), 0.3f);
    EXPECT_FLOAT_EQ(kRules.GetSpellFaithMultiplier(10, 2), 0.35f);
    EXPECT_FLOAT_EQ(kRules.GetSpellFaithMultiplier(12, 1), 0.4f);
    EXPECT_FLOAT_EQ(kRules.GetSpellFaithMultiplier(26, 0), 0.3f);
    // A rune above 26 or an area above 2 is neutral and gives 1.0, not 0.
    EXPECT_FLOAT_EQ(kRules.GetSpellFaithMultiplier(27, 0), 1.0f);
    EXPECT_FLOAT_EQ(kRules.GetSpellFaithMultiplier(0, 3), 1.0f);
    // Indexed by the number of runes. Level 10 gives 9 * 10 + 20 = 110. Three runes come to 220 *
    // 0.9 = 198, a whole number that rounding could push below, so the expectation repeats the
    // float arithmetic instead of listing results.
    const float kFactors[7] = {0.0f, 1.0f, 0.95f, 0.9f, 0.85f, 0.8f, 0.75f};
    for (unsigned long n = 1; n <= 6; ++n)
        EXPECT_EQ(kRules.GetSpellFaithRequired(10, n, 2.0f), static_cast<int>(floorf(110.0f * 2.0f * kFactors[n])));
    EXPECT_EQ(kRules.GetSpellFaithRequired(10, 0, 2.0f), 0);
    EXPECT_EQ(kRules.GetSpellFaithRequired(10, 7, 2.0f), 0);
}

TEST(RulesSpells, RangesOfEveryRuneAtLevelThree)
{
    CDataBase_Rules kRules;
    // {area 0}, {area 1 min, max}, {area 2} at L = 3.
    struct SRange
    {
        int a0, a1min, a1max, a2;
    };
    // Rows are grouped by runes that share values. At level 3 the first group is 5L for the caster
    // and 5L to 15L for a target. Row 8 is a percentage that does not grow with level: the level 5
    // cast above also uses 20%.
    SRange kExpected[27];
    for (int i = 0; i <= 6; ++i)
        kExpected[i] = {15, 15, 45, -1};
    kExpected[7] = {15, 0, 0, 0};
    kExpected[8] = {20, 20, 20, 20};
    for (int i = 9; i <= 13; ++i)
        kExpected[i] = {2, -2, -2, -2};
    kExpected[14] = kExpected[16] = {30, -30, -30, -30};
    kExpected[15] = kExpected[17] = {3, -3, -3, -3};
    for (int i = 18; i <= 25; ++i)
        kExpected[i] = {6, 45, 135, -3};
    kExpected[26] = {1, -1, -1, -1};
    for (unsigned long dwRune = 0; dwRune < 27; ++dwRune)
    {
        SCOPED_TRACE(dwRune);
        int lo = 99, hi = 99;
        kRules.GetSpellRanges(0, 3, dwRune, lo, hi);
        EXPECT_EQ(lo, kExpected[dwRune].a0);
        EXPECT_EQ(hi, kExpected[dwRune].a0);
        kRules.GetSpellRanges(1, 3, dwRune, lo, hi);
        EXPECT_EQ(lo, kExpected[dwRune].a1min);
        EXPECT_EQ(hi, kExpected[dwRune].a1max);
        kRules.GetSpellRanges(2, 3, dwRune, lo, hi);
        EXPECT_EQ(lo, kExpected[dwRune].a2);
        EXPECT_EQ(hi, kExpected[dwRune].a2);
    }
    // Two different start values show that neither output is touched for an unknown area or rune,
    // though the call reports Res_Ok.
    int lo = 99, hi = 98;
    EXPECT_EQ(kRules.GetSpellRanges(3, 3, 0, lo, hi), Res_Ok);
    EXPECT_EQ(kRules.GetSpellRanges(0, 3, 27, lo, hi), Res_Ok);
    EXPECT_EQ(lo, 99);
    EXPECT_EQ(hi, 98);
}

TEST(RulesSpells, RangeTexts)
{
    CDataBase_Rules kRules;
    struct SCase
    {
        unsigned long dwArea, dwRune;
        const wchar_t* lpText;
    } const kCases[] = {
        {0, 2, L"(+15)"}, {1, 2, L"(15-45)"}, {1, 9, L"(-2)"}, {0, 7, L"(15%)"}, {1, 8, L"(20%)"},
        {1, 7, L""},      {2, 2, L"(-1"},     {2, 20, L"(-3"}, {2, 26, L"(-1"},  {0, 26, L"(1"},
        {1, 26, L"(-1"},  {2, 14, L"(-30)"},  {3, 0, L""},     {0, 27, L""},
    };
    for (const SCase& k : kCases)
    {
        wchar_t szText[32];
        // The filler shows that the cases with an empty text really write a terminator.
        std::wcscpy(szText, L"junk");
        EXPECT_EQ(kRules.GetSpellRangesString(szText, 32, k.dwArea, 3, k.dwRune), Res_Ok);
        EXPECT_STREQ(szText, k.lpText) << k.dwArea << " " << k.dwRune;
    }
    // Cut to a buffer of four characters, with a terminator inside it.
    wchar_t szSmall[6] = {L'x', L'x', L'x', L'x', L'#', L'#'};
    EXPECT_EQ(kRules.GetSpellRangesString(szSmall, 4, 1, 3, 2), Res_Ok);
    EXPECT_STREQ(szSmall, L"(15");
    EXPECT_EQ(szSmall[4], L'#');
    EXPECT_EQ(kRules.GetSpellRangesString(nullptr, 4, 0, 3, 2), Res_Error);
    // A size of 0 has no room even for the terminator, so it fails like a null buffer.
    EXPECT_EQ(kRules.GetSpellRangesString(szSmall, 0, 0, 3, 2), Res_Error);
}
