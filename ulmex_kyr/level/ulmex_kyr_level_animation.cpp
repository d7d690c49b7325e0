// The creature animation state machine: the animation of a state and its
// sounds, the end callback with the follow-up states, and the operations
// that put an animation set on an entity tree and advance it.
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_animation.h"

#include "core_audio_sound.h"
#include "core_math_tables.h"

namespace
{
// Chooses, starts and ends the animations of creatures. UpdateDynamicEntityAnimation turns an
// entity's state into a template animation, hands it to the entity's animation instance and tree,
// and plays or schedules its sounds. State animations are registered to run once; when the
// instance reports its end, the static callback finds the level through its user pointer and the
// entity through the instance's user data, then picks the follow-up state and raises the refresh
// flag. That flag, cleared again by the update, is the link between the two halves. The tree
// functions at the end store a set on the nodes before linking it, and advance it by a time step.
typedef CEngine_EntityManager EM;
typedef TNode<EM::CEM_Entity> EntityNode;

// Indexed by state number, so the order has to follow the Kyr_AnimationState values. A state added
// to the enum without a name here would leave a null entry that is passed to GetAnimation as a
// name.
const wchar_t* const kStateNames[Kyr_NumAnimationStates] = {
    L"idle",  L"landmovementnormal", L"dying", L"attack",   L"combatidle", L"casting",
    L"activation", L"onhit",         L"falling", L"knockdown", L"idletalk",  L"taunt",
    L"wave",  L"drink",              L"eat",   L"reston",   L"restoff",    L"readscroll"};
// Indexed like kStateNames. Dying has to stay 0: GetStateAnimation refuses the states marked 1
// once health is below 1, which is just when the dying animation is needed.
const int kOnlyWhileAlive[Kyr_NumAnimationStates] = {1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

// The kinds an animation set is handed to, and whose animations advance.
const DWORD kAnimatedKinds = EM::Kind_Entity | EM::Kind_Mesh | EM::Kind_Light | EM::Kind_Effect | EM::Kind_Flare |
                             EM::Kind_Sound | EM::Kind_Ray | EM::Kind_SpringSystem;

// An empty slot gives 0xFFFFFFFF, which lies past the 18-entry variant tables, so an unarmed
// creature ends up with any variant.
unsigned long WeaponCategory(const CDataBase_CreatureData& kData)
{
    const CDataBase_ItemInstance& kItem = kData.kActiveItems[Kyr_WeaponSlot];
    return kItem.IsEmpty() ? 0xFFFFFFFF : kItem.wItemTemplate;
}

// Both ends of the range count: categories 7 and 17 are weapons, 6 and 18 are not.
bool IsWeapon(const CDataBase_ItemInstance& kItem)
{
    return !kItem.IsEmpty() && kItem.wItemTemplate >= 7 && kItem.wItemTemplate <= 17;
}

// Runs for the nodes of a tree before any linking, so that LinkAnimations finds the new set on the
// node.
Result StoreSet(DWORD, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    lpNode->hAnimationSet = *static_cast<CEngine_AnimationSetRef*>(lpUser);
    return Res_Ok;
}

// Spring systems are the one kind an entity neither links nor advances.
Result LinkSprings(DWORD dwCode, EM::CEM_EntityNode* lpNode, void*)
{
    return dwCode == EM::Code_SpringSystem ? lpNode->LinkAnimations() : Res_Ok;
}

// The parse that calls this also visits entities, hence the check of the code. Advancing those
// here would move them twice, as UpdateEntityAnimation has already advanced them.
Result UpdateSprings(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    return dwCode == EM::Code_SpringSystem ? lpNode->UpdateAnimations(*static_cast<float*>(lpUser)) : Res_Ok;
}

Result SetBlending(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    if (dwCode == EM::Code_Entity)
        lpNode->SetResetAnimation(*static_cast<int*>(lpUser));
    return Res_Ok;
}

Result StopEffect(DWORD dwCode, EM::CEM_EntityNode* lpNode, void*)
{
    if (dwCode == EM::Code_Effect)
        static_cast<EM::CEM_Entity_Effect*>(lpNode)->Deactivate();
    return Res_Ok;
}
} // namespace

// ---------------------------------------------------------------------------
// States and variants
// ---------------------------------------------------------------------------
const wchar_t* Kyr_GetAnimationStateName(unsigned long dwState)
{
    // A state past the table, such as Kyr_NoAnimationState, gives null, so callers have to test
    // the name before using it.
    return dwState < Kyr_NumAnimationStates ? kStateNames[dwState] : nullptr;
}

int Kyr_IsAnimationStateOnlyWhileAlive(unsigned long dwState)
{
    return dwState < Kyr_NumAnimationStates ? kOnlyWhileAlive[dwState] : 0;
}

int Kyr_IsCreatureAlive(const CDataBase_CreatureData* lpData) { return !lpData || lpData->iHealth >= 1; }

// Each hand is tested on its own: categories 7 and 9 in the two slots give 1, while a 7 beside an
// empty off hand or an item of category 3 gives 0.
int Kyr_IsUsingTwoWeapons(const CDataBase_CreatureData& kData)
{
    return IsWeapon(kData.kActiveItems[Kyr_WeaponSlot]) && IsWeapon(kData.kActiveItems[Kyr_OffHandSlot]);
}

// Two weapons are tested before the category, so the main hand's own entry does not matter then:
// category 9 alone gives kByCategory[9] = 10, but with a second weapon the answer is 17.
unsigned long Kyr_GetAttackAnimationVariant(const CDataBase_CreatureData* lpData)
{
    if (!lpData)
        return Kyr_AnyAnimationVariant;
    if (Kyr_IsUsingTwoWeapons(*lpData))
        return 17;
    // Entries 0 to 6 stand for categories that are not weapons and ask for any variant. The table
    // size and the bound in the return line have to change together.
    static const unsigned long kByCategory[18] = {~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, 6,  7,
                                                  10,   11,   8,    9,    12,   16,   15,   14,   13};
    const unsigned long c = WeaponCategory(*lpData);
    return c < 18 ? kByCategory[c] : Kyr_AnyAnimationVariant;
}

// Works like the attack variant with its own numbers: category 14 alone gives 24, and two weapons
// give 25 whatever their categories are.
unsigned long Kyr_GetCombatIdleAnimationVariant(const CDataBase_CreatureData* lpData)
{
    if (!lpData)
        return Kyr_AnyAnimationVariant;
    if (Kyr_IsUsingTwoWeapons(*lpData))
        return 25;
    static const unsigned long kByCategory[18] = {~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, 19, 21,
                                                  20,   22,   20,   22,   19,   24,   23,   23,   23};
    const unsigned long c = WeaponCategory(*lpData);
    return c < 18 ? kByCategory[c] : Kyr_AnyAnimationVariant;
}

// ---------------------------------------------------------------------------
// Starting a state's animation
// ---------------------------------------------------------------------------
namespace
{
// The animation of the entity's state (the handle stays empty when there is
// none) and, for an attack, the attack's sound record.
CDataBase_Creature::CSound* GetStateAnimation(CKyr_Level& kLevel, CKyr_DynamicEntity* lpEntity,
                                              CDataBase_Creature& kCreature, CEngine_AnimationSetRef& hSet,
                                              float& fSpeed)
{
    // The state is used as an index below, so values past the table, Kyr_NoAnimationState among
    // them, leave here with an empty handle.
    const unsigned long dwState = lpEntity->dwAnimationState;
    if (dwState >= Kyr_NumAnimationStates)
        return nullptr;
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    // A refusal also leaves hSet empty, and _SetDynamicEntityAnimation then lets the entity go on
    // with the animation it has. A dead creature is therefore not put back into idle or combat
    // idle.
    if (kOnlyWhileAlive[dwState] && !Kyr_IsCreatureAlive(lpData))
        return nullptr;
    // Only attack and combat idle depend on the weapon; the other states take any variant.
    unsigned long dwVariant = Kyr_AnyAnimationVariant;
    if (dwState == Kyr_AnimationState_Attack)
        dwVariant = Kyr_GetAttackAnimationVariant(lpData);
    else if (dwState == Kyr_AnimationState_CombatIdle)
        dwVariant = Kyr_GetCombatIdleAnimationVariant(lpData);
    // Casting is looked up with the entity's animation tag, which is removed right after so that
    // it serves a single cast. A template without an on-hit animation plays idle instead, so the
    // state still has an animation whose end leads on to combat idle.
    if (dwState == Kyr_AnimationState_Casting)
    {
        kCreature.GetAnimation(hSet, kStateNames[dwState], &fSpeed, dwVariant, lpEntity->GetAnimationTag());
        lpEntity->RemoveAnimationTag();
    }
    else if (kCreature.GetAnimation(hSet, kStateNames[dwState], &fSpeed, dwVariant) != Res_Ok &&
             dwState == Kyr_AnimationState_OnHit)
        kCreature.GetAnimation(hSet, L"idle", &fSpeed, dwVariant);
    const int bLocalPlayer = (lpEntity->dwFlags & CKyr_Entity::Flag_LocalPlayer) != 0;
    if (dwState == Kyr_AnimationState_LandMovement && bLocalPlayer)
        kLevel.SetTrailCasterFade(0.0f);
    // The other states return no record; UpdateDynamicEntityAnimation then looks for a sound of
    // any kind that belongs to the chosen set.
    if (dwState != Kyr_AnimationState_Attack)
        return nullptr;
    // The local player's attack speed replaces the one GetAnimation wrote, so this has to stay
    // after the lookup.
    if (bLocalPlayer)
    {
        kLevel.SetTrailCasterFade(0.6f);
        fSpeed = 1.6f;
    }
    // The weapon variant doubles as the kind of sound: a main-hand category 7 gives variant 6 and
    // asks for sound kind 6. The two "any" constants are separate names, hence the translation.
    return kCreature.GetAnimationSound(hSet, dwVariant == Kyr_AnyAnimationVariant ? CDataBase_Creature::AnyKind
                                                                                 : dwVariant);
}
} // namespace

// A sound with a record number is looked up again through the creature handle at the time of the
// call. If the template or the record is gone the result is null, and the stored lpSound is not
// used; it counts only for entries with NoRecord.
CAudio_Sound* CKyr_Level::CScheduledSound::GetSound() const
{
    if (dwRecord == NoRecord)
        return lpSound;
    const CDataBase_Creature* lpCreature = hCreature;
    CDataBase_Creature::CSound* lpRecord = lpCreature ? lpCreature->GetAnimationSoundByIndex(dwRecord) : nullptr;
    return lpRecord ? (bSecond ? &lpRecord->kSound2 : &lpRecord->kSound) : nullptr;
}

namespace
{
// The number of the record among the template's animation sounds.
unsigned long RecordOf(const CDataBase_Creature* lpCreature, const CDataBase_Creature::CSound& kSound)
{
    // Compares addresses, not contents, so kSound has to be a reference into this template's own
    // list. A null creature ends the loop at once and gives NoRecord.
    for (unsigned long i = 0; lpCreature && i < lpCreature->GetNumAnimationSounds(); ++i)
        if (lpCreature->GetAnimationSoundByIndex(i) == &kSound)
            return i;
    return CKyr_Level::CScheduledSound::NoRecord;
}
} // namespace

void CKyr_Level::_PlayAnimationSound(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CSound& kSound,
                                     CGraphics_Camera* lpCamera)
{
    // One record holds two sounds, each with its own chance and delay. bSecond lets
    // CScheduledSound::GetSound find the same half again from the record number.
    struct SPart
    {
        CAudio_Sound* lpSound;
        float fChance;
        float fDelay;
        int bSecond;
    } kParts[2] = {{&kSound.kSound, kSound.fPercentage, kSound.fOffset, 0},
                   {&kSound.kSound2, kSound.fPercentage2, kSound.fOffset2, 1}};
    const unsigned long dwRecord = RecordOf(lpEntity->hCreature, kSound);
    for (SPart& k : kParts)
    {
        // The chance is drawn separately for each half, so a record may give both sounds, one or
        // none.
        if (!k.lpSound->GetSound() || !(Math_GetRand() < k.fChance))
            continue;
        // Without a camera the sound starts at once, and neither its delay nor the entity's
        // position is used.
        if (!lpCamera)
        {
            k.lpSound->Play(0);
            continue;
        }
        // When no entry can be added this half is dropped, and the loop still tries the other one.
        CScheduledSound* lpScheduled = kScheduledSounds.Add();
        if (!lpScheduled)
            continue;
        lpScheduled->hCreature = lpEntity->hCreature;
        lpScheduled->lpSound = k.lpSound;
        lpScheduled->dwRecord = dwRecord;
        lpScheduled->bSecond = k.bSecond;
        lpScheduled->fDelay = k.fDelay;
        // The position is copied now, so the scheduled entry does not follow the entity if it
        // moves during the delay.
        lpScheduled->vPosition = lpEntity->vsPlacement.kPosition;
    }
}

Result CKyr_Level::UpdateDynamicEntityAnimation(CKyr_DynamicEntity* lpEntity, CGraphics_Camera* lpCamera)
{
    if (!lpEntity)
        return Res_Ok;
    CDataBase_Creature* lpCreature = lpEntity->hCreature;
    if (lpCreature)
    {
        // Stays 1.0 unless the lookup or the local player's attack changes it.
        float fSpeed = 1.0f;
        CEngine_AnimationSetRef hSet;
        CDataBase_Creature::CSound* lpSound = GetStateAnimation(*this, lpEntity, *lpCreature, hSet, fSpeed);
        // Registered without looping, so that the end event arrives and the callback can choose
        // the next state. Repeating states such as idle go on because the callback raises the
        // refresh flag.
        _SetDynamicEntityAnimation(lpEntity, &hSet, 0, fSpeed, &CKyr_Level::DynamicEntityAnimationCallback, this);
        // Covers the states that return no record and attacks that have none for their weapon. An
        // empty set is left out, so a refused state stays silent.
        if (!lpSound && hSet.IsValid())
            lpSound = lpCreature->GetAnimationSound(hSet, CDataBase_Creature::AnyKind);
        // A nonzero state parameter starts the animation without its sound.
        if (lpSound && lpEntity->dwAnimationStateParam == 0)
            _PlayAnimationSound(lpEntity, *lpSound, lpCamera);
    }
    // Cleared even when no animation was found; otherwise the request would stay raised.
    lpEntity->SetRefreshAnimation(0);
    return Res_Ok;
}

// Plays an animation by name without touching the entity's state or playing a sound. When it ends,
// the callback acts on the state the entity is in at that time. fSpeed goes in as the starting
// value and is handed to the lookup to be overwritten.
Result CKyr_Level::SetDynamicEntityAnimationType(CKyr_DynamicEntity* lpEntity, const wchar_t* lpName, float& fSpeed)
{
    CDataBase_Creature* lpCreature = lpEntity ? static_cast<CDataBase_Creature*>(lpEntity->hCreature) : nullptr;
    if (lpCreature && lpName)
    {
        CEngine_AnimationSetRef hSet;
        lpCreature->GetAnimation(hSet, lpName, &fSpeed, CDataBase_Creature::NoVariant);
        _SetDynamicEntityAnimation(lpEntity, &hSet, 0, fSpeed, &CKyr_Level::DynamicEntityAnimationCallback, this);
    }
    if (lpEntity)
        lpEntity->SetRefreshAnimation(0);
    return Res_Ok;
}

// Installs no callback, so this call by itself arranges no follow-up state when the animation
// ends. An unknown ID gives Res_Error.
Result CKyr_Level::SetDynamicEntityAnimation(const unsigned long long& qwID, CEngine_AnimationSetRef* lpSet, int bLoop)
{
    CKyr_DynamicEntity* lpEntity = GetDynamicEntityByID(qwID);
    return lpEntity ? _SetDynamicEntityAnimation(lpEntity, lpSet, bLoop, 1.0f, nullptr, nullptr) : Res_Error;
}

Result CKyr_Level::SetDynamicEntityAnimation(const unsigned long long& qwID, CEngine_AnimationSetRef* lpSet, int bLoop,
                                             PFN_AnimationUpdate lpCallback, void* lpUser)
{
    CKyr_DynamicEntity* lpEntity = GetDynamicEntityByID(qwID);
    return lpEntity ? _SetDynamicEntityAnimation(lpEntity, lpSet, bLoop, 1.0f, lpCallback, lpUser) : Res_Error;
}

Result CKyr_Level::_SetDynamicEntityAnimation(CKyr_DynamicEntity* lpEntity, CEngine_AnimationSetRef* lpSet, int bLoop,
                                              float fSpeed, PFN_AnimationUpdate lpCallback, void* lpUser)
{
    if (!lpEntity)
        return Res_Error;
    // A missing system or an empty set is reported as Res_Ok, so the result does not tell whether
    // an animation was started.
    CEngine_Animation_System* lpSystem = GetAnimationSystem();
    // No animation for the state: the entity keeps the one it plays.
    if (!lpSystem || !lpSet || !lpSet->IsValid())
        return Res_Ok;
    // The instance is taken out of the system while its animation and speed change, and registered
    // again afterwards. The tree gets the same set in between, so that instance and nodes agree
    // before the next advance.
    CAnimation_Instance& kInstance = lpEntity->AnimationInstance;
    lpSystem->UnregisterAnimationInstance(&kInstance);
    kInstance.SetAnimation(*lpSet);
    kInstance.SetSpeedMultiplier(fSpeed);
    SetEntityAnimation(lpEntity->lpEntity, *lpSet);
    // Only the value 1 loops; any other nonzero bLoop plays once.
    lpSystem->RegisterAnimationInstance(&kInstance, bLoop == 1 ? Anim_Loop : 0);
    kInstance.SetAnimationTime(0.0f);
    if (lpCallback)
        kInstance.SetUpdateCallback(lpCallback, lpUser);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The end of an animation
// ---------------------------------------------------------------------------
Result CKyr_Level::DynamicEntityAnimationCallback(CAnimation_Instance* lpInstance, void* lpLevel, unsigned long dwEvent,
                                                  void*)
{
    // The level travels as the user pointer given to SetUpdateCallback, because a static function
    // has no object of its own.
    if (!lpLevel)
        return Res_Ok;
    return static_cast<CKyr_Level*>(lpLevel)->_DynamicEntityAnimationCallback(lpInstance, dwEvent);
}

namespace
{
// The end of dying: effects off, the template's script, no more collisions.
void FinishDying(CKyr_Level& kLevel, CKyr_DynamicEntity* lpEntity)
{
    if (EntityNode* lpRoot = lpEntity->lpEntity)
        lpRoot->Parse(&StopEffect, nullptr, EM::Kind_Entity | EM::Kind_Effect);
    CDataBase_Creature* lpCreature = lpEntity->hCreature;
    // The local player skips the script and keeps controller and actor after dying; only the
    // effects are stopped.
    if (!(lpEntity->dwFlags & CKyr_Entity::Flag_LocalPlayer) && lpCreature)
    {
        const wchar_t* lpScript = lpCreature->GetScriptWhenDeadFile().Get();
        // Existing script data means a script is already attached, and it is not replaced.
        if (!lpEntity->GetScriptData() && lpScript && lpScript[0])
        {
            // Message 6 carries the entity tree and goes out before the script exists. Messages 5
            // and 3 carry the script data, so they have to follow CreateScriptData.
            kLevel.SendMessageToParent(6, 0, lpEntity->lpEntity);
            lpEntity->CreateScript(kLevel.GetScriptSystem(), lpScript);
            lpEntity->CreateScriptData(kLevel.GetScriptSystem());
            kLevel.SendMessageToParent(5, 0, lpEntity->GetScriptData());
            kLevel.SendMessageToParent(3, 0, lpEntity->GetScriptData());
        }
        // The corpse no longer collides.
        if (lpEntity->hController.IsValid())
            lpEntity->hController->SetUserData(nullptr);
        lpEntity->hController.Destroy();
        lpEntity->hActor.Destroy();
    }
    // Dying has no follow-up state, and with the flag down the dying animation is not asked for
    // again.
    lpEntity->SetRefreshAnimation(0);
}

// Splits the two spell hands off the caster's tree as dynamic entities of their own, each with a
// time of 0.1. A hand for which no entity comes back is skipped.
void DetachCastingHands(CKyr_Level& kLevel, CKyr_DynamicEntity* lpEntity)
{
    for (const wchar_t* lpHand : {L"spell_r_hand", L"spell_l_hand"})
    {
        // The tree may lack the hand: the entity is made all the same.
        CKyr_DynamicEntity* lpPart =
            kLevel.AddDynamicEntityFromDetachedEntity(lpEntity->lpEntity, lpHand, CKyr_DynamicEntity::NoID, 1);
        if (lpPart)
            lpPart->SetTime(0.1f);
    }
}
} // namespace

Result CKyr_Level::_DynamicEntityAnimationCallback(CAnimation_Instance* lpInstance, unsigned long dwEvent)
{
    CKyr_DynamicEntity* lpEntity = lpInstance ? static_cast<CKyr_DynamicEntity*>(lpInstance->GetUserData()) : nullptr;
    if (!lpEntity)
        return Res_Error;
    // Other events are accepted without effect; the state changes happen at the end event alone.
    if (dwEvent != Anim_End)
        return Res_Ok;
    const unsigned long dwState = lpEntity->dwAnimationState;
    // Returns before the destroy flag and the refresh below, so neither applies to a creature that
    // has finished dying.
    if (dwState == Kyr_AnimationState_Dying)
    {
        FinishDying(*this, lpEntity);
        return Res_Ok;
    }
    if (lpEntity->dwFlags & CKyr_Entity::Flag_DestroyOnAnimEnd)
        lpEntity->Deactivate();
    switch (dwState)
    {
    case Kyr_AnimationState_Attack:
    case Kyr_AnimationState_Knockdown:
        lpEntity->SetAnimationState(Kyr_AnimationState_CombatIdle, 0);
        break;
    case Kyr_AnimationState_Casting:
        lpEntity->SetAnimationState(Kyr_AnimationState_CombatIdle, 0);
        DetachCastingHands(*this, lpEntity);
        break;
    case Kyr_AnimationState_Activation:
        lpEntity->SetAnimationState(Kyr_AnimationState_Idle, 0);
        if (lpEntity->lpAI)
            lpEntity->lpAI->dwState = 0;
        break;
    case Kyr_AnimationState_OnHit:
        // Passes 1 where the other transitions pass 0; UpdateDynamicEntityAnimation plays no sound
        // while dwAnimationStateParam is not 0.
        lpEntity->SetAnimationState(Kyr_AnimationState_CombatIdle, 1);
        break;
    case Kyr_AnimationState_Taunt:
    case Kyr_AnimationState_Drink:
    case Kyr_AnimationState_Eat:
    case Kyr_AnimationState_RestOn:
    case Kyr_AnimationState_ReadScroll:
        lpEntity->SetAnimationState(Kyr_AnimationState_Idle, 0);
        break;
    default:
        break; // idle, movement, combat idle, falling, idle talk, wave and rest off start again
    }
    // Needed for the states without a follow-up too: they were registered to run once and would
    // otherwise stop here.
    lpEntity->SetRefreshAnimation(1);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Animation sets on trees
// ---------------------------------------------------------------------------
Result CKyr_Level::SetEntityAnimation(EntityNode* lpNode, CEngine_AnimationSetRef hSet)
{
    // Walks the siblings of the root as well; a null tree does nothing and gives Res_Ok.
    for (EntityNode* n = lpNode; n; n = n->lpNext)
    {
        n->Parse(&StoreSet, &hSet, kAnimatedKinds);
        // An entity links its own channels and every item below it.
        n->LinkAnimations();
        n->Parse(&LinkSprings, nullptr, EM::Kind_Entity | EM::Kind_SpringSystem);
    }
    return Res_Ok;
}

Result CKyr_Level::UpdateEntityAnimation(EntityNode* lpNode, float fTime, const CMath_Vector3&)
{
    // Counts calls, not nodes: a chain of three roots adds 1.
    fStats_AnimatedEntities += 1.0f;
    for (EntityNode* n = lpNode; n; n = n->lpNext)
    {
        // An entity advances its own channels and every item below it once.
        n->UpdateAnimations(fTime);
        n->Parse(&UpdateSprings, &fTime, EM::Kind_Entity | EM::Kind_SpringSystem);
    }
    return Res_Ok;
}

// Hands iValue to the entity nodes first, then advances the tree by 0.016 seconds, about one frame
// at 60 per second, so the change takes effect at once. That step also counts in
// fStats_AnimatedEntities.
Result CKyr_Level::ResetAnimationBlending(EntityNode* lpNode, int iValue)
{
    for (EntityNode* n = lpNode; n; n = n->lpNext)
        n->Parse(&SetBlending, &iValue, EM::Kind_Entity);
    return UpdateEntityAnimation(lpNode, 0.016f, CMath_Vector3(0.0f, 0.0f, 0.0f));
}

Result CKyr_Level::ResetAnimationBlending(CKyr_DynamicEntity* lpEntity, int iValue)
{
    return lpEntity ? ResetAnimationBlending(lpEntity->lpEntity, iValue) : Res_Error;
}
