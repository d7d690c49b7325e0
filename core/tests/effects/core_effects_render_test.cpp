// Drawing particles and flares without a device: the sprite quads the
// system records (curves, fades, axes, culling, counts), the rendering
// objects' life cycle, particles on a model, and the flare graph with its
// recorded quads.
#include "core_test_particles.h"

#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_math_vectorspace.h"

#include <cmath>
#include <limits>
#include <vector>

using namespace particles_test;

namespace
{
// Renders into a sprite renderer that only records, then reads the vertices and commands back, so
// no device is needed. For particles, the fixture wires graphics, renderer and system together,
// One adds a particle in front of an identity camera, and Draw clears the record, renders the
// layer and returns copies of the vertices. A quad takes six vertices, and the checks rely on
// their fixed order. Flares are loaded from a node graph built in memory and then drawn into the
// same kind of renderer. Curves and rotation read shared tables, so InitTables must run before
// drawing.
class ParticleQuads : public ::testing::Test
{
protected:
    // The system needs both the graphics system and the sprite renderer: without them Update and
    // Render return an error, as the bare system in a later test shows. The identity camera lets
    // particle positions be read directly as screen coordinates.
    void SetUp() override
    {
        effects_test::InitTables();
        kSprites.SetGraphicsSystem(&kGraphics);
        kSystem.SetGraphicsSystem(&kGraphics);
        kSystem.SetSpriteRenderer(&kSprites);
        IdentityCamera(kCamera);
        lpLayer = kSystem.GetLayer(0);
    }
    // The vertices one Render records.
    std::vector<SpriteVertex> Draw()
    {
        // Clearing first makes index 0 the first vertex of this render. The vertices are copied
        // out by value, so a result stays valid after the next Draw clears the renderer.
        kSprites.Clear();
        EXPECT_EQ(kSystem.Render(&kCamera, lpLayer), Res_Ok);
        std::vector<SpriteVertex> k;
        for (unsigned long i = 0; i < kSprites.GetVertices().GetNumItems(); ++i)
            k.push_back(*kSprites.GetVertices()[i]);
        return k;
    }
    // At depth 0.5 the half extent is size x (1 - 0.5), so the default size gives 0.125. Ages
    // count against a life of 10, which makes 5 the midpoint.
    ParticleRecord* One(float fSize = 0.25f, unsigned long dwFlags = 0, unsigned long dwCell = 0, float fAge = 0.0f)
    {
        return AddParticle(kSystem, lpLayer, CMath_Vector3(0.0f, 0.0f, 0.5f), fSize, dwFlags, dwCell, fAge);
    }

    // Members are destroyed in reverse order, so the graphics system outlives the renderer and the
    // particle system that hold pointers to it. Keep it declared first.
    CBareSystem kGraphics;
    CGraphics_SpriteRenderer kSprites;
    CEffects_System kSystem;
    CGraphics_Camera kCamera;
    CEffects_System::CEffects_Layer* lpLayer = nullptr;
};
} // namespace

TEST_F(ParticleQuads, CommandsAndVertexOrder)
{
    One(0.5f, ERF_AdditiveBlend, 33);
    One(0.5f, 0, 0);
    std::vector<SpriteVertex> v = Draw();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(kSystem.GetNumRenderedParticlesInThisFrame(), 2u);
    // alpha reference 0, alpha test off, additive; alpha test on, alpha blending.
    const DWORD kKinds[5][2] = {{5, 0}, {4, 0}, {2, 2}, {4, 1}, {2, 1}};
    // Each pair is a command kind and its value: kind 5 sets the alpha reference, 4 switches the
    // alpha test, and 2 draws with blend mode 2 for additive or 1 for alpha. Commands past the
    // fifth are allowed, hence the lower bound.
    ASSERT_GE(kSprites.GetCommands().GetNumItems(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(kSprites.GetCommands()[i]->dwKind, kKinds[i][0]) << i;
        EXPECT_EQ(kSprites.GetCommands()[i]->dwValue, kKinds[i][1]) << i;
    }
    // One quad is two triangles. The two particles need different blend modes, so they cannot
    // share a draw command.
    EXPECT_EQ(kSprites.GetCommands()[2]->dwPrimitives, 2u);
    EXPECT_EQ(kSprites.GetCommands()[4]->dwPrimitives, 2u);
    // The additive particle (cell 33: column 1, row 1) came first, half size
    // 0.5 x (1 - depth 0.5) = 0.25.
    const float d = 1.0f / 32.0f, h = 0.25f;
    // The atlas has 32 columns: 33 mod 32 = 1 and 33 / 32 = 1, so u and v both run from 1/32 to
    // 2/32, with v growing downwards. The corners go top left, bottom left, bottom right, then top
    // left, bottom right, top right. Other tests use this order when they read v[0], v[2] and
    // v[5].
    const float kExpect[6][4] = {{-h, h, d, d}, {-h, -h, d, 2 * d},    {h, -h, 2 * d, 2 * d},
                                 {-h, h, d, d}, {h, -h, 2 * d, 2 * d}, {h, h, 2 * d, d}};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(v[i].x, kExpect[i][0], 1e-5f) << i;
        EXPECT_NEAR(v[i].y, kExpect[i][1], 1e-5f) << i;
        EXPECT_NEAR(v[i].u, kExpect[i][2], 1e-6f) << i;
        EXPECT_NEAR(v[i].v, kExpect[i][3], 1e-6f) << i;
        EXPECT_FLOAT_EQ(v[i].z, 0.5f);
    }
    // Additive without locks: the channels carry alpha; the other is white.
    EXPECT_EQ(v[0].dwDiffuse, 0xFFFFFFFFu);
    EXPECT_EQ(v[6].dwDiffuse, 0xFFFFFFFFu);
}

TEST_F(ParticleQuads, FadeInAndOutOverLife)
{
    struct SCase
    {
        // With both flags the alpha follows half a sine wave over the life: age 2.5 of 10 is an
        // eighth of a full turn, and 0.707 x 255 = 180. It peaks at age 5 and is back to zero at
        // 10.
        float fAge;
        DWORD dwAlpha;
    } kCases[] = {{0.0f, 0}, {5.0f, 255}, {10.0f, 0}, {2.5f, 180}};
    for (const SCase& c : kCases)
    {
        // Without the removal the particle of the previous case would be drawn too and the count
        // of six would fail.
        kSystem.Remove_Particles(lpLayer);
        One(0.25f, ERF_FadeIn | ERF_FadeOut, 0, c.fAge);
        std::vector<SpriteVertex> v = Draw();
        if (c.dwAlpha == 0)
        {
            // Table sine of the last step: at most a trace.
            EXPECT_TRUE(v.empty() || Alpha(v[0].dwDiffuse) <= 2) << c.fAge;
            continue;
        }
        ASSERT_EQ(v.size(), 6u) << c.fAge;
        EXPECT_NEAR(static_cast<double>(Alpha(v[0].dwDiffuse)), c.dwAlpha, 2.0) << c.fAge;
    }
    // Neither flag: the alpha stays over the whole life.
    for (float fAge : {0.0f, 5.0f, 9.99f})
    {
        kSystem.Remove_Particles(lpLayer);
        // Alpha is cut, not rounded, when it becomes a byte: 0.5 x 255 = 127.5 gives 127.
        One(0.25f, 0, 0, fAge)->kColor.a = 0.5f;
        std::vector<SpriteVertex> v = Draw();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_EQ(Alpha(v[0].dwDiffuse), 127u);
    }
}

TEST_F(ParticleQuads, DistanceFadeAndLocks)
{
    // 55 units away: half alpha; 60 or more: nothing.
    ParticleRecord* p = One(0.25f);
    kCamera.SetPosition(CMath_Vector3(0.0f, 0.0f, -54.5f));
    std::vector<SpriteVertex> v = Draw();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_NEAR(static_cast<double>(Alpha(v[0].dwDiffuse)), 127.0, 1.0);
    kCamera.SetPosition(CMath_Vector3(0.0f, 0.0f, -59.5f));
    EXPECT_TRUE(Draw().empty());
    // The camera must come back, because at the last position the fade hides the particle in all
    // the checks that follow.
    kCamera.SetPosition(CMath_Vector3(0.0f, 0.0f, 0.0f));

    // Fade-lock red alone on an additive particle: red carries alpha.
    p->dwRenderFlags = ERF_AdditiveBlend | ERF_FadeLockRed;
    // Alpha 0.5 gives 0x7F in the alpha byte and in red. Green and blue drop to 0 because, once a
    // lock flag is set, only the locked channel is kept.
    p->kColor.a = 0.5f;
    v = Draw();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].dwDiffuse, 0x7F7F0000u);
    // Black ambient halves the colour; the opacity scales additive channels.
    kSystem.SetAmbientColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    p->dwRenderFlags = ERF_AdditiveBlend;
    p->kColor.a = 1.0f;
    // Black ambient leaves 0.5 of white and the opacity halves that again: 0.25 x 255 = 63.75, cut
    // to 0x3F. The alpha byte stays 0xFF, so for additive particles opacity acts on the colour
    // channels and not on alpha.
    p->fOpacity = 0.5f;
    v = Draw();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[0].dwDiffuse, 0xFF3F3F3Fu);
    // Colour fade red at half life: red gone.
    kSystem.SetAmbientColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The opacity is still 0.5 from the step before, yet green stays at 255: without additive
    // blending the opacity does not scale the colour channels.
    p->dwRenderFlags = ERF_ColorFadeRed;
    p->fRemainingLife = 5.0f;
    v = Draw();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_LE(Red(v[0].dwDiffuse), 1u);
    EXPECT_EQ(Green(v[0].dwDiffuse), 255u);
}

TEST_F(ParticleQuads, AxesAspectAndVisibility)
{
    // Aspect 1.6, size 1 at depth 0: 1.25 wide, 2 high.
    IdentityCamera(kCamera, 1.6f);
    // (RenderParticles only passes depths above 0: the quad itself.)
    kSprites.Clear();
    ASSERT_EQ(kSystem.Update(&kCamera, lpLayer), Res_Ok);
    // The half size is 1 x (1 - 0) = 1, so the quad is 2 high, and the width is divided by the
    // aspect: 2 / 1.6 = 1.25.
    kSystem.RenderParticle(&kCamera, 0, AddParticle(kSystem, lpLayer, CMath_Vector3(0.0f, 0.0f, 0.0f), 1.0f));
    std::vector<SpriteVertex> v(kSprites.GetVertices().GetData(), kSprites.GetVertices().GetData() + 6);
    ASSERT_EQ(kSprites.GetVertices().GetNumItems(), 6u);
    EXPECT_NEAR(v[5].x - v[0].x, 1.25f, 1e-5f);
    EXPECT_NEAR(v[0].y - v[1].y, 2.0f, 1e-5f);
    // Depth-zero flag: vertices at depth 0, the particle keeps its own.
    kSystem.Remove_Particles(lpLayer);
    IdentityCamera(kCamera);
    // Age 5 of 10 puts the stretch halfway, so its factor is 4 x 0.5 + 1 = 3, and the double width
    // brings it to 6.
    ParticleRecord* p = One(0.25f, ERF_DepthZero | ERF_DoubleWidth | ERF_StretchToEnd, 0, 5.0f);
    v = Draw();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_FLOAT_EQ(v[0].z, 0.0f);
    // width: 0.125 x (4 x 0.5 + 1) x 2 = 0.75 half width.
    EXPECT_NEAR(v[5].x, 0.75f, 1e-4f);
    // The height is untouched by stretch and double width. It is still 0.25 x 0.5, so the size
    // uses the particle's own depth of 0.5 even though the vertices are written at depth 0.
    EXPECT_NEAR(v[5].y, 0.125f, 1e-5f);
    // Rotated a quarter turn (step 250, also as -750): u points down, v
    // right, so the first corner P - u + v lies top right.
    for (float fAngle : {250.0f, -750.0f, 1250.0f})
    {
        // A full turn has 1000 steps, so -750 + 1000 and 1250 - 1000 both mean 250. Assigning the
        // flags also drops the stretch and depth-zero flags, which returns both half extents to
        // 0.125.
        p->dwRenderFlags = ERF_Rotateable;
        p->fRotationAngle = fAngle;
        v = Draw();
        ASSERT_EQ(v.size(), 6u);
        EXPECT_NEAR(v[0].x, 0.125f, 1e-3f) << fAngle;
        EXPECT_NEAR(v[0].y, 0.125f, 1e-3f) << fAngle;
        EXPECT_NEAR(v[2].x, -0.125f, 1e-3f) << fAngle;
    }
    // Centred off screen with a quad reaching in; one that does not reach.
    p->dwRenderFlags = 0;
    // The half extent is 0.5 x 0.5 = 0.25. At x = 1.2 the left edge is at 0.95, inside the screen
    // edge at 1; at 1.3 it is at 1.05 and nothing is recorded. Culling therefore has to test the
    // quad and not its centre.
    p->kPosition = CMath_Vector3(1.2f, 0.0f, 0.5f);
    p->fSize = 0.5f;
    EXPECT_EQ(Draw().size(), 6u);
    p->kPosition = CMath_Vector3(1.3f, 0.0f, 0.5f);
    EXPECT_TRUE(Draw().empty());
    // Behind the camera: not drawn, not counted.
    p->kPosition = CMath_Vector3(0.0f, 0.0f, -0.5f);
    EXPECT_TRUE(Draw().empty());
    // The count belongs to the latest render, so the particles drawn earlier in this test do not
    // show up in it.
    EXPECT_EQ(kSystem.GetNumRenderedParticlesInThisFrame(), 0u);
}

TEST_F(ParticleQuads, FieldsWrittenByGameCodeStayInTheTables)
{
    const float kInf = std::numeric_limits<float>::infinity();
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        // These fields feed table indices for fade, size, colour, stretch and rotation. Converting
        // a float such as 3e9, an infinity or a nan to a 32-bit integer is undefined in C++, so a
        // value has to be bounded before the conversion and not after it. 1000.5 lies just past
        // one full turn.
        float fRemaining, fInverse, fAngle;
    } kCases[] = {{-5.0f, 0.1f, -1.0f}, {kInf, 0.1f, -123456.0f}, {5.0f, 0.0f, 3e9f},   {-kInf, 1.0f, kInf},
                  {kNaN, kNaN, kNaN},   {1e30f, -1e30f, -3e9f},   {5.0f, 0.1f, 1000.5f}};
    // All the table-driven curves are switched on together, so one bad life or angle goes through
    // each of them in a single draw.
    const unsigned long dwFlags =
        ERF_Rotateable | ERF_FadeIn | ERF_FadeOut | ERF_SizeIn | ERF_SizeOut | ERF_ColorFadeRed | ERF_StretchToEnd;
    for (const SCase& c : kCases)
    {
        kSystem.Remove_Particles(lpLayer);
        ParticleRecord* p = One(0.25f, dwFlags);
        p->fRemainingLife = c.fRemaining;
        p->fInverseLife = c.fInverse;
        p->fRotationAngle = c.fAngle;
        // A case that draws nothing passes as well; what counts is that corners which are recorded
        // are finite.
        for (const SpriteVertex& v : Draw())
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << c.fRemaining << " " << c.fAngle;
    }
}

TEST_F(ParticleQuads, OwnerOpacityFollowsTheEffectObject)
{
    effects_test::Effect kEffect;
    kEffect.AddEmitter();
    CEffects_System::GameEffectNode* lpNode = nullptr;
    ASSERT_EQ(kSystem.Effect_Game_Add(&lpNode, &kEffect, lpLayer, 0), Res_Ok);
    ParticleRecord* p = One(0.25f);
    // The link to the owner is made by hand here, as a pointer together with the serial the node
    // has at this moment.
    p->lpOwner = lpNode;
    p->qwOwnerSerial = lpNode->qwSerial;
    lpNode->fOpacity = 0.5f;
    std::vector<SpriteVertex> v = Draw();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(Alpha(v[0].dwDiffuse), 127u);
    // Rendering writes the owner's opacity into the particle's own alpha. It replaces the value
    // and does not multiply it, otherwise the next draw with 0.25 would give 31 and not 63.
    EXPECT_FLOAT_EQ(p->kColor.a, 0.5f);
    // The effect is recycled: the sprite path takes the new opacity anyway.
    lpNode->Remove();
    // Drawing follows the owner pointer without comparing serials, unlike the parent lock in
    // Move_Particles, which lets go once the effect is recycled. 0.25 x 255 = 63.75, cut to 63.
    lpNode->fOpacity = 0.25f;
    v = Draw();
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(Alpha(v[0].dwDiffuse), 63u);
}

TEST_F(ParticleQuads, UpdateProjectsByOwnCameraAndEmittersOfTheLayer)
{
    CGraphics_Camera kOwn;
    IdentityCamera(kOwn);
    kOwn.GetCameraMatrix() = MatrixScale(2.0f);
    ParticleRecord* a = One();
    ParticleRecord* b = One();
    // A particle with its own camera is projected by that one in place of the camera passed to
    // Update. The doubled matrix turns depth 0.5 into 1.0 for b, while a keeps 0.5.
    b->lpCamera = &kOwn;
    effects_test::Effect kEffect;
    kEffect.AddEmitter();
    CEffects_System::GameEffectNode* lpNode = nullptr;
    CEffects_System::CEffects_Layer* lpSecond = kSystem.GetLayer(1);
    ASSERT_EQ(kSystem.Effect_Game_Add(&lpNode, &kEffect, lpSecond, 0), Res_Ok);
    // The effect sits in layer 1, so the Update of layer 0 below is not the one that projects this
    // emitter; the later call for layer 1 is.
    lpNode->lpEmitters->kWorldPosition = CMath_Vector3(0.25f, 0.5f, 0.75f);
    ASSERT_EQ(kSystem.Update(&kCamera, lpLayer), Res_Ok);
    EXPECT_FLOAT_EQ(a->kProjected.z, 0.5f);
    EXPECT_FLOAT_EQ(b->kProjected.z, 1.0f);
    // The emitters of the layer being drawn are projected, layer 1 here.
    ASSERT_EQ(kSystem.Update(&kCamera, lpSecond), Res_Ok);
    EXPECT_FLOAT_EQ(lpNode->lpEmitters->kScreenPosition.y, 0.5f);
    // Nothing has been set on this system. The calls must report an error and not reach for a
    // missing graphics system or renderer.
    CEffects_System kBare;
    EXPECT_NE(kBare.Update(&kCamera, kBare.GetLayer(0)), Res_Ok);
    EXPECT_NE(kBare.Render(&kCamera, kBare.GetLayer(0)), Res_Ok);
    EXPECT_NE(kBare.RenderWithMaterials(nullptr, kBare.GetLayer(0), {}, {}, {}), Res_Ok);
}

TEST(ModelParticles, OnAFaceOfTheFirstMeshOrNone)
{
    effects_test::InitTables();
    CEffects_System kSystem;
    CEffects_System::CEffects_Layer* lpLayer = kSystem.GetLayer(0);
    CMath_VectorSpace kSpace;
    kSpace.Reset();
    kSpace.kPosition = CMath_Vector3(10.0f, 0.0f, 0.0f);
    // Null model, no mesh, a mesh without faces: nothing taken.
    CGraphics_Model kEmpty;
    EXPECT_EQ(kSystem.AddModelParticle(lpLayer, nullptr, &kSpace), nullptr);
    EXPECT_EQ(kSystem.AddModelParticle(lpLayer, &kEmpty, &kSpace), nullptr);
    CGraphics_Mesh kNoFaces;
    *kNoFaces.GetVertexList()->Add() = CMath_Vector3(0.0f, 0.0f, 0.0f);
    CGraphics_Model kFaceless;
    kFaceless.AddMesh(&kNoFaces);
    EXPECT_EQ(kSystem.AddModelParticle(lpLayer, &kFaceless, &kSpace), nullptr);
    // A refused call must not use up a particle: the model is checked before a record is taken
    // from the pool.
    EXPECT_EQ(kSystem.GetNumActiveParticles(), 0u);

    // One triangle in the z = 0 plane: centroid (1, 1, 0), normal along z.
    CGraphics_Mesh kMesh;
    // The centroid is the mean of the corners: (0 + 0 + 3) / 3 = 1 for x and (0 + 3 + 0) / 3 = 1
    // for y.
    for (const CMath_Vector3& p : {CMath_Vector3(0, 0, 0), CMath_Vector3(0, 3, 0), CMath_Vector3(3, 0, 0)})
        *kMesh.GetVertexList()->Add() = p;
    *kMesh.GetFaceList()->Add() = SGraphics_Face{0, 1, 2, 0};
    CGraphics_Model kModel;
    kModel.AddMesh(&kMesh);
    // Turned a quarter about y: local x goes to -z, z to x.
    kSpace.kRight = CMath_Vector3(0.0f, 0.0f, -1.0f);
    kSpace.kFront = CMath_Vector3(1.0f, 0.0f, 0.0f);
    CEffects_System::ParticleNode* p = kSystem.AddModelParticle(lpLayer, &kModel, &kSpace);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kSystem.GetNumActiveParticles(), 1u);
    const CMath_Vector3 kNormal = NormalizedCrossProduct(CMath_Vector3(0, 3, 0), CMath_Vector3(3, 0, 0));
    // The particle starts 0.1 off the face along its normal. The expected value is built with the
    // same cross product, so the order of the two edges decides to which side it goes.
    const CMath_Vector3 kLocal = CMath_Vector3(1, 1, 0) + kNormal * 0.1f;
    EXPECT_NEAR(p->kPosition.x, 10.0f + kLocal.z, 1e-5f);
    EXPECT_NEAR(p->kPosition.y, kLocal.y, 1e-5f);
    EXPECT_NEAR(p->kPosition.z, -kLocal.x, 1e-5f);

    // A face past the vertices is refused too.
    kMesh.GetFaceList()->Get(0)->c = 7;
    CGraphics_Model kBroken;
    kBroken.AddMesh(&kMesh);
    EXPECT_EQ(kSystem.AddModelParticle(lpLayer, &kBroken, &kSpace), nullptr);
    EXPECT_EQ(kSystem.GetNumActiveParticles(), 1u);
}

// ---------------------------------------------------------------------------
// Flares
// ---------------------------------------------------------------------------
TEST(FlareGraph, ComponentsAndTheirArguments)
{
    effects_test::InitTables();
    SFlareGraph g;
    // After the name come the slot of the root node, width, height, grey and image. Slot 0 takes
    // the glow, slot 1 the streak, and the slots from 2 on take components.
    unsigned long dwGlow = g.Part(L"Glow", 0, 0.1f, 0.2f, 0.5f, 5);
    g.kBuilder.Bool(dwGlow, L"2d");
    unsigned long dwStreak = g.Part(L"Streak", 1, 0.3f, 0.01f, 1.0f, 3);
    g.kBuilder.Float(dwStreak, L"randomness", 0.5f).Int(dwStreak, L"number", 4).Bool(dwStreak, L"centered");
    struct SAngle
    {
        // Degrees become steps of a 1000-step turn: 90 x 1000 / 360 = 250. 360 would give 1000,
        // one past the last entry, and is held at 999; a negative angle is held at 0.
        int dDegrees;
        unsigned long dwStep;
    } kAngles[] = {{90, 250}, {360, 999}, {-10, 0}, {0, 0}};
    for (unsigned long i = 0; i < 4; ++i)
    {
        // Components 1 and 2 get images outside the valid range, one too high and one negative.
        // Both are stored as 1000, while ordinary numbers pass unchanged.
        unsigned long n = g.Part(L"Component", 2 + i, 0.1f, 0.1f, 1.0f, i == 1 ? 2000 : (i == 2 ? -3 : 1));
        g.kBuilder.Int(n, L"angle", kAngles[i].dDegrees).Float(n, L"sizemultiplier", 2.0f);
        g.kBuilder.Float(n, L"position", static_cast<float>(i)).Float(n, L"rotateable", 1.0f);
    }
    // A slot of another kind and an empty slot are skipped.
    g.kBuilder.Link(g.dwRoot, 7, dwGlow);
    g.kBuilder.Link(g.dwRoot, 8, 0xFFFFFFFF);

    Flare kFlare;
    ASSERT_EQ(kFlare.CreateFromMemory(g.Graph()), Res_Ok);
    ASSERT_EQ(kFlare.kGlows.GetNumItems(), 1u);
    ASSERT_EQ(kFlare.kStreaks.GetNumItems(), 1u);
    ASSERT_EQ(kFlare.kComponents.GetNumItems(), 4u);
    EXPECT_EQ(kFlare.kGlows[0]->dwImage, 5u);
    EXPECT_EQ(kFlare.kGlows[0]->b2D, 1);
    EXPECT_FLOAT_EQ(kFlare.kGlows[0]->fHeight, 0.2f);
    EXPECT_EQ(kFlare.kStreaks[0]->dNumber, 4);
    EXPECT_EQ(kFlare.kStreaks[0]->bCentered, 1);
    EXPECT_FLOAT_EQ(kFlare.kStreaks[0]->fRandomness, 0.5f);
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_EQ(kFlare.kComponents[i]->dwAngle, kAngles[i].dwStep) << i;
        // The size multiplier is applied while loading: 0.1 x 2 = 0.2 is stored, so drawing must
        // not multiply again.
        EXPECT_FLOAT_EQ(kFlare.kComponents[i]->fWidth, 0.2f);
        EXPECT_FLOAT_EQ(kFlare.kComponents[i]->fPosition, static_cast<float>(i));
    }
    EXPECT_EQ(kFlare.kComponents[1]->dwImage, 1000u);
    EXPECT_EQ(kFlare.kComponents[2]->dwImage, 1000u);

    // Copies own their arrays.
    Flare kCopy(kFlare);
    // Changing the copy must leave the source alone, which shared arrays would not allow. The
    // assignment that follows then replaces the contents of a flare that is already filled.
    kCopy.kComponents[0]->fWidth = 9.0f;
    EXPECT_FLOAT_EQ(kFlare.kComponents[0]->fWidth, 0.2f);
    kCopy = kFlare;
    EXPECT_FLOAT_EQ(kCopy.kComponents[0]->fWidth, 0.2f);

    // No "Lens Flare" node: 0 and empty; a missing file: empty.
    effects_test::CGraphBuilder kOther;
    kOther.Node(L"Glow");
    // The flare is still full from the first load, so the empty arrays afterwards show that a
    // failed load also discards the old contents.
    EXPECT_NE(kFlare.CreateFromMemory(&kOther.kGraph), Res_Ok);
    EXPECT_EQ(kFlare.kGlows.GetNumItems() + kFlare.kComponents.GetNumItems(), 0u);
    // Filled again first, so that being empty after Create means something. A missing file still
    // returns Res_Ok, so callers cannot tell from the result whether anything was loaded.
    ASSERT_EQ(kCopy.CreateFromMemory(g.Graph()), Res_Ok);
    kCopy.SetName(L"textures\\lens_flares\\no_such.flare");
    EXPECT_EQ(kCopy.Create(0), Res_Ok);
    EXPECT_EQ(kCopy.kComponents.GetNumItems(), 0u);
}

TEST(FlareGraph, MissingArgumentsReadZero)
{
    effects_test::CGraphBuilder b;
    unsigned long r = b.Node(L"Lens Flare");
    unsigned long c = b.Node(L"Component");
    // The width exists but holds text where a number is expected, and the other arguments are
    // absent. Both situations read as 0 and neither makes the load fail.
    b.Link(r, 2, c).Text(c, L"width", L"wide");
    Flare kFlare;
    ASSERT_EQ(kFlare.CreateFromMemory(&b.kGraph), Res_Ok);
    ASSERT_EQ(kFlare.kComponents.GetNumItems(), 1u);
    EXPECT_FLOAT_EQ(kFlare.kComponents[0]->fWidth, 0.0f);
    EXPECT_EQ(kFlare.kComponents[0]->dwAngle, 0u);
    EXPECT_EQ(kFlare.kComponents[0]->dwImage, 0u);
}

TEST(FlareQuads, StreakStepsAndComponentPlaces)
{
    effects_test::InitTables();
    // Without randomness the rays share the turn evenly: ray j of 4 starts at j x 1000 / 4 = j x
    // 250.
    for (unsigned long j = 0; j < 4; ++j)
        EXPECT_EQ(Flare::GetStreakStep(j, 4, 0.0f), j * 250) << j;
    // A count of zero returns step 0 and must not reach the division by the count.
    EXPECT_EQ(Flare::GetStreakStep(0, 0, 1.0f), 0u);

    CBareSystem kGraphics;
    CGraphics_SpriteRenderer kSprites;
    kSprites.SetGraphicsSystem(&kGraphics);
    kSprites.Clear();
    SFlareGraph g;
    for (unsigned long i = 0; i < 3; ++i)
    {
        const unsigned long n = g.Part(L"Component", 2 + i, 0.001f, 0.001f, 0.5f, 9);
        g.kBuilder.Float(n, L"position", static_cast<float>(i)).Float(n, L"sizemultiplier", 1.0f);
    }
    Flare kFlare;
    ASSERT_EQ(kFlare.CreateFromMemory(g.Graph()), Res_Ok);
    // A component's centre is the light's position times (1 - its position value): 0 stays on the
    // light, 1 lands on the screen centre and 2 on the opposite side at (-0.5, -0.25).
    const CMath_Vector3 P(0.5f, 0.25f, 0.5f);
    ASSERT_EQ(kFlare._RenderFlare(&kSprites, P, 1.0f, CMath_Vector2(1.0f, 1.0f)), Res_Ok);
    ASSERT_EQ(kSprites.GetVertices().GetNumItems(), 18u);
    // Centres: on the light, the screen centre, mirrored; depth 0 (2d is 0).
    const float kCentre[3][2] = {{0.5f, 0.25f}, {0.0f, 0.0f}, {-0.5f, -0.25f}};
    for (int i = 0; i < 3; ++i)
    {
        const SpriteVertex& a = *kSprites.GetVertices()[6 * i];
        const SpriteVertex& c = *kSprites.GetVertices()[6 * i + 2];
        // Vertices 0 and 2 are opposite corners, so their midpoint is the quad's centre whatever
        // its size.
        EXPECT_NEAR((a.x + c.x) * 0.5f, kCentre[i][0], 1e-5f) << i;
        EXPECT_NEAR((a.y + c.y) * 0.5f, kCentre[i][1], 1e-5f) << i;
        EXPECT_FLOAT_EQ(a.z, 0.0f);
        // Grey 0.5 x 255 = 127; cell 9 = column 1, row 1 of the 8 x 8 grid.
        EXPECT_EQ(a.dwDiffuse, 0xFF7F7F7Fu);
        // Flares use 8 columns, not the 32 of the particle atlas. Column 1 starts at u = 1/8, and
        // row 1 ends at v = 2/8, which the bottom right corner carries.
        EXPECT_FLOAT_EQ(a.u, 0.125f);
        EXPECT_FLOAT_EQ(c.v, 0.25f);
    }
    // A streak count past the table steps draws 1000 rays.
    SFlareGraph kMany;
    // The count comes straight from the data, so it has to be limited before the loop over the
    // rays: 1000 rays x 6 vertices = 6000.
    kMany.kBuilder.Int(kMany.Part(L"Streak", 1, 0.001f, 0.001f, 1.0f, 0), L"number", 2000000000);
    Flare kRays;
    ASSERT_EQ(kRays.CreateFromMemory(kMany.Graph()), Res_Ok);
    kSprites.Clear();
    kRays._RenderStreak(&kSprites, P, 1.0f, CMath_Vector2(1.0f, 1.0f));
    EXPECT_EQ(kSprites.GetVertices().GetNumItems(), 6000u);
    // Outside 1.1: nothing.
    kSprites.Clear();
    // A light may lie slightly off screen and still flare. The limit is 1.1, and x = 1.2 is beyond
    // it.
    kFlare._RenderFlare(&kSprites, CMath_Vector3(1.2f, 0.0f, 0.5f), 1.0f, CMath_Vector2(1.0f, 1.0f));
    EXPECT_EQ(kSprites.GetVertices().GetNumItems(), 0u);
}

TEST(FlareQuads, WorldFormFadesWithDistance)
{
    effects_test::InitTables();
    CBareSystem kGraphics;
    CGraphics_SpriteRenderer kSprites;
    kSprites.SetGraphicsSystem(&kGraphics);
    SFlareGraph g;
    g.Part(L"Glow", 0, 0.001f, 0.001f, 1.0f, 0);
    Flare kFlare;
    ASSERT_EQ(kFlare.CreateFromMemory(g.Graph()), Res_Ok);
    CGraphics_Camera kCamera;
    kCamera.SetViewport(160, 120);
    kCamera.LookAt(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 1));
    // The far distance is set well past the lights, so the cut at 60 comes from the flare's own
    // fade and not from the far plane.
    kCamera.SetFarDistance(1000.0f);
    kCamera.SetupCamera();
    struct SCase
    {
        CMath_Vector3 kLight;
        // Expected red byte, with -1 for a flare that records no vertices. The light is full up to
        // 50 units and gone at 60; the one at z = -20 is behind the camera and is dropped for that
        // reason, not for its distance.
        int dGrey;
    } kCases[] = {{CMath_Vector3(0, 0, 55), 133},
                  {CMath_Vector3(0, 0, 40), 255},
                  {CMath_Vector3(0, 0, 60), -1},
                  {CMath_Vector3(0, 0, -20), -1},
                  {CMath_Vector3(0, 0, 50), 255}};
    for (const SCase& c : kCases)
    {
        kSprites.Clear();
        kFlare.RenderGlow(&kSprites, &kCamera, c.kLight, 1.0f);
        if (c.dGrey < 0)
        {
            EXPECT_EQ(kSprites.GetVertices().GetNumItems(), 0u) << c.kLight.z;
            continue;
        }
        ASSERT_EQ(kSprites.GetVertices().GetNumItems(), 6u) << c.kLight.z;
        EXPECT_NEAR(static_cast<double>(Red(kSprites.GetVertices()[0]->dwDiffuse)), c.dGrey, 1.0) << c.kLight.z;
    }
}
