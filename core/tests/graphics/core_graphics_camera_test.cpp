/*
 * Exercises a camera and its view frustum, mostly with cases small enough to work out by hand. The
 * camera tests change position, viewport or zoom, call SetupCamera to rebuild the matrices, then
 * push known points through the result; picking rays are read without that call. The frustum tests
 * take their planes from a camera that has been set up, or straight from a matrix and an eye
 * position. One helper puts a single point to seven visibility queries, another works out the box
 * answer corner by corner as a reference for random boxes.
 */
#include "core_graphics_camera.h"
#include "core_math_tables.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A tolerance of 0 demands exact equality, as used for the camera's defaults.
void ExpectVec(const CMath_Vector3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// A point's box, sphere, oriented box and point-set answers must agree.
struct Answers
{
    int vertex, sphere, aabb, oobbMatrix, oobbVectors, vertices, classified;
};
Answers Ask(const CGraphics_Frustum& f, const CMath_Vector3& p)
{
    // Must stay well below the distance from a test point to its nearest plane, or the box and
    // sphere would cross that plane and disagree with the bare point. The tightest cases lie 0.05
    // from the near plane at z = -2.9.
    const float e = 0.001f;
    CMath_AABB box(p - CMath_Vector3(e, e, e), p + CMath_Vector3(e, e, e));
    CMath_AABB local(CMath_Vector3(-e, -e, -e), CMath_Vector3(e, e, e));
    CMath_Vector3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    Answers a;
    a.vertex = f.IsVertexVisible(p);
    a.sphere = f.IsSphereVisible(p, e);
    a.aabb = f.IsAABBVisible(box);
    // Same small box given two ways: centred on the origin and moved by a matrix, then placed by
    // an origin and three unit axes.
    a.oobbMatrix = f.IsOOBBVisible(local, MatrixTranslate(p));
    a.oobbVectors = f.IsOOBBVisible(local, &p, &X, &Y, &Z);
    a.vertices = f.AreVerticesVisible(&p, 1);
    f.ClassifyVertices(&p, 1, &a.classified);
    return a;
}

// Eight corners each tested, the plain way.
int BruteAABB(const CGraphics_Frustum& f, const CMath_AABB& box)
{
    // The planes alone would cull a small box around the eye, because it lies before the near
    // plane, so this case is answered first. The bounds are inclusive.
    const CMath_Vector3& e = f.GetEyePosition();
    if (box.kMinimum.x <= e.x && e.x <= box.kMaximum.x && box.kMinimum.y <= e.y && e.y <= box.kMaximum.y &&
        box.kMinimum.z <= e.z && e.z <= box.kMaximum.z)
        return 1;
    for (unsigned long i = 0; i < CGraphics_Frustum::NumPlanes; ++i)
    {
        const CMath_Vector3& n = f.GetPlaneNormal(i);
        float d = f.GetPlaneDistance(i);
        bool bAny = false;
        // For a unit normal the product equals n·v + d, the signed distance, positive inside. The
        // comparison is strict, so corners lying exactly on the plane do not count. One corner
        // inside is enough to pass a plane, hence a box is culled only when a single plane has all
        // eight outside.
        for (unsigned long c = 0; c < 8; ++c)
            bAny |= DotProduct(n, box.GetVertex(c) + n * d) > 0.0f;
        if (!bAny)
            return 0;
    }
    return 1;
}
} // namespace

TEST(GraphicsCameraTest, DefaultsAndSetupCamera)
{
    CGraphics_Camera cam;
    ExpectVec(cam.GetPosition(), 0, 0, -3, 0);
    ExpectVec(cam.GetFront(), 0, 0, 1, 0);
    EXPECT_EQ(cam.Get3D(), 1);
    EXPECT_EQ(cam.GetNearDistance(), 0.1f);
    EXPECT_EQ(cam.GetFarDistance(), 1000.0f);
    EXPECT_EQ(cam.GetFOV(), 1.5707964f);
    EXPECT_EQ(cam.GetWorldMatrix() == MatrixIdentity(), 1);
    EXPECT_EQ(cam.SetupCamera(), Res_Ok);
    // No viewport has been set, so the aspect is still 0, yet the projection comes out as for a
    // square view: both scales are 1 / tan(45°) = 1.
    EXPECT_EQ(cam.GetAspect(), 0.0f);
    CMath_Matrix4x4& P = cam.GetProjectionMatrix();
    EXPECT_NEAR(P.f[0], 1.0f, 1e-6f);
    EXPECT_NEAR(P.f[5], 1.0f, 1e-6f);
    EXPECT_EQ(cam.GetViewMatrix() == MatrixTranslate(0, 0, 3), 1);
    EXPECT_EQ(cam.GetCameraMatrix() == cam.GetViewMatrix() * P, 1);
    // The eye's near-plane point lands at depth 0, the far one at depth 1.
    ExpectVec(PushInMatrix(CMath_Vector3(0, 0, -2.9f), cam.GetCameraMatrix()), 0, 0, 0, 1e-4f);
    ExpectVec(PushInMatrix(CMath_Vector3(0, 0, 997), cam.GetCameraMatrix()), 0, 0, 1, 1e-4f);
}

TEST(GraphicsCameraTest, ViewportDrivesTheProjection)
{
    // storedW is the width after the setter has replaced a zero by 1; m0 and m5 are the expected x
    // and y scales. For 0 x 480 the aspect is 1/480, the height carries the full angle, and x is
    // scaled by 480.
    struct Case { float w, h, storedW, aspect, m0, m5; };
    const Case cases[] = {
        {0, 480, 1, 1.0f / 480, 480, 1},                      // the angle spans the longer side
        {1920, 1080, 1920, 1920.0f / 1080, 1, 1920.0f / 1080}, // 90 degrees horizontal
        {600, 800, 600, 0.75f, 1 / 0.75f, 1},                 // 90 degrees vertical
    };
    for (const Case& c : cases)
    {
        CGraphics_Camera cam;
        EXPECT_EQ(cam.SetViewport(c.w, c.h), Res_Ok);
        EXPECT_EQ(cam.GetViewportWidth(), c.storedW);
        EXPECT_FLOAT_EQ(cam.GetAspect(), c.aspect);
        cam.SetupCamera();
        EXPECT_NEAR(cam.GetProjectionMatrix().f[0], c.m0, 1e-3f * c.m0) << c.w << "x" << c.h;
        EXPECT_NEAR(cam.GetProjectionMatrix().f[5], c.m5, 1e-5f * c.m5) << c.w << "x" << c.h;
    }
    CGraphics_Camera cam;
    cam.SetViewport(NAN, 2);
    // NaN falls back to 1 just as zero does.
    EXPECT_EQ(cam.GetViewportWidth(), 1.0f);

    // Orthographic: zoom 2 on 640 x 480 spans 1280 x 960 units.
    CGraphics_Camera ortho;
    ortho.Set3D(0);
    ortho.SetZoom(2);
    ortho.SetViewport(640, 480);
    ortho.SetupCamera();
    EXPECT_FLOAT_EQ(ortho.GetProjectionMatrix().f[0], 2.0f / 1280);
    EXPECT_FLOAT_EQ(ortho.GetProjectionMatrix().f[5], 2.0f / 960);
    // Half of 1280 x 960 puts this point in the lower right corner. Orthographic depth is linear:
    // z = 0 is 3 ahead of the eye, giving (3 - 0.1) / (1000 - 0.1).
    ExpectVec(PushInMatrix(CMath_Vector3(640, -480, 0), ortho.GetCameraMatrix()), 1, -1, 2.9f / 999.9f, 1e-6f);
}

TEST(GraphicsCameraTest, RaycastAndLookAt)
{
    CGraphics_Camera cam;
    cam.SetViewport(800, 600);
    // The front vector keeps its length of 2 here, which narrows the rays: the corner offset (-1,
    // 0.75) is set against 2, not 1, before normalizing.
    cam.SetFront(CMath_Vector3(0, 0, 2));
    ExpectVec(cam.GetRaycastDirection(400, 300, 0), 0, 0, 1);
    // Upper left pixel: x' = -1, y' = +1; the 90 degrees span the width.
    CMath_Vector3 d = cam.GetRaycastDirection(0, 0, 0);
    CMath_Vector3 e = Normalize(CMath_Vector3(-1, 0.75f, 2));
    ExpectVec(d, e.x, e.y, e.z);
    // With a last argument of 1 the coordinates are taken as -1..1 with y upward, not as pixels.
    ExpectVec(cam.GetRaycastDirection(-1, 1, 1), e.x, e.y, e.z);
    cam.SetViewport(600, 800);
    e = Normalize(CMath_Vector3(0.75f, -1, 2));
    ExpectVec(cam.GetRaycastDirection(1, -1, 1), e.x, e.y, e.z);

    CGraphics_Camera look;
    look.SetupCamera();
    // Held by value for comparison after LookAt, which turns the axes at once but leaves the view
    // matrix alone until SetupCamera runs.
    CMath_Matrix4x4 kOldView = look.GetViewMatrix();
    EXPECT_EQ(look.LookAt(CMath_Vector3(1, 2, 3), CMath_Vector3(11, 2, 3)), Res_Ok);
    ExpectVec(look.GetFront(), 1, 0, 0);
    ExpectVec(look.GetRight(), 0, 0, -1);
    ExpectVec(look.GetUp(), 0, 1, 0);
    EXPECT_EQ(look.GetViewMatrix() == kOldView, 1);
    look.SetupCamera();
    // The target is 10 units from the eye, so it lands on the view axis at z = 10.
    ExpectVec(PushInMatrix(CMath_Vector3(11, 2, 3), look.GetViewMatrix()), 0, 0, 10);
    EXPECT_EQ(look.GetFrustum()->IsVertexVisible(CMath_Vector3(6, 2, 3)), 1);
    EXPECT_EQ(look.GetFrustum()->IsVertexVisible(CMath_Vector3(-4, 2, 3)), 0);
}

TEST(GraphicsFrustumTest, PointsOnBothSidesOfEachPlane)
{
    // Eye at (0, 0, -3) looking along +z; 90 degrees across 800 pixels, so at
    // z = 7 (10 ahead) the volume spans |x| <= 10 and |y| <= 7.5.
    CGraphics_Camera cam;
    cam.SetViewport(800, 600);
    cam.SetupCamera();
    const CGraphics_Frustum& f = *cam.GetFrustum();
    // Plane normals point into the volume: left faces +x, top faces down, far faces back to the
    // eye.
    EXPECT_GT(f.GetPlaneNormal(CGraphics_Frustum::Left).x, 0.0f);
    EXPECT_LT(f.GetPlaneNormal(CGraphics_Frustum::Top).y, 0.0f);
    EXPECT_LT(f.GetPlaneNormal(CGraphics_Frustum::Far).z, 0.0f);

    struct Case { const char* name; CMath_Vector3 p; int visible; };
    const Case cases[] = {
        {"centre", {0, 0, 7}, 1},
        {"left in", {-9.9f, 0, 7}, 1},   {"left out", {-10.1f, 0, 7}, 0},
        {"right in", {9.9f, 0, 7}, 1},   {"right out", {10.1f, 0, 7}, 0},
        {"bottom in", {0, -7.4f, 7}, 1}, {"bottom out", {0, -7.6f, 7}, 0},
        {"top in", {0, 7.4f, 7}, 1},     {"top out", {0, 7.6f, 7}, 0},
        {"near in", {0, 0, -2.85f}, 1},  {"near out", {0, 0, -2.95f}, 0},
        {"far in", {0, 0, 995}, 1},      {"far out", {0, 0, 999}, 0},
        {"far beyond", {0, 0, 1997}, 0}, {"behind", {0, 0, -10}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Answers a = Ask(f, c.p);
        EXPECT_EQ(a.vertex, c.visible);
        EXPECT_EQ(a.sphere, c.visible);
        EXPECT_EQ(a.aabb, c.visible);
        EXPECT_EQ(a.oobbMatrix, c.visible);
        EXPECT_EQ(a.oobbVectors, c.visible);
        EXPECT_EQ(a.vertices, c.visible);
        EXPECT_EQ(a.classified, c.visible);
    }
}

TEST(GraphicsFrustumTest, BoundariesAndShortcuts)
{
    // The identity as combined matrix: x and y in -1..1, z in 0..1.
    CGraphics_Frustum f;
    CMath_Matrix4x4 I = MatrixIdentity();
    CMath_Vector3 eye(0, 0, -5);
    EXPECT_EQ(f.CreateFromMatrix(&I, &eye), 1);

    // A sphere outside the left plane by exactly its radius touches it.
    EXPECT_EQ(f.IsSphereVisible(CMath_Vector3(-3, 0, 0.5f), 2.0f), 1);
    EXPECT_EQ(f.IsSphereVisible(CMath_Vector3(-3, 0, 0.5f), 1.999f), 0);
    // On a plane: a point is inside, a box touching it from outside is not.
    EXPECT_EQ(f.IsVertexVisible(CMath_Vector3(-1, 0, 0.5f)), 1);
    CMath_AABB touching(CMath_Vector3(-3, 0, 0.25f), CMath_Vector3(-1, 0.5f, 0.75f));
    EXPECT_EQ(f.IsAABBVisible(touching), 0);
    // A box around the eye is visible even wholly behind the near plane.
    CMath_AABB around(CMath_Vector3(-1, -1, -6), CMath_Vector3(1, 1, -4));
    EXPECT_EQ(f.IsAABBVisible(around), 1);
    // The oriented test looks at the planes only, and this box ends at z = -4, before the near
    // plane at z = 0.
    EXPECT_EQ(f.IsOOBBVisible(around, MatrixIdentity()), 0);

    // A long box turned half round about y reaches into the volume or not.
    CMath_AABB rod(CMath_Vector3(0, -0.1f, -0.1f), CMath_Vector3(2, 0.1f, 0.1f));
    // The left factor applies first: the turn takes x from 0..2 to -2..0, and the shift then gives
    // -3.5..-1.5, wholly left of x = -1. Unturned, the rod covers -1.5..0.5 and reaches in.
    CMath_Matrix4x4 out = MatrixRotateY(3.14159265f) * MatrixTranslate(-1.5f, 0, 0.5f);
    EXPECT_EQ(f.IsOOBBVisible(rod, MatrixTranslate(-1.5f, 0, 0.5f)), 1);
    EXPECT_EQ(f.IsOOBBVisible(rod, out), 0);

    int results[2] = {7, 7};
    // An empty set is not visible, while classifying it succeeds and writes nothing, so the 7
    // survives.
    EXPECT_EQ(f.AreVerticesVisible(&eye, 0), 0);
    EXPECT_EQ(f.ClassifyVertices(&eye, 0, results), 1);
    EXPECT_EQ(results[0], 7);
    const CMath_Vector3 two[2] = {CMath_Vector3(5, 0, 0.5f), CMath_Vector3(-5, 0, 0.5f)};
    EXPECT_EQ(f.AreVerticesVisible(two, 2), 1); // each plane has a point inside
    // The return value does not report visibility: it is 1 although both points are classified as
    // outside.
    EXPECT_EQ(f.ClassifyVertices(two, 2, results), 1);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);

    // Point sets use the whole plane, not its normal alone: with the volume
    // moved to z in 10..11, points at z = 5 lie before the near plane.
    CMath_Matrix4x4 moved = MatrixTranslate(0, 0, -10);
    f.CreateFromMatrix(&moved, &eye);
    const CMath_Vector3 before[2] = {CMath_Vector3(0, 0, 5), CMath_Vector3(0.5f, 0, 5)};
    EXPECT_EQ(f.AreVerticesVisible(before, 2), 0);
    const CMath_Vector3 inside[2] = {CMath_Vector3(0, 0, 5), CMath_Vector3(0.5f, 0, 10.5f)};
    EXPECT_EQ(f.AreVerticesVisible(inside, 2), 1);
}

TEST(GraphicsFrustumTest, BoxTestMatchesEightCornerTest)
{
    unsigned long seed = 1;
    // Each draw uses a new seed. The order of draws within one call's arguments is up to the
    // compiler, so a failing k and b pair is only sure to recur with the same build.
    auto R = [&seed](float lo, float hi) { return lo + (hi - lo) * Math_GetSeedRand(seed++ * 7919u); };
    int nVisible = 0, nCulled = 0;
    for (int k = 0; k < 20; ++k)
    {
        CGraphics_Camera cam;
        cam.SetViewport(R(100, 1000), R(100, 1000));
        // A short far distance lets boxes scattered over -60..60 fall beyond the far plane too.
        cam.SetFarDistance(R(20, 60));
        cam.LookAt(CMath_Vector3(R(-10, 10), R(-10, 10), R(-10, 10)), CMath_Vector3(R(-10, 10), R(-10, 10), R(-10, 10)));
        cam.SetupCamera();
        const CGraphics_Frustum& f = *cam.GetFrustum();
        for (int b = 0; b < 200; ++b)
        {
            CMath_Vector3 c(R(-60, 60), R(-60, 60), R(-60, 60)), h(R(0, 8), R(0, 8), R(0, 8));
            CMath_AABB box(c - h, c + h);
            int expect = BruteAABB(f, box);
            ASSERT_EQ(f.IsAABBVisible(box), expect) << k << " " << b;
            if (!expect) // the oriented test has no eye-inside shortcut
            {
                ASSERT_EQ(f.IsOOBBVisible(box, MatrixIdentity()), 0);
            }
            (expect ? nVisible : nCulled)++;
        }
    }
    // Guards against a hollow pass: of the 4000 boxes, both outcomes must occur often enough to
    // mean something.
    EXPECT_GT(nVisible, 100);
    EXPECT_GT(nCulled, 100);
}
