// The transform gizmo's picking and dragging: the bearing table, the pick
// order, the facing half of the rings, the pan planes, the rotate angles
// and the display centre. The cursor comes through the gizmo's seam, placed
// on the pixel whose ray passes through a chosen world point.
#include <gtest/gtest.h>

#include "plugin_world_vscontroller.h"

#include "core_math_system.h"

#include <cmath>

namespace
{
const float Pi = 3.14159265358979f;
POINT g_kCursor = {0, 0};
POINT TestCursor(HWND) { return g_kCursor; }

// A camera with a large view, so whole pixels land close to any point.
class GizmoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVSController::SetCursorSource(TestCursor);
        kCamera.SetViewport(4000.0f, 4000.0f);
        kCamera.LookAt(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 1.0f));
        kCamera.SetupCamera();
    }
    void TearDown() override { CVSController::SetCursorSource(nullptr); }
    // Puts the cursor on the pixel whose ray passes nearest the point.
    void CursorAt(const CMath_Vector3& p)
    {
        const CMath_Vector3 h = PushInMatrix(p, kCamera.GetCameraMatrix());
        g_kCursor.x = static_cast<LONG>(std::lround((h.x + 1.0f) * 0.5f * kCamera.GetViewportWidth()));
        g_kCursor.y = static_cast<LONG>(std::lround((1.0f - h.y) * 0.5f * kCamera.GetViewportHeight()));
    }
    CMath_Vector3 Ray() const
    {
        return kCamera.GetRaycastDirection(static_cast<float>(g_kCursor.x), static_cast<float>(g_kCursor.y), 0);
    }
    CGraphics_Camera kCamera;
    CVSController kGizmo;
};

CMath_VectorSpace PlacedAt(const CMath_Vector3& p)
{
    CMath_VectorSpace v;
    v.Reset();
    v.kPosition = p;
    return v;
}
} // namespace

TEST(Gizmo, BearingTable)
{
    const struct
    {
        float a, b, fDegrees;
    } kCases[] = {{0, 1, 0},  {1, 0, 90},   {0, -1, 180}, {-1, 0, 270},  {0, 0, 0},
                  {1, 1, 45}, {-1, 1, 315}, {1, -1, 135}, {-1, -1, 225}, {1, std::sqrt(3.0f), 30}};
    for (const auto& c : kCases)
        EXPECT_NEAR(CVSController::_GetAngle(c.a, c.b), c.fDegrees, 1e-3f) << c.a << ", " << c.b;
}

TEST(Gizmo, ConstructedAsAnIdleRotateHandle)
{
    CVSController k;
    EXPECT_EQ(k.GetType(), CVSController::Type_Rotate);
    EXPECT_EQ(k.GetCapturedHandle(), CVSController::None);
    EXPECT_FLOAT_EQ(k.GetMaxControlerDistance(), 900.0f);
    EXPECT_EQ(k.GetWindowHandle(), nullptr);
    const CMath_VectorSpace v = k.GetVSCurrent();
    EXPECT_EQ(v.kPosition.x, 0.0f);
    EXPECT_EQ(v.kRight.x, 1.0f);
    EXPECT_EQ(v.kUp.y, 1.0f);
    EXPECT_EQ(v.kFront.z, 1.0f);
}

TEST(Gizmo, DisplayCentreStaysTwelveUnitsFromTheEye)
{
    const CMath_Vector3 kEye(3.0f, 4.0f, 5.0f);
    for (float d : {0.5f, 12.0f, 100.0f, 5000.0f})
    {
        const CMath_Vector3 p = kEye + Normalize(CMath_Vector3(1.0f, -2.0f, 0.5f)) * d;
        const CMath_Vector3 c = CVSController::DisplayCentre(kEye, p);
        EXPECT_NEAR(Magnitude(c - kEye), 12.0f, 1e-3f) << d;
        EXPECT_NEAR(DotProduct(Normalize(c - kEye), Normalize(p - kEye)), 1.0f, 1e-5f);
    }
}

TEST_F(GizmoTest, EqualDistancesKeepTheEarlierHandleAndANearerOneWins)
{
    kGizmo.SetType(CVSController::Type_Pan);
    kGizmo.SetVSCurrent(PlacedAt(CMath_Vector3(0.0f, 0.0f, 100.0f))); // C = (0, 0, 12)
    const CMath_Vector3 c(0.0f, 0.0f, 12.0f), kUp(0.0f, 1.0f, 0.0f), kDown(0.0f, -1.0f, 0.0f);
    // From inside the centre box (which a ray from within does not enter)
    // straight up: the X and the Z arrow's bottoms (y = -0.05) both lie
    // 0.01 away, the Y arrow's (y = 0) 0.06: the tie keeps X.
    CMath_Vector3 kOffset;
    EXPECT_EQ(kGizmo._GetCurrentSelection(&kCamera, c + CMath_Vector3(0.03f, -0.06f, 0.03f), kUp, &kOffset),
              CVSController::Handle_X);
    EXPECT_NEAR(kOffset.y, -0.05f, 1e-4f);
    EXPECT_EQ(kGizmo._GetCurrentSelection(&kCamera, c + CMath_Vector3(-0.03f, -0.06f, 0.03f), kUp, nullptr),
              CVSController::Handle_Z);
    // From above: the Y arrow's top (1.25) is strictly nearer than the X
    // arrow's (0.05) and the centre box's (0.08), so the later Y wins.
    EXPECT_EQ(kGizmo._GetCurrentSelection(&kCamera, c + CMath_Vector3(0.03f, 5.0f, 0.03f), kDown, &kOffset),
              CVSController::Handle_Y);
    EXPECT_NEAR(kOffset.y, 1.25f, 1e-4f);
    const struct
    {
        float x, z;
        unsigned long dwExpected;
    } kCases[] = {{0.5f, 0.0f, CVSController::Handle_X},
                  {0.0f, 0.5f, CVSController::Handle_Z},
                  {0.85f, 0.85f, CVSController::Handle_XZ},
                  {0.07f, 0.0f, CVSController::Handle_Centre},
                  {3.0f, 3.0f, CVSController::None}};
    for (const auto& k : kCases)
        EXPECT_EQ(kGizmo._GetCurrentSelection(&kCamera, c + CMath_Vector3(k.x, 5.0f, k.z), kDown, nullptr),
                  k.dwExpected)
            << k.x << " " << k.z;
}

TEST_F(GizmoTest, OnlyTheRingHalfFacingTheCameraPicks)
{
    kGizmo.SetType(CVSController::Type_Rotate);
    kGizmo.SetVSCurrent(PlacedAt(CMath_Vector3(0.0f, 0.0f, 50.0f))); // C = (0, 0, 12)
    const CMath_Vector3 c(0.0f, 0.0f, 12.0f), kDown(0.0f, -1.0f, 0.0f);
    // Ring 3 lies in the plane y = 12's... the XZ plane through C; the eye
    // is at -z from C, so the near half has z < 12.
    const struct
    {
        CMath_Vector3 kOffset;
        unsigned long dwExpected;
    } kCases[] = {
        {CMath_Vector3(0.0f, 0.0f, -1.0f), CVSController::Handle_XZ},  // near half, on the ring
        {CMath_Vector3(0.0f, 0.0f, -1.09f), CVSController::Handle_XZ}, // within 0.1
        {CMath_Vector3(0.0f, 0.0f, -1.15f), CVSController::None},      // past the tolerance
        {CMath_Vector3(0.0f, 0.0f, 1.0f), CVSController::None},        // far half
        {CMath_Vector3(0.6f, 0.0f, -0.8f), CVSController::Handle_XZ},
        {CMath_Vector3(0.6f, 0.0f, 0.8f), CVSController::None},
    };
    for (const auto& k : kCases)
    {
        const CMath_Vector3 kFrom = c + k.kOffset + CMath_Vector3(0.0f, 5.0f, 0.0f);
        EXPECT_EQ(kGizmo._GetCurrentSelection(&kCamera, kFrom, kDown, nullptr), k.dwExpected)
            << k.kOffset.x << " " << k.kOffset.z;
    }
}

TEST_F(GizmoTest, XArrowDragChangesOnlyX)
{
    kGizmo.SetType(CVSController::Type_Pan);
    // The eye above the arrow's drag plane (y = 0 through the placement).
    kCamera.LookAt(CMath_Vector3(0.0f, 3.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 12.0f));
    kCamera.SetupCamera();
    const CMath_Vector3 p(0.0f, 0.0f, 12.0f);
    kGizmo.SetVSCurrent(PlacedAt(p));
    const CMath_Vector3 c = CVSController::DisplayCentre(kCamera.GetPosition(), p);
    CursorAt(c + CMath_Vector3(0.6f, 0.0f, 0.0f)); // on the X arrow
    ASSERT_EQ(kGizmo.StartCapture(nullptr, &kCamera, 1), 1);
    EXPECT_EQ(kGizmo.GetCapturedHandle(), CVSController::Handle_X);
    for (const CMath_Vector3& kTo : {CMath_Vector3(2.6f, 0.0f, 0.0f), CMath_Vector3(1.6f, 0.8f, -0.5f)})
    {
        CursorAt(c + kTo); // right, and right, up and nearer
        kGizmo.Update(&kCamera);
        const CMath_VectorSpace v = kGizmo.GetVSCurrent();
        EXPECT_GT(v.kPosition.x, p.x + 0.5f);
        EXPECT_EQ(v.kPosition.y, p.y);
        EXPECT_EQ(v.kPosition.z, p.z);
        EXPECT_EQ(v.kRight.x, 1.0f);
        EXPECT_EQ(v.kUp.y, 1.0f);
    }
    const float x = kGizmo.GetVSCurrent().kPosition.x;
    kGizmo.EndCapture();
    EXPECT_EQ(kGizmo.GetCapturedHandle(), CVSController::None);
    CursorAt(c);
    kGizmo.Update(&kCamera);
    EXPECT_EQ(kGizmo.GetVSCurrent().kPosition.x, x);
}

TEST_F(GizmoTest, SquareDragKeepsThePlacementsDepth)
{
    kGizmo.SetType(CVSController::Type_Pan);
    kCamera.LookAt(CMath_Vector3(0.0f, 10.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 10.0f));
    kCamera.SetupCamera();
    const CMath_Vector3 p(0.0f, 0.0f, 30.0f);
    kGizmo.SetVSCurrent(PlacedAt(p));
    const CMath_Vector3 c = CVSController::DisplayCentre(kCamera.GetPosition(), p);
    CursorAt(c + CMath_Vector3(0.85f, 0.0f, 0.85f)); // the XZ square
    ASSERT_EQ(kGizmo.StartCapture(nullptr, &kCamera, 1), 1);
    ASSERT_EQ(kGizmo.GetCapturedHandle(), CVSController::Handle_XZ);
    CursorAt(c + CMath_Vector3(1.35f, 0.0f, 0.85f));
    kGizmo.Update(&kCamera);
    const CMath_Vector3 q = kGizmo.GetVSCurrent().kPosition;
    EXPECT_NEAR(q.y, p.y, 1e-3f); // stays on the placement's own XZ plane
    EXPECT_GT(q.x, p.x + 0.5f);   // carried out to the placement's depth: more than at C
}

TEST_F(GizmoTest, ARayParallelToTheDragPlaneFollowsMinusOne)
{
    kGizmo.SetType(CVSController::Type_Pan);
    kGizmo.SetVSCurrent(PlacedAt(CMath_Vector3(0.0f, 0.0f, 12.0f)));
    CursorAt(CMath_Vector3(0.6f, 0.0f, 12.0f));
    const CMath_Vector3 kGrabbed = Ray();
    ASSERT_EQ(kGizmo.StartCapture(nullptr, &kCamera, 1), 1);
    // The centre row of pixels: the ray lies in the plane y = 0 (parallel
    // to the X arrow's drag plane), so the distance is -1, at the grab as
    // at the move: the position moves by the two points 1 behind the eye.
    g_kCursor.x = 2000 + 400;
    g_kCursor.y = 2000;
    const CMath_Vector3 d = Ray();
    ASSERT_EQ(d.y, 0.0f);
    ASSERT_EQ(kGrabbed.y, 0.0f);
    kGizmo.Update(&kCamera);
    EXPECT_NEAR(kGizmo.GetVSCurrent().kPosition.x, kGrabbed.x - d.x, 1e-4f);
}

// An arrow grabbed on a placement far beyond the display centre: without a
// cursor move the placement stays; a move drags the coordinate by as much
// as the cursor's ray moved on the arrow's drag plane through the
// placement, so the grabbed point stays under the cursor.
TEST_F(GizmoTest, AnArrowDragFollowsTheCursorOnItsPlaneFromTheFirstMove)
{
    kGizmo.SetType(CVSController::Type_Pan);
    kCamera.LookAt(CMath_Vector3(-15.0f, 10.0f, 25.0f), CMath_Vector3(0.0f, 0.0f, 40.0f));
    kCamera.SetupCamera();
    const CMath_Vector3 p(0.0f, 0.0f, 40.0f), kEye = kCamera.GetPosition();
    const CMath_Vector3 c = CVSController::DisplayCentre(kEye, p);
    const CMath_Vector3 kNormals[3] = {CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1), CMath_Vector3(0, 1, 0)};
    auto PlaneHit = [&](int i) {
        const CMath_Vector3 r = Ray();
        return kEye + r * CMath_System::DistanceToPlane(kEye, r, p, kNormals[i]);
    };
    for (int i = 0; i < 3; ++i)
    {
        kGizmo.SetVSCurrent(PlacedAt(p));
        CMath_Vector3 kAxis(0.0f, 0.0f, 0.0f);
        kAxis.f[i] = 1.0f;
        CursorAt(c + kAxis * 0.6f);
        ASSERT_EQ(kGizmo.StartCapture(nullptr, &kCamera, 1), 1) << i;
        ASSERT_EQ(kGizmo.GetCapturedHandle(), static_cast<unsigned long>(i));
        const CMath_Vector3 kFrom = PlaneHit(i);
        kGizmo.Update(&kCamera);
        EXPECT_NEAR(kGizmo.GetVSCurrent().kPosition.f[i], p.f[i], 1e-3f) << "no move, axis " << i;
        CursorAt(c + kAxis * 0.9f);
        kGizmo.Update(&kCamera);
        const float fMoved = kGizmo.GetVSCurrent().kPosition.f[i] - p.f[i];
        EXPECT_GT(std::fabs(fMoved), 0.5f) << i;
        EXPECT_NEAR(fMoved, PlaneHit(i).f[i] - kFrom.f[i], 1e-3f) << i;
        kGizmo.EndCapture();
    }
}

TEST_F(GizmoTest, RingDragStaysInAFullTurnAndDoesNotDrift)
{
    kGizmo.SetType(CVSController::Type_Rotate);
    kCamera.LookAt(CMath_Vector3(0.0f, 6.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 12.0f));
    kCamera.SetupCamera();
    const CMath_Vector3 p = CVSController::DisplayCentre(kCamera.GetPosition(), CMath_Vector3(0.0f, 0.0f, 12.0f));
    kGizmo.SetVSCurrent(PlacedAt(CMath_Vector3(0.0f, 0.0f, 12.0f)));
    // Grab ring 3 (about Y) at bearing 200 (near half, towards the eye),
    // drag to 170: -30 becomes 330.
    auto Ring = [&](float fDegrees) {
        const float a = fDegrees * Pi / 180.0f;
        return p + CMath_Vector3(std::sin(a), 0.0f, std::cos(a));
    };
    CursorAt(Ring(200.0f));
    ASSERT_EQ(kGizmo.StartCapture(nullptr, &kCamera, 1), 1);
    ASSERT_EQ(kGizmo.GetCapturedHandle(), CVSController::Handle_XZ);
    EXPECT_NEAR(kGizmo.GetStartAngle(), 200.0f, 0.5f);
    CursorAt(Ring(170.0f));
    kGizmo.Update(&kCamera);
    const CMath_Vector3 kRight = kGizmo.GetVSCurrent().kRight;
    const CMath_Vector3 kExpected = PushInMatrix(CMath_Vector3(1.0f, 0.0f, 0.0f), MatrixRotateY(330.0f * Pi / 180.0f));
    EXPECT_NEAR(kRight.x, kExpected.x, 0.02f);
    EXPECT_NEAR(kRight.z, kExpected.z, 0.02f);
    for (int i = 0; i < 100; ++i)
        kGizmo.Update(&kCamera);
    const CMath_Vector3 kAfter = kGizmo.GetVSCurrent().kRight;
    EXPECT_EQ(kAfter.x, kRight.x);
    EXPECT_EQ(kAfter.z, kRight.z);
    EXPECT_NEAR(Magnitude(kAfter), 1.0f, 1e-5f);
    EXPECT_EQ(kGizmo.GetVSCurrent().kPosition.z, 12.0f);
}

TEST_F(GizmoTest, AnInactiveTypeNeitherCapturesNorUpdates)
{
    kGizmo.SetType(0xFFFFFFFF);
    kGizmo.SetVSCurrent(PlacedAt(CMath_Vector3(0.0f, 0.0f, 12.0f)));
    CursorAt(CMath_Vector3(0.6f, 0.0f, 12.0f));
    EXPECT_EQ(kGizmo.StartCapture(nullptr, &kCamera, 1), 0);
    EXPECT_EQ(kGizmo.GetCapturedHandle(), CVSController::None);
    CursorAt(CMath_Vector3(3.0f, 0.0f, 12.0f));
    EXPECT_EQ(kGizmo.Update(&kCamera), Res_Ok);
    EXPECT_EQ(kGizmo.GetVSCurrent().kPosition.x, 0.0f);
    // Used before Create: no texture, nothing drawn, Res_Ok.
    EXPECT_EQ(kGizmo.Render(&kCamera), Res_Ok);
    kGizmo.SetType(CVSController::Type_Pan);
    EXPECT_EQ(kGizmo.Render(&kCamera), Res_Ok);
}
