// The game database's shared vocabularies: the names its files use for item
// categories, skills, action cooldowns, sub-effects, mastery types, races
// and genders, and the head and hair entity lists by race and gender.
// Indexes are the numbers the records store; every table keeps the
// spelling of the files ("modify_armor_vs_ancientBeasts" with a capital B,
// "setmagicsistance:"), and lookups compare whole, case-sensitive texts.
#pragma once

#include "ulmex_kyr_api.h"

enum
{
    Kyr_NumItemCategories = 37,
    Kyr_NumSkills = 37,
    Kyr_NumCooldowns = 27,
    Kyr_NumSubEffectTypes = 39,
    Kyr_NumMasteryTypes = 17,
    Kyr_NumRaces = 4,
    Kyr_NumGenders = 2,
};

// Races and genders of the creature statistics; 0xFF is none.
enum
{
    Kyr_Race_Human = 0,
    Kyr_Race_Danian = 1,
    Kyr_Race_Elf = 2,
    Kyr_Race_Undead = 3,
    Kyr_Gender_Male = 0,
    Kyr_Gender_Female = 1,
    Kyr_NoRaceOrGender = 0xFF,
};

// Item categories, 0 helms to 36 relics.
inline constexpr const wchar_t* Kyr_ItemCategoryNames[Kyr_NumItemCategories] = {
    L"helms",         L"pants",         L"gloves",       L"armors",       L"boots",       L"rings",       L"necklaces",
    L"1handedswords", L"2handedswords", L"1handedmaces", L"2handedmaces", L"1handedaxes", L"2handedaxes", L"knives",
    L"bows",          L"staves",        L"spears",       L"polearms",     L"shields",     L"food",        L"valuables",
    L"keys",          L"potions",       L"household",    L"metal",        L"jewel",       L"wood",        L"leather",
    L"herb",          L"bones",         L"spells",       L"unique",       L"scrolls",     L"runestones",  L"books",
    L"bags",          L"relics",
};

// Skills in skill order, as the item files name them.
inline constexpr const wchar_t* Kyr_SkillNames[Kyr_NumSkills] = {
    L"1handedswords",
    L"1handedmaces",
    L"1handedaxes",
    L"2handedswords",
    L"2handedmaces",
    L"2handedaxes",
    L"knives",
    L"polearms",
    L"spears",
    L"staves",
    L"bows",
    L"humanoidlore",
    L"animallore",
    L"elementallore",
    L"reptilelore",
    L"arachnidlore",
    L"ancientbeastlore",
    L"insectlore",
    L"undeadlore",
    L"armorsmithing",
    L"brewing",
    L"cooking",
    L"herbalism",
    L"jewelcrafting",
    L"leatherworking",
    L"metalworking",
    L"weaponsmithing",
    L"mining",
    L"lumbering",
    L"tolerancetocold",
    L"tolerancetofire",
    L"tolerancetoelectricity",
    L"tolerancetoacid",
    L"tolerancetopoison",
    L"tolerancetodisease",
    L"tolerancetomagic",
    L"devotion",
};

// The keys of the skills in a creature statistics block.
inline constexpr const wchar_t* Kyr_SkillKeys[Kyr_NumSkills] = {
    L"skill_1handedswords:",
    L"skill_1handedmaces:",
    L"skill_1handedaxes:",
    L"skill_2handedswords:",
    L"skill_2handedmaces:",
    L"skill_2handedaxes:",
    L"skill_knives:",
    L"skill_polearms:",
    L"skill_spears:",
    L"skill_staves:",
    L"skill_bows:",
    L"skill_humanoidlore:",
    L"skill_animallore:",
    L"skill_elementallore:",
    L"skill_reptilelore:",
    L"skill_arachnidlore:",
    L"skill_ancientbeastlore:",
    L"skill_insectlore:",
    L"skill_undeadlore:",
    L"skill_armorsmithing:",
    L"skill_brewing:",
    L"skill_cooking:",
    L"skill_herbalism:",
    L"skill_jewelcrafting:",
    L"skill_leatherworking:",
    L"skill_metalworking:",
    L"skill_weaponsmithing:",
    L"skill_mining:",
    L"skill_lumbering:",
    L"skill_tolerancetocold:",
    L"skill_tolerancetofire:",
    L"skill_tolerancetoelectricity:",
    L"skill_tolerancetoacid:",
    L"skill_tolerancetopoison:",
    L"skill_tolerancetodisease:",
    L"skill_tolerancetomagic:",
    L"skill_devotion:",
};

// Action cooldown kinds (the "cooldown:" group names of items and masteries).
inline constexpr const wchar_t* Kyr_CooldownNames[Kyr_NumCooldowns] = {
    L"global",           L"combat_swords",        L"combat_maces",
    L"combat_axes",      L"combat_fistandknives", L"combat_polearmsandspears",
    L"combat_staves",    L"combat_bows",          L"combat_shields",
    L"spells_caster",    L"spells_missile",       L"spells_ward",
    L"items_food",       L"items_potions",        L"items_scrolls",
    L"items_fishing",    L"items_repair",         L"attack_special_1",
    L"attack_special_2", L"attack_special_3",     L"attack_special_4",
    L"attack_special_5", L"attack_special_6",     L"attack_special_7",
    L"attack_special_8", L"attack_special_9",     L"attack_special_10",
};

// Sub-effect types of the effect records.
inline constexpr const wchar_t* Kyr_SubEffectNames[Kyr_NumSubEffectTypes] = {
    L"regenerate_health",
    L"regenerate_mana",
    L"modify_strength",
    L"modify_dexterity",
    L"modify_vitality",
    L"modify_charisma",
    L"modify_intelligence",
    L"modify_attack",
    L"modify_damage",
    L"modify_armor",
    L"modify_defense",
    L"modify_resist_cold",
    L"modify_resist_fire",
    L"modify_resist_electricity",
    L"modify_resist_acid",
    L"modify_resist_poison",
    L"modify_resist_disease",
    L"modify_resist_magic",
    L"modify_armor_vs_humanoids",
    L"modify_armor_vs_animals",
    L"modify_armor_vs_elementals",
    L"modify_armor_vs_reptiles",
    L"modify_armor_vs_arachnids",
    L"modify_armor_vs_ancientBeasts",
    L"modify_armor_vs_insects",
    L"modify_armor_vs_undead",
    L"modify_damage_vs_humanoids",
    L"modify_damage_vs_animals",
    L"modify_damage_vs_elementals",
    L"modify_damage_vs_reptiles",
    L"modify_damage_vs_arachnids",
    L"modify_damage_vs_ancientBeasts",
    L"modify_damage_vs_insects",
    L"modify_damage_vs_undead",
    L"modify_movement_speed",
    L"effect_stunned",
    L"effect_spawncreature",
    L"effect_damage",
    L"effect_fear",
};

// Indices into Kyr_SubEffectNames that the rules act on.
enum
{
    Sub_RegenerateHealth = 0,
    Sub_RegenerateMana = 1,
    Sub_Strength = 2,
    Sub_Dexterity = 3,
    Sub_Vitality = 4,
    Sub_Charisma = 5,
    Sub_Intelligence = 6,
    Sub_Attack = 7,
    Sub_Damage = 8,
    Sub_Armor = 9,
    Sub_Defense = 10,
    Sub_ResistCold = 11,
    Sub_ResistMagic = 17,
    Sub_ArmorVsFirst = 18,
    Sub_DamageVsFirst = 26,
    Sub_MovementSpeed = 34,
    Sub_Stunned = 35,
    Sub_EffectDamage = 37,
};

// Mastery types (the "type:" values of masteries).
inline constexpr const wchar_t* Kyr_MasteryTypeNames[Kyr_NumMasteryTypes] = {
    L"mastery_swords",
    L"mastery_maces",
    L"mastery_axes",
    L"mastery_fists_and_knives",
    L"mastery_polearms_and_spears",
    L"mastery_staves",
    L"mastery_bows",
    L"mastery_shields",
    L"path_of_pain",
    L"path_of_secrets",
    L"path_of_harmony",
    L"path_of_aegis",
    L"path_of_tempest",
    L"path_of_titan",
    L"path_of_discipline",
    L"path_of_spiteful",
    L"path_of_harbinger",
};

inline constexpr const wchar_t* Kyr_RaceNames[Kyr_NumRaces] = {L"human", L"danian", L"elf", L"undead"};
inline constexpr const wchar_t* Kyr_GenderNames[Kyr_NumGenders] = {L"male", L"female"};

// The index of the entry of lpTable equal to the whole of lpText, the last
// one when several are; -1 when none is (or the text is null).
ULMEX_KYR_API int Kyr_FindName(const wchar_t* const* lpTable, unsigned long dwCount, const wchar_t* lpText);

// Head and hair entity lists by race and gender. Only humans, danians and
// elves have them; the undead race and an unset race or gender have empty
// lists. Paths:
//   entities\kyr\characters\<race>\<gender>\head\normal\head_<suffix>.entity
//   entities\kyr\characters\<race>\<gender>\hair\hair_<suffix>.entity
ULMEX_KYR_API unsigned long Kyr_GetNumHeads(unsigned long dwRace, unsigned long dwGender);
ULMEX_KYR_API unsigned long Kyr_GetNumHairs(unsigned long dwRace, unsigned long dwGender);
// The suffix of entry dwIndex, or null past the list's end.
ULMEX_KYR_API const wchar_t* Kyr_GetHeadSuffix(unsigned long dwRace, unsigned long dwGender, unsigned long dwIndex);
ULMEX_KYR_API const wchar_t* Kyr_GetHairSuffix(unsigned long dwRace, unsigned long dwGender, unsigned long dwIndex);
// Writes the entity path into lpPath (dwSize characters, cut to fit);
// Res_Error and an empty text past the list's end.
ULMEX_KYR_API Result Kyr_GetHeadPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwIndex,
                                     wchar_t* lpPath, unsigned long dwSize);
ULMEX_KYR_API Result Kyr_GetHairPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwIndex,
                                     wchar_t* lpPath, unsigned long dwSize);
