// The creature AI: once per world tick every active creature counts down
// its timers and, when its think timer runs out, walks its decision table
// (conditions by kind, then the true or false action list); after a think
// it picks the nearest hostile creature within its awareness as its target.
// The actions chase along navigation paths, walk patrol routes, wander and
// keep creatures of one group apart. The searches for targets and
// neighbours go through the pass's grid of entity positions.
#include "ulmex_kyr_world.h"

#include "core_math_tables.h"
#include "core_system_streamer.h"
#include "ulmex_kyr_database_ai.h"
#include "ulmex_kyr_database_creature.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Used as a constant downward velocity, not an acceleration: each time a controller's velocity is
// set, this is added afresh, so falling speed does not build up from tick to tick.
const float Gravity = -9.81f;
// The chase timers therefore measure calls, not seconds: a timer of 1.0 lasts about 63 chase
// calls, whatever the length of a tick.
const float CounterStep = 0.016f; // the chase's bookkeeping counts per call
const float IdleDeactivation = 10.0f;
// Taken off once per tick without regard to the step length, so an extra awareness of 1.0 is gone
// after about ten ticks.
const float AwarenessFade = 0.1f;
const float MaxAttackTimer = 10000.0f;
// The limit is compared with squared distances; as a plain distance it is about 3.87.
const float SeparationFade = 15.0f; // squared metres where the push ends
const float SeparationStrength = 3.0f;
// A squared range: the search reaches 20 metres.
const float OptimalTargetRange2 = 400.0f;
const float MeleeReach = 3.0f;
const float ChaseHold = 2.2f;
const float PathTolerance = 4.0f;
const float NodeReached = 1.5f;
const unsigned long StunnedEffect = 35;
const unsigned long TalkingIdle = 10;
const int NoGroup = 0x7FFFFFFF; // a candidate that belongs to no group

float Square3(const CMath_Vector3& d) { return d.x * d.x + d.y * d.y + d.z * d.z; }
CMath_Vector3 Flat(const CMath_Vector3& p) { return CMath_Vector3(p.x, 0.0f, p.z); }

int IsAlive(CKyr_DynamicEntity* lpEntity)
{
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    // An entity without creature data counts as not alive, which keeps it out of the target and
    // neighbour searches that filter with this test.
    return lpData && lpData->iHealth >= 1;
}

// A candidate's group for targeting: its AI group, or, without AI node or
// with group -1, 0 for the local player and no group otherwise.
int CandidateGroup(CKyr_DynamicEntity* lpEntity)
{
    const int iGroup = lpEntity->GetAIGroup();
    if (iGroup != -1)
        return iGroup;
    return (lpEntity->GetFlags() & CKyr_Entity::Flag_LocalPlayer) ? 0 : NoGroup;
}

// The direction scaled to a length, or zero for a zero direction.
CMath_Vector3 Scaled(const CMath_Vector3& d, float fLength)
{
    const float f = Magnitude(d);
    return f > 0.0f ? d * (fLength / f) : CMath_Vector3(0.0f, 0.0f, 0.0f);
}
} // namespace

// --- the pass ------------------------------------------------------------------

Result CKyr_World::MoveTime_AI(CMath_Vector3 vPosition, float fStep)
{
    // While the streamer is too busy the whole pass is skipped, so no creature timer advances and
    // nobody thinks.
    if (_AI_BlockedByStreamer())
        return Res_Ok;
    // Queries on this grid give back indices into the level's dynamic entities, so the order of
    // that list has to stay the same from here until the grid is cleared.
    kAIGrid.Build(kLevel);
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
        _MoveTime_AI_Entity(kLevel.GetDynamicEntityByIndex(i), vPosition, fStep);
    kAIGrid.Clear();
    return Res_Ok;
}

// Runs one creature's tick in a fixed order: pause, stun, idling, base velocity, timers, think,
// placement. Res_Error here means that the rest of the tick was skipped for this creature; the
// pass ignores it and goes on to the next one.
Result CKyr_World::_MoveTime_AI_Entity(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vPosition, float fStep)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    CDataBase_Creature* lpDefinition = lpEntity->hCreature;
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    if (!lpEntity->IsActive() || !lpAI || !lpDefinition || !lpData)
        return Res_Error;
    // While the pause lasts, everything below is skipped, so the attack and think timers stand
    // still as well. A pause of 3.0 delays a pending attack timer by those three seconds.
    lpAI->fPauseTimer -= fStep;
    if (lpAI->fPauseTimer > 0.0f)
        return Res_Error;
    lpAI->fPauseTimer = 0.0f;
    // The pause timer has already been counted down at this point, but the idle, attack and think
    // timers stay frozen for as long as the stun effect is found.
    if (_AI_IsStunned(lpEntity))
        return Res_Error;
    // Idle time adds up in state 0 alone; a tick spent in another state starts it again from zero.
    lpAI->fIdleTime = lpAI->dwState == 0 ? lpAI->fIdleTime + fStep : 0.0f;
    CMath_VectorSpace* lpVS = lpEntity->GetVS();
    if (!lpVS)
        return Res_Error;
    int iColumn = 0, iRow = 0;
    kWorldInitData.GetVectorInfo(lpVS->kPosition, iColumn, iRow);
    // Both parts are needed: a creature idling in an active sector stays active, and one that is
    // busy in an inactive sector is kept until it has idled for more than ten seconds. Once
    // deactivated, it is turned away by the IsActive test above.
    if (lpAI->fIdleTime > IdleDeactivation && !IsSectorActive(iColumn, iRow))
    {
        lpEntity->Deactivate();
        return Res_Error;
    }
    // This wipes the horizontal velocity left from the tick before. A creature keeps moving only
    // if its think sets a velocity again this tick through the chase or the walk, which is why
    // those actions must run on each think.
    if (lpEntity->hController.IsValid())
        lpEntity->hController->SetLinearVelocity(CMath_Vector3(0.0f, Gravity, 0.0f) + lpAI->vExtraVelocity);
    lpAI->fThinkTimer -= fStep;
    // A requested think discards whatever wait is left: the small negative value passes the test
    // below in this same tick. The request is cleared so that it works once.
    if (lpAI->dwThinkNow == 1)
    {
        lpAI->fThinkTimer = -0.001f;
        lpAI->dwThinkNow = 0;
    }
    lpData->fAdditionalAwareness = std::max(0.0f, lpData->fAdditionalAwareness - AwarenessFade);
    lpAI->fAttackTimer = std::min(MaxAttackTimer, std::max(0.0f, lpAI->fAttackTimer - fStep));
    // The timer is set back to zero, not to an interval, so the next tick's subtraction makes it
    // negative and the creature thinks on each tick. Longer waits come from actions that add to
    // the timer: adding 1.5 during the think holds off the next one for 1.5 seconds.
    if (lpAI->fThinkTimer < 0.0f)
    {
        lpAI->fThinkTimer = 0.0f;
        // The table runs before the target is refreshed, so its conditions and actions work with
        // the target chosen by the previous think.
        _AI_Think(lpEntity, lpDefinition->GetConditionTable());
        _MoveTime_AI_StateUpdate(lpEntity, vPosition, fStep);
    }
    // Done on ticks without a think too, because the controller may still be moved by gravity or
    // extra velocity.
    _AI_PlaceOnController(lpEntity);
    return Res_Ok;
}

void CKyr_World::_AI_Think(CKyr_DynamicEntity* lpEntity, CAI_ConditionTable& kTable)
{
    for (unsigned long i = 0; i < kTable.kConditions.GetNumItems(); ++i)
    {
        CAI_Condition& kRow = *kTable.kConditions.Get(i);
        CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
        if (!lpAI)
            return; // removed by the row before
        // The state is compared afresh for each row, since a condition can change it midway: the
        // waypoint condition may switch to state 5, and the rows after it are then matched against
        // 5.
        if (kRow.dwState != lpAI->dwState)
            continue;
        TArray<CAI_Action>& kList =
            CheckCondition(lpEntity, kTable, kRow) == 1 ? kRow.kActionsTrue : kRow.kActionsFalse;
        // A result other than Res_Ok is the signal to end this think, not necessarily a failure; a
        // state change uses it to keep later rows from running on the same tick.
        if (ExecuteActionList(lpEntity, kTable, kList) != Res_Ok)
            return;
    }
}

void CKyr_World::_AI_PlaceOnController(CKyr_DynamicEntity* lpEntity)
{
    if (!lpEntity->hController.IsValid())
        return;
    CPhysics_Controller* lpController = lpEntity->hController;
    CMath_Vector3 p = lpController->GetPosition();
    // Goes from the controller's position down to the creature's feet, taking the controller as a
    // capsule held at its middle: with height 1.0 and radius 0.4 the entity is placed 0.9 lower.
    p.y -= lpController->GetHeight() * 0.5f + lpController->GetRadius();
    lpEntity->UpdatePosition(p, 0);
}

int CKyr_World::_AI_IsStunned(CKyr_DynamicEntity* lpEntity)
{
    CKyr_Entity_Effect* lpFound = nullptr;
    // The answer is read from the pointer rather than the return value, so the pointer has to
    // start as null.
    kLevel.DoesDynamicEntityHaveEffect(lpEntity, StunnedEffect, &lpFound, nullptr);
    return lpFound != nullptr;
}

// --- conditions ------------------------------------------------------------------

CKyr_CreatureEmitter* CKyr_World::_AI_GetRoute(CKyr_DynamicEntity* lpEntity)
{
    // The index comes from save games too: one past the emitters is no route.
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    if (!lpAI || lpAI->iEmitter < 0 || static_cast<unsigned long>(lpAI->iEmitter) >= kAISystem.GetNumEmitters())
        return nullptr;
    CKyr_CreatureEmitter* lpEmitter = kAISystem.GetEmitter(lpAI->iEmitter);
    // A route without points counts as no route. Callers rely on this when they take a waypoint
    // modulo the number of points, which would otherwise divide by zero.
    return lpEmitter && lpEmitter->kPath.GetNumItems() ? lpEmitter : nullptr;
}

int CKyr_World::_AI_CanUseAttack(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kData,
                                 const CDataBase_Creature::CAttack& kAttack, float fDistance)
{
    if (kData.iMana < kAttack.iManaCost)
        return 0;
    // The slot is checked before it is used as an index, and a remainder of up to 0.01 counts as
    // ready.
    if (IsCooldownSlot(kAttack.iCooldownKind) && kData.fCooldowns[kAttack.iCooldownKind] > 0.01f)
        return 0;
    (void)lpEntity;
    return fDistance >= kAttack.fMinRange && fDistance <= kAttack.fMaxRange;
}

int CKyr_World::_AI_TargetAttackable(CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    CDataBase_Creature* lpDefinition = lpEntity->hCreature;
    // A running attack timer blocks every kind of attack, including the melee fallback at the end.
    if (!lpAI->lpTarget || !lpData || lpAI->fAttackTimer > 0.0f || !lpEntity->GetVS() || !lpAI->lpTarget->GetVS())
        return 0;
    const float fDistance = Magnitude(lpEntity->GetVS()->kPosition - lpAI->lpTarget->GetVS()->kPosition);
    for (unsigned long i = 0; lpDefinition && i < lpDefinition->GetNumAttacks(); ++i)
        if (_AI_CanUseAttack(lpEntity, *lpData, *lpDefinition->GetAttack(i), fDistance))
            return 1;
    // With no listed attack usable for mana, cooldown or range, being closer than 3 metres is
    // still enough.
    return fDistance < MeleeReach;
}

// This condition also acts. With a route it advances the waypoint on arrival and returns 0 in all
// cases, so the row's false list runs. Only without a route can it return 1, when the creature is
// within one metre of its home.
int CKyr_World::_AI_AtWaypoint(CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    CMath_VectorSpace* lpVS = lpEntity->GetVS();
    CKyr_CreatureEmitter* lpRoute = _AI_GetRoute(lpEntity);
    if (!lpVS)
        return 0;
    if (!lpRoute)
        return Square3(lpVS->kPosition - lpAI->vHome) < 1.0f;
    const unsigned long n = lpRoute->kPath.GetNumItems();
    // Brings a stored waypoint back into the route's range: 7 on a route of five points becomes 2.
    lpAI->dwWaypoint %= n;
    if (Square3(lpVS->kPosition - *lpRoute->kPath.Get(lpAI->dwWaypoint)) < 1.0f)
    {
        lpAI->dwWaypoint = (lpAI->dwWaypoint + 1) % n;
        // On about one arrival in five the creature rests: it stands, goes to state 5 and pauses
        // for three seconds. The pause takes effect from the next tick; the rest of the current
        // table walk still runs.
        if (rand() % 5 == 0)
        {
            if (CDataBase_CreatureData* lpData = lpEntity->GetCreatureData())
                lpData->SetActionCooldown(0, 2.0f);
            lpEntity->SetAnimationState(0, 0);
            lpAI->dwState = 5;
            lpEntity->UpdateAnimation();
            lpAI->fPauseTimer = 3.0f;
        }
    }
    return 0;
}

int CKyr_World::CheckCondition(CKyr_DynamicEntity* lpEntity, CAI_ConditionTable&, CAI_Condition& kCondition)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity ? lpEntity->GetAI() : nullptr;
    if (!lpAI)
        return 0;
    switch (kCondition.dwKind)
    {
        case 0:
        case 1:
        case 2: return 1;
        case 3: return lpAI->lpTarget ? 1 : 0;
        case 4: return _AI_TargetAttackable(lpEntity);
        case 5: return lpEntity->GetCreatureData() && lpEntity->GetCreatureData()->iHealth < 1;
        case 6: return _AI_AtWaypoint(lpEntity);
        // Unlike kind 6 this does not advance the waypoint, and it accepts a wider circle: the
        // squared limit of 4 is two metres against one.
        case 7: {
            CKyr_CreatureEmitter* lpRoute = _AI_GetRoute(lpEntity);
            if (!lpRoute || !lpEntity->GetVS())
                return 0;
            lpAI->dwWaypoint %= lpRoute->kPath.GetNumItems();
            return Square3(lpEntity->GetVS()->kPosition - *lpRoute->kPath.Get(lpAI->dwWaypoint)) < 4.0f;
        }
        case 8: return lpEntity->GetCurrentAnimation().IsValid() ? 1 : 0;
        // The tick lets a think start only with the pause at zero, so during that think this holds
        // just when an earlier row has set a new pause.
        case 9: return lpAI->fPauseTimer > 0.01f;
        // An unknown kind counts as false, so the row's false list is executed.
        default: return 0;
    }
}

// --- actions ---------------------------------------------------------------------

Result CKyr_World::ExecuteActionList(CKyr_DynamicEntity* lpEntity, CAI_ConditionTable&, TArray<CAI_Action>& kList)
{
    // The first action that does not return Res_Ok drops the remaining actions, and through the
    // caller the remaining rows. Actions that must happen before a state change therefore have to
    // stand ahead of it in the list.
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
    {
        if (!lpEntity->GetAI())
            return Res_Error;
        if (_AI_ExecuteAction(lpEntity, *kList.Get(i)) != Res_Ok)
            return Res_Error;
    }
    return Res_Ok;
}

Result CKyr_World::_AI_ExecuteAction(CKyr_DynamicEntity* lpEntity, const CAI_Action& kAction)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    const unsigned long p = kAction.dwParameters[0];
    switch (kAction.dwAction)
    {
        // The talking idle is left alone, so a creature in conversation is not pulled out of it by
        // the table.
        case 0:
            if (lpEntity->GetAnimationState() != p && lpEntity->GetAnimationState() != TalkingIdle)
                lpEntity->SetAnimationState(p, lpEntity->GetAnimationStateParam());
            return Res_Ok;
        case 1: lpAI->dwState = p; return Res_Error;
        case 2: _AI_Chase(lpEntity); return Res_Ok;
        case 3: _AI_Attack(lpEntity); return Res_Ok;
        // The think timer is zero while a tick's think runs, so this makes the next think wait for
        // the full length of the current animation.
        case 5: lpAI->fThinkTimer += _AI_PlayingAnimationLength(lpEntity); return Res_Ok;
        case 6:
            // A hit the client computed (and applied) before its delay ran
            // still carries this kill: the node stays until it has run, or
            // the kill would count no bestiary entry and no experience.
            if (!_AI_IsHitQueuedOn(lpEntity))
                kLevel.RemoveDynamicEntityAIData(lpEntity);
            // Ends the think either way. If a hit was still queued, the node is kept and a later
            // think can come here again to remove it.
            return Res_Error;
        case 7: return Res_Error;
        case 8: _AI_NewWanderDestination(lpEntity); return Res_Ok;
        case 9: _AI_WalkToWaypoint(lpEntity); return Res_Ok;
        case 10: lpAI->fThinkTimer += lpData ? lpData->fAttackSpeed : 0.0f; return Res_Ok;
        case 11:
            if (CKyr_CreatureEmitter* lpRoute = _AI_GetRoute(lpEntity))
            {
                lpAI->dwWaypoint = (lpAI->dwWaypoint + 1) % lpRoute->kPath.GetNumItems();
                if (lpData)
                    lpData->SetActionCooldown(0, 2.0f);
                lpEntity->SetAnimationState(0, lpEntity->GetAnimationStateParam());
                lpAI->fPauseTimer = 10.0f;
            }
            return Res_Ok;
        default: return Res_Ok;
    }
}

int CKyr_World::_AI_IsHitQueuedOn(CKyr_DynamicEntity* lpEntity)
{
    for (unsigned long i = 0; i < kEvents.GetNumItems(); ++i)
    {
        const SEvent* lpEvent = kEvents[i];
        // The cast is made for each event, but the result is read only after the kind has been
        // tested, as other kinds may carry different data.
        const SKyr_AttackResult* lpResult = static_cast<const SKyr_AttackResult*>(lpEvent->lpData);
        if (lpEvent->dwKind == Event_AttackResult && lpResult && lpResult->lpDefender == lpEntity)
            return 1;
    }
    return 0;
}

float CKyr_World::_AI_PlayingAnimationLength(CKyr_DynamicEntity* lpEntity)
{
    CEngine_AnimationSet* lpSet = lpEntity->GetCurrentAnimation();
    return lpSet ? lpSet->GetLength() : 0.0f;
}

void CKyr_World::_AI_NewWanderDestination(CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    const float a = Math_GetRand() * 6.2831853f;
    CMath_Vector3 d(std::sin(a), 0.0f, std::cos(a));
    // The point is measured from home, not from where the creature stands, so repeated wandering
    // stays on a ten metre circle and cannot drift away.
    lpAI->vWanderDestination = lpAI->vHome + Scaled(d, 10.0f);
    _AI_PutOnGround(lpAI->vWanderDestination);
}

// Replaces the velocity set earlier in the tick, so gravity and the extra velocity have to be
// added again or the creature would stop falling or lose its extra push.
void CKyr_World::_AI_SetVelocity(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vDirection)
{
    if (lpEntity->hController.IsValid())
        lpEntity->hController->SetLinearVelocity(vDirection + CMath_Vector3(0.0f, Gravity, 0.0f) +
                                                 lpEntity->GetAI()->vExtraVelocity);
}

void CKyr_World::_AI_WalkToWaypoint(CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    CMath_VectorSpace* lpVS = lpEntity->GetVS();
    if (!lpVS)
        return;
    // Without a route the creature walks back to its home.
    CMath_Vector3 vGoal = lpAI->vHome;
    if (CKyr_CreatureEmitter* lpRoute = _AI_GetRoute(lpEntity))
    {
        lpAI->dwWaypoint %= lpRoute->kPath.GetNumItems();
        vGoal = *lpRoute->kPath.Get(lpAI->dwWaypoint);
    }
    vGoal = Flat(vGoal);
    const CMath_Vector3 vDirection = vGoal - Flat(lpVS->kPosition);
    if (Magnitude(vDirection) >= 1.0f)
    {
        if (lpEntity->GetAnimationState() != 1)
            lpEntity->SetAnimationState(1, lpEntity->GetAnimationStateParam());
        const CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
        _AI_SetVelocity(lpEntity, Scaled(vDirection, lpData ? lpData->fMovementSpeed : 0.0f));
        lpEntity->OrientateTowardPosition(vGoal, 1);
    }
    else if (lpEntity->GetAnimationState() != 0)
        lpEntity->SetAnimationState(0, 0);
}

// --- chase -----------------------------------------------------------------------

CMath_Vector3 CKyr_World::_AI_ControllerPosition(CKyr_DynamicEntity* lpEntity)
{
    if (lpEntity->hController.IsValid())
        return lpEntity->hController->GetPosition();
    return lpEntity->GetVS() ? lpEntity->GetVS()->kPosition : lpEntity->vsPlacement.kPosition;
}

void CKyr_World::_AI_CheckStuck(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vPosition)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    lpAI->fStuckCheckTimer -= CounterStep;
    if (lpAI->fStuckCheckTimer < 0.0f)
    {
        // About every 63 chase calls the position is compared with the last sample. Less than half
        // a metre of horizontal movement marks the creature as stuck, but with a chance of one in
        // three.
        lpAI->fStuckCheckTimer += 1.0f;
        const CMath_Vector3 vNow = Flat(vPosition);
        if (Magnitude(lpAI->vLastPositionSample - vNow) < 0.5f && rand() % 3 == 0)
        {
            lpAI->fStuckTimer = 1.0f;
            // The range of ten radians is more than a full turn, so any direction can come up. The
            // same number then becomes the delay to the next check: 4.0 means about 250 chase
            // calls.
            lpAI->fStuckHeading = Math_GetRand() * 10.0f;
            lpAI->fStuckCheckTimer = lpAI->fStuckHeading;
            if (!lpAI->kPath.IsPending())
            {
                kAISystem.CancelAsyncOperation(lpAI->kPath);
                lpAI->kPath.Destroy();
            }
        }
        lpAI->vLastPositionSample = vNow;
    }
    lpAI->fStuckTimer = std::max(0.0f, lpAI->fStuckTimer - CounterStep);
}

// 1 when the chase goes on this call (a path is followed or none could be
// asked for), 0 when it waits for a search.
int CKyr_World::_AI_RequestPath(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vTarget)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    KyrPathHandle& kPath = lpAI->kPath;
    // An existing path is kept while its last node lies within 4 metres of the target, so a target
    // making small moves does not cause a new search on each call.
    const unsigned long dwLast = kPath.GetLastNode();
    if (kPath.GetNumNodes() && dwLast != 0xFFFFFFFF &&
        Magnitude(kAISystem.GetVertexPosition(dwLast) - vTarget) <= PathTolerance)
        return 1;
    unsigned long dwStart = 0xFFFFFFFF, dwGoal = 0xFFFFFFFF;
    if (kAISystem.GetStartAndDestinationNearestIndices(_AI_ControllerPosition(lpEntity), vTarget, dwStart, dwGoal) !=
        Res_Ok)
    {
        // Without usable end points this one call still goes on, steering by whatever path is left
        // or straight at the target. After that the delay makes the chase return early for roughly
        // 125 to 190 calls.
        lpAI->fPathRetryDelay = 2.0f + Math_GetRand();
        return 1;
    }
    if (kAISystem.FindPath(kPath, dwStart, dwGoal, CKyr_AISystem::Search_Async) != Res_Ok)
        lpAI->fPathRetryDelay = 1.0f + Math_GetRand();
    if (kPath.IsPending() && lpEntity->GetAnimationState() != 0)
        lpEntity->SetAnimationState(0, 0);
    // Even a search that was started successfully ends this call; the path is used from a later
    // call, once it is no longer pending.
    return 0;
}

void CKyr_World::_AI_Chase(CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    CDataBase_Creature* lpDefinition = lpEntity->hCreature;
    if (!lpData || lpData->iFamily == 8 || (lpDefinition && (lpDefinition->GetSpawnFlags() & NoChaseFlag)))
        return;
    // The delay is tested first, so the stuck check does not count the time a creature stands
    // waiting to search again.
    if (lpAI->fPathRetryDelay > 0.0f)
    {
        lpAI->fPathRetryDelay -= CounterStep;
        return;
    }
    CMath_VectorSpace* lpVS = lpEntity->GetVS();
    if (!lpVS)
        return;
    _AI_CheckStuck(lpEntity, lpVS->kPosition);
    CKyr_DynamicEntity* lpTarget = lpAI->lpTarget;
    if (!lpTarget || !lpTarget->GetVS())
        return;
    const CMath_Vector3 vTarget = lpTarget->GetVS()->kPosition;
    // Close to the target the creature holds its place only when it is ready to attack. With the
    // attack timer still running it goes on, and the reversal further down makes it back off.
    if (Magnitude(vTarget - _AI_ControllerPosition(lpEntity)) < ChaseHold && lpAI->fAttackTimer <= 0.0f)
        return;
    if (lpAI->kPath.IsPending() || !_AI_RequestPath(lpEntity, vTarget))
        return;
    const CMath_Vector3 vOwn = lpVS->kPosition;
    CMath_Vector3 vDirection = Flat(vTarget) - Flat(vOwn);
    // Adds the push from neighbours to the unscaled line to the target, so it weighs more the
    // nearer the target is. Both serve for the case without a path node, since a first node
    // replaces the direction below.
    _AI_GetOptimalTarget(lpEntity, vOwn, vDirection);
    unsigned long dwFirst = 0;
    if (lpAI->kPath.GetNodeIndex(0, dwFirst) == Res_Ok)
    {
        if (dwFirst == 0xFFFFFFFF)
            return;
        vDirection = kAISystem.GetVertexPosition(dwFirst) - vOwn;
        // A node that has been reached is removed now but still gives the direction for this call;
        // the next call steers to the one after it.
        if (Magnitude(vDirection) < NodeReached)
            lpAI->kPath.RemoveFirstNode();
    }
    // While stuck, the random heading overrides both the path and the straight line, for about 63
    // calls.
    if (lpAI->fStuckTimer > 0.01f)
        vDirection = CMath_Vector3(std::sin(lpAI->fStuckHeading), 0.0f, std::cos(lpAI->fStuckHeading));
    // The height is dropped before scaling so that the full movement speed goes into the
    // horizontal direction.
    vDirection.y = 0.0f;
    vDirection = Scaled(vDirection, lpData->fMovementSpeed);
    if (lpAI->fAttackTimer > 0.0f)
        vDirection = vDirection * -1.0f;
    if (lpEntity->GetAnimationState() != 1)
        lpEntity->SetAnimationState(1, 0);
    _AI_SetVelocity(lpEntity, vDirection);
}

// --- targets ---------------------------------------------------------------------

Result CKyr_World::_AI_GetOptimalTarget(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vPosition,
                                        CMath_Vector3& vDirection)
{
    const int iGroup = lpEntity->GetAIGroup();
    const float fReach = std::sqrt(SeparationFade);
    kAIGrid.Query(kLevel, vPosition, fReach, kAICandidates);
    for (unsigned long i : kAICandidates)
    {
        CKyr_DynamicEntity* lpOther = kLevel.GetDynamicEntityByIndex(i);
        if (lpOther == lpEntity || !IsAlive(lpOther) || lpOther->GetAIGroup() != iGroup || !lpOther->GetVS())
            continue;
        const CMath_Vector3 d = vPosition - lpOther->GetVS()->kPosition;
        const float f2 = Square3(d);
        if (!(f2 > 0.0f)) // one place: no direction to push along
            continue;
        // The push falls off with the squared distance: a neighbour 3 metres away gives 1 - 9 / 15
        // = 0.4, a push of 1.2, while one almost on the same spot gives nearly 3.
        const float fWeight = std::min(1.0f, std::max(0.0f, 1.0f - f2 / SeparationFade));
        vDirection = vDirection + d * (1.0f / std::sqrt(f2)) * fWeight * SeparationStrength;
    }
    return Res_Ok;
}

CKyr_DynamicEntity* CKyr_World::_AI_NearestOfOtherGroup(CKyr_DynamicEntity* lpEntity, int iGroup, float fRadius,
                                                        int bAcceptAll)
{
    CMath_VectorSpace* lpVS = lpEntity->GetVS();
    if (!lpVS)
        return nullptr;
    const CMath_Vector3 p = lpVS->kPosition;
    const float r2 = fRadius * fRadius;
    CKyr_DynamicEntity* lpBest = nullptr;
    float fBest = 0.0f;
    kAIGrid.Query(kLevel, p, fRadius, kAICandidates);
    for (unsigned long i : kAICandidates)
    {
        CKyr_DynamicEntity* lpOther = kLevel.GetDynamicEntityByIndex(i);
        if (lpOther == lpEntity || !IsAlive(lpOther) || !lpOther->GetVS())
            continue;
        const int iOther = CandidateGroup(lpOther);
        // Candidates without a group are refused even when all groups are accepted; that flag only
        // lifts the ban on the searcher's own group.
        if (iOther == NoGroup || (!bAcceptAll && iOther == iGroup))
            continue;
        const float f2 = Square3(lpOther->GetVS()->kPosition - p);
        // The exact distance is tested again on the grid's candidates. At equal distance the one
        // found first is kept.
        if (f2 <= r2 && (!lpBest || f2 < fBest))
        {
            lpBest = lpOther;
            fBest = f2;
        }
    }
    return lpBest;
}

Result CKyr_World::_MoveTime_AI_StateUpdate(CKyr_DynamicEntity* lpEntity, CMath_Vector3, float)
{
    if (!IsAlive(lpEntity))
        return Res_Error;
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    if (!lpAI)
        return Res_Ok;
    CDataBase_Creature* lpDefinition = lpEntity->hCreature;
    const float fRadius =
        (lpDefinition ? lpDefinition->GetAwarenessRadius() : 0.0f) + lpEntity->GetCreatureData()->fAdditionalAwareness;
    // The target is chosen anew on each completed update, so one that died or left the radius is
    // dropped here. A creature with group -1 gets none.
    lpAI->lpTarget = lpAI->iGroup == -1 ? nullptr : _AI_NearestOfOtherGroup(lpEntity, lpAI->iGroup, fRadius, 0);
    if (lpAI->lpTarget && lpEntity->hController.IsValid() && lpEntity->GetVS())
        lpEntity->OrientateTowardPosition(lpEntity->GetVS()->kPosition + lpEntity->hController->GetLinearVelocity(), 1);
    return Res_Ok;
}

Result CKyr_World::GetNearestTarget(CKyr_DynamicEntity* lpEntity, float fRange, unsigned long long& qwID)
{
    if (!lpEntity)
        return Res_Error;
    const int iGroup = lpEntity->GetAIGroup();
    // A searcher without a group accepts targets of all groups. On failure qwID is left as the
    // caller passed it.
    CKyr_DynamicEntity* lpBest = _AI_NearestOfOtherGroup(lpEntity, iGroup, fRange, iGroup == -1);
    if (!lpBest)
        return Res_Error;
    qwID = lpBest->GetID();
    return Res_Ok;
}

Result CKyr_World::GetOptimalTarget(const unsigned long long& qwID)
{
    CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByID(qwID);
    if (!lpEntity)
        return Res_Error;
    // Cleared before the search, so that a failed search leaves no earlier target behind.
    lpEntity->SetReferenceID(CKyr_DynamicEntity::NoID);
    CMath_VectorSpace* lpVS = lpEntity->GetVS();
    if (!lpVS)
        return Res_Error;
    // A searcher without a group counts as group 0, the same value that the local player gets as a
    // candidate.
    const int iGroup = lpEntity->GetAIGroup() == -1 ? 0 : lpEntity->GetAIGroup();
    const CMath_Vector3 p = lpVS->kPosition;
    CKyr_DynamicEntity* lpBest = nullptr;
    float fBest = 0.0f;
    kAIGrid.Query(kLevel, p, std::sqrt(OptimalTargetRange2), kAICandidates);
    for (unsigned long i : kAICandidates)
    {
        CKyr_DynamicEntity* lpOther = kLevel.GetDynamicEntityByIndex(i);
        CDataBase_Creature* lpDefinition = lpOther->hCreature;
        // Here candidates without a group are accepted, since NoGroup differs from the searcher's
        // group; the other nearest search refuses them.
        if (lpOther == lpEntity || !IsAlive(lpOther) || !lpOther->GetVS() ||
            (lpDefinition && (lpDefinition->GetSpawnFlags() & NoChaseFlag)) || CandidateGroup(lpOther) == iGroup)
            continue;
        const float f2 = Square3(lpOther->GetVS()->kPosition - p);
        if (f2 <= OptimalTargetRange2 && (!lpBest || f2 < fBest))
        {
            lpBest = lpOther;
            fBest = f2;
        }
    }
    if (!lpBest)
        return Res_Error;
    lpEntity->SetReferenceID(lpBest->GetID());
    return Res_Ok;
}

// --- the world around the pass ---------------------------------------------------------

int CKyr_World::_AI_BlockedByStreamer()
{
    CSys_Streamer* lpStreamer = GetStreamer();
    if (!GetBlockUntilStreamerIsFinished() || !lpStreamer)
        return 0;
    unsigned long dwWork = lpStreamer->GetNumBuffersInStreamedList();
    for (unsigned long q = 0; q < CSys_Streamer::NumQueues; ++q)
        dwWork += lpStreamer->GetNumBuffersInPriorityList(q);
    // Buffers of the streamed list and of all priority queues are counted together; exactly 100
    // still lets the pass run.
    return dwWork > 100;
}

void CKyr_World::_AI_PutOnGround(CMath_Vector3& p)
{
    CKyr_TerrainHeights::SRaycastInfo kInfo;
    // The height changes only when the lookup succeeds and hits ground. Otherwise the point keeps
    // its height, which for a wander destination is that of the creature's home.
    if (GetTerrainHeights()->GetHeightAtPosition(p, &kInfo) == Res_Ok &&
        kInfo.iType == CKyr_TerrainHeights::SRaycastInfo::Type_Ground)
        p.y = kInfo.kPosition.y;
}
