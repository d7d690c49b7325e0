// Capsule character controllers: a kinematic capsule in the world that
// dynamic actors bump into, moved by capsule sweeps in three passes.
//
// A move of displacement d runs
//   up:   by max(d.y, 0) plus the step offset when there is side motion;
//   side: along (d.x, 0, d.z), sliding along what it meets; every contact
//         goes to the hit report with the pass's direction and length;
//   down: by the lift of the up pass plus max(-d.y, 0).
// When the ground found by the down pass is steeper than the slope limit or
// higher above the foot than the step offset, the move is done again without
// the step offset, so that steep slopes and high steps act as walls. Only shapes whose group bit is in the active
// groups are met.
#include "physics_internal.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace nxdetail
{
// Declared ahead because the manager's list below needs just a pointer to it.
class CNxController;

// Owns the controllers it creates. A controller keeps a pointer into its scene's Bullet world and
// takes its body out of that world when deleted, so controllers have to be released while their
// scene still exists.
class CNxControllerManager : public NxControllerManager
{
public:
    // Deletes the remaining controllers, so the scenes they stand in must outlive the manager.
    ~CNxControllerManager() override { purgeControllers(); }
    NxController* createController(NxScene* scene, const NxCapsuleControllerDesc& desc) override;
    void releaseController(NxController& controller) override;
    NxU32 getNbControllers() const override { return static_cast<NxU32>(kControllers.size()); }
    void purgeControllers() override;
    // Empty because move sweeps and places the capsule within the call; no work is left over for a
    // later update.
    void updateControllers() override {}

    // The owning list. releaseController looks a controller up here by address before it deletes
    // it.
    std::vector<CNxController*> kControllers;
};

// One capsule, kept upright. kPosition and the body's transform describe the same centre, and
// Place is what keeps them equal. The sweeps work on a local centre, so the world sees the capsule
// at its old place until move has settled on a result.
class CNxController : public NxController
{
public:
    CNxController(NxScene* lpOwner, const NxCapsuleControllerDesc& d);
    ~CNxController() override;

    void move(const NxVec3& disp, NxU32 activeGroups, NxReal minDist, NxU32& collisionFlags, NxReal sharpness,
              const void* groupsMask) override;
    bool setPosition(const NxExtendedVec3& position) override;
    // No smoothing takes place: this is the same position that getPosition answers.
    const NxExtendedVec3& getFilteredPosition() const override { return kPosition; }
    const NxExtendedVec3& getPosition() const override { return kPosition; }
    NxActor* getActor() const override { return lpActor; }
    void* getUserData() const override { return lpUserData; }

    // Sweeps the capsule from its centre by kMotion; answers the free
    // fraction (1 without a hit) and the hit.
    float Sweep(const btVector3& kFrom, const btVector3& kMotion, NxU32 dwGroups, btVector3& kNormal,
                const btCollisionObject*& lpHit, int& iPart, btVector3* lpPoint = nullptr);
    float MoveVertical(btVector3& kCentre, float fDistance, NxU32 dwGroups, NxU32& dwFlags);
    void MoveSide(btVector3& kCentre, const btVector3& kSide, NxU32 dwGroups, NxU32& dwFlags);
    bool GroundIsSteep(const btVector3& kContact);
    void Place(const btVector3& kCentre);

    // The scene and its world are borrowed. Both must outlive the controller, whose destructor
    // still uses lpWorld.
    NxScene* lpScene;
    btDiscreteDynamicsWorld* lpWorld;
    // Centre of the capsule, not its foot. The foot lies fHeight / 2 + fRadius lower.
    NxExtendedVec3 kPosition;
    // fHeight is the distance between the centres of the two round ends, so the whole capsule is
    // fHeight + 2 * fRadius tall. fSlopeLimit is compared with the y of a unit normal, which makes
    // it the cosine of the steepest angle: about 0.707 for 45 degrees. fSkin is the gap left in
    // front of what a sweep meets.
    float fRadius, fHeight, fSlopeLimit, fSkin, fStepOffset;
    NxUserControllerHitReport* lpReport;
    void* lpUserData;
    // Used by the body and by the sweeps alike. The body keeps a pointer to it, so it must stay
    // alive until the destructor has deleted lpBody.
    btCapsuleShape kShape;
    btVector3 kGroundPoint; // where the last down pass met the ground
    btRigidBody* lpBody = nullptr;
    NxActor* lpActor = nullptr; // the kinematic capsule as the layer's actor
};

// The controller's capsule is a kinematic body; it shows to callers as an
// actor that is not dynamic and has no shapes of its own.
class CNxControllerActor : public NxActor
{
public:
    explicit CNxControllerActor(CNxController* lpOwner) : lpController(lpOwner) {}
    // Fills in just the translation; the rotation stays as NxMat34's constructor sets it, since
    // the capsule does not turn.
    NxMat34 getGlobalPose() const override
    {
        NxMat34 m;
        m.t = getGlobalPosition();
        return m;
    }
    // Reads the controller's position at the time of the call, so the actor follows move and
    // setPosition without a copy that could go stale.
    NxVec3 getGlobalPosition() const override
    {
        const NxExtendedVec3& p = lpController->kPosition;
        return NxVec3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
    }
    bool isDynamic() const override { return false; }
    NxReal getMass() const override { return 0; }
    // Velocities, forces and flags have no effect on this actor. The capsule changes place through
    // the controller's move and setPosition.
    void setLinearVelocity(const NxVec3&) override {}
    NxVec3 getLinearVelocity() const override { return NxVec3(); }
    void setAngularVelocity(const NxVec3&) override {}
    void raiseBodyFlag(NxBodyFlag) override {}
    void addForceAtLocalPos(const NxVec3&, const NxVec3&, NxForceMode, bool) override {}
    bool isSleeping() const override { return false; }
    NxU32 getNbShapes() const override { return 0; }
    NxShape* const* getShapes() const override { return nullptr; }
    void* getUserData() const override { return lpController->lpUserData; }
    // Ignored: getUserData goes on answering the pointer held by the controller.
    void setUserData(void*) override {}
    NxScene& getScene() const override { return *lpController->lpScene; }
    ~CNxControllerActor() override {}

    // Points back to the owner, which deletes this actor in its destructor.
    CNxController* lpController;
};

// Needs a scene that is not null and sizes already checked by createController, as nothing is
// tested here.
CNxController::CNxController(NxScene* lpOwner, const NxCapsuleControllerDesc& d)
    : lpScene(lpOwner), lpWorld(GetWorld(lpOwner)), kPosition(d.position), fRadius(d.radius), fHeight(d.height),
      fSlopeLimit(d.slopeLimit), fSkin(d.skinWidth), fStepOffset(d.stepOffset), lpReport(d.callback),
      lpUserData(d.userData), kShape(d.radius, d.height)
{
    // Mass 0 and no motion state: the simulation does not move this body, and Bullet reads its
    // transform straight from what Place has set.
    btRigidBody::btRigidBodyConstructionInfo kInfo(0.0f, nullptr, &kShape);
    lpBody = new btRigidBody(kInfo);
    lpBody->setCollisionFlags(lpBody->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // A sleeping kinematic body would no longer push what it is moved into, so it is kept awake
    // for good.
    lpBody->setActivationState(DISABLE_DEACTIVATION);
    lpBody->setUserPointer(this);
    // Marks the user pointer as a controller. Queries cast the pointer to CNxActor for objects
    // marked OwnerActor, so a wrong index here would have them read a controller as an actor.
    lpBody->setUserIndex(OwnerController);
    // Comes before addRigidBody, so that the body enters the broadphase with a box at its real
    // position.
    Place(btVector3(static_cast<float>(d.position.x), static_cast<float>(d.position.y),
                    static_cast<float>(d.position.z)));
    // The mask of -1 lets the capsule collide with bodies of whatever group.
    lpWorld->addRigidBody(lpBody, ControllerFilterBit, -1);
    lpActor = new CNxControllerActor(this);
}

CNxController::~CNxController()
{
    // The world holds a plain pointer to the body, so the body has to leave it before being
    // deleted.
    lpWorld->removeRigidBody(lpBody);
    delete lpBody;
    delete static_cast<CNxControllerActor*>(lpActor);
}

// Puts the capsule at kCentre without testing for obstacles; the caller has already swept the way
// there or means to jump.
void CNxController::Place(const btVector3& kCentre)
{
    kPosition = NxExtendedVec3(kCentre.x(), kCentre.y(), kCentre.z());
    btTransform kPose(btMatrix3x3::getIdentity(), kCentre);
    lpBody->setWorldTransform(kPose);
    // Bullet takes a kinematic body's velocity from the difference between these two transforms at
    // the next step. With both set alike it comes out as zero, so a long move or a jump does not
    // strike touching bodies with a huge speed.
    lpBody->setInterpolationWorldTransform(kPose);
    // There is no handle until the constructor has added the body to the world. Afterwards the box
    // is refreshed at once, so that queries made before the next step find the capsule at its new
    // place.
    if (lpBody->getBroadphaseHandle())
        lpWorld->updateSingleAabb(lpBody);
}

// Jumps to a position without a sweep and without hit reports. A coordinate that is not finite is
// refused and leaves the controller where it was.
bool CNxController::setPosition(const NxExtendedVec3& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    // The coordinates pass through float on the way, and Place stores them back in kPosition in
    // that form.
    Place(btVector3(static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z)));
    return true;
}

// Collects the nearest obstacle of one capsule sweep. It keeps the whole motion so that each
// contact can be judged by its direction.
struct SControllerSweep : btCollisionWorld::ClosestConvexResultCallback
{
    SControllerSweep(const btVector3& a, const btVector3& b, const btCollisionObject* lpSelf, NxU32 dwGroups)
        : ClosestConvexResultCallback(a, b), lpOwn(lpSelf), dwMask(dwGroups), kMotion(b - a)
    {
    }
    // Replaces Bullet's own group and mask test. createActor gives a body the bit 1 << group, so
    // an actor of group 3 carries 8 and is met when dwGroups contains 8. Controllers are marked
    // OwnerController, so they pass through one another.
    bool needsCollision(btBroadphaseProxy* lpProxy) const override
    {
        const btCollisionObject* lpObject = static_cast<const btCollisionObject*>(lpProxy->m_clientObject);
        return lpObject != lpOwn && lpObject->getUserIndex() == OwnerActor &&
               (static_cast<NxU32>(lpProxy->m_collisionFilterGroup) & dwMask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool bNormalInWorldSpace) override
    {
        // Surfaces the capsule moves away from or along do not stop it.
        btVector3 n = bNormalInWorldSpace ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // Returning without the base call leaves the closest hit as it was, so a wall farther on
        // can still be found. Standing on a floor with normal (0, 1, 0) and moving along (1, 0, 0)
        // gives a dot product of 0; without this test the floor would stop each side move at once.
        if (n.dot(kMotion) >= 0.0f)
            return 1.0f;
        // Copied now because the shape info belongs to the running callback. HitShape answers -1
        // with the actor's first shape.
        iPart = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
        return ClosestConvexResultCallback::addSingleResult(r, bNormalInWorldSpace);
    }
    const btCollisionObject* lpOwn;
    NxU32 dwMask;
    btVector3 kMotion;
    int iPart = -1;
};

float CNxController::Sweep(const btVector3& kFrom, const btVector3& kMotion, NxU32 dwGroups, btVector3& kNormal,
                           const btCollisionObject*& lpHit, int& iPart, btVector3* lpPoint)
{
    // Cleared first, because callers tell a hit by this pointer. The normal, the part and the
    // point are written only when there is a hit.
    lpHit = nullptr;
    // Shorter than 1e-7 counts as no motion: it is answered as free, without asking Bullet.
    if (kMotion.length2() < 1e-14f)
        return 1.0f;
    SControllerSweep kSweep(kFrom, kFrom + kMotion, lpBody, dwGroups);
    btTransform a(btMatrix3x3::getIdentity(), kFrom), b(btMatrix3x3::getIdentity(), kFrom + kMotion);
    lpWorld->convexSweepTest(&kShape, a, b, kSweep);
    if (!kSweep.hasHit())
        return 1.0f;
    kNormal = kSweep.m_hitNormalWorld;
    lpHit = kSweep.m_hitCollisionObject;
    iPart = kSweep.iPart;
    if (lpPoint)
        *lpPoint = kSweep.m_hitPointWorld;
    return kSweep.m_closestHitFraction;
}

// Moves up (fDistance > 0) or down; answers the distance moved.
float CNxController::MoveVertical(btVector3& kCentre, float fDistance, NxU32 dwGroups, NxU32& dwFlags)
{
    // No distance means no sweep and therefore no flag: a move with nothing to go down by does not
    // report the ground it stands on.
    if (fDistance == 0.0f)
        return 0.0f;
    btVector3 kMotion(0, fDistance, 0), kNormal;
    const btCollisionObject* lpHit;
    int iPart;
    // The up pass writes kGroundPoint too when it meets a ceiling. move reads the point only when
    // the down flag is set, and by then the down pass has overwritten it.
    float fFraction = Sweep(kCentre, kMotion, dwGroups, kNormal, lpHit, iPart, &kGroundPoint);
    float fLength = std::fabs(fDistance);
    // Stops short of the hit by the skin width. Going down 0.5 with a hit at fraction 0.4 and a
    // skin of 0.025 moves 0.2 - 0.025 = 0.175. When the gap is already smaller than the skin the
    // result is 0, so the capsule is not pushed backwards.
    float fMoved = lpHit ? std::max(0.0f, fFraction * fLength - fSkin) : fLength;
    if (lpHit)
        dwFlags |= fDistance > 0.0f ? NXCC_COLLISION_UP : NXCC_COLLISION_DOWN;
    kCentre.setY(kCentre.y() + (fDistance > 0.0f ? fMoved : -fMoved));
    return fMoved;
}

// The cast relies on SControllerSweep letting through only objects marked OwnerActor. Shape 0
// exists because CheckDesc refuses an actor without shapes.
static NxShape* HitShape(const btCollisionObject* lpObject, int iPart)
{
    CNxActor* lpActor = static_cast<CNxActor*>(lpObject->getUserPointer());
    if (lpActor->kShapes.size() > 1 && iPart >= 0 && static_cast<size_t>(iPart) < lpActor->kShapes.size())
        return lpActor->kShapes[static_cast<size_t>(iPart)];
    return lpActor->kShapes[0];
}

void CNxController::MoveSide(btVector3& kCentre, const btVector3& kSide, NxU32 dwGroups, NxU32& dwFlags)
{
    float fLength = kSide.length();
    if (fLength < 1e-7f)
        return;
    btVector3 kDirection = kSide / fLength, kLeft = kSide;
    // Lives for one call, so an obstacle is reported once however many slides touch it. When move
    // makes its second try, the same obstacle can be reported again.
    std::vector<const btCollisionObject*> kReported;
    // A slide can run into the next wall, as in a corner. Four sweeps bound the work; motion still
    // left after them is dropped.
    for (int iPass = 0; iPass < 4 && kLeft.length2() > 1e-12f; ++iPass)
    {
        btVector3 kNormal;
        const btCollisionObject* lpHit;
        int iPart;
        float fFraction = Sweep(kCentre, kLeft, dwGroups, kNormal, lpHit, iPart);
        if (!lpHit)
        {
            kCentre += kLeft;
            break;
        }
        dwFlags |= NXCC_COLLISION_SIDES;
        float fLeft = kLeft.length();
        // As in MoveVertical, the skin is kept free and the capsule does not move back when it is
        // already closer.
        float fMoved = std::max(0.0f, fFraction * fLeft - fSkin);
        kCentre += kLeft / fLeft * fMoved;
        if (lpReport && std::find(kReported.begin(), kReported.end(), lpHit) == kReported.end())
        {
            kReported.push_back(lpHit);
            NxControllerShapeHit kHit;
            kHit.controller = this;
            kHit.shape = HitShape(lpHit, iPart);
            // The position from before the move, since Place runs only once a try has been
            // accepted.
            kHit.worldPos = kPosition;
            kHit.worldNormal = ToNx(kNormal);
            kHit.id = 0;
            kHit.dir = NxVec3(kDirection.x(), 0.0f, kDirection.z());
            // Direction and length describe the side pass as asked for, not what is left of it
            // after earlier slides.
            kHit.length = fLength;
            // The callback runs in the middle of the move: it must not release this controller,
            // and a position it sets here is overwritten when move places the capsule.
            lpReport->onShapeHit(kHit);
        }
        // Slide along the wall: the side pass sees every surface as upright.
        btVector3 kWall(kNormal.x(), 0.0f, kNormal.z());
        // A floor or ceiling normal has no sideways part to slide along, and normalising it would
        // divide by almost zero.
        if (kWall.length2() < 1e-10f)
            break;
        kWall.normalize();
        btVector3 kRest = kLeft / fLeft * (fLeft - fMoved);
        // Takes out the part of the rest that points into the wall. A rest of (0.6, 0, 0.8)
        // against a wall with normal (-1, 0, 0) has a dot product of -0.6 and becomes (0, 0, 0.8).
        // Met head on, nothing remains and the loop ends.
        kLeft = kRest - kWall * kRest.dot(kWall);
    }
}

// The face under the point where the down pass met the ground decides
// whether the controller stands on a slope it may not climb. A vertical probe
// there sees a slope's own face, but the top face (or nothing) at a step's
// edge, whose contact normal leans like a slope's.
bool CNxController::GroundIsSteep(const btVector3& kContact)
{
    // The probe reaches 0.05 to either side of the contact, enough to cross the surface there.
    btVector3 a = kContact + btVector3(0, 0.05f, 0), b = kContact - btVector3(0, 0.05f, 0);
    struct SGroundRay : btCollisionWorld::ClosestRayResultCallback
    {
        SGroundRay(const btVector3& f, const btVector3& t) : ClosestRayResultCallback(f, t) {}
        bool needsCollision(btBroadphaseProxy* lpProxy) const override
        {
            // Leaves out controller capsules; this controller's own one is right next to the
            // contact.
            return static_cast<const btCollisionObject*>(lpProxy->m_clientObject)->getUserIndex() == OwnerActor;
        }
    } kRay(a, b);
    lpWorld->rayTest(a, b, kRay);
    // With a limit of 0.707, a 60 degree slope has a normal y of 0.5 and is steep, while a 30
    // degree slope has 0.866 and is not. A probe that meets nothing counts as not steep.
    return kRay.hasHit() && kRay.m_hitNormalWorld.y() < fSlopeLimit;
}

// Runs the passes on a copy of the position and commits the accepted result through Place. The
// unnamed parameters have no effect.
void CNxController::move(const NxVec3& disp, NxU32 activeGroups, NxReal, NxU32& collisionFlags, NxReal, const void*)
{
    // Cleared before the check, so a refused displacement reports no contact instead of leaving
    // the caller's old flags.
    collisionFlags = 0;
    if (!IsFinite(disp))
        return;
    // Both tries begin from this point, so nothing the first one did to the centre carries over.
    btVector3 kStart(static_cast<float>(kPosition.x), static_cast<float>(kPosition.y), static_cast<float>(kPosition.z));
    btVector3 kSide(disp.x, 0.0f, disp.z);
    bool bSide = kSide.length2() > 1e-14f;
    float fUp = disp.y > 0.0f ? disp.y : 0.0f, fDown = disp.y < 0.0f ? -disp.y : 0.0f;
    // The second try has no lift, and without lift no retry is asked for, so the capsule is placed
    // by the second round at the latest. The flags start afresh with each try.
    for (int iTry = 0; iTry < 2; ++iTry)
    {
        float fLift = bSide && iTry == 0 ? fStepOffset : 0.0f;
        NxU32 dwFlags = 0;
        btVector3 kCentre = kStart;
        float fRaised = MoveVertical(kCentre, fUp + fLift, activeGroups, dwFlags);
        // Only the step's share of the rise is taken back later. With fUp 0.2 and a step of 0.3
        // under a ceiling that allows 0.4, the share is 0.2 and the wanted rise of 0.2 remains. If
        // the ceiling allows only 0.1, the share is 0.
        float fLifted = fRaised > fUp ? fRaised - fUp : 0.0f;
        MoveSide(kCentre, kSide, activeGroups, dwFlags);
        MoveVertical(kCentre, -(fLifted + fDown), activeGroups, dwFlags);
        float fFoot = kStart.y() - fHeight * 0.5f - fRadius;
        // Asks for a retry only when the lift was used, ground was met and the capsule ended
        // higher than it began; the 1e-4 keeps rounding on flat ground from counting as a climb.
        // With the foot at 0 and a step offset of 0.3, ground at 0.4 is too high.
        bool bRetry = fLift > 0.0f && (dwFlags & NXCC_COLLISION_DOWN) && kCentre.y() > kStart.y() + 1e-4f &&
                      (kGroundPoint.y() - fFoot > fStepOffset || GroundIsSteep(kGroundPoint));
        if (!bRetry)
        {
            collisionFlags = dwFlags;
            Place(kCentre);
            return;
        }
    }
}

NxController* CNxControllerManager::createController(NxScene* scene, const NxCapsuleControllerDesc& desc)
{
    // The fail hook makes creation answer null without a report.
    if (NxGetFailHooks().step == NX_FAIL_CONTROLLER)
        return nullptr;
    // The scene is tested first because the constructor fetches its world. Height 0 is allowed and
    // gives a ball. The up direction must be y, since the passes of move are built on that axis.
    bool bValid = scene && std::isfinite(desc.radius) && desc.radius > 0.0f && std::isfinite(desc.height) &&
                  desc.height >= 0.0f && std::isfinite(desc.position.x) && std::isfinite(desc.position.y) &&
                  std::isfinite(desc.position.z) && std::isfinite(desc.slopeLimit) && std::isfinite(desc.skinWidth) &&
                  std::isfinite(desc.stepOffset) && desc.upDirection == NX_Y;
    if (!bValid)
    {
        // GetOutput needs a scene; without one, null sends the message to the last SDK's stream.
        Report(scene ? GetOutput(scene) : nullptr, NXE_INVALID_PARAMETER,
               "createController: radius, height or position is not valid", __FILE__, __LINE__);
        return nullptr;
    }
    CNxController* lpController = new (std::nothrow) CNxController(scene, desc);
    if (lpController)
        kControllers.push_back(lpController);
    return lpController;
}

// A controller that is not in the list is left alone, so one made by another manager is not
// deleted here.
void CNxControllerManager::releaseController(NxController& controller)
{
    for (size_t i = 0; i < kControllers.size(); ++i)
        if (kControllers[i] == &controller)
        {
            delete kControllers[i];
            kControllers.erase(kControllers.begin() + static_cast<long>(i));
            return;
        }
}

// The list is emptied afterwards so that no deleted pointer stays behind; the manager can go on
// creating controllers.
void CNxControllerManager::purgeControllers()
{
    for (CNxController* lpController : kControllers)
        delete lpController;
    kControllers.clear();
}
} // namespace nxdetail

// The allocator argument is not used; the manager comes from the ordinary heap. A null answer
// means that creation failed.
NxControllerManager* NxCreateControllerManager(NxUserAllocatorDefault*)
{
    if (NxGetFailHooks().step == NX_FAIL_MANAGER)
        return nullptr;
    return new (std::nothrow) nxdetail::CNxControllerManager;
}

// Also deletes the controllers still alive, so call it before their scenes are released. Null does
// nothing.
void NxReleaseControllerManager(NxControllerManager* manager)
{
    delete static_cast<nxdetail::CNxControllerManager*>(manager);
}
