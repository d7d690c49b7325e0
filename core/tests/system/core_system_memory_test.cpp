/*
 * Checks the allocation tracker and the memory profiler through what they leave behind: text in a
 * scratch log, lines in a dump file and a few counters. Records are entered by hand with the
 * addresses of plain ints, so their sizes, lines and file names are free to choose. The last test
 * lets two threads meet from opposite sides: one enters the tracker, which writes to the log,
 * while the other enters the log, whose callback enters the tracker.
 */
#include "core_test_log.h"
#include "core_system_memory.h"

#include <gtest/gtest.h>

using logtest::CScratchLog;

namespace
{
// Resumes behind each hit, so matches do not overlap: "aa" in "aaaa" counts 2. kPart must not be
// empty, or the position would never advance.
size_t CountOf(const std::wstring& kText, const std::wstring& kPart)
{
    size_t dwCount = 0;
    for (size_t dwPos = 0; (dwPos = kText.find(kPart, dwPos)) != std::wstring::npos; dwPos += kPart.size())
        ++dwCount;
    return dwCount;
}
} // namespace

TEST(SysMemory, LeakReportListsAndClearsRecords)
{
    CScratchLog kLog(L"memory_leak_test.htm");
    {
        // The inner block ends the tracker's life before the log is read, so a line written by its
        // destructor would fail the check too.
        CSys_MemoryManager kTracker;
        EXPECT_EQ(kTracker.TraceAllocations(), Res_Ok);
    }
    EXPECT_EQ(kLog.Text(), L""); // no records: nothing written

    CScratchLog kLog2(L"memory_leak_test2.htm");
    CSys_MemoryManager kTracker;
    int a, b;
    // The arguments run address, file, size, line. The numbers all differ, so a swapped pair would
    // show in the report.
    kTracker.AddAllocation(&a, L"core_system_string", 24, 77, 1, L"tag");
    kTracker.AddAllocation(&b, L"core_templates", 16, 88, 1, L"");
    kTracker.TraceAllocations();
    EXPECT_EQ(kTracker.GetNumAllocations(), 0u);
    EXPECT_EQ(kTracker.GetAllocatedMemory(), 0u);
    std::wstring kText = kLog2.Text();
    EXPECT_EQ(CountOf(kText, L"WARNING: MEMORY CHUNK NOT DEALLOCATED ["), 2u);
    EXPECT_NE(kText.find(L"<font color=\"#000000\">...>>> MEM: file:</font> core_system_string</span>"),
              std::wstring::npos);
    EXPECT_NE(kText.find(L"<font color=\"#000000\">...>>> MEM: line:</font> 77</span>"), std::wstring::npos);
    EXPECT_NE(kText.find(L"<font color=\"#000000\">...>>> MEM: size:</font> 16</span>"), std::wstring::npos);
    EXPECT_NE(kText.find(L"<span class=\"font_error\">\r\nCore::CSys_MemoryManager: unreleased memory allocations: 2"),
              std::wstring::npos);
    EXPECT_EQ(kTracker.TraceAllocations(), Res_Ok); // records are gone: nothing more
}

TEST(SysMemory, DumpFileListsEveryRecord)
{
    CSys_MemoryManager kTracker;
    int a;
    // AddAllocation is not given the type; the 3 in the dump line comes from this enclosing pair
    // of calls.
    kTracker.BeginAllocType(3);
    // Of these 19 characters the dump keeps the first 15, "0" to "e".
    kTracker.AddAllocation(&a, L"core_file_parser", 48, 5, 2, L"0123456789abcdefXYZ");
    kTracker.EndAllocType();
    ASSERT_EQ(kTracker.LogMemoryAllocations(), Res_Ok);
    auto kLines = logtest::SplitLines(logtest::ReadText(L"memory_dump.txt"));
    // Deleted before the checks, because a failing ASSERT leaves the test at once and the file
    // would stay.
    DeleteFileW(L"memory_dump.txt");
    ASSERT_EQ(kLines.size(), 1u);
    // The byte order mark is still in front of the first line. The literal is split because \xFEFF
    // would otherwise take the following 0 as another hex digit.
    EXPECT_EQ(kLines[0], L"\xFEFF" L"0: (line: 5) (size: 48) (tag: 2) (type: 3) core_file_parser (0123456789abcde)");
}

TEST(SysMemory, LoggingAndStatusGoToTheLog)
{
    CScratchLog kLog(L"memory_status_test.htm");
    CSys_MemoryManager kTracker;
    int a;
    kTracker.StartLoggingAllocations();
    EXPECT_EQ(kTracker.IsLoggingAllocations(), 1);
    kTracker.AddAllocation(&a, L"core_templates", 12, 34, 1, L"");
    kTracker.EndLoggingAllocations();
    kTracker.RemoveAllocation(&a);
    kTracker.LogMemory();
    EXPECT_GT(kTracker.GetTotalPhysMB(), 0.0f);
    std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"] size: 12</span>"), std::wstring::npos);
    EXPECT_NE(kText.find(L" [core_templates][34] size: 12"), std::wstring::npos);
    EXPECT_NE(kText.find(L"MemoryManager: memory load: "), std::wstring::npos);
    EXPECT_NE(kText.find(L"MemoryManager: allocated memory: 0</span>"), std::wstring::npos);
}

TEST(SysMemory, ProfilerAndProcessReports)
{
    CScratchLog kLog(L"memory_profiler_test.htm");
    CSys_MemoryProfiler kProfiler;
    kProfiler.Begin();
    // Filling with 1 writes to every page, which brings the pages into the working set. The check
    // asks for only 1 MB of the 8, leaving room for pages the system takes back.
    std::vector<char> kBlock(8 << 20, 1); // touch 8 MB
    kProfiler.End(1, L"Block");
    EXPECT_GE(kProfiler.GetDifference().qwWorkingSet, 1u << 20);
    kProfiler.WriteTotalToLog(L"Totals");
    kProfiler.WriteCurrentToLog(L"Current");
    std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"<span class=\"font_header3\">\r\nBlock:</span>"), std::wstring::npos);
    EXPECT_NE(kText.find(L"...memory usage: "), std::wstring::npos);
    EXPECT_NE(kText.find(L"...page faults: "), std::wstring::npos);
    EXPECT_NE(kText.find(L" percent of memory in use"), std::wstring::npos);
    EXPECT_EQ(CountOf(kText, L"...peak page file usage: "), 3u);
}

namespace
{
// Runs inside a log write, so the tracker is entered from within the log. The 200 warnings stay
// below the 256 slots, so no address repeats; call 257 would reuse slot 0.
Result AllocateInCallback(unsigned long, const wchar_t*, void* lpUser)
{
    static int kSlots[256];
    static int iNext = 0;
    auto* lpTracker = static_cast<CSys_MemoryManager*>(lpUser);
    lpTracker->AddAllocation(&kSlots[iNext++ & 255], L"callback", 4, 1, 1, L"");
    return Res_Ok;
}

DWORD WINAPI AllocateWhileLogging(LPVOID lpUser)
{
    auto* lpTracker = static_cast<CSys_MemoryManager*>(lpUser);
    static int kSlots[200];
    for (int& iSlot : kSlots)
        lpTracker->AddAllocation(&iSlot, L"worker", 4, 2, 1, L"");
    return 0;
}

DWORD WINAPI WarnWithCallback(LPVOID)
{
    for (int i = 0; i < 200; ++i)
        Log->Write(Log_Warning, L"warning %d", i);
    return 0;
}
} // namespace

TEST(SysMemory, LoggedAllocationsAndAllocatingLogCallbackDoNotDeadlock)
{
    CScratchLog kLog(L"memory_deadlock_test.htm");
    CSys_MemoryManager kTracker;
    kTracker.StartLoggingAllocations();
    Log->SetWriteCallback(AllocateInCallback, &kTracker);
    HANDLE kThreads[2] = {CreateThread(nullptr, 0, AllocateWhileLogging, &kTracker, 0, nullptr),
                          CreateThread(nullptr, 0, WarnWithCallback, nullptr, 0, nullptr)};
    // The limit of 10 seconds turns a deadlock into a failed test instead of a hanging one.
    DWORD dwWait = WaitForMultipleObjects(2, kThreads, TRUE, 10000);
    ASSERT_EQ(dwWait, WAIT_OBJECT_0) << "writers did not finish: lock order";
    CloseHandle(kThreads[0]);
    CloseHandle(kThreads[1]);
    // Cleared only after both threads have ended, and before the tracker it points to goes out of
    // scope.
    Log->SetWriteCallback(nullptr, nullptr);
    // 200 records from the worker plus one for each of the 200 warnings.
    EXPECT_EQ(kTracker.GetNumAllocations(), 200u + 200u);
}
