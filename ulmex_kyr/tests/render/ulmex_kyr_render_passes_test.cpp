// The world's passes read back from the device on the small sample level: the
// render switches (entities, terrain, water, the stored-only ones), the sky
// drawn twice, the lake plane in the camera's sector, the mouse-over glow in
// post-processor target 11, the target ring and the projector tint, the ray
// strip and the weapon trail's ring of samples, a frame without a
// post-processor, and cameras and lists that hold nonsense.
#include "ulmex_kyr_test_worldframe.h"

#include "core_test_rendermaterials.h"

#include "ulmex_kyr_level_animation.h"
#include "ulmex_postprocessor.h"

#include <cmath>
#include <limits>
#include <random>

using namespace kyrframe;

namespace
{
// These three take one channel out of a pixel in the order 0xRRGGBB and ignore the top byte.
int R(unsigned long c) { return static_cast<int>((c >> 16) & 0xFF); }
int G(unsigned long c) { return static_cast<int>((c >> 8) & 0xFF); }
int B(unsigned long c) { return static_cast<int>(c & 0xFF); }

// Counts the pixels whose colour differs, without the top byte. A difference in length is added to
// the count, so a result of 0 also proves that both images have the same size and a failed, empty
// read cannot pass for an equal picture.
int Differing(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF) ? 1 : 0;
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

class WorldPasses : public WorldFrame
{
protected:
    rendermaterials::MaterialRef Material(const std::string& kText)
    {
        rendermaterials::MaterialRef k;
        // This is an EXPECT because googletest's ASSERT macros return without a value and do not
        // compile in a function that returns one. After a failure the caller receives the
        // reference as it stands.
        EXPECT_EQ(rendermaterials::LoadMaterial(lpSystem, kFiles, k, kText), 1);
        return k;
    }
    // The frame's passes up to the one under test: the set-up, then the call.
    template <class F> void DrawPass(F kPass)
    {
        // A failed ASSERT returns from this helper only. The calling test goes on, so values set
        // inside the pass keep what they were initialised with.
        ASSERT_EQ(FrameUntilDrawn(0xFF000000, 2000), 1);
        ASSERT_EQ(Frame(0xFF000000,
                        [&] {
                            // The set-up writes the scene anew just before the pass, so a test
                            // that reads or changes scene fields does it inside the pass. The hour
                            // of -1 keeps the current one.
                            W().Render_SetupScene(kScene, 0.5f, -1.0f, nullptr, &kViewer);
                            kPass();
                        }),
                  1);
    }
    unsigned long Centre(const std::vector<unsigned long>& k) const
    {
        // The top byte is masked off so that the result can be compared with plain 0xRRGGBB
        // constants.
        return k[static_cast<size_t>(Height / 2) * Width + Width / 2] & 0xFFFFFF;
    }
    // Every pixel of a render target (0x00RRGGBB), one copy.
    std::vector<unsigned long> SurfacePixels(IDirect3DSurface9* lpSurface)
    {
        std::vector<unsigned long> k;
        D3DSURFACE_DESC d;
        IDirect3DSurface9* lpCopy = nullptr;
        // A null surface, an unreadable description or a failed copy surface all end in an empty
        // vector, so callers need to know that the surface exists before they take a count of 0 as
        // a finding.
        if (!lpSurface || FAILED(lpSurface->GetDesc(&d)) ||
            FAILED(lpDevice->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &lpCopy,
                                                         nullptr)))
            return k;
        D3DLOCKED_RECT kLock;
        if (SUCCEEDED(lpDevice->GetRenderTargetData(lpSurface, lpCopy)) &&
            SUCCEEDED(lpCopy->LockRect(&kLock, nullptr, D3DLOCK_READONLY)))
        {
            // Each row is addressed through the pitch, because the driver may pad rows beyond
            // their pixels. The result is packed, with pixel (x, y) at y * Width + x.
            for (UINT y = 0; y < d.Height; ++y)
                for (UINT x = 0; x < d.Width; ++x)
                    k.push_back(reinterpret_cast<const unsigned long*>(static_cast<const unsigned char*>(kLock.pBits) +
                                                                       y * kLock.Pitch)[x]);
            lpCopy->UnlockRect();
        }
        // Reached whether or not the copy and the lock worked, so the surface is released on both
        // ways.
        lpCopy->Release();
        return k;
    }
    // Only the sky and the water: everything else off.
    void SkyAndWaterOnly()
    {
        W().SetRenderTerrain(0);
        W().SetRenderEntities(0);
        W().SetRenderProcedurals(0);
    }
};
} // namespace

TEST_F(WorldPasses, EntitiesOffRemovesTheCrateAndKeepsTheTerrain)
{
    const CMath_Vector3 c(70.0f, Ground(70.0f, 20.0f), 20.0f);
    Crate(c);
    Look(c + CMath_Vector3(0.0f, 1.5f, 4.0f), c + CMath_Vector3(0.0f, 0.5f, 0.0f));
    // Counts the pixels that have exactly the crate's colour. The tests ask for more than 50, so a
    // few stray pixels do not count as a visible crate.
    auto kCrate = [&](const std::vector<unsigned long>& k) {
        int n = 0;
        for (unsigned long p : k)
            n += (p & 0xFFFFFF) == kCrateColour ? 1 : 0;
        return n;
    };
    // A terrain point beside the crate, in view.
    const CMath_Vector3 kGround(71.5f, Ground(71.5f, 19.0f), 19.0f);
    const std::vector<unsigned long> kAll = FramePixels();
    ASSERT_GT(kCrate(kAll), 50) << "the crate is drawn";
    // PixelOf gives this marker for a point that is not on screen. Without the check, the
    // comparisons of the ground point below could pass on the marker alone.
    ASSERT_NE(PixelOf(kAll, kGround), 0xDEADBEEFul) << "the terrain point is in view";
    W().SetRenderEntities(0);
    const std::vector<unsigned long> kNoEntities = FramePixels();
    EXPECT_EQ(kCrate(kNoEntities), 0) << "the crate goes";
    EXPECT_NE(PixelOf(kNoEntities, kGround), 0u) << "the terrain stays";
    W().SetRenderEntities(1);
    W().SetRenderTerrain(0);
    const std::vector<unsigned long> kNoTerrain = FramePixels();
    // The point only has to change, as something else may be drawn where the terrain was.
    EXPECT_NE(PixelOf(kAll, kGround), PixelOf(kNoTerrain, kGround)) << "the terrain goes";
    EXPECT_GT(kCrate(kNoTerrain), 50) << "the crate stays";
}

TEST_F(WorldPasses, TheStoredOnlySwitchesChangeNothingOnScreen)
{
    const CMath_Vector3 c(70.0f, Ground(70.0f, 20.0f), 20.0f);
    Crate(c);
    Look(c + CMath_Vector3(0.0f, 1.5f, 4.0f), c + CMath_Vector3(0.0f, 0.5f, 0.0f));
    // The first frame is thrown away since it does work that later ones skip, such as the forced
    // shadow pass. The reference is thus a settled frame, like the one compared with it.
    FramePixels();
    const std::vector<unsigned long> kBefore = FramePixels();
    Result (CKyr_World::*const kSetters[])(int) = {&CKyr_World::SetRenderRiverSystem,  &CKyr_World::SetMoveAnimations,
                                                   &CKyr_World::SetRenderParticles,    &CKyr_World::SetRenderClipBoxes,
                                                   &CKyr_World::SetRenderSceneHelpers, &CKyr_World::SetRenderFlares,
                                                   &CKyr_World::SetRenderWeather,      &CKyr_World::SetRenderRays};
    for (auto lpSetter : kSetters)
        (W().*lpSetter)(0);
    // This switch is turned on where the others are turned off, so each one is moved to the value
    // that would show if it had an effect.
    W().SetRenderGlowOfScriptedEntities(1);
    EXPECT_EQ(W().GetRenderRays(), 0);
    EXPECT_EQ(W().GetRenderGlowOfScriptedEntities(), 1);
    EXPECT_EQ(Differing(kBefore, FramePixels()), 0);
}

TEST_F(WorldPasses, TheSkyIsDrawnTwiceTheSecondTimeUpsideDown)
{
    SkyAndWaterOnly();
    W().SetRenderWater(0);
    const CMath_Vector3 e(70.0f, 20.0f, 20.0f);
    // The small z keeps the view off the exact vertical, where a look-at camera has no defined
    // sideways axis.
    Look(e, e + CMath_Vector3(0.0f, -1.0f, 0.01f));
    const unsigned long kDown = Centre(FramePixels());
    Look(e, e + CMath_Vector3(0.0f, 1.0f, 0.01f));
    const unsigned long kUp = Centre(FramePixels());
    Look(e, e + CMath_Vector3(0.0f, 0.0f, 1.0f));
    const unsigned long kHorizon = Centre(FramePixels());
    // Looking up gives a deep blue: much blue and little red. The horizon has to be at least 60
    // levels redder, so a sky of one flat colour would fail.
    EXPECT_GT(B(kUp), 150) << std::hex << kUp;
    EXPECT_LT(R(kUp), 100);
    // The view downwards must match the zenith within 8 levels per channel. With the terrain and
    // the water off, nothing but the second, turned copy of the sky can be seen there.
    EXPECT_NEAR(B(kDown), B(kUp), 8) << "below the horizon the turned copy shows its zenith";
    EXPECT_NEAR(R(kDown), R(kUp), 8) << std::hex << kDown;
    EXPECT_GT(R(kHorizon), R(kUp) + 60) << "the horizon is lighter: " << std::hex << kHorizon;
}

TEST_F(WorldPasses, TheLakePlaneLiesInTheCameraSector)
{
    SkyAndWaterOnly();
    // The two eyes stand in different sectors, so a plane fixed in one place would be missing
    // under one of them.
    for (const CMath_Vector3& e : {CMath_Vector3(20.0f, 10.0f, 20.0f), CMath_Vector3(130.0f, 10.0f, 80.0f)})
    {
        Look(e, e + CMath_Vector3(0.0f, -1.0f, 0.01f));
        W().SetRenderWater(1);
        const unsigned long kWater = Centre(FramePixels());
        // The limits leave a gap: the water stays below 130 in blue and the bare sky lies above
        // 150, so the two cannot be mistaken for each other.
        EXPECT_LT(B(kWater), 130) << "the water over the sky: " << std::hex << kWater;
        EXPECT_GT(G(kWater), R(kWater));
        W().SetRenderWater(0);
        const unsigned long kDry = Centre(FramePixels());
        EXPECT_GT(B(kDry), 150) << "no water: the sky below";
        EXPECT_GE(W().GetTiming(22), 0.0f);
    }
}

TEST_F(WorldPasses, WithoutAPostProcessorAFrameRendersWithItsWater)
{
    SkyAndWaterOnly();
    W().SetPostProcessor(nullptr);
    const CMath_Vector3 e(20.0f, 10.0f, 20.0f);
    Look(e, e + CMath_Vector3(0.0f, -1.0f, 0.01f));
    EXPECT_EQ(RenderFrame(), Res_Ok);
    // Blue below 130 is the water, by the same limit as in the lake test, so the frame did more
    // than return a good result.
    EXPECT_LT(B(Centre(Pixels())), 130);
    EXPECT_EQ(W().RenderGlowForScriptedEntities(kScene), Res_Ok);
}

TEST_F(WorldPasses, TheGlowInksTargetElevenAroundTheEntityUnderTheMouse)
{
    CEngine_PostProcessor kPost;
    ASSERT_EQ(kPost.Create(lpSystem), Res_Ok);
    // Twelve targets are added because the glow goes into the one with index 11. They have the
    // size of the screen.
    for (int i = 0; i < 12; ++i)
        kPost.AddRT(CEngine_PostProcessor::Size_Fixed, Width, Height, 0);
    ASSERT_NE(kPost.GetRT(11)->GetSurface(), nullptr);
    W().SetPostProcessor(&kPost);
    const CMath_Vector3 c(70.0f, Ground(70.0f, 20.0f), 20.0f);
    CKyr_DynamicEntity* e = Crate(c);
    ASSERT_NE(e, nullptr);
    Look(c + CMath_Vector3(0.0f, 1.5f, 4.0f), c + CMath_Vector3(0.0f, 0.5f, 0.0f));
    // Counts the pixels of target 11 that are not black, which is the colour it has after being
    // cleared.
    auto kInk = [&] {
        int n = 0;
        for (unsigned long c : SurfacePixels(kPost.GetRT(11)->GetSurface()))
            n += (c & 0xFFFFFF) != 0 ? 1 : 0;
        return n;
    };
    // The note to the chain's outline says whether target 11 was left cleared.
    W().SetMouseOverEntity(e, e);
    // The note is set beforehand, so the 0 read after the frame shows that the frame itself took
    // it back.
    kPost.SetOutlineSourceCleared(1);
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_GT(kInk(), 10) << "the outline and the entity";
    EXPECT_EQ(kPost.GetOutlineSourceCleared(), 0) << "drawn into: no note";
    e->dwFlags |= CKyr_Entity::Flag_DoesNotGlow;
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_EQ(kInk(), 0) << "doesnotglow leaves the cleared target";
    EXPECT_EQ(kPost.GetOutlineSourceCleared(), 1) << "left cleared: noted";
    // Green is neither the cleared colour nor left over from the glow, so finding it afterwards
    // proves that the frame kept its hands off the target.
    lpDevice->ColorFill(kPost.GetRT(11)->GetSurface(), nullptr, 0xFF00FF00);
    W().SetRenderSelections(0);
    ASSERT_EQ(RenderFrame(), Res_Ok);
    EXPECT_EQ(SurfacePixels(kPost.GetRT(11)->GetSurface())[3] & 0xFFFFFF, 0x00FF00ul)
        << "selections off: the target is not even cleared";
    // The note was still 1 from the frame before. Left like that, it would claim a cleared target
    // while the target holds green.
    EXPECT_EQ(kPost.GetOutlineSourceCleared(), 0) << "not cleared: the note is taken back";
    // The world keeps only a pointer to the post-processor, which is local to this test, so the
    // pointer is taken back before the object goes out of scope.
    W().SetPostProcessor(nullptr);
    W().SetMouseOverEntity(nullptr, nullptr);
}

TEST_F(WorldPasses, TheTargetRingShowsWithinFortyMetresForACreatureWithAI)
{
    // A flat, unlit colour in place of the ring's material lets the check below look for one exact
    // pixel value.
    W().GetAuraBoxModel()->GetMaterialSet(0)->kMaterials[0]->kMaterial = Material(rendermaterials::FlatText(0xFF2010));
    // The player stands at x = 10, some 60 m from the creatures at x = 70, and the ring is still
    // expected at 39 m. The limit is therefore measured from the camera and not from the player.
    CKyr_DynamicEntity* lpPlayer = Crate(CMath_Vector3(10.0f, 0.0f, 10.0f), true);
    ASSERT_NE(lpPlayer, nullptr);
    lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
    const CMath_Vector3 kEye(70.0f, 5.0f, 2.0f);
    struct SCase
    {
        float fDistance;
        int iGroup; // -1: no AI group
        bool bRing;
    };
    // 39 and 41 m lie on either side of the limit. Without AI data there is no ring even within
    // it, while group 0 is a valid group and must not be taken for none.
    const SCase kCases[] = {{39.0f, 1, true}, {41.0f, 1, false}, {39.0f, -1, false}, {20.0f, 0, true}};
    for (const SCase& k : kCases)
    {
        CKyr_DynamicEntity* e = Crate(kEye + CMath_Vector3(0.0f, 0.0f, k.fDistance), true);
        ASSERT_NE(e, nullptr);
        if (k.iGroup >= 0)
        {
            // The AI data has to exist before the group is set, and the case with -1 skips both
            // steps.
            W().GetLevel()->CreateDynamicEntityAIData(e);
            e->SetAIGroup(static_cast<unsigned long>(k.iGroup));
        }
        // The player refers to its target by ID, and this reference decides which creature gets
        // the ring.
        lpPlayer->SetReferenceID(e->GetID());
        Look(kEye, kEye + CMath_Vector3(0.0f, 0.0f, 1.0f));
        DrawPass([&] { W()._Render_Auras(kScene); });
        const unsigned long p = PixelOf(Pixels(), kEye + CMath_Vector3(0.0f, -0.5f, k.fDistance));
        EXPECT_EQ(p == 0xFF2010, k.bRing) << k.fDistance << " m, group " << k.iGroup << ": " << std::hex << p;
        // The creature is removed so that it cannot stand in front of the next one, which lies on
        // the same line of sight.
        W().GetLevel()->RemoveDynamicEntity(e->GetID());
    }
    lpPlayer->SetReferenceID(CKyr_DynamicEntity::NoID);
    DrawPass([&] { W()._Render_Auras(kScene); });
    EXPECT_EQ(Centre(Pixels()), 0u) << "nothing targeted";
}

TEST_F(WorldPasses, AProjectorIsTintedByItsColourTimesPointThreeFive)
{
    CEngine_EntityManager::CEM_Entity_Projector kProjector;
    // The material returns its parameter as the colour, so the tint can be read straight off the
    // pixel.
    kProjector.hMaterial = Material(rendermaterials::MaterialText("float4 param_2;", "return float4(param_2.xyz, 1);"));
    kProjector.vExtent = CMath_Vector3(2.0f, 3.0f, 2.0f);
    kProjector.vColor = CMath_Vector4(1.0f, 0.5f, 0.0f, 1.0f);
    const CMath_Vector3 p(70.0f, 5.0f, 30.0f);
    kProjector.GetGlobalVectorSpace()->Reset();
    kProjector.GetGlobalVectorSpace()->kPosition = p;
    // The empty entry comes first in the list, so a pass that stopped there instead of skipping it
    // would leave the real projector undrawn.
    CKyr_Level::SCachedProjector kNull = {nullptr, nullptr};
    CKyr_Level::SCachedProjector kEntry = {&kProjector, nullptr};
    TArray<CKyr_Level::SCachedProjector>& kList = W().GetLevel()->GetCachedProjectors();
    kList.Reset();
    *kList.Add() = kNull;
    *kList.Add() = kEntry;
    Look(p + CMath_Vector3(0.0f, 0.0f, -10.0f), p);
    DrawPass([&] { EXPECT_EQ(W()._Render_Projectors(kScene), Res_Ok); });
    const unsigned long c = Centre(Pixels());
    // Red is 1 * 0.35 * 255 = 89.25 and green half of that, 44.6. The tolerance of 3 covers the
    // rounding in the render target.
    EXPECT_NEAR(R(c), 89, 3) << std::hex << c;
    EXPECT_NEAR(G(c), 45, 3);
    EXPECT_NEAR(B(c), 0, 3);
    EXPECT_EQ(kScene.dwShadowMode, 0u) << "the shadow mode is put back";
    // The list holds the address of a projector on this function's stack, so it must be emptied
    // before the function ends.
    kList.Reset();
}

TEST_F(WorldPasses, ARayOfEqualSizesIsATriangleInWorldAxes)
{
    CEngine_EntityManager::CEM_Entity_Ray kRay;
    kRay.fHeight = kRay.fLength = kRay.fWidth = 5.0f;
    const CMath_Vector3 p(70.0f, 2.0f, 30.0f);
    kRay.GetGlobalVectorSpace()->Reset();
    kRay.GetGlobalVectorSpace()->kPosition = p;
    TArray<CKyr_Level::SCachedRay>& kList = W().GetLevel()->GetCachedRays();
    kList.Reset();
    *kList.Add() = CKyr_Level::SCachedRay{nullptr, nullptr};
    *kList.Add() = CKyr_Level::SCachedRay{&kRay, nullptr};
    // It starts as an error, so the good result checked below can only come from the pass having
    // run.
    Result r = Res_Error;
    DrawPass([&] { r = W()._RenderRays(kScene); });
    EXPECT_EQ(r, Res_Ok);
    CGraphics_PolygonRenderer::CRenderableObject* o = W().lpBeamObjects[0];
    ASSERT_EQ(o->GetNumVertices(), 4u);
    EXPECT_EQ(o->GetNumPrimitives(), 2u);
    // With equal sizes the two middle corners fall together at p, which leaves three distinct
    // points: 5 up, the position itself and 5 along z.
    const CMath_Vector3 kExpected[4] = {p + CMath_Vector3(0, 5, 0), p, p, p + CMath_Vector3(0, 0, 5)};
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_EQ(o->GetVertex(i)->kPosition.y, kExpected[i].y) << i;
        EXPECT_EQ(o->GetVertex(i)->kPosition.z, kExpected[i].z) << i;
        EXPECT_EQ(o->GetVertex(i)->kNormal.y, 1.0f);
    }
    W().GetRayMaterial().Destroy();
    DrawPass([&] { r = W()._RenderRays(kScene); });
    EXPECT_EQ(r, Res_Error) << "no ray material";
    kList.Reset();
}

TEST_F(WorldPasses, TheTrailRingKeepsTheLastFiftySamplesAndDrawsFortyNineQuads)
{
    typedef CEngine_EntityManager::CEM_Entity_TrailCaster TrailCaster;
    EXPECT_EQ(W()._UpdateTrailCasters(0.016f), Res_Error) << "no player";
    CKyr_DynamicEntity* lpPlayer = Crate(CMath_Vector3(70.0f, 0.0f, 30.0f), true);
    ASSERT_NE(lpPlayer, nullptr);
    lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
    // The caster sits on a child node: children are walked.
    TNode<CEngine_EntityManager::CEM_Entity>* lpChild = lpPlayer->GetEntity()->AddEntityComponent();
    ASSERT_NE(lpChild, nullptr);
    TNode<TrailCaster>* t = lpChild->AddTrailCasterComponent();
    ASSERT_NE(t, nullptr);
    t->vEnd = CMath_Vector3(0.0f, 2.0f, 0.0f);
    // The ring is started from slot 0, so the slots checked after the loop can be worked out from
    // the sample number.
    t->dwHead = 0;
    // Sixty samples go into a ring of fifty, so the first ten are overwritten. The head ends at 60
    // - 50 = 10, the next slot to be written and so the one with the oldest sample.
    for (int k = 0; k < 60; ++k)
    {
        t->GetGlobalVectorSpace()->Reset();
        t->GetGlobalVectorSpace()->kPosition = CMath_Vector3(static_cast<float>(k), 0.0f, 0.0f);
        ASSERT_EQ(W()._UpdateTrailCasters(0.016f), Res_Ok);
    }
    EXPECT_EQ(t->dwHead, 10u);
    for (unsigned long j = 0; j < 50; ++j)
    {
        // Going on from the head gives the samples from old to new: j = 0 is slot 10 with sample
        // 10, and j = 40 wraps to slot 0 with sample 50.
        EXPECT_EQ(t->aSegments[(10 + j) % 50].vFirst.x, static_cast<float>(10 + j)) << j;
        EXPECT_EQ(t->aSegments[(10 + j) % 50].vSecond.y, 2.0f);
    }
    CGraphics_PolygonRenderer::CRenderableObject* o = W().lpBeamObjects[1];
    Result r = Res_Ok;
    W().GetLevel()->SetTrailCasterFade(1.0f);
    DrawPass([&] { r = W()._RenderTrailCasters(kScene, o, W().GetBeamMaterial()); });
    EXPECT_EQ(r, Res_Error) << "no weapon";
    CDataBase_ItemInstance& kWeapon = lpPlayer->GetCreatureData()->kActiveItems[Kyr_WeaponSlot];
    kWeapon.wItemTemplate = 7;
    kWeapon.wVariation = 0;
    // The two values start out different, so the comparison below fails if the pass never ran.
    float fLight = 0.0f, fLightAfter = -1.0f;
    DrawPass([&] {
        // The light colour is read inside the pass, because the set-up that runs just before it
        // writes the scene.
        fLight = kScene.kLightColor.x;
        r = W()._RenderTrailCasters(kScene, o, W().GetBeamMaterial());
        fLightAfter = kScene.kLightColor.x;
    });
    ASSERT_EQ(r, Res_Ok);
    EXPECT_EQ(fLightAfter, fLight) << "the scene's light colour is put back";
    // Fifty samples have 49 gaps between them, each a quad of two triangles and four vertices of
    // its own: 49 * 2 = 98 and 49 * 4 = 196.
    ASSERT_EQ(o->GetNumPrimitives(), 98u) << "49 quads";
    ASSERT_EQ(o->GetNumVertices(), 196u);
    // The first quad: the newest sample (59) and the one before it (58).
    EXPECT_EQ(o->GetVertex(0)->kPosition.x, 59.0f);
    EXPECT_EQ(o->GetVertex(1)->kPosition.y, 2.0f);
    EXPECT_EQ(o->GetVertex(2)->kPosition.x, 58.0f);
    // The texture coordinate grows with age, by 1/50 per sample, and starts at 1/50 for the
    // newest.
    EXPECT_NEAR(o->GetVertex(0)->fV, 1.0f / 50.0f, 1e-6f);
    EXPECT_NEAR(o->GetVertex(2)->fV, 2.0f / 50.0f, 1e-6f);
    // The last quad ends at the oldest sample kept (10).
    EXPECT_EQ(o->GetVertex(195)->kPosition.x, 10.0f);
    W().GetLevel()->SetTrailCasterFade(0.005f);
    // The object still holds the 98 primitives of the last pass. It is emptied here so that the
    // count of 0 speaks for this pass.
    o->Clear();
    DrawPass([&] { r = W()._RenderTrailCasters(kScene, o, W().GetBeamMaterial()); });
    EXPECT_EQ(r, Res_Ok);
    EXPECT_EQ(o->GetNumPrimitives(), 0u) << "below a fade of 0.01 nothing is drawn";
}

TEST_F(WorldPasses, TheHooksThatRenderDoesNotCallStillWork)
{
    CEngine_ModelRenderer::SModelRenderDataEx kModel;
    // The mask calls are made in the order in which they depend on each other: write the mask,
    // end, draw with it, end. The states are read back from the device itself.
    DrawPass([&] {
        EXPECT_EQ(W()._RenderPostDeferredModel(kScene, kModel), Res_Ok);
        EXPECT_EQ(W()._BeginMaskRendering(), Res_Ok);
        DWORD dw = 0;
        lpDevice->GetRenderState(D3DRS_STENCILPASS, &dw);
        EXPECT_EQ(dw, static_cast<DWORD>(D3DSTENCILOP_REPLACE));
        EXPECT_EQ(W()._EndMaskRendering(), Res_Ok);
        EXPECT_EQ(W()._BeginRenderingWithMask(), Res_Ok);
        lpDevice->GetRenderState(D3DRS_STENCILFUNC, &dw);
        // Drawing with the mask passes only where the stencil differs from the reference value, so
        // the masked area stays uncovered.
        EXPECT_EQ(dw, static_cast<DWORD>(D3DCMP_NOTEQUAL));
        lpDevice->GetRenderState(D3DRS_STENCILWRITEMASK, &dw);
        // A write mask of 0 keeps these draws from changing the stencil, so the mask stays intact
        // while it is in use.
        EXPECT_EQ(dw, 0u);
        EXPECT_EQ(W()._EndRenderingWithMask(), Res_Ok);
        lpDevice->GetRenderState(D3DRS_STENCILENABLE, &dw);
        EXPECT_EQ(dw, static_cast<DWORD>(FALSE));
    });
}

// Seeded nonsense: cameras at NaN or far away, zero radii, null list entries.
TEST_F(WorldPasses, NonsenseCamerasAndListsGiveAFrame)
{
    std::mt19937 kRandom(73);
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kValues[] = {kNaN, 1e30f, -1e30f, 0.0f, 70.0f, -5.0f, 1e-30f};
    // Both ends are included, so 0 to 6 covers the seven values above. A change to the table's
    // length has to change this range too.
    std::uniform_int_distribution<int> kPick(0, 6);
    for (int i = 0; i < 12; ++i)
    {
        CMath_Vector3 e(kValues[kPick(kRandom)], kValues[kPick(kRandom)], kValues[kPick(kRandom)]);
        kViewer.SetPosition(e);
        kViewer.SetupCamera();
        // The nonsense is combined by remainders: the radius is 0 in every third round, and the
        // NaN shake comes in every fourth, together with shadow type 0. Both meet in round 0 only.
        W().SetShadowMapRadius(i % 3 == 0 ? 0.0f : 40.0f);
        W().SetCameraShakeRadius(i % 4 == 0 ? kNaN : 0.0f);
        W().SetShadowType(static_cast<unsigned long>(i % 4));
        EXPECT_EQ(RenderFrame(), Res_Ok) << i;
        DrawPass([&] {
            *W().GetLevel()->GetCachedRays().Add() = CKyr_Level::SCachedRay{nullptr, nullptr};
            *W().GetLevel()->GetCachedProjectors().Add() = CKyr_Level::SCachedProjector{nullptr, nullptr};
            *W().GetLevel()->GetCachedSpringSystems().Add() = CKyr_Level::SCachedSpringSystem{nullptr, nullptr};
            // The null entries were added after the set-up and right before these calls, so the
            // projector and ray passes meet them at once.
            W()._Render_Projectors(kScene);
            W()._RenderRays(kScene);
            W()._Render_Auras(kScene);
        });
    }
}
