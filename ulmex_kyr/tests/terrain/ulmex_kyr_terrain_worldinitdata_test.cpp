// The map description: what mapinfo.txt gives, what is derived from it, the
// position-to-sector mapping at and beyond the map's borders, and the exact
// bytes Save writes.
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "core_test_blocktext.h"
#include "ulmex_kyr_test_terrain.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using terraintest::LoadLines;
using terraintest::MakeMap;

namespace
{
const float fNaN = std::numeric_limits<float>::quiet_NaN();
}

// MakeMap takes the map's width and height in squares, the square size in metres, the squares
// along a sector's side and the lookup texels per square. Sector counts divide and round down: 100
// / 32 gives 3 and 64 / 32 gives 2.
TEST(WorldInitData, LoadDerivesSizesAndSectorCounts)
{
    // 100 squares over sectors of 32: 3 sectors, the last 4 squares in none.
    CKyr_WorldInitData kData;
    MakeMap(kData, 100, 64, 3.0f, 32, 4);
    EXPECT_EQ(kData.GetMapWidth(), 100);
    EXPECT_EQ(kData.GetMapHeight(), 64);
    EXPECT_EQ(kData.GetNumSectorsPerMapWidth(), 3ul);
    EXPECT_EQ(kData.GetNumSectorsPerMapHeight(), 2ul);
    EXPECT_EQ(kData.GetLookupsPerSquare(), 4);
    // 32 squares a sector times 4 texels a square; one texel then spans 3.0 / 4 = 0.75 m.
    EXPECT_EQ(kData.GetLookupsPerSector(), 128);
    EXPECT_FLOAT_EQ(kData.GetLookupSizeInMeters(), 0.75f);
    EXPECT_FLOAT_EQ(kData.GetSquareSize(), 3.0f);
    EXPECT_FLOAT_EQ(kData.GetSectorFloatWidth(), 96.0f);
    EXPECT_FLOAT_EQ(kData.GetSectorFloatHeight(), 96.0f);
    // The width in metres counts all 100 squares. It is therefore larger than the 3 * 96 = 288 m
    // that the sectors cover, and a position can lie on the map but past its last sector.
    EXPECT_FLOAT_EQ(kData.GetMapFloatWidth(), 300.0f);
    EXPECT_FLOAT_EQ(kData.GetMapFloatHeight(), 192.0f);
    EXPECT_STREQ(kData.strWaterMaterial.Get(), L"");
    EXPECT_EQ(kData.GetRenderOrigin(), CMath_Vector3(0.0f, 0.0f, 0.0f));

    // Copies copy every field, the string and the render origin included.
    kData.strWaterMaterial.Write(L"%s", L">materials\\water.material");
    kData.SetRenderOrigin(CMath_Vector3(1.0f, 2.0f, 3.0f));
    CKyr_WorldInitData kCopy(kData), kAssigned;
    kAssigned = kData;
    for (const CKyr_WorldInitData* lpCopy : {&kCopy, &kAssigned})
    {
        // Written compares what Save puts out. The sector counts, the metre sizes and the render
        // origin are not among the saved keys, so they need the checks of their own that follow.
        EXPECT_EQ(fuzztest::Written(*const_cast<CKyr_WorldInitData*>(lpCopy)), fuzztest::Written(kData));
        EXPECT_EQ(lpCopy->GetNumSectorsPerMapWidth(), 3ul);
        EXPECT_FLOAT_EQ(lpCopy->GetMapFloatHeight(), 192.0f);
        EXPECT_EQ(lpCopy->GetRenderOrigin(), CMath_Vector3(1.0f, 2.0f, 3.0f));
    }
}

TEST(WorldInitData, PositionsAndBoxesOnTheSectorGrid)
{
    // 100 x 64 squares of 3 m, sectors of 32 squares (96 m): 3 x 2 sectors.
    CKyr_WorldInitData kData;
    MakeMap(kData, 100, 64, 3.0f, 32);
    struct SCase
    {
        const char* lpName;
        CMath_Vector3 kPosition;
        int iColumn, iRow;
    };
    // The expected index is the coordinate divided by 96 and rounded down, then held within the
    // grid: 100 / 96 gives 1, while 300 / 96 gives 3 and is pulled back to column 2. The huge
    // values have to be limited before they become an int, since converting a float beyond the int
    // range is undefined.
    const SCase kCases[] = {
        {"inside", CMath_Vector3(100.0f, 0.0f, 100.0f), 1, 1},
        {"on a sector border", CMath_Vector3(96.0f, 0.0f, 95.99f), 1, 0},
        {"far edge (x = map width in metres)", CMath_Vector3(300.0f, 0.0f, 192.0f), 2, 1},
        {"beyond the map", CMath_Vector3(1000.0f, 5.0f, 500.0f), 2, 1},
        {"negative coordinates", CMath_Vector3(-0.1f, 0.0f, -50.0f), 0, 0},
        {"NaN counts as 0", CMath_Vector3(fNaN, 0.0f, fNaN), 0, 0},
        {"beyond the int range", CMath_Vector3(1e30f, 0.0f, -1e30f), 2, 0},
        {"infinite", CMath_Vector3(std::numeric_limits<float>::infinity(), 0.0f, 10.0f), 2, 0},
    };
    for (const SCase& k : kCases)
    {
        // No sector has the index -7, so an output that was left unwritten shows up as a failure.
        int iColumn = -7, iRow = -7;
        EXPECT_EQ(kData.GetVectorInfo(k.kPosition, iColumn, iRow), Res_Ok);
        EXPECT_EQ(iColumn, k.iColumn) << k.lpName;
        EXPECT_EQ(iRow, k.iRow) << k.lpName;
    }

    struct SBox
    {
        const char* lpName;
        int iColumn, iRow, iRadius;
        int iFirstColumn, iFirstRow, iEndColumn, iEndRow;
    };
    // The end column and row are exclusive. Radius 1 at (0, 0) runs from -1, held at 0, to 0 + 1 +
    // 1 = 2. With INT_MAX a plain sum of centre and radius would overflow. For the centre (-5, 9)
    // the two edges are held to the grid separately: columns -6 to -4 both become 0 and rows 8 to
    // 10 both become 1, which leaves the single sector (0, 1).
    const SBox kBoxes[] = {
        {"radius 1 at (0, 0)", 0, 0, 1, 0, 0, 2, 2},
        {"radius 1 at the last sector", 2, 1, 1, 1, 0, 3, 2},
        {"radius 0", 1, 1, 0, 1, 1, 2, 2},
        {"a huge radius", 1, 0, INT_MAX, 0, 0, 3, 2},
        {"centre off the map", -5, 9, 1, 0, 1, 1, 2},
    };
    for (const SBox& k : kBoxes)
    {
        int a = -7, b = -7, c = -7, d = -7;
        EXPECT_EQ(kData.GetSectorBoxIndices(k.iColumn, k.iRow, k.iRadius, a, b, c, d), Res_Ok);
        EXPECT_EQ(a, k.iFirstColumn) << k.lpName;
        EXPECT_EQ(b, k.iFirstRow) << k.lpName;
        EXPECT_EQ(c, k.iEndColumn) << k.lpName;
        EXPECT_EQ(d, k.iEndRow) << k.lpName;
    }
    // The position form: the sector of the position, then the box.
    int a = -7, b = -7, c = -7, d = -7;
    // 299 / 96 gives 3, held at column 2, and 191 / 96 gives row 1. Radius 1 around (2, 1) then
    // covers columns 1 to 2 and rows 0 to 1, written with exclusive ends as 3 and 2.
    kData.GetSectorBoxIndices(CMath_Vector3(299.0f, 0.0f, 191.0f), 1, a, b, c, d);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({1, 0, 3, 2}));
}

TEST(WorldInitData, KeysInAnyOrderForeignLinesAndRepeats)
{
    CKyr_WorldInitData kPlain, kMixed;
    // The sector size and lookup count left out here take MakeMap's defaults, which have to equal
    // the 16 and 4 spelled out in the mixed file for the two to match.
    MakeMap(kPlain, 48, 32, 3.0f);
    // The later of two equal keys wins, so the square size ends at 3.0 and not 1.0. A keyword has
    // to match as a whole: addmapwidthx does not set the map width. Reading stops at the closing
    // brace, so the 999 after it has no effect.
    LoadLines(kMixed,
              {L"{", L"\taddsquaresize: 1.0", L"\tunknownkey: 17", L"", L"\taddsectorheight: 16", L"addmapwidthx: 5",
               L"\taddmapheight: 32", L"\twatermaterial: ", L"\taddsectorwidth: 16", L"\taddlookuptexelspersquare: 4",
               L"\taddmapwidth: 48", L"\taddsquaresize:\t3.000000", L"}", L"addmapwidth: 999"});
    // Comparing the saved bytes checks every saved key at once, whatever the order in which the
    // keys were read.
    EXPECT_EQ(fuzztest::Written(kMixed), fuzztest::Written(kPlain));
    EXPECT_EQ(kMixed.GetNumSectorsPerMapWidth(), 3ul);

    // The water material is the whole rest of the line, blanks kept; the
    // keyword alone or with a blank gives an empty string.
    const std::pair<const wchar_t*, const wchar_t*> kWater[] = {
        {L"watermaterial: >materials\\a b.material  ", L">materials\\a b.material  "},
        {L"watermaterial: ", L""},
        {L"watermaterial:", L""},
        {L"watermaterial:\tx", L"x"},
    };
    for (const auto& k : kWater)
    {
        CKyr_WorldInitData kData;
        // The earlier text makes the empty cases meaningful: an empty result has to come from
        // loading and not from a fresh object.
        kData.strWaterMaterial.Write(L"%s", L"before");
        LoadLines(kData, {L"{", k.first, L"}"});
        EXPECT_STREQ(kData.strWaterMaterial.Get(), k.second) << k.first;
    }
}

TEST(WorldInitData, LoadIntoAUsedObjectKeepsWhatTheFileLacks)
{
    CKyr_WorldInitData kData;
    MakeMap(kData, 48, 32, 3.0f);
    kData.strWaterMaterial.Write(L"%s", L"old.material");
    // Only the map width, a value that does not scan, and no water material.
    LoadLines(kData, {L"{", L"\taddmapwidth: 96", L"\taddmapheight: tall", L"\taddsquaresize: x", L"}"});
    // Of the three values given only the width scans. The height and square size keep 32 and 3.0
    // from the first load because their texts are no numbers.
    EXPECT_EQ(kData.GetMapWidth(), 96);
    EXPECT_EQ(kData.GetMapHeight(), 32);
    EXPECT_FLOAT_EQ(kData.GetSquareSize(), 3.0f);
    EXPECT_EQ(kData.GetSectorWidth(), 16);
    EXPECT_EQ(kData.GetLookupsPerSquare(), 4);
    // Derived from the values as they stand now.
    EXPECT_EQ(kData.GetNumSectorsPerMapWidth(), 6ul);
    // Derived sizes mix new and kept values: 96 squares of 3 m make 288 m, and 96 / 16 makes the 6
    // sectors above. Deriving them before the whole file is read would leave them stale.
    EXPECT_FLOAT_EQ(kData.GetMapFloatWidth(), 288.0f);
    // The water material always starts empty.
    EXPECT_STREQ(kData.strWaterMaterial.Get(), L"");
}

TEST(WorldInitData, SaveIsExactAndTheRoundTripKeepsSixDecimals)
{
    CKyr_WorldInitData kData;
    // The square size has a seventh decimal on purpose: 2.1234567 is written as 2.123457, so the
    // round trip returns the rounded number and not the one set here.
    MakeMap(kData, 384, 128, 2.1234567f, 16, 4);
    kData.strWaterMaterial.Write(L"%s", L">materials\\kyr\\water\\river\\water lake.material");
    // The exact layout matters, including the order of the keys, the tabs, the carriage returns
    // and the single blank after each colon. A change to any of these in Save breaks this
    // comparison.
    const terraintest::Bytes kGolden = fuzztest::Wide(
        L"\t{\r\n\taddlookuptexelspersquare: 4\r\n\taddmapwidth: 384\r\n\taddmapheight: 128\r\n\taddsectorwidth: "
        L"16\r\n\taddsectorheight: 16\r\n\taddsquaresize: 2.123457\r\n\twatermaterial: "
        L">materials\\kyr\\water\\river\\water lake.material\r\n\t}\r\n");
    EXPECT_EQ(fuzztest::Written(kData), kGolden);

    // Through a real file and back.
    CKyr_WorldInitData kBack;
    blocktext::TempFile kFile(L"kyr_mapinfo_roundtrip.txt");
    ASSERT_EQ(kData.SaveToFile(kFile.Path()), Res_Ok);
    ASSERT_EQ(kBack.LoadFromFile(kFile.Path(), nullptr), Res_Ok);
    EXPECT_EQ(kBack.GetMapWidth(), 384);
    EXPECT_EQ(kBack.GetMapHeight(), 128);
    EXPECT_EQ(kBack.GetSectorWidth(), 16);
    EXPECT_EQ(kBack.GetSectorHeight(), 16);
    EXPECT_EQ(kBack.GetLookupsPerSquare(), 4);
    // An exact comparison works here because the saved text and this literal have the same digits
    // and so give the same float.
    EXPECT_EQ(kBack.GetSquareSize(), 2.123457f);
    EXPECT_STREQ(kBack.strWaterMaterial.Get(), kData.strWaterMaterial.Get());

    // An empty water material leaves nothing after the blank.
    CKyr_WorldInitData kEmpty;
    MakeMap(kEmpty, 48, 32, 3.0f);
    const terraintest::Bytes kSaved = fuzztest::Written(kEmpty);
    const terraintest::Bytes kEnd = fuzztest::Wide(L"\twatermaterial: \r\n\t}\r\n");
    // The saved text has to be longer than the expected end, or the iterator computed below would
    // lie before its beginning.
    ASSERT_GT(kSaved.size(), kEnd.size());
    // The first two elements of the Wide text are skipped on both sides of the size calculation,
    // so just the closing lines are compared with the tail of the file.
    EXPECT_TRUE(std::equal(kEnd.begin() + 2, kEnd.end(), kSaved.end() - (kEnd.size() - 2)));

    EXPECT_EQ(CKyr_WorldInitData().LoadFromFile(L"maps\\no_such_level\\mapinfo.txt", nullptr), Res_Error);
}

TEST(WorldInitData, UnusableSizesGiveNoSectorsAndALogLine)
{
    struct SCase
    {
        const char* lpName;
        std::vector<std::wstring> kLines;
        const wchar_t* lpLogged;
    };
    const SCase kCases[] = {
        {"sector width 0", {L"addsectorwidth: 0"}, L"addsectorwidth: 0"},
        {"sector height -16", {L"addsectorheight: -16"}, L"addsectorheight: -16"},
        {"no lookup texels", {L"addlookuptexelspersquare: 0"}, L"addlookuptexelspersquare: 0"},
        {"square size 0", {L"addsquaresize: 0"}, L"addsquaresize: 0"},
        {"negative map width", {L"addmapwidth: -48"}, L"addmapwidth: -48"},
    };
    for (const SCase& k : kCases)
    {
        blocktext::LogCapture kLog;
        CKyr_WorldInitData kData;
        // Each case starts from a usable 48 x 32 map and replaces one value, so the log line and
        // any lost sectors come from that value alone. The check below makes sure the usable map
        // itself logs nothing.
        MakeMap(kData, 48, 32, 3.0f);
        ASSERT_TRUE(kLog.kLines.empty()) << k.lpName;
        LoadLines(kData, k.kLines);
        EXPECT_TRUE(kLog.Has(k.lpLogged)) << k.lpName;

        // Whatever is unusable, the grid answers without dividing by zero:
        // without sectors every position is sector (0, 0) and every box
        // empty.
        int iColumn = -1, iRow = -1;
        kData.GetVectorInfo(CMath_Vector3(100.0f, 0.0f, 50.0f), iColumn, iRow);
        EXPECT_GE(iColumn, 0) << k.lpName;
        EXPECT_GE(iRow, 0) << k.lpName;
        // With no sectors the count is 0 and no index could be below it. Raising the bound to 1
        // leaves exactly index 0 as the permitted answer.
        EXPECT_LT(iColumn, Max<int>(1, static_cast<int>(kData.GetNumSectorsPerMapWidth()))) << k.lpName;
        EXPECT_LT(iRow, Max<int>(1, static_cast<int>(kData.GetNumSectorsPerMapHeight()))) << k.lpName;
        int a = -1, b = -1, c = -1, d = -1;
        kData.GetSectorBoxIndices(iColumn, iRow, 1, a, b, c, d);
        if (!kData.GetNumSectorsPerMapWidth() || !kData.GetNumSectorsPerMapHeight())
        {
            // With exclusive ends a box of four zeros holds no sector, so a loop from first to end
            // does not run at all.
            EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({0, 0, 0, 0})) << k.lpName;
            EXPECT_EQ(std::vector<int>({iColumn, iRow}), std::vector<int>({0, 0})) << k.lpName;
        }
    }

    CKyr_WorldInitData kData;
    // Here the bad values go into a fresh object with no usable ones behind them. The negative
    // width reads back as 0, and the lookup size is 0 instead of a quotient by -2.
    LoadLines(kData, {L"addsectorwidth: 0", L"addlookuptexelspersquare: -2", L"addmapwidth: -48"});
    EXPECT_EQ(kData.GetNumSectorsPerMapWidth(), 0ul);
    EXPECT_EQ(kData.GetLookupSizeInMeters(), 0.0f);
    EXPECT_EQ(kData.GetMapWidth(), 0);
}
