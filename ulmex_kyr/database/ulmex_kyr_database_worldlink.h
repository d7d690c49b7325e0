// The database's way to the world. The records keep pointers to the world
// and to the dynamic entity that carries them, but the world lives in a
// higher area of this library: here both are only declared, no record ever
// dereferences them, and every call on the world goes through one table of
// function pointers that the world fills when it is created.
//
// Each entry takes the world first. An empty entry (the state until the
// world's area binds its functions, and in every test that binds nothing)
// means no call: the helpers below then do nothing and give their fallback.
// Tests bind recorders (ulmex_kyr_test_world.h) and put the old table back.
#pragma once

#include "ulmex_kyr_api.h"

class CKyr_World;
class CKyr_DynamicEntity;
class CDataBase_Rules;

struct SKyr_WorldLink
{
    // The world's reaction to a creature's health change (entity, old, new).
    Result (*CreatureHealthChanged)(CKyr_World* lpWorld, CKyr_DynamicEntity* lpEntity, int iOldHealth, int iNewHealth);
    // The world's message channel: the message reaches the world's parent.
    Result (*SendMessageToParent)(CKyr_World* lpWorld, unsigned long dwType, unsigned long dwParameter, void* lpData);
    // The world's rules, or null.
    CDataBase_Rules* (*GetRules)(CKyr_World* lpWorld);
    // Recreates a saved creature of an emitter with its identifier (the
    // level's dynamic-entity records), not yet dressed from its creature
    // data (UpdateDynamicEntityAttachments does that once the record's data
    // is read); *lppOut the entity or null.
    Result (*SpawnCreature)(CKyr_World* lpWorld, unsigned long dwEmitter, const unsigned long long& qwID,
                            CKyr_DynamicEntity** lppOut);
    // Rebuilds a creature's tree from its creature data.
    Result (*UpdateDynamicEntityAttachments)(CKyr_World* lpWorld, const unsigned long long& qwID);
};

// The one table of the process; all entries empty at start.
ULMEX_KYR_API SKyr_WorldLink* Kyr_GetWorldLink();

// Calls through the table. Without a world or without the entry nothing is
// called: the call gives Res_Error (null for the rules).
inline Result Kyr_CreatureHealthChanged(CKyr_World* lpWorld, CKyr_DynamicEntity* lpEntity, int iOldHealth,
                                        int iNewHealth)
{
    const SKyr_WorldLink* lpLink = Kyr_GetWorldLink();
    if (!lpWorld || !lpLink->CreatureHealthChanged)
        return Res_Error;
    return lpLink->CreatureHealthChanged(lpWorld, lpEntity, iOldHealth, iNewHealth);
}

inline Result Kyr_SendMessageToParent(CKyr_World* lpWorld, unsigned long dwType, unsigned long dwParameter,
                                      void* lpData)
{
    const SKyr_WorldLink* lpLink = Kyr_GetWorldLink();
    if (!lpWorld || !lpLink->SendMessageToParent)
        return Res_Error;
    return lpLink->SendMessageToParent(lpWorld, dwType, dwParameter, lpData);
}

inline CDataBase_Rules* Kyr_GetRules(CKyr_World* lpWorld)
{
    const SKyr_WorldLink* lpLink = Kyr_GetWorldLink();
    if (!lpWorld || !lpLink->GetRules)
        return nullptr;
    return lpLink->GetRules(lpWorld);
}

inline Result Kyr_SpawnCreature(CKyr_World* lpWorld, unsigned long dwEmitter, const unsigned long long& qwID,
                                CKyr_DynamicEntity** lppOut)
{
    const SKyr_WorldLink* lpLink = Kyr_GetWorldLink();
    if (lppOut)
        *lppOut = nullptr;
    if (!lpWorld || !lpLink->SpawnCreature)
        return Res_Error;
    return lpLink->SpawnCreature(lpWorld, dwEmitter, qwID, lppOut);
}

inline Result Kyr_UpdateDynamicEntityAttachments(CKyr_World* lpWorld, const unsigned long long& qwID)
{
    const SKyr_WorldLink* lpLink = Kyr_GetWorldLink();
    if (!lpWorld || !lpLink->UpdateDynamicEntityAttachments)
        return Res_Error;
    return lpLink->UpdateDynamicEntityAttachments(lpWorld, qwID);
}
