// Entity drawing: meshes queued in the sort renderer with their layer and
// opacity pointer, or drawn at once (recorded through the scene's render
// callback) with the skin and pre-matrix rules.
#include "ulmex_test_entities.h"

using namespace entity_test;

namespace
{
typedef CEngine_SortRenderer SR;

class EntityRender : public ::testing::Test
{
protected:
    CModelReader kModels;
    EM::CEM_Industry kIndustry;
    SR kSorter;
    CGraphics_Camera kCamera;
    SSceneRenderData kScene;
    CDrawRecorder kRecorder;
    TNode<EM::CEM_Entity>* lpRoot = nullptr;
    CMath_Vector3 vReference{0, 0, 0};

    void SetUp() override
    {
        LookDownZ(kCamera);
        kScene.lpCamera = &kCamera;
        kRecorder.Attach(kScene);
        kIndustry.SetSortRenderer(&kSorter);
        lpRoot = kIndustry.kEntities.GetObjectW();
        lpRoot->lpIndustry = &kIndustry;
    }
    void TearDown() override
    {
        kSorter.ClearAllLayers(3);
        kIndustry.kEntities.AddObject(lpRoot);
    }
    TNode<EM::CEM_Entity_Mesh>* AddMesh(EM::CEM_Entity* lpEntity, const wchar_t* lpModel)
    {
        TNode<EM::CEM_Entity_Mesh>* lpMesh = lpEntity->AddMeshComponent();
        if (lpModel)
            kModels.CreateResource(lpMesh->hModel, lpModel, 0, 3);
        return lpMesh;
    }
    TNode<EM::CEM_Entity>* AddChild(EM::CEM_Entity* lpParent, const CMath_Vector3& vAt)
    {
        TNode<EM::CEM_Entity>* lpChild = lpParent->AddEntityComponent();
        lpChild->vsLocal.kPosition = vAt;
        return lpChild;
    }
    // Every queued draw of a layer, in list order, frame lists then cached.
    std::vector<SR::CRenderObject*> Queued(DWORD dwLayer)
    {
        std::vector<SR::CRenderObject*> kDraws;
        for (SR::CRenderLayer::SBucket& kBucket : kSorter.GetLayer(dwLayer)->aBuckets)
        {
            for (SR::RenderNode* p = kBucket.lpFrame; p; p = p->lpNext)
                kDraws.push_back(p);
            for (SR::RenderNode* p = kBucket.lpCached; p; p = p->lpNext)
                kDraws.push_back(p);
        }
        return kDraws;
    }
    static CMath_Vector3 Translation(const CMath_Matrix4x4& m) { return CMath_Vector3(m.f[12], m.f[13], m.f[14]); }
};
} // namespace

TEST_F(EntityRender, SortedDrawingQueuesWithLayerAndAreaFade)
{
    SceneSetSorting(&kScene, 1);
    lpRoot->vsLocal.kPosition = CMath_Vector3(0, 0, 4);
    TNode<EM::CEM_Entity_Mesh>* lpRootMesh = AddMesh(lpRoot, nullptr); // queued even before its model loads
    TNode<EM::CEM_Entity_Area>* lpArea = lpRoot->AddAreaComponent();
    TNode<EM::CEM_Entity>* lpChild = AddChild(lpRoot, CMath_Vector3(0, 0, 20));
    TNode<EM::CEM_Entity_Mesh>* lpChildMesh = AddMesh(lpChild, kBoxModel);
    TNode<EM::CEM_Entity>* lpGrandchild = AddChild(lpChild, CMath_Vector3(0, 0, 1));
    AddMesh(lpGrandchild, kBoxModel);

    float fGiven = 0.25f;
    CMath_Matrix4x4 mParent = MatrixTranslate(0, 1, 0);
    ASSERT_EQ(lpRoot->Render(&mParent, &kScene, SR::Draw_Dynamic, &fGiven, 0xFFFFFFFF, nullptr, 0, vReference), Res_Ok);
    // Layer 0xFFFFFFFF queues in layer 0, at every level.
    std::vector<SR::CRenderObject*> kDraws = Queued(0);
    ASSERT_EQ(kDraws.size(), 3u);
    EXPECT_TRUE(Queued(1).empty());
    // Buckets by the distance from the camera to each entity's own position.
    EXPECT_EQ(kDraws[0]->lpMesh, lpGrandchild->lpMeshes); // 1 unit: bucket 0
    EXPECT_EQ(kDraws[1]->lpMesh, lpRootMesh);              // 4 units: bucket 1
    EXPECT_EQ(kDraws[2]->lpMesh, lpChildMesh);             // 20 units: bucket 6
    // The area's fade is the opacity of the entity's meshes whatever was
    // given, and the child's; the grandchild's parent has no area: none.
    EXPECT_EQ(kDraws[1]->lpOpacity, &lpArea->fFade);
    EXPECT_EQ(kDraws[2]->lpOpacity, &lpArea->fFade);
    EXPECT_EQ(kDraws[0]->lpOpacity, nullptr);
    // Placement: the entity's local space under the parent matrix.
    EXPECT_TRUE(Near(Translation(kDraws[1]->mWorld), CMath_Vector3(0, 1, 4)));
    EXPECT_TRUE(Near(Translation(kDraws[2]->mParent), CMath_Vector3(0, 1, 4)));
    EXPECT_TRUE(Near(Translation(kDraws[0]->mWorld), CMath_Vector3(0, 1, 25)));
    EXPECT_EQ(kDraws[2]->dwFlags, SR::Draw_Dynamic);
    EXPECT_TRUE(kRecorder.kDraws.empty());

    // Another layer; an override pointer turns sorting off.
    kSorter.ClearAllLayers(3);
    lpRoot->Render(&mParent, &kScene, SR::Draw_Dynamic, nullptr, 2, nullptr, 0, vReference);
    EXPECT_EQ(Queued(2).size(), 3u);
    kSorter.ClearAllLayers(3);
    SceneSetOverride(&kScene, this);
    lpRoot->Render(&mParent, &kScene, SR::Draw_Dynamic, nullptr, 0, nullptr, 0, vReference);
    EXPECT_TRUE(Queued(0).empty());
    EXPECT_EQ(kRecorder.kDraws.size(), 2u); // the loaded ones, drawn at once
    SceneSetOverride(&kScene, nullptr);
    // Without a sort renderer nothing is drawn.
    kIndustry.SetSortRenderer(nullptr);
    kRecorder.kDraws.clear();
    lpRoot->Render(&mParent, &kScene, SR::Draw_Dynamic, nullptr, 0, nullptr, 0, vReference);
    EXPECT_TRUE(kRecorder.kDraws.empty());
}

TEST_F(EntityRender, ImmediateDrawingAndTheSkinSwitch)
{
    SceneSetSorting(&kScene, 0);
    lpRoot->vsLocal.kPosition = CMath_Vector3(1, 2, 3);
    TNode<EM::CEM_Entity_Mesh>* lpRootMesh = AddMesh(lpRoot, kBoxModel);
    TNode<EM::CEM_Entity>* lpChild = AddChild(lpRoot, CMath_Vector3(0, 0, 5));
    TNode<EM::CEM_Entity_Mesh>* lpSkin = AddMesh(lpChild, kSphereModel);
    lpSkin->bSkinned = 1;
    CMath_Matrix4x4 mParent = MatrixTranslate(10, 0, 0);

    // Skin switch 1: the subtree holds a loaded skin, so the root's mesh is
    // drawn with the identity; the root drew at once, so the child gets 0.
    ASSERT_EQ(lpRoot->Render(&mParent, &kScene, 0, nullptr, 0, nullptr, 1, vReference), Res_Ok);
    ASSERT_EQ(kRecorder.kDraws.size(), 2u);
    EXPECT_EQ(kRecorder.kDraws[0].lpModel, static_cast<CGraphics_Model*>(lpRootMesh->hModel));
    EXPECT_EQ(kRecorder.kDraws[0].kModelMatrix, MatrixIdentity());
    EXPECT_TRUE(Near(Translation(kRecorder.kDraws[1].kModelMatrix), CMath_Vector3(11, 2, 8)));
    EXPECT_EQ(kRecorder.kDraws[0].dwMaskLength, 6u);
    EXPECT_EQ(kRecorder.kDraws[0].lpMask, lpRootMesh->bMaterialVisible);
    EXPECT_TRUE(Near(kRecorder.kDraws[0].kVectorSpace.kPosition, CMath_Vector3(1, 2, 3)));

    // Switch 0: T * W at the root.
    kRecorder.kDraws.clear();
    lpRoot->Render(&mParent, &kScene, 0, nullptr, 0, nullptr, 0, vReference);
    EXPECT_TRUE(Near(Translation(kRecorder.kDraws[0].kModelMatrix), CMath_Vector3(11, 2, 3)));
    // A pre-matrix comes first: P * T * W.
    kRecorder.kDraws.clear();
    CMath_Matrix4x4 mPre = MatrixScale(2.0f);
    lpRoot->Render(&mParent, &kScene, 0, nullptr, 0, &mPre, 0, vReference);
    CMath_Matrix4x4 mExpected = mPre * MatrixTranslate(1, 2, 3) * mParent;
    EXPECT_EQ(kRecorder.kDraws[0].kModelMatrix, mExpected);

    // A root without a mesh of its own hands the switch on: the child finds
    // its own skin and draws with the identity.
    kRecorder.kDraws.clear();
    lpRoot->lpMeshes = nullptr;
    kIndustry.kMeshes.AddObject(lpRootMesh);
    lpRoot->Render(&mParent, &kScene, 0, nullptr, 0, nullptr, 1, vReference);
    ASSERT_EQ(kRecorder.kDraws.size(), 1u);
    EXPECT_EQ(kRecorder.kDraws[0].kModelMatrix, MatrixIdentity());
    // An unloaded mesh is skipped and does not count as drawn.
    kRecorder.kDraws.clear();
    AddMesh(lpRoot, nullptr);
    lpRoot->Render(&mParent, &kScene, 0, nullptr, 0, nullptr, 1, vReference);
    ASSERT_EQ(kRecorder.kDraws.size(), 1u);
    EXPECT_EQ(kRecorder.kDraws[0].kModelMatrix, MatrixIdentity());
}
