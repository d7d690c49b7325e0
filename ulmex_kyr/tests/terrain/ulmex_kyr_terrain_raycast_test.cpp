// The ray walk against brute force: over a random 16 x 16 grid, 2,000
// seeded rays from on and off the map must find what testing the triangles
// of every square with the same one-sided test finds: the nearest distance,
// its square and its normal (ties on a shared edge may take either square).
#include "ulmex_kyr_terrain_heights.h"

#include "core_math_system.h"
#include "ulmex_kyr_test_terrain.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace
{
typedef CKyr_TerrainHeights::SRaycastInfo SInfo;

struct SHit
{
    float t;
    int iColumn, iRow;
    CMath_Vector3 kNormal;
};

// Every square of the grid with the same one-sided test, triangle A before
// B as the walk tests them; the squares' hits, nearest first.
std::vector<SHit> BruteForce(const CKyr_TerrainHeights& kHeights, float s, const CMath_Vector3& O,
                             const CMath_Vector3& D)
{
    const TMatrix<float>& h = kHeights.GetHeight();
    auto P = [&](int x, int z) { return CMath_Vector3(x * s, *h.GetData(x, z), z * s); };
    std::vector<SHit> kHits;
    for (int z = 0; z + 1 < static_cast<int>(h.GetHeight()); ++z)
        for (int x = 0; x + 1 < static_cast<int>(h.GetWidth()); ++x)
        {
            const CMath_Vector3 kTriangles[2][3] = {{P(x, z + 1), P(x, z), P(x + 1, z)},
                                                    {P(x, z + 1), P(x + 1, z), P(x + 1, z + 1)}};
            for (const auto& T : kTriangles)
            {
                const float t = CMath_System::DistanceToTriangle(O, D, T[0], T[1], T[2]);
                if (t > 0.0f)
                {
                    kHits.push_back({t, x, z, Normalize(CrossProduct(T[2] - T[0], T[1] - T[0]))});
                    break;
                }
            }
        }
    std::sort(kHits.begin(), kHits.end(), [](const SHit& a, const SHit& b) { return a.t < b.t; });
    return kHits;
}
} // namespace

TEST(TerrainRaycast, WalkFindsWhatEveryTriangleFinds)
{
    const int iSize = 16;
    const float s = 1.5f;
    CKyr_WorldInitData kData;
    terraintest::MakeMap(kData, iSize, iSize, s);
    std::mt19937 kRandom(5702);
    std::uniform_real_distribution<float> kHeight(-3.0f, 3.0f);
    std::vector<float> kValues;
    for (int i = 0; i < (iSize + 1) * (iSize + 1); ++i)
        kValues.push_back(kHeight(kRandom));
    CKyr_TerrainHeights kHeights;
    terraintest::Fill(kHeights, kData, kValues);

    const float fExtent = iSize * s;
    std::uniform_real_distribution<float> kAcross(-0.3f * fExtent, 1.3f * fExtent), kUp(-5.0f, 12.0f),
        kUnit(-1.0f, 1.0f);
    int iHits = 0, iFromOff = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const CMath_Vector3 O(kAcross(kRandom), kUp(kRandom), kAcross(kRandom));
        // Mostly downward, some level and some rising rays.
        const CMath_Vector3 D(kUnit(kRandom), kUnit(kRandom) - 0.4f, kUnit(kRandom));
        SInfo kInfo;
        const Result kResult = kHeights.Raycast(O, D, &kInfo);
        const std::vector<SHit> kHits = BruteForce(kHeights, s, O, D);
        const bool bOff = O.x < 0.0f || O.z < 0.0f || O.x > fExtent || O.z > fExtent;
        iFromOff += bOff ? 1 : 0;
        if (kHits.empty())
        {
            EXPECT_NE(kResult == Res_Ok ? kInfo.iType : 0, SInfo::Type_Ground) << "ray " << i;
            continue;
        }
        ++iHits;
        ASSERT_EQ(kResult, Res_Ok) << "ray " << i;
        ASSERT_EQ(kInfo.iType, SInfo::Type_Ground) << "ray " << i;
        EXPECT_NEAR(kInfo.fDistance, kHits[0].t, 1e-4f) << "ray " << i;
        bool bMatched = false;
        for (const SHit& k : kHits)
            if (k.t - kHits[0].t <= 1e-4f && k.iColumn == kInfo.iColumn && k.iRow == kInfo.iRow &&
                k.kNormal == kInfo.kNormal)
                bMatched = true;
        EXPECT_TRUE(bMatched) << "ray " << i << ": square (" << kInfo.iColumn << ", " << kInfo.iRow << ") against ("
                              << kHits[0].iColumn << ", " << kHits[0].iRow << ")";
    }
    // The rays cover both kinds of start and find ground often enough.
    EXPECT_GT(iHits, 400);
    EXPECT_GT(iFromOff, 400);
}
