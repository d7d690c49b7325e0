// The log path into the log view: which lines the log hands on, their row
// colours, the two answers of the queue, and many writers at once.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kyr_editor_test_support.h"

#include "core_system_log.h"
#include "core_test_log.h"

using namespace editortest;

namespace
{
// A system with a log grid on a window of its own and the write callback of
// a scratch log installed, as the log view installs it.
struct SLogView
{
    // The grid and both its columns exist before the write callback goes in, so the first line
    // handed on already has a place to go.
    SLogView() : kLog(L"kyr_editor_log_test.txt"), e(kRun)
    {
        lpWindow = Gui->AddWindow(0x106, GWF_Popup | GWF_Hidden);
        e->lpLogGrid = lpWindow->AddGrid(0, 0x1007901, 0);
        e->lpLogGrid->AddColumn(0xFFFFFFFF, L"time", 100);
        e->lpLogGrid->AddColumn(0xFFFFFFFF, L"log entry", 1000);
        Log->SetWriteCallback(EditorLogWriteCallback, e.Get());
        e->lpCallbackLog = Log;
    }
    ~SLogView()
    {
        // Undone in reverse: the callback goes first, so no later write can queue a line for this
        // system, and the grid pointer is cleared before the window that holds the grid is
        // removed.
        Log->SetWriteCallback(nullptr, nullptr);
        e->lpCallbackLog = nullptr;
        e->lpLogGrid = nullptr;
        Gui->RemoveWindow(lpWindow);
    }
    // A null cell becomes an empty string, because a std::wstring must not be built from a null
    // pointer.
    std::wstring Cell(unsigned long c, unsigned long r)
    {
        const wchar_t* p = e->lpLogGrid->GetCell(c, r);
        return p ? p : L"";
    }

    // The declaration order matters: e is built from kRun, so kRun must come before it, and the
    // scratch log outlives both.
    logtest::CScratchLog kLog;
    CScratchRun kRun;
    CEditor e;
    CGui_Window* lpWindow;
};
} // namespace

TEST(EditorLog, LevelsReachTheGridWithTheirRowColours)
{
    struct SCase
    {
        // Warnings and errors are queued by their level alone; the normal, header and const levels
        // are queued only with Log_Callback added.
        unsigned long dwLevel;
        bool bQueued;
        unsigned long dwColor;
    } kCases[] = {
        {Log_Normal, false, 0},
        {Log_Normal | Log_Callback, true, 0},
        {Log_Warning, true, 0xF1E0C5},
        {Log_Error, true, 0xF1C7C5},
        {Log_Header1 | Log_Callback, true, 0xC5F1CC},
        {Log_Header3 | Log_Callback, true, 0xC5F1CC},
        {Log_Const | Log_Callback, true, 0xC5CCF1},
        {Log_Header2, false, 0},
    };
    SLogView v;
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.dwLevel);
        // One view serves all the cases, so the grid is emptied to make row 0 the line of this
        // case.
        v.e->lpLogGrid->Clear();
        Log->Write(c.dwLevel, L"line <%lu>", c.dwLevel);
        EXPECT_EQ(v.e->LogLines.GetNumItems(), c.bQueued ? 1ul : 0ul);
        if (c.bQueued)
        {
            // The queued level keeps its Log_Callback bit.
            EXPECT_EQ(v.e->LogLines[0]->dwLevel, c.dwLevel);
        }
        EditorMoveLogLines(v.e.Get());
        EXPECT_EQ(v.e->LogLines.GetNumItems(), 0ul);
        ASSERT_EQ(v.e->lpLogGrid->GetNumRows(), c.bQueued ? 1ul : 0ul);
        if (!c.bQueued)
            continue;
        EXPECT_EQ(v.e->lpLogGrid->GetRow(0)->dwColor, c.dwColor);
        const std::wstring kTime = v.Cell(0, 0);
        // The time has the shape 12:34:56: with a closing colon, nine characters in all.
        ASSERT_EQ(kTime.size(), 9u) << std::string(kTime.begin(), kTime.end());
        EXPECT_EQ(kTime[2], L':');
        EXPECT_EQ(kTime[5], L':');
        EXPECT_EQ(kTime[8], L':');
        EXPECT_NE(v.Cell(1, 0).find(L"line"), std::wstring::npos);
    }
}

TEST(EditorLog, TheQueueAnswersZeroWithoutAGrid)
{
    CScratchRun kRun;
    CEditor e(kRun);
    EXPECT_EQ(EditorQueueLogLine(e.Get(), Log_Warning, L"nowhere"), Res_Error);
    EXPECT_EQ(e->LogLines.GetNumItems(), 0ul);
    EXPECT_EQ(EditorQueueLogLine(nullptr, Log_Warning, L"nowhere"), Res_Error);
}

// Four writers of 1,000 warnings each while the main thread keeps moving the
// queue into the grid: every line arrives, in order per writer.
TEST(EditorLog, FourThreadsOfWarningsAllArriveInOrder)
{
    SLogView v;
    struct SWriter
    {
        static DWORD WINAPI Run(void* lpData)
        {
            // The writer's number travels in the pointer value itself, so no variable has to
            // outlive the thread's start.
            const unsigned long dwWriter = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(lpData));
            for (unsigned long i = 0; i < 1000; ++i)
                Log->Write(Log_Warning, L"writer %lu line %lu", dwWriter, i);
            return 0;
        }
    };
    HANDLE hThreads[4];
    for (uintptr_t t = 0; t < 4; ++t)
        hThreads[t] = CreateThread(nullptr, 0, SWriter::Run, reinterpret_cast<void*>(t), 0, nullptr);
    const DWORD dwStart = GetTickCount();
    // The 1 ms timeout makes the wait double as the pace of the loop: each timeout moves the
    // queued lines while the writers go on.
    while (WaitForMultipleObjects(4, hThreads, TRUE, 1) == WAIT_TIMEOUT)
    {
        EditorMoveLogLines(v.e.Get());
        ASSERT_LT(GetTickCount() - dwStart, 60000u) << "writers did not finish";
    }
    for (HANDLE h : hThreads)
        CloseHandle(h);
    // Takes the lines queued between the last move and the end of the writers.
    EditorMoveLogLines(v.e.Get());

    ASSERT_EQ(v.e->lpLogGrid->GetNumRows(), 4000ul);
    long lNext[4] = {0, 0, 0, 0};
    for (unsigned long r = 0; r < 4000; ++r)
    {
        unsigned long dwWriter = 9, dwLine = 0;
        ASSERT_EQ(swscanf(v.Cell(1, r).c_str(), L"writer %lu line %lu", &dwWriter, &dwLine), 2) << r;
        ASSERT_LT(dwWriter, 4ul);
        EXPECT_EQ(static_cast<long>(dwLine), lNext[dwWriter]) << r;
        lNext[dwWriter] = static_cast<long>(dwLine) + 1;
    }
}
