// The folder watcher of the material editor: a worker thread that watches
// "materials" (relative to the working folder at its start) and every
// folder below it, and queues the names of modified files for the main
// thread, whose MoveTime drains the queue (the drain lives with the shell:
// CPluginSystem::DrainNotifyQueue).
//
// - The queue (CNotifyQueue) is a TQueue of 2048-character names over a node
//   pool that grows by 100 nodes and never shrinks. Names are relative to
//   "materials" ("walls\brick.tga"). One lock, the queue's kLock, guards the
//   queue and the thread's bExit; both threads take it for every access.
// - The thread (CThreadNotify) opens one watch on "materials" and one on
//   each folder found below it at the start, all with the sub-folder flag:
//   under Wine a watch sees changes only in folders that were made after it
//   started (docs/platform.md), so the folders that already exist get a
//   watch of their own, and a name from such a watch gets that folder's
//   relative path in front. Every read is overlapped and completes through
//   one I/O completion port; the stop request is a packet on that port.
// - Only modifications (action 3) are queued; a name already queued and not
//   yet drained is not queued again; names of 2048 characters or more are
//   dropped; each UTF-16 unit of a name keeps only its low byte.
// - The thread is created suspended with the object; Start runs it. The
//   destructor sets bExit, posts the stop, lets the body cancel its reads
//   and close its handles, and joins it: it returns at once even while the
//   body waits. ExitThread is the orderly stop: it takes effect after the
//   next change report.
#pragma once

#include "core_system_thread.h"
#include "core_templates.h"

enum
{
    NotifyNameSize = 2048,    // characters of a queued name, terminator included
    NotifyBufferBytes = 8192, // one watch's change buffer
    NotifyFilter = 0x17F,     // names, attributes, size, times, security
    NotifyActionModified = 3,
};

// One queued name. Copies copy all 2048 characters.
struct SString
{
    SString() { szText[0] = 0; }
    // Called by the pool when the node comes back; the text stays.
    Result Remove() { return Res_Ok; }
    wchar_t szText[NotifyNameSize];
};

// The queue of changed names with its lock. Pool nodes are counted with the
// memory counters; they are freed when the queue is destroyed.
class CNotifyQueue : public TQueue<SString>
{
public:
    CNotifyQueue() = default;

    // Appends the first dwLength characters of lpName (a name of 2048 or
    // more characters is refused, Res_Error, as is one the pool cannot hold).
    // With bUnique 1 a name equal to a queued one is not added again (and
    // answers Res_Ok). Takes the lock.
    Result Push(const wchar_t* lpName, unsigned long dwLength, int bUnique);
    // Copies the oldest name into kOut and gives its node back, under the
    // lock. Res_Error when the queue is empty (kOut is left as it was).
    Result Pop(SString& kOut);
    // The number of queued names, under the lock.
    unsigned long GetCount();

    CSys_Synchronizer kLock;

private:
    int Contains(const wchar_t* lpName, unsigned long dwLength) const;
};

// Change records as the folder watch delivers them: each record's name is
// reduced to 8-bit units, given the folder prefix (empty or ending in "\")
// and handed to OnName when the action is a modification. Records that run
// past the buffer end the walk; an empty name and one of 2048 or more
// characters (prefix included) are dropped. The number of names handed on.
typedef void (*PFN_NotifyName)(const wchar_t* lpName, unsigned long dwLength, void* lpUser);
unsigned long NotifyParseRecords(const void* lpBuffer, unsigned long dwBytes, const wchar_t* lpPrefix,
                                 PFN_NotifyName lpOnName, void* lpUser);

class CThreadNotify : public CSys_Thread
{
public:
    // The thread queues into lpQueue, which must outlive this object.
    explicit CThreadNotify(CNotifyQueue* lpQueue);
    ~CThreadNotify();
    // A thread and its handles are not copied.
    CThreadNotify(const CThreadNotify&) = delete;
    CThreadNotify& operator=(const CThreadNotify&) = delete;

    // The body: watches until bExit is seen after a report or the stop
    // packet; 1 when it ends (at once when "materials" cannot be opened).
    Result Create() override;
    // Runs the thread (once; later calls do nothing).
    Result Start();
    // Ends the thread at once, even while it waits, and waits until it has
    // ended (also when it was never started); later calls do nothing. 1.
    Result End();
    // Sets bExit under the lock; the body ends after the next change report.
    // 1.
    Result ExitThread();

    // The number of armed watches (0 before the body has armed them and after
    // it ended), under the lock; lets a caller wait until changes are seen.
    unsigned long GetNumWatches();
    int IsStarted() const { return bStarted; }

    int bExit;

private:
    struct SWatch;
    class CWatchSet;

    int ExitRequested();
    void SetNumWatches(unsigned long dwCount);
    void QueueRecords(SWatch& kWatch, unsigned long dwBytes);

    CNotifyQueue* lpQueue;
    void* hPort; // the completion port, made with the object
    unsigned long dwWatches;
    int bStarted;
};
