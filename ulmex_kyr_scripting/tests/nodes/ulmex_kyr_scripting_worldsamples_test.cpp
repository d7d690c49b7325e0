// The world and cutscene nodes' sample scripts on the sample level's world:
// time_of_day, temporary (the nine spawn nodes in a row), conversation
// (male and female, the voice-over tone in the capture file, the answer
// that adds an item and the notify effect at the end), quest_panel, and the
// level's villager with its cutscene camera.
#include "core_test_sounddevice.h"
#include "ulmex_kyr_scripting_test_world.h"

#include "ulmex_entitymanager_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
using kyrscripttest::Narrow;

// Checks the slot's type ID before the cast, so an empty slot, null data or an object of another
// type gives nullptr instead of a wrongly typed pointer.
template <class T> T* ObjectAt(CEngine_ScriptData* lpData, unsigned long i)
{
    void* lpSlot = lpData ? lpData->GetObjectW(i, nullptr) : nullptr;
    if (!lpSlot || static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() != T::dwTypeID)
        return nullptr;
    return ScriptObjectFromSlot<T>(lpSlot);
}

// Gives -1000 when the slot holds no CScript_Int. The tests compare with 0 and 1, so a missing
// object fails them and can't pass as a counter that stayed at 0.
int IntAt(CEngine_ScriptData* lpData, unsigned long i)
{
    CScript_Int* lpInt = ObjectAt<CScript_Int>(lpData, i);
    return lpInt ? lpInt->GetInt() : -1000;
}


class ScriptWorldSamples : public ScriptWorldTest
{
protected:
    // Active scripts are removed before lpScript lets go of its sample. The cutscene flags,
    // answers, fade and hour are then put back while the world is still there, as the base
    // TearDown runs last.
    void TearDown() override
    {
        W().Scripts().RemoveAllActiveScripts();
        lpScript.reset();
        W().LiveWorld()->SetInCutscene(0);
        W().LiveWorld()->SetAnimatedCameraInCutscene(0);
        W().LiveWorld()->SetItemReceivedDuringCutscene(0);
        W().LiveWorld()->DeleteCutsceneAnswers();
        W().LiveWorld()->SetFadeOut(0, 1.0f, CMath_Color(0.0f, 0.0f, 0.0f, 0.0f));
        W().LiveWorld()->SetCurrentHour(10.0f);
        ScriptWorldTest::TearDown();
    }
    // The ASSERT leaves only this helper, not the test that called it. After a failed load the
    // test body goes on, so look at the first failure reported.
    void Load(const wchar_t* lpName)
    {
        lpScript = W().RunScript((std::wstring(L"scripts\\kyr\\tests\\") + lpName).c_str(), nullptr);
        ASSERT_TRUE(lpScript && lpScript->Data());
    }
    // A thread runs a slice of its code per step: a few steps let a chain
    // of nodes end (or reach its wait).
    static void Steps()
    {
        // 20 steps of 0.05 give the scripts one second of their own time. Only the script system
        // moves here; the world itself moves with W().Step.
        for (int i = 0; i < 20; ++i)
            W().Scripts().MoveTime(0.05f);
    }
    void Fire(const wchar_t* lpEvent)
    {
        ASSERT_EQ(lpScript->Fire(lpEvent), Res_Ok);
        Steps();
    }
    // Resumes the script that waits for an answer. The tests pass one of the IDs that AnswerIDs()
    // listed, for example 2 or 4, and the steps then let the chosen branch run to its end.
    void Continue(unsigned long dwOutput)
    {
        W().Scripts().ContinueInterruptedContext(dwOutput);
        Steps();
    }
    CEngine_ScriptData* Data() { return lpScript->Data(); }
    // Keeps the order of the world's list, so a comparison with {0, 2} checks the order of the
    // answers as well as which ones are offered.
    std::vector<unsigned long> AnswerIDs()
    {
        std::vector<unsigned long> k;
        for (unsigned long i = 0; i < W().LiveWorld()->GetNumCutsceneAnswers(); ++i)
            k.push_back(W().LiveWorld()->GetCutsceneAnswerID(i));
        return k;
    }

    std::unique_ptr<CSampleScript> lpScript;
};
} // namespace

TEST_F(ScriptWorldSamples, TimeOfDay)
{
    // Hour 10 lies in the day and also between 8 and 12, so one click must set both slot 0 and
    // slot 2 while slot 1 stays 0.
    W().LiveWorld()->SetCurrentHour(10.0f);
    Load(L"time_of_day.script");
    Fire(L"Level Loaded");
    Fire(L"Entity Clicked");
    EXPECT_EQ(IntAt(Data(), 0), 1); // day
    EXPECT_EQ(IntAt(Data(), 1), 0);
    EXPECT_EQ(IntAt(Data(), 2), 1); // between 8 and 12
    // The hour changes under the same loaded script. Both events are fired again, and hour 22 must
    // now reach the branches that write slots 1 and 3.
    W().LiveWorld()->SetCurrentHour(22.0f);
    Fire(L"Level Loaded");
    Fire(L"Entity Clicked");
    EXPECT_EQ(IntAt(Data(), 1), 1);
    EXPECT_EQ(IntAt(Data(), 3), 1);
}

TEST_F(ScriptWorldSamples, TemporaryAddsEveryEntity)
{
    // The count before the script runs is also the index of the first entity it adds: the 58 new
    // ones are read at n to n + 57.
    const unsigned long n = W().Level()->GetNumDynamicEntities();
    Load(L"temporary.script");
    Fire(L"Level Loaded");
    ASSERT_EQ(W().Level()->GetNumDynamicEntities(), n + 8 + 50);
    // The named emitter of the sample level, then 1 m above it.
    CKyr_DynamicEntity* lpOnEmitter = W().Level()->GetDynamicEntityByIndex(n + 55);
    CKyr_DynamicEntity* lpAbove = W().Level()->GetDynamicEntityByIndex(n + 56);
    EXPECT_NEAR(lpOnEmitter->GetVS()->kPosition.x, 10.0f, 1e-4f);
    EXPECT_NEAR(lpOnEmitter->GetVS()->kPosition.z, 20.0f, 1e-4f);
    EXPECT_NEAR(lpAbove->GetVS()->kPosition.y - lpOnEmitter->GetVS()->kPosition.y, 1.0f, 1e-4f);
    // The IDs are gathered before anything is removed, so the loop over indices never walks a list
    // that is shrinking under it.
    std::vector<unsigned long long> kIDs;
    for (unsigned long i = n; i < W().Level()->GetNumDynamicEntities(); ++i)
        kIDs.push_back(W().Level()->GetDynamicEntityByIndex(i)->GetID());
    for (unsigned long long qwID : kIDs)
        W().Level()->RemoveDynamicEntity(qwID);
    W().Step(0.05f);
}

TEST_F(ScriptWorldSamples, ConversationForBothGenders)
{
    for (unsigned char cGender : {0, 1})
    {
        SCOPED_TRACE(cGender);
        W().Player()->GetCreatureData()->cGender = cGender;
        // The voice can be checked only with a sound device that writes a capture file. Without
        // one, the rest of the conversation is still tested.
        const bool bListen = W().Audio() && !CapturePath().empty();
        if (bListen)
            ListenToCapture(CapturePath(), 600); // what played before has passed
        Load(L"conversation.script");
        Fire(L"Entity Clicked");
        EXPECT_EQ(W().LiveWorld()->GetInCutscene(), 1);
        EXPECT_EQ(W().Player()->GetAnimationState(), 10u);
        // The answers keep their own numbers when one is left out: 0 and 2 are offered, 1 is not.
        // Continue(2) below therefore picks the second entry of the list.
        EXPECT_EQ(AnswerIDs(), (std::vector<unsigned long>{0, 2}));
        // The first ten characters, "Well met, ", are the same for both genders. Twelve are just
        // enough to tell "my" from "tr".
        EXPECT_EQ(Narrow(W().LiveWorld()->GetCutsceneTitleText().Get()).substr(0, 12),
                  cGender ? "Well met, my" : "Well met, tr");
        if (bListen)
        {
            const double fTone = CapturedToneFrequency(ListenToCapture(CapturePath(), 300));
            const float fWanted = cGender ? 880.0f : 440.0f;
            // 15 percent allows 374 to 506 Hz around 440 and 748 to 1012 Hz around 880. The ranges
            // don't meet, so the other gender's voice can't pass.
            EXPECT_NEAR(fTone, fWanted, fWanted * 0.15);
        }
        // Counted after the conversation has opened and before the answer is given, so the n + 1
        // below measures only what the answer adds.
        const unsigned long n = W().Level()->GetNumDynamicEntities();
        Continue(2);
        EXPECT_EQ(IntAt(Data(), 0), 0);
        EXPECT_EQ(IntAt(Data(), 1), 1); // "Answer 3"
        EXPECT_EQ(W().LiveWorld()->GetInCutscene(), 0);
        EXPECT_EQ(W().LiveWorld()->GetItemReceivedDuringCutscene(), 1);
        EXPECT_EQ(W().Player()->GetAnimationState(), 0u);
        EXPECT_EQ(W().Level()->GetNumDynamicEntities(), n + 1); // the notify effect, once
        W().Reset();
    }
}

TEST_F(ScriptWorldSamples, QuestPanel)
{
    Load(L"quest_panel.script");
    Fire(L"Entity Clicked");
    EXPECT_EQ(IntAt(Data(), 5), 1); // NoQuest
    // With this Bool on, the click must go straight to slot 8 and offer no answers, unlike the
    // two-answer case further down.
    ObjectAt<CScript_Bool>(Data(), 2)->Set(1);
    Fire(L"Entity Clicked");
    EXPECT_EQ(IntAt(Data(), 8), 1); // Quest 3 at once
    EXPECT_TRUE(AnswerIDs().empty());
    ObjectAt<CScript_Bool>(Data(), 2)->Set(0);
    ObjectAt<CScript_Bool>(Data(), 1)->Set(1);
    ObjectAt<CScript_Bool>(Data(), 3)->Set(1);
    Fire(L"Entity Clicked");
    EXPECT_EQ(AnswerIDs(), (std::vector<unsigned long>{2, 4}));
    // Slot 9 is still 0 while the panel waits. It turns 1 only after answer 4 is chosen, which
    // shows that the click alone doesn't run that branch.
    EXPECT_EQ(IntAt(Data(), 9), 0);
    Continue(4);
    EXPECT_EQ(IntAt(Data(), 9), 1); // Quest 4
}

TEST_F(ScriptWorldSamples, VillagerRunsItsCutsceneCamera)
{
    CKyr_Camera* lpCamera = W().LiveWorld()->GetCutsceneCamera();
    // The cutscene camera belongs to the world, not to this test. Its animation set is kept here
    // and put back and linked again at the end.
    CEngine_AnimationSet* lpBefore = lpCamera->GetAnimation();
    ASSERT_EQ(W().Fire(L"villager_01", L"Entity Clicked"), Res_Ok);
    Steps();
    EXPECT_EQ(W().LiveWorld()->GetAnimatedCameraInCutscene(), 1);
    EXPECT_EQ(AnswerIDs(), (std::vector<unsigned long>{0, 2}));
    // Steps() moved only the scripts. The world needs a step of its own before the camera's
    // position is compared with the animated one.
    W().Step(1.0f);
    EXPECT_NEAR(lpCamera->GetPosition().x, 5.0f, 0.1f);
    EXPECT_NEAR(lpCamera->GetPosition().z, -10.0f, 0.1f);
    Continue(0);
    EXPECT_EQ(W().LiveWorld()->GetInCutscene(), 0);
    lpCamera->SetAnimation(lpBefore);
    lpCamera->LinkAnimations();
}
