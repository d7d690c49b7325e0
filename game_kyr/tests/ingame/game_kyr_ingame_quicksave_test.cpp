// Quick save and quick load on the sample level, in the run folder's
// "save\kyr": what the pruning keeps for each "numquicksaves", which files
// the scan never sees or touches, the order by last-write time (not by
// name), files that cannot be opened, long names, a failed save, the
// working folder, the round trip through key actions 49 and 50, and a
// seeded fuzz of the folder.
#include "game_test_ingame.h"

#include "game_kyr_client_savegame.h"

#include "core_file_saver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using ingametest::CInGame;
using ingametest::RunInGame;
using clienttest::Exists;
using clienttest::ReadBytes;
using clienttest::WriteBytes;

namespace
{
// A relative path, so the helpers and the game reach the same files only while the working folder
// stays what it was.
const wchar_t* const kFolder = L"save\\kyr";

// The fields not given stay 0. SystemTimeToFileTime ignores the day of the week, so it need not be
// right.
SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s)
{
    SYSTEMTIME t = {};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    return t;
}

// The result is a path with the folder in front, not a bare name. MakeFileName takes day, month,
// year, while Time takes year, month, day.
std::wstring NameOf(wchar_t cKind, const SYSTEMTIME& t)
{
    return CKyrClient_SaveGameFile::MakeFileName(cKind, t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
}

// Sets the file's last-write time (UTC) to the given day of 2020 + n.
void SetWritten(const std::wstring& kPath, int n)
{
    HANDLE h = CreateFileW(kPath.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // A failed ASSERT leaves only this helper; the calling test goes on with the file's time
    // unset.
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << std::string(kPath.begin(), kPath.end());
    // The dates lie a whole year apart, so neither time zones nor the file system's time
    // resolution can change the order of two planted files.
    SYSTEMTIME t = Time(static_cast<WORD>(2020 + n), 1, 1, 12, 0, 0);
    FILETIME f;
    SystemTimeToFileTime(&t, &f);
    SetFileTime(h, nullptr, nullptr, &f);
    CloseHandle(h);
}

// A save file (any bytes) and its thumbnail, last written in 2020 + n.
void Plant(const std::wstring& kPath, int n, const std::string& kBytes = "save")
{
    WriteBytes(kPath, kBytes);
    WriteBytes(CKyrClient_SaveGameFile::ThumbnailPath(kPath.c_str()), "jpg");
    // The time is set after the write, because writing the bytes would stamp the file with the
    // present again.
    SetWritten(kPath, n);
}

// Every file under "save\kyr" whose name starts "savegame" (sub-folders
// too), and the quick saves among them gone.
void ClearQuickSaves()
{
    // The list is complete before the first deletion. Only what the scan reports is removed, so a
    // test that makes other kinds of saves, other extensions or folders has to delete those
    // itself.
    for (const std::wstring& p : CScene_Game::ListQuickSaves(nullptr))
    {
        DeleteFileW(p.c_str());
        DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(p.c_str()).c_str());
    }
}

std::wstring WorkingFolder()
{
    wchar_t sz[2048];
    GetCurrentDirectoryW(2048, sz);
    return sz;
}

// Guard for one test body. As a local of the lambda it also cleans up when an ASSERT returns
// early, and it puts back the faked clock, the write failure and the setting, which would
// otherwise reach the next test.
struct CQuickFolder
{
    CQuickFolder()
    {
        // CreateDirectoryW makes one level at a time, hence two calls. It fails harmlessly when
        // the folder exists.
        CreateDirectoryW(L"save", nullptr);
        CreateDirectoryW(kFolder, nullptr);
        ClearQuickSaves();
    }
    ~CQuickFolder()
    {
        ClearQuickSaves();
        CScene_Game::SetLocalTimeForTests(nullptr);
        CFile_Saver::SetWriteFailureForTests(0);
        // The guard is built before the tests assert that GlobalConfig is there, so it has to cope
        // with null.
        if (GlobalConfig)
            GlobalConfig->dwNumQuickSaves = 0;
    }
};
} // namespace

TEST(InGameQuickSave, KeptCountsFollowTheSetting)
{
    // Pairs of setting and saves kept. Only 1 to 5 have counts of their own; 0, the first value
    // past them and the largest value all give 100000, which in practice prunes nothing.
    const unsigned long kKept[][2] = {{0, 100000}, {1, 3}, {2, 5}, {3, 10}, {4, 15}, {5, 20}, {6, 100000},
                                      {0xFFFFFFFF, 100000}};
    for (const auto& r : kKept)
        EXPECT_EQ(CScene_Game::GetQuickSavesKept(r[0]), r[1]) << r[0];
}

TEST(InGameQuickSave, PruningKeepsTheNewestQuickSavesOnlyAndLeavesOtherSavesAlone)
{
    RunInGame([](CInGame& k) {
        CQuickFolder kFolderGuard;
        ASSERT_NE(GlobalConfig, nullptr);
        const std::wstring kWorking = WorkingFolder();
        // Names and write times disagree on purpose: pruning by name would delete the 2001 save,
        // pruning by write time deletes the one named 2030.
        const std::wstring kOld[3] = {NameOf(L'q', Time(2030, 5, 5, 1, 1, 1)),  // written first (2020)
                                      NameOf(L'q', Time(2001, 1, 1, 1, 1, 1)),  // 2021
                                      NameOf(L'q', Time(2002, 1, 1, 1, 1, 1))}; // 2022
        // Both other kinds carry the earliest name and the earliest write time, so they would be
        // among the first to go if the pruning counted them.
        const std::wstring kAuto = NameOf(L'-', Time(2000, 1, 1, 0, 0, 0));
        const std::wstring kWindow = NameOf(L'_', Time(2000, 1, 1, 0, 0, 0));
        struct SCase
        {
            unsigned long dwSetting;
            bool bFirstGone; // the one written first (its name the latest)
        };
        for (const SCase& c : {SCase{0, false}, SCase{1, true}})
        {
            SCOPED_TRACE(c.dwSetting);
            // Planted anew in each round, since the round before ends with ClearQuickSaves.
            for (int i = 0; i < 3; ++i)
                Plant(kOld[i], i);
            Plant(kAuto, 0);
            Plant(kWindow, 0);
            GlobalConfig->dwNumQuickSaves = c.dwSetting;
            const SYSTEMTIME t = Time(2026, 12, 19, 10, 20, 30);
            CScene_Game::SetLocalTimeForTests(&t);
            k.g->GetConsole()->ClearLines();
            // Three planted saves and the new one make four. Setting 0 keeps them all; setting 1
            // keeps three, so the one written in 2020 goes.
            EXPECT_EQ(k.g->ExecuteKeyAction(49, nullptr), 1);
            const std::wstring kNew = NameOf(L'q', t);
            // Spelled out once to pin the layout: day 19, month 12, year 2026, then 10:20:30.
            EXPECT_EQ(kNew, L"save\\kyr\\savegameq19122026_102030.savegame");
            EXPECT_TRUE(Exists(kNew));
            EXPECT_TRUE(Exists(CKyrClient_SaveGameFile::ThumbnailPath(kNew.c_str())));
            EXPECT_EQ(Exists(kOld[0]) == 0, c.bFirstGone);
            EXPECT_EQ(Exists(CKyrClient_SaveGameFile::ThumbnailPath(kOld[0].c_str())) == 0, c.bFirstGone);
            EXPECT_TRUE(Exists(kOld[1]) && Exists(kOld[2]));
            EXPECT_TRUE(Exists(kAuto) && Exists(kWindow)) << "other saves are never touched";
            // Exactly one line, so the pruning adds none of its own to the console.
            ASSERT_EQ(k.ConsoleLines().size(), 1u);
            EXPECT_EQ(k.ConsoleLines().back().find(L"<color:#FFFFFF00>"), 0u);
            EXPECT_EQ(WorkingFolder(), kWorking);
            const std::vector<std::wstring> kList = CScene_Game::ListQuickSaves(nullptr);
            ASSERT_FALSE(kList.empty());
            // The faked clock sets the name; the file's write time is the real present, later than
            // the planted 2020 to 2022.
            EXPECT_EQ(kList.front(), kNew) << "the newest first";
            // The new save is a save the game's reader loads again.
            EXPECT_EQ(k.g->_LoadGame(kNew.c_str()), 1);
            k.Player();
            ClearQuickSaves();
        }
        // The guard's clearing does not list these two kinds, so they are deleted by hand.
        for (const std::wstring& p : {kAuto, kWindow})
        {
            DeleteFileW(p.c_str());
            DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(p.c_str()).c_str());
        }
    });
}

TEST(InGameQuickSave, TheScanSeesOnlyQuickSavesAndOrdersThemByLastWrite)
{
    RunInGame([](CInGame& k) {
        (void)k;
        CQuickFolder kFolderGuard;
        const std::wstring a = NameOf(L'q', Time(2001, 1, 1, 1, 1, 1));
        const std::wstring b = NameOf(L'q', Time(2029, 1, 1, 1, 1, 1));
        // Written in 2025 under a 2001 name, while b is written in 2021 under a 2029 name; the
        // sub-folder's save falls between them with 2023.
        Plant(a, 5);
        Plant(b, 1);
        // Never seen: other extensions, the map change's file, a folder.
        const std::wstring kUpper = L"save\\kyr\\savegameq01012003_010101.SAVEGAME";
        const std::wstring kTmp = L"save\\kyr\\savegameq01012003_010101._savegame";
        WriteBytes(kUpper, "x");
        WriteBytes(kTmp, "x");
        // The folder's name fits a quick save completely, so only its being a folder can keep it
        // out of the list.
        CreateDirectoryW(L"save\\kyr\\savegameq01012004_010101.savegame", nullptr);
        // A sub-folder's quick save is seen.
        CreateDirectoryW(L"save\\kyr\\sub", nullptr);
        const std::wstring kSub = L"save\\kyr\\sub\\savegameq01012005_010101.savegame";
        Plant(kSub, 3);
        unsigned long n = 0;
        std::vector<std::wstring> kList = CScene_Game::ListQuickSaves(&n);
        EXPECT_EQ(kList, (std::vector<std::wstring>{a, kSub, b})) << "by last write, not by name";
        EXPECT_GE(n, 2u);
        // A file held open without sharing takes the time its name carries
        // (2029: the newest).
        HANDLE h = CreateFileW(b.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        kList = CScene_Game::ListQuickSaves(nullptr);
        // Closed before the clean-up, as a file held without sharing cannot be deleted.
        CloseHandle(h);
        // By its name b now counts as 2029, ahead of a with 2025 and the sub-folder's save with
        // 2023.
        EXPECT_EQ(kList, (std::vector<std::wstring>{b, a, kSub}));
        DeleteFileW(kUpper.c_str());
        DeleteFileW(kTmp.c_str());
        RemoveDirectoryW(L"save\\kyr\\savegameq01012004_010101.savegame");
        ClearQuickSaves();
        // RemoveDirectoryW takes only empty folders, so the quick save in it and its thumbnail
        // have to be gone first.
        RemoveDirectoryW(L"save\\kyr\\sub");
    });
}

TEST(InGameQuickSave, APathPastTheScanLimitIsSkippedNotCut)
{
    RunInGame([](CInGame& k) {
        CQuickFolder kFolderGuard;
        ASSERT_NE(GlobalConfig, nullptr);
        // A name that puts the whole path past 260 characters, and the file
        // its cut path would name.
        const std::wstring kFull = WorkingFolder() + L"\\save\\kyr\\";
        // Makes the whole path 270 characters: with a kFull of 50 the name gets 220. The
        // subtraction is unsigned, and the name needs 18 characters for its fixed parts, so kFull
        // may be at most 252 long.
        const size_t nName = 270 - kFull.size();
        // The start and the extension take 9 characters each; the x's fill the rest.
        std::wstring kName = L"savegameq" + std::wstring(nName - 9 - 9, L'x') + L".savegame";
        // This prefix lifts the Win32 path limit but needs an absolute path, which is why the
        // working folder is put in front.
        const std::wstring kLong = L"\\\\?\\" + kFull + kName;
        HANDLE h = CreateFileW(kLong.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
        EXPECT_TRUE(CScene_Game::ListQuickSaves(nullptr).empty());
        EXPECT_GE(k.LogCount(L"path too long"), 1u);
        GlobalConfig->dwNumQuickSaves = 1;
        // Four planted saves and the new one exceed the three kept, so the pruning really deletes
        // while the long file lies beside them.
        for (int i = 0; i < 4; ++i)
            Plant(NameOf(L'q', Time(2001, 1, 1, 1, 1, static_cast<WORD>(i))), i);
        EXPECT_EQ(k.g->_QuickSaveGame(), Res_Ok);
        EXPECT_EQ(GetFileAttributesW(kLong.c_str()) != INVALID_FILE_ATTRIBUTES, true) << "never deleted";
        DeleteFileW(kLong.c_str());
    });
}

TEST(InGameQuickSave, AFailedSaveStillPrunesButSaysNothing)
{
    RunInGame([](CInGame& k) {
        CQuickFolder kFolderGuard;
        ASSERT_NE(GlobalConfig, nullptr);
        GlobalConfig->dwNumQuickSaves = 1;
        std::wstring kNames[4];
        for (int i = 0; i < 4; ++i)
        {
            kNames[i] = NameOf(L'q', Time(2001, 1, 1, 1, 1, static_cast<WORD>(i)));
            Plant(kNames[i], i);
        }
        k.g->GetConsole()->ClearLines();
        const SYSTEMTIME t = Time(2026, 1, 2, 3, 4, 5);
        CScene_Game::SetLocalTimeForTests(&t);
        // The failed save adds no file, so the four planted ones alone are pruned to three, and
        // the call still returns Res_Ok.
        CFile_Saver::SetWriteFailureForTests(1);
        EXPECT_EQ(k.g->_QuickSaveGame(), Res_Ok);
        CFile_Saver::SetWriteFailureForTests(0);
        EXPECT_FALSE(Exists(NameOf(L'q', t)));
        EXPECT_TRUE(k.ConsoleLines().empty());
        EXPECT_FALSE(Exists(kNames[0])) << "the oldest of four, three kept";
        EXPECT_TRUE(Exists(kNames[1]) && Exists(kNames[2]) && Exists(kNames[3]));
        // Two quick saves in one second share one name.
        EXPECT_EQ(k.g->_QuickSaveGame(), Res_Ok);
        EXPECT_EQ(k.g->_QuickSaveGame(), Res_Ok);
        const std::vector<std::wstring> kList = CScene_Game::ListQuickSaves(nullptr);
        // The clock still stands at the faked time, so the second save lands on the first one's
        // path.
        EXPECT_EQ(std::count(kList.begin(), kList.end(), NameOf(L'q', t)), 1);
        // Without a client nothing happens.
        k.d->DeleteClient();
        // The test's own pointer is cleared along with the client, so nothing can use it
        // afterwards.
        k.c = nullptr;
        EXPECT_EQ(k.g->_QuickSaveGame(), Res_Error);
        EXPECT_EQ(k.g->_QuickLoadGame(), Res_Error);
    });
}

TEST(InGameQuickSave, QuickLoadPutsThePlayerBackFromTheLastWrittenSave)
{
    RunInGame([](CInGame& k) {
        CQuickFolder kFolderGuard;
        // Nothing to load: nothing happens, still 1.
        EXPECT_EQ(k.g->_QuickLoadGame(), Res_Ok);
        EXPECT_EQ(k.LogCount(L"loading quicksave game"), 0u);
        // A copy, so moving the player later does not change it.
        const CMath_Vector3 vHome = k.Player()->GetVS()->kPosition;
        const SYSTEMTIME t = Time(2001, 1, 1, 1, 1, 1); // an old name
        CScene_Game::SetLocalTimeForTests(&t);
        ASSERT_EQ(k.g->ExecuteKeyAction(49, nullptr), 1);
        const std::wstring kSaved = NameOf(L'q', t);
        ASSERT_TRUE(Exists(kSaved));
        // A save with a later name but written earlier.
        const std::wstring kLater = NameOf(L'q', Time(2030, 1, 1, 1, 1, 1));
        // The same bytes make this an equally loadable save that would also put the player home.
        // Only the path in the log line tells which of the two was loaded.
        Plant(kLater, 0, ReadBytes(kSaved));
        // The player walks away.
        k.Player()->GetVS()->kPosition.x += 7.0f;
        k.g->GetConsole()->ClearLines();
        ASSERT_EQ(k.g->ExecuteKeyAction(50, nullptr), 1);
        EXPECT_EQ(k.LogCount(L"loading quicksave game: [" + kSaved + L"]"), 1u);
        const CMath_Vector3 p = k.Player()->GetVS()->kPosition;
        // The player was moved by 7, far more than the tolerance, so a load that did nothing fails
        // here.
        EXPECT_NEAR(p.x, vHome.x, 0.01f);
        EXPECT_NEAR(p.z, vHome.z, 0.01f);
        ASSERT_FALSE(k.ConsoleLines().empty());
        EXPECT_EQ(k.ConsoleLines().back().find(L"<color:#FFFFFF00>"), 0u) << "the load's line";
    });
}

TEST(InGameQuickSave, FuzzedFolderNeverCrashesNorTouchesOtherFiles)
{
    RunInGame([](CInGame& k) {
        CQuickFolder kFolderGuard;
        ASSERT_NE(GlobalConfig, nullptr);
        GlobalConfig->dwNumQuickSaves = 1;
        // A fixed seed gives the same names on every run, so a failure can be repeated.
        std::mt19937 kRandom(92);
        const wchar_t kChars[] = L"savegmq_-.0123456789xX";
        std::vector<std::wstring> kOthers;
        for (int i = 0; i < 40; ++i)
        {
            const size_t n = 9 + kRandom() % 60;
            std::wstring kName;
            // The 1 taken off leaves the string's terminating null out of the choice.
            for (size_t j = 0; j < n; ++j)
                kName += kChars[kRandom() % (sizeof(kChars) / sizeof(wchar_t) - 1)];
            if (kRandom() % 2)
                kName = L"savegameq" + kName;
            if (kRandom() % 3 == 0)
                kName += L".savegame";
            // Win32 drops a trailing dot, so the name on disk would differ from the one judged
            // below.
            if (kName.back() == L'.')
                kName += L'x';
            const std::wstring kPath = std::wstring(kFolder) + L"\\" + kName;
            // About one entry in five is a folder. It must survive whatever its name, so it joins
            // kOthers before the quick save check.
            if (kRandom() % 5 == 0)
            {
                CreateDirectoryW(kPath.c_str(), nullptr);
                kOthers.push_back(kPath);
                continue;
            }
            else
                WriteBytes(kPath, "fuzz");
            // Deliberately loose: it looks at the ninth character and the ending, not at the
            // start. A name wrongly taken for a quick save is merely left unchecked. The length
            // test comes first because it guards the index and the subtraction.
            const bool bQuick = kName.size() >= 9 && kName[8] == L'q' && kName.size() > 9 &&
                                kName.compare(kName.size() - 9, 9, L".savegame") == 0;
            if (!bQuick)
                kOthers.push_back(kPath);
        }
        for (int r = 0; r < 3; ++r)
        {
            // Saving first makes a real save the last written, so the load that follows does not
            // pick one of the "fuzz" files.
            EXPECT_EQ(k.g->_QuickSaveGame(), Res_Ok);
            EXPECT_EQ(k.g->_QuickLoadGame(), Res_Ok);
            k.Player();
        }
        for (const std::wstring& p : kOthers)
        {
            EXPECT_NE(GetFileAttributesW(p.c_str()), INVALID_FILE_ATTRIBUTES);
            // DeleteFileW fails on a folder, and RemoveDirectoryW then takes it.
            if (!DeleteFileW(p.c_str()))
                RemoveDirectoryW(p.c_str());
        }
        // Setting 1 keeps three, and the fuzzed files that pass for quick saves count towards
        // them.
        EXPECT_LE(CScene_Game::ListQuickSaves(nullptr).size(), 3u);
    });
}
