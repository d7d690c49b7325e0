// Combat. 100,000 attacks of the local player on a monster, each with both
// modified copies (Begin, Apply with the opponent's copy, End) and
// Combat_CalculateAttack, beside a plain loop over flat structures that
// copies each record with a memcpy and does the same arithmetic and the
// same draws. Then damage over time of 100 and of 200 points: the time
// should grow with the points, not faster. Best of three rounds.
#include "bench_clock.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
const int Attacks = 100000;

// --- The plain side: flat records, flat items and effects. -------------
struct SFlatItem
{
    // Category -1 marks an empty slot. iRelic is compared with the variation of the category 36
    // items in slots 16 to 19, and an iRacial at or above g_iNumMaterials means no material.
    int iCategory, iVariation, iMin, iMax, iArmor, iDefense, iCritical, iRelic, iRacial, iSpecial;
    // Flag 1 keeps the base values but skips the material. Flag 8 takes the item out of the sums,
    // as does a nonzero dwMaxCharge with no charge left.
    unsigned long dwFlags, dwCurse, dwCharge, dwMaxCharge;
};
struct SFlatVariation
{
    int iArmor, iDefense, iResistances[7];
};
struct SFlatModifier
{
    int iValues[51];
};
struct SFlatEffect
{
    unsigned long dwFlags, dwGroup;
    int iTypes[6], iValues[6];
};
struct SFlatRecord
{
    int iLevel, iAbilities[5], iHealth, iHealthMax, iMana, iManaMax, iFamily, iAttack, iArmor, iDefense, iMin, iMax;
    int iResistances[7];
    unsigned char cSkills[37];
    SFlatItem kItems[20];
    SFlatEffect kEffects[4];
    int iNumEffects;
    bool bLocal;
    int iGroup;
};
SFlatVariation g_kVariations[37];
int g_iNumVariations[37];
// Only iValues[0], the armor, is 4; the rest are zero. FillRules copies it into the real rules so
// that both sides add the same.
SFlatModifier g_kMaterial = {{4}};
const int g_iNumMaterials = 1, g_iNumSpecials = 0;
// Maps weapon categories 7 to 17, less 7, to an index into cSkills: category 7 uses skill 0,
// category 8 uses skill 3. Check the category before indexing.
const int g_kWeaponSkills[11] = {0, 3, 1, 4, 2, 5, 6, 10, 9, 8, 7};

void PlainItem(const SFlatRecord& kOwn, const SFlatItem& i, SFlatRecord& kCopy)
{
    // The category is tested first because it indexes g_iNumVariations; an empty slot with -1
    // would otherwise read before the array.
    if (i.iCategory < 0 || i.iCategory >= 37 || i.iVariation >= g_iNumVariations[i.iCategory] || (i.dwFlags & 8) ||
        (i.dwMaxCharge && !i.dwCharge))
        return;
    // The item counts once, and once more for each matching item in slots 16 to 19, so n runs from
    // 1 to 5. Fill leaves those slots empty, which keeps n at 1 here. The material values below
    // are not multiplied by n.
    int n = 1;
    for (int r = 16; r < 20; ++r)
        n += kOwn.kItems[r].iCategory == 36 && kOwn.kItems[r].iVariation == i.iRelic;
    const SFlatVariation& v = g_kVariations[i.iCategory];
    kCopy.iArmor += n * (v.iArmor + i.iArmor);
    kCopy.iDefense += n * (v.iDefense + i.iDefense);
    kCopy.iMin += n * i.iMin;
    kCopy.iMax += n * i.iMax;
    for (int r = 0; r < 7; ++r)
        kCopy.iResistances[r] += n * v.iResistances[r];
    if ((i.dwFlags & 1) || i.iRacial >= g_iNumMaterials)
        return;
    const SFlatModifier& m = g_kMaterial;
    kCopy.iArmor += m.iValues[0];
    kCopy.iDefense += m.iValues[1];
    kCopy.iMax += m.iValues[3];
    // The minimum gets 70 percent of the maximum's bonus in whole numbers: a value of 9 would add
    // 9 to iMax and 63 / 10 = 6 to iMin.
    kCopy.iMin += m.iValues[3] * 7 / 10;
    kCopy.iAttack += m.iValues[2];
    for (int a = 0; a < 5; ++a)
        kCopy.iAbilities[a] += m.iValues[7 + a];
    for (int r = 0; r < 7; ++r)
        kCopy.iResistances[r] += m.iValues[12 + r];
    if (i.iSpecial < g_iNumSpecials)
        kCopy.iAttack += 0;
}

// Turns the summed copy into final values. The order matters: abilities are clamped before attack,
// defense, damage, health and mana are derived from them, and the maxima are known before health
// and mana are clamped to them.
void PlainEnd(const SFlatRecord& kOwn, SFlatRecord& kCopy, unsigned long dwHealthSetting)
{
    bool bCursed = false;
    for (const SFlatItem& i : kOwn.kItems)
        bCursed |= (i.dwFlags & 8) && i.dwCurse == 0;
    // One item with flag 8 and dwCurse 0 wipes all seven resistances. Otherwise each gains two
    // points per level of its skill, from cSkills[29] to cSkills[35].
    for (int r = 0; r < 7; ++r)
        kCopy.iResistances[r] = bCursed ? 0 : kCopy.iResistances[r] + 2 * kOwn.cSkills[29 + r];
    const SFlatItem& w = kOwn.kItems[7];
    if (w.iCategory >= 7 && w.iCategory <= 17 && !(w.dwFlags & 8))
    {
        kCopy.iAttack += 2 * kOwn.cSkills[g_kWeaponSkills[w.iCategory - 7]];
        kCopy.iMax += kOwn.cSkills[g_kWeaponSkills[w.iCategory - 7]];
    }
    // Keeps the five abilities within 1 to 30, since everything below reads them.
    for (int& a : kCopy.iAbilities)
        a = std::min(30, std::max(1, a));
    // A dexterity of 14, as Fill sets it, adds 4 to attack and 2 to defense. Values below the
    // thresholds add nothing instead of subtracting.
    kCopy.iAttack += std::min(1000, std::max(0, kCopy.iAbilities[1] - 10));
    kCopy.iDefense += std::min(1000, std::max(0, kCopy.iAbilities[1] - 12));
    const int s = std::min(1000, std::max(0, kCopy.iAbilities[0] - 14));
    kCopy.iMin = std::max(1, kCopy.iMin + s);
    kCopy.iMax = std::max(4, kCopy.iMax + s);
    kCopy.iArmor = std::max(0, kCopy.iArmor);
    for (int& r : kCopy.iResistances)
        r = std::max(0, r);
    // With vitality 16 and level 12 the player gets (16 - 6) * 12 + 20 = 140. The monster at level
    // 9 gets 110. This replaces the 1000000 copied from the record.
    kCopy.iHealthMax = std::max(1, (kCopy.iAbilities[2] - 6) * kCopy.iLevel + 20);
    // Ten times the square root leaves 100 as it is, lowers larger values (400 becomes 200) and
    // raises smaller ones. Both fighters here have another group and skip it.
    if (kOwn.iGroup == 1)
        kCopy.iHealthMax = static_cast<int>(floorf(sqrtf(static_cast<float>(kCopy.iHealthMax)) * 10.0f));
    kCopy.iManaMax = std::max(1, (kCopy.iAbilities[3] - 6) * kCopy.iLevel + 20);
    // Only grouped creatures with a family have health and mana clamped, so the monster's copy
    // drops from 1000000 to 110 while the player's keeps its value. RunPlain passes a setting of
    // 1, so nothing is halved.
    if (kOwn.iGroup > 0 && kCopy.iFamily != -1)
    {
        if (dwHealthSetting == 0)
            kCopy.iHealthMax = std::max(1, kCopy.iHealthMax / 2);
        kCopy.iHealth = std::min(std::max(0, kCopy.iHealth), kCopy.iHealthMax);
        kCopy.iMana = std::min(std::max(0, kCopy.iMana), kCopy.iManaMax);
    }
}

void PlainCopy(const SFlatRecord& kOwn, SFlatRecord& kCopy, unsigned long dwHealthSetting)
{
    // Copies the whole record, unused slots included, then replaces attack and resistances, which
    // are rebuilt from level, items and skills. Armor, defense and damage keep the record's values
    // as their base.
    std::memcpy(&kCopy, &kOwn, sizeof(SFlatRecord));
    kCopy.iAttack = 50 + 2 * kOwn.iLevel;
    for (int& r : kCopy.iResistances)
        r = 0;
    for (const SFlatItem& i : kOwn.kItems)
        PlainItem(kOwn, i, kCopy);
    for (int e = 0; e < kOwn.iNumEffects; ++e)
    {
        const SFlatEffect& f = kOwn.kEffects[e];
        // Flag 2 ties an effect to one group, with a negative group counted as 0. The effects from
        // Fill carry no flags and apply to everyone.
        if ((f.dwFlags & 2) && f.dwGroup != static_cast<unsigned long>(kOwn.iGroup < 0 ? 0 : kOwn.iGroup))
            continue;
        // Type 9 is armor. The two effects of 3 points from Fill add 6 in total.
        for (int t = 0; t < 6; ++t)
            if (f.iTypes[t] == 9)
                kCopy.iArmor += f.iValues[t];
    }
    PlainEnd(kOwn, kCopy, dwHealthSetting);
}

// The effects of one record against a family: types first ... first + 7.
int PlainVsFamily(const SFlatRecord& k, int iFirst, int iFamily)
{
    int iSum = 0;
    for (int e = 0; e < k.iNumEffects; ++e)
        for (int t = 0; t < 6; ++t)
            if (k.kEffects[e].iTypes[t] == iFirst + iFamily)
                iSum += k.kEffects[e].iValues[t];
    return iSum;
}

// a and d are the attacker's and defender's own records, ac and dc their modified copies. Skills,
// items and effects come from the records and the summed values from the copies; the damage is
// taken from d itself. The order of the rand calls is part of the comparison with the real rules,
// so a draw added, dropped or moved shifts all later results.
int PlainAttack(const SFlatRecord& a, const SFlatRecord& ac, SFlatRecord& d, const SFlatRecord& dc)
{
    // Limits the family to 0 to 7, so the index 11 + family stays within cSkills[11] to
    // cSkills[18].
    const bool bLore = dc.iFamily >= 0 && dc.iFamily < 8;
    // The monster's family 1 reads cSkills[12], which is 5, so the player gains 20 attack.
    int iAttack = ac.iAttack + (bLore ? 4 * a.cSkills[11 + dc.iFamily] : 0);
    // Types from 26 up add damage against the defender's family, and types from 18 up add armor
    // against the attacker's. Fill gives neither, so both sums are 0 here.
    const int iDamageBonus = PlainVsFamily(a, 26, d.iFamily), iArmorBonus = PlainVsFamily(d, 18, a.iFamily);
    if (a.bLocal && d.iFamily == 8)
        iAttack += 50;
    // The outer bound wins, so the chance lies between 50 and 100. Here attack is 78 + 20 = 98 and
    // the monster's defense 7: 98 - 7 + 45 = 136 is cut to 100, and every attack hits. The draw
    // below is still made.
    const int iChance = std::max(50, std::min(100, std::max(5, iAttack - dc.iDefense + 45)));
    if (rand() % 100 >= iChance)
        return 0;
    // Draws only when there is a range to draw from, which also keeps the divisor positive. The
    // player's 5 to 17 gives 5 + rand() % 13.
    int iDamage = ac.iMin + (ac.iMin < ac.iMax ? rand() % (ac.iMax - ac.iMin + 1) : 0) + iDamageBonus;
    const SFlatItem& w = a.kItems[7];
    // Critical chance in percent: the root of the weapon skill, half the root of the family skill,
    // and the items' own bonus. Here the weapon skill is 0 and the family skill 5, which gives
    // about 1.1.
    float c = 0.0f;
    if (!(w.dwFlags & 8) && w.iCategory >= 7 && w.iCategory <= 17)
        c = sqrtf(static_cast<float>(a.cSkills[g_kWeaponSkills[w.iCategory - 7]]));
    if (bLore)
        c += 0.5f * sqrtf(static_cast<float>(a.cSkills[11 + dc.iFamily]));
    for (const SFlatItem& i : a.kItems)
        if (i.iCategory >= 0 && !(i.dwFlags & 8))
            c += static_cast<float>(i.iCritical);
    // A critical hit adds half in whole numbers, so 17 becomes 25.
    if (rand() / 32767.0 <= c * 0.01)
        iDamage = iDamage * 3 / 2;
    // Armor takes off a random amount below its total. The monster's is 42, so 0 to 41 points go.
    // The lower bound of 1 avoids a division by zero when there is no armor.
    iDamage = std::max(0, iDamage - rand() % std::min(1000000, std::max(1, dc.iArmor + iArmorBonus)));
    d.iHealth = std::max(0, d.iHealth - iDamage);
    return iDamage;
}

// --- Our side: two hand-built entities. ----------------------------------
struct SCreature
{
    // The entity points at the nodes beside it in this same object, so an SCreature must stay
    // where it was built; main keeps each one on the heap.
    CKyr_DynamicEntity kEntity;
    CKyr_DynamicEntity::CreatureNode kCreature;
    CKyr_DynamicEntity::AINode kAI;
    CKyr_DynamicEntity::EffectNode kEffects[2];
    SCreature()
    {
        kEntity.lpCreature = &kCreature;
        kEffects[0].lpNext = &kEffects[1];
        kEntity.lpEffects = &kEffects[0];
        for (CKyr_DynamicEntity::EffectNode& e : kEffects)
        {
            // Sub-effects are blanked first, then the first one is set to type 9 with 3 points,
            // the same as the flat effects in Fill.
            for (CDataBase_Effect::SSubEffect& s : e.kEffect.kSubEffects)
                s = {CDataBase_Effect::NoSubEffect, 0, 0, 0};
            e.kEffect.kSubEffects[0] = {9, 3, 0, 0};
        }
    }
    ~SCreature()
    {
        // Members are destroyed in reverse order, so the nodes go before kEntity. Clearing the
        // pointers here keeps the entity's destructor from seeing nodes that no longer exist.
        kEntity.lpCreature = nullptr;
        kEntity.lpAI = nullptr;
        kEntity.lpEffects = nullptr;
    }
};

// Gives each of the 37 categories one variation and writes the same numbers to the rules and to
// the flat tables. It has to run before either side is timed, because PlainItem skips categories
// whose variation count is still 0.
void FillRules(CDataBase_Rules& kRules)
{
    for (unsigned long c = 0; c < 37; ++c)
    {
        CDataBase_ItemCategory* lpTemplate = kRules.GetBasicItemTemplate().Add();
        lpTemplate->dwType = c;
        CDataBase_ItemCategory::CItem* v = lpTemplate->kVariations.Add();
        g_iNumVariations[c] = 1;
        v->dwArmor = g_kVariations[c].iArmor = static_cast<int>(c % 5);
        v->dwDefense = g_kVariations[c].iDefense = 1;
        for (int r = 0; r < 7; ++r)
            v->dwResistances[r] = g_kVariations[c].iResistances[r] = r;
    }
    CDataBase_ItemTemplate_RacialMaterial* m = kRules.GetRacialMaterialItemTemplate().Add();
    m->iValues[CDataBase_ItemTemplate_Modifier::Value_Armor] = g_kMaterial.iValues[0];
}

// The same character both ways.
void Fill(CDataBase_CreatureData& k, SFlatRecord& f, bool bPlayer)
{
    // Also zeroes iGroup and mana, so main sets the groups only after Fill has run.
    std::memset(&f, 0, sizeof(f));
    k.iLevel = f.iLevel = bPlayer ? 12 : 9;
    int* lpAbilities[5] = {&k.iStrength, &k.iDexterity, &k.iVitality, &k.iIntelligence, &k.iCharisma};
    // The abilities become 12, 14, 16, 18 and 20, which puts strength under its threshold of 14
    // and dexterity above both of its own.
    for (int i = 0; i < 5; ++i)
        *lpAbilities[i] = f.iAbilities[i] = 12 + 2 * i;
    k.iHealthMax = f.iHealthMax = 1000000;
    k.iHealth = f.iHealth = 1000000;
    k.iFamily = f.iFamily = bPlayer ? 0 : 1;
    k.iMinDamage = f.iMin = 2;
    k.iMaxDamage = f.iMax = 9;
    k.iArmor = f.iArmor = k.iDefense = f.iDefense = 0;
    for (int s = 0; s < 37; ++s)
        k.cSkills[s] = f.cSkills[s] = static_cast<unsigned char>(s % 7);
    // Every slot starts out empty: category -1, no relic, no material and a nonzero dwCurse, so
    // that PlainEnd does not take it for a curse.
    for (int i = 0; i < 20; ++i)
        f.kItems[i] = {-1, 0, 0, 0, 0, 0, 0, -1, 0xFFFF, 0xFFFF, 0, 0xFFFFFFFF, 0, 0};
    const int kSlots[] = {0, 1, 3, 5, 7};
    for (int slot : kSlots)
    {
        // The category equals the slot number. Slot 7 therefore holds a category 7 weapon, the
        // slot PlainEnd and PlainAttack look at, and it alone has damage values.
        const int c = slot == 7 ? 7 : slot;
        CDataBase_ItemInstance& i = k.kActiveItems[slot];
        i.wItemTemplate = static_cast<unsigned short>(c);
        i.wVariation = 0;
        i.wRaceMaterialTemplate = 0;
        i.wArmor = 2;
        i.wMinDamage = slot == 7 ? 3 : 0;
        i.wMaxDamage = slot == 7 ? 8 : 0;
        f.kItems[slot] = {c, 0, i.wMinDamage, i.wMaxDamage, 2, 0, 0, -1, 0, 0xFFFF, 0, 0xFFFFFFFF, 0, 0};
    }
    f.iNumEffects = 2;
    f.kEffects[0] = f.kEffects[1] = {0, 0, {9, -1, -1, -1, -1, -1}, {3, 0, 0, 0, 0, 0}};
    f.bLocal = bPlayer;
}

double RunOurs(CDataBase_Rules& kRules, SCreature& kPlayer, SCreature& kMonster, CDataBase_PlayerData& kProgress,
               CDataBase_CreatureData& kPlayerCopy, CDataBase_CreatureData& kMonsterCopy, long long& qwDamage)
{
    // RunPlain uses the same seed, so both sides start from the same sequence of draws and the
    // printed damage totals can be compared.
    srand(1);
    qwDamage = 0;
    const double t0 = Now();
    for (int n = 0; n < Attacks; ++n)
    {
        // Resistances are cleared before each attack, matching what PlainCopy does on the flat
        // side.
        for (CDataBase_CreatureData* c : {&kPlayerCopy, &kMonsterCopy})
            std::memset(c->iResistances, 0, sizeof(c->iResistances));
        // The monster's copy is finished first because the player's Apply call takes it as the
        // opponent.
        kRules.BeginCreatureDataModification(&kMonster.kEntity, kMonsterCopy);
        kRules.ApplyDynamicEntityEffectsToCreatureData(&kMonster.kEntity, kMonsterCopy, nullptr);
        kRules.EndCreatureDataModification(&kMonster.kEntity, kMonsterCopy, kProgress);
        kRules.BeginCreatureDataModification(&kPlayer.kEntity, kPlayerCopy);
        kRules.ApplyDynamicEntityEffectsToCreatureData(&kPlayer.kEntity, kPlayerCopy, &kMonsterCopy);
        kRules.EndCreatureDataModification(&kPlayer.kEntity, kPlayerCopy, kProgress);
        SKyr_AttackResult kResult;
        kRules.Combat_CalculateAttack(&kPlayer.kEntity, kPlayerCopy, &kMonster.kEntity, kMonsterCopy, kResult, 0);
        qwDamage += kResult.iDamage;
        // Restores the health the attack took, so the monster never dies and each attack starts
        // from the same state.
        kMonster.kCreature.kCreatureData.iHealth = 1000000;
    }
    return Now() - t0;
}

double RunPlain(SFlatRecord& kPlayer, SFlatRecord& kMonster, long long& qwDamage)
{
    SFlatRecord kPlayerCopy, kMonsterCopy;
    srand(1);
    qwDamage = 0;
    const double t0 = Now();
    for (int n = 0; n < Attacks; ++n)
    {
        // Same order as RunOurs, monster before player. Copying here and not before the loop puts
        // the cost of the copies into the time, as on the other side.
        PlainCopy(kMonster, kMonsterCopy, 1);
        PlainCopy(kPlayer, kPlayerCopy, 1);
        qwDamage += PlainAttack(kPlayer, kPlayerCopy, kMonster, kMonsterCopy);
        kMonster.iHealth = 1000000;
    }
    return Now() - t0;
}

// Damage over time of p points on a record that survives it, n times.
double RunDamageOverTime(CDataBase_Rules& kRules, CDataBase_CreatureData& kRecord, int iPoints, int n)
{
    CDataBase_Effect kEffect;
    for (CDataBase_Effect::SSubEffect& s : kEffect.kSubEffects)
        s = {CDataBase_Effect::NoSubEffect, 0, 0, 0};
    kEffect.kSubEffects[0] = {0, -iPoints, 0, 2};
    // Set once outside the timing. Health is restored inside the loop, so no call builds on the
    // damage of the one before.
    kRecord.iResistances[1] = 50;
    // Both point counts start from the same seed, so the 100 and 200 point runs differ only in the
    // points.
    srand(3);
    const double t0 = Now();
    for (int i = 0; i < n; ++i)
    {
        kRecord.iHealth = kRecord.iHealthMax = 1000000;
        kRules.ExecuteEffectOnCreature(kRecord, nullptr, kEffect, 1, 0);
    }
    return Now() - t0;
}
} // namespace

int main()
{
    std::unique_ptr<CDataBase_Rules> lpRules(new CDataBase_Rules);
    FillRules(*lpRules);
    std::unique_ptr<CDataBase_PlayerData> lpProgress(new CDataBase_PlayerData);
    std::unique_ptr<SCreature> lpPlayer(new SCreature), lpMonster(new SCreature);
    std::unique_ptr<SFlatRecord> lpFlatPlayer(new SFlatRecord), lpFlatMonster(new SFlatRecord);
    Fill(lpPlayer->kCreature.kCreatureData, *lpFlatPlayer, true);
    Fill(lpMonster->kCreature.kCreatureData, *lpFlatMonster, false);
    lpPlayer->kEntity.SetFlags(CKyr_Entity::Flag_LocalPlayer);
    lpMonster->kEntity.lpAI = &lpMonster->kAI;
    // Group 2 sends the monster through the health clamp in PlainEnd but not through the square
    // root of group 1. The player's -1 skips both.
    lpMonster->kAI.iGroup = lpFlatMonster->iGroup = 2;
    lpFlatPlayer->iGroup = -1;
    std::unique_ptr<CDataBase_CreatureData> lpPlayerCopy(new CDataBase_CreatureData),
        lpMonsterCopy(new CDataBase_CreatureData);

    // Times keep the best of three rounds, while the damage totals are those of the last round.
    // The plain total is the same in each round, since RunPlain reseeds and restores the health.
    double dOurs = 1e30, dPlain = 1e30;
    long long qwOurs = 0, qwPlain = 0;
    for (int r = 0; r < 3; ++r)
    {
        dOurs = std::min(dOurs,
                         RunOurs(*lpRules, *lpPlayer, *lpMonster, *lpProgress, *lpPlayerCopy, *lpMonsterCopy, qwOurs));
        dPlain = std::min(dPlain, RunPlain(*lpFlatPlayer, *lpFlatMonster, qwPlain));
    }
    std::printf("100,000 attacks with both modified copies: ours %.1f ms, plain %.1f ms (damage %lld / %lld)\n",
                dOurs * 1000.0, dPlain * 1000.0, qwOurs, qwPlain);
    // Plain time is on top, so higher is better for our side: 0.5 means the real rules may take
    // twice as long as the flat loop.
    std::printf("attacks, plain / ours: %.2f (target >= 0.5)\n", dPlain / dOurs);

    std::unique_ptr<CDataBase_CreatureData> lpRecord(new CDataBase_CreatureData);
    double d100 = 1e30, d200 = 1e30;
    for (int r = 0; r < 3; ++r)
    {
        d100 = std::min(d100, RunDamageOverTime(*lpRules, *lpRecord, 100, 20000));
        d200 = std::min(d200, RunDamageOverTime(*lpRules, *lpRecord, 200, 20000));
    }
    std::printf("damage over time, 20,000 ticks: 100 points %.1f ms, 200 points %.1f ms\n", d100 * 1000.0,
                d200 * 1000.0);
    // Twice the points should take about twice the time. A ratio near 4 would point to work that
    // grows with the square of the points.
    std::printf("damage over time, 200 points / 100 points: %.2f (target <= 2.2)\n", d200 / d100);
    lpPlayer.reset();
    lpMonster.reset();
    return 0;
}
