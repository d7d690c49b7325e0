/*
 * Each Remove resets a node in place so that it can be reused, and each returns Res_Ok. What is
 * reset differs by type, so some fields keep their old values.
 */
#include "ulmex_kyr_level_nodes.h"

#include "core_math_tables.h"

CKyr_Entity_AI::CKyr_Entity_AI()
    : iGroup(-1), dwState(0), dwThinkNow(1), fThinkTimer(0.0f), lpTarget(nullptr), vExtraVelocity(0.0f, 0.0f, 0.0f),
      fPushDecay(0.1f), dwReserved(0), vWanderDestination(0.0f, 0.0f, 0.0f), vHome(0.0f, 0.0f, 0.0f), fIdleTime(0.0f),
      iEmitter(-1), iReserved(-1), dwWaypoint(0), fAttackTimer(0.0f), vLastPositionSample(0.0f, 0.0f, 0.0f),
      fStuckCheckTimer(2.0f), fStuckHeading(0.0f), fStuckTimer(0.0f), fPathRetryDelay(0.0f), fPauseTimer(0.0f)
{
}

// Unlike a newly constructed node, a removed one has state 0xFFFFFFFF instead of 0. Home, wander
// destination, idle time, emitter index and last position sample are not touched here.
Result CKyr_Entity_AI::Remove()
{
    iGroup = -1;
    dwState = 0xFFFFFFFF;
    dwThinkNow = 1;
    fThinkTimer = 0.0f;
    lpTarget = nullptr;
    vExtraVelocity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    fPushDecay = 0.1f;
    dwReserved = 0;
    iReserved = -1;
    dwWaypoint = 0;
    fAttackTimer = 0.0f;
    fStuckCheckTimer = 2.0f;
    // A full turn in radians scales the random number.
    fStuckHeading = Math_GetRand() * 6.2831853f;
    fStuckTimer = 0.0f;
    fPathRetryDelay = 0.0f;
    fPauseTimer = 0.0f;
    kPath.Destroy();
    return Res_Ok;
}

Result CKyr_Entity_Creature::Remove()
{
    kCreatureData.lpEntity = nullptr;
    kCreatureData.lpWorld = nullptr;
    return Res_Ok;
}

Result CKyr_Entity_Effect::Remove()
{
    kEffect.Destroy();
    dwExecutedUponDestruction = 0;
    dwTransient = 0;
    hAuraMaterial.Destroy();
    return Res_Ok;
}

Result CKyr_Entity_GravityPoint::Remove()
{
    lpUserData = nullptr;
    fStrength = 1.0f;
    return Res_Ok;
}
