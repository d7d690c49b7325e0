// The decal node (palette "Functions/Game/Decals"): Decals_SpawnFromEntity
// scatters short-lived copies of an entity file around a level entity, for
// debris and splashes, and with physics throws them outwards. Each copy
// starts from the entity's own vector space raised by (0, 1, 0) plus a
// random vector, so the offsets do not add up; it lives 1.5 s. A negative
// count adds nothing.
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "core_math_tables.h"
#include "core_templates_graph.h"
#include "ulmex_physics_system.h"

#include <cmath>

using namespace kyrnodes;

namespace
{
const float kDecalLife = 1.5f;
const float kDecalRadius = 0.1f;
const float kTwoPi = 6.28318530718f;

// A sphere at the decal's place, launched at 1.0 upwards and Range
// sideways in a random direction (a drawn first, then b).
void Launch(CPhysics_System& kPhysics, CKyr_DynamicEntity& kDecal, const CMath_Vector3& vAt, float fRange)
{
    PhysicsHandle& hActor = kDecal.GetActor();
    kPhysics.AddActor(hActor, vAt);
    if (!hActor.IsValid())
        return;
    hActor->AddSphere(CMath_Vector3(0.0f, 0.0f, 0.0f), kDecalRadius);
    hActor->Create(0);
    const float a = Math_GetRand();
    const float b = Math_GetRand();
    const float s = fRange + a * 0.001f;
    hActor->SetLinearVelocity(CMath_Vector3(std::sin(kTwoPi * b) * s, 1.0f, std::cos(kTwoPi * b) * s));
}

int Decals_SpawnFromEntity(CEngine_ScriptExecutionData& kData)
{
    CScript_Entity::EntityNode* lpNode = EntityNodeOf(kData, 0);
    const wchar_t* lpFile = NameOf(kData, 1);
    CScript_Int* lpCount = GetScriptObject<CScript_Int>(kData, 2);
    CScript_Float* lpRange = GetScriptObject<CScript_Float>(kData, 3);
    CScript_Bool* lpPhysics = GetScriptObject<CScript_Bool>(kData, 4);
    CKyr_World* lpWorld = WorldOf(kData);
    if (!lpNode || !lpFile || !lpCount || !lpRange || !lpPhysics || !lpWorld || lpCount->GetInt() < 0)
        return Out;
    // A file that does not load leaves the graph empty.
    TGraph<CSys_DataNode> kGraph;
    kGraph.LoadFromFile(lpFile, nullptr);
    CKyr_Level* lpLevel = lpWorld->GetLevel();
    CPhysics_System* lpSystem = lpPhysics->Get() == 1 ? lpWorld->GetPhysicsSystem() : nullptr;
    for (int i = 0; i < lpCount->GetInt(); ++i)
    {
        CMath_VectorSpace vs = *lpNode->GetVectorSpace();
        vs.kPosition = vs.kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f) + Math_GetRandVector();
        CKyr_DynamicEntity* lpDecal = lpLevel->AddDynamicEntity(kGraph, CKyr_DynamicEntity::NoID, vs, 1);
        if (!lpDecal)
            continue;
        lpDecal->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
        lpDecal->SetCreationDelay(0.0f);
        lpDecal->SetTime(kDecalLife);
        if (lpSystem)
            Launch(*lpSystem, *lpDecal, vs.kPosition, lpRange->GetFloat());
    }
    return Out;
}
} // namespace

Result RegisterScriptSystemObjects_DecalsFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                   int bRegister)
{
    CKyr_NodeDeclaration k(L"Decals_SpawnFromEntity", L"Functions/Game/Decals");
    k.FlowOut(L"Out").Input(L"Entity", L"Entity").Input(L"Decals Entity", L"ObjectName").File(L"entities entity");
    k.Input(L"Num Decals", L"Int").Input(L"Range", L"Float").Input(L"Physics", L"Bool");
    return k.Register(kSystem, lpEditor, Decals_SpawnFromEntity, bRegister);
}
