// The sample levels the build puts into the run folder: the small one in
// maps\kyr\level_small\ (committed) and the play-size one in
// maps\kyr\level_a\ (made by the build), both with sectors of 16 squares of
// 3 m and 4 lookup texels per square.
#include "ulmex_kyr_terrain_heights.h"

#include "ulmex_kyr_test_terrain.h"

#include <cmath>
#include <gtest/gtest.h>

using terraintest::LevelFile;

namespace
{
// Sizes are in sectors; lpWater is the water material that mapinfo.txt must name, empty for the
// level that has none.
struct SLevel
{
    const wchar_t* lpFolder;
    int iSectorsX, iSectorsZ;
    const wchar_t* lpWater;
};
const SLevel kLevels[] = {
    {terraintest::SmallLevel, 3, 2, L""},
    {terraintest::PlayLevel, 24, 8, L">materials\\kyr\\water\\river\\water_lake_global.material"},
};
} // namespace

TEST(SampleLevel, BothSizesLoadAndSaveReproducesTheirMapInfo)
{
    for (const SLevel& k : kLevels)
    {
        const std::wstring kMapInfo = LevelFile(k.lpFolder, L"mapinfo.txt");
        CKyr_WorldInitData kData;
        ASSERT_EQ(kData.LoadFromFile(kMapInfo.c_str(), nullptr), Res_Ok) << "run the build (target sample_level)";
        EXPECT_EQ(kData.GetMapWidth(), 16 * k.iSectorsX);
        EXPECT_EQ(kData.GetMapHeight(), 16 * k.iSectorsZ);
        EXPECT_EQ(kData.GetNumSectorsPerMapWidth(), static_cast<unsigned long>(k.iSectorsX));
        EXPECT_EQ(kData.GetNumSectorsPerMapHeight(), static_cast<unsigned long>(k.iSectorsZ));
        // 16 squares of 4 lookups make 64, and 16 squares of 3 m make the 48 m checked below.
        EXPECT_EQ(kData.GetLookupsPerSector(), 64);
        EXPECT_EQ(kData.GetSectorFloatWidth(), 48.0f);
        EXPECT_EQ(kData.GetSectorFloatHeight(), 48.0f);
        EXPECT_STREQ(kData.strWaterMaterial.Get(), k.lpWater);
        EXPECT_EQ(fuzztest::Written(kData), CTestFiles::Read(kMapInfo.c_str()));

        CKyr_TerrainHeights kHeights;
        // Create comes before loading because the grid takes its size from the map data.
        ASSERT_EQ(kHeights.Create(&kData), Res_Ok);
        const std::wstring kHeightFile = LevelFile(k.lpFolder, L"level.terrain_height");
        ASSERT_EQ(kHeights.LoadFromFile(kHeightFile.c_str(), nullptr), Res_Ok);
        // Heights sit on the corners of the squares, so there is one more than squares each way.
        // The small level has 49 * 33 = 1617 points, and at 4 bytes each with no header its file
        // is 6468 bytes long.
        const unsigned long dwPoints = (16 * k.iSectorsX + 1) * (16 * k.iSectorsZ + 1);
        EXPECT_EQ(CTestFiles::Read(kHeightFile.c_str()).size(), 4 * dwPoints);
        // Within +-90 m: rays from off the map enter a box of +-100 m.
        float fLow = 0.0f, fHigh = 0.0f;
        for (unsigned long i = 0; i < dwPoints; ++i)
        {
            // The heights lie in one block, so a single index from the first point runs through
            // all rows.
            const float h = kHeights.GetHeight().GetData(0, 0)[i];
            ASSERT_TRUE(std::isfinite(h)) << i;
            fLow = Min(fLow, h);
            fHigh = Max(fHigh, h);
        }
        EXPECT_GE(fLow, -90.0f);
        EXPECT_LE(fHigh, 90.0f);
        EXPECT_GT(fHigh - fLow, 20.0f) << "hills and a valley";
    }
}

TEST(SampleLevel, ThePlayerStartsOnAFlatClearing)
{
    CKyr_WorldInitData kData;
    ASSERT_EQ(kData.LoadFromFile(LevelFile(terraintest::PlayLevel, L"mapinfo.txt").c_str(), nullptr), Res_Ok);
    CKyr_TerrainHeights kHeights;
    kHeights.Create(&kData);
    ASSERT_EQ(kHeights.LoadFromFile(LevelFile(terraintest::PlayLevel, L"level.terrain_height").c_str(), nullptr),
              Res_Ok);
    // The level is 1152 m by 384 m, so this point is inside it, 0.56 m above the ground expected
    // at 6.
    const CMath_Vector3 kStart(1094.22f, 6.56f, 75.04f);
    // With 3 m squares the offsets reach three different squares, (364, 25), (366, 26) and (362,
    // 26), so the clearing is more than one flat square. On flat ground the height must come out
    // as exactly 6.
    for (const CMath_Vector3& kOffset : {CMath_Vector3(0, 0, 0), CMath_Vector3(5, 0, 5), CMath_Vector3(-6, 0, 3)})
    {
        CKyr_TerrainHeights::SRaycastInfo kInfo;
        kHeights.GetHeightAtPosition(kStart + kOffset, &kInfo);
        EXPECT_EQ(kInfo.kPosition.y, 6.0f);
    }
    // A ray down from above the start point lands there too, facing up.
    CKyr_TerrainHeights::SRaycastInfo kRay;
    // The ray starts at y = 56.56 and meets the ground after about 50.56 m. The hit point is
    // computed along the ray, so it gets a small tolerance, unlike the direct height query above.
    kHeights.Raycast(kStart + CMath_Vector3(0.0f, 50.0f, 0.0f), CMath_Vector3(0.0f, -1.0f, 0.0f), &kRay);
    EXPECT_EQ(kRay.iType, CKyr_TerrainHeights::SRaycastInfo::Type_Ground);
    EXPECT_NEAR(kRay.kPosition.y, 6.0f, 1e-4f);
    EXPECT_NEAR(kRay.kNormal.y, 1.0f, 1e-6f);
}
