// The entity nodes on the sample level's world: the flag nodes' table (the
// seven choices and their bits, refusals, the labels' outputs), activation
// (by object, by name, by the player-house value), "Entity Notify" reaching
// the lamp's script, Entity_Destroy breaking the crate's lid off, the
// component nodes on the lamp (entity_flags.script and components.script
// and single nodes), and names no component has.
#include "ulmex_kyr_scripting_test_gamenodes.h"
#include "ulmex_kyr_scripting_test_sweep.h"

#include "ulmex_entitymanager_entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
class ScriptEntityNodes : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        kLamp = LevelEntity(L"lamp_01");
        ASSERT_TRUE(kLamp.lpNode && kLamp.lpInstance) << "the sample level has no lamp_01";
        dwFlags = kLamp.lpInstance->dwFlags;
    }
    void TearDown() override
    {
        kLamp.lpInstance->dwFlags = dwFlags;
        kLamp.lpNode->Activate();
        ScriptWorldTest::TearDown();
    }
    int Run(const wchar_t* lpNode, const std::vector<SInput>& kInputs) { return W().RunNode(lpNode, kInputs); }
    static SInput Lamp() { return SInput::Of(L"Entity", L"lamp_01"); }
    static SInput Name(const wchar_t* lpName) { return SInput::Of(L"ObjectName", lpName); }
    static SInput Int(int i) { return SInput::Of(L"Int", std::to_wstring(i)); }

    SLevelEntity kLamp;
    unsigned long dwFlags = 0;
};

TEST_F(ScriptEntityNodes, FlagTable)
{
    // The flag nodes change the level's record of the lamp (the owner of
    // its tree).
    const struct
    {
        const wchar_t* lpNode;
        int iFlag;
        unsigned long dwBefore;
        int iOutput;
        unsigned long dwAfter;
    } kCases[] = {
        {L"Entity_ToggleFlag", 2, 0x80, 0, 0x0},        // cleared, still "TRUE"
        {L"Entity_ToggleFlag", 2, 0x0, 0, 0x80},        // set, "TRUE"
        {L"Entity_DeActivateFlag", 2, 0x0, 0, 0x0},     // a clear bit: "Succeeded"
        {L"Entity_DeActivateFlag", 6, 0xC00, 0, 0x400}, // choice 6 is 0x800
        {L"Entity_ActivateFlag", 5, 0x0, 0, 0x4000},    // "Editor Helper"
        {L"Entity_ActivateFlag", 7, 0x0, 1, 0x0},       // refused: "Failed"
        {L"Entity_ActivateFlag", -1, 0x0, 1, 0x0},      // refused
        {L"Entity_IsFlagActive", 7, 0x4FC1, 1, 0x4FC1}, // "FALSE"
        {L"Entity_IsFlagActive", 4, 0x400, 0, 0x400},   // "TRUE"
        {L"Entity_IsFlagActive", 4, 0x800, 1, 0x800},   // "FALSE"
        {L"Entity_ToggleFlag", 9, 0x1, 1, 0x1},         // refused: "FALSE"
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(std::string(c.lpNode, c.lpNode + wcslen(c.lpNode)) + " " + std::to_string(c.iFlag));
        kLamp.lpInstance->dwFlags = c.dwBefore;
        EXPECT_EQ(Run(c.lpNode, {Lamp(), Int(c.iFlag)}), c.iOutput);
        EXPECT_EQ(kLamp.lpInstance->dwFlags, c.dwAfter);
    }
    // Each choice selects its bit; 5 is also the bit the world's raycast reads.
    const unsigned long kBits[] = {0x1, 0x40, 0x80, 0x200, 0x400, 0x4000, 0x800};
    for (int i = 0; i < 7; ++i)
    {
        kLamp.lpInstance->dwFlags = 0;
        EXPECT_EQ(Run(L"Entity_ActivateFlag", {Lamp(), Int(i)}), 0);
        EXPECT_EQ(kLamp.lpInstance->dwFlags, kBits[i]) << i;
    }
    EXPECT_EQ(kLamp.lpInstance->IsDoNotRaycastUnlessScripted(), 0);
    kLamp.lpInstance->dwFlags = 0;
    Run(L"Entity_ActivateFlag", {Lamp(), Int(5)});
    EXPECT_EQ(kLamp.lpInstance->IsDoNotRaycastUnlessScripted(), 1);
    // Without flag access: a missing input, an object of no entity, a Float
    // for the Int, no record.
    for (const std::vector<SInput>& kInputs : {std::vector<SInput>{Lamp()},
                                               {SInput::Of(L"Entity", L"nobody_here"), Int(1)},
                                               {Lamp(), SInput::Of(L"Float", L"1")}})
    {
        EXPECT_EQ(Run(L"Entity_ActivateFlag", kInputs), 1);
        EXPECT_EQ(Run(L"Entity_IsFlagActive", kInputs), 1);
    }
    CNodeRun kNoRecord(Record_None);
    EXPECT_EQ(kNoRecord.Run(L"Entity_ToggleFlag", {Lamp(), Int(1)}), 1);
}

TEST_F(ScriptEntityNodes, ActivationAndTheSampleScript)
{
    EXPECT_EQ(Run(L"Entity_IsActive", {Lamp()}), 0);
    EXPECT_EQ(kLamp.lpNode->IsActive(), 1); // the test changes nothing
    EXPECT_EQ(Run(L"Entity_Deactivate", {Lamp()}), 0);
    EXPECT_EQ(Run(L"Entity_IsActive", {Lamp()}), 1);
    EXPECT_EQ(Run(L"Entity_Activate", {Lamp()}), 0);
    EXPECT_EQ(kLamp.lpNode->IsActive(), 1);
    EXPECT_EQ(Run(L"Entity_IsActive", {SInput::Of(L"Entity", L"nobody_here")}), 1);
    // Markers are declared and do nothing.
    EXPECT_EQ(Run(L"Entity_SetMarker", {Lamp(), Int(3)}), 0);
    EXPECT_EQ(Run(L"Entity_RemoveMarker", {Lamp()}), 0);

    // entity_flags.script: the lamp, Ints 2 and 7, then the counters.
    kLamp.lpInstance->dwFlags = 0;
    std::unique_ptr<CSampleScript> lpScript = RunSample(
        L"scripts\\kyr\\tests\\entity_flags.script", [](CEngine_ScriptData* d) { return Sum(Counters(d, 20, 1)) > 0; });
    ASSERT_TRUE(lpScript->Data());
    const std::vector<int> kExpected = {1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 0, 1, 1};
    EXPECT_EQ(Counters(lpScript->Data(), 3, 18), kExpected);
    EXPECT_EQ(kLamp.lpInstance->dwFlags, 0u);
    EXPECT_EQ(kLamp.lpNode->IsActive(), 1);
}

TEST_F(ScriptEntityNodes, ActivationThroughTheWorld)
{
    // Activating through the level switches the entity's effects on (and
    // its physics), then the world refreshes.
    auto* lpEffect = kLamp.lpNode->GetEffectComponentByName(L"fx");
    ASSERT_TRUE(lpEffect);
    lpEffect->Deactivate();
    W().World()->SetLogicFrameUpdate(7);
    EXPECT_EQ(Run(L"Entity_ActivateNamedEntity", {Name(L"lamp_01")}), 0);
    EXPECT_EQ(lpEffect->IsActive(), 1);
    EXPECT_EQ(W().World()->GetLogicFrameUpdate(), 0u);
    // A name no entity has: refused, refreshed all the same.
    W().World()->SetLogicFrameUpdate(7);
    EXPECT_EQ(Run(L"Entity_ActivateNamedEntity", {Name(L"no_such_entity")}), 0);
    EXPECT_EQ(W().World()->GetLogicFrameUpdate(), 0u);

    // The player-house value: slot 200 reads 0xFFFFFFFF, which -1 equals.
    lpEffect->Deactivate();
    EXPECT_EQ(Run(L"Entity_ActivateIfPlayerHouseIsEqualTo", {Int(200), Int(-1), Lamp()}), 0);
    EXPECT_EQ(lpEffect->IsActive(), 1);
    EXPECT_EQ(kLamp.lpNode->IsActive(), 1);
    // Another value switches the entity off.
    const int iHouse = static_cast<int>(W().World()->GetPlayerData()->GetPlayerHouseIndex(3));
    EXPECT_EQ(Run(L"Entity_ActivateIfPlayerHouseIsEqualTo", {Int(3), Int(iHouse + 1), Lamp()}), 0);
    EXPECT_EQ(kLamp.lpNode->IsActive(), 0);
    // A missing input does nothing.
    kLamp.lpNode->Activate();
    EXPECT_EQ(Run(L"Entity_ActivateIfPlayerHouseIsEqualTo", {Int(3), SInput::None(), Lamp()}), 0);
    EXPECT_EQ(kLamp.lpNode->IsActive(), 1);
    lpEffect->Deactivate();
    EXPECT_EQ(Run(L"Entity_ActivateManual", {Lamp()}), 0);
    EXPECT_EQ(lpEffect->IsActive(), 1);
    lpEffect->Deactivate();
}

TEST_F(ScriptEntityNodes, NotifyRunsTheEntitysHandler)
{
    CEngine_ScriptData* lpData = kLamp.lpInstance->GetScriptData();
    ASSERT_TRUE(lpData) << "lamp_01 has no script";
    CScript_Int* lpCount = ObjectAt<CScript_Int>(lpData, 1);
    ASSERT_TRUE(lpCount);
    const int iBefore = lpCount->GetInt();
    // The run's end would clear the system's pending threads: keep it.
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    EXPECT_EQ(lpRun->Run(L"Entity_Notify", {Lamp()}), 0);
    for (int i = 0; i < 200 && lpCount->GetInt() == iBefore; ++i)
        W().Scripts().MoveTime(0.05f);
    EXPECT_EQ(lpCount->GetInt(), iBefore + 1);
    // An entity without a script, and no entity: nothing runs.
    SLevelEntity kChest = LevelEntity(L"chest");
    ASSERT_TRUE(kChest.lpNode && kChest.lpInstance && !kChest.lpInstance->GetScriptData());
    EXPECT_EQ(lpRun->Run(L"Entity_Notify", {SInput::Of(L"Entity", L"chest")}), 0);
    EXPECT_EQ(lpRun->Run(L"Entity_Notify", {SInput::Of(L"Entity", L"nobody_here")}), 0);
    W().Use(World_NotCreated);
    EXPECT_EQ(lpRun->Run(L"Entity_Notify", {Lamp()}), 0);
    W().Scripts().MoveTime(0.05f);
    EXPECT_EQ(lpCount->GetInt(), iBefore + 1);
}

// The live dynamic entities whose root holds a part named "detach".
std::vector<CKyr_DynamicEntity*> BrokenOffParts()
{
    std::vector<CKyr_DynamicEntity*> k;
    CKyr_Level* lpLevel = CScriptTestWorld::Get().Level();
    for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = lpLevel->GetDynamicEntityByIndex(i);
        EntityNode* lpRoot = lpEntity->GetEntity();
        if (lpEntity->IsActive() && lpRoot && lpRoot->lpEntities &&
            std::wstring(lpRoot->lpEntities->GetName()) == L"detach")
            k.push_back(lpEntity);
    }
    return k;
}

TEST_F(ScriptEntityNodes, DestroyBreaksTheLidOff)
{
    CKyr_Level* lpLevel = W().Level();
    // An entity without a "detach" part: nothing breaks off, it is still
    // activated and the world refreshed.
    SLevelEntity kDoor = LevelEntity(L"door_01");
    ASSERT_TRUE(kDoor.lpNode);
    unsigned long dwBefore = lpLevel->GetNumDynamicEntities();
    W().World()->SetLogicFrameUpdate(7);
    EXPECT_EQ(Run(L"Entity_Destroy", {SInput::Of(L"Entity", L"door_01")}), 0);
    EXPECT_EQ(lpLevel->GetNumDynamicEntities(), dwBefore);
    EXPECT_EQ(W().World()->GetLogicFrameUpdate(), 0u);

    // The crate: one timed entity holding the lid; the crate stays, without it.
    SLevelEntity kCrate = LevelEntity(L"crate_01");
    ASSERT_TRUE(kCrate.lpNode && kCrate.lpNode->GetEntityComponentByName(L"detach"));
    ASSERT_TRUE(BrokenOffParts().empty());
    W().World()->SetLogicFrameUpdate(7);
    EXPECT_EQ(Run(L"Entity_Destroy", {SInput::Of(L"Entity", L"crate_01")}), 0);
    std::vector<CKyr_DynamicEntity*> kNew = BrokenOffParts();
    ASSERT_EQ(kNew.size(), 1u);
    CKyr_DynamicEntity* lpLid = kNew[0];
    ASSERT_TRUE(lpLid->GetEntity() && lpLid->GetEntity()->lpEntities);
    EXPECT_STREQ(lpLid->GetEntity()->lpEntities->GetName(), L"detach");
    EXPECT_EQ(lpLid->IsTimed(), 1);
    EXPECT_FLOAT_EQ(lpLid->GetTime(), 10.1f);
    EXPECT_EQ(kCrate.lpNode->GetEntityComponentByName(L"detach"), nullptr);
    EXPECT_EQ(kCrate.lpNode->IsActive(), 1);
    EXPECT_EQ(W().World()->GetLogicFrameUpdate(), 0u);
    if (W().World()->GetPhysicsSystem())
    {
        ASSERT_TRUE(lpLid->GetActor().IsValid());
        CPhysics_Actor* lpActor = lpLid->GetActor();
        ASSERT_EQ(lpActor->GetNumShapes(), 1u);
        EXPECT_EQ(lpActor->GetShapeType(0), static_cast<unsigned long>(CPhysics_Actor::Shape_Sphere));
        EXPECT_FLOAT_EQ(lpActor->GetCapsuleShapeDimensions(0).x, 0.6f);
        EXPECT_EQ(lpActor->IsCreated(), 1);
        EXPECT_EQ(lpActor->IsStatic(), 0);
        NxVec3 v = lpActor->GetNxActor()->getLinearVelocity();
        EXPECT_EQ(v.x * v.x + v.y * v.y + v.z * v.z, 0.0f);
    }
    // Again: the lid is gone, nothing more breaks off.
    dwBefore = lpLevel->GetNumDynamicEntities();
    EXPECT_EQ(Run(L"Entity_Destroy", {SInput::Of(L"Entity", L"crate_01")}), 0);
    EXPECT_EQ(lpLevel->GetNumDynamicEntities(), dwBefore);
    // After its time the lid goes.
    W().Step(10.5f);
    EXPECT_TRUE(BrokenOffParts().empty());
}

TEST_F(ScriptEntityNodes, ComponentsByName)
{
    auto* lpEffect = kLamp.lpNode->GetEffectComponentByName(L"fx");
    auto* lpLight = kLamp.lpNode->GetLightComponentByName(L"lamp");
    auto* lpMesh = kLamp.lpNode->GetMeshComponentByName(L"body");
    auto* lpPhysics = kLamp.lpNode->GetPhysicsComponentByName(L"phys");
    ASSERT_TRUE(lpEffect && lpLight && lpMesh && lpPhysics) << "lamp_01 lacks a named component";

    // components.script: the lamp, five names, Float 6.5, Ints 65537, 0,
    // the read-back, then the counters.
    std::unique_ptr<CSampleScript> lpScript = RunSample(
        L"scripts\\kyr\\tests\\components.script", [](CEngine_ScriptData* d) { return Sum(Counters(d, 22, 2)) > 0; });
    ASSERT_TRUE(lpScript->Data());
    const std::vector<int> kExpected = {1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1};
    EXPECT_EQ(Counters(lpScript->Data(), 10, 14), kExpected);
    EXPECT_EQ(lpEffect->IsActive(), 0);
    EXPECT_FLOAT_EQ(lpLight->fRadius, 6.5f);
    EXPECT_EQ(lpLight->wPatch, 1); // 65537's low 16 bits
    EXPECT_EQ(ObjectAt<CScript_Int>(lpScript->Data(), 9)->GetInt(), static_cast<int>(lpMesh->dwMaterialSet));
    if (lpPhysics->lpPhysicsSystem)
    {
        EXPECT_TRUE(lpPhysics->hActor.IsValid() && lpPhysics->hActor->IsCreated());
    }

    // Single nodes: the radius default, the light off and on, the material
    // set read into the Int, and nothing without the Int.
    EXPECT_EQ(Run(L"EntityLight_SetRadius", {Lamp(), Name(L"lamp")}), 0);
    EXPECT_FLOAT_EQ(lpLight->fRadius, 0.01f);
    Run(L"EntityLight_Deactivate", {Lamp(), Name(L"lamp")});
    EXPECT_EQ(lpLight->IsActive(), 0);
    Run(L"EntityLight_Activate", {Lamp(), Name(L"lamp")});
    EXPECT_EQ(lpLight->IsActive(), 1);
    lpMesh->dwMaterialSet = 5;
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    EXPECT_EQ(lpRun->Run(L"EntityModel_GetMaterialSet", {Lamp(), Name(L"body"), Int(-1)}), 0);
    EXPECT_EQ(lpRun->Input<CScript_Int>(2)->GetInt(), 5);
    EXPECT_EQ(Run(L"EntityModel_SetMaterialSet", {Lamp(), Name(L"body")}), 0);
    EXPECT_EQ(lpMesh->dwMaterialSet, 5u);
    EXPECT_EQ(Run(L"EntityEffect_Activate", {Lamp(), Name(L"fx")}), 0);
    EXPECT_EQ(lpEffect->IsActive(), 1);

    // A name no component has (empty, of another kind, 3,000 characters),
    // or no entity: nothing found, "False" for the test node.
    const std::wstring kLong(3000, L'f');
    for (const SInput& kName : {Name(L""), Name(L"body"), Name(kLong.c_str()), SInput::None()})
    {
        EXPECT_EQ(Run(L"EntityEffect_IsActive", {Lamp(), kName}), 1);
        EXPECT_EQ(Run(L"EntityEffect_Deactivate", {Lamp(), kName}), 0);
    }
    EXPECT_EQ(Run(L"EntityEffect_IsActive", {SInput::Of(L"Entity", L"nobody_here"), Name(L"fx")}), 1);
    EXPECT_EQ(lpEffect->IsActive(), 1);
    Run(L"EntityEffect_Deactivate", {Lamp(), Name(L"fx")});
}

TEST_F(ScriptEntityNodes, Sweep)
{
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    Lines kNodes;
    for (PFN_Group lpGroup :
         {RegisterScriptSystemObjects_EntityEffectFunctions, RegisterScriptSystemObjects_EntityLightFunctions,
          RegisterScriptSystemObjects_EntityPhysicsFunctions, RegisterScriptSystemObjects_EntityModelFunctions})
        for (const std::wstring& k : GroupNodes(lpGroup))
            kNodes.push_back(k);
    // The Entity group on a world would break the crate: sweep it without.
    SweepNodes(*lpRun, kNodes, 7901, 12);
    CNodeRun kNoWorld;
    SweepNodes(kNoWorld, GroupNodes(RegisterScriptSystemObjects_EntityFunctions), 7902, 12);
}
} // namespace
