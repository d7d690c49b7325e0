// The world's window of active sectors: its size at corners, edges and the
// centre and on a one-sector map; the grace of a sector that was entered
// and left at once, and none for one that was seen twice; the visits.
#include "ulmex_kyr_world.h"
#include "ulmex_kyr_test_level.h"

using namespace kyrtest;

// GetSectorWindow gives a half-open range per axis, so columns times rows is the sector count.
// Radius 1 around column 4 of 5 gives 3 to 5, two columns, and with three rows the edge case
// counts 6. A focus far outside still keeps one line of sectors on that axis.
TEST(WorldWindow, HoldsTheSectorsAroundTheFocusClampedToTheGrid)
{
    struct SCase
    {
        const char* lpName;
        long long c, r;
        unsigned long dwAcross, dwDown, dwCount;
    } kCases[] = {
        {"corner", 0, 0, 5, 5, 4},       {"centre", 2, 2, 5, 5, 9},     {"edge", 4, 2, 5, 5, 6},
        {"one sector", 0, 0, 1, 1, 1},   {"far left", -1000000, 2, 5, 5, 1 * 3},
        {"huge", 1000000000000LL, 1000000000000LL, 5, 5, 1},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        unsigned long c0, c1, r0, r1;
        CKyr_World::GetSectorWindow(k.c, 1, k.dwAcross, c0, c1);
        CKyr_World::GetSectorWindow(k.r, 1, k.dwDown, r0, r1);
        // The upper ends are checked first, since the product below says nothing about where the
        // window lies.
        ASSERT_LE(c1, k.dwAcross);
        ASSERT_LE(r1, k.dwDown);
        EXPECT_EQ((c1 - c0) * (r1 - r0), k.dwCount);
    }
}

namespace
{
class WorldSectors : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 80 cells of 3.0 in sectors of 16 cells make a 5 by 5 grid of sectors 48 units wide. The
        // map comes first because both calls below take the same init data.
        terraintest::MakeMap(*kWorld.GetWorldInitData(), 16 * 5, 16 * 5, 3.0f, 16);
        kWorld.GetPlayerData()->Create(kWorld.GetWorldInitData());
        ASSERT_EQ(kWorld.GetLevel()->Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            kWorld.GetWorldInitData(), nullptr),
                  Res_Ok);
    }
    int Tick(float x, float z, float fStep = 0.016f)
    {
        int bChanged = 0;
        EXPECT_EQ(kWorld._ProcessSectors(CMath_Vector3(x, 0.0f, z), fStep, bChanged), Res_Ok);
        return bChanged;
    }
    CKyr_World kWorld;
};

const float Corner = 10.0f;    // sector (0, 0)
const float Far = 48.0f * 4.5f; // sector (4, 4)
} // namespace

TEST_F(WorldSectors, ASectorLeftOnTheNextTickKeepsItsGraceForTenSeconds)
{
    EXPECT_EQ(Tick(Corner, Corner), 1);
    EXPECT_EQ(kWorld.GetNumActiveSectors(), 4u);
    EXPECT_EQ(kWorld.GetLevel()->GetNumActiveSectors(), 4u);
    EXPECT_EQ(kWorld.IsSectorActive(1, 1), 1);
    EXPECT_EQ(Tick(Far, Far), 1); // the four far ones come
    EXPECT_EQ(kWorld.GetNumActiveSectors(), 8u);
    // The first far tick and these 600 add up to 9.616 s, just inside the grace. The 40 ticks
    // after them bring it to 10.256 s, just past it.
    for (int i = 0; i < 600; ++i) // 9.6 s more
        Tick(Far, Far);
    EXPECT_EQ(kWorld.IsSectorActive(0, 0), 1);
    for (int i = 0; i < 40; ++i)
        Tick(Far, Far);
    EXPECT_EQ(kWorld.IsSectorActive(0, 0), 0);
    // The level keeps its own active list, which must drop the sector together with the world's.
    EXPECT_EQ(kWorld.GetLevel()->IsSectorInActiveList(0, 0), 0);
    EXPECT_EQ(kWorld.GetNumActiveSectors(), 4u);
}

TEST_F(WorldSectors, ASectorSeenAgainIsLeftAtOnce)
{
    Tick(Corner, Corner);
    EXPECT_EQ(Tick(Corner, Corner), 0); // seen again: no grace any more
    EXPECT_EQ(Tick(Far, Far), 1);
    EXPECT_EQ(kWorld.IsSectorActive(0, 0), 0);
    EXPECT_EQ(kWorld.GetNumActiveSectors(), 4u);
    EXPECT_EQ(kWorld.GetLogicFrameUpdate(), 0u);
    // Two ticks in the same sector count as one visit.
    EXPECT_EQ(kWorld.GetPlayerData()->GetNumTimesSectorVisited(0, 0), 1u);
}

TEST_F(WorldSectors, NaNAndHugeFocusPositionsStayOnTheGrid)
{
    Tick(NAN, NAN);
    EXPECT_EQ(kWorld.IsSectorActive(0, 0), 1);
    // The huge x ends in the last column and the huge negative z in row 0.
    Tick(1e38f, -1e38f);
    EXPECT_EQ(kWorld.IsSectorActive(4, 0), 1);
    EXPECT_LE(kWorld.GetNumActiveSectors(), 9u);
}
