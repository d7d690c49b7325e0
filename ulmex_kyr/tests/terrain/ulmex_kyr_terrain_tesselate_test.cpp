// One quad of a sector tessellation without a device: its corners and
// centre carry the fill's vertex values, its triangles are numbered from the
// first vertex appended and all wound as the fill winds them, the box grows
// and a tenth of the corners' height spread goes to the error sum.
#include "ulmex_kyr_terrain_sector.h"

#include "ulmex_kyr_test_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace layertest;

namespace
{
typedef CGraphics_Model::ModelVertex Vertex;

// The protected tessellation of a sector over a map of 2 x 2 sectors of 16
// squares; heights rise by 0.5 along x and 2 along z, with a bump at (19, 4).
struct STesselated : public CKyr_Sector
{
    SMap kMap{2, 2, 16, 3.0f};
    std::vector<Vertex> kVertices = std::vector<Vertex>(16);
    std::vector<unsigned short> kIndices = std::vector<unsigned short>(32);
    unsigned long dwVertices = 3, dwIndices = 5;
    float fError = 1.0f;

    STesselated()
    {
        SetWorldInitData(&kMap.kData);
        std::vector<float> kHeights(33 * 33);
        for (int z = 0; z <= 32; ++z)
            for (int x = 0; x <= 32; ++x)
                kHeights[z * 33 + x] = 0.5f * x + 2.0f * z + (x == 19 && z == 4 ? 7.0f : 0.0f);
        terraintest::Fill(kMap.kHeights, kMap.kData, kHeights);
        SetAABB(CMath_AABB(CMath_Vector3(3, 40, 3), CMath_Vector3(3, 40, 3)));
    }
    float H(int x, int z) const { return *kMap.kHeights.GetHeight().GetData(x, z); }
    const CMath_Vector3& N(int x, int z) const { return *kMap.kHeights.GetNormal().GetData(x, z); }
    void Quad(int k, int j, int iSize, int bCentre)
    {
        Tesselate(&kMap.kHeights.GetHeight(), &kMap.kHeights.GetNormal(), 16, 0, k, j, iSize, bCentre, kVertices.data(),
                  dwVertices, kIndices.data(), dwIndices, fError);
    }
};

void ExpectVertex(const Vertex& v, float k, float y, float j, const CMath_Vector3& n)
{
    EXPECT_FLOAT_EQ(v.kPosition.x, k);
    EXPECT_FLOAT_EQ(v.kPosition.y, y);
    EXPECT_FLOAT_EQ(v.kPosition.z, j);
    EXPECT_NEAR(v.kNormal.x, n.x, 1e-5f);
    EXPECT_NEAR(v.kNormal.y, n.y, 1e-5f);
    EXPECT_NEAR(v.kNormal.z, n.z, 1e-5f);
    EXPECT_FLOAT_EQ(v.fU, 8.0f * k / 16.0f);
    EXPECT_FLOAT_EQ(v.fV, 8.0f * j / 16.0f);
    EXPECT_FLOAT_EQ(v.kSecondUV.x, 1.0f / 128.0f + k / 16.0f * 126.0f / 128.0f);
    EXPECT_FLOAT_EQ(v.kSecondUV.y, 1.0f / 128.0f + j / 16.0f * 126.0f / 128.0f);
    EXPECT_FLOAT_EQ(v.kTangent.x, 1.0f);
    EXPECT_FLOAT_EQ(v.kSecond.z, 1.0f);
    EXPECT_FLOAT_EQ(v.fWeight, 0.0f);
}

// The upward component of a triangle's normal: positive for the fill's
// winding (its first triangle runs (k, j), (k + 1, j), (k, j + 1)).
float Winding(const std::vector<Vertex>& v, const unsigned short* i)
{
    const CMath_Vector3 &a = v[i[0]].kPosition, &b = v[i[1]].kPosition, &c = v[i[2]].kPosition;
    return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
}
} // namespace

TEST(TerrainTesselate, FourCornersGiveTwoTrianglesSplitAsTheFillSplits)
{
    STesselated t;
    t.Quad(2, 3, 2, 0);
    ASSERT_EQ(t.dwVertices, 7u);
    ASSERT_EQ(t.dwIndices, 11u);
    const int kCorners[4][2] = {{2, 3}, {4, 3}, {2, 5}, {4, 5}};
    for (int c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        const int k = kCorners[c][0], j = kCorners[c][1];
        ExpectVertex(t.kVertices[3 + c], static_cast<float>(k), t.H(16 + k, j), static_cast<float>(j), t.N(16 + k, j));
    }
    const unsigned short kExpected[6] = {3, 4, 5, 4, 6, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t.kIndices[5 + i], kExpected[i]) << i;
    EXPECT_GT(Winding(t.kVertices, &t.kIndices[5]), 0.0f);
    EXPECT_GT(Winding(t.kVertices, &t.kIndices[8]), 0.0f);
    // Corner heights 15, 16, 19, 20: a tenth of the spread added.
    EXPECT_FLOAT_EQ(t.fError, 1.5f);
    EXPECT_FLOAT_EQ(t.GetAABB().kMinimum.x, 2.0f);
    EXPECT_FLOAT_EQ(t.GetAABB().kMinimum.y, t.H(18, 3));
    EXPECT_FLOAT_EQ(t.GetAABB().kMaximum.y, 40.0f) << "the box only grows";
    EXPECT_FLOAT_EQ(t.GetAABB().kMaximum.z, 5.0f);
}

TEST(TerrainTesselate, CentreMakesFourTrianglesOnTheGridOrBetweenTheCorners)
{
    {
        STesselated t;
        t.Quad(2, 3, 2, 1); // the centre (3, 4) is grid point (19, 4): the bump
        ASSERT_EQ(t.dwVertices, 8u);
        ASSERT_EQ(t.dwIndices, 17u);
        ExpectVertex(t.kVertices[7], 3.0f, t.H(19, 4), 4.0f, t.N(19, 4));
        EXPECT_FLOAT_EQ(t.GetAABB().kMaximum.y, 40.0f);
        EXPECT_FLOAT_EQ(t.fError, 1.5f) << "the corners' spread only";
        const unsigned short kExpected[12] = {3, 4, 7, 4, 6, 7, 6, 5, 7, 5, 3, 7};
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(t.kIndices[5 + i], kExpected[i]) << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_GT(Winding(t.kVertices, &t.kIndices[5 + 3 * i]), 0.0f) << i;
    }
    {
        STesselated t;
        t.Quad(5, 6, 1, 1);
        ASSERT_EQ(t.dwVertices, 8u);
        const float fMean = 0.25f * (t.H(21, 6) + t.H(22, 6) + t.H(21, 7) + t.H(22, 7));
        CMath_Vector3 n = t.N(21, 6) + t.N(22, 6) + t.N(21, 7) + t.N(22, 7);
        n = n / std::sqrt(DotProduct(n, n));
        ExpectVertex(t.kVertices[7], 5.5f, fMean, 6.5f, n);
        EXPECT_FLOAT_EQ(t.fError, 1.0f + 0.1f * 2.5f);
    }
}

TEST(TerrainTesselate, QuadsAppendAfterEachOtherAndRefuseNoSize)
{
    STesselated t;
    t.Quad(0, 0, 1, 0);
    t.Quad(1, 0, 1, 1);
    EXPECT_EQ(t.dwVertices, 3u + 4u + 5u);
    EXPECT_EQ(t.dwIndices, 5u + 6u + 12u);
    EXPECT_EQ(t.kIndices[11], 7u) << "the second quad numbers from its own first vertex";
    EXPECT_FLOAT_EQ(t.fError, 1.0f + 0.25f + 0.25f);
    t.Quad(0, 0, 0, 1);
    EXPECT_EQ(t.dwVertices, 12u);
    EXPECT_EQ(t.dwIndices, 23u);
    STesselated u;
    u.SetWorldInitData(nullptr);
    u.Quad(0, 0, 1, 1);
    EXPECT_EQ(u.dwVertices, 3u);
    EXPECT_FLOAT_EQ(u.fError, 1.0f);
}
