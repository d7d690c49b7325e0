// The tick of the effects system: game effects move and spawn particles
// through their emitters, then every particle of the layer ages and moves.
#include "core_effects_system.h"
#include "core_effects_noise.h"

#include "core_math_tables.h"

#include <cmath>
#include <cstdlib>

// Advances the effects system by one step, layer by layer: effects first, then the particles of
// that layer. Effects are moved through their emitters, whose timers and critical limits decide
// when Move_Effects_Spawn takes a particle from the shared pool. Effects and particles live in
// singly linked lists and their nodes are reused, so a stored pointer is paired with a serial that
// tells whether the node still holds the same object. Velocities, gravity, damping and rotation
// are applied per tick, while lifetimes, timers and turbulence use the step length.
typedef CEffects_System::CEffects_LibraryEmitter LibraryEmitter;

namespace
{
// Reads the four frame pointers' axes without a test, so HasFrame must have passed for this effect
// first.
inline CMath_Vector3 InFrame(const CEffects_System::CEffects_GameEffect* lpEffect, const CMath_Vector3& v)
{
    return *lpEffect->lpRight * v.x + *lpEffect->lpUp * v.y + *lpEffect->lpFront * v.z;
}

inline bool HasFrame(const CEffects_System::CEffects_GameEffect* lpEffect)
{
    return lpEffect->lpPosition && lpEffect->lpRight && lpEffect->lpUp && lpEffect->lpFront;
}

// 0 x a finite value is 0, 0 x inf or nan is nan: one sum tests all three.
inline bool IsFinite(const CMath_Vector3& v) { return v.x * 0.0f + v.y * 0.0f + v.z * 0.0f == 0.0f; }
} // namespace

// ---------------------------------------------------------------------------
// Frame and effects
// ---------------------------------------------------------------------------
Result CEffects_System::Move_Time(float fStep)
{
    for (unsigned long i = 0; i < kLayers.GetNumItems(); ++i)
    {
        CEffects_Layer* lpLayer = kLayers[i];
        // Effects go first, so a particle born into this layer is already aged and moved in the
        // same tick. One sent to a layer with a lower index waits for the next tick.
        Move_Effects(fStep, lpLayer);
        if (lpLayer->dwNumParticles)
            Move_Particles(fStep, lpLayer);
    }
    return Res_Ok;
}

Result CEffects_System::Move_Effects(float fStep, CEffects_Layer* lpLayer)
{
    if (!lpLayer)
        return Res_Error;
    lpLayer->ActivateEffects();
    MoveEffectList(fStep, lpLayer);
    ReturnEndedInactive(lpLayer);
    return Res_Ok;
}

// Moves every running effect of the active list; ended ones go back to the
// pool, deactivated ones to the inactive list.
void CEffects_System::MoveEffectList(float fStep, CEffects_Layer* lpLayer)
{
    // lpLink points at the link that leads to the current node, so unlinking needs no previous
    // node and works the same at the head. After an unlink it stays put, since it already leads to
    // the next node.
    GameEffectNode** lpLink = &lpLayer->lpActiveEffects;
    while (*lpLink)
    {
        GameEffectNode* lpNode = *lpLink;
        if (lpNode->bAlive == 1 && lpNode->bActive == 1)
        {
            // Move_Effects_Spawn uses this count to take the patch lists in turn.
            ++lpNode->dwTickCount;
            if (lpNode->dwFlags & CEffects_LibraryEffect::Flag_Timed)
            {
                if (fStep < lpNode->fRemainingLife)
                    lpNode->fRemainingLife -= fStep;
                else
                {
                    lpNode->fRemainingLife = 0.0f;
                    // The effect is only marked here: it still moves and may spawn in this tick,
                    // and the next pass unlinks it. With 0.05 left and a step of 0.1 it gets this
                    // one last move.
                    lpNode->bAlive = 0;
                }
            }
            lpNode->fAge += fStep;
            MoveGameEffect(lpNode, fStep, lpLayer, 0);
            lpLink = &lpNode->lpNext;
            continue;
        }
        *lpLink = lpNode->lpNext;
        // The count is unsigned, so a decrement at zero would wrap to a huge number.
        if (lpLayer->dwNumActiveEffects)
            --lpLayer->dwNumActiveEffects;
        // Only a node with bAlive 1 and bActive 0 is parked; any other combination that gets here
        // goes back to the pool.
        if (lpNode->bAlive != 1 || lpNode->bActive != 0)
            ReturnEffect(lpNode);
        else
        {
            // This overwrites lpNext, which is why the node had to be taken out of the active list
            // first.
            lpNode->lpNext = lpLayer->lpInactiveEffects;
            lpLayer->lpInactiveEffects = lpNode;
            ++lpLayer->dwNumInactiveEffects;
        }
    }
}

// An effect ended while it was parked goes back to the pool too.
void CEffects_System::ReturnEndedInactive(CEffects_Layer* lpLayer)
{
    GameEffectNode** lpLink = &lpLayer->lpInactiveEffects;
    while (*lpLink)
    {
        GameEffectNode* lpNode = *lpLink;
        // Parked effects do not age, so only bAlive matters here.
        if (lpNode->bAlive == 1)
        {
            lpLink = &lpNode->lpNext;
            continue;
        }
        *lpLink = lpNode->lpNext;
        if (lpLayer->dwNumInactiveEffects)
            --lpLayer->dwNumInactiveEffects;
        ReturnEffect(lpNode);
    }
}

// With bForced set, every pass counts as due whatever the spawn timer says. An effect without a
// library effect or a complete frame is skipped and still reports Res_Ok.
Result CEffects_System::MoveGameEffect(GameEffectNode* lpNode, float fStep, CEffects_Layer* lpLayer, int bForced)
{
    if (!lpNode || !lpNode->lpLibraryEffect || !HasFrame(lpNode))
        return Res_Ok;
    if (!lpLayer)
        lpLayer = GetLayer(0);
    CEffects_LibraryEffect* lpEffect = lpNode->lpLibraryEffect;
    GameEmitterNode* lpGameEmitter = lpNode->lpEmitters;
    // Library emitters and game emitters are matched by position alone, so the node list must keep
    // the order of kEmitters. The loop ends with the shorter of the two.
    for (unsigned long e = 0; e < lpEffect->GetNumEmitters() && lpGameEmitter; ++e, lpGameEmitter = lpGameEmitter->lpNext)
    {
        CEffects_LibraryEmitter* lpEmitter = lpEffect->kEmitters[e];
        // Density is the highest number of passes per tick; 0 counts as 1.
        unsigned long dwRepeat = lpEmitter->dwDensity < 1 ? 1 : Min<unsigned long>(lpEmitter->dwDensity, MaxDensity);
        for (unsigned long r = 0; r < dwRepeat; ++r)
        {
            CMath_Vector3 kOffset(0.0f, 0.0f, 0.0f);
            Move_ModifyVector(lpEmitter, kOffset, lpNode->fAge);
            lpGameEmitter->kLocalOffset = kOffset;
            lpGameEmitter->kWorldPosition = *lpNode->lpPosition + InFrame(lpNode, kOffset);
            // The step is added once per pass, not once per tick. With a step of 0.05, a spawn
            // time of 0.02 and density 3, the timer goes 0.05, 0.08, 0.11 before each subtraction,
            // and all three passes are due.
            lpGameEmitter->fSpawnTimer += fStep;
            if (lpGameEmitter->fSpawnTimer < lpEmitter->fSpawnTime && !bForced)
                break;
            // Counted before StepCriticalData reads it, so the current pass is included in the
            // limit.
            ++lpGameEmitter->dwSpawnCounter;
            // Subtracting instead of clearing keeps the time left over for the next pass.
            lpGameEmitter->fSpawnTimer -= lpEmitter->fSpawnTime;
            if (!StepCriticalData(lpNode, lpEmitter, lpGameEmitter, lpLayer, fStep))
                break;
            // Emitters with this flag skip the regular spawn, but their timers and critical limits
            // still run.
            if (!(lpEmitter->dwPhysicsFlags & EPF_ShadowParticles))
                Move_Effects_Spawn(lpNode, lpEmitter, lpGameEmitter, lpLayer);
        }
    }
    return Res_Ok;
}

// Returns 1 when the regular spawn may follow and 0 when the caller must end its passes for this
// tick. The number limit counts due passes, not particles made, so a failed spawn counts too.
int CEffects_System::StepCriticalData(GameEffectNode* lpEffect, CEffects_LibraryEmitter* lpEmitter,
                                      CEffects_GameEmitter* lpGameEmitter, CEffects_Layer* lpLayer, float fStep)
{
    int bReached;
    if (lpEmitter->dCriticalType == LibraryEmitter::Critical_NumberSpawned)
        bReached = static_cast<long long>(lpGameEmitter->dwSpawnCounter) >= lpEmitter->dCriticalSpawnNumber;
    else if (lpEmitter->dCriticalType == LibraryEmitter::Critical_Time)
    {
        lpGameEmitter->fCriticalTimer += fStep;
        bReached = lpGameEmitter->fCriticalTimer >= lpEmitter->fCriticalTime;
    }
    else
        return 1;
    if (!bReached)
        return 1;
    switch (lpEmitter->dCriticalFunction)
    {
    // Returning before the reset keeps the limit reached, so the emitter stays stopped. With a
    // limit of 5, passes 1 to 4 spawn and the fifth and later ones do not.
    case LibraryEmitter::Critical_Stop: return 0;
    case LibraryEmitter::Critical_Burst:
        SpawnBurst(lpEffect, lpEmitter, lpGameEmitter, lpLayer, lpEmitter->dCriticalBurstNum);
        break;
    case LibraryEmitter::Critical_None: break;
    default: return 1;
    }
    if (lpEmitter->dCriticalType == LibraryEmitter::Critical_NumberSpawned)
        lpGameEmitter->dwSpawnCounter = 0;
    else
        lpGameEmitter->fCriticalTimer = 0.0f;
    // A burst takes the place of the regular spawn. With a limit of 5 and a burst of 10, four
    // passes make one particle each, the fifth asks for ten, and the count starts again at 0.
    return lpEmitter->dCriticalFunction == LibraryEmitter::Critical_Burst ? 0 : 1;
}

// A burst stops at the first particle that cannot be made: the next ones
// would fail the same way.
void CEffects_System::SpawnBurst(GameEffectNode* lpEffect, CEffects_LibraryEmitter* lpEmitter,
                                 CEffects_GameEmitter* lpGameEmitter, CEffects_Layer* lpLayer, int dCount)
{
    for (int i = 0; i < dCount; ++i)
        if (Move_Effects_Spawn(lpEffect, lpEmitter, lpGameEmitter, lpLayer) != Res_Ok)
            break;
}

Result CEffects_System::Move_Effects_Spawn(GameEffectNode* lpEffect, CEffects_LibraryEmitter* lpEmitter,
                                           CEffects_GameEmitter* lpGameEmitter, CEffects_Layer* lpLayer)
{
    if (!lpEffect || !lpEmitter || !lpGameEmitter || !HasFrame(lpEffect))
        return Res_Error;
    // Squared lengths avoid a square root. The distance is taken from the effect, not the emitter,
    // so all emitters of an effect drop out together.
    if (SquareMagnitude(*lpEffect->lpPosition - kFadeOrigin) > fMaxFadeRange * fMaxFadeRange)
        return Res_Error;
    // An emitter may send its particles to another layer; an index out of range falls back to the
    // layer of the effect.
    CEffects_Layer* lpTarget = lpEmitter->dwLayer < kLayers.GetNumItems() ? kLayers[lpEmitter->dwLayer] : lpLayer;
    ParticleNode* p = Add_Particle(lpTarget);
    if (!p)
        return Res_Error;
    p->lpOwner = lpEffect;
    p->lpGameEmitter = lpGameEmitter;
    p->lpLibraryEmitter = lpEmitter;
    // The owner may end before the particle and its node may then serve another effect.
    // MoveParticle compares this serial before it follows the owner.
    p->qwOwnerSerial = lpEffect->qwSerial;
    p->qwGameEmitterSerial = lpGameEmitter->qwSerial;
    // The speed is turned into world axes once, at birth, so a later turn of the effect does not
    // bend the path of a free particle.
    p->kVelocity = InFrame(lpEffect, lpEmitter->kSpeed);
    p->dwAtlasCell = 0;
    p->dwPatchList = p->dwPatchFrame = NoPatch;
    if (unsigned long n = lpEmitter->kPatchLists.GetNumItems())
    {
        p->dwPatchFrame = 0;
        // Without the random flag the lists take turns by tick: with 3 lists, tick 7 uses list 1.
        // Particles born in the same tick therefore share a list.
        p->dwPatchList = lpEmitter->dwRenderFlags & ERF_RandomPatchOrder ? static_cast<unsigned long>(rand()) % n
                                                                         : lpEffect->dwTickCount % n;
        const CEffects_LibraryEmitter::SPatchList* lpList = lpEmitter->kPatchLists[p->dwPatchList];
        if (lpList->GetNumItems())
            p->dwAtlasCell = static_cast<unsigned long>((*lpList)[0]->dPatch);
    }
    p->dwPhysicsFlags = lpEmitter->dwPhysicsFlags;
    p->dwRenderFlags = lpEmitter->dwRenderFlags;
    float fTotal = lpEmitter->fLife + Math_GetRand() * lpEmitter->fLifeAdditional;
    p->fRemainingLife = fTotal;
    p->fAge = 0.0f;
    p->fInverseLife = 1.0f / fTotal;
    p->fSize = (lpEmitter->fSize + Math_GetRand() * lpEmitter->fSizeAdditional) * fGlobalScale;
    p->fSizeAddition = 0.0f;
    p->fWidthFactor = lpEmitter->fParticleWidth;
    p->fHeightFactor = lpEmitter->fParticleHeight;
    // With a RAND_MAX of 32767 the factor stays below 1, so a weight of 0.1 gives each particle
    // its own loss of between 0 and just under 10 percent per tick.
    p->fDamping = (static_cast<float>(rand()) / 32768.0f) * lpEmitter->fParticleWeight;
    p->fRotationSpeed = lpEmitter->fRotation + Math_GetRand() * lpEmitter->fRotationAdditional;
    p->fRotationAngle = 0.0f;
    p->fOpacity = lpEmitter->fParticleOpacity;
    p->kGravity = lpEmitter->kGravity;
    p->fTurbulenceStrength = lpEmitter->fTurbulenceStrength;
    p->kTurbulenceScale = lpEmitter->kTurbulenceScale;
    // MoveGameEffect must have refreshed this position for the current pass; it is not computed
    // again here.
    p->kPosition = lpGameEmitter->kWorldPosition;
    p->kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    // A node from the pool may still carry the camera game code gave it.
    p->lpCamera = nullptr;
    if (lpEmitter->dwPhysicsFlags & EPF_LockToParent)
        p->kLocalOffset = lpGameEmitter->kLocalOffset;
    // Move_ModifySpeedVector clears the velocity first, so without this test an emitter with no
    // particle motion would lose the kSpeed set above.
    if (lpEmitter->dParticleMotion[0] || lpEmitter->dParticleMotion[1] || lpEmitter->dParticleMotion[2])
        Move_ModifySpeedVector(lpEmitter, p->kVelocity, lpEffect->fAge);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Particles
// ---------------------------------------------------------------------------
CEffects_System::ParticleNode* CEffects_System::Add_Particle(CEffects_Layer* lpLayer)
{
    if (!lpLayer || GetNumActiveParticles() > MaxActiveParticles)
        return nullptr;
    ParticleNode* lpNode = kParticlePool.GetObjectW();
    if (!lpNode)
        return nullptr;
    // New particles go in at the head, which needs no walk through the list.
    lpNode->lpNext = lpLayer->lpParticles;
    lpLayer->lpParticles = lpNode;
    ++lpLayer->dwNumParticles;
    return lpNode;
}

void CEffects_System::ReturnParticles(CEffects_Layer* lpLayer)
{
    // The serials are raised before the chain is handed over, so that whoever kept a particle with
    // its serial can see it is gone.
    for (ParticleNode* p = lpLayer->lpParticles; p; p = p->lpNext)
        ++p->qwSerial;
    if (lpLayer->lpParticles)
        kParticlePool.AddObject(lpLayer->lpParticles);
    // The nodes belong to the pool from here on, so the layer must forget its head pointer.
    lpLayer->lpParticles = nullptr;
    lpLayer->dwNumParticles = 0;
}

Result CEffects_System::Remove_Particles(CEffects_Layer* lpLayer)
{
    if (lpLayer)
        ReturnParticles(lpLayer);
    return Res_Ok;
}

Result CEffects_System::Move_Particles(float fStep, CEffects_Layer* lpLayer)
{
    if (!lpLayer)
        return Res_Ok;
    // Dead particles are gathered and given back to the pool in one chain.
    ParticleNode* lpDead = nullptr;
    ParticleNode** lpLink = &lpLayer->lpParticles;
    while (ParticleNode* p = *lpLink)
    {
        // A particle whose life ends within this step is removed without a last move. With a life
        // of 0.25 and steps of 0.1 it moves twice, and the third tick removes it.
        if (p->fRemainingLife <= fStep)
        {
            p->fRemainingLife = 0.0f;
            ++p->qwSerial;
            *lpLink = p->lpNext;
            // lpNext now serves the dead chain, so the layer's link has to step past the node
            // before this.
            p->lpNext = lpDead;
            lpDead = p;
            --lpLayer->dwNumParticles;
            continue;
        }
        MoveParticle(p, fStep);
        lpLink = &p->lpNext;
    }
    if (lpDead)
        kParticlePool.AddObject(lpDead);
    return Res_Ok;
}

inline void CEffects_System::MoveParticle(CEffects_Particle* p, float fStep)
{
    p->fRemainingLife -= fStep;
    p->fAge += fStep;
    const CEffects_LibraryEmitter* lpEmitter = p->lpLibraryEmitter;
    if (lpEmitter && p->dwPatchList != NoPatch)
        StepPatch(p, lpEmitter, fStep);
    const CEffects_GameEffect* lpOwner = p->lpOwner;
    // The serial test tells the true owner from a reused node. Without an owner the particle flies
    // on, only without parent lock and point gravities.
    const bool bAttached = lpOwner && lpOwner->qwSerial == p->qwOwnerSerial && HasFrame(lpOwner);
    const unsigned long dwPhysics = p->dwPhysicsFlags;
    // Saved before anything moves the particle, as the place to fall back to at the end.
    const CMath_Vector3 kOld = p->kPosition;
    if ((dwPhysics & EPF_LockToParent) && bAttached)
        p->kPosition = *lpOwner->lpPosition + InFrame(lpOwner, p->kLocalOffset) * fGlobalScale;
    if (dwPhysics & EPF_Gravity)
        p->kVelocity += p->kGravity * fGlobalScale;
    if (dwPhysics & EPF_Turbulence)
    {
        const CMath_Vector3& s = p->kTurbulenceScale;
        CMath_Vector3 q(p->kPosition.x * s.x, p->kPosition.y * s.y, p->kPosition.z * s.z);
        // Turbulence shifts the position directly and leaves the velocity alone, so it builds up
        // no momentum and is not damped.
        p->kPosition += Effects_Turbulence(q, fStep) * (fStep * p->fTurbulenceStrength * fGlobalScale);
    }
    if (bAttached && lpEmitter && lpEmitter->dwNumPointGravities)
        for (unsigned long k = 0; k < lpEmitter->dwNumPointGravities && k < CEffects_System::NumPointGravities; ++k)
        {
            const CEffects_PointGravity& kPoint = lpEmitter->kPointGravity[k];
            CMath_Vector3 kTarget = *lpOwner->lpPosition + InFrame(lpOwner, kPoint.kPosition);
            // The pull grows with distance, unlike real gravity: strength 100 at distance 10 adds
            // 10 * 0.01 = 0.1 to the velocity per tick. A negative strength pushes away.
            p->kVelocity += (kTarget - p->kPosition) * (kPoint.fStrength * 0.0001f);
        }
    // Damping comes after gravity and the point pulls, so it also takes its share of what they
    // just added. At 0.1 a velocity of 10 becomes 9, then 8.1.
    p->kVelocity = p->kVelocity * (1.0f - p->fDamping);
    if (p->dwRenderFlags & ERF_Rotateable)
        StepRotation(p);
    if (!(p->dwRenderFlags & ERF_PhysicsControlled))
    {
        // The velocity is a distance per tick and fStep plays no part, so a change of tick rate
        // changes how fast particles travel.
        p->kPosition += p->kVelocity;
        if ((dwPhysics & EPF_Bounce) && p->kPosition.y < 0.0f)
        {
            // The floor is the world plane y = 0. A hit at velocity (2, -4, 0) leaves with (1.5,
            // 3, 0); a particle already rising is only lifted to the floor and keeps its velocity.
            p->kPosition.y = 0.0f;
            if (p->kVelocity.y < 0.0f)
            {
                p->kVelocity.x *= 0.75f;
                p->kVelocity.z *= 0.75f;
                p->kVelocity.y = -0.75f * p->kVelocity.y;
            }
        }
    }
    if (!IsFinite(p->kPosition))
    {
        // Values beyond the float range from a definition: the particle
        // stops where it was instead of carrying inf or nan on.
        p->kPosition = IsFinite(kOld) ? kOld : CMath_Vector3(0.0f, 0.0f, 0.0f);
        // Clearing the velocity as well stops the same overflow from coming back in the next tick.
        p->kVelocity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    }
}

// The patch animation: the frame ends at its end time; with the loop flag
// the frames repeat every last-end-time seconds, else the last one stays.
void CEffects_System::StepPatch(CEffects_Particle* p, const CEffects_LibraryEmitter* lpEmitter, float fStep)
{
    const CEffects_LibraryEmitter::SPatchList* lpList = lpEmitter->kPatchLists.Get(p->dwPatchList);
    if (!lpList || p->dwPatchFrame >= lpList->GetNumItems())
        return;
    const unsigned long n = lpList->GetNumItems();
    const float t = (*lpList)[p->dwPatchFrame]->fLife;
    if (lpEmitter->dwRenderFlags & ERF_PatchLoop)
    {
        // The end time of the last frame is the cycle length. It is used as a divisor, so the test
        // below turns away zero, negative and non-finite values.
        const float fCycle = lpList->GetLast()->fLife;
        if (!(fCycle > 0.0f) || !std::isfinite(fCycle))
            return;
        // The age within the cycle never passes the end of the last frame, so adding the step is
        // what lets the animation wrap. With frames ending at 0.5 and 1 and a step of 0.1, age
        // 2.95 gives 1.05 and returns to frame 0.
        if (p->fAge - std::floor(p->fAge / fCycle) * fCycle + fStep > t)
        {
            p->dwPatchFrame = p->dwPatchFrame + 1 < n ? p->dwPatchFrame + 1 : 0;
            p->dwAtlasCell = static_cast<unsigned long>((*lpList)[p->dwPatchFrame]->dPatch);
        }
    }
    else if (p->fAge > t && p->dwPatchFrame + 1 < n)
    {
        // At most one frame is advanced per tick, so frames shorter than a step are each still
        // shown for one tick.
        ++p->dwPatchFrame;
        p->dwAtlasCell = static_cast<unsigned long>((*lpList)[p->dwPatchFrame]->dPatch);
    }
}

// Turns by the rotation speed and wraps by 999; a speed of a full turn or
// more is brought back into 0 .. 999 as well.
void CEffects_System::StepRotation(CEffects_Particle* p)
{
    // Speed is added per tick. An angle of 990 with speed 20 gives 1010 and wraps to 11.
    float a = p->fRotationAngle + p->fRotationSpeed;
    if (a > 999.0f)
        a -= 999.0f;
    else if (a < 0.0f)
        a += 999.0f;
    // Written as a negated range test so that nan lands here too and becomes 0. A sum of 3000
    // arrives as 2001 and fmod brings it to 3; -2500 arrives as -1501, becomes -502 and ends at
    // 497.
    if (!(a >= 0.0f && a <= 999.0f))
    {
        a = std::isfinite(a) ? std::fmod(a, 999.0f) : 0.0f;
        if (a < 0.0f)
            a += 999.0f;
    }
    p->fRotationAngle = a;
}
