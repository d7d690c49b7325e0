// The height brush against a reference computed here from the brush's
// formulas over a copy of the grid, the whole-map settings and the undo
// history, on a 3 x 2 sector map (49 x 33 grid points, squares of 3 m).
#include "plugin_world_test_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

using worldtools::SEditedMap;

namespace
{
// Takes a sector's column and row and answers whether it is locked; an empty function means that
// no sector is.
typedef std::function<bool(unsigned long, unsigned long)> LockedFn;

// One stroke as the brush is meant to work: grid rectangle, rows outer,
// cosine falloff in the squared 3-D distance, the five changes, the clamp.
std::vector<float> Reference(std::vector<float> g, unsigned long n, unsigned long m, CMath_Vector3 p,
                             unsigned long dwType, float r, float B, float sq, LockedFn fnLocked)
{
    // W and H are the indexes of the last column and row, 48 and 32 here, not counts.
    const long W = long(n) - 1, H = long(m) - 1;
    // The rectangle starts at the grid point at or before the circle's edge, cut off at 0. With
    // p.x = 30, r = 5 and sq = 3, 25 / 3 = 8.33 gives x0 = 8.
    const long x0 = std::max(0L, long(std::floor((p.x - r) / sq))), z0 = std::max(0L, long(std::floor((p.z - r) / sq)));
    // The ends are exclusive: 35 / 3 = 11.67 rounds up to 12, plus 1 is 13, so columns 8 to 12 are
    // visited. Bounding by W and H instead of n and m keeps the last column and row out of each
    // stroke.
    const long x1 = std::min(W, long(std::ceil((p.x + r) / sq)) + 1),
               z1 = std::min(H, long(std::ceil((p.z + r) / sq)) + 1);
    // Gives a reference into the grid being edited, so smoothing reads the left and upper
    // neighbours as already changed by this same stroke.
    auto h = [&](long x, long z) -> float& { return g[size_t(x + long(n) * z)]; };
    // The order of the points is part of the result: smoothing depends on which neighbours are
    // done, and noise on which point draws which random number.
    for (long z = z0; z < z1; ++z)
        for (long x = x0; x < x1; ++x)
        {
            // A locked point is skipped before the noise branch, so it uses up no random number.
            if (fnLocked && fnLocked(x / 16, z / 16))
                continue;
            // The vertical distance counts too, measured from the point's height before this
            // stroke changes it.
            const float dx = p.x - x * sq, dy = p.y - h(x, z), dz = p.z - z * sq;
            // This is the square of distance over radius, so the falloff is flatter near the
            // centre: at half the radius d is 0.25 and a is about 0.85.
            const float d = (dx * dx + dy * dy + dz * dz) / (r * r);
            // a runs from 1 at the stroke's centre to 0 at the radius. Without the test for 1 the
            // cosine would rise again outside the circle.
            const float a = d < 1.0f ? 0.5f * std::cos(3.14159265358979f * d) + 0.5f : 0.0f;
            float v = h(x, z);
            if (dwType == 0)
                v += a * B;
            else if (dwType == 1)
                v -= a * B;
            else if (dwType == 2)
                v += (B - v) * a;
            else if (dwType == 3)
            {
                // The mean covers the point itself and the neighbours that exist: five values
                // inside the map, three at corner (0, 0).
                float s = v;
                int c = 1;
                if (x > 0)
                    s += h(x - 1, z), ++c;
                // Holds for each visited point, since x stays below W. Column W is thus read as a
                // neighbour although it is not written.
                if (x < W)
                    s += h(x + 1, z), ++c;
                if (z > 0)
                    s += h(x, z - 1), ++c;
                if (z < H)
                    s += h(x, z + 1), ++c;
                v += (s / c - v) * a;
            }
            else if (dwType == 4)
                v += (2.0f * float(std::rand()) / 32767.0f - 1.0f) * a * B;
            // The clamp also applies to points of the rectangle where a is 0, so a height outside
            // -15 to 40 would be pulled in even beyond the circle.
            h(x, z) = std::min(40.0f, std::max(-15.0f, v));
        }
    return g;
}

// A wavy start grid so that the 3-D distance and the smoothing matter.
void Hills(SEditedMap& m, float fScale)
{
    // Heights stay within plus and minus fScale, and a scale of 0 gives flat ground.
    for (unsigned long z = 0; z < m.Heights().GetHeight(); ++z)
        for (unsigned long x = 0; x < m.Heights().GetWidth(); ++x)
            m.At(x, z) = fScale * std::sin(0.4f * float(x)) * std::cos(0.3f * float(z));
}

// One row of the stroke table: brush settings, the point struck and the ground it strikes.
struct SStrokeCase
{
    const char* lpName;
    unsigned long dwType;
    CMath_Vector3 kPoint;
    // fHeight is the amount for raise, lower and noise and the target height for absolute;
    // smoothing ignores it. fHills is the scale given to Hills.
    float fRadius, fHeight, fHills;
};
} // namespace

// Each case gets its own map, runs the reference on a copy of the grid and the editor on the map
// itself, then compares all points, including those outside the stroke.
TEST(TerrainBrush, StrokesMatchTheReferenceForEveryTypeAndAtTheBorders)
{
    // The border cases cut the rectangle on two sides: the point (144, 96) is the map's last grid
    // point, and (-2, -2) lies outside the map but its radius of 10 reaches columns and rows 0 to
    // 3. The clamp cases use heights or hills large enough to pass the limits.
    const SStrokeCase kCases[] = {
        {"raise", 0, {30.0f, 0.0f, 30.0f}, 5.0f, 1.0f, 0.0f},
        {"raise on hills", 0, {31.0f, 1.0f, 20.0f}, 9.0f, 2.5f, 3.0f},
        {"lower", 1, {60.0f, 0.0f, 45.0f}, 7.0f, 3.0f, 2.0f},
        {"absolute", 2, {100.0f, 0.0f, 50.0f}, 12.0f, 8.0f, 4.0f},
        {"smooth", 3, {70.0f, 0.0f, 30.0f}, 10.0f, 1.0f, 10.0f},
        {"noise", 4, {50.0f, 0.0f, 50.0f}, 8.0f, 2.0f, 1.0f},
        {"right and lower border", 0, {144.0f, 0.0f, 96.0f}, 10.0f, 5.0f, 0.0f},
        {"left and upper border", 1, {-2.0f, 0.0f, -2.0f}, 10.0f, 5.0f, 0.0f},
        {"clamp up", 0, {40.0f, 0.0f, 40.0f}, 10.0f, 500.0f, 30.0f},
        {"clamp down", 1, {40.0f, 0.0f, 40.0f}, 10.0f, 500.0f, 30.0f},
        {"clamp absolute", 2, {40.0f, 0.0f, 40.0f}, 10.0f, 500.0f, 0.0f},
        {"clamp noise", 4, {40.0f, 0.0f, 40.0f}, 10.0f, 5000.0f, 0.0f},
        {"clamp smooth", 3, {40.0f, 0.0f, 40.0f}, 10.0f, 1.0f, 80.0f},
    };
    for (const SStrokeCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        SEditedMap m;
        Hills(m, c.fHills);
        // The start grid is clamped because the range check below covers the whole grid, while a
        // stroke clamps only its own rectangle.
        for (unsigned long i = 0; i < 49 * 33; ++i)
                m.At(i % 49, i / 49) = std::min(40.0f, std::max(-15.0f, m.At(i % 49, i / 49)));
        CKyr_TerrainEditor& e = m.kEditor;
        e.SetTerrainBrushType(c.dwType);
        e.SetTerrainBrushSize(c.fRadius);
        e.SetTerrainBrushHeight(c.fHeight);
        const std::vector<float> kBefore = worldtools::Snapshot(m.Heights());
        // The generator is seeded alike before the reference and before the editor, so the noise
        // case needs both to draw one number per point in the same order.
        std::srand(120);
        const std::vector<float> kWant = Reference(kBefore, 49, 33, c.kPoint, c.dwType, c.fRadius, c.fHeight, 3.0f, {});
        std::srand(120);
        EXPECT_EQ(e.Edit_Modify(c.kPoint), Res_Ok);
        const std::vector<float> kGot = worldtools::Snapshot(m.Heights());
        for (size_t i = 0; i < kGot.size(); ++i)
        {
            ASSERT_NEAR(kGot[i], kWant[i], 1e-4f) << "point " << i % 49 << ", " << i / 49;
            ASSERT_GE(kGot[i], -15.0f);
            ASSERT_LE(kGot[i], 40.0f);
        }
        // Compared exactly, not within a tolerance: the last row and column must not be written at
        // all.
        for (unsigned long i = 0; i < 49; ++i)
            ASSERT_EQ(m.At(i, 32), kBefore[i + 49 * 32]) << "row H stays";
        for (unsigned long i = 0; i < 33; ++i)
            ASSERT_EQ(m.At(48, i), kBefore[48 + 49 * i]) << "column W stays";
        // Guards against a case where neither the reference nor the editor changes anything, which
        // would pass the comparison above.
        EXPECT_FALSE(worldtools::Diff(kBefore, kGot, 49).empty());
        EXPECT_EQ(e.GetNumUndoPoints(), 1u);
    }
}

TEST(TerrainBrush, DefaultsFalloffInThreeDimensionsAndTheSmoothedCorner)
{
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    EXPECT_EQ(e.GetTerrainBrushSize(), 5.0f);
    EXPECT_EQ(e.GetTerrainBrushHeight(), 1.0f);
    EXPECT_EQ(e.GetTerrainBrushOpacity(), 1.0f);
    EXPECT_EQ(e.GetMouseOver().x, 5.0f);
    EXPECT_EQ(e.GetMouseRange().y, 2.0f);
    // Flat ground, a stroke at 0.3 m from grid point (10, 10).
    EXPECT_EQ(e.Edit_Modify(CMath_Vector3(30.3f, 0.0f, 30.0f)), Res_Ok);
    // d is 0.09 / 25 = 0.0036, which gives about 0.99997. A falloff linear in the distance would
    // give 1 - 0.3 / 5 = 0.94 and miss the lower bound.
    EXPECT_GT(m.At(10, 10), 0.95f);
    EXPECT_LT(m.At(10, 10), 1.0f);
    for (unsigned long z = 0; z < 33; ++z)
        for (unsigned long x = 0; x < 49; ++x)
        {
            const float dx = 3.0f * x - 30.3f, dz = 3.0f * z - 30.0f;
            if (dx * dx + dz * dz >= 25.0f)
                ASSERT_EQ(m.At(x, z), 0.0f) << x << ", " << z;
        }
    EXPECT_EQ(m.kTerrain.GetEditMarker(), 1);
    // The stroke's rectangle covers columns and rows 8 to 12, all inside sector (0, 0), which
    // holds points 0 to 15.
    EXPECT_EQ(e.IsSectorModified(0, 0), 1);
    EXPECT_EQ(e.IsSectorModified(1, 0) + e.IsSectorModified(0, 1), 0);
    // Two points 3 m from the stroke, one raised by 2 m: different amounts.
    SEditedMap k;
    k.At(21, 10) = 2.0f;
    k.kEditor.Edit_Modify(CMath_Vector3(60.0f, 0.0f, 30.0f));
    // The flat point has d = 9 / 25 = 0.36 and rises by about 0.71; the raised one has d = (9 + 4)
    // / 25 = 0.52 and rises by about 0.47.
    EXPECT_GT(k.At(19, 10) - 0.0f, k.At(21, 10) - 2.0f + 0.1f);
    // Smoothing at the corner: the point and its two neighbours.
    SEditedMap c;
    c.At(1, 0) = 3.0f;
    c.At(0, 1) = 6.0f;
    c.kEditor.SetTerrainBrushType(CKyr_TerrainEditor::Brush_Smooth);
    c.kEditor.Edit_Modify(CMath_Vector3(0.0f, 0.0f, 0.0f));
    // The mean is (0 + 3 + 6) / 3 = 3, and at distance 0 the weight is 1, so the point takes the
    // mean whole.
    EXPECT_FLOAT_EQ(c.At(0, 0), 3.0f);
}

TEST(TerrainBrush, PickHeightOtherTypesAndEmptyRectanglesEditNothing)
{
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    const std::vector<float> kBefore = worldtools::Snapshot(m.Heights());
    // With this type a stroke copies the point's y into the brush height and leaves the ground
    // alone, hence the error answer.
    e.SetTerrainBrushType(CKyr_TerrainEditor::Brush_PickHeight);
    EXPECT_EQ(e.Edit_Modify(CMath_Vector3(10.0f, 123.5f, 10.0f)), Res_Error);
    EXPECT_EQ(e.GetTerrainBrushHeight(), 123.5f) << "not clamped";
    for (unsigned long dwType : {12ul, 13ul, 0xFFFFFFFFul})
    {
        e.SetTerrainBrushType(dwType);
        EXPECT_EQ(e.Edit_Modify(CMath_Vector3(10.0f, 0.0f, 10.0f)), Res_Error);
    }
    // Back to a type that edits, so that the refusals below come from the point or the shape and
    // not from the type.
    e.SetTerrainBrushType(0);
    // Converting a NaN to an integer is undefined in C++, so such a point has to be refused before
    // it becomes a grid index.
    const float fNaN = std::nanf("");
    for (CMath_Vector3 p : {CMath_Vector3(1e9f, 0.0f, 10.0f), CMath_Vector3(-1e9f, 0.0f, -1e9f),
                            CMath_Vector3(fNaN, 0.0f, 10.0f), CMath_Vector3(10.0f, 0.0f, fNaN)})
        EXPECT_EQ(e.Edit_Modify(p), Res_Error);
    e.SetTerrainBrushShape(1);
    EXPECT_EQ(e.Edit_Modify(CMath_Vector3(10.0f, 0.0f, 10.0f)), Res_Error) << "only the circle has a footprint";
    EXPECT_EQ(worldtools::Snapshot(m.Heights()), kBefore);
    EXPECT_EQ(e.GetNumUndoPoints(), 0u);
    // Column 49 is one past the last, and reading it answers 0; writing to row 33 is refused in
    // the same way.
    EXPECT_EQ(e.GetHeight(49, 0), 0.0f);
    EXPECT_EQ(e.SetHeight(0, 33, 5.0f), Res_Error);
    EXPECT_EQ(e.SetHeight(2, 3, 5.0f), Res_Ok);
    EXPECT_EQ(e.GetHeight(2, 3), 5.0f);
    EXPECT_EQ(e.UpdateTerrainVB(), 1.0f);
}

TEST(TerrainBrush, LockedPointsStayButTheUndoPointHoldsTheWholeRectangle)
{
    SEditedMap m;
    m.kInfo.LockSector(0, 0);
    CKyr_TerrainEditor& e = m.kEditor;
    const std::vector<float> kBefore = worldtools::Snapshot(m.Heights());
    // The point lies on column 16, the border of the locked sector. With radius 10 the rectangle
    // spans columns 12 to 20 and rows 4 to 12, so columns 12 to 15 are locked.
    const CMath_Vector3 p(48.0f, 0.0f, 24.0f);
    e.SetTerrainBrushSize(10.0f);
    std::srand(1);
    const std::vector<float> kWant = Reference(kBefore, 49, 33, p, 0, 10.0f, 1.0f, 3.0f,
                                               [](unsigned long x, unsigned long z) { return x == 0 && z == 0; });
    EXPECT_EQ(e.Edit_Modify(p), Res_Ok);
    EXPECT_EQ(worldtools::Snapshot(m.Heights()), kWant);
    for (const auto& k : worldtools::Diff(kBefore, kWant, 49))
        EXPECT_GE(k.first, 16u) << "sector (0, 0) is locked";
    m.At(14, 8) = 9.0f; // inside the stroke's rectangle, in the locked sector
    EXPECT_EQ(e.Undo_Restore(), Res_Ok);
    // The 9 set by hand vanishes only because the undo point also saved the locked points of the
    // rectangle.
    EXPECT_EQ(worldtools::Snapshot(m.Heights()), kBefore);
}

TEST(TerrainBrush, WholeMapSettingsKeepTheSectorsLastColumnAndRow)
{
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    TMatrix<int> s;
    s.Create(3, 2);
    for (unsigned long i = 0; i < 6; ++i)
        *s.GetData(i % 3, i / 3) = 0;
    EXPECT_EQ(e.Edit_SetHeightsToInSelectedSectors(5.0f, &s), Res_Ok);
    EXPECT_EQ(e.GetNumUndoPoints(), 1u) << "an empty selection still saves the map";
    EXPECT_EQ(worldtools::Snapshot(m.Heights()), std::vector<float>(49 * 33, 0.0f));
    *s.GetData(1, 0) = 1;
    TMatrix<int> kLarge; // a selection larger than the map is bounded by the map
    kLarge.Create(9, 9);
    // Only cells outside the 3 x 2 map are selected, so the height 7 must not appear anywhere.
    for (unsigned long i = 0; i < 81; ++i)
        *kLarge.GetData(i % 9, i / 9) = i % 9 >= 3 || i / 9 >= 2 ? 1 : 0;
    EXPECT_EQ(e.Edit_SetHeightsToInSelectedSectors(7.0f, &kLarge), Res_Ok);
    EXPECT_EQ(e.Edit_SetHeightsToInSelectedSectors(5.0f, &s), Res_Ok);
    // Sector (1, 0) sets its 16 x 16 points, columns 16 to 31 and rows 0 to 15. Column 32 and row
    // 16, which it shares with its neighbours, keep their height.
    for (unsigned long z = 0; z < 33; ++z)
        for (unsigned long x = 0; x < 49; ++x)
            ASSERT_EQ(m.At(x, z), x >= 16 && x < 32 && z < 16 ? 5.0f : 0.0f) << x << ", " << z;
    EXPECT_EQ(e.IsSectorModified(1, 0), 1);
    EXPECT_EQ(e.IsSectorModified(0, 0) + e.IsSectorModified(2, 0) + e.IsSectorModified(1, 1), 0);
    // Unlike the call by sectors, this one also sets column 48 and row 32.
    EXPECT_EQ(e.Edit_SetHeightsTo(-1.0f), Res_Ok);
    EXPECT_EQ(worldtools::Snapshot(m.Heights()), std::vector<float>(49 * 33, -1.0f));
    EXPECT_EQ(e.Undo_Restore(), Res_Ok);
    // One undo takes back only the last setting, so the 5 from the call before it returns.
    EXPECT_EQ(m.At(20, 5), 5.0f);
    EXPECT_EQ(m.At(48, 32), 0.0f);
}

TEST(TerrainUndo, HistoryKeeps102PointsAndRedoFollowsTheStrokes)
{
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    e.SetTerrainBrushHeight(0.1f);
    // Each stroke adds an undo point, so 150 strokes push out the 48 oldest.
    for (int i = 0; i < 150; ++i)
        e.Edit_Modify(CMath_Vector3(10.0f + float(i % 40) * 3.0f, 0.0f, 40.0f));
    EXPECT_EQ(e.GetNumUndoPoints(), 102u);
    int iOk = 0;
    // One call more than there are points: the last must fail without adding to the redo list.
    for (int i = 0; i < 103; ++i)
        iOk += e.Undo_Restore() == Res_Ok ? 1 : 0;
    EXPECT_EQ(iOk, 102);
    EXPECT_EQ(e.Undo_Restore(), Res_Error);
    EXPECT_EQ(e.GetNumRedoPoints(), 102u);
    // After Undo_Reset every node taken is free again.
    e.Undo_Reset();
    EXPECT_EQ(e.GetUndoPool().GetNumFree(), 200u) << "103 nodes were in use at most: two blocks of 100";
    EXPECT_EQ(e.Undo_Redo(), Res_Error);

    // Redo restores the stroke and leaves a new undo point; a stroke after
    // an undo drops the redo list.
    SEditedMap k;
    CKyr_TerrainEditor& f = k.kEditor;
    const std::vector<float> kFlat = worldtools::Snapshot(k.Heights());
    f.Edit_Modify(CMath_Vector3(30.0f, 0.0f, 30.0f));
    const std::vector<float> kOne = worldtools::Snapshot(k.Heights());
    f.SetTerrainBrushType(CKyr_TerrainEditor::Brush_Lower);
    // This stroke overlaps the first one, so states restored in the wrong order would show in the
    // snapshots.
    f.Edit_Modify(CMath_Vector3(33.0f, 0.0f, 30.0f));
    const std::vector<float> kTwo = worldtools::Snapshot(k.Heights());
    EXPECT_EQ(f.Undo_Restore(), Res_Ok);
    EXPECT_EQ(worldtools::Snapshot(k.Heights()), kOne);
    EXPECT_EQ(f.Undo_Restore(), Res_Ok);
    EXPECT_EQ(worldtools::Snapshot(k.Heights()), kFlat);
    EXPECT_EQ(f.Undo_Redo(), Res_Ok);
    EXPECT_EQ(worldtools::Snapshot(k.Heights()), kOne);
    EXPECT_EQ(f.GetNumUndoPoints(), 1u);
    EXPECT_EQ(f.GetNumRedoPoints(), 1u);
    EXPECT_EQ(f.Undo_Redo(), Res_Ok);
    EXPECT_EQ(worldtools::Snapshot(k.Heights()), kTwo);
    f.Undo_Restore();
    EXPECT_EQ(f.GetNumRedoPoints(), 1u);
    f.Edit_Modify(CMath_Vector3(90.0f, 0.0f, 30.0f));
    EXPECT_EQ(f.GetNumRedoPoints(), 0u);
    EXPECT_EQ(f.Undo_Redo(), Res_Error);
}

TEST(TerrainUndo, ASecondCreateStartsAFreshHistoryAnd96Graphs)
{
    SEditedMap m;
    CKyr_TerrainEditor& e = m.kEditor;
    e.Edit_Modify(CMath_Vector3(30.0f, 0.0f, 30.0f));
    // Gives one graph an item, so that its loss after the second Create can be seen.
    e.GetLayerGraph(3)->Add();
    EXPECT_EQ(e.GetNumLayerGraphs(), 96u);
    e.Create(nullptr, &m.kMap.kData, nullptr, &m.kMap.kHeights);
    EXPECT_EQ(e.GetNumLayerGraphs(), 96u);
    EXPECT_EQ(e.GetLayerGraph(3)->GetNumItems(), 0u);
    EXPECT_EQ(e.GetNumUndoPoints(), 0u);
    EXPECT_EQ(e.IsSectorModified(0, 0), 0);
    EXPECT_EQ(e.Undo_Restore(), Res_Error);
}
