// Navigators driven by the real cursor (SetCursorPos moves it under Xvfb),
// the key navigator's speeds, and the sky box drawn and read back.
#include <windows.h>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core_graphics_environment.h"
#include "core_graphics_navigator.h"
#include "core_test_graphics.h"
#include "core_test_log.h"

using namespace graphics_test;

namespace
{
// A drag is StartCapture, MoveTo, Update, EndCapture: no coordinates are passed, so the navigator
// takes its motion from the cursor. Each test starts with the cursor at kOrigin.
class Navigators : public CGraphicsFixture
{
protected:
    POINT kOrigin{200, 200};
    // Offsets count from kOrigin, not from the last position, so MoveTo(0, 0) undoes any earlier
    // move.
    void MoveTo(int dx, int dy) { SetCursorPos(kOrigin.x + dx, kOrigin.y + dy); }
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        MoveTo(0, 0);
    }
};

float Distance(const CMath_Vector3& a, const CMath_Vector3& b)
{
    const CMath_Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
} // namespace

TEST_F(Navigators, CameraDragsPanOrbitAndZoom)
{
    CGraphics_CameraNavigator n;
    CGraphics_Camera* c = n.GetCamera();
    const CMath_Vector3 kStart = c->GetPosition();
    EXPECT_NEAR(kStart.x, 6.0f, 1e-6f);

    // Mode 0 out and back: the saved position exactly.
    ASSERT_EQ(n.StartCapture(hWindow, 0), Res_Ok);
    MoveTo(50, -30);
    n.Update();
    EXPECT_GT(Distance(c->GetPosition(), kStart), 0.1f);
    MoveTo(0, 0);
    n.Update();
    // Exact comparison on purpose: rounding left over from the outward move would fail here.
    EXPECT_EQ(c->GetPosition().x, kStart.x);
    EXPECT_EQ(c->GetPosition().y, kStart.y);
    EXPECT_EQ(c->GetPosition().z, kStart.z);
    n.EndCapture();
    MoveTo(80, 80);
    EXPECT_EQ(n.Update(), Res_Ok);
    EXPECT_EQ(c->GetPosition().x, kStart.x) << "no drag, no motion";

    // Mode 1 keeps the distance to the point 10 units in front.
    MoveTo(0, 0);
    // Taken before the drag, because orbiting turns the front vector as well. kStart still serves
    // as the position since the first drag came back to it exactly.
    const CMath_Vector3 kCentre = kStart + c->GetFront() * 10.0f;
    n.StartCapture(hWindow, 1);
    MoveTo(120, 40);
    n.Update();
    n.EndCapture();
    EXPECT_GT(Distance(c->GetPosition(), kStart), 0.1f);
    EXPECT_NEAR(Distance(c->GetPosition(), kCentre), 10.0f, 1e-3f);

    // Mode 3 does nothing.
    const CMath_Vector3 kBefore = c->GetPosition();
    // The cursor goes back before the capture starts, because motion is measured from where it
    // stands at StartCapture.
    MoveTo(0, 0);
    n.StartCapture(hWindow, 3);
    MoveTo(60, 60);
    n.Update();
    n.EndCapture();
    EXPECT_EQ(c->GetPosition().x, kBefore.x);

    // Mode 2 on a 2D camera: +0.01 per 100 pixels down, clamped.
    c->Set3D(0);
    c->SetZoom(1.0f);
    MoveTo(0, 0);
    n.StartCapture(hWindow, 2);
    MoveTo(0, 100);
    n.Update();
    EXPECT_NEAR(c->GetZoom(), 1.01f, 1e-5f);
    MoveTo(0, -150);
    n.Update();
    // 150 pixels above the capture point: 1.0 - 0.015 = 0.985.
    EXPECT_NEAR(c->GetZoom(), 0.985f, 1e-5f);
    n.EndCapture();
    c->SetZoom(0.0015f);
    MoveTo(0, 0);
    n.StartCapture(hWindow, 2);
    MoveTo(0, -100);
    n.Update();
    // 0.0015 - 0.01 would be negative, so the lower limit of 0.001 applies.
    EXPECT_FLOAT_EQ(c->GetZoom(), 0.001f);
    n.EndCapture();
    c->SetZoom(9999.995f);
    // The cursor is still at -100 here, so the move to +100 spans 200 pixels: 9999.995 + 0.02
    // passes the upper limit and ends at 10000.
    n.StartCapture(hWindow, 2);
    MoveTo(0, 100);
    n.Update();
    EXPECT_FLOAT_EQ(c->GetZoom(), 10000.0f);
    n.EndCapture();
}

TEST_F(Navigators, ModelDragsMoveItsFrame)
{
    CGraphics_ModelNavigator n;
    CMath_VectorSpace* s = n.GetVectorSpace();
    n.StartCapture(hWindow, 0);
    MoveTo(-100, 200);
    n.Update();
    // 0.01 units per pixel with x reversed: 100 pixels left gives +1, 200 pixels down gives +2.
    EXPECT_NEAR(s->kPosition.x, 1.0f, 1e-5f);
    EXPECT_NEAR(s->kPosition.y, 2.0f, 1e-5f);
    n.EndCapture();

    // Rotation keeps the distance to the point 2 units in front.
    n.Reset();
    MoveTo(0, 0);
    n.StartCapture(hWindow, 1);
    MoveTo(70, 90);
    n.Update();
    n.EndCapture();
    // The pivot can be written as a constant because Reset puts the frame back at the origin,
    // facing +z.
    EXPECT_NEAR(Distance(s->kPosition, CMath_Vector3(0, 0, 2)), 2.0f, 1e-3f);
    EXPECT_NEAR(Distance(s->kFront, CMath_Vector3(0, 0, 0)), 1.0f, 1e-4f);

    // Without this the rotation's displacement would stay in kPosition.z and spoil the 0.5
    // expected below.
    n.Reset();
    MoveTo(0, 0);
    n.StartCapture(hWindow, 2);
    MoveTo(0, 50);
    n.Update();
    n.EndCapture();
    EXPECT_NEAR(s->kPosition.z, 0.5f, 1e-5f);
}

TEST(KeyNavigator, SpeedsAccelerateAndFallBackToZero)
{
    CGraphics_KeyNavigator k;
    k.SetUp(1);
    for (int i = 1; i <= 40; ++i)
    {
        k.MoveTime();
        // Each tick adds 0.25 until the 28th reaches the limit, 28 * 0.25 = 7.
        EXPECT_FLOAT_EQ(k.GetSpeedFront(), i < 28 ? 0.25f * i : 7.0f) << i;
    }
    k.SetUp(0);
    int dTicks = 0;
    // The limit of 100 ticks ends the loop if the speed never reaches exactly zero.
    while (k.GetSpeedFront() != 0.0f && dTicks < 100)
    {
        const float fBefore = k.GetSpeedFront();
        k.MoveTime();
        ++dTicks;
        EXPECT_TRUE(k.GetSpeedFront() == 0.0f || std::fabs(fBefore - k.GetSpeedFront() - 0.12f) < 1e-5f);
    }
    EXPECT_EQ(k.GetSpeedFront(), 0.0f);
    // 58 ticks of 0.12 take 7 down to 0.04; the 59th would overshoot, so it sets zero.
    EXPECT_EQ(dTicks, 59);

    k.SetLeft(1);
    k.SetRight(1);
    k.MoveTime();
    EXPECT_FLOAT_EQ(k.GetSpeedRight(), -0.25f) << "the decreasing key wins";
    EXPECT_EQ(k.GetSpeedRotate(), 0.0f);
}

TEST_F(Navigators, SkyBoxDrawsTheFacesItHas)
{
    // Only the up face: copied from the sample set for the run.
    ASSERT_TRUE(CopyFileW(L"textures\\sky\\test_up.tga", L"textures\\sky\\onlyup_up.tga", FALSE));
    CGraphics_Environment e;
    ASSERT_EQ(e.Create(lpSystem, "textures\\sky\\onlyup"), Res_Ok);
    // A face without a file still has its texture object; only the device texture inside it is
    // null.
    EXPECT_NE(e.GetTexture(CGraphics_Environment::Face_Up)->GetTexture(), nullptr);
    EXPECT_EQ(e.GetTexture(CGraphics_Environment::Face_Front)->GetTexture(), nullptr);

    CGraphics_Camera kCamera;
    kCamera.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
    const struct
    {
        // The small z in the first target keeps the view off the exact vertical, where a look-at
        // with a y up vector has no defined right axis. The second view faces the missing front,
        // so the clear colour must remain.
        CMath_Vector3 kTarget;
        DWORD dwColor;
    } kViews[] = {{CMath_Vector3(0, 1, 0.001f), 0x00FFFF}, {CMath_Vector3(0, 0, 1), 0x202020}};
    for (const auto& v : kViews)
    {
        kCamera.LookAt(CMath_Vector3(0, 0, 0), v.kTarget);
        kCamera.SetupCamera();
        FrameUntilDrawn(0xFF202020, 2000);
        Frame(0xFF202020, [&] { EXPECT_EQ(e.Render(&kCamera), Res_Ok); });
        EXPECT_EQ(ReadBackBufferPixel(lpDevice, Width / 2, Height / 2), v.dwColor);
    }
    // Both start at values the checks below reject, so a failed GetRenderState cannot pass as
    // success.
    DWORD dwCull = 0, dwZWrite = 1;
    lpDevice->GetRenderState(D3DRS_CULLMODE, &dwCull);
    lpDevice->GetRenderState(D3DRS_ZWRITEENABLE, &dwZWrite);
    EXPECT_EQ(dwCull, static_cast<DWORD>(D3DCULL_NONE));
    EXPECT_EQ(dwZWrite, static_cast<DWORD>(FALSE));

    // The full set: each face its own colour.
    CGraphics_Environment kFull;
    ASSERT_EQ(kFull.Create(lpSystem, "textures\\sky\\test"), Res_Ok);
    kCamera.LookAt(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 1));
    kCamera.SetupCamera();
    Frame(0xFF202020, [&] { kFull.Render(&kCamera); });
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, Width / 2, Height / 2), 0x00FF00u) << "front";
    kFull.Destroy();
    e.Destroy();
    // An ASSERT that returns earlier skips this, but the copy's FALSE argument lets the next run
    // overwrite the leftover file.
    DeleteFileW(L"textures\\sky\\onlyup_up.tga");

    // Bad base names are refused with a log line.
    logtest::CScratchLog kLog(L"environment_log.htm");
    CGraphics_Environment kBad;
    EXPECT_EQ(kBad.Create(lpSystem, std::string(261, 'a').c_str()), Res_Error);
    EXPECT_EQ(kBad.Create(lpSystem, nullptr), Res_Error);
    // One matching line is enough here, whichever of the two refusals wrote it.
    EXPECT_NE(kLog.Text().find(L"CGraphics_Environment::invalid base name"), std::wstring::npos);
    CGraphics_Environment kMissing;
    // A well-formed name with no files behind it is no error: Create and Render both succeed and
    // the clear colour stays.
    EXPECT_EQ(kMissing.Create(lpSystem, "textures\\sky\\no_such"), Res_Ok);
    Frame(0xFF202020, [&] { EXPECT_EQ(kMissing.Render(&kCamera), Res_Ok); });
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, Width / 2, Height / 2), 0x202020u);
}
