// The player's item, gold and legendary-item nodes on the sample level's
// world, on a prepared creature record (page counts, stacks, flags): the
// free-slot search, the unit messages of a removal, changing (a failed
// generation keeps the old stack), identification texts and the
// achievement counter, the creature record saved and loaded after the
// changes, gold with its bounds, the legendary flags, values from a graph
// that the generator refuses, and the two sample scripts.
#include "ulmex_kyr_scripting_test_world.h"

#include "ulmex_kyr_scripting_nodes_player.h"
#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
typedef CDataBase_CreatureData Creature;
typedef CDataBase_ItemInstance Item;

// Item categories as the node inputs and wItemTemplate hold them. The 16-bit base type lets them
// go unchanged into Put and Count and widen without a sign in Int.
enum : unsigned short
{
    Rings = 5,
    Food = 19,
    Keys = 21,
};

// A parent that keeps what the world's messages carry while they are valid:
// a copy of the item of 22 and 23 and the text of 27.
class CCapturingParent : public kyrtest::CRecordingParent
{
public:
    // One message as it was at the moment of sending. lpData is kept as an address for identity
    // checks against a slot; kItem holds the content, because the slot behind lpData may be
    // reduced or reset before the test looks at it.
    struct SCopy
    {
        unsigned long dwType, dwParameter;
        const void* lpData;
        Item kItem;
        std::wstring kText;
    };
    // Records first and then hands the message to the base parent, whose answer is returned, so
    // the world sees the same result as with the ordinary recording parent.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override
    {
        SCopy k{dwType, dwParameter, lpData, Item(), L""};
        // The payload type depends on the message number, so lpData is read as an item for 22 and
        // 23 alone. Other messages keep a default item, and a null payload is recorded without
        // being read.
        if ((dwType == 22 || dwType == 23) && lpData)
            k.kItem = *static_cast<Item*>(lpData);
        if (dwType == 27 && lpData)
            k.kText = static_cast<const wchar_t*>(lpData);
        kCopies.push_back(k);
        return kyrtest::CRecordingParent::HandleMessage(lpSender, dwType, dwParameter, lpData);
    }
    // Filters by type in order of arrival. The result is a vector of its own, so it stays valid
    // when the next Run clears kCopies.
    std::vector<SCopy> Of(unsigned long dwType) const
    {
        std::vector<SCopy> kOut;
        for (const SCopy& k : kCopies)
            if (k.dwType == dwType)
                kOut.push_back(k);
        return kOut;
    }
    std::vector<SCopy> kCopies;
};

class ScriptPlayerItems : public ScriptWorldTest
{
protected:
    // The base set-up comes first because Prepare and SetParent both work on its live world. From
    // then on messages of that world arrive in kCapture.
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        Prepare();
        W().LiveWorld()->SetParent(&kCapture);
    }
    // The world must get its former parent back before the base tears down: kCapture is a member
    // of this fixture and dies with it, which would leave the world pointing at a destroyed
    // object.
    void TearDown() override
    {
        W().LiveWorld()->SetParent(&W().Parent());
        ScriptWorldTest::TearDown();
    }

    // Every slot empty; page 0 has 5 usable slots, the others none; the
    // world's item flags clear.
    void Prepare()
    {
        // Carried and equipped items are separate arrays, and both have to be cleared. Tests also
        // call this between table rows, so no item or cutscene flag of one row reaches the next.
        for (Item& k : P().kItems)
            k.Reset();
        for (Item& k : P().kActiveItems)
            k.Reset();
        std::fill(std::begin(P().iActiveItemSlots), std::end(P().iActiveItemSlots), 0);
        // Usable slots count from the start of a page, and a page spans 70 slots. With 5 on page 0
        // the usable slots are 0 to 4; slot i belongs to page i / 70, so 211 is the second slot of
        // page 3.
        P().iActiveItemSlots[0] = 5;
        W().LiveWorld()->SetItemReceivedDuringCutscene(0);
        W().LiveWorld()->SetItemLostDuringCutscene(0);
    }
    // A stack of a real item (variation v of the category) in slot i.
    static Item& Put(unsigned long i, unsigned short wType, unsigned short wVariation, unsigned short wCount,
                     unsigned long dwFlags = 0)
    {
        // Writes straight into the slot, past the nodes: no search for a free slot and no regard
        // for usable counts, so tests can fill slots such as 400 or 600 on pages that have none. A
        // failed generation is reported but does not stop the test.
        Item& k = P().kItems[i];
        EXPECT_EQ(W().LiveWorld()->GetRules()->GenerateSpecifiedItem(wType, 0, 1, 1, wCount, wCount, 0xFFFFFFFF,
                                                                     wVariation, 0xFFFFFFFF, 0xFFFFFFFF, k),
                  Res_Ok);
        // Set after the generation, so the flags are exactly those the caller asked for. The
        // returned reference is the slot itself, which lets callers bend single fields such as
        // wVariation or wNumItems afterwards.
        k.dwFlags = dwFlags;
        return k;
    }
    // Clears the copies before the node runs, so kCapture describes the latest Run and nothing
    // earlier. The result is the output the node leaves through; the item nodes here use 0 for
    // success and 1 for failure.
    int Run(const std::wstring& kNode, const std::vector<SInput>& kInputs = {})
    {
        kCapture.kCopies.clear();
        return W().RunNode(kNode, kInputs);
    }
    // Static, like Put and World, so the captureless lambdas in the test tables can call it
    // without the fixture object.
    static Creature& P() { return *W().Player()->GetCreatureData(); }
    static CKyr_World& World() { return *W().LiveWorld(); }
    // The number travels as decimal text. The long long parameter lets a test write negative or
    // oversized values as they are, and how they wrap is left to the node.
    static SInput Int(long long i) { return SInput::Of(L"Int", std::to_wstring(i)); }
    static SInput Bool(int b) { return SInput::Of(L"Bool", std::to_wstring(b)); }
    // Sums stack sizes, not slots, over the carried items of all pages. Equipped items are left
    // out, and pages without usable slots still count.
    static unsigned long Count(unsigned short wType, unsigned short wVariation)
    {
        unsigned long n = 0;
        for (const Item& k : P().kItems)
            if (k.wItemTemplate == wType && k.wVariation == wVariation)
                n += k.wNumItems;
        return n;
    }
    // The notify effect shows up as one more dynamic entity. Tests compare with a count taken
    // beforehand, so the entities the level already has do not matter.
    static unsigned long Entities() { return World().GetLevel()->GetNumDynamicEntities(); }

    CCapturingParent kCapture;
};

// ---------------------------------------------------------------------------
// Adding
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerItems, AddingTakesTheLastFreeUsableSlot)
{
    struct SRow
    {
        const char* lpCase;
        std::function<void()> kPrepare;
        int iOutput;
        long iSlot; // where the item lands, -1 none
    };
    // Each kPrepare runs on top of a fresh Prepare. The search prefers the highest usable slot
    // over all pages: with 2 usable slots on page 3 the item lands in 3 * 70 + 1 = 211, although
    // page 0 is empty.
    const std::vector<SRow> kRows = {
        {"page 0 empty: its last usable slot", [] {}, 0, 4},
        {"free slots on pages 0 and 3", [] { P().iActiveItemSlots[3] = 2; }, 0, 211},
        {"a slot past the usable count is not free",
         [] {
             for (int i = 0; i < 5; ++i)
                 Put(i, Food, 0, 1);
         },
         1, -1},
        {"only equipped slots empty",
         [] {
             for (int i = 0; i < 5; ++i)
                 Put(i, Food, 0, 1);
             P().kActiveItems[3].Reset();
         },
         1, -1},
        {"a slot without variation counts as free",
         [] {
             for (int i = 0; i < 5; ++i)
                 Put(i, Food, 0, 1);
             // The slot still names a category, but 0xFFFF as variation makes it free for this
             // node, and the new keys overwrite it. The magical add treats such a slot
             // differently, see the next test.
             P().kItems[1].wVariation = 0xFFFF;
         },
         0, 1},
        {"a page count above 70 stays on its page",
         [] {
             for (int i = 0; i < 5; ++i)
                 Put(i, Food, 0, 1);
             // The count is cut to the 70 slots of a page, so the last free one is 69. Used as it
             // stands, 500 would reach slot 499, which belongs to page 7.
             P().iActiveItemSlots[0] = 500;
         },
         0, 69},
        {"a negative page count has no slots",
         [] {
             for (int i = 0; i < 5; ++i)
                 Put(i, Food, 0, 1);
             // The count is signed. Read as unsigned, -4 would be a huge number, and the empty
             // slots of page 1 would look usable.
             P().iActiveItemSlots[1] = -4;
         },
         1, -1},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpCase);
        Prepare();
        k.kPrepare();
        EXPECT_EQ(Run(L"Player_Item_AddItem", {Int(Keys), Int(1), Int(3)}), k.iOutput);
        std::vector<CCapturingParent::SCopy> k22 = kCapture.Of(22);
        // The received flag has to follow the outcome in both directions: set on success, still
        // clear when no slot was found.
        EXPECT_EQ(World().GetItemReceivedDuringCutscene(), k.iSlot >= 0 ? 1 : 0);
        if (k.iSlot < 0)
        {
            EXPECT_TRUE(k22.empty());
            continue;
        }
        ASSERT_EQ(k22.size(), 1u);
        // The message carries the address of the slot in the creature record, not of a temporary
        // item.
        EXPECT_EQ(k22[0].lpData, &P().kItems[k.iSlot]);
        EXPECT_EQ(k22[0].dwParameter, 0u);
        const Item& kSlot = P().kItems[k.iSlot];
        EXPECT_TRUE(kSlot.wItemTemplate == Keys && kSlot.wVariation == 1 && kSlot.wNumItems == 3 && kSlot.wLevel == 1);
    }
}

// The magical add draws the racial material, then the special modifier,
// for the category at the level; Special asks the generator for the special.
TEST_F(ScriptPlayerItems, MagicalItemsCarryTheirModifiers)
{
    // The two draws made here are compared with what the node writes into the item, so the test
    // relies on a draw for the same level and category giving the same index again.
    CDataBase_Rules& kRules = *World().GetRules();
    const unsigned long dwMaterial = kRules.GetRandomAdditionalItemTemplateIndex(3, Keys);
    const unsigned long dwSpecial = kRules.GetRandomSpecialItemTemplateIndex(3, Keys);
    // 0xFFFFFFFF means no modifier applies. Cut to 16 bits it becomes 0xFFFF, the value a plain
    // item carries, so without these two stops the comparisons below could pass on an item with no
    // modifier at all.
    ASSERT_NE(dwMaterial, 0xFFFFFFFFUL) << "the rules allow a racial material for keys at level 3";
    ASSERT_NE(dwSpecial, 0xFFFFFFFFUL) << "the rules allow a special modifier for keys at level 3";

    EXPECT_EQ(Run(L"Player_Item_AddItem_Magical", {Int(Keys), Int(0), Int(2), Bool(1), Bool(1), Int(3)}), 0);
    const Item& k = P().kItems[4];
    EXPECT_TRUE(k.wItemTemplate == Keys && k.wNumItems == 2 && k.wLevel == 3);
    EXPECT_EQ(k.wRaceMaterialTemplate, static_cast<unsigned short>(dwMaterial));
    EXPECT_EQ(k.wSpecialModifierTemplate, static_cast<unsigned short>(dwSpecial));
    EXPECT_EQ(kCapture.Of(22).size(), 1u);

    // Plain: neither modifier. A slot without variation is not free here.
    Prepare();
    // Slots 0 to 4 are filled and slot 2 alone loses its variation. The first add must fail; after
    // the reset of slot 2 the same add succeeds and lands there, the one free usable slot.
    for (int i = 0; i < 5; ++i)
        Put(i, Food, 0, 1).wVariation = i == 2 ? 0xFFFF : 0;
    EXPECT_EQ(Run(L"Player_Item_AddItem_Magical", {Int(Rings), Int(0), Int(1), Bool(0), Bool(0), Int(3)}), 1);
    P().kItems[2].Reset();
    EXPECT_EQ(Run(L"Player_Item_AddItem_Magical", {Int(Rings), Int(0), Int(1), Bool(0), Bool(0), Int(3)}), 0);
    EXPECT_EQ(P().kItems[2].wRaceMaterialTemplate, 0xFFFF);
    EXPECT_EQ(P().kItems[2].wSpecialModifierTemplate, 0xFFFF);

    // Special at a level where no special applies: the generator fails.
    Prepare();
    // Keys took a special modifier at level 3 but none exists for level 90. The free slots do not
    // help: a refused generation leaves no message and no received flag.
    EXPECT_EQ(Run(L"Player_Item_AddItem_Magical", {Int(Keys), Int(0), Int(1), Bool(0), Bool(1), Int(90)}), 1);
    EXPECT_TRUE(kCapture.Of(22).empty());
    EXPECT_EQ(World().GetItemReceivedDuringCutscene(), 0);
    // Any input missing: nothing.
    EXPECT_EQ(Run(L"Player_Item_AddItem_Magical", {Int(Keys), Int(0), Int(1), SInput::Wrong(), Bool(0), Int(3)}), 1);
    EXPECT_TRUE(P().kItems[4].IsEmpty());
}

// Values from a graph that name no item reach the generator, which refuses
// them; nothing is added or changed.
TEST_F(ScriptPlayerItems, UnknownItemsFromAGraphFail)
{
    // These two keys are the valid source for the change node, so its failure below must come from
    // the target and not from a missing source.
    Put(0, Keys, 0, 2);
    // Pairs of category and variation. They cover unknown positive numbers, negative ones and the
    // 16-bit edge: -1 and 65535 share the low 16 bits 0xFFFF, the mark of a slot without
    // variation.
    const std::vector<std::pair<long long, long long>> kBad = {{37, 0},       {40, 0},    {65535, 0},        {-1, 0},
                                                               {Keys, 65534}, {Keys, -1}, {INT_MAX, INT_MIN}};
    for (const auto& kValue : kBad)
    {
        SCOPED_TRACE(std::to_string(kValue.first) + " " + std::to_string(kValue.second));
        EXPECT_EQ(Run(L"Player_Item_AddItem", {Int(kValue.first), Int(kValue.second), Int(1)}), 1);
        EXPECT_EQ(Run(L"Player_Item_AddItem_Magical",
                      {Int(kValue.first), Int(kValue.second), Int(1), Bool(1), Bool(1), Int(3)}),
                  1);
        EXPECT_EQ(Run(L"Player_Item_ChangeItem", {Int(Keys), Int(0), Int(kValue.first), Int(kValue.second)}), 1);
        EXPECT_EQ(P().kItems[0].wNumItems, 2) << "the old stack stays";
        EXPECT_TRUE(kCapture.Of(22).empty());
    }
    EXPECT_EQ(Count(Keys, 0), 2u);
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(P().kItems[i].IsEmpty()) << i;
}

// ---------------------------------------------------------------------------
// Testing and removing
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerItems, RemovalReportsEveryUnit)
{
    struct SRow
    {
        const char* lpCase;
        long long qwAmount;
        int iOutput;
        std::vector<unsigned long> kMessageSlots; // the slot of each message 23
        unsigned short wFirst, wSecond;           // the counts left in slots 3 and 400
        int bLost;
    };
    // Removal is all or nothing. The slots hold 2 + 4 = 6 matching keys: asking for 5 empties slot
    // 3 and leaves 1 in slot 400, while asking for 7 touches neither. An amount of -1 becomes
    // 0xFFFFFFFF and is more than 6. Asking for 0 succeeds and sets the lost flag without any
    // message.
    const std::vector<SRow> kRows = {
        {"5 over 2 and 4", 5, 0, {3, 3, 400, 400, 400}, 0, 1, 1},
        {"all", 6, 0, {3, 3, 400, 400, 400, 400}, 0, 0, 1},
        {"none asked", 0, 0, {}, 2, 4, 1},
        {"more than there is", 7, 1, {}, 2, 4, 0},
        {"negative is a large unsigned amount", -1, 1, {}, 2, 4, 0},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpCase);
        Prepare();
        Put(3, Keys, 2, 2);
        // Slots 350 to 419 form page 5. Usable counts limit where items are added, not where they
        // are found, so this stack is tested and removed like the one in slot 3.
        Put(400, Keys, 2, 4); // on page 5, which has no usable slots
        Put(7, Keys, 1, 9);   // another variation
        // The test node runs first on the same record and must agree with the removal that
        // follows. It sends no messages and leaves the stacks alone, otherwise the counts expected
        // below would be off.
        EXPECT_EQ(Run(L"Player_Item_DoesHaveItem", {Int(Keys), Int(2), Int(k.qwAmount)}), k.iOutput);
        EXPECT_TRUE(kCapture.kCopies.empty());
        EXPECT_EQ(Run(L"Player_Item_RemoveItem", {Int(Keys), Int(2), Int(k.qwAmount)}), k.iOutput);
        std::vector<CCapturingParent::SCopy> k23 = kCapture.Of(23);
        ASSERT_EQ(k23.size(), k.kMessageSlots.size());
        for (size_t i = 0; i < k23.size(); ++i)
        {
            EXPECT_EQ(k23[i].lpData, &P().kItems[k.kMessageSlots[i]]) << i;
            // One message per unit, but each shows the whole stack: the three messages for slot
            // 400 all carry 4, since the count is lowered after the stack's messages have gone
            // out.
            EXPECT_EQ(k23[i].kItem.wNumItems, k.kMessageSlots[i] == 3 ? 2 : 4) << "sent before the count drops";
        }
        EXPECT_EQ(P().kItems[3].IsEmpty(), k.wFirst == 0);
        EXPECT_EQ(P().kItems[400].IsEmpty(), k.wSecond == 0);
        if (k.wFirst)
        {
            EXPECT_EQ(P().kItems[3].wNumItems, k.wFirst);
        }
        if (k.wSecond)
        {
            EXPECT_EQ(P().kItems[400].wNumItems, k.wSecond);
        }
        EXPECT_EQ(World().GetItemLostDuringCutscene(), k.bLost);
        EXPECT_EQ(P().kItems[7].wNumItems, 9);
    }

    // A matching slot that holds 0 is reset; an empty slot never matches.
    Prepare();
    Put(2, Keys, 2, 1).wNumItems = 0;
    EXPECT_EQ(Run(L"Player_Item_RemoveItem", {Int(Keys), Int(2), Int(0)}), 0);
    EXPECT_TRUE(P().kItems[2].IsEmpty());
    EXPECT_EQ(World().GetItemLostDuringCutscene(), 1);
    // 65535 and -1 both end as 0xFFFF in 16 bits, the value of a missing variation. Asking for it
    // must not turn the empty slots into matches.
    EXPECT_EQ(Run(L"Player_Item_DoesHaveItem", {Int(65535), Int(65535), Int(1)}), 1);
    EXPECT_EQ(Run(L"Player_Item_RemoveItem", {Int(-1), Int(-1), Int(1)}), 1);
    EXPECT_TRUE(kCapture.kCopies.empty());
    // 16-bit comparison: 65536 + 21 is the keys.
    Put(1, Keys, 0, 1);
    EXPECT_EQ(Run(L"Player_Item_DoesHaveItem", {Int(65536 + Keys), Int(65536), Int(1)}), 0);
}

// ---------------------------------------------------------------------------
// Changing
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerItems, ChangingMakesSingleItemsAndKeepsWhatCannotChange)
{
    // Slots 0 and 600 hold the variation to change, the latter on page 8 without usable slots;
    // slot 1 holds another variation and has to stay. Stack sizes are lost: 7 and 3 units become
    // one ring per slot.
    Put(0, Food, 1, 7);
    Put(600, Food, 1, 3);
    Put(1, Food, 2, 5);
    const unsigned long dwBefore = Entities();
    EXPECT_EQ(Run(L"Player_Item_ChangeItem", {Int(Food), Int(1), Int(Rings), Int(2)}), 0);
    for (unsigned long i : {0ul, 600ul})
    {
        const Item& k = P().kItems[i];
        EXPECT_TRUE(k.wItemTemplate == Rings && k.wVariation == 2 && k.wNumItems == 1) << i;
        // The level of the new item is not fixed by the inputs, so the test accepts the range 1 to
        // 20.
        EXPECT_TRUE(k.wLevel >= 1 && k.wLevel <= 20);
    }
    EXPECT_EQ(P().kItems[1].wNumItems, 5);
    EXPECT_TRUE(kCapture.Of(22).empty()) << "no message 22 for changed items";
    // One effect per successful run, not per slot: two stacks changed, one entity more.
    EXPECT_EQ(Entities(), dwBefore + 1) << "the notify effect";

    // None to change: no effect.
    EXPECT_EQ(Run(L"Player_Item_ChangeItem", {Int(Food), Int(1), Int(Rings), Int(2)}), 1);
    EXPECT_EQ(Entities(), dwBefore + 1);

    // A target the rules do not know: the old stack stays, no change.
    EXPECT_EQ(Run(L"Player_Item_ChangeItem", {Int(Food), Int(2), Int(Rings), Int(99)}), 1);
    EXPECT_TRUE(P().kItems[1].wItemTemplate == Food && P().kItems[1].wVariation == 2 && P().kItems[1].wNumItems == 5);
    EXPECT_EQ(Entities(), dwBefore + 1);
}

// After adding, removing and changing, the creature record saves and loads
// with the same items.
TEST_F(ScriptPlayerItems, TheChangedRecordSavesAndLoads)
{
    // Three usable slots on page 2 are 140 to 142, so the adds go there before page 0: keys into
    // 142, food into 141. Removing 3 of 4 keys leaves 1, and the 6 food units become a single
    // ring.
    P().iActiveItemSlots[2] = 3;
    EXPECT_EQ(Run(L"Player_Item_AddItem", {Int(Keys), Int(0), Int(4)}), 0);
    EXPECT_EQ(Run(L"Player_Item_AddItem", {Int(Food), Int(1), Int(6)}), 0);
    EXPECT_EQ(Run(L"Player_Item_RemoveItem", {Int(Keys), Int(0), Int(3)}), 0);
    EXPECT_EQ(Run(L"Player_Item_ChangeItem", {Int(Food), Int(1), Int(Rings), Int(0)}), 0);
    std::unique_ptr<Creature> lpBack(new Creature);
    kyrtest::RoundTrip(P(), *lpBack);
    for (unsigned long i = 0; i < Creature::NumItems; ++i)
    {
        // Walks all carried slots, used or not, so an item that moved to another slot in saving
        // fails as well. The totals below are taken from the live record and hold for the loaded
        // one through this comparison.
        const Item &a = P().kItems[i], &b = lpBack->kItems[i];
        ASSERT_TRUE(a.wItemTemplate == b.wItemTemplate && a.wVariation == b.wVariation && a.wNumItems == b.wNumItems &&
                    a.wLevel == b.wLevel && a.dwFlags == b.dwFlags)
            << "slot " << i;
    }
    EXPECT_EQ(Count(Keys, 0), 1u);
    EXPECT_EQ(Count(Rings, 0), 1u);
    EXPECT_EQ(lpBack->iActiveItemSlots[2], 3);
}

// ---------------------------------------------------------------------------
// Identification
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerItems, IdentifyingReportsEachItem)
{
    const unsigned long dwHidden = Item::Flag_NotIdentified | Item::Flag_ItemCursed | Item::Flag_CursedNotIdentified;
    // Each slot covers one case: both states hidden, only the identity hidden, only the curse
    // hidden, and nothing to reveal. Slot 500 shows that pages without usable slots are identified
    // too.
    Put(0, Keys, 0, 1, dwHidden);
    Put(500, Rings, 1, 1, Item::Flag_NotIdentified);
    Put(2, Food, 0, 1, Item::Flag_ItemCursed | Item::Flag_CursedNotIdentified); // identified, curse hidden
    Put(3, Food, 1, 1, 0);
    // The equipped ring is a copy with its own flags, so it is identified, reported and counted
    // separately from the carried one.
    P().kActiveItems[5] = P().kItems[500];
    Item& kNameless = Put(4, Keys, 1, 1, Item::Flag_NotIdentified);
    // Changed after the generation, which would have refused an unknown variation. The item is
    // identified like the others but yields no message, as there is no name to print.
    kNameless.wVariation = 40; // the rules cannot name it
    const unsigned long dwPoints = World().GetPlayerData()->GetAchievementPoints(107);
    const unsigned long dwBefore = Entities();

    // The names are read while the items are still unidentified; the messages sent later must
    // contain the same text.
    wchar_t szKey[2048], szRing[2048];
    ASSERT_EQ(World().GetFullItemName(P().kItems[0], szKey, 2048), Res_Ok);
    ASSERT_EQ(World().GetFullItemName(P().kItems[500], szRing, 2048), Res_Ok);
    const std::wstring kIdentified =
        World().GetGuiRenderer()->GetLanguage()->GetText(L"game\\game_ex\\console\\item_identified")->Get();
    const std::wstring kCursed =
        World().GetGuiRenderer()->GetLanguage()->GetText(L"game\\game_ex\\console\\item_cursedidentified")->Get();
    EXPECT_EQ(kIdentified, L"Identified");
    EXPECT_EQ(kCursed, L"Curse revealed");

    EXPECT_EQ(Run(L"Player_Item_IdentifyAllItems"), 0);
    std::vector<CCapturingParent::SCopy> k27 = kCapture.Of(27);
    const std::vector<std::wstring> kExpected = {
        kIdentified + L": <color:#09D4FF>" + szKey,         kCursed + L": <color:#FF0932>" + szKey,
        kCursed + L": <color:#FF0932>" + std::wstring(L""), // replaced below by the food's name
        kIdentified + L": <color:#09D4FF>" + szRing,        kIdentified + L": <color:#09D4FF>" + szRing,
    };
    // Carried slots report in index order, then the equipped ones. Slot 0 gives two texts,
    // identity before curse, slot 2 one, the two rings one each and the nameless key none: 2 + 1 +
    // 1 + 1 = 5.
    ASSERT_EQ(k27.size(), 5u);
    EXPECT_EQ(k27[0].kText, kExpected[0]);
    EXPECT_EQ(k27[1].kText, kExpected[1]);
    // Position 0 means the text starts with the curse prefix; the food's name after it is left
    // open.
    EXPECT_EQ(k27[2].kText.find(kCursed + L": <color:#FF0932>"), 0u);
    EXPECT_EQ(k27[3].kText, kExpected[3]) << "the carried ring";
    EXPECT_EQ(k27[4].kText, kExpected[4]) << "the equipped ring";
    // The counter follows identified items, not messages: the food with the revealed curse adds
    // nothing, the nameless key does.
    EXPECT_EQ(World().GetPlayerData()->GetAchievementPoints(107), dwPoints + 4) << "key, nameless key, two rings";
    // The item stays cursed. Identification clears the two flags that hide something and leaves
    // the curse itself.
    EXPECT_EQ(P().kItems[0].dwFlags, static_cast<unsigned long>(Item::Flag_ItemCursed));
    EXPECT_EQ(P().kItems[2].dwFlags, static_cast<unsigned long>(Item::Flag_ItemCursed));
    EXPECT_EQ(P().kItems[4].dwFlags, 0u) << "identified without a text";
    EXPECT_EQ(P().kActiveItems[5].dwFlags, 0u);
    EXPECT_EQ(Entities(), dwBefore + 1);

    // IdentifyItems: one category, curses stay hidden; the effect also
    // without Type.
    Put(0, Keys, 0, 1, dwHidden);
    // A ring of another category, still unidentified, shows that the node keeps to the category it
    // is given.
    Put(1, Rings, 0, 1, Item::Flag_NotIdentified);
    EXPECT_EQ(Run(L"Player_Item_IdentifyItems", {Int(Keys)}), 0);
    ASSERT_EQ(kCapture.Of(27).size(), 1u);
    EXPECT_EQ(kCapture.Of(27)[0].kText, kExpected[0]);
    EXPECT_EQ(P().kItems[0].dwFlags,
              static_cast<unsigned long>(Item::Flag_ItemCursed | Item::Flag_CursedNotIdentified));
    EXPECT_EQ(P().kItems[1].dwFlags, static_cast<unsigned long>(Item::Flag_NotIdentified));
    EXPECT_EQ(World().GetPlayerData()->GetAchievementPoints(107), dwPoints + 5);
    EXPECT_EQ(Run(L"Player_Item_IdentifyItems", {SInput::Wrong()}), 0);
    EXPECT_TRUE(kCapture.Of(27).empty());
    // Two more effects since the last count: one from the keys and one from the run with the
    // unusable input, which leaves through output 0 but identifies nothing.
    EXPECT_EQ(Entities(), dwBefore + 3);
}

// ---------------------------------------------------------------------------
// Gold and legendary items
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerItems, GoldIsAnUnsignedAmountWithBounds)
{
    struct SRow
    {
        const char* lpCase;
        const wchar_t* lpNode;
        unsigned long dwGold;
        long long qwInput;
        int iOutput;
        unsigned long dwAfter;
    };
    // Gold is a 32-bit unsigned amount, but Add treats its input as signed. 0xFFFFFFF0 + 0x20
    // would pass the top and stops at 0xFFFFFFFF; 3 - 5 stops at 0. Subtract reads its input as
    // unsigned: -1 is 0xFFFFFFFF, one more than the 0xFFFFFFFE owned, and fails.
    const std::vector<SRow> kRows = {
        {"add", L"Player_Gold_Add", 100, 50, 0, 150},
        {"add past the top saturates", L"Player_Gold_Add", 0xFFFFFFF0, 0x20, 0, 0xFFFFFFFF},
        {"add a negative amount", L"Player_Gold_Add", 100, -5, 0, 95},
        {"a negative amount stops at 0", L"Player_Gold_Add", 3, -5, 0, 0},
        {"subtract all", L"Player_Gold_Subtract", 70, 70, 0, 0},
        {"subtract some", L"Player_Gold_Subtract", 0x90000000, 0x10000000, 0, 0x80000000},
        {"short", L"Player_Gold_Subtract", 69, 70, 1, 69},
        {"negative is large", L"Player_Gold_Subtract", 0xFFFFFFFE, -1, 1, 0xFFFFFFFE},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpCase);
        // The record stores gold as int, so the bit pattern goes in through a cast and is read
        // back as unsigned below. Compared as int, 0x90000000 would be negative.
        P().iGold = static_cast<int>(static_cast<unsigned int>(k.dwGold));
        EXPECT_EQ(Run(k.lpNode, {Int(k.qwInput)}), k.iOutput);
        EXPECT_EQ(static_cast<unsigned int>(P().iGold), k.dwAfter);
        std::vector<CCapturingParent::SCopy> k17 = kCapture.Of(17);
        ASSERT_EQ(k17.size(), k.iOutput == 0 ? 1u : 0u);
        if (!k17.empty())
        {
            // The message reports the requested amount in 32 bits, not the change that took place:
            // -5 arrives as 0xFFFFFFFB even where 3 gold drop to 0.
            EXPECT_EQ(k17[0].dwParameter, static_cast<unsigned int>(k.qwInput));
        }
    }
    P().iGold = 9;
    // Without a usable input the two nodes differ: Add still leaves through 0, Subtract through 1.
    // Neither changes the gold.
    EXPECT_EQ(Run(L"Player_Gold_Add", {SInput::Wrong()}), 0);
    EXPECT_EQ(Run(L"Player_Gold_Subtract", {}), 1);
    EXPECT_EQ(P().iGold, 9);
    EXPECT_TRUE(kCapture.kCopies.empty());
}

TEST_F(ScriptPlayerItems, LegendaryItemsGrantExperienceOnce)
{
    CDataBase_PlayerData& kFlags = *World().GetPlayerData();
    World().GetPlayerData()->SetExperienceForLevelUp(3); // not scaled
    P().iExperience = 10;
    // The first activation grants 50 experience, 10 to 60, and sends 16 before 8. The second finds
    // the flag already set: the experience stays at 60 and message 8 comes alone.
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Run(L"Player_LegendaryItem_Activate", {Int(12)}), 0);
        std::vector<unsigned long> kTypes;
        for (const auto& k : kCapture.kCopies)
            kTypes.push_back(k.dwType);
        EXPECT_EQ(kTypes, (i == 0 ? std::vector<unsigned long>{16, 8} : std::vector<unsigned long>{8}));
        EXPECT_EQ(kCapture.Of(8)[0].dwParameter, 12u);
        if (i == 0)
        {
            EXPECT_EQ(kCapture.Of(16)[0].dwParameter, 50u);
        }
        EXPECT_EQ(P().iExperience, 60);
        EXPECT_EQ(kFlags.DoesLegendaryItemExist(12), 1);
    }
    // An index the flags refuse grants nothing; message 8 still comes.
    EXPECT_EQ(Run(L"Player_LegendaryItem_Activate", {Int(101)}), 0);
    EXPECT_EQ(Run(L"Player_LegendaryItem_Activate", {Int(-3)}), 0);
    EXPECT_EQ(P().iExperience, 60);
    // Run clears the copies each time, so this single message belongs to the activation with -3.
    EXPECT_EQ(kCapture.Of(8).size(), 1u);
    // Without Item: nothing at all.
    EXPECT_EQ(Run(L"Player_LegendaryItem_Activate", {SInput::Wrong()}), 0);
    EXPECT_TRUE(kCapture.kCopies.empty());

    EXPECT_EQ(Run(L"Player_LegendaryItem_IsActive", {Int(12)}), 0);
    EXPECT_EQ(Run(L"Player_LegendaryItem_Deactivate", {Int(12)}), 0);
    EXPECT_EQ(kFlags.DoesLegendaryItemExist(12), 0);
    EXPECT_EQ(Run(L"Player_LegendaryItem_IsActive", {Int(12)}), 1);
    EXPECT_EQ(Run(L"Player_LegendaryItem_IsActive", {}), 0) << "no Item reads as active";

    // Sets flags 1 to 22 and clears flag 0, which leaves 23 as the one that decides. Flag 0 stays
    // clear to the end, so a node that read it would not report success once 23 is set.
    for (unsigned long f = 1; f <= 22; ++f)
        kFlags.AddLegendaryItem(f);
    kFlags.RemoveLegendaryItem(0);
    EXPECT_EQ(Run(L"Player_LegendaryItem_AreAllActive"), 1) << "flag 23 clear";
    kFlags.AddLegendaryItem(23);
    EXPECT_EQ(Run(L"Player_LegendaryItem_AreAllActive"), 0) << "flag 0 is not read";
    kFlags.RemoveLegendaryItem(5);
    EXPECT_EQ(Run(L"Player_LegendaryItem_AreAllActive"), 1);

    // Flag 5 has just been cleared, so output 0 from both nodes comes from the missing world and
    // not from the flags. The record has no world from here on; checks that need one belong above
    // this line.
    W().Record().lpWorld = nullptr;
    EXPECT_EQ(Run(L"Player_LegendaryItem_AreAllActive"), 0);
    EXPECT_EQ(Run(L"Player_LegendaryItem_IsActive", {Int(5)}), 0);
}

// ---------------------------------------------------------------------------
// The sample scripts
// ---------------------------------------------------------------------------
template <class T> T* ObjectAt(CEngine_ScriptData* lpData, unsigned long i)
{
    // Returns null for missing data, an empty slot or an object of another type. The type id has
    // to be compared before the slot is converted, because the slot comes as an untyped pointer
    // and the conversion depends on T.
    void* lpSlot = lpData ? lpData->GetObjectW(i, nullptr) : nullptr;
    if (!lpSlot || static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() != T::dwTypeID)
        return nullptr;
    return ScriptObjectFromSlot<T>(lpSlot);
}

// The counters of a sample script: its first n objects are Ints.
std::vector<int> Counters(CSampleScript& kScript, unsigned long n)
{
    std::vector<int> k;
    for (unsigned long i = 0; i < n; ++i)
    {
        // A missing or differently typed object becomes -1000, so a changed script shows up as a
        // mismatch in the vector comparison instead of a null access.
        CScript_Int* lpInt = ObjectAt<CScript_Int>(kScript.Data(), i);
        k.push_back(lpInt ? lpInt->GetInt() : -1000);
    }
    return k;
}

// player_checks.script: one Int per output of its checks, in the order the
// script's file lists them.
TEST_F(ScriptPlayerItems, TheChecksSample)
{
    // The values have to be in place before the script runs, since its checks hang on the
    // level-loaded event. Each one selects one output per group: race 2 the fourth of unknown,
    // human, danian, elf, and difficulty 2 the third of five.
    P().iStrength = 30;
    P().cSkills[26] = 40;
    P().iLevel = 6;
    P().cRace = 2;
    P().cGender = 1;
    World().GetPlayerData()->SetDifficulty(2);
    std::unique_ptr<CSampleScript> lpScript =
        W().RunScript(L"scripts\\kyr\\tests\\player_checks.script", L"Level Loaded", 1.0f);
    ASSERT_TRUE(lpScript && lpScript->Data());
    // Strength (modifier -5) success/failed, weaponsmith (modifier 41)
    // success/failed, level 6 <, =, >, race unknown, human, danian, elf,
    // difficulty easy ... custom.
    EXPECT_EQ(Counters(*lpScript, 16), (std::vector<int>{1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0}));
}

// player_items.script: 5 keys given, tested, 3 removed, the rest changed
// into a ring and identified.
TEST_F(ScriptPlayerItems, TheItemsSample)
{
    // Set before the script runs, so its first add already sees 10 usable slots on page 0.
    P().iActiveItemSlots[0] = 10;
    std::unique_ptr<CSampleScript> lpScript =
        W().RunScript(L"scripts\\kyr\\tests\\player_items.script", L"Level Loaded", 1.0f);
    ASSERT_TRUE(lpScript && lpScript->Data());
    // Added, has 5, removed 3, has 3 (failed), changed, identified.
    EXPECT_EQ(Counters(*lpScript, 6), (std::vector<int>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Count(Keys, 0), 0u);
    EXPECT_EQ(Count(Rings, 0), 1u);
    // One message per removed key. The script does not go through Run, so the copies cover
    // everything since the fixture was set up.
    EXPECT_EQ(kCapture.Of(23).size(), 3u);
}

// The sample level's reward: a key, 50 gold, experience by type and the
// notify effect on a click.
TEST_F(ScriptPlayerItems, TheRewardOfTheSampleLevel)
{
    // Fixed starting values make the reward readable as a difference: 5 + 50 gold gives 55. Level
    // and experience setting are fixed as well, because the expected 120 experience is stated for
    // level 1.
    P().iGold = 5;
    P().iExperience = 0;
    P().iLevel = 1;
    World().GetPlayerData()->SetExperienceForLevelUp(1);
    const unsigned long dwBefore = Entities();
    ASSERT_EQ(W().Fire(L"reward_01", L"Entity Clicked"), Res_Ok);
    W().Step(0.1f);
    EXPECT_EQ(Count(Keys, 0), 1u);
    EXPECT_EQ(P().iGold, 55);
    EXPECT_EQ(P().iExperience, 120) << "a hard quest of level 1, modifier 50";
    // A lower bound, as the world also runs a step in between and its entity count need not change
    // by the effect alone.
    EXPECT_GE(Entities(), dwBefore + 1);
}
} // namespace
