/*
 * Checks a resource manager that keeps one shared, reference-counted object per path. Creating a
 * resource finds or makes the key for the path and either loads the file at once or queues it with
 * a streamer, which later fills the same key. Releasing the last reference deletes the object but
 * leaves the key, so the path can be loaded again. Some tests run the streamer on its own thread,
 * others leave it unstarted and call its steps by hand to fix the order. A started streamer has to
 * be stopped before its manager goes.
 */
#include "core_templates_resourcemanager.h"
#include "core_test_packages.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

namespace
{
// Number of elements now alive. It is atomic because elements can be created and deleted on
// several threads.
std::atomic<int> giAlive{0};

struct CTestElement
{
    CTestElement() { ++giAlive; }
    ~CTestElement() { --giAlive; }
    Result Invalidate() { ++iInvalidated; return Res_Ok; }
    Result Restore() { ++iRestored; return Res_Ok; }
    std::string kBytes;
    int iInits = 0, iInvalidated = 0, iRestored = 0;
};

class CTestManager : public TResourceManager<CTestElement>
{
public:
    // Runs on the thread that does the load, either the caller's or the streamer's, which is why
    // the manager's counters are atomic. Assigning replaces the earlier bytes, so a second
    // initialisation leaves just the new content.
    Result InitializeObject(CTestElement* lpObject, CFile_Parser* lpParser, unsigned long dwFlags) override
    {
        ++iInits;
        dwLastFlags = dwFlags;
        lpObject->kBytes.assign(reinterpret_cast<const char*>(lpParser->GetData()), lpParser->GetSize());
        ++lpObject->iInits;
        return Res_Ok;
    }
    std::atomic<int> iInits{0};
    std::atomic<unsigned long> dwLastFlags{0};
};

typedef CTestManager::THandleR Ref;

// Polls the condition every 5 ms and gives up with false after the time limit. The condition is
// tested before the clock, so it gets at least one try.
template <class F> bool WaitFor(F&& kDone, DWORD dwMilliseconds = 20000)
{
    DWORD dwStart = GetTickCount();
    while (!kDone())
    {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        if (GetTickCount() - dwStart > dwMilliseconds)
            return false;
        Sleep(5);
    }
    return true;
}

class ResourceManagerTest : public ::testing::Test
{
protected:
    ResourceManagerTest() : kScratch(L"res_scratch")
    {
        kScratch.MakeFolder(L"tex");
        WriteTestFile(L"res_scratch\\tex\\a.txt", "alpha");
        WriteTestFile(L"res_scratch\\tex\\b.txt", "beta");
    }
    ScratchFolder kScratch;
};
} // namespace

TEST_F(ResourceManagerTest, SharesOneObjectPerPathAndDeletesItWithTheLastReference)
{
    int iBefore = giAlive;
    {
        CTestManager kManager;
        Ref kFirst, kSecond;
        ASSERT_EQ(kManager.CreateResource(kFirst, L"res_scratch\\tex\\a.txt", 0, 0), Res_Ok);
        // The leading > leads to the same key as the plain path, so no second object or load
        // results.
        ASSERT_EQ(kManager.CreateResource(kSecond, L">res_scratch\\tex\\a.txt", 0, 0), Res_Ok);
        ASSERT_TRUE(kFirst.IsValid());
        EXPECT_EQ(static_cast<CTestElement*>(kFirst), static_cast<CTestElement*>(kSecond));
        EXPECT_EQ(kFirst->kBytes, "alpha");
        EXPECT_EQ(kManager.iInits, 1);
        EXPECT_EQ(kFirst.GetHandle()->GetRefCount(), 2u);

        Ref kCopy(kFirst);
        EXPECT_EQ(kFirst.GetHandle()->GetRefCount(), 3u);
        // Assigning a reference to itself must not let the count drop, since reaching 0 would
        // delete the object.
        kCopy = kCopy;
        EXPECT_EQ(kFirst.GetHandle()->GetRefCount(), 3u);
        kCopy.Destroy();
        // Destroy lets go of the handle but remembers which one it was.
        EXPECT_EQ(kCopy.GetPreviousHandle(), kFirst.GetHandle());

        // Re-initialising in place keeps the address.
        CTestElement* lpObject = kFirst;
        WriteTestFile(L"res_scratch\\tex\\a.txt", "changed");
        // Flag 0x100 reads the file again into the existing object, so kFirst sees the new bytes
        // as well.
        ASSERT_EQ(kManager.CreateResource(kSecond, L"res_scratch\\tex\\a.txt", 0x100, 0), Res_Ok);
        EXPECT_EQ(static_cast<CTestElement*>(kSecond), lpObject);
        EXPECT_EQ(lpObject->kBytes, "changed");
        EXPECT_EQ(lpObject->iInits, 2);

        CSys_String kPath;
        EXPECT_EQ(kManager.GetObjectPathAndName(kFirst, kPath), Res_Ok);
        // Stored paths hang below a common root entry, which appears in the full name.
        EXPECT_STREQ(kPath.Get(), L"root\\res_scratch\\tex\\a.txt");

        kFirst.Destroy();
        EXPECT_EQ(giAlive, iBefore + 1);
        kSecond.Destroy();
        EXPECT_EQ(giAlive, iBefore);
        // The handle outlives its object and can still be asked; a further release is refused, so
        // the count cannot fall below zero.
        EXPECT_EQ(kSecond.GetPreviousHandle()->Release(), Res_Error); // already at 0

        // Requested again, the file is read again.
        ASSERT_EQ(kManager.CreateResource(kFirst, L"res_scratch\\tex\\a.txt", 0, 0), Res_Ok);
        // One first load, one forced reload and one load after the object was deleted make 3.
        EXPECT_EQ(kManager.iInits, 3);
    }
    EXPECT_EQ(giAlive, iBefore);
}

TEST_F(ResourceManagerTest, RefusalsAndFailedLoads)
{
    CTestManager kManager;
    Ref kRef;
    EXPECT_EQ(kManager.CreateResource(kRef, nullptr, 0, 0), Res_Error);
    // Flag 1 asks for streaming, which fails while no streamer is set.
    EXPECT_EQ(kManager.CreateResource(kRef, L"res_scratch\\tex\\a.txt", 1, 0), Res_Error); // no streamer
    EXPECT_EQ(kRef.GetHandle(), nullptr);
    int iKeys = 0;
    kManager.Enumerate([](Ref&, void* lp) -> Result { ++*static_cast<int*>(lp); return Res_Ok; }, &iKeys);
    // Both refusals came before a key was made, so there is nothing to enumerate.
    EXPECT_EQ(iKeys, 0);

    // A missing file differs from the refusals above: the key is made first and stays after the
    // failed load.
    EXPECT_EQ(kManager.CreateResource(kRef, L"res_scratch\\tex\\missing.txt", 0, 0), Res_Error);
    ASSERT_NE(kRef.GetHandle(), nullptr); // still counts on the empty handle
    EXPECT_FALSE(kRef.IsValid());
    EXPECT_EQ(kRef.GetHandle()->GetRefCount(), 1u);
}

TEST_F(ResourceManagerTest, WholeTreeOperationsReachEveryObject)
{
    CTestManager kManager;
    Ref kA, kB;
    kManager.CreateResource(kA, L"res_scratch\\tex\\a.txt", 0, 0);
    kManager.CreateResource(kB, L"res_scratch\\tex\\b.txt", 0, 0);
    EXPECT_EQ(kManager.Invalidate(), Res_Ok);
    EXPECT_EQ(kManager.Restore(), Res_Ok);
    EXPECT_EQ(kA->iInvalidated, 1);
    EXPECT_EQ(kB->iRestored, 1);
    EXPECT_EQ(kManager.WriteReferencedResource(), Res_Ok);

    // The function may drop the last outside reference; the object goes
    // when the temporary reference is released after the call.
    struct SData { Ref* lpA; int iCalls; bool bAliveDuringCall; } kData{&kA, 0, false};
    // Taken while both objects are alive, so the later check expects exactly one to be gone.
    int iBefore = giAlive;
    kManager.Enumerate(
        [](Ref& kRef, void* lp) -> Result {
            SData* d = static_cast<SData*>(lp);
            ++d->iCalls;
            if (kRef == static_cast<CTestElement*>(*d->lpA))
            {
                d->lpA->Destroy();
                // The reference passed to the callback still counts, so the object must outlive
                // the release just made.
                d->bAliveDuringCall = kRef.IsValid();
            }
            return Res_Ok;
        },
        &kData);
    EXPECT_EQ(kData.iCalls, 2);
    EXPECT_TRUE(kData.bAliveDuringCall);
    EXPECT_EQ(giAlive, iBefore - 1);

    EXPECT_EQ(kManager.RemoveAllObjects(), Res_Ok);
    // RemoveAllObjects deletes objects that are still referenced. The reference turns invalid but
    // keeps its count, so it can still be released in the normal way.
    EXPECT_FALSE(kB.IsValid());
    EXPECT_EQ(kB.GetHandle()->GetRefCount(), 1u);
}

TEST_F(ResourceManagerTest, StreamedLoadsArriveAndReleasedRequestsAreDropped)
{
    const int NumFiles = 60;
    for (int i = 0; i < NumFiles; ++i)
        WriteTestFile(L"res_scratch\\tex\\s" + std::to_wstring(i) + L".txt", "s" + std::to_string(i));
    CSys_Streamer kStreamer;
    CTestManager kManager;
    kManager.SetStreamer(&kStreamer);

    // Released before its turn: the file is never read.
    kStreamer.SetPause(1);
    // The streamer starts paused, so the next request is sure to be waiting when its reference is
    // released.
    ASSERT_EQ(kStreamer.Create(nullptr, nullptr), Res_Ok);
    Ref kDropped;
    ASSERT_EQ(kManager.CreateResource(kDropped, L"res_scratch\\tex\\a.txt", 1, 0), Res_Ok);
    EXPECT_FALSE(kDropped.IsValid());
    kDropped.Destroy();

    // The 60 requests are spread over priorities 0 to 5 by i % 6.
    std::vector<Ref> kRefs(NumFiles);
    for (int i = 0; i < NumFiles; ++i)
        ASSERT_EQ(kManager.CreateResource(kRefs[i], (L"res_scratch\\tex\\s" + std::to_wstring(i) + L".txt").c_str(), 1,
                                          static_cast<unsigned long>(i % 6)),
                  Res_Ok);
    kStreamer.SetPause(0);
    EXPECT_TRUE(WaitFor([&] {
        for (Ref& r : kRefs)
            if (!r.IsValid())
                return false;
        return true;
    }));
    for (int i = 0; i < NumFiles; ++i)
        EXPECT_EQ(kRefs[i]->kBytes, "s" + std::to_string(i));
    // An object can be valid before the streamer has finished with its buffer, so this is a wait
    // of its own.
    EXPECT_TRUE(WaitFor([&] { return kStreamer.GetNumBuffersInStreamedList() == 0; }));
    EXPECT_EQ(kManager.iInits, NumFiles); // the dropped one was never initialised
    // The manager is declared after the streamer and is destroyed first, so the streamer has to
    // stop here, before it could call into a manager that is gone.
    EXPECT_EQ(kStreamer.Destroy(), Res_Ok);
}

TEST_F(ResourceManagerTest, TwoThreadsCreatingAndReleasingKeepTheCountsRight)
{
    CSys_Streamer kStreamer;
    ASSERT_EQ(kStreamer.Create(nullptr, nullptr), Res_Ok);
    int iBefore = giAlive;
    {
        CTestManager kManager;
        kManager.SetStreamer(&kStreamer);
        // Keeps b.txt referenced throughout, while the count of a.txt can reach 0 and rise again
        // between rounds.
        Ref kHeld;
        ASSERT_EQ(kManager.CreateResource(kHeld, L"res_scratch\\tex\\b.txt", 0, 0), Res_Ok);
        // Each round takes a.txt, copies the reference, then moves the first one to b.txt; leaving
        // the scope releases both. Lost or doubled counts would add up over 400 rounds.
        auto Work = [&](unsigned long dwFlags) {
            for (int i = 0; i < 400; ++i)
            {
                Ref kRef, kOther;
                kManager.CreateResource(kRef, L"res_scratch\\tex\\a.txt", dwFlags, 0);
                kOther = kRef;
                kManager.CreateResource(kRef, L"res_scratch\\tex\\b.txt", dwFlags, 0);
            }
        };
        // One thread loads directly and the other through the streamer, so both ways meet on the
        // same two keys.
        std::thread kOne(Work, 0ul), kTwo(Work, 1ul);
        kOne.join();
        kTwo.join();
        // The exact counts below hold only once no request is under way.
        EXPECT_TRUE(WaitFor([&] { return kStreamer.GetNumBuffersInStreamedList() == 0; }));
        Ref kProbe;
        kManager.CreateResource(kProbe, L"res_scratch\\tex\\a.txt", 0, 0);
        // Only kProbe refers to a.txt here; for b.txt below, kHeld makes it 2.
        EXPECT_EQ(kProbe.GetHandle()->GetRefCount(), 1u);
        kManager.CreateResource(kProbe, L"res_scratch\\tex\\b.txt", 0, 0);
        EXPECT_EQ(kProbe.GetHandle()->GetRefCount(), 2u);
        EXPECT_EQ(kProbe->kBytes, "beta");
        kStreamer.Destroy(); // no callback may run once the manager is gone
    }
    EXPECT_EQ(giAlive, iBefore);
}

TEST_F(ResourceManagerTest, StreamedRequestsUseQueueThreeForRootPathsAndTheFirstFlags)
{
    CSys_Streamer kStreamer; // not started: its steps run here
    CTestManager kManager;
    kManager.SetStreamer(&kStreamer);
    Ref kA, kB, kB2;
    ASSERT_EQ(kManager.CreateResource(kA, L">res_scratch\\tex\\a.txt", 0x1 | 0x40, 0), Res_Ok);
    // The call asked for priority 0, but a path starting with > goes to queue 3.
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(3), 1u);
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(0), 0u);
    EXPECT_FALSE(kA.IsValid());

    // First requested plainly, later streamed: the stored flags are the first ones.
    ASSERT_EQ(kManager.CreateResource(kB, L"res_scratch\\tex\\b.txt", 0x20, 0), Res_Ok);
    // Emptying the bytes makes a second initialisation visible, as it would bring "beta" back.
    kB->kBytes.clear();
    // Without the > the given priority 1 is used. The key keeps its first flags 0x20, so the 0x100
    // passed here forces no reload.
    ASSERT_EQ(kManager.CreateResource(kB2, L"res_scratch\\tex\\b.txt", 0x1 | 0x100, 1), Res_Ok);
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(1), 1u);

    EXPECT_EQ(kStreamer.Process(), Res_Ok); // queue 1 first: b.txt, flags 0x20, no re-initialisation
    EXPECT_EQ(kManager.dwLastFlags, 0x20u);
    EXPECT_EQ(kB->kBytes, "");
    EXPECT_EQ(kB.GetHandle()->GetInstanceTime(), 0u); // arrived while already loaded
    EXPECT_EQ(kStreamer.Process(), Res_Ok); // then a.txt with its own first flags
    ASSERT_TRUE(kA.IsValid());
    EXPECT_EQ(kA->kBytes, "alpha");
    // 0x1 | 0x40 gives 0x41, the flags of the first request for a.txt.
    EXPECT_EQ(kManager.dwLastFlags, 0x41u);
    EXPECT_NE(kA.GetHandle()->GetInstanceTime(), 0u);
    // With no thread running, the finished buffers have to be cleared by hand.
    kStreamer.ProcessLoadedList();
    EXPECT_EQ(kStreamer.GetNumBuffersInLoadedList(), 0u);
}

// A handle that names a key without an object is filled in place, at once
// or through the streamer; the fill time comes from the timer clock.
TEST_F(ResourceManagerTest, HandleObjectsLoadIntoTheKeyTheHandleNames)
{
    // Static, so that the lambda below can read it without a capture; only a lambda without
    // captures converts to a plain function pointer.
    static unsigned long dwNow = 4242;
    SetTimerClock([]() -> unsigned long { return dwNow; });
    CSys_Streamer kStreamer; // not started: its steps run here
    CTestManager kManager;
    Ref kRef, kEmpty;
    // This reference has never been given a key, so there is nothing to fill.
    EXPECT_EQ(kManager.CreateResourceHandleObject(kEmpty, 0, 3), Res_Error);
    // The load fails because the file does not exist yet, but it leaves kRef on a key that can be
    // filled later.
    ASSERT_EQ(kManager.CreateResource(kRef, L"res_scratch\\tex\\late.txt", 0, 3), Res_Error);
    EXPECT_EQ(kManager.CreateResourceHandleObject(kRef, 1, 3), Res_Error); // no streamer
    WriteTestFile(L"res_scratch\\tex\\late.txt", "late");
    CTestManager::THandle* lpKey = kRef.GetHandle();
    ASSERT_EQ(kManager.CreateResourceHandleObject(kRef, 0, 3), Res_Ok);
    ASSERT_TRUE(kRef.IsValid());
    EXPECT_EQ(kRef.GetHandle(), lpKey);
    EXPECT_EQ(kRef->kBytes, "late");
    EXPECT_EQ(kRef.GetHandle()->GetInstanceTime(), 4242u);
    // Filling the key in place adds no reference.
    EXPECT_EQ(lpKey->GetRefCount(), 1u);
    // A loaded object stays; streamed, the key's own path is queued.
    EXPECT_EQ(kManager.CreateResourceHandleObject(kRef, 0, 3), Res_Ok);
    EXPECT_EQ(kManager.iInits, 1);
    Ref kStreamed;
    kManager.CreateResource(kStreamed, L"res_scratch\\tex\\missing.txt", 0, 3);
    WriteTestFile(L"res_scratch\\tex\\missing.txt", "found");
    kManager.SetStreamer(&kStreamer);
    // A new clock value tells the streamed fill apart from the earlier one at 4242.
    dwNow = 5000;
    ASSERT_EQ(kManager.CreateResourceHandleObject(kStreamed, 1, 2), Res_Ok);
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(2), 1u);
    EXPECT_EQ(kStreamer.Process(), Res_Ok);
    ASSERT_TRUE(kStreamed.IsValid());
    EXPECT_EQ(kStreamed->kBytes, "found");
    EXPECT_EQ(kStreamed.GetHandle()->GetInstanceTime(), 5000u);
    kStreamer.ProcessLoadedList();
    // The clock is set for the whole program, so it is taken out again before other tests run.
    SetTimerClock(nullptr);
}
