/*
 * Wraps a Win32 critical section as a recursive lock and a Win32 thread as a worker whose body is
 * the virtual Create. The constructor makes the thread suspended, Start lets ThreadProc call
 * Create, and Destroy, which the destructor also runs, waits for that call to return. Start must
 * therefore come before Destroy, or the wait has nothing to end it.
 */
#include "core_system_thread.h"
#include "core_file_saver.h"
#include "core_system_diagnostics.h"
#include "core_system_log.h"
#include "core_system_scoped.h"

#include <windows.h>

// On 64-bit Windows both sides are 40 bytes, since the two 32-bit counters share one pointer-sized
// word.
static_assert(sizeof(CRITICAL_SECTION) == 5 * sizeof(void*), "synchronizer storage must match the critical section");

namespace
{
CRITICAL_SECTION* SectionOf(void* lp) { return static_cast<CRITICAL_SECTION*>(lp); }
} // namespace

CSys_Synchronizer::CSys_Synchronizer() { InitializeCriticalSection(SectionOf(&kSection)); }
CSys_Synchronizer::~CSys_Synchronizer() { DeleteCriticalSection(SectionOf(&kSection)); }

void Sys_CloseHandle(void* hHandle)
{
    // Win32 calls report failure with either value, so both mean there is nothing to close.
    if (hHandle && hHandle != INVALID_HANDLE_VALUE)
        CloseHandle(hHandle);
}

Result CSys_Synchronizer::Begin()
{
    EnterCriticalSection(SectionOf(&kSection));
    return Res_Ok;
}

Result CSys_Synchronizer::End()
{
    LeaveCriticalSection(SectionOf(&kSection));
    return Res_Ok;
}

Result CSys_Synchronizer::Try() { return TryEnterCriticalSection(SectionOf(&kSection)) ? Res_Ok : Res_Error; }

Result CSys_Synchronizer::WriteDebug()
{
    if (Log)
        Log->Write(Log_Normal, L"Synchronizer Ref Count: %d", static_cast<int>(SectionOf(&kSection)->RecursionCount));
    return Res_Ok;
}

CSys_Thread::CSys_Thread() : hThread(nullptr), dwThreadId(0)
{
    DWORD dwId = 0;
    // Suspended, because the derived part of the object is not built yet and Create is still pure
    // virtual here.
    hThread = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &dwId);
    if (hThread)
    {
        dwThreadId = dwId;
        SetThreadName(dwThreadId, "Custom System Thread");
    }
}

CSys_Thread::~CSys_Thread() { Destroy(); }

unsigned long __stdcall CSys_Thread::ThreadProc(void* lpParameter)
{
    static_cast<CSys_Thread*>(lpParameter)->Create();
    // Must differ from STILL_ACTIVE (259), which Destroy takes for a running thread.
    return 1;
}

Result CSys_Thread::Start()
{
    ResumeThread(hThread);
    return Res_Ok;
}

Result CSys_Thread::Stop()
{
    // Windows counts suspensions, so two Stops need two Starts before the body runs on.
    SuspendThread(hThread);
    return Res_Ok;
}

void* CSys_Thread::GetThread() { return hThread; }

Result CSys_Thread::Destroy()
{
    if (!hThread)
        return Res_Ok;
    // Waiting on the handle is the blocking form of polling the exit code
    // until it is no longer STILL_ACTIVE.
    DWORD dwCode = STILL_ACTIVE;
    while (GetExitCodeThread(hThread, &dwCode) && dwCode == STILL_ACTIVE)
        WaitForSingleObject(hThread, INFINITE);
    CloseHandle(hThread);
    // Makes a later Destroy, such as the destructor's, return at once.
    hThread = nullptr;
    dwThreadId = 0;
    return Res_Ok;
}
