// The per-entity data nodes of a dynamic entity: AI, creature data, active
// effects and gravity points. Each is pooled by the level (TFactory, one per
// kind) and chained through the TNode link at its end, newest first; the
// first node of each chain is the one the AI, the rules and the tick use.
// Remove puts a node back into the state the pool hands it out in.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_graphics_material.h"
#include "core_math_vector.h"
#include "core_templates_pool.h"
#include "core_templates_resourcemanager.h"
#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
// Seam: an AI node carries its creature's path by value, and the path
// handle belongs to the navigation graph one area up.
#include "ulmex_kyr_navigation_pathhandle.h"

class CKyr_DynamicEntity;

// The base of every per-entity node; it has no behaviour of its own.
class ULMEX_KYR_API CKyr_Entity_Node
{
public:
    CKyr_Entity_Node() {}
    virtual ~CKyr_Entity_Node() {}
};

// The AI state of one creature. The saved dynamic-entity record names these
// fields differently: think now is "ai_forceupdate", the think timer
// "ai_nextupdatetime", the reserved word dwReserved "ai_hasdestination",
// the wander destination "ai_destination", home "ai_spawnpoint", the
// emitter index "ai_emitterid", the reserved iReserved "ai_path" and the
// waypoint index "ai_nextpathnode". The extra velocity and the reserved
// float (0.1) are the push velocity and its decay per tick.
class ULMEX_KYR_API CKyr_Entity_AI : public CKyr_Entity_Node
{
public:
    CKyr_Entity_AI();
    // Group -1, state -1, think now 1, timers 0, no target, no push (decay
    // 0.1), waypoint 0, stuck check in 2 s with a random heading; the path
    // is emptied but keeps its storage. 1.
    Result Remove();

    int iGroup;                   // -1 none; same group never targets
    unsigned long dwState;        // 0 idle, 1 dying, 2 combat, 3 return, 4 spawning, 5 pause
    unsigned long dwThinkNow;     // 1: think in the next pass
    float fThinkTimer;            // seconds to the next think
    CKyr_DynamicEntity* lpTarget; // current target or null
    CMath_Vector3 vExtraVelocity; // push velocity added to the AI's
    float fPushDecay;             // reserved float: the push decay per tick
    unsigned long dwReserved;     // saved as "ai_hasdestination"
    CMath_Vector3 vWanderDestination;
    CMath_Vector3 vHome;
    float fIdleTime;          // seconds spent in state 0
    int iEmitter;             // index in the world's emitter list, -1 none
    int iReserved;            // saved as "ai_path"; -1 after Remove
    unsigned long dwWaypoint; // current point of the emitter's path
    float fAttackTimer;       // 0 ... 10000 s
    CMath_Vector3 vLastPositionSample;
    float fStuckCheckTimer;
    float fStuckHeading; // radians
    float fStuckTimer;
    KyrPathHandle kPath;
    float fPathRetryDelay;
    float fPauseTimer;
};

// The creature statistics of one dynamic entity.
class ULMEX_KYR_API CKyr_Entity_Creature : public CKyr_Entity_Node
{
public:
    CKyr_Entity_Creature() {}
    // Lets go of the entity and the world. The statistics stay: the level
    // rewrites them when it hands the node out again (a creature record is
    // large, and a reset on the way back would be written over at once). 1.
    Result Remove();

    CDataBase_CreatureData kCreatureData;
};

// One active effect on an entity. dwExecutedUponDestruction ("effect_
// executedupondestruction") is 1 on the effect a missile carries;
// dwTransient ("effect_transient") 1 makes the effect apply to the defender
// of every attack the entity makes.
class ULMEX_KYR_API CKyr_Entity_Effect : public CKyr_Entity_Node
{
public:
    CKyr_Entity_Effect() : dwExecutedUponDestruction(0), dwTransient(0) {}
    // The effect destroyed, both flags 0. 1.
    Result Remove();

    CDataBase_Effect kEffect;
    unsigned long dwExecutedUponDestruction;
    unsigned long dwTransient;
    // Drawn around the creature by the world's aura pass while loaded
    // (empty: no aura); released by Remove.
    TResourceManager<CGraphics_Material>::THandleR hAuraMaterial;
};

// A pull toward a point.
class ULMEX_KYR_API CKyr_Entity_GravityPoint : public CKyr_Entity_Node
{
public:
    CKyr_Entity_GravityPoint() : fStrength(1.0f), vTarget(0.0f, 0.0f, 0.0f), lpUserData(nullptr) {}
    // Pointer null, strength 1.0; the target stays. 1.
    Result Remove();

    float fStrength;
    CMath_Vector3 vTarget;
    void* lpUserData;
};
