// Missiles and attack visuals on the sample world (maps\kyr\level_small,
// with its terrain in the physics scene): the launch, the homing turn per
// update, the travel ray that finds the ground, the burst at the target or
// at the world with its impact entity, explosions and shockwaves, the
// debris of a burst, area against target effects, a missile whose target
// has gone, and the cast visuals of the combat creatures (missile, self
// buff, summons).
#include "ulmex_kyr_test_sampleworld.h"

#include "ulmex_kyr_database_creature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

using namespace kyrtest;

namespace
{
const std::wstring kMonsters = L"gamedata\\kyr\\creatures\\level_a\\monsters\\";
typedef CDataBase_Creature::CAttackVisuals Visuals;

// Rounding can push the dot product of two unit vectors slightly past 1, for which acos gives NaN;
// clamping makes equal directions give an angle of 0.
float Angle(const CMath_Vector3& a, const CMath_Vector3& b)
{
    const float c = DotProduct(Normalize(a), Normalize(b));
    return std::acos(std::max(-1.0f, std::min(1.0f, c)));
}

// The fixture drives the missile callbacks directly in place of ticking the world: Cast makes a
// missile, Aim puts it where the case needs it and Fly runs one update of it. What an update made
// is found by comparing entity counts and effect counts before and after.
class WorldMissiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This state belongs to the process and not to the world, so it is reset before a new
        // world is made; otherwise the result could depend on the tests that ran earlier.
        CKyr_World::ResetProcessWideTickState();
        // A null graphics system is enough here, since the tests look at entities, effects and
        // lists but draw nothing.
        ASSERT_EQ(kWorld.Create(nullptr), Res_Ok);
        ASSERT_NE(kWorld->GetPhysicsSystem(), nullptr) << "the ray needs the physics scene";
    }
    CKyr_Level* Level() { return kWorld->GetLevel(); }
    float Ground(float x, float z)
    {
        CKyr_TerrainHeights::SRaycastInfo kInfo;
        // The y of the query is left at 0 and the height is taken from the raycast info, not from
        // the position passed in.
        kWorld->GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(x, 0.0f, z), &kInfo);
        return kInfo.kPosition.y;
    }
    // A combat creature on the ground at (x, z).
    CKyr_DynamicEntity* Creature(const wchar_t* lpName, float x, float z)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(x, Ground(x, z), z);
        CDataBase_CreatureHandle hCreature;
        // Starts as null so that a spawn that yields no entity is returned as null, which the
        // tests catch with their assertion on the creatures.
        CKyr_DynamicEntity* lpEntity = nullptr;
        kWorld->SpawnCustomCreature(hCreature, (kMonsters + L"combat\\" + lpName + L".creature").c_str(), vs,
                                    &lpEntity);
        return lpEntity;
    }
    static Visuals* FirstVisuals(CKyr_DynamicEntity* lpEntity)
    {
        // The record is reached through the creature's handle, and the pointer returned is into
        // that record, not a copy: a change made through it is seen by whatever else uses the same
        // record. Attack 0 has to exist; just missing visuals give null.
        CDataBase_Creature::CAttack* lpAttack = lpEntity->GetCreatureHandle()->GetAttack(0);
        return lpAttack->kVisuals.GetNumItems() ? lpAttack->kVisuals.Get(0) : nullptr;
    }
    static CDataBase_Effect* FirstEffect(CKyr_DynamicEntity* lpEntity)
    {
        CDataBase_Creature::CAttack* lpAttack = lpEntity->GetCreatureHandle()->GetAttack(0);
        return lpAttack->kSpecialAttacks.GetNumItems() ? lpAttack->kSpecialAttacks.Get(0) : nullptr;
    }
    // The missile cast from the attacker at the target (visuals null: the
    // defaults); the last entity of the level.
    CKyr_DynamicEntity* Cast(CKyr_DynamicEntity* lpFrom, CKyr_DynamicEntity* lpTarget, Visuals* lpVisuals,
                             int bArea = 0, float fRadius = 0.0f)
    {
        // The missile's entity description is loaded for each cast. A failed load is reported but
        // does not stop the cast.
        TGraph<CSys_DataNode> kGraph;
        EXPECT_EQ(kGraph.LoadFromFile(CKyr_World::DefaultMissileEntity, nullptr), Res_Ok);
        // Four to nine pieces of debris, each living 1.5, with physics on. The burst tests
        // recognise the debris by that 1.5, so the two must be changed together.
        SDestructionData kDestruction = {0, 4, 9, 0.5f, 1.5f, 1};
        const unsigned long n = Level()->GetNumDynamicEntities();
        // Success takes both a good result and exactly one new entity. That second condition is
        // what makes index n below the missile.
        if (kWorld->AI_CastMissile(lpTarget->GetID(), kGraph, *lpFrom->GetVS(), FirstEffect(lpFrom), kDestruction,
                                   bArea, fRadius, lpVisuals) != Res_Ok ||
            Level()->GetNumDynamicEntities() != n + 1)
            return nullptr;
        return Level()->GetDynamicEntityByIndex(n);
    }
    // Puts the missile at p looking along the front direction.
    static void Aim(CKyr_DynamicEntity* lpMissile, const CMath_Vector3& p, const CMath_Vector3& vFront)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kFront = Normalize(vFront);
        // The right axis is the world's up crossed with the front, so the front must not be
        // exactly vertical: the product would be zero and could not be normalized. The test that
        // aims at the ground tilts its front by 0.001 for this reason.
        vs.kRight = Normalize(CrossProduct(CMath_Vector3(0.0f, 1.0f, 0.0f), vs.kFront));
        // Front and right are unit vectors at a right angle, so their product already has length 1
        // and needs no normalizing.
        vs.kUp = CrossProduct(vs.kFront, vs.kRight);
        vs.kPosition = p;
        lpMissile->UpdateVS(vs);
        // A fresh missile waits 0.3 or 0.5 before it flies; without clearing the delay the single
        // update from Fly would not move it.
        lpMissile->SetCreationDelay(0.0f);
    }
    Result Fly(CKyr_DynamicEntity* lpMissile, float fStep)
    {
        // One update with a step chosen by the test, so turn and travel can be measured for
        // exactly that step.
        SDynamicEntityMoveTimeData kData = {fStep, lpMissile};
        return kWorld->DynamicEntityMoveTime(kData);
    }
    // The entities added since n.
    std::vector<CKyr_DynamicEntity*> Since(unsigned long n)
    {
        std::vector<CKyr_DynamicEntity*> k;
        // New entities are added at the end of the level's list, so those from index n on are new,
        // provided that none was removed since n was taken.
        for (unsigned long i = n; i < Level()->GetNumDynamicEntities(); ++i)
            k.push_back(Level()->GetDynamicEntityByIndex(i));
        return k;
    }
    static unsigned long Effects(CKyr_DynamicEntity* lpEntity)
    {
        unsigned long n = 0;
        // The links are stored as the base node type, hence the cast. An entity without effects
        // has a null head and gives 0.
        for (CKyr_DynamicEntity::EffectNode* p = lpEntity->GetEffect(); p;
             p = static_cast<CKyr_DynamicEntity::EffectNode*>(p->lpNext))
            ++n;
        return n;
    }

    CSampleWorld kWorld{SharedSampleWorldHost()};
};
} // namespace

TEST_F(WorldMissiles, AMissileStartsFromItsVisualsOrTheDefaults)
{
    CKyr_DynamicEntity* lpCaster = Creature(L"shade_caster", 10.0f, 30.0f);
    CKyr_DynamicEntity* lpTarget = Creature(L"marauder", 20.0f, 30.0f);
    ASSERT_TRUE(lpCaster && lpTarget);
    Visuals* lpVisuals = FirstVisuals(lpCaster);
    ASSERT_NE(lpVisuals, nullptr);
    // A copy of the placement, so the expected start does not follow the caster if it should move.
    const CMath_VectorSpace kFrom = *lpCaster->GetVS();
    // The cast to Visuals* is needed because a braced list with a plain nullptr gives no common
    // type for the loop variable.
    for (Visuals* v : {lpVisuals, static_cast<Visuals*>(nullptr)})
    {
        SCOPED_TRACE(v ? "visuals" : "defaults");
        CKyr_DynamicEntity* lpMissile = Cast(lpCaster, lpTarget, v);
        ASSERT_NE(lpMissile, nullptr);
        // With visuals the offset is taken along the caster's own axes, 1.2 up and 0.4 forward;
        // without them it is 1 m straight up in the world, whichever way the caster stands.
        const CMath_Vector3 vOffset = v ? kFrom.kUp * 1.2f + kFrom.kFront * 0.4f : CMath_Vector3(0.0f, 1.0f, 0.0f);
        EXPECT_LT(Magnitude(lpMissile->GetVS()->kPosition - (kFrom.kPosition + vOffset)), 1e-4f);
        EXPECT_FLOAT_EQ(lpMissile->GetCreationDelay(), v ? 0.3f : 0.5f);
        EXPECT_FLOAT_EQ(lpMissile->GetTime(), v ? 4.0f : 10.0f);
        EXPECT_EQ(lpMissile->GetReferenceID(), lpTarget->GetID());
        EXPECT_EQ(lpMissile->GetSpellOrSkillLevel(), 0xFFFFFFFFul);
        // The missile keeps the very pointer it was cast with, so the visuals have to stay alive
        // as long as it flies.
        EXPECT_EQ(lpMissile->GetAttackVisuals(), v);
        EXPECT_EQ(lpMissile->GetUpdatedEveryFrame(), 1ul);
        ASSERT_NE(lpMissile->GetEffect(), nullptr);
        // The effect travels on the missile itself and is marked to run at its destruction, which
        // is how it reaches the target on a hit.
        EXPECT_EQ(lpMissile->GetEffect()->dwExecutedUponDestruction, 1ul) << "applied on hit";
    }
    TGraph<CSys_DataNode> kGraph;
    SDestructionData kDestruction = {};
    // The empty graph, null effect and null visuals show that a cast at no target is answered with
    // an error without a complete description.
    EXPECT_EQ(kWorld->AI_CastMissile(CKyr_DynamicEntity::NoID, kGraph, kFrom, nullptr, kDestruction, 0, 0.0f, nullptr),
              Res_Error);
}

TEST_F(WorldMissiles, TheHomingTurnIsPerUpdateAndTheTravelPerSecond)
{
    CKyr_DynamicEntity* lpCaster = Creature(L"shade_caster", 10.0f, 30.0f);
    CKyr_DynamicEntity* lpTarget = Creature(L"marauder", 40.0f, 30.0f);
    ASSERT_TRUE(lpCaster && lpTarget);
    // Missiles steer at a point 1 m above the target's position, not at the position itself; the
    // other tests build their aim point the same way.
    const CMath_Vector3 vAim = lpTarget->GetVS()->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f);
    // The steps differ by more than a factor of ten. The turn must be the same for all three,
    // while the travel follows the step: 15 * 0.016 = 0.24 m, 15 * 0.004 = 0.06 m, 15 * 0.05 =
    // 0.75 m.
    for (float fStep : {0.016f, 0.004f, 0.05f})
    {
        SCOPED_TRACE(fStep);
        CKyr_DynamicEntity* lpMissile = Cast(lpCaster, lpTarget, nullptr);
        ASSERT_NE(lpMissile, nullptr);
        // 20 m short of the aim, 10 m below it: it turns up toward it.
        const CMath_Vector3 p = vAim + CMath_Vector3(-20.0f, -10.0f, 0.0f);
        Aim(lpMissile, p, CMath_Vector3(1.0f, 0.0f, 0.0f));
        const CMath_Vector3 vBefore = lpMissile->GetVS()->kFront;
        ASSERT_EQ(Fly(lpMissile, fStep), Res_Ok);
        const CMath_VectorSpace kAfter = *lpMissile->GetVS();
        // The aim lies about 0.46 rad above the front (10 up over 20 ahead), well over 0.05, so
        // one update cannot reach it and the whole turn is seen.
        EXPECT_NEAR(Angle(vBefore, kAfter.kFront), 0.05f, 1e-4f) << "0.05 rad without visuals, whatever the step";
        EXPECT_GT(kAfter.kFront.y, 0.0f) << "toward the aim above";
        EXPECT_NEAR(Magnitude(kAfter.kPosition - p), 15.0f * fStep, 1e-4f);
        EXPECT_TRUE(lpMissile->IsActive());
    }
    // With the shade caster's visuals: 90 / 60 rad per update, 14 m/s.
    CKyr_DynamicEntity* lpMissile = Cast(lpCaster, lpTarget, FirstVisuals(lpCaster));
    ASSERT_NE(lpMissile, nullptr);
    // The aim is just 0.3 rad above the front here, yet the expected turn below is the full 90 /
    // 60 = 1.5 rad: the turn is not shortened to stop at the aim.
    Aim(lpMissile, vAim + CMath_Vector3(-20.0f, -20.0f * std::tan(0.3f), 0.0f), CMath_Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_EQ(Fly(lpMissile, 0.016f), Res_Ok);
    EXPECT_NEAR(Angle(CMath_Vector3(1.0f, 0.0f, 0.0f), lpMissile->GetVS()->kFront), 1.5f, 1e-4f);
}

TEST_F(WorldMissiles, ItBurstsAtTheTargetOrWhereTheRayFindsTheGround)
{
    // The two ground cases differ in the step alone, so they test the length of the travel ray and
    // not the placement.
    struct SCase
    {
        const char* lpName;
        bool bGround; // aimed down at the ground, else at the target
        float fStep;
    } kCases[] = {{"at the target", false, 0.016f},
                  {"the ground beyond the travel", true, 0.016f},
                  {"the ground within the travel", true, 0.2f}};
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // Both creatures are spawned again for each case; those of the cases before stay in the
        // level, which is why the counts below are taken as differences.
        CKyr_DynamicEntity* lpCaster = Creature(L"shade_caster", 10.0f, 30.0f);
        CKyr_DynamicEntity* lpTarget = Creature(L"marauder", 30.0f, 30.0f);
        ASSERT_TRUE(lpCaster && lpTarget);
        Visuals* lpVisuals = FirstVisuals(lpCaster);
        lpVisuals->kMissile.fManeuverability = 0.0f; // no homing: the ray goes where it looks
        CKyr_DynamicEntity* lpMissile = Cast(lpCaster, lpTarget, lpVisuals);
        ASSERT_NE(lpMissile, nullptr);
        const CMath_Vector3 vAim = lpTarget->GetVS()->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f);
        // Straight down, 1 m above the ground and far from the target; or
        // 0.1 m before the aim, looking at it.
        const CMath_Vector3 vGround(15.0f, Ground(15.0f, 30.0f) + 1.0f, 30.0f);
        // The missile stands 1 m above the ground and flies at 14 m/s: a step of 0.016 covers
        // 0.224 m and finds nothing, a step of 0.2 covers 2.8 m and reaches the ground. In the
        // target case 0.224 m is more than the 0.1 m that is left.
        if (c.bGround)
            Aim(lpMissile, vGround, CMath_Vector3(0.001f, -1.0f, 0.0f));
        else
            Aim(lpMissile, vAim - CMath_Vector3(0.1f, 0.0f, 0.0f), CMath_Vector3(1.0f, 0.0f, 0.0f));
        // Everything from here to the flight takes the state before the burst: counts where
        // entities and effects are added to, and empty lists and a zero radius where the burst's
        // own values are read directly.
        const unsigned long n = Level()->GetNumDynamicEntities();
        const unsigned long dwEffects = Effects(lpTarget);
        kWorld->GetExplosions()->DeleteAll();
        kWorld->GetShockwaves()->DeleteAll();
        kWorld->SetCameraShakeRadius(0.0f);
        ASSERT_EQ(Fly(lpMissile, c.fStep), Res_Ok);
        const bool bBurst = !c.bGround || c.fStep > 0.1f; // travel 14 x step beyond the 1 m
        EXPECT_EQ(lpMissile->IsActive(), bBurst ? 0 : 1);
        if (!bBurst)
        {
            EXPECT_EQ(Level()->GetNumDynamicEntities(), n) << "nothing made in flight";
            continue;
        }
        EXPECT_FLOAT_EQ(kWorld->GetCameraShakeRadius(), 0.2f);
        EXPECT_LT(Magnitude(lpMissile->vsPlacement.kPosition - vAim), 1e-4f) << "moved to the aim point";
        // The debris of the burst (4 ... 9 pieces of debris_a) and one impact
        // entity, which follows the target unless the world was hit.
        int iImpacts = 0, iDebris = 0;
        for (CKyr_DynamicEntity* e : Since(n))
        {
            // The new entities come mixed. The impact entity has a mirror or a lifetime of 5;
            // after a hit on the world it has no mirror, so there the lifetime alone gives it
            // away. Debris is told by its 1.5.
            if (e->GetMirrorDynamicEntity() || e->GetTime() == 5.0f)
            {
                ++iImpacts;
                EXPECT_EQ(e->GetMirrorDynamicEntity(), c.bGround ? nullptr : lpTarget);
                EXPECT_FLOAT_EQ(e->GetTime(), 5.0f);
            }
            else if (e->GetTime() == 1.5f)
                ++iDebris;
        }
        EXPECT_EQ(iImpacts, 1);
        EXPECT_GE(iDebris, 4);
        EXPECT_LE(iDebris, 9);
        // Both numbers are the lowest possible draws: two explosion entries of at least 4 give 8,
        // two shockwave entries of at least 1 give 2.
        EXPECT_GE(kWorld->GetExplosions()->GetNumItems(), 8u) << "two entries of 4 ... 8";
        EXPECT_GE(kWorld->GetShockwaves()->GetNumItems(), 2u) << "two entries of 1 ... 2";
        EXPECT_EQ(Effects(lpTarget), dwEffects + (c.bGround ? 0u : 1u)) << "the effect only on a target hit";
    }
}

TEST_F(WorldMissiles, TheDebrisCountIsDrawnAndABadRangeGivesTheMinimum)
{
    CKyr_DynamicEntity* lpCaster = Creature(L"shade_caster", 10.0f, 30.0f);
    CKyr_DynamicEntity* lpTarget = Creature(L"marauder", 30.0f, 30.0f);
    ASSERT_TRUE(lpCaster && lpTarget);
    // The table holds an ordinary range with three seeds, one of them without physics, a range of
    // a single value, and a range whose maximum is below its minimum.
    struct SCase
    {
        unsigned long dwMin, dwMax, dwPhysical;
        unsigned int dwSeed;
    } kCases[] = {{4, 9, 1, 1}, {4, 9, 1, 7}, {4, 9, 0, 23}, {3, 3, 1, 5}, {6, 2, 1, 9}};
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.dwMin << " ... " << c.dwMax << " seed " << c.dwSeed);
        CKyr_DynamicEntity* lpMissile = Cast(lpCaster, lpTarget, FirstVisuals(lpCaster));
        ASSERT_NE(lpMissile, nullptr);
        // A reference to the missile's own data, so the changes below act on this missile and
        // leave the next cast with its usual values.
        SDestructionData& k = lpMissile->GetDestructionData();
        k.dwMinDebris = c.dwMin;
        k.dwMaxDebris = c.dwMax;
        k.dwDebrisPhysical = c.dwPhysical;
        // For 4 to 9 the draw is taken modulo 6 and added to 4; for 3 to 3 it is modulo 1, hence
        // 3. With 6 and 2 the unsigned difference would wrap round, so that range is settled first
        // and gives 6.
        const unsigned long dwExpected =
            c.dwMax < c.dwMin ? c.dwMin : c.dwMin + CRandReplay(c.dwSeed).Next() % (c.dwMax - c.dwMin + 1);
        const unsigned long n = Level()->GetNumDynamicEntities();
        // The seed is set directly before the call, so the piece count must come from the first
        // rand() in it. A draw placed ahead of it in the callback would break the prediction.
        srand(c.dwSeed);
        SDynamicEntityMoveTimeData kData = {0.016f, lpMissile};
        // The destruction callback is called on its own, without a flight or a hit, so debris is
        // all that is counted.
        EXPECT_EQ(kWorld->DynamicEntityDestructionTime(kData), Res_Ok);
        const std::vector<CKyr_DynamicEntity*> kPieces = Since(n);
        EXPECT_EQ(kPieces.size(), dwExpected);
        for (CKyr_DynamicEntity* e : kPieces)
        {
            EXPECT_FLOAT_EQ(e->GetTime(), 1.5f);
            EXPECT_EQ(e->GetActor().IsValid(), c.dwPhysical == 1);
            // The centre is 1 m above the missile. Offsets of up to 1 along each axis reach at
            // most the square root of 3, about 1.732, from it, which 1.74 just covers.
            EXPECT_LT(Magnitude(e->GetVS()->kPosition - (lpMissile->GetVS()->kPosition + CMath_Vector3(0, 1, 0))),
                      1.74f)
                << "within a unit cube of the centre";
        }
    }
    // Without visuals there is nothing to scatter.
    CKyr_DynamicEntity* lpPlain = Cast(lpCaster, lpTarget, nullptr);
    // This missile carries the same 4 to 9 pieces in its destruction data, so the zero below is
    // due to the missing visuals and not to an empty range.
    ASSERT_NE(lpPlain, nullptr);
    const unsigned long n = Level()->GetNumDynamicEntities();
    SDynamicEntityMoveTimeData kData = {0.016f, lpPlain};
    EXPECT_EQ(kWorld->DynamicEntityDestructionTime(kData), Res_Ok);
    EXPECT_EQ(Level()->GetNumDynamicEntities(), n);
}

TEST_F(WorldMissiles, AnAreaBurstReachesEveryoneInItsRadius)
{
    // The radius of 4 is passed in both rounds. With bArea 0 it must have no effect, so the near
    // creature gets nothing then.
    for (int bArea : {0, 1})
    {
        SCOPED_TRACE(bArea ? "area" : "target");
        CKyr_DynamicEntity* lpCaster = Creature(L"shade_caster", 10.0f, 30.0f);
        CKyr_DynamicEntity* lpTarget = Creature(L"marauder", 30.0f, 30.0f);
        CKyr_DynamicEntity* lpNear = Creature(L"bone_golem", 32.0f, 30.0f);
        CKyr_DynamicEntity* lpFar = Creature(L"war_priest", 40.0f, 30.0f);
        ASSERT_TRUE(lpCaster && lpTarget && lpNear && lpFar);
        // An area effect reaches the group it names.
        const int iGroup = static_cast<int>(FirstEffect(lpCaster)->dwAIGroup);
        // All three are put in the effect's group, the far one too, so that distance is the one
        // thing left that can keep the effect from it.
        for (CKyr_DynamicEntity* e : {lpTarget, lpNear, lpFar})
            e->GetAI()->iGroup = iGroup;
        CKyr_DynamicEntity* lpMissile = Cast(lpCaster, lpTarget, nullptr, bArea, 4.0f);
        ASSERT_NE(lpMissile, nullptr);
        const CMath_Vector3 vAim = lpTarget->GetVS()->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f);
        Aim(lpMissile, vAim - CMath_Vector3(0.1f, 0.0f, 0.0f), CMath_Vector3(1.0f, 0.0f, 0.0f));
        // Effects are compared with a count taken just before the flight, since a creature may
        // carry some of its own from the start.
        const unsigned long t = Effects(lpTarget), a = Effects(lpNear), b = Effects(lpFar);
        ASSERT_EQ(Fly(lpMissile, 0.016f), Res_Ok);
        EXPECT_FALSE(lpMissile->IsActive());
        EXPECT_EQ(Effects(lpTarget), t + 1);
        EXPECT_EQ(Effects(lpNear), a + (bArea ? 1u : 0u)) << "2 m from the target";
        EXPECT_EQ(Effects(lpFar), b) << "10 m from the target";
    }
}

TEST_F(WorldMissiles, AMissileWhoseTargetHasGoneStays)
{
    CKyr_DynamicEntity* lpCaster = Creature(L"shade_caster", 10.0f, 30.0f);
    CKyr_DynamicEntity* lpTarget = Creature(L"marauder", 30.0f, 30.0f);
    ASSERT_TRUE(lpCaster && lpTarget);
    CKyr_DynamicEntity* lpMissile = Cast(lpCaster, lpTarget, nullptr);
    ASSERT_NE(lpMissile, nullptr);
    Aim(lpMissile, CMath_Vector3(12.0f, 30.0f, 30.0f), CMath_Vector3(1.0f, 0.0f, 0.0f));
    // An ID that belongs to no entity of the level stands in for a target that was removed after
    // the cast.
    lpMissile->SetReferenceID(987654);
    const CMath_VectorSpace kBefore = *lpMissile->GetVS();
    // Ten updates must leave position and direction exactly as they were, hence the comparison
    // with 0.0 and no tolerance: without a target the missile neither steers nor travels, and it
    // is not destroyed.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(Fly(lpMissile, 0.016f), Res_Ok);
    EXPECT_TRUE(lpMissile->IsActive());
    EXPECT_EQ(Magnitude(lpMissile->GetVS()->kPosition - kBefore.kPosition), 0.0f);
    EXPECT_EQ(Magnitude(lpMissile->GetVS()->kFront - kBefore.kFront), 0.0f);
}

// --- the cast visuals of the combat creatures ------------------------------------------------

TEST_F(WorldMissiles, TheCombatCreaturesCastTheirAttacks)
{
    // The numbers are what one attack adds. The missile and the summon are counted again within
    // dwAdded: the summoner's 3 are the cast entity, one creature with AI and one summon effect.
    struct SCase
    {
        const wchar_t* lpCreature;
        unsigned long dwAdded;   // dynamic entities made by the attack
        unsigned long dwMissile; // of them missiles (with the flight callback's target)
        unsigned long dwSummons; // of them creatures with AI
        unsigned long dwOwnEffects;
        unsigned long dwWaves; // cast shockwaves at least
    } kCases[] = {
        {L"shade_caster", 2, 1, 0, 0, 1}, // the cast entity and the missile
        {L"war_priest", 1, 0, 0, 1, 1},   // the cast entity; its mending on itself
        {L"summoner", 3, 0, 1, 1, 0},     // the cast entity, one wolf and its summon effect; its call
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(std::string(c.lpCreature, c.lpCreature + wcslen(c.lpCreature)));
        CKyr_DynamicEntity* lpAttacker = Creature(c.lpCreature, 10.0f, 30.0f);
        CKyr_DynamicEntity* lpTarget = Creature(L"marauder", 16.0f, 30.0f);
        ASSERT_TRUE(lpAttacker && lpTarget);
        // A group set by hand, so that finding 3 on a summoned creature shows that it came from
        // the summoner.
        lpAttacker->GetAI()->iGroup = 3;
        lpAttacker->GetAI()->lpTarget = lpTarget;
        // Half health gives the war priest a reason to mend itself; the check on its own effects
        // depends on that.
        lpAttacker->GetCreatureData()->iHealth = lpAttacker->GetCreatureData()->iHealthMax / 2; // the priest's word
        // Full mana makes sure the attack can be paid for, and the value is kept to measure the
        // cost afterwards.
        const int iMana = lpAttacker->GetCreatureData()->iMana = lpAttacker->GetCreatureData()->iManaMax;
        const unsigned long dwEffects = Effects(lpAttacker);
        kWorld->GetShockwaves()->DeleteAll();
        // The list of candidates holds attack 0 alone, so the random choice has a single outcome
        // and the mana cost can be compared with that attack.
        unsigned long dwList[1] = {0}, dwCount = 1;
        const unsigned long n = Level()->GetNumDynamicEntities();
        srand(3);
        kWorld->_AI_ExecuteRandomAttack(lpAttacker, dwList, dwCount, nullptr);
        const std::vector<CKyr_DynamicEntity*> kAdded = Since(n);
        EXPECT_EQ(kAdded.size(), c.dwAdded);
        unsigned long dwMissiles = 0, dwSummons = 0;
        for (CKyr_DynamicEntity* e : kAdded)
        {
            // A missile is known by its reference ID, which is that of the target it flies at;
            // neither the cast entity nor a summon is expected to carry it.
            if (e->GetReferenceID() == lpTarget->GetID())
                ++dwMissiles;
            if (e->GetAI())
            {
                ++dwSummons;
                EXPECT_EQ(e->GetAIGroup(), 3) << "the summoner's group";
                const CMath_Vector3 d = e->vsPlacement.kPosition - lpAttacker->GetVS()->kPosition;
                // The distance is taken on the ground plane, without y, because the terrain's
                // height differs from place to place. Summons must stand between 4 and 10 m away,
                // with a small margin for rounding.
                const float fRing = std::sqrt(d.x * d.x + d.z * d.z);
                EXPECT_GE(fRing, 4.0f - 1e-3f);
                EXPECT_LE(fRing, 10.0f + 1e-3f);
            }
        }
        EXPECT_EQ(dwMissiles, c.dwMissile);
        EXPECT_EQ(dwSummons, c.dwSummons);
        EXPECT_EQ(Effects(lpAttacker), dwEffects + c.dwOwnEffects);
        const CDataBase_Creature::CAttack& kAttack = *lpAttacker->GetCreatureHandle()->GetAttack(0);
        EXPECT_EQ(lpAttacker->GetCreatureData()->iMana, iMana - kAttack.iManaCost) << "the mana is paid";
        EXPECT_GE(kWorld->GetShockwaves()->GetNumItems(), c.dwWaves);
        // A count of at least 0 holds for any list, so the summoner's row needs this check to show
        // that it makes no shockwave at all.
        if (!c.dwWaves)
            EXPECT_EQ(kWorld->GetShockwaves()->GetNumItems(), 0u);
    }
}
