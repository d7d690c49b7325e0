// Entity and mesh animation: channels bound by name, the position and the
// three orientation forms, the axis blend over several updates, and the
// mesh's scale and opacity clamps.
#include "ulmex_test_animations.h"
#include "ulmex_test_entities.h"
#include "ulmex_test_graphs.h"

#include "core_animation_system.h"

#include <string>
#include <utility>

using namespace entity_test;

namespace
{
// Each test gets a fresh fixture object, and with it a fresh pool, animation system and set. The
// entity is borrowed from the pool in SetUp and handed back in TearDown, so a test must not return
// it itself.
class EntityAnimation : public ::testing::Test
{
protected:
    CTestFiles kFiles;
    CEngine_Animation_System kSystem;
    CEngine_AnimationSetRef hSet;
    EM::CEM_Industry kIndustry;
    TNode<EM::CEM_Entity>* lpEntity = nullptr;

    void SetUp() override
    {
        lpEntity = kIndustry.kEntities.GetObjectW();
        lpEntity->lpIndustry = &kIndustry;
        lpEntity->SetName(L"node");
    }
    void TearDown() override
    {
        kIndustry.kEntities.AddObject(lpEntity);
        hSet.Destroy();
    }
    // ASSERT_TRUE in a void helper returns from the helper only. After a failed load the test is
    // marked as failed but its body still runs on.
    void Load(const std::vector<SGroup>& kGroups)
    {
        ASSERT_TRUE(LoadAnimationSet(kFiles, kSystem, hSet, kGroups));
    }
    // The set must be on the node before LinkAnimations runs, and the link goes by the name the
    // node has at that moment. A test that renames the node has to call this again.
    template <class T> void Give(T* lpNode)
    {
        lpNode->hAnimationSet = hSet;
        lpNode->LinkAnimations();
    }
};
} // namespace

TEST_F(EntityAnimation, PositionNeedsAllThreeChannelsOrTheVector)
{
    Load({{L"node", {{L"position_x", 1}, {L"position_y", 2}, {L"position_z", 3}}, {}},
          {L"pair", {{L"position_x", 1}, {L"position_y", 2}}, {}},
          {L"vec", {}, {{L"position", CMath_Vector3(4, 5, 6)}}}});
    Give(lpEntity);
    lpEntity->UpdateAnimations(0.5f);
    EXPECT_TRUE(Near(lpEntity->vsLocal.kPosition, CMath_Vector3(1, 2, 3)));

    // No channel holds 9, so a position still at (9, 9, 9) shows that nothing was written. That is
    // expected for "pair", which lacks position_z, while "vec" replaces it through its single
    // vector.
    const CMath_Vector3 vAt(9, 9, 9);
    for (const wchar_t* lpName : {L"pair", L"vec"})
    {
        lpEntity->SetName(lpName);
        lpEntity->vsLocal.kPosition = vAt;
        Give(lpEntity);
        lpEntity->UpdateAnimations(0.5f);
        EXPECT_TRUE(Near(lpEntity->vsLocal.kPosition, lpName[0] == L'p' ? vAt : CMath_Vector3(4, 5, 6)));
    }
}

TEST_F(EntityAnimation, AnglesResetTheOrientationEachUpdate)
{
    Load({{L"node", {{L"rotation_y", 90}}, {}}});
    Give(lpEntity);
    // The second pass is the real check: if the turn were added to the last result, it would stand
    // at 180 degrees and the right axis would differ.
    for (int i = 0; i < 2; ++i)
    {
        lpEntity->UpdateAnimations(0.0f);
        CMath_Matrix4x4 m = MatrixAxisRotate(CMath_Vector3(0, 1, 0), 90 * 0.017453292f);
        EXPECT_TRUE(Near(lpEntity->vsLocal.kRight, PushInMatrix(CMath_Vector3(1, 0, 0), m))) << i;
        EXPECT_TRUE(Near(lpEntity->vsLocal.kUp, CMath_Vector3(0, 1, 0)));
    }
}

TEST_F(EntityAnimation, AxesSnapWhenResetThenBlend)
{
    // There is no vs_front channel here. The expected front is the cross product of right (0, 1,
    // 0) and up (-1, 0, 0), which is (0, 0, 1).
    Load({{L"node",
           {{L"vs_right_x", 0}, {L"vs_right_y", 1}, {L"vs_right_z", 0}, {L"vs_up_x", -1}, {L"vs_up_y", 0},
            {L"vs_up_z", 0}},
           {}}});
    Give(lpEntity);
    ASSERT_EQ(lpEntity->GetResetAnimation(), 1);
    lpEntity->UpdateAnimations(0.0f);
    EXPECT_TRUE(Near(lpEntity->vsLocal.kRight, CMath_Vector3(0, 1, 0)));
    EXPECT_TRUE(Near(lpEntity->vsLocal.kFront, CMath_Vector3(0, 0, 1)));
    EXPECT_EQ(lpEntity->GetResetAnimation(), 0);

    // From the identity again: 0.8 old + 0.2 new, normalised, three times.
    lpEntity->vsLocal.ResetOrientation();
    // The first step gives 0.8 * (1, 0, 0) + 0.2 * (0, 1, 0) = (0.8, 0.2, 0), whose length is
    // 0.824621, hence (0.970143, 0.242536, 0). Each later step starts from the previous result.
    // The reset flag is 0 by now, otherwise the axes would snap again.
    const CMath_Vector3 kRight[3] = {{0.970143f, 0.242536f, 0}, {0.891666f, 0.452694f, 0}, {0.785419f, 0.618964f, 0}};
    for (int i = 0; i < 3; ++i)
    {
        lpEntity->UpdateAnimations(0.0f);
        EXPECT_TRUE(Near(lpEntity->vsLocal.kRight, kRight[i])) << i;
        EXPECT_TRUE(Near(lpEntity->vsLocal.kUp, CMath_Vector3(-kRight[i].y, kRight[i].x, 0))) << i;
        EXPECT_TRUE(Near(lpEntity->vsLocal.kFront, CMath_Vector3(0, 0, 1))) << i;
    }
}

TEST_F(EntityAnimation, AxisVectorsAndUnnamedOrUnanimatedNodes)
{
    // The lengths 2 and 3 are deliberate: right and up must come out with length 1.
    Load({{L"node", {}, {{L"vs_right", CMath_Vector3(0, 0, 2)}, {L"vs_up", CMath_Vector3(0, 3, 0)}, {L"vs_front", CMath_Vector3(7, 7, 7)}}},
          {L"mesh", {{L"scale", 2}}, {}}});
    TNode<EM::CEM_Entity_Mesh>* lpMesh = lpEntity->AddMeshComponent();
    lpMesh->SetName(L"mesh");
    // The mesh only receives its set here. Linking and updating reach it through the calls on its
    // parent entity.
    lpMesh->hAnimationSet = hSet;
    Give(lpEntity);
    lpEntity->UpdateAnimations(0.0f);
    EXPECT_TRUE(Near(lpEntity->vsLocal.kRight, CMath_Vector3(0, 0, 1)));
    EXPECT_TRUE(Near(lpEntity->vsLocal.kUp, CMath_Vector3(0, 1, 0)));
    EXPECT_TRUE(Near(lpMesh->vScale, CMath_Vector3(2, 2, 2)));

    // Without a name the entity binds nothing, its mesh still does.
    lpEntity->SetName(nullptr);
    // Right goes back to (1, 0, 0) and the scale to 1, values the set would change, so the checks
    // can tell a bound node from an unbound one.
    lpEntity->vsLocal.Reset();
    lpMesh->vScale = CMath_Vector3(1, 1, 1);
    lpEntity->LinkAnimations();
    lpEntity->UpdateAnimations(0.0f);
    EXPECT_TRUE(Near(lpEntity->vsLocal.kRight, CMath_Vector3(1, 0, 0)));
    EXPECT_TRUE(Near(lpMesh->vScale, CMath_Vector3(2, 2, 2)));

    // Without a set the transform stays, the mesh is still updated.
    lpEntity->SetName(L"node");
    // Only the entity's own handle is dropped; the mesh keeps its set.
    lpEntity->hAnimationSet.Destroy();
    lpEntity->LinkAnimations();
    lpMesh->vScale = CMath_Vector3(1, 1, 1);
    lpEntity->UpdateAnimations(0.0f);
    EXPECT_TRUE(Near(lpEntity->vsLocal.kRight, CMath_Vector3(1, 0, 0)));
    EXPECT_TRUE(Near(lpMesh->vScale, CMath_Vector3(2, 2, 2)));
}

TEST_F(EntityAnimation, MeshScaleAndOpacityClamps)
{
    // Scale is held to 0..10000 and opacity to 0..1. With "yonly" the missing x and z become 1
    // instead of keeping their old 5, unlike a position, which stays as it was when a channel is
    // missing.
    Load({{L"low", {{L"scale", -3}, {L"opacity", 1.5f}}, {}},
          {L"high", {{L"scale", 20000}, {L"opacity", -1}}, {}},
          {L"yonly", {{L"scale_y", 2}}, {}},
          {L"none", {{L"unrelated", 2}}, {}}});
    struct SCase
    {
        const wchar_t* lpName;
        CMath_Vector3 vScale;
        float fOpacity;
    } kCases[] = {{L"low", {0, 0, 0}, 1.0f},
                  {L"high", {10000, 10000, 10000}, 0.0f},
                  {L"yonly", {1, 2, 1}, 0.5f},
                  {L"none", {5, 5, 5}, 0.5f}};
    for (const SCase& c : kCases)
    {
        TNode<EM::CEM_Entity_Mesh>* lpMesh = lpEntity->AddMeshComponent();
        lpMesh->SetName(c.lpName);
        Give(lpMesh);
        for (int i = 0; i < 2; ++i)
        {
            // The start values go back in before both passes, so the second cannot pass on what
            // the first left behind. For "none" they are also the expected result.
            lpMesh->vScale = CMath_Vector3(5, 5, 5);
            lpMesh->fOpacity = 0.5f;
            lpMesh->UpdateAnimations(0.0f);
            EXPECT_TRUE(Near(lpMesh->vScale, c.vScale)) << c.lpName[0];
            EXPECT_EQ(lpMesh->fOpacity, c.fOpacity);
        }
    }
}
