// Days and ambients: the usable-day rule, the clamps of a sector's light and
// fog, the values carried into failed reads, weather effects from the day
// file's groups, new days written from the empty day, the lightning window
// and the hysteresis of the weather blend along a walk.
#include "ulmex_kyr_environment.h"

#include "core_graphics_camera.h"
#include "core_test_files.h"
#include "ulmex_kyr_test_environment.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace
{
using envtest::Color;
using envtest::Float;

// Each test gets a fresh map of three sectors in one row and an environment with one ambient that
// has no days yet. The map is declared before the environment that receives its address, so it is
// destroyed after it.
class Days : public ::testing::Test
{
protected:
    void SetUp() override
    {
        envtest::MakeSectors(kMap, 3, 1);
        kEnv.Create(&kMap, nullptr, nullptr);
        lpAmbient = kEnv.AddAmbient();
    }
    // Writes the groups to a test file and loads the day from it, so these tests go through the
    // real file reader. The day belongs to the ambient, and the returned pointer is not to be
    // freed.
    CKyr_Environment::CDay* AddDay(const std::vector<envtest::SGroup>& kGroups)
    {
        return envtest::AddDayFromFile(*lpAmbient, envtest::WriteDay(kFiles, kGroups));
    }
    // The record after the sector's evaluation at noon.
    Result Evaluate(int iColumn = 0) { return kEnv.CalculateAmbientForSector(kData, kPlayer, 12.0f, iColumn, 0); }
    CTestFiles kFiles;
    CKyr_WorldInitData kMap;
    CKyr_Environment kEnv;
    CKyr_Environment::CAmbient* lpAmbient = nullptr;
    CDataBase_PlayerData kPlayer;
    CKyr_Environment::SSceneRenderData kData;
};

TEST_F(Days, DayPastTheAmbientsDaysWritesNothing)
{
    AddDay(envtest::StandardDay({}));
    AddDay(envtest::StandardDay({}));
    // These odd values are markers. If they are still there after the error, the failed evaluation
    // wrote nothing into the record.
    kData.fFogStart = 123.0f;
    kData.kDiffuseColor[0] = CMath_Vector3(7, 8, 9);
    // Two days give the valid indices 0 and 1, so 2 is the first one past the end.
    kPlayer.SetAmbientDay(0, 2);
    EXPECT_EQ(Evaluate(), Res_Error);
    EXPECT_FLOAT_EQ(kData.fFogStart, 123.0f);
    EXPECT_EQ(kData.kDiffuseColor[0], CMath_Vector3(7, 8, 9));
    kPlayer.SetAmbientDay(0, 1);
    EXPECT_EQ(Evaluate(), Res_Ok);
    EXPECT_FLOAT_EQ(kData.fFogStart, 10.0f);
    // An ambient index past the list, and one above 1023, have no day.
    kEnv.GetSector(1, 0)->dwAmbient = 1;
    // One ambient exists, so index 1 is already past the list.
    kEnv.GetSector(2, 0)->dwAmbient = 5000;
    EXPECT_EQ(Evaluate(1), Res_Error);
    EXPECT_EQ(Evaluate(2), Res_Error);
}

// The light is colour times power, cut to the range 0 to 1000: 0.5 * 20000 = 10000 becomes 1000,
// and 0.5 * -3 becomes 0. The ambient light follows the same pattern: 0.5 * 4000 = 2000 becomes
// 1000, while 0.5 * 30 = 15 passes unchanged.
TEST_F(Days, LightAndFogAreClamped)
{
    struct
    {
        const char* lpName;
        envtest::SDayValues v;
        // The far value is near plus distance. A distance of 150 counts as 100, so near 30 gives
        // 130. A negative distance also counts as 100 and not as 0: near -5 is raised to 0, and a
        // distance of -10 then gives a far value of 100.
        float fLight, fAmbient, fNear, fFar, fLower, fUpper, fBlendLower, fBlendUpper;
    } kCases[] = {
        {"power above 10000",
         {0.5f, 20000.0f, 1.0f, 1.0f, 30.0f, 150.0f, 5.0f, 1.0f, 50.0f, 20.0f},
         1000.0f,
         0.5f,
         30.0f,
         130.0f,
         1.0f,
         6.0f,
         0.5f,
         0.2f},
        {"negative power",
         {0.5f, -3.0f, 4000.0f, 1.0f, -5.0f, -10.0f, 500.0f, 300.0f, 250.0f, -40.0f},
         0.0f,
         1000.0f,
         0.0f,
         0.0f,
         100.0f,
         200.0f,
         1.0f,
         0.0f},
        {"ambient power not clamped",
         {0.5f, 2.0f, 30.0f, 1.0f, 100.0f, 100.0f, 0.0f, 0.0f, 0.0f, 100.0f},
         1.0f,
         15.0f,
         100.0f,
         200.0f,
         0.0f,
         0.0f,
         0.0f,
         1.0f},
    };
    for (const auto& c : kCases)
    {
        // Drops the day of the previous case, so the new one is the first day again. Without this
        // the evaluation would go on reading the old values.
        lpAmbient->Destroy();
        AddDay(envtest::StandardDay(c.v));
        ASSERT_EQ(Evaluate(), Res_Ok) << c.lpName;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(kData.kDiffuseColor[0].f[i], c.fLight) << c.lpName;
        EXPECT_FLOAT_EQ(kData.kAmbientColor.x, c.fAmbient) << c.lpName;
        EXPECT_FLOAT_EQ(kData.fFogStart, c.fNear) << c.lpName;
        EXPECT_FLOAT_EQ(kData.fFogEnd, c.fFar) << c.lpName;
        EXPECT_FLOAT_EQ(kData.kFogVerticalData.x, c.fLower) << c.lpName;
        // The upper height is the lower one plus the extent: 1 + 5 = 6. In the second case 300 and
        // 500 are each limited to 100, which gives 100 and 200.
        EXPECT_FLOAT_EQ(kData.kFogVerticalData.y, c.fUpper) << c.lpName;
        // The blends are given in percent and stored as fractions from 0 to 1: 50 becomes 0.5, 250
        // becomes 1 and -40 becomes 0.
        EXPECT_FLOAT_EQ(kData.kFogVerticalData.z, c.fBlendLower) << c.lpName;
        EXPECT_FLOAT_EQ(kData.kFogVerticalData.w, c.fBlendUpper) << c.lpName;
    }
}

TEST_F(Days, FailedReadsShowTheCarriedValue)
{
    // Without "Ambient power" the power starts from 0; without "Fog color"
    // the last colour read (the specular colour) shows.
    std::vector<envtest::SGroup> kDay = envtest::StandardDay({});
    // Removes a channel by its title, so that reading it from the loaded day fails.
    auto Drop = [](envtest::SGroup& g, const wchar_t* lpTitle) {
        for (size_t i = 0; i < g.kChannels.size(); ++i)
            if (g.kChannels[i].kTitle == lpTitle)
                g.kChannels.erase(g.kChannels.begin() + static_cast<long>(i));
    };
    Drop(kDay[0], L"Ambient power");
    Drop(kDay[0], L"Specular color");
    // The specular colour is put back with three different components, so it can be recognised
    // when it turns up as the fog colour.
    kDay[0].kChannels.push_back(Color(L"Specular color", 0.1f, 0.2f, 0.3f));
    Drop(kDay[1], L"Fog color");
    Drop(kDay[1], L"Fog distance");
    AddDay(kDay);
    ASSERT_EQ(Evaluate(), Res_Ok);
    EXPECT_FLOAT_EQ(kData.kAmbientColor.x, 0.0f);
    EXPECT_FLOAT_EQ(kData.kAmbientColor.w, 1.0f);
    EXPECT_FLOAT_EQ(kData.fFogColor[0], 0.1f);
    EXPECT_FLOAT_EQ(kData.fFogColor[2], 0.3f);
    // "Fog distance" carries "Fog near" (10): far = 10 + 10.
    EXPECT_FLOAT_EQ(kData.fFogEnd, 20.0f);
}

// The first two groups hold the day's own light and fog channels, so a day with just those has no
// weather effects. Each further group becomes one effect, in file order.
TEST_F(Days, WeatherEffectsComeFromTheGroupsAfterTheFirstTwo)
{
    std::vector<envtest::SGroup> kDay = envtest::StandardDay({});
    CKyr_Environment::CDay* lpPlain = AddDay(kDay);
    EXPECT_EQ(lpPlain->GetNumWeatherEffects(), 0u);
    for (unsigned long i = 0; i < CKyr_Environment::CDay::NumChannels; ++i)
        EXPECT_TRUE(lpPlain->GetHandle(i).IsValid()) << i;

    kDay.push_back(envtest::Weather(L"Rain", {Float(L"Density", 12.0f), Float(L"Speed", 3.0f)}));
    kDay.push_back(envtest::Weather(std::wstring(200, L'w'), {Float(L"Patch", 5.0f)}));
    CKyr_Environment::CDay* lpRain = AddDay(kDay);
    ASSERT_EQ(lpRain->GetNumWeatherEffects(), 2u);
    CKyr_WeatherEffects* lpEffect = lpRain->GetWeatherEffect(0);
    EXPECT_STREQ(lpEffect->GetName(), L"Rain");
    EXPECT_TRUE(lpEffect->GetHandle(CKyr_WeatherEffects::Channel_Speed).IsValid());
    // The group has no "Size" channel. An effect with missing channels is still valid, so a handle
    // has to be checked before it is used.
    EXPECT_FALSE(lpEffect->GetHandle(CKyr_WeatherEffects::Channel_Size).IsValid());
    // The name of 200 characters is cut to 127.
    EXPECT_EQ(std::wstring(lpRain->GetWeatherEffect(1)->GetName()), std::wstring(127, L'w'));
    // The cut name no longer names the group: its channels stay unbound.
    EXPECT_FALSE(lpRain->GetWeatherEffect(1)->GetHandle(CKyr_WeatherEffects::Channel_Patch).IsValid());
    // Saving writes the three lines only.
    EXPECT_EQ(envtest::Text(fuzztest::Written(*lpRain)).find(L"Rain"), std::wstring::npos);
}

// A missing file still adds a day to the ambient, so the evaluation returns Res_Ok, unlike a day
// index past the end. With no channel bound, the reads fail and the carried zeros show.
TEST_F(Days, MissingDayFileLeavesUnboundHandlesAndZeroLight)
{
    CKyr_Environment::CDay* lpDay = envtest::AddDayFromFile(*lpAmbient, L"maps\\kyr\\none\\missing.day");
    for (unsigned long i = 0; i < CKyr_Environment::CDay::NumChannels; ++i)
        EXPECT_FALSE(lpDay->GetHandle(i).IsValid()) << i;
    // The light starts at 1 so that the zeros below are known to have been written by the
    // evaluation.
    kData.kDiffuseColor[0] = CMath_Vector3(1, 1, 1);
    ASSERT_EQ(Evaluate(), Res_Ok);
    EXPECT_EQ(kData.kDiffuseColor[0], CMath_Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(kData.fFogEnd, 0.0f);
}

TEST_F(Days, AddDayWritesTheEmptyDayUnderItsName)
{
    // The name ends in the number given to AddDay, 3, and the new day's index, which is 2 because
    // two days are added before it.
    const wchar_t* const lpPath = L"maps\\kyr\\level_a\\days\\day_3_2.day";
    // A file left by an earlier run is removed first, so the one read below was written by this
    // test.
    DeleteFileW(lpPath);
    AddDay(envtest::StandardDay({}));
    AddDay(envtest::StandardDay({}));
    CKyr_Environment::CDay* lpDay = lpAmbient->AddDay(3);
    ASSERT_NE(lpDay, nullptr);
    EXPECT_STREQ(lpDay->GetFileName(), lpPath);
    EXPECT_EQ(lpAmbient->GetNumDays(), 3u);
    for (unsigned long i = 0; i < CKyr_Environment::CDay::NumChannels; ++i)
        EXPECT_TRUE(lpDay->GetHandle(i).IsValid()) << i;

    // The file is plain block text and loads with every channel bound.
    const fuzztest::Bytes kBytes = CTestFiles::Read(lpPath);
    ASSERT_GT(kBytes.size(), 2u);
    // 0xFF is the first byte of the little-endian UTF-16 byte order mark.
    EXPECT_EQ(kBytes[0], 0xFF);
    CKyr_Environment::CAmbient kOther;
    // Loading into a separate ambient checks what is on disk, not the state that lpDay already has
    // in memory.
    CKyr_Environment::CDay* lpLoaded = envtest::AddDayFromFile(kOther, lpPath);
    for (unsigned long i = 0; i < CKyr_Environment::CDay::NumChannels; ++i)
        EXPECT_TRUE(lpLoaded->GetHandle(i).IsValid()) << i;
    EXPECT_EQ(lpLoaded->GetNumWeatherEffects(), 0u);
    DeleteFileW(lpPath);
}

// The active flag carries over from one refresh to the next, so the hours of the walk have to be
// visited in order.
TEST_F(Days, LightningStartsInsideItsWindowAndEndsAfterItsDuration)
{
    AddDay(envtest::StandardDay({}));
    CGraphics_Camera kCamera;
    kCamera.SetPosition(CMath_Vector3(10, 0, 10));
    // The initial start hour never comes.
    for (float h = 0.0f; h <= 24.0f; h += 0.01f)
    {
        kEnv.RefreshWeather(nullptr, &kCamera, &kMap, nullptr, kPlayer, h);
        ASSERT_EQ(kEnv.IsLightningActive(), 0) << h;
    }
    // For a start at 14.0 and a duration of 0.1, the window opens slightly early, between 13.94
    // and 13.96. It is still active at 14.09 and off at 14.1, which is start plus duration.
    struct
    {
        float fHour;
        int bActive;
    } kWalk[] = {{13.90f, 0}, {13.94f, 0}, {13.96f, 1}, {14.0f, 1}, {14.09f, 1}, {14.1f, 0}, {14.11f, 0}};
    kEnv.StartLightning(14.0f, 0.1f);
    for (const auto& s : kWalk)
    {
        ASSERT_EQ(kEnv.RefreshWeather(nullptr, &kCamera, &kMap, nullptr, kPlayer, s.fHour), Res_Ok);
        EXPECT_EQ(kEnv.IsLightningActive(), s.bActive) << s.fHour;
    }
    // A frame that jumps into the window late (14.04) still starts it.
    kEnv.SetLightningActive(0);
    kEnv.RefreshWeather(nullptr, &kCamera, &kMap, nullptr, kPlayer, 14.04f);
    EXPECT_EQ(kEnv.IsLightningActive(), 1);
}

// The blend depends on the position and on its previous state, so the order of the steps matters:
// x = 34 gives full density before the blend has switched on and a reduced one afterwards.
TEST_F(Days, WeatherBlendSwitchesNearTheCentreWithHysteresis)
{
    // Sectors (0, 0) and (1, 0) share ambient 0; (2, 0) has ambient 1.
    std::vector<envtest::SGroup> kDay = envtest::StandardDay({});
    kDay.push_back(envtest::Weather(L"Rain", {Float(L"Density", 30.0f)}));
    AddDay(kDay);
    // The second ambient gets the same groups, rain included, so the sectors differ in their
    // ambient index and not in their weather.
    envtest::AddDayFromFile(*kEnv.AddAmbient(), envtest::WriteDay(kFiles, kDay));
    kEnv.GetSector(2, 0)->dwAmbient = 1;
    // The stored density is cleared so that the 30 expected below has to come from the refresh.
    kEnv.GetDay(0, 0)->GetWeatherEffect(0)->SetDensity(0);
    CGraphics_Camera kCamera;
    // The sector centres lie at x = 24 and x = 72, and 24 is also half a sector's width. While
    // blending, the density falls with the distance from the centre and is halved: at 72.47 it is
    // 30 * (1 - 0.47 / 24) * 0.5, about 14.71, and at 34 it is 30 * (1 - 10 / 24) * 0.5 = 8.75.
    // The last step, 24.4, is 0.4 from the centre of (0, 0), within the 0.48 limit, and there the
    // blend switches off.
    struct
    {
        float x, z;
        int bBlend;
        float fDensity;
    } kWalk[] = {
        {24.0f, 36.0f, 0, 30.0f},                               // at the centre of (0, 0): all neighbours match
        {34.0f, 36.0f, 0, 30.0f},                               // 10 units inside: full density
        {72.5f, 36.0f, 0, 30.0f},                               // 0.5 from the centre of (1, 0)
        {72.47f, 36.0f, 1, 30.0f * (1.0f - 0.47f / 24) * 0.5f}, // within 0.48: the blend switches on
        {34.0f, 36.0f, 1, 30.0f * (1.0f - 10.0f / 24) * 0.5f},  // back in (0, 0) it stays on
        {24.4f, 36.0f, 0, 30.0f},                               // until its centre is reached
    };
    for (const auto& s : kWalk)
    {
        kCamera.SetPosition(CMath_Vector3(s.x, 0, s.z));
        ASSERT_EQ(kEnv.RefreshWeather(nullptr, &kCamera, &kMap, nullptr, kPlayer, 12.0f), Res_Ok);
        EXPECT_EQ(kEnv.GetWeatherBlend(), s.bBlend) << s.x;
        EXPECT_NEAR(kEnv.GetWeatherDensity(), s.fDensity, 1e-4f) << s.x;
    }
}
} // namespace
