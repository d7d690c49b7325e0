// The creature-emitter nodes (palette "Functions/Game/CreatureEmitter"):
// spawn the creatures of every emitter of a name or of a creature file at
// an entity, ask whether creatures of a file are alive, and kill, remove or
// regroup the creature a named emitter spawned. The world owns emitters,
// templates and creatures; the nodes only call it.
//
// Their fallbacks differ from the other groups: the three named-creature
// nodes continue at "False" for anything missing; DoesCreatureExist
// continues at "True" without a record or world and at "False" without its
// input.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "ulmex_kyr_database_creaturedata.h"

using namespace kyrnodes;

namespace
{
const wchar_t kCreaturePicker[] = L"gamedata creature";

int CreatureEmitter_SpawnCreature(CEngine_ScriptExecutionData& kData)
{
    const wchar_t* lpName = NameOf(kData, 0);
    CKyr_World* lpWorld = WorldOf(kData);
    if (lpName && lpWorld)
        lpWorld->SpawnCreatureFromNamedEmitter(lpName);
    return Out;
}

int CreatureEmitter_SpawnFromEntity(CEngine_ScriptExecutionData& kData)
{
    CScript_Entity::EntityNode* lpNode = EntityNodeOf(kData, 0);
    const wchar_t* lpFile = NameOf(kData, 1);
    CScript_Int* lpGroup = GetScriptObject<CScript_Int>(kData, 2);
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpNode || !lpFile || !lpGroup || !lpWorld)
        return Out;
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = lpNode->GetVectorSpace()->kPosition;
    CDataBase_CreatureHandle hCreature;
    CKyr_DynamicEntity* lpCreature = nullptr;
    lpWorld->SpawnCustomCreature(hCreature, lpFile, vs, &lpCreature);
    if (lpCreature)
        lpCreature->SetAIGroup(static_cast<unsigned long>(lpGroup->GetInt()));
    hCreature.Destroy();
    return Out;
}

int CreatureEmitter_DoesCreatureExist(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpWorld)
        return True;
    const wchar_t* lpFile = NameOf(kData, 0);
    if (!lpFile)
        return False;
    return lpWorld->GetNumActiveCreaturesByName(lpFile) > 0 ? True : False;
}

// The creature the emitter of that name spawned; null without world, name
// or creature.
CKyr_DynamicEntity* NamedCreature(CEngine_ScriptExecutionData& kData)
{
    const wchar_t* lpName = NameOf(kData, 0);
    CKyr_World* lpWorld = WorldOf(kData);
    CKyr_DynamicEntity* lpCreature = nullptr;
    if (lpName && lpWorld)
        lpWorld->GetNamedCreature(lpName, &lpCreature);
    return lpCreature;
}

int CreatureEmitter_KillNamedCreature(CEngine_ScriptExecutionData& kData)
{
    CKyr_DynamicEntity* lpCreature = NamedCreature(kData);
    CDataBase_CreatureData* lpStats = lpCreature ? lpCreature->GetCreatureData() : nullptr;
    if (!lpStats)
        return False;
    lpStats->SetHealth(0);
    lpCreature->SetAnimationState(2, 0); // dying
    return True;
}

int CreatureEmitter_DeleteNamedCreature(CEngine_ScriptExecutionData& kData)
{
    CKyr_DynamicEntity* lpCreature = NamedCreature(kData);
    if (!lpCreature)
        return False;
    lpCreature->Deactivate();
    return True;
}

int CreatureEmitter_SetNamedCreatureAI(CEngine_ScriptExecutionData& kData)
{
    CScript_Int* lpGroup = GetScriptObject<CScript_Int>(kData, 1);
    CKyr_DynamicEntity* lpCreature = lpGroup ? NamedCreature(kData) : nullptr;
    if (!lpCreature)
        return False;
    lpCreature->SetAIGroup(static_cast<unsigned long>(lpGroup->GetInt()));
    return True;
}

struct SEmitterNode
{
    const wchar_t* lpName;
    PFN_ScriptFunction lpFunction;
    bool bTest;                    // "True", "False" rather than "Out"
    const wchar_t* lpInputs[3][2]; // label, type; up to the first null label
};

const SEmitterNode kEmitterNodes[] = {
    {L"CreatureEmitter_SpawnCreature", CreatureEmitter_SpawnCreature, false, {{L"Emitter Name", L"ObjectName"}}},
    {L"CreatureEmitter_SpawnFromEntity",
     CreatureEmitter_SpawnFromEntity,
     false,
     {{L"Entity", L"Entity"}, {L"Creature File", L"ObjectName"}, {L"AI Group", L"Int"}}},
    {L"CreatureEmitter_DoesCreatureExist",
     CreatureEmitter_DoesCreatureExist,
     true,
     {{L"Creature File", L"ObjectName"}}},
    {L"CreatureEmitter_KillNamedCreature", CreatureEmitter_KillNamedCreature, true, {{L"Emitter Name", L"ObjectName"}}},
    {L"CreatureEmitter_DeleteNamedCreature",
     CreatureEmitter_DeleteNamedCreature,
     true,
     {{L"Emitter Name", L"ObjectName"}}},
    {L"CreatureEmitter_SetNamedCreatureAI",
     CreatureEmitter_SetNamedCreatureAI,
     true,
     {{L"Emitter Name", L"ObjectName"}, {L"AI Group", L"Int"}}},
};
} // namespace

Result RegisterScriptSystemObjects_CreatureEmitterFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                            int bRegister)
{
    for (const SEmitterNode& kNode : kEmitterNodes)
    {
        CKyr_NodeDeclaration k(kNode.lpName, L"Functions/Game/CreatureEmitter");
        if (kNode.bTest)
            k.FlowOut(L"True").FlowOut(L"False");
        else
            k.FlowOut(L"Out");
        for (const auto& kInput : kNode.lpInputs)
        {
            if (!kInput[0])
                break;
            k.Input(kInput[0], kInput[1]);
            if (std::wstring(kInput[0]) == L"Creature File")
                k.File(kCreaturePicker);
        }
        k.Register(kSystem, lpEditor, kNode.lpFunction, bRegister);
    }
    return Res_Ok;
}
