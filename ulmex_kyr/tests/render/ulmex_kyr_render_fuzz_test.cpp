// Records from creature files and scripts at their extremes: durations,
// radii, sizes, lives, positions and decal indices drawn from a seeded table
// of edge values (0, negatives, huge, infinite, NaN) go through ageing, the
// effect passes, the decal pass, the light list and the keyboard display
// without a crash, and every list stays consistent. Images of random sizes
// are refused unless they fit.
#include "ulmex_kyr_render_effects.h"
#include "ulmex_kyr_visualisation_system.h"

#include "ulmex_kyr_test_render.h"

#include "core_graphics_framebuffer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"

#include <limits>
#include <random>

using namespace kyrrender;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
// Durations and lives are divided and compared in the code under test, so the table mixes both
// zeros, a tiny divisor, ordinary values, magnitudes that overflow when squared, both infinities
// and NaN.
const float kEdges[] = {0.0f,
                        -0.0f,
                        1e-30f,
                        0.016f,
                        0.5f,
                        1.0f,
                        -1.0f,
                        39.9f,
                        1e30f,
                        -1e30f,
                        kInf,
                        -kInf,
                        std::numeric_limits<float>::quiet_NaN()};

// Supplies all random input from one generator with a fixed seed, so a failing round can be
// repeated. Each call advances the generator, which means that an added or removed draw changes
// all values after it.
class CEdgeSource
{
public:
    explicit CEdgeSource(unsigned int dwSeed) : kRandom(dwSeed) {}
    float Float() { return kEdges[kRandom() % (sizeof(kEdges) / sizeof(kEdges[0]))]; }
    CMath_Vector3 Vector() { return CMath_Vector3(Float(), Float(), Float()); }
    unsigned long Index()
    {
        // Small indices are mixed with ones up to the largest 32-bit value, so the decal pass also
        // meets indices far outside its texture table.
        const unsigned long k[] = {0, 5, 23, 24, 1000, 0xFFFFFFFF};
        return k[kRandom() % 6];
    }
    unsigned int Next() { return kRandom(); }

private:
    std::mt19937 kRandom;
};

class EffectFuzz : public CWorldDrawFixture
{
};
} // namespace

TEST_F(EffectFuzz, ExtremeRecordsGoThroughEveryPassWithoutACrash)
{
    const MaterialRef kMaterial = Material(ProgressText(0x80));
    CEdgeSource e(6411);
    CGraphics_PolygonRenderer::CRenderableObject* lpShock = lpRenderer->AddRenderingObject();
    CGraphics_PolygonRenderer::CRenderableObject* lpExplo = lpRenderer->AddRenderingObject();
    TResourceManager<CGraphics_Model>::THandleR kBox;
    lpSystem->GetModelManager()->CreateResource(kBox, L"models\\kyr\\auras\\box.model", 0, 3);
    CEngine_ModelRenderer::SModelRenderDataEx kData;
    kData.lpCamera = &kCamera;
    // All textures are null, so even a decal whose index lies within the table has no image to
    // draw with.
    CGraphics_Texture* lpTextures[Kyr_NumDecalTextures] = {};
    for (int dRound = 0; dRound < 30; ++dRound)
    {
        // The lists are built afresh in each round, so the records aged at the end of one round do
        // not reach the next.
        TPArray<SDecal> kDecals;
        TPArray<SShockwave> kShockwaves;
        TArray<SExplosion> kExplosions;
        TArray<SLight> kLights;
        for (int i = 0; i < 12; ++i)
        {
            *kDecals.Add() = SDecal{e.Index(), e.Vector(), e.Vector(), e.Float(), e.Float()};
            SShockwave* s = kShockwaves.Add();
            s->kMaterial = kMaterial;
            s->kPosition = e.Vector();
            s->fLife = e.Float();
            s->fDuration = e.Float();
            s->fStartRadius = e.Float();
            s->fEndRadius = e.Float();
            SExplosion* x = kExplosions.Add();
            // About half of the explosions keep an empty material, which the pass has to tolerate
            // next to valid ones.
            if (e.Next() % 2)
                x->kMaterial = kMaterial;
            x->kPosition = e.Vector();
            x->fLife = e.Float();
            x->fDuration = e.Float();
            x->fSize = e.Float();
            SLight l;
            l.kPosition = e.Vector();
            l.kColor = CMath_Color(e.Float(), e.Float(), e.Float(), e.Float());
            l.fRadius = e.Float();
            l.kAttenuation = CMath_Vector4(e.Float(), e.Float(), e.Float(), e.Float());
            // The reference point changes with each insertion, so no sorted order can be expected
            // afterwards, only success and the limit of eight.
            ASSERT_EQ(Kyr_InsertNearestLight(kLights, l, e.Vector()), Res_Ok);
        }
        EXPECT_LE(kLights.GetNumItems(), 8u);
        for (int i = 0; i < 12; ++i)
        {
            const float t = Kyr_GetEffectProgress(e.Float(), e.Float());
            const float f = Kyr_GetEffectFade(e.Float(), e.Float());
            // NaN fails both comparisons, so this also demands a real number. The progress value
            // has no such check and only has to be computed without a crash.
            EXPECT_TRUE(f >= 0.0f && f <= 1.0f) << f;
            (void)t;
        }
        Draw([&] {
            EXPECT_EQ(Kyr_RenderShockwaves(&kScene, kShockwaves, lpRenderer, lpShock), Res_Ok);
            EXPECT_EQ(Kyr_RenderExplosions(&kScene, kExplosions, lpRenderer, lpExplo, e.Vector(), e.Vector()), Res_Ok);
            EXPECT_EQ(Kyr_RenderDecals(kData, kBox, lpTextures, &kCamera, kDecals, e.Float()), Res_Ok);
        });
        // Six indices make the two triangles of a quad, so a shockwave is either written whole or
        // left out, never cut short.
        EXPECT_EQ(lpShock->GetNumIndices() % 6, 0u);
        const unsigned long dwBefore = kExplosions.GetNumItems();
        Kyr_AgeEffects(kDecals, kShockwaves, kExplosions, e.Float());
        // Ageing can remove explosions but must not add any, whatever the time step, including a
        // negative or NaN one.
        EXPECT_LE(kExplosions.GetNumItems(), dwBefore);
        // A removed shockwave must not leave a null entry behind, as its place in the list would
        // still be counted.
        for (unsigned long i = 0; i < kShockwaves.GetNumItems(); ++i)
            EXPECT_NE(kShockwaves.Get(i), nullptr);
    }
}

TEST_F(EffectFuzz, TheKeyDisplayTakesExtremeLightsAndRefusesWrongImages)
{
    CEdgeSource e(2472);
    CVisualisationSystem v;
    v.Create(lpSystem);
    v.SetRenderSimulator(1);
    CGraphics_SpriteRenderer* sr = lpSystem->GetSpriteRenderer();
    for (int dRound = 0; dRound < 40; ++dRound)
    {
        // Each round starts without lights, so it has five and the load does not grow over the 40
        // rounds.
        v.DeleteAllLights();
        for (int i = 0; i < 5; ++i)
        {
            CVisualisationLightSource* l = v.AddLight();
            l->SetPosition(e.Vector());
            l->SetColor(CMath_Color(e.Float(), e.Float(), e.Float(), e.Float()));
            l->SetRadius(e.Float());
        }
        v.SetSceneSize(e.Float());
        EXPECT_EQ(v.Update(e.Vector(), e.Vector(), e.Vector(), e.Vector()), 1);
        // The result is dropped: the conversion merely has to survive colours that are infinite,
        // negative or NaN.
        for (int k = 0; k < CVisualisationSystem::NumKeys; ++k)
            CVisualisationSystem::ColorToRGB565(v.GetKeyColor(k));
        sr->Clear();
        EXPECT_EQ(v.RenderSimulator(e.Float(), e.Float(), e.Float()), 1);
        sr->Clear();
        // The sizes sit on and right beside the accepted ones: 115 with 114 and 116, 800 with 799,
        // 480 with 481. The key index runs from 0 to 11, which includes two beyond the last valid
        // one.
        const unsigned long kWidths[6] = {1, 114, 115, 116, 799, 800}, kHeights[6] = {1, 114, 115, 116, 480, 481};
        const unsigned long w = kWidths[e.Next() % 6], h = kHeights[e.Next() % 6], dwKey = e.Next() % 12;
        CGraphics_FrameBuffer kImage;
        kImage.Create(w, h);
        // Only exact sizes are accepted. An image of 115 x 115 is taken for key 9 but refused for
        // key 10, and 800 x 481 is refused as a screen.
        const int bScreen = w == 800 && h == 480, bKey = w == 115 && h == 115 && dwKey < 10;
        EXPECT_EQ(v.UpdateRazerTouchscreenImage(kImage), bScreen ? 1 : 0) << w << " x " << h;
        EXPECT_EQ(v.UpdateRazerKeyImage(kImage, dwKey), bKey ? 1 : 0) << w << " x " << h << " key " << dwKey;
    }
}
