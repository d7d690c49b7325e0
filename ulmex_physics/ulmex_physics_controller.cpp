/*
 * Wraps a capsule character controller of the SDK. Create builds it from the stored position,
 * radius and height; after that Move drives it by a displacement and returns the collision flags,
 * while the position getters read the live controller. The stored velocity is only kept for
 * callers, as Move uses the one it is passed. Handles count references and register their
 * addresses; the last release marks the controller for the system to purge. The hit report pushes
 * dynamic actors that a controller walks into.
 */
#include "ulmex_physics_controller.h"
#include "core_system_log.h"
#include "ulmex_physics_log.h"
#include "ulmex_physics_system.h"

#include <cmath>
#include <cstdint>

namespace
{
float Finite(float f) { return std::isfinite(f) ? f : 0.0f; }
// Works per component, so one bad value does not discard the other two.
CMath_Vector3 Finite(const CMath_Vector3& v) { return CMath_Vector3(Finite(v.x), Finite(v.y), Finite(v.z)); }
} // namespace

CPhysics_Controller::CPhysics_Controller()
    : lpPhysicsSystem(nullptr), vPosition(0.0f, 0.0f, 0.0f), vVelocity(0.0f, 0.0f, 0.0f), fRadius(0.0f), fHeight(0.0f),
      lpController(nullptr), nRefCount(0), bAlive(0), lpUserData(nullptr)
{
}

// Releases the SDK controller while the system pointer is still there, then empties the remaining
// handles so that their destructors do not reach a freed object.
CPhysics_Controller::~CPhysics_Controller()
{
    Destroy();
    DetachHandles();
}

void CPhysics_Controller::DetachHandles()
{
    for (unsigned long i = 0; i < aHandles.GetNumItems(); ++i)
        (*aHandles[i])->lpController = nullptr;
    aHandles.DeleteAll();
}

// Also clears the user data, and Create starts with this call, so user data has to be set after
// Create.
Result CPhysics_Controller::Destroy()
{
    if (lpController && lpPhysicsSystem && lpPhysicsSystem->GetControllerManager())
        lpPhysicsSystem->GetControllerManager()->releaseController(*lpController);
    lpController = nullptr;
    lpUserData = nullptr;
    return Res_Ok;
}

Result CPhysics_Controller::Create(NxUserControllerHitReport* lpReport)
{
    Destroy();
    NxControllerManager* lpManager = lpPhysicsSystem ? lpPhysicsSystem->GetControllerManager() : nullptr;
    if (lpManager && lpPhysicsSystem->GetScene())
    {
        NxCapsuleControllerDesc kDesc;
        kDesc.position = NxExtendedVec3(vPosition.x, vPosition.y, vPosition.z);
        kDesc.upDirection = NX_Y;
        // The SDK wants the cosine of the steepest walkable slope, here 45 degrees or about 0.707.
        // A 30 degree slope has an upward normal part of 0.866 and can be walked; one of 60
        // degrees has 0.5 and cannot.
        kDesc.slopeLimit = std::cos(3.14159265f / 4.0f);
        kDesc.skinWidth = 0.02f;
        // Height of a ledge the capsule may step onto without a jump, in world units. The
        // constrained climbing mode below keeps the capsule's rounded bottom from lifting it over
        // higher ones.
        kDesc.stepOffset = 0.5f;
        kDesc.callback = lpReport;
        kDesc.interactionFlag = 0;
        kDesc.userData = this;
        kDesc.radius = fRadius;
        kDesc.height = fHeight;
        kDesc.climbingMode = CLIMB_CONSTRAINED;
        lpController = lpManager->createController(lpPhysicsSystem->GetScene(), kDesc);
    }
    if (!lpController || !lpController->getActor())
    {
        // The cast keeps the low 32 bits of the pointer, since %x takes an unsigned int. It prints
        // 0x0 when no controller was made.
        PhysicsLog(Log_Error, L"failed to create controller 0x%x",
                   static_cast<unsigned>(reinterpret_cast<uintptr_t>(lpController)));
        return Res_Error;
    }
    return Res_Ok;
}

unsigned long CPhysics_Controller::Move(CMath_Vector3 vVelocityNow, float fStep, unsigned long dwActiveGroups,
                                        float fExtraY)
{
    CMath_Vector3 d = vVelocityNow * fStep;
    // fExtraY is a distance and is not scaled by the step. Velocity (2, 0, 0), step 0.016 and
    // extra -0.1 give a displacement of (0.032, -0.1, 0).
    if (fExtraY != 0.0f)
        d.y += fExtraY;
    // Filters after the sum, so an overflow in the product is caught too. A bad fExtraY cancels
    // the whole vertical move.
    d = Finite(d);
    if (!lpController)
        return 0;
    NxU32 dwFlags = 0;
    // The groups are a bit mask: PhysicsGroups_ControllerMask is 2 + 4 = 6, static and dynamic.
    // The SDK stops once the remaining travel is below 0.0001, and a sharpness of 1 turns position
    // smoothing off.
    lpController->move(NxVec3(d.x, d.y, d.z), static_cast<NxU32>(dwActiveGroups), 0.0001f, dwFlags, 1.0f, nullptr);
    return dwFlags;
}

// Places the controller directly, without sweeping for obstacles. vPosition is not updated, and
// that is where the next Create starts.
Result CPhysics_Controller::SetPosition(const CMath_Vector3& p)
{
    if (!lpController)
        return Res_Error;
    return lpController->setPosition(NxExtendedVec3(p.x, p.y, p.z)) ? Res_Ok : Res_Error;
}

CMath_Vector3 CPhysics_Controller::GetPosition() const
{
    if (!lpController)
        return CMath_Vector3(0.0f, 0.0f, 0.0f);
    // The SDK position has double precision and is narrowed to float here.
    const NxExtendedVec3& p = lpController->getFilteredPosition();
    return CMath_Vector3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

Result CPhysics_Controller::GetVS(CMath_VectorSpace& kOut) const
{
    if (!lpController)
        return Res_Error;
    // The controller has no rotation of its own, so only the position is filled in after the
    // reset.
    kOut.Reset();
    kOut.kPosition = GetPosition();
    return Res_Ok;
}

Result CPhysics_Controller::GetMatrix(CMath_Matrix4x4& kOut) const
{
    if (!lpController)
        return Res_Error;
    CMath_Vector3 p = GetPosition();
    kOut = CMath_Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1);
    return Res_Ok;
}

Result CPhysics_Controller::SetLinearVelocity(CMath_Vector3 v)
{
    vVelocity = Finite(v);
    return Res_Ok;
}

Result CPhysics_Controller::AddLinearVelocity(CMath_Vector3 v)
{
    // Filters the sum as well: 3e38 + 3e38 overflows a float, and that component restarts at 0
    // instead of staying infinite.
    vVelocity = Finite(vVelocity + v);
    return Res_Ok;
}

Result CPhysics_Controller::ResetVelocity()
{
    vVelocity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    return Res_Ok;
}

int CPhysics_Controller::Release()
{
    // Only marks the controller; the system deletes it when it purges.
    if (--nRefCount <= 0)
    {
        if (lpPhysicsSystem)
            lpPhysicsSystem->bPurgeControllers = 1;
        bAlive = 0;
    }
    return nRefCount;
}

Result CPhysics_Controller::WriteInfo(wchar_t*, CFile_Saver* lpSaver, int)
{
    return PhysicsWriteHandleInfo(lpSaver, L"PhysicsConrollerHandle Info");
}

// [SECTION] Handles

void PhysicsControllerHandle::Adopt(CPhysics_Controller* lpNew)
{
    // Does not count. The controller remembers this handle's address, to empty it when the
    // controller is deleted first.
    lpController = lpNew;
    if (lpController)
    {
        PhysicsControllerHandle* lpSelf = this;
        if (PhysicsControllerHandle** lpSlot = lpController->aHandles.Add())
            *lpSlot = lpSelf;
    }
}

PhysicsControllerHandle::PhysicsControllerHandle(const PhysicsControllerHandle& kOther) : lpController(nullptr)
{
    *this = kOther;
}

PhysicsControllerHandle::~PhysicsControllerHandle() { Destroy(); }

Result PhysicsControllerHandle::Destroy()
{
    if (lpController)
    {
        // Unregisters before the release, so the controller never keeps the address of a destroyed
        // handle.
        TArray<PhysicsControllerHandle*>& kHandles = lpController->aHandles;
        for (unsigned long i = 0; i < kHandles.GetNumItems(); ++i)
            if (*kHandles[i] == this)
            {
                kHandles.Delete(i);
                break;
            }
        lpController->Release();
    }
    lpController = nullptr;
    return Res_Ok;
}

PhysicsControllerHandle& PhysicsControllerHandle::operator=(const PhysicsControllerHandle& kOther)
{
    // The same controller on both sides needs no change of count, and skipping it avoids a brief
    // drop to zero.
    if (&kOther == this || kOther.lpController == lpController)
        return *this;
    CPhysics_Controller* lpNew = kOther.lpController;
    Destroy();
    if (lpNew)
    {
        lpNew->AddRef();
        Adopt(lpNew);
    }
    return *this;
}

// [SECTION] Hit report

NxControllerAction CControllerHitReport::onShapeHit(const NxControllerShapeHit& kHit)
{
    // Static shapes and terrain cannot be pushed. The group was set when the actor was created.
    if (!kHit.shape || kHit.shape->getType() == NX_SHAPE_HEIGHTFIELD || kHit.shape->getGroup() == PhysicsGroup_Static)
        return NX_ACTION_NONE;
    NxActor& kActor = kHit.shape->getActor();
    // Only purely horizontal moves push, so standing on a body or landing on it adds no impulse
    // here.
    if (!kActor.isDynamic() || kHit.dir.y != 0.0f)
        return NX_ACTION_NONE;
    // Scaling by mass makes the speed gained independent of it: mass 10 and length 0.05 give an
    // impulse of 0.5, which is a speed change of 0.05.
    float fCoefficient = kActor.getMass() * kHit.length;
    NxVec3 kImpulse(kHit.dir.x * fCoefficient, kHit.dir.y * fCoefficient, kHit.dir.z * fCoefficient);
    // Applied at the actor's origin, so a body whose centre of mass lies elsewhere may also start
    // to turn. The last argument wakes a sleeping body.
    kActor.addForceAtLocalPos(kImpulse, NxVec3(0, 0, 0), NX_IMPULSE, true);
    return NX_ACTION_NONE;
}

NxControllerAction CControllerHitReport::onControllerHit(const NxControllersHit&) { return NX_ACTION_NONE; }
