// The item and shop holders on the sample level's world: the file fill,
// the guards of the fills, the random fills against the rand replay, the
// magical fill with rules that have no special jewelry, the stored form,
// and a shop that rolls once and is empty after a load.
#include "ulmex_kyr_scripting_test_objects.h"
#include "ulmex_kyr_scripting_test_world.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
const wchar_t* const kChest = L"gamedata\\kyr\\itemholders\\level_a_chest.txt";
// The category number that the chest's entry must give. It is the same 21 that item type 5 draws
// in MagicalCategoriesByItemType.
const unsigned short Keys = 21;

class ScriptHolders : public ScriptWorldTest
{
};

// Lists the templates of the filled slots in slot order and skips empty ones. Element 0 is thus
// the first item in the holder, and the size is the number of items.
std::vector<unsigned short> Categories(CScript_ItemHolder& k)
{
    std::vector<unsigned short> kOut;
    for (const CDataBase_ItemInstance& i : k.GetItemHolder()->kItems)
        if (!i.IsEmpty())
            kOut.push_back(i.wItemTemplate);
    return kOut;
}

// The items of a holder are contiguous from slot 0.
bool Contiguous(CScript_ItemHolder& k)
{
    // Once an empty slot has been seen, a later item means a gap. An empty holder and a full one
    // both count as contiguous.
    bool bEmptySeen = false;
    for (const CDataBase_ItemInstance& i : k.GetItemHolder()->kItems)
    {
        if (i.IsEmpty())
            bEmptySeen = true;
        else if (bEmptySeen)
            return false;
    }
    return true;
}

// The world's rules with only their first special modifier (for weapons)
// while the object lives; the game's rules come back after it.
class CRulesWithoutSpecialJewelry
{
public:
    // Deletes from the back, so the first entry keeps its place. A list that has one entry or none
    // is left as it is.
    explicit CRulesWithoutSpecialJewelry(CKyr_World& kWorld) : kWorld(kWorld)
    {
        TPArray<CDataBase_ItemTemplate_Special>& k = kWorld.GetRules()->GetSpecialItemTemplate();
        while (k.GetNumItems() > 1)
            k.Delete(k.GetNumItems() - 1);
    }
    // Loads the item rules again for the whole world. As this is a destructor, it also runs when
    // an ASSERT leaves the test early, so the shortened list doesn't reach later tests.
    ~CRulesWithoutSpecialJewelry() { kWorld.Init_ItemDataBase(); }
    // A copy would run the destructor too and bring the full rules back while the first object
    // still counts on the short list.
    CRulesWithoutSpecialJewelry(const CRulesWithoutSpecialJewelry&) = delete;
    CRulesWithoutSpecialJewelry& operator=(const CRulesWithoutSpecialJewelry&) = delete;

private:
    CKyr_World& kWorld;
};
} // namespace

TEST_F(ScriptHolders, TheChestFileGivesItsKeyEachTime)
{
    srand(5);
    TObject<CScript_ItemHolder> h(kChest, &W().Record());
    EXPECT_EQ(h->GetCreated(), 1);
    EXPECT_EQ(h->GetWorld(), W().World());
    EXPECT_EQ(Categories(*h), std::vector<unsigned short>{Keys})
        << "keys at chance 100; an unknown type and chance 0 add nothing";
    // Filling the same holder again must replace the key, not add to it: the result is one item,
    // not two.
    EXPECT_EQ(h->Set(kChest, &W().Record()), Res_Ok);
    EXPECT_EQ(Categories(*h), std::vector<unsigned short>{Keys}) << "a fill writes from slot 0";

    // The file stays loaded for the rest of the run.
    TResourceManager<CFile_Parser>::THandleR hFile;
    FileManager->CreateResource(hFile, kChest, 0, 3);
    ASSERT_TRUE(hFile.IsValid());
    // hFile holds one reference itself, so a count of at least 2 means that something else keeps
    // the file loaded.
    EXPECT_GE(hFile.GetHandle()->GetRefCount(), 2u);
}

TEST_F(ScriptHolders, FilesThatCannotBeOpened)
{
    // The second path leads to the same file as kChest, which other tests open. Its refusal
    // therefore comes from the \"..\" in the path and not from a missing file.
    struct SCase
    {
        const char* lpWhat;
        std::wstring kPath;
    } kCases[] = {
        {"missing", L"gamedata\\kyr\\itemholders\\no_such_holder.txt"},
        {"with ..", L"gamedata\\kyr\\itemholders\\..\\itemholders\\level_a_chest.txt"},
        {"3,000 characters", std::wstring(3000, L'a')},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpWhat);
        // Made without a path, so nothing is filled at construction and the result of Set alone is
        // tested.
        TObject<CScript_ItemHolder> h(nullptr, &W().Record());
        EXPECT_EQ(h->Set(k.kPath.c_str(), &W().Record()), Res_Error);
        EXPECT_EQ(h->GetCreated(), 0);
        EXPECT_EQ(h->GetNumItems(), 0u);
    }
    // No world, or an empty path: nothing to do, and no fault.
    TObject<CScript_ItemHolder> kEmpty(L"", &W().Record());
    EXPECT_EQ(kEmpty->GetCreated(), 0);
    EXPECT_EQ(kEmpty->GetWorld(), W().World());
    // The path is good but there is no record, so there is no world to make items with. The holder
    // stays uncreated, and GetWorld() gives nullptr.
    TObject<CScript_ItemHolder> kNoRecord(kChest, nullptr);
    EXPECT_EQ(kNoRecord->GetCreated(), 0);
    EXPECT_EQ(kNoRecord->GetWorld(), nullptr);
}

TEST_F(ScriptHolders, GuardsOfTheFills)
{
    TObject<CScript_ItemHolder> h(nullptr, &W().Record());
    TObject<CScript_ItemHolder> kNoWorld(nullptr, nullptr);
    // Each case breaks one limit: level 201 is above 200, count 0 is below 1, count 25 is above
    // 24, and the last holder has no world.
    struct SCase
    {
        unsigned long dwLevel, dwCount;
        CScript_ItemHolder* lpHolder;
    } kCases[] = {{201, 5, &*h}, {5, 0, &*h}, {5, 25, &*h}, {5, 5, &*kNoWorld}};
    for (const SCase& k : kCases)
        for (int bCreated : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << k.dwLevel << ", " << k.dwCount << " created " << bCreated);
            // The flag is forced to both values because a refused fill must leave it alone: it may
            // neither set a 0 nor clear a 1.
            k.lpHolder->SetCreated(bCreated);
            EXPECT_EQ(k.lpHolder->CreateRandomItems(k.dwLevel, k.dwCount), Res_Error);
            EXPECT_EQ(k.lpHolder->CreateRandomItemsForTreasureTable(k.dwLevel, k.dwCount), Res_Error);
            EXPECT_EQ(k.lpHolder->CreateRandomMagicalItemsForTreasureTable(k.dwLevel, k.dwCount, 0, 1), Res_Error);
            EXPECT_EQ(k.lpHolder->GetCreated(), bCreated);
            EXPECT_EQ(k.lpHolder->GetNumItems(), 0u);
        }
    // The edges that pass.
    EXPECT_EQ(h->CreateRandomItemsForTreasureTable(200, 1), Res_Ok);
    // Level 0 and count 24 are the other ends of the ranges. The holder is already marked as
    // created by now, and that doesn't stop an item holder from being filled again, unlike a shop.
    EXPECT_EQ(h->CreateRandomItems(0, 24), Res_Ok);
    EXPECT_EQ(h->GetCreated(), 1);
}

// Every seed: the draws up to the first item follow the replay (chance
// first, then the table), at most 24 items, contiguous; over 200 seeds about
// 12 on average, and the first items' categories follow the weights.
TEST_F(ScriptHolders, TreasureTableFillsFollowTheDraws)
{
    // Counting how often a category stands in the table gives its weight, since a draw picks one
    // table entry evenly. A category with 17 entries is drawn 17 times as often as one with a
    // single entry.
    const unsigned char* lpTable = CScript_ItemHolder::GetTreasureTable();
    std::vector<unsigned long> kWeights(37, 0);
    for (unsigned long i = 0; i < CScript_ItemHolder::TreasureTableSize; ++i)
        ++kWeights[lpTable[i]];
    EXPECT_EQ(kWeights[21], 17u);
    EXPECT_EQ(kWeights[33], 60u);
    // The counts are unsigned, so a sum of 0 means that each of the five is 0 and that the table
    // can never give these categories.
    EXPECT_EQ(kWeights[6] + kWeights[20] + kWeights[30] + kWeights[31] + kWeights[36], 0u);

    std::vector<unsigned long> kFirst(37, 0);
    unsigned long dwTotal = 0;
    const unsigned int dwSeeds = 200;
    for (unsigned int s = 1; s <= dwSeeds; ++s)
    {
        SCOPED_TRACE(s);
        TObject<CScript_ItemHolder> h(nullptr, &W().Record());
        // The seed is set after the holder is made, so draws during its making couldn't shift the
        // sequence. The replay starts from the same seed.
        srand(s);
        kyrtest::CRandReplay kReplay(s);
        int iExpected = -1;
        // For example, a draw of 173 gives 73 and fails, 212 gives 12 and passes, and a third draw
        // of 400 then picks entry 400 % 371 = 29. The replay stops there and predicts the first
        // item only.
        for (int i = 0; i < 24 && iExpected < 0; ++i)
            if (kReplay.Next() % 100 < 50)
                iExpected = lpTable[kReplay.Next() % CScript_ItemHolder::TreasureTableSize];
        ASSERT_EQ(h->CreateRandomItemsForTreasureTable(5, 24), Res_Ok);
        const std::vector<unsigned short> k = Categories(*h);
        EXPECT_LE(k.size(), 24u);
        EXPECT_TRUE(Contiguous(*h));
        // iExpected stays -1 only if all 24 chances fail. The holder may then be empty, and there
        // is no first item to compare.
        if (iExpected >= 0)
        {
            ASSERT_FALSE(k.empty());
            EXPECT_EQ(k[0], iExpected);
            ++kFirst[k[0]];
        }
        for (unsigned short c : k)
            EXPECT_GT(kWeights[c], 0u) << c;
        dwTotal += static_cast<unsigned long>(k.size());
    }
    // 24 attempts at 50 percent give 12 items on average. The bounds of 10 and 14 stand for totals
    // between 2000 and 2800 items over the 200 seeds.
    const double dMean = static_cast<double>(dwTotal) / dwSeeds;
    EXPECT_GT(dMean, 10.0);
    EXPECT_LT(dMean, 14.0);
    // The runestones (60 of 371) come first far more often than books (1).
    EXPECT_GT(kFirst[33], 15u);
    // By weight, 200 first items hold about 200 * 60 / 371 = 32 runestones and 0.5 books, so the
    // limits of 15 and 6 leave room for chance on both sides.
    EXPECT_LT(kFirst[34], 6u);
}

TEST_F(ScriptHolders, RandomFillDrawsChanceThenCategory)
{
    for (unsigned int s : {3u, 77u, 1234u})
    {
        SCOPED_TRACE(s);
        TObject<CScript_ItemHolder> h(nullptr, &W().Record());
        srand(s);
        kyrtest::CRandReplay kReplay(s);
        int iExpected = -1;
        // This fill differs from the treasure table in two ways: the chance is 75 percent, and the
        // category is drawn evenly from 0 to 36 without a table.
        for (int i = 0; i < 10 && iExpected < 0; ++i)
            if (kReplay.Next() % 100 < 75)
                iExpected = kReplay.Next() % 37;
        ASSERT_EQ(h->CreateRandomItems(4, 10), Res_Ok);
        // Makes sure the chosen seeds pass a chance within ten attempts, so that there is a drawn
        // category to compare with.
        ASSERT_GE(iExpected, 0);
        // A category the rules cannot fill leaves slot 0 to the next attempt.
        if (!h->GetItemHolder()->kItems[0].IsEmpty() && h->GetItemHolder()->kItems[0].wItemTemplate != iExpected)
            ADD_FAILURE() << "slot 0 holds " << h->GetItemHolder()->kItems[0].wItemTemplate << ", drawn " << iExpected
                          << " (accepted only when that category made no item)";
        EXPECT_TRUE(Contiguous(*h));
        EXPECT_EQ(h->GetCreated(), 1);
    }
}

TEST_F(ScriptHolders, MagicalJewelryWithoutSpecialJewelryTurnsPlain)
{
    // With the game's rules, special jewelry exists at level 3.
    {
        TObject<CScript_ItemHolder> h(nullptr, &W().Record());
        srand(9);
        // Level 3, four items, item type 3 for jewelry, and 1 to ask for special items. Type 3
        // draws categories 5 and 6, which the loop below checks.
        ASSERT_EQ(h->CreateRandomMagicalItemsForTreasureTable(3, 4, 3, 1), Res_Ok);
        ASSERT_EQ(h->GetNumItems(), 4u);
        for (const CDataBase_ItemInstance& i : h->GetItemHolder()->kItems)
            if (!i.IsEmpty())
            {
                EXPECT_TRUE(i.wItemTemplate == 5 || i.wItemTemplate == 6) << i.wItemTemplate;
                // 0xFFFF in this field means that the item has no special modifier, so each item
                // here must carry one.
                EXPECT_NE(i.wSpecialModifierTemplate, 0xFFFF) << "special";
            }
    }
    // Declared after the block above, which needs the full rules. It lives to the end of the test,
    // so the jewelry and the weapons below are both made with the short list.
    CRulesWithoutSpecialJewelry kFixture(*W().World());
    TObject<CScript_ItemHolder> h(nullptr, &W().Record());
    srand(9);
    EXPECT_EQ(h->CreateRandomMagicalItemsForTreasureTable(3, 4, 3, 1), Res_Ok);
    EXPECT_EQ(h->GetNumItems(), 4u) << "the failed special item is made again, plain, in its slot";
    for (const CDataBase_ItemInstance& i : h->GetItemHolder()->kItems)
        if (!i.IsEmpty())
        {
            EXPECT_TRUE(i.wItemTemplate == 5 || i.wItemTemplate == 6) << i.wItemTemplate;
            EXPECT_EQ(i.wSpecialModifierTemplate, 0xFFFF) << "plain after the first failure";
        }
    // Weapons are no jewelry: their fill never switches special off.
    TObject<CScript_ItemHolder> w(nullptr, &W().Record());
    // Item type 0 is weapons, and the one special modifier left is for them. The categories must
    // stay within 7 to 17, the set listed for type 0 in the next test.
    EXPECT_EQ(w->CreateRandomMagicalItemsForTreasureTable(3, 3, 0, 1), Res_Ok);
    for (const CDataBase_ItemInstance& i : w->GetItemHolder()->kItems)
        if (!i.IsEmpty())
        {
            EXPECT_GE(i.wItemTemplate, 7);
            EXPECT_LE(i.wItemTemplate, 17);
        }
}

TEST_F(ScriptHolders, MagicalCategoriesByItemType)
{
    // kAllowed is the complete set for a type, not just examples. Types past 9, here 10 and 999,
    // fall back to category 0.
    struct SCase
    {
        unsigned long dwType;
        std::vector<unsigned long> kAllowed;
    } kCases[] = {
        {0, {7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {1, {0, 1, 2, 3, 4, 18}},
        {2, {24, 25, 26, 27, 28, 29}},
        {3, {5, 6}},
        {4, {19}},
        {5, {21}},
        {6, {22}},
        {7, {23}},
        {8, {34}},
        {9, {33}},
        {10, {0}},
        {999, {0}},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.dwType);
        std::vector<bool> kSeen(37, false);
        // Enough draws to meet every category of the largest set: with 11 drawn evenly, the chance
        // to miss a given one 300 times is far below one in a billion.
        for (int i = 0; i < 300; ++i)
            kSeen[CScript_ItemHolder::DrawMagicalCategory(k.dwType)] = true;
        for (unsigned long c = 0; c < 37; ++c)
        {
            const bool bAllowed = std::find(k.kAllowed.begin(), k.kAllowed.end(), c) != k.kAllowed.end();
            // Compares in both directions: an allowed category that never came up fails just as a
            // forbidden one that did.
            EXPECT_EQ(kSeen[c], bAllowed) << c;
        }
    }
}

TEST_F(ScriptHolders, AHolderSurvivesSaveAndLoad)
{
    TObject<CScript_ItemHolder> h(nullptr, &W().Record());
    srand(21);
    // Up to 50 fills are tried until one gives exactly three items. If none does, the ASSERT below
    // stops the test before the saved text is read.
    for (int i = 0; i < 50 && h->GetNumItems() != 3; ++i)
        h->CreateRandomMagicalItemsForTreasureTable(4, 3, 5, 0);
    ASSERT_EQ(h->GetNumItems(), 3u);
    const std::vector<std::wstring> kSaved = h.Saved();
    ASSERT_GE(kSaved.size(), 4u);
    EXPECT_EQ(kSaved[0], L"addobject: itemholder");
    EXPECT_EQ(kSaved[2], L"\tcreated: 1");
    EXPECT_EQ(kSaved[3], L"\tadditemholder:");

    TObject<CScript_ItemHolder> kLoaded(nullptr, &W().Record());
    ASSERT_EQ(kLoaded.Load(kSaved), Res_Ok);
    EXPECT_EQ(kLoaded->GetCreated(), 1);
    EXPECT_EQ(kLoaded->GetNumItems(), 3u);
    // Saving the loaded holder again must give the same text. This covers everything the stored
    // form contains, not only the flag and the number of items.
    EXPECT_EQ(kLoaded.Saved(), kSaved);
}

TEST_F(ScriptHolders, AShopRollsOnceAndIsEmptyAfterALoad)
{
    TObject<CScript_ShopHolder> s(L"7", &W().Record());
    EXPECT_EQ(s->GetStoreData()->GetType(), 7u);
    EXPECT_EQ(s->GetCreated(), 0);
    srand(2);
    EXPECT_EQ(s->GenerateItems(W().World(), 1, 10, 300), Res_Ok);
    EXPECT_EQ(s->GetCreated(), 1);
    EXPECT_EQ(s->GetStoreData()->GetReputation(), 300u);
    std::vector<unsigned short> kFirst;
    // Empty slots are copied too, so the later comparison covers the whole stock slot by slot.
    for (const CDataBase_ItemInstance& i : s->GetStoreData()->kItems)
        kFirst.push_back(i.wItemTemplate);
    srand(3);
    // Another seed and other numbers, and the call still returns Res_Ok. It changes nothing,
    // though: the items and the reputation of 300 from the first call stay.
    EXPECT_EQ(s->GenerateItems(W().World(), 20, 30, 10), Res_Ok);
    std::vector<unsigned short> kSecond;
    for (const CDataBase_ItemInstance& i : s->GetStoreData()->kItems)
        kSecond.push_back(i.wItemTemplate);
    EXPECT_EQ(kSecond, kFirst) << "generated once";
    EXPECT_EQ(s->GetStoreData()->GetReputation(), 300u);

    // Nothing is stored: a loaded shop starts empty and rolls again.
    EXPECT_TRUE(s.Saved().empty());
    TObject<CScript_ShopHolder> kLoaded(L"7", &W().Record());
    // Loads from no lines at all, which must succeed and leave the shop uncreated, ready to roll
    // its items again.
    ASSERT_EQ(kLoaded.Load(s.Saved()), Res_Ok);
    EXPECT_EQ(kLoaded->GetCreated(), 0);
    for (const CDataBase_ItemInstance& i : kLoaded->GetStoreData()->kItems)
        EXPECT_TRUE(i.IsEmpty());

    // The shop's type is read from its text as a number. Text that is empty or isn't a number
    // gives type 0 and no error.
    struct SCase
    {
        const wchar_t* lpText;
        unsigned long dwType;
    } kTypes[] = {{L"", 0}, {L"12", 12}, {L"shop", 0}};
    for (const SCase& k : kTypes)
    {
        TObject<CScript_ShopHolder> t(k.lpText, &W().Record());
        EXPECT_EQ(t->GetStoreData()->GetType(), k.dwType);
    }
}
