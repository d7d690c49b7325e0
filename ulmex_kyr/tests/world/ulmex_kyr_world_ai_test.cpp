// The creature AI pass: the built-in decision table as scenarios over
// ticks, the conditions and actions of custom tables, the chase with its
// paths, the patrol route with its pauses, target picking and keeping apart
// (the pass's grid against a full walk of the list over random scenes).
#include "ulmex_kyr_test_worldai.h"

#include <gtest/gtest.h>

#include "core_math_tables.h"
#include "ulmex_kyr_database_ai.h"

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

using namespace kyrtest;

// Google Test builds a new fixture object for each test, so every test starts with its own world.
// The world helpers such as Spawn, Pass and MoveTo come in by inheritance and are called without
// an object.
class AIWorldTest : public ::testing::Test, public CAIWorld
{
};

namespace
{
CDataBase_Creature* Definition(CKyr_DynamicEntity* lpEntity) { return lpEntity->GetCreatureHandle(); }
CKyr_DynamicEntity::AINode* AI(CKyr_DynamicEntity* lpEntity) { return lpEntity->GetAI(); }

// A seed whose first rand() % n equals (or, with bEqual 0, differs from) r.
unsigned int SeedFor(int n, int r, bool bEqual = true)
{
    // The loop ends only when some seed fits, so r must be a possible remainder: SeedFor(5, 0)
    // returns, while SeedFor(5, 7) would run forever. Each candidate gets a new replay, which
    // makes the number tested the first one drawn after srand(s).
    for (unsigned int s = 1;; ++s)
        if ((CRandReplay(s).Next() % n == r) == bEqual)
            return s;
}

// Builds a block for the AI system with one node, no edges and one creature emitter that carries
// the path. That emitter gets index 0 in a freshly loaded system, which is the value the tests
// write to iEmitter.
std::wstring RouteText(const std::vector<CMath_Vector3>& kPath)
{
    std::wstring s = L"{\naddnode:\n{\naddposition: 0 0 0\n}\naddedge:\n{\n}\naddcreatureemitter:\n{\n";
    s += L"addvs: 10 0 10 1 0 0 0 1 0 0 0 1\nsetcreature: none.creature\n";
    s += L"addpath:\n{\n";
    for (const CMath_Vector3& p : kPath)
    {
        s += L"addnode:\n{\naddposition: ";
        s += std::to_wstring(p.x) + L" " + std::to_wstring(p.y) + L" " + std::to_wstring(p.z) + L"\n}\n";
    }
    // The three braces close the path, the emitter and the whole block, in that order.
    return s + L"}\n}\n}\n";
}
} // namespace

// --- the built-in table ------------------------------------------------------------------

TEST_F(AIWorldTest, AnIdleCreatureTakesATargetChasesAttacksAndWaits)
{
    const std::wstring kFile = CreatureFile(SCreatureSpec());
    CKyr_DynamicEntity* lpWolf = Spawn(kFile, 20.0f, 20.0f);
    CKyr_DynamicEntity* lpPlayer = Player(kFile, 40.0f, 20.0f);
    ASSERT_NE(lpWolf, nullptr);
    ASSERT_NE(lpPlayer, nullptr);
    Pass(4);
    EXPECT_EQ(AI(lpWolf)->lpTarget, nullptr) << "20 m is beyond the awareness of 10 m";
    // Together with the next check this leaves 0, 1 and 3: neither combat (2), nor spawning (4),
    // nor a pause (5) may have begun without a target.
    EXPECT_LT(AI(lpWolf)->dwState, 4u);
    EXPECT_NE(AI(lpWolf)->dwState, 2u);

    MoveTo(lpPlayer, 29.0f, 0.0f, 20.0f); // 9 m
    // The target is picked after the table has run, so this pass can only store it. The condition
    // that asks for a target sees it on a later pass, hence the extra passes before state 2 is
    // expected.
    Pass(1);
    EXPECT_EQ(AI(lpWolf)->lpTarget, lpPlayer) << "taken after the think";
    Pass(2);
    EXPECT_EQ(AI(lpWolf)->dwState, 2u) << "the target leads to combat on a later think";
    // The zero also matters for the next step: with time left on the think timer, the single pass
    // after the move could not attack yet.
    EXPECT_EQ(AI(lpWolf)->fThinkTimer, 0.0f) << "chasing adds no time: it thinks every pass";

    MoveTo(lpPlayer, 22.5f, 0.0f, 20.0f); // 2.5 m: within the reach of a plain attack
    // Taken as a base value, so that the checks count only the attacks made after the target came
    // within reach.
    const size_t dwHits = kParent.Count(19);
    Pass(1);
    EXPECT_EQ(kParent.Count(19), dwHits + 1) << "a plain melee attack was resolved";
    EXPECT_EQ(lpWolf->GetAnimationState(), 3u);
    EXPECT_FLOAT_EQ(AI(lpWolf)->fThinkTimer, lpWolf->GetCreatureData()->fAttackSpeed) << "action 10 waits";
    // Ten passes of 0.016 s are 0.16 s. The check after them holds only while the creature's
    // fAttackSpeed is longer than that.
    Pass(10);
    EXPECT_EQ(kParent.Count(19), dwHits + 1) << "no attack while it waits";
}

TEST_F(AIWorldTest, ADeadCreaturePlaysDyingAndLosesItsAI)
{
    CKyr_DynamicEntity* lpWolf = Spawn(CreatureFile(SCreatureSpec()), 20.0f, 20.0f);
    // Health is set directly, without a killer or a queued hit. Nothing therefore holds the AI
    // node back, and it can go on the second pass.
    lpWolf->GetCreatureData()->iHealth = 0;
    // Dying takes two thinks: the first only changes the state to 1 and keeps the node, the second
    // runs the rows of state 1, which set the animation and remove the node.
    Pass(1);
    ASSERT_NE(AI(lpWolf), nullptr);
    EXPECT_EQ(AI(lpWolf)->dwState, 1u);
    Pass(1);
    EXPECT_EQ(AI(lpWolf), nullptr) << "action 6 removes the node";
    EXPECT_EQ(lpWolf->GetAnimationState(), 2u) << "dying";
    Pass(3); // nothing more happens, nothing breaks
}

TEST_F(AIWorldTest, ARouteIsWalkedWithRestsAndOneInFivePauses)
{
    ASSERT_EQ(LoadBlockText(*lpWorld->GetAISystem(), RouteText({{20, 0, 20}, {30, 0, 20}})), Res_Ok);
    // The creature starts 0.5 m from the first point, near enough to count as having reached it on
    // the first pass.
    CKyr_DynamicEntity* lpWolf = Spawn(CreatureFile(SCreatureSpec()), 20.5f, 20.0f);
    // Ties the creature to the emitter just loaded. Its route is looked up through this index.
    AI(lpWolf)->iEmitter = 0;
    Pass(1);
    EXPECT_EQ(AI(lpWolf)->dwWaypoint, 1u) << "near the first point: the next one";
    EXPECT_FLOAT_EQ(AI(lpWolf)->fPauseTimer, 10.0f) << "and a rest of 10 s";
    EXPECT_EQ(AI(lpWolf)->dwState, 3u) << "away from the new point: return";
    EXPECT_FLOAT_EQ(lpWolf->GetCreatureData()->fCooldowns[0], 2.0f);

    // Arriving at a point in state 3: the next point, and one time in five a pause.
    struct
    {
        bool bPause;
    } kCases[] = {{true}, {false}};
    for (const auto& c : kCases)
    {
        // The case before has changed the timer, the state and the waypoint, so all three are set
        // again. The creature is then put 0.2 m from point 1 to make it arrive once more.
        AI(lpWolf)->fPauseTimer = 0.0f;
        AI(lpWolf)->dwState = 3;
        AI(lpWolf)->dwWaypoint = 1;
        MoveTo(lpWolf, 30.2f, 0.0f, 20.0f);
        // Seeded right before the pass because the pause is decided by its first draw: a remainder
        // of 0 when divided by 5 pauses, 1 to 4 walk on. Another draw placed in between or earlier
        // in the pass would shift the roll.
        srand(SeedFor(5, 0, c.bPause));
        Pass(1);
        // The route has two points, so the step from point 1 leads to 2 % 2 = 0.
        EXPECT_EQ(AI(lpWolf)->dwWaypoint, 0u) << "wrapped";
        EXPECT_EQ(AI(lpWolf)->dwState, c.bPause ? 5u : 3u);
        EXPECT_FLOAT_EQ(AI(lpWolf)->fPauseTimer, c.bPause ? 3.0f : 0.0f);
    }
    // The pause runs out, then the creature goes on.
    Pass(int(3.0f / 0.016f) + 2);
    EXPECT_EQ(AI(lpWolf)->dwState == 5u, false);
}

TEST_F(AIWorldTest, ASpawningCreatureGoesIdleWhenNoAnimationPlays)
{
    CKyr_DynamicEntity* lpWolf = Spawn(CreatureFile(SCreatureSpec()), 20.0f, 20.0f);
    // The state is forced by hand. With no animation playing there is nothing to wait for, so one
    // think is enough to get from 4 to 0.
    AI(lpWolf)->dwState = 4;
    Pass(1);
    EXPECT_EQ(AI(lpWolf)->dwState, 0u);
}

// --- custom tables -------------------------------------------------------------------------

class AITableTest : public AIWorldTest
{
protected:
    // Empties the built-in table, so that only the rows a test adds can act. The table belongs to
    // the creature's definition, not to the entity or the fixture, so the pointer kept here must
    // not be deleted.
    CKyr_DynamicEntity* Creature(float x = 20.0f, float z = 20.0f)
    {
        CKyr_DynamicEntity* lpEntity = Spawn(CreatureFile(SCreatureSpec(), L"table.creature"), x, z);
        kTable = &Definition(lpEntity)->GetConditionTable();
        kTable->Destroy();
        return lpEntity;
    }
    // Null until Creature() has run, which therefore has to be the first call of a test that uses
    // the table.
    CAI_ConditionTable* kTable = nullptr;
};

TEST_F(AITableTest, AStateChangeTakesEffectOnTheNextThink)
{
    CKyr_DynamicEntity* lpEntity = Creature();
    // In state 0 action 1 changes to state 2, and in state 2 action 0 sets animation 9. The second
    // row lies after the first, so an animation still at 0 shows that the scan stopped at the
    // change and did not go on with the new state.
    kTable->AddCondition(0, 0)->AddActionTrue(1, 2, 0, 0, 0);
    kTable->AddCondition(2, 0)->AddActionTrue(0, 9, 0, 0, 0);
    lpEntity->SetAnimationState(0, 0);
    Pass(1);
    EXPECT_EQ(AI(lpEntity)->dwState, 2u);
    EXPECT_EQ(lpEntity->GetAnimationState(), 0u) << "the scan ended with the change";
    Pass(1);
    EXPECT_EQ(lpEntity->GetAnimationState(), 9u);
}

TEST_F(AITableTest, ActionListsEndTheScanOnlyOnOneSixAndSeven)
{
    CKyr_DynamicEntity* lpEntity = Creature();
    CAI_Condition kRow;
    struct SCase
    {
        // Action 6 stands last in the list because it removes the AI node of the creature that all
        // cases share. The 42 stands for an unknown action, which is passed over and lets the scan
        // go on.
        unsigned long dwAction;
        Result iExpected;
    } kCases[] = {{0, Res_Ok}, {1, Res_Error}, {4, Res_Ok},  {5, Res_Ok},  {7, Res_Error},
                  {8, Res_Ok}, {10, Res_Ok},   {11, Res_Ok}, {42, Res_Ok}, {6, Res_Error}};
    TArray<CAI_Action> kEmpty;
    EXPECT_EQ(lpWorld->ExecuteActionList(lpEntity, *kTable, kEmpty), Res_Ok) << "an empty list goes on";
    for (const SCase& c : kCases)
    {
        TArray<CAI_Action> kList;
        kList.Add()->dwAction = c.dwAction;
        EXPECT_EQ(lpWorld->ExecuteActionList(lpEntity, *kTable, kList), c.iExpected) << c.dwAction;
    }
    EXPECT_EQ(AI(lpEntity), nullptr) << "action 6 removed the node";
}

TEST_F(AITableTest, ConditionsByKind)
{
    CKyr_DynamicEntity* lpEntity = Creature(20.0f, 20.0f);
    CKyr_DynamicEntity* lpOther = Spawn(CreatureFile(SCreatureSpec(), L"other.creature"), 22.9f, 20.0f);
    CAI_Condition kRow;
    // Only the kind changes between calls, while target, timers, health and place keep what
    // earlier lines set. The checks therefore depend on their order, and a line moved up or down
    // may change the results after it.
    auto Check = [&](unsigned long dwKind) {
        kRow.dwKind = dwKind;
        return lpWorld->CheckCondition(lpEntity, *kTable, kRow);
    };
    // A condition answers 0 or 1, so a sum of 3 means that kinds 0, 1 and 2 all hold, even without
    // a target.
    EXPECT_EQ(Check(0) + Check(1) + Check(2), 3);
    EXPECT_EQ(Check(3), 0);
    EXPECT_EQ(Check(4), 0) << "no target";
    AI(lpEntity)->lpTarget = lpOther;
    EXPECT_EQ(Check(3), 1);
    EXPECT_EQ(Check(4), 1) << "2.9 m without any attack";
    // Together with the 2.9 m before, this places the reach of a creature without attacks at about
    // 3 m, with 0.1 m kept on both sides so that rounding cannot decide the result.
    MoveTo(lpOther, 23.1f, 0.0f, 20.0f);
    EXPECT_EQ(Check(4), 0) << "3.1 m";
    MoveTo(lpOther, 22.9f, 0.0f, 20.0f);
    AI(lpEntity)->fAttackTimer = 0.5f;
    EXPECT_EQ(Check(4), 0) << "while the attack timer runs";
    EXPECT_EQ(Check(5), 0);
    lpEntity->GetCreatureData()->iHealth = 0;
    EXPECT_EQ(Check(5), 1);
    EXPECT_EQ(Check(6), 1) << "at home, no route";
    MoveTo(lpEntity, 21.0f, 0.0f, 20.0f);
    EXPECT_EQ(Check(6), 0) << "1 m from home";
    EXPECT_EQ(Check(7), 0) << "no route";
    EXPECT_EQ(Check(8), 0) << "no animation plays";
    // The limit lies between 0.01 and 0.02, so a small remainder left over from counting down in
    // float steps already counts as a pause that has run out.
    AI(lpEntity)->fPauseTimer = 0.02f;
    EXPECT_EQ(Check(9), 1);
    AI(lpEntity)->fPauseTimer = 0.01f;
    EXPECT_EQ(Check(9), 0);
    EXPECT_EQ(Check(10), 0);
}

TEST_F(AITableTest, ARouteIndexFromASaveIsReducedAndAnUnknownEmitterIsNoRoute)
{
    ASSERT_EQ(LoadBlockText(*lpWorld->GetAISystem(), RouteText({{20, 0, 20}, {30, 0, 20}})), Res_Ok);
    CKyr_DynamicEntity* lpEntity = Creature(29.0f, 20.0f);
    CAI_Condition kRow;
    kRow.dwKind = 7;
    AI(lpEntity)->iEmitter = 0;
    AI(lpEntity)->dwWaypoint = 5; // 5 % 2 = point 1, 1 m away
    EXPECT_EQ(lpWorld->CheckCondition(lpEntity, *kTable, kRow), 1);
    // The condition writes the reduced index back to the node and does not just use it for its own
    // test, so code that reads the waypoint afterwards finds a valid point.
    EXPECT_EQ(AI(lpEntity)->dwWaypoint, 1u);
    AI(lpEntity)->iEmitter = 7; // beyond the one emitter
    EXPECT_EQ(lpWorld->CheckCondition(lpEntity, *kTable, kRow), 0);
    kRow.dwKind = 6;
    MoveTo(lpEntity, 20.0f, 0.0f, 20.0f);
    // The creature was spawned at x = 29, so its home has to move along with it. Otherwise it
    // would be 9 m from home, and kind 6 would give 0 for that reason alone.
    AI(lpEntity)->vHome = CMath_Vector3(20.0f, 0.0f, 20.0f);
    EXPECT_EQ(lpWorld->CheckCondition(lpEntity, *kTable, kRow), 1) << "home, as without a route";
}

TEST_F(AITableTest, AnEmptyTableActsNeverButTheTimersRun)
{
    CKyr_DynamicEntity* lpEntity = Creature();
    AI(lpEntity)->fAttackTimer = 1.0f;
    lpEntity->GetCreatureData()->fAdditionalAwareness = 0.25f;
    Pass(2);
    EXPECT_EQ(AI(lpEntity)->dwState, 0u);
    // Two passes take 2 * 0.016 s off the timer: 1.0 becomes 0.968. The added awareness, in
    // contrast, loses a fixed 0.1 per pass whatever the time step: 0.25 becomes 0.05.
    EXPECT_NEAR(AI(lpEntity)->fAttackTimer, 1.0f - 0.032f, 1e-6f);
    EXPECT_NEAR(lpEntity->GetCreatureData()->fAdditionalAwareness, 0.05f, 1e-6f) << "0.1 per pass";
    // A third step of 0.1 would lead from 0.05 to -0.05, so the exact 0 afterwards shows that the
    // value is held at zero.
    Pass(1);
    EXPECT_EQ(lpEntity->GetCreatureData()->fAdditionalAwareness, 0.0f);
    AI(lpEntity)->fAttackTimer = 20000.0f;
    Pass(1);
    // The exact value also shows the order: the time is taken off first and the limit comes after
    // it. The other way round the result would be 9999.984.
    EXPECT_EQ(AI(lpEntity)->fAttackTimer, 10000.0f) << "clamped";
}

TEST_F(AITableTest, AStunnedCreatureKeepsItsTimers)
{
    CKyr_DynamicEntity* lpEntity = Creature();
    CKyr_DynamicEntity::EffectNode* lpStun = Level()->CreateDynamicEntityEffectData(lpEntity);
    ASSERT_NE(lpStun, nullptr);
    // A sub-effect of type 35 is what stuns the creature. Five passes would otherwise take 0.08 s
    // off both timers, so the exact values below show that a stunned creature is left before
    // anything is counted.
    lpStun->kEffect.kSubEffects[0].dwType = 35;
    AI(lpEntity)->fAttackTimer = 1.0f;
    AI(lpEntity)->fThinkTimer = 1.0f;
    AI(lpEntity)->dwThinkNow = 0;
    Pass(5);
    EXPECT_EQ(AI(lpEntity)->fAttackTimer, 1.0f);
    EXPECT_EQ(AI(lpEntity)->fThinkTimer, 1.0f);
    EXPECT_EQ(AI(lpEntity)->fIdleTime, 0.0f);
}

TEST_F(AITableTest, AnIdleCreatureInAnInactiveSectorIsDeactivatedAfterTenSeconds)
{
    CKyr_DynamicEntity* lpEntity = Creature(20.0f, 20.0f);
    // Both steps are needed for the scene: the creature's sector is switched off, and the set of
    // active sectors is emptied so that none is left to keep the creature awake.
    ASSERT_EQ(lpWorld->_DeactivateSector(0, 0), Res_Ok);
    lpWorld->kActiveSectors.Reset();
    // Whole seconds add up exactly in float, so ten passes give exactly 10.0 and test the limit
    // itself. The eleventh pass makes it 11 and goes beyond it.
    Pass(10, 1.0f);
    EXPECT_TRUE(lpEntity->IsActive()) << "10 s is not more than 10 s";
    Pass(1, 1.0f);
    EXPECT_FALSE(lpEntity->IsActive());
    const float fIdle = AI(lpEntity)->fIdleTime;
    Pass(3, 1.0f);
    EXPECT_EQ(AI(lpEntity)->fIdleTime, fIdle) << "not visited again";
}

// --- targets ---------------------------------------------------------------------------------

TEST_F(AIWorldTest, TargetsByGroupAndRadius)
{
    struct SCase
    {
        const char* lpName;
        // The player is marked with -2 because -1 is already a real value here: a creature that
        // has no group.
        int iOwnGroup;   // -2: the player
        int iOtherGroup; // -2: the player
        float fDistance;
        bool bTarget;
    } kCases[] = {
        {"another group within the radius", 1, 2, 9.0f, true},
        {"at the radius, inclusive", 1, 2, 10.0f, true},
        {"beyond it", 1, 2, 10.5f, false},
        {"the same group", 1, 1, 5.0f, false},
        {"group -1 never targets", -1, 2, 5.0f, false},
        {"the player is group 0 to group 1", 1, -2, 5.0f, true},
        {"and no target to group 0", 0, -2, 5.0f, false},
        {"a creature without group is not a target", 1, -1, 5.0f, false},
    };
    const std::wstring kFile = CreatureFile(SCreatureSpec());
    for (const SCase& c : kCases)
    {
        // Each case gets its own world, since a creature left from an earlier case could be nearer
        // and be taken as the target instead.
        CAIWorld kWorld;
        const std::wstring kPath = kWorld.CreatureFile(SCreatureSpec());
        CKyr_DynamicEntity* lpOwn = kWorld.Spawn(kPath, 20.0f, 20.0f);
        CKyr_DynamicEntity* lpOther = c.iOtherGroup == -2 ? kWorld.Player(kPath, 20.0f + c.fDistance, 20.0f)
                                                          : kWorld.Spawn(kPath, 20.0f + c.fDistance, 20.0f);
        AI(lpOwn)->iGroup = c.iOwnGroup;
        if (c.iOtherGroup != -2)
            AI(lpOther)->iGroup = c.iOtherGroup;
        // Called directly for the one creature, so the other takes no turn of its own and cannot
        // move or act before the check.
        kWorld.lpWorld->_MoveTime_AI_StateUpdate(lpOwn, CMath_Vector3(0, 0, 0), 0.016f);
        EXPECT_EQ(AI(lpOwn)->lpTarget == lpOther, c.bTarget) << c.lpName;
    }
}

TEST_F(AIWorldTest, AdditionalAwarenessWidensTheRadiusAndTheFirstFoundWinsTies)
{
    const std::wstring kFile = CreatureFile(SCreatureSpec());
    CKyr_DynamicEntity* lpOwn = Spawn(kFile, 20.0f, 20.0f);
    // Both others stand exactly 12 m away on opposite sides, at 20 + 12 and 20 - 12. The distance
    // cannot choose between them, only their order in the list.
    CKyr_DynamicEntity* lpFirst = Spawn(kFile, 32.0f, 20.0f);
    CKyr_DynamicEntity* lpSecond = Spawn(kFile, 8.0f, 20.0f);
    AI(lpFirst)->iGroup = AI(lpSecond)->iGroup = 2;
    lpWorld->_MoveTime_AI_StateUpdate(lpOwn, CMath_Vector3(0, 0, 0), 0.016f);
    EXPECT_EQ(AI(lpOwn)->lpTarget, nullptr) << "12 m";
    // Widens the 10 m of the definition to 12 m. The limit is inclusive, so both creatures are now
    // just within it.
    lpOwn->GetCreatureData()->fAdditionalAwareness = 2.0f;
    lpWorld->_MoveTime_AI_StateUpdate(lpOwn, CMath_Vector3(0, 0, 0), 0.016f);
    EXPECT_EQ(AI(lpOwn)->lpTarget, lpFirst) << "both at 12 m: the first listed";
    lpSecond->GetCreatureData()->iHealth = 0;
    lpFirst->GetCreatureData()->iHealth = 0;
    // The creature still holds lpFirst from the call before, so this also shows that a target that
    // died is dropped and not only passed over in a new search.
    lpWorld->_MoveTime_AI_StateUpdate(lpOwn, CMath_Vector3(0, 0, 0), 0.016f);
    EXPECT_EQ(AI(lpOwn)->lpTarget, nullptr) << "the dead are no targets";
}

TEST_F(AIWorldTest, NearestAndOptimalTargets)
{
    const std::wstring kFile = CreatureFile(SCreatureSpec());
    CKyr_DynamicEntity* lpPlayer = Player(kFile, 20.0f, 20.0f);
    CKyr_DynamicEntity* lpNear = Spawn(kFile, 25.0f, 20.0f);
    CKyr_DynamicEntity* lpFar = Spawn(kFile, 35.0f, 20.0f);
    // A value that is no result of the search, so the check after the call proves that the
    // reference was really written.
    lpPlayer->SetReferenceID(1234);
    EXPECT_EQ(lpWorld->GetOptimalTarget(lpPlayer->GetID()), Res_Ok);
    EXPECT_EQ(lpPlayer->GetReferenceID(), lpNear->GetID());
    lpNear->GetCreatureData()->iHealth = 0;
    EXPECT_EQ(lpWorld->GetOptimalTarget(lpPlayer->GetID()), Res_Ok);
    EXPECT_EQ(lpPlayer->GetReferenceID(), lpFar->GetID());
    // 20.5 m from the player, just beyond the fixed 20 m of GetOptimalTarget. A failed search
    // still writes the reference, so an old target does not stay behind.
    MoveTo(lpFar, 40.5f, 0.0f, 20.0f);
    EXPECT_EQ(lpWorld->GetOptimalTarget(lpPlayer->GetID()), Res_Error) << "beyond 20 m";
    EXPECT_EQ(lpPlayer->GetReferenceID(), 0xFFFFFFFFull) << "none, upper half zero";

    unsigned long long qwID = 0;
    EXPECT_EQ(lpWorld->GetNearestTarget(lpPlayer, 30.0f, qwID), Res_Ok) << "without AI: every grouped one";
    EXPECT_EQ(qwID, lpFar->GetID());
    EXPECT_EQ(lpWorld->GetNearestTarget(lpFar, 30.0f, qwID), Res_Ok);
    EXPECT_EQ(qwID, lpPlayer->GetID()) << "group 1 takes the player (group 0)";
    EXPECT_EQ(lpWorld->GetNearestTarget(lpFar, 10.0f, qwID), Res_Error);
}

// --- keeping apart, and the grid against the full walk -------------------------------------

namespace
{
struct SReference
{
    CKyr_DynamicEntity* lpTarget;
    CMath_Vector3 vPush;
};

// The rules written out over the whole list, for comparison.
SReference FullWalk(CKyr_Level& kLevel, CKyr_DynamicEntity* lpOwn, float fRadius)
{
    SReference k = {nullptr, CMath_Vector3(0, 0, 0)};
    const CMath_Vector3 p = lpOwn->GetVS()->kPosition;
    float fBest = 0.0f;
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpOther = kLevel.GetDynamicEntityByIndex(i);
        // The entity itself, entities without creature data and the dead neither push nor count as
        // targets.
        if (lpOther == lpOwn || !lpOther->GetCreatureData() || lpOther->GetCreatureData()->iHealth < 1)
            continue;
        // Points from the other creature to this one, so adding it pushes away from the other.
        const CMath_Vector3 d = p - lpOther->GetVS()->kPosition;
        const float f2 = d.x * d.x + d.y * d.y + d.z * d.z;
        // Two creatures at one place have no direction between them. Without the test for f2 > 0
        // the division by the root of 0 would turn the whole sum into NaN.
        if (lpOther->GetAIGroup() == lpOwn->GetAIGroup() && f2 > 0.0f)
        {
            // The weight falls with the squared distance and is 0 from 15 square metres on: at 1 m
            // it is 14/15, which gives a push of 2.8 after the factor 3.
            const float w = std::min(1.0f, std::max(0.0f, 1.0f - f2 / 15.0f));
            // Same() compares exactly, so the order of these factors and of the additions matters.
            // A rearranged formula may round differently and fail the comparison.
            k.vPush = k.vPush + d * (1.0f / std::sqrt(f2)) * w * 3.0f;
        }
        int iGroup = lpOther->GetAIGroup();
        // The player has group -1 but counts as group 0 for targeting, while anything else without
        // a group gets a value that is skipped below. The push above uses the unchanged group, so
        // the player does not push creatures of group 0.
        if (iGroup == -1)
            iGroup = (lpOther->GetFlags() & CKyr_Entity::Flag_LocalPlayer) ? 0 : 0x7FFFFFFF;
        if (iGroup == 0x7FFFFFFF || iGroup == lpOwn->GetAIGroup() || f2 > fRadius * fRadius)
            continue;
        // The strict comparison keeps the first of several at the same distance, in the order of
        // the list. The grid has to find the same one although it may visit them in another order.
        if (!k.lpTarget || f2 < fBest)
        {
            k.lpTarget = lpOther;
            fBest = f2;
        }
    }
    return k;
}

bool Same(const CMath_Vector3& a, const CMath_Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
} // namespace

TEST_F(AIWorldTest, SeparationPushesApartFadesOutAndIgnoresOnePlace)
{
    const std::wstring kFile = CreatureFile(SCreatureSpec());
    CKyr_DynamicEntity* lpOwn = Spawn(kFile, 20.0f, 20.0f);
    CKyr_DynamicEntity* lpMate = Spawn(kFile, 21.0f, 20.0f);
    Spawn(kFile, 20.0f, 20.0f); // the same place: no direction, no push
    CMath_Vector3 v(0, 0, 0);
    lpWorld->_AI_GetOptimalTarget(lpOwn, lpOwn->GetVS()->kPosition, v);
    // At 1 m the weight is 1 - 1/15 and the factor 3, which gives 2.8. The mate stands at the
    // higher x, so the push goes toward negative x.
    EXPECT_NEAR(v.x, -(1.0f - 1.0f / 15.0f) * 3.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z));
    MoveTo(lpMate, 20.0f + std::sqrt(15.0f), 0.0f, 20.0f);
    v = CMath_Vector3(0, 0, 0);
    lpWorld->_AI_GetOptimalTarget(lpOwn, lpOwn->GetVS()->kPosition, v);
    EXPECT_NEAR(v.x, 0.0f, 1e-5f) << "faded out at sqrt(15) m";
}

TEST_F(AIWorldTest, TheGridGivesWhatTheFullWalkGives)
{
    const std::wstring kFile = CreatureFile(SCreatureSpec());
    // The fixed seed repeats the same scenes on every run with the same standard library, so a
    // scene number in a failure message can be looked up again.
    std::mt19937 kRandom(71);
    std::uniform_real_distribution<float> kPlace(0.0f, 96.0f);
    std::uniform_int_distribution<int> kGroup(-1, 3);
    for (int i = 0; i < 60; ++i)
        Spawn(kFile, kPlace(kRandom), kPlace(kRandom));
    Player(kFile, 48.0f, 48.0f);
    for (int iScene = 0; iScene < 300; ++iScene)
    {
        for (unsigned long i = 0; i < Level()->GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* e = Level()->GetDynamicEntityByIndex(i);
            // Some share a place or a spot exactly, some are dead.
            const float x = iScene % 7 == 0 && i % 5 == 0 ? 30.0f : kPlace(kRandom);
            // In every third scene z is squeezed to 0 to 28.8, which brings many more creatures
            // within reach of each other than the full 96 m would.
            MoveTo(e, x, 0.0f, kPlace(kRandom) * (iScene % 3 == 0 ? 0.3f : 1.0f));
            e->GetCreatureData()->iHealth = kRandom() % 9 ? 10 : 0;
            if (AI(e))
                AI(e)->iGroup = kGroup(kRandom);
        }
        // The grid holds the places of one moment, so it is built after all entities have moved
        // and before the first query. It is cleared at the end of the scene, before they move
        // again.
        lpWorld->kAIGrid.Build(*Level());
        for (unsigned long i = 0; i < Level()->GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* e = Level()->GetDynamicEntityByIndex(i);
            if (!AI(e) || AI(e)->iGroup == -1 || e->GetCreatureData()->iHealth < 1)
                continue;
            const SReference kExpected = FullWalk(*Level(), e, Definition(e)->GetAwarenessRadius());
            lpWorld->_MoveTime_AI_StateUpdate(e, CMath_Vector3(0, 0, 0), 0.016f);
            CMath_Vector3 v(0, 0, 0);
            lpWorld->_AI_GetOptimalTarget(e, e->GetVS()->kPosition, v);
            ASSERT_EQ(AI(e)->lpTarget, kExpected.lpTarget) << "scene " << iScene << " entity " << i;
            ASSERT_TRUE(Same(v, kExpected.vPush)) << "scene " << iScene << " entity " << i;
        }
        lpWorld->kAIGrid.Clear();
    }
}

// --- chase and paths (with physics) ------------------------------------------------------------

class AIChaseTest : public ::testing::Test, public CAIWorld
{
protected:
    AIChaseTest() : CAIWorld(1) {}
    void SetUp() override
    {
        const std::wstring kFile = CreatureFile(SCreatureSpec());
        lpWolf = Spawn(kFile, 20.0f, 20.0f);
        lpPlayer = Player(kFile, 30.0f, 20.0f);
        ASSERT_EQ(lpWolf->CreatePhysicsController(Level(), 0.5f, 1.0f), Res_Ok);
        // Set by hand, so the tests can call _AI_Chase directly without a pass that first finds
        // the target.
        AI(lpWolf)->lpTarget = lpPlayer;
    }
    CMath_Vector3 Velocity() { return lpWolf->hController->GetLinearVelocity(); }
    CKyr_DynamicEntity* lpWolf = nullptr;
    CKyr_DynamicEntity* lpPlayer = nullptr;
};

TEST_F(AIChaseTest, WithoutNavigationNodesTheCreatureRunsStraightAndRetriesLater)
{
    lpWorld->_AI_Chase(lpWolf);
    const CMath_Vector3 v = Velocity();
    EXPECT_NEAR(v.x, 2.0f, 1e-4f) << "toward the target at its speed";
    EXPECT_NEAR(v.y, -9.81f, 1e-4f);
    EXPECT_GE(AI(lpWolf)->fPathRetryDelay, 2.0f);
    EXPECT_LE(AI(lpWolf)->fPathRetryDelay, 3.0f);
    EXPECT_EQ(lpWolf->GetAnimationState(), 1u);
    const float fDelay = AI(lpWolf)->fPathRetryDelay;
    lpWorld->_AI_Chase(lpWolf);
    // While the delay runs no new path is asked for. The second call takes one step of 0.016 s off
    // it instead of drawing a new value.
    EXPECT_NEAR(AI(lpWolf)->fPathRetryDelay, fDelay - 0.016f, 1e-6f) << "only counted down";
}

TEST_F(AIChaseTest, NearTheTargetItHoldsOrBacksAway)
{
    MoveTo(lpPlayer, 20.0f + 2.1f, 0.0f, 20.0f);
    // The controller's position lies above the feet, so the player is raised to the same height.
    // The distance is then the 2.1 m along x and nothing vertical is added.
    lpPlayer->GetVS()->kPosition.y = lpWolf->hController->GetPosition().y;
    lpWolf->hController->SetLinearVelocity(CMath_Vector3(0, 0, 0));
    lpWorld->_AI_Chase(lpWolf);
    EXPECT_TRUE(Same(Velocity(), CMath_Vector3(0, 0, 0))) << "2.1 m with the attack timer at 0";
    AI(lpWolf)->fAttackTimer = 1.0f;
    AI(lpWolf)->fPathRetryDelay = 0.0f;
    lpWorld->_AI_Chase(lpWolf);
    EXPECT_NEAR(Velocity().x, -2.0f, 1e-4f) << "backs away at its speed";
}

TEST_F(AIChaseTest, APathIsAskedForFollowedAndItsNodesTakenOff)
{
    // The nodes form a U with edges between neighbours only, so the one way from the creature to
    // the player runs through all four. That gives the exact node count checked below.
    ASSERT_EQ(navtest::MakeGraph(*lpWorld->GetAISystem(), {{20, 0, 20}, {20, 0, 25}, {30, 0, 25}, {30, 0, 20}},
                                 {{1}, {0, 2}, {1, 3}, {2}}),
              Res_Ok);
    lpWolf->SetAnimationState(1, 0);
    lpWorld->_AI_Chase(lpWolf);
    EXPECT_TRUE(AI(lpWolf)->kPath.IsPending());
    EXPECT_EQ(lpWolf->GetAnimationState(), 0u) << "waiting for the search";
    // Limited to ten steps, so a search that does not finish fails the next assertion instead of
    // hanging the test.
    for (int i = 0; i < 10 && AI(lpWolf)->kPath.IsPending(); ++i)
    {
        CKyr_AISystem::RestartStepTimer();
        lpWorld->GetAISystem()->MoveTime(0.016f);
    }
    ASSERT_FALSE(AI(lpWolf)->kPath.IsPending());
    ASSERT_EQ(AI(lpWolf)->kPath.GetNumNodes(), 4u);
    lpWorld->_AI_Chase(lpWolf);
    EXPECT_EQ(AI(lpWolf)->kPath.GetNumNodes(), 3u) << "the first node lies under the creature";
    lpWorld->_AI_Chase(lpWolf);
    // The target lies toward x but the next node toward z, so this speed can only come from
    // following the path and not from running straight.
    EXPECT_NEAR(Velocity().z, 2.0f, 1e-3f) << "toward the next node (20, 0, 25)";
}

TEST_F(AIChaseTest, AGravityOnlyCreatureFollowsItsController)
{
    Definition(lpWolf)->GetConditionTable().Destroy();
    AI(lpWolf)->vExtraVelocity = CMath_Vector3(1.0f, 0.0f, 0.0f);
    Pass(1);
    EXPECT_NEAR(Velocity().x, 1.0f, 1e-5f);
    EXPECT_NEAR(Velocity().y, -9.81f, 1e-5f);
    CPhysics_Controller* c = lpWolf->hController;
    // The controller's position is the middle of its capsule, while the entity stands at its lower
    // end: half the height and one radius further down.
    EXPECT_NEAR(lpWolf->GetVS()->kPosition.y, c->GetPosition().y - c->GetHeight() * 0.5f - c->GetRadius(), 1e-5f);
}
