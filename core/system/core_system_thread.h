// Locks and worker threads.
#pragma once

#include "core_api.h"


// A recursive lock: one critical section and nothing else.
class CORE_API CSys_Synchronizer
{
public:
    CSys_Synchronizer();
    ~CSys_Synchronizer();
    CSys_Synchronizer(const CSys_Synchronizer&) = delete;
    CSys_Synchronizer& operator=(const CSys_Synchronizer&) = delete;

    Result Begin();
    Result End();
    // 1 when entered (also when this thread already holds it), 0 when busy.
    Result Try();
    Result WriteDebug();

private:
    // Storage of the CRITICAL_SECTION itself (checked in the source), so that
    // this header needs no windows.h.
    struct SSection
    {
        void* lpWords[5];
    } kSection;
};

// A worker thread, created suspended; the derived class's Create is the body.
class CORE_API CSys_Thread
{
public:
    CSys_Thread();
    ~CSys_Thread();
    CSys_Thread(const CSys_Thread&) = delete;
    CSys_Thread& operator=(const CSys_Thread&) = delete;

    virtual Result Create() = 0;

    Result Start();
    Result Stop();
    void* GetThread();
    // Waits for the body to return and releases the thread; it does not ask
    // the body to end.
    Result Destroy();

private:
    static unsigned long __stdcall ThreadProc(void* lpParameter);

    void* hThread;
    unsigned long dwThreadId;
};
