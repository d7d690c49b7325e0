// The creature-emitter nodes on the sample level's world: the two
// "twin_emitter" emitters spawn a spider each, the named creature is
// regrouped, killed and deleted, a creature is spawned at an entity, and the
// fallbacks (no live creature, no input, no world, a file that does not
// load); then emitters.script. Every test deactivates the creatures it made.
#include "ulmex_kyr_scripting_test_gamenodes.h"
#include "ulmex_kyr_scripting_test_sweep.h"

#include "ulmex_kyr_database_creaturedata.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kyrscripttest;

namespace
{
const wchar_t kSpider[] = L"gamedata\\kyr\\creatures\\level_a\\monsters\\spiders\\black_widow\\young_a.creature";

class ScriptEmitterNodes : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        CKyr_Level* lpLevel = W().Level();
        for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
            kBefore.insert(lpLevel->GetDynamicEntityByIndex(i)->GetID());
    }
    void TearDown() override
    {
        // The creatures the test made leave the level on its next tick.
        CKyr_Level* lpLevel = W().Level();
        for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* lpEntity = lpLevel->GetDynamicEntityByIndex(i);
            if (!kBefore.count(lpEntity->GetID()) && lpEntity->GetCreatureData())
                lpEntity->Deactivate();
        }
        W().Step(0.05f);
        ScriptWorldTest::TearDown();
    }
    unsigned long Spiders() { return W().World()->GetNumActiveCreaturesByName(kSpider); }
    CKyr_DynamicEntity* Twin()
    {
        CKyr_DynamicEntity* lpTwin = nullptr;
        W().World()->GetNamedCreature(L"twin_emitter", &lpTwin);
        return lpTwin;
    }
    static SInput Name(const wchar_t* lpName) { return SInput::Of(L"ObjectName", lpName); }

    std::set<unsigned long long> kBefore;
};

TEST_F(ScriptEmitterNodes, TwinsSpawnAndTheNamedCreatureObeys)
{
    const unsigned long dwBefore = Spiders();
    // Without a live twin the named-creature nodes answer "False".
    ASSERT_EQ(Twin(), nullptr);
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_KillNamedCreature", {Name(L"twin_emitter")}), 1);
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_DeleteNamedCreature", {Name(L"twin_emitter")}), 1);

    EXPECT_EQ(W().RunNode(L"CreatureEmitter_SpawnCreature", {Name(L"twin_emitter")}), 0);
    EXPECT_EQ(Spiders(), dwBefore + 2);
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_DoesCreatureExist", {Name(kSpider)}), 0);
    CKyr_DynamicEntity* lpTwin = Twin();
    ASSERT_TRUE(lpTwin && lpTwin->GetCreatureData());

    EXPECT_EQ(W().RunNode(L"CreatureEmitter_SetNamedCreatureAI", {Name(L"twin_emitter"), SInput::Of(L"Int", L"3")}), 0);
    EXPECT_EQ(lpTwin->GetAIGroup(), 3);
    // SetAI needs its Int.
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_SetNamedCreatureAI", {Name(L"twin_emitter"), SInput::None()}), 1);
    EXPECT_EQ(lpTwin->GetAIGroup(), 3);

    EXPECT_EQ(W().RunNode(L"CreatureEmitter_KillNamedCreature", {Name(L"twin_emitter")}), 0);
    EXPECT_EQ(lpTwin->GetCreatureData()->GetHealth(), 0);
    EXPECT_EQ(lpTwin->GetAnimationState(), 2u);
    EXPECT_EQ(lpTwin->GetAnimationStateParam(), 0u);

    EXPECT_EQ(W().RunNode(L"CreatureEmitter_DeleteNamedCreature", {Name(L"twin_emitter")}), 0);
    EXPECT_EQ(lpTwin->IsActive(), 0);
    EXPECT_EQ(Spiders(), dwBefore + 1);
}

TEST_F(ScriptEmitterNodes, Fallbacks)
{
    // DoesCreatureExist: "True" without a world, "False" without its input.
    CNodeRun kNoWorld;
    EXPECT_EQ(kNoWorld.Run(L"CreatureEmitter_DoesCreatureExist", {Name(kSpider)}), 0);
    CNodeRun kNoRecord(Record_None);
    EXPECT_EQ(kNoRecord.Run(L"CreatureEmitter_DoesCreatureExist", {Name(kSpider)}), 0);
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_DoesCreatureExist", {SInput::None()}), 1);
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_DoesCreatureExist", {SInput::Of(L"Int", L"4")}), 1);
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_DoesCreatureExist", {Name(L"gamedata\\kyr\\creatures\\none.creature")}), 1);
    // The named-creature nodes: "False" for a missing input, an unknown
    // name, no world.
    for (const wchar_t* lpNode : {L"CreatureEmitter_KillNamedCreature", L"CreatureEmitter_DeleteNamedCreature"})
    {
        EXPECT_EQ(W().RunNode(lpNode, {SInput::None()}), 1);
        EXPECT_EQ(W().RunNode(lpNode, {Name(L"nobody's emitter")}), 1);
        EXPECT_EQ(kNoWorld.Run(lpNode, {Name(L"twin_emitter")}), 1);
    }
    // A creature file the manager cannot load spawns nothing.
    const unsigned long dwEntities = W().Level()->GetNumDynamicEntities();
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_SpawnFromEntity",
                          {SInput::Of(L"Entity", L"lamp_01"), Name(L"gamedata\\kyr\\creatures\\none.creature"),
                           SInput::Of(L"Int", L"2")}),
              0);
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_SpawnFromEntity",
                          {SInput::Of(L"Entity", L"nobody_here"), Name(kSpider), SInput::Of(L"Int", L"2")}),
              0);
    EXPECT_EQ(W().Level()->GetNumDynamicEntities(), dwEntities);
}

TEST_F(ScriptEmitterNodes, SpawnAtAnEntity)
{
    SLevelEntity kLamp = LevelEntity(L"lamp_01");
    ASSERT_TRUE(kLamp.lpNode);
    const unsigned long dwBefore = Spiders();
    EXPECT_EQ(W().RunNode(L"CreatureEmitter_SpawnFromEntity",
                          {SInput::Of(L"Entity", L"lamp_01"), Name(kSpider), SInput::Of(L"Int", L"5")}),
              0);
    ASSERT_EQ(Spiders(), dwBefore + 1);
    CKyr_Level* lpLevel = W().Level();
    CKyr_DynamicEntity* lpNew = nullptr;
    for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
        if (!kBefore.count(lpLevel->GetDynamicEntityByIndex(i)->GetID()))
            lpNew = lpLevel->GetDynamicEntityByIndex(i);
    ASSERT_TRUE(lpNew);
    EXPECT_EQ(lpNew->GetAIGroup(), 5);
    const CMath_Vector3 vLamp = kLamp.lpNode->GetVectorSpace()->kPosition;
    EXPECT_NEAR(lpNew->vsPlacement.kPosition.x, vLamp.x, 1e-3f);
    EXPECT_NEAR(lpNew->vsPlacement.kPosition.z, vLamp.z, 1e-3f);
}

TEST_F(ScriptEmitterNodes, SampleScriptAndSweep)
{
    const bool bAlive = Spiders() > 0;
    // emitters.script: the name, the file, Int 3, the lamp, then the counters.
    std::unique_ptr<CSampleScript> lpScript = RunSample(
        L"scripts\\kyr\\tests\\emitters.script", [](CEngine_ScriptData* d) { return Sum(Counters(d, 15, 1)) > 0; });
    ASSERT_TRUE(lpScript->Data());
    const std::vector<int> kExpected = {bAlive ? 1 : 0, bAlive ? 0 : 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    EXPECT_EQ(Counters(lpScript->Data(), 4, 12), kExpected);

    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    SweepNodes(*lpRun, GroupNodes(RegisterScriptSystemObjects_CreatureEmitterFunctions), 7904, 12);
}
} // namespace
