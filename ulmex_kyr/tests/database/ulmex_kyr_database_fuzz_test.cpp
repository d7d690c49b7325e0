// Mutated database blocks (settings, effects, item instances, creature
// statistics, masteries, mastery types, item templates, holders and stores): every input loads into a fresh
// record that saves again, with no crash or hang (bounded time and memory
// per input, fixed seeds). Seeds are written by each record's own Save,
// fragments are each reader's keywords.
#include "ulmex_kyr_database_config.h"
#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_mastery.h"

#include "core_test_fuzz_blocktext.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <memory>

namespace
{
// Gives records without the storable base the interface the fuzzer calls.
template <class R> class CStorable : public CFile_IOObject
{
public:
    // The record is built together with its wrapper, so lpRecord already points at a default
    // record when Load or Save is first called.
    CStorable() : lpRecord(new R) {}
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override
    {
        // The record's own result is handed back unchanged, so a refused block reaches the caller
        // as the record reported it.
        return lpRecord->Load(lpParser, lpCallback);
    }
    Result Save(CFile_Saver* lpSaver) override { return lpRecord->Save(lpSaver); }
    // Owns the record, which also makes the wrapper impossible to copy. Tests fill a seed through
    // *lpRecord before the wrapper is saved.
    std::unique_ptr<R> lpRecord;
};

// Passed by name as the factory for the record under test. Each call returns a separate object
// owned by the caller, so nothing read from one input can remain in the next one's record. It uses
// new O without parentheses, so O's own constructor has to set the starting values.
template <class O> std::unique_ptr<O> Fresh() { return std::unique_ptr<O>(new O); }
} // namespace

TEST(DatabaseFuzz, Config)
{
    CDataBase_Config kDefaults, kOdd;
    // Fits an unsigned 32-bit value (up to 4294967295) but not a signed one (up to 2147483647), so
    // this seed carries a number above the signed range.
    kOdd.dwNumQuickSaves = 4000000000u;
    // Still a finite float, whose limit is about 3.4e38, yet far beyond what any integer type
    // holds.
    kOdd.fExposureRed = -1e30f;
    // Most fragments stop right before their value; one carries three numbers and one ends in a
    // minus sign.
    EXPECT_TRUE(fuzztest::FuzzBlockText(5601, {fuzztest::Written(kDefaults), fuzztest::Written(kOdd)},
                                        {L"display_resolution: ", L"display_resolution: 1 2 3", L"numquicksaves: ",
                                         L"exposure_red: ", L"debug:", L"showcraftingcomponentsintooltip: -"},
                                        1500, Fresh<CDataBase_Config>));
}

TEST(DatabaseFuzz, Effect)
{
    CDataBase_Effect kEffect;
    wcscpy(kEffect.szName, L"Burning");
    kEffect.dwFlags = 3;
    // Fills all six slots with different values: the types are 0, 7, 14, 21, 28 and 35, and slot 5
    // gets parameters 5 and -5. The cast is needed because braces reject a narrowing conversion
    // from int to unsigned long.
    for (int i = 0; i < 6; ++i)
        kEffect.kSubEffects[i] = {static_cast<unsigned long>(i * 7), i, 0, -i};
    // The addsubeffect fragment opens a block without closing it, so the reader can meet nested or
    // unfinished blocks.
    EXPECT_TRUE(
        fuzztest::FuzzBlockText(5602, {fuzztest::Written(kEffect)},
                                {L"addsubeffect:\r\n{\r\n", L"type: effect_fear", L"type: ", L"param: ", L"param_ex: ",
                                 L"time: ", L"flag: affects_group", L"aigroup: ", L"name: ", L"radius: "},
                                1500, Fresh<CDataBase_Effect>));
}

namespace
{
// Sets only some fields and leaves the others as they were. The item, creature and holder tests
// all build seeds with it, so a change here alters the input of all three.
void FillSampleItem(CDataBase_ItemInstance& k)
{
    k.wItemTemplate = 30;
    k.wVariation = 2;
    // 0x1D sets bits 0, 2, 3 and 4 and leaves bit 1 clear, so the flags have a gap, whereas the 7
    // below sets three bits in a row.
    k.dwFlags = 0x1D;
    k.dwChargeFlags = 7;
    k.wMinDamage = 3;
    k.wMaxDamage = 8;
    k.kSpellData.wArea = 2;
    wcscpy(k.kSpellData.szName, L"Fire storm");
}
} // namespace

TEST(DatabaseFuzz, ItemInstance)
{
    CStorable<CDataBase_ItemInstance> kEmpty, kFull;
    FillSampleItem(*kFull.lpRecord);
    // The numitems fragment holds 65536, one more than a 16-bit unsigned field can store.
    EXPECT_TRUE(fuzztest::FuzzBlockText(5603, {fuzztest::Written(kEmpty), fuzztest::Written(kFull)},
                                        {L"addspelldata:\r\n{\r\n", L"damage: ", L"itemtemplate: ", L"flags: ",
                                         L"chargeflag: ", L"area: ", L"addeffect_5: ", L"addlevel_0: ",
                                         L"numitems: 65536", L"gold: ", L"min_bows_required_to_use: "},
                                        1500, Fresh<CStorable<CDataBase_ItemInstance>>));
}

TEST(DatabaseFuzz, CreatureData)
{
    CStorable<CDataBase_CreatureData> kPlain, kFull;
    CDataBase_CreatureData& k = *kFull.lpRecord;
    k.iHead = k.iHair = 3;
    k.cRace = 1;
    k.cGender = 0;
    // High slots are filled so that the text carries large indexes. The fragments name 1050, one
    // past this slot, and also active item 19 and shortcut 49, which the seed has already set.
    FillSampleItem(k.kItems[1049]);
    FillSampleItem(k.kActiveItems[19]);
    k.kShortcuts[49] = SDataBase_Shortcut(1, 1);
    EXPECT_TRUE(fuzztest::FuzzBlockText(5604, {fuzztest::Written(kPlain), fuzztest::Written(kFull)},
                                        {L"additem: ", L"additem: 1050\r\n{\r\n", L"addactiveitem: 19\r\n{\r\n",
                                         L"activeitemslots: 14 ", L"shortcut: 49 ", L"setrace: ", L"setgender: ",
                                         L"sethealth: ", L"skill_bows: ", L"setname: ", L"sethaircolor: "},
                                        400, Fresh<CStorable<CDataBase_CreatureData>>));
}

TEST(DatabaseFuzz, Masteries)
{
    CDataBase_SkillTemplate kMastery;
    kMastery.kName = L"Riposte";
    kMastery.dwType = 16;
    kMastery.dwRequires = 2;
    EXPECT_TRUE(fuzztest::FuzzBlockText(5605, {fuzztest::Written(kMastery)},
                                        {L"type: mastery_bows", L"type: ", L"position: ", L"requires: ", L"name: "},
                                        1500, Fresh<CDataBase_SkillTemplate>));
    CDataBase_SkillGroupTemplate kType;
    kType.kName = L"Archery";
    // Bits 14 and 36 give 0x1000004000. The ull suffix is required, since shifting a 32-bit 1 by
    // 36 places is undefined.
    kType.qwRequiresInHandItems = (1ull << 14) | (1ull << 36);
    kType.dwCooldown = 26;
    EXPECT_TRUE(fuzztest::FuzzBlockText(
        5606, {fuzztest::Written(kType)},
        {L"requiresinhanditem: relics", L"requiresinhanditem: ", L"cooldown: ", L"alias: ", L"background: "}, 1500,
        Fresh<CDataBase_SkillGroupTemplate>));
}

TEST(DatabaseFuzz, ItemTemplates)
{
    CDataBase_ItemCategory kTemplate;
    kTemplate.dwType = 7;
    // Add returns a pointer to the new entry, so everything set through lpItem below becomes part
    // of kTemplate. One entry in each nested list gives the writer inner blocks to save.
    CDataBase_ItemCategory::CItem* lpItem = kTemplate.kVariations.Add();
    lpItem->kName = L"Sword";
    lpItem->dwCooldownGroup = 26;
    lpItem->dwZones = 9;
    lpItem->kEffects.Add();
    lpItem->kCreationRequirements.Add()->wItemType = 24;
    lpItem->kSkillRequirements.Add()->dwSkill = 3;
    // Entry 4 is set while 0 to 3 keep their defaults, so the used entry does not come first.
    kTemplate.kModifiers[4] = {2, 2, 0.5f, 1.5f};
    kTemplate.kRequirements[0].dwAmount = 2;
    EXPECT_TRUE(fuzztest::FuzzBlockText(5607, {fuzztest::Written(kTemplate)},
                                        {L"addvariation:\r\n{\r\n", L"addmodifier: ", L"addoperator: ",
                                         L"requires:\r\n{\r\n", L"zone: ", L"cooldown: attack_special_1",
                                         L"flag: usable_by_all", L"requiresforcreation:\r\n{\r\n",
                                         L"addeffect:\r\n{\r\n", L"changesinto: ", L"level: ", L"function: "},
                                        600, Fresh<CDataBase_ItemCategory>));
    CDataBase_ItemTemplate_Set kSet;
    kSet.kName = L"Set";
    kSet.kAppliesTo.SetBit(3, 1);
    *kSet.kSetComponents.Add() = 2;
    // Shared by the next three calls, which differ in their first number and in the record type
    // that reads the text.
    const std::vector<std::wstring> kModifierKeys = {L"applies_to: ", L"set_component: ", L"level: ",
                                                     L"damage_vs_undead: ", L"name: "};
    EXPECT_TRUE(fuzztest::FuzzBlockText(5608, {fuzztest::Written(kSet)}, kModifierKeys, 800,
                                        Fresh<CDataBase_ItemTemplate_Set>));
    // The seed is still the saved kSet, so this reader is given text written by another record
    // type. The racial material call below does the same.
    EXPECT_TRUE(fuzztest::FuzzBlockText(5609, {fuzztest::Written(kSet)}, kModifierKeys, 800,
                                        Fresh<CDataBase_ItemTemplate_Special>));
    EXPECT_TRUE(fuzztest::FuzzBlockText(5610, {fuzztest::Written(kSet)}, kModifierKeys, 800,
                                        Fresh<CDataBase_ItemTemplate_RacialMaterial>));
    CDataBase_ResourceRequirement kNeed;
    kNeed.dwResourceType = 26;
    EXPECT_TRUE(fuzztest::FuzzBlockText(5611, {fuzztest::Written(kNeed)}, {L"resourcetype: ", L"amount: "}, 800,
                                        Fresh<CDataBase_ResourceRequirement>));
}

TEST(DatabaseFuzz, HoldersAndStores)
{
    CDataBase_ItemHolder kHolder;
    // Slots 3 and 24 are filled with a gap between them. Among the fragments, 24 repeats a filled
    // slot and 25 is the index right after it.
    FillSampleItem(kHolder.kItems[3]);
    FillSampleItem(kHolder.kItems[24]);
    const std::vector<std::wstring> kHolderKeys = {L"additem: ", L"additem: 25\r\n{\r\n", L"additem: 24\r\n{\r\n",
                                                   L"itemtemplate: ", L"itemtemplatevariation: "};
    EXPECT_TRUE(
        fuzztest::FuzzBlockText(5612, {fuzztest::Written(kHolder)}, kHolderKeys, 300, Fresh<CDataBase_ItemHolder>));
    // Store data is read from the holder's saved text, with the same keywords as the call above.
    EXPECT_TRUE(
        fuzztest::FuzzBlockText(5613, {fuzztest::Written(kHolder)}, kHolderKeys, 300, Fresh<CDataBase_StoreData>));
    CDataBase_ItemHolderInitData kInit;
    kInit.kItems.Add()->dwItemType = 22;
    // A second entry left at its defaults, next to one with an item type set.
    kInit.kItems.Add();
    EXPECT_TRUE(fuzztest::FuzzBlockText(5614, {fuzztest::Written(kInit)},
                                        {L"additem:\r\n{\r\n", L"itemtype: ", L"amount: ", L"level: ", L"chance: "},
                                        1000, Fresh<CDataBase_ItemHolderInitData>));
}
