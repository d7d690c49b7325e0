// Rigid-body layer of the physics library: one SDK object, scenes with static
// and dynamic actors, height fields, triangle and convex meshes read from
// streams, a cooking library and capsule character controllers. It runs on
// Bullet; no Bullet type appears here, every object is an interface made and
// released by its owner.
//
// Conventions: y is up; lengths in world units, times in seconds; poses are a
// rotation (columns = the actor's x, y and z axes) and a translation. Shape
// group g is filter bit 1 << g; group masks of moves and queries are sets of
// those bits. Errors are reported through the SDK's output stream
// (NxUserOutputStream) and answered with a null object or false.
#pragma once

#include <cstdint>

typedef uint8_t NxU8;
typedef uint16_t NxU16;
typedef uint32_t NxU32;
typedef int32_t NxI32;
typedef float NxF32;
typedef double NxF64;
typedef float NxReal;

enum
{
    NX_PHYSICS_SDK_VERSION = 0x02080400
};

// [SECTION] Values

struct NxVec3
{
    NxVec3() : x(0), y(0), z(0) {}
    NxVec3(NxReal fX, NxReal fY, NxReal fZ) : x(fX), y(fY), z(fZ) {}
    NxReal x, y, z;
};

struct NxExtendedVec3
{
    NxExtendedVec3() : x(0), y(0), z(0) {}
    NxExtendedVec3(double dX, double dY, double dZ) : x(dX), y(dY), z(dZ) {}
    double x, y, z;
};

// Row-major 3 x 3 rotation: m[r][c]; column c is the image of axis c.
struct NxMat33
{
    NxMat33() { id(); }
    void id()
    {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m[r][c] = r == c ? 1.0f : 0.0f;
    }
    void setColumn(int c, const NxVec3& v)
    {
        m[0][c] = v.x;
        m[1][c] = v.y;
        m[2][c] = v.z;
    }
    NxVec3 getColumn(int c) const { return NxVec3(m[0][c], m[1][c], m[2][c]); }
    NxReal m[3][3];
};

struct NxMat34
{
    NxMat33 M;
    NxVec3 t;
};

struct NxRay
{
    NxVec3 orig;
    NxVec3 dir;
};

// Segment p0..p1 swept by a sphere of the radius.
struct NxCapsule
{
    NxVec3 p0, p1;
    NxReal radius;
};

// [SECTION] Enumerations

// Creation codes of NxCreatePhysicsSDK.
enum NxSDKCreateError
{
    NXCE_NO_ERROR = 0,
    NXCE_PHYSX_NOT_FOUND = 1,
    NXCE_WRONG_VERSION = 2,
    NXCE_DESCRIPTOR_INVALID = 3,
    NXCE_CONNECTION_ERROR = 4,
    NXCE_RESET_ERROR = 5,
    NXCE_IN_USE_ERROR = 6,
};

// Codes of NxUserOutputStream::reportError.
enum NxErrorCode
{
    NXE_INVALID_PARAMETER = 1,
    NXE_INVALID_OPERATION = 2,
    NXE_OUT_OF_MEMORY = 3,
    NXE_DB_INFO = 205,
    NXE_DB_WARNING = 206,
};

enum NxAssertResponse
{
    NX_AR_CONTINUE = 0,
    NX_AR_IGNORE = 1,
    NX_AR_BREAKPOINT = 2
};

// Numbered SDK parameters (see README for what each one does here).
enum NxParameter
{
    NX_SKIN_WIDTH = 1,
    NX_VISUALIZATION_SCALE = 9,
    NX_VISUALIZE_COLLISION_SHAPES = 63,
    NX_VISUALIZE_CONTACT_POINT = 92,
    NX_PARAMS_NUM_VALUES = 128,
};

enum NxShapeType
{
    NX_SHAPE_PLANE = 0,
    NX_SHAPE_SPHERE = 1,
    NX_SHAPE_BOX = 2,
    NX_SHAPE_CAPSULE = 3,
    NX_SHAPE_CONVEX = 5,
    NX_SHAPE_MESH = 6,
    NX_SHAPE_HEIGHTFIELD = 7,
};

enum NxForceMode
{
    NX_FORCE = 0,
    NX_IMPULSE = 1,
    NX_VELOCITY_CHANGE = 2
};
enum NxBodyFlag
{
    NX_BF_DISABLE_GRAVITY = 1
};
enum NxShapesType
{
    NX_STATIC_SHAPES = 1,
    NX_DYNAMIC_SHAPES = 2,
    NX_ALL_SHAPES = 3
};
enum NxHeightFieldFormat
{
    NX_HF_S16_TM = 1
};
enum NxHeightAxis
{
    NX_X = 0,
    NX_Y = 1,
    NX_Z = 2,
    NX_NOT_HEIGHTFIELD = 0xFF // a triangle mesh that is no height field
};
// Convex cooking: make the hull from the points; inflate it.
enum NxConvexFlags
{
    NX_CF_COMPUTE_CONVEX = 4,
    NX_CF_INFLATE_CONVEX = 8
};
enum NxCapsuleClimbingMode
{
    CLIMB_EASY = 0,
    CLIMB_CONSTRAINED = 1
};
enum NxControllerAction
{
    NX_ACTION_NONE = 0,
    NX_ACTION_PUSH = 1
};
// Collision flags answered by NxController::move.
enum NxControllerFlag
{
    NXCC_COLLISION_SIDES = 1,
    NXCC_COLLISION_UP = 2,
    NXCC_COLLISION_DOWN = 4
};

class NxActor;
class NxShape;
class NxScene;
class NxController;
class NxTriangleMesh;
class NxConvexMesh;
class NxHeightField;
class NxPhysicsSDK;

// [SECTION] Callbacks

// Receives every message of the layer.
class NxUserOutputStream
{
public:
    virtual void reportError(NxErrorCode code, const char* message, const char* file, int line) = 0;
    virtual NxAssertResponse reportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void print(const char* message) = 0;
    virtual ~NxUserOutputStream() {}
};

// Byte stream for cooked meshes: typed little-endian reads and appends.
// Reads past the end give 0 and copy nothing. readAvailable (ours, after the
// others) tells how many bytes are left to read, so a reader can refuse
// counts that run past the end.
class NxStream
{
public:
    virtual ~NxStream() {}
    virtual NxU8 readByte() const = 0;
    virtual NxU16 readWord() const = 0;
    virtual NxU32 readDword() const = 0;
    virtual NxF32 readFloat() const = 0;
    virtual NxF64 readDouble() const = 0;
    virtual void readBuffer(void* buffer, NxU32 size) const = 0;
    virtual NxStream& storeByte(NxU8 b) = 0;
    virtual NxStream& storeWord(NxU16 w) = 0;
    virtual NxStream& storeDword(NxU32 d) = 0;
    virtual NxStream& storeFloat(NxF32 f) = 0;
    virtual NxStream& storeDouble(NxF64 f) = 0;
    virtual NxStream& storeBuffer(const void* buffer, NxU32 size) = 0;
    virtual NxU32 readAvailable() const = 0;
};

struct NxControllerShapeHit
{
    NxController* controller;
    NxShape* shape;
    NxExtendedVec3 worldPos;
    NxVec3 worldNormal;
    NxU32 id;
    NxVec3 dir;    // the side pass's direction, y = 0
    NxReal length; // the side pass's length
};

struct NxControllersHit
{
    NxController* controller;
    NxController* other;
};

class NxUserControllerHitReport
{
public:
    virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
    virtual NxControllerAction onControllerHit(const NxControllersHit& hit) = 0;
    virtual ~NxUserControllerHitReport() {}
};

// Allocator handed to the SDK and the controller manager; the layer itself
// allocates through the C++ runtime.
class NxUserAllocatorDefault
{
public:
    virtual ~NxUserAllocatorDefault() {}
};

// [SECTION] Descriptors

struct NxPhysicsSDKDesc
{
    NxU32 hwPageSize = 65536;
    NxU32 hwPageMax = 256;
    NxU32 hwConvexMax = 2048;
    NxU32 cookerThreadMask = 0;
    NxU32 flags = 3;
    NxU32 gpuHeapSize = 32;
    NxU32 meshCacheSize = 0xFFFFFFFF;
};

struct NxSceneDesc
{
    NxVec3 gravity;
    NxReal maxTimestep = 1.0f / 60.0f;
    NxU32 maxIter = 8;
    NxU32 flags = 0x44;
};

enum NxShapeDescKind
{
    NX_DESC_PLANE,
    NX_DESC_BOX,
    NX_DESC_SPHERE,
    NX_DESC_CAPSULE,
    NX_DESC_MESH,
    NX_DESC_CONVEX,
    NX_DESC_HEIGHTFIELD
};

struct NxShapeDesc
{
    explicit NxShapeDesc(NxShapeDescKind eKind) : kind(eKind) {}
    virtual ~NxShapeDesc() {}
    NxShapeDescKind kind;
    NxMat34 localPose;
    NxU32 shapeFlags = 0x120008;
    NxU16 group = 0;
    NxU16 materialIndex = 0;
    NxReal density = 1.0f;
    NxReal mass = -1.0f;
    NxReal skinWidth = -1.0f;
    void* userData = nullptr;
};

struct NxPlaneShapeDesc : NxShapeDesc
{
    NxPlaneShapeDesc() : NxShapeDesc(NX_DESC_PLANE) {}
    NxVec3 normal = NxVec3(0, 1, 0);
    NxReal d = 0;
};

struct NxBoxShapeDesc : NxShapeDesc
{
    NxBoxShapeDesc() : NxShapeDesc(NX_DESC_BOX) {}
    NxVec3 dimensions = NxVec3(1, 1, 1); // half sizes
};

struct NxSphereShapeDesc : NxShapeDesc
{
    NxSphereShapeDesc() : NxShapeDesc(NX_DESC_SPHERE) {}
    NxReal radius = 1.0f;
};

// Radius and the distance between the two cap centres, along y.
struct NxCapsuleShapeDesc : NxShapeDesc
{
    NxCapsuleShapeDesc() : NxShapeDesc(NX_DESC_CAPSULE) {}
    NxReal radius = 1.0f;
    NxReal height = 1.0f;
};

struct NxTriangleMeshShapeDesc : NxShapeDesc
{
    NxTriangleMeshShapeDesc() : NxShapeDesc(NX_DESC_MESH) {}
    NxTriangleMesh* meshData = nullptr;
};

struct NxConvexShapeDesc : NxShapeDesc
{
    NxConvexShapeDesc() : NxShapeDesc(NX_DESC_CONVEX) {}
    NxConvexMesh* meshData = nullptr;
};

// Grid point (row r, column c) lies at the shape's local
// (r * rowScale, height * heightScale, c * columnScale): rows along x.
struct NxHeightFieldShapeDesc : NxShapeDesc
{
    NxHeightFieldShapeDesc() : NxShapeDesc(NX_DESC_HEIGHTFIELD) {}
    NxHeightField* heightField = nullptr;
    NxReal heightScale = 1.0f;
    NxReal rowScale = 1.0f;
    NxReal columnScale = 1.0f;
    NxU16 materialIndexHighBits = 0;
    NxU16 holeMaterial = 0;
    NxU32 meshFlags = 0;
};

struct NxBodyDesc
{
    NxMat34 massLocalPose;
    NxVec3 massSpaceInertia;
    NxReal mass = 0;
    NxVec3 linearVelocity;
    NxVec3 angularVelocity;
    NxReal wakeUpCounter = 0.4f;
    NxReal linearDamping = 0;
    NxReal angularDamping = 0.05f;
    NxReal maxAngularVelocity = -1;
    NxReal CCDMotionThreshold = 0;
    NxU32 flags = 0x900;
    NxReal sleepLinearVelocity = -1;
    NxReal sleepAngularVelocity = -1;
    NxU32 solverIterationCount = 4;
    NxReal sleepEnergyThreshold = -1;
    NxReal sleepDamping = 0;
    NxReal contactReportThreshold = 3.402823466e+38f;
};

// Dynamic when body is set, static otherwise. Shapes are not owned.
struct NxActorDesc
{
    enum
    {
        MaxShapes = 64
    };
    NxMat34 globalPose;
    const NxBodyDesc* body = nullptr;
    NxReal density = 0;
    const NxShapeDesc* shapes[MaxShapes] = {};
    NxU32 numShapes = 0;
    void* userData = nullptr;
    bool pushShape(const NxShapeDesc* lpShape)
    {
        if (numShapes >= MaxShapes)
            return false;
        shapes[numShapes++] = lpShape;
        return true;
    }
};

// One 4-byte sample: 16-bit signed height, then material and tessellation
// bits, which this layer keeps but does not use.
struct NxHeightFieldSample
{
    NxI32 height : 16;
    NxU32 materialIndex0 : 7;
    NxU32 tessFlag : 1;
    NxU32 materialIndex1 : 7;
    NxU32 unused : 1;
};

struct NxHeightFieldDesc
{
    NxU32 nbRows = 0;
    NxU32 nbColumns = 0;
    NxHeightFieldFormat format = NX_HF_S16_TM;
    NxU32 sampleStride = 4;
    const void* samples = nullptr;
    NxReal verticalExtent = 0;
    NxReal thickness = 0;
    NxReal convexEdgeThreshold = 0;
    NxU32 flags = 0;
};

struct NxCapsuleControllerDesc
{
    NxExtendedVec3 position;
    NxHeightAxis upDirection = NX_Y;
    NxReal slopeLimit = 0.70710677f;
    NxReal skinWidth = 0.02f;
    NxReal stepOffset = 0.5f;
    NxUserControllerHitReport* callback = nullptr;
    NxU32 interactionFlag = 0;
    void* userData = nullptr;
    NxReal radius = 0.5f;
    NxReal height = 1.0f;
    NxCapsuleClimbingMode climbingMode = CLIMB_CONSTRAINED;
};

// Vertices as float triples and triangles as 32-bit index triples. The
// material indices, the height-field axis and extent, the page map and the
// convex-edge threshold are carried for callers that fill them; our cooker
// does not use them.
struct NxTriangleMeshDesc
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 12;
    NxU32 triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
    NxU32 materialIndexStride = 0;
    const void* materialIndices = nullptr;
    NxU32 heightFieldVerticalAxis = NX_NOT_HEIGHTFIELD;
    NxReal heightFieldVerticalExtent = 0.0f;
    void* pmap = nullptr;
    NxReal convexEdgeThreshold = 0.001f;
};

// Only the points are read; the hull is made from them. The triangle list
// is carried for callers that pass one; our cooker does not use it.
struct NxConvexMeshDesc
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 12;
    NxU32 triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    NxU32 flags = 0;
};

struct NxClothMeshDesc
{
    NxU32 numVertices = 0;
    NxU32 numTriangles = 0;
    NxU32 pointStrideBytes = 0;
    NxU32 triangleStrideBytes = 0;
    void* points = nullptr;
    void* triangles = nullptr;
    NxU32 flags = 0;
};

struct NxRaycastHit
{
    NxShape* shape = nullptr;
    NxVec3 worldImpact;
    NxVec3 worldNormal;
    NxReal distance = 0;
};

struct NxSweepQueryHit
{
    NxShape* hitShape = nullptr;
    NxVec3 point;
    NxVec3 normal;
    NxReal t = 0;
};

struct NxDebugLine
{
    NxVec3 p0, p1;
    NxU32 color;
};

class NxDebugRenderable
{
public:
    virtual NxU32 getNbLines() const = 0;
    virtual const NxDebugLine* getLines() const = 0;
    virtual ~NxDebugRenderable() {}
};

// [SECTION] Objects

class NxShape
{
public:
    virtual NxShapeType getType() const = 0;
    virtual NxU16 getGroup() const = 0;
    virtual NxActor& getActor() const = 0;
    virtual void* getUserData() const = 0;
    virtual NxVec3 getLocalPosition() const = 0;

protected:
    virtual ~NxShape() {}
};

class NxActor
{
public:
    virtual NxMat34 getGlobalPose() const = 0;
    virtual NxVec3 getGlobalPosition() const = 0;
    virtual bool isDynamic() const = 0;
    virtual NxReal getMass() const = 0;
    virtual void setLinearVelocity(const NxVec3& v) = 0;
    virtual NxVec3 getLinearVelocity() const = 0;
    virtual void setAngularVelocity(const NxVec3& v) = 0;
    virtual void raiseBodyFlag(NxBodyFlag flag) = 0;
    virtual void addForceAtLocalPos(const NxVec3& force, const NxVec3& pos, NxForceMode mode, bool wakeup) = 0;
    virtual bool isSleeping() const = 0;
    virtual NxU32 getNbShapes() const = 0;
    virtual NxShape* const* getShapes() const = 0;
    virtual void* getUserData() const = 0;
    virtual void setUserData(void* lpData) = 0;
    virtual NxScene& getScene() const = 0;

protected:
    virtual ~NxActor() {}
};

class NxTriangleMesh
{
public:
    virtual NxU32 getNbVertices() const = 0;
    virtual NxU32 getNbTriangles() const = 0;

protected:
    virtual ~NxTriangleMesh() {}
};

class NxConvexMesh
{
public:
    virtual NxU32 getNbVertices() const = 0;
    virtual NxU32 getNbTriangles() const = 0;
    virtual NxReal getVolume() const = 0;

protected:
    virtual ~NxConvexMesh() {}
};

class NxHeightField
{
public:
    virtual NxU32 getNbRows() const = 0;
    virtual NxU32 getNbColumns() const = 0;

protected:
    virtual ~NxHeightField() {}
};

class NxScene
{
public:
    virtual NxPhysicsSDK& getPhysicsSDK() = 0;
    // Material 0 is the only material: every shape uses it.
    virtual void setDefaultMaterial(NxReal restitution, NxReal staticFriction, NxReal dynamicFriction) = 0;
    virtual NxActor* createActor(const NxActorDesc& desc) = 0;
    virtual void releaseActor(NxActor& actor) = 0;
    virtual NxU32 getNbActors() const = 0;
    // Runs fixed 1/60 s steps, at most 8 per call; the remainder is carried
    // over to the next call. Poses are read as simulated.
    virtual void simulate(NxReal elapsedTime) = 0;
    virtual void flushStream() = 0;
    virtual bool fetchResults(bool block) = 0;
    // Static shapes only; groups is a set of filter bits. Null on a miss.
    virtual NxShape* raycastClosestShape(const NxRay& ray, NxShapesType types, NxRaycastHit& hit, NxU32 groups,
                                         NxReal maxDist, NxU32 hintFlags) = 0;
    // Static shapes only; answers the number of hits (0 or 1).
    virtual NxU32 linearCapsuleSweep(const NxCapsule& capsule, const NxVec3& motion, NxU32 flags, void* userData,
                                     NxU32 nbShapes, NxSweepQueryHit* shapes, void* callback, NxU32 activeGroups) = 0;
    virtual const NxDebugRenderable* getDebugRenderable() = 0;

protected:
    virtual ~NxScene() {}
};

class NxCookingInterface
{
public:
    virtual bool NxInitCooking(NxUserAllocatorDefault* allocator, NxUserOutputStream* output) = 0;
    virtual void NxCloseCooking() = 0;
    virtual bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream) = 0;
    virtual bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream) = 0;

protected:
    virtual ~NxCookingInterface() {}
};

class NxPhysicsSDK
{
public:
    virtual bool setParameter(NxParameter parameter, NxReal value) = 0;
    virtual NxReal getParameter(NxParameter parameter) const = 0;
    virtual NxScene* createScene(const NxSceneDesc& desc) = 0;
    virtual void releaseScene(NxScene& scene) = 0;
    virtual NxHeightField* createHeightField(const NxHeightFieldDesc& desc) = 0;
    virtual void releaseHeightField(NxHeightField& field) = 0;
    // Null (and one error report) for a stream that is not a valid cooked mesh
    // of that kind.
    virtual NxTriangleMesh* createTriangleMesh(const NxStream& stream) = 0;
    virtual void releaseTriangleMesh(NxTriangleMesh& mesh) = 0;
    virtual NxConvexMesh* createConvexMesh(const NxStream& stream) = 0;
    virtual void releaseConvexMesh(NxConvexMesh& mesh) = 0;
    virtual NxUserOutputStream* getOutputStream() = 0;

protected:
    virtual ~NxPhysicsSDK() {}
};

class NxController
{
public:
    // Moves by disp in an up, a side and a down pass against the shapes of
    // activeGroups; answers NXCC_* flags.
    virtual void move(const NxVec3& disp, NxU32 activeGroups, NxReal minDist, NxU32& collisionFlags,
                      NxReal sharpness = 1.0f, const void* groupsMask = nullptr) = 0;
    virtual bool setPosition(const NxExtendedVec3& position) = 0;
    virtual const NxExtendedVec3& getFilteredPosition() const = 0;
    virtual const NxExtendedVec3& getPosition() const = 0;
    virtual NxActor* getActor() const = 0;
    virtual void* getUserData() const = 0;

protected:
    virtual ~NxController() {}
};

class NxControllerManager
{
public:
    virtual NxController* createController(NxScene* scene, const NxCapsuleControllerDesc& desc) = 0;
    virtual void releaseController(NxController& controller) = 0;
    virtual NxU32 getNbControllers() const = 0;
    virtual void purgeControllers() = 0;
    virtual void updateControllers() = 0;

protected:
    virtual ~NxControllerManager() {}
};

// [SECTION] Entry points

// appGuid: empty or a 36-character 8-4-4-4-12 hexadecimal text (else
// NXCE_DESCRIPTOR_INVALID).
NxPhysicsSDK* NxCreatePhysicsSDK(NxU32 version, NxUserAllocatorDefault* allocator, NxUserOutputStream* output,
                                 const NxPhysicsSDKDesc& desc, NxSDKCreateError* errorCode, const char* appGuid);
void NxReleasePhysicsSDK(NxPhysicsSDK* sdk);
NxCookingInterface* NxGetCookingLib(NxU32 version);
NxControllerManager* NxCreateControllerManager(NxUserAllocatorDefault* allocator);
void NxReleaseControllerManager(NxControllerManager* manager);

// [SECTION] Failure hooks for tests

// Makes creation steps fail so that callers' failure paths can be run.
enum NxFailStep
{
    NX_FAIL_NONE = 0,
    NX_FAIL_SDK = 1,          // NxCreatePhysicsSDK answers null with NxFailHooks::sdkError
    NX_FAIL_COOKING_LIB = 2,  // NxGetCookingLib answers null
    NX_FAIL_COOKING_INIT = 3, // NxInitCooking answers false
    NX_FAIL_SCENE = 4,        // createScene answers null
    NX_FAIL_MANAGER = 5,      // NxCreateControllerManager answers null
    NX_FAIL_CONTROLLER = 6,   // createController answers null
    NX_FAIL_ACTOR = 7,        // createActor answers null
    NX_FAIL_HEIGHTFIELD = 8,  // createHeightField answers null
};

struct NxFailHooks
{
    NxFailStep step = NX_FAIL_NONE;
    NxSDKCreateError sdkError = NXCE_PHYSX_NOT_FOUND;
};

// The process-wide hooks; tests set and reset them.
NxFailHooks& NxGetFailHooks();
