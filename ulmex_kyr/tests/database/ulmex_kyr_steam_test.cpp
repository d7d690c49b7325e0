// The Steam statistics and achievements over our stand-in of the client
// library, in this process: the stand-in is switched on through its own
// exports, its callbacks run inside SteamMoveTime, and the handlers' debug
// lines are caught by a vectored exception handler.
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_database_steam.h"

#include "ulmex_kyr_test_world.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_test_files.h"
#include "core_test_log.h"

#include "steam_local.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
const AppId_t s_dwAppId = 480;

// Debug-output lines of this process while an instance lives.
class CDebugLines
{
public:
    CDebugLines() : lpHandler(AddVectoredExceptionHandler(1, Catch)) { Current() = this; }
    ~CDebugLines()
    {
        RemoveVectoredExceptionHandler(lpHandler);
        Current() = nullptr;
    }
    CDebugLines(const CDebugLines&) = delete;
    CDebugLines& operator=(const CDebugLines&) = delete;

    size_t Count(const std::wstring& kLine) const
    {
        size_t n = 0;
        for (const std::wstring& k : kLines)
            n += k == kLine;
        return n;
    }
    std::wstring Joined() const
    {
        std::wstring k;
        for (const std::wstring& kLine : kLines)
            k += kLine;
        return k;
    }

    std::vector<std::wstring> kLines;

private:
    static CDebugLines*& Current()
    {
        static CDebugLines* s_lp = nullptr;
        return s_lp;
    }
    // A wide line may be raised again in its narrow form: that one is
    // dropped when it repeats the wide line just seen.
    static LONG CALLBACK Catch(EXCEPTION_POINTERS* lpInfo)
    {
        const EXCEPTION_RECORD* r = lpInfo->ExceptionRecord;
        CDebugLines* lp = Current();
        if (!lp || r->NumberParameters < 2)
            return EXCEPTION_CONTINUE_SEARCH;
        if (r->ExceptionCode == 0x4001000A) // wide debug output
        {
            lp->kLines.push_back(reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]));
            lp->bLastWide = true;
        }
        else if (r->ExceptionCode == 0x40010006) // narrow debug output
        {
            const char* lpText = reinterpret_cast<const char*>(r->ExceptionInformation[1]);
            const std::wstring kLine(lpText, lpText + std::strlen(lpText));
            if (!(lp->bLastWide && !lp->kLines.empty() && lp->kLines.back() == kLine))
                lp->kLines.push_back(kLine);
            lp->bLastWide = false;
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }

    PVOID lpHandler;
    bool bLastWide = false;
};

void WriteBytes(const std::wstring& kPath, const std::string& kBytes)
{
    FILE* lp = _wfopen(kPath.c_str(), L"wb");
    ASSERT_NE(lp, nullptr);
    fwrite(kBytes.data(), 1, kBytes.size(), lp);
    fclose(lp);
}
void WriteFile(const std::wstring& kPath, const char* lpText) { WriteBytes(kPath, lpText); }

std::string ReadFile(const std::wstring& kPath)
{
    const std::vector<unsigned char> k = CTestFiles::Read(kPath);
    return std::string(k.begin(), k.end());
}

// Each test starts and ends with the stand-in off, no objects and the
// tables at 0.
class SteamTest : public ::testing::Test
{
protected:
    void SetUp() override { Off(); }
    void TearDown() override { Off(); }
    static void Off()
    {
        SteamLocal_Reset();
        DeInitializeSteamStats();
        DeInitializeSteam();
        for (unsigned long i = 0; i < 143; ++i)
            SteamWriteStat(i, 0);
    }
    // Switches the stand-in on with the stats file, starts Steam and
    // delivers the first callbacks.
    void Start(const std::wstring& kStatsFile, int bLoggedOn = 1)
    {
        SteamLocal_Configure(s_dwAppId, bLoggedOn, kStatsFile.c_str());
        ASSERT_EQ(InitializeSteam(), 1);
        ASSERT_EQ(InitializeSteamStats(), 1);
        SteamMoveTime();
    }
    static void Stop()
    {
        DeInitializeSteam();
        DeInitializeSteamStats();
    }

    CTestFiles kFiles;
};
} // namespace

TEST_F(SteamTest, WithoutConfigurationNothingIsActive)
{
    EXPECT_EQ(InitializeSteam(), 0);
    EXPECT_EQ(IsSteamActivated(), 0);
    EXPECT_EQ(SteamStoreStats(), 0);
    EXPECT_EQ(SteamRequestStats(), 0);
    EXPECT_EQ(SteamSolveAchievement(3), 0);
    EXPECT_EQ(SteamReadStat(143), -1);
    EXPECT_EQ(SteamWriteStat(143, 5), 0);
    EXPECT_EQ(SteamWriteStat(142, 5), 1);
    EXPECT_EQ(SteamReadStat(142), 5);
    EXPECT_EQ(SteamMoveTime(), 1);
}

TEST_F(SteamTest, ReceivedValuesComeFromTheStatsFileAndStoredValuesPersist)
{
    const std::wstring kStats = kFiles.Path(L"steam_stats.txt");
    WriteFile(kStats, "stat: CombatMasterOfBlades 17\r\nstat: MiscRichGuy 5000\r\n");
    CDebugLines kLines;
    Start(kStats);
    EXPECT_EQ(IsSteamActivated(), 1);
    // Each object asked once, and each request reaches both objects.
    EXPECT_EQ(kLines.Count(L"Received stats and achievements from Steam\n"), 4u) << kLines.Joined();
    EXPECT_STREQ(Kyr_GetSteamAchievements()[0].szName, "1"); // the stand-in's display name
    EXPECT_EQ(SteamReadStat(0), 17);
    EXPECT_EQ(SteamReadStat(141), 5000);

    EXPECT_EQ(SteamWriteStat(111, 42), 1);
    EXPECT_EQ(SteamStoreStats(), 1);
    EXPECT_EQ(SteamLocal_GetNumSetStatCalls(), 143);
    SteamMoveTime();
    EXPECT_EQ(kLines.Count(L"StoreStats - success\n"), 1u) << kLines.Joined();
    EXPECT_EQ(kLines.Count(L"Stored stats for Steam\n"), 1u);
    EXPECT_NE(ReadFile(kStats).find("stat: Faithless 42"), std::string::npos);

    Stop();
    SteamWriteStat(111, 0);
    Start(kStats);
    EXPECT_EQ(SteamReadStat(111), 42);
    EXPECT_EQ(SteamReadStat(0), 17);
}

// The switch a player uses: config\steam_local.txt in the working folder.
TEST_F(SteamTest, TheConfigurationFileSwitchesTheStandInOn)
{
    wchar_t szFolder[MAX_PATH], szOld[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    GetCurrentDirectoryW(MAX_PATH, szOld);
    const std::wstring kRoot = std::wstring(szFolder) + L"kyr_steam_config_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(kRoot.c_str(), nullptr);
    CreateDirectoryW((kRoot + L"\\config").c_str(), nullptr);
    const std::wstring kConfig = kRoot + L"\\config\\steam_local.txt";
    const std::wstring kStats = kRoot + L"\\config\\stats.txt";
    WriteFile(kConfig, "appid: 77\r\nloggedon: 1\r\nstatsfile: config\\stats.txt\r\n");
    WriteFile(kStats, "stat: CombatSurvivor 321\r\n");
    ASSERT_TRUE(SetCurrentDirectoryW(kRoot.c_str()));
    const Result kInit = InitializeSteam();
    InitializeSteamStats();
    SteamMoveTime();
    const int iValue = SteamReadStat(5);
    Stop();
    SteamLocal_Reset();
    DeleteFileW(kConfig.c_str()); // without the file the stand-in is off again
    const Result kWithout = InitializeSteam();
    SetCurrentDirectoryW(szOld);
    DeleteFileW(kStats.c_str());
    RemoveDirectoryW((kRoot + L"\\config").c_str());
    RemoveDirectoryW(kRoot.c_str());
    EXPECT_EQ(kInit, 1);
    EXPECT_EQ(iValue, 321);
    EXPECT_EQ(kWithout, 0);
}

TEST_F(SteamTest, StoringBeforeTheStatsArrivedSendsNothing)
{
    const std::wstring kStats = kFiles.Path(L"steam_early.txt");
    SteamLocal_Configure(s_dwAppId, 1, kStats.c_str());
    ASSERT_EQ(InitializeSteam(), 1);
    InitializeSteamStats();
    EXPECT_EQ(SteamStoreStats(), 0); // the request is still queued
    EXPECT_EQ(SteamLocal_GetNumStoreCalls(), 0);
    SteamMoveTime();
    EXPECT_EQ(SteamStoreStats(), 1);
}

TEST_F(SteamTest, ForeignGameIdsAreIgnoredAndFailuresReported)
{
    const std::wstring kStats = kFiles.Path(L"steam_foreign.txt");
    Start(kStats);
    CDebugLines kLines;
    UserStatsReceived_t kReceived = {};
    kReceived.m_nGameID = 999;
    kReceived.m_eResult = k_EResultFail;
    SteamLocal_QueueCallback(UserStatsReceived_t::k_iCallback, &kReceived, sizeof(kReceived));
    UserStatsStored_t kStored = {999, k_EResultFail};
    SteamLocal_QueueCallback(UserStatsStored_t::k_iCallback, &kStored, sizeof(kStored));
    UserAchievementStored_t kAchievement = {};
    kAchievement.m_nGameID = 999;
    SteamLocal_QueueCallback(UserAchievementStored_t::k_iCallback, &kAchievement, sizeof(kAchievement));
    SteamMoveTime();
    EXPECT_TRUE(kLines.kLines.empty()) << kLines.Joined();

    kReceived.m_nGameID = kStored.m_nGameID = kAchievement.m_nGameID = s_dwAppId;
    SteamLocal_QueueCallback(UserStatsReceived_t::k_iCallback, &kReceived, sizeof(kReceived));
    kStored.m_eResult = static_cast<EResult>(5);
    SteamLocal_QueueCallback(UserStatsStored_t::k_iCallback, &kStored, sizeof(kStored));
    SteamLocal_QueueCallback(UserAchievementStored_t::k_iCallback, &kAchievement, sizeof(kAchievement));
    SteamMoveTime();
    EXPECT_EQ(kLines.Count(L"RequestStats - failed, 2\n"), 2u) << kLines.Joined();
    EXPECT_EQ(kLines.Count(L"StoreStats - failed, 5\n"), 1u);
    EXPECT_EQ(kLines.Count(L"StatsStored - failed, 5\n"), 1u);
    EXPECT_EQ(kLines.Count(L"Stored Achievement for Steam\n"), 1u);
}

TEST_F(SteamTest, StoreResultEightReadsTheTableBackInTheSameCallback)
{
    const std::wstring kStats = kFiles.Path(L"steam_validate.txt");
    WriteFile(kStats, "stat: CombatMasterOfMaces 3\r\n");
    Start(kStats);
    EXPECT_EQ(SteamReadStat(1), 3);
    SteamWriteStat(1, 5);
    WriteFile(kStats, "stat: CombatMasterOfMaces 99\r\n"); // the server's value changed
    SteamLocal_SetStoreResult(8);
    CDebugLines kLines;
    EXPECT_EQ(SteamStoreStats(), 1);
    SteamMoveTime();
    ASSERT_GE(kLines.kLines.size(), 2u);
    EXPECT_EQ(kLines.kLines[0], L"StoreStats - some failed to validate\n") << kLines.Joined();
    EXPECT_EQ(kLines.kLines[1], L"Received stats and achievements from Steam\n");
    EXPECT_EQ(kLines.Count(L"StatsStored - failed, 8\n"), 1u);
    EXPECT_EQ(SteamReadStat(1), 99);
}

TEST_F(SteamTest, AnAchievementAlreadyAchievedIsNeitherSetNorStored)
{
    const std::wstring kStats = kFiles.Path(L"steam_achieved.txt");
    WriteFile(kStats, "achievement: AchCombatKiller 1\r\n");
    Start(kStats);
    EXPECT_EQ(SteamSolveAchievement(4), 1);
    EXPECT_EQ(SteamLocal_GetNumSetAchievementCalls(), 0);
    EXPECT_EQ(SteamLocal_GetNumStoreCalls(), 0);
    EXPECT_EQ(SteamSolveAchievement(143), 1); // no unlock name: nothing
    EXPECT_EQ(SteamLocal_GetNumSetAchievementCalls(), 0);

    CDebugLines kLines;
    EXPECT_EQ(SteamSolveAchievement(5), 1);
    EXPECT_EQ(SteamLocal_GetNumSetAchievementCalls(), 1);
    EXPECT_EQ(SteamLocal_GetNumStoreCalls(), 1);
    SteamMoveTime();
    EXPECT_EQ(kLines.Count(L"Stored Achievement for Steam\n"), 1u) << kLines.Joined();
    EXPECT_NE(ReadFile(kStats).find("achievement: AchCombatSurvivor 1"), std::string::npos);
    SteamSolveAchievement(5);
    EXPECT_EQ(SteamLocal_GetNumSetAchievementCalls(), 1);
}

TEST_F(SteamTest, AUserWhoIsNotLoggedOnSendsNoRequest)
{
    Start(kFiles.Path(L"steam_offline.txt"), 0);
    EXPECT_EQ(SteamLocal_GetNumRequestCalls(), 0);
    EXPECT_EQ(SteamRequestStats(), 0);
    EXPECT_EQ(SteamStoreStats(), 0); // never received
    EXPECT_EQ(IsSteamActivated(), 1);
}

TEST_F(SteamTest, ABrokenStatsFileStartsAtZero)
{
    const std::wstring kStats = kFiles.Path(L"steam_broken.txt");
    const std::string kTexts[] = {"stat: CombatKiller", std::string("stat: CombatKiller 12\r\n\x01\x02garbage"),
                                  std::string("\xFF\xFE\x00", 3), "stat: CombatKiller 12\r\nnot a line\r\n",
                                  "statf: CombatKiller"};
    for (const std::string& kText : kTexts)
    {
        WriteBytes(kStats, kText);
        CDebugLines kLines;
        Start(kStats);
        EXPECT_EQ(SteamReadStat(4), 0) << kText;
        if (kText.size() != 3) // a mark without text is an empty file
        {
            EXPECT_NE(kLines.Joined().find(L"every value starts at 0"), std::wstring::npos) << kLines.Joined();
        }
        Stop();
    }
    // Cut and mutated files: the game reads, stores and reads again
    // without crashing, and the store leaves a file that reads.
    const std::string kGood = "stat: CombatKiller 12\r\nstatf: MiscMerchant 2.5\r\nachievement: AchCombatKiller 1\r\n";
    unsigned int dwSeed = 5911;
    for (int i = 0; i < 60; ++i)
    {
        std::string kText = kGood.substr(0, (dwSeed = dwSeed * 214013u + 2531011u) % (kGood.size() + 1));
        for (int f = 0; f < 3 && !kText.empty(); ++f)
        {
            dwSeed = dwSeed * 214013u + 2531011u;
            kText[(dwSeed >> 8) % kText.size()] = static_cast<char>(dwSeed >> 24);
        }
        WriteBytes(kStats, kText);
        Start(kStats);
        SteamWriteStat(4, i);
        EXPECT_EQ(SteamStoreStats(), 1);
        SteamMoveTime();
        Stop();
        SteamWriteStat(4, -5);
        Start(kStats);
        EXPECT_EQ(SteamReadStat(4), i);
        Stop();
    }
}

TEST_F(SteamTest, OutputStatsWritesOneFormattedLinePerStatistic)
{
    SteamWriteStat(0, 7);
    logtest::CScratchLog kLog(L"steam_output_stats_test.htm");
    EXPECT_EQ(SteamOutputStats(), 1);
    const std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"stat  1:           CombatMasterOfBlades, value: 7"), std::wstring::npos);
    EXPECT_NE(kText.find(L"stat 144:                      Faithless, value: 0"), std::wstring::npos);
    size_t n = 0;
    for (size_t i = kText.find(L"stat "); i != std::wstring::npos; i = kText.find(L"stat ", i + 1))
        ++n;
    EXPECT_EQ(n, 143u);
}

TEST_F(SteamTest, IdAndNameTables)
{
    const SKyr_SteamStat* lpStats = Kyr_GetSteamStats();
    const SKyr_SteamAchievement* lpAchievements = Kyr_GetSteamAchievements();
    std::set<int> kIds;
    for (unsigned long i = 0; i < 143; ++i)
    {
        kIds.insert(lpStats[i].iId);
        EXPECT_EQ(lpStats[i].iType, 0);
        EXPECT_EQ(lpAchievements[i].iId, lpStats[i].iId);
        EXPECT_EQ(std::string(lpAchievements[i].lpApiName), std::to_string(lpStats[i].iId));
    }
    EXPECT_EQ(kIds.size(), 143u);
    EXPECT_EQ(kIds.count(117), 0u);
    EXPECT_EQ(*kIds.begin(), 1);
    EXPECT_EQ(*kIds.rbegin(), 144);
    const struct
    {
        unsigned long dwCounter;
        int iId;
        const char* lpApiName;
        const char* lpUnlockName;
    } kCases[] = {
        {0, 1, "CombatMasterOfBlades", "AchCombatMasterOfBlades"},
        {6, 7, "CombatDestroyer", "AchCombatDestroyer"},
        {7, 22, "SpiderHVanquisherOfDarkness", "AchSpiderHVanquisherOfDarkness"},
        {41, 56, "AnantaHSkinMadeOfIron", "AchAnantaSkinMadeOfIron"},
        {84, 99, "VanquisherHuntForTheLivingDead", "AchVanquisherHuntForTheLivingDead"},
        {85, 8, "ExplorationProtectorOfNorth", "AchExplorationProtectorOfTheNorth"},
        {86, 9, "ExplorationProtectorOfWest", "AchExplorationProtectorOfTheWest"},
        {91, 14, "ExplorationHistorian", "AchExplorationHistorian"},
        {92, 100, "ExplorerOfFeronI", "AchExplorerExplorerOfFeronI"},
        {106, 114, "ExplorerOfRecea", "AchExplorerExplorerOfRecea"},
        {107, 115, "SeekerOfKnowledge", "AchSeekerOfKnowledge"},
        {108, 116, "DeadButKicking", "AchDeadButKicking"},
        {109, 118, "HeavyDrinker", "AchHeavyDrinker"},
        {111, 144, "Faithless", "AchFaithless"},
        {112, 120, "PersistentAdventurer", "AchPersistentAdventurer"},
        {128, 136, "PHLeaderOfThePack", "AchPHLeaderOfThePack"},
        {129, 15, "CraftsmanshipArmorer", "AchCraftsmanshipArmorer"},
        {136, 137, "MiscAcolyteOfPerun", "AchMiscAcolyteOfPerun"},
        {142, 143, "MiscSpellcrafter", "AchMiscSpellcrafter"},
    };
    for (const auto& k : kCases)
    {
        EXPECT_EQ(lpStats[k.dwCounter].iId, k.iId) << k.dwCounter;
        EXPECT_STREQ(lpStats[k.dwCounter].lpApiName, k.lpApiName);
        EXPECT_STREQ(Kyr_GetSteamUnlockName(k.dwCounter), k.lpUnlockName);
    }
    EXPECT_EQ(Kyr_GetSteamUnlockName(143), nullptr);
}

TEST_F(SteamTest, PointsThroughTheRecordGoToSteamAndUnlockOnceAtTheMaximum)
{
    const std::wstring kStats = kFiles.Path(L"steam_record.txt");
    WriteFile(kStats, "stat: ExplorationOracle 10\r\n");
    Start(kStats);
    kyrtest::CRecordingWorld kWorld;
    std::unique_ptr<CDataBase_PlayerData> lpRecord(new CDataBase_PlayerData);
    EXPECT_EQ(lpRecord->GetAchievementPoints(88), 10u);
    lpRecord->IncreaseAchievementPoints(88, 1, kyrtest::FakeWorld());
    EXPECT_EQ(SteamReadStat(88), 11);
    EXPECT_EQ(SteamLocal_GetNumSetAchievementCalls(), 0);
    lpRecord->IncreaseAchievementPoints(88, 1, kyrtest::FakeWorld());
    lpRecord->IncreaseAchievementPoints(88, 1, kyrtest::FakeWorld());
    EXPECT_EQ(SteamReadStat(88), 13); // the Steam value is not clamped
    EXPECT_EQ(SteamLocal_GetNumSetAchievementCalls(), 1);
    EXPECT_EQ(kWorld.kParent.Count(24), 1u);
    EXPECT_EQ(lpRecord->GetOwnAchievementPoints(88), 0u);
    EXPECT_EQ(lpRecord->SolveAchievements(), 1); // already achieved: nothing more
    EXPECT_EQ(SteamLocal_GetNumSetAchievementCalls(), 1);
    // Saved without the Steam values.
    const std::wstring kLine = L"addachievementdata:";
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    lpRecord->Save(&kSaver);
    kSaver.Close();
    const std::wstring kText(reinterpret_cast<const wchar_t*>(kTarget.GetData()), kTarget.GetSize() / 2);
    EXPECT_EQ(kText.find(kLine), std::wstring::npos);
}
