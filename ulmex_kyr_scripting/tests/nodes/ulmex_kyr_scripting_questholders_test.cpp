// Quests, the gods window, item holders and shop holders on the sample
// level's world: quest states with their notify effect, the holders' fills
// (replayed against direct fills with the same seed), the sector level of
// "chest_zone7", the messages and current objects the world gets, saved
// games, the progress and quest samples and the input sweep over these
// groups.
#include "ulmex_kyr_scripting_test_objects.h"
#include "ulmex_kyr_scripting_test_rerun.h"
#include "ulmex_kyr_scripting_test_sweep.h"
#include "ulmex_kyr_scripting_test_world.h"

#include "ulmex_kyr_scripting_holders.h"
#include "ulmex_kyr_test_records.h"

#include "core_test_sounddevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
typedef std::vector<unsigned short> Templates;

// Gives one entry per slot in slot order, and emptied slots count too, so comparing two results
// with == also checks where each item lies and not just which items there are.
Templates TemplatesOf(CScript_ItemHolder& k)
{
    Templates kOut;
    for (const CDataBase_ItemInstance& i : k.GetItemHolder()->kItems)
        kOut.push_back(i.wItemTemplate);
    return kOut;
}

// The fixture's helpers are static and reach the one world through W(). That world outlives a
// single test, so what a test changes in it must be put back, by TearDown or at the end of the
// test itself.
class ScriptQuestsAndHolders : public ScriptWorldTest
{
protected:
    // The node runs are locals of the test bodies and are already gone here, so the live world
    // must drop the holder and store pointers that a test left in it before the base class goes on
    // with its own teardown.
    void TearDown() override
    {
        W().LiveWorld()->SetCurrentItemHolder(nullptr);
        W().LiveWorld()->SetCurrentStoreData(nullptr);
        ScriptWorldTest::TearDown();
    }
    static CDataBase_PlayerData& Game() { return *W().LiveWorld()->GetPlayerData(); }
    static SInput Int(int i) { return SInput::Of(L"Int", std::to_wstring(i)); }
    static SInput Holder() { return SInput::Of(L"ItemHolder", L""); }
    static int Run(const std::wstring& kNode, const std::vector<SInput>& kInputs = {})
    {
        return W().RunNode(kNode, kInputs);
    }
    static const std::vector<kyrtest::SMessage>& Messages() { return W().Parent().kMessages; }
    // Walks all dynamic slots and skips the null ones. Tests use the number only as a difference
    // before and after a node, because the level may already have active entities of its own.
    static unsigned long ActiveEntities()
    {
        unsigned long n = 0;
        for (unsigned long i = 0; i < W().Level()->GetNumDynamicEntities(); ++i)
            if (CKyr_DynamicEntity* e = W().Level()->GetDynamicEntityByIndex(i))
                n += e->IsActive() ? 1 : 0;
        return n;
    }
    // Returns null when the lookup leaves lpFound untouched, so callers have to check the result
    // before using it.
    static CKyr_Entity* LevelEntity(const wchar_t* lpID)
    {
        CKyr_Entity* lpFound = nullptr;
        W().Level()->GetEntityByID(lpID, &lpFound);
        return lpFound;
    }
    // The item holder of chest_zone7's script, emptied and never created.
    static CScript_ItemHolder* ZoneChest()
    {
        CKyr_Entity* lpChest = LevelEntity(L"chest_zone7");
        if (!lpChest || !lpChest->GetScriptData())
            return nullptr;
        void* lpSlot = lpChest->GetScriptData()->GetObjectW(1, nullptr);
        // The slot is a plain void pointer, so the type ID is compared before it is converted to
        // an item holder. An empty slot or another type gives null, which the test asserts on.
        if (!lpSlot || static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() != CScript_ItemHolder::dwTypeID)
            return nullptr;
        return ScriptObjectFromSlot<CScript_ItemHolder>(lpSlot);
    }
    // chest_zone7's engine entity back at its place in the level file
    // (other tests may have moved it).
    static CKyr_Entity* PlacedZoneChest()
    {
        CKyr_Entity* lpChest = LevelEntity(L"chest_zone7");
        // The engine entity takes its position from the level entity's own vector space. Only the
        // position is copied. The sector lookup depends on it, so a chest left elsewhere would
        // give another zone and another level.
        if (lpChest && lpChest->lpEntity)
            lpChest->lpEntity->GetVectorSpace()->kPosition = lpChest->GetVS()->kPosition;
        return lpChest;
    }
    // Resets the items in place, so the number of slots stays, and clears the created flag as
    // well. With the flag still at 1 the next random fill would leave the holder empty.
    static void Empty(CScript_ItemHolder& k)
    {
        for (CDataBase_ItemInstance& i : k.GetItemHolder()->kItems)
            i.Reset();
        k.SetCreated(0);
    }
    // The contents of a treasure fill (or a magical one with dwType) with
    // the seed, made directly on a fresh holder.
    static Templates DirectFill(unsigned int dwSeed, unsigned long dwLevel, unsigned long dwCount, long lType = -1,
                                unsigned long dwMagical = 0)
    {
        // The holder is made before the seed is set, so random numbers drawn while making it could
        // not shift the sequence that the fill uses.
        TObject<CScript_ItemHolder> h(nullptr, &W().Record());
        srand(dwSeed);
        // A negative type selects the plain treasure table. Type 0 is a real type and goes to the
        // magical branch, which is why the default is -1 and not 0.
        if (lType < 0)
            h->CreateRandomItemsForTreasureTable(dwLevel, dwCount);
        else
            h->CreateRandomMagicalItemsForTreasureTable(dwLevel, dwCount, static_cast<unsigned long>(lType), dwMagical);
        return TemplatesOf(*h);
    }
    // The node run once with the seed on a fresh holder (the record's script
    // entity given to it); the holder afterwards.
    static CScript_ItemHolder* RunFill(CNodeRun& kRun, unsigned int dwSeed, const std::wstring& kNode,
                                       const std::vector<SInput>& kInputs)
    {
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void. Callers check
        // the returned pointer themselves.
        EXPECT_EQ(kRun.Compile(kNode, kInputs), Res_Ok);
        W().Parent().kMessages.clear();
        // Seeded after compiling and directly before the run, so the node's fill draws the same
        // numbers as DirectFill with the same seed. A rand call between the two would break the
        // comparison.
        srand(dwSeed);
        EXPECT_EQ(RunCompiled(kRun), 0);
        return kRun.Input<CScript_ItemHolder>(0);
    }
    // True for exactly one message with this type and parameter and a null data pointer. A second
    // message, even an identical one, makes it false.
    static bool OnlyMessage(unsigned long dwType, unsigned long dwParameter)
    {
        return Messages().size() == 1 && Messages()[0].dwType == dwType && Messages()[0].dwParameter == dwParameter &&
               !Messages()[0].lpData;
    }
};

// ---------------------------------------------------------------------------
// Quests
// ---------------------------------------------------------------------------
TEST_F(ScriptQuestsAndHolders, QuestStatesAndTheirEffect)
{
    struct SRow
    {
        const char* lpCase;
        // Runs after the world's reset and before the entities are counted, so an effect caused by
        // the preparation is not charged to the node.
        std::function<void()> kPrepare;
        const wchar_t* lpNode;
        std::vector<SInput> kInputs;
        // The Quest_Is nodes leave through output 0 for true and 1 for false, and a missing input
        // also counts as false. Quest_QuestStatus gives 0 for never started and otherwise the
        // state itself, 1 to 3.
        int iOutput;
        // The states are -1 never started, 1 activated, 2 solved and 3 failed. An index out of
        // range, such as 1100, also reads as -1.
        int iState; // of quest iQuest afterwards
        int iQuest;
        // How many more dynamic entities are active after the node. It is 1 when the notify effect
        // was started and 0 when the node stayed quiet.
        unsigned long dwEffects;
    };
    const auto None = [] {};
    const auto Activate5 = [] { Game().ActivateQuest(5); };
    // The effect belongs to a change of state: activating quest 5 twice shows it once, while
    // activating it after it was solved shows it again. Solving shows it for 199 but not for 250.
    // The row for -1 looks at quest 1023, which is what -1 becomes if just its low ten bits are
    // kept, so a wrapped index would show there.
    const std::vector<SRow> kRows = {
        {"activate 5", None, L"Quest_Activate", {Int(5)}, 0, 1, 5, 1},
        {"activate 5 again", Activate5, L"Quest_Activate", {Int(5)}, 0, 1, 5, 0},
        {"activate a solved quest", [] { Game().SolveQuest(5); }, L"Quest_Activate", {Int(5)}, 0, 1, 5, 1},
        {"solve 250 quietly", None, L"Quest_Solve", {Int(250)}, 0, 2, 250, 0},
        {"solve 199", None, L"Quest_Solve", {Int(199)}, 0, 2, 199, 1},
        {"solve 1100", None, L"Quest_Solve", {Int(1100)}, 0, -1, 1100, 0},
        {"solve -1", None, L"Quest_Solve", {Int(-1)}, 0, -1, 1023, 0},
        {"fail", Activate5, L"Quest_Fail", {Int(5)}, 0, 3, 5, 0},
        {"activate without input", None, L"Quest_Activate", {SInput::Wrong()}, 0, -1, 0, 0},
        {"is activated", Activate5, L"Quest_IsActivated", {Int(5)}, 0, 1, 5, 0},
        {"is solved", Activate5, L"Quest_IsSolved", {Int(5)}, 1, 1, 5, 0},
        {"is failed 1100", None, L"Quest_IsFailed", {Int(1100)}, 1, -1, 1100, 0},
        {"test without input", Activate5, L"Quest_IsActivated", {}, 1, 1, 5, 0},
        {"status never started", None, L"Quest_QuestStatus", {Int(8)}, 0, -1, 8, 0},
        {"status activated", Activate5, L"Quest_QuestStatus", {Int(5)}, 1, 1, 5, 0},
        {"status solved", [] { Game().SolveQuest(5); }, L"Quest_QuestStatus", {Int(5)}, 2, 2, 5, 0},
        {"status failed", [] { Game().FailQuest(5); }, L"Quest_QuestStatus", {Int(5)}, 3, 3, 5, 0},
        {"status unconnected", Activate5, L"Quest_QuestStatus", {SInput::None()}, 0, 1, 5, 0},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpCase);
        W().Reset();
        k.kPrepare();
        // Counted after kPrepare, since a direct ActivateQuest or SolveQuest could change the
        // number too.
        const unsigned long dwBefore = ActiveEntities();
        EXPECT_EQ(Run(k.lpNode, k.kInputs), k.iOutput);
        EXPECT_EQ(Game().GetQuestState(k.iQuest), k.iState);
        EXPECT_EQ(ActiveEntities(), dwBefore + k.dwEffects);
        EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(ScriptQuestsAndHolders, TheActivationSoundPlaysWithoutAPlayer)
{
    if (!W().Audio() || CapturePath().empty())
        GTEST_SKIP() << "no test sound device";
    CAudio_Sound::SetGlobalSoundVolume(1.0f);
    W().Use(World_NoLocalPlayer);
    // The result of this first listen is dropped, so that sound captured before the node runs does
    // not count in the check below.
    ListenToCapture(CapturePath(), 300);
    EXPECT_EQ(Run(L"Quest_Activate", {Int(5)}), 0);
    EXPECT_TRUE(HasSound(ListenToCapture(CapturePath(), 300))) << "sound 2 without a player";
}

// ---------------------------------------------------------------------------
// Gods and holders
// ---------------------------------------------------------------------------
TEST_F(ScriptQuestsAndHolders, GodsWindowAndTheCurrentObjects)
{
    CRecordingScriptSystem kSystem;
    EXPECT_EQ(RegisterScriptSystemObjects_GodsFunctions(kSystem, nullptr, 1), 1);
    ASSERT_EQ(kSystem.kRecords.size(), 1u);
    // Compares the raw line, both tabs included, so a tidied registration text fails here.
    EXPECT_EQ(kSystem.kRecords[0].kLines[4], L"input:\t\tType - Int") << "two tabs";
    // The order matters as well as the names: the Type input is an index into this list from 0, so
    // 2 is Veles, the value that the shrine in the sample level sends.
    EXPECT_EQ(Values(kSystem.kRecords[0].kLines, L"enum:"), (Lines{L"Perun", L"Svarog", L"Veles"}));

    EXPECT_EQ(Run(L"Gods_Activate", {Int(2)}), 0);
    EXPECT_TRUE(OnlyMessage(7, 2));
    // A wrong input still leaves through output 0, so the missing message is the only sign that
    // nothing was opened. The check needs a run to start with an empty message list, as the call
    // before left one in it.
    EXPECT_EQ(Run(L"Gods_Activate", {SInput::Wrong()}), 0);
    EXPECT_TRUE(Messages().empty());

    // One run object is kept here, because the tests below need the holder that the node used in
    // order to compare it with the world's current one.
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    EXPECT_EQ(lpRun->Run(L"ItemHolder_Activate", {Holder()}), 0);
    EXPECT_TRUE(OnlyMessage(2, 0)) << "no Type: a box";
    ASSERT_NE(lpRun->Input<CScript_ItemHolder>(0), nullptr);
    EXPECT_EQ(W().LiveWorld()->GetCurrentItemHolder(), lpRun->Input<CScript_ItemHolder>(0)->GetItemHolder());
    EXPECT_EQ(lpRun->Run(L"ItemHolder_Activate", {Holder(), Int(3)}), 0);
    EXPECT_TRUE(OnlyMessage(2, 3));
    // Without a holder there is nothing to open, so no message goes out even though Type is
    // connected.
    EXPECT_EQ(lpRun->Run(L"ItemHolder_Activate", {SInput::None(), Int(3)}), 0);
    EXPECT_TRUE(Messages().empty());

    srand(12);
    EXPECT_EQ(lpRun->Run(L"ShopHolder_Activate", {SInput::Of(L"ShopHolder", L"7"), Int(1), Int(5), Int(2)}), 0);
    EXPECT_TRUE(OnlyMessage(4, 0));
    CScript_ShopHolder* lpShop = lpRun->Input<CScript_ShopHolder>(0);
    ASSERT_NE(lpShop, nullptr);
    EXPECT_EQ(W().LiveWorld()->GetCurrentStoreData(), lpShop->GetStoreData());
    EXPECT_EQ(lpShop->GetCreated(), 1);
    // The reputation comes from the last input, 2.
    EXPECT_EQ(lpShop->GetStoreData()->GetReputation(), 2u);
    // Disconnects one of the four inputs at a time. Each of them is required: the node still
    // returns 0 but neither sends a message nor sets a store.
    for (unsigned long i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // Cleared in each round, otherwise the store from the complete call above would still be
        // set and the null check would fail for the wrong reason.
        W().LiveWorld()->SetCurrentStoreData(nullptr);
        std::vector<SInput> k = {SInput::Of(L"ShopHolder", L"7"), Int(1), Int(5), Int(2)};
        k[i] = SInput::None();
        EXPECT_EQ(lpRun->Run(L"ShopHolder_Activate", k), 0);
        EXPECT_TRUE(Messages().empty());
        EXPECT_EQ(W().LiveWorld()->GetCurrentStoreData(), nullptr);
    }
}

TEST_F(ScriptQuestsAndHolders, RandomFillsAreMadeOnceWithTheirCountAndLevel)
{
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    // Big, level 5: the nine tries of a direct fill.
    CScript_ItemHolder* h = RunFill(*lpRun, 77, L"ItemHolder_ActivateRandom", {Holder(), Int(2), Int(5)});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetCreated(), 1);
    // The size becomes the number of tries as 3 * (size + 1): 0 gives 3, 1 gives 6 and 2 gives 9.
    // A try need not yield an item, so the templates are compared with a direct fill and not with
    // a fixed count.
    EXPECT_EQ(TemplatesOf(*h), DirectFill(77, 5, 9));
    EXPECT_TRUE(OnlyMessage(2, 0));
    EXPECT_EQ(W().LiveWorld()->GetCurrentItemHolder(), h->GetItemHolder());
    // A second call leaves the contents.
    const Templates kFirst = TemplatesOf(*h);
    // RunCompiled is called directly here, so the message of the first run has to be cleared by
    // hand for OnlyMessage to see just the second one.
    W().Parent().kMessages.clear();
    // A seed other than 77, because a refill with the same seed would produce the same templates
    // and go unnoticed.
    srand(78);
    EXPECT_EQ(RunCompiled(*lpRun), 0);
    EXPECT_EQ(TemplatesOf(*h), kFirst);
    EXPECT_TRUE(OnlyMessage(2, 0));

    // Refused counts: the holder stays empty and uncreated, and still opens.
    for (int iSize : {8, -1, INT_MAX, 1431655765, INT_MIN})
    {
        SCOPED_TRACE(iSize);
        // By 3 * (size + 1), size 8 asks for 27 tries and -1 for 0. For 1431655765 the product is
        // 4294967298, which wraps to 2 in 32 bits and would look like a valid count, so a check
        // made only after the multiplication would let it through. INT_MAX and INT_MIN overflow as
        // well.
        h = RunFill(*lpRun, 5, L"ItemHolder_ActivateRandom", {Holder(), Int(iSize), Int(5)});
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->GetNumItems(), 0u);
        EXPECT_EQ(h->GetCreated(), 0);
        EXPECT_TRUE(OnlyMessage(2, 0));
        EXPECT_EQ(W().LiveWorld()->GetCurrentItemHolder(), h->GetItemHolder());
    }
    // Leveled: 3 + 2 is level 5; the item type and the magical flag pass.
    h = RunFill(*lpRun, 9, L"ItemHolder_ActivateRandomLeveled",
                {Holder(), Int(4), Int(3), Int(6), Int(2), SInput::Of(L"Bool", L"1")});
    ASSERT_NE(h, nullptr);
    // The inputs are count 4, level 3, item type 6, level offset 2 and the magical flag. The count
    // is used as it stands here, unlike the size of ItemHolder_ActivateRandom.
    EXPECT_EQ(TemplatesOf(*h), DirectFill(9, 5, 4, 6, 1));
    EXPECT_TRUE(OnlyMessage(2, 0));
    // Missing ItemType and MagicalItems: type 0, plain.
    h = RunFill(*lpRun, 10, L"ItemHolder_ActivateRandomLeveled", {Holder(), Int(3), Int(4)});
    ASSERT_NE(h, nullptr);
    // The missing offset adds nothing, so the level stays 4. The expected type is an explicit 0,
    // which keeps DirectFill on the magical table and off the plain one.
    EXPECT_EQ(TemplatesOf(*h), DirectFill(10, 4, 3, 0, 0));
    // A count of 30 is refused and still opens the holder.
    h = RunFill(*lpRun, 11, L"ItemHolder_ActivateRandomLeveled", {Holder(), Int(30), Int(4)});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetCreated(), 0);
    EXPECT_TRUE(OnlyMessage(2, 0));
}

TEST_F(ScriptQuestsAndHolders, TheMapSectorDesignatesTheLevel)
{
    CKyr_Entity* lpChest = PlacedZoneChest();
    ASSERT_NE(lpChest, nullptr) << "chest_zone7 is in the sample level";
    const CMath_Vector3 p = lpChest->lpEntity->GetVectorSpace()->kPosition;
    int c = 0, r = 0;
    W().LiveWorld()->GetWorldInitData()->GetVectorInfo(p, c, r);
    // The level expectations below rest on this: the chest must stand in a sector of zone 7, or
    // the fills would be compared with the wrong level.
    ASSERT_EQ(W().LiveWorld()->GetEnvironment()->GetZoneForSector(c, r), 7u);

    // Set before the run is made and compiled, because the holder gets its entity from the record,
    // and the entity's position is what leads to the sector.
    W().Record().lpScriptEntity = lpChest->lpEntity;
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    CScript_ItemHolder* h = RunFill(*lpRun, 31, L"ItemHolder_ActivateRandom", {Holder(), Int(1), Int(0)});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetEntity(), lpChest->lpEntity);
    // Level 0 asks for the zone's level, here 7, and size 1 means 6 tries.
    EXPECT_EQ(TemplatesOf(*h), DirectFill(31, 7, 6)) << "level 7 from the zone";
    h = RunFill(*lpRun, 32, L"ItemHolder_ActivateRandomLeveled", {Holder(), Int(5), Int(0), Int(3), Int(0)});
    EXPECT_EQ(TemplatesOf(*h), DirectFill(32, 7, 5, 3, 0)) << "0 + 0 uses the zone";
    // The sum of level and offset decides, not the level alone: 0 + 2 is 2 and not 0, so the zone
    // is not asked.
    h = RunFill(*lpRun, 33, L"ItemHolder_ActivateRandomLeveled", {Holder(), Int(5), Int(0), Int(3), Int(2)});
    EXPECT_EQ(TemplatesOf(*h), DirectFill(33, 2, 5, 3, 0)) << "the offset is the level";

    // An entity off the map: the sector clamps to the nearest border.
    CMath_VectorSpace* lpSpace = lpChest->lpEntity->GetVectorSpace();
    // The whole vector space is kept and put back right after the run, ahead of the assertion. A
    // failing ASSERT leaves the test at once and would otherwise leave the chest far off the map
    // for later tests.
    const CMath_VectorSpace vsKept = *lpSpace;
    lpSpace->kPosition = CMath_Vector3(-5000.0f, 0.0f, 1.0e9f);
    const unsigned long dwRows = W().LiveWorld()->GetEnvironment()->GetNumRows();
    // The expected sector for an x far below and a z far above the map is the first column and the
    // last row.
    const unsigned long dwZone = W().LiveWorld()->GetEnvironment()->GetZoneForSector(0, static_cast<int>(dwRows) - 1);
    h = RunFill(*lpRun, 34, L"ItemHolder_ActivateRandom", {Holder(), Int(0), Int(0)});
    *lpSpace = vsKept;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(TemplatesOf(*h), DirectFill(34, dwZone, 3));
    // Without an entity level 0 stays: no items can be made at level 0 by
    // the fill, but the fill ran.
    W().Record().lpScriptEntity = nullptr;
    h = RunFill(*lpRun, 35, L"ItemHolder_ActivateRandom", {Holder(), Int(0), Int(0)});
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetEntity(), nullptr);
    EXPECT_EQ(TemplatesOf(*h), DirectFill(35, 0, 3));
    // A fill that ran sets the flag even when it yields nothing, unlike a refused count, which
    // leaves it at 0 so that a later call can still fill the holder.
    EXPECT_EQ(h->GetCreated(), 1);
}

// ---------------------------------------------------------------------------
// Saved games
// ---------------------------------------------------------------------------
TEST_F(ScriptQuestsAndHolders, AFilledChestIsNotRefilledAfterALoad)
{
    CKyr_Entity* lpChest = PlacedZoneChest();
    CScript_ItemHolder* h = ZoneChest();
    ASSERT_TRUE(lpChest && h);
    // The chest belongs to the level and may have been filled by an earlier test. Without this the
    // click would keep the old contents.
    Empty(*h);
    srand(3);
    // Firing only hands the event to the script. The step after it lets the script run, so the
    // holder is checked after the step.
    ASSERT_EQ(W().Fire(L"chest_zone7", L"Entity Clicked"), Res_Ok);
    W().Step(0.1f);
    ASSERT_EQ(h->GetCreated(), 1);
    // An upper bound and not an exact number, since size 1 gives 6 tries and a try may yield
    // nothing.
    EXPECT_LE(h->GetNumItems(), 6u) << "Medium";
    EXPECT_EQ(W().LiveWorld()->GetCurrentItemHolder(), h->GetItemHolder());
    const Templates kFilled = TemplatesOf(*h);

    // The script section as a saved game writes and reads it.
    CFile_Parser kText;
    {
        CFile_Saver kSaver;
        kSaver.SaveToMemory(&kText, 0);
        // Message 5 makes the script's objects write themselves to the saver, and message 4 below
        // makes them read themselves back from the parser. The saver is closed before the text is
        // read.
        W().Scripts().SendMessageToObjects(lpChest->GetScriptData(), 5, 0, &kSaver);
        kSaver.Close();
    }
    // Wipes items and flag, so that whatever the checks find afterwards can only come from the
    // saved text.
    Empty(*h);
    // Reading has to start at the beginning of the buffer that was just written.
    kText.SetOffset(0);
    W().Scripts().SendMessageToObjects(lpChest->GetScriptData(), 4, 0, &kText);
    EXPECT_EQ(h->GetCreated(), 1);
    EXPECT_EQ(TemplatesOf(*h), kFilled);
    // A seed different from the 3 of the first fill, so a refill would not simply repeat the same
    // items.
    srand(4);
    ASSERT_EQ(W().Fire(L"chest_zone7", L"Entity Clicked"), Res_Ok);
    W().Step(0.1f);
    EXPECT_EQ(TemplatesOf(*h), kFilled) << "not refilled";
    // Leaves the level's chest empty and not created for the tests that follow.
    Empty(*h);
}

TEST_F(ScriptQuestsAndHolders, TheProgressSurvivesASavedGame)
{
    const std::vector<std::pair<const wchar_t*, std::vector<SInput>>> kCalls = {
        {L"Player_Reputation_Set", {Int(3), Int(777)}},
        {L"Player_PlayerHouse_Set", {Int(12), Int(-9)}},
        {L"Player_SharedData_Set", {Int(1000), Int(-123456)}},
        {L"InteractionStack_AddData", {Int(150), Int(41)}},
        {L"InteractionStack_AddData", {Int(150), Int(42)}},
        {L"Quest_Activate", {Int(12)}},
        {L"Quest_Solve", {Int(13)}},
        {L"Quest_Fail", {Int(900)}},
        {L"Player_ActivateDestinationMarker", {SInput::Of(L"Entity", L"bed_01"), SInput::Of(L"Bool", L"1")}},
    };
    for (const auto& k : kCalls)
        EXPECT_EQ(Run(k.first, k.second), 0);
    CDataBase_PlayerData kLoaded;
    kyrtest::RoundTrip(Game(), kLoaded);
    EXPECT_EQ(kLoaded.GetReputation(3), 777);
    // The index is unsigned, so -9 reads back as 4294967287. The mask keeps the expected value at
    // 32 bits on platforms where unsigned long has 64.
    EXPECT_EQ(kLoaded.GetPlayerHouseIndex(12), static_cast<unsigned long>(-9) & 0xFFFFFFFFUL);
    EXPECT_EQ(kLoaded.GetSharedData(1000), -123456);
    // The values are listed in the order in which the two InteractionStack_AddData calls added
    // them.
    const unsigned long kStack[] = {41, 42};
    EXPECT_EQ(kLoaded.CheckStack(150, kStack, 2), 1);
    EXPECT_EQ(kLoaded.GetQuestState(12), 1);
    EXPECT_EQ(kLoaded.GetQuestState(13), 2);
    EXPECT_EQ(kLoaded.GetQuestState(900), 3);
    const CMath_Vector3 a = Game().GetDestinationMarker(), b = kLoaded.GetDestinationMarker();
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
    // Guards the three comparisons above: two markers that were never set would agree as well, but
    // bed_01 has a height other than 0.
    EXPECT_NE(a.y, 0.0f);
    EXPECT_EQ(kLoaded.GetDestinationMarkerActive(), 1);
}

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------
std::vector<int> Counters(CSampleScript& kScript, unsigned long n)
{
    // Reads the script's first n objects as counters. A script without data, an empty slot or an
    // object that is not an Int gives -1000, which cannot be mistaken for a real count of 0 or 1
    // and still keeps the positions in line.
    std::vector<int> k;
    for (unsigned long i = 0; i < n; ++i)
    {
        void* lpSlot = kScript.Data() ? kScript.Data()->GetObjectW(i, nullptr) : nullptr;
        const bool bInt =
            lpSlot && static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() == CScript_Int::dwTypeID;
        k.push_back(bInt ? ScriptObjectFromSlot<CScript_Int>(lpSlot)->GetInt() : -1000);
    }
    return k;
}

TEST_F(ScriptQuestsAndHolders, TheQuestSample)
{
    std::unique_ptr<CSampleScript> lpScript =
        W().RunScript(L"scripts\\kyr\\tests\\quests.script", L"Level Loaded", 1.0f);
    ASSERT_TRUE(lpScript && lpScript->Data());
    // Activated (True), quest 5 solved, quest 6 failed (True), quest 7 unknown.
    EXPECT_EQ(Counters(*lpScript, 12), (std::vector<int>{1, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0}));
    // Read from the player data and not from the script, so the counters above and the stored
    // states have to agree independently.
    EXPECT_EQ(Game().GetQuestState(5), 2);
    EXPECT_EQ(Game().GetQuestState(6), 3);
}

TEST_F(ScriptQuestsAndHolders, TheProgressSample)
{
    const wchar_t* const kSpider =
        L"gamedata\\kyr\\creatures\\level_a\\monsters\\spiders\\black_widow\\young_a.creature";
    // Recorded before the script starts, because its kill test runs within the Level Loaded event
    // and reads what is stored by then.
    Game().AddKilledCreaturesOfType(kSpider, L"spider", 0, nullptr);
    std::unique_ptr<CSampleScript> lpScript =
        W().RunScript(L"scripts\\kyr\\tests\\player_progress.script", L"Level Loaded", 1.0f);
    ASSERT_TRUE(lpScript && lpScript->Data());
    // Bands (Liked), house test (True), shared switch ("2 - Int"), the
    // sequence (True), the kill test ("True").
    EXPECT_EQ(Counters(*lpScript, 16), (std::vector<int>{0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(Game().GetReputation(1), 800);
    EXPECT_EQ(Game().GetPlayerHouseIndex(3), 9u);
    EXPECT_EQ(Game().GetSharedData(10), 2);
    // The count is looked up through the index that the creature's file path gives, so the path
    // must be the same one that was used to record the kill.
    EXPECT_EQ(Game().GetNumLocalKilledCreaturesOfType(Game().GetKilledCreaturesOfFile(kSpider)), 3u);
}

TEST_F(ScriptQuestsAndHolders, TheSampleLevelsShrineShopAndBed)
{
    ASSERT_EQ(W().Fire(L"shrine_01", L"Entity Clicked"), Res_Ok);
    W().Step(0.1f);
    EXPECT_TRUE(OnlyMessage(7, 2)) << "Veles";

    // Removes the shrine's message, so a store message found below comes from the shop.
    W().Parent().kMessages.clear();
    ASSERT_EQ(W().Fire(L"shop_01", L"Entity Clicked"), Res_Ok);
    W().Step(0.1f);
    ASSERT_NE(W().LiveWorld()->GetCurrentStoreData(), nullptr);
    EXPECT_EQ(W().LiveWorld()->GetCurrentStoreData()->GetReputation(), 2u);
    // Searches the list instead of using OnlyMessage, so other messages sent during the same step
    // do not matter.
    bool bStore = false;
    for (const kyrtest::SMessage& m : Messages())
        bStore = bStore || m.dwType == 4;
    EXPECT_TRUE(bStore);

    // A timeout of 0 lets the bed be used. A successful rest sets it above 250, and the step may
    // already have taken a little off, hence the bound and not an exact value.
    W().LiveWorld()->SetRestTimeout(0.0f);
    ASSERT_EQ(W().Fire(L"bed_01", L"Entity Clicked"), Res_Ok);
    W().Step(0.1f);
    EXPECT_GT(W().LiveWorld()->GetRestTimeout(), 250.0f) << "rested";
    // With 100 still left the bed must refuse. The value may only run down from there, while a
    // second rest would lift it above 250 again.
    W().LiveWorld()->SetRestTimeout(100.0f);
    ASSERT_EQ(W().Fire(L"bed_01", L"Entity Clicked"), Res_Ok);
    W().Step(0.1f);
    EXPECT_LE(W().LiveWorld()->GetRestTimeout(), 100.0f) << "no second rest";
    // The timeout belongs to the shared live world, so it is put back for the tests that follow.
    W().LiveWorld()->SetRestTimeout(0.0f);
}

// ---------------------------------------------------------------------------
// Bad input
// ---------------------------------------------------------------------------
TEST_F(ScriptQuestsAndHolders, SweepOfTheGroups)
{
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    Lines kNodes;
    for (PFN_Group lpGroup :
         {RegisterScriptSystemObjects_QuestFunctions, RegisterScriptSystemObjects_GodsFunctions,
          RegisterScriptSystemObjects_ItemHolderFunctions, RegisterScriptSystemObjects_ShopHolderFunctions})
        for (const std::wstring& k : GroupNodes(lpGroup))
            kNodes.push_back(k);
    // Seven quest nodes, one for the gods, three for item holders and one for shops. A node added
    // to or lost from a group fails here before the sweep, so its coverage cannot change silently.
    ASSERT_EQ(kNodes.size(), 12u);
    SweepNodes(*lpRun, kNodes, 7708, 10);
    // The second sweep repeats the same nodes on a world that is not created, where the objects
    // they normally reach may be absent. The reset first drops the quest states and other changes
    // made by the first sweep.
    W().Reset();
    W().Use(World_NotCreated);
    SweepNodes(*lpRun, kNodes, 7709, 3);
}
} // namespace
