// Rigid actors: a list of collision shapes turned into one layer actor by
// Create, static or dynamic, shared through counting handles and deleted by
// the system at the next step after the last handle let go.
//
// Shapes are in the actor's space: boxes take half sizes, capsules a radius
// and the distance between their cap centres along y; a sphere sits half a
// radius towards -x of its given position. Dynamic actors weigh their
// shapes' volume (density 1).
#pragma once

#include "core_math_vector.h"
#include "core_math_vectorspace.h"
#include "core_templates.h"
#include "ulmex_physics_api.h"

class CFile_Saver;
class NxActor;
class NxConvexMesh;
class NxTriangleMesh;
class PhysicsHandle;

// A cooked triangle mesh loaded once per file and shared by the actors that
// use it; lpMesh is null when the file was missing or refused.
struct ULMEX_PHYSICS_API STriangleMesh
{
    wchar_t szName[2048];
    NxTriangleMesh* lpMesh;
};

// Collision data passed between callers; the system neither fills nor reads
// it.
struct ULMEX_PHYSICS_API SPhysicsCollisionData
{
    SPhysicsCollisionData();
    unsigned long dwValue;
    CMath_Vector3 vPoint;
    CMath_Vector3 vNormal;
    CMath_Vector3 vVelocity;
    unsigned long dwFlags;
};

class ULMEX_PHYSICS_API CPhysics_Actor
{
public:
    enum
    {
        Shape_Plane = 1,
        Shape_Box = 2,
        Shape_Sphere = 3,
        Shape_Capsule = 4,
        Shape_Mesh = 5,
        Shape_Convex = 6,
    };

    struct CPhysicsShape
    {
        unsigned long dwType;
        CMath_Vector3 vPosition;
        float fParam[4];
        STriangleMesh* lpTriangleMesh;
        NxConvexMesh* lpConvexMesh;
    };

    CPhysics_Actor();
    // Releases the layer actor and the convex meshes of the shapes, and
    // empties every handle that still points here.
    ~CPhysics_Actor();
    CPhysics_Actor(const CPhysics_Actor&) = delete;
    CPhysics_Actor& operator=(const CPhysics_Actor&) = delete;

    // Append a shape; Res_Error when the list cannot grow. Shapes count from
    // the next Create.
    Result AddBox(const CMath_Vector3& vPosition, float x, float y, float z);
    Result AddCapsule(const CMath_Vector3& vPosition, float fRadius, float fHeight);
    Result AddSphere(const CMath_Vector3& vPosition, float fRadius);
    Result AddMesh(const CMath_Vector3& vPosition, STriangleMesh* lpMesh);
    // Loads a cooked convex mesh; Res_Error (and a log line) when the file
    // gives no mesh.
    Result AddConvexMesh(const CMath_Vector3& vPosition, wchar_t* lpPath);

    // Builds the layer actor from the shapes (an earlier one is released).
    // Res_Error with no shapes or when the scene refuses the actor (then no
    // actor exists).
    Result Create(int bIsStatic);
    // Create(bStatic) again, a dynamic actor with zero velocities; Res_Ok.
    Result Enable();
    // Releases the layer actor, keeping the shapes; Res_Error without one.
    Result Disable();
    // Res_Error without a layer actor.
    Result DisableGravity();
    // Non-finite components become 0; Res_Error without a layer actor.
    Result SetLinearVelocity(CMath_Vector3 v);

    // The simulated pose; need a created actor.
    Result GetVS(CMath_VectorSpace& kOut);
    Result GetMatrix(CMath_Matrix4x4& kOut);
    // (0, 0, 0) when not created.
    CMath_Vector3 GetActorGlobalPosition();
    // The creation pose.
    CMath_Vector3 GetPosition() const { return vsPose.kPosition; }
    CMath_Vector3 GetRight() const { return vsPose.kRight; }
    CMath_Vector3 GetUp() const { return vsPose.kUp; }
    CMath_Vector3 GetFront() const { return vsPose.kFront; }
    Result SetVS() { return Res_Ok; }

    int IsCreated() const { return lpActor ? 1 : 0; }
    int IsStatic() const;
    unsigned long GetNumShapes() const { return aShapes.GetNumItems(); }
    // 0xFFFFFFFF / (0, 0, 0) out of range.
    unsigned long GetShapeType(unsigned long dwIndex) const;
    CMath_Vector3 GetShapePosition(unsigned long dwIndex) const;
    CMath_Vector3 GetBoxShapeDimensions(unsigned long dwIndex) const;
    CMath_Vector3 GetCapsuleShapeDimensions(unsigned long dwIndex) const;

    int AddRef() { return ++nRefCount; }
    // At 0 or below the actor is marked dead for the system's next step.
    int Release();
    int GetRefCount() const { return nRefCount; }
    void* GetUserData() const { return lpUserData; }
    Result SetUserData(void* lpData)
    {
        lpUserData = lpData;
        return Res_Ok;
    }
    int IsAlive() const { return bAlive; }
    NxActor* GetNxActor() const { return lpActor; }

    Result WriteInfo(wchar_t* lpText, CFile_Saver* lpSaver, int iFlags);

private:
    friend class CPhysics_System;
    friend class PhysicsHandle;

    CPhysicsShape* GetShape(unsigned long dwIndex);
    Result InsertShape(unsigned long dwType, const CMath_Vector3& vPosition, float a, float b, float c, float d,
                       STriangleMesh* lpMesh, NxConvexMesh* lpConvex);
    Result ClearAllShapes();
    Result Destroy();
    Result ReleaseConvexMeshes();
    void DetachHandles();

    CPhysics_System* lpPhysicsSystem;
    CMath_VectorSpace vsPose;
    int bStatic;
    NxActor* lpActor;
    TArray<CPhysicsShape> aShapes;
    int nRefCount;
    int bAlive;
    void* lpUserData;
    TArray<PhysicsHandle*> aHandles; // the handles that point here
};

// One counted reference to an actor. Copying and assignment add a
// reference, destruction and Destroy drop one. A handle whose actor the
// system deleted (CleanScene, Destroy) is empty.
class ULMEX_PHYSICS_API PhysicsHandle
{
public:
    PhysicsHandle() : lpActor(nullptr) {}
    PhysicsHandle(const PhysicsHandle& kOther);
    ~PhysicsHandle();
    PhysicsHandle& operator=(const PhysicsHandle& kOther);

    Result Destroy();
    int IsValid() const { return lpActor ? 1 : 0; }
    operator CPhysics_Actor*() const { return lpActor; }
    CPhysics_Actor* operator->() const { return lpActor; }

private:
    friend class CPhysics_System;
    friend class CPhysics_Actor;
    // Points at the actor without counting (the system's AddActor).
    void Adopt(CPhysics_Actor* lpNew);

    CPhysics_Actor* lpActor;
};
