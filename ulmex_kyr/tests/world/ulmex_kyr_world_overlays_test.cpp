// The world's debug overlays drawn on the test device and read back: the
// physics shapes in their colours (static orange, dynamic green), spheres
// and capsules, the markers of a
// creature and of its controller, the creature texts by distance, side and
// health, the text function's exact lines, and the player's two probes.
#include "ulmex_kyr_test_worldscene.h"

#include "core_animation_system.h"

#include <cmath>
#include <cwchar>

using namespace kyrworld;

namespace
{
bool IsOrangeHue(unsigned long c) { return R(c) > 30 && std::abs(G(c) * 2 - R(c)) <= R(c) / 4 + 6 && B(c) < 12; }
bool IsGreenHue(unsigned long c) { return G(c) > 30 && R(c) < 12 && B(c) < 12; }
bool IsRed(unsigned long c) { return R(c) > 120 && G(c) < 60 && B(c) < 60; }
bool IsLit(unsigned long c) { return R(c) + G(c) + B(c) > 60; }
// Each channel within 1 of the expected one (0.5 gives 127 or 128).
bool Close(unsigned long c, unsigned long e)
{
    return std::abs(R(c) - R(e)) <= 1 && std::abs(G(c) - G(e)) <= 1 && std::abs(B(c) - B(e)) <= 1;
}

class WorldOverlays : public WorldScene
{
protected:
    // The camera 6 m south of p at the height of p + 0.5, looking at it.
    void LookAt(const CMath_Vector3& p, float fBack = 6.0f)
    {
        Look(p + CMath_Vector3(0.0f, 0.5f, -fBack), p + CMath_Vector3(0.0f, 0.5f, 0.0f));
    }
    std::vector<unsigned long> Shapes()
    {
        lpWorld->SetRenderPhysicsNodes(1);
        return Pixels([&] { EXPECT_EQ(lpWorld->RenderPhysicsShapes(&kScene), Res_Ok); });
    }
    std::vector<unsigned long> Helpers()
    {
        lpWorld->SetRenderAIData(1);
        return Pixels([&] { EXPECT_EQ(lpWorld->_RenderSceneHelpers(&kScene), Res_Ok); });
    }
    // Around the pixel of p.
    template <class P> int Near(const std::vector<unsigned long>& k, const CMath_Vector3& p, int r, P kTest)
    {
        float x = 0, y = 0;
        EXPECT_TRUE(Pixel(p, x, y));
        return Count(k, int(x) - r, int(y) - r, int(x) + r + 1, int(y) + r + 1, kTest);
    }
    // The pixels of a creature's two lines: 20 pixels wide rows around the
    // point 3 m above it.
    int TextPixels(const std::vector<unsigned long>& k, CKyr_DynamicEntity* e, bool (*fnTest)(unsigned long))
    {
        float x = 0, y = 0;
        if (!Pixel(e->GetEntity()->GetVectorSpace()->kPosition + CMath_Vector3(0, 3, 0), x, y))
            return 0;
        return Count(k, 0, int(y) - 2, Width, int(y) + 40, fnTest);
    }
};
} // namespace

TEST_F(WorldOverlays, AStaticBoxIsOrangeADynamicOneGreen)
{
    const CMath_Vector3 p = OnGround(40.0f, 40.0f);
    PlaceStatics({{EntityFile(SCrateGraph(nullptr).Box(1, 1, 1, CMath_Vector3(-0.5f, 0, -0.5f))), p, L"", {}}});
    LookAt(p + CMath_Vector3(0.0f, 0.0f, 0.0f), 4.0f);
    std::vector<unsigned long> k = Shapes();
    const CMath_Vector3 kFace = p + CMath_Vector3(0.0f, 0.5f, -0.5f);
    const unsigned long c = At(k, 0, 0);
    EXPECT_EQ(c, 0u); // the clear colour beside the box
    float x = 0, y = 0;
    ASSERT_TRUE(Pixel(kFace, x, y));
    const unsigned long f = At(k, int(x), int(y));
    EXPECT_TRUE(IsOrangeHue(f)) << std::hex << f;
    // The primitive material does not blend: the faces drawn at alpha 0.3
    // show in the full colour.
    // The edges: full orange somewhere around the face.
    EXPECT_GT(Near(k, kFace, 30, [](unsigned long v) { return R(v) > 230 && G(v) > 100 && G(v) < 150 && B(v) < 12; }),
              0);

    // The same box made dynamic is green.
    EntityNode* lpRoot = Level()->GetIndexedEntity(0)->GetEntity();
    ASSERT_NE(lpRoot, nullptr);
    TNode<CEngine_EntityManager::CEM_Entity_Physics>* lpShape = lpRoot->lpPhysics;
    if (!lpShape)
        for (EntityNode* n = lpRoot->lpEntities; n && !lpShape; n = n->lpNext)
            lpShape = n->lpPhysics;
    ASSERT_NE(lpShape, nullptr);
    ASSERT_TRUE(lpShape->hActor.IsValid() && lpShape->hActor->IsStatic());
    PhysicsHandle hDynamic;
    ASSERT_EQ(kPhysics.CreateCube(hDynamic, lpShape->hActor->GetActorGlobalPosition(), 1.0f, nullptr, 0), Res_Ok);
    ASSERT_FALSE(hDynamic->IsStatic());
    lpShape->hActor = hDynamic;
    k = Shapes();
    const unsigned long g = At(k, int(x), int(y));
    EXPECT_TRUE(IsGreenHue(g)) << std::hex << g;
    // Switched off, nothing is drawn.
    lpWorld->SetRenderPhysicsNodes(0);
    k = Pixels([&] { EXPECT_EQ(lpWorld->RenderPhysicsShapes(&kScene), Res_Ok); });
    EXPECT_EQ(Count(k, 0, 0, Width, Height, IsLit), 0);
}

TEST_F(WorldOverlays, SpheresAndCapsulesAreDrawnWhereTheirShapesStand)
{
    const CMath_Vector3 a = OnGround(30.0f, 60.0f), b = OnGround(36.0f, 60.0f);
    PlaceStatics({{EntityFile(SCrateGraph(nullptr).Sphere(1.0f, CMath_Vector3(0, 1, 0))), a, L"", {}},
                  {EntityFile(SCrateGraph(nullptr).Capsule(0.5f, 2.0f)), b, L"", {}}});
    Look(a + CMath_Vector3(3.0f, 1.5f, -9.0f), a + CMath_Vector3(3.0f, 1.0f, 0.0f));
    const std::vector<unsigned long> k = Shapes();
    // The sphere's centre and the capsule's two end spheres (its body's
    // sides do not show from this view, only its edge-on caps).
    const CMath_Vector3 kCentres[] = {a + CMath_Vector3(0, 1, 0), b, b + CMath_Vector3(0, 2, 0)};
    for (const CMath_Vector3& p : kCentres)
    {
        float x = 0, y = 0;
        ASSERT_TRUE(Pixel(p, x, y));
        EXPECT_TRUE(IsOrangeHue(At(k, int(x), int(y))))
            << std::hex << At(k, int(x), int(y)) << std::dec << " at " << x << ", " << y;
    }
    // Between the two shapes the view stays clear.
    EXPECT_EQ(Near(k, a + CMath_Vector3(3.0f, 1.0f, 0.0f), 2, IsLit), 0);
}

TEST_F(WorldOverlays, MarkersOfACreatureAndItsControllerInTheirColours)
{
    const CMath_Vector3 p = OnGround(50.0f, 40.0f) + CMath_Vector3(0, 0.5f, 0);
    CKyr_DynamicEntity* e = Creature(SCrateGraph(nullptr), p, 10);
    ASSERT_NE(e, nullptr);
    Look(p + CMath_Vector3(2.0f, 2.5f, -4.0f), p + CMath_Vector3(0.3f, 0.6f, 0.0f));
    std::vector<unsigned long> k = Shapes();
    const struct
    {
        CMath_Vector3 v;
        unsigned long dwColour;
    } kMarkers[] = {{p, 0xFF8000},
                    {p + CMath_Vector3(1, 0, 0), 0xFF0000},
                    {p + CMath_Vector3(0, 1, 0), 0x00FF00},
                    {p + CMath_Vector3(0, 0, 1), 0x0000FF}};
    for (const auto& m : kMarkers)
    {
        float x = 0, y = 0;
        ASSERT_TRUE(Pixel(m.v, x, y));
        SCOPED_TRACE(testing::Message() << "marker " << std::hex << m.dwColour << " at " << x << ", " << y);
        EXPECT_TRUE(Close(At(k, int(x), int(y)), m.dwColour)) << std::hex << At(k, int(x), int(y));
        EXPECT_TRUE(Close(At(k, int(x) + 2, int(y) - 2), m.dwColour)); // the 5 x 5 inside
        EXPECT_EQ(At(k, int(x) - 3, int(y) - 3), 0xFFFFFFu);           // the white ring
        EXPECT_EQ(At(k, int(x) + 3, int(y) + 3), 0xFFFFFFu);
        EXPECT_NE(At(k, int(x) + 4, int(y)), 0xFFFFFFu);
    }
    // The controller's markers sit 3 pixels up and left of the point.
    e->SetPhysicsSystem(&kPhysics);
    ASSERT_EQ(e->CreatePhysicsController(Level(), 0.5f, 1.0f), Res_Ok);
    const CMath_Vector3 c = e->GetController()->GetPosition();
    k = Shapes();
    float x = 0, y = 0;
    ASSERT_TRUE(Pixel(c, x, y));
    EXPECT_TRUE(Close(At(k, int(x) - 3, int(y) - 3), 0xFF8000u)) << std::hex << At(k, int(x) - 3, int(y) - 3);
    EXPECT_EQ(At(k, int(x) - 6, int(y) - 6), 0xFFFFFFu);
    EXPECT_EQ(At(k, int(x), int(y)), 0xFFFFFFu);
    e->GetController().Destroy();
}

TEST_F(WorldOverlays, AMarkerBehindTheCameraIsLeftOut)
{
    const CMath_Vector3 p = OnGround(60.0f, 40.0f);
    Creature(SCrateGraph(nullptr), p, 10);
    Look(p + CMath_Vector3(0.0f, 0.5f, 0.5f), p + CMath_Vector3(0.0f, 0.5f, 10.0f)); // it stands behind
    float x = 0, y = 0;
    EXPECT_FALSE(Pixel(p, x, y));
    const std::vector<unsigned long> k = Shapes();
    EXPECT_EQ(Count(k, 0, 0, Width, Height, [](unsigned long v) { return v == 0xFF8000u || v == 0xFFFFFFu; }), 0);
}

TEST_F(WorldOverlays, CreatureTextsByDistanceSideAndHealth)
{
    const CMath_Vector3 kEye = OnGround(40.0f, 20.0f) + CMath_Vector3(0, 1, 0);
    Look(kEye, kEye + CMath_Vector3(0, 0, 10));
    const struct
    {
        const char* lpName;
        CMath_Vector3 p;
        int iHealth;
        bool bShown;
    } kCases[] = {
        {"19 m ahead, half health", kEye + CMath_Vector3(0, 0, 19), 5, true},
        {"19 m ahead, healthy", kEye + CMath_Vector3(0, 0, 19), 10, true},
        {"21 m ahead", kEye + CMath_Vector3(0, 0, 21), 10, false},
        {"behind", kEye + CMath_Vector3(0, 0, -5), 10, false},
        {"dead", kEye + CMath_Vector3(0, 0, 10), 0, false},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        CKyr_DynamicEntity* e = Creature(SCrateGraph(nullptr), c.p, c.iHealth);
        ASSERT_NE(e, nullptr);
        e->SetNameEx(L"wolf");
        const std::vector<unsigned long> k = Helpers();
        const int n = Count(k, 0, 0, Width, Height, IsLit);
        if (!c.bShown)
            EXPECT_EQ(n, 0);
        else
        {
            EXPECT_GT(n, 20);
            // Every lit pixel has the colour (1 - h, h, 0), faded by the glyphs.
            const float h = c.iHealth / 10.0f;
            EXPECT_EQ(Count(k, 0, 0, Width, Height,
                            [&](unsigned long v) {
                                if (!IsLit(v))
                                    return false;
                                // red : green = (1 - h) : h
                                const int m = std::max(R(v), G(v));
                                return B(v) > 8 || std::fabs(R(v) * h - G(v) * (1 - h)) > 0.1f * m + 6;
                            }),
                      0);
            EXPECT_GT(TextPixels(k, e, IsLit), n / 2);
        }
        Level()->DeleteDynamicEntity(Level()->GetDynamicEntityIndex(e->GetID()));
    }
}

TEST_F(WorldOverlays, TheTextFunctionGivesTheExactLines)
{
    CKyr_DynamicEntity* e = Creature(SCrateGraph(nullptr), OnGround(40, 40), 7);
    ASSERT_NE(e, nullptr);
    e->SetNameEx(L"wolf");
    e->SetAnimationState(3, 0);
    CKyr_World::SSceneHelperTexts t;
    ASSERT_EQ(CKyr_World::FormatSceneHelperTexts(e, t), Res_Ok);
    EXPECT_STREQ(t.szFirst, L"wolf");
    EXPECT_STREQ(t.szSecond, L"H: [7/10][anim: 3][anim time: 0.000000/0][add: 0][instance: 0]");

    CKyr_DynamicEntity::AINode* lpAI = Level()->CreateDynamicEntityAIData(e);
    ASSERT_NE(lpAI, nullptr);
    lpAI->iGroup = 2;
    lpAI->dwState = 1;
    lpAI->fThinkTimer = 0.5f;
    lpAI->fAttackTimer = 1.25f;
    // A playing animation: its set loaded, the instance registered.
    CEngine_AnimationSetRef hSet;
    kAnimations.GetAnimationManager()->CreateResource(hSet, L"animations\\prop.animation", 0, 3);
    ASSERT_TRUE(hSet.IsValid());
    e->GetAnimationInstance().SetAnimation(hSet);
    kAnimations.RegisterAnimationInstance(&e->GetAnimationInstance(), 1);
    e->GetAnimationInstance().SetAnimationTime(0.25f);
    ASSERT_EQ(CKyr_World::FormatSceneHelperTexts(e, t), Res_Ok);
    EXPECT_STREQ(t.szFirst, L"wolf (2 1 0.500000)");
    wchar_t szExpected[256];
    _snwprintf(szExpected, 256, L"H: [7/10][1.250000][anim: 3][ai: 1][anim time: 0.250000/1][add: %x][instance: %x]",
               static_cast<unsigned int>(CKyr_World::GetAnimationIdentity(*e)),
               static_cast<unsigned int>(e->GetAnimationInstance().GetSerialNumber()));
    EXPECT_STREQ(t.szSecond, szExpected);
    EXPECT_NE(CKyr_World::GetAnimationIdentity(*e), 0u);
    kAnimations.UnregisterAnimationInstance(&e->GetAnimationInstance());
    // No creature data: nothing.
    EXPECT_EQ(CKyr_World::FormatSceneHelperTexts(nullptr, t), Res_Error);
    EXPECT_STREQ(t.szFirst, L"");
}

TEST_F(WorldOverlays, ThePlayersProbesAreRedBelowWhereTheyStop)
{
    const CMath_Vector3 p = OnGround(70.0f, 30.0f);
    const std::wstring kTall = EntityFile(SCrateGraph(nullptr).Box(1, 2, 1, CMath_Vector3(-0.5f, 0, -0.5f)));
    // One crate 3 m ahead (+z), one 6 m to the right (+x).
    PlaceStatics({{kTall, p + CMath_Vector3(0, 0, 3), L"", {}}, {kTall, p + CMath_Vector3(6, 0, 0), L"", {}}});
    CKyr_DynamicEntity* lpPlayer = Creature(SCrateGraph(nullptr), p, 0, 0); // no creature data: no text
    lpPlayer->SetFlags(lpPlayer->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
    Look(p + CMath_Vector3(3.0f, 6.0f, -7.0f), p + CMath_Vector3(3.0f, 0.0f, 2.0f));
    CMath_Vector3 vStop;
    ASSERT_EQ(kPhysics.SweepCapsule(p + CMath_Vector3(0, 1, 0), 2.0f, 0.5f, CMath_Vector3(0, 0, 5), vStop), Res_Ok);
    const float g = kPhysics.Raycast(p + CMath_Vector3(2, 1, 0), CMath_Vector3(1, 0, 0), 1000.0f);
    ASSERT_NEAR(g, 3.5f, 0.05f);
    const std::vector<unsigned long> k = Helpers();
    for (const CMath_Vector3& v : {vStop, p + CMath_Vector3(g + 2, 1, 0)})
    {
        float x = 0, y = 0;
        ASSERT_TRUE(Pixel(v, x, y));
        EXPECT_GT(Count(k, int(x) - 8, int(y) + 18, int(x) + 9, int(y) + 40, IsRed), 3) << x << ", " << y;
        EXPECT_EQ(Count(k, int(x) - 8, int(y) - 10, int(x) + 9, int(y) + 10, IsRed), 0); // not on the point
    }
}
