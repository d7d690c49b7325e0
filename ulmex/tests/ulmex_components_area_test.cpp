// Area, ray, projector and trail-caster components: the area's fade steps
// and corner rules, the cached-area record, the values a returned component
// reads, and the loader's rows for these nodes and for the physics nodes.
#include "ulmex_test_entities.h"
#include "ulmex_test_graphs.h"

#include <cmath>
#include <limits>

using namespace entity_test;

namespace
{
typedef TNode<EM::CEM_Entity> EntityNode;
typedef EM::CEM_Entity_Area Area;

// Every test starts with a manager that was given no systems and one entity whose area spans (0,
// 0, 0) to (1, 2, 3) in the entity's own space. The entity comes straight from the industry's pool
// instead of the loader, so SetUp fills in lpIndustry itself before it adds the component.
class AreaComponent : public ::testing::Test
{
protected:
    EM kManager;
    EntityNode* lpEntity = nullptr;
    Area* lpArea = nullptr;

    void SetUp() override
    {
        kManager.Create(nullptr, nullptr, nullptr, nullptr);
        lpEntity = kManager.GetIndustry()->kEntities.GetObjectW();
        lpEntity->lpIndustry = kManager.GetIndustry();
        lpArea = lpEntity->AddAreaComponent();
        lpArea->aabbArea = CMath_AABB(CMath_Vector3(0, 0, 0), CMath_Vector3(1, 2, 3));
    }
    void TearDown() override { kManager.DestroyEntity(lpEntity); }
    // StepFade is given no elapsed time, so the fade moves by a fixed 0.07 per call and n counts
    // calls, not seconds. The entity's vsGlobal is read anew on each call, so a moved entity
    // counts only after MoveTime has refreshed it.
    void Steps(int n, const CMath_Vector3& vCamera)
    {
        for (int i = 0; i < n; ++i)
            lpArea->StepFade(lpEntity->vsGlobal, vCamera);
    }
};
} // namespace

// 1.0 - 14 x 0.07 is still above 0; the 15th call clamps to 0, and more calls
// keep it there. Outside the same walk goes back up to 1.
TEST_F(AreaComponent, FadeGoesOutInFifteenCallsInsideAndBackOutside)
{
    const CMath_Vector3 vInside(0.5f, 1, 1), vOutside(5, 1, 1);
    Steps(14, vInside);
    // 1 - 14 x 0.07 = 0.02. Repeated float subtraction leaves a rounding error, hence the
    // tolerance here, while the clamped ends can be compared exactly.
    EXPECT_NEAR(lpArea->fFade, 0.02f, 1e-4f);
    Steps(1, vInside);
    EXPECT_EQ(lpArea->fFade, 0.0f);
    Steps(5, vInside);
    EXPECT_EQ(lpArea->fFade, 0.0f);
    // The way back starts from exactly 0: 14 x 0.07 = 0.98, and the 15th call would reach 1.05 and
    // is cut to 1.
    Steps(14, vOutside);
    EXPECT_NEAR(lpArea->fFade, 0.98f, 1e-4f);
    Steps(1, vOutside);
    EXPECT_EQ(lpArea->fFade, 1.0f);
    Steps(3, vOutside);
    EXPECT_EQ(lpArea->fFade, 1.0f);
}

// The box test is "above the minimum and at most the maximum" on every axis,
// with the camera taken into the entity's space.
TEST_F(AreaComponent, MinimumCornerIsOutsideMaximumCornerInside)
{
    // Apart from the two corners and the points just beside them, the rows move one axis at a time
    // onto the minimum or just past the maximum and leave the other two inside. A wrong comparison
    // on a single axis therefore fails its own row.
    struct SCase
    {
        CMath_Vector3 vPoint;
        int bInside;
    } kCases[] = {
        {{0, 0, 0}, 0},         {{1, 2, 3}, 1},    {{0.001f, 0.001f, 0.001f}, 1}, {{0, 1, 1}, 0},
        {{0.5f, 0, 1}, 0},      {{0.5f, 1, 0}, 0}, {{1.001f, 1, 1}, 0},           {{0.5f, 2.001f, 1}, 0},
        {{0.5f, 1, 3.001f}, 0}, {{1, 2, 1}, 1},
    };
    for (const SCase& c : kCases)
    {
        EXPECT_EQ(lpArea->Contains(c.vPoint), c.bInside) << c.vPoint.x << " " << c.vPoint.y << " " << c.vPoint.z;
        // Starting at 0.5 keeps one step away from both clamps, so the direction shows: 0.5 - 0.07
        // = 0.43 inside and 0.5 + 0.07 = 0.57 outside. This also ties StepFade to the same corner
        // rules as Contains.
        lpArea->fFade = 0.5f;
        Steps(1, c.vPoint);
        EXPECT_NEAR(lpArea->fFade, c.bInside ? 0.43f : 0.57f, 1e-5f);
    }
    // An entity at (10, 0, 0) turned a quarter about y: local (x, y, z) is
    // world (10 + z, y, -x).
    lpEntity->vsLocal.kPosition = CMath_Vector3(10, 0, 0);
    // Local x now runs along world -z and local z along world +x. Local (0.5, 1, 2) thus lands at
    // (10 + 2, 1, -0.5) = (12, 1, -0.5), the camera used below.
    lpEntity->vsLocal.kRight = CMath_Vector3(0, 0, -1);
    lpEntity->vsLocal.kFront = CMath_Vector3(1, 0, 0);
    // Only vsLocal was changed so far. StepFade gets vsGlobal, which MoveTime derives from it;
    // without this call the area would still be tested at its old place.
    lpEntity->MoveTime(0.016f, nullptr);
    lpArea->fFade = 0.5f;
    Steps(1, CMath_Vector3(12, 1, -0.5f)); // local (0.5, 1, 2)
    EXPECT_NEAR(lpArea->fFade, 0.43f, 1e-5f);
    // Taken into the entity's space this point is (-2, 1, -9.5), below the minimum on x and z, so
    // the fade climbs from 0.43 back to 0.5.
    Steps(1, CMath_Vector3(0.5f, 1, 2)); // the same numbers in world space are far outside
    EXPECT_NEAR(lpArea->fFade, 0.5f, 1e-5f);
}

// Type 1 gives the level its cached-area record; type 0 and 2 give none, and
// only type 0 fades.
TEST_F(AreaComponent, TypesFadeOrCache)
{
    lpEntity->vsLocal.kPosition = CMath_Vector3(4, 5, 6);
    lpEntity->MoveTime(0.016f, nullptr);
    Area::SCachedArea kRecord;
    // Null marks the record as unwritten, so the check after the call shows that a refused request
    // leaves lpRoot alone.
    kRecord.lpRoot = nullptr;
    EXPECT_EQ(lpArea->GetCachedArea(lpEntity->vsGlobal, lpEntity, kRecord), Res_Error);
    EXPECT_EQ(kRecord.lpRoot, nullptr);

    lpArea->wType = Area::Type_Cached;
    // The entity stands at (4, 5, 6) without a turn, so this camera is at local (0.5, 1, 1), well
    // inside the box. The unchanged fade is therefore due to the type and not to the position.
    Steps(3, CMath_Vector3(4.5f, 6, 7));
    EXPECT_EQ(lpArea->fFade, 1.0f); // no fade for a cached area
    ASSERT_EQ(lpArea->GetCachedArea(lpEntity->vsGlobal, lpEntity, kRecord), Res_Ok);
    EXPECT_EQ(kRecord.lpRoot, lpEntity);
    EXPECT_TRUE(Near(kRecord.vsGlobal.kPosition, CMath_Vector3(4, 5, 6)));
    EXPECT_TRUE(Near(kRecord.vsGlobal.kFront, CMath_Vector3(0, 0, 1)));
    // The box is handed over in the entity's space: its maximum is still (1, 2, 3) although the
    // entity is at (4, 5, 6). Whoever uses the record has to combine it with vsGlobal.
    EXPECT_TRUE(Near(kRecord.aabbArea.kMaximum, CMath_Vector3(1, 2, 3)));

    lpArea->wType = 2;
    // 0.3 is clear of both ends, so a step in either direction would be seen.
    lpArea->fFade = 0.3f;
    Steps(2, CMath_Vector3(4.5f, 6, 7));
    EXPECT_EQ(lpArea->fFade, 0.3f);
    // The successful call above left the entity in the record, so the marker has to be set again
    // before the next refusal is checked.
    kRecord.lpRoot = nullptr;
    EXPECT_EQ(lpArea->GetCachedArea(lpEntity->vsGlobal, lpEntity, kRecord), Res_Error);
    EXPECT_EQ(kRecord.lpRoot, nullptr);
}

// ---------------------------------------------------------------------------
// Returned components and the projector fade
// ---------------------------------------------------------------------------
namespace
{
// Initialization fails for every material here, which is enough for this test: it needs a named
// handle with a reference count, not a usable material.
class CMaterialNames : public TResourceManager<CGraphics_Material>
{
public:
    Result InitializeObject(CGraphics_Material*, CFile_Parser*, unsigned long) override { return Res_Error; }
};
} // namespace

TEST(SmallComponents, ReturnedRayProjectorAndTrailCasterRead)
{
    EM kManager;
    kManager.Create(nullptr, nullptr, nullptr, nullptr);
    EntityNode* e = kManager.GetIndustry()->kEntities.GetObjectW();
    e->lpIndustry = kManager.GetIndustry();

    EM::CEM_Entity_Ray* lpRay = e->AddRayComponent();
    // None of these equals what a returned ray reads (10, 10 and 3), so the checks after
    // DestroyEntity can tell a reset from a leftover.
    lpRay->fHeight = 1, lpRay->fLength = 2, lpRay->fWidth = 20;

    CMaterialNames kMaterials;
    EM::CEM_Entity_Projector* lpProjector = e->AddProjectorComponent();
    kMaterials.CreateResourceHandle(lpProjector->hMaterial, L"projector.material");
    // The handle is kept in a separate pointer because the projector drops its own on return. The
    // count can then be followed from 1 to 0.
    auto* lpKey = lpProjector->hMaterial.GetHandle();
    ASSERT_NE(lpKey, nullptr);
    EXPECT_EQ(lpKey->GetRefCount(), 1u);
    lpProjector->vExtent = CMath_Vector3(5, 6, 5);
    lpProjector->fRotation = 3;
    EXPECT_EQ(lpProjector->SetFade(0.25f), Res_Ok);
    EXPECT_EQ(lpProjector->vColor.x, 0.25f);
    EXPECT_EQ(lpProjector->vColor.w, 0.25f);

    EM::CEM_Entity_TrailCaster* lpTrail = e->AddTrailCasterComponent();
    lpTrail->dwNumSegments = 12;
    lpTrail->dwHead = 7;
    lpTrail->vEnd = CMath_Vector3(1, 2, 3);

    // The component pointers are read after this call on purpose: the pools keep the storage of
    // returned objects, and the test pins what is left in it.
    kManager.DestroyEntity(e);
    EXPECT_EQ(lpRay->fHeight, 10.0f);
    EXPECT_EQ(lpRay->fLength, 10.0f);
    EXPECT_EQ(lpRay->fWidth, 3.0f);
    EXPECT_TRUE(Near(lpProjector->vExtent, CMath_Vector3(1, 1, 1)));
    EXPECT_EQ(lpProjector->fRotation, 0.0f);
    EXPECT_EQ(lpProjector->hMaterial.GetHandle(), nullptr);
    EXPECT_EQ(lpKey->GetRefCount(), 0u);
    EXPECT_EQ(lpProjector->vColor.x, 0.25f); // the colour is the level's to set
    EXPECT_EQ(lpTrail->dwNumSegments, 0u);
    // Of the three trail fields set above only the segment count is cleared on return. The head
    // and the end point keep their old values until something writes them again.
    EXPECT_EQ(lpTrail->dwHead, 7u);
    EXPECT_TRUE(Near(lpTrail->vEnd, CMath_Vector3(1, 2, 3)));
}

// ---------------------------------------------------------------------------
// Loader rows
// ---------------------------------------------------------------------------
namespace
{
// Every ordered comparison with NaN is false, so a clamp built from plain comparisons can let it
// through. The rows that use it pin the result to the lower limit.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Tests first add component nodes under the single entity "e", then call Build once to load the
// whole graph. Nodes added after Build would not be in the tree that is checked.
class SmallComponentLoader : public ::testing::Test
{
protected:
    CGraphMaker g;
    EM kManager;
    EntityNode* lpTop = nullptr;
    unsigned long dwEntity = 0;

    void SetUp() override
    {
        kManager.Create(nullptr, nullptr, nullptr, nullptr);
        GrowPools(kManager.GetIndustry());
        dwEntity = g.Entity(g.Node(L"Scene Root"), L"e");
    }
    void TearDown() override
    {
        // lpTop stays null when a test ends before Build or the load fails, and then there is
        // nothing to give back.
        if (lpTop)
            kManager.DestroyEntity(lpTop);
    }
    unsigned long Node(const wchar_t* lpKind) { return g.Node(lpKind, {{dwEntity, 0}}); }
    EntityNode* Build()
    {
        lpTop = kManager.CreateEntityFromMemory(&g.kGraph);
        return lpTop;
    }
};
} // namespace

TEST_F(SmallComponentLoader, AreaRows)
{
    struct SCase
    {
        const char* lpWhat;
        float fSize; // width, height and length alike
        float fExpected;
    } kCases[] = {{"0 is 0.05", 0, 0.05f}, {"NaN is 0.05", kNaN, 0.05f}, {"3 kept", 3, 3}, {"above 2000", 5000, 2000}};
    for (const SCase& c : kCases)
    {
        unsigned long n = Node(L"Area");
        // The offset becomes the minimum corner and the clamped size is added to it for the
        // maximum. Size 5000 is cut to 2000 and gives (2001, 1998, 2003); size 3 gives (4, 1, 6).
        g.Float(n, L"offset_x", 1).Float(n, L"offset_y", -2).Float(n, L"offset_z", 3);
        g.Float(n, L"width", c.fSize).Float(n, L"height", c.fSize).Float(n, L"length", c.fSize);
        g.Int(n, L"type", 65537); // the low 16 bits: 1
    }
    unsigned long dwBare = Node(L"Area");
    ASSERT_NE(Build(), nullptr);
    // Newest first: the bare node, then the table backwards.
    TNode<Area>* a = lpTop->lpAreas;
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(Near(a->aabbArea.kMinimum, CMath_Vector3(0, 0, 0)));
    EXPECT_TRUE(Near(a->aabbArea.kMaximum, CMath_Vector3(0.05f, 0.05f, 0.05f)));
    EXPECT_EQ(a->wType, 0);
    EXPECT_EQ(a->fFade, 1.0f);
    EXPECT_STREQ(a->GetName(), L"");
    // The index is signed so that the loop can end at -1; an unsigned one would wrap round after
    // row 0.
    for (int i = sizeof(kCases) / sizeof(kCases[0]) - 1; i >= 0; --i)
    {
        a = a->lpNext;
        ASSERT_NE(a, nullptr);
        const float s = kCases[i].fExpected;
        EXPECT_TRUE(Near(a->aabbArea.kMinimum, CMath_Vector3(1, -2, 3))) << kCases[i].lpWhat;
        EXPECT_TRUE(Near(a->aabbArea.kMaximum, CMath_Vector3(1 + s, -2 + s, 3 + s))) << kCases[i].lpWhat;
        EXPECT_EQ(a->wType, 1) << kCases[i].lpWhat;
    }
    EXPECT_EQ(a->lpNext, nullptr);
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Areas).dwCount, 5u);
    (void)dwBare;
}

TEST_F(SmallComponentLoader, RayProjectorAndTrailCasterRows)
{
    unsigned long r = Node(L"Ray");
    // Ray sizes are held between 1 and 20: height 0.5 is raised to 1, length 25 is cut to 20, and
    // width 7 is kept.
    g.Float(r, L"height", 0.5f).Float(r, L"length", 25).Float(r, L"width", 7);
    Node(L"Ray"); // nothing given: every size 1
    unsigned long p = Node(L"Projector");
    // The radius serves both x and z of the extent and the height serves y. 0.05 is raised to 0.1
    // and 60 is cut to 50, giving (0.1, 50, 0.1).
    g.Float(p, L"radius", 0.05f).Float(p, L"height", 60).Float(p, L"rotation", 12);
    Node(L"Projector");
    unsigned long t = Node(L"Trail Caster");
    g.Float(t, L"end_x", 1).Float(t, L"end_y", -2).Float(t, L"end_z", 3.5f);
    ASSERT_NE(Build(), nullptr);

    TNode<EM::CEM_Entity_Ray>* lpRay = lpTop->lpRays;
    // Both entries must exist before lpNext is followed below, so a short list stops the test
    // here.
    ASSERT_TRUE(lpRay && lpRay->lpNext);
    EXPECT_EQ(lpRay->fHeight, 1.0f);
    EXPECT_EQ(lpRay->fLength, 1.0f);
    EXPECT_EQ(lpRay->fWidth, 1.0f);
    EXPECT_EQ(lpRay->lpNext->fHeight, 1.0f);
    EXPECT_EQ(lpRay->lpNext->fLength, 20.0f);
    EXPECT_EQ(lpRay->lpNext->fWidth, 7.0f);

    TNode<EM::CEM_Entity_Projector>* lpProjector = lpTop->lpProjectors;
    ASSERT_TRUE(lpProjector && lpProjector->lpNext);
    EXPECT_TRUE(Near(lpProjector->vExtent, CMath_Vector3(0.1f, 0.1f, 0.1f)));
    // Rotation shares the lower limit of the sizes, so a node without one reads 0.1 and not 0.
    EXPECT_EQ(lpProjector->fRotation, 0.1f);
    EXPECT_EQ(lpProjector->hMaterial.GetHandle(), nullptr); // no material asked for
    EXPECT_TRUE(Near(lpProjector->lpNext->vExtent, CMath_Vector3(0.1f, 50, 0.1f)));
    EXPECT_EQ(lpProjector->lpNext->fRotation, 12.0f);
    EXPECT_EQ(lpProjector->lpNext->vColor.y, 1.0f);

    ASSERT_NE(lpTop->lpTrailCasters, nullptr);
    EXPECT_TRUE(Near(lpTop->lpTrailCasters->vEnd, CMath_Vector3(1, -2, 3.5f)));
    EXPECT_EQ(lpTop->lpTrailCasters->dwHead, 0u);

    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Rays).dwCount, 2u);
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Projectors).dwCount, 2u);
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_TrailCasters).dwCount, 1u);
}

// The four physics nodes in one scan (newest first), sizes clamped, unused
// sizes 0, the manager's physics system (none here), no triangle mesh
// without a physics system.
TEST_F(SmallComponentLoader, PhysicsRows)
{
    unsigned long b = Node(L"Physics Box");
    g.Text(b, L"nodename", L"box").Float(b, L"offset_x", 1).Float(b, L"offset_z", -1);
    // Sizes lie between 0.05 and 2000: width 0.01 is raised, height 3 is kept, and length 9000 is
    // cut.
    g.Float(b, L"width", 0.01f).Float(b, L"height", 3).Float(b, L"length", 9000);
    unsigned long s = Node(L"Physics Sphere");
    g.Float(s, L"radius", 2).Float(s, L"height", 5); // height is not a sphere's
    unsigned long c = Node(L"Physics Capsule");
    g.Float(c, L"radius", kNaN).Float(c, L"height", 2);
    unsigned long m = Node(L"Physics Mesh");
    g.Text(m, L"mesh", L"models\\no_such.cooked").Float(m, L"offset_y", 4);
    Node(L"Physics Box"); // nothing given: every size 0.05
    ASSERT_NE(Build(), nullptr);
    typedef EM::CEM_Entity_Physics Physics;
    // The rows follow the list, so they run opposite to the order in which the nodes were added. A
    // box fills three sizes as width, height and length, a capsule two as radius and height, and a
    // sphere only the radius.
    struct SRow
    {
        WORD wShape;
        CMath_Vector3 vOffset;
        CMath_Vector4 vSizes;
        const wchar_t* lpName;
    } kRows[] = {
        {Physics::Shape_Box, {0, 0, 0}, {0.05f, 0.05f, 0.05f, 0}, L""},
        {Physics::Shape_Mesh, {0, 4, 0}, {0, 0, 0, 0}, L""},
        {Physics::Shape_Capsule, {0, 0, 0}, {0.05f, 2, 0, 0}, L""},
        {Physics::Shape_Sphere, {0, 0, 0}, {2, 0, 0, 0}, L""},
        {Physics::Shape_Box, {1, 0, -1}, {0.05f, 3, 2000, 0}, L"box"},
    };
    TNode<Physics>* p = lpTop->lpPhysics;
    for (const SRow& r : kRows)
    {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->wShape, r.wShape);
        EXPECT_TRUE(Near(p->vOffset, r.vOffset)) << r.wShape;
        // All four sizes are compared, the unused ones too: the sphere's stray height of 5 would
        // show up in its second size.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p->vDimensions.f[k], r.vSizes.f[k], 1e-6f) << r.wShape << " size " << k;
        EXPECT_STREQ(p->GetName(), r.lpName);
        EXPECT_EQ(p->lpPhysicsSystem, nullptr);
        EXPECT_EQ(p->lpTriangleMesh, nullptr);
        EXPECT_FALSE(p->hActor.IsValid());
        p = p->lpNext;
    }
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Physics).dwCount, 5u);
}
