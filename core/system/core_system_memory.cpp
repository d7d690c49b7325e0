/*
 * Keeps the memory books of the process in three independent ways: a plain counter, a tracker with
 * one record per block, and a profiler that reads the system's own counters. AddAllocation files a
 * record in a hash bucket chosen by address and raises the totals; RemoveAllocation finds it there
 * and lowers them by the values stored in the record. TraceAllocations reports and frees the
 * records that are left. Those three work on buckets and totals under lpLock, and code that needs
 * the log's lock as well takes that one first. The profiler stores one reading in Begin and
 * subtracts it from a later one in End.
 */
#include "core_system_memory.h"

#include "core_file_saver.h"
#include "core_system_log.h"
#include "core_system_thread.h"

#include <windows.h>
#include <psapi.h>
#include <cwchar>
#include <new>

int gdNumMemoryAllocations = 0;
CSys_MemoryManager* MM = nullptr;

Result IncreaseMemoryCount()
{
    ++gdNumMemoryAllocations;
    return Res_Ok;
}

Result DecreaseMemoryCount()
{
    --gdNumMemoryAllocations;
    return Res_Ok;
}

long gdAllocationFailureCountdown = 0;

void SetAllocationFailureForTests(unsigned long dwNth) { InterlockedExchange(&gdAllocationFailureCountdown, static_cast<LONG>(dwNth)); }

// Each caller claims one step of the countdown by compare-and-exchange, so two threads can't both
// take the failing step. From 3, the calls see 3, 2 and 1 and return false, false, true; the
// countdown then rests at 0 and later calls return false.
bool CountAllocationForTests()
{
    LONG lSeen = gdAllocationFailureCountdown;
    while (lSeen > 0)
    {
        LONG lPrevious = InterlockedCompareExchange(&gdAllocationFailureCountdown, lSeen - 1, lSeen);
        if (lPrevious == lSeen)
            return lSeen == 1;
        // Another thread changed the countdown in between; try again with the value it left.
        lSeen = lPrevious;
    }
    return false;
}

namespace
{
// Holds a critical section for a scope, so early returns release it too. The same thread may enter
// a section it already holds. The constructor takes void* because the manager stores its lock that
// way.
struct SLockGuard
{
    explicit SLockGuard(void* lp) : lpSection(static_cast<CRITICAL_SECTION*>(lp)) { EnterCriticalSection(lpSection); }
    ~SLockGuard() { LeaveCriticalSection(lpSection); }
    CRITICAL_SECTION* lpSection;
};

// Allocations written to the log per process while logging is on.
const unsigned long MaxLoggedAllocations = 10000;
// Raised with an interlocked call because AddAllocation counts before it takes the tracker's lock.
// StartLoggingAllocations does not reset it, so the limit covers all logging periods together.
LONG glLoggedAllocations = 0;

unsigned long AddressLow32(const void* lpAddress)
{
    return static_cast<unsigned long>(reinterpret_cast<unsigned long long>(lpAddress) & 0xffffffffull);
}

// Adding and removing must hash alike, so both come through here. Address 0x100001EE3 has the low
// half 0x1EE3, which is 7907, and lands in bucket 0; an address that differs only in its upper
// half shares the bucket, so lookups still compare the full pointer.
unsigned long BucketOf(const void* lpAddress) { return AddressLow32(lpAddress) % CSys_MemoryManager::NumBuckets; }

// Cuts text that is too long and always terminates it: a capacity of 16 keeps at most 15
// characters. A null source gives an empty string. The capacity must be at least 1.
void CopyBounded(wchar_t* lpDest, size_t dwCapacity, const wchar_t* lpSrc)
{
    size_t i = 0;
    if (lpSrc)
        for (; i + 1 < dwCapacity && lpSrc[i]; ++i)
            lpDest[i] = lpSrc[i];
    lpDest[i] = 0;
}
} // namespace

CSys_MemoryManager::CSys_MemoryManager()
    : kStatus{}, dwNumAllocations(0), dwAllocatedMemory(0), bLogging(0), dwTypeSize{}, dwTypeStack{},
      dwTypeStackDepth(0), lpLock(nullptr)
{
    for (auto& lpBucket : lpBuckets)
        lpBucket = nullptr;
    auto* lpSection = new CRITICAL_SECTION;
    InitializeCriticalSection(lpSection);
    lpLock = lpSection;
}

// Frees the records only, not the blocks they describe. No other thread may still be using the
// manager, because its lock is deleted here as well.
CSys_MemoryManager::~CSys_MemoryManager()
{
    for (auto& lpBucket : lpBuckets)
        while (lpBucket)
        {
            SAllocation* lpNext = lpBucket->lpNext;
            delete lpBucket;
            lpBucket = lpNext;
        }
    auto* lpSection = static_cast<CRITICAL_SECTION*>(lpLock);
    DeleteCriticalSection(lpSection);
    delete lpSection;
}

Result CSys_MemoryManager::AddAllocation(const void* lpAddress, const wchar_t* lpFile, unsigned long dwSize,
                                         unsigned long dwLine, unsigned long dwTag, const wchar_t* lpTag)
{
    // The log line is written before the tracker's lock is taken: a thread
    // that holds the log's lock (a write callback) may allocate, so the two
    // locks are only ever taken in the order log, then tracker.
    if (bLogging == 1 && Log)
    {
        // Only the first allocations are written; later ones are counted.
        if (static_cast<unsigned long>(InterlockedIncrement(&glLoggedAllocations)) <= MaxLoggedAllocations)
            Log->Write(Log_Normal, L"mem alloc: 0x%x [%s][%d] size: %d", AddressLow32(lpAddress), lpFile ? lpFile : L"",
                       static_cast<int>(dwLine), static_cast<int>(dwSize));
    }
    SLockGuard kGuard(lpLock);
    // The non-throwing form turns a lack of memory into Res_Error; no total has been touched at
    // that point, so the books stay consistent.
    auto* lpRecord = new (std::nothrow) SAllocation;
    if (!lpRecord)
        return Res_Error;
    unsigned long dwBucket = BucketOf(lpAddress);
    // New records go to the head of the chain, so if an address is recorded twice,
    // RemoveAllocation takes the newer record first.
    lpRecord->lpNext = lpBuckets[dwBucket];
    lpBuckets[dwBucket] = lpRecord;
    dwAllocatedMemory += dwSize;
    ++dwNumAllocations;
    lpRecord->dwTag = dwTag;
    lpRecord->lpAddress = lpAddress;
    lpRecord->dwSize = dwSize;
    lpRecord->dwLine = dwLine;
    // The innermost open BeginAllocType decides the type, and 0 stands when none is open. The type
    // is stored in the record so that removal lowers the same total, whatever type is open by
    // then.
    lpRecord->dwType = dwTypeStackDepth ? dwTypeStack[dwTypeStackDepth - 1] : 0;
    // Only types 0 to 3 have a total. A block of another type is still recorded and counted in the
    // overall size.
    if (lpRecord->dwType < NumTypes)
        dwTypeSize[lpRecord->dwType] += dwSize;
    CopyBounded(lpRecord->szFile, 256, lpFile);
    CopyBounded(lpRecord->szTag, 16, lpTag);
    return Res_Ok;
}

// An address without a record also gives Res_Ok, so callers can report blocks that were never
// tracked. Only null is an error.
Result CSys_MemoryManager::RemoveAllocation(const void* lpAddress)
{
    if (!lpAddress)
        return Res_Error;
    SLockGuard kGuard(lpLock);
    // Walks the links rather than the records, so unlinking the head of a chain works just like
    // unlinking a later record.
    SAllocation** lpLink = &lpBuckets[BucketOf(lpAddress)];
    while (*lpLink)
    {
        SAllocation* lpRecord = *lpLink;
        if (lpRecord->lpAddress == lpAddress)
        {
            *lpLink = lpRecord->lpNext;
            if (lpRecord->dwType < NumTypes)
                dwTypeSize[lpRecord->dwType] -= lpRecord->dwSize;
            dwAllocatedMemory -= lpRecord->dwSize;
            --dwNumAllocations;
            delete lpRecord;
            return Res_Ok;
        }
        lpLink = &lpRecord->lpNext;
    }
    return Res_Ok;
}

Result CSys_MemoryManager::BeginAllocType(unsigned long dwType)
{
    SLockGuard kGuard(lpLock);
    // At most 2047 types can be open at once; a further one is ignored, and the result is still
    // Res_Ok.
    if (dwTypeStackDepth < TypeStackSize - 1)
        dwTypeStack[dwTypeStackDepth++] = dwType;
    return Res_Ok;
}

Result CSys_MemoryManager::EndAllocType()
{
    SLockGuard kGuard(lpLock);
    // An end without a matching begin is ignored, which keeps the unsigned depth from wrapping
    // below 0.
    if (dwTypeStackDepth)
        --dwTypeStackDepth;
    return Res_Ok;
}

unsigned long CSys_MemoryManager::GetAllocSize(unsigned long dwType) { return dwType < NumTypes ? dwTypeSize[dwType] : 0; }
unsigned long CSys_MemoryManager::GetNumAllocations() { return dwNumAllocations; }
unsigned long CSys_MemoryManager::GetAllocatedMemory() { return dwAllocatedMemory; }

Result CSys_MemoryManager::StartLoggingAllocations() { bLogging = 1; return Res_Ok; }
Result CSys_MemoryManager::EndLoggingAllocations() { bLogging = 0; return Res_Ok; }
int CSys_MemoryManager::IsLoggingAllocations() { return bLogging; }

// Takes the snapshot that the getters below return. They never query the system themselves: they
// give 0 before the first successful call, and the previous snapshot after a failed one.
Result CSys_MemoryManager::CalculateFreeMemory()
{
    MEMORYSTATUSEX kEx{};
    // GlobalMemoryStatusEx fails unless the structure's size is set beforehand.
    kEx.dwLength = sizeof(kEx);
    if (!GlobalMemoryStatusEx(&kEx))
        return Res_Error;
    kStatus.dwMemoryLoad = kEx.dwMemoryLoad;
    kStatus.qwTotalPhys = kEx.ullTotalPhys;
    kStatus.qwAvailPhys = kEx.ullAvailPhys;
    kStatus.qwTotalPage = kEx.ullTotalPageFile;
    kStatus.qwAvailPage = kEx.ullAvailPageFile;
    kStatus.qwTotalVirtual = kEx.ullTotalVirtual;
    kStatus.qwAvailVirtual = kEx.ullAvailVirtual;
    return Res_Ok;
}

unsigned long CSys_MemoryManager::GetMemoryLoad() { return kStatus.dwMemoryLoad; }
unsigned long CSys_MemoryManager::GetTotalPhys() { return static_cast<unsigned long>(kStatus.qwTotalPhys); }
unsigned long CSys_MemoryManager::GetAvailablePhys() { return static_cast<unsigned long>(kStatus.qwAvailPhys); }
unsigned long CSys_MemoryManager::GetTotalPage() { return static_cast<unsigned long>(kStatus.qwTotalPage); }
unsigned long CSys_MemoryManager::GetAvailablePage() { return static_cast<unsigned long>(kStatus.qwAvailPage); }
unsigned long CSys_MemoryManager::GetTotalVirtual() { return static_cast<unsigned long>(kStatus.qwTotalVirtual); }
unsigned long CSys_MemoryManager::GetAvailableVirtual() { return static_cast<unsigned long>(kStatus.qwAvailVirtual); }
// The MB getters divide the full 64-bit value, so 8 GiB reads as 8192.
float CSys_MemoryManager::GetTotalPhysMB() { return static_cast<float>(kStatus.qwTotalPhys / 1048576.0); }
float CSys_MemoryManager::GetAvailablePhysMB() { return static_cast<float>(kStatus.qwAvailPhys / 1048576.0); }
float CSys_MemoryManager::GetTotalPageMB() { return static_cast<float>(kStatus.qwTotalPage / 1048576.0); }
float CSys_MemoryManager::GetAvailablePageMB() { return static_cast<float>(kStatus.qwAvailPage / 1048576.0); }
float CSys_MemoryManager::GetTotalVirtualMB() { return static_cast<float>(kStatus.qwTotalVirtual / 1048576.0); }
float CSys_MemoryManager::GetAvailableVirtualMB() { return static_cast<float>(kStatus.qwAvailVirtual / 1048576.0); }

Result CSys_MemoryManager::LogMemory()
{
    // The result is ignored: if the query fails, the lines below show the previous snapshot.
    CalculateFreeMemory();
    if (!Log)
        return Res_Ok;
    // This local hides the member of the same name: it is the log's lock, not the tracker's.
    // Holding it keeps the block of lines together, and it must be ended by hand before returning.
    CSys_Synchronizer* lpLock = GetLogSynchronizer();
    lpLock->Begin();
    Log->Write(Log_Normal, L"MemoryManager: memory load: %d", static_cast<int>(GetMemoryLoad()));
    Log->Write(Log_Normal, L"MemoryManager: physical memory: %d", static_cast<int>(GetAvailablePhys()));
    Log->Write(Log_Normal, L"MemoryManager: available memory: %d/%d", static_cast<int>(GetAvailablePage()),
               static_cast<int>(GetTotalPage()));
    Log->Write(Log_Normal, L"MemoryManager: virtual memory: %d/%d", static_cast<int>(GetAvailableVirtual()),
               static_cast<int>(GetTotalVirtual()));
    Log->Write(Log_Normal, L"MemoryManager: physical memory: %f/%f", GetAvailablePhysMB(), GetTotalPhysMB());
    Log->Write(Log_Normal, L"MemoryManager: page memory: %f/%f", GetAvailablePageMB(), GetTotalPageMB());
    Log->Write(Log_Normal, L"MemoryManager: virtual memory: %f/%f", GetAvailableVirtualMB(), GetTotalVirtualMB());
    Log->Write(Log_Normal, L"MemoryManager: allocated memory: %d", static_cast<int>(dwAllocatedMemory));
    lpLock->End();
    return Res_Ok;
}

Result CSys_MemoryManager::LogMemoryAllocations()
{
    // The chains must not change while they are walked, so allocations on other threads wait until
    // the dump is written.
    SLockGuard kGuard(lpLock);
    CFile_Saver kDump;
    if (kDump.Save(L"memory_dump.txt", 0) != Res_Ok)
        return Res_Error;
    int iNumber = 0;
    // The order is by bucket, newest first within a bucket, so the running number does not show
    // the order of allocation.
    for (SAllocation* lpChain : lpBuckets)
        for (SAllocation* lpRecord = lpChain; lpRecord; lpRecord = lpRecord->lpNext)
            kDump.Write(0, L"%d: (line: %d) (size: %d) (tag: %d) (type: %d) %s (%s)", iNumber++,
                        static_cast<int>(lpRecord->dwLine), static_cast<int>(lpRecord->dwSize),
                        static_cast<int>(lpRecord->dwTag), static_cast<int>(lpRecord->dwType), lpRecord->szFile,
                        lpRecord->szTag);
    kDump.Close();
    return Res_Ok;
}

// Reports the remaining records as leaks and empties the tracker, so it belongs at the end of a
// run. The blocks themselves are not freed, and a later RemoveAllocation for one of them finds no
// record and changes nothing.
Result CSys_MemoryManager::TraceAllocations()
{
    CSys_Synchronizer* lpLogLock = GetLogSynchronizer();
    lpLogLock->Begin(); // log first, then tracker (see AddAllocation)
    SLockGuard kGuard(lpLock);
    unsigned long dwFound = 0;
    for (unsigned long dwBucket = 0; dwBucket < NumBuckets; ++dwBucket)
    {
        // A reference to the bucket's head: moving it on unlinks the record before it is deleted
        // and leaves the bucket null at the end.
        SAllocation*& lpChain = lpBuckets[dwBucket];
        while (lpChain)
        {
            SAllocation* lpRecord = lpChain;
            // Without a log the records are still counted and freed.
            if (Log)
            {
                unsigned long dwAddress = AddressLow32(lpRecord->lpAddress);
                Log->Write(Log_Header3, L"WARNING: MEMORY CHUNK NOT DEALLOCATED [%d]", static_cast<int>(dwBucket));
                // The 0 fills the colour placeholder and comes out as #000000, so it has to stay
                // ahead of the arguments for the visible text.
                Log->Write(Log_Const, L"<font color=\"#%06x\">...>>> MEM: file:</font> %s", 0, lpRecord->szFile);
                Log->Write(Log_Const, L"<font color=\"#%06x\">...>>> MEM: address:</font> [%d][0x%x]", 0,
                           static_cast<int>(dwAddress), dwAddress);
                Log->Write(Log_Const, L"<font color=\"#%06x\">...>>> MEM: tag:</font> %d", 0,
                           static_cast<int>(lpRecord->dwTag));
                Log->Write(Log_Const, L"<font color=\"#%06x\">...>>> MEM: size:</font> %d", 0,
                           static_cast<int>(lpRecord->dwSize));
                Log->Write(Log_Const, L"<font color=\"#%06x\">...>>> MEM: line:</font> %d", 0,
                           static_cast<int>(lpRecord->dwLine));
            }
            ++dwFound;
            lpChain = lpRecord->lpNext;
            delete lpRecord;
        }
    }
    if (dwFound && Log)
        Log->Write(Log_Error, L"Core::CSys_MemoryManager: unreleased memory allocations: %d", static_cast<int>(dwFound));
    // The totals must follow the records that are now gone. The stack of open types is left as it
    // is.
    dwNumAllocations = 0;
    dwAllocatedMemory = 0;
    for (auto& dwSize : dwTypeSize)
        dwSize = 0;
    lpLogLock->End();
    return Res_Ok;
}

// --- CSys_MemoryProfiler -------------------------------------------------

int CSys_MemoryProfiler::ReadProcessCounters(SCounters& kCounters)
{
    // OpenProcess gives a real handle, which is closed before the result is checked so that a
    // failed read does not leak it. The caller's counters are written only on success.
    HANDLE hProcess = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, GetCurrentProcessId());
    if (!hProcess)
        return 0;
    PROCESS_MEMORY_COUNTERS kInfo{};
    kInfo.cb = sizeof(kInfo);
    BOOL bRead = GetProcessMemoryInfo(hProcess, &kInfo, sizeof(kInfo));
    CloseHandle(hProcess);
    if (!bRead)
        return 0;
    kCounters.qwPageFaultCount = kInfo.PageFaultCount;
    kCounters.qwPeakWorkingSet = kInfo.PeakWorkingSetSize;
    kCounters.qwWorkingSet = kInfo.WorkingSetSize;
    kCounters.qwPeakPagedPool = kInfo.QuotaPeakPagedPoolUsage;
    kCounters.qwPagedPool = kInfo.QuotaPagedPoolUsage;
    kCounters.qwPeakNonPagedPool = kInfo.QuotaPeakNonPagedPoolUsage;
    kCounters.qwNonPagedPool = kInfo.QuotaNonPagedPoolUsage;
    kCounters.qwPageFileUsage = kInfo.PagefileUsage;
    kCounters.qwPeakPageFileUsage = kInfo.PeakPagefileUsage;
    return 1;
}

namespace
{

// Whole megabytes, rounded down: 3145727 bytes give 2. Only the low 32 bits are used, so the
// result lies between 0 and 4095.
int MB(unsigned long long qwBytes) { return static_cast<int>(static_cast<unsigned long>(qwBytes & 0xFFFFFFFFu) >> 20); }

// The level-1 empty line and the level-6 title that open every report.
void WriteReportTitle(const wchar_t* lpTitle)
{
    // Log is used unchecked here; the callers have already returned if it is null, and they hold
    // its lock.
    Log->Write(Log_Normal, L"");
    Log->Write(Log_Header3, L"%s:", lpTitle ? lpTitle : L"");
}
} // namespace

// With all readings at zero, an End without a Begin measures from zero and yields the absolute
// counters.
CSys_MemoryProfiler::CSys_MemoryProfiler() : kStart{}, kEnd{}, kDelta{} {}
CSys_MemoryProfiler::~CSys_MemoryProfiler() {}

Result CSys_MemoryProfiler::Begin()
{
    ReadProcessCounters(kStart);
    return Res_Ok;
}

Result CSys_MemoryProfiler::End()
{
    // On a failed read the start and the last difference stay as they were.
    if (!ReadProcessCounters(kEnd))
        return Res_Ok;
    kDelta.qwPageFaultCount = kEnd.qwPageFaultCount - kStart.qwPageFaultCount;
    kDelta.qwPeakWorkingSet = kEnd.qwPeakWorkingSet - kStart.qwPeakWorkingSet;
    // The working set can shrink between readings; a drop from 50 to 40 MB is reported as 0
    // instead of wrapping round.
    kDelta.qwWorkingSet = kEnd.qwWorkingSet > kStart.qwWorkingSet ? kEnd.qwWorkingSet - kStart.qwWorkingSet : 0;
    kDelta.qwPeakPagedPool = kEnd.qwPeakPagedPool - kStart.qwPeakPagedPool;
    kDelta.qwPagedPool = kEnd.qwPagedPool - kStart.qwPagedPool;
    kDelta.qwPeakNonPagedPool = kEnd.qwPeakNonPagedPool - kStart.qwPeakNonPagedPool;
    kDelta.qwNonPagedPool = kEnd.qwNonPagedPool - kStart.qwNonPagedPool;
    kDelta.qwPageFileUsage = kEnd.qwPageFileUsage - kStart.qwPageFileUsage;
    kDelta.qwPeakPageFileUsage = kEnd.qwPeakPageFileUsage - kStart.qwPeakPageFileUsage;
    // The end becomes the next start, so repeated End calls measure adjoining intervals without a
    // new Begin.
    kStart = kEnd;
    return Res_Ok;
}

Result CSys_MemoryProfiler::End(int bWrite, const wchar_t* lpTitle)
{
    End();
    // Only the exact value 1 writes; other non-zero values just measure.
    if (bWrite == 1)
        WriteToLog(lpTitle);
    return Res_Ok;
}

// Writes the difference from the last successful End and takes no reading of its own.
Result CSys_MemoryProfiler::WriteToLog(const wchar_t* lpTitle)
{
    if (!Log)
        return Res_Ok;
    CSys_Synchronizer* lpLock = GetLogSynchronizer();
    lpLock->Begin();
    WriteReportTitle(lpTitle);
    Log->Write(Log_Normal, L"...page fault count: %d", static_cast<int>(kDelta.qwPageFaultCount));
    Log->Write(Log_Normal, L"...peak memory usage: %d mb", MB(kDelta.qwPeakWorkingSet));
    Log->Write(Log_Normal, L"...memory usage: %d mb", MB(kDelta.qwWorkingSet));
    Log->Write(Log_Normal, L"...page file usage: %d mb", MB(kDelta.qwPageFileUsage));
    Log->Write(Log_Normal, L"...peak page file usage: %d mb", MB(kDelta.qwPeakPageFileUsage));
    lpLock->End();
    return Res_Ok;
}

Result CSys_MemoryProfiler::WriteTotals(const wchar_t* lpTitle, int bWithStatus)
{
    SCounters kNow{};
    if (!ReadProcessCounters(kNow))
        return Res_Ok;
    // Printing totals also closes the current interval: the difference is renewed and the next one
    // starts here, even when there is no log.
    End();
    if (!Log)
        return Res_Ok;
    CSys_Synchronizer* lpLock = GetLogSynchronizer();
    lpLock->Begin();
    WriteReportTitle(lpTitle);
    Log->Write(Log_Normal, L"...page faults: %d k", static_cast<int>(kNow.qwPageFaultCount / 1000));
    Log->Write(Log_Normal, L"...peak working set: %d mb", MB(kNow.qwPeakWorkingSet));
    Log->Write(Log_Normal, L"...working set: %d mb", MB(kNow.qwWorkingSet));
    Log->Write(Log_Normal, L"...page file usage: %d mb", MB(kNow.qwPageFileUsage));
    Log->Write(Log_Normal, L"...peak page file usage: %d mb", MB(kNow.qwPeakPageFileUsage));
    if (bWithStatus)
    {
        // A fresh query into a local structure, so the report neither needs MM nor alters its
        // snapshot.
        MEMORYSTATUSEX kStatus{};
        kStatus.dwLength = sizeof(kStatus);
        GlobalMemoryStatusEx(&kStatus);
        // The 64-bit division comes before the narrowing to int, so 16 GiB prints as 16384.
        const unsigned long long qwMB = 1048576;
        Log->Write(Log_Normal, L"...%d percent of memory in use", static_cast<int>(kStatus.dwMemoryLoad));
        Log->Write(Log_Normal, L"...physical %d/%d MB free", static_cast<int>(kStatus.ullAvailPhys / qwMB),
                   static_cast<int>(kStatus.ullTotalPhys / qwMB));
        Log->Write(Log_Normal, L"...paging file %d/%d MB free", static_cast<int>(kStatus.ullAvailPageFile / qwMB),
                   static_cast<int>(kStatus.ullTotalPageFile / qwMB));
        Log->Write(Log_Normal, L"...virtual %d/%d MB free", static_cast<int>(kStatus.ullAvailVirtual / qwMB),
                   static_cast<int>(kStatus.ullTotalVirtual / qwMB));
    }
    lpLock->End();
    return Res_Ok;
}

Result CSys_MemoryProfiler::WriteTotalToLog(const wchar_t* lpTitle) { return WriteTotals(lpTitle, 0); }
Result CSys_MemoryProfiler::WriteCurrentToLog(const wchar_t* lpTitle) { return WriteTotals(lpTitle, 1); }
