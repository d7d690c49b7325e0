// Map locations, map pages and journal entries: type words, the name's
// length, round trips, and the sample level's level.locations.
#include "ulmex_kyr_database_mapdata.h"

#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

#include <string>

// A word has to match in full and in the same case: "Inn" and "innkeeper" give -1 although "inn"
// gives 6. The last case has no type line at all, so -1 is also what a location holds before a
// type is read.
TEST(MapLocation, TypeWords)
{
    const struct
    {
        const wchar_t* lpText;
        int iType;
    } kCases[] = {
        {L"{\ntype: blacksmith\n}\n", 0}, {L"{\ntype: bridge\n}\n", 1},     {L"{\ntype: graveyard\n}\n", 2},
        {L"{\ntype: fort\n}\n", 3},       {L"{\ntype: god\n}\n", 4},        {L"{\ntype: house\n}\n", 5},
        {L"{\ntype: inn\n}\n", 6},        {L"{\ntype: location\n}\n", 7},   {L"{\ntype: merchant\n}\n", 8},
        {L"{\ntype: entrance\n}\n", 9},   {L"{\ntype: bookmark\n}\n", 10},  {L"{\ntype: tower\n}\n", -1},
        {L"{\ntype: Inn\n}\n", -1},       {L"{\ntype: innkeeper\n}\n", -1}, {L"{\nname: No type\n}\n", -1},
    };
    for (const auto& k : kCases)
    {
        // A new location for each case, so an unmatched word cannot pass or fail because of the
        // number left by the case before.
        CDataBase_MapLocation kLocation;
        kyrtest::LoadText(kLocation, k.lpText);
        EXPECT_EQ(kLocation.iType, k.iType) << k.lpText;
    }
    // The opposite direction, from number to word, is checked at the last type, 10, and just
    // outside both ends. There it returns null, so a caller has to test the result before printing
    // it.
    EXPECT_STREQ(CDataBase_MapLocation::WordFromType(10), L"bookmark");
    EXPECT_EQ(CDataBase_MapLocation::WordFromType(11), nullptr);
    EXPECT_EQ(CDataBase_MapLocation::WordFromType(-1), nullptr);
}

TEST(MapLocation, LongNameIsCutAndRoundTripLosesTheType)
{
    const std::wstring kLong(200, L'n');
    CDataBase_MapLocation kFrom, kTo;
    kyrtest::LoadText(kFrom, L"{\nname: " + kLong +
                                 L"\nposition: 1.5 -2 300.25\nimage: gui\\map\\inn.dds\ntype: "
                                 L"inn\n}\n");
    // The 200 letters are cut to the first 127 and the lines after the name are still read, as the
    // type on the next check shows.
    EXPECT_EQ(std::wstring(kFrom.GetName()), kLong.substr(0, 127));
    EXPECT_EQ(kFrom.iType, 6);
    const kyrtest::Lines kLines = kyrtest::RoundTrip(kFrom, kTo);
    EXPECT_EQ(kLines.size(), 5u); // braces, name, position, image: no type line
    EXPECT_STREQ(kTo.GetName(), kFrom.GetName());
    EXPECT_STREQ(kTo.kImage.Get(), L"gui\\map\\inn.dds");
    // 1.5, -2 and 300.25 have exact binary forms, so the trip through decimal text brings back the
    // same floats.
    EXPECT_FLOAT_EQ(kTo.kPosition.x, 1.5f);
    EXPECT_FLOAT_EQ(kTo.kPosition.y, -2.0f);
    EXPECT_FLOAT_EQ(kTo.kPosition.z, 300.25f);
    // The saved text carries no type, so the loaded location keeps its starting -1. Code that
    // stores locations has to set the type again itself after loading.
    EXPECT_EQ(kTo.iType, -1);

    // Copying in memory differs from saving: construction and assignment both take the type along.
    CDataBase_MapLocation kCopy(kFrom), kAssigned;
    kAssigned = kFrom;
    EXPECT_STREQ(kCopy.GetName(), kFrom.GetName());
    EXPECT_EQ(kAssigned.iType, 6);
    kCopy.SetName(nullptr);
    EXPECT_STREQ(kCopy.GetName(), L"");
}

TEST(MapData, RoundTripAndWorldRectangle)
{
    CDataBase_MapData kFrom, kTo;
    kyrtest::LoadText(kFrom, L"{\nname: North\nimage: gui\\map\\north.dds\nsector: 2 3\nsector_size: 4 4\n"
                             L"priority: 5\nmaxzoomlevel: 2\n}\n");
    // The argument is the size of one sector, and both rectangle corners follow from the sector
    // numbers: position 2 * 64 = 128 and 3 * 64 = 192, size 4 * 64 = 256 each way.
    kFrom.SetWorldRectangle(64, 64);
    EXPECT_FLOAT_EQ(kFrom.kWorldPosition.x, 128);
    EXPECT_FLOAT_EQ(kFrom.kWorldPosition.y, 192);
    EXPECT_FLOAT_EQ(kFrom.kWorldSize.x, 256);
    EXPECT_FLOAT_EQ(kFrom.kWorldSize.y, 256);
    const kyrtest::Lines kLines = kyrtest::RoundTrip(kFrom, kTo);
    EXPECT_EQ(kLines.size(), 8u) << kyrtest::Joined(kLines); // no world position or size
    EXPECT_STREQ(kTo.kName.Get(), L"North");
    EXPECT_STREQ(kTo.kImage.Get(), L"gui\\map\\north.dds");
    EXPECT_EQ(kTo.dwSectorX, 2u);
    EXPECT_EQ(kTo.dwSectorY, 3u);
    EXPECT_EQ(kTo.dwSectorSizeX, 4u);
    EXPECT_EQ(kTo.dwSectorSizeY, 4u);
    EXPECT_EQ(kTo.dwPriority, 5u);
    EXPECT_EQ(kTo.dwMaxZoomLevel, 2u);
    // The rectangle is derived and not stored, so a page that was just loaded has size 0 until
    // SetWorldRectangle is called on it.
    EXPECT_FLOAT_EQ(kTo.kWorldSize.x, 0);
}

TEST(JournalEntry, TypeWordsAndRoundTrip)
{
    const struct
    {
        const wchar_t* lpWord;
        int iType;
    } kCases[] = {{L"queststart", 0}, {L"questend", 1}, {L"event", 2}, {L"storyentry", 3}, {L"diary", 2}};
    for (const auto& k : kCases)
    {
        CDataBase_JournalEntry kEntry, kBack;
        kEntry.iType = 2; // an unknown word leaves the type
        kyrtest::LoadText(kEntry, std::wstring(L"{\nname: Entry\ndocument: docs\\a.txt\ntype: ") + k.lpWord + L"\n}\n");
        EXPECT_EQ(kEntry.iType, k.iType) << k.lpWord;
        kyrtest::RoundTrip(kEntry, kBack);
        // A new entry starts at -1, so an equal type here proves that the word was written and
        // read back, unlike the type of a map location.
        EXPECT_EQ(kBack.iType, k.iType);
        EXPECT_STREQ(kBack.kDocument.Get(), L"docs\\a.txt");
        EXPECT_STREQ(kBack.kName.Get(), L"Entry");
    }
    CDataBase_JournalEntry kUnset;
    EXPECT_EQ(kUnset.iType, -1);
    EXPECT_EQ(kyrtest::SavedLines(kUnset).size(), 4u); // no type line
}

TEST(LevelLocations, SampleLevelHoldsEveryTypeAndTwoPagesInsideTheMap)
{
    TPArray<CDataBase_MapLocation> kLocations;
    TPArray<CDataBase_MapData> kMaps;
    // An assertion rather than an expectation, because the lines below index into the lists this
    // call fills.
    ASSERT_EQ(Kyr_LoadLevelLocations(L"maps\\kyr\\level_small\\level.locations", &kLocations, &kMaps, 48, 48), Res_Ok);
    ASSERT_EQ(kLocations.GetNumItems(), 12u);
    // The sample file lists its first eleven locations in type order, so the index equals the
    // type. The twelfth has no known type and is still kept, with -1.
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(kLocations[i]->iType, i);
    EXPECT_EQ(kLocations[11]->iType, -1);
    ASSERT_EQ(kMaps.GetNumItems(), 2u);
    for (unsigned long i = 0; i < 2; ++i)
    {
        // The small level is 3 x 2 sectors of 48 m.
        const CDataBase_MapData& k = *kMaps[i];
        EXPECT_LE(k.dwSectorX + k.dwSectorSizeX, 3u);
        EXPECT_LE(k.dwSectorY + k.dwSectorSizeY, 2u);
        // A size above 0 shows that the loader has already turned sectors into world units with
        // the 48 passed in.
        EXPECT_GT(k.kWorldSize.x, 0);
        EXPECT_FLOAT_EQ(k.kWorldPosition.x, 48.0f * k.dwSectorX);
    }
    for (unsigned long i = 0; i < kLocations.GetNumItems(); ++i)
    {
        EXPECT_GE(kLocations[i]->kPosition.x, 0);
        // 144 is the width of the level: 3 sectors * 48.
        EXPECT_LE(kLocations[i]->kPosition.x, 144);
    }

    TPArray<CDataBase_MapLocation> kNone;
    EXPECT_EQ(Kyr_LoadLevelLocations(L"maps\\kyr\\level_small\\missing.locations", &kNone, nullptr, 48, 48), Res_Error);
    EXPECT_EQ(kNone.GetNumItems(), 0u);
    // Without lists the blocks are read and dropped.
    EXPECT_EQ(Kyr_LoadLevelLocations(L"maps\\kyr\\level_small\\level.locations", nullptr, nullptr, 48, 48), Res_Ok);
}
