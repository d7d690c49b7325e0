// The animation nodes on the sample level's world, through animation.script
// (one event per node on the lever's animation: the Animation, the Entity
// "lever_01" and an Entity of no level entity): the lever's pose after
// animation updates, the entity-update counter, pause, stop and play, the
// two play flags, binding, and a record without an animation system. Also
// System_SetState on the live world's script system.
#include "ulmex_kyr_scripting_test_sweep.h"
#include "ulmex_kyr_scripting_test_world.h"

#include "core_animation_system.h"
#include "ulmex_entitymanager_entity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kyrscripttest;

namespace
{
typedef CScript_Entity::EntityNode EntityNode;

const wchar_t* const kAnimationScript = L"scripts\\kyr\\tests\\animation.script";

EntityNode* Named(EntityNode* lpNode, const wchar_t* lpName)
{
    for (; lpNode; lpNode = lpNode->lpNext)
        if (std::wstring(lpNode->GetName()) == lpName)
            return lpNode;
    return nullptr;
}

// The lever animation's channel at a time: what the level's nodes show.
float Channel(CScript_Animation* lpAnimation, const wchar_t* lpGroup, const wchar_t* lpChannel, float fTime)
{
    CEngine_AnimationSet::CAnimation_Handle kHandle;
    float f = -1000.0f;
    CEngine_AnimationSetRef hSet = lpAnimation->GetAnimation();
    if (hSet.IsValid() && hSet->GetHandle(lpGroup, lpChannel, kHandle) == Res_Ok)
        kHandle.GetFloat(f, fTime);
    return f;
}

template <class T> T* ObjectAt(CEngine_ScriptData* lpData, unsigned long i)
{
    void* lpSlot = lpData ? lpData->GetObjectW(i, nullptr) : nullptr;
    if (!lpSlot || static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() != T::dwTypeID)
        return nullptr;
    return ScriptObjectFromSlot<T>(lpSlot);
}

class ScriptAnimationNodes : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        lpScript = W().RunScript(kAnimationScript, nullptr);
        ASSERT_TRUE(lpScript && lpScript->Data());
        lpAnimation = ObjectAt<CScript_Animation>(lpScript->Data(), 0);
        lpLever = ObjectAt<CScript_Entity>(lpScript->Data(), 1);
        ASSERT_TRUE(lpAnimation && lpAnimation->GetAnimation().IsValid());
        ASSERT_TRUE(lpLever && lpLever->GetEntity());
        Scripting_ResetAnimationCounter();
    }
    void TearDown() override
    {
        W().Record().lpAnimationSystem = &W().Animations();
        lpScript.reset();
        ScriptWorldTest::TearDown();
    }

    // The event on the script, and one tick of the scripts.
    void Fire(const wchar_t* lpEvent)
    {
        ASSERT_EQ(lpScript->Fire(lpEvent), Res_Ok);
        W().Scripts().MoveTime(0.05f);
    }
    // n updates of the animation system, dt seconds each.
    void Animate(int n, float dt)
    {
        for (int i = 0; i < n; ++i)
            W().Animations().MoveTime(dt);
    }
    CAnimation_Instance* Instance() { return lpAnimation->GetAnimationInstance(); }
    bool Registered() { return Instance()->GetSystem() == &W().Animations(); }

    std::unique_ptr<CSampleScript> lpScript;
    CScript_Animation* lpAnimation = nullptr;
    CScript_Entity* lpLever = nullptr;
};
} // namespace

TEST_F(ScriptAnimationNodes, PlayOnTheLeverPosesIt)
{
    Fire(L"Entity Clicked");
    ASSERT_TRUE(Registered());
    EXPECT_EQ(Instance()->GetFlags(), static_cast<unsigned long>(Anim_LeaveAtEnd));
    Animate(5, 0.1f);
    EXPECT_NEAR(Instance()->GetAnimationTime(), 0.5f, 1e-4f);
    // The lever's animation moves the arm along x and the knob along y.
    EntityNode* lpArm = Named(lpLever->GetEntity(), L"lever_arm");
    EntityNode* lpKnob = Named(lpLever->GetEntity(), L"lever_knob");
    ASSERT_TRUE(lpArm && lpKnob);
    const float fArm = Channel(lpAnimation, L"lever_arm", L"position_x", 0.5f);
    EXPECT_GT(fArm, 0.1f);
    EXPECT_NEAR(lpArm->GetVectorSpace()->kPosition.x, fArm, 1e-3f);
    EXPECT_NEAR(lpKnob->GetVectorSpace()->kPosition.y, Channel(lpAnimation, L"lever_knob", L"position_y", 0.5f), 1e-3f);
    EXPECT_EQ(Scripting_GetAnimationCounter(), 5u);
}

TEST_F(ScriptAnimationNodes, CounterCountsEveryBoundUpdate)
{
    std::unique_ptr<CSampleScript> lpSecond = W().RunScript(kAnimationScript, L"Entity Clicked", 0.05f);
    Fire(L"Entity Clicked");
    ASSERT_TRUE(Registered());
    ASSERT_TRUE(ObjectAt<CScript_Animation>(lpSecond->Data(), 0)->GetAnimationInstance()->GetSystem());
    Scripting_ResetAnimationCounter();
    Animate(1, 0.1f);
    EXPECT_EQ(Scripting_GetAnimationCounter(), 2u);
    EXPECT_EQ(Scripting_ResetAnimationCounter(), Res_Ok);
    EXPECT_EQ(Scripting_GetAnimationCounter(), 0u);
    // A free-running animation (never bound) counts nothing.
    lpSecond.reset();
    Fire(L"Entity Deactivated");
    std::unique_ptr<CSampleScript> lpFree = W().RunScript(kAnimationScript, L"Level Loaded", 0.05f);
    CAnimation_Instance* lpInstance = ObjectAt<CScript_Animation>(lpFree->Data(), 0)->GetAnimationInstance();
    ASSERT_EQ(lpInstance->GetSystem(), &W().Animations());
    Animate(3, 0.1f);
    EXPECT_EQ(Scripting_GetAnimationCounter(), 0u);
    EXPECT_NEAR(lpInstance->GetAnimationTime(), 0.3f, 1e-4f);
}

TEST_F(ScriptAnimationNodes, PauseKeepsTheTimeAndPlayStartsAgain)
{
    Fire(L"Entity Clicked");
    Animate(15, 0.1f);
    Fire(L"Entity Activated"); // Animation_Pause
    EXPECT_FALSE(Registered());
    EXPECT_NEAR(Instance()->GetAnimationTime(), 1.5f, 1e-4f);
    Animate(3, 0.1f);
    EXPECT_NEAR(Instance()->GetAnimationTime(), 1.5f, 1e-4f);
    Fire(L"Entity Clicked");
    EXPECT_TRUE(Registered());
    EXPECT_EQ(Instance()->GetAnimationTime(), 0.0f);
    // Stop rewinds and leaves the system.
    Animate(4, 0.1f);
    Fire(L"Entity Deactivated");
    EXPECT_FALSE(Registered());
    EXPECT_EQ(Instance()->GetAnimationTime(), 0.0f);
}

TEST_F(ScriptAnimationNodes, StopOfAnAnimationNeverPlayed)
{
    Fire(L"Entity Deactivated");
    EXPECT_FALSE(Registered());
    EXPECT_EQ(Instance()->GetAnimationTime(), 0.0f);
    Fire(L"Entity Activated");
    EXPECT_FALSE(Registered());
}

TEST_F(ScriptAnimationNodes, LoopingStaysAndOnceIsDropped)
{
    Fire(L"Entity Clicked");
    Animate(25, 0.1f);
    EXPECT_FALSE(Registered()) << "played once, it leaves the system at its end";
    Fire(L"Entity Notify");
    ASSERT_TRUE(Registered());
    EXPECT_EQ(Instance()->GetFlags(), static_cast<unsigned long>(Anim_LeaveAtEnd | Anim_Loop));
    Animate(25, 0.1f);
    EXPECT_TRUE(Registered());
    EXPECT_LT(Instance()->GetAnimationTime(), 2.0f);
    Fire(L"Entity Deactivated");
    // The free forms take the same flags.
    Fire(L"Area Entered");
    EXPECT_EQ(Instance()->GetFlags(), static_cast<unsigned long>(Anim_LeaveAtEnd | Anim_Loop));
    Fire(L"Entity Deactivated");
    Fire(L"Level Loaded");
    EXPECT_EQ(Instance()->GetFlags(), static_cast<unsigned long>(Anim_LeaveAtEnd));
}

TEST_F(ScriptAnimationNodes, BindInstallsTheCallbackWithoutStarting)
{
    Fire(L"Region Entered"); // bind to an Entity of no level entity: nothing
    EXPECT_FALSE(Registered());
    W().Animations().RegisterAnimationInstance(Instance(), Anim_Loop);
    Animate(2, 0.1f);
    EXPECT_EQ(Scripting_GetAnimationCounter(), 0u);
    W().Animations().UnregisterAnimationInstance(Instance());

    Fire(L"Entity Second Ticked"); // bind to the lever
    EXPECT_FALSE(Registered()) << "binding does not start the animation";
    W().Animations().RegisterAnimationInstance(Instance(), Anim_Loop);
    Animate(3, 0.25f);
    EXPECT_EQ(Scripting_GetAnimationCounter(), 3u);
    // Binding does not rewind: the time runs on from the first updates.
    const float fTime = Instance()->GetAnimationTime();
    EXPECT_NEAR(fTime, 0.95f, 1e-4f);
    EXPECT_NEAR(Named(lpLever->GetEntity(), L"lever_arm")->GetVectorSpace()->kPosition.x,
                Channel(lpAnimation, L"lever_arm", L"position_x", fTime), 1e-3f);
    W().Animations().UnregisterAnimationInstance(Instance());

    // Without a world it binds nothing but still installs the callback.
    Fire(L"Entity Deactivated");
    W().Record().lpWorld = nullptr;
    Fire(L"Entity Second Ticked");
    W().Reset();
    Scripting_ResetAnimationCounter();
    W().Animations().RegisterAnimationInstance(Instance(), Anim_Loop);
    Animate(1, 0.1f);
    EXPECT_EQ(Scripting_GetAnimationCounter(), 1u);
    W().Animations().UnregisterAnimationInstance(Instance());
}

TEST_F(ScriptAnimationNodes, EntityPlayRewindsWithoutAnAnimationSystem)
{
    Instance()->SetAnimationTime(1.25f);
    W().Record().lpAnimationSystem = nullptr;
    Fire(L"Entity Clicked");
    EXPECT_EQ(Instance()->GetAnimationTime(), 0.0f);
    EXPECT_FALSE(Registered());
    // The free play needs the system before it rewinds.
    Instance()->SetAnimationTime(1.25f);
    Fire(L"Level Loaded");
    EXPECT_EQ(Instance()->GetAnimationTime(), 1.25f);
    EXPECT_FALSE(Registered());
    // Without a world the entity play rewinds and stops there.
    W().Record().lpAnimationSystem = &W().Animations();
    W().Record().lpWorld = nullptr;
    Fire(L"Entity Clicked");
    EXPECT_EQ(Instance()->GetAnimationTime(), 0.0f);
    EXPECT_FALSE(Registered());
}

// An Entity of no level entity still gets the callback from the entity play:
// its updates count, and they move nothing.
TEST_F(ScriptAnimationNodes, PlayOnAnUnresolvedEntity)
{
    const CMath_Vector3 kBefore = Named(lpLever->GetEntity(), L"lever_arm")->GetVectorSpace()->kPosition;
    Fire(L"Region Left");
    ASSERT_TRUE(Registered());
    Animate(2, 0.5f);
    EXPECT_EQ(Scripting_GetAnimationCounter(), 2u);
    EXPECT_EQ(Named(lpLever->GetEntity(), L"lever_arm")->GetVectorSpace()->kPosition.x, kBefore.x);
}

// The sweep over the animation group on the world.
TEST_F(ScriptAnimationNodes, Sweep)
{
    std::unique_ptr<CNodeRun> lpRun = W().NodeRun();
    SweepNodes(*lpRun, GroupNodes(RegisterScriptSystemObjects_AnimationFunctions), 7531, 30);
}

// System_SetState on the live world: states.script's handlers follow the
// state that the world's script system sets.
TEST_F(ScriptWorldTest, SetStateOnTheWorld)
{
    std::unique_ptr<CSampleScript> lpStates = W().RunScript(L"scripts\\kyr\\tests\\states.script", nullptr);
    ASSERT_TRUE(lpStates && lpStates->Data());
    CEngine_ScriptData* d = lpStates->Data();
    const unsigned long dwDefault = d->GetCurrentState();
    auto Runs = [d](unsigned long i) { return ObjectAt<CScript_Int>(d, i)->GetInt(); };
    lpStates->Fire(L"Entity Clicked");
    W().Step(0.05f);
    EXPECT_NE(d->GetCurrentState(), dwDefault);
    lpStates->Fire(L"Entity Clicked");
    W().Step(0.05f);
    EXPECT_EQ(d->GetCurrentState(), dwDefault);
    EXPECT_EQ(Runs(0), 1);
    EXPECT_EQ(Runs(1), 1);
    // The world never created has no script system: nothing changes.
    W().Use(World_NotCreated);
    lpStates->Fire(L"Entity Clicked");
    W().Step(0.05f);
    EXPECT_EQ(Runs(0), 2);
    EXPECT_EQ(d->GetCurrentState(), dwDefault);
}

// The sample level's lever: its first click plays its animation on it
// (through an ExecuteOnce gate), the next one stops it.
TEST_F(ScriptWorldTest, LeverClicksPlayAndStop)
{
    CKyr_Entity* lpLever = nullptr;
    ASSERT_NE(W().Level()->GetEntityByID(L"lever_01", &lpLever), nullptr);
    ASSERT_TRUE(lpLever && lpLever->GetScriptData());
    CScript_Animation* lpAnimation = ObjectAt<CScript_Animation>(lpLever->GetScriptData(), 1);
    ASSERT_NE(lpAnimation, nullptr);
    CAnimation_Instance* lpInstance = lpAnimation->GetAnimationInstance();
    W().Animations().UnregisterAnimationInstance(lpInstance);
    CScript_Bool* lpGate = ObjectAt<CScript_Bool>(lpLever->GetScriptData(), 2);
    ASSERT_NE(lpGate, nullptr);
    lpGate->Set(0);

    ASSERT_EQ(W().Fire(L"lever_01", L"Entity Clicked"), Res_Ok);
    W().Step(0.05f);
    EXPECT_EQ(lpInstance->GetSystem(), &W().Animations());
    Scripting_ResetAnimationCounter();
    W().Animations().MoveTime(0.5f);
    EXPECT_EQ(Scripting_GetAnimationCounter(), 1u);
    ASSERT_EQ(W().Fire(L"lever_01", L"Entity Clicked"), Res_Ok);
    W().Step(0.05f);
    EXPECT_EQ(lpInstance->GetSystem(), nullptr);
    EXPECT_EQ(lpInstance->GetAnimationTime(), 0.0f);
}

// The group's declarations in order; the bind node is listed under the last
// component of its path.
TEST(ScriptAnimationDeclarations, NamesPathsAndInputs)
{
    CRecordingScriptSystem kSystem;
    RegisterScriptSystemObjects_AnimationFunctions(kSystem, nullptr, 1);
    Lines kNames;
    for (const SRecord& k : kSystem.kRecords)
        kNames.push_back(k.Name());
    EXPECT_EQ(kNames, (Lines{L"Animation Bind To Entity", L"Animation_Play", L"Animation_Play_Looping",
                             L"Entity_Animation_Play", L"Entity_Animation_Play_Looping", L"Animation_Pause",
                             L"Animation_Stop"}));
    EXPECT_EQ(kSystem.Find(L"Animation Bind To Entity")->Path(),
              L"Functions/Objects/Advanced/Animation/Animation To Entity");
    EXPECT_EQ(kSystem.Find(L"Animation_Stop")->Path(), L"Functions/Objects/Advanced/Animation/Animation_Stop");
    EXPECT_EQ(
        kSystem.Find(L"Entity_Animation_Play")->kLines,
        (Lines{L"name:\t\tEntity_Animation_Play",
               L"path:\t\tFunctions/Objects/Advanced/Animation/Entity_Animation_Play", L"flowin:\tIn", L"flowout:\tOut",
               L"input:\tAnimation - Animation", L"file:\tanimations animation", L"input:\tEntity - Entity"}));
}
