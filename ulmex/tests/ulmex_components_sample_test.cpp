// The sample entity with one component of every kind, built with a real
// device, audio, physics and spring system: every list holds its one item
// with its resource, the tree moves and its physics box and area act where
// it moved to, and destroying it gives every pool back its count and the
// physics system its actor.
#include "ulmex_test_entities.h"
#include "ulmex_test_graphs.h"

#include "core_audio_system.h"
#include "core_effects_system.h"
#include "core_system_init.h"
#include "core_test_graphics.h"
#include "core_test_sounddevice.h"
#include "ulmex_physics_system.h"

using namespace graphics_test;
using namespace entity_test;

namespace
{
template <class T> int Length(T* lpList)
{
    int n = 0;
    for (; lpList; lpList = lpList->lpNext)
        ++n;
    return n;
}

class AllComponentsSample : public CGraphicsFixture
{
protected:
    CScopedFileManager kFileManager;
    CTestAudioSystem kAudio;
    CPhysics_System kPhysics;
    CPhysics_SpringSystem kSprings;
    EM kManager;
    EM::Graph kGraph;
    int bHeavy = 0;

    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        bHeavy = gbUseHeavyStreaming;
        gbUseHeavyStreaming = 0;
        ASSERT_EQ(kAudio.Create(hWindow), Res_Ok) << "DirectSound needs the ALSA null device";
        Physics_SetApplicationId("");
        ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
        kSprings.Create(lpSystem);
        kManager.Create(lpSystem, &kAudio, &kPhysics, &kSprings);
        GrowPools(kManager.GetIndustry());
        CFile_Parser kParser;
        ASSERT_EQ(kParser.Load(L"entities\\all_components.entity", 1), Res_Ok) << "missing sample file";
        ASSERT_EQ(kGraph.Load(&kParser, nullptr), Res_Ok);
    }
    void TearDown() override
    {
        kSprings.Destroy();
        gbUseHeavyStreaming = bHeavy;
        Physics_SetApplicationId(nullptr);
        CGraphicsFixture::TearDown();
    }
};
} // namespace

TEST_F(AllComponentsSample, LoadsMovesAndGivesEveryPoolBack)
{
    const std::vector<unsigned long> kFree = FreeCounts(kManager.GetIndustry());
    TNode<EM::CEM_Entity>* e = kManager.CreateEntityFromMemory(&kGraph);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lpNext, nullptr);
    EXPECT_STREQ(e->GetName(), L"everything");

    // One item of every kind, each with what its node names.
    EXPECT_EQ(Length(e->lpMeshes), 1);
    EXPECT_EQ(Length(e->lpSounds), 1);
    EXPECT_EQ(Length(e->lpLights), 1);
    EXPECT_EQ(Length(e->lpEffects), 1);
    EXPECT_EQ(Length(e->lpSpringSystems), 1);
    EXPECT_EQ(Length(e->lpFlares), 1);
    EXPECT_EQ(Length(e->lpAreas), 1);
    EXPECT_EQ(Length(e->lpPhysics), 1);
    EXPECT_EQ(Length(e->lpRays), 1);
    EXPECT_EQ(Length(e->lpProjectors), 1);
    EXPECT_EQ(Length(e->lpTrailCasters), 1);
    EXPECT_EQ(Length(e->lpEntities), 0);
    for (int k = EM::Count_Meshes; k < EM::NumCounters; ++k)
        EXPECT_EQ(kManager.GetCreationCounter(static_cast<EM::CounterKind>(k)).dwCount, 1u) << "counter " << k;
    EXPECT_TRUE(e->lpMeshes->IsModelLoaded());
    EXPECT_NE(e->lpEffects->lpGameEffect, nullptr);
    EXPECT_NE(e->lpFlares->lpFlare, nullptr);
    EXPECT_TRUE(e->lpSpringSystems->hSpring.IsValid());
    EXPECT_EQ(e->lpSpringSystems->hSpring.dwIndex, 2u);
    EXPECT_NE(e->lpSpringSystems->hMaterial.GetHandle(), nullptr);
    EXPECT_NE(e->lpProjectors->hMaterial.GetHandle(), nullptr);
    EXPECT_EQ(e->lpPhysics->wShape, EM::CEM_Entity_Physics::Shape_Box);
    EXPECT_EQ(e->lpPhysics->lpPhysicsSystem, &kPhysics);
    EXPECT_TRUE(Near(e->lpTrailCasters->vEnd, CMath_Vector3(0, 1.5f, 0)));

    // Moved to (10, 0, 5): the box (1 x 1 x 1 from (-0.5, 0, -0.5)) and the
    // area (4 x 3 x 4 from (-2, 0, -2)) go with it.
    e->vsLocal.kPosition = CMath_Vector3(10, 0, 5);
    e->MoveTime(0.016f, nullptr);
    EXPECT_TRUE(Near(e->lpPhysics->vsGlobal.kPosition, CMath_Vector3(10, 0, 5)));
    ASSERT_EQ(e->lpPhysics->CreateActor(), Res_Ok);
    EXPECT_NEAR(kPhysics.Raycast(CMath_Vector3(10, 10, 5), CMath_Vector3(0, -1, 0), 100.0f), 9.0f, 0.02f);
    EXPECT_LT(kPhysics.Raycast(CMath_Vector3(0, 10, 0), CMath_Vector3(0, -1, 0), 100.0f), 0.0f);
    e->lpAreas->StepFade(e->vsGlobal, CMath_Vector3(11, 1, 6));
    EXPECT_NEAR(e->lpAreas->fFade, 0.93f, 1e-5f);
    e->lpAreas->StepFade(e->vsGlobal, CMath_Vector3(1, 1, 1));
    EXPECT_NEAR(e->lpAreas->fFade, 1.0f, 1e-5f);
    e->lpProjectors->SetFade(0.5f);
    EXPECT_EQ(e->lpProjectors->vColor.w, 0.5f);

    EXPECT_EQ(kManager.DestroyEntity(e), Res_Ok);
    EXPECT_EQ(FreeCounts(kManager.GetIndustry()), kFree);
    EXPECT_EQ(kPhysics.GetNumActors(), 1u);
    kPhysics.MoveTime(0.016f, 1, 1);
    EXPECT_EQ(kPhysics.GetNumActors(), 0u);
}
