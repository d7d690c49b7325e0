// The client's tick on the small sample level under fake clocks: the
// regeneration table, the camera distance and the free camera, the head
// bob, the hidden-creature spawn scan, a map-change tick, the world's
// animate flag and the projectile homing step.
#include "game_kyr_client_test_level.h"

#include <gtest/gtest.h>

using namespace clienttest;

TEST(ClientFrame, RegenerationIntervalsFollowVitalitySettingCursesAndDevotion)
{
    // fHealthInterval is the interval that the vitality gives, and fFactor is what the
    // regeneration setting makes of it.
    struct SCase
    {
        const char* lpName;
        int iVitality;
        unsigned long dwSetting;
        float fHealthInterval, fFactor;
    };
    // The setting's factor scales the whole new countdown.
    const SCase kCases[] = {{"vitality 10", 10, 1, 6.0f, 1.0f},
                            {"vitality 20", 20, 1, 1.0f, 1.0f},
                            {"vitality 21", 21, 1, 1.0f, 1.0f},
                            {"vitality 15", 15, 1, 3.5f, 1.0f},
                            {"vitality 10 at setting 0", 10, 0, 6.0f, 0.8f},
                            {"vitality 10 at setting 3", 10, 3, 6.0f, 1.4f}};
    WithLevel([&](CClientLevel& k) {
        CDataBase_CreatureData& d = *k.lpPlayer->GetCreatureData();
        for (const SCase& t : kCases)
        {
            SCOPED_TRACE(t.lpName);
            d.iVitality = t.iVitality;
            k.World()->GetPlayerData()->SetHealthFaithRegenerationSpeed(t.dwSetting);
            // Health 1 leaves room for the point that is about to be gained.
            d.SetHealth(1);
            // The countdown runs out within this one 16 ms tick, while the one for mana is far
            // from due, so each row sees a single health point and nothing else.
            d.fHealthUpdateTime = 0.001f;
            d.fManaUpdateTime = 100.0f;
            const int iBefore = d.GetHealth();
            k.Tick();
            EXPECT_EQ(d.GetHealth(), iBefore + 1);
            // The interval falls by 0.5 s for each vitality point from 6.0 at 10 to 1.0 at 20, and
            // stays there at 21. The overshoot of the tick is kept and scaled too: at setting 0
            // the new countdown is (0.001 - 0.016 + 6.0) x 0.8 = 4.788.
            EXPECT_NEAR(d.fHealthUpdateTime, (0.001f - 0.016f + t.fHealthInterval) * t.fFactor, 1e-4f);
        }
        // Faith with the maximum below k: the interval is 5 x m x e.
        k.World()->GetPlayerData()->SetHealthFaithRegenerationSpeed(1);
        d.iIntelligence = 20;
        d.iLevel = 10;
        d.cSkills[36] = 10; // devotion
        d.SetMana(0);
        d.fManaUpdateTime = 0.001f;
        k.Tick();
        // Ten points of devotion take off 10 x 0.045 = 0.45, so the interval is 5 x 0.55 = 2.75 s
        // and the countdown 2.735 s after the overshoot.
        EXPECT_NEAR(d.fManaUpdateTime, 0.001f - 0.016f + 5.0f * (1.0f - 10 * 0.045f), 1e-3f);
        EXPECT_EQ(d.GetMana(), 1);
    });
}

TEST(ClientFrame, CameraDistanceSmoothingAndTheFreeCamera)
{
    WithLevel([&](CClientLevel& k) {
        struct SCase
        {
            float d, fAfter;
        };
        // s = max(0.2 d, 0.1); a distance of at most s stays.
        const SCase kCases[] = {{5.0f, 4.0f}, {0.3f, 0.2f}, {0.05f, 0.05f}};
        // The camera starts too far out by d. At 5.0 the step is 1.0 and leaves 4.0. At 0.3 a
        // fifth would be 0.06, so the minimum of 0.1 applies and leaves 0.2. At 0.05 the rest is
        // smaller than the step and is left as it is.
        for (const SCase& t : kCases)
        {
            k.c->fTargetCameraDistance = 10.0f;
            k.c->fCurrentCameraDistance = 10.0f + t.d;
            k.Tick();
            EXPECT_NEAR(k.c->fCurrentCameraDistance - 10.0f, t.fAfter, 1e-4f) << t.d;
        }
        // The free camera moves by the speed per tick, whatever the step.
        k.World()->SetCameraLockOnPlayer(0);
        k.c->SetUnlockCameraFreeMovement(1);
        k.c->SetUnlockedCameraMovementSpeed(0.5f);
        // Movement key 2 goes forward, so the camera should travel along its own front.
        k.c->bMovementKeys[2] = 1;
        CGraphics_Camera* lpCamera = k.World()->GetCamera();
        const CMath_Vector3 p = lpCamera->GetPosition(), f = lpCamera->GetFront();
        // A step of 0.1 s in place of the usual 0.016 shows that time does not enter: the camera
        // covers the full 0.5, not 0.05.
        k.c->MoveTime(0.1f, 1);
        const CMath_Vector3 q = lpCamera->GetPosition();
        EXPECT_NEAR(q.x - p.x, f.x * 0.5f, 1e-3f);
        EXPECT_NEAR(q.z - p.z, f.z * 0.5f, 1e-3f);
        k.c->bMovementKeys[2] = 0;
    });
}

TEST(ClientFrame, HeadBobWrapsAtTwoPi)
{
    WithLevel([&](CClientLevel& k) {
        // One tick with the forward key adds 0.25. 6.2 + 0.25 = 6.45 is past two pi, about 6.2832,
        // so the value comes back as about 0.167.
        k.World()->SetFirstPersonBobPercentage(6.2f);
        k.c->bMovementKeys[2] = 1;
        k.Tick();
        EXPECT_NEAR(k.World()->GetFirstPersonBobPercentage(), 6.45f - 6.2831855f, 1e-4f);
        k.c->bMovementKeys[2] = 0;
        k.c->bMovementKeys[3] = 1;
        // Key 3 counts the other way. 0.1 - 0.25 = -0.15 falls below zero and is lifted by two pi
        // to about 6.133.
        k.World()->SetFirstPersonBobPercentage(0.1f);
        k.Tick();
        EXPECT_NEAR(k.World()->GetFirstPersonBobPercentage(), 0.1f - 0.25f + 6.2831855f, 1e-4f);
        k.c->bMovementKeys[3] = 0;
        // With no key down the bob goes straight to 0 and does not fade from where it was.
        k.Tick();
        EXPECT_EQ(k.World()->GetFirstPersonBobPercentage(), 0.0f);
    });
}

TEST(ClientFrame, HiddenSpawnScanKeepsItsCursorWaitsOnStreamingAndKeepsFlagFour)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_AISystem* lpAI = k.World()->GetAISystem();
        // 250 emitters far away: the scan walks 100 a tick, cyclically.
        TPArray<CKyr_CreatureEmitter>& kList = lpAI->GetEmitters();
        // The level's own emitters are removed, so that the indices and the wrap at 250 are known.
        kList.DeleteAll();
        for (int i = 0; i < 250; ++i)
        {
            CKyr_CreatureEmitter* e = kList.Add();
            e->kVectorSpace.kPosition = k.vHome + CMath_Vector3(1000.0f, 0.0f, 0.0f);
        }
        // Three ticks take the cursor to 100, to 200 and then to 300, which is 50 after the wrap.
        k.c->dwEmitterScanCursor = 0;
        k.Tick();
        EXPECT_EQ(k.c->dwEmitterScanCursor, 100u);
        k.Tick();
        k.Tick();
        EXPECT_EQ(k.c->dwEmitterScanCursor, 50u) << "wrapped at 250";
        // An attack-hidden emitter whose definition is not there yet: wait.
        kList.Get(60)->dwFlags = CKyr_CreatureEmitter::Flag_AttackHidden;
        // The scan goes on from 50 and reaches emitter 60 after ten steps. It stops there, and the
        // second tick shows that it does not move past an emitter whose definition is still
        // missing.
        k.Tick();
        k.Tick();
        EXPECT_EQ(k.c->dwEmitterScanCursor, 60u) << "waits on the streaming definition";
        // With the definition in place and the player in its radius, it
        // spawns; flag 4 is set again afterwards.
        CKyr_CreatureEmitter* e = kList.Get(60);
        e->kCreatureFile = kMarauder;
        // The validity check right after the call shows that the definition is ready at once, so
        // the next tick has nothing left to wait for.
        k.World()->GetCreatureManager()->CreateResource(e->hCreature, kMarauder, 0, 3);
        ASSERT_TRUE(e->hCreature.IsValid());
        e->kVectorSpace.kPosition = k.vHome + CMath_Vector3(4.0f, 0.0f, 0.0f);
        // The height is taken from the ground at the new spot; the emitter was moved sideways from
        // vHome, where the ground may be higher or lower.
        e->kVectorSpace.kPosition.y = OnGround(*k.c, e->kVectorSpace.kPosition.x, e->kVectorSpace.kPosition.z).y;
        const unsigned long n = k.Level()->GetNumDynamicEntities();
        k.Tick();
        EXPECT_GT(k.Level()->GetNumDynamicEntities(), n) << "spawned";
        EXPECT_NE(kList.Get(60)->dwFlags & CKyr_CreatureEmitter::Flag_AttackHidden, 0u);
        // The scan starts again at the emitter it waited on and still gets its full hundred: 60 +
        // 100 = 160.
        EXPECT_EQ(k.c->dwEmitterScanCursor, 160u);
    });
}

TEST(ClientFrame, AMapChangeTickDoesNothingElseAndClearsTheRequest)
{
    WithLevel([&](CClientLevel& k) {
        // In a cutscene an ordinary frame would move this time on. That it is still 0 after the
        // tick proves that the tick ended with the map change.
        k.c->fCutsceneTime = 0.0f;
        k.World()->SetInCutscene(1);
        k.c->GetLoadGameFile() = L"maps\\kyr\\level_small";
        k.c->SaveGame(CKyrClient_Client::GetTemporarySavePath()); // the map change reads it back
        k.Tick();
        // A name left here would ask for the same map again on the next tick.
        EXPECT_TRUE(k.c->GetLoadGameFile().IsClear());
        EXPECT_EQ(k.c->fCutsceneTime, 0.0f) << "no frame ran";
        EXPECT_NE(k.lpSystem->LogText().find(L"loading map file maps\\kyr\\level_small"), std::wstring::npos);
        EXPECT_EQ(k.lpSystem->LogText().find(L"map failed to load"), std::wstring::npos);
        // The host is told of the change by message 23, and exactly once.
        EXPECT_EQ(k.Count(23), 1u);
        // Without a world nothing happens, and the answer is 0.
        k.World()->Destroy();
        // This has to come last, because the world is gone from here on.
        EXPECT_EQ(k.c->MoveTime(0.016f, 0), Res_Error);
    });
}

TEST(ClientFrame, TheHomingStepTurnsTowardTheTargetAndStopsWithinReach)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* t = SpawnCreature(*k.c, kMarauder, k.vHome.x + 10.0f, k.vHome.z);
        ASSERT_NE(t, nullptr);
        CKyr_DynamicEntity* m = SpawnCreature(*k.c, kMarauder, k.vHome.x, k.vHome.z + 10.0f);
        ASSERT_NE(m, nullptr);
        // The moving entity is an ordinary marauder. What makes it home is the reference ID, which
        // names its target.
        m->SetReferenceID(t->GetID());
        m->SetCreationDelay(0.5f);
        SDynamicEntityMoveTimeData kData{0.1f, m};
        // A copy of the start. The first call moves nothing, so it also serves for the length of
        // the step taken by the second.
        const CMath_Vector3 p0 = m->GetVS()->kPosition;
        EXPECT_EQ(k.c->DynamicEntityMoveTime(kData), Res_Ok);
        EXPECT_EQ(m->GetVS()->kPosition.x, p0.x) << "still in its creation delay";
        m->SetCreationDelay(0.0f);
        // The step aims 1 m above the target's position, not at its feet, so the test measures
        // against that same point.
        const CMath_Vector3 vAim = t->GetVS()->kPosition + CMath_Vector3(0, 1, 0);
        // The dot product of two unit vectors is the cosine of the angle between them, so a larger
        // value afterwards means a smaller angle to the aim.
        const float fBefore = DotProduct(m->GetVS()->kFront, Normalize(vAim - m->GetVS()->kPosition));
        k.c->DynamicEntityMoveTime(kData);
        const float fAfter = DotProduct(m->GetVS()->kFront, Normalize(vAim - m->GetVS()->kPosition));
        EXPECT_GT(fAfter, fBefore) << "turned toward the aim";
        // 3 m/s over a step of 0.1 s is 0.3 m.
        EXPECT_NEAR(Magnitude(m->GetVS()->kPosition - p0), 0.3f, 1e-3f) << "3 x step forward";
        // Within reach it is deactivated.
        m->UpdatePosition(vAim - CMath_Vector3(0.1f, 0.0f, 0.0f), 0);
        k.c->DynamicEntityMoveTime(kData);
        // The entity is switched off but not removed from the level by this call, so its pointer
        // can still be read here.
        EXPECT_FALSE(m->IsActive());
    });
}

TEST(ClientFrame, OnlyTickIndexZeroLetsTheWorldAnimate)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = SpawnCreature(*k.c, kMarauder, k.vHome.x, k.vHome.z + 5.0f);
        ASSERT_NE(m, nullptr);
        k.Level()->RemoveDynamicEntityAIData(m);
        // When several ticks fall into one frame, the first has index 0 and it alone animates. The
        // two indices that must not animate come first.
        for (DWORD dwIndex : {1ul, 2ul, 0ul})
        {
            SCOPED_TRACE(dwIndex);
            k.LookAt(m->GetVS()->kPosition);
            // The level clears this flag when it animates the creature, so setting it anew in each
            // pass shows whether that happened. View and clock are renewed too, so the passes
            // differ in the index alone.
            m->SetTickAnimation(1);
            frame_test::AdvanceFakeCounter(1.0f);
            k.Tick(dwIndex);
            EXPECT_EQ(m->GetTickAnimation(), dwIndex == 0 ? 0ul : 1ul) << "the level animated";
        }
    });
}
