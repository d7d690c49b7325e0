// Character controllers: an upright capsule moved by the system's step from
// the velocity its owner sets, and the library's hit report, which pushes
// dynamic actors that a controller walks into.
#pragma once

#include "core_math_vector.h"
#include "core_math_vectorspace.h"
#include "core_templates.h"
#include "physics_sdk.h"
#include "ulmex_physics_api.h"

class CFile_Saver;
class PhysicsControllerHandle;

class ULMEX_PHYSICS_API CPhysics_Controller
{
public:
    CPhysics_Controller();
    // Releases the layer controller and empties the handles that point here.
    ~CPhysics_Controller();
    CPhysics_Controller(const CPhysics_Controller&) = delete;
    CPhysics_Controller& operator=(const CPhysics_Controller&) = delete;

    // (Re)creates the layer controller at the creation position; Res_Error
    // (and a log line) when the layer refuses it, which leaves IsCreated 0.
    Result Create(NxUserControllerHitReport* lpReport);

    // Teleports; needs a created controller (Res_Error without one).
    Result SetPosition(const CMath_Vector3& p);
    // The current position; (0, 0, 0) without a layer controller.
    CMath_Vector3 GetPosition() const;
    Result GetVS(CMath_VectorSpace& kOut) const;
    Result GetMatrix(CMath_Matrix4x4& kOut) const;
    // The creation position and the velocity (units per second).
    CMath_Vector3 GetPos() const { return vPosition; }
    CMath_Vector3 GetLinearVelocity() const { return vVelocity; }

    // Non-finite components become 0.
    Result SetLinearVelocity(CMath_Vector3 v);
    Result AddLinearVelocity(CMath_Vector3 v);
    Result ResetVelocity();

    float GetRadius() const { return fRadius; }
    float GetHeight() const { return fHeight; }
    void* GetUserData() const { return lpUserData; }
    Result SetUserData(void* lpData)
    {
        lpUserData = lpData;
        return Res_Ok;
    }
    int IsCreated() const { return lpController ? 1 : 0; }
    int IsAlive() const { return bAlive; }
    NxController* GetNxController() const { return lpController; }

    int AddRef() { return ++nRefCount; }
    // At 0 or below the controller is marked dead for the system's next step.
    int Release();
    int GetRefCount() const { return nRefCount; }

    Result WriteInfo(wchar_t* lpText, CFile_Saver* lpSaver, int iFlags);

private:
    friend class CPhysics_System;
    friend class PhysicsControllerHandle;

    Result Destroy();
    // One step: displacement velocity x step (plus fExtraY), non-finite
    // components 0; answers the layer's collision flags.
    unsigned long Move(CMath_Vector3 vVelocity, float fStep, unsigned long dwActiveGroups, float fExtraY);
    void DetachHandles();

    CPhysics_System* lpPhysicsSystem;
    CMath_Vector3 vPosition;
    CMath_Vector3 vVelocity;
    float fRadius;
    float fHeight;
    NxController* lpController;
    int nRefCount;
    int bAlive;
    void* lpUserData;
    TArray<PhysicsControllerHandle*> aHandles;
};

// The twin of PhysicsHandle for controllers.
class ULMEX_PHYSICS_API PhysicsControllerHandle
{
public:
    PhysicsControllerHandle() : lpController(nullptr) {}
    PhysicsControllerHandle(const PhysicsControllerHandle& kOther);
    ~PhysicsControllerHandle();
    PhysicsControllerHandle& operator=(const PhysicsControllerHandle& kOther);

    Result Destroy();
    int IsValid() const { return lpController ? 1 : 0; }
    operator CPhysics_Controller*() const { return lpController; }
    CPhysics_Controller* operator->() const { return lpController; }

private:
    friend class CPhysics_System;
    friend class CPhysics_Controller;
    void Adopt(CPhysics_Controller* lpNew);

    CPhysics_Controller* lpController;
};

// Pushes dynamic actors met from the side: impulse = direction x mass x
// motion length at the actor's origin. Height fields, static shapes and
// contacts whose direction is not level (y != 0) are not pushed.
class ULMEX_PHYSICS_API CControllerHitReport : public NxUserControllerHitReport
{
public:
    NxControllerAction onShapeHit(const NxControllerShapeHit& kHit) override;
    NxControllerAction onControllerHit(const NxControllersHit& kHit) override;
};
