// Small scoped helpers used across the library: a lock guard over a
// synchronizer, a COM release, and an owned Win32 handle.
// Header-only and free of windows.h: a handle is a void* here, closed through
// Sys_CloseHandle (defined in core_system_thread.cpp).
#pragma once

#include "core_api.h"
#include "core_system_thread.h"

// Holds a synchronizer for the lifetime of the guard. A null pointer is
// allowed and locks nothing (objects whose lock is optional).
class CSys_ScopedLock
{
public:
    explicit CSys_ScopedLock(CSys_Synchronizer& kLock) : lpLock(&kLock) { lpLock->Begin(); }
    explicit CSys_ScopedLock(CSys_Synchronizer* lpLockOrNull) : lpLock(lpLockOrNull)
    {
        if (lpLock)
            lpLock->Begin();
    }
    ~CSys_ScopedLock()
    {
        if (lpLock)
            lpLock->End();
    }
    CSys_ScopedLock(const CSys_ScopedLock&) = delete;
    CSys_ScopedLock& operator=(const CSys_ScopedLock&) = delete;

private:
    CSys_Synchronizer* lpLock;
};

// Releases a COM interface and clears the pointer; a null pointer is left alone.
template <class T> inline void Sys_Release(T*& lpInterface)
{
    if (lpInterface)
    {
        lpInterface->Release();
        lpInterface = nullptr;
    }
}

// Closes a Win32 handle (null and INVALID_HANDLE_VALUE are ignored).
CORE_API void Sys_CloseHandle(void* hHandle);

// Owns one Win32 handle and closes it when it goes out of scope.
class CSys_ScopedHandle
{
public:
    CSys_ScopedHandle() : h(nullptr) {}
    explicit CSys_ScopedHandle(void* hHandle) : h(hHandle) {}
    ~CSys_ScopedHandle() { Sys_CloseHandle(h); }
    CSys_ScopedHandle(const CSys_ScopedHandle&) = delete;
    CSys_ScopedHandle& operator=(const CSys_ScopedHandle&) = delete;

    void* Get() const { return h; }
    // 1 when the handle is neither null nor INVALID_HANDLE_VALUE.
    int IsValid() const { return h != nullptr && h != reinterpret_cast<void*>(static_cast<long long>(-1)); }
    // Gives the handle up without closing it.
    void* Release()
    {
        void* hOut = h;
        h = nullptr;
        return hOut;
    }
    void Reset(void* hHandle = nullptr)
    {
        Sys_CloseHandle(h);
        h = hHandle;
    }

private:
    void* h;
};
