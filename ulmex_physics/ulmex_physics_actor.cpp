/*
 * Keeps a list of shape records and turns it into one scene actor on demand. The Add calls only
 * record shapes; Create describes them, gathers the descriptors with the stored pose into one
 * actor description and hands it to the scene. Enable and Disable rebuild and release that actor
 * while the records stay. Lifetime is counted: a handle registers its own address with the actor
 * and drops a reference when it goes. The last drop only marks the actor dead and raises a flag on
 * the system, and the destructor empties the handles still registered.
 */
#include "ulmex_physics_actor.h"
#include "core_system_log.h"
#include "ulmex_physics_log.h"
#include "ulmex_physics_stream.h"
#include "ulmex_physics_system.h"

#include <cmath>

namespace
{
// NaN and both infinities become 0 while other values pass unchanged, so (NaN, 2, inf) turns into
// (0, 2, 0).
float Finite(float f) { return std::isfinite(f) ? f : 0.0f; }

// Shapes of one Create that are not taken from the system's pools.
struct SMeshDescs
{
    // One slot per possible shape of an actor. Create refuses longer lists before it describes
    // anything, so the two counters below cannot run past these arrays.
    NxTriangleMeshShapeDesc kMesh[NxActorDesc::MaxShapes];
    NxConvexShapeDesc kConvex[NxActorDesc::MaxShapes];
    unsigned long dwMeshes = 0, dwConvexes = 0;
};
} // namespace

SPhysicsCollisionData::SPhysicsCollisionData()
    : dwValue(0), vPoint(0.0f, 0.0f, 0.0f), vNormal(0.0f, 0.0f, 0.0f), vVelocity(0.0f, 0.0f, 0.0f), dwFlags(0)
{
}

CPhysics_Actor::CPhysics_Actor()
    : lpPhysicsSystem(nullptr), bStatic(0), lpActor(nullptr), nRefCount(0), bAlive(0), lpUserData(nullptr)
{
    vsPose.Reset();
    aShapes.SetGrowStep(128);
}

// The order matters. The scene actor goes first because its convex shapes still use the meshes,
// and the meshes go before the list that holds the pointers to them. Detaching comes last and
// keeps surviving handles from calling Release on freed memory.
CPhysics_Actor::~CPhysics_Actor()
{
    Destroy();
    ReleaseConvexMeshes();
    aShapes.DeleteAll();
    DetachHandles();
}

// Clears the handles directly instead of through their Destroy, which would edit this list during
// the loop and count down an actor that is already going away.
void CPhysics_Actor::DetachHandles()
{
    for (unsigned long i = 0; i < aHandles.GetNumItems(); ++i)
        (*aHandles[i])->lpActor = nullptr;
    aHandles.DeleteAll();
}

// The meaning of a to d depends on the type: half sizes x, y, z for a box, radius and height for a
// capsule, radius alone for a sphere, normal and distance for a plane. DescribeShape and the
// dimension getters read them back by the same positions.
Result CPhysics_Actor::InsertShape(unsigned long dwType, const CMath_Vector3& vPosition, float a, float b, float c,
                                   float d, STriangleMesh* lpMesh, NxConvexMesh* lpConvex)
{
    CPhysicsShape* lpShape = aShapes.Add();
    if (!lpShape)
        return Res_Error;
    lpShape->dwType = dwType;
    lpShape->vPosition = vPosition;
    lpShape->fParam[0] = a;
    lpShape->fParam[1] = b;
    lpShape->fParam[2] = c;
    lpShape->fParam[3] = d;
    lpShape->lpTriangleMesh = lpMesh;
    lpShape->lpConvexMesh = lpConvex;
    return Res_Ok;
}

Result CPhysics_Actor::AddBox(const CMath_Vector3& vPosition, float x, float y, float z)
{
    return InsertShape(Shape_Box, vPosition, x, y, z, 0.0f, nullptr, nullptr);
}

Result CPhysics_Actor::AddCapsule(const CMath_Vector3& vPosition, float fRadius, float fHeight)
{
    return InsertShape(Shape_Capsule, vPosition, fRadius, fHeight, 0.0f, 0.0f, nullptr, nullptr);
}

Result CPhysics_Actor::AddSphere(const CMath_Vector3& vPosition, float fRadius)
{
    return InsertShape(Shape_Sphere, vPosition, fRadius, 0.0f, 0.0f, 0.0f, nullptr, nullptr);
}

Result CPhysics_Actor::AddMesh(const CMath_Vector3& vPosition, STriangleMesh* lpMesh)
{
    return InsertShape(Shape_Mesh, vPosition, 0.0f, 0.0f, 0.0f, 0.0f, lpMesh, nullptr);
}

// The actor owns the mesh loaded here and frees it in ReleaseConvexMeshes, unlike AddMesh, which
// borrows a shared triangle mesh. A missing system, SDK or path ends in the same error as a file
// that gives no mesh.
Result CPhysics_Actor::AddConvexMesh(const CMath_Vector3& vPosition, wchar_t* lpPath)
{
    NxPhysicsSDK* lpSdk = lpPhysicsSystem ? lpPhysicsSystem->GetPhysicsSDK() : nullptr;
    NxConvexMesh* lpMesh = nullptr;
    if (lpSdk && lpPath)
    {
        UserStream kStream(lpPath, true);
        lpMesh = lpSdk->createConvexMesh(kStream);
    }
    if (!lpMesh)
    {
        PhysicsLog(Log_Error, L"lpConvexMesh = NULL (%d)", 505);
        return Res_Error;
    }
    if (InsertShape(Shape_Convex, vPosition, 0.0f, 0.0f, 0.0f, 0.0f, nullptr, lpMesh) != Res_Ok)
    {
        // No record holds the mesh when the insert failed, so it has to be released here or it
        // would leak. lpSdk cannot be null at this point because it created the mesh.
        lpSdk->releaseConvexMesh(*lpMesh);
        return Res_Error;
    }
    return Res_Ok;
}

CPhysics_Actor::CPhysicsShape* CPhysics_Actor::GetShape(unsigned long dwIndex) { return aShapes.Get(dwIndex); }

unsigned long CPhysics_Actor::GetShapeType(unsigned long dwIndex) const
{
    const CPhysicsShape* lpShape = aShapes.Get(dwIndex);
    return lpShape ? lpShape->dwType : 0xFFFFFFFF;
}

CMath_Vector3 CPhysics_Actor::GetShapePosition(unsigned long dwIndex) const
{
    const CPhysicsShape* lpShape = aShapes.Get(dwIndex);
    return lpShape ? lpShape->vPosition : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

// Does not check the type: asked about a sphere of radius 2 it returns (2, 0, 0). Callers should
// look at GetShapeType first.
CMath_Vector3 CPhysics_Actor::GetBoxShapeDimensions(unsigned long dwIndex) const
{
    const CPhysicsShape* lpShape = aShapes.Get(dwIndex);
    return lpShape ? CMath_Vector3(lpShape->fParam[0], lpShape->fParam[1], lpShape->fParam[2])
                   : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

CMath_Vector3 CPhysics_Actor::GetCapsuleShapeDimensions(unsigned long dwIndex) const
{
    const CPhysicsShape* lpShape = aShapes.Get(dwIndex);
    return lpShape ? CMath_Vector3(lpShape->fParam[0], lpShape->fParam[1], 0.0f) : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

// One descriptor for a shape of the list, or null when the shape is skipped.
static NxShapeDesc* DescribeShape(CPhysics_System* lpSystem, const CPhysics_Actor::CPhysicsShape& kShape,
                                  SMeshDescs& kMeshes)
{
    // The descriptor returned belongs to the system's pools or to kMeshes, not to the caller, so
    // both must stay untouched until the scene has created the actor. An unknown type leaves
    // lpDesc null and is skipped.
    const float* f = kShape.fParam;
    NxVec3 t(kShape.vPosition.x, kShape.vPosition.y, kShape.vPosition.z);
    NxShapeDesc* lpDesc = nullptr;
    switch (kShape.dwType)
    {
        case CPhysics_Actor::Shape_Plane: {
            NxPlaneShapeDesc* d = lpSystem->GetPlaneDesc();
            if (d)
                d->normal = NxVec3(f[0], f[1], f[2]), d->d = f[3];
            // Returns early, past the local position below: a plane is placed by its normal and
            // distance alone, and vPosition is ignored.
            return d;
        }
        case CPhysics_Actor::Shape_Box:
            if (NxBoxShapeDesc* d = lpSystem->GetBoxDesc())
                d->dimensions = NxVec3(f[0], f[1], f[2]), lpDesc = d;
            break;
        case CPhysics_Actor::Shape_Sphere:
            // Changes t before the shared assignment at the end: radius 2 at x = 5 gives a local x
            // of 4.
            if (NxSphereShapeDesc* d = lpSystem->GetSphereDesc())
                d->radius = f[0], t.x -= f[0] * 0.5f, lpDesc = d;
            break;
        case CPhysics_Actor::Shape_Capsule:
            if (NxCapsuleShapeDesc* d = lpSystem->GetCapsuleDesc())
                d->radius = f[0], d->height = f[1], lpDesc = d;
            break;
        case CPhysics_Actor::Shape_Mesh:
            // The cache entry can exist with a null mesh after a failed load, so both pointers are
            // tested.
            if (!kShape.lpTriangleMesh || !kShape.lpTriangleMesh->lpMesh)
                return nullptr;
            lpDesc = &kMeshes.kMesh[kMeshes.dwMeshes];
            kMeshes.kMesh[kMeshes.dwMeshes++].meshData = kShape.lpTriangleMesh->lpMesh;
            break;
        case CPhysics_Actor::Shape_Convex:
            PhysicsLog(Log_Normal, L"creating convex mesh");
            if (!kShape.lpConvexMesh)
            {
                PhysicsLog(Log_Error, L"line %d", 226);
                return nullptr;
            }
            PhysicsLog(Log_Normal, L"pushing convex mesh");
            lpDesc = &kMeshes.kConvex[kMeshes.dwConvexes];
            kMeshes.kConvex[kMeshes.dwConvexes++].meshData = kShape.lpConvexMesh;
            break;
    }
    if (lpDesc)
        lpDesc->localPose.t = t;
    return lpDesc;
}

Result CPhysics_Actor::Create(int bIsStatic)
{
    // Runs before the checks, so every failure below leaves the object without a scene actor. It
    // also clears the user data, which callers have to set again after each Create or Enable.
    Destroy();
    if (!aShapes.GetNumItems() || !lpPhysicsSystem || !lpPhysicsSystem->GetScene())
        return Res_Error;
    if (aShapes.GetNumItems() > NxActorDesc::MaxShapes)
    {
        PhysicsLog(Log_Error, L"Physics: an actor takes at most %d shapes, not %lu", NxActorDesc::MaxShapes,
                   aShapes.GetNumItems());
        return Res_Error;
    }
    // Has to come before the first DescribeShape call, which draws descriptors from the system's
    // pools.
    lpPhysicsSystem->ClearHelpers();
    SMeshDescs* lpMeshes = new SMeshDescs;
    NxActorDesc kDesc;
    for (unsigned long i = 0; i < aShapes.GetNumItems() && i < NxActorDesc::MaxShapes; ++i)
    {
        NxShapeDesc* lpDesc = DescribeShape(lpPhysicsSystem, *aShapes[i], *lpMeshes);
        // A shape that cannot be described is left out and the rest still form the actor. Two
        // shapes of which one has no mesh give an actor with one shape.
        if (!lpDesc)
            continue;
        lpDesc->userData = this;
        // The controller hit report reads this group to tell static geometry from actors it may
        // push.
        lpDesc->group = bIsStatic ? PhysicsGroup_Static : PhysicsGroup_Dynamic;
        kDesc.pushShape(lpDesc);
    }
    NxMat34& m = kDesc.globalPose;
    // The axes go in as columns, and GetMatrix reads them back the same way.
    m.M.setColumn(0, NxVec3(vsPose.kRight.x, vsPose.kRight.y, vsPose.kRight.z));
    m.M.setColumn(1, NxVec3(vsPose.kUp.x, vsPose.kUp.y, vsPose.kUp.z));
    m.M.setColumn(2, NxVec3(vsPose.kFront.x, vsPose.kFront.y, vsPose.kFront.z));
    m.t = NxVec3(vsPose.kPosition.x, vsPose.kPosition.y, vsPose.kPosition.z);
    kDesc.userData = this;
    NxBodyDesc kBody;
    kBody.angularDamping = 0.5f;
    if (!bIsStatic)
    {
        // The SDK makes an actor dynamic when it has a body description and static when the
        // pointer is null. No mass is set, so the SDK works it out from density and shape volume:
        // a box of half sizes 1, 1, 1 has volume 8 and weighs 8.
        kDesc.body = &kBody;
        kDesc.density = 1.0f;
    }
    else
        kDesc.density = 10.0f;
    // With every shape skipped the scene is not asked at all, and Create reports an error.
    lpActor = kDesc.numShapes ? lpPhysicsSystem->GetScene()->createActor(kDesc) : nullptr;
    // Safe to free only after createActor, since kDesc holds pointers into this block.
    delete lpMeshes;
    // Stored even when the scene refused the actor, so a later Enable tries the same kind again.
    // The early returns above leave the old value.
    bStatic = bIsStatic;
    if (!lpActor)
        return Res_Error;
    lpActor->setUserData(this);
    return Res_Ok;
}

// Can be called repeatedly, with or without an actor. The shape records and the pose stay, which
// is what lets Enable rebuild.
Result CPhysics_Actor::Destroy()
{
    if (lpActor && lpPhysicsSystem && lpPhysicsSystem->GetScene())
        lpPhysicsSystem->GetScene()->releaseActor(*lpActor);
    lpActor = nullptr;
    lpUserData = nullptr;
    return Res_Ok;
}

Result CPhysics_Actor::Enable()
{
    // The new actor starts at the stored creation pose, not where the old one had moved to.
    Create(bStatic);
    if (lpActor && lpActor->isDynamic())
    {
        lpActor->setLinearVelocity(NxVec3(0, 0, 0));
        lpActor->setAngularVelocity(NxVec3(0, 0, 0));
    }
    return Res_Ok;
}

Result CPhysics_Actor::Disable()
{
    if (!lpActor)
        return Res_Error;
    return Destroy();
}

// Nulls each pointer after the release, so a second call finds nothing to free. Triangle meshes
// are left alone because other actors may share them.
Result CPhysics_Actor::ReleaseConvexMeshes()
{
    NxPhysicsSDK* lpSdk = lpPhysicsSystem ? lpPhysicsSystem->GetPhysicsSDK() : nullptr;
    for (unsigned long i = 0; i < aShapes.GetNumItems(); ++i)
        if (aShapes[i]->lpConvexMesh)
        {
            if (lpSdk)
                lpSdk->releaseConvexMesh(*aShapes[i]->lpConvexMesh);
            aShapes[i]->lpConvexMesh = nullptr;
        }
    return Res_Ok;
}

Result CPhysics_Actor::ClearAllShapes()
{
    // Must precede DeleteAll, which drops the pointers needed for the release.
    ReleaseConvexMeshes();
    aShapes.DeleteAll();
    return Res_Ok;
}

Result CPhysics_Actor::DisableGravity()
{
    if (!lpActor)
        return Res_Error;
    lpActor->raiseBodyFlag(NX_BF_DISABLE_GRAVITY);
    return Res_Ok;
}

Result CPhysics_Actor::SetLinearVelocity(CMath_Vector3 v)
{
    v = CMath_Vector3(Finite(v.x), Finite(v.y), Finite(v.z));
    if (!lpActor)
        return Res_Error;
    lpActor->setLinearVelocity(NxVec3(v.x, v.y, v.z));
    return Res_Ok;
}

Result CPhysics_Actor::GetMatrix(CMath_Matrix4x4& kOut)
{
    if (!lpActor)
        return Res_Error;
    NxMat34 m = lpActor->getGlobalPose();
    // The SDK keeps the axes in columns, while the result has them in rows with the position in
    // the last row, so the indices are swapped: the first row is column 0, the right axis.
    kOut = CMath_Matrix4x4(m.M.m[0][0], m.M.m[1][0], m.M.m[2][0], 0.0f, m.M.m[0][1], m.M.m[1][1], m.M.m[2][1], 0.0f,
                           m.M.m[0][2], m.M.m[1][2], m.M.m[2][2], 0.0f, m.t.x, m.t.y, m.t.z, 1.0f);
    return Res_Ok;
}

Result CPhysics_Actor::GetVS(CMath_VectorSpace& kOut)
{
    CMath_Matrix4x4 m;
    if (GetMatrix(m) != Res_Ok)
        return Res_Error;
    // Elements 12 to 14 are the last row of the matrix, where GetMatrix puts the position.
    kOut = CMath_VectorSpace(m, CMath_Vector3(m.f[12], m.f[13], m.f[14]));
    return Res_Ok;
}

CMath_Vector3 CPhysics_Actor::GetActorGlobalPosition()
{
    if (!lpActor)
        return CMath_Vector3(0.0f, 0.0f, 0.0f);
    NxVec3 p = lpActor->getGlobalPosition();
    return CMath_Vector3(p.x, p.y, p.z);
}

// Without a scene actor this answers with the kind last asked for, which is dynamic before the
// first Create.
int CPhysics_Actor::IsStatic() const { return lpActor ? (lpActor->isDynamic() ? 0 : 1) : bStatic; }

int CPhysics_Actor::Release()
{
    // Nothing is deleted here, so the pointer stays usable until the system purges. The count is
    // not clamped: a release at 0 returns -1.
    if (--nRefCount <= 0)
    {
        if (lpPhysicsSystem)
            lpPhysicsSystem->bPurgeActors = 1;
        bAlive = 0;
    }
    return nRefCount;
}

Result CPhysics_Actor::WriteInfo(wchar_t*, CFile_Saver* lpSaver, int)
{
    return PhysicsWriteHandleInfo(lpSaver, L"PhysicsHandle Info");
}

// [SECTION] Handles

void PhysicsHandle::Adopt(CPhysics_Actor* lpNew)
{
    // Takes no reference, so the caller has to count first. The actor keeps the address of this
    // handle, which means handles must be moved by copy and destruction, never as raw bytes.
    lpActor = lpNew;
    if (lpActor)
    {
        PhysicsHandle* lpSelf = this;
        if (PhysicsHandle** lpSlot = lpActor->aHandles.Add())
            *lpSlot = lpSelf;
    }
}

// The pointer must be null before the assignment, which compares it and may release what it points
// to.
PhysicsHandle::PhysicsHandle(const PhysicsHandle& kOther) : lpActor(nullptr) { *this = kOther; }

PhysicsHandle::~PhysicsHandle() { Destroy(); }

Result PhysicsHandle::Destroy()
{
    if (lpActor)
    {
        TArray<PhysicsHandle*>& kHandles = lpActor->aHandles;
        // Leaves the actor's list before dropping the reference. An address left behind would make
        // DetachHandles write into a handle that no longer exists.
        for (unsigned long i = 0; i < kHandles.GetNumItems(); ++i)
            if (*kHandles[i] == this)
            {
                kHandles.Delete(i);
                break;
            }
        lpActor->Release();
    }
    lpActor = nullptr;
    return Res_Ok;
}

PhysicsHandle& PhysicsHandle::operator=(const PhysicsHandle& kOther)
{
    // Covers two empty handles and two handles on one actor, where dropping and retaking the
    // reference could mark the actor dead in between.
    if (&kOther == this || kOther.lpActor == lpActor)
        return *this;
    CPhysics_Actor* lpNew = kOther.lpActor;
    Destroy();
    if (lpNew)
    {
        // Adopt does not count, so the reference is added here.
        lpNew->AddRef();
        Adopt(lpNew);
    }
    return *this;
}
