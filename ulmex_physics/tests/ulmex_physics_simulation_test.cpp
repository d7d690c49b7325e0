// Real simulation: resting bodies, controllers on slopes, steps and walls,
// ray casts and capsule sweeps, and the hit report's pushes.
#include "ulmex_physics_test_world.h"

#include "core_graphics_linerenderer.h"
#include "core_templates.h"

using namespace physicstest;

namespace
{
// A 3 x 3 terrain at (10, 2, 20) of size (8, 16, 4): grid point (r, c) at
// (10 + 4r, 2 + h(r, c) / 2048, 20 + 2c).
struct STerrain
{
    // Fills the height samples and hands them to the world's physics system. The result is checked
    // with EXPECT because gtest's ASSERT macros cannot be used in a constructor.
    explicit STerrain(CWorld& kWorld)
    {
        kHeights.Create(3, 3);
        // GetData takes the column first. The samples run from 0 to 8192 and grow evenly, 3072 per
        // row and 1024 per column, so the surface is one tilted plane.
        for (unsigned long r = 0; r < 3; ++r)
            for (unsigned long c = 0; c < 3; ++c)
                *kHeights.GetData(c, r) = static_cast<unsigned short>(1024 * (r * 3 + c));
        EXPECT_EQ(kWorld.kSystem.CreateTerrain(CMath_Vector3(10.0f, 2.0f, 20.0f), CMath_Vector3(8.0f, 16.0f, 4.0f),
                                               &kHeights),
                  Res_Ok);
    }
    // The world position expected for a grid point. Point (1, 2) has the sample 1024 * 5 = 5120,
    // which is 5120 * 16 / 32768 = 2.5 units, so it lies at (14, 4.5, 24).
    static CMath_Vector3 Point(int r, int c)
    {
        return CMath_Vector3(10.0f + 4.0f * r, 2.0f + 1024.0f * (r * 3 + c) * 16.0f / 32768.0f, 20.0f + 2.0f * c);
    }
    TMatrix<unsigned short> kHeights;
};

// Walks a controller (radius 0.5, height 1, foot at the origin's height) in
// +x with gravity for the ticks; answers its centre.
CMath_Vector3 Walk(CWorld& kWorld, PhysicsControllerHandle& kHandle, float x, int iTicks, float fSpeed = 2.0f)
{
    // Only the first call places the controller; later calls with the same handle walk on from
    // where it stands and ignore x. The centre starts at 1.02: half the height plus the radius is
    // 1.0, and 0.02 is the gap kept to surfaces.
    if (!kHandle.IsValid())
        kWorld.kSystem.AddController(kHandle, CMath_Vector3(x, 1.02f, 0.0f), 0.5f, 1.0f, nullptr);
    // A steady downward speed of 3 takes the place of gravity and holds the controller on the
    // ground as it moves.
    kHandle->SetLinearVelocity(CMath_Vector3(fSpeed, -3.0f, 0.0f));
    kWorld.Step(iTicks);
    return kHandle->GetPosition();
}
} // namespace

TEST(PhysicsSimulation, BoxRestsOnFlatTerrainAtHalfSize)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    TMatrix<unsigned short> kHeights;
    kHeights.Create(4, 5);
    for (unsigned long y = 0; y < 5; ++y)
        for (unsigned long x = 0; x < 4; ++x)
            *kHeights.GetData(x, y) = 8192; // a quarter of the size: 1.0 above the position
    ASSERT_EQ(
        kWorld.kSystem.CreateTerrain(CMath_Vector3(-4.0f, 0.0f, -3.0f), CMath_Vector3(8.0f, 4.0f, 6.0f), &kHeights),
        Res_Ok);
    // The grid spans x in [-4, 4] and z in [-3, 3]: boxes near two opposite
    // corners land only when the grid is placed there.
    CMath_Vector3 kDrops[] = {CMath_Vector3(0.3f, 3.0f, 0.2f), CMath_Vector3(3.4f, 3.0f, 2.5f),
                              CMath_Vector3(-3.4f, 3.0f, -2.5f)};
    PhysicsHandle kBoxes[3];
    for (int i = 0; i < 3; ++i)
        kWorld.Box(kDrops[i], CMath_Vector3(0.4f, 0.3f, 0.4f), 0, kBoxes[i]);
    // Long enough for all three boxes to fall, land and come to rest.
    kWorld.Step(200);
    for (int i = 0; i < 3; ++i)
    {
        CMath_Vector3 q = kBoxes[i]->GetActorGlobalPosition();
        // Resting: half size above the terrain, within skin plus margin.
        EXPECT_NEAR(q.y, 1.0f + 0.3f, 0.05f + 0.04f) << i;
        // Landing on the grid's triangles shifts a box a little sideways.
        EXPECT_NEAR(q.x, kDrops[i].x, 0.3f) << i;
        EXPECT_NEAR(q.z, kDrops[i].z, 0.3f) << i;
        // Sleeping shows that the box has really come to rest and was not caught at the right
        // height while still moving.
        EXPECT_TRUE(kBoxes[i]->GetNxActor()->isSleeping()) << i;
    }
}

TEST(PhysicsSimulation, ControllerClimbsGentleSlopeAndStopsAtWall)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    kWorld.Floor();
    float fAngle = 30.0f * Pi / 180.0f;
    kWorld.Ramp(0.0f, fAngle, 8.0f);
    kWorld.StaticBox(CMath_Vector3(4.5f, 3.0f, 0.0f), CMath_Vector3(0.5f, 5.0f, 5.0f)); // face at x = 4
    PhysicsControllerHandle kHandle;
    CMath_Vector3 a = Walk(kWorld, kHandle, -1.0f, 50); // x about 0.6: on the slope
    CMath_Vector3 b = Walk(kWorld, kHandle, -1.0f, 60); // x about 2.5
    // Both samples have to be taken on the slope and well apart, or the comparison of their
    // heights would mean nothing.
    ASSERT_GT(a.x, 0.3f);
    ASSERT_GT(b.x, a.x + 1.0f);
    // Comparing two points cancels the fixed distance between centre and slope: the rise must be
    // tan(30 degrees) = 0.577 per unit of x.
    EXPECT_NEAR(b.y - a.y, std::tan(fAngle) * (b.x - a.x), 0.02f);
    CMath_Vector3 c = Walk(kWorld, kHandle, -1.0f, 120);
    // The centre stops at 3.48: the wall's face at 4, less the radius of 0.5 and the gap of 0.02.
    EXPECT_NEAR(c.x, 4.0f - 0.5f - 0.02f, 0.01f);
    // The lower sphere's centre is 0.5 / cos(30 degrees) = 0.577 straight above the slope, and the
    // capsule's centre 0.5 higher. At x = 3.48 that makes 2.009 + 0.577 + 0.5 = 3.086.
    EXPECT_NEAR(c.y, c.x * std::tan(fAngle) + 0.5f / std::cos(fAngle) + 0.5f, 0.05f);
}

TEST(PhysicsSimulation, ControllerStopsAtSteepSlope)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    kWorld.Floor();
    // The ramp starts at x = 0. A sphere of radius 0.5 resting on the floor touches a 60 degree
    // face when its centre is at about x = -0.29, so a controller that is stopped there never
    // reaches 0.
    kWorld.Ramp(0.0f, 60.0f * Pi / 180.0f, 4.0f);
    PhysicsControllerHandle kHandle;
    CMath_Vector3 p = Walk(kWorld, kHandle, -2.0f, 200);
    EXPECT_LT(p.x, 0.0f);
    // The height is still the starting one: the controller has not crept up the face.
    EXPECT_NEAR(p.y, 1.02f, 0.03f);
}

TEST(PhysicsSimulation, ControllerClimbsStepsUpToStepOffset)
{
    // The limit lies between 0.4, which must be climbed, and 0.6, which must stop the controller
    // like a wall.
    struct SCase
    {
        float fStep;
        bool bClimbed;
    } kCases[] = {{0.2f, true}, {0.4f, true}, {0.6f, false}, {1.0f, false}};
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.fStep);
        // A new world for each height, so that no step or controller of an earlier case is in the
        // way.
        CWorld kWorld;
        ASSERT_TRUE(kWorld.bCreated);
        kWorld.Floor();
        // The centre and half size are both half the step's height, so the box reaches from the
        // floor up to fStep, with its front face at x = 0.
        kWorld.StaticBox(CMath_Vector3(5.0f, k.fStep * 0.5f, 0.0f), CMath_Vector3(5.0f, k.fStep * 0.5f, 5.0f));
        PhysicsControllerHandle kHandle;
        CMath_Vector3 p = Walk(kWorld, kHandle, -1.0f, 150);
        if (k.bClimbed)
        {
            EXPECT_GT(p.x, 2.0f);
            // Standing on the step puts the centre 1.0 above its top: 1.4 for a step of 0.4.
            EXPECT_NEAR(p.y, k.fStep + 1.0f, 0.05f);
        }
        else
        {
            // Held back at the front face: 0 less the radius of 0.5 and the gap of 0.02.
            EXPECT_NEAR(p.x, -0.52f, 0.02f);
            EXPECT_NEAR(p.y, 1.0f, 0.05f);
        }
    }
}

TEST(PhysicsSimulation, RaysHitGridPointsAndStaticBoxesOnly)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    // The terrain covers x from 10 to 18 and z from 20 to 24, clear of the boxes around the
    // origin.
    STerrain kTerrain(kWorld);
    kWorld.StaticBox(CMath_Vector3(0.0f, 1.0f, 0.0f), CMath_Vector3(1.0f, 1.0f, 1.0f)); // top at 2
    PhysicsHandle kDynamic;
    // Hangs between the ray's start and the static box, so a ray that took dynamic shapes into
    // account would stop at 6.5.
    kWorld.Box(CMath_Vector3(0.0f, 6.0f, 0.0f), CMath_Vector3(0.5f, 0.5f, 0.5f), 0, kDynamic);
    kDynamic->DisableGravity();
    CMath_Vector3 kDown(0.0f, -1.0f, 0.0f);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // The terrain is a plane: points on the far borders are taken a
            // hair inside, where the height differs by less than 0.001.
            CMath_Vector3 p = STerrain::Point(r, c);
            // Point (2, 2), for example, has the height 2 + 8192 / 2048 = 6, so the ray from 20
            // must report about 14.
            float x = r == 2 ? p.x - 0.001f : p.x, z = c == 2 ? p.z - 0.001f : p.z;
            EXPECT_NEAR(kWorld.kSystem.Raycast(CMath_Vector3(x, 20.0f, z), kDown, 100.0f), 20.0f - p.y, 0.01f)
                << r << ", " << c;
        }
    // Through the dynamic box at 5.5 .. 6.5 to the static top at 2.
    EXPECT_NEAR(kWorld.kSystem.Raycast(CMath_Vector3(0.2f, 10.0f, 0.1f), kDown, 100.0f), 8.0f, 0.01f);
    // Sideways into the static box's face at x = -1, direction of length 1.02.
    EXPECT_NEAR(kWorld.kSystem.Raycast(CMath_Vector3(-5.0f, 1.0f, 0.0f), CMath_Vector3(1.01f, 0.0f, 0.0f), 100.0f),
                4.0f, 0.01f);
    // The box lies on this line too, but a direction of length 0.5 is answered with -1, so callers
    // have to pass one of about unit length.
    EXPECT_EQ(kWorld.kSystem.Raycast(CMath_Vector3(-5.0f, 1.0f, 0.0f), CMath_Vector3(0.5f, 0.0f, 0.0f), 100.0f), -1.0f);
    // The face is 4 away and the reach is 3.
    EXPECT_EQ(kWorld.kSystem.Raycast(CMath_Vector3(-5.0f, 1.0f, 0.0f), CMath_Vector3(1.0f, 0.0f, 0.0f), 3.0f), -1.0f);
    // Pointing away from the box, the ray finds nothing within 50.
    EXPECT_EQ(kWorld.kSystem.Raycast(CMath_Vector3(-5.0f, 1.0f, 0.0f), CMath_Vector3(-1.0f, 0.0f, 0.0f), 50.0f), -1.0f);
}

TEST(PhysicsSimulation, CapsuleSweepStopsOnWallFace)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    kWorld.StaticBox(CMath_Vector3(4.0f, 1.0f, 0.0f), CMath_Vector3(1.0f, 2.0f, 2.0f)); // face at x = 3
    PhysicsHandle kDynamic;
    // Stands in the capsule's path from x = 1.2 to 1.8; the sweep has to pass through it and stop
    // at the static wall.
    kWorld.Box(CMath_Vector3(1.5f, 1.0f, 0.0f), CMath_Vector3(0.3f, 0.3f, 0.3f), 0, kDynamic);
    CMath_Vector3 kHit;
    ASSERT_EQ(
        kWorld.kSystem.SweepCapsule(CMath_Vector3(0.0f, 0.0f, 0.0f), 1.0f, 0.5f, CMath_Vector3(5.0f, 0.0f, 0.0f), kHit),
        Res_Ok);
    // The answer is the point of contact on the wall, not the capsule's centre, which would be at
    // 2.5.
    EXPECT_NEAR(kHit.x, 3.0f, 0.01f);
    // The base is the centre of the lower sphere: with height 1 and radius 0.5 the capsule spans y
    // from -0.5 to 1.5, and the contact must lie within that.
    EXPECT_GE(kHit.y, -0.51f);
    EXPECT_LE(kHit.y, 1.51f);
    // A miss gives the stop point base + motion.
    EXPECT_NE(kWorld.kSystem.SweepCapsule(CMath_Vector3(0.0f, 0.0f, 0.0f), 1.0f, 0.5f, CMath_Vector3(0.0f, 0.0f, -5.0f),
                                          kHit),
              Res_Ok);
    // The output is written even though the result is not Res_Ok, so a caller must go by the
    // result to tell a hit from a miss.
    EXPECT_NEAR(kHit.z, -5.0f, 1e-6f);
}

TEST(PhysicsSimulation, WalkingIntoDynamicBoxPushesIt)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    kWorld.Floor();
    PhysicsHandle kBox;
    kWorld.Box(CMath_Vector3(1.5f, 0.5f, 0.0f), CMath_Vector3(0.5f, 0.5f, 0.5f), 0, kBox);
    CCountingReport kReport;
    PhysicsControllerHandle kHandle;
    ASSERT_EQ(kWorld.kSystem.AddController(kHandle, CMath_Vector3(-1.0f, 1.02f, 0.0f), 0.5f, 1.0f, &kReport), Res_Ok);
    // Lets the box settle first, so that its later change of speed comes from the controller
    // alone.
    kWorld.Step(60);
    kHandle->SetLinearVelocity(CMath_Vector3(2.0f, 0.0f, 0.0f));
    NxActor* lpBox = kBox->GetNxActor();
    // Runs until the first hit; 120 ticks only bound the wait should none come.
    for (int i = 0; i < 120 && kReport.kHits.empty(); ++i)
    {
        // Taken before each tick, because which tick brings the hit is not known beforehand.
        NxVec3 v0 = lpBox->getLinearVelocity();
        kWorld.Step(1);
        if (kReport.kHits.empty())
            continue;
        const NxControllerShapeHit& kHit = kReport.kHits[0];
        EXPECT_EQ(kHit.dir.y, 0.0f);
        EXPECT_NEAR(kHit.dir.x, 1.0f, 1e-5f);
        // The length is the way asked for in one tick: the speed of 2 times the tick.
        EXPECT_NEAR(kHit.length, 2.0f * Tick, 1e-5f);
        NxVec3 v1 = lpBox->getLinearVelocity();
        // The push shows in the same tick: the box gains as much speed along x as the hit's
        // length.
        EXPECT_NEAR(v1.x - v0.x, kHit.length, 2e-3f);
        EXPECT_NEAR(v1.z - v0.z, 0.0f, 1e-4f);
    }
    // Without a hit none of the checks in the loop would have run, and the test would pass without
    // testing anything.
    EXPECT_FALSE(kReport.kHits.empty());
    // A cube of side 1 with a mass of 1, so an impulse and the change of speed it causes are the
    // same number above.
    EXPECT_NEAR(lpBox->getMass(), 1.0f, 1e-5f);
}

TEST(PhysicsSimulation, HitReportLeavesStaticTerrainAndTopContactsAlone)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    STerrain kTerrain(kWorld);
    CPhysics_Actor* lpStatic = kWorld.StaticBox(CMath_Vector3(0.0f, 20.0f, 0.0f), CMath_Vector3(1.0f, 1.0f, 1.0f));
    PhysicsHandle kDynamic;
    kWorld.Box(CMath_Vector3(5.0f, 30.0f, 0.0f), CMath_Vector3(0.5f, 0.5f, 0.5f), 0, kDynamic);
    kDynamic->DisableGravity();
    NxRaycastHit kRayHit;
    NxRay kRay;
    // CreateTerrain does not hand out its shape, so a ray straight down onto the grid's middle
    // point (14, 22) fetches it. The boxes are far from that line.
    kRay.orig = NxVec3(14.0f, 50.0f, 22.0f);
    kRay.dir = NxVec3(0, -1, 0);
    NxShape* lpTerrainShape =
        kWorld.kSystem.GetScene()->raycastClosestShape(kRay, NX_STATIC_SHAPES, kRayHit, 0xFFFFFFFF, 100.0f, 0xFFFFFFFF);
    ASSERT_TRUE(lpTerrainShape);
    ASSERT_EQ(lpTerrainShape->getType(), NX_SHAPE_HEIGHTFIELD);
    // Only the last dynamic case may push. The one before it points mostly downwards, as when
    // standing on the box, and the null shape must be passed over.
    struct SCase
    {
        NxShape* lpShape;
        NxVec3 kDir;
        bool bPushed;
    } kCases[] = {
        {lpTerrainShape, NxVec3(1, 0, 0), false},
        {lpStatic->GetNxActor()->getShapes()[0], NxVec3(1, 0, 0), false},
        {kDynamic->GetNxActor()->getShapes()[0], NxVec3(0.6f, -0.8f, 0), false},
        {kDynamic->GetNxActor()->getShapes()[0], NxVec3(0, 0, 1), true},
        {nullptr, NxVec3(1, 0, 0), false},
    };
    CControllerHitReport kReport;
    for (const SCase& k : kCases)
    {
        // Starts zeroed; only the shape, direction and length are filled in for the report.
        NxControllerShapeHit kHit = {};
        kHit.shape = k.lpShape;
        kHit.dir = k.kDir;
        kHit.length = 0.25f;
        // No tick runs between the two readings, so any difference comes straight from onShapeHit.
        NxVec3 v0 = kDynamic->GetNxActor()->getLinearVelocity();
        EXPECT_EQ(kReport.onShapeHit(kHit), NX_ACTION_NONE);
        NxVec3 v1 = kDynamic->GetNxActor()->getLinearVelocity();
        EXPECT_NEAR(v1.z - v0.z, k.bPushed ? 0.25f : 0.0f, 1e-5f);
        // Had the downward contact pushed, x would have gained 0.6 * 0.25 = 0.15.
        EXPECT_NEAR(v1.x - v0.x, 0.0f, 1e-5f);
    }
}

TEST(PhysicsSimulation, ControllerLandingOnDynamicBoxDoesNotPushIt)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    kWorld.Floor();
    PhysicsHandle kBox;
    kWorld.Box(CMath_Vector3(0.0f, 0.5f, 0.0f), CMath_Vector3(1.0f, 0.5f, 1.0f), 0, kBox);
    // The box comes to rest before the controller is set above it.
    kWorld.Step(30);
    CCountingReport kReport;
    PhysicsControllerHandle kHandle;
    kWorld.kSystem.AddController(kHandle, CMath_Vector3(0.1f, 4.0f, 0.0f), 0.5f, 1.0f, &kReport);
    kHandle->SetLinearVelocity(CMath_Vector3(0.0f, -5.0f, 0.0f));
    kWorld.Step(60);
    EXPECT_TRUE(kReport.kHits.empty());
    // The box's top is at 1.0 and the controller's centre 1.0 above it. This proves that it has
    // landed; otherwise the empty hit list would say nothing.
    EXPECT_NEAR(kHandle->GetPosition().y, 1.0f + 1.0f, 0.05f);
    NxVec3 v = kBox->GetNxActor()->getLinearVelocity();
    // A push would show as sideways speed, so only x and z matter here.
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    EXPECT_NEAR(v.z, 0.0f, 1e-3f);
}

TEST(PhysicsSimulation, DebugLinesOfTheScene)
{
    CPhysics_System kEmpty;
    EXPECT_EQ(kEmpty.Render(nullptr), Res_Error);  // no scene
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    // With a scene a null renderer is accepted.
    EXPECT_EQ(kWorld.kSystem.Render(nullptr), Res_Ok);
    const NxDebugRenderable* lpLines = kWorld.kSystem.GetScene()->getDebugRenderable();
    ASSERT_TRUE(lpLines);
    EXPECT_EQ(lpLines->getNbLines(), 0u);
    kWorld.StaticBox(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(1.0f, 2.0f, 3.0f));
    // Fetched again, since the earlier result was taken before the box was added.
    lpLines = kWorld.kSystem.GetScene()->getDebugRenderable();
    ASSERT_GE(lpLines->getNbLines(), 12u);  // the box's edges at least
    for (NxU32 i = 0; i < lpLines->getNbLines(); ++i)
    {
        const NxDebugLine& l = lpLines->getLines()[i];
        // The line ends must stay within the box's half sizes, 1 along x and 3 along z, plus a
        // little for rounding.
        EXPECT_LE(std::fabs(l.p0.x), 1.0f + 1e-4f);
        EXPECT_LE(std::fabs(l.p1.z), 3.0f + 1e-4f);
    }
    // Every debug line reaches the line renderer's queue, in order.
    CGraphics_LineRenderer kQueue;
    EXPECT_EQ(kWorld.kSystem.Render(&kQueue), Res_Ok);
    // Two vertices for each line, so the 12 edges alone give 24.
    EXPECT_EQ(kQueue.GetNumQueuedVertices(), 2u * lpLines->getNbLines());
}
