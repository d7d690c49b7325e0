// Physics step: 1,000 boxes (10 x 10 x 10) falling onto a ground plane, 600
// ticks of 0.016 s through the physics system, then the same scene built with
// plain Bullet calls. Both must end in the same state.
#include "bench_clock.h"
#include "ulmex_physics_system.h"

#include <btBulletDynamicsCommon.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// 600 ticks of 0.016 s make 9.6 s of simulated time.
const int Side = 10, Ticks = 600;
const float Step = 0.016f;

// Centre of box (i, j, k): columns 1.5 apart, layers 1.02 apart.
btVector3 BoxCentre(int i, int j, int k) { return btVector3(1.5f * i, 0.52f + 1.02f * j, 1.5f * k); }

// What one run ends with. The zeros are also what RunOurs returns when the system cannot be
// created.
struct SState
{
    int iSleeping = 0;
    double dMeanHeight = 0;
    double dSeconds = 0;
};

SState RunOurs()
{
    Physics_SetApplicationId("");
    CPhysics_System kSystem;
    SState s;
    if (kSystem.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) != Res_Ok)
        return s;
    PhysicsHandle kGround;
    kSystem.CreateGroundPlane(kGround);
    std::vector<PhysicsHandle> kBoxes(Side * Side * Side);
    int n = 0;
    for (int i = 0; i < Side; ++i)
        for (int j = 0; j < Side; ++j)
            for (int k = 0; k < Side; ++k)
            {
                // Both runs take the boxes from BoxCentre in the same i, j, k order. Keep the
                // loops alike, since the order in which bodies are added can change the order in
                // which contacts are solved, and with it the end state.
                btVector3 c = BoxCentre(i, j, k);
                PhysicsHandle& h = kBoxes[n++];
                kSystem.AddActor(h, CMath_Vector3(c.x(), c.y(), c.z()));
                // Half sizes, so each box is 1 m on a side. The shape is added before Create
                // builds the actor.
                h->AddBox(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.5f, 0.5f, 0.5f);
                h->Create(0);
            }
    // The clock starts after the scene is built, so only the stepping is timed, as in RunPlain.
    double t0 = Now();
    for (int t = 0; t < Ticks; ++t)
        kSystem.MoveTime(Step, 1, 1);
    s.dSeconds = Now() - t0;
    for (PhysicsHandle& h : kBoxes)
    {
        s.iSleeping += h->GetNxActor()->isSleeping() ? 1 : 0;
        s.dMeanHeight += h->GetActorGlobalPosition().y;
    }
    s.dMeanHeight /= static_cast<double>(kBoxes.size());
    return s;
}

// The same scene as the physics system builds it: friction 0.5 as the
// product of the two objects' sqrt(0.5), no restitution, angular damping
// 0.5, mass 1 (the box's volume), 8 solver iterations, 1/60 s sub-steps.
SState RunPlain()
{
    btDefaultCollisionConfiguration kConfiguration;
    btCollisionDispatcher kDispatcher(&kConfiguration);
    btDbvtBroadphase kBroadphase;
    btSequentialImpulseConstraintSolver kSolver;
    // Declared after the configuration, dispatcher, broadphase and solver it points to, so it is
    // destroyed before them.
    btDiscreteDynamicsWorld kWorld(&kDispatcher, &kBroadphase, &kSolver, &kConfiguration);
    kWorld.setGravity(btVector3(0.0f, -9.81f, 0.0f));
    kWorld.getSolverInfo().m_numIterations = 8;
    const float fFriction = std::sqrt(0.5f);
    btStaticPlaneShape kPlane(btVector3(0, 1, 0), 0.0f);
    // A mass of zero makes the body static in Bullet, so the plane holds still under the boxes.
    btRigidBody::btRigidBodyConstructionInfo kGroundInfo(0.0f, nullptr, &kPlane);
    kGroundInfo.m_friction = fFriction;
    btRigidBody kGround(kGroundInfo);
    // The ground has bit 1 and the boxes bit 2 as their group, and the mask -1 accepts all groups,
    // so boxes meet the ground and each other.
    kWorld.addRigidBody(&kGround, 1 << 1, -1);
    std::vector<btBoxShape*> kShapes;
    std::vector<btRigidBody*> kBodies;
    for (int i = 0; i < Side; ++i)
        for (int j = 0; j < Side; ++j)
            for (int k = 0; k < Side; ++k)
            {
                btBoxShape* lpShape = new btBoxShape(btVector3(0.5f, 0.5f, 0.5f));
                btVector3 kInertia;
                // Fills kInertia for a mass of 1; for a 1 m cube that is 1/6 about each axis. Left
                // out, the body would be built from an unset vector.
                lpShape->calculateLocalInertia(1.0f, kInertia);
                btRigidBody::btRigidBodyConstructionInfo kInfo(1.0f, nullptr, lpShape, kInertia);
                // No motion state is given, so Bullet takes the starting place from here, and the
                // height is read from the body itself at the end.
                kInfo.m_startWorldTransform = btTransform(btMatrix3x3::getIdentity(), BoxCentre(i, j, k));
                kInfo.m_friction = fFriction;
                kInfo.m_angularDamping = 0.5f;
                btRigidBody* lpBody = new btRigidBody(kInfo);
                kWorld.addRigidBody(lpBody, 1 << 2, -1);
                kShapes.push_back(lpShape);
                kBodies.push_back(lpBody);
            }
    SState s;
    double t0 = Now();
    // A tick of 0.016 s is a little shorter than the 1/60 s sub-step, so Bullet saves up the time
    // and some calls do no sub-step. The 600 calls come to about 576 sub-steps, and the limit of 8
    // per call is not reached.
    for (int t = 0; t < Ticks; ++t)
        kWorld.stepSimulation(Step, 8, 1.0f / 60.0f);
    s.dSeconds = Now() - t0;
    for (btRigidBody* lpBody : kBodies)
    {
        s.iSleeping += lpBody->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
        s.dMeanHeight += lpBody->getWorldTransform().getOrigin().y();
    }
    s.dMeanHeight /= static_cast<double>(kBodies.size());
    for (btRigidBody* lpBody : kBodies)
    {
        // Bodies leave the world before they are deleted, and the shapes go last because the
        // bodies point to them. The ground is removed too, since it is destroyed before the world
        // is.
        kWorld.removeRigidBody(lpBody);
        delete lpBody;
    }
    kWorld.removeRigidBody(&kGround);
    for (btBoxShape* lpShape : kShapes)
        delete lpShape;
    return s;
}
} // namespace

int main()
{
    // Best of five runs each, alternating, so that neither pays for the
    // first touch of memory alone.
    SState kOurs, kPlain;
    for (int iRun = 0; iRun < 5; ++iRun)
    {
        SState a = RunPlain(), b = RunOurs();
        // The first run is always taken; otherwise the zero time in a fresh SState would beat
        // every real one.
        if (iRun == 0 || a.dSeconds < kPlain.dSeconds)
            kPlain = a;
        if (iRun == 0 || b.dSeconds < kOurs.dSeconds)
            kOurs = b;
    }
    double fOurs = kOurs.dSeconds * 1000.0 / Ticks, fPlain = kPlain.dSeconds * 1000.0 / Ticks;
    std::printf("physics system (MoveTime)  %8.3f ms per tick  sleeping %4d  mean height %.4f\n", fOurs,
                kOurs.iSleeping, kOurs.dMeanHeight);
    std::printf("plain Bullet (stepSimulation) %5.3f ms per tick  sleeping %4d  mean height %.4f\n", fPlain,
                kPlain.iSleeping, kPlain.dMeanHeight);
    std::printf("ratio plain / ours: %.3f\n", fOurs > 0.0 ? fPlain / fOurs : 0.0);
    // The sleeping counts must match exactly and the mean heights to within 0.0001 m. The exit
    // code follows this alone, so a slow run with the same end state still returns 0.
    bool bSame = kOurs.iSleeping == kPlain.iSleeping && std::fabs(kOurs.dMeanHeight - kPlain.dMeanHeight) < 1e-4;
    std::printf("same end state: %s\n", bSame ? "yes" : "NO");
    return bSame ? 0 : 1;
}
