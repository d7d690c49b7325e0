// The level's tick on the sample test creature: the order of its profiler
// zones, the creation delay, drowning, the level's part of the AI (push,
// controller, cooldowns, static emitters), speed, timed life, gravity pull,
// mirroring, the caches, the scheduled sounds, the paced animation pass with
// an injected clock, and the eviction of inactive sector roots.
#include "ulmex_kyr_test_level.h"
#include "ulmex_kyr_test_tick.h"
#include "ulmex_kyr_test_tickzones.h"

#include "ulmex_kyr_world.h"

#include "core_audio_sound.h"
#include "core_math_tables.h"
#include "core_system_profiler.h"
#include "core_system_timer.h"
#include "core_test_sounddevice.h"
#include "ulmex_physics_system.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace kyrtest;

namespace
{
class LevelTick : public TickLevelTest
{
};

// Asks for the length first, then fetches the text. The additional element leaves room for the
// closing zero that the conversion to std::string relies on.
std::string ZoneTable()
{
    CSys_ProfilerSystem* lpProfiler = Sys_GetProfiler();
    std::vector<char> aText(lpProfiler->GetZoneTable(nullptr, 0) + 1);
    lpProfiler->GetZoneTable(aText.data(), static_cast<unsigned long>(aText.size()));
    return aText.data();
}

// Counts through the user pointer, so the int must live as long as the entity can still be ticked.
// It also reports an error if the level passes no entity.
Result CountCalls(SDynamicEntityMoveTimeData& kData, void* lpUser)
{
    ++*static_cast<int*>(lpUser);
    return kData.lpEntity ? Res_Ok : Res_Error;
}
} // namespace

TEST_F(LevelTick, OneTickListsItsZonesInOrder)
{
    CKyr_DynamicEntity* lpEntity = Creature(1, 0, 0, 0);
    int iCalls = 0;
    lpEntity->SetUpdateCallback(&CountCalls, &iCalls);
    lpEntity->SetUpdatedEveryFrame(1);
    Tick(62); // 0.992 s: the next tick is a second tick
    lpEntity->UpdateAnimation();
    // Empties the table, so it lists only the zones of the single tick that follows.
    Sys_GetProfiler()->ResetZones();
    Tick();
    // 62 ticks before the reset and one after it, with one callback each.
    EXPECT_EQ(iCalls, 63);
    const std::string kTable = ZoneTable();

    size_t uLast = 0;
    for (const char* lpZone : TickZones)
    {
        if (std::string(lpZone) == "DEntityEffects_Execute")
            continue; // the entity carries no effect to execute
        // The newline before and the space after the name make it match a whole entry, so a zone
        // whose name is part of a longer one isn't found in the wrong place.
        const size_t u = kTable.find(std::string("\n") + lpZone + " ");
        ASSERT_NE(u, std::string::npos) << lpZone << " in\n" << kTable;
        // Each zone must stand further down than the one before it, which checks the order and not
        // just the presence.
        EXPECT_GT(u, uLast) << lpZone << " in\n" << kTable;
        uLast = u;
    }
    // A depth of zero means that each zone opened during the ticks was closed again.
    EXPECT_EQ(Sys_GetProfiler()->GetOpenDepth(), 0u);
    Sys_GetProfiler()->ResetZones();
}

TEST_F(LevelTick, ACreationDelayHoldsEverythingButTheAnimation)
{
    CKyr_DynamicEntity* lpEntity = Creature(1, 2, 0, 3);
    // From here on the entity gets a life time, a speed, a push and a cooldown: values that a
    // normal tick changes, so that any step running during the wait would be noticed.
    lpEntity->dwFlags |= CKyr_Entity::Flag_Timed;
    lpEntity->SetSpeedEx(CMath_Vector3(0.1f, 0.0f, 0.0f));
    lpLevel->CreateDynamicEntityAIData(lpEntity);
    lpEntity->lpAI->vExtraVelocity = CMath_Vector3(3.0f, 0.0f, 0.0f);
    lpEntity->lpAI->fPushDecay = 0.1f;
    lpEntity->GetCreatureData()->fCooldowns[0] = 5.0f;
    lpEntity->SetCreationDelay(1.5f);
    lpEntity->SetVisibleInPreviousRenderFrame(1);
    lpEntity->SetAnimationState(0, 0);
    lpEntity->SetTime(10.0f);
    int iTicks = 0;
    // The limit of 200 ends the loop if the delay never runs down.
    while (lpEntity->GetCreationDelay() >= 0.001f && iTicks < 200)
    {
        Tick();
        // The first tick has started the animation by now, so there is something to pause. The end
        // of the wait must resume it, which is checked after the loop.
        if (++iTicks == 1)
            lpEntity->PauseAnimation(); // resumed when the wait is over
        // These checks also cover the tick that uses up the delay: it still holds the entity, and
        // motion begins with the tick after it.
        EXPECT_TRUE(Near(lpEntity->lpEntity->GetVectorSpace()->kPosition, CMath_Vector3(2, 0, 3)));
        EXPECT_FLOAT_EQ(lpEntity->GetTime(), 10.0f);
        EXPECT_FLOAT_EQ(lpEntity->lpAI->vExtraVelocity.x, 3.0f) << "no push decay: no AI step";
        EXPECT_FLOAT_EQ(lpEntity->GetCreatureData()->fCooldowns[0], 5.0f);
        EXPECT_EQ(lpEntity->GetTickAnimation(), 1u);
    }
    // 1.5 / 0.016 = 93.75, so the 94th tick ends the wait.
    EXPECT_EQ(iTicks, 94) << "1.5 s of 0.016 s ticks";
    EXPECT_TRUE(lpEntity->GetCurrentAnimation().IsValid()) << "the animation started while waiting";
    EXPECT_EQ(lpEntity->GetRefreshAnimation(), 0u);
    EXPECT_EQ(lpEntity->GetAnimationInstance().IsPaused(), 0);
    Tick();
    // The speed is a distance per tick and isn't scaled by the time step: 2 + 0.1 = 2.1.
    EXPECT_TRUE(Near(lpEntity->lpEntity->GetVectorSpace()->kPosition, CMath_Vector3(2.1f, 0, 3)));
    EXPECT_FLOAT_EQ(lpEntity->GetTime(), 10.0f - TickStep);
    // The push also loses its decay once per tick: 3.0 - 0.1 = 2.9. The life time and the cooldown
    // instead fall by the step in seconds.
    EXPECT_NEAR(lpEntity->lpAI->vExtraVelocity.x, 2.9f, 1e-5f);
    EXPECT_FLOAT_EQ(lpEntity->GetCreatureData()->fCooldowns[0], 5.0f - TickStep);
}

TEST_F(LevelTick, DrowningTakesATwentiethEverySeventhTick)
{
    struct SCase
    {
        float fHeight;
        int iHealth;
        int bPlayer;
        // The loss per step is a twentieth of the starting health in whole numbers, but at least
        // 1: 100 gives 5, 40 gives 2, and 15 and 3 give 1. It doesn't shrink with the health, so
        // 40 goes to 38, 36 and 34. A height of -1.6 isn't deep enough to drown.
        int iLoss;
    } kCases[] = {{-2.0f, 15, 0, 1}, {-2.0f, 100, 0, 5}, {-1.6f, 100, 0, 0}, {-2.0f, 40, 1, 2}, {-2.0f, 3, 0, 1}};
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.iHealth);
        // Removes the creature of the previous case, so that ID 1 is free again and only one
        // creature is ticked.
        while (lpLevel->GetNumDynamicEntities())
            lpLevel->DeleteDynamicEntity(0);
        kParent.kMessages.clear();
        CKyr_DynamicEntity* lpEntity = Creature(1, 0, c.fHeight, 0, c.iHealth);
        if (c.bPlayer)
            lpEntity->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
        int iExpected = c.iHealth;
        size_t uMessages = 0;
        // 21 ticks are three rounds of seven, so each case meets three drowning steps. That brings
        // the creature with 3 health to exactly 0.
        for (int t = 0; t < 21; ++t)
        {
            Tick();
            // The step counter belongs to the level and runs on from case to case, so the test
            // reads it instead of counting its own ticks.
            if (lpLevel->GetDrowningStep() == 0)
            {
                iExpected = Max(0, iExpected - c.iLoss);
                // Only the local player's losses are reported to the parent, as message 9.
                uMessages += c.bPlayer && c.iLoss ? 1 : 0;
            }
            ASSERT_EQ(lpEntity->GetCreatureData()->iHealth, iExpected) << "tick " << t;
        }
        EXPECT_EQ(kParent.Count(9), uMessages);
    }
}

TEST_F(LevelTick, SpeedMovesEntitiesThatDriveThemselves)
{
    struct SCase
    {
        int bCallback;
        unsigned long dwFlag;
        // An entity without a callback moves by its speed. One with a callback is left to that
        // callback, unless Flag_DrivenByProgram is set as well.
        int bMoves;
    } kCases[] = {{0, 0, 1}, {1, CKyr_Entity::Flag_DrivenByProgram, 1}, {1, 0, 0}};
    int iCalls = 0;
    unsigned long long qwID = 1;
    for (const SCase& c : kCases)
    {
        CKyr_DynamicEntity* lpEntity = Creature(qwID++, 5, 0, 5);
        lpEntity->SetSpeedEx(CMath_Vector3(0.5f, 0.0f, -0.25f));
        lpEntity->dwFlags |= c.dwFlag;
        if (c.bCallback)
            lpEntity->SetUpdateCallback(&CountCalls, &iCalls);
        Tick(2);
        // Two ticks of (0.5, -0.25) from (5, 5) lead to (6, 4.5).
        const CMath_Vector3 vExpected = c.bMoves ? CMath_Vector3(6.0f, 0.0f, 4.5f) : CMath_Vector3(5.0f, 0.0f, 5.0f);
        EXPECT_TRUE(Near(lpEntity->lpEntity->GetVectorSpace()->kPosition, vExpected)) << c.bCallback << c.dwFlag;
        // The stored placement has to follow the root node, or the two would drift apart.
        EXPECT_TRUE(Near(lpEntity->vsPlacement.kPosition, vExpected));
    }
    // The entities of earlier cases stay in the level. The second case's entity is called twice in
    // its own case and twice in the third, and the third's entity twice: 6 calls.
    EXPECT_EQ(iCalls, 2 + 2 + 2) << "the callback entities were called on every tick (one got two more)";
}

TEST_F(LevelTick, TimedLifeRunsOutAndTheEntityGoesOnTheNextTick)
{
    CKyr_DynamicEntity* lpEntity = Creature(1, 0, 0, 0);
    // An untimed neighbour, which shows that only the expired entity is removed.
    Creature(2, 1, 0, 1);
    lpEntity->dwFlags |= CKyr_Entity::Flag_Timed;
    lpEntity->SetTime(0.05f);
    // 0.05 - 3 x 0.016 = 0.002, so a little life is left after three ticks.
    Tick(3);
    EXPECT_EQ(lpEntity->IsActive(), 1);
    Tick();
    EXPECT_EQ(lpEntity->IsActive(), 0) << "0.05 - 4 x 0.016 < 0";
    // Running out only switches the entity off. It stays in the list until the next tick, so code
    // that walks the list has to expect inactive entries.
    EXPECT_EQ(lpLevel->GetNumDynamicEntities(), 2u);
    Tick();
    EXPECT_EQ(lpLevel->GetNumDynamicEntities(), 1u);
    EXPECT_EQ(lpLevel->GetDynamicEntityByID(1), nullptr);
    EXPECT_NE(lpLevel->GetDynamicEntityByID(2), nullptr);
}

TEST_F(LevelTick, AGravityPullArrivesAndSkipsTheRestOfThatTurn)
{
    CKyr_DynamicEntity* lpEntity = Creature(1, 0, 0, 0);
    int iCalls = 0;
    // A callback without Flag_DrivenByProgram turns off the motion by speed, so the pull alone
    // moves the entity.
    lpEntity->SetUpdateCallback(&CountCalls, &iCalls); // no speed motion of its own
    // The point is attached by entity ID, here the creature made above. Its strength is added to
    // the speed on each tick.
    CKyr_DynamicEntity::GravityPointNode* lpPoint = lpLevel->CreateDynamicEntityGravityPointData(1);
    ASSERT_NE(lpPoint, nullptr);
    lpPoint->vTarget = CMath_Vector3(1.0f, 0.0f, 0.0f);
    lpPoint->fStrength = 0.15f;
    lpEntity->SetVisibleInPreviousRenderFrame(1);
    // Speeds 0.15, 0.3, 0.45 reach 0.15, 0.45, 0.9; the fourth, 0.6, is
    // longer than the 0.1 left: arrived.
    const float kPositions[] = {0.15f, 0.45f, 0.9f};
    for (float x : kPositions)
    {
        // Cleared before each tick, so that a 1 afterwards must have been set by that tick.
        lpEntity->SetTickAnimation(0);
        Tick();
        ASSERT_EQ(lpEntity->IsActive(), 1) << x;
        EXPECT_NEAR(lpEntity->lpEntity->GetVectorSpace()->kPosition.x, x, 1e-5f);
        EXPECT_EQ(lpEntity->GetTickAnimation(), 1u);
    }
    lpEntity->SetTickAnimation(0);
    lpLevel->SetNumProcessedEntities(0);
    Tick();
    EXPECT_EQ(lpEntity->IsActive(), 0);
    // The arriving step is taken in full and not cut at the target: 0.9 + 0.6 = 1.5, past the
    // target at 1.0.
    EXPECT_NEAR(lpEntity->lpEntity->GetVectorSpace()->kPosition.x, 1.5f, 1e-5f);
    EXPECT_EQ(lpEntity->GetTickAnimation(), 0u) << "the rest of the turn was skipped";
    // The count was set to 0 before the tick, so the arriving entity wasn't counted as processed
    // either.
    EXPECT_EQ(lpLevel->GetNumProcessedEntities(), 0u);
    Tick();
    EXPECT_EQ(lpLevel->GetNumDynamicEntities(), 0u);
    EXPECT_EQ(iCalls, 4);
}

TEST_F(LevelTick, AMirrorFollowsTheMirroredRoot)
{
    CKyr_DynamicEntity* lpParent = Creature(1, 0, 0, 0);
    // Starts well away from the parent, so that standing at the parent's place can only come from
    // the mirroring.
    CKyr_DynamicEntity* lpChild = Creature(2, 9, 0, 9);
    lpChild->SetMirrorDynamicEntity(lpParent);
    // A reference to the live root, so the writes below change the parent directly. The turned
    // axes show that the orientation is copied along with the position.
    CMath_VectorSpace& vs = *lpParent->lpEntity->GetVectorSpace();
    vs.kPosition = CMath_Vector3(3.0f, 1.0f, 4.0f);
    vs.kRight = CMath_Vector3(0.0f, 0.0f, -1.0f);
    vs.kFront = CMath_Vector3(1.0f, 0.0f, 0.0f);
    Tick();
    const CMath_VectorSpace& vm = *lpChild->lpEntity->GetVectorSpace();
    EXPECT_TRUE(Near(vm.kPosition, CMath_Vector3(3, 1, 4)));
    EXPECT_TRUE(Near(vm.kRight, CMath_Vector3(0, 0, -1)));
    EXPECT_TRUE(Near(vm.kFront, CMath_Vector3(1, 0, 0)));
    // The global space must be right after the same tick, without waiting for another one.
    EXPECT_TRUE(Near(lpChild->lpEntity->GetGlobalVectorSpace()->kPosition, CMath_Vector3(3, 1, 4)));
}

TEST_F(LevelTick, TheAIStepDecaysPushDrivesTheControllerAndClampsCooldowns)
{
    CPhysics_System kPhysics;
    Physics_SetApplicationId("");
    ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
    CKyr_DynamicEntity* lpEntity = Creature(1, 4, 0, 4);
    lpEntity->SetPhysicsSystem(&kPhysics);
    ASSERT_EQ(lpEntity->CreatePhysicsController(lpLevel.get(), 0.5f, 1.0f), Res_Ok);
    lpLevel->CreateDynamicEntityAIData(lpEntity);
    lpEntity->lpAI->vExtraVelocity = CMath_Vector3(0.0f, 0.0f, 0.25f);
    lpEntity->lpAI->fPushDecay = 0.1f;
    // Points into the creature's own data, so the values can be read again after the tick.
    float* c = lpEntity->GetCreatureData()->fCooldowns;
    // Three cases: 0.01 is shorter than one step and must stop at 0, 5.0 simply loses a step, and
    // 1e9 is cut to the upper limit of 100000.
    c[0] = 0.01f;
    c[1] = 5.0f;
    c[26] = 1e9f;
    Tick();
    EXPECT_NEAR(lpEntity->lpAI->vExtraVelocity.z, 0.15f, 1e-6f);
    CPhysics_Controller* lpController = lpEntity->GetController().operator->();
    // The decay comes before the velocity is handed over: the controller gets 0.25 - 0.1 = 0.15
    // and not 0.25. Gravity is added as a plain speed of -9.81.
    EXPECT_TRUE(Near(lpController->GetLinearVelocity(), CMath_Vector3(0.0f, -9.81f, 0.15f)));
    // A controller of this size has its position 1.0 above the root of the creature, so the root
    // is found by going down by that much.
    const CMath_Vector3 vRoot = lpController->GetPosition() - CMath_Vector3(0.0f, 1.0f, 0.0f);
    EXPECT_TRUE(Near(lpEntity->lpEntity->GetVectorSpace()->kPosition, vRoot));
    EXPECT_FLOAT_EQ(c[0], 0.0f);
    EXPECT_FLOAT_EQ(c[1], 5.0f - TickStep);
    EXPECT_FLOAT_EQ(c[26], 100000.0f);
    // 0.15 falls to 0.05 and then to 0. A rest smaller than the decay is dropped, so the push
    // never turns round.
    Tick(2);
    EXPECT_TRUE(Near(lpEntity->lpAI->vExtraVelocity, CMath_Vector3(0, 0, 0))) << "0.05 is below the decay";
    EXPECT_TRUE(Near(lpController->GetLinearVelocity(), CMath_Vector3(0.0f, -9.81f, 0.0f)));
    {
        logtest::CScratchLog kLog(L"level_tick_ai.htm");
        // No entity has ID 7. The scratch log catches the message, which must name the ID that was
        // asked for.
        EXPECT_EQ(lpLevel->MoveTime_AI(7, TickStep), Res_Error);
        EXPECT_NE(kLog.Text().find(L"failed to find dynamic entity: 7"), std::wstring::npos);
    }
    lpEntity->SetPhysicsSystem(nullptr);
    // The level belongs to the fixture and would outlive the local physics system. It is destroyed
    // here so that its controller goes before the system that it was made with.
    lpLevel->Destroy();
    kPhysics.Destroy();
    Physics_SetApplicationId(nullptr);
}

TEST_F(LevelTick, ACreatureOfAStaticEmitterKeepsItsControllerAndRoot)
{
    CPhysics_System kPhysics;
    Physics_SetApplicationId("");
    ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
    std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
    CKyr_CreatureEmitter* lpStatic = lpWorld->GetAISystem()->GetEmitters().Add();
    CKyr_CreatureEmitter* lpMoving = lpWorld->GetAISystem()->GetEmitters().Add();
    // Emitter 0 is the static one and emitter 1 is not; the cases below refer to them by these
    // indices. lpStatic is used after the second Add, so the list must not move its items when it
    // grows.
    lpStatic->dwFlags = CKyr_CreatureEmitter::Flag_Static;
    lpMoving->dwFlags = CKyr_CreatureEmitter::Flag_Unique;
    lpLevel->SetWorld(lpWorld.get());
    struct SCase
    {
        int iEmitter;
        int bTemplate;
        int bHeld;
    } kCases[] = {{0, 1, 1}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 0}};
    unsigned long long qwID = 1;
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.iEmitter);
        CKyr_DynamicEntity* lpEntity = Creature(qwID++, 4, 0, 4);
        lpEntity->SetPhysicsSystem(&kPhysics);
        ASSERT_EQ(lpEntity->CreatePhysicsController(lpLevel.get(), 0.5f, 1.0f), Res_Ok);
        lpLevel->CreateDynamicEntityAIData(lpEntity);
        lpEntity->lpAI->iEmitter = k.iEmitter;
        lpEntity->lpAI->vExtraVelocity = CMath_Vector3(1.0f, 0.0f, 0.0f);
        lpEntity->lpAI->fPushDecay = 0.1f;
        if (!k.bTemplate)
            lpEntity->hCreature.Destroy();
        // Puts the root far from its controller. A held creature stays at 7, 7, 7, while any other
        // is brought back to its controller by the tick.
        lpEntity->lpEntity->GetVectorSpace()->kPosition = CMath_Vector3(7.0f, 7.0f, 7.0f);
        Tick();
        CPhysics_Controller* lpController = lpEntity->GetController().operator->();
        if (k.bHeld)
        {
            EXPECT_TRUE(Near(lpController->GetLinearVelocity(), CMath_Vector3(0, 0, 0)));
            EXPECT_TRUE(Near(lpEntity->lpEntity->GetVectorSpace()->kPosition, CMath_Vector3(7, 7, 7)));
        }
        else
        {
            // 1.0 - 0.1 = 0.9 of the push is left and gravity acts, while the held creature above
            // gets no velocity at all.
            EXPECT_TRUE(Near(lpController->GetLinearVelocity(), CMath_Vector3(0.9f, -9.81f, 0.0f)));
            EXPECT_TRUE(Near(lpEntity->lpEntity->GetVectorSpace()->kPosition,
                             lpController->GetPosition() - CMath_Vector3(0, 1, 0)));
        }
        EXPECT_NEAR(lpEntity->lpAI->vExtraVelocity.x, 0.9f, 1e-6f) << "the push decays either way";
    }
    lpLevel->Destroy();
    // The level holds a plain pointer to the world. It is destroyed and detached before the world
    // is freed, and the physics system goes after both.
    lpLevel->SetWorld(nullptr);
    lpWorld.reset();
    kPhysics.Destroy();
    Physics_SetApplicationId(nullptr);
}

namespace
{
// A model manager whose models need no device: any file makes one.
class CBareModels : public TResourceManager<CGraphics_Model>
{
public:
    Result InitializeObject(CGraphics_Model*, CFile_Parser*, unsigned long) override { return Res_Ok; }
};
} // namespace

TEST_F(LevelTick, CachedModelsLiveSixtySecondsAndSeventeenWhenCachedAgain)
{
    // Declared before the handles, so it is destroyed after them.
    CBareModels kModels;
    TResourceManager<CGraphics_Model>::THandleR hOnce, hAgain;
    ASSERT_EQ(kModels.CreateResource(hOnce, Prop(), 0, 3), Res_Ok);
    ASSERT_EQ(kModels.CreateResource(hAgain, Gem(), 0, 3), Res_Ok);
    ASSERT_TRUE(hOnce.IsValid() && hAgain.IsValid());
    lpLevel->CacheModelResources(hOnce, 0);
    lpLevel->CacheModelResources(hAgain, 0);
    Tick(625); // 10 s
    // Caching it again doesn't add to the life but sets it to 17 s from now: it ends at 27 s
    // instead of 60 s.
    lpLevel->CacheModelResources(hAgain, 0);
    // Looks for the handle by its value. The position in the cache can't be used, since entries
    // drop out as they expire.
    auto Cached = [&](TResourceManager<CGraphics_Model>::THandleR& h) {
        for (unsigned long i = 0; i < lpLevel->GetNumCachedModelHandles(); ++i)
            if (lpLevel->GetCachedModelHandle(i)->hModel.GetHandle() == h.GetHandle())
                return true;
        return false;
    };
    // 625 + 1050 = 1675 ticks of 0.016 s are 26.8 s, just before the 27 s limit; 25 more pass it.
    Tick(1050); // 26.8 s
    EXPECT_TRUE(Cached(hAgain));
    Tick(25); // 27.2 s
    EXPECT_FALSE(Cached(hAgain)) << "17 s after it was cached again";
    EXPECT_TRUE(Cached(hOnce));
    // 3740 ticks in all, 0.16 s short of the minute. The 20 that follow carry the time past it.
    Tick(2040); // 59.84 s
    EXPECT_TRUE(Cached(hOnce));
    Tick(20); // 60.16 s
    EXPECT_FALSE(Cached(hOnce));
    EXPECT_EQ(lpLevel->GetNumCachedModelHandles(), 0u);
}

TEST_F(LevelTick, ScheduledSoundsWaitThenPlayByDistanceAndSide)
{
    HWND hWindow = CreateAudioTestWindow(L"LevelTickSound");
    CTestAudioSystem kAudio;
    ASSERT_EQ(kAudio.Create(hWindow), Res_Ok);
    Math_InitLookupTables();
    kCreatures.SetAudioSystem(&kAudio);
    CKyr_DynamicEntity* lpLoud = Creature(1, 0, 0, 0);
    lpLoud->hCreature->LoadAnimationSounds();
    lpLoud->SetRefreshAnimation(0); // its own animation schedules no sound
    CDataBase_Creature::CSound* lpRecord = lpLoud->hCreature->GetAnimationSoundByIndex(0);
    ASSERT_NE(lpRecord, nullptr);
    CAudio_Sound& kSound = lpRecord->kSound;
    ASSERT_NE(kSound.GetSound(), nullptr);
    // Copied once, so all positions below are relative to the same camera.
    const CMath_Vector3 vEye = kCamera.GetPosition(), vRight = kCamera.GetRight();
    // Fills in the entry by hand, the way the tests need it: a delay in seconds, a position and a
    // direct pointer to the sound. Some tests below set dwRecord afterwards, which makes the entry
    // find its sound by record.
    auto Schedule = [&](const CMath_Vector3& p, float fDelay) {
        CKyr_Level::CScheduledSound* s = lpLevel->kScheduledSounds.Add();
        s->hCreature = lpLoud->hCreature;
        s->lpSound = &kSound;
        s->fDelay = fDelay;
        s->vPosition = p;
    };
    // DirectSound gives the pan as -10000 for left to 10000 for right; the division brings it to
    // the range of -1 to 1.
    auto Pan = [&] {
        LONG l = 0;
        kSound.GetSound()->GetPan(&l);
        return static_cast<float>(l) / 10000.0f;
    };
    struct SCase
    {
        CMath_Vector3 p;
        float fVolume;
        // The volume is full up to 10 units and falls evenly to 0 at 40: at 25 units it is (40 -
        // 25) / 30 = 0.5. The pan depends on the side and not on the distance, so both sounds on
        // the left get -1.
        float fPan;
    } kCases[] = {{vEye + vRight * 10.0f, 1.0f, 1.0f},
                  {vEye - vRight * 40.0f, 0.0f, -1.0f},
                  {vEye - vRight * 25.0f, 0.5f, -1.0f},
                  {vEye, 1.0f, 0.0f}};
    for (const SCase& c : kCases)
    {
        kSound.Stop(1);
        // 0.5 is none of the expected values, so a pan that the tick doesn't set is noticed.
        kSound.SetPan(0.5f);
        Schedule(c.p, 0.0f);
        Tick();
        EXPECT_EQ(lpLevel->kScheduledSounds.GetNumItems(), 0u);
        EXPECT_NEAR(kSound.GetVolume(), c.fVolume, 0.02f);
        EXPECT_NEAR(Pan(), c.fPan, 0.001f) << "a sound at the camera is centred, not NaN";
    }
    // A delay of 0.5 s waits 31 ticks; one at 10 units is heard.
    kSound.Stop(1);
    // Without a capture file the path is empty, and the check by ear below is skipped.
    const std::wstring kCapture = CapturePath();
    // Remembers how much was captured so far, so the sounds of the cases above aren't taken for
    // this one.
    const unsigned long long qwStart = kCapture.empty() ? 0 : ReadCapture(kCapture.c_str(), 0).size();
    Schedule(vEye + vRight * 10.0f, 0.5f);
    // 31 x 0.016 = 0.496, still below the delay; the next tick reaches 0.512.
    Tick(31);
    EXPECT_EQ(lpLevel->kScheduledSounds.GetNumItems(), 1u);
    EXPECT_FALSE(kSound.IsPlaying());
    Tick();
    EXPECT_EQ(lpLevel->kScheduledSounds.GetNumItems(), 0u);
    if (!kCapture.empty())
    {
        bool bHeard = false;
        // The capture fills in real time and not in level time, so it is polled for up to 30 s.
        for (auto t0 = std::chrono::steady_clock::now();
             !bHeard && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30);
             std::this_thread::sleep_for(std::chrono::milliseconds(20)))
            bHeard = HasSound(ReadCapture(kCapture.c_str(), qwStart));
        EXPECT_TRUE(bHeard);
    }
    // A template read again (a loaded save reads the creatures it preloads
    // anew) frees its old sound records: a sound scheduled before by its
    // record plays that record of the template as it is now (the freed one
    // would be called), and one whose record is gone plays nothing.
    kSound.Stop(1);
    Schedule(vEye + vRight * 10.0f, 0.5f);
    lpLevel->kScheduledSounds[0]->dwRecord = 0;
    Schedule(vEye, 0.5f);
    // One past the last record, so this entry has no sound to find.
    lpLevel->kScheduledSounds[1]->dwRecord = lpLoud->hCreature->GetNumAnimationSounds();
    CDataBase_CreatureHandle hAgain;
    const unsigned long dwAgain = TResourceManager<CDataBase_Creature>::Flag_Reinitialize;
    ASSERT_EQ(kCreatures.CreateResource(hAgain, StatesCreature, dwAgain, 3), Res_Ok);
    // The flag makes the manager read the template again into the same object, so handles taken
    // earlier stay valid while the records inside are replaced.
    ASSERT_EQ(static_cast<CDataBase_Creature*>(hAgain), static_cast<CDataBase_Creature*>(lpLoud->hCreature));
    lpLoud->hCreature->LoadAnimationSounds();
    // kSound still refers to the old record and must not be used from here on.
    CDataBase_Creature::CSound* lpNewRecord = lpLoud->hCreature->GetAnimationSoundByIndex(0);
    ASSERT_NE(lpNewRecord, nullptr);
    ASSERT_NE(lpNewRecord->kSound.GetSound(), nullptr);
    // The entry looks its record up when asked, so it returns the new one although it was
    // scheduled before the reload.
    EXPECT_EQ(lpLevel->kScheduledSounds[0]->GetSound(), &lpNewRecord->kSound);
    EXPECT_EQ(lpLevel->kScheduledSounds[1]->GetSound(), nullptr);
    lpNewRecord->kSound.Stop(1);
    // 32 ticks use up both delays. The entry without a sound must leave the list as well.
    Tick(32);
    EXPECT_EQ(lpLevel->kScheduledSounds.GetNumItems(), 0u);
    EXPECT_TRUE(lpNewRecord->kSound.IsPlaying());
    EXPECT_NEAR(lpNewRecord->kSound.GetVolume(), 1.0f, 0.02f);
    hAgain.Destroy();
    // A sound still waiting goes with the level: it holds its template.
    Schedule(vEye, 10.0f);
    lpLevel->kScheduledSounds[0]->dwRecord = 0;
    // The level goes first because its waiting entries hold the template. The template manager
    // then lets go of the audio system, and the window is closed last.
    lpLevel->Destroy();
    EXPECT_EQ(lpLevel->kScheduledSounds.GetNumItems(), 0u);
    kCreatures.SetAudioSystem(nullptr);
    kAudio.Destroy();
    DestroyWindow(hWindow);
}

namespace
{
// Static because the timer takes a plain function, which can't carry an object.
long long s_qwCounter = 0;
int FakeCounter(long long* lpValue)
{
    *lpValue = s_qwCounter;
    // Nonzero means success, as with QueryPerformanceCounter.
    return 1;
}
// The level's second timer reads this counter from now on.
class CFakeClock
{
public:
    CFakeClock()
    {
        LARGE_INTEGER k;
        QueryPerformanceFrequency(&k);
        qwFrequency = k.QuadPart;
        QueryPerformanceCounter(&k);
        // Starts at the real counter, since the level's timer may already have read it; a start at
        // 0 would make time run backwards.
        s_qwCounter = k.QuadPart;
        SetTimerCounter(nullptr, &FakeCounter);
    }
    // Puts the real counter back, or later tests would run on a clock that stands still.
    ~CFakeClock() { SetTimerCounter(nullptr, nullptr); }
    void Advance(double fSeconds)
    {
        // Only the counter is replaced, so the seconds are converted with the machine's real
        // frequency.
        s_qwCounter += static_cast<long long>(fSeconds * static_cast<double>(qwFrequency));
    }

private:
    long long qwFrequency;
};
} // namespace

TEST_F(LevelTick, TheAnimationPassWaitsForWallTimeAndSkipsWhatIsNotSeen)
{
    CKyr_DynamicEntity* lpSeen = Creature(1, 0, 0, 0);
    CKyr_DynamicEntity* lpBehind = Creature(2, 0, 0, -60);
    CKyr_DynamicEntity* lpPlayer = Creature(3, 2, 0, 0);
    lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
    CFakeClock kClock;
    auto Flag = [&] {
        for (CKyr_DynamicEntity* e : {lpSeen, lpBehind, lpPlayer})
            e->SetTickAnimation(1);
    };
    EXPECT_EQ(lpLevel->MoveAnimations(nullptr, 1), Res_Error);
    Flag();
    kClock.Advance(1.0);
    // With 0 the call leaves the elapsed second unused: the next call runs its pass although the
    // clock hasn't moved on.
    EXPECT_EQ(lpLevel->MoveAnimations(&kCamera, 0), Res_Ok);
    EXPECT_EQ(lpSeen->GetTickAnimation(), 1u) << "animate 0 does nothing";
    // The pass adds to this number and doesn't start it anew, so it is set to 0 once and then read
    // as a running total.
    lpLevel->SetStats_AnimatedEntities(0.0f);
    EXPECT_EQ(lpLevel->MoveAnimations(&kCamera, 1), Res_Ok);
    EXPECT_FLOAT_EQ(lpLevel->GetStats_AnimatedEntities(), 1.0f) << "only the seen creature";
    // The flag is cleared for the skipped entities too, so it doesn't pile up until they come into
    // view.
    for (CKyr_DynamicEntity* e : {lpSeen, lpBehind, lpPlayer})
        EXPECT_EQ(e->GetTickAnimation(), 0u);
    Flag();
    // A call that comes too early leaves the flags set and doesn't restart the wait. The two steps
    // of 0.010 s therefore add up to 0.020 s, and the second call runs the pass.
    kClock.Advance(0.010);
    lpLevel->MoveAnimations(&kCamera, 1);
    EXPECT_FLOAT_EQ(lpLevel->GetStats_AnimatedEntities(), 1.0f) << "below 0.016 s of wall time";
    EXPECT_EQ(lpSeen->GetTickAnimation(), 1u);
    kClock.Advance(0.010);
    lpLevel->MoveAnimations(&kCamera, 1);
    EXPECT_FLOAT_EQ(lpLevel->GetStats_AnimatedEntities(), 2.0f);
    EXPECT_EQ(lpSeen->GetTickAnimation(), 0u);
    // A living creature's tree stands at its scale; a dead one's is left.
    CMath_Vector3& vChild = lpSeen->lpEntity->lpEntities->GetVectorSpace()->kPosition;
    // Alive first, then dead. The pass changes the position in place, so it is set back to 0.5
    // each time: alive it becomes 0.5 x 2.0 = 1.0, dead it stays 0.5.
    for (int iHealth : {20, 0})
    {
        vChild.y = 0.5f;
        lpSeen->GetCreatureData()->fScale = 2.0f;
        lpSeen->GetCreatureData()->iHealth = iHealth;
        lpSeen->SetTickAnimation(1);
        kClock.Advance(0.02);
        lpLevel->MoveAnimations(&kCamera, 1);
        EXPECT_FLOAT_EQ(vChild.y, iHealth ? 1.0f : 0.5f);
        EXPECT_FLOAT_EQ(lpSeen->lpEntity->lpEntities->GetGlobalVectorSpace()->kPosition.y, vChild.y);
    }
}

namespace
{
// Ticks a level with sectors and placed instances, using a default camera and empty player data.
class LevelTickSectors : public LevelFixture
{
protected:
    LevelTickSectors() : lpPlayer(new CDataBase_PlayerData) {}
    // ASSERT needs a void function and leaves only this one, so a failed tick is reported but the
    // calling test goes on.
    void Tick(int bMoveAllStatic)
    {
        ASSERT_EQ(kLevel.MoveTime(bMoveAllStatic, TickStep, kCamera, *lpPlayer, 0), Res_Ok);
    }
    std::unique_ptr<CDataBase_PlayerData> lpPlayer;
    CGraphics_Camera kCamera;
};
} // namespace

TEST_F(LevelTickSectors, StaticRootsMoveOnRequestAndDynamicOnesAlways)
{
    ASSERT_EQ(Load(LevelText({{Prop(), 10, 10, L"", L"", {}}, {Prop(), 20, 10, L"", L"", {L"dynamic"}}})), Res_Ok);
    ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
    CKyr_Level::EntityNode* lpStatic = RootOf(kLevel, Instance(0));
    CKyr_Level::EntityNode* lpDynamic = RootOf(kLevel, Instance(1));
    ASSERT_TRUE(lpStatic && lpDynamic);
    // Only the local positions change here. The global ones follow when a root is moved, so they
    // show which roots a tick has reached.
    lpStatic->GetVectorSpace()->kPosition.y = 3.0f;
    lpDynamic->GetVectorSpace()->kPosition.y = 3.0f;
    kLevel.SetNumProcessedEntities(0);
    Tick(0);
    EXPECT_FLOAT_EQ(lpDynamic->GetGlobalVectorSpace()->kPosition.y, 3.0f);
    EXPECT_FLOAT_EQ(lpStatic->GetGlobalVectorSpace()->kPosition.y, 0.0f);
    // Only the dynamic root was moved.
    EXPECT_EQ(kLevel.GetNumProcessedEntities(), 1u);
    Tick(1);
    EXPECT_FLOAT_EQ(lpStatic->GetGlobalVectorSpace()->kPosition.y, 3.0f);
    // The count runs on: 1 from the first tick and 2 from this one, since the dynamic root moves
    // in both.
    EXPECT_EQ(kLevel.GetNumProcessedEntities(), 3u);
}

TEST_F(LevelTickSectors, AnEvictedNamedInstanceIsRebuiltUnlessScripted)
{
    ASSERT_EQ(
        Load(LevelText({{Prop(), 10, 10, L"crate", L"", {}}, {Prop(), 20, 10, L"door", L"scripts\\door.script", {}}})),
        Res_Ok);
    ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
    for (unsigned long i = 0; i < 2; ++i)
    {
        CKyr_Level::EntityNode* lpRoot = RootOf(kLevel, Instance(i));
        ASSERT_NE(lpRoot, nullptr) << i;
        // Marks the root for removal. The tree itself is still there until the tick below evicts
        // it.
        lpRoot->Deactivate();
    }
    Tick(0);
    for (unsigned long i = 0; i < 2; ++i)
    {
        // The eviction empties the name of the instance and clears its pointer to the tree.
        EXPECT_EQ(Instance(i)->GetName()[0], L'\0') << i;
        EXPECT_EQ(Instance(i)->GetEntity(), nullptr);
        EXPECT_EQ(RootOf(kLevel, Instance(i)), nullptr);
    }
    // Switching the sector off and on makes it go through its instances again.
    kLevel.DeactivateSector(0, 0);
    kLevel.ActivateSector(0, 0);
    EXPECT_NE(RootOf(kLevel, Instance(0)), nullptr) << "the emptied name lets the sector build it";
    // Its name is empty now too, so it is the script that keeps the sector from building it.
    EXPECT_EQ(RootOf(kLevel, Instance(1)), nullptr) << "a scripted instance is built by Load only";
}
