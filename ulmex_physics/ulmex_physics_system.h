// The physics world of a program: the layer's SDK object, one scene, the
// controller manager and the cooking library; every rigid actor, character
// controller and cached triangle mesh; the height-field terrain; ray casts
// and capsule sweeps against static geometry; the step that advances the
// scene and deletes what was released.
//
// Main thread only. Actors and controllers are deleted only at the end of a
// MoveTime after their last handle let go, or all at once by CleanScene
// (actors) and Destroy; handles that outlive them are emptied.
#pragma once

#include "core_math_vector.h"
#include "core_templates.h"
#include "physics_sdk.h"
#include "ulmex_physics_actor.h"
#include "ulmex_physics_api.h"
#include "ulmex_physics_controller.h"

class CFile_Saver;
class CGraphics_LineRenderer;

// Answers an assertion of the layer: continue, ignore or breakpoint.
typedef NxAssertResponse (*PFN_PhysicsAssertHandler)(const char* lpMessage, const char* lpFile, int iLine);

// Routes the layer's messages into the log with the "Physics: " prefix.
class ULMEX_PHYSICS_API CErrorStream : public NxUserOutputStream
{
public:
    void reportError(NxErrorCode eCode, const char* lpMessage, const char* lpFile, int iLine) override;
    // Logs, then asks the assertion handler (Physics_SetAssertHandler).
    NxAssertResponse reportAssertViolation(const char* lpMessage, const char* lpFile, int iLine) override;
    void print(const char* lpMessage) override;
};

// The handler asked by assertions. The default logs nothing more and
// answers ignore; Physics_AssertMessageBox asks the user with a message box
// (for programs that want it; tests and headless runs never do). Null puts
// the default back.
ULMEX_PHYSICS_API void Physics_SetAssertHandler(PFN_PhysicsAssertHandler lpHandler);
ULMEX_PHYSICS_API NxAssertResponse Physics_AssertMessageBox(const char* lpMessage, const char* lpFile, int iLine);
// The layer's failure hooks (tests make creation steps fail through them).
ULMEX_PHYSICS_API NxFailHooks& Physics_GetFailHooks();
// The layer's cooking library for the SDK version (null for another version
// or when the hooks make it fail), for plug-ins that cook without linking the layer.
ULMEX_PHYSICS_API NxCookingInterface* Physics_GetCookingLib(NxU32 dwVersion);
// The application identifier given to the layer: by default the line
// "applicationid: <text>" of config\physics.txt (empty when there is none).
// A text set here is used instead; null goes back to the file.
ULMEX_PHYSICS_API void Physics_SetApplicationId(const char* lpIdentifier);

class ULMEX_PHYSICS_API CPhysics_System
{
public:
    CPhysics_System();
    ~CPhysics_System();
    CPhysics_System(const CPhysics_System&) = delete;
    CPhysics_System& operator=(const CPhysics_System&) = delete;

    // Destroy, then builds the world with the gravity. Res_Error (with a log
    // line naming the step) when a step fails; what was made stays until
    // the next Destroy.
    Result Create(CMath_Vector3 vGravity);
    // Tears everything down; Res_Ok.
    Result Destroy();

    // Advances the scene by fStep, then moves the controllers (when
    // bMoveControllers is 1), then deletes released actors and controllers.
    // Res_Error without a scene (nothing is purged).
    Result MoveTime(float fStep, int iUnused, int bMoveControllers);

    // Appends an actor with the pose (count 1, alive) and points the handle
    // at it; whatever the handle held is released first. No layer object is
    // made yet. Res_Error when the list cannot grow.
    Result AddActor(PhysicsHandle& kHandle, CMath_Vector3 vPosition);
    Result AddActor(PhysicsHandle& kHandle, CMath_Vector3 vPosition, CMath_Vector3 vRight, CMath_Vector3 vUp,
                    CMath_Vector3 vFront);
    unsigned long GetNumActors() const { return aActors.GetNumItems(); }
    CPhysics_Actor* GetActor(unsigned long dwIndex) const { return aActors.Get(dwIndex); }

    // Appends a controller (count 1, alive) and creates it; the handle is
    // set either way. Res_Error when the list cannot grow or the layer
    // refused the controller (IsCreated 0, the controller stays).
    Result AddController(PhysicsControllerHandle& kHandle, CMath_Vector3 vPosition, float fRadius, float fHeight,
                         NxUserControllerHitReport* lpReport);
    unsigned long GetNumControllers() const { return aControllers.GetNumItems(); }
    // The index is not tested.
    CPhysics_Controller* GetController(unsigned long dwIndex) const { return aControllers[dwIndex]; }

    Result RemoveActor()
    {
        bPurgeActors = 1;
        return Res_Ok;
    }
    Result RemoveController()
    {
        bPurgeControllers = 1;
        return Res_Ok;
    }
    // Deletes every actor, referenced or not; their handles become empty.
    Result CleanScene();
    Result ClearHelpers();

    // The cached mesh of a cooked file, loaded on first use (exact path, case
    // counts); its lpMesh is null when the file gave no mesh. Null without
    // an SDK or when the cache cannot grow.
    STriangleMesh* CreateTriangleMesh(const wchar_t* lpPath);

    // Replaces the terrain: grid point (row r, column c) at position + (r x
    // size.x / (rows - 1), sample x size.y / 32768, c x size.z / (columns -
    // 1)), rows along x; the matrix is (column, row). Res_Error for fewer
    // than 2 x 2 samples, no scene, or a refused height field or actor.
    Result CreateTerrain(const CMath_Vector3& vPosition, CMath_Vector3 vSize, TMatrix<unsigned short>* lpHeights);
    Result DestroyTerrain();
    int IsTerrainCreated() const { return lpTerrainActor ? 1 : 0; }

    // Distance to the closest static shape along the ray, up to fMaxDistance;
    // -1 on a miss or for a direction whose squared length is outside
    // [0.9, 1.1]; 0 without a scene.
    float Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, float fMaxDistance);
    // Sweeps the capsule from vBase to vBase + (0, fHeight, 0) along vMotion
    // against static shapes: 1 with the impact point in vHitPoint; 0 on a
    // miss with vBase + vMotion there; 0 without a scene (untouched).
    Result SweepCapsule(const CMath_Vector3& vBase, float fHeight, float fRadius, const CMath_Vector3& vMotion,
                        CMath_Vector3& vHitPoint);

    // The scene's debug lines into the line renderer.
    Result Render(CGraphics_LineRenderer* lpLines);

    Result CreateGroundPlane(PhysicsHandle& kHandle);
    Result CreateCube(PhysicsHandle& kHandle, const CMath_Vector3& vPosition, float fSize,
                      const CMath_Vector3* lpVelocity, int bIsStatic);
    Result CreateCapsule(PhysicsHandle& kHandle, const CMath_Vector3& vPosition, float fRadius, float fHeight,
                         const CMath_Vector3* lpVelocity, int bIsStatic);

    Result WriteInfo(wchar_t* lpText, CFile_Saver* lpSaver, int iFlags);

    NxPhysicsSDK* GetPhysicsSDK() const { return lpPhysicsSDK; }
    NxScene* GetScene() const { return lpScene; }
    NxControllerManager* GetControllerManager() const { return lpControllerManager; }
    NxCookingInterface* GetCooking() const { return lpCooking; }
    CControllerHitReport* GetControllerHitReportClass() const { return lpControllerHitReport; }

    // Scratch descriptor pools used by actor creation: each call appends one
    // at its defaults.
    NxPlaneShapeDesc* GetPlaneDesc() { return lpPlaneDescs->Add(); }
    NxBoxShapeDesc* GetBoxDesc() { return lpBoxDescs->Add(); }
    NxSphereShapeDesc* GetSphereDesc() { return lpSphereDescs->Add(); }
    NxCapsuleShapeDesc* GetCapsuleDesc() { return lpCapsuleDescs->Add(); }

    // Fills a cloth mesh with a regular grid of points spacing apart; the
    // arrays come from the C heap (free). Res_Error when memory ran out.
    Result _CookClothMesh(NxClothMeshDesc& kDesc, float fWidth, float fDepth, float fSpacing);

private:
    friend class CPhysics_Actor;
    friend class CPhysics_Controller;
    friend class PhysicsHandle;
    friend class PhysicsControllerHandle;

    Result CreateSdk();
    Result CreateSceneAndManager(CMath_Vector3 vGravity);
    void PurgeActors();
    void PurgeControllers();
    NxHeightField* MakeHeightField(TMatrix<unsigned short>* lpHeights);

    NxPhysicsSDK* lpPhysicsSDK;
    NxControllerManager* lpControllerManager;
    NxUserAllocatorDefault* lpAllocator;
    NxCookingInterface* lpCooking;
    CErrorStream* lpErrorStream;
    NxScene* lpScene;
    CControllerHitReport* lpControllerHitReport;
    NxActor* lpTerrainActor;
    int bPurgeActors;
    int bPurgeControllers;
    TPArray<NxPlaneShapeDesc>* lpPlaneDescs;
    TPArray<NxBoxShapeDesc>* lpBoxDescs;
    TPArray<NxSphereShapeDesc>* lpSphereDescs;
    TPArray<NxCapsuleShapeDesc>* lpCapsuleDescs;
    TPArray<CPhysics_Actor> aActors;
    TPArray<CPhysics_Controller> aControllers;
    TPArray<STriangleMesh> aTriangleMeshes;
};
