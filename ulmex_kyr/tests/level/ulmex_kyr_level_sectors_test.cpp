// Sectors: the position lookup (NaN and huge values), activation of the
// instances of a sector (a border instance once), manual activation in and
// outside the editor, deactivation, eviction clearing the instances' node
// pointers, and the sector box.
#include "ulmex_kyr_test_level.h"

#include "core_system_init.h"

#include <cmath>
#include <limits>

using namespace kyrtest;

namespace
{
// Adds a root counter to LevelFixture, whose level, Load and Instance the tests below use.
class LevelSectors : public LevelFixture
{
protected:
    // Follows lpNext from the sector's first root, so it counts trees and not the nodes inside
    // them. The sector must exist, since the result of GetSector is used at once.
    unsigned long CountRoots(unsigned long c, unsigned long r)
    {
        unsigned long n = 0;
        for (CKyr_Level::EntityNode* lpRoot = kLevel.GetSector(c, r)->lpEntities; lpRoot; lpRoot = lpRoot->lpNext)
            ++n;
        return n;
    }
};

// Sets the global gbEditor for one scope. The destructor puts the old value back even when a
// failed ASSERT returns early from the test, so the setting can't leak into later tests.
struct SEditorSwitch
{
    // bSaved is initialised before the body runs, so it takes the old value and not bValue.
    explicit SEditorSwitch(int bValue) : bSaved(gbEditor) { gbEditor = bValue; }
    ~SEditorSwitch() { gbEditor = bSaved; }
    int bSaved;
};
} // namespace

TEST_F(LevelSectors, PositionLookupClampsEveryValue)
{
    struct SCase
    {
        float x, z;
        // Expected column and row. A sector is 48 units wide: 47.9 is still in column 0 and 48.0
        // in column 1. The grid has 3 columns and 2 rows, so 500 ends at (2, 1), negative values
        // end at 0, and NaN counts as 0.
        unsigned long c, r;
    } kCases[] = {
        {0.0f, 0.0f, 0, 0},    {47.9f, 47.9f, 0, 0},   {48.0f, 0.0f, 1, 0},
        {143.9f, 95.9f, 2, 1}, {500.0f, 500.0f, 2, 1}, {-5.0f, -5.0f, 0, 0},
        {NAN, NAN, 0, 0},      {1e30f, -1e30f, 2, 0},  {std::numeric_limits<float>::infinity(), 50.0f, 2, 1},
    };
    for (const SCase& k : kCases)
    {
        // 99 is outside the grid, so an output the lookup fails to write shows up as a mismatch.
        unsigned long c = 99, r = 99;
        ASSERT_EQ(kLevel.GetSectorOfPosition(CMath_Vector3(k.x, 0.0f, k.z), c, r), Res_Ok);
        EXPECT_EQ(c, k.c) << k.x;
        EXPECT_EQ(r, k.r) << k.z;
    }
    unsigned long c0, c1, r0, r1;
    // The window's ends are exclusive: NaN gives columns 0 and 1, and the huge z gives row 1
    // alone, with r1 equal to the number of rows.
    ASSERT_EQ(kLevel.GetSectorWindow(CMath_Vector3(NAN, 0.0f, 1e38f), 1, c0, c1, r0, r1), Res_Ok);
    EXPECT_EQ(c0, 0u);
    EXPECT_EQ(c1, 2u);
    EXPECT_EQ(r0, 1u);
    EXPECT_EQ(r1, 2u);
}

TEST_F(LevelSectors, ActivationBuildsTheSectorsPlainInstancesABorderOneOnce)
{
    // Instance(i) follows the order of this list. Load succeeds although the file of the last one
    // is missing.
    ASSERT_EQ(Load(LevelText({{Prop(), 10.0f, 10.0f, L"", L"", {}},
                              {Prop(), 48.0f, 10.0f, L"", L"", {}}, // on the border of columns 0 and 1
                              {Gem(), 60.0f, 10.0f, L"", L"", {}},
                              {L"entities\\missing.entity", 20.0f, 20.0f, L"", L"", {}}})),
              Res_Ok);
    // Drops what Load sent, so the counts below come from the activation alone.
    kParent.kMessages.clear();
    ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
    EXPECT_NE(Instance(0)->GetEntity(), nullptr);
    // x = 48 belongs to column 1 (48 / 48 = 1), so activating column 0 must not build it.
    EXPECT_EQ(Instance(1)->GetEntity(), nullptr);
    EXPECT_EQ(Instance(3)->GetEntity(), nullptr); // empty composite: no tree
    EXPECT_EQ(CountRoots(0, 0), 1u);
    EXPECT_EQ(kParent.Count(1), 1u);
    ASSERT_EQ(kLevel.ActivateSector(1, 0), Res_Ok);
    EXPECT_NE(Instance(1)->GetEntity(), nullptr);
    // The border prop at 48 and the gem at 60. With the single root of sector (0, 0), each
    // instance has been built once.
    EXPECT_EQ(CountRoots(1, 0), 2u);
    ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok); // again: nothing new, the list has it once
    EXPECT_EQ(CountRoots(0, 0), 1u);
    EXPECT_EQ(kLevel.GetNumActiveSectors(), 2u);
    // The sector box holds its roots.
    const CMath_AABB& kBox = kLevel.GetSector(1, 0)->kAABB;
    // The two roots stand at x = 48 and x = 60, so the box must span at least that range.
    EXPECT_LE(kBox.kMinimum.x, 48.0f);
    EXPECT_GE(kBox.kMaximum.x, 60.0f);
    // Deactivation sends message 2 per root and leaves the trees in place.
    kParent.kMessages.clear();
    ASSERT_EQ(kLevel.DeactivateSector(1, 0), Res_Ok);
    EXPECT_EQ(kParent.Count(2), 2u);
    EXPECT_EQ(CountRoots(1, 0), 2u);
    EXPECT_EQ(kLevel.IsSectorInActiveList(1, 0), 0);
    // Sector (0, 0) is the one still active here.
    ASSERT_EQ(kLevel.DeactivateAllSectors(), Res_Ok);
    EXPECT_EQ(kLevel.GetNumActiveSectors(), 0u);
}

TEST_F(LevelSectors, EvictionClearsTheInstancesNodePointers)
{
    ASSERT_EQ(Load(LevelText({{Prop(), 10.0f, 10.0f, L"", L"", {}}, {Gem(), 20.0f, 10.0f, L"", L"", {}}})), Res_Ok);
    ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
    ASSERT_NE(Instance(0)->GetEntity(), nullptr);
    ASSERT_NE(RootOf(kLevel, Instance(0)), nullptr);
    // Only the first root is switched off, so the eviction has one tree to remove and one to keep.
    RootOf(kLevel, Instance(0))->Deactivate();
    ASSERT_EQ(kLevel.EvictInactiveEntitiesFromSector(0, 0), Res_Ok);
    EXPECT_EQ(Instance(0)->GetEntity(), nullptr);
    EXPECT_NE(Instance(1)->GetEntity(), nullptr);
    // Column 3 is the first one past the grid, which ends at column 2.
    EXPECT_EQ(kLevel.EvictInactiveEntitiesFromSector(3, 0), Res_Error);
    // Unlike the call above, this also removes roots that are still active, and the sector's list
    // ends up empty.
    ASSERT_EQ(kLevel._EvictSector(0, 0), Res_Ok);
    EXPECT_EQ(Instance(1)->GetEntity(), nullptr);
    EXPECT_EQ(kLevel.GetSector(0, 0)->lpEntities, nullptr);
    // A later activation builds both again.
    ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
    EXPECT_NE(Instance(0)->GetEntity(), nullptr);
    EXPECT_NE(Instance(1)->GetEntity(), nullptr);
}

TEST_F(LevelSectors, ManualActivationOnlyWhenAskedOrInTheEditor)
{
    ASSERT_EQ(Load(LevelText({{Prop(), 10.0f, 10.0f, L"", L"", {L"manualactivation"}},
                              {Prop(), 30.0f, 10.0f, L"switch", L"", {L"manualactivation"}}})),
              Res_Ok);
    {
        // Ends with this block, so the editor block below starts from the restored value.
        SEditorSwitch kGame(0);
        kParent.kMessages.clear();
        ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
        EXPECT_EQ(kParent.Count(1), 0u); // neither the plain nor the named one
        CKyr_Entity* lpSwitch = nullptr;
        kLevel.GetEntityByID(L"switch", &lpSwitch);
        ASSERT_NE(lpSwitch, nullptr);
        CKyr_Level::EntityNode* lpRoot = kLevel.GetSector(0, 0)->lpEntities;
        ASSERT_NE(lpRoot, nullptr);
        // The plain instance must be at the head of the sector's list. If the head belongs to the
        // named one, lpPlain becomes null and the next assertion stops the test.
        CKyr_Entity* lpPlain = CKyr_Level::GetRootOwner(lpRoot) == lpSwitch ? nullptr : CKyr_Level::GetRootOwner(lpRoot);
        ASSERT_NE(lpPlain, nullptr);
        // Waiting (neither drawn nor hit by rays) until switched on by hand.
        EXPECT_EQ(lpPlain->IsWaitingForActivation(), 1);
        EXPECT_EQ(lpSwitch->IsWaitingForActivation(), 1);
        // With 0 a waiting entity is refused and goes on waiting; with 1 the same call switches it
        // on.
        EXPECT_EQ(kLevel.ActivateEntity(lpRoot, 0, nullptr), Res_Error);
        EXPECT_EQ(lpPlain->IsWaitingForActivation(), 1);
        EXPECT_EQ(kLevel.ActivateEntity(lpRoot, 1, nullptr), Res_Ok);
        EXPECT_EQ(lpPlain->IsWaitingForActivation(), 0);
        EXPECT_EQ(kLevel.ActivateNamedEntity(L"switch", 1), Res_Ok);
        EXPECT_EQ(lpSwitch->IsWaitingForActivation(), 0);
        EXPECT_EQ(kLevel.ActivateNamedEntity(L"nothing", 1), Res_Error);
        EXPECT_EQ(kLevel.ActivateNamedEntity(nullptr, 1), Res_Error);
        // One message for each of the two successful activations; the refused calls sent none.
        EXPECT_EQ(kParent.Count(1), 2u);
        // The sector's later round of activations keeps what was switched on.
        ASSERT_EQ(kLevel.DeactivateSector(0, 0), Res_Ok);
        ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
        EXPECT_EQ(lpSwitch->IsWaitingForActivation(), 0);
        // The reset undoes the manual activation, so the entity waits again although its sector is
        // active.
        EXPECT_EQ(kLevel.ResetNamedEntityActivation(L"switch"), Res_Ok);
        EXPECT_EQ(lpSwitch->IsWaitingForActivation(), 1);
        EXPECT_EQ(kLevel.ResetNamedEntityActivation(L"nothing"), Res_Error);
        EXPECT_EQ(kLevel.ResetNamedEntityActivation(nullptr), Res_Error);
    }
    {
        SEditorSwitch kEditor(1);
        CKyr_Entity* lpSwitch = nullptr;
        kLevel.GetEntityByID(L"switch", &lpSwitch);
        // The block above left this entity waiting and nothing has activated it since, so the
        // answer depends on gbEditor at the time of the call.
        EXPECT_EQ(lpSwitch->IsWaitingForActivation(), 0) << "the editor shows everything";
        kParent.kMessages.clear();
        // The same call with 0 was refused outside the editor.
        EXPECT_EQ(kLevel.ActivateEntity(kLevel.GetSector(0, 0)->lpEntities, 0, nullptr), Res_Ok);
        EXPECT_EQ(kParent.Count(1), 1u);
    }
}

TEST(LevelGrid, AOneSectorMapActivatesItsOnlySector)
{
    CKyr_WorldInitData kMap;
    terraintest::MakeMap(kMap, 16, 16, 3.0f, 16);
    CKyr_Level kLevel;
    ASSERT_EQ(kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr), Res_Ok);
    ASSERT_EQ(LoadText(kLevel, LevelText({{Prop(), 47.0f, 47.0f, L"", L"", {}}})), Res_Ok);
    ASSERT_EQ(kLevel.ActivateSector(0, 0), Res_Ok);
    // No fixture here, so the instance is fetched from the local level by its index.
    EXPECT_NE(kLevel.GetIndexedEntity(0)->GetEntity(), nullptr);
    unsigned long c0, c1, r0, r1;
    kLevel.GetSectorWindow(CMath_Vector3(1e9f, 0.0f, -1e9f), 1, c0, c1, r0, r1);
    // Even a position far outside on both axes gives a window of one sector, not an empty one.
    EXPECT_EQ(c1 - c0, 1u);
    EXPECT_EQ(r1 - r0, 1u);
}
