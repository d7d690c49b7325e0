// The game's rule book: the item database (one basic item template per
// item category, at the position of its category number), the modifier
// templates generated items can receive and the mastery templates, all read
// from the fixed files of gamedata\kyr\game_rules; and the rules that work
// on them: item generation and prices, spells made from runes.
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

class CDataBase_Effect;
class CDataBase_ItemInstance;
class CDataBase_PlayerData;
class CKyr_World;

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

private:
    template <class F> unsigned long ChooseCandidate(unsigned long dwCount, F fnQualifies);
    unsigned long ShuffleCandidates();
    Result LoadCategoryFiles();
    void RollModifierExtras(CDataBase_ItemInstance& kInstance);
    void RollRequirements(CDataBase_ItemInstance& kInstance, int bRecipe);
    void FinishValues(unsigned long dwLevel, unsigned long dwCategory, CDataBase_ItemInstance& kInstance);
    unsigned long ComputePrice(const CDataBase_ItemInstance& kInstance) const;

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
