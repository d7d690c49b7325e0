// The sector box: the roots' local boxes placed with their vector spaces
// give exactly the box of their eight placed corners, for turned, scaled
// and mirrored roots, and a root with values that are not finite adds only
// what its corners add. The roots' own boxes after activation equal a
// fresh calculation of their whole trees.
#include "ulmex_kyr_test_creatures.h"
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

// A composite of two top entities, each with a crate and a moved child
// entity with a crate of its own, written to the temporary folder.
std::wstring TwoTopComposite()
{
    CCreatureGraph g;
    const unsigned long r = g.Node(L"Scene Root");
    for (int t = 0; t < 2; ++t)
    {
        const unsigned long e = g.Node(L"Entity", {{0, r}});
        g.Text(e, L"nodename", t ? L"second" : L"first").Float(e, L"vs_position_x", 2.0f * t);
        g.Float(e, L"vs_right_x", 1).Float(e, L"vs_up_y", 1).Float(e, L"vs_front_z", 1);
        g.Text(g.Node(L"Mesh", {{0, e}}), L"modelfile", L"models\\crate.model");
        const unsigned long c = g.Node(L"Entity", {{0, e}});
        g.Float(c, L"vs_position_y", 3.0f + t).Float(c, L"vs_right_x", 1).Float(c, L"vs_up_y", 1);
        g.Float(c, L"vs_front_z", 1);
        g.Text(g.Node(L"Mesh", {{0, c}}), L"modelfile", L"models\\crate.model");
    }
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    const std::wstring kFile = std::wstring(szFolder) + L"level_two_tops.entity";
    CCreatureFile::SaveText(kFile, g.Written(L""));
    return kFile;
}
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

// Activation takes the first top node's box from the build; it must be the
// box a calculation of the whole tree gives.
TEST_F(LevelFixture, RootBoxesAfterActivationEqualAFreshCalculation)
{
    std::vector<SInstance> kInstances;
    int i = 0;
    const std::wstring kTwoTops = TwoTopComposite();
    for (const std::wstring& kComposite :
         {std::wstring(Prop()), std::wstring(Gem()), std::wstring(AllComponents()), kTwoTops})
        kInstances.push_back({kComposite, 5.0f + 9.0f * i++, 20.0f, L"", L"", {}});
    ASSERT_EQ(Load(LevelText(kInstances)), Res_Ok);
    ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
    int iRoots = 0;
    for (CKyr_Level::EntityNode* lpRoot = kLevel.GetSector(0, 0)->lpEntities; lpRoot; lpRoot = lpRoot->lpNext, ++iRoots)
    {
        std::vector<CMath_AABB> kBuilt = {*lpRoot->GetAABB()};
        for (CKyr_Level::EntityNode* lpTop = lpRoot->lpEntities; lpTop; lpTop = lpTop->lpNext)
            kBuilt.push_back(*lpTop->GetAABB());
        ASSERT_EQ(lpRoot->CalculateAABB(), Res_Ok);
        EXPECT_TRUE(Same(kBuilt[0].kMinimum, lpRoot->GetAABB()->kMinimum) &&
                    Same(kBuilt[0].kMaximum, lpRoot->GetAABB()->kMaximum))
            << iRoots;
        size_t t = 1;
        for (CKyr_Level::EntityNode* lpTop = lpRoot->lpEntities; lpTop; lpTop = lpTop->lpNext, ++t)
            EXPECT_TRUE(Same(kBuilt[t].kMinimum, lpTop->GetAABB()->kMinimum) &&
                        Same(kBuilt[t].kMaximum, lpTop->GetAABB()->kMaximum))
                << iRoots << " top " << t;
    }
    EXPECT_EQ(iRoots, 4);
    DeleteFileW(kTwoTops.c_str());
}
