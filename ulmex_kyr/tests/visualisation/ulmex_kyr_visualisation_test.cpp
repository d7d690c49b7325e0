// The keyboard-display visualisation without its SDK library: the "not
// found" path, RGB565, the nine key colours from the lights, the settings,
// and the simulator's squares drawn and read back.
#include "ulmex_kyr_visualisation_system.h"

#include "core_test_graphics.h"
#include "core_test_log.h"

#include "core_graphics_framebuffer.h"
#include "core_graphics_spriterenderer.h"

#include <cmath>
#include <limits>

namespace
{
const wchar_t* const kNotFoundLine =
    L"Razer Switchblade software and/or hardware not found. Not using Switchblade interface.";

using logtest::Contains;

CVisualisationLightSource* AddLight(CVisualisationSystem& v, const CMath_Vector3& p, const CMath_Color& c, float r)
{
    CVisualisationLightSource* l = v.AddLight();
    EXPECT_EQ(l->SetPosition(p), 1);
    EXPECT_EQ(l->SetColor(c), 1);
    EXPECT_EQ(l->SetRadius(r), 1);
    return l;
}

// The origin and the three axes, passed to Update as camera position, right, up and view
// direction.
const CMath_Vector3 kO(0, 0, 0), kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
} // namespace

TEST(Visualisation, WithoutTheLibraryCreateSaysSoAndKeyImagesConvertWithoutSending)
{
    logtest::CScratchLog kLog(L"visualisation_missing.log");
    CVisualisationSystem v;
    EXPECT_EQ(v.Create(nullptr), 1);
    EXPECT_TRUE(Contains(kLog.Text(), kNotFoundLine));
    EXPECT_EQ(v.IsLibraryLoaded(), 0);
    CGraphics_FrameBuffer kKey;
    kKey.Create(115, 115);
    kKey.Clear(FrameBuffer_ClearColor, 0xFF00FF00, 0.0f, 0);
    kKey.SetColor(3, 2, 0xFFFF0000);
    EXPECT_EQ(v.UpdateRazerKeyImage(kKey, 9), 1);
    // The conversion fills the static buffer even though no library is there to receive it, which
    // lets the pixels be checked without a device.
    EXPECT_EQ(CVisualisationSystem::GetKeyBuffer()[0], 0x07E0);
    EXPECT_EQ(CVisualisationSystem::GetKeyBuffer()[2 * 115 + 3], 0xF800) << "row by row, 115 a row";
    EXPECT_EQ(v.UpdateRazerKeyImage(kKey, 10), 0) << "key 10";
    CGraphics_FrameBuffer kScreen;
    // One column short of the 800 x 480 the touchscreen takes; a size that does not match is
    // refused with 0.
    kScreen.Create(799, 480);
    EXPECT_EQ(v.UpdateRazerTouchscreenImage(kScreen), 0) << "799 x 480";
    EXPECT_EQ(v.UpdateRazerTouchscreenImage(kKey), 0);
    kScreen.Create(800, 480);
    kScreen.Clear(FrameBuffer_ClearColor, 0xFFFFFFFF, 0.0f, 0);
    kScreen.SetColor(799, 479, 0xFF0000FF);
    EXPECT_EQ(v.UpdateRazerTouchscreenImage(kScreen), 1);
    EXPECT_EQ(CVisualisationSystem::GetTouchScreenBuffer()[0], 0xFFFF);
    EXPECT_EQ(CVisualisationSystem::GetTouchScreenBuffer()[800 * 480 - 1], 0x001F);
    unsigned short kRaw[115 * 115] = {};
    EXPECT_EQ(v.UpdateRawRazerKeyImage(kRaw, 0), 1);
    EXPECT_EQ(v.UpdateRawRazerKeyImage(nullptr, 0), 0);
    EXPECT_EQ(v.UpdateRawRazerKeyImage(kRaw, 10), 0);
    EXPECT_EQ(v.Destroy(), 1);
}

TEST(Visualisation, RGB565OfColoursAndPixels)
{
    struct SCase
    {
        CMath_Color c;
        unsigned long dwPixel;
        unsigned short w;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // Channels are scaled to 31, 63 and 31 and cut off, not rounded: 0.5 gives 15.5 and 31.5, kept
    // as 15 and 31. The byte 0x80 also gives 15, where a plain shift by three bits would give 16.
    // The pixels with a top byte of 0 show that alpha plays no part.
    const SCase kCases[] = {
        {CMath_Color(1, 1, 1), 0xFFFFFFFF, 0xFFFF},
        {CMath_Color(1, 0, 0), 0xFFFF0000, 0xF800},
        {CMath_Color(0, 1, 0), 0x0000FF00, 0x07E0},
        {CMath_Color(0, 0, 1), 0x000000FF, 0x001F},
        {CMath_Color(0.5f, 0.5f, 0.5f), 0xFF808080, 15 * 2048 + 31 * 32 + 15},
        {CMath_Color(85.0f / 255, 0, 0), 0x00550000, 10 * 2048},
    };
    for (const SCase& k : kCases)
    {
        EXPECT_EQ(CVisualisationSystem::ColorToRGB565(k.c), k.w) << std::hex << k.dwPixel;
        EXPECT_EQ(CVisualisationSystem::PixelToRGB565(k.dwPixel), k.w) << std::hex << k.dwPixel;
    }
    // 4.0 is held at 1, while -1.0 and the NaN become 0, which leaves pure red.
    EXPECT_EQ(CVisualisationSystem::ColorToRGB565(CMath_Color(4.0f, -1.0f, kNaN)), 0xF800) << "clamped";
}

TEST(Visualisation, KeyColoursAreTheWeightedMaximumOfTheLights)
{
    CVisualisationSystem v;
    EXPECT_EQ(v.GetSceneSize(), 1.0f);
    EXPECT_EQ(v.GetLightsFadeoutTime(), 0.2f);
    EXPECT_EQ(v.GetType(), 0u);
    EXPECT_STREQ(v.GetVersion(), "Visualisation System v1.0");
    // A light's weight is 1 minus its distance from the key divided by its radius, and not below
    // 0. This light sits exactly on key 0 and so gives it full colour.
    AddLight(v, CMath_Vector3(0, 0, 1), CMath_Color(1, 1, 1), 1.0f);
    EXPECT_EQ(v.GetLight(1), nullptr);
    ASSERT_EQ(v.Update(kO, kX, kY, kZ), 1);
    // Keys 1 and 7 lie 45 degrees to either side of key 0 on the unit circle, at a distance of
    // about 0.765, which leaves a weight of about 0.235. Key 4 lies opposite at distance 2 and
    // gets nothing.
    const float fSide = 1.0f - std::sqrt(2.0f - std::sqrt(2.0f)); // 1 - |k1 - (0, 0, 1)|
    EXPECT_NEAR(fSide, 0.235f, 0.001f);
    EXPECT_FLOAT_EQ(v.GetKeyColor(0).r, 1.0f);
    EXPECT_FLOAT_EQ(v.GetKeyColor(8).g, 0.0f) << "the centre is one away";
    EXPECT_NEAR(v.GetKeyColor(1).b, fSide, 1e-5f);
    EXPECT_NEAR(v.GetKeyColor(7).r, fSide, 1e-5f);
    EXPECT_EQ(v.GetKeyColor(4).r, 0.0f);
    EXPECT_EQ(v.GetKeyColor(0).a, 1.0f);

    // A second light on key 0: the maximum per channel, not the sum.
    AddLight(v, CMath_Vector3(0, 0, 1), CMath_Color(0.5f, 0.25f, 2.0f), 1.0f);
    // A changed light shows in the key colours from the next Update on. Blue reaches 2.0 below, so
    // key colours are not limited to 1 here.
    v.GetLight(0)->SetColor(CMath_Color(0.8f, 0.1f, 0.3f));
    v.Update(kO, kX, kY, kZ);
    EXPECT_FLOAT_EQ(v.GetKeyColor(0).r, 0.8f);
    EXPECT_FLOAT_EQ(v.GetKeyColor(0).g, 0.25f);
    EXPECT_FLOAT_EQ(v.GetKeyColor(0).b, 2.0f);

    // Turned axes: the camera looks along +x, so a light ahead on +x lies on
    // key 0; with the menu's scene size of 20 the light 20 m ahead does too.
    v.DeleteAllLights();
    EXPECT_EQ(v.GetNumLights(), 0u);
    AddLight(v, CMath_Vector3(30, 0, 0), CMath_Color(0, 1, 0), 20.0f);
    v.SetSceneSize(20.0f);
    // Key 0 now lies at 10 + 20 = 30 on the x axis, right on the light. Distances grow with the
    // scene size, but the radius is 20 as well, so key 1 gets 1 - 15.3 / 20, the same weight as
    // before.
    v.Update(CMath_Vector3(10, 0, 0), CMath_Vector3(0, 0, -1), kY, kX);
    EXPECT_FLOAT_EQ(v.GetKeyColor(0).g, 1.0f);
    EXPECT_NEAR(v.GetKeyColor(1).g, fSide, 1e-5f);
    EXPECT_EQ(v.GetKeyColor(4).g, 0.0f);

    v.SetSceneSize(0.0f);
    EXPECT_EQ(v.Update(kO, kX, kY, kZ), 1) << "a zero scene size weighs nothing, without a crash";
    EXPECT_EQ(v.DeleteLight(0), Res_Ok);
    EXPECT_EQ(v.GetNumLights(), 0u);
}

TEST(Visualisation, TheNewestIsRegisteredUntilItGoes)
{
    CVisualisationSystem a;
    EXPECT_EQ(CVisualisationSystem::GetRegistered(), &a);
    AddLight(a, kZ, CMath_Color(1, 0, 0), 3.0f);
    a.SetSceneSize(5.0f);
    {
        // A copy registers itself just as a newly made system does, and it gets its own lights, so
        // changing its radius leaves the source at 3.
        CVisualisationSystem b(a);
        EXPECT_EQ(CVisualisationSystem::GetRegistered(), &b);
        EXPECT_EQ(b.GetSceneSize(), 5.0f);
        ASSERT_EQ(b.GetNumLights(), 1u);
        b.GetLight(0)->SetRadius(9.0f);
        EXPECT_EQ(a.GetLight(0)->GetRadius(), 3.0f) << "an independent list";
        {
            CVisualisationSystem c;
            c = a;
            EXPECT_EQ(c.GetNumLights(), 1u);
            EXPECT_EQ(CVisualisationSystem::GetRegistered(), &c);
        }
        // Destroying the registered system clears the registration instead of handing it back to
        // b, which is still alive.
        EXPECT_EQ(CVisualisationSystem::GetRegistered(), nullptr) << "the registered one went";
    }
    EXPECT_EQ(CVisualisationSystem::GetRegistered(), nullptr);
    {
        CVisualisationSystem* lpLater = new CVisualisationSystem;
        CVisualisationSystem g;
        // The destructor clears the registration only when it names the object being destroyed.
        // The newer g had replaced this one.
        delete lpLater; // not the registered one: g stays
        EXPECT_EQ(CVisualisationSystem::GetRegistered(), &g);
    }
}

namespace
{
// An empty class of its own gives these tests their suite name while taking the device, system and
// frame helpers from the fixture.
class Simulator : public graphics_test::CGraphicsFixture
{
};
} // namespace

TEST_F(Simulator, NineSquaresInTheirColoursWhereTheFormulaPutsThem)
{
    CVisualisationSystem v;
    // Before Create there is no system to draw with and the call fails with 0. With a system but
    // the simulator switched off it returns 1 and adds no vertices.
    EXPECT_EQ(v.RenderSimulator(0, 0, 96), 0) << "no system";
    ASSERT_EQ(v.Create(lpSystem), 1);
    EXPECT_EQ(v.GetRenderSimulator(), 0);
    CGraphics_SpriteRenderer* sr = lpSystem->GetSpriteRenderer();
    sr->Clear();
    EXPECT_EQ(v.RenderSimulator(0, 0, 96), 1);
    EXPECT_EQ(sr->GetVertices().GetNumItems(), 0u) << "the simulator is off";
    // One light per key in a colour of its own: key k lit alone by a light
    // of radius 0.5 at its direction (the centre by one at the origin).
    for (int k = 0; k < CVisualisationSystem::NumKeys; ++k)
        AddLight(v, v.GetKeyDirection(k), CMath_Color(0.1f * (k + 1), 1.0f - 0.1f * k, 0.5f), 0.5f);
    // Neighbouring keys are at least 0.765 apart, more than the radius of 0.5, so each key takes
    // its colour from its own light alone.
    v.Update(kO, kX, kY, kZ);
    v.SetRenderSimulator(1);
    const float x = 20, y = 10, fSize = 96;
    ASSERT_EQ(FrameUntilDrawn(0, 2000), 1);
    ASSERT_EQ(Frame(0,
                    [&] {
                        sr->Clear();
                        EXPECT_EQ(v.RenderSimulator(x, y, fSize), 1);
                        sr->Render();
                    }),
              1);
    // For a size of 96 a square is 16 pixels wide and half the size is 48. With the offset (20,
    // 10) the centre falls on (68, 58).
    const float q = std::floor(fSize / 6), fHalf = fSize * 0.5f;
    const float cx = std::floor(fHalf + x), cy = std::floor(fHalf + y);
    for (int k = 0; k < CVisualisationSystem::NumKeys; ++k)
    {
        const CMath_Vector3& d = v.GetKeyDirection(k);
        // Key 0 points along +z and gives left = 68 - 8 = 60 and top = 58 - 32 - 8 = 18. The z
        // part is subtracted for the top because screen rows count downwards.
        const float fLeft = std::floor((fHalf - q) * d.x + cx - q * 0.5f);
        const float fTop = std::floor(cy - (fHalf - q) * d.z - q * 0.5f);
        const CMath_Color& c = v.GetKeyColor(k);
        // Colour channels are cut to whole bytes and packed as red, green, blue. The comparison
        // below allows a difference of 2 in each channel and ignores alpha.
        const DWORD dwExpected = (static_cast<DWORD>(c.r * 255) << 16) | (static_cast<DWORD>(c.g * 255) << 8) |
                                 static_cast<DWORD>(c.b * 255);
        const DWORD dwCentre = graphics_test::ReadBackBufferPixel(lpDevice, static_cast<UINT>(fLeft + q / 2),
                                                                  static_cast<UINT>(fTop + q / 2));
        for (int s : {16, 8, 0})
            EXPECT_NEAR((dwCentre >> s) & 0xFF, (dwExpected >> s) & 0xFF, 2) << "key " << k;
        // Two pixels left of a square the background has to show. This catches squares that are
        // too wide or shifted, which a look at their centres alone would miss.
        EXPECT_EQ(
            graphics_test::ReadBackBufferPixel(lpDevice, static_cast<UINT>(fLeft - 2), static_cast<UINT>(fTop + q / 2)),
            0u)
            << "left of key " << k;
    }
    EXPECT_LT(std::floor(cy - (fHalf - q) - q * 0.5f), cy) << "key 0 on top";
}
