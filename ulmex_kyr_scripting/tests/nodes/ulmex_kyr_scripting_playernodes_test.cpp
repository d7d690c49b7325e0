// The player group on the sample level's world: its registration order and
// declaration lines, the ability and skill checks (with the rand() replay),
// level, race, gender, difficulty and game type, health, faith and the
// experience formulas with their messages, the notify effect (its entity at
// the player, the sound in the capture), and the input sweep over the
// group's nodes.
#include "ulmex_kyr_scripting_test_rerun.h"
#include "ulmex_kyr_scripting_test_sweep.h"
#include "ulmex_kyr_scripting_test_world.h"

#include "ulmex_kyr_scripting_nodes_player.h"

#include "core_test_sounddevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
// Runs the player nodes by name and compares the output they leave by, the player or game data
// they changed and the messages they sent. The registration test needs no world: it registers the
// group into a recording system and reads the records back. The other tests share one world, write
// the state they need straight into its live data, run a node and read the result from the same
// data. The table tests reset that world before a row prepares its state, so rows do not depend on
// their order. The notify effect tests add a before and after comparison of the level's dynamic
// entities.
typedef CDataBase_CreatureData Creature;

// The whole group in its registration order.
const Lines& GroupOrder()
{
    // The list is compared as a whole and in sequence, so a node that is added, dropped or moved
    // in the registration must be changed at the same place here.
    static const Lines k = {
        L"Player_CreateNotifyEffect",
        L"Player_CheckStrength",
        L"Player_CheckDexterity",
        L"Player_CheckVitality",
        L"Player_CheckCharisma",
        L"Player_CheckIntelligence",
        L"Player_Experience_Add",
        L"Player_Experience_AddLeveled",
        L"Player_Experience_AddLeveledByType",
        L"Player_Hair_Next",
        L"Player_Health_Add",
        L"Player_Health_Subtract",
        L"Player_Health_SetMax",
        L"Player_Faith_Add",
        L"Player_Faith_Subtract",
        L"Player_Faith_SetMax",
        L"Player_Item_DoesHaveItem",
        L"Player_Item_RemoveItem",
        L"Player_Item_AddItem",
        L"Player_Item_AddItem_Magical",
        L"Player_Item_IdentifyItems",
        L"Player_Item_IdentifyAllItems",
        L"Player_Item_ChangeItem",
        L"Player_Gold_Add",
        L"Player_Gold_Subtract",
        L"Player_LegendaryItem_Activate",
        L"Player_LegendaryItem_Deactivate",
        L"Player_LegendaryItem_IsActive",
        L"Player_LegendaryItem_AreAllActive",
        L"Player_PlayerHouse_IsEqualTo",
        L"Player_PlayerHouse_IsGreaterOrEqualTo",
        L"Player_PlayerHouse_IsGreaterThan",
        L"Player_PlayerHouse_Set",
        L"Player_CheckDifficulty",
        L"Player_CheckGameType",
        L"Player_Reputation_Add",
        L"Player_Reputation_Set",
        L"Player_Reputation_Switch",
        L"Player_Skills_Check1HandedSwords",
        L"Player_Skills_Check1HandedMaces",
        L"Player_Skills_Check1HandedAxes",
        L"Player_Skills_Check2HandedSwords",
        L"Player_Skills_Check2HandedMaces",
        L"Player_Skills_Check2HandedAxes",
        L"Player_Skills_CheckKnives",
        L"Player_Skills_CheckPolearms",
        L"Player_Skills_CheckSpears",
        L"Player_Skills_CheckStaves",
        L"Player_Skills_CheckBows",
        L"Player_Skills_CheckHumanoidLore",
        L"Player_Skills_CheckAnimalLore",
        L"Player_Skills_CheckElementalLore",
        L"Player_Skills_CheckReptileLore",
        L"Player_Skills_CheckArachnidLore",
        L"Player_Skills_CheckAncientBeastLore",
        L"Player_Skills_CheckInsectLore",
        L"Player_Skills_CheckUndeadLore",
        L"Player_Skills_CheckArmorsmithing",
        L"Player_Skills_CheckBrewing",
        L"Player_Skills_CheckCooking",
        L"Player_Skills_CheckHerbalism",
        L"Player_Skills_CheckJewelcrafting",
        L"Player_Skills_CheckLeatherworking",
        L"Player_Skills_CheckMetalworking",
        L"Player_Skills_CheckWeaponsmith",
        L"Player_Skills_CheckMining",
        L"Player_Skills_CheckLumbering",
        L"Player_Skills_CheckToleranceToCold",
        L"Player_Skills_CheckToleranceToFire",
        L"Player_Skills_CheckToleranceToElectricity",
        L"Player_Skills_CheckToleranceToAcid",
        L"Player_Skills_CheckToleranceToPoison",
        L"Player_Skills_CheckToleranceToDisease",
        L"Player_Skills_CheckToleranceToMagic",
        L"Player_Skills_CheckDevotion",
        L"Player_CheckLevel",
        L"Player_SwitchRace",
        L"Player_SwitchGender",
        L"Player_TransportToEntityLocation",
        L"Player_SetRespawnPoint",
        L"Player_IsSpawnPointOnEntity",
        L"Player_KillCount_IsBiggerOrEqualTo",
        L"Player_KillCount_Set",
        L"Player_Rest",
        L"Player_IsRestPossible",
        L"InteractionStack_AddData",
        L"InteractionStack_ChechDataSequence",
        L"Player_AnimateTowardTarget",
        L"Player_ActivateDestinationMarker",
        L"Player_SharedData_Set",
        L"Player_SharedData_Get",
        L"Player_SharedData_Switch",
    };
    return k;
}

using kyrscripttest::Narrow;

// The helpers are static and reach everything through W(), which lets the captureless lambdas in
// the case tables call them.
class ScriptPlayerNodes : public ScriptWorldTest
{
protected:
    // Gives a reference into the live creature, so a value written here is what the next node run
    // works on. The player pointer is dereferenced unchecked, so call it only while the world has
    // a local player.
    static Creature& P() { return *W().Player()->GetCreatureData(); }
    // Needs the live world but no local player: the difficulty check still goes through it after
    // the switch to World_NoLocalPlayer.
    static CDataBase_PlayerData& Game() { return *W().LiveWorld()->GetPlayerData(); }
    // The value travels as decimal text beside its type name, so the extremes INT_MIN and INT_MAX
    // can be given like any other number.
    static SInput Int(int i) { return SInput::Of(L"Int", std::to_wstring(i)); }
    // The result is the index of the output the node leaves by. Nodes that only act, such as
    // Player_Health_Add, are expected to answer 0 even when they refuse their input.
    static int Run(const std::wstring& kNode, const std::vector<SInput>& kInputs = {})
    {
        return W().RunNode(kNode, kInputs);
    }
    // The tests count on this holding the latest run's messages alone: the experience test finds
    // one message after a good run and none after the following refused run, with no reset in
    // between.
    static const std::vector<kyrtest::SMessage>& Messages() { return W().Parent().kMessages; }
};

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------
TEST(ScriptPlayerGroup, RegistersInTheGroupOrder)
{
    // Registering into a recorder keeps the declaration lines as text, so names, paths and
    // enumerations can be checked without a world.
    CRecordingScriptSystem kSystem;
    EXPECT_EQ(RegisterScriptSystemObjects_PlayerFunctions(kSystem, nullptr, 1), 1);
    Lines kNames;
    for (const SRecord& k : kSystem.kRecords)
        kNames.push_back(k.Name());
    EXPECT_EQ(kNames, GroupOrder());
    // The fixed count catches an entry that was removed from the registration and from the list
    // above at the same time, which the comparison alone would let pass.
    EXPECT_EQ(kNames.size(), 92u);

    for (const SRecord& k : kSystem.kRecords)
    {
        SCOPED_TRACE(Narrow(k.Name()));
        EXPECT_EQ(k.kAnswer, Res_Ok);
        // The skill nodes declare their lines with a single space after the colon, the others with
        // two tabs. The prefix test picks which form to expect.
        const bool bSkill = k.Name().find(L"Player_Skills_") == 0;
        EXPECT_EQ(k.kLines[0], (bSkill ? L"name: " : L"name:\t\t") + k.Name());
        // The compared length follows the separator: "path: " has 6 characters, "path:" with two
        // tabs has 7.
        EXPECT_EQ(k.kLines[1].substr(0, bSkill ? 6 : 7), bSkill ? L"path: " : L"path:\t\t");
        // Rebuilding the path from its folder and the node name proves that the last path segment
        // equals the name, so a copied declaration with a stale path fails here.
        EXPECT_EQ(Folder(k.Path()) + L"/" + k.Name(), k.Path());
    }
    // One sample for each folder in use here; the difficulty and game type checks sit directly
    // under Game, outside the Player folder, despite their names.
    const wchar_t* const kPaths[][2] = {
        {L"Player_CheckDifficulty", L"Functions/Game/Player_CheckDifficulty"},
        {L"Player_CheckGameType", L"Functions/Game/Player_CheckGameType"},
        {L"Player_CheckStrength", L"Functions/Game/Player/AbilityScore/Player_CheckStrength"},
        {L"Player_Skills_CheckWeaponsmith", L"Functions/Game/Player/Skills/Player_Skills_CheckWeaponsmith"},
        {L"Player_Gold_Add", L"Functions/Game/Player/Money/Player_Gold_Add"},
        {L"Player_CreateNotifyEffect", L"Functions/Game/Player/Player_CreateNotifyEffect"},
    };
    for (const auto& kPath : kPaths)
        EXPECT_EQ(kSystem.Find(kPath[0])->Path(), kPath[1]);
    // The enumerated inputs: categories (32 for the first two item nodes,
    // 35 elsewhere) and the ten experience types.
    const std::pair<const wchar_t*, unsigned long> kEnums[] = {
        {L"Player_Item_DoesHaveItem", 32},
        {L"Player_Item_RemoveItem", 32},
        {L"Player_Item_AddItem", 35},
        {L"Player_Item_AddItem_Magical", 35},
        {L"Player_Item_IdentifyItems", 35},
        {L"Player_Item_ChangeItem", 70},
        {L"Player_Experience_AddLeveledByType", 10},
        {L"Player_Gold_Add", 0},
    };
    // Player_Item_ChangeItem counts 70 because it lists 35 categories twice, while Player_Gold_Add
    // shows that a node without enumerated inputs counts 0.
    for (const auto& kEnum : kEnums)
        EXPECT_EQ(kSystem.Find(kEnum.first)->Counts().dwEnum, kEnum.second) << Narrow(kEnum.first);
    // Index 34 is the last entry of the first list of 35, so a lost or extra category before it
    // would shift another name into this place.
    EXPECT_EQ(Values(kSystem.Find(L"Player_Item_ChangeItem")->kLines, L"enum:")[34], L"Books");
    EXPECT_EQ(Values(kSystem.Find(L"Player_Experience_AddLeveledByType")->kLines, L"enum:")[9],
              L"Clue Solved - very hard");
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerNodes, ChecksBranchOnThePlayer)
{
    // A row's preparation is a function, not a value, because it must run after the reset inside
    // the loop; anything set earlier would be lost.
    struct SRow
    {
        const char* lpCase;
        const wchar_t* lpNode;
        std::function<void()> kPrepare;
        std::vector<SInput> kInputs;
        int iOutput;
    };
    // The skill rows use 200 to show that the byte is read unsigned: as a signed byte it would be
    // -56 and fail against 200. Equality passes, as 200 against 200 gives 0 and against 201 gives
    // 1. The race and gender switches answer the value plus one, so race 2 gives 3, and fall back
    // to 0 for values they have no output for. Difficulty and game type answer the value itself,
    // again with 0 when it is out of range.
    const std::vector<SRow> kRows = {
        {"skill at its modifier", L"Player_Skills_CheckWeaponsmith", [] { P().cSkills[26] = 200; }, {Int(200)}, 0},
        {"skill below", L"Player_Skills_CheckWeaponsmith", [] { P().cSkills[26] = 200; }, {Int(201)}, 1},
        {"negative modifier", L"Player_Skills_CheckWeaponsmith", [] { P().cSkills[26] = 0; }, {Int(-5)}, 0},
        {"another skill's byte",
         L"Player_Skills_CheckMining",
         [] { P().cSkills[26] = 200, P().cSkills[27] = 3; },
         {Int(4)},
         1},
        {"skill without modifier", L"Player_Skills_CheckDevotion", [] { P().cSkills[36] = 9; }, {SInput::Wrong()}, 1},
        {"level below", L"Player_CheckLevel", [] { P().iLevel = 4; }, {Int(5)}, 1},
        {"level equal", L"Player_CheckLevel", [] { P().iLevel = 5; }, {Int(5)}, 2},
        {"level above", L"Player_CheckLevel", [] { P().iLevel = -1; }, {Int(INT_MIN)}, 3},
        {"level without input", L"Player_CheckLevel", [] {}, {}, 0},
        {"human", L"Player_SwitchRace", [] { P().cRace = 0; }, {}, 1},
        {"elf", L"Player_SwitchRace", [] { P().cRace = 2; }, {}, 3},
        {"undead", L"Player_SwitchRace", [] { P().cRace = 3; }, {}, 0},
        {"female", L"Player_SwitchGender", [] { P().cGender = 1; }, {}, 2},
        {"no gender", L"Player_SwitchGender", [] { P().cGender = 0xFF; }, {}, 0},
        {"custom", L"Player_CheckDifficulty", [] { Game().SetDifficulty(4); }, {}, 4},
        {"difficulty out of range", L"Player_CheckDifficulty", [] { Game().SetDifficulty(7); }, {}, 0},
        {"game type 2", L"Player_CheckGameType", [] { Game().SetGameType(2); }, {}, 2},
        {"game type out of range", L"Player_CheckGameType", [] { Game().SetGameType(3); }, {}, 0},
        {"ability without modifier", L"Player_CheckStrength", [] { P().iStrength = 100; }, {}, 1},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpCase);
        // The reset comes before the preparation, so a skill byte or level left by the previous
        // row cannot decide this one.
        W().Reset();
        k.kPrepare();
        EXPECT_EQ(Run(k.lpNode, k.kInputs), k.iOutput);
    }

    // Without a player: abilities succeed, skills fail, the switches take
    // their first output; the settings need only the world.
    W().Use(World_NoLocalPlayer);
    // The modifiers of these two calls are chosen against the expected answers. With a player,
    // -100 would fail the ability roll for any ability up to 100, and it would pass the skill
    // check, since a byte is at least 0. The opposite results show that the check itself was not
    // made.
    EXPECT_EQ(Run(L"Player_CheckIntelligence", {Int(-100)}), 0);
    EXPECT_EQ(Run(L"Player_Skills_Check1HandedSwords", {Int(-100)}), 1);
    EXPECT_EQ(Run(L"Player_SwitchRace"), 0);
    Game().SetDifficulty(3);
    EXPECT_EQ(Run(L"Player_CheckDifficulty"), 3);
    // With no world created the same fallbacks apply, and the level check falls back to 0, the
    // output it also takes without an input.
    W().Use(World_NotCreated);
    EXPECT_EQ(Run(L"Player_CheckStrength", {Int(0)}), 0);
    EXPECT_EQ(Run(L"Player_CheckLevel", {Int(0)}), 0);
    // Goes one step further than a world that is not created: here the record holds no world
    // pointer at all, and the node must still answer.
    W().Record().lpWorld = nullptr;
    EXPECT_EQ(Run(L"Player_CheckGameType"), 0);
}

// r = rand() % 20 succeeds below ability + Modifier, the sum in 64 bits.
TEST_F(ScriptPlayerNodes, AbilityChecksRollTwenty)
{
    // The member pointer lets one loop write whichever ability a row names. Sums of 20 and 0 mark
    // the edges where success is certain or impossible, since a roll lies between 0 and 19.
    // INT_MAX with 1 and INT_MIN with -1 would wrap to the other end in 32 bits and turn the
    // result round, so they prove the wider sum.
    struct SRow
    {
        int Creature::*lpAbility;
        const wchar_t* lpNode;
        int iAbility, iModifier;
    } kRows[] = {
        {&Creature::iStrength, L"Player_CheckStrength", 25, -5},
        {&Creature::iStrength, L"Player_CheckStrength", 3, -3},
        {&Creature::iDexterity, L"Player_CheckDexterity", 10, 0},
        {&Creature::iCharisma, L"Player_CheckCharisma", 7, 6},
        {&Creature::iVitality, L"Player_CheckVitality", INT_MAX, 1},
        {&Creature::iIntelligence, L"Player_CheckIntelligence", INT_MIN, -1},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(Narrow(k.lpNode) + " " + std::to_string(k.iAbility) + " " + std::to_string(k.iModifier));
        W().Reset();
        P().*k.lpAbility = k.iAbility;
        // The node is compiled once and then run many times, so the loop measures the roll and not
        // the set-up.
        std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
        ASSERT_EQ(lpRun->Compile(k.lpNode, {Int(k.iModifier)}), Res_Ok);
        const unsigned int dwSeed = 4711 + k.iAbility;
        // Seeding comes after the compile, so a rand() call made while compiling could not shift
        // the sequence that the replay predicts.
        srand(dwSeed);
        kyrtest::CRandReplay kReplay(dwSeed);
        int iSuccesses = 0, iMismatches = 0;
        // The row with ability 10 runs 2000 times because it is also judged by its success rate;
        // the others need only the comparison with the replay.
        const int iRuns = k.iAbility == 10 ? 2000 : 100;
        for (int r = 0; r < iRuns; ++r)
        {
            // The replay advances one number for each run. A node that drew twice, or not at all,
            // would fall out of step and show up as mismatches in the rows where both outcomes
            // occur.
            const long long qwRoll = kReplay.NextBelow(20);
            const int iOutput = RunCompiled(*lpRun);
            iSuccesses += iOutput == 0;
            // Example: ability 7 with modifier 6 gives 13, so a roll of 12 must answer 0 and a
            // roll of 13 must answer 1.
            iMismatches += iOutput != (qwRoll < static_cast<long long>(k.iAbility) + k.iModifier ? 0 : 1);
        }
        // Mismatches are counted and checked once after the loop, so a broken node gives one
        // failure instead of thousands.
        EXPECT_EQ(iMismatches, 0);
        const long long qwSum = static_cast<long long>(k.iAbility) + k.iModifier;
        if (qwSum >= 20)
        {
            EXPECT_EQ(iSuccesses, iRuns);
        }
        else if (qwSum <= 0)
        {
            EXPECT_EQ(iSuccesses, 0);
        }
        else if (k.iAbility == 10)
        {
            // A sum of 10 out of 20 succeeds half the time, 1000 of 2000. The standard deviation
            // is about 22, so a margin of 120 is more than five of them and still catches a roll
            // over the wrong range.
            EXPECT_NEAR(iSuccesses, 1000, 120);
        }
    }
}

// ---------------------------------------------------------------------------
// Vitals and experience
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerNodes, HealthAndFaithStayInRange)
{
    // The tables give the value before and after; the maxima are fixed in the loop at 100 for
    // health and 50 for faith.
    struct SRow
    {
        const char* lpCase;
        const wchar_t* lpNode;
        int iCurrent;
        std::vector<SInput> kInputs;
        int iAfter;
        bool bMessage;
    };
    // Adding INT_MAX to 40 and subtracting INT_MIN from it both leave the int range, and both must
    // end at the maximum of 100 and not at a wrapped value. A negative amount works in the other
    // direction, so healing by -50 takes 40 to 0 and stops there. The health nodes send a message
    // when they act, the faith nodes send none.
    const std::vector<SRow> kRows = {
        {"heal", L"Player_Health_Add", 40, {Int(25)}, 65, true},
        {"heal past the maximum", L"Player_Health_Add", 40, {Int(INT_MAX)}, 100, true},
        {"negative heal", L"Player_Health_Add", 40, {Int(-50)}, 0, true},
        {"hurt", L"Player_Health_Subtract", 40, {Int(15)}, 25, true},
        {"hurt all", L"Player_Health_Subtract", 40, {Int(40)}, 0, true},
        {"hurt more than there is", L"Player_Health_Subtract", 40, {Int(41)}, 0, true},
        {"negative hurt heals", L"Player_Health_Subtract", 40, {Int(INT_MIN)}, 100, true},
        {"heal full", L"Player_Health_SetMax", 1, {}, 100, true},
        {"no input", L"Player_Health_Add", 40, {SInput::Wrong()}, 40, false},
        {"faith", L"Player_Faith_Add", 10, {Int(15)}, 25, false},
        {"faith past the maximum", L"Player_Faith_Add", 10, {Int(500)}, 50, false},
        {"faith taken", L"Player_Faith_Subtract", 10, {Int(4)}, 6, false},
        {"more faith taken than there is", L"Player_Faith_Subtract", 10, {Int(11)}, 0, false},
        {"faith full", L"Player_Faith_SetMax", 0, {}, 50, false},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpCase);
        W().Reset();
        P().iHealthMax = 100;
        P().iManaMax = 50;
        // The node's name decides which pair of fields is used. Faith is kept in iMana and
        // iManaMax.
        const bool bHealth = std::wstring(k.lpNode).find(L"Health") != std::wstring::npos;
        (bHealth ? P().iHealth : P().iMana) = k.iCurrent;
        EXPECT_EQ(Run(k.lpNode, k.kInputs), 0);
        EXPECT_EQ(bHealth ? P().iHealth : P().iMana, k.iAfter);
        // This is an assertion and not an expectation because the next block reads the first
        // message, which must exist by then.
        ASSERT_EQ(Messages().size(), k.bMessage ? 1u : 0u);
        if (k.bMessage)
        {
            EXPECT_TRUE(Messages()[0].dwType == 18 && Messages()[0].dwParameter == 0 && !Messages()[0].lpData);
        }
    }
}

// The granted amount is checked twice, in the player's experience and in the message parameter, so
// a node that adds one number and reports another fails.
TEST_F(ScriptPlayerNodes, ExperienceFollowsTheFormulas)
{
    struct SRow
    {
        const char* lpCase;
        const wchar_t* lpNode;
        unsigned long dwSetting;
        int iPlayerLevel;
        std::vector<int> kInputs;
        int iGranted;
    };
    const wchar_t* const A = L"Player_Experience_Add";
    const wchar_t* const B = L"Player_Experience_AddLeveled";
    const wchar_t* const C = L"Player_Experience_AddLeveledByType";
    // Settings 0, 2 and 3 scale by 0.8, 1.5 and 2 and cut the fraction: 99 gives 79 and 101 gives
    // 151. Under them a result below 1 becomes 1, while setting 1 passes 0 and -40 through.
    // Doubling INT_MAX in 32 bits gives -2, which is raised to 1 in the same way. For the leveled
    // node, content one level below the player pays 700 of 1000, two below 500, four below 100 and
    // five below nothing. Higher content pays in full there, but by type two levels above halves
    // 960 to 480, and setting 0 makes that 384.
    const std::vector<SRow> kRows = {
        {"zero, setting 0", A, 0, 5, {0}, 1},
        {"zero, setting 1", A, 1, 5, {0}, 0},
        {"negative, setting 2", A, 2, 5, {-40}, 1},
        {"negative, setting 1", A, 1, 5, {-40}, -40},
        {"setting 3 doubles", A, 3, 5, {123}, 246},
        {"setting 2", A, 2, 5, {101}, 151},
        {"setting 0 truncates", A, 0, 5, {99}, 79},
        {"setting 9 is as 1", A, 9, 5, {-7}, -7},
        {"large, setting 3, kept in 32 bits", A, 3, 5, {INT_MAX}, 1},
        {"four levels below", B, 1, 12, {1000, 8}, 100},
        {"five levels below", B, 1, 12, {1000, 7}, 0},
        {"five below, setting 0", B, 0, 12, {1000, 7}, 1},
        {"content above the player", B, 1, 12, {1000, 30}, 1000},
        {"one below", B, 1, 12, {1000, 11}, 700},
        {"level 0 counts as 1", B, 1, 3, {1000, 0}, 500},
        {"quest, two above, setting 0", C, 0, 8, {0, 10, 100}, 384},
        {"quest at the player's level", C, 1, 10, {0, 10, 100}, 960},
        {"very hard quest, modifier 250", C, 1, 10, {4, 10, 250}, 1800},
        {"easy clue, modifier 0", C, 1, 10, {6, 10, 0}, 192},
        {"clue, negative modifier", C, 1, 10, {9, 10, -20}, 273},
        {"level 0 counts as 1", C, 1, 1, {3, 0, 50}, 120},
        {"unknown type", C, 1, 1, {10, 1, 100}, 1},
        {"negative type", C, 1, 1, {-1, 1, 100}, 1},
        {"five levels above the player", C, 1, 5, {0, 10, 100}, 0},
        {"content far above", C, 1, 100, {0, 100000, 100}, 0},
        {"player far below the level", C, 1, INT_MIN, {2, 100000, 50}, 0},
        {"player far above, level 1", C, 1, INT_MAX, {2, 1, 50}, 100},
    };
    for (const SRow& k : kRows)
    {
        SCOPED_TRACE(k.lpCase);
        W().Reset();
        Game().SetExperienceForLevelUp(k.dwSetting);
        P().iLevel = k.iPlayerLevel;
        // A start of 1000 leaves room for the negative grant: -40 must give 960.
        P().iExperience = 1000;
        std::vector<SInput> kInputs;
        for (int i : k.kInputs)
            kInputs.push_back(Int(i));
        EXPECT_EQ(Run(k.lpNode, kInputs), 0);
        // The sum is made unsigned so that a negative grant wraps in a defined way: 1000 plus the
        // unsigned form of -40 comes back as 960.
        EXPECT_EQ(P().iExperience, static_cast<int>(1000u + static_cast<unsigned int>(k.iGranted)));
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0].dwType, 16u);
        EXPECT_EQ(Messages()[0].dwParameter, static_cast<unsigned long>(k.iGranted));
        EXPECT_EQ(P().iLevel, k.iPlayerLevel) << "levelling is the receiver's";

        // Any input missing: nothing.
        P().iExperience = 1000;
        // Spoils one input at a time and leaves the others valid, so each input is shown to be
        // required by itself. The experience is compared after the loop, which covers all the
        // refused runs together.
        for (size_t i = 0; i < kInputs.size(); ++i)
        {
            std::vector<SInput> kShort = kInputs;
            kShort[i] = SInput::Wrong();
            EXPECT_EQ(Run(k.lpNode, kShort), 0);
            EXPECT_TRUE(Messages().empty());
        }
        EXPECT_EQ(P().iExperience, 1000);
    }
    // Without a player there is nobody to receive the experience, so the message must stay away
    // too, while the node still leaves by output 0.
    W().Use(World_NoLocalPlayer);
    EXPECT_EQ(Run(A, {Int(5)}), 0);
    EXPECT_TRUE(Messages().empty());
}

// ---------------------------------------------------------------------------
// The notify effect
// ---------------------------------------------------------------------------
class ScriptNotifyEffect : public ScriptPlayerNodes
{
protected:
    // The dynamic entities of the level that were not there before.
    static std::vector<CKyr_DynamicEntity*> Added(const std::vector<unsigned long long>& kBefore)
    {
        // Walks the level by index, where a slot may be null, and keeps active entities whose ID
        // was not recorded before. IDs are compared because an index or an address could be taken
        // over by another entity.
        std::vector<CKyr_DynamicEntity*> kOut;
        CKyr_Level* lpLevel = W().Level();
        for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i);
            if (e && e->IsActive() && std::find(kBefore.begin(), kBefore.end(), e->GetID()) == kBefore.end())
                kOut.push_back(e);
        }
        return kOut;
    }
    static std::vector<unsigned long long> Present()
    {
        // Inactive entities are recorded as well, so one that existed before and is activated
        // later does not pass for a new one.
        std::vector<unsigned long long> k;
        for (unsigned long i = 0; i < W().Level()->GetNumDynamicEntities(); ++i)
            if (CKyr_DynamicEntity* e = W().Level()->GetDynamicEntityByIndex(i))
                k.push_back(e->GetID());
        return k;
    }
};

TEST_F(ScriptNotifyEffect, ATimedEntityAtThePlayerUntilItsAnimationEnds)
{
    // The snapshot must be taken before the run, as the effect is recognised only by being absent
    // from it.
    const std::vector<unsigned long long> kBefore = Present();
    EXPECT_EQ(Run(L"Player_CreateNotifyEffect"), 0);
    std::vector<CKyr_DynamicEntity*> kAdded = Added(kBefore);
    ASSERT_EQ(kAdded.size(), 1u);
    CKyr_DynamicEntity* e = kAdded[0];
    // The ID is kept because the entity is destroyed further down; from then on the pointer must
    // not be used, and the loop looks the entity up afresh.
    const unsigned long long qwEffect = e->GetID();
    EXPECT_NE(qwEffect, CKyr_DynamicEntity::NoID);
    EXPECT_TRUE(e->GetFlags() & CKyr_Entity::Flag_Timed);
    EXPECT_TRUE(e->GetFlags() & CKyr_Entity::Flag_DestroyOnAnimEnd);
    EXPECT_FALSE(e->GetFlags() & CKyr_Entity::Flag_LocalPlayer);
    EXPECT_EQ(e->GetUpdatedEveryFrame(), 1u);
    EXPECT_EQ(e->GetCreationDelay(), 0.0f);
    const CMath_Vector3 v = e->GetSpeedEx();
    EXPECT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
    ASSERT_NE(e->GetVS(), nullptr);
    // The effect has to appear where the player stands, so the distance between the two positions
    // is measured with a small tolerance.
    const CMath_Vector3 d = e->GetVS()->kPosition - W().Player()->GetVS()->kPosition;
    EXPECT_LT(Magnitude(d), 0.01f);
    EXPECT_TRUE(e->GetCurrentAnimation().IsValid()) << "the casting animation loads";

    // The one-second animation ends and takes the entity with it (long
    // before the ten seconds of a timed entity).
    float t = 0.0f;
    // Looks up by ID on each pass and stops once the entity is gone or inactive. The limit of 5
    // seconds lies below the ten-second lifetime, so reaching it means that the animation end did
    // not remove the entity.
    while (t < 5.0f && W().Level()->GetDynamicEntityByID(qwEffect) &&
           W().Level()->GetDynamicEntityByID(qwEffect)->IsActive())
    {
        // The animation time and the world are moved by the same quarter second, so the end of the
        // animation and the removal are measured on one clock.
        W().Animations().MoveTime(0.25f);
        W().Step(0.25f);
        t += 0.25f;
    }
    EXPECT_LT(t, 5.0f) << "the effect entity outlived its animation";
    // A one-second animation takes four steps of 0.25. The lower bound allows for one step less
    // and rejects an effect that vanishes at once.
    EXPECT_GE(t, 0.75f);
}

TEST_F(ScriptNotifyEffect, WithoutAPlayerOnlyTheTailUsersPlayTheSound)
{
    W().Use(World_NoLocalPlayer);
    const std::vector<unsigned long long> kBefore = Present();
    // The last argument decides what a missing player means: with 1 the call fails, with 0 it
    // succeeds without creating an entity. A null world is an error even with 0. The node itself
    // answers 0 in spite of the missing player.
    EXPECT_EQ(Kyr_RunNotifyEffect(W().World(), 0, 1), Res_Error);
    EXPECT_EQ(Run(L"Player_CreateNotifyEffect"), 0);
    EXPECT_TRUE(Added(kBefore).empty());
    EXPECT_EQ(Kyr_RunNotifyEffect(nullptr, 0, 0), Res_Error);
    EXPECT_EQ(Kyr_RunNotifyEffect(W().World(), 0, 0), Res_Ok);
    EXPECT_TRUE(Added(kBefore).empty());

    // A legendary activation plays global sound 0 without a player.
    if (!W().Audio() || CapturePath().empty())
        GTEST_SKIP() << "no test sound device";
    // The checks above do not need a sound device and have already run when the rest is skipped.
    // The volume is set here so that an earlier setting cannot make the sound inaudible.
    CAudio_Sound::SetGlobalSoundVolume(1.0f);
    // The result of this first listen is dropped, so that sound left over from before the run is
    // not taken for the one the node plays.
    ListenToCapture(CapturePath(), 300);
    EXPECT_EQ(Run(L"Player_LegendaryItem_Activate", {Int(7)}), 0);
    EXPECT_TRUE(HasSound(ListenToCapture(CapturePath(), 300)));
    EXPECT_TRUE(Added(kBefore).empty());
    // An experience grant would have added a message of type 16, so a single message of type 8
    // shows that the activation was reported and no experience was given.
    ASSERT_EQ(Messages().size(), 1u) << "no experience without a player";
    EXPECT_EQ(Messages()[0].dwType, 8u);
}

// ---------------------------------------------------------------------------
// Bad input
// ---------------------------------------------------------------------------
TEST_F(ScriptPlayerNodes, SweepOfTheGroup)
{
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    // Takes the node list from the registration function itself, so a newly registered node joins
    // the sweep without a change here.
    SweepNodes(*lpRun, GroupNodes(RegisterScriptSystemObjects_PlayerFunctions), 7606, 10);
    // The reset clears what the first sweep did to the world before the second one runs the same
    // nodes with no world created.
    W().Reset();
    W().Use(World_NotCreated);
    SweepNodes(*lpRun, GroupNodes(RegisterScriptSystemObjects_PlayerFunctions), 7607, 3);
}
} // namespace
