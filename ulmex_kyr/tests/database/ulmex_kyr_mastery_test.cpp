// Masteries and mastery types: names compared in full, the widened set of
// categories required in hand, lines only for set values.
#include "ulmex_kyr_database_mastery.h"

#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

using namespace kyrtest;

// The whole list of lines is compared, so the order of the keys and the single leading tab are
// part of the format. Column and row share one position line, and type 8 is written as its word,
// not as a number.
TEST(Mastery, SaveAndRoundTrip)
{
    CDataBase_SkillTemplate kFrom, kTo;
    kFrom.kName = L"Whirlwind";
    kFrom.dwIcon = 14;
    kFrom.dwColumn = 2;
    kFrom.dwRow = 3;
    kFrom.dwType = 8;
    kFrom.dwLevel = 1;
    kFrom.dwMaxLevel = 5;
    kFrom.dwRequires = 6;
    const Lines kExpected = {L"\t{",          L"\tname: Whirlwind",  L"\ticon: 14",      L"\tposition: 2 3",
                             L"\ttype: path_of_pain", L"\tlevel: 1", L"\tmaxlevel: 5", L"\trequires: 6",
                             L"\t}"};
    EXPECT_EQ(RoundTrip(kFrom, kTo), kExpected);
    EXPECT_STREQ(kTo.kName.Get(), L"Whirlwind");
    EXPECT_EQ(kTo.dwIcon, 14u);
    EXPECT_EQ(kTo.dwColumn, 2u);
    EXPECT_EQ(kTo.dwRow, 3u);
    EXPECT_EQ(kTo.dwType, 8u);
    EXPECT_EQ(kTo.dwLevel, 1u);
    EXPECT_EQ(kTo.dwMaxLevel, 5u);
    EXPECT_EQ(kTo.dwRequires, 6u);

    // Without a type and without a required mastery: no such lines.
    CDataBase_SkillTemplate kBare;
    // Unset values are handled in two ways. Icon, position and level are written as -1, the signed
    // form of 0xFFFFFFFF, while type and requires get no line.
    const Lines kBareLines = SavedLines(kBare);
    const Lines kBareExpected = {L"\t{",        L"\tname: ",    L"\ticon: -1", L"\tposition: -1 -1",
                                 L"\tlevel: -1", L"\tmaxlevel: 0", L"\t}"};
    EXPECT_EQ(kBareLines, kBareExpected);
    CDataBase_SkillTemplate kBareBack;
    RoundTrip(kBare, kBareBack);
    // With no line to read, both members stay at the unset value a new mastery starts with.
    EXPECT_EQ(kBareBack.dwType, 0xFFFFFFFFu);
    EXPECT_EQ(kBareBack.dwRequires, 0xFFFFFFFFu);
}

// The near misses are one letter short and one character long, so a comparison by prefix in either
// direction would fail here. The last two cases load two type lines: a known second word replaces
// 13 with 6, an unknown one leaves 13.
TEST(Mastery, TypeNamesCompareInFull)
{
    struct SCase
    {
        const wchar_t* lpText;
        unsigned long dwType;
    } const kCases[] = {
        {L"{\ntype: mastery_staves\n}\n", 5},
        {L"{\ntype: mastery_stave\n}\n", 0xFFFFFFFF},
        {L"{\ntype: mastery_staves_\n}\n", 0xFFFFFFFF},
        {L"{\ntype: path_of_titan\ntype: nothing\n}\n", 13}, // no match leaves it
        {L"{\ntype: path_of_titan\ntype: mastery_bows\n}\n", 6},
    };
    for (const SCase& k : kCases)
    {
        CDataBase_SkillTemplate kMastery;
        LoadText(kMastery, k.lpText);
        EXPECT_EQ(kMastery.dwType, k.dwType) << testing::PrintToString(std::wstring(k.lpText));
    }
}

TEST(MasteryType, CategoriesInHandAndCooldown)
{
    CDataBase_SkillGroupTemplate kType;
    LoadText(kType, L"{\nname: Blades\nalias: blades\nbackground: gui\\blades\nrequiresinhanditem: 2handedswords\n"
                    L"requiresinhanditem: helms\nrequiresinhanditem: helm\nrequiresinhanditem: relics\n"
                    L"requiresinhanditem: scrolls\ncooldown: combat_swords\n}\n");
    // Each accepted line adds one bit to the mask, and "helm" adds none because it is not a full
    // category name. The 1ull matters: bits 32 and 36 do not fit in a 32-bit value.
    EXPECT_EQ(kType.qwRequiresInHandItems, (1ull << 0) | (1ull << 8) | (1ull << 32) | (1ull << 36));
    EXPECT_EQ(kType.RequiresInHand(8), 1);
    // 36 - 32 = 4, so a test that shifted in 32 bits could wrap and report category 4 as required.
    EXPECT_EQ(kType.RequiresInHand(4), 0); // relics (36) no longer alias boots (4)
    EXPECT_EQ(kType.RequiresInHand(37), 0);
    EXPECT_EQ(kType.dwCooldown, 1u);
    // The saved order is fixed by the writer and not by the input: relics were read before scrolls
    // but are written after them.
    const Lines kExpected = {
        L"\t{",
        L"\tname: Blades",
        L"\talias: blades",
        L"\tbackground: gui\\blades",
        L"\trequiresinhanditem: helms",
        L"\trequiresinhanditem: 2handedswords",
        L"\trequiresinhanditem: scrolls",
        L"\trequiresinhanditem: relics",
        L"\tcooldown: combat_swords",
        L"\t}",
    };
    CDataBase_SkillGroupTemplate kBack;
    EXPECT_EQ(RoundTrip(kType, kBack), kExpected);
    EXPECT_EQ(kBack.qwRequiresInHandItems, kType.qwRequiresInHandItems);
    EXPECT_STREQ(kBack.kBackground.Get(), L"gui\\blades");
    EXPECT_EQ(kBack.dwCooldown, 1u);

    CDataBase_SkillGroupTemplate kPlain;
    // "combat_sword" lacks the last letter of the known word, so the cooldown stays unset and the
    // saved text leaves the key out.
    LoadText(kPlain, L"{\ncooldown: combat_sword\n}\n");
    EXPECT_EQ(kPlain.dwCooldown, 0xFFFFFFFFu);
    for (const std::wstring& kLine : SavedLines(kPlain))
        EXPECT_EQ(kLine.find(L"cooldown:"), std::wstring::npos);
}
