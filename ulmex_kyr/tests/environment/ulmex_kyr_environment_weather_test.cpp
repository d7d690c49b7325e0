// Weather effects on the device's effects system: the particles emitted per
// step and the density count, the particle record an emission fills in air
// and ground mode, the atlas cells, and the streaks that RenderWeather draws
// through the first day of the camera sector's ambient, read back as pixels.
#include "ulmex_kyr_environment.h"

#include "ulmex_kyr_terrain_heights.h"

#include "core_effects_system.h"
#include "core_graphics_camera.h"
#include "core_graphics_spriterenderer.h"
#include "core_math_tables.h"
#include "core_test_files.h"
#include "core_test_graphics.h"
#include "ulmex_kyr_test_environment.h"

#include <gtest/gtest.h>

using namespace graphics_test;

namespace
{
using envtest::Float;

// A 16 x 16 white 32-bit bitmap.
fuzztest::Bytes WhiteBitmap()
{
    // 54 bytes of headers (14 for the file, 40 for the picture) and 16 x 16 pixels of 4 bytes make
    // 1078. Filling with 0xFF first makes all the pixels white, with full alpha.
    fuzztest::Bytes k(54 + 16 * 16 * 4, 0xFF);
    const unsigned int kHeader[] = {0, 0, 54, 40, 16, 16};
    k[0] = 'B';
    k[1] = 'M';
    // Writes the low n bytes of v, lowest byte first, as the BMP format stores its numbers. The
    // file size 1078 is 0x436 and becomes 36 04 00 00.
    auto Put = [&](size_t dwAt, unsigned int v, int n) {
        for (int i = 0; i < n; ++i)
            k[dwAt + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    Put(2, static_cast<unsigned int>(k.size()), 4);
    Put(6, kHeader[1], 4);
    Put(10, kHeader[2], 4);
    Put(14, kHeader[3], 4);
    Put(18, kHeader[4], 4);
    Put(22, kHeader[5], 4);
    // One plane, then 32 bits for each pixel. Both fields are 2 bytes wide, unlike the 4-byte ones
    // before them.
    Put(26, 1, 2);
    Put(28, 32, 2);
    // Compression, image size, resolution and palette counts are cleared. Left at 0xFF from the
    // fill, they would describe a compressed picture with a huge palette.
    for (size_t i = 30; i < 54; ++i)
        k[i] = 0;
    return k;
}

class Weather : public CGraphicsFixture
{
protected:
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        Math_InitLookupTables();
        fx = lpSystem->GetEffectsSystem();
        ASSERT_NE(fx, nullptr);
        // The tests compare absolute particle counts, so the layers have to start out empty.
        Clear();
        kCamera.SetViewport(Width, Height);
        kCamera.SetFOV(1.2f);
        // The camera stands at (20, 5, 20) and looks along +z. The positions expected in the tests
        // below are worked out from this.
        kCamera.LookAt(CMath_Vector3(20, 5, 20), CMath_Vector3(20, 5, 30));
        kCamera.SetupCamera();
    }
    void TearDown() override { Clear(); }
    // Empties each layer of the effects system. The layers belong to that system, so they are
    // emptied and not deleted.
    void Clear()
    {
        for (unsigned long i = 0; i < fx->GetNumLayers(); ++i)
            fx->Remove_Particles(fx->GetLayer(i));
    }
    unsigned long Count(unsigned long dwLayer) { return fx->GetLayer(dwLayer)->GetNumParticles(); }

    CEffects_System* fx = nullptr;
    CGraphics_Camera kCamera;
    CTestFiles kFiles;
};

TEST_F(Weather, EmitsTheDensityPerStepUntilItChanges)
{
    // A "Density" curve feeds the position blend, not the count.
    CTestFiles kDayFiles;
    CKyr_Environment::CAmbient kAmbient;
    std::vector<envtest::SGroup> kDay = envtest::StandardDay({});
    kDay.push_back(envtest::Weather(L"Snow", {Float(L"Density", 5.0f), Float(L"Size", 0.7f)}));
    CKyr_Environment::CDay* lpDay = envtest::AddDayFromFile(kAmbient, envtest::WriteDay(kDayFiles, kDay));
    CKyr_WeatherEffects* w = lpDay->GetWeatherEffect(0);
    ASSERT_NE(w, nullptr);
    // The day's curve says 5, yet the count stays at its default of 30.
    EXPECT_EQ(w->GetDensity(), 30);
    for (int i = 1; i <= 2; ++i)
    {
        ASSERT_EQ(w->MoveTime(lpSystem, &kCamera, nullptr, 12.0f), Res_Ok);
        // Each MoveTime adds a full batch and the earlier particles stay, so the layer holds 30
        // and then 60.
        EXPECT_EQ(Count(0), 30u * i);
    }
    // The curves reach the channels during MoveTime, so these values can be read once it has run.
    EXPECT_FLOAT_EQ(w->GetValue(CKyr_WeatherEffects::Channel_Density), 5.0f);
    EXPECT_FLOAT_EQ(w->GetValue(CKyr_WeatherEffects::Channel_Size), 0.7f);
    EXPECT_EQ(Count(1), 0u);
    w->SetDensity(3);
    w->MoveTime(lpSystem, &kCamera, nullptr, 12.0f);
    // The 60 from before plus 3.
    EXPECT_EQ(Count(0), 63u);
    // A negative density is held at 0, so the step adds nothing and the count stays at 63.
    w->SetDensity(-5);
    w->MoveTime(lpSystem, &kCamera, nullptr, 12.0f);
    EXPECT_EQ(w->GetDensity(), 0);
    EXPECT_EQ(Count(0), 63u);
    // Rendering type above 0 emits streaks into layer 1.
    w->SetDensity(4);
    // This day has no curve for the rendering type, and the value set by hand is still in force
    // when the next step emits.
    w->SetValue(CKyr_WeatherEffects::Channel_RenderingType, 1.0f);
    w->MoveTime(lpSystem, &kCamera, nullptr, 12.0f);
    EXPECT_EQ(Count(1), 4u);
}

TEST_F(Weather, ParticlesOfAirAndGroundMode)
{
    CKyr_WeatherEffects w;
    // The fraction is cut off, not rounded: 17.9 has to give atlas cell 17.
    w.SetValue(CKyr_WeatherEffects::Channel_Patch, 17.9f);
    w.SetValue(CKyr_WeatherEffects::Channel_Speed, 2.0f);
    w.SetValue(CKyr_WeatherEffects::Channel_RandDir, 0.3f);
    w.SetValue(CKyr_WeatherEffects::Channel_Height, 1.5f);
    w.SetValue(CKyr_WeatherEffects::Channel_Rotation, 0.25f);
    ASSERT_EQ(w.AddParticle(fx, &kCamera, nullptr, 0), Res_Ok);
    // A new particle goes to the head of the layer's list, so lpParticles is the one just added.
    // The pointer has to be read again after each AddParticle.
    CEffects_System::ParticleNode* p = fx->GetLayer(0)->lpParticles;
    EXPECT_FLOAT_EQ(p->fRemainingLife, 1.0f);
    EXPECT_FLOAT_EQ(p->fAge, 0.25f);
    EXPECT_FLOAT_EQ(p->fSize, 2.0f);
    EXPECT_FLOAT_EQ(p->fHeightFactor, 1.5f);
    EXPECT_FLOAT_EQ(p->fRotationSpeed, 0.0f);
    EXPECT_FLOAT_EQ(p->fRotationAngle, 0.25f);
    EXPECT_EQ(p->dwRenderFlags, 0x8203u);
    EXPECT_EQ(p->dwAtlasCell, 17u);
    // In air mode the speed points down, giving y = -2, and the sideways part comes from the
    // RandDir channel. In ground mode below, the same speed points up.
    EXPECT_EQ(p->kVelocity, CMath_Vector3(0.3f, -2.0f, 0.0f));
    // Air: 50 m ahead and 20 m up, give or take 20 m.
    EXPECT_NEAR(p->kPosition.z, 70.0f, 20.001f);
    EXPECT_NEAR(p->kPosition.y, 25.0f, 20.001f);

    // Ground without heights keeps the reset position; with heights it lands.
    w.SetValue(CKyr_WeatherEffects::Channel_Position, 0.2f);
    ASSERT_EQ(w.AddParticle(fx, &kCamera, nullptr, 0), Res_Ok);
    EXPECT_EQ(fx->GetLayer(0)->lpParticles->kPosition, CMath_Vector3(0, 0, 0));
    EXPECT_EQ(fx->GetLayer(0)->lpParticles->kVelocity, CMath_Vector3(0, 0, 0));
    CKyr_WorldInitData kMap;
    envtest::MakeSectors(kMap, 2, 2);
    CKyr_TerrainHeights kHeights;
    // A flat terrain at 7 gives the same landing height wherever the random spot falls.
    terraintest::Fill(kHeights, kMap, std::vector<float>(33 * 33, 7.0f));
    ASSERT_EQ(w.AddParticle(fx, &kCamera, &kHeights, 0), Res_Ok);
    p = fx->GetLayer(0)->lpParticles;
    EXPECT_FLOAT_EQ(p->kPosition.y, 7.0f);
    // Ground particles are centred nearer than those in air, 30 m ahead of the camera at z = 20,
    // give or take 10 m.
    EXPECT_NEAR(p->kPosition.z, 50.0f, 10.001f);
    EXPECT_EQ(p->kVelocity, CMath_Vector3(0.3f, 2.0f, 0.0f));
}

TEST_F(Weather, AtlasCellsAreSixteenBySixteen)
{
    struct
    {
        unsigned long dwCell;
        float u, v;
    } kCases[] = {
        {0, 0.0f, 0.0f}, {17, 1.0f / 16, 1.0f / 16}, {179, 3.0f / 16, 11.0f / 16}, {255, 15.0f / 16, 15.0f / 16}};
    for (const auto& c : kCases)
    {
        CMath_Vector3 t[4];
        CKyr_WeatherEffects::GetCellCoordinates(c.dwCell, t);
        const float d = 1.0f / 16;
        // The corners run from high u at the top over low u and down the side to high u at the
        // bottom. Exact comparison works because sixteenths are exact in binary floats.
        EXPECT_EQ(t[0], CMath_Vector3(c.u + d, c.v, 0)) << c.dwCell;
        EXPECT_EQ(t[1], CMath_Vector3(c.u, c.v, 0)) << c.dwCell;
        EXPECT_EQ(t[2], CMath_Vector3(c.u, c.v + d, 0)) << c.dwCell;
        EXPECT_EQ(t[3], CMath_Vector3(c.u + d, c.v + d, 0)) << c.dwCell;
    }
}

// The sky texture under both of its paths, and the ambient cube map with
// its six faces.
TEST_F(Weather, SkyTexturesAndTheAmbientCubeMap)
{
    const wchar_t* const kSky[] = {L">textures\\sky_cloudy.dds", L">materials\\sky_cloudy.dds"};
    for (const wchar_t* lpPath : kSky)
    {
        CKyr_Environment::TextureRef kTexture;
        ASSERT_EQ(lpSystem->GetTextureManager()->CreateResource(kTexture, lpPath, 0, 3), Res_Ok);
        ASSERT_TRUE(kTexture.IsValid());
        EXPECT_NE(kTexture->GetTexture(), nullptr);
        EXPECT_EQ(kTexture->GetWidth(), 256u);
        EXPECT_EQ(kTexture->GetHeight(), 128u);
    }
    const fuzztest::Bytes kCube = CTestFiles::Read(L"materials\\kyr\\ambients\\cubemap_overcast.dds");
    // A DDS file starts with a 4-byte mark and a 124-byte header. Six faces of 32 x 32 pixels at 4
    // bytes fill the rest exactly, so there is no room for smaller mip levels.
    ASSERT_EQ(kCube.size(), 128u + 6 * 32 * 32 * 4);
    EXPECT_EQ(std::string(kCube.begin(), kCube.begin() + 4), "DDS ");
    // The second capability field lies at byte 112, lowest byte first. The cube map bit 0x200 and
    // the six face bits 0xFC00 add up to 0xFE00.
    EXPECT_EQ(kCube[112] | (kCube[113] << 8), 0xFE00); // the cube map with all six faces
}

// An environment of one 48 m sector whose ambient's days are the given ones.
class WeatherDraw : public Weather
{
protected:
    void SetUp() override
    {
        Weather::SetUp();
        envtest::MakeSectors(kMap, 1, 1);
        kEnv.Create(&kMap, lpSystem, nullptr);
        const std::wstring kWhite = kFiles.WithBytes(L"white.bmp", WhiteBitmap());
        // A white texture makes the streak light up whichever atlas cell it samples, so the pixel
        // test does not depend on the real atlas.
        lpSystem->GetTextureManager()->CreateResource(kEnv.GetParticleTexture(), kWhite.c_str(), 0, 3);
        std::vector<envtest::SGroup> kRain = envtest::StandardDay({});
        // Rendering type 1 sends the particles to layer 1 as streaks, which is the layer that
        // these tests count and fill.
        kRain.push_back(envtest::Weather(L"Rain", {Float(L"Rendering type", 1.0f), Float(L"Patch", 17.0f)}));
        kRainPath = envtest::WriteDay(kFiles, kRain);
        kPlainPath = envtest::WriteDay(kFiles, envtest::StandardDay({}));
    }
    // One streak 2 m before the camera, 1.5 m high.
    void AddStreak()
    {
        CEffects_System::ParticleNode* p = fx->Add_Particle(fx->GetLayer(1));
        // Reset comes first, because it would overwrite the fields that are set below.
        p->Reset();
        p->kPosition = CMath_Vector3(20.0f, 4.0f, 22.0f);
        p->fHeightFactor = 1.5f;
        p->fRotationAngle = 0.0f;
        p->fOpacity = 1.0f;
        p->dwAtlasCell = 17;
    }
    // Returns how many vertices one RenderWeather call queues. The sprite renderer is cleared
    // first so that sprites from earlier calls are not counted, and nothing is put on screen.
    unsigned long StreakVertices()
    {
        CGraphics_SpriteRenderer* sr = lpSystem->GetSpriteRenderer();
        sr->Clear();
        kEnv.RenderWeather(lpSystem, nullptr, &kCamera, &kMap);
        return sr->GetVertices().GetNumItems();
    }
    CKyr_WorldInitData kMap;
    CKyr_Environment kEnv;
    CDataBase_PlayerData kPlayer;
    std::wstring kRainPath, kPlainPath;
};

TEST_F(WeatherDraw, OnlyTheFirstDaysEffectsDraw)
{
    CKyr_Environment::CAmbient* a = kEnv.AddAmbient();
    envtest::AddDayFromFile(*a, kPlainPath);
    envtest::AddDayFromFile(*a, kRainPath);
    // The player's day is the second one, with rain. Emission follows that choice and fills layer
    // 1, but drawing looks at the ambient's first day, which has no effects, so no vertices come
    // out.
    kPlayer.SetAmbientDay(0, 1);
    kCamera.SetPosition(CMath_Vector3(20, 5, 20));
    kEnv.RefreshWeather(lpSystem, &kCamera, &kMap, nullptr, kPlayer, 12.0f);
    ASSERT_GT(Count(1), 0u);
    EXPECT_EQ(StreakVertices(), 0u);
    // Rain first: every layer-1 particle is drawn once per effect.
    CKyr_Environment::CAmbient* b = kEnv.AddAmbient();
    envtest::AddDayFromFile(*b, kRainPath);
    // The sector has to be pointed at the new ambient, since drawing finds the effects through the
    // camera's sector.
    kEnv.GetSector(0, 0)->dwAmbient = 1;
    Clear();
    AddStreak();
    EXPECT_GT(StreakVertices(), 0u);
}

TEST_F(WeatherDraw, StreaksShowInPixels)
{
    envtest::AddDayFromFile(*kEnv.AddAmbient(), kRainPath);
    ASSERT_TRUE(kEnv.GetParticleTexture().IsValid());
    // The particle is placed by hand because emitted ones land at random positions and could miss
    // the pixel that is read.
    AddStreak();
    CGraphics_SpriteRenderer* sr = lpSystem->GetSpriteRenderer();
    FrameUntilDrawn(0x000000, 2000);
    ASSERT_TRUE(Frame(0x000000, [&] {
        // RenderWeather just queues the sprites; Render draws them, so both have to happen inside
        // the frame, after the clear.
        sr->Clear();
        kEnv.RenderWeather(lpSystem, nullptr, &kCamera, &kMap);
        sr->Render();
    }));
    // The streak stands in the middle of the view, from 1 m below the eye
    // up past it; the sides stay clear.
    const DWORD c = ReadBackBufferPixel(lpDevice, Width / 2, Height / 2 + 10);
    // The shift picks the green byte. The threshold of 200 instead of 255 leaves room for
    // filtering and blending of the white texture.
    EXPECT_GT((c >> 8) & 0xFF, 200u) << std::hex << c;
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 5, Height / 2), 0u);
}
} // namespace
