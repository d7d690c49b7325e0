// The sort renderer's choices: buckets, grid cells, pass rules, clipping,
// fade-in, streaming requests and the layer file. Draws are recorded through
// the scene's render callback, which replaces the model renderer's drawing,
// so no device is needed.
#include "ulmex_test_entities.h"

#include "core_graphics_system.h"
#include "core_system_streamer.h"
#include "core_test_files.h"

#include <string>

using namespace entity_test;

namespace
{
typedef CEngine_SortRenderer SR;

// A graphics system that is never created: its resource managers exist, and
// Render with use-standard-vertex-buffer 0 needs no device.
class CUncreatedSystem : public CGraphics_System
{
public:
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result OnChangeDisplayMode() override { return Res_Ok; }
};

CGraphics_System& System()
{
    static CGraphics_System* lpSystem = new CUncreatedSystem;
    return *lpSystem;
}

class SortRendererTest : public ::testing::Test
{
protected:
    SClock kClock;
    CModelReader kModels;
    CModelReader kFreshModels; // loads at the current time, also a path kModels holds
    EM::CEM_Industry kIndustry;
    SR kRenderer;
    CGraphics_Camera kCamera;
    SSceneRenderData kScene;
    CDrawRecorder kRecorder;
    std::vector<TNode<EM::CEM_Entity_Mesh>*> kMeshes;

    void SetUp() override
    {
        SClock::dwNow = 100000;
        LookDownZ(kCamera);
        kScene.lpCamera = &kCamera;
        kRecorder.Attach(kScene);
    }
    void TearDown() override
    {
        kRenderer.ClearAllLayers(3);
        for (TNode<EM::CEM_Entity_Mesh>* lpMesh : kMeshes)
            kIndustry.kMeshes.AddObject(lpMesh);
    }
    // A mesh of a model loaded a long time before now (fully faded in).
    TNode<EM::CEM_Entity_Mesh>* Mesh(const wchar_t* lpModel = kBoxModel)
    {
        TNode<EM::CEM_Entity_Mesh>* lpMesh = kIndustry.kMeshes.GetObjectW();
        kMeshes.push_back(lpMesh);
        if (lpModel)
        {
            unsigned long dwNow = SClock::dwNow;
            SClock::dwNow -= 5000;
            kModels.CreateResource(lpMesh->hModel, lpModel, 0, 3);
            SClock::dwNow = dwNow;
        }
        return lpMesh;
    }
    SR::CRenderObject* Add(DWORD dwFlags, TNode<EM::CEM_Entity_Mesh>* lpMesh, const CMath_Vector3& vAt,
                           float fDistance = 10.0f, DWORD dwLayer = 0)
    {
        SR::CRenderObject kTemplate;
        kTemplate.lpMesh = lpMesh;
        kTemplate.vsObject.kPosition = vAt;
        return kRenderer.AddModelToLayer(dwFlags, dwLayer, fDistance, kTemplate);
    }
    // One frame: Begin, the visible set, one pass; the models drawn.
    std::vector<CGraphics_Model*> Pass(int bBackToFront, DWORD dwPassFlags, DWORD dwLayer = 0, int bNewFrame = 1)
    {
        kRecorder.kDraws.clear();
        if (bNewFrame)
        {
            kRenderer.Begin();
            kRenderer.CreatePVS(&kScene);
        }
        EXPECT_EQ(kRenderer.Render(&System(), &kScene, dwLayer, bBackToFront, dwPassFlags, 0), Res_Ok);
        std::vector<CGraphics_Model*> kModelsDrawn;
        for (const SDraw& k : kRecorder.kDraws)
            kModelsDrawn.push_back(k.lpModel);
        return kModelsDrawn;
    }
    static CGraphics_Model* Model(TNode<EM::CEM_Entity_Mesh>* lpMesh) { return lpMesh->hModel; }
};

int CountDraws(SR::RenderNode* lpList)
{
    int n = 0;
    for (; lpList; lpList = lpList->lpNext)
        ++n;
    return n;
}

std::vector<unsigned char> Wide(const std::wstring& kText)
{
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    std::vector<unsigned char> kUnits = CTestFiles::Units(kText);
    kBytes.insert(kBytes.end(), kUnits.begin(), kUnits.end());
    return kBytes;
}
} // namespace

TEST_F(SortRendererTest, DefaultLayersBucketsAndCells)
{
    ASSERT_EQ(kRenderer.GetNumLayers(), 3u);
    EXPECT_EQ(kRenderer.GetNamedLayerIndex(L"default"), 0u);
    EXPECT_EQ(kRenderer.GetNamedLayerIndex(L"alphastuff"), 1u);
    EXPECT_EQ(kRenderer.GetNamedLayerIndex(L"additionalalpha"), 2u);
    EXPECT_EQ(kRenderer.GetNamedLayerIndex(L"nothing"), 0xFFFFFFFFu);
    EXPECT_EQ(kRenderer.GetLayer(0)->dwFlags, 0u);
    EXPECT_EQ(kRenderer.GetLayer(1)->dwFlags, SR::Layer_BackToFront);

    const struct
    {
        float fDistance;
        DWORD dwBucket;
    } kBuckets[] = {{0.0f, 0}, {2.99f, 0}, {3.0f, 1}, {29.9f, 9}, {1000.0f, 9}, {-1.0f, 0}};
    TNode<EM::CEM_Entity_Mesh>* lpMesh = Mesh(nullptr);
    for (const auto& k : kBuckets)
    {
        EXPECT_EQ(kRenderer.GetBucket(k.fDistance), k.dwBucket) << k.fDistance;
        kRenderer.ClearAllLayers(3);
        ASSERT_NE(Add(SR::Draw_Dynamic, lpMesh, CMath_Vector3(0, 0, 0), k.fDistance), nullptr);
        EXPECT_EQ(CountDraws(kRenderer.GetLayer(0)->aBuckets[k.dwBucket].lpFrame), 1) << k.fDistance;
    }

    const struct
    {
        CMath_Vector3 vOrigin, vPoint;
        DWORD dwFine, dwCoarse;
    } kCells[] = {
        {{0, 0, 0}, {0, 0, 0}, 44, 12},          {{0, 0, 0}, {-12, 0, -12}, 44, 12},
        {{0, 0, 0}, {-12.01f, 0, 0}, 34, 12},   {{0, 0, 0}, {12, 5, 0}, 54, 12},
        {{0, 0, 0}, {0, 0, 24}, 45, 13},         {{0, 0, 0}, {-24.01f, 0, 0}, 34, 7},
        {{0, 0, 0}, {1000, 0, -1000}, 90, 20},   {{0, 0, 0}, {-1000, -50, 1000}, 9, 4},
        {{100, 0, -50}, {100, 0, -50}, 44, 12},  {{100, 0, -50}, {0, 0, 0}, 6, 3},
    };
    for (const auto& k : kCells)
    {
        kRenderer.SetOrigin(k.vOrigin);
        EXPECT_EQ(kRenderer.GetFineCell(k.vPoint), k.dwFine) << k.vPoint.x << " " << k.vPoint.z;
        EXPECT_EQ(kRenderer.GetCoarseCell(k.vPoint), k.dwCoarse) << k.vPoint.x << " " << k.vPoint.z;
    }
}

TEST_F(SortRendererTest, NewestFirstInEitherDirectionAndPassFlags)
{
    TNode<EM::CEM_Entity_Mesh>* lpBox = Mesh(kBoxModel);
    TNode<EM::CEM_Entity_Mesh>* lpSphere = Mesh(kSphereModel);
    Add(SR::Draw_Dynamic, lpBox, CMath_Vector3(0, 0, 10));
    Add(SR::Draw_Dynamic, lpSphere, CMath_Vector3(0, 0, 10));
    std::vector<CGraphics_Model*> kNewestFirst = {Model(lpSphere), Model(lpBox)};
    EXPECT_EQ(Pass(0, 3), kNewestFirst);
    EXPECT_EQ(Pass(1, 3), kNewestFirst);
    // Nearer buckets first front to back, farther first back to front.
    Add(SR::Draw_Dynamic, lpBox, CMath_Vector3(0, 0, 20), 20.0f);
    EXPECT_EQ(Pass(0, 3).back(), Model(lpBox));
    EXPECT_EQ(Pass(1, 3).front(), Model(lpBox));

    // Dynamic draws need pass bit 2; a draw with neither bit is never drawn;
    // shadow casters are left out while they are ignored.
    kRenderer.ClearAllLayers(3);
    Add(SR::Draw_Dynamic | SR::Draw_ShadowCaster, lpBox, CMath_Vector3(0, 0, 10));
    Add(0, lpSphere, CMath_Vector3(0, 0, 10));
    EXPECT_EQ(Pass(0, 1).size(), 0u);
    EXPECT_EQ(Pass(0, 2).size(), 1u);
    kRenderer.SetIgnoreShadowCasters(1);
    EXPECT_EQ(Pass(0, 3).size(), 0u);
    EXPECT_EQ(Pass(0, 2, 1).size(), 0u); // another layer holds nothing
    EXPECT_EQ(kRenderer.Render(&System(), &kScene, 3, 0, 3, 0), Res_Error);
    EXPECT_EQ(kRenderer.Render(nullptr, &kScene, 0, 0, 3, 0), Res_Error);
}

TEST_F(SortRendererTest, ClippingWithOneAndTwoCameras)
{
    TNode<EM::CEM_Entity_Mesh>* lpFront = Mesh(kBoxModel);
    TNode<EM::CEM_Entity_Mesh>* lpBehind = Mesh(kSphereModel);
    Add(SR::Draw_Cached, lpFront, CMath_Vector3(0, 0, 30));
    Add(SR::Draw_Cached, lpBehind, CMath_Vector3(0, 0, -30));
    EXPECT_EQ(kRenderer.GetNumCachedEntities(), 2u);
    EXPECT_EQ(Pass(0, 1), std::vector<CGraphics_Model*>{Model(lpFront)});
    EXPECT_EQ(kRenderer.GetNumVisibleClipBoxes(), 1u);
    EXPECT_EQ(kRenderer.GetNumTotalClipBoxes(), 1u);
    // A second camera looking back: a box must be seen by both.
    CGraphics_Camera kBack;
    LookDownZ(kBack, CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, -1));
    SceneSetSecondCamera(&kScene, &kBack);
    EXPECT_EQ(Pass(0, 1).size(), 0u);
    // Without clipping the draw seen by the camera is drawn all the same.
    kRenderer.SetClipping(0);
    EXPECT_EQ(Pass(0, 1), std::vector<CGraphics_Model*>{Model(lpFront)});
    kRenderer.SetClipping(1);
    SceneSetSecondCamera(&kScene, &kCamera);
    EXPECT_EQ(Pass(0, 1).size(), 1u);
    SceneSetSecondCamera(&kScene, nullptr);
    // The visible set of an earlier frame does not carry over.
    kRenderer.Begin();
    EXPECT_EQ(Pass(0, 1, 0, 0).size(), 0u);
}

TEST_F(SortRendererTest, CachedDrawAddedBeforeItsModelStaysOutOfTheGrids)
{
    TNode<EM::CEM_Entity_Mesh>* lpLate = Mesh(nullptr);
    Add(SR::Draw_Cached, lpLate, CMath_Vector3(0, 0, 30));
    for (DWORD i = 0; i < 100; ++i)
        EXPECT_EQ(kRenderer.GetFineBox(i)->aObjects.GetNumItems(), 0u);
    SClock::dwNow -= 5000;
    kModels.CreateResource(lpLate->hModel, kBoxModel, 0, 3);
    SClock::dwNow += 5000;
    EXPECT_EQ(Pass(0, 1).size(), 0u);
    kRenderer.SetClipping(0);
    EXPECT_EQ(Pass(0, 1).size(), 1u);
    // A rebuilt cache enters it.
    kRenderer.ClearAllLayers(1);
    kRenderer.SetClipping(1);
    Add(SR::Draw_Cached, lpLate, CMath_Vector3(0, 0, 30));
    EXPECT_EQ(kRenderer.GetFineBox(kRenderer.GetFineCell(CMath_Vector3(0, 0, 30)))->aObjects.GetNumItems(), 1u);
    EXPECT_EQ(Pass(0, 1).size(), 1u);
}

TEST_F(SortRendererTest, FadeInAndTheTwoDirections)
{
    TNode<EM::CEM_Entity_Mesh>* lpOld[3] = {Mesh(kBoxModel), Mesh(kBoxModel), Mesh(kSphereModel)};
    TNode<EM::CEM_Entity_Mesh>* lpNew = Mesh(nullptr);
    kFreshModels.CreateResource(lpNew->hModel, kSphereModel, 0, 3);
    lpNew->fOpacity = 0.8f;
    SClock::dwNow += 500;
    for (auto* lpMesh : lpOld)
        Add(SR::Draw_Dynamic, lpMesh, CMath_Vector3(0, 0, 10));
    Add(SR::Draw_Dynamic, lpNew, CMath_Vector3(0, 0, 10));

    // Half faded in: skipped front to back, drawn back to front at 0.5 x 0.8.
    EXPECT_EQ(Pass(0, 3).size(), 3u);
    std::vector<CGraphics_Model*> kBack = Pass(1, 3, 0, 0);
    ASSERT_EQ(kBack.size(), 1u);
    EXPECT_EQ(kBack[0], Model(lpNew));
    EXPECT_NEAR(kRecorder.kDraws[0].fAlpha, 0.4f, 1e-3f);
    EXPECT_EQ(Pass(1, 3, 0, 0).size(), 0u); // drawn once a frame
    EXPECT_EQ(kRenderer.GetNumRenderedModels(), 4u);
    EXPECT_EQ(kRenderer.GetNumProcessedModels(), 12u); // three passes of four

    // The opacity pointer and the scene factor multiply in; below 0.01 nothing.
    float fArea = 0.5f;
    kRenderer.ClearAllLayers(2);
    SR::CRenderObject kTemplate;
    kTemplate.lpMesh = lpNew;
    kTemplate.vsObject.kPosition = CMath_Vector3(0, 0, 10);
    kTemplate.lpOpacity = &fArea;
    kRenderer.AddModelToLayer(SR::Draw_Dynamic, 0, 10.0f, kTemplate);
    kScene.fReserved8 = 0.5f; // the scene's opacity factor
    ASSERT_EQ(Pass(1, 3).size(), 1u);
    EXPECT_NEAR(kRecorder.kDraws[0].fAlpha, 0.1f, 1e-3f);
    kRenderer.SetUseForceBlended(0);
    Pass(1, 3);
    EXPECT_NEAR(kRecorder.kDraws[0].fAlpha, 0.2f, 1e-3f);
    fArea = 0.01f;
    kRenderer.SetUseForceBlended(1);
    EXPECT_EQ(Pass(1, 3).size(), 0u);
    // After a second it is opaque: front to back draws it.
    kScene.fReserved8 = 1.0f;
    fArea = 1.0f;
    lpNew->fOpacity = 1.0f;
    SClock::dwNow += 600;
    EXPECT_EQ(Pass(0, 3).size(), 1u);
}

TEST_F(SortRendererTest, LoadStampAheadOfTheClockFadesInFromZero)
{
    // The streamer may stamp a model one tick after the frame read its clock:
    // that is no time at all, not a wrapped-around age of a fully faded model.
    TNode<EM::CEM_Entity_Mesh>* lpNew = Mesh(nullptr);
    SClock::dwNow += 1;
    kFreshModels.CreateResource(lpNew->hModel, kSphereModel, 0, 3);
    SClock::dwNow -= 1;
    ASSERT_TRUE(lpNew->IsModelLoaded());
    Add(SR::Draw_Dynamic, lpNew, CMath_Vector3(0, 0, 10));
    EXPECT_EQ(Pass(0, 3).size(), 0u);
    EXPECT_EQ(Pass(1, 3, 0, 0).size(), 0u);
    SClock::dwNow += 501;
    ASSERT_EQ(Pass(1, 3).size(), 1u);
    EXPECT_NEAR(kRecorder.kDraws[0].fAlpha, 0.5f, 1e-3f);
}

TEST_F(SortRendererTest, CachedDrawIsCulledByTheCellItIsIn)
{
    // A cached draw rebuilt at another place is culled by its new cell.
    TNode<EM::CEM_Entity_Mesh>* lpMesh = Mesh(kBoxModel);
    Add(SR::Draw_Cached, lpMesh, CMath_Vector3(0, 0, 30));
    EXPECT_EQ(Pass(0, 1).size(), 1u);
    kRenderer.ClearAllLayers(SR::Clear_Cached);
    Add(SR::Draw_Cached, lpMesh, CMath_Vector3(0, 0, -30));
    EXPECT_EQ(Pass(0, 1).size(), 0u);
    EXPECT_EQ(kRenderer.GetNumVisibleClipBoxes(), 0u);

    // A layer cleared on its own leaves its draws in the grids; the node
    // taken again for a draw behind the camera is not drawn through the
    // old, seen cell, and a seen draw of the old cell still is, newest first.
    kRenderer.ClearAllLayers(SR::Clear_Cached);
    TNode<EM::CEM_Entity_Mesh>* lpOther = Mesh(kSphereModel);
    Add(SR::Draw_Cached, lpMesh, CMath_Vector3(0, 0, 30), 10.0f, 1);
    ASSERT_EQ(kRenderer.ClearLayer(SR::Clear_Cached, 1), Res_Ok);
    Add(SR::Draw_Cached, lpMesh, CMath_Vector3(0, 0, -30));
    Add(SR::Draw_Cached, lpOther, CMath_Vector3(0, 0, 30));
    Add(SR::Draw_Cached, lpMesh, CMath_Vector3(1, 0, 30));
    EXPECT_EQ(Pass(0, 1), (std::vector<CGraphics_Model*>{Model(lpMesh), Model(lpOther)}));
    EXPECT_EQ(Pass(0, 1, 1).size(), 0u);
    // Cleared after the visible set was made: nothing of it is drawn.
    kRenderer.Begin();
    kRenderer.CreatePVS(&kScene);
    kRenderer.ClearAllLayers(SR::Clear_Cached);
    EXPECT_EQ(Pass(0, 1, 0, 0).size(), 0u);
}

TEST_F(SortRendererTest, ACachedDrawIsDrawnOnceAFrameWhicheverListReachesIt)
{
    // With clipping off a pass reaches cached draws through their chains,
    // with it on through the visible set: switched between the two passes of
    // a frame, the draw is still drawn once, in either order, frame after frame.
    TNode<EM::CEM_Entity_Mesh>* lpMesh = Mesh(kBoxModel);
    Add(SR::Draw_Cached, lpMesh, CMath_Vector3(0, 0, 30));
    for (int bClipFirst = 0; bClipFirst < 2; ++bClipFirst)
        for (int dFrame = 0; dFrame < 2; ++dFrame)
        {
            kRenderer.SetClipping(bClipFirst);
            EXPECT_EQ(Pass(0, 1).size(), 1u) << bClipFirst << dFrame;
            kRenderer.SetClipping(!bClipFirst);
            EXPECT_EQ(Pass(1, 1, 0, 0).size(), 0u) << bClipFirst << dFrame;
        }
    EXPECT_EQ(kRenderer.GetNumRenderedModels(), 4u);
    kRenderer.SetClipping(1);
}

TEST_F(SortRendererTest, ClearingFrameDrawsKeepsTheCache)
{
    TNode<EM::CEM_Entity_Mesh>* lpMesh = Mesh(kBoxModel);
    Add(SR::Draw_Cached, lpMesh, CMath_Vector3(0, 0, 30));
    Add(SR::Draw_Cached | SR::Draw_Dynamic, lpMesh, CMath_Vector3(0, 0, 30));
    Add(SR::Draw_Dynamic, lpMesh, CMath_Vector3(0, 0, 30));
    const DWORD dwCell = kRenderer.GetFineCell(CMath_Vector3(0, 0, 30));
    EXPECT_EQ(kRenderer.ClearAllLayers(2), Res_Ok);
    EXPECT_EQ(kRenderer.GetNumCachedEntities(), 2u);
    EXPECT_EQ(CountDraws(kRenderer.GetLayer(0)->aBuckets[3].lpCached), 2);
    EXPECT_EQ(CountDraws(kRenderer.GetLayer(0)->aBuckets[3].lpFrame), 0);
    EXPECT_EQ(kRenderer.GetFineBox(dwCell)->aObjects.GetNumItems(), 2u);
    EXPECT_EQ(kRenderer.ClearLayer(1, 7), Res_Error);
    EXPECT_EQ(kRenderer.ClearAllLayers(1), Res_Ok);
    EXPECT_EQ(kRenderer.GetNumCachedEntities(), 0u);
    EXPECT_EQ(CountDraws(kRenderer.GetLayer(0)->aBuckets[3].lpCached), 0);
    EXPECT_EQ(kRenderer.GetFineBox(dwCell)->aObjects.GetNumItems(), 0u);
}

TEST_F(SortRendererTest, AddingRefusesBadLayersAndClampsTransforms)
{
    TNode<EM::CEM_Entity_Mesh>* lpMesh = Mesh(kBoxModel);
    SR::CRenderObject kTemplate;
    kTemplate.lpMesh = lpMesh;
    EXPECT_EQ(kRenderer.AddModelToLayer(SR::Draw_Dynamic, 3, 1.0f, kTemplate), nullptr);
    EXPECT_EQ(kRenderer.AddModelToLayer(SR::Draw_Dynamic, 0xFFFFFFFF, 1.0f, kTemplate), nullptr);
    // More transforms than the rows hold: the count is cut to 37.
    kTemplate.dwNumTransforms = 1000;
    for (int i = 0; i < SR::MaxTransforms; ++i)
        kTemplate.avTransformRow2[i] = CMath_Vector4(float(i), 0, 0, 1);
    kTemplate.vsObject.kPosition = CMath_Vector3(1, 2, 3);
    SR::CRenderObject* lpDraw = kRenderer.AddModelToLayer(SR::Draw_Dynamic, 0, 1.0f, kTemplate);
    ASSERT_NE(lpDraw, nullptr);
    EXPECT_EQ(lpDraw->dwNumTransforms, 37u);
    EXPECT_EQ(lpDraw->avTransformRow2[36].x, 36.0f);
    EXPECT_TRUE(Near(lpDraw->vPivot, CMath_Vector3(1, 2, 3)));
    EXPECT_TRUE(Near(lpDraw->vCenter, CMath_Vector3(1, 2, 3))); // the box model is centred
    EXPECT_EQ(lpDraw->clRandom.a, 0.5f);
    // With transforms the model matrix handed over is the identity.
    Pass(0, 3);
    ASSERT_EQ(kRecorder.kDraws.size(), 1u);
    EXPECT_EQ(kRecorder.kDraws[0].kModelMatrix, MatrixIdentity());
}

TEST_F(SortRendererTest, FadeClassesAndMeshOrdering)
{
    const struct
    {
        CMath_Vector3 vSize;
        float fDistance, fFade;
    } kCases[] = {{{0.5f, 0.1f, 0.1f}, 15.0f, 0.5f}, {{0.5f, 0.1f, 0.1f}, 5.0f, 1.0f}, {{1, 1, 1}, 35.0f, 0.5f},
                  {{1, 1, 1}, 50.0f, 0.0f},         {{3, 1, 1}, 125.0f, 0.5f},       {{0.1f, 6, 1}, 100.0f, 1.0f}};
    for (const auto& k : kCases)
        EXPECT_NEAR(kRenderer.GetObjectFadePercentage(CMath_AABB(CMath_Vector3(0, 0, 0), k.vSize), k.fDistance),
                    k.fFade, 1e-4f);
    EXPECT_NEAR(kRenderer.GetObjectFadePercentage2(7, 150.0f), 0.0f, 1e-4f);

    TNode<EM::CEM_Entity_Mesh>* a = Mesh(nullptr);
    TNode<EM::CEM_Entity_Mesh>* b = Mesh(nullptr);
    SR::RenderNode kNodes[4];
    EM::CEM_Entity_Mesh* lpOrder[4] = {a, b, a, b};
    SR::RenderNode* lpHead = nullptr;
    for (int i = 0; i < 4; ++i)
    {
        kNodes[i].lpMesh = lpOrder[i];
        kRenderer._SortModels(lpHead, &kNodes[i]);
    }
    // a, b, a: the second a goes in front of the head; the second b in front of b.
    std::vector<SR::RenderNode*> kList;
    for (SR::RenderNode* p = lpHead; p; p = p->lpNext)
        kList.push_back(p);
    EXPECT_EQ(kList, (std::vector<SR::RenderNode*>{&kNodes[2], &kNodes[0], &kNodes[3], &kNodes[1]}));
}

TEST_F(SortRendererTest, OneStreamingRequestForAVisibleUnloadedModel)
{
    CSys_Streamer kModelQueue, kMaterialQueue; // never started: requests stay queued
    auto* lpModelManager = System().GetModelManager();
    auto* lpMaterialManager = System().GetMaterialManager();
    TNode<EM::CEM_Entity_Mesh>* lpMissing = Mesh(nullptr);
    lpModelManager->CreateResource(lpMissing->hModel, L"models\\missing_for_request.model", 0, 3);
    ASSERT_FALSE(lpMissing->IsModelLoaded());
    lpModelManager->SetStreamer(&kModelQueue);
    lpMaterialManager->SetStreamer(&kMaterialQueue);

    Add(SR::Draw_Dynamic, lpMissing, CMath_Vector3(0, 0, -30)); // behind the camera
    Pass(1, 3);
    EXPECT_EQ(kModelQueue.GetNumBuffersInStreamedList(), 0u);
    Add(SR::Draw_Dynamic, lpMissing, CMath_Vector3(0, 0, 30));
    EXPECT_EQ(Pass(1, 3).size(), 0u);
    EXPECT_EQ(kModelQueue.GetNumBuffersInStreamedList(), 1u);
    EXPECT_EQ(kRenderer.GetNumProcessedModels(), 0u);

    // A loaded model's materials: every slot of its set but "unknown".
    TNode<EM::CEM_Entity_Mesh>* lpBox = Mesh(kBoxModel);
    lpBox->hModel->GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
    kRenderer.ClearAllLayers(3);
    Add(SR::Draw_Dynamic, lpBox, CMath_Vector3(0, 0, 30));
    EXPECT_EQ(Pass(1, 3).size(), 1u);
    EXPECT_EQ(kMaterialQueue.GetNumBuffersInStreamedList(), 1u);
    // A material set index past the model's sets asks for nothing.
    CSys_Streamer kSecondQueue;
    lpMaterialManager->SetStreamer(&kSecondQueue);
    lpBox->dwMaterialSet = 4;
    EXPECT_EQ(Pass(1, 3).size(), 1u);
    EXPECT_EQ(kSecondQueue.GetNumBuffersInStreamedList(), 0u);
    lpBox->dwMaterialSet = 0;
    Pass(1, 3);
    EXPECT_EQ(kSecondQueue.GetNumBuffersInStreamedList(), 1u);

    lpModelManager->SetStreamer(nullptr);
    lpMaterialManager->SetStreamer(nullptr);
}

TEST_F(SortRendererTest, LayerFileRoundTripAndPrefix)
{
    CTestFiles kFiles;
    kRenderer.GetLayer(2)->strName.Write(L"%s", L"glow");
    std::wstring kPath = kFiles.Path(L"layers.txt");
    ASSERT_EQ(kRenderer.SaveToFile(kPath.c_str()), Res_Ok);
    SR kLoaded;
    ASSERT_EQ(kLoaded.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
    ASSERT_EQ(kLoaded.GetNumLayers(), 3u);
    EXPECT_EQ(kLoaded.GetNamedLayerIndex(L"glow"), 2u);
    EXPECT_EQ(kLoaded.GetLayer(0)->dwFlags, 0u);
    EXPECT_EQ(kLoaded.GetLayer(1)->dwFlags, SR::Layer_BackToFront);
    EXPECT_EQ(kLoaded.GetSortStep(), 3.0f);

    const struct
    {
        const wchar_t* lpText;
        float fStep;
        DWORD dwLayers, dwFlags;
    } kCases[] = {
        {L"{\r\n\tsortstep: 5.5\r\n\taddlayer:\r\n\t{\r\n\t\tname: a\r\n\t\tflags: backtofrontmore\r\n\t}\r\n}\r\n", 5.5f,
         1, 1},
        {L"{\r\n\tsortstep: 0\r\n\taddlayer:\r\n\t{\r\n\t\tname: a\r\n\t\tflags: front\r\n\t}\r\n}\r\n", 3.0f, 1, 0},
        {L"{\r\n\tsortstep: -2\r\n}\r\n", 3.0f, 0, 0},
        {L"{\r\n\tsortstep: abc\r\n\taddlayer:\r\n", 3.0f, 1, 0},
        {L"{\r\n\taddlayer:\r\n\t{\r\n\t\tname: cut", 3.0f, 1, 0},
        {L"", 3.0f, 0, 0},
    };
    for (const auto& k : kCases)
    {
        SR kRead;
        std::wstring kFile = kFiles.WithBytes(L"layer_case.txt", Wide(k.lpText));
        EXPECT_EQ(kRead.LoadFromFile(kFile.c_str(), nullptr), Res_Ok) << k.lpText;
        EXPECT_EQ(kRead.GetSortStep(), k.fStep) << k.lpText;
        ASSERT_EQ(kRead.GetNumLayers(), k.dwLayers) << k.lpText;
        if (k.dwLayers)
        {
            EXPECT_EQ(kRead.GetLayer(0)->dwFlags, k.dwFlags) << k.lpText;
        }
        // A draw to a layer that is not there is refused; buckets stay finite.
        SR::CRenderObject kTemplate;
        EXPECT_EQ(kRead.AddModelToLayer(SR::Draw_Dynamic, k.dwLayers, 1.0f, kTemplate), nullptr);
        EXPECT_LE(kRead.GetBucket(1e30f), 9u);
    }
    EXPECT_EQ(kLoaded.LoadFromFile(L"no_such_layers.txt", nullptr), Res_Error);
}

TEST_F(SortRendererTest, DynamicOffsetColouredObjectsAndCounters)
{
    TNode<EM::CEM_Entity_Mesh>* lpMesh = Mesh(kBoxModel);
    // Static draws are moved back by the offset and culled there; dynamic
    // ones (unless flagged 0x80) are not.
    kRenderer.SetDynamicOffset(CMath_Vector3(0, 0, 100));
    Add(SR::Draw_Cached, lpMesh, CMath_Vector3(0, 0, 130)); // seen at z = 30
    Add(SR::Draw_Dynamic, lpMesh, CMath_Vector3(0, 0, 30));
    Add(SR::Draw_Dynamic | SR::Draw_StaticPath, lpMesh, CMath_Vector3(0, 0, 130));
    Add(SR::Draw_Cached, lpMesh, CMath_Vector3(0, 0, 30)); // moved behind the camera: culled
    Add(SR::Draw_Dynamic, lpMesh, CMath_Vector3(0, 0, 1030)); // past the far plane: culled
    kRenderer.SetClipping(0);
    Pass(0, 3);
    ASSERT_EQ(kRecorder.kDraws.size(), 3u);
    for (const SDraw& k : kRecorder.kDraws)
        EXPECT_NEAR(k.kModelMatrix.f[14], 30.0f, 1e-3f);
    EXPECT_TRUE(Near(kRenderer.GetRenderData()->kOptimizationData.kSectorPosition, CMath_Vector3(0, 0, 100)));

    // Coloured objects: counted as drawn, the model renderer is not called,
    // and the scene's colours come back after the pass.
    kRenderer.SetRenderColoredObjects(1);
    kRenderer.SetNumRenderedModels(0);
    EXPECT_EQ(Pass(0, 3).size(), 0u);
    EXPECT_EQ(kRenderer.GetNumRenderedModels(), 3u);
    EXPECT_TRUE(Near(CMath_Vector3(kRenderer.GetRenderData()->kLighting.kDiffuseColor[0].x,
                                   kRenderer.GetRenderData()->kLighting.kDiffuseColor[0].y,
                                   kRenderer.GetRenderData()->kLighting.kDiffuseColor[0].z),
                     kScene.kDiffuseColor[0]));
}

namespace
{
// A state block that counts its releases.
class CCountedBlock : public IDirect3DStateBlock9
{
public:
    int iReleases = 0;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(++iReleases); }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Capture() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Apply() override { return S_OK; }
};
} // namespace

TEST_F(SortRendererTest, StateBlocksAreReleasedByInvalidateAndByClearing)
{
    TNode<EM::CEM_Entity_Mesh>* lpMesh = Mesh(kBoxModel);
    CCountedBlock kFirst, kSecond;
    SR::CRenderObject* lpCached = Add(SR::Draw_Cached, lpMesh, CMath_Vector3(0, 0, 30));
    SR::CRenderObject* lpFrame = Add(SR::Draw_Dynamic, lpMesh, CMath_Vector3(0, 0, 30));
    lpCached->apCached[3] = &kFirst;
    lpFrame->apCached[19] = &kSecond;
    // The model renderer keeps them with the draw between frames.
    Pass(0, 3);
    EXPECT_EQ(lpCached->apCached[3], &kFirst);
    EXPECT_EQ(kFirst.iReleases, 0);
    EXPECT_EQ(kRenderer.Invalidate(), Res_Ok);
    EXPECT_EQ(kFirst.iReleases, 1);
    EXPECT_EQ(kSecond.iReleases, 1);
    EXPECT_EQ(lpCached->apCached[3], nullptr);
    lpFrame->apCached[0] = &kSecond;
    kRenderer.ClearAllLayers(SR::Clear_Frame);
    EXPECT_EQ(kSecond.iReleases, 2);
    EXPECT_EQ(lpFrame->lpMesh, nullptr);
}
