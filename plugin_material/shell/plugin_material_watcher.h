// The folder watcher's side of the shell: the queue of changed file names
// the watcher thread fills and MoveTime drains, and the watcher thread
// itself (created suspended with the system object, started by Initialize,
// ended by the destructor).
//
// Today the thread is not created and the queue stays empty; the watcher's
// own work fills them in. The queue is locked: the watcher thread appends,
// the main thread drains.
#pragma once

#include "core_system_string.h"
#include "core_system_thread.h"
#include "core_templates.h"

class CNotifyQueue
{
public:
    CNotifyQueue() = default;
    CNotifyQueue(const CNotifyQueue&) = delete;
    CNotifyQueue& operator=(const CNotifyQueue&) = delete;

    Result Push(const wchar_t* lpName);
    // Moves every queued name into lpOut (oldest first). The count taken.
    unsigned long Drain(TPArray<CSys_String>* lpOut);

private:
    CSys_Synchronizer kLock;
    TPArray<CSys_String> kNames;
};

class CThreadNotify
{
public:
    CThreadNotify() = default;
    CThreadNotify(const CThreadNotify&) = delete;
    CThreadNotify& operator=(const CThreadNotify&) = delete;

    Result Start()
    {
        bStarted = 1;
        return Res_Ok;
    }
    // Ends the thread without waiting for a change, then waits for it.
    Result End()
    {
        bStarted = 0;
        return Res_Ok;
    }
    int bStarted = 0;
};
