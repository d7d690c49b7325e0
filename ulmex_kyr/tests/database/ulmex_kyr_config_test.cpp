// The game's settings record: its stored form, reading damaged and partial
// blocks, the one instance of each process and saving it safely.
#include "ulmex_kyr_database_config.h"

#include "core_file_saver.h"
#include "core_test_files.h"
#include "core_test_process.h"
#include "ulmex_kyr_test_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace kyrtest;

namespace
{
// Every value of the record differs from its default.
void FillOdd(CDataBase_Config& k)
{
    // A field left at its default would hide a key that Save or Load forgets, because the round
    // trip would still compare equal. A new setting therefore needs a line here.
    k.dwDisplayWidth = 1280;
    k.dwDisplayHeight = 720;
    k.dwFullscreenBpp = 16;
    k.dwFullscreenRefreshRate = 75;
    k.bRenderSelections = 0;
    k.dwShadowTextureSize = 3;
    k.bShadowsOn = 0;
    k.dwShadowQuality = 2;
    k.dwGenericRenderingDistance = 1;
    k.bExposureLock = 0;
    // The fractions used here are exact both in binary and in six decimals, so they come back from
    // the text bit for bit.
    k.fExposureRed = 90.5f;
    k.fExposureGreen = 80.25f;
    k.fExposureBlue = 120.0f;
    k.dwGrassDensity = 3;
    k.dwGrassRenderingDistance = 2;
    k.bRenderGrass = 0;
    k.bAnimateGrass = 1;
    k.dwEffectsRenderingDistance = 0;
    k.dwEffectsRenderingDetail = 2;
    k.bSoundsOn = 0;
    k.bMusicOn = 0;
    k.fSoundVolume = 12.5f;
    k.fMusicVolume = 99.0f;
    k.fMouseSensitivityHor = 1.5f;
    k.fMouseSensitivityVer = 2.5f;
    k.dwLanguage = 1;
    k.dwVoiceLanguage = 2;
    k.dwAutosaveInterval = 3;
    k.bUseHardwareMouseCursor = 0;
    k.bDebug = 0;
    // Lies above 2147483647, so writing it as a signed number would show as -294967296.
    k.dwNumQuickSaves = 4000000000u;
    k.fKeySensitivityHor = 7.0f;
    k.fKeySensitivityVer = 8.0f;
    k.bShowCraftingComponentsInTooltip = -2;
    k.bAllowWindowedMode = 1;
}

bool SameValues(const CDataBase_Config& a, const CDataBase_Config& b)
{
    // The casts narrow both objects to the part that holds the settings, leaving out whatever the
    // record adds to it. Bytes are compared, so a float matches only with the same bits: 0.0 and
    // -0.0 would differ.
    return std::memcmp(static_cast<const SDataBase_ConfigValues*>(&a), static_cast<const SDataBase_ConfigValues*>(&b),
                       sizeof(SDataBase_ConfigValues)) == 0;
}

std::vector<unsigned char> ReadFileBytes(const std::wstring& kPath) { return CTestFiles::Read(kPath.c_str()); }
} // namespace

TEST(Config, DefaultsSaveInTheFixedOrder)
{
    CDataBase_Config kConfig;
    // The text is compared line by line, so order, tabs and decimals all count. The 34 keys cover
    // 35 fields, as the resolution puts two on one line.
    const Lines kExpected = {
        L"\t{",
        L"\tdisplay_resolution: 1680 1050",
        L"\trenderselections: 1",
        L"\tfullscreen_bpp: 32",
        L"\tfullscreen_refresh_rate: 60",
        L"\tshadow_texture_size: 1",
        L"\tshadows_on: 1",
        L"\tshadow_quality: 0",
        L"\tgeneric_rendering_distance: 0",
        L"\texposure_lock: 1",
        L"\texposure_red: 100.000000",
        L"\texposure_green: 100.000000",
        L"\texposure_blue: 100.000000",
        L"\tgrass_density: 1",
        L"\tgrass_rendering_distance: 1",
        L"\trender_grass: 1",
        L"\tanimate_grass: 0",
        L"\teffects_rendering_distance: 2",
        L"\teffects_rendering_detail: 0",
        L"\tsounds_on: 1",
        L"\tmusic_on: 1",
        L"\tsound_volume: 100.000000",
        L"\tmusic_volume: 35.000000",
        L"\tmouse_sensitivity_hor: 40.000000",
        L"\tmouse_sensitivity_ver: 60.000000",
        L"\tlanguage: 0",
        L"\tvoice_language: 0",
        L"\tautosave_interval: 1",
        L"\tuse_hardware_mouse_cursor: 1",
        L"\tdebug: 1",
        L"\tnumquicksaves: 0",
        L"\tkeysensitivityhor: 40.000000",
        L"\tkeysensitivityver: 40.000000",
        L"\tshowcraftingcomponentsintooltip: 1",
        L"\tallow_windowed_mode: 0",
        L"\t}",
    };
    EXPECT_EQ(SavedLines(kConfig), kExpected);
    // The mark comes first, once.
    CFile_Parser kTarget;
    SaveInto(kConfig, kTarget);
    // Six bytes are the two of the mark plus two each for the tab and the brace; the assertion
    // ends the test before a shorter buffer is indexed.
    ASSERT_GE(kTarget.GetSize(), 6u);
    // FF FE is the byte order mark of little-endian UTF-16, in which the low byte comes first;
    // that puts the tab at offset 2 and the brace at 4.
    EXPECT_EQ(kTarget.GetData()[0], 0xFF);
    EXPECT_EQ(kTarget.GetData()[1], 0xFE);
    EXPECT_EQ(kTarget.GetData()[2], '\t');
    EXPECT_EQ(kTarget.GetData()[4], '{');
}

TEST(Config, EveryKeyRoundTrips)
{
    CDataBase_Config kFrom, kTo;
    // Only the source is filled; the target keeps its defaults, so a key lost on either way shows
    // up as a difference.
    FillOdd(kFrom);
    const Lines kLines = RoundTrip(kFrom, kTo);
    EXPECT_EQ(kLines.size(), 36u); // 34 keys between the braces
    EXPECT_TRUE(SameValues(kFrom, kTo)) << Joined(kLines);
    // Unsigned quick saves stay unsigned; the tooltip flag is signed.
    EXPECT_NE(std::find(kLines.begin(), kLines.end(), L"\tnumquicksaves: 4000000000"), kLines.end());
    EXPECT_NE(std::find(kLines.begin(), kLines.end(), L"\tshowcraftingcomponentsintooltip: -2"), kLines.end());
}

TEST(Config, ReaderCases)
{
    CDataBase_Config kDefaults;
    // Each case pairs a block of text with a check. The lambdas capture nothing, which is what
    // lets them be stored as plain function pointers.
    struct SCase
    {
        const char* lpName;
        const wchar_t* lpText;
        void (*lpExpect)(const CDataBase_Config&);
    } kCases[] = {
        {"empty block", L"{\n}\n", [](const CDataBase_Config& k) { EXPECT_TRUE(SameValues(k, CDataBase_Config())); }},
        {"one resolution number", L"{\ndisplay_resolution: 1280\n}\n",
         [](const CDataBase_Config& k) {
             // The one number sets the width. The height shows the default 1050 and not the 720
             // that FillOdd put there before the load.
             EXPECT_EQ(k.dwDisplayWidth, 1280u);
             EXPECT_EQ(k.dwDisplayHeight, 1050u);
         }},
        {"no blank after the colon", L"{\ndebug:0\nmusic_volume:5\n}\n",
         [](const CDataBase_Config& k) {
             // Without the blank the keyword is not recognised, so both lines are skipped and the
             // defaults 1 and 35 stand instead of the 0 and 99 from FillOdd.
             EXPECT_EQ(k.bDebug, 1);
             EXPECT_EQ(k.fMusicVolume, 35.0f);
         }},
        {"a repeated key takes the last value", L"{\nlanguage: 3\nlanguage: 5\n}\n",
         [](const CDataBase_Config& k) { EXPECT_EQ(k.dwLanguage, 5u); }},
        {"values that do not scan leave the defaults", L"{\nsound_volume: loud\nfullscreen_bpp: x\n\tshadows_on: 0\n}\n",
         [](const CDataBase_Config& k) {
             // Two values that do not scan do not stop the reader: the indented shadows_on line
             // after them still turns its default of 1 into 0.
             EXPECT_EQ(k.fSoundVolume, 100.0f);
             EXPECT_EQ(k.dwFullscreenBpp, 32u);
             EXPECT_EQ(k.bShadowsOn, 0);
         }},
        {"keys are case-sensitive, unknown lines ignored", L"{\nDEBUG: 0\nno_such_key: 1\nmusic_on: 0\n}\n",
         [](const CDataBase_Config& k) {
             EXPECT_EQ(k.bDebug, 1);
             EXPECT_EQ(k.bMusicOn, 0);
         }},
        {"the block ends at its brace", L"{\nlanguage: 2\n}\nlanguage: 9\n",
         [](const CDataBase_Config& k) { EXPECT_EQ(k.dwLanguage, 2u); }},
    };
    for (const SCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CDataBase_Config kConfig;
        // On a fresh object a Load that never resets would pass too, as the defaults would already
        // be there.
        FillOdd(kConfig); // Load starts from the defaults
        EXPECT_EQ(LoadText(kConfig, kCase.lpText), Res_Ok);
        kCase.lpExpect(kConfig);
    }
}

TEST(Config, FilesSaveSafelyAndMissingOnesKeepTheDefaults)
{
    CTestFiles kFiles;
    const std::wstring kPath = kFiles.Path(L"game_kyr.config.txt");
    CDataBase_Config kConfig;
    // A missing file is reported as a failure, yet the record must stay usable with its defaults.
    EXPECT_NE(kConfig.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
    EXPECT_TRUE(SameValues(kConfig, CDataBase_Config()));

    ASSERT_EQ(kConfig.SaveToFile(kPath.c_str()), Res_Ok);
    const std::vector<unsigned char> kSaved = ReadFileBytes(kPath);
    ASSERT_FALSE(kSaved.empty());

    // A write that fails leaves the old file as it was.
    FillOdd(kConfig);
    CFile_Saver::SetWriteFailureForTests(1);
    EXPECT_NE(kConfig.SaveToFile(kPath.c_str()), Res_Ok);
    // The switch is static and would make later saves fail as well. The check before it is an
    // EXPECT, which carries on after a failure, so this line is reached either way.
    CFile_Saver::SetWriteFailureForTests(0);
    EXPECT_EQ(ReadFileBytes(kPath), kSaved);

    CDataBase_Config kLoaded;
    // Filled with other values so that the defaults found afterwards must have come from the load.
    FillOdd(kLoaded);
    ASSERT_EQ(kLoaded.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
    EXPECT_TRUE(SameValues(kLoaded, CDataBase_Config()));
}

// The committed settings file is what Save writes of the defaults;
// KYR_WRITE_SAMPLES=1 writes it again into the source's data folder.
TEST(Config, CommittedSampleFileHoldsTheDefaults)
{
    CTestFiles kFiles;
    const std::wstring kFresh = kFiles.Path(L"fresh.config.txt");
    CDataBase_Config kConfig;
    ASSERT_EQ(kConfig.SaveToFile(kFresh.c_str()), Res_Ok);
    const std::wstring kSample = std::wstring(KYR_DATA_SOURCE_DIR) + L"/config/game_kyr.config.txt";
    const char* lpWrite = std::getenv("KYR_WRITE_SAMPLES");
    if (lpWrite && std::strcmp(lpWrite, "1") == 0)
    {
        // Written before the comparison below, so a run with the variable set checks the file it
        // has just renewed.
        ASSERT_EQ(kConfig.SaveToFile(kSample.c_str()), Res_Ok);
    }
    // Compares whole files byte by byte, mark and line ends included. A changed default or a new
    // key fails here until the sample is written again.
    EXPECT_EQ(ReadFileBytes(kSample), ReadFileBytes(kFresh));
}

namespace
{
// Tells the child test that it was started by its parent; the child inherits it with the
// environment.
const wchar_t kChildVariable[] = L"KYR_CONFIG_CHILD";
}

TEST(GlobalConfigTest, ExistsWithDefaultsAndEachProcessHasItsOwn)
{
    ASSERT_NE(GlobalConfig, nullptr);
    // Copies just the settings part, which is also all that is put back further down.
    const SDataBase_ConfigValues kBefore = *GlobalConfig;
    // If the two processes shared one instance, the child would see these values and fail its
    // comparison.
    FillOdd(*GlobalConfig);
    SetEnvironmentVariableW(kChildVariable, L"1");
    // The child test is disabled so that a normal run leaves it out, hence the flag that admits
    // disabled tests. Colour is off so that the summary can be searched as plain text.
    SProgramRun kRun = RunProgram(ProgramBesideTest(L"ulmex_kyr_database_tests.exe"),
                                  {L"--gtest_filter=GlobalConfigChild.*", L"--gtest_also_run_disabled_tests",
                                   L"--gtest_color=no"},
                                  60000);
    SetEnvironmentVariableW(kChildVariable, nullptr);
    // Restored ahead of the assertions, since a failing ASSERT leaves the function at once and
    // would pass the odd values on to later tests.
    static_cast<SDataBase_ConfigValues&>(*GlobalConfig) = kBefore;
    ASSERT_TRUE(kRun.bFinished) << kRun.kOutput;
    EXPECT_EQ(kRun.dwExitCode, 0u) << kRun.kOutput;
    // An exit code of 0 is not enough: a filter that matches nothing, or a skipped test, gives
    // that too. The summary has to count one test as passed.
    EXPECT_NE(kRun.kOutput.find("[  PASSED  ] 1 test"), std::string::npos) << kRun.kOutput;
    // The old values are back by now, so this checks that the instance held the defaults when the
    // test began.
    EXPECT_TRUE(SameValues(*GlobalConfig, CDataBase_Config()));
}

// Run by the test above in a child process.
TEST(GlobalConfigChild, DISABLED_HasTheDefaults)
{
    // With no buffer the call returns the size it would need, 2 for the value "1" with its
    // terminator, and 0 when the variable is not set.
    if (!GetEnvironmentVariableW(kChildVariable, nullptr, 0))
        GTEST_SKIP() << "runs only as the child of GlobalConfigTest";
    ASSERT_NE(GlobalConfig, nullptr);
    EXPECT_TRUE(SameValues(*GlobalConfig, CDataBase_Config()));
}
