// Background loading of whole files on one idle-priority worker thread.
#pragma once

#include "core_api.h"
#include "core_file_parser.h"
#include "core_system_nodeobject.h"
#include "core_system_string.h"
#include "core_system_thread.h"
#include "core_system_timer.h"
#include "core_templates.h"

class CSys_StreamerBuffer;

// Message 1 asks whether the file may be loaded (out points at an int that
// starts at 0; set it non-zero to go on); message 0 tells that the file is in
// the buffer's parser (out is null).
typedef Result (*StreamerCallbackFunc)(CSys_StreamerBuffer* lpBuffer, unsigned long dwMessage, void* lpOut,
                                       void* lpUserData);

// One request.
class CORE_API CSys_StreamerBuffer
{
public:
    enum { MaxPath = 2048 };

    CSys_StreamerBuffer();

    Result AddRef() { ++dwReferences; return Res_Ok; }
    Result Release() { --dwReferences; return Res_Ok; }
    unsigned long GetRefCount() const { return dwReferences; }
    Result SetCallback(StreamerCallbackFunc lpFunction, void* lpData);
    Result ExecuteCallback(unsigned long dwMessage, void* lpOut);
    // Called by the pool when the node comes back.
    Result Remove() { return Res_Ok; }

    const wchar_t* GetPath() const { return szPath; }
    CFile_Parser* GetParser() const { return lpParser; }
    unsigned long GetPriority() const { return dwPriority; }
    unsigned long GetBoost() const { return dwBoost; }

    unsigned long dwPriority;
    unsigned long dwBoost;
    wchar_t szPath[MaxPath];
    CFile_Parser* lpParser;
    unsigned long dwReferences;
    StreamerCallbackFunc lpCallback;
    void* lpUserData;
};

class CORE_API CSys_SizeOf
{
public:
    unsigned long SizeOf() { return 8; }
};

class CORE_API CSys_Streamer : public CSys_NodeObject
{
public:
    enum
    {
        NumQueues = 6,
        DefaultQueue = 3,
        Priority_MoveToFront = 0x4000,
        MaxPath = 2048,
        // Messages to the parent.
        Msg_Created = 0,
        Msg_Destroyed = 1,
        Msg_CallbackSet = 2,
        Msg_Recycled = 3,
        Msg_Queued = 4,
        Msg_Loaded = 5,
        Msg_StartLoading = 6,
    };

    typedef TNode<CSys_StreamerBuffer> CNode;

    struct SStreamerData
    {
        CSys_Streamer* lpStreamer;
        void* hStopEvent;
    };

    struct SStreamerStats
    {
        CSys_String kName;
        unsigned long dwCount;
        float fSeconds;
    };

    CSys_Streamer();
    ~CSys_Streamer() override;

    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;

    Result Create(StreamerCallbackFunc lpFunction, void* lpData);
    // Stops the worker. A worker that does not stop within the stop timeout
    // (a callback waiting for something that never comes) is left running,
    // logged, and Res_Error is returned; a later Destroy waits again.
    Result Destroy();
    Result SetStopTimeout(unsigned long dwMilliseconds);

    Result StreamBuffer(const wchar_t* lpPath, unsigned long dwPriority, StreamerCallbackFunc lpFunction,
                        void* lpData);
    Result StreamBuffer(const wchar_t* lpPath, unsigned long dwPriority);
    Result BoostStreamingPriority(const wchar_t* lpPath, unsigned long dwAmount);
    CSys_StreamerBuffer* GetBuffer(const wchar_t* lpPath);
    // Drops every queued request whose callback data is lpUserData, then
    // waits until no callback for it runs any more (the request in work, if
    // it is one of them, finishes first). Afterwards the streamer never calls
    // back with lpUserData for the requests made so far, so the receiver may
    // go. Not to be called from a streamer callback. Gives the number dropped.
    unsigned long CancelRequests(void* lpUserData);
    // 1 while a request is queued or one is in work (its callbacks included).
    int IsBusy() const;

    Result ProcessLoadedList();
    Result Process();

    Result SetCallback(StreamerCallbackFunc lpFunction, void* lpData);
    Result SetPause(int bValue);
    int GetPause() const { return bPause; }
    const wchar_t* GetCurrentFile() const { return szCurrentFile; }
    CSys_Synchronizer* GetSynchronizer() { return &kLock; }

    unsigned long GetNumBuffersInStreamedList() const;
    unsigned long GetNumBuffersInPriorityList(unsigned long dwIndex) const;
    unsigned long GetNumBuffersInLoadedList() const { return dwLoadedCount; }
    Result LogStreamingList();

    Result EnableStats() { bStatsEnabled = 1; return Res_Ok; }
    Result DisableStats() { bStatsEnabled = 0; return Res_Ok; }
    int AreStatsEnabled() const { return bStatsEnabled; }
    unsigned long GetNumStats() const { return kStats.GetNumItems(); }
    Result GetStats(unsigned long dwIndex, unsigned long* lpCount, float* lpSeconds, CSys_String* lpName);

protected:
    CNode* _GetNextStreamingItem();
    Result _StartStreaming(CNode* lpNode);
    Result _CreateParserData(CNode* lpNode);
    Result _FinalizeProcessing(CNode* lpNode);
    Result _AddStats(CFile_Parser* lpFileParser, float fSeconds);

    // Gives a node that is in no queue back to the pool of its priority.
    void _Recycle(CNode* lpNode);
    void _Drop(CNode* lpNode);
    CNode* _FindQueued(const wchar_t* lpPath, unsigned long* lpQueue);
    void _DumpState(int iLine);
    static unsigned long __stdcall _ThreadProc(void* lpParameter);

    CSys_Synchronizer kLock;
    void* hStopEvent;
    CNode* lpLoaded;
    TQueue<CSys_StreamerBuffer> kQueues[NumQueues];
    volatile unsigned long dwLoadedCount;
    CFile_Parser kParser;
    SStreamerData kThreadData;
    StreamerCallbackFunc lpGlobalCallback;
    void* lpGlobalUserData;
    CNode* volatile lpCurrent;
    // The request from the moment it leaves its queue until its last callback
    // returned (lpCurrent is cleared before the callbacks); guarded by kLock.
    CNode* volatile lpInWork;
    wchar_t szCurrentFile[MaxPath];
    void* hThread;
    volatile int bPause;
    TPArray<SStreamerStats> kStats;
    int bStatsEnabled;
    CSys_Timer kStatsTimer;
    unsigned long dwStopTimeout;
};
