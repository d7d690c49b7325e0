// The sample level's environment and days as the build makes them, then
// mutated environment.txt and .day files: every one loads, its queries and
// blends answer with finite values, and it saves again; bounded time and
// memory, fixed seeds.
#include "ulmex_kyr_environment.h"

#include "core_graphics_camera.h"
#include "core_test_fuzz_blocktext.h"
#include "ulmex_kyr_test_environment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// The order matters to MutatedDayFiles, which checks the file at index 1 for content before it
// starts. The paths are relative, so the tests have to run from the folder that holds the built
// maps.
const wchar_t* const kSampleDayFiles[] = {L"maps\\kyr\\level_a\\days\\day_0_0.day", L"maps\\kyr\\level_a\\days\\day_0_1.day",
                                    L"maps\\kyr\\level_a\\days\\day_1_0.day", L"maps\\kyr\\level_a\\days\\empty.day"};

// Loads a level's map and environment from the run folder.
void LoadLevel(const wchar_t* lpLevel, CKyr_WorldInitData& kMap, CKyr_Environment& kEnv)
{
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on with
    // whatever was loaded. The map has to be loaded before Create, which takes it, and Create has
    // to come before the environment's own file.
    ASSERT_EQ(kMap.LoadFromFile(terraintest::LevelFile(lpLevel, L"mapinfo.txt").c_str(), nullptr), Res_Ok);
    kEnv.Create(&kMap, nullptr, nullptr);
    ASSERT_EQ(kEnv.LoadFromFile(terraintest::LevelFile(lpLevel, L"environment.txt").c_str(), nullptr), Res_Ok);
}

// Light and fog at a few places of the map: finite and inside the clamps.
void ExpectSaneBlends(CKyr_Environment& kEnv, const CKyr_WorldInitData& kMap, float fHour, size_t dwInput)
{
    CDataBase_PlayerData kPlayer;
    CGraphics_Camera kCamera;
    CKyr_Environment::SSceneRenderData kData;
    kData.lpCamera = &kCamera;
    // Each fraction runs x up and z down across the map: 0.37 gives x = 0.37 and z = 0.63 of the
    // size. The last one, -3, lies off the map on both axes, at x = -3 widths and z = 4 heights.
    const float kX[] = {0.0f, 0.37f, 0.99f, -3.0f};
    for (float f : kX)
    {
        kCamera.SetPosition(CMath_Vector3(f * kMap.GetMapFloatWidth(), 0.0f, (1.0f - f) * kMap.GetMapFloatHeight()));
        kEnv.CalculateEnvironmentForTime(kData, kPlayer, fHour);
        // A NaN fails both comparisons and infinity fails the upper one, so the range test also
        // proves that the value is finite. The same holds for the fog checks below.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(kData.kDiffuseColor[0].f[i] >= 0.0f && kData.kDiffuseColor[0].f[i] <= 1000.0f) << dwInput;
        ASSERT_TRUE(kData.fFogStart >= 0.0f && kData.fFogStart <= 100.0f) << dwInput;
        ASSERT_TRUE(kData.fFogEnd >= 0.0f && kData.fFogEnd <= 200.0f) << dwInput;
        ASSERT_TRUE(kData.kFogVerticalData.z >= 0.0f && kData.kFogVerticalData.z <= 1.0f) << dwInput;
    }
}

TEST(EnvironmentSample, BothLevelsLoadTheirAmbientsRegionsAndZones)
{
    const wchar_t* const kLevels[] = {terraintest::SmallLevel, terraintest::PlayLevel};
    for (const wchar_t* lpLevel : kLevels)
    {
        CKyr_WorldInitData kMap;
        CKyr_Environment kEnv;
        LoadLevel(lpLevel, kMap, kEnv);
        // The counts are asserted rather than expected because the lines below index ambients,
        // days and regions by fixed numbers.
        ASSERT_EQ(kEnv.GetNumAmbients(), 2u);
        ASSERT_EQ(kEnv.GetAmbient(0)->GetNumDays(), 2u);
        ASSERT_EQ(kEnv.GetAmbient(1)->GetNumDays(), 1u);
        EXPECT_STREQ(kEnv.GetDay(0, 1)->GetName(), L"rain");
        ASSERT_EQ(kEnv.GetNumRegions(), 3u);
        EXPECT_EQ(kEnv.GetRegion(0)->HasScript(), 0);
        for (unsigned long c = 0; c < kEnv.GetNumColumns(); ++c)
            for (unsigned long r = 0; r < kEnv.GetNumRows(); ++r)
            {
                // Zone 21 + region, but 7 in sector (1, 1), the item holders' sample.
                const unsigned long z = kEnv.GetZoneForSector(c, r);
                // The condition covers the whole sum: sector (1, 1) expects 7, while a sector in
                // region 2 expects 21 + 2 = 23. This ties the zone table to the region table
                // without listing the cells.
                EXPECT_EQ(z, c == 1 && r == 1 ? 7u : 21 + kEnv.GetRegionIndexForSector(c, r)) << c << " " << r;
            }
        // The last region holds cave sectors.
        EXPECT_EQ(kEnv.GetSectorAmbient(kEnv.GetNumColumns() - 1, kEnv.GetNumRows() - 1), 1u);
        // The 2 is the ambient count asserted above. Each day has to resolve a handle for each
        // channel, so a channel name that the day file and the loader spell differently shows up
        // here.
        for (unsigned long a = 0; a < 2; ++a)
            for (unsigned long d = 0; d < kEnv.GetAmbient(a)->GetNumDays(); ++d)
                for (unsigned long i = 0; i < CKyr_Environment::CDay::NumChannels; ++i)
                    EXPECT_TRUE(kEnv.GetDay(a, d)->GetHandle(i).IsValid()) << a << " " << d << " " << i;
        CKyr_WeatherEffects* lpRain = kEnv.GetDay(0, 1)->GetWeatherEffect(0);
        ASSERT_NE(lpRain, nullptr);
        EXPECT_STREQ(lpRain->GetName(), L"Rain");
        for (unsigned long i = 0; i < CKyr_WeatherEffects::NumChannels; ++i)
            EXPECT_TRUE(lpRain->GetHandle(i).IsValid()) << i;
        EXPECT_EQ(kEnv.GetDay(0, 0)->GetNumWeatherEffects(), 0u);
        ExpectSaneBlends(kEnv, kMap, 12.0f, 0);
    }
}

TEST(EnvironmentFuzz, MutatedEnvironmentFiles)
{
    CKyr_WorldInitData kMap;
    CKyr_Environment kSample;
    LoadLevel(terraintest::SmallLevel, kMap, kSample);
    // Mutation starts from two forms of the same environment: the file as the build wrote it and
    // the text that the class itself saves.
    std::vector<fuzztest::Bytes> kSeeds = {
        CTestFiles::Read(terraintest::LevelFile(terraintest::SmallLevel, L"environment.txt")),
        fuzztest::Written(kSample)};
    ASSERT_FALSE(kSeeds[0].empty()) << "run the build (target sample_level)";
    // The fragments aim at the block keywords and at bad cells. 4294967295 is the largest 32-bit
    // unsigned value, the one that -1 turns into, so that sector lies far outside any table.
    EXPECT_TRUE(fuzztest::FuzzBlockText(
        6302, kSeeds,
        {L"addambient:", L"addregion:", L"sectordata:", L"sector: 4294967295 0", L"sector: 1 1", L"addzone: ",
         L"addday:", L"cFileName: maps\\kyr\\level_a\\days\\day_0_1.day", L"cFileName: ", L"script: ", L"name: "},
        400, [&] {
            // Each call hands over a new environment, so regions read from one input cannot pile
            // up in the next. They share kMap, which has to outlive them.
            auto p = std::make_unique<CKyr_Environment>();
            p->Create(&kMap, nullptr, nullptr);
            return p;
        }));
    // A damaged file's environment still answers and blends.
    CKyr_Environment kDamaged;
    kDamaged.Create(&kMap, nullptr, nullptr);
    // The damage is deliberate: an ambient index far past the single ambient, a sector line
    // without its row and a sector at -1 -1. 4000000000 fits an unsigned 32-bit value but not a
    // signed one.
    terraintest::LoadLines(kDamaged, {L"{",
                                      L"addambient:",
                                      L"{",
                                      L"addday:",
                                      L"{",
                                      L"cFileName: maps\\kyr\\level_a\\days\\day_0_1.day",
                                      L"}",
                                      L"}",
                                      L"sectordata:",
                                      L"{",
                                      L"sector: 0 0",
                                      L"{",
                                      L"addambient: 4000000000",
                                      L"}",
                                      L"sector: 1",
                                      L"sector: -1 -1",
                                      L"{",
                                      L"}",
                                      L"}",
                                      L"}"});
    // Hour 30 lies past the end of the day, so the time is out of range as well as the ambient
    // index.
    ExpectSaneBlends(kDamaged, kMap, 30.0f, 0);
    // The index is kept as read. Range checking is left to the code that looks the ambient up,
    // which the blend above has just gone through.
    EXPECT_EQ(kDamaged.GetSectorAmbient(0, 0), 4000000000u);
}

TEST(EnvironmentFuzz, MutatedDayFiles)
{
    std::vector<fuzztest::Bytes> kSeeds;
    for (const wchar_t* lpPath : kSampleDayFiles)
        kSeeds.push_back(CTestFiles::Read(lpPath));
    ASSERT_FALSE(kSeeds[1].empty()) << "run the build (target sample_level)";
    CTestFiles kFiles;
    CKyr_WorldInitData kMap;
    envtest::MakeSectors(kMap, 1, 1);
    // The nodes carry a NaN and values near the float limit of about 3.4e38, where multiplying
    // 1e38 by 4 already overflows. The length of -1 tests a curve that would end before it starts.
    fuzztest::CMutator kMutator(
        6303, kSeeds,
        fuzztest::BlockFragments({L"addgroup:", L"addline:", L"addtitle: Rain", L"addtitle: Ambient", L"addchannel:",
                                  L"addcontrollertype: float_linear4", L"addcontrollertype: int", L"setlength: -1",
                                  L"addnode: nan 1 1 1 1", L"addnode: 1e38 1e38 -1e38 1e38 1e38"}));
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 300; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        // The measured span encloses the inner block, so the environment, its day and its data are
        // destroyed again before End looks at the bounds.
        kBounds.Begin();
        {
            const std::wstring kPath = kFiles.WithBytes(L"fuzz.day", kInput);
            CKyr_Environment kEnv;
            kEnv.Create(&kMap, nullptr, nullptr);
            // Even a badly damaged file has to yield a day object, since the loop below reads its
            // effects through this pointer.
            CKyr_Environment::CDay* lpDay = envtest::AddDayFromFile(*kEnv.AddAmbient(), kPath);
            ASSERT_NE(lpDay, nullptr);
            CKyr_Environment::SSceneRenderData kData;
            CDataBase_PlayerData kPlayer;
            // The hours run from 0 to 29 and start over, so some of the inputs are evaluated past
            // hour 24.
            kEnv.CalculateAmbientForSector(kData, kPlayer, static_cast<float>(i % 30), 0, 0);
            ASSERT_FALSE(kData.kDiffuseColor[0].x > 1000.0f) << "input " << i;
            CGraphics_Camera kCamera;
            kCamera.SetPosition(CMath_Vector3(24, 0, 24));
            // The refresh below gets no graphics system, so there is nowhere to put particles. A
            // density of 0 asks for none, while the curves of the effects are still there to be
            // evaluated.
            for (unsigned long e = 0; e < lpDay->GetNumWeatherEffects(); ++e)
                lpDay->GetWeatherEffect(e)->SetDensity(0);
            kEnv.RefreshWeather(nullptr, &kCamera, &kMap, nullptr, kPlayer, 12.0f);
        }
        // One input over the bounds ends the run, and its index together with the fixed seed is
        // enough to find it again.
        if (!kBounds.End(i))
            break;
    }
}
} // namespace
