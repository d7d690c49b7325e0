// Item holders, their init data and stores: round trips, the identity test
// of CheckIfItemExist, the slots past the last, the store's accessors and
// its round table.
#include "ulmex_kyr_database_itemholder.h"

#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

using namespace kyrtest;

namespace
{
// Builds an item whose armor and damage are set as well, so the comparison test below can change
// each one to a value that differs. Members not assigned here, such as defense and the race
// material, keep what the constructor gives them.
CDataBase_ItemInstance Item(unsigned short wTemplate, unsigned short wVariation, unsigned short wLevel)
{
    CDataBase_ItemInstance k;
    k.wItemTemplate = wTemplate;
    k.wVariation = wVariation;
    k.wLevel = wLevel;
    k.wArmor = 2;
    k.wMinDamage = 3;
    k.wMaxDamage = 5;
    return k;
}
} // namespace

TEST(ItemHolder, RoundTripWritesOnlySetSlots)
{
    CDataBase_ItemHolder kFrom, kTo;
    // Slots 0 and 24 are the two ends of the range the reader accepts, so a bound that is off by
    // one at either end shows up here.
    kFrom.kItems[0] = Item(7, 1, 4);
    kFrom.kItems[24] = Item(22, 0, 1);
    kFrom.kItems[5].wItemTemplate = 3; // no variation: not written
    const Lines kLines = RoundTrip(kFrom, kTo);
    EXPECT_EQ(std::count(kLines.begin(), kLines.end(), L"\tadditem: 0"), 1);
    EXPECT_EQ(std::count(kLines.begin(), kLines.end(), L"\tadditem: 24"), 1);
    EXPECT_EQ(std::count(kLines.begin(), kLines.end(), L"\tadditem: 5"), 0);
    EXPECT_EQ(kTo.kItems[0].wItemTemplate, 7);
    EXPECT_EQ(kTo.kItems[24].wItemTemplate, 22);
    EXPECT_TRUE(kTo.kItems[5].IsEmpty());
    // Saving the reloaded holder must give the same text. This catches a value that is written but
    // not read back, without comparing every member by hand.
    EXPECT_EQ(SavedLines(kTo), kLines);
}

// A slot of 25 or more has its block read and dropped, so the holder's
// later slots still load.
TEST(ItemHolder, SlotPastTheLastIsDropped)
{
    CDataBase_ItemHolder kHolder;
    // Two bad slots come first: 25, one past the last, and a word that is no number. Both blocks
    // have to be consumed up to their closing brace. Otherwise that brace would end the holder and
    // slot 2 would never be read.
    LoadText(kHolder, L"{\nadditem: 25\n{\nitemtemplate: 5\n}\nadditem: x\n{\nitemtemplate: 6\n}\n"
                      L"additem: 2\n{\nitemtemplate: 9\nitemtemplatevariation: 0\n}\n}\n");
    EXPECT_EQ(kHolder.kItems[2].wItemTemplate, 9);
    // Slot 0 is part of this check, so "additem: x" must not be taken as slot 0 when its number
    // fails to parse.
    for (int i = 0; i < CDataBase_ItemHolder::NumSlots; ++i)
        if (i != 2)
            EXPECT_TRUE(kHolder.kItems[i].IsEmpty()) << i;
}

// CheckIfItemExist returns the index of the lowest matching slot, or -1 when no slot matches. The
// same item lies in slots 3 and 9, and 3 is expected.
TEST(ItemHolder, CheckIfItemExistComparesAllButTheSet)
{
    CDataBase_ItemHolder kHolder;
    kHolder.kItems[3] = Item(7, 1, 4);
    kHolder.kItems[9] = Item(7, 1, 4);
    CDataBase_ItemInstance kSame = Item(7, 1, 4);
    // The set modifier and the gold are not part of an item's identity, so changing both must
    // still find slot 3.
    kSame.wSetModifierTemplate = 2;
    kSame.dwGold = 999;
    EXPECT_EQ(kHolder.CheckIfItemExist(kSame), 3);
    // Each case changes one compared member, and that alone must break the match. The lambdas
    // capture nothing, which is what lets them convert to plain function pointers.
    struct SCase
    {
        const char* lpName;
        void (*lpChange)(CDataBase_ItemInstance&);
    } const kCases[] = {
        {"level", [](CDataBase_ItemInstance& k) { k.wLevel = 5; }},
        {"variation", [](CDataBase_ItemInstance& k) { k.wVariation = 2; }},
        {"racial", [](CDataBase_ItemInstance& k) { k.wRaceMaterialTemplate = 0; }},
        {"special", [](CDataBase_ItemInstance& k) { k.wSpecialModifierTemplate = 0; }},
        {"armor", [](CDataBase_ItemInstance& k) { k.wArmor = 9; }},
        {"defense", [](CDataBase_ItemInstance& k) { k.wDefense = 9; }},
        {"min damage", [](CDataBase_ItemInstance& k) { k.wMinDamage = 1; }},
        {"max damage", [](CDataBase_ItemInstance& k) { k.wMaxDamage = 9; }},
    };
    for (const SCase& kCase : kCases)
    {
        // A fresh item for each case keeps the changes from adding up. With a shared item, a
        // member that is no longer compared would be hidden by an earlier change.
        CDataBase_ItemInstance k = Item(7, 1, 4);
        kCase.lpChange(k);
        EXPECT_EQ(kHolder.CheckIfItemExist(k), -1) << kCase.lpName;
    }
    // A variation of 0xFFFF means the item has none. Such an item is never found, not even when
    // slot 0 holds an exact copy of it.
    CDataBase_ItemInstance kNoVariation = Item(7, 0xFFFF, 4);
    kHolder.kItems[0] = kNoVariation;
    EXPECT_EQ(kHolder.CheckIfItemExist(kNoVariation), -1);
}

TEST(ItemHolderInitData, RoundTripAndDefaults)
{
    CDataBase_ItemHolderInitData kFrom, kTo;
    CDataBase_ItemHolderInitData::CItem* lpEntry = kFrom.kItems.Add();
    lpEntry->dwChance = 50;
    lpEntry->dwItemType = 22;
    lpEntry->dwVariation = 1;
    lpEntry->dwAmountMin = 2;
    lpEntry->dwAmountMax = 4;
    lpEntry->dwLevelMin = 3;
    lpEntry->dwLevelMax = 9;
    lpEntry->dwRacialMaterial = 0;
    lpEntry->dwSpecialModifier = 1;
    lpEntry->dwSetModifier = 2;
    kFrom.kItems.Add(); // the defaults
    const Lines kLines = RoundTrip(kFrom, kTo);
    EXPECT_EQ(SavedLines(kTo), kLines);
    ASSERT_EQ(kTo.kItems.GetNumItems(), 2u);
    EXPECT_EQ(kTo.kItems[0]->dwItemType, 22u);
    EXPECT_EQ(kTo.kItems[0]->dwAmountMax, 4u);
    EXPECT_EQ(kTo.kItems[0]->dwSetModifier, 2u);
    EXPECT_EQ(kTo.kItems[1]->dwChance, 100u);
    EXPECT_EQ(kTo.kItems[1]->dwItemType, 0xFFFFFFFFu);
    EXPECT_EQ(kTo.kItems[1]->dwLevelMax, 1u);

    // The item type is compared in full.
    CDataBase_ItemHolderInitData kPartial;
    // "potion" is only a prefix of "potions", so it must leave the type unset at 0xFFFFFFFF, while
    // the full word gives 22. The entry with the unknown type is still added, hence two entries.
    LoadText(kPartial, L"{\nadditem:\n{\nitemtype: potion\n}\nadditem:\n{\nitemtype: potions\n}\n}\n");
    ASSERT_EQ(kPartial.kItems.GetNumItems(), 2u);
    EXPECT_EQ(kPartial.kItems[0]->dwItemType, 0xFFFFFFFFu);
    EXPECT_EQ(kPartial.kItems[1]->dwItemType, 22u);
}

TEST(StoreData, AccessorsAndReset)
{
    CDataBase_StoreData kStore;
    EXPECT_EQ(kStore.GetMinLevel(), 1u);
    EXPECT_EQ(kStore.GetReputation(), 0xFFFFFFFFu);
    EXPECT_EQ(kStore.GetType(), 0xFFFFFFFFu);
    // Index 14 is the last one the accessors take. At 15 the setter returns Res_Error and writes
    // nothing, and the getter answers 0 instead of failing.
    EXPECT_EQ(kStore.SetItemAvailability(14, 7), Res_Ok);
    EXPECT_EQ(kStore.GetItemAvailability(14), 7);
    EXPECT_EQ(kStore.SetItemAvailability(15, 7), Res_Error);
    EXPECT_EQ(kStore.iAvailability[15], 0);
    EXPECT_EQ(kStore.GetItemAvailability(15), 0);
    kStore.SetType(CDataBase_StoreData::Type_Landlady);
    kStore.SetMaxLevel(9);
    CDataBase_ItemHolder kHolder;
    kHolder.kItems[4] = Item(22, 0, 1);
    kStore.SetItemHolder(kHolder);
    EXPECT_EQ(kStore.kItems[4].wItemTemplate, 22);
    // Reset has to undo everything set above: the items, the type, the availability and the
    // maximum level, which goes from 9 back to 1.
    kStore.Reset();
    EXPECT_TRUE(kStore.kItems[4].IsEmpty());
    EXPECT_EQ(kStore.GetType(), 0xFFFFFFFFu);
    EXPECT_EQ(kStore.GetItemAvailability(14), 0);
    EXPECT_EQ(kStore.GetMaxLevel(), 1u);
}

// GetRoundCategory maps a store type and a round to an item category, with 0xFFFFFFFF for none.
// The pairs sit where the answer changes: type 2 gives 16 at round 23 and nothing at 24, and type
// 7 goes from 19 to 23 between rounds 12 and 13. Type 15 and round 25 lie past the ends of the
// table and also give none.
TEST(StoreData, RoundTable)
{
    struct SCase
    {
        unsigned long dwType;
        unsigned long dwRound;
        unsigned long dwCategory;
    } const kCases[] = {
        {0, 0, 0},           {0, 5, 3},   {0, 24, 18},  {2, 23, 16},         {2, 24, 0xFFFFFFFF},
        {3, 1, 7},           {3, 2, 8},   {3, 21, 17},  {3, 22, 18},         {5, 18, 27},
        {6, 24, 0xFFFFFFFF}, {7, 12, 19}, {7, 13, 23},  {8, 24, 22},         {9, 16, 28},
        {12, 10, 29},        {13, 0, 35}, {14, 24, 23}, {15, 0, 0xFFFFFFFF}, {0, 25, 0xFFFFFFFF},
    };
    for (const SCase& k : kCases)
        EXPECT_EQ(CDataBase_StoreData::GetRoundCategory(k.dwType, k.dwRound), k.dwCategory)
            << k.dwType << " " << k.dwRound;
    // Type 14 is the last with a name. A type past it gives a null pointer rather than an empty
    // string, so callers must test for null before using the text.
    EXPECT_STREQ(CDataBase_StoreData::GetTypeName(8), L"Landlady");
    EXPECT_STREQ(CDataBase_StoreData::GetTypeName(14), L"HouseholdSeller");
    EXPECT_EQ(CDataBase_StoreData::GetTypeName(15), nullptr);
}
