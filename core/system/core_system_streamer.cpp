// Locks: kLock guards the six queues, the loaded list and its count,
// lpCurrent, lpInWork and the nodes' links; the worker thread alone uses the
// shared parser kParser between taking a request and finishing it.
#include "core_system_streamer.h"

#include "core_file_report.h"
#include "core_system_diagnostics.h"
#include "core_system_scoped.h"

#include <windows.h>

#include <cstring>
#include <cwchar>
#include <exception>

namespace
{
// Loads requested files one after another on a background thread and hands each to callbacks while
// its bytes sit in one shared parser. StreamBuffer puts a request into a priority queue; the loop
// in _ThreadProc recycles loaded nodes that nobody references, then Process takes the next
// request, asks whether to load it, loads it and reports it. A node goes from its queue to
// lpCurrent, then to the loaded list and back to a pool, and the worker makes these moves under
// the lock so that duplicate checks and waits in other threads see a consistent state. Destroy
// stops the worker before it empties the loaded list.
unsigned long QueueOf(unsigned long dwPriority)
{
    // Priorities 0 to 5 name their queue directly; a larger one, say 9, falls back to queue 3.
    // StreamBuffer and _Recycle both use this mapping, so a node goes back to the queue that
    // allocated it.
    return dwPriority < CSys_Streamer::NumQueues ? dwPriority : static_cast<unsigned long>(CSys_Streamer::DefaultQueue);
}
} // namespace

CSys_StreamerBuffer::CSys_StreamerBuffer()
    : dwPriority(0), dwBoost(0), lpParser(nullptr), dwReferences(0), lpCallback(nullptr), lpUserData(nullptr)
{
    szPath[0] = 0;
}

Result CSys_StreamerBuffer::SetCallback(StreamerCallbackFunc lpFunction, void* lpData)
{
    lpCallback = lpFunction;
    lpUserData = lpData;
    return Res_Ok;
}

// The callback's own result is ignored; it answers through lpOut, so a caller must preset that
// value for the case of no callback.
Result CSys_StreamerBuffer::ExecuteCallback(unsigned long dwMessage, void* lpOut)
{
    if (lpCallback)
        lpCallback(this, dwMessage, lpOut, lpUserData);
    return Res_Ok;
}

CSys_Streamer::CSys_Streamer()
    : hStopEvent(nullptr), lpLoaded(nullptr), dwLoadedCount(0), lpGlobalCallback(nullptr), lpGlobalUserData(nullptr),
      lpCurrent(nullptr), lpInWork(nullptr), hThread(nullptr), bPause(0), bStatsEnabled(1), dwStopTimeout(10000)
{
    szCurrentFile[0] = 0;
    // The thread gets a pointer to this member, not to a local of Create, because it reads the
    // data after Create may have returned.
    kThreadData.lpStreamer = this;
    kThreadData.hStopEvent = nullptr;
}

CSys_Streamer::~CSys_Streamer()
{
    Destroy();
    // Still set only when Destroy gave up waiting; in that case Destroy also returned before
    // closing the event and emptying the loaded list, which is why both are handled again below.
    if (hThread)
    {
        // Last resort: the worker outlived every bounded wait and would touch
        // freed memory otherwise.
        FileReport(Log_Error, L"Core::CSys_Streamer: terminating the streamer thread that did not stop");
        TerminateThread(static_cast<HANDLE>(hThread), 0);
        CloseHandle(static_cast<HANDLE>(hThread));
        hThread = nullptr;
    }
    if (hStopEvent)
        CloseHandle(static_cast<HANDLE>(hStopEvent));
    hStopEvent = nullptr;
    while (lpLoaded)
    {
        CNode* lpNode = lpLoaded;
        lpLoaded = lpNode->lpNext;
        lpNode->lpNext = nullptr;
        _Recycle(lpNode);
    }
    kStats.DeleteAll();
}

Result CSys_Streamer::HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) { return Res_Ok; }

Result CSys_Streamer::SetStopTimeout(unsigned long dwMilliseconds)
{
    dwStopTimeout = dwMilliseconds;
    return Res_Ok;
}

Result CSys_Streamer::SetCallback(StreamerCallbackFunc lpFunction, void* lpData)
{
    lpGlobalCallback = lpFunction;
    lpGlobalUserData = lpData;
    SendMessageToParent(Msg_CallbackSet, 0, nullptr);
    return Res_Ok;
}

// The worker looks at the flag between requests, so a file already in work is finished. Loaded
// buffers are still recycled during a pause, and resuming can take up to 500 ms because the paused
// wait ends early only for the stop event.
Result CSys_Streamer::SetPause(int bValue)
{
    bPause = bValue;
    return Res_Ok;
}

Result CSys_Streamer::Create(StreamerCallbackFunc lpFunction, void* lpData)
{
    // Done before the thread test, so Create on a running streamer just replaces the global
    // callback, and null arguments remove it.
    SetCallback(lpFunction, lpData);
    if (hThread)
        return Res_Ok;
    // A manual-reset event: once set it stays set, so whichever wait the worker reaches next sees
    // the stop.
    if (!hStopEvent)
        hStopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!hStopEvent)
    {
        FileReport(Log_Error, L"Core::CSys_Streamer: CreateEvent failed [%d]", static_cast<int>(GetLastError()));
        return Res_Error;
    }
    ResetEvent(static_cast<HANDLE>(hStopEvent));
    kThreadData.lpStreamer = this;
    kThreadData.hStopEvent = hStopEvent;
    DWORD dwId = 0;
    hThread = CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(&CSys_Streamer::_ThreadProc),
                           &kThreadData, 0, &dwId);
    if (!hThread)
    {
        FileReport(Log_Error, L"Core::CSys_Streamer: CreateThread failed");
        // With no thread to wait for, this closes the event again, but the parent still receives
        // Msg_Destroyed.
        Destroy();
        return Res_Error;
    }
    // Failure is only logged; the worker then runs at the priority it was created with.
    if (!SetThreadPriority(static_cast<HANDLE>(hThread), THREAD_PRIORITY_IDLE))
        FileReport(Log_Error, L"Core::CSys_Streamer: SetThreadPriority failed (%d)", static_cast<int>(GetLastError()));
    SendMessageToParent(Msg_Created, 0, nullptr);
    return Res_Ok;
}

// Requests still waiting in the queues are left there, so a later Create goes on with them.
Result CSys_Streamer::Destroy()
{
    if (hStopEvent)
        SetEvent(static_cast<HANDLE>(hStopEvent));
    if (hThread)
    {
        HANDLE h = static_cast<HANDLE>(hThread);
        DWORD dwWaited = 0, dwExit = STILL_ACTIVE;
        // The time is counted in slices of 100 ms, not measured: the default 10000 allows 100
        // waits, and 250 allows three (0, 100 and 200 are below it). A timeout of 0 only tests
        // whether the thread has ended. A wait returns early when the thread ends.
        while (GetExitCodeThread(h, &dwExit) && dwExit == STILL_ACTIVE && dwWaited < dwStopTimeout)
        {
            WaitForSingleObject(h, 100);
            dwWaited += 100;
        }
        if (GetExitCodeThread(h, &dwExit) && dwExit == STILL_ACTIVE)
        {
            FileReport(Log_Error, L"Core::CSys_Streamer: the streamer thread did not stop within %d ms (current file: %s)",
                       static_cast<int>(dwStopTimeout), szCurrentFile);
            // hThread and the event stay as they are, since the worker still uses the event and a
            // later call needs the handle to wait again.
            return Res_Error;
        }
        CloseHandle(h);
        hThread = nullptr;
    }
    if (hStopEvent)
    {
        CloseHandle(static_cast<HANDLE>(hStopEvent));
        hStopEvent = nullptr;
        kThreadData.hStopEvent = nullptr;
    }
    {
        CSys_ScopedLock kHold(kLock);
        while (lpLoaded)
        {
            CNode* lpNode = lpLoaded;
            lpLoaded = lpNode->lpNext;
            lpNode->lpNext = nullptr;
            kQueues[DefaultQueue].ReturnToFactory(lpNode);
        }
        dwLoadedCount = 0;
    }
    SendMessageToParent(Msg_Destroyed, 0, nullptr);
    return Res_Ok;
}

unsigned long __stdcall CSys_Streamer::_ThreadProc(void* lpParameter)
{
    SStreamerData* lpData = static_cast<SStreamerData*>(lpParameter);
    CSys_Streamer* lpStreamer = lpData->lpStreamer;
    HANDLE hStop = static_cast<HANDLE>(lpData->hStopEvent);
    SetThreadName(0xFFFFFFFFul, "Streamer Thread");
    FileReport(Log_Normal, L"Initializing streamer thread: %d", static_cast<int>(GetCurrentThreadId()));
    while (WaitForSingleObject(hStop, 0) != WAIT_OBJECT_0)
    {
        lpStreamer->ProcessLoadedList();
        // Both idle waits are on the stop event instead of a plain sleep, so Destroy wakes the
        // worker at once. After a request was handled there is no wait, and a full queue is worked
        // off without gaps.
        if (lpStreamer->bPause)
            WaitForSingleObject(hStop, 500);
        else if (lpStreamer->Process() != Res_Ok)
            WaitForSingleObject(hStop, 50);
    }
    return 0;
}

// The caller must hold kLock, also while it uses the returned node. *lpQueue is written only when
// the path is found. The comparison is exact, so case and slash direction matter.
CSys_Streamer::CNode* CSys_Streamer::_FindQueued(const wchar_t* lpPath, unsigned long* lpQueue)
{
    CNode* lpFound = nullptr;
    for (unsigned long q = 0; q < NumQueues; ++q)
        for (CNode* lpNode = kQueues[q].GetNext(); lpNode; lpNode = lpNode->lpNext)
            if (wcscmp(lpNode->szPath, lpPath) == 0)
            {
                lpFound = lpNode;
                if (lpQueue)
                    *lpQueue = q;
            }
    return lpFound;
}

Result CSys_Streamer::StreamBuffer(const wchar_t* lpPath, unsigned long dwPriority)
{
    return StreamBuffer(lpPath, dwPriority, nullptr, nullptr);
}

Result CSys_Streamer::StreamBuffer(const wchar_t* lpPath, unsigned long dwPriority, StreamerCallbackFunc lpFunction,
                                   void* lpData)
{
    if (!lpPath)
        return Res_Error;
    CSys_ScopedLock kHold(kLock);
    unsigned long dwQueue = 0;
    // A path that is waiting, loaded or in work is not queued twice: the call succeeds, but its
    // callback and data are dropped and the first request keeps its own.
    if (CNode* lpWaiting = _FindQueued(lpPath, &dwQueue))
    {
        if (dwPriority & Priority_MoveToFront)
        {
            // The node keeps its dwPriority although it now waits in queue 0, because _Recycle
            // needs the original value to find the right pool.
            kQueues[dwQueue].RemoveSpecifiedToOutside(lpWaiting);
            kQueues[0].AddToStart(lpWaiting);
        }
        return Res_Ok;
    }
    for (CNode* lpNode = lpLoaded; lpNode; lpNode = lpNode->lpNext)
        if (wcscmp(lpNode->szPath, lpPath) == 0)
            return Res_Ok;
    if (lpCurrent && wcscmp(lpCurrent->szPath, lpPath) == 0)
        return Res_Ok;

    unsigned long dwLow = dwPriority & 0xFFFF;
    CNode* lpNode = kQueues[QueueOf(dwLow)].Add();
    if (!lpNode)
        return Res_Error;
    lpNode->dwPriority = dwLow;
    lpNode->dwBoost = 0;
    // Every node points at the one shared parser, so GetParser gives this request's file only
    // while its own callbacks run.
    lpNode->lpParser = &kParser;
    _snwprintf(lpNode->szPath, MaxPath, L"%s", lpPath);
    // _snwprintf writes no terminator when the text fills the buffer, so a longer path is cut to
    // 2047 characters here.
    lpNode->szPath[MaxPath - 1] = 0;
    lpNode->lpCallback = lpFunction;
    lpNode->lpUserData = lpData;
    SendMessageToParent(Msg_Queued, 0, static_cast<CSys_StreamerBuffer*>(lpNode));
    return Res_Ok;
}

// Affects waiting requests only, and repeated boosts add up. An unknown or null path still returns
// Res_Ok.
Result CSys_Streamer::BoostStreamingPriority(const wchar_t* lpPath, unsigned long dwAmount)
{
    if (!lpPath)
        return Res_Ok;
    CSys_ScopedLock kHold(kLock);
    if (CNode* lpNode = _FindQueued(lpPath, nullptr))
        lpNode->dwBoost += dwAmount;
    return Res_Ok;
}

// Finds loaded buffers only, not waiting ones, and adds no reference. A buffer whose count is zero
// goes back to the pool in the worker's next ProcessLoadedList.
CSys_StreamerBuffer* CSys_Streamer::GetBuffer(const wchar_t* lpPath)
{
    if (!lpPath)
        return nullptr;
    CSys_ScopedLock kHold(kLock);
    for (CNode* lpNode = lpLoaded; lpNode; lpNode = lpNode->lpNext)
        if (wcscmp(lpNode->szPath, lpPath) == 0)
            return lpNode;
    return nullptr;
}

unsigned long CSys_Streamer::CancelRequests(void* lpUserData)
{
    unsigned long dwDropped = 0;
    {
        CSys_ScopedLock kHold(kLock);
        for (unsigned long q = 0; q < NumQueues; ++q)
        {
            // Take the queue apart and put back what stays, in its order.
            CNode* lpKept = nullptr;
            while (CNode* lpNode = kQueues[q].GetAndRemove())
            {
                // Matching is by pointer value alone, so passing null drops the requests that were
                // made without callback data.
                if (lpNode->lpUserData == lpUserData)
                {
                    _Recycle(lpNode);
                    ++dwDropped;
                    continue;
                }
                // Pushing at the head reverses the order, and AddToStart below reverses it back.
                // With A, B, C queued and B dropped, lpKept is C, A; putting C and then A at the
                // start gives A, C.
                lpNode->lpNext = lpKept;
                lpKept = lpNode;
            }
            // lpKept runs from the last kept node back to the first.
            while (lpKept)
            {
                CNode* lpNext = lpKept->lpNext;
                kQueues[q].AddToStart(lpKept);
                lpKept = lpNext;
            }
        }
    }
    for (;;)
    {
        {
            CSys_ScopedLock kHold(kLock);
            // Tests lpInWork and not lpCurrent, which is already null while the final callbacks
            // run. The lock is released before each Sleep, as the worker needs it to clear
            // lpInWork.
            if (!lpInWork || lpInWork->lpUserData != lpUserData)
                break;
        }
        Sleep(1);
    }
    return dwDropped;
}

int CSys_Streamer::IsBusy() const
{
    // Both values are read under one lock. _GetNextStreamingItem takes a node out of its queue and
    // sets lpInWork under the same lock, so a request cannot slip between the two tests. The cast
    // is needed because the guard takes a non-const lock.
    CSys_ScopedLock kHold(const_cast<CSys_Synchronizer&>(kLock));
    return lpInWork || GetNumBuffersInStreamedList() ? 1 : 0;
}

void CSys_Streamer::_Recycle(CNode* lpNode)
{
    lpNode->lpNext = nullptr;
    kQueues[QueueOf(lpNode->dwPriority)].ReturnToFactory(lpNode);
}

Result CSys_Streamer::ProcessLoadedList()
{
    CSys_ScopedLock kHold(kLock);
    // lpLink points at the link that leads to the current node, either lpLoaded or a predecessor's
    // lpNext, so removing the first node needs no special case.
    CNode** lpLink = &lpLoaded;
    while (CNode* lpNode = *lpLink)
    {
        if (lpNode->dwReferences != 0)
        {
            lpLink = &lpNode->lpNext;
            continue;
        }
        // Sent before the parser is reset and the node unlinked, so the parent still sees the
        // request's path and data. The lock is held during the message.
        SendMessageToParent(Msg_Recycled, 0, static_cast<CSys_StreamerBuffer*>(lpNode));
        if (lpNode->lpParser)
            lpNode->lpParser->Reset();
        *lpLink = lpNode->lpNext;
        _Recycle(lpNode);
        --dwLoadedCount;
    }
    return Res_Ok;
}

unsigned long CSys_Streamer::GetNumBuffersInStreamedList() const
{
    unsigned long dwSum = 0;
    for (unsigned long q = 0; q < NumQueues; ++q)
        dwSum += kQueues[q].GetNumItems();
    return dwSum;
}

unsigned long CSys_Streamer::GetNumBuffersInPriorityList(unsigned long dwIndex) const
{
    return dwIndex < NumQueues ? kQueues[dwIndex].GetNumItems() : 0;
}

CSys_Streamer::CNode* CSys_Streamer::_GetNextStreamingItem()
{
    CSys_ScopedLock kHold(kLock);
    // Strict priority: queue 5 is served only when queues 0 to 4 are empty, so a steady flow of
    // urgent requests holds back the others.
    for (unsigned long q = 0; q < NumQueues; ++q)
        if (CNode* lpNode = kQueues[q].GetAndRemove())
        {
            lpCurrent = lpNode;
            lpInWork = lpNode;
            // A copy, so that GetCurrentFile does not depend on a node that may be recycled. It
            // keeps the last path after the request is done.
            _snwprintf(szCurrentFile, MaxPath, L"%s", lpNode->szPath);
            szCurrentFile[MaxPath - 1] = 0;
            return lpNode;
        }
    return nullptr;
}

void CSys_Streamer::_Drop(CNode* lpNode)
{
    // Reset while lpInWork is still set. Clearing lpInWork comes last, under the lock, and is what
    // lets a waiting CancelRequests return.
    kParser.Reset();
    CSys_ScopedLock kHold(kLock);
    _Recycle(lpNode);
    lpCurrent = nullptr;
    lpInWork = nullptr;
}

Result CSys_Streamer::_StartStreaming(CNode* lpNode)
{
    // A parent that declines the request drops it, so the queue goes on.
    if (SendMessageToParent(Msg_StartLoading, 0, static_cast<CSys_StreamerBuffer*>(lpNode)) != Res_Ok)
    {
        _Drop(lpNode);
        return Res_Error;
    }
    // The default answer is no: the request's own callback has to set this to non-zero. A request
    // without a callback is therefore dropped before its file is read.
    int bLoad = 0;
    lpNode->ExecuteCallback(1, &bLoad);
    if (!lpNode->lpCallback || !bLoad)
    {
        _Drop(lpNode);
        return Res_Error;
    }
    return Res_Ok;
}

Result CSys_Streamer::_CreateParserData(CNode* lpNode)
{
    // The node's lpParser already points to kParser, so loading here is enough to make the file
    // reachable through the buffer.
    kParser.Load(lpNode->szPath, 1);
    kParser.SetOffset(0);
    return Res_Ok;
}

Result CSys_Streamer::_FinalizeProcessing(CNode* lpNode)
{
    {
        CSys_ScopedLock kHold(kLock);
        // The count starts at zero, so a receiver that wants to keep the node in the loaded list
        // must call AddRef during its callback; otherwise the worker's next round recycles it.
        lpNode->dwReferences = 0;
        lpNode->lpNext = lpLoaded;
        lpLoaded = lpNode;
        ++dwLoadedCount;
        // Cleared in the same locked step that adds the node to the loaded list, so StreamBuffer
        // finds the path in one place or the other and does not queue it again.
        lpCurrent = nullptr;
    }
    SendMessageToParent(Msg_Loaded, 0, static_cast<CSys_StreamerBuffer*>(lpNode));
    if (lpGlobalCallback)
        lpGlobalCallback(lpNode, 0, nullptr, lpGlobalUserData);
    if (bStatsEnabled)
        kStatsTimer.Reset();
    // Rewinds because the global callback may have read from the parser; the request's callback
    // then starts at the first byte too.
    kParser.SetOffset(0);
    if (lpNode->lpCallback)
        lpNode->lpCallback(lpNode, 0, nullptr, lpNode->lpUserData);
    // The file's contents end here, even for a node kept by AddRef. A receiver must copy what it
    // needs before its callback returns.
    kParser.Reset();
    CSys_ScopedLock kHold(kLock);
    lpInWork = nullptr;
    return Res_Ok;
}

Result CSys_Streamer::Process()
{
    // Res_Error means there is nothing to do now and makes the worker wait 50 ms. Dropped requests
    // and caught exceptions give Res_Ok below, so the next request follows at once.
    if (lpCurrent || GetNumBuffersInStreamedList() == 0)
        return Res_Error;
    CNode* lpNode = nullptr;
    try
    {
        lpNode = _GetNextStreamingItem();
        if (!lpNode)
            return Res_Ok;
        if (_StartStreaming(lpNode) != Res_Ok)
            return Res_Ok;
    }
    catch (...)
    {
        _DumpState(__LINE__);
        // If _StartStreaming had already dropped the node, lpCurrent is null; the test keeps the
        // node from being recycled twice.
        if (lpNode && lpCurrent == lpNode)
            _Drop(lpNode);
        return Res_Ok;
    }

    try
    {
        // An exception here does not end the request: after the message box is closed, control
        // goes on to _FinalizeProcessing, which takes it out of lpCurrent so that the queue can
        // move on.
        _CreateParserData(lpNode);
    }
    catch (const std::exception& e)
    {
        _DumpState(__LINE__);
        FileReport(Log_Error, L"...adding %d bytes", static_cast<int>(kParser.GetSize()));
        FileReport(Log_Error, L"...exception %S", e.what());
        FileReport(Log_Error, L"...file %s", lpNode->szPath);
        MessageBoxW(nullptr, L"Streamer exception: 250", L"Fatal Error", MB_OK);
        HeapCheck();
    }
    catch (...)
    {
        _DumpState(__LINE__);
        FileReport(Log_Error, L"...adding %d bytes", static_cast<int>(kParser.GetSize()));
        MessageBoxW(nullptr, L"Streamer exception: 251", L"Fatal Error", MB_OK);
        HeapCheck();
    }

    try
    {
        _FinalizeProcessing(lpNode);
    }
    catch (...)
    {
        _DumpState(__LINE__);
        MessageBoxW(nullptr, L"Streamer exception: 364", L"Fatal Error", MB_OK);
        CSys_ScopedLock kHold(kLock);
        lpCurrent = nullptr;
        // Without this, CancelRequests for this request's data would wait forever and IsBusy would
        // stay 1 until another request was handled.
        lpInWork = nullptr;
    }
    return Res_Ok;
}

void CSys_Streamer::_DumpState(int iLine)
{
    wchar_t szFolder[2048];
    if (!GetCurrentDirectoryW(2048, szFolder))
        szFolder[0] = 0;
    FileReport(Log_Error, L"%s %d [%s]", L"CSys_Streamer::Process", iLine, szFolder);
    // Taken afresh: the guards held inside the try blocks were released by unwinding before the
    // catch block called this.
    CSys_ScopedLock kHold(kLock);
    FileReport(Log_Header3, L"Streamer Loaded Parsers Dump:");
    for (CNode* lpNode = lpLoaded; lpNode; lpNode = lpNode->lpNext)
        FileReport(Log_Normal, L"streamer buffer size: %d bytes",
                   lpNode->lpParser ? static_cast<int>(lpNode->lpParser->GetAllocatedSize()) : 0);
    FileReport(Log_Header3, L"Queue Dump:");
    for (unsigned long q = 0; q < NumQueues; ++q)
    {
        FileReport(Log_Normal, L"streamer buffers iz queue[%d]: %d bytes", static_cast<int>(q),
                   static_cast<int>(kQueues[q].GetNumItems()));
        for (CNode* lpNode = kQueues[q].GetNext(); lpNode; lpNode = lpNode->lpNext)
            FileReport(Log_Normal, L"...streamer buffer size: %d bytes",
                       lpNode->lpParser ? static_cast<int>(lpNode->lpParser->GetAllocatedSize()) : 0);
    }
    FileReport(Log_Header3, L"Streamer Parser Dump:");
    FileReport(Log_Normal, L"...streamer buffer size: %d bytes", static_cast<int>(kParser.GetAllocatedSize()));
    if (lpCurrent && lpCurrent->lpParser)
        FileReport(Log_Normal, L"...streamer current node buffer size: %d bytes",
                   static_cast<int>(lpCurrent->lpParser->GetAllocatedSize()));
}

Result CSys_Streamer::LogStreamingList()
{
    CSys_ScopedLock kHold(kLock);
    FileReport(Log_Header3, L"streaming list");
    for (unsigned long q = 0; q < NumQueues; ++q)
        for (CNode* lpNode = kQueues[q].GetNext(); lpNode; lpNode = lpNode->lpNext)
            FileReport(Log_Normal, L"node: [%s]", lpNode->szPath);
    return Res_Ok;
}

Result CSys_Streamer::_AddStats(CFile_Parser* lpFileParser, float fSeconds)
{
    if (!lpFileParser)
        return Res_Error;
    const wchar_t* lpName = lpFileParser->GetFilename();
    const wchar_t* lpDot = nullptr;
    for (const wchar_t* p = lpName; *p; ++p)
        if (*p == L'.')
            lpDot = p;
        else if (*p == L'\\' || *p == L'/')
            lpDot = nullptr;
    const wchar_t* lpExtension = lpDot ? lpDot : L"";
    SStreamerStats* lpEntry = nullptr;
    // The search stops at the first entry for which Compare gives non-zero, which counts as a
    // match. Files without an extension share the entry with the empty name.
    for (unsigned long i = 0; i < kStats.GetNumItems() && !lpEntry; ++i)
        if (kStats[i]->kName.Compare(lpExtension))
            lpEntry = kStats[i];
    if (!lpEntry)
    {
        lpEntry = kStats.Add();
        if (!lpEntry)
            return Res_Error;
        lpEntry->kName = lpExtension;
        lpEntry->dwCount = 0;
        lpEntry->fSeconds = 0;
    }
    ++lpEntry->dwCount;
    lpEntry->fSeconds += fSeconds;
    return Res_Ok;
}

// Each output pointer may be null when its value is not wanted. An index for which Get gives null
// returns Res_Error and writes nothing.
Result CSys_Streamer::GetStats(unsigned long dwIndex, unsigned long* lpCount, float* lpSeconds, CSys_String* lpName)
{
    SStreamerStats* lpEntry = kStats.Get(dwIndex);
    if (!lpEntry)
        return Res_Error;
    if (lpCount)
        *lpCount = lpEntry->dwCount;
    if (lpSeconds)
        *lpSeconds = lpEntry->fSeconds;
    if (lpName)
        *lpName = lpEntry->kName;
    return Res_Ok;
}
