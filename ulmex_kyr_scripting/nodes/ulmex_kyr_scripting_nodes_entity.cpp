// The entity nodes: they switch the level's entities on and off, test and
// change the flag word of the game entity that owns an engine entity, send
// an entity its "Entity Notify" event, break an entity's "detach" part off
// as a timed dynamic entity, and reach single components of an entity by
// their node name (effects, lights, meshes, physics bodies).
//
// Groups and palette folders ("Functions/Objects/Advanced/<group>"), each in
// its table's order: Entity (14 nodes), EntityEffect (3), EntityLight (4),
// EntityPhysics (2), EntityModel (2). A node that lacks what it needs does
// nothing and continues at its first output; the test nodes continue at
// their second, the flag nodes at "Failed" or "FALSE".
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "ulmex_entitymanager_entity.h"
#include "ulmex_physics_system.h"

using namespace kyrnodes;

namespace
{
// Connects script nodes to level entities in three steps. A table row names a node, its handler,
// its outputs and its input set; RegisterGroup turns each row into a declaration; the handler
// later reads its inputs by position and returns the number of the output to continue at. The
// handlers keep no state of their own between calls: what they change lives in the entity, its
// owner, its components or the level. Row, AddInputs and handler must therefore agree on the
// number and order of inputs and outputs.
typedef CScript_Entity::EntityNode EntityNode;
typedef CEngine_EntityManager::CEM_Entity CEM_Entity;

// The values are positions among the flow outputs in the order they are declared. A handler whose
// row declares "Out" alone has one output and may return First only.
enum : int
{
    First = 0,
    Second = 1,
};

// The flag choices in the order of their enum lines, and the bit of each.
struct SFlagChoice
{
    const wchar_t* lpLabel;
    unsigned long dwBit;
};
// The position in this table is the number a script passes as Flag, so 0 is "Dynamic" and 3 is
// "Does Not Glow". AddInputs offers the labels in the same order. Append new choices at the end: a
// row put in between shifts the meaning of every later number.
const SFlagChoice kFlagChoices[] = {
    {L"Dynamic", CKyr_Entity::Flag_Dynamic},
    {L"No Raycast", CKyr_Entity::Flag_NoRaycast},
    {L"Does Not Cast Shadow", CKyr_Entity::Flag_NoCastShadows},
    {L"Does Not Glow", CKyr_Entity::Flag_DoesNotGlow},
    {L"Collider", CKyr_Entity::Flag_Colider},
    {L"Editor Helper", CKyr_Entity::Flag_EditorHelper},
    {L"Alpha Blended", CKyr_Entity::Flag_AlphaBlended},
};
// Taken from the table, so the range test in GetFlagAccess follows when a choice is added; seven
// rows allow 0 to 6.
const unsigned long kNumFlagChoices = sizeof(kFlagChoices) / sizeof(kFlagChoices[0]);

// The owner's flag word and the bit the Flag input selects, when the node
// has flag access (record, both inputs, an engine entity with an owner, a
// flag of 0 to 6).
struct SFlagAccess
{
    // Points into the owner itself, so a write through it changes the entity at once. Use it
    // within the same node call and do not keep it.
    unsigned long* lpWord;
    unsigned long dwBit;
};

// The game entity the level keeps for an engine entity: a root's owner (a
// dynamic entity), else the level instance whose tree the object names.
CKyr_Entity* OwnerOf(CScript_Entity& kEntity)
{
    // The root owner goes first, and the script object's own game entity is used only when there
    // is none. The result can still be null, which the caller has to test.
    CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(kEntity.GetEntity());
    return lpOwner ? lpOwner : kEntity.GetKyrEntity();
}

// Fills kAccess only when it returns true; on false its members stay uninitialised, so callers
// must test the result before they touch them.
bool GetFlagAccess(CEngine_ScriptExecutionData& kData, SFlagAccess& kAccess)
{
    CScript_Int* lpFlag = GetScriptObject<CScript_Int>(kData, 1);
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, 0);
    if (!RecordOf(kData) || !lpFlag || !lpEntity || !lpEntity->GetEntity())
        return false;
    CKyr_Entity* lpOwner = OwnerOf(*lpEntity);
    // The cast lets one comparison cover both ends of the range: -1 becomes the largest unsigned
    // long and fails the test against 7, just as 7 itself does.
    const unsigned long dwChoice = static_cast<unsigned long>(lpFlag->GetInt());
    if (!lpOwner || dwChoice >= kNumFlagChoices)
        return false;
    // The bit comes from the table, not from shifting by the choice: choice 2 selects
    // Flag_NoCastShadows whatever value that constant has.
    kAccess.lpWord = &lpOwner->dwFlags;
    kAccess.dwBit = kFlagChoices[dwChoice].dwBit;
    return true;
}

// Setting a bit that is already set changes nothing and still continues at "Succeeded"; "Failed"
// means that the flag word could not be reached.
int Entity_ActivateFlag(CEngine_ScriptExecutionData& kData)
{
    SFlagAccess k;
    if (!GetFlagAccess(kData, k))
        return Second;
    *k.lpWord |= k.dwBit;
    return First;
}

// The inverted mask clears the chosen bit alone and keeps the other flags of the word. Clearing a
// bit that is already clear also counts as "Succeeded".
int Entity_DeActivateFlag(CEngine_ScriptExecutionData& kData)
{
    SFlagAccess k;
    if (!GetFlagAccess(kData, k))
        return Second;
    *k.lpWord &= ~k.dwBit;
    return First;
}

int Entity_IsFlagActive(CEngine_ScriptExecutionData& kData)
{
    SFlagAccess k;
    // The && guards the read: the word is looked at only after access was granted. "FALSE" thus
    // covers both a clear flag and an entity, owner or choice that is missing.
    return GetFlagAccess(kData, k) && (*k.lpWord & k.dwBit) ? First : Second;
}

// "TRUE" whatever the new state.
int Entity_ToggleFlag(CEngine_ScriptExecutionData& kData)
{
    SFlagAccess k;
    // The second output stands for missing access, not for a flag that was switched off. A script
    // that needs the new state has to ask Entity_IsFlagActive afterwards.
    if (!GetFlagAccess(kData, k))
        return Second;
    *k.lpWord ^= k.dwBit;
    return First;
}

int Entity_Activate(CEngine_ScriptExecutionData& kData)
{
    if (EntityNode* lpNode = EntityNodeOf(kData, 0))
        lpNode->Activate();
    return First;
}

int Entity_Deactivate(CEngine_ScriptExecutionData& kData)
{
    if (EntityNode* lpNode = EntityNodeOf(kData, 0))
        lpNode->Deactivate();
    return First;
}

int Entity_IsActive(CEngine_ScriptExecutionData& kData)
{
    EntityNode* lpNode = EntityNodeOf(kData, 0);
    // Only an answer of exactly 1 counts as active; a missing entity continues at "False" like an
    // inactive one.
    return lpNode && lpNode->IsActive() == 1 ? First : Second;
}

int Entity_ActivateManual(CEngine_ScriptExecutionData& kData)
{
    // Takes the script object rather than its engine node, because ActivateManual is a method of
    // the object and also wants the world.
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, 0);
    if (lpEntity && RecordOf(kData))
        lpEntity->ActivateManual(WorldOf(kData));
    return First;
}

// The level may refuse the name; the refresh runs all the same.
int Entity_ActivateNamedEntity(CEngine_ScriptExecutionData& kData)
{
    const wchar_t* lpName = NameOf(kData, 0);
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpName || !lpWorld)
        return First;
    // The name is looked up by the level, so this node needs no Entity input and reaches entities
    // the script holds no object for.
    lpWorld->GetLevel()->ActivateNamedEntity(lpName, 1);
    RefreshWorld(lpWorld);
    return First;
}

// Sets the entity's state both ways: a match activates it, a mismatch deactivates it. With Index 0
// and Value 3 the entity is activated when the player's house index at 0 is 3, and switched off
// for any other answer. If an input or the world is missing, it stays as it was.
int Entity_ActivateIfPlayerHouseIsEqualTo(CEngine_ScriptExecutionData& kData)
{
    CScript_Int* lpIndex = GetScriptObject<CScript_Int>(kData, 0);
    CScript_Int* lpValue = GetScriptObject<CScript_Int>(kData, 1);
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, 2);
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpIndex || !lpValue || !lpEntity || !lpWorld)
        return First;
    const unsigned long dwHouse =
        lpWorld->GetPlayerData()->GetPlayerHouseIndex(static_cast<unsigned long>(lpIndex->GetInt()));
    // Both sides are compared as unsigned long, so a Value of -1 matches an answer with all bits
    // set.
    if (dwHouse == static_cast<unsigned long>(lpValue->GetInt()))
        lpEntity->ActivateManual(lpWorld);
    else if (lpEntity->GetEntity())
        lpEntity->GetEntity()->Deactivate();
    return First;
}

// Shared by Entity_SetMarker and Entity_RemoveMarker. Both keep their declared inputs, but those
// are not read and the flow simply goes on.
int Entity_NoEffect(CEngine_ScriptExecutionData&) { return First; }

// Runs the handler in the script of the notified entity, not in the script this node belongs to.
// The event index is asked from the world. An entity without script data is passed over, and the
// node continues at "Out" either way.
int Entity_Notify(CEngine_ScriptExecutionData& kData)
{
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, 0);
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpEntity || !lpWorld || !lpEntity->GetEntity() || !lpEntity->GetKyrEntity())
        return First;
    CEngine_ScriptData* lpScript = lpEntity->GetKyrEntity()->GetScriptData();
    CEngine_ScriptSystem* lpSystem = lpWorld->GetScriptSystem();
    if (lpScript && lpSystem)
        lpSystem->ExecuteFunction(*lpScript, lpWorld->GetScriptEvent(CKyr_World::ScriptEvent_EntityNotify), 0);
    return First;
}

// The name of the part that Entity_Destroy breaks off.
const wchar_t kDetachPart[] = L"detach";

// 1 when a descendant of the entity carries the part's name (what the
// level's detach would unlink).
bool HasDetachPart(EntityNode* lpNode)
{
    // Starts at the first child and follows the sibling links, so the entity itself is not asked.
    // The first child that answers ends the search; an entity without children gives false.
    for (EntityNode* lpChild = lpNode->lpEntities; lpChild; lpChild = lpChild->lpNext)
        if (lpChild->GetEntityComponentByName(kDetachPart))
            return true;
    return false;
}

// The broken-off part lives 10.1 s; with physics it falls as a sphere of
// 0.6 m about its origin, without a start velocity.
void ReleasePart(CKyr_World* lpWorld, CKyr_DynamicEntity* lpPart)
{
    // The time is set before the early returns below, so a part without physics or without a root
    // entity still gets its limited life.
    lpPart->SetTime(10.1f);
    CPhysics_System* lpPhysics = lpWorld->GetPhysicsSystem();
    EntityNode* lpRoot = lpPart->GetEntity();
    if (!lpPhysics || !lpRoot)
        return;
    const CMath_VectorSpace& vs = lpRoot->vsLocal;
    // AddActor receives the part's handle together with the position and axes of its root. The
    // handle is tested afterwards because the calls below go through it.
    lpPhysics->AddActor(lpPart->GetActor(), vs.kPosition, vs.kRight, vs.kUp, vs.kFront);
    if (!lpPart->GetActor().IsValid())
        return;
    // The shape is added before Create is called, so the body is created with its sphere already
    // in place.
    lpPart->GetActor()->AddSphere(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.6f);
    lpPart->GetActor()->Create(0);
}

// Works in two stages: the "detach" part, if there is one, becomes a dynamic entity of its own,
// then the level handles the entity that remains.
int Entity_Destroy(CEngine_ScriptExecutionData& kData)
{
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, 0);
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpEntity || !lpWorld || !lpEntity->GetEntity() || !lpEntity->GetKyrEntity())
        return First;
    EntityNode* lpNode = lpEntity->GetEntity();
    CKyr_Level* lpLevel = lpWorld->GetLevel();
    // The level makes an empty piece for a name it does not find: ask only
    // when the part is there.
    if (HasDetachPart(lpNode))
        if (CKyr_DynamicEntity* lpPart =
                lpLevel->AddDynamicEntityFromDetachedEntity(lpNode, kDetachPart, CKyr_DynamicEntity::NoID, 1))
            ReleasePart(lpWorld, lpPart);
    // Runs whether or not a part was broken off, so an entity without a "detach" part goes through
    // the same step and the world is refreshed in both cases.
    lpLevel->ActivateEntity(lpNode, 0, nullptr);
    RefreshWorld(lpWorld);
    return First;
}

// ---------------------------------------------------------------------------
// Components by their node name
// ---------------------------------------------------------------------------
template <class T> T* ComponentOf(CEngine_ScriptExecutionData& kData, T* (CEM_Entity::*lpFind)(const wchar_t*))
{
    // Fixes the layout for all component nodes: input 0 is the entity, input 1 the component's
    // name. A further input therefore starts at 2. The result is null when either is missing or
    // when the finder finds nothing, so callers need a single test.
    EntityNode* lpNode = EntityNodeOf(kData, 0);
    const wchar_t* lpName = NameOf(kData, 1);
    return lpNode && lpName ? (lpNode->*lpFind)(lpName) : nullptr;
}

typedef TNode<CEngine_EntityManager::CEM_Entity_Effect> EffectNode;
typedef TNode<CEngine_EntityManager::CEM_Entity_Light> LightNode;
typedef TNode<CEngine_EntityManager::CEM_Entity_Mesh> MeshNode;
typedef TNode<CEngine_EntityManager::CEM_Entity_Physics> PhysicsNode;

// The finder passed in decides the component type, since T is deduced from its return type. A new
// kind of component needs only a typedef and one line like these.
EffectNode* EffectOf(CEngine_ScriptExecutionData& k) { return ComponentOf(k, &CEM_Entity::GetEffectComponentByName); }
LightNode* LightOf(CEngine_ScriptExecutionData& k) { return ComponentOf(k, &CEM_Entity::GetLightComponentByName); }
MeshNode* MeshOf(CEngine_ScriptExecutionData& k) { return ComponentOf(k, &CEM_Entity::GetMeshComponentByName); }

PhysicsHandle* ActorOf(CEngine_ScriptExecutionData& k)
{
    PhysicsNode* lpPhysics = ComponentOf(k, &CEM_Entity::GetPhysicsComponentByName);
    // A component can exist while its actor handle is not valid, so both are tested before callers
    // use -> on the handle. The pointer refers to the handle inside the component, not to a copy.
    return lpPhysics && lpPhysics->hActor.IsValid() ? &lpPhysics->hActor : nullptr;
}

int EntityEffect_Activate(CEngine_ScriptExecutionData& kData)
{
    if (EffectNode* lpEffect = EffectOf(kData))
        lpEffect->Activate();
    return First;
}

int EntityEffect_Deactivate(CEngine_ScriptExecutionData& kData)
{
    if (EffectNode* lpEffect = EffectOf(kData))
        lpEffect->Deactivate();
    return First;
}

int EntityEffect_IsActive(CEngine_ScriptExecutionData& kData)
{
    EffectNode* lpEffect = EffectOf(kData);
    // A component that was not found continues at "False", the same as one that is switched off.
    return lpEffect && lpEffect->IsActive() == 1 ? First : Second;
}

int EntityLight_Activate(CEngine_ScriptExecutionData& kData)
{
    if (LightNode* lpLight = LightOf(kData))
        lpLight->Activate();
    return First;
}

int EntityLight_Deactivate(CEngine_ScriptExecutionData& kData)
{
    if (LightNode* lpLight = LightOf(kData))
        lpLight->Deactivate();
    return First;
}

int EntityLight_SetRadius(CEngine_ScriptExecutionData& kData)
{
    if (LightNode* lpLight = LightOf(kData))
        lpLight->fRadius = GetParameter_Float(kData, 2, 0.01f);
    return First;
}

int EntityLight_SetType(CEngine_ScriptExecutionData& kData)
{
    if (LightNode* lpLight = LightOf(kData))
        lpLight->wPatch = static_cast<WORD>(GetParameter_Int(kData, 2, 0) & 0xFFFF);
    return First;
}

int EntityModel_SetMaterialSet(CEngine_ScriptExecutionData& kData)
{
    MeshNode* lpMesh = MeshOf(kData);
    // There is no fallback value here: without an Int object the mesh keeps its current material
    // set.
    CScript_Int* lpIndex = GetScriptObject<CScript_Int>(kData, 2);
    if (lpMesh && lpIndex)
        lpMesh->SetMaterialSet(static_cast<DWORD>(lpIndex->GetInt()));
    return First;
}

int EntityModel_GetMaterialSet(CEngine_ScriptExecutionData& kData)
{
    MeshNode* lpMesh = MeshOf(kData);
    // The third input serves as the result: the index is written into the Int object the script
    // connected. If the mesh is not found, that object keeps its old value, and as the node has
    // only "Out" the script cannot tell the difference.
    CScript_Int* lpIndex = GetScriptObject<CScript_Int>(kData, 2);
    if (lpMesh && lpIndex)
        lpIndex->Set(static_cast<int>(lpMesh->dwMaterialSet));
    return First;
}

int EntityPhysics_Activate(CEngine_ScriptExecutionData& kData)
{
    if (PhysicsHandle* lpActor = ActorOf(kData))
        (*lpActor)->Enable();
    return First;
}

int EntityPhysics_Deactivate(CEngine_ScriptExecutionData& kData)
{
    if (PhysicsHandle* lpActor = ActorOf(kData))
        (*lpActor)->Disable();
    return First;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
enum EInputs
{
    In_Entity,        // "Entity - Entity"
    In_EntityName,    // "EntityName - ObjectName"
    In_House,         // "Index - Int", "Value - Int", "Entity - Entity"
    In_Marker,        // "Entity - Entity", "Type - Int"
    In_Flag,          // "Entity - Entity", "Flag - Int" with the choices
    In_Component,     // "Entity - Entity", "ObjectName - ObjectName"
    In_ComponentPlus, // the component's inputs and one more
};

// lpFirst and lpSecond belong together: set both or neither, because RegisterGroup tests only the
// first. A handler that can return Second needs both names.
struct SEntityNode
{
    const wchar_t* lpName;
    PFN_ScriptFunction lpFunction;
    const wchar_t* lpFirst; // the flow outputs; null for "Out" alone
    const wchar_t* lpSecond;
    EInputs eInputs;
    const wchar_t* lpExtra; // In_ComponentPlus: "Label - Type" of the third input
    const wchar_t* lpExtraType;
};

// For a new row, choose the input set whose order matches the positions its handler reads.
// In_House, for example, gives Index, Value and Entity at 0, 1 and 2, as
// Entity_ActivateIfPlayerHouseIsEqualTo expects.
const SEntityNode kEntityNodes[] = {
    {L"Entity_Activate", Entity_Activate, nullptr, nullptr, In_Entity, nullptr, nullptr},
    {L"Entity_ActivateManual", Entity_ActivateManual, nullptr, nullptr, In_Entity, nullptr, nullptr},
    {L"Entity_ActivateNamedEntity", Entity_ActivateNamedEntity, nullptr, nullptr, In_EntityName, nullptr, nullptr},
    {L"Entity_ActivateIfPlayerHouseIsEqualTo", Entity_ActivateIfPlayerHouseIsEqualTo, nullptr, nullptr, In_House,
     nullptr, nullptr},
    {L"Entity_Deactivate", Entity_Deactivate, nullptr, nullptr, In_Entity, nullptr, nullptr},
    {L"Entity_IsActive", Entity_IsActive, L"True", L"False", In_Entity, nullptr, nullptr},
    {L"Entity_SetMarker", Entity_NoEffect, nullptr, nullptr, In_Marker, nullptr, nullptr},
    {L"Entity_RemoveMarker", Entity_NoEffect, nullptr, nullptr, In_Entity, nullptr, nullptr},
    {L"Entity_ActivateFlag", Entity_ActivateFlag, L"Succeeded", L"Failed", In_Flag, nullptr, nullptr},
    {L"Entity_DeActivateFlag", Entity_DeActivateFlag, L"Succeeded", L"Failed", In_Flag, nullptr, nullptr},
    {L"Entity_IsFlagActive", Entity_IsFlagActive, L"TRUE", L"FALSE", In_Flag, nullptr, nullptr},
    {L"Entity_ToggleFlag", Entity_ToggleFlag, L"TRUE", L"FALSE", In_Flag, nullptr, nullptr},
    {L"Entity_Notify", Entity_Notify, nullptr, nullptr, In_Entity, nullptr, nullptr},
    {L"Entity_Destroy", Entity_Destroy, nullptr, nullptr, In_Entity, nullptr, nullptr},
};

const SEntityNode kEffectNodes[] = {
    {L"EntityEffect_Activate", EntityEffect_Activate, nullptr, nullptr, In_Component, nullptr, nullptr},
    {L"EntityEffect_Deactivate", EntityEffect_Deactivate, nullptr, nullptr, In_Component, nullptr, nullptr},
    {L"EntityEffect_IsActive", EntityEffect_IsActive, L"True", L"False", In_Component, nullptr, nullptr},
};

// The radius and type rows use In_ComponentPlus because their handlers read a value at position 2;
// the extra label and type become that third input.
const SEntityNode kLightNodes[] = {
    {L"EntityLight_Activate", EntityLight_Activate, nullptr, nullptr, In_Component, nullptr, nullptr},
    {L"EntityLight_Deactivate", EntityLight_Deactivate, nullptr, nullptr, In_Component, nullptr, nullptr},
    {L"EntityLight_SetRadius", EntityLight_SetRadius, nullptr, nullptr, In_ComponentPlus, L"Radius", L"Float"},
    {L"EntityLight_SetType", EntityLight_SetType, nullptr, nullptr, In_ComponentPlus, L"Type", L"Int"},
};

const SEntityNode kPhysicsNodes[] = {
    {L"EntityPhysics_Activate", EntityPhysics_Activate, nullptr, nullptr, In_Component, nullptr, nullptr},
    {L"EntityPhysics_Deactivate", EntityPhysics_Deactivate, nullptr, nullptr, In_Component, nullptr, nullptr},
};

// Both rows declare the same Int, but the first handler reads it and the second writes it.
const SEntityNode kModelNodes[] = {
    {L"EntityModel_SetMaterialSet", EntityModel_SetMaterialSet, nullptr, nullptr, In_ComponentPlus, L"MaterialIndex",
     L"Int"},
    {L"EntityModel_GetMaterialSet", EntityModel_GetMaterialSet, nullptr, nullptr, In_ComponentPlus, L"MaterialIndex",
     L"Int"},
};

// The order of the Input calls gives the positions that the handlers pass to GetScriptObject,
// NameOf and EntityNodeOf. Swapping two calls here would make a handler look for the wrong type at
// a position.
void AddInputs(CKyr_NodeDeclaration& k, const SEntityNode& kNode)
{
    switch (kNode.eInputs)
    {
        case In_Entity: k.Input(L"Entity", L"Entity"); break;
        case In_EntityName: k.Input(L"EntityName", L"ObjectName"); break;
        case In_House: k.Input(L"Index", L"Int").Input(L"Value", L"Int").Input(L"Entity", L"Entity"); break;
        case In_Marker: k.Input(L"Entity", L"Entity").Input(L"Type", L"Int"); break;
        case In_Flag:
            k.Input(L"Entity", L"Entity").Input(L"Flag", L"Int");
            // The choices directly follow the Flag input they belong to. Running over the same
            // table that GetFlagAccess indexes keeps label and bit in step.
            for (const SFlagChoice& kChoice : kFlagChoices)
                k.Enum(kChoice.lpLabel);
            break;
        case In_Component:
        // Both cases share the entity and the name; only the second appends the row's own input,
        // which lands at position 2.
        case In_ComponentPlus:
            k.Input(L"Entity", L"Entity").Input(L"ObjectName", L"ObjectName");
            if (kNode.eInputs == In_ComponentPlus)
                k.Input(kNode.lpExtra, kNode.lpExtraType);
            break;
    }
}

// N is deduced from the table, so adding a row needs no count to be changed, and tables of
// different length share this code.
template <size_t N> Result RegisterGroup(const SEntityNode (&kNodes)[N], const wchar_t* lpFolder,
                                         CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor, int bRegister)
{
    for (const SEntityNode& kNode : kNodes)
    {
        // Each row gets a fresh declaration, so outputs and inputs of one node do not carry over
        // to the next.
        CKyr_NodeDeclaration k(kNode.lpName, lpFolder);
        // The outputs are declared in the order of First and Second; this is what ties the
        // handlers' return values to the names.
        if (kNode.lpFirst)
            k.FlowOut(kNode.lpFirst).FlowOut(kNode.lpSecond);
        else
            k.FlowOut(L"Out");
        AddInputs(k, kNode);
        k.Register(kSystem, lpEditor, kNode.lpFunction, bRegister);
    }
    return Res_Ok;
}
} // namespace

// Like the four functions after it, pairs one table with its palette folder. Nodes are registered
// in table order.
Result RegisterScriptSystemObjects_EntityFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                   int bRegister)
{
    return RegisterGroup(kEntityNodes, L"Functions/Objects/Advanced/Entity", kSystem, lpEditor, bRegister);
}

Result RegisterScriptSystemObjects_EntityEffectFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                         int bRegister)
{
    return RegisterGroup(kEffectNodes, L"Functions/Objects/Advanced/EntityEffect", kSystem, lpEditor, bRegister);
}

Result RegisterScriptSystemObjects_EntityLightFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                        int bRegister)
{
    return RegisterGroup(kLightNodes, L"Functions/Objects/Advanced/EntityLight", kSystem, lpEditor, bRegister);
}

Result RegisterScriptSystemObjects_EntityPhysicsFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                          int bRegister)
{
    return RegisterGroup(kPhysicsNodes, L"Functions/Objects/Advanced/EntityPhysics", kSystem, lpEditor, bRegister);
}

Result RegisterScriptSystemObjects_EntityModelFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                        int bRegister)
{
    return RegisterGroup(kModelNodes, L"Functions/Objects/Advanced/EntityModel", kSystem, lpEditor, bRegister);
}
