// CKyr_Level: the content of one loaded level. It holds the static
// instances placed by the world editor (records of composite entity files),
// the engine trees built from them, the sector grid that decides which of
// those trees exist, the dynamic entities, and the caches and lists that
// the level's tick and render passes use. The world owns one level:
// Create binds the systems, Load fills it from "level.level_data".
//
// Messages to the parent (SendMessageToParent(type, 0, data)): 0 Load has
// finished; 1 a tree was activated (its root); 2 a tree is being
// deactivated (its root); 3 after 1 and 4 after 2 when the instance has
// script data (that data); 5 script data was just created (that data);
// 6 a script is about to be created (the entity node); 9 the local player
// is drowning.
//
// Sectors: the grid of the world-init data; sector (column, row) is
// element column + row x across; a position's sector is floor(x / w),
// floor(z / h), clamped to the grid. Only instances without a name and
// without a script are built when their sector activates; named or
// scripted ones are built by Load.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_animation_object.h"
#include "core_audio_object.h"
#include "core_file_ioobject.h"
#include "core_graphics_camera.h"
#include "core_graphics_system_object.h"
#include "core_math_aabb.h"
#include "core_scriptsystem_scriptedobject.h"
#include "core_system_nodeobject.h"
#include "core_system_timer.h"
#include "core_templates.h"
#include "core_templates_matrix.h"
#include "core_templates_pool.h"
#include "physics_sdk.h"
#include "ulmex_entitymanager.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_environment_object.h"
#include "ulmex_kyr_level_entity.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_level_map.h"
#include "ulmex_kyr_level_nodes.h"
// The dynamic-entity identifier index, animation states and appearance.
#include "ulmex_kyr_level_dynamicids.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_physics_springsystem.h"
#include "ulmex_sortrenderer.h"

class CAudio_System;
class CAudio_Sound;
class CEngine_Animation_System;
class CGraphics_System;
class CKyr_Environment;
class CKyr_FlareRenderer;
class CKyr_Level;
class CKyr_Lightmapper;
class CKyr_World;
class CPhysics_System;
class CSys_Console;
class CSys_Language;

// The level's character-controller hit report: a fall of more than 5 m
// onto a surface kills the local player, and a surface facing up (normal
// y above 0.5) sets the entity's last vertical height. The entity is the
// hitting controller's user pointer.
class ULMEX_KYR_API CKyr_ControllerHitReport : public NxUserControllerHitReport
{
public:
    CKyr_ControllerHitReport() : lpLevel(nullptr) {}
    NxControllerAction onShapeHit(const NxControllerShapeHit& kHit) override;
    NxControllerAction onControllerHit(const NxControllersHit& kHit) override;

    CKyr_Level* GetLevel() const { return lpLevel; }
    Result SetLevel(CKyr_Level* lpNewLevel)
    {
        lpLevel = lpNewLevel;
        return Res_Ok;
    }

private:
    CKyr_Level* lpLevel;
};

// What the level's Render counted: sectors and roots looked at.
struct SLevelRenderStats
{
    unsigned long dwNumSectors;
    unsigned long dwNumRoots;
};

class ULMEX_KYR_API CKyr_Level : public CFile_IOObject,
                                 public CGraphics_System_Object,
                                 public CAudio_System_Object,
                                 public CPhysics_System_Object,
                                 public CPhysics_SpringSystem_Object,
                                 public CEngine_Animation_System_Object,
                                 public CKyr_WorldInitObject,
                                 public CKyr_EnvironmentObject,
                                 public CSys_NodeObject,
                                 public CDataBase_Rules_Object,
                                 public CEngine_ScriptedObject
{
    // The world editor's placement model edits the instances, composites
    // and sectors in place.
    friend class CKyr_LevelEditor;

public:
    typedef CEngine_EntityManager::CEM_Entity CEM_Entity;
    typedef TNode<CEM_Entity> EntityNode;

    enum
    {
        MaxInstances = 70000
    };
    enum
    {
        CompositeRecordSize = 256
    };
    enum
    {
        ActivationLine = 2183
    };

    // One sector: the head of its list of roots (chained through the roots'
    // next links, null = empty) and its box.
    class ULMEX_KYR_API CKyrLevel_Sector
    {
    public:
        CKyrLevel_Sector() : lpEntities(nullptr) {}
        EntityNode* lpEntities;
        CMath_AABB kAABB;
    };
    // A pair of the level's active-sector list.
    struct SActiveSector
    {
        unsigned long dwColumn;
        unsigned long dwRow;
    };
    // A keep-alive reference with its time to live: a model in the model
    // list, a material in the material list.
    struct ULMEX_KYR_API SCachedModels
    {
        SCachedModels() : fTimeToLive(0.0f) {}
        TResourceManager<CGraphics_Model>::THandleR hModel;
        TResourceManager<CGraphics_Material>::THandleR hMaterial;
        float fTimeToLive;
    };
    // A type 1 area of an active tree: its world placement, the root it
    // belongs to and its box (min, max).
    class ULMEX_KYR_API CCachedArea
    {
    public:
        CCachedArea() : lpRoot(nullptr) {}
        CMath_VectorSpace vsSpace;
        EntityNode* lpRoot;
        CMath_AABB kAABB;
    };
    // A component of an active tree gathered by PreprocessScene, with the
    // root it belongs to.
    template <class T> struct TCachedComponent
    {
        T* lpComponent;
        EntityNode* lpRoot;
    };
    typedef TCachedComponent<CEngine_EntityManager::CEM_Entity_SpringSystem> SCachedSpringSystem;
    typedef TCachedComponent<CEngine_EntityManager::CEM_Entity_Ray> SCachedRay;
    typedef TCachedComponent<CEngine_EntityManager::CEM_Entity_Projector> SCachedProjector;
    // A sound of a creature template waiting for its delay. An animation's
    // sound is named by its record in the template (dwRecord, bSecond) and
    // found again when it plays: a template read again (a loaded save reads
    // the preloaded ones anew) frees its old records, and then the record of
    // that number, if any, plays. Without a record number lpSound plays.
    class ULMEX_KYR_API CScheduledSound
    {
    public:
        enum : unsigned long { NoRecord = 0xFFFFFFFFUL };
        CScheduledSound() : lpSound(nullptr), dwRecord(NoRecord), bSecond(0), fDelay(0.0f), vPosition(0.0f, 0.0f, 0.0f)
        {
        }
        // The sound to play now: the record's (null when the template no
        // longer has it), else lpSound.
        CAudio_Sound* GetSound() const;
        CDataBase_CreatureHandle hCreature;
        CAudio_Sound* lpSound;
        unsigned long dwRecord;
        int bSecond;
        float fDelay;
        CMath_Vector3 vPosition;
    };

    // Empty; the hit report is allocated, the cached spring systems and
    // rays have room for 2,000 entries.
    CKyr_Level();
    ~CKyr_Level() override;
    CKyr_Level(const CKyr_Level&) = delete;
    CKyr_Level& operator=(const CKyr_Level&) = delete;

    // ---- Creation, file and lookups ----------------------------------------
    // Destroy; binds the systems, the hit report and the sort renderer;
    // creates the entity manager. A grid of 0 sectors either way logs
    // "ulmex_kyr::CKyr_Level: failed to create level of size: %d x %d" and
    // gives 0. Else sizes the grid and loads the character templates. 1.
    Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CPhysics_System* lpPhysics,
                  CPhysics_SpringSystem* lpSprings, CEngine_ScriptSystem* lpScripts,
                  CEngine_Animation_System* lpAnimation, CKyr_Environment* lpEnvironment,
                  CKyr_WorldInitData* lpInitData, TDataBaseResourceManager<CDataBase_Creature>* lpCreatures);
    // Back to the empty state (sectors evicted, caches, composites,
    // instances, scripts, waiting sounds and dynamic entities freed, the
    // grid destroyed, the level's script data and script destroyed). 1.
    Result Destroy();
    Result Restore() { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }

    // "level.level_data": an optional "addscript:" (the level's script) and
    // one "addcompositeinstance:" block per instance (CKyr_Entity::Load).
    // At most 70,000 instances are kept: the blocks beyond are read and
    // dropped, and one log line counts them. Named or scripted instances
    // get their trees now. 1.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    // Does nothing. 1.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;

    unsigned long GetNumEntities() const { return kInstances.GetNumItems(); }
    CKyr_Entity* GetIndexedEntity(unsigned long dwIndex) { return kInstances.Get(dwIndex); }
    CKyr_Entity* GetEntityByGuid(CSys_Guid& kGuid);
    // The first instance whose name equals the text (empty text: the first
    // unnamed one); null for a null text.
    CKyr_Entity* GetCompositeEntityByname(const wchar_t* lpName);
    // The node of the first instance with a non-empty name equal to the
    // text, the instance through lppInstance when given; null when none
    // matches (or the tree does not exist).
    EntityNode* GetEntityByID(const wchar_t* lpName, CKyr_Entity** lppInstance);
    unsigned long GetNumCompositeFiles() const { return kCompositeFiles.GetNumItems(); }
    const wchar_t* GetCompositeFile(unsigned long dwIndex) { return kCompositeFiles[dwIndex]->strPath.Get(); }
    SCompositeFile* GetComposite(unsigned long dwIndex) { return kCompositeFiles.Get(dwIndex); }
    unsigned long GetNumScriptFiles() const { return kScriptFiles.GetNumItems(); }
    const wchar_t* GetScriptFile(unsigned long dwIndex) { return kScriptFiles[dwIndex]->Get(); }

    Result ExecuteScriptEvent(unsigned long dwEvent, unsigned long dwParameter);
    Result ExecuteScriptEventOnAllEntities(unsigned long dwEvent);
    CEngine_ScriptedObject* GetScriptedObject() { return this; }
    // Places a new instance at run time with the script
    // "scripts\alpha.script". 0 for an empty path; 1 with nothing placed
    // (and a log line) when the pool is full.
    Result AddCompositeEntity(CMath_VectorSpace& kSpace, const wchar_t* lpCompositePath);

    CEngine_EntityManager* GetEntityManager() { return &kEntityManager; }
    CEngine_SortRenderer* GetSortRenderer() { return &kSortRenderer; }
    unsigned long GetNumCachedEntities() const { return kSortRenderer.GetNumCachedEntities(); }
    Result ClearEntityCache();

    CKyr_World* GetWorld() const { return lpWorld; }
    // Set by the world's Create; null for levels that belong to no world.
    Result SetWorld(CKyr_World* lpNewWorld)
    {
        lpWorld = lpNewWorld;
        return Res_Ok;
    }
    CSys_Console* GetConsole() const { return lpConsole; }
    Result SetConsole(CSys_Console* lpNewConsole)
    {
        lpConsole = lpNewConsole;
        return Res_Ok;
    }
    CSys_Language* GetLanguage() const { return lpLanguage; }
    Result SetLanguage(CSys_Language* lpNewLanguage)
    {
        lpLanguage = lpNewLanguage;
        return Res_Ok;
    }
    float GetTrailCasterFade() const { return fTrailCasterFade; }
    Result SetTrailCasterFade(float fValue)
    {
        fTrailCasterFade = fValue;
        return Res_Ok;
    }
    unsigned long GetNumProcessedEntities() const { return NumProcessedEntities; }
    Result SetNumProcessedEntities(unsigned long dwValue)
    {
        NumProcessedEntities = dwValue;
        return Res_Ok;
    }
    TDataBaseResourceManager<CDataBase_Creature>* GetCreatureManager() const { return lpCreatureManager; }
    CKyr_ControllerHitReport* GetControllerReport() const { return lpHitReport; }
    TGraph<CSys_DataNode>& GetCharacterTemplate(unsigned long dwIndex) { return kCharacterTemplates[dwIndex]; }

#define KYR_LEVEL_STAT(name)                                                                                           \
    float Get##name() const { return f##name; }                                                                        \
    Result Set##name(float fValue)                                                                                     \
    {                                                                                                                  \
        f##name = fValue;                                                                                              \
        return Res_Ok;                                                                                                 \
    }
    KYR_LEVEL_STAT(Stats_SectorActivation)
    KYR_LEVEL_STAT(Stats_DynamicEntities)
    KYR_LEVEL_STAT(Stats_CachedModels)
    KYR_LEVEL_STAT(Stats_AnimatedEntities)
    KYR_LEVEL_STAT(Stats_ActivationCheck)
    KYR_LEVEL_STAT(Stats_MoveEffects)
    KYR_LEVEL_STAT(Stats_CreationDelay)
    KYR_LEVEL_STAT(Stats_MoveAi)
    KYR_LEVEL_STAT(Stats_MoveSpeed)
    KYR_LEVEL_STAT(Stats_MoveTimed)
    KYR_LEVEL_STAT(Stats_MoveGravityPoints)
    KYR_LEVEL_STAT(Stats_MoveDynamics)
    KYR_LEVEL_STAT(Stats_SetAnimations)
#undef KYR_LEVEL_STAT

    // The instance a root belongs to (a dynamic entity's root: the dynamic
    // entity), kept as the root's instance data; null for none.
    static CKyr_Entity* GetRootOwner(EntityNode* lpRoot)
    {
        return lpRoot ? static_cast<CKyr_Entity*>(lpRoot->GetInstanceData()) : nullptr;
    }
    static Result SetRootOwner(EntityNode* lpRoot, CKyr_Entity* lpOwner)
    {
        return lpRoot ? lpRoot->SetInstanceData(lpOwner) : Res_Error;
    }

    // ---- Sectors, activation and caches ------------------------------------
    // The sector of a position, clamped to the grid (NaN counts as 0). 0
    // without a grid.
    Result GetSectorOfPosition(const CMath_Vector3& p, unsigned long& dwColumn, unsigned long& dwRow) const;
    // The sector grid's size: columns (x) and rows (z).
    unsigned long GetNumSectorColumns() const { return kSectors.GetWidth(); }
    unsigned long GetNumSectorRows() const { return kSectors.GetHeight(); }
    CKyrLevel_Sector* GetSector(unsigned long dwColumn, unsigned long dwRow)
    {
        return kSectors.GetData(dwColumn, dwRow);
    }
    unsigned long GetNumActiveSectors() const { return kActiveSectors.GetNumItems(); }
    const SActiveSector* GetActiveSector(unsigned long dwIndex) const { return kActiveSectors.Get(dwIndex); }
    int IsSectorInActiveList(unsigned long dwColumn, unsigned long dwRow) const;
    // The window along one axis of n sectors around c for a distance d:
    // from max(0, min(c - d, n - 1)) up to, not including, max(1, min(c + d
    // + 1, n)). Wide integers, so that c - d never overflows.
    static void GetWindowRange(long long c, long long d, unsigned long n, unsigned long& dwFirst, unsigned long& dwEnd);
    // The same around a position (its sector by floor(x / w), floor(z / h),
    // NaN as 0, huge values held far inside the range); 0 without a grid.
    Result GetSectorWindow(const CMath_Vector3& p, long long d, unsigned long& c0, unsigned long& c1, unsigned long& r0,
                           unsigned long& r1) const;
    // floor(v / size) held within +-1e12; 0 for NaN or a size that is not
    // positive.
    static long long GetSectorCoordinate(float v, float fSize);

    Result ActivateSector(unsigned long dwColumn, unsigned long dwRow);
    Result DeactivateSector(unsigned long dwColumn, unsigned long dwRow);
    Result DeactivateAllSectors();
    Result EvictInactiveEntities();
    Result EvictInactiveEntitiesFromSector(unsigned long dwColumn, unsigned long dwRow);
    Result _EvictSector(unsigned long dwColumn, unsigned long dwRow);
    Result _EvictAllSectors();
    // A manually activated instance is activated only with bManual 1 or in
    // the editor; bManual 1 also lets the level draw it from then on
    // (CKyr_Entity::IsWaitingForActivation).
    Result ActivateEntity(EntityNode* lpNode, int bManual, CKyr_Entity* lpInstance);
    Result DeactivateEntity(EntityNode* lpNode);
    Result ActivateNamedEntity(const wchar_t* lpName, int bManual);
    // The named instance waits for its activation by hand again: a
    // "manualactivation" entity is no longer drawn. 0 for no such name.
    Result ResetNamedEntityActivation(const wchar_t* lpName);
    void _MarkActivatedByHand(EntityNode* lpNode, CKyr_Entity* lpOwner);
    Result _AddEntityToSector(EntityNode* lpNode);
    Result CalculateSectorAABB(unsigned long dwColumn, unsigned long dwRow);
    Result CacheEntityResources(EntityNode* lpNode);
    Result CacheModelResources(TResourceManager<CGraphics_Model>::THandleR& hModel, unsigned long dwMaterialSet);
    Result _ProcessEntityResources(EntityNode* lpNode, int bAcquire);
    unsigned long GetNumCachedModelHandles() const { return kCachedModels.GetNumItems(); }
    unsigned long GetNumCachedMaterialHandles() const { return kCachedMaterials.GetNumItems(); }
    SCachedModels* GetCachedModelHandle(unsigned long dwIndex) { return kCachedModels.Get(dwIndex); }
    SCachedModels* GetCachedMaterialHandle(unsigned long dwIndex) { return kCachedMaterials.Get(dwIndex); }
    // Ages both keep-alive lists by the step: an entry whose time to live is
    // below it is released. 1.
    Result AgeCachedResources(float fStep);

    // ---- Scene passes ------------------------------------------------------
    Result PreprocessScene(CGraphics_Camera* lpCamera, CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares);
    // Flags: 1 static pass, 2 dynamic pass. 0 without a camera.
    Result Render(SSceneRenderData* lpData, SLevelRenderStats* lpStats, unsigned long dwFlags);
    Result Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection,
                   CEngine_EntityManager::SEM_RaycastInfo* lpInfo);
    CEngine_ScriptedObject* GetRaycastEntityScriptObject(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection);
    TArray<CCachedArea>& GetCachedAreas() { return kCachedAreas; }
    TArray<SCachedSpringSystem>& GetCachedSpringSystems() { return kCachedSpringSystems; }
    TArray<SCachedRay>& GetCachedRays() { return kCachedRays; }
    TArray<SCachedProjector>& GetCachedProjectors() { return kCachedProjectors; }
    Result SetCachedProjectors(const TArray<SCachedProjector>& kProjectors)
    {
        kCachedProjectors = kProjectors;
        return Res_Ok;
    }

    // ---- Dynamic entities (their operations live with the dynamic-entity code)
    unsigned long GetNumDynamicEntities() const { return kDynamicEntities.GetNumItems(); }
    CKyr_DynamicEntity* GetDynamicEntityByIndex(unsigned long dwIndex) { return kDynamicEntities.Get(dwIndex); }
    CKyr_DynamicEntity* AddDynamicEntity(TGraph<CSys_DataNode>& kGraph, const unsigned long long& qwID,
                                         CMath_VectorSpace& kSpace, int bTimed,
                                         TResourceManager<CEngine_AnimationSet>::THandleR* lpAnimation = nullptr);
    Result AddDynamicEntityFromDataBase(const wchar_t* lpCreaturePath, const unsigned long long& qwID,
                                        CMath_VectorSpace& kSpace);
    Result AddDynamicEntityFromDataBase(CDataBase_CreatureHandle& hCreature, const unsigned long long& qwID,
                                        CMath_VectorSpace& kSpace);
    // The spawn of a saved creature (the record reader): as
    // AddDynamicEntityFromDataBase, without copying the template's creature
    // data (about 430 KB), which the record's own creature block replaces
    // whole (its load resets the record). The new node gets its entity and
    // world only and keeps, until filled, what its pool left in it: the
    // entity that got it is given in lpUnfilled (else null), and
    // FillCreatureDataFromTemplate fills it when no block comes.
    Result AddDynamicEntityFromDataBaseUnfilled(const wchar_t* lpCreaturePath, const unsigned long long& qwID,
                                                CMath_VectorSpace& kSpace, CKyr_DynamicEntity*& lpUnfilled);
    // The template's creature data into the entity's first creature node, as
    // a spawn gives it: experience 0, the entity and the level's world.
    // Res_Error without a template or a node.
    Result FillCreatureDataFromTemplate(CKyr_DynamicEntity* lpEntity);
    CKyr_DynamicEntity* AddDynamicEntityFromDetachedEntity(EntityNode* lpTree, const wchar_t* lpNodeName,
                                                           const unsigned long long& qwID, int bTimed);
    Result AddLinkedDynamicEntity(const unsigned long long& qwParent, const unsigned long long& qwChild,
                                  const wchar_t* lpEntityFile, const wchar_t* lpAnimationFile);
    Result RemoveLinkedDynamicEntity(const unsigned long long& qwParent);
    Result RemoveDynamicEntity(const unsigned long long& qwID);
    Result DeleteDynamicEntity(unsigned long dwIndex);
    unsigned long long GetIndexedDynamicEntityID(unsigned long dwIndex);
    unsigned long GetDynamicEntityIndex(const unsigned long long& qwID);
    CKyr_DynamicEntity* GetDynamicEntityByID(const unsigned long long& qwID);
    CKyr_DynamicEntity* GetDynamicEntityFromEntity(EntityNode* lpRoot);
    CKyr_DynamicEntity* GetDynamicEntityForLocalPlayer();
    int IsDynamicEntityValid(CKyr_DynamicEntity* lpEntity);
    unsigned long long GetUniqueDynamicEntityID();
    Result ReCalculateDynamicEntityBoundingBoxes();
    Result AddJointSphere(EntityNode* lpNode, CMath_VectorSpace& kSpace, PhysicsHandle& hActor);
    Result DynamicEntityPush(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vVelocity, float fDecay);
    Result DynamicEntityPushRadial(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vCentre, float fStrength,
                                   float fDecay);
    Result Debug_CauseRadialDamage(CKyr_DynamicEntity* lpAttacker, int iMinimum, int iMaximum);
    CKyr_DynamicEntity::CreatureNode* CreateDynamicEntityCreatureData(const unsigned long long& qwID);
    CKyr_DynamicEntity::AINode* CreateDynamicEntityAIData(const unsigned long long& qwID);
    CKyr_DynamicEntity::AINode* CreateDynamicEntityAIData(CKyr_DynamicEntity* lpEntity);
    CKyr_DynamicEntity::GravityPointNode* CreateDynamicEntityGravityPointData(const unsigned long long& qwID);
    CKyr_DynamicEntity::EffectNode* CreateDynamicEntityEffectData(const unsigned long long& qwID);
    CKyr_DynamicEntity::EffectNode* CreateDynamicEntityEffectData(CKyr_DynamicEntity* lpEntity);
    Result RemoveDynamicEntityAIData(CKyr_DynamicEntity* lpEntity);
    Result RemoveDynamicEntityEffectData(CKyr_DynamicEntity* lpEntity);
    Result RemoveDynamicEntityGravityPointData(CKyr_DynamicEntity* lpEntity);
    Result SaveDynamicEntityToSaver(CFile_Saver* lpSaver, CKyr_DynamicEntity* lpEntity);
    Result LoadDynamicEntityFromParser(CFile_Parser* lpParser, CFile_IOCallback* lpCallback,
                                       CKyr_DynamicEntity** lppOut);

    // ---- Creature animation (ulmex_kyr_level_animation.cpp) ----------------
    // The level's standard end callback of a dynamic entity's animation: the
    // level given as its data handles the event (1 without a level).
    static Result DynamicEntityAnimationCallback(CAnimation_Instance* lpInstance, void* lpLevel,
                                                 unsigned long dwEvent, void* lpReserved);
    // Starts the animation of the entity's state once, with its sounds (at
    // variant 0 only: scheduled with a camera, played at once without);
    // clears the refresh flag. Entities without a loaded template only get
    // the flag cleared. 1.
    Result UpdateDynamicEntityAnimation(CKyr_DynamicEntity* lpEntity, CGraphics_Camera* lpCamera);
    // The template's animation of that name once, at the speed it reports
    // (into fSpeed); clears the refresh flag. 1.
    Result SetDynamicEntityAnimationType(CKyr_DynamicEntity* lpEntity, const wchar_t* lpName, float& fSpeed);
    // 0 when no entity has the identifier; else the set at speed 1.0.
    Result SetDynamicEntityAnimation(const unsigned long long& qwID, CEngine_AnimationSetRef* lpSet, int bLoop);
    Result SetDynamicEntityAnimation(const unsigned long long& qwID, CEngine_AnimationSetRef* lpSet, int bLoop,
                                     PFN_AnimationUpdate lpCallback, void* lpUser);
    // 0 for a null entity. Without an animation system or a loaded set
    // nothing changes (the entity keeps what it plays). Else the instance
    // plays the set from time 0 (looping for bLoop 1), the tree gets it, and
    // the callback is installed when given. 1.
    Result _SetDynamicEntityAnimation(CKyr_DynamicEntity* lpEntity, CEngine_AnimationSetRef* lpSet, int bLoop,
                                      float fSpeed, PFN_AnimationUpdate lpCallback, void* lpUser);
    // The end of a non-looping animation (event 1): dying finishes (effects
    // off, the template's script, no collisions, refresh 0); otherwise
    // "destroyonanimend" deactivates, the follow-up state is set and the
    // refresh flag raised. 0 without an instance or entity.
    Result _DynamicEntityAnimationCallback(CAnimation_Instance* lpInstance, unsigned long dwEvent);
    // The set on the node and its siblings and every component below, each
    // linked again. 1.
    Result SetEntityAnimation(EntityNode* lpNode, CEngine_AnimationSetRef hSet);
    // Every component of the chain to the time; fStats_AnimatedEntities + 1.
    Result UpdateEntityAnimation(EntityNode* lpNode, float fTime, const CMath_Vector3& vPosition);
    // Every child entity's blending switch to iValue, then an update to
    // 0.016. The entity form gives 0 for null.
    Result ResetAnimationBlending(EntityNode* lpNode, int iValue);
    Result ResetAnimationBlending(CKyr_DynamicEntity* lpEntity, int iValue);

    // ---- Appearance (ulmex_kyr_level_appearance.cpp) -----------------------
    // Rebuilds *lppRoot from the template graph of the race and gender (the
    // creature template's graph for other races) and dresses it: head,
    // "-skin" tags, hair (only with slot 1 empty and both head and hair
    // set), "-hair" tags, colours, the 20 equipped items, the scale. A
    // failed rebuild logs "failed to update entity" and gives 0 with the old
    // tree left as it was. lpEntity is the CKyr_DynamicEntity (or null).
    Result UpdateEntity(const CDataBase_CreatureData* lpData, EntityNode** lppRoot, void* lpEntity,
                        CDataBase_Creature* lpTemplate);
    // Dresses a creature whose tree was just made from its own template's
    // graph and not touched since (a restored save record): where the
    // rebuild would make that same tree again (no race and gender graph),
    // the tree is kept and only dressed, else as UpdateEntity. Then the
    // animation blending is reset, as the world's attachment service does.
    Result DressSpawnedEntity(CKyr_DynamicEntity* lpEntity);
    // The rebuild alone: 0 and *lppRoot unchanged when there is no graph,
    // no node or nothing built; else the new tree (placement, animation set
    // and owner of the old one, which goes after its models are cached). 1.
    Result _UpdateEntityData(const CDataBase_CreatureData* lpData, EntityNode** lppRoot,
                             CKyr_DynamicEntity* lpEntity, CDataBase_Creature* lpTemplate);
    Result _DressEntity(const CDataBase_CreatureData* lpData, EntityNode** lppRoot, void* lpEntity,
                        CDataBase_Creature* lpTemplate, int bKeepSpawnedTree);
    Result _AddAttachments_Head(const CDataBase_CreatureData* lpData, EntityNode* lpNode);
    Result _AddAttachments_Hair(const CDataBase_CreatureData* lpData, EntityNode* lpNode);
    // "-skin" meshes take the skin colour, "-hair" meshes the hair colour,
    // in all six slots, alpha 1. 0 for a null node.
    Result _ChangeModelColors(const CMath_Color& kSkin, const CMath_Color& kHair, EntityNode* lpNode);
    // The item's attachment file (the male path for gender 0, the female
    // one for 1) hung on its bone. 0 for an empty slot or an unknown
    // template or variation, and without rules or node.
    Result _AttachItem(const CDataBase_CreatureData* lpData, const CDataBase_ItemInstance& kItem, EntityNode* lpNode,
                       unsigned long dwSlot);
    // 0 when the file holds no graph; else the bone rule of Kyr_GetItemBone.
    Result _AttachWeaponItemToBone(const CDataBase_CreatureData* lpData, const CDataBase_ItemInstance& kItem,
                                   EntityNode* lpNode, TResourceManager<CFile_Parser>::THandleR& hParser,
                                   unsigned long dwSlot);
    // Every mesh of the chain gets the scale vector (s, s, s). 0 for null.
    Result ScaleEntity(float fScale, EntityNode** lppRoot);
    CKyr_DynamicEntityIDs& GetDynamicEntityIDs() { return kDynamicEntityIDs; }

    // ---- Tick, creature effects, player position ---------------------------
    Result MoveTime(int bMoveAllStatic, float fStep, CGraphics_Camera& kCamera, CDataBase_PlayerData& kPlayerData,
                    int bAnimate);
    Result MoveAnimations(CGraphics_Camera* lpCamera, int bAnimate);
    Result _MoveTime_DynamicEntityEffects(CKyr_DynamicEntity* lpEntity, float fStep, int bSecondTick,
                                          CDataBase_PlayerData& kPlayerData);
    Result ExecuteCreatureEffects(CKyr_DynamicEntity* lpEntity, int iValue, int iMode,
                                  CDataBase_PlayerData& kPlayerData);
    Result ExecuteInstantCreatureEffects(CKyr_DynamicEntity* lpEntity, CDataBase_Effect* lpEffect);
    Result GetModifiedCreatureData(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kOut,
                                   CDataBase_CreatureData* lpBase, CDataBase_PlayerData& kPlayerData);
    Result DoesDynamicEntityHaveEffect(CKyr_DynamicEntity* lpEntity, unsigned long dwKind, CKyr_Entity_Effect** lppNode,
                                       unsigned long* lpEntry);
    Result DoesDynamicEntityHaveEffectOrAreaEffect(CKyr_DynamicEntity* lpEntity, unsigned long dwKind,
                                                   CKyr_Entity_Effect** lppNode, unsigned long* lpEntry);
    Result CreateListOfActiveEffects(CKyr_DynamicEntity* lpEntity, CKyr_Entity_Effect** lppOut,
                                     unsigned long dwCapacity, unsigned long& dwCount);
    // The ring of the last two player positions; before two were added the
    // empty entries hold (0, 0, 0).
    Result AddCurrentPlayerPosition(const CMath_Vector3& p);
    // The average of the two entries.
    CMath_Vector3 GetSmoothedPlayerPosition() const;
    // The entities that carry an effect node with the area flag, in the
    // order of the dynamic-entity list: the only ones the area-effect walks
    // visit. Rebuilt on first use after an effect node was created and once
    // per tick; a deleted entity leaves it at once.
    unsigned long GetNumAreaEffectCarriers();
    CKyr_DynamicEntity* GetAreaEffectCarrier(unsigned long dwIndex);
    // Marks the list for a rebuild (for code that sets the area flag on a
    // node it did not just create). 1.
    Result InvalidateAreaEffectCarriers();
    // The drowning counter, 0 ... 6, advanced once per tick.
    unsigned long GetDrowningStep() const { return dwDrowningStep; }

protected:
    // ---- File and composites -----------------------------------------------
    // 0xFFFFFFFF for null; the last listed equal path, else appended.
    unsigned long _GetCompositeIndex(const wchar_t* lpPath);
    Result _LoadCompositeEntityFromFile(unsigned long dwIndex);
    Result _AddCompositeEntity(EntityNode* lpTree, CMath_VectorSpace* lpSpace, CKyr_Entity* lpInstance);
    Result _AddCompositeEntity(EntityNode* lpTree, CMath_VectorSpace* lpSpace, unsigned long dwInstance);
    Result _AddCompositeEntityFromTheList(unsigned long dwFileIndex, unsigned long dwInstance,
                                          CMath_VectorSpace* lpSpace);
    Result _CreateLevelFromComposites(CFile_IOCallback* lpCallback);
    Result MoveTime_AI(unsigned long dwIndex, float fStep);
    // The grid of the world-init data's sectors, all empty; the active list
    // emptied.
    Result _CreateSectorGrid();
    // Render's steps.
    Result _RenderRoot(EntityNode* lpRoot, SSceneRenderData* lpData, DWORD dwDrawFlags, DWORD dwLayer,
                       const CMath_Matrix4x4& kWorld);
    Result _RecalculateBoxesAfterReload(unsigned long c0, unsigned long c1, unsigned long r0, unsigned long r1);
    Result _RenderSectors(SSceneRenderData* lpData, SLevelRenderStats* lpStats, unsigned long dwFlags, unsigned long c0,
                          unsigned long c1, unsigned long r0, unsigned long r1);
    Result _RenderDynamicEntities(SSceneRenderData* lpData);
    // A material of a cached model: refreshed to 60 s, or a new entry.
    Result _CacheMaterial(TResourceManager<CGraphics_Material>::THandleR& hMaterial);
    // Builds the tree of one instance (its composite graph loaded first),
    // hangs it into its sector and places it. 0 (with a log line for an
    // empty graph) when nothing was built.
    Result _BuildInstanceTree(unsigned long dwInstance);
    // _AddCompositeEntity's work. With bFirstBoxCurrent the first top node's
    // box is taken as it stands (CreateEntityFromMemory has just made it).
    Result _HangTree(EntityNode* lpTree, CMath_VectorSpace* lpSpace, CKyr_Entity* lpInstance, int bFirstBoxCurrent);
    // The level file's pieces.
    Result _ReadLevelBlock(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, CSys_String& kScriptPath);
    Result _LogEntityCounts();
    Result _CreateScripts(const CSys_String& kScriptPath);
    Result _LoadCompositeGraphs(CFile_IOCallback* lpCallback);
    Result _BuildNamedInstances(CFile_IOCallback* lpCallback);
    Result _WarmCompositeCaches();
    // Frees one dynamic entity without its messages and callbacks (the
    // level's Destroy): its nodes back to their pools, its tree destroyed,
    // the record deleted.
    Result _DeleteDynamicEntityRecord(unsigned long dwIndex);
    // Dynamic entities (ulmex_kyr_level_dynamic.cpp): a root node from the
    // entity manager, named "" at the world's identity; the entity listed
    // (owner, box, flags, time 10) and indexed; its nodes back to the pools;
    // a new AI node with the fresh-node values.
    EntityNode* _TakeDynamicRoot();
    void _ListDynamicEntity(CKyr_DynamicEntity* lpEntity, unsigned long dwFlags);
    // The database spawns; bFill 0 leaves the creature data to the caller.
    // lpSpawned is the entity that got the new creature node, else null.
    Result _AddCreatureFromPath(const wchar_t* lpCreaturePath, const unsigned long long& qwID,
                                CMath_VectorSpace& kSpace, int bFill, CKyr_DynamicEntity*& lpSpawned);
    Result _AddCreature(CDataBase_CreatureHandle& hCreature, const unsigned long long& qwID,
                        CMath_VectorSpace& kSpace, int bFill, CKyr_DynamicEntity*& lpSpawned);
    void _ReleaseDynamicEntityNodes(CKyr_DynamicEntity* lpEntity);
    CKyr_DynamicEntity::AINode* _NewAINode(CKyr_DynamicEntity* lpEntity);
    // Animation sounds (ulmex_kyr_level_animation.cpp).
    void _PlayAnimationSound(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CSound& kSound,
                             CGraphics_Camera* lpCamera);

    // 1. Entity trees.
    CEngine_EntityManager kEntityManager;
    // 2. The level's sort renderer, the entity manager's.
    CEngine_SortRenderer kSortRenderer;
    // 3. Composite files, one per distinct path.
    TPArray<SCompositeFile> kCompositeFiles;
    // 4. Script paths, one per instance that names a script.
    TPArray<CSys_String> kScriptFiles;
    // 5. The instances.
    TMap<CKyr_Entity> kInstances;
    // 6. Dynamic entities, in creation order.
    TPArray<CKyr_DynamicEntity> kDynamicEntities;
    // 7. The sector grid and the level's active sectors (no duplicates).
    TMatrix<CKyrLevel_Sector> kSectors;
    TArray<SActiveSector> kActiveSectors;
    // 8. The model manager's change counter as last seen; trees moved or drawn.
    unsigned long dwModelChangeCounter;
    unsigned long NumProcessedEntities;
    // 9.
    TDataBaseResourceManager<CDataBase_Creature>* lpCreatureManager;
    // 10. Pools of the per-entity nodes.
    TFactory<CKyr_Entity_Creature> kCreatureFactory;
    TFactory<CKyr_Entity_AI> kAIFactory;
    TFactory<CKyr_Entity_GravityPoint> kGravityPointFactory;
    TFactory<CKyr_Entity_Effect> kEffectFactory;
    // 11. Keep-alive lists.
    TPArray<SCachedModels> kCachedModels;
    TPArray<SCachedModels> kCachedMaterials;
    // 12.
    CSys_Timer kTimer;
    // 13.
    float fStats_SectorActivation;
    float fStats_DynamicEntities;
    float fStats_CachedModels;
    float fStats_AnimatedEntities;
    float fStats_ActivationCheck;
    float fStats_MoveEffects;
    float fStats_CreationDelay;
    float fStats_MoveAi;
    float fStats_MoveSpeed;
    float fStats_MoveTimed;
    float fStats_MoveGravityPoints;
    float fStats_MoveDynamics;
    float fStats_SetAnimations;
    // 14.
    CKyr_World* lpWorld;
    // 15. Male, female, and race 3 (never loaded).
    TGraph<CSys_DataNode> kCharacterTemplates[3];
    // 16.
    CSys_Timer kSecondTimer;
    // 17.
    float fAnimationAccumulator;
    float fSecondAccumulator;
    // 18.
    CSys_Console* lpConsole;
    CKyr_ControllerHitReport* lpHitReport;
    // 19. Refilled by PreprocessScene.
    TArray<CCachedArea> kCachedAreas;
    TArray<SCachedSpringSystem> kCachedSpringSystems;
    TArray<SCachedRay> kCachedRays;
    TArray<SCachedProjector> kCachedProjectors;
    // 20.
    TPArray<CScheduledSound> kScheduledSounds;
    // 21.
    float fTrailCasterFade;
    CSys_Language* lpLanguage;
    // 22. The player-position ring.
    TArray<CMath_Vector3> kPlayerPositions;
    unsigned long dwPlayerPositionIndex;

    // Beyond the list: the composite path lookup and the step times of
    // building trees, logged by _CreateLevelFromComposites. The steps are
    // timed only while it runs (bOn), so that activation pays no clock reads.
    CKyr_CompositeLookup kCompositeLookup;
    struct SBuildTimes
    {
        float fFactory, fBasicSetup, fAdditionalSetup, fAABB, fAddToSector, fCreateFromMemory, fAddComposite,
            fFirstInit;
        int bOn;
    } kBuildTimes;
    CSys_Timer kStepTimer;
    void _StartStep()
    {
        if (kBuildTimes.bOn)
            kStepTimer.Reset();
    }
    void _EndStep(float& fTime)
    {
        if (kBuildTimes.bOn)
            fTime += kStepTimer.GetAndReset();
    }

    // The identifiers of the dynamic entities (ulmex_kyr_level_dynamic.cpp).
    CKyr_DynamicEntityIDs kDynamicEntityIDs;

    // ---- Tick and creature effects (ulmex_kyr_level_tick.cpp,
    // ulmex_kyr_level_effects.cpp) ---------------------------------------
    // The steps of MoveTime and of one dynamic entity's turn. The entity
    // step gives 0 when the entity left the list or arrived at its gravity
    // point (the rest of its turn skipped).
    Result _MoveSectorRoots(int bMoveAllStatic, float fStep);
    Result _MoveDynamicEntities(float fStep, int bSecondTick, CGraphics_Camera& kCamera,
                                CDataBase_PlayerData& kPlayerData);
    Result _MoveDynamicEntity(unsigned long dwIndex, float fStep, int bSecondTick, CGraphics_Camera& kCamera,
                              CDataBase_PlayerData& kPlayerData);
    Result _MoveDynamicEntityBody(unsigned long dwIndex, CKyr_DynamicEntity* lpEntity, float fStep);
    Result _DrownDynamicEntity(CKyr_DynamicEntity* lpEntity);
    Result _PlayScheduledSounds(float fStep, CGraphics_Camera& kCamera);
    // 1 when the entity's first AI node names a static emitter of the world.
    int _IsOnStaticEmitter(CKyr_DynamicEntity* lpEntity);
    // The carrier list: rebuilt when marked, an entity taken out.
    Result _RefreshAreaEffectCarriers();
    Result _ForgetAreaEffectCarrier(CKyr_DynamicEntity* lpEntity);

    // The drowning counter; the scratch records of the modified statistics
    // (the tick's, and ExecuteCreatureEffects' own); the carrier list.
    unsigned long dwDrowningStep;
    CDataBase_CreatureData* lpEffectScratch;
    CDataBase_CreatureData* lpAreaScratch;
    TArray<CKyr_DynamicEntity*> kAreaEffectCarriers;
    int bAreaEffectCarriersDirty;
};
