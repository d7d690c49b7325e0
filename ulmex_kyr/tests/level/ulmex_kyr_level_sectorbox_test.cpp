// The sector box: the roots' local boxes placed with their vector spaces
// give exactly the box of their eight placed corners, for turned, scaled
// and mirrored roots, and a root with values that are not finite adds only
// what its corners add.
#include "ulmex_kyr_test_level.h"

#include <cmath>
#include <random>

using namespace kyrtest;

namespace
{
CMath_AABB CornerBox(CKyr_Level::EntityNode* lpFirst)
{
    CMath_AABB kBox = *lpFirst->GetAABB();
    for (CKyr_Level::EntityNode* lpRoot = lpFirst; lpRoot; lpRoot = lpRoot->lpNext)
    {
        const CMath_VectorSpace& vs = *lpRoot->GetVectorSpace();
        kBox.IncludeOOBB(*lpRoot->GetAABB(), vs.kPosition, vs.kRight, vs.kUp, vs.kFront);
    }
    return kBox;
}

bool Same(const CMath_Vector3& a, const CMath_Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
} // namespace

TEST_F(LevelFixture, SectorBoxEqualsTheBoxOfThePlacedCorners)
{
    std::vector<SInstance> kInstances;
    for (int i = 0; i < 12; ++i)
        kInstances.push_back({Prop(), 5.0f + 3.0f * i, 20.0f, L"", L"", {}});
    ASSERT_EQ(Load(LevelText(kInstances)), Res_Ok);
    ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
    CKyr_Level::EntityNode* lpFirst = kLevel.GetSector(0, 0)->lpEntities;
    ASSERT_NE(lpFirst, nullptr);
    std::mt19937 kRandom(65);
    std::uniform_real_distribution<float> kValue(-40.0f, 40.0f);
    for (int iRound = 0; iRound < 50; ++iRound)
    {
        for (CKyr_Level::EntityNode* lpRoot = lpFirst; lpRoot; lpRoot = lpRoot->lpNext)
        {
            CMath_VectorSpace& vs = *lpRoot->GetVectorSpace();
            for (CMath_Vector3* v : {&vs.kPosition, &vs.kRight, &vs.kUp, &vs.kFront})
                *v = CMath_Vector3(kValue(kRandom), kValue(kRandom), kValue(kRandom)) * 0.1f;
            const CMath_Vector3 a(kValue(kRandom), kValue(kRandom), kValue(kRandom));
            const CMath_Vector3 b(kValue(kRandom), kValue(kRandom), kValue(kRandom));
            *lpRoot->GetAABB() = CMath_AABB(a, a);
            lpRoot->GetAABB()->IncludeVector(b);
        }
        ASSERT_EQ(kLevel.CalculateSectorAABB(0, 0), Res_Ok);
        const CMath_AABB kExpected = CornerBox(lpFirst);
        const CMath_AABB& kBox = kLevel.GetSector(0, 0)->kAABB;
        ASSERT_TRUE(Same(kBox.kMinimum, kExpected.kMinimum) && Same(kBox.kMaximum, kExpected.kMaximum)) << iRound;
    }
    // An infinite axis: the corners decide, as before.
    lpFirst->GetVectorSpace()->kRight = CMath_Vector3(INFINITY, 0.0f, NAN);
    ASSERT_EQ(kLevel.CalculateSectorAABB(0, 0), Res_Ok);
    const CMath_AABB kExpected = CornerBox(lpFirst);
    const CMath_AABB& kBox = kLevel.GetSector(0, 0)->kAABB;
    EXPECT_TRUE(Same(kBox.kMinimum, kExpected.kMinimum) && Same(kBox.kMaximum, kExpected.kMaximum));
}
