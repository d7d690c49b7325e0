// The environment's sector table and file (save order, round trip, cells
// outside the table, loading twice), the regions (renumbering on delete,
// indices past the list) and the four-sector blend of light and fog.
#include "ulmex_kyr_environment.h"

#include "core_graphics_camera.h"
#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"
#include "ulmex_kyr_test_environment.h"

#include <gtest/gtest.h>

namespace
{
// Gives each test an environment over a table of 2 columns by 3 rows; the unequal sides make a
// swap of column and row visible. kMap is declared before kEnv because members are destroyed in
// reverse order, so the map outlives the environment that was created with it.
class Environment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        envtest::MakeSectors(kMap, 2, 3);
        kEnv.Create(&kMap, nullptr, nullptr);
    }
    // Saves the environment, decodes the bytes to text and cuts it at each CR LF, dropping the
    // leading tabs so that tests compare content and not indentation. Text after the last line end
    // would be left out.
    std::vector<std::wstring> SavedLines()
    {
        std::vector<std::wstring> k;
        std::wstring kText = envtest::Text(fuzztest::Written(kEnv));
        // The condition finds the next line end and the step jumps over its two characters. For
        // "{", CR LF, tab, "x", CR LF the cuts are at 1 and 5, which gives "{" and "x".
        for (size_t a = 0, b; (b = kText.find(L"\r\n", a)) != std::wstring::npos; a = b + 2)
        {
            std::wstring kLine = kText.substr(a, b - a);
            // An empty line, or one of tabs alone, has no such position, and calling substr with
            // npos would throw. It is stored as an empty string so that the line count stays
            // right.
            const size_t dwText = kLine.find_first_not_of(L"\t");
            k.push_back(dwText == std::wstring::npos ? std::wstring() : kLine.substr(dwText));
        }
        return k;
    }
    CKyr_WorldInitData kMap;
    CKyr_Environment kEnv;
};

TEST_F(Environment, SavesColumnsOuterRowsInnerAndReadsItBack)
{
    ASSERT_EQ(kEnv.GetNumColumns(), 2u);
    ASSERT_EQ(kEnv.GetNumRows(), 3u);
    // The zone 20 + 3c + r differs in each of the six cells, from 20 to 25, so a swapped or
    // shifted cell cannot pass unnoticed. The initialiser order is ambient, region, zone.
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r)
            *kEnv.GetSector(c, r) =
                CKyr_Environment::CSector{static_cast<unsigned long>(c), 0, static_cast<unsigned long>(20 + 3 * c + r)};
    kEnv.AddRegion()->SetName(L"first");
    std::vector<std::wstring> kSectors;
    // Searching backwards from position 0 can match at the start of the line alone, which makes
    // this a prefix test.
    for (const std::wstring& kLine : SavedLines())
        if (kLine.rfind(L"sector:", 0) == 0)
            kSectors.push_back(kLine);
    EXPECT_EQ(kSectors, (std::vector<std::wstring>{L"sector: 0 0", L"sector: 0 1", L"sector: 0 2", L"sector: 1 0",
                                                   L"sector: 1 1", L"sector: 1 2"}));

    const fuzztest::Bytes kFirst = fuzztest::Written(kEnv);
    CKyr_Environment kCopy;
    kCopy.Create(&kMap, nullptr, nullptr);
    terraintest::LoadBytes(kCopy, kFirst);
    // Column 1, row 2 was given 20 + 3 + 2 = 25.
    EXPECT_EQ(kCopy.GetZoneForSector(1, 2), 25u);
    EXPECT_EQ(kCopy.GetSectorAmbient(1, 0), 1u);
    ASSERT_EQ(kCopy.GetNumRegions(), 1u);
    EXPECT_STREQ(kCopy.GetRegion(0)->GetName(), L"first");
    // Saving the copy has to give the same bytes, which also covers fields that the checks above
    // do not read.
    EXPECT_EQ(fuzztest::Written(kCopy), kFirst);
}

TEST_F(Environment, DeletingARegionRenumbersTheCells)
{
    for (int i = 0; i < 5; ++i)
        kEnv.AddRegion();
    // Cell i is column i / 3, row i % 3. Deleting region 2 sends its own cells to region 0, moves
    // 3 to 2 and 4 to 3, and leaves 0 and 1 alone.
    const unsigned long kBefore[6] = {0, 1, 2, 3, 4, 2};
    const unsigned long kAfter[6] = {0, 1, 0, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        kEnv.GetSector(i / 3, i % 3)->dwRegion = kBefore[i];
    // The pointer is taken before the delete to show that the later regions move down in the list
    // as the same objects. Region 3 is found at index 2 afterwards.
    CKyr_Region* lpThird = kEnv.GetRegion(3);
    ASSERT_EQ(kEnv.DeleteRegion(2), Res_Ok);
    EXPECT_EQ(kEnv.GetNumRegions(), 4u);
    EXPECT_EQ(kEnv.GetRegion(2), lpThird);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kEnv.GetSector(i / 3, i % 3)->dwRegion, kAfter[i]) << "cell " << i;
    // Four regions remain, so index 4, valid before the delete, is now one past the end.
    EXPECT_EQ(kEnv.DeleteRegion(4), Res_Error);
    EXPECT_EQ(kEnv.GetRegion(4), nullptr);
}

TEST_F(Environment, QueriesOutsideTheTableAndPastTheRegions)
{
    for (int i = 0; i < 5; ++i)
        kEnv.AddRegion();
    *kEnv.GetSector(1, 1) = CKyr_Environment::CSector{3, 7, 9};
    *kEnv.GetSector(0, 1) = CKyr_Environment::CSector{0, 4, 0};
    // Region 7 does not exist among the five. The index query answers 0 for it, but the region
    // query returns null rather than region 0, so the two must not be taken as equivalent.
    EXPECT_EQ(kEnv.GetRegionIndexForSector(1, 1), 0u);
    EXPECT_EQ(kEnv.GetRegionForSector(1, 1), nullptr);
    EXPECT_EQ(kEnv.GetRegionIndexForSector(0, 1), 4u);
    EXPECT_EQ(kEnv.GetRegionForSector(0, 1), kEnv.GetRegion(4));
    // One step past each edge of the table: column -1, column 2, row 3 and row -1.
    const int kOutside[][2] = {{-1, 0}, {2, 0}, {0, 3}, {0, -1}};
    for (const auto& p : kOutside)
    {
        EXPECT_EQ(kEnv.GetSectorAmbient(p[0], p[1]), 0u);
        EXPECT_EQ(kEnv.GetZoneForSector(p[0], p[1]), 0u);
        // Outside the table the index is 0xFFFFFFFF, which tells such a cell from one inside whose
        // region is invalid and reads as 0.
        EXPECT_EQ(kEnv.GetRegionIndexForSector(p[0], p[1]), 0xFFFFFFFFu);
        EXPECT_EQ(kEnv.GetRegionForSector(p[0], p[1]), nullptr);
    }
}

TEST_F(Environment, LoadingTwiceDoublesTheRegionsOnly)
{
    const std::vector<std::wstring> kText = {
        L"{", L"addambient:", L"{", L"}",          L"addambient:", L"{",       L"}", L"addregion:",
        L"{", L"name: a",     L"}", L"addregion:", L"{",           L"name: b", L"}", L"sectordata:",
        L"{", L"sector: 1 2", L"{", L"addzone: 5", L"}",           L"}",       L"}"};
    // The second load appends its regions, giving a, b, a, b, while the ambient count stays at 2
    // and the sector's zone is simply written again.
    terraintest::LoadLines(kEnv, kText);
    terraintest::LoadLines(kEnv, kText);
    EXPECT_EQ(kEnv.GetNumAmbients(), 2u);
    EXPECT_EQ(kEnv.GetNumRegions(), 4u);
    EXPECT_STREQ(kEnv.GetRegion(3)->GetName(), L"b");
    EXPECT_EQ(kEnv.GetZoneForSector(1, 2), 5u);
}

TEST_F(Environment, SectorOutsideTheTableHasItsBlockSkipped)
{
    // Sectors 2 0 and 0 3 are each one step outside. Their blocks have to be consumed up to the
    // closing brace, or that brace would end the table early and the lines after it would be
    // misread.
    terraintest::LoadLines(kEnv, {L"{",
                                  L"sectordata:",
                                  L"{",
                                  L"sector: 2 0",
                                  L"{",
                                  L"addzone: 7",
                                  L"addambient: 3",
                                  L"}",
                                  L"sector: 0 3",
                                  L"{",
                                  L"addzone: 8",
                                  L"}",
                                  L"sector: 1 1",
                                  L"{",
                                  L"addzone: 9",
                                  L"addregion: 4",
                                  L"}",
                                  L"}",
                                  L"addregion:",
                                  L"{",
                                  L"name: after",
                                  L"}",
                                  L"}"});
    EXPECT_EQ(kEnv.GetZoneForSector(1, 1), 9u);
    // The five other cells must keep their zeros, which shows that the rejected values were not
    // written to a neighbouring cell.
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r)
            if (c != 1 || r != 1)
            {
                EXPECT_EQ(kEnv.GetZoneForSector(c, r), 0u) << c << " " << r;
                EXPECT_EQ(kEnv.GetSectorAmbient(c, r), 0u) << c << " " << r;
            }
    // The environment's own lines after the table are still read.
    ASSERT_EQ(kEnv.GetNumRegions(), 1u);
    EXPECT_STREQ(kEnv.GetRegion(0)->GetName(), L"after");
}

// Two ambients with constant days: sector values come out exactly at a
// sector's low corner and blend towards the neighbours.
class EnvironmentBlend : public Environment
{
protected:
    void SetUp() override
    {
        // The base has to run first: it creates the environment that the ambients are added to and
        // the table that the cell is set in.
        Environment::SetUp();
        for (int a = 0; a < 2; ++a)
        {
            envtest::SDayValues v;
            v.fColor = a ? 0.5f : 0.1f;
            v.fFogNear = a ? 40.0f : 20.0f;
            envtest::AddDayFromFile(*kEnv.AddAmbient(), envtest::WriteDay(kFiles, envtest::StandardDay(v)));
        }
        // This cell alone uses ambient 1 (colour 0.5, fog from 40); the rest stay on ambient 0
        // (0.1 and 20). The result therefore shows directly how much weight sector (1, 1) had.
        kEnv.GetSector(1, 1)->dwAmbient = 1;
        kCamera.SetPosition(CMath_Vector3(0, 0, 0));
        kData.lpCamera = &kCamera;
    }
    // Moves the shared camera, blends at noon and returns the first light component. The rest of
    // the result stays in kData, so the fog checks in the tests refer to the latest call.
    float LightAt(float x, float z)
    {
        kCamera.SetPosition(CMath_Vector3(x, 5.0f, z));
        // A recognisable direction goes in and has to come out unchanged, because the blend is not
        // meant to touch it.
        kData.kDiffuseDirection = CMath_Vector3(0.3f, -0.9f, 0.1f);
        EXPECT_EQ(kEnv.CalculateEnvironmentForTime(kData, kPlayer, 12.0f), Res_Ok);
        EXPECT_EQ(kData.kDiffuseDirection, CMath_Vector3(0.3f, -0.9f, 0.1f));
        return kData.kDiffuseColor[0].x;
    }
    CTestFiles kFiles;
    CDataBase_PlayerData kPlayer;
    CGraphics_Camera kCamera;
    CKyr_Environment::SSceneRenderData kData;
};

TEST_F(EnvironmentBlend, LowCornerGivesTheSectorsOwnValues)
{
    // Sectors are 48 m wide, so (48, 48) is the low corner of sector (1, 1), where its weight is 1
    // and that of its neighbours 0.
    EXPECT_FLOAT_EQ(LightAt(48.0f, 48.0f), 0.5f);
    EXPECT_FLOAT_EQ(kData.fFogStart, 40.0f);
    EXPECT_FLOAT_EQ(kData.fFogEnd, 60.0f);
    EXPECT_FLOAT_EQ(kData.kFogVerticalData.x, 1.0f);
    EXPECT_FLOAT_EQ(kData.kFogVerticalData.y, 6.0f);
    EXPECT_FLOAT_EQ(kData.kFogVerticalData.z, 0.5f);
    EXPECT_FLOAT_EQ(kData.kFogVerticalData.w, 0.2f);
    EXPECT_FLOAT_EQ(kData.kAmbientColor.y, 0.5f);
    EXPECT_FLOAT_EQ(kData.kAmbientColor.w, 1.0f);
    EXPECT_FLOAT_EQ(kData.kSpecularColor.w, 1.0f);
    EXPECT_FLOAT_EQ(kData.fFogColor[2], 0.75f);
    EXPECT_FLOAT_EQ(LightAt(0.0f, 0.0f), 0.1f);
    // Half-way across sector (0, 0) towards (1, 1) on the diagonal.
    EXPECT_NEAR(LightAt(24.0f, 24.0f), 0.1f + 0.25f * 0.4f, 1e-6f);
    // x is half-way and z lies exactly on row 1, so cells (0, 1) and (1, 1) share the weight: 0.5
    // x 0.1 + 0.5 x 0.5 = 0.3.
    EXPECT_NEAR(LightAt(24.0f, 48.0f), 0.3f, 1e-6f);
}

TEST_F(EnvironmentBlend, LastColumnBlendsWithItself)
{
    // Column 1 is the last: its neighbour column is itself.
    EXPECT_NEAR(LightAt(48.0f + 36.0f, 48.0f), 0.5f, 1e-6f);
    // z = 72 is half-way from row 1 to row 2, whose cell has ambient 0, so the result is the mean
    // of 0.5 and 0.1.
    EXPECT_NEAR(LightAt(48.0f + 36.0f, 48.0f + 24.0f), 0.3f, 1e-6f);
    // Off the map the cells read as ambient 0 and the neighbours stay inside.
    EXPECT_NEAR(LightAt(-100.0f, -100.0f), 0.1f, 1e-6f);
    // 1e30 is far beyond what an int sector index can hold, so the position needs limiting before
    // it is converted. No particular value is expected, just a finite one.
    EXPECT_TRUE(std::isfinite(LightAt(1e30f, -1e30f)));
}

TEST_F(EnvironmentBlend, SectorsWithoutAUsableDayGiveZeroLight)
{
    // Ambient 1 has a single day, so day 5 does not exist and its sector adds nothing to the
    // blend.
    kPlayer.SetAmbientDay(1, 5);
    EXPECT_NEAR(LightAt(48.0f, 48.0f), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(kData.fFogStart, 0.0f);
    // Each of the four sectors weighs a quarter here. Three of them give 0.1 and the fourth gives
    // 0, and the sum is not scaled up to make good the lost share.
    EXPECT_NEAR(LightAt(24.0f, 24.0f), 0.1f * 0.75f, 1e-6f);
}
} // namespace
