// Entity and mesh animation: channels bound by name, the position and the
// three orientation forms, the axis blend over several updates, and the
// mesh's scale and opacity clamps.
#include "ulmex_test_entities.h"
#include "ulmex_test_graphs.h"

#include "core_animation_system.h"

#include <string>
#include <utility>

using namespace entity_test;

namespace
{
typedef std::pair<const wchar_t*, float> SChannel;

// One group per node: its float channels, each with one key at time 0 (a
// constant), and its vector channels (x, y, z, 1).
struct SGroup
{
    const wchar_t* lpName;
    std::vector<SChannel> kFloats;
    std::vector<std::pair<const wchar_t*, CMath_Vector3>> kVectors;
};

std::wstring AnimationText(const std::vector<SGroup>& kGroups)
{
    std::wstring k = L"{\r\n\tsetlength: 2.000000\r\n";
    auto Line = [&k](const wchar_t* lpTitle, const wchar_t* lpType, const std::wstring& kKey) {
        k += L"\t\taddline:\r\n\t\t{\r\n\t\t\taddtitle: " + std::wstring(lpTitle) +
             L"\r\n\t\t\taddskin: -1\r\n\t\t\taddflags: 0\r\n\t\t\taddcontrollertype: " + lpType +
             L"\r\n\t\t\taddchannel:\r\n\t\t\t{\r\n\t\t\t\taddnode: " + kKey + L"\r\n\t\t\t}\r\n\t\t}\r\n";
    };
    for (const SGroup& g : kGroups)
    {
        k += L"\taddgroup:\r\n\t{\r\n\t\taddtitle: " + std::wstring(g.lpName) +
             L"\r\n\t\tadddescription: \r\n\t\taddtype: NODE\r\n\t\taddicon: -1\r\n\t\taddskin: -1\r\n\t\taddflags: 0\r\n";
        for (const SChannel& c : g.kFloats)
            Line(c.first, L"float_tcb", L"0.000000 0.000000 0.000000 0.000000 " + std::to_wstring(c.second));
        for (const auto& v : g.kVectors)
            Line(v.first, L"float_linear4",
                 L"0.000000 " + std::to_wstring(v.second.x) + L" " + std::to_wstring(v.second.y) + L" " +
                     std::to_wstring(v.second.z) + L" 1.000000");
        k += L"\t}\r\n";
    }
    return k + L"}\r\n";
}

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
    void Load(const std::vector<SGroup>& kGroups)
    {
        std::vector<unsigned char> kBytes = {0xFF, 0xFE}; // UTF-16 with its mark, as our writers make it
        for (unsigned char c : CTestFiles::Units(AnimationText(kGroups)))
            kBytes.push_back(c);
        std::wstring kPath = kFiles.WithBytes(L"entity.animation", kBytes);
        ASSERT_EQ(kSystem.CreateResource(hSet, kPath.c_str(), 0, 0), Res_Ok);
        ASSERT_TRUE(hSet.IsValid());
    }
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
    Load({{L"node", {}, {{L"vs_right", CMath_Vector3(0, 0, 2)}, {L"vs_up", CMath_Vector3(0, 3, 0)}, {L"vs_front", CMath_Vector3(7, 7, 7)}}},
          {L"mesh", {{L"scale", 2}}, {}}});
    TNode<EM::CEM_Entity_Mesh>* lpMesh = lpEntity->AddMeshComponent();
    lpMesh->SetName(L"mesh");
    lpMesh->hAnimationSet = hSet;
    Give(lpEntity);
    lpEntity->UpdateAnimations(0.0f);
    EXPECT_TRUE(Near(lpEntity->vsLocal.kRight, CMath_Vector3(0, 0, 1)));
    EXPECT_TRUE(Near(lpEntity->vsLocal.kUp, CMath_Vector3(0, 1, 0)));
    EXPECT_TRUE(Near(lpMesh->vScale, CMath_Vector3(2, 2, 2)));

    // Without a name the entity binds nothing, its mesh still does.
    lpEntity->SetName(nullptr);
    lpEntity->vsLocal.Reset();
    lpMesh->vScale = CMath_Vector3(1, 1, 1);
    lpEntity->LinkAnimations();
    lpEntity->UpdateAnimations(0.0f);
    EXPECT_TRUE(Near(lpEntity->vsLocal.kRight, CMath_Vector3(1, 0, 0)));
    EXPECT_TRUE(Near(lpMesh->vScale, CMath_Vector3(2, 2, 2)));

    // Without a set the transform stays, the mesh is still updated.
    lpEntity->SetName(L"node");
    lpEntity->hAnimationSet.Destroy();
    lpEntity->LinkAnimations();
    lpMesh->vScale = CMath_Vector3(1, 1, 1);
    lpEntity->UpdateAnimations(0.0f);
    EXPECT_TRUE(Near(lpEntity->vsLocal.kRight, CMath_Vector3(1, 0, 0)));
    EXPECT_TRUE(Near(lpMesh->vScale, CMath_Vector3(2, 2, 2)));
}

TEST_F(EntityAnimation, MeshScaleAndOpacityClamps)
{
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
            lpMesh->vScale = CMath_Vector3(5, 5, 5);
            lpMesh->fOpacity = 0.5f;
            lpMesh->UpdateAnimations(0.0f);
            EXPECT_TRUE(Near(lpMesh->vScale, c.vScale)) << c.lpName[0];
            EXPECT_EQ(lpMesh->fOpacity, c.fOpacity);
        }
    }
}
