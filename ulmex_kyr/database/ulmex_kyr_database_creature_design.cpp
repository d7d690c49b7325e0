// The design tree of a creature template: statistics, equipment,
// appearance, bestiary, spawning, effects and attacks, then the values the
// template derives from its level and abilities.
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturegraph.h"
#include "ulmex_kyr_database_playerdata.h"

#include <cstdlib>
#include <cwchar>

using namespace CreatureGraph;

namespace
{
// Builds a creature template from its design tree. CreateDesignTree sets defaults, then reads the
// nodes linked to the creature, the appearance, the creature data, the effects and the attacks,
// and finally computes the derived values. The order matters: the level must be known before items
// are generated and before health, damage and the like are computed, and ReadAppearance sets
// defaults that ReadCreatureData may replace. The readers share the template's members, mainly
// kCreatureData, and a missing optional node leaves the defaults in place.
float ColorComponent(Node* lpNode, const wchar_t* lpName)
{
    return ClampValue(static_cast<float>(Int(lpNode, lpName)) / 255.0f, 0.0f, 1.0f);
}

// Components from 0 to 255 become 0 to 1, so 51 gives 0.2; values outside that range are clamped
// to the nearer end.
void ReadColor(Node* lpNode, CMath_Color& kColor)
{
    kColor = CMath_Color(ColorComponent(lpNode, L"r"), ColorComponent(lpNode, L"g"), ColorComponent(lpNode, L"b"));
}

// (lo, hi) of the experience a kill gives, by size class (unsigned).
void ExperienceRange(unsigned long dwSize, unsigned long L, unsigned long& lo, unsigned long& hi)
{
    static const unsigned long s_kRanges[5][2] = {{30, 33}, {34, 37}, {38, 42}, {43, 46}, {47, 50}};
    // A size outside 0 to 4 uses the first row, and that includes a negative size, which is huge
    // once unsigned. Size 2 at level 10 gives 380 and 420.
    const unsigned long* lpRange = s_kRanges[dwSize <= 4 ? dwSize : 0];
    lo = lpRange[0] * L;
    hi = lpRange[1] * L;
}

// lo + rand() % (hi - lo), unsigned; an empty range makes no draw.
unsigned long DrawInRange(unsigned long lo, unsigned long hi)
{
    unsigned long dwSpan = hi - lo;
    return dwSpan ? lo + static_cast<unsigned long>(std::rand()) % dwSpan : lo;
}
} // namespace

unsigned long Creature_GetDifficulty(const CDataBase_PlayerData* lpPlayerData)
{
    // Without player data the difficulty counts as 0.
    return lpPlayerData ? lpPlayerData->GetDifficulty() : 0;
}

// Maps an item type to its index in kActiveItems. Types 0 to 4 use the table, so 3 gives 5; types
// 7 to 17 share slot 7 and 18 has slot 8. Other types give 0xFFFFFFFF, which ReadItemChain rejects
// through its range check.
unsigned long CDataBase_Creature::GetSlotForItemType(unsigned long dwType)
{
    static const unsigned long s_kSlots[5] = {1, 9, 6, 5, 11};
    if (dwType < 5)
        return s_kSlots[dwType];
    if (dwType >= 7 && dwType <= 17)
        return 7;
    return dwType == 18 ? 8 : 0xFFFFFFFF;
}

Result CDataBase_Creature::CreateDesignTree(Graph& kGraph)
{
    // Checked before anything is changed, so a tree without a Creature node leaves the template as
    // it was.
    Node* lpCreature = FirstNamed(kGraph, L"Creature");
    if (!lpCreature)
        return Res_Error;
    // A fresh template's data is as its constructor made it, which is what
    // the reset gives: 1,070 item instances are not reset a second time.
    if (!bCreatureDataAsConstructed)
        kCreatureData.Reset();
    // From here on the data no longer counts as fresh, so a second call on the same template does
    // the full reset.
    bCreatureDataAsConstructed = 0;
    kDeathVisuals.Reset();
    // Defaults for trees that lack the matching nodes; they have to be set before the readers run,
    // which overwrite them.
    iTreasureTable = -1;
    iAIGroup = -1;
    dwSpawnFlags = Spawn_Day | Spawn_Night;
    bUseItems = 1;
    bBleeds = 1;
    ReadCreatureLinks(kGraph, lpCreature);
    ReadAppearance(kGraph);
    ReadCreatureData(kGraph);
    ReadEffects(kGraph);
    ReadAttacks(kGraph);
    // Has to come last, since it uses the level, size and abilities that the readers stored.
    ComputeDerivedValues();
    return Res_Ok;
}

// Each link number of the creature node has a fixed meaning, and the node's name must match as
// well. A missing link keeps the values left by the reset.
void CDataBase_Creature::ReadCreatureLinks(Graph& kGraph, Node* lpCreature)
{
    CDataBase_CreatureData& k = kCreatureData;
    if (Node* lpName = Linked(kGraph, lpCreature, 0, L"Name"))
        CopyText(k.szName, CDataBase_CreatureData::NameLength, lpName, L"name");
    if (Node* lpAbilities = Linked(kGraph, lpCreature, 1, L"Ability Scores"))
    {
        k.iStrength = Int(lpAbilities, L"strength");
        k.iDexterity = Int(lpAbilities, L"dexterity");
        k.iVitality = Int(lpAbilities, L"vitality");
        k.iCharisma = Int(lpAbilities, L"charisma");
        k.iIntelligence = Int(lpAbilities, L"intelligence");
    }
    if (Node* lpResistances = Linked(kGraph, lpCreature, 2, L"Resistances"))
    {
        static const wchar_t* const s_kNames[CDataBase_CreatureData::NumResistances] = {
            L"frost", L"fire", L"electric", L"acid", L"poison", L"disease", L"magic"};
        for (unsigned long i = 0; i < CDataBase_CreatureData::NumResistances; ++i)
            k.iResistances[i] = Int(lpResistances, s_kNames[i]);
    }
    if (Node* lpAdditional = Linked(kGraph, lpCreature, 3, L"Additional"))
        ReadAdditional(lpAdditional);
    if (Node* lpMovement = Linked(kGraph, lpCreature, 4, L"Movement"))
        k.fMovementSpeed = Float(lpMovement, L"movementspeed");
    if (Node* lpCombat = Linked(kGraph, lpCreature, 5, L"Combat"))
        k.fAttackSpeed = Float(lpCombat, L"attack_speed");
    // Items come after link 3 because their generation uses the level that ReadAdditional stores.
    ReadItemChain(kGraph, LinkedIndex(kGraph, lpCreature, 6, L"Item"));
}

void CDataBase_Creature::ReadAdditional(Node* lpNode)
{
    CDataBase_CreatureData& k = kCreatureData;
    k.iLevel = Int(lpNode, L"level");
    // The level grows with the difficulty when player data is present: level 10 with 5 levels per
    // difficulty at difficulty 2 gives 20. Everything computed from the level follows this raised
    // value.
    if (Has(lpNode, L"levels_per_diff") && lpPlayerData)
        k.iLevel += Int(lpNode, L"levels_per_diff") * static_cast<int>(Creature_GetDifficulty(lpPlayerData));
    k.iFamily = Int(lpNode, L"type");
    k.iSize = Int(lpNode, L"size");
    k.iExperienceWhenKilled = Int(lpNode, L"experience");
    k.cRace = static_cast<unsigned char>(Int(lpNode, L"race"));
    k.cGender = static_cast<unsigned char>(Int(lpNode, L"gender"));
    k.iHead = Int(lpNode, L"head");
    k.iHair = Int(lpNode, L"hair");
    iTreasureTable = Int(lpNode, L"treasuretable");
    // ReadAppearance later picks the default respawn rate by this group.
    iAIGroup = Int(lpNode, L"ai_group");
}

void CDataBase_Creature::ReadItemChain(Graph& kGraph, unsigned long dwFirst)
{
    ForEachInChain(kGraph, dwFirst, L"Item", nullptr, [&](Node* lpItem) {
        unsigned long dwType = static_cast<unsigned long>(Int(lpItem, L"type"));
        unsigned long dwSlot = GetSlotForItemType(dwType);
        // Items are skipped without rules to generate them from, or when their type has no slot. A
        // negative type turns into a large unsigned number and ends here too.
        if (!GetRules() || dwSlot >= CDataBase_CreatureData::NumActiveItems)
            return;
        // The item is generated directly into its active slot, so two items of the chain that map
        // to the same slot, such as types 7 and 8, target the same entry.
        Creature_GenerateItem(GetRules(), dwType, static_cast<unsigned long>(kCreatureData.iLevel),
                              static_cast<unsigned long>(Int(lpItem, L"racematerial")),
                              static_cast<unsigned long>(Int(lpItem, L"variation")),
                              static_cast<unsigned long>(Int(lpItem, L"specialmodifier")),
                              static_cast<unsigned long>(Int(lpItem, L"setmodifier")),
                              kCreatureData.kActiveItems[dwSlot]);
    });
}

void CDataBase_Creature::ReadAppearance(Graph& kGraph)
{
    if (Node* lpHair = FirstNamed(kGraph, L"Render Hair"))
        ReadColor(lpHair, kCreatureData.kHairColor);
    if (Node* lpSkin = FirstNamed(kGraph, L"Render Skin"))
        ReadColor(lpSkin, kCreatureData.kHeadColor);
    if (Node* lpMorale = FirstNamed(kGraph, L"Creature Morale"))
    {
        unsigned long dwMorale = static_cast<unsigned long>(Int(lpMorale, L"morale"));
        // The comparison is unsigned, so values above 100 and negative ones both end at 100, which
        // fits the single byte.
        kCreatureData.cMorale = static_cast<unsigned char>(dwMorale > 100 ? 100 : dwMorale);
    }
    if (Node* lpDeath = FirstNamed(kGraph, L"Death Visuals"))
    {
        CopyText(kDeathVisuals.szEntityFile, TextLength, lpDeath, L"entity");
        CopyText(kDeathVisuals.szEntityAnimation, TextLength, lpDeath, L"entity_animation");
        kDeathVisuals.fCreationDelay = Float(lpDeath, L"creation_delay");
        kDeathVisuals.fLife = Float(lpDeath, L"life");
        kDeathVisuals.fCameraShake = Float(lpDeath, L"camera_shake");
    }
    // Cleared first, so that a tree without these texts does not keep those of an earlier one.
    kImageFile.Clear();
    kDescriptionFile.Clear();
    kScriptWhenDead.Clear();
    if (Node* lpBestiary = FirstNamed(kGraph, L"Bestiary Data"))
    {
        kImageFile = Text(lpBestiary, L"image_file");
        kDescriptionFile = Text(lpBestiary, L"description_file");
    }
    // These defaults stand when the tree has no Creature Data node; otherwise ReadCreatureData
    // replaces them. The respawn rate is 0 for AI group 0 and 60000 for other groups, including
    // the default -1.
    fAwarenessRadius = 15.0f;
    fActivationRadius = 10.0f;
    dwRespawnRate = iAIGroup != 0 ? 60000 : 0;
}

void CDataBase_Creature::ReadCreatureData(Graph& kGraph)
{
    Node* lpData = FirstNamed(kGraph, L"Creature Data");
    if (!lpData)
        return;
    static const struct
    {
        const wchar_t* lpName;
        unsigned long dwFlag;
    } s_kFlags[] = {{L"spawn_during_day", Spawn_Day},
                    {L"spawn_during_night", Spawn_Night},
                    {L"not_visible_on_minimap", Spawn_NotOnMiniMap},
                    {L"indestructible", Spawn_Indestructible},
                    {L"invisible", Spawn_Invisible}};
    // Once the node exists the flags are rebuilt from nothing, so the day and night default no
    // longer applies and must be granted by the node itself.
    dwSpawnFlags = 0;
    for (const auto& kFlag : s_kFlags)
        dwSpawnFlags |= Flag(lpData, kFlag.lpName) ? kFlag.dwFlag : 0;
    fAwarenessRadius = ClampValue(Float(lpData, L"awareness_radius"), 0.01f, 100.0f);
    fActivationRadius = ClampValue(Float(lpData, L"activation_radius"), 0.01f, 100.0f);
    unsigned long dwRespawn = static_cast<unsigned long>(Int(lpData, L"respawn_rate"));
    // Capping before the multiplication keeps the product at 18,000,000 or less, well inside 32
    // bits. A rate of 12 gives 60000, and a negative one is huge when unsigned and ends at the
    // cap.
    dwRespawnRate = (dwRespawn > 3600 ? 3600 : dwRespawn) * 5000;
    kScriptWhenDead = Text(lpData, L"script_when_dead");
    // Scale, item use and bleeding are touched only if the node has the value, so trees without
    // them keep the defaults.
    if (Has(lpData, L"size"))
        kCreatureData.fScale = ClampValue(Float(lpData, L"size"), 0.2f, 5.3f);
    if (Has(lpData, L"use_items"))
        bUseItems = Flag(lpData, L"use_items");
    if (Has(lpData, L"bleeds"))
        bBleeds = Flag(lpData, L"bleeds");
}

void CDataBase_Creature::ReadEffects(Graph& kGraph)
{
    // Emptied first, so reading a tree again does not add its effects a second time.
    kEffects.DeleteAll();
    ForEachNamed(kGraph, L"Creature Effects", [&](Node* lpNode) {
        // Set before the Add, so it records that the tree has effects even if no record could be
        // added.
        bHasEffect = 1;
        CDataBase_Effect* lpEffect = kEffects.Add();
        if (!lpEffect)
            return;
        CopyText(lpEffect->szName, CDataBase_Effect::NameLength, lpNode, L"effect_name");
        lpEffect->iIcon = Int(lpNode, L"effect_icon");
        lpEffect->fTime = lpEffect->fFullTime = Float(lpNode, L"duration");
        lpEffect->dwFlags = (Flag(lpNode, L"flag_affectsgroup") ? CDataBase_Effect::Flag_AffectsGroup : 0) |
                            (Flag(lpNode, L"flag_affectsradius") ? CDataBase_Effect::Flag_AffectsRadius : 0);
        lpEffect->dwAIGroup = static_cast<unsigned long>(Int(lpNode, L"affects_group"));
        lpEffect->fRadius = ClampValue(Float(lpNode, L"affects_radius"), 0.0f, 100.0f);
        // Filled without gaps as in ReadSpecialAttack: a missing link takes up no slot.
        unsigned long dwNext = 0;
        for (unsigned long dwLink = 0; dwLink < CDataBase_Effect::NumSubEffects; ++dwLink)
        {
            Node* lpSub = Linked(kGraph, lpNode, dwLink, L"Creature Effect");
            if (!lpSub)
                continue;
            CDataBase_Effect::SSubEffect& kSub = lpEffect->kSubEffects[dwNext++];
            kSub.dwType = static_cast<unsigned long>(Int(lpSub, L"effect_type"));
            kSub.iParameter = kSub.iCurrentParameter = Int(lpSub, L"param");
            // Carried effects have no damage type in the tree, unlike the sub-effects of special
            // attacks.
            kSub.iParameterEx = 0;
        }
    });
}

void CDataBase_Creature::ReadAttacks(Graph& kGraph)
{
    kAttacks.DeleteAll();
    ForEachNamed(kGraph, L"Creature Attack", [&](Node* lpNode) { ReadAttack(kGraph, lpNode); });
}

void CDataBase_Creature::ComputeDerivedValues()
{
    // Signed values are computed in 64 bits and cut to 32, so that a level
    // from a file cannot overflow; sensible levels give the plain results.
    CDataBase_CreatureData& k = kCreatureData;
    const long long L = k.iLevel;
    const unsigned long uL = static_cast<unsigned long>(k.iLevel);
    // Above 10 vitality each level adds vitality minus 6, otherwise a flat 4, so the step at 11 is
    // a smooth 5. Vitality 15 at level 10 gives 9 * 10 + 20 = 110, and vitality 8 gives 60.
    k.iHealthMax = static_cast<int>((k.iVitality > 10 ? k.iVitality - 6LL : 4LL) * L + 20);
    k.iHealth = k.iHealthMax < 0 ? 0 : k.iHealthMax;
    int iMana = static_cast<int>((k.iIntelligence > 10 ? k.iIntelligence - 6LL : 4LL) * L + 20);
    // The maximum is at least 1 while the current mana may be 0: a computed -10 gives a maximum of
    // 1 and a mana of 0.
    k.iManaMax = iMana < 1 ? 1 : iMana;
    k.iMana = ClampValue(iMana, 0, k.iManaMax);
    // A level of 0 or below has an empty range: no draw, no experience.
    k.iExperienceWhenKilled = 0;
    if (L > 0)
    {
        unsigned long lo, hi;
        ExperienceRange(static_cast<unsigned long>(k.iSize), uL, lo, hi);
        // The upper bound is exclusive, so size 2 at level 10 yields 380 to 419.
        k.iExperienceWhenKilled = static_cast<int>(DrawInRange(lo, hi));
    }
    // Each integer division drops its remainder, so regrouping the terms changes results. At level
    // 10 the minimum is 90 / 5 = 18, then 2160 / 100 = 21, and the maximum is 26, then 31.
    k.iMinDamage = static_cast<int>((7 * uL + 20) / 5 * 120 / 100);
    k.iMaxDamage = static_cast<int>((11 * uL + 20) / 5 * 120 / 100);
    // At level 10 this goes 110 / 5 = 22, then 2640 / 100 = 26, then 780 / 100 = 7.
    k.iArmor = static_cast<int>((9 * L + 20) / 5 * 120 / 100 * 30 / 100);
    // The draw adds 0 to 7, so level 10 gives 128 to 135.
    k.iAttack = static_cast<int>(8 * L + 48 + std::rand() % 8);
    // Level 10 gives the bounds 89 and 95, so a defense of 89 to 94. Experience, attack and
    // defense draw from the same rand sequence, so reordering them changes the results for a given
    // seed.
    k.iDefense = static_cast<int>(DrawInRange((uL + 6) * 56 / 10, (uL + 7) * 56 / 10));
}
