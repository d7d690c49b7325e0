// The item tooltip's texts: the table of language texts it shows (keys
// under "game\game_ex\"), and the composition of the title and the body as
// markup of the formatted text ("<newline>", colours, "<reset>", blinking,
// vertical offsets and marks). Composition is a pure function of its
// input: the item and its resolved templates, the world (whose rules name
// component, set and relic templates and give spell effects and ranges),
// the player's record, the text table, the crafting setting and the clock.
//
// Lines are printed into one bounded buffer of LineLength characters: a
// line that would not fit is cut before any tag it leaves unfinished, with
// one log line. Texts of the table used as formats are filled only when
// their conversions are the expected ones, else shown literally (one log
// line per key). Indices read from game files are checked before use: a
// crafting skill of 37 or more writes no skill line, a component outside
// its category adds no line, a set component naming no set template is
// skipped.
//
// Marks the body writes: 0 a bullet, 1 a separator, 5 the charge bar, 6 the
// spell-level bar, 100 + j crafting component j, 200 + s crafting skill s,
// 300 the recipe's made item, 402 + k the rune of spell effect slot k.
//
// Main thread only (the clock is read by the caller).
#pragma once

#include "core_system_string.h"

class CDataBase_CreatureData;
class CDataBase_Effect;
class CDataBase_ItemInstance;
class CDataBase_ItemTemplate_RacialMaterial;
class CDataBase_ItemTemplate_Set;
class CDataBase_ItemTemplate_Special;
class CKyr_World;
class CSys_Language;

#include "ulmex_kyr_database_itemtemplate.h"

namespace ItemTooltip
{
enum : unsigned long
{
    LineLength = 2048,
    NumSlotTexts = 9,
    NumSkills = 37,
    NumWeaponSkills = 11,
    NumRunes = 27,
    NumFamilies = 8,
    NumEffectTexts = 39,
};

// The text table, in lookup order. The nine slot texts come first.
enum ETextId : unsigned long
{
    T_PrimaryHand,
    T_SecondaryHand,
    T_Head,
    T_Legs,
    T_Forearms,
    T_Chest,
    T_Feet,
    T_Finger,
    T_Neck,
    T_EquipSlot,
    T_ItemType,
    T_DamageType,
    T_Level,
    T_Armor,
    T_ArmorBase,
    T_ArmorCraft,
    T_Defense,
    T_DefenseBase,
    T_DefenseCraft,
    T_Damage,
    T_DamageBase,
    T_DamageCraft,
    T_Attack,
    T_Weight,
    T_WeightUnits,
    T_MoneyCost,
    T_MoneyGold,
    T_MoneySilver,
    T_MoneyCopper,
    T_DurabilityTitle,
    T_DurabilityWarning,
    T_Progress,
    T_CurrentLevel,
    T_NextLevel,
    T_CooldownTime,
    T_DurationTime,
    T_Seconds,
    T_Piercing,
    T_Slashing,
    T_Bashing,
    T_PiercingBonuses,
    T_SlashingBonuses,
    T_BashingBonuses,
    T_Critical50,
    T_Critical100,
    T_CriticalIncrease, // format "d"
    T_CanBeUsed,
    T_RightClickToUse,
    T_NotByMale,
    T_NotByFemale,
    T_NotByHuman,
    T_NotByElf,
    T_NotByDanian,
    T_NotIdentified,
    T_RequiresFaith, // format "d"
    T_DestroyedOnUse,
    T_CooldownOnUse,    // format "f"
    T_ExpandInventory,  // format "d"
    T_CraftingItems,
    T_CraftingSkills,
    T_BlessingPerun,
    T_BlessingSvarog,
    T_BlessingVeles,
    T_Relic, // format "sd"
    T_ScrollTop,
    T_ScrollBottom,
    T_CurseType0,          // six, curse-type order
    T_CurseDescription = T_CurseType0 + 6,
    T_CurseAddition0,      // six
    T_Required0 = T_CurseAddition0 + 6, // sixteen, the instance's order
    T_Effect0 = T_Required0 + 16,       // 39, sub-effect type order
    T_EffectSec = T_Effect0 + NumEffectTexts,
    T_EffectLasts, // format "f"
    T_Skill0,      // 37, skill-table order
    T_WeaponSkill0 = T_Skill0 + NumSkills, // eleven, for the weapon class line
    T_Resistance0 = T_WeaponSkill0 + NumWeaponSkills, // seven
    T_Ability0 = T_Resistance0 + 7, // strength, dexterity, vitality, intelligence, charisma
    T_Family0 = T_Ability0 + 5,     // eight, "item_tooltip\vs_..."
    T_RuneCaster0 = T_Family0 + NumFamilies,   // 27
    T_RuneTarget0 = T_RuneCaster0 + NumRunes, // 27
    T_AreaOfEffect = T_RuneTarget0 + NumRunes,
    T_AreaCaster,
    T_AreaCreature,
    T_AreaArea,
    T_SpellRequiresFaith,
    T_SpellSecond,
    T_SpellLevelGuarantee, // format "d"
    T_SetTitle,
    T_SetBonuses,
    NumTexts
};

// The key of a text without the "game\game_ex\" prefix; null past the end.
const wchar_t* GetTextKey(unsigned long dwId);
// The prefix every key carries.
inline const wchar_t* KeyPrefix() { return L"game\\game_ex\\"; }

// The table: the nine slot texts and the rest, kept apart (the tooltip
// holds its progress layout between them). Pointers are not owned; a null
// text reads as empty.
struct STooltipTexts
{
    const CSys_String* const* lpSlots = nullptr;  // NumSlotTexts
    const CSys_String* const* lpOthers = nullptr; // NumTexts - NumSlotTexts
    const wchar_t* Get(unsigned long dwId) const;
};

// Everything the composition reads. Templates may be null, the variation
// and the player must be given. Name texts of variations, effects, sets and
// descriptions are language keys: with a null language the key itself is
// shown.
struct STooltipInput
{
    const CDataBase_ItemInstance* lpItem = nullptr;
    const CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    const CDataBase_ItemTemplate_RacialMaterial* lpRacial = nullptr;
    const CDataBase_ItemTemplate_Special* lpSpecial = nullptr;
    const CDataBase_ItemTemplate_Set* lpSet = nullptr;
    CKyr_World* lpWorld = nullptr; // its rules; GetFullItemName for a recipe
    const CDataBase_CreatureData* lpPlayer = nullptr;
    STooltipTexts kTexts;
    CSys_Language* lpLanguage = nullptr;
    int bShowCraftingComponents = 1; // the configuration's showcraftingcomponentsintooltip
};

// The body markup; an empty string without item, variation or player.
CSys_String ComposeTooltipBody(const STooltipInput& kInput, unsigned long dwClockMs);
// The title: the item's full name (empty without world or item).
CSys_String ComposeTooltipTitle(CKyr_World* lpWorld, const CDataBase_ItemInstance& kItem);

// 1 for an item whose level is not 0 and whose category is 0-4 or 7-18.
int ShowsItemLevel(const CDataBase_ItemInstance* lpItem);
// The slot text a set component names: T_PrimaryHand when it applies to any
// of categories 7-17, else the text of the last of categories 0-6 and 18 it
// applies to; NumTexts when none.
unsigned long GetSetComponentSlot(const CDataBase_ItemTemplate_Modifier& kComponent);
} // namespace ItemTooltip
