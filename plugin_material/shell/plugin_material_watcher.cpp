// Threads: the watcher thread runs CThreadNotify::Create and, under the
// queue's kLock, appends to the queue and reads bExit and dwWatches; the
// main thread pops names, sets bExit and reads dwWatches under the same
// lock. The watches, their buffers and their handles belong to the body
// alone; the completion port belongs to the object.
#include "plugin_material_watcher.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_system_scoped.h"

namespace
{
const ULONG_PTR StopKey = 0; // the stop packet; watches use 1 + their index
const wchar_t* const WatchedFolder = L"materials";
const unsigned long RecordHeaderBytes = 12; // next offset, action, name bytes
const unsigned long MaxFailedReads = 8;     // in a row, before a watch is dropped
const DWORD CancelWaitMs = 1000;

// Units reduced to their low byte and widened again.
void Narrow(const wchar_t* lpFrom, unsigned long dwCount, wchar_t* lpTo)
{
    for (unsigned long i = 0; i < dwCount; ++i)
        lpTo[i] = static_cast<wchar_t>(lpFrom[i] & 0xFF);
}

unsigned long ReadDword(const unsigned char* lp)
{
    DWORD dw = 0;
    std::memcpy(&dw, lp, sizeof(dw));
    return dw;
}

// One packet of the completion port: a finished read, the stop packet, or
// none (the wait timed out or the port failed).
enum EPacket
{
    Packet_Read,
    Packet_Stop,
    Packet_None,
};
struct SPacket
{
    EPacket eKind;
    BOOL bOk; // of a read: whether it succeeded
    DWORD dwBytes;
    ULONG_PTR uKey;
};

SPacket NextPacket(HANDLE hPort, DWORD dwWaitMs)
{
    SPacket k = {Packet_None, FALSE, 0, 0};
    OVERLAPPED* lpOverlapped = nullptr;
    k.bOk = GetQueuedCompletionStatus(hPort, &k.dwBytes, &k.uKey, &lpOverlapped, dwWaitMs);
    if (lpOverlapped)
        k.eKind = Packet_Read;
    else if (k.bOk)
        k.eKind = Packet_Stop;
    return k;
}

void PushUnique(const wchar_t* lpName, unsigned long dwLength, void* lpUser)
{
    static_cast<CNotifyQueue*>(lpUser)->Push(lpName, dwLength, 1);
}
} // namespace

// ---------------------------------------------------------------------------
// The queue

int CNotifyQueue::Contains(const wchar_t* lpName, unsigned long dwLength) const
{
    for (const Node* lpNode = GetNext(); lpNode; lpNode = lpNode->lpNext)
        if (wcsncmp(lpNode->szText, lpName, dwLength) == 0 && lpNode->szText[dwLength] == 0)
            return 1;
    return 0;
}

Result CNotifyQueue::Push(const wchar_t* lpName, unsigned long dwLength, int bUnique)
{
    if (!lpName || dwLength >= NotifyNameSize)
        return Res_Error;
    CSys_ScopedLock kHold(kLock);
    if (bUnique && Contains(lpName, dwLength))
        return Res_Ok;
    Node* lpNode = Add();
    if (!lpNode)
        return Res_Error;
    std::memcpy(lpNode->szText, lpName, dwLength * sizeof(wchar_t));
    lpNode->szText[dwLength] = 0;
    return Res_Ok;
}

Result CNotifyQueue::Pop(SString& kOut)
{
    CSys_ScopedLock kHold(kLock);
    const Node* lpHead = GetNext();
    if (!lpHead)
        return Res_Error;
    kOut = *lpHead; // copied out before the node goes back to the pool
    Remove();
    return Res_Ok;
}

unsigned long CNotifyQueue::GetCount()
{
    CSys_ScopedLock kHold(kLock);
    return GetNumItems();
}

// ---------------------------------------------------------------------------
// Change records

unsigned long NotifyParseRecords(const void* lpBuffer, unsigned long dwBytes, const wchar_t* lpPrefix,
                                 PFN_NotifyName lpOnName, void* lpUser)
{
    if (!lpBuffer || !lpOnName)
        return 0;
    const unsigned char* lpBytes = static_cast<const unsigned char*>(lpBuffer);
    const unsigned long dwPrefix = lpPrefix ? static_cast<unsigned long>(wcslen(lpPrefix)) : 0;
    if (dwPrefix >= NotifyNameSize)
        return 0;
    wchar_t szName[NotifyNameSize];
    Narrow(lpPrefix, dwPrefix, szName);
    unsigned long dwNames = 0;
    unsigned long long qwOffset = 0;
    while (qwOffset + RecordHeaderBytes <= dwBytes)
    {
        const unsigned char* lpRecord = lpBytes + qwOffset;
        const unsigned long dwNext = ReadDword(lpRecord);
        const unsigned long dwAction = ReadDword(lpRecord + 4);
        const unsigned long dwNameBytes = ReadDword(lpRecord + 8);
        if (dwNameBytes > dwBytes - qwOffset - RecordHeaderBytes)
            break; // the name runs past the buffer
        const unsigned long dwChars = dwNameBytes / 2;
        if (dwAction == NotifyActionModified && dwChars && dwPrefix + dwChars < NotifyNameSize)
        {
            // Read unit by unit: records need not be aligned in a bad buffer.
            for (unsigned long i = 0; i < dwChars; ++i)
                szName[dwPrefix + i] = static_cast<wchar_t>(lpRecord[RecordHeaderBytes + 2 * i]);
            szName[dwPrefix + dwChars] = 0;
            lpOnName(szName, dwPrefix + dwChars, lpUser);
            ++dwNames;
        }
        if (dwNext == 0)
            break;
        qwOffset += dwNext;
    }
    return dwNames;
}

// ---------------------------------------------------------------------------
// The watches of one run of the body

struct CThreadNotify::SWatch
{
    HANDLE hFolder = INVALID_HANDLE_VALUE;
    OVERLAPPED kOverlapped = {};
    alignas(8) unsigned char aBuffer[NotifyBufferBytes];
    std::wstring kPrefix; // "" for the root, else "walls\" and so on
    int bPending = 0;
    unsigned long dwFailures = 0;
};

class CThreadNotify::CWatchSet
{
public:
    explicit CWatchSet(HANDLE hPortIn) : hPort(hPortIn) {}
    ~CWatchSet() { Close(); }
    CWatchSet(const CWatchSet&) = delete;
    CWatchSet& operator=(const CWatchSet&) = delete;

    // The root watch and one per folder below it. Res_Error when the root
    // cannot be opened or watched.
    Result Open()
    {
        if (Add(L"") != Res_Ok)
            return Res_Error;
        AddFolders(L"");
        return Res_Ok;
    }
    SWatch* Get(ULONG_PTR uKey) { return uKey >= 1 && uKey <= kWatches.size() ? kWatches[uKey - 1].get() : nullptr; }
    Result Arm(SWatch& w)
    {
        std::memset(&w.kOverlapped, 0, sizeof(w.kOverlapped));
        w.bPending = ReadDirectoryChangesW(w.hFolder, w.aBuffer, NotifyBufferBytes, TRUE, NotifyFilter, nullptr,
                                           &w.kOverlapped, nullptr)
                         ? 1
                         : 0;
        return w.bPending ? Res_Ok : Res_Error;
    }
    unsigned long GetNumArmed() const
    {
        unsigned long n = 0;
        for (const auto& w : kWatches)
            n += w->bPending ? 1 : 0;
        return n;
    }
    // Cancels every pending read, waits until the port has reported each,
    // closes the folders. A read the port does not report in time keeps its
    // buffer alive (leaked) rather than freeing memory still in use.
    void Close();

private:
    Result Add(const std::wstring& kPrefix);
    void AddFolders(const std::wstring& kPrefix);

    HANDLE hPort;
    std::vector<std::unique_ptr<SWatch>> kWatches;
};

Result CThreadNotify::CWatchSet::Add(const std::wstring& kPrefix)
{
    std::unique_ptr<SWatch> w(new (std::nothrow) SWatch);
    if (!w)
        return Res_Error;
    w->kPrefix = kPrefix;
    // "materials", "materials\walls": the prefix without its last separator.
    const std::wstring kPath =
        kPrefix.empty() ? WatchedFolder : std::wstring(WatchedFolder) + L"\\" + kPrefix.substr(0, kPrefix.size() - 1);
    w->hFolder = CreateFileW(kPath.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (w->hFolder == INVALID_HANDLE_VALUE)
        return Res_Error;
    const ULONG_PTR uKey = kWatches.size() + 1;
    if (!CreateIoCompletionPort(w->hFolder, hPort, uKey, 0) || Arm(*w) != Res_Ok)
    {
        CloseHandle(w->hFolder);
        return Res_Error;
    }
    kWatches.push_back(std::move(w));
    return Res_Ok;
}

void CThreadNotify::CWatchSet::AddFolders(const std::wstring& kPrefix)
{
    WIN32_FIND_DATAW kFind;
    const std::wstring kPattern = std::wstring(WatchedFolder) + L"\\" + kPrefix + L"*";
    HANDLE hFind = FindFirstFileW(kPattern.c_str(), &kFind);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do
    {
        const bool bFolder = (kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool bLink = (kFind.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (!bFolder || bLink || !wcscmp(kFind.cFileName, L".") || !wcscmp(kFind.cFileName, L".."))
            continue;
        const std::wstring kSub = kPrefix + kFind.cFileName + L"\\";
        if (kSub.size() >= NotifyNameSize)
            continue;
        if (Add(kSub) == Res_Ok)
            AddFolders(kSub);
    } while (FindNextFileW(hFind, &kFind));
    FindClose(hFind);
}

void CThreadNotify::CWatchSet::Close()
{
    unsigned long dwPending = 0;
    for (auto& w : kWatches)
        if (w->bPending)
        {
            CancelIoEx(w->hFolder, &w->kOverlapped);
            ++dwPending;
        }
    while (dwPending)
    {
        const SPacket k = NextPacket(hPort, CancelWaitMs);
        if (k.eKind == Packet_None)
            break;
        SWatch* w = k.eKind == Packet_Read ? Get(k.uKey) : nullptr;
        if (w && w->bPending)
        {
            w->bPending = 0;
            --dwPending;
        }
    }
    for (auto& w : kWatches)
    {
        CloseHandle(w->hFolder);
        if (w->bPending)
            w.release(); // the system may still write into it
    }
    kWatches.clear();
}

// ---------------------------------------------------------------------------
// The thread

CThreadNotify::CThreadNotify(CNotifyQueue* lpQueueIn)
    : bExit(0), lpQueue(lpQueueIn), hPort(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1)), dwWatches(0),
      bStarted(0)
{
}

CThreadNotify::~CThreadNotify()
{
    End();
    if (hPort)
        CloseHandle(hPort);
}

Result CThreadNotify::End()
{
    if (lpQueue)
    {
        CSys_ScopedLock kHold(lpQueue->kLock);
        bExit = 1;
    }
    if (hPort)
        PostQueuedCompletionStatus(hPort, 0, StopKey, nullptr);
    CSys_Thread::Start(); // a thread never started runs now and sees bExit
    Destroy();
    return Res_Ok;
}

Result CThreadNotify::Start()
{
    if (!bStarted)
        CSys_Thread::Start();
    bStarted = 1;
    return Res_Ok;
}

Result CThreadNotify::ExitThread()
{
    if (!lpQueue)
        return Res_Ok;
    CSys_ScopedLock kHold(lpQueue->kLock);
    bExit = 1;
    return Res_Ok;
}

int CThreadNotify::ExitRequested()
{
    CSys_ScopedLock kHold(lpQueue->kLock);
    return bExit;
}

unsigned long CThreadNotify::GetNumWatches()
{
    if (!lpQueue)
        return 0;
    CSys_ScopedLock kHold(lpQueue->kLock);
    return dwWatches;
}

void CThreadNotify::SetNumWatches(unsigned long dwCount)
{
    CSys_ScopedLock kHold(lpQueue->kLock);
    dwWatches = dwCount;
}

void CThreadNotify::QueueRecords(SWatch& kWatch, unsigned long dwBytes)
{
    CSys_ScopedLock kHold(lpQueue->kLock);
    NotifyParseRecords(kWatch.aBuffer, dwBytes, kWatch.kPrefix.c_str(), PushUnique, lpQueue);
}

Result CThreadNotify::Create()
{
    if (!lpQueue || !hPort)
        return Res_Ok;
    CWatchSet kSet(hPort);
    if (kSet.Open() != Res_Ok)
        return Res_Ok; // no "materials": nothing is ever queued
    SetNumWatches(kSet.GetNumArmed());
    while (!ExitRequested())
    {
        const SPacket k = NextPacket(hPort, INFINITE);
        if (k.eKind == Packet_None)
            break; // the port itself failed
        // A stop packet: bExit is looked at above.
        SWatch* w = k.eKind == Packet_Read ? kSet.Get(k.uKey) : nullptr;
        if (!w)
            continue;
        w->bPending = 0;
        // A failed read or one without records (the buffer overflowed)
        // queues nothing; the watch is armed again.
        w->dwFailures = k.bOk ? 0 : w->dwFailures + 1;
        if (k.bOk && k.dwBytes)
            QueueRecords(*w, k.dwBytes);
        if (ExitRequested())
            break;
        if (w->dwFailures < MaxFailedReads)
            kSet.Arm(*w);
        SetNumWatches(kSet.GetNumArmed());
    }
    kSet.Close();
    SetNumWatches(0);
    return Res_Ok;
}
