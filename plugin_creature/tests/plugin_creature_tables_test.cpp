// The modifier and drop tables of the item database viewer: the cells of a
// racial and a special modifier, the fixed drop table's size and reference
// rows, and the drop cell's unknown words and templates.
#include "plugin_creature_test_support.h"

#include "core_gui_grid.h"

#include <string>
#include <vector>

using namespace creaturetest;

namespace
{
std::vector<std::wstring> Row(CGui_Grid& g, unsigned long r)
{
    std::vector<std::wstring> k;
    for (unsigned long c = 0; c < g.GetNumColumns(); ++c)
        k.push_back(g.GetCell(c, r) ? g.GetCell(c, r) : L"<none>");
    return k;
}

std::vector<std::wstring> Titles(CGui_Grid& g)
{
    std::vector<std::wstring> k;
    for (unsigned long c = 0; c < g.GetNumColumns(); ++c)
        k.push_back(g.GetColumnTitle(c));
    return k;
}

// A modifier for helms and boots with the given values and levels, added at
// the end of the list (removed again by the caller).
template <class T>
T* AddModifier(TPArray<T>& kList, const std::vector<std::pair<unsigned long, int>>& kValues, unsigned long dwLower,
               unsigned long dwUpper)
{
    // The new entry goes to the end, so its index is the count the list had before the call. The
    // tests rely on this to find its grid row and to delete it again.
    T* m = kList.Add();
    // Reset has to come before the writes below. The values not named in kValues keep what it
    // leaves, and the tests expect those cells to be blank.
    m->Reset();
    // The tests do not compare the name column of the added rows, so the result does not depend on
    // what text this key yields.
    m->kName.Write(L"tests\\no_such_modifier_key");
    // Bits 4 and 0 together give the "applies to" cell that the racial test expects as "helms,
    // boots".
    m->kAppliesTo.SetBit(4, 1);
    m->kAppliesTo.SetBit(0, 1);
    for (const auto& v : kValues)
        m->iValues[v.first] = v.second;
    m->dwMinLevel = dwLower;
    m->dwMaxLevel = dwUpper;
    return m;
}
} // namespace

TEST(CreatureTables, ModifierRowsShowCategoriesValuesAndLevels)
{
    CBooted s;
    typedef CDataBase_ItemTemplate_Modifier M;
    auto& kRacial = s->GetRules()->GetRacialMaterialItemTemplate();
    auto& kSpecial = s->GetRules()->GetSpecialItemTemplate();
    // The counts are taken before anything is added. They serve three times: as the index of the
    // new entry, as its grid row, and as the index to delete at the end.
    const unsigned long dwRacial = kRacial.GetNumItems(), dwSpecial = kSpecial.GetNumItems();
    // Equal level bounds are expected as the single number "5", while the special modifier's 3 and
    // 8 come out as "3-8". The attack value is left out on purpose, to get a blank cell between
    // filled ones.
    AddModifier(kRacial, {{M::Value_Armor, 4}, {M::Value_Defense, -3}, {M::Value_Damage, 12}}, 5, 5);
    // The value six places after cold resistance is expected in column 14, titled
    // magic_resistance. This checks that the columns follow the order of the value indices.
    AddModifier(kSpecial, {{M::Value_Strength, 2}, {M::Value_ColdResistance + 6, -7}}, 3, 8);

    CGui_Grid g;
    ASSERT_EQ(CPluginSystem::AddRacialColumns(&g), Res_Ok);
    EXPECT_EQ(Titles(g), (std::vector<std::wstring>{L"id", L"Prefix", L"applies to", L"armor", L"defense", L"attack",
                                                      L"damage", L"works for levels"}));
    EXPECT_EQ(g.GetColumn(1)->dwWidth, 150u);
    EXPECT_EQ(g.GetColumn(7)->dwWidth, 120u);
    ASSERT_EQ(s->RefreshRacialGrid(&g), Res_Ok);
    // One grid row per list entry is expected. This is an ASSERT because the next line reads the
    // row at index dwRacial.
    ASSERT_EQ(g.GetNumRows(), dwRacial + 1);
    const std::vector<std::wstring> kRow = Row(g, dwRacial);
    EXPECT_EQ(kRow[0], std::to_wstring(dwRacial));
    EXPECT_EQ(kRow[2], L"helms, boots");
    // Columns 3 to 7 are compared as one list: armor 4, defense -3, attack blank, damage 12,
    // levels 5.
    EXPECT_EQ(std::vector<std::wstring>(kRow.begin() + 3, kRow.end()),
              (std::vector<std::wstring>{L"4", L"-3", L"", L"12", L"5"}));

    CGui_Grid h;
    ASSERT_EQ(CPluginSystem::AddSpecialColumns(&h), Res_Ok);
    ASSERT_EQ(h.GetNumColumns(), 16u);
    EXPECT_EQ(h.GetColumnTitle(1), std::wstring(L"Sufix"));
    EXPECT_EQ(h.GetColumnTitle(14), std::wstring(L"magic_resistance"));
    ASSERT_EQ(s->RefreshSpecialGrid(&h), Res_Ok);
    ASSERT_EQ(h.GetNumRows(), dwSpecial + 1);
    const std::vector<std::wstring> kSpecialRow = Row(h, dwSpecial);
    EXPECT_EQ(kSpecialRow[3], L"2");
    EXPECT_EQ(kSpecialRow[4], L"");
    EXPECT_EQ(kSpecialRow[14], L"-7");
    EXPECT_EQ(kSpecialRow[15], L"3-8");

    // Both lists go back to their former length, so the added entries do not stay behind in the
    // rules.
    kRacial.Delete(dwRacial);
    kSpecial.Delete(dwSpecial);
    EXPECT_EQ(s->RefreshRacialGrid(nullptr), Res_Error);
    EXPECT_EQ(s->RefreshSpecialGrid(nullptr), Res_Error);
}

TEST(CreatureTables, TheDropTableHoldsItsCreaturesAndDropsWhateverTheRules)
{
    CBooted s;
    CGui_Grid g;
    ASSERT_EQ(CPluginSystem::AddCreatureDropColumns(&g), Res_Ok);
    EXPECT_EQ(Titles(g), (std::vector<std::wstring>{L"id", L"creature", L"drop"}));
    ASSERT_EQ(s->RefreshCreatureDropGrid(&g), Res_Ok);
    // The grid has one row for each creature and one for each drop, 433 in all. The loop below
    // counts the two kinds separately.
    ASSERT_EQ(g.GetNumRows(), 96u + 337u);
    unsigned long dwCreatures = 0, dwDrops = 0, dwRestarts = 0;
    for (unsigned long r = 0; r < g.GetNumRows(); ++r)
    {
        const std::vector<std::wstring> k = Row(g, r);
        // An empty id marks a drop row. Such a row has text only in column 2, and a creature row
        // leaves column 2 empty.
        if (k[0].empty())
        {
            ++dwDrops;
            EXPECT_TRUE(k[1].empty());
            EXPECT_NE(k[2].find(L"% chance to drop "), std::wstring::npos) << k[2];
        }
        else
        {
            ++dwCreatures;
            // Counts the rows numbered 1. Two of them mean the ids run through two separate
            // sequences, so an id alone does not identify a creature.
            dwRestarts += k[0] == L"1" ? 1 : 0;
            EXPECT_TRUE(k[2].empty());
        }
    }
    EXPECT_EQ(dwCreatures, 96u);
    EXPECT_EQ(dwDrops, 337u);
    EXPECT_EQ(dwRestarts, 2u) << "the numbering starts again at 1";
    EXPECT_EQ(Row(g, 0)[1], L"White Widow Spider (level 1 Arachnid)");
    // Creature 1's drops: food 12 and bones 0 (the name part is the sample
    // rules' text, or "?" where the sample rules hold fewer templates).
    const std::wstring kFood12 = Row(g, 1)[2], kBones0 = Row(g, 2)[2];
    // The first 22 characters end right after the amount "1-4", and the last 9 are "(food 12)".
    // The name between them is not compared.
    EXPECT_EQ(kFood12.substr(0, 22), L"60% chance to drop 1-4");
    EXPECT_EQ(kFood12.substr(kFood12.size() - 9), L"(food 12)");
    EXPECT_EQ(kBones0.substr(0, 22), L"25% chance to drop 1-2");
    EXPECT_EQ(kBones0.substr(kBones0.size() - 9), L"(bones 0)");
    // Creature 6, "Wolf": food 21, bones 1, leather 0 and 1.
    unsigned long dwWolf = 0;
    // The bound is tested first, so Row is not called past the last row. If the wolf is missing,
    // the search ends at the row count and the ASSERT below stops the test.
    while (dwWolf < g.GetNumRows() && Row(g, dwWolf)[1] != L"Wolf (level 2 Animal)")
        ++dwWolf;
    ASSERT_LT(dwWolf + 4, g.GetNumRows());
    EXPECT_EQ(Row(g, dwWolf)[0], L"6");
    // Each pair holds the start and the end of a cell, which leaves the template name in the
    // middle open.
    const wchar_t* kWolfDrops[4][2] = {{L"50% chance to drop 1-6 ", L"(food 21)"},
                                       {L"25% chance to drop 1-2 ", L"(bones 1)"},
                                       {L"65% chance to drop 1-4 ", L"(leather 0)"},
                                       {L"55% chance to drop 1-3 ", L"(leather 1)"}};
    for (unsigned long i = 0; i < 4; ++i)
    {
        // A creature's drops follow it directly, so the wolf's four are at dwWolf + 1 to dwWolf +
        // 4 and the next creature, number 7, comes right after them.
        const std::wstring k = Row(g, dwWolf + 1 + i)[2];
        EXPECT_EQ(k.find(kWolfDrops[i][0]), 0u) << k;
        EXPECT_EQ(k.substr(k.size() - std::wcslen(kWolfDrops[i][1])), kWolfDrops[i][1]) << k;
    }
    EXPECT_EQ(Row(g, dwWolf + 5)[0], L"7");
    EXPECT_EQ(s->RefreshCreatureDropGrid(nullptr), Res_Error);
}

TEST(CreatureTables, DropCellsForWordsAndTemplates)
{
    CBooted s;
    CGui_Grid g;
    CPluginSystem::AddCreatureDropColumns(&g);
    CDataBase_Rules* r = s->GetRules();
    // Each case adds one row with a 40% chance. An unknown or empty word replaces the whole cell,
    // while an unknown template keeps the chance and shows "?" as its name. Equal bounds 2 and 2
    // print as "2", and 3 and 6 as "3-6".
    struct SCase
    {
        const wchar_t* lpWord;
        unsigned long dwTemplate, dwLower, dwUpper;
        const wchar_t* lpExpected; // the whole cell; null: only the start is checked
    } kCases[] = {
        {L"dragonscales", 0, 1, 1, L"--- unknown type ---"},
        {L"", 0, 1, 1, L"--- unknown type ---"},
        {L"food", 9999, 2, 2, L"40% chance to drop 2 ? (food 9999)"},
        {L"leather", 0, 3, 6, nullptr},
    };
    for (const SCase& c : kCases)
    {
        ASSERT_EQ(CPluginSystem::AddDropRow(&g, r, s->GetLanguage(), 40, c.lpWord, c.dwTemplate, c.dwLower, c.dwUpper),
                  Res_Ok);
        // AddDropRow appends, so the row just made is the last one, and column 2 is the drop text.
        const std::wstring kCell = g.GetCell(2, g.GetNumRows() - 1);
        if (c.lpExpected)
            EXPECT_EQ(kCell, c.lpExpected);
        else
        {
            EXPECT_EQ(kCell.find(L"40% chance to drop 3-6 "), 0u) << kCell;
            EXPECT_EQ(kCell.find(L" ? "), std::wstring::npos) << "leather 0 exists in the sample rules: " << kCell;
        }
    }
    // Without rules every name is "?".
    CPluginSystem::AddDropRow(&g, nullptr, nullptr, 20, L"bones", 0, 1, 2);
    // The row is still added without rules or language. Only the name is lost, and the chance,
    // amount, word and template number remain.
    EXPECT_EQ(std::wstring(g.GetCell(2, g.GetNumRows() - 1)), L"20% chance to drop 1-2 ? (bones 0)");
    EXPECT_EQ(CPluginSystem::AddDropRow(nullptr, r, nullptr, 20, L"bones", 0, 1, 2), Res_Error);
    EXPECT_EQ(CPluginSystem::AddCreatureRow(nullptr, 1, L"x"), Res_Error);
}
