// A checked lock of a vertex or index buffer or of a dynamic texture's rows,
// for finding writes past the locked range. Such a write lands in the driver's own memory (under Wine on
// the heap of its Unix side) and shows much later as a foreign crash, if at
// all.
//
// With checking on (KYR_CHECK_LOCKS=1 in the environment, or SetEnabled) the
// holder of a lock gets a copy of the locked bytes followed by a guard as
// large as the range (at least MinGuardBytes) instead of the driver's
// memory. End checks the guard, logs a changed one ("written past the lock",
// the owner, the counts and the first changed offset, on standard error too)
// and copies the locked bytes into the driver's memory. With checking off
// Begin hands the driver's memory through and End does nothing. A program
// that found the variable set says "graphics lock check: on" on standard
// error at its first lock.
#pragma once

#include "core_api.h"

#include <cstddef>

class CORE_API CGraphics_LockCheck
{
public:
    enum
    {
        MinGuardBytes = 256,
    };

    CGraphics_LockCheck() {}
    ~CGraphics_LockCheck();
    CGraphics_LockCheck(const CGraphics_LockCheck&) = delete;
    CGraphics_LockCheck& operator=(const CGraphics_LockCheck&) = delete;

    static int IsEnabled();
    static void SetEnabled(int bEnabled);
    // Locks whose guard was found changed since the start.
    static unsigned long GetNumOverruns();

    // The memory the holder writes: lpDriver itself, or (checking on) a copy
    // of its dwBytes with the guard after them. Null for a null lpDriver.
    void* Begin(void* lpDriver, size_t dwBytes);
    // Before the driver's unlock. lpOwner names the buffer in the log line;
    // dwCount and dwStride are the locked elements. 0 when the guard was
    // changed (the locked bytes are copied all the same), else 1.
    int End(const wchar_t* lpOwner, unsigned long dwCount, unsigned long dwStride);

private:
    unsigned char* lpCopy = nullptr;
    void* lpLocked = nullptr;
    size_t dwLockedBytes = 0;
    size_t dwGuardBytes = 0;
};
