// The save-game list built from save folders on the disk, the reader of one
// save (and its fuzz), the load and save windows driven through their
// messages, and the defeated and bug-report windows.
#include "game_kyr_test_gui.h"
#include "game_kyr_test_accounts.h"

#include "game_gui_controls.h"
#include "game_savegame_list.h"
#include "game_scene_bugreport.h"
#include "game_scene_confirm.h"
#include "game_scene_defeated.h"
#include "game_scene_loadgame.h"
#include "game_scene_savegame.h"

#include "core_ggui_edit.h"
#include "core_system_streamer.h"
#include "core_system_scoped.h"

#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

using gui_test::CGuiHost;
using gui_test::Click;
using gui_test::Named;

namespace
{
const wchar_t* const kGame = L"gamedata\\kyr\\guiscripts\\game\\";

// A temporary working folder holding "save\kyr"; the run folder comes back
// at the end (the trees are loaded before the switch, by absolute paths).
class CSaveFolder
{
public:
    // GetTempPathW returns a path that ends in a backslash, so the format adds none. The process
    // id and the counter keep apart both test programs running at once and several folders made by
    // one program. The folders are made one level at a time because CreateDirectoryW does not
    // create missing parents.
    CSaveFolder()
    {
        GetCurrentDirectoryW(MAX_PATH, szRun);
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        std::swprintf(szRoot, MAX_PATH, L"%lskyr_saves_%lu_%lu", szTemp, GetCurrentProcessId(), ++Counter());
        CreateDirectoryW(szRoot, nullptr);
        SetCurrentDirectoryW(szRoot);
        CreateDirectoryW(L"save", nullptr);
        CreateDirectoryW(L"save\\kyr", nullptr);
    }
    ~CSaveFolder()
    {
        // The working folder has to be left first, since Windows does not remove a folder that is
        // the current one of a running process.
        SetCurrentDirectoryW(szRun);
        Remove(szRoot);
    }
    static unsigned long& Counter()
    {
        static unsigned long n = 0;
        return n;
    }
    static void Remove(const std::wstring& kFolder) { accounttest::CScratch::Remove(kFolder); }
    wchar_t szRun[MAX_PATH];
    wchar_t szRoot[MAX_PATH];
};

bool Exists(const std::wstring& k) { return GetFileAttributesW(k.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Binary mode keeps every byte as given, with no line-end translation, and an existing file is
// replaced. ASSERT_NE leaves only this helper when the file cannot be opened; the calling test is
// marked as failed but goes on.
void WriteBytes(const std::wstring& kPath, const std::string& kBytes)
{
    FILE* f = _wfopen(kPath.c_str(), L"wb");
    ASSERT_NE(f, nullptr);
    fwrite(kBytes.data(), 1, kBytes.size(), f);
    fclose(f);
}

// Block text as the save writer stores it: UTF-16 with its mark, every
// byte inverted.
std::string Scrambled(const std::wstring& kText)
{
    // The mark FF FE and then the low byte of each character before the high one make this
    // little-endian UTF-16. The mark is inverted too, so a file starts with 00 01, and the letter
    // "i" (69 00) becomes 96 FF.
    std::string k = "\xFF\xFE";
    for (wchar_t c : kText)
        k += static_cast<char>(c & 0xFF), k += static_cast<char>((c >> 8) & 0xFF);
    for (char& c : k)
        c = static_cast<char>(~c);
    return k;
}

// The date and time in the text are fixed and do not follow the file name, so a test can tell
// which of the two was read. An empty name leaves the whole "name:" line out, which is how the
// reader's default name is reached.
std::wstring SaveText(const std::wstring& kName, const std::wstring& kDifficulty = L"normal",
                      const std::wstring& kPlayer = L"Ayla", int iLevel = 7)
{
    std::wstring k = L"info:\r\n{\r\n\tdate: 24 11 2015\r\n\ttime: 18 30 5\r\n";
    if (!kName.empty())
        k += L"\tname: " + kName + L"\r\n";
    k += L"\tmapfolder: maps\\kyr\\sample\r\n\tdifficulty: " + kDifficulty + L"\r\n}\r\ncreatures:\r\n{\r\n";
    // A creature before the player's flag, then the player's.
    k += L"\tadddynamicentity:\r\n\t{\r\n\t\taddcreaturenode:\r\n\t\t{\r\n\t\t\tsetname: Wolf\r\n\t\t\tsetlevel: 3\r\n"
         L"\t\t}\r\n\t}\r\n";
    // The flag stands before the creature block it belongs to. A reader that took the first
    // creature it met would report Wolf at level 3 instead of this one.
    k += L"\tadddynamicentity:\r\n\t{\r\n\t\taddflag: localplayer\r\n\t\taddcreaturenode:\r\n\t\t{\r\n\t\t\tsetname: " +
         kPlayer + L"\r\n\t\t\tsetlevel: " + std::to_wstring(iLevel) + L"\r\n\t\t}\r\n\t}\r\n}\r\n";
    return k;
}

// The day comes first, then month and year, padded with zeros: ('_', 1, 2, 2016, 9, 3, 0) gives
// "savegame_01022016_090300.savegame". The kind character directly follows "savegame"; of the
// kinds used here only '-' marks an autosave that may be pruned.
std::wstring SaveName(wchar_t cKind, int d, int m, int y, int h, int mi, int s)
{
    wchar_t sz[64];
    std::swprintf(sz, 64, L"savegame%lc%02d%02d%04d_%02d%02d%02d.savegame", cKind, d, m, y, h, mi, s);
    return sz;
}

void WriteSave(const std::wstring& kFile, const std::wstring& kName, int bJpg = 1)
{
    WriteBytes(L"save\\kyr\\" + kFile, Scrambled(SaveText(kName)));
    // The last nine characters are ".savegame", so the picture gets the same stem with ".jpg";
    // kFile must be at least that long. The space after \xD8 also ends the hex escape. The content
    // is no real picture, as the tests only look at whether the file exists and at its path.
    if (bJpg)
        WriteBytes(L"save\\kyr\\" + kFile.substr(0, kFile.size() - 9) + L".jpg", "\xFF\xD8 not a picture");
}

std::vector<std::wstring> Paths(const CSaveGameList& k)
{
    std::vector<std::wstring> v;
    for (unsigned long i = 0; i < k.GetNumItems(); ++i)
        v.push_back(k[i]->kPath.Get());
    return v;
}

// The owner of a window: the codes and a copy of what came with them.
class COwner : public CSys_NodeObject
{
public:
    // Each message adds one entry to all three vectors, so the same index in them always means the
    // same message, with empty texts where nothing came along. The texts are copied here, so the
    // checks do not depend on how long the sender keeps its data.
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void* lpData) override
    {
        kCodes.push_back(dwType);
        kTexts.push_back(L"");
        kNames.push_back(L"");
        if (dwType == 2 && lpData && bRequests)
        {
            kTexts.back() = static_cast<SSaveRequest*>(lpData)->szPath;
            kNames.back() = static_cast<SSaveRequest*>(lpData)->szName;
        }
        else if (dwType == 2 && lpData)
            kTexts.back() = static_cast<const wchar_t*>(lpData);
        return Res_Ok;
    }
    // Tells how the data of code 2 is read: as an SSaveRequest when set (the save window), as a
    // plain path when 0 (the load window). It has to match the sender, because the void pointer is
    // cast without any check.
    int bRequests = 0;
    std::vector<unsigned long> kCodes;
    std::vector<std::wstring> kTexts, kNames;
};

void PressOnLine(CG_List* lpList, unsigned long dwLine, unsigned long dwMessage)
{
    SMouseInput k = {};
    k.x = lpList->GetScreenX() + 20.0f;
    k.y = lpList->GetScreenY() + lpList->GetClientTopBorder() + (static_cast<float>(dwLine) + 0.5f) * 64.0f;
    k.bLButton = 1;
    lpList->SendMessage(lpList, dwMessage, 0, &k);
}
} // namespace

// [SECTION] The list

TEST(SaveGameList, AutosavesArePrunedToTheNewestOthersStaySortedByTheirNames)
{
    CSaveFolder f;
    for (int m : {0, 10, 20})
        WriteSave(SaveName(L'-', 3, 4, 2016, 10, m, 0), L"auto");
    for (int i = 0; i < 10; ++i)
    {
        WriteSave(SaveName(L'q', 1, 1, 2016, 9, i, 0), L"quick");
        WriteSave(SaveName(L'_', 1, 2, 2016, 9, i, 0), L"window");
    }
    // Ignored: a text file and capitals; kept with time 0: a renamed autosave.
    WriteBytes(L"save\\kyr\\notes.txt", "x");
    WriteSave(L"SAVEGAME-03042016_110000.SAVEGAME", L"caps");
    WriteSave(L"savegame-backup.savegame", L"backup");
    // A later file time does not move an older name up.
    WriteSave(SaveName(L'_', 1, 1, 2010, 0, 0, 0), L"old but copied last");
    CSaveGameList k;
    EXPECT_EQ(BuildSaveGameList(&k, nullptr, nullptr), Res_Ok);
    const std::vector<std::wstring> v = Paths(k);
    // 26 files with the save extension were written: 3 autosaves, 10 quick saves, 10 window saves,
    // the one in capitals, the backup and the old one. Two autosaves are pruned and the capitals
    // are ignored, which leaves 23; notes.txt never counts.
    ASSERT_EQ(v.size(), 23u);
    EXPECT_EQ(v[0], L"save\\kyr\\" + SaveName(L'-', 3, 4, 2016, 10, 20, 0));
    EXPECT_TRUE(Exists(L"save\\kyr\\" + SaveName(L'-', 3, 4, 2016, 10, 20, 0)));
    EXPECT_TRUE(Exists(L"save\\kyr\\savegame-03042016_102000.jpg"));
    for (int m : {0, 10})
    {
        EXPECT_FALSE(Exists(L"save\\kyr\\" + SaveName(L'-', 3, 4, 2016, 10, m, 0)));
        wchar_t sz[64];
        std::swprintf(sz, 64, L"save\\kyr\\savegame-03042016_10%02d00.jpg", m);
        EXPECT_FALSE(Exists(sz));
    }
    EXPECT_TRUE(Exists(L"save\\kyr\\SAVEGAME-03042016_110000.SAVEGAME"));
    // Behind the autosave of 3 April come the ten window saves of 1 February, latest minute first,
    // at 1 to 10, then the ten quick saves of 1 January at 11 to 20, then the save of 2010 at 21.
    EXPECT_EQ(v[1], L"save\\kyr\\" + SaveName(L'_', 1, 2, 2016, 9, 9, 0));
    EXPECT_EQ(v[21], L"save\\kyr\\" + SaveName(L'_', 1, 1, 2010, 0, 0, 0));
    EXPECT_EQ(v[22], L"save\\kyr\\savegame-backup.savegame") << "no time in the name: last, never pruned";
    EXPECT_EQ(k[22]->qwFileTime, 0ull);
    EXPECT_EQ(k[22]->bAutoSave, 0);
    for (unsigned long i = 0; i + 1 < k.GetNumItems(); ++i)
        EXPECT_GE(k[i]->qwFileTime, k[i + 1]->qwFileTime) << i;
    EXPECT_STREQ(k[0]->kThumbnail.Get(), L"save\\kyr\\savegame-03042016_102000.jpg");
    // Built again: nothing more goes.
    BuildSaveGameList(&k, nullptr, nullptr);
    EXPECT_EQ(k.GetNumItems(), 23u);
}

TEST(SaveGameList, EqualTimesKeepTheWalkOrderAndAMissingFolderIsEmpty)
{
    CSaveFolder f;
    CSaveGameList k;
    // This works only while the folder is still empty, so it comes before any save is written.
    RemoveDirectoryW(L"save\\kyr");
    BuildSaveGameList(&k, nullptr, nullptr);
    EXPECT_EQ(k.GetNumItems(), 0u);
    CreateDirectoryW(L"save\\kyr", nullptr);
    // Only the kind character differs, so these are two separate files whose names give exactly
    // the same time.
    const std::wstring a = SaveName(L'_', 5, 5, 2015, 5, 5, 5), b = SaveName(L'q', 5, 5, 2015, 5, 5, 5);
    WriteSave(a, L"a");
    WriteSave(b, L"b");
    // The expected order is taken from the disk instead of being written down, because the order
    // in which FindFirstFileW and FindNextFileW return names depends on the file system. A sort
    // that swapped equal entries would fail the comparison.
    std::vector<std::wstring> kWalk;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(L"save\\kyr\\*.savegame", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do
        kWalk.push_back(std::wstring(L"save\\kyr\\") + d.cFileName);
    while (FindNextFileW(h, &d));
    FindClose(h);
    BuildSaveGameList(&k, nullptr, nullptr);
    EXPECT_EQ(Paths(k), kWalk);
}

namespace
{
// A streamer that tells whether it was paused each time it handed a loaded
// buffer back (its recycling message to the parent).
class CPauseWatchingStreamer : public CSys_Streamer
{
public:
    // The message is only counted on the way and still goes to the base class, so the streamer
    // behaves as it does without the test. The counters are atomic because the test reads them
    // from its own thread.
    Result SendMessageToParent(unsigned long dwType, unsigned long dwParameter, void* lpData) override
    {
        if (dwType == Msg_Recycled)
            ++(GetPause() ? iRecycledPaused : iRecycledRunning);
        return CSys_Streamer::SendMessageToParent(dwType, dwParameter, lpData);
    }
    std::atomic<int> iRecycledPaused{0};
    std::atomic<int> iRecycledRunning{0};
};

// Keeps the loaded buffer referenced, so it stays in the streamer's list of
// loaded buffers not handed back yet.
struct SHeldBuffer
{
    std::atomic<CSys_StreamerBuffer*> lpBuffer{nullptr};
};

// Message 1 is answered with 1 through lpOut and takes no reference. Any other message is taken as
// the loaded buffer arriving.
Result HoldingCallback(CSys_StreamerBuffer* lpBuffer, unsigned long dwMessage, void* lpOut, void* lpUserData)
{
    if (dwMessage == 1)
    {
        *static_cast<int*>(lpOut) = 1;
        return Res_Ok;
    }
    // The reference is taken before the pointer is published. A thread that sees a non-null
    // pointer can therefore rely on the reference being there to release.
    lpBuffer->AddRef();
    static_cast<SHeldBuffer*>(lpUserData)->lpBuffer = lpBuffer;
    return Res_Ok;
}

// Looks every 2 milliseconds and gives up with false after the limit. The condition is tested
// before the first sleep, so one that already holds returns at once. The unsigned subtraction
// survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 milliseconds.
template <class F> bool WaitFor(F&& kDone, DWORD dwMilliseconds = 60000)
{
    const DWORD dwStart = GetTickCount();
    while (!kDone())
    {
        if (GetTickCount() - dwStart > dwMilliseconds)
            return false;
        Sleep(2);
    }
    return true;
}
} // namespace

// The list is built with the streamer paused: it first waits until every
// loaded buffer has been handed back (the streamer's thread does that while
// paused), reads the saves, and lets the streamer go on afterwards.
TEST(SaveGameList, TheStreamerIsPausedWhileTheSavesAreRead)
{
    CSaveFolder f;
    for (int i = 0; i < 3; ++i)
        WriteSave(SaveName(L'_', 1, 2, 2016, 9, i, 0), L"window");
    CPauseWatchingStreamer kStreamer;
    ASSERT_EQ(kStreamer.Create(nullptr, nullptr), Res_Ok);
    SHeldBuffer kHeld;
    const std::wstring kFile = std::wstring(f.szRoot) + L"\\save\\kyr\\" + SaveName(L'_', 1, 2, 2016, 9, 0, 0);
    ASSERT_EQ(kStreamer.StreamBuffer(kFile.c_str(), 0, HoldingCallback, &kHeld), Res_Ok);
    ASSERT_TRUE(WaitFor([&] { return kHeld.lpBuffer.load() != nullptr; })) << "the buffer was not loaded";
    ASSERT_EQ(kStreamer.GetNumBuffersInLoadedList(), 1u);
    // The held buffer is let go only once the build has paused the
    // streamer, so the build cannot read the saves before it is handed back.
    std::atomic<int> bSawPause{0};
    // A second thread is needed because the build blocks this one until the buffer is back. If the
    // pause is not seen in time, the thread still releases the buffer, so the build is not left
    // waiting for it and the missing pause shows up as a failed check after the join.
    std::thread kRelease([&] {
        bSawPause = WaitFor([&] { return kStreamer.GetPause() != 0; }) ? 1 : 0;
        CSys_ScopedLock kHold(*kStreamer.GetSynchronizer());
        kHeld.lpBuffer.load()->Release();
    });
    CSaveGameList k;
    // EXPECT and not ASSERT: returning from the test here would destroy a std::thread that was not
    // joined, which ends the whole program through std::terminate.
    EXPECT_EQ(BuildSaveGameList(&k, &kStreamer, nullptr), Res_Ok);
    // The results are looked at only after the join, when bSawPause has its final value and the
    // thread no longer uses kHeld or kStreamer.
    kRelease.join();
    EXPECT_EQ(bSawPause.load(), 1) << "the build never paused the streamer";
    EXPECT_EQ(kStreamer.iRecycledPaused.load(), 1) << "the buffer was handed back while paused";
    EXPECT_EQ(kStreamer.iRecycledRunning.load(), 0);
    EXPECT_EQ(kStreamer.GetNumBuffersInLoadedList(), 0u);
    EXPECT_EQ(kStreamer.GetPause(), 0) << "the streamer goes on after the build";
    EXPECT_EQ(k.GetNumItems(), 3u);
    EXPECT_EQ(kStreamer.Destroy(), Res_Ok);
}

TEST(SaveGameList, OneSaveGivesItsInfoAndOnlyTheFlaggedCreature)
{
    struct SCase
    {
        std::wstring kText;
        const wchar_t* lpName;
        int iDifficulty;
        const wchar_t* lpCharacter;
        int iLevel;
    };
    // The difficulty words map to easy 0, hard 2, legendary_plus 3 and custom 4. A word the reader
    // does not know gives 1, the same as the last case, which has no difficulty line at all.
    const SCase kCases[] = {
        {SaveText(L"My save", L"hard", L"Ayla", 12), L"My save", 2, L"Ayla", 12},
        {SaveText(L"", L"legendary_plus"), L"- save game name -", 3, L"Ayla", 7},
        {SaveText(L"e", L"easy"), L"e", 0, L"Ayla", 7},
        {SaveText(L"c", L"custom"), L"c", 4, L"Ayla", 7},
        {SaveText(L"u", L"unknown"), L"u", 1, L"Ayla", 7},
        // Only the creature before the flag: no character.
        {L"info:\r\n{\r\n  \t name: x\r\n}\r\naddcreaturenode:\r\n{\r\nsetname: Wolf\r\nsetlevel: 3\r\n}\r\n", L"x", 1, L"",
         1},
    };
    for (const SCase& c : kCases)
    {
        // A fresh folder for each case; it is removed at the end of the round, so the same file
        // name can be used again and the list holds just that one save.
        CSaveFolder f;
        WriteBytes(L"save\\kyr\\savegame_01012016_000000.savegame", Scrambled(c.kText));
        CSaveGameList k;
        BuildSaveGameList(&k, nullptr, nullptr);
        ASSERT_EQ(k.GetNumItems(), 1u);
        EXPECT_STREQ(k[0]->kName.Get(), c.lpName);
        EXPECT_EQ(k[0]->iDifficulty, c.iDifficulty) << c.lpName;
        EXPECT_STREQ(k[0]->kCharacterName.Get(), c.lpCharacter);
        EXPECT_EQ(k[0]->iLevel, c.iLevel) << c.lpName;
    }
    CSaveFolder f;
    WriteSave(L"savegame_01012016_000000.savegame", L"n");
    CSaveGameList k;
    BuildSaveGameList(&k, nullptr, nullptr);
    ASSERT_EQ(k.GetNumItems(), 1u);
    // These come from "date: 24 11 2015" and "time: 18 30 5" inside the file, in that order. The
    // file name says 1 January 2016, so a date taken from the name would fail here.
    EXPECT_EQ(k[0]->dwDate[0], 24u);
    EXPECT_EQ(k[0]->dwDate[2], 2015u);
    EXPECT_EQ(k[0]->dwTime[2], 5u);
}

TEST(SaveGameList, AnUnreadableSaveIsListedWithTheDefaultsAndALongPathIsSkipped)
{
    CSaveFolder f;
    WriteSave(L"savegame_01012016_000000.savegame", L"locked");
    // Share mode 0 makes every other attempt to open the file fail while this handle is open. The
    // file is still found by the folder walk, but its content cannot be read.
    HANDLE h = CreateFileW(L"save\\kyr\\savegame_01012016_000000.savegame", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CSaveGameList k;
    BuildSaveGameList(&k, nullptr, nullptr);
    // Closed before the first ASSERT: an early return with the handle open would keep CSaveFolder
    // from removing the file.
    CloseHandle(h);
    ASSERT_EQ(k.GetNumItems(), 1u);
    EXPECT_STREQ(k[0]->kName.Get(), L"- save game name -");
    EXPECT_EQ(k[0]->iLevel, 1);
    EXPECT_EQ(k[0]->iDifficulty, 1);
    // The time comes from the file name, so the entry can still be sorted although nothing inside
    // the file was read.
    EXPECT_NE(k[0]->qwFileTime, 0ull);
    // A folder and name together past 260 characters would be cut into
    // another file's name: skipped, nothing added.
    SSaveGameWalk kWalk = {};
    kWalk.lpList = &k;
    _CTree kTree;
    // The folder has 253 characters and the file name 33, so each fits alone, but together with a
    // separator they make 287.
    const std::wstring kFolder = L"C:\\" + std::wstring(250, L'a');
    EXPECT_EQ(kTree.OnFile(kFolder.c_str(), L"savegame-01012016_000000.savegame", L".savegame", &kWalk), Res_Ok);
    EXPECT_EQ(k.GetNumItems(), 1u);
    // Without the walk data a save is an error, while a file with another extension is passed over
    // with Res_Ok, as it never needs the data.
    EXPECT_EQ(kTree.OnFile(kFolder.c_str(), L"x.savegame", L".savegame", nullptr), Res_Error);
    EXPECT_EQ(kTree.OnFile(kFolder.c_str(), L"x.txt", L".txt", nullptr), Res_Ok);
}

TEST(SaveGameList, NameTimesOutsideThePatternGiveZero)
{
    struct SCase
    {
        const wchar_t* lpName;
        int bValid;
    };
    const SCase kCases[] = {
        {L"savegame_24112015_183005.savegame", 1}, {L"savegame-", 0}, {L"savegame-backup.savegame", 0},
        {L"savegame_2411x015_183005.savegame", 0}, {L"savegame_24112015_18300", 0}, {L"", 0},
    };
    for (const SCase& c : kCases)
    {
        // Starts at a value that is neither answer, so a function that left bValid untouched would
        // fail each case.
        int bValid = -1;
        const unsigned long long q = savegame_list::FileTimeFromName(c.lpName, bValid);
        EXPECT_EQ(bValid, c.bValid) << c.lpName;
        EXPECT_EQ(q != 0, c.bValid == 1) << c.lpName;
    }
}

TEST(SaveGameList, FuzzedSavesEachGiveAnEntryWithoutACrash)
{
    // The fixed seed repeats the same bytes on each run of a build, and the round number in the
    // failure message leads back to the input. With 200 rounds and five kinds, each kind gets 40
    // files.
    std::mt19937 kRandom(89);
    const std::wstring kBase = SaveText(L"fuzz");
    for (int n = 0; n < 200; ++n)
    {
        CSaveFolder f;
        std::string kBytes;
        switch (n % 5)
        {
        case 0: // scrambled and mutated
        {
            kBytes = Scrambled(kBase);
            for (int i = 0; i < 20; ++i)
                kBytes[kRandom() % kBytes.size()] = static_cast<char>(kRandom());
            break;
        }
        case 1: // plain, not scrambled
            kBytes = Scrambled(kBase);
            for (char& c : kBytes)
                c = static_cast<char>(~c);
            break;
        case 2: // truncated
            // The full form has two bytes for each character plus two for the mark, and the cut is
            // always below twice the character count, so at least three bytes are missing. An odd
            // length ends in the middle of a character, and 0 gives an empty file.
            kBytes = Scrambled(kBase).substr(0, kRandom() % (kBase.size() * 2));
            break;
        case 3: // random bytes
            for (unsigned i = kRandom() % 4096; i > 0; --i)
                kBytes += static_cast<char>(kRandom());
            break;
        default: // 10,000-character lines
            // Besides the long lines, the creature block is never closed, so the text ends inside
            // it.
            kBytes = Scrambled(L"info:\r\n{\r\nname: " + std::wstring(10000, L'n') + L"\r\n}\r\naddflag: localplayer\r\n"
                               L"addcreaturenode:\r\n{\r\nsetname: " + std::wstring(10000, L'q') + L"\r\n");
        }
        WriteBytes(L"save\\kyr\\savegame_01012016_000000.savegame", kBytes);
        CSaveGameList k;
        BuildSaveGameList(&k, nullptr, nullptr);
        // The file name alone decides that there is an entry; damaged content may change the
        // fields but must not drop the save or add a second one.
        ASSERT_EQ(k.GetNumItems(), 1u) << n;
        EXPECT_GE(k[0]->iDifficulty, 0);
        EXPECT_LE(k[0]->iDifficulty, 4);
        EXPECT_STREQ(k[0]->kPath.Get(), L"save\\kyr\\savegame_01012016_000000.savegame");
    }
}

// [SECTION] The load window

TEST(LoadWindow, ButtonsAndDoubleClickSendTheirCodesOnlyForASave)
{
    CGuiHost h;
    CG_Window* lpWindow = h.Load((std::wstring(kGame) + L"load_game.guiscript").c_str());
    ASSERT_NE(lpWindow, nullptr);
    CScene_LoadGame kLoad;
    COwner kOwner;
    kLoad.SetParent(&kOwner);
    kLoad.InitGui(lpWindow);
    EXPECT_FALSE(lpWindow->IsVisible());
    EXPECT_EQ(lpWindow->GetStyle() & CGWS_CanChangeZ, unsigned(CGWS_CanChangeZ));
    ASSERT_NE(kLoad.GetList(), nullptr);
    EXPECT_EQ(kLoad.GetList()->GetLineHeight(), 64.0f);
    EXPECT_EQ(kLoad.GetList()->GetNumLines(), 1u);
    CSaveFolder f;
    WriteSave(SaveName(L'_', 1, 1, 2016, 10, 0, 0), L"newer");
    WriteSave(SaveName(L'_', 1, 1, 2015, 10, 0, 0), L"older");
    kLoad.Activate(0, nullptr);
    EXPECT_TRUE(lpWindow->IsVisible());
    ASSERT_EQ(kLoad.GetList()->GetNumLines(), 2u);
    // The line's text is the path of the thumbnail in square brackets, built from the save's stem.
    EXPECT_EQ(std::wstring(kLoad.GetList()->GetLine(0)), L"[save\\kyr\\savegame_01012016_100000.jpg]");
    EXPECT_EQ(kLoad.GetList()->GetSelectedLine(), 0u);
    Click(Named(lpWindow, L"x"));
    Click(Named(lpWindow, L"cancel"));
    Click(Named(lpWindow, L"load"));
    EXPECT_EQ(kOwner.kCodes, (std::vector<unsigned long>{1, 1, 2}));
    EXPECT_EQ(kOwner.kTexts[2], L"save\\kyr\\" + SaveName(L'_', 1, 1, 2016, 10, 0, 0));
    // A press selects only; mouse message 3 selects and loads.
    kOwner.kCodes.clear();
    kOwner.kTexts.clear();
    PressOnLine(kLoad.GetList(), 1, Message_LButtonDown);
    EXPECT_EQ(kLoad.GetList()->GetSelectedLine(), 1u);
    EXPECT_TRUE(kOwner.kCodes.empty());
    kLoad.GetList()->SetSelectedLine(0);
    PressOnLine(kLoad.GetList(), 1, Message_LButtonDblClk);
    EXPECT_EQ(kOwner.kCodes, (std::vector<unsigned long>{2}));
    EXPECT_EQ(kOwner.kTexts[0], L"save\\kyr\\" + SaveName(L'_', 1, 1, 2015, 10, 0, 0));
    // No line, or a line past the saves: nothing.
    kOwner.kCodes.clear();
    kLoad.GetList()->ClearSelection();
    Click(Named(lpWindow, L"load"));
    // This makes a third line, index 2, while the save list still holds two entries. Using the
    // line number without a check would read past the end of the list.
    kLoad.GetList()->AddLine();
    kLoad.GetList()->SetSelectedLine(2);
    Click(Named(lpWindow, L"load"));
    PressOnLine(kLoad.GetList(), 2, Message_LButtonDblClk);
    EXPECT_TRUE(kOwner.kCodes.empty());
    kLoad.Deactivate(0, nullptr);
    EXPECT_FALSE(lpWindow->IsVisible());
    EXPECT_EQ(kLoad.GetSaveList().GetNumItems(), 0u);
}

// [SECTION] The save window

namespace
{
void At183005(SYSTEMTIME* t)
{
    *t = SYSTEMTIME{};
    t->wDay = 24, t->wMonth = 11, t->wYear = 2015, t->wHour = 18, t->wMinute = 30, t->wSecond = 5;
}

// h is declared first and so destroyed last, after the two scenes that were given its windows.
// kConfirm likewise outlives kSave, which holds on to its address through SetConfirm.
struct SSaveHost
{
    SSaveHost()
    {
        lpWindow = h.Load((std::wstring(kGame) + L"save_game.guiscript").c_str());
        lpBox = h.Load((std::wstring(kGame) + L"confirm_panel.guiscript").c_str());
        kConfirm.InitGui(lpBox);
        kSave.SetParent(&kOwner);
        kOwner.bRequests = 1;
        kSave.InitGui(lpWindow);
        kSave.SetConfirm(&kConfirm);
        // The clock belongs to the class and not to this object, so it would stay fixed for later
        // tests; the destructor takes it away again.
        CScene_SaveGame::SetClock(&At183005);
    }
    ~SSaveHost() { CScene_SaveGame::SetClock(nullptr); }
    // Setting the line from code is followed by the change message by hand, as the save window
    // switches its edit field and delete button on that message.
    void Select(unsigned long n)
    {
        kSave.GetList()->SetSelectedLine(n);
        kSave.GetList()->SendMessageToParent(Message_DataChanged, 0, nullptr);
    }
    CGuiHost h;
    CG_Window* lpWindow;
    CG_Window* lpBox;
    CScene_Confirm kConfirm;
    CScene_SaveGame kSave;
    COwner kOwner;
};
} // namespace

TEST(SaveWindow, NewSaveGetsThePathAndNameOfTheLocalTimeAndAFreeName)
{
    SSaveHost s;
    ASSERT_NE(s.lpWindow, nullptr);
    EXPECT_FALSE(Named(s.lpWindow, L"delete")->IsVisible());
    EXPECT_FALSE(Named(s.lpWindow, L"delete_static")->IsVisible());
    CSaveFolder f;
    s.kSave.Activate(0, nullptr);
    // With no saves on the disk the list holds only the new-save entry, always at index 0. Level
    // -1 and a date of 0xFFFFFFFF mark it, so real saves start at index 1.
    ASSERT_EQ(s.kSave.GetSaveList().GetNumItems(), 1u);
    EXPECT_EQ(s.kSave.GetSaveList()[0]->iLevel, -1);
    EXPECT_EQ(s.kSave.GetSaveList()[0]->dwDate[0], 0xFFFFFFFFu);
    // With nothing typed, the name sent is the local time written out, as the check on kNames
    // shows.
    s.kSave.GetEdit()->GetInputLine()->Clear();
    Click(Named(s.lpWindow, L"save"));
    ASSERT_EQ(s.kOwner.kCodes, std::vector<unsigned long>{2});
    EXPECT_EQ(s.kOwner.kTexts[0], L"save\\kyr\\savegame_24112015_183005.savegame");
    EXPECT_EQ(s.kOwner.kNames[0], L"24.11.2015 18:30:05");
    // That name is taken now: the next second.
    WriteSave(L"savegame_24112015_183005.savegame", L"first");
    s.kSave.GetEdit()->GetInputLine()->Write(1, L"%s", L"Second");
    Click(Named(s.lpWindow, L"save"));
    // The clock still says 18:30:05, so the 06 comes from stepping on past the taken file name and
    // not from time going by.
    EXPECT_EQ(s.kOwner.kTexts[1], L"save\\kyr\\savegame_24112015_183006.savegame");
    EXPECT_EQ(s.kOwner.kNames[1], L"Second");
    // Typing stops at 22 characters.
    CG_Window* lpEdit = s.kSave.GetEdit();
    s.kSave.GetEdit()->GetInputLine()->Clear();
    lpEdit->SetFocusKeyWindow();
    for (int i = 0; i < 30; ++i)
        lpEdit->SendMessage(lpEdit, Message_Char, L'a' + i % 26, nullptr);
    EXPECT_EQ(std::wstring(s.kSave.GetEdit()->GetInputLine()->Get()).size(), 22u);
    Click(Named(s.lpWindow, L"x"));
    EXPECT_EQ(s.kOwner.kCodes.back(), 1u);
}

TEST(SaveWindow, OverwriteAsksThenSendsTheOldPathAndName)
{
    SSaveHost s;
    CSaveFolder f;
    WriteSave(SaveName(L'_', 1, 1, 2016, 10, 0, 0), L"Old name");
    s.kSave.Activate(0, nullptr);
    ASSERT_EQ(s.kSave.GetSaveList().GetNumItems(), 2u);
    s.Select(1);
    EXPECT_STREQ(s.kSave.GetEdit()->GetInputLine()->Get(), L"Old name");
    EXPECT_TRUE(Named(s.lpWindow, L"delete")->IsVisible());
    EXPECT_FALSE(s.kSave.GetEdit()->IsVisible());
    // The edit field is hidden while an old save is selected. This text must not reach the
    // request, which is checked below to carry "Old name".
    s.kSave.GetEdit()->GetInputLine()->Write(1, L"%s", L"Typed");
    Click(Named(s.lpWindow, L"save"));
    EXPECT_TRUE(s.kOwner.kCodes.empty());
    EXPECT_TRUE(s.lpBox->IsVisible());
    // The one confirm box serves both questions: mode 0 is overwriting and mode 1 is deleting.
    EXPECT_EQ(CScene_SaveGame::ConfirmMode(), 0u);
    Click(Named(s.lpBox, L"yes"));
    ASSERT_EQ(s.kOwner.kCodes, std::vector<unsigned long>{2});
    EXPECT_EQ(s.kOwner.kTexts[0], L"save\\kyr\\" + SaveName(L'_', 1, 1, 2016, 10, 0, 0));
    EXPECT_EQ(s.kOwner.kNames[0], L"Old name");
    // A no changes nothing.
    Click(Named(s.lpWindow, L"save"));
    Click(Named(s.lpBox, L"no"));
    EXPECT_EQ(s.kOwner.kCodes.size(), 1u);
    s.Select(0);
    EXPECT_TRUE(s.kSave.GetEdit()->IsVisible());
    EXPECT_FALSE(Named(s.lpWindow, L"delete")->IsVisible());
}

TEST(SaveWindow, DeleteAfterYesRemovesBothFilesButNothingForTheNewSaveEntry)
{
    SSaveHost s;
    CSaveFolder f;
    const std::wstring kFile = SaveName(L'_', 1, 1, 2016, 10, 0, 0);
    WriteSave(kFile, L"Doomed");
    WriteSave(SaveName(L'_', 1, 1, 2015, 10, 0, 0), L"Kept");
    s.kSave.Activate(0, nullptr);
    s.Select(0);
    Click(Named(s.lpWindow, L"delete"));
    Click(Named(s.lpBox, L"yes"));
    EXPECT_EQ(s.kSave.GetSaveList().GetNumItems(), 3u) << "the new-save entry deletes nothing";
    // Selected without the change message this time; the delete goes by the list's own selected
    // line.
    s.kSave.GetList()->SetSelectedLine(1);
    Click(Named(s.lpWindow, L"delete"));
    EXPECT_EQ(CScene_SaveGame::ConfirmMode(), 1u);
    Click(Named(s.lpBox, L"yes"));
    EXPECT_FALSE(Exists(L"save\\kyr\\" + kFile));
    EXPECT_FALSE(Exists(L"save\\kyr\\savegame_01012016_100000.jpg"));
    ASSERT_EQ(s.kSave.GetSaveList().GetNumItems(), 2u);
    EXPECT_STREQ(s.kSave.GetSaveList()[1]->kName.Get(), L"Kept");
    // No line stays selected, although "Kept" has moved up to index 1, where the deleted save was.
    EXPECT_EQ(s.kSave.GetList()->GetSelectedLine(), 0xFFFFFFFFu);
    EXPECT_TRUE(s.kOwner.kCodes.empty());
}

// [SECTION] Defeated and bug report

TEST(DefeatedWindow, CoversTheViewAndSendsItsCodesEveryClick)
{
    CGuiHost h;
    CG_Window* lpWindow = h.Load((std::wstring(kGame) + L"defeated.guiscript").c_str());
    ASSERT_NE(lpWindow, nullptr);
    CScene_Defeated kDefeated;
    COwner kOwner;
    kDefeated.SetParent(&kOwner);
    kDefeated.InitGui(lpWindow);
    EXPECT_FALSE(lpWindow->IsVisible());
    h.AddRecorder();
    kDefeated.Activate(0, nullptr);
    EXPECT_TRUE(lpWindow->IsVisible());
    EXPECT_EQ(lpWindow->GetWidth(), 800.0f);
    EXPECT_EQ(h.lpRoot->GetControlFromIndex(0), lpWindow);
    CG_Window* lpBox = Named(lpWindow, L"msgbox");
    // The box is centred on the 800 wide view and rounded down to a whole position: a width of 301
    // would give 400 - 150.5 = 249.5, so 249.
    EXPECT_EQ(lpBox->GetX(), std::floor(400.0f - lpBox->GetWidth() / 2.0f));
    for (const wchar_t* lp : {L"regenerate", L"loadgame", L"loadgame", L"mainmenu", L"back"})
        Click(Named(lpWindow, lp));
    // Five clicks give four codes: regenerate 1, loadgame 2 for each of its two clicks, mainmenu
    // 3, and back none. The window stays open through all of them, since only Deactivate hides it.
    EXPECT_EQ(kOwner.kCodes, (std::vector<unsigned long>{1, 2, 2, 3}));
    EXPECT_TRUE(lpWindow->IsVisible());
    kDefeated.Deactivate(0, nullptr);
    EXPECT_FALSE(lpWindow->IsVisible());
    EXPECT_EQ(lpWindow->GetWindowState(), unsigned(CG_Window::State_Hiding));
    // Activating before InitGui has given the scene a window must be harmless and still report
    // Res_Ok.
    CScene_Defeated kBare;
    EXPECT_EQ(kBare.Activate(0, nullptr), Res_Ok);
}

TEST(BugReportWindow, StopsAt1024AndSendReportEmptiesAndHides)
{
    CGuiHost h;
    CG_Window* lpWindow = h.Load((std::wstring(kGame) + L"bug_report.guiscript").c_str());
    ASSERT_NE(lpWindow, nullptr);
    CScene_BugReport kReport;
    kReport.InitGui(lpWindow);
    ASSERT_NE(kReport.GetEdit(), nullptr);
    for (int i = 0; i < CScene_BugReport::NumControls; ++i)
        EXPECT_NE(CScene_BugReport::ControlPositions()[i], 0xFFFFFFFFu) << i;
    // The order matters: sendreport comes last, so the check for an empty field after the loop is
    // about that button and not about back or x.
    for (const wchar_t* lp : {L"back", L"x", L"sendreport"})
    {
        kReport.Activate(0, nullptr);
        CG_Window* lpEdit = kReport.GetEdit();
        lpEdit->SetFocusKeyWindow();
        // 1100 characters are more than the limit on their own, so each round ends at exactly 1024
        // whether or not the round before left text in the field.
        for (int i = 0; i < 1100; ++i)
            lpEdit->SendMessage(lpEdit, Message_Char, L'a' + i % 26, nullptr);
        EXPECT_EQ(std::wstring(kReport.GetEdit()->GetInputLine()->Get()).size(), 1024u);
        Click(Named(lpWindow, lp));
        EXPECT_FALSE(lpWindow->IsVisible()) << lp;
    }
    EXPECT_STREQ(kReport.GetEdit()->GetInputLine()->Get(), L"");
    SG_CommandNotify kOther(lpWindow, Message_MouseMove, 0, nullptr);
    EXPECT_EQ(kReport.GuiMessageCallback(lpWindow, lpWindow, Message_CopyMessage, 0, &kOther), Unprocessed);
}
