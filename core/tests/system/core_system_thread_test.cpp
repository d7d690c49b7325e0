/*
 * Checks the lock and thread wrappers against real Windows threads. One helper thread takes the
 * lock, signals that it holds it and waits to be released; the other counts its runs. The tests
 * synchronize through events and thread handles, and the waits have time limits so that a failure
 * cannot hang the run.
 */
#include "core_system_diagnostics.h"
#include "core_system_thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

namespace
{
// Holds a synchronizer on another thread until told to let go.
class CHolderThread : public CSys_Thread
{
public:
    // Both are manual-reset events, so a signal set before the other side starts waiting is not
    // lost.
    explicit CHolderThread(CSys_Synchronizer* lpSync)
        : lpSync(lpSync), hHeld(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          hRelease(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    // The release must come before Destroy, which waits for the body to end; the handles are
    // closed last because the body still uses them.
    ~CHolderThread()
    {
        SetEvent(hRelease);
        Destroy();
        CloseHandle(hHeld);
        CloseHandle(hRelease);
    }
    Result Create() override
    {
        dwBodyThread = GetCurrentThreadId();
        lpSync->Begin();
        SetEvent(hHeld);
        WaitForSingleObject(hRelease, 5000);
        lpSync->End();
        return Res_Ok;
    }

    CSys_Synchronizer* lpSync;
    HANDLE hHeld;
    HANDLE hRelease;
    std::atomic<DWORD> dwBodyThread{0};
};

class CCountingThread : public CSys_Thread
{
public:
    Result Create() override
    {
        ++iRuns;
        return Res_Error; // the result is ignored
    }
    std::atomic<int> iRuns{0};
};
} // namespace

TEST(SysSynchronizer, TryIsRecursiveForOwnerAndFailsForOthers)
{
    CSys_Synchronizer kSync;
    EXPECT_EQ(sizeof(kSync), sizeof(CRITICAL_SECTION));
    ASSERT_EQ(kSync.Begin(), 1);
    EXPECT_EQ(kSync.Try(), 1); // same thread: enters again
    // One End for each successful entry: with one missing, the holder thread would block in Begin
    // and never signal.
    EXPECT_EQ(kSync.End(), 1);
    EXPECT_EQ(kSync.End(), 1);

    CHolderThread kHolder(&kSync);
    kHolder.Start();
    ASSERT_EQ(WaitForSingleObject(kHolder.hHeld, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(kSync.Try(), 0);
    SetEvent(kHolder.hRelease);
    kHolder.Destroy();
    EXPECT_EQ(kSync.Try(), 1);
    kSync.End();
}

TEST(SysThread, CreatedSuspendedRunsBodyOnceOnItsOwnThread)
{
    CCountingThread kThread;
    ASSERT_NE(kThread.GetThread(), nullptr);
    DWORD dwCode = 0;
    ASSERT_TRUE(GetExitCodeThread(kThread.GetThread(), &dwCode));
    EXPECT_EQ(dwCode, STILL_ACTIVE);
    // A short wait that times out shows that the thread has not ended; the counter below shows
    // that the body has not begun.
    EXPECT_EQ(WaitForSingleObject(kThread.GetThread(), 50), static_cast<DWORD>(WAIT_TIMEOUT)); // suspended
    EXPECT_EQ(kThread.iRuns.load(), 0);

    EXPECT_EQ(kThread.Start(), 1);
    ASSERT_EQ(WaitForSingleObject(kThread.GetThread(), 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(kThread.GetThread(), &dwCode));
    EXPECT_EQ(dwCode, 1u);
    EXPECT_EQ(kThread.iRuns.load(), 1);

    EXPECT_EQ(kThread.Destroy(), 1);
    EXPECT_EQ(kThread.GetThread(), nullptr);
    EXPECT_EQ(kThread.Destroy(), 1); // no thread: returns at once
}

TEST(SysThread, BodyRunsOffTheOwnerThread)
{
    // Declared before the holder, so it is destroyed after the holder's thread has ended.
    CSys_Synchronizer kSync;
    CHolderThread kHolder(&kSync);
    kHolder.Start();
    ASSERT_EQ(WaitForSingleObject(kHolder.hHeld, 5000), WAIT_OBJECT_0);
    EXPECT_NE(kHolder.dwBodyThread.load(), GetCurrentThreadId());
}

TEST(SysDiagnostics, SetThreadNameWithoutDebuggerIsHarmless)
{
    EXPECT_EQ(SetThreadName(0xFFFFFFFF, "Test Thread"), Res_Ok);
    EXPECT_EQ(SetThreadName(GetCurrentThreadId(), "Test Thread 2"), Res_Ok);
}
