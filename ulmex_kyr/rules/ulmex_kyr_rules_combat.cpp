// Combat and experience: one attack of a creature on another, the
// experience a kill earns and the experience a level needs.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_rules_entities.h"
#include "ulmex_kyr_rules_values.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"

#include <cmath>
#include <cstdlib>

using kyrrules::Saturate;

namespace
{
// The comparison is strict, so a shot from exactly 5.0 away still deals its normal damage.
const float g_fPointBlankDistance = 5.0f;
const int g_iNinthFamilyBonus = 50;
// Caps the divisor of the armour draw. As rand() returns at most 32767, armour above 32768 takes
// off no more than armour of 32768 does.
const int g_iMaximumArmor = 1000000;

bool IsCursedItem(const CDataBase_ItemInstance& kItem)
{
    return (kItem.dwFlags & CDataBase_ItemInstance::Flag_ItemCursed) != 0;
}

int Skill(const CDataBase_CreatureData& kRecord, int iSkill)
{
    // An index outside the skill table counts as skill 0 instead of reading past the array.
    return iSkill >= 0 && iSkill < Kyr_NumSkills ? kRecord.cSkills[iSkill] : 0;
}

// The chance to hit in percent: the local player never below 50, others
// never below 5; at most 100.
int ChanceToHit(int iAttack, int iDefense, bool bLocalPlayer)
{
    // Each point of attack over defence is worth one percent. With attack 60 and defence 40 the
    // local player gets 20 + 45 = 65, while another creature gets 20 + 80 = 100.
    const long long qwChance = static_cast<long long>(iAttack) - iDefense + (bLocalPlayer ? 45 : 80);
    // The clamp is done on the 64-bit value, so narrowing to int cannot lose anything even when
    // attack and defence lie at opposite extremes.
    int iChance = static_cast<int>(qwChance < 5 ? 5 : (qwChance > 100 ? 100 : qwChance));
    if (bLocalPlayer && iChance < 50)
        iChance = 50;
    return iChance;
}

// The local player's critical chance c in percent and the multiplier, read
// from the attacker's own record against the defender's family.
float CriticalChance(const CDataBase_CreatureData& kAttacker, int iDefenderFamily, float& fMultiplier)
{
    float fChance = 0.0f;
    fMultiplier = 1.5f;
    const CDataBase_ItemInstance& kWeapon = kAttacker.kActiveItems[CDataBase_Rules::WeaponSlot];
    // A cursed weapon adds no skill chance and leaves the multiplier at 1.5, but the lore skill
    // and the other items below still count.
    if (!IsCursedItem(kWeapon))
    {
        const int iSkill = CDataBase_Rules::GetWeaponSkill(kWeapon.wItemTemplate);
        fChance = iSkill >= 0 ? sqrtf(static_cast<float>(Skill(kAttacker, iSkill))) : 0.0f;
        fMultiplier = CDataBase_Rules::GetCriticalMultiplier(kWeapon.wItemTemplate);
    }
    const int iLore = CDataBase_Rules::GetLoreSkill(iDefenderFamily);
    // Lore counts half as much as weapon skill: weapon skill 16 and lore 9 give 4 + 1.5 = 5.5
    // percent before the items.
    if (iLore >= 0)
        fChance += 0.5f * sqrtf(static_cast<float>(Skill(kAttacker, iLore)));
    // The weapon slot is part of this loop, so an uncursed weapon adds its own critical chance on
    // top of the skill part.
    for (const CDataBase_ItemInstance& kItem : kAttacker.kActiveItems)
        if (!kItem.IsEmpty() && !IsCursedItem(kItem))
            fChance += static_cast<float>(kItem.dwCriticalChance);
    return fChance;
}

// The damage of a hit before the armour: the range draw and the bonus.
int HitDamage(const CDataBase_CreatureData& kAttacker, int iDamageBonus)
{
    long long qwDamage = kAttacker.iMinDamage;
    // The + 1 makes the maximum reachable: 4 to 10 draws rand() % 7, which is 0 to 6. Equal or
    // reversed limits use the minimum and draw nothing, which matters to replayed random
    // sequences.
    if (kAttacker.iMinDamage < kAttacker.iMaxDamage)
        qwDamage += rand() % (static_cast<long long>(kAttacker.iMaxDamage) - kAttacker.iMinDamage + 1);
    return Saturate(qwDamage + iDamageBonus);
}

// The armour's share of the damage: rand() % a, always drawn.
int AfterArmor(int iDamage, int iArmor, unsigned long& dwFlags)
{
    // The lower limit of 1 prevents a division by zero, and a divisor of 1 takes nothing off. With
    // armour 10 and damage 6, draws of 6 to 9 absorb the hit.
    const int iDivisor = kyrrules::Clamp(iArmor, 1, g_iMaximumArmor);
    int iLeft = Saturate(static_cast<long long>(iDamage) - rand() % iDivisor);
    if (iLeft < 1)
    {
        iLeft = 0;
        dwFlags |= SKyr_AttackResult::Flag_Absorbed;
    }
    return iLeft;
}
} // namespace

Result CDataBase_Rules::Combat_CalculateAttack(CKyr_DynamicEntity* lpAttacker, CDataBase_CreatureData& kAttacker,
                                               CKyr_DynamicEntity* lpDefender, CDataBase_CreatureData& kDefender,
                                               SKyr_AttackResult& kResult, int bRanged)
{
    CDataBase_CreatureData* lpAttackerRecord = kyrrules::GetRecord(lpAttacker);
    CDataBase_CreatureData* lpDefenderRecord = kyrrules::GetRecord(lpDefender);
    if (!lpAttackerRecord || !lpDefenderRecord)
        return Res_Error;
    // Cleared only after both records are known to exist. The miss path relies on this, as it
    // returns without setting the damage.
    kResult = SKyr_AttackResult();
    kResult.lpAttacker = lpAttacker;
    kResult.lpDefender = lpDefender;

    int iAttack = kAttacker.iAttack;
    const int iLore = GetLoreSkill(kDefender.iFamily);
    // Every lore point is worth four attack points, so skill 10 adds 40 percentage points to the
    // chance before it is clamped.
    if (iLore >= 0)
        kyrrules::Add(iAttack, 4LL * Skill(*lpAttackerRecord, iLore));
    int iUnusedAttack = 0, iDamageBonus = 0, iUnusedDefense = 0, iArmorBonus = 0;
    _Combat_GetSpellVsCreatureTypeModifiers(lpAttacker, lpDefender, iUnusedAttack, iDamageBonus, iUnusedDefense,
                                            iArmorBonus);
    kResult.iAttack = iAttack;
    kResult.iDefense = kDefender.iDefense;

    const bool bLocalPlayer = kyrrules::IsLocalPlayer(lpAttacker) != 0;
    if (bLocalPlayer && lpDefenderRecord->iFamily == Family_Ninth)
        kyrrules::Add(kResult.iAttack, g_iNinthFamilyBonus);
    kResult.iChance = ChanceToHit(kResult.iAttack, kResult.iDefense, bLocalPlayer);
    kResult.dwRoll = static_cast<unsigned long>(rand() % 100);
    // A chance of 65 hits on rolls 0 to 64, and 100 cannot miss because the roll ends at 99. A
    // miss returns here, before any further draw.
    if (static_cast<int>(kResult.dwRoll) >= kResult.iChance)
    {
        kResult.dwFlags = SKyr_AttackResult::Flag_Miss;
        return Res_Ok;
    }

    int iDamage = HitDamage(kAttacker, iDamageBonus);
    if (bLocalPlayer)
    {
        float fMultiplier = 1.5f;
        const float fChance = CriticalChance(*lpAttackerRecord, kDefender.iFamily, fMultiplier);
        const double dDraw = rand() / 32767.0;
        if (dDraw <= fChance * 0.01)
        {
            kResult.dwFlags |= SKyr_AttackResult::Flag_Critical;
            // Integer arithmetic rounds down: 7 becomes 10 at 1.5 and 14 at 2. The critical comes
            // before the armour, which therefore draws once against the raised damage.
            iDamage = Saturate(fMultiplier == 2.0f ? 2LL * iDamage : 3LL * iDamage / 2);
        }
    }
    iDamage = AfterArmor(iDamage, Saturate(static_cast<long long>(kDefender.iArmor) + iArmorBonus), kResult.dwFlags);
    // Replaces the damage worked out so far, and comes last so that the critical and armour draws
    // keep their places in the sequence.
    if (bLocalPlayer && bRanged == 1 && kyrrules::GetDistance(lpAttacker, lpDefender) < g_fPointBlankDistance)
        iDamage = rand() % 3 + 1;

    lpDefenderRecord->AddHealth(Saturate(-static_cast<long long>(iDamage)));
    // Must follow AddHealth, since it reads the health left after the hit.
    if (lpDefenderRecord->iHealth == 0)
        kResult.dwFlags |= SKyr_AttackResult::Flag_Killed;
    kResult.iDamage = iDamage;
    return Res_Ok;
}

Result CDataBase_Rules::Combat_GetExperienceForDefeatedCreature(CKyr_DynamicEntity* lpKiller,
                                                                CKyr_DynamicEntity* lpVictim, SKyr_AttackResult&,
                                                                unsigned long& dwExperience)
{
    const CDataBase_CreatureData* lpKillerRecord = kyrrules::GetRecord(lpKiller);
    const CDataBase_CreatureData* lpVictimRecord = kyrrules::GetRecord(lpVictim);
    if (!lpKillerRecord || !lpVictimRecord)
        return Res_Error;
    // A negative value from a file earns nothing rather than four billion.
    const int iFull = lpVictimRecord->iExperienceWhenKilled < 0 ? 0 : lpVictimRecord->iExperienceWhenKilled;
    const int iVictimLevel = lpVictimRecord->iLevel;
    if (lpKillerRecord->iLevel <= iVictimLevel)
    {
        dwExperience = static_cast<unsigned long>(iFull);
        return Res_Error;
    }
    // Tested after the level comparison, so a cursed killer at or below the victim's level still
    // gets the full value.
    if (lpKillerRecord->IsCursed(4))
    {
        dwExperience = 0;
        return Res_Error;
    }
    // Indexed by how many levels the victim is below the killer. Entry 0 is not reached, because
    // equal levels have already returned.
    static const float kFactors[] = {0.0f, 0.7f, 0.5f, 0.3f, 0.1f};
    const long long qwBelow = static_cast<long long>(lpKillerRecord->iLevel) - iVictimLevel;
    // This reward ignores the victim's stored experience. Victims below level 8 fall through to
    // the factor 0 instead.
    if (qwBelow >= 5 && iVictimLevel >= 8)
    {
        dwExperience = static_cast<unsigned long>(rand() % 5 + 1);
        return Res_Ok;
    }
    // The test also keeps the index inside the table. Three levels below with 55 experience gives
    // 16.5, floored to 16.
    const float fFactor = qwBelow < 5 ? kFactors[qwBelow] : 0.0f;
    const float fExperience = floorf(static_cast<float>(iFull) * fFactor);
    dwExperience = fExperience > 0.0f ? static_cast<unsigned long>(fExperience) : 0;
    return Res_Ok;
}

unsigned long CDataBase_Rules::GetExpForLevel(unsigned long dwLevel, CDataBase_PlayerData& kPlayer)
{
    // The percentage is multiplied in before the division: level 10 at setting 2 gives 20000 x 150
    // / 100 = 30000. At setting 3 the product wraps from level 10738 on.
    static const unsigned long kPercent[4] = {80, 100, 150, 200};
    const unsigned long dwSetting = kPlayer.GetExperienceForLevelUp();
    // Setting 1 and unknown values leave here, which keeps the table index in range. Level 0 gives
    // 0 on this path, without the minimum of 1.
    if (dwSetting != 0 && dwSetting != 2 && dwSetting != 3)
        return dwLevel * 2000u;
    // Unsigned 32-bit arithmetic, as the stored levels are.
    const unsigned long dwExperience = dwLevel * 2000u * kPercent[dwSetting] / 100u;
    return dwExperience < 1 ? 1 : dwExperience;
}
