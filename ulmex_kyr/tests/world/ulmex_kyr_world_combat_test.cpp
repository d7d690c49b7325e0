// Attacks and their resolution: the list of possible attacks, the weighted
// choice, missile, self and special melee attacks, the queued events, the
// resolution (text, blood table, flinch, message 19), kills with their
// bestiary entry, emitter counts, experience and level-ups, and bad
// creature data.
#include "ulmex_kyr_test_worldai.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kyrtest;

namespace
{
CDataBase_Creature* Definition(CKyr_DynamicEntity* lpEntity) { return lpEntity->GetCreatureHandle(); }
CKyr_DynamicEntity::AINode* AI(CKyr_DynamicEntity* lpEntity) { return lpEntity->GetAI(); }

// Hands the test a new replay for each seed from 1 on, so it may draw several numbers in order and
// judge them together. If no seed can pass, the search does not end.
unsigned int SeedWhere(bool (*lpTest)(CRandReplay&))
{
    for (unsigned int s = 1;; ++s)
    {
        CRandReplay k(s);
        if (lpTest(k))
            return s;
    }
}

// Serves as a fixture and also as a plain object: tests with many cases make one per case to get a
// new world, which is why its members are public.
class CombatTest : public ::testing::Test, public CAIWorld
{
public:
    // Google Test leaves TestBody pure virtual. Without this empty one the class would be
    // abstract, and the tests could not make objects of it themselves.
    void TestBody() override {}
    // An attacker with n attacks at (20, 0, 20) and a target of group 2 at
    // (20 + d, 0, 20).
    void Make(int iAttacks, float d = 3.0f)
    {
        SCreatureSpec k;
        k.iAttacks = iAttacks;
        lpAttacker = Spawn(CreatureFile(k, L"attacker.creature"), 20.0f, 20.0f);
        lpDefender = Spawn(CreatureFile(SCreatureSpec(), L"defender.creature"), 20.0f + d, 20.0f);
        // Another group than the attacker's, so the two are enemies. The target is set by hand, so
        // no pass has to find it.
        AI(lpDefender)->iGroup = 2;
        AI(lpAttacker)->lpTarget = lpDefender;
    }
    // A reference into the creature's definition, so a change made through it stays for all later
    // attacks of the same test.
    CDataBase_Creature::CAttack& Attack(unsigned long i) { return *Definition(lpAttacker)->GetAttack(i); }
    std::vector<unsigned long> Possible()
    {
        // The list call receives no size, so the 64 entries here rely on it stopping at 64 by
        // itself.
        unsigned long dwList[64], n = 0;
        lpWorld->_AI_GetListOfPossibleAttacks(lpAttacker, dwList, n);
        return std::vector<unsigned long>(dwList, dwList + n);
    }
    unsigned long Messages() { return lpWorld->GetSimpleMessages()->GetNumItems(); }
    // The health once the level has held it to the modified maximum (as
    // every attack's statistics do first).
    int SettledHealth(CKyr_DynamicEntity* lpEntity)
    {
        std::unique_ptr<CDataBase_CreatureData> lpScratch(new CDataBase_CreatureData);
        // Called for its effect on the entity, while the computed data is thrown away. Tests take
        // this as their starting health, since otherwise the first attack's correction to the
        // maximum would look like damage.
        Level()->GetModifiedCreatureData(lpEntity, *lpScratch, nullptr, *lpWorld->GetPlayerData());
        return lpEntity->GetCreatureData()->iHealth;
    }

    // Both stay null until Make() has run, or until a test spawns its own pair.
    CKyr_DynamicEntity* lpAttacker = nullptr;
    CKyr_DynamicEntity* lpDefender = nullptr;
};
} // namespace

// --- possible attacks ------------------------------------------------------------------------

TEST_F(CombatTest, PossibleAttacks)
{
    struct SCase
    {
        const char* lpName;
        // The lambdas below capture nothing, so even those with auto parameters convert to this
        // plain function pointer. Each one changes only what its case is about.
        void (*lpPrepare)(CDataBase_Creature::CAttack&, CDataBase_CreatureData& kOwn, CDataBase_CreatureData& kTarget,
                          CKyr_World&);
        bool bPossible;
    } kCases[] = {
        {"plain", [](auto&, auto&, auto&, auto&) {}, true},
        {"mana below the cost", [](auto& a, auto& o, auto&, auto&) { a.iManaCost = o.iMana + 1; }, false},
        {"mana equal to the cost", [](auto& a, auto& o, auto&, auto&) { a.iManaCost = o.iMana; }, true},
        {"cooldown slot above 0.01",
         [](auto& a, auto& o, auto&, auto&) {
             // Slots 17 and 26 are tested against 0.01, which itself still counts as ready: 0.011
             // blocks the attack and 0.01 does not. Kind 5 lies outside the tested slots and is
             // ignored even with 9 s left.
             a.iCooldownKind = 17;
             o.fCooldowns[17] = 0.011f;
         },
         false},
        {"cooldown slot at 0.01",
         [](auto& a, auto& o, auto&, auto&) {
             a.iCooldownKind = 26;
             o.fCooldowns[26] = 0.01f;
         },
         true},
        {"a cooldown outside the slots is not tested",
         [](auto& a, auto& o, auto&, auto&) {
             a.iCooldownKind = 5;
             o.fCooldowns[5] = 9.0f;
         },
         true},
        {"the range's edges are inclusive", [](auto& a, auto&, auto&, auto&) { a.fMinRange = a.fMaxRange = 3.0f; },
         true},
        {"beyond the maximum", [](auto& a, auto&, auto&, auto&) { a.fMaxRange = 2.99f; }, false},
        {"below the minimum", [](auto& a, auto&, auto&, auto&) { a.fMinRange = 3.01f; }, false},
        {"a self attack has no range",
         [](auto& a, auto&, auto&, auto&) {
             a.iTarget = 1;
             a.fMaxRange = 1.0f;
         },
         true},
        {"other target kinds never", [](auto& a, auto&, auto&, auto&) { a.iTarget = 2; }, false},
        {"health at most 25 % of the target",
         [](auto& a, auto&, auto& t, auto&) {
             // Integer division rounds down, so the health is at or below a quarter of the maximum
             // and the case does not depend on what the maximum is.
             a.iConditions[0] = 1;
             t.iHealth = t.iHealthMax / 4;
         },
         true},
        {"... tested on the target",
         [](auto& a, auto& o, auto&, auto&) {
             a.iConditions[0] = 1;
             o.iHealth = 1;
         },
         false},
        {"... on itself for a self attack",
         [](auto& a, auto& o, auto&, auto&) {
             // The requirement is put in the second place here and in the third for the mana case,
             // so the cases also show that more than the first entry is read.
             a.iConditions[1] = 1;
             a.iTarget = 1;
             o.iHealth = 1;
         },
         true},
        {"mana at least 75 %",
         [](auto& a, auto&, auto& t, auto&) {
             a.iConditions[2] = 12;
             t.iMana = t.iManaMax / 2;
         },
         false},
        {"day at 6.0",
         [](auto& a, auto&, auto&, auto& w) {
             // The two times meet without a gap or an overlap: 6.0 already belongs to the day and
             // no longer to the night, 20.0 already to the night and no longer to the day.
             a.iConditions[0] = 13;
             w.SetCurrentHour(6.0f);
         },
         true},
        {"not day at 20.0",
         [](auto& a, auto&, auto&, auto& w) {
             a.iConditions[0] = 13;
             w.SetCurrentHour(20.0f);
         },
         false},
        {"night at 20.0",
         [](auto& a, auto&, auto&, auto& w) {
             a.iConditions[0] = 14;
             w.SetCurrentHour(20.0f);
         },
         true},
        {"not night at 6.0",
         [](auto& a, auto&, auto&, auto& w) {
             a.iConditions[0] = 14;
             w.SetCurrentHour(6.0f);
         },
         false},
        {"an unknown word is no requirement", [](auto& a, auto&, auto&, auto&) { a.iConditions[0] = 99; }, true},
    };
    for (const SCase& c : kCases)
    {
        // A new world for each case, because the changes to attacks, creature data and the hour
        // would otherwise carry over to the next one.
        CombatTest kFresh;
        kFresh.Make(1);
        c.lpPrepare(kFresh.Attack(0), *kFresh.lpAttacker->GetCreatureData(), *kFresh.lpDefender->GetCreatureData(),
                    *kFresh.lpWorld);
        EXPECT_EQ(kFresh.Possible().size(), c.bPossible ? 1u : 0u) << c.lpName;
    }
}

TEST_F(CombatTest, AtMostSixtyFourAttacksAreListedAndNoneWithoutATarget)
{
    Make(70);
    const std::vector<unsigned long> k = Possible();
    ASSERT_EQ(k.size(), 64u);
    // The attacks are listed in their own order, so the last of the 64 is number 63 and the six
    // after it are left out.
    EXPECT_EQ(k.back(), 63u);
    AI(lpAttacker)->lpTarget = nullptr;
    unsigned long dwList[64], n = 7;
    EXPECT_EQ(lpWorld->_AI_GetListOfPossibleAttacks(lpAttacker, dwList, n), Res_Error);
}

// --- the weighted choice ---------------------------------------------------------------------

TEST_F(CombatTest, WeightsChooseTheFirstAttackWhoseWeightIsNotBelowR)
{
    struct SCase
    {
        int r;
        // The timeout of the chosen attack ends up in the think timer. Giving the two attacks 1 s
        // and 2 s therefore tells which one was taken.
        float fExpectedDelay; // 1: the first attack, 2: the second
    } kCases[] = {{0, 1.0f}, {10, 1.0f}, {11, 2.0f}, {19, 2.0f}};
    // The weights of 10 and 10 make r run from 0 to 19. A weight equal to r still wins, so 0 to 10
    // take the first attack; 11 leaves 11 - 10 = 1 for the second. The first thus gets 11 of the
    // 20 values.
    for (const SCase& c : kCases)
    {
        CombatTest t;
        t.Make(2);
        for (unsigned long i = 0; i < 2; ++i)
        {
            t.Attack(i).iChance = 10;
            t.Attack(i).iTarget = 1; // on itself: no hit roll
            t.Attack(i).fTimeout = 1.0f + i;
            t.Attack(i).iSpecialAttackChances[0] = 0;
        }
        unsigned long dwList[2] = {0, 1}, n = 2;
        for (unsigned int s = 1;; ++s)
            if (CRandReplay(s).Next() % 20 == c.r)
            {
                srand(s);
                break;
            }
        AI(t.lpAttacker)->fThinkTimer = 0.0f;
        t.lpWorld->_AI_ExecuteRandomAttack(t.lpAttacker, dwList, n, nullptr);
        EXPECT_EQ(AI(t.lpAttacker)->fThinkTimer, c.fExpectedDelay) << "r = " << c.r;
    }
    CombatTest t;
    t.Make(2);
    // With a sum of 0 there is nothing to divide the random number by, so the call has to end with
    // an error before the draw and leave the timer alone.
    t.Attack(0).iChance = t.Attack(1).iChance = 0;
    unsigned long dwList[2] = {0, 1}, n = 2;
    EXPECT_EQ(t.lpWorld->_AI_ExecuteRandomAttack(t.lpAttacker, dwList, n, nullptr), Res_Error) << "a sum of 0";
    EXPECT_EQ(AI(t.lpAttacker)->fThinkTimer, 0.0f);
}

TEST_F(CombatTest, TheChosenAttackStartsItsCooldownAndPaysItsMana)
{
    Make(1);
    Attack(0).iTarget = 1;
    Attack(0).iCooldownKind = 18;
    Attack(0).fCooldownTime = 4.0f;
    Attack(0).iManaCost = 20;
    unsigned long dwList[1] = {0}, n = 1;
    lpWorld->_AI_ExecuteRandomAttack(lpAttacker, dwList, n, nullptr);
    EXPECT_EQ(lpAttacker->GetCreatureData()->fCooldowns[18], 4.0f);
    EXPECT_EQ(lpAttacker->GetCreatureData()->fCooldownLengths[18], 4.0f);
    // The creature starts with 50 mana and pays 20. The remaining 30 would pay for the attack
    // again, so only the cooldown of 4 s can be what empties the list in the next check.
    EXPECT_EQ(lpAttacker->GetCreatureData()->iMana, 30);
    EXPECT_EQ(Possible().size(), 0u) << "cooling down";
}

TEST_F(CombatTest, AMissileAttackWithoutEffectsPaysItsManaAndFiresNothing)
{
    Make(1, 4.0f);
    Attack(0).bRanged = 1;
    Attack(0).iManaCost = 10;
    // A missile carries the attack's effects. With none there is nothing to send, yet the attack
    // still counts as made: the mana goes from 50 to 40 and the animation plays.
    Attack(0).kSpecialAttacks.DeleteAll();
    const unsigned long dwEntities = Level()->GetNumDynamicEntities();
    lpWorld->_AI_Attack(lpAttacker);
    EXPECT_EQ(lpAttacker->GetCreatureData()->iMana, 40);
    EXPECT_EQ(Level()->GetNumDynamicEntities(), dwEntities) << "nothing flies";
    EXPECT_EQ(lpAttacker->GetAnimationState(), 3u);
    EXPECT_EQ(lpAttacker->GetAnimationStateParam(), 1u) << "the no-hit variant (with a miss sound)";
}

TEST_F(CombatTest, ASelfAttackAppliesEachEffectAtItsChance)
{
    Make(1);
    Attack(0).iTarget = 1;
    // The chance of 0 has to come first: the effect applied at 100 stays on the attacker and would
    // make the check for no effect fail.
    for (int iChance : {0, 100})
    {
        Attack(0).iSpecialAttackChances[0] = iChance;
        unsigned long dwList[1] = {0}, n = 1;
        int bHit = 7;
        // A self attack ends with Res_Error even when its effect was applied, so the result must
        // not be read as a failure. The 7 in bHit is neither of its normal values and shows that
        // it was not written.
        EXPECT_EQ(lpWorld->_AI_ExecuteRandomAttack(lpAttacker, dwList, n, &bHit), Res_Error);
        EXPECT_EQ(bHit, 7) << "left as it was";
        EXPECT_EQ(lpAttacker->GetEffect() != nullptr, iChance == 100);
    }
}

// --- special melee ---------------------------------------------------------------------------

TEST_F(CombatTest, SpecialMeleeMissesAbsorbsAndHits)
{
    struct SCase
    {
        const char* lpName;
        // The extreme values settle one roll each: a defense of 1000000 or -1000000 decides the
        // hit, an armor of 1000000 or 0 the absorption. The seed rules out the small rest of
        // chance that remains.
        int iDefense, iArmor;
        bool (*lpSeed)(CRandReplay&);
        Result iResult;
        int bHit;
        unsigned long dwFlags; // of the resolved result; 0xFF: nothing resolved
        int iHealthLost;
    } kCases[] = {
        {"a miss", 1000000, 0, [](CRandReplay& r) { return r.Next() % 100 >= 5; }, Res_Error, 0, 0xFF, 0},
        {"absorbed", -1000000, 1000000,
         [](CRandReplay& r) {
             // The first draw is the hit roll, which the defense has already decided. The second
             // is the armor roll and must be at least 5, the damage of this attack, for the armor
             // to take all of it.
             r.Next();
             return r.Next() % 1000000 >= 5;
         },
         Res_Error, 1, SKyr_AttackResult::Flag_Absorbed, 0},
        {"a hit", -1000000, 0, [](CRandReplay&) { return true; }, Res_Ok, 1, 0, 5},
    };
    for (const SCase& c : kCases)
    {
        CombatTest t;
        t.Make(1);
        t.Attack(0).iSpecialAttackChances[0] = 0;
        CDataBase_CreatureData& kDefender = *t.lpDefender->GetCreatureData();
        kDefender.iDefense = c.iDefense;
        kDefender.iArmor = c.iArmor;
        unsigned long dwList[1] = {0}, n = 1;
        int bHit = 7;
        const unsigned long dwTexts = t.Messages();
        // Read after the health has settled and before the seed is set, so neither the correction
        // to the maximum nor a draw made on the way can disturb the result.
        const int iHealth = t.SettledHealth(t.lpDefender);
        srand(SeedWhere(c.lpSeed));
        EXPECT_EQ(t.lpWorld->_AI_ExecuteRandomAttack(t.lpAttacker, dwList, n, &bHit), c.iResult) << c.lpName;
        // An absorbed attack reports a hit through bHit although its result is Res_Error. A caller
        // needs both values to tell a miss, an absorbed attack and damage apart.
        EXPECT_EQ(bHit, c.bHit) << c.lpName;
        EXPECT_EQ(kDefender.iHealth, iHealth - c.iHealthLost) << c.lpName;
        if (c.dwFlags == 0xFF)
        {
            // A miss ends before the resolution, so the parent gets no result at all. An absorbed
            // attack is resolved and shows its text without taking any health.
            EXPECT_TRUE(t.kParent.kResolved.empty()) << c.lpName;
            EXPECT_EQ(t.Messages(), dwTexts) << "a miss shows no text";
        }
        else
        {
            ASSERT_EQ(t.kParent.kResolved.size(), 1u) << c.lpName;
            EXPECT_EQ(t.kParent.kResolved[0].dwFlags, c.dwFlags) << c.lpName;
            EXPECT_EQ(t.Messages(), dwTexts + 1) << c.lpName;
        }
    }
}

TEST_F(CombatTest, AMaximumDamageBelowTheMinimumGivesTheMinimum)
{
    // The range is turned around, 7 to 3. The damage has to come out as 7 without a random number
    // over a negative span.
    Make(1);
    Attack(0).iMinDamage = 7;
    Attack(0).iMaxDamage = 3;
    Attack(0).iSpecialAttackChances[0] = 0;
    lpDefender->GetCreatureData()->iDefense = -1000000;
    lpDefender->GetCreatureData()->iArmor = 0;
    unsigned long dwList[1] = {0}, n = 1;
    const int iHealth = SettledHealth(lpDefender);
    EXPECT_EQ(lpWorld->_AI_ExecuteRandomAttack(lpAttacker, dwList, n, nullptr), Res_Ok);
    EXPECT_EQ(lpDefender->GetCreatureData()->iHealth, iHealth - 7);
}

// --- detached parts and the attachment rebuild ------------------------------------------

TEST_F(CombatTest, ALostPartMakesTheNextAttackRebuildTheTreeInPlace)
{
    struct SCase
    {
        const char* lpName;
        const wchar_t* lpPart;
        int iKind;    // the part's kind: 1 leaves with a hit, 0 with a death
        int bDead;    // the attacker is dead when it attacks
        int bChanged; // the flag after the detachment
    } kCases[] = {
        {"a hit takes a part of the hit kind", L"hand", 1, 0, 1},
        {"a part of the death kind stays on a hit", L"hand", 0, 0, 0},
        {"a name not in the tree takes nothing", L"no such node", 1, 0, 0},
        {"a dead creature is not rebuilt", L"hand", 1, 1, 1},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        CombatTest t;
        SCreatureSpec k;
        // The part's name and kind come from the creature file, so the loss is decided by the
        // creature's data and the tree built from it, not by the call.
        k.lpPart = c.lpPart;
        k.iPartKind = c.iKind;
        t.lpAttacker = t.Spawn(t.CreatureFile(k, L"golem.creature"), 20.0f, 20.0f);
        t.lpDefender = t.Spawn(t.CreatureFile(SCreatureSpec(), L"defender.creature"), 23.0f, 20.0f);
        ASSERT_TRUE(t.lpAttacker && t.lpDefender);
        AI(t.lpDefender)->iGroup = 2;
        AI(t.lpAttacker)->lpTarget = t.lpDefender;
        CKyr_Level::EntityNode* lpTree = t.lpAttacker->GetEntity();
        ASSERT_NE(lpTree->lpEntities, nullptr) << "the prop's tree";
        ASSERT_NE(lpTree->lpEntities->GetEntityComponentByName(L"hand"), nullptr);
        CDataBase_CreatureData& kData = *t.lpAttacker->GetCreatureData();
        EXPECT_EQ(kData.bAttachmentsChanged, 0);
        // Detaching changes the tree at once and sets the flag only if a part really came off. The
        // rebuild waits for the creature's next attack, which the rest of the case checks.
        EXPECT_EQ(t.lpWorld->Combat_DetachBones(t.lpAttacker, 0, 0), Res_Ok);
        EXPECT_EQ(kData.bAttachmentsChanged, c.bChanged);
        const bool bTaken = c.bChanged != 0;
        EXPECT_EQ(t.lpAttacker->GetEntity()->lpEntities->GetEntityComponentByName(L"hand") == nullptr, bTaken);
        // Moved since: the rebuild keeps that place.
        CMath_VectorSpace kPlace = *t.lpAttacker->GetVS();
        kPlace.kPosition = CMath_Vector3(21.0f, 0.5f, 19.0f);
        // The front and right axes have length 1 and stand at a right angle: 0.6 * 0.8 - 0.8 * 0.6
        // = 0. The new place is thus a valid one, but differs from the spawn place in position and
        // direction.
        kPlace.kFront = CMath_Vector3(0.6f, 0.0f, 0.8f);
        kPlace.kRight = CMath_Vector3(0.8f, 0.0f, -0.6f);
        t.lpAttacker->UpdateVS(kPlace);
        if (c.bDead)
            kData.iHealth = 0;
        t.lpWorld->_AI_Attack(t.lpAttacker);
        // The flag is left at 1 only for the dead attacker. In the cases where nothing came off it
        // was 0 before the attack and stays so.
        EXPECT_EQ(kData.bAttachmentsChanged, c.bDead ? 1 : 0) << "cleared by a living attacker's attack";
        ASSERT_NE(t.lpAttacker->GetEntity(), nullptr);
        EXPECT_EQ(t.lpAttacker->GetEntity()->lpEntities->GetEntityComponentByName(L"hand") != nullptr,
                  !(bTaken && c.bDead))
            << "the rebuilt tree has its parts again";
        // The attack turns it toward the target; its place stays.
        EXPECT_LT(Magnitude(t.lpAttacker->GetVS()->kPosition - kPlace.kPosition), 1e-5f);
        // The entity's own placement has to agree with its vector space after the rebuild. Only
        // positions are compared, since the attack may change the direction.
        EXPECT_LT(Magnitude(t.lpAttacker->vsPlacement.kPosition - kPlace.kPosition), 1e-5f);
    }
}

// --- resolution --------------------------------------------------------------------------------

TEST_F(CombatTest, BloodColoursByTypeAndTheirDecals)
{
    Make(0);
    struct SCase
    {
        int iType, iColour;
    } kCases[] = {{0, 0}, {1, 0}, {4, 1}, {5, 1}, {3, 2}, {7, 2}, {2, -1}, {6, -1}, {8, -1}, {-1, -1}};
    for (const SCase& c : kCases)
    {
        lpDefender->GetCreatureData()->iFamily = c.iType;
        EXPECT_EQ(CAITestWorld::_Combat_BloodColour(lpDefender), c.iColour) << c.iType;
    }
    for (int iColour : {0, 1, 2, -1})
    {
        // Emptied for each colour, so the count and the texture numbers below belong to this call
        // alone.
        lpWorld->GetDecals()->DeleteAll();
        lpWorld->_Combat_BloodDecals(lpDefender, iColour);
        TPArray<SDecal>& kDecals = *lpWorld->GetDecals();
        ASSERT_EQ(kDecals.GetNumItems(), iColour < 0 ? 0u : 8u);
        for (unsigned long i = 0; i < kDecals.GetNumItems(); ++i)
        {
            // Each colour has eight textures in a row: colour 0 uses 0 to 7, colour 1 uses 8 to 15
            // and colour 2 uses 16 to 23. With -1 there are no decals, and the loop does not run.
            EXPECT_EQ(kDecals[i]->dwTexture, i + 8u * iColour);
            // The defender stands at (23, 0, 20), so each decal lies within 3 m of it along both
            // axes.
            EXPECT_LE(std::fabs(kDecals[i]->kPosition.x - 23.0f), 3.0f);
            EXPECT_LE(std::fabs(kDecals[i]->kPosition.z - 20.0f), 3.0f);
            EXPECT_EQ(kDecals[i]->kSize.x, 2.0f);
        }
    }
}

TEST_F(CombatTest, AHitMakesTheDefenderFlinchAboveItsThreshold)
{
    for (int iThreshold : {0, 50, 99, 100})
        for (unsigned int s = 1; s <= 12; ++s)
        {
            CombatTest t;
            t.Make(0);
            // The morale is the threshold. The roll runs from 0 to 99 and must be above it, so 99
            // and 100 both rule out a flinch, while at 0 only a roll of 0 prevents it.
            t.lpDefender->GetCreatureData()->cMorale = static_cast<unsigned char>(iThreshold);
            SKyr_AttackResult k = SKyr_AttackResult();
            k.iDamage = 3;
            k.lpAttacker = t.lpAttacker;
            k.lpDefender = t.lpDefender;
            // The replay below uses the same seed, and its eighth number is the flinch roll. A
            // draw added to or taken from the resolution before that point shifts the roll, and
            // the index has to follow.
            srand(s);
            // Type 2 has no blood: the draws are the big splash, the hit
            // spark's three offsets, the decals, the equipment slot and
            // points, then the flinch.
            const bool bFlinch = CRandReplay(s).Next(8)[7] % 100 > iThreshold;
            EXPECT_EQ(t.lpWorld->Combat_ResolveAttack(t.lpAttacker, t.lpDefender, k), Res_Ok);
            // A flinch holds back the defender's next attack by setting its attack timer to 5 s.
            // Without one the timer stays at the 0 it had in the new world.
            EXPECT_EQ(AI(t.lpDefender)->fAttackTimer, bFlinch ? 5.0f : 0.0f) << iThreshold << " seed " << s;
            EXPECT_EQ(t.kParent.Count(19), 1u);
        }
    SKyr_AttackResult k = SKyr_AttackResult();
    EXPECT_EQ(lpWorld->Combat_ResolveAttack(nullptr, nullptr, k), Res_Error);
}

TEST_F(CombatTest, AnIdleDefenderPlaysItsOnHitAnimation)
{
    Make(0);
    SKyr_AttackResult k = SKyr_AttackResult();
    k.dwFlags = SKyr_AttackResult::Flag_Miss;
    // States 0 and 4 give way to the on-hit animation 7, even for a miss. State 1 is kept, so a
    // running creature is not interrupted.
    for (unsigned long dwState : {0ul, 4ul, 1ul})
    {
        lpDefender->SetAnimationState(dwState, 3);
        lpWorld->Combat_ResolveAttack(lpAttacker, lpDefender, k);
        EXPECT_EQ(lpDefender->GetAnimationState(), dwState == 1 ? 1u : 7u);
    }
}

// --- events ----------------------------------------------------------------------------------

TEST_F(CombatTest, EventsOfEveryKind)
{
    Make(0);
    CKyr_World::SEvent kEvent;
    kEvent.dwKind = CKyr_World::Event_DirectDamage;
    kEvent.qwEntity = lpDefender->GetID();
    // For direct damage the event's entity is the defender, the second parameter the attacker and
    // the third the amount of damage.
    kEvent.dwParameter2 = static_cast<unsigned long>(lpAttacker->GetID());
    kEvent.dwParameter3 = 20;
    const unsigned long dwTexts = Messages();
    AI(lpDefender)->dwThinkNow = 0;
    EXPECT_EQ(lpWorld->_ExecuteEvent(&kEvent), Res_Ok);
    EXPECT_EQ(lpDefender->GetCreatureData()->iHealth, 30);
    EXPECT_EQ(Messages(), dwTexts) << "damage that does not kill shows no text";
    EXPECT_EQ(AI(lpDefender)->dwThinkNow, 0u) << "nor alerts the defender";
    // The first event took 20 of the 50 health, so these 30 bring it to exactly 0, which already
    // counts as a kill and shows a text.
    kEvent.dwParameter3 = 30;
    EXPECT_EQ(lpWorld->_ExecuteEvent(&kEvent), Res_Ok);
    EXPECT_EQ(lpDefender->GetCreatureData()->iHealth, 0);
    EXPECT_EQ(Messages(), dwTexts + 1);
    EXPECT_EQ(kParent.kKills.size(), 1u) << "the kill";
    kEvent.qwEntity = 999;
    EXPECT_EQ(lpWorld->_ExecuteEvent(&kEvent), Res_Error) << "the defender has gone";

    kEvent.dwKind = CKyr_World::Event_MeleeAttack;
    // The roles change with the kind: a melee event names the attacker as its entity and the
    // defender in the third parameter.
    kEvent.qwEntity = lpAttacker->GetID();
    kEvent.dwParameter3 = static_cast<unsigned long>(lpDefender->GetID());
    EXPECT_EQ(lpWorld->_ExecuteEvent(&kEvent), Res_Ok);
    // A count of exactly 1 also shows that the direct damage events before it, even the killing
    // one, sent no message 19.
    EXPECT_EQ(kParent.Count(19), 1u) << "the queued melee was resolved";
    kEvent.dwParameter3 = 999;
    EXPECT_EQ(lpWorld->_ExecuteEvent(&kEvent), Res_Error);

    kEvent.dwKind = CKyr_World::Event_AttackResult;
    // The event owns the result from here on: executing it deletes the object and clears the
    // pointer, so the test must neither delete it nor use it again.
    SKyr_AttackResult* lpResult = new SKyr_AttackResult();
    lpResult->lpAttacker = lpAttacker;
    lpResult->lpDefender = lpDefender;
    lpResult->dwFlags = SKyr_AttackResult::Flag_Miss;
    kEvent.lpData = lpResult;
    EXPECT_EQ(lpWorld->_ExecuteEvent(&kEvent), Res_Ok);
    EXPECT_EQ(kEvent.lpData, nullptr) << "freed";
    EXPECT_EQ(kParent.Count(19), 2u);
    lpResult = new SKyr_AttackResult();
    // The address is not that of an entity in the level. The event has to find that out by
    // comparing addresses, since reading through the pointer would treat the event's own bytes as
    // an entity.
    lpResult->lpAttacker = reinterpret_cast<CKyr_DynamicEntity*>(&kEvent); // not an entity
    lpResult->lpDefender = lpDefender;
    kEvent.lpData = lpResult;
    EXPECT_EQ(lpWorld->_ExecuteEvent(&kEvent), Res_Ok);
    EXPECT_EQ(kEvent.lpData, nullptr) << "freed although not resolved";
    EXPECT_EQ(kParent.Count(19), 2u);

    kEvent.dwKind = CKyr_World::Event_MissSound;
    EXPECT_EQ(lpWorld->_ExecuteEvent(&kEvent), Res_Ok);
    // A kind the world does not know is passed over and still gives Res_Ok. Only a missing event
    // is an error.
    kEvent.dwKind = 9;
    EXPECT_EQ(lpWorld->_ExecuteEvent(&kEvent), Res_Ok);
    EXPECT_EQ(lpWorld->_ExecuteEvent(nullptr), Res_Error);
}

TEST_F(CombatTest, OnHitEffectsGoToTheDefender)
{
    Make(0);
    CKyr_DynamicEntity::EffectNode* lpNode = Level()->CreateDynamicEntityEffectData(lpAttacker);
    // This mark is what makes the effect pass on with a hit. The second effect, created below
    // without it, stays with the attacker.
    lpNode->dwTransient = 1;
    lpNode->kEffect.kSubEffects[0].dwType = 0;
    lpNode->kEffect.kSubEffects[0].iParameter = 1;
    Level()->CreateDynamicEntityEffectData(lpAttacker); // not applied on hit
    lpWorld->_Combat_ApplyOnHitEffects(lpAttacker, lpDefender);
    ASSERT_NE(lpDefender->GetEffect(), nullptr);
    EXPECT_EQ(lpDefender->GetEffect()->lpNext, nullptr) << "only the one marked";
}

// --- kills ----------------------------------------------------------------------------------------

TEST_F(CombatTest, ThePlayerKillsACreature)
{
    ASSERT_EQ(LoadBlockText(*lpWorld->GetAISystem(),
                            L"{\naddcreatureemitter:\n{\naddvs: 10 0 10 1 0 0 0 1 0 0 0 1\nsetcreature: x\n}\n}\n"),
              Res_Ok);
    Make(0);
    CKyr_DynamicEntity* lpPlayer = lpAttacker;
    // Turns the attacker into the player, who has no AI node and carries the local player flag.
    // The kill below is then credited to the player.
    Level()->RemoveDynamicEntityAIData(lpPlayer);
    lpPlayer->SetFlags(lpPlayer->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
    // Ties the victim to the emitter loaded above. Without it the kill would have no emitter to be
    // counted on.
    AI(lpDefender)->iEmitter = 0;
    lpWorld->GetPlayerData()->SetSystemTime(1234.0f);
    // The damage counts as already taken, as the killed flag in the result says. The resolution
    // only has to deal with the consequences.
    lpDefender->GetCreatureData()->iHealth = 0;
    lpDefender->GetCreatureData()->iLevel = 1;
    lpDefender->GetCreatureData()->iExperienceWhenKilled = 100;
    lpPlayer->GetCreatureData()->iLevel = 1;
    // From 0 the 100 points stay far below the 2000 needed at level 1. No level-up changes the
    // value, and it can be compared directly.
    lpPlayer->GetCreatureData()->iExperience = 0;
    SKyr_AttackResult k = SKyr_AttackResult();
    k.dwFlags = SKyr_AttackResult::Flag_Killed;
    k.iDamage = 50;
    EXPECT_EQ(lpWorld->Combat_ResolveAttack(lpPlayer, lpDefender, k), Res_Ok);
    EXPECT_EQ(lpWorld->GetPlayerData()->GetNumKilledCreatureTypes(), 1u) << "the bestiary";
    EXPECT_EQ(lpWorld->GetAISystem()->GetEmitter(0)->dwKills, 1u);
    EXPECT_EQ(lpWorld->GetAISystem()->GetEmitter(0)->fLastKillTime, 1234.0f);
    EXPECT_EQ(kParent.kKills.size(), 1u);
    ASSERT_EQ(kParent.Count(16), 1u);
    for (const SMessage& m : kParent.kMessages)
    {
        if (m.dwType == 16)
        {
            EXPECT_EQ(m.dwParameter, 100u) << "the victim's experience";
        }
    }
    EXPECT_EQ(lpPlayer->GetCreatureData()->iExperience, 100);
    // The player had the victim as a target at most until now: after the kill the reference holds
    // the value for none, the same that a failed target search writes.
    EXPECT_EQ(lpPlayer->GetReferenceID(), 0xFFFFFFFFull);
}

TEST_F(CombatTest, ADeadCreatureKeepsItsAIUntilTheHitQueuedOnItHasRun)
{
    Make(0);
    CKyr_DynamicEntity* lpPlayer = lpAttacker;
    Level()->RemoveDynamicEntityAIData(lpPlayer);
    lpPlayer->SetFlags(lpPlayer->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
    AI(lpDefender)->dwState = 2;
    // The client's swing: the damage is on the record at once, the result
    // waits for the hit delay.
    lpDefender->GetCreatureData()->iHealth = 0;
    SKyr_AttackResult* lpResult = new SKyr_AttackResult();
    lpResult->lpAttacker = lpPlayer;
    lpResult->lpDefender = lpDefender;
    lpResult->dwFlags = SKyr_AttackResult::Flag_Killed;
    lpResult->iDamage = 50;
    // The result is handed over to the event, which frees it. The ten passes below are 0.16 s,
    // less than the delay of 0.3 s, so the hit is still waiting when the node is checked.
    ASSERT_EQ(lpWorld->ScheduleEvent(CKyr_World::Event_AttackResult, 0.3f, lpDefender->GetID(), 0, 0, 0, lpResult),
              Res_Ok);
    Pass(10);
    ASSERT_NE(AI(lpDefender), nullptr) << "kept while the hit waits";
    EXPECT_EQ(AI(lpDefender)->dwState, 1u) << "dying";
    EXPECT_EQ(lpDefender->GetAnimationState(), 2u);
    // Just past the delay, so the hit runs now. It still finds the AI data of the victim, which is
    // why the node had to outlive the creature's death.
    lpWorld->_RunEvents(0.31f);
    EXPECT_EQ(lpWorld->GetPlayerData()->GetNumKilledCreatureTypes(), 1u) << "the kill counts";
    EXPECT_EQ(kParent.kKills.size(), 1u);
    // With no hit waiting any more, nothing keeps the node, and the usual removal of a dead
    // creature's AI goes ahead.
    Pass(2);
    EXPECT_EQ(AI(lpDefender), nullptr) << "then it goes";
}

TEST_F(CombatTest, ACreatureKillingACreatureLevelsUp)
{
    Make(0);
    CDataBase_CreatureData& kKiller = *lpAttacker->GetCreatureData();
    kKiller.iLevel = 1;
    kKiller.iExperience = 0;
    const unsigned short wSkills = kKiller.wSkillPoints;
    const int iAbilities = kKiller.iAbilityPoints;
    lpDefender->GetCreatureData()->iExperienceWhenKilled = 10000;
    lpDefender->GetCreatureData()->iLevel = 5;
    EXPECT_EQ(lpWorld->_ExecuteKilledCreature(lpAttacker, lpDefender, nullptr), Res_Ok);
    // 10000 > 2000 (level 1), 8000 > 4000 (level 2), 4000 <= 6000.
    EXPECT_EQ(kKiller.iLevel, 3);
    // The level-ups use up points: 10000 - 2000 leaves 8000 at level 2, and 8000 - 4000 leaves
    // 4000 at level 3, which is not above the 6000 needed there.
    EXPECT_EQ(kKiller.iExperience, 4000);
    // Two levels were gained, which makes 9 skill points and 1 ability point for each.
    EXPECT_EQ(kKiller.wSkillPoints, wSkills + 18);
    EXPECT_EQ(kKiller.iAbilityPoints, iAbilities + 2);
    EXPECT_LE(kKiller.iHealth, kKiller.iHealthMax);
    EXPECT_EQ(kParent.Count(16), 0u) << "only the player gets message 16";
}

TEST_F(CombatTest, AlliedAndUngroupedVictimsGiveNothing)
{
    // Group 0 is the player's side and -1 means no group. The call still succeeds for both, but
    // nothing is recorded, reported or credited.
    for (int iGroup : {0, -1})
    {
        CombatTest t;
        t.Make(0);
        AI(t.lpDefender)->iGroup = iGroup;
        EXPECT_EQ(t.lpWorld->_ExecuteKilledCreature(t.lpAttacker, t.lpDefender, nullptr), Res_Ok);
        EXPECT_EQ(t.lpWorld->GetPlayerData()->GetNumKilledCreatureTypes(), 0u);
        EXPECT_EQ(t.kParent.kKills.size(), 0u);
        EXPECT_EQ(t.lpAttacker->GetCreatureData()->iExperience, 0);
    }
    CombatTest t;
    t.Make(0);
    EXPECT_EQ(t.lpWorld->_ExecuteKilledCreature(nullptr, t.lpDefender, nullptr), Res_Error) << "no killer, no player";
}

TEST_F(CombatTest, BadCreatureDataDoesNotCrash)
{
    Make(1);
    Attack(0).iChance = 0;
    CDataBase_Creature::SCreatureDestructionData& kParts = Definition(lpDefender)->GetCreatureMeleeDestructionData();
    // A minimum above the maximum gives a negative span for the random number of parts. The call
    // must return with an error and not divide by it.
    kParts.iPartsMin = 4;
    kParts.iPartsMax = 1;
    EXPECT_EQ(lpWorld->Combat_DetachBones(lpDefender, 0, 1), Res_Error) << "no detachable parts";
    lpWorld->_AI_Attack(lpAttacker); // a weight of 0: nothing chosen
    // Every ordered comparison with NaN is false, so a distance computed from this place cannot
    // pass as being within the attack's range.
    MoveTo(lpDefender, NAN, 0.0f, NAN);
    EXPECT_TRUE(Possible().empty()) << "no range to a NaN position";
    lpWorld->_AI_Attack(lpAttacker);
    Pass(3);
    CMath_Vector3 v(0, 0, 0);
    // No result is checked here or after the passes above. These calls only have to return with a
    // NaN position in the list.
    lpWorld->_AI_GetOptimalTarget(lpAttacker, lpAttacker->GetVS()->kPosition, v);
}
