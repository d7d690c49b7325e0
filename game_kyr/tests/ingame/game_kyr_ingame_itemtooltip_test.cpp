// The item tooltip: golden bodies written from the composition rules (a
// text table whose texts are their own key names, names shown as their
// keys), the level and set-slot tables, bad format texts and overlong
// lines; on the in-game host with the real fonts the box's height, the text
// widths, measure against draw, the recorded mark drawing and the pixels;
// and a seeded fuzz of item records through composition and both passes.
#include "game_test_ingame.h"

#include "game_itemtooltip_markup.h"
#include "game_scene_itemtooltip.h"

#include "game_kyr_client_test_host.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_test_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace ItemTooltip;
using ingametest::CInGame;
using ingametest::RunInGame;

namespace
{
// CItem is one variation of an item category. The cases below either build one themselves or
// change the one held by the rules.
typedef CDataBase_ItemCategory::CItem CVariation;

// A text table whose texts are their keys without "itemtooltip_" and
// "skillspanel_"; the seven format texts get formats of their own.
struct CKeyTexts
{
    // The strings live here, and the two vectors below hold addresses of these elements. kTexts
    // must therefore keep its size after construction. Assigning a new text to an element, as the
    // bad-format test does, takes effect at the next composition without rebuilding the vectors.
    std::vector<CSys_String> kTexts;
    std::vector<const CSys_String*> kSlots, kOthers;
    CKeyTexts() : kTexts(NumTexts)
    {
        // Both prefixes are tried in turn against the start of the key, since rfind from position
        // 0 is a starts-with test. "itemtooltip_equipslot" becomes "equipslot", while a key such
        // as "set_item\common_title" has neither prefix and stays whole.
        for (unsigned long i = 0; i < NumTexts; ++i)
        {
            std::wstring k = GetTextKey(i);
            for (const wchar_t* p : {L"itemtooltip_", L"skillspanel_"})
                if (k.rfind(p, 0) == 0)
                    k = k.substr(wcslen(p));
            kTexts[i] = k.c_str();
        }
        // These assignments must follow the loop, which would otherwise overwrite them with plain
        // key names. Each format takes the arguments its line supplies, so "crit %d%%" with 15
        // reads "crit 15%".
        kTexts[T_CriticalIncrease] = L"crit %d%%";
        kTexts[T_RequiresFaith] = L"faith %d";
        kTexts[T_CooldownOnUse] = L"cd %.1f";
        kTexts[T_ExpandInventory] = L"bags %d";
        kTexts[T_Relic] = L"relic %s %d";
        kTexts[T_EffectLasts] = L"lasts %.1f";
        kTexts[T_SpellLevelGuarantee] = L"guarantee %d";
        // The table comes in two parts: indexes below NumSlotTexts go to the slot texts and the
        // rest to the others. Pushing in ascending order keeps text i at kSlots[i], or at
        // kOthers[i - NumSlotTexts].
        for (unsigned long i = 0; i < NumTexts; ++i)
            (i < NumSlotTexts ? kSlots : kOthers).push_back(&kTexts[i]);
    }
    // Returns raw pointers into the two vectors, so this object has to outlive every composition
    // that uses the table.
    STooltipTexts Table() const { return {kSlots.data(), kOthers.data()}; }
};

// One item with its variation and templates, the player of level 0 with no
// skills and nothing in the bags.
struct CCase
{
    CDataBase_ItemInstance kItem;
    CVariation kVariation;
    // The three templates are optional. Left empty, they reach the composer as null, which stands
    // for an item without a material, special or set template.
    std::unique_ptr<CDataBase_ItemTemplate_RacialMaterial> lpRacial;
    std::unique_ptr<CDataBase_ItemTemplate_Special> lpSpecial;
    std::unique_ptr<CDataBase_ItemTemplate_Set> lpSet;
    std::unique_ptr<CDataBase_CreatureData> lpPlayer{new CDataBase_CreatureData};
    // Null in the cases that need no rules. The tests on the host set it so that relics, runes and
    // crafting components can be looked up.
    CKyr_World* lpWorld = nullptr;
    int bCrafting = 1;

    // The category index goes straight into wItemTemplate, and variation 0 stands for kVariation.
    // UsableByAll keeps the "not usable by" lines out of the expected bodies, so a case that wants
    // them replaces dwFlags.
    explicit CCase(unsigned long dwCategory)
    {
        kItem.wItemTemplate = static_cast<unsigned short>(dwCategory);
        kItem.wVariation = 0;
        kVariation.dwFlags = CVariation::Flag_UsableByAll;
        lpPlayer->iLevel = 0;
        for (unsigned char& c : lpPlayer->cSkills)
            c = 0;
    }
    // Builds a fresh input on each call, so a case can change a field between two calls and
    // compare the bodies. The input borrows its pointers from this object. dwClock is the time in
    // milliseconds and decides the shade of a blinking red.
    std::wstring Body(const CKeyTexts& t, unsigned long dwClock = 0) const
    {
        STooltipInput in;
        in.lpItem = &kItem;
        in.lpVariation = &kVariation;
        in.lpRacial = lpRacial.get();
        in.lpSpecial = lpSpecial.get();
        in.lpSet = lpSet.get();
        in.lpWorld = lpWorld;
        in.lpPlayer = lpPlayer.get();
        in.kTexts = t.Table();
        in.bShowCraftingComponents = bCrafting;
        const CSys_String s = ComposeTooltipBody(in, dwClock);
        // An empty body may come back with a null pointer, and building a std::wstring from null
        // is undefined, so null becomes the empty string.
        return s.Get() ? s.Get() : L"";
    }
};

// Mark 1 is the place where the drawing pass puts a separator line. The trailing blank matters
// because the expected bodies are joined from such pieces and compared character by character.
const wchar_t* const kSep = L"<mark:1> <newline> ";

// Builds the expected bonus block for one damage kind. p needs seven values in the order of f. A
// positive value gets the green colour and an explicit plus, and others get red with the sign that
// to_wstring writes: 10 gives "+10%" and -20 gives "-20%".
std::wstring Bonuses(const wchar_t* lpKind, const int* p)
{
    static const wchar_t* const f[7] = {L"animals", L"elementals", L"reptiles", L"arachnids", L"ancientbeasts",
                                        L"insects", L"undead"};
    std::wstring s = std::wstring(L" <newline> <color:#FF80FF80>") + lpKind + L"_damage_bonuses<reset> <newline> ";
    for (int i = 0; i < 7; ++i)
    {
        s += std::wstring(L"<color:#FFAAAAAA><mark:0>__effect_modifydamagevs") + f[i] + L": " +
             (p[i] > 0 ? L"<color:#FF40FF40>+" : L"<color:#FFFF4040>") + std::to_wstring(p[i]) +
             L"%<reset> <newline> ";
    }
    return s + L" <newline> ";
}
// One row per damage kind, in the order of the names in Bonuses. Index 3 is arachnids, for
// instance, so slashing gains 10 against them while piercing loses 30.
const int kSlashing[7] = {-10, -20, -10, 10, -10, 10, -10};
const int kBashing[7] = {-10, 20, -10, 10, -10, 10, 20};
const int kPiercing[7] = {20, -20, 20, -30, 20, -30, -10};

// 1 when nothing but blanks and "<reset>" follows the last "<newline>".
int EndsWithClosedLine(const std::wstring& s)
{
    // An empty body has no line left open, so it passes. A body with text but no "<newline>" at
    // all fails below.
    if (s.empty())
        return 1;
    const size_t n = s.rfind(L"<newline>");
    if (n == std::wstring::npos)
        return 0;
    // 9 is the length of "<newline>", so kRest starts right after the last one.
    std::wstring kRest = s.substr(n + 9);
    // Removes each "<reset>", 7 characters long, until none is left. A spell body that ends in
    // "<newline>  <reset> " thus leaves blanks and counts as closed.
    for (size_t p; (p = kRest.find(L"<reset>")) != std::wstring::npos;)
        kRest.erase(p, 7);
    return kRest.find_first_not_of(L' ') == std::wstring::npos;
}
} // namespace

TEST(ItemTooltipMarkup, WeaponsShowSlotClassDamageSharesBonusesAndRequirements)
{
    const CKeyTexts t;
    // A one-handed sword 7-7 with a material of damage 10: shares 7-10.
    CCase a(7);
    // Equal minimum and maximum are written as the single number 7 in the base share. With the
    // craft share of 7-10 the total becomes 7 + 7 = 14 to 7 + 10 = 17, which is the "14-17" in
    // kHead.
    a.kItem.wMinDamage = a.kItem.wMaxDamage = 7;
    a.kItem.dwDurability = 35;
    a.kItem.wLevel = 5;
    // Requirement 0 is the minimum level. The player's level 0 counts as 1, so the unmet
    // requirement is written as "1/3", current value before needed value.
    a.kItem.dwRequirements[0] = 3;
    // Money splits at 100 copper to a silver and 100 silver to a gold: 12345 / 10000 = 1 gold, the
    // remaining 2345 / 100 = 23 silver, and 45 copper are left.
    a.kItem.dwGold = 12345;
    a.kVariation.fWeight = 2.5f;
    a.lpRacial.reset(new CDataBase_ItemTemplate_RacialMaterial);
    a.lpRacial->iValues[CDataBase_ItemTemplate_Modifier::Value_Damage] = 10;
    const std::wstring kHead = L"equipslot: <color:#FFFF8040>primaryhand<reset> <newline> "
                               L"durability_title: <color:#FFFF8040>35%<reset> <newline> "
                               L"itemtype: <color:#FFFF8040>onehandedswords<reset> <newline> "
                               L"damagetype: <color:#FFFF8040>slashing<reset> <newline> "
                               L"level: <color:#FFFF8040>5<reset> <newline> "
                               L"damage: <color:#FFFF8040>14-17 (damage_base 7 + damage_craft 7-10)<reset> <newline> ";
    const std::wstring kTail = std::wstring(kSep) + L"<color:#FF80FF80>criticaldamage50percent<reset> <newline> " + kSep;
    const std::wstring kRest = L"weight: <color:#FFFF8040>2.5 weight_units<reset> <newline> "
                               L"money_cost: <color:#FFFF8040>1 money_goldcoins 23 money_silvercoins 45 "
                               L"money_coppercoins<reset> <newline> ";
    // The whole body is compared, so the order of the sections is tested along with their texts:
    // head, bonuses, critical damage, requirements, then weight and price.
    EXPECT_EQ(a.Body(t, 249), kHead + Bonuses(L"slashing", kSlashing) + kTail +
                                  L"<color:#FFFF9090>required_min_level <color:#FFFF0000>1/3<reset> <newline> " + kSep +
                                  kRest)
        << "a level-0 player counts as 1; at 249 ms the bright red";
    // The clock alone differs between the two calls, so the changed colour can only come from the
    // blink phase, whose border lies between 249 and 250.
    EXPECT_NE(a.Body(t, 250).find(L"<color:#FF400000>1/3<reset>"), std::wstring::npos) << "250 ms: the dark red";

    // Staff and bow; damage 0-0 and 0-5; a level requirement of 0 met as 1.
    CCase s(15);
    // The minimum stays 0, and the line still appears as "0-5", because one non-zero bound is
    // enough. The bow below has both at 0 and gets no line.
    s.kItem.wMaxDamage = 5;
    s.kItem.dwRequirements[0] = 0;
    // With level 4 against a requirement counted as 1 the condition is met, so the line shows just
    // the needed number in green instead of the "current/needed" pair.
    s.lpPlayer->iLevel = 4;
    // The durability, weight and price are left at their defaults here. The body shows 100% for
    // the first and has no line for the other two.
    EXPECT_EQ(s.Body(t), std::wstring(L"equipslot: <color:#FFFF8040>primaryhand<reset> <newline> "
                                      L"durability_title: <color:#FFFF8040>100%<reset> <newline> "
                                      L"itemtype: <color:#FFFF8040>staves<reset> <newline> "
                                      L"damagetype: <color:#FFFF8040>bashing<reset> <newline> "
                                      L"damage: <color:#FFFF8040>0-5<reset> <newline> ") +
                             Bonuses(L"bashing", kBashing) + kSep +
                             L"<color:#FF80FF80>criticaldamage100percent<reset> <newline> " + kSep +
                             L"<color:#FFFF9090>required_min_level <color:#FF40FF40>1<reset> <newline> ");
    CCase b(14);
    const std::wstring kBow = b.Body(t);
    // The bow's body is searched piece by piece, since the order of the sections is already fixed
    // by the two full comparisons above.
    EXPECT_EQ(kBow.find(L"damage: "), std::wstring::npos) << "damage 0-0 writes no line";
    EXPECT_NE(kBow.find(Bonuses(L"piercing", kPiercing)), std::wstring::npos);
    EXPECT_NE(kBow.find(L"criticaldamage50percent"), std::wstring::npos);
}

TEST(ItemTooltipMarkup, ConditionTemplatesAndSetsFollowTheirRules)
{
    const CKeyTexts t;
    // Durability 0: the warning without a reset before it, then an empty line.
    CCase h(0);
    // At 0 the percentage stays in its orange colour and the blinking warning follows in the same
    // line, so one "<reset>" closes both.
    h.kItem.dwDurability = 0;
    h.kItem.wArmor = 4;
    EXPECT_EQ(h.Body(t), std::wstring(L"equipslot: <color:#FFFF8040>head<reset> <newline> "
                                      L"durability_title: <color:#FFFF8040>0% "
                                      L"<blink:on><color:#FFFF0000>durability_warning<reset> <newline>  <newline> "
                                      L"armor: <color:#FFFF8040>4<reset> <newline> ") +
                             kSep);

    // Unidentified with special and set: neither section, the green line,
    // the armour plain.
    CCase u(3);
    // The flag has to suppress the special and set sections even though both templates are present
    // and have non-zero values. The next part reuses the same item with the flag cleared, so the
    // difference comes from identification.
    u.kItem.dwFlags = CDataBase_ItemInstance::Flag_NotIdentified;
    u.kItem.wArmor = 6;
    u.lpSpecial.reset(new CDataBase_ItemTemplate_Special);
    // Value 0 is the armour bonus. It is withheld while the item is unidentified and appears as
    // "+9" in the next body.
    u.lpSpecial->iValues[0] = 9;
    u.lpSet.reset(new CDataBase_ItemTemplate_Set);
    u.lpSet->iValues[0] = 2;
    EXPECT_EQ(u.Body(t), std::wstring(L"equipslot: <color:#FFFF8040>chest<reset> <newline> "
                                      L"durability_title: <color:#FFFF8040>100%<reset> <newline> "
                                      L"armor: <color:#FFFF8040>6<reset> <newline> ") +
                             kSep + L"<blink:on><color:#FF40FF40>not_identified<reset> <newline> " + kSep);

    // Identified: special values (no relics: times 1), cost with "%"; a set
    // without bonuses writes no separator before the weight.
    u.kItem.dwFlags = 0;
    // Clearing the flag above makes the special section appear. Signs are written out in both
    // directions, so -3 reads "-3" and 20 reads "+20". The cost line has its "%" after the reset,
    // outside the blue colour.
    u.lpSpecial->iValues[CDataBase_ItemTemplate_Modifier::Value_Weight] = -3;
    u.lpSpecial->iValues[CDataBase_ItemTemplate_Modifier::Value_Cost] = 20;
    // The speed value is set on purpose and has no line in the expected body below.
    u.lpSpecial->iValues[CDataBase_ItemTemplate_Modifier::Value_Speed] = 7;
    // The "damage versus" values form a run that starts at Value_DamageVs, and offset 7 in it is
    // the undead entry named in the expected line.
    u.lpSpecial->iValues[CDataBase_ItemTemplate_Modifier::Value_DamageVs + 7] = 4;
    // Without a non-zero value the set still writes its title and its bonuses heading, but nothing
    // beneath them, and the weight follows at once.
    u.lpSet->iValues[0] = 0;
    // The threshold applies to the stored weight and not to the printed text: 0.0002 is shown
    // although it rounds to "0.0", while 0.0001 below gives no line.
    u.kVariation.fWeight = 0.0002f;
    EXPECT_EQ(u.Body(t), std::wstring(L"equipslot: <color:#FFFF8040>chest<reset> <newline> "
                                      L"durability_title: <color:#FFFF8040>100%<reset> <newline> "
                                      L"armor: <color:#FFFF8040>6<reset> <newline> "
                                      L"armor: <color:#FF8080FF>+9<reset> <newline> "
                                      L"weight: <color:#FF8080FF>-3<reset> <newline> "
                                      L"money_cost: <color:#FF8080FF>+20<reset>% <newline> "
                                      L"damage: <color:#FF8080FF>+4 item_tooltip\\vs_undead<reset> <newline> ") +
                             kSep + L"<color:#FF80FF80>set_item\\common_title<reset> <newline> "
                                    L" <newline> <color:#FF80FF80>set_item\\bonuses<reset> <newline> "
                                    L"weight: <color:#FFFF8040>0.0 weight_units<reset> <newline> ");
    u.kVariation.fWeight = 0.0001f;
    EXPECT_EQ(u.Body(t).find(L"weight_units"), std::wstring::npos) << "0.0001 writes no weight";
}

TEST(ItemTooltipMarkup, UseCursesEffectsCraftingAndMoney)
{
    const CKeyTexts t;
    CCase p(22);
    // This replaces UsableByAll, so every group that is not named gets its own line. With the male
    // flag alone that makes four: female, human, elf and danian.
    p.kVariation.dwFlags = CVariation::Flag_Usable | CVariation::Flag_DestroyedWhenUsed | CVariation::Flag_UsableByMale;
    p.kVariation.dwRequiredFaith = 12;
    // A group other than 0xFFFFFFFF is what the fuzz below also uses for an item with a cooldown.
    // fCooldownTime then fills "cd %.1f", so 2.5 reads "cd 2.5".
    p.kVariation.dwCooldownGroup = 1;
    p.kVariation.fCooldownTime = 2.5f;
    // Function 5 takes its number from argument 1, not argument 0, and produces the "bags 70"
    // line.
    p.kVariation.dwFunction = 5;
    p.kVariation.dwFunctionArguments[1] = 70;
    p.kItem.dwFlags = CDataBase_ItemInstance::Flag_ItemCursed;
    p.kItem.dwCurseType = 7;
    p.kItem.dwGold = 345;
    CDataBase_Effect* e = new CDataBase_Effect;
    wcscpy(e->szName, L"potion_effect");
    // The first field is the effect type and the second its value. Type 0 prints a signed value
    // per second, type 2 a signed value, and type 35 its name without the value. Type 39 is
    // skipped without ending the list.
    e->kSubEffects[0] = {0, 5, 0, 0};
    e->kSubEffects[1] = {2, -2, 0, 0};
    e->kSubEffects[2] = {35, 1, 0, 0};
    e->kSubEffects[3] = {39, 1, 0, 0};
    // The duration is written once after all sub-effects of the effect, so it follows the stunned
    // line as "lasts 30.0".
    e->fTime = 30.0f;
    p.kVariation.kEffects.Add(e);
    const std::wstring kBody = p.Body(t);
    // The two separators in a row belong to the expected text: one closes the curse section and
    // the next one the section after it, which has no lines here.
    EXPECT_EQ(kBody, std::wstring(L"<blink:on><color:#FFFF0000> curse_description <color:#FFFF0000> <reset> <newline> ") +
                         kSep + kSep + L"<color:#FF40FF40>usability_canbeused<reset><color:#FF40FF40> "
                                L"usability_canbeused_rightclicktouse<reset> <newline> "
                                L"<color:#FF40FF40>bags 70 <newline> "
                                L"<blink:on><color:#FFFF4040>faith 12<reset> <newline> "
                                L"<blink:on><color:#FFFF4040>destroyedonuse<reset> <newline> "
                                L"<color:#FF40FF40>cd 2.5<reset> <newline> "
                                L" <newline> <color:#FFA0FFA0>potion_effect<reset> <newline> "
                                L"<color:#FF40FF40>_effect_regeneratehealth +5 effect_sec<reset> <newline> "
                                L"<color:#FF40FF40>_effect_modifystrength -2<reset> <newline> "
                                L"<color:#FF40FF40>_effect_stunned<reset> <newline> "
                                L"<color:#FF40FF40>_lasts 30.0<reset> <newline> " +
                         kSep +
                         L"<blink:on><color:#FFFF4040>usability_notbyfemale<reset> <newline> "
                         L"<blink:on><color:#FFFF4040>usability_notbyhuman<reset> <newline> "
                         L"<blink:on><color:#FFFF4040>usability_notbyelf<reset> <newline> "
                         L"<blink:on><color:#FFFF4040>usability_notbydanian<reset> <newline> " +
                         kSep + L"money_cost: <color:#FFFF8040>3 money_silvercoins 45 money_coppercoins<reset> <newline> ")
        << "curse type 7 has no name or addition; sub-effect 39 no line";

    // Money 45 and 0; crafting components hidden when the setting is 0 and
    // the item is no recipe; a component outside the rules is skipped.
    CCase m(20);
    m.kItem.dwGold = 45;
    // Gold and silver are left out when they are zero, so 45 shows copper alone, as 345 above
    // showed silver and copper without gold.
    EXPECT_EQ(m.Body(t), std::wstring(kSep) + L"money_cost: <color:#FFFF8040>45 money_coppercoins<reset> <newline> ");
    m.kItem.dwGold = 0;
    // A body without any section is empty, without even a separator. The crafting checks below
    // start from this state, so whatever they find comes from the crafting part.
    EXPECT_EQ(m.Body(t), L"");
    auto* q = new CDataBase_ItemCategory::CRequiresForCreation;
    // This case has no world, so the component cannot be resolved. Its heading and the empty line
    // after it remain, and no component line stands between them.
    q->wItemType = 40;
    q->wItemVariation = 0;
    q->wNumItems = 2;
    m.kVariation.kCreationRequirements.Add(q);
    m.kVariation.dwCreationSkill = 21;
    // A required level of 0 is shown as 1, like the level requirement of the staff. The player's
    // skill of 0 still meets it, hence the green colour.
    m.kVariation.dwCreationSkillLevel = 0;
    m.bCrafting = 0;
    EXPECT_EQ(m.Body(t), L"");
    m.bCrafting = 1;
    // A skill's mark is 200 plus its index, so skill 21 gives mark 221. The drawing pass finds the
    // icon to draw through that number.
    EXPECT_EQ(m.Body(t), std::wstring(kSep) + L"craftingitems <newline>  <newline> craftingskills <newline> "
                         L"<color:#FFAAAAAA><mark:221>_____<offsety:14>cooking (<color:#FF00FF00>1<color:#FFAAAAAA>)"
                         L"<reset> <newline> <newline> ");
    // 37 is the first index past the valid skills. The heading stays and the line is dropped.
    m.kVariation.dwCreationSkill = 37;
    EXPECT_EQ(m.Body(t), std::wstring(kSep) + L"craftingitems <newline>  <newline> craftingskills <newline> ")
        << "a skill of 37 or more writes no line";
}

TEST(ItemTooltipMarkup, LevelAndSetSlotTables)
{
    struct SLevel
    {
        unsigned long dwCategory, dwLevel;
        int bShown;
    };
    // The rows sit at the edges of the ranges: categories 4 and 7 show a level while 5 and 6
    // between them do not, and 18 does while 19 does not. The last row has a category that shows
    // its level, but level 0 hides it.
    for (const SLevel& k : {SLevel{0, 3, 1}, SLevel{4, 3, 1}, SLevel{5, 3, 0}, SLevel{6, 3, 0}, SLevel{7, 3, 1},
                            SLevel{18, 3, 1}, SLevel{19, 3, 0}, SLevel{30, 3, 0}, SLevel{3, 0, 0}})
    {
        CDataBase_ItemInstance i;
        i.wItemTemplate = static_cast<unsigned short>(k.dwCategory);
        i.wLevel = static_cast<unsigned short>(k.dwLevel);
        EXPECT_EQ(CScene_ItemTooltip::_ShowsItemLevel(&i), k.bShown) << k.dwCategory << " level " << k.dwLevel;
    }
    // A null item is an allowed argument and means that no level is shown.
    EXPECT_EQ(CScene_ItemTooltip::_ShowsItemLevel(nullptr), 0);
    struct SSlot
    {
        std::vector<unsigned long> kBits;
        unsigned long dwSlot;
    };
    // With several bits set, one slot has to win. Bits 18 and 0 give the secondary hand rather
    // than the head, so the lower bit does not take precedence. Bits without a slot text, as well
    // as an empty set, give NumTexts, which is no valid index.
    const SSlot kSlots[] = {{{}, NumTexts},          {{0}, T_Head},          {{0, 6}, T_Neck},
                            {{18, 0}, T_SecondaryHand}, {{3, 12}, T_PrimaryHand}, {{17}, T_PrimaryHand},
                            {{5, 2}, T_Finger},     {{19, 30}, NumTexts}};
    for (const SSlot& k : kSlots)
    {
        CDataBase_ItemTemplate_Set s;
        // Bits are set in the order listed. The rows {0, 6} and {18, 0} list them in opposite
        // orders, so a result that depended on the order of setting would show up.
        for (unsigned long b : k.kBits)
            s.kAppliesTo.SetBit(b, 1);
        EXPECT_EQ(GetSetComponentSlot(s), k.dwSlot) << k.kBits.size();
    }
}

TEST(ItemTooltipMarkup, BadFormatTextsAndOverlongLinesStayBounded)
{
    CKeyTexts t;
    CCase c(7);
    c.kItem.dwCriticalChance = 15;
    // None of these fits the one number the line supplies: a wrong type, a forbidden conversion,
    // too many conversions, none at all, and a cut-off colour tag. The composer must not hand them
    // to the formatter and writes the text itself instead.
    for (const wchar_t* lpBad : {L"crit %s", L"crit %n", L"crit %d %d %d %d %d", L"crit", L"<color:#FF00 crit"})
    {
        t.kTexts[T_CriticalIncrease] = lpBad;
        const std::wstring s = c.Body(t);
        // The surrounding colour and the closing reset and newline must still be there, so one bad
        // text cannot spoil the markup of the lines that follow.
        EXPECT_NE(s.find(std::wstring(L"<color:#FFFFFF80>") + lpBad + L"<reset> <newline> "), std::wstring::npos)
            << "shown literally: " << std::string(lpBad, lpBad + wcslen(lpBad));
    }
    // A valid format put back into the same table works again at once, and "%%" comes out as a
    // single percent sign.
    t.kTexts[T_CriticalIncrease] = L"crit %d%%";
    EXPECT_NE(c.Body(t).find(L"crit 15%"), std::wstring::npos);
    // A label of 2,030 characters: its line passes 2,047 characters inside
    // the colour tag, so it ends before that tag; the body still ends with
    // a closed line.
    const std::wstring kLong(2030, L'x');
    t.kTexts[T_EquipSlot] = kLong.c_str();
    const std::wstring s = c.Body(t);
    // The label and ": " make 2,032 characters, and the 17 of "<color:#FFFF8040>" would bring the
    // line to 2,049. The cut therefore falls before the tag, and " <newline> " adds 11, giving the
    // 2,043 characters compared here.
    EXPECT_EQ(s.compare(0, 2043, kLong + L":  <newline> "), 0);
    EXPECT_TRUE(EndsWithClosedLine(s));
}

TEST(ItemTooltipMarkup, FuzzedRecordsComposeClosedBodies)
{
    // Seeded records with random flags, categories 0-40, templates, set
    // parts, crafting skills 0-255, components beyond their category, spell
    // pairs, effect types and long names: composition never fails and every
    // body ends with a closed line.
    const CKeyTexts t;
    // The fixed seed gives the same sequence on each run, so a failing case number can be run
    // again. Inserting or removing a draw shifts all later values and so changes the cases that
    // follow.
    std::mt19937 r(96);
    // Returns a value from 0 to n - 1. n must not be 0, since the remainder would then be
    // undefined.
    const auto U = [&](unsigned long n) { return static_cast<unsigned long>(r() % n); };
    for (int iCase = 0; iCase < 20000; ++iCase)
    {
        CCase c(U(41));
        CDataBase_ItemInstance& i = c.kItem;
        i.dwFlags = U(32);
        i.wLevel = static_cast<unsigned short>(U(40));
        i.wArmor = static_cast<unsigned short>(U(3) ? 0 : U(500));
        i.wDefense = static_cast<unsigned short>(U(3) ? 0 : U(500));
        // Minimum and maximum are drawn independently, so records with a minimum above the maximum
        // occur as well.
        i.wMinDamage = static_cast<unsigned short>(U(60));
        i.wMaxDamage = static_cast<unsigned short>(U(60));
        i.dwCriticalChance = U(4) ? 0 : U(100);
        i.dwDurability = U(101);
        i.dwMaxCharge = U(3) ? 0 : U(20);
        i.dwChargeFlags = U(8);
        // 0xFFFFFFFF marks an item without a relic index. The requirements and the cooldown group
        // below use the same value for "none".
        i.dwRelicIndex = U(2) ? 0xFFFFFFFF : U(50);
        i.dwCurseType = U(10);
        i.dwGold = U(2) ? U(1000000) : 0;
        for (unsigned long& q : i.dwRequirements)
            q = U(3) ? 0xFFFFFFFF : U(40);
        if (U(4) == 0)
        {
            wcscpy(i.kSpellData.szName, L"spell");
            i.kSpellData.wArea = static_cast<unsigned short>(U(4));
            // The links are cleared first, so a link skipped by the next loop holds zeros and not
            // its default. About half of the used links then point at category 33, where the runes
            // are, and the others at a random category.
            for (auto& l : i.kSpellData.kEffectLinks)
                l = {};
            for (auto& l : i.kSpellData.kEffectLinks)
                if (U(2))
                {
                    l.dwCategory = U(2) ? 33 : U(40);
                    l.dwVariation = U(40);
                }
        }
        CVariation& v = c.kVariation;
        v.dwFlags = U(128);
        v.dwFunction = U(8);
        v.dwRequiredFaith = U(3) ? 0 : U(50);
        v.dwCooldownGroup = U(2) ? 0xFFFFFFFF : 1;
        v.fCooldownTime = static_cast<float>(U(100)) / 7.0f;
        v.fWeight = static_cast<float>(U(100)) / 37.0f;
        // Draws well past the 37 skills, to test that neither the text lookup nor the player's
        // skill array is read with such an index.
        v.dwCreationSkill = U(256);
        v.dwCreationSkillLevel = U(100);
        v.dwGuaranteedSpellLevel = U(4) ? 0 : U(19);
        // Descriptions of up to 2,999 characters go beyond the 2,047 a line may hold, so the cut
        // of overlong lines is tested together with random content.
        if (U(5) == 0)
            v.kDescription = std::wstring(U(3000), L'd').c_str();
        for (unsigned long k = U(4); k > 0; --k)
        {
            auto* q = new CDataBase_ItemCategory::CRequiresForCreation;
            q->wItemType = static_cast<unsigned short>(U(40));
            q->wItemVariation = static_cast<unsigned short>(U(1000));
            q->wNumItems = static_cast<unsigned short>(U(9));
            v.kCreationRequirements.Add(q);
        }
        for (unsigned long k = U(3); k > 0; --k)
        {
            auto* e = new CDataBase_Effect;
            // Types run up to 44 and thus past those that have a text. Values lie between -100 and
            // 99.
            for (auto& s : e->kSubEffects)
                s = {U(45), static_cast<int>(U(200)) - 100, 0, 0};
            e->fTime = static_cast<float>(U(100)) / 3.0f;
            v.kEffects.Add(e);
        }
        if (U(2))
            c.lpRacial.reset(new CDataBase_ItemTemplate_RacialMaterial);
        if (U(3) == 0)
            c.lpSpecial.reset(new CDataBase_ItemTemplate_Special);
        if (U(3) == 0)
            c.lpSet.reset(new CDataBase_ItemTemplate_Set);
        // Casting to the shared base lets one loop fill all three templates. A missing template
        // stays null through the cast and is skipped by the test of m in the loop condition.
        for (auto* m : {static_cast<CDataBase_ItemTemplate_Modifier*>(c.lpRacial.get()),
                        static_cast<CDataBase_ItemTemplate_Modifier*>(c.lpSpecial.get()),
                        static_cast<CDataBase_ItemTemplate_Modifier*>(c.lpSet.get())})
            for (int k = 0; m && k < 51; ++k)
                m->iValues[k] = U(3) ? 0 : static_cast<int>(U(40)) - 20;
        if (c.lpSet)
            for (unsigned long k = U(4); k > 0; --k)
                *c.lpSet->kSetComponents.Add() = U(100000);
        c.lpPlayer->iLevel = static_cast<int>(U(30));
        const std::wstring s = c.Body(t, U(1000));
        // Stops at the first failure, and the case number together with the fixed seed identifies
        // the record.
        ASSERT_TRUE(EndsWithClosedLine(s)) << "case " << iCase;
    }
}

// ---- On the in-game host --------------------------------------------------------

namespace
{
// The first variation of a category of the sample rules as an item, or an
// empty item.
CDataBase_ItemInstance ItemOf(CKyr_World* w, unsigned long dwCategory, unsigned long dwVariation = 0)
{
    CDataBase_ItemInstance i;
    // Both the category and the variation may be absent from the sample rules. The item then keeps
    // its defaults and counts as empty, which the callers test or expect.
    CDataBase_ItemCategory* c = w->GetRules()->GetBasicItemTemplate().Get(dwCategory);
    if (c && c->GetVariation(dwVariation))
    {
        i.wItemTemplate = static_cast<unsigned short>(dwCategory);
        i.wVariation = static_cast<unsigned short>(dwVariation);
        i.dwGold = 0;
    }
    return i;
}

// Returns the variation held by the rules, not a copy. A test that changes it has to put the old
// values back, because later layouts in the same run read the same object.
CVariation* VariationOf(CKyr_World* w, const CDataBase_ItemInstance& i)
{
    CDataBase_ItemCategory* c = w->GetRules()->GetBasicItemTemplate().Get(i.wItemTemplate);
    return c ? c->GetVariation(i.wVariation) : nullptr;
}

// The recorded quads near a place (within half a pixel) of that size.
int HasQuad(const std::vector<clienttest::SQuad>& q, float x, float y, float w, float h, float u = -1.0f)
{
    // Position and size must each lie within 0.6 pixels. A negative u leaves the texture out of
    // the comparison, and otherwise u must match to 0.0001, which tells one icon column of the
    // texture from another.
    for (const clienttest::SQuad& k : q)
        if (std::fabs(k.x - x) < 0.6f && std::fabs(k.y - y) < 0.6f && std::fabs(k.w - w) < 0.6f &&
            std::fabs(k.h - h) < 0.6f && (u < 0.0f || std::fabs(k.u - u) < 1e-4f))
            return 1;
    return 0;
}

// The position of the first mark of that number in the body, or 0.
int MarkAt(CScene_ItemTooltip& t, unsigned long dwWanted, float& mx, float& my)
{
    // mx and my are passed to GetMark for each mark examined, so they are meaningful only when the
    // result is 1. They are relative to the body text, and callers add the text's origin and the
    // offset of the drawn part.
    for (unsigned long i = 0; i < t.GetBodyText()->GetNumMarks(); ++i)
    {
        unsigned long id = 0;
        if (t.GetBodyText()->GetMark(i, id, mx, my) && id == dwWanted)
            return 1;
    }
    return 0;
}
} // namespace

TEST(ItemTooltipLayout, HeightsWidthsAndMeasureAgainstDraw)
{
    RunInGame([](CInGame& k) {
        CScene_ItemTooltip& t = *k.g->GetItemTooltip();
        CKyr_World* w = k.World();
        CDataBase_CreatureData* p = k.Data();
        // Every text of the table has its English text.
        int iMissing = 0;
        for (unsigned long j = 0; j < NumTexts; ++j)
        {
            const std::wstring kKey = std::wstring(KeyPrefix()) + GetTextKey(j);
            const CSys_String* lpText = k.g->GetGuiRenderer()->GetLanguage()->GetText(kKey.c_str());
            // A missing text shows up as a null pointer, a null string or a text that starts with
            // "~". The check does not stop at the first one, so one run lists all missing keys.
            const int bMissing = !lpText || !lpText->Get() || lpText->Get()[0] == L'~';
            iMissing += bMissing;
            EXPECT_FALSE(bMissing) << std::string(kKey.begin(), kKey.end());
        }
        EXPECT_EQ(iMissing, 0);
        // Nothing to resolve: 0 and the rectangle untouched.
        CDataBase_ItemInstance kNone;
        TRectangle<float> r(10.0f, 20.0f, 400.0f, 7.0f);
        // The fourth argument chooses the pass: 0 measures, 1 also draws. Even the drawing pass
        // must leave the rectangle alone when it fails, which the odd starting height of 7 makes
        // visible.
        EXPECT_EQ(t.LayoutTooltip(r, &kNone, w, 1, p), Res_Error);
        EXPECT_EQ(r.height, 7.0f);

        // A valuable without price, weight or description: the minimum 90.
        CDataBase_ItemInstance i = ItemOf(w, 20);
        CVariation* v = VariationOf(w, i);
        ASSERT_NE(v, nullptr);
        // The variation belongs to the rules, so the weight and description are saved here and
        // restored after the check. Both must be gone for the body to be empty and the minimum
        // height to apply.
        const float fWeight = v->fWeight;
        v->fWeight = 0.0f;
        const CSys_String kDescription = v->kDescription;
        v->kDescription = L"";
        EXPECT_EQ(t.LayoutTooltip(r, &i, w, 0, p), Res_Ok);
        EXPECT_EQ(r.height, 90.0f);
        v->fWeight = fWeight;
        v->kDescription = kDescription;
        for (float fWidth : {400.0f, 500.0f})
        {
            TRectangle<float> q(0.0f, 0.0f, fWidth, 0.0f);
            t.LayoutTooltip(q, &i, w, 0, p);
            // The title is 120 and the body 100 pixels narrower than the box. At 400 that gives
            // 280 and 300, at 500 it gives 380 and 400.
            EXPECT_EQ(t.GetTitleText()->GetRect().width, fWidth - 120.0f);
            EXPECT_EQ(t.GetBodyText()->GetRect().width, fWidth - 100.0f);
        }
        // Measure and draw give the same height for every first variation.
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        int n = 0;
        for (unsigned long c = 0; c < 37; ++c)
        {
            CDataBase_ItemInstance j = ItemOf(w, c);
            if (j.IsEmpty())
                continue;
            // Both rectangles start out equal with height 0, so any difference afterwards comes
            // from the pass. Category 30, the spells, uses the wider box.
            TRectangle<float> a(30.0f, 40.0f, c == 30 ? 500.0f : 400.0f, 0.0f), b = a;
            EXPECT_EQ(t.LayoutTooltip(a, &j, w, 0, p), Res_Ok);
            EXPECT_EQ(t.LayoutTooltip(b, &j, w, 1, p), Res_Ok);
            EXPECT_EQ(a.height, b.height) << "category " << c;
            EXPECT_GE(a.height, 90.0f);
            // The drawing pass leaves its quads in the sprite renderer. Clearing them keeps them
            // from piling up over the categories.
            lpSR->Clear();
            ++n;
        }
        // Categories without a first variation are skipped, so this makes sure that the loop
        // compared something at all.
        EXPECT_GT(n, 5);
    });
}

TEST(ItemTooltipLayout, MarksDrawSeparatorsSkillIconsAndNoEmptyChargeBar)
{
    RunInGame([](CInGame& k) {
        CScene_ItemTooltip& t = *k.g->GetItemTooltip();
        CKyr_World* w = k.World();
        CDataBase_CreatureData* p = k.Data();
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        CDataBase_ItemInstance i = ItemOf(w, 7);
        CVariation* v = VariationOf(w, i);
        ASSERT_NE(v, nullptr);
        i.wMinDamage = 3;
        i.wMaxDamage = 9;
        // A component of the same item and a crafting skill.
        auto* q = new CDataBase_ItemCategory::CRequiresForCreation;
        q->wItemType = 7;
        q->wItemVariation = 0;
        q->wNumItems = 1;
        // The component is added to the variation of the rules and stays there until it is removed
        // by address below. It refers to category 7 itself, so its icon is sure to resolve.
        v->kCreationRequirements.Add(q);
        const unsigned long dwSkill = v->dwCreationSkill;
        CScene_ItemTooltip::TextureRef hItems;
        k.lpSystem->GetGraphics()->GetTextureManager()->CreateResource(hItems, L">textures\\kyr\\items.dds", 0, 3);
        CGraphics_Texture* lpItems = hItems;
        // Clears before drawing, so the recorded quads belong to one tooltip. The item is captured
        // by reference, and changes made to it before a call take effect.
        const auto Draw = [&](float x, float y) {
            lpSR->Clear();
            TRectangle<float> r(x, y, 400.0f, 0.0f);
            EXPECT_EQ(t.LayoutTooltip(r, &i, w, 1, p), Res_Ok);
            return r;
        };
        for (unsigned long s : {20ul, 21ul, 37ul})
        {
            v->dwCreationSkill = s;
            const TRectangle<float> r = Draw(50.0f, 60.0f);
            // The body starts below the title, so its position depends on the title's height. With
            // a title 20 pixels high, T is 32 and Y is 60 + 7 + 32 + 2 = 101, while X is fixed at
            // 125.
            const float T = t.GetTitleText()->GetRect().height + 12.0f;
            const float X = 50.0f + 75.0f, Y = 60.0f + 7.0f + T + 2.0f;
            const std::vector<clienttest::SQuad> kQuads = clienttest::Quads(*lpSR);
            float mx = 0.0f, my = 0.0f;
            ASSERT_TRUE(MarkAt(t, 1, mx, my));
            // The separator may consist of several quads. All quads one pixel high in its row are
            // joined into one span, and the start values guarantee that the first match replaces
            // both ends.
            float fLeft = 1e9f, fRight = -1e9f;
            for (const clienttest::SQuad& c : kQuads)
                if (std::fabs(c.y - (Y + 12.0f + my)) < 0.6f && std::fabs(c.h - 1.0f) < 0.6f)
                {
                    fLeft = std::min(fLeft, c.x);
                    fRight = std::max(fRight, c.x + c.w);
                }
            EXPECT_NEAR(fLeft, X + 8.0f + mx, 0.6f) << "the separator 12 pixels under its mark";
            EXPECT_NEAR(fRight - fLeft, 280.0f, 0.6f);
            EXPECT_TRUE(HasQuad(kQuads, 50.0f + 78.0f, 60.0f + 17.0f, 1.0f, 32.0f)) << "the divider's top";
            EXPECT_TRUE(HasQuad(kQuads, 50.0f + 9.0f, 60.0f + 12.0f, 64.0f, 64.0f)) << "the large icon";
            // Component marks start at 100, so the first component has mark 100.
            ASSERT_TRUE(MarkAt(t, 100, mx, my));
            EXPECT_TRUE(HasQuad(kQuads, X + 13.0f + mx, Y + 12.0f + my, 32.0f, 32.0f)) << "the component's icon";
            const int bSkillMark = MarkAt(t, 200 + s, mx, my);
            EXPECT_EQ(bSkillMark, s < 37 ? 1 : 0);
            // The texture width is needed to turn an icon number into a coordinate, so the check
            // is left out when the texture is not available. Icon 932 lies in column 932 % 32 = 4,
            // so its u is 4 * 64 = 256 divided by the texture's width.
            if (bSkillMark && lpItems && lpItems->GetWidth())
                EXPECT_TRUE(HasQuad(kQuads, X + 13.0f + mx, Y + 12.0f + my, 32.0f, 32.0f,
                                    (932 % 32) * 64.0f / lpItems->GetWidth()))
                    << "skills 20 and 21 share icon 932";
            EXPECT_GT(r.height, 90.0f);
        }
        // Restores the skill and takes the component out again, so the charge bar check below and
        // later layouts see the unchanged rules.
        v->dwCreationSkill = dwSkill;
        v->kCreationRequirements.DeleteByAddress(q);

        // A language text carrying mark 5: a bar only with a maximum charge.
        CSys_String* lpSlot = k.g->GetGuiRenderer()->GetLanguage()->GetText(L"game\\game_ex\\itemtooltip_equipslot");
        // GetText gives the address of the string the game itself uses, so the new text reaches
        // the tooltip directly. The copy is needed to restore it after the loop.
        const CSys_String kOld = *lpSlot;
        *lpSlot = L"Worn on<mark:5>";
        for (unsigned long dwMax : {0ul, 10ul})
        {
            i.dwMaxCharge = dwMax;
            Draw(50.0f, 60.0f);
            const float X = 125.0f, Y = 67.0f + t.GetTitleText()->GetRect().height + 12.0f + 2.0f;
            float mx = 0.0f, my = 0.0f;
            ASSERT_TRUE(MarkAt(t, 5, mx, my));
            int bBar = 0;
            // The bar is recognised by its top left corner alone, 28 to the right of and 11 below
            // the mark. Its size is left open, since the filled and the empty part may be separate
            // quads.
            for (const clienttest::SQuad& c : clienttest::Quads(*lpSR))
                bBar |= std::fabs(c.x - (X + 28.0f + mx)) < 0.6f && std::fabs(c.y - (Y + 11.0f + my)) < 0.6f;
            EXPECT_EQ(bBar, dwMax ? 1 : 0) << "maximum charge " << dwMax;
        }
        *lpSlot = kOld;
        lpSR->Clear();
    });
}

TEST(ItemTooltipLayout, FuzzedItemsMeasureAndDrawOnTheHost)
{
    RunInGame([](CInGame& k) {
        CScene_ItemTooltip& t = *k.g->GetItemTooltip();
        CKyr_World* w = k.World();
        CDataBase_CreatureData* p = k.Data();
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        std::mt19937 r(9696);
        const auto U = [&](unsigned long n) { return static_cast<unsigned long>(r() % n); };
        for (int iCase = 0; iCase < 1500; ++iCase)
        {
            // Categories and variations may lie outside the sample rules, which gives an empty
            // item. Its fields are filled all the same, so the layout also meets records that it
            // has to refuse.
            CDataBase_ItemInstance i = ItemOf(w, U(41), U(4));
            i.dwFlags = U(32);
            i.wLevel = static_cast<unsigned short>(U(40));
            // 0xFFFF means no template. The other values may or may not exist in the rules.
            i.wRaceMaterialTemplate = static_cast<unsigned short>(U(2) ? 0xFFFF : U(20));
            i.wSpecialModifierTemplate = static_cast<unsigned short>(U(2) ? 0xFFFF : U(20));
            i.wSetModifierTemplate = static_cast<unsigned short>(U(2) ? 0xFFFF : U(20));
            i.dwMaxCharge = U(2) ? 0 : U(10);
            // Charge and maximum are drawn separately, so a charge above the maximum and a charge
            // without a maximum both occur.
            i.dwCharge = U(12);
            i.dwRelicIndex = U(2) ? 0xFFFFFFFF : U(30);
            i.dwNumTimesUsed = U(5000);
            i.dwGold = U(100000);
            if (U(2))
            {
                wcscpy(i.kSpellData.szName, L"spell");
                i.kSpellData.wArea = static_cast<unsigned short>(U(4));
                i.kSpellData.wIcon = static_cast<unsigned short>(U(2) ? 0xFFFF : U(1200));
                for (auto& l : i.kSpellData.kEffectLinks)
                {
                    l.dwCategory = U(2) ? 33 : U(40);
                    l.dwVariation = U(40);
                }
            }
            TRectangle<float> a(U(400), U(300), 400.0f, 0.0f), b = a;
            const Result r0 = t.LayoutTooltip(a, &i, w, 0, p);
            const Result r1 = t.LayoutTooltip(b, &i, w, 1, p);
            // Both passes must agree on whether the item can be shown. The heights are compared
            // after a success, since a failed layout leaves the rectangle as it was.
            ASSERT_EQ(r0, r1) << "case " << iCase;
            if (r0 == Res_Ok)
                ASSERT_EQ(a.height, b.height) << "case " << iCase;
            const CSys_String& s = t.GetBodyMarkup();
            // The markup may be a null string, which is taken as the empty body and passes.
            ASSERT_TRUE(EndsWithClosedLine(s.Get() ? s.Get() : L"")) << "case " << iCase;
            lpSR->Clear();
        }
    });
}

namespace
{
// One frame of just the tooltip on a black back buffer; its pixels.
std::vector<unsigned long> DrawAlone(CInGame& k, CDataBase_ItemInstance& i, TRectangle<float>& r, int* w, int* h)
{
    CGraphics_System* s = k.lpSystem->GetGraphics();
    CGraphics_SpriteRenderer* lpSR = s->GetSpriteRenderer();
    CScene_ItemTooltip& t = *k.g->GetItemTooltip();
    // The order matters: the back buffer is cleared to 0, quads already queued by the host are
    // dropped, the layout queues the tooltip's quads, and Render draws them within the scene.
    // Reading back comes after EndScene, when the frame is complete.
    EXPECT_EQ(s->Clear(0), Res_Ok);
    EXPECT_EQ(s->BeginScene(), Res_Ok);
    lpSR->Clear();
    EXPECT_EQ(t.LayoutTooltip(r, &i, k.World(), 1, k.Data()), Res_Ok);
    lpSR->Render();
    s->EndScene();
    std::vector<unsigned long> px = graphics_test::ReadBackBuffer(s->GetDevice(), w, h);
    lpSR->Clear();
    // When the variable names a file, the frame is also written there as a binary PPM image. Each
    // call opens the file anew, so it holds the last frame drawn. The pixels have red in bits
    // 16-23, hence the shifts below.
    if (const char* lpDump = std::getenv("KYR_TOOLTIP_DUMP"))
    {
        FILE* f = std::fopen(lpDump, "wb");
        if (f)
        {
            std::fprintf(f, "P6 %d %d 255\n", *w, *h);
            for (unsigned long c : px)
            {
                const unsigned char rgb[3] = {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                              static_cast<unsigned char>(c)};
                std::fwrite(rgb, 1, 3, f);
            }
            std::fclose(f);
        }
    }
    return px;
}
} // namespace

namespace
{
// Reference colours as 0xRRGGBB, compared through Near with a small tolerance, because blending
// and texture filtering can shift a channel slightly.
const unsigned long kFrame = 0x5070A0, kLine = 0xD0C8B0, kBullet = 0x107F10, kBarFill = 0x20C0E0,
                    kBarEmpty = 0x282828;

// Compares the three colour channels one by one and ignores the top byte. With the tolerance of
// 10, 0x5A70A0 still matches 0x5070A0, while 0x5B70A0 does not.
int Near(unsigned long a, unsigned long b, int iTolerance = 10)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) > iTolerance)
            return 0;
    return 1;
}

struct CPixels
{
    std::vector<unsigned long> px;
    int w = 0, h = 0;
    unsigned long At(float x, float y) const
    {
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        // Rows are stored one after the other, so the index is iy * w + ix. The alpha byte is
        // masked off, which means the value for a place outside the frame, 0xFFFFFFFF, cannot
        // equal a real pixel.
        return ix >= 0 && iy >= 0 && ix < w && iy < h ? px[static_cast<size_t>(iy) * w + ix] & 0xFFFFFF : 0xFFFFFFFF;
    }
};
} // namespace

TEST(ItemTooltipLayout, WeaponAndSpellReadBack)
{
    RunInGame(
        [](CInGame& k) {
            CScene_ItemTooltip& t = *k.g->GetItemTooltip();
            CKyr_World* w = k.World();
            // A weapon with a material, a charge and a price.
            CDataBase_ItemInstance i = ItemOf(w, 7);
            i.wMinDamage = 3;
            i.wMaxDamage = 9;
            i.dwMaxCharge = 10;
            i.dwCharge = 5;
            i.dwChargeFlags = 1;
            i.wRaceMaterialTemplate = 0;
            TRectangle<float> r(40.0f, 30.0f, 400.0f, 0.0f);
            CPixels p;
            p.px = DrawAlone(k, i, r, &p.w, &p.h);
            ASSERT_GT(p.w, 0);
            // DrawAlone wrote the measured height back into r, so the sample points near the
            // bottom edge and at half height can be taken from it.
            const float x = r.x, y = r.y, H = r.height;
            const float X = x + 75.0f, Y = y + 7.0f + t.GetTitleText()->GetRect().height + 12.0f + 2.0f;
            EXPECT_TRUE(Near(p.At(x + 30.0f, y + H - 8.0f), kFrame)) << std::hex << p.At(x + 30.0f, y + H - 8.0f);
            EXPECT_TRUE(Near(p.At(x + 300.0f, y + H - 8.0f), kFrame));
            // The frame was cleared to 0, so an exact 0 three pixels beside the box shows that
            // nothing was drawn over its edge.
            EXPECT_EQ(p.At(x - 3.0f, y + H / 2.0f), 0u) << "nothing left of the box";
            // The icon cell is 64 pixels wide and starts at 9, 12 in the box, so adding 32 to both
            // samples its centre.
            const unsigned long dwIcon = p.At(x + 9.0f + 32.0f, y + 12.0f + 32.0f);
            EXPECT_FALSE(Near(dwIcon, kFrame)) << "the icon cell covers the frame";
            EXPECT_NE(dwIcon, 0u);
            EXPECT_TRUE(Near(p.At(x + 78.0f, y + H / 2.0f), kLine)) << "the divider";
            float mx = 0.0f, my = 0.0f;
            ASSERT_TRUE(MarkAt(t, 0, mx, my));
            // The extra 3 pixels move the sample inside the bullet, away from its blended edge.
            // The samples in the bars below are shifted for the same reason.
            EXPECT_TRUE(Near(p.At(X + 17.0f + mx + 3.0f, Y + 11.0f + my + 3.0f), kBullet)) << "a grey bullet";
            ASSERT_TRUE(MarkAt(t, 1, mx, my));
            EXPECT_TRUE(Near(p.At(X + 8.0f + mx + 140.0f, Y + 12.0f + my), kLine)) << "a separator";
            ASSERT_TRUE(MarkAt(t, 5, mx, my));
            // A charge of 5 out of 10 fills half of the bar, so the pixel 20 from its left end
            // must be filled and the one at 250 must be empty.
            EXPECT_TRUE(Near(p.At(X + 28.0f + mx + 20.0f, Y + 11.0f + my + 5.0f), kBarFill)) << "the charge's half";
            EXPECT_TRUE(Near(p.At(X + 28.0f + mx + 250.0f, Y + 11.0f + my + 5.0f), kBarEmpty));

            // A spell of the caster with three runes, cast 30 times.
            CDataBase_ItemInstance s = ItemOf(w, 30, 1);
            wcscpy(s.kSpellData.szName, L"Spell of the test");
            s.kSpellData.wArea = 0;
            s.kSpellData.kEffectLinks[0].dwCategory = s.kSpellData.kEffectLinks[1].dwCategory = 33;
            s.kSpellData.kEffectLinks[0].dwVariation = 0;
            s.kSpellData.kEffectLinks[1].dwVariation = 9;
            s.dwNumTimesUsed = 30;
            TRectangle<float> q(20.0f, 10.0f, 500.0f, 0.0f);
            p.px = DrawAlone(k, s, q, &p.w, &p.h);
            const float sX = q.x + 75.0f, sY = q.y + 7.0f + t.GetTitleText()->GetRect().height + 12.0f + 2.0f;
            ASSERT_TRUE(MarkAt(t, 6, mx, my));
            // GetSpellLevel returns the progress within the current level and the span of that
            // level through its two references. The span is checked first because the next step
            // divides by it.
            unsigned long dwProgress = 0, dwSpan = 0;
            CDataBase_Rules::GetSpellLevel(30, dwProgress, dwSpan);
            ASSERT_GT(dwSpan, 0u);
            // Multiplying by the float first avoids an integer division. A progress of 10 in a
            // span of 40 would fill 280 * 10 / 40 = 70 pixels.
            const float fFill = 280.0f * dwProgress / dwSpan;
            // The sample lies 3 pixels into the bar, so it is taken only when the filled part is
            // clearly wider than that.
            if (fFill > 8.0f)
                EXPECT_TRUE(Near(p.At(sX + 28.0f + mx + 3.0f, sY + 11.0f + my + 5.0f), kBarFill)) << "the level bar";
            EXPECT_TRUE(Near(p.At(sX + 28.0f + mx + 277.0f, sY + 11.0f + my + 5.0f), kBarEmpty));
            ASSERT_TRUE(MarkAt(t, 1, mx, my));
            EXPECT_TRUE(Near(p.At(sX + 8.0f + mx + 140.0f, sY + 12.0f + my), kLine));
            ASSERT_TRUE(MarkAt(t, 0, mx, my));
            EXPECT_TRUE(Near(p.At(sX + 17.0f + mx + 3.0f, sY + 11.0f + my + 3.0f), kBullet));
            EXPECT_TRUE(Near(p.At(q.x + 78.0f, q.y + q.height / 2.0f), kLine));
        },
        1, 1024, 768);
}

TEST(ItemTooltipLayout, RecipeAndRuneIcons)
{
    RunInGame([](CInGame& k) {
        CScene_ItemTooltip& t = *k.g->GetItemTooltip();
        CKyr_World* w = k.World();
        CDataBase_CreatureData* p = k.Data();
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        CScene_ItemTooltip::TextureRef hItems;
        k.lpSystem->GetGraphics()->GetTextureManager()->CreateResource(hItems, L">textures\\kyr\\items.dds", 0, 3);
        CGraphics_Texture* lpItems = hItems;
        ASSERT_TRUE(lpItems && lpItems->GetWidth() && lpItems->GetHeight());
        const float tw = static_cast<float>(lpItems->GetWidth()), th = static_cast<float>(lpItems->GetHeight());
        // Gives the left texture coordinate of an icon: 32 icons of 64 pixels stand in a row. Icon
        // 751 is in column 15, so its u is 960 / tw. The coordinate names the column and not the
        // row.
        const auto U = [&](unsigned long n) { return (n % 32) * 64.0f / tw; };
        (void)th;
        // A recipe: the scroll large, the made item's own icon at mark 300.
        CDataBase_ItemInstance i = ItemOf(w, 7);
        i.dwFlags = CDataBase_ItemInstance::Flag_Recipe;
        // The icon of the item itself, to be found in the body, while the large cell shows the
        // scroll 751. The assertion below makes sure the two numbers differ, since otherwise the
        // test could not tell them apart.
        const unsigned long dwOwn = w->GetRules()->GetItemIcon(i, 0);
        ASSERT_NE(dwOwn, 751u);
        lpSR->Clear();
        TRectangle<float> r(10.0f, 10.0f, 400.0f, 0.0f);
        ASSERT_EQ(t.LayoutTooltip(r, &i, w, 1, p), Res_Ok);
        std::vector<clienttest::SQuad> kQuads = clienttest::Quads(*lpSR);
        EXPECT_TRUE(HasQuad(kQuads, 19.0f, 22.0f, 64.0f, 64.0f, U(751)));
        float mx = 0.0f, my = 0.0f;
        ASSERT_TRUE(MarkAt(t, 300, mx, my));
        // The box stands at 10, 10, so X is 10 + 75 and the fixed part of Y is 10 + 7.
        const float X = 85.0f, Y = 17.0f + t.GetTitleText()->GetRect().height + 12.0f + 2.0f;
        EXPECT_TRUE(HasQuad(kQuads, X + 13.0f + mx, Y + 12.0f + my, 32.0f, 32.0f, U(dwOwn)));

        // Runes resolve as category 33, variation rune + 38: the sample's
        // spell runes, each with its own icon.
        CDataBase_ItemCategory* lpRunes = w->GetRules()->GetBasicItemTemplate().Get(33);
        ASSERT_NE(lpRunes, nullptr);
        // The highest rune used below is 26, which resolves to variation 26 + 38 = 64, so at least
        // 65 variations must exist.
        ASSERT_GE(lpRunes->GetNumVariations(), 65u);
        EXPECT_NE(lpRunes->GetVariation(38)->wIcon, lpRunes->GetVariation(38 + 9)->wIcon);
        CDataBase_ItemInstance s = ItemOf(w, 30, 1);
        wcscpy(s.kSpellData.szName, L"Spell of the test");
        s.kSpellData.wArea = 1;
        for (unsigned long j = 0; j < 3; ++j)
            s.kSpellData.kEffectLinks[j].dwCategory = 33;
        s.kSpellData.kEffectLinks[0].dwVariation = 0;
        s.kSpellData.kEffectLinks[1].dwVariation = 9;
        s.kSpellData.kEffectLinks[2].dwVariation = 26;
        lpSR->Clear();
        TRectangle<float> q(10.0f, 10.0f, 500.0f, 0.0f);
        ASSERT_EQ(t.LayoutTooltip(q, &s, w, 1, p), Res_Ok);
        kQuads = clienttest::Quads(*lpSR);
        const float sY = 17.0f + t.GetTitleText()->GetRect().height + 12.0f + 2.0f;
        for (unsigned long j = 0; j < 3; ++j)
        {
            const unsigned long dwRune = s.kSpellData.kEffectLinks[j].dwVariation;
            ASSERT_TRUE(MarkAt(t, 402 + j, mx, my)) << j;
            const unsigned long dwIcon = lpRunes->GetVariation(dwRune + 38)->wIcon;
            // Unlike the component icons, a rune's icon stands at a fixed distance from X and
            // takes just its height from the mark.
            EXPECT_TRUE(HasQuad(kQuads, X + 18.0f, sY + my - 2.0f, 32.0f, 32.0f, U(dwIcon)))
                << "rune " << dwRune << " at X + 18, 2 above its line";
        }
        EXPECT_NE(std::wstring(t.GetBodyMarkup().Get()).find(L"/s)"), std::wstring::npos) << "rune 26's second";
        lpSR->Clear();
    });
}

TEST(ItemTooltipMarkup, RulesBackedSectionsOnTheHost)
{
    RunInGame([](CInGame& k) {
        const CKeyTexts t;
        CKyr_World* w = k.World();
        // Relics 0 and 2 of index 1 multiply the special values by 1 and 3,
        // never weight and cost; the relic line names the relic's key.
        CCase r(5);
        r.lpWorld = w;
        r.kItem.dwRelicIndex = 1;
        r.lpSpecial.reset(new CDataBase_ItemTemplate_Special);
        r.lpSpecial->iValues[CDataBase_ItemTemplate_Modifier::Value_Armor] = 3;
        r.lpSpecial->iValues[CDataBase_ItemTemplate_Modifier::Value_Weight] = 2;
        r.lpSpecial->iValues[CDataBase_ItemTemplate_Modifier::Value_Cost] = 10;
        const std::wstring kNone = L"<color:#FFFFFF80>relic game\\items\\relics_1 0 <newline> "
                                   L"armor: <color:#FF8080FF>+3<reset> <newline> "
                                   L"weight: <color:#FF8080FF>+2<reset> <newline> "
                                   L"money_cost: <color:#FF8080FF>+10<reset>% <newline> ";
        // Without a relic the factor is 1, and the line still names the relic with the count 0.
        // The armour stays at its own +3.
        EXPECT_NE(r.Body(t).find(kNone), std::wstring::npos) << "no relic worn";
        for (unsigned long s : {16ul, 18ul})
            r.lpPlayer->kActiveItems[s] = ItemOf(w, 36, 1);
        // This relic is of another variation than the two in slots 16 and 18. It must not count,
        // so the line shows 2 and the armour is 3 * 3 = 9 rather than 12.
        r.lpPlayer->kActiveItems[17] = ItemOf(w, 36, 2);
        const std::wstring kTwo = L"<color:#FFFFFF80>relic game\\items\\relics_1 2 <newline> "
                                  L"armor: <color:#FF8080FF>+9<reset> <newline> "
                                  L"weight: <color:#FF8080FF>+2<reset> <newline> "
                                  L"money_cost: <color:#FF8080FF>+10<reset>% <newline> ";
        EXPECT_NE(r.Body(t).find(kTwo), std::wstring::npos) << "two relics of index 1 worn";

        // Spells of areas 0, 1 and 2 with runes 0, 9 and 26.
        CCase s(30);
        s.lpWorld = w;
        s.kItem.wVariation = 1;
        wcscpy(s.kItem.kSpellData.szName, L"Spell");
        const unsigned long kRunes[3] = {0, 9, 26};
        for (unsigned long j = 0; j < 3; ++j)
        {
            s.kItem.kSpellData.kEffectLinks[j].dwCategory = 33;
            s.kItem.kSpellData.kEffectLinks[j].dwVariation = kRunes[j];
        }
        for (unsigned short a : {0, 1, 2})
        {
            s.kItem.kSpellData.wArea = a;
            const std::wstring b = s.Body(t);
            const wchar_t* lpArea[3] = {L"spellspanel_tooltip_area_caster", L"spellspanel_tooltip_area_creature",
                                        L"spellspanel_tooltip_area_area"};
            // A result of 0 means that the body begins with exactly this text. An unused spell is
            // at level 1, so "currentlevel" is followed by level 1 and the check further down
            // expects level 2 under "nextlevel".
            EXPECT_EQ(b.find(std::wstring(L"<color:#FFAAAAAA>spellspanel_tooltip_areaofeffect: <color:#FFFFFFFF>") +
                             lpArea[a] + L" <newline> <color:#FFAAAAAA>progress: <newline>  <newline> <mark:6>  "
                                         L"<newline> " + kSep + L"<color:#FFFFFFFF>currentlevel:<reset> <newline> " +
                             kSep + L"<mark:0>__<color:#FFAAAAAA>level: <color:#FFFFFFFF>1<reset> <newline> "),
                      0u)
                << "area " << a;
            // The duration line depends on the area: area 0 uses the text "durationtime", area 2
            // the text "DurationTime", and area 1 must have neither. Comparing against the
            // condition tests both the presence and the absence in one step.
            EXPECT_EQ(b.find(L"<mark:0>__<color:#FFAAAAAA>durationtime: <color:#FFFFFFFF>10.0 seconds <newline> ") !=
                          std::wstring::npos,
                      a == 0);
            EXPECT_EQ(b.find(L"<mark:0>__<color:#FFAAAAAA>DurationTime: <color:#FFFFFFFF>10.0 seconds <newline> ") !=
                          std::wstring::npos,
                      a == 2);
            // Areas 1 and 2 share the target names of the runes, and area 0 has names of its own.
            const std::wstring kVariant = a == 0 ? L"runestones\\caster\\" : L"runestones\\targetcreature\\";
            EXPECT_NE(b.find(L"<mark:402>_____<color:#FFAAA8A0>" + kVariant + L"parun_rune_a<color:#FFFFFFFF> ("),
                      std::wstring::npos);
            EXPECT_NE(b.find(L"<mark:403>_____<color:#FFAAA8A0>" + kVariant + L"svarog_rune_a<color:#FFFFFFFF> ("),
                      std::wstring::npos);
            EXPECT_NE(b.find(L"<mark:404>_____<color:#FFAAA8A0>" + kVariant), std::wstring::npos);
            EXPECT_NE(b.find(L"/spellspanel_second) <newline> <newline>  <reset> "), std::wstring::npos);
            EXPECT_NE(b.find(L"<color:#FFFFFFFF>nextlevel:<reset> <newline> " + std::wstring(kSep) +
                             L"<mark:0>__<color:#FFAAAAAA>level: <color:#FFFFFFFF>2<reset> <newline> "),
                      std::wstring::npos);
        }

        // Crafting: the setting 0 shows the parts of a recipe only; the
        // player's plain stacks count, a material stack does not.
        CCase c(7);
        c.lpWorld = w;
        auto* q = new CDataBase_ItemCategory::CRequiresForCreation;
        q->wItemType = 24;
        q->wItemVariation = 1;
        q->wNumItems = 5;
        c.kVariation.kCreationRequirements.Add(q);
        c.kVariation.dwCreationSkill = 25;
        c.kVariation.dwCreationSkillLevel = 4;
        c.lpPlayer->cSkills[25] = 2;
        // The stacks in places 3 and 900 add up to 2 + 1 = 3, so stacks anywhere in the bags are
        // counted. The one in place 901 has a material and is left out, which gives "3/5" in the
        // body.
        c.lpPlayer->kItems[3] = ItemOf(w, 24, 1);
        c.lpPlayer->kItems[3].wNumItems = 2;
        c.lpPlayer->kItems[900] = ItemOf(w, 24, 1);
        c.lpPlayer->kItems[900].wNumItems = 1;
        c.lpPlayer->kItems[901] = ItemOf(w, 24, 1);
        c.lpPlayer->kItems[901].wRaceMaterialTemplate = 0;
        c.bCrafting = 0;
        EXPECT_EQ(c.Body(t).find(L"craftingitems"), std::wstring::npos);
        // The recipe flag is the one thing changed between the two bodies, so it alone brings the
        // parts back while the setting is still 0.
        c.kItem.dwFlags = CDataBase_ItemInstance::Flag_Recipe;
        const std::wstring b = c.Body(t);
        // Both counts fall short of what is needed, so both are red. The marks are 100 for the
        // first component and 200 + 25 = 225 for the skill.
        EXPECT_NE(b.find(L"craftingitems <newline> <color:#FFAAAAAA><mark:100>_____<offsety:14>game\\items\\metal_1 "
                         L"(<color:#FFFF0000>3/5<color:#FFAAAAAA>)<reset> <newline> <newline>  <newline> "
                         L"craftingskills <newline> <color:#FFAAAAAA><mark:225>_____<offsety:14>metalworking "
                         L"(<color:#FFFF0000>2/4<color:#FFAAAAAA>)<reset> <newline> <newline> "),
                  std::wstring::npos);
        EXPECT_EQ(b.find(L"<color:#FFAAAAAA>scroll_of_crafting_top_desc<reset> <newline> <color:#FFFFFFFF><mark:300>"
                         L"_____<offsety:14>"),
                  0u)
            << "a recipe names the made item first";
    });
}
