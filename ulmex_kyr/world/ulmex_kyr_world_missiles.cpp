// Missiles and attack visuals: a missile is a dynamic entity that homes on
// its target and bursts when it reaches it or hits the world (debris,
// impact entity, explosions, shockwaves, its effect on the target or an
// area); the cast visuals of an attack (cast entity, summons, the spell
// attachment, the sound, shockwaves).
#include "ulmex_kyr_world.h"

#include "core_animation_system.h"
#include "core_math_tables.h"
#include "ulmex_kyr_database_creature.h"
#include "ulmex_physics_actor.h"
#include "ulmex_physics_system.h"

#include <cmath>
#include <cstdlib>

namespace
{
// This and the four values below stand in when a missile has no attack visuals.
const float DefaultLaunchDelay = 0.5f;
const float DefaultLife = 10.0f;
const float DefaultSpeed = 15.0f;
const float DefaultTurn = 0.05f;
const float DefaultShake = 0.5f;
// Raises only the spot where the missile entity is created; AI_CastMissile then moves it to its
// real start.
const float LaunchLift = 1.5f;
const float DebrisLife = 1.5f;
const float DebrisRadius = 0.1f;
const float ImpactLife = 5.0f;
const float SummonEffectLife = 3.0f;
const float TickStep = 0.016f;
const float TwoPi = 6.2831853f;

typedef CDataBase_Creature::CAttackVisuals Visuals;

float Between(float fMin, float fMax) { return fMin + Math_GetRand() * (fMax - fMin); }

// minimum, or minimum + rand() % (maximum - minimum) when the maximum is
// larger (a maximum not above the minimum would divide by zero or wrap).
int DrawCount(int iMin, int iMax) { return iMax > iMin ? iMin + rand() % (iMax - iMin) : iMin; }

// The three components are drawn separately, so the length varies and the vector is not
// normalized.
CMath_Vector3 RandomVector() { return CMath_Vector3(Math_GetNegRand(), Math_GetNegRand(), Math_GetNegRand()); }

// Rotates v about the unit axis a by the angle (Rodrigues).
CMath_Vector3 Rotated(const CMath_Vector3& v, const CMath_Vector3& a, float fAngle)
{
    // The axis must have length one, or the result is scaled. With a quarter turn c is 0 and s is
    // 1, so a vector at right angles to the axis becomes CrossProduct(a, v).
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    return v * c + CrossProduct(a, v) * s + a * (DotProduct(a, v) * (1.0f - c));
}

// The missile's update and destruction callbacks: the world is the user
// value (nothing without one).
Result Kyr_MissileMoveTime(SDynamicEntityMoveTimeData& kData, void* lpWorld)
{
    // AI_CastMissile registers the world itself as the user value, so the world has to outlive its
    // missiles.
    return lpWorld ? static_cast<CKyr_World*>(lpWorld)->DynamicEntityMoveTime(kData) : Res_Ok;
}

Result Kyr_MissileDestructionTime(SDynamicEntityMoveTimeData& kData, void* lpWorld)
{
    return lpWorld ? static_cast<CKyr_World*>(lpWorld)->DynamicEntityDestructionTime(kData) : Res_Ok;
}
} // namespace

// --- casting -------------------------------------------------------------------------

void CKyr_World::_Missile_Place(CKyr_DynamicEntity* lpEntity, const CMath_VectorSpace& kSpace)
{
    // The entity and its root node each hold a placement. Both are written, and the node then runs
    // one short step on the new one.
    lpEntity->UpdateVS(kSpace);
    if (CKyr_Level::EntityNode* lpRoot = lpEntity->GetEntity())
    {
        *lpRoot->GetGlobalVectorSpace() = kSpace;
        lpRoot->MoveTime(TickStep, nullptr);
    }
}

Result CKyr_World::AI_CastMissile(unsigned long long qwTarget, TGraph<CSys_DataNode>& kGraph, CMath_VectorSpace kOrigin,
                                  CDataBase_Effect* lpEffect, SDestructionData& kDestruction, int bAreaDestruction,
                                  float fAreaRadius, Visuals* lpVisuals)
{
    // The missile steers by its target's ID, so without one there is nothing to launch at.
    if (qwTarget == CKyr_DynamicEntity::NoID)
        return Res_Error;
    CMath_VectorSpace kRaised = kOrigin;
    kRaised.kPosition.y += LaunchLift;
    CKyr_DynamicEntity* lpMissile = kLevel.AddDynamicEntity(kGraph, kLevel.GetUniqueDynamicEntityID(), kRaised, 1);
    if (!lpMissile)
        return Res_Error;
    lpMissile->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    // DynamicEntityMoveTime leaves the missile where it is until this delay has run down.
    lpMissile->SetCreationDelay(lpVisuals ? lpVisuals->kMissile.fCreationDelay : DefaultLaunchDelay);
    lpMissile->SetTime(lpVisuals ? lpVisuals->kMissile.fLife : DefaultLife);
    CMath_VectorSpace kSpace = kOrigin;
    if (lpVisuals)
    {
        const CMath_Vector3& o = lpVisuals->kMissile.kOffset;
        // The offset is measured along the caster's own axes: (0.5, 1, 2) starts the missile half
        // a unit to the right, one up and two in front, whichever way the caster faces.
        kSpace.kPosition = kOrigin.kPosition + kOrigin.kRight * o.x + kOrigin.kUp * o.y + kOrigin.kFront * o.z;
    }
    else
        kSpace.kPosition = kOrigin.kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f);
    lpMissile->SetSpellOrSkillLevel(0xFFFFFFFF);
    _Missile_Place(lpMissile, kSpace);
    lpMissile->SetUpdateCallback(Kyr_MissileMoveTime, this);
    // _Missile_Burst triggers this callback, which throws the debris.
    lpMissile->SetDestructionCallback(Kyr_MissileDestructionTime, this);
    lpMissile->SetDestructionData(kDestruction);
    lpMissile->SetAreaDestruction(bAreaDestruction);
    lpMissile->SetAreaRadius(fAreaRadius);
    lpMissile->SetUpdatedEveryFrame(1);
    // The target is kept as an ID and looked up again on each move, so a target that has gone is
    // noticed instead of being reached through an old pointer.
    lpMissile->SetReferenceID(qwTarget);
    lpMissile->SetAttackVisuals(lpVisuals);
    // The effect is copied into a node of the missile, where _Missile_Burst finds it. Without an
    // effect the missile still flies and bursts, but only for show.
    if (lpEffect)
        if (CKyr_DynamicEntity::EffectNode* lpNode = kLevel.CreateDynamicEntityEffectData(lpMissile))
        {
            lpNode->kEffect = *lpEffect;
            lpNode->dwExecutedUponDestruction = 1;
        }
    return Res_Ok;
}

// --- flight ---------------------------------------------------------------------------

void CKyr_World::_Missile_Home(CMath_VectorSpace& kSpace, const CMath_Vector3& vAim, float fTurn)
{
    // The missile turns about its right axis only, so the part of the aim that lies along that
    // axis does not influence the steering.
    const CMath_Vector3 d = vAim - kSpace.kPosition;
    const CMath_Vector3 vAxis = Normalize(kSpace.kRight);
    // The aim within the plane of the up and front axes; on the right axis
    // itself there is no direction to turn to.
    const CMath_Vector3 vProjected = d - vAxis * DotProduct(d, vAxis);
    // The negated comparison also turns away NaN, which a plain test for zero or less would let
    // through. The second test catches a right axis that could not be normalized.
    if (!(SquareMagnitude(vProjected) > 0.0f) || !std::isfinite(SquareMagnitude(vAxis)))
        return;
    // The sign tells which way the front has to turn. With the axis on x, the front on z and the
    // aim straight up on y, the value is -1, so the angle is -fTurn and the front tips upwards.
    const float fSide = DotProduct(CrossProduct(kSpace.kFront, vProjected), vAxis);
    // The turn has a fixed size per call and is not cut to the angle that remains. With 0.05 and
    // only 0.02 to go, the front ends 0.03 past the aim and swings back on the next call.
    const float fAngle = fSide >= 0.0f ? fTurn : -fTurn;
    // Up and front turn by the same angle, which keeps them at right angles to each other; the
    // right axis is the pivot and does not change.
    kSpace.kUp = Rotated(kSpace.kUp, vAxis, fAngle);
    kSpace.kFront = Rotated(kSpace.kFront, vAxis, fAngle);
}

Result CKyr_World::DynamicEntityMoveTime(SDynamicEntityMoveTimeData& kData)
{
    CKyr_DynamicEntity* lpMissile = kData.lpEntity;
    if (!lpMissile || lpMissile->GetCreationDelay() >= 0.001f)
        return Res_Ok;
    CKyr_DynamicEntity* lpTarget = kLevel.GetDynamicEntityByID(lpMissile->GetReferenceID());
    // Without a target or its placement the missile stays where it is for this call, and it does
    // not burst.
    if (!lpTarget || !lpTarget->GetVS())
        return Res_Ok;
    Visuals* lpVisuals = lpMissile->GetAttackVisuals();
    // Aims one unit above the target's position.
    const CMath_Vector3 vAim = lpTarget->GetVS()->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f);
    // The distance covered in this step: at the default speed of 15, a step of 0.016 gives 0.24.
    const float fTravel = kData.fStep * (lpVisuals ? lpVisuals->kMissile.fSpeed : DefaultSpeed);
    CMath_VectorSpace kSpace = lpMissile->vsPlacement;
    _Missile_Home(kSpace, vAim, lpVisuals ? lpVisuals->kMissile.fManeuverability : DefaultTurn);
    // The new direction is stored before the hit test, so a burst finds the missile already turned
    // but not yet moved.
    lpMissile->UpdateVS(kSpace);
    CPhysics_System* lpPhysics = GetPhysicsSystem();
    // The ray reaches half a unit beyond the step, but only a hit within the step counts. With a
    // travel of 0.24 a wall at 0.2 is hit, and one at 0.5 is left for a later call. Without
    // physics the -1 means no hit.
    const float fHit =
        lpPhysics ? lpPhysics->Raycast(kSpace.kPosition, Normalize(kSpace.kFront), fTravel + 0.5f) : -1.0f;
    const int bHitWorld = fHit > 0.0f && fTravel > fHit;
    // Being closer than one step counts as arrival, otherwise the missile could jump past the
    // target. When both conditions hold the world hit wins, and the target gets no effect.
    if (Magnitude(vAim - kSpace.kPosition) < fTravel || bHitWorld)
    {
        _Missile_Burst(lpMissile, lpTarget, vAim, bHitWorld, kData);
        return Res_Ok;
    }
    kSpace.kPosition = kSpace.kPosition + kSpace.kFront * fTravel;
    lpMissile->UpdateVS(kSpace);
    if (CKyr_Level::EntityNode* lpRoot = lpMissile->GetEntity())
        lpRoot->MoveTime(kData.fStep, nullptr);
    return Res_Ok;
}

void CKyr_World::_Missile_Burst(CKyr_DynamicEntity* lpMissile, CKyr_DynamicEntity* lpTarget, const CMath_Vector3& vAim,
                                int bHitWorld, SDynamicEntityMoveTimeData& kData)
{
    Visuals* lpVisuals = lpMissile->GetAttackVisuals();
    // This has to run before UpdatePosition below, because the debris is scattered around the
    // missile's present place and not around the aim point.
    lpMissile->ExecuteDestructionCallback(kData);
    // A world hit is shown at the missile, a target hit at the target.
    _CreateDynamicEntityAttackEffects(bHitWorld ? lpMissile : lpTarget, lpVisuals, bHitWorld);
    lpMissile->UpdatePosition(vAim, 0);
    CKyr_DynamicEntity::EffectNode* lpEffect = lpMissile->GetEffect();
    if (!bHitWorld && lpEffect)
    {
        // The effect is applied from a local copy of the node's data.
        CDataBase_Effect kEffect = lpEffect->kEffect;
        if (lpMissile->GetAreaDestruction())
            SetEffectToDynamicEntitiesInArea(vAim, lpMissile->GetAreaRadius(), kEffect.dwAIGroup, kEffect);
        else
            _Combat_ApplyEffect(nullptr, lpTarget, kEffect);
    }
    SetCameraShakeRadius(lpVisuals ? lpVisuals->kMissile.fCameraShake : DefaultShake);
    // Comes last because the steps above still read the missile's effect, visuals and area
    // settings.
    lpMissile->Deactivate();
}

// --- burst -------------------------------------------------------------------------------

Result CKyr_World::DynamicEntityDestructionTime(SDynamicEntityMoveTimeData& kData)
{
    CKyr_DynamicEntity* lpMissile = kData.lpEntity;
    Visuals* lpVisuals = lpMissile ? lpMissile->GetAttackVisuals() : nullptr;
    // Debris needs visuals that name a file for it; otherwise the missile bursts without any.
    if (!lpVisuals || !lpVisuals->szTexts[Visuals::Text_Decals][0] || !lpMissile->GetVS())
        return Res_Ok;
    // Loaded once and shared by the pieces made in the loop below.
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.LoadFromFile(lpVisuals->szTexts[Visuals::Text_Decals], nullptr) != Res_Ok)
        return Res_Ok;
    const SDestructionData& kDestruction = lpMissile->GetDestructionData();
    // A maximum below the minimum gives the minimum, without a draw.
    unsigned long n = kDestruction.dwMinDebris;
    // The maximum is included here, unlike in DrawCount: 2 and 5 give 2 + rand() % 4, so two to
    // five pieces. Equal limits give exactly that number.
    if (kDestruction.dwMaxDebris >= kDestruction.dwMinDebris)
        n += static_cast<unsigned long>(rand()) % (kDestruction.dwMaxDebris - kDestruction.dwMinDebris + 1);
    const CMath_Vector3 vCentre = lpMissile->GetVS()->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f);
    for (unsigned long i = 0; i < n; ++i)
        _Missile_Debris(kGraph, vCentre + RandomVector(), kDestruction);
    return Res_Ok;
}

void CKyr_World::_Missile_Debris(TGraph<CSys_DataNode>& kGraph, const CMath_Vector3& p, const SDestructionData& kData)
{
    CMath_VectorSpace kSpace;
    kSpace.Reset();
    kSpace.kPosition = p;
    CKyr_DynamicEntity* lpPiece = kLevel.AddDynamicEntity(kGraph, kLevel.GetUniqueDynamicEntityID(), kSpace, 1);
    if (!lpPiece)
        return;
    lpPiece->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    lpPiece->SetTime(DebrisLife);
    CPhysics_System* lpPhysics = GetPhysicsSystem();
    // Without the flag at 1, or without physics, the piece gets no actor and simply stands until
    // its time is up.
    if (kData.dwDebrisPhysical != 1 || !lpPhysics)
        return;
    // The handle is filled by this call, so it is tested before use. The sphere is added before
    // Create, and the velocity is set once the actor has been created.
    lpPhysics->AddActor(lpPiece->hActor, p);
    if (!lpPiece->hActor.IsValid())
        return;
    lpPiece->hActor->AddSphere(CMath_Vector3(0.0f, 0.0f, 0.0f), DebrisRadius);
    lpPiece->hActor->Create(0);
    // A random direction on the ground plane. The drawn speed applies to that plane only, the
    // upward part is a fixed 1: angle 0 with speed 3 gives (0, 1, 3).
    const float a = Math_GetRand() * TwoPi;
    const float s = Between(kData.fMinDebrisSpeed, kData.fMaxDebrisSpeed);
    lpPiece->hActor->SetLinearVelocity(CMath_Vector3(std::sin(a) * s, 1.0f, std::cos(a) * s));
}

// --- impact and cast visuals ----------------------------------------------------------------

CKyr_DynamicEntity* CKyr_World::_Visual_AddEntity(const wchar_t* lpFile, const wchar_t* lpAnimation,
                                                  const CMath_VectorSpace& kSpace, int bTimed)
{
    TGraph<CSys_DataNode> kGraph;
    // A missing name or a file that does not load gives null, which the callers take as nothing to
    // show.
    if (!lpFile || !lpFile[0] || kGraph.LoadFromFile(lpFile, nullptr) != Res_Ok)
        return nullptr;
    CEngine_AnimationSetRef hAnimation;
    CEngine_Animation_System* lpAnimations = GetAnimationSystem();
    // The animation is optional; if its resource is not valid the entity is created without one.
    if (lpAnimation && lpAnimation[0] && lpAnimations)
        lpAnimations->GetAnimationManager()->CreateResource(hAnimation, lpAnimation, 0, 3);
    CMath_VectorSpace kPlace = kSpace;
    // Callers that pass bTimed as 1 then set a time, and those that pass 0 set
    // Flag_DestroyOnAnimEnd. A new caller has to choose one of the two ways to end the entity.
    CKyr_DynamicEntity* lpEntity = kLevel.AddDynamicEntity(kGraph, kLevel.GetUniqueDynamicEntityID(), kPlace, bTimed,
                                                           hAnimation.IsValid() ? &hAnimation : nullptr);
    if (lpEntity)
        lpEntity->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    return lpEntity;
}

void CKyr_World::_Visual_Shockwaves(TPArray<CDataBase_Creature::CShockWaveData>& kList, const CMath_Vector3& p)
{
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
    {
        const CDataBase_Creature::CShockWaveData& k = *kList.Get(i);
        // The maximum is left out when it lies above the minimum: 2 and 5 give two to four waves,
        // while 3 and 3 give three.
        const int n = DrawCount(k.wWavesMin, k.wWavesMax);
        for (int j = 0; j < n; ++j)
        {
            SShockwave kWave;
            // Types above 6 fall back to the first material.
            kWave.kMaterial = GetShockwaveMaterial(k.wType > 6 ? 0 : k.wType);
            kWave.kPosition = p + CMath_Vector3(0.0f, Between(k.fVertOffsetMin, k.fVertOffsetMax), 0.0f);
            // fTimeRange is a width added to the minimum, not an upper limit: 0.5 with a range of
            // 1 ends at 1.5 when the draw is 1.
            kWave.fDuration = k.fTimeMin + Math_GetRand() * k.fTimeRange;
            kWave.fLife = kWave.fDuration;
            kWave.fStartRadius = k.fRadiusMin;
            // A maximum below the minimum counts as no growth, so the wave keeps its starting
            // radius instead of shrinking.
            kWave.fEndRadius = k.fRadiusMin + Math_GetRand() * std::max(0.0f, k.fRadiusMax - k.fRadiusMin);
            AddShockwave(kWave);
        }
    }
}

void CKyr_World::_Visual_Explosions(Visuals& kVisuals, const CMath_Vector3& p)
{
    for (unsigned long i = 0; i < kVisuals.kExplosions.GetNumItems(); ++i)
    {
        const CDataBase_Creature::CExplosionData& k = *kVisuals.kExplosions.Get(i);
        const int n = DrawCount(k.wSpritesMin, k.wSpritesMax);
        for (int j = 0; j < n; ++j)
        {
            SExplosion kExplosion;
            kExplosion.kMaterial = GetExplosionMaterial(k.wType > 9 ? 0 : k.wType);
            // The offset scales a random vector in three dimensions, so the sprites spread
            // sideways as well as up and down.
            kExplosion.kPosition =
                p + CMath_Vector3(0.0f, 1.0f, 0.0f) + RandomVector() * Between(k.fVertOffsetMin, k.fVertOffsetMax);
            kExplosion.fSize = Between(k.fSizeMin, k.fSizeMax);
            // As with the shockwaves, the second value is a width on top of the minimum.
            kExplosion.fDuration = k.fLifeMin + Math_GetRand() * k.fLifeRange;
            kExplosion.fLife = kExplosion.fDuration;
            AddExplosion(kExplosion);
        }
    }
}

Result CKyr_World::_CreateDynamicEntityAttackEffects(CKyr_DynamicEntity* lpAt, Visuals* lpVisuals, int bHitWorld)
{
    // Attacks without visuals leave no trace here, and that still counts as success.
    if (!lpAt || !lpVisuals || !lpAt->GetVS())
        return Res_Ok;
    CKyr_DynamicEntity* lpImpact = _Visual_AddEntity(
        lpVisuals->szTexts[Visuals::Text_Target], lpVisuals->szTexts[Visuals::Text_TargetAnimation], *lpAt->GetVS(), 1);
    if (lpImpact)
    {
        lpImpact->SetTime(ImpactLife);
        lpImpact->SetUpdatedEveryFrame(1);
        // After a world hit lpAt is the missile itself, which _Missile_Burst deactivates right
        // afterwards, so there the impact entity stays on its own.
        if (!bHitWorld)
            lpImpact->SetMirrorDynamicEntity(lpAt);
        // Placed before it is activated, so that it starts at the right spot.
        _Missile_Place(lpImpact, *lpAt->GetVS());
        lpImpact->Activate();
    }
    const CMath_Vector3 p = lpAt->GetVS()->kPosition;
    _Visual_Explosions(*lpVisuals, p);
    _Visual_Shockwaves(lpVisuals->kShockWavesTarget, p);
    return Res_Ok;
}

void CKyr_World::_Combat_CastVisuals(CKyr_DynamicEntity* lpAttacker, Visuals& kVisuals)
{
    CMath_VectorSpace* lpVS = lpAttacker->GetVS();
    if (!lpVS)
        return;
    // A copy, so the visuals below share one place even if the attacker's own placement changes
    // meanwhile.
    const CMath_VectorSpace kAt = *lpVS;
    if (CKyr_DynamicEntity* lpCast = _Visual_AddEntity(kVisuals.szTexts[Visuals::Text_Casting],
                                                       kVisuals.szTexts[Visuals::Text_CastingAnimation], kAt, 0))
    {
        lpCast->SetCreationDelay(0.0f);
        // No time is set for the cast entity; it ends with its animation.
        lpCast->SetFlags(lpCast->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
        lpCast->SetUpdatedEveryFrame(1);
    }
    // The minimum must be above zero: 0 to 3 creatures summons none, whereas 1 to 3 summons one or
    // two.
    if (kVisuals.szTexts[Visuals::Text_SpawnCreature][0] && kVisuals.iSpawnMin > 0)
    {
        const int n = DrawCount(kVisuals.iSpawnMin, kVisuals.iSpawnMax);
        for (int i = 0; i < n; ++i)
            _Visual_Summon(lpAttacker, kVisuals, kAt);
    }
    if (kVisuals.szTexts[Visuals::Text_Hands][0] && lpAttacker->GetEntity())
    {
        // Each pair holds the bone to attach to and the name given to the new node.
        static const wchar_t* const kBones[2][2] = {{L"arm_r_hand", L"spell_r_hand"}, {L"arm_l_hand", L"spell_l_hand"}};
        for (const auto& kBone : kBones)
        {
            CKyr_Level::EntityNode* lpFirst = nullptr;
            // The node is renamed only if the attachment worked and returned one. A failure on one
            // hand does not stop the other.
            if (kLevel.GetEntityManager()->AddAttachment(lpAttacker->GetEntity(), kVisuals.szTexts[Visuals::Text_Hands],
                                                         kBone[0], &lpFirst) == Res_Ok &&
                lpFirst)
                lpFirst->SetName(kBone[1]);
        }
        // Done once, after both hands have been tried.
        kLevel.ActivateEntity(lpAttacker->GetEntity(), 1, nullptr);
    }
    if (kVisuals.kSound1.IsLoaded())
    {
        // Casts with the same visuals share this one sound object, so a new cast cuts off the
        // previous one and then plays with a freshly drawn frequency and volume.
        kVisuals.kSound1.kSound.Stop(1);
        kVisuals.kSound1.kSound.SetFrequency(kVisuals.kSound1.GetRandomFrequency());
        kVisuals.kSound1.kSound.SetVolume(kVisuals.kSound1.GetRandomVolume());
        kVisuals.kSound1.kSound.Play(0);
    }
    // The caster's own list of waves; the target's list is used at the impact.
    _Visual_Shockwaves(kVisuals.kShockWavesCaster, kAt.kPosition);
}

void CKyr_World::_Visual_Summon(CKyr_DynamicEntity* lpAttacker, Visuals& kVisuals, const CMath_VectorSpace& kAt)
{
    const float a = Math_GetRand() * TwoPi;
    // Keeps the summons at least 4 units from the attacker: a draw of 0.5 puts one 7 units away.
    const float d = Math_GetRand() * 6.0f + 4.0f;
    CMath_VectorSpace kPlace = kAt;
    kPlace.kPosition = kAt.kPosition + CMath_Vector3(std::sin(a) * d, 1.0f, std::cos(a) * d);
    CDataBase_CreatureHandle hCreature;
    CKyr_DynamicEntity* lpSummon = nullptr;
    SpawnCustomCreature(hCreature, kVisuals.szTexts[Visuals::Text_SpawnCreature], kPlace, &lpSummon);
    // The creature joins the attacker's group. If the spawn gave no creature, the effect below is
    // still shown.
    if (lpSummon)
        lpSummon->SetAIGroup(static_cast<unsigned long>(lpAttacker->GetAIGroup()));
    const wchar_t* lpAnimation = kVisuals.szTexts[Visuals::Text_SpawnAnimation];
    // With an animation the effect is untimed and ends with it; without one it is timed. The
    // branch at the end has to make the same choice, or the effect would be given the wrong way to
    // end.
    CKyr_DynamicEntity* lpEffect =
        _Visual_AddEntity(kVisuals.szTexts[Visuals::Text_Spawn], lpAnimation, kPlace, lpAnimation[0] ? 0 : 1);
    if (!lpEffect)
        return;
    if (lpAnimation[0])
        lpEffect->SetFlags(lpEffect->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
    else
        lpEffect->SetTime(SummonEffectLife);
}
