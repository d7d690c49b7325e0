// Item instances and their spell data: stored form, the per-key failure
// values, stacks.
#include "ulmex_kyr_database_iteminstance.h"

#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kyrtest;

namespace
{
// An instance with every member set off its reset value.
void FillItem(CDataBase_ItemInstance& k)
{
    // 1.5 has an exact binary form and survives being written as "1.500000", which is why
    // ExpectSameItem can compare the speed with plain equality.
    k.fSpeed = 1.5f;
    k.dwFlags = CDataBase_ItemInstance::Flag_NotIdentified | CDataBase_ItemInstance::Flag_ItemCursed;
    k.dwGold = 120;
    k.wLevel = 7;
    k.wItemTemplate = 8;
    k.wVariation = 3;
    k.wRaceMaterialTemplate = 2;
    k.wSpecialModifierTemplate = 11;
    // 16-bit members are saved unsigned, so this one appears as 65535, while an unset 32-bit
    // requirement appears as -1.
    k.wSetModifierTemplate = 65535;
    k.wArmor = 4;
    k.wDefense = 5;
    k.wMinDamage = 6;
    k.wMaxDamage = 9;
    k.dwCriticalChance = 12;
    k.dwDurability = 80;
    k.dwCharge = 2;
    k.dwMaxCharge = 5;
    k.dwChargeFlags = CDataBase_ItemInstance::ChargeFlag_Perun | CDataBase_ItemInstance::ChargeFlag_Svarog;
    k.dwRelicIndex = 1;
    k.dwRecipeItemType = 22;
    k.dwRecipeItemVariation = 4;
    // Every third requirement stays unset and the others get 10 plus their index, so index 1 holds
    // 11 and index 4 holds 14. As the set values all differ, two swapped requirement keys would
    // show in the saved text.
    for (int i = 0; i < CDataBase_ItemInstance::NumRequirements; ++i)
        k.dwRequirements[i] = i % 3 == 0 ? 0xFFFFFFFF : static_cast<unsigned long>(10 + i);
    k.dwCurseType = 3;
    k.dwNumTimesUsed = 14;
    k.wNumItems = 2;
    wcscpy(k.kSpellData.szName, L"Frost bolt");
    // The spell data's reset does not clear this link. Tests that start from a filled item
    // therefore still expect 30 and 1 here after a reset.
    k.kSpellData.kLevelLinks[0].dwCategory = 30;
    k.kSpellData.kLevelLinks[0].dwVariation = 1;
    k.kSpellData.kEffectLinks[2].dwCategory = 33;
    k.kSpellData.kEffectLinks[2].dwVariation = 26;
    k.kSpellData.wIcon = 40;
    k.kSpellData.wArea = CDataBase_ItemInstance::CSpellData::Area_TargetCreature;
}

// Compares member by member, because whole-memory comparison would also see bytes after the end of
// the spell name. The checks do not stop at the first difference, so one run reports every member
// that went wrong. A member added to the instance needs a line here too, or its loss in a round
// trip goes unnoticed.
void ExpectSameItem(const CDataBase_ItemInstance& a, const CDataBase_ItemInstance& b)
{
    EXPECT_EQ(a.fSpeed, b.fSpeed);
    EXPECT_EQ(a.dwFlags, b.dwFlags);
    EXPECT_EQ(a.dwGold, b.dwGold);
    EXPECT_EQ(a.wLevel, b.wLevel);
    EXPECT_EQ(a.wItemTemplate, b.wItemTemplate);
    EXPECT_EQ(a.wVariation, b.wVariation);
    EXPECT_EQ(a.wRaceMaterialTemplate, b.wRaceMaterialTemplate);
    EXPECT_EQ(a.wSpecialModifierTemplate, b.wSpecialModifierTemplate);
    EXPECT_EQ(a.wSetModifierTemplate, b.wSetModifierTemplate);
    EXPECT_EQ(a.wArmor, b.wArmor);
    EXPECT_EQ(a.wDefense, b.wDefense);
    EXPECT_EQ(a.wMinDamage, b.wMinDamage);
    EXPECT_EQ(a.wMaxDamage, b.wMaxDamage);
    EXPECT_EQ(a.dwCriticalChance, b.dwCriticalChance);
    EXPECT_EQ(a.dwDurability, b.dwDurability);
    EXPECT_EQ(a.dwCharge, b.dwCharge);
    EXPECT_EQ(a.dwMaxCharge, b.dwMaxCharge);
    EXPECT_EQ(a.dwChargeFlags, b.dwChargeFlags);
    EXPECT_EQ(a.dwRelicIndex, b.dwRelicIndex);
    EXPECT_EQ(a.dwRecipeItemType, b.dwRecipeItemType);
    EXPECT_EQ(a.dwRecipeItemVariation, b.dwRecipeItemVariation);
    for (int i = 0; i < CDataBase_ItemInstance::NumRequirements; ++i)
        EXPECT_EQ(a.dwRequirements[i], b.dwRequirements[i]) << "requirement " << i;
    EXPECT_EQ(a.dwCurseType, b.dwCurseType);
    EXPECT_EQ(a.dwNumTimesUsed, b.dwNumTimesUsed);
    EXPECT_EQ(a.wNumItems, b.wNumItems);
    EXPECT_STREQ(a.kSpellData.szName, b.kSpellData.szName);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(a.kSpellData.kLevelLinks[i].dwCategory, b.kSpellData.kLevelLinks[i].dwCategory);
        EXPECT_EQ(a.kSpellData.kLevelLinks[i].dwVariation, b.kSpellData.kLevelLinks[i].dwVariation);
    }
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(a.kSpellData.kEffectLinks[i].dwCategory, b.kSpellData.kEffectLinks[i].dwCategory);
        EXPECT_EQ(a.kSpellData.kEffectLinks[i].dwVariation, b.kSpellData.kEffectLinks[i].dwVariation);
    }
    EXPECT_EQ(a.kSpellData.wIcon, b.kSpellData.wIcon);
    EXPECT_EQ(a.kSpellData.wArea, b.kSpellData.wArea);
}
} // namespace

TEST(ItemInstance, FullInstanceSavesInOrder)
{
    CDataBase_ItemInstance kItem;
    FillItem(kItem);
    // The order of the lines is part of the stored form. Each flag gets its own line, both damage
    // values share one, and the spell data is a nested block one tab deeper. Unset links and
    // requirements are written as -1 rather than left out.
    const Lines kExpected = {
        L"\t{",
        L"\tlevel: 7",
        L"\titemtemplate: 8",
        L"\titemtemplatevariation: 3",
        L"\tracematerialtemplate: 2",
        L"\tspecialmodifiertemplate: 11",
        L"\tsetmodifiertemplate: 65535",
        L"\tarmor: 4",
        L"\tdefense: 5",
        L"\tflags: not_identified",
        L"\tflags: item_cursed",
        L"\tdamage: 6 9",
        L"\tcriticalchance: 12",
        L"\tdurability: 80",
        L"\tcharge: 2",
        L"\tmaxcharge: 5",
        L"\tchargeflag: perun",
        L"\tchargeflag: svarog",
        L"\trelicindex: 1",
        L"\trecipeitemtype: 22",
        L"\trecipeitemvariation: 4",
        L"\tmin_level_required_to_use: -1",
        L"\tmin_strength_required_to_use: 11",
        L"\tmin_dexterity_required_to_use: 12",
        L"\tmin_vitality_required_to_use: -1",
        L"\tmin_intelligence_required_to_use: 14",
        L"\tmin_1handedswords_required_to_use: 15",
        L"\tmin_2handedswords_required_to_use: -1",
        L"\tmin_1handedaxes_required_to_use: 17",
        L"\tmin_2handedaxes_required_to_use: 18",
        L"\tmin_1handedmaces_required_to_use: -1",
        L"\tmin_2handedmaces_required_to_use: 20",
        L"\tmin_knives_required_to_use: 21",
        L"\tmin_polearms_required_to_use: -1",
        L"\tmin_spears_required_to_use: 23",
        L"\tmin_staves_required_to_use: 24",
        L"\tmin_bows_required_to_use: -1",
        L"\tcurse_type: 3",
        L"\tnum_times_used: 14",
        L"\tspeed: 1.500000",
        L"\tgold: 120",
        L"\tnumitems: 2",
        L"\taddspelldata:",
        L"\t\t{",
        L"\t\tname: Frost bolt",
        L"\t\ticon: 40",
        L"\t\taddlevel_0: 30 1",
        L"\t\taddlevel_1: -1 -1",
        L"\t\tarea: targetcreature",
        L"\t\taddeffect_0: -1 -1",
        L"\t\taddeffect_1: -1 -1",
        L"\t\taddeffect_2: 33 26",
        L"\t\taddeffect_3: -1 -1",
        L"\t\taddeffect_4: -1 -1",
        L"\t\taddeffect_5: -1 -1",
        L"\t\t}",
        L"\t}",
    };
    EXPECT_EQ(SavedLines(kItem), kExpected);
}

TEST(ItemInstance, FullAndEmptyInstancesRoundTrip)
{
    CDataBase_ItemInstance kFull, kFullBack;
    FillItem(kFull);
    RoundTrip(kFull, kFullBack);
    ExpectSameItem(kFull, kFullBack);

    CDataBase_ItemInstance kEmpty, kEmptyBack;
    // The target starts out filled, so the load must replace every old value and not merely leave
    // defaults alone. Level link 0 depends on its line in the text for this, since a reset alone
    // would leave it at 30 and 1.
    FillItem(kEmptyBack);
    const Lines kLines = RoundTrip(kEmpty, kEmptyBack);
    ASSERT_GT(kLines.size(), 2u);
    EXPECT_EQ(kLines[2], L"\titemtemplate: 65535");
    EXPECT_TRUE(kEmptyBack.IsEmpty());
    ExpectSameItem(kEmpty, kEmptyBack);
}

TEST(ItemInstance, ReaderCases)
{
    // Every case loads its text into an item that FillItem has filled first. A member the text
    // does not mention therefore shows whether the load reset it.
    const SReaderCase<CDataBase_ItemInstance> kCases[] = {
        {"damage 9 4 raises the maximum", L"{\ndamage: 9 4\n}\n",
         [](const CDataBase_ItemInstance& k) {
             // The minimum wins when the two are out of order: "9 4" becomes 9 and 9, so the
             // maximum is never below the minimum.
             EXPECT_EQ(k.wMinDamage, 9);
             EXPECT_EQ(k.wMaxDamage, 9);
         }},
        {"flags add up over lines", L"{\nflags: item_cursed\nflags: not_identified\nchargeflag: veles\n}\n",
         [](const CDataBase_ItemInstance& k) {
             EXPECT_EQ(k.dwFlags, 0x9u);
             // Only the bit for veles is left. The perun and svarog bits from FillItem are gone,
             // so the flags are cleared once before the lines of the text add to them.
             EXPECT_EQ(k.dwChargeFlags, 0x2u);
         }},
        {"16 bits keep -1 and 65535 alike", L"{\nitemtemplate: -1\nitemtemplatevariation: 65535\nlevel: 65537\n}\n",
         [](const CDataBase_ItemInstance& k) {
             EXPECT_EQ(k.wItemTemplate, 0xFFFF);
             EXPECT_EQ(k.wVariation, 0xFFFF);
             // 65537 is one more than 16 bits can count, so only its low bits remain: 65537 -
             // 65536 = 1.
             EXPECT_EQ(k.wLevel, 1);
         }},
        {"text values: 16-bit 0, counts 0, -1 members -1, gold kept",
         L"{\ngold: 55\nitemtemplate: sword\ndurability: worn\nrelicindex: none\nmin_bows_required_to_use: x\n"
         L"gold: lots\ndamage: a b\n}\n",
         [](const CDataBase_ItemInstance& k) {
             EXPECT_EQ(k.wItemTemplate, 0);
             EXPECT_EQ(k.dwDurability, 0u);
             EXPECT_EQ(k.dwRelicIndex, 0xFFFFFFFFu);
             EXPECT_EQ(k.dwRequirements[CDataBase_ItemInstance::Requires_Bows], 0xFFFFFFFFu);
             // The 55 comes from the first gold line of the same text. The later "gold: lots"
             // neither zeroes it nor brings back the 120 from FillItem.
             EXPECT_EQ(k.dwGold, 55u);
             EXPECT_EQ(k.wMinDamage, 0);
             EXPECT_EQ(k.wMaxDamage, 0);
         }},
        {"spell data without area", L"{\naddbonus: 4\naddspelldata:\n{\nname: Ward\nicon: 70000\n}\nnumitems: 3\n}\n",
         [](const CDataBase_ItemInstance& k) {
             EXPECT_STREQ(k.kSpellData.szName, L"Ward");
             // 70000 does not fit in 16 bits and is kept as 70000 - 65536 = 4464.
             EXPECT_EQ(k.kSpellData.wIcon, 70000 & 0xFFFF);
             // With no area line the area is unset, although FillItem had set one: the spell data
             // is reset before its block is read.
             EXPECT_EQ(k.kSpellData.wArea, 0xFFFF);
             EXPECT_EQ(k.wNumItems, 3); // read after the spell block
         }},
        {"keys are whole first words; blanks and tabs after them are skipped",
         L"{\nchargeflag:perun\ncharge:\t 4\nlevelx: 9\nlevel:\t7\ndamage:\t3\t8\nnumitems:\n}\n",
         [](const CDataBase_ItemInstance& k) {
             // "chargeflag:perun" has no blank after the colon, so its first word is not the key
             // and the line is ignored. "levelx:" is ignored in the same way.
             EXPECT_EQ(k.dwChargeFlags, 0u);
             EXPECT_EQ(k.dwCharge, 4u);
             EXPECT_EQ(k.wLevel, 7);
             EXPECT_EQ(k.wMinDamage, 3);
             EXPECT_EQ(k.wMaxDamage, 8);
             // A key with nothing after it counts as 0, not as the reset value of 1.
             EXPECT_EQ(k.wNumItems, 0);
         }},
        {"spell links by their whole keyword, one value or none",
         L"{\naddspelldata:\n{\naddeffect_5:\t7 9\naddeffect_6: 1 1\naddeffect_0:1 2\naddlevel_1: 4\n"
         L"addlevel_0: x\n}\n}\n",
         [](const CDataBase_ItemInstance& k) {
             const CDataBase_ItemInstance::CSpellData& d = k.kSpellData;
             EXPECT_EQ(d.kEffectLinks[5].dwCategory, 7u);
             EXPECT_EQ(d.kEffectLinks[5].dwVariation, 9u);
             // Still unset, because "addeffect_0:1" is read as one word and matches no key.
             // "addeffect_6" names no link either, as the last one is 5.
             EXPECT_EQ(d.kEffectLinks[0].dwCategory, 0xFFFFFFFFu);
             EXPECT_EQ(d.kLevelLinks[1].dwCategory, 4u);
             // A line with a single number sets the category and leaves the variation unset.
             EXPECT_EQ(d.kLevelLinks[1].dwVariation, 0xFFFFFFFFu);
             EXPECT_EQ(d.kLevelLinks[0].dwCategory, 30u); // kept through the reset and the failed scan
             EXPECT_EQ(d.kLevelLinks[0].dwVariation, 1u);
         }},
    };
    RunReaderCases(kCases, FillItem);
}

TEST(ItemInstance, RemoveOneFromStack)
{
    // 0 is included because the count is unsigned: subtracting one from it would wrap to 65535.
    // Both 0 and 1 must end as an empty item, and the call returns Res_Ok either way.
    for (unsigned short wCount : {0, 1, 5})
    {
        SCOPED_TRACE(wCount);
        CDataBase_ItemInstance kItem;
        FillItem(kItem);
        kItem.wNumItems = wCount;
        EXPECT_EQ(kItem.RemoveOneFromStack(), Res_Ok);
        if (wCount == 5)
        {
            EXPECT_EQ(kItem.wNumItems, 4);
            EXPECT_EQ(kItem.wItemTemplate, 8);
            continue;
        }
        EXPECT_TRUE(kItem.IsEmpty());
        EXPECT_EQ(kItem.wLevel, 0);
        EXPECT_EQ(kItem.dwDurability, 100u);
        // An emptied item has a count of 1, so a count of 0 is no test for emptiness; IsEmpty is.
        EXPECT_EQ(kItem.wNumItems, 1);
        EXPECT_EQ(kItem.kSpellData.wArea, 0xFFFF);
        EXPECT_EQ(kItem.kSpellData.kLevelLinks[0].dwCategory, 30u); // kept by the spell data's reset
    }
}
