// The level editor's physics shapes on a world with physics, read back from
// the test device: boxes, spheres and capsules of static actors in orange
// and of dynamic ones in green, a shape of an unknown kind left out while
// its sibling draws, the switch, and the device's fill mode and depth
// writes left solid and on.
#include "ulmex_kyr_test_worldscene.h"

#include "plugin_world_leveleditor.h"

#include <cmath>
#include <cstring>
#include <memory>

using namespace kyrworld;

namespace
{
typedef TNode<CEngine_EntityManager::CEM_Entity_Physics> ShapeNode;

// The hue is judged by ratio, so a dimmed orange still passes: green must be about half of red,
// within R/4 + 6. (200, 100, 0) gives a difference of 0; (200, 0, 0) gives 200 against a slack of
// 56 and fails. The floor of 30 on red keeps near-black pixels out.
bool IsOrangeHue(unsigned long c) { return R(c) > 30 && std::abs(G(c) * 2 - R(c)) <= R(c) / 4 + 6 && B(c) < 12; }
bool IsGreenHue(unsigned long c) { return G(c) > 30 && R(c) < 12 && B(c) < 12; }
bool IsLit(unsigned long c) { return R(c) + G(c) + B(c) > 60; }

class LevelPhysics : public WorldScene
{
protected:
    void SetUp() override
    {
        WorldScene::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before lpWorld and lpSystem are used.
        if (HasFatalFailure())
            return;
        lpEditor.reset(new CKyr_LevelEditor);
        lpEditor->SetWorldInitData(lpWorld->GetWorldInitData());
        lpEditor->SetLevel(Level());
        lpEditor->Create(lpSystem, nullptr, &kScripts, nullptr, lpWorld->GetWorldInitData());
        lpEditor->SetShowPhysicsShapes(1);
    }
    void TearDown() override
    {
        // The editor holds the scene's level and world data, so it lets go of the level and is
        // destroyed before the base class takes the scene down. The check is needed because
        // TearDown also runs after a SetUp that returned before the editor was made.
        if (lpEditor)
            lpEditor->ForgetLevel();
        lpEditor.reset();
        WorldScene::TearDown();
    }
    std::vector<unsigned long> Shapes()
    {
        return Pixels([&] { EXPECT_EQ(lpEditor->RenderPhysicsShapes(&kScene), Res_Ok); });
    }
    // The shapes of instance i's tree, in chain order.
    std::vector<ShapeNode*> ShapesOf(unsigned long i)
    {
        std::vector<ShapeNode*> k;
        EntityNode* lpRoot = Level()->GetIndexedEntity(i)->GetEntity();
        // Visits the root, then its direct children along lpNext. The root's own lpNext is not
        // followed, and children of children are not visited. A null root gives an empty list.
        for (EntityNode* n = lpRoot; n; n = n == lpRoot ? lpRoot->lpEntities : n->lpNext)
            for (ShapeNode* s = n->lpPhysics; s; s = s->lpNext)
                k.push_back(s);
        return k;
    }
    // Counts matching pixels in a square of 2r + 1 pixels a side around the projected point; the
    // upper bounds are exclusive, hence the + 1. With r = 1 that is 3 x 3 pixels.
    template <class P> int Near(const std::vector<unsigned long>& k, const CMath_Vector3& p, int r, P kTest)
    {
        float x = 0, y = 0;
        EXPECT_TRUE(Pixel(p, x, y));
        return Count(k, int(x) - r, int(y) - r, int(x) + r + 1, int(y) + r + 1, kTest);
    }
    void Fill(IDirect3DDevice9* d, DWORD& dwFill, DWORD& dwZWrite)
    {
        d->GetRenderState(D3DRS_FILLMODE, &dwFill);
        d->GetRenderState(D3DRS_ZWRITEENABLE, &dwZWrite);
    }

    std::unique_ptr<CKyr_LevelEditor> lpEditor;
};
} // namespace

TEST_F(LevelPhysics, EachKindIsOrangeWhenStaticAndGreenWhenDynamic)
{
    const CMath_Vector3 p = OnGround(40.0f, 40.0f);
    struct SCase
    {
        const char* lpName;
        SCrateGraph kGraph;
        // A point to probe, relative to the entity until the loop adds p. For the box it is the
        // middle of the face at z = -0.5, the one turned to the camera at z = -5.
        CMath_Vector3 kCentre;
    } kCases[] = {{"box", SCrateGraph(nullptr).Box(1, 1, 1, CMath_Vector3(-0.5f, 0, -0.5f)), {0, 0.5f, -0.5f}},
                  {"sphere", SCrateGraph(nullptr).Sphere(1.0f, CMath_Vector3(0, 1, 0)), {0, 1, 0}},
                  {"capsule", SCrateGraph(nullptr).Capsule(0.5f, 2.0f), {0, 0, 0}}};
    for (SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        // The level is rebuilt for each case, so that index 0 in ShapesOf(0) is the entity just
        // placed.
        Level()->Destroy();
        ASSERT_EQ(Level()->Create(lpSystem, nullptr, &kPhysics, nullptr, &kScripts, &kAnimations, nullptr,
                                  lpWorld->GetWorldInitData(), lpWorld->GetCreatureManager()),
                  Res_Ok);
        const std::wstring kFile =
            kFiles.Path((std::wstring(k.lpName, k.lpName + std::strlen(k.lpName)) + L".entity").c_str());
        ASSERT_TRUE(kyrtest::CCreatureFile::SaveText(kFile, k.kGraph.Text()));
        PlaceStatics({{kFile, p, L"", {}}});
        k.kCentre = p + k.kCentre;
        Look(p + CMath_Vector3(0.0f, 0.5f, -5.0f), p + CMath_Vector3(0.0f, 0.5f, 0.0f));
        std::vector<unsigned long> kPixels = Shapes();
        EXPECT_GT(Near(kPixels, k.kCentre, 1, IsOrangeHue), 0) << "static";
        EXPECT_EQ(Near(kPixels, k.kCentre, 1, IsGreenHue), 0);
        // The same shape on a dynamic actor.
        std::vector<ShapeNode*> kShapes = ShapesOf(0);
        ASSERT_EQ(kShapes.size(), 1u);
        ASSERT_TRUE(kShapes[0]->hActor.IsValid() && kShapes[0]->hActor->IsStatic());
        PhysicsHandle hDynamic;
        // The dynamic actor is a cube in all three cases, placed where the static one stands. Only
        // the node's actor handle is swapped and its wShape stays, so the same pixels can be
        // probed for the other colour.
        ASSERT_EQ(kPhysics.CreateCube(hDynamic, kShapes[0]->hActor->GetActorGlobalPosition(), 1.0f, nullptr, 0),
                  Res_Ok);
        kShapes[0]->hActor = hDynamic;
        kPixels = Shapes();
        EXPECT_GT(Near(kPixels, k.kCentre, 1, IsGreenHue), 0) << "dynamic";
        EXPECT_EQ(Near(kPixels, k.kCentre, 1, IsOrangeHue), 0);
        DWORD dwFill = 0, dwZWrite = 0;
        Fill(lpDevice, dwFill, dwZWrite);
        EXPECT_EQ(dwFill, static_cast<DWORD>(D3DFILL_SOLID));
        EXPECT_EQ(dwZWrite, static_cast<DWORD>(TRUE));
    }
}

TEST_F(LevelPhysics, AnUnknownKindDrawsNothingWhileItsSiblingDraws)
{
    const CMath_Vector3 p = OnGround(40.0f, 40.0f);
    PlaceStatics({{EntityFile(SCrateGraph(nullptr)
                                  .Box(1, 1, 1, CMath_Vector3(-2.5f, 0, -0.5f))
                                  .Sphere(0.6f, CMath_Vector3(1.5f, 0.6f, 0))),
                   p,
                   L"",
                   {}}});
    Look(p + CMath_Vector3(0.0f, 0.5f, -6.0f), p + CMath_Vector3(0.0f, 0.5f, 0.0f));
    // The box spans x from -2.5 to -1.5 and starts at z = -0.5, so its near face has its middle at
    // (-2, 0.5, -0.5).
    const CMath_Vector3 kBoxFace = p + CMath_Vector3(-2.0f, 0.5f, -0.5f), kSphere = p + CMath_Vector3(1.5f, 0.6f, 0);
    std::vector<unsigned long> k = Shapes();
    // Both shapes must be seen first; otherwise the empty count after the change would prove
    // nothing.
    ASSERT_GT(Near(k, kBoxFace, 1, IsOrangeHue), 0);
    ASSERT_GT(Near(k, kSphere, 1, IsOrangeHue), 0);
    std::vector<ShapeNode*> kShapes = ShapesOf(0);
    ASSERT_EQ(kShapes.size(), 2u);
    for (ShapeNode* s : kShapes)
        if (s->wShape == CEngine_EntityManager::CEM_Entity_Physics::Shape_Box)
            s->wShape = 9;
    k = Shapes();
    // A wider window than before, 9 x 9 pixels, and any lit colour counts, so a shape drawn in
    // another hue would be caught too.
    EXPECT_EQ(Near(k, kBoxFace, 4, IsLit), 0) << "the unknown kind";
    EXPECT_GT(Near(k, kSphere, 1, IsOrangeHue), 0) << "its sibling";
    // Switched off: 1 and nothing drawn.
    lpEditor->SetShowPhysicsShapes(0);
    k = Shapes();
    EXPECT_EQ(Count(k, 0, 0, Width, Height, IsLit), 0);
}
