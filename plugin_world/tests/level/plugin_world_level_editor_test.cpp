// The level editor's model on a level of box entities: picks and the
// selection table, grid alignment, moves against the sector locks, turns,
// re-placing, flags, composites and placing new entities with their script
// messages, removals, camera moves, the queries' empty answers, and a level
// saved after edits and read again by the game's level reader; garbled
// composite files through the load and the placing, within bounds.
#include "plugin_world_level_support.h"

#include "core_math_vector.h"
#include "core_system_loglevels.h"
#include "core_test_fuzz.h"

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace leveltest;

namespace
{
// Fixture for the editor's tests, adding nothing to its base but a name for the test group.
// Googletest builds a fresh object for each test, so level, editor and selection start anew each
// time. The tests act as a user would: they load entities, pick them with a ray straight down, run
// an edit on the selection, then compare the scene node with the level's own record, since an edit
// has to reach both.
class LevelEditor : public LevelEditorFixture
{
};

// The map's 5 x 5 sectors, those listed marked (1), the others 0.
void Mark(TMatrix<int>& kMarked, const std::vector<std::pair<unsigned long, unsigned long>>& kSectors)
{
    // Pairs are x first, then y, and are used as indexes with no check here, so both must be below
    // 5.
    kMarked.Create(5, 5);
    // Each cell is written, so the marks don't depend on what Create leaves in the matrix.
    for (unsigned long y = 0; y < 5; ++y)
        for (unsigned long x = 0; x < 5; ++x)
            *kMarked.GetData(x, y) = 0;
    for (const auto& k : kSectors)
        *kMarked.GetData(k.first, k.second) = 1;
}

// One run of picks in which each step starts from the selection the step before it left, so the
// rows can't be reordered or dropped one by one. The order of the selection is compared too,
// because other operations depend on which node comes last.
TEST_F(LevelEditor, SelectEntityTable)
{
    // The row as the tests use it: entities 0 to 3 stand at x = 4, 12, 20 and 28 with z = 12,
    // entity 4 at (12, 4). Sectors are 8 m wide, so x = 28 falls into column 3, which is locked.
    LoadRow();
    EntityNode *a = Root(0), *b = Root(1), *c = Root(2), *e = Root(4);
    ASSERT_TRUE(a && b && c && e);
    struct SStep
    {
        const char* lpName;
        float x, z;
        int bAdd;
        Result eResult;
        // Removal doesn't keep the order: with {a, b, c, e} selected, toggling a off puts e into
        // slot 0 and shortens the list, giving {e, b, c}.
        std::vector<EntityNode*> kAfter;
    } kSteps[] = {
        {"a hit selects the node alone", 12, 12, 0, Res_Ok, {b}},
        {"another hit replaces it", 4, 12, 0, Res_Ok, {a}},
        {"adding appends", 12, 12, 1, Res_Ok, {a, b}},
        {"adding a third", 20, 12, 1, Res_Ok, {a, b, c}},
        {"adding a fourth", 12, 4, 1, Res_Ok, {a, b, c, e}},
        {"toggling the first moves the last into its slot", 4, 12, 1, Res_Ok, {e, b, c}},
        {"a miss with add keeps the selection", 36, 36, 1, Res_Ok, {e, b, c}},
        {"a locked entity answers 0 and changes nothing", 28, 12, 1, Res_Error, {e, b, c}},
        {"a locked entity without add changes nothing either", 28, 12, 0, Res_Error, {e, b, c}},
        {"a miss without add clears", 36, 36, 0, Res_Ok, {}},
    };
    for (const SStep& s : kSteps)
    {
        // The trace names the step in a failure message, which matters as later steps fail too
        // once one has gone wrong.
        SCOPED_TRACE(s.lpName);
        EXPECT_EQ(Pick(s.x, s.z, s.bAdd), s.eResult);
        ASSERT_EQ(kEditor.GetNumSelectedEntities(), s.kAfter.size());
        // The sizes were asserted equal just before, so the loop can't read past the expected
        // list.
        for (unsigned long i = 0; i < s.kAfter.size(); ++i)
            EXPECT_EQ(kEditor.GetSelectedEntity(i), s.kAfter[i]) << i;
    }
    // A raycast the level refuses (a ray off the map pointing away) changes
    // nothing and answers 1.
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    EXPECT_EQ(kEditor.SelectEntity(CMath_Vector3(-5, 1, 12), CMath_Vector3(-1, 0, 0), 0), Res_Ok);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), 1u);
    // A start that is not a number has to be treated like the refused ray above: no hit, no change
    // to the selection and no error.
    EXPECT_EQ(kEditor.SelectEntity(CMath_Vector3(NAN, 1, 12), CMath_Vector3(1, 0, 0), 0), Res_Ok);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), 1u);
}

// The same ray is cast twice at an entity flagged against raycasts, before and after the switch.
// Distance query and pick must agree each time, so both are asked.
TEST_F(LevelEditor, TheIgnoreSwitchReachesEveryPick)
{
    Load({{kBox, 12.0f, 12.0f, L"", L"", {L"noraycast"}}});
    // -1 stands for no hit; a real distance can't be negative.
    EXPECT_FLOAT_EQ(kEditor.GetRaycastDistance(Above(12, 12), Down()), -1.0f);
    EXPECT_EQ(Pick(12, 12, 0), Res_Ok);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), 0u);
    kEditor.SetUseEntityIgnoreRaycast(1);
    // The ray starts at height 10 and meets the box's top at height 1, hence 9.
    EXPECT_NEAR(kEditor.GetRaycastDistance(Above(12, 12), Down()), 9.0f, 1e-3f);
    EXPECT_EQ(Pick(12, 12, 0), Res_Ok);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), 1u);
}

TEST_F(LevelEditor, TheTwoThousandAndFirstSelectionIsRefused)
{
    LoadRow();
    // Sets the count alone, with no nodes behind it, which reaches the limit without thousands of
    // picks. The next pick with add finds no free slot and must fail with the count unchanged.
    kEditor.SetNumSelectedEntities(CKyr_LevelEditor::MaxSelection);
    EXPECT_EQ(Pick(12, 12, 1), Res_Error);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), static_cast<unsigned long>(CKyr_LevelEditor::MaxSelection));
    // The index equal to the limit is the first one past the end.
    EXPECT_EQ(kEditor.GetSelectedEntity(CKyr_LevelEditor::MaxSelection), nullptr);
    // A count above the limit is cut down to it, so the count can't pass the end of the selection.
    kEditor.SetNumSelectedEntities(5000);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), static_cast<unsigned long>(CKyr_LevelEditor::MaxSelection));
    // The count-only entries are null and every operation passes them by.
    EXPECT_EQ(kEditor.MoveEntities(CMath_Vector3(1, 2, 3)), Res_Ok);
    EXPECT_EQ(kEditor.RotateEntities(2, 1.0f, 0.0f), Res_Ok);
    EXPECT_EQ(kEditor.EvictInactiveEntities(), Res_Ok);
    // Even the removal finds nothing to remove, so the row's five entities are all still there.
    EXPECT_EQ(kLevel.GetNumEntities(), 5u);
}

// Runs each edit mode once with a hit and once with a miss. Mode 4 takes the entity's position, 5
// its axes, 8 both, 6 the point the ray struck, and 0 and 7 leave the grid alone. A miss still
// answers Res_Ok and leaves the grid as it was.
TEST_F(LevelEditor, AlignGridToEntityByMode)
{
    Load({{kBox, 12.0f, 12.0f, L"", L"", {}}});
    EntityNode* lpRoot = Root(0);
    ASSERT_NE(lpRoot, nullptr);
    // The box turned a quarter about y, so its axes differ from the grid's.
    kEditor.SelectEntity(Above(12, 12), Down(), 0);
    // Turning works on the selection, so the box is picked first and let go of afterwards; the
    // alignment below finds its entity by ray, not by selection.
    kEditor.RotateEntities(2, 1.5707963f, 0.0f);
    kEditor.DeSelectEntities();
    // A reference into the node, so the checks compare with the node's current space and not with
    // an old copy.
    const CMath_VectorSpace& vs = *lpRoot->GetVectorSpace();
    struct SCase
    {
        unsigned long dwMode;
        bool bPosition, bAxes, bRayPoint;
    } kCases[] = {{4, true, false, false}, {5, false, true, false},  {6, false, false, true},
                  {8, true, true, false},  {0, false, false, false}, {7, false, false, false}};
    for (const SCase& c : kCases)
        for (int bHit = 0; bHit < 2; ++bHit)
        {
            SCOPED_TRACE(testing::Message() << "mode " << c.dwMode << (bHit ? " hit" : " miss"));
            kEditor.SetCurrentEditMode(c.dwMode);
            // The grid starts at (1, 2, 3) with unit axes, values that differ from the turned
            // box's, so a wrongly copied or wrongly skipped part shows.
            CMath_VectorSpace kGrid;
            kGrid.Reset();
            kGrid.kPosition = CMath_Vector3(1, 2, 3);
            // The ray is half a metre off the centre so that modes 4 and 6 can be told apart: the
            // entity's position is (12, 0, 12), the struck point (12.5, 1, 12).
            const CMath_Vector3 o = bHit ? Above(12.5f, 12) : Above(36, 36);
            EXPECT_EQ(kEditor.AlignGridToEntity(o, Down(), &kGrid), Res_Ok);
            const bool bPosition = bHit && c.bPosition, bAxes = bHit && c.bAxes, bRay = bHit && c.bRayPoint;
            const CMath_Vector3 p = bPosition ? vs.kPosition
                                    : bRay    ? CMath_Vector3(12.5f, 1, 12)
                                              : CMath_Vector3(1, 2, 3);
            EXPECT_TRUE(Near(kGrid.kPosition, p, 1e-3f)) << kGrid.kPosition.x << " " << kGrid.kPosition.y;
            EXPECT_TRUE(Near(kGrid.kRight, bAxes ? vs.kRight : CMath_Vector3(1, 0, 0)));
            EXPECT_TRUE(Near(kGrid.kFront, bAxes ? vs.kFront : CMath_Vector3(0, 0, 1)));
        }
    EXPECT_EQ(kEditor.AlignGridToEntity(Above(12, 12), Down(), nullptr), Res_Error);
    CMath_VectorSpace kOut;
    // Unlike the alignment, this query reports a miss as an error, so callers must check its
    // result before they use the space.
    EXPECT_EQ(kEditor.GetEntityVS(Above(36, 36), Down(), &kOut), Res_Error);
    EXPECT_EQ(kEditor.GetEntityVS(Above(12, 12), Down(), nullptr), Res_Error);
    ASSERT_EQ(kEditor.GetEntityVS(Above(12, 12), Down(), &kOut), Res_Ok);
    EXPECT_TRUE(Near(kOut.kPosition, vs.kPosition) && Near(kOut.kRight, vs.kRight) && Near(kOut.kUp, vs.kUp) &&
                Near(kOut.kFront, vs.kFront));
    EXPECT_NEAR(kEditor.GetRaycastDistance(Above(12, 12), Down()), 9.0f, 1e-3f);
    EXPECT_FLOAT_EQ(kEditor.GetRaycastDistance(Above(36, 36), Down()), -1.0f);
}

// The target is meant for the entity selected last; the others move by the same delta and keep
// their distances. The sector lock is tested for each entity by itself, so one may stay behind
// while the rest move.
TEST_F(LevelEditor, MoveEntitiesKeepsTheOneAimedIntoALockedSector)
{
    LoadRow();
    // Selected: (4, 12), (20, 12), then (12, 12) last; the delta is +8 in x,
    // which takes (20, 12) into the locked column 3.
    ASSERT_EQ(Pick(4, 12, 1), Res_Ok);
    // The order of the picks matters: with this one last, the delta to x = 20 would be 0 and
    // nothing would move.
    ASSERT_EQ(Pick(20, 12, 1), Res_Ok);
    ASSERT_EQ(Pick(12, 12, 1), Res_Ok);
    // Target 20 less the last selected entity's 12 gives +8. Entity 0 goes from 4 to 12 and entity
    // 1 from 12 to 20, while entity 2 would reach 28 in the locked column and stays at 20.
    ASSERT_EQ(kEditor.MoveEntities(CMath_Vector3(20, 0, 12)), Res_Ok);
    struct SExpect
    {
        unsigned long dwEntity;
        CMath_Vector3 p;
    } kExpect[] = {{0, {12, 0, 12}}, {2, {20, 0, 12}}, {1, {20, 0, 12}}};
    for (const SExpect& e : kExpect)
    {
        SCOPED_TRACE(e.dwEntity);
        // Node and record hold the position separately; a move that updated just one would show
        // one place and save another.
        EXPECT_TRUE(Near(Root(e.dwEntity)->GetGlobalVectorSpace()->kPosition, e.p)) << "the world position";
        EXPECT_TRUE(Near(kLevel.GetIndexedEntity(e.dwEntity)->vsPlacement.kPosition, e.p)) << "the level entity";
    }
    // Not a number and huge targets: the locks clamp, nothing crashes.
    const float kBad[] = {std::numeric_limits<float>::quiet_NaN(), 3e38f, -3e38f,
                          std::numeric_limits<float>::infinity()};
    // Only the results are checked here, not where the entity ends up.
    for (float f : kBad)
    {
        EXPECT_EQ(kEditor.MoveEntities(CMath_Vector3(f, 0, f)), Res_Ok);
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(f, f, f);
        EXPECT_EQ(kEditor.SetSelectedEntityVS(0, vs), Res_Ok);
    }
    kEditor.DeSelectEntities();
    EXPECT_EQ(kEditor.MoveEntities(CMath_Vector3(1, 1, 1)), Res_Ok) << "an empty selection";
}

// The axis is given as a single value: 1 turns about x, 2 about y, 4 about z. These don't combine:
// 3 is not x and y together but no turn at all, though the call still answers Res_Ok.
TEST_F(LevelEditor, RotateEntitiesTurnsTheAxesOfNodeAndEntity)
{
    Load({{kBox, 12.0f, 12.0f, L"", L"", {}}});
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    EntityNode* lpRoot = Root(0);
    CKyr_Entity* lpEntity = kLevel.GetIndexedEntity(0);
    const float q = 1.5707963f;
    struct SCase
    {
        unsigned long dwAxis;
        CMath_Vector3 kRight, kUp, kFront;
    } kCases[] = {{1, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                  {2, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
                  {4, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
                  {3, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.dwAxis);
        // Both copies go back to unit axes before each case, or the quarter turns would add up
        // from case to case.
        lpRoot->GetVectorSpace()->ResetOrientation();
        lpEntity->vsPlacement.ResetOrientation();
        // The last argument is a large odd value on purpose: the expected axes are worked out from
        // the axis and angle alone, so it must have no influence here.
        ASSERT_EQ(kEditor.RotateEntities(c.dwAxis, q, 99.0f), Res_Ok);
        for (const CMath_VectorSpace* vs : {lpRoot->GetVectorSpace(), &lpEntity->vsPlacement})
        {
            // The expected axes come from the math library's own matrices, so the test follows its
            // direction of rotation instead of fixing one by hand.
            const CMath_Matrix4x4 m = c.dwAxis == 1   ? MatrixRotateX(q)
                                      : c.dwAxis == 2 ? MatrixRotateY(q)
                                      : c.dwAxis == 4 ? MatrixRotateZ(q)
                                                      : MatrixIdentity();
            EXPECT_TRUE(Near(vs->kRight, PushInMatrix(CMath_Vector3(1, 0, 0), m), 1e-5f));
            EXPECT_TRUE(Near(vs->kUp, PushInMatrix(CMath_Vector3(0, 1, 0), m), 1e-5f));
            EXPECT_TRUE(Near(vs->kFront, PushInMatrix(CMath_Vector3(0, 0, 1), m), 1e-5f));
            EXPECT_TRUE(Near(vs->kPosition, CMath_Vector3(12, 0, 12))) << "turned about its own origin";
        }
        // A root's world axes equal its local ones, so a difference would mean the node's world
        // space was not worked out again after the turn.
        EXPECT_TRUE(Near(lpRoot->GetGlobalVectorSpace()->kFront, lpRoot->GetVectorSpace()->kFront, 1e-5f))
            << "the node was updated";
    }
}

// Sets the whole space of one selected entity. A bad index is an error, but a locked target is
// not: the call answers Res_Ok and the entity just stays, so a caller can't tell from the result
// whether it moved.
TEST_F(LevelEditor, SetSelectedEntityVSKeepsTheSpaceForALockedSector)
{
    Load({{kBox, 12.0f, 12.0f, L"", L"", {}}});
    CMath_VectorSpace vs;
    vs.Reset();
    // From x = 12 to 14 stays inside column 1, which spans 8 to 16, so no lock is involved.
    vs.kPosition = CMath_Vector3(14, 0, 12);
    EXPECT_EQ(kEditor.SetSelectedEntityVS(0, vs), Res_Error) << "empty selection";
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    EXPECT_EQ(kEditor.SetSelectedEntityVS(1, vs), Res_Error) << "an index not below the count";
    EXPECT_EQ(kEditor.SetSelectedEntityVS(0, vs), Res_Ok);
    EXPECT_TRUE(Near(Root(0)->GetGlobalVectorSpace()->kPosition, vs.kPosition));
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(0)->vsPlacement.kPosition, vs.kPosition));
    // Both targets lie in column 3, in rows 1 and 3. Each time the record must still hold the 14
    // set above.
    for (const CMath_Vector3& kLocked : {CMath_Vector3(28, 0, 12), CMath_Vector3(28, 0, 28)})
    {
        vs.kPosition = kLocked;
        EXPECT_EQ(kEditor.SetSelectedEntityVS(0, vs), Res_Ok);
        EXPECT_TRUE(Near(kLevel.GetIndexedEntity(0)->vsPlacement.kPosition, CMath_Vector3(14, 0, 12)));
    }
}

// Flags can be changed and read only with exactly one entity selected. The rows build on each
// other, starting from 0x80.
TEST_F(LevelEditor, FlagTable)
{
    LoadRow();
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    CKyr_Entity* lpEntity = kLevel.GetIndexedEntity(1);
    // Written straight to the record so that the starting value is known, whatever flags the load
    // gave it.
    lpEntity->dwFlags = 0x80;
    struct SCase
    {
        const char* lpName;
        int bSet;
        // 0x80 with 0x4000 set gives 0x4080; clearing 0x80 leaves 0x4000. Clearing 0x2, which
        // isn't set, changes nothing, so the bits are masked out and not flipped. Only the value 1
        // sets; 7 clears like 0.
        unsigned long dwBits, dwAfter;
    } kCases[] = {{"set ORs", 1, 0x4000, 0x4080},
                  {"set again keeps", 1, 0x4000, 0x4080},
                  {"toggle clears a set bit", 0, 0x80, 0x4000},
                  {"a bit not set stays clear", 0, 0x2, 0x4000},
                  {"another value than 1 clears too", 7, 0x4000, 0x0}};
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        EXPECT_EQ(kEditor.SetSelectedEntityFlag(c.bSet, c.dwBits), Res_Ok);
        EXPECT_EQ(kEditor.GetSelectedEntityFlags(), c.dwAfter);
    }
    ASSERT_EQ(Pick(4, 12, 1), Res_Ok);
    // 0 is also what a single entity without flags answers, so this result alone doesn't tell the
    // two cases apart.
    EXPECT_EQ(kEditor.GetSelectedEntityFlags(), 0u) << "two selected";
    EXPECT_EQ(kEditor.SetSelectedEntityFlag(1, 0x1), Res_Error);
    // The refused call must not have written its bit to either entity's place in the selection;
    // the entity checked ended the table with 0.
    EXPECT_EQ(lpEntity->dwFlags, 0u);
}

// Looks a path up among the level's composite files and appends it if it isn't there, so asking
// can lengthen the list. A null path gives 0xFFFFFFFF and appends nothing.
TEST_F(LevelEditor, CompositeIndexAppendsOnceAndTheLastEqualWins)
{
    Load({{kBox, 12.0f, 12.0f, L"", L"", {}}});
    const unsigned long n = kLevel.GetNumCompositeFiles();
    EXPECT_EQ(kEditor._GetCompositeIndex(nullptr), 0xFFFFFFFFu);
    const unsigned long i = kEditor._GetCompositeIndex(L"entities\\new.entity");
    EXPECT_EQ(i, n);
    EXPECT_EQ(kEditor._GetCompositeIndex(L"entities\\new.entity"), n);
    EXPECT_EQ(kLevel.GetNumCompositeFiles(), n + 1);
    // Appending only records the path; the file isn't read, and here it doesn't need to exist.
    EXPECT_EQ(kLevel.GetComposite(n)->kGraph.GetNumItems(), 0u) << "the graph stays empty";
    // Two equal entries: the later one answers.
    kLevel.GetComposite(n)->strPath = kBox.c_str();
    // The box's path now stands both at its first entry and at n, and n is the answer. With the
    // first match winning, this would return the entry the load made.
    EXPECT_EQ(kEditor._GetCompositeIndex(kBox.c_str()), n);
}

// The second argument picks the source: 0 places the composite loaded last, 1 the members of the
// entity set. Each refusal is tried first, and the entity count shows that none of them left a
// record behind.
TEST_F(LevelEditor, AddCompositeEntity)
{
    Load({{kBox, 12.0f, 12.0f, L"", L"", {}}});
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(20, 0, 20);
    EXPECT_EQ(kEditor.AddCompositeEntity(vs, 0), Res_Error) << "no composite file";
    EXPECT_EQ(kEditor.AddCompositeEntity(vs, 1), Res_Error) << "an empty set";
    // Naming a file is not enough for a member of the set; it can be placed only once its tree has
    // been built.
    kEditor.GetEntitySet().Add()->strFile = kBox.c_str();
    EXPECT_EQ(kEditor.AddCompositeEntity(vs, 1), Res_Error) << "a member without a built entity";
    ASSERT_EQ(kEditor.LoadCompositeEntity(kScripted.c_str()), Res_Ok);
    ASSERT_NE(kEditor.GetLoadedComposite(), nullptr);
    vs.kPosition = CMath_Vector3(28, 0, 12);
    EXPECT_EQ(kEditor.AddCompositeEntity(vs, 0), Res_Error) << "a locked sector";
    EXPECT_EQ(kLevel.GetNumEntities(), 1u);

    // A copy, not a reference, because placing changes this same box and the old size is needed
    // for the comparison.
    const CMath_AABB kBefore = kLevel.GetSector(2, 2)->kAABB;
    vs.kPosition = CMath_Vector3(20, 0, 20);
    // Drops the messages sent so far, so that those counted below come from this placing alone.
    kParent.kMessages.clear();
    ASSERT_EQ(kEditor.AddCompositeEntity(vs, 0), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), 2u);
    CKyr_Entity* lpNew = kLevel.GetIndexedEntity(1);
    EXPECT_TRUE(Near(lpNew->vsPlacement.kPosition, vs.kPosition));
    EXPECT_STREQ(kLevel.GetCompositeFile(static_cast<unsigned long>(lpNew->GetCompositeIndex())), kScripted.c_str());
    ASSERT_NE(lpNew->GetEntity(), nullptr);
    ASSERT_NE(lpNew->GetScriptData(), nullptr);
    // Message 6 with the node, then 5 with the script data, in that order.
    std::vector<unsigned long> kScriptTypes;
    for (const kyrtest::SMessage& m : kParent.kMessages)
        if (m.dwType == 5 || m.dwType == 6)
        {
            kScriptTypes.push_back(m.dwType);
            // The data pointer is checked along with the type: 6 carries the built node, 5 the
            // script data, both of the entity just added.
            EXPECT_EQ(m.lpData, m.dwType == 6 ? static_cast<void*>(lpNew->GetEntity()) : lpNew->GetScriptData());
        }
    EXPECT_EQ(kScriptTypes, (std::vector<unsigned long>{6, 5}));
    const CMath_AABB& kAfter = kLevel.GetSector(2, 2)->kAABB;
    EXPECT_GT(kAfter.kMaximum.y - kAfter.kMinimum.y, kBefore.kMaximum.y - kBefore.kMinimum.y) << "the box grew";
    // The box reaches 1 m to each side of x = 20, so the sector's bounds must cover at least 19 to
    // 21.
    EXPECT_LE(kAfter.kMinimum.x, 19.0f);
    EXPECT_GE(kAfter.kMaximum.x, 21.0f);
    // The new entity can be picked, and from the set too once built.
    EXPECT_EQ(Pick(20, 20, 0), Res_Ok);
    EXPECT_EQ(kEditor.GetSelectedEntity(0), kyrtest::RootOf(kLevel, lpNew));
    // Lends the set's member the tree of the loaded composite, which saves building another. The
    // member still names the plain box's file, and no script messages are expected for it.
    kEditor.GetEntitySet()[0]->lpEntity = kEditor.GetLoadedComposite();
    vs.kPosition = CMath_Vector3(4, 0, 4);
    kParent.kMessages.clear();
    EXPECT_EQ(kEditor.AddCompositeEntity(vs, 1), Res_Ok);
    EXPECT_EQ(kLevel.GetNumEntities(), 3u);
    EXPECT_EQ(kParent.Count(5) + kParent.Count(6), 0u) << "no script, no script messages";
    // The tree belongs to the loaded composite, so the member lets go of it before teardown and
    // doesn't keep a second pointer to it.
    kEditor.GetEntitySet()[0]->lpEntity = nullptr;
}

// A failed load drops the tree but keeps the file's name. That is why placing succeeds here, while
// it fails when no composite file was ever named.
TEST_F(LevelEditor, UnreadableCompositesLeaveAnEmptyChainAndALine)
{
    Load({{kBox, 12.0f, 12.0f, L"", L"", {}}});
    const std::wstring kMissing = kFiles.Path(L"missing.entity");
    for (const std::wstring& kPath : {kMissing, kEmpty, kGarbage})
    {
        SCOPED_TRACE(std::string(kPath.begin(), kPath.end()));
        // A new log for each file, so a path logged in an earlier round can't satisfy the check.
        logtest::CScratchLog kLog(L"level_editor_composite.log");
        EXPECT_EQ(kEditor.LoadCompositeEntity(kPath.c_str()), Res_Error);
        EXPECT_EQ(kEditor.GetLoadedComposite(), nullptr);
        EXPECT_NE(kLog.Text().find(kPath), std::wstring::npos) << "the path is logged";
        // Placing it adds a record without a tree.
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(4, 0, 4);
        const unsigned long n = kLevel.GetNumEntities();
        // Callers can't take Res_Ok to mean that something visible was placed: the record exists,
        // but its node is null.
        EXPECT_EQ(kEditor.AddCompositeEntity(vs, 0), Res_Ok);
        EXPECT_EQ(kLevel.GetNumEntities(), n + 1);
        EXPECT_EQ(kLevel.GetIndexedEntity(n)->GetEntity(), nullptr);
    }
    EXPECT_EQ(kEditor.LoadCompositeEntity(kBox.c_str()), Res_Ok);
    EXPECT_STREQ(kEditor.GetCompositeFile(), kBox.c_str());
    // Dropping the loaded composite succeeds and leaves the pointer null, so nothing can be placed
    // from a stale tree.
    EXPECT_EQ(kEditor.Clear(), Res_Ok);
    EXPECT_EQ(kEditor.GetLoadedComposite(), nullptr);
}

// Three ways of removing, each after a pick: by selection, by marked sectors and by all sectors.
// Each must empty the selection, even when the selected entity itself stays, as its node could
// otherwise be gone while still selected.
TEST_F(LevelEditor, RemovalsClearTheSelection)
{
    LoadRow();
    // The selected ones go.
    ASSERT_EQ(Pick(4, 12, 1), Res_Ok);
    ASSERT_EQ(Pick(20, 12, 1), Res_Ok);
    // Here it is the two selected entities that are removed, at x = 4 and x = 20. The other three
    // move up and keep their order, so (12, 12) becomes index 0 and (28, 12) index 1.
    EXPECT_EQ(kEditor.EvictInactiveEntities(), Res_Ok);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), 0u);
    ASSERT_EQ(kLevel.GetNumEntities(), 3u);
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(0)->vsPlacement.kPosition, CMath_Vector3(12, 0, 12)));
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(1)->vsPlacement.kPosition, CMath_Vector3(28, 0, 12)));
    EXPECT_EQ(kEditor.GetNumEntitiesInSector(0, 1), 0u);
    EXPECT_EQ(kEditor.GetNumEntitiesInSector(1, 1), 1u);
    // Sector (1, 0) marked: its box goes, the rest stays.
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    // The selected entity stands in sector (1, 1), outside the mark, and survives, yet the
    // selection is cleared all the same.
    TMatrix<int> kMarked;
    Mark(kMarked, {{1, 0}});
    EXPECT_EQ(kEditor.EvictAllSectorsFromSpecifiedSectors(&kMarked), Res_Ok);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), 0u);
    EXPECT_EQ(kLevel.GetNumEntities(), 2u);
    EXPECT_EQ(kEditor.GetNumEntitiesInSector(1, 0), 0u);
    EXPECT_EQ(kEditor.GetNumEntitiesInSector(1, 1), 1u);
    // Every sector.
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    EXPECT_EQ(kEditor.EvictAllSectors(), Res_Ok);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), 0u);
    EXPECT_EQ(kEditor.GetNumEntitiesInSector(1, 1), 0u);
}

// Marks must be matched against the records' positions, not only against built nodes, or entities
// in sectors never activated would survive and come back on activation.
TEST_F(LevelEditor, MarkedSectorsLoseAlsoTheEntitiesNotYetBuilt)
{
    // Only sector (0, 0) is active: the entities of (2, 2) and (4, 4) have
    // no trees yet.
    ASSERT_EQ(kyrtest::LoadText(kLevel, kyrtest::LevelText({{kBox, 4.0f, 4.0f, L"", L"", {}},
                                                            {kBox, 20.0f, 20.0f, L"", L"", {}},
                                                            {kBox, 36.0f, 36.0f, L"", L"", {}},
                                                            {kBox, 21.0f, 19.0f, L"", L"", {}}})),
              Res_Ok);
    // Loading the text builds no trees; activating a sector does so for the entities inside it.
    // The two checks below make sure that the test really has one of each kind.
    kLevel.ActivateSector(0, 0);
    ASSERT_NE(kLevel.GetIndexedEntity(0)->GetEntity(), nullptr);
    ASSERT_EQ(kLevel.GetIndexedEntity(1)->GetEntity(), nullptr);
    TMatrix<int> kMarked;
    // Entity 0 goes with sector (0, 0), entities 1 and 3 with (2, 2), since 20 / 8 and 21 / 8 both
    // fall into column 2. Only the one at (36, 36) is left.
    Mark(kMarked, {{0, 0}, {2, 2}});
    EXPECT_EQ(kEditor.EvictAllSectorsFromSpecifiedSectors(&kMarked), Res_Ok);
    ASSERT_EQ(kLevel.GetNumEntities(), 1u);
    EXPECT_TRUE(Near(kLevel.GetIndexedEntity(0)->vsPlacement.kPosition, CMath_Vector3(36, 0, 36)));
    EXPECT_EQ(kEditor.GetNumEntitiesInSector(0, 0), 0u);
    EXPECT_EQ(kEditor.EvictAllSectorsFromSpecifiedSectors(nullptr), Res_Ok) << "no marks";
    EXPECT_EQ(kLevel.GetNumEntities(), 1u);
}

// Cuts the link from a selected node to its record and expects the removal to log it, skip it and
// still finish.
TEST_F(LevelEditor, ASelectedNodeWithoutARecordLogsItsLine)
{
    LoadRow();
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    EntityNode* lpRoot = kEditor.GetSelectedEntity(0);
    // Kept so that the link can be put back at the end; without it the level would be torn down
    // with a node that has no owner.
    CKyr_Entity* lpOwner = CKyr_Level::GetRootOwner(lpRoot);
    CKyr_Level::SetRootOwner(lpRoot, nullptr);
    logtest::CScratchLog kLog(L"level_editor_evict.log");
    EXPECT_EQ(kEditor.EvictInactiveEntities(), Res_Ok);
    wchar_t szLine[128];
    // The line shows the node's address cut to 32 bits, so the expected text is cut the same way
    // to match in a 64-bit build.
    _snwprintf(szLine, 128, L"entity instance not found for entity 0x%x [0x%x]",
               static_cast<unsigned>(reinterpret_cast<UINT_PTR>(lpRoot)), 0u);
    EXPECT_NE(kLog.Text().find(szLine), std::wstring::npos) << std::string(kLog.Text().begin(), kLog.Text().end());
    EXPECT_EQ(kLevel.GetNumEntities(), 5u);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), 0u);
    CKyr_Level::SetRootOwner(lpRoot, lpOwner);
}

// Each move puts the camera 20 m back from the entity along its own view direction and leaves that
// direction alone. The editor keeps a cursor, the index of the entity visited last, from which
// next and previous search for the given file, wrapping at both ends.
TEST_F(LevelEditor, CameraMoves)
{
    CGraphics_Camera kCamera;
    kCamera.LookAt(CMath_Vector3(0, 10, 0), CMath_Vector3(0, 10, 10));
    kCamera.SetupCamera();
    EXPECT_EQ(kEditor.MoveCameraToNextEntity(&kCamera, kBox.c_str()), Res_Error) << "no composites";
    Load({{kScripted, 4.0f, 4.0f, L"", L"", {}}});
    const CMath_Vector3 f = kCamera.GetFront();
    // N = 1: next and previous visit entity 0.
    for (int k = 0; k < 2; ++k)
    {
        // Put back before each round, so the second pass can't succeed just because the camera
        // still stands where the first left it.
        kCamera.SetPosition(CMath_Vector3(0, 0, 0));
        EXPECT_EQ(k ? kEditor.MoveCameraToPreviousEntity(&kCamera, kScripted.c_str())
                    : kEditor.MoveCameraToNextEntity(&kCamera, kScripted.c_str()),
                  Res_Ok);
        // With the camera looking along +z, (4, 0, 4) less 20 times (0, 0, 1) is (4, 0, -16).
        EXPECT_TRUE(Near(kCamera.GetPosition(), CMath_Vector3(4, 0, 4) - f * 20.0f, 1e-3f)) << k;
    }
    // The level is emptied and set up again for a second layout, while the editor goes on with the
    // cursor it has. The table therefore opens with the selected move, which searches from 0.
    kLevel.Destroy();
    kLevel.Create(lpSystem, nullptr, nullptr, nullptr, &kScriptSystem, nullptr, nullptr, &kMap, nullptr);
    // Boxes 0, 2 and 3 of one file, 1 of another.
    Load({{kBox, 4.0f, 4.0f, L"", L"", {}},
          {kScripted, 12.0f, 4.0f, L"", L"", {}},
          {kBox, 20.0f, 4.0f, L"", L"", {}},
          {kBox, 28.0f, 4.0f, L"", L"", {}}});
    struct SStep
    {
        const char* lpName;
        int iMove; // 1 next, -1 previous, 0 selected
        const std::wstring* lpFile;
        // The box's file is at 0, 2 and 3: next goes 0, 2, 3 and wraps to 0, previous wraps back
        // to 3. From 3, next for the other file passes 0 and finds 1.
        unsigned long dwCursor;
    } kSteps[] = {{"selected from 0", 0, &kBox, 0},
                  {"next skips the other file", 1, &kBox, 2},
                  {"next", 1, &kBox, 3},
                  {"next wraps", 1, &kBox, 0},
                  {"previous wraps", -1, &kBox, 3},
                  {"the other file", 1, &kScripted, 1},
                  {"selected starts again at 0", 0, &kScripted, 1}};
    for (const SStep& s : kSteps)
    {
        SCOPED_TRACE(s.lpName);
        logtest::CScratchLog kLog(L"level_editor_camera.log");
        const Result e = s.iMove > 0   ? kEditor.MoveCameraToNextEntity(&kCamera, s.lpFile->c_str())
                         : s.iMove < 0 ? kEditor.MoveCameraToPreviousEntity(&kCamera, s.lpFile->c_str())
                                       : kEditor.MoveCameraToSelectedEntity(&kCamera, s.lpFile->c_str());
        EXPECT_EQ(e, Res_Ok);
        EXPECT_EQ(kEditor.GetCameraCursor(), s.dwCursor);
        const CMath_Vector3 p = kLevel.GetIndexedEntity(s.dwCursor)->vsPlacement.kPosition;
        EXPECT_TRUE(Near(kCamera.GetPosition(), p - f * 20.0f, 1e-3f));
        if (s.iMove == 0)
        {
            wchar_t szLine[96];
            _snwprintf(szLine, 96, L"selected entity [i = %lu][file = %d]", s.dwCursor,
                       kLevel.GetIndexedEntity(s.dwCursor)->GetCompositeIndex());
            EXPECT_NE(kLog.Text().find(szLine), std::wstring::npos);
        }
    }
    // No match: nothing moves.
    kCamera.SetPosition(CMath_Vector3(1, 2, 3));
    // Res_Ok doesn't mean that a match was found; camera and cursor both stay as they were.
    EXPECT_EQ(kEditor.MoveCameraToNextEntity(&kCamera, L"entities\\other.entity"), Res_Ok);
    EXPECT_TRUE(Near(kCamera.GetPosition(), CMath_Vector3(1, 2, 3)));
    EXPECT_EQ(kEditor.GetCameraCursor(), 1u);
    // Not a number in the camera: the move is made, nothing crashes.
    kCamera.SetPosition(CMath_Vector3(NAN, NAN, NAN));
    EXPECT_EQ(kEditor.MoveCameraToNextEntity(&kCamera, kBox.c_str()), Res_Ok);
}

// Out-of-range indexes get empty answers, not errors, except for setting a name. Text queries
// return an empty string and not null, so their results can be used directly.
TEST_F(LevelEditor, QueriesAnswerEmptyOutOfRange)
{
    Load({{kBox, 12.0f, 12.0f, L"crate", L"", {}}, {kScripted, 4.0f, 4.0f, L"", L"", {L"dynamic"}}});
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    // With two entities, 2 is the first index past the end. One is selected, so i - 1 = 1 is the
    // first past the selection, and i + 3 = 5 the first past the map's five sectors.
    for (unsigned long i : {2ul, 1000ul, 0xFFFFFFFFul})
    {
        SCOPED_TRACE(i);
        EXPECT_STREQ(kEditor.GetEntityName(i), L"");
        EXPECT_EQ(kEditor.DoesEntityHaveScript(i), 0);
        EXPECT_EQ(kEditor.GetEntityScriptObject(i), nullptr);
        CSys_String kName;
        // The string is filled beforehand to show that the query leaves it untouched instead of
        // clearing it; a caller who reuses a string would keep the old name.
        kName = L"kept";
        EXPECT_EQ(kEditor.GetEntityScriptName(i, kName), Res_Ok);
        EXPECT_STREQ(kName.Get(), L"kept");
        EXPECT_EQ(kEditor.GetSelectedEntity(i - 1), nullptr);
        EXPECT_STREQ(kEditor.GetSelectedEntityName(i - 1), L"");
        EXPECT_EQ(kEditor.SetSelectedEntityName(i - 1, L"x"), Res_Error);
        EXPECT_EQ(kEditor.GetSelectedEntityScriptObject(i - 1), nullptr);
        // For the largest value, i + 3 wraps to 2 in a 32-bit unsigned long, which is inside the
        // map. Sectors (2, 0) and (0, 2) hold nothing here, so the answers are still empty; an
        // entity added there would break these lines.
        EXPECT_EQ(kEditor.GetSectorEntityList(i + 3, 0), nullptr);
        EXPECT_EQ(kEditor.GetNumEntitiesInSector(0, i + 3), 0u);
    }
    EXPECT_STREQ(kEditor.GetEntityName(0), L"crate");
    EXPECT_STREQ(kEditor.GetSelectedEntityName(0), L"crate");
    const std::wstring kLong(100, L'n');
    // 100 characters are given and 63 kept. The call cuts the name and still answers Res_Ok.
    EXPECT_EQ(kEditor.SetSelectedEntityName(0, kLong.c_str()), Res_Ok);
    EXPECT_EQ(std::wstring(kEditor.GetEntityName(0)), std::wstring(63, L'n')) << "63 and the terminator";
    EXPECT_EQ(kEditor.GetNumEntities(), 2u);
    // The entity itself is its script object, so the answer isn't null even for this one, which
    // has no script.
    EXPECT_NE(kEditor.GetSelectedEntityScriptObject(0), nullptr);
    EXPECT_EQ(kEditor.GetRaycastEntityScriptObject(Above(12, 12), Down()), kLevel.GetIndexedEntity(0));
    EXPECT_EQ(kEditor.GetRaycastEntityScriptObject(Above(36, 36), Down()), nullptr);
}

TEST_F(LevelEditor, ScriptNameLosesItsFirstFiveCharacters)
{
    // A script of the run folder, as the game names it: "scripts\..." is
    // kept by the manager under its root and separator.
    Load({{kBox, 12.0f, 12.0f, L"", L"scripts\\alpha.script", {}}, {kBox, 4.0f, 4.0f, L"", L"", {}}});
    CKyr_Entity* lpEntity = kLevel.GetIndexedEntity(0);
    // If the load made no script data, it is made by hand, the script first and then its data, so
    // the test doesn't depend on how the level was loaded.
    if (!lpEntity->GetScriptData())
    {
        lpEntity->CreateScript(&kScriptSystem, L"scripts\\alpha.script");
        lpEntity->CreateScriptData(&kScriptSystem);
    }
    ASSERT_EQ(kEditor.DoesEntityHaveScript(0), 1);
    CSys_String kFull, kName;
    CEngine_ScriptedObject::ScriptHandle hScript = lpEntity->GetScript();
    ASSERT_EQ(kScriptSystem.GetScriptManager()->GetObjectPathAndName(hScript, kFull), Res_Ok);
    ASSERT_EQ(kEditor.GetEntityScriptName(0, kName), Res_Ok);
    // Compared with the manager's own full path and not with a fixed text, so the check holds
    // wherever the run folder is. The path must have at least five characters, or substr throws.
    EXPECT_EQ(std::wstring(kName.Get()), std::wstring(kFull.Get()).substr(5));
    kName = L"kept";
    EXPECT_EQ(kEditor.GetEntityScriptName(1, kName), Res_Ok);
    EXPECT_STREQ(kName.Get(), L"kept") << "no script";
}

// The refresh goes through the composite entries and tries each as a model. A reload has to keep
// the model object, since the meshes hold on to it and would otherwise show the old one.
TEST_F(LevelEditor, RefreshAllActiveMaterialsReloadsIntoTheSameModel)
{
    Load({{kBox, 12.0f, 12.0f, L"", L"", {}}, {kBox, 4.0f, 4.0f, L"", L"", {}}});
    // A composite entry named as a model: its reload goes into the model
    // the boxes' meshes hold.
    const unsigned long dwModel = kEditor._GetCompositeIndex(L"models\\editor\\box.model");
    // Both boxes share one file at entry 0, so the added path must get entry 1.
    ASSERT_EQ(dwModel, 1u);
    EntityNode* lpBody = Root(0)->lpEntities;
    ASSERT_TRUE(lpBody && lpBody->lpMeshes && lpBody->lpMeshes->IsModelLoaded());
    CGraphics_Model* lpBefore = lpBody->lpMeshes->hModel;
    logtest::CScratchLog kLog(L"level_editor_refresh.log");
    EXPECT_EQ(kEditor.RefreshAllActiveMaterials(), Res_Ok);
    EXPECT_EQ(static_cast<CGraphics_Model*>(lpBody->lpMeshes->hModel), lpBefore);
    EXPECT_TRUE(lpBody->lpMeshes->IsModelLoaded());
    // The composite file itself is asked for once as a model, and fails.
    const std::wstring kText = kLog.Text(), kFailed = L"failed to load model";
    size_t n = 0;
    // Counts each occurrence by searching on from one character past the last. One is expected,
    // from entry 0, which is an entity file; the model at entry 1 must load.
    for (size_t at = kText.find(kFailed); at != std::wstring::npos; at = kText.find(kFailed, at + 1))
        ++n;
    EXPECT_EQ(n, 1u) << std::string(kText.begin(), kText.end());
}

// Has to be called before the level is destroyed: selection, loaded composite and set members all
// point to nodes that the level's entity manager made.
TEST_F(LevelEditor, ForgetLevelLetsGoOfTheLevelsNodes)
{
    LoadRow();
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    ASSERT_EQ(kEditor.LoadCompositeEntity(kBox.c_str()), Res_Ok);
    // Builds a real tree for the member, so that there is a pointer to let go of in all three
    // places.
    kEditor.GetEntitySet().Add()->lpEntity =
        kLevel.GetEntityManager()->CreateEntityFromMemory(&kLevel.GetComposite(0)->kGraph);
    ASSERT_NE(kEditor.GetEntitySet()[0]->lpEntity, nullptr);
    EXPECT_EQ(kEditor.ForgetLevel(), Res_Ok);
    EXPECT_EQ(kEditor.GetNumSelectedEntities(), 0u);
    EXPECT_EQ(kEditor.GetLoadedComposite(), nullptr);
    EXPECT_EQ(kEditor.GetEntitySet()[0]->lpEntity, nullptr);
    EXPECT_EQ(kEditor.GetEntitySet().GetNumItems(), 1u) << "the members stay, to be rebuilt";
    // Destroying the level afterwards touches nothing the editor holds.
    kLevel.Destroy();
    EXPECT_EQ(kEditor.RenderSelectedEntities(nullptr, nullptr, nullptr), Res_Error);
}

// Takes one level through each kind of edit, saves it and reads it into a second level, so that
// whatever an edit changed only in the scene would be missing from the result.
TEST_F(LevelEditor, EditsSurviveTheGamesLevelReader)
{
    Load({{kBox, 4.0f, 12.0f, L"first", L"", {}},
          {kBox, 12.0f, 12.0f, L"", L"", {L"noraycast"}},
          {kBox, 20.0f, 12.0f, L"", L"", {}},
          {kBox, 12.0f, 20.0f, L"", L"", {}}});
    // Entity 1 is flagged against raycasts and couldn't be picked below without the switch.
    kEditor.SetUseEntityIgnoreRaycast(1);
    // Move (12, 12) to (14, 13), turn it, flag it; remove (20, 12); add one.
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    ASSERT_EQ(kEditor.MoveEntities(CMath_Vector3(14, 0, 13)), Res_Ok);
    ASSERT_EQ(kEditor.RotateEntities(2, 0.5f, 0.0f), Res_Ok);
    ASSERT_EQ(kEditor.SetSelectedEntityFlag(1, CKyr_Entity::Flag_Colider), Res_Ok);
    ASSERT_EQ(kEditor.SetSelectedEntityName(0, L"moved"), Res_Ok);
    // Picked without add, so it replaces the moved entity in the selection and is the only one
    // removed.
    ASSERT_EQ(Pick(20, 12, 0), Res_Ok);
    ASSERT_EQ(kEditor.EvictInactiveEntities(), Res_Ok);
    ASSERT_EQ(kEditor.LoadCompositeEntity(kScripted.c_str()), Res_Ok);
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(36, 0, 36);
    ASSERT_EQ(kEditor.AddCompositeEntity(vs, 0), Res_Ok);

    const std::wstring kPath = kFiles.Path(L"level.level_data");
    ASSERT_EQ(kLevel.SaveToFile(kPath.c_str()), Res_Ok);
    // Declared before the level that points to it, so it is destroyed after it.
    kyrtest::CRecordingParent kOtherParent;
    CKyr_Level kRead;
    kRead.SetParent(&kOtherParent);
    // Apart from the map, the second level gets no systems: its entities are compared as records,
    // and no trees are needed.
    ASSERT_EQ(kRead.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr), Res_Ok);
    ASSERT_EQ(kRead.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
    // Four loaded, one removed, one added. The removal moves (12, 20) up to index 2, and the new
    // entity follows at 3.
    ASSERT_EQ(kRead.GetNumEntities(), 4u);
    struct SExpect
    {
        const wchar_t* lpName;
        CMath_Vector3 p;
        const std::wstring* lpFile;
        unsigned long dwFlags;
    } kExpect[] = {{L"first", {4, 0, 12}, &kBox, 0},
                   {L"moved", {14, 0, 13}, &kBox, CKyr_Entity::Flag_NoRaycast | CKyr_Entity::Flag_Colider},
                   {L"", {12, 0, 20}, &kBox, 0},
                   {L"", {36, 0, 36}, &kScripted, 0}};
    for (unsigned long i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        CKyr_Entity* e = kRead.GetIndexedEntity(i);
        EXPECT_STREQ(e->GetName(), kExpect[i].lpName);
        EXPECT_TRUE(Near(e->vsPlacement.kPosition, kExpect[i].p, 1e-4f));
        EXPECT_STREQ(kRead.GetCompositeFile(static_cast<unsigned long>(e->GetCompositeIndex())),
                     kExpect[i].lpFile->c_str());
        EXPECT_EQ(e->GetFlags(), kExpect[i].dwFlags);
    }
    const CMath_Matrix4x4 m = MatrixRotateY(0.5f);
    EXPECT_TRUE(Near(kRead.GetIndexedEntity(1)->vsPlacement.kFront, PushInMatrix(CMath_Vector3(0, 0, 1), m), 1e-4f));
    EXPECT_TRUE(kRead.GetIndexedEntity(3)->DoesHaveScript()) << "the placed composite's script is saved";
    kRead.Destroy();
}
} // namespace

namespace
{
// A fixture name of its own, so that the slow garbled-input run can be chosen or left out by a
// test filter.
class LevelEditorFuzz : public LevelEditorFixture
{
};
} // namespace

// Feeds 200 altered files through loading. Either result is accepted, but the editor must stay
// consistent and each round must keep within the limits that kBounds checks.
TEST_F(LevelEditorFuzz, GarbledCompositesLoadAndPlaceWithinBounds)
{
    Load({{kBox, 12.0f, 12.0f, L"", L"", {}}});
    // The fixed seed is there to repeat the same files on each run. Changes start from a valid
    // graph, so they get past the first lines; the pieces add huge link indexes and argument
    // counts, an unfinished script name and surplus closing braces.
    fuzztest::CMutator kMutator(0x1E7E, {fuzztest::Wide(BoxGraph(L"models\\editor\\box.model", L"", {0.0f, 2.0f}))},
                                {fuzztest::Wide(L"addnode:\r\n{\r\naddlink: 4294967295 7\r\n", false),
                                 fuzztest::Wide(L"name: Scene Root\r\narguments: 99999\r\n", false),
                                 fuzztest::Wide(L"setname: scriptfile\r\nsettype: char\r\nsetdata: ", false),
                                 fuzztest::Wide(L"}\r\n}\r\n}", false)});
    fuzztest::CBounds kBounds;
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(4, 0, 4);
    for (int i = 0; i < 200; ++i)
    {
        const std::wstring kPath =
            kFiles.WithBytes((L"fuzz_" + std::to_wstring(i) + L".entity").c_str(), kMutator.Next());
        kBounds.Begin();
        const Result e = kEditor.LoadCompositeEntity(kPath.c_str());
        EXPECT_TRUE(e == Res_Ok || e == Res_Error);
        // Checked both ways: a failed load must also drop the tree of the round before, or an old
        // composite would pass for the new one.
        EXPECT_EQ(e == Res_Ok, kEditor.GetLoadedComposite() != nullptr) << i;
        // Placing follows a failed load as well and must still answer Res_Ok, then adding a record
        // without a tree.
        if (i % 10 == 0)
            EXPECT_EQ(kEditor.AddCompositeEntity(vs, 0), Res_Ok) << i;
        ASSERT_TRUE(kBounds.End(static_cast<size_t>(i)));
    }
    kEditor.Clear();
    // One box from the start and one placed in each tenth round, i = 0, 10 and so on to 190: 1 +
    // 20 = 21.
    EXPECT_EQ(kLevel.GetNumEntities(), 21u);
}
