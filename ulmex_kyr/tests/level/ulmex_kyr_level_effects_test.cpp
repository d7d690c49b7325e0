// Creature effects of the level: the timers and the chain of a creature's
// effects in the tick, the second-tick executions through the rules, the
// group and distance rules of area effects, dead carriers, the modified
// statistics and their hold on the real health, the effect queries, bad
// values, and 200 random scenes checked against a walk over every entity
// written here from the rules of the operations.
#include "ulmex_kyr_test_tick.h"

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace kyrtest;

namespace
{
// Scenes are built by hand from creatures and effect nodes, then the level is ticked or queried
// and its answers are compared with worked numbers. A new node goes to the front of its creature's
// chain, so chains read in the reverse order of creation, and many expectations rest on that.
// Queries need no tick in between: a changed position, health or flag counts at the next call. The
// random scenes at the end take their expected values from CFullWalk, a plain loop over all
// entities that shares the rules object with the level but not its way of finding carriers.
class LevelEffects : public TickLevelTest
{
};
} // namespace

// The third argument of Effect is the duration and the fourth the time left. A duration of -1
// means unlimited, so the time left of 0 on lpForever must not end it, while a duration of 0 ends
// lpZero although 3 s are left.
TEST_F(LevelEffects, UnlimitedEffectsStayAndSpentOnesGoBackToThePool)
{
    CKyr_DynamicEntity* lpEntity = Creature(1, 0, 0, 0);
    CKyr_Entity_Effect* lpForever = Effect(lpEntity, -1.0f, 0.0f);
    // 0.01 s is less than one tick of 0.016 s, so a single Tick() uses it up.
    CKyr_Entity_Effect* lpSpent = Effect(lpEntity, 5.0f, 0.01f);
    CKyr_Entity_Effect* lpRunning = Effect(lpEntity, 5.0f, 1.0f);
    CKyr_Entity_Effect* lpZero = Effect(lpEntity, 0.0f, 3.0f);
    // Taken after all four nodes are allocated, so the difference after the tick counts only the
    // nodes given back.
    const unsigned long dwFree = lpLevel->kEffectFactory.GetNumFree();
    Tick();
    EXPECT_EQ(ChainLength(lpEntity), 2u) << "the spent one and the one of duration 0 went";
    EXPECT_EQ(lpLevel->kEffectFactory.GetNumFree(), dwFree + 2);
    // lpRunning was created after lpForever and therefore stands in front of it once the two
    // others are unlinked.
    EXPECT_EQ(lpEntity->lpEffects, lpRunning);
    EXPECT_EQ(lpEntity->lpEffects->lpNext, lpForever);
    EXPECT_FLOAT_EQ(lpRunning->kEffect.fTime, 1.0f - TickStep);
    (void)lpSpent;
    (void)lpZero;
    // 1000 ticks are 16 s, far beyond the time lpRunning had left.
    Tick(1000);
    ASSERT_EQ(ChainLength(lpEntity), 1u);
    EXPECT_EQ(lpEntity->lpEffects, lpForever);
    EXPECT_FLOAT_EQ(lpForever->kEffect.fTime, 0.0f) << "an unlimited effect's time is left alone";
}

// A node with dwExecutedUponDestruction set stays in the chain even with no time left, and the
// walk must go on correctly past it. The cases remove its neighbours on either side, since an
// unlink that relinks from the wrong predecessor would lose the carried node or keep a node
// already returned to the pool.
TEST_F(LevelEffects, ACarriedMiddleNodeKeepsTheChainLinked)
{
    struct SCase
    {
        const char* lpName;
        float fLeft[3]; // front to back
        int bCarried[3];
        int iKept[3];
    } kCases[] = {{"last expires", {1.0f, 0.0f, 0.001f}, {0, 1, 0}, {1, 1, 0}},
                  {"first expires", {0.001f, 0.0f, 1.0f}, {0, 1, 0}, {0, 1, 1}},
                  {"both ends", {0.001f, 0.0f, 0.001f}, {0, 1, 0}, {0, 1, 0}},
                  {"all go", {0.001f, 0.001f, 0.001f}, {0, 0, 0}, {0, 0, 0}}};
    unsigned long long qwID = 1;
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        CKyr_DynamicEntity* lpEntity = Creature(qwID++, 0, 0, 0);
        CKyr_Entity_Effect* lpNodes[3];
        // Created from the last to the first, so that lpNodes[0] ends up at the front and the
        // indices match the order of the case table.
        for (int i = 2; i >= 0; --i)
        {
            lpNodes[i] = Effect(lpEntity, 5.0f, c.fLeft[i]);
            lpNodes[i]->dwExecutedUponDestruction = c.bCarried[i];
        }
        Tick();
        // Comparing the whole pointer sequence catches lost nodes and wrong order alike, which a
        // length check would not.
        std::vector<CKyr_Entity_Effect*> kExpected, kChain;
        for (int i = 0; i < 3; ++i)
            if (c.iKept[i])
                kExpected.push_back(lpNodes[i]);
        for (auto* p = lpEntity->lpEffects; p; p = p->lpNext)
            kChain.push_back(p);
        EXPECT_EQ(kChain, kExpected);
    }
}

// An effect limited to a group acts only if its dwAIGroup equals the creature's group, and a
// creature without AI or with group -1 counts as group 0. A transient effect gives nothing on
// second ticks.
TEST_F(LevelEffects, SecondTicksExecuteEffectsThroughTheRules)
{
    struct SCase
    {
        const char* lpName;
        int bTransient;
        int iGroup; // the entity's AI group; -2 none
        unsigned long dwLimit;
        int iGained; // mana over 4 s
    } kCases[] = {{"plain", 0, -2, 0xFFFFFFFF, 8}, {"transient", 1, -2, 0xFFFFFFFF, 0}, {"own group", 0, 2, 2, 8},
                  {"other group", 0, 3, 2, 0},     {"no AI is 0", 0, -2, 0, 8},         {"group -1 is 0", 0, -1, 0, 8}};
    // Each case runs 4 s of game time from the same part of a second: four
    // second ticks of 2 mana each.
    Tick();
    unsigned long long qwID = 1;
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // The group -2 from the table stands for a creature without AI data, unlike -1, which is
        // an AI that belongs to no group.
        CKyr_DynamicEntity* lpEntity = GroupedCreature(qwID++, 0, c.iGroup);
        EmptyMana(lpEntity);
        CDataBase_CreatureData& k = *lpEntity->GetCreatureData();
        CKyr_Entity_Effect* lpNode = Effect(lpEntity, -1.0f, 0.0f, Sub_RegenerateMana, 2);
        lpNode->dwTransient = c.bTransient;
        // 0xFFFFFFFF in the table means no limit. The flag then stays unset, and it is the flag,
        // not the number, that switches the group test on.
        if (c.dwLimit != 0xFFFFFFFF)
        {
            lpNode->kEffect.dwFlags = CDataBase_Effect::Flag_AffectsGroup;
            lpNode->kEffect.dwAIGroup = c.dwLimit;
        }
        // The gain is measured as a difference, so the result does not depend on the mana
        // EmptyMana leaves behind.
        const int iBefore = k.iMana;
        // 250 ticks of 0.016 s are exactly 4 s, so each case ends at the same part of a second at
        // which it began, and the next one again meets four second ticks.
        Tick(250);
        EXPECT_EQ(k.iMana - iBefore, c.iGained);
        lpLevel->RemoveDynamicEntity(lpEntity->GetID());
    }
}

// The same group rule as for a creature's own effects, now judged by the group of the target and
// not of the carrier. Both the modified data and the list of active effects must agree on it: with
// target group 3 and limit 2 the strength stays 10 and the list is empty.
TEST_F(LevelEffects, AreaEffectsFollowTheGroupRule)
{
    struct SCase
    {
        int iGroup; // the target's AI group; -2 none
        unsigned long dwLimit;
        int bApplies;
    } kCases[] = {{-2, 0xFFFFFFFF, 1}, {2, 2, 1}, {3, 2, 0}, {-2, 0, 1}, {-1, 0, 1}, {-1, 1, 0}};
    CKyr_DynamicEntity* lpCarrier = Creature(100, 0, 0, 0);
    unsigned long long qwID = 1;
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.iGroup);
        // The target stands 1 away from the carrier, well within the radius of 5, so only the
        // group decides the outcome.
        CKyr_DynamicEntity* lpTarget = GroupedCreature(qwID++, 1, c.iGroup);
        // Empties the carrier's chain, because an area effect left from the case before would add
        // its own 4 points.
        while (lpCarrier->lpEffects)
            lpLevel->RemoveDynamicEntityEffectData(lpCarrier);
        AreaEffect(lpCarrier, 5.0f, Sub_Strength, 4, c.dwLimit);
        // Set on the real data. The 14 is expected in the copy that the level fills.
        lpTarget->GetCreatureData()->iStrength = 10;
        std::unique_ptr<CDataBase_CreatureData> lpOut(new CDataBase_CreatureData);
        ASSERT_EQ(lpLevel->GetModifiedCreatureData(lpTarget, *lpOut, nullptr, *lpPlayer), Res_Ok);
        EXPECT_EQ(lpOut->iStrength, c.bApplies ? 14 : 10);
        CKyr_Entity_Effect* lpList[4];
        unsigned long n = 0;
        lpLevel->CreateListOfActiveEffects(lpTarget, lpList, 4, n);
        EXPECT_EQ(n, c.bApplies ? 1u : 0u);
        lpLevel->RemoveDynamicEntity(lpTarget->GetID());
        Tick();
    }
}

// Modified data needs a distance strictly below the radius, compared as squares, while the two
// queries accept a distance equal to it. At distance 5 with radius 5, 25 < 25 fails and 5 <= 5
// holds, so the effect is listed and found but adds no strength. Whoever changes one comparison
// must keep the other apart.
TEST_F(LevelEffects, TheTwoDistanceRulesMeetAtTheRadius)
{
    CKyr_DynamicEntity* lpCarrier = Creature(1, 0, 0, 0);
    CKyr_DynamicEntity* lpTarget = Creature(2, 5, 0, 0);
    CKyr_Entity_Effect* lpArea = AreaEffect(lpCarrier, 5.0f, Sub_Strength, 4);
    // DoesDynamicEntityHaveEffect reports the area effects of others only when this is set. The
    // list and the modified data do not ask for it.
    lpArea->dwExecutedUponDestruction = 1;
    lpTarget->GetCreatureData()->iStrength = 10;
    std::unique_ptr<CDataBase_CreatureData> lpOut(new CDataBase_CreatureData);
    lpLevel->GetModifiedCreatureData(lpTarget, *lpOut, nullptr, *lpPlayer);
    EXPECT_EQ(lpOut->iStrength, 10) << "below the radius only";
    CKyr_Entity_Effect* lpList[4];
    unsigned long n = 0;
    lpLevel->CreateListOfActiveEffects(lpTarget, lpList, 4, n);
    ASSERT_EQ(n, 1u) << "at most the radius";
    EXPECT_EQ(lpList[0], lpArea);
    CKyr_Entity_Effect* lpFound = nullptr;
    // Preset to a value no expected answer has, so that a result the query forgot to write would
    // show.
    unsigned long dwEntry = 7;
    // No effect has the kind 12345; the match comes from the distance and the carried flag alone.
    EXPECT_EQ(lpLevel->DoesDynamicEntityHaveEffect(lpTarget, 12345, &lpFound, &dwEntry), Res_Ok);
    EXPECT_EQ(lpFound, lpArea);
    EXPECT_EQ(dwEntry, 0xFFFFFFFFu) << "a carried area effect, whatever its kinds";
    // Written straight into the root's vector space. 4.99 squared is 24.9001, below 25, so the
    // strength now counts.
    lpTarget->lpEntity->GetVectorSpace()->kPosition.x = 4.99f;
    lpLevel->GetModifiedCreatureData(lpTarget, *lpOut, nullptr, *lpPlayer);
    EXPECT_EQ(lpOut->iStrength, 14);
    lpTarget->lpEntity->GetVectorSpace()->kPosition.x = 5.01f;
    lpLevel->CreateListOfActiveEffects(lpTarget, lpList, 4, n);
    EXPECT_EQ(n, 0u);
}

// A carrier is dead when its health is exactly 0. Its area effects then drop out of the modified
// data and of the list, although the node is still in its chain.
TEST_F(LevelEffects, ADeadCarriersAreaEffectIsIgnoredButStillFound)
{
    CKyr_DynamicEntity* lpCarrier = Creature(1, 0, 0, 0);
    CKyr_DynamicEntity* lpTarget = Creature(2, 1, 0, 0);
    CKyr_Entity_Effect* lpArea = AreaEffect(lpCarrier, 5.0f, Sub_Strength, 4);
    lpArea->dwExecutedUponDestruction = 1;
    lpCarrier->GetCreatureData()->iHealth = 0;
    lpTarget->GetCreatureData()->iStrength = 10;
    std::unique_ptr<CDataBase_CreatureData> lpOut(new CDataBase_CreatureData);
    lpLevel->GetModifiedCreatureData(lpTarget, *lpOut, nullptr, *lpPlayer);
    EXPECT_EQ(lpOut->iStrength, 10);
    CKyr_Entity_Effect* lpList[4];
    // Starts at 5 to prove that the call sets the count to 0 itself.
    unsigned long n = 5;
    lpLevel->CreateListOfActiveEffects(lpTarget, lpList, 4, n);
    EXPECT_EQ(n, 0u);
    CKyr_Entity_Effect* lpFound = nullptr;
    lpLevel->DoesDynamicEntityHaveEffect(lpTarget, Sub_Strength, &lpFound, nullptr);
    EXPECT_EQ(lpFound, lpArea) << "this query does not look at the carrier's health";
    // A carrier without creature data is never dead.
    CKyr_DynamicEntity::CreatureNode* lpNode = lpCarrier->lpCreature;
    // The creature data with its health of 0 is detached for one call. Without it there is no
    // health to test, so the strength is added again.
    lpCarrier->lpCreature = nullptr;
    lpLevel->GetModifiedCreatureData(lpTarget, *lpOut, nullptr, *lpPlayer);
    EXPECT_EQ(lpOut->iStrength, 14);
    // Put back before the test ends, as the entity is the holder of this node when the level is
    // torn down.
    lpCarrier->lpCreature = lpNode;
}

// GetModifiedCreatureData is more than a read: besides filling the copy it lowers the real current
// health and mana to the modified maxima. It does not touch the real maximum and does not raise a
// value that already lies below the limit.
TEST_F(LevelEffects, ModifiedDataHoldsTheRealHealthAndManaDown)
{
    CKyr_DynamicEntity* lpEntity = Creature(1, 0, 0, 0);
    CDataBase_CreatureData& k = *lpEntity->GetCreatureData();
    k.iLevel = 5;
    k.iVitality = 20;
    k.iIntelligence = 20;
    std::unique_ptr<CDataBase_CreatureData> lpOut(new CDataBase_CreatureData);
    lpLevel->GetModifiedCreatureData(lpEntity, *lpOut, nullptr, *lpPlayer);
    // Takes over the computed maxima as the real ones and fills both bars, so that any drop seen
    // later comes from the weakening effect.
    k.iHealthMax = k.iHealth = lpOut->iHealthMax; // 90
    k.iManaMax = k.iMana = lpOut->iManaMax;
    CKyr_Entity_Effect* lpWeak = Effect(lpEntity, -1.0f, 0.0f, Sub_Vitality, -10);
    // A second entry in the same effect, so one node weakens both health and mana.
    lpWeak->kEffect.kSubEffects[1] = {Sub_Intelligence, -10, 0, 0};
    lpLevel->GetModifiedCreatureData(lpEntity, *lpOut, nullptr, *lpPlayer);
    // Vitality falls from 20 to 10 and the maximum from 90 to 40, so the full health of 90 has to
    // come down to 40.
    EXPECT_EQ(lpOut->iHealthMax, 40);
    EXPECT_EQ(k.iHealth, 40);
    EXPECT_EQ(k.iMana, lpOut->iManaMax);
    EXPECT_EQ(k.iHealthMax, 90) << "the real maximum stays";
    k.iHealth = 10;
    lpLevel->GetModifiedCreatureData(lpEntity, *lpOut, nullptr, *lpPlayer);
    EXPECT_EQ(k.iHealth, 10) << "only lowered, never raised";
    EXPECT_EQ(lpLevel->GetModifiedCreatureData(nullptr, *lpOut, nullptr, *lpPlayer), Res_Error);
}

// When several entries match, DoesDynamicEntityHaveEffect keeps walking and returns the last one.
// The list stops at the given capacity and reports how many pointers it wrote.
TEST_F(LevelEffects, TheQueriesFindTheLastEntryAndFillUpToTheCapacity)
{
    CKyr_DynamicEntity* lpEntity = Creature(1, 0, 0, 0);
    CKyr_Entity_Effect* lpBack = Effect(lpEntity, -1.0f, 0.0f, Sub_Armor, 1);
    // The match sits in entry 4 and not in 0, so the returned index has to come from the search.
    lpBack->kEffect.kSubEffects[4] = {Sub_Stunned, 1, 0, 0};
    CKyr_Entity_Effect* lpFront = Effect(lpEntity, -1.0f, 0.0f, Sub_Stunned, 1);
    CKyr_Entity_Effect* lpFound = nullptr;
    unsigned long dwEntry = 99;
    EXPECT_EQ(lpLevel->DoesDynamicEntityHaveEffect(lpEntity, Sub_Stunned, &lpFound, &dwEntry), Res_Ok);
    EXPECT_EQ(lpFound, lpBack) << "the last matching entry of the chain";
    EXPECT_EQ(dwEntry, 4u);
    lpBack->dwExecutedUponDestruction = 1;
    EXPECT_EQ(lpLevel->DoesDynamicEntityHaveEffectOrAreaEffect(lpEntity, Sub_Stunned, &lpFound, &dwEntry), Res_Ok);
    EXPECT_EQ(lpFound, lpFront);
    EXPECT_EQ(dwEntry, 0u);
    // Brings the creature to five effects of its own, more than the capacity of 3 and fewer than
    // the 8 asked for next.
    for (int i = 0; i < 3; ++i)
        Effect(lpEntity, -1.0f, 0.0f, Sub_Armor, i);
    CKyr_Entity_Effect* lpList[8] = {};
    unsigned long n = 0;
    EXPECT_EQ(lpLevel->CreateListOfActiveEffects(lpEntity, lpList, 3, n), Res_Ok);
    EXPECT_EQ(n, 3u);
    // The slot behind the capacity must stay untouched.
    EXPECT_EQ(lpList[3], nullptr);
    EXPECT_EQ(lpLevel->CreateListOfActiveEffects(lpEntity, lpList, 8, n), Res_Ok);
    EXPECT_EQ(n, 5u);
    // A missing list is no error but gives a count of 0, whereas a missing entity is refused.
    EXPECT_EQ(lpLevel->CreateListOfActiveEffects(lpEntity, nullptr, 8, n), Res_Ok);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(lpLevel->CreateListOfActiveEffects(nullptr, lpList, 8, n), Res_Error);
    CKyr_DynamicEntity::CreatureNode* lpNode = lpEntity->lpCreature;
    // Without creature data both effect queries return an error. The node is kept aside and
    // reattached afterwards.
    lpEntity->lpCreature = nullptr;
    EXPECT_EQ(lpLevel->DoesDynamicEntityHaveEffect(lpEntity, Sub_Stunned, &lpFound, &dwEntry), Res_Error);
    EXPECT_EQ(lpLevel->DoesDynamicEntityHaveEffectOrAreaEffect(lpEntity, Sub_Stunned, &lpFound, &dwEntry), Res_Error);
    lpEntity->lpCreature = lpNode;
}

// Area effects also act through the rules on second ticks, on targets in reach only. Both
// creatures start alike, so the far one shows the value without the effect: 1 against 1 + 2 * 3 =
// 7.
TEST_F(LevelEffects, AreaEffectsOfTheRulesExecuteOnSecondTicks)
{
    CKyr_DynamicEntity* lpCarrier = Creature(1, 0, 0, 0);
    CKyr_DynamicEntity* lpNear = Creature(2, 2, 0, 0);
    CKyr_DynamicEntity* lpFar = Creature(3, 20, 0, 0);
    AreaEffect(lpCarrier, 5.0f, Sub_RegenerateMana, 3);
    for (CKyr_DynamicEntity* e : {lpNear, lpFar})
        EmptyMana(e);
    Tick(140); // 2.24 s: two second ticks
    EXPECT_EQ(lpNear->GetCreatureData()->iMana, 7);
    EXPECT_EQ(lpFar->GetCreatureData()->iMana, 1);
    CDataBase_Effect kInstant;
    kInstant.kSubEffects[0] = {Sub_EffectDamage, 5, 0, 0};
    // Marks the other entries as empty so that the damage entry is the only one to act.
    for (int i = 1; i < CDataBase_Effect::NumSubEffects; ++i)
        kInstant.kSubEffects[i].dwType = CDataBase_Effect::NoSubEffect;
    const int iHealth = lpFar->GetCreatureData()->iHealth;
    // Applied within the call: the health is 5 lower without any tick.
    EXPECT_EQ(lpLevel->ExecuteInstantCreatureEffects(lpFar, &kInstant), Res_Ok);
    EXPECT_EQ(lpFar->GetCreatureData()->iHealth, iHealth - 5);
    EXPECT_EQ(lpLevel->ExecuteInstantCreatureEffects(lpFar, nullptr), Res_Error);
    EXPECT_EQ(lpLevel->ExecuteCreatureEffects(nullptr, 1, 0, *lpPlayer), Res_Error);
}

// Positions, speeds, times, radii and scales are drawn from NaN, infinities, huge and negative
// numbers. Nothing is said about the outcome of a single scene; the calls must return, counts stay
// within capacity and cooldowns stay in range.
TEST_F(LevelEffects, BadValuesNeitherCrashNorLoop)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    std::mt19937 kRandom(67);
    const float kValues[] = {fNaN, -fInf, fInf, -5.0f, 0.0f, 1e38f, -1e38f, 2.0f};
    for (int iRound = 0; iRound < 20; ++iRound)
    {
        for (unsigned long long i = 0; i < 6; ++i)
        {
            auto Pick = [&] { return kValues[kRandom() % 8]; };
            // Ten IDs are set aside for each round, of which six are used: round 3 takes 31 to 36.
            // No ID repeats while creatures of earlier rounds are still in the level.
            CKyr_DynamicEntity* e = Creature(iRound * 10 + i + 1, Pick(), Pick(), Pick());
            e->SetSpeedEx(CMath_Vector3(Pick(), Pick(), Pick()));
            // About two thirds get no delay, so that enough creatures take part in the ticks at
            // once.
            e->SetCreationDelay(kRandom() % 3 ? 0.0f : Pick());
            if (kRandom() % 2)
            {
                // Gives groups -1 to 2, so the case that counts as group 0 is drawn too.
                SetGroup(e, static_cast<int>(kRandom() % 4) - 1);
                e->lpAI->vExtraVelocity = CMath_Vector3(Pick(), Pick(), Pick());
                e->lpAI->fPushDecay = Pick();
            }
            for (int n = 0; n < 3; ++n)
            {
                CKyr_Entity_Effect* lpNode = kRandom() % 2 ? AreaEffect(e, Pick(), Sub_Strength, 2)
                                                           : Effect(e, Pick(), Pick(), Sub_RegenerateHealth, -2);
                // Overwrites what Effect and AreaEffect set, so that time left and full time can
                // be bad independently of the duration.
                lpNode->kEffect.fTime = Pick();
                lpNode->kEffect.fFullTime = Pick();
            }
            if (kRandom() % 3 == 0)
            {
                CKyr_DynamicEntity::GravityPointNode* lpPoint =
                    lpLevel->CreateDynamicEntityGravityPointData(e->GetID());
                ASSERT_NE(lpPoint, nullptr);
                lpPoint->vTarget = CMath_Vector3(Pick(), Pick(), Pick());
                lpPoint->fStrength = Pick();
            }
            e->GetCreatureData()->fCooldowns[kRandom() % 27] = Pick();
            e->GetCreatureData()->fScale = Pick();
        }
        // 70 ticks are 1.12 s, so each round crosses at least one second tick and runs the
        // executions through the rules as well.
        Tick(70);
        std::unique_ptr<CDataBase_CreatureData> lpOut(new CDataBase_CreatureData);
        for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i);
            lpLevel->GetModifiedCreatureData(e, *lpOut, nullptr, *lpPlayer);
            CKyr_Entity_Effect* lpList[4];
            unsigned long n = 0;
            lpLevel->CreateListOfActiveEffects(e, lpList, 4, n);
            EXPECT_LE(n, 4u);
            // A NaN delay fails this comparison too, so such an entity is skipped. For the
            // cooldowns the same property helps: NaN satisfies neither bound and would fail the
            // check.
            if (e->GetCreationDelay() < 0.001f) // a waiting entity counts nothing down
                for (float f : e->GetCreatureData()->fCooldowns)
                    EXPECT_TRUE(f >= 0.0f && f <= 100000.0f);
        }
    }
    // A NaN time step must be accepted without leaving NaN in the fade of the trail casters.
    EXPECT_EQ(lpLevel->MoveTime(0, fNaN, kCamera, *lpPlayer, 0), Res_Ok);
    EXPECT_EQ(lpLevel->GetTrailCasterFade(), 0.0f);
}

namespace
{
// The operations as their rules read, over every entity of the level.
class CFullWalk
{
public:
    CFullWalk(CKyr_Level& kLevel, CDataBase_Rules& kRules, CDataBase_PlayerData& kPlayer)
        : kLevel(kLevel), kRules(kRules), kPlayer(kPlayer)
    {
    }
    // Group -1 must be mapped before the cast, since it would otherwise become the largest
    // unsigned number and match no limit of 0.
    static unsigned long Group(CKyr_DynamicEntity* e)
    {
        return !e->lpAI || e->lpAI->iGroup == -1 ? 0 : static_cast<unsigned long>(e->lpAI->iGroup);
    }
    // Missing creature data gives false, so such a carrier's effects count.
    static bool Dead(CKyr_DynamicEntity* e) { return e->GetCreatureData() && e->GetCreatureData()->iHealth == 0; }
    // Bit 1 marks an area effect and bit 2 a limit to one group. Flags 1 reach every target, flags
    // 3 with dwAIGroup 2 only those of group 2, and flags 2 alone are no area effect and reach no
    // one.
    static bool On(const CDataBase_Effect& k, CKyr_DynamicEntity* lpTarget)
    {
        return (k.dwFlags & 1) && (!(k.dwFlags & 2) || k.dwAIGroup == Group(lpTarget));
    }
    // Left squared, so that each caller can apply its own comparison at the radius.
    static float D2(CKyr_DynamicEntity* a, CKyr_DynamicEntity* b)
    {
        const CMath_Vector3 d = a->lpEntity->GetVectorSpace()->kPosition - b->lpEntity->GetVectorSpace()->kPosition;
        return d.x * d.x + d.y * d.y + d.z * d.z;
    }
    // f(node, squared distance) for every effect node of every other entity
    // with a root.
    template <class F> void Others(CKyr_DynamicEntity* lpTarget, bool bSkipDead, F f)
    {
        // Goes by entity index and then along each chain. The level must give its results in this
        // same order, as the lists are compared element by element and the last match wins in Has.
        // The target itself is left out; its own effects are the caller's part.
        for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
        {
            CKyr_DynamicEntity* e = kLevel.GetDynamicEntityByIndex(i);
            if (e == lpTarget || !e->lpEntity || !lpTarget->lpEntity || (bSkipDead && Dead(e)))
                continue;
            for (auto* p = e->lpEffects; p; p = p->lpNext)
                if (On(p->kEffect, lpTarget))
                    f(p, D2(e, lpTarget));
        }
    }
    // The steps must keep this order: begin fills kOut, the creature's own effects and those of
    // others change it, and end completes it. The distance test is strict and on squares, unlike
    // in List and Has.
    void Modified(CKyr_DynamicEntity* e, CDataBase_CreatureData& kOut)
    {
        kRules.BeginCreatureDataModification(e, kOut);
        kRules.ApplyDynamicEntityEffectsToCreatureData(e, kOut, nullptr);
        Others(e, true, [&](CKyr_Entity_Effect* p, float d2) {
            if (d2 < p->kEffect.fRadius * p->kEffect.fRadius)
                kRules.ApplyEffectToCreatureData(kOut, &p->kEffect);
        });
        kRules.EndCreatureDataModification(e, kOut, kPlayer);
    }
    // Own effects come first and without area effects, then the area effects of living others.
    // Capacity is tested at each push, so a capacity of 0 gives an empty list.
    std::vector<CKyr_Entity_Effect*> List(CKyr_DynamicEntity* e, unsigned long dwCapacity)
    {
        std::vector<CKyr_Entity_Effect*> k;
        for (auto* p = e->lpEffects; p; p = p->lpNext)
            if (!(p->kEffect.dwFlags & 1) && k.size() < dwCapacity)
                k.push_back(p);
        Others(e, true, [&](CKyr_Entity_Effect* p, float d2) {
            if (std::sqrt(d2) <= p->kEffect.fRadius && k.size() < dwCapacity)
                k.push_back(p);
        });
        return k;
    }
    // Later matches overwrite earlier ones, so an area effect in reach beats the creature's own.
    // Without a match both outputs keep what the caller put in. Own nodes with
    // dwExecutedUponDestruction set are passed over, while nodes of others count only with it set.
    void Has(CKyr_DynamicEntity* e, unsigned long dwKind, CKyr_Entity_Effect*& lpNode, unsigned long& dwEntry)
    {
        for (auto* p = e->lpEffects; p; p = p->lpNext)
            for (unsigned long j = 0; j < 6 && !p->dwExecutedUponDestruction; ++j)
                if (p->kEffect.kSubEffects[j].dwType == dwKind)
                    lpNode = p, dwEntry = j;
        // Dead carriers are not skipped here, as the false says, and dwKind plays no part.
        Others(e, false, [&](CKyr_Entity_Effect* p, float d2) {
            if (std::sqrt(d2) <= p->kEffect.fRadius && p->dwExecutedUponDestruction)
                lpNode = p, dwEntry = 0xFFFFFFFF;
        });
    }

private:
    CKyr_Level& kLevel;
    CDataBase_Rules& kRules;
    CDataBase_PlayerData& kPlayer;
};

// Leaves out current health and mana, because computing modified data may lower them on the real
// creature.
std::vector<int> Stats(const CDataBase_CreatureData& k)
{
    return {k.iStrength, k.iDexterity, k.iVitality,  k.iIntelligence, k.iCharisma,  k.iAttack,
            k.iArmor,    k.iDefense,   k.iMinDamage, k.iMaxDamage,    k.iHealthMax, k.iManaMax};
}
} // namespace

TEST_F(LevelEffects, TheCarrierListGivesTheResultsOfAWalkOverEveryEntity)
{
    std::mt19937 kRandom(20261217);
    CFullWalk kWalk(*lpLevel, kRules, *lpPlayer);
    const unsigned long kKinds[] = {Sub_Strength, Sub_Armor, Sub_Stunned, Sub_Vitality};
    std::unique_ptr<CDataBase_CreatureData> lpOurs(new CDataBase_CreatureData), lpTheirs(new CDataBase_CreatureData);
    unsigned long long qwID = 1;
    // Two thirds of the effects are area effects, half of them limited to a group; the rest carry
    // flags 2 or 0. Values run from -3 to 3, radii from 0 to 8, and one node in four is carried.
    auto AddEffects = [&](CKyr_DynamicEntity* e, unsigned long n) {
        for (unsigned long j = 0; j < n; ++j)
        {
            CKyr_Entity_Effect* p = Effect(e, -1.0f, 0.0f, kKinds[kRandom() % 4], static_cast<int>(kRandom() % 7) - 3);
            p->kEffect.kSubEffects[1] = {kKinds[kRandom() % 4], 1, 0, 0};
            p->kEffect.dwFlags = kRandom() % 3 ? (kRandom() % 2 ? 1 : 3) : (kRandom() % 2 ? 2 : 0);
            p->kEffect.dwAIGroup = kRandom() % 3;
            p->kEffect.fRadius = static_cast<float>(kRandom() % 9);
            p->dwExecutedUponDestruction = kRandom() % 4 == 0;
        }
    };
    auto Compare = [&](int iScene) {
        for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "scene " << iScene << " entity " << i);
            CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i);
            kWalk.Modified(e, *lpTheirs);
            ASSERT_EQ(lpLevel->GetModifiedCreatureData(e, *lpOurs, nullptr, *lpPlayer), Res_Ok);
            ASSERT_EQ(Stats(*lpOurs), Stats(*lpTheirs));
            // 0 to 6, always below the 8 slots of lpList, so cut-off lists occur often.
            const unsigned long dwCapacity = kRandom() % 7;
            CKyr_Entity_Effect* lpList[8];
            unsigned long n = 99;
            lpLevel->CreateListOfActiveEffects(e, lpList, dwCapacity, n);
            ASSERT_EQ(std::vector<CKyr_Entity_Effect*>(lpList, lpList + n), kWalk.List(e, dwCapacity));
            const unsigned long dwKind = kKinds[kRandom() % 4];
            CKyr_Entity_Effect *lpOurNode = nullptr, *lpTheirNode = nullptr;
            // Both sides start from the same values, so a search without a match compares equal
            // only if the level leaves the entry alone.
            unsigned long dwOurEntry = 77, dwTheirEntry = 77;
            lpLevel->DoesDynamicEntityHaveEffect(e, dwKind, &lpOurNode, &dwOurEntry);
            kWalk.Has(e, dwKind, lpTheirNode, dwTheirEntry);
            ASSERT_EQ(lpOurNode, lpTheirNode);
            ASSERT_EQ(dwOurEntry, dwTheirEntry);
        }
    };
    for (int iScene = 0; iScene < 200; ++iScene)
    {
        // Removes from the back until the level is empty, so each scene starts without creatures
        // from the one before.
        while (lpLevel->GetNumDynamicEntities())
            lpLevel->DeleteDynamicEntity(lpLevel->GetNumDynamicEntities() - 1);
        const unsigned long n = 3 + kRandom() % 8;
        for (unsigned long i = 0; i < n; ++i)
        {
            // Whole coordinates and whole radii make distances equal to the radius common, for
            // example 3 and 4 apart with radius 5, where the two distance rules differ.
            CKyr_DynamicEntity* e = Creature(qwID++, static_cast<float>(kRandom() % 13),
                                             static_cast<float>(kRandom() % 2), static_cast<float>(kRandom() % 13));
            ASSERT_NE(e, nullptr);
            if (kRandom() % 3)
                SetGroup(e, static_cast<int>(kRandom() % 4) - 1);
            if (kRandom() % 5 == 0)
                e->GetCreatureData()->iHealth = 0;
            AddEffects(e, kRandom() % 4);
        }
        Compare(iScene);
        // Entities and effect nodes come and go.
        lpLevel->DeleteDynamicEntity(kRandom() % lpLevel->GetNumDynamicEntities());
        // At least 3 creatures were placed and one was deleted, so the modulus is never 0. The two
        // new nodes may turn a creature without effects into a carrier between the two
        // comparisons.
        AddEffects(lpLevel->GetDynamicEntityByIndex(kRandom() % lpLevel->GetNumDynamicEntities()), 2);
        Compare(iScene);
        // An ASSERT inside the Compare lambda leaves only the lambda, so the test has to stop
        // itself here.
        if (HasFatalFailure())
            return;
    }
}
