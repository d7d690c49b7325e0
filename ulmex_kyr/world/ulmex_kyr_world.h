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
#include "ulmex_kyr_database_ai.h"
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_kyr_world_aigrid.h"
#include "ulmex_physics_api.h"

#include <vector>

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

    // ---- Creature AI (ulmex_kyr_world_ai.cpp) -----------------------------
    // Bit of a creature definition's flags: it does not chase, makes no
    // plain melee attack and is never the player's automatic target.
    enum : unsigned long
    {
        NoChaseFlag = 0x10
    };
    // Cooldown slots of special attacks.
    static int IsCooldownSlot(int iSlot) { return iSlot >= 17 && iSlot <= 26; }

    // The AI pass over the level's dynamic entities, in list order; 1.
    Result MoveTime_AI(CMath_Vector3 vPosition, float fStep);
    // 1 when the row's condition holds for the creature, else 0.
    int CheckCondition(CKyr_DynamicEntity* lpEntity, CAI_ConditionTable& kTable, CAI_Condition& kCondition);
    // Runs the actions in order: 1 to go on with the next row, 0 when an
    // action ended the scan (state change, AI removed, stop).
    Result ExecuteActionList(CKyr_DynamicEntity* lpEntity, CAI_ConditionTable& kTable, TArray<CAI_Action>& kList);
    // Target acquisition after a think: 1 for a living creature, else 0.
    Result _MoveTime_AI_StateUpdate(CKyr_DynamicEntity* lpEntity, CMath_Vector3 vPosition, float fStep);
    // The nearest hostile living entity within the range: 1 and its
    // identifier, or 0. Without AI node the entity accepts every group.
    Result GetNearestTarget(CKyr_DynamicEntity* lpEntity, float fRange, unsigned long long& qwID);
    // The nearest living entity of another group within 20 m, not of a
    // no-chase definition, as the entity's reference identifier (none first);
    // 1 when one was found.
    Result GetOptimalTarget(const unsigned long long& qwID);
    // Adds the separation push of the creature's own group at the position
    // to the direction (it fades out at sqrt(15) m). 1.
    Result _AI_GetOptimalTarget(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vPosition,
                                CMath_Vector3& vDirection);

protected:
    Result _MoveTime_AI_Entity(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vPosition, float fStep);
    void _AI_Think(CKyr_DynamicEntity* lpEntity, CAI_ConditionTable& kTable);
    void _AI_PlaceOnController(CKyr_DynamicEntity* lpEntity);
    // The creature's patrol route: its emitter when the index names one with
    // points, else null.
    CKyr_CreatureEmitter* _AI_GetRoute(CKyr_DynamicEntity* lpEntity);
    int _AI_CanUseAttack(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kData,
                         const CDataBase_Creature::CAttack& kAttack, float fDistance);
    int _AI_TargetAttackable(CKyr_DynamicEntity* lpEntity);
    int _AI_AtWaypoint(CKyr_DynamicEntity* lpEntity);
    Result _AI_ExecuteAction(CKyr_DynamicEntity* lpEntity, const CAI_Action& kAction);
    float _AI_PlayingAnimationLength(CKyr_DynamicEntity* lpEntity);
    void _AI_NewWanderDestination(CKyr_DynamicEntity* lpEntity);
    void _AI_SetVelocity(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vDirection);
    void _AI_WalkToWaypoint(CKyr_DynamicEntity* lpEntity);
    CMath_Vector3 _AI_ControllerPosition(CKyr_DynamicEntity* lpEntity);
    void _AI_CheckStuck(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vPosition);
    int _AI_RequestPath(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vTarget);
    void _AI_Chase(CKyr_DynamicEntity* lpEntity);
    void _AI_Attack(CKyr_DynamicEntity* lpEntity);
    CKyr_DynamicEntity* _AI_NearestOfOtherGroup(CKyr_DynamicEntity* lpEntity, int iGroup, float fRadius,
                                                int bAcceptAll);
    int _AI_BlockedByStreamer();
    void _AI_PutOnGround(CMath_Vector3& p);

    // The pass's grid of positions and the scratch list of its queries.
    CKyr_AIGrid kAIGrid;
    std::vector<unsigned long> kAICandidates;

public:

    // ---- Attacks, missiles and combat (ulmex_kyr_world_combat.cpp,
    // ulmex_kyr_world_missiles.cpp) -----------------------------------------
    static constexpr const wchar_t* DefaultMissileEntity =
        L"entities\\kyr\\spells\\path_of_pain\\strands_of_shadow\\missile.entity";

    // The indices of the attacks usable now (mana, cooldown slots 17 ... 26,
    // range to the target for enemy attacks, the three requirement words on
    // the target or the creature itself), at most 64. 0 without AI node,
    // target or target data.
    Result _AI_GetListOfPossibleAttacks(CKyr_DynamicEntity* lpEntity, unsigned long* lpList, unsigned long& dwCount);
    // One listed attack by weight: r = rand() % sum, the first whose weight
    // is not below r (r lowered by each weight passed). *lpHit 1 when a
    // special melee hit or was absorbed, 0 on its miss, unchanged otherwise.
    // 1 for a missile or a melee hit; 0 for a sum of 0, a self attack, a
    // miss or an absorbed hit.
    Result _AI_ExecuteRandomAttack(CKyr_DynamicEntity* lpEntity, unsigned long* lpList, unsigned long& dwCount,
                                   int* lpHit);
    // A missile of the graph toward the target from the origin (0 for no
    // target); it carries a copy of the effect for its burst.
    Result AI_CastMissile(unsigned long long qwTarget, TGraph<CSys_DataNode>& kGraph, CMath_VectorSpace kOrigin,
                          CDataBase_Effect* lpEffect, SDestructionData& kDestruction, int bAreaDestruction,
                          float fAreaRadius, CDataBase_Creature::CAttackVisuals* lpVisuals);
    // A missile's flight step and its burst (debris). 1.
    Result DynamicEntityMoveTime(SDynamicEntityMoveTimeData& kData);
    Result DynamicEntityDestructionTime(SDynamicEntityMoveTimeData& kData);
    // The impact visuals at the entity: impact entity (following it unless
    // the world was hit), explosions, impact shockwaves. 1.
    Result _CreateDynamicEntityAttackEffects(CKyr_DynamicEntity* lpAt, CDataBase_Creature::CAttackVisuals* lpVisuals,
                                             int bHitWorld);
    // Applies a computed attack: the defender's reaction, message 19, body
    // parts, the kill, the floating text and the hit effects. 0 for a null
    // defender.
    Result Combat_ResolveAttack(CKyr_DynamicEntity* lpAttacker, CKyr_DynamicEntity* lpDefender,
                                SKyr_AttackResult& kResult);
    // The kill: script message, bestiary, emitter counts, experience and
    // level-ups, messages 20 and 16. A null killer is the local player; 0
    // without either.
    Result _ExecuteKilledCreature(CKyr_DynamicEntity* lpKiller, CKyr_DynamicEntity* lpVictim,
                                  SKyr_AttackResult* lpResult);
    // Body parts of the death kind (bKilled 1) or the hit kind fly off. 0
    // without definition or detachable parts.
    Result Combat_DetachBones(CKyr_DynamicEntity* lpEntity, int bSpell, int bKilled);
    // The rules' message 0 (an effect left the record's creature dead): the
    // kill without an attacker. Other messages and unknown entities: 1.
    Result _Combat_HandleRulesMessage(unsigned long dwType, void* lpData);

protected:
    int _Combat_RequirementHolds(int iWord, const CDataBase_CreatureData& kData) const;
    int _Combat_AttackPossible(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kData,
                               const CDataBase_Creature::CAttack& kAttack);
    Result _Combat_ExecuteAttack(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CAttack& kAttack, int* lpHit);
    static int _Combat_EffectChance(const CDataBase_Creature::CAttack& kAttack, unsigned long i);
    Result _Combat_FireMissile(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CAttack& kAttack,
                               CDataBase_Creature::CAttackVisuals* lpVisuals);
    Result _Combat_SpecialMelee(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CAttack& kAttack, int* lpHit);
    Result _Combat_ModifiedData(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kOut,
                                CDataBase_CreatureData* lpBase);
    // A copy of the effect as an effect node on the defender, executed on
    // its data by the rules; the amount they report through lpAmount.
    Result _Combat_ApplyEffect(CKyr_DynamicEntity* lpSource, CKyr_DynamicEntity* lpDefender,
                               const CDataBase_Effect& kEffect, int* lpAmount = nullptr);
    Result _Combat_ApplyOnHitEffects(CKyr_DynamicEntity* lpAttacker, CKyr_DynamicEntity* lpDefender);
    void _Combat_ShowNumber(CKyr_DynamicEntity* lpEntity, long long qwValue, float fHeight, int bLarge);
    void _Combat_ShowResult(CKyr_DynamicEntity* lpDefender, SKyr_AttackResult& kResult, int iColour);
    // 0 red, 1 yellow, 2 green, -1 no blood, by the defender's type.
    static int _Combat_BloodColour(CKyr_DynamicEntity* lpDefender);
    void _Combat_HitEffects(CKyr_DynamicEntity* lpDefender, SKyr_AttackResult& kResult, int iColour);
    void _Combat_BloodDecals(CKyr_DynamicEntity* lpDefender, int iColour);
    CEffects_System* _Combat_Effects();
    void _Combat_BloodParticle(const CMath_Vector3& vHit, int iColour, int bBigSplashes);
    void _Combat_HitParticle(const CMath_Vector3& vHit);
    void _Combat_RecordBestiary(CKyr_DynamicEntity* lpVictim);
    void _Combat_StopParticleEffects(CKyr_DynamicEntity* lpVictim);
    void _Combat_LevelUp(CKyr_DynamicEntity* lpKiller, CDataBase_CreatureData& kData);
    void _Combat_DetachPart(CKyr_DynamicEntity* lpEntity, const wchar_t* lpPart,
                            const CDataBase_Creature::SCreatureDestructionData& kData);
    void _Combat_CastVisuals(CKyr_DynamicEntity* lpAttacker, CDataBase_Creature::CAttackVisuals& kVisuals);
    Result _Event_Melee(SEvent& kEvent);
    Result _Event_DirectDamage(SEvent& kEvent);
    void _Missile_Place(CKyr_DynamicEntity* lpEntity, const CMath_VectorSpace& kSpace);
    static void _Missile_Home(CMath_VectorSpace& kSpace, const CMath_Vector3& vAim, float fTurn);
    void _Missile_Burst(CKyr_DynamicEntity* lpMissile, CKyr_DynamicEntity* lpTarget, const CMath_Vector3& vAim,
                        int bHitWorld, SDynamicEntityMoveTimeData& kData);
    void _Missile_Debris(TGraph<CSys_DataNode>& kGraph, const CMath_Vector3& p, const SDestructionData& kData);
    CKyr_DynamicEntity* _Visual_AddEntity(const wchar_t* lpFile, const wchar_t* lpAnimation,
                                          const CMath_VectorSpace& kSpace, int bTimed);
    void _Visual_Shockwaves(TPArray<CDataBase_Creature::CShockWaveData>& kList, const CMath_Vector3& p);
    void _Visual_Explosions(CDataBase_Creature::CAttackVisuals& kVisuals, const CMath_Vector3& p);
    void _Visual_Summon(CKyr_DynamicEntity* lpAttacker, CDataBase_Creature::CAttackVisuals& kVisuals,
                        const CMath_VectorSpace& kAt);

    // Scratch records of the modified data of an attack (a record is large).
    CDataBase_CreatureData kAttackerScratch;
    CDataBase_CreatureData kDefenderScratch;

public:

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
