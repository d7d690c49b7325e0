/*
 * Runs the heap check and the process memory report against scratch output and looks for expected
 * fragments in the text read back. The first test goes through the global log, then feeds heap
 * status codes straight to the text lookup; the second passes its own saver.
 */
#include "core_test_log.h"
#include "core_system_diagnostics.h"

#include <malloc.h>

#include <gtest/gtest.h>

TEST(SysDiagnostics, HeapCheckVerdicts)
{
    logtest::CScratchLog kLog(L"heap_check_test.htm");
    EXPECT_EQ(HeapCheck(), Res_Ok);
    std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"<span class=\"font_header2\">\r\nHeap Check</span>"), std::wstring::npos);
    EXPECT_NE(kText.find(L"Heap appears to be consistent.</span>"), std::wstring::npos);

    // A null lpText marks a status for which HeapVerdictText must return null instead of a
    // sentence.
    struct
    {
        int iVerdict;
        const wchar_t* lpText;
    } kCases[] = {
        {_HEAPBADPTR, L"Pointer into heap is not valid."},
        {_HEAPBADNODE, L"Bad node has been found or heap is damaged."},
        {_HEAPBADBEGIN, L"Initial header information is bad or cannot be found."},
        {_HEAPOK, L"Heap appears to be consistent."},
        {_HEAPEMPTY, L"Heap has not been initialized."},
        {_HEAPEND, nullptr},
    };
    for (auto& kCase : kCases)
    {
        const wchar_t* lpText = HeapVerdictText(kCase.iVerdict);
        if (kCase.lpText)
            EXPECT_STREQ(lpText, kCase.lpText);
        else
            EXPECT_EQ(lpText, nullptr);
    }
}

TEST(SysDiagnostics, ProcessUsageReport)
{
    logtest::CScratchSaver kFile(L"process_usage_test.htm");
    EXPECT_EQ(LogProcessUsage(&kFile.kSaver, L"after load"), Res_Ok);
    std::wstring kText = kFile.Text();
    EXPECT_NE(kText.find(L"<span class=\"font_header3\">\r\nProcess Memory Log [after load]</span>"),
              std::wstring::npos);
    // Just the labels are compared, because the figures after them change from run to run.
    for (const wchar_t* lpLine : {L"...page fault count: ", L"...peak memory usage: ", L"...nonpaged pool: ",
                                  L"...peak page file usage: "})
        EXPECT_NE(kText.find(lpLine), std::wstring::npos) << lpLine;
}
