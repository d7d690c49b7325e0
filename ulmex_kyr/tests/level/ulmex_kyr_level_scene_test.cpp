// The level's scene passes over the all-components sample without a device:
// PreprocessScene fills the lightmapper, the flare renderer and the cached
// rays, springs and projectors from the active sectors' trees (projector
// fade 0.5) and moves a fade area by 0.07 a frame; Render looks at the
// window of sectors around the camera only, draws static roots in the
// static pass and dynamic ones in the dynamic pass; the level raycast
// clips an origin off the map and refuses rays that miss it.
#include "ulmex_kyr_test_level.h"

#include "core_graphics_camera.h"
#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"

using namespace kyrtest;

namespace
{
class LevelScene : public LevelFixture
{
protected:
    void SetUp() override
    {
        MakeLevel(5, 5);
        ASSERT_EQ(Load(LevelText({{AllComponents(), 60.0f, 60.0f, L"", L"", {}},
                                  {Prop(), 70.0f, 70.0f, L"", L"", {L"dynamic"}},
                                  {Prop(), 230.0f, 230.0f, L"", L"", {}}})),
                  Res_Ok);
        for (unsigned long r = 0; r < 5; ++r)
            for (unsigned long c = 0; c < 5; ++c)
                kLevel.ActivateSector(c, r);
        kCamera.SetViewport(100.0f, 100.0f);
        Look(CMath_Vector3(60.0f, 5.0f, 40.0f), CMath_Vector3(60.0f, 0.0f, 70.0f));
    }
    void Look(const CMath_Vector3& vEye, const CMath_Vector3& vTarget)
    {
        kCamera.LookAt(vEye, vTarget);
        kCamera.SetupCamera();
    }
    CGraphics_Camera kCamera;
    CKyr_Lightmapper kLights;
    CKyr_FlareRenderer kFlares;
};
} // namespace

TEST_F(LevelScene, PreprocessSceneGathersTheComponentsOfActiveTrees)
{
    ASSERT_EQ(kLevel.PreprocessScene(&kCamera, &kLights, &kFlares), Res_Ok);
    ASSERT_EQ(kLights.GetNumLights(), 1u);
    EXPECT_NEAR(kLights.GetLightPosition(0).x, 60.0f, 0.5f);
    EXPECT_EQ(kFlares.GetNumFlares(), 1u);
    ASSERT_EQ(kLevel.GetCachedRays().GetNumItems(), 1u);
    EXPECT_EQ(kLevel.GetCachedSpringSystems().GetNumItems(), 1u);
    ASSERT_EQ(kLevel.GetCachedProjectors().GetNumItems(), 1u);
    EXPECT_FLOAT_EQ(kLevel.GetCachedProjectors()[0]->lpComponent->vColor.x, 0.5f);
    EXPECT_EQ(kLevel.GetCachedRays()[0]->lpRoot, RootOf(kLevel, kLevel.GetIndexedEntity(0)));
    // A second frame refills, it does not add.
    ASSERT_EQ(kLevel.PreprocessScene(&kCamera, &kLights, &kFlares), Res_Ok);
    EXPECT_EQ(kLights.GetNumLights(), 1u);
    EXPECT_EQ(kLevel.GetCachedRays().GetNumItems(), 1u);
    // After the sector goes, nothing of it is gathered.
    kLevel.DeactivateAllSectors();
    ASSERT_EQ(kLevel.PreprocessScene(&kCamera, &kLights, &kFlares), Res_Ok);
    EXPECT_EQ(kLights.GetNumLights(), 0u);
}

TEST_F(LevelScene, RenderDrawsTheWindowStaticAndDynamicPassesApart)
{
    SSceneRenderData kData;
    kData.lpCamera = nullptr;
    SLevelRenderStats kStats;
    EXPECT_EQ(kLevel.Render(&kData, &kStats, 1), Res_Error);
    kData.lpCamera = &kCamera;
    kLevel.SetNumProcessedEntities(0);
    ASSERT_EQ(kLevel.Render(&kData, &kStats, 1), Res_Ok);
    EXPECT_EQ(kStats.dwNumSectors, 6u);              // camera in sector (1, 0): the 3 x 2 around it
    EXPECT_EQ(kLevel.GetNumProcessedEntities(), 1u); // the static root; the far one lies outside
    kLevel.SetNumProcessedEntities(0);
    ASSERT_EQ(kLevel.Render(&kData, &kStats, 2), Res_Ok);
    EXPECT_EQ(kLevel.GetNumProcessedEntities(), 1u); // the dynamic root, seen by the camera
    Look(CMath_Vector3(70.0f, 5.0f, 100.0f), CMath_Vector3(70.0f, 5.0f, 140.0f)); // looking away
    kLevel.SetNumProcessedEntities(0);
    ASSERT_EQ(kLevel.Render(&kData, &kStats, 2), Res_Ok);
    EXPECT_EQ(kLevel.GetNumProcessedEntities(), 0u);
}

TEST_F(LevelScene, RaycastRefusesRaysThatMissTheMap)
{
    struct SCase
    {
        const char* lpName;
        CMath_Vector3 vOrigin, vDirection;
        Result eResult;
    } kCases[] = {
        {"outside, pointing away", {-10.0f, 1.0f, 50.0f}, {-1.0f, 0.0f, 0.0f}, Res_Error},
        {"above the box, pointing up", {50.0f, 200.0f, 50.0f}, {0.0f, 1.0f, 0.0f}, Res_Ok},
        {"outside, pointing in", {-10.0f, 1.0f, 50.0f}, {1.0f, 0.0f, 0.0f}, Res_Ok},
        {"inside", {50.0f, 1.0f, 50.0f}, {0.0f, 0.0f, 1.0f}, Res_Ok},
        {"not a number", {NAN, 1.0f, 50.0f}, {1.0f, 0.0f, 0.0f}, Res_Error},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        CEngine_EntityManager::SEM_RaycastInfo kInfo;
        kInfo.fDistance = 5.0f;
        EXPECT_EQ(kLevel.Raycast(k.vOrigin, k.vDirection, &kInfo), k.eResult);
        EXPECT_FLOAT_EQ(kInfo.fDistance, -1.0f); // no mesh model is loaded here
    }
    EXPECT_EQ(kLevel.Raycast(CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), nullptr), Res_Error);
    EXPECT_EQ(kLevel.GetRaycastEntityScriptObject(CMath_Vector3(-10.0f, 1.0f, 50.0f), CMath_Vector3(-1, 0, 0)),
              nullptr);
}

TEST_F(LevelScene, PlayerPositionRingAveragesTheLastTwo)
{
    EXPECT_FLOAT_EQ(kLevel.GetSmoothedPlayerPosition().x, 0.0f); // empty entries hold the origin
    kLevel.AddCurrentPlayerPosition(CMath_Vector3(2.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(kLevel.GetSmoothedPlayerPosition().x, 1.0f);
    kLevel.AddCurrentPlayerPosition(CMath_Vector3(4.0f, 0.0f, 0.0f));
    kLevel.AddCurrentPlayerPosition(CMath_Vector3(8.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(kLevel.GetSmoothedPlayerPosition().x, 6.0f);
}
