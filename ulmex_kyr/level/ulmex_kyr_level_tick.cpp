// The level's tick: once per fixed step the world moves the static trees of
// the active sectors, streams materials, runs every dynamic entity (its
// callback, effects, creation delay, drowning, the level's part of its AI,
// motion, timed life, gravity pull, mirroring, animation), ages the caches,
// plays the scheduled sounds and advances the creature animations. Each
// step is a zone of the process-wide profiler.
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_blocks.h"

// Seam: a creature of a static emitter keeps its place; the emitters belong
// to the world's navigation graph.
#include "ulmex_kyr_world.h"

#include "core_audio_sound.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_profiler.h"

#include <cmath>

namespace
{
// Advances the level by one step, in an order that later stages depend on: the drowning counter
// moves before the creatures read it, and the dynamic entities set bTickAnimation before
// MoveAnimations uses it up. Inactive sector roots and dynamic entities are removed during the
// walks, so those loops stay in place after a removal. An entity's placement is held both in
// vsPlacement and in its root node, and the actor and speed steps write the two together. Most
// timers run on the given step, while the animation pass is paced by a timer of its own.
const float Gravity = -9.81f;
// A remaining delay below this counts as over. The same value decides whether an entity still
// waits and when its animation resumes, so both tests must agree.
const float CreationDelayEpsilon = 0.001f;
// A longer delay is cut to this on its first tick: 20000 becomes 10000.
const float MaxCreationDelay = 10000.0f;
const float MaxCooldown = 100000.0f;
const float DrowningHeight = -1.7f;
const unsigned long DrowningSteps = 7;
// Serves both as the least time between two animation passes and as the step given to the trees
// they move.
const float AnimationStep = 0.016f;
const unsigned long MessageDrowning = 9;

CMath_VectorSpace Identity()
{
    CMath_VectorSpace vs;
    vs.Reset();
    return vs;
}

// v held within lo ... hi; NaN becomes lo.
float Clamp(float v, float lo, float hi)
{
    if (!(v > lo))
        return lo;
    return v > hi ? hi : v;
}

int IsLocalPlayer(const CKyr_DynamicEntity* lpEntity)
{
    return (lpEntity->dwFlags & CKyr_Entity::Flag_LocalPlayer) ? 1 : 0;
}

// The entity moves itself by its speed: no update callback drives it, or
// the game program does and asked for it.
int MovesBySpeed(const CKyr_DynamicEntity* lpEntity)
{
    return !lpEntity->lpUpdateCallback || (lpEntity->dwFlags & CKyr_Entity::Flag_DrivenByProgram);
}
} // namespace

// ---- The tick ---------------------------------------------------------------------

Result CKyr_Level::MoveTime(int bMoveAllStatic, float fStep, CGraphics_Camera& kCamera,
                            CDataBase_PlayerData& kPlayerData, int bAnimate)
{
    // A step that is not a number would stop every timer for good.
    if (!(fStep == fStep))
        fStep = 0.0f;
    int bSecondTick = 0;
    {
        CSys_ProfileZone kZone("LevelMoveTimePrecheck");
        // Zero is the bound that matters: it stops the fade from going negative.
        fTrailCasterFade = Clamp(fTrailCasterFade - fStep, 0.0f, 1e30f);
        fSecondAccumulator += fStep;
        // Gives at most one second tick per step and keeps the rest: a step of 3 leaves 2 in the
        // accumulator, which brings further ticks on the following steps.
        if (fSecondAccumulator > 1.0f)
        {
            fSecondAccumulator -= 1.0f;
            bSecondTick = 1;
        }
        // Area flags may have been set on nodes since the last tick.
        InvalidateAreaEffectCarriers();
    }
    {
        CSys_ProfileZone kZone("LevelMoveTimeSectors");
        _MoveSectorRoots(bMoveAllStatic, fStep);
    }
    {
        CSys_ProfileZone kZone("LevelMoveTimeAdditionals");
        kEntityManager.UpdateStreamedMaterials();
        // Counts 0 to 6 once per level tick, not per entity, so creatures under water lose health
        // on the same tick.
        dwDrowningStep = (dwDrowningStep + 1) % DrowningSteps;
    }
    {
        CSys_ProfileZone kZone("LevelMoveTimeDynamicEntities");
        _MoveDynamicEntities(fStep, bSecondTick, kCamera, kPlayerData);
    }
    {
        CSys_ProfileZone kZone("LevelMoveTimeCaches");
        AgeCachedResources(fStep);
        _PlayScheduledSounds(fStep, kCamera);
    }
    {
        CSys_ProfileZone kZone("LevelMoveTimeAnimations");
        MoveAnimations(&kCamera, bAnimate);
    }
    return Res_Ok;
}

Result CKyr_Level::_MoveSectorRoots(int bMoveAllStatic, float fStep)
{
    CMath_VectorSpace vsIdentity = Identity();
    for (unsigned long s = 0; s < kActiveSectors.GetNumItems(); ++s)
    {
        // A missing sector leaves lppLink null, which skips the loop for that entry.
        CKyrLevel_Sector* lpSector = kSectors.GetData(kActiveSectors[s]->dwColumn, kActiveSectors[s]->dwRow);
        EntityNode** lppLink = lpSector ? &lpSector->lpEntities : nullptr;
        while (lppLink && *lppLink)
        {
            EntityNode* lpRoot = *lppLink;
            CKyr_Entity* lpOwner = GetRootOwner(lpRoot);
            if (lpRoot->IsActive())
            {
                // Without bMoveAllStatic only roots whose owner is dynamic are moved, and only
                // moved roots are counted.
                if (bMoveAllStatic == 1 || (lpOwner && lpOwner->IsDynamic()))
                {
                    lpRoot->MoveTime(fStep, &vsIdentity);
                    ++NumProcessedEntities;
                }
                lppLink = &lpRoot->lpNext;
                continue;
            }
            // An evicted instance loses its name, so that a later
            // activation of its sector builds it again.
            *lppLink = lpRoot->lpNext;
            // lppLink stays where it is, since the pointer it names already leads to the next
            // root. The root is cut off so that its followers are not destroyed with it.
            lpRoot->lpNext = nullptr;
            if (lpOwner)
            {
                lpOwner->szName[0] = 0;
                lpOwner->lpEntity = nullptr;
            }
            kEntityManager.DestroyEntity(lpRoot);
        }
    }
    return Res_Ok;
}

Result CKyr_Level::_MoveDynamicEntities(float fStep, int bSecondTick, CGraphics_Camera& kCamera,
                                        CDataBase_PlayerData& kPlayerData)
{
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems();)
    {
        // An entity that is deactivated during its own move is normally removed here on the next
        // tick, not at once.
        if (!kDynamicEntities[i]->IsActive())
        {
            DeleteDynamicEntity(i); // the same index holds the next one now
            continue;
        }
        // Kept only for the comparison after the call. The entity may be gone by then, so it must
        // not be dereferenced there.
        CKyr_DynamicEntity* lpEntity = kDynamicEntities[i];
        _MoveDynamicEntity(i, fStep, bSecondTick, kCamera, kPlayerData);
        // A callback that deleted entities leaves another one at this
        // index: it is looked at in turn.
        if (i < kDynamicEntities.GetNumItems() && kDynamicEntities[i] == lpEntity)
            ++i;
    }
    return Res_Ok;
}

Result CKyr_Level::_MoveDynamicEntity(unsigned long dwIndex, float fStep, int bSecondTick, CGraphics_Camera& kCamera,
                                      CDataBase_PlayerData& kPlayerData)
{
    CKyr_DynamicEntity* lpEntity = kDynamicEntities[dwIndex];
    if (lpEntity->lpUpdateCallback)
    {
        CSys_ProfileZone kZone("LevelMoveTimeDEUpdateCallback");
        SDynamicEntityMoveTimeData kData = {fStep, lpEntity};
        lpEntity->lpUpdateCallback(kData, lpEntity->lpUpdateCallbackData);
        // The callback may have deleted this entity or shifted the array. The pointer is compared
        // with the slot before it is used again, and the rest of the move is dropped if they
        // differ.
        if (dwIndex >= kDynamicEntities.GetNumItems() || kDynamicEntities[dwIndex] != lpEntity)
            return Res_Error;
    }
    {
        CSys_ProfileZone kZone("LevelMoveTimeDEEffects");
        _MoveTime_DynamicEntityEffects(lpEntity, fStep, bSecondTick, kPlayerData);
    }
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    // Charges fall by one on each second tick and stop at 0. The items are taken by reference, so
    // the change reaches the creature's own data.
    if (bSecondTick && lpData)
        for (CDataBase_ItemInstance& kItem : lpData->kActiveItems)
            if (kItem.dwCharge > 0)
                --kItem.dwCharge;
    {
        CSys_ProfileZone kZone("LevelMoveTimeDEMisc");
        // An error means the entity reached its gravity point and is inactive now, so its
        // animation is skipped.
        if (_MoveDynamicEntityBody(dwIndex, lpEntity, fStep) != Res_Ok)
            return Res_Error;
    }
    if (lpEntity->bRefreshAnimation == 1)
    {
        CSys_ProfileZone kZone("LevelMoveTimeDEUpdateAnim");
        UpdateDynamicEntityAnimation(lpEntity, &kCamera);
    }
    // The local player is animated here on each tick, because MoveAnimations passes it over.
    if ((lpEntity->bUpdatedEveryFrame == 1 || IsLocalPlayer(lpEntity)) && lpEntity->lpEntity)
    {
        CSys_ProfileZone kZone("LevelMoveTimeDEUpdateAnims2");
        EntityNode* lpRoot = lpEntity->lpEntity;
        UpdateEntityAnimation(lpRoot, lpEntity->AnimationInstance.GetAnimationTime(), kCamera.GetPosition());
        // The speed step adds vSpeed to the root and to vsPlacement alike, so the root already
        // carries the placement and gets the identity as its parent. An entity driven by its
        // callback gets vsPlacement instead.
        CMath_VectorSpace vsSpace = MovesBySpeed(lpEntity) ? Identity() : lpEntity->vsPlacement;
        lpRoot->MoveTime(AnimationStep, &vsSpace);
    }
    return Res_Ok;
}

// The creation delay, or drowning, AI, motion, timed life, gravity pull,
// mirroring and the animation flag. 0 when the entity arrived at its
// gravity point.
Result CKyr_Level::_MoveDynamicEntityBody(unsigned long dwIndex, CKyr_DynamicEntity* lpEntity, float fStep)
{
    EntityNode* lpRoot = lpEntity->lpEntity;
    // While the delay runs, the entity has no AI, motion, drowning or timed life. With a delay of
    // 0.02 and steps of 0.016, 0.004 is left after the first tick and 0 after the second, which
    // resumes the animation; motion starts on the third.
    if (lpEntity->fCreationDelay >= CreationDelayEpsilon)
    {
        lpEntity->fCreationDelay = Clamp(lpEntity->fCreationDelay - fStep, 0.0f, MaxCreationDelay);
        if (lpRoot && lpEntity->bVisibleInPreviousRenderFrame == 1)
            lpEntity->bTickAnimation = 1;
        if (lpEntity->fCreationDelay < CreationDelayEpsilon && lpEntity->AnimationInstance.IsPaused())
            lpEntity->AnimationInstance.Resume();
        return Res_Ok;
    }
    _DrownDynamicEntity(lpEntity);
    // The result is dropped on purpose of the flow: MoveTime_AI also returns an error for an
    // entity without creature data, which still has to move.
    MoveTime_AI(dwIndex, fStep);
    CMath_VectorSpace vsIdentity = Identity();
    // A valid actor takes precedence over vSpeed: physics decides the place, which is copied to
    // the entity and its root.
    if (lpEntity->hActor.IsValid())
    {
        CMath_VectorSpace vs;
        lpEntity->hActor->GetVS(vs);
        lpEntity->vsPlacement = vs;
        if (lpRoot)
        {
            *lpRoot->GetVectorSpace() = vs;
            lpRoot->MoveTime(fStep, &vsIdentity);
        }
    }
    else if (MovesBySpeed(lpEntity))
    {
        if (lpRoot)
            lpRoot->GetVectorSpace()->kPosition += lpEntity->vSpeed;
        // vSpeed is added whole and not scaled by fStep, so it is a distance per tick.
        lpEntity->vsPlacement.kPosition += lpEntity->vSpeed;
    }
    if (lpEntity->IsTemporary() && lpEntity->IsTimed())
    {
        lpEntity->fTime -= fStep;
        // Only marks the entity; the rest of this body still runs. A time of exactly 0 lives one
        // more tick.
        if (lpEntity->fTime < 0.0f)
            lpEntity->Deactivate();
    }
    CKyr_DynamicEntity::GravityPointNode* lpPoint = lpEntity->lpGravityPoint;
    if (lpPoint && lpRoot)
    {
        CMath_Vector3& p = lpRoot->GetVectorSpace()->kPosition;
        const CMath_Vector3 d = lpPoint->vTarget - p;
        const float fLength = Magnitude(d);
        // At the target itself there is no direction, and the division would be by zero. Otherwise
        // the change in speed has the length fStrength: d = (3, 0, 4) with strength 10 gives a
        // factor of 2 and adds (6, 0, 8).
        if (fLength > 0.0f)
            lpEntity->vSpeed += d * (lpPoint->fStrength / fLength);
        p += lpEntity->vSpeed;
        // The entity has arrived when this tick's speed exceeds the distance measured before the
        // move: with 2 to go and a speed of 3, 9 > 4 ends it.
        if (SquareMagnitude(lpEntity->vSpeed) > fLength * fLength)
        {
            lpEntity->Deactivate();
            return Res_Error;
        }
    }
    CKyr_DynamicEntity* lpMirror = lpEntity->lpMirror;
    // Comes after the entity's own motion, so the mirrored placement replaces what the steps above
    // gave the root.
    if (lpMirror && lpMirror->lpEntity && lpRoot)
    {
        *lpRoot->GetVectorSpace() = *lpMirror->lpEntity->GetVectorSpace();
        lpRoot->MoveTime(AnimationStep, &vsIdentity);
    }
    if (lpEntity->IsDynamic())
    {
        ++NumProcessedEntities;
        // Only entities seen in the last rendered frame ask for animation, which spares
        // MoveAnimations the others.
        if (lpRoot && lpEntity->bVisibleInPreviousRenderFrame == 1)
            lpEntity->bTickAnimation = 1;
    }
    return Res_Ok;
}

// Every seventh tick a creature below the water line loses a twentieth of
// its maximum health, at least 1.
Result CKyr_Level::_DrownDynamicEntity(CKyr_DynamicEntity* lpEntity)
{
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    CMath_VectorSpace* lpSpace = lpEntity->GetVS();
    // The height test is negated so that a NaN height counts as not drowning.
    if (!lpData || !lpSpace || !(lpSpace->kPosition.y < DrowningHeight) || dwDrowningStep != 0)
        return Res_Ok;
    // Integer division: a maximum of 200 costs 10, while 15 / 20 gives 0 and is raised to 1.
    const int iDamage = Max(1, lpData->iHealthMax / 20);
    // Subtracts only when something is left over, so health stops at 0: 7 with a damage of 10
    // becomes 0.
    lpData->iHealth = iDamage < lpData->iHealth ? lpData->iHealth - iDamage : 0;
    if (IsLocalPlayer(lpEntity))
        SendMessageToParent(MessageDrowning, 0, nullptr);
    return Res_Ok;
}

// ---- The level's part of the AI ------------------------------------------------------

Result CKyr_Level::MoveTime_AI(unsigned long dwIndex, float fStep)
{
    CKyr_DynamicEntity* lpEntity = kDynamicEntities.Get(dwIndex);
    if (!lpEntity)
    {
        kyrlevel::Out()->Write(Log_Error, L"failed to find dynamic entity: %d", static_cast<int>(dwIndex));
        return Res_Error;
    }
    CKyr_Entity_AI* lpAI = lpEntity->lpAI;
    if (lpAI)
    {
        // The push loses a fixed length per tick and keeps its direction: a length of 5 with a
        // decay of 2 is scaled by 0.6 to 3. At or below the decay it is set to zero, which also
        // avoids dividing by a zero length.
        const float a = Magnitude(lpAI->vExtraVelocity);
        if (a > lpAI->fPushDecay)
            lpAI->vExtraVelocity = lpAI->vExtraVelocity * ((a - lpAI->fPushDecay) / a);
        else
            lpAI->vExtraVelocity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    }
    if (lpEntity->hController.IsValid() && !(lpAI && _IsOnStaticEmitter(lpEntity)))
    {
        CPhysics_Controller* lpController = lpEntity->hController.operator->();
        // The fall is a constant velocity set anew on each tick, so it does not build up from one
        // tick to the next.
        CMath_Vector3 v(0.0f, Gravity, 0.0f);
        if (lpAI)
            v += lpAI->vExtraVelocity;
        lpController->SetLinearVelocity(v);
        // The controller's position is its centre, while the tree stands on its feet. With a
        // height of 1 and a radius of 0.4 the root is placed 0.9 lower.
        if (lpEntity->lpEntity)
            lpEntity->lpEntity->GetVectorSpace()->kPosition =
                lpController->GetPosition() -
                CMath_Vector3(0.0f, lpController->GetHeight() * 0.5f + lpController->GetRadius(), 0.0f);
    }
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    // Reached after the motion above, so an entity without creature data has been moved even
    // though the call returns an error.
    if (!lpData)
        return Res_Error;
    for (float& fCooldown : lpData->fCooldowns)
        fCooldown = Clamp(fCooldown - fStep, 0.0f, MaxCooldown);
    return Res_Ok;
}

int CKyr_Level::_IsOnStaticEmitter(CKyr_DynamicEntity* lpEntity)
{
    // A negative iEmitter means no emitter and must be ruled out before the cast to unsigned
    // below.
    if (!lpWorld || !lpEntity->hCreature.IsValid() || !lpEntity->lpAI || lpEntity->lpAI->iEmitter < 0)
        return 0;
    CKyr_CreatureEmitter* lpEmitter =
        lpWorld->GetAISystem()->GetEmitter(static_cast<unsigned long>(lpEntity->lpAI->iEmitter));
    return lpEmitter && (lpEmitter->dwFlags & CKyr_CreatureEmitter::Flag_Static) ? 1 : 0;
}

// ---- Sounds and animations ---------------------------------------------------------

Result CKyr_Level::_PlayScheduledSounds(float fStep, CGraphics_Camera& kCamera)
{
    for (unsigned long i = 0; i < kScheduledSounds.GetNumItems();)
    {
        CScheduledSound* lpEntry = kScheduledSounds[i];
        // A sound is played in the step in which its delay runs out, and a delay equal to the step
        // counts as run out.
        if (fStep < lpEntry->fDelay)
        {
            lpEntry->fDelay -= fStep;
            ++i;
            continue;
        }
        if (CAudio_Sound* lpSound = lpEntry->GetSound())
        {
            const CMath_Vector3 d = lpEntry->vPosition - kCamera.GetPosition();
            const float fDistance = Magnitude(d);
            // A sound at the camera (or at no place) has no direction: centred.
            const float fPan =
                fDistance > 0.0f && std::isfinite(fDistance) ? DotProduct(kCamera.GetRight(), d) / fDistance : 0.0f;
            // Full volume up to a distance of 10, silent from 40 on: at 25 it is 1 - 15 / 30 =
            // 0.5. A distance that is not finite gives 0.
            lpSound->SetVolume(Clamp(1.0f - (fDistance - 10.0f) / 30.0f, 0.0f, 1.0f));
            // The pan is the share of the direction that points to the camera's right, so it is
            // positive for sounds on that side. The clamp takes up rounding beyond 1.
            lpSound->SetPan(Clamp(fPan, -1.0f, 1.0f));
            lpSound->Play(0);
        }
        // The entry goes even when it has no sound to play, so it cannot hold up the list.
        kScheduledSounds.Delete(i);
    }
    return Res_Ok;
}

Result CKyr_Level::MoveAnimations(CGraphics_Camera* lpCamera, int bAnimate)
{
    if (!lpCamera)
        return Res_Error;
    if (bAnimate != 1)
        return Res_Ok;
    fAnimationAccumulator += kSecondTimer.GetAndReset();
    if (fAnimationAccumulator < AnimationStep)
        return Res_Ok;
    // The rest is dropped instead of carried over, so a long gap brings one pass and no catching
    // up: 0.05 gathered gives one pass, not three.
    fAnimationAccumulator = 0.0f;
    CMath_VectorSpace vsIdentity = Identity();
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kDynamicEntities[i];
        CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
        if (!lpEntity->IsActive() || !lpData || !lpEntity->bTickAnimation)
            continue;
        // Cleared before the checks below, so an entity outside the view does not keep its
        // request; its next move has to set it again.
        lpEntity->bTickAnimation = 0;
        EntityNode* lpRoot = lpEntity->lpEntity;
        if (!lpRoot || IsLocalPlayer(lpEntity))
            continue;
        const CMath_Vector3& p = lpRoot->GetVectorSpace()->kPosition;
        // A rough box around a standing creature, 2 wide and 2.5 high from its feet: for p = (10,
        // 0, 10) it runs from (9, 0, 9) to (11, 2.5, 11).
        CMath_AABB kBox(p - CMath_Vector3(1.0f, 0.0f, 1.0f), p + CMath_Vector3(1.0f, 2.5f, 1.0f));
        if (!lpCamera->GetFrustum()->IsAABBVisible(kBox))
            continue;
        UpdateEntityAnimation(lpRoot, lpEntity->AnimationInstance.GetAnimationTime(), lpCamera->GetPosition());
        // Scales the height of the root's first child between the animation update and MoveTime,
        // so the move works with the scaled pose. Dead creatures and scales that are not finite
        // are left as the animation set them.
        if (lpRoot->lpEntities && lpData->iHealth > 0 && std::isfinite(lpData->fScale))
            lpRoot->lpEntities->GetVectorSpace()->kPosition.y *= lpData->fScale;
        lpRoot->MoveTime(AnimationStep, &vsIdentity);
    }
    return Res_Ok;
}
