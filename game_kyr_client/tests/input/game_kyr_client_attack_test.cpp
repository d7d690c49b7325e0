// The player's attack on the small sample level: who may attack whom (a
// table of distances, weapons, states, health and cooldown), the events a
// melee and a bow shot schedule in the world's list, a bow shot behind a
// wall, the request's lapse, awareness, the zero-vector orientation, and a
// hit that lowers the target's health through the world's tick.
#include "game_kyr_client_test_level.h"

#include "ulmex_physics_system.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace clienttest;

namespace
{
// Writes straight into active item slot 7 of the player's creature data. A bow is template 14 with
// variation 0; without one both fields are 0xFFFF, so a bow left by an earlier table row does not
// carry over into a melee row.
void GiveBow(CKyr_DynamicEntity* p, int bBow)
{
    CDataBase_ItemInstance& w = p->GetCreatureData()->kActiveItems[7];
    w.wItemTemplate = bBow ? 14 : 0xFFFF;
    w.wVariation = bBow ? 0 : 0xFFFF;
}

// A marauder at dz metres ahead, without AI (it stands still), as target.
CKyr_DynamicEntity* Target(CClientLevel& k, float dz)
{
    // The distance counts from vHome, not from where the player stands, so a test that needs an
    // exact range moves the creature again afterwards. On a failed spawn the player's reference ID
    // stays as it was.
    CKyr_DynamicEntity* m = SpawnCreature(*k.c, kMarauder, k.vHome.x, k.vHome.z + dz);
    if (!m)
        return nullptr;
    k.Level()->RemoveDynamicEntityAIData(m);
    // The attack calls take the player but no target. They find the target through this reference
    // ID, so it has to be set before any of them runs.
    k.lpPlayer->SetReferenceID(m->GetID());
    return m;
}

// Gives the world's own event pointers in list order, not copies. The tests read them before they
// empty the list again, and they rely on the order: the hit is looked for at the back.
std::vector<CKyr_World::SEvent*> Events(CClientLevel& k)
{
    std::vector<CKyr_World::SEvent*> v;
    for (unsigned long i = 0; i < k.World()->GetEvents()->GetNumItems(); ++i)
        v.push_back(k.World()->GetEvents()->Get(i));
    return v;
}
} // namespace

TEST(ClientAttack, WhoMayAttackWhom)
{
    // One row of the table. bMay is the expected answer and bRanged the expected output flag,
    // which is 0 for a refused bow shot as well.
    struct SCase
    {
        const char* lpName;
        float d;
        int bBow;
        unsigned long dwState;
        int iTargetHealth;
        float fCooldown;
        int bMay, bRanged;
    };
    // The ranges come in pairs around each limit, 3.0 against 3.1 and 15.0 against 15.1. The other
    // rows stand at 2.0 m, so distance cannot be the cause of a refusal. The cooldown is compared
    // as it stands, without taking off the step first: 0.002 less 0.016 would be below zero, yet
    // that row is refused, while 0.001 still passes.
    const SCase kCases[] = {
        {"melee at 3.0", 3.0f, 0, 0, 10, 0.0f, 1, 0},
        {"melee at 3.1", 3.1f, 0, 0, 10, 0.0f, 0, 0},
        {"bow at 15.0", 15.0f, 1, 0, 10, 0.0f, 1, 1},
        {"bow at 15.1", 15.1f, 1, 0, 10, 0.0f, 0, 0},
        {"running", 2.0f, 0, 1, 10, 0.0f, 1, 0},
        {"combat idle", 2.0f, 0, 4, 10, 0.0f, 1, 0},
        {"attacking", 2.0f, 0, 3, 10, 0.0f, 0, 0},
        {"falling", 2.0f, 0, 8, 10, 0.0f, 0, 0},
        {"dead target", 2.0f, 0, 0, 0, 0.0f, 0, 0},
        {"cooling down", 2.0f, 0, 0, 10, 0.002f, 0, 0},
        {"cooldown at 0.001", 2.0f, 0, 0, 10, 0.001f, 1, 0},
    };
    WithLevel([&](CClientLevel& k) {
        for (const SCase& t : kCases)
        {
            SCOPED_TRACE(t.lpName);
            CKyr_DynamicEntity* m = Target(k, t.d);
            ASSERT_NE(m, nullptr);
            // Target() put the creature on the ground measured from vHome. This puts it at the
            // player's own height, exactly t.d metres away, so a slope cannot push the 3.0 or 15.0
            // row over its limit.
            m->UpdatePosition(k.lpPlayer->GetVS()->kPosition + CMath_Vector3(0.0f, 0.0f, t.d), 0);
            GiveBow(k.lpPlayer, t.bBow);
            k.lpPlayer->SetAnimationState(t.dwState, 0);
            m->GetCreatureData()->SetHealth(t.iTargetHealth);
            k.lpPlayer->GetCreatureData()->fCooldowns[0] = t.fCooldown;
            // 7 is neither of the expected values, so the check below also proves that the call
            // writes the flag when it refuses.
            int bRanged = 7;
            EXPECT_EQ(k.c->_MoveTime_CanPlayerAttackCreature(0.016f, k.lpPlayer, bRanged) == Res_Ok, t.bMay == 1);
            EXPECT_EQ(bRanged, t.bRanged);
            // The next row spawns its own creature. Left in place, the old ones would gather
            // around the player. The player's reference ID names a removed entity until Target()
            // sets it again.
            k.Level()->RemoveDynamicEntity(m->GetID());
        }
        // No target, or the player itself.
        int bRanged = 0;
        // State and cooldown go back to values that allow an attack, so the two refusals below can
        // be put down to the reference ID.
        k.lpPlayer->SetAnimationState(0, 0);
        k.lpPlayer->GetCreatureData()->fCooldowns[0] = 0.0f;
        // The player is at distance 0 from itself, so the range rule alone would let this pass.
        k.lpPlayer->SetReferenceID(k.lpPlayer->GetID());
        EXPECT_EQ(k.c->_MoveTime_CanPlayerAttackCreature(0.016f, k.lpPlayer, bRanged), Res_Error);
        k.lpPlayer->SetReferenceID(CKyrClient_Client::NoEntity);
        EXPECT_EQ(k.c->_MoveTime_CanPlayerAttackCreature(0.016f, k.lpPlayer, bRanged), Res_Error);
    });
}

TEST(ClientAttack, AMeleeAttackSchedulesTheResultAndTheMissSoundOnZeroDamage)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = Target(k, 2.0f);
        ASSERT_NE(m, nullptr);
        // Anything already scheduled would upset the counts and the look at the back of the list,
        // so the list starts empty.
        k.World()->GetEvents()->DeleteAll();
        // The flag and its time belong together: the attack call honours a request only while it
        // is fresh, so both are set just before the call.
        k.c->bAttackRequested = 1;
        k.c->dwAttackRequestTime = k.Now();
        ASSERT_EQ(k.c->_MoveTime_AttackCreature(0.016f, k.lpPlayer, 0), Res_Ok);
        // State 3 is the "attacking" row of the table above. Together with the new cooldown it
        // keeps the player from starting a second attack at once.
        EXPECT_EQ(k.lpPlayer->GetAnimationState(), 3u);
        EXPECT_FLOAT_EQ(k.lpPlayer->GetCreatureData()->fCooldowns[0], 1.0f) << "the client's attack cooldown";
        const std::vector<CKyr_World::SEvent*> v = Events(k);
        ASSERT_FALSE(v.empty());
        // On a miss the sound is scheduled before the result, so the result is the last event in
        // both cases.
        CKyr_World::SEvent* lpHit = v.back();
        EXPECT_EQ(lpHit->dwKind, static_cast<unsigned long>(CKyr_World::Event_AttackResult));
        // The event is addressed to the target and names the attacker in its third parameter. The
        // data behind it holds both again as pointers, checked below.
        EXPECT_EQ(lpHit->qwEntity, m->GetID());
        EXPECT_EQ(lpHit->dwParameter3, static_cast<unsigned long>(k.lpPlayer->GetID()));
        // 0.3 s is the delay when the animation has no hit key. The last test of this file covers
        // an animation that has one.
        EXPECT_NEAR(lpHit->fDelay, 0.3f, 1e-5f) << "no event_hit key";
        ASSERT_NE(lpHit->lpData, nullptr);
        const SKyr_AttackResult* r = static_cast<const SKyr_AttackResult*>(lpHit->lpData);
        EXPECT_EQ(r->lpAttacker, k.lpPlayer);
        EXPECT_EQ(r->lpDefender, m);
        // The damage is not known beforehand, so the test follows whichever result was drawn. With
        // zero damage a second event, the miss sound, comes at 0.25 s, 0.05 s ahead of the result,
        // and the state parameter is 1. With damage the result stands alone.
        if (r->iDamage == 0)
        {
            ASSERT_EQ(v.size(), 2u);
            EXPECT_EQ(v[0]->dwKind, static_cast<unsigned long>(CKyr_World::Event_MissSound));
            EXPECT_NEAR(v[0]->fDelay, 0.25f, 1e-6f);
            EXPECT_EQ(k.lpPlayer->GetAnimationStateParam(), 1u);
        }
        else
            EXPECT_EQ(v.size(), 1u);
        // Facing the target; every AI-group-1 creature more aware.
        EXPECT_GT(k.lpPlayer->GetVS()->kFront.z, 0.99f);
    });
}

TEST(ClientAttack, ARequestLapsesAfter500MillisecondsUnlessAButtonIsHeld)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = Target(k, 2.0f);
        ASSERT_NE(m, nullptr);
        // The pass without the button comes first: its attack is refused, so it leaves no attack
        // behind for the held pass.
        for (int bHeld : {0, 1})
        {
            SCOPED_TRACE(bHeld);
            k.c->bAttackRequested = 1;
            k.c->dwAttackRequestTime = k.Now();
            // One millisecond past the limit, so the held button alone decides between the two
            // passes.
            k.Now() += 501;
            if (bHeld)
                k.c->GetMouse()->PressLMB();
            k.lpPlayer->SetAnimationState(0, 0);
            EXPECT_EQ(k.c->_MoveTime_AttackCreature(0.016f, k.lpPlayer, 0) == Res_Ok, bHeld == 1);
            // A lapsed request is cleared as well as refused. With the button held it stays set
            // even after the attack has gone through.
            EXPECT_EQ(k.c->bAttackRequested, bHeld);
            k.c->GetMouse()->ReleaseLMB();
        }
        // At 500 ms exactly it still holds; across the clock's wrap too.
        k.c->bAttackRequested = 1;
        // The sum wraps: 0xFFFFFF00 + 500 is 244 in 32 bits. The unsigned difference 244 -
        // 0xFFFFFF00 is 500 again, so the request is just in time. Comparing the two times
        // directly would take the request for one from the future.
        k.c->dwAttackRequestTime = 0xFFFFFF00ul;
        k.Now() = 0xFFFFFF00ul + 500;
        // The state alone is reset. The held pass has put the attack cooldown at 1.0, and this
        // call is still expected to succeed, so the cooldown has to be tested by the caller
        // beforehand.
        k.lpPlayer->SetAnimationState(0, 0);
        EXPECT_EQ(k.c->_MoveTime_AttackCreature(0.016f, k.lpPlayer, 0), Res_Ok);
    });
}

TEST(ClientAttack, ABowShotFliesAnArrowAndHitsOnlyWithAClearLine)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = Target(k, 12.0f);
        ASSERT_NE(m, nullptr);
        GiveBow(k.lpPlayer, 1);
        // Fires one shot from a fresh start and returns the events it scheduled. State, cooldown,
        // request and event list are reset each time, so the shot behind the wall differs from the
        // first by the wall alone.
        auto Shoot = [&] {
            k.World()->GetEvents()->DeleteAll();
            k.c->bAttackRequested = 1;
            k.c->dwAttackRequestTime = k.Now();
            k.lpPlayer->SetAnimationState(0, 0);
            k.lpPlayer->GetCreatureData()->fCooldowns[0] = 0.0f;
            // The arrow is a dynamic entity added at the end of the level's list. The count before
            // the shot proves that exactly one was added, and the last index then gives the arrow
            // itself.
            const unsigned long n = k.Level()->GetNumDynamicEntities();
            // The last argument is the ranged flag that _MoveTime_CanPlayerAttackCreature hands
            // out; here it is given directly.
            EXPECT_EQ(k.c->_MoveTime_AttackCreature(0.016f, k.lpPlayer, 1), Res_Ok);
            EXPECT_EQ(k.Level()->GetNumDynamicEntities(), n + 1) << "the arrow";
            CKyr_DynamicEntity* a = k.Level()->GetDynamicEntityByIndex(k.Level()->GetNumDynamicEntities() - 1);
            EXPECT_FLOAT_EQ(a->GetCreationDelay(), 0.8f);
            EXPECT_NEAR(a->GetVS()->kPosition.y - k.lpPlayer->GetVS()->kPosition.y, 1.6f, 1e-3f);
            return Events(k);
        };
        std::vector<CKyr_World::SEvent*> v = Shoot();
        ASSERT_EQ(v.size(), 1u) << "a clear line";
        // The bow's hit travels as a melee attack event, not as the attack result that a melee
        // blow schedules.
        EXPECT_EQ(v[0]->dwKind, static_cast<unsigned long>(CKyr_World::Event_MeleeAttack));
        EXPECT_EQ(v[0]->qwEntity, m->GetID());
        const float d = Magnitude(m->GetVS()->kPosition - k.lpPlayer->GetVS()->kPosition);
        // The delay is the flight time at 60 m/s: a target 12 m away is hit after 0.2 s. The
        // distance is measured again because the spawn followed the ground and not the player's
        // height.
        EXPECT_NEAR(v[0]->fDelay, d / 60.0f, 1e-4f);
        // A wall between them.
        PhysicsHandle hWall;
        // The wall stands 5 m along the 12 m line and 1.5 m up, close to the 1.6 m at which the
        // arrow starts.
        k.Wall(hWall, k.lpPlayer->GetVS()->kPosition + CMath_Vector3(0.0f, 1.5f, 5.0f), 2.0f);
        // The checks inside Shoot run again, so the arrow is still created behind the wall. The
        // pointers from the first shot are replaced here, as its events were deleted.
        v = Shoot();
        EXPECT_TRUE(v.empty()) << "the arrow flies, nothing is scheduled";
    });
}

TEST(ClientAttack, AttackingRaisesTheAwarenessOfEveryGroupOneCreature)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = Target(k, 2.0f);
        ASSERT_NE(m, nullptr);
        // 60 m to the side and not the target: its awareness can rise only if the attack reaches
        // creatures whatever their distance. It needs its AI data, since the rise goes by AI
        // group.
        CKyr_DynamicEntity* lpFar = SpawnWithAI(*k.c, kMarauder, k.vHome.x + 60.0f, k.vHome.z);
        ASSERT_NE(lpFar, nullptr);
        ASSERT_EQ(lpFar->GetAIGroup(), 1) << "the marauder is hostile";
        // The known start of 0 makes the 10.0 below the full effect of one attack.
        lpFar->GetCreatureData()->fAdditionalAwareness = 0.0f;
        k.c->bAttackRequested = 1;
        k.c->dwAttackRequestTime = k.Now();
        ASSERT_EQ(k.c->_MoveTime_AttackCreature(0.016f, k.lpPlayer, 0), Res_Ok);
        EXPECT_FLOAT_EQ(lpFar->GetCreatureData()->fAdditionalAwareness, 10.0f);
    });
}

TEST(ClientAttack, OrientingTwoEntitiesAtOneSpotLeavesTheAxesAlone)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = Target(k, 0.0f);
        ASSERT_NE(m, nullptr);
        // The two differ by 1 m in height and by nothing on the ground plane. The turn uses the
        // flat direction, which is the zero vector here; normalizing it would divide by zero and
        // put NaN into the player's axes.
        m->UpdatePosition(k.lpPlayer->GetVS()->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f), 0);
        // A copy, not a reference, so it still holds the old front after the call.
        const CMath_Vector3 f = k.lpPlayer->GetVS()->kFront;
        EXPECT_EQ(k.c->_OrientEntityTowardEntity(k.lpPlayer->GetID(), m->GetID()), Res_Error);
        EXPECT_EQ(k.lpPlayer->GetVS()->kFront.x, f.x);
        EXPECT_FALSE(std::isnan(k.lpPlayer->GetVS()->kFront.z));
        EXPECT_EQ(k.c->_OrientEntityTowardEntity(CKyrClient_Client::NoEntity, m->GetID()), Res_Error);
    });
}

TEST(ClientAttack, EndToEndTheWorldsEventLowersTheTargetsHealth)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = Target(k, 2.0f);
        ASSERT_NE(m, nullptr);
        const int iFull = m->GetCreatureData()->GetHealth();
        // High values make a hit that does damage likely, since a swing may also end in zero
        // damage and the loop has a limited number of ticks.
        k.lpPlayer->GetCreatureData()->iLevel = 50;
        k.lpPlayer->GetCreatureData()->iStrength = 200;
        k.lpPlayer->GetCreatureData()->iDexterity = 200;
        // Requests as clicks do, until one hit lands.
        int i = 0;
        // 4000 ticks of 16 ms are 64 seconds of game time. With a cooldown of 1 s that leaves room
        // for dozens of swings, so a few misses do not fail the test.
        for (; i < 4000 && m->GetCreatureData()->GetHealth() == iFull; ++i)
        {
            // The request is renewed after 400 ms, before it would lapse at 500. The cooldown
            // lasts longer than a request lives, so a single one would be gone before the next
            // swing is allowed.
            if (!k.c->bAttackRequested || k.Now() - k.c->dwAttackRequestTime > 400)
            {
                k.c->bAttackRequested = 1;
                k.c->dwAttackRequestTime = k.Now();
            }
            // The clock moves by hand along with each tick, because the age of a request is read
            // from it and not from the tick's step.
            k.Now() += 16;
            k.Tick();
        }
        EXPECT_LT(m->GetCreatureData()->GetHealth(), iFull) << "after " << i << " ticks";
    });
}

TEST(ClientAttack, TheHitDelayIsTheEventHitKeyTimesTheSpeedMultiplier)
{
    // An animation with an "event_hit" group whose "time" channel has one
    // key at 0.45 s.
    CreateDirectoryW(L"tests", nullptr);
    const wchar_t* const kPath = L"tests\\client_event_hit.animation";
    {
        // Binary mode keeps the written line ends; text mode would turn each \r\n into \r\r\n. The
        // inner block closes the stream, so the file is complete before the level loads it.
        std::ofstream f(kPath, std::ios::binary);
        f << "{\r\n\tsetlength: 1.000000\r\n\taddgroup:\r\n\t{\r\n\t\taddtitle: event_hit\r\n\t\tadddescription: \r\n"
             "\t\taddtype: NODE\r\n\t\taddicon: -1\r\n\t\taddskin: -1\r\n\t\taddflags: 0\r\n\t\taddline:\r\n\t\t{\r\n"
             "\t\t\taddtitle: time\r\n\t\t\taddskin: -1\r\n\t\t\taddflags: 0\r\n\t\t\taddcontrollertype: float_tcb\r\n"
             "\t\t\taddchannel:\r\n\t\t\t{\r\n\t\t\t\taddnode: 0.450000 0.000000 0.000000 0.000000 1.000000\r\n"
             "\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n";
    }
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = Target(k, 2.0f);
        ASSERT_NE(m, nullptr);
        CEngine_AnimationSetRef h;
        k.c->GetAnimationSystem()->CreateResource(h, kPath, 0, 3);
        ASSERT_TRUE(h.IsValid());
        k.lpPlayer->GetAnimationInstance().SetAnimation(h);
        // The expected delay is a product: with a multiplier of 2 the key at 0.45 s would put the
        // hit at 0.9 s.
        const float fSpeed = k.lpPlayer->GetAnimationInstance().GetSpeedMultiplier();
        k.World()->GetEvents()->DeleteAll();
        k.c->bAttackRequested = 1;
        k.c->dwAttackRequestTime = k.Now();
        ASSERT_EQ(k.c->_MoveTime_AttackCreature(0.016f, k.lpPlayer, 0), Res_Ok);
        const std::vector<CKyr_World::SEvent*> v = Events(k);
        ASSERT_FALSE(v.empty());
        EXPECT_NEAR(v.back()->fDelay, 0.45f * fSpeed, 1e-4f);
        // The reference is given up while the level and its animation system still exist.
        h.Destroy();
    });
    // A failed ASSERT inside the lambda leaves the lambda alone, so the file is deleted in that
    // case too.
    DeleteFileW(kPath);
}
