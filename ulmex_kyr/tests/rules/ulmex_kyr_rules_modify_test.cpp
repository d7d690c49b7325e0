// The modified copy of a creature's record: the start of the copy, the
// equipped items (curses, charges, relics, identification, racial and
// special modifiers, the target's family), the template's item switch, the
// entity's effects by group, the effect types, the finishing steps, and one
// whole modification against a hand computation.
#include "ulmex_kyr_test_combat.h"

#include "core_test_log.h"

#include <gtest/gtest.h>

using namespace kyrtest;

namespace
{
typedef CDataBase_ItemTemplate_Modifier CModifier;

// Plain values the hand computations start from: level 10, abilities 10
// (no bonuses), no damage, armour, defence or resistances.
void Plain(CDataBase_CreatureData& k)
{
    // Sets only the fields named here; attack, health, mana and skills keep what the record held,
    // so a test that compares those sets them itself.
    k.iLevel = 10;
    k.iStrength = k.iDexterity = k.iVitality = k.iIntelligence = k.iCharisma = 10;
    k.iMinDamage = k.iMaxDamage = k.iArmor = k.iDefense = 0;
    for (int& i : k.iResistances)
        i = 0;
    k.iFamily = 0;
}

// What Apply added to a started copy.
struct SDelta
{
    // The differences are taken before the finishing step, so they are raw sums without clamps,
    // ability bonuses or skill bonuses, and may be negative.
    int iArmor, iDefense, iMin, iMax, iAttack, iStrength;
    int iResistances[7];
};

// Fresh rules and one hero for each case. A case changes the hero's record, items or effects, then
// either calls Apply and checks the difference, or runs the begin and end steps itself. Nothing
// carries over between cases, because each loop pass builds a new fixture.
class CModifyFixture
{
public:
    CModifyFixture()
    {
        // Level 10 and abilities of 10 give no bonuses, so whatever a case finds beyond the base
        // values comes from what the case itself added.
        Plain(kHero.Record());
        // Category 5 (rings), variation 0: armour 3, defence 2, resistances
        // 1 ... 7. Relics (36): variations 0 ... 4 without values.
        kRules.AddVariation(5, 3, 2, 1);
        // Five calls make variations 0 to 4, the highest number a case uses as a relic index. They
        // carry no values, so an equipped relic changes the result only through the count it adds
        // to a matching item.
        for (int i = 0; i < 5; ++i)
            kRules.AddVariation(36);
        kRules.AddVariation(7); // a sword without values
        kRules.AddVariation(8);
    }
    // A ring in slot 5 with instance armour 5, defence 1, damage 2-4.
    CDataBase_ItemInstance& Ring(unsigned long dwSlot = 5)
    {
        // The reference is to the equipped item in the hero's record, so a case can go on changing
        // flags, charges or relic index after the call. Together with the template's armour 3 and
        // defence 2, one counted ring gives armour 8, defence 3 and damage 2-4.
        CDataBase_ItemInstance& k = kHero.Equip(dwSlot, 5, 0);
        k.wArmor = 5;
        k.wDefense = 1;
        k.wMinDamage = 2;
        k.wMaxDamage = 4;
        return k;
    }
    // Runs the first two steps of a modification and returns only what the second one added. A
    // null target means that values against a family cannot apply.
    SDelta Apply(CDataBase_CreatureData* lpTarget = nullptr)
    {
        std::unique_ptr<CDataBase_CreatureData> lpCopy = NewRecord();
        kRules.kRules.BeginCreatureDataModification(kHero.Entity(), *lpCopy);
        // The snapshot must come after the begin step, which fills in level and base attack. At
        // level 10 the attack starts at 50 + 2 x 10 = 70, and without the snapshot that would be
        // counted as an item's doing.
        const CDataBase_CreatureData kStart = *lpCopy;
        EXPECT_EQ(Res_Ok, kRules.kRules.ApplyDynamicEntityEffectsToCreatureData(kHero.Entity(), *lpCopy, lpTarget));
        // The braces fill the six single values in the order of the struct's fields; the
        // resistances start at 0 and are filled by the loop below. Reordering the fields without
        // this list would mix up the results.
        SDelta d = {lpCopy->iArmor - kStart.iArmor,         lpCopy->iDefense - kStart.iDefense,
                    lpCopy->iMinDamage - kStart.iMinDamage, lpCopy->iMaxDamage - kStart.iMaxDamage,
                    lpCopy->iAttack - kStart.iAttack,       lpCopy->iStrength - kStart.iStrength};
        for (int i = 0; i < 7; ++i)
            d.iResistances[i] = lpCopy->iResistances[i] - kStart.iResistances[i];
        return d;
    }

    CCombatRules kRules;
    CTestCreature kHero;
};

// Here n is how often the ring counts: 0 when it is ignored, 1 when it is worn alone, and one more
// for each matching relic. For n = 3 the armour is 24, the defence 9, the damage 6-12 and the
// resistances 3, 6 ... 21.
void ExpectRing(const SDelta& d, int n, const char* lpWhat)
{
    EXPECT_EQ(8 * n, d.iArmor) << lpWhat;
    EXPECT_EQ(3 * n, d.iDefense) << lpWhat;
    EXPECT_EQ(2 * n, d.iMin) << lpWhat;
    EXPECT_EQ(4 * n, d.iMax) << lpWhat;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ((1 + i) * n, d.iResistances[i]) << lpWhat << " resistance " << i;
}
} // namespace

TEST(RulesModify, BeginStartsTheCopy)
{
    CCombatRules kRules;
    CTestCreature kHero;
    kHero.Record().iLevel = 12;
    kHero.Record().iResistances[1] = 40;
    kHero.Record().cSkills[3] = 9;
    std::unique_ptr<CDataBase_CreatureData> lpCopy = NewRecord();
    // A value that differs from the record's 40 and from 0 shows which of three things happened to
    // a resistance: copied, cleared or left alone.
    for (int& i : lpCopy->iResistances)
        i = 6;
    {
        logtest::CScratchLog kLog(L"rules_modify_begin.htm");
        EXPECT_EQ(Res_Ok, kRules.kRules.BeginCreatureDataModification(kHero.Entity(), *lpCopy));
        // The second call shows that beginning again restarts the copy instead of adding to it:
        // the attack below is still 74, not 98.
        EXPECT_EQ(Res_Ok, kRules.kRules.BeginCreatureDataModification(kHero.Entity(), *lpCopy));
        // Once per process: this test may not be the first to begin a copy.
        const std::wstring kText = kLog.Text();
        const std::wstring kLine =
            L"creature data size = " + std::to_wstring(sizeof(CDataBase_CreatureData)) + L" bytes";
        const size_t dwAt = kText.find(L"creature data size = ");
        // If the line was written during this test, it must name the right size and appear once,
        // although the begin step ran twice. If an earlier test already caused it, there is
        // nothing to check.
        if (dwAt != std::wstring::npos)
        {
            EXPECT_NE(std::wstring::npos, kText.find(kLine));
            EXPECT_EQ(std::wstring::npos, kText.find(L"creature data size = ", dwAt + 1));
        }
    }
    EXPECT_EQ(12, lpCopy->iLevel);
    // The base attack is 50 plus twice the level, here 50 + 2 x 12 = 74.
    EXPECT_EQ(50 + 24, lpCopy->iAttack);
    // Only the first resistance is cleared by the begin step; the next one keeps the copy's own 6.
    // Callers therefore have to set the others before they begin.
    EXPECT_EQ(0, lpCopy->iResistances[0]);
    EXPECT_EQ(6, lpCopy->iResistances[1]); // the copy's own, not the record's
    // The record's skill of 9 does not reach the copy, so later steps have to read skills from the
    // entity's own record.
    EXPECT_EQ(0, lpCopy->cSkills[3]);

    // No entity or no record: an error, the copy untouched.
    lpCopy->iAttack = -7;
    EXPECT_EQ(Res_Error, kRules.kRules.BeginCreatureDataModification(nullptr, *lpCopy));
    // The entity still exists but has no record, and now all three steps have to refuse it. The
    // attack of -7 is a marker that any write by the begin step would replace.
    kHero.RemoveRecord();
    EXPECT_EQ(Res_Error, kRules.kRules.BeginCreatureDataModification(kHero.Entity(), *lpCopy));
    EXPECT_EQ(Res_Error, kRules.kRules.ApplyDynamicEntityEffectsToCreatureData(kHero.Entity(), *lpCopy, nullptr));
    EXPECT_EQ(Res_Error, kRules.kRules.EndCreatureDataModification(kHero.Entity(), *lpCopy, *kRules.lpPlayer));
    EXPECT_EQ(-7, lpCopy->iAttack);
}

TEST(RulesModify, WhichItemsCountAndHowOften)
{
    struct SCase
    {
        const char* lpWhat;
        // Lambdas without captures convert to plain function pointers, so a case can reach only
        // the fixture it is handed.
        void (*fnSet)(CModifyFixture&);
        int n;
    } kCases[] = {
        {"a ring", [](CModifyFixture& k) { k.Ring(); }, 1},
        {"a cursed ring", [](CModifyFixture& k) { k.Ring().dwFlags = CDataBase_ItemInstance::Flag_ItemCursed; }, 0},
        {"charge 0 of 300", [](CModifyFixture& k) { k.Ring().dwMaxCharge = 300; }, 0},
        {"charge 1 of 300",
         [](CModifyFixture& k) {
             // The charge works as a switch, not a scale: 1 of 300 counts as fully as a ring that
             // needs no charge.
             CDataBase_ItemInstance& r = k.Ring();
             r.dwMaxCharge = 300;
             r.dwCharge = 1;
         },
         1},
        {"no maximum charge", [](CModifyFixture& k) { k.Ring().dwCharge = 0; }, 1},
        {"no such variation", [](CModifyFixture& k) { k.Ring().wVariation = 9; }, 0},
        {"no such template", [](CModifyFixture& k) { k.Ring().wItemTemplate = 700; }, 0},
        {"two relics of its index",
         [](CModifyFixture& k) {
             // The relic's variation is what is compared with the item's relic index. Both relics
             // are variation 4, so the ring counts 1 + 2 = 3 times.
             k.Ring().dwRelicIndex = 4;
             k.kHero.Equip(16, 36, 4);
             k.kHero.Equip(17, 36, 4);
         },
         3},
        {"relics of another index",
         [](CModifyFixture& k) {
             // Relics of variation 4 do not match index 3, and the ring still counts once by
             // itself.
             k.Ring().dwRelicIndex = 3;
             k.kHero.Equip(16, 36, 4);
             k.kHero.Equip(19, 36, 4);
         },
         1},
        {"a relic outside the relic slots",
         [](CModifyFixture& k) {
             // The index matches, but slot 15 lies just below the relic slots, so the relic adds
             // nothing.
             k.Ring().dwRelicIndex = 4;
             k.kHero.Equip(15, 36, 4);
         },
         1},
        {"two rings",
         [](CModifyFixture& k) {
             // Different slots add up separately: 8 + 8 armour equals a count of 2, here without
             // any relic.
             k.Ring(5);
             k.Ring(6);
         },
         2},
    };
    for (const SCase& c : kCases)
    {
        CModifyFixture k;
        c.fnSet(k);
        ExpectRing(k.Apply(), c.n, c.lpWhat);
    }
}

TEST(RulesModify, ActiveRelics)
{
    CCombatRules kRules;
    CTestCreature kHero;
    // Without a record the count is 0 rather than an error.
    EXPECT_EQ(0u, kRules.kRules.GetNumberOfActiveRelics(nullptr, 4));
    kHero.Equip(15, 36, 4);
    kHero.Equip(16, 36, 4);
    kHero.Equip(18, 36, 2);
    kHero.Equip(19, 35, 4); // a bag, not a relic
    // Of the two relics of variation 4 only the one in slot 16 counts; slot 15 is outside the
    // range, and the item in slot 19 has the right variation but the wrong category.
    EXPECT_EQ(1u, kRules.kRules.GetNumberOfActiveRelics(&kHero.Record(), 4));
    EXPECT_EQ(1u, kRules.kRules.GetNumberOfActiveRelics(&kHero.Record(), 2));
    kHero.Equip(17, 36, 4);
    // Replaces the bag, so slots 16, 17 and 19 now hold matching relics, while slot 18 still holds
    // one of variation 2.
    kHero.Equip(19, 36, 4);
    EXPECT_EQ(3u, kRules.kRules.GetNumberOfActiveRelics(&kHero.Record(), 4));
    // No relic of variation 0 is worn, and empty slots must not be mistaken for one.
    EXPECT_EQ(0u, kRules.kRules.GetNumberOfActiveRelics(&kHero.Record(), 0));
}

namespace
{
// A racial material and a special modifier on the ring (both number 0).
void AddModifiers(CModifyFixture& k)
{
    // The racial values are chosen so that they stand out in the sums: they are added once,
    // however many relics match.
    CModifier* m = AddModifier(k.kRules.kRules.GetRacialMaterialItemTemplate(), {5});
    m->iValues[CModifier::Value_Armor] = 10;
    m->iValues[CModifier::Value_Defense] = 20;
    m->iValues[CModifier::Value_Attack] = 30;
    m->iValues[CModifier::Value_Damage] = 10; // 7 to the minimum
    CModifier* s = AddModifier(k.kRules.kRules.GetSpecialItemTemplate(), {5});
    s->iValues[CModifier::Value_Armor] = 1;
    s->iValues[CModifier::Value_Defense] = 2;
    s->iValues[CModifier::Value_Attack] = 3;
    // Unlike the racial damage, this goes in full to both ends: with one relic, 4 x 2 = 8 to the
    // minimum and 8 to the maximum.
    s->iValues[CModifier::Value_Damage] = 4;
    s->iValues[CModifier::Value_Strength] = 5;
    // The seven resistance values follow each other from cold on, in the same order as the
    // record's array, so one index serves both. They run from 10 to 70.
    for (int i = 0; i < 7; ++i)
        s->iValues[CModifier::Value_ColdResistance + i] = 10 * (i + 1);
    // The values against a family are indexed by the family's number, so + 2 makes all four apply
    // to targets of family 2 alone. They are multiplied by the relic count as well: 100 becomes
    // 200 attack.
    s->iValues[CModifier::Value_AttackVs + 2] = 100;
    s->iValues[CModifier::Value_ArmorVs + 2] = 200;
    s->iValues[CModifier::Value_DefenseVs + 2] = 300;
    s->iValues[CModifier::Value_DamageVs + 2] = 400;
    CDataBase_ItemInstance& r = k.Ring();
    r.wRaceMaterialTemplate = 0;
    r.wSpecialModifierTemplate = 0;
    // One relic of its index: n = 2 for everything but the racial material.
    r.dwRelicIndex = 1;
    k.kHero.Equip(18, 36, 1);
}
} // namespace

TEST(RulesModify, IdentifiedItemsAddTheirModifiersByTheTargetsFamily)
{
    struct SCase
    {
        const char* lpWhat;
        bool bIdentified;
        // Also written into the target record below, but for -2 that record is not passed on and a
        // null pointer goes in its place.
        int iTargetFamily; // -2: no target
        // Its resistances stay empty and are not compared; the loop at the end of each case works
        // them out, since they do not depend on the target.
        SDelta kExpected;
    } kCases[] = {
        // ring x 2, racial x 1, special x 2
        {"no target", true, -2, {16 + 10 + 2, 6 + 20 + 4, 4 + 7 + 8, 8 + 10 + 8, 30 + 6, 10, {}}},
        {"target of another family", true, 5, {16 + 10 + 2, 6 + 20 + 4, 4 + 7 + 8, 8 + 10 + 8, 30 + 6, 10, {}}},
        {"target of family 2",
         true,
         2,
         {16 + 10 + 2 + 400, 6 + 20 + 4 + 600, 4 + 7 + 8 + 800, 8 + 10 + 8 + 800, 30 + 6 + 200, 10, {}}},
        {"unidentified", false, 2, {16, 6, 4, 8, 0, 0, {}}},
    };
    for (const SCase& c : kCases)
    {
        CModifyFixture k;
        AddModifiers(k);
        // Runs after AddModifiers, which equips the ring in slot 5. The ring's own values and its
        // relic still count when it is unidentified (armour 8 x 2 = 16), but racial, special and
        // family values all drop out, even though the target is of family 2.
        if (!c.bIdentified)
            k.kHero.Record().kActiveItems[5].dwFlags = CDataBase_ItemInstance::Flag_NotIdentified;
        std::unique_ptr<CDataBase_CreatureData> lpTarget = NewRecord();
        lpTarget->iFamily = c.iTargetFamily;
        const SDelta d = k.Apply(c.iTargetFamily == -2 ? nullptr : lpTarget.get());
        EXPECT_EQ(c.kExpected.iArmor, d.iArmor) << c.lpWhat;
        EXPECT_EQ(c.kExpected.iDefense, d.iDefense) << c.lpWhat;
        EXPECT_EQ(c.kExpected.iMin, d.iMin) << c.lpWhat;
        EXPECT_EQ(c.kExpected.iMax, d.iMax) << c.lpWhat;
        EXPECT_EQ(c.kExpected.iAttack, d.iAttack) << c.lpWhat;
        EXPECT_EQ(c.kExpected.iStrength, d.iStrength) << c.lpWhat;
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(2 * (1 + i) + (c.bIdentified ? 20 * (i + 1) : 0), d.iResistances[i]) << c.lpWhat << i;
    }
}

TEST(RulesModify, TemplatesWithoutItemModifiersIgnoreItemsButNotEffects)
{
    // Lives outside the loop, so it outlasts each fixture whose hero is given one of its
    // templates.
    CTestTemplates kTemplates;
    for (int bUse : {0, 1})
    {
        CModifyFixture k;
        k.Ring();
        // The effect's 100 and the ring's 8 cannot be confused: 108 means both counted, 100 means
        // the effect alone.
        k.kHero.AddEffect(9 /* modify_armor */, 100);
        k.kHero.SetTemplate(kTemplates.UsingItems(bUse));
        const SDelta d = k.Apply();
        EXPECT_EQ(100 + (bUse ? 8 : 0), d.iArmor) << bUse;
        EXPECT_EQ(bUse ? 4 : 0, d.iMax) << bUse;
    }
}

TEST(RulesModify, EffectsLimitedToAGroup)
{
    struct SCase
    {
        int iGroup; // -2: no AI
        // The effects give 1, 10 and 100, so each digit of the sum tells whether one of them
        // applied. Group 3 gets 1 + 10 = 11, group 2 only 1; a creature without AI is treated like
        // group 0 and gets 1 + 100.
        int iStrength;
    } kCases[] = {{3, 11}, {2, 1}, {-2, 101}, {0, 101}};
    for (const SCase& c : kCases)
    {
        CModifyFixture k;
        if (c.iGroup != -2)
            k.kHero.SetAIGroup(c.iGroup);
        k.kHero.AddEffect(2, 1); // everyone's
        CDataBase_Effect& kGroup3 = k.kHero.AddEffect(2, 10);
        kGroup3.dwFlags = CDataBase_Effect::Flag_AffectsGroup;
        kGroup3.dwAIGroup = 3;
        CDataBase_Effect& kGroup0 = k.kHero.AddEffect(2, 100);
        // The radius flag beside the group flag does not lift the limit: groups 2 and 3 still do
        // not get this 100.
        kGroup0.dwFlags = CDataBase_Effect::Flag_AffectsGroup | CDataBase_Effect::Flag_AffectsRadius;
        kGroup0.dwAIGroup = 0;
        EXPECT_EQ(c.iStrength, k.Apply().iStrength) << c.iGroup;
    }
}

TEST(RulesModify, EffectTypesOnTheCopy)
{
    CCombatRules kRules;
    std::unique_ptr<CDataBase_CreatureData> lpCopy = NewRecord();
    // Plain leaves attack, health and mana alone, so they are set below to known values before the
    // sums are checked.
    Plain(*lpCopy);
    lpCopy->iAttack = 0;
    lpCopy->iHealth = 30;
    lpCopy->iMana = 20;
    CDataBase_Effect kEffect;
    // Every type once: the listed ones add, the others change nothing.
    for (unsigned long t = 0; t < 39; t += 6)
    {
        for (unsigned long i = 0; i < 6; ++i)
            kEffect.kSubEffects[i] = {t + i < 39 ? t + i : CDataBase_Effect::NoSubEffect, static_cast<int>(t + i + 1),
                                      0, 2};
        EXPECT_EQ(Res_Ok, kRules.kRules.ApplyEffectToCreatureData(*lpCopy, &kEffect));
    }
    // A null effect is accepted as nothing to do, unlike a null entity in the begin step, which is
    // an error.
    EXPECT_EQ(Res_Ok, kRules.kRules.ApplyEffectToCreatureData(*lpCopy, nullptr));
    EXPECT_EQ(10 + 3, lpCopy->iStrength);
    EXPECT_EQ(10 + 4, lpCopy->iDexterity);
    EXPECT_EQ(10 + 5, lpCopy->iVitality);
    EXPECT_EQ(10 + 6, lpCopy->iCharisma);
    EXPECT_EQ(10 + 7, lpCopy->iIntelligence);
    EXPECT_EQ(8, lpCopy->iAttack);
    // A single type, number 8, raises both ends of the damage by its 9.
    EXPECT_EQ(9, lpCopy->iMinDamage);
    EXPECT_EQ(9, lpCopy->iMaxDamage);
    EXPECT_EQ(10, lpCopy->iArmor);
    EXPECT_EQ(11, lpCopy->iDefense);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(12 + i, lpCopy->iResistances[i]) << i;
    // Health and mana are not touched by any of the types, so 30 and 20 remain.
    EXPECT_EQ(30, lpCopy->iHealth);
    EXPECT_EQ(20, lpCopy->iMana);
}

TEST(RulesModify, EndAddsSkillsAndAbilitiesAndClamps)
{
    struct SCase
    {
        const char* lpWhat;
        // The second argument is the copy itself, for values that the begin step does not take
        // from the record, such as the resistances after the first.
        void (*fnSet)(CModifyFixture&, CDataBase_CreatureData&);
        void (*fnCheck)(const CDataBase_CreatureData&);
    } kCases[] = {
        {"strength 40 is 30 before its bonus of 16",
         [](CModifyFixture& k, CDataBase_CreatureData&) { k.kHero.Record().iStrength = 40; },
         [](const CDataBase_CreatureData& c) {
             // The clamp comes first and the bonus is taken from the clamped 30, then added to
             // both ends of a damage that starts at 0.
             EXPECT_EQ(30, c.iStrength);
             EXPECT_EQ(16, c.iMinDamage);
             EXPECT_EQ(16, c.iMaxDamage);
         }},
        {"damage floors of 1 and 4",
         [](CModifyFixture& k, CDataBase_CreatureData&) {
             k.kHero.Record().iMinDamage = -5;
             k.kHero.Record().iMaxDamage = 2;
         },
         [](const CDataBase_CreatureData& c) {
             // Strength 10 gives no bonus, so these are the bare floors: -5 becomes 1 and 2
             // becomes 4.
             EXPECT_EQ(1, c.iMinDamage);
             EXPECT_EQ(4, c.iMaxDamage);
         }},
        {"abilities clamped to 1 ... 30",
         [](CModifyFixture& k, CDataBase_CreatureData&) {
             CDataBase_CreatureData& r = k.kHero.Record();
             r.iDexterity = -4;
             r.iVitality = 31;
             r.iIntelligence = 0;
             r.iCharisma = 1000;
         },
         [](const CDataBase_CreatureData& c) {
             EXPECT_EQ(1, c.iDexterity);
             EXPECT_EQ(30, c.iVitality);
             EXPECT_EQ(1, c.iIntelligence);
             EXPECT_EQ(30, c.iCharisma);
         }},
        {"dexterity 20", [](CModifyFixture& k, CDataBase_CreatureData&) { k.kHero.Record().iDexterity = 20; },
         [](const CDataBase_CreatureData& c) {
             EXPECT_EQ(50 + 20 + 10, c.iAttack);
             EXPECT_EQ(8, c.iDefense);
         }},
        {"tolerance skills",
         [](CModifyFixture& k, CDataBase_CreatureData&) {
             // Skills 29 to 35 belong to resistances 0 to 6 in order, and each point is worth 2:
             // skill 35 at 7 points gives 14.
             for (int i = 0; i < 7; ++i)
                 k.kHero.Record().cSkills[29 + i] = static_cast<unsigned char>(i + 1);
         },
         [](const CDataBase_CreatureData& c) {
             for (int i = 0; i < 7; ++i)
                 EXPECT_EQ(2 * (i + 1), c.iResistances[i]) << i;
         }},
        {"curse type 0 takes every resistance",
         [](CModifyFixture& k, CDataBase_CreatureData& c) {
             // Every resistance would otherwise end at 10 or more, and number 3 at 80. The curse
             // has to act after the tolerance skills, and the finishing step finds it on the
             // equipped item itself, as no items are applied here.
             for (int i = 0; i < 7; ++i)
                 k.kHero.Record().cSkills[29 + i] = 5;
             c.iResistances[3] = 70;
             CDataBase_ItemInstance& r = k.Ring();
             r.dwFlags = CDataBase_ItemInstance::Flag_ItemCursed;
             r.dwCurseType = 0;
         },
         [](const CDataBase_CreatureData& c) {
             for (int i = 0; i < 7; ++i)
                 EXPECT_EQ(0, c.iResistances[i]) << i;
         }},
        {"the weapon skill of the weapon",
         [](CModifyFixture& k, CDataBase_CreatureData&) {
             // Category 8 in slot 7 uses skill 3. Its 5 points give twice that to attack and once
             // to the maximum damage, and 0 + 5 lies above the floor of 4.
             k.kHero.Equip(7, 8, 0);
             k.kHero.Record().cSkills[3] = 5;
         },
         [](const CDataBase_CreatureData& c) {
             EXPECT_EQ(50 + 20 + 10, c.iAttack);
             EXPECT_EQ(5, c.iMaxDamage);
         }},
        {"a cursed weapon gives no skill bonus",
         [](CModifyFixture& k, CDataBase_CreatureData&) {
             k.kHero.Equip(7, 8, 0).dwFlags = CDataBase_ItemInstance::Flag_ItemCursed;
             k.kHero.Record().cSkills[3] = 5;
         },
         [](const CDataBase_CreatureData& c) {
             EXPECT_EQ(50 + 20, c.iAttack);
             // Without the bonus the maximum is 0, which the floor raises to 4.
             EXPECT_EQ(4, c.iMaxDamage);
         }},
        {"no weapon in slot 7",
         [](CModifyFixture& k, CDataBase_CreatureData&) {
             // Category 18 is no weapon, so skill 0 must not be taken as a fallback, even though
             // it has points.
             k.kHero.Equip(7, 18, 0);
             k.kHero.Record().cSkills[0] = 5;
         },
         [](const CDataBase_CreatureData& c) { EXPECT_EQ(50 + 20, c.iAttack); }},
        {"armour and resistances at least 0",
         [](CModifyFixture& k, CDataBase_CreatureData& c) {
             k.kHero.Record().iArmor = -9;
             c.iResistances[6] = -30;
         },
         [](const CDataBase_CreatureData& c) {
             EXPECT_EQ(0, c.iArmor);
             EXPECT_EQ(0, c.iResistances[6]);
         }},
        {"the player keeps health above the maximum",
         [](CModifyFixture& k, CDataBase_CreatureData&) { k.kHero.Record().iHealth = 900; },
         [](const CDataBase_CreatureData& c) {
             // Vitality above 6 counts once per level: (10 - 6) x 10 + 20 = 60. The current health
             // of 900 is left as it is.
             EXPECT_EQ(4 * 10 + 20, c.iHealthMax);
             EXPECT_EQ(900, c.iHealth);
         }},
        {"a monster of group 1 is clamped",
         [](CModifyFixture& k, CDataBase_CreatureData&) {
             // With an AI group of 1 the health is cut down to the maximum, where the hero without
             // a group in the case above keeps the surplus.
             k.kHero.SetAIGroup(1);
             k.kHero.Record().iVitality = 16;
             k.kHero.Record().iHealth = 900;
             k.kHero.Record().iFamily = 1;
         },
         [](const CDataBase_CreatureData& c) {
             EXPECT_EQ(109, c.iHealthMax);
             EXPECT_EQ(109, c.iHealth);
         }},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpWhat);
        CModifyFixture k;
        std::unique_ptr<CDataBase_CreatureData> lpCopy = NewRecord();
        // The begin step clears only the first resistance, so the others need a known start. This
        // has to come before fnSet, which may put its own values into the copy.
        for (int& i : lpCopy->iResistances)
            i = 0;
        // Has to run before the begin step, which takes abilities, damage and armour from the
        // record; later changes to those would not reach the copy.
        c.fnSet(k, *lpCopy);
        k.kRules.kRules.BeginCreatureDataModification(k.kHero.Entity(), *lpCopy);
        EXPECT_EQ(Res_Ok, k.kRules.kRules.EndCreatureDataModification(k.kHero.Entity(), *lpCopy, *k.kRules.lpPlayer));
        c.fnCheck(*lpCopy);
    }
}

TEST(RulesModify, AWholeModificationByHand)
{
    CModifyFixture k;
    AddModifiers(k); // ring x 2 with racial and special
    CDataBase_CreatureData& r = k.kHero.Record();
    // The level enters three results: the base attack (50 + 2 x 8 = 66) and the maximum health and
    // mana, where it is the factor 8.
    r.iLevel = 8;
    r.iStrength = 18;  // 18 - 3 (effect) + 5 x 2 (special) = 25: bonus 11
    r.iDexterity = 14; // attack bonus 4, defence bonus 2
    r.iVitality = 12;
    r.iIntelligence = 9;
    r.iHealth = 70;
    r.iMana = 10;
    r.iFamily = 3;
    r.cSkills[29 + 1] = 4;                 // fire tolerance: +8
    k.kHero.Equip(7, 7, 0).wMaxDamage = 6; // a sword: skill 0
    r.cSkills[0] = 9;
    k.kHero.SetAIGroup(2);
    k.kHero.AddEffect(2, -3);  // strength
    k.kHero.AddEffect(26, 50); // damage vs humanoids: not a copy value
    // Together with the hero's AI group this brings in the factor 1.5 in the health maximum
    // checked at the end.
    k.kRules.lpPlayer->SetTotalMonsterHealth(2);

    std::unique_ptr<CDataBase_CreatureData> lpTarget = NewRecord();
    lpTarget->iFamily = 2;
    std::unique_ptr<CDataBase_CreatureData> lpCopy = NewRecord();
    CDataBase_Rules& kRules = k.kRules.kRules;
    // The order matters: beginning overwrites the copy's values, items and effects then add to
    // them, and ending clamps the abilities before it derives bonuses from them.
    ASSERT_EQ(Res_Ok, kRules.BeginCreatureDataModification(k.kHero.Entity(), *lpCopy));
    ASSERT_EQ(Res_Ok, kRules.ApplyDynamicEntityEffectsToCreatureData(k.kHero.Entity(), *lpCopy, lpTarget.get()));
    // Applied straight to the copy, as it is not among the hero's own effects. It has to come
    // before the end step, so that its -90 is still weighed against the fire tolerance and clamped
    // to 0.
    CDataBase_Effect kAura;                 // cast by another entity
    kAura.kSubEffects[0] = {9, 5, 0, 0};    // armour
    kAura.kSubEffects[1] = {12, -90, 0, 0}; // fire resistance
    // The slots not in use are marked explicitly, because type 0 is a number like the others and
    // not the empty marker.
    for (int i = 2; i < 6; ++i)
        kAura.kSubEffects[i].dwType = CDataBase_Effect::NoSubEffect;
    ASSERT_EQ(Res_Ok, kRules.ApplyEffectToCreatureData(*lpCopy, &kAura));
    ASSERT_EQ(Res_Ok, kRules.EndCreatureDataModification(k.kHero.Entity(), *lpCopy, *k.kRules.lpPlayer));

    EXPECT_EQ(25, lpCopy->iStrength);
    EXPECT_EQ(14, lpCopy->iDexterity);
    // 50 + 16; racial 30; special 3 x 2 + 100 x 2; sword skill 18; dexterity 4
    EXPECT_EQ(66 + 30 + 206 + 18 + 4, lpCopy->iAttack);
    // ring 3 x 2 + 5 x 2; racial 10; special 1 x 2 + 200 x 2; aura 5
    EXPECT_EQ(16 + 10 + 402 + 5, lpCopy->iArmor);
    // ring 2 x 2 + 1 x 2; racial 20; special 2 x 2 + 300 x 2; dexterity 2
    EXPECT_EQ(6 + 20 + 604 + 2, lpCopy->iDefense);
    // ring 2 x 2; racial 7; special 4 x 2 + 400 x 2; strength 11
    EXPECT_EQ(4 + 7 + 808 + 11, lpCopy->iMinDamage);
    // ring 4 x 2; sword 6; racial 10; special 808; sword skill 9; strength 11
    EXPECT_EQ(8 + 6 + 10 + 808 + 9 + 11, lpCopy->iMaxDamage);
    // cold: 0 at the start, ring 1 x 2, special 10 x 2
    EXPECT_EQ(2 + 20, lpCopy->iResistances[0]);
    // fire: ring 2 x 2, special 20 x 2, aura -90, tolerance 8: -38 -> 0
    EXPECT_EQ(0, lpCopy->iResistances[1]);
    // The last resistance gets neither aura nor tolerance, so it shows the plain doubling by the
    // relic: 14 + 140 = 154.
    EXPECT_EQ(7 * 2 + 70 * 2, lpCopy->iResistances[6]);
    // (12 - 6) x 8 + 20 = 68, hard: x 1.5 = 102; health 70 kept; mana 20 -> 10
    EXPECT_EQ(102, lpCopy->iHealthMax);
    // 70 lies below the maximum of 102, so neither clamping nor refilling takes place.
    EXPECT_EQ(70, lpCopy->iHealth);
    // The same form as health, with intelligence in place of vitality but without the factor 1.5:
    // 3 x 8 + 20 = 44.
    EXPECT_EQ((9 - 6) * 8 + 20, lpCopy->iManaMax);
    EXPECT_EQ(10, lpCopy->iMana);
}
