// Scenes and actors on a Bullet dynamics world: shapes from descriptors,
// fixed sub-steps, static-only ray casts and capsule sweeps, debug lines.
#include "physics_internal.h"

#include <cmath>
#include <new>

namespace nxdetail
{
static const float Pi = 3.14159265358979f;
// Bullet multiplies the friction of the two objects; each object carries the
// square root so that the product is the material's friction.
static float ObjectFriction(float fFriction) { return std::sqrt(fFriction > 0.0f ? fFriction : 0.0f); }

// Stands between two interfaces: Bullet draws into it as a btIDebugDraw, and the caller reads the
// gathered lines as an NxDebugRenderable.
class CNxDebugLines : public btIDebugDraw, public NxDebugRenderable
{
public:
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override
    {
        NxDebugLine kLine;
        kLine.p0 = ToNx(from);
        kLine.p1 = ToNx(to);
        // Packs the colour as 0xRRGGBB from components between 0 and 1. (1, 0.5, 0) becomes 255,
        // 127 and 0, which is 0xFF7F00.
        kLine.color = (static_cast<NxU32>(color.x() * 255.0f) << 16) | (static_cast<NxU32>(color.y() * 255.0f) << 8) |
                      static_cast<NxU32>(color.z() * 255.0f);
        kLines.push_back(kLine);
    }
    void drawContactPoint(const btVector3& p, const btVector3& n, btScalar, int, const btVector3& color) override
    {
        // A contact is shown as a line of length 0.1 along its normal.
        drawLine(p, p + n * 0.1f, color);
    }
    void reportErrorWarning(const char*) override {}
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int iMode) override { iDebugMode = iMode; }
    int getDebugMode() const override { return iDebugMode; }
    NxU32 getNbLines() const override { return static_cast<NxU32>(kLines.size()); }
    // The pointer holds until the next getDebugRenderable, which clears and refills the list.
    const NxDebugLine* getLines() const override { return kLines.empty() ? nullptr : &kLines[0]; }

    std::vector<NxDebugLine> kLines;
    int iDebugMode = 0;
};

// Owns a Bullet world and the actors in it. Actors enter through createActor and leave through
// releaseActor; kActors and the world's bodies have to change together.
class CNxScene : public NxScene
{
public:
    CNxScene(CNxSdk* lpOwner, const NxSceneDesc& kDesc);
    ~CNxScene() override;

    NxPhysicsSDK& getPhysicsSDK() override { return *lpSdk; }
    void setDefaultMaterial(NxReal restitution, NxReal staticFriction, NxReal dynamicFriction) override;
    NxActor* createActor(const NxActorDesc& desc) override;
    void releaseActor(NxActor& actor) override;
    NxU32 getNbActors() const override { return static_cast<NxU32>(kActors.size()); }
    void simulate(NxReal elapsedTime) override;
    void flushStream() override {}
    // simulate has finished its work when it returns, so results are ready at once.
    bool fetchResults(bool) override { return true; }
    NxShape* raycastClosestShape(const NxRay& ray, NxShapesType types, NxRaycastHit& hit, NxU32 groups, NxReal maxDist,
                                 NxU32 hintFlags) override;
    NxU32 linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, NxU32 flags, void* userData,
                             NxU32 nbShapes, NxSweepQueryHit* shapes, void* callback, NxU32 activeGroups) override;
    const NxDebugRenderable* getDebugRenderable() override;

    bool CheckDesc(const NxActorDesc& desc);
    btCollisionShape* MakeShape(const NxShapeDesc& kDesc, CNxShape* lpShape, btTransform& kLocal, float& fVolume);
    void Error(NxErrorCode eCode, const char* lpText) { Report(lpSdk->lpOutput, eCode, lpText, __FILE__, __LINE__); }

    CNxSdk* lpSdk;
    btDefaultCollisionConfiguration kConfiguration;
    btCollisionDispatcher kDispatcher;
    btDbvtBroadphase kBroadphase;
    btSequentialImpulseConstraintSolver kSolver;
    // Declared after the four objects it refers to, so that it is built after them and destroyed
    // before them.
    btDiscreteDynamicsWorld kWorld;
    CNxDebugLines kDebug;
    std::vector<CNxActor*> kActors;
    // Taken up by actors at creation; setDefaultMaterial also brings existing ones up to date.
    float fRestitution = 0, fFriction = 0.5f;
    float fMaxTimestep;
    // Limits the work of one simulate call. With steps of 1/60 s that is about 0.133 s of motion,
    // and Bullet drops time beyond it.
    int iMaxSubSteps = 8;
};

// Zero stands for "not given" in the descriptor: the step then becomes 1/60 s and the solver runs
// 8 iterations.
CNxScene::CNxScene(CNxSdk* lpOwner, const NxSceneDesc& kDesc)
    : lpSdk(lpOwner), kDispatcher(&kConfiguration), kWorld(&kDispatcher, &kBroadphase, &kSolver, &kConfiguration),
      fMaxTimestep(kDesc.maxTimestep > 0.0f ? kDesc.maxTimestep : 1.0f / 60.0f)
{
    kWorld.setGravity(ToBt(kDesc.gravity));
    kWorld.getSolverInfo().m_numIterations = static_cast<int>(kDesc.maxIter ? kDesc.maxIter : 8);
    kWorld.setDebugDrawer(&kDebug);
}

CNxScene::~CNxScene()
{
    // releaseActor takes the actor out of kActors, which is what ends this loop. It runs here
    // because the bodies must leave the world while kWorld still exists. Controllers are not in
    // this list and have to be gone before.
    while (!kActors.empty())
        releaseActor(*kActors.back());
}

// Bullet keeps one friction value per body, so the static friction is used and the dynamic one is
// ignored. Bodies already in the scene change too.
void CNxScene::setDefaultMaterial(NxReal restitution, NxReal staticFriction, NxReal)
{
    fRestitution = restitution;
    fFriction = staticFriction;
    for (CNxActor* lpActor : kActors)
    {
        // A material friction of 0.25 is stored as 0.5 on each body, and 0.5 * 0.5 gives 0.25
        // again at a contact.
        lpActor->lpBody->setFriction(ObjectFriction(fFriction));
        lpActor->lpBody->setRestitution(fRestitution);
    }
}

void CNxScene::simulate(NxReal elapsedTime)
{
    // Bullet is not to be given a time that is zero, negative or not finite; such a call leaves
    // the scene as it is.
    if (!std::isfinite(elapsedTime) || elapsedTime <= 0.0f)
        return;
    // Advances in whole steps of fMaxTimestep and keeps the remainder for the next call: 0.04 s at
    // 1/60 s runs two steps and leaves about 0.0067 s over.
    kWorld.stepSimulation(elapsedTime, iMaxSubSteps, fMaxTimestep);
}

// [SECTION] Actors

static bool PositiveFinite(float f) { return std::isfinite(f) && f > 0.0f; }

// Looks at the whole descriptor before createActor allocates anything, so a refusal has nothing to
// undo. The error returns use the comma operator: Error sends the report, then the value is false.
bool CNxScene::CheckDesc(const NxActorDesc& desc)
{
    if (!desc.numShapes || !IsFinite(desc.globalPose))
        return Error(NXE_INVALID_PARAMETER, "createActor: no shapes or a pose that is not finite"), false;
    for (NxU32 i = 0; i < desc.numShapes; ++i)
    {
        const NxShapeDesc* s = desc.shapes[i];
        // Tested first, so that the casts below are not made on a null entry.
        bool bOk = s && IsFinite(s->localPose);
        if (bOk && s->kind == NX_DESC_BOX)
        {
            // These are half sizes: MakeShape passes them to btBoxShape, which expects half
            // extents.
            const NxVec3& d = static_cast<const NxBoxShapeDesc*>(s)->dimensions;
            bOk = PositiveFinite(d.x) && PositiveFinite(d.y) && PositiveFinite(d.z);
        }
        else if (bOk && s->kind == NX_DESC_SPHERE)
            bOk = PositiveFinite(static_cast<const NxSphereShapeDesc*>(s)->radius);
        else if (bOk && s->kind == NX_DESC_CAPSULE)
        {
            const NxCapsuleShapeDesc* c = static_cast<const NxCapsuleShapeDesc*>(s);
            // Height 0 is accepted and makes the capsule a ball.
            bOk = PositiveFinite(c->radius) && std::isfinite(c->height) && c->height >= 0.0f;
        }
        else if (bOk && s->kind == NX_DESC_PLANE)
        {
            const NxPlaneShapeDesc* p = static_cast<const NxPlaneShapeDesc*>(s);
            // MakeShape normalises this vector, and a zero one has no direction to keep.
            bOk = IsFinite(p->normal) && std::isfinite(p->d) &&
                  (p->normal.x * p->normal.x + p->normal.y * p->normal.y + p->normal.z * p->normal.z) > 0.0f;
        }
        else if (bOk && s->kind == NX_DESC_MESH)
            bOk = static_cast<const NxTriangleMeshShapeDesc*>(s)->meshData != nullptr;
        else if (bOk && s->kind == NX_DESC_CONVEX)
            bOk = static_cast<const NxConvexShapeDesc*>(s)->meshData != nullptr;
        else if (bOk && s->kind == NX_DESC_HEIGHTFIELD)
        {
            const NxHeightFieldShapeDesc* h = static_cast<const NxHeightFieldShapeDesc*>(s);
            // The height scale only has to be finite, since MakeHeightField takes the lowest and
            // highest value after scaling. The two spacings must be positive.
            bOk = h->heightField && std::isfinite(h->heightScale) && PositiveFinite(h->rowScale) &&
                  PositiveFinite(h->columnScale);
        }
        if (!bOk)
            return Error(NXE_INVALID_PARAMETER, "createActor: a shape has a size or pose that is not valid"), false;
        // Bullet has no moving bodies of these kinds. One such shape is enough to refuse an actor
        // that has a body.
        bool bStaticOnly = s->kind == NX_DESC_PLANE || s->kind == NX_DESC_MESH || s->kind == NX_DESC_HEIGHTFIELD;
        if (desc.body && bStaticOnly)
            return Error(NXE_INVALID_OPERATION, "createActor: planes, triangle meshes and height fields need a "
                                                "static actor"),
                   false;
    }
    return true;
}

static btCollisionShape* MakeHeightField(const NxHeightFieldShapeDesc& d, CNxShape* lpShape, btTransform& kLocal)
{
    // Builds the Bullet field and moves kLocal to suit it; the shape's kHeights receives the
    // scaled samples.
    const CNxHeightField* f = static_cast<const CNxHeightField*>(d.heightField);
    // Bullet's grid: x runs along the width, z along the length, and sample
    // (x, z) is at z * width + x. Rows go along x, so the width is the rows.
    lpShape->kHeights.resize(f->kSamples.size());
    // Start values beyond the expected heights, so that the first sample replaces both.
    float fMin = 1e30f, fMax = -1e30f;
    for (NxU32 r = 0; r < f->dwRows; ++r)
        for (NxU32 c = 0; c < f->dwColumns; ++c)
        {
            float h = f->kSamples[static_cast<size_t>(r) * f->dwColumns + c] * d.heightScale;
            // Turns the row-by-row samples into Bullet's order. With 3 rows and 2 columns, the
            // sample at row 1, column 0 is read from 1 * 2 + 0 = 2 and stored at 0 * 3 + 1 = 1.
            lpShape->kHeights[static_cast<size_t>(c) * f->dwRows + r] = h;
            fMin = h < fMin ? h : fMin;
            fMax = h > fMax ? h : fMax;
        }
    // Bullet keeps the pointer to the heights instead of copying them, so kHeights must not be
    // resized from here on and has to live as long as the field.
    btHeightfieldTerrainShape* lpField = new btHeightfieldTerrainShape(
        static_cast<int>(f->dwRows), static_cast<int>(f->dwColumns), lpShape->kHeights.data(), fMin, fMax, 1, false);
    // Only the spacing is scaled here; the heights were already multiplied by heightScale, hence
    // the 1 for y.
    lpField->setLocalScaling(btVector3(d.rowScale, 1.0f, d.columnScale));
    // Bullet centres the grid on its bounds: move it so grid point (0, 0) is
    // at the shape's local origin.
    btVector3 kCentre(0.5f * d.rowScale * (f->dwRows - 1), 0.5f * (fMin + fMax),
                      0.5f * d.columnScale * (f->dwColumns - 1));
    // Multiplied on the right, so that the shift happens in the shape's own frame and turns with
    // it. Five rows at a spacing of 2 shift x by 0.5 * 2 * 4 = 4.
    kLocal = kLocal * btTransform(btMatrix3x3::getIdentity(), kCentre);
    return lpField;
}

// Creates the Bullet shape for one checked descriptor and records its type. fVolume is set for the
// kinds a dynamic actor may have, as createActor derives a missing mass from it; the others leave
// the caller's 0. kLocal is changed for planes and height fields.
btCollisionShape* CNxScene::MakeShape(const NxShapeDesc& kDesc, CNxShape* lpShape, btTransform& kLocal, float& fVolume)
{
    switch (kDesc.kind)
    {
        case NX_DESC_PLANE: {
            const NxPlaneShapeDesc& d = static_cast<const NxPlaneShapeDesc&>(kDesc);
            lpShape->eType = NX_SHAPE_PLANE;
            btVector3 n = ToBt(d.normal).normalized();
            // The normal and distance already place the plane in the actor's frame, so the local
            // pose is not applied.
            kLocal.setIdentity();
            return new btStaticPlaneShape(n, d.d);
        }
        case NX_DESC_BOX: {
            const NxVec3& v = static_cast<const NxBoxShapeDesc&>(kDesc).dimensions;
            lpShape->eType = NX_SHAPE_BOX;
            // From half sizes, hence the 8: (1, 2, 3) gives 48.
            fVolume = 8.0f * v.x * v.y * v.z;
            return new btBoxShape(ToBt(v));
        }
        case NX_DESC_SPHERE: {
            float r = static_cast<const NxSphereShapeDesc&>(kDesc).radius;
            lpShape->eType = NX_SHAPE_SPHERE;
            fVolume = 4.0f / 3.0f * Pi * r * r * r;
            return new btSphereShape(r);
        }
        case NX_DESC_CAPSULE: {
            const NxCapsuleShapeDesc& d = static_cast<const NxCapsuleShapeDesc&>(kDesc);
            lpShape->eType = NX_SHAPE_CAPSULE;
            // A cylinder between the centres of the round ends, plus two half balls that make one
            // whole ball.
            fVolume = Pi * d.radius * d.radius * d.height + 4.0f / 3.0f * Pi * d.radius * d.radius * d.radius;
            return new btCapsuleShape(d.radius, d.height);
        }
        case NX_DESC_MESH: {
            lpShape->eType = NX_SHAPE_MESH;
            // The Bullet shape belongs to the mesh and may serve several actors, so the shape's
            // destructor must leave it alone.
            lpShape->bSharedShape = true;
            return static_cast<CNxTriangleMesh*>(static_cast<const NxTriangleMeshShapeDesc&>(kDesc).meshData)->lpShape;
        }
        case NX_DESC_CONVEX: {
            const CNxConvexMesh* m = static_cast<CNxConvexMesh*>(static_cast<const NxConvexShapeDesc&>(kDesc).meshData);
            lpShape->eType = NX_SHAPE_CONVEX;
            fVolume = m->fVolume;
            btConvexHullShape* lpHull =
                new btConvexHullShape(m->kPoints.data(), static_cast<int>(m->kPoints.size() / 3), 3 * sizeof(float));
            // Bullet surrounds a hull with its margin. A small value keeps the surface close to
            // the cooked points; the default is 0.04.
            lpHull->setMargin(0.01f);
            return lpHull;
        }
        case NX_DESC_HEIGHTFIELD:
            lpShape->eType = NX_SHAPE_HEIGHTFIELD;
            return MakeHeightField(static_cast<const NxHeightFieldShapeDesc&>(kDesc), lpShape, kLocal);
    }
    return nullptr;
}

// Makes the shapes, joins them under one root shape, works out mass and inertia, and puts the body
// into the world. The presence of desc.body is what makes an actor dynamic.
NxActor* CNxScene::createActor(const NxActorDesc& desc)
{
    if (NxGetFailHooks().step == NX_FAIL_ACTOR || !CheckDesc(desc))
        return nullptr;
    CNxActor* lpActor = new (std::nothrow) CNxActor(this);
    if (!lpActor)
        return nullptr;
    lpActor->bDynamic = desc.body != nullptr;
    lpActor->lpUserData = desc.userData;
    std::vector<std::pair<btCollisionShape*, btTransform>> kParts;
    float fVolume = 0;
    for (NxU32 i = 0; i < desc.numShapes; ++i)
    {
        const NxShapeDesc& s = *desc.shapes[i];
        CNxShape* lpShape = new CNxShape;
        lpShape->lpActor = lpActor;
        lpShape->wGroup = s.group;
        lpShape->lpUserData = s.userData;
        lpShape->kLocal = s.localPose;
        // A copy for Bullet, which MakeShape may change; the shape keeps the descriptor's own pose
        // in kLocal.
        btTransform kLocal = ToBt(s.localPose);
        float fShapeVolume = 0;
        lpShape->lpShape = MakeShape(s, lpShape, kLocal, fShapeVolume);
        // Weighs each volume with the shape's density, where a density that is not positive counts
        // as 1.
        fVolume += fShapeVolume * (s.density > 0.0f ? s.density : 1.0f);
        lpActor->kShapes.push_back(lpShape);
        kParts.push_back(std::make_pair(lpShape->lpShape, kLocal));
    }
    btCollisionShape* lpRoot = kParts[0].first;
    // A single shape needs no compound: its local pose goes into the offset between actor and body
    // instead. Bullet takes the body's origin as the centre of mass, so a single shape balances
    // about its own centre, while a compound balances about the actor's origin.
    if (kParts.size() == 1)
        lpActor->kShapeOffset = kParts[0].second;
    else
    {
        lpActor->lpCompound = new btCompoundShape(true, static_cast<int>(kParts.size()));
        // Children are added in the order of kShapes, so one index fits both.
        for (auto& kPart : kParts)
            lpActor->lpCompound->addChildShape(kPart.second, kPart.first);
        lpRoot = lpActor->lpCompound;
    }
    float fMass = 0;
    btVector3 kInertia(0, 0, 0);
    if (desc.body)
    {
        // A positive mass in the descriptor wins. Otherwise it is volume times densities: a box
        // with half sizes of 0.5 has volume 1, and with shape density 2 and actor density 3 it
        // weighs 6.
        fMass = desc.body->mass > 0.0f ? desc.body->mass : fVolume * (desc.density > 0.0f ? desc.density : 1.0f);
        // Written as a negation so that a mass that is not a number is replaced as well. With mass
        // 0 Bullet would treat the dynamic actor as static.
        if (!(fMass > 0.0f))
            fMass = 1.0f;
        // Skipped for static actors: they keep mass 0 and zero inertia, which is how Bullet
        // recognises them.
        lpRoot->calculateLocalInertia(fMass, kInertia);
    }
    lpActor->fMass = fMass;
    btRigidBody::btRigidBodyConstructionInfo kInfo(fMass, nullptr, lpRoot, kInertia);
    // The inverse of what getGlobalPose does: the actor's pose times the offset gives the body's
    // transform.
    kInfo.m_startWorldTransform = ToBt(desc.globalPose) * lpActor->kShapeOffset;
    kInfo.m_friction = ObjectFriction(fFriction);
    kInfo.m_restitution = fRestitution;
    if (desc.body)
    {
        kInfo.m_linearDamping = desc.body->linearDamping;
        kInfo.m_angularDamping = desc.body->angularDamping;
    }
    lpActor->lpBody = new btRigidBody(kInfo);
    // Queries find the actor again through this pointer, and they rely on the index set next to it
    // before they cast.
    lpActor->lpBody->setUserPointer(lpActor);
    lpActor->lpBody->setUserIndex(OwnerActor);
    if (desc.body)
    {
        lpActor->lpBody->setLinearVelocity(ToBt(desc.body->linearVelocity));
        lpActor->lpBody->setAngularVelocity(ToBt(desc.body->angularVelocity));
    }
    // The whole actor is filtered by the group of its first shape. The & 15 keeps the shift within
    // 16 bits: group 3 gives bit 8, and so does group 19.
    int iGroup = 1 << (desc.shapes[0]->group & 15);
    // With a mask of -1, bodies of different groups still collide with each other. The group bit
    // serves the ray casts, sweeps and controller moves.
    kWorld.addRigidBody(lpActor->lpBody, iGroup, -1);
    kActors.push_back(lpActor);
    return lpActor;
}

// An actor that is not in this scene's list is ignored. The body leaves the world before it is
// deleted, because the world would otherwise keep a pointer to freed memory.
void CNxScene::releaseActor(NxActor& actor)
{
    CNxActor* lpActor = static_cast<CNxActor*>(&actor);
    for (size_t i = 0; i < kActors.size(); ++i)
        if (kActors[i] == lpActor)
        {
            kActors.erase(kActors.begin() + static_cast<long>(i));
            kWorld.removeRigidBody(lpActor->lpBody);
            delete lpActor;
            return;
        }
}

CNxShape::~CNxShape()
{
    // kHeights is destroyed after this body has run, so a height field still has its samples while
    // it is being deleted.
    if (!bSharedShape)
        delete lpShape;
}

NxActor& CNxShape::getActor() const { return *lpActor; }

CNxActor::~CNxActor()
{
    // From user to used: the body refers to the root shape, and the compound to its children
    // without owning them. The shapes therefore go last and are each deleted once, here.
    delete lpBody;
    delete lpCompound;
    for (NxShape* lpShape : kShapes)
        delete static_cast<CNxShape*>(lpShape);
}

NxScene& CNxActor::getScene() const { return *lpScene; }

// Undoes the offset. With a single shape 1 above the actor's origin and the body at height 3, the
// actor is at height 2.
NxMat34 CNxActor::getGlobalPose() const { return ToNx(lpBody->getWorldTransform() * kShapeOffset.inverse()); }

void CNxActor::setLinearVelocity(const NxVec3& v)
{
    // Static actors and values that are not finite are ignored without a report.
    if (!bDynamic || !IsFinite(v))
        return;
    lpBody->setLinearVelocity(ToBt(v));
    // Setting a velocity does not wake a sleeping body in Bullet, so without this it would stay
    // where it is.
    lpBody->activate(true);
}

NxVec3 CNxActor::getLinearVelocity() const { return ToNx(lpBody->getLinearVelocity()); }

void CNxActor::setAngularVelocity(const NxVec3& v)
{
    if (!bDynamic || !IsFinite(v))
        return;
    lpBody->setAngularVelocity(ToBt(v));
    lpBody->activate(true);
}

void CNxActor::raiseBodyFlag(NxBodyFlag flag)
{
    if (flag != NX_BF_DISABLE_GRAVITY || !bDynamic)
        return;
    // The flag stops the world from handing its gravity to the body again. The body was given that
    // gravity when it was added, so it also has to be set to zero here.
    lpBody->setFlags(lpBody->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    lpBody->setGravity(btVector3(0, 0, 0));
}

void CNxActor::addForceAtLocalPos(const NxVec3& force, const NxVec3& pos, NxForceMode mode, bool wakeup)
{
    if (!bDynamic || !IsFinite(force) || !IsFinite(pos))
        return;
    // The local position is in the actor's frame; Bullet wants it relative
    // to the body's centre, in world axes.
    btTransform kPose = lpBody->getWorldTransform() * kShapeOffset.inverse();
    // With the actor at height 2 and the body's centre at height 3, the local point (0, 0, 0)
    // becomes (0, -1, 0): a push there also turns the body.
    btVector3 kRelative = kPose * ToBt(pos) - lpBody->getWorldTransform().getOrigin();
    if (mode == NX_IMPULSE)
        lpBody->applyImpulse(ToBt(force), kRelative);
    else if (mode == NX_VELOCITY_CHANGE)
        lpBody->setLinearVelocity(lpBody->getLinearVelocity() + ToBt(force));
    else
        lpBody->applyForce(ToBt(force), kRelative);
    if (wakeup)
        lpBody->activate(true);
}

// A static actor answers false, as it has no sleeping state of interest.
bool CNxActor::isSleeping() const { return bDynamic && lpBody->getActivationState() == ISLAND_SLEEPING; }

// [SECTION] Queries

// The static shape a hit stands for: the actor's child of that index, or
// the one shape.
static NxShape* ShapeOf(const btCollisionObject* lpObject, int iPart)
{
    // A body marked with another owner does not hold a CNxActor, so the cast below would be wrong
    // for it.
    if (lpObject->getUserIndex() != OwnerActor)
        return nullptr;
    CNxActor* lpActor = static_cast<CNxActor*>(lpObject->getUserPointer());
    if (lpActor->kShapes.size() == 1)
        return lpActor->kShapes[0];
    if (iPart >= 0 && static_cast<size_t>(iPart) < lpActor->kShapes.size())
        return lpActor->kShapes[static_cast<size_t>(iPart)];
    // There is a first shape to fall back on, because CheckDesc refuses an actor without shapes.
    return lpActor->kShapes[0];
}

static bool IsStaticActorObject(const btCollisionObject* lpObject)
{
    // The index is tested first; the user pointer may be read as an actor only when it matches.
    return lpObject->getUserIndex() == OwnerActor && !static_cast<CNxActor*>(lpObject->getUserPointer())->bDynamic;
}

// Finds the nearest static actor along a ray. Dynamic actors and controllers are turned away in
// needsCollision, before their shapes are tested, so they do not hide what lies behind them.
struct SStaticRay : btCollisionWorld::ClosestRayResultCallback
{
    SStaticRay(const btVector3& a, const btVector3& b, NxU32 dwGroups)
        : ClosestRayResultCallback(a, b), dwMask(dwGroups)
    {
    }
    bool needsCollision(btBroadphaseProxy* lpProxy) const override
    {
        const btCollisionObject* lpObject = static_cast<const btCollisionObject*>(lpProxy->m_clientObject);
        return IsStaticActorObject(lpObject) && (static_cast<NxU32>(lpProxy->m_collisionFilterGroup) & dwMask);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool bNormalInWorldSpace) override
    {
        // The shape info is valid only during this call, so the number is copied out.
        iPart = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
        return ClosestRayResultCallback::addSingleResult(r, bNormalInWorldSpace);
    }
    NxU32 dwMask;
    int iPart = -1;
};

// Answers the nearest static shape whose actor's group bit is in groups, or null. The type and
// hint arguments have no effect.
NxShape* CNxScene::raycastClosestShape(const NxRay& ray, NxShapesType, NxRaycastHit& hit, NxU32 groups, NxReal maxDist,
                                       NxU32)
{
    // Reset first, so that a miss or a refused ray leaves no old result behind.
    hit = NxRaycastHit();
    // The negated test also refuses a distance that is not a number. Infinity passes and is
    // shortened to 1e6 below, as Bullet needs an end point it can calculate with.
    if (!IsFinite(ray.orig) || !IsFinite(ray.dir) || !(maxDist > 0.0f))
        return nullptr;
    float fDistance = std::isfinite(maxDist) ? maxDist : 1e6f;
    btVector3 a = ToBt(ray.orig), b = a + ToBt(ray.dir) * fDistance;
    SStaticRay kRay(a, b, groups);
    kWorld.rayTest(a, b, kRay);
    if (!kRay.hasHit())
        return nullptr;
    hit.shape = ShapeOf(kRay.m_collisionObject, kRay.iPart);
    hit.worldImpact = ToNx(kRay.m_hitPointWorld);
    hit.worldNormal = ToNx(kRay.m_hitNormalWorld);
    // The fraction runs along the whole ray: 0.2 of a maximum of 50 is 10. This is a true distance
    // only when ray.dir has unit length, which is not enforced here.
    hit.distance = kRay.m_closestHitFraction * fDistance;
    return hit.shape;
}

// The sweep's counterpart of SStaticRay, with the same choice of objects. It records no part, so a
// hit is answered with the actor's first shape.
struct SStaticSweep : btCollisionWorld::ClosestConvexResultCallback
{
    SStaticSweep(const btVector3& a, const btVector3& b, NxU32 dwGroups)
        : ClosestConvexResultCallback(a, b), dwMask(dwGroups)
    {
    }
    bool needsCollision(btBroadphaseProxy* lpProxy) const override
    {
        const btCollisionObject* lpObject = static_cast<const btCollisionObject*>(lpProxy->m_clientObject);
        return IsStaticActorObject(lpObject) && (static_cast<NxU32>(lpProxy->m_collisionFilterGroup) & dwMask);
    }
    NxU32 dwMask;
};

// Writes at most one hit, the nearest, to shapes[0] however large the array is, and answers the
// number written.
NxU32 CNxScene::linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, NxU32, void*, NxU32 nbShapes,
                                   NxSweepQueryHit* shapes, void*, NxU32 activeGroups)
{
    if (!nbShapes || !shapes || !IsFinite(capsule.p0) || !IsFinite(capsule.p1) || !IsFinite(motion) ||
        !PositiveFinite(capsule.radius))
        return 0;
    btVector3 p0 = ToBt(capsule.p0), p1 = ToBt(capsule.p1), kMotion = ToBt(motion);
    btVector3 kAxis = p1 - p0;
    // The distance between the two end centres, which is the height Bullet's capsule expects; the
    // round ends come on top of it.
    float fHeight = kAxis.length();
    // Without motion there is nothing to sweep. Shapes already overlapping the capsule are not
    // looked for.
    if (kMotion.length2() < 1e-12f)
        return 0;
    // A capsule along y; other axes are turned onto y.
    btQuaternion kTurn = btQuaternion::getIdentity();
    // With both ends at the same point the capsule is a ball: it needs no turn, and dividing by
    // its length would fail.
    if (fHeight > 1e-6f)
        kTurn = shortestArcQuat(btVector3(0, 1, 0), kAxis / fHeight);
    btCapsuleShape kCapsule(capsule.radius, fHeight);
    btVector3 kCentre = (p0 + p1) * 0.5f;
    // Both ends of the sweep have the same turn, so the capsule is shifted without rotating.
    btTransform a(kTurn, kCentre), b(kTurn, kCentre + kMotion);
    SStaticSweep kSweep(kCentre, kCentre + kMotion, activeGroups);
    kWorld.convexSweepTest(&kCapsule, a, b, kSweep);
    if (!kSweep.hasHit())
        return 0;
    shapes[0].hitShape = ShapeOf(kSweep.m_hitCollisionObject, -1);
    shapes[0].point = ToNx(kSweep.m_hitPointWorld);
    shapes[0].normal = ToNx(kSweep.m_hitNormalWorld);
    // A fraction of the motion, not a distance: a hit after 1 unit of a motion 4 long gives 0.25.
    shapes[0].t = kSweep.m_closestHitFraction;
    return 1;
}

// Redraws the scene's lines on demand. The same object is answered each time, so a caller that
// wants to keep the lines has to copy them before asking again.
const NxDebugRenderable* CNxScene::getDebugRenderable()
{
    kDebug.kLines.clear();
    // The scale acts as the main switch: at 0 the caller gets a valid but empty list, whatever the
    // other two parameters say.
    if (!(lpSdk->fParams[NX_VISUALIZATION_SCALE] > 0.0f))
        return &kDebug;
    int iMode = 0;
    if (lpSdk->fParams[NX_VISUALIZE_COLLISION_SHAPES] > 0.0f)
        iMode |= btIDebugDraw::DBG_DrawWireframe;
    if (lpSdk->fParams[NX_VISUALIZE_CONTACT_POINT] > 0.0f)
        iMode |= btIDebugDraw::DBG_DrawContactPoints;
    kDebug.setDebugMode(iMode);
    // Bullet calls back into kDebug.drawLine from here, which fills the list. Without a mode bit
    // there is nothing to draw and the walk over the world is saved.
    if (iMode)
        kWorld.debugDrawWorld();
    return &kDebug;
}

// With the three functions after it, this lets other sources work with scenes although CNxScene is
// defined in this one. The casts rely on the NxScene being a CNxScene, and the last two functions
// read from it, so they must not be given null.
NxScene* NewScene(CNxSdk* lpSdk, const NxSceneDesc& kDesc) { return new (std::nothrow) CNxScene(lpSdk, kDesc); }
void DeleteScene(NxScene* lpScene) { delete static_cast<CNxScene*>(lpScene); }
btDiscreteDynamicsWorld* GetWorld(NxScene* lpScene) { return &static_cast<CNxScene*>(lpScene)->kWorld; }
NxUserOutputStream* GetOutput(NxScene* lpScene) { return static_cast<CNxScene*>(lpScene)->lpSdk->lpOutput; }
} // namespace nxdetail
