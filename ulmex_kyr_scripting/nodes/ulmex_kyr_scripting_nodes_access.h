// What the node functions of the game's groups reach through the host's
// record (the execution's user data): the record itself, its world and the
// world's level, and inputs read only from an object of exactly the declared
// type. Every accessor gives null (or the default) where a link is missing.
#pragma once

#include "ulmex_kyr_scripting.h"

#include "ulmex_kyr_world.h"

namespace kyrnodes
{
// The flow outputs a node function answers with: "Out" of a node with one,
// the first and second of a test's two.
enum : int
{
    Out = 0,
    True = 0,
    False = 1,
    Success = 0,
    Failed = 1,
};

// An Int input's bits as the engine's unsigned identifiers take them.
inline unsigned long UnsignedOf(int i)
{
    return static_cast<unsigned long>(static_cast<unsigned int>(i));
}

inline SScriptInitData* RecordOf(CEngine_ScriptExecutionData& kData)
{
    return static_cast<SScriptInitData*>(kData.GetUserData());
}

inline CKyr_World* WorldOf(CEngine_ScriptExecutionData& kData)
{
    SScriptInitData* lpRecord = RecordOf(kData);
    return lpRecord ? lpRecord->lpWorld : nullptr;
}

inline CKyr_Level* LevelOf(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    return lpWorld ? lpWorld->GetLevel() : nullptr;
}

// The engine entity of an Entity input; null without one.
inline CScript_Entity::EntityNode* EntityNodeOf(CEngine_ScriptExecutionData& kData, unsigned long dwParam)
{
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, dwParam);
    return lpEntity ? lpEntity->GetEntity() : nullptr;
}

// The text of an ObjectName input; null without one.
inline const wchar_t* NameOf(CEngine_ScriptExecutionData& kData, unsigned long dwParam)
{
    CScript_ObjectName* lpName = GetScriptObject<CScript_ObjectName>(kData, dwParam);
    return lpName && lpName->Get() ? lpName->Get() : nullptr;
}

// An Int object's value, else the default (no other type is read).
inline int ExactInt(CEngine_ScriptExecutionData& kData, unsigned long dwParam, int iDefault)
{
    CScript_Int* lpInt = GetScriptObject<CScript_Int>(kData, dwParam);
    return lpInt ? lpInt->GetInt() : iDefault;
}

// A Float object's value, else the default (no other type is read).
inline float ExactFloat(CEngine_ScriptExecutionData& kData, unsigned long dwParam, float fDefault)
{
    CScript_Float* lpFloat = GetScriptObject<CScript_Float>(kData, dwParam);
    return lpFloat ? lpFloat->GetFloat() : fDefault;
}

// The world's next render redoes its first-frame preparation and the level
// reloads its streamed materials.
inline void RefreshWorld(CKyr_World* lpWorld)
{
    lpWorld->ForceRefresh();
    lpWorld->GetLevel()->GetEntityManager()->ForceRefreshStreamedMaterials();
}
} // namespace kyrnodes
