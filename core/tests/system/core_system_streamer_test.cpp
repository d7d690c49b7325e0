/*
 * Puts load requests into the streamer and checks the order in which they are served, which are
 * dropped and how the worker thread stops. A request goes from a priority queue through Process,
 * which asks its callback, loads the file and calls back again, and then through the loaded list
 * until ProcessLoadedList clears it. Some tests call these steps themselves and need no thread;
 * others use Create to start the worker and poll counters that the callbacks raise. Callbacks get
 * their receiver as a plain pointer, so it has to outlive its requests.
 */
#include "core_file_parser.h"
#include "core_system_streamer.h"
#include "core_test_packages.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace
{
// What the callbacks saw. The counters are atomic because the worker raises them while the test's
// thread polls them.
struct SLoads
{
    std::atomic<int> iAsked{0};
    std::atomic<int> iLoaded{0};
    std::atomic<int> iWrongBytes{0};
    int bAnswer = 1;
    std::vector<std::wstring> kOrder; // written by one thread at a time
    std::string kExpectPrefix;
};

// Message 1 asks whether the file is still wanted, and the answer goes out through lpOut. Any
// other message is taken as the finished load, with the bytes in the buffer's parser. iLoaded is
// raised last, so a thread that sees the full count also finds the order and the byte check
// complete.
Result RecordingCallback(CSys_StreamerBuffer* lpBuffer, unsigned long dwMessage, void* lpOut, void* lpUserData)
{
    SLoads* lpLoads = static_cast<SLoads*>(lpUserData);
    if (dwMessage == 1)
    {
        ++lpLoads->iAsked;
        *static_cast<int*>(lpOut) = lpLoads->bAnswer;
        return Res_Ok;
    }
    CFile_Parser* lpParser = lpBuffer->GetParser();
    std::string kBytes(reinterpret_cast<const char*>(lpParser->GetData()), lpParser->GetSize());
    if (kBytes.compare(0, lpLoads->kExpectPrefix.size(), lpLoads->kExpectPrefix) != 0)
        ++lpLoads->iWrongBytes;
    lpLoads->kOrder.push_back(lpBuffer->GetPath());
    ++lpLoads->iLoaded;
    return Res_Ok;
}

// Polls until the condition holds or the time is up. The unsigned difference stays right when the
// tick count wraps around to 0.
template <class F> bool WaitFor(F&& kDone, DWORD dwMilliseconds = 20000)
{
    DWORD dwStart = GetTickCount();
    while (!kDone())
    {
        if (GetTickCount() - dwStart > dwMilliseconds)
            return false;
        Sleep(5);
    }
    return true;
}

// A parent that refuses to let anything load.
class CRefusingStreamer : public CSys_Streamer
{
public:
    // Turns down only the message that asks to start a load. Other messages go on to the base
    // class, which also answers once bRefuse is 0.
    Result SendMessageToParent(unsigned long dwType, unsigned long dwParameter, void* lpData) override
    {
        if (dwType == Msg_StartLoading && bRefuse)
            return Res_Error;
        return CSys_Streamer::SendMessageToParent(dwType, dwParameter, lpData);
    }
    int bRefuse = 1;
};
} // namespace

TEST(CSys_StreamerTest, QueuesByPriorityWithoutDuplicates)
{
    CSys_Streamer kStreamer;
    SLoads kLoads;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(kStreamer.StreamBuffer((L"q1_" + std::to_wstring(i)).c_str(), 1, RecordingCallback, &kLoads), Res_Ok);
    EXPECT_EQ(kStreamer.StreamBuffer(L"late0", 0, RecordingCallback, &kLoads), Res_Ok);
    EXPECT_EQ(kStreamer.StreamBuffer(L"q1_3", 1, RecordingCallback, &kLoads), Res_Ok); // already waiting
    EXPECT_EQ(kStreamer.StreamBuffer(L"big", 9, RecordingCallback, &kLoads), Res_Ok);
    EXPECT_EQ(kStreamer.StreamBuffer(L"flagged", 0x4000 | 2, RecordingCallback, &kLoads), Res_Ok);
    // Ten q1 paths, late0, big and flagged make 13; the second request for q1_3 adds nothing.
    EXPECT_EQ(kStreamer.GetNumBuffersInStreamedList(), 13u);
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(0), 1u);
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(1), 10u);
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(3), 2u); // 9 and 0x4002 both land in queue 3
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(6), 0u);

    // Bit 14 moves a waiting request to the front of queue 0.
    EXPECT_EQ(kStreamer.StreamBuffer(L"q1_7", 0x4000 | 5, nullptr, nullptr), Res_Ok);
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(0), 2u);
    // Queue 1 loses q1_7, so it is moved and not queued twice. It was sent with a null callback
    // this time, yet it is still reported to kLoads below, so the waiting request keeps its first
    // callback.
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(1), 9u);

    // The worker's steps run here on the test's thread.
    kLoads.kExpectPrefix = "";
    while (kStreamer.GetNumBuffersInStreamedList())
    {
        EXPECT_EQ(kStreamer.Process(), Res_Ok);
        kStreamer.ProcessLoadedList();
    }
    // Queue 0 is served first with q1_7 and late0, then the nine left in queue 1 at places 2 to
    // 10, then queue 3 in the order of arrival.
    ASSERT_EQ(kLoads.kOrder.size(), 13u);
    EXPECT_EQ(kLoads.kOrder[0], L"q1_7");
    EXPECT_EQ(kLoads.kOrder[1], L"late0");
    EXPECT_EQ(kLoads.kOrder[2], L"q1_0");
    EXPECT_EQ(kLoads.kOrder[11], L"big");
    EXPECT_EQ(kLoads.kOrder[12], L"flagged");
    EXPECT_EQ(kStreamer.GetNumBuffersInLoadedList(), 0u);
    EXPECT_EQ(kStreamer.Process(), Res_Error); // nothing queued
}

TEST(CSys_StreamerTest, DropsRequestsNobodyWantsAndKeepsGoingWhenTheParentSaysNo)
{
    CSys_Streamer kStreamer;
    SLoads kYes, kNo;
    kNo.bAnswer = 0;
    kStreamer.StreamBuffer(L"no_callback", 0);
    kStreamer.StreamBuffer(L"declined", 0, RecordingCallback, &kNo);
    kStreamer.StreamBuffer(L"wanted", 0, RecordingCallback, &kYes);
    // Each call takes one request off the queue and returns Res_Ok, even when the request has no
    // callback or its receiver declines. Only an empty queue gives an error.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kStreamer.Process(), Res_Ok);
    EXPECT_EQ(kNo.iAsked, 1);
    EXPECT_EQ(kNo.iLoaded, 0);
    EXPECT_EQ(kYes.iLoaded, 1);
    EXPECT_EQ(kStreamer.GetNumBuffersInStreamedList(), 0u);

    CRefusingStreamer kRefusing;
    kRefusing.StreamBuffer(L"first", 0, RecordingCallback, &kYes);
    kRefusing.StreamBuffer(L"second", 0, RecordingCallback, &kYes);
    EXPECT_EQ(kRefusing.Process(), Res_Ok);
    EXPECT_EQ(kRefusing.Process(), Res_Ok); // not stuck on the refused one
    // A refused request is dropped and not put back, otherwise the first would block the second
    // for good.
    EXPECT_EQ(kRefusing.GetNumBuffersInStreamedList(), 0u);
    EXPECT_EQ(kYes.iLoaded, 1);
    // Queueing the refused path again is possible.
    kRefusing.bRefuse = 0;
    EXPECT_EQ(kRefusing.StreamBuffer(L"first", 0, RecordingCallback, &kYes), Res_Ok);
    EXPECT_EQ(kRefusing.Process(), Res_Ok);
    EXPECT_EQ(kYes.iLoaded, 2);
}

TEST(CSys_StreamerTest, WorkerLoadsManySmallFiles)
{
    ScratchFolder kScratch(L"stream_scratch");
    const int NumFiles = 300;
    std::vector<std::wstring> kPaths;
    for (int i = 0; i < NumFiles; ++i)
    {
        kPaths.push_back(L"stream_scratch\\f" + std::to_wstring(i) + L".txt");
        // The sizes differ from file to file: 6 bytes for the first, 8 + 299 * 13 = 3895 for the
        // last.
        WriteTestFile(kPaths.back(), "file " + std::to_string(i) + std::string(i * 13, 'x'));
    }
    SLoads kLoads;
    kLoads.kExpectPrefix = "file ";
    CSys_Streamer kStreamer;
    ASSERT_EQ(kStreamer.Create(nullptr, nullptr), Res_Ok);
    for (int i = 0; i < NumFiles; ++i)
        kStreamer.StreamBuffer(kPaths[i].c_str(), static_cast<unsigned long>(i % 6), RecordingCallback, &kLoads);
    EXPECT_TRUE(WaitFor([&] { return kLoads.iLoaded == NumFiles; })) << kLoads.iLoaded;
    // The callback runs before its buffer leaves the loaded list, so a full count does not yet
    // mean that the list is empty.
    EXPECT_TRUE(WaitFor([&] { return kStreamer.GetNumBuffersInLoadedList() == 0; }));
    EXPECT_EQ(kLoads.iWrongBytes, 0);
    EXPECT_EQ(kStreamer.GetNumBuffersInStreamedList(), 0u);
    EXPECT_EQ(kStreamer.Destroy(), Res_Ok);
}

TEST(CSys_StreamerTest, DestroyKeepsWaitingRequestsAndDoesNotHangOnAStuckWorker)
{
    SLoads kLoads;
    CSys_Streamer kPaused;
    ASSERT_EQ(kPaused.Create(nullptr, nullptr), Res_Ok);
    // Paused before anything is queued, so the worker can't take a request and both are still
    // there after Destroy.
    kPaused.SetPause(1);
    kPaused.StreamBuffer(L"a", 1, RecordingCallback, &kLoads);
    kPaused.StreamBuffer(L"b", 1, RecordingCallback, &kLoads);
    EXPECT_EQ(kPaused.Destroy(), Res_Ok);
    EXPECT_EQ(kPaused.GetNumBuffersInStreamedList(), 2u);

    struct SBlock
    {
        // Both events are manual-reset and start unset. hEntered tells the test that the worker is
        // inside the callback, hRelease lets the callback go on.
        HANDLE hEntered, hRelease;
    } kBlock{CreateEventW(nullptr, TRUE, FALSE, nullptr), CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    auto Blocking = [](CSys_StreamerBuffer*, unsigned long dwMessage, void* lpOut, void* lpUserData) -> Result {
        SBlock* lpBlock = static_cast<SBlock*>(lpUserData);
        if (dwMessage == 1)
        {
            *static_cast<int*>(lpOut) = 1;
            return Res_Ok;
        }
        SetEvent(lpBlock->hEntered);
        WaitForSingleObject(lpBlock->hRelease, 30000); // stands for a device that never comes back
        return Res_Ok;
    };
    CSys_Streamer kStreamer;
    kStreamer.SetStopTimeout(300);
    ASSERT_EQ(kStreamer.Create(nullptr, nullptr), Res_Ok);
    kStreamer.StreamBuffer(L"stuck", 0, Blocking, &kBlock);
    // Destroy has to meet a worker that is really stuck, so the test waits until the callback has
    // been entered.
    ASSERT_EQ(WaitForSingleObject(kBlock.hEntered, 10000), WAIT_OBJECT_0);
    DWORD dwStart = GetTickCount();
    {
        CLogCapture kLog;
        // After 300 ms Destroy gives up, logs once and returns an error. The worker is still
        // running then and still uses kBlock.
        EXPECT_EQ(kStreamer.Destroy(), Res_Error);
        EXPECT_EQ(kLog.Count(L"did not stop within 300 ms"), 1u);
    }
    EXPECT_LT(GetTickCount() - dwStart, 20000u); // the stuck worker holds for 30 s
    SetEvent(kBlock.hRelease);
    kStreamer.SetStopTimeout(10000);
    // A second Destroy works after the failed one and waits for the released worker to end. Only
    // then may the event handles be closed.
    EXPECT_EQ(kStreamer.Destroy(), Res_Ok);
    CloseHandle(kBlock.hEntered);
    CloseHandle(kBlock.hRelease);
}

namespace
{
// A receiver whose load callback takes its time, to be caught in work.
struct SSlowReceiver
{
    std::atomic<int> iInCallback{0};
    std::atomic<int> iLoaded{0};
    DWORD dwDelay = 0;
};

// iLoaded is raised before iInCallback is cleared, so whoever sees iInCallback at 0 can take
// iLoaded as final for that call.
Result SlowCallback(CSys_StreamerBuffer*, unsigned long dwMessage, void* lpOut, void* lpUserData)
{
    SSlowReceiver* lpReceiver = static_cast<SSlowReceiver*>(lpUserData);
    if (dwMessage == 1)
    {
        *static_cast<int*>(lpOut) = 1;
        return Res_Ok;
    }
    lpReceiver->iInCallback = 1;
    Sleep(lpReceiver->dwDelay);
    ++lpReceiver->iLoaded;
    lpReceiver->iInCallback = 0;
    return Res_Ok;
}
} // namespace

TEST(CSys_StreamerTest, CancelRequestsDropsOneReceiverAndWaitsForItsRequestInWork)
{
    CSys_Streamer kStreamer;
    SSlowReceiver kGoing, kStaying;
    kGoing.dwDelay = 300;
    for (int i = 0; i < 6; ++i)
    {
        // kGoing gets one request in each of the queues 0 to 5, kStaying six in queue 3. The
        // cancel must therefore search all queues and pick by receiver: queue 3 goes from 7 to 6.
        kStreamer.StreamBuffer((L"going_" + std::to_wstring(i)).c_str(), i % 6, SlowCallback, &kGoing);
        kStreamer.StreamBuffer((L"staying_" + std::to_wstring(i)).c_str(), 3, SlowCallback, &kStaying);
    }
    // No worker exists yet; waiting requests alone make the streamer busy.
    EXPECT_EQ(kStreamer.IsBusy(), 1);
    // Queued only: everything of the receiver goes, the rest keeps its order.
    EXPECT_EQ(kStreamer.CancelRequests(&kGoing), 6u);
    EXPECT_EQ(kStreamer.GetNumBuffersInStreamedList(), 6u);
    EXPECT_EQ(kStreamer.GetNumBuffersInPriorityList(3), 6u);
    EXPECT_EQ(kStreamer.CancelRequests(&kGoing), 0u);

    // In work: the call returns only after the running callback ended.
    kStreamer.CancelRequests(&kStaying);
    for (int i = 0; i < 20; ++i)
        kStreamer.StreamBuffer((L"again_" + std::to_wstring(i)).c_str(), 3, SlowCallback, &kGoing);
    ASSERT_EQ(kStreamer.Create(nullptr, nullptr), Res_Ok);
    ASSERT_TRUE(WaitFor([&] { return kGoing.iInCallback == 1; }));
    // The receiver is known by its user data pointer. The bound is below 20 because the worker has
    // already taken one request and may reach another before the cancel.
    EXPECT_GE(kStreamer.CancelRequests(&kGoing), 18u);
    EXPECT_EQ(kGoing.iInCallback, 0);
    int iLoaded = kGoing.iLoaded;
    // Longer than the 300 ms of one callback, so a request that slipped past the cancel would
    // finish and show up in iLoaded.
    Sleep(400);
    EXPECT_EQ(kGoing.iLoaded, iLoaded);
    EXPECT_EQ(kStaying.iLoaded, 0);
    EXPECT_TRUE(WaitFor([&] { return kStreamer.IsBusy() == 0; }));
    // The receivers were declared after the streamer and are destroyed before it, so the worker
    // has to be stopped here.
    kStreamer.Destroy();
}
