// CLevel: the entity editor's preview level. It derives from the game's
// level so that the engine's own entity manager builds the preview from the
// entity graph under edit, exactly as a running level would build the same
// file, and adds what the editor needs around it: the preview entity (a
// chain of top-level entities through their next links), an update bracket
// for the attachment and animated-object tabs, the edit mode of the 3D view,
// the show-AABB switch, the 13 node-type visibility switches of the debug
// drawing, a ray cast into the preview, selection of the hit node in a
// workspace, saving of the built entities and the preview's time.
//
// The level loads no level folder: no terrain, sectors or world. Its own
// resources (white, sky and icon textures, the empty animation set that every
// animated component of the preview shares, the aura box for projectors, the
// beam material) are loaded at once in Create, never streamed; so are the
// preview's models.
//
// Visibility indexes: 0 entity, 1 mesh, 2 sound, 3 light, 4 effect, 5 lens
// flare, 6 physics, 7 area, 8 none (kept, never drawn), 9 spring system,
// 10 ray, 11 projector, 12 trail caster. All 0 after construction.
//
// Life: constructed -> Create -> CreateFromMemory / BeginEntityUpdate and
// EndEntityUpdate / AddEntity whenever the graph changes -> MoveTime and the
// drawing every tick and frame -> Destroy (which empties the preview and
// gives up the level's renderers; Create may follow again).
//
// The drawing passes (plugin_entity_preview_draw.cpp): Render, then the
// frame's RenderSpringSystems, RenderRays, RenderProjectors, RenderHierarchy
// and the physics and area pairs; RenderTrails draws into the caller's object.
//
// Main thread only. Not copyable.
#pragma once

#include "ulmex_kyr_level.h"
#include "ulmex_shadowrenderer.h"

#include "core_animation_system.h"
#include "core_graphics_polygonrenderer.h"
#include "core_math_vectorspace.h"

#include <vector>

class CEngine_PostProcessor;
class CGraphics_LineRenderer;
class CGui_NodeWorkspace;
class CKyr_Environment;
class CKyr_FlareRenderer;
class CKyr_Lightmapper;
class CPhysics_SpringSystem;

class CLevel : public CKyr_Level
{
public:
    typedef TGraph<CSys_DataNode> Graph;
    typedef CEngine_EntityManager::SEM_RaycastInfo RaycastInfo;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Model>::THandleR ModelRef;
    typedef TResourceManager<CGraphics_Material>::THandleR MaterialRef;
    typedef CGraphics_PolygonRenderer::CRenderableObject RenderableObject;

    enum : unsigned long
    {
        NumVisibilitySwitches = 13,
        EditMode_Add = 0,
        EditMode_Select = 3,
        NumTrailSamples = 50,
    };
    enum : unsigned long
    {
        Show_Entity = 0,
        Show_Mesh = 1,
        Show_Sound = 2,
        Show_Light = 3,
        Show_Effect = 4,
        Show_Flare = 5,
        Show_Physics = 6,
        Show_Area = 7,
        Show_SpringSystem = 9,
        Show_Ray = 10,
        Show_Projector = 11,
        Show_TrailCaster = 12,
    };

    // Calls of the debug drawing passes since Create (for the frame's checks).
    struct SDrawCounts
    {
        unsigned long dwHierarchy = 0;
        unsigned long dwPhysics = 0;
        unsigned long dwAreas = 0;
        unsigned long dwProjectors = 0;
        unsigned long dwSprings = 0;
        unsigned long dwRays = 0;
    };

    CLevel();
    ~CLevel() override;
    CLevel(const CLevel&) = delete;
    CLevel& operator=(const CLevel&) = delete;

    // ---- Life ----------------------------------------------------------------
    // Destroy; the systems stored; the level's own sort renderer for the
    // entity manager, which gets no physics system but the spring system;
    // the shadow renderer; the resources loaded at once; the polygon
    // renderer with its beam object. 1 (missing resources stay empty).
    virtual Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_Animation_System* lpAnimation,
                          CKyr_Environment* lpEnvironment, CPhysics_SpringSystem* lpSprings);
    // Clear, the sector table, the shadow and polygon renderers (the beam
    // object forgotten). 1.
    virtual Result Destroy();
    // The shadow renderer, then the polygon renderer. 1.
    virtual Result Invalidate();
    virtual Result Restore();
    // The preview back to the entity manager; the list empty. 1.
    virtual Result Clear();

    // ---- Building ------------------------------------------------------------
    // Replaces the preview with one entity at the frame carrying one mesh of
    // the model and material set. 0 (preview empty) for a model that is not
    // loaded, a null frame, an empty pool or no mesh.
    virtual Result AddEntity(CMath_VectorSpace* lpFrame, ModelRef hModel, DWORD dwMaterialSet);
    // Builds the preview from the graph (node names repaired first): the new
    // tree streamed in, its components given the preview animation set, its
    // effects activated, boxes and channels bound; the old tree destroyed
    // last. A graph that builds nothing leaves no preview, logs "failed to
    // create graphed entity" at level 3 and answers 0.
    virtual Result CreateFromMemory(Graph* lpGraph);
    // The same build kept open for attachments: the new tree becomes the
    // preview at once and the previous one is answered (null when there was
    // none, and after a failed build, which destroys it and logs the line).
    virtual EntityNode* BeginEntityUpdate(Graph* lpGraph);
    // Finishes the preview as CreateFromMemory does, without activating
    // effects, and destroys lpPrevious. 1.
    virtual Result EndEntityUpdate(EntityNode* lpPrevious);
    // The entity manager's attachment operations on the preview entity.
    virtual Result AddAttachment(const wchar_t* lpFile, const wchar_t* lpEntityName);
    virtual Result AddAttachmentFromGraph(Graph* lpGraph);
    virtual Result AddAttachmentsFromGraph(Graph* lpGraph);
    // Adds to the workspace a node of its "Composite Object" template at
    // (100, 100), linked (link 0) to the last "Entity" or "Entity, Angular"
    // node whose "nodename" is lpEntityName, with "compositefile" lpFile.
    // 0 (nothing added) without workspace, template or such node.
    virtual Result AddAttachmentToGraph(CGui_NodeWorkspace* lpWorkspace, const wchar_t* lpEntityName,
                                        const wchar_t* lpFile);
    // The same on a bare graph (a node without template data). 0 as above.
    Result AddAttachmentToGraph(Graph* lpGraph, const wchar_t* lpEntityName, const wchar_t* lpFile);
    // Reloads every "effectfile" of the graph's "Effect" nodes. 1.
    Result UpdateEffects(Graph* lpGraph);

    // ---- Time ----------------------------------------------------------------
    // Streamed materials, the animated kinds at the preview time, movement
    // under an identity frame, one trail sample per caster, boxes. 1.
    virtual Result MoveTime(const CMath_Vector3& vCamera, float fStep);
    virtual float GetTickCount() { return fTickCount; }
    virtual Result SetCurrentTime(float fTime);
    Result SetTickCount(float fTime) { return SetCurrentTime(fTime); }
    virtual Result RecalculateEntityAABB();
    // The base level's resource pass (1 requests, others release) on the
    // list, or on lpFirst and the entities behind it. 1.
    virtual Result StreamResources(int iMode);
    virtual Result StreamResources(EntityNode* lpFirst, int iMode);

    // ---- Scene ---------------------------------------------------------------
    // Clears both, gathers the preview's lights and flares, lets the
    // lightmapper render at the camera. 1.
    virtual Result Preprocess(CGraphics_Camera* lpCamera, CKyr_Lightmapper* lpLightmapper,
                              CKyr_FlareRenderer* lpFlares);
    // Lights, flares and sounds of the preview (or of lpFirst and those behind
    // it) into the two renderers, which are not cleared. 1.
    virtual Result PreprocessScene(EntityNode* lpFirst, CMath_VectorSpace* lpFrame, CGraphics_Camera* lpCamera,
                                   CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares);
    virtual Result PreprocessScene(CMath_VectorSpace* lpFrame, CGraphics_Camera* lpCamera,
                                   CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares);

    // ---- Drawing (plugin_entity_preview_draw.cpp) -------------------------
    // The circling shadow light, the entities, and with show AABB exactly 1
    // their boxes (the workspace's active mesh blue). 1.
    virtual Result Render(SSceneRenderData* lpData, CGui_NodeWorkspace* lpWorkspace);
    Result Render(SSceneRenderData* lpData) { return Render(lpData, nullptr); }
    virtual Result RenderHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines);
    // Begin the primitive renderer with the white texture; 0 when it
    // cannot. The area pair does exactly the same.
    virtual int BeginPhysicsRendering();
    virtual Result EndPhysicsRendering();
    virtual Result RenderPhysicsHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines);
    int BeginAreaRendering() { return BeginPhysicsRendering(); }
    Result EndAreaRendering() { return EndPhysicsRendering(); }
    Result RenderAreaHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines);
    Result RenderProjectors(SSceneRenderData* lpData);
    Result RenderRays(SSceneRenderData* lpData);
    // Draws the preview's cloth; from now on the spring system steps only
    // the kinds of this tree (the game's rule: only the kinds drawn move).
    Result RenderSpringSystems(SSceneRenderData* lpData);
    // The trail ribbons of the preview into lpObject with the material,
    // drawn with the graphics system's polygon renderer. 1.
    Result RenderTrails(SSceneRenderData* lpData, RenderableObject* lpObject, MaterialRef hMaterial);
    const SDrawCounts& GetDrawCounts() const { return kCounts; }

    // ---- Picking and saving --------------------------------------------------
    // Each top-level entity tests the ray in its own frame; the nearest hit
    // is in the record (none: distance below 0). 1.
    virtual Result Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, RaycastInfo* lpInfo);
    // Activates the workspace node the hit was built from. The hit's source
    // node is only compared with the graph's node addresses, never read: the
    // workspace may have deleted it. A miss, a hit without source node or no
    // workspace keeps the selection; a source not in the graph activates
    // none (-1). 1.
    virtual Result Select(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection,
                          CGui_NodeWorkspace* lpWorkspace);
    // "addentity:" and the entity's block per top-level entity, written
    // beside the file and put in its place only when every write succeeded.
    // 0 (the old file as it was) when it cannot be written.
    virtual Result SaveEntityToFile(const wchar_t* lpPath);

    // ---- Switches and accessors ----------------------------------------------
    virtual Result SetCurrentEditMode(unsigned long dwMode);
    virtual unsigned long GetCurrentEditMode() { return dwEditMode; }
    int GetShowAABB() const { return bShowAABB; }
    Result SetShowAABB(int bValue);
    // 0 (no change) for an index of 13 or more; get answers 0 for it.
    virtual Result SetNodeTypeVisibility(unsigned long dwIndex, int bValue);
    virtual int GetNodeTypeVisibility(unsigned long dwIndex);
    virtual Result ToggleNodeTypeVisibility(unsigned long dwIndex);

    // The bounding-sphere display switch (the View menu's "Show Model
    // Bounding Spheres"); 0 at first.
    int bShowBoundingSpheres = 0;

    EntityNode* GetEntity() const { return lpEntity; }
    CEngine_AnimationSetRef& GetAnimation() { return hAnimation; }
    CEngine_ShadowRenderer* GetShadowRenderer() { return &kShadowRenderer; }
    RenderableObject* GetBeamObject() const { return lpBeam; }
    Result SetPostProcessor(CEngine_PostProcessor* lpNew);
    CEngine_PostProcessor* GetPostProcessor() const { return lpPostProcessor; }

protected:
    EntityNode* _Build(Graph* lpGraph);
    // Streaming, the animation link pass, boxes and channels of the list.
    Result _Finish(int bActivateEffects);
    // The entity boxes, children under this entity's placement.
    Result RenderEntityAABB(CGraphics_Camera* lpCamera, EntityNode* lpNode, const CMath_Matrix4x4& kParent,
                            CGui_NodeWorkspace* lpWorkspace);
    Result _RenderHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines, EntityNode* lpNode);
    virtual Result _RenderPhysicsNode(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines, EntityNode* lpNode);
    Result _RenderAreaNode(SSceneRenderData* lpData, EntityNode* lpNode);
    void FlagDrawnSprings(EntityNode* lpNode);
    Result _RenderTrails(RenderableObject* lpObject, EntityNode* lpNode);
    Result _RenderIcon(SSceneRenderData* lpData, const CMath_Vector3& p, unsigned long dwCell,
                       const CMath_Color& kColor);

    EntityNode* lpEntity;
    CEngine_AnimationSetRef hAnimation;
    float fTickCount;
    unsigned long dwEditMode;
    int bShowAABB;
    TextureRef hWhiteTexture;
    TextureRef hSkyTexture;
    CEngine_ShadowRenderer kShadowRenderer;
    ModelRef hBoxModel;
    int bVisibility[NumVisibilitySwitches];
    TextureRef hIconTexture;
    RenderableObject* lpBeam;
    CGraphics_PolygonRenderer kPolygonRenderer;
    MaterialRef hBeamMaterial;
    CEngine_PostProcessor* lpPostProcessor;
    CPhysics_SpringSystem* lpSpringSystem;
    SDrawCounts kCounts;
    // The beam object's quads of a frame (kept to spare the allocations).
    std::vector<CGraphics_Model::ModelVertex> kBeamVertices;
    std::vector<unsigned long> kBeamIndices;
};
