// The creature animation states and the choice of variant: the names under
// which a creature template is asked for a state's animation, which states
// are only chosen while the creature is alive, and the variants of attack
// and combat idle by weapon.
//
// States: 0 idle, 1 land movement, 2 dying, 3 attack, 4 combat idle,
// 5 casting, 6 activation, 7 on hit, 8 falling, 9 knockdown, 10 idle talk,
// 11 taunt, 12 wave, 13 drink, 14 eat, 15 rest on, 16 rest off, 17 read
// scroll; 0xFFFFFFFF is none. A variant of 0xFFFFFFFF asks for any.
//
// The weapon of a creature is the item template (its category) in
// equipment slot 7, the main hand; two weapons are worn when slots 7 and 8
// both hold a weapon (categories 7 ... 17).
#pragma once

#include "ulmex_kyr_api.h"

class CDataBase_CreatureData;

enum : unsigned long
{
    Kyr_NumAnimationStates = 18,
    Kyr_AnimationState_Idle = 0,
    Kyr_AnimationState_LandMovement = 1,
    Kyr_AnimationState_Dying = 2,
    Kyr_AnimationState_Attack = 3,
    Kyr_AnimationState_CombatIdle = 4,
    Kyr_AnimationState_Casting = 5,
    Kyr_AnimationState_Activation = 6,
    Kyr_AnimationState_OnHit = 7,
    Kyr_AnimationState_Falling = 8,
    Kyr_AnimationState_Knockdown = 9,
    Kyr_AnimationState_IdleTalk = 10,
    Kyr_AnimationState_Taunt = 11,
    Kyr_AnimationState_Wave = 12,
    Kyr_AnimationState_Drink = 13,
    Kyr_AnimationState_Eat = 14,
    Kyr_AnimationState_RestOn = 15,
    Kyr_AnimationState_RestOff = 16,
    Kyr_AnimationState_ReadScroll = 17,
    Kyr_NoAnimationState = 0xFFFFFFFF,
    Kyr_AnyAnimationVariant = 0xFFFFFFFF,
    Kyr_WeaponSlot = 7,
    Kyr_OffHandSlot = 8,
};

// The template's name of a state ("idle", "landmovementnormal", ...), null
// past the table.
ULMEX_KYR_API const wchar_t* Kyr_GetAnimationStateName(unsigned long dwState);
// 1 for the states a dead creature does not start (0, 1, 3, 4, 5, 6, 8, 9).
ULMEX_KYR_API int Kyr_IsAnimationStateOnlyWhileAlive(unsigned long dwState);
// Alive: no creature data, or health of at least 1.
ULMEX_KYR_API int Kyr_IsCreatureAlive(const CDataBase_CreatureData* lpData);
// 1 when equipment slots 7 and 8 both hold a weapon.
ULMEX_KYR_API int Kyr_IsUsingTwoWeapons(const CDataBase_CreatureData& kData);
// Attack: 17 with two weapons; else by weapon category 7 -> 6, 8 -> 7,
// 11 -> 8, 12 -> 9, 9 -> 10, 10 -> 11, 13 -> 12, 17 -> 13, 16 -> 14,
// 15 -> 15, 14 -> 16; any other (and no data) -> any.
ULMEX_KYR_API unsigned long Kyr_GetAttackAnimationVariant(const CDataBase_CreatureData* lpData);
// Combat idle: 25 with two weapons; else 7, 13 -> 19; 9, 11 -> 20; 8 -> 21;
// 10, 12 -> 22; 15, 16, 17 -> 23; 14 -> 24; any other (and no data) -> any.
ULMEX_KYR_API unsigned long Kyr_GetCombatIdleAnimationVariant(const CDataBase_CreatureData* lpData);
