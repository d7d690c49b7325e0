// The player group's progress record (reputation, player house, shared
// data, interaction stacks, kill counts) and its movement and body nodes
// (hair, transport, respawn point, rest, facing, destination marker) on the
// sample level's world.
#include "ulmex_kyr_scripting_test_objects.h"
#include "ulmex_kyr_scripting_test_world.h"

#include "core_math_vector.h"
#include "core_test_sounddevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
// Exercises the player nodes that change lasting game state or the player's own body, each time by
// writing the live data, running a node by name and reading the same data back. The fixture
// remembers where the player stood, the animation state and the respawn point, and puts them back
// afterwards, because the world is shared between tests. The progress tests work on the record
// from Game(), mostly as table rows with a preparation, an expected output and a check afterwards.
// The movement tests take their expected positions from named entities of the level, so they hold
// wherever those stand.
const wchar_t* const Spider = L"gamedata\\kyr\\creatures\\level_a\\monsters\\spiders\\black_widow\\young_a.creature";

// Unlike a plain world test, these move and turn the player and change world settings, so the
// fixture undoes that by hand and does not leave it to the reset alone.
class ScriptPlayerProgress : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        // The base set-up must come first, as the player is read from the world it prepares. The
        // vector space is copied by value because the pointer leads to the live one, which the
        // tests change.
        vsPlayer = *W().Player()->GetVS();
        dwState = W().Player()->GetAnimationState();
        vRespawn = W().LiveWorld()->GetRespawnPoint();
    }
    void TearDown() override
    {
        // The reset runs before the saved values go back, so it cannot overwrite them, and the
        // base class is torn down last, while the world is still needed above it. The rest timeout
        // and the streamer flag are set to fixed idle values instead of saved ones.
        W().Reset();
        W().Player()->UpdateVS(vsPlayer);
        W().Player()->SetAnimationState(dwState, 0);
        W().LiveWorld()->SetRespawnPoint(vRespawn);
        W().LiveWorld()->SetRestTimeout(0.0f);
        W().LiveWorld()->SetBlockUntilStreamerIsFinished(0);
        ScriptWorldTest::TearDown();
    }
    // A reference into the live creature, valid only while the world has a local player; the test
    // without a world therefore avoids it.
    static CDataBase_CreatureData& P() { return *W().Player()->GetCreatureData(); }
    static CDataBase_PlayerData& Game() { return *W().LiveWorld()->GetPlayerData(); }
    static SInput Int(int i) { return SInput::Of(L"Int", std::to_wstring(i)); }
    static SInput Entity(const wchar_t* lpID) { return SInput::Of(L"Entity", lpID); }
    static int Run(const std::wstring& kNode, const std::vector<SInput>& kInputs = {})
    {
        return W().RunNode(kNode, kInputs);
    }
    // The tests rely on this showing the latest run alone: several run a node twice and expect one
    // message again, not two.
    static const std::vector<kyrtest::SMessage>& Messages() { return W().Parent().kMessages; }
    static CMath_Vector3 PositionOf(const wchar_t* lpID)
    {
        // The position comes from the entity's node, so the found entity itself is not used. An
        // unknown ID gives NaN, which compares unequal to everything, so a test on a renamed
        // entity fails and does not pass by accident.
        CKyr_Entity* lpFound = nullptr;
        CScript_Entity::EntityNode* lpNode = W().Level()->GetEntityByID(lpID, &lpFound);
        return lpNode ? lpNode->GetVectorSpace()->kPosition : CMath_Vector3(NAN, NAN, NAN);
    }
    static CMath_Vector3 PlayerAt() { return W().Player()->GetVS()->kPosition; }
    static unsigned long ActiveEntities()
    {
        // Counts active entities and steps over null slots, so comparing two counts shows whether
        // a node has added one.
        unsigned long n = 0;
        for (unsigned long i = 0; i < W().Level()->GetNumDynamicEntities(); ++i)
            if (CKyr_DynamicEntity* e = W().Level()->GetDynamicEntityByIndex(i))
                n += e->IsActive() ? 1 : 0;
        return n;
    }

    CMath_VectorSpace vsPlayer;
    unsigned long dwState = 0;
    CMath_Vector3 vRespawn;
};

// ---------------------------------------------------------------------------
// Progress record
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerProgress, TheProgressRecordEdges)
{
    // The check afterwards is a function because it must look at the record once the node has run.
    // Rows whose output says everything use Yes.
    struct SRow
    {
        const char* lpCase;
        std::function<void()> kPrepare;
        const wchar_t* lpNode;
        std::vector<SInput> kInputs;
        int iOutput;
        std::function<bool()> kAfter;
    };
    // Builds a preparation that sets the reputation of faction 2; the value is captured by copy,
    // as the row runs it long after this call has returned.
    const auto Rep = [](int v) { return [v] { Game().SetReputation(2, v); }; };
    const auto None = [] {};
    const auto Yes = [] { return true; };
    // Leaves 5, 6, 7 on stack 9, with 7 pushed last. The sequence rows below are checked against
    // this content.
    const auto Push567 = [] {
        for (unsigned long v : {5u, 6u, 7u})
            Game().AddDataToStack(9, v);
    };
    // The node takes twelve inputs: the stack, ten data values and the number of them that count.
    // Two values are given, eight are filled with 0, and n comes last.
    const auto Sequence = [](int a, int b, int n) {
        std::vector<SInput> k = {Int(9), Int(a), Int(b)};
        for (int i = 2; i < 10; ++i)
            k.push_back(Int(0));
        k.push_back(Int(n));
        return k;
    };
    // Reputation bands include their upper edge: 100 gives 0 and 101 gives 1, 900 gives 3 and 901
    // gives 4. Stored values stay between 0 and 1000. House 200 is out of range and reads as -1,
    // which compares unsigned as the largest value, so it is above 5. Stack 199 and shared index
    // 1023 are accepted, 200 and 1024 refused. The kill count test answers the other way round
    // from the house tests: a record with count 0 against 0 gives 1, no record gives 0.
    const std::vector<SRow> kRows = {
        {"band 100", Rep(100), L"Player_Reputation_Switch", {Int(2)}, 0, Yes},
        {"band 101", Rep(101), L"Player_Reputation_Switch", {Int(2)}, 1, Yes},
        {"band 700", Rep(700), L"Player_Reputation_Switch", {Int(2)}, 2, Yes},
        {"band 900", Rep(900), L"Player_Reputation_Switch", {Int(2)}, 3, Yes},
        {"band 901", Rep(901), L"Player_Reputation_Switch", {Int(2)}, 4, Yes},
        {"band 1000", Rep(1000), L"Player_Reputation_Switch", {Int(2)}, 4, Yes},
        {"faction 6 reads 0", None, L"Player_Reputation_Switch", {Int(6)}, 0, Yes},
        {"switch without input", Rep(800), L"Player_Reputation_Switch", {SInput::Wrong()}, 0, Yes},
        {"factor -5000",
         Rep(300),
         L"Player_Reputation_Add",
         {Int(2), Int(-5000)},
         0,
         [] { return Game().GetReputation(2) == 0; }},
        {"set past 1000",
         None,
         L"Player_Reputation_Set",
         {Int(1), Int(INT_MAX)},
         0,
         [] { return Game().GetReputation(1) == 1000; }},
        {"set without factor",
         Rep(300),
         L"Player_Reputation_Set",
         {Int(2)},
         0,
         [] { return Game().GetReputation(2) == 300; }},
        {"house 200 equals -1", None, L"Player_PlayerHouse_IsEqualTo", {Int(200), Int(-1)}, 0, Yes},
        {"house 200 equals 5", None, L"Player_PlayerHouse_IsEqualTo", {Int(200), Int(5)}, 1, Yes},
        {"house 200 above 5", None, L"Player_PlayerHouse_IsGreaterThan", {Int(200), Int(5)}, 0, Yes},
        {"house 200 above -1", None, L"Player_PlayerHouse_IsGreaterThan", {Int(200), Int(-1)}, 1, Yes},
        {"house compares unsigned",
         [] { Game().SetPlayerHouseIndex(3, 0x80000000UL); },
         L"Player_PlayerHouse_IsGreaterOrEqualTo",
         {Int(3), Int(7)},
         0,
         Yes},
        {"house without value", None, L"Player_PlayerHouse_IsEqualTo", {Int(3)}, 1, Yes},
        {"house set",
         None,
         L"Player_PlayerHouse_Set",
         {Int(127), Int(-2)},
         0,
         [] { return Game().GetPlayerHouseIndex(127) == 0xFFFFFFFEUL; }},
        {"sequence 6 7", Push567, L"InteractionStack_ChechDataSequence", Sequence(6, 7, 2), 0, Yes},
        {"sequence 7 6", Push567, L"InteractionStack_ChechDataSequence", Sequence(7, 6, 2), 1, Yes},
        {"sequence of 0", Push567, L"InteractionStack_ChechDataSequence", Sequence(6, 7, 0), 1, Yes},
        {"sequence of 11", Push567, L"InteractionStack_ChechDataSequence", Sequence(6, 7, 11), 1, Yes},
        {"sequence without Num Data", Push567, L"InteractionStack_ChechDataSequence",
         [&] {
             // Sequence always ends with the count, so replacing the last input removes just that
             // one. The lambda is called on the spot and puts the finished list into the row.
             std::vector<SInput> k = Sequence(6, 7, 2);
             k.back() = SInput::None();
             return k;
         }(),
         1, Yes},
        {"stack 200 refused", None, L"InteractionStack_AddData", {Int(200), Int(4)}, 0, Yes},
        {"pushed",
         None,
         L"InteractionStack_AddData",
         {Int(199), Int(-1)},
         0,
         [] {
             // An input of -1 is stored as the unsigned value with all 32 bits set, and reading it
             // back also proves that index 199 still has a stack.
             const unsigned long v = 0xFFFFFFFFUL;
             return Game().CheckStack(199, &v, 1) == 1;
         }},
        {"shared 5 switches to 0", [] { Game().SetSharedData(4, 5); }, L"Player_SharedData_Switch", {Int(4)}, 0, Yes},
        {"shared -1 switches to 0", [] { Game().SetSharedData(4, -1); }, L"Player_SharedData_Switch", {Int(4)}, 0, Yes},
        {"shared 3", [] { Game().SetSharedData(1023, 3); }, L"Player_SharedData_Switch", {Int(1023)}, 3, Yes},
        {"shared set 1024 refused",
         None,
         L"Player_SharedData_Set",
         {Int(1024), Int(8)},
         0,
         [] { return Game().GetSharedData(1024) == 0; }},
        {"kill count 0 without a record",
         None,
         L"Player_KillCount_IsBiggerOrEqualTo",
         {SInput::Of(L"ObjectName", Spider), Int(0)},
         0,
         Yes},
        {"kill count 0 with a record",
         [] { Game().AddKilledCreaturesOfType(Spider, L"spider", 0, nullptr); },
         L"Player_KillCount_IsBiggerOrEqualTo",
         {SInput::Of(L"ObjectName", Spider), Int(0)},
         1,
         Yes},
        {"kill count set",
         [] { Game().AddKilledCreaturesOfType(Spider, L"spider", 0, nullptr); },
         L"Player_KillCount_Set",
         {SInput::Of(L"ObjectName", Spider), Int(12)},
         0,
         [] { return Game().GetNumLocalKilledCreaturesOfType(Game().GetKilledCreaturesOfFile(Spider)) == 12; }},
        {"kill count set without a record",
         None,
         L"Player_KillCount_Set",
         {SInput::Of(L"ObjectName", Spider), Int(12)},
         0,
         [] { return Game().GetNumKilledCreatureTypes() == 0; }},
        {"kill count without file", None, L"Player_KillCount_IsBiggerOrEqualTo", {SInput::None(), Int(-5)}, 0, Yes},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpCase);
        // The reset must come before the preparation. The rows without a kill record, for example,
        // would otherwise depend on the ones that add it.
        W().Reset();
        k.kPrepare();
        EXPECT_EQ(Run(k.lpNode, k.kInputs), k.iOutput);
        // Refused input is often visible only here, since nodes such as Player_SharedData_Set
        // answer 0 whether they wrote or not.
        EXPECT_TRUE(k.kAfter());
    }
}

TEST_F(ScriptPlayerProgress, SharedDataGetWritesIntoTheVariable)
{
    Game().SetSharedData(17, -44);
    // Uses a node run of its own instead of the helper because the node writes its answer into its
    // second input, and that object must still be there to look at afterwards.
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    EXPECT_EQ(lpRun->Run(L"Player_SharedData_Get", {Int(17), Int(3)}), 0);
    // Asserted before the first use, as the lines below dereference the same input.
    ASSERT_NE(lpRun->Input<CScript_Int>(1), nullptr);
    EXPECT_EQ(lpRun->Input<CScript_Int>(1)->GetInt(), -44);
    EXPECT_EQ(lpRun->Run(L"Player_SharedData_Get", {Int(2000), Int(3)}), 0);
    // An index out of range still writes, and the value is 0: the input started at 3, so this
    // differs from a node that did nothing.
    EXPECT_EQ(lpRun->Input<CScript_Int>(1)->GetInt(), 0);
    EXPECT_EQ(lpRun->Run(L"Player_SharedData_Get", {SInput::None(), Int(3)}), 0);
    EXPECT_EQ(lpRun->Input<CScript_Int>(1)->GetInt(), 3) << "without the index nothing is written";
}

// The effect is tied to the call and not to a change in reputation: faction 6 does not exist, yet
// the entity appears.
TEST_F(ScriptPlayerProgress, ReputationShowsTheEffectAlsoWhenRefused)
{
    const unsigned long dwBefore = ActiveEntities();
    // Gives all six factions the same value, so a write that landed on a neighbour of the refused
    // index would be noticed.
    for (int i = 0; i < 6; ++i)
        Game().SetReputation(i, 410);
    EXPECT_EQ(Run(L"Player_Reputation_Add", {Int(6), Int(100)}), 0);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Game().GetReputation(i), 410);
    EXPECT_EQ(ActiveEntities(), dwBefore + 1) << "the notify effect at the player";
    EXPECT_EQ(Run(L"Player_Reputation_Add", {Int(0)}), 0);
    // The count is still one above the start, from the first call; a second effect would have made
    // it two.
    EXPECT_EQ(ActiveEntities(), dwBefore + 1) << "nothing without Factor";

    if (!W().Audio() || CapturePath().empty())
        GTEST_SKIP() << "no test sound device";
    CAudio_Sound::SetGlobalSoundVolume(1.0f);
    // Empties the capture first, so the sound found afterwards belongs to the run in between.
    ListenToCapture(CapturePath(), 300);
    EXPECT_EQ(Run(L"Player_Reputation_Add", {Int(6), Int(1)}), 0);
    EXPECT_TRUE(HasSound(ListenToCapture(CapturePath(), 300))) << "sound 4";
}

TEST_F(ScriptPlayerProgress, WithoutAWorldEveryNodeTakesItsFirstOutput)
{
    W().Use(World_NotCreated);
    // Clearing the pointer after the switch tests the case of no world object at all, which is
    // harsher than a world that has not been created.
    W().Record().lpWorld = nullptr;
    const wchar_t* const kTests[] = {L"Player_PlayerHouse_IsEqualTo",       L"Player_PlayerHouse_IsGreaterThan",
                                     L"InteractionStack_ChechDataSequence", L"Player_KillCount_IsBiggerOrEqualTo",
                                     L"Player_Reputation_Switch",           L"Player_SharedData_Switch",
                                     L"Player_IsSpawnPointOnEntity"};
    // The inputs would matter if a world were there: house 200 reads as -1, which is not equal to
    // 1, so the first node would answer 1. Getting 0 shows the fallback. The name is narrowed
    // character by character for the failure text, which is enough for plain ASCII names.
    for (const wchar_t* lpNode : kTests)
        EXPECT_EQ(Run(lpNode, {Int(200), Int(1)}), 0) << std::string(lpNode, lpNode + std::wcslen(lpNode));
    // The exception to the rule in the test's name: rest is refused, since 1 is the output this
    // node also takes while the timeout is running.
    EXPECT_EQ(Run(L"Player_IsRestPossible"), 1);
}

// ---------------------------------------------------------------------------
// Movement and body
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerProgress, HairCyclesThroughTheStylesOfRaceAndGender)
{
    // Race and gender together set where the count starts again. For race 0 and gender 0, style 3
    // moves on to 4 while 17 returns to 0; for race 1 and gender 0 it already returns after 2. A
    // gender of 0xFF also ends at 0, and so does a style of -1.
    struct SRow
    {
        unsigned char cRace, cGender;
        int iHair, iAfter;
    } kRows[] = {
        {0, 0, 17, 0}, {0, 0, 3, 4},  {0, 1, 16, 0}, {1, 0, 2, 0},  {1, 1, 6, 0},
        {2, 1, 11, 0}, {2, 0, -1, 0}, {3, 0, 5, 0},  {3, 1, -1, 0}, {0, 0xFF, 9, 0},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(std::to_string(k.cRace) + " " + std::to_string(k.cGender) + " " + std::to_string(k.iHair));
        // The rows need no reset because each writes the three fields the node is tested on.
        P().cRace = k.cRace;
        P().cGender = k.cGender;
        P().iHair = k.iHair;
        EXPECT_EQ(Run(L"Player_Hair_Next"), 0);
        EXPECT_EQ(P().iHair, k.iAfter);
        // The node changes the style without telling anyone through a message.
        EXPECT_TRUE(Messages().empty());
    }
}

TEST_F(ScriptPlayerProgress, TransportPutsThePlayerAboveTheEntity)
{
    const CMath_Vector3 e = PositionOf(L"bed_01");
    // Stops here if the level has lost the entity, as the comparisons below would then fail on NaN
    // without saying why.
    ASSERT_FALSE(std::isnan(e.x)) << "bed_01 is in the sample level";
    // An arbitrary height that differs from the expected -50, so the check below can tell that the
    // node wrote it.
    W().Player()->SetLastVerticalHeight(3.0f);
    EXPECT_EQ(Run(L"Player_TransportToEntityLocation", {Entity(L"bed_01")}), 0);
    // Reads the placement the transport has set, which must be the entity's position raised by 2.
    const CMath_Vector3 p = W().Player()->vsPlacement.kPosition;
    EXPECT_NEAR(p.x, e.x, 1e-4f);
    EXPECT_NEAR(p.y, e.y + 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, e.z, 1e-4f);
    EXPECT_EQ(W().Player()->GetLastVerticalHeight(), -50.0f);
    // The transport also asks the world to wait for the streamer; the fixture clears this
    // afterwards so that later tests do not inherit it.
    EXPECT_EQ(W().LiveWorld()->GetBlockUntilStreamerIsFinished(), 1);

    // An Entity object without an entity: nothing.
    W().LiveWorld()->SetBlockUntilStreamerIsFinished(0);
    // Both values are put back to something the node would change, so finding them untouched
    // proves that it stopped before its first write.
    W().Player()->SetLastVerticalHeight(3.0f);
    EXPECT_EQ(Run(L"Player_TransportToEntityLocation", {Entity(L"nobody_here")}), 0);
    EXPECT_EQ(W().Player()->GetLastVerticalHeight(), 3.0f);
    EXPECT_EQ(W().LiveWorld()->GetBlockUntilStreamerIsFinished(), 0);
}

TEST_F(ScriptPlayerProgress, TheRespawnPointAndItsStrictTest)
{
    const CMath_Vector3 e = PositionOf(L"shrine_01");
    EXPECT_EQ(Run(L"Player_SetRespawnPoint", {Entity(L"shrine_01")}), 0);
    const CMath_Vector3 r = W().LiveWorld()->GetRespawnPoint();
    // Exact comparison is right here, because the position is copied without arithmetic, unlike
    // the transport, which lifts the player by 2.
    EXPECT_TRUE(r.x == e.x && r.y == e.y && r.z == e.z) << "no offset";
    // Output 0 means that the point is on the entity, which holds for distances below 0.1. The
    // third offset has two parts of 0.05 and a length of about 0.07, so it still counts; 0.125 on
    // one axis does not.
    struct SRow
    {
        CMath_Vector3 vOffset;
        int iOutput;
    } kRows[] = {
        {{0.0f, 0.0f, 0.0f}, 0},   {{0.05f, 0.0f, 0.0f}, 0},  {{0.0f, -0.05f, 0.05f}, 0},
        {{0.0f, 0.125f, 0.0f}, 1}, {{0.0f, 0.0f, -0.25f}, 1},
    };
    for (const SRow& k : kRows)
    {
        // Writes the point directly, so the test node is judged without help from the node that
        // sets it.
        W().LiveWorld()->SetRespawnPoint(e + k.vOffset);
        EXPECT_EQ(Run(L"Player_IsSpawnPointOnEntity", {Entity(L"shrine_01")}), k.iOutput)
            << k.vOffset.x << " " << k.vOffset.y << " " << k.vOffset.z;
    }
    // Exactly 0.1 away is outside.
    CMath_Vector3 vExact = e;
    vExact.x = e.x + 0.1f;
    W().LiveWorld()->SetRespawnPoint(vExact);
    EXPECT_EQ(Run(L"Player_IsSpawnPointOnEntity", {Entity(L"shrine_01")}), 1);
    // A missing input and an unknown entity both answer 1, the same as being too far away.
    EXPECT_EQ(Run(L"Player_IsSpawnPointOnEntity", {SInput::None()}), 1);
    EXPECT_EQ(Run(L"Player_IsSpawnPointOnEntity", {Entity(L"nobody_here")}), 1);
    // Starts from a known point, so the refused call that follows must leave exactly this one in
    // place.
    W().LiveWorld()->SetRespawnPoint(e);
    EXPECT_EQ(Run(L"Player_SetRespawnPoint", {Entity(L"nobody_here")}), 0);
    EXPECT_EQ(W().LiveWorld()->GetRespawnPoint().x, e.x);
}

TEST_F(ScriptPlayerProgress, RestHealsUnlessDownOrCursed)
{
    struct SRow
    {
        const char* lpCase;
        std::function<void()> kPrepare;
        bool bHealed;
    };
    // A curse needs both the type and the flag on an active item. Type 2 prevents healing and type
    // 3 does not, so the node must look at the type and not just at the flag.
    const std::vector<SRow> kRows = {
        {"wounded", [] { P().iHealth = 10; }, true},
        {"down", [] { P().iHealth = 0; }, false},
        {"cursed 2",
         [] {
             P().iHealth = 10;
             P().kActiveItems[3].dwCurseType = 2;
             P().kActiveItems[3].dwFlags |= CDataBase_ItemInstance::Flag_ItemCursed;
         },
         false},
        {"cursed 3",
         [] {
             P().iHealth = 10;
             P().kActiveItems[3].dwCurseType = 3;
             P().kActiveItems[3].dwFlags |= CDataBase_ItemInstance::Flag_ItemCursed;
         },
         true},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpCase);
        W().Reset();
        // The row before has set the timeout to 300, and the first check below expects rest to be
        // possible, so it is cleared by hand.
        W().LiveWorld()->SetRestTimeout(0.0f);
        W().Player()->SetAnimationState(0, 0);
        // The cooldown and its length get different values, so that the checks can show the first
        // being changed to 5 and the second left at 2.
        P().fCooldowns[0] = 0.5f;
        P().fCooldownLengths[0] = 2.0f;
        k.kPrepare();
        // Taken after the preparation, since that is what sets the health the comparison starts
        // from.
        const int iBefore = P().iHealth;
        EXPECT_EQ(Run(L"Player_IsRestPossible"), 0);
        EXPECT_EQ(Run(L"Player_Rest"), 0);
        // From here to the message check the results are the same for all rows: a player who is
        // down or cursed still rests, with the state, timeout and cooldown changed, but gains no
        // health.
        EXPECT_EQ(W().Player()->GetAnimationState(), 15u);
        EXPECT_EQ(W().Player()->GetAnimationStateParam(), 0u);
        EXPECT_EQ(W().LiveWorld()->GetRestTimeout(), 300.0f);
        EXPECT_EQ(P().fCooldowns[0], 5.0f);
        EXPECT_EQ(P().fCooldownLengths[0], 2.0f);
        EXPECT_TRUE(Messages().empty());
        if (k.bHealed)
        {
            // Guards the next check, which would also hold without any healing if the player had
            // started at full health.
            EXPECT_GT(P().iHealth, iBefore);
            EXPECT_EQ(P().iHealth, P().iHealthMax);
        }
        else
        {
            EXPECT_EQ(P().iHealth, iBefore);
        }
        // The 300 just set by the rest blocks another one at once.
        EXPECT_EQ(Run(L"Player_IsRestPossible"), 1);
    }
}

TEST_F(ScriptPlayerProgress, RestBecomesPossibleOnceTheWorldCountedDown)
{
    EXPECT_EQ(Run(L"Player_Rest"), 0);
    EXPECT_EQ(Run(L"Player_IsRestPossible"), 1);
    // The two values enclose the limit: 0.02 still blocks, 0.01 already allows rest, so the
    // timeout does not have to reach exactly 0.
    W().LiveWorld()->SetRestTimeout(0.02f);
    EXPECT_EQ(Run(L"Player_IsRestPossible"), 1);
    W().LiveWorld()->SetRestTimeout(0.01f);
    EXPECT_EQ(Run(L"Player_IsRestPossible"), 0);
    // The world's own tick counts the timeout down.
    W().LiveWorld()->SetRestTimeout(0.5f);
    // Steps the world until the node allows rest. A hundred steps of 0.1 are ten seconds, far more
    // than the half second needed, and the bound keeps a timeout that does not fall from looping
    // forever.
    for (int i = 0; i < 100 && Run(L"Player_IsRestPossible") != 0; ++i)
        W().Step(0.1f);
    EXPECT_LE(W().LiveWorld()->GetRestTimeout(), 0.01f);
}

TEST_F(ScriptPlayerProgress, TurningTowardATarget)
{
    const CMath_Vector3 e = PositionOf(L"shrine_01");
    W().Player()->SetAnimationState(0, 0);
    EXPECT_EQ(Run(L"Player_AnimateTowardTarget", {Entity(L"shrine_01")}), 0);
    const CMath_VectorSpace vs = *W().Player()->GetVS();
    CMath_Vector3 d = e - vs.kPosition;
    // The height difference is dropped before normalizing, so the player turns on the spot and
    // does not tilt toward a higher or lower target.
    d.y = 0.0f;
    d = Normalize(d);
    EXPECT_NEAR(vs.kFront.x, d.x, 1e-5f);
    EXPECT_NEAR(vs.kFront.y, 0.0f, 1e-6f);
    EXPECT_NEAR(vs.kFront.z, d.z, 1e-5f);
    EXPECT_EQ(vs.kUp.y, 1.0f);
    // The right vector is expected as up cross front, in this order; swapping the two would flip
    // its sign and mirror the frame.
    const CMath_Vector3 r = CrossProduct(CMath_Vector3(0.0f, 1.0f, 0.0f), d);
    EXPECT_NEAR(vs.kRight.x, r.x, 1e-5f);
    EXPECT_NEAR(vs.kRight.z, r.z, 1e-5f);
    EXPECT_EQ(W().Player()->GetAnimationState(), 3u);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].dwType, 25u);
    EXPECT_EQ(Messages()[0].dwParameter, 1u);

    // Without an Entity input: the state and the message only.
    W().Player()->SetAnimationState(7, 2);
    EXPECT_EQ(Run(L"Player_AnimateTowardTarget"), 0);
    EXPECT_EQ(W().Player()->GetAnimationState(), 3u);
    EXPECT_EQ(W().Player()->GetAnimationStateParam(), 0u);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].dwType, 25u);
    // Already attacking: the variant stays.
    W().Player()->SetAnimationState(3, 4);
    EXPECT_EQ(Run(L"Player_AnimateTowardTarget"), 0);
    EXPECT_EQ(W().Player()->GetAnimationStateParam(), 4u);
    // An Entity object without an entity: nothing at all.
    W().Player()->SetAnimationState(7, 0);
    // An input that is there but leads to no entity stops the node completely, while leaving the
    // input out, as above, still changes the state and sends the message.
    EXPECT_EQ(Run(L"Player_AnimateTowardTarget", {Entity(L"nobody_here")}), 0);
    EXPECT_EQ(W().Player()->GetAnimationState(), 7u);
    EXPECT_TRUE(Messages().empty());
}

// A target straight above keeps the frame (no NaN from a zero direction).
TEST_F(ScriptPlayerProgress, ATargetStraightAboveKeepsTheFrame)
{
    const CMath_Vector3 e = PositionOf(L"shrine_01");
    // Places the player 5 below the target, so the horizontal direction has length 0 and
    // normalizing it would divide by zero.
    W().Player()->UpdatePosition(e - CMath_Vector3(0.0f, 5.0f, 0.0f), 0);
    const CMath_VectorSpace vsBefore = *W().Player()->GetVS();
    W().Player()->SetAnimationState(0, 0);
    EXPECT_EQ(Run(L"Player_AnimateTowardTarget", {Entity(L"shrine_01")}), 0);
    const CMath_VectorSpace vs = *W().Player()->GetVS();
    for (const CMath_Vector3* v : {&vs.kFront, &vs.kRight, &vs.kUp})
        EXPECT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z));
    // The front must match exactly and not just roughly, since the node is expected to leave the
    // frame alone in this case.
    EXPECT_EQ(vs.kFront.x, vsBefore.kFront.x);
    EXPECT_EQ(vs.kFront.z, vsBefore.kFront.z);
    // Only the turn is left out: the state and the message still come as for any other target.
    EXPECT_EQ(W().Player()->GetAnimationState(), 3u);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].dwType, 25u);
}

TEST_F(ScriptPlayerProgress, TheDestinationMarkerMovesAndIsLogged)
{
    const CMath_Vector3 e = PositionOf(L"shrine_01");
    // Both values are run because switching the marker off must also move it, send the message and
    // write the log line.
    for (int bActive : {1, 0})
    {
        SCOPED_TRACE(bActive);
        // Collects the text logged while the callback runs, so the node has to be run inside it.
        const std::vector<std::wstring> kLog = LoggedText([&] {
            EXPECT_EQ(Run(L"Player_ActivateDestinationMarker",
                          {Entity(L"shrine_01"), SInput::Of(L"Bool", std::to_wstring(bActive))}),
                      0);
        });
        const CMath_Vector3 m = Game().GetDestinationMarker();
        // The marker stands 1 above the entity, and the same sum is used here and in the expected
        // log text.
        EXPECT_TRUE(m.x == e.x && m.y == e.y + 1.0f && m.z == e.z);
        EXPECT_EQ(Game().GetDestinationMarkerActive(), bActive);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_TRUE(Messages()[0].dwType == 14 && Messages()[0].dwParameter == 0 && !Messages()[0].lpData);
        wchar_t szExpected[160];
        // The text has to match the logged format, with six decimals from %f and the active value
        // as a number, so changing the log line means changing this one.
        _snwprintf(szExpected, 160, L"activation marker %f %f %f set to %d", e.x, e.y + 1.0f, e.z, bActive);
        bool bFound = false;
        // Searches inside the lines, so anything logged before or after the expected words does
        // not matter.
        for (const std::wstring& k : kLog)
            bFound = bFound || k.find(szExpected) != std::wstring::npos;
        EXPECT_TRUE(bFound) << "the log line";
        // Moves the marker away, so the second pass has to place it again and the refused calls
        // after the loop can be told by a height that stays 0.
        Game().SetDestinationMarker(CMath_Vector3(0.0f, 0.0f, 0.0f));
    }
    // Without Active, or with an empty Entity object: nothing.
    EXPECT_EQ(Run(L"Player_ActivateDestinationMarker", {Entity(L"shrine_01")}), 0);
    EXPECT_EQ(Run(L"Player_ActivateDestinationMarker", {Entity(L"nobody_here"), SInput::Of(L"Bool", L"1")}), 0);
    EXPECT_EQ(Game().GetDestinationMarker().y, 0.0f);
    EXPECT_TRUE(Messages().empty());
}

} // namespace
