// The folder watcher on the real change notification: what a watch with
// the sub-folder flag sees here, the names the thread queues, its ends, the
// queue between two threads and the change-record parser on bad buffers.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plugin_material.h"
#include "plugin_material_test_folder.h"
#include "plugin_material_test_support.h"
#include "plugin_material_watcher.h"

namespace
{
using materialtest::CWorkingFolder;
using materialtest::Touch;
using materialtest::WaitUntil;
using materialtest::WriteBytes;

// Runs the folder watcher on real file changes in a temporary folder, then its queue and its
// record parser on their own. The fixture makes that folder the current one, so the relative path
// "materials" is this case's own tree, and the watcher thread reports changes there into kQueue.
// Cases poll the queue without emptying it, then drain it with Take and compare the names.
// StartWatching must come before the changes a case wants reported. The parser cases build change
// records byte by byte and need no thread or files.
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);

// Must not be empty: OnlyModificationsAreQueued reads brick.tga back and expects bytes.
const std::vector<unsigned char> kSmall = {1, 2, 3};

// Everything queued, oldest first.
std::vector<std::wstring> Take(CNotifyQueue& kQueue)
{
    std::vector<std::wstring> k;
    SString s;
    while (kQueue.Pop(s) == Res_Ok)
        k.push_back(s.szText);
    return k;
}

// Whether the name is queued, looked at under the lock.
bool Queued(CNotifyQueue& kQueue, const std::wstring& kName)
{
    // Names are only looked at, not popped, so a case can poll as often as it likes and still
    // compare the whole queue afterwards. The lock keeps the watcher thread from changing the list
    // during the walk.
    CSys_ScopedLock kHold(kQueue.kLock);
    for (const CNotifyQueue::Node* n = kQueue.GetNext(); n; n = n->lpNext)
        if (kName == n->szText)
            return true;
    return false;
}

// Runs the call on a second thread; whether it ended within the bound. A
// watcher that waited for another change would never end: the case fails
// instead of holding the program (the call is then left running).
bool EndsWithin(std::function<void()> fCall, DWORD dwBound = 60000)
{
    struct SCall
    {
        std::function<void()> f;
        static DWORD WINAPI Run(void* lpSelf)
        {
            static_cast<SCall*>(lpSelf)->f();
            return 0;
        }
    };
    // On the heap because the thread may outlive this function: after a timeout it still runs the
    // call out of this object.
    SCall* c = new SCall{std::move(fCall)};
    HANDLE h = CreateThread(nullptr, 0, &SCall::Run, c, 0, nullptr);
    const bool bEnded = h && WaitForSingleObject(h, dwBound) == WAIT_OBJECT_0;
    if (h)
        CloseHandle(h);
    // Freed when the thread has ended or was never created. After a timeout the running thread
    // still uses it, so it is left alone.
    if (bEnded || !h)
        delete c;
    return bEnded;
}

size_t Count(const std::vector<std::wstring>& k, const std::wstring& kName)
{
    return static_cast<size_t>(std::count(k.begin(), k.end(), kName));
}

// A working folder with "materials", "materials\walls" and two files, and a
// watcher over it that has armed its watches.
class MaterialWatcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, since it changes the current directory that the relative paths below depend
        // on. Folders and files are made before any watch, so their creation is not among the
        // reports a case sees.
        lpFolder.reset(new CWorkingFolder(L"watch"));
        CreateDirectoryW(L"materials", nullptr);
        CreateDirectoryW(L"materials\\walls", nullptr);
        ASSERT_TRUE(WriteBytes(L"materials\\a.tga", kSmall));
        ASSERT_TRUE(WriteBytes(L"materials\\walls\\brick.tga", kSmall));
    }
    void StartWatching()
    {
        lpThread.reset(new CThreadNotify(&kQueue));
        lpThread->Start();
        // Two watches are expected, "materials" and "materials\walls". Changes made before both
        // are armed could go unreported, so the cases wait here.
        ASSERT_TRUE(WaitUntil([this] { return lpThread->GetNumWatches() >= 2; })) << "root and walls armed";
    }
    // Modifies the file until its name shows up (a folder made just before
    // may not be watched yet when its first file is written), each time
    // giving the report a second to arrive.
    bool TouchUntilQueued(const std::wstring& kPath, const std::wstring& kName)
    {
        // The queue is checked before each touch, so a name that is already there costs no further
        // write. The file may still be modified several times, and cases that count a name once
        // rely on the queue holding it once.
        return WaitUntil([&] {
            return Queued(kQueue, kName) || (Touch(kPath) && WaitUntil([&] { return Queued(kQueue, kName); }, 1000));
        });
    }
    void TearDown() override
    {
        // The watcher goes before the folder it watches is removed.
        lpThread.reset();
        lpFolder.reset();
    }
    std::unique_ptr<CWorkingFolder> lpFolder;
    // Declared before lpThread and so destroyed after it: the thread is given a pointer to this
    // queue.
    CNotifyQueue kQueue;
    std::unique_ptr<CThreadNotify> lpThread;
};

// The platform fact the watcher is built around, recorded, not asserted:
// whether one watch with the sub-folder flag sees a change in a sub-folder
// that existed before the watch started.
TEST_F(MaterialWatcher, SubFolderFlagAloneOnOlderFolders)
{
    // Backup semantics are what lets CreateFileW open a folder; the overlapped flag allows the
    // wait below to have a bound.
    HANDLE h = CreateFileW(L"materials", FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // ReadDirectoryChangesW needs a DWORD-aligned buffer, which a plain byte array does not
    // promise.
    alignas(8) unsigned char aBuffer[NotifyBufferBytes];
    bool bSawWalls = false, bSawTop = false;
    // One call can complete with the first change alone. If round one brings only walls\brick.tga,
    // a second round picks up a.tga; bSawWalls is kept across rounds.
    for (int iRound = 0; iRound < 2 && !bSawTop; ++iRound)
    {
        OVERLAPPED kOverlapped = {};
        kOverlapped.hEvent = hEvent;
        ResetEvent(hEvent);
        ASSERT_TRUE(
            ReadDirectoryChangesW(h, aBuffer, sizeof(aBuffer), TRUE, NotifyFilter, nullptr, &kOverlapped, nullptr));
        // The sub-folder file is touched before the top one, so the arrival of a.tga shows that
        // the watch works even where nothing came from "walls".
        ASSERT_TRUE(Touch(L"materials\\walls\\brick.tga"));
        ASSERT_TRUE(Touch(L"materials\\a.tga"));
        DWORD dwBytes = 0;
        const bool bDone = WaitForSingleObject(hEvent, 60000) == WAIT_OBJECT_0;
        if (!bDone)
            CancelIoEx(h, &kOverlapped);
        // Waits even after a cancel: the system may write to aBuffer and kOverlapped until the
        // request is finished, and both are on this stack, which the assertion below may leave.
        GetOverlappedResult(h, &kOverlapped, &dwBytes, TRUE);
        ASSERT_TRUE(bDone) << "the top folder is seen";
        std::vector<std::wstring> kNames;
        // The callback captures nothing, so the list travels through the user pointer. With the
        // empty prefix, names stay relative to "materials".
        NotifyParseRecords(
            aBuffer, dwBytes, L"",
            [](const wchar_t* lpName, unsigned long, void* lpUser) {
                static_cast<std::vector<std::wstring>*>(lpUser)->push_back(lpName);
            },
            &kNames);
        bSawWalls = bSawWalls || Count(kNames, L"walls\\brick.tga") > 0;
        bSawTop = Count(kNames, L"a.tga") > 0;
    }
    CloseHandle(hEvent);
    CloseHandle(h);
    EXPECT_TRUE(bSawTop);
    RecordProperty("subtree_watch_sees_older_folders", bSawWalls ? "yes" : "no");
    std::cout << "[ platform ] a sub-folder watch alone " << (bSawWalls ? "sees" : "misses")
              << " changes in sub-folders made before it started\n";
}

TEST_F(MaterialWatcher, ModificationsQueueEachRelativeNameOnce)
{
    StartWatching();
    // Made after the start, so its watch is armed some time later and the first write may be
    // missed; TouchUntilQueued covers that gap.
    CreateDirectoryW(L"materials\\fresh", nullptr);
    ASSERT_TRUE(WriteBytes(L"materials\\fresh\\new.tga", kSmall));
    ASSERT_TRUE(TouchUntilQueued(L"materials\\fresh\\new.tga", L"fresh\\new.tga"));
    ASSERT_TRUE(Touch(L"materials\\a.tga"));
    ASSERT_TRUE(Touch(L"materials\\walls\\brick.tga"));
    // The second touch is deliberate: brick.tga must still be queued once.
    ASSERT_TRUE(Touch(L"materials\\walls\\brick.tga"));
    ASSERT_TRUE(WaitUntil([&] { return Queued(kQueue, L"a.tga") && Queued(kQueue, L"walls\\brick.tga"); }));
    // A last change in "walls": by the time it is queued, the reports of
    // both watches on the earlier ones are in.
    ASSERT_TRUE(WriteBytes(L"materials\\walls\\last.txt", kSmall));
    ASSERT_TRUE(TouchUntilQueued(L"materials\\walls\\last.txt", L"walls\\last.txt"));
    const std::vector<std::wstring> k = Take(kQueue);
    for (const wchar_t* lpName : {L"a.tga", L"walls\\brick.tga", L"fresh\\new.tga", L"walls\\last.txt"})
        EXPECT_EQ(1u, Count(k, lpName)) << std::string(lpName, lpName + wcslen(lpName));
    // The total also rules out extra names, such as the folders "fresh" or "walls" themselves.
    EXPECT_EQ(4u, k.size());
}

TEST_F(MaterialWatcher, OnlyModificationsAreQueued)
{
    StartWatching();
    // Beside "materials", not in it, so writing the file is outside the watch and only the move
    // brings it in.
    const std::wstring kOutside = lpFolder->kRoot + L"\\finished.tga";
    ASSERT_TRUE(WriteBytes(kOutside, kSmall));
    ASSERT_TRUE(MoveFileW(kOutside.c_str(), L"materials\\moved.tga"));
    ASSERT_TRUE(MoveFileW(L"materials\\moved.tga", L"materials\\walls\\renamed.tga"));
    ASSERT_TRUE(DeleteFileW(L"materials\\walls\\renamed.tga"));
    // Reading a file (as a reload does) is no modification.
    EXPECT_FALSE(materialtest::ReadBytes(L"materials\\walls\\brick.tga").empty());
    // This touch marks the end. Once a.tga is queued the whole queue is compared, so a name queued
    // by the moves, the deletion or the read shows up as an extra one.
    ASSERT_TRUE(Touch(L"materials\\a.tga"));
    ASSERT_TRUE(WaitUntil([&] { return Queued(kQueue, L"a.tga"); }));
    EXPECT_EQ((std::vector<std::wstring>{L"a.tga"}), Take(kQueue));
}

TEST_F(MaterialWatcher, FilesWrittenAtOnceAreEachQueued)
{
    // Written before the watch starts, so the touches below are the changes under test.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(WriteBytes(L"materials\\f" + std::to_wstring(i) + L".tga", kSmall));
    StartWatching();
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Touch(L"materials\\f" + std::to_wstring(i) + L".tga"));
    EXPECT_TRUE(WaitUntil([&] { return kQueue.GetCount() >= 5; })) << kQueue.GetCount();
    const std::vector<std::wstring> k = Take(kQueue);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(1u, Count(k, L"f" + std::to_wstring(i) + L".tga")) << i;
}

// More records than one buffer holds: the watch is armed again and the
// next change still arrives.
TEST_F(MaterialWatcher, AnOverflowingBurstLeavesTheWatchArmed)
{
    StartWatching();
    // Names are 125 or 126 characters long, so a record takes 264 bytes (12 + 2 * 126) and one for
    // each of the 100 files comes to about 26 KB.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(WriteBytes(L"materials\\" + std::wstring(120, L'n') + std::to_wstring(i) + L".dat", kSmall));
    ASSERT_TRUE(TouchUntilQueued(L"materials\\a.tga", L"a.tga"));
    EXPECT_EQ(2u, lpThread->GetNumWatches());
}

TEST_F(MaterialWatcher, NamesOutsideLatin1KeepTheirLowBytes)
{
    StartWatching();
    const std::wstring kName = L"x\u0142\u20AC.tga"; // U+0142, U+20AC: 0x42 'B', 0xAC
    ASSERT_TRUE(WriteBytes(L"materials\\" + kName, kSmall));
    // The file is touched under its real name but awaited under the narrowed one: 0x0142 becomes
    // 0x42 and 0x20AC becomes 0xAC.
    ASSERT_TRUE(TouchUntilQueued(L"materials\\" + kName, L"xB\u00AC.tga"));
}

TEST_F(MaterialWatcher, WithoutTheFolderTheBodyEndsAtOnce)
{
    materialtest::RemoveTree(lpFolder->kRoot + L"\\materials");
    CThreadNotify kThread(&kQueue);
    kThread.Start();
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(kThread.GetThread(), 60000));
    EXPECT_EQ(0u, kThread.GetNumWatches());
    EXPECT_EQ(0u, kQueue.GetCount());
}

TEST_F(MaterialWatcher, DestroyedWhileWaitingItEndsAtOnceAndFreesTheLock)
{
    StartWatching();
    // Ownership is given up first: if the delete hangs, TearDown must not delete the same object
    // again.
    CThreadNotify* lpWaiting = lpThread.release();
    ASSERT_TRUE(EndsWithin([lpWaiting] { delete lpWaiting; })) << "the watcher waited for another change";
    int bTaken = 0;
    // Tried from a fresh thread, so the result does not depend on anything this thread may hold.
    // bTaken is read only after the join.
    std::thread kOther([&] {
        bTaken = kQueue.kLock.Try() == Res_Ok;
        if (bTaken)
            kQueue.kLock.End();
    });
    kOther.join();
    EXPECT_TRUE(bTaken);
    // A thread that was never started ends with its object too.
    CThreadNotify kIdle(&kQueue);
}

TEST_F(MaterialWatcher, ThePluginEndsItsWatcherWithoutDelay)
{
    std::unique_ptr<CPluginSystem> lpSystem(new CPluginSystem);
    lpSystem->ThreadNotify.Start();
    // The plugin's own watcher uses the current directory too, so it arms the same two watches as
    // the fixture's.
    ASSERT_TRUE(WaitUntil([&] { return lpSystem->ThreadNotify.GetNumWatches() >= 2; }));
    CPluginSystem* lpWaiting = lpSystem.release();
    ASSERT_TRUE(EndsWithin([lpWaiting] { delete lpWaiting; })) << "the watcher waited for another change";
}

TEST_F(MaterialWatcher, ExitThreadTakesEffectAfterTheNextReport)
{
    StartWatching();
    EXPECT_EQ(Res_Ok, lpThread->ExitThread());
    EXPECT_EQ(1, lpThread->bExit);
    // A zero timeout only samples the state: ExitThread sets the flag but does not wake the
    // thread, which is still waiting for a change.
    EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(lpThread->GetThread(), 0)) << "still waiting";
    ASSERT_TRUE(Touch(L"materials\\a.tga"));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(lpThread->GetThread(), 60000));
    EXPECT_EQ((std::vector<std::wstring>{L"a.tga"}), Take(kQueue)) << "the last report is still queued";
    EXPECT_EQ(0u, lpThread->GetNumWatches());
}

// ---------------------------------------------------------------------------
// The queue alone

TEST(MaterialNotifyQueue, AProducerThreadLosesNoName)
{
    CNotifyQueue kQueue;
    const int iCount = 100000;
    std::thread kProducer([&] {
        wchar_t sz[32];
        for (int i = 0; i < iCount; ++i)
        {
            const int n = _snwprintf(sz, 32, L"n%d", i);
            // A refused push is repeated with the same name, so a refusal does not count as a
            // loss. The last argument, 0, asks for no duplicate check.
            while (kQueue.Push(sz, static_cast<unsigned long>(n), 0) != Res_Ok)
                std::this_thread::yield();
        }
    });
    int iNext = 0;
    bool bInOrder = true;
    SString s;
    const auto kEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // iNext moves on only while each name so far was the expected one, so it reaches 100000 just
    // when none was lost, doubled or out of order. The time bound ends the loop otherwise.
    while (iNext < iCount && std::chrono::steady_clock::now() < kEnd)
        if (kQueue.Pop(s) == Res_Ok)
            bInOrder = bInOrder && std::wstring(s.szText) == L"n" + std::to_wstring(iNext++);
    kProducer.join();
    EXPECT_EQ(iCount, iNext);
    EXPECT_TRUE(bInOrder);
    EXPECT_EQ(Res_Error, kQueue.Pop(s));
}

TEST(MaterialNotifyQueue, NamesAreBoundedAndUniqueOnRequest)
{
    CNotifyQueue kQueue;
    const std::wstring kLong(NotifyNameSize, L'a');
    // The longest name is one below NotifyNameSize; the next push, one character longer, is
    // refused.
    EXPECT_EQ(Res_Ok, kQueue.Push(kLong.c_str(), NotifyNameSize - 1, 0));
    EXPECT_EQ(Res_Error, kQueue.Push(kLong.c_str(), NotifyNameSize, 0));
    EXPECT_EQ(Res_Error, kQueue.Push(nullptr, 0, 0));
    EXPECT_EQ(Res_Ok, kQueue.Push(L"b.tga", 5, 1));
    // A duplicate is reported as Res_Ok although nothing is added, so callers cannot tell it from
    // a new name.
    EXPECT_EQ(Res_Ok, kQueue.Push(L"b.tga", 5, 1));
    EXPECT_EQ(Res_Ok, kQueue.Push(L"b.tgax", 5, 1)) << "only the given length counts";
    // "b.tg" is only the start of a queued name, so it counts as new. With the long name and
    // "b.tga" that makes three entries.
    EXPECT_EQ(Res_Ok, kQueue.Push(L"b.tg", 4, 1));
    const std::vector<std::wstring> k = Take(kQueue);
    ASSERT_EQ(3u, k.size());
    EXPECT_EQ(NotifyNameSize - 1u, k[0].size());
    EXPECT_EQ(L"b.tga", k[1]);
    EXPECT_EQ(L"b.tg", k[2]);
}

// ---------------------------------------------------------------------------
// Change records

void AppendRecord(std::vector<unsigned char>& k, unsigned long dwAction, const std::wstring& kName, bool bLast,
                  unsigned long dwNameBytes = 0xFFFFFFFF)
{
    // Lays out one FILE_NOTIFY_INFORMATION: offset to the next record, action, name length in
    // bytes, then the name without a terminator. dwNameBytes can store a false length while the
    // real name is still written.
    const size_t dwStart = k.size();
    const unsigned long dwBytes =
        dwNameBytes != 0xFFFFFFFF ? dwNameBytes : static_cast<unsigned long>(2 * kName.size());
    // Rounded up to four bytes to keep the next record aligned: "a.tga" gives 12 + 10 = 22, stored
    // as 24.
    size_t dwSize = (12 + 2 * kName.size() + 3) & ~size_t(3);
    k.resize(dwStart + dwSize, 0);
    const unsigned long dwNext = bLast ? 0 : static_cast<unsigned long>(dwSize);
    std::memcpy(&k[dwStart], &dwNext, 4);
    std::memcpy(&k[dwStart + 4], &dwAction, 4);
    std::memcpy(&k[dwStart + 8], &dwBytes, 4);
    // An empty name makes a record of just 12 bytes, so index dwStart + 12 would lie past the end
    // of the vector.
    if (!kName.empty())
        std::memcpy(&k[dwStart + 12], kName.data(), 2 * kName.size());
}

std::vector<std::wstring> Parse(const std::vector<unsigned char>& k, const wchar_t* lpPrefix = L"")
{
    std::vector<std::wstring> kNames;
    NotifyParseRecords(
        k.data(), static_cast<unsigned long>(k.size()), lpPrefix,
        [](const wchar_t* lpName, unsigned long dwLength, void* lpUser) {
            // Checked for every name handed on, so each case that uses Parse also tests the
            // terminator and the length limit.
            EXPECT_EQ(wcslen(lpName), dwLength);
            EXPECT_LT(dwLength, static_cast<unsigned long>(NotifyNameSize));
            static_cast<std::vector<std::wstring>*>(lpUser)->push_back(lpName);
        },
        &kNames);
    return kNames;
}

TEST(MaterialChangeRecords, EveryModificationOfABufferIsTaken)
{
    std::vector<unsigned char> k;
    // Action 3 is FILE_ACTION_MODIFIED; 1, 2, 4 and 5 are added, removed, and the old and new name
    // of a rename, and must be skipped without ending the walk.
    AppendRecord(k, 3, L"a.tga", false);
    AppendRecord(k, 1, L"added.tga", false);
    AppendRecord(k, 2, L"removed.tga", false);
    AppendRecord(k, 4, L"old.tga", false);
    AppendRecord(k, 5, L"new.tga", false);
    AppendRecord(k, 3, L"b\u0142.psd", true);
    EXPECT_EQ((std::vector<std::wstring>{L"a.tga", L"bB.psd"}), Parse(k));
    EXPECT_EQ((std::vector<std::wstring>{L"walls\\a.tga", L"walls\\bB.psd"}), Parse(k, L"walls\\"));
}

TEST(MaterialChangeRecords, BadBuffersNeverOverrun)
{
    struct SCase
    {
        const char* lpWhat;
        size_t dwNameLength;
        unsigned long dwNameBytes; // 0xFFFFFFFF: the name's own
        size_t dwCut;              // bytes taken off the end
        size_t dwExpected;
    } kCases[] = {
        {"2047 characters", 2047, 0xFFFFFFFF, 0, 1}, {"2048 characters", 2048, 0xFFFFFFFF, 0, 0},
        {"4000 characters", 4000, 0xFFFFFFFF, 0, 0}, {"zero length", 0, 0xFFFFFFFF, 0, 0},
        {"length past the buffer", 4, 5000, 0, 0},   {"name cut short", 10, 0xFFFFFFFF, 8, 0},
        {"header cut short", 1, 0xFFFFFFFF, 10, 0},
    };
    for (const SCase& c : kCases)
    {
        std::vector<unsigned char> k;
        AppendRecord(k, 3, std::wstring(c.dwNameLength, L'n'), true, c.dwNameBytes);
        // A 10-character name makes 32 bytes; cutting 8 leaves 24, too few for the name. A
        // 1-character name makes 16; cutting 10 leaves 6, less than the 12-byte header.
        k.resize(k.size() - c.dwCut);
        EXPECT_EQ(c.dwExpected, Parse(k).size()) << c.lpWhat;
    }
    // The prefix counts towards the limit.
    std::vector<unsigned char> k;
    // "walls\" adds 6 characters, 2047 in all, which still fits; "walls2\" adds 7 and reaches
    // 2048, which is dropped.
    AppendRecord(k, 3, std::wstring(2041, L'n'), true);
    EXPECT_EQ(1u, Parse(k, L"walls\\").size());
    EXPECT_EQ(0u, Parse(k, L"walls2\\").size());
    // An offset that points past the buffer ends the walk after its record.
    k.clear();
    AppendRecord(k, 3, L"a.tga", false);
    const unsigned long dwFar = 0x7FFFFFF0;
    // Overwrites the first field, the offset to the next record. The record itself is whole, so
    // its name is still taken.
    std::memcpy(&k[0], &dwFar, 4);
    EXPECT_EQ(1u, Parse(k).size());
    EXPECT_EQ(0u, Parse(std::vector<unsigned char>()).size()) << "an empty buffer (an overflow)";
    // The null buffer must be caught before the stated 100 bytes are read.
    EXPECT_EQ(0u, NotifyParseRecords(nullptr, 100, L"", nullptr, nullptr));
}

// Seeded changes of valid buffers: the parser stays inside the buffer and
// hands on only names below the limit (checked in Parse).
TEST(MaterialChangeRecords, GarbledBuffersAreWalkedSafely)
{
    // A fixed seed, so a failing round number can be run again with the same build.
    std::mt19937 kRandom(108);
    for (int iRound = 0; iRound < 3000; ++iRound)
    {
        std::vector<unsigned char> k;
        const int iRecords = 1 + kRandom() % 6;
        for (int r = 0; r < iRecords; ++r)
            AppendRecord(k, 1 + kRandom() % 5, std::wstring(kRandom() % 40, L'a' + kRandom() % 26), r + 1 == iRecords);
        // Up to seven bytes anywhere are replaced, offsets and lengths included; about every third
        // round the buffer is also cut, possibly to nothing.
        for (int e = kRandom() % 8; e > 0; --e)
            k[kRandom() % k.size()] = static_cast<unsigned char>(kRandom());
        if (kRandom() % 3 == 0)
            k.resize(kRandom() % (k.size() + 1));
        std::vector<std::wstring> kNames;
        NotifyParseRecords(
            k.data(), static_cast<unsigned long>(k.size()), L"p\\",
            [](const wchar_t* lpName, unsigned long dwLength, void* lpUser) {
                static_cast<std::vector<std::wstring>*>(lpUser)->push_back(std::wstring(lpName, dwLength));
            },
            &kNames);
        // A record needs at least its 12-byte header, so 100 bytes allow at most 9 names here. A
        // walk that stayed on a record or went back would exceed this.
        ASSERT_LE(kNames.size(), k.size() / 12 + 1) << "round " << iRound;
    }
}
} // namespace
