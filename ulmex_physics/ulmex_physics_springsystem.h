// The spring (cloth) system: 15 shared mass-spring meshes, one per kind
// 0..14, each a W x H grid of unit-mass nodes joined by springs, with pinned
// nodes that hold it in place and a force of gravity plus a wind that turns
// with the clock. It uses no rigid-body layer.
//
// Conventions: positions are in mesh space and metres, the grid spacing is
// 0.1875; node i belongs to vertex i (row by row, vertex k = row * W +
// column); springs are one-sided (each node keeps its own list, a pair of
// neighbours holds one spring in each). Node and spring pointers point into
// the mesh's own arrays, which are sized once by InitializeMesh and never
// grow afterwards. Main thread only.
//
// Drawing goes through CSpringSystem_Renderer: a mesh asks its renderer for
// one render object when it is built and fills it in Update. Without a
// renderer the meshes simulate as usual and Update answers 0.
#pragma once

#include "core_graphics_system_object.h"
#include "core_math_aabb.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "ulmex_physics_api.h"

class CPhysics_SpringSystem;

// One render vertex in the standard model layout: 17 floats, 68 bytes.
struct SpringModelVertex
{
    CMath_Vector3 vPosition;
    CMath_Vector3 vNormal;
    float fU, fV;
    CMath_Vector3 vTangent;
    CMath_Vector3 vSecond;
    float fU2, fV2;
    float fWeight;
};

// A render object the meshes fill: the polygon renderer's object calls.
class ULMEX_PHYSICS_API CSpringSystem_RenderObject
{
public:
    virtual ~CSpringSystem_RenderObject() {}
    virtual Result Clear() = 0;
    virtual Result AddIndexedList(unsigned long dwVertices, const SpringModelVertex* lpVertices,
                                  unsigned long dwIndices, const unsigned long* lpIndices,
                                  unsigned long dwPrimitives) = 0;
    virtual Result RefreshVertexBuffer() = 0;
};

// Hands out and takes back render objects (the polygon renderer's role).
class ULMEX_PHYSICS_API CSpringSystem_Renderer
{
public:
    virtual ~CSpringSystem_Renderer() {}
    // Null when no object can be made.
    virtual CSpringSystem_RenderObject* AddRenderingObject() = 0;
    virtual Result DeleteRenderingObject(CSpringSystem_RenderObject* lpObject) = 0;
};

struct SpringSystemVertex
{
    float fU, fV;
    CMath_Vector3 vNormal;
    CMath_Vector3 vPosition;
};

class CSpringNode;

struct CSpring
{
    CSpringNode* lpNode; // the other end
    float fRestLength;
};

class ULMEX_PHYSICS_API CSpringNode
{
public:
    // No vertex; spring list grow step 32.
    CSpringNode();
    // Velocity 0, no springs (grow step 16), not pinned.
    CSpringNode(CMath_Vector3* lpPositionIn, CMath_Vector3* lpNormalIn);

    // Appends a spring towards lpOther whose rest length is the current
    // distance. Res_Error when the list cannot grow.
    Result AddSpring(CSpringNode* lpOther);

    CMath_Vector3* lpPosition;
    CMath_Vector3* lpNormal;
    CMath_Vector3 vVelocity;
    TArray<CSpring> aSprings;
    unsigned long dwNeighbours; // springs of the neighbour fan (normals)
    int bPinned;
};

class ULMEX_PHYSICS_API CPhysics_SpringSystem_Mesh : public CGraphics_System_Object
{
public:
    enum
    {
        NumKinds = 15
    };

    CPhysics_SpringSystem_Mesh();
    ~CPhysics_SpringSystem_Mesh() override;
    CPhysics_SpringSystem_Mesh(const CPhysics_SpringSystem_Mesh&) = delete;
    CPhysics_SpringSystem_Mesh& operator=(const CPhysics_SpringSystem_Mesh&) = delete;

    // Empties every array, gives the render object back to the renderer,
    // resets stiffness 800, force 0 and force scale 1; bUpdate is kept. Res_Ok.
    Result Destroy();
    // Rebuilds the mesh as dwKind of the kind table at the given size.
    // Res_Error (empty mesh) when a size is 0, the grid is too large
    // (MaxNodes) or memory runs out; Res_Ok with an empty mesh for a kind
    // above 14.
    Result InitializeMesh(unsigned long dwKind, unsigned long dwWidth, unsigned long dwHeight);
    // Nodes for the vertices with the grid's one- and two-step neighbour
    // springs. Res_Error without vertices (or a vertex count that is not W x H).
    Result BuildField(unsigned long dwWidth, unsigned long dwHeight, SpringSystemVertex* lpVertices);
    // Nodes for the vertices, each joined to every vertex closer than about
    // 2.01 grid steps. Res_Error without vertices.
    Result _BuildMesh();

    // One integrator step of fStep seconds (not capped here; a step that is
    // not a positive finite number moves nothing). Res_Ok.
    Result MoveTime(float fStep);
    // Vertex normals from each node's neighbour fan. Res_Ok.
    Result CalculateNormals();
    // Refills the render object from the nodes and the box. Res_Error without
    // render object, vertices, model vertices or size.
    Result Update();

    Result SetForce(CMath_Vector3 vForceIn);
    CMath_Vector3 GetForce() const { return vForce; }
    CMath_AABB& GetAABB() { return Box; }
    CSpringNode* GetNode(unsigned long i) { return aNodes[i]; }
    unsigned long GetNodeCount() const { return aNodes.GetNumItems(); }

    // The drawing seam, kept across Destroy. A built mesh gives its render
    // object back to the old renderer and takes one from the new.
    void SetRenderer(CSpringSystem_Renderer* lpRendererIn);

    // Larger grids are refused (the largest kind has 256 nodes; kind 12's
    // links cost nodes squared).
    enum
    {
        MaxNodes = 4096
    };

    int bUpdate;
    unsigned long dwWidth;
    unsigned long dwHeight;
    float fStiffness;
    CMath_Vector3 vForce;
    CMath_Vector3 vForceScale;
    CMath_AABB Box;
    TArray<SpringSystemVertex> aVertices;
    TArray<SpringModelVertex> aModelVertices;
    TArray<unsigned long> aIndices;
    CSpringSystem_RenderObject* lpRenderable;
    TArray<CSpringNode> aNodes;

private:
    Result MakeNodes();
    void PlaceVertices(unsigned long dwKind);
    void MakeTriangles(unsigned long dwKind);
    void PinNodes(unsigned long dwKind);
    void SetKindConstants(unsigned long dwKind);

    CSpringSystem_Renderer* lpRenderer;
};

// A mesh kind of one spring system (0xFFFFFFFF = empty).
class ULMEX_PHYSICS_API CSpringHandle
{
public:
    CSpringHandle() : dwIndex(0xFFFFFFFF), lpSpringSystem(nullptr) {}

    int IsValid() const { return dwIndex != 0xFFFFFFFF; }
    Result Destroy();
    CPhysics_SpringSystem* GetSpringSystem() const { return lpSpringSystem; }
    // Null without system or for a kind out of range.
    CSpringSystem_RenderObject* GetRenderableObject() const;
    // A copy of the mesh's box; (0, 0, 0)-(0.01, 0.01, 0.01) without system
    // or for a kind out of range.
    CMath_AABB GetAABB() const;
    // Flags the mesh to move in the next MoveTime: 0 without system or for a
    // kind out of range, else 1.
    Result UpdateOnNextFrame();

    unsigned long dwIndex;
    CPhysics_SpringSystem* lpSpringSystem;
};

class ULMEX_PHYSICS_API CPhysics_SpringSystem : public CGraphics_System_Object
{
public:
    CPhysics_SpringSystem();
    ~CPhysics_SpringSystem() override;
    CPhysics_SpringSystem(const CPhysics_SpringSystem&) = delete;
    CPhysics_SpringSystem& operator=(const CPhysics_SpringSystem&) = delete;

    // Deletes every mesh; Res_Ok.
    Result Destroy();
    // Destroy, then stores the graphics system and builds the 15 meshes of
    // the kind table (a mesh that cannot be made is logged and left out);
    // Res_Ok.
    Result Create(CGraphics_System* lpGraphics);
    // Caps the step at 0.016 s (a negative or NaN step moves nothing), sets
    // gravity and the clock's wind, and moves every flagged mesh. Res_Ok.
    Result MoveTime(float fStep);
    virtual Result SetForce(CMath_Vector3 vForceIn);
    CMath_Vector3 GetForce() const { return vForce; }

    // handle = {kind, this}; the kind is not checked. Res_Ok.
    Result CreateResource(CSpringHandle& kHandle, unsigned long dwKind, unsigned long dwUnused);
    CPhysics_SpringSystem_Mesh* GetPhysicsMesh(unsigned long i) const { return aMeshes.Get(i); }
    unsigned long GetNumMeshes() const { return aMeshes.GetNumItems(); }
    // 0 for a kind out of range, else the mesh's flag is set and 1.
    Result UpdateOnNextFrame(unsigned long i);
    // Every flag 0; Res_Ok.
    Result ClearAllMeshUpdateFlags();
    // Refills every mesh's render object; Res_Ok.
    Result Update();
    // 0 for a handle out of range, else the mesh's Update and 1.
    Result Update(CSpringHandle& kHandle);

    // The drawing seam: given to every mesh now and to those Create makes.
    void SetRenderer(CSpringSystem_Renderer* lpRendererIn);

    // The wind of the clock reading (milliseconds) for both phases.
    static CMath_Vector3 WindAt(unsigned long dwTurnMs, unsigned long dwPhaseMs);

protected:
    Result CalculateNormals();

    CMath_Vector3 vForce;
    TPArray<CPhysics_SpringSystem_Mesh> aMeshes;
    CSpringSystem_Renderer* lpRenderer;
};

// Holder of the spring system (not owned).
class ULMEX_PHYSICS_API CPhysics_SpringSystem_Object
{
public:
    CPhysics_SpringSystem_Object() : lpSpringSystem(nullptr) {}
    Result SetSpringSystem(CPhysics_SpringSystem* lpSystem)
    {
        lpSpringSystem = lpSystem;
        return Res_Ok;
    }
    CPhysics_SpringSystem* GetSpringSystem() const { return lpSpringSystem; }

protected:
    CPhysics_SpringSystem* lpSpringSystem;
};
