// CKyr_World: the game world. It owns everything a loaded map needs and
// advances it once per game tick. This is the world's first form: the map
// description, the level, the player's progress and the window of active
// sectors around the player; creation, the tick, messages and services
// complete it.
//
// The window: with d = sc_dRenderingDistance, the sectors from
// max(0, min(c - d, across - 1)) up to, not including, max(1, min(c + d + 1,
// across)) (rows likewise) are kept active around the focus sector (c, r).
// A newly activated sector gets 10 s of grace, kept only until the window
// holds it again; a sector outside the window whose grace has run out is
// deactivated.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_animation_object.h"
#include "core_audio_object.h"
#include "core_graphics_system_object.h"
#include "core_math_vector.h"
#include "core_scriptsystem_object.h"
#include "core_system_nodeobject.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_physics_api.h"

class CSys_Console;
class CDataBase_ItemInstance;

class ULMEX_KYR_API CKyr_World : public CGraphics_System_Object,
                                 public CAudio_System_Object,
                                 public CEngine_Script_System_Object,
                                 public CEngine_Animation_System_Object,
                                 public CPhysics_System_Object,
                                 public CSys_NodeObject
{
public:
    enum
    {
        NoSector = -10000
    };
    static constexpr float SectorGraceTime = 10.0f;

    // One entry of the world's active-sector list.
    struct SActiveSector
    {
        unsigned long dwColumn;
        unsigned long dwRow;
        float fGraceTime;
    };

    // Binds the records' world link (once per process) and gives the level
    // its world.
    CKyr_World();
    ~CKyr_World() override;
    CKyr_World(const CKyr_World&) = delete;
    CKyr_World& operator=(const CKyr_World&) = delete;

    int IsInitialized() const { return bInitialized; }
    int GetMaster() const { return bMaster; }
    Result SetMaster(int bValue)
    {
        bMaster = bValue;
        return Res_Ok;
    }
    CSys_String& GetFolder() { return strFolder; }
    CKyr_WorldInitData* GetWorldInitData() { return &kWorldInitData; }
    CKyr_Level* GetLevel() { return &kLevel; }
    CDataBase_PlayerData* GetPlayerData() { return &kPlayerData; }
    unsigned long GetLogicFrameUpdate() const { return dwLogicFrameUpdate; }
    Result SetLogicFrameUpdate(unsigned long dwValue)
    {
        dwLogicFrameUpdate = dwValue;
        return Res_Ok;
    }

    // ---- Sectors -----------------------------------------------------------
    // The window around the position; bChanged 1 when a sector was activated
    // or deactivated. 0 (with the sectors processed so far) when the list
    // cannot grow, else 1.
    Result _ProcessSectors(const CMath_Vector3& vPosition, float fStep, int& bChanged);
    // The player data counts a visit, then the level activates the sector.
    Result _ActivateSector(unsigned long dwColumn, unsigned long dwRow);
    Result _DeactivateSector(unsigned long dwColumn, unsigned long dwRow);
    Result _DeactivateAllSectors();
    int IsSectorActive(unsigned long dwColumn, unsigned long dwRow) const;
    unsigned long GetNumActiveSectors() const { return kActiveSectors.GetNumItems(); }
    const SActiveSector* GetActiveSector(unsigned long dwIndex) const { return kActiveSectors.Get(dwIndex); }
    int GetProcessedSectorColumn() const { return iProcessedColumn; }
    int GetProcessedSectorRow() const { return iProcessedRow; }

    // The window's first and one-past-last index along one axis of n
    // sectors around c, for a distance d; never empty, never past n (for n
    // at least 1).
    static void GetSectorWindow(long long c, long long d, unsigned long n, unsigned long& dwFirst,
                                unsigned long& dwEnd);

    // ---- Services (ulmex_kyr_world_attachments.cpp) ------------------------
    // Rebuilds the entity's tree from its creature data and resets its
    // animation blending, whose result it gives; 0 without the entity, a
    // loaded template, creature data or a tree.
    Result UpdateDynamicEntityAttachments(const unsigned long long& qwID);

    // ---- Creature emitters and spawning (ulmex_kyr_world_emitters.cpp) ---
    // The navigation graph with the emitters, the creature definitions, the
    // rules, the console and the clock's hour that spawning reads.
    CKyr_AISystem* GetAISystem() { return &kAISystem; }
    CDataBase_CreatureManager* GetCreatureManager() { return &kCreatureManager; }
    CDataBase_Rules* GetRules() { return &kRules; }
    CSys_Console* GetConsole() const { return lpConsole; }
    Result SetConsole(CSys_Console* lpNewConsole)
    {
        lpConsole = lpNewConsole;
        return Res_Ok;
    }
    float GetCurrentHour() const { return fCurrentHour; }
    Result SetCurrentHour(float fHour)
    {
        fCurrentHour = fHour;
        return Res_Ok;
    }

    // Spawns the emitter's creature when its tests allow (a unique emitter
    // after a kill, a script-spawn one unless forced, the respawn delay,
    // the time of day, a living creature unless forced, the final
    // dungeon's guardian). Res_Error only when the definition cannot be
    // loaded; an index out of range spawns nothing.
    Result _SpawnCreaturesFromEmitter(unsigned long dwEmitter, int bRespawn, int bForced);
    // Every emitter placed in the sector, with respawn 1, not forced. 1.
    Result _SpawnCreaturesInSector(int iColumn, int iRow);
    // Every emitter of that name, respawn 0, forced. 1.
    Result SpawnCreatureFromNamedEmitter(const wchar_t* lpName);
    // The first creature of the level whose emitter has that name.
    Result GetNamedCreature(const wchar_t* lpName, CKyr_DynamicEntity** lppOut);
    // Recreates a saved creature of an emitter with its identifier, without
    // the tests. Res_Error for an index out of range or a creature that
    // cannot be added (*lppOut null).
    Result _SpawnCreature(unsigned long dwEmitter, const unsigned long long& qwID, CKyr_DynamicEntity** lppOut);
    // A creature of a file at the placement (raised 0.6 m), AI group 1,
    // no emitter. 1; *lppOut is the entity or null.
    Result SpawnCustomCreature(CDataBase_CreatureHandle& hCreature, const wchar_t* lpFile, CMath_VectorSpace kPlacement,
                               CKyr_DynamicEntity** lppOut);
    // The emitter's on-damage actions for a creature of group 1 whose
    // health went from iOld to iNew (only once the world is created). 1.
    Result CreatureHealthChanged(CKyr_DynamicEntity* lpEntity, int iOld, int iNew);
    // The entity's group (its AI group; 0 for the local player without AI)
    // equals dwGroup and it lies within the radius (inclusive).
    int IsIndexedDynamicEntityCreatureInArea(unsigned long dwIndex, const CMath_Vector3& vCentre, float fRadius,
                                             unsigned long dwGroup);
    // A copy of the effect as an effect node on every such entity. 1.
    Result SetEffectToDynamicEntitiesInArea(const CMath_Vector3& vCentre, float fRadius, unsigned long dwGroup,
                                            CDataBase_Effect& kEffect);

    // Item generation, forwarded to the rules.
    Result _Init_ItemDataBase();
    Result Init_ItemDataBase() { return _Init_ItemDataBase(); }
    Result GenerateSpecifiedItem(unsigned long dwCategory, unsigned long dwFlags, unsigned long dwMinLevel,
                                 unsigned long dwMaxLevel, unsigned long dwMinCount, unsigned long dwMaxCount,
                                 unsigned long dwRacialMaterial, unsigned long dwVariation, unsigned long dwSpecial,
                                 unsigned long dwSet, CDataBase_ItemInstance& kInstance);
    // The rules' GenerateRandomItem(b, 0, 0, a, a, 1, 1).
    Result GenerateRandomItem(unsigned long a, unsigned long b, CDataBase_ItemInstance& kInstance);
    Result GenerateRandomItem(unsigned long dwCategory, unsigned long dwUnused, unsigned long dwFlags,
                              unsigned long dwMinLevel, unsigned long dwMaxLevel, unsigned long dwUnused2,
                              unsigned long dwUnused3, CDataBase_ItemInstance& kInstance);

protected:
    // The spawn tests, in their order; alive counts the emitter's creatures.
    int _EmitterMaySpawn(unsigned long dwEmitter, CKyr_CreatureEmitter& kEmitter, int bRespawn, int bForced);
    // Controller, AI node, group and emitter, the rebuilt tree (keeping the
    // placement), the emitter's script; shared by the spawn forms.
    void _DressSpawnedCreature(CKyr_DynamicEntity* lpEntity, CDataBase_Creature* lpDefinition, int iEmitter, int iGroup,
                               const CSys_String* lpScript);
    void _ApplyDifficulty(CKyr_DynamicEntity* lpEntity);
    void _AddDefinitionEffects(CKyr_DynamicEntity* lpEntity, CDataBase_Creature* lpDefinition);
    // The record's effect entity at the creature (when it names an entity
    // and an animation); null when none was made.
    CKyr_DynamicEntity* _ShowOnDamageEffect(CKyr_DynamicEntity* lpEntity,
                                            const CKyr_CreatureEmitter::SOnDamage& kRecord);
    void _RunOnDamage(CKyr_DynamicEntity* lpEntity, CKyr_CreatureEmitter& kEmitter,
                      const CKyr_CreatureEmitter::SOnDamage& kRecord);
    int _AreaGroupOf(CKyr_DynamicEntity* lpEntity, int& iGroup);

    // The members spawning uses (the world's creation fills them).
    CKyr_AISystem kAISystem;
    CDataBase_CreatureManager kCreatureManager;
    CDataBase_Rules kRules;
    CSys_Console* lpConsole;
    float fCurrentHour;

protected:
    // The steps of _ProcessSectors: entries outside the window lose grace or
    // go; a window sector is listed (and activated) or seen again.
    Result _LeaveSectorsOutside(unsigned long c0, unsigned long c1, unsigned long r0, unsigned long r1, float fStep,
                                int& bChanged);
    Result _EnterSector(unsigned long dwColumn, unsigned long dwRow, int& bChanged);

    int bInitialized;
    int bMaster;
    CSys_String strFolder;
    CKyr_WorldInitData kWorldInitData;
    CKyr_Level kLevel;
    CDataBase_PlayerData kPlayerData;
    TArray<SActiveSector> kActiveSectors;
    int iProcessedColumn;
    int iProcessedRow;
    unsigned long dwLogicFrameUpdate;
};
