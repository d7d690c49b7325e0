// Index of this file:
// [SECTION] The text table
// [SECTION] The line writer
// [SECTION] Body sections 2-11: recipe, curse, spell, slot, class, values
// [SECTION] Body sections 12-18: critical, charge, relic, templates, set
// [SECTION] Body sections 19-26: use, crafting, requirements, weight, price
// [SECTION] Spell levels, effects and set components
// [SECTION] The public calls
#include "game_itemtooltip_markup.h"

#include "game_log.h"
#include "game_scene_gamewindow.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_system_language.h"

#include <cstdarg>
#include <cwchar>
#include <set>
#include <string>

namespace ItemTooltip
{
// ---- [SECTION] The text table ---------------------------------------------------------

namespace
{
// The position in this array is the text id, so the order must follow the enum. An entry left out
// at the end would be a null pointer, which SKeyTable would then assign to a std::wstring.
const wchar_t* const s_lpFixedKeys[T_CurseType0] = {
    L"itemtooltip_primaryhand", L"itemtooltip_secondaryhand", L"itemtooltip_head", L"itemtooltip_legs",
    L"itemtooltip_forearms", L"itemtooltip_chest", L"itemtooltip_feet", L"itemtooltip_finger", L"itemtooltip_neck",
    L"itemtooltip_equipslot", L"itemtooltip_itemtype", L"itemtooltip_damagetype", L"itemtooltip_level",
    L"itemtooltip_armor", L"itemtooltip_armor_base", L"itemtooltip_armor_craft", L"itemtooltip_defense",
    L"itemtooltip_defense_base", L"itemtooltip_defense_craft", L"itemtooltip_damage", L"itemtooltip_damage_base",
    L"itemtooltip_damage_craft", L"itemtooltip_attack", L"itemtooltip_weight", L"itemtooltip_weight_units",
    L"itemtooltip_money_cost", L"itemtooltip_money_goldcoins", L"itemtooltip_money_silvercoins",
    L"itemtooltip_money_coppercoins", L"itemtooltip_durability_title", L"itemtooltip_durability_warning",
    L"itemtooltip_progress", L"itemtooltip_currentlevel", L"itemtooltip_nextlevel", L"itemtooltip_cooldowntime",
    L"itemtooltip_durationtime", L"itemtooltip_seconds", L"itemtooltip_piercing", L"itemtooltip_slashing",
    L"itemtooltip_bashing", L"itemtooltip_piercing_damage_bonuses", L"itemtooltip_slashing_damage_bonuses",
    L"itemtooltip_bashing_damage_bonuses", L"itemtooltip_criticaldamage50percent",
    L"itemtooltip_criticaldamage100percent", L"itemtooltip_criticaldamageincrease",
    L"itemtooltip_usability_canbeused", L"itemtooltip_usability_canbeused_rightclicktouse",
    L"itemtooltip_usability_notbymale", L"itemtooltip_usability_notbyfemale", L"itemtooltip_usability_notbyhuman",
    L"itemtooltip_usability_notbyelf", L"itemtooltip_usability_notbydanian", L"itemtooltip_not_identified",
    L"itemtooltip_requiresfaith", L"itemtooltip_destroyedonuse", L"itemtooltip_cooldownonuse",
    L"itemtooltip_expandinventory", L"itemtooltip_craftingitems", L"itemtooltip_craftingskills",
    L"itemtooltip_blessing_perun_title", L"itemtooltip_blessing_svarog_title", L"itemtooltip_blessing_veles_title",
    L"itemtooltip_relic", L"itemtooltip_scroll_of_crafting_top_desc", L"itemtooltip_scroll_of_crafting_bottom_desc",
};
// Indexed by the item's dwCurseType. Each name ends two keys, one for the type and one for the
// addition.
const wchar_t* const s_lpCurseNames[6] = {L"marowit", L"flins", L"berstuk", L"zirnitra", L"triglav", L"morana"};
// Indexed by the position in the item's dwRequirements: 0 the level, 1 to 4 abilities, 5 to 15
// weapon skills. PlayerValue reads the player's side in the same order, so both must change
// together.
const wchar_t* const s_lpRequired[16] = {
    L"level",        L"strength",       L"dexterity",      L"vitality",     L"intelligence",   L"1handed_swords",
    L"2handed_swords", L"1handed_axes", L"2handed_axes",   L"1handed_maces", L"2handed_maces", L"knives",
    L"polearms",     L"spears",         L"staves",         L"bows"};
// Indexed by the type of a sub-effect. AppendDamageTypeBonuses also counts on entries 27 to 33
// being the damage texts against animals to undead.
const wchar_t* const s_lpEffects[NumEffectTexts] = {
    L"regeneratehealth", L"regeneratemana", L"modifystrength", L"modifydexterity", L"modifyvitality",
    L"modifycharisma", L"modifyintelligence", L"modifyattack", L"modifydamage", L"modifyarmor", L"modifydefense",
    L"modifycoldresistance", L"modifyfireresistance", L"modifyelectricityresistance", L"modifyacidresistance",
    L"modifypoisonresistance", L"modifydiseaseresistance", L"modifymagicresistance", L"modifyarmorvshumanoids",
    L"modifyarmorvsanimals", L"modifyarmorvselementals", L"modifyarmorvsreptiles", L"modifyarmorvsarachnids",
    L"modifyarmorvsancientbeasts", L"modifyarmorvsinsects", L"modifyarmorvsundead", L"modifydamagevshumanoids",
    L"modifydamagevsanimals", L"modifydamagevselementals", L"modifydamagevsreptiles", L"modifydamagevsarachnids",
    L"modifydamagevsancientbeasts", L"modifydamagevsinsects", L"modifydamagevsundead", L"modifymovementspeed",
    L"stunned", L"spawncreature", L"damage", L"fear"};
// The index is also the one into the player's cSkills and the value of dwCreationSkill. The first
// eleven are the weapon skills, to which the two tables below map.
const wchar_t* const s_lpSkills[NumSkills] = {
    L"onehandedswords", L"onehandedmaces", L"onehandedaxes", L"twohandedswords", L"twohandedmaces",
    L"twohandedaxes", L"knives", L"polearms", L"spears", L"staves", L"bows", L"humanoidlore", L"animallore",
    L"elementallore", L"reptilelore", L"arachnidlore", L"ancientbeastlore", L"insectlore", L"undeadlore",
    L"armorsmithing", L"brewing", L"cooking", L"herbalism", L"jewelcrafting", L"leatherworking", L"metalworking",
    L"weaponsmithing", L"mining", L"lumbering", L"tolerancetocold", L"tolerancetofire",
    L"tolerancetoelectricity", L"tolerancetoacid", L"tolerancetopoison", L"tolerancetodisease",
    L"tolerancetomagic", L"devotion"};
// The weapon class of categories 7-17.
const unsigned long s_dwWeaponClassSkill[NumWeaponSkills] = {0, 3, 1, 4, 2, 5, 6, 10, 9, 8, 7};
// The player's skill for the weapon-skill minima 5-15 (their stored order).
const unsigned long s_dwRequiredSkill[NumWeaponSkills] = {0, 3, 2, 5, 1, 4, 6, 7, 8, 9, 10};
const wchar_t* const s_lpResistances[7] = {L"cold", L"fire", L"electricity", L"acid", L"poison", L"disease",
                                           L"magic"};
const wchar_t* const s_lpAbilities[5] = {L"strength", L"dexterity", L"vitality", L"intelligence", L"charisma"};
const wchar_t* const s_lpFamilies[NumFamilies] = {L"humanoids", L"animals",      L"elementals", L"reptiles",
                                                  L"arachnids", L"ancientbeasts", L"insects",   L"undead"};
// Nine runes belong to each name: runes 0 to 8 to the first, 9 to 17 to the second, 18 to 26 to
// the third.
const wchar_t* const s_lpGods[3] = {L"parun", L"svarog", L"veles"};
// Holds the keys from T_AreaOfEffect to the end of the enum. The three area texts must stay in the
// order caster, creature, area, because AppendSpell adds wArea (0 to 2) to T_AreaCaster.
const wchar_t* const s_lpSpellKeys[T_SetBonuses + 1 - T_AreaOfEffect] = {
    L"spellspanel_tooltip_areaofeffect",  L"spellspanel_tooltip_area_caster", L"spellspanel_tooltip_area_creature",
    L"spellspanel_tooltip_area_area",     L"spellspanel_tooltip_requires_faith", L"spellspanel_second",
    L"itemtooltip_spell_level_guarantee", L"set_item\\common_title",          L"set_item\\bonuses"};

// Every key, built once.
struct SKeyTable
{
    // The strings are not changed after the constructor, so the pointers that GetTextKey gives out
    // stay valid as long as the table does.
    std::wstring kKeys[NumTexts];
    SKeyTable()
    {
        for (unsigned long i = 0; i < T_CurseType0; ++i)
            kKeys[i] = s_lpFixedKeys[i];
        for (unsigned long i = 0; i < 6; ++i)
        {
            // Curse type 2, for example, gets itemtooltip_curse_type_berstuk here and
            // itemtooltip_curse_addition_berstuk below.
            kKeys[T_CurseType0 + i] = std::wstring(L"itemtooltip_curse_type_") + s_lpCurseNames[i];
            kKeys[T_CurseAddition0 + i] = std::wstring(L"itemtooltip_curse_addition_") + s_lpCurseNames[i];
        }
        kKeys[T_CurseDescription] = L"itemtooltip_curse_description";
        for (unsigned long i = 0; i < 16; ++i)
            kKeys[T_Required0 + i] = std::wstring(L"itemtooltip_required_min_") + s_lpRequired[i];
        for (unsigned long i = 0; i < NumEffectTexts; ++i)
            kKeys[T_Effect0 + i] = std::wstring(L"itemtooltip_effect_") + s_lpEffects[i];
        kKeys[T_EffectSec] = L"itemtooltip_effect_sec";
        kKeys[T_EffectLasts] = L"itemtooltip_effect_lasts";
        for (unsigned long i = 0; i < NumSkills; ++i)
            kKeys[T_Skill0 + i] = std::wstring(L"skillspanel_") + s_lpSkills[i];
        // Copies keys the loop above has just built, so it must run after it. Category 8 is weapon
        // class 1, which maps to skill 3 and gives skillspanel_twohandedswords.
        for (unsigned long i = 0; i < NumWeaponSkills; ++i)
            kKeys[T_WeaponSkill0 + i] = kKeys[T_Skill0 + s_dwWeaponClassSkill[i]];
        for (unsigned long i = 0; i < 7; ++i)
            kKeys[T_Resistance0 + i] = std::wstring(L"itemtooltip_resistance_") + s_lpResistances[i];
        for (unsigned long i = 0; i < 5; ++i)
            kKeys[T_Ability0 + i] = std::wstring(L"itemtooltip_ability_") + s_lpAbilities[i];
        for (unsigned long i = 0; i < NumFamilies; ++i)
            kKeys[T_Family0 + i] = std::wstring(L"item_tooltip\\vs_") + s_lpFamilies[i];
        for (unsigned long r = 0; r < NumRunes; ++r)
        {
            // The quotient picks the name and the remainder the letter: rune 10 gives 10 / 9 = 1
            // and 10 % 9 = 1, so svarog_rune_b, and rune 26 gives veles_rune_i.
            const std::wstring kName = std::wstring(s_lpGods[r / 9]) + L"_rune_" + static_cast<wchar_t>(L'a' + r % 9);
            kKeys[T_RuneCaster0 + r] = L"runestones\\caster\\" + kName;
            kKeys[T_RuneTarget0 + r] = L"runestones\\targetcreature\\" + kName;
        }
        // Runs to NumTexts, so s_lpSpellKeys must have an entry for each id from T_AreaOfEffect
        // on; an id added to the enum after these needs its key there.
        for (unsigned long i = T_AreaOfEffect; i < NumTexts; ++i)
            kKeys[i] = s_lpSpellKeys[i - T_AreaOfEffect];
    }
};
const SKeyTable& Keys()
{
    // Built at the first call and kept until the program ends, so the string joining is paid for
    // once.
    static const SKeyTable s_kTable;
    return s_kTable;
}
} // namespace

const wchar_t* GetTextKey(unsigned long dwId)
{
    // An id out of range gives null, so a caller that builds a string from the result has to pass
    // an id below NumTexts.
    return dwId < NumTexts ? Keys().kKeys[dwId].c_str() : nullptr;
}

// The ids are spread over two arrays: those below NumSlotTexts are read from lpSlots, the others
// from lpOthers, whose index starts again at 0. A missing array, a missing string or an id out of
// range all end as an empty text, so the result can go to a %s unchecked.
const wchar_t* STooltipTexts::Get(unsigned long dwId) const
{
    const CSys_String* p = nullptr;
    if (dwId < NumSlotTexts)
        p = lpSlots ? lpSlots[dwId] : nullptr;
    else if (dwId < NumTexts)
        p = lpOthers ? lpOthers[dwId - NumSlotTexts] : nullptr;
    return p && p->Get() ? p->Get() : L"";
}

// ---- [SECTION] The line writer --------------------------------------------------------

namespace
{
// Marks a relic index, a requirement or a cooldown group that is not set. Zero can't serve for
// this, since 0 is a usable relic index and a requirement of 0 is still shown.
const unsigned long NoValue = 0xFFFFFFFF;
// Room kept at the string's end for the closing line once it is full.
const unsigned long ClosingRoom = 16;

// Writes the body of one item: each piece printed into the line buffer and
// appended; once the string would pass its limit nothing more is appended
// and the body ends with a closed line.
class CComposer
{
public:
    // Keeps references to the input and the output string, so both must outlive the composer.
    CComposer(const STooltipInput& kInput, CSys_String& kOut) : in(kInput), out(kOut), bFull(0) {}

    const wchar_t* T(unsigned long dwId) const { return in.kTexts.Get(dwId); }
    // The language text of a key named by game data; the key itself without
    // a language.
    const wchar_t* Name(const wchar_t* lpKey) const
    {
        // Null gives an empty text. An empty key skips the lookup and comes back as it is, and a
        // key the language has no text for is shown itself, so the tooltip still names the thing.
        if (!lpKey)
            return L"";
        CSys_String* p = in.lpLanguage && *lpKey ? in.lpLanguage->GetText(lpKey) : nullptr;
        return p && p->Get() ? p->Get() : lpKey;
    }
    void Raw(const wchar_t* lpText) { Raw(lpText, static_cast<unsigned long>(std::wcslen(lpText))); }
    // The count n must be the length of lpText up to its terminator: the append below copies the
    // whole string whatever n says, and n alone decides whether it fits.
    void Raw(const wchar_t* lpText, unsigned long n)
    {
        const unsigned long dwNeeded = out.StrLen() + n;
        if (bFull || dwNeeded + ClosingRoom > CSys_String::MaxLength)
        {
            // A piece that does not fit is dropped whole, and bFull then drops every later piece
            // too. Otherwise a short piece could still slip in after a long one was lost, and the
            // markup would go on in the middle of a section.
            Overflow();
            return;
        }
        // The string grows by doubling (it would reallocate to fit otherwise).
        if (dwNeeded + 1 > out.GetCapacity())
        {
            // Doubles the capacity, with 4096 as the smallest size. With a capacity of 4096 and
            // 5000 characters needed, 5001 > 4096 and the new capacity is 8192. A single piece
            // larger than the doubled size gets just what it needs.
            unsigned long dwNew = out.GetCapacity() * 2 > 4096 ? out.GetCapacity() * 2 : 4096;
            dwNew = dwNew < dwNeeded + 1 ? dwNeeded + 1 : dwNew;
            // The cap is still large enough, because the test above let through only lengths of at
            // most MaxLength - ClosingRoom. The extra 1 is for the terminator.
            out.ResizeCopy(dwNew < CSys_String::MaxLength + 1 ? dwNew : CSys_String::MaxLength + 1);
        }
        out += lpText;
    }
    // Prints into szLine and appends the result. The arguments must match the conversions of
    // lpFormat in number, order and type, which the compiler can't check for formats held in
    // arrays; %s takes a wide string here.
    void Line(const wchar_t* lpFormat, ...)
    {
        va_list k;
        va_start(k, lpFormat);
        // Returns a negative number when the line does not fit, and then writes no terminator. The
        // next assignment therefore ends the buffer in every case before anything reads it.
        const int iWritten = _vsnwprintf(szLine, LineLength - 1, lpFormat, k);
        va_end(k);
        szLine[LineLength - 1] = 0;
        if (iWritten >= 0 && iWritten < static_cast<int>(LineLength - 1))
        {
            szLine[iWritten] = 0;
            Raw(szLine, static_cast<unsigned long>(iWritten));
            return;
        }
        // CutLine may shorten the buffer, so the length is measured anew by the one-argument Raw.
        CutLine(lpFormat);
        Raw(szLine);
    }
    // A text of the table used as the format with the expected conversions.
    void Format(unsigned long dwId, const wchar_t* lpExpected, ...)
    {
        va_list k;
        va_start(k, lpExpected);
        // The id must be below NumTexts, as GetTextKey gives null otherwise. The format comes from
        // the language data, so lpExpected states the conversions the arguments are meant for:
        // "sd" is a string followed by an int, "f" a double. This is why callers cast their values
        // to exactly these types.
        const std::wstring kKey = std::wstring(KeyPrefix()) + GetTextKey(dwId);
        CScene_GameWindow::FormatLanguageTextV(szLine, LineLength, kKey.c_str(), T(dwId), lpExpected, k);
        va_end(k);
        Raw(szLine);
    }
    // Sections that may be left out write the separator themselves, so a missing section leaves no
    // stray line behind.
    void Separator() { Raw(L"<mark:1> <newline> "); }
    void Close()
    {
        // Appends to the string directly, since Raw refuses everything once bFull is set. The text
        // has 11 characters and fits in the 16 that Raw kept free. Call it once, after the last
        // section.
        if (bFull)
            out += L" <newline> ";
    }

    // Public so that the section functions can read the item, the player and the templates through
    // the composer alone.
    const STooltipInput& in;

private:
    // A cut line ends before a tag it leaves open.
    void CutLine(const wchar_t* lpFormat)
    {
        // Looks for the last opening bracket and cuts there if no closing one follows: a buffer
        // ending in "abc <newl" becomes "abc ". Half a tag would otherwise run into the next
        // piece.
        wchar_t* lpOpen = std::wcsrchr(szLine, L'<');
        if (lpOpen && !std::wcschr(lpOpen, L'>'))
            *lpOpen = 0;
        // Shared by all composers and keyed by the format, not by the finished line, so a tooltip
        // composed again and again logs each format once.
        static std::set<std::wstring> s_kLogged;
        if (s_kLogged.insert(lpFormat).second)
            GameLog()->Write(Log_Warning, L"Game::CScene_ItemTooltip: a line of \"%.40s\" is longer than %u characters; cut",
                             lpFormat, static_cast<unsigned>(LineLength - 1));
    }
    // Logs only on the change to full, so one body writes the warning at most once however many
    // pieces are dropped after it.
    void Overflow()
    {
        if (!bFull)
            GameLog()->Write(Log_Warning, L"Game::CScene_ItemTooltip: the tooltip text is longer than %u characters; cut",
                             static_cast<unsigned>(CSys_String::MaxLength));
        bFull = 1;
    }

    CSys_String& out;
    int bFull;
    // One buffer for every line: each call of Line or Format overwrites it, so it has to be
    // appended before the next one.
    wchar_t szLine[LineLength];
};

// Null without a world, so each user of the rules tests the result.
CDataBase_Rules* Rules(const STooltipInput& in) { return in.lpWorld ? in.lpWorld->GetRules() : nullptr; }
// The category number drives most sections: 0 to 6 are the head, legs, forearms, chest, feet,
// finger and neck, 7 to 17 the weapons and 18 the secondary hand.
unsigned long Category(const STooltipInput& in) { return in.lpItem->wItemTemplate; }
// Bonuses of racial, special and set templates stay hidden until this is true.
int Identified(const STooltipInput& in) { return !(in.lpItem->dwFlags & CDataBase_ItemInstance::Flag_NotIdentified); }

// Declared ahead because the spell, use and set sections call them before their definitions
// further down.
void AppendSpellLevel(CComposer& c, unsigned long dwLevel);
void AppendEffect(CComposer& c, const CDataBase_Effect& kEffect);
void AppendSetComponent(CComposer& c, const CDataBase_ItemTemplate_Modifier& kComponent, const wchar_t* lpName);

// ---- [SECTION] Body sections 2-11: recipe, curse, spell, slot, class, values ------------------

static const wchar_t s_szRecipeTop[] = L"<color:#FFAAAAAA>%s<reset> <newline> ";
// The mark numbers written with %d are kept apart by range: crafting parts from 100, skills from
// 200, the recipe's item 300 and the spell's runes from 402. A new use needs a number outside
// these.
static const wchar_t s_szRecipeItem[] = L"<color:#FFFFFFFF><mark:%d>_____<offsety:14>%s<reset> <newline> <newline> <newline> ";
static const wchar_t s_szRecipeBottom[] = L"<color:#FFAAAAAA>%s<reset> <newline> ";
void AppendRecipe(CComposer& c)
{
    if (!(c.in.lpItem->dwFlags & CDataBase_ItemInstance::Flag_Recipe))
        return;
    // The name is asked for on a copy with the recipe flag cleared, so that it is the name of an
    // item without that flag; the caller's item is const and stays as it is.
    CDataBase_ItemInstance kMade = *c.in.lpItem;
    kMade.dwFlags &= ~static_cast<unsigned long>(CDataBase_ItemInstance::Flag_Recipe);
    // Static, so the function can't be entered twice at the same time. The name stays empty
    // without a world, and the other lines are still written.
    static wchar_t szName[LineLength];
    szName[0] = 0;
    if (c.in.lpWorld)
        c.in.lpWorld->GetFullItemName(kMade, szName, LineLength);
    szName[LineLength - 1] = 0;
    c.Line(s_szRecipeTop, c.T(T_ScrollTop));
    c.Line(s_szRecipeItem, 300, szName);
    c.Line(s_szRecipeBottom, c.T(T_ScrollBottom));
    c.Separator();
}

static const wchar_t s_szCurseOpen[] = L"<blink:on><color:#FFFF0000>";
static const wchar_t s_szCurseDescription[] = L" %s ";
static const wchar_t s_szCurseClose[] = L" <reset> <newline> ";
void AppendCurse(CComposer& c)
{
    const CDataBase_ItemInstance& i = *c.in.lpItem;
    // A curse that is present but not yet identified shows nothing at all, so the tooltip does not
    // give it away.
    if (!(i.dwFlags & CDataBase_ItemInstance::Flag_ItemCursed) ||
        (i.dwFlags & CDataBase_ItemInstance::Flag_CursedNotIdentified))
        return;
    // Six types have texts. For a larger value the sum with T_CurseType0 would run on into the ids
    // of other texts, so only the general description is written.
    const int bKnown = i.dwCurseType < 6;
    c.Raw(s_szCurseOpen);
    if (bKnown)
        c.Line(L"%s", c.T(T_CurseType0 + i.dwCurseType));
    c.Line(s_szCurseDescription, c.T(T_CurseDescription));
    c.Raw(L"<color:#FFFF0000>");
    if (bKnown)
        c.Line(L"%s", c.T(T_CurseAddition0 + i.dwCurseType));
    c.Raw(s_szCurseClose);
    c.Separator();
}

static const wchar_t s_szSpellArea[] = L"<color:#FFAAAAAA>%s: <color:#FFFFFFFF>";
static const wchar_t s_szSpellProgress[] = L"<color:#FFAAAAAA>%s: <newline> ";
static const wchar_t s_szSpellBar[] = L" <newline> <mark:6> ";
static const wchar_t s_szSpellLevelTitle[] = L"<color:#FFFFFFFF>%s:<reset> <newline> ";
void AppendSpell(CComposer& c)
{
    const CDataBase_ItemInstance& i = *c.in.lpItem;
    // The spell's name serves as the test for a spell: an item with an empty one has no spell
    // section.
    if (!i.kSpellData.szName[0])
        return;
    c.Line(s_szSpellArea, c.T(T_AreaOfEffect));
    // Values 0, 1 and 2 select the caster, creature and area texts. With any other value the label
    // stands without a text.
    if (i.kSpellData.wArea <= 2)
        c.Line(L"%s", c.T(T_AreaCaster + i.kSpellData.wArea));
    c.Raw(L" <newline> ");
    c.Line(s_szSpellProgress, c.T(T_Progress));
    unsigned long dwProgress = 0, dwSpan = 0;
    // The level follows from how often the item was used. The other two results are needed for the
    // call only; the body writes a mark in the next line and no numbers for the progress.
    const unsigned long L = CDataBase_Rules::GetSpellLevel(i.dwNumTimesUsed, dwProgress, dwSpan);
    c.Raw(s_szSpellBar);
    c.Raw(L" <newline> ");
    c.Separator();
    c.Line(s_szSpellLevelTitle, c.T(T_CurrentLevel));
    AppendSpellLevel(c, L);
    c.Separator();
    c.Line(s_szSpellLevelTitle, c.T(T_NextLevel));
    // The same writer serves both levels, so the player can compare the values line by line. No
    // highest level is tested here.
    AppendSpellLevel(c, L + 1);
}

static const wchar_t s_szValueText[] = L"%s: <color:#FFFF8040>%s<reset>";
static const wchar_t s_szDurability[] = L"%s: <color:#FFFF8040>%d%%<reset>";
static const wchar_t s_szDurabilityZero[] = L"%s: <color:#FFFF8040>%d%% ";
static const wchar_t s_szDurabilityWarning[] = L"<blink:on><color:#FFFF0000>%s<reset> <newline> ";
void AppendSlotAndDurability(CComposer& c)
{
    static const unsigned long s_dwSlot[7] = {T_Head, T_Legs, T_Forearms, T_Chest, T_Feet, T_Finger, T_Neck};
    const unsigned long n = Category(c.in);
    // Categories above 18 are not worn, so they get neither a slot nor a durability line. The test
    // also bounds the choice of the slot below.
    if (n > 18)
        return;
    const unsigned long dwSlot = n < 7 ? s_dwSlot[n] : n < 18 ? T_PrimaryHand : T_SecondaryHand;
    c.Line(s_szValueText, c.T(T_EquipSlot), c.T(dwSlot));
    c.Raw(L" <newline> ");
    const unsigned long d = c.in.lpItem->dwDurability;
    // The value is written as a percentage as it stands, so 85 gives 85%. At 0 a second format
    // without a closing reset is used, because the blinking warning goes on in the same line and
    // brings the reset itself.
    if (d != 0)
    {
        c.Line(s_szDurability, c.T(T_DurabilityTitle), static_cast<int>(d));
        c.Raw(L" <newline> ");
        return;
    }
    c.Line(s_szDurabilityZero, c.T(T_DurabilityTitle), 0);
    c.Line(s_szDurabilityWarning, c.T(T_DurabilityWarning));
    c.Raw(L" <newline> ");
}

// Slashing 0, bashing 1, piercing 2 for the weapon categories, else -1.
int DamageKind(unsigned long n)
{
    // By category from 7: the two sword classes slash, the two maces bash, the two axes slash,
    // knives and bows pierce, staves bash, spears pierce and polearms slash. The order must match
    // s_dwWeaponClassSkill.
    static const int s_iKind[11] = {0, 0, 1, 1, 0, 0, 2, 2, 1, 2, 0};
    return n >= 7 && n <= 17 ? s_iKind[n - 7] : -1;
}

void AppendWeaponClass(CComposer& c)
{
    static const unsigned long s_dwKindText[3] = {T_Slashing, T_Bashing, T_Piercing};
    const unsigned long n = Category(c.in);
    // Leaves before DamageKind could return -1, which would index in front of s_dwKindText.
    if (n < 7 || n > 17)
        return;
    c.Line(s_szValueText, c.T(T_ItemType), c.T(T_WeaponSkill0 + n - 7));
    c.Raw(L" <newline> ");
    c.Line(s_szValueText, c.T(T_DamageType), c.T(s_dwKindText[DamageKind(n)]));
    c.Raw(L" <newline> ");
}

static const wchar_t s_szLevel[] = L"%s: <color:#FFFF8040>%d<reset> <newline> ";
void AppendLevel(CComposer& c)
{
    // The decision is shared through ShowsItemLevel, which can also be called from outside, so it
    // should be changed there and not here.
    if (ShowsItemLevel(c.in.lpItem))
        c.Line(s_szLevel, c.T(T_Level), static_cast<int>(c.in.lpItem->wLevel));
}

static const wchar_t s_szShare[] = L"%s: <color:#FFFF8040>+%u (%s %u + %s %d)<reset> <newline> ";
static const wchar_t s_szPlus[] = L"%s: <color:#FFFF8040>+%u<reset> <newline> ";
static const wchar_t s_szPlainArmor[] = L"%s: <color:#FFFF8040>%u<reset>";
void AppendArmorAndDefense(CComposer& c)
{
    const CDataBase_ItemInstance& i = *c.in.lpItem;
    // The split into base and crafted part needs a racial template and an identified item. An
    // unidentified one falls through to the plain form, so its bonus is not shown.
    const int bShare = c.in.lpRacial && Identified(c.in);
    const int r = c.in.lpRacial ? c.in.lpRacial->iValues[CDataBase_ItemTemplate_Modifier::Value_Armor] : 0;
    const unsigned a = i.wArmor;
    if (a != 0 || (bShare && r > 0))
    {
        // With armour 20 and a bonus of 5 the line reads +25 (base 20 + craft 5). With a bonus of
        // 0 or less it is +20, and without a share plain 20. An armour of 0 still gets a line if
        // the bonus is positive.
        if (bShare && r >= 1)
            c.Line(s_szShare, c.T(T_Armor), a + r, c.T(T_ArmorBase), a, c.T(T_ArmorCraft), r);
        else if (bShare)
            c.Line(s_szPlus, c.T(T_Armor), a);
        else
        {
            c.Line(s_szPlainArmor, c.T(T_Armor), a);
            c.Raw(L" <newline> ");
        }
    }
    const int rd = c.in.lpRacial ? c.in.lpRacial->iValues[CDataBase_ItemTemplate_Modifier::Value_Defense] : 0;
    const unsigned d = i.wDefense;
    // Unlike armour, a base defense of 0 hides the line even when the template would add to it.
    if (d == 0)
        return;
    if (bShare && rd >= 1)
        c.Line(s_szShare, c.T(T_Defense), d + rd, c.T(T_DefenseBase), d, c.T(T_DefenseCraft), rd);
    else
        c.Line(s_szPlus, c.T(T_Defense), d);
}

static const wchar_t s_szDamageShareOne[] = L"%s: <color:#FFFF8040>%u-%u (%s %u + %s %u-%u)<reset> <newline> ";
static const wchar_t s_szDamageShareRange[] = L"%s: <color:#FFFF8040>%u-%u (%s %u-%u + %s %u-%u)<reset> <newline> ";
static const wchar_t s_szDamageOne[] = L"%s: <color:#FFFF8040>%u<reset> <newline> ";
static const wchar_t s_szDamageRange[] = L"%s: <color:#FFFF8040>%u-%u<reset> <newline> ";
void AppendDamage(CComposer& c)
{
    const unsigned lo = c.in.lpItem->wMinDamage, hi = c.in.lpItem->wMaxDamage;
    // Both values are unsigned, so this is true only when both are 0. A range of 0-5 is still
    // written.
    if (lo == 0 && lo >= hi)
        return;
    const int b = c.in.lpRacial ? c.in.lpRacial->iValues[CDataBase_ItemTemplate_Modifier::Value_Damage] : 0;
    if (c.in.lpRacial && Identified(c.in) && b >= 1)
    {
        // The minimum gains 70 % of the bonus, rounded down, and the maximum all of it. A bonus of
        // 5 gives 5 * 7 / 10 = 3, so damage 10-20 becomes 13-25 (base 10-20 + craft 3-5).
        // Multiplying first matters: 7 / 10 alone would be 0 in integers.
        const unsigned b7 = static_cast<unsigned>(b * 7 / 10), ub = static_cast<unsigned>(b);
        // Equal limits shorten only the base: 10 with a bonus of 5 is written as 13-15 (base 10 +
        // craft 3-5), since the crafted part spreads the total.
        if (lo == hi)
            c.Line(s_szDamageShareOne, c.T(T_Damage), lo + b7, hi + ub, c.T(T_DamageBase), lo, c.T(T_DamageCraft), b7,
                   ub);
        else
            c.Line(s_szDamageShareRange, c.T(T_Damage), lo + b7, hi + ub, c.T(T_DamageBase), lo, hi,
                   c.T(T_DamageCraft), b7, ub);
    }
    else if (lo == hi)
        c.Line(s_szDamageOne, c.T(T_Damage), lo);
    else
        c.Line(s_szDamageRange, c.T(T_Damage), lo, hi);
}

static const wchar_t s_szBonusHeading[] = L"<color:#FF80FF80>%s<reset> <newline> ";
static const wchar_t s_szBonusUp[] = L"<color:#FFAAAAAA><mark:0>__%s: <color:#FF40FF40>+%d%%<reset> <newline> ";
static const wchar_t s_szBonusDown[] = L"<color:#FFAAAAAA><mark:0>__%s: <color:#FFFF4040>%d%%<reset> <newline> ";
void AppendDamageTypeBonuses(CComposer& c)
{
    // Animals ... undead against slashing, bashing, piercing.
    static const int s_iPercent[7][3] = {{-10, -10, 20}, {-20, 20, -20}, {-10, -10, 20}, {10, 10, -30},
                                         {-10, -10, 20}, {10, 10, -30},  {-10, 20, -10}};
    static const unsigned long s_dwHeading[3] = {T_SlashingBonuses, T_BashingBonuses, T_PiercingBonuses};
    const int k = DamageKind(Category(c.in));
    // Anything but a weapon has no column in the table and gets no section.
    if (k < 0)
        return;
    c.Raw(L" <newline> ");
    c.Line(s_szBonusHeading, c.T(s_dwHeading[k]));
    for (unsigned long f = 0; f < 7; ++f)
    {
        const int p = s_iPercent[f][k];
        // The format for gains writes the plus sign itself, while a negative number brings its own
        // minus. Effect text 27 is the damage against animals, so row f goes with 27 + f. A
        // piercing weapon, column 2, thus shows +20% for animals and -20% for elementals.
        c.Line(p > 0 ? s_szBonusUp : s_szBonusDown, c.T(T_Effect0 + 27 + f), p);
    }
    c.Raw(L" <newline> ");
}

// ---- [SECTION] Body sections 12-18: critical, charge, relic, templates, set ----------------

static const wchar_t s_szCritical[] = L"<color:#FF80FF80>%s<reset> <newline> ";
void AppendCritical(CComposer& c)
{
    const unsigned long n = Category(c.in);
    if (n >= 7 && n <= 17)
    {
        c.Separator();
        // Categories 7 to 14, from swords to bows, get the 50 percent text; staves, spears and
        // polearms (15 to 17) get the 100 percent one.
        c.Line(s_szCritical, c.T(n <= 14 ? T_Critical50 : T_Critical100));
    }
    // Independent of the category, so an item that is no weapon can show an increase too.
    const unsigned long dwChance = c.in.lpItem->dwCriticalChance;
    if (dwChance == 0)
        return;
    c.Separator();
    c.Raw(L"<color:#FFFFFF80>");
    c.Format(T_CriticalIncrease, L"d", static_cast<int>(dwChance));
    c.Raw(L"<reset>");
    c.Raw(L" <newline> ");
}

static const wchar_t s_szChargeTitle[] = L"<color:#FFFFFF80>%s<reset> <newline> ";
void AppendCharge(CComposer& c)
{
    const CDataBase_ItemInstance& i = *c.in.lpItem;
    if (i.dwMaxCharge == 0)
        return;
    c.Separator();
    // Compared as a whole and not bit by bit: a value that combines two of the flags matches none
    // and gets no title. NumTexts stands for no text, and the mark for the charge is written
    // either way.
    const unsigned long dwTitle = i.dwChargeFlags == CDataBase_ItemInstance::ChargeFlag_Perun    ? T_BlessingPerun
                                  : i.dwChargeFlags == CDataBase_ItemInstance::ChargeFlag_Svarog ? T_BlessingSvarog
                                  : i.dwChargeFlags == CDataBase_ItemInstance::ChargeFlag_Veles  ? T_BlessingVeles
                                                                                                 : NumTexts;
    if (dwTitle != NumTexts)
        c.Line(s_szChargeTitle, c.T(dwTitle));
    c.Raw(L"<mark:5> ");
    c.Raw(L" <newline> ");
}

// The player's active relics of the item's relic index.
unsigned long ActiveRelics(const STooltipInput& in)
{
    // Without rules the count is 0, which AppendSpecial turns into a factor of 1.
    CDataBase_Rules* r = Rules(in);
    return r ? r->GetNumberOfActiveRelics(in.lpPlayer, in.lpItem->dwRelicIndex) : 0;
}

void AppendRelic(CComposer& c)
{
    const unsigned long i = c.in.lpItem->dwRelicIndex;
    CDataBase_Rules* r = Rules(c.in);
    // Relics are the variations of category 36, so the list must hold at least 37 categories
    // before Get(36) is called. This also ends the section for items without a relic index.
    if (i == NoValue || !r || r->GetBasicItemTemplate().GetNumItems() <= 36)
        return;
    CDataBase_ItemCategory* lpRelics = r->GetBasicItemTemplate().Get(36);
    CDataBase_ItemCategory::CItem* lpRelic = lpRelics ? lpRelics->GetVariation(i) : nullptr;
    if (!lpRelic)
        return;
    c.Raw(L"<color:#FFFFFF80>");
    // Writes the relic's name and the number the player has active. The same number scales the
    // special template's values in AppendSpecial.
    c.Format(T_Relic, L"sd", c.Name(lpRelic->kName.Get()), static_cast<int>(ActiveRelics(c.in)));
    c.Raw(L" <newline> ");
}

static const wchar_t s_szResistance[] = L"%s: <color:#FFFF8040>%+u<reset> <newline> ";
void AppendResistances(CComposer& c)
{
    // These come from the item's variation and not from a template, so they show whether or not
    // the item is identified. Values of 0 are left out.
    for (unsigned long r = 0; r < 7; ++r)
        if (c.in.lpVariation->dwResistances[r] != 0)
            c.Line(s_szResistance, c.T(T_Resistance0 + r), static_cast<unsigned>(c.in.lpVariation->dwResistances[r]));
}

// The three line forms of a template's values.
struct STemplateFormats
{
    // The special and the set section list the same values in different colours, so the formats
    // are passed in. The first two take a label and a number; the family form takes the family's
    // name as a third argument.
    const wchar_t* lpValue;
    const wchar_t* lpCost;
    const wchar_t* lpFamily;
};
static const wchar_t s_szSpecialValue[] = L"%s: <color:#FF8080FF>%+d<reset> <newline> ";
static const wchar_t s_szSpecialCost[] = L"%s: <color:#FF8080FF>%+d<reset>%% <newline> ";
static const wchar_t s_szSpecialFamily[] = L"%s: <color:#FF8080FF>%+d %s<reset> <newline> ";
static const wchar_t s_szSetValue[] = L"<color:#FFAAAAAA><mark:0>__%s: <color:#FF40FF40>%+d<reset> <newline> ";
static const wchar_t s_szSetCost[] = L"<color:#FFAAAAAA><mark:0>__%s: <color:#FF40FF40>%+d<reset>%% <newline> ";
static const wchar_t s_szSetFamily[] = L"<color:#FFAAAAAA><mark:0>__%s: <color:#FF40FF40>%+d %s<reset> <newline> ";

// The values of a template in the table's order, multiplied by n except
// weight and cost; the number of lines written.
unsigned long AppendTemplateValues(CComposer& c, const CDataBase_ItemTemplate_Modifier& t, int n,
                                   const STemplateFormats& f)
{
    typedef CDataBase_ItemTemplate_Modifier M;
    // The two label tables differ on purpose in their order: the plain values are stored as
    // armour, defense, attack, damage, but the groups against families begin with attack. Each has
    // to follow the layout of iValues.
    static const unsigned long s_dwNamed[4] = {T_Armor, T_Defense, T_Attack, T_Damage};
    static const unsigned long s_dwFamilyLabel[4] = {T_Attack, T_Armor, T_Defense, T_Damage};
    unsigned long dwLines = 0;
    const auto Put = [&](unsigned long dwIndex, const wchar_t* lpFormat, unsigned long dwLabel, int bMultiply,
                         const wchar_t* lpFamily) {
        // A value of 0 writes no line and is not counted, so the result tells the caller whether
        // anything was written. Negative values are kept and show their sign through %+d.
        const int v = t.iValues[dwIndex];
        if (v == 0)
            return;
        ++dwLines;
        if (lpFamily)
            c.Line(lpFormat, c.T(dwLabel), v * n, lpFamily);
        else
            c.Line(lpFormat, c.T(dwLabel), bMultiply ? v * n : v);
    };
    for (unsigned long i = 0; i < 4; ++i)
        Put(M::Value_Armor + i, f.lpValue, s_dwNamed[i], 1, nullptr);
    // Weight and cost are passed on without the factor: at n = 3 an armour of 2 is shown as +6,
    // while a weight of 2 stays +2.
    Put(M::Value_Weight, f.lpValue, T_Weight, 0, nullptr);
    Put(M::Value_Cost, f.lpCost, T_MoneyCost, 0, nullptr);
    for (unsigned long i = 0; i < 5; ++i)
        Put(M::Value_Strength + i, f.lpValue, T_Ability0 + i, 1, nullptr);
    for (unsigned long i = 0; i < 7; ++i)
        Put(M::Value_ColdResistance + i, f.lpValue, T_Resistance0 + i, 1, nullptr);
    // The values lie in four blocks of NumFamilies each. With g = 1 and i = 0 the index is
    // Value_AttackVs + NumFamilies, the armour against humanoids.
    for (unsigned long g = 0; g < 4; ++g)
        for (unsigned long i = 0; i < NumFamilies; ++i)
            Put(M::Value_AttackVs + g * NumFamilies + i, f.lpFamily, s_dwFamilyLabel[g], 1, c.T(T_Family0 + i));
    return dwLines;
}

void AppendSpecial(CComposer& c)
{
    if (!c.in.lpSpecial || !Identified(c.in))
        return;
    // The item itself counts once and each active relic adds the values once more: with 2 active
    // relics n is 3, and an attack of 4 is written as +12.
    const int n = static_cast<int>(ActiveRelics(c.in)) + 1;
    AppendTemplateValues(c, *c.in.lpSpecial, n, {s_szSpecialValue, s_szSpecialCost, s_szSpecialFamily});
}

static const wchar_t s_szSetTitle[] = L"<color:#FF80FF80>%s<reset> <newline> ";
static const wchar_t s_szSetBonuses[] = L" <newline> <color:#FF80FF80>%s<reset> <newline> ";
// The set section; the flag P it leaves (true when it is not shown).
int AppendSet(CComposer& c)
{
    // Returns true when nothing is written because the sections before end without a separator,
    // and the next section must open with one. From here on P means that text stands before the
    // next section which still needs dividing off.
    if (!c.in.lpSet || !Identified(c.in))
        return 1;
    c.Separator();
    c.Line(s_szSetTitle, c.T(T_SetTitle));
    CDataBase_Rules* r = Rules(c.in);
    const TArray<unsigned long>& kParts = c.in.lpSet->kSetComponents;
    for (unsigned long j = 0; j < kParts.GetNumItems(); ++j)
    {
        // A component that can't be found is passed over. Without rules all of them are, and only
        // the headings and the bonuses remain.
        CDataBase_ItemTemplate_Set* lpPart = r ? r->GetSetItemTemplate().Get(*kParts[j]) : nullptr;
        if (lpPart)
            AppendSetComponent(c, *lpPart, c.Name(lpPart->kName.Get()));
    }
    c.Line(s_szSetBonuses, c.T(T_SetBonuses));
    // The factor is 1, so relics do not raise the set's values. If the set has no values, P
    // becomes false and the next section starts directly below the bonus heading.
    return AppendTemplateValues(c, *c.in.lpSet, 1, {s_szSetValue, s_szSetCost, s_szSetFamily}) != 0;
}

// ---- [SECTION] Body sections 19-26: use, crafting, requirements, weight, price ---------------

static const wchar_t s_szCanBeUsed[] = L"<color:#FF40FF40>%s<reset>";
static const wchar_t s_szRightClick[] = L"<color:#FF40FF40> %s<reset>";
static const wchar_t s_szDestroyed[] = L"<blink:on><color:#FFFF4040>%s<reset>";
void AppendUse(CComposer& c, int& P)
{
    typedef CDataBase_ItemCategory::CItem V;
    const V& v = *c.in.lpVariation;
    // Leaves P untouched when nothing is written, so the pending separator passes on to the next
    // section. The other sections with P do the same.
    if (!(v.dwFlags & V::Flag_Usable))
        return;
    if (P)
        c.Separator();
    c.Line(s_szCanBeUsed, c.T(T_CanBeUsed));
    c.Line(s_szRightClick, c.T(T_RightClickToUse));
    c.Raw(L" <newline> ");
    // Function 5 is the one that expands the inventory; the text gets its second argument as the
    // number.
    if (v.dwFunction == 5)
    {
        c.Raw(L"<color:#FF40FF40>");
        c.Format(T_ExpandInventory, L"d", static_cast<int>(v.dwFunctionArguments[1]));
        c.Raw(L" <newline> ");
    }
    if (v.dwRequiredFaith > 0)
    {
        c.Raw(L"<blink:on><color:#FFFF4040>");
        c.Format(T_RequiresFaith, L"d", static_cast<int>(v.dwRequiredFaith));
        c.Raw(L"<reset>");
        c.Raw(L" <newline> ");
    }
    if (v.dwFlags & V::Flag_DestroyedWhenUsed)
    {
        c.Line(s_szDestroyed, c.T(T_DestroyedOnUse));
        c.Raw(L" <newline> ");
    }
    // Both are needed: an item without a group, or with a time of 0, shows no cooldown.
    if (v.dwCooldownGroup != NoValue && v.fCooldownTime > 0.0f)
    {
        c.Raw(L"<color:#FF40FF40>");
        c.Format(T_CooldownOnUse, L"f", static_cast<double>(v.fCooldownTime));
        c.Raw(L"<reset>");
        c.Raw(L" <newline> ");
    }
    for (unsigned long e = 0; e < v.kEffects.GetNumItems(); ++e)
        if (v.kEffects.Get(e))
            AppendEffect(c, *v.kEffects.Get(e));
    P = 1;
}

static const wchar_t s_szCraftingItems[] = L"%s <newline> ";
static const wchar_t s_szLacking[] =
    L"<color:#FFAAAAAA><mark:%d>_____<offsety:14>%s (<color:#FFFF0000>%d/%d<color:#FFAAAAAA>)<reset> <newline> <newline> ";
// Writes only the needed number, while the lacking form above also shows what the player has.
static const wchar_t s_szHaving[] =
    L"<color:#FFAAAAAA><mark:%d>_____<offsety:14>%s (<color:#FF00FF00>%d<color:#FFAAAAAA>)<reset> <newline> <newline> ";
static const wchar_t s_szCraftingSkills[] = L" <newline> %s <newline> ";

// The player's stack counts of plain items of that category and variation.
unsigned long CountHeld(const CDataBase_CreatureData& p, unsigned long dwCategory, unsigned long dwVariation)
{
    unsigned long n = 0;
    // Adds up the stacks over all item slots, so 20 in one and 5 in another give 25. Items with a
    // racial or special template and recipes are left out, because they don't count as plain
    // material.
    for (unsigned long s = 0; s < CDataBase_CreatureData::NumItems; ++s)
    {
        const CDataBase_ItemInstance& i = p.kItems[s];
        if (i.wItemTemplate == dwCategory && i.wVariation == dwVariation &&
            i.wRaceMaterialTemplate == CDataBase_ItemInstance::Empty &&
            i.wSpecialModifierTemplate == CDataBase_ItemInstance::Empty &&
            !(i.dwFlags & CDataBase_ItemInstance::Flag_Recipe))
            n += i.wNumItems;
    }
    return n;
}

void AppendCraftingComponents(CComposer& c)
{
    CDataBase_Rules* r = Rules(c.in);
    const auto& kParts = c.in.lpVariation->kCreationRequirements;
    for (unsigned long j = 0; j < kParts.GetNumItems(); ++j)
    {
        // A requirement is skipped if it is empty or if its category or variation is unknown, and
        // without rules all are. The tests follow one another so that no step uses a null pointer.
        const CDataBase_ItemCategory::CRequiresForCreation* q = kParts.Get(j);
        CDataBase_ItemCategory* lpCategory = q && r ? r->GetBasicItemTemplate().Get(q->wItemType) : nullptr;
        CDataBase_ItemCategory::CItem* lpPart = lpCategory ? lpCategory->GetVariation(q->wItemVariation) : nullptr;
        if (!lpPart)
            continue;
        const int have = static_cast<int>(CountHeld(*c.in.lpPlayer, q->wItemType, q->wItemVariation));
        const int k = q->wNumItems;
        // Holding 3 of 5 shows 3/5 in red, holding 8 of 5 shows just 5 in green. The mark is 100 +
        // j with the position in the list, so it stays the same when an earlier requirement was
        // skipped.
        if (have < k)
            c.Line(s_szLacking, static_cast<int>(100 + j), c.Name(lpPart->kName.Get()), have, k);
        else
            c.Line(s_szHaving, static_cast<int>(100 + j), c.Name(lpPart->kName.Get()), k);
    }
}

void AppendCrafting(CComposer& c, int& P)
{
    const CDataBase_ItemCategory::CItem& v = *c.in.lpVariation;
    // The list needs requirements and a reason to show them: either the caller asks for it or the
    // item is a recipe.
    if (v.kCreationRequirements.GetNumItems() == 0 ||
        (!c.in.bShowCraftingComponents && !(c.in.lpItem->dwFlags & CDataBase_ItemInstance::Flag_Recipe)))
        return;
    if (P)
        c.Separator();
    c.Line(s_szCraftingItems, c.T(T_CraftingItems));
    AppendCraftingComponents(c);
    c.Line(s_szCraftingSkills, c.T(T_CraftingSkills));
    const unsigned long s = v.dwCreationSkill;
    // Guards the read from cSkills and the text id below. A skill number outside the range leaves
    // the heading without a line.
    if (s < NumSkills)
    {
        // A needed level of 0 is written as 1, in line with the requirements section, where an
        // untrained skill counts as 1.
        const int w = static_cast<int>(v.dwCreationSkillLevel), x = c.in.lpPlayer->cSkills[s];
        if (x < w)
            c.Line(s_szLacking, static_cast<int>(200 + s), c.T(T_Skill0 + s), x, w ? w : 1);
        else
            c.Line(s_szHaving, static_cast<int>(200 + s), c.T(T_Skill0 + s), w ? w : 1);
    }
    P = 1;
}

static const wchar_t s_szNotIdentified[] = L"<blink:on><color:#FF40FF40>%s<reset>";
void AppendNotIdentified(CComposer& c, int& P)
{
    // The hint appears only if a racial, special or set template is there to be found out.
    // Otherwise identifying would change nothing in this text.
    if (Identified(c.in) || (!c.in.lpRacial && !c.in.lpSpecial && !c.in.lpSet))
        return;
    if (P)
        c.Separator();
    c.Line(s_szNotIdentified, c.T(T_NotIdentified));
    c.Raw(L" <newline> ");
    P = 1;
}

static const wchar_t s_szNotBy[] = L"<blink:on><color:#FFFF4040>%s<reset> <newline> ";
// The same line in a bright and a dark red; AppendRequirements switches between the two to make it
// flash.
static const wchar_t s_szFailedBright[] = L"<color:#FFFF9090>%s <color:#FFFF0000>%d/%d<reset> <newline> ";
static const wchar_t s_szFailedDark[] = L"<color:#FFFF9090>%s <color:#FF400000>%d/%d<reset> <newline> ";
static const wchar_t s_szMet[] = L"<color:#FFFF9090>%s <color:#FF40FF40>%d<reset> <newline> ";

// The player's value for minimum q.
int PlayerValue(const CDataBase_CreatureData& p, unsigned long q)
{
    // In the order of requirements 0 to 4. The value q must be below 16, as s_dwRequiredSkill has
    // eleven entries for 5 to 15.
    const int iAbilities[5] = {p.iLevel, p.iStrength, p.iDexterity, p.iVitality, p.iIntelligence};
    // The minima and the player's skills are stored in different orders: q = 7, one-handed axes,
    // reads entry 2 of the table and so skill 2.
    const int h = q < 5 ? iAbilities[q] : p.cSkills[s_dwRequiredSkill[q - 5]];
    // A level or weapon skill of 0 counts as 1, while an ability of 0 stays 0. The needed value is
    // raised in the same way in AppendRequirements, so that both sides compare alike.
    return (q == 0 || q >= 5) && h == 0 ? 1 : h;
}

void AppendRequirements(CComposer& c, int& P, unsigned long dwClockMs)
{
    typedef CDataBase_ItemCategory::CItem V;
    const V& v = *c.in.lpVariation;
    // Shown for usable items and for everything that can be worn, categories 0 to 18.
    if (!(v.dwFlags & V::Flag_Usable) && Category(c.in) > 18)
        return;
    if (P)
        c.Separator();
    // Cleared after the separator and set again only by a line that is really written. If the item
    // has no restrictions, the next section therefore does not add a second separator right after
    // this one.
    P = 0;
    static const unsigned long s_dwFlags[5] = {V::Flag_UsableByMale, V::Flag_UsableByFemale, V::Flag_UsableByHuman,
                                               V::Flag_UsableByElf, V::Flag_UsableByDanian};
    // A missing flag forbids the use. The flags must stay in the order of the five texts from
    // T_NotByMale on, because f indexes both.
    for (unsigned long f = 0; f < 5; ++f)
        if (!(v.dwFlags & s_dwFlags[f]))
        {
            c.Line(s_szNotBy, c.T(T_NotByMale + f));
            P = 1;
        }
    for (unsigned long q = 0; q < CDataBase_ItemInstance::NumRequirements; ++q)
    {
        const unsigned long dwRequired = c.in.lpItem->dwRequirements[q];
        if (dwRequired == NoValue)
            continue;
        const int h = PlayerValue(*c.in.lpPlayer, q);
        int k = static_cast<int>(dwRequired);
        // Matches PlayerValue: a needed level of 0 is shown as 1, and a player at 0 meets it,
        // since both sides are 1.
        if (k == 0 && (q == 0 || q >= 5))
            k = 1;
        // Each colour lasts 250 ms: a clock of 1100 gives 100 and the bright form, 1300 gives 300
        // and the dark one. The flashing is only seen if the body is composed again as time
        // passes.
        if (h < k)
            c.Line(dwClockMs % 500 < 250 ? s_szFailedBright : s_szFailedDark, c.T(T_Required0 + q), h, k);
        else
            c.Line(s_szMet, c.T(T_Required0 + q), k);
        P = 1;
    }
}

static const wchar_t s_szWeight[] = L"%s: <color:#FFFF8040>%.1f %s<reset> <newline> ";
static const wchar_t s_szPriceGold[] = L"%s: <color:#FFFF8040>%u %s %u %s %u %s<reset> <newline> ";
static const wchar_t s_szPriceSilver[] = L"%s: <color:#FFFF8040>%u %s %u %s<reset> <newline> ";
static const wchar_t s_szPriceCopper[] = L"%s: <color:#FFFF8040>%u %s<reset> <newline> ";
void AppendWeightAndPrice(CComposer& c, int& P)
{
    const float w = c.in.lpVariation->fWeight;
    // Compared with a small limit and not with 0, so a weight that is only rounding noise is not
    // written as 0.0.
    if (w > 0.0001f)
    {
        if (P)
            c.Separator();
        // Lets the price follow the weight without a separator. With no weight P keeps its value,
        // and the price writes the separator itself.
        P = 0;
        c.Line(s_szWeight, c.T(T_Weight), static_cast<double>(w), c.T(T_WeightUnits));
    }
    const unsigned long m = c.in.lpItem->dwGold;
    if (m == 0)
        return;
    if (P)
        c.Separator();
    // The item stores a single sum, which is split into the three coins here.
    const CScene_GameWindow::SMoney k = CScene_GameWindow::SplitMoney(m);
    const unsigned g = k.dwGold, s = k.dwSilver, p = k.dwCopper;
    // Leading coins of 0 are dropped, later ones are not: 0 gold and 3 silver starts with silver,
    // but 1 gold and 5 copper still names 0 silver between them.
    if (g)
        c.Line(s_szPriceGold, c.T(T_MoneyCost), g, c.T(T_MoneyGold), s, c.T(T_MoneySilver), p, c.T(T_MoneyCopper));
    else if (s)
        c.Line(s_szPriceSilver, c.T(T_MoneyCost), s, c.T(T_MoneySilver), p, c.T(T_MoneyCopper));
    else
        c.Line(s_szPriceCopper, c.T(T_MoneyCost), p, c.T(T_MoneyCopper));
    P = 1;
}

void AppendDescriptionAndGuarantee(CComposer& c, int& P)
{
    const CDataBase_ItemCategory::CItem& v = *c.in.lpVariation;
    // The first character is tested too, because an empty description would otherwise leave a
    // separator and a blank line.
    if (!v.kDescription.IsClear() && v.kDescription.Get() && v.kDescription.Get()[0])
    {
        if (P)
            c.Separator();
        c.Raw(L"<color:#FFAAAAAA>");
        // The text goes in as an argument and not as the format, so a percent sign in it is plain
        // text. Its length is limited to one line buffer, beyond which Line cuts it.
        c.Line(L"%s", c.Name(v.kDescription.Get()));
        c.Raw(L"<reset>");
        c.Raw(L" <newline> ");
        P = 1;
    }
    // The last section of the body, so it does not set P any more.
    if (v.dwGuaranteedSpellLevel == 0)
        return;
    if (P)
        c.Separator();
    c.Raw(L"<color:#FFAAAAAA>");
    c.Format(T_SpellLevelGuarantee, L"d", static_cast<int>(v.dwGuaranteedSpellLevel));
    c.Raw(L" <newline> ");
}

// ---- [SECTION] Spell levels, effects and set components ----------------------------

static const wchar_t s_szSpellLevel[] = L"<mark:0>__<color:#FFAAAAAA>%s: <color:#FFFFFFFF>%d<reset> <newline> ";
static const wchar_t s_szSpellFaith[] = L"<mark:0>__<color:#FFAAAAAA>%s: <color:#FFFFFFFF>%d <newline> ";
static const wchar_t s_szSpellTime[] = L"<mark:0>__<color:#FFAAAAAA>%s: <color:#FFFFFFFF>%.1f %s <newline> ";
static const wchar_t s_szSpellAreaTime[] = L"<mark:0>__<color:#FFAAAAAA>DurationTime: <color:#FFFFFFFF>%.1f %s <newline> ";
static const wchar_t s_szRune[] = L"<mark:%d>_____<color:#FFAAA8A0>";
void AppendRunes(CComposer& c, unsigned long L)
{
    const CDataBase_ItemInstance::CSpellData& s = c.in.lpItem->kSpellData;
    CDataBase_Rules* r = Rules(c.in);
    static wchar_t szRange[LineLength];
    for (unsigned long k = 0; k < CDataBase_ItemInstance::CSpellData::NumEffectLinks; ++k)
    {
        const unsigned long dwRune = s.kEffectLinks[k].dwVariation;
        // Runes are the variations 0 to 26 of category 33. Other links are skipped, which also
        // keeps the text id below within the 27 runes.
        if (s.kEffectLinks[k].dwCategory != 33 || dwRune > 26)
            continue;
        // Emptied for each rune, so that without rules the range is blank and not the one of the
        // rune before.
        szRange[0] = 0;
        if (r)
            r->GetSpellRangesString(szRange, LineLength, s.wArea != 0, L, dwRune);
        szRange[LineLength - 1] = 0;
        // Counts the link's position and not the runes written, so the mark stays tied to its link
        // when others are skipped.
        c.Line(s_szRune, static_cast<int>(402 + k));
        // Area 0 takes the texts for the caster, every other area those for a target creature. The
        // same distinction goes into the call for the range above.
        c.Line(L"%s", c.T((s.wArea == 0 ? T_RuneCaster0 : T_RuneTarget0) + dwRune));
        c.Raw(L"<color:#FFFFFFFF>");
        c.Raw(L" ");
        c.Line(L"%s", szRange);
        // Only rune 26 has its value given per second; the unit and the closing bracket are added
        // behind the range here.
        if (dwRune == 26)
        {
            c.Raw(L"/");
            c.Line(L"%s", c.T(T_SpellSecond));
            c.Raw(L")");
        }
        c.Raw(L" <newline> <newline> ");
        c.Raw(L" <reset> ");
    }
}

void AppendSpellLevel(CComposer& c, unsigned long L)
{
    const CDataBase_ItemInstance::CSpellData& s = c.in.lpItem->kSpellData;
    if (!s.szName[0])
        return;
    CDataBase_Effect kEffect;
    int f = 0;
    float fCooldown = 0.0f, fMultiplier = 1.0f;
    // The call takes a pointer it could write through, so it gets a copy and the caller's item
    // stays unchanged.
    CDataBase_ItemInstance kItem = *c.in.lpItem;
    // Of the results only f, the faith, is used in the text. The cooldown and the duration are
    // worked out below instead.
    CDataBase_Rules::CreateSpellEffectFromItem(c.in.lpWorld, &kItem, kEffect, L, f, fCooldown, fMultiplier);
    c.Separator();
    c.Line(s_szSpellLevel, c.T(T_Level), static_cast<int>(L));
    c.Line(s_szSpellFaith, c.T(T_SpellRequiresFaith), f);
    // Each point of faith adds a quarter of a second to a base of 3: a faith of 8 gives 3 + 8 *
    // 0.25 = 5.0 seconds. Areas above 2 stay at 3.0.
    const double dCooldown = s.wArea <= 2 ? 3.0 + f * 0.25 : 3.0;
    c.Line(s_szSpellTime, c.T(T_CooldownTime), dCooldown, c.T(T_Seconds));
    // Ten seconds for each level, so level 4 gives 40.0. It is written for areas 0 and 2 only;
    // area 1 shows no duration.
    const double dDuration = static_cast<double>(L * 10);
    if (s.wArea == 0)
        c.Line(s_szSpellTime, c.T(T_DurationTime), dDuration, c.T(T_Seconds));
    else if (s.wArea == 2)
        c.Line(s_szSpellAreaTime, dDuration, c.T(T_Seconds));
    c.Separator();
    AppendRunes(c, L);
}

static const wchar_t s_szEffectName[] = L"<color:#FFA0FFA0>%s<reset> <newline> ";
static const wchar_t s_szEffectTimed[] = L"<color:#FF40FF40>_%s %+d %s<reset> <newline> ";
static const wchar_t s_szEffectValue[] = L"<color:#FF40FF40>_%s %+d<reset> <newline> ";
static const wchar_t s_szEffectBare[] = L"<color:#FF40FF40>_%s<reset> <newline> ";
void AppendEffect(CComposer& c, const CDataBase_Effect& e)
{
    c.Raw(L" <newline> ");
    c.Line(s_szEffectName, c.Name(e.szName));
    for (unsigned long k = 0; k < CDataBase_Effect::NumSubEffects; ++k)
    {
        const unsigned long t = e.kSubEffects[k].dwType;
        const int v = e.kSubEffects[k].iParameter;
        // The type chooses the form: 0 and 1 are regeneration and get a unit of time, 2 to 34 and
        // 37 a signed value, and 35, 36 and 38 the name alone. The test for 37 must come before
        // the one for 38, which would catch it too. Types above 38 write nothing, as they have no
        // text.
        if (t <= 1)
            c.Line(s_szEffectTimed, c.T(T_Effect0 + t), v, c.T(T_EffectSec));
        else if (t <= 34 || t == 37)
            c.Line(s_szEffectValue, c.T(T_Effect0 + t), v);
        else if (t <= 38)
            c.Line(s_szEffectBare, c.T(T_Effect0 + t));
    }
    // An effect with practically no duration gets no line for it.
    if (e.fTime > 0.01f)
    {
        c.Raw(L"<color:#FF40FF40>_");
        c.Format(T_EffectLasts, L"f", static_cast<double>(e.fTime));
        c.Raw(L"<reset> <newline> ");
    }
}

static const wchar_t s_szSetPart[] = L"<color:#FFAAAAAA><mark:0>__%s ";
void AppendSetComponent(CComposer& c, const CDataBase_ItemTemplate_Modifier& kComponent, const wchar_t* lpName)
{
    c.Line(s_szSetPart, lpName);
    c.Raw(L"(<color:#FFFF0000>");
    const unsigned long dwSlot = GetSetComponentSlot(kComponent);
    // If the component fits no known slot, the brackets stay empty.
    if (dwSlot != NumTexts)
        c.Line(L"%s", c.T(dwSlot));
    c.Raw(L"<color:#FFAAAAAA>) <reset> <newline> ");
}
} // namespace

// ---- [SECTION] The public calls ---------------------------------------------------------

CSys_String ComposeTooltipBody(const STooltipInput& kInput, unsigned long dwClockMs)
{
    CSys_String kOut;
    // The sections use these three without testing them, so an empty string is returned if one is
    // missing. World, language and the three templates may be null; the sections handle that
    // themselves.
    if (!kInput.lpItem || !kInput.lpVariation || !kInput.lpPlayer)
        return kOut;
    CComposer c(kInput, kOut);
    // The calls are in the order of the text. Up to AppendSet each section divides itself off;
    // only the later ones pass P along.
    AppendRecipe(c);
    AppendCurse(c);
    AppendSpell(c);
    AppendSlotAndDurability(c);
    AppendWeaponClass(c);
    AppendLevel(c);
    AppendArmorAndDefense(c);
    AppendDamage(c);
    AppendDamageTypeBonuses(c);
    AppendCritical(c);
    AppendCharge(c);
    AppendRelic(c);
    AppendResistances(c);
    AppendSpecial(c);
    // P must go through the following calls in this order, since each one reads what the one
    // before left.
    int P = AppendSet(c);
    AppendUse(c, P);
    AppendCrafting(c, P);
    AppendNotIdentified(c, P);
    AppendRequirements(c, P, dwClockMs);
    AppendWeightAndPrice(c, P);
    AppendDescriptionAndGuarantee(c, P);
    c.Close();
    return kOut;
}

CSys_String ComposeTooltipTitle(CKyr_World* lpWorld, const CDataBase_ItemInstance& kItem)
{
    // A shared static buffer, emptied first so that without a world the title is empty and not the
    // last item's name.
    static wchar_t szName[LineLength];
    szName[0] = 0;
    CDataBase_ItemInstance kCopy = kItem;
    if (lpWorld)
        lpWorld->GetFullItemName(kCopy, szName, LineLength);
    szName[LineLength - 1] = 0;
    return CSys_String(szName);
}

int ShowsItemLevel(const CDataBase_ItemInstance* lpItem)
{
    if (!lpItem || lpItem->wLevel == 0)
        return 0;
    const unsigned long n = lpItem->wItemTemplate;
    // Leaves out 5 and 6, the finger and the neck, and everything above 18. A missing item or a
    // level of 0 has already returned 0.
    return n <= 4 || (n >= 7 && n <= 18);
}

unsigned long GetSetComponentSlot(const CDataBase_ItemTemplate_Modifier& kComponent)
{
    // Weapons go first and end the search: a component that fits any weapon category is shown as
    // primary hand, whatever else it fits.
    for (unsigned long n = 7; n <= 17; ++n)
        if (kComponent.kAppliesTo.GetBit(n))
            return T_PrimaryHand;
    static const unsigned long s_dwCategory[8] = {0, 1, 2, 3, 4, 5, 6, 18};
    static const unsigned long s_dwSlot[8] = {T_Head, T_Legs, T_Forearms, T_Chest, T_Feet, T_Finger, T_Neck,
                                              T_SecondaryHand};
    // The loop does not stop at a match, so the last one in the table counts: with bits 1 and 3
    // set the result is the chest and not the legs. NumTexts tells the caller that nothing
    // matched.
    unsigned long dwSlot = NumTexts;
    for (unsigned long i = 0; i < 8; ++i)
        if (kComponent.kAppliesTo.GetBit(s_dwCategory[i]))
            dwSlot = s_dwSlot[i];
    return dwSlot;
}
} // namespace ItemTooltip
