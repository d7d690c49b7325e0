// The creature animation state machine on the sample creature whose every
// state has a set of its own (its length, 1 + 0.25 x the set's number,
// tells which plays): the state table alive and dead, the weapon variants,
// the onhit fallback, the sounds, the follow-up table, destroyonanimend,
// the end of casting and of dying, and the tree operations.
#include "ulmex_kyr_level_animation.h"
#include "ulmex_kyr_test_dynamic.h"

#include "core_math_tables.h"
#include "core_scriptsystem_system.h"
#include "core_test_sounddevice.h"
#include "ulmex_physics_system.h"

#include <cstdlib>

using namespace kyrtest;

namespace
{
// The numbers of the sets of tools/make_sample_entities.py's state list.
enum
{
    // The plain states use the sets 0 to 17 under their own numbers, so the weapon variants begin
    // at 18.
    Set_Attack1HandedSwords = 18,
    Set_AttackDualWield = 19,
    Set_CombatIdle1HandedSwords = 20,
    Set_CombatIdleDualWield = 21,
};
// Set 3 lasts 1.75 and set 18 lasts 5.5. Each set has a different length, and quarter steps are
// exact in a float, so a length identifies one set.
float Length(int iSet) { return 1.0f + 0.25f * static_cast<float>(iSet); }

class CreatureAnimation : public DynamicLevelTest
{
protected:
    void SetUp() override
    {
        lpStates = Creature(StatesCreature, 1);
        ASSERT_NE(lpStates, nullptr);
    }
    // The length of what the entity plays after its state's animation
    // started; -1 when it plays nothing.
    float Play(CKyr_DynamicEntity* lpEntity, unsigned long dwState, unsigned long dwVariant = 0,
               CGraphics_Camera* lpCamera = nullptr)
    {
        // Setting the state just asks for a refresh; the update call starts the animation and
        // clears the request, which the check below confirms.
        lpEntity->SetAnimationState(dwState, dwVariant);
        EXPECT_EQ(lpLevel->UpdateDynamicEntityAnimation(lpEntity, lpCamera), Res_Ok);
        EXPECT_EQ(lpEntity->GetRefreshAnimation(), 0u);
        // No set is shorter than 1, so -1 cannot be mistaken for a length.
        CEngine_AnimationSetRef& h = lpEntity->AnimationInstance.GetAnimation();
        return h.IsValid() ? h->GetLength() : -1.0f;
    }
    // Puts item template numbers straight into the creature's active slots, without going through
    // an inventory. 0xFFFF marks an empty slot, so leaving out the second number also empties the
    // off hand.
    void Wield(CKyr_DynamicEntity* lpEntity, unsigned short wMain, unsigned short wOff = 0xFFFF)
    {
        lpEntity->GetCreatureData()->kActiveItems[Kyr_WeaponSlot].wItemTemplate = wMain;
        lpEntity->GetCreatureData()->kActiveItems[Kyr_OffHandSlot].wItemTemplate = wOff;
    }
    // Reports the end of the animation directly instead of advancing time until it comes, so a
    // test can end any state at once.
    Result End(CKyr_DynamicEntity* lpEntity)
    {
        return lpLevel->_DynamicEntityAnimationCallback(&lpEntity->AnimationInstance, Anim_End);
    }
    CKyr_DynamicEntity* lpStates = nullptr;
};
} // namespace

TEST_F(CreatureAnimation, EveryStatePlaysItsOwnAnimationOnce)
{
    for (unsigned long s = 0; s < Kyr_NumAnimationStates; ++s)
    {
        SCOPED_TRACE(Kyr_GetAnimationStateName(s));
        EXPECT_FLOAT_EQ(Play(lpStates, s), Length(static_cast<int>(s)));
        EXPECT_EQ(lpStates->AnimationInstance.GetSystem(), &kAnimations);
        EXPECT_EQ(lpStates->AnimationInstance.GetFlags() & Anim_Loop, 0u) << "once: states repeat by restarting";
        EXPECT_EQ(lpStates->AnimationInstance.GetAnimationTime(), 0.0f);
        // The root of the entity tree has to refer to the same set as the instance, or the two
        // would disagree about what is playing.
        EXPECT_EQ(lpStates->lpEntity->hAnimationSet, lpStates->AnimationInstance.GetAnimation()) << "on the tree";
    }
    // There are 18 states, 0 to 17, so 18 is the first number without a name.
    EXPECT_STREQ(Kyr_GetAnimationStateName(18), nullptr);
    // No template: only the flag is cleared.
    CKyr_DynamicEntity* lpPlain = Entity(L"entities\\gem.entity", 2);
    EXPECT_EQ(Play(lpPlain, 3), -1.0f);
}

TEST_F(CreatureAnimation, ADeadCreatureOnlyStartsTheStatesThatNeedNoLife)
{
    Play(lpStates, 0);
    // A health of 0 is what counts as dead. It is written directly, so no dying animation is
    // started on the way.
    lpStates->GetCreatureData()->iHealth = 0;
    for (unsigned long s = 0; s < Kyr_NumAnimationStates; ++s)
    {
        SCOPED_TRACE(Kyr_GetAnimationStateName(s));
        Play(lpStates, 0 == s ? 2 : 2); // a known set before each try
        // A refused state leaves the animation of state 2 running, so the length stays 1.5. An
        // accepted one switches to its own set, for example 1.0 for state 0.
        const float fExpected = Kyr_IsAnimationStateOnlyWhileAlive(s) ? Length(2) : Length(static_cast<int>(s));
        EXPECT_FLOAT_EQ(Play(lpStates, s), fExpected);
    }
    EXPECT_FALSE(Kyr_IsCreatureAlive(lpStates->GetCreatureData()));
    // Without creature data the answer is alive, so an entity that is no creature is not held back
    // by the check.
    EXPECT_TRUE(Kyr_IsCreatureAlive(nullptr));
}

TEST_F(CreatureAnimation, WeaponsChooseTheAttackAndCombatIdleVariants)
{
    struct SCase
    {
        const char* lpName;
        unsigned short wMain, wOff;
        float fAttack, fIdle;
    } kCases[] = {
        {"no weapon", 0xFFFF, 0xFFFF, Length(3), Length(4)},
        {"one-handed sword", 7, 0xFFFF, Length(Set_Attack1HandedSwords), Length(Set_CombatIdle1HandedSwords)},
        {"two weapons", 7, 9, Length(Set_AttackDualWield), Length(Set_CombatIdleDualWield)},
        {"sword and shield", 7, 18, Length(Set_Attack1HandedSwords), Length(Set_CombatIdle1HandedSwords)},
        // An attack variant without a set of its own falls back to the plain
        // attack; combat idle has no fallback, so nothing changes and the
        // attack's set stays on.
        {"a variant without its own set", 8, 0xFFFF, Length(3), Length(3)},
    };
    // State 3 has to be played before state 4 in each row: the last row expects the idle to fail
    // and the attack's length to remain.
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        Wield(lpStates, k.wMain, k.wOff);
        EXPECT_FLOAT_EQ(Play(lpStates, 3), k.fAttack);
        EXPECT_FLOAT_EQ(Play(lpStates, 4), k.fIdle);
    }
    // The maps themselves, category by category.
    const unsigned long kAttack[18] = {~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, 6,  7,
                                       10,   11,   8,    9,    12,   16,   15,   14, 13};
    const unsigned long kIdle[18] = {~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, ~0ul, 19, 21,
                                     20,   22,   20,   22,   19,   24,   23,   23, 23};
    // The loop runs two past the tables, to 19, so that items beyond the weapon categories are
    // shown to have no variant either. Wield clears the off hand on each pass, which keeps the
    // two-weapon case out.
    for (unsigned short c = 0; c < 20; ++c)
    {
        Wield(lpStates, c);
        EXPECT_EQ(Kyr_GetAttackAnimationVariant(lpStates->GetCreatureData()), c < 18 ? kAttack[c] : ~0ul) << c;
        EXPECT_EQ(Kyr_GetCombatIdleAnimationVariant(lpStates->GetCreatureData()), c < 18 ? kIdle[c] : ~0ul) << c;
    }
    // A weapon in each hand overrides the category of the main hand: category 17 alone gives 13
    // and 23, but with a second weapon it gives 17 and 25.
    Wield(lpStates, 17, 7);
    EXPECT_EQ(Kyr_GetAttackAnimationVariant(lpStates->GetCreatureData()), 17u);
    EXPECT_EQ(Kyr_GetCombatIdleAnimationVariant(lpStates->GetCreatureData()), 25u);
    EXPECT_EQ(Kyr_GetAttackAnimationVariant(nullptr), ~0ul);
}

TEST_F(CreatureAnimation, OnHitFallsBackToIdleAndCastingUsesTheTagOnce)
{
    CKyr_DynamicEntity* lpWolf = Creature(WolfCreature, 2); // its tree has no "onhit"
    ASSERT_NE(lpWolf, nullptr);
    CEngine_AnimationSetRef hIdle;
    ASSERT_EQ(lpWolf->hCreature->GetAnimation(hIdle, L"idle"), Res_Ok);
    // An attack is played first so that the idle set found afterwards must have come from the
    // fallback and was not already there.
    Play(lpWolf, 3);
    Play(lpWolf, 7);
    EXPECT_EQ(lpWolf->AnimationInstance.GetAnimation(), static_cast<CEngine_AnimationSet*>(hIdle));
    // State 5, casting, reads the tag when it starts and clears it, so the next cast does not
    // inherit it.
    lpStates->SetAnimationTag(L"calm");
    Play(lpStates, 5);
    EXPECT_STREQ(lpStates->GetAnimationTag(), L"") << "the tag is used once";
}

TEST_F(CreatureAnimation, SoundsPlayAtVariantZeroOnlyAndWaitWithACamera)
{
    HWND hWindow = CreateAudioTestWindow(L"LevelAnimationSound");
    CTestAudioSystem kAudio;
    ASSERT_EQ(kAudio.Create(hWindow), Res_Ok);
    Math_InitLookupTables();
    // The fixture's creature goes before the audio system is attached, and the one made below is
    // created with sound available. lpStates must not be used after this.
    lpLevel->DeleteDynamicEntity(0);
    kCreatures.SetAudioSystem(&kAudio);
    CKyr_DynamicEntity* lpLoud = Creature(StatesCreature, 3, 4.0f, 5.0f);
    ASSERT_NE(lpLoud, nullptr);
    CDataBase_Creature::CSound* lpIdle = lpLoud->hCreature->GetAnimationSoundByIndex(0);
    ASSERT_NE(lpIdle, nullptr);
    CGraphics_Camera kCamera;
    // The chance of each sound is drawn from rand, so a fixed seed makes the counts repeatable.
    std::srand(20261217);
    const int iTrials = 200;
    for (int i = 0; i < iTrials; ++i)
        Play(lpLoud, 0, 1, &kCamera);
    EXPECT_EQ(lpLevel->kScheduledSounds.GetNumItems(), 0u) << "variant 1 is silent";
    for (int i = 0; i < iTrials; ++i)
        Play(lpLoud, 0, 0, &kCamera);
    // Idle's sound has the chance 0.3 and the delay 0.5; the attack's 0.5.
    const unsigned long n = lpLevel->kScheduledSounds.GetNumItems();
    // 200 tries at 0.3 average 60, and the limits are 36 and 84. The spread is about 6.5, so a
    // different rand sequence would still very likely pass.
    EXPECT_GT(n, iTrials * 0.3 * 0.6);
    EXPECT_LT(n, iTrials * 0.3 * 1.4);
    for (unsigned long i = 0; i < n; ++i)
    {
        const CKyr_Level::CScheduledSound* s = lpLevel->kScheduledSounds[i];
        EXPECT_FLOAT_EQ(s->fDelay, 0.5f);
        // The sound is queued with the creature's place on the ground, x = 4 and z = 5.
        EXPECT_TRUE(Near(s->vPosition, CMath_Vector3(4, 0, 5)));
        EXPECT_EQ(static_cast<CDataBase_Creature*>(s->hCreature), static_cast<CDataBase_Creature*>(lpLoud->hCreature));
        // A waiting entry names its sound by record and looks it up when needed. The next check
        // shows that this lookup still leads to the same sound.
        EXPECT_NE(s->dwRecord, CKyr_Level::CScheduledSound::NoRecord) << "named by its record, found when it plays";
        EXPECT_EQ(s->GetSound(), s->lpSound);
    }
    // The queue is emptied so that the zero count further down refers to the calls without a
    // camera.
    lpLevel->kScheduledSounds.DeleteAll();
    // The same seed draws the same sounds; without a camera they play at
    // once and nothing waits.
    std::srand(20261217);
    for (int i = 0; i < iTrials; ++i)
        Play(lpLoud, 0, 1, nullptr);
    EXPECT_EQ(lpLevel->kScheduledSounds.GetNumItems(), 0u);
    // With the one-handed sword the attack plays its weapon variant, so the sound record is looked
    // up by animation set and variant together.
    Wield(lpLoud, 7);
    lpLoud->hCreature->LoadAnimationSounds();
    bool bPlayed = false;
    // Each try has a chance of 0.5, so 40 misses in a row are about one in 10^12. The loop stops
    // at the first sound heard.
    for (int i = 0; i < 40 && !bPlayed; ++i)
    {
        Play(lpLoud, 3, 0, nullptr);
        CDataBase_Creature::CSound* lpAttack = lpLoud->hCreature->GetAnimationSound(
            lpLoud->AnimationInstance.GetAnimation(), Kyr_GetAttackAnimationVariant(lpLoud->GetCreatureData()));
        ASSERT_NE(lpAttack, nullptr) << "the sword attack's own sound record";
        bPlayed = lpAttack->kSound.IsPlaying() != 0;
    }
    EXPECT_TRUE(bPlayed);
    EXPECT_EQ(lpLevel->kScheduledSounds.GetNumItems(), 0u);
    // The order matters: the level's creatures hold sounds of the audio system, so the level goes
    // first, then the link from the creature manager, then the audio system and last its window.
    lpLevel->Destroy();
    kCreatures.SetAudioSystem(nullptr);
    kAudio.Destroy();
    DestroyWindow(hWindow);
}

TEST_F(CreatureAnimation, EachEndedStateHasItsFollowUp)
{
    // The AI starts in state 4 so that the check after the loop can see it return to 0.
    lpLevel->CreateDynamicEntityAIData(lpStates)->dwState = 4;
    struct SRow
    {
        // The variant 9 is a marker. Rows that end in 9 repeat their state and keep the variant,
        // while the others set one of their own. State 2, dying, is absent because it has no
        // follow-up and has a test below.
        unsigned long dwEnded, dwNext, dwVariant;
    } kRows[] = {{3, 4, 0},  {5, 4, 0},  {6, 0, 0},   {7, 4, 1},   {9, 4, 0},  {11, 0, 0},
                 {13, 0, 0}, {14, 0, 0}, {15, 0, 0},  {17, 0, 0},  {0, 0, 9},  {1, 1, 9},
                 {4, 4, 9},  {8, 8, 9},  {10, 10, 9}, {12, 12, 9}, {16, 16, 9}};
    for (const SRow& r : kRows)
    {
        SCOPED_TRACE(Kyr_GetAnimationStateName(r.dwEnded));
        lpStates->SetAnimationState(r.dwEnded, 9);
        // The request raised by setting the state is cleared, so the 1 found after the end must
        // come from the callback.
        lpStates->SetRefreshAnimation(0);
        EXPECT_EQ(lpLevel->_DynamicEntityAnimationCallback(&lpStates->AnimationInstance, Anim_Step), Res_Ok);
        EXPECT_EQ(lpStates->GetAnimationState(), r.dwEnded) << "only the end counts";
        EXPECT_EQ(End(lpStates), Res_Ok);
        EXPECT_EQ(lpStates->GetAnimationState(), r.dwNext);
        EXPECT_EQ(lpStates->GetAnimationStateParam(), r.dwVariant);
        EXPECT_EQ(lpStates->GetRefreshAnimation(), 1u);
        EXPECT_TRUE(lpStates->IsActive());
    }
    EXPECT_EQ(lpStates->lpAI->dwState, 0u) << "activation ended the AI's spawning";
    // An instance that belongs to no entity has to be reported as an error, just like a null one.
    CAnimation_Instance kLonely;
    EXPECT_EQ(lpLevel->_DynamicEntityAnimationCallback(&kLonely, Anim_End), Res_Error);
    EXPECT_EQ(lpLevel->_DynamicEntityAnimationCallback(nullptr, Anim_End), Res_Error);
    // The static form gets neither user data nor a level, so it has to find its way from the
    // instance alone.
    EXPECT_EQ(CKyr_Level::DynamicEntityAnimationCallback(&lpStates->AnimationInstance, nullptr, Anim_End, nullptr),
              Res_Ok);
}

TEST_F(CreatureAnimation, DestroyOnAnimEndDeactivatesAtAnyEndButDying)
{
    lpStates->dwFlags |= CKyr_Entity::Flag_DestroyOnAnimEnd;
    // State 2 is dying. Its end leaves the entity active in spite of the flag, while the end of
    // state 0 below switches it off.
    lpStates->SetAnimationState(2, 0);
    End(lpStates);
    EXPECT_TRUE(lpStates->IsActive());
    lpStates->SetAnimationState(0, 0);
    End(lpStates);
    EXPECT_FALSE(lpStates->IsActive());
}

TEST_F(CreatureAnimation, TheEndOfCastingLeavesTwoShortLivedHands)
{
    CKyr_DynamicEntity* lpMan = Creature(MaleCreature, 2);
    ASSERT_NE(lpMan, nullptr);
    lpLevel->UpdateEntity(lpMan->GetCreatureData(), &lpMan->lpEntity, lpMan, lpMan->hCreature);
    // The man has hand parts in his tree and the sample creature has none, which covers both
    // outcomes of the same code.
    for (CKyr_DynamicEntity* lpCaster : {lpMan, lpStates})
    {
        const unsigned long dwBefore = lpLevel->GetNumDynamicEntities();
        lpCaster->SetAnimationState(5, 0);
        End(lpCaster);
        ASSERT_EQ(lpLevel->GetNumDynamicEntities(), dwBefore + 2);
        // New entities are appended, so the two hands are found at the old count and the one after
        // it, right hand first.
        for (unsigned long i = dwBefore; i < dwBefore + 2; ++i)
        {
            CKyr_DynamicEntity* lpHand = lpLevel->GetDynamicEntityByIndex(i);
            // Time left and total time both start at 0.1, and the entity is timed, so the hand
            // runs out by itself soon after the cast.
            EXPECT_FLOAT_EQ(lpHand->GetTime(), 0.1f);
            EXPECT_FLOAT_EQ(lpHand->GetTotalTime(), 0.1f);
            EXPECT_TRUE(lpHand->IsTimed());
            EXPECT_EQ(lpHand->GetID(), NoID);
            const wchar_t* lpName = i == dwBefore ? L"spell_r_hand" : L"spell_l_hand";
            if (lpCaster == lpMan)
            {
                ASSERT_NE(lpHand->lpEntity->lpEntities, nullptr);
                EXPECT_STREQ(lpHand->lpEntity->lpEntities->GetName(), lpName);
                // The part has left the man's own tree: it now belongs to the hand entity and
                // would otherwise be drawn twice.
                EXPECT_EQ(lpMan->lpEntity->lpEntities->GetEntityComponentByName(lpName), nullptr);
            }
            else
                EXPECT_EQ(lpHand->lpEntity->lpEntities, nullptr) << "a tree without hands gives empty ones";
        }
    }
}

TEST_F(CreatureAnimation, TheEndOfDyingRunsTheTemplatesScriptAndDropsTheController)
{
    CPhysics_System kPhysics;
    Physics_SetApplicationId("");
    ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
    CEngine_ScriptSystem kScripts;
    lpLevel->SetScriptSystem(&kScripts);
    lpStates->SetPhysicsSystem(&kPhysics);
    // A controller has to exist beforehand, or finding none after the end would prove nothing.
    ASSERT_EQ(lpStates->CreatePhysicsController(lpLevel.get(), 0.5f, 1.0f), Res_Ok);
    // Messages sent while the creature was being set up are dropped, so the list below holds just
    // those of the ending.
    kParent.kMessages.clear();
    lpStates->SetAnimationState(2, 0);
    EXPECT_EQ(End(lpStates), Res_Ok);
    std::vector<unsigned long> kTypes;
    for (const SMessage& m : kParent.kMessages)
        kTypes.push_back(m.dwType);
    // The order is checked as well as the content. The first message carries the creature's entity
    // tree.
    EXPECT_EQ(kTypes, (std::vector<unsigned long>{6, 5, 3}));
    EXPECT_EQ(kParent.kMessages[0].lpData, lpStates->lpEntity);
    EXPECT_FALSE(lpStates->hController.IsValid());
    // Dying has no follow-up: the state stays 2 and no refresh is asked for, so the body keeps its
    // last pose.
    EXPECT_EQ(lpStates->GetAnimationState(), 2u);
    EXPECT_EQ(lpStates->GetRefreshAnimation(), 0u);
    // A second end runs no second script.
    kParent.kMessages.clear();
    // The script data left by the first end is what marks the script as run, so the second end is
    // tried when that data exists.
    if (lpStates->GetScriptData())
    {
        End(lpStates);
        EXPECT_TRUE(kParent.kMessages.empty());
    }
    // The level belongs to the fixture and outlives this function, while the physics and script
    // systems are locals. It has to let go of both before they are destroyed.
    lpLevel->Destroy();
    lpLevel->SetScriptSystem(nullptr);
    Physics_SetApplicationId(nullptr);
}

TEST_F(CreatureAnimation, TreeOperationsCountAndResetBlending)
{
    const float fBefore = lpLevel->GetStats_AnimatedEntities();
    // The whole tree counts as one animated entity in the statistics, not one for each component.
    EXPECT_EQ(lpLevel->UpdateEntityAnimation(lpStates->lpEntity, 0.5f, CMath_Vector3(0, 0, 0)), Res_Ok);
    EXPECT_FLOAT_EQ(lpLevel->GetStats_AnimatedEntities(), fBefore + 1.0f);
    ASSERT_NE(lpStates->lpEntity->lpEntities, nullptr);
    EXPECT_EQ(lpLevel->ResetAnimationBlending(lpStates, 1), Res_Ok);
    EXPECT_FLOAT_EQ(lpLevel->GetStats_AnimatedEntities(), fBefore + 2.0f);
    EXPECT_EQ(lpLevel->ResetAnimationBlending(static_cast<CKyr_DynamicEntity*>(nullptr), 1), Res_Error);
    // The set reaches the components of the tree.
    CEngine_AnimationSetRef hSet;
    ASSERT_EQ(kAnimations.CreateResource(hSet, L"animations\\prop.animation", 0, 3), Res_Ok);
    EXPECT_EQ(lpLevel->SetEntityAnimation(lpStates->lpEntity, hSet), Res_Ok);
    ASSERT_NE(lpStates->lpEntity->lpEntities->lpMeshes, nullptr);
    // The set is handed down from the root through the component to its mesh, and each level has
    // to refer to it.
    EXPECT_EQ(lpStates->lpEntity->lpEntities->lpMeshes->hAnimationSet, static_cast<CEngine_AnimationSet*>(hSet));
    // No entity here has the ID 99, so the call reports an error; 1 is the ID that the fixture
    // gave its creature.
    EXPECT_EQ(lpLevel->SetDynamicEntityAnimation(99, &hSet, 1), Res_Error);
    EXPECT_EQ(lpLevel->SetDynamicEntityAnimation(1, &hSet, 1), Res_Ok);
    // The last argument asks for looping, unlike the state machine, which starts its animations to
    // play once.
    EXPECT_NE(lpStates->AnimationInstance.GetFlags() & Anim_Loop, 0u);
    // Starts at 0 so that the 1 checked below must have been written by the call. The name "wave"
    // leads to set 12, which lasts 1 + 0.25 x 12 = 4.
    float fSpeed = 0.0f;
    EXPECT_EQ(lpLevel->SetDynamicEntityAnimationType(lpStates, L"wave", fSpeed), Res_Ok);
    EXPECT_FLOAT_EQ(lpStates->AnimationInstance.GetAnimation()->GetLength(), Length(12));
    EXPECT_FLOAT_EQ(fSpeed, 1.0f);
}
