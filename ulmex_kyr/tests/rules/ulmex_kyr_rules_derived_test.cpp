// Derived values of a character: maximum health and mana with the
// difficulty rows, the ability bonuses, the load and its speed factor, dual
// wielding, money, the weapon and family tables, and the experience a level
// needs under every setting.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"

#include "ulmex_kyr_test_rules.h"
#include "ulmex_kyr_test_world.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace kyrtest;

namespace
{
// Sets just the two abilities, the level and the family. Current health and mana stay as
// constructed, so a test that needs them above the maximum sets them itself.
std::unique_ptr<CDataBase_CreatureData> Record(int iVitality, int iIntelligence, int iLevel, int iFamily)
{
    std::unique_ptr<CDataBase_CreatureData> lpRecord(new CDataBase_CreatureData);
    lpRecord->iVitality = iVitality;
    lpRecord->iIntelligence = iIntelligence;
    lpRecord->iLevel = iLevel;
    lpRecord->iFamily = iFamily;
    return lpRecord;
}
} // namespace

// Group 1 takes its health through a square root: the plain maximum of 120 becomes sqrt(120) x 10
// = 109.5, cut to 109. Mana keeps its plain value of 80.
TEST(RulesDerived, MaximaFromAbilitiesAndTheSquareRootOfGroupOne)
{
    CDataBase_PlayerData kPlayer;
    auto lpRecord = Record(16, 12, 10, 1);
    CDataBase_Rules::NormalizeAbilityScores(*lpRecord, kPlayer, 1);
    EXPECT_EQ(109, lpRecord->iHealthMax); // floorf(sqrt(120) x 10)
    EXPECT_EQ(80, lpRecord->iManaMax);
    // The same record goes in again on purpose. The maximum is worked out afresh from the
    // abilities, so the 109 stored by the first call must not feed into the second result.
    CDataBase_Rules::NormalizeAbilityScores(*lpRecord, kPlayer, 2);
    EXPECT_EQ(120, lpRecord->iHealthMax);
    // Low abilities never give a maximum below 1.
    auto lpWeak = Record(0, -40, 10, 1);
    CDataBase_Rules::NormalizeAbilityScores(*lpWeak, kPlayer, 2);
    EXPECT_EQ(1, lpWeak->iHealthMax);
    EXPECT_EQ(1, lpWeak->iManaMax);
}

// The first three rows each fail one condition for a monster (a real group, a group other than 0,
// a family), and then neither the scaling nor the clamp may run. Only the last row meets them all.
TEST(RulesDerived, ThePlayersValuesAreKeptAndMonstersClamped)
{
    CDataBase_PlayerData kPlayer;
    // Setting 0 halves health, so a scaled record shows 60 instead of 120. The mana setting stays
    // at its default, which the last row expects to leave the maximum at 80.
    kPlayer.SetTotalMonsterHealth(0);
    struct SCase
    {
        unsigned long dwGroup;
        int iFamily;
        int iHealthMax, iHealth, iMana;
    } kCases[] = {
        {0xFFFFFFFF, 0, 120, 500, 400}, // the player's character: no AI
        {0, 1, 120, 500, 400},          // group 0
        {3, -1, 120, 500, 400},         // no family
        {3, 1, 60, 60, 80},             // a monster: scaled, then clamped
    };
    for (const SCase& k : kCases)
    {
        auto lpRecord = Record(16, 12, 10, k.iFamily);
        // Both values lie far above the maxima of 120 and 80, so a clamp that runs where it should
        // not is visible at once.
        lpRecord->iHealth = 500;
        lpRecord->iMana = 400;
        CDataBase_Rules::NormalizeAbilityScores(*lpRecord, kPlayer, k.dwGroup);
        EXPECT_EQ(k.iHealthMax, lpRecord->iHealthMax) << k.dwGroup;
        EXPECT_EQ(k.iHealth, lpRecord->iHealth) << k.dwGroup;
        EXPECT_EQ(k.iMana, lpRecord->iMana) << k.dwGroup;
    }
}

// Settings 0 to 3 scale health by 0.5, 1, 1.5 and 2.5 and mana by 0.75, 1, 1.25 and 1.5. Settings
// 4 and 99 have no row of their own and leave the maxima unscaled.
TEST(RulesDerived, DifficultyRows)
{
    // Base maxima 120 health and 80 mana; base 1 for the weak record.
    struct SCase
    {
        unsigned long dwSetting;
        // The weak record shows the rounding on a base of 1: 0.5 is raised to the minimum of 1,
        // 1.5 is cut to 1 and 2.5 is cut to 2.
        int iHealth, iMana, iWeakHealth;
    } kCases[] = {{0, 60, 60, 1},   {1, 120, 80, 1}, {2, 180, 100, 1},
                  {3, 300, 120, 2}, {4, 120, 80, 1}, {99, 120, 80, 1}};
    for (const SCase& k : kCases)
    {
        CDataBase_PlayerData kPlayer;
        kPlayer.SetTotalMonsterHealth(k.dwSetting);
        kPlayer.SetTotalMonsterFaith(k.dwSetting);
        auto lpRecord = Record(16, 12, 10, 2);
        CDataBase_Rules::NormalizeAbilityScores(*lpRecord, kPlayer, 5);
        EXPECT_EQ(k.iHealth, lpRecord->iHealthMax) << k.dwSetting;
        EXPECT_EQ(k.iMana, lpRecord->iManaMax) << k.dwSetting;
        auto lpWeak = Record(0, 0, 10, 2);
        CDataBase_Rules::NormalizeAbilityScores(*lpWeak, kPlayer, 5);
        EXPECT_EQ(k.iWeakHealth, lpWeak->iHealthMax) << k.dwSetting;
        EXPECT_EQ(lpWeak->iHealthMax, lpWeak->iHealth); // clamped
    }
}

// Intelligence and vitality give the value minus 10 and may go negative. Dexterity subtracts 10
// for attack and 12 for defense, strength 14, and these stop at 0; the defense and strength rows
// also show a cap of 1000. The carried weight is twice the strength, with 10 more at 11 and 20
// more at 5000. INT_MIN must stay INT_MIN, where plain 32-bit arithmetic would overflow.
TEST(RulesDerived, AbilityBonuses)
{
    typedef int (*Bonus)(int);
    struct SCase
    {
        Bonus fnBonus;
        int iValue, iResult;
    } kCases[] = {
        {CDataBase_Rules::GetIntelligenceBonus, 15, 5},
        {CDataBase_Rules::GetIntelligenceBonus, 3, -7},
        {CDataBase_Rules::GetVitalityBonus, 4, -6},
        {CDataBase_Rules::GetDexterityAttackBonus, 25, 15},
        {CDataBase_Rules::GetDexterityAttackBonus, 5, 0},
        {CDataBase_Rules::GetDexterityDefenseBonus, 11, 0},
        {CDataBase_Rules::GetDexterityDefenseBonus, 20, 8},
        {CDataBase_Rules::GetDexterityDefenseBonus, 5000, 1000},
        {CDataBase_Rules::GetStrengthBonus, 30, 16},
        {CDataBase_Rules::GetStrengthBonus, 13, 0},
        {CDataBase_Rules::GetStrengthBonus, INT_MAX, 1000},
        {CDataBase_Rules::GetStrengthMaxWeight, 9, 18},
        {CDataBase_Rules::GetStrengthMaxWeight, 10, 20},
        {CDataBase_Rules::GetStrengthMaxWeight, 11, 32},
        {CDataBase_Rules::GetStrengthMaxWeight, 5000, 10020},
        {CDataBase_Rules::GetStrengthMaxWeight, 0, 0},
        {CDataBase_Rules::GetStrengthMaxWeight, -3, -6},
        {CDataBase_Rules::GetStrengthMaxWeight, INT_MIN, INT_MIN},
        {CDataBase_Rules::GetIntelligenceBonus, INT_MIN, INT_MIN},
    };
    for (const SCase& k : kCases)
        EXPECT_EQ(k.iResult, k.fnBonus(k.iValue)) << k.iValue;
}

namespace
{
// A record carrying items of weights 2.5 (category 23, variation 0) and 4.0
// (variation 1) in the rules its world gives.
class CLoadFixture
{
public:
    // The world keeps a pointer to this object's own rules, so a copied fixture would still point
    // into the first one. Build a new one for each case.
    CLoadFixture() : lpRecord(new CDataBase_CreatureData)
    {
        // The categories must exist before index 23 is used below.
        FillEmptyCategories(kRules);
        // The order of these two calls fixes the variation numbers: the first becomes 0 (2.5), the
        // second 1 (4.0).
        AddVariation(*kRules.GetBasicItemTemplate()[23], 0, 10)->fWeight = 2.5f;
        AddVariation(*kRules.GetBasicItemTemplate()[23], 0, 10)->fWeight = 4.0f;
        kWorld.lpRules = &kRules;
        // The weight functions are static and take only the record, so this pointer is their one
        // way to the item weights.
        lpRecord->lpWorld = FakeWorld();
    }
    void Carry(unsigned long dwSlot, unsigned short wTemplate, unsigned short wVariation, unsigned short wCount,
               unsigned long dwFlags = 0)
    {
        CDataBase_ItemInstance& k = lpRecord->kItems[dwSlot];
        k.wItemTemplate = wTemplate;
        k.wVariation = wVariation;
        k.wNumItems = wCount;
        k.dwFlags = dwFlags;
    }

    // Members are destroyed from the last to the first, so the record goes before the world and
    // the world before the rules it points to. Keep this order.
    CDataBase_Rules kRules;
    CRecordingWorld kWorld;
    std::unique_ptr<CDataBase_CreatureData> lpRecord;
};
} // namespace

// Only the first two items count: 4 x 2.5 + 1 x 4.0 = 14. Each of the others is skipped without an
// error and without ending the sum.
TEST(RulesDerived, ItemsWeightCountsCarriedExistingItemsTimesTheirStack)
{
    CLoadFixture k;
    k.Carry(0, 23, 0, 4);                                      // 10
    k.Carry(1049, 23, 1, 1);                                   // 4
    // Counted by mistake, this stack would add 3 x 4.0 = 12.
    k.Carry(5, 23, 1, 3, CDataBase_ItemInstance::Flag_Recipe); // a recipe: nothing
    k.Carry(6, 23, 7, 3);                                      // no such variation
    k.Carry(7, 500, 0, 3);                                     // no such template
    k.lpRecord->kActiveItems[3].wItemTemplate = 23;            // equipped: not carried
    k.lpRecord->kActiveItems[3].wVariation = 1;
    EXPECT_FLOAT_EQ(14.0f, CDataBase_Rules::GetItemsWeight(*k.lpRecord));
    // Without rules (no world) the weight is 0.
    k.lpRecord->lpWorld = nullptr;
    EXPECT_FLOAT_EQ(0.0f, CDataBase_Rules::GetItemsWeight(*k.lpRecord));
}

// Below half of the capacity there is no slowdown, from exactly half on the factor is 0.95, and at
// full load it reaches its lowest value, 0.75. It falls in steps, not along a line: 10 of 18 is
// about 56 percent and still gives 0.95. With a capacity of 0 or less, any load gives 0.75 and no
// load gives 1, so nothing is divided by zero.
TEST(RulesDerived, WeightSpeedModifierByLoad)
{
    // Strength 10 carries 20; weights in steps of 2.5 from a stack.
    struct SCase
    {
        int iStrength;
        unsigned short wCount; // of the 2.5 item
        float fFactor;
    } kCases[] = {
        {10, 0, 1.0f}, {10, 3, 1.0f},  {10, 4, 0.95f},                 // 10 of 20: exactly half
        {10, 5, 0.9f}, {10, 6, 0.85f}, {10, 40, 0.75f},                // 13 and 15 of 20; 100 clamped to 20
        {9, 4, 0.95f},                                                 // 10 of 18
        {0, 1, 0.75f}, {0, 0, 1.0f},   {-5, 1, 0.75f},  {-5, 0, 1.0f}, // no capacity
    };
    for (const SCase& c : kCases)
    {
        // A new fixture per row, because a row with count 0 places no item and would otherwise
        // keep the stack of the row before.
        CLoadFixture k;
        k.lpRecord->iStrength = c.iStrength;
        if (c.wCount)
            k.Carry(0, 23, 0, c.wCount);
        EXPECT_FLOAT_EQ(c.fFactor, CDataBase_Rules::GetWeightSpeedModifier(*k.lpRecord))
            << c.iStrength << " " << c.wCount;
    }
}

// Both hands, active slots 7 and 8, must hold a category from 7 to 17. The rows with 6 and 18 sit
// just outside that range, and 0xFFFF names no category.
TEST(RulesDerived, DualWieldNeedsTwoWeapons)
{
    struct SCase
    {
        unsigned short wFirst, wSecond;
        int bDual;
    } kCases[] = {{7, 8, 1}, {17, 7, 1},     {16, 17, 1},    {7, 18, 0},
                  {6, 7, 0}, {7, 0xFFFF, 0}, {0xFFFF, 7, 0}, {36, 36, 0}};
    // One record can serve every row, since both slots are overwritten each time.
    std::unique_ptr<CDataBase_CreatureData> lpRecord(new CDataBase_CreatureData);
    for (const SCase& k : kCases)
    {
        lpRecord->kActiveItems[7].wItemTemplate = k.wFirst;
        lpRecord->kActiveItems[8].wItemTemplate = k.wSecond;
        EXPECT_EQ(k.bDual, CDataBase_Rules::IsUsingDualWield(*lpRecord)) << k.wFirst << " " << k.wSecond;
    }
}

// A hundred copper make one silver and a hundred silver one gold: 123456 gives 12, 34 and 56. Gold
// is not limited to two digits, as the largest 32-bit amount shows.
TEST(RulesDerived, ConvertMoney)
{
    struct SCase
    {
        unsigned long dwAmount, dwGold, dwSilver, dwCopper;
    } kCases[] = {{123456, 12, 34, 56}, {0, 0, 0, 0}, {99, 0, 0, 99}, {10000, 1, 0, 0}, {4294967295u, 429496, 72, 95}};
    for (const SCase& k : kCases)
    {
        // Starting from 7 shows that all three outputs are written, even when the result is 0.
        unsigned long g = 7, s = 7, c = 7;
        EXPECT_EQ(Res_Ok, CDataBase_Rules::ConvertMoney(k.dwAmount, g, s, c));
        EXPECT_EQ(k.dwGold, g);
        EXPECT_EQ(k.dwSilver, s);
        EXPECT_EQ(k.dwCopper, c);
    }
}

TEST(RulesDerived, WeaponAndFamilyTables)
{
    // Skill numbers for categories 7 to 17, indexed by category minus 7. They do not follow the
    // category order: category 8 has skill 3, category 14 has skill 10.
    const int kSkills[] = {0, 3, 1, 4, 2, 5, 6, 10, 9, 8, 7};
    for (unsigned long c = 0; c < 37; ++c)
    {
        const bool bWeapon = c >= 7 && c <= 17;
        EXPECT_EQ(bWeapon ? kSkills[c - 7] : -1, CDataBase_Rules::GetWeaponSkill(c)) << c;
        // Categories 15 to 17 double the damage of a critical hit; all others give 1.5, even those
        // that are no weapons.
        EXPECT_FLOAT_EQ(c >= 15 && c <= 17 ? 2.0f : 1.5f, CDataBase_Rules::GetCriticalMultiplier(c)) << c;
    }
    EXPECT_EQ(-1, CDataBase_Rules::GetWeaponSkill(0xFFFF));
    // Families 0 to 7 map to skills 11 to 18, directly after the weapon skills 0 to 10. A family
    // on either side of the range gives -1.
    for (int f = -1; f <= 8; ++f)
        EXPECT_EQ(f >= 0 && f <= 7 ? 11 + f : -1, CDataBase_Rules::GetLoreSkill(f)) << f;
    // The kinds and their percentages against families.
    EXPECT_EQ(CDataBase_Rules::WeaponKind_Slashing, CDataBase_Rules::GetWeaponKind(17));
    EXPECT_EQ(CDataBase_Rules::WeaponKind_Bashing, CDataBase_Rules::GetWeaponKind(15));
    EXPECT_EQ(CDataBase_Rules::WeaponKind_Piercing, CDataBase_Rules::GetWeaponKind(14));
    EXPECT_EQ(CDataBase_Rules::WeaponKind_None, CDataBase_Rules::GetWeaponKind(18));
    struct SCase
    {
        int iFamily, iSlashing, iBashing, iPiercing;
    } kCases[] = {{0, 100, 100, 100}, {1, 90, 90, 120}, {2, 80, 120, 80},   {4, 110, 110, 70},
                  {6, 110, 110, 70},  {7, 90, 120, 90}, {8, 100, 100, 100}, {-1, 100, 100, 100}};
    for (const SCase& k : kCases)
    {
        EXPECT_EQ(k.iSlashing,
                  CDataBase_Rules::GetWeaponKindPercentage(CDataBase_Rules::WeaponKind_Slashing, k.iFamily));
        EXPECT_EQ(k.iBashing, CDataBase_Rules::GetWeaponKindPercentage(CDataBase_Rules::WeaponKind_Bashing, k.iFamily));
        EXPECT_EQ(k.iPiercing,
                  CDataBase_Rules::GetWeaponKindPercentage(CDataBase_Rules::WeaponKind_Piercing, k.iFamily));
    }
    // Family 2 changes the percentage of each real kind (80, 120, 80), so 100 here proves that no
    // kind means no adjustment.
    EXPECT_EQ(100, CDataBase_Rules::GetWeaponKindPercentage(CDataBase_Rules::WeaponKind_None, 2));
}

// The need is the level times 2000, scaled by the setting: 1600, 2000, 3000 and 4000 per level for
// 0 to 3, and 2000 again for 4. At level 0 the scaled settings give at least 1, while the unscaled
// ones give 0.
TEST(RulesDerived, ExperienceForALevelUnderEverySetting)
{
    struct SCase
    {
        unsigned long dwSetting, dwLevel, dwExperience;
    } kCases[] = {
        {0, 0, 1},
        {1, 0, 0},
        {2, 0, 1},
        {3, 0, 1},
        {4, 0, 0},
        {0, 10, 16000},
        {1, 10, 20000},
        {2, 10, 30000},
        {3, 10, 40000},
        {4, 10, 20000},
        // Unsigned 32-bit arithmetic: 3,000,000 x 2000 wraps to 1705032704.
        {1, 3000000, 1705032704u},
    };
    for (const SCase& k : kCases)
    {
        CDataBase_PlayerData kPlayer;
        kPlayer.SetExperienceForLevelUp(k.dwSetting);
        EXPECT_EQ(k.dwExperience, CDataBase_Rules::GetExpForLevel(k.dwLevel, kPlayer))
            << k.dwSetting << " " << k.dwLevel;
    }
}
