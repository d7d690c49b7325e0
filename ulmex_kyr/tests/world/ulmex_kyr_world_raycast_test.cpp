// The world raycast on the small level: crates placed as static entities
// (scripted, collider, "noraycast", "donotraycastunlessscripted" without a
// script) and creatures made of the same crate (living, dead, of an
// invisible template, the local player), each under a ray straight down
// from 10 m above the ground, against every flag alone and the callers'
// sets; ties, rays from inside a creature's box, terrain hits before and
// behind an entity, the ignore-raycast switch and the maximum length.
#include "ulmex_kyr_test_worldscene.h"

#include <cmath>

using namespace kyrworld;

namespace
{
enum Target
{
    Scripted,
    Collider,
    NoRaycast,
    Unscripted,
    Living,
    Dead,
    Invisible,
    Player,
    NumTargets
};
const char* const TargetNames[NumTargets] = {"scripted crate",     "collider",        "noraycast crate",
                                             "unscripted crate",   "living creature", "dead creature",
                                             "invisible creature", "player"};

// What a ray reports: nothing, the terrain, a static or a dynamic entity.
enum Hit
{
    None,
    Terrain,
    Static,
    Dynamic
};

class WorldRaycast : public WorldScene
{
protected:
    void SetUp() override
    {
        WorldScene::SetUp();
        if (HasFatalFailure())
            return;
        const std::wstring kCrate = EntityFile(SCrateGraph().Box(1.0f, 1.0f, 1.0f));
        for (int i = 0; i < NumTargets; ++i)
            kSpots[i] = OnGround(20.0f + 6.0f * i, 30.0f);
        PlaceStatics({{kCrate, kSpots[Scripted], L"scripts\\tests\\counter.script", {}},
                      {kCrate, kSpots[Collider], L"", {L"colider"}},
                      {kCrate, kSpots[NoRaycast], L"", {L"noraycast"}},
                      {kCrate, kSpots[Unscripted], L"", {L"donotraycastunlessscripted"}}});
        for (int i = Scripted; i <= Unscripted; ++i)
            lpStatics[i] = Level()->GetIndexedEntity(static_cast<unsigned long>(i));
        SCrateGraph kBody;
        lpCreatures[Living] = Creature(kBody, kSpots[Living], 10);
        lpCreatures[Dead] = Creature(kBody, kSpots[Dead], 0);
        lpCreatures[Invisible] = Creature(kBody, kSpots[Invisible], 10);
        lpCreatures[Player] = Creature(kBody, kSpots[Player], 10);
        ASSERT_TRUE(lpCreatures[Living] && lpCreatures[Dead] && lpCreatures[Invisible] && lpCreatures[Player]);
        MakeInvisible(lpCreatures[Invisible]);
        lpCreatures[Player]->SetFlags(lpCreatures[Player]->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
        ASSERT_NE(lpStatics[Scripted]->GetScriptData(), nullptr);
    }
    CKyr_World::SRaycastInfo Down(int iTarget, unsigned long dwFlags, float fAbove = 10.0f)
    {
        CKyr_World::SRaycastInfo k;
        k.fMaxLength = 50.0f;
        EXPECT_EQ(lpWorld->Raycast(kSpots[iTarget] + CMath_Vector3(0, fAbove, 0), CMath_Vector3(0, -1, 0), k, dwFlags),
                  Res_Ok);
        return k;
    }
    // The terrain's own answer for a ray.
    float GroundDistance(const CMath_Vector3& o, const CMath_Vector3& d, float fMax = -1.0f)
    {
        CKyr_TerrainHeights::SRaycastInfo k;
        k.fMaxDistance = fMax;
        lpWorld->GetTerrainHeights()->Raycast(o, d, &k);
        return k.fDistance;
    }
    Hit Kind(const CKyr_World::SRaycastInfo& k, int iTarget)
    {
        if (k.fDistance < 0.0f)
            return None;
        if (k.iKind == CKyr_World::Kind_StaticEntity)
        {
            EXPECT_EQ(k.lpEntity, iTarget <= Unscripted ? lpStatics[iTarget] : nullptr);
            EXPECT_EQ(k.lpDynamicEntity, nullptr);
            return Static;
        }
        if (k.iKind == CKyr_World::Kind_DynamicEntity)
        {
            EXPECT_EQ(k.lpDynamicEntity, iTarget > Unscripted ? lpCreatures[iTarget] : nullptr);
            EXPECT_EQ(k.lpEntity, nullptr);
            return Dynamic;
        }
        return k.iKind == 5 ? Terrain : None;
    }

    CMath_Vector3 kSpots[NumTargets];
    CKyr_Entity* lpStatics[NumTargets] = {};
    CKyr_DynamicEntity* lpCreatures[NumTargets] = {};
};
} // namespace

TEST_F(WorldRaycast, EachFlagAndTheCallersSetsAgainstEveryTarget)
{
    const Hit T = Terrain, S = Static, D = Dynamic, N = None;
    const struct
    {
        unsigned long dwFlags;
        Hit kExpected[NumTargets];
    } kCases[] = {
        // scripted, collider, noraycast, unscripted, living, dead, invisible, player
        {0x00, {S, S, T, T, D, D, T, D}}, {0x01, {T, T, T, T, D, D, T, D}},
        {0x02, {S, S, T, T, T, T, T, T}}, {0x04, {S, S, N, N, D, D, N, D}},
        {0x08, {S, S, T, T, D, D, T, T}}, {0x10, {S, T, T, T, D, D, T, D}},
        {0x20, {T, S, T, T, D, D, T, D}}, {0x40, {S, S, T, T, D, T, T, D}},
        {0x18, {S, T, T, T, D, D, T, T}}, // the client's mouse ray
        {0x48, {S, S, T, T, D, T, T, T}}, // its left click
        {0x2a, {T, S, T, T, T, T, T, T}}, // its camera placement
        {0x07, {N, N, N, N, N, N, N, N}},
    };
    for (const auto& k : kCases)
        for (int i = 0; i < NumTargets; ++i)
        {
            SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << k.dwFlags << ", " << TargetNames[i]);
            const CKyr_World::SRaycastInfo r = Down(i, k.dwFlags);
            EXPECT_EQ(Kind(r, i), k.kExpected[i]);
            EXPECT_FLOAT_EQ(r.fMaxLength, 50.0f); // the caller's, kept
            if (r.fDistance < 0.0f)
                continue;
            const CMath_Vector3 o = kSpots[i] + CMath_Vector3(0, 10, 0);
            EXPECT_NEAR(r.vPoint.y, o.y - r.fDistance, 1e-3f);
            if (r.iKind >= CKyr_World::Kind_StaticEntity)
            {
                EXPECT_FLOAT_EQ(r.vNormal.y, 1.0f);
                EXPECT_EQ(r.iCellX, -1);
                EXPECT_EQ(r.iCellZ, -1);
                // A living creature's box is 2 m high, meshes (the crate) 1 m.
                EXPECT_NEAR(r.fDistance, i == Living || i == Player ? 8.0f : 9.0f, 1e-3f);
            }
            else
            {
                EXPECT_NEAR(r.fDistance, GroundDistance(o, CMath_Vector3(0, -1, 0)), 1e-4f);
                EXPECT_GE(r.iCellX, 0);
                EXPECT_GE(r.iCellZ, 0);
            }
        }
}

TEST_F(WorldRaycast, ARayFromInsideACreaturesBoxFallsBackToItsMesh)
{
    // 1.5 m up: inside the 2 m box, above the 1 m crate.
    const CKyr_World::SRaycastInfo k = Down(Living, CKyr_World::Raycast_NoTerrain, 1.5f);
    EXPECT_EQ(k.iKind, CKyr_World::Kind_DynamicEntity);
    EXPECT_EQ(k.lpDynamicEntity, lpCreatures[Living]);
    EXPECT_NEAR(k.fDistance, 0.5f, 1e-4f);
}

TEST_F(WorldRaycast, AStaticEntityAndACreatureAtTheSameDistanceGiveTheStaticOne)
{
    // A dead creature (mesh only) in the collider crate's place: both tops
    // lie 9 m below the ray's start.
    Creature(SCrateGraph(), kSpots[Collider], 0);
    const CKyr_World::SRaycastInfo k = Down(Collider, CKyr_World::Raycast_NoTerrain);
    EXPECT_EQ(k.iKind, CKyr_World::Kind_StaticEntity);
    EXPECT_EQ(k.lpEntity, lpStatics[Collider]);
    EXPECT_EQ(k.lpDynamicEntity, nullptr);
}

TEST_F(WorldRaycast, ANearerTerrainHitKeepsTheEntityPointerAFartherOneNeverReplaces)
{
    // A creature buried 3 m deep: its box top lies 1 m under the ground.
    const CMath_Vector3 p = OnGround(90.0f, 60.0f);
    CKyr_DynamicEntity* lpBuried = Creature(SCrateGraph(), p - CMath_Vector3(0, 3, 0), 10);
    CKyr_World::SRaycastInfo k;
    lpWorld->Raycast(p + CMath_Vector3(0, 10, 0), CMath_Vector3(0, -1, 0), k, 0);
    EXPECT_EQ(k.iKind, 5);
    EXPECT_NEAR(k.fDistance, GroundDistance(p + CMath_Vector3(0, 10, 0), CMath_Vector3(0, -1, 0)), 1e-4f);
    EXPECT_NEAR(k.vPoint.y, p.y, 0.05f);
    EXPECT_EQ(k.lpDynamicEntity, lpBuried); // the earlier hit's pointer stays
    EXPECT_GE(k.iCellX, 0);
    // Over the living creature the terrain lies farther: the box stays.
    k = Down(Living, 0);
    EXPECT_EQ(k.iKind, CKyr_World::Kind_DynamicEntity);
    EXPECT_NEAR(k.fDistance, 8.0f, 1e-4f);
}

TEST_F(WorldRaycast, TheIgnoreRaycastSwitchDecidesOverTheFlaggedCrates)
{
    EXPECT_EQ(lpWorld->GetUseEntityIgnoreRaycast(), 1); // the default
    for (int bUse : {0, 1})
    {
        SCOPED_TRACE(bUse);
        lpWorld->SetUseEntityIgnoreRaycast(bUse);
        for (int i : {NoRaycast, Unscripted})
            EXPECT_EQ(Kind(Down(i, CKyr_World::Raycast_NoTerrain), i), bUse ? None : Static) << TargetNames[i];
        // The switch leaves the others alone.
        EXPECT_EQ(Kind(Down(Collider, 0), Collider), Static);
    }
}

TEST_F(WorldRaycast, TheMaximumLengthLimitsTheTerrainOnly)
{
    // A slanted ray far above the ground: the terrain lies beyond 50.
    const CMath_Vector3 o = OnGround(60.0f, 50.0f) + CMath_Vector3(0, 60, 0);
    const CMath_Vector3 d = Normalize(CMath_Vector3(0.3f, -1.0f, 0.0f));
    ASSERT_GT(GroundDistance(o, d), 50.0f);
    CKyr_World::SRaycastInfo k;
    k.fMaxLength = 50.0f;
    lpWorld->Raycast(o, d, k, 0);
    EXPECT_FLOAT_EQ(k.fDistance, -1.0f);
    k.fMaxLength = -1.0f;
    lpWorld->Raycast(o, d, k, 0);
    EXPECT_EQ(k.iKind, 5);
    EXPECT_GT(k.fDistance, 50.0f);
    // An entity 70 m away along a ray is found with the limit of 50.
    const CMath_Vector3 kTop = kSpots[Collider] + CMath_Vector3(0, 1, 0);
    const CMath_Vector3 kFrom = kTop + CMath_Vector3(0, 70, 0);
    k.fMaxLength = 50.0f;
    lpWorld->Raycast(kFrom, CMath_Vector3(0, -1, 0), k, 0);
    EXPECT_EQ(k.iKind, CKyr_World::Kind_StaticEntity);
    EXPECT_NEAR(k.fDistance, 70.0f, 1e-3f);
}

TEST_F(WorldRaycast, ARayKeepsTheMaximumAndResetsTheRest)
{
    CKyr_World::SRaycastInfo k;
    k.fDistance = 3.0f;
    k.fMaxLength = 12.0f;
    k.lpEntity = lpStatics[Scripted];
    k.lpDynamicEntity = lpCreatures[Living];
    EXPECT_EQ(lpWorld->Raycast(CMath_Vector3(5, 200, 5), CMath_Vector3(0, 1, 0), k, 0), Res_Ok); // up, into nothing
    EXPECT_FLOAT_EQ(k.fDistance, -1.0f);
    EXPECT_FLOAT_EQ(k.fMaxLength, 12.0f);
    EXPECT_EQ(k.lpEntity, nullptr);
    EXPECT_EQ(k.lpDynamicEntity, nullptr);
}

TEST_F(WorldRaycast, BadRaysGiveNoHitAndNoCrash)
{
    const float fNaN = std::nanf(""), fHuge = 3.0e38f;
    const CMath_Vector3 kOrigins[] = {{fNaN, 1, 1}, {fHuge, fHuge, fHuge}, {-fHuge, 5, 5}, kSpots[Living]};
    const CMath_Vector3 kDirections[] = {{0, 0, 0}, {fNaN, fNaN, fNaN}, {fHuge, -fHuge, 0}, {0, -1, 0}};
    srand(72);
    for (int i = 0; i < 200; ++i)
    {
        CKyr_World::SRaycastInfo k;
        k.fMaxLength = (rand() % 3 == 0) ? fNaN : 50.0f;
        const CMath_Vector3& o = kOrigins[rand() % 4];
        const CMath_Vector3& d = kDirections[rand() % 4];
        ASSERT_EQ(lpWorld->Raycast(o, d, k, static_cast<unsigned long>(rand() % 128)), Res_Ok);
        EXPECT_TRUE(k.fDistance == -1.0f || k.fDistance > 0.0f);
    }
}
