/*
 * Keeps books on memory allocations made elsewhere: it stores a record per reported address and
 * never allocates or frees the memory itself. Records hang in linked lists, one per bucket, chosen
 * by address. Adding and removing a record also moves the totals and the size of its type, which
 * comes from a stack that callers push and pop around their allocations. These changes run under
 * one critical section. Separately, a snapshot of the system's memory state is taken on request,
 * and the getters for physical, page file and virtual memory read that snapshot.
 */
#include "core_system_memory.h"

#include <windows.h>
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

namespace
{
// Holds the critical section for the lifetime of the object, so that each early return of a method
// leaves it too.
struct SLockGuard
{
    explicit SLockGuard(void* lp) : lpSection(static_cast<CRITICAL_SECTION*>(lp)) { EnterCriticalSection(lpSection); }
    ~SLockGuard() { LeaveCriticalSection(lpSection); }
    CRITICAL_SECTION* lpSection;
};

// Uses the low 32 bits of the address modulo the bucket count. Different addresses can share a
// bucket, which is why RemoveAllocation compares the full address.
unsigned long BucketOf(const void* lpAddress)
{
    return static_cast<unsigned long>(reinterpret_cast<unsigned long long>(lpAddress) & 0xffffffffull) %
           CSys_MemoryManager::NumBuckets;
}

// Copies at most dwCapacity - 1 characters and then terminates: a capacity of 16 keeps 15. A null
// source gives an empty string. The capacity must be at least 1, because the terminator is written
// in any case.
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
      dwTypeStackDepth(0), lpLock(nullptr), dwLoggedAllocations(0)
{
    for (auto& lpBucket : lpBuckets)
        lpBucket = nullptr;
    auto* lpSection = new CRITICAL_SECTION;
    InitializeCriticalSection(lpSection);
    lpLock = lpSection;
}

// Frees the records that are left, not the memory they describe.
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
    SLockGuard kGuard(lpLock);
    // Counts calls made while logging is on, including one whose record cannot be allocated below.
    if (bLogging)
        ++dwLoggedAllocations;
    // On failure the method returns before the lists and totals are touched, so they still agree
    // with each other.
    auto* lpRecord = new (std::nothrow) SAllocation;
    if (!lpRecord)
        return Res_Error;
    unsigned long dwBucket = BucketOf(lpAddress);
    // New records go to the front, so if an address was added twice, RemoveAllocation takes the
    // newer record first.
    lpRecord->lpNext = lpBuckets[dwBucket];
    lpBuckets[dwBucket] = lpRecord;
    dwAllocatedMemory += dwSize;
    ++dwNumAllocations;
    lpRecord->dwTag = dwTag;
    lpRecord->lpAddress = lpAddress;
    lpRecord->dwSize = dwSize;
    lpRecord->dwLine = dwLine;
    // The innermost open type applies; outside any BeginAllocType the type is 0.
    lpRecord->dwType = dwTypeStackDepth ? dwTypeStack[dwTypeStackDepth - 1] : 0;
    // An out-of-range type is kept in the record but not summed. RemoveAllocation makes the same
    // test, so both sides stay balanced.
    if (lpRecord->dwType < NumTypes)
        dwTypeSize[lpRecord->dwType] += dwSize;
    CopyBounded(lpRecord->szFile, 256, lpFile);
    CopyBounded(lpRecord->szTag, 16, lpTag);
    return Res_Ok;
}

Result CSys_MemoryManager::RemoveAllocation(const void* lpAddress)
{
    if (!lpAddress)
        return Res_Error;
    SLockGuard kGuard(lpLock);
    // Points at the link that leads to the record, not at the record, so unlinking the first one
    // in a bucket needs no special case.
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
    // An unknown address also counts as success and leaves the totals alone.
    return Res_Ok;
}

Result CSys_MemoryManager::BeginAllocType(unsigned long dwType)
{
    SLockGuard kGuard(lpLock);
    // At most TypeStackSize - 1 types are held; a further one is not stored, though the result is
    // still Res_Ok.
    if (dwTypeStackDepth < TypeStackSize - 1)
        dwTypeStack[dwTypeStackDepth++] = dwType;
    return Res_Ok;
}

Result CSys_MemoryManager::EndAllocType()
{
    SLockGuard kGuard(lpLock);
    // An extra call on an empty stack does nothing, which keeps the unsigned depth from wrapping
    // around.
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

// Refreshes the snapshot behind the getters below, which read zeros until the first successful
// call. A failure keeps the earlier values.
Result CSys_MemoryManager::CalculateFreeMemory()
{
    MEMORYSTATUSEX kEx{};
    // Windows requires the structure size to be filled in before the call.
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
// The byte getters return the low 32 bits: 6 GB reads as 2 GB. The MB getters divide the full
// 64-bit value.
unsigned long CSys_MemoryManager::GetTotalPhys() { return static_cast<unsigned long>(kStatus.qwTotalPhys); }
unsigned long CSys_MemoryManager::GetAvailablePhys() { return static_cast<unsigned long>(kStatus.qwAvailPhys); }
unsigned long CSys_MemoryManager::GetTotalPage() { return static_cast<unsigned long>(kStatus.qwTotalPage); }
unsigned long CSys_MemoryManager::GetAvailablePage() { return static_cast<unsigned long>(kStatus.qwAvailPage); }
unsigned long CSys_MemoryManager::GetTotalVirtual() { return static_cast<unsigned long>(kStatus.qwTotalVirtual); }
unsigned long CSys_MemoryManager::GetAvailableVirtual() { return static_cast<unsigned long>(kStatus.qwAvailVirtual); }
// Divides as double, so fractions survive: 1,572,864 bytes give 1.5.
float CSys_MemoryManager::GetTotalPhysMB() { return static_cast<float>(kStatus.qwTotalPhys / 1048576.0); }
float CSys_MemoryManager::GetAvailablePhysMB() { return static_cast<float>(kStatus.qwAvailPhys / 1048576.0); }
float CSys_MemoryManager::GetTotalPageMB() { return static_cast<float>(kStatus.qwTotalPage / 1048576.0); }
float CSys_MemoryManager::GetAvailablePageMB() { return static_cast<float>(kStatus.qwAvailPage / 1048576.0); }
float CSys_MemoryManager::GetTotalVirtualMB() { return static_cast<float>(kStatus.qwTotalVirtual / 1048576.0); }
float CSys_MemoryManager::GetAvailableVirtualMB() { return static_cast<float>(kStatus.qwAvailVirtual / 1048576.0); }

// The log, the dump file and the leak report need the HTML log and the
// block text writer; until those exist these only take the status or
// release the records.
Result CSys_MemoryManager::LogMemory() { return CalculateFreeMemory(); }
Result CSys_MemoryManager::LogMemoryAllocations() { return Res_Ok; }

// Drops the records and zeroes the totals but leaves the type stack as it is. Removing an address
// recorded earlier then finds nothing, so the totals cannot fall below zero.
Result CSys_MemoryManager::TraceAllocations()
{
    SLockGuard kGuard(lpLock);
    for (auto& lpBucket : lpBuckets)
        while (lpBucket)
        {
            SAllocation* lpNext = lpBucket->lpNext;
            delete lpBucket;
            lpBucket = lpNext;
        }
    dwNumAllocations = 0;
    dwAllocatedMemory = 0;
    for (auto& dwSize : dwTypeSize)
        dwSize = 0;
    return Res_Ok;
}
