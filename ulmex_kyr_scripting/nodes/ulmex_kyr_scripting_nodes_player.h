// The player group's shared pieces: how its nodes reach the local player,
// the tables its sources hand to the group registration, and the notify
// effect that several game nodes run after a change the player should
// notice.
//
// "The player" is the dynamic entity CKyr_Level::GetDynamicEntityForLocalPlayer
// gives for the world's level; "its data" is that entity's creature data.
// Every accessor below gives null along the chain (no host record, no
// world, no player, no data).
#pragma once

#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "ulmex_kyr_world.h"

#include <vector>

// The host record's world.
inline CKyr_World* Kyr_ScriptWorld(CEngine_ScriptExecutionData& kData)
{
    SScriptInitData* lpRecord = static_cast<SScriptInitData*>(kData.GetUserData());
    return lpRecord ? lpRecord->lpWorld : nullptr;
}

inline CKyr_DynamicEntity* Kyr_ScriptPlayer(CKyr_World* lpWorld)
{
    CKyr_Level* lpLevel = lpWorld ? lpWorld->GetLevel() : nullptr;
    return lpLevel ? lpLevel->GetDynamicEntityForLocalPlayer() : nullptr;
}

inline CDataBase_CreatureData* Kyr_ScriptPlayerData(CKyr_World* lpWorld)
{
    CKyr_DynamicEntity* lpPlayer = Kyr_ScriptPlayer(lpWorld);
    return lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
}

inline CDataBase_CreatureData* Kyr_ScriptPlayerData(CEngine_ScriptExecutionData& kData)
{
    return Kyr_ScriptPlayerData(Kyr_ScriptWorld(kData));
}

// The Int behind parameter dwParam; false when the input is unconnected or
// holds another type (the node then takes its fallback).
inline bool Kyr_ReadInt(CEngine_ScriptExecutionData& kData, unsigned long dwParam, int& iValue)
{
    CScript_Int* lpInt = GetScriptObject<CScript_Int>(kData, dwParam);
    if (!lpInt)
        return false;
    iValue = lpInt->GetInt();
    return true;
}

// One node of the player group: its name, its function and its declaration.
struct SKyr_PlayerNode
{
    std::wstring kName;
    PFN_ScriptFunction lpFunction;
    CKyr_NodeDeclaration kDeclaration;
};
typedef std::vector<SKyr_PlayerNode> KyrPlayerNodes;

inline void Kyr_AddPlayerNode(KyrPlayerNodes& kNodes, const wchar_t* lpName, PFN_ScriptFunction lpFunction,
                              const CKyr_NodeDeclaration& kDeclaration)
{
    kNodes.push_back({lpName, lpFunction, kDeclaration});
}

// Each source of the group appends its nodes; the group registration puts
// them in the group's order.
void Kyr_AddPlayerCheckNodes(KyrPlayerNodes& kNodes);
void Kyr_AddPlayerVitalsNodes(KyrPlayerNodes& kNodes);
void Kyr_AddPlayerItemNodes(KyrPlayerNodes& kNodes);
void Kyr_AddPlayerProgressNodes(KyrPlayerNodes& kNodes);
void Kyr_AddPlayerMovementNodes(KyrPlayerNodes& kNodes);

// The notify effect's files.
#define KYR_NOTIFY_EFFECT_ENTITY L"entities\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.entity"
#define KYR_NOTIFY_EFFECT_ANIMATION L"animations\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.animation"

// The notify effect: the casting entity is loaded (a missing or broken file
// still spawns, with an empty graph); when the player exists a timed,
// temporary dynamic entity of it is added at the player's vector space with
// the casting animation (flags 0, priority 3), zero speed, no creation delay,
// "destroyonanimend" added and updated every frame; then the world's global
// sound dwSound plays (numbers above 12 are refused by the world).
// With bPlayerRequired 1 nothing at all happens without the player (the
// node Player_CreateNotifyEffect); with 0 the sound plays also without one
// (the tail of item, reputation and quest nodes). Nothing without a world.
// Res_Ok when the effect ran, Res_Error when nothing happened.
ULMEX_KYR_SCRIPTING_API Result Kyr_RunNotifyEffect(CKyr_World* lpWorld, unsigned long dwSound, int bPlayerRequired);
