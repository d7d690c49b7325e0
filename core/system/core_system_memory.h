// Memory accounting: the process-wide allocation counter and the optional
// allocation tracker reached through MM.
#pragma once

#include "core_api.h"

class CSys_MemoryManager;

extern "C" CORE_API int gdNumMemoryAllocations;
extern CORE_API CSys_MemoryManager* MM;

CORE_API Result IncreaseMemoryCount();
CORE_API Result DecreaseMemoryCount();

// Anomaly switch for tests, off unless a test sets it: after
// SetAllocationFailureForTests(n) the nth container allocation from then on
// (a block of TArray, an object or table of TPArray) fails as if memory had
// run out, once; 0 switches it off. Not for use outside tests.
extern "C" CORE_API long gdAllocationFailureCountdown;
CORE_API void SetAllocationFailureForTests(unsigned long dwNth);
// Counts one allocation down; true for the one that is to fail.
CORE_API bool CountAllocationForTests();
inline bool AllocationFailsForTests() { return gdAllocationFailureCountdown && CountAllocationForTests(); }

class CORE_API CSys_MemoryManager
{
public:
    enum { NumBuckets = 7907, NumTypes = 4, TypeStackSize = 2048 };

    struct SAllocation
    {
        wchar_t szFile[256];
        wchar_t szTag[16];
        unsigned long dwSize;
        unsigned long dwLine;
        unsigned long dwTag;
        unsigned long dwType;
        const void* lpAddress;
        SAllocation* lpNext;
    };

    CSys_MemoryManager();
    ~CSys_MemoryManager();
    CSys_MemoryManager(const CSys_MemoryManager&) = delete;
    CSys_MemoryManager& operator=(const CSys_MemoryManager&) = delete;

    Result AddAllocation(const void* lpAddress, const wchar_t* lpFile, unsigned long dwSize, unsigned long dwLine,
                         unsigned long dwTag, const wchar_t* lpTag);
    Result RemoveAllocation(const void* lpAddress);

    Result BeginAllocType(unsigned long dwType);
    Result EndAllocType();
    unsigned long GetAllocSize(unsigned long dwType);
    unsigned long GetNumAllocations();
    unsigned long GetAllocatedMemory();

    Result StartLoggingAllocations();
    Result EndLoggingAllocations();
    int IsLoggingAllocations();

    Result CalculateFreeMemory();
    unsigned long GetMemoryLoad();
    unsigned long GetTotalPhys();
    unsigned long GetAvailablePhys();
    unsigned long GetTotalPage();
    unsigned long GetAvailablePage();
    unsigned long GetTotalVirtual();
    unsigned long GetAvailableVirtual();
    float GetTotalPhysMB();
    float GetAvailablePhysMB();
    float GetTotalPageMB();
    float GetAvailablePageMB();
    float GetTotalVirtualMB();
    float GetAvailableVirtualMB();

    Result LogMemory();
    Result LogMemoryAllocations();
    Result TraceAllocations();

private:
    struct SMemoryStatus
    {
        unsigned long dwMemoryLoad;
        unsigned long long qwTotalPhys, qwAvailPhys, qwTotalPage, qwAvailPage, qwTotalVirtual, qwAvailVirtual;
    };

    SAllocation* lpBuckets[NumBuckets];
    SMemoryStatus kStatus;
    unsigned long dwNumAllocations;
    unsigned long dwAllocatedMemory;
    int bLogging;
    unsigned long dwTypeSize[NumTypes];
    unsigned long dwTypeStack[TypeStackSize];
    unsigned long dwTypeStackDepth;
    void* lpLock; // CRITICAL_SECTION, kept opaque so this header needs no windows.h
};

// Measures the process's memory use between two points and writes it to the log.
class CORE_API CSys_MemoryProfiler
{
public:
    struct SCounters
    {
        unsigned long long qwPageFaultCount;
        unsigned long long qwPeakWorkingSet;
        unsigned long long qwWorkingSet;
        unsigned long long qwPeakPagedPool;
        unsigned long long qwPagedPool;
        unsigned long long qwPeakNonPagedPool;
        unsigned long long qwNonPagedPool;
        unsigned long long qwPageFileUsage;
        unsigned long long qwPeakPageFileUsage;
    };

    CSys_MemoryProfiler();
    ~CSys_MemoryProfiler();

    Result Begin();
    Result End();
    Result End(int bWrite, const wchar_t* lpTitle);
    Result WriteToLog(const wchar_t* lpTitle);
    Result WriteTotalToLog(const wchar_t* lpTitle);
    Result WriteCurrentToLog(const wchar_t* lpTitle);

    const SCounters& GetDifference() const { return kDelta; }
    // The process's memory counters now; 0 when the process cannot be queried.
    static int ReadProcessCounters(SCounters& kCounters);

private:
    Result WriteTotals(const wchar_t* lpTitle, int bWithStatus);

    SCounters kStart;
    SCounters kEnd;
    SCounters kDelta;
};
