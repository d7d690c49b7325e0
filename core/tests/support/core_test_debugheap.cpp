// Linked into every test program: with KYR_TEST_HEAP=quarantine in the
// environment, the C runtime's malloc, calloc, realloc and free of the
// project's own modules (the program and the DLLs beside it) go through a
// checking heap that finds writes into freed memory and past the end of a
// block, which the runtime's heap lets pass silently until some later
// object's contents turn out wrong.
//
// Each block carries a header with its size and the call stacks of its
// allocation and of its release, and a guard after its end. A freed block
// is filled with a pattern and held back from reuse (a quarantine of about
// a gigabyte) instead of being returned at once. Every block is checked
// when it leaves the quarantine, and all held blocks at the end of each
// test. A changed pattern or guard is reported on standard error with the
// block, the changed offsets and their new bytes, both call stacks and the
// running test; the program goes on.
//
// Without the variable nothing is installed.
#include "core_test_address.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
const int kStackDepth = 10;
const unsigned char kFreedFill = 0xDD;
const unsigned char kGuardFill = 0xAB;
const size_t kGuardBytes = 16;
const uint64_t kTagSalt = 0x5EB1A7C0DEFACE11ull;
const size_t kQuarantineBytes = size_t(1) << 30;
const size_t kQuarantineSlots = size_t(1) << 22;

struct SHeader
{
    uint64_t qwTag;
    uint64_t qwSize;
    uint64_t qwFreed; // 1 while in quarantine
    uint64_t qwSerial;
    void* lpAllocated[kStackDepth];
    void* lpReleased[kStackDepth];
};
static_assert(sizeof(SHeader) % 16 == 0, "the block after the header stays 16-aligned");

typedef void* (*MallocFn)(size_t);
typedef void* (*CallocFn)(size_t, size_t);
typedef void* (*ReallocFn)(void*, size_t);
typedef void (*FreeFn)(void*);

MallocFn gfnMalloc = nullptr;
CallocFn gfnCalloc = nullptr;
ReallocFn gfnRealloc = nullptr;
FreeFn gfnFree = nullptr;

HANDLE ghHeap = nullptr;
CRITICAL_SECTION gkLock;
SHeader** glpRing = nullptr;
size_t gdwHead = 0, gdwCount = 0, gdwHeldBytes = 0;
uint64_t gqwSerial = 0;
unsigned long gdwReports = 0;

uint64_t TagOf(const SHeader* h) { return kTagSalt ^ reinterpret_cast<uint64_t>(h); }
unsigned char* Body(SHeader* h) { return reinterpret_cast<unsigned char*>(h + 1); }
SHeader* HeaderOf(void* p) { return static_cast<SHeader*>(p) - 1; }

// Whether p is a block of this heap (a foreign block's bytes before it
// never carry the tag of its own address).
bool IsOurs(void* p)
{
    if (!p || (reinterpret_cast<uintptr_t>(p) & 15) != 0)
        return false;
    SHeader* h = HeaderOf(p);
    MEMORY_BASIC_INFORMATION kInfo;
    if (!VirtualQuery(h, &kInfo, sizeof(kInfo)) || kInfo.State != MEM_COMMIT)
        return false;
    return h->qwTag == TagOf(h);
}

size_t AppendStack(char* lpText, size_t n, size_t dwSize, const char* lpTitle, void* const* lpFrames)
{
    n += std::snprintf(lpText + n, dwSize - n, "\n  %s:", lpTitle);
    for (int i = 0; i < kStackDepth && lpFrames[i] && n + 128 < dwSize; ++i)
    {
        char sz[MAX_PATH + 32];
        test_address::Describe(lpFrames[i], sz, sizeof(sz));
        n += std::snprintf(lpText + n, dwSize - n, " %s", sz);
    }
    return n;
}

void Report(SHeader* h, const char* lpWhat, size_t dwFirst, size_t dwLast, unsigned long dwChanged)
{
    static char s_szText[16384];
    if (++gdwReports > 50)
        return;
    const ::testing::TestInfo* lpTest = ::testing::UnitTest::GetInstance()->current_test_info();
    size_t n = std::snprintf(s_szText, sizeof(s_szText),
                             "\ndebug heap: %s in block %p (%llu bytes, serial %llu): %lu bytes changed at +0x%zx .. "
                             "+0x%zx, in test %s.%s\n  bytes:",
                             lpWhat, static_cast<void*>(Body(h)), static_cast<unsigned long long>(h->qwSize),
                             static_cast<unsigned long long>(h->qwSerial), dwChanged, dwFirst, dwLast,
                             lpTest ? lpTest->test_suite_name() : "-", lpTest ? lpTest->name() : "-");
    const unsigned char* b = Body(h);
    for (size_t i = dwFirst, k = 0; i <= dwLast && k < 64; ++i, ++k)
        n += std::snprintf(s_szText + n, sizeof(s_szText) - n, " %02x", b[i]);
    n = AppendStack(s_szText, n, sizeof(s_szText), "allocated", h->lpAllocated);
    if (h->qwFreed)
        n = AppendStack(s_szText, n, sizeof(s_szText), "freed", h->lpReleased);
    n += std::snprintf(s_szText + n, sizeof(s_szText) - n, "\n");
    DWORD dw = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), s_szText, static_cast<DWORD>(n), &dw, nullptr);
}

// Whether n bytes from b all hold c, eight at a time: every held block is
// looked at again at each test's end, up to a gigabyte of them.
bool AllBytes(const unsigned char* b, size_t n, unsigned char c)
{
    const uint64_t qwPattern = 0x0101010101010101ull * c;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t qw;
        std::memcpy(&qw, b + i, 8);
        if (qw != qwPattern)
            return false;
    }
    for (; i < n; ++i)
        if (b[i] != c)
            return false;
    return true;
}

// Checks the guard (and, for a freed block, its fill); reports once.
void Check(SHeader* h)
{
    const unsigned char* b = Body(h);
    const size_t dwSize = static_cast<size_t>(h->qwSize);
    if (AllBytes(b + dwSize, kGuardBytes, kGuardFill) && (!h->qwFreed || AllBytes(b, dwSize, kFreedFill)))
        return;
    size_t dwFirst = SIZE_MAX, dwLast = 0;
    unsigned long dwChanged = 0;
    const size_t dwFrom = h->qwFreed ? 0 : dwSize;
    for (size_t i = dwFrom; i < dwSize + kGuardBytes; ++i)
    {
        const unsigned char c = i < dwSize ? kFreedFill : kGuardFill;
        if (b[i] == c)
            continue;
        dwFirst = dwFirst == SIZE_MAX ? i : dwFirst;
        dwLast = i;
        ++dwChanged;
    }
    if (!dwChanged)
        return;
    Report(h, dwFirst >= dwSize ? "write past the end" : "write after free", dwFirst, dwLast, dwChanged);
    // Reported once: the block is made whole again.
    std::memset(Body(h) + dwFrom, kFreedFill, dwSize - dwFrom);
    std::memset(Body(h) + dwSize, kGuardFill, kGuardBytes);
}

void Release(SHeader* h)
{
    Check(h);
    h->qwTag = 0;
    HeapFree(ghHeap, 0, h);
}

void* Allocate(size_t dwSize)
{
    SHeader* h = static_cast<SHeader*>(HeapAlloc(ghHeap, 0, sizeof(SHeader) + dwSize + kGuardBytes));
    if (!h)
        return nullptr;
    h->qwTag = TagOf(h);
    h->qwSize = dwSize;
    h->qwFreed = 0;
    std::memset(h->lpReleased, 0, sizeof(h->lpReleased));
    std::memset(h->lpAllocated, 0, sizeof(h->lpAllocated));
    RtlCaptureStackBackTrace(2, kStackDepth, h->lpAllocated, nullptr);
    EnterCriticalSection(&gkLock);
    h->qwSerial = ++gqwSerial;
    LeaveCriticalSection(&gkLock);
    std::memset(Body(h), 0xCD, dwSize);
    std::memset(Body(h) + dwSize, kGuardFill, kGuardBytes);
    return Body(h);
}

void Quarantine(SHeader* h)
{
    RtlCaptureStackBackTrace(2, kStackDepth, h->lpReleased, nullptr);
    EnterCriticalSection(&gkLock);
    Check(h); // the guard, while the block was live
    h->qwFreed = 1;
    std::memset(Body(h), kFreedFill, static_cast<size_t>(h->qwSize));
    while (gdwCount && (gdwCount == kQuarantineSlots || gdwHeldBytes + h->qwSize > kQuarantineBytes))
    {
        SHeader* lpOld = glpRing[gdwHead];
        gdwHead = (gdwHead + 1) % kQuarantineSlots;
        --gdwCount;
        gdwHeldBytes -= static_cast<size_t>(lpOld->qwSize);
        Release(lpOld);
    }
    glpRing[(gdwHead + gdwCount) % kQuarantineSlots] = h;
    ++gdwCount;
    gdwHeldBytes += static_cast<size_t>(h->qwSize);
    LeaveCriticalSection(&gkLock);
}

void* HookMalloc(size_t n) { return Allocate(n); }

void* HookCalloc(size_t n, size_t s)
{
    if (s && n > SIZE_MAX / s)
        return nullptr;
    void* p = Allocate(n * s);
    if (p)
        std::memset(p, 0, n * s);
    return p;
}

void HookFree(void* p)
{
    if (!p)
        return;
    if (IsOurs(p))
        Quarantine(HeaderOf(p));
    else
        gfnFree(p);
}

void* HookRealloc(void* p, size_t n)
{
    if (p && !IsOurs(p))
        return gfnRealloc(p, n);
    if (!n)
    {
        HookFree(p);
        return nullptr;
    }
    void* q = Allocate(n);
    if (q && p)
    {
        const size_t dwOld = static_cast<size_t>(HeaderOf(p)->qwSize);
        std::memcpy(q, p, dwOld < n ? dwOld : n);
        HookFree(p);
    }
    return q;
}

void CheckAll()
{
    EnterCriticalSection(&gkLock);
    for (size_t i = 0; i < gdwCount; ++i)
        Check(glpRing[(gdwHead + i) % kQuarantineSlots]);
    LeaveCriticalSection(&gkLock);
}

bool InOurFolder(HMODULE hModule, const char* lpFolder)
{
    char szPath[MAX_PATH];
    if (!GetModuleFileNameA(hModule, szPath, MAX_PATH))
        return false;
    return _strnicmp(szPath, lpFolder, std::strlen(lpFolder)) == 0 &&
           !std::strchr(szPath + std::strlen(lpFolder), '\\');
}

void PatchEntry(void** lpSlot, void* lpHook)
{
    DWORD dwOld = 0;
    if (VirtualProtect(lpSlot, sizeof(void*), PAGE_READWRITE, &dwOld))
    {
        *lpSlot = lpHook;
        VirtualProtect(lpSlot, sizeof(void*), dwOld, &dwOld);
    }
}

// Points the module's msvcrt imports of the four functions at the hooks.
void PatchModule(HMODULE hModule)
{
    unsigned char* lpBase = reinterpret_cast<unsigned char*>(hModule);
    const IMAGE_NT_HEADERS* lpNt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(lpBase + reinterpret_cast<IMAGE_DOS_HEADER*>(lpBase)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& kDir = lpNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!kDir.VirtualAddress)
        return;
    for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(lpBase + kDir.VirtualAddress); d->Name; ++d)
    {
        if (_stricmp(reinterpret_cast<const char*>(lpBase + d->Name), "msvcrt.dll") != 0 || !d->OriginalFirstThunk)
            continue;
        auto* lpNames = reinterpret_cast<IMAGE_THUNK_DATA*>(lpBase + d->OriginalFirstThunk);
        auto* lpSlots = reinterpret_cast<IMAGE_THUNK_DATA*>(lpBase + d->FirstThunk);
        for (; lpNames->u1.AddressOfData; ++lpNames, ++lpSlots)
        {
            if (IMAGE_SNAP_BY_ORDINAL(lpNames->u1.Ordinal))
                continue;
            const char* lpName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(lpBase + lpNames->u1.AddressOfData)->Name;
            void* lpHook = nullptr;
            if (std::strcmp(lpName, "malloc") == 0)
                lpHook = reinterpret_cast<void*>(&HookMalloc);
            else if (std::strcmp(lpName, "calloc") == 0)
                lpHook = reinterpret_cast<void*>(&HookCalloc);
            else if (std::strcmp(lpName, "realloc") == 0)
                lpHook = reinterpret_cast<void*>(&HookRealloc);
            else if (std::strcmp(lpName, "free") == 0)
                lpHook = reinterpret_cast<void*>(&HookFree);
            if (lpHook)
                PatchEntry(reinterpret_cast<void**>(&lpSlots->u1.Function), lpHook);
        }
    }
}

void PatchOurModules()
{
    char szFolder[MAX_PATH];
    GetModuleFileNameA(nullptr, szFolder, MAX_PATH);
    if (char* lpSlash = std::strrchr(szFolder, '\\'))
        lpSlash[1] = 0;
    HMODULE hModule = nullptr;
    // The loaded modules, walked by address through the process.
    for (unsigned char* p = nullptr;;)
    {
        MEMORY_BASIC_INFORMATION kInfo;
        if (!VirtualQuery(p, &kInfo, sizeof(kInfo)))
            break;
        if (kInfo.Type == MEM_IMAGE && kInfo.AllocationBase == kInfo.BaseAddress &&
            GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCSTR>(kInfo.BaseAddress), &hModule) &&
            hModule == kInfo.BaseAddress && InOurFolder(hModule, szFolder))
            PatchModule(hModule);
        p = static_cast<unsigned char*>(kInfo.BaseAddress) + kInfo.RegionSize;
    }
}

template <class F> F Entry(HMODULE hModule, const char* lpName)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(hModule, lpName)));
}

class CHeapCheckAtTestEnd : public ::testing::EmptyTestEventListener
{
    void OnTestEnd(const ::testing::TestInfo&) override { CheckAll(); }
};

struct SDebugHeapInstaller
{
    SDebugHeapInstaller()
    {
        const char* lpMode = std::getenv("KYR_TEST_HEAP");
        if (!lpMode || std::strcmp(lpMode, "quarantine") != 0)
            return;
        HMODULE hRuntime = GetModuleHandleA("msvcrt.dll");
        gfnMalloc = Entry<MallocFn>(hRuntime, "malloc");
        gfnCalloc = Entry<CallocFn>(hRuntime, "calloc");
        gfnRealloc = Entry<ReallocFn>(hRuntime, "realloc");
        gfnFree = Entry<FreeFn>(hRuntime, "free");
        ghHeap = HeapCreate(0, 0, 0);
        glpRing = static_cast<SHeader**>(
            VirtualAlloc(nullptr, kQuarantineSlots * sizeof(SHeader*), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        if (!gfnMalloc || !gfnFree || !gfnRealloc || !gfnCalloc || !ghHeap || !glpRing)
            return;
        InitializeCriticalSection(&gkLock);
        PatchOurModules();
        ::testing::UnitTest::GetInstance()->listeners().Append(new CHeapCheckAtTestEnd);
        std::fprintf(stderr, "debug heap: quarantine on\n");
    }
} s_kDebugHeapInstaller;
} // namespace
