// The game's rule book: the item database (one basic item template per
// item category, at the position of its category number), the modifier
// templates generated items can receive and the mastery templates, all read
// from the fixed files of gamedata\kyr\game_rules; and the rules that work
// on them: item generation and prices, spells made from runes, combat and
// experience, the modified statistics of creatures and the effects on them,
// and the derived values of a character (maximum health and mana, ability
// bonuses, load, money).
//
// The combat and modification rules take the world's dynamic entities and
// read the records they carry; arithmetic on record values saturates at the
// 32-bit limits instead of wrapping, so extreme values from files stay
// inside the clamps the rules give.
//
// Random numbers come from the runtime's rand() (0 to 32767), every draw one
// call in the order the calls below describe; tests replay them after an
// srand. Main thread only: the candidate list makes the random choices
// non-reentrant.
#pragma once

#include "ulmex_kyr_api.h"

#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_mastery.h"

#include "core_system_nodeobject.h"
#include "core_templates.h"

class CDataBase_CreatureData;
class CDataBase_Effect;
class CDataBase_ItemInstance;
class CKyr_DynamicEntity;
class CDataBase_PlayerData;
class CKyr_World;

// The outcome of one attack (Combat_CalculateAttack clears it first).
struct SKyr_AttackResult
{
    enum
    {
        Flag_Miss = 0x1,
        Flag_Absorbed = 0x2, // the armour took all the damage
        Flag_Killed = 0x4,
        Flag_Critical = 0x8,
    };
    unsigned long dwFlags;
    int iDamage; // health taken; 0 on a miss
    CKyr_DynamicEntity* lpAttacker;
    CKyr_DynamicEntity* lpDefender;
    int iAttack;          // the attack score after every bonus
    int iDefense;         // the defender's defence score
    int iChance;          // percent
    unsigned long dwRoll; // 0 ... 99
};

class ULMEX_KYR_API CDataBase_Rules : public CSys_NodeObject
{
public:
    // Generation flags.
    enum
    {
        Generate_Special = 0x1, // give a special modifier; fails when none fits
        Generate_Shop = 0x4,    // shop stock: no notgeneratedinshops variation
        Generate_Set = 0x8,     // specified items: give the set modifier passed
    };
    enum : unsigned long
    {
        None = 0xFFFFFFFF,
        RecipeIcon = 751,
        RelicCategory = 36,
        RuneCategory = 33,
        SpellCategory = 30,
        ScrollCategory = 32,
        NumRunes = 27,
        NumSpellLevels = 19,
    };

    CDataBase_Rules();
    // Destroy.
    ~CDataBase_Rules() override;
    CDataBase_Rules(const CDataBase_Rules&) = delete;
    CDataBase_Rules& operator=(const CDataBase_Rules&) = delete;

    // Empties every table, then reads the fixed files (the folder is not
    // used): set_items.txt, unique_items.txt, the 37 category files
    // items\basic_items_<category>.txt in category order, additional_items.txt
    // and masteries.txt, quietly and through the packages. A missing set,
    // special, additional or masteries file writes its line to the log
    // ("...failed to load world ... database") and gives Res_Error, the
    // tables read before it kept. Each category file is read on its own: a
    // missing one, or one without an "addbasicitem:" block, logs its line and
    // gets an empty template of its category, and a stray "}" ends only its
    // own file, so template i is always the template of category i.
    Result Create(const wchar_t* lpFolder);
    // Deletes every template of the six tables. Res_Ok.
    Result Destroy();

    TPArray<CDataBase_ItemCategory>& GetBasicItemTemplate() { return kBasicItemTemplates; }
    TPArray<CDataBase_ItemTemplate_RacialMaterial>& GetRacialMaterialItemTemplate() { return kAdditionalItemTemplates; }
    TPArray<CDataBase_ItemTemplate_Special>& GetSpecialItemTemplate() { return kSpecialItemTemplates; }
    TPArray<CDataBase_ItemTemplate_Set>& GetSetItemTemplate() { return kSetItemTemplates; }
    TPArray<CDataBase_SkillTemplate>& GetSkillTemplate() { return kSkillTemplates; }
    TPArray<CDataBase_SkillGroupTemplate>& GetSkillGroupTemplate() { return kSkillGroupTemplates; }

    // The templates of an item. Res_Error when its template number is not
    // below the number of basic templates. Otherwise fills the basic
    // template, the variation when its number is in range, and each modifier
    // whose number is in range; every other out-pointer (each may be null)
    // keeps its value. Res_Ok.
    Result GetItemData(const CDataBase_ItemInstance& kInstance, CDataBase_ItemCategory** lpTemplate,
                       CDataBase_ItemCategory::CItem** lpVariation, CDataBase_ItemTemplate_RacialMaterial** lpRacial,
                       CDataBase_ItemTemplate_Special** lpSpecial, CDataBase_ItemTemplate_Set** lpSet);
    // The variation's name; an empty text when the template or the
    // variation does not exist.
    const wchar_t* GetItemName(const CDataBase_ItemInstance& kInstance);
    // 0xFFFF without template or variation; 751 (the recipe scroll) for a
    // recipe asked with iRecipeIcon 1; else the variation's icon.
    unsigned short GetItemIcon(const CDataBase_ItemInstance& kInstance, int iRecipeIcon);
    int GetEffectIcon(const CDataBase_Effect& kEffect) const;

    // --- Item generation -------------------------------------------------
    // The random choosers: -1 for an empty table or when no template
    // qualifies; otherwise the candidates in table order are shuffled with
    // 2 x count pairs of draws (i, then j) and the first is chosen.
    // Basic templates qualify by type (the level is not used); variations
    // (of template dwTemplate) when not notrandomgenerated, within their
    // level range and, for shop stock, not notgeneratedinshops; modifier
    // templates when they apply to the category at the level.
    unsigned long GetRandomBasicItemTemplateIndex(unsigned long dwLevel, unsigned long dwCategory);
    unsigned long _GetRandomBasicItemTemplateVariationIndex(unsigned long dwLevel, unsigned long dwTemplate,
                                                            unsigned long dwFlags);
    unsigned long GetRandomAdditionalItemTemplateIndex(unsigned long dwLevel, unsigned long dwCategory);
    unsigned long GetRandomSpecialItemTemplateIndex(unsigned long dwLevel, unsigned long dwCategory);
    unsigned long GetRandomSetItemTemplateIndex(unsigned long dwLevel, unsigned long dwCategory);

    // A random item of the category between the levels (a level of 0 is 1;
    // the range is counted in 64 bits). Res_Error when no template or
    // variation fits, or a special modifier is asked for and none fits: the
    // instance is then left without a template. The unused values are kept
    // for the callers' argument lists.
    Result GenerateRandomItem(unsigned long dwCategory, unsigned long dwUnused, unsigned long dwFlags,
                              unsigned long dwMinLevel, unsigned long dwMaxLevel, unsigned long dwUnused2,
                              unsigned long dwUnused3, CDataBase_ItemInstance& kInstance);
    // The short form: flags 0, levels 0 to 20.
    Result GenerateRandomItem(unsigned long dwUnused, unsigned long dwCategory, CDataBase_ItemInstance& kInstance);
    // The given variation of the category, with the racial material, the
    // special modifier (flag 0x1) and the set modifier (flag 0x8) passed,
    // finished as a random item, with a stack count between the counts (a
    // recipe holds 1). Res_Error, leaving an empty instance, when the
    // category, the variation or a modifier asked for is out of range.
    Result GenerateSpecifiedItem(unsigned long dwCategory, unsigned long dwFlags, unsigned long dwMinLevel,
                                 unsigned long dwMaxLevel, unsigned long dwMinCount, unsigned long dwMaxCount,
                                 unsigned long dwRacialMaterial, unsigned long dwVariation, unsigned long dwSpecial,
                                 unsigned long dwSet, CDataBase_ItemInstance& kInstance);
    // A legendary upgrade of an item the player owns: a new racial material
    // and special modifier, every value rolled anew. Res_Error, the item
    // unchanged, when its template or variation does not exist.
    Result AddSpecialModifier(CDataBase_ItemInstance& kInstance);
    // The finishing step: recipe, curse, identification, use requirements,
    // damage, defence and the price. Res_Error (the instance unchanged) when
    // its template or variation does not exist.
    Result _CreateRandomItem(unsigned long dwLevel, unsigned long dwCategory, CDataBase_ItemInstance& kInstance);
    // The price factor of a category (1.0 for the unnamed ones).
    static float GetPriceFactor(unsigned long dwCategory);
    // The buying price after reputation (0 doubles, 1000 halves) and the
    // player's item_cost_when_buying setting; at least 1.
    unsigned long GetPriceModifiedWithReputation(unsigned long dwPrice, unsigned long dwReputation,
                                                 CDataBase_PlayerData& kPlayer);
    // The same with the setting given (1 is normal).
    static unsigned long GetPriceWithReputation(unsigned long dwPrice, unsigned long dwReputation,
                                                unsigned long dwCostSetting);

    // --- Spells made from runes ------------------------------------------
    // Fills the effect of a spell item (category 30) cast at level L: its
    // runes are the spell data's links to category 33. Reaches the rules
    // through the world link. Res_Error for a null item, no rules or an
    // item whose template does not exist (faith 0, cooldown 3.0, multiplier
    // 1.0 then).
    static Result CreateSpellEffectFromItem(CKyr_World* lpWorld, CDataBase_ItemInstance* lpItem,
                                            CDataBase_Effect& kEffect, unsigned long dwLevel, int& iFaith,
                                            float& fCooldown, float& fDurationMultiplier);
    // The level 1-19 of a spell cast dwCasts times, the casts since the
    // level began and the casts the level spans (1 and 1 at level 19).
    static unsigned long GetSpellLevel(unsigned long dwCasts, unsigned long& dwProgress, unsigned long& dwSpan);
    // The casts at which a level starts.
    static unsigned long GetSpellLevelUsageTimes(unsigned long dwLevel);
    // The faith one rune costs in an area (1.0 past rune 26 or area 2).
    float GetSpellFaithMultiplier(unsigned long dwRune, unsigned long dwArea) const;
    // floorf((9L + 20) x s x g(n)) with g = 1.0 ... 0.75 for 1-6 runes; 0
    // for another count.
    int GetSpellFaithRequired(unsigned long dwLevel, unsigned long dwNumRunes, float fMultiplierSum) const;
    // The range of the value a rune gives; other areas and runes leave both
    // outputs unchanged. Res_Ok.
    Result GetSpellRanges(unsigned long dwArea, unsigned long dwLevel, unsigned long dwRune, int& iMinimum,
                          int& iMaximum) const;
    // The range as the spell screens show it: "(+15)", "(-3)", "(15-45)",
    // "(20%)", or "(15" left open for a unit of time and ")"; empty for no
    // value. Cut to the buffer (dwSize characters). Res_Error for a null
    // buffer or size 0.
    Result GetSpellRangesString(wchar_t* lpBuffer, unsigned long dwSize, unsigned long dwArea, unsigned long dwLevel,
                                unsigned long dwRune) const;

    // --- Combat, modified statistics and derived values -------------------
    // Creature families (a record's family value) and the equipment slots
    // the rules read.
    enum
    {
        Family_None = -1,
        Family_Humanoids = 0, // then animals, elementals, reptiles, arachnids, ancient beasts, insects
        Family_Undead = 7,
        Family_Ninth = 8, // no lore skill; the local player's +50 attack against it
        NumLoreFamilies = 8,
        LoreSkillFirst = 11,      // the lore skill of family f is skill 11 + f
        ToleranceSkillFirst = 29, // tolerance to cold ... magic: skills 29-35
        FirstWeaponCategory = 7,
        LastWeaponCategory = 17,
        WeaponSlot = 7,
        SecondWeaponSlot = 8,
        FirstRelicSlot = 16,
        LastRelicSlot = 19,
        NumCarriedItems = 1050,
        MessageCreatureKilled = 0, // to the parent: an effect took the last health (data: the record)
    };
    // The kind of a weapon category against creature families (a table the
    // rules carry; the modification steps do not apply it).
    enum
    {
        WeaponKind_None = -1,
        WeaponKind_Slashing = 0,
        WeaponKind_Bashing = 1,
        WeaponKind_Piercing = 2,
    };

    // The lore skill of family 0-7; -1 for any other family.
    static int GetLoreSkill(int iFamily);
    // The weapon skill of categories 7-17; -1 for any other category.
    static int GetWeaponSkill(unsigned long dwCategory);
    // The critical multiplier of a weapon category (1.5 or 2); 1.5 outside
    // the weapons.
    static float GetCriticalMultiplier(unsigned long dwCategory);
    // Slashing, bashing or piercing for the weapon categories, else
    // WeaponKind_None.
    static int GetWeaponKind(unsigned long dwCategory);
    // The percentage a weapon kind would scale damage by against a family:
    // 100 for humanoids, the ninth family, none and WeaponKind_None.
    static int GetWeaponKindPercentage(int iKind, int iFamily);

    // One attack of an attacker on a defender, from the two modified copies
    // (items, effects and difficulty applied). Draws, in this order and only
    // where they apply: the roll rand() % 100; the damage rand() % (max -
    // min + 1) when min < max; for the local player the critical draw rand()
    // / 32767.0; the armour rand() % a (always, a is at least 1); for a
    // ranged shot of the local player closer than 5.0 the point-blank
    // rand() % 3 + 1. The lore bonus, the critical chance and the ninth
    // family's bonus read the entities' own records; the damage goes to the
    // defender's own record. Res_Error, the result untouched, when an entity
    // or its record is missing; else Res_Ok with the result filled.
    Result Combat_CalculateAttack(CKyr_DynamicEntity* lpAttacker, CDataBase_CreatureData& kAttacker,
                                  CKyr_DynamicEntity* lpDefender, CDataBase_CreatureData& kDefender,
                                  SKyr_AttackResult& kResult, int bRanged);
    // The experience the killer earns for the victim, from the own records
    // (killer level K, victim level V, the victim's experience when killed
    // X): K <= V gives X and Res_Error; a killer cursed with curse type 4
    // gives 0 and Res_Error; 1-4 levels below give floorf(X x 0.7, 0.5, 0.3,
    // 0.1); 5 or more below give rand() % 5 + 1 for V >= 8, else 0; Res_Ok.
    // Res_Error, the experience untouched, without an entity or record.
    // The caller adds whatever is written, whatever the result.
    Result Combat_GetExperienceForDefeatedCreature(CKyr_DynamicEntity* lpKiller, CKyr_DynamicEntity* lpVictim,
                                                   SKyr_AttackResult& kResult, unsigned long& dwExperience);
    // The experience level dwLevel needs: level x 2000, or by the player's
    // experience_for_level_up setting 80 % (0), 150 % (2), 200 % (3) in
    // unsigned 32-bit arithmetic and at least 1.
    static unsigned long GetExpForLevel(unsigned long dwLevel, CDataBase_PlayerData& kPlayer);

    // Starts the modified copy of an entity's record: CreateCopyFrom, attack
    // score 50 + 2 x level, cold resistance 0 (the first call of the process
    // logs the record's size). Res_Error, the copy untouched, without entity
    // or record.
    Result BeginCreatureDataModification(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kCopy);
    // Adds the entity's equipped items (when it has no template or its
    // template uses item modifiers; uncursed items that are not out of
    // charge, each counted 1 + the active relics of its relic index times;
    // racial and special modifiers only when identified; the special's
    // family values by the target's family) and its own effects (those not
    // limited to a group, or of the entity's AI group, 0 without AI).
    // Res_Error without entity or record.
    Result ApplyDynamicEntityEffectsToCreatureData(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kCopy,
                                                   CDataBase_CreatureData* lpTarget);
    // Adds the abilities, attack, damage (to both), armour, defence and
    // resistance sub-effects of an effect; a null effect adds nothing. Res_Ok.
    Result ApplyEffectToCreatureData(CDataBase_CreatureData& kCopy, const CDataBase_Effect* lpEffect);
    // Finishes the copy: tolerance skills, curse type 0, the weapon skill of
    // an uncursed weapon, abilities clamped to 1-30, their bonuses, damage at
    // least 1 and 4, armour and resistances at least 0, then
    // NormalizeAbilityScores with the entity's AI group (-1 without AI).
    // Res_Error without the entity's record.
    Result EndCreatureDataModification(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kCopy,
                                       CDataBase_PlayerData& kPlayer);
    // Equipment slots 16-19 holding a relic (category 36) whose variation is
    // the relic index; 0 for a null record.
    unsigned long GetNumberOfActiveRelics(const CDataBase_CreatureData* lpRecord, unsigned long dwRelicIndex);
    // Runs an effect on a stored record. With bRegenerate 1: health
    // regeneration (a source's maximum health copied first; a positive value
    // heals a living creature, a value v <= 0 takes |v| points, plus rand() %
    // (|w| - |v| + 1) when the second value w is above v, each point one
    // rand() % 100 against the resistance of damage types 1-7, the family of
    // types 8-15, or always), mana regeneration (a source's maximum mana
    // first). Points stop once health is 0, and none are rolled when none
    // could land. With bDamage 1: effect_damage takes d = v - v x resistance
    // / 100 (at most v, at least 1) for types 1-7, v for others; the last d
    // is stored in *lpDamage when given. When health went from above 0 to 0,
    // message 0 with the record as data goes to the parent once. Res_Ok.
    Result ExecuteEffectOnCreature(CDataBase_CreatureData& kRecord, CDataBase_CreatureData* lpSource,
                                   const CDataBase_Effect& kEffect, int bRegenerate, int bDamage, int* lpDamage);
    Result ExecuteEffectOnCreature(CDataBase_CreatureData& kRecord, CDataBase_CreatureData* lpSource,
                                   const CDataBase_Effect& kEffect, int bRegenerate, int bDamage);
    // Adds to iDamage the attacker's effects' damage against the defender's
    // family (types 26-33) and to iArmor the defender's effects' armour
    // against the attacker's family (types 18-25); iAttack and iDefense are
    // left. Res_Error without an entity or record.
    Result _Combat_GetSpellVsCreatureTypeModifiers(CKyr_DynamicEntity* lpAttacker, CKyr_DynamicEntity* lpDefender,
                                                   int& iAttack, int& iDamage, int& iDefense, int& iArmor);

    // Maximum health max(1, (vitality - 6) x level + 20) (AI group 1:
    // floorf(sqrt x 10)) and mana max(1, (intelligence - 6) x level + 20);
    // for a creature with a family and an AI group other than 0 and -1, the
    // player's total_monster_health (50/150/250 %) and total_monster_faith
    // (75/125/150 %) settings, at least 1, then health and mana clamped to
    // the maxima. Res_Ok.
    static Result NormalizeAbilityScores(CDataBase_CreatureData& kRecord, CDataBase_PlayerData& kPlayer,
                                         unsigned long dwAIGroup);
    static int GetIntelligenceBonus(int iValue);     // a - 10
    static int GetVitalityBonus(int iValue);         // a - 10
    static int GetDexterityDefenseBonus(int iValue); // a - 12, 0 ... 1000
    static int GetDexterityAttackBonus(int iValue);  // a - 10, 0 ... 1000
    static int GetStrengthBonus(int iValue);         // a - 14, 0 ... 1000
    // 2a below 10, else 20 + (a - 10) x 12 clamped to -50 ... 10000.
    static int GetStrengthMaxWeight(int iValue);
    // The weight of the carried items (not the equipped ones, not recipes,
    // only those whose category and variation exist) times their stack
    // counts. The templates are the rules of the record's world (through
    // the world link); without them the weight is 0.
    static float GetItemsWeight(const CDataBase_CreatureData& kRecord);
    // The speed factor of the load: 1.0 below half the carrying capacity,
    // then 0.95, 0.9, 0.85, 0.8 per tenth, 0.75 from nine tenths. A capacity
    // of 0 or less is full (0.75) with anything carried, else 1.0.
    static float GetWeightSpeedModifier(const CDataBase_CreatureData& kRecord);
    // 1 when equipment slots 7 and 8 both hold weapons (categories 7-17).
    static int IsUsingDualWield(const CDataBase_CreatureData& kRecord);
    // gold = amount / 10000, silver = the rest / 100, copper the rest. Res_Ok.
    static Result ConvertMoney(unsigned long dwAmount, unsigned long& dwGold, unsigned long& dwSilver,
                               unsigned long& dwCopper);

private:
    template <class F> unsigned long ChooseCandidate(unsigned long dwCount, F fnQualifies);
    unsigned long ShuffleCandidates();
    Result LoadCategoryFiles();
    void RollModifierExtras(CDataBase_ItemInstance& kInstance);
    void RollRequirements(CDataBase_ItemInstance& kInstance, int bRecipe);
    void FinishValues(unsigned long dwLevel, unsigned long dwCategory, CDataBase_ItemInstance& kInstance);
    unsigned long ComputePrice(const CDataBase_ItemInstance& kInstance) const;
    void ApplyItems(const CDataBase_CreatureData& kRecord, CDataBase_CreatureData& kCopy,
                    const CDataBase_CreatureData* lpTarget);
    void ApplyEffects(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kCopy);

    TPArray<CDataBase_ItemCategory> kBasicItemTemplates;
    TPArray<CDataBase_ItemTemplate_RacialMaterial> kAdditionalItemTemplates;
    TPArray<CDataBase_ItemTemplate_Special> kSpecialItemTemplates;
    TPArray<CDataBase_ItemTemplate_Set> kSetItemTemplates;
    TPArray<CDataBase_SkillTemplate> kSkillTemplates;
    TPArray<CDataBase_SkillGroupTemplate> kSkillGroupTemplates;
    TArray<unsigned long> kCandidates; // scratch of the random choices
};

// The mix-in that gives an object the rules it works with; the pointer is
// not owned and null after construction.
class CDataBase_Rules_Object
{
public:
    CDataBase_Rules_Object() : lpRules(nullptr) {}
    ~CDataBase_Rules_Object() {}

    CDataBase_Rules* GetRules() const { return lpRules; }
    Result SetRules(CDataBase_Rules* lpNewRules)
    {
        lpRules = lpNewRules;
        return Res_Ok;
    }

protected:
    CDataBase_Rules* lpRules;
};
