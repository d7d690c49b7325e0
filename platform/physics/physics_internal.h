// Objects of the rigid-body layer behind its interfaces. Included only by the
// layer's own sources: this is where Bullet's types meet ours.
#pragma once

#include "physics_sdk.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <vector>

namespace nxdetail
{
inline btVector3 ToBt(const NxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline NxVec3 ToNx(const btVector3& v) { return NxVec3(v.x(), v.y(), v.z()); }
btTransform ToBt(const NxMat34& m);
NxMat34 ToNx(const btTransform& t);

bool IsFinite(float f);
bool IsFinite(const NxVec3& v);
bool IsFinite(const NxMat34& m);

// Sends one report to the stream (or to the last SDK's stream when null).
void Report(NxUserOutputStream* lpStream, NxErrorCode eCode, const char* lpMessage, const char* lpFile, int iLine);
NxUserOutputStream* DefaultOutput();

// Broadphase filter bit of the controllers' kinematic capsules: group 0,
// outside the groups controllers move against.
enum
{
    ControllerFilterBit = 1
};
// User index of collision objects: what the user pointer holds.
enum
{
    // The user pointer is a CNxActor. Test for this value before casting, because a controller's
    // body stores another type there.
    OwnerActor = 1,
    OwnerController = 2
};

class CNxSdk;
class CNxScene;
class CNxActor;

// One shape of an actor: what the descriptor said about it, together with the Bullet shape made
// from it. CNxScene::createActor fills it in and the actor deletes it.
class CNxShape : public NxShape
{
public:
    NxShapeType getType() const override { return eType; }
    NxU16 getGroup() const override { return wGroup; }
    NxActor& getActor() const override;
    void* getUserData() const override { return lpUserData; }
    NxVec3 getLocalPosition() const override { return kLocal.t; }

    NxShapeType eType = NX_SHAPE_BOX;
    NxU16 wGroup = 0;
    CNxActor* lpActor = nullptr;
    void* lpUserData = nullptr;
    // The pose from the descriptor. Bullet's pose can differ from it: MakeShape uses none for a
    // plane and shifts a height field to its centre.
    NxMat34 kLocal;
    btCollisionShape* lpShape = nullptr; // owned unless bSharedShape
    // Set for triangle meshes, whose Bullet shape belongs to the CNxTriangleMesh. That mesh must
    // outlive the actors that use it.
    bool bSharedShape = false;
    std::vector<float> kHeights; // height-field samples in Bullet's order
    ~CNxShape() override;
};

// An actor around one Bullet body. The body's transform is not the actor's pose when a single
// shape has a local pose, so code that reads or uses the pose has to go through kShapeOffset.
class CNxActor : public NxActor
{
public:
    explicit CNxActor(CNxScene* lpOwner) : lpScene(lpOwner) {}
    ~CNxActor() override;

    NxMat34 getGlobalPose() const override;
    NxVec3 getGlobalPosition() const override { return getGlobalPose().t; }
    bool isDynamic() const override { return bDynamic; }
    NxReal getMass() const override { return fMass; }
    void setLinearVelocity(const NxVec3& v) override;
    NxVec3 getLinearVelocity() const override;
    void setAngularVelocity(const NxVec3& v) override;
    void raiseBodyFlag(NxBodyFlag flag) override;
    void addForceAtLocalPos(const NxVec3& force, const NxVec3& pos, NxForceMode mode, bool wakeup) override;
    bool isSleeping() const override;
    NxU32 getNbShapes() const override { return static_cast<NxU32>(kShapes.size()); }
    // Points into kShapes, so the array is valid for as long as that vector stays unchanged.
    NxShape* const* getShapes() const override { return kShapes.empty() ? nullptr : &kShapes[0]; }
    void* getUserData() const override { return lpUserData; }
    void setUserData(void* lpData) override { lpUserData = lpData; }
    NxScene& getScene() const override;

    CNxScene* lpScene;
    btRigidBody* lpBody = nullptr;
    btCompoundShape* lpCompound = nullptr;                 // owned; null for a single shape
    // Holds the local pose of a single shape. With a compound it stays the identity, because the
    // children carry their own poses.
    btTransform kShapeOffset = btTransform::getIdentity(); // body = pose * offset
    // In the order of the descriptor's shapes, which is also the order of the compound's children.
    std::vector<NxShape*> kShapes;                         // CNxShape, owned
    bool bDynamic = false;
    // Stays 0 for a static actor.
    float fMass = 0;
    void* lpUserData = nullptr;
};

// A triangle mesh shared by the actors made from it: they borrow lpShape instead of building their
// own. Bullet's index and vertex array refers to outside memory without copying it, so vectors
// handed to it must not be resized or freed while it is in use.
class CNxTriangleMesh : public NxTriangleMesh
{
public:
    NxU32 getNbVertices() const override { return static_cast<NxU32>(kPoints.size() / 3); }
    NxU32 getNbTriangles() const override { return static_cast<NxU32>(kIndices.size() / 3); }
    ~CNxTriangleMesh() override;
    std::vector<float> kPoints;
    std::vector<int> kIndices;
    btTriangleIndexVertexArray* lpArray = nullptr;
    btBvhTriangleMeshShape* lpShape = nullptr;
};

// Points and volume of a cooked hull. MakeShape builds a separate Bullet hull from the points for
// each shape, and Bullet copies them, so actors do not refer back to this object.
class CNxConvexMesh : public NxConvexMesh
{
public:
    NxU32 getNbVertices() const override { return static_cast<NxU32>(kPoints.size() / 3); }
    NxU32 getNbTriangles() const override { return static_cast<NxU32>(kIndices.size() / 3); }
    NxReal getVolume() const override { return fVolume; }
    std::vector<float> kPoints;
    std::vector<int> kIndices;
    float fVolume = 0;
};

// Raw samples, not yet scaled. MakeHeightField copies them into each shape with that shape's own
// scale, so a field can be used at several scales and is not referred to afterwards.
class CNxHeightField : public NxHeightField
{
public:
    NxU32 getNbRows() const override { return dwRows; }
    NxU32 getNbColumns() const override { return dwColumns; }
    NxU32 dwRows = 0, dwColumns = 0;
    std::vector<short> kSamples; // row r, column c at r * columns + c
};

class CNxSdk : public NxPhysicsSDK
{
public:
    explicit CNxSdk(NxUserOutputStream* lpStream);
    ~CNxSdk() override;
    bool setParameter(NxParameter parameter, NxReal value) override;
    NxReal getParameter(NxParameter parameter) const override;
    NxScene* createScene(const NxSceneDesc& desc) override;
    void releaseScene(NxScene& scene) override;
    NxHeightField* createHeightField(const NxHeightFieldDesc& desc) override;
    void releaseHeightField(NxHeightField& field) override { delete static_cast<CNxHeightField*>(&field); }
    NxTriangleMesh* createTriangleMesh(const NxStream& stream) override;
    // Actors still using the mesh would be left with a deleted Bullet shape, so release them
    // first.
    void releaseTriangleMesh(NxTriangleMesh& mesh) override { delete static_cast<CNxTriangleMesh*>(&mesh); }
    NxConvexMesh* createConvexMesh(const NxStream& stream) override;
    void releaseConvexMesh(NxConvexMesh& mesh) override { delete static_cast<CNxConvexMesh*>(&mesh); }
    NxUserOutputStream* getOutputStream() override { return lpOutput; }

    NxUserOutputStream* lpOutput;
    // Starts out as zeros, which leaves the debug drawing of getDebugRenderable switched off.
    float fParams[NX_PARAMS_NUM_VALUES] = {};
    std::vector<NxScene*> kScenes;
};

// Cooked mesh streams: see physics_cooking.cpp for the byte layout.
enum
{
    // These values are written into cooked streams, so changing one makes existing streams
    // unreadable.
    CookedMeshTriangles = 1,
    CookedMeshConvex = 2
};
// Answers false after sending a report; the vectors then hold nothing usable.
bool ReadCookedMesh(const NxStream& kStream, NxU32 dwKind, std::vector<float>& kPoints, std::vector<int>& kIndices,
                    NxUserOutputStream* lpOutput);
float HullVolume(const std::vector<float>& kPoints, const std::vector<int>& kIndices);

NxScene* NewScene(CNxSdk* lpSdk, const NxSceneDesc& kDesc);
void DeleteScene(NxScene* lpScene);
// Answers a pointer to a member of the scene: the scene must not be null, and the world goes when
// the scene goes.
btDiscreteDynamicsWorld* GetWorld(NxScene* lpScene);
NxUserOutputStream* GetOutput(NxScene* lpScene);
} // namespace nxdetail
