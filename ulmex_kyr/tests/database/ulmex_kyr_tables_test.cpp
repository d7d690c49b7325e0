// The built-in AI decision table, the shared vocabularies and the head and
// hair entity lists.
#include "ulmex_kyr_database_ai.h"
#include "ulmex_kyr_database_names.h"

#include "core_system_memory.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// A pair holds an action number and the first of its four parameters, so a whole action list can
// be compared with one EXPECT_EQ.
typedef std::vector<std::pair<unsigned long, unsigned long>> Actions;

// Flattens a list into pairs in list order, so a comparison against a row fails on a changed order
// as well as on a changed action. The remaining three parameters are checked here instead of being
// returned.
Actions ListOf(const TArray<CAI_Action>& kList)
{
    Actions k;
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
    {
        const CAI_Action* lpAction = kList.Get(i);
        k.push_back({lpAction->dwAction, lpAction->dwParameters[0]});
        // The OR of the three values is zero exactly when each of them is zero, so one check
        // covers them.
        EXPECT_EQ(lpAction->dwParameters[1] | lpAction->dwParameters[2] | lpAction->dwParameters[3], 0u);
    }
    return k;
}
} // namespace

// Rows are compared by position, so moving a row in the table fails here even if its content is
// unchanged.
TEST(AITable, BuiltInTableRowByRow)
{
    // One expected row. The first, {1, 5, {{0, 2}, {6, 0}}, {}}, reads as state 1, kind 5, two
    // actions for the true outcome (action 0 with parameter 2, then action 6 with parameter 0) and
    // none for the false one.
    struct SRow
    {
        unsigned long dwState, dwKind;
        Actions kTrue, kFalse;
    } const kRows[] = {
        {1, 5, {{0, 2}, {6, 0}}, {}},  {0, 5, {{1, 1}}, {}},          {0, 3, {{1, 2}}, {{0, 0}}},
        {0, 7, {{11, 0}}, {{1, 3}}},   {0, 6, {{0, 0}}, {{1, 3}}},    {3, 5, {{1, 1}}, {}},
        {3, 3, {{1, 0}}, {}},          {0, 7, {{11, 0}}, {}},         {3, 6, {{1, 0}}, {{9, 0}}},
        {2, 5, {{1, 1}}, {}},          {2, 3, {}, {{1, 0}}},          {2, 4, {{3, 0}, {10, 0}}, {{2, 0}}},
        {4, 8, {}, {{1, 0}}},          {5, 9, {{0, 0}}, {{1, 0}}},
    };
    CAI_ConditionTable kTable;
    // Had this row survived the fill, the count below would be 15 rather than 14.
    kTable.AddCondition(9, 9); // filling replaces what was there
    ASSERT_EQ(AI_FillDefaultConditionTable(kTable), Res_Ok);
    // This must be an ASSERT: the loop dereferences Get(i) for indices 0 to 13 without a null
    // check.
    ASSERT_EQ(kTable.kConditions.GetNumItems(), 14u);
    size_t dwActions = 0;
    for (unsigned long i = 0; i < 14; ++i)
    {
        // The trace counts from 1, so a failure reported under 4 belongs to kRows[3].
        SCOPED_TRACE(i + 1);
        const CAI_Condition* lpCondition = kTable.kConditions.Get(i);
        EXPECT_EQ(lpCondition->dwReserved, 0u);
        EXPECT_EQ(lpCondition->dwState, kRows[i].dwState);
        EXPECT_EQ(lpCondition->dwKind, kRows[i].dwKind);
        EXPECT_EQ(ListOf(lpCondition->kActionsTrue), kRows[i].kTrue);
        EXPECT_EQ(ListOf(lpCondition->kActionsFalse), kRows[i].kFalse);
        dwActions += lpCondition->kActionsTrue.GetNumItems() + lpCondition->kActionsFalse.GetNumItems();
    }
    // The total covers both lists of the 14 rows. Row 12 alone gives 3: two actions for true and
    // one for false.
    EXPECT_EQ(dwActions, 22u);
    // Filling twice gives the same table, not a longer one.
    ASSERT_EQ(AI_FillDefaultConditionTable(kTable), Res_Ok);
    EXPECT_EQ(kTable.kConditions.GetNumItems(), 14u);
}

TEST(AITable, RecordsAndFailedGrowth)
{
    CAI_ConditionTable kTable;
    CAI_Condition* lpCondition = kTable.AddCondition(2, 4);
    ASSERT_NE(lpCondition, nullptr);
    EXPECT_EQ(lpCondition->kActionsTrue.GetNumItems(), 0u);
    EXPECT_EQ(lpCondition->kActionsFalse.GetNumItems(), 0u);
    // The action number comes first and its four parameters follow, so the trailing 4 is expected
    // in dwParameters[3].
    EXPECT_EQ(lpCondition->AddActionTrue(3, 1, 2, 3, 4), Res_Ok);
    EXPECT_EQ(lpCondition->kActionsTrue.Get(0)->dwParameters[3], 4u);
    // A list that cannot grow reports it.
    SetAllocationFailureForTests(1);
    // The false list is still empty, so this first entry needs memory. The failure switch is set
    // just before this call and cleared right after it, which keeps other allocations out of its
    // reach.
    EXPECT_EQ(lpCondition->AddActionFalse(1, 0, 0, 0, 0), Res_Error);
    SetAllocationFailureForTests(0);
    // A failed add must leave the count as it was, with no half-made entry at the end.
    EXPECT_EQ(lpCondition->kActionsFalse.GetNumItems(), 0u);
    lpCondition->Destroy();
    // After Destroy the state holds 0xFFFFFFFF, the same value a newly constructed CAI_Action has
    // in dwAction below. Zero could not mark an unset record, because 0 is a real state and a real
    // action in the built-in table.
    EXPECT_EQ(lpCondition->dwState, 0xFFFFFFFFu);
    EXPECT_EQ(lpCondition->kActionsTrue.GetNumItems(), 0u);
    CAI_Action kAction;
    EXPECT_EQ(kAction.dwAction, 0xFFFFFFFFu);
}

// The literal checks pin single names to their indices, so inserting or removing a name ahead of
// one of them shows up here. The loops after them test rules that hold across whole tables.
TEST(Names, TablesKeepTheFilesSpellings)
{
    EXPECT_STREQ(Kyr_ItemCategoryNames[0], L"helms");
    EXPECT_STREQ(Kyr_ItemCategoryNames[18], L"shields");
    EXPECT_STREQ(Kyr_ItemCategoryNames[33], L"runestones");
    EXPECT_STREQ(Kyr_ItemCategoryNames[36], L"relics");
    EXPECT_STREQ(Kyr_SkillKeys[11], L"skill_humanoidlore:");
    EXPECT_STREQ(Kyr_SkillNames[36], L"devotion");
    EXPECT_STREQ(Kyr_CooldownNames[16], L"items_repair");
    EXPECT_STREQ(Kyr_CooldownNames[26], L"attack_special_10");
    EXPECT_STREQ(Kyr_SubEffectNames[23], L"modify_armor_vs_ancientBeasts");
    EXPECT_STREQ(Kyr_SubEffectNames[38], L"effect_fear");
    EXPECT_STREQ(Kyr_MasteryTypeNames[5], L"mastery_staves");
    EXPECT_STREQ(Kyr_MasteryTypeNames[16], L"path_of_harbinger");
    // Every skill key is its name with "skill_" and a colon; no table repeats a name.
    for (int i = 0; i < Kyr_NumSkills; ++i)
        EXPECT_EQ(std::wstring(Kyr_SkillKeys[i]), L"skill_" + std::wstring(Kyr_SkillNames[i]) + L":");
    const std::pair<const wchar_t* const*, unsigned long> kTables[] = {
        {Kyr_ItemCategoryNames, Kyr_NumItemCategories}, {Kyr_SkillNames, Kyr_NumSkills},
        {Kyr_CooldownNames, Kyr_NumCooldowns},          {Kyr_SubEffectNames, Kyr_NumSubEffectTypes},
        {Kyr_MasteryTypeNames, Kyr_NumMasteryTypes},
    };
    for (const auto& kTable : kTables)
    {
        // The set is built from the range of name pointers and drops duplicates, so one repeated
        // name makes its size one less than the table's count.
        std::set<std::wstring> kSeen(kTable.first, kTable.first + kTable.second);
        EXPECT_EQ(kSeen.size(), kTable.second);
    }
    // The lookup returns the index of an exact match. A missing last letter, a trailing space and
    // a null name each give -1, so callers have to test for a negative result before indexing.
    EXPECT_EQ(Kyr_FindName(Kyr_MasteryTypeNames, Kyr_NumMasteryTypes, L"mastery_staves"), 5);
    EXPECT_EQ(Kyr_FindName(Kyr_MasteryTypeNames, Kyr_NumMasteryTypes, L"mastery_stave"), -1);
    EXPECT_EQ(Kyr_FindName(Kyr_MasteryTypeNames, Kyr_NumMasteryTypes, L"mastery_staves "), -1);
    EXPECT_EQ(Kyr_FindName(Kyr_MasteryTypeNames, Kyr_NumMasteryTypes, nullptr), -1);
}

TEST(Names, HeadAndHairLists)
{
    // (race, gender): head count, hair count.
    struct SList
    {
        // A race without lists, such as Undead here, and a missing race or gender both expect
        // counts of 0 rather than an error.
        unsigned long dwRace, dwGender, dwHeads, dwHairs;
    } const kLists[] = {
        {Kyr_Race_Human, Kyr_Gender_Male, 40, 18},  {Kyr_Race_Human, Kyr_Gender_Female, 20, 17},
        {Kyr_Race_Danian, Kyr_Gender_Male, 10, 3},  {Kyr_Race_Danian, Kyr_Gender_Female, 10, 7},
        {Kyr_Race_Elf, Kyr_Gender_Male, 20, 12},    {Kyr_Race_Elf, Kyr_Gender_Female, 20, 12},
        {Kyr_Race_Undead, Kyr_Gender_Male, 0, 0},   {Kyr_NoRaceOrGender, Kyr_Gender_Female, 0, 0},
        {Kyr_Race_Human, Kyr_NoRaceOrGender, 0, 0},
    };
    for (const SList& k : kLists)
    {
        SCOPED_TRACE(testing::Message() << k.dwRace << " " << k.dwGender);
        EXPECT_EQ(Kyr_GetNumHeads(k.dwRace, k.dwGender), k.dwHeads);
        EXPECT_EQ(Kyr_GetNumHairs(k.dwRace, k.dwGender), k.dwHairs);
        // Valid indices run from 0 to count - 1, so the count itself is the first index without a
        // suffix. For an empty list that is already index 0.
        EXPECT_EQ(Kyr_GetHeadSuffix(k.dwRace, k.dwGender, k.dwHeads), nullptr);
        EXPECT_EQ(Kyr_GetHairSuffix(k.dwRace, k.dwGender, k.dwHairs), nullptr);
    }
    // Suffixes follow a different pattern in different lists. Human male head 39 is 9 * 4 + 3, the
    // tenth letter with the fourth, "j_d", while elf female head 19 is 9 * 2 + 1, "jb" without the
    // underscore. Human male hair 16 is "r", the eighteenth letter, so that list leaves a letter
    // out and an index can't be turned into a letter by counting.
    struct SPath
    {
        bool bHead;
        unsigned long dwRace, dwGender, dwIndex;
        const wchar_t* lpPath;
    } const kPaths[] = {
        {true, Kyr_Race_Human, Kyr_Gender_Male, 0, L"entities\\kyr\\characters\\human\\male\\head\\normal\\head_a_a.entity"},
        {true, Kyr_Race_Human, Kyr_Gender_Male, 39, L"entities\\kyr\\characters\\human\\male\\head\\normal\\head_j_d.entity"},
        {true, Kyr_Race_Elf, Kyr_Gender_Female, 19, L"entities\\kyr\\characters\\elf\\female\\head\\normal\\head_jb.entity"},
        {true, Kyr_Race_Danian, Kyr_Gender_Male, 9, L"entities\\kyr\\characters\\danian\\male\\head\\normal\\head_j.entity"},
        {false, Kyr_Race_Human, Kyr_Gender_Female, 13, L"entities\\kyr\\characters\\human\\female\\hair\\hair_h.entity"},
        {false, Kyr_Race_Human, Kyr_Gender_Male, 17, L"entities\\kyr\\characters\\human\\male\\hair\\hair_s.entity"},
        {false, Kyr_Race_Human, Kyr_Gender_Male, 16, L"entities\\kyr\\characters\\human\\male\\hair\\hair_r.entity"},
        {false, Kyr_Race_Elf, Kyr_Gender_Male, 11, L"entities\\kyr\\characters\\elf\\male\\hair\\hair_l.entity"},
        {false, Kyr_Race_Danian, Kyr_Gender_Female, 6, L"entities\\kyr\\characters\\danian\\female\\hair\\hair_g.entity"},
    };
    for (const SPath& k : kPaths)
    {
        wchar_t szPath[260];
        const Result kResult = k.bHead ? Kyr_GetHeadPath(k.dwRace, k.dwGender, k.dwIndex, szPath, 260)
                                       : Kyr_GetHairPath(k.dwRace, k.dwGender, k.dwIndex, szPath, 260);
        EXPECT_EQ(kResult, Res_Ok);
        EXPECT_STREQ(szPath, k.lpPath);
    }
    // The old text is there to show that a failed call empties the buffer instead of leaving the
    // previous path in it.
    wchar_t szPath[260] = L"old";
    EXPECT_EQ(Kyr_GetHairPath(Kyr_Race_Undead, Kyr_Gender_Male, 0, szPath, 260), Res_Error);
    EXPECT_STREQ(szPath, L"");
    // A short buffer is cut, never overrun.
    wchar_t szShort[8];
    // The size counts characters including the terminator: 8 leaves room for the seven of
    // "entitie". The result is still Res_Ok, so a caller can't detect a cut path from the return
    // value.
    EXPECT_EQ(Kyr_GetHeadPath(Kyr_Race_Human, Kyr_Gender_Male, 0, szShort, 8), Res_Ok);
    EXPECT_STREQ(szShort, L"entitie");
}
