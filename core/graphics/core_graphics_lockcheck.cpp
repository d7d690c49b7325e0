/*
 * Puts a private copy between the writer of a lock and the driver's memory, and looks for damage
 * behind it when the lock ends. Begin keeps the copy, the driver's pointer and the sizes in the
 * object, and End uses them up, so one object follows one lock at a time. The switch and the
 * overrun count are shared by the whole process.
 */
#include "core_graphics_lockcheck.h"

#include "core_graphics_log.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace
{
const unsigned char kGuardFill = 0xA5;

// -1 until the environment was read.
LONG glEnabled = -1;
volatile LONG glOverruns = 0;
} // namespace

int CGraphics_LockCheck::IsEnabled()
{
    if (glEnabled < 0)
    {
        wchar_t sz[8] = {};
        const DWORD n = GetEnvironmentVariableW(L"KYR_CHECK_LOCKS", sz, 8);
        // A value of 8 or more characters does not fit and counts as off. Only the first character
        // is tested: "1" and "10" switch the check on, "true" does not.
        const LONG lOn = n > 0 && n < 8 && sz[0] == L'1' ? 1 : 0;
        // Of several threads arriving together one wins the exchange and prints the line. A
        // SetEnabled that came first also wins over the environment.
        if (InterlockedCompareExchange(&glEnabled, lOn, -1) == -1 && lOn)
        {
            std::fprintf(stderr, "graphics lock check: on\n");
            std::fflush(stderr);
        }
    }
    return glEnabled == 1;
}

void CGraphics_LockCheck::SetEnabled(int bEnabled) { InterlockedExchange(&glEnabled, bEnabled ? 1 : 0); }

unsigned long CGraphics_LockCheck::GetNumOverruns() { return static_cast<unsigned long>(glOverruns); }

CGraphics_LockCheck::~CGraphics_LockCheck() { delete[] lpCopy; }

void* CGraphics_LockCheck::Begin(void* lpDriver, size_t dwBytes)
{
    // A copy left by a Begin without End is dropped without being written back.
    delete[] lpCopy;
    lpCopy = nullptr;
    lpLocked = nullptr;
    if (!lpDriver || !IsEnabled())
        return lpDriver;
    // A lock of 600 bytes gets a 600-byte guard, one of 40 bytes gets 256.
    const size_t dwGuard = dwBytes > MinGuardBytes ? dwBytes : MinGuardBytes;
    lpCopy = new (std::nothrow) unsigned char[dwBytes + dwGuard];
    if (!lpCopy)
        return lpDriver;
    // Bytes the holder leaves unwritten go back to the driver unchanged.
    std::memcpy(lpCopy, lpDriver, dwBytes);
    std::memset(lpCopy + dwBytes, kGuardFill, dwGuard);
    lpLocked = lpDriver;
    dwLockedBytes = dwBytes;
    dwGuardBytes = dwGuard;
    return lpCopy;
}

int CGraphics_LockCheck::End(const wchar_t* lpOwner, unsigned long dwCount, unsigned long dwStride)
{
    if (!lpCopy)
        return 1;
    // dwGuardBytes stands for "no change found"; a smaller value is the offset of the first
    // changed guard byte. With 600 locked bytes and a change at guard byte 3 the log says +603.
    size_t dwFirst = dwGuardBytes;
    for (size_t i = 0; i < dwGuardBytes && dwFirst == dwGuardBytes; ++i)
        if (lpCopy[dwLockedBytes + i] != kGuardFill)
            dwFirst = i;
    std::memcpy(lpLocked, lpCopy, dwLockedBytes);
    delete[] lpCopy;
    lpCopy = nullptr;
    lpLocked = nullptr;
    if (dwFirst == dwGuardBytes)
        return 1;
    InterlockedIncrement(&glOverruns);
    const wchar_t* lpName = lpOwner ? lpOwner : L"buffer";
    GraphicsLog(Log_Error, L"Core::CGraphics_LockCheck: %s written past the lock of %lu x %lu bytes (first at +%lu)",
                lpName, dwCount, dwStride, static_cast<unsigned long>(dwLockedBytes + dwFirst));
    std::fprintf(stderr, "graphics lock check: %ls written past the lock of %lu x %lu bytes (first at +%lu)\n", lpName,
                 dwCount, dwStride, static_cast<unsigned long>(dwLockedBytes + dwFirst));
    std::fflush(stderr);
    return 0;
}
