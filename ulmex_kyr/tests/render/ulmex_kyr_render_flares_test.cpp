// The flare renderer's three passes (read back from the sprite renderer's
// commands and from the device), the lightmapper's lights, and the document
// pop-up drawn at its place.
#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"
#include "ulmex_kyr_render_popups.h"

#include "ulmex_kyr_test_render.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_math_tables.h"

#include <type_traits>
#include <vector>

using namespace kyrrender;

namespace
{
typedef CEffects_System::CEffects_Flare Flare;
typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;

// The tests add flares to kRenderer, whose Render writes commands into the sprite renderer. These
// can be counted as they stand, or turned into pixels by calling sr->Render inside Draw.
class FlareRender : public CWorldDrawFixture
{
protected:
    Flare kFlare;
    TextureRef kFlares, kStreaks, kGlows;
    CKyr_FlareRenderer kRenderer;
    // Borrowed from lpSystem in SetUp and not released here.
    CGraphics_SpriteRenderer* sr = nullptr;

    void SetUp() override
    {
        CWorldDrawFixture::SetUp();
        Math_InitLookupTables();
        kFlare.SetGraphicsSystem(lpSystem);
        kFlare.SetName(L"effects\\flares\\sample.flare");
        // Create takes no path, so the graphics system and the name must be set before it.
        ASSERT_EQ(kFlare.Create(0), Res_Ok);
        // A flare without components could pass through the renderer and draw little or nothing,
        // so the sample is checked before it is relied on.
        ASSERT_GT(kFlare.kComponents.GetNumItems(), 0u);
        TGraphicsResourceManager<CGraphics_Texture>* m = lpSystem->GetTextureManager();
        ASSERT_EQ(m->CreateResource(kFlares, L">textures\\lens_flares\\lens_mansec.tga", 0, 3), Res_Ok);
        ASSERT_EQ(m->CreateResource(kStreaks, L">textures\\lens_flares\\lens_streaks.tga", 0, 3), Res_Ok);
        ASSERT_EQ(m->CreateResource(kGlows, L">textures\\lens_flares\\lens_glows.tga", 0, 3), Res_Ok);
        // The camera sits at the origin and looks along +z, so a flare at (0, 0, 20) falls on the
        // middle of the screen.
        Look(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 1));
        ASSERT_EQ(kRenderer.Create(lpSystem), Res_Ok);
        sr = lpSystem->GetSpriteRenderer();
    }
    // Old sprite commands are cleared first, so what is counted afterwards comes from this call
    // alone. The flare list itself is kept, and flares added earlier are rendered again.
    Result Render(CGraphics_Texture* lpFlares)
    {
        sr->Clear();
        return kRenderer.Render(&kCamera, lpFlares, kStreaks, kGlows);
    }
    // The primitives drawn after each texture command, by texture.
    std::vector<unsigned long> PrimitivesPerTexture(const std::vector<IDirect3DTexture9*>& kTextures)
    {
        std::vector<unsigned long> k(kTextures.size(), 0);
        // No known texture has been set yet, and primitives met before the first one are not
        // counted.
        int dCurrent = -1;
        const TArray<CGraphics_SRData>& c = sr->GetCommands();
        for (unsigned long i = 0; i < c.GetNumItems(); ++i)
        {
            const CGraphics_SRData* d = c.Get(i);
            // A texture command selects the counter for the primitives that follow. A texture that
            // is not in kTextures leaves the selection as it was.
            if (d->dwKind == CGraphics_SpriteRenderer::RDS_Texture)
                for (size_t t = 0; t < kTextures.size(); ++t)
                    if (kTextures[t] == d->lpTexture)
                        dCurrent = static_cast<int>(t);
            if (dCurrent >= 0)
                k[dCurrent] += d->dwPrimitives;
        }
        return k;
    }
};
} // namespace

TEST_F(FlareRender, TheSampleFlareDrawsInAllThreePassesANullFlareInNone)
{
    // The order glows, streaks, flares fixes what k[0], k[1] and k[2] mean below.
    const std::vector<IDirect3DTexture9*> kOrder = {kGlows->GetTexture(), kStreaks->GetTexture(),
                                                    kFlares->GetTexture()};
    // A null flare is accepted into the list and takes slot 0, but gives no primitives.
    kRenderer.AddFlare(CMath_Vector3(0, 0, 20), nullptr, 1.0f);
    ASSERT_EQ(Render(kFlares), Res_Ok);
    EXPECT_EQ(PrimitivesPerTexture(kOrder), (std::vector<unsigned long>{0, 0, 0}));

    kRenderer.AddFlare(CMath_Vector3(0, 0, 20), &kFlare, 1.0f);
    // The null flare is still in slot 0, so the real one is in slot 1. Its visibility is the
    // default, as no fourth argument was given.
    EXPECT_EQ(kRenderer.GetFlare(1)->dVisibility, 1);
    // The first call only records commands and the second sends them to the device. The commands
    // remain afterwards, so they can still be counted below.
    Draw([&] {
        Render(kFlares);
        sr->Render();
    });
    const std::vector<unsigned long> k = PrimitivesPerTexture(kOrder);
    // Each glow is a quad of two triangles. The exact count also shows that the null flare added
    // nothing.
    EXPECT_EQ(k[0], 2u * kFlare.kGlows.GetNumItems());
    EXPECT_GT(k[1], 0u);
    EXPECT_GE(k[2], 2u);
    EXPECT_GT(Channel(ReadBackBufferPixel(lpDevice, Width / 2, Height / 2), 16), 64) << "the glow at the light";
}

TEST_F(FlareRender, RenderNeedsTheFlareTextureAndClearKeepsNothing)
{
    kRenderer.AddFlare(CMath_Vector3(0, 0, 20), &kFlare, 1.0f, 7);
    EXPECT_EQ(kRenderer.GetFlare(0)->dVisibility, 7);
    EXPECT_EQ(Render(nullptr), Res_Error);
    CKyr_FlareRenderer kNoSystem;
    // The list needs a flare here, because an empty list returns Res_Ok, as shown further down.
    kNoSystem.AddFlare(CMath_Vector3(0, 0, 20), &kFlare, 1.0f);
    EXPECT_EQ(kNoSystem.Render(&kCamera, kFlares, kStreaks, kGlows), Res_Error);
    kRenderer.Clear();
    EXPECT_EQ(kRenderer.GetNumFlares(), 0u);
    sr->Clear();
    const unsigned long dwBefore = sr->GetCommands().GetNumItems();
    // Called directly, since the helper would clear the commands and spoil the comparison with
    // dwBefore.
    EXPECT_EQ(kRenderer.Render(&kCamera, kFlares, kStreaks, kGlows), Res_Ok);
    EXPECT_EQ(sr->GetCommands().GetNumItems(), dwBefore) << "an empty list sets no state";
}

// Copies would share one list: none can be made.
static_assert(!std::is_copy_constructible<CKyr_FlareRenderer>::value &&
                  !std::is_copy_assignable<CKyr_FlareRenderer>::value,
              "the flare renderer is not copyable");
static_assert(!std::is_copy_constructible<CKyr_Lightmapper>::value && !std::is_copy_assignable<CKyr_Lightmapper>::value,
              "the lightmapper is not copyable");

TEST(Lightmapper, ClearKeepsTheStorageAndTheNextLightLandsInSlotZero)
{
    CKyr_Lightmapper k;
    EXPECT_EQ(k.GetAmbient().r, 0.0f);
    EXPECT_EQ(k.GetColorMultiplier().g, 1.0f);
    const CMath_Vector4 kAttenuation(1, 2, 3, 4);
    // The lights differ in x and in bit 0x400 of the flags, set for the middle one only, which is
    // the one reported as fake. 0.6 and 0.8 form a unit direction, as 0.36 + 0.64 = 1.
    for (int i = 0; i < 3; ++i)
        k.AddLight(CMath_Vector3(static_cast<float>(i), 0, 0), CMath_Color(1, 0, 0), 5.0f, 0.5f, i == 1 ? 0x401u : 0x1u,
                   7, 0.6f, 0.8f, kAttenuation);
    ASSERT_EQ(k.GetNumLights(), 3u);
    EXPECT_EQ(k.IsLightFake(1), 1);
    EXPECT_EQ(k.IsLightFake(0), 0);
    const CKyr_Lightmapper::SLightData* d = k.GetLight(2);
    // From a = 0.6 and b = 0.8, axis B is axis A turned by a quarter: (-0.8, 0.6, 0).
    EXPECT_EQ(d->kAxisA.x, 0.6f);
    EXPECT_EQ(d->kAxisB.x, -0.8f) << "axis B (-b, a, 0)";
    EXPECT_EQ(d->kAxisB.y, 0.6f);
    EXPECT_EQ(k.GetLightAttenuation(2).w, 4.0f);
    // Taken before Clear, to show that the list empties without giving up its storage.
    const unsigned long dwCapacity = k.GetCapacity();
    ASSERT_GT(dwCapacity, 0u);
    k.Clear();
    EXPECT_EQ(k.GetNumLights(), 0u);
    EXPECT_EQ(k.GetCapacity(), dwCapacity);
    // The position and radius differ from those of the old first light (0 and 5), so leftover data
    // in slot 0 would show.
    k.AddLight(CMath_Vector3(9, 9, 9), CMath_Color(0, 1, 0), 2.0f, 0.0f, 0, 0, 1.0f, 0.0f, kAttenuation);
    EXPECT_EQ(k.GetLightPosition(0).x, 9.0f);
    EXPECT_EQ(k.GetLightRadius(0), 2.0f);
    // Rendering succeeds without a graphics system and with a light in the list.
    EXPECT_EQ(k.Render(CMath_Vector3(0, 0, 0)), Res_Ok);
    EXPECT_EQ(k.GetTexture(), nullptr) << "no light map is built";
}

namespace
{
class Popups : public CWorldDrawFixture
{
protected:
    // 1 when a pixel of the rectangle is not the background.
    int Ink(int x0, int y0, int x1, int y1)
    {
        // The right and bottom edges are excluded. The scan stops at the first pixel that is not
        // 0, but an empty rectangle is read to its end, one pixel at a time.
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (ReadBackBufferPixel(lpDevice, x, y) != 0)
                    return 1;
        return 0;
    }
};
} // namespace

TEST_F(Popups, TheSampleDocumentShowsAtItsPlaceAndAMissingFileStillShows)
{
    CKyr_Popups kPopups;
    ASSERT_EQ(kPopups.Create(lpSystem), Res_Ok);
    // Without a font there would be no text to find in the pixel checks.
    ASSERT_TRUE(kPopups.GetFont().IsValid());
    EXPECT_EQ(kPopups.IsVisible(), 0);
    ASSERT_EQ(kPopups.AddPopup(L"documents\\sample_letter.txt"), Res_Ok);
    EXPECT_EQ(kPopups.IsVisible(), 1);
    TRectangle<float> kRect(0, 0, 0, 0);
    // The rectangle is filled in by the call. A width above 0 shows that the text was really laid
    // out, which the two upper limits alone would not.
    kPopups.GetDocument().GetRectangle(kRect);
    EXPECT_GT(kRect.width, 0.0f);
    EXPECT_LE(kRect.x + kRect.width, 400.0f) << "laid out 400 wide";
    EXPECT_LE(kRect.y + kRect.height, 200.0f) << "and 200 high";
    CGraphics_SpriteRenderer* sr = lpSystem->GetSpriteRenderer();
    // Old sprite commands go first, then the pop-up records its own, and the last call draws them.
    // In another order the frame would show stale commands or none.
    Draw([&] {
        sr->Clear();
        kPopups.Render();
        sr->Render();
    });
    EXPECT_EQ(Ink(10, 10, Width, Height), 1);
    // The bound of 9 is exclusive, so rows 0 to 8 must be blank and row 9 is left unchecked. The
    // same holds for the columns below.
    EXPECT_EQ(Ink(0, 0, Width, 9), 0) << "nothing above y = 10";
    EXPECT_EQ(Ink(0, 0, 9, Height), 0) << "nothing left of x = 10";

    CKyr_Popups kMissing;
    kMissing.Create(lpSystem);
    // A missing file is not reported as an error: the pop-up becomes visible all the same and can
    // be rendered.
    EXPECT_EQ(kMissing.AddPopup(L"documents\\no_such_document.txt"), Res_Ok);
    EXPECT_EQ(kMissing.IsVisible(), 1);
    EXPECT_EQ(kMissing.Render(), Res_Ok);
}
