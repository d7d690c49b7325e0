// CLevel: the entity editor's preview level. It derives from the game's
// level so that the engine's own entity manager builds the preview from the
// entity graph under edit, exactly as a running level would build the same
// file, and adds what the editor needs around it: the preview entity (a
// chain of top-level entities through their next links), an update bracket
// for the attachment and animated-object tabs, the edit mode of the 3D view,
// the show-AABB switch, the 13 visibility switches of the debug drawing, a
// ray cast into the preview, selection of the hit node in a workspace, and
// the level's own animation time.
//
// This is the least the plug-in's shell needs: the debug drawing passes
// (hierarchy, physics shapes, areas, springs, rays, projectors) are entry
// points that count their calls and draw nothing yet.
//
// The preview's models are loaded at once, never streamed.
//
// Life: constructed -> Create -> CreateFromMemory / Begin- and
// EndEntityUpdate whenever the graph changes -> MoveTime and Render every
// tick and frame -> Destroy (which only empties the preview; Create may
// follow again).
//
// Main thread only. Not copyable.
#pragma once

#include "ulmex_kyr_level.h"

#include "core_animation_system.h"
#include "core_math_vectorspace.h"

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

    enum : unsigned long
    {
        NumVisibilitySwitches = 13,
        EditMode_Add = 0,
        EditMode_Select = 3,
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

    Result SetPostProcessor(CEngine_PostProcessor* lpNew);
    CEngine_PostProcessor* GetPostProcessor() const { return lpPostProcessor; }
    // Destroy, then the systems bound: the level's own sort renderer, the
    // entity manager without physics but with the spring system. 1.
    virtual Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_Animation_System* lpAnimation,
                          CKyr_Environment* lpEnvironment, CPhysics_SpringSystem* lpSprings);
    // Empties the preview (the entity back to the manager). 1.
    virtual Result Destroy();
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    // Builds the preview from the graph: the seven named node kinds get an
    // empty "nodename" when they have none; on success the new entity
    // replaces the old one (destroyed last). A graph that builds nothing
    // leaves no preview, logs "failed to create graphed entity" at level 3
    // and answers 0.
    virtual Result CreateFromMemory(Graph* lpGraph);
    // The same build, kept open for attachments: the entity (which becomes
    // the preview at EndEntityUpdate), or null (the old preview destroyed,
    // logged at level 3) when the graph builds nothing.
    EntityNode* BeginEntityUpdate(Graph* lpGraph);
    Result EndEntityUpdate(EntityNode* lpEntity);
    // The entity under update (null outside the bracket).
    EntityNode* GetUpdateEntity() const { return lpUpdate; }
    // The ".attachment" graph's attachments (first "Category") and the
    // animated object's attachment files hung into the entity.
    Result AddAttachmentFromGraph(EntityNode* lpEntity, Graph* lpGraph);
    Result AddAttachmentsFromGraph(EntityNode* lpEntity, Graph* lpGraph);
    // Hangs an entity file under the graph's entity node named lpNode (the
    // last such node): a "Composite Object" node with "compositefile" =
    // lpFile and link 0 to that node (the workspace places new nodes). 0 (graph unchanged)
    // without a graph, a file, or an entity node of that name.
    Result AddAttachmentToGraph(Graph* lpGraph, const wchar_t* lpNode, const wchar_t* lpFile);

    // Streamed materials, animation at the level's time, movement; the time
    // advances by the step. 1.
    virtual Result MoveTime(const CMath_Vector3& vListener, float fStep);
    // The frame's lights and flares of the preview into the lightmapper and
    // the flare renderer (neither cleared here). 1.
    Result PreprocessScene(CMath_VectorSpace* lpSpace, CGraphics_Camera* lpCamera, CKyr_Lightmapper* lpLightmapper,
                           CKyr_FlareRenderer* lpFlares);
    // The active preview entities into the record's sort renderer. 1.
    virtual Result Render(SSceneRenderData* lpData);

    // Debug drawing (see the header comment). The Begin calls answer 1
    // when their switch is on (index 4 physics, 9 areas).
    Result RenderSpringSystems(SSceneRenderData* lpData);
    Result RenderRays(SSceneRenderData* lpData);
    Result RenderProjectors(SSceneRenderData* lpData);
    Result RenderHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines);
    int BeginPhysicsRendering();
    Result RenderPhysicsHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines);
    Result EndPhysicsRendering() { return Res_Ok; }
    int BeginAreaRendering();
    Result RenderAreaHierarchy(SSceneRenderData* lpData, CGraphics_LineRenderer* lpLines);
    Result EndAreaRendering() { return Res_Ok; }
    const SDrawCounts& GetDrawCounts() const { return kCounts; }

    // 1 when a preview entity is hit in front of the origin (the info's
    // distance and entity set), else 0.
    Result Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, RaycastInfo* lpInfo);
    // Activates the workspace node the hit entity was built from (compared
    // by name with the graph's "nodename"s; nothing dereferenced of the
    // hit but the entity); a miss keeps the selection, an unknown node
    // activates none. 1.
    Result Select(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, CGui_NodeWorkspace* lpWorkspace);
    // Loads every model of the preview at once (either form). 1.
    Result StreamResources(int bImmediate);

    // The level's animation time in seconds.
    float GetTickCount() const { return fTickCount; }
    Result SetTickCount(float fValue);
    CEngine_AnimationSetRef GetAnimation() { return hAnimation; }
    Result SetAnimation(CEngine_AnimationSetRef hNew);

    unsigned long GetCurrentEditMode() const { return dwEditMode; }
    Result SetCurrentEditMode(unsigned long dwMode);
    int GetShowAABB() const { return bShowAABB; }
    Result SetShowAABB(int bValue);
    // 0 for an index of 13 or more.
    int GetVisibility(unsigned long dwIndex) const;
    Result SetVisibility(unsigned long dwIndex, int bValue);

    EntityNode* GetEntity() const { return lpEntity; }

protected:
    EntityNode* _Build(Graph* lpGraph);
    // The chain's models loaded at once, then the level's own resource pass.
    Result _LoadResources(EntityNode* lpChain);
    Result _DestroyEntity(EntityNode* lpNode);

    EntityNode* lpEntity;
    EntityNode* lpUpdate;
    CEngine_PostProcessor* lpPostProcessor;
    CPhysics_SpringSystem* lpSpringSystem;
    CEngine_AnimationSetRef hAnimation;
    float fTickCount;
    unsigned long dwEditMode;
    int bShowAABB;
    int bVisibility[NumVisibilitySwitches];
    SDrawCounts kCounts;
};
