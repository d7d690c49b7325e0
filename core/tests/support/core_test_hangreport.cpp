// Linked into every test program: a case that runs past its limit ends the
// program with exit code 86, after a report on standard error that names
// the case and gives every other thread's call stack ("hang: test
// Suite.Name ran past 300 s", then "thread 12, call stack:" and its
// frames). A hung case then says where it waits, and ends long before the
// run's own time-out kills the program without a word.
//
// The limit is KYR_TEST_CASE_SECONDS in the environment (seconds; 0 switches
// the check off), which the test registration sets to a minute less than
// the entry's time-out, at most 300 s; without it, kDefaultSeconds. The runner
// (tools/wine-run.sh) runs a program that reported a hang once more, as it
// does a crashed one.
//
// KYR_TEST_HANG=1 in the environment adds the test HangReport.DeliberateHang,
// which waits for ever on an event no one sets: the build's own check that
// hangs are reported (tools/tests/crash_report_test.sh).
#include "core_test_address.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Far above any case's time on a loaded machine (the longest take under a
// minute), far below the time-outs of the programs' longer runs.
const unsigned long kDefaultSeconds = 300;
const UINT kHangExitCode = 86;
const int kMaxThreads = 64;
const int kMaxFrames = 24;

void WriteError(const char* lpText, size_t n)
{
    DWORD dwWritten = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), lpText, static_cast<DWORD>(n), &dwWritten, nullptr);
}

class CHangWatch : public ::testing::EmptyTestEventListener
{
public:
    explicit CHangWatch(unsigned long dwSeconds) : dwLimit(dwSeconds * 1000ull)
    {
        InitializeCriticalSection(&kLock);
        hStop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~CHangWatch() override
    {
        if (hThread)
        {
            SetEvent(hStop);
            WaitForSingleObject(hThread, 5000);
            CloseHandle(hThread);
        }
        CloseHandle(hStop);
        DeleteCriticalSection(&kLock);
    }

    void OnTestProgramStart(const ::testing::UnitTest&) override
    {
        hThread = CreateThread(nullptr, 0, &CHangWatch::Watch, this, 0, &dwWatchId);
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override { SetEvent(hStop); }
    void OnTestStart(const ::testing::TestInfo& kInfo) override
    {
        EnterCriticalSection(&kLock);
        sCase = std::string(kInfo.test_suite_name()) + "." + kInfo.name();
        qwStart = GetTickCount64();
        LeaveCriticalSection(&kLock);
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        EnterCriticalSection(&kLock);
        sCase.clear();
        LeaveCriticalSection(&kLock);
    }

private:
    static DWORD WINAPI Watch(void* lpSelf)
    {
        CHangWatch* w = static_cast<CHangWatch*>(lpSelf);
        while (WaitForSingleObject(w->hStop, 1000) == WAIT_TIMEOUT)
        {
            std::string sLate;
            EnterCriticalSection(&w->kLock);
            if (!w->sCase.empty() && GetTickCount64() - w->qwStart > w->dwLimit)
                sLate = w->sCase;
            LeaveCriticalSection(&w->kLock);
            if (!sLate.empty())
                w->Report(sLate);
        }
        return 0;
    }

    // Every other thread's stack, each taken while that thread stands still
    // and unwound after it runs again: a thread held on the loader's lock
    // cannot stop the unwinding, which may take that lock itself.
    void Report(const std::string& sCase)
    {
        static char s_szText[4096];
        size_t n = std::snprintf(s_szText, sizeof(s_szText), "\nhang: test %s ran past %llu s", sCase.c_str(),
                                 static_cast<unsigned long long>(dwLimit / 1000));
        std::fflush(stdout);
        WriteError(s_szText, n);
        DWORD dwIds[kMaxThreads];
        int nThreads = 0;
        HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        if (hSnapshot != INVALID_HANDLE_VALUE)
        {
            THREADENTRY32 kEntry = {};
            kEntry.dwSize = sizeof(kEntry);
            for (BOOL b = Thread32First(hSnapshot, &kEntry); b && nThreads < kMaxThreads;
                 b = Thread32Next(hSnapshot, &kEntry))
                if (kEntry.th32OwnerProcessID == GetCurrentProcessId() && kEntry.th32ThreadID != dwWatchId)
                    dwIds[nThreads++] = kEntry.th32ThreadID;
            CloseHandle(hSnapshot);
        }
        for (int i = 0; i < nThreads; ++i)
        {
            HANDLE h =
                OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE, dwIds[i]);
            if (!h)
                continue;
            CONTEXT kContext = {};
            kContext.ContextFlags = CONTEXT_FULL;
            BOOL bTaken = FALSE;
            if (SuspendThread(h) != static_cast<DWORD>(-1))
            {
                bTaken = GetThreadContext(h, &kContext);
                ResumeThread(h);
            }
            CloseHandle(h);
            n = std::snprintf(s_szText, sizeof(s_szText), "\nthread %lu, call stack:", dwIds[i]);
            if (bTaken)
                n = test_address::AppendBacktrace(&kContext, s_szText, n, sizeof(s_szText), kMaxFrames);
            else
                n += std::snprintf(s_szText + n, sizeof(s_szText) - n, " (not readable)");
            WriteError(s_szText, n);
        }
        WriteError("\n", 1);
        // The hung case holds what the normal exit would wait for: end now.
        TerminateProcess(GetCurrentProcess(), kHangExitCode);
    }

    CRITICAL_SECTION kLock;
    HANDLE hStop = nullptr;
    HANDLE hThread = nullptr;
    DWORD dwWatchId = 0;
    unsigned long long dwLimit;
    std::string sCase;
    unsigned long long qwStart = 0;
};

class CDeliberateHang : public ::testing::Test
{
public:
    void TestBody() override
    {
        HANDLE hNever = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        WaitForSingleObject(hNever, INFINITE);
    }
};

struct SHangWatchInstaller
{
    SHangWatchInstaller()
    {
        unsigned long dwSeconds = kDefaultSeconds;
        if (const char* lpSeconds = std::getenv("KYR_TEST_CASE_SECONDS"))
            dwSeconds = std::strtoul(lpSeconds, nullptr, 10);
        if (dwSeconds)
            ::testing::UnitTest::GetInstance()->listeners().Append(new CHangWatch(dwSeconds));
        const char* lpHang = std::getenv("KYR_TEST_HANG");
        if (lpHang && *lpHang == '1')
            ::testing::RegisterTest("HangReport", "DeliberateHang", nullptr, nullptr, __FILE__, __LINE__,
                                    []() -> ::testing::Test* { return new CDeliberateHang(); });
    }
} s_kHangWatchInstaller;
} // namespace
