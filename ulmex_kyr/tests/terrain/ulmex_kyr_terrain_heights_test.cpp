// The height field: interpolation on the split squares, the ray walk with
// its stop rules and border types, the normals, the raw file, and grids that
// a file could make unusable.
#include "ulmex_kyr_terrain_heights.h"

#include "core_test_blocktext.h"
#include "ulmex_kyr_test_terrain.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <type_traits>

using terraintest::Fill;
using terraintest::MakeMap;
typedef CKyr_TerrainHeights::SRaycastInfo SInfo;

namespace
{
const float fNaN = std::numeric_limits<float>::quiet_NaN();
const float fInf = std::numeric_limits<float>::infinity();

// A flat map of iSize x iSize squares of 1 m, the ground at 1 m.
struct SFlatMap
{
    // A grid of iSize squares has iSize + 1 points along each side, so the default 16 squares need
    // 17 * 17 = 289 heights. With one height everywhere both triangles of a square lie in the same
    // plane, and every ground hit has its normal straight up.
    explicit SFlatMap(int iSize = 16)
    {
        MakeMap(kData, iSize, iSize, 1.0f);
        Fill(kHeights, kData, std::vector<float>((iSize + 1) * (iSize + 1), 1.0f));
    }
    // Declared before kHeights, so it is constructed first and destroyed last: the description
    // outlives the heights that are filled from it.
    CKyr_WorldInitData kData;
    CKyr_TerrainHeights kHeights;
};

// Compares per component with an absolute tolerance of 1e-4, as the results come from float
// arithmetic. The EXPECT form lets all three components report, and lpName tells which table row
// failed.
void ExpectVector(const CMath_Vector3& a, const CMath_Vector3& b, const char* lpName)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << lpName;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << lpName;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << lpName;
}
} // namespace

// Checked by the compiler: if the class ever becomes copyable, this test file stops building.
static_assert(!std::is_copy_constructible<CKyr_TerrainHeights>::value, "the world holds the only heights");
static_assert(!std::is_copy_assignable<CKyr_TerrainHeights>::value, "the world holds the only heights");

// Each height list runs along x first and then along z. The query's y plays no part in the lookup;
// it is replaced by the ground height in the record's position.
TEST(TerrainHeights, HeightsOnTheSplitSquares)
{
    CKyr_WorldInitData kUnit;
    MakeMap(kUnit, 1, 1, 1.0f);
    CKyr_TerrainHeights kPeak, kRamp;
    // Only the far corner is raised, so the result shows which way the square is split. The
    // dividing line runs from (1,0) to (0,1). The first triangle is flat at 0, the second follows
    // 4 * (x + z - 1), which gives 4 * 0.5 = 2 at (0.75, 0.75). A split along the other diagonal
    // would give 2 instead of 0 at the centre.
    Fill(kPeak, kUnit, {0.0f, 0.0f, 0.0f, 4.0f}); // (0,0) (1,0) (0,1) (1,1)
    // These four points lie in the plane h = x + 2z, so both triangles must agree with it: 0.25 +
    // 0.5 = 0.75 and 0.75 + 1.5 = 2.25.
    Fill(kRamp, kUnit, {0.0f, 1.0f, 2.0f, 3.0f});
    // 2 x 2 squares of 3 m, heights growing with x and z.
    CKyr_WorldInitData kMap;
    MakeMap(kMap, 2, 2, 3.0f);
    CKyr_TerrainHeights kSlope;
    // The plane here is h = x / 3 + 10 * z / 3, which makes a swapped axis or a forgotten square
    // size visible at once: (6, 3) gives 2 + 10 = 12.
    Fill(kSlope, kMap, {0.0f, 1.0f, 2.0f, 10.0f, 11.0f, 12.0f, 20.0f, 21.0f, 22.0f});

    struct SCase
    {
        const char* lpName;
        const CKyr_TerrainHeights* lpHeights;
        CMath_Vector3 kQuery;
        float fHeight;
    };
    // Positions off the map take the height of the nearest edge point. With the map ending at 6 m,
    // (100, 7.5) reads as (6, 6) and gives 22, and (-4, 1.5) reads as (0, 1.5) and gives 5. The
    // 1e30 row needs the limit applied before the conversion to an integer index, since a float
    // outside the int range has no defined result there.
    const SCase kCases[] = {
        {"peak, first triangle", &kPeak, CMath_Vector3(0.25f, 9.0f, 0.25f), 0.0f},
        {"peak, second triangle", &kPeak, CMath_Vector3(0.75f, 9.0f, 0.75f), 2.0f},
        {"peak, on the diagonal", &kPeak, CMath_Vector3(0.5f, 9.0f, 0.5f), 0.0f},
        {"ramp, first triangle", &kRamp, CMath_Vector3(0.25f, 0.0f, 0.25f), 0.75f},
        {"ramp, second triangle", &kRamp, CMath_Vector3(0.75f, 0.0f, 0.75f), 2.25f},
        {"on the far x edge", &kSlope, CMath_Vector3(6.0f, 0.0f, 3.0f), 12.0f},
        {"on the far corner", &kSlope, CMath_Vector3(6.0f, 0.0f, 6.0f), 22.0f},
        {"beyond the far corner", &kSlope, CMath_Vector3(100.0f, 0.0f, 7.5f), 22.0f},
        {"before the map", &kSlope, CMath_Vector3(-4.0f, 0.0f, 1.5f), 5.0f},
        {"NaN counts as 0", &kSlope, CMath_Vector3(fNaN, 0.0f, fNaN), 0.0f},
        {"beyond the int range", &kSlope, CMath_Vector3(-1e30f, 0.0f, 1e30f), 20.0f},
    };
    for (const SCase& k : kCases)
    {
        SInfo kInfo;
        // A marker value: a height query has no ray distance to report, and the check at the end
        // of the loop expects the 7 to be still there.
        kInfo.fDistance = 7.0f;
        ASSERT_EQ(k.lpHeights->GetHeightAtPosition(k.kQuery, &kInfo), Res_Ok) << k.lpName;
        EXPECT_EQ(kInfo.iType, SInfo::Type_Ground) << k.lpName;
        EXPECT_NEAR(kInfo.kPosition.y, k.fHeight, 1e-5f) << k.lpName;
        // The query's own x and z are kept, also off the map.
        EXPECT_TRUE(kInfo.kPosition.x == k.kQuery.x || (std::isnan(kInfo.kPosition.x) && std::isnan(k.kQuery.x)))
            << k.lpName;
        EXPECT_TRUE(kInfo.kPosition.z == k.kQuery.z || (std::isnan(kInfo.kPosition.z) && std::isnan(k.kQuery.z)))
            << k.lpName;
        EXPECT_EQ(kInfo.fDistance, 7.0f) << k.lpName;
    }
    // Without a record there is nowhere to put the answer, and the call reports that as an error.
    EXPECT_EQ(kPeak.GetHeightAtPosition(CMath_Vector3(0.0f, 0.0f, 0.0f), nullptr), Res_Error);
}

// One table covers what a ray can end on, and a second loop the rays that never reach the map's
// box. The two differ in their result: a ray that enters the box and finds nothing returns Res_Ok
// with type 0, one that misses the box returns Res_Error.
TEST(TerrainHeights, RaysWalkTheSquaresAndStopAsTheyShould)
{
    SFlatMap kMap; // 16 x 16 squares of 1 m, ground at 1
    struct SCase
    {
        const char* lpName;
        CMath_Vector3 O, D;
        // A negative value means no limit.
        float fMaxDistance;
        // 0 is no hit, 1 to 4 are the borders at x = 0, z = 0, x = map width and z = map height,
        // and 5 is the ground.
        int iType;
        // Counted in lengths of D, not in metres: falling 9 m with D = (0, -3, 0) gives 3. D is
        // therefore not normalized on the way in.
        float fDistance;
        // The square that was hit. For a border it is the last square inside the map, such as
        // column 15 at x = 16.
        int iColumn, iRow;
        CMath_Vector3 kNormal;
    };
    const CMath_Vector3 kUp(0.0f, 1.0f, 0.0f);
    // Distance and square follow from the line equation. From y = 300 with D = (1, -20, 0) the
    // ground at 1 is reached after 299 / 20 = 14.95, where x = -10 + 14.95 = 4.95 lies in column
    // 4. Border normals point back into the map. In rows of type 0 the distance, row and normal
    // are fillers that the loop does not compare.
    const SCase kCases[] = {
        {"vertical from above", {1.5f, 10.0f, 2.5f}, {0.0f, -1.0f, 0.0f}, -1.0f, 5, 9.0f, 1, 2, kUp},
        {"vertical from above, a long direction", {1.5f, 10.0f, 2.5f}, {0.0f, -3.0f, 0.0f}, -1.0f, 5, 3.0f, 1, 2, kUp},
        {"vertical from below", {7.5f, -5.0f, 7.5f}, {0.0f, -1.0f, 0.0f}, -1.0f, 0, -1.0f, -1, -1, kUp},
        {"up from below passes through", {7.5f, -5.0f, 7.5f}, {0.0f, 1.0f, 0.0f}, -1.0f, 0, -1.0f, -1, -1, kUp},
        {"slanted onto the second triangle", {0.9f, 3.0f, 0.9f}, {0.0f, -1.0f, 0.0f}, -1.0f, 5, 2.0f, 0, 0, kUp},
        {"from off the map, walked from the box entry",
         {-10.0f, 3.0f, 2.5f},
         {1.0f, -0.15f, 0.0f},
         -1.0f,
         5,
         13.333333f,
         3,
         2,
         kUp},
        {"from high above off the map", {-10.0f, 300.0f, 2.5f}, {1.0f, -20.0f, 0.0f}, -1.0f, 5, 14.95f, 4, 2, kUp},
        {"crosses the whole map towards x = 0",
         {20.0f, 5.0f, 4.5f},
         {-1.0f, 0.0f, 0.0f},
         -1.0f,
         1,
         20.0f,
         0,
         4,
         {1.0f, 0.0f, 0.0f}},
        {"towards z = 0", {4.5f, 5.0f, 20.0f}, {0.0f, 0.0f, -2.0f}, -1.0f, 2, 10.0f, 4, 0, {0.0f, 0.0f, 1.0f}},
        {"towards x = map width", {-4.0f, 5.0f, 4.5f}, {1.0f, 0.0f, 0.0f}, -1.0f, 3, 20.0f, 15, 4, {-1.0f, 0.0f, 0.0f}},
        {"towards z = map height",
         {4.5f, 5.0f, -4.0f},
         {0.0f, 0.0f, 1.0f},
         -1.0f,
         4,
         20.0f,
         4,
         15,
         {0.0f, 0.0f, -1.0f}},
        {"maximum distance 5, ground 10 away", {0.5f, 2.0f, 4.5f}, {1.0f, -0.1f, 0.0f}, 5.0f, 0, -1.0f, -1, -1, kUp},
        {"maximum distance 11, ground 10 away", {0.5f, 2.0f, 4.5f}, {1.0f, -0.1f, 0.0f}, 11.0f, 5, 10.0f, 10, 4, kUp},
        {"unlimited, ground 10 away", {0.5f, 2.0f, 4.5f}, {1.0f, -0.1f, 0.0f}, -1.0f, 5, 10.0f, 10, 4, kUp},
        // The first exit side lies at distance 0: the walk goes on into the
        // neighbour instead of ending there.
        {"from a square border, leaving through it", {8.0f, 3.0f, 2.5f}, {-1.0f, -0.8f, 0.0f}, -1.0f, 5, 2.5f, 5, 2, kUp},
        {"from a square corner, leaving through it", {8.0f, 3.0f, 2.0f}, {-1.0f, -0.8f, -0.2f}, -1.0f, 5, 2.5f, 5, 1, kUp},
    };
    for (const SCase& k : kCases)
    {
        SInfo kInfo;
        kInfo.fMaxDistance = k.fMaxDistance;
        // Values no row expects, so a field that Raycast failed to write shows up, above all the
        // -1 a miss has to put into the column.
        kInfo.iColumn = kInfo.iRow = 99;
        kInfo.iType = 99;
        ASSERT_EQ(kMap.kHeights.Raycast(k.O, k.D, &kInfo), Res_Ok) << k.lpName;
        EXPECT_EQ(kInfo.iType, k.iType) << k.lpName;
        EXPECT_EQ(kInfo.fMaxDistance, k.fMaxDistance) << k.lpName << ": the maximum distance is never written";
        // After a miss only the type and the column are fixed by this test; the remaining fields
        // carry no promise here.
        if (k.iType == 0)
        {
            EXPECT_EQ(kInfo.iColumn, -1) << k.lpName;
            continue;
        }
        EXPECT_NEAR(kInfo.fDistance, k.fDistance, 1e-4f) << k.lpName;
        EXPECT_EQ(kInfo.iColumn, k.iColumn) << k.lpName;
        EXPECT_EQ(kInfo.iRow, k.iRow) << k.lpName;
        ExpectVector(kInfo.kNormal, k.kNormal, k.lpName);
        // The hit point must be the one its own distance leads to, in the same units of D.
        ExpectVector(kInfo.kPosition, k.O + k.D * k.fDistance, k.lpName);
    }

    // Off the map and pointing away, or missing the +-100 m box: 0 with the
    // record untouched.
    for (const auto& k : {std::make_pair(CMath_Vector3(-5.0f, 2.0f, 8.0f), CMath_Vector3(-1.0f, 0.0f, 0.0f)),
                          std::make_pair(CMath_Vector3(-5.0f, 2.0f, 8.0f), CMath_Vector3(0.0f, -1.0f, 0.0f)),
                          std::make_pair(CMath_Vector3(-5.0f, 200.0f, 8.0f), CMath_Vector3(1.0f, 0.0f, 0.0f))})
    {
        // The 42s prove that a refused ray writes neither field. The first ray points away, the
        // second falls beside the map, and the third stays level at y = 200, above the box. The
        // ray from y = 300 in the table is accepted because it descends into the box.
        SInfo kInfo;
        kInfo.iType = 42;
        kInfo.fDistance = 42.0f;
        EXPECT_EQ(kMap.kHeights.Raycast(k.first, k.second, &kInfo), Res_Error);
        EXPECT_EQ(kInfo.iType, 42);
        EXPECT_EQ(kInfo.fDistance, 42.0f);
    }
    // This ray would hit the ground, so the error comes from the missing record alone.
    EXPECT_EQ(kMap.kHeights.Raycast(CMath_Vector3(1.0f, 5.0f, 1.0f), CMath_Vector3(0.0f, -1.0f, 0.0f), nullptr),
              Res_Error);
}

TEST(TerrainHeights, NormalsOfATiltedPlane)
{
    // h = a x + b z on 4 x 4 squares of 2 m. The rule's central difference
    // gives normalize(-a, 2, -b) inside; on a border the point stands in
    // for its missing neighbour, which halves that axis's difference.
    const float a = 0.5f, b = -0.25f, s = 2.0f;
    CKyr_WorldInitData kData;
    MakeMap(kData, 4, 4, s);
    std::vector<float> kValues;
    // Rows along z are the outer loop and x the inner one, the order in which the grid takes its
    // heights.
    for (int z = 0; z <= 4; ++z)
        for (int x = 0; x <= 4; ++x)
            kValues.push_back(a * x * s + b * z * s);
    CKyr_TerrainHeights kHeights;
    Fill(kHeights, kData, kValues);
    struct SCase
    {
        const char* lpName;
        unsigned long x, z;
        CMath_Vector3 kExpected;
    };
    // The expected border vectors are doubled to avoid fractions, which normalizing removes again.
    // In the first column the x part is halved: (-a / 2, 2, -b) becomes (-a, 4, -2b), with the
    // numbers (-0.5, 4, 0.5). In the corner both axes are halved, so (-a / 2, 2, -b / 2) becomes
    // (-a, 4, -b).
    const SCase kCases[] = {
        {"inside", 2, 2, Normalize(CMath_Vector3(-a, 2.0f, -b))},
        {"first column", 0, 2, Normalize(CMath_Vector3(-a, 4.0f, -2.0f * b))},
        {"last column", 4, 1, Normalize(CMath_Vector3(-a, 4.0f, -2.0f * b))},
        {"last row", 3, 4, Normalize(CMath_Vector3(-2.0f * a, 4.0f, -b))},
        {"corner", 0, 0, Normalize(CMath_Vector3(-a, 4.0f, -b))},
    };
    for (const SCase& k : kCases)
        ExpectVector(*kHeights.GetNormal().GetData(k.x, k.z), k.kExpected, k.lpName);

    // A rectangle recomputes its own points only, its ends exclusive.
    for (unsigned long z = 0; z <= 4; ++z)
        for (unsigned long x = 0; x <= 4; ++x)
            *kHeights.GetNormal().GetData(x, z) = CMath_Vector3(0.0f, 0.0f, 0.0f);
    // The arguments are first x, first z, end x, end z. This call covers just the points (1, 2)
    // and (2, 2).
    EXPECT_EQ(kHeights.CalculateNormals(1, 2, 3, 3), Res_Ok);
    EXPECT_EQ(kHeights.CalculateNormals(3, 3, 100, 100), Res_Ok); // cut to the grid
    for (unsigned long z = 0; z <= 4; ++z)
        for (unsigned long x = 0; x <= 4; ++x)
        {
            // The second call starts at (3, 3) and its end of 100 is cut to the 5 points of a
            // side, leaving x and z of 3 and 4. Together the calls touch six of the 25 points.
            const bool bInside = (x >= 1 && x < 3 && z == 2) || (x >= 3 && z >= 3);
            // All normals were set to zero before, and a computed one has a positive y part on
            // this plane, so y > 0 marks exactly the points that were recomputed.
            EXPECT_EQ(kHeights.GetNormal().GetData(x, z)->y > 0.0f, bInside) << x << ", " << z;
        }
}

TEST(TerrainHeights, TheRawFile)
{
    // A 2 x 2-square map: 9 floats, 36 bytes, no mark and no line ends.
    CKyr_WorldInitData kData;
    MakeMap(kData, 2, 2, 3.0f);
    // Negative, fractional and very small values, all different, so that a swapped or rounded
    // point cannot go unnoticed.
    const std::vector<float> kValues = {-1.5f, 0.0f, 2.0f, 3.25f, 90.0f, -90.0f, 1e-3f, 7.0f, 8.0f};
    CKyr_TerrainHeights kHeights;
    Fill(kHeights, kData, kValues);
    blocktext::TempFile kFile(L"kyr_level.terrain_height");
    ASSERT_EQ(kHeights.SaveToFile(kFile.Path()), Res_Ok);
    const terraintest::Bytes kBytes = CTestFiles::Read(kFile.Path());
    ASSERT_EQ(kBytes.size(), 36u);
    // The file is the heights as they lie in memory, x running fastest, without a conversion.
    EXPECT_EQ(std::memcmp(kBytes.data(), kValues.data(), 36), 0);

    CKyr_TerrainHeights kBack;
    // The file carries no size of its own, so the grid has to be created from the description
    // before it can be loaded.
    kBack.Create(&kData);
    ASSERT_EQ(kBack.LoadFromFile(kFile.Path(), nullptr), Res_Ok);
    for (unsigned long i = 0; i < 9; ++i)
        EXPECT_EQ(*kBack.GetHeight().GetData(i % 3, i / 3), kValues[i]) << i;
    // Load computes the normals of the whole grid.
    EXPECT_NEAR(Magnitude(*kBack.GetNormal().GetData(1, 1)), 1.0f, 1e-5f);

    // A short file leaves the rest as it was; bytes beyond the grid are
    // ignored.
    CKyr_TerrainHeights kShort;
    // Every point starts at 7, which tells points the short file reached from those it left alone.
    Fill(kShort, kData, std::vector<float>(9, 7.0f));
    const float kThree[4] = {1.0f, 2.0f, 3.0f, 4.0f}; // and half of the fourth
    // 14 bytes are three whole floats and two bytes of the fourth. Points 0 to 2 are replaced;
    // point 3, which is (0, 1), must keep its 7 and not receive a half-written number.
    terraintest::LoadBytes(kShort, terraintest::Bytes(reinterpret_cast<const unsigned char*>(kThree),
                                                      reinterpret_cast<const unsigned char*>(kThree) + 14));
    EXPECT_EQ(*kShort.GetHeight().GetData(2, 0), 3.0f);
    EXPECT_EQ(*kShort.GetHeight().GetData(0, 1), 7.0f);
    terraintest::Bytes kLong(kBytes);
    // 36 bytes of grid and 40 more. The last point must still read 8, and nothing may be written
    // behind it.
    kLong.insert(kLong.end(), 40, 0x41);
    CKyr_TerrainHeights kFromLong;
    kFromLong.Create(&kData);
    terraintest::LoadBytes(kFromLong, kLong);
    EXPECT_EQ(*kFromLong.GetHeight().GetData(2, 2), 8.0f);

    // An empty file is accepted; a missing one is not.
    CKyr_TerrainHeights kEmpty;
    kEmpty.Create(&kData);
    terraintest::LoadBytes(kEmpty, {});
    // The 0 comes from Create, as the file had no bytes to give.
    EXPECT_EQ(*kEmpty.GetHeight().GetData(1, 1), 0.0f);
    EXPECT_EQ(kEmpty.LoadFromFile(L"maps\\no_such_level\\level.terrain_height", nullptr), Res_Error);

    // Without rows Save writes nothing.
    CKyr_TerrainHeights kNone;
    EXPECT_TRUE(fuzztest::Written(kNone).empty());
}

TEST(TerrainHeights, GridsAFileCouldMakeUnusable)
{
    // Too large: refused with a log line, empty matrices, queries type 0.
    {
        blocktext::LogCapture kLog;
        CKyr_WorldInitData kHuge;
        // One square over the limit of 4096 per side, which the largest accepted map further down
        // meets exactly.
        MakeMap(kHuge, 4097, 1, 3.0f);
        CKyr_TerrainHeights kHeights;
        EXPECT_EQ(kHeights.Create(&kHuge), Res_Error);
        EXPECT_TRUE(kLog.Has(L"4097 x 1"));
        EXPECT_EQ(kHeights.GetHeight().GetWidth(), 0ul);
        EXPECT_EQ(kHeights.GetNormal().GetWidth(), 0ul);
        SInfo kInfo;
        // A grid without points still answers with Res_Ok and type 0, so a caller has to look at
        // the type and not only at the result.
        EXPECT_EQ(kHeights.GetHeightAtPosition(CMath_Vector3(1.0f, 0.0f, 1.0f), &kInfo), Res_Ok);
        EXPECT_EQ(kInfo.iType, SInfo::Type_None);
        EXPECT_EQ(kHeights.Raycast(CMath_Vector3(1.0f, 5.0f, 1.0f), CMath_Vector3(0.0f, -1.0f, 0.0f), &kInfo), Res_Ok);
        EXPECT_EQ(kInfo.iType, SInfo::Type_None);
        EXPECT_EQ(kHeights.Create(nullptr), Res_Error);
    }
    CKyr_WorldInitData kWide;
    MakeMap(kWide, 4096, 1, 3.0f);
    CKyr_TerrainHeights kLargest;
    EXPECT_EQ(kLargest.Create(&kWide), Res_Ok);
    // 4096 squares have 4097 points along x.
    EXPECT_EQ(kLargest.GetHeight().GetWidth(), 4097ul);

    // A description loaded anew after Create: the queries keep to the
    // matrices they have.
    CKyr_WorldInitData kData;
    MakeMap(kData, 2, 2, 1.0f);
    CKyr_TerrainHeights kHeights;
    Fill(kHeights, kData, {0, 0, 0, 0, 0, 0, 0, 0, 5.0f});
    // Only the description changes to 1000 x 1000; the matrices still hold 3 x 3 points. An index
    // taken from the new size, such as 900, would lie far outside them. Limited to the real grid,
    // the query ends at point (2, 2) with its height of 5.
    MakeMap(kData, 1000, 1000, 1.0f);
    SInfo kInfo;
    kHeights.GetHeightAtPosition(CMath_Vector3(900.0f, 0.0f, 900.0f), &kInfo);
    EXPECT_EQ(kInfo.kPosition.y, 5.0f);
    // The ray reaches x = z = 2 after 898 steps, at y = 50 - 44.9 = 5.1. Whatever it ends on, the
    // square has to be one of the 2 x 2 that exist.
    EXPECT_EQ(kHeights.Raycast(CMath_Vector3(900.0f, 50.0f, 900.0f), CMath_Vector3(-1.0f, -0.05f, -1.0f), &kInfo),
              Res_Ok);
    EXPECT_LT(kInfo.iColumn, 2);
    EXPECT_LT(kInfo.iRow, 2);

    // Square size 0, or a map without squares: nothing to find.
    struct SOdd
    {
        int iWidth, iHeight;
        float fSquare;
    };
    // Three ways to have no area: no squares at all, 2 x 2 squares of 0 m, and five columns
    // without a row.
    for (const SOdd& k : {SOdd{0, 0, 3.0f}, SOdd{2, 2, 0.0f}, SOdd{5, 0, 1.0f}})
    {
        CKyr_WorldInitData kOdd;
        MakeMap(kOdd, k.iWidth, k.iHeight, k.fSquare);
        CKyr_TerrainHeights kGrid;
        // The result is not checked, since only the answers of the queries afterwards matter here.
        kGrid.Create(&kOdd);
        SInfo kOut;
        EXPECT_EQ(kGrid.GetHeightAtPosition(CMath_Vector3(1.0f, 0.0f, 1.0f), &kOut), Res_Ok);
        EXPECT_EQ(kOut.iType, SInfo::Type_None);
        EXPECT_EQ(kGrid.Raycast(CMath_Vector3(1.0f, 5.0f, 1.0f), CMath_Vector3(0.0f, -1.0f, 0.0f), &kOut), Res_Ok);
        EXPECT_EQ(kOut.iType, SInfo::Type_None);
    }
}

TEST(TerrainHeights, NonFiniteHeightsAndRaysAnswerWithoutFaults)
{
    CKyr_WorldInitData kData;
    MakeMap(kData, 4, 4, 2.0f);
    std::vector<float> kValues(25, 1.0f);
    // With five points per row, index 6 is point (1, 1), 7 is (2, 1) and 12 is (2, 2). All three
    // are corners of square (1, 1), which also contains the first origin: 2.5 / 2 = 1.25.
    kValues[6] = fNaN;
    kValues[7] = fInf;
    kValues[12] = -fInf;
    CKyr_TerrainHeights kHeights;
    kHeights.Create(&kData);
    // 25 floats are 100 bytes. The values go in as raw bytes, the way a file would bring them.
    terraintest::LoadBytes(kHeights, terraintest::Bytes(reinterpret_cast<const unsigned char*>(kValues.data()),
                                                        reinterpret_cast<const unsigned char*>(kValues.data()) + 100));
    // Loading keeps a NaN as it is, so the queries themselves have to cope with it.
    EXPECT_TRUE(std::isnan(*kHeights.GetHeight().GetData(1, 1)));
    const CMath_Vector3 kOrigins[] = {
        {2.5f, 10.0f, 2.5f}, {fNaN, 1.0f, 3.0f}, {-20.0f, 5.0f, fInf}, {4.0f, 4.0f, 4.0f}};
    const CMath_Vector3 kDirections[] = {
        {0.0f, -1.0f, 0.0f}, {1.0f, -0.2f, 1.0f}, {fNaN, -1.0f, 0.0f}, {fInf, 0.0f, -fInf}, {0.0f, 0.0f, 0.0f}};
    for (const CMath_Vector3& O : kOrigins)
    {
        SInfo kInfo;
        EXPECT_EQ(kHeights.GetHeightAtPosition(O, &kInfo), Res_Ok);
        for (const CMath_Vector3& D : kDirections)
        {
            // A new record for each ray: when Raycast refuses one, the checks see the initial
            // values and not the hit of the ray before.
            SInfo kRay;
            // The result may be either one. What counts is that the walk ends, also for a
            // direction of zero or NaN, and that the square is -1 or one of 0 to 3.
            kHeights.Raycast(O, D, &kRay);
            EXPECT_GE(kRay.iColumn, -1);
            EXPECT_LT(kRay.iColumn, 4);
            EXPECT_GE(kRay.iRow, -1);
            EXPECT_LT(kRay.iRow, 4);
        }
    }
}
