// Mutated level files: every mapinfo.txt loads (unusable sizes with a log
// line) and every level.terrain_height loads into its grid; each grid is
// made or refused with a log line, and every query on the result answers
// with indices inside its matrices. Bounded time and memory per input, fixed
// seeds; the seeds are the sample level's files and our own Save.
#include "ulmex_kyr_terrain_heights.h"

#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"
#include "ulmex_kyr_test_terrain.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace
{
typedef CKyr_TerrainHeights::SRaycastInfo SInfo;

// Heights and rays at random places on and off the map stay inside the grid.
void QueryEverywhere(const CKyr_TerrainHeights& kHeights, std::mt19937& kRandom, size_t dwInput)
{
    // The height matrix holds points, one more per side than there are squares, so a 33-point side
    // gives 32. The ray checks below compare against squares: the last valid column is iWidth - 1.
    const int iWidth = static_cast<int>(kHeights.GetHeight().GetWidth()) - 1;
    const int iHeight = static_cast<int>(kHeights.GetHeight().GetHeight()) - 1;
    // The spread reaches half an extent below zero and half an extent past the far end. A side of
    // 32 gives 96, hence positions from -48 to 144. Max(1, ...) keeps the range non-empty when the
    // grid has no points and both sides come out as -1.
    const float fExtent = 3.0f * Max(1, Max(iWidth, iHeight));
    std::uniform_real_distribution<float> kAcross(-0.5f * fExtent, 1.5f * fExtent), kUnit(-1.0f, 1.0f);
    for (int i = 0; i < 8; ++i)
    {
        const CMath_Vector3 O(kAcross(kRandom), 50.0f * kUnit(kRandom), kAcross(kRandom));
        SInfo kInfo;
        // A position off the map must still return Res_Ok. ASSERT leaves only this helper, so the
        // message carries the input number to find the case by.
        ASSERT_EQ(kHeights.GetHeightAtPosition(O, &kInfo), Res_Ok) << "input " << dwInput;
        SInfo kRay;
        // The -0.3 shifts the vertical part to -1.3 ... 0.7, so more rays head down to the ground.
        // A ray that hits nothing reports Type_None and its indices are not checked.
        if (kHeights.Raycast(O, CMath_Vector3(kUnit(kRandom), kUnit(kRandom) - 0.3f, kUnit(kRandom)), &kRay) ==
                Res_Ok &&
            kRay.iType != SInfo::Type_None)
        {
            ASSERT_GE(kRay.iColumn, 0) << "input " << dwInput;
            ASSERT_LT(kRay.iColumn, iWidth) << "input " << dwInput;
            ASSERT_GE(kRay.iRow, 0) << "input " << dwInput;
            ASSERT_LT(kRay.iRow, iHeight) << "input " << dwInput;
        }
    }
}

fuzztest::Bytes SampleFile(const wchar_t* lpLevel, const wchar_t* lpName)
{
    return CTestFiles::Read(terraintest::LevelFile(lpLevel, lpName).c_str());
}
} // namespace

TEST(TerrainFuzz, MutatedMapInfoFiles)
{
    CKyr_WorldInitData kOwn;
    terraintest::MakeMap(kOwn, 100, 7, 2.5f, 32, 3);
    kOwn.strWaterMaterial.Write(L"%s", L">materials\\kyr\\water\\a b.material");
    std::vector<fuzztest::Bytes> kSeeds = {SampleFile(terraintest::SmallLevel, L"mapinfo.txt"),
                                           SampleFile(terraintest::PlayLevel, L"mapinfo.txt"), fuzztest::Written(kOwn)};
    ASSERT_FALSE(kSeeds[0].empty()) << "run the build (target sample_level)";
    // The bound is the fixed 3 because the vector grows in the loop: each of the first three seeds
    // gets an EightBit twin, six in all.
    for (size_t i = 0; i < 3; ++i)
        kSeeds.push_back(fuzztest::EightBit(kSeeds[i]));
    // The fragments aim at the edges tested below: 4096 and 4097 lie on either side of the largest
    // map side, and the others bring in a zero sector width, the smallest 32-bit integer and a
    // tiny square size.
    fuzztest::CMutator kMutator(
        5701, kSeeds,
        fuzztest::BlockFragments({L"addlookuptexelspersquare: ", L"addmapwidth: ", L"addmapheight: ",
                                  L"addsectorwidth: 0", L"addsectorheight: -2147483648", L"addsquaresize: ",
                                  L"watermaterial:", L"4096", L"4097", L"0.000001", L"-0"}));
    fuzztest::CBounds kBounds;
    std::mt19937 kRandom(1);
    blocktext::LogCapture kLog;
    for (size_t i = 0; i < 1500; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        {
            CKyr_WorldInitData kData;
            // Taken before the load so that only lines logged by this input count. The square size
            // is tested as !(size > 0), which also catches NaN; size <= 0 would let it through.
            const size_t dwBefore = kLog.kLines.size();
            terraintest::LoadBytes(kData, kInput);
            // A file without a usable sector grid says so.
            if (kData.GetSectorWidth() < 1 || kData.GetSectorHeight() < 1 || kData.GetLookupsPerSquare() < 1 ||
                !(kData.GetSquareSize() > 0.0f))
            {
                ASSERT_GT(kLog.kLines.size(), dwBefore) << "input " << i;
            }
            const int iColumns = static_cast<int>(kData.GetNumSectorsPerMapWidth());
            const int iRows = static_cast<int>(kData.GetNumSectorsPerMapHeight());
            ASSERT_GE(iColumns, 0) << "input " << i;
            ASSERT_GE(iRows, 0) << "input " << i;
            ASSERT_GE(kData.GetMapWidth(), 0) << "input " << i;
            int x = -1, z = -1, a = -1, b = -1, c = -1, d = -1;
            // x cycles through -100000, 900000 and 1900000 while z grows by 17 per input, so most
            // positions lie far outside a usual map. The answer must still be a valid sector, or 0
            // when the map has none.
            kData.GetVectorInfo(CMath_Vector3(1e6f * (i % 3) - 1e5f, 0.0f, 17.0f * i), x, z);
            ASSERT_TRUE(x >= 0 && x < Max(1, iColumns) && z >= 0 && z < Max(1, iRows)) << "input " << i;
            // The reach runs from 0 to 4 sectors. Unlike x and z, the upper ends c and d may equal
            // the sector count.
            kData.GetSectorBoxIndices(x, z, static_cast<int>(i % 5), a, b, c, d);
            ASSERT_TRUE(a >= 0 && a <= c && c <= iColumns && b >= 0 && b <= d && d <= iRows) << "input " << i;

            // A grid of at most a million points is made; a larger one is
            // refused by size (up to 4097 a side it would be made: too much
            // memory for a fuzz input) or with a log line.
            const long long qPoints = (kData.GetMapWidth() + 1LL) * (kData.GetMapHeight() + 1LL);
            // Three outcomes: 1023 x 1023 squares make 1048576 points and are built; 1024 x 1024
            // make 1050625 and are skipped, being over a million points but within 4096 a side; a
            // side of 4097 must be refused.
            const bool bTooLarge = kData.GetMapWidth() > 4096 || kData.GetMapHeight() > 4096;
            if (qPoints <= (1 << 20) && !bTooLarge)
            {
                CKyr_TerrainHeights kHeights;
                ASSERT_EQ(kHeights.Create(&kData), Res_Ok) << "input " << i;
                ASSERT_EQ(kHeights.GetHeight().GetWidth(), static_cast<unsigned long>(kData.GetMapWidth() + 1));
                QueryEverywhere(kHeights, kRandom, i);
            }
            else if (bTooLarge)
            {
                // Counted afresh, since loading may already have logged lines for this input; the
                // refusal has to add its own, and the last line must name the class.
                const size_t dwLogged = kLog.kLines.size();
                CKyr_TerrainHeights kHeights;
                ASSERT_EQ(kHeights.Create(&kData), Res_Error) << "input " << i;
                ASSERT_GT(kLog.kLines.size(), dwLogged) << "input " << i;
                ASSERT_NE(kLog.kLines.back().find(L"CKyr_TerrainHeights"), std::wstring::npos) << "input " << i;
            }
            // The saved bytes are dropped: saving whatever was loaded only has to finish within
            // the bounds.
            fuzztest::Written(kData);
        }
        // The inner block has ended by now, so the map and grid are already destroyed when the
        // bounds are checked.
        if (!kBounds.End(i))
            break;
    }
}

TEST(TerrainFuzz, MutatedHeightFiles)
{
    // One intact map serves all inputs, so each grid has the same size and only the height file
    // varies.
    CKyr_WorldInitData kData;
    ASSERT_EQ(kData.LoadFromFile(terraintest::LevelFile(terraintest::SmallLevel, L"mapinfo.txt").c_str(), nullptr),
              Res_Ok);
    const fuzztest::Bytes kSample = SampleFile(terraintest::SmallLevel, L"level.terrain_height");
    ASSERT_FALSE(kSample.empty());
    const float kOdd[] = {
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e38f, 1e38f, 90.0f, -90.0f};
    std::vector<fuzztest::Bytes> kFragments;
    // Each float goes in as its four raw bytes, so NaN, infinity and huge values can land in the
    // file as heights.
    for (float f : kOdd)
        kFragments.push_back(fuzztest::Bytes(reinterpret_cast<const unsigned char*>(&f),
                                             reinterpret_cast<const unsigned char*>(&f) + 4));
    kFragments.push_back(fuzztest::Bytes{0xFF, 0xFE});
    // The second seed is the sample cut to its first 1000 bytes, a file that ends early; the
    // sample must be at least that long.
    fuzztest::CMutator kMutator(5703, {kSample, fuzztest::Bytes(kSample.begin(), kSample.begin() + 1000)}, kFragments);
    fuzztest::CBounds kBounds;
    std::mt19937 kRandom(2);
    for (size_t i = 0; i < 600; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        {
            CKyr_TerrainHeights kHeights;
            ASSERT_EQ(kHeights.Create(&kData), Res_Ok);
            terraintest::LoadBytes(kHeights, kInput);
            QueryEverywhere(kHeights, kRandom, i);
            // Save writes the grid, whose size comes from the map, so the length matches the
            // sample's however short or long the input was.
            ASSERT_EQ(fuzztest::Written(kHeights).size(), kSample.size()) << "input " << i;
        }
        if (!kBounds.End(i))
            break;
    }
}
