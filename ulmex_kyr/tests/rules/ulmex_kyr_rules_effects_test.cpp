// Effects on a stored record: regeneration of health and mana (with a
// source's maxima), damage over time with its rolls against resistances
// and families, direct effect damage with the resistance share, the out
// value, the one death message to the parent, and the bound on huge values
// from files; then the effect bonuses against families.
#include "ulmex_kyr_test_combat.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstdlib>

using namespace kyrtest;

namespace
{
// An effect of up to six sub-effects (type, value, second value, extra).
CDataBase_Effect Effect(std::initializer_list<CDataBase_Effect::SSubEffect> kSubs)
{
    CDataBase_Effect k;
    for (CDataBase_Effect::SSubEffect& kSub : k.kSubEffects)
        kSub = {CDataBase_Effect::NoSubEffect, 0, 0, 0};
    int i = 0;
    for (const CDataBase_Effect::SSubEffect& kSub : kSubs)
        k.kSubEffects[i++] = kSub;
    return k;
}

std::unique_ptr<CDataBase_CreatureData> Living(int iHealth, int iHealthMax = 100)
{
    std::unique_ptr<CDataBase_CreatureData> lpRecord = NewRecord();
    lpRecord->iHealthMax = iHealthMax;
    lpRecord->iHealth = iHealth;
    lpRecord->iFamily = 0;
    for (int& i : lpRecord->iResistances)
        i = 0;
    return lpRecord;
}

// The health points a damage-over-time sub-effect takes, by the replay,
// and its point rolls: none when no point can land (iLands 0), none once
// health is 0.
int PredictDamageOverTime(CRandReplay& r, int v, int w, int iLands, int iResistance, int iHealth, int& iRolls)
{
    long long qwPoints = -static_cast<long long>(v);
    if (w > v && std::llabs(w) - std::llabs(v) + 1 > 0)
        qwPoints += r.Next() % (std::llabs(w) - std::llabs(v) + 1);
    int iTaken = 0;
    iRolls = 0;
    for (long long i = 0; iLands != 0 && i < qwPoints && iHealth - iTaken > 0; ++i, ++iRolls)
    {
        const int iRoll = r.NextBelow(100);
        if (iLands == 1 || iRoll > iResistance)
            ++iTaken;
    }
    return iTaken;
}

double Milliseconds(LARGE_INTEGER kStart)
{
    LARGE_INTEGER kEnd, kFrequency;
    QueryPerformanceCounter(&kEnd);
    QueryPerformanceFrequency(&kFrequency);
    return 1000.0 * static_cast<double>(kEnd.QuadPart - kStart.QuadPart) / static_cast<double>(kFrequency.QuadPart);
}
} // namespace

TEST(RulesEffects, DamageOverTimeRollsPerPoint)
{
    struct SCase
    {
        const char* lpWhat;
        int v, w, iType, iResistance, iFamily;
        int iLands; // 0 never, 1 always, 2 when the roll beats the resistance
        int iMinRolls, iMaxRolls;
    } kCases[] = {
        {"-3 / -1: three rolls", -3, -1, 0, 0, 0, 1, 3, 3},
        {"-3 / 6: three to six rolls", -3, 6, 0, 0, 0, 1, 3, 6},
        {"-3 / -5: w below v adds nothing", -3, -5, 0, 0, 0, 1, 3, 3},
        {"fire against 40", -20, 0, 2, 40, 0, 2, 20, 20},
        {"magic against -10", -10, 0, 7, -10, 0, 2, 10, 10},
        {"against the creature's family", -5, 0, 8 + 3, 0, 3, 1, 5, 5},
        {"against another family", -5, 0, 8 + 3, 0, 4, 0, 0, 0},
        {"plain damage type 16", -4, 0, 16, 0, 0, 1, 4, 4},
        {"fire against 99 cannot land", -6, 0, 2, 99, 0, 0, 0, 0},
        {"zero", 0, 0, 0, 0, 0, 1, 0, 0},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpWhat);
        for (unsigned int dwSeed : {1u, 5u, 77u, 4321u})
        {
            CCombatRules kRules;
            std::unique_ptr<CDataBase_CreatureData> lpRecord = Living(80);
            lpRecord->iFamily = c.iFamily;
            if (c.iType >= 1 && c.iType <= 7)
                lpRecord->iResistances[c.iType - 1] = c.iResistance;
            const CDataBase_Effect kEffect = Effect({{0, c.v, c.w, c.iType}});
            srand(dwSeed);
            EXPECT_EQ(Res_Ok, kRules.kRules.ExecuteEffectOnCreature(*lpRecord, nullptr, kEffect, 1, 0));
            const int iNext = rand();
            CRandReplay kReplay(dwSeed);
            int iPointRolls = 0;
            const int iTaken = PredictDamageOverTime(kReplay, c.v, c.w, c.iLands, c.iResistance, 80, iPointRolls);
            EXPECT_EQ(80 - iTaken, lpRecord->iHealth) << dwSeed;
            EXPECT_EQ(kReplay.Next(), iNext) << "draws, seed " << dwSeed;
            EXPECT_GE(iPointRolls, c.iMinRolls) << dwSeed;
            EXPECT_LE(iPointRolls, c.iMaxRolls) << dwSeed;
        }
    }
}

TEST(RulesEffects, RegenerationHealsTheLivingAndTakesTheSourcesMaxima)
{
    CCombatRules kRules;
    std::unique_ptr<CDataBase_CreatureData> lpSource = NewRecord();
    lpSource->iHealthMax = 300;
    lpSource->iManaMax = 77;
    const CDataBase_Effect kEffect = Effect({{0, 150, 0, 0}, {1, 60, 0, 0}});

    std::unique_ptr<CDataBase_CreatureData> lpRecord = Living(40);
    lpRecord->iManaMax = 30;
    lpRecord->iMana = 10;
    kRules.kRules.ExecuteEffectOnCreature(*lpRecord, lpSource.get(), kEffect, 1, 0);
    EXPECT_EQ(300, lpRecord->iHealthMax);
    EXPECT_EQ(190, lpRecord->iHealth);
    EXPECT_EQ(77, lpRecord->iManaMax);
    EXPECT_EQ(70, lpRecord->iMana);

    // Without a source the record's own maxima hold; the dead stay dead.
    std::unique_ptr<CDataBase_CreatureData> lpDead = Living(0);
    lpDead->iManaMax = 30;
    lpDead->iMana = 10;
    kRules.kRules.ExecuteEffectOnCreature(*lpDead, nullptr, kEffect, 1, 0);
    EXPECT_EQ(0, lpDead->iHealth);
    EXPECT_EQ(30, lpDead->iMana);
    // Regenerate 0 runs none of it.
    std::unique_ptr<CDataBase_CreatureData> lpIdle = Living(40);
    kRules.kRules.ExecuteEffectOnCreature(*lpIdle, lpSource.get(), kEffect, 0, 1);
    EXPECT_EQ(40, lpIdle->iHealth);
    EXPECT_EQ(100, lpIdle->iHealthMax);
}

TEST(RulesEffects, EffectDamageAgainstResistances)
{
    struct SCase
    {
        int v, iType, iResistance, iDamage;
    } kCases[] = {
        {10, 2, 150, 1},  {10, 2, -50, 10}, {10, 2, 30, 7}, {10, 2, 0, 10}, {10, 7, 100, 1},
        {10, 0, 500, 10}, {10, 9, 500, 10}, {-4, 3, 0, 1},  {-4, 0, 0, -4}, {INT_MAX, 1, -100, INT_MAX},
    };
    for (const SCase& c : kCases)
    {
        CCombatRules kRules;
        std::unique_ptr<CDataBase_CreatureData> lpRecord = Living(50);
        if (c.iType >= 1 && c.iType <= 7)
            lpRecord->iResistances[c.iType - 1] = c.iResistance;
        int iOut = -999;
        const CDataBase_Effect kEffect = Effect({{37, c.v, 0, c.iType}});
        EXPECT_EQ(Res_Ok, kRules.kRules.ExecuteEffectOnCreature(*lpRecord, nullptr, kEffect, 0, 1, &iOut));
        EXPECT_EQ(c.iDamage, iOut) << c.v << " " << c.iType << " " << c.iResistance;
        EXPECT_EQ(std::max(0, std::min(100, 50 - c.iDamage)), lpRecord->iHealth) << c.v << " " << c.iType;
        // Without the damage switch effect_damage does nothing.
        std::unique_ptr<CDataBase_CreatureData> lpOther = Living(50);
        kRules.kRules.ExecuteEffectOnCreature(*lpOther, nullptr, kEffect, 1, 0);
        EXPECT_EQ(50, lpOther->iHealth);
    }
    // The last effect_damage sub-effect gives the out value.
    CCombatRules kRules;
    std::unique_ptr<CDataBase_CreatureData> lpRecord = Living(50);
    int iOut = 0;
    kRules.kRules.ExecuteEffectOnCreature(*lpRecord, nullptr, Effect({{37, 5, 0, 0}, {9, 50, 0, 0}, {37, 8, 0, 0}}), 0,
                                          1, &iOut);
    EXPECT_EQ(8, iOut);
    EXPECT_EQ(37, lpRecord->iHealth);
}

TEST(RulesEffects, OneDeathMessageWhenHealthReachesZero)
{
    CCombatRules kRules;
    std::unique_ptr<CDataBase_CreatureData> lpRecord = Living(6);
    const CDataBase_Effect kEffect = Effect({{37, 4, 0, 0}, {37, 4, 0, 0}, {0, -10, 0, 0}});
    kRules.kRules.ExecuteEffectOnCreature(*lpRecord, nullptr, kEffect, 1, 1);
    EXPECT_EQ(0, lpRecord->iHealth);
    ASSERT_EQ(1u, kRules.kParent.kMessages.size());
    EXPECT_EQ(0u, kRules.kParent.kMessages[0].dwType);
    EXPECT_EQ(lpRecord.get(), kRules.kParent.kMessages[0].lpData);
    EXPECT_EQ(&kRules.kRules, kRules.kParent.kMessages[0].lpSender);
    // Already at 0: none.
    kRules.kRules.ExecuteEffectOnCreature(*lpRecord, nullptr, kEffect, 1, 1);
    EXPECT_EQ(1u, kRules.kParent.kMessages.size());
    // A survivor: none.
    std::unique_ptr<CDataBase_CreatureData> lpTough = Living(100);
    kRules.kRules.ExecuteEffectOnCreature(*lpTough, nullptr, kEffect, 0, 1);
    EXPECT_EQ(92, lpTough->iHealth);
    EXPECT_EQ(1u, kRules.kParent.kMessages.size());
}

TEST(RulesEffects, HugeDamageOverTimeEndsAtOnce)
{
    // A value from a file or a save game: the rolls stop with the health.
    CCombatRules kRules;
    std::unique_ptr<CDataBase_CreatureData> lpRecord = Living(50);
    LARGE_INTEGER kStart;
    QueryPerformanceCounter(&kStart);
    srand(9);
    kRules.kRules.ExecuteEffectOnCreature(*lpRecord, nullptr, Effect({{0, -2000000000, 0, 0}}), 1, 0);
    EXPECT_EQ(0, lpRecord->iHealth);
    EXPECT_EQ(1u, kRules.kParent.Count(0));
    // The same as fire against a resistance of 100 lands nowhere: no rolls.
    std::unique_ptr<CDataBase_CreatureData> lpImmune = Living(50);
    lpImmune->iResistances[1] = 100;
    srand(9);
    kRules.kRules.ExecuteEffectOnCreature(*lpImmune, nullptr, Effect({{0, -2000000000, 0, 2}}), 1, 0);
    EXPECT_EQ(50, lpImmune->iHealth);
    EXPECT_EQ(CRandReplay(9).Next(), rand());
    // The 32-bit extremes as value and second value.
    std::unique_ptr<CDataBase_CreatureData> lpExtreme = Living(50);
    kRules.kRules.ExecuteEffectOnCreature(
        *lpExtreme, nullptr, Effect({{0, INT_MIN, INT_MAX, 0}, {0, INT_MIN, INT_MIN, 5}, {1, INT_MIN, 0, 0}}), 1, 1);
    EXPECT_EQ(0, lpExtreme->iHealth);
    EXPECT_EQ(0, lpExtreme->iMana);
    EXPECT_LT(Milliseconds(kStart), 500.0);
}

TEST(RulesEffects, BonusesAgainstFamilies)
{
    CCombatRules kRules;
    CTestCreature kAttacker, kDefender;
    kAttacker.Record().iFamily = 6;
    kDefender.Record().iFamily = 2;
    CDataBase_Effect& kSpell = kAttacker.AddEffect();
    kSpell.kSubEffects[0] = {26 + 2, 5, 0, 0};  // damage vs elementals
    kSpell.kSubEffects[1] = {26 + 3, 50, 0, 0}; // vs reptiles: not the defender
    kSpell.kSubEffects[2] = {18 + 6, 70, 0, 0}; // the attacker's own armour
    kAttacker.AddEffect(26 + 2, 7);
    kDefender.AddEffect(18 + 6, 3);   // armour vs insects
    kDefender.AddEffect(18 + 2, 300); // vs elementals: not the attacker
    kDefender.AddEffect(26 + 6, 900); // the defender's damage
    int iAttack = 11, iDamage = 1, iDefense = 22, iArmor = 2;
    EXPECT_EQ(Res_Ok, kRules.kRules._Combat_GetSpellVsCreatureTypeModifiers(kAttacker.Entity(), kDefender.Entity(),
                                                                            iAttack, iDamage, iDefense, iArmor));
    EXPECT_EQ(11, iAttack);
    EXPECT_EQ(1 + 5 + 7, iDamage);
    EXPECT_EQ(22, iDefense);
    EXPECT_EQ(2 + 3, iArmor);
    kDefender.RemoveRecord();
    EXPECT_EQ(Res_Error, kRules.kRules._Combat_GetSpellVsCreatureTypeModifiers(kAttacker.Entity(), kDefender.Entity(),
                                                                               iAttack, iDamage, iDefense, iArmor));
    EXPECT_EQ(Res_Error, kRules.kRules._Combat_GetSpellVsCreatureTypeModifiers(nullptr, kDefender.Entity(), iAttack,
                                                                               iDamage, iDefense, iArmor));
    EXPECT_EQ(13, iDamage);
}
