// Entity trees: the node base shared by entities and components, the entity
// node with its child list and one list per component kind, the pools that
// hand every item out and take it back, and the record of a ray cast.
//
// Every entity and component lives in a pool node (TNode of its class, which
// adds one next link); an entity's lists are chains of such nodes, newest
// first. Items are never created with new by their users: the add
// operations take them from the pools of the entity's industry, and an
// entity given back to its pool returns its whole subtree (Remove).
//
// Kinds are reported to a ParseCallback by a four-character code held as a
// big-endian number ("MESH" is 0x4D455348) and selected in Parse by one bit
// per kind.
#pragma once

#include <windows.h>

#include "ulmex_api.h"
#include "ulmex_scenedata.h"

#include "core_animation_object.h"
#include "core_animation_set.h"
#include "core_audio_object.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_system_object.h"
#include "core_math_aabb.h"
#include "core_math_vectorspace.h"
#include "core_templates.h"
#include "core_templates_graph.h"
#include "core_templates_resourcekinds.h"
#include "core_templates_resourcemanager.h"
#include "core_system_datanode.h"
#include "ulmex_physics_api.h"
#include "ulmex_physics_springsystem.h"

class CEngine_SortRenderer;
class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;

class ULMEX_API CEngine_EntityManager : public CGraphics_System_Object,
                                        public CAudio_System_Object,
                                        public CPhysics_System_Object,
                                        public CPhysics_SpringSystem_Object
{
public:
    class CEM_EntityNode;
    class CEM_Component;
    class CEM_Entity;
    class CEM_Entity_Mesh;
    class CEM_Entity_Sound;
    class CEM_Entity_Light;
    class CEM_Entity_Effect;
    class CEM_Entity_SpringSystem;
    class CEM_Entity_Flare;
    class CEM_Entity_Area;
    class CEM_Entity_Physics;
    class CEM_Entity_Ray;
    class CEM_Entity_Projector;
    class CEM_Entity_TrailCaster;
    class CEM_Industry;
    struct SEM_RaycastInfo;
    struct SEM_RaycastTempData;

    // Codes reported to a ParseCallback: four characters, the first in the
    // high byte.
    enum Code : DWORD
    {
        Code_Entity = 0x454E5454,       // "ENTT"
        Code_Mesh = 0x4D455348,         // "MESH"
        Code_Sound = 0x534F554E,        // "SOUN"
        Code_Light = 0x4C474854,        // "LGHT"
        Code_Effect = 0x45464354,       // "EFCT"
        Code_SpringSystem = 0x53505253, // "SPRS"
        Code_Flare = 0x464C4152,        // "FLAR"
        Code_Area = 0x41524541,         // "AREA"
        Code_Physics = 0x50485953,      // "PHYS"
        Code_Ray = 0x52415920,          // "RAY " (a trailing blank)
        Code_Projector = 0x50524F4A,    // "PROJ"
        Code_TrailCaster = 0x54524353,  // "TRCS"
    };

    // Kind bits of the entity's Parse.
    enum KindBit : DWORD
    {
        Kind_Entity = 0x1,
        Kind_Mesh = 0x2,
        Kind_Sound = 0x4,
        Kind_Light = 0x8,
        Kind_Effect = 0x10,
        Kind_SpringSystem = 0x20,
        Kind_Flare = 0x40,
        Kind_Area = 0x80,
        Kind_Physics = 0x100,
        Kind_Ray = 0x200,
        Kind_Projector = 0x400,
        Kind_TrailCaster = 0x800,
        Kind_All = 0xFFFFFFFF,
    };

    // Called once per reported item with its code; the result is not looked at.
    typedef Result (*ParseCallback)(DWORD dwCode, CEM_EntityNode* lpNode, void* lpUser);

    typedef TResourceManager<CGraphics_Model>::THandleR ModelRef;
    typedef TResourceManager<CEngine_AnimationSet>::THandleR AnimationSetRef;

    typedef TGraph<CSys_DataNode> Graph;
    typedef TResourceManager<CFile_Parser>::THandleR FileRef;

    // Node kinds of an entity graph, written into each node's type field.
    enum NodeType : unsigned long
    {
        Node_SceneRoot = 0,
        Node_Entity = 1,
        Node_EntityAngular = 2,
        Node_Composite = 3,
        Node_Area = 4,
        Node_Mesh = 5,
        Node_InstanceFlags = 6,
        Node_MeshOffset = 7,
        Node_Pivot = 8,
        Node_PivotFromMeshGizmo = 9,
        Node_PivotFromMeshAxis = 10,
        Node_PhysicsBox = 11,
        Node_PhysicsSphere = 12,
        Node_PhysicsCapsule = 13,
        Node_PhysicsMesh = 14,
        Node_MeshParameters = 15,
        Node_Color = 16,
        Node_Sound = 17,
        Node_Light = 18,
        Node_Effect = 19,
        Node_LensFlare = 20,
        Node_RenderingLayer = 21,
        Node_MaterialData = 22,
        Node_SpringSystem = 23,
        Node_Ray = 24,
        Node_Projector = 25,
        Node_TrailCaster = 26,
        Node_Unknown = 0xFFFFFFFF,
    };

    // Creation counters, one pair per kind.
    enum CounterKind
    {
        Count_Entities,
        Count_Meshes,
        Count_Sounds,
        Count_Lights,
        Count_Effects,
        Count_SpringSystems,
        Count_Flares,
        Count_Areas,
        Count_Physics,
        Count_Rays,
        Count_Projectors,
        Count_TrailCasters,
        NumCounters
    };
    struct SCreationCounter
    {
        float fCount;
        DWORD dwCount;
    };

    // Composite files nested deeper than this are not built (with a log line).
    enum { MaxCompositeDepth = 32 };

    // The one model render record that entities draw with at once.
    static CEngine_ModelRenderer::SModelRenderDataEx* GetSharedRenderData();

    CEngine_EntityManager();
    virtual ~CEngine_EntityManager();
    CEngine_EntityManager(const CEngine_EntityManager&) = delete;
    CEngine_EntityManager& operator=(const CEngine_EntityManager&) = delete;

    // Stores the four systems (any may be null), hands the graphics and
    // audio systems and the sort renderer to the pools; 1.
    Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CPhysics_System* lpPhysics,
                  CPhysics_SpringSystem* lpSprings);
    // Releases every cached file; 1.
    Result Destroy();
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    // Seen by the entities only after the next Create.
    Result SetSortRenderer(CEngine_SortRenderer* lpRenderer)
    {
        lpSortRenderer = lpRenderer;
        return Res_Ok;
    }
    CEngine_SortRenderer* GetSortRenderer() const { return lpSortRenderer; }
    Result SetInitializeResources(int bValue)
    {
        bInitializeResources = bValue;
        return Res_Ok;
    }
    int GetInitializeResources() const { return bInitializeResources; }
    CEM_Industry* GetIndustry() const { return lpIndustry; }
    unsigned long GetNumStreamedMaterials() const;
    unsigned long GetNumCachedFiles() const { return aCachedFiles.GetNumItems(); }
    const SCreationCounter& GetCreationCounter(CounterKind eKind) const { return kCounters[eKind]; }
    // The same record to change (the developer console's statistics tests).
    SCreationCounter& GetCreationCounter(CounterKind eKind) { return kCounters[eKind]; }

    // Builds the trees of an entity graph (see ulmex_entitymanager_loader.cpp
    // for the node kinds): the first top-level entity, the others behind it
    // through the next links; null without a "Scene Root", for a null graph
    // or when nothing was built. Writes the node kinds into the graph's type
    // fields and forces the next streamed-material update.
    TNode<CEM_Entity>* CreateEntityFromMemory(Graph* lpGraph);
    // Gives the entity and every entity linked after it back to the pools;
    // 0 for null.
    Result DestroyEntity(TNode<CEM_Entity>* lpEntity);

    // Keeps the file loaded for the manager's life; one entry per file. 1
    // whether or not the file opened.
    Result AddCachedFile(const wchar_t* lpPath);

    Result ForceRefreshStreamedMaterials()
    {
        bForceRefresh = 1;
        return Res_Ok;
    }
    // Creates the missing materials of streamed meshes whose models have
    // arrived; does nothing unless the model manager initialised a model
    // since the last run or a refresh was forced. 1.
    Result UpdateStreamedMaterials();

    // Hangs the trees of an entity file under the first entity named
    // lpParent of the list lpTree (searched through each top-level entity
    // in turn), in front of its children; *lppFirst (when given) receives
    // the first built entity. 0 and no change for a null tree, an unknown
    // parent, a file that cannot be read or a graph that builds nothing.
    Result AddAttachment(TNode<CEM_Entity>* lpTree, const wchar_t* lpFile, const wchar_t* lpParent,
                         TNode<CEM_Entity>** lppFirst);
    // Every "Attachment" linked to the first "Category" node; lpParent, when
    // given, replaces the nodes' own "parent". 0 without a "Category".
    Result AddAttachmentFromGraph(TNode<CEM_Entity>* lpTree, Graph* lpGraph, TNode<CEM_Entity>** lppFirst,
                                  const wchar_t* lpParent);
    Result AddAttachmentFromGraph(TNode<CEM_Entity>* lpTree, Graph* lpGraph, TNode<CEM_Entity>** lppFirst)
    {
        return AddAttachmentFromGraph(lpTree, lpGraph, lppFirst, nullptr);
    }
    // The ".attachment" file of every "Attachment" node; 0 at the first file
    // that cannot be opened, keeping what was attached before it.
    Result AddAttachmentsFromGraph(TNode<CEM_Entity>* lpTree, Graph* lpGraph);

    TNode<CEM_Entity>* BeginEntityUpdate(TNode<CEM_Entity>*, Graph*) { return nullptr; }
    Result EndEntityUpdate(TNode<CEM_Entity>*) { return Res_Ok; }

    // Resets the six material slots, then applies every "Material Data" node
    // linked to the mesh node (slot below 6). The loader does not call it.
    Result _InitFromMemory_MeshMaterialData(Graph* lpGraph, unsigned long dwNode, CEM_Entity_Mesh* lpMesh);

protected:
    struct SLoad;

    Result _CreateFromMemory_Entity(SLoad& kLoad, unsigned long dwNode, TNode<CEM_Entity>*& lpList);
    Result _InitFromMemory_Entity(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _InitFromMemory_MeshOffset(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_Mesh(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _InitFromMemory_Mesh(SLoad& kLoad, unsigned long dwNode, CEM_Entity_Mesh* lpMesh);
    // Re-makes the material handles of the mesh's set by name, unloaded.
    Result _NameMaterials(CEM_Entity_Mesh* lpMesh);
    int _IsCompositeOpen(const wchar_t* lpFile);
    Result _CreateFromMemory_Composite(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_Pivot(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _InitFromMemory_Pivot(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpChild);
    Result _InitFromMemory_PivotFromMeshGizmo(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpChild);
    Result _InitFromMemory_PivotFromMeshAxis(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpChild);
    // The kinds of the other components: scanned in their place, built by
    // their own code.
    Result _CreateFromMemory_Components(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity, DWORD dwKind);
    // One scan per kind, each in the file of its component.
    Result _CreateFromMemory_Sound(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_Light(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_Effect(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_SpringSystem(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_Flare(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_Physics(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_Area(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_Ray(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_Projector(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);
    Result _CreateFromMemory_TrailCaster(SLoad& kLoad, unsigned long dwNode, CEM_Entity* lpEntity);

    void _Count(CounterKind eKind)
    {
        kCounters[eKind].fCount += 1.0f;
        ++kCounters[eKind].dwCount;
    }
    // Keeps an opened file when this is its first holder and not the editor.
    void _CacheIfFirst(FileRef& hFile);
    TGraphicsResourceManager<CGraphics_Model>* _Models() const;
    TGraphicsResourceManager<CGraphics_Material>* _Materials() const;

    SCreationCounter kCounters[NumCounters];
    CEM_Industry* lpIndustry;
    CEngine_SortRenderer* lpSortRenderer;
    int bInitializeResources;
    TArray<FileRef> aCachedFiles;
    DWORD dwLastModelCount;
    int bForceRefresh;
    CGraphics_Model mdlScratch;
    // Composite files being built, outermost first: a file met again is a loop.
    TArray<CSys_String> aCompositeStack;
};

// The base of everything that hangs in an entity tree. Construction and
// Remove leave both vector spaces at the identity with position 0.
class ULMEX_API CEngine_EntityManager::CEM_EntityNode : public CEngine_AnimationObject
{
public:
    enum { NameLength = 16 };

    CEM_EntityNode();
    ~CEM_EntityNode() override;

    Result LinkAnimations() override = 0;
    Result UpdateAnimations(float fTime) override = 0;
    // Clears the user and instance data, resets both vector spaces and
    // releases the animation set; 1.
    virtual Result Remove();
    // Reads and drops the lines of one block; 1.
    virtual Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);
    // An empty block; 0 when the block cannot be started.
    virtual Result Save(CFile_Saver* lpSaver);

    void* GetUserData() const { return lpUserData; }
    Result SetUserData(void* lpData)
    {
        lpUserData = lpData;
        return Res_Ok;
    }
    void* GetInstanceData() const { return lpInstanceData; }
    Result SetInstanceData(void* lpData)
    {
        lpInstanceData = lpData;
        return Res_Ok;
    }
    CMath_VectorSpace* GetVectorSpace() { return &vsLocal; }
    CMath_VectorSpace* GetGlobalVectorSpace() { return &vsGlobal; }
    CMath_AABB* GetAABB() { return &aabbBox; }
    int GetResetAnimation() const { return bResetAnimation; }
    Result SetResetAnimation(int bValue)
    {
        bResetAnimation = bValue;
        return Res_Ok;
    }
    // The name, cut to 15 characters; null sets it empty.
    Result SetName(const wchar_t* lpName);
    const wchar_t* GetName() const { return szName; }
    // 1 when the name is not empty and equals lpName exactly.
    int HasName(const wchar_t* lpName) const;

    CEM_Industry* lpIndustry;
    void* lpUserData;
    void* lpInstanceData;
    CMath_VectorSpace vsLocal;
    CMath_VectorSpace vsGlobal;
    CMath_AABB aabbBox;
    wchar_t szName[NameLength];
    AnimationSetRef hAnimationSet;
    int bResetAnimation;

protected:
    // World placement under the owner's global space: the position as a
    // point, the three axes as directions.
    void PlaceUnder(const CMath_VectorSpace* lpOwner);
};

// The result of an entity ray cast. fDistance below 0 means no hit yet.
struct ULMEX_API CEngine_EntityManager::SEM_RaycastInfo
{
    SEM_RaycastInfo()
        : fDistance(-1.0f), lpEntity(nullptr), lpTag(0), lpMesh(nullptr), bOnlyScripted(0), bOnlyColliders(0),
          bIgnoreNoRaycast(0)
    {
    }

    float fDistance;
    TNode<CEM_Entity>* lpEntity;
    unsigned long long lpTag;
    TNode<CEM_Entity_Mesh>* lpMesh;
    int bOnlyScripted;
    int bOnlyColliders;
    int bIgnoreNoRaycast;
};

// Caller data carried through a ray cast; its first word is stored with a hit.
struct ULMEX_API CEngine_EntityManager::SEM_RaycastTempData
{
    unsigned long long qwTag;
};

#include "ulmex_entitymanager_components.h"
#include "ulmex_entitymanager_entity.h"
