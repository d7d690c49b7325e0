// Linked into every test program: a crash ends the program at once with the
// exception's code as its exit code, after one line on standard error that
// names the exception, its address, the running test and the crashing
// thread's call stack (module and offset per frame). Nothing waits for a
// debugger, so a crashing test fails in seconds instead of hanging its run.
//
// KYR_TEST_CRASH=read or =write in the environment adds the test
// CrashReport.DeliberateCrash, which crashes that way: the build's own check
// that crashes fail fast (tools/tests/crash_report_test.sh). With =raw the
// test removes the filter first, to show that Wine's own unhandled path
// (its debugger switched off) ends the program too. With =xerror it ends as
// Wine's X11 driver does on an X error it did not expect: Xlib's lines on
// standard error, exit code 1.
#include "core_test_address.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
void DescribeAddress(DWORD64 qwAddress, char* lpText, size_t dwSize)
{
    test_address::Describe(reinterpret_cast<const void*>(qwAddress), lpText, dwSize);
}

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* lpPointers)
{
    static char s_szText[8192];
    const EXCEPTION_RECORD* lpRecord = lpPointers->ExceptionRecord;
    char szWhere[MAX_PATH + 32];
    DescribeAddress(reinterpret_cast<DWORD64>(lpRecord->ExceptionAddress), szWhere, sizeof(szWhere));
    size_t n = std::snprintf(s_szText, sizeof(s_szText), "\ncrash: exception 0x%08lx at %s",
                             static_cast<unsigned long>(lpRecord->ExceptionCode), szWhere);
    if (lpRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && lpRecord->NumberParameters >= 2)
        n += std::snprintf(s_szText + n, sizeof(s_szText) - n, " (%s of 0x%llx)",
                           lpRecord->ExceptionInformation[0] == 1 ? "write" : "read",
                           static_cast<unsigned long long>(lpRecord->ExceptionInformation[1]));
    const ::testing::TestInfo* lpTest = ::testing::UnitTest::GetInstance()->current_test_info();
    if (lpTest)
        n += std::snprintf(s_szText + n, sizeof(s_szText) - n, " in test %s.%s", lpTest->test_suite_name(),
                           lpTest->name());
    n += std::snprintf(s_szText + n, sizeof(s_szText) - n, ", thread %lu; call stack:", GetCurrentThreadId());
    n = test_address::AppendBacktrace(lpPointers->ContextRecord, s_szText, n, sizeof(s_szText));
    n += std::snprintf(s_szText + n, sizeof(s_szText) - n, "\n");
    std::fflush(stdout);
    DWORD dwWritten = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), s_szText, static_cast<DWORD>(n), &dwWritten, nullptr);
    // Other threads may hold locks the normal exit would wait for: end now.
    TerminateProcess(GetCurrentProcess(), lpRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A test that crashes as KYR_TEST_CRASH asks ("read" or "write" through a
// null pointer; "raw" reads after removing the filter; "xerror" ends as an
// X error does).
class CDeliberateCrash : public ::testing::Test
{
public:
    explicit CDeliberateCrash(const char* lpMode) : lpMode(lpMode) {}
    void TestBody() override
    {
        if (std::strcmp(lpMode, "xerror") == 0)
        {
            std::fprintf(stderr, "X Error of failed request:  BadWindow (invalid Window parameter)\n"
                                 "  Major opcode of failed request:  12 (X_ConfigureWindow)\n");
            std::fflush(stderr);
            ExitProcess(1);
        }
        if (std::strcmp(lpMode, "raw") == 0)
            SetUnhandledExceptionFilter(nullptr);
        volatile int* lpNowhere = nullptr;
        if (std::strcmp(lpMode, "write") == 0)
            *lpNowhere = 1;
        else
            std::printf("%d\n", *lpNowhere);
    }

private:
    const char* lpMode;
};

void RegisterCrashOnRequest()
{
    const char* lpMode = std::getenv("KYR_TEST_CRASH");
    if (!lpMode || !*lpMode)
        return;
    ::testing::RegisterTest("CrashReport", "DeliberateCrash", nullptr, lpMode, __FILE__, __LINE__,
                            [lpMode]() -> ::testing::Test* { return new CDeliberateCrash(lpMode); });
}

struct SCrashReportInstaller
{
    SCrashReportInstaller()
    {
        // No error boxes either: a test program never waits for a click.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
        SetUnhandledExceptionFilter(ReportCrash);
        RegisterCrashOnRequest();
    }
} s_kCrashReportInstaller;
} // namespace
