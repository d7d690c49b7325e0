// Derived values of a character: maximum health and mana with the
// difficulty applied to monsters, the ability bonuses, the load and its
// speed factor, dual wielding and money; and the families and weapon tables
// that combat and the modified statistics share.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_rules_values.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_database_worldlink.h"

#include <cmath>

using kyrrules::Saturate;

namespace
{
// Turns a creature record's abilities, level, equipment and the player's difficulty settings into
// the values play uses. One table, reached by item category number through FindWeapon, answers the
// weapon queries and the dual wield test. NormalizeAbilityScores computes both maxima from ability
// and level first, then scales them by difficulty and clamps the current values. Carried weight is
// set against the strength capacity to give a speed factor. Ability arithmetic runs in 64 bits and
// is saturated back to int, so extreme scores do not wrap.
struct SWeaponCategory
{
    int iSkill;
    float fCriticalMultiplier;
    // Also the column of g_kKindPercentages, so the kinds must keep that table's column order.
    int iKind;
};

// Categories 7 (1handedswords) to 17 (polearms).
const SWeaponCategory g_kWeapons[] = {
    {0, 1.5f, CDataBase_Rules::WeaponKind_Slashing}, {3, 1.5f, CDataBase_Rules::WeaponKind_Slashing},
    {1, 1.5f, CDataBase_Rules::WeaponKind_Bashing},  {4, 1.5f, CDataBase_Rules::WeaponKind_Bashing},
    {2, 1.5f, CDataBase_Rules::WeaponKind_Slashing}, {5, 1.5f, CDataBase_Rules::WeaponKind_Slashing},
    {6, 1.5f, CDataBase_Rules::WeaponKind_Piercing}, {10, 1.5f, CDataBase_Rules::WeaponKind_Piercing},
    {9, 2.0f, CDataBase_Rules::WeaponKind_Bashing},  {8, 2.0f, CDataBase_Rules::WeaponKind_Piercing},
    {7, 2.0f, CDataBase_Rules::WeaponKind_Slashing},
};

const SWeaponCategory* FindWeapon(unsigned long dwCategory)
{
    // The lower bound is tested before the subtraction below because the category is unsigned and
    // would wrap to a huge index. With 7 as the first category, 9 reads the third row: skill 1,
    // bashing.
    if (dwCategory < CDataBase_Rules::FirstWeaponCategory || dwCategory > CDataBase_Rules::LastWeaponCategory)
        return nullptr;
    return &g_kWeapons[dwCategory - CDataBase_Rules::FirstWeaponCategory];
}

// Percent by family 0-7 for slashing, bashing, piercing.
const int g_kKindPercentages[CDataBase_Rules::NumLoreFamilies][3] = {
    {100, 100, 100}, {90, 90, 120}, {80, 120, 80},  {90, 90, 120},
    {110, 110, 70},  {90, 90, 120}, {110, 110, 70}, {90, 120, 90},
};

// A maximum scaled by a difficulty setting: percentages for 0, 2 and 3;
// other settings leave it. At least 1.
int ScaleByDifficulty(int iValue, unsigned long dwSetting, const int (&kPercent)[3])
{
    // Widened because a large maximum times 250 would overflow an int. The division truncates: 15
    // at 50 percent gives 7.
    long long qwValue = iValue;
    if (dwSetting == 0)
        qwValue = qwValue * kPercent[0] / 100;
    else if (dwSetting == 2 || dwSetting == 3)
        qwValue = qwValue * kPercent[dwSetting - 1] / 100;
    // The floor matters for small maxima: 1 at 50 percent truncates to 0 and comes back as 1.
    const int iScaled = Saturate(qwValue);
    return iScaled < 1 ? 1 : iScaled;
}

// Ability 6 gives 20 at any level; 16 at level 5 gives 10 * 5 + 20 = 70. Below 6 the value falls
// with level: 3 at level 10 reaches -10, which is raised to 1.
int LevelMaximum(int iAbility, int iLevel)
{
    const int iValue = Saturate((static_cast<long long>(iAbility) - 6) * iLevel + 20);
    return iValue < 1 ? 1 : iValue;
}

int BonusAbove(int iValue, int iBase)
{
    return kyrrules::Clamp(Saturate(static_cast<long long>(iValue) - iBase), 0, 1000);
}
} // namespace

int CDataBase_Rules::GetLoreSkill(int iFamily)
{
    return iFamily >= 0 && iFamily < NumLoreFamilies ? LoreSkillFirst + iFamily : -1;
}

int CDataBase_Rules::GetWeaponSkill(unsigned long dwCategory)
{
    const SWeaponCategory* lpWeapon = FindWeapon(dwCategory);
    return lpWeapon ? lpWeapon->iSkill : -1;
}

float CDataBase_Rules::GetCriticalMultiplier(unsigned long dwCategory)
{
    const SWeaponCategory* lpWeapon = FindWeapon(dwCategory);
    return lpWeapon ? lpWeapon->fCriticalMultiplier : 1.5f;
}

int CDataBase_Rules::GetWeaponKind(unsigned long dwCategory)
{
    const SWeaponCategory* lpWeapon = FindWeapon(dwCategory);
    return lpWeapon ? lpWeapon->iKind : WeaponKind_None;
}

// Both numbers index the table directly, hence the range test; 100 percent is the neutral answer.
// Family 1 against piercing gives 120.
int CDataBase_Rules::GetWeaponKindPercentage(int iKind, int iFamily)
{
    if (iKind < WeaponKind_Slashing || iKind > WeaponKind_Piercing || iFamily < 0 || iFamily >= NumLoreFamilies)
        return 100;
    return g_kKindPercentages[iFamily][iKind];
}

Result CDataBase_Rules::NormalizeAbilityScores(CDataBase_CreatureData& kRecord, CDataBase_PlayerData& kPlayer,
                                               unsigned long dwAIGroup)
{
    kRecord.iHealthMax = LevelMaximum(kRecord.iVitality, kRecord.iLevel);
    // The square root pulls health towards 100: 25 becomes 50 and 400 becomes 200. It comes before
    // the difficulty scaling, so the percentages act on the adjusted figure.
    if (dwAIGroup == 1)
        kRecord.iHealthMax = static_cast<int>(floorf(sqrtf(static_cast<float>(kRecord.iHealthMax)) * 10.0f));
    kRecord.iManaMax = LevelMaximum(kRecord.iIntelligence, kRecord.iLevel);
    // The player's character (no AI) and creatures without a family keep
    // their current values.
    if (kRecord.iFamily == Family_None || dwAIGroup == 0 || dwAIGroup == 0xFFFFFFFF)
        return Res_Ok;
    static const int kHealthPercent[3] = {50, 150, 250};
    static const int kFaithPercent[3] = {75, 125, 150};
    kRecord.iHealthMax = ScaleByDifficulty(kRecord.iHealthMax, kPlayer.GetTotalMonsterHealth(), kHealthPercent);
    kRecord.iManaMax = ScaleByDifficulty(kRecord.iManaMax, kPlayer.GetTotalMonsterFaith(), kFaithPercent);
    // A setting of 0 can push a maximum below the current value, so the clamp must follow the
    // scaling. It does not heal: a value within range stays.
    kRecord.iHealth = kyrrules::Clamp(kRecord.iHealth, 0, kRecord.iHealthMax);
    kRecord.iMana = kyrrules::Clamp(kRecord.iMana, 0, kRecord.iManaMax);
    return Res_Ok;
}

// Unlike the dexterity and strength bonuses, this one can be negative: 7 gives -3.
int CDataBase_Rules::GetIntelligenceBonus(int iValue) { return Saturate(static_cast<long long>(iValue) - 10); }

int CDataBase_Rules::GetVitalityBonus(int iValue) { return Saturate(static_cast<long long>(iValue) - 10); }

int CDataBase_Rules::GetDexterityDefenseBonus(int iValue) { return BonusAbove(iValue, 12); }

int CDataBase_Rules::GetDexterityAttackBonus(int iValue) { return BonusAbove(iValue, 10); }

int CDataBase_Rules::GetStrengthBonus(int iValue) { return BonusAbove(iValue, 14); }

int CDataBase_Rules::GetStrengthMaxWeight(int iValue)
{
    if (iValue < 10)
        return Saturate(2 * static_cast<long long>(iValue));
    // Each point over 10 carries 12 more, so 9 holds 18, 10 holds 20 and 11 holds 32. The extra is
    // capped at 10000 before the narrowing cast, which limits the capacity to 10020.
    const long long qwExtra = (static_cast<long long>(iValue) - 10) * 12;
    return 20 + static_cast<int>(qwExtra > 10000 ? 10000 : qwExtra);
}

float CDataBase_Rules::GetItemsWeight(const CDataBase_CreatureData& kRecord)
{
    CDataBase_Rules* lpRules = Kyr_GetRules(kRecord.lpWorld);
    if (!lpRules)
        return 0.0f;
    float fWeight = 0.0f;
    for (const CDataBase_ItemInstance& kItem : kRecord.kItems)
    {
        if (kItem.IsEmpty() || (kItem.dwFlags & CDataBase_ItemInstance::Flag_Recipe))
            continue;
        CDataBase_ItemCategory::CItem* lpVariation = nullptr;
        if (lpRules->GetItemData(kItem, nullptr, &lpVariation, nullptr, nullptr, nullptr) == Res_Ok && lpVariation)
            fWeight += lpVariation->fWeight * kItem.wNumItems;
    }
    return fWeight;
}

float CDataBase_Rules::GetWeightSpeedModifier(const CDataBase_CreatureData& kRecord)
{
    const int iCapacity = GetStrengthMaxWeight(kRecord.iStrength);
    // Rounded to the nearest whole unit: at strength 10 the capacity is 20, 11.4 counts as 11, the
    // ratio is 0.55 and the factor 0.95.
    const float fLoad = floorf(GetItemsWeight(kRecord) + 0.5f);
    // No capacity at all (strength 0 or below): full with anything carried.
    if (iCapacity <= 0)
        return fLoad > 0.0f ? 0.75f : 1.0f;
    const float fWeight = fLoad < 0.0f ? 0.0f : (fLoad > iCapacity ? static_cast<float>(iCapacity) : fLoad);
    const float fRatio = fWeight / static_cast<float>(iCapacity);
    static const float kLimits[] = {0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
    static const float kFactors[] = {1.0f, 0.95f, 0.9f, 0.85f, 0.8f};
    // The comparison is strict, so a load of exactly half the capacity already slows to 0.95, and
    // ratios of 0.9 and more fall through to 0.75.
    for (size_t i = 0; i < sizeof(kLimits) / sizeof(kLimits[0]); ++i)
        if (fRatio < kLimits[i])
            return kFactors[i];
    return 0.75f;
}

int CDataBase_Rules::IsUsingDualWield(const CDataBase_CreatureData& kRecord)
{
    return FindWeapon(kRecord.kActiveItems[WeaponSlot].wItemTemplate) &&
                   FindWeapon(kRecord.kActiveItems[SecondWeaponSlot].wItemTemplate)
               ? 1
               : 0;
}

Result CDataBase_Rules::ConvertMoney(unsigned long dwAmount, unsigned long& dwGold, unsigned long& dwSilver,
                                     unsigned long& dwCopper)
{
    // 123456 splits into 12 gold, 34 silver and 56 copper.
    dwGold = dwAmount / 10000;
    dwSilver = (dwAmount % 10000) / 100;
    dwCopper = dwAmount - dwGold * 10000 - dwSilver * 100;
    return Res_Ok;
}
