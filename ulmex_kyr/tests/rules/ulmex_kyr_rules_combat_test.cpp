// One attack between two hand-built creatures, checked against the
// replayed draws: the whole result, the defender's health and the number of
// draws (the next rand() equals the replay's next). Then the edge cases of
// chance, damage, armour, criticals, point-blank shots and the records each
// value is read from; and the experience of a kill.
#include "ulmex_kyr_test_combat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace kyrtest;

namespace
{
// What one attack is made of. The copies carry attack, defence, damage
// and armour; the own records the skills, the items and the health.
struct SSetup
{
    int iAttack = 60, iDefense = 20, iMin = 3, iMax = 9, iArmor = 4;
    int iHealth = 40;
    int iFamily = 1;     // the defender's (copy and own record)
    int iLore = 9;       // the attacker's lore of that family
    bool bLocal = false; // the attacker is the local player
    int bRanged = 0;
    float fDistance = 10.0f;
    unsigned short wWeapon = 0xFFFF; // category in slot 7
    int iWeaponSkill = 0;
    bool bCursedWeapon = false;
    unsigned long dwItemCritical = 0; // of a ring in slot 5
    int iDamageVs = 0, iArmorVs = 0;  // effects against the other's family
};

// The two entities of an attack and their copies, built from a setup.
class CAttack
{
public:
    explicit CAttack(const SSetup& s) : k(s), lpAttackerCopy(NewRecord()), lpDefenderCopy(NewRecord())
    {
        lpAttackerCopy->iAttack = s.iAttack;
        lpAttackerCopy->iMinDamage = s.iMin;
        lpAttackerCopy->iMaxDamage = s.iMax;
        lpDefenderCopy->iDefense = s.iDefense;
        lpDefenderCopy->iArmor = s.iArmor;
        lpDefenderCopy->iFamily = kDefender.Record().iFamily = s.iFamily;
        lpAttackerCopy->iFamily = kAttacker.Record().iFamily = 0;
        kDefender.Record().iHealthMax = 1000;
        kDefender.Record().iHealth = s.iHealth;
        if (s.iFamily >= 0 && s.iFamily <= 7)
            kAttacker.Record().cSkills[11 + s.iFamily] = static_cast<unsigned char>(s.iLore);
        if (s.bLocal)
            kAttacker.SetLocalPlayer();
        kDefender.SetPosition(s.fDistance, 0.0f, 0.0f);
        if (s.wWeapon != 0xFFFF)
        {
            kAttacker.Equip(7, s.wWeapon, 0).dwFlags = s.bCursedWeapon ? CDataBase_ItemInstance::Flag_ItemCursed : 0;
            kAttacker.Record().cSkills[CDataBase_Rules::GetWeaponSkill(s.wWeapon)] =
                static_cast<unsigned char>(s.iWeaponSkill);
        }
        if (s.dwItemCritical)
            kAttacker.Equip(5, 5, 0).dwCriticalChance = s.dwItemCritical;
        // Effects against the other's family, and one against another
        // family that must not count.
        if (s.iDamageVs)
        {
            kAttacker.AddEffect(26 + s.iFamily, s.iDamageVs);
            kAttacker.AddEffect(26 + (s.iFamily + 1) % 8, 1000);
        }
        if (s.iArmorVs)
        {
            kDefender.AddEffect(18 + 0, s.iArmorVs);
            kDefender.AddEffect(18 + 5, 1000);
        }
    }

    Result Run(SKyr_AttackResult& kResult)
    {
        return kRules.kRules.Combat_CalculateAttack(kAttacker.Entity(), *lpAttackerCopy, kDefender.Entity(),
                                                    *lpDefenderCopy, kResult, k.bRanged);
    }

    SSetup k;
    CCombatRules kRules;
    CTestCreature kAttacker, kDefender;
    std::unique_ptr<CDataBase_CreatureData> lpAttackerCopy, lpDefenderCopy;
};

// The attack as the replay predicts it; iHealth is the defender's after it.
SKyr_AttackResult Predict(const SSetup& s, CRandReplay& r, int& iHealth)
{
    SKyr_AttackResult k = {};
    const bool bLore = s.iFamily >= 0 && s.iFamily <= 7;
    k.iAttack = s.iAttack + (bLore ? 4 * s.iLore : 0) + (s.bLocal && s.iFamily == 8 ? 50 : 0);
    k.iDefense = s.iDefense;
    k.iChance = std::min(100, std::max(5, k.iAttack - s.iDefense + (s.bLocal ? 45 : 80)));
    if (s.bLocal)
        k.iChance = std::max(50, k.iChance);
    k.dwRoll = static_cast<unsigned long>(r.NextBelow(100));
    iHealth = s.iHealth;
    if (static_cast<int>(k.dwRoll) >= k.iChance)
    {
        k.dwFlags = SKyr_AttackResult::Flag_Miss;
        return k;
    }
    int iDamage = s.iMin + (s.iMin < s.iMax ? r.NextBelow(s.iMax - s.iMin + 1) : 0) + s.iDamageVs;
    if (s.bLocal)
    {
        const bool bWeapon = s.wWeapon != 0xFFFF && !s.bCursedWeapon;
        float c = bWeapon ? sqrtf(static_cast<float>(s.iWeaponSkill)) : 0.0f;
        if (bLore)
            c += 0.5f * sqrtf(static_cast<float>(s.iLore));
        c += static_cast<float>(s.dwItemCritical);
        const bool bDouble = bWeapon && s.wWeapon >= 15 && s.wWeapon <= 17;
        if (r.Next() / 32767.0 <= c * 0.01)
        {
            k.dwFlags |= SKyr_AttackResult::Flag_Critical;
            iDamage = bDouble ? iDamage * 2 : iDamage * 3 / 2;
        }
    }
    iDamage -= r.NextBelow(std::min(1000000, std::max(1, s.iArmor + s.iArmorVs)));
    if (iDamage < 1)
    {
        iDamage = 0;
        k.dwFlags |= SKyr_AttackResult::Flag_Absorbed;
    }
    if (s.bLocal && s.bRanged == 1 && s.fDistance < 5.0f)
        iDamage = r.NextBelow(3) + 1;
    iHealth = std::max(0, s.iHealth - iDamage);
    if (iHealth == 0)
        k.dwFlags |= SKyr_AttackResult::Flag_Killed;
    k.iDamage = iDamage;
    return k;
}

// Runs the attack after srand(dwSeed) and checks it against the
// prediction, the draw count included. The result, for further checks.
SKyr_AttackResult RunAndCheck(const SSetup& s, unsigned int dwSeed)
{
    CAttack kAttack(s);
    SKyr_AttackResult kResult;
    std::memset(&kResult, 0xCD, sizeof(kResult));
    srand(dwSeed);
    EXPECT_EQ(Res_Ok, kAttack.Run(kResult));
    const int iNext = rand();
    CRandReplay kReplay(dwSeed);
    int iHealth = 0;
    const SKyr_AttackResult kExpected = Predict(s, kReplay, iHealth);
    EXPECT_EQ(kReplay.Next(), iNext) << "draws, seed " << dwSeed;
    EXPECT_EQ(kExpected.dwFlags, kResult.dwFlags) << "seed " << dwSeed;
    EXPECT_EQ(kExpected.iDamage, kResult.iDamage) << "seed " << dwSeed;
    EXPECT_EQ(kAttack.kAttacker.Entity(), kResult.lpAttacker);
    EXPECT_EQ(kAttack.kDefender.Entity(), kResult.lpDefender);
    EXPECT_EQ(kExpected.iAttack, kResult.iAttack);
    EXPECT_EQ(kExpected.iDefense, kResult.iDefense);
    EXPECT_EQ(kExpected.iChance, kResult.iChance);
    EXPECT_EQ(kExpected.dwRoll, kResult.dwRoll);
    EXPECT_EQ(iHealth, kAttack.kDefender.Record().iHealth) << "seed " << dwSeed;
    return kResult;
}

SSetup LocalPlayer()
{
    SSetup s;
    s.bLocal = true;
    s.wWeapon = 15; // staves: multiplier 2
    s.iWeaponSkill = 49;
    s.dwItemCritical = 20;
    return s;
}
} // namespace

TEST(RulesCombat, AttacksEqualTheReplayedDraws)
{
    SSetup kMonster;
    kMonster.iDamageVs = 3;
    kMonster.iArmorVs = 2;
    SSetup kPlayer = LocalPlayer();
    SSetup kSword = LocalPlayer();
    kSword.wWeapon = 7;
    kSword.iDefense = 90; // chance raised to 50
    SSetup kShot = LocalPlayer();
    kShot.bRanged = 1;
    kShot.fDistance = 3.0f;
    kShot.iArmor = 30;
    for (const SSetup& s : {kMonster, kPlayer, kSword, kShot})
        for (unsigned int dwSeed : {1u, 2u, 7u, 42u, 99u, 1234u, 65535u, 4000000000u})
            RunAndCheck(s, dwSeed);
}

TEST(RulesCombat, ChanceToHit)
{
    struct SCase
    {
        bool bLocal;
        int iAttack, iDefense, iFamily, iChance;
    } kCases[] = {
        {true, 0, 1000, 1, 50},
        {false, 0, 1000, 1, 5},
        {false, 10, 40, -1, 50},
        {true, 10, 40, -1, 50},
        {true, 40, 40, -1, 50},
        {true, 40, 10, -1, 75},
        {false, 40, 10, -1, 100},
        {true, 10, 40, 8, 65},
        {false, 10, 40, 8, 50},
        {true, 20, 0, 2, 85},
        {false, INT_MAX, INT_MIN, -1, 100},
        {true, INT_MIN, INT_MAX, -1, 50},
    };
    for (const SCase& k : kCases)
    {
        SSetup s;
        s.bLocal = k.bLocal;
        s.iAttack = k.iAttack;
        s.iDefense = k.iDefense;
        s.iFamily = k.iFamily;
        s.iLore = 5;
        CAttack kAttack(s);
        SKyr_AttackResult kResult;
        srand(3);
        kAttack.Run(kResult);
        EXPECT_EQ(k.iChance, kResult.iChance) << k.iAttack << " " << k.iDefense << " " << k.iFamily;
    }
    // Chance 100 hits for every roll 0 ... 99.
    SSetup s;
    s.iAttack = 40;
    s.iDefense = 20;
    for (int iRoll = 0; iRoll < 100; ++iRoll)
    {
        const unsigned int dwSeed = SeedForFirstDraw(100, iRoll);
        const SKyr_AttackResult k = RunAndCheck(s, dwSeed);
        ASSERT_EQ(static_cast<unsigned long>(iRoll), k.dwRoll);
        EXPECT_FALSE(k.dwFlags & SKyr_AttackResult::Flag_Miss) << iRoll;
    }
}

TEST(RulesCombat, EdgeCases)
{
    struct SCase
    {
        const char* lpWhat;
        void (*fnSet)(SSetup&);
        unsigned int dwSeed;
        unsigned long dwFlags; // the flags the seed must give
    } kCases[] = {
        // 5 % and a roll of 99: a miss touches nothing.
        {"miss", [](SSetup& s) { s.iAttack = -500; }, SeedForFirstDraw(100, 99), SKyr_AttackResult::Flag_Miss},
        // min >= max: no damage draw.
        {"no damage draw",
         [](SSetup& s) {
             s.iMin = s.iMax = 7;
             s.iArmor = 1;
         },
         5, 0},
        {"min above max",
         [](SSetup& s) {
             s.iMin = 9;
             s.iMax = 2;
             s.iArmor = 0;
         },
         5, 0},
        // armour 0 still draws rand() % 1.
        {"armour 0", [](SSetup& s) { s.iArmor = 0; }, 11, 0},
        {"negative armour", [](SSetup& s) { s.iArmor = -40; }, 11, 0},
        {"absorbed",
         [](SSetup& s) {
             s.iMin = 1;
             s.iMax = 1;
             s.iArmor = 1000000;
         },
         8, SKyr_AttackResult::Flag_Absorbed},
        // A point-blank shot after an absorbed hit keeps the flag and hurts.
        {"point blank",
         [](SSetup& s) {
             s = LocalPlayer();
             s.iMin = s.iMax = 1;
             s.iArmor = 1000000;
             s.dwItemCritical = 0;
             s.iWeaponSkill = 0;
             s.iLore = 0;
             s.iDefense = -100;
             s.bRanged = 1;
             s.fDistance = 4.9f;
         },
         8, SKyr_AttackResult::Flag_Absorbed},
        {"killed",
         [](SSetup& s) {
             s.iMin = s.iMax = 50;
             s.iArmor = 1;
             s.iHealth = 50;
         },
         4, SKyr_AttackResult::Flag_Killed},
        // Criticals: c = 7 + 0.5 x 3 + 100 always hits; multiplier 2, 1.5,
        // and 1.5 with a cursed weapon.
        {"critical 2",
         [](SSetup& s) {
             s = LocalPlayer();
             s.dwItemCritical = 100;
             s.iArmor = 1;
         },
         6, SKyr_AttackResult::Flag_Critical},
        {"critical 1.5",
         [](SSetup& s) {
             s = LocalPlayer();
             s.wWeapon = 13;
             s.dwItemCritical = 100;
             s.iArmor = 1;
         },
         6, SKyr_AttackResult::Flag_Critical},
        {"critical cursed",
         [](SSetup& s) {
             s = LocalPlayer();
             s.bCursedWeapon = true;
             s.dwItemCritical = 100;
             s.iArmor = 1;
         },
         6, SKyr_AttackResult::Flag_Critical},
        // No chance at all: the draw is made, nothing happens.
        {"no critical",
         [](SSetup& s) {
             s = LocalPlayer();
             s.wWeapon = 0xFFFF;
             s.dwItemCritical = 0;
             s.iLore = 0;
         },
         6, 0},
        // Family 8 has no lore: only the local player's +50.
        {"ninth family",
         [](SSetup& s) {
             s = LocalPlayer();
             s.iFamily = 8;
             s.iAttack = 0;
             s.iDefense = 40;
         },
         9, 0},
        {"no family", [](SSetup& s) { s.iFamily = -1; }, 9, 0},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpWhat);
        SSetup s;
        k.fnSet(s);
        const SKyr_AttackResult kResult = RunAndCheck(s, k.dwSeed);
        EXPECT_EQ(k.dwFlags, kResult.dwFlags & k.dwFlags);
    }
}

TEST(RulesCombat, CriticalMultipliersInIntegers)
{
    // 7 damage, armour draw rand() % 1: 7 x 3 / 2 = 10 and 7 x 2 = 14.
    for (unsigned short wWeapon : {7, 13, 15, 17})
    {
        SSetup s = LocalPlayer();
        s.wWeapon = wWeapon;
        s.iMin = s.iMax = 7;
        s.iArmor = 1;
        s.dwItemCritical = 200;
        const SKyr_AttackResult k = RunAndCheck(s, 17);
        EXPECT_EQ(wWeapon >= 15 ? 14 : 10, k.iDamage) << wWeapon;
    }
    // A cursed staff counts 1.5.
    SSetup s = LocalPlayer();
    s.bCursedWeapon = true;
    s.iMin = s.iMax = 7;
    s.iArmor = 1;
    s.dwItemCritical = 200;
    EXPECT_EQ(10, RunAndCheck(s, 17).iDamage);
}

TEST(RulesCombat, ValuesComeFromTheRightRecords)
{
    SSetup s;
    CAttack kAttack(s);
    // The lore bonus reads the attacker's own record, not the copy, and the
    // family is the defender copy's.
    kAttack.lpAttackerCopy->cSkills[12] = 99;
    kAttack.kAttacker.Record().cSkills[12] = 10;
    kAttack.lpDefenderCopy->iFamily = 1;
    kAttack.kDefender.Record().iFamily = 4;
    // Health is the own record's; the copy's is not touched.
    kAttack.lpDefenderCopy->iHealth = 5;
    SKyr_AttackResult kResult;
    srand(21);
    kAttack.Run(kResult);
    EXPECT_EQ(60 + 40, kResult.iAttack);
    EXPECT_EQ(5, kAttack.lpDefenderCopy->iHealth);
    EXPECT_EQ(40 - kResult.iDamage, kAttack.kDefender.Record().iHealth);

    // The family-8 bonus reads the defender's own record.
    SSetup p = LocalPlayer();
    p.iFamily = 8;
    CAttack kNinth(p);
    kNinth.lpDefenderCopy->iFamily = 3;
    srand(21);
    kNinth.Run(kResult);
    EXPECT_EQ(60 + 4 * kNinth.kAttacker.Record().cSkills[14] + 50, kResult.iAttack);
}

TEST(RulesCombat, MissingEntitiesOrRecordsLeaveTheResult)
{
    SSetup s;
    CAttack kAttack(s);
    SKyr_AttackResult kResult;
    std::memset(&kResult, 0x5A, sizeof(kResult));
    const SKyr_AttackResult kBefore = kResult;
    CDataBase_CreatureData& a = *kAttack.lpAttackerCopy;
    CDataBase_CreatureData& d = *kAttack.lpDefenderCopy;
    EXPECT_EQ(Res_Error,
              kAttack.kRules.kRules.Combat_CalculateAttack(nullptr, a, kAttack.kDefender.Entity(), d, kResult, 0));
    EXPECT_EQ(Res_Error,
              kAttack.kRules.kRules.Combat_CalculateAttack(kAttack.kAttacker.Entity(), a, nullptr, d, kResult, 0));
    kAttack.kDefender.RemoveRecord();
    EXPECT_EQ(Res_Error, kAttack.Run(kResult));
    EXPECT_EQ(0, std::memcmp(&kBefore, &kResult, sizeof(kResult)));
}

TEST(RulesCombat, ExperienceForADefeatedCreature)
{
    struct SCase
    {
        int iKiller, iVictim, iExperience;
        bool bCursed;
        unsigned int dwSeed;
        Result eResult;
        unsigned long dwExperience; // 0xFFFF: rand() % 5 + 1 of the seed
    } kCases[] = {
        {5, 5, 300, false, 1, Res_Error, 300},   {3, 9, 300, false, 1, Res_Error, 300},
        {6, 5, 300, false, 1, Res_Ok, 210},      {7, 5, 300, false, 1, Res_Ok, 150},
        {8, 5, 300, false, 1, Res_Ok, 90},       {9, 5, 333, false, 1, Res_Ok, 33},
        {13, 8, 300, false, 77, Res_Ok, 0xFFFF}, {30, 8, 300, false, 5, Res_Ok, 0xFFFF},
        {12, 7, 300, false, 77, Res_Ok, 0},      {9, 5, 300, true, 1, Res_Error, 0},
        {5, 5, -40, false, 1, Res_Error, 0},     {9, 8, -40, false, 1, Res_Ok, 0},
    };
    for (const SCase& k : kCases)
    {
        CCombatRules kRules;
        CTestCreature kKiller, kVictim;
        kKiller.Record().iLevel = k.iKiller;
        kVictim.Record().iLevel = k.iVictim;
        kVictim.Record().iExperienceWhenKilled = k.iExperience;
        if (k.bCursed)
        {
            CDataBase_ItemInstance& kRing = kKiller.Equip(5, 5, 0);
            kRing.dwFlags = CDataBase_ItemInstance::Flag_ItemCursed;
            kRing.dwCurseType = 4;
        }
        SKyr_AttackResult kResult = {};
        unsigned long dwExperience = 12345;
        srand(k.dwSeed);
        EXPECT_EQ(k.eResult, kRules.kRules.Combat_GetExperienceForDefeatedCreature(kKiller.Entity(), kVictim.Entity(),
                                                                                   kResult, dwExperience));
        const int iNext = rand();
        CRandReplay kReplay(k.dwSeed);
        const bool bDraw = k.dwExperience == 0xFFFF;
        const unsigned long dwExpected = bDraw ? static_cast<unsigned long>(kReplay.NextBelow(5) + 1) : k.dwExperience;
        EXPECT_EQ(dwExpected, dwExperience) << k.iKiller << " " << k.iVictim;
        EXPECT_EQ(kReplay.Next(), iNext) << "draws " << k.iKiller << " " << k.iVictim;
    }
    // Without a record the experience stays.
    CCombatRules kRules;
    CTestCreature kKiller, kVictim;
    kVictim.RemoveRecord();
    SKyr_AttackResult kResult = {};
    unsigned long dwExperience = 12345;
    EXPECT_EQ(Res_Error, kRules.kRules.Combat_GetExperienceForDefeatedCreature(kKiller.Entity(), kVictim.Entity(),
                                                                               kResult, dwExperience));
    EXPECT_EQ(Res_Error,
              kRules.kRules.Combat_GetExperienceForDefeatedCreature(nullptr, kVictim.Entity(), kResult, dwExperience));
    EXPECT_EQ(12345u, dwExperience);
}
