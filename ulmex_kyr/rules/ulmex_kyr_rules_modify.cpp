// The modified copy of a creature's record (items, effects, skills,
// abilities and difficulty applied), the effects that change a stored
// record's health and mana, and the effect bonuses against families.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_rules_entities.h"
#include "ulmex_kyr_rules_values.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_names.h"

#include "core_file_saver.h"
#include "core_system_loglevels.h"

#include <cstdlib>

using kyrrules::Add;
using kyrrules::Saturate;

namespace
{
// Builds an adjusted copy of a creature's record in three steps that must run in order:
// BeginCreatureDataModification copies the stored record and sets the starting values,
// ApplyDynamicEntityEffectsToCreatureData adds items and effects, and EndCreatureDataModification
// adds skills and applies the limits and ability bonuses. Items are summed in 64 bits and added to
// the copy at the end, while effects are added one by one. ExecuteEffectOnCreature is separate: it
// changes the health and mana of the very record it is given and reports a death to the parent.
typedef CDataBase_ItemTemplate_Modifier CModifier;

// Damage types of a damage sub-effect's extra value.
enum
{
    DamageType_FirstResisted = 1, // cold ... magic: resistance type - 1
    DamageType_LastResisted = 7,
    DamageType_FirstFamily = 8, // hurts only family type - 8
    DamageType_LastFamily = 15,
};

// Shared by all calls in the process, so the record size is logged at most once.
bool s_bSizeLogged = false;

// A stored template value (unsigned in the templates) as the signed 32-bit
// value it stands for.
long long Signed(unsigned long dwValue) { return static_cast<int>(dwValue); }

// The equipped items' sums, in 64 bits (20 items of at most 5 x 2^31 each
// cannot overflow them); the copy takes them once, saturated.
struct SItemSums
{
    // Indexes into q. The five abilities and the resistances are blocks that AddAbilities fills by
    // offset from Value_Strength and Value_ColdResistance, and ApplyItems reads back by the same
    // offsets, so reordering one side means reordering the others.
    enum
    {
        Armor,
        Defense,
        MinDamage,
        MaxDamage,
        Attack,
        Abilities, // strength, dexterity, vitality, intelligence, charisma: the stored order
        Resistances = Abilities + 5,
        Count = Resistances + CDataBase_CreatureData::NumResistances,
    };
    long long q[Count];
};

// Adds the abilities and resistances of a modifier n times. As n is a long long, each product is
// formed in 64 bits and cannot overflow an int first.
void AddAbilities(SItemSums& s, const CModifier& kModifier, long long n)
{
    for (int a = 0; a < 5; ++a)
        s.q[SItemSums::Abilities + a] += n * kModifier.iValues[CModifier::Value_Strength + a];
    for (int r = 0; r < CDataBase_CreatureData::NumResistances; ++r)
        s.q[SItemSums::Resistances + r] += n * kModifier.iValues[CModifier::Value_ColdResistance + r];
}

// A racial material: once, its damage in full to the maximum and 7/10 to
// the minimum.
void AddRacialValues(SItemSums& s, const CModifier& kMaterial)
{
    const int* v = kMaterial.iValues;
    s.q[SItemSums::Armor] += v[CModifier::Value_Armor];
    s.q[SItemSums::Defense] += v[CModifier::Value_Defense];
    s.q[SItemSums::MaxDamage] += v[CModifier::Value_Damage];
    // Widened before the multiplication so that times 7 cannot overflow. The division drops the
    // fraction towards zero: damage 10 adds 7 to the minimum, damage 5 adds 3, and -5 adds -3.
    s.q[SItemSums::MinDamage] += static_cast<long long>(v[CModifier::Value_Damage]) * 7 / 10;
    s.q[SItemSums::Attack] += v[CModifier::Value_Attack];
    AddAbilities(s, kMaterial, 1);
}

// A special modifier n times, with its values against the target's family.
void AddSpecialValues(SItemSums& s, const CModifier& kSpecial, long long n, const CDataBase_CreatureData* lpTarget)
{
    const int* v = kSpecial.iValues;
    s.q[SItemSums::Armor] += n * v[CModifier::Value_Armor];
    s.q[SItemSums::Defense] += n * v[CModifier::Value_Defense];
    s.q[SItemSums::MinDamage] += n * v[CModifier::Value_Damage];
    s.q[SItemSums::MaxDamage] += n * v[CModifier::Value_Damage];
    s.q[SItemSums::Attack] += n * v[CModifier::Value_Attack];
    AddAbilities(s, kSpecial, n);
    // Without a target, or with a family outside the table, only the general values above count.
    // Otherwise the family picks one entry from each of the four "Vs" blocks, which are added on
    // top of the general values.
    const int iFamily = lpTarget ? lpTarget->iFamily : -1;
    if (iFamily < 0 || iFamily >= CModifier::NumFamilies)
        return;
    s.q[SItemSums::Attack] += n * v[CModifier::Value_AttackVs + iFamily];
    s.q[SItemSums::Armor] += n * v[CModifier::Value_ArmorVs + iFamily];
    s.q[SItemSums::Defense] += n * v[CModifier::Value_DefenseVs + iFamily];
    s.q[SItemSums::MinDamage] += n * v[CModifier::Value_DamageVs + iFamily];
    s.q[SItemSums::MaxDamage] += n * v[CModifier::Value_DamageVs + iFamily];
}

// Whether an equipped item gives its values: it must not be cursed, and a maximum charge of 0
// means that it needs no charge.
bool Counts(const CDataBase_ItemInstance& kItem)
{
    return !(kItem.dwFlags & CDataBase_ItemInstance::Flag_ItemCursed) && (kItem.dwMaxCharge == 0 || kItem.dwCharge > 0);
}

void AtLeast(int& iValue, int iMinimum)
{
    if (iValue < iMinimum)
        iValue = iMinimum;
}

// What the ApplyEffects callback needs, passed through the visitor's void pointer. It lives on the
// stack of ApplyEffects and holds borrowed pointers only.
struct SEffectsOnCopy
{
    CDataBase_Rules* lpRules;
    CDataBase_CreatureData* lpCopy;
    unsigned long dwGroup;
};

// Whether a point of damage of the type can land on the record at all.
bool CanLand(const CDataBase_CreatureData& kRecord, int iType)
{
    // Lands needs a roll of 0-99 above the resistance, so at 98 only a roll of 99 hurts and from
    // 99 on nothing can. Finding this out beforehand spares DamageOverTime a loop in which no
    // point would land.
    if (iType >= DamageType_FirstResisted && iType <= DamageType_LastResisted)
        return kRecord.iResistances[iType - DamageType_FirstResisted] < 99;
    if (iType >= DamageType_FirstFamily && iType <= DamageType_LastFamily)
        return kRecord.iFamily == iType - DamageType_FirstFamily;
    // Types outside both ranges, such as 0, meet no resistance and no family test.
    return true;
}

bool Lands(const CDataBase_CreatureData& kRecord, int iType, int iRoll)
{
    // With resistance 30 the rolls 31-99 land, which is 69 points in 100 on average.
    if (iType >= DamageType_FirstResisted && iType <= DamageType_LastResisted)
        return iRoll > kRecord.iResistances[iType - DamageType_FirstResisted];
    return CanLand(kRecord, iType);
}

// Damage over time (v <= 0): |v| points plus rand() % k when w > v, each a
// rand() % 100 against the damage type. Counted in 64 bits; no rolls once
// health is 0 or when no point can land.
void DamageOverTime(CDataBase_CreatureData& kRecord, const CDataBase_Effect::SSubEffect& kSub)
{
    const long long v = kSub.iParameter, w = kSub.iCurrentParameter;
    long long qwPoints = -v;
    if (w > v)
    {
        // Example: v = -3 and w = 5 give k = 3, so 0-2 points are added to the 3. With v = -5 and
        // w = -4, as HostileRune writes its pairs, k is 0 and nothing is drawn; the test below
        // also keeps the modulus from being 0.
        const long long k = std::llabs(w) - std::llabs(v) + 1;
        if (k > 0)
            qwPoints += rand() % k;
    }
    // Tested after the extra points are drawn, so that one rand() call is used up even when no
    // point can land.
    if (!CanLand(kRecord, kSub.iParameterEx))
        return;
    for (long long i = 0; i < qwPoints && kRecord.iHealth > 0; ++i)
        if (Lands(kRecord, kSub.iParameterEx, rand() % 100))
            kRecord.AddHealth(-1);
}

// Applies one regeneration sub-effect. With a source its maximum is stored in the record before
// the points are added. Health of 0 or less in the parameter turns into damage over time, while
// mana takes the parameter with either sign.
void Regenerate(CDataBase_CreatureData& kRecord, const CDataBase_CreatureData* lpSource,
                const CDataBase_Effect::SSubEffect& kSub)
{
    if (kSub.dwType == Sub_RegenerateHealth)
    {
        if (lpSource)
            kRecord.iHealthMax = lpSource->iHealthMax;
        if (kSub.iParameter > 0)
        {
            // A creature at health 0 stays there: regeneration does not revive it.
            if (kRecord.iHealth > 0)
                kRecord.AddHealth(kSub.iParameter);
        }
        else
            DamageOverTime(kRecord, kSub);
    }
    else if (kSub.dwType == Sub_RegenerateMana)
    {
        if (lpSource)
            kRecord.iManaMax = lpSource->iManaMax;
        kRecord.AddMana(kSub.iParameter);
    }
}

// The points of an effect_damage sub-effect: v less the resistance's share
// for types 1-7 (at most v, at least 1), else v.
int EffectDamage(const CDataBase_CreatureData& kRecord, const CDataBase_Effect::SSubEffect& kSub)
{
    // Family types 8-15 are not filtered here, unlike in damage over time; they and the untyped
    // values return unchanged, without the minimum of 1.
    const long long v = kSub.iParameter;
    const int iType = kSub.iParameterEx;
    if (iType < DamageType_FirstResisted || iType > DamageType_LastResisted)
        return kSub.iParameter;
    // Example: 40 points against resistance 25 give 40 - 10 = 30. A resistance of -50 would give
    // 60 and is cut back to 40; a resistance of 100 gives 0 and is raised to 1.
    long long d = v - v * kRecord.iResistances[iType - DamageType_FirstResisted] / 100;
    if (d > v)
        d = v;
    return d < 1 ? 1 : Saturate(d);
}
} // namespace

namespace
{
// One equipped item with its templates (those GetItemData finds): its
// variation and instance values n times (n = 1 + the active relics of its
// relic index), then, when identified, its racial material once and its
// special modifier n times. Nothing for an item without variation, a cursed
// one, or one out of charge.
void AddItem(const long long (&kRelics)[4], const CDataBase_ItemInstance& kItem,
             const CDataBase_ItemCategory::CItem* lpVariation, const CModifier* lpMaterial, const CModifier* lpSpecial,
             SItemSums& s, const CDataBase_CreatureData* lpTarget)
{
    if (!lpVariation || !Counts(kItem))
        return;
    // Example: two active relics with the item's index give n = 3, so template armor 10 plus
    // instance armor 2 adds 36. The comparison is made in 64 bits, where an index of 0xFFFFFFFF is
    // 4294967295 and not the -1 of an empty slot.
    long long n = 1;
    for (long long qwRelic : kRelics)
        n += qwRelic == kItem.dwRelicIndex;
    s.q[SItemSums::Armor] += n * (Signed(lpVariation->dwArmor) + kItem.wArmor);
    s.q[SItemSums::Defense] += n * (Signed(lpVariation->dwDefense) + kItem.wDefense);
    // Damage comes from the instance alone, while armor and defense add the variation's value to
    // it.
    s.q[SItemSums::MinDamage] += n * kItem.wMinDamage;
    s.q[SItemSums::MaxDamage] += n * kItem.wMaxDamage;
    for (int r = 0; r < CDataBase_CreatureData::NumResistances; ++r)
        s.q[SItemSums::Resistances + r] += n * Signed(lpVariation->dwResistances[r]);
    // An unidentified item still gives the values above; only its material and special modifier
    // are held back.
    if (kItem.dwFlags & CDataBase_ItemInstance::Flag_NotIdentified)
        return;
    if (lpMaterial)
        AddRacialValues(s, *lpMaterial);
    if (lpSpecial)
        AddSpecialValues(s, *lpSpecial, n, lpTarget);
}
} // namespace

Result CDataBase_Rules::BeginCreatureDataModification(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kCopy)
{
    const CDataBase_CreatureData* lpRecord = kyrrules::GetRecord(lpEntity);
    if (!lpRecord)
        return Res_Error;
    kCopy.CreateCopyFrom(*lpRecord);
    if (!s_bSizeLogged)
    {
        s_bSizeLogged = true;
        if (Log)
            Log->Write(Log_Normal, L"creature data size = %d bytes", static_cast<int>(sizeof(CDataBase_CreatureData)));
    }
    // Replaces the copied attack: level 10 starts at 70. The 2LL keeps the sum in 64 bits until
    // Saturate.
    kCopy.iAttack = Saturate(50 + 2LL * kCopy.iLevel);
    // Only this resistance is reset; the others keep their stored value as the base for items,
    // effects and skills.
    kCopy.iResistances[0] = 0;
    return Res_Ok;
}

// Reads the items from the stored record and writes only to the copy. Since all items are summed
// before the first Add, their order cannot change where a value saturates.
void CDataBase_Rules::ApplyItems(const CDataBase_CreatureData& kRecord, CDataBase_CreatureData& kCopy,
                                 const CDataBase_CreatureData* lpTarget)
{
    // The relic indexes of slots 16-19 (GetNumberOfActiveRelics for every
    // index at once); -1, which no index equals, where no relic is.
    long long kRelics[4];
    for (int i = 0; i < 4; ++i)
    {
        const CDataBase_ItemInstance& kSlot = kRecord.kActiveItems[FirstRelicSlot + i];
        kRelics[i] = kSlot.wItemTemplate == RelicCategory ? kSlot.wVariation : -1;
    }
    SItemSums s = {};
    // The loop covers every active slot, the relic slots included, so a relic also adds its own
    // values like another item.
    for (const CDataBase_ItemInstance& kItem : kRecord.kActiveItems)
    {
        // GetItemData's lookups, made here for every equipped item.
        const CDataBase_ItemCategory* lpTemplate = kBasicItemTemplates.Get(kItem.wItemTemplate);
        // An unknown category gives nothing. A missing variation, material or special template is
        // left to AddItem, which tests each pointer for null.
        if (!lpTemplate)
            continue;
        AddItem(kRelics, kItem, lpTemplate->GetVariation(kItem.wVariation),
                kAdditionalItemTemplates.Get(kItem.wRaceMaterialTemplate),
                kSpecialItemTemplates.Get(kItem.wSpecialModifierTemplate), s, lpTarget);
    }
    Add(kCopy.iArmor, s.q[SItemSums::Armor]);
    Add(kCopy.iDefense, s.q[SItemSums::Defense]);
    Add(kCopy.iMinDamage, s.q[SItemSums::MinDamage]);
    Add(kCopy.iMaxDamage, s.q[SItemSums::MaxDamage]);
    Add(kCopy.iAttack, s.q[SItemSums::Attack]);
    Add(kCopy.iStrength, s.q[SItemSums::Abilities]);
    Add(kCopy.iDexterity, s.q[SItemSums::Abilities + 1]);
    Add(kCopy.iVitality, s.q[SItemSums::Abilities + 2]);
    Add(kCopy.iIntelligence, s.q[SItemSums::Abilities + 3]);
    Add(kCopy.iCharisma, s.q[SItemSums::Abilities + 4]);
    for (int r = 0; r < CDataBase_CreatureData::NumResistances; ++r)
        Add(kCopy.iResistances[r], s.q[SItemSums::Resistances + r]);
}

void CDataBase_Rules::ApplyEffects(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kCopy)
{
    SEffectsOnCopy kVisit = {this, &kCopy, kyrrules::GetAIGroup(lpEntity, 0)};
    // The lambda captures nothing and gets its state through lpUser.
    kyrrules::VisitEffects(
        lpEntity,
        [](const CDataBase_Effect& kEffect, void* lpUser) {
            SEffectsOnCopy& k = *static_cast<SEffectsOnCopy*>(lpUser);
            // An effect without the group flag applies whatever its dwAIGroup says; one with it
            // applies only to creatures of the same group. Area spells set this flag, caster and
            // target spells do not.
            if (!(kEffect.dwFlags & CDataBase_Effect::Flag_AffectsGroup) || kEffect.dwAIGroup == k.dwGroup)
                k.lpRules->ApplyEffectToCreatureData(*k.lpCopy, &kEffect);
        },
        &kVisit);
}

// Adds the items, if the entity uses item modifiers, and then the effects. A null target is
// allowed and leaves out only the items' values against a family. Expects a copy prepared by
// BeginCreatureDataModification.
Result CDataBase_Rules::ApplyDynamicEntityEffectsToCreatureData(CKyr_DynamicEntity* lpEntity,
                                                                CDataBase_CreatureData& kCopy,
                                                                CDataBase_CreatureData* lpTarget)
{
    const CDataBase_CreatureData* lpRecord = kyrrules::GetRecord(lpEntity);
    if (!lpRecord)
        return Res_Error;
    if (kyrrules::UsesItemModifiers(lpEntity))
        ApplyItems(*lpRecord, kCopy, lpTarget);
    ApplyEffects(lpEntity, kCopy);
    return Res_Ok;
}

Result CDataBase_Rules::ApplyEffectToCreatureData(CDataBase_CreatureData& kCopy, const CDataBase_Effect* lpEffect)
{
    // No effect counts as success and changes nothing.
    if (!lpEffect)
        return Res_Ok;
    for (const CDataBase_Effect::SSubEffect& kSub : lpEffect->kSubEffects)
    {
        const int v = kSub.iParameter;
        switch (kSub.dwType)
        {
            case Sub_Strength: Add(kCopy.iStrength, v); break;
            case Sub_Dexterity: Add(kCopy.iDexterity, v); break;
            case Sub_Vitality: Add(kCopy.iVitality, v); break;
            case Sub_Charisma: Add(kCopy.iCharisma, v); break;
            case Sub_Intelligence: Add(kCopy.iIntelligence, v); break;
            case Sub_Attack: Add(kCopy.iAttack, v); break;
            case Sub_Damage:
                Add(kCopy.iMinDamage, v);
                Add(kCopy.iMaxDamage, v);
                break;
            case Sub_Armor: Add(kCopy.iArmor, v); break;
            case Sub_Defense: Add(kCopy.iDefense, v); break;
            default:
                // The resistance types are consecutive, so the offset from the first is the array
                // index. Types that match nothing here are skipped; regeneration and direct damage
                // are handled by ExecuteEffectOnCreature.
                if (kSub.dwType >= Sub_ResistCold && kSub.dwType <= Sub_ResistMagic)
                    Add(kCopy.iResistances[kSub.dwType - Sub_ResistCold], v);
        }
    }
    return Res_Ok;
}

Result CDataBase_Rules::EndCreatureDataModification(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kCopy,
                                                    CDataBase_PlayerData& kPlayer)
{
    const CDataBase_CreatureData* lpRecord = kyrrules::GetRecord(lpEntity);
    if (!lpRecord)
        return Res_Error;
    const CDataBase_CreatureData& kRecord = *lpRecord;
    // Each tolerance skill point gives 2: skill 5 adds 10.
    for (int i = 0; i < CDataBase_CreatureData::NumResistances; ++i)
        Add(kCopy.iResistances[i], 2LL * kRecord.cSkills[ToleranceSkillFirst + i]);
    // Comes after items, effects and skills have been added, so that the curse wipes out all of
    // them.
    if (kRecord.IsCursed(0))
        for (int& iResistance : kCopy.iResistances)
            iResistance = 0;
    // The category picks the skill, and a negative result means none applies. Skill 5 adds 10 to
    // attack and 5 to the maximum damage, but nothing to the minimum. A cursed weapon loses this
    // bonus as well as its item values.
    const CDataBase_ItemInstance& kWeapon = kRecord.kActiveItems[WeaponSlot];
    const int iWeaponSkill = GetWeaponSkill(kWeapon.wItemTemplate);
    if (iWeaponSkill >= 0 && !(kWeapon.dwFlags & CDataBase_ItemInstance::Flag_ItemCursed))
    {
        Add(kCopy.iAttack, 2LL * kRecord.cSkills[iWeaponSkill]);
        Add(kCopy.iMaxDamage, kRecord.cSkills[iWeaponSkill]);
    }
    // Must precede the bonus lookups below, which then see only scores from 1 to 30: a strength
    // raised to 35 counts as 30.
    for (int* lpAbility :
         {&kCopy.iStrength, &kCopy.iDexterity, &kCopy.iVitality, &kCopy.iCharisma, &kCopy.iIntelligence})
        *lpAbility = kyrrules::Clamp(*lpAbility, 1, 30);
    Add(kCopy.iAttack, GetDexterityAttackBonus(kCopy.iDexterity));
    Add(kCopy.iDefense, GetDexterityDefenseBonus(kCopy.iDexterity));
    const int iStrength = GetStrengthBonus(kCopy.iStrength);
    Add(kCopy.iMinDamage, iStrength);
    Add(kCopy.iMaxDamage, iStrength);
    // The lower limits come after the last bonus, so penalties from effects or low abilities
    // cannot push the values beneath them.
    AtLeast(kCopy.iMinDamage, 1);
    AtLeast(kCopy.iMaxDamage, 4);
    AtLeast(kCopy.iArmor, 0);
    for (int& iResistance : kCopy.iResistances)
        AtLeast(iResistance, 0);
    return NormalizeAbilityScores(kCopy, kPlayer, kyrrules::GetAIGroup(lpEntity, 0xFFFFFFFF));
}

// Looks at the four relic slots, so the result is 0-4, and 0 without a record. AddItem's n is one
// more than this count.
unsigned long CDataBase_Rules::GetNumberOfActiveRelics(const CDataBase_CreatureData* lpRecord,
                                                       unsigned long dwRelicIndex)
{
    if (!lpRecord)
        return 0;
    unsigned long dwCount = 0;
    for (int i = FirstRelicSlot; i <= LastRelicSlot; ++i)
        dwCount += lpRecord->kActiveItems[i].wItemTemplate == RelicCategory &&
                   lpRecord->kActiveItems[i].wVariation == dwRelicIndex;
    return dwCount;
}

// The two switches work only when exactly 1. The record is changed in place, sub-effect by
// sub-effect. lpDamage may be null and is written only when a damage sub-effect runs, each one
// replacing the value before, so the caller must initialise it.
Result CDataBase_Rules::ExecuteEffectOnCreature(CDataBase_CreatureData& kRecord, CDataBase_CreatureData* lpSource,
                                                const CDataBase_Effect& kEffect, int bRegenerate, int bDamage,
                                                int* lpDamage)
{
    const int iHealthBefore = kRecord.iHealth;
    for (const CDataBase_Effect::SSubEffect& kSub : kEffect.kSubEffects)
    {
        if (bRegenerate == 1)
            Regenerate(kRecord, lpSource, kSub);
        if (bDamage == 1 && kSub.dwType == Sub_EffectDamage)
        {
            const int iDamage = EffectDamage(kRecord, kSub);
            // Negated in 64 bits, because the negative of the smallest int does not fit in an int.
            kRecord.AddHealth(Saturate(-static_cast<long long>(iDamage)));
            if (lpDamage)
                *lpDamage = iDamage;
        }
    }
    // The message goes out only when this call took the health from above 0 to 0, so effects that
    // keep running on a dead creature do not report it again.
    if (kRecord.iHealth == 0 && iHealthBefore > 0)
        SendMessageToParent(MessageCreatureKilled, 0, &kRecord);
    return Res_Ok;
}

// For callers that do not need the damage dealt.
Result CDataBase_Rules::ExecuteEffectOnCreature(CDataBase_CreatureData& kRecord, CDataBase_CreatureData* lpSource,
                                                const CDataBase_Effect& kEffect, int bRegenerate, int bDamage)
{
    return ExecuteEffectOnCreature(kRecord, lpSource, kEffect, bRegenerate, bDamage, nullptr);
}

namespace
{
// Sums the values of the sub-effects of types first ... first + 7 whose
// family (type - first) is the one asked for.
struct SFamilyBonus
{
    unsigned long dwFirstType;
    int iFamily;
    int* lpSum;
};

void AddFamilyBonus(const CDataBase_Effect& kEffect, void* lpUser)
{
    const SFamilyBonus& k = *static_cast<const SFamilyBonus*>(lpUser);
    // The lower bound is tested before the subtraction, which is unsigned and would wrap for a
    // smaller type. Family 2 matches only dwFirstType + 2, and a negative family matches nothing.
    for (const CDataBase_Effect::SSubEffect& kSub : kEffect.kSubEffects)
        if (kSub.dwType >= k.dwFirstType && kSub.dwType < k.dwFirstType + CModifier::NumFamilies &&
            static_cast<int>(kSub.dwType - k.dwFirstType) == k.iFamily)
            Add(*k.lpSum, kSub.iParameter);
}
} // namespace

// Adds to the values passed in, so the caller must set them beforehand; the two unnamed parameters
// are not touched. Both records are needed, since each side's bonus depends on the other side's
// family.
Result CDataBase_Rules::_Combat_GetSpellVsCreatureTypeModifiers(CKyr_DynamicEntity* lpAttacker,
                                                                CKyr_DynamicEntity* lpDefender, int&, int& iDamage,
                                                                int&, int& iArmor)
{
    const CDataBase_CreatureData* lpAttackerRecord = kyrrules::GetRecord(lpAttacker);
    const CDataBase_CreatureData* lpDefenderRecord = kyrrules::GetRecord(lpDefender);
    if (!lpAttackerRecord || !lpDefenderRecord)
        return Res_Error;
    // The attacker's effects are searched for the defender's family, and below the defender's
    // effects for the attacker's.
    SFamilyBonus kDamage = {Sub_DamageVsFirst, lpDefenderRecord->iFamily, &iDamage};
    kyrrules::VisitEffects(lpAttacker, AddFamilyBonus, &kDamage);
    SFamilyBonus kArmor = {Sub_ArmorVsFirst, lpAttackerRecord->iFamily, &iArmor};
    kyrrules::VisitEffects(lpDefender, AddFamilyBonus, &kArmor);
    return Res_Ok;
}
