// The design tree's equipment and difficulty: "Item" chains made through
// the sample rules' item generator, and "levels_per_diff" with the player
// data's difficulty.
#include "ulmex_kyr_test_creatures.h"
#include "ulmex_kyr_test_world.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using kyrtest::CCreatureFile;

namespace
{
// LoadCreature hands back a raw pointer that the test owns; this type deletes the template at the
// end of its scope.
typedef std::unique_ptr<CDataBase_Creature> CreaturePtr;

// WithItems builds a creature file in memory, Load turns it into a template with the suite's
// rules, and CountItems tells how many equipped slots the item chain filled.
class CreatureItems : public ::testing::Test
{
protected:
    // The rules are read from disk once and shared by the suite's tests.
    // TheSampleRulesHoldEveryCategory checks the outcome of this load by its item count.
    static void SetUpTestSuite()
    {
        lpRules = new CDataBase_Rules;
        lpRules->Create(L"gamedata\\kyr\\game_rules");
    }
    static void TearDownTestSuite()
    {
        delete lpRules;
        lpRules = nullptr;
    }

    // "Creature" at level 5 with a chain of "Item" nodes of these types.
    static CCreatureFile WithItems(std::initializer_list<int> kTypes)
    {
        CCreatureFile k;
        unsigned long c = k.NamedCreature(L"x");
        unsigned long a = k.kDesign.Node(L"Additional");
        k.kDesign.Int(a, L"level", 5).Link(c, 3, a);
        // The first item hangs on link 6 of the creature node, each later one on link 0 of the
        // item before it. Types {0, 18} give creature -6-> item 0 -0-> item 18.
        unsigned long dwPrevious = c, dwSlot = 6;
        for (int iType : kTypes)
        {
            // Item nodes are added after the others, so the last item is node Size() - 1. Tests
            // that change an item afterwards rely on this.
            unsigned long n = k.kDesign.Node(L"Item");
            k.kDesign.Int(n, L"type", iType).Int(n, L"variation", 0);
            k.kDesign.Link(dwPrevious, dwSlot, n);
            dwPrevious = n;
            dwSlot = 0;
        }
        return k;
    }
    // Without player data the template has no difficulty to scale its level by.
    static CreaturePtr Load(const CCreatureFile& k, CDataBase_PlayerData* lpPlayer = nullptr)
    {
        return CreaturePtr(kyrtest::LoadCreature(k, nullptr, nullptr, lpRules, lpPlayer));
    }
    static unsigned long CountItems(const CDataBase_Creature& c)
    {
        unsigned long n = 0;
        for (const CDataBase_ItemInstance& k : c.GetCreatureData().kActiveItems)
            n += !k.IsEmpty();
        return n;
    }

    static CDataBase_Rules* lpRules;
};
CDataBase_Rules* CreatureItems::lpRules = nullptr;
} // namespace

TEST_F(CreatureItems, TheSampleRulesHoldEveryCategory)
{
    // The loop over item types in the next test runs to the same 37, so a new category must change
    // both numbers.
    ASSERT_EQ(lpRules->GetBasicItemTemplate().GetNumItems(), 37u);
}

TEST_F(CreatureItems, EveryItemTypeGoesToItsSlotOrMakesNoItem)
{
    for (int iType = 0; iType < 37; ++iType)
    {
        CreaturePtr c = Load(WithItems({iType}));
        // The expected slot comes from the same function that maps types for the template;
        // 0xFFFFFFFF means that the type has no slot, and then no item may appear.
        unsigned long dwSlot = CDataBase_Creature::GetSlotForItemType(static_cast<unsigned long>(iType));
        if (dwSlot == 0xFFFFFFFF)
        {
            EXPECT_EQ(CountItems(*c), 0u) << iType;
            continue;
        }
        EXPECT_EQ(CountItems(*c), 1u) << iType;
        const CDataBase_ItemInstance& k = c->GetCreatureData().kActiveItems[dwSlot];
        EXPECT_EQ(k.wItemTemplate, iType) << iType;
        EXPECT_EQ(k.wVariation, 0) << iType;
    }
}

TEST_F(CreatureItems, ItemsWithoutASlotStillLeadTheChainOn)
{
    // Types 5 and 6 have no slot. The reader must still follow their link 0 to reach type 0 (slot
    // 1) and type 18 (slot 8), hence two items from four nodes.
    CreaturePtr c = Load(WithItems({5, 6, 0, 18}));
    EXPECT_EQ(CountItems(*c), 2u);
    EXPECT_EQ(c->GetCreatureData().kActiveItems[1].wItemTemplate, 0);
    EXPECT_EQ(c->GetCreatureData().kActiveItems[8].wItemTemplate, 18);
}

TEST_F(CreatureItems, TheGeneratorGetsTheCreaturesLevelAndTheNodesNumbers)
{
    CCreatureFile k = WithItems({8});
    unsigned long n = k.kDesign.Size() - 1;
    k.kDesign.Int(n, L"racematerial", 1).Int(n, L"specialmodifier", 2).Int(n, L"setmodifier", 0);
    // The same seed is set before the load and before the direct call below, so that both items
    // come from the same random sequence.
    std::srand(5);
    CreaturePtr c = Load(k);
    // The same call on the rules, from the same draws after the template's.
    CDataBase_ItemInstance kExpected;
    std::srand(5);
    // Type 8, variation 0 and the creature's level 5 for both level arguments; the 2 is the node's
    // specialmodifier.
    lpRules->GenerateSpecifiedItem(8, 0, 5, 5, 1, 1, 1, 0, 2, 0, kExpected);
    const CDataBase_ItemInstance& kMade = c->GetCreatureData().kActiveItems[7];
    EXPECT_EQ(kMade.wItemTemplate, kExpected.wItemTemplate);
    EXPECT_EQ(kMade.wLevel, kExpected.wLevel);
    EXPECT_EQ(kMade.wRaceMaterialTemplate, kExpected.wRaceMaterialTemplate);
    EXPECT_EQ(kMade.wSpecialModifierTemplate, kExpected.wSpecialModifierTemplate);
    EXPECT_EQ(kMade.wMinDamage, kExpected.wMinDamage);
    EXPECT_EQ(kMade.wMaxDamage, kExpected.wMaxDamage);
    EXPECT_EQ(kMade.dwGold, kExpected.dwGold);
}

TEST_F(CreatureItems, AnItemLinkedToItselfMakesOneItem)
{
    CCreatureFile k = WithItems({0});
    unsigned long n = k.kDesign.Size() - 1;
    // Link 0 is the way to the next item, so this node is its own successor. A reader that did not
    // remember visited nodes would never finish.
    k.kDesign.Link(n, 0, n);
    CreaturePtr c = Load(k);
    EXPECT_EQ(CountItems(*c), 1u);
    // A loop of two reads each once.
    CCreatureFile k2 = WithItems({0, 18});
    k2.kDesign.Link(k2.kDesign.Size() - 1, 0, k2.kDesign.Size() - 2);
    EXPECT_EQ(CountItems(*Load(k2)), 2u);
}

TEST_F(CreatureItems, WithoutRulesNoItemIsMade)
{
    // The same two types fill two slots when rules are given, so the zero here comes from the
    // missing rules alone.
    CreaturePtr c(kyrtest::LoadCreature(WithItems({0, 18})));
    EXPECT_EQ(CountItems(*c), 0u);
}

TEST_F(CreatureItems, LevelsPerDifficultyNeedPlayerData)
{
    std::unique_ptr<CDataBase_PlayerData> lpPlayer(new CDataBase_PlayerData);
    lpPlayer->SetDifficulty(CDataBase_PlayerData::DifficultyHard);
    CCreatureFile k;
    unsigned long c = k.NamedCreature(L"x");
    unsigned long a = k.kDesign.Node(L"Additional");
    k.kDesign.Int(a, L"level", 4).Int(a, L"levels_per_diff", 3).Link(c, 3, a);
    // The level grows by levels_per_diff times the difficulty, which counts 2 for hard and 0 for
    // easy: 4 + 3 * 2 = 10. The health maximum checked below then is 4 * 10 + 20 = 60.
    EXPECT_EQ(Load(k, lpPlayer.get())->GetCreatureData().iLevel, 4 + 3 * 2);
    EXPECT_EQ(Load(k, nullptr)->GetCreatureData().iLevel, 4);
    // The derived values follow the grown level.
    EXPECT_EQ(Load(k, lpPlayer.get())->GetCreatureData().iHealthMax, 4 * 10 + 20);
    lpPlayer->SetDifficulty(CDataBase_PlayerData::DifficultyEasy);
    EXPECT_EQ(Load(k, lpPlayer.get())->GetCreatureData().iLevel, 4);
}
