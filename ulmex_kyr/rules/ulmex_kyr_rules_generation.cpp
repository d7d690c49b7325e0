// Item generation: the random choosers, the three generators, the
// finishing step with its price, buying prices, and store stock.
//
// Every rand() below is one draw in the documented order; where a rule draws
// first and then tests the template, the draw is made whatever the
// template. Ranges of levels and counts are counted in 64 bits, so a range
// of the whole 32-bit span never divides by 0.
#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_worldlink.h"

#include "core_math_tables.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Builds item instances in stages. A chooser collects the indexes of the templates that qualify,
// shuffles them and returns the first; a generator stores the chosen indexes in the instance;
// _CreateRandomItem then derives flags, requirements, damage, defence and price from them.
// Template and variation must therefore be set before that finishing step. The candidate list is
// shared, and each new choice overwrites it. Store stock runs the random generator again and again
// and drops duplicates.
typedef CDataBase_ItemInstance CInstance;

const unsigned short NoTemplate = CInstance::Empty;

bool IsWeapon(unsigned long dwCategory) { return dwCategory >= 7 && dwCategory <= 17; }

// lo + rand() % (hi - lo + 1) when hi > lo, else lo; counted in 64 bits.
unsigned long DrawInRange(unsigned long dwLow, unsigned long dwHigh)
{
    // Equal or reversed bounds return the low one without a draw, which leaves the random sequence
    // where it was. For 5 to 8 the span is 4, so a rand() of 10 gives 7.
    if (dwHigh <= dwLow)
        return dwLow;
    const unsigned long long qwSpan = static_cast<unsigned long long>(dwHigh) - dwLow + 1;
    return dwLow + static_cast<unsigned long>(static_cast<unsigned long long>(rand()) % qwSpan);
}

// 0xFFFFFFFF becomes 0xFFFF, so either form of none that IsNone knows can be stored in a 16-bit
// member without a test.
unsigned short Low16(unsigned long dwValue) { return static_cast<unsigned short>(dwValue & 0xFFFF); }

// A template number chosen or passed in: 0xFFFF (or -1) is none.
bool IsNone(unsigned long dwValue) { return dwValue == 0xFFFF || dwValue == 0xFFFFFFFF; }

// The weapon requirement of a weapon category, -1 for another category.
unsigned long WeaponRequirement(unsigned long dwCategory)
{
    switch (dwCategory)
    {
        case 7: return CInstance::Requires_1HandedSwords;
        case 8: return CInstance::Requires_2HandedSwords;
        case 11: return CInstance::Requires_1HandedAxes;
        case 12: return CInstance::Requires_2HandedAxes;
        case 9: return CInstance::Requires_1HandedMaces;
        case 10: return CInstance::Requires_2HandedMaces;
        case 13: return CInstance::Requires_Knives;
        case 17: return CInstance::Requires_Polearms;
        case 16: return CInstance::Requires_Spears;
        case 15: return CInstance::Requires_Staves;
        case 14: return CInstance::Requires_Bows;
        default: return 0xFFFFFFFF;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// The random choosers
// ---------------------------------------------------------------------------
unsigned long CDataBase_Rules::ShuffleCandidates()
{
    const unsigned long dwCount = kCandidates.GetNumItems();
    if (dwCount == 0)
        return None;
    unsigned long* lpData = kCandidates.GetData();
    // Swaps twice as many random pairs as there are candidates, at two draws each: three
    // candidates cost 12 draws and a single one still costs 4. The number of qualifying templates
    // therefore shifts every later roll.
    for (unsigned long k = 0; k < 2 * dwCount; ++k)
    {
        const unsigned long i = static_cast<unsigned long>(rand()) % dwCount;
        const unsigned long j = static_cast<unsigned long>(rand()) % dwCount;
        if (i != j)
        {
            const unsigned long dwSwap = lpData[i];
            lpData[i] = lpData[j];
            lpData[j] = dwSwap;
        }
    }
    return lpData[0];
}

template <class F> unsigned long CDataBase_Rules::ChooseCandidate(unsigned long dwCount, F fnQualifies)
{
    if (dwCount == 0)
        return None;
    // The list is shared by the choosers and holds only the latest choice, so a predicate must not
    // start another choice.
    kCandidates.Reset();
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        if (!fnQualifies(i))
            continue;
        unsigned long* lpSlot = kCandidates.Add();
        if (lpSlot)
            *lpSlot = i;
    }
    return ShuffleCandidates();
}

unsigned long CDataBase_Rules::GetRandomBasicItemTemplateIndex(unsigned long, unsigned long dwCategory)
{
    return ChooseCandidate(kBasicItemTemplates.GetNumItems(),
                           [&](unsigned long i) { return kBasicItemTemplates[i]->dwType == dwCategory; });
}

unsigned long CDataBase_Rules::_GetRandomBasicItemTemplateVariationIndex(unsigned long dwLevel,
                                                                         unsigned long dwTemplate,
                                                                         unsigned long dwFlags)
{
    const CDataBase_ItemCategory* lpTemplate = kBasicItemTemplates.Get(dwTemplate);
    if (!lpTemplate)
        return None;
    // Shops exclude one more kind of variation than other callers. Both level bounds below are
    // inclusive: 5 to 10 accepts 5 and 10.
    const unsigned long dwExcluded =
        CDataBase_ItemCategory::CItem::Flag_NotRandomGenerated |
        ((dwFlags & Generate_Shop) ? CDataBase_ItemCategory::CItem::Flag_NotGeneratedInShops : 0);
    return ChooseCandidate(lpTemplate->GetNumVariations(), [&](unsigned long i) {
        const CDataBase_ItemCategory::CItem* lpItem = lpTemplate->kVariations[i];
        return !(lpItem->dwFlags & dwExcluded) && lpItem->dwMinLevel <= dwLevel && dwLevel <= lpItem->dwMaxLevel;
    });
}

unsigned long CDataBase_Rules::GetRandomAdditionalItemTemplateIndex(unsigned long dwLevel, unsigned long dwCategory)
{
    return ChooseCandidate(kAdditionalItemTemplates.GetNumItems(),
                           [&](unsigned long i) { return kAdditionalItemTemplates[i]->Fits(dwCategory, dwLevel); });
}

unsigned long CDataBase_Rules::GetRandomSpecialItemTemplateIndex(unsigned long dwLevel, unsigned long dwCategory)
{
    return ChooseCandidate(kSpecialItemTemplates.GetNumItems(),
                           [&](unsigned long i) { return kSpecialItemTemplates[i]->Fits(dwCategory, dwLevel); });
}

unsigned long CDataBase_Rules::GetRandomSetItemTemplateIndex(unsigned long dwLevel, unsigned long dwCategory)
{
    return ChooseCandidate(kSetItemTemplates.GetNumItems(),
                           [&](unsigned long i) { return kSetItemTemplates[i]->Fits(dwCategory, dwLevel); });
}

// ---------------------------------------------------------------------------
// The generators
// ---------------------------------------------------------------------------
Result CDataBase_Rules::GenerateRandomItem(unsigned long, unsigned long dwCategory, CDataBase_ItemInstance& kInstance)
{
    // Levels run from 0 to 20 with no flags, and since a drawn 0 is raised to 1, level 1 comes up
    // about twice as often as any other.
    return GenerateRandomItem(dwCategory, 0, 0, 0, 20, 0, 0, kInstance);
}

// Draws the level first, because material, variation and special modifier are all chosen to fit
// it. A Res_Error can leave the drawn level and material in the instance, so callers must go by
// the result.
Result CDataBase_Rules::GenerateRandomItem(unsigned long dwCategory, unsigned long, unsigned long dwFlags,
                                           unsigned long dwMinLevel, unsigned long dwMaxLevel, unsigned long,
                                           unsigned long, CDataBase_ItemInstance& kInstance)
{
    kInstance.Reset();
    unsigned long dwLevel = DrawInRange(dwMinLevel, dwMaxLevel);
    if (dwLevel == 0)
        dwLevel = 1;
    kInstance.wLevel = Low16(dwLevel);
    // 40 in 100 items get a material roll. If nothing fits, the none value is stored and the item
    // simply stays without one.
    if (rand() % 100 < 40)
        kInstance.wRaceMaterialTemplate = Low16(GetRandomAdditionalItemTemplateIndex(dwLevel, dwCategory));
    const unsigned long dwTemplate = GetRandomBasicItemTemplateIndex(dwLevel, dwCategory);
    if (dwTemplate == None)
        return Res_Error;
    kInstance.wItemTemplate = Low16(dwTemplate);
    const unsigned long dwVariation = kBasicItemTemplates[dwTemplate]->GetNumVariations()
                                          ? _GetRandomBasicItemTemplateVariationIndex(dwLevel, dwTemplate, dwFlags)
                                          : None;
    if (dwVariation == None)
    {
        kInstance.wItemTemplate = NoTemplate;
        return Res_Error;
    }
    kInstance.wVariation = Low16(dwVariation);
    if (dwFlags & Generate_Special)
    {
        // Unlike the material, the special modifier is required once its flag is set: if none
        // fits, the whole item is given up and the instance reset.
        const unsigned long dwSpecial = GetRandomSpecialItemTemplateIndex(dwLevel, dwCategory);
        if (dwSpecial == None)
            return kInstance.Reset(), Res_Error;
        kInstance.wSpecialModifierTemplate = Low16(dwSpecial);
    }
    // Must come before the finishing step, whose price counts the critical chance, relic and
    // charge set here.
    RollModifierExtras(kInstance);
    return _CreateRandomItem(dwLevel, dwCategory, kInstance);
}

// Critical chance, relic index and charge of an item with a modifier.
void CDataBase_Rules::RollModifierExtras(CDataBase_ItemInstance& kInstance)
{
    const bool bSpecial = kInstance.wSpecialModifierTemplate != NoTemplate;
    if (kInstance.wRaceMaterialTemplate == NoTemplate && !bSpecial)
        return;
    // The template number is used as a category number here and in the finishing step, so
    // kBasicItemTemplates must hold each category at its own index.
    const unsigned long dwTemplate = kInstance.wItemTemplate;
    if (IsWeapon(dwTemplate))
    {
        if (rand() % 10 == 0)
            kInstance.dwCriticalChance = static_cast<unsigned long>(rand() % 10 + 1);
        // Without relic variations no relic index can be given: no draw.
        const CDataBase_ItemCategory* lpRelics = kBasicItemTemplates.Get(RelicCategory);
        // A missing relic category counts as zero relics, which keeps the modulo below from
        // dividing by 0.
        const unsigned long dwRelics = lpRelics ? lpRelics->GetNumVariations() : 0;
        // rand() stands first so that the draw happens even for an item without a special
        // modifier; testing bSpecial first would shift every later roll.
        if (rand() % 10 == 0 && bSpecial && dwRelics)
            kInstance.dwRelicIndex = static_cast<unsigned long>(rand()) % dwRelics;
    }
    if (dwTemplate <= 18 && rand() % 10 < 3)
    {
        // Gives 40 to 239 steps of 15, so 600 to 3585, and starts the item fully charged.
        kInstance.dwCharge = kInstance.dwMaxCharge = static_cast<unsigned long>(rand() % 200 + 40) * 15;
        const int k = rand() % 3;
        kInstance.dwChargeFlags = k == 0 ? CInstance::ChargeFlag_Perun
                                         : (k == 1 ? CInstance::ChargeFlag_Veles : CInstance::ChargeFlag_Svarog);
    }
}

Result CDataBase_Rules::GenerateSpecifiedItem(unsigned long dwCategory, unsigned long dwFlags, unsigned long dwMinLevel,
                                              unsigned long dwMaxLevel, unsigned long dwMinCount,
                                              unsigned long dwMaxCount, unsigned long dwRacialMaterial,
                                              unsigned long dwVariation, unsigned long dwSpecial, unsigned long dwSet,
                                              CDataBase_ItemInstance& kInstance)
{
    kInstance.Reset();
    // Numbers from scripts and callers are checked: out of range leaves an
    // empty instance.
    const CDataBase_ItemCategory* lpTemplate = kBasicItemTemplates.Get(dwCategory);
    const bool bBadRacial = !IsNone(dwRacialMaterial) && dwRacialMaterial >= kAdditionalItemTemplates.GetNumItems();
    // The special and set numbers are looked at only when their flags ask for them.
    // Creature_GenerateItem passes flags of 0, so the ones it hands over have no effect.
    const bool bBadSpecial = (dwFlags & Generate_Special) && dwSpecial >= kSpecialItemTemplates.GetNumItems();
    const bool bBadSet = (dwFlags & Generate_Set) && dwSet >= kSetItemTemplates.GetNumItems();
    if (!lpTemplate || dwVariation >= lpTemplate->GetNumVariations() || bBadRacial || bBadSpecial || bBadSet)
        return Res_Error;
    // The checks above come before the first draw, so a refused call leaves the random sequence
    // untouched.
    unsigned long dwLevel = DrawInRange(dwMinLevel, dwMaxLevel);
    if (dwLevel == 0)
        dwLevel = 1;
    kInstance.wLevel = Low16(dwLevel);
    kInstance.wItemTemplate = Low16(dwCategory);
    kInstance.wRaceMaterialTemplate = Low16(dwRacialMaterial);
    kInstance.wVariation = Low16(dwVariation);
    if (dwFlags & Generate_Special)
        kInstance.wSpecialModifierTemplate = Low16(dwSpecial);
    if (dwFlags & Generate_Set)
        kInstance.wSetModifierTemplate = Low16(dwSet);
    const Result kResult = _CreateRandomItem(dwLevel, dwCategory, kInstance);
    if (kResult != Res_Ok)
        return kResult;
    // Drawn after the finishing step because that sets the count to 1. The draw is made for a
    // recipe too, although a recipe stays single.
    const unsigned long dwCount = DrawInRange(dwMinCount, dwMaxCount);
    kInstance.wNumItems = (kInstance.dwFlags & CInstance::Flag_Recipe) ? 1 : Low16(dwCount);
    return kResult;
}

Result CDataBase_Rules::AddSpecialModifier(CDataBase_ItemInstance& kInstance)
{
    // An item the player owns: checked first, unchanged when it has no
    // template or variation.
    const CDataBase_ItemCategory* lpTemplate = kBasicItemTemplates.Get(kInstance.wItemTemplate);
    if (!lpTemplate || kInstance.wVariation >= lpTemplate->GetNumVariations())
        return Res_Error;
    const unsigned long dwLevel = kInstance.wLevel;
    const unsigned long dwTemplate = kInstance.wItemTemplate;
    // Both modifiers are replaced, even by none when nothing fits. Critical chance, relic and
    // charge are not rolled again, so the old ones enter the new price.
    kInstance.wRaceMaterialTemplate = Low16(GetRandomAdditionalItemTemplateIndex(dwLevel, dwTemplate));
    kInstance.wSpecialModifierTemplate = Low16(GetRandomSpecialItemTemplateIndex(dwLevel, dwTemplate));
    return _CreateRandomItem(dwLevel, dwTemplate, kInstance);
}

// ---------------------------------------------------------------------------
// The finishing step
// ---------------------------------------------------------------------------
Result CDataBase_Rules::_CreateRandomItem(unsigned long dwLevel, unsigned long dwCategory,
                                          CDataBase_ItemInstance& kInstance)
{
    const CDataBase_ItemCategory* lpTemplate = kBasicItemTemplates.Get(kInstance.wItemTemplate);
    if (!lpTemplate || kInstance.wVariation >= lpTemplate->GetNumVariations())
        return Res_Error;
    const CDataBase_ItemCategory::CItem* lpVariation = lpTemplate->kVariations[kInstance.wVariation];
    // Flags, count and speed start afresh; level, modifiers and extras are input and must be set
    // by the caller.
    kInstance.dwFlags = 0;
    kInstance.wNumItems = 1;
    kInstance.fSpeed = 2.0f;
    int bRecipe = 0;
    if (lpVariation->kCreationRequirements.GetNumItems() && rand() % 100 < 40)
    {
        bRecipe = 1;
        kInstance.dwFlags |= CInstance::Flag_Recipe;
        // The level is raised in both places, since requirements and price read wLevel while
        // damage and defence use dwLevel. A level 10 recipe is finished as level 15.
        kInstance.wLevel = Low16(kInstance.wLevel + 5u);
        dwLevel += 5;
    }
    // Recipes are not cursed and make no draw here. Others up to template 18 are cursed four times
    // in ten, with a type from 0 to 5.
    if (!bRecipe && kInstance.wItemTemplate <= 18 && rand() % 10 < 4)
    {
        kInstance.dwFlags |= CInstance::Flag_ItemCursed | CInstance::Flag_CursedNotIdentified;
        kInstance.dwCurseType = static_cast<unsigned long>(rand() % 6);
    }
    if (kInstance.wRaceMaterialTemplate != NoTemplate || kInstance.wSpecialModifierTemplate != NoTemplate)
    {
        // True for 26 to 99, so 74 in 100 modified items start unidentified. A recipe skips the
        // draw.
        if (!bRecipe && rand() % 100 > 25)
            kInstance.dwFlags |= CInstance::Flag_NotIdentified;
        RollRequirements(kInstance, bRecipe);
    }
    FinishValues(dwLevel, dwCategory, kInstance);
    // forcesamelevel is tested on the instance's own flags, which never hold
    // it: no generated item is changed by it (kept as the files expect).
    return Res_Ok;
}

// The minimum level and ability or weapon requirements of an item with a
// modifier.
void CDataBase_Rules::RollRequirements(CDataBase_ItemInstance& kInstance, int)
{
    const unsigned long dwLevel = kInstance.wLevel;
    const unsigned long dwTemplate = kInstance.wItemTemplate;
    if (rand() % 3 == 0)
        kInstance.dwRequirements[CInstance::Requires_Level] = dwLevel;
    if (rand() % 3 != 0)
        return;
    // Above level 20 the requirement grows by half as much again: 20 stays 20, 30 gives 35. Each
    // requirement below then adds 0 to 2.
    const unsigned long r = dwLevel < 20 ? dwLevel : dwLevel + (dwLevel - 20) / 2;
    if (rand() % 3 == 0 && IsWeapon(dwTemplate))
        kInstance.dwRequirements[CInstance::Requires_Strength] = r + static_cast<unsigned long>(rand() % 3);
    // The template ranges for strength, dexterity and intelligence do not overlap, so an item gets
    // at most one of them. All three chance rolls happen regardless, because rand() comes first in
    // each test.
    if (rand() % 3 == 0 && (dwTemplate == 18 || dwTemplate <= 4))
        kInstance.dwRequirements[CInstance::Requires_Dexterity] = r + static_cast<unsigned long>(rand() % 3);
    if (rand() % 3 == 0 && (dwTemplate == 5 || dwTemplate == 6))
        kInstance.dwRequirements[CInstance::Requires_Intelligence] = r + static_cast<unsigned long>(rand() % 3);
    // No roll guards the weapon requirement: each weapon that gets this far receives one, at level
    // 30 a value from 35 to 37.
    const unsigned long dwWeapon = WeaponRequirement(dwTemplate);
    if (dwWeapon != 0xFFFFFFFF)
        kInstance.dwRequirements[dwWeapon] = r + static_cast<unsigned long>(rand() % 3);
}

// Gold, armor, damage, defence and the price.
void CDataBase_Rules::FinishValues(unsigned long dwLevel, unsigned long dwCategory, CDataBase_ItemInstance& kInstance)
{
    const CDataBase_ItemCategory::CItem* lpVariation =
        kBasicItemTemplates[kInstance.wItemTemplate]->kVariations[kInstance.wVariation];
    kInstance.wMinDamage = kInstance.wMaxDamage = 0;
    kInstance.dwGold = lpVariation->dwGold;
    kInstance.wArmor = Low16(lpVariation->dwArmor);
    kInstance.wDefense = Low16(lpVariation->dwDefense);
    if (IsWeapon(dwCategory))
    {
        // Limited to what the 16-bit members hold.
        const unsigned long long qwMin = static_cast<unsigned long long>(dwLevel) + lpVariation->dwDamage;
        // Multiplied before halving: level 7 with a template damage of 4 gives 11 to 14. At level
        // 1 both ends are equal.
        const unsigned long long qwMax = static_cast<unsigned long long>(dwLevel) * 3 / 2 + lpVariation->dwDamage;
        kInstance.wMinDamage = static_cast<unsigned short>(qwMin < 0xFFFF ? qwMin : 0xFFFF);
        kInstance.wMaxDamage = static_cast<unsigned short>(qwMax < 0xFFFF ? qwMax : 0xFFFF);
    }
    if (kInstance.wMaxDamage < kInstance.wMinDamage)
        kInstance.wMaxDamage = kInstance.wMinDamage;
    // Integer arithmetic truncates: level 5 gives 30 * 14 / 10 = 42. With shares of 0.1, 0.15 and
    // 0.4 the defence becomes 4, 6 and 17.
    const float fBase = static_cast<float>((static_cast<unsigned long long>(dwLevel) + 25) * 14 / 10);
    float fShare = 0.0f;
    if (dwCategory == 0 || dwCategory == 2 || dwCategory == 4)
        fShare = 0.1f;
    else if (dwCategory == 1 || dwCategory == 18)
        fShare = 0.15f;
    else if (dwCategory == 3)
        fShare = 0.4f;
    if (fShare > 0.0f)
        kInstance.wDefense = Low16(static_cast<unsigned long>(static_cast<int>(floorf(fBase * fShare + 0.5f))));
    if (kInstance.wItemTemplate != ScrollCategory)
        kInstance.dwGold = ComputePrice(kInstance);
}

unsigned long CDataBase_Rules::ComputePrice(const CDataBase_ItemInstance& kInstance) const
{
    // An effective level: a set adds 3, a charge 1, a relic 4, and a critical chance of 10 adds
    // 0.2.
    float e = static_cast<float>(kInstance.wLevel);
    if (kInstance.wSetModifierTemplate != NoTemplate)
        e += 3.0f;
    e += static_cast<float>(kInstance.dwCriticalChance) * 0.02f;
    if (kInstance.dwChargeFlags)
        e += 1.0f;
    if (kInstance.dwRelicIndex != 0xFFFFFFFF)
        e += 4.0f;
    // The seed depends only on template and variation, 80 for variation 3 of template 7, so level
    // and modifiers do not alter it.
    const float s = Math_GetSeedRand(kInstance.wVariation + 11ul * kInstance.wItemTemplate);
    // At an s of 0.5 the last factor is 1.0, so category 0 at level 10 costs about 0.72 * 50 * 10
    // = 360. Each modifier below doubles that, both together making about 1440.
    float fPrice = GetPriceFactor(kInstance.wItemTemplate) * 10.0f * 5.0f * e * (0.6f * s + 0.7f);
    if (kInstance.wRaceMaterialTemplate != NoTemplate)
        fPrice *= 2.0f;
    if (kInstance.wSpecialModifierTemplate != NoTemplate)
        fPrice *= 2.0f;
    return static_cast<unsigned long>(ceilf(fPrice));
}

// ---------------------------------------------------------------------------
// Prices
// ---------------------------------------------------------------------------
float CDataBase_Rules::GetPriceFactor(unsigned long dwCategory)
{
    static const float s_kFactors[37] = {
        0.72f, 0.96f, 0.48f, 2.4f,  0.48f, 1.7f, 1.7f, 4.8f, 11.2f, 4.8f, 11.2f, 4.8f, 11.2f,
        3.2f,  4.8f,  8.64f, 8.96f, 9.6f,  2.5f, 1.0f, 0.0f, 0.1f,  2.5f, 0.2f,  5.6f, 11.2f,
        4.2f,  4.9f,  3.5f,  2.1f,  0.0f,  0.0f, 1.0f, 0.0f, 1.0f,  1.0f, 1.0f,
    };
    // Categories 20, 30, 31 and 33 have a factor of 0, which makes their computed price 0. Numbers
    // past the table get 1.
    return dwCategory < 37 ? s_kFactors[dwCategory] : 1.0f;
}

unsigned long CDataBase_Rules::GetPriceWithReputation(unsigned long dwPrice, unsigned long dwReputation,
                                                      unsigned long dwCostSetting)
{
    // Reputation 0 doubles the price, 500 gives a factor of 1.25 and 1000 halves it. Beyond 1333
    // the factor drops below 0, and the floor of 1 further down catches that.
    const float fFactor = (1.0f - static_cast<float>(dwReputation) / 1000.0f) * 1.5f + 0.5f;
    const float fPrice = ceilf(fFactor * static_cast<float>(dwPrice));
    long long x = fPrice > 4.0e18f ? 4000000000000000000ll : static_cast<long long>(fPrice);
    // Setting 1 and numbers above 3 leave the price alone. From 200, the settings 0, 2 and 3 give
    // 150, 250 and 300.
    if (dwCostSetting == 0)
        x = x * 75 / 100;
    else if (dwCostSetting == 2)
        x = x * 125 / 100;
    else if (dwCostSetting == 3)
        x = x * 150 / 100;
    if (x < 1)
        x = 1;
    return x > 0xFFFFFFFFll ? 0xFFFFFFFFul : static_cast<unsigned long>(x);
}

// ---------------------------------------------------------------------------
// Store stock
// ---------------------------------------------------------------------------
Result CDataBase_StoreData::GenerateItems(CKyr_World* lpWorld, unsigned long dwMinimumLevel,
                                          unsigned long dwMaximumLevel)
{
    if (!lpWorld)
        return Res_Error;
    CDataBase_Rules* lpRules = Kyr_GetRules(lpWorld);
    if (!lpRules)
        return Res_Error;
    unsigned long j = 0;
    // Slots fill from the front, and j moves on only after a success, so the next attempt reuses
    // the slot of a failed or duplicate item. The stock may end with fewer items than slots and
    // still return Res_Ok.
    for (unsigned long i = 0; i < NumRounds && j < NumSlots; ++i)
    {
        const unsigned long dwCategory = GetRoundCategory(dwType, i);
        for (unsigned long dwAttempt = 0; dwAttempt < AttemptsPerRound && j < NumSlots; ++dwAttempt)
        {
            if (dwCategory == 0xFFFFFFFF)
                break;
            const Result kResult = lpRules->GenerateRandomItem(dwCategory, 0, CDataBase_Rules::Generate_Shop,
                                                               dwMinimumLevel, dwMaximumLevel, 1, 1, kItems[j]);
            // The new item already sits in kItems, so a match at its own index j is no duplicate;
            // only a match at another index is.
            const int iSame = CheckIfItemExist(kItems[j]);
            if (iSame >= 0 && static_cast<unsigned long>(iSame) != j)
                kItems[j].Reset();
            else if (kResult == Res_Ok)
                ++j;
        }
    }
    return Res_Ok;
}

unsigned long CDataBase_Rules::GetPriceModifiedWithReputation(unsigned long dwPrice, unsigned long dwReputation,
                                                              CDataBase_PlayerData&)
{
    // Setting 1 applies neither discount nor surcharge, so the result depends on price and
    // reputation alone.
    return GetPriceWithReputation(dwPrice, dwReputation, 1);
}
