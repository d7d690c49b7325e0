// Particles and flares drawn on the device and read back: the sprite path
// (atlas cells, blending, locks, distance fade, aspect, off-screen centres),
// the material path through the sample particle material (the sample
// effect, culling, effect opacity after recycling, the material inputs),
// the sample flare's parts at their pixels, and the sample content itself.
#include "core_test_effectcontent.h"
#include "core_test_files.h"
#include "core_test_graphics.h"
#include "core_test_particles.h"

#include "core_graphics_framebuffer.h"
#include "core_graphics_texture.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace graphics_test;
using namespace particles_test;

namespace
{
class ParticleDraw : public CGraphicsFixture
{
protected:
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        effects_test::InitTables();
        fx = lpSystem->GetEffectsSystem();
        sr = lpSystem->GetSpriteRenderer();
        ASSERT_NE(fx, nullptr);
        ASSERT_NE(sr, nullptr);
        lpLayer = fx->GetLayer(0);
        for (unsigned long i = 0; i < fx->GetNumLayers(); ++i)
            fx->Remove_Particles(fx->GetLayer(i));
        fx->SetAmbientColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        IdentityCamera(kCamera);
    }
    void TearDown() override
    {
        if (fx)
            for (unsigned long i = 0; i < fx->GetNumLayers(); ++i)
                fx->Remove_Particles(fx->GetLayer(i));
    }
    int LoadTexture(CGraphics_Texture& kTexture, const wchar_t* lpPath)
    {
        kTexture.SetGraphicsSystem(lpSystem);
        kTexture.SetName(lpPath);
        return kTexture.Create(0) == Res_Ok && kTexture.GetTexture();
    }
    // One frame on the colour with the sprite batch that kAdd records.
    template <class F> void DrawSprites(DWORD dwClear, F kAdd)
    {
        FrameUntilDrawn(dwClear, 2000);
        Frame(dwClear, [&] {
            sr->Clear();
            kAdd();
            sr->Render();
        });
    }
    // The sprite path with the states the game client sets around it.
    void DrawParticles(DWORD dwClear, CGraphics_Texture* lpTexture)
    {
        DrawSprites(dwClear, [&] {
            sr->SetTexture(lpTexture ? lpTexture->GetTexture() : nullptr, 0);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MagFilter, 9);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_MinFilter, 9);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
            fx->Render(&kCamera, lpLayer);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaTest, 0);
        });
    }
    DWORD Pixel(int x, int y) { return ReadBackBufferPixel(lpDevice, static_cast<UINT>(x), static_cast<UINT>(y)); }
    // A homogeneous point's pixel.
    static int PX(float x) { return static_cast<int>((x + 1.0f) * 0.5f * Width); }
    static int PY(float y) { return static_cast<int>((1.0f - y) * 0.5f * Height); }
    ::testing::AssertionResult Near(DWORD dwGot, DWORD dwWant, int dTolerance = 3)
    {
        for (int s = 0; s < 24; s += 8)
        {
            int d = static_cast<int>((dwGot >> s) & 0xFF) - static_cast<int>((dwWant >> s) & 0xFF);
            if (d > dTolerance || d < -dTolerance)
                return ::testing::AssertionFailure() << std::hex << dwGot << " is not near " << dwWant;
        }
        return ::testing::AssertionSuccess();
    }

    CEffects_System* fx = nullptr;
    CGraphics_SpriteRenderer* sr = nullptr;
    CEffects_System::CEffects_Layer* lpLayer = nullptr;
    CGraphics_Camera kCamera;
    CTestFiles kFiles;
};

// A 64 x 64 atlas of 2 x 2 texel cells: cell (column c, row r) is
// (8c, 8r, 0x40), opaque.
DWORD TestCellColor(unsigned long c, unsigned long r) { return (c * 8) << 16 | (r * 8) << 8 | 0x40; }
} // namespace

TEST_F(ParticleDraw, SpritePathShowsTheAtlasCellAtItsPlace)
{
    CGraphics_FrameBuffer kImage;
    kImage.Create(64, 64);
    for (unsigned long y = 0; y < 64; ++y)
        for (unsigned long x = 0; x < 64; ++x)
            kImage.SetColor(x, y, 0xFF000000 | TestCellColor(x / 2, y / 2));
    const std::wstring kPath = kFiles.Path(L"effects_test_atlas.tga");
    ASSERT_EQ(kImage.SaveToFile(kPath.c_str(), 0), Res_Ok);
    CGraphics_Texture kAtlas;
    ASSERT_TRUE(LoadTexture(kAtlas, kPath.c_str()));
    AddParticle(*fx, lpLayer, CMath_Vector3(0.25f, -0.25f, 0.5f), 0.4f, 0, 33);
    AddParticle(*fx, lpLayer, CMath_Vector3(-0.5f, 0.5f, 0.5f), 0.2f, ERF_AdditiveBlend, 32 * 5 + 7);
    DrawParticles(0xFF000000, &kAtlas);
    EXPECT_EQ(fx->GetNumRenderedParticlesInThisFrame(), 2u);
    // Half extents 0.4 x 0.5 = 0.2: 16 by 12 pixels.
    EXPECT_TRUE(Near(Pixel(PX(0.25f), PY(-0.25f)), TestCellColor(1, 1), 0));
    EXPECT_TRUE(Near(Pixel(PX(0.25f) + 14, PY(-0.25f) + 10), TestCellColor(1, 1), 0));
    EXPECT_EQ(Pixel(PX(0.25f) + 18, PY(-0.25f)), 0u);
    EXPECT_EQ(Pixel(PX(0.25f), PY(-0.25f) + 14), 0u);
    EXPECT_TRUE(Near(Pixel(PX(-0.5f), PY(0.5f)), TestCellColor(7, 5), 0));
}

TEST_F(ParticleDraw, SpritePathBlendsLocksAndFades)
{
    CGraphics_Texture kWhite;
    ASSERT_TRUE(LoadTexture(kWhite, L"textures\\white.tga"));
    // Over grey: additive brightens, alpha blending mixes.
    ParticleRecord* a = AddParticle(*fx, lpLayer, CMath_Vector3(-0.5f, 0.0f, 0.5f), 0.3f, ERF_AdditiveBlend);
    a->kColor = CMath_Color(0.25f, 0.25f, 0.25f, 1.0f);
    ParticleRecord* b = AddParticle(*fx, lpLayer, CMath_Vector3(0.5f, 0.0f, 0.5f), 0.3f);
    b->kColor = CMath_Color(0.0f, 0.0f, 0.0f, 0.5f);
    DrawParticles(0xFF808080, &kWhite);
    EXPECT_TRUE(Near(Pixel(PX(-0.5f), PY(0.0f)), 0xBFBFBF));
    EXPECT_TRUE(Near(Pixel(PX(0.5f), PY(0.0f)), 0x404040));
    EXPECT_TRUE(Near(Pixel(PX(0.0f), PY(0.0f)), 0x808080, 0));

    // Fade-lock red alone: red carries the alpha, green and blue 0.
    fx->Remove_Particles(lpLayer);
    AddParticle(*fx, lpLayer, CMath_Vector3(0.0f, 0.0f, 0.5f), 0.3f, ERF_AdditiveBlend | ERF_FadeLockRed)->kColor.a =
        0.5f;
    DrawParticles(0xFF000000, &kWhite);
    EXPECT_TRUE(Near(Pixel(PX(0.0f), PY(0.0f)), 0x7F0000));

    // 55 units from the camera: half alpha; 60: nothing.
    fx->Remove_Particles(lpLayer);
    AddParticle(*fx, lpLayer, CMath_Vector3(0.0f, 0.0f, 0.5f), 0.3f);
    kCamera.SetPosition(CMath_Vector3(0.0f, 0.0f, -54.5f));
    DrawParticles(0xFF000000, &kWhite);
    EXPECT_TRUE(Near(Pixel(PX(0.0f), PY(0.0f)), 0x7F7F7F));
    kCamera.SetPosition(CMath_Vector3(0.0f, 0.0f, -59.5f));
    DrawParticles(0xFF000000, &kWhite);
    EXPECT_EQ(Pixel(PX(0.0f), PY(0.0f)), 0u);
}

TEST_F(ParticleDraw, SpritePathAspectAndOffScreenCentres)
{
    CGraphics_Texture kWhite;
    ASSERT_TRUE(LoadTexture(kWhite, L"textures\\white.tga"));
    // Aspect 1.6, size 1 at (almost) depth 0: 1.25 wide, 2 high.
    IdentityCamera(kCamera, 1.6f);
    AddParticle(*fx, lpLayer, CMath_Vector3(0.0f, 0.0f, 0.0001f), 1.0f);
    DrawParticles(0xFF000000, &kWhite);
    EXPECT_EQ(Pixel(PX(-0.61f), 60), 0xFFFFFFu);
    EXPECT_EQ(Pixel(PX(0.61f), 60), 0xFFFFFFu);
    EXPECT_EQ(Pixel(PX(-0.64f), 60), 0u);
    EXPECT_EQ(Pixel(PX(0.64f), 60), 0u);
    // (The sprite renderer's clip rectangle leaves out the outermost rows.)
    EXPECT_EQ(Pixel(80, 1), 0xFFFFFFu);
    EXPECT_EQ(Pixel(80, Height - 2), 0xFFFFFFu);

    // Centred beyond the right edge, its quad reaching in.
    fx->Remove_Particles(lpLayer);
    IdentityCamera(kCamera);
    AddParticle(*fx, lpLayer, CMath_Vector3(1.2f, 0.0f, 0.5f), 0.5f);
    DrawParticles(0xFF000000, &kWhite);
    EXPECT_EQ(fx->GetNumRenderedParticlesInThisFrame(), 1u);
    EXPECT_EQ(Pixel(Width - 2, 60), 0xFFFFFFu);
    EXPECT_EQ(Pixel(Width - 10, 60), 0u);
}

namespace
{
class MaterialDraw : public ParticleDraw
{
protected:
    void SetUp() override
    {
        ParticleDraw::SetUp();
        lpSystem->SetMaterialCreationData(SMaterialCreationData{0, 0, 0, 0, 0}, 0);
        ASSERT_EQ(lpSystem->InitShaderFragments(L"shaders\\fragments"), Res_Ok);
        ASSERT_EQ(lpSystem->GetMaterialManager()->CreateResource(kNormal, L">materials\\particles.material", 0, 3),
                  Res_Ok);
        ASSERT_EQ(
            lpSystem->GetMaterialManager()->CreateResource(kAdditive, L">materials\\particles_additive.material", 0, 3),
            Res_Ok);
        ASSERT_TRUE(kNormal.IsValid() && kNormal->GetVS() && kNormal->GetPS());
        ASSERT_TRUE(kAdditive.IsValid() && kAdditive->GetVS() && kAdditive->GetPS());
        kScene.lpCamera = &kCamera;
    }
    void DrawMaterials(DWORD dwClear)
    {
        FrameUntilDrawn(dwClear, 2000);
        Frame(dwClear, [&] { fx->RenderWithMaterials(&kScene, lpLayer, kNormal, kAdditive, kNormal); });
    }

    CGraphics_PolygonRenderer::MaterialRef kNormal, kAdditive;
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
};
} // namespace

TEST_F(MaterialDraw, ParticlesThroughTheParticleMaterial)
{
    // The graphics system's Create gave the system three distinct objects
    // of its polygon renderer.
    CGraphics_PolygonRenderer* pr = lpSystem->GetPolygonRenderer();
    for (unsigned long i = 0; i < 3; ++i)
    {
        ASSERT_NE(fx->GetRenderObject(i), nullptr);
        EXPECT_NE(pr->GetRenderingObjectIndex(fx->GetRenderObject(i)), 0xFFFFFFFFul);
    }
    EXPECT_NE(fx->GetRenderObject(0), fx->GetRenderObject(1));
    EXPECT_NE(fx->GetRenderObject(1), fx->GetRenderObject(2));
    EXPECT_EQ(fx->GetRenderObject(3), nullptr);
    // Cell 33 of the sample atlas: a dot of (1/31, 1/31, 0.5) at its centre.
    // Size 10: world half-axes 10 x 0.03 = 0.3.
    AddParticle(*fx, lpLayer, CMath_Vector3(-0.4f, 0.0f, 0.5f), 10.0f, 0, 33);
    AddParticle(*fx, lpLayer, CMath_Vector3(0.5f, 0.5f, 0.5f), 5.0f, ERF_AdditiveBlend, 33);
    IDirect3DTexture9* lpMarker = reinterpret_cast<IDirect3DTexture9*>(static_cast<UINT_PTR>(0x5A5A0));
    kScene.lpAdditionalTextures[2] = lpMarker;
    DrawMaterials(0xFF000000);
    EXPECT_EQ(kScene.lpAdditionalTextures[2], lpMarker);
    EXPECT_EQ(fx->GetNumRenderedParticlesInThisFrame(), 2u);
    EXPECT_EQ(fx->GetRenderObject(0)->GetNumVertices(), 4u);
    EXPECT_EQ(fx->GetRenderObject(1)->GetNumVertices(), 4u);
    EXPECT_EQ(fx->GetRenderObject(2)->GetNumVertices(), 0u);
    EXPECT_TRUE(Near(Pixel(PX(-0.4f), PY(0.0f)), 0x080880, 6));
    EXPECT_TRUE(Near(Pixel(PX(0.5f), PY(0.5f)), 0x080880, 6));
    EXPECT_EQ(Pixel(PX(-0.4f) + 30, PY(0.0f)), 0u);
    EXPECT_EQ(Pixel(PX(0.0f), PY(-0.6f)), 0u);

    // Size 150 x width 2 = 300 is above the cull size 200.
    fx->Remove_Particles(lpLayer);
    AddParticle(*fx, lpLayer, CMath_Vector3(0.0f, 0.0f, 0.5f), 150.0f)->fWidthFactor = 2.0f;
    DrawMaterials(0xFF000000);
    EXPECT_EQ(fx->GetNumRenderedParticlesInThisFrame(), 0u);
    EXPECT_EQ(fx->GetRenderObject(0)->GetNumVertices(), 0u);
    EXPECT_EQ(Pixel(80, 60), 0u);
}

// A holder that deletes every object of the shared polygon renderer (a
// test's clean-up, Destroy) takes the system's three with them: the system
// must not keep drawing into the freed objects, its next pass takes new ones.
TEST_F(MaterialDraw, ObjectsDeletedByThePolygonRendererAreTakenAgain)
{
    CGraphics_PolygonRenderer* pr = lpSystem->GetPolygonRenderer();
    const unsigned long dwGeneration = pr->GetGeneration();
    pr->DeleteAllRenderingObjects();
    EXPECT_EQ(pr->GetGeneration(), dwGeneration + 1);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(fx->GetRenderObject(i), nullptr) << i;
    AddParticle(*fx, lpLayer, CMath_Vector3(-0.4f, 0.0f, 0.5f), 10.0f, 0, 33);
    DrawMaterials(0xFF000000);
    for (unsigned long i = 0; i < 3; ++i)
    {
        ASSERT_NE(fx->GetRenderObject(i), nullptr) << i;
        EXPECT_NE(pr->GetRenderingObjectIndex(fx->GetRenderObject(i)), 0xFFFFFFFFul) << i;
    }
    EXPECT_EQ(fx->GetRenderObject(0)->GetNumVertices(), 4u);
    EXPECT_TRUE(Near(Pixel(PX(-0.4f), PY(0.0f)), 0x080880, 6));
}

TEST_F(MaterialDraw, EffectOpacityOnlyWhileTheSerialsAgree)
{
    effects_test::Effect kEffect;
    kEffect.AddEmitter();
    CEffects_System::GameEffectNode* lpNode = nullptr;
    ASSERT_EQ(fx->Effect_Game_Add(&lpNode, &kEffect, fx->GetLayer(1), 1), Res_Ok);
    ParticleRecord* p = AddParticle(*fx, lpLayer, CMath_Vector3(0.0f, 0.0f, 0.5f), 10.0f);
    p->lpOwner = lpNode;
    p->qwOwnerSerial = lpNode->qwSerial;
    lpNode->fOpacity = 0.25f;
    DrawMaterials(0xFF000000);
    ASSERT_EQ(fx->GetRenderObject(0)->GetNumVertices(), 4u);
    EXPECT_FLOAT_EQ(fx->GetRenderObject(0)->GetVertex(0)->fWeight, 0.25f);
    // Recycled: the material path drops the opacity, the sprite path takes
    // the new effect's.
    lpNode->Remove();
    lpNode->fOpacity = 0.5f;
    DrawMaterials(0xFF000000);
    EXPECT_FLOAT_EQ(fx->GetRenderObject(0)->GetVertex(0)->fWeight, 1.0f);
    CGraphics_Texture kWhite;
    ASSERT_TRUE(LoadTexture(kWhite, L"textures\\white.tga"));
    p->fSize = 0.3f;
    DrawParticles(0xFF000000, &kWhite);
    EXPECT_TRUE(Near(Pixel(80, 60), 0x7F7F7F));
    EXPECT_EQ(fx->RemoveEffect(lpNode), Res_Ok);
}

TEST_F(MaterialDraw, TheSampleEffectDrawsWhereItsParticlesAre)
{
    CEffects_System::CEffects_LibraryEffect* lpFire =
        fx->GetEffectManager()->CreateResource(L"effects\\fire.effect", 0);
    ASSERT_NE(lpFire, nullptr);
    ASSERT_GT(lpFire->GetNumEmitters(), 0u);
    kCamera.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
    kCamera.LookAt(CMath_Vector3(0.0f, 1.0f, -4.0f), CMath_Vector3(0.0f, 1.0f, 0.0f));
    kCamera.SetupCamera();
    CEffects_System::GameEffectNode* lpNode = nullptr;
    ASSERT_EQ(fx->Effect_Game_Add(&lpNode, lpFire, lpLayer, 0), Res_Ok);
    lpNode->SetFree();
    lpNode->kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    lpNode->kRight = CMath_Vector3(1.0f, 0.0f, 0.0f);
    lpNode->kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
    lpNode->kFront = CMath_Vector3(0.0f, 0.0f, 1.0f);
    // Its sizes are screen sizes of the sprite path; a global scale as the
    // game's options set makes them visible in the world.
    fx->SetGlobalScale(10.0f);
    srand(7);
    for (int i = 0; i < 40; ++i)
        fx->Move_Time(0.016f);
    ASSERT_GT(lpLayer->GetNumParticles(), 5u);
    DrawMaterials(0xFF000000);
    ASSERT_GT(fx->GetNumRenderedParticlesInThisFrame(), 0u);
    // Every particle past a fifth of its life lights its own pixel.
    unsigned long dwChecked = 0, dwLit = 0;
    for (CEffects_System::ParticleNode* p = lpLayer->lpParticles; p; p = p->lpNext)
    {
        const float a = 1.0f - p->fRemainingLife * p->fInverseLife;
        if (a < 0.2f || a > 0.8f || p->kProjected.z <= 0.0f)
            continue;
        const int x = PX(p->kProjected.x), y = PY(p->kProjected.y);
        if (x < 0 || y < 0 || x >= Width || y >= Height)
            continue;
        ++dwChecked;
        dwLit += Pixel(x, y) != 0 ? 1 : 0;
    }
    EXPECT_GT(dwChecked, 0u);
    EXPECT_EQ(dwLit, dwChecked);
    EXPECT_EQ(Pixel(2, 2), 0u);
    lpNode->bAlive = 0;
    fx->Move_Time(0.016f);
    fx->SetGlobalScale(1.0f);
}

// ---------------------------------------------------------------------------
// Flares
// ---------------------------------------------------------------------------
namespace
{
class FlareDraw : public ParticleDraw
{
protected:
    void SetUp() override
    {
        ParticleDraw::SetUp();
        ASSERT_TRUE(LoadTexture(kGlows, effectcontent::kGlows));
        ASSERT_TRUE(LoadTexture(kStreaks, effectcontent::kStreaks));
        ASSERT_TRUE(LoadTexture(kComponents, effectcontent::kComponents));
        kFlare.SetGraphicsSystem(lpSystem);
        kFlare.SetName(effectcontent::kSampleFlare);
        ASSERT_EQ(kFlare.Create(0), Res_Ok);
        ASSERT_EQ(kFlare.kGlows.GetNumItems(), 1u);
        ASSERT_EQ(kFlare.kComponents.GetNumItems(), 3u);
    }
    // The flare renderer's order: glows, streaks, components, additive.
    template <class FG, class FS, class FC> void DrawFlare(FG kGlow, FS kStreak, FC kComponent)
    {
        DrawSprites(0xFF000000, [&] {
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 2);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaBlend, 1);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_AlphaTest, 0);
            sr->SetRenderState(CGraphics_SpriteRenderer::RDS_ZWrite, 0);
            sr->SetTexture(kGlows.GetTexture(), 0);
            kGlow();
            sr->SetTexture(kStreaks.GetTexture(), 0);
            kStreak();
            sr->SetTexture(kComponents.GetTexture(), 0);
            kComponent();
        });
    }
    CGraphics_Texture kGlows, kStreaks, kComponents;
    Flare kFlare;
};
} // namespace

TEST_F(FlareDraw, SampleFlarePartsAtTheirPixels)
{
    // The light at pixel (40, 30): homogeneous (-0.5, 0.5), depth 0.99
    // (size factor 1).
    const CMath_Vector3 kLight(40.0f, 30.0f, 0.99f);
    const CMath_Vector2 kOne(1.0f, 1.0f);
    DrawFlare([&] { kFlare.RenderGlow(sr, kLight, 1.0f, kOne); }, [&] { kFlare.RenderStreak(sr, kLight, 1.0f, kOne); },
              [&] { kFlare.RenderFlare(sr, kLight, 1.0f, kOne); });
    // The glow (half size 0.2: 16 x 12 pixels) is white at the light.
    EXPECT_GT(Red(Pixel(40, 30)), 200u);
    // A streak ray runs along the horizontal beyond the glow (to 24 pixels).
    EXPECT_GT(Green(Pixel(59, 30)), 8u);
    EXPECT_EQ(Pixel(40 + 30, 30), 0u);
    // Discs at positions 0.5, 1 (the centre) and 1.5 (mirrored); blue is
    // 0.6 x 255 at their centres.
    const int kAt[3][2] = {{60, 45}, {80, 60}, {100, 75}};
    for (const auto& p : kAt)
    {
        EXPECT_GT(Blue(Pixel(p[0], p[1])), 120u) << p[0];
        EXPECT_LT(Red(Pixel(p[0], p[1])), Blue(Pixel(p[0], p[1]))) << p[0];
    }
    EXPECT_EQ(Pixel(140, 100), 0u);
    // The scene for a person to look at: effects_flare_scene.png in the
    // temporary folder.
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    const std::wstring kShot = std::wstring(szFolder) + L"effects_flare_scene.png";
    lpSystem->SaveBackBuffer(kShot.c_str());
    EXPECT_GT(CTestFiles::Read(kShot).size(), 100u);
}

TEST_F(FlareDraw, WorldFormFadeAndCulling)
{
    CGraphics_Camera kView;
    kView.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
    kView.LookAt(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 1.0f));
    kView.SetFarDistance(1000.0f);
    kView.SetupCamera();
    // The glow's brightness at the light relative to a light within 50
    // units: 0.52 at 55, nothing at 60 or behind the camera.
    auto Glow = [&](float z, float fOpacity) {
        const CMath_Vector3 kLight(0.0f, 0.0f, z);
        DrawFlare([&] { kFlare.RenderGlow(sr, &kView, kLight, fOpacity); }, [] {}, [] {});
        return static_cast<float>(Red(Pixel(80, 60)));
    };
    const float fFull = Glow(40.0f, 1.0f);
    ASSERT_GT(fFull, 200.0f);
    EXPECT_NEAR(Glow(55.0f, 1.0f) / fFull, 1.0f - 525.0f / 1100.0f, 0.02f);
    EXPECT_NEAR(Glow(30.0f, 0.5f) / fFull, 0.5f, 0.02f);
    EXPECT_EQ(Glow(60.0f, 1.0f), 0.0f);
    EXPECT_EQ(Glow(-30.0f, 1.0f), 0.0f);
}

TEST(EffectContent, CommittedFilesAreWhatTheMakersDraw)
{
    effects_test::InitTables();
    CTestFiles kFiles;
    const wchar_t* lpWrite = _wgetenv(L"KYR_WRITE_EFFECT_CONTENT");
    struct SImage
    {
        const wchar_t* lpPath;
        void (*lpMake)(CGraphics_FrameBuffer&);
        unsigned long dwFormat;
    } kImages[] = {{effectcontent::kAtlas, effectcontent::MakeAtlas, 2},
                   {effectcontent::kGlows, effectcontent::MakeGlows, 0},
                   {effectcontent::kComponents, effectcontent::MakeComponents, 0},
                   {effectcontent::kStreaks, effectcontent::MakeStreaks, 0}};
    for (const SImage& k : kImages)
    {
        CGraphics_FrameBuffer kImage;
        k.lpMake(kImage);
        const std::wstring kFresh = kFiles.Path(L"content.img");
        ASSERT_EQ(kImage.SaveToFile(kFresh.c_str(), k.dwFormat), Res_Ok);
        if (lpWrite)
            kImage.SaveToFile((std::wstring(lpWrite) + L"\\" + k.lpPath).c_str(), k.dwFormat);
        EXPECT_EQ(CTestFiles::Read(kFresh), CTestFiles::Read(k.lpPath))
            << std::string(k.lpPath, k.lpPath + wcslen(k.lpPath));
    }
    effects_test::CGraphBuilder b;
    effectcontent::MakeSampleFlare(b);
    const std::wstring kFresh = kFiles.Path(L"content.flare");
    ASSERT_EQ(b.kGraph.SaveToFile(kFresh.c_str()), Res_Ok);
    if (lpWrite)
        b.kGraph.SaveToFile((std::wstring(lpWrite) + L"\\" + effectcontent::kSampleFlare).c_str());
    EXPECT_EQ(CTestFiles::Read(kFresh), CTestFiles::Read(effectcontent::kSampleFlare));
    // The sample flare reads back whole.
    Flare kFlare;
    kFlare.SetName(effectcontent::kSampleFlare);
    kFlare.Create(0);
    EXPECT_EQ(kFlare.kGlows.GetNumItems(), 1u);
    EXPECT_EQ(kFlare.kStreaks.GetNumItems(), 1u);
    ASSERT_EQ(kFlare.kComponents.GetNumItems(), 3u);
    EXPECT_EQ(kFlare.kComponents[2]->dwAngle, 166u);
    EXPECT_EQ(kFlare.kComponents[2]->dwImage, 4u);
}
