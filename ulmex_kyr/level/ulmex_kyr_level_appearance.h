// Character appearance: the head and hair models by race, gender and
// number, and the bone an item hangs on.
//
// Humans, danians and elves take their heads and hair from the shared lists
// (ulmex_kyr_database_names.h), in the folder of the race and gender under
// "entities\kyr\characters": "head\normal\head_<x>.entity" and
// "hair\hair_<x>.entity".
// The undead have one head for every number and no hair:
//     entities\kyr\characters\undead\skeleton\head.entity
//
// Mesh tags: a character's meshes carry "-skin" (coloured with the head
// colour) or "-hair" (the hair colour) as their 16-character node name.
#pragma once

#include "ulmex_kyr_api.h"

class CDataBase_CreatureData;

enum
{
    Kyr_CharacterPathLength = 260,
};

// The head (or hair) model of a number; Res_Error and an empty text for a
// number outside the table of the race and gender.
ULMEX_KYR_API Result Kyr_GetCharacterHeadPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwNumber,
                                              wchar_t* lpPath, unsigned long dwSize);
ULMEX_KYR_API Result Kyr_GetCharacterHairPath(unsigned long dwRace, unsigned long dwGender, unsigned long dwNumber,
                                              wchar_t* lpPath, unsigned long dwSize);

// The bone an item of template dwTemplate hangs on in equipment slot dwSlot:
// sheathed weapons (7 ... 17) on the back ("back_r" for 7, 9, 11, 13,
// "back_l" for 8, 10, 12, 15, 16, 17); drawn, slot 8 puts 7, 9, 11, 13 on
// "weapon_l"; 14 goes on "arm_l_hand" in every slot. Null means the
// attachment's own place. *lpAttach becomes 0 when the item is not shown
// (14 while sheathed), else 1.
ULMEX_KYR_API const wchar_t* Kyr_GetItemBone(unsigned long dwTemplate, unsigned long dwSlot, int bSheathed,
                                             int* lpAttach);
