// The camera and cutscene nodes on the sample level's world: shake, look-at
// and orbit of the world camera, the gendered text lookup, titles and
// answers that park the thread until ContinueInterruptedContext, the quest
// panel, cutscene start and end with the notify effect, the animated
// cutscene camera, and the camera letting go of a set whose Animation
// object is destroyed.
#include "ulmex_kyr_scripting_nodes_cutscene.h"
#include "ulmex_kyr_scripting_test_objects.h"
#include "ulmex_kyr_scripting_test_world.h"

#include "ulmex_entitymanager_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
using kyrscripttest::Narrow;

// Compares each axis on its own with a strict limit, so it tests a box rather than a distance. A
// NaN in any component makes the comparison false, which fails the EXPECT_TRUE around it.
bool Near(const CMath_Vector3& a, const CMath_Vector3& b, float e = 1e-3f)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

const wchar_t* const kTitle = L"scripts\\kyr\\tests\\conversation_title";
const wchar_t* const kAnswer1 = L"scripts\\kyr\\tests\\conversation_answer_1";
const wchar_t* const kAnswer3 = L"scripts\\kyr\\tests\\conversation_answer_3";
const wchar_t* const kMissing = L"scripts\\kyr\\tests\\no_such_text";
// Only this test's objects hold the first; the villager's script holds the
// second too.
const wchar_t* const kCameraAnimation = L"animations\\kyr\\tests\\camera.animation";
const wchar_t* const kVillagerCamera = L"animations\\kyr\\level_a\\villager_camera.animation";
const wchar_t* const kLeverAnimation = L"animations\\kyr\\level_a\\lever.animation";

// The class name must be the registered one; the key becomes the text the object is built from.
SInput String(const wchar_t* lpKey) { return SInput::Of(L"String", lpKey); }
SInput Bool(const wchar_t* lpValue) { return SInput::Of(L"Bool", lpValue); }

// The nodes act on the live world, so their effects stay after a run ends. The fixture therefore
// keeps two things across calls: a copy of the world camera for TearDown, and the last run, whose
// thread may still be parked when Continue is called.
class ScriptCutsceneNodes : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ScriptWorldTest::SetUp();
        kCamera = *World()->GetCamera();
    }
    void TearDown() override
    {
        // Dropped first, while the world is still set up. As a fixture member it would otherwise
        // live until after the base TearDown, and destroying its script data can reach into the
        // world, as the release of the cutscene camera's set shows.
        lpRun.reset();
        *World()->GetCamera() = kCamera;
        // Apart from the camera, which comes back from its copy, these are fixed values and not
        // the ones found in SetUp. A test that changes other world state has to undo it itself.
        World()->SetInCutscene(0);
        World()->SetAnimatedCameraInCutscene(0);
        World()->SetLastClickedDynamicEntity(nullptr);
        World()->DeleteCutsceneAnswers();
        World()->SetCameraLockOnPlayer(1);
        World()->SetCameraShakeRadius(0.0f);
        W().Scripts().RemoveAllActiveScripts();
        ScriptWorldTest::TearDown();
    }
    static CKyr_World* World() { return W().LiveWorld(); }
    void SetGender(unsigned char cGender) { W().Player()->GetCreatureData()->cGender = cGender; }
    // Runs the node on a run kept until the next call (its thread may wait).
    int Run(const std::wstring& kNode, const std::vector<SInput>& kInputs)
    {
        // The assignment builds the new run first and then destroys the previous one with its
        // script data. An object that must outlive the next node therefore needs that node run
        // through W().RunNode instead.
        lpRun = W().NodeRun();
        return lpRun->Run(kNode, kInputs);
    }
    // The parked thread continues at the output; the recorder's number.
    int Continue(unsigned long dwOutput)
    {
        // The output is looked at before each tick, so the loop stops as soon as the recorder has
        // a number. It gives up after four ticks, 0.2 seconds, and then returns Ended, which the
        // callers' comparison with a real output reports.
        W().Scripts().ContinueInterruptedContext(dwOutput);
        for (int i = 0; i < 4 && RecordedOutput() == Ended; ++i)
            W().Scripts().MoveTime(0.05f);
        return RecordedOutput();
    }
    std::vector<std::pair<std::string, unsigned long>> Answers()
    {
        // Pairs the text with its identifier because the identifier is not the position in the
        // list: answers from the first and third input stand at positions 0 and 1 but carry 0 and
        // 2.
        std::vector<std::pair<std::string, unsigned long>> k;
        for (unsigned long i = 0; i < World()->GetNumCutsceneAnswers(); ++i)
            k.push_back({Narrow(World()->GetCutsceneAnswer(i)->Get()), World()->GetCutsceneAnswerID(i)});
        return k;
    }

    CGraphics_Camera kCamera;
    std::unique_ptr<CNodeRun> lpRun;
};
} // namespace

TEST_F(ScriptCutsceneNodes, CameraShakeLookAtAndOrbit)
{
    // The radius is held between 0 and 10: -3 gives 0, 25 gives 10 and 4.5 passes unchanged. NaN
    // has to end as 0.
    for (auto k : {std::make_pair(L"-3", 0.0f), std::make_pair(L"25", 10.0f), std::make_pair(L"4.5", 4.5f),
                   std::make_pair(L"nan", 0.0f)})
    {
        // 7 is none of the expected results, so a node that writes nothing fails in every case.
        World()->SetCameraShakeRadius(7.0f);
        Run(L"World_CameraShake", {SInput::Of(L"Float", k.first)});
        EXPECT_FLOAT_EQ(World()->GetCameraShakeRadius(), k.second) << Narrow(k.first);
    }
    CGraphics_Camera* lpCamera = World()->GetCamera();
    lpCamera->LookAt(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 1.0f));
    // The camera stands at the origin facing +z, and the orbit is around the point 10 units ahead,
    // (0, 0, 10). Angles 0 and 0 put the eye 10 units beyond that point, at z = 20, looking back
    // along -z.
    Run(L"World_CameraSetOrientation", {SInput::Of(L"Float", L"0"), SInput::Of(L"Float", L"0")});
    EXPECT_TRUE(Near(lpCamera->GetPosition(), CMath_Vector3(0.0f, 0.0f, 20.0f)));
    EXPECT_TRUE(Near(lpCamera->GetFront(), CMath_Vector3(0.0f, 0.0f, -1.0f)));
    // 90 degrees: the eye swings to +x of the point.
    lpCamera->LookAt(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 1.0f));
    // The camera had to be placed anew, since the orbit point comes from its current position and
    // front. The result is the point (0, 0, 10) plus 10 along x.
    Run(L"World_CameraSetOrientation", {SInput::Of(L"Float", L"90"), SInput::Of(L"Float", L"0")});
    EXPECT_TRUE(Near(lpCamera->GetPosition(), CMath_Vector3(10.0f, 0.0f, 10.0f)));

    CKyr_Entity* lpLever = nullptr;
    ASSERT_TRUE(W().Level()->GetEntityByID(L"lever_01", &lpLever));
    // The node aims 2 units above the entity's position, not at the position itself.
    const CMath_Vector3 vTarget = lpLever->GetEntity()->GetVectorSpace()->kPosition + CMath_Vector3(0.0f, 2.0f, 0.0f);
    lpCamera->LookAt(CMath_Vector3(0.0f, 50.0f, 0.0f), CMath_Vector3(0.0f, 50.0f, 1.0f));
    Run(L"World_CameraLookAt", {SInput::Of(L"Entity", L"lever_01")});
    // The view direction is kept and only the eye moves, to 10 units behind the target. The offset
    // is along z because the LookAt above left the camera facing +z.
    EXPECT_TRUE(Near(lpCamera->GetPosition(), vTarget - CMath_Vector3(0.0f, 0.0f, 10.0f)));
    const CMath_Vector3 vBefore = lpCamera->GetPosition();
    Run(L"World_CameraLookAt", {SInput::Of(L"Entity", L"nobody_here")});
    EXPECT_TRUE(Near(lpCamera->GetPosition(), vBefore));

    Run(L"World_UnlockCameraFromPlayer", {});
    EXPECT_EQ(World()->GetCameraLockOnPlayer(), 0);
    Run(L"World_LockCameraToPlayer", {});
    EXPECT_EQ(World()->GetCameraLockOnPlayer(), 1);
}

TEST_F(ScriptCutsceneNodes, GenderedLookup)
{
    struct SCase
    {
        unsigned char cGender;
        const wchar_t* lpKey;
        const char* lpText; // the start of the text found
        std::wstring kVoiceOver;
    };
    const std::wstring kT = kTitle, kA = kAnswer3, kM = kMissing;
    // Text and voice-over key are settled separately. For gender 1 the key gets "_female" in each
    // case, even where the text falls back to the common one (kAnswer3) or to the missing text,
    // which starts with "~".
    const SCase kCases[] = {
        {0, kTitle, "Well met, traveller", kT},
        {1, kTitle, "Well met, my lady", kT + L"_female"},
        {0, kAnswer3, "Farewell.", kA},
        {1, kAnswer3, "Farewell.", kA + L"_female"},
        {0, kMissing, "~", kM},
        {1, kMissing, "~", kM + L"_female"},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(Narrow(k.kVoiceOver));
        SetGender(k.cGender);
        TObject<CScript_String> kString(k.lpKey, &W().Record());
        // The start value makes a lookup that leaves the buffer alone show up in the key
        // comparison.
        wchar_t szKey[ScriptKeySize] = L"untouched";
        CSys_String* lpText = Scripting_GetGenderedText(&W().Record(), &*kString, szKey, ScriptKeySize);
        ASSERT_NE(lpText, nullptr);
        EXPECT_EQ(Narrow(lpText->Get()).compare(0, std::string(k.lpText).size(), k.lpText), 0) << Narrow(lpText->Get());
        EXPECT_EQ(Narrow(szKey), Narrow(k.kVoiceOver));
    }
    // No player counts as male; no GUI renderer gives nothing.
    SetGender(1);
    // The player's gender was just set to 1, so the plain key expected below can only come from
    // the player being absent.
    TObject<CScript_String> kString(kTitle, &W().Record());
    W().Use(World_NoLocalPlayer);
    wchar_t szKey[ScriptKeySize];
    ASSERT_NE(Scripting_GetGenderedText(&W().Record(), &*kString, szKey, ScriptKeySize), nullptr);
    EXPECT_EQ(Narrow(szKey), Narrow(kTitle));
    // Works on a copy, so the world's own record keeps its renderer for the code that follows.
    SScriptInitData kNoRenderer = W().Record();
    kNoRenderer.lpGuiRenderer = nullptr;
    EXPECT_EQ(Scripting_GetGenderedText(&kNoRenderer, &*kString, szKey, ScriptKeySize), nullptr);
}

TEST_F(ScriptCutsceneNodes, ConversationWaitsForTheAnswer)
{
    for (unsigned char cGender : {0, 1})
    {
        SCOPED_TRACE(cGender);
        SetGender(cGender);
        std::vector<CKyr_DynamicEntity*> kClicked;
        W().RunNode(L"World_SpawnEntity", {});
        // The spawned entity is taken to be the last in the level's list, so nothing else may be
        // spawned between the two lines.
        CKyr_DynamicEntity* lpVillager = W().Level()->GetDynamicEntityByIndex(W().Level()->GetNumDynamicEntities() - 1);
        World()->SetLastClickedDynamicEntity(lpVillager);
        // Set beforehand so that the 0 expected after the start proves that the node clears it.
        World()->SetItemReceivedDuringCutscene(1);
        EXPECT_EQ(Run(L"Cutscene_Start", {}), 0);
        EXPECT_EQ(World()->GetInCutscene(), 1);
        EXPECT_EQ(World()->GetConversationInCutscene(), 1);
        EXPECT_EQ(World()->GetItemReceivedDuringCutscene(), 0);
        EXPECT_EQ(W().Player()->GetAnimationState(), 10u);
        EXPECT_EQ(lpVillager->GetAnimationState(), 10u);

        // Emptied so that the count of messages below covers this one node.
        W().Parent().kMessages.clear();
        // Ended means that no output was recorded: the thread is parked. Empty answer inputs are
        // skipped but keep their number, so the first and third answers get identifiers 0 and 2,
        // and continuing with 2 leaves by output 2.
        EXPECT_EQ(Run(L"Cutscene_AddTitleAndAnswers",
                      {String(kTitle), String(kAnswer1), SInput::None(), String(kAnswer3), SInput::None()}),
                  Ended);
        EXPECT_EQ(Narrow(World()->GetCutsceneTitleText().Get()),
                  cGender ? "Well met, my lady. What brings you here?" : "Well met, traveller. What brings you here?");
        const std::string kFirst = cGender ? "I am looking for work, good sir." : "I am looking for work.";
        EXPECT_EQ(Answers(), (std::vector<std::pair<std::string, unsigned long>>{{kFirst, 0}, {"Farewell.", 2}}));
        EXPECT_EQ(W().Parent().Count(6), 3u); // the title and two answers
        EXPECT_EQ(Continue(2), 2);

        // End: both speakers idle, the flags kept, the notify effect once.
        World()->SetItemReceivedDuringCutscene(1);
        // Counted right before the end node, so the one extra entity below is the notify effect.
        const unsigned long n = W().Level()->GetNumDynamicEntities();
        EXPECT_EQ(Run(L"Cutscene_End", {}), 0);
        EXPECT_EQ(World()->GetInCutscene(), 0);
        EXPECT_EQ(World()->GetConversationInCutscene(), 1);
        EXPECT_EQ(World()->GetItemReceivedDuringCutscene(), 1);
        EXPECT_EQ(W().Player()->GetAnimationState(), 0u);
        EXPECT_EQ(lpVillager->GetAnimationState(), 0u);
        EXPECT_EQ(W().Level()->GetNumDynamicEntities(), n + 1);
        World()->SetItemReceivedDuringCutscene(0);
        // The test leaves the last clicked entity as it is, so the start below runs after that
        // villager has gone from the level. lpVillager must not be used from here on.
        W().Level()->RemoveDynamicEntity(lpVillager->GetID());
        W().Step(0.05f);
        // A villager the level no longer holds is not touched.
        EXPECT_EQ(Run(L"Cutscene_Start", {}), 0);
    }
}

TEST_F(ScriptCutsceneNodes, AnswersTitlesAndTheQuestPanel)
{
    // AddAnswer: identifiers by input, answers without text skipped.
    EXPECT_EQ(Run(L"Cutscene_AddAnswer", {String(kAnswer1), SInput::Wrong(), String(kAnswer3)}), Ended);
    EXPECT_EQ(Answers().size(), 2u);
    // The second entry came from the third input, so its identifier is 2; the input of the wrong
    // type took number 1 with it.
    EXPECT_EQ(World()->GetCutsceneAnswerID(1), 2u);
    EXPECT_EQ(Continue(2), 2);
    // AddTitle does not wait and empties the answers.
    EXPECT_EQ(Run(L"Cutscene_AddTitle", {String(kAnswer3)}), 0);
    EXPECT_EQ(Narrow(World()->GetCutsceneTitleText().Get()), "Farewell.");
    EXPECT_TRUE(Answers().empty());

    // The empty entry at 0 lets the index equal the quest number, which is also the output number
    // and the answer identifier.
    const std::wstring kQuests[] = {L"",
                                    L"scripts\\kyr\\tests\\quest_1",
                                    L"scripts\\kyr\\tests\\quest_2",
                                    L"scripts\\kyr\\tests\\quest_3",
                                    L"scripts\\kyr\\tests\\quest_4",
                                    L"scripts\\kyr\\tests\\quest_5"};
    // Builds the eleven inputs in the node's order: the title, five quest texts, then five flags.
    // kActive lists the quest numbers whose flag is on.
    auto Panel = [&](std::vector<int> kActive) {
        std::vector<SInput> k = {String(L"scripts\\kyr\\tests\\quest_panel_title")};
        for (int j = 1; j <= 5; ++j)
            k.push_back(String(kQuests[j].c_str()));
        for (int j = 1; j <= 5; ++j)
            k.push_back(Bool(std::find(kActive.begin(), kActive.end(), j) != kActive.end() ? L"1" : L"0"));
        return Run(L"Cutscene_StartQuestPanel", k);
    };
    // The number of active quests decides the path. None leaves by output 0 and one leaves at once
    // by its own number, both without waiting; with two the panel lists them and parks the thread.
    EXPECT_EQ(Panel({}), 0);
    // A marker title: with a single active quest the panel is skipped, so this text must still be
    // there afterwards.
    World()->FormatTitle(L"before");
    EXPECT_EQ(Panel({3}), 3);
    EXPECT_TRUE(Answers().empty());
    EXPECT_EQ(Narrow(World()->GetCutsceneTitleText().Get()), "before");
    EXPECT_EQ(Panel({2, 4}), Ended);
    // Identifiers are quest numbers counted from 1, unlike the answer nodes, which count from 0.
    EXPECT_EQ(Answers(),
              (std::vector<std::pair<std::string, unsigned long>>{{"Find the lost ring", 2}, {"Guard the gate", 4}}));
    EXPECT_EQ(Narrow(World()->GetCutsceneTitleText().Get()), "Which task will you take?");
    EXPECT_EQ(Continue(4), 4);

    // The splash starts a cutscene without conversation.
    World()->SetConversationInCutscene(1);
    Run(L"Cutscene_ActivateSplashCutscene",
        {SInput::Of(L"Float", L"2"), SInput::Of(L"ObjectName", L"textures\\white.dds")});
    EXPECT_EQ(World()->GetInCutscene(), 1);
    EXPECT_EQ(World()->GetConversationInCutscene(), 0);
    EXPECT_FLOAT_EQ(World()->GetSplashCutsceneTimeoutTotal(), 2.0f);
}

TEST_F(ScriptCutsceneNodes, WithoutAWorldTheAnswerNodesStillWait)
{
    // This run has a script system of its own, so the parked thread is continued and ticked
    // through kRun.kSystem; the fixture's Continue drives the world's system and would not reach
    // it.
    CNodeRun kRun;
    EXPECT_EQ(kRun.Run(L"Cutscene_AddAnswer", {}), Ended);
    kRun.kSystem.ContinueInterruptedContext(1);
    kRun.kSystem.MoveTime(0.05f);
    EXPECT_EQ(RecordedOutput(), 1);
    EXPECT_EQ(kRun.Run(L"Cutscene_AddTitle", {}), 0);
    // The seventh input is the first quest's flag, after the title and five texts. One quest is
    // active, yet the node waits here, where Panel({3}) left at once.
    EXPECT_EQ(kRun.Run(L"Cutscene_StartQuestPanel", {SInput::None(), SInput::None(), SInput::None(), SInput::None(),
                                                     SInput::None(), SInput::None(), Bool(L"1")}),
              Ended);
}

TEST_F(ScriptCutsceneNodes, CameraAnimationAndItsRelease)
{
    CKyr_Camera* lpCamera = World()->GetCutsceneCamera();
    // Kept for the end of the test, because TearDown does not put the cutscene camera's set back.
    CEngine_AnimationSet* lpBefore = lpCamera->GetAnimation();
    EXPECT_EQ(Run(L"Cutscene_SetCameraAnimation", {SInput::Of(L"Animation", kCameraAnimation)}), 0);
    ASSERT_NE(lpCamera->GetAnimation(), nullptr);
    EXPECT_NE(lpCamera->GetAnimation(), lpBefore);
    EXPECT_TRUE(lpCamera->GetHandle(CKyr_Camera::Channel_PositionX).IsValid());
    EXPECT_FLOAT_EQ(World()->GetAnimatedCameraAnimationTime(), 0.0f);
    // (On a run of its own: the first one's data keeps the Animation object.)
    W().RunNode(L"Cutscene_AnimCameraBegin", {});
    EXPECT_EQ(World()->GetAnimatedCameraInCutscene(), 1);
    W().Step(1.0f);
    EXPECT_TRUE(Near(lpCamera->GetPosition(), CMath_Vector3(5.0f, 5.0f, -10.0f), 0.05f));

    // An Animation object of another set going mid-cutscene changes nothing.
    {
        // The object dies at the closing brace while the camera is playing another set, so the
        // release has to depend on which set is going.
        TObject<CScript_Animation> kOther(kLeverAnimation, &W().Record());
        ASSERT_TRUE(kOther->GetAnimation().IsValid());
    }
    EXPECT_TRUE(lpCamera->GetHandle(CKyr_Camera::Channel_PositionX).IsValid());
    W().Step(0.5f);
    // The camera stood near x = 5 after one second; passing 5.5 half a second later shows that it
    // still follows its channels.
    EXPECT_GT(lpCamera->GetPosition().x, 5.5f); // still animating

    // The script data goes: the camera lets go and stays where it is.
    lpRun.reset();
    // This run's object was the only holder of the set, so the camera must give up both the set
    // and every channel handle; a handle left valid would still refer to the released set.
    EXPECT_EQ(lpCamera->GetAnimation(), nullptr);
    for (unsigned long i = 0; i < CKyr_Camera::NumChannels; ++i)
        EXPECT_FALSE(lpCamera->GetHandle(i).IsValid()) << i;
    const CMath_Vector3 vStill = lpCamera->GetPosition();
    W().Step(0.5f);
    EXPECT_TRUE(Near(lpCamera->GetPosition(), vStill));

    // A set that the level's villager script holds as well stays with the
    // camera when the test's object goes.
    Run(L"Cutscene_SetCameraAnimation", {SInput::Of(L"Animation", kVillagerCamera)});
    // Compared by address after the run is dropped: the same set must stay, since another holder
    // keeps it alive.
    CEngine_AnimationSet* lpShared = lpCamera->GetAnimation();
    ASSERT_NE(lpShared, nullptr);
    lpRun.reset();
    EXPECT_EQ(lpCamera->GetAnimation(), lpShared);
    EXPECT_TRUE(lpCamera->GetHandle(CKyr_Camera::Channel_PositionX).IsValid());
    W().RunNode(L"Cutscene_AnimCameraEnd", {});
    EXPECT_EQ(World()->GetAnimatedCameraInCutscene(), 0);
    // The set goes in before the linking, so that the channel handles are made for this set and
    // not for the villager's.
    lpCamera->SetAnimation(lpBefore);
    lpCamera->LinkAnimations();
}
