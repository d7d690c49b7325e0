// The client's fixed-step tick and the player's attack.
//
// MoveTime, in order: (1) a pending map change is the whole tick; (2) no
// world, no tick; (3) a cutscene drops the click path; (4) the camera
// distance and the free camera; (5) the hover ray; (6) cutscene time and
// keys; (7) the player and its cooldown block; (8) the final-dungeon spot
// and drowning; (9) the streamer block; (10) stunning; (11) blocked: on to
// the spawns; (12) the attack, which may end the player's part; (13) death
// and message 1; (14) faith and health regeneration (also for the dead);
// (15) animation, movement and head bob of the living; (16) hidden-creature
// spawns; (17) the world's own tick, animated on tick index 0 only.
#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_creatureemitter.h"
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_terrain_rivers.h"

#include "ulmex_physics_system.h"

#include "core_file_ioobject.h"
#include "core_graphics_camera.h"
#include "core_system_keys.h"
#include "core_system_memory.h"
#include "core_system_timer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Size of the stack array in IsDynamicEntityStunned. Raising it makes that frame larger, and
// effects past this number are not looked at.
const unsigned long kMaxEffects = 100;
const unsigned long kStunned = 35;
const unsigned long kDevotion = 36; // the skill table's "devotion"
const float kTwoPi = 6.2831855f;
const CMath_Vector3 kFinalDungeonSpot(1593.93f, 25.12f, 803.98f);
const wchar_t* const kArrowEntity = L"entities\\kyr\\characters\\weapons\\human\\set_d\\arrow_a.entity";

// The order matters: loops that clear walking input run from Key_Left to Key_Backward, so those
// four must stay adjacent. Key_Up and Key_Down lie outside that range and serve only the free
// camera.
enum : int
{
    Key_Left,
    Key_Right,
    Key_Forward,
    Key_Backward,
    Key_Up,
    Key_Down
};

// A missing player or missing creature data counts as not blocked, so callers need no null check
// of their own. The 0.001 margin treats a tiny float remainder as an expired cooldown.
bool CooldownBlocked(CKyr_DynamicEntity* lpPlayer)
{
    CDataBase_CreatureData* d = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    return d && d->fCooldowns[0] > 0.001f;
}

// The result multiplies the wait between two regenerated points, so a smaller factor is faster:
// 0.8 turns a wait of 5 into 4, while 1.4 turns it into 7. Setting 1 and unlisted values leave the
// wait unchanged.
float RegenerationFactor(unsigned long g)
{
    switch (g)
    {
        case 0: return 0.8f;
        case 2: return 1.2f;
        case 3: return 1.4f;
        default: return 1.0f;
    }
}
} // namespace

// Stunning is not stored on the entity. Each call gathers the active effects and searches their
// sub-effects, stopping at the first match, so the answer follows the current effect list.
int CKyrClient_Client::IsDynamicEntityStunned(CKyr_DynamicEntity* lpEntity)
{
    if (!lpEntity)
        return 0;
    CKyr_Entity_Effect* lpEffects[kMaxEffects] = {};
    unsigned long n = 0;
    kWorld.GetLevel()->CreateListOfActiveEffects(lpEntity, lpEffects, kMaxEffects, n);
    // Bounded by the array size as well as by n, so a count larger than the array cannot lead to a
    // read past its end.
    for (unsigned long i = 0; i < n && i < kMaxEffects; ++i)
        for (const CDataBase_Effect::SSubEffect& k : lpEffects[i]->kEffect.kSubEffects)
            if (k.dwType == kStunned)
                return 1;
    return 0;
}

CKyr_DynamicEntity* CKyrClient_Client::GetPlayer()
{
    return kWorld.GetLevel()->GetDynamicEntityByID(qwControlledEntityID);
}

Result CKyrClient_Client::MoveTime(float fStep, DWORD dwTick)
{
    if (!kLoadGameFile.IsClear())
        return _MoveTime_ChangeMap();
    if (!kWorld.IsInitialized())
        return Res_Error;
    if (kWorld.GetInCutscene() == 1)
        _MoveTime_DropPath();
    _MoveTime_CameraStep();
    _MoveTime_UpdateMouseRaycast(fStep);
    // Clearing the keys here, before the player's steps, means the attack, movement and head bob
    // see no walking input during a cutscene.
    if (kWorld.GetInCutscene() == 1)
    {
        fCutsceneTime += fStep;
        for (int i = Key_Left; i <= Key_Backward; ++i)
            bMovementKeys[i] = 0;
    }
    else
        fCutsceneTime = 0.0f;
    CKyr_DynamicEntity* lpPlayer = GetPlayer();
    int bBlocked = 0;
    if (CooldownBlocked(lpPlayer))
    {
        bBlocked = 1;
        iLastMovementAnimation = 0;
    }
    // Runs even when the cooldown has already blocked the player, so drowning and stunning still
    // apply. It can raise bBlocked but does not lower it.
    _MoveTime_PlayerRules(lpPlayer, bBlocked);
    // The short circuit carries the control flow: a blocked player skips both calls, and an attack
    // step returning 1 skips death handling, regeneration and movement for this tick.
    if (!bBlocked && !_MoveTime_Attack(fStep, lpPlayer))
        _MoveTime_Living(fStep, lpPlayer);
    if (lpPlayer)
        _MoveTime_SpawnHiddenCreatures(lpPlayer);
    // Read after the camera step so the world is ticked around the position the free camera has
    // just moved to, not the one from the previous tick.
    const CMath_Vector3 vFocus = kWorld.GetCamera()->GetPosition();
    kWorld.MoveTime(vFocus, fStep, dwTick == 0 ? 1 : 0);
    return Res_Ok;
}

// A search still running must be cancelled through the AI system that runs it, while an idle
// handle is simply destroyed. The points already received are dropped in both cases.
void CKyrClient_Client::_MoveTime_DropPath()
{
    if (kPathHandle.IsPending())
        kWorld.GetAISystem()->CancelAsyncOperation(kPathHandle);
    else
        kPathHandle.Destroy();
    kPathPoints.Reset();
}

void CKyrClient_Client::_MoveTime_CameraStep()
{
    // Eases the distance by a fifth of the remaining gap per tick, but at least 0.1. A gap of 2.0
    // moves by 0.4 and leaves 1.6; below 0.5 the step stays at 0.1. Moving only while the gap
    // exceeds the step prevents overshoot, so the camera comes to rest up to 0.1 from its target.
    const float d = std::fabs(fCurrentCameraDistance - fTargetCameraDistance);
    const float s = std::max(0.2f * d, 0.1f);
    if (d > s)
        fCurrentCameraDistance += fCurrentCameraDistance < fTargetCameraDistance ? s : -s;
    if (bUnlockCameraFreeMovement != 1 || kWorld.GetCameraLockOnPlayer() != 0)
        return;
    auto Axis = [this](int iNegative, int iPositive) {
        // With both keys of a pair held, the negative one wins; they do not cancel out.
        return bMovementKeys[iNegative] ? -1.0f : (bMovementKeys[iPositive] ? 1.0f : 0.0f);
    };
    CGraphics_Camera* lpCamera = kWorld.GetCamera();
    const float v = fUnlockedCameraMovementSpeed;
    // The speed is a distance per tick, as fStep is not applied. The three axes are summed without
    // normalizing, so moving along two at once is faster than along one.
    const CMath_Vector3 vMove = lpCamera->GetFront() * (Axis(Key_Backward, Key_Forward) * v) +
                                lpCamera->GetRight() * (Axis(Key_Left, Key_Right) * v) +
                                lpCamera->GetUp() * (Axis(Key_Down, Key_Up) * v);
    lpCamera->SetPosition(lpCamera->GetPosition() + vMove);
}

// Steps 8 to 10: the spot, drowning, the streamer block, stunning.
void CKyrClient_Client::_MoveTime_PlayerRules(CKyr_DynamicEntity* lpPlayer, int& bBlocked)
{
    if (lpPlayer)
    {
        const CMath_Vector3 p = lpPlayer->GetVS()->kPosition;
        // Compares squared distances, so 250 means a radius of about 15.8 units around the spot.
        if (SquareMagnitude(p - kFinalDungeonSpot) < 250.0f)
            kWorld.GetPlayerData()->SetFinalDungeonUnlocked(1);
        // Tests a point 1.7 above the player's position, so wading through shallow water does no
        // harm. Only the health is set here; the death animation starts in
        // _MoveTime_IsPlayerAlive, once a tick reaches it.
        if (kWorld.GetRiverSystem()->IsPointBeneathRiver(p + CMath_Vector3(0.0f, 1.7f, 0.0f), nullptr))
            if (CDataBase_CreatureData* d = lpPlayer->GetCreatureData())
                d->SetHealth(0);
    }
    // Does not return, because a stunned player must still have keys and path cleared while the
    // streamer is busy.
    if (kWorld.GetBlockUntilStreamerIsFinished() == 1)
        bBlocked = 1;
    if (!lpPlayer || !IsDynamicEntityStunned(lpPlayer))
        return;
    for (int i = Key_Left; i <= Key_Backward; ++i)
        bMovementKeys[i] = 0;
    bBlocked = 1;
    if (kPathPoints.GetNumItems())
        lpPlayer->SetAnimationState(0, 0);
    CancelPlayerMovement();
    _MoveTime_ChangeAnimationState(lpPlayer);
}

// Step 12: 1 when the rest of the player's part of the tick is skipped.
int CKyrClient_Client::_MoveTime_Attack(float fStep, CKyr_DynamicEntity* lpPlayer)
{
    int bRanged = 0;
    if (!lpPlayer || _MoveTime_CanPlayerAttackCreature(fStep, lpPlayer, bRanged) != Res_Ok)
        return 0;
    const int bKeys = bMovementKeys[Key_Left] || bMovementKeys[Key_Right] || bMovementKeys[Key_Forward] ||
                      bMovementKeys[Key_Backward];
    const int bPath = kPathPoints.GetNumItems() ? 1 : 0;
    int bStarted = 0;
    if ((!bKeys || lpPlayer->GetReferenceID() == NoEntity) && !bPath)
        bStarted = _MoveTime_AttackCreature(fStep, lpPlayer, bRanged) == Res_Ok;
    if (bStarted || bKeys || bPath || lpPlayer->GetAnimationState() != 1)
        return 1;
    // Reached only in state 1 with no attack started, no walking key held and no path left. The
    // state goes back to 0, and returning 0 lets the living step run in the same tick.
    lpPlayer->SetAnimationState(0, 0);
    return 0;
}

// More than a query: the first call that finds health below 1 also starts the death. A missing
// player or missing creature data gives 0 without starting one.
int CKyrClient_Client::_MoveTime_IsPlayerAlive(CKyr_DynamicEntity* lpPlayer)
{
    CDataBase_CreatureData* d = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    if (!d)
        return 0;
    if (d->GetHealth() >= 1)
        return 1;
    // This guard makes death start once. The first call sets state 2 and bDying; later calls find
    // state 2 and leave the animation alone instead of restarting it.
    const unsigned long dwState = lpPlayer->GetAnimationState();
    if (dwState != 2 && dwState != 0xFFFFFFFF)
    {
        lpPlayer->SetAnimationState(2, 0);
        bDying = 1;
    }
    return 0;
}

// Steps 13 to 15.
void CKyrClient_Client::_MoveTime_Living(float fStep, CKyr_DynamicEntity* lpPlayer)
{
    // Must come before the timer below, since this call is what sets bDying. A missing player also
    // counts as dead here, but adds no death time unless bDying is already set.
    const int bDead = !_MoveTime_IsPlayerAlive(lpPlayer);
    if (bDead && bDying)
        fDeathTime += fStep;
    if (fDeathTime > 16.0f)
        SendMessageToParent(1, 0, nullptr);
    // Both regeneration steps are called before the dead return, yet each leaves at once when
    // health is below 1, so a dead player regains nothing.
    _MoveTime_FaithStep(fStep, lpPlayer);
    _MoveTime_HealthStep(fStep, lpPlayer);
    if (bDead)
        return;
    _MoveTime_ChangeAnimationState(lpPlayer);
    _MoveTime_MovePlayer(fStep, lpPlayer);
    // The bob is a phase kept between 0 and two pi, moved by 0.25 per tick, so one cycle takes
    // about 25 ticks. Wrapping keeps the remainder: 6.2 becomes 6.45 and then about 0.17, which
    // avoids a jump. Forward wins over backward, and standing still resets the phase.
    float fBob = kWorld.GetFirstPersonBobPercentage();
    if (bMovementKeys[Key_Forward] == 1)
    {
        fBob += 0.25f;
        if (fBob > kTwoPi)
            fBob -= kTwoPi;
    }
    else if (bMovementKeys[Key_Backward] == 1)
    {
        fBob -= 0.25f;
        if (fBob < 0.0f)
            fBob += kTwoPi;
    }
    else
        fBob = 0.0f;
    kWorld.SetFirstPersonBobPercentage(fBob);
}

// Counts a timer down by the step and grants one point of health each time it drops below zero,
// then adds the next wait. Health below 1 stops the countdown altogether.
void CKyrClient_Client::_MoveTime_HealthStep(float fStep, CKyr_DynamicEntity* lpPlayer)
{
    CDataBase_CreatureData* d = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    if (!d || d->GetHealth() < 1)
        return;
    d->fHealthUpdateTime -= fStep;
    if (d->fHealthUpdateTime >= 0.0f)
        return;
    // The curse gives no point and sets a fresh wait of 3, so the check is repeated at that
    // interval instead of on each tick.
    if (d->IsCursed(1))
    {
        d->fHealthUpdateTime = 3.0f;
        return;
    }
    CDataBase_CreatureData kModified;
    // On failure the timer stays below zero, so the next tick tries again. The maximum must be
    // refreshed before the point is added.
    if (kWorld.GetLevel()->GetModifiedCreatureData(lpPlayer, kModified, nullptr, *kWorld.GetPlayerData()) != Res_Ok)
        return;
    d->iHealthMax = kModified.iHealthMax;
    d->AddHealth(1);
    const int v = d->iVitality;
    // Vitality up to 10 waits 6, then each point takes off 0.5 down to 1 at 20 and above: vitality
    // 14 gives 6 - 4 * 0.5 = 4. Adding to the timer instead of assigning it carries over the time
    // by which it ran past zero.
    d->fHealthUpdateTime += v <= 10 ? 6.0f : (v <= 20 ? 6.0f - static_cast<float>(v - 10) * 0.5f : 1.0f);
    const unsigned long g = kWorld.GetPlayerData()->GetHealthFaithRegenerationSpeed();
    if (g == 0 || g == 2 || g == 3)
        d->fHealthUpdateTime *= RegenerationFactor(g);
}

// Works like _MoveTime_HealthStep with its own timer and curse type, but the wait depends on the
// mana maximum, intelligence, level and devotion.
void CKyrClient_Client::_MoveTime_FaithStep(float fStep, CKyr_DynamicEntity* lpPlayer)
{
    CDataBase_CreatureData* d = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    if (!d || d->GetHealth() <= 0)
        return;
    d->fManaUpdateTime -= fStep;
    if (d->fManaUpdateTime >= 0.0f)
        return;
    if (d->IsCursed(3))
    {
        d->fManaUpdateTime = 3.0f;
        return;
    }
    CDataBase_CreatureData kModified;
    if (kWorld.GetLevel()->GetModifiedCreatureData(lpPlayer, kModified, nullptr, *kWorld.GetPlayerData()) != Res_Ok)
        return;
    d->SetManaMax(kModified.iManaMax);
    // The refreshed maximum can be lower than before, so surplus mana is cut off before the new
    // point is added.
    if (d->GetMana() > d->GetManaMax())
        d->SetMana(d->GetManaMax());
    d->AddMana(1);
    // With intelligence 10 and level 5, k is 4 * 5 + 20 = 40. Against a maximum of 100, a factor
    // of 1 and devotion 4, the wait is 40 * 5 * 0.82 / 100 = 1.64.
    const int k = (d->iIntelligence - 6) * d->iLevel + 20;
    const int M = d->GetManaMax();
    // Capping at M keeps the ratio x / M at 1 or below, so for a positive maximum the base wait is
    // never longer than 5 before the other factors.
    const float x = static_cast<float>(std::min(k, M));
    const float m = RegenerationFactor(kWorld.GetPlayerData()->GetHealthFaithRegenerationSpeed());
    // Each point of devotion shortens the wait by 4.5 percent of its undiscounted length.
    const float e = 1.0f - static_cast<float>(d->cSkills[kDevotion]) * 0.045f;
    d->fManaUpdateTime += x * m * 5.0f * e / static_cast<float>(M);
}

// Spreads the scan over several ticks: up to 100 emitters are visited per call, and the cursor is
// kept for the next one. With 250 emitters a full round takes three ticks.
void CKyrClient_Client::_MoveTime_SpawnHiddenCreatures(CKyr_DynamicEntity* lpPlayer)
{
    CKyr_AISystem* lpAI = kWorld.GetAISystem();
    const unsigned long n = lpAI->GetNumEmitters();
    // The emitter count may have shrunk since the last tick, which would leave the saved cursor
    // past the end.
    if (dwEmitterScanCursor >= n)
        dwEmitterScanCursor = 0;
    const CMath_Vector3 p = lpPlayer->GetVS()->kPosition;
    for (int i = 0; i < 100 && n; ++i)
    {
        CKyr_CreatureEmitter* e = lpAI->GetEmitter(dwEmitterScanCursor);
        if (e && (e->dwFlags & CKyr_CreatureEmitter::Flag_AttackHidden))
        {
            // Leaves the cursor where it is, so the next tick starts with this same emitter.
            if (!e->hCreature.IsValid())
                return;
            const float r = e->hCreature->GetActivationRadius();
            if (SquareMagnitude(p - e->kVectorSpace.kPosition) < r * r)
            {
                // The flag is off only during the spawn call and is set again afterwards. The
                // emitter is looked up anew for that, because the old pointer is not relied on
                // across a call that works on emitters.
                e->dwFlags &= ~static_cast<unsigned long>(CKyr_CreatureEmitter::Flag_AttackHidden);
                kWorld._SpawnCreaturesFromEmitter(dwEmitterScanCursor, 1, 0);
                if (CKyr_CreatureEmitter* f = lpAI->GetEmitter(dwEmitterScanCursor))
                    f->dwFlags |= CKyr_CreatureEmitter::Flag_AttackHidden;
            }
        }
        dwEmitterScanCursor = dwEmitterScanCursor + 1 >= n ? 0 : dwEmitterScanCursor + 1;
    }
}

// Rotates the space by a fixed angle toward the point without moving it. The angle is not limited
// to what remains, so a nearly aligned space can swing slightly past the target and back on the
// next call.
void CKyrClient_Client::TurnTowardPoint(CMath_VectorSpace& kSpace, const CMath_Vector3& vPoint, float fAngle)
{
    const CMath_Vector3 vTo = vPoint - kSpace.kPosition;
    if (SquareMagnitude(vTo) <= 0.0f)
        return;
    const CMath_Vector3 d = Normalize(vTo);
    // This axis lies in the plane of right and up, perpendicular to the front. For a point
    // straight to the right, the dot products are 1 and 0 and the axis is up, a plain sideways
    // turn.
    const CMath_Vector3 vAxis = kSpace.kUp * DotProduct(d, kSpace.kRight) - kSpace.kRight * DotProduct(d, kSpace.kUp);
    // A point exactly ahead or exactly behind leaves no axis to turn about, and normalizing a zero
    // vector must be avoided. The space then stays as it is.
    if (SquareMagnitude(vAxis) <= 1e-12f)
        return;
    const CMath_Vector3 r = Normalize(vAxis);
    const CMath_Vector3 c = NormalizedCrossProduct(r, kSpace.kFront);
    // c is the direction perpendicular to both the axis and the front; the side of it on which the
    // target lies decides the sign of the turn.
    const CMath_Matrix4x4 m = MatrixAxisRotate(r, DotProduct(c, vTo) > 0.0f ? fAngle : -fAngle);
    kSpace.kRight = kSpace.kRight * m;
    kSpace.kUp = kSpace.kUp * m;
    // Rebuilt from the two rotated axes, not rotated itself, so the front stays perpendicular to
    // them.
    kSpace.kFront = NormalizedCrossProduct(kSpace.kRight, kSpace.kUp);
}

// Steers an entity toward the one it references: turn a little, then step along the new front.
// Without a living reference in the level, or while its creation delay runs, the entity is left
// alone and the call still succeeds.
Result CKyrClient_Client::DynamicEntityMoveTime(SDynamicEntityMoveTimeData& kData)
{
    CKyr_DynamicEntity* e = kData.lpEntity;
    if (!e || e->GetCreationDelay() >= 0.001f)
        return Res_Ok;
    CKyr_DynamicEntity* lpTarget = kWorld.GetLevel()->GetDynamicEntityByID(e->GetReferenceID());
    if (!lpTarget || !lpTarget->GetVS() || !e->GetVS())
        return Res_Ok;
    const CMath_Vector3 vAim = lpTarget->GetVS()->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f);
    // Works on a copy; the entity changes only through UpdateVS at the end.
    CMath_VectorSpace kSpace = *e->GetVS();
    TurnTowardPoint(kSpace, vAim, 0.05f);
    const float fStride = 3.0f * kData.fStep;
    // Deactivates the entity once a full stride would pass the aim point. With a step of 0.1 the
    // stride is 0.3, so it ends when closer than 0.3 units.
    if (fStride * fStride > SquareMagnitude(vAim - kSpace.kPosition))
        return e->Deactivate();
    kSpace.kPosition = kSpace.kPosition + kSpace.kFront * fStride;
    e->UpdateVS(kSpace);
    return Res_Ok;
}

// ---- The attack -----------------------------------------------------------

int CKyrClient_Client::IsRangedWeapon(const CDataBase_CreatureData& kData)
{
    const CDataBase_ItemInstance& kWeapon = kData.kActiveItems[7];
    return kWeapon.wItemTemplate == 14 && kWeapon.wVariation != 65535;
}

// Checks everything that must hold before a swing or shot, without changing the player. bRanged
// becomes 1 only when a ranged weapon is in reach, so it has meaning only together with Res_Ok.
Result CKyrClient_Client::_MoveTime_CanPlayerAttackCreature(float, CKyr_DynamicEntity* lpPlayer, int& bRanged)
{
    bRanged = 0;
    if (!lpPlayer || qwControlledEntityID == NoEntity || lpPlayer->GetReferenceID() == lpPlayer->GetID())
        return Res_Error;
    CKyr_DynamicEntity* lpTarget = kWorld.GetLevel()->GetDynamicEntityByID(lpPlayer->GetReferenceID());
    if (!lpTarget)
        return Res_Error;
    const unsigned long dwState = lpPlayer->GetAnimationState();
    // State 3, which the attack itself sets, is not accepted, so a new attack cannot begin while
    // that state lasts.
    if (dwState != 0 && dwState != 1 && dwState != 4)
        return Res_Error;
    CDataBase_CreatureData* a = lpPlayer->GetCreatureData();
    CDataBase_CreatureData* b = lpTarget->GetCreatureData();
    if (!a || !b || a->GetHealth() < 1 || b->GetHealth() < 1 || a->fCooldowns[0] > 0.001f)
        return Res_Error;
    // Squared distance: the limits below are 15 units for ranged weapons and 3 for the others.
    const float d2 = SquareMagnitude(lpTarget->GetVS()->kPosition - lpPlayer->GetVS()->kPosition);
    if (IsRangedWeapon(*a))
    {
        if (d2 > 225.0f)
            return Res_Error;
        bRanged = 1;
        return Res_Ok;
    }
    return d2 <= 9.0f ? Res_Ok : Res_Error;
}

// Starts from an estimate: 0.3 for melee, or distance / 60 for ranged, so 12 units give 0.2. The
// first key of the animation's event_hit channel replaces it; if any part of that lookup fails,
// the estimate stands.
float CKyrClient_Client::_MoveTime_HitDelay(CKyr_DynamicEntity* lpPlayer, CKyr_DynamicEntity* lpTarget, int bRanged)
{
    float fDelay = 0.3f;
    if (bRanged)
        fDelay = Magnitude(lpTarget->GetVS()->kPosition - lpPlayer->GetVS()->kPosition) * (1.0f / 60.0f);
    CEngine_AnimationSetRef& hSet = lpPlayer->GetCurrentAnimation();
    CEngine_AnimationSet::CAnimation_Handle kHandle;
    if (hSet.IsValid() && hSet->GetHandle(L"event_hit", L"time", kHandle) == Res_Ok && kHandle.IsValid())
    {
        TChannelList<float, 4>* lpKeys = kHandle.GetFloatChannel4();
        TChannelList<float, 4>::SData kKey;
        if (lpKeys && lpKeys->GetControlPoint(0, kKey) == Res_Ok)
            fDelay = kKey.fTime * lpPlayer->GetAnimationInstance().GetSpeedMultiplier();
    }
    return fDelay;
}

Result CKyrClient_Client::_MoveTime_AttackCreature(float, CKyr_DynamicEntity* lpPlayer, int bRanged)
{
    CKyr_DynamicEntity* lpTarget = kWorld.GetLevel()->GetDynamicEntityByID(lpPlayer->GetReferenceID());
    CDataBase_CreatureData* a = lpPlayer->GetCreatureData();
    if (!lpTarget || !a || a->GetHealth() == 0)
        return Res_Error;
    // Comes before the request check, so weapons are drawn as soon as a target is in reach, even
    // if no attack follows.
    if (a->bWeaponsSheathed == 1)
    {
        a->bWeaponsSheathed = 0;
        kWorld.UpdateDynamicEntityAttachments(lpPlayer->GetID());
    }
    if (!lpTarget->GetCreatureData())
        return Res_Error;
    // Unsigned differences keep working when the millisecond clock wraps.
    CSys_MouseTracker* lpMouse = GetMouse();
    const int bButton = lpMouse && (lpMouse->IsLMBDown() || lpMouse->IsRMBDown());
    // A click stays valid for 500 milliseconds, which lets it wait briefly for range or cooldown.
    // Holding either button keeps the request alive beyond that.
    if (Sys_GetTimerMilliseconds() - dwAttackRequestTime > 500 && !bButton)
        bAttackRequested = 0;
    if (bAttackRequested != 1)
        return Res_Error;
    // From the next tick on, this cooldown is what stops the player from attacking again at once.
    a->SetActionCooldown(0, fAttackCooldown);
    const float fDelay = _MoveTime_HitDelay(lpPlayer, lpTarget, bRanged);
    if (bRanged)
    {
        // Only the scheduled hit depends on a clear line. With an obstacle in the way the
        // animation, the arrow and the cooldown still happen.
        if (_MoveTime_RangedLineClear(lpPlayer, lpTarget))
            kWorld.ScheduleEvent(CKyr_World::Event_MeleeAttack, fDelay, lpTarget->GetID(), 0,
                                 static_cast<unsigned long>(lpPlayer->GetID()), 0xFFFFFFFF, nullptr);
        if (lpPlayer->GetAnimationState() != 3)
        {
            lpPlayer->SetAnimationState(3, 0);
            kWorld.GetLevel()->UpdateDynamicEntityAnimation(lpPlayer, kWorld.GetCamera());
        }
    }
    else
        _MoveTime_Melee(lpPlayer, lpTarget, fDelay);
    // Must precede the arrow launch, which takes its start position and direction from the
    // player's current space.
    _OrientEntityTowardEntity(lpPlayer->GetID(), lpTarget->GetID());
    if (bRanged)
        _MoveTime_LaunchArrow(lpPlayer, fDelay);
    CKyr_Level* lpLevel = kWorld.GetLevel();
    // Alerts creatures of AI group 1 wherever they are in the level; distance plays no part.
    for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i);
        if (e && e->GetCreatureData() && e->GetAIGroup() == 1)
            e->GetCreatureData()->fAdditionalAwareness = 10.0f;
    }
    return Res_Ok;
}

int CKyrClient_Client::_MoveTime_RangedLineClear(CKyr_DynamicEntity* lpPlayer, CKyr_DynamicEntity* lpTarget)
{
    const CMath_Vector3 vFrom = lpPlayer->GetVS()->kPosition;
    const CMath_Vector3 vTo = lpTarget->GetVS()->kPosition - vFrom;
    const float d = Magnitude(vTo);
    // Zero distance would divide by zero below, and without a physics system nothing can be
    // tested; both count as clear.
    if (d <= 0.0f || !GetPhysicsSystem())
        return 1;
    const float r = GetPhysicsSystem()->Raycast(vFrom + CMath_Vector3(0.0f, 1.5f, 0.0f), vTo * (1.0f / d), 1000.0f);
    // A result of zero or less is taken as no hit. At distance 10, a hit at 9.95 counts as
    // reaching the target, while one at 6 blocks the shot.
    return r <= 0.0f || r >= d - 0.1f;
}

void CKyrClient_Client::_MoveTime_Melee(CKyr_DynamicEntity* lpPlayer, CKyr_DynamicEntity* lpTarget, float fDelay)
{
    CKyr_Level* lpLevel = kWorld.GetLevel();
    CDataBase_PlayerData& kPlayerData = *kWorld.GetPlayerData();
    CDataBase_CreatureData kDefender, kAttacker;
    lpLevel->GetModifiedCreatureData(lpTarget, kDefender, nullptr, kPlayerData);
    // The defender must be computed first because the attacker's values are derived with the
    // defender as input.
    lpLevel->GetModifiedCreatureData(lpPlayer, kAttacker, &kDefender, kPlayerData);
    SKyr_AttackResult* lpResult = new SKyr_AttackResult;
    std::memset(lpResult, 0, sizeof(SKyr_AttackResult));
    if (MM)
        MM->AddAllocation(lpResult, L"game_kyr_client_gameclient_movetime", sizeof(SKyr_AttackResult), __LINE__, 1,
                          L"");
    IncreaseMemoryCount();
    lpResult->lpAttacker = lpPlayer;
    lpResult->lpDefender = lpTarget;
    // The outcome is fixed now, though it is delivered only after fDelay. The animation choice
    // below depends on this, since zero damage selects the miss variant and schedules its sound.
    kWorld.GetRules()->Combat_CalculateAttack(lpPlayer, kAttacker, lpTarget, kDefender, *lpResult, 0);
    if (lpPlayer->GetAnimationState() != 3)
    {
        lpPlayer->SetAnimationState(3, lpResult->iDamage == 0 ? 1 : 0);
        lpLevel->UpdateDynamicEntityAnimation(lpPlayer, kWorld.GetCamera());
        if (lpResult->iDamage == 0)
            kWorld.ScheduleEvent(CKyr_World::Event_MissSound, 0.25f, 0, 0, 0, 0xFFFFFFFF, nullptr);
    }
    // The event owns the result from here on; a list that cannot grow
    // frees it at once.
    kWorld.ScheduleEvent(CKyr_World::Event_AttackResult, fDelay, lpTarget->GetID(), 0,
                         static_cast<unsigned long>(lpPlayer->GetID()), 0xFFFFFFFF, lpResult);
}

// Adds the arrow entity only; the hit was already scheduled by _MoveTime_AttackCreature. If the
// entity file cannot be loaded, the attack still counts and just the arrow is absent.
void CKyrClient_Client::_MoveTime_LaunchArrow(CKyr_DynamicEntity* lpPlayer, float fDelay)
{
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.LoadFromFile(kArrowEntity, nullptr) != Res_Ok)
        return;
    CMath_VectorSpace kSpace = *lpPlayer->GetVS();
    // Offsets follow the player's own axes: slightly right, 1.6 up and 1 forward, so the arrow
    // starts in front of the body whichever way the player faces.
    kSpace.kPosition = kSpace.kPosition + kSpace.kRight * 0.1f + kSpace.kUp * 1.6f + kSpace.kFront * 1.0f;
    CKyr_DynamicEntity* lpArrow = kWorld.GetLevel()->AddDynamicEntity(kGraph, NoEntity, kSpace, 1, nullptr);
    if (lpArrow)
    {
        lpArrow->SetSpeedEx(kSpace.kFront * 1.0f);
        // DynamicEntityMoveTime ignores an entity until this delay has run down, so the arrow is
        // not steered before then.
        lpArrow->SetCreationDelay(0.8f);
        lpArrow->SetUpdatedEveryFrame(1);
        lpArrow->SetTime(fDelay * (1.0f / 60.0f));
    }
    kGraph.Destroy();
}
