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
#include "core_templates_resourcemanager.h"

class CEngine_SortRenderer;
class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;

class ULMEX_API CEngine_EntityManager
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

    // The one model render record that entities draw with at once.
    static CEngine_ModelRenderer::SModelRenderDataEx* GetSharedRenderData();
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
