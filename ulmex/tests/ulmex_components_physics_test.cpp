// Physics and spring-system components through the real physics layer and
// spring system: where CreateActor puts each shape (proved by ray casts at
// its faces), replacing and giving back actors, refused shapes, and the
// cloth mesh handle with and without a spring system; then the loader's
// rows for the physics and spring-system nodes.
#include "ulmex_test_entities.h"
#include "ulmex_test_graphs.h"

#include "core_test_files.h"
#include "core_test_log.h"
#include "ulmex_physics_system.h"

// The cooked ramps of the physics library's own tests.
#include "../../ulmex_physics/tests/ulmex_physics_test_world.h"

#include <cmath>
#include <limits>

using namespace entity_test;

namespace
{
typedef TNode<EM::CEM_Entity> EntityNode;
typedef EM::CEM_Entity_Physics Physics;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A render object that only exists, handed out by a renderer that counts.
struct CNullObject : CSpringSystem_RenderObject
{
    Result Clear() override { return Res_Ok; }
    Result AddIndexedList(unsigned long, const SpringModelVertex*, unsigned long, const unsigned long*,
                          unsigned long) override
    {
        return Res_Ok;
    }
    Result RefreshVertexBuffer() override { return Res_Ok; }
};
struct CNullRenderer : CSpringSystem_Renderer
{
    std::vector<CNullObject*> kObjects;
    ~CNullRenderer() override
    {
        for (CNullObject* p : kObjects)
            delete p;
    }
    CSpringSystem_RenderObject* AddRenderingObject() override
    {
        kObjects.push_back(new CNullObject);
        return kObjects.back();
    }
    Result DeleteRenderingObject(CSpringSystem_RenderObject*) override { return Res_Ok; }
};

// One static-geometry world with a manager on it and one entity to hang
// components on.
class PhysicsComponents : public ::testing::Test
{
protected:
    CPhysics_System kPhysics;
    EM kManager;
    EntityNode* lpEntity = nullptr;

    void SetUp() override
    {
        Physics_SetApplicationId("");
        ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
        kManager.Create(nullptr, nullptr, &kPhysics, nullptr);
        lpEntity = kManager.GetIndustry()->kEntities.GetObjectW();
        lpEntity->lpIndustry = kManager.GetIndustry();
    }
    void TearDown() override
    {
        if (lpEntity)
            kManager.DestroyEntity(lpEntity);
        Physics_SetApplicationId(nullptr);
    }

    Physics* Shape(WORD wShape, const CMath_Vector3& vOffset, const CMath_Vector4& vSizes)
    {
        TNode<Physics>* lpPhysics = lpEntity->AddPhysicsComponent();
        lpPhysics->lpPhysicsSystem = &kPhysics;
        lpPhysics->wShape = wShape;
        lpPhysics->vOffset = vOffset;
        lpPhysics->vDimensions = vSizes;
        lpEntity->MoveTime(0.016f, nullptr);
        return lpPhysics;
    }
    // Distance to the first static shape along the ray; -1 on a miss.
    float Cast(const CMath_Vector3& vFrom, const CMath_Vector3& vDirection)
    {
        return kPhysics.Raycast(vFrom, vDirection, 100.0f);
    }
};

} // namespace

// A box's offset is its minimum corner: 2 x 4 x 6 at (1, 0, 0) spans (1, 0,
// 0)..(3, 4, 6), centre (2, 2, 3), half sizes (1, 2, 3).
TEST_F(PhysicsComponents, BoxOffsetIsTheMinimumCorner)
{
    Physics* p = Shape(Physics::Shape_Box, CMath_Vector3(1, 0, 0), CMath_Vector4(2, 4, 6, 0));
    EXPECT_EQ(p->CreateActor(), Res_Ok);
    ASSERT_TRUE(p->hActor.IsValid());
    EXPECT_TRUE(p->hActor->IsCreated());
    EXPECT_TRUE(p->hActor->IsStatic());
    EXPECT_TRUE(Near(p->hActor->GetShapePosition(0), CMath_Vector3(2, 2, 3)));
    EXPECT_TRUE(Near(p->hActor->GetBoxShapeDimensions(0), CMath_Vector3(1, 2, 3)));
    struct SRayCase
    {
        CMath_Vector3 vFrom, vDirection;
        float fDistance;
    } kRays[] = {
        {{-10, 2, 3}, {1, 0, 0}, 11}, {{10, 2, 3}, {-1, 0, 0}, 7},  {{2, -10, 3}, {0, 1, 0}, 10},
        {{2, 10, 3}, {0, -1, 0}, 6},  {{2, 2, -10}, {0, 0, 1}, 10}, {{2, 2, 10}, {0, 0, -1}, 4},
    };
    for (const SRayCase& r : kRays)
        EXPECT_NEAR(Cast(r.vFrom, r.vDirection), r.fDistance, 0.02f)
            << r.vFrom.x << " " << r.vFrom.y << " " << r.vFrom.z;
}

// The actor is placed at the component's world placement: an entity moved to
// (0, 10, 0) and turned a quarter about y (right = -z, front = +x) carries
// the same box there.
TEST_F(PhysicsComponents, ActorFollowsTheComponentsWorldPlacement)
{
    CMath_VectorSpace& vs = lpEntity->vsLocal;
    vs.kPosition = CMath_Vector3(0, 10, 0);
    vs.kRight = CMath_Vector3(0, 0, -1);
    vs.kUp = CMath_Vector3(0, 1, 0);
    vs.kFront = CMath_Vector3(1, 0, 0);
    Physics* p = Shape(Physics::Shape_Box, CMath_Vector3(1, 0, 0), CMath_Vector4(2, 4, 6, 0));
    ASSERT_EQ(p->CreateActor(), Res_Ok);
    // Local x 1..3 is world z -1..-3; local z 0..6 is world x 0..6; y 10..14.
    EXPECT_NEAR(Cast(CMath_Vector3(3, 12, 10), CMath_Vector3(0, 0, -1)), 11, 0.02f);
    EXPECT_NEAR(Cast(CMath_Vector3(-10, 12, -2), CMath_Vector3(1, 0, 0)), 10, 0.02f);
    EXPECT_NEAR(Cast(CMath_Vector3(3, 20, -2), CMath_Vector3(0, -1, 0)), 6, 0.02f);
}

// The sphere is handed over at offset + (r, 0, 0) / 2 and the physics layer
// moves it half a radius back: it lands at the offset.
TEST_F(PhysicsComponents, SphereLandsAtTheOffsetAndCapsuleStandsOnIt)
{
    Physics* s = Shape(Physics::Shape_Sphere, CMath_Vector3(0, 0, 0), CMath_Vector4(2, 0, 0, 0));
    ASSERT_EQ(s->CreateActor(), Res_Ok);
    EXPECT_TRUE(Near(s->hActor->GetShapePosition(0), CMath_Vector3(1, 0, 0)));
    EXPECT_NEAR(Cast(CMath_Vector3(-10, 0, 0), CMath_Vector3(1, 0, 0)), 8, 0.02f);
    EXPECT_NEAR(Cast(CMath_Vector3(10, 0, 0), CMath_Vector3(-1, 0, 0)), 8, 0.02f);
    EXPECT_NEAR(Cast(CMath_Vector3(0, 10, 0), CMath_Vector3(0, -1, 0)), 8, 0.02f);
    s->Destroy();

    // Radius 0.5, height 2 (between the cap centres): centre (0, 1, 0), top
    // at 2.5, sides at x = +-0.5.
    Physics* c = Shape(Physics::Shape_Capsule, CMath_Vector3(0, 0, 0), CMath_Vector4(0.5f, 2, 0, 0));
    ASSERT_EQ(c->CreateActor(), Res_Ok);
    EXPECT_TRUE(Near(c->hActor->GetShapePosition(0), CMath_Vector3(0, 1, 0)));
    EXPECT_TRUE(Near(c->hActor->GetCapsuleShapeDimensions(0), CMath_Vector3(0.5f, 2, 0)));
    kPhysics.MoveTime(0.016f, 1, 1); // the sphere's actor goes
    EXPECT_EQ(kPhysics.GetNumActors(), 1u);
    EXPECT_NEAR(Cast(CMath_Vector3(0, 10, 0), CMath_Vector3(0, -1, 0)), 7.5f, 0.02f);
    EXPECT_NEAR(Cast(CMath_Vector3(-10, 1, 0), CMath_Vector3(1, 0, 0)), 9.5f, 0.02f);
}

TEST_F(PhysicsComponents, CreateActorTwiceReplacesTheFirstActor)
{
    Physics* p = Shape(Physics::Shape_Box, CMath_Vector3(0, 0, 0), CMath_Vector4(1, 1, 1, 0));
    ASSERT_EQ(p->CreateActor(), Res_Ok);
    CPhysics_Actor* lpFirst = p->hActor;
    ASSERT_EQ(p->CreateActor(), Res_Ok);
    CPhysics_Actor* lpSecond = p->hActor;
    EXPECT_NE(lpFirst, lpSecond);
    EXPECT_EQ(lpFirst->IsAlive(), 0);
    EXPECT_EQ(lpSecond->GetRefCount(), 1);
    kPhysics.MoveTime(0.016f, 1, 1);
    ASSERT_EQ(kPhysics.GetNumActors(), 1u);
    EXPECT_EQ(kPhysics.GetActor(0), lpSecond);
    EXPECT_NEAR(Cast(CMath_Vector3(0.5f, 10, 0.5f), CMath_Vector3(0, -1, 0)), 9, 0.02f);
}

// Returning the entity gives its physics list back to the pool; the actor
// stays until the physics system's next step deletes it.
TEST_F(PhysicsComponents, ReturnedComponentsActorGoesAtTheNextStep)
{
    Physics* p = Shape(Physics::Shape_Box, CMath_Vector3(0, 0, 0), CMath_Vector4(1, 1, 1, 0));
    ASSERT_EQ(p->CreateActor(), Res_Ok);
    const unsigned long dwFree = kManager.GetIndustry()->kPhysics.GetNumFree();
    kManager.DestroyEntity(lpEntity);
    lpEntity = nullptr;
    EXPECT_EQ(kManager.GetIndustry()->kPhysics.GetNumFree(), dwFree + 1);
    EXPECT_FALSE(p->hActor.IsValid());
    EXPECT_EQ(p->lpTriangleMesh, nullptr);
    EXPECT_EQ(p->wShape, Physics::Shape_Box); // kept for the next load to set
    EXPECT_EQ(kPhysics.GetNumActors(), 1u);
    kPhysics.MoveTime(0.016f, 1, 1);
    EXPECT_EQ(kPhysics.GetNumActors(), 0u);
    EXPECT_LT(Cast(CMath_Vector3(0.5f, 10, 0.5f), CMath_Vector3(0, -1, 0)), 0.0f);
}

// Shapes the physics layer cannot build leave the component without an
// actor, answer 0, and leave nothing behind after the next step.
TEST_F(PhysicsComponents, RefusedShapesKeepAnEmptyHandle)
{
    struct SCase
    {
        const char* lpWhat;
        WORD wShape;
        CMath_Vector3 vOffset;
        CMath_Vector4 vSizes;
    } kCases[] = {
        {"offset NaN", Physics::Shape_Box, {kNaN, 0, 0}, {1, 1, 1, 0}},
        {"offset inf", Physics::Shape_Sphere, {0, kInf, 0}, {1, 0, 0, 0}},
        {"size NaN", Physics::Shape_Box, {0, 0, 0}, {1, kNaN, 1, 0}},
        {"size inf", Physics::Shape_Capsule, {0, 0, 0}, {kInf, 1, 0, 0}},
        {"no shape", Physics::Shape_None, {0, 0, 0}, {1, 1, 1, 0}},
        {"shape 6", 6, {0, 0, 0}, {1, 1, 1, 0}},
    };
    for (const SCase& c : kCases)
    {
        Physics* p = Shape(c.wShape, c.vOffset, c.vSizes);
        EXPECT_EQ(p->CreateActor(), Res_Error) << c.lpWhat;
        EXPECT_FALSE(p->hActor.IsValid()) << c.lpWhat;
    }
    kPhysics.MoveTime(0.016f, 1, 1);
    EXPECT_EQ(kPhysics.GetNumActors(), 0u);
    // Without a physics system nothing is tried.
    Physics* p = Shape(Physics::Shape_Box, CMath_Vector3(0, 0, 0), CMath_Vector4(1, 1, 1, 0));
    p->lpPhysicsSystem = nullptr;
    EXPECT_EQ(p->CreateActor(), Res_Error);
    EXPECT_EQ(kPhysics.GetNumActors(), 0u);
}

// A mesh shape needs a loaded triangle mesh: without one no actor is made and
// one line says so; with a cooked mesh the actor carries it.
TEST_F(PhysicsComponents, MeshShapeWithAndWithoutTriangleMesh)
{
    logtest::CScratchLog kLog(L"physics_component_log.htm");
    Physics* p = Shape(Physics::Shape_Mesh, CMath_Vector3(0, 0, 0), CMath_Vector4(0, 0, 0, 0));
    EXPECT_EQ(p->CreateActor(), Res_Error);
    CTestFiles kFiles;
    p->lpTriangleMesh = kPhysics.CreateTriangleMesh(kFiles.Path(L"missing.cooked").c_str());
    ASSERT_NE(p->lpTriangleMesh, nullptr);
    EXPECT_EQ(p->CreateActor(), Res_Error);
    EXPECT_EQ(kPhysics.GetNumActors(), 0u);
    std::wstring kText = kLog.Text();
    size_t dwFirst = kText.find(L"has no triangle mesh");
    ASSERT_NE(dwFirst, std::wstring::npos);
    EXPECT_NE(kText.find(L"has no triangle mesh", dwFirst + 1), std::wstring::npos); // one per call
}

TEST_F(PhysicsComponents, MeshShapeBuildsFromACookedFile)
{
    // A flat ramp: the floor x -5..5, z -10..10 at y = 0, facing up.
    CTestFiles kFiles;
    std::wstring kPath = kFiles.WithBytes(L"floor.cooked", physicstest::CookRamp(kPhysics.GetCooking(), -5, 0, 10));
    Physics* p = Shape(Physics::Shape_Mesh, CMath_Vector3(0, 2, 0), CMath_Vector4(0, 0, 0, 0));
    p->lpTriangleMesh = kPhysics.CreateTriangleMesh(kPath.c_str());
    ASSERT_EQ(p->CreateActor(), Res_Ok);
    EXPECT_EQ(p->hActor->GetShapeType(0), static_cast<unsigned long>(CPhysics_Actor::Shape_Mesh));
    EXPECT_NEAR(Cast(CMath_Vector3(1, 10, 1), CMath_Vector3(0, -1, 0)), 8, 0.02f); // the offset lifts it to y = 2
}

// ---------------------------------------------------------------------------
// Spring system component
// ---------------------------------------------------------------------------
TEST(SpringSystemComponent, WithoutASpringSystemTheLogLineAndAnEmptyHandle)
{
    logtest::CScratchLog kLog(L"spring_component_log.htm");
    CGraphMaker g;
    unsigned long dwEntity = g.Entity(g.Node(L"Scene Root"), L"e");
    unsigned long n = g.Node(L"Spring System", {{dwEntity, 0}});
    g.Int(n, L"type", 3).Float(n, L"scale_x", 2);
    EM kManager;
    kManager.Create(nullptr, nullptr, nullptr, nullptr);
    EntityNode* lpTop = kManager.CreateEntityFromMemory(&g.kGraph);
    ASSERT_NE(lpTop, nullptr);
    ASSERT_NE(lpTop->lpSpringSystems, nullptr); // the component stays, without a mesh
    EXPECT_FALSE(lpTop->lpSpringSystems->hSpring.IsValid());
    EXPECT_EQ(lpTop->lpSpringSystems->hSpring.GetRenderableObject(), nullptr);
    EXPECT_TRUE(Near(lpTop->lpSpringSystems->vScale, CMath_Vector3(2, 0.01f, 0.01f)));
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_SpringSystems).dwCount, 1u);
    kManager.DestroyEntity(lpTop); // the empty handle is destroyed harmlessly
    std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"...failed to create spring system object, lpscs == NULL"), std::wstring::npos);
}

// With a spring system the handle names the shared mesh of its kind: every
// component of one kind answers the same render object; a kind outside
// 0..14 answers none and the default box.
TEST(SpringSystemComponent, HandleGivesTheSharedMeshOfItsKind)
{
    CNullRenderer kRenderer;
    CPhysics_SpringSystem kSprings;
    kSprings.SetRenderer(&kRenderer);
    kSprings.Create(nullptr);
    ASSERT_EQ(kSprings.GetNumMeshes(), 15u);
    CGraphMaker g;
    unsigned long dwEntity = g.Entity(g.Node(L"Scene Root"), L"e");
    const int kTypes[] = {20, 7, 7, -1};
    for (int iType : kTypes)
        g.Int(g.Node(L"Spring System", {{dwEntity, 0}}), L"type", iType);
    EM kManager;
    kManager.Create(nullptr, nullptr, nullptr, &kSprings);
    EntityNode* lpTop = kManager.CreateEntityFromMemory(&g.kGraph);
    ASSERT_NE(lpTop, nullptr);
    // Newest first: -1, 7, 7, 20.
    TNode<EM::CEM_Entity_SpringSystem>* s = lpTop->lpSpringSystems;
    ASSERT_TRUE(s && s->lpNext && s->lpNext->lpNext && s->lpNext->lpNext->lpNext);
    EXPECT_FALSE(s->hSpring.IsValid()); // -1 is the empty kind
    EM::CEM_Entity_SpringSystem* a = s->lpNext;
    EM::CEM_Entity_SpringSystem* b = s->lpNext->lpNext;
    EM::CEM_Entity_SpringSystem* c = s->lpNext->lpNext->lpNext;
    ASSERT_TRUE(a->hSpring.IsValid());
    EXPECT_EQ(a->hSpring.GetSpringSystem(), &kSprings);
    ASSERT_NE(a->hSpring.GetRenderableObject(), nullptr);
    EXPECT_EQ(a->hSpring.GetRenderableObject(), kSprings.GetPhysicsMesh(7)->lpRenderable);
    EXPECT_EQ(b->hSpring.GetRenderableObject(), a->hSpring.GetRenderableObject());
    EXPECT_TRUE(c->hSpring.IsValid());
    EXPECT_EQ(c->hSpring.GetRenderableObject(), nullptr);
    CMath_AABB kBox = c->hSpring.GetAABB();
    EXPECT_TRUE(Near(kBox.kMinimum, CMath_Vector3(0, 0, 0)));
    EXPECT_TRUE(Near(kBox.kMaximum, CMath_Vector3(0.01f, 0.01f, 0.01f)));
    // Returned: handles emptied, scale back to 1.
    kManager.DestroyEntity(lpTop);
    EXPECT_FALSE(a->hSpring.IsValid());
    EXPECT_TRUE(Near(a->vScale, CMath_Vector3(1, 1, 1)));
}

// Loaded with a physics system: every shape gets the manager's system; a
// "Physics Mesh" with a non-empty path takes the cached record of that path
// (one record for two nodes), one with an empty or missing path none; a
// loaded box builds its actor where its entity was moved; a non-finite
// offset read from the graph builds none.
TEST_F(PhysicsComponents, LoadedShapesUseTheManagersSystemAndMeshCache)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.WithBytes(L"any.cooked", {1, 2, 3});
    CGraphMaker g;
    unsigned long dwEntity = g.Entity(g.Node(L"Scene Root"), L"e", 0, 5, 0);
    g.Text(g.Node(L"Physics Mesh", {{dwEntity, 0}}), L"mesh", kPath.c_str());
    g.Text(g.Node(L"Physics Mesh", {{dwEntity, 0}}), L"mesh", kPath.c_str());
    g.Text(g.Node(L"Physics Mesh", {{dwEntity, 0}}), L"mesh", L"");
    g.Node(L"Physics Mesh", {{dwEntity, 0}});
    unsigned long b = g.Node(L"Physics Box", {{dwEntity, 0}});
    g.Float(b, L"width", 2).Float(b, L"height", 2).Float(b, L"length", 2);
    unsigned long n = g.Node(L"Physics Box", {{dwEntity, 0}});
    g.Float(n, L"offset_y", kNaN).Float(n, L"width", 2).Float(n, L"height", 2).Float(n, L"length", 2);
    EntityNode* lpTop = kManager.CreateEntityFromMemory(&g.kGraph);
    ASSERT_NE(lpTop, nullptr);
    lpTop->MoveTime(0.016f, nullptr);
    // Newest first: NaN box, box, no path, empty path, the two with a path.
    TNode<Physics>* p = lpTop->lpPhysics;
    ASSERT_EQ(p->CreateActor(), Res_Error);
    EXPECT_FALSE(p->hActor.IsValid());
    p = p->lpNext;
    EXPECT_EQ(p->lpPhysicsSystem, &kPhysics);
    ASSERT_EQ(p->CreateActor(), Res_Ok);
    EXPECT_NEAR(Cast(CMath_Vector3(1, 20, 1), CMath_Vector3(0, -1, 0)), 13, 0.02f); // top at y = 5 + 2
    p = p->lpNext;
    EXPECT_EQ(p->lpTriangleMesh, nullptr);
    p = p->lpNext;
    EXPECT_EQ(p->lpTriangleMesh, nullptr);
    STriangleMesh* lpRecord = p->lpNext->lpTriangleMesh;
    ASSERT_NE(lpRecord, nullptr);
    EXPECT_STREQ(lpRecord->szName, kPath.c_str());
    EXPECT_EQ(lpRecord->lpMesh, nullptr); // three bytes are no cooked mesh
    EXPECT_EQ(p->lpNext->lpNext->lpTriangleMesh, lpRecord);
    kManager.DestroyEntity(lpTop);
    kPhysics.MoveTime(0.016f, 1, 1);
    EXPECT_EQ(kPhysics.GetNumActors(), 0u);
}
