/*
 * Runs the physics SDK for the program. Create builds the allocator, SDK, cooking library, scene
 * and controller manager in that order, and Destroy takes them down again. Actors and controllers
 * live in the system's arrays while callers reach them through handles; MoveTime steps the scene,
 * moves the controllers if asked and deletes entries that are no longer alive. Terrain, ray and
 * sweep calls go straight to the scene, so they need a successful Create first. SDK errors and
 * assertions come back through CErrorStream to the log, and assertions go on to the installed
 * handler.
 */
#include "ulmex_physics_system.h"
#include "core_file_parser.h"
#include "core_graphics_linerenderer.h"
#include "core_system_log.h"
#include "core_system_memory.h"
#include "ulmex_physics_log.h"
#include "ulmex_physics_stream.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// [SECTION] Settings and the error stream

namespace
{
// Null means IgnoreAssert; looked up at each violation, so a change takes effect at once.
PFN_PhysicsAssertHandler gfnAssertHandler = nullptr;
bool gbApplicationIdSet = false;
char gszApplicationId[64] = "";

NxAssertResponse IgnoreAssert(const char*, const char*, int) { return NX_AR_IGNORE; }

// The identifier line of the library's settings file, or "".
void ReadApplicationId(char* lpOut, size_t dwSize)
{
    // Terminated first, so a missing file or a file without the key gives an empty string.
    lpOut[0] = 0;
    // The flag decides, not the text: an identifier set to "" still keeps the settings file from
    // being read.
    if (gbApplicationIdSet)
    {
        strncpy(lpOut, gszApplicationId, dwSize - 1);
        // strncpy writes no terminator when the source fills the count, hence this one.
        lpOut[dwSize - 1] = 0;
        return;
    }
    CFile_Parser kParser;
    if (kParser.Load(L"config\\physics.txt", 1) != Res_Ok)
    {
        PhysicsLog(Log_Warning, L"Physics: no config\\physics.txt, the application identifier is empty");
        return;
    }
    wchar_t szLine[Parser_LineSize];
    const wchar_t* lpKey = L"applicationid:";
    size_t dwKey = wcslen(lpKey);
    while (kParser.GetLine(szLine, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* p = szLine;
        while (*p == L' ' || *p == L'\t')
            ++p;
        // The key must come first on its line after blanks, in exactly this case; other lines are
        // passed over.
        if (wcsncmp(p, lpKey, dwKey))
            continue;
        p += dwKey;
        while (*p == L' ' || *p == L'\t')
            ++p;
        size_t n = 0;
        // Stops at the first space or line end. The n + 1 test keeps a byte for the terminator, so
        // a 64-byte buffer takes at most 63 characters; characters outside ASCII become '?'.
        for (; p[n] && p[n] != L'\r' && p[n] != L'\n' && p[n] != L' ' && n + 1 < dwSize; ++n)
            lpOut[n] = p[n] < 128 ? static_cast<char>(p[n]) : '?';
        lpOut[n] = 0;
        return;
    }
}

const wchar_t* CreationErrorName(int iCode)
{
    // Indexed by the error code, so the order has to follow the values of NxSDKCreateError.
    static const wchar_t* kNames[] = {L"NXCE_NO_ERROR",           L"NXCE_PHYSX_NOT_FOUND",  L"NXCE_WRONG_VERSION",
                                      L"NXCE_DESCRIPTOR_INVALID", L"NXCE_CONNECTION_ERROR", L"NXCE_RESET_ERROR",
                                      L"NXCE_IN_USE_ERROR"};
    return iCode >= 0 && iCode <= 6 ? kNames[iCode] : L"Unknown error";
}
} // namespace

void Physics_SetAssertHandler(PFN_PhysicsAssertHandler lpHandler) { gfnAssertHandler = lpHandler; }

NxAssertResponse Physics_AssertMessageBox(const char* lpMessage, const char*, int)
{
    int iAnswer =
        MessageBoxA(nullptr, lpMessage, "Physics: AssertViolation, see log for details.", MB_ABORTRETRYIGNORE);
    if (iAnswer == IDRETRY)
        return NX_AR_CONTINUE;
    if (iAnswer == IDIGNORE)
        return NX_AR_IGNORE;
    // Reached for Abort, and also for the 0 that MessageBoxA gives when it cannot show the box.
    return NX_AR_BREAKPOINT;
}

NxFailHooks& Physics_GetFailHooks() { return NxGetFailHooks(); }

NxCookingInterface* Physics_GetCookingLib(NxU32 dwVersion) { return NxGetCookingLib(dwVersion); }

void Physics_SetApplicationId(const char* lpIdentifier)
{
    // Null withdraws an earlier identifier, so ReadApplicationId goes back to the settings file.
    // The value is read only while CreateSdk runs; a later change waits for the next Create. Text
    // beyond 63 characters is cut.
    gbApplicationIdSet = lpIdentifier != nullptr;
    gszApplicationId[0] = 0;
    if (lpIdentifier)
    {
        strncpy(gszApplicationId, lpIdentifier, sizeof(gszApplicationId) - 1);
        gszApplicationId[sizeof(gszApplicationId) - 1] = 0;
    }
}

void CErrorStream::reportError(NxErrorCode eCode, const char* lpMessage, const char* lpFile, int iLine)
{
    PhysicsLog(Log_Error, L"Physics: %S (%d):", lpFile ? lpFile : "", iLine);
    // Switched on as an int, so codes without a case of their own still reach the default line.
    // Information and warnings are logged at error level too.
    switch (static_cast<int>(eCode))
    {
        case NXE_INVALID_PARAMETER: PhysicsLog(Log_Error, L"Physics: invalid parameter"); break;
        case NXE_INVALID_OPERATION: PhysicsLog(Log_Error, L"Physics: invalid operation"); break;
        case NXE_OUT_OF_MEMORY: PhysicsLog(Log_Error, L"Physics: out of memory"); break;
        case NXE_DB_INFO: PhysicsLog(Log_Error, L"Physics: info"); break;
        case NXE_DB_WARNING: PhysicsLog(Log_Error, L"Physics: warning"); break;
        default: PhysicsLog(Log_Error, L"Physics: unknown error"); break;
    }
    PhysicsLog(Log_Error, L"Physics: %S", lpMessage ? lpMessage : "");
}

NxAssertResponse CErrorStream::reportAssertViolation(const char* lpMessage, const char* lpFile, int iLine)
{
    PhysicsLog(Log_Error, L"Physics: access violation : %S (%S line %d)", lpMessage ? lpMessage : "",
               lpFile ? lpFile : "", iLine);
    PFN_PhysicsAssertHandler lpHandler = gfnAssertHandler ? gfnAssertHandler : IgnoreAssert;
    // The handler gets empty strings in place of null pointers, and its answer is what the SDK
    // acts on.
    return lpHandler(lpMessage ? lpMessage : "", lpFile ? lpFile : "", iLine);
}

void CErrorStream::print(const char* lpMessage) { PhysicsLog(Log_Error, L"%S", lpMessage ? lpMessage : ""); }

// [SECTION] Creation and teardown

CPhysics_System::CPhysics_System()
    : lpPhysicsSDK(nullptr), lpControllerManager(nullptr), lpAllocator(nullptr), lpCooking(nullptr),
      lpErrorStream(nullptr), lpScene(nullptr), lpControllerHitReport(nullptr), lpTerrainActor(nullptr),
      bPurgeActors(0), bPurgeControllers(0)
{
    // The report and the error stream are counted by hand; each IncreaseMemoryCount here has its
    // DecreaseMemoryCount in the destructor. Both objects last as long as the system and survive a
    // repeated Create.
    lpControllerHitReport = new CControllerHitReport;
    IncreaseMemoryCount();
    lpPlaneDescs = new TPArray<NxPlaneShapeDesc>;
    lpBoxDescs = new TPArray<NxBoxShapeDesc>;
    lpSphereDescs = new TPArray<NxSphereShapeDesc>;
    lpCapsuleDescs = new TPArray<NxCapsuleShapeDesc>;
    lpErrorStream = new CErrorStream;
    IncreaseMemoryCount();
}

CPhysics_System::~CPhysics_System()
{
    // Must come before the deletes: the SDK was given lpErrorStream and may report to it until it
    // is released.
    Destroy();
    delete lpControllerHitReport;
    DecreaseMemoryCount();
    delete lpPlaneDescs;
    delete lpBoxDescs;
    delete lpSphereDescs;
    delete lpCapsuleDescs;
    delete lpErrorStream;
    DecreaseMemoryCount();
}

Result CPhysics_System::CreateSdk()
{
    // Needs lpAllocator in place, as Create arranges. A failure at any step leaves the parts made
    // so far in their members, where the next Destroy finds them.
    char szIdentifier[64];
    ReadApplicationId(szIdentifier, sizeof(szIdentifier));
    NxPhysicsSDKDesc kDesc;
    NxSDKCreateError eError = NXCE_NO_ERROR;
    lpPhysicsSDK = NxCreatePhysicsSDK(NX_PHYSICS_SDK_VERSION, lpAllocator, lpErrorStream, kDesc, &eError, szIdentifier);
    if (!lpPhysicsSDK)
    {
        PhysicsLog(Log_Error, L"Physics::CPhysics_System(): failed to initialize physics system");
        PhysicsLog(Log_Error, L"error %d: %s", static_cast<int>(eError), CreationErrorName(eError));
        return Res_Error;
    }
    lpCooking = NxGetCookingLib(NX_PHYSICS_SDK_VERSION);
    if (!lpCooking)
    {
        PhysicsLog(Log_Error, L"...failed to initialize nvidia cooking lib");
        return Res_Error;
    }
    if (!lpCooking->NxInitCooking(nullptr, nullptr))
    {
        PhysicsLog(Log_Error, L"...failed to initialize nvidia cooking");
        return Res_Error;
    }
    // SDK-wide settings, made before the scene exists. The visualization ones produce the debug
    // lines that Render draws.
    lpPhysicsSDK->setParameter(NX_SKIN_WIDTH, 0.05f);
    lpPhysicsSDK->setParameter(NX_VISUALIZATION_SCALE, 1.0f);
    lpPhysicsSDK->setParameter(NX_VISUALIZE_COLLISION_SHAPES, 1.0f);
    lpPhysicsSDK->setParameter(NX_VISUALIZE_CONTACT_POINT, 1.0f);
    return Res_Ok;
}

Result CPhysics_System::CreateSceneAndManager(CMath_Vector3 vGravity)
{
    NxSceneDesc kDesc;
    kDesc.gravity = NxVec3(vGravity.x, vGravity.y, vGravity.z);
    lpScene = lpPhysicsSDK->createScene(kDesc);
    if (!lpScene)
    {
        PhysicsLog(Log_Error, L"Physics::CPhysics_System(): failed to create physics scene");
        return Res_Error;
    }
    lpControllerManager = NxCreateControllerManager(lpAllocator);
    // Logs only the low 32 bits of the pointer, which is narrowed through uintptr_t because a
    // 64-bit pointer does not fit an unsigned.
    PhysicsLog(Log_Normal, L"::physics::create controller manager: 0x%x",
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(lpControllerManager)));
    if (!lpControllerManager)
    {
        PhysicsLog(Log_Error, L"Physics::CPhysics_System(): failed to create controller manager");
        return Res_Error;
    }
    lpScene->setDefaultMaterial(0.0f, 0.5f, 0.5f);
    return Res_Ok;
}

Result CPhysics_System::Create(CMath_Vector3 vGravity)
{
    // Allows a second Create on a live system: the old scene goes with its actors, controllers and
    // meshes. After a failure lpScene may be null, which is why the other methods test it.
    Destroy();
    lpAllocator = new NxUserAllocatorDefault;
    IncreaseMemoryCount();
    if (CreateSdk() != Res_Ok)
        return Res_Error;
    return CreateSceneAndManager(vGravity);
}

Result CPhysics_System::Destroy()
{
    // The order matters: controllers go before their manager, actors and terrain before the scene,
    // triangle meshes after the actors whose shapes may use them, and the scene before the SDK.
    // Pointers are cleared on the way, so a second call finds nothing to release.
    while (aControllers.GetNumItems())
        aControllers.Delete(0);
    if (lpControllerManager)
        lpControllerManager->purgeControllers();
    if (lpTerrainActor && lpScene)
        lpScene->releaseActor(*lpTerrainActor);
    lpTerrainActor = nullptr;
    aActors.DeleteAll();
    if (lpControllerManager)
        NxReleaseControllerManager(lpControllerManager);
    lpControllerManager = nullptr;
    // lpMesh is null for an entry whose mesh the SDK refused, so it is tested before the release.
    for (unsigned long i = 0; i < aTriangleMeshes.GetNumItems(); ++i)
        if (aTriangleMeshes[i]->lpMesh && lpPhysicsSDK)
            lpPhysicsSDK->releaseTriangleMesh(*aTriangleMeshes[i]->lpMesh);
    aTriangleMeshes.DeleteAll();
    if (lpCooking)
        lpCooking->NxCloseCooking();
    lpCooking = nullptr;
    if (lpPhysicsSDK)
    {
        if (lpScene)
            lpPhysicsSDK->releaseScene(*lpScene);
        lpScene = nullptr;
        NxReleasePhysicsSDK(lpPhysicsSDK);
        lpPhysicsSDK = nullptr;
    }
    // Last, since the SDK was created with this allocator and frees its memory through it.
    if (lpAllocator)
    {
        delete lpAllocator;
        DecreaseMemoryCount();
    }
    lpAllocator = nullptr;
    return Res_Ok;
}

// [SECTION] Step and purge

Result CPhysics_System::MoveTime(float fStep, int, int bMoveControllers)
{
    if (!lpScene)
        return Res_Error;
    // simulate only starts the step; fetchResults(true) waits until it is done. Controllers are
    // moved and dead entries deleted after that, never while the step is running.
    lpScene->simulate(fStep);
    lpScene->flushStream();
    lpScene->fetchResults(true);
    if (bMoveControllers == 1)
    {
        for (unsigned long i = 0; i < aControllers.GetNumItems(); ++i)
        {
            CPhysics_Controller* lpController = aControllers[i];
            // An entry stays in the array even when its SDK controller could not be made; there is
            // nothing to move then.
            if (!lpController->lpController)
                continue;
            CMath_Vector3 v = lpController->vVelocity;
            if (std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z))
                lpController->vVelocity = CMath_Vector3(0.0f, 0.0f, 0.0f);
            lpController->Move(v, fStep, PhysicsGroups_ControllerMask, 0.0f);
        }
        // Called once, after all controllers have moved.
        lpControllerManager->updateControllers();
    }
    // The flags spare the scan on steps where no purge is asked for.
    if (bPurgeActors == 1)
        PurgeActors();
    if (bPurgeControllers == 1)
        PurgeControllers();
    return Res_Ok;
}

void CPhysics_System::PurgeActors()
{
    // The index stays put after a Delete, so that the actor which takes the freed slot is tested
    // as well.
    for (unsigned long i = 0; i < aActors.GetNumItems();)
        if (!aActors[i]->bAlive)
            aActors.Delete(i);
        else
            ++i;
    bPurgeActors = 0;
}

void CPhysics_System::PurgeControllers()
{
    // Same scan as PurgeActors: i advances only past a controller that is kept.
    for (unsigned long i = 0; i < aControllers.GetNumItems();)
        if (!aControllers[i]->bAlive)
            aControllers.Delete(i);
        else
            ++i;
    bPurgeControllers = 0;
}

// [SECTION] Actors and controllers

Result CPhysics_System::AddActor(PhysicsHandle& kHandle, CMath_Vector3 vPosition)
{
    // The unit axes mean no rotation.
    return AddActor(kHandle, vPosition, CMath_Vector3(1.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 1.0f, 0.0f),
                    CMath_Vector3(0.0f, 0.0f, 1.0f));
}

Result CPhysics_System::AddActor(PhysicsHandle& kHandle, CMath_Vector3 vPosition, CMath_Vector3 vRight,
                                 CMath_Vector3 vUp, CMath_Vector3 vFront)
{
    // Whatever the handle held is given up first, so after a failure it is empty. The new actor is
    // only a record with a pose: callers add shapes and then call Create on it, as CreateCube
    // does.
    kHandle.Destroy();
    CPhysics_Actor* lpActor = aActors.Add();
    if (!lpActor)
        return Res_Error;
    lpActor->lpPhysicsSystem = this;
    lpActor->vsPose = CMath_VectorSpace(vRight, vUp, vFront, vPosition);
    // The count starts at 1, for the handle that adopts the actor below.
    lpActor->nRefCount = 1;
    lpActor->bAlive = 1;
    kHandle.Adopt(lpActor);
    return Res_Ok;
}

Result CPhysics_System::AddController(PhysicsControllerHandle& kHandle, CMath_Vector3 vPosition, float fRadius,
                                      float fHeight, NxUserControllerHitReport* lpReport)
{
    kHandle.Destroy();
    CPhysics_Controller* lpController = aControllers.Add();
    if (!lpController)
        return Res_Error;
    lpController->lpPhysicsSystem = this;
    lpController->vPosition = vPosition;
    lpController->fRadius = fRadius;
    lpController->fHeight = fHeight;
    lpController->nRefCount = 1;
    // Unlike an actor, a controller is created in the SDK at once. The handle adopts it even if
    // that fails, so a valid handle is no proof of success; the result has to be checked. MoveTime
    // skips an entry without an SDK controller.
    Result eCreated = lpController->Create(lpReport);
    kHandle.Adopt(lpController);
    lpController->bAlive = 1;
    return eCreated;
}

Result CPhysics_System::CleanScene()
{
    // Removes the actors whatever their bAlive, so no purge is left to do. Controllers, terrain
    // and triangle meshes stay.
    aActors.DeleteAll();
    bPurgeActors = 0;
    return Res_Ok;
}

Result CPhysics_System::ClearHelpers()
{
    // Empties the four arrays but keeps them allocated, as they are made only in the constructor.
    lpPlaneDescs->DeleteAll();
    lpBoxDescs->DeleteAll();
    lpSphereDescs->DeleteAll();
    lpCapsuleDescs->DeleteAll();
    return Res_Ok;
}

STriangleMesh* CPhysics_System::CreateTriangleMesh(const wchar_t* lpPath)
{
    if (!lpPhysicsSDK || !lpPath)
        return nullptr;
    // Each path is loaded once and shared after that. The comparison is exact, so a different case
    // or slash makes a second entry. The array keeps ownership until Destroy; callers must not
    // release the mesh.
    for (unsigned long i = 0; i < aTriangleMeshes.GetNumItems(); ++i)
        if (!wcscmp(aTriangleMeshes[i]->szName, lpPath))
            return aTriangleMeshes[i];
    STriangleMesh* lpMesh = aTriangleMeshes.Add();
    if (!lpMesh)
        return nullptr;
    wcsncpy(lpMesh->szName, lpPath, 2047);
    lpMesh->szName[2047] = 0;
    UserStream kStream(lpPath, true);
    // The SDK reads the cooked bytes during this call, so the stream can be local. On refusal
    // lpMesh->lpMesh is null but the entry is still returned, and later calls for the path get the
    // same entry without another try.
    lpMesh->lpMesh = lpPhysicsSDK->createTriangleMesh(kStream);
    return lpMesh;
}

Result CPhysics_System::CreateGroundPlane(PhysicsHandle& kHandle)
{
    AddActor(kHandle, CMath_Vector3(0.0f, 0.0f, 0.0f));
    // AddActor's result shows in the handle, which it empties first and fills only on success.
    if (!kHandle.IsValid())
        return Res_Error;
    kHandle->InsertShape(CPhysics_Actor::Shape_Plane, CMath_Vector3(0.0f, 0.0f, 0.0f), 0.0f, 1.0f, 0.0f, 0.0f, nullptr,
                         nullptr);
    // 1 makes the plane static.
    return kHandle->Create(1);
}

Result CPhysics_System::CreateCube(PhysicsHandle& kHandle, const CMath_Vector3& vPosition, float fSize,
                                   const CMath_Vector3* lpVelocity, int bIsStatic)
{
    // Tested before AddActor, so without a scene the handle keeps what it held.
    if (!lpScene)
        return Res_Error;
    AddActor(kHandle, vPosition);
    if (!kHandle.IsValid())
        return Res_Error;
    kHandle->AddBox(vPosition, fSize, fSize, fSize);
    // On failure the handle still holds the new actor record, and the caller has to drop it.
    if (kHandle->Create(bIsStatic) != Res_Ok)
        return Res_Error;
    if (lpVelocity)
        kHandle->SetLinearVelocity(*lpVelocity);
    return Res_Ok;
}

Result CPhysics_System::CreateCapsule(PhysicsHandle& kHandle, const CMath_Vector3& vPosition, float fRadius,
                                      float fHeight, const CMath_Vector3* lpVelocity, int bIsStatic)
{
    if (!lpScene)
        return Res_Error;
    AddActor(kHandle, vPosition);
    if (!kHandle.IsValid())
        return Res_Error;
    // Follows the same path as CreateCube, with the radius and height in place of the edge size.
    kHandle->AddCapsule(vPosition, fRadius, fHeight);
    if (kHandle->Create(bIsStatic) != Res_Ok)
        return Res_Error;
    if (lpVelocity)
        kHandle->SetLinearVelocity(*lpVelocity);
    return Res_Ok;
}

// [SECTION] Terrain

NxHeightField* CPhysics_System::MakeHeightField(TMatrix<unsigned short>* lpHeights)
{
    // Matrix rows become field rows and matrix columns field columns, written row by row.
    unsigned long dwRows = lpHeights->GetHeight(), dwColumns = lpHeights->GetWidth();
    NxU32* lpSamples = static_cast<NxU32*>(malloc(sizeof(NxU32) * dwRows * dwColumns));
    if (!lpSamples)
        return nullptr;
    NxU32* p = lpSamples;
    for (unsigned long r = 0; r < dwRows; ++r)
        for (unsigned long c = 0; c < dwColumns; ++c)
            *p++ = *lpHeights->GetData(c, r); // height in the low 16 bits, material and flags 0
    NxHeightFieldDesc kDesc;
    kDesc.nbRows = dwRows;
    kDesc.nbColumns = dwColumns;
    // This format reads the low 16 bits as a signed height: 32767 is the highest value, and a
    // matrix value of 40000 arrives as -25536.
    kDesc.format = NX_HF_S16_TM;
    kDesc.sampleStride = 4;
    kDesc.samples = lpSamples;
    NxHeightField* lpField = lpPhysicsSDK->createHeightField(kDesc);
    // The samples are needed only while createHeightField runs.
    free(lpSamples);
    return lpField;
}

Result CPhysics_System::CreateTerrain(const CMath_Vector3& vPosition, CMath_Vector3 vSize,
                                      TMatrix<unsigned short>* lpHeights)
{
    // There is one terrain at a time. The old one goes before the arguments are tested, so a
    // failed call leaves none.
    DestroyTerrain();
    if (!lpScene || !lpPhysicsSDK)
        return Res_Error;
    // Two samples each way are the least that span a cell; with one, the scales below would divide
    // by 0.
    if (!lpHeights || lpHeights->GetWidth() < 2 || lpHeights->GetHeight() < 2)
    {
        PhysicsLog(Log_Error, L"Physics: the terrain needs a height matrix of at least 2 x 2 samples");
        return Res_Error;
    }
    NxHeightField* lpField = MakeHeightField(lpHeights);
    if (!lpField)
    {
        PhysicsLog(Log_Error, L"Physics: the terrain's height field was refused");
        return Res_Error;
    }
    NxHeightFieldShapeDesc kShape;
    kShape.shapeFlags = 0x28;
    kShape.group = PhysicsGroup_Static;
    kShape.heightField = lpField;
    // vSize.y is the height of a sample value of 32768: with 64, a sample of 16384 lies at 64 /
    // 32768 * 16384 = 32.
    kShape.heightScale = vSize.y / 32768.0f;
    // Rows run along x and columns along z. The divisor counts the gaps, not the samples: 257 rows
    // over a size of 512 lie 512 / 256 = 2 apart, and the last row lands exactly at 512.
    kShape.rowScale = vSize.x / static_cast<float>(lpHeights->GetHeight() - 1);
    kShape.columnScale = vSize.z / static_cast<float>(lpHeights->GetWidth() - 1);
    kShape.holeMaterial = 2;
    NxActorDesc kActor;
    kActor.globalPose.t = NxVec3(vPosition.x, vPosition.y, vPosition.z);
    kActor.pushShape(&kShape);
    lpTerrainActor = lpScene->createActor(kActor);
    // The actor keeps its own copy of the samples.
    lpPhysicsSDK->releaseHeightField(*lpField);
    // Tested only after the release above, so a refused actor leaves no height field behind.
    if (!lpTerrainActor)
    {
        PhysicsLog(Log_Error, L"Physics: the terrain actor was refused");
        return Res_Error;
    }
    return Res_Ok;
}

Result CPhysics_System::DestroyTerrain()
{
    // The same release as in Destroy; clearing the pointer keeps the actor from being released
    // twice.
    if (lpTerrainActor && lpScene)
        lpScene->releaseActor(*lpTerrainActor);
    lpTerrainActor = nullptr;
    return Res_Ok;
}

// [SECTION] Queries

float CPhysics_System::Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, float fMaxDistance)
{
    // Callers must tell three answers apart: 0 without a scene, -1 for a bad direction or no hit,
    // else the distance to the closest static shape. Dynamic actors are not seen.
    if (!lpPhysicsSDK || !lpScene)
        return 0.0f;
    float fLength2 = vDirection.x * vDirection.x + vDirection.y * vDirection.y + vDirection.z * vDirection.z;
    // Accepts lengths of about 0.95 to 1.05, to allow for rounding. The negated form also turns
    // away NaN, which fails both comparisons.
    if (!(fLength2 >= 0.9f && fLength2 <= 1.1f))
        return -1.0f;
    // Scaled to exact unit length, so that the hit distance is in world units.
    float fLength = std::sqrt(fLength2);
    NxRay kRay;
    kRay.orig = NxVec3(vOrigin.x, vOrigin.y, vOrigin.z);
    kRay.dir = NxVec3(vDirection.x / fLength, vDirection.y / fLength, vDirection.z / fLength);
    NxRaycastHit kHit;
    if (!lpScene->raycastClosestShape(kRay, NX_STATIC_SHAPES, kHit, 0xFFFFFFFF, fMaxDistance, 0xFFFFFFFF))
        return -1.0f;
    return kHit.distance;
}

Result CPhysics_System::SweepCapsule(const CMath_Vector3& vBase, float fHeight, float fRadius,
                                     const CMath_Vector3& vMotion, CMath_Vector3& vHitPoint)
{
    if (!lpPhysicsSDK || !lpScene)
        return Res_Error;
    NxCapsule kCapsule;
    // The two points are the centres of the end spheres, so the capsule reaches fRadius beyond
    // each. With fHeight 1.2 and fRadius 0.3 it spans from 0.3 below vBase to 1.5 above it.
    kCapsule.p0 = NxVec3(vBase.x, vBase.y, vBase.z);
    kCapsule.p1 = NxVec3(vBase.x, vBase.y + fHeight, vBase.z);
    kCapsule.radius = fRadius;
    NxSweepQueryHit kHit;
    NxU32 dwHits = lpScene->linearCapsuleSweep(kCapsule, NxVec3(vMotion.x, vMotion.y, vMotion.z), NX_STATIC_SHAPES,
                                               nullptr, 1, &kHit, nullptr, 0xFFFFFFFF);
    if (!dwHits)
    {
        // Res_Error here means the way is free, and vHitPoint is where the base ends up. Without a
        // scene the result is the same but vHitPoint is untouched.
        vHitPoint = vBase + vMotion;
        return Res_Error;
    }
    vHitPoint = CMath_Vector3(kHit.point.x, kHit.point.y, kHit.point.z);
    return Res_Ok;
}

Result CPhysics_System::Render(CGraphics_LineRenderer* lpLines)
{
    if (!lpScene)
        return Res_Error;
    const NxDebugRenderable* lpDebug = lpScene->getDebugRenderable();
    // Nothing to draw, or nothing to draw with, is not an error; only a missing scene is.
    if (!lpDebug || !lpLines)
        return Res_Ok;
    const NxDebugLine* lpLine = lpDebug->getLines();
    for (NxU32 i = 0, n = lpDebug->getNbLines(); i < n; ++i)
        lpLines->AddLine(CMath_Vector3(lpLine[i].p0.x, lpLine[i].p0.y, lpLine[i].p0.z),
                         CMath_Vector3(lpLine[i].p1.x, lpLine[i].p1.y, lpLine[i].p1.z));
    return Res_Ok;
}

// [SECTION] Cloth grid and report

Result CPhysics_System::_CookClothMesh(NxClothMeshDesc& kDesc, float fWidth, float fDepth, float fSpacing)
{
    // Only fills kDesc with a flat grid. The quotients are cut to whole cells and one cell is
    // added, so the cloth is never smaller than asked. Width 1.0, depth 0.5 and spacing 0.3 give
    // nx 3 and nz 1: 5 x 3 = 15 points reaching 1.2 x 0.6, and 2 * 4 * 2 = 16 triangles.
    int nx = static_cast<int>(fWidth / fSpacing), nz = static_cast<int>(fDepth / fSpacing);
    // One negative count resets both, which leaves a single cell.
    if (nx < 0 || nz < 0)
        nx = nz = 0;
    kDesc.numVertices = static_cast<NxU32>((nx + 2) * (nz + 2));
    kDesc.numTriangles = static_cast<NxU32>(2 * (nx + 1) * (nz + 1));
    // Three floats to a point and three 32-bit indices to a triangle.
    kDesc.pointStrideBytes = 12;
    kDesc.triangleStrideBytes = 12;
    float* lpPoints = static_cast<float*>(malloc(static_cast<size_t>(kDesc.numVertices) * 12));
    if (!lpPoints)
    {
        PhysicsLog(Log_Error, L"failed 1");
        return Res_Error;
    }
    NxU32* lpTriangles = static_cast<NxU32*>(malloc(static_cast<size_t>(kDesc.numTriangles) * 12));
    if (!lpTriangles)
    {
        free(lpPoints);
        PhysicsLog(Log_Error, L"failed 2");
        return Res_Error;
    }
    float* p = lpPoints;
    for (int i = 0; i < nz + 2; ++i)
        for (int j = 0; j < nx + 2; ++j)
        {
            *p++ = j * fSpacing;
            *p++ = 0.0f;
            *p++ = i * fSpacing;
        }
    NxU32* t = lpTriangles;
    for (int i = 0; i < nz + 1; ++i)
        for (int j = 0; j < nx + 1; ++j)
        {
            // The corners of one cell: i0 and i1 on this row, i2 and i3 below them. The diagonal
            // alternates like a chessboard, so the folds have no preferred direction, and all
            // triangles wind the same way. With nx 3, cell (0, 0) has corners 0, 1, 5, 6 and is
            // cut from 0 to 6; its neighbour has 1, 2, 6, 7 and is cut from 2 to 6.
            NxU32 i0 = static_cast<NxU32>(i * (nx + 2) + j), i1 = i0 + 1, i2 = i0 + nx + 2, i3 = i2 + 1;
            NxU32 kEven[6] = {i0, i2, i3, i0, i3, i1}, kOdd[6] = {i0, i2, i1, i1, i2, i3};
            const NxU32* k = (i + j) % 2 == 0 ? kEven : kOdd;
            for (int n = 0; n < 6; ++n)
                *t++ = k[n];
        }
    // Both arrays come from malloc and pass to the caller, who has to free them after use. When an
    // allocation fails, the counts and strides are already set but these pointers are not.
    kDesc.points = lpPoints;
    kDesc.triangles = lpTriangles;
    kDesc.flags = 0;
    return Res_Ok;
}

Result CPhysics_System::WriteInfo(wchar_t*, CFile_Saver* lpSaver, int)
{
    // Without a saver the report goes to the log, and without either there is nothing to write.
    // Res_Ok is returned even if the table cannot be started, so the result does not show whether
    // a report was written.
    CFile_Saver* lpTarget = lpSaver ? lpSaver : Log;
    if (!lpTarget)
        return Res_Ok;
    if (WriteHtmlTableStart(lpTarget, L"Physics Info", 15658734, 95, 0, 0, 3) != Res_Ok)
        return Res_Ok;
    WriteHtmlRowStandardStart(lpTarget, 15658734);
    lpTarget->Write(Log_Header3, L"Status");
    // The number shown is a constant, not asked from the SDK.
    lpTarget->Write(Log_Normal, L"Version: <b><font color=\"#ff6000\">%d</font></b>", 100);
    WriteHtmlRowStandardEnd(lpTarget);
    WriteHtmlTableEnd(lpTarget, 0);
    return Res_Ok;
}
