// The player's progress record: its stored block (golden lines and round
// trips), the edge cases of its operations, the bounds of every index,
// copying and resetting, and the achievement tables.
#include "ulmex_kyr_database_achievements.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "ulmex_kyr_test_records.h"
#include "ulmex_kyr_test_world.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using kyrtest::Lines;

namespace
{
// Records live on the heap and are freed with the pointer when a test ends or returns early from a
// failed assertion.
typedef std::unique_ptr<CDataBase_PlayerData> Record;
Record Fresh() { return Record(new CDataBase_PlayerData); }

// A map description of w x h squares.
std::unique_ptr<CKyr_WorldInitData> Map(int iWidth, int iHeight)
{
    // The description is filled through its own text block. Width and height set the size of the
    // visit table that Create makes; the other values stay the same for all callers.
    std::unique_ptr<CKyr_WorldInitData> lpData(new CKyr_WorldInitData);
    kyrtest::LoadText(*lpData, L"{\naddmapwidth: " + std::to_wstring(iWidth) + L"\naddmapheight: " +
                                   std::to_wstring(iHeight) +
                                   L"\naddsectorwidth: 16\naddsectorheight: 16\n"
                                   L"addsquaresize: 3\naddlookuptexelspersquare: 4\n}\n");
    return lpData;
}

// The saved lines without their indentation and without the record's own
// braces (the first and the last line).
Lines Body(CDataBase_PlayerData& kRecord)
{
    Lines kLines = kyrtest::SavedLines(kRecord);
    // Nested blocks are indented deeper, so stripping the tabs lets the expected lists be written
    // flat. A line of tabs alone becomes empty, because erasing up to npos clears the string.
    for (std::wstring& k : kLines)
        k.erase(0, k.find_first_not_of(L'\t'));
    // Expectations are used because the assertion macros return without a value and do not compile
    // in a function that returns Lines.
    EXPECT_GE(kLines.size(), 2u);
    EXPECT_EQ(kLines.front(), L"{");
    EXPECT_EQ(kLines.back(), L"}");
    return Lines(kLines.begin() + 1, kLines.end() - 1);
}

void Append(Lines& kLines, const Lines& kMore) { kLines.insert(kLines.end(), kMore.begin(), kMore.end()); }

// One line for each of the six reputations, all with the same value. Tests that change one
// reputation overwrite its entry in the result.
Lines Reputations(int iValue)
{
    Lines k;
    for (int i = 0; i < 6; ++i)
        k.push_back(L"addreputation: " + std::to_wstring(i) + L" " + std::to_wstring(iValue));
    return k;
}

// Steps 10: every stack, values newest first (stack 0 given, others 0).
Lines Stacks(const unsigned long* lpFirst = nullptr)
{
    Lines k;
    for (int s = 0; s < 200; ++s)
    {
        // A stack takes 13 lines: the key, two braces and ten values. Stacks have no index in the
        // text, so their order is what identifies them, and empty ones have to be written too.
        k.push_back(L"addinteractionstack:");
        k.push_back(L"{");
        // Slots that were never pushed are written as 0, which keeps each stack at ten values.
        for (int v = 0; v < 10; ++v)
            k.push_back(L"adddata: " + std::to_wstring(s == 0 && lpFirst ? lpFirst[v] : 0));
        k.push_back(L"}");
    }
    return k;
}

// Apart from the difficulty word these are the values of a new record, so the helper fits only
// tests that leave the other settings alone.
Lines Settings(const wchar_t* lpDifficulty)
{
    return {std::wstring(L"difficulty: ") + lpDifficulty,
            L"total_monster_health: 1",
            L"total_monster_faith: 1",
            L"creature_respawn_rate: 1",
            L"max_player_level: 1",
            L"experience_for_level_up: 1",
            L"health_faith_regeneration_speed: 1",
            L"item_cost_when_buying: 1",
            L"introtextstatus: 1",
            L"systemtime: 0.000000",
            L"finaldungeonunlocked: 0"};
}

// All 1024 entries are written, zeros included. The default index -1 matches no entry and gives
// the list of a new record.
Lines Shared(int iIndex = -1, int iValue = 0)
{
    Lines k;
    for (int i = 0; i < 1024; ++i)
        k.push_back(L"addshareddata: " + std::to_wstring(i) + L" " + std::to_wstring(i == iIndex ? iValue : 0));
    return k;
}

// Every member of both records, index by index.
void ExpectEqualRecords(const CDataBase_PlayerData& a, const CDataBase_PlayerData& b, bool bKillsAndLegendary)
{
    // A failed assertion leaves this helper but not the test that called it, so the caller goes on
    // with its next line.
    for (unsigned long i = 0; i < 1024; ++i)
    {
        ASSERT_EQ(a.GetQuestState(i), b.GetQuestState(i)) << "quest " << i;
        ASSERT_EQ(a.GetAmbientDay(i), b.GetAmbientDay(i)) << "ambient " << i;
        ASSERT_EQ(a.GetSharedData(i), b.GetSharedData(i)) << "shared " << i;
    }
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_EQ(a.GetReputation(i), b.GetReputation(i));
    // Both sizes are compared before the counters, so the loops below use coordinates that are
    // valid in both tables.
    ASSERT_EQ(a.GetSectorVisitWidth(), b.GetSectorVisitWidth());
    ASSERT_EQ(a.GetSectorVisitHeight(), b.GetSectorVisitHeight());
    for (unsigned long y = 0; y < a.GetSectorVisitHeight(); ++y)
        for (unsigned long x = 0; x < a.GetSectorVisitWidth(); ++x)
            ASSERT_EQ(a.GetNumTimesSectorVisited(x, y), b.GetNumTimesSectorVisited(x, y)) << x << ", " << y;
    // Assignment does not carry kills and legendary flags over, so its test passes false here and
    // checks these two parts itself.
    if (bKillsAndLegendary)
    {
        ASSERT_EQ(a.GetNumKilledCreatureTypes(), b.GetNumKilledCreatureTypes());
        for (unsigned long i = 0; i < a.GetNumKilledCreatureTypes(); ++i)
        {
            EXPECT_STREQ(a.GetKilledCreatureTypeFile(i)->Get(), b.GetKilledCreatureTypeFile(i)->Get());
            EXPECT_STREQ(a.GetKilledCreatureTypeName(i)->Get(), b.GetKilledCreatureTypeName(i)->Get());
            EXPECT_EQ(a.GetNumKilledCreaturesOfType(i), b.GetNumKilledCreaturesOfType(i));
            EXPECT_EQ(a.GetNumLocalKilledCreaturesOfType(i), b.GetNumLocalKilledCreaturesOfType(i));
            EXPECT_EQ(a.GetKilledCreatureTypeGroup(i), b.GetKilledCreatureTypeGroup(i));
        }
        for (unsigned long i = 0; i < 101; ++i)
            EXPECT_EQ(a.DoesLegendaryItemExist(i), b.DoesLegendaryItemExist(i)) << "legendary " << i;
    }
    // The own points are compared, not the result of GetAchievementPoints, because that one also
    // reflects kills: counter 31 reads 2 after two wolf kills without any own points being set.
    for (unsigned long i = 0; i < 143; ++i)
        EXPECT_EQ(a.GetOwnAchievementPoints(i), b.GetOwnAchievementPoints(i)) << "counter " << i;
    for (unsigned long i = 0; i < 37; ++i)
        EXPECT_EQ(a.GetSkillUsage(i), b.GetSkillUsage(i));
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(a.GetSacrificedItems(i), b.GetSacrificedItems(i));
    for (unsigned long s = 0; s < 200; ++s)
    {
        // GetStack fills the array from the newest value to the oldest, so equal arrays also mean
        // equal order.
        unsigned long kA[10], kB[10];
        ASSERT_EQ(a.GetStack(s, kA, 10), Res_Ok);
        ASSERT_EQ(b.GetStack(s, kB, 10), Res_Ok);
        for (int v = 0; v < 10; ++v)
            ASSERT_EQ(kA[v], kB[v]) << "stack " << s << " value " << v;
    }
    for (unsigned long i = 0; i < 128; ++i)
        EXPECT_EQ(a.GetPlayerHouseIndex(i), b.GetPlayerHouseIndex(i));
    for (unsigned long i = 0; i < 32; ++i)
        EXPECT_EQ(a.IsTeleportLocationUnlocked(i), b.IsTeleportLocationUnlocked(i));
    EXPECT_EQ(a.GetDifficulty(), b.GetDifficulty());
    EXPECT_EQ(a.GetTotalMonsterHealth(), b.GetTotalMonsterHealth());
    EXPECT_EQ(a.GetTotalMonsterFaith(), b.GetTotalMonsterFaith());
    EXPECT_EQ(a.GetCreatureRespawnRate(), b.GetCreatureRespawnRate());
    EXPECT_EQ(a.GetMaxPlayerLevel(), b.GetMaxPlayerLevel());
    EXPECT_EQ(a.GetExperienceForLevelUp(), b.GetExperienceForLevelUp());
    EXPECT_EQ(a.GetHealthFaithRegenerationSpeed(), b.GetHealthFaithRegenerationSpeed());
    EXPECT_EQ(a.GetItemCostWhenBuying(), b.GetItemCostWhenBuying());
    EXPECT_EQ(a.GetIntroTextStatus(), b.GetIntroTextStatus());
    EXPECT_FLOAT_EQ(a.GetSystemTime(), b.GetSystemTime());
    EXPECT_EQ(a.GetFinalDungeonUnlocked(), b.GetFinalDungeonUnlocked());
    EXPECT_EQ(a.GetGameType(), b.GetGameType());
    EXPECT_FLOAT_EQ(a.GetDestinationMarker().x, b.GetDestinationMarker().x);
    EXPECT_FLOAT_EQ(a.GetDestinationMarker().y, b.GetDestinationMarker().y);
    EXPECT_FLOAT_EQ(a.GetDestinationMarker().z, b.GetDestinationMarker().z);
    EXPECT_EQ(a.GetDestinationMarkerActive(), b.GetDestinationMarkerActive());
    // The counts have to match before the bookmarks are compared pair by pair. Their types are
    // left out because the stored block does not hold them.
    ASSERT_EQ(a.GetLocationList()->GetNumItems(), b.GetLocationList()->GetNumItems());
    for (unsigned long i = 0; i < a.GetLocationList()->GetNumItems(); ++i)
    {
        EXPECT_STREQ((*a.GetLocationList())[i]->GetName(), (*b.GetLocationList())[i]->GetName());
        EXPECT_STREQ((*a.GetLocationList())[i]->kImage.Get(), (*b.GetLocationList())[i]->kImage.Get());
        EXPECT_FLOAT_EQ((*a.GetLocationList())[i]->kPosition.x, (*b.GetLocationList())[i]->kPosition.x);
    }
}

// The path has to stay exactly as written: kills of this file are counted by achievement counter
// 31, and the lookup is sensitive to case.
const wchar_t* const s_lpWolf = L"gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a.creature";

// A record with a value in every member; the visit table 64 x 64.
void FillEverything(CDataBase_PlayerData& k, CKyr_WorldInitData& kMap)
{
    // The visit table has to exist before the visits further down, since a visit without a table
    // is refused.
    k.Create(&kMap);
    for (unsigned long i = 0; i < 1024; ++i)
    {
        // Remainder 0 is solved, 1 is active and 2 stays untouched, so neighbouring quests differ
        // and a shift by one index shows up in a comparison.
        if (i % 3 == 0)
            k.SolveQuest(i);
        else if (i % 3 == 1)
            k.ActivateQuest(i);
        k.SetAmbientDay(i, i % 5);
        // The values run from -500 to 523, so the sign has to survive as well.
        k.SetSharedData(i, static_cast<int>(i) - 500);
    }
    // Quest 2 was left untouched by the loop, which makes it the one failed quest among the
    // solved, active and untouched ones.
    k.FailQuest(2);
    // 7, 107 and so on up to 507 stay inside the range 0 to 1000 and are not clamped.
    for (unsigned long i = 0; i < 6; ++i)
        k.SetReputation(i, static_cast<int>(100 * i + 7));
    // The visits lie on a diagonal, so swapped x and y would be noticed. The count is i % 4 + 1:
    // sector (0, 63) gets one visit and sector (3, 60) gets four.
    for (unsigned long i = 0; i < 64; i += 3)
        for (unsigned long n = 0; n <= i % 4; ++n)
            k.VisitSector(i, 63 - i);
    k.AddKilledCreaturesOfType(s_lpWolf, L"Forest wolf", 4, nullptr);
    k.AddKilledCreaturesOfType(L"creatures\\rat.creature", L"Rat", 2, nullptr);
    // The rat is entry 1. Its local count becomes 9 while its total stays 1, so the two counts
    // cannot be mistaken for each other.
    k.SetNumLocalKilledCreaturesOfType(1, 9);
    for (unsigned long i = 0; i < 101; i += 7)
        k.AddLegendaryItem(i);
    // The setter does not clamp: counter 123 has a maximum of 1 but holds 123 % 11 = 2 here.
    for (unsigned long i = 0; i < 143; ++i)
        k.SetOwnAchievementPoints(i, i % 11);
    for (unsigned long i = 0; i < 37; ++i)
        k.IncreaseSkillUsage(i, i * 3);
    for (unsigned long i = 0; i < 3; ++i)
        k.AddSacrificedItems(i, 40 + i);
    // Stacks get between 0 and 11 values. Stack 10 is filled exactly, and stack 11 receives one
    // more than fits and loses its oldest value.
    for (unsigned long s = 0; s < 200; ++s)
        for (unsigned long v = 0; v < s % 12; ++v)
            k.AddDataToStack(s, s + v);
    // Even entries get an odd house number and odd entries keep the 0 of a new record.
    for (unsigned long i = 0; i < 128; i += 2)
        k.SetPlayerHouseIndex(i, i + 1);
    k.SetDifficulty(4);
    // From here to the buying cost each value differs from the 1 of a new record, so a setting
    // lost on the way would be seen. Two of them are 0, which must not be taken for unset.
    k.SetTotalMonsterHealth(2);
    k.SetTotalMonsterFaith(3);
    k.SetCreatureRespawnRate(0);
    k.SetMaxPlayerLevel(2);
    k.SetExperienceForLevelUp(3);
    k.SetHealthFaithRegenerationSpeed(0);
    k.SetItemCostWhenBuying(2);
    k.DisableIntroText();
    k.SetSystemTime(1234.5f);
    k.SetFinalDungeonUnlocked(1);
    for (unsigned long i = 1; i < 32; i += 4)
        k.UnlockTeleportLocation(i);
    k.SetGameType(2);
    // The three coordinates have exact binary forms and fit in the six decimals that are written.
    k.SetDestinationMarker(CMath_Vector3(10.5f, -2.25f, 300.125f));
    k.SetDestinationMarkerActive(1);
    for (int i = 0; i < 2; ++i)
    {
        CDataBase_MapLocation* lp = k.GetLocationList()->Add();
        lp->SetName(i ? L"Cave" : L"Camp");
        lp->kImage = L"gui\\map\\bookmark.dds";
        lp->kPosition = CMath_Vector3(1.5f + i, 0, 2.5f);
        lp->iType = CDataBase_MapLocation::TypeBookmark;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// The stored block
// ---------------------------------------------------------------------------
TEST(PlayerData, FreshRecordSavesOnlyTheAlwaysWrittenSteps)
{
    // No line appears for quests, ambient days, achievements, skills, sacrifices, visits, kills,
    // legendary items, houses, teleports or bookmarks, since those are written only once they hold
    // something. Reputations, stacks, settings, game type, marker and shared data always are.
    Record lp = Fresh();
    Lines kExpected = Reputations(410);
    Append(kExpected, Stacks());
    Append(kExpected, Settings(L"normal"));
    Append(kExpected,
           {L"gametype: kyr1", L"destinationmarker: 0.000000 0.000000 0.000000", L"destinationmarkeractive: 0"});
    Append(kExpected, Shared());
    EXPECT_EQ(Body(*lp), kExpected);
}

// The members are set in a different order from the one in which they are saved, for example the
// sacrifice before the reputation and the shared data last. The exact comparison therefore proves
// that the writer fixes the order.
TEST(PlayerData, OneEntryOfEachKindSavesInStepOrder)
{
    Record lp = Fresh();
    // A 4 x 4 table is enough to make sector (1, 2) valid.
    std::unique_ptr<CKyr_WorldInitData> lpMap = Map(4, 4);
    lp->Create(lpMap.get());
    lp->SolveQuest(5);
    lp->SetAmbientDay(3, 2);
    lp->SetOwnAchievementPoints(4, 7);
    lp->IncreaseSkillUsage(2, 9);
    lp->AddSacrificedItems(1, 11);
    lp->SetReputation(5, 1000);
    // Three visits to one sector become a single line with x, y and the count: 1 2 3.
    for (int i = 0; i < 3; ++i)
        lp->VisitSector(1, 2);
    // The 6 is the creature's group, not a number of kills: each call counts one kill, so
    // killcount and localcount are both 1 in the expected text.
    lp->AddKilledCreaturesOfType(L"creatures\\rat.creature", L"Rat", 6, nullptr);
    lp->AddLegendaryItem(7);
    lp->AddDataToStack(0, 5);
    lp->SetPlayerHouseIndex(3, 4);
    lp->SetDifficulty(2);
    lp->UnlockTeleportLocation(2);
    CDataBase_MapLocation* lpMark = lp->GetLocationList()->Add();
    lpMark->SetName(L"Camp");
    lpMark->kImage = L"mark.dds";
    lp->SetGameType(1);
    lp->SetDestinationMarker(CMath_Vector3(1.5f, 2, -3));
    lp->SetDestinationMarkerActive(1);
    lp->SetSharedData(9, -4);

    // Quests and ambient days have a block of their own after the index, whereas achievements,
    // skills and sacrifices put index and value on one line.
    Lines kExpected = {L"addquestdata: 5",         L"{",
                       L"queststatus: solved",     L"}",
                       L"addambientdata: 3",       L"{",
                       L"currentday: 2",           L"}",
                       L"addachievementdata: 4 7", L"addskillusagedata: 2 9",
                       L"addsacrificedata: 1 11"};
    Lines kReputations = Reputations(410);
    kReputations[5] = L"addreputation: 5 1000";
    Append(kExpected, kReputations);
    Append(kExpected, {L"sectorvisited: 1 2 3", L"addkilledcreature:", L"{", L"file: creatures\\rat.creature",
                       L"name: Rat", L"killcount: 1", L"localcount: 1", L"group: 6", L"}", L"addlegendaryitem: 7"});
    // The remaining nine elements are zero by the rules of array initialisation, which matches a
    // stack after a single push.
    const unsigned long kStack[10] = {5};
    Append(kExpected, Stacks(kStack));
    kExpected.push_back(L"addplayerhousedata: 3 4");
    Append(kExpected, Settings(L"hard"));
    // The bookmark has no type line, and game type 1 is stored as the word kyr2, so the number in
    // the word is one higher than the value.
    Append(kExpected, {L"unlockteleport: 2", L"addbookmarklocation:", L"{", L"name: Camp",
                       L"position: 0.000000 0.000000 0.000000", L"image: mark.dds", L"}", L"gametype: kyr2",
                       L"destinationmarker: 1.500000 2.000000 -3.000000", L"destinationmarkeractive: 1"});
    Append(kExpected, Shared(9, -4));
    EXPECT_EQ(Body(*lp), kExpected);
}

TEST(PlayerData, RoundTripKeepsEveryMemberAndBookmarksComeBackAsBookmarks)
{
    std::unique_ptr<CKyr_WorldInitData> lpMap = Map(64, 64);
    Record lpFrom = Fresh(), lpTo = Fresh();
    FillEverything(*lpFrom, *lpMap);
    // A type other than bookmark is set on purpose. If the loader merely kept a stored type, the
    // check at the end of this test would find the inn.
    for (unsigned long i = 0; i < lpFrom->GetLocationList()->GetNumItems(); ++i)
        (*lpFrom->GetLocationList())[i]->iType = CDataBase_MapLocation::TypeInn; // not stored
    // Visit lines are dropped when they fall outside the table, so the target needs a table of the
    // same size before it loads.
    lpTo->Create(lpMap.get());
    kyrtest::RoundTrip(*lpFrom, *lpTo);
    ExpectEqualRecords(*lpFrom, *lpTo, true);
    ASSERT_EQ(lpTo->GetLocationList()->GetNumItems(), 2u);
    for (unsigned long i = 0; i < 2; ++i)
        EXPECT_EQ((*lpTo->GetLocationList())[i]->iType, CDataBase_MapLocation::TypeBookmark);
}

TEST(PlayerData, LoadRulesPerKey)
{
    typedef kyrtest::SReaderCase<CDataBase_PlayerData> Case;
    static const Case kCases[] = {
        {"reputation stored unclamped", L"{\naddreputation: 2 5000\naddreputation: 6 9\n}\n",
         [](const CDataBase_PlayerData& k) {
             // Loading differs from SetReputation, which would have cut 5000 down to 1000. The
             // line for index 6 is past the last reputation and is dropped.
             EXPECT_EQ(k.GetReputation(2), 5000);
             EXPECT_EQ(k.GetReputation(0), 77); // kept from before the load
         }},
        {"pairs with signs, tabs and long numbers",
         L"{\naddshareddata: 3 -7\naddshareddata: 4\t12\naddshareddata: 5 +9\naddshareddata: 6 1234567890\n"
         L"addshareddata: 7x 3\naddreputation: 1 -40\naddreputation: 0 -\n}\n",
         [](const CDataBase_PlayerData& k) {
             // A sign and a tab are both accepted. In "7x 3" the first number ends at the x, which
             // blocks the second one, so entry 7 keeps its 0. A lone "-" is no number either and
             // leaves reputation 0 alone.
             EXPECT_EQ(k.GetSharedData(3), -7);
             EXPECT_EQ(k.GetSharedData(4), 12);
             EXPECT_EQ(k.GetSharedData(5), 9);
             EXPECT_EQ(k.GetSharedData(6), 1234567890);
             EXPECT_EQ(k.GetSharedData(7), 0); // the second value does not scan
             EXPECT_EQ(k.GetReputation(1), -40);
             EXPECT_EQ(k.GetReputation(0), 77); // kept from before the load
         }},
        {"unknown difficulty and game type words",
         L"{\ndifficulty: hard\ndifficulty: brutal\ngametype: kyr3\n"
         L"gametype: kyr9\n}\n",
         [](const CDataBase_PlayerData& k) {
             // An unknown word does not keep the value read before it: "brutal" turns hard (2)
             // into normal (1), and "kyr9" puts the game type back to 0. Unknown quest words
             // behave differently and leave the state as it was.
             EXPECT_EQ(k.GetDifficulty(), 1u);
             EXPECT_EQ(k.GetGameType(), 0u);
         }},
        {"visits outside the table dropped", L"{\nsectorvisited: 0 0 7\nsectorvisited: 3 1 4\n}\n",
         [](const CDataBase_PlayerData& k) {
             // This record never had Create called, so even sector (0, 0) is outside.
             EXPECT_EQ(k.GetNumTimesSectorVisited(0, 0), 0u); // no table was made
             EXPECT_EQ(k.GetSectorVisitWidth(), 0u);
         }},
        {"an unknown quest word leaves the state", L"{\naddquestdata: 4\n{\nqueststatus: done\n}\n}\n",
         [](const CDataBase_PlayerData& k) { EXPECT_EQ(k.GetQuestState(4), -1); }},
        {"stacks fill in order, ten values at most",
         L"{\naddinteractionstack:\n{\nadddata: 1\n}\naddinteractionstack:\n{\nadddata: 1\nadddata: 2\nadddata: "
         L"3\nadddata: 4\nadddata: 5\nadddata: 6\nadddata: 7\nadddata: 8\nadddata: 9\nadddata: 10\nadddata: "
         L"11\n}\ndifficulty: easy\n}\n",
         [](const CDataBase_PlayerData& k) {
             // The second block goes to stack 1. Its values are stored as read, newest first, and
             // the eleventh is ignored, so the last slot holds 10. Pushing eleven values with
             // AddDataToStack drops the oldest instead.
             unsigned long kValues[10];
             k.GetStack(1, kValues, 10);
             EXPECT_EQ(kValues[0], 1u);
             EXPECT_EQ(kValues[9], 10u);
             // The difficulty after the overfull block is still read.
             EXPECT_EQ(k.GetDifficulty(), 0u);
         }},
        // A block of an index out of range is read and dropped, so the
        // lines after it still belong to the record.
        {"quest index 5000 keeps the rest", L"{\naddquestdata: 5000\n{\nqueststatus: solved\n}\ndifficulty: hard\n}\n",
         [](const CDataBase_PlayerData& k) { EXPECT_EQ(k.GetDifficulty(), 2u); }},
        {"ambient index 1024 keeps the rest",
         L"{\naddambientdata: 1024\n{\ncurrentday: 3\n}\naddshareddata: 1023 8\n}\n",
         [](const CDataBase_PlayerData& k) {
             EXPECT_EQ(k.GetSharedData(1023), 8);
             // The ambient index 1024 is one too high, and its neighbour 1023 has to stay at 0.
             EXPECT_EQ(k.GetAmbientDay(1023), 0u);
         }},
    };
    kyrtest::RunReaderCases(
        kCases, +[](CDataBase_PlayerData& k) { k.SetReputation(0, 77); });
}

TEST(PlayerData, A201stStackIsReadAndDropped)
{
    std::wstring kText = L"{\n";
    // One block more than the 200 stacks, each holding its own number so that the last stack
    // reveals which block filled it.
    for (int s = 0; s < 201; ++s)
        kText += L"addinteractionstack:\n{\nadddata: " + std::to_wstring(s) + L"\n}\n";
    kText += L"difficulty: legendary\n}\n";
    Record lp = Fresh();
    kyrtest::LoadText(*lp, kText);
    unsigned long dwValue = 0;
    lp->GetStack(199, &dwValue, 1);
    // 199 and not 200: the extra block did not overwrite the last stack. The difficulty below
    // shows that reading went on after it.
    EXPECT_EQ(dwValue, 199u);
    EXPECT_EQ(lp->GetDifficulty(), 3u);
}

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------
TEST(PlayerData, EdgeCases)
{
    struct SCase
    {
        const char* lpName;
        std::function<void(CDataBase_PlayerData&)> fnCheck;
    };
    const SCase kCases[] = {
        {"SolveQuest twice",
         [](CDataBase_PlayerData& k) {
             // The return value tells whether the state changed, so solving an already solved
             // quest gives 0. A solved quest no longer counts as activated, and a reset brings the
             // state back to -1.
             EXPECT_EQ(k.SolveQuest(5), 1);
             EXPECT_EQ(k.SolveQuest(5), 0);
             EXPECT_EQ(k.IsQuestSolved(5), 1);
             EXPECT_EQ(k.IsQuestActivated(5), 0);
             EXPECT_EQ(k.ResetQuest(5), 1);
             EXPECT_EQ(k.GetQuestState(5), -1);
         }},
        {"reputations clamp at 1000 and 0",
         [](CDataBase_PlayerData& k) {
             // 410 + 700 = 1110 is cut to 1000, and 1000 - 2000 is raised to 0. The return value
             // is 1 although the sum was clamped.
             EXPECT_EQ(k.AddReputation(0, 700), 1);
             EXPECT_EQ(k.GetReputation(0), 1000);
             k.AddReputation(0, -2000);
             EXPECT_EQ(k.GetReputation(0), 0);
             k.SetReputation(1, 1001);
             EXPECT_EQ(k.GetReputation(1), 1000);
         }},
        {"a visit counter stops at 5000",
         [](CDataBase_PlayerData& k) {
             std::unique_ptr<CKyr_WorldInitData> lpMap = Map(8, 4);
             k.Create(lpMap.get());
             EXPECT_EQ(k.GetSectorVisitWidth(), 8u);
             EXPECT_EQ(k.GetSectorVisitHeight(), 4u);
             // Three visits more than the limit of 5000.
             for (int i = 0; i < 5003; ++i)
                 k.VisitSector(7, 3);
             EXPECT_EQ(k.GetNumTimesSectorVisited(7, 3), 5000u);
             // The table is 8 wide, so x = 8 is the first column outside it and the visit is
             // refused.
             EXPECT_EQ(k.VisitSector(8, 3), 0);
             // Null counts as success and keeps the existing table with its counters.
             EXPECT_EQ(k.Create(nullptr), 1);
             EXPECT_EQ(k.GetNumTimesSectorVisited(7, 3), 5000u); // null does nothing
         }},
        {"the same template twice",
         [](CDataBase_PlayerData& k) {
             EXPECT_EQ(k.AddKilledCreaturesOfType(s_lpWolf, L"Wolf", 3, nullptr), 1);
             // The file path alone identifies an entry. The second call adds a kill to the first
             // entry and leaves its group at 3 instead of 9.
             EXPECT_EQ(k.AddKilledCreaturesOfType(s_lpWolf, L"Other name", 9, nullptr), 1);
             EXPECT_EQ(k.GetNumKilledCreatureTypes(), 1u);
             EXPECT_EQ(k.GetNumKilledCreaturesOfType(0), 2u);
             EXPECT_EQ(k.GetNumLocalKilledCreaturesOfType(0), 2u);
             EXPECT_EQ(k.GetKilledCreatureTypeGroup(0), 3u);
             EXPECT_EQ(k.GetAchievementPoints(31), 2u);
             // The result is the position of the entry in the kill list, not a number of kills:
             // the wolf has two kills and the answer is 0. A path that is not in the list gives
             // 0xFFFFFFFF.
             EXPECT_EQ(k.GetKilledCreaturesOfFile(s_lpWolf), 0u);
         }},
        {"an empty or null file path",
         [](CDataBase_PlayerData& k) {
             EXPECT_EQ(k.AddKilledCreaturesOfType(L"", L"Nobody", 1, nullptr), 0);
             EXPECT_EQ(k.AddKilledCreaturesOfType(nullptr, L"Nobody", 1, nullptr), 0);
             EXPECT_EQ(k.GetNumKilledCreatureTypes(), 0u);
             EXPECT_EQ(k.GetKilledCreaturesOfFile(nullptr), 0u);
             EXPECT_EQ(k.GetKilledCreaturesOfFile(L"x"), 0xFFFFFFFFu);
         }},
        {"counter 88 from 11 unlocks once",
         [](CDataBase_PlayerData& k) {
             kyrtest::CRecordingWorld kWorld;
             // The maximum of counter 88 is 12, so the next single point completes it.
             k.SetOwnAchievementPoints(88, 11);
             EXPECT_EQ(k.IncreaseAchievementPoints(88, 1, kyrtest::FakeWorld()), 1);
             ASSERT_EQ(kWorld.kParent.kMessages.size(), 1u);
             EXPECT_EQ(kWorld.kParent.kMessages[0].dwType, 24u);
             EXPECT_EQ(kWorld.kParent.kMessages[0].dwParameter, 88u);
             EXPECT_EQ(kWorld.kParent.kMessages[0].lpData, nullptr);
             // The counter is already full, so it stays at 12 and no second message is sent. The
             // message belongs to the step that reaches the maximum, not to each call.
             k.IncreaseAchievementPoints(88, 1, kyrtest::FakeWorld());
             EXPECT_EQ(kWorld.kParent.kMessages.size(), 1u);
             EXPECT_EQ(k.GetAchievementPoints(88), 12u);
             EXPECT_EQ(k.IncreaseAchievementPoints(143, 1, kyrtest::FakeWorld()), 0);
         }},
        {"CheckStack {2, 3} against {3, 2}",
         [](CDataBase_PlayerData& k) {
             k.AddDataToStack(3, 1);
             k.AddDataToStack(3, 2);
             k.AddDataToStack(3, 3);
             // Patterns are written from the oldest to the newest value and compared with the most
             // recent pushes. After 1, 2, 3 the pattern {2, 3} fits and {3, 2} does not. GetStack
             // returns the values the other way round, newest first.
             const unsigned long kInOrder[] = {2, 3}, kReversed[] = {3, 2}, kAll[] = {1, 2, 3};
             EXPECT_EQ(k.CheckStack(3, kInOrder, 2), 1);
             EXPECT_EQ(k.CheckStack(3, kReversed, 2), 0);
             EXPECT_EQ(k.CheckStack(3, kAll, 3), 1);
             // A length of 0 is refused, and so is 11, which is more than a stack holds. kAll has
             // three elements, so the length has to be rejected before the array is read.
             EXPECT_EQ(k.CheckStack(3, kAll, 0), 0);
             EXPECT_EQ(k.CheckStack(3, kAll, 11), 0);
         }},
        {"eleven pushes drop the oldest",
         [](CDataBase_PlayerData& k) {
             for (unsigned long v = 1; v <= 11; ++v)
                 k.AddDataToStack(0, v);
             unsigned long kValues[10];
             k.GetStack(0, kValues, 10);
             // The pushes 1 to 11 leave 11 in front and 2 at the end; the 1 has fallen out.
             EXPECT_EQ(kValues[0], 11u);
             EXPECT_EQ(kValues[9], 2u);
         }},
        {"2600 sacrifices",
         [](CDataBase_PlayerData& k) {
             k.AddSacrificedItems(1, 2600);
             EXPECT_EQ(k.GetSacrificeLevel(1), 3u);
             // The outputs start at 9, a value none of the checks expect, so a call that left one
             // unwritten would fail.
             unsigned long dwLevel = 9, dwProgress = 9, dwTarget = 9;
             // The amount is passed in and not taken from the record. At the top level the
             // progress is capped at the target: 2600 is reported as 2500 of 2500.
             EXPECT_EQ(k.GetSacrificeLevelData(1, 2600, dwLevel, dwProgress, dwTarget), 1);
             EXPECT_EQ(dwLevel, 3u);
             EXPECT_EQ(dwProgress, 2500u);
             EXPECT_EQ(dwTarget, 2500u);
             // 249 is one below the target of 250 and still belongs to level 1. Kind 0 reaches
             // level 3 by 850, so the steps depend on the kind.
             k.GetSacrificeLevelData(0, 249, dwLevel, dwProgress, dwTarget);
             EXPECT_EQ(dwLevel, 1u);
             EXPECT_EQ(dwProgress, 249u);
             EXPECT_EQ(dwTarget, 250u);
             k.GetSacrificeLevelData(0, 850, dwLevel, dwProgress, dwTarget);
             EXPECT_EQ(dwLevel, 3u);
             EXPECT_EQ(dwProgress, 850u);
         }},
        {"UpdateAchievements counts quests and legendary groups",
         [](CDataBase_PlayerData& k) {
             for (unsigned long i = 190; i < 215; ++i)
                 k.SolveQuest(i); // only 190 ... 199 count
             for (unsigned long i = 0; i <= 100; ++i)
                 k.AddLegendaryItem(i);
             // The counters are recomputed from the record's own quests and flags, and null is
             // accepted in place of a world.
             k.UpdateAchievements(nullptr);
             // Counters 85, 86 and 87 count the same ten quests. Their maxima are 10, 30 and 50,
             // so at this point just the first is complete.
             EXPECT_EQ(k.GetAchievementPoints(85), 10u);
             EXPECT_EQ(k.GetAchievementPoints(86), 10u);
             EXPECT_EQ(k.GetAchievementPoints(87), 10u);
             // With all 101 flags set, the groups of 12, 4 and 7 items and the full set each
             // arrive exactly at their maximum.
             EXPECT_EQ(k.GetAchievementPoints(88), 12u);
             EXPECT_EQ(k.GetAchievementPoints(89), 4u);
             EXPECT_EQ(k.GetAchievementPoints(90), 7u);
             EXPECT_EQ(k.GetAchievementPoints(91), 101u);
         }},
        {"completion",
         [](CDataBase_PlayerData& k) {
             unsigned long dwDone = 7, dwTotal = 7;
             k.GetAchievementCompletion(dwDone, dwTotal);
             EXPECT_EQ(dwDone, 0u);
             // 143 counters worth 100 each make 14300, whatever the maximum of a single counter
             // is.
             EXPECT_EQ(dwTotal, 14300u);
             // Each counter contributes its percentage: 10000 of 20000 gives 50. The next one is
             // far above its maximum of 50000 and is held at 100, and the third adds 100, which
             // makes 250.
             k.SetOwnAchievementPoints(5, 10000);  // 50 of 100
             k.SetOwnAchievementPoints(6, 999999); // loaded unclamped: 100
             k.SetOwnAchievementPoints(128, 1);    // 100
             k.GetAchievementCompletion(dwDone, dwTotal);
             EXPECT_EQ(dwDone, 250u);
         }},
        {"points are clamped to the maximum",
         [](CDataBase_PlayerData& k) {
             // 4000000000 still fits in 32 unsigned bits but not in a signed number, so the
             // addition and the clamp have to work unsigned.
             k.IncreaseAchievementPoints(141, 4000000000u, nullptr);
             EXPECT_EQ(k.GetAchievementPoints(141), 1000000u);
         }},
        {"intro text and plain values",
         [](CDataBase_PlayerData& k) {
             EXPECT_EQ(k.IsIntroTextEnabled(), 1);
             k.DisableIntroText();
             EXPECT_EQ(k.IsIntroTextEnabled(), 0);
             k.EnableIntroText();
             EXPECT_EQ(k.IsIntroTextEnabled(), 1);
             EXPECT_EQ(k.GetItemCostWhenBuying(), 1u);
             EXPECT_EQ(k.SetItemCostWhenBuying(7), 1);
             EXPECT_EQ(k.GetItemCostWhenBuying(), 7u);
         }},
    };
    for (const SCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        Record lp = Fresh();
        kCase.fnCheck(*lp);
    }
}

TEST(PlayerData, EveryIndexIsCheckedAtItsLastIndexAndOnePast)
{
    // A row holds the last valid index, the call, and the results expected at that index and one
    // past it.
    struct SBound
    {
        const char* lpName;
        unsigned long dwLast;
        std::function<unsigned long(CDataBase_PlayerData&, unsigned long)> fnCall;
        unsigned long dwAtLast;
        unsigned long dwPast;
    };
    typedef CDataBase_PlayerData R;
    // Some getters return this instead of 0 past the end, because 0 is a valid day, house or group
    // number for them.
    const unsigned long dwNone = 0xFFFFFFFF;
    // Several calls set a value and then read it; the comma operator returns the second result.
    // IncreaseSkillUsage gives 1 even past the end, so there only the comparison of the saved text
    // proves that the index was ignored.
    const SBound kBounds[] = {
        {"ActivateQuest", 1023, [](R& k, unsigned long i) { return k.ActivateQuest(i); }, 1, 0},
        {"SolveQuest", 1023, [](R& k, unsigned long i) { return k.SolveQuest(i); }, 1, 0},
        {"FailQuest", 1023, [](R& k, unsigned long i) { return k.FailQuest(i); }, 1, 0},
        {"ResetQuest", 1023, [](R& k, unsigned long i) { return k.ResetQuest(i); }, 1, 0},
        {"IsQuestSolved", 1023, [](R& k, unsigned long i) { return k.SolveQuest(i), k.IsQuestSolved(i); }, 1, 0},
        {"SetAmbientDay", 1023, [](R& k, unsigned long i) { return k.SetAmbientDay(i, 4); }, 1, 0},
        {"GetAmbientDay", 1023, [](R& k, unsigned long i) { return k.GetAmbientDay(i); }, 0, dwNone},
        {"SetReputation", 5, [](R& k, unsigned long i) { return k.SetReputation(i, 3); }, 1, 0},
        {"AddReputation", 5, [](R& k, unsigned long i) { return k.AddReputation(i, 3); }, 1, 0},
        {"GetReputation", 5, [](R& k, unsigned long i) { return static_cast<unsigned long>(k.GetReputation(i)); }, 410,
         0},
        {"AddLegendaryItem", 100, [](R& k, unsigned long i) { return k.AddLegendaryItem(i); }, 1, 0},
        {"DoesLegendaryItemExist", 100,
         [](R& k, unsigned long i) { return k.AddLegendaryItem(i), k.DoesLegendaryItemExist(i); }, 1, 0},
        {"RemoveLegendaryItem", 100, [](R& k, unsigned long i) { return k.RemoveLegendaryItem(i); }, 1, 0},
        {"IncreaseAchievementPoints", 142,
         [](R& k, unsigned long i) { return k.IncreaseAchievementPoints(i, 1, nullptr); }, 1, 0},
        {"GetAchievementPoints", 142,
         [](R& k, unsigned long i) { return k.IncreaseAchievementPoints(i, 1, nullptr), k.GetAchievementPoints(i); }, 1,
         0},
        {"IncreaseSkillUsage", 36, [](R& k, unsigned long i) { return k.IncreaseSkillUsage(i, 2); }, 1, 1},
        {"GetSkillUsage", 36, [](R& k, unsigned long i) { return k.IncreaseSkillUsage(i, 2), k.GetSkillUsage(i); }, 2,
         0},
        {"AddSacrificedItems", 2, [](R& k, unsigned long i) { return k.AddSacrificedItems(i, 60); }, 1, 0},
        {"GetSacrificeLevel", 2,
         [](R& k, unsigned long i) { return k.AddSacrificedItems(i, 60), k.GetSacrificeLevel(i); }, 1, 0},
        {"GetSacrificeLevelData", 2,
         [](R& k, unsigned long i) {
             unsigned long a, b, c;
             return k.GetSacrificeLevelData(i, 1, a, b, c);
         },
         1, 0},
        {"AddDataToStack", 199, [](R& k, unsigned long i) { return k.AddDataToStack(i, 1); }, 1, 0},
        {"CheckStack", 199,
         [](R& k, unsigned long i) {
             // An untouched stack holds zeros, so the pattern {0} matches without a push.
             const unsigned long v = 0;
             return static_cast<unsigned long>(k.CheckStack(i, &v, 1));
         },
         1, 0},
        {"GetStack", 199,
         [](R& k, unsigned long i) {
             unsigned long v;
             return k.GetStack(i, &v, 1);
         },
         1, 0},
        {"GetStack without destination", 199, [](R& k, unsigned long i) { return k.GetStack(i, nullptr, 1); }, 0, 0},
        {"SetPlayerHouseIndex", 127, [](R& k, unsigned long i) { return k.SetPlayerHouseIndex(i, 5); }, 1, 0},
        {"GetPlayerHouseIndex", 127, [](R& k, unsigned long i) { return k.GetPlayerHouseIndex(i); }, 0, dwNone},
        {"UnlockTeleportLocation", 31, [](R& k, unsigned long i) { return k.UnlockTeleportLocation(i); }, 1, 0},
        {"LockTeleportLocation", 31, [](R& k, unsigned long i) { return k.LockTeleportLocation(i); }, 1, 0},
        {"IsTeleportLocationUnlocked", 31,
         [](R& k, unsigned long i) {
             return k.UnlockTeleportLocation(i), static_cast<unsigned long>(k.IsTeleportLocationUnlocked(i));
         },
         1, 0},
        {"SetSharedData", 1023, [](R& k, unsigned long i) { return k.SetSharedData(i, 5); }, 1, 0},
        {"GetSharedData", 1023,
         [](R& k, unsigned long i) { return k.SetSharedData(i, 5), static_cast<unsigned long>(k.GetSharedData(i)); }, 5,
         0},
        {"GetNumKilledCreaturesOfType", 1, [](R& k, unsigned long i) { return k.GetNumKilledCreaturesOfType(i); }, 1,
         0},
        {"GetNumLocalKilledCreaturesOfType", 1,
         [](R& k, unsigned long i) { return k.GetNumLocalKilledCreaturesOfType(i); }, 1, 0},
        {"SetNumLocalKilledCreaturesOfType", 1,
         [](R& k, unsigned long i) { return k.SetNumLocalKilledCreaturesOfType(i, 4); }, 1, 0},
        {"GetKilledCreatureTypeGroup", 1, [](R& k, unsigned long i) { return k.GetKilledCreatureTypeGroup(i); }, 8,
         dwNone},
        {"GetKilledCreatureTypeName", 1,
         [](R& k, unsigned long i) { return static_cast<unsigned long>(k.GetKilledCreatureTypeName(i) != nullptr); }, 1,
         0},
        {"GetKilledCreatureTypeFile", 1,
         [](R& k, unsigned long i) { return static_cast<unsigned long>(k.GetKilledCreatureTypeFile(i) != nullptr); }, 1,
         0},
    };
    for (const SBound& k : kBounds)
    {
        SCOPED_TRACE(k.lpName);
        Record lp = Fresh();
        // Two kinds of creature make 1 the last valid kill index, with group 8 at that index.
        lp->AddKilledCreaturesOfType(L"a.creature", L"A", 7, nullptr);
        lp->AddKilledCreaturesOfType(L"b.creature", L"B", 8, nullptr);
        // The valid call comes first because it may change the record. The saved text used for
        // comparison is taken after it, so any difference is due to the call past the end.
        EXPECT_EQ(k.fnCall(*lp, k.dwLast), k.dwAtLast);
        // The failed call changes nothing: the record saves as before.
        const Lines kBefore = kyrtest::SavedLines(*lp);
        EXPECT_EQ(k.fnCall(*lp, k.dwLast + 1), k.dwPast);
        EXPECT_EQ(kyrtest::SavedLines(*lp), kBefore);
    }
}

// ---------------------------------------------------------------------------
// Copying and resetting
// ---------------------------------------------------------------------------
TEST(PlayerData, AssignmentDropsLegendaryFlagsAndKillsCopyConstructionKeepsThem)
{
    std::unique_ptr<CKyr_WorldInitData> lpMap = Map(64, 64), lpSmall = Map(4, 2);
    Record lpSource = Fresh();
    FillEverything(*lpSource, *lpMap);

    // The copy constructor is expected to carry over everything the helper compares, kills and
    // legendary flags included.
    Record lpCopy(new CDataBase_PlayerData(*lpSource));
    ExpectEqualRecords(*lpSource, *lpCopy, true);
    (*lpSource->GetLocationList())[0]->SetName(L"Changed");
    // The source now has two visits in this sector and the copy still has one, so the tables are
    // separate memory.
    lpSource->VisitSector(0, 63);
    EXPECT_STREQ((*lpCopy->GetLocationList())[0]->GetName(), L"Camp"); // independent copies
    EXPECT_EQ(lpCopy->GetNumTimesSectorVisited(0, 63), 1u);
    (*lpSource->GetLocationList())[0]->SetName(L"Camp");

    Record lpAssigned = Fresh();
    // The target starts with a smaller table and a kill of its own, to show that assignment
    // replaces old contents instead of adding to them.
    lpAssigned->Create(lpSmall.get());
    lpAssigned->AddKilledCreaturesOfType(L"x.creature", L"X", 1, nullptr);
    *lpAssigned = *lpCopy;
    ExpectEqualRecords(*lpCopy, *lpAssigned, false);
    // The table takes the size of the source, 64 wide instead of 4.
    EXPECT_EQ(lpAssigned->GetSectorVisitWidth(), 64u);
    // The kill list ends up empty: the source's kills are not copied and the target's earlier
    // entry is gone too.
    EXPECT_EQ(lpAssigned->GetNumKilledCreatureTypes(), 0u);
    for (unsigned long i = 0; i <= 100; ++i)
        EXPECT_EQ(lpAssigned->DoesLegendaryItemExist(i), 0);
}

TEST(PlayerData, DestroyKeepsReputationsConversionKeepsDifficulty)
{
    std::unique_ptr<CKyr_WorldInitData> lpMap = Map(64, 64);
    Record lpDestroyed = Fresh(), lpConverted = Fresh();
    FillEverything(*lpDestroyed, *lpMap);
    FillEverything(*lpConverted, *lpMap);
    EXPECT_EQ(lpDestroyed->Destroy(), 1);
    EXPECT_EQ(lpConverted->ResetDataAfterSaveGameConversion(), 1);

    // What Destroy should leave is built from a new record: an empty table of 64 x 64 and the
    // reputations 7 to 507. Destroy thus clears the visit counters but keeps the size of the
    // table.
    Record lpExpected = Fresh();
    lpExpected->Create(lpMap.get());
    for (unsigned long i = 0; i < 6; ++i)
        lpExpected->SetReputation(i, static_cast<int>(100 * i + 7));
    ExpectEqualRecords(*lpExpected, *lpDestroyed, true);

    // The expected record is reused. Destroy keeps reputations, so they have to be put back to 410
    // by hand, the value the conversion reset is expected to restore.
    lpExpected->Destroy();
    for (unsigned long i = 0; i < 6; ++i)
        lpExpected->SetReputation(i, 410);
    // These eight settings survive the conversion reset and match what FillEverything stored.
    // Other values such as system time, game type and marker are expected to be those of a new
    // record.
    lpExpected->SetDifficulty(4);
    lpExpected->SetTotalMonsterHealth(2);
    lpExpected->SetTotalMonsterFaith(3);
    lpExpected->SetCreatureRespawnRate(0);
    lpExpected->SetMaxPlayerLevel(2);
    lpExpected->SetExperienceForLevelUp(3);
    lpExpected->SetHealthFaithRegenerationSpeed(0);
    lpExpected->SetItemCostWhenBuying(2);
    ExpectEqualRecords(*lpExpected, *lpConverted, true);
    // FillEverything had disabled the intro text, so the reset has enabled it again.
    EXPECT_EQ(lpConverted->IsIntroTextEnabled(), 1);
}

TEST(PlayerData, AMapTooLargeToAllocateLeavesNoVisitTable)
{
    Record lp = Fresh();
    // The product is 4 * 10^18 squares, far beyond 32 bits, so a size computed in 32 bits could
    // wrap to something small enough to allocate.
    std::unique_ptr<CKyr_WorldInitData> lpMap = Map(2000000000, 2000000000);
    // Create reports success even without a table, so the width of 0 is what tells a caller that
    // visits will not be counted.
    EXPECT_EQ(lp->Create(lpMap.get()), 1);
    EXPECT_EQ(lp->GetSectorVisitWidth(), 0u);
    EXPECT_EQ(lp->VisitSector(0, 0), 0);
    EXPECT_EQ(lp->GetNumTimesSectorVisited(0, 0), 0u);
}

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------
TEST(AchievementTables, KillPathsMapToCountersSevenToSeventyFive)
{
    // Both directions are checked against each other: the path found for a counter has to lead
    // back to the same counter, which also rules out duplicate paths.
    for (unsigned long c = 7; c <= 75; ++c)
    {
        const wchar_t* lpPath = Kyr_GetKillAchievementPath(c);
        // The assertion stops the test before a null path is turned into a string below.
        ASSERT_NE(lpPath, nullptr) << c;
        EXPECT_EQ(Kyr_GetKillAchievementCounter(lpPath), c);
        // A find result of 0 means that the path begins with this folder.
        EXPECT_EQ(std::wstring(lpPath).find(L"gamedata\\kyr\\creatures\\level_a\\monsters\\"), 0u);
    }
    EXPECT_EQ(Kyr_GetKillAchievementPath(6), nullptr);
    EXPECT_EQ(Kyr_GetKillAchievementPath(76), nullptr);
    EXPECT_STREQ(Kyr_GetKillAchievementPath(7),
                 L"gamedata\\kyr\\creatures\\level_a\\monsters\\spiders\\black_widow\\young_a.creature");
    EXPECT_STREQ(Kyr_GetKillAchievementPath(75),
                 L"gamedata\\kyr\\creatures\\level_a\\monsters\\kolpia\\kolpia.creature");
    // One capital letter is enough for no match, so paths have to be passed in the same case as in
    // the table.
    EXPECT_EQ(Kyr_GetKillAchievementCounter(L"gamedata\\kyr\\creatures\\level_a\\monsters\\Kolpia\\kolpia.creature"),
              0xFFFFFFFFu);
    EXPECT_EQ(Kyr_GetKillAchievementCounter(nullptr), 0xFFFFFFFFu);
}

TEST(AchievementTables, Maxima)
{
    // Pairs of counter and maximum, many of them taken where the value changes: 75 still has 200
    // and 76 has 500. A counter far outside the table gives 1 rather than 0.
    const unsigned long kCases[][2] = {
        {0, 200},   {3, 200},   {4, 1000},   {5, 20000},  {6, 50000}, {7, 200},       {75, 200},  {76, 500}, {84, 500},
        {85, 10},   {86, 30},   {87, 50},    {88, 12},    {89, 4},    {90, 7},        {91, 101},  {92, 750}, {106, 750},
        {107, 350}, {108, 666}, {111, 350},  {112, 1000}, {117, 10},  {118, 8},       {119, 3},   {123, 1},  {126, 2},
        {127, 6},   {129, 100}, {136, 2000}, {139, 1000}, {140, 100}, {141, 1000000}, {142, 200}, {143, 1},  {9999, 1}};
    for (const auto& k : kCases)
        EXPECT_EQ(CDataBase_PlayerData::GetMaxAchievementPoints(k[0]), k[1]) << "counter " << k[0];
}
