// One fight from end to end on the sample world (maps\kyr\level_small),
// through the whole world tick: the marauder of the level's emitter spawns
// when its sector activates, notices the local player at its awareness
// radius, chases it along a navigation path and attacks; the player's hits,
// scheduled as prepared results the way the client schedules them, kill
// it; the kill is in the bestiary, the experience with the player and the
// count with the emitter; the marauder comes back once its sector is
// entered again after the respawn delay.
#include "ulmex_kyr_test_sampleworld.h"

#include "ulmex_kyr_database_creature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace kyrtest;

namespace
{
const wchar_t* const kPlayerBody = L"gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a.creature";
const float kStep = 0.016f;

float Flat(const CMath_Vector3& a, const CMath_Vector3& b)
{
    const float x = a.x - b.x, z = a.z - b.z;
    return std::sqrt(x * x + z * z);
}

class WorldFight : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CKyr_World::ResetProcessWideTickState();
        ASSERT_EQ(kWorld.Create(nullptr), Res_Ok);
        CKyr_AISystem* lpAI = kWorld->GetAISystem();
        for (unsigned long i = 0; i < lpAI->GetNumEmitters(); ++i)
            if (wcsstr(lpAI->GetEmitter(i)->kCreatureFile.Get(), L"combat\\marauder.creature"))
                iEmitter = static_cast<int>(i);
        ASSERT_GE(iEmitter, 0) << "the sample level places the marauder";
    }
    CKyr_Level* Level() { return kWorld->GetLevel(); }
    CKyr_CreatureEmitter& Emitter() { return *kWorld->GetAISystem()->GetEmitter(iEmitter); }
    float Ground(float x, float z)
    {
        CKyr_TerrainHeights::SRaycastInfo kInfo;
        kWorld->GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(x, 0.0f, z), &kInfo);
        return kInfo.kPosition.y;
    }
    // The local player: a creature body without AI, hard to kill.
    CKyr_DynamicEntity* MakePlayer(float x, float z)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(x, Ground(x, z), z);
        const unsigned long long qwID = Level()->GetUniqueDynamicEntityID();
        if (Level()->AddDynamicEntityFromDataBase(kPlayerBody, qwID, vs) != Res_Ok)
            return nullptr;
        CKyr_DynamicEntity* lpEntity = Level()->GetDynamicEntityByID(qwID);
        Level()->RemoveDynamicEntityAIData(lpEntity);
        lpEntity->SetFlags(lpEntity->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
        lpEntity->GetCreatureData()->iHealth = lpEntity->GetCreatureData()->iHealthMax = 1000000;
        lpEntity->Activate();
        return lpEntity;
    }
    void PlacePlayer(float x, float z) { lpPlayer->UpdatePosition(CMath_Vector3(x, Ground(x, z), z), 1); }
    // The living creature of the marauder's emitter, or null.
    CKyr_DynamicEntity* Marauder()
    {
        for (unsigned long i = 0; i < Level()->GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* e = Level()->GetDynamicEntityByIndex(i);
            if (e->IsActive() && e->GetAI() && e->GetAI()->iEmitter == iEmitter)
                return e;
        }
        return nullptr;
    }
    // Every other creature of the level keeps out of the fight: group -1
    // neither takes targets nor is one.
    void KeepOthersOut(CKyr_DynamicEntity* lpFighter)
    {
        for (unsigned long i = 0; i < Level()->GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* e = Level()->GetDynamicEntityByIndex(i);
            if (e != lpFighter && e->GetAI())
                e->GetAI()->iGroup = -1;
        }
    }
    // One world tick; the player is healed after it (the rules hold its
    // health to what its statistics allow, and the test is not about it).
    void Tick(const CMath_Vector3& vFocus, float fStep = kStep)
    {
        ASSERT_EQ(kWorld->MoveTime(vFocus, fStep, 1), Res_Ok);
        if (lpPlayer)
            lpPlayer->GetCreatureData()->iHealth = lpPlayer->GetCreatureData()->iHealthMax;
    }
    CMath_Vector3 PlayerPosition() { return lpPlayer->GetVS()->kPosition; }
    // Ticks until the condition holds, at most n times; whether it held.
    template <class F> bool TickUntil(int n, F kDone)
    {
        for (int i = 0; i < n; ++i)
        {
            if (kDone())
                return true;
            Tick(PlayerPosition());
            if (HasFatalFailure())
                return false;
        }
        return kDone();
    }
    // The player's hit as the client makes it: the rules compute it on the
    // modified records, the result goes to the queue for the hit delay.
    void ScheduleHit(CKyr_DynamicEntity* lpVictim)
    {
        std::unique_ptr<CDataBase_CreatureData> lpOwn(new CDataBase_CreatureData), lpOther(new CDataBase_CreatureData);
        Level()->GetModifiedCreatureData(lpVictim, *lpOther, nullptr, *kWorld->GetPlayerData());
        Level()->GetModifiedCreatureData(lpPlayer, *lpOwn, lpOther.get(), *kWorld->GetPlayerData());
        SKyr_AttackResult* lpResult = new SKyr_AttackResult();
        if (kWorld->GetRules()->Combat_CalculateAttack(lpPlayer, *lpOwn, lpVictim, *lpOther, *lpResult, 1) != Res_Ok)
        {
            delete lpResult;
            return;
        }
        ASSERT_EQ(kWorld->ScheduleEvent(CKyr_World::Event_AttackResult, 0.3f, lpVictim->GetID(), 0, 0, 0, lpResult),
                  Res_Ok);
    }

    CSampleWorld kWorld{SharedSampleWorldHost()};
    CKyr_DynamicEntity* lpPlayer = nullptr;
    int iEmitter = -1;
};
} // namespace

TEST_F(WorldFight, AnEmitterCreatureFightsThePlayerDiesAndComesBackAfterItsDelay)
{
    const CMath_Vector3 vHome = Emitter().kVectorSpace.kPosition;
    lpPlayer = MakePlayer(vHome.x + 20.0f, vHome.z);
    ASSERT_NE(lpPlayer, nullptr);

    // The first tick activates the sectors around the player: the emitter
    // spawns its marauder.
    Tick(PlayerPosition());
    CKyr_DynamicEntity* lpMarauder = Marauder();
    ASSERT_NE(lpMarauder, nullptr) << "spawned with its sector";
    KeepOthersOut(lpMarauder);
    const float fAwareness = lpMarauder->GetCreatureHandle()->GetAwarenessRadius();
    ASSERT_EQ(fAwareness, 18.0f);
    ASSERT_TRUE(TickUntil(600, [&] { return lpMarauder->GetAI()->dwState == 0; })) << "done spawning";

    // Just beyond its awareness it stays idle; just within it it notices.
    const CMath_Vector3 m = lpMarauder->GetVS()->kPosition;
    PlacePlayer(m.x + fAwareness + 0.5f, m.z);
    EXPECT_FALSE(TickUntil(150, [&] { return lpMarauder->GetAI()->lpTarget != nullptr; }));
    PlacePlayer(m.x + fAwareness - 0.5f, m.z);
    ASSERT_TRUE(TickUntil(300, [&] { return lpMarauder->GetAI()->lpTarget == lpPlayer; })) << "noticed";

    // The chase follows a path of the level's navigation graph up to the
    // player; there it attacks.
    bool bPath = false;
    const unsigned long dwResolved = kWorld.kParent.Count(19);
    ASSERT_TRUE(TickUntil(3000, [&] {
        bPath = bPath || lpMarauder->GetAI()->kPath.GetNumNodes() > 0;
        return kWorld.kParent.Count(19) > dwResolved;
    })) << "the marauder reached the player and one of its hits was resolved";
    EXPECT_TRUE(bPath) << "it walked along a path";
    EXPECT_EQ(lpMarauder->GetAI()->dwState, 2u) << "in combat";
    EXPECT_LT(Flat(lpMarauder->GetVS()->kPosition, PlayerPosition()), 3.6f) << "within its reach of 3.5 m";

    // The player's scheduled hits kill it.
    const int iExperience = lpPlayer->GetCreatureData()->iExperience;
    const unsigned long dwKillsBefore = kWorld.kParent.Count(20);
    int iHits = 0;
    lpMarauder->GetCreatureData()->iHealth = 12; // a few hits
    ASSERT_TRUE(TickUntil(20000,
                          [&] {
                              if (lpMarauder->GetCreatureData()->iHealth >= 1 && iHits < 400 &&
                                  kWorld->GetEvents()->GetNumItems() == 0)
                              {
                                  ++iHits;
                                  ScheduleHit(lpMarauder);
                              }
                              return lpMarauder->GetAI() == nullptr;
                          }))
        << "dead after " << iHits << " hits, its AI node gone";
    EXPECT_EQ(lpMarauder->GetCreatureData()->iHealth, 0);
    EXPECT_EQ(lpMarauder->GetAnimationState(), 2u) << "dying";
    EXPECT_EQ(kWorld->GetEvents()->GetNumItems(), 0u);

    // The bestiary, the experience, the emitter's count and the messages.
    EXPECT_EQ(kWorld->GetPlayerData()->GetNumKilledCreatureTypes(), 1u);
    EXPECT_GT(lpPlayer->GetCreatureData()->iExperience, iExperience);
    EXPECT_EQ(kWorld.kParent.Count(20), dwKillsBefore + 1);
    EXPECT_EQ(kWorld.kParent.Count(16), 1u) << "the player's experience message";
    EXPECT_EQ(Emitter().dwKills, 1u);
    const float fKilled = Emitter().fLastKillTime;
    EXPECT_GT(fKilled, 0.0f);
    EXPECT_LE(fKilled, kWorld->GetPlayerData()->GetSystemTime());

    // Away from its sector long enough for it to go, then back: before the
    // delay nothing comes; after it the marauder is there again.
    auto Away = [&] {
        PlacePlayer(130.0f, 36.0f);
        for (int i = 0; i < 120 && !HasFatalFailure(); ++i)
            Tick(PlayerPosition(), 0.1f);
        int c = -1, r = -1;
        kWorld->GetWorldInitData()->GetVectorInfo(vHome, c, r);
        EXPECT_FALSE(kWorld->IsSectorActive(c, r)) << "the marauder's sector went";
    };
    auto Back = [&] {
        PlacePlayer(vHome.x + 30.0f, vHome.z);
        Tick(PlayerPosition());
    };
    Away();
    Back();
    EXPECT_EQ(Marauder(), nullptr) << "not before its delay";
    Away();
    kWorld->GetPlayerData()->SetSystemTime(fKilled + 75000.0f + 1.0f); // the longest delay of the settings
    Back();
    CKyr_DynamicEntity* lpBack = Marauder();
    ASSERT_NE(lpBack, nullptr) << "respawned";
    EXPECT_NE(lpBack, lpMarauder);
    EXPECT_EQ(lpBack->GetCreatureData()->iHealth, lpBack->GetCreatureData()->iHealthMax);
    EXPECT_LT(Flat(lpBack->GetAI()->vHome, vHome), 0.01f) << "at its emitter";
}
