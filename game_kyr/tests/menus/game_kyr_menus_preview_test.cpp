// The preview level without an engine: ambient timers and their sounds under
// a seeded rand, the requested rotation, the male's lower stand, the head
// look, the shared spring counter, and new profiles written and read back.
#include <windows.h>

#include <gtest/gtest.h>

#include "game_preview_level.h"

#include "game_kyr_test_profiles.h"

#include "game_kyr_server_user.h"

#include "ulmex_kyr_database_playerdata.h"

#include "core_math_vector.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Copies the sounds into a vector, so the result outlives the level and two runs can be compared
// with ==. The count comes back through n.
std::vector<unsigned long> Played(const CLevel& kLevel)
{
    unsigned long n = 0;
    const unsigned long* lp = kLevel.GetPlayedSounds(n);
    return std::vector<unsigned long>(lp, lp + n);
}

// A fixed clock for the profile names: 18 Dec 2026, 03:04:05 local time.
time_t FixedTime()
{
    struct tm k = {};
    // The tm fields count years from 1900 and months from 0, so 11 is December.
    k.tm_year = 2026 - 1900;
    k.tm_mon = 11;
    k.tm_mday = 18;
    k.tm_hour = 3;
    k.tm_min = 4;
    k.tm_sec = 5;
    // -1 lets mktime work out whether daylight saving applies, so the hour stays 3 in local time
    // in any zone.
    k.tm_isdst = -1;
    return mktime(&k);
}

void ExpectAxis(const CMath_Vector3& a, const CMath_Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

TEST(PreviewLevel, AmbientTimersPlayOnlyDripsAndWindsAndReplayWithTheSeed)
{
    std::vector<unsigned long> kRuns[2];
    for (std::vector<unsigned long>& kRun : kRuns)
    {
        // Seeded before the level is built, so that random values drawn during construction repeat
        // as well.
        srand(1234);
        CLevel kLevel;
        for (unsigned long i = 0; i < CLevel::NumTimers; ++i)
        {
            EXPECT_GE(kLevel.GetTimer(i), 0.0f);
            EXPECT_LE(kLevel.GetTimer(i), 5.0f);
        }
        // 62 * 120 = 7440 ticks of 0.016 s make about 119 s. With the first drip within 5 s and at
        // most 30 s between drips, they fall by about 5, 35, 65 and 95 s, which gives the lower
        // limit of 4.
        for (int t = 0; t < 62 * 120; ++t) // two minutes of ticks
            kLevel.MoveTime(0.016f, 0.0f, 0.0f);
        kRun = Played(kLevel);
        size_t dwDrips = 0, dwWinds = 0;
        for (unsigned long s : kRun)
        {
            // Sounds 0 to 11 are the drips and 18 to 22 the winds; the numbers between them must
            // not turn up here.
            EXPECT_TRUE(s < 12 || (s >= 18 && s <= 22)) << s;
            (s < 12 ? dwDrips : dwWinds) += 1;
        }
        // Drips every 15..30 s, winds every 0..5 s.
        EXPECT_GE(dwDrips, 4u);
        // With a first drip at 0 s and one every 15 s there is room for 8 in 119 s, so 9 leaves
        // one to spare.
        EXPECT_LE(dwDrips, 9u);
        EXPECT_GE(dwWinds, 24u);
        // The limit is 30 here and not 5, because a timer that has fired may be set to a longer
        // wait than its starting one.
        EXPECT_GE(kLevel.GetTimer(0), 0.0f);
        EXPECT_LE(kLevel.GetTimer(0), 30.0f);
    }
    EXPECT_EQ(kRuns[0], kRuns[1]);
}

TEST(PreviewLevel, RotationMaleStandAndHeadLook)
{
    CLevel kLevel;
    kLevel.SetRotateLeft(1);
    kLevel.MoveTime(0.016f, 0.0f, 0.0f);
    // After a turn by angle a about Y the right axis is (cos a, 0, -sin a), so atan2(-z, x) gives
    // a back. One tick to the left is +0.03.
    EXPECT_NEAR(std::atan2(-kLevel.GetPlacement().kRight.z, kLevel.GetPlacement().kRight.x), 0.03f, 1e-5f);
    kLevel.SetRotateLeft(0);
    kLevel.SetRotateRight(1);
    kLevel.MoveTime(0.016f, 0.0f, 0.0f);
    kLevel.MoveTime(0.016f, 0.0f, 0.0f);
    // Two ticks to the right take off 0.06 from the 0.03 already reached, leaving -0.03.
    EXPECT_NEAR(std::atan2(-kLevel.GetPlacement().kRight.z, kLevel.GetPlacement().kRight.x), -0.03f, 1e-5f);
    kLevel.ResetOrientation();
    ExpectAxis(kLevel.GetPlacement().kRight, CMath_Vector3(1, 0, 0));

    // GetPlacement hands out the level's own placement, so writing to it moves the level. With y
    // at 2.0, gender 0 stands at 1.9 and gender 1 stays at 2.0.
    kLevel.GetPlacement().kPosition = CMath_Vector3(1.0f, 2.0f, 3.0f);
    kLevel.GetCreatureData()->cGender = 0;
    const float fMale = kLevel.GetCharacterPlacement().kPosition.y;
    kLevel.GetCreatureData()->cGender = 1;
    const float fFemale = kLevel.GetCharacterPlacement().kPosition.y;
    EXPECT_NEAR(fFemale - fMale, 0.1f, 1e-6f);
    EXPECT_EQ(fFemale, 2.0f);

    // The mouse at the top left corner: RotateY(0.35) x RotateX(0.75).
    kLevel.MoveTime(0.016f, -1.0f, 1.0f);
    // The order of the product matters: Y first, then X. The axes are the matrix rows, starting at
    // f[0], f[4] and f[8]. A single tick must reach the full angles, with no easing towards them.
    const CMath_Matrix4x4 m = MatrixRotateY(0.35f) * MatrixRotateX(0.75f);
    ExpectAxis(kLevel.GetHeadLook().kRight, CMath_Vector3(m.f[0], m.f[1], m.f[2]));
    ExpectAxis(kLevel.GetHeadLook().kUp, CMath_Vector3(m.f[4], m.f[5], m.f[6]));
    ExpectAxis(kLevel.GetHeadLook().kFront, CMath_Vector3(m.f[8], m.f[9], m.f[10]));
}

TEST(PreviewLevel, SpringsStepOnEveryFourthCallOfAllLevels)
{
    CLevel a, b;
    const unsigned long dwBefore = a.GetNumSpringSteps() + b.GetNumSpringSteps();
    // The counter is shared by all levels and may stand anywhere after earlier tests, so it is
    // first run round to 0.
    while (CLevel::GetSharedSpringCounter() != 0)
        a.MoveTime(0.016f, 0, 0);
    const unsigned long dwStart = a.GetNumSpringSteps() + b.GetNumSpringSteps();
    EXPECT_GE(dwStart, dwBefore);
    for (int i = 0; i < 6; ++i)
    {
        a.MoveTime(0.016f, 0, 0);
        b.MoveTime(0.016f, 0, 0);
    }
    // Six calls on each level make 12 on the shared counter, and 12 / 4 = 3 steps over both levels
    // together, whichever level they fall on.
    EXPECT_EQ(a.GetNumSpringSteps() + b.GetNumSpringSteps() - dwStart, 3u);
}

TEST(PreviewLevel, TwoProfilesInOneSecondGetTwoNamesAndBothLoad)
{
    gametest::CProfileFolder kFolder(L"menus_profiles_a");
    // With the clock frozen both profiles ask for the same second, so the second write meets a
    // name already taken.
    CLevel::SetClock(&FixedTime);
    CLevel kLevel;
    kLevel.SetProfileFolder(kFolder.kPath.c_str());
    ASSERT_EQ(kLevel.WriteNewProfile(L"First", L"", 1, nullptr), Res_Ok);
    // Copied into a string, since the next write changes the last path.
    const std::wstring kFirst = kLevel.GetLastProfilePath();
    ASSERT_EQ(kLevel.WriteNewProfile(L"Second", L"", 1, nullptr), Res_Ok);
    const std::wstring kSecond = kLevel.GetLastProfilePath();
    // The clock is static, so it is put back before later tests create profiles.
    CLevel::SetClock(nullptr);
    EXPECT_EQ(kFirst, kFolder.kPath + L"\\profile_18122026_030405.netuser");
    // The taken name is avoided by moving the seconds on by one, from 05 to 06.
    EXPECT_EQ(kSecond, kFolder.kPath + L"\\profile_18122026_030406.netuser");
    EXPECT_EQ(kFolder.Files().size(), 2u);
    const wchar_t* const kNames[] = {L"First", L"Second"};
    const std::wstring kPaths[] = {kFirst, kSecond};
    for (int i = 0; i < 2; ++i)
    {
        CKyrServer_User kUser;
        ASSERT_EQ(kUser.LoadFromFile(kPaths[i].c_str(), nullptr), Res_Ok);
        EXPECT_STREQ(kUser.GetLogin(), kNames[i]);
        ASSERT_NE(kUser.GetCurrentCharacter(), nullptr);
    }
}

TEST(PreviewLevel, ProfilesCarryTheRaceReputationsAndLoadBack)
{
    // Rows are races and columns the six reputations, given as offsets from InitialReputation.
    // Race 1, for example, must have InitialReputation + 100 in column 3.
    const int kTable[4][6] = {
        {50, 100, -50, -100, -100, -100},
        {-150, -150, -150, 100, 100, 100},
        {-50, -100, 100, -50, -50, -50},
        {0, 0, 0, 0, 0, 0},
    };
    // The values differ from each other, so a swapped pair would show. The first comes back as the
    // total monster health, 110, and the last as the buying cost, 170.
    const unsigned long kCustom[7] = {110, 120, 130, 40, 150, 160, 170};
    for (unsigned char cRace = 0; cRace < 4; ++cRace)
    {
        gametest::CProfileFolder kFolder(L"menus_profiles_b");
        CLevel kLevel;
        kLevel.SetProfileFolder(kFolder.kPath.c_str());
        kLevel.GetCreatureData()->cRace = cRace;
        // The preview creature's gold must not reach the new profile, which is expected to start
        // with 0.
        kLevel.GetCreatureData()->iGold = 999;
        // The percent sign, braces and tab could be mistaken for formatting or file syntax; the
        // name must come back unchanged.
        const wchar_t* lpName = L"50% {odd}\tname";
        ASSERT_EQ(kLevel.WriteNewProfile(lpName, L"", CDataBase_PlayerData::DifficultyCustom, kCustom), Res_Ok);
        CKyrServer_User kUser;
        ASSERT_EQ(kUser.LoadFromFile(kLevel.GetLastProfilePath(), nullptr), Res_Ok);
        EXPECT_STREQ(kUser.GetLogin(), lpName);
        EXPECT_STREQ(kUser.GetPassword(), L"");
        CKyrCommon_Character* lpCharacter = kUser.GetCurrentCharacter();
        ASSERT_NE(lpCharacter, nullptr);
        EXPECT_STREQ(lpCharacter->GetData().szName, lpName);
        EXPECT_EQ(lpCharacter->GetData().iGold, 0);
        const CDataBase_PlayerData& kPlayer = lpCharacter->GetPlayerData();
        EXPECT_EQ(kPlayer.GetDifficulty(), unsigned(CDataBase_PlayerData::DifficultyCustom));
        EXPECT_EQ(kPlayer.GetTotalMonsterHealth(), 110u);
        EXPECT_EQ(kPlayer.GetItemCostWhenBuying(), 170u);
        for (unsigned long f = 0; f < 6; ++f)
            EXPECT_EQ(kPlayer.GetReputation(f), CDataBase_PlayerData::InitialReputation + kTable[cRace][f])
                << int(cRace) << " " << f;
        // Floats near 1378 lie about 0.00012 apart, so x needs a wider tolerance than z.
        EXPECT_NEAR(lpCharacter->GetVS().kPosition.x, 1378.886963f, 1e-3f);
        EXPECT_NEAR(lpCharacter->GetVS().kPosition.z, 52.489513f, 1e-4f);
    }
}

TEST(PreviewLevel, AnUnwritableFolderGivesZeroAndLeavesNothing)
{
    // A file where the folder should be: no folder can be made below it.
    const wchar_t* lpBlocker = L"menus_profiles_blocker";
    HANDLE h = CreateFileW(lpBlocker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    CLevel kLevel;
    kLevel.SetProfileFolder(L"menus_profiles_blocker\\deeper");
    EXPECT_EQ(kLevel.WriteNewProfile(L"Nobody", L"", 1, nullptr), static_cast<Result>(0));
    // After a failed write the last path stays empty, so no caller is pointed to a file that does
    // not exist.
    EXPECT_STREQ(kLevel.GetLastProfilePath(), L"");
    EXPECT_EQ(GetFileAttributesW(L"menus_profiles_blocker\\deeper"), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(lpBlocker);
}

TEST(PreviewLevel, TheFirstProfileMakesTheMissingFolders)
{
    // A new installation has no save folder yet.
    ASSERT_EQ(GetFileAttributesW(L"menus_profiles_new"), INVALID_FILE_ATTRIBUTES);
    CLevel kLevel;
    kLevel.SetProfileFolder(L"menus_profiles_new\\kyr");
    ASSERT_EQ(kLevel.WriteNewProfile(L"First", L"", 1, nullptr), Res_Ok);
    CKyrServer_User kUser;
    ASSERT_EQ(kUser.LoadFromFile(kLevel.GetLastProfilePath(), nullptr), Res_Ok);
    EXPECT_STREQ(kUser.GetLogin(), L"First");
    // RemoveDirectoryW removes only empty folders, so the file goes first, then the inner folder,
    // then the outer one. Leftovers would fail the first check on the next run.
    DeleteFileW(kLevel.GetLastProfilePath());
    RemoveDirectoryW(L"menus_profiles_new\\kyr");
    RemoveDirectoryW(L"menus_profiles_new");
}
