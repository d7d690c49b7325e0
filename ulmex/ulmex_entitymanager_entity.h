// The entity node: a transform relative to its parent, child entities and
// one list per component kind, and the pools (CEM_Industry) that own them.
//
// Conventions: every list is a chain of pool nodes through their next
// links, newest first, and is walked from its front. A transform given to
// Render is a row-vector matrix (core_math_vector.h): T * W places the
// entity's position under the parent W. Raycast works in the entity's own
// space; the caller puts the ray into the top entity's parent space.
//
// Included by ulmex_entitymanager.h; include that header.
#pragma once

#include "ulmex_entitymanager.h"

class ULMEX_API CEngine_EntityManager::CEM_Entity : public CEngine_EntityManager::CEM_EntityNode
{
public:
    CEM_Entity();
    ~CEM_Entity() override;
    // A copy would share the lists and channel handles of its source, and
    // returning both to the pools would link one chain twice.
    CEM_Entity(const CEM_Entity&) = delete;
    CEM_Entity& operator=(const CEM_Entity&) = delete;

    // Binds the entity's own channels (nothing without a loaded set or a
    // name), then links the items in the order child entities, meshes,
    // sounds, lights, areas, physics, flares, effects, rays, projectors;
    // spring systems and trail casters are not linked. 1.
    Result LinkAnimations() override;
    // With a loaded set: the position (three channels, or the vector form),
    // then the orientation by angles, by six axis channels or by the axis
    // vectors; axes blend 0.8 old + 0.2 new unless bResetAnimation is set.
    // Then the items in the order of LinkAnimations; bResetAnimation is
    // cleared. vsGlobal is left to MoveTime. 1.
    Result UpdateAnimations(float fTime) override;
    // Returns every list to its pool (meshes, sounds after their Destroy,
    // lights, effects after their instance stopped, spring systems, child
    // entities, flares, areas, physics, rays, projectors, trail casters),
    // then the base Remove and the channel handles; name, bActive and
    // bResetAnimation stay.
    Result Remove() override;

    virtual Result Activate();
    virtual Result Deactivate();
    virtual int IsActive();
    // Reports "ENTT" for this entity whatever the bits, then every item of
    // each selected list in the order meshes, sounds, lights, child entities
    // (depth first, only with bit 0x1), effects, spring systems, rays,
    // projectors, trail casters, flares, areas, physics. 0 and no call for a
    // null callback; else 1.
    virtual Result Parse(ParseCallback lpCallback, void* lpUser, DWORD dwKinds);
    virtual Result Parse(ParseCallback lpCallback, void* lpUser);
    // The box of the subtree in this entity's space: children's corners
    // through their vsLocal, meshes' and lights' object boxes as they are.
    // Without any of them the old box stays. 1.
    virtual Result CalculateAABB();
    // The same from the children's boxes as they stand: no child box is
    // calculated again (for a tree whose boxes are known to be current). 1.
    Result CalculateAABBFromParts();
    // Nearest positive hit of a loaded mesh model in the subtree; a hit is
    // taken when the record has none yet (distance below 0) or is farther.
    // Children test the ray in their own space. Mesh offsets are not
    // applied. 1.
    virtual Result Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SEM_RaycastInfo* lpInfo,
                           SEM_RaycastTempData* lpTemp);
    // World placement of this entity, then MoveTime of meshes, lights,
    // effects, child entities, sounds, flares, areas, physics, spring
    // systems, rays, projectors, trail casters. bActive is not read. 1.
    virtual Result MoveTime(float fStep, CMath_VectorSpace* lpParentGlobal);
    // Draws the meshes of the subtree: queued in the industry's sort
    // renderer when the scene sorts, else at once through the model
    // renderer (loaded models only). Layer 0xFFFFFFFF queues in layer 0 and
    // is handed on unchanged. The first area's fFade, when the entity has an
    // area, is the opacity of its meshes and the fade of its children;
    // children of an entity without an area get none. The pre-matrix may be
    // null. 1.
    virtual Result Render(const CMath_Matrix4x4* lpParent, SSceneRenderData* lpScene, DWORD dwDrawFlags, float* lpFade,
                          DWORD dwLayer, const CMath_Matrix4x4* lpPreMatrix, int bSkin, CMath_Vector3& vReference);
    // The empty box at the origin.
    virtual Result CalculateObjectAABB();

    // Each takes an item from the matching pool, puts it at the front of its
    // list and sets its industry; nothing else of the item is set. Null
    // (and no change) when the pool cannot grow or there is no industry.
    TNode<CEM_Entity>* AddEntityComponent();
    TNode<CEM_Entity_Mesh>* AddMeshComponent();
    TNode<CEM_Entity_Sound>* AddSoundComponent();
    TNode<CEM_Entity_Light>* AddLightComponent();
    TNode<CEM_Entity_Effect>* AddEffectComponent();
    TNode<CEM_Entity_SpringSystem>* AddSpringSystemComponent();
    TNode<CEM_Entity_Flare>* AddFlareComponent();
    TNode<CEM_Entity_Area>* AddAreaComponent();
    TNode<CEM_Entity_Physics>* AddPhysicsComponent();
    TNode<CEM_Entity_Ray>* AddRayComponent();
    TNode<CEM_Entity_Projector>* AddProjectorComponent();
    TNode<CEM_Entity_TrailCaster>* AddTrailCasterComponent();

    // The first item whose name is not empty and equals lpName: the
    // entity's own list from its front, then each child's subtree in child
    // order, depth first. The entity lookup tests the entity itself first.
    CEM_Entity* GetEntityComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_Mesh>* GetMeshComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_Sound>* GetSoundComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_Light>* GetLightComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_Effect>* GetEffectComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_SpringSystem>* GetSpringSystemComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_Flare>* GetFlareComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_Area>* GetAreaComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_Physics>* GetPhysicsComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_Ray>* GetRayComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_Projector>* GetProjectorComponentByName(const wchar_t* lpName);
    TNode<CEM_Entity_TrailCaster>* GetTrailCasterComponentByName(const wchar_t* lpName);

    // Unlinks the first descendant named lpName (children from the front,
    // each child before its own subtree) and gives it with its next link
    // cleared; *lppParent (when given) receives the entity it hung under,
    // null when nothing matched. Callers pass the entity itself as the parent.
    TNode<CEM_Entity>* DetachNode(const wchar_t* lpName, CEM_Entity** lppParent)
    {
        return _DetachNode(lpName, lppParent, this);
    }

    int bActive;
    TNode<CEM_Entity_Mesh>* lpMeshes;
    TNode<CEM_Entity_Sound>* lpSounds;
    TNode<CEM_Entity_Light>* lpLights;
    TNode<CEM_Entity_Effect>* lpEffects;
    TNode<CEM_Entity_SpringSystem>* lpSpringSystems;
    TNode<CEM_Entity_Flare>* lpFlares;
    TNode<CEM_Entity_Area>* lpAreas;
    TNode<CEM_Entity_Physics>* lpPhysics;
    TNode<CEM_Entity_Ray>* lpRays;
    TNode<CEM_Entity_Projector>* lpProjectors;
    TNode<CEM_Entity_TrailCaster>* lpTrailCasters;
    TNode<CEM_Entity>* lpEntities;
    // Bound by LinkAnimations under the entity's name: "position_x/y/z" (or
    // "position" as a vector in anPositionX), "rotation_x/y/z" in degrees,
    // "vs_right_x/y/z" and "vs_up_x/y/z" (or the vectors "vs_right", "vs_up"
    // and "vs_front" in anRightX, anRightY, anRightZ).
    CEngine_AnimationSet::CAnimation_Handle anPositionX;
    CEngine_AnimationSet::CAnimation_Handle anPositionY;
    CEngine_AnimationSet::CAnimation_Handle anPositionZ;
    CEngine_AnimationSet::CAnimation_Handle anRotationX;
    CEngine_AnimationSet::CAnimation_Handle anRotationY;
    CEngine_AnimationSet::CAnimation_Handle anRotationZ;
    CEngine_AnimationSet::CAnimation_Handle anRightX;
    CEngine_AnimationSet::CAnimation_Handle anRightY;
    CEngine_AnimationSet::CAnimation_Handle anRightZ;
    CEngine_AnimationSet::CAnimation_Handle anUpX;
    CEngine_AnimationSet::CAnimation_Handle anUpY;
    CEngine_AnimationSet::CAnimation_Handle anUpZ;

protected:
    virtual TNode<CEM_Entity>* _DetachNode(const wchar_t* lpName, CEM_Entity** lppParent, CEM_Entity* lpParent);

private:
    // The meshes of this entity, drawn or queued; 1 when one was drawn at once.
    int _RenderMeshes(const CMath_Matrix4x4* lpParent, SSceneRenderData* lpScene, DWORD dwDrawFlags, float* lpFade,
                      DWORD dwLayer, const CMath_Matrix4x4* lpPreMatrix, int bSkin);
    int _FindSkin();
    Result _DrawImmediate(CEM_Entity_Mesh* lpMesh, const CMath_Matrix4x4* lpParent, SSceneRenderData* lpScene,
                          const CMath_Matrix4x4* lpPreMatrix, int bIdentity);
    float* _AreaFade() const;
    Result _DestroyChannels();
    void _AnimatePosition(float fTime);
    void _AnimateAngles(float fTime);
    void _AnimateAxes(float fTime, int bVectors);
};

// The pools of one entity manager, in the order entities, meshes, sounds,
// lights, effects, spring systems, flares, areas, physics, rays, projectors,
// trail casters (grow step 100 each), with the sort renderer that entities
// queue their meshes in and the meshes built under heavy streaming.
class ULMEX_API CEngine_EntityManager::CEM_Industry : public CGraphics_System_Object, public CAudio_System_Object
{
public:
    // One mesh whose materials arrive after its model.
    struct SStreamedMaterialData
    {
        CEM_Entity_Mesh* lpMesh;
    };

    CEM_Industry();
    ~CEM_Industry() override;
    // A copy would share the pools' free lists with its source.
    CEM_Industry(const CEM_Industry&) = delete;
    CEM_Industry& operator=(const CEM_Industry&) = delete;

    CEngine_SortRenderer* GetSortRenderer() const { return lpSortRenderer; }
    Result SetSortRenderer(CEngine_SortRenderer* lpRenderer)
    {
        lpSortRenderer = lpRenderer;
        return Res_Ok;
    }

    TFactory<CEM_Entity> kEntities;
    TFactory<CEM_Entity_Mesh> kMeshes;
    TFactory<CEM_Entity_Sound> kSounds;
    TFactory<CEM_Entity_Light> kLights;
    TFactory<CEM_Entity_Effect> kEffects;
    TFactory<CEM_Entity_SpringSystem> kSpringSystems;
    TFactory<CEM_Entity_Flare> kFlares;
    TFactory<CEM_Entity_Area> kAreas;
    TFactory<CEM_Entity_Physics> kPhysics;
    TFactory<CEM_Entity_Ray> kRays;
    TFactory<CEM_Entity_Projector> kProjectors;
    TFactory<CEM_Entity_TrailCaster> kTrailCasters;
    CEngine_SortRenderer* lpSortRenderer;
    TArray<SStreamedMaterialData> aStreamedMaterials;
};
