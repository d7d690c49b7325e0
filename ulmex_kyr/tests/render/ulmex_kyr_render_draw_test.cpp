// The effect passes drawn on the test device and read back: shockwave rings
// on the ground at their radius and progress, explosions facing the camera,
// each item in its own material, the scene record left as it was, and the
// decals' range rule.
#include "ulmex_kyr_render_effects.h"

#include "ulmex_kyr_test_render.h"

#include "core_graphics_framebuffer.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <cstring>
#include <vector>

using namespace kyrrender;

namespace
{
typedef CGraphics_PolygonRenderer PR;

// Holds the two lists that the tests fill and then hand to the render functions inside the
// callback given to Draw. Pixels are read back with At only after Draw has returned. DecalDraw
// builds on this class, so it has these lists too.
class EffectDraw : public CWorldDrawFixture
{
protected:
    TPArray<SShockwave> kShockwaves;
    TArray<SExplosion> kExplosions;

    // fLife counts down, so progress is 1 - fLife / fDuration. With a duration of 1, a life of
    // 0.25 gives 0.75, and a life of 1.5 gives -0.5, which marks a shockwave that is still
    // waiting. The radius runs from fStart to fEnd along the same progress.
    SShockwave* AddShockwave(const CMath_Vector3& p, float fLife, float fDuration, float fStart, float fEnd,
                             const MaterialRef& kMaterial)
    {
        SShockwave* s = kShockwaves.Add();
        s->kPosition = p;
        s->fLife = fLife;
        s->fDuration = fDuration;
        s->fStartRadius = fStart;
        s->fEndRadius = fEnd;
        s->kMaterial = kMaterial;
        return s;
    }
    // The duration is fixed at 1, so fLife alone sets the state: the default 0.5 is half-way and
    // drawable, and a value above 1 makes an explosion that waits. fSize is the half-width of the
    // quad, not its full width.
    void AddExplosion(const CMath_Vector3& p, float fSize, const MaterialRef& kMaterial, float fLife = 0.5f)
    {
        SExplosion* e = kExplosions.Add();
        e->kPosition = p;
        e->fLife = fLife;
        e->fDuration = 1.0f;
        e->fSize = fSize;
        e->kMaterial = kMaterial;
    }
};
} // namespace

TEST_F(EffectDraw, AShockwaveCoversItsRadiusAtItsProgressInItsOwnTint)
{
    // The number given to each material comes back in the blue channel, so blue tells which
    // material drew a pixel, while red carries the progress and green the fade.
    const MaterialRef kA = Material(ProgressText(0x40)), kB = Material(ProgressText(0xC0));
    // Radius 2 + (6 - 2) x 0.5 = 4 at t = 0.5, f = 0.5.
    AddShockwave(CMath_Vector3(-5, 0, 0), 0.5f, 1.0f, 2.0f, 6.0f, kA);
    // Not drawn yet: takes no quad.
    AddShockwave(CMath_Vector3(0, 0, 6), 1.5f, 1.0f, 1.0f, 1.0f, kA);
    // t = 0.75 and radius 1 + 2 x 0.75 = 2.5, f = 0.25, with the second tint.
    AddShockwave(CMath_Vector3(5, 0, 0), 0.25f, 1.0f, 1.0f, 3.0f, kB);
    PR::CRenderableObject* o = lpRenderer->AddRenderingObject();
    ASSERT_NE(o, nullptr);
    Draw([&] { EXPECT_EQ(Kyr_RenderShockwaves(&kScene, kShockwaves, lpRenderer, o), Res_Ok); });
    // A quad takes 6 indices, so 12 means that the waiting shockwave added none.
    EXPECT_EQ(o->GetNumIndices(), 12u) << "two drawable shockwaves";
    // 0.5 of full scale is 127.5, hence 128 with a small tolerance for red and green. Blue is a
    // constant of the material and must match exactly.
    const DWORD a = At(CMath_Vector3(-5, 0, 0));
    EXPECT_NEAR(Channel(a, 16), 128, 3) << "t";
    EXPECT_NEAR(Channel(a, 8), 128, 3) << "f";
    EXPECT_EQ(Channel(a, 0), 0x40);
    // This point is about 5.2 from the centre, beyond the radius of 4, yet it is covered: the
    // radius is the half side of a square on the ground. A circular shape has to come from the
    // material.
    EXPECT_EQ(At(CMath_Vector3(-5 + 3.7f, 0, 3.7f)), a) << "inside the square of radius 4";
    EXPECT_EQ(At(CMath_Vector3(-5 - 3.7f, 0, -3.7f)), a);
    EXPECT_EQ(At(CMath_Vector3(-5 + 4.4f, 0, 0)), 0u) << "outside it";
    EXPECT_EQ(At(CMath_Vector3(0, 0, 6)), 0u) << "the waiting one";
    // 0.75 x 255 is about 191 for the progress and 0.25 x 255 about 64 for the fade.
    const DWORD b = At(CMath_Vector3(5, 0, 0));
    EXPECT_NEAR(Channel(b, 16), 191, 3);
    EXPECT_NEAR(Channel(b, 8), 64, 3);
    EXPECT_EQ(Channel(b, 0), 0xC0);
    // The half side is 2.5 here, so 2.2 lies inside on both axes and 2.8 lies outside.
    EXPECT_EQ(At(CMath_Vector3(5 + 2.2f, 0, 2.2f)), b);
    EXPECT_EQ(At(CMath_Vector3(5 + 2.8f, 0, 0)), 0u);
}

TEST_F(EffectDraw, TheAmbientIsWhiteWhileEffectsDrawAndRestoredAfter)
{
    // The material returns the ambient colour it was given, so the pixel shows what the renderer
    // set for the draw.
    const MaterialRef kAmbient = Material(EffectMaterialText("return diffuse_color;"));
    AddShockwave(CMath_Vector3(0, 0, 0), 0.5f, 1.0f, 3.0f, 3.0f, kAmbient);
    // None of the four colours is white and their x values differ. A missing override would
    // therefore show in the pixel, and a colour put back into the wrong slot would show in the
    // comparison.
    for (int i = 0; i < 4; ++i)
        kScene.kDiffuseColor[i] = CMath_Vector3(0.1f * i, 0.2f, 0.3f);
    PR::SSceneRenderData kBefore = kScene;
    PR::CRenderableObject* o = lpRenderer->AddRenderingObject();
    Draw([&] { Kyr_RenderShockwaves(&kScene, kShockwaves, lpRenderer, o); });
    EXPECT_EQ(At(CMath_Vector3(0, 0, 0)), 0xFFFFFFu);
    // The whole record is compared, not just the four colours, so a change left behind in another
    // field fails as well.
    EXPECT_EQ(std::memcmp(&kBefore, &kScene, sizeof(kScene)), 0);
}

TEST_F(EffectDraw, EmptyListsTouchNothingAndTheRenderableIsNeeded)
{
    PR::CRenderableObject* o = lpRenderer->AddRenderingObject();
    // This quad is put in beforehand as a marker. If a call with an empty list cleared the
    // renderable or added to it, the vertex count would no longer be 4.
    o->AddQuad(CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(1, 0, 1), CMath_Vector3(0, 0, 1));
    PR::SSceneRenderData kBefore = kScene;
    EXPECT_EQ(Kyr_RenderShockwaves(&kScene, kShockwaves, lpRenderer, o), Res_Ok);
    EXPECT_EQ(Kyr_RenderExplosions(&kScene, kExplosions, lpRenderer, o, kCamera.GetRight(), kCamera.GetUp()), Res_Ok);
    EXPECT_EQ(std::memcmp(&kBefore, &kScene, sizeof(kScene)), 0);
    EXPECT_EQ(o->GetNumVertices(), 4u);

    // Each list now holds one item whose life is within its duration, so the calls below cannot
    // succeed merely because there is nothing to draw.
    AddShockwave(CMath_Vector3(0, 0, 0), 0.5f, 1.0f, 1.0f, 1.0f, MaterialRef());
    AddExplosion(CMath_Vector3(0, 0, 0), 1.0f, MaterialRef());
    // The first call lacks the renderable and the second the renderer. Either one missing is an
    // error, and the marker quad must survive it.
    EXPECT_EQ(Kyr_RenderShockwaves(&kScene, kShockwaves, lpRenderer, nullptr), Res_Error);
    EXPECT_EQ(Kyr_RenderExplosions(&kScene, kExplosions, nullptr, o, kCamera.GetRight(), kCamera.GetUp()), Res_Error);
    EXPECT_EQ(o->GetNumVertices(), 4u);
}

TEST_F(EffectDraw, AnExplosionFacesTheCameraFromEveryAngle)
{
    const MaterialRef kRed = Material(FlatEffectText(0xFF2010));
    AddExplosion(CMath_Vector3(0, 1, 0), 2.0f, kRed);
    // The second eye is a quarter turn round and 3 units above the target. A quad fixed in the
    // plane that faces the first eye would be seen edge-on from there and miss the points below.
    const CMath_Vector3 kEyes[2] = {CMath_Vector3(0, 1, -12), CMath_Vector3(12, 4, 0)};
    for (const CMath_Vector3& kEye : kEyes)
    {
        // The camera must be turned before its axes are read, because the quad is built from the R
        // and U passed in.
        Look(kEye, CMath_Vector3(0, 1, 0));
        PR::CRenderableObject* o = lpRenderer->AddRenderingObject();
        const CMath_Vector3 R = kCamera.GetRight(), U = kCamera.GetUp(), C(0, 1, 0);
        Draw([&] { Kyr_RenderExplosions(&kScene, kExplosions, lpRenderer, o, R, U); });
        EXPECT_EQ(At(C), 0xFF2010u) << kEye.x;
        // The size of 2 is the half-width, so 1.8 along an axis is inside and 2.4 is outside. The
        // up axis is tried downwards for the inside and upwards for the outside.
        EXPECT_EQ(At(C + R * 1.8f), 0xFF2010u) << "its half-width along the right axis";
        EXPECT_EQ(At(C - U * 1.8f), 0xFF2010u) << "and along the up axis";
        EXPECT_EQ(At(C + R * 2.4f), 0u);
        EXPECT_EQ(At(C + U * 2.4f), 0u);
        // Each angle gets a rendering object of its own, removed here so that the quad built for
        // one camera is not still registered for the next.
        lpRenderer->RemoveRenderingObject(o);
    }
}

TEST_F(EffectDraw, ExplosionsDrawInTheirOwnMaterialsAndAnUnloadedOneKeepsItsPlace)
{
    Look(CMath_Vector3(0, 0, -14), CMath_Vector3(0, 0, 0));
    const MaterialRef kRed = Material(FlatEffectText(0xE00000)), kBlue = Material(FlatEffectText(0x0000E0));
    // The centres are 3 apart and no two quads overlap: the first ends at x = -4.5 and the second
    // begins at -4.2. Each centre pixel can therefore come from one explosion only.
    AddExplosion(CMath_Vector3(-6, 0, 0), 1.5f, kRed);
    AddExplosion(CMath_Vector3(-3, 0, 0), 1.2f, kRed); // one range with the first
    // An explosion without a material still takes its quad, and only the drawing of it is left
    // out. This differs from the waiting explosion after it, which takes no quad at all.
    AddExplosion(CMath_Vector3(0, 0, 0), 1.5f, MaterialRef());
    AddExplosion(CMath_Vector3(3, 0, 0), 1.5f, kRed, 3.0f); // not yet drawable: no place
    AddExplosion(CMath_Vector3(6, 0, 0), 1.5f, kBlue);
    PR::CRenderableObject* o = lpRenderer->AddRenderingObject();
    Draw([&] { Kyr_RenderExplosions(&kScene, kExplosions, lpRenderer, o, kCamera.GetRight(), kCamera.GetUp()); });
    // Four quads of 6 indices: two red, the unloaded one and the blue one. Blue starts at index
    // 18. If the builder and the drawing loop disagreed on which items take a quad, blue would be
    // drawn from another item's indices.
    EXPECT_EQ(o->GetNumIndices(), 24u);
    EXPECT_EQ(At(CMath_Vector3(-6, 0, 0)), 0xE00000u);
    EXPECT_EQ(At(CMath_Vector3(-3, 0, 0)), 0xE00000u);
    EXPECT_EQ(At(CMath_Vector3(0, 0, 0)), 0u) << "the unloaded one draws nothing";
    EXPECT_EQ(At(CMath_Vector3(3, 0, 0)), 0u);
    EXPECT_EQ(At(CMath_Vector3(6, 0, 0)), 0x0000E0u) << "its neighbour stays at its own place";
}

namespace
{
// 24 textures of 4 x 4 pixels, texture n in the colour (0xC5, 8 n, 0x30), and
// the sample box with a material that shows the user texture.
class DecalDraw : public EffectDraw
{
protected:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    // These handles hold the references that keep the textures loaded, while lpTextures holds the
    // plain pointers passed to the renderer. Tests replace entries in lpTextures only.
    TResourceManager<CGraphics_Texture>::THandleR kTextures[Kyr_NumDecalTextures];
    CGraphics_Texture* lpTextures[Kyr_NumDecalTextures] = {};
    TResourceManager<CGraphics_Model>::THandleR kBox;
    CEngine_ModelRenderer::SModelRenderDataEx kData;
    MaterialRef kUserTexture;
    TPArray<SDecal> kDecals;

    // The base set-up comes first because the managers used here belong to lpSystem. A failed
    // ASSERT in SetUp also keeps the test body from running on half-made textures.
    void SetUp() override
    {
        EffectDraw::SetUp();
        for (unsigned long n = 0; n < Kyr_NumDecalTextures; ++n)
        {
            CGraphics_FrameBuffer kImage;
            kImage.Create(4, 4);
            // The shift binds before the OR, so n x 8 lands in the green byte: texture 5 gives 40
            // = 0x28 and the colour 0xC52830. The largest n is 23, giving 184, so green never
            // spills into red.
            kImage.Clear(FrameBuffer_ClearColor, 0xFFC50030 | (n * 8) << 8, 0.0f, 0);
            wchar_t szName[32];
            _snwprintf(szName, 32, L"decal_%lu.tga", n);
            const std::wstring kPath = kFiles.Path(szName);
            ASSERT_EQ(kImage.SaveToFile(kPath.c_str(), FrameBuffer_FormatTGA), Res_Ok);
            ASSERT_EQ(lpSystem->GetTextureManager()->CreateResource(kTextures[n], kPath.c_str(), 0, 3), Res_Ok);
            lpTextures[n] = kTextures[n];
            // A decal whose texture is not loaded is skipped without an error, so a failed load
            // has to stop the test here.
            ASSERT_NE(lpTextures[n]->GetTexture(), nullptr);
        }
        ASSERT_EQ(lpSystem->GetModelManager()->CreateResource(kBox, L"models\\kyr\\auras\\box.model", 0, 3), Res_Ok);
        // The shader scales the texture by param_2.x / 3. With the decals' user value of 3 the
        // factor is 1 and the texture colour comes out unchanged; another value would shift the
        // colour and fail the exact comparisons.
        kUserTexture = Material(EffectMaterialText("return tex2D(Texture0, float2(0.5, 0.5)) * param_2.x / 3;"));
        kData.lpCamera = &kCamera;
        kData.kMaterialData.lpOverrideMaterial = kUserTexture;
        // The eye is 3 units above the ground and looks along +z, so a decal's z is nearly its
        // distance: 39 gives about 39.1 and 41 about 41.1, one on each side of the limit of 40.
        Look(CMath_Vector3(0, 3, 0), CMath_Vector3(0, 3, 1));
    }
    void AddDecal(unsigned long dwTexture, const CMath_Vector3& p)
    {
        SDecal* d = kDecals.Add();
        *d = SDecal{dwTexture, p, CMath_Vector3(3, 3, 3), 10.0f, 0.0f};
    }
    // This hides the Draw of the base class, so a test that needs its own callback must write
    // EffectDraw::Draw. The counter is reset first, which makes the returned number of draw calls
    // belong to this frame alone. The result starts as an error, so a callback that never ran
    // would fail too.
    DWORD Draw()
    {
        CEngine_ModelRenderer::GlobalRenderData.Reset();
        Result r = Res_Error;
        EffectDraw::Draw([&] { r = Kyr_RenderDecals(kData, kBox, lpTextures, &kCamera, kDecals, 0.0f); });
        EXPECT_EQ(r, Res_Ok);
        return CEngine_ModelRenderer::GlobalRenderData.dwNumDrawCalls;
    }
};
} // namespace

TEST_F(DecalDraw, ADecalShowsItsTextureWithinFortyMetresInFront)
{
    AddDecal(5, CMath_Vector3(0, 0, 39));
    ASSERT_GT(Draw(), 0u);
    EXPECT_EQ(At(CMath_Vector3(0, 1, 39)), 0xC52830u) << "texture 5 on the ground at 39 m";
    EXPECT_EQ(kData.kMaterialData.kParams[0].x, 3.0f);
    EXPECT_EQ(kData.kMaterialData.kParams[2].x, 3.0f) << "the user value of decals";

    // The near decal has to go, or its draw calls would hide whether the next two were skipped.
    kDecals.DeleteAll();
    AddDecal(5, CMath_Vector3(0, 0, 41));
    AddDecal(7, CMath_Vector3(0, 0, -10));
    EXPECT_EQ(Draw(), 0u) << "beyond 40 m and behind the camera";
    EXPECT_EQ(kData.kMaterialData.kParams[1].x, 3.0f) << "the initial second constant";
    EXPECT_EQ(kData.kMaterialData.kParams[1].y, 1.0f);
    EXPECT_EQ(At(CMath_Vector3(0, 1, 41)), 0u);
}

TEST_F(DecalDraw, ABadIndexOrAnUnloadedTextureSkipsTheDecal)
{
    // 24 is one past the last index, and 0xFFFFFFFF would become -1 in a signed comparison and
    // pass a test of the upper bound alone.
    AddDecal(24, CMath_Vector3(-2, 0, 20));
    AddDecal(0xFFFFFFFF, CMath_Vector3(0, 0, 20));
    // The pointer to this texture is not null but nothing was loaded into it, so a null check on
    // the pointer is not enough.
    CGraphics_Texture kEmpty;
    lpTextures[3] = &kEmpty;
    AddDecal(3, CMath_Vector3(2, 0, 20));
    EXPECT_EQ(Draw(), 0u);
    // The slot now covers the null pointer case. It also stops pointing at the local texture.
    lpTextures[3] = nullptr;
    // The three bad decals are still in the list ahead of this one, so it is drawn only if each of
    // them is skipped without ending the loop. 23 is the last valid index: 23 x 8 = 184 = 0xB8 in
    // green.
    AddDecal(23, CMath_Vector3(0, 0, 10));
    EXPECT_GT(Draw(), 0u);
    EXPECT_EQ(At(CMath_Vector3(0, 1, 10)), 0xC5B830u);
    EXPECT_EQ(Kyr_RenderDecals(kData, nullptr, lpTextures, &kCamera, kDecals, 0.0f), Res_Error);
}

// The committed content: every effect material compiles, a shockwave draws
// its ring in its tint, and the aura material shows a content decal's index
// patch for the user value of decals.
TEST_F(DecalDraw, TheContentMaterialsAndDecalTexturesDrawAsTheySay)
{
    TGraphicsResourceManager<CGraphics_Material>* m = lpSystem->GetMaterialManager();
    std::vector<MaterialRef> kShockwaveMaterials;
    // Indices 0 to 6 give the shockwave letters a to g, and 7 to 16 the explosion letters a to j.
    for (int i = 0; i < 17; ++i)
    {
        wchar_t szPath[96];
        if (i < 7)
            _snwprintf(szPath, 96, L">materials\\kyr\\sfx\\shockwaves\\shockwave_%c.material", L'a' + i);
        else
            _snwprintf(szPath, 96, L">materials\\kyr\\sfx\\explosions\\explosion_%c.material", L'a' + i - 7);
        MaterialRef k;
        ASSERT_EQ(m->CreateResource(k, szPath, 0, 3), Res_Ok);
        // A successful result does not show that the shaders compiled, so both are asked for.
        // IsValid comes first because the other two calls go through the handle.
        EXPECT_TRUE(k.IsValid() && k->GetVS() && k->GetPS()) << i;
        kShockwaveMaterials.push_back(k);
    }
    Look(CMath_Vector3(0, 15, -15), CMath_Vector3(0, 0, 0));
    // A life equal to the duration means progress 0 and full fade, so the tint is at full
    // strength. Equal start and end radii keep the size at 5 whatever the progress.
    AddShockwave(CMath_Vector3(0, 0, 0), 1.0f, 1.0f, 5.0f, 5.0f, kShockwaveMaterials[1]);
    PR::CRenderableObject* o = lpRenderer->AddRenderingObject();
    EffectDraw::Draw([&] { Kyr_RenderShockwaves(&kScene, kShockwaves, lpRenderer, o); });
    // 4 units from the centre lies on the ring, inside the quad's half side of 5. The wide
    // tolerance leaves room for the shading of the real material.
    const DWORD dwRing = At(CMath_Vector3(4.0f, 0, 0));
    EXPECT_NEAR(Channel(dwRing, 16), 255, 12);
    EXPECT_NEAR(Channel(dwRing, 8), 120, 12);
    EXPECT_NEAR(Channel(dwRing, 0), 40, 12);
    EXPECT_EQ(At(CMath_Vector3(0, 0, 0)), 0u) << "the ring's inside";

    MaterialRef kAura;
    ASSERT_EQ(m->CreateResource(kAura, L">materials\\kyr\\auras\\aura.material", 0, 3), Res_Ok);
    ASSERT_TRUE(kAura.IsValid() && kAura->GetPS());
    TextureRef kGreenF;
    ASSERT_EQ(lpSystem->GetTextureManager()->CreateResource(kGreenF,
                                                            L">materials\\kyr\\decals\\blood\\blood_f_green.dds", 0, 3),
              Res_Ok);
    // Only the plain pointer changes. kGreenF must stay in scope until the last Draw, as it holds
    // the reference taken here.
    lpTextures[21] = kGreenF;
    kData.kMaterialData.lpOverrideMaterial = kAura;
    // The shockwave view looked down from behind, so the camera goes back to the one the decal
    // tests use.
    Look(CMath_Vector3(0, 3, 0), CMath_Vector3(0, 3, 1));
    AddDecal(21, CMath_Vector3(0, 0, 20));
    ASSERT_GT(Draw(), 0u);
    const DWORD dwPatch = At(CMath_Vector3(0, -0.5f, 17));
    // 21 x 8 = 168 = 0xA8 in green, the same numbering rule as in the textures made by SetUp.
    EXPECT_EQ(dwPatch, 0xC5A830u) << std::hex << dwPatch;
}
