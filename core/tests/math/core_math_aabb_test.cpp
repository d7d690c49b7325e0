/*
 * Exercises the axis-aligned box, the position-and-axes frame and the static geometry queries of
 * CMath_System, comparing each result with values worked out by hand. Most tests build a small
 * shape, call one operation and compare the parts through ExpectVec, with tolerance 0 where the
 * numbers are exact in float. Larger groups run from tables of named cases, so a failure tells
 * which row broke. The frame is also written to a file, read back as text and loaded again, which
 * pins both the file layout and the loader. No test leaves state for another.
 */
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_system.h"
#include "core_math_vectorspace.h"

#include "core_math_testlib.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{
using mathtest::ExpectVec;
// Compares bit-for-bit equal values. The == of CMath_Vector3 lets components differ by a little
// under 0.001, so results that must be exact go through this instead.
bool Same(const CMath_Vector3& a, const CMath_Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
} // namespace

TEST(MathAABBTest, CornersAndInclusion)
{
    // Each axis has its own extent, so a corner with two axes swapped cannot pass.
    CMath_AABB box(CMath_Vector3(-1, -2, -3), CMath_Vector3(1, 2, 3));
    // The four corners at minimum y come first, then the four at maximum y in the same order
    // around. Corner i + 4 therefore lies directly above corner i.
    const float expect[8][3] = {{-1, -2, -3}, {1, -2, -3}, {1, -2, 3}, {-1, -2, 3},
                                {-1, 2, -3},  {1, 2, -3},  {1, 2, 3},  {-1, 2, 3}};
    for (unsigned long i = 0; i < 8; ++i)
        ExpectVec(box.GetVertex(i), expect[i][0], expect[i][1], expect[i][2], 0);
    // An index past 7 gives the zero vector, however large it is.
    ExpectVec(box.GetVertex(8), 0, 0, 0, 0);
    ExpectVec(box.GetVertex(0xFFFFFFFFul), 0, 0, 0, 0);

    // Starts as a single point at the maximum corner (1, 2, 3), so including the corners has to
    // pull the minimum out to (-1, -2, -3) while the maximum stays.
    CMath_AABB grown(box.GetVertex(6), box.GetVertex(6));
    for (unsigned long i = 0; i < 8; ++i)
        grown.IncludeVector(box.GetVertex(i));
    EXPECT_TRUE(Same(grown.kMinimum, box.kMinimum) && Same(grown.kMaximum, box.kMaximum));
    // The origin lies inside the box, so including it must change neither bound.
    grown.IncludeVector(CMath_Vector3(0, 0, 0));
    EXPECT_TRUE(Same(grown.kMinimum, box.kMinimum) && Same(grown.kMaximum, box.kMaximum));

    CMath_AABB a(CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1));
    // Each bound is merged by axis: only x = -5 and z = 7 lie outside a, giving minimum (-5, 0, 0)
    // and maximum (1, 1, 7).
    a.IncludeAABB(CMath_AABB(CMath_Vector3(-5, 0.5f, 0), CMath_Vector3(0, 0.5f, 7)));
    ExpectVec(a.kMinimum, -5, 0, 0, 0);
    ExpectVec(a.kMaximum, 1, 1, 7, 0);
}

TEST(MathAABBTest, IncludeOrientedBox)
{
    CMath_AABB local(CMath_Vector3(-1, -1, -1), CMath_Vector3(1, 2, 3));
    CMath_AABB moved(CMath_Vector3(10, 10, 10), CMath_Vector3(10, 10, 10));
    // The arguments after the box are its position and its right, up and front axes. Local x from
    // -1 to 1 shifts by 5 to 4 to 6, and the point at 10 that was already there keeps the maximum
    // at 10.
    moved.IncludeOOBB(local, CMath_Vector3(5, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0),
                      CMath_Vector3(0, 0, 1));
    ExpectVec(moved.kMinimum, 4, -1, -1, 0);
    ExpectVec(moved.kMaximum, 10, 10, 10, 0);

    // A quarter turn about y with the x axis scaled by 2.
    CMath_AABB turned(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 0));
    // Local x runs along -2z, so x from -1 to 1 covers z from 2 down to -2. Local z runs along
    // world x and covers -1 to 3, while y keeps its -1 to 2.
    turned.IncludeOOBB(local, CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, -2), CMath_Vector3(0, 1, 0),
                       CMath_Vector3(1, 0, 0));
    ExpectVec(turned.kMinimum, -1, -1, -2, 0);
    ExpectVec(turned.kMaximum, 3, 2, 2, 0);
}

TEST(MathVectorSpaceTest, FrameOperations)
{
    CMath_VectorSpace vs;
    vs.Reset();
    // The model matrix holds the axes alone: a frame moved to x = 5 still gives the identity, so
    // code that uses the matrix has to add kPosition itself.
    vs.kPosition = CMath_Vector3(5, 0, 0);
    EXPECT_EQ(vs.GetModelMatrix() == MatrixIdentity(), 1);

    // A turned, moved frame: local and global positions invert each other.
    CMath_Matrix4x4 R = MatrixRotateY(0.6f) * MatrixRotateX(-0.3f);
    CMath_VectorSpace f(R, CMath_Vector3(1, 2, 3));
    // The rows of the matrix become the axes: elements 0 to 2 are right and elements 8 to 10 are
    // front.
    ExpectVec(f.kRight, R.f[0], R.f[1], R.f[2], 0);
    ExpectVec(f.kFront, R.f[8], R.f[9], R.f[10], 0);
    CMath_Vector3 v(0.5f, -4, 2);
    CMath_Vector3 g = f.GetGlobalPosition(v);
    ExpectVec(f.GetLocalPosition(g), v.x, v.y, v.z, 1e-5f);
    CMath_Vector3 viaMatrix = PushInMatrix(v, f.GetModelMatrix()) + f.kPosition;
    ExpectVec(viaMatrix, g.x, g.y, g.z, 1e-5f);
    // The offset is the global position before kPosition is added, which suits directions and
    // differences between points.
    CMath_Vector3 o = f.GetOffsetPosition(v);
    ExpectVec(o + f.kPosition, g.x, g.y, g.z, 1e-6f);

    // Axes are transformed as points: a translation moves them too.
    CMath_VectorSpace t(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1), CMath_Vector3(0, 0, 0));
    CMath_VectorSpace moved = t * MatrixTranslate(0, 0, 2);
    // Right (1, 0, 0) becomes (1, 0, 2), so after a product with a translation the axes are no
    // longer of unit length.
    ExpectVec(moved.kPosition, 0, 0, 2, 0);
    ExpectVec(moved.kRight, 1, 0, 2, 0);
    EXPECT_EQ(t *= MatrixScale(3.0f), 1);
    ExpectVec(t.kUp, 0, 3, 0, 0);
    // Scaling by 3 left up at (0, 3, 0); Normalize brings it back to length 1.
    EXPECT_EQ(t.Normalize(), Res_Ok);
    ExpectVec(t.kUp, 0, 1, 0, 0);
    t.kPosition = CMath_Vector3(7, 7, 7);
    t.kUp = CMath_Vector3(0, 9, 0);
    // The two resets are independent: this one restores the axes and leaves the position at 7, the
    // next one clears the position.
    t.ResetOrientation();
    ExpectVec(t.kUp, 0, 1, 0, 0);
    ExpectVec(t.kPosition, 7, 7, 7, 0);
    t.ResetPosition();
    ExpectVec(t.kPosition, 0, 0, 0, 0);
}

TEST(MathSystemTest, RayQueries)
{
    typedef CMath_System S;
    // Planes: parallel gives -1, behind gives a negative parameter.
    EXPECT_EQ(S::DistanceToPlane({0, 0, 0}, {1, 0, 0}, {0, 0, 5}, {0, 0, 1}), -1.0f);
    // The result counts lengths of the direction vector: 5 units at a direction of length 2 give
    // 2.5. It is a distance only for a unit direction.
    EXPECT_EQ(S::DistanceToPlane({0, 0, 0}, {0, 0, 2}, {0, 0, 5}, {0, 0, 1}), 2.5f);
    // The sign tells where the plane lies along the ray and not which way its normal faces; here
    // the numerator is 3 and the denominator -1.
    EXPECT_EQ(S::DistanceToPlane({0, 0, 0}, {0, 0, 1}, {0, 0, -3}, {0, 0, -1}), -3.0f);

    CMath_AABB box(CMath_Vector3(-1, -1, -1), CMath_Vector3(1, 1, 1));
    struct Case { const char* name; CMath_Vector3 o, d; float t; CMath_Vector3 n; };
    // In the diagonal case the ray meets the z slab at 0.8 and the x slab at 2, and the later
    // entry decides, at z = -0.7. The corner case passes 0.005 outside two faces and still counts
    // as a hit.
    const Case cases[] = {
        {"top z", {0, 0, 5}, {0, 0, -1}, 4, {0, 0, 1}},
        {"bottom z", {0.5f, 0.5f, -3}, {0, 0, 1}, 2, {0, 0, -1}},
        {"top x", {4, 0, 0}, {-1, 0, 0}, 3, {1, 0, 0}},
        {"bottom x", {-4, 0.2f, 0}, {1, 0, 0}, 3, {-1, 0, 0}},
        {"top y", {0, 6, 0}, {0, -2, 0}, 2.5f, {0, 1, 0}},
        {"bottom y", {0, -2, 0}, {0, 1, 0}, 1, {0, -1, 0}},
        {"diagonal enters through x", {-3, 0, -1.2f}, {1, 0, 0.25f}, 2, {-1, 0, 0}},
        {"grazes a corner", {1.005f, 1.005f, 5}, {0, 0, -1}, 4, {0, 0, 1}},
        {"misses beside", {3, 0, 5}, {0, 0, -1}, -1, {0, 0, 1}},
        {"points away", {0, 0, 5}, {0, 0, 1}, -1, {9, 9, 9}},
        {"starts inside", {0, 0, 0}, {0, 0, 1}, -1, {9, 9, 9}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The nines are a marker: rows that expect them prove the normal was not written. The row
        // that misses beside the box does write one, so the normal means something only when the
        // distance is not negative.
        CMath_Vector3 n(9, 9, 9);
        EXPECT_FLOAT_EQ(S::DistanceToAABB(c.o, c.d, box, &n), c.t);
        ExpectVec(n, c.n.x, c.n.y, c.n.z, 0);
        // The normal is optional, and leaving it out must not change the distance.
        EXPECT_FLOAT_EQ(S::DistanceToAABB(c.o, c.d, box, nullptr), c.t);
    }

    // Triangle in the z = 0 plane with its normal (A - B) x (C - B) along +z.
    CMath_Vector3 A(0, 0, 0), B(0, 1, 0), C(1, 0, 0);
    // A - B is (0, -1, 0) and C - B is (1, -1, 0). The corner order fixes the front side, which
    // the next checks rely on.
    ExpectVec(CrossProduct(A - B, C - B), 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(S::DistanceToTriangle({0.2f, 0.2f, 3}, {0, 0, -1}, A, B, C), 3.0f);
    EXPECT_EQ(S::DistanceToTriangle({0.2f, 0.2f, -3}, {0, 0, 1}, A, B, C), -1.0f); // back face
    EXPECT_EQ(S::DistanceToTriangle({0.9f, 0.9f, 3}, {0, 0, -1}, A, B, C), -1.0f); // outside
    // Repeating a corner makes the cross product zero, and the query reports a miss.
    EXPECT_EQ(S::DistanceToTriangle({0.2f, 0.2f, 3}, {0, 0, -1}, A, B, B), -1.0f); // no area

    // Sphere: entry distance; from inside the result is negative.
    EXPECT_FLOAT_EQ(S::DistanceToSphere({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1), 4.0f);
    // The centre is 3 away from the ray's line and the radius is 1, so there is no crossing.
    EXPECT_EQ(S::DistanceToSphere({0, 0, 0}, {1, 0, 0}, {5, 3, 0}, 1), -1.0f);
    // From the centre the sphere is crossed at -1 and +1. The entry lies behind the start, so a
    // caller cannot read a negative result as being outside.
    EXPECT_LT(S::DistanceToSphere({5, 0, 0}, {1, 0, 0}, {5, 0, 0}, 1), 0.0f);
}

TEST(MathSystemTest, ProximityQueries)
{
    typedef CMath_System S;
    CMath_Vector3 A(0, 0, 0), B(0, 2, 0), C(2, 0, 0), N(0, 0, 1);
    // The edge test allows 0.001 outside; the tolerance adds a distance.
    EXPECT_EQ(S::Triangle_IsVectorIn(A, B, C, {0.5f, -0.0005f, 0}, N, 0), 1);
    // The point is 0.01 beyond the edge y = 0, more than the built-in 0.001, until the next check
    // widens the margin by 0.02.
    EXPECT_EQ(S::Triangle_IsVectorIn(A, B, C, {0.5f, -0.01f, 0}, N, 0), 0);
    EXPECT_EQ(S::Triangle_IsVectorIn(A, B, C, {0.5f, -0.01f, 0}, N, 0.02f), 1);
    EXPECT_EQ(S::Triangle_IsVectorIn(A, B, C, {0.5f, 0.5f, 0}, N, 0), 1);

    // Beyond both edges that meet at C, the result is the corner itself.
    ExpectVec(S::Triangle_ClosestPoint(A, B, C, {3, -1, 0}), 2, 0, 0);
    // The nearest edge is the slanted one from B to C, and the height of 5 above the plane drops
    // out.
    ExpectVec(S::Triangle_ClosestPoint(A, B, C, {2, 2, 5}), 1, 1, 0);
    // The interior is not considered: a point inside snaps to the nearest edge.
    ExpectVec(S::Triangle_ClosestPoint(A, B, C, {0.3f, 0.5f, 0}), 0, 0.5f, 0);

    // The first two arguments are the segment's ends and the third is the point, here six segment
    // lengths beyond the start. The result is held to the far end and must equal it exactly, with
    // no rounding from interpolation.
    CMath_Vector3 beyond = S::Line_ClosestPoint({1, 1, 1}, {1.3f, 2.7f, -0.4f}, {2.8f, 11.2f, -7.4f});
    EXPECT_TRUE(Same(beyond, CMath_Vector3(1.3f, 2.7f, -0.4f)));
    // A point behind the start gives the start.
    EXPECT_TRUE(Same(S::Line_ClosestPoint({1, 1, 1}, {2, 1, 1}, {-5, 3, 0}), CMath_Vector3(1, 1, 1)));
    ExpectVec(S::Line_ClosestPoint({0, 0, 0}, {4, 0, 0}, {1, 3, 0}), 1, 0, 0);

    // The two lines pass 2 apart in z and never meet; the result is the point on the first line
    // closest to the second.
    ExpectVec(S::Line_IntersectRays({0, 0, 0}, {1, 0, 0}, {3, -1, 2}, {0, 1, 0}), 3, 0, 0);
    CMath_Vector3 parallel = S::Line_IntersectRays({1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0});
    // Parallel lines have no single crossing, so the only demand is that no component becomes
    // infinite or NaN.
    EXPECT_TRUE(std::isfinite(parallel.x) && std::isfinite(parallel.y) && std::isfinite(parallel.z));

    // The larger root is returned: the roots are 1 and 2 here, and -2 and 2 in the next check.
    EXPECT_EQ(S::SolveQuadricEquation(1, -3, 2), 2.0f);
    EXPECT_EQ(S::SolveQuadricEquation(2, 0, -8), 2.0f);
}

TEST(MathSystemTest, ShapeMeasures)
{
    typedef CMath_System S;
    const double pi = 3.14159265358979;
    struct Case { const char* name; float got; double expect; };
    // The half circle's perimeter is the arc alone, without the diameter. A section of radius 2
    // and angle 0.5 radians has arc 1 and perimeter 2 + 2 + 1 = 5. The cone with radius 3 and
    // height 4 has slant 5, hence 3 x (3 + 5). Equal half axes turn the elliptic cylinder into a
    // round one, whose surface is known exactly.
    const Case cases[] = {
        {"circle area", S::Circle_Area(2), pi * 4},
        {"circle perimeter", S::Circle_Perimeter(2), 4 * pi},
        {"half circle area", S::HalfCircle_Area(2), pi * 2},
        {"half circle perimeter", S::HalfCircle_Perimeter(2), 2 * pi},
        {"half circle polar moment", S::HalfCircle_PolarMomentOfInertia(2), pi * 4},
        {"half circle gyration", S::HalfCircle_GyrationAboutZAxis(2), std::sqrt(0.5) * 2},
        {"half circle centroid moment", S::HalfCircle_PolarMomentOfInertiaAboutZcAxis(2), (pi / 4 - 8 / (9 * pi)) * 16},
        {"half circle centroid gyration", S::HalfCircle_RadiusOfGyrationAboutZcAxis(2), 0.5655736 * 2},
        {"section area", S::CircularSection_Area(2, 0.5f), 1},
        {"section perimeter", S::CircularSection_Perimeter(2, 0.5f), 5},
        {"section arc", S::CircularSection_Arc(2, 0.5f), 1},
        {"sphere surface", S::Sphere_SurfaceArea(2), 16 * pi},
        {"sphere volume", S::Sphere_Volume(2), 32 * pi / 3},
        {"sphere mass", S::Sphere_Mass(2, 3), 32 * pi},
        {"cylinder surface", S::Cylinder_SurfaceArea(2, 3), 2 * pi * 2 * 5},
        {"cylinder volume", S::Cylinder_Volume(2, 3), pi * 12},
        {"cylinder mass", S::Cylinder_Mass(2, 3, 0.5f), pi * 6},
        {"block surface", S::Block_SurfaceArea(2, 3, 4), 52},
        {"block volume", S::Block_Volume(2, 3, 4), 24},
        {"block mass", S::Block_Mass(2, 3, 4, 2), 48},
        {"cone surface", S::Cone_SurfaceArea(3, 4), pi * 3 * 8},
        {"cone volume", S::Cone_Volume(3, 4), pi * 12},
        {"cone mass", S::Cone_Mass(3, 4, 2), pi * 24},
        {"elliptic cylinder surface", S::EllipticalCylinder_SurfaceArea(1, 1, 2), 2 * pi * 2 + 2 * pi},
        {"elliptic cylinder volume", S::EllipticalCylinder_Volume(1, 2, 3), pi * 6},
        {"elliptic cylinder mass", S::EllipticalCylinder_Mass(1, 2, 3, 2), pi * 12},
    };
    // The margin grows with the expected value, since float error does too: about 0.001 for 32 pi.
    for (const Case& c : cases)
        EXPECT_NEAR(c.got, c.expect, 1e-5 * (1 + std::fabs(c.expect))) << c.name;
}

TEST(MathVectorSpaceTest, StoredForm)
{
    CTestFiles files;
    std::wstring path = files.Path(L"vs.txt");
    // The constructor takes right, up, front and then position, while the file stores the position
    // first. Twelve different numbers expose any mix-up, and all of them survive six decimals
    // unchanged.
    CMath_VectorSpace vs(CMath_Vector3(4, 5, 6), CMath_Vector3(7, 8, 9), CMath_Vector3(10, 11, 12.5f),
                         CMath_Vector3(1, 2, -3));
    {
        // The saver is closed inside this scope, before the parser opens the same file.
        CFile_Saver s;
        ASSERT_EQ(s.Save(path.c_str(), 0), Res_Ok);
        // Save writes only the braces and the data, so the heading comes from the caller.
        s.Write(0, L"addvs:");
        EXPECT_EQ(vs.Save(&s), Res_Ok);
        s.Close();
    }
    CFile_Parser p;
    ASSERT_EQ(p.Load(path.c_str(), 0), Res_Ok);
    wchar_t szLine[Parser_LineSize];
    std::wstring text;
    // Joins the lines with bars and skips empty ones, so the layout is compared in one string,
    // tabs included.
    while (p.GetLine(szLine, Parser_LineSize))
        if (szLine[0])
            text += std::wstring(szLine) + L"|";
    EXPECT_EQ(text, L"addvs:|\t{|\tdata: 1.000000 2.000000 -3.000000 4.000000 5.000000 6.000000 7.000000 8.000000 "
                    L"9.000000 10.000000 11.000000 12.500000|\t}|");
    p.Reset();
    // After the rewind this consumes the heading, leaving the parser where Load expects the block.
    p.GetBlockLine(szLine);
    CMath_VectorSpace back;
    back.Reset();
    EXPECT_EQ(back.Load(&p), Res_Ok);
    EXPECT_EQ(0, memcmp(&back, &vs, sizeof(vs)));

    // Single vectors; a later line wins; unnamed vectors keep their values.
    struct Case { const wchar_t* lines[3]; CMath_Vector3 position, up, front; };
    // A null ends a short list. In the second row the data line sets up to 3 3 3 and the later
    // line replaces it. In the third, a lone 5 gives (5, 0, 0), and neither the longer name nor
    // the line without a colon changes anything.
    const Case cases[] = {
        {{L"position: 1 2 3", nullptr}, {1, 2, 3}, {0, 1, 0}, {0, 0, 1}},
        {{L"data: 1 1 1 2 2 2 3 3 3 4 4 4", L"up: 9 8 7", nullptr}, {1, 1, 1}, {9, 8, 7}, {4, 4, 4}},
        {{L"position: 5", L"upward: 1 1 1", L"junk"}, {5, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        CFile_Parser q;
        q.StartBlock();
        // Passing the text as an argument keeps it from being read as a format string.
        for (const wchar_t* lpLine : c.lines)
            if (lpLine)
                q.Write(L"%s", lpLine);
        q.EndBlock();
        // Writing leaves the parser at the end, so it is rewound before loading.
        q.Reset();
        CMath_VectorSpace f;
        f.Reset();
        f.Load(&q);
        ExpectVec(f.kPosition, c.position.x, c.position.y, c.position.z, 0);
        ExpectVec(f.kUp, c.up.x, c.up.y, c.up.z, 0);
        ExpectVec(f.kFront, c.front.x, c.front.y, c.front.z, 0);
    }
}
