/*
 * Reports run-time state to a debugger, to stderr or to the log. A failed assertion is printed and
 * then ends the process. A thread name travels to the debugger inside a raised exception, which a
 * process-wide handler resumes. The memory report and the heap check hold the log's synchronizer
 * while they write to the log, so their lines stay together among threads that take the same lock.
 */
#include "core_system_diagnostics.h"

#include "core_file_saver.h"
#include "core_system_memory.h"
#include "core_system_log.h"
#include "core_system_thread.h"

#include <windows.h>
#include <malloc.h>
#include <cstdio>
#include <cstdlib>

namespace
{
const DWORD ThreadNameException = 0x406D1388;

#pragma pack(push, 8)
// The debugger reads this record as raw memory, so the member order, the types and the packing of
// 8 must stay as they are.
struct SThreadNameInfo
{
    DWORD dwType;
    LPCSTR lpName;
    DWORD dwThreadId;
    DWORD dwFlags;
};
#pragma pack(pop)

// The naming exception is meant for a debugger, which sees it first; when it
// comes back to the process it is simply resumed.
LONG CALLBACK ResumeThreadNameException(EXCEPTION_POINTERS* lpInfo)
{
    if (lpInfo->ExceptionRecord->ExceptionCode == ThreadNameException)
        return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}

void InstallThreadNameHandler()
{
    // A static local is initialized once, so repeated calls register a single handler. The 0
    // places it last in the handler list.
    static PVOID lpHandler = AddVectoredExceptionHandler(0, ResumeThreadNameException);
    (void)lpHandler;
}
} // namespace

void Sys_AssertFailed(const char* lpCondition, const char* lpFile, int iLine)
{
    char szText[1024];
    // _snprintf leaves a text that is cut without a terminator, so the last byte is held back and
    // set by hand.
    _snprintf(szText, sizeof(szText) - 1, "%s(%d): assertion failed: %s\n", lpFile, iLine, lpCondition);
    szText[sizeof(szText) - 1] = 0;
    OutputDebugStringA(szText);
    fputs(szText, stderr);
    fflush(stderr);
    // Without a debugger the break would be an unhandled exception. With one, continuing from the
    // break still reaches abort.
    if (IsDebuggerPresent())
        DebugBreak();
    abort();
}

Result SetThreadName(unsigned long dwThreadId, const char* lpName)
{
    InstallThreadNameHandler();
    SThreadNameInfo kInfo{0x1000, lpName, dwThreadId, 0};
    // The record is passed as pointer-sized words: 24 / 8 = 3 in a 64-bit build, 16 / 4 = 4 in a
    // 32-bit one. Flags of 0 keep the exception continuable, which the handler relies on.
    RaiseException(ThreadNameException, 0, sizeof(kInfo) / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&kInfo));
    return Res_Ok;
}

namespace
{
unsigned long MegaBytes(unsigned long long qwBytes) { return static_cast<unsigned long>(qwBytes & 0xFFFFFFFFu) >> 20; }
} // namespace

Result LogProcessUsage(CFile_Saver* lpSaver, const wchar_t* lpTitle)
{
    if (!lpSaver)
        lpSaver = Log;
    if (!lpSaver)
        return Res_Ok;
    CSys_MemoryProfiler::SCounters kCounters{};
    if (!CSys_MemoryProfiler::ReadProcessCounters(kCounters))
        return Res_Ok;

    // The counters are read before this point, so a failed read leaves no heading without figures.
    // A caller's own saver is written without the lock.
    CSys_Synchronizer* lpLock = lpSaver == Log ? GetLogSynchronizer() : nullptr;
    if (lpLock)
        lpLock->Begin();
    lpSaver->Write(Log_Normal, L"");
    lpSaver->Write(Log_Header3, L"Process Memory Log [%s]", lpTitle ? lpTitle : L"");
    lpSaver->Write(Log_Normal, L"...page fault count: %d", static_cast<int>(kCounters.qwPageFaultCount));
    const struct
    {
        const wchar_t* lpFormat;
        unsigned long long qwBytes;
    } kLines[] = {
        {L"...peak memory usage: %d mb", kCounters.qwPeakWorkingSet},
        {L"...memory usage: %d mb", kCounters.qwWorkingSet},
        {L"...peak paged pool: %d mb", kCounters.qwPeakPagedPool},
        {L"...paged pool: %d mb", kCounters.qwPagedPool},
        {L"...peak nonpaged pool: %d mb", kCounters.qwPeakNonPagedPool},
        {L"...nonpaged pool: %d mb", kCounters.qwNonPagedPool},
        {L"...page file usage: %d mb", kCounters.qwPageFileUsage},
        {L"...peak page file usage: %d mb", kCounters.qwPeakPageFileUsage},
    };
    for (auto& kLine : kLines)
        lpSaver->Write(Log_Normal, kLine.lpFormat, MegaBytes(kLine.qwBytes));
    if (lpLock)
        lpLock->End();
    return Res_Ok;
}

const wchar_t* HeapVerdictText(int iVerdict)
{
    switch (iVerdict)
    {
    case _HEAPBADPTR: return L"Pointer into heap is not valid.";
    case _HEAPBADNODE: return L"Bad node has been found or heap is damaged.";
    case _HEAPBADBEGIN: return L"Initial header information is bad or cannot be found.";
    case _HEAPOK: return L"Heap appears to be consistent.";
    case _HEAPEMPTY: return L"Heap has not been initialized.";
    default: return nullptr;
    }
}

Result HeapCheck()
{
    CFile_Saver* lpSaver = Log;
    CSys_Synchronizer* lpLock = GetLogSynchronizer();
    lpLock->Begin();
    if (lpSaver)
        lpSaver->Write(Log_Header2, L"Heap Check");
    int iVerdict = _heapchk();
    const wchar_t* lpText = HeapVerdictText(iVerdict);
    // A verdict without a text leaves just the heading in the log.
    if (lpSaver && lpText)
        lpSaver->Write(Log_Normal, L"%s", lpText);
    lpLock->End();
    return Res_Ok;
}
