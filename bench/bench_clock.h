// The benchmarks' clock and message pump.
#pragma once

#include <windows.h>

// Seconds from the performance counter.
inline double Now()
{
    static const LARGE_INTEGER kFrequency = [] {
        LARGE_INTEGER k;
        QueryPerformanceFrequency(&k);
        return k;
    }();
    LARGE_INTEGER kNow;
    QueryPerformanceCounter(&kNow);
    return static_cast<double>(kNow.QuadPart) / static_cast<double>(kFrequency.QuadPart);
}

// Dispatches every message waiting for this thread.
inline void Pump()
{
    MSG kMessage;
    while (PeekMessageW(&kMessage, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&kMessage);
        DispatchMessageW(&kMessage);
    }
}
