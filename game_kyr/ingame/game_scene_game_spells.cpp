// The in-game scene's spell casting: the cast (checks, pay, casting visuals
// and sound, shockwaves, delivery on the caster, at a target or as a ward),
// the six homing missiles with their knock-back and impact visuals, the
// burst, wards and their end sound, and the entity callbacks.
//
// Sections:
//   callbacks          the four entity callbacks
//   cast               _CastSpell and its steps
//   delivery           _ApplySpellEffect, _LaunchSpellMissiles, _CreateSpellWard
//   flight             _AimSpellMissile, _MoveSpellMissile and the knock-back
//   impact             _OnSpellMissileImpact, _SpawnSpellBurst, _PlayWardEndSound
#include "game_scene_game.h"
#include "game_spell_visuals.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_render_effects.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "ulmex_physics_actor.h"
#include "ulmex_physics_system.h"

#include "core_animation_system.h"
#include "core_audio_sound.h"
#include "core_graphics_system.h"
#include "core_templates_resourcekinds.h"
#include "core_math_tables.h"
#include "core_system_profiler.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Carries a spell from the cast to its end. _CastSpell builds the effect, checks and takes the
// cost, plays the visuals and delivers by area: a record on the caster, six missiles at the
// referenced target, or a ward. Each missile is steered by its update callback through
// _MoveSpellMissile until _MissileImpact, which runs the destruction callback for sound, debris
// and explosions before it applies the effect. What a missile must know travels on its entity: the
// target as reference ID, level and visual row packed in one number, the debris settings, and on
// the first missile the effect.
typedef CSpellVisuals V;

const float kTwoPi = 6.2831855f;
// The farthest a target may be from the caster, in world units; exactly 20 still counts.
const float kReach = 20.0f;
const float kMissileLift = 1.5f;
const float kMissileDelay = 0.3f;
// Bounds the flight: a missile whose target disappears stops moving and stays until this time runs
// out.
const float kMissileLife = 10.0f;
const float kMissileSpeed = 20.0f;
const float kRayLength = 1000.0f;
const float kTickStep = 0.016f;
// Cooldown slots: this one is shared by all spells, and each area has its own from kFirstAreaSlot
// on, so area 1 uses slot 10.
const unsigned long kGlobalSlot = 0;
const unsigned long kFirstAreaSlot = 9;
const unsigned long kRuneCategory = 33;
const unsigned long kCurseNoSpells = 5;
const unsigned long kFearType = 38;
const int kKnockedGroup = 1;

CMath_Vector3 Up(float y) { return CMath_Vector3(0.0f, y, 0.0f); }
CMath_Vector3 RandomVector() { return CMath_Vector3(Math_GetNegRand(), Math_GetNegRand(), Math_GetNegRand()); }

// Stops the sound before playing it, so one that is still running starts over with the new
// frequency. Null is allowed, and callers pass on what the sound lists return without testing it.
void PlaySound(CAudio_Sound* lpSound, unsigned long dwFrequency)
{
    if (!lpSound)
        return;
    lpSound->Stop(1);
    lpSound->SetFrequency(dwFrequency);
    lpSound->SetVolume(1.0f);
    lpSound->Play(0);
}

// Gives 0 for an empty path as well as for a failed load.
int LoadGraph(TGraph<CSys_DataNode>& kGraph, const std::wstring& kPath)
{
    return !kPath.empty() && kGraph.LoadFromFile(kPath.c_str(), nullptr) == Res_Ok;
}

// The entity's vector space and its engine entity's set to kSpace.
void Place(CKyr_DynamicEntity* e, const CMath_VectorSpace& kSpace)
{
    // The two positions must agree. _MoveSpellMissile reads a missile's own place from GetVS but a
    // target's from the engine entity, and the impact takes its debris from the engine entity and
    // its explosions from GetVS.
    e->UpdateVS(kSpace);
    if (CKyr_Level::EntityNode* lpRoot = e->GetEntity())
        *lpRoot->GetGlobalVectorSpace() = kSpace;
}

CMath_VectorSpace IdentityAt(const CMath_Vector3& p)
{
    return CMath_VectorSpace(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1), p);
}

// A creature the knock-back and the awareness reach: creature data, an AI
// record and AI group 1.
int IsHostileCreature(CKyr_DynamicEntity* e)
{
    // Accepts null. After a 1 the callers use GetCreatureData() without testing it again, so that
    // part of the condition must stay.
    return e && e->GetCreatureData() && e->GetAI() && e->GetAI()->iGroup == kKnockedGroup;
}

// ---- callbacks -------------------------------------------------------------------------

Result DynamicEntityMoveTimeCallback(SDynamicEntityMoveTimeData& kData, void* lpScene)
{
    // The void pointer is the scene that _LaunchSpellMissiles registered as this. The entity keeps
    // it raw, so the scene has to outlive its missiles.
    CSys_ProfileZone kZone("DynamicEntityMoveTimeCallback");
    return lpScene ? static_cast<CScene_Game*>(lpScene)->_MoveSpellMissile(kData) : 1;
}

// Reached through ExecuteDestructionCallback in _MissileImpact, while the missile and its position
// still exist.
Result SpellMissileDestructionCallback(SDynamicEntityMoveTimeData& kData, void* lpScene)
{
    return lpScene ? static_cast<CScene_Game*>(lpScene)->_OnSpellMissileImpact(kData) : 0;
}

// Copies in the opposite direction from Place: the engine entity's space goes back to the dynamic
// entity. The pieces of _SpawnSpellBurst use it; they are not steered by this code.
Result _ShockDynamicEntityMoveTimeCallback(SDynamicEntityMoveTimeData& kData, void* lpScene)
{
    CSys_ProfileZone kZone("_ShockDynamicEntityMoveTimeCallback");
    if (lpScene && kData.lpEntity && kData.lpEntity->GetEntity())
        kData.lpEntity->UpdateVS(*kData.lpEntity->GetEntity()->GetGlobalVectorSpace());
    return 1;
}

// Looks at neither message number, so any message the ward gets through this callback plays the
// end sound.
Result SpellWardMessageCallback(unsigned long, unsigned long, void*, CKyr_DynamicEntity* lpEntity, void* lpScene)
{
    return lpScene ? static_cast<CScene_Game*>(lpScene)->_PlayWardEndSound(lpEntity) : 1;
}
} // namespace

// ---- cast --------------------------------------------------------------------------------

float CScene_Game::GetSpellFaithCost(CDataBase_Rules& kRules, const CDataBase_ItemInstance& kSpell,
                                     unsigned long dwLevel)
{
    // Counts the links that are runes with a variation set and adds up their multipliers for the
    // spell's area. Of three links, one of another category and one with variation 0xFFFFFFFF, a
    // single one counts. The rules then turn level, count and sum into the cost.
    const CDataBase_ItemInstance::CSpellData& s = kSpell.kSpellData;
    float fSum = 0.0f;
    unsigned long n = 0;
    for (const CDataBase_ItemInstance::CSpellData::SItemLink& k : s.kEffectLinks)
        if (k.dwCategory == kRuneCategory && k.dwVariation != 0xFFFFFFFF)
        {
            fSum += kRules.GetSpellFaithMultiplier(k.dwVariation, s.wArea);
            ++n;
        }
    return static_cast<float>(kRules.GetSpellFaithRequired(dwLevel, n, fSum));
}

// The player must have creature data; _CastSpell has tested that. The area is checked first
// because it becomes an index into the cooldowns. Mana equal to the cost is enough, and a cooldown
// of 0.01 or less counts as over.
int CScene_Game::CanCastSpell(CKyr_DynamicEntity* lpPlayer, unsigned long dwArea, int iCost)
{
    CDataBase_CreatureData* d = lpPlayer->GetCreatureData();
    if (dwArea > CDataBase_ItemInstance::CSpellData::Area_Area)
        return 0;
    if (d->GetMana() < iCost || d->IsCursed(kCurseNoSpells) || d->fCooldowns[kGlobalSlot] > 0.01f ||
        d->fCooldowns[kFirstAreaSlot + dwArea] > 0.01f)
        return 0;
    // Spells on the caster and wards need no target; the checks below concern targeted spells.
    if (dwArea != CDataBase_ItemInstance::CSpellData::Area_TargetCreature)
        return 1;
    CKyr_DynamicEntity* t = GetClient()->GetWorld()->GetLevel()->GetDynamicEntityByID(lpPlayer->GetReferenceID());
    if (!t || !t->GetVS() || !lpPlayer->GetVS())
        return 0;
    return Magnitude(t->GetVS()->kPosition - lpPlayer->GetVS()->kPosition) <= kReach;
}

// Mana, cooldowns and the use count change after CanCastSpell has agreed, so a refused cast costs
// nothing. A null spell, a missing player or an effect that can't be built gives Res_Error as
// well.
Result CScene_Game::_CastSpell(CDataBase_ItemInstance* lpSpell)
{
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* lpPlayer = GetPlayerEntity();
    CDataBase_CreatureData* d = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    if (!lpSpell || !d)
        return Res_Error;
    CKyr_World* w = c->GetWorld();
    CDataBase_Effect kEffect;
    int iFaith = 0;
    float fCooldown = 0.0f, fDuration = 0.0f;
    if (CDataBase_Rules::CreateSpellEffectFromItem(w, lpSpell, kEffect, lpSpell->wLevel, iFaith, fCooldown,
                                                   fDuration) != Res_Ok)
        return Res_Error;
    unsigned long dwProgress = 0, dwSpan = 0;
    // Taken before this cast is added to the use count, so the cast that completes a level still
    // has the cost and visuals of the old one.
    const unsigned long dwLevel = CDataBase_Rules::GetSpellLevel(lpSpell->dwNumTimesUsed, dwProgress, dwSpan);
    const unsigned long dwArea = lpSpell->kSpellData.wArea;
    // The fraction is cut off: a cost of 12.8 takes 12 mana.
    const int iCost = static_cast<int>(GetSpellFaithCost(*w->GetRules(), *lpSpell, dwLevel));
    if (!CanCastSpell(lpPlayer, dwArea, iCost))
        return Res_Error;
    // The lengths go with the seconds: the toolbar's sweep of a slot is
    // drawn from them.
    d->SetActionCooldown(kGlobalSlot, 3.0f);
    // The dearer the spell, the longer its area stays blocked: a cost of 20 gives 20 * 0.25 + 3 =
    // 8 seconds, against 3 for the shared slot. Another area can therefore be cast again sooner.
    d->SetActionCooldown(kFirstAreaSlot + dwArea, static_cast<float>(iCost) * 0.25f + 3.0f);
    d->AddMana(-iCost);
    lpSpell->dwNumTimesUsed += 1;
    const V::SChoice k = V::Choose(lpSpell->kSpellData.wIcon);
    _CastSpellVisuals(lpPlayer, k, dwLevel);
    // The default case is the remaining area, since CanCastSpell has already refused numbers above
    // Area_Area.
    switch (dwArea)
    {
    case CDataBase_ItemInstance::CSpellData::Area_Caster:
        // The record can fail to be created, and the material managers may be absent; the spell is
        // paid for either way, and just the aura is left out.
        if (CKyr_DynamicEntity::EffectNode* e = _AddSpellEffectRecord(w, lpPlayer->GetID(), kEffect))
            if (GetGraphics() && GetGraphics()->GetMaterialManager())
                GetGraphics()->GetMaterialManager()->CreateResource(
                    e->hAuraMaterial, (L">" + V::GetAssetPath(k.dwRow, V::Asset_Aura)).c_str(), 0, Priority);
        break;
    case CDataBase_ItemInstance::CSpellData::Area_TargetCreature:
        _CastAtTarget(lpPlayer, k.dwRow, dwLevel, kEffect);
        break;
    default:
        _CastWard(lpPlayer, k.dwRow, kEffect);
        break;
    }
    return Res_Ok;
}

// Steps 8 to 12: the casting state and tag, the hands, the casting entity,
// the casting sound and the shockwaves.
void CScene_Game::_CastSpellVisuals(CKyr_DynamicEntity* lpPlayer, const CSpellVisuals::SChoice& k,
                                    unsigned long dwLevel)
{
    // Each part stands alone: a missing entity or file drops that part, and the sound and
    // shockwaves still follow. Needs the player's vector space.
    CKyr_World* w = GetClient()->GetWorld();
    CKyr_Level* l = w->GetLevel();
    const V::SRow& r = V::GetRow(k.dwRow);
    lpPlayer->SetAnimationState(5, 0);
    lpPlayer->SetAnimationTag(r.lpTag);
    const std::wstring kHands = V::GetAssetPath(k.dwRow, V::Asset_Hands);
    if (lpPlayer->GetEntity())
    {
        // Pairs of hand bone and new name. The first node of each attachment is renamed, which
        // tells the right hand's spell from the left one's although both come from the same file.
        static const wchar_t* const kBones[2][2] = {{L"arm_r_hand", L"spell_r_hand"}, {L"arm_l_hand", L"spell_l_hand"}};
        for (const auto& b : kBones)
        {
            CKyr_Level::EntityNode* lpFirst = nullptr;
            if (l->GetEntityManager()->AddAttachment(lpPlayer->GetEntity(), kHands.c_str(), b[0], &lpFirst) ==
                    Res_Ok &&
                lpFirst)
                lpFirst->SetName(b[1]);
        }
        // After the loop, so that both hands are attached when the entity is activated.
        l->ActivateEntity(lpPlayer->GetEntity(), 1, nullptr);
    }
    TGraph<CSys_DataNode> kGraph;
    if (LoadGraph(kGraph, V::GetAssetPath(k.dwRow, V::Asset_Casting)))
    {
        CEngine_AnimationSetRef hAnimation;
        if (CEngine_Animation_System* a = l->GetAnimationSystem())
            a->CreateResource(hAnimation, V::GetAssetPath(k.dwRow, V::Asset_CastingAnimation).c_str(), 0, 3);
        CMath_VectorSpace vs = *lpPlayer->GetVS();
        if (CKyr_DynamicEntity* e =
                l->AddDynamicEntity(kGraph, 0xFFFFFFFFull, vs, 1, hAnimation.IsValid() ? &hAnimation : nullptr))
        {
            e->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
            e->SetCreationDelay(0.0f);
            e->SetFlags(e->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
            e->SetUpdatedEveryFrame(1);
        }
        hAnimation.Destroy();
    }
    // Picks one of five neighbouring sounds: group 10 with dwH 7 plays number 12.
    PlaySound(kCastingSounds.Get(k.dwSoundGroup + k.dwH % 5), 44100);
    const unsigned long g = k.dwPath == V::NoPath ? 0 : k.dwPath;
    // One wave, and one more for each five levels: level 4 gives 1, level 5 gives 2, level 12
    // gives 3 with lives of 0.5, 0.6 and 0.7. They share the end radius, which at level 12 is 4 +
    // 6 = 10.
    for (unsigned long i = 0; i < dwLevel / 5 + 1; ++i)
    {
        SShockwave s;
        // A row without a path uses material 0, and the modulo keeps larger path numbers inside
        // the array.
        s.kMaterial = hShockwaveMaterials[g % NumShockwaveMaterials];
        s.kPosition = lpPlayer->GetVS()->kPosition + Up(0.7f);
        s.fLife = 0.5f + 0.1f * static_cast<float>(i);
        s.fDuration = 0.5f;
        s.fStartRadius = 0.1f;
        s.fEndRadius = 4.0f + 0.5f * static_cast<float>(dwLevel);
        w->AddShockwave(s);
    }
}

// Turns the player to the target and launches from his place. CanCastSpell has already made sure
// that the target exists and is within reach.
void CScene_Game::_CastAtTarget(CKyr_DynamicEntity* lpPlayer, unsigned long dwRow, unsigned long dwLevel,
                                CDataBase_Effect& kEffect)
{
    CKyr_World* w = GetClient()->GetWorld();
    const unsigned long long qwTarget = lpPlayer->GetReferenceID();
    if (CKyr_DynamicEntity* t = w->GetLevel()->GetDynamicEntityByID(qwTarget))
        lpPlayer->OrientateTowardPosition(t->GetVS()->kPosition, 1);
    TGraph<CSys_DataNode> kGraph;
    LoadGraph(kGraph, V::GetAssetPath(dwRow, V::GetMissileAsset(dwLevel)));
    // Carried by each missile and read back by _SpawnDebris at the impact, for the number and
    // speed of the pieces.
    SDestructionData kData = {0, 1, 10, 2.5f, 5.5f, 1};
    // MakeMissileNumber packs level and row into one value; MissileLevel and MissileRow take them
    // apart again at the impact.
    _LaunchSpellMissiles(qwTarget, kGraph, w, *lpPlayer->GetVS(), &kEffect, kData,
                         V::MakeMissileNumber(dwLevel, dwRow));
}

// A ward stands where the caster is. A referenced target, if there is one, only turns him toward
// it.
void CScene_Game::_CastWard(CKyr_DynamicEntity* lpPlayer, unsigned long dwRow, CDataBase_Effect& kEffect)
{
    CKyr_World* w = GetClient()->GetWorld();
    if (CKyr_DynamicEntity* t = w->GetLevel()->GetDynamicEntityByID(lpPlayer->GetReferenceID()))
        lpPlayer->OrientateTowardPosition(t->GetVS()->kPosition, 1);
    // Replaces the effect's flags, it doesn't add to them, so whatever was set when the effect was
    // built is gone.
    kEffect.dwFlags = CDataBase_Effect::Flag_AffectsRadius | CDataBase_Effect::Flag_AffectsGroup;
    TGraph<CSys_DataNode> kGraph;
    LoadGraph(kGraph, V::GetAssetPath(dwRow, V::Asset_Ward));
    // The ward lives as long as the effect's own time.
    _CreateSpellWard(kGraph, w, *lpPlayer->GetVS(), &kEffect, kEffect.fTime, dwRow);
    w->SetCameraShakeRadius(2.0f);
}

// ---- delivery --------------------------------------------------------------------------------

CKyr_DynamicEntity::EffectNode* CScene_Game::_AddSpellEffectRecord(CKyr_World* lpWorld, unsigned long long qwID,
                                                                   const CDataBase_Effect& kEffect)
{
    // Gives the new record, or null when the level creates none for this identifier; nothing else
    // has been changed then.
    CKyr_Level* l = lpWorld->GetLevel();
    CKyr_DynamicEntity::EffectNode* lpNode = l->CreateDynamicEntityEffectData(qwID);
    if (!lpNode)
        return nullptr;
    lpNode->kEffect = kEffect;
    lpNode->dwExecutedUponDestruction = 0;
    CKyr_DynamicEntity* e = l->GetDynamicEntityByID(qwID);
    if (e && e->GetAI())
        for (const CDataBase_Effect::SSubEffect& s : kEffect.kSubEffects)
            if (s.dwType == kFearType)
                e->GetAI()->fAttackTimer += kEffect.fTime;
    return lpNode;
}

// The form with pointers and a result code; _MissileImpact uses it. The effect is read, not
// changed.
Result CScene_Game::_ApplySpellEffect(CKyr_World* lpWorld, unsigned long long qwID, CDataBase_Effect* lpEffect)
{
    if (!lpWorld || !lpEffect)
        return Res_Error;
    return _AddSpellEffectRecord(lpWorld, qwID, *lpEffect) ? Res_Ok : Res_Error;
}

// Starts all missiles at one point above the caster and fans them out. Gives 0 without a target or
// world and otherwise 1, even if the level failed to add some of them.
int CScene_Game::_LaunchSpellMissiles(unsigned long long qwTarget, TGraph<CSys_DataNode>& kGraph, CKyr_World* lpWorld,
                                      const CMath_VectorSpace& kSpace, CDataBase_Effect* lpEffect,
                                      const SDestructionData& kData, unsigned long dwNumber)
{
    if (qwTarget == CKyr_DynamicEntity::NoID || !lpWorld)
        return 0;
    CKyr_Level* l = lpWorld->GetLevel();
    for (int i = 0; i < 6; ++i)
    {
        CMath_VectorSpace vs = kSpace;
        vs.kPosition = kSpace.kPosition + Up(kMissileLift);
        CKyr_DynamicEntity* e = l->AddDynamicEntity(kGraph, 0xFFFFFFFFull, vs, 1);
        if (!e)
            continue;
        e->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
        // _MoveSpellMissile does nothing until this delay has run down, so the fan stands still
        // for a moment before it flies.
        e->SetCreationDelay(kMissileDelay);
        e->SetTime(kMissileLife);
        // Steps of 60 degrees in world axes, independent of where the caster looks: missile 0
        // faces (0, 0, -1) and missile 3 faces (0, 0, 1).
        const float a = static_cast<float>(i) * kTwoPi / 6.0f;
        const float ca = std::cos(a), sa = std::sin(a);
        // R about the vertical axis: (x, z) -> (x cos a + z sin a, -x sin a + z cos a).
        auto R = [&](const CMath_Vector3& v) {
            return CMath_Vector3(v.x * ca + v.z * sa, v.y, -v.x * sa + v.z * ca);
        };
        CMath_VectorSpace kAxes;
        kAxes.kFront = R(CMath_Vector3(0.0f, 0.0f, -1.0f));
        kAxes.kUp = R(CMath_Vector3(0.0f, 1.0f, 0.0f));
        kAxes.kRight = R(CMath_Vector3(1.0f, 0.0f, 0.0f));
        kAxes.kPosition = kSpace.kPosition + kSpace.kUp * kMissileLift;
        Place(e, kAxes);
        e->SetSpellOrSkillLevel(dwNumber);
        if (e->GetEntity())
            e->GetEntity()->MoveTime(kTickStep, nullptr);
        e->SetUpdateCallback(DynamicEntityMoveTimeCallback, this);
        e->SetDestructionCallback(SpellMissileDestructionCallback, this);
        e->SetDestructionData(kData);
        // The identifier is kept, not a pointer, and looked up at each move, so a target that is
        // removed during the flight is noticed.
        e->SetReferenceID(qwTarget);
        // The carried effect waits for the impact: a spell of damage alone
        // has no time of its own and would run out at the missile's first
        // tick, so that the hit did nothing.
        if (i == 0 && lpEffect)
            if (CKyr_DynamicEntity::EffectNode* lpNode = l->CreateDynamicEntityEffectData(e))
            {
                // One missile out of six carries the effect, so a cast hits once and not six
                // times; the others are for show and knock-back.
                lpNode->kEffect = *lpEffect;
                lpNode->dwExecutedUponDestruction = 1;
            }
    }
    return 1;
}

// Takes just the position from kSpace and stands in the world's axes, so the ward is upright
// whichever way the caster faces. Without an effect it is a visual alone.
Result CScene_Game::_CreateSpellWard(TGraph<CSys_DataNode>& kGraph, CKyr_World* lpWorld,
                                     const CMath_VectorSpace& kSpace, CDataBase_Effect* lpEffect, float fLife,
                                     unsigned long dwRow)
{
    if (!lpWorld)
        return Res_Error;
    CKyr_Level* l = lpWorld->GetLevel();
    CMath_VectorSpace vs = kSpace;
    CKyr_DynamicEntity* e = l->AddDynamicEntity(kGraph, 0xFFFFFFFFull, vs, 1);
    if (!e)
        return Res_Error;
    e->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    e->SetSpeed(CMath_Vector3(0.0f, 0.0f, 0.0f));
    e->SetCreationDelay(1.5f);
    e->SetTime(fLife);
    Place(e, IdentityAt(kSpace.kPosition));
    // The bare row, not the packed number of a missile: _PlayWardEndSound hands it to
    // GetWardEndSound as it is.
    e->SetSpellOrSkillLevel(dwRow);
    e->SetMessageCallback(SpellWardMessageCallback, this);
    if (lpEffect)
        if (CKyr_DynamicEntity::EffectNode* lpNode = l->CreateDynamicEntityEffectData(e))
        {
            lpNode->kEffect = *lpEffect;
            // Unlike a missile's effect, this one does not wait for the destruction; it works
            // while the ward stands.
            lpNode->dwExecutedUponDestruction = 0;
        }
    return Res_Ok;
}

// ---- flight ------------------------------------------------------------------------------------

Result CScene_Game::_AimSpellMissile(CMath_VectorSpace& kMissile, const CMath_Vector3& vPoint)
{
    // Turns the missile toward the point without moving it. The axes are written after both tests,
    // so on Res_Error kMissile is unchanged.
    const CMath_Vector3 d = vPoint - kMissile.kPosition;
    const float fLength = Magnitude(d);
    // Written as "not greater" so that a length that is not a number fails as well; isfinite
    // catches an infinite one.
    if (!(fLength > 1e-6f) || !std::isfinite(fLength))
        return Res_Error;
    const CMath_Vector3 vFront = d * (1.0f / fLength);
    const CMath_Vector3 vSide = CrossProduct(CMath_Vector3(0.0f, 1.0f, 0.0f), vFront);
    const float fSide = Magnitude(vSide);
    // Straight above or below: no side axis; the previous axes stay.
    if (!(fSide > 1e-6f))
        return Res_Error;
    kMissile.kFront = vFront;
    // The side vector shortens as the flight gets steeper, to about 0.71 at 45 degrees, so it is
    // brought to length 1. kUp needs no such step, being the product of two perpendicular unit
    // vectors. For a front of (0, 0, 1) the side is (1, 0, 0) and the up axis (0, 1, 0).
    kMissile.kRight = vSide * (1.0f / fSide);
    kMissile.kUp = CrossProduct(kMissile.kFront, kMissile.kRight);
    return Res_Ok;
}

// One tick of flight: aim, look for a hit within this step, then either impact or move on. The
// target is looked up again each time and followed as it walks.
int CScene_Game::_MoveSpellMissile(SDynamicEntityMoveTimeData& kData)
{
    CKyr_DynamicEntity* m = kData.lpEntity;
    if (!m || m->GetCreationDelay() >= 0.001f)
        return 1;
    CKyrClient_Client* c = GetClient();
    if (!c)
        return 0;
    CKyr_World* w = c->GetWorld();
    CKyr_DynamicEntity* t = w->GetLevel()->GetDynamicEntityByID(m->GetReferenceID());
    // Without a target the missile is not moved any further.
    if (!t || !t->GetEntity())
        return 1;
    // The same lift as at the launch, so the missile flies at body height and not at the target's
    // feet.
    const CMath_Vector3 vAim = t->GetEntity()->GetGlobalVectorSpace()->kPosition + Up(kMissileLift);
    const float fStep = kData.fStep * kMissileSpeed;
    CMath_VectorSpace vs = *m->GetVS();
    // The result may be ignored: on failure the old axes stay and the missile flies straight on.
    _AimSpellMissile(vs, vAim);
    m->UpdateVS(vs);
    CPhysics_System* p = w->GetPhysicsSystem();
    const float fHit = p ? p->Raycast(vs.kPosition, vs.kFront, kRayLength) : -1.0f;
    // A ray hit counts when it lies within this tick's path. With a tick of 0.016 the step is
    // 0.32, so a hit at 0.2 is a wall and one at 5 is not yet. Zero and negative distances mean no
    // hit, as does missing physics with -1.
    const int bWall = fHit > 0.0f && fHit < fStep;
    // Closer than one step counts as arrived; otherwise the missile would fly past the point and
    // turn back. If a wall also lies within the step, bWall stays set and the target gets no
    // effect.
    if (SquareMagnitude(vAim - vs.kPosition) < fStep * fStep || bWall)
    {
        _MissileImpact(m, t, vAim, bWall, kData);
        return 1;
    }
    vs.kPosition = vs.kPosition + vs.kFront * fStep;
    Place(m, vs);
    if (m->GetEntity())
        m->GetEntity()->MoveTime(kData.fStep, nullptr);
    return 1;
}

// The order matters: place the missile, run the destruction callback, then treat the target, and
// deactivate the missile last, since the steps before still read it.
void CScene_Game::_MissileImpact(CKyr_DynamicEntity* m, CKyr_DynamicEntity* t, const CMath_Vector3& vAim, int bWall,
                                 SDynamicEntityMoveTimeData& kData)
{
    CKyr_World* w = GetClient()->GetWorld();
    if (!bWall)
    {
        // Moves both positions of the missile to the aim point, because the callback takes the
        // places for debris and explosions from them. At a wall the missile stays where it was.
        m->UpdatePosition(vAim, 0);
        if (CKyr_Level::EntityNode* lpRoot = m->GetEntity())
            lpRoot->GetGlobalVectorSpace()->kPosition = vAim;
        if (IsHostileCreature(t))
            _KnockBack(t, V::MissileLevel(m->GetSpellOrSkillLevel()));
    }
    m->ExecuteDestructionCallback(kData);
    // Has to follow the callback, which sets 10 on every hostile creature; the other way round the
    // target would lose its 50. It is set for a wall hit too.
    if (CDataBase_CreatureData* td = t->GetCreatureData())
        td->fAdditionalAwareness = 50.0f;
    CKyr_DynamicEntity::EffectNode* e = m->GetEffect();
    if (!bWall && e)
    {
        // A copy, so that neither the target's new record nor the rules work on the missile's own.
        // The const_cast is needed for the parameter type alone: _ApplySpellEffect passes the
        // effect on as const.
        const CDataBase_Effect kEffect = e->kEffect;
        _ApplySpellEffect(w, t->GetID(), const_cast<CDataBase_Effect*>(&kEffect));
        if (CDataBase_CreatureData* td = t->GetCreatureData())
        {
            // The record above is for the effect's duration, this call for its immediate part.
            // Health is tested right after it, so a killing hit detaches the bones at once.
            w->GetRules()->ExecuteEffectOnCreature(*td, nullptr, kEffect, 0, 1);
            if (td->GetHealth() == 0)
                w->Combat_DetachBones(t, 1, 1);
        }
    }
    w->SetCameraShakeRadius(0.4f);
    m->Deactivate();
}

// The target must have passed IsHostileCreature. Up to level 4 families 0 to 7 are pushed away
// from the player, from 5 to 8 any family is pushed harder, and from 9 on the creatures around a
// target of families 0 to 7 are pushed instead.
void CScene_Game::_KnockBack(CKyr_DynamicEntity* t, unsigned long dwLevel)
{
    CKyr_Level* l = GetClient()->GetWorld()->GetLevel();
    CKyr_DynamicEntity* lpPlayer = GetPlayerEntity();
    const int bSmall = t->GetCreatureData()->iFamily <= 7;
    auto Push = [&](CKyr_DynamicEntity* e, const CMath_Vector3& vFrom, float fStrength, float fDecay) {
        l->DynamicEntityPushRadial(e, vFrom, fStrength, fDecay);
        if (e->GetCreatureData()->iFamily == 0)
            e->SetAnimationState(9, 0);
    };
    // Without a player the target's own position is the centre of the push.
    const CMath_Vector3 vPlayer = lpPlayer && lpPlayer->GetVS() ? lpPlayer->GetVS()->kPosition : t->GetVS()->kPosition;
    if (dwLevel <= 4)
    {
        if (bSmall)
            Push(t, vPlayer, 5.0f, 0.1f);
    }
    else if (dwLevel <= 8)
        Push(t, vPlayer, 12.0f, 0.2f);
    else if (bSmall)
    {
        const CMath_Vector3 vAt = t->GetVS()->kPosition;
        for (unsigned long i = 0; i < l->GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* e = l->GetDynamicEntityByIndex(i);
            // Compared squared, so 100 means a radius of 10. The target itself is left out, being
            // the centre. The hostile test comes before GetVS because it also turns away a null
            // entity.
            if (e != t && IsHostileCreature(e) && e->GetVS() && SquareMagnitude(e->GetVS()->kPosition - vAt) < 100.0f)
                Push(e, vAt, 12.0f, 0.2f);
        }
    }
}

// ---- impact ------------------------------------------------------------------------------------

Result CScene_Game::_OnSpellMissileImpact(SDynamicEntityMoveTimeData& kData)
{
    // The visible and audible part of an impact, run for each of the six missiles, at a wall as
    // well as at a target. It does no damage; that is left to _MissileImpact.
    CKyr_DynamicEntity* m = kData.lpEntity;
    CKyrClient_Client* c = GetClient();
    if (!m || !c)
        return Res_Error;
    CKyr_World* w = c->GetWorld();
    CKyr_Level* l = w->GetLevel();
    // Goes through the whole level, not just the surroundings of the hit.
    for (unsigned long i = 0; i < l->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = l->GetDynamicEntityByIndex(i);
        if (IsHostileCreature(e))
            e->GetCreatureData()->fAdditionalAwareness = 10.0f;
    }
    if (m->GetAI() && m->GetAI()->lpTarget)
        m->GetAI()->lpTarget->SetAnimationState(7, 0);
    const unsigned long n = V::MissileRow(m->GetSpellOrSkillLevel());
    // Protects the lookups below from a row outside the tables; the awareness has been raised by
    // then.
    if (n >= V::NumRows)
        return Res_Error;
    // A random frequency, never below 44100, so that impacts in quick succession differ.
    PlaySound(kExplosionSounds.Get(V::GetExplosionSound(n)), 44100 + static_cast<unsigned long>(rand() % 67000));
    CKyr_Level::EntityNode* lpRoot = m->GetEntity();
    if (!lpRoot)
        return Res_Ok;
    // Copied by value, so burst and debris start from the place of the hit whatever happens to the
    // node.
    const CMath_VectorSpace vsRoot = *lpRoot->GetGlobalVectorSpace();
    // The same limit at which the knock-back changes to the surrounding creatures.
    if (V::MissileLevel(m->GetSpellOrSkillLevel()) >= 9)
        _SpawnSpellBurst(w, vsRoot.kPosition + Up(1.0f), n);
    _SpawnDebris(m, vsRoot, n);
    const CMath_Vector3 p = m->GetVS()->kPosition;
    // Four explosions scattered around the hit, with lives of 1.0, 1.15, 1.3 and 1.45, so they
    // don't vanish together.
    for (int i = 0; i < 4; ++i)
    {
        SExplosion x;
        x.kMaterial = hExplosionMaterials[n % NumExplosionMaterials];
        x.kPosition = p + Up(1.0f) + RandomVector();
        x.fLife = 1.0f + 0.15f * static_cast<float>(i);
        x.fDuration = 1.0f;
        x.fSize = 2.0f + 5.0f * Math_GetRand();
        w->AddExplosion(x);
    }
    SShockwave s;
    s.kMaterial = hShockwaveMaterials[n % NumShockwaveMaterials];
    s.kPosition = p + Up(0.7f);
    s.fLife = 0.5f;
    s.fDuration = 0.5f;
    s.fStartRadius = 0.1f;
    s.fEndRadius = 12.0f;
    w->AddShockwave(s);
    return Res_Ok;
}

// Gives the number of pieces drawn, not of those the level really added, and 0 when the file can't
// be loaded.
unsigned long CScene_Game::_SpawnDebris(CKyr_DynamicEntity* m, const CMath_VectorSpace& vsRoot, unsigned long dwRow)
{
    CKyr_World* w = GetClient()->GetWorld();
    TGraph<CSys_DataNode> kGraph;
    if (!LoadGraph(kGraph, V::GetAssetPath(dwRow, V::Asset_Decals)))
        return 0;
    const SDestructionData& k = m->GetDestructionData();
    unsigned long n = k.dwMinDebris;
    // Both ends are included: from 2 to 5 the modulo is 4 and the result 2, 3, 4 or 5. With a
    // maximum below the minimum the count stays at the minimum, and the unsigned difference can't
    // wrap.
    if (k.dwMaxDebris >= k.dwMinDebris)
        n += static_cast<unsigned long>(rand()) % (k.dwMaxDebris - k.dwMinDebris + 1);
    for (unsigned long i = 0; i < n; ++i)
    {
        CMath_VectorSpace vs = vsRoot;
        vs.kPosition = vsRoot.kPosition + Up(1.0f) + RandomVector();
        CKyr_DynamicEntity* e = w->GetLevel()->AddDynamicEntity(kGraph, 0xFFFFFFFFull, vs, 1);
        if (!e)
            continue;
        e->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
        e->SetCreationDelay(0.0f);
        e->SetTime(1.5f);
        CPhysics_System* p = w->GetPhysicsSystem();
        // Without physics the piece stays where it appeared until its 1.5 seconds are over.
        if (k.dwDebrisPhysical != 1 || !p)
            continue;
        p->AddActor(e->hActor, vs.kPosition);
        if (!e->hActor.IsValid())
            continue;
        // The shape is added before Create and the velocity set after it, on the finished actor.
        e->hActor->AddSphere(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.1f);
        e->hActor->Create(0);
        const float a = Math_GetRand() * kTwoPi;
        const float s = k.fMinDebrisSpeed + Math_GetRand() * (k.fMaxDebrisSpeed - k.fMinDebrisSpeed);
        // A random horizontal direction with the drawn speed, plus a fixed upward part of 1.
        e->hActor->SetLinearVelocity(CMath_Vector3(std::sin(a) * s, 1.0f, std::cos(a) * s));
    }
    return n;
}

// Sends 24 copies of the spell's first missile asset outward in a flat ring. The file is loaded
// once and shared by them; a bad row or a failed load gives Res_Error with nothing spawned.
Result CScene_Game::_SpawnSpellBurst(CKyr_World* lpWorld, const CMath_Vector3& vPosition, unsigned long dwRow)
{
    TGraph<CSys_DataNode> kGraph;
    if (!lpWorld || dwRow >= V::NumRows || !LoadGraph(kGraph, V::GetAssetPath(dwRow, V::Asset_Missile)))
        return Res_Error;
    for (int i = 0; i < 24; ++i)
    {
        CMath_VectorSpace vs = IdentityAt(vPosition);
        CKyr_DynamicEntity* e = lpWorld->GetLevel()->AddDynamicEntity(kGraph, 0xFFFFFFFFull, vs, 1);
        if (!e)
            continue;
        // Steps of 15 degrees: piece 0 flies toward (0, 0, 1) and piece 6 toward (1, 0, 0).
        const float a = static_cast<float>(i) * kTwoPi / 24.0f;
        e->SetSpeedEx(CMath_Vector3(std::sin(a), 0.0f, std::cos(a)) * (20.0f / 60.0f));
        e->SetCreationDelay(0.0f);
        e->SetTime(2.0f);
        e->SetUpdatedEveryFrame(1);
        e->SetFlags(e->GetFlags() | 0x1000);
        e->SetUpdateCallback(_ShockDynamicEntityMoveTimeCallback, this);
    }
    return Res_Ok;
}

// Reads the row that _CreateSpellWard stored on the entity. A row without an end sound gives
// NoPath and so Res_Error, with nothing played.
Result CScene_Game::_PlayWardEndSound(CKyr_DynamicEntity* lpWard)
{
    if (!lpWard)
        return Res_Error;
    const unsigned long i = V::GetWardEndSound(lpWard->GetSpellOrSkillLevel());
    if (i == V::NoPath)
        return Res_Error;
    PlaySound(kWardEndSounds.Get(i), 44100);
    return Res_Ok;
}
