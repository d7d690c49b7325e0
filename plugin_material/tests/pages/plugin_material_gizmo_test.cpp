// The vector-space gizmo against a known camera: its control points, the
// picking radius and tie order, drags along an axis and on a plane, and the
// handles and texts it draws (read back from the back buffer).
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "kyr_test_pluginhost.h"
#include "plugin_material_gizmo.h"
#include "plugin_material_test_support.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_math_system.h"
#include "core_test_graphics.h"

namespace
{
POINT g_kCursor = {0, 0};
POINT TestCursor(HWND) { return g_kCursor; }

class Gizmo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CVSController::SetCursorSource(TestCursor);
        lpHost.reset(new CTestPluginHost(800, 600));
        gs = &lpHost->kGraphics;
        ASSERT_TRUE(gs->GetDevice());
        kCamera.SetViewport(gs->GetViewWidth(), gs->GetViewHeight());
        kCamera.LookAt(CMath_Vector3(6.0f, 5.0f, -20.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
        kCamera.SetupCamera();
        k.reset(new CVSController);
        k->Create(gs);
        k->SetWindowHandle(lpHost->lp3DPage->GetHwnd());
    }
    void TearDown() override
    {
        k.reset();
        lpHost.reset();
        CVSController::SetCursorSource(nullptr);
    }
    CMath_Vector3 Screen(const CMath_Vector3& p)
    {
        const CMath_Vector3 h = PushInMatrix(p, kCamera.GetCameraMatrix());
        D3DXVECTOR3 s;
        gs->HomoToScreen(s, h.x, h.y, h.z);
        return CMath_Vector3(s.x, s.y, 0.0f);
    }
    void CursorAt(float x, float y)
    {
        g_kCursor.x = static_cast<LONG>(std::lround(x));
        g_kCursor.y = static_cast<LONG>(std::lround(y));
    }
    // A screen point part-way along the segment from the origin to point i,
    // moved d pixels off it at a right angle.
    void CursorBeside(unsigned long i, float t, float d)
    {
        const CMath_Vector3 o = k->ScreenPoints[0], e = k->ScreenPoints[i];
        CMath_Vector3 n(-(e.y - o.y), e.x - o.x, 0.0f);
        n = n * (1.0f / Magnitude(n));
        const CMath_Vector3 p = o + (e - o) * t + n * d;
        CursorAt(p.x, p.y);
    }
    std::unique_ptr<CTestPluginHost> lpHost;
    CGraphics_System* gs = nullptr;
    CGraphics_Camera kCamera;
    std::unique_ptr<CVSController> k;
    std::vector<unsigned long> kPixels;
    int iWidth = 0;
};

TEST_F(Gizmo, MembersAtConstruction)
{
    CVSController c;
    EXPECT_FLOAT_EQ(900.0f, c.GetMaxControlerDistance());
    const float kSizes[5] = {0.05f, 0.5f, 0.8f, 0.1f, 0.01f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(kSizes[i], c.fSizes[i]);
    EXPECT_EQ(static_cast<unsigned long>(CVSController::None), c.dwSelection);
    EXPECT_EQ(0, c.bGrabbed);
    EXPECT_EQ(CMath_Vector3(0, 0, 0), c.vGrabOffset);
    EXPECT_EQ(nullptr, c.GetWindowHandle());
    EXPECT_TRUE(k->hWhite.IsValid());
    EXPECT_TRUE(k->hFont.IsValid());
}

// The anchor lies 10 units from the camera on the way to the position (so
// both land on one pixel); the axis ends lie 1 unit (0.1 x 10) along the
// space's axes, the plane handles half-way between two ends.
TEST_F(Gizmo, ControlPointsFollowTheSpace)
{
    CMath_VectorSpace v = k->GetVSCurrent();
    v.kPosition = CMath_Vector3(1.0f, 2.0f, 3.0f);
    k->SetVSCurrent(v);
    ASSERT_EQ(Res_Ok, k->_GetControlPoints(&kCamera));
    const CMath_Vector3 a = k->WorldPoints[0];
    EXPECT_NEAR(10.0f, Magnitude(a - kCamera.GetPosition()), 1e-3f);
    const CMath_Vector3 kPos = Screen(v.kPosition);
    EXPECT_NEAR(std::floor(kPos.x), k->ScreenPoints[0].x, 1.0f);
    EXPECT_NEAR(std::floor(kPos.y), k->ScreenPoints[0].y, 1.0f);
    const CMath_Vector3 kEnds[3] = {a + v.kRight, a + v.kUp, a + v.kFront};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(0.0f, Magnitude(k->WorldPoints[i + 1] - kEnds[i]), 1e-4f) << i;
    EXPECT_NEAR(0.0f, Magnitude(k->WorldPoints[4] - (kEnds[0] + kEnds[1]) * 0.5f), 1e-4f);
    EXPECT_NEAR(0.0f, Magnitude(k->WorldPoints[5] - (kEnds[1] + kEnds[2]) * 0.5f), 1e-4f);
    EXPECT_NEAR(0.0f, Magnitude(k->WorldPoints[6] - (kEnds[0] + kEnds[2]) * 0.5f), 1e-4f);
    for (int i = 0; i < 7; ++i)
    {
        const CMath_Vector3 p = Screen(k->WorldPoints[i]);
        EXPECT_EQ(std::floor(p.x), k->ScreenPoints[i].x) << i;
        EXPECT_EQ(std::floor(p.y), k->ScreenPoints[i].y) << i;
    }
}

// Picking: a candidate counts strictly between 0 and 10 pixels; the nearest
// wins; nothing while captured.
TEST_F(Gizmo, PickingRadiusAndOrder)
{
    k->_GetControlPoints(&kCamera);
    struct
    {
        const char* lpName;
        unsigned long dwPoint;
        float t, d;
        unsigned long dwWant;
    } kCases[] = {
        {"beside the X axis", 1, 0.9f, 3.0f, CVSController::Axis_X},
        {"beside the Y axis", 2, 0.9f, 3.0f, CVSController::Axis_Y},
        {"beside the Z axis", 3, 0.9f, 3.0f, CVSController::Axis_Z},
        {"on the XY handle", 4, 1.0f, 2.0f, CVSController::Plane_XY},
        {"on the YZ handle", 5, 1.0f, 2.0f, CVSController::Plane_YZ},
        {"on the XZ handle", 6, 1.0f, 2.0f, CVSController::Plane_XZ},
        {"10 pixels beside the X end", 1, 1.0f, 10.5f, CVSController::None},
    };
    for (const auto& c : kCases)
    {
        CursorBeside(c.dwPoint, c.t, c.d);
        EXPECT_EQ(c.dwWant, k->_GetMouseInfo(&kCamera)) << c.lpName;
    }
    // Exactly on the screen origin every axis is at distance 0.
    CursorAt(k->ScreenPoints[0].x, k->ScreenPoints[0].y);
    EXPECT_EQ(static_cast<unsigned long>(CVSController::None), k->_GetMouseInfo(&kCamera));
    // Far from everything.
    CursorAt(k->ScreenPoints[0].x + 300.0f, k->ScreenPoints[0].y + 200.0f);
    EXPECT_EQ(static_cast<unsigned long>(CVSController::None), k->_GetMouseInfo(&kCamera));
    // Captured: the selection stays.
    CursorBeside(1, 0.6f, 4.0f);
    k->_GetMouseInfo(&kCamera);
    k->StartCapture(nullptr, 0);
    CursorAt(k->ScreenPoints[0].x + 300.0f, k->ScreenPoints[0].y);
    EXPECT_EQ(static_cast<unsigned long>(CVSController::Axis_X), k->_GetMouseInfo(&kCamera));
    k->EndCapture();
}

// Ties go to the earlier candidate: with X and Y along one direction the X
// axis wins, with Y and Z along one direction the XY handle beats XZ.
TEST_F(Gizmo, TiesGoToTheEarlierCandidate)
{
    CMath_VectorSpace v = k->GetVSCurrent();
    v.kUp = v.kRight;
    k->SetVSCurrent(v);
    k->_GetControlPoints(&kCamera);
    CursorBeside(1, 0.5f, 3.0f);
    EXPECT_EQ(static_cast<unsigned long>(CVSController::Axis_X), k->_GetMouseInfo(&kCamera));
    v.Reset();
    v.kFront = v.kUp;
    k->SetVSCurrent(v);
    k->_GetControlPoints(&kCamera);
    ASSERT_EQ(k->ScreenPoints[4].x, k->ScreenPoints[6].x);
    CursorAt(k->ScreenPoints[4].x + 1.0f, k->ScreenPoints[4].y + 1.0f);
    EXPECT_EQ(static_cast<unsigned long>(CVSController::Plane_XY), k->_GetMouseInfo(&kCamera));
}

// A drag along X moves the position to where the X line through it meets
// the cursor's ray: on the line, under the cursor. A plane drag and the
// rotate mode leave it.
TEST_F(Gizmo, DragsMoveAlongTheChosenAxisOnly)
{
    k->_GetControlPoints(&kCamera);
    CursorBeside(1, 0.6f, 3.0f);
    ASSERT_EQ(static_cast<unsigned long>(CVSController::Axis_X), k->_GetMouseInfo(&kCamera));
    k->StartCapture(nullptr, 0);
    const CMath_Vector3 kTo = Screen(CMath_Vector3(2.5f, 0.0f, 0.0f));
    CursorAt(kTo.x, kTo.y);
    ASSERT_EQ(Res_Ok, k->Update(&kCamera));
    const CMath_Vector3 p = k->GetVSCurrent().kPosition;
    EXPECT_NEAR(2.5f, p.x, 0.05f);
    EXPECT_NEAR(0.0f, p.y, 1e-4f);
    EXPECT_NEAR(0.0f, p.z, 1e-4f);
    const CMath_Vector3 kRay = kCamera.GetRaycastDirection(static_cast<float>(g_kCursor.x),
                                                           static_cast<float>(g_kCursor.y), 0);
    const CMath_Vector3 kWant =
        CMath_System::Line_IntersectRays(CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), kCamera.GetPosition(), kRay);
    EXPECT_NEAR(0.0f, Magnitude(p - kWant), 1e-4f);
    k->EndCapture();

    CMath_VectorSpace v = k->GetVSCurrent();
    k->_GetControlPoints(&kCamera);
    CursorBeside(4, 1.0f, 2.0f);
    ASSERT_EQ(static_cast<unsigned long>(CVSController::Plane_XY), k->_GetMouseInfo(&kCamera));
    k->StartCapture(nullptr, 0);
    CursorAt(10.0f, 10.0f);
    k->Update(&kCamera);
    EXPECT_EQ(v.kPosition, k->GetVSCurrent().kPosition) << "a plane drag";
    k->EndCapture();

    CursorBeside(1, 0.6f, 3.0f);
    k->_GetMouseInfo(&kCamera);
    k->StartCapture(nullptr, 1);
    CursorAt(50.0f, 60.0f);
    k->Update(&kCamera);
    EXPECT_EQ(v.kPosition, k->GetVSCurrent().kPosition) << "rotate mode";
    EXPECT_EQ(50, k->GetLastPoint().x);
    EXPECT_EQ(60, k->GetLastPoint().y);
    k->EndCapture();
    k->Update(&kCamera);
    EXPECT_EQ(v.kPosition, k->GetVSCurrent().kPosition) << "not captured";
}

TEST_F(Gizmo, NearestLinePointProjectsTheCursor)
{
    k->_GetControlPoints(&kCamera);
    CursorBeside(1, 0.5f, 6.0f);
    ASSERT_EQ(static_cast<unsigned long>(CVSController::Axis_X), k->_GetMouseInfo(&kCamera));
    const CMath_Vector3 n = k->_GetNearestLinePoint(g_kCursor);
    const CMath_Vector3 o = k->ScreenPoints[0], e = k->ScreenPoints[1];
    const CMath_Vector3 kMid = o + (e - o) * 0.5f;
    EXPECT_NEAR(0.0f, Magnitude(CMath_Vector3(n.x, n.y, 0) - CMath_Vector3(kMid.x, kMid.y, 0)), 1.0f);
}

// The frame: the selected X axis yellow, the labels' ink at their points,
// "Axis 0" at (30, 30), "bCaptured 0" at (30, 130), "Nearest" in blue only
// with a selection.
TEST_F(Gizmo, RenderDrawsHandlesAndTexts)
{
    IDirect3DDevice9* d = gs->GetDevice();
    auto Frame = [&]() {
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // As a view's frame: the texts are batched in the sprite renderer.
        gs->BeginScene();
        gs->GetSpriteRenderer()->Clear();
        const Result r = k->Render(&kCamera);
        gs->GetSpriteRenderer()->Render();
        gs->EndScene();
        int w = 0, h = 0;
        kPixels = graphics_test::ReadBackBuffer(d, &w, &h);
        iWidth = w;
        return r;
    };
    auto Count = [&](int x0, int y0, int x1, int y1, auto fTest) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (x >= 0 && y >= 0 && x < iWidth && static_cast<size_t>(y * iWidth + x) < kPixels.size())
                    n += fTest(kPixels[static_cast<size_t>(y) * iWidth + x]) ? 1 : 0;
        return n;
    };
    auto Ink = [](unsigned long p) { return p != 0; };
    auto Blue = [](unsigned long p) { return (p & 0xFF) > 0xA0 && ((p >> 8) & 0xFF) < 0x40 && (p >> 16) < 0x40; };
    auto Yellow = [](unsigned long p) { return (p >> 16) > 0xA0 && ((p >> 8) & 0xFF) > 0xA0 && (p & 0xFF) < 0x40; };

    k->_GetControlPoints(&kCamera);
    CursorAt(k->ScreenPoints[0].x + 300.0f, k->ScreenPoints[0].y + 200.0f);
    k->_GetMouseInfo(&kCamera);
    ASSERT_EQ(Res_Ok, Frame());
    EXPECT_GT(Count(30, 130, 130, 146, Ink), 10) << "bCaptured";
    EXPECT_EQ(0, Count(30, 30, 100, 46, Ink)) << "no Axis text without a selection";
    const int x0 = static_cast<int>(k->ScreenPoints[0].x), y0 = static_cast<int>(k->ScreenPoints[0].y);
    EXPECT_GT(Count(x0, y0, x0 + 12, y0 + 14, Ink), 5) << "O";
    const int iBlueBefore = Count(0, 0, 800, 600, Blue);
    EXPECT_EQ(0, Count(0, 0, 800, 600, Yellow));

    CursorBeside(1, 0.5f, 6.0f);
    ASSERT_EQ(static_cast<unsigned long>(CVSController::Axis_X), k->_GetMouseInfo(&kCamera));
    ASSERT_EQ(Res_Ok, Frame());
    EXPECT_GT(Count(30, 30, 100, 46, Ink), 10) << "Axis 0";
    EXPECT_GT(Count(0, 0, 800, 600, Yellow), 5) << "the chosen axis";
    EXPECT_GT(Count(0, 0, 800, 600, Blue), iBlueBefore + 10) << "Nearest";
    EXPECT_EQ(1, k->bGrabbed) << "the grab offset is taken while drawing";

    // Mode 1 draws no handles: the chosen axis is not shown, the texts are.
    k->StartCapture(nullptr, 1);
    k->EndCapture();
    ASSERT_EQ(Res_Ok, Frame());
    EXPECT_EQ(0, Count(0, 0, 800, 600, Yellow));
    EXPECT_GT(Count(30, 30, 100, 46, Ink), 10) << "Axis 0";
}
} // namespace
