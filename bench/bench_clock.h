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

// The shortest of iRuns timed calls of kWork, in seconds.
template <class F> double BestTime(int iRuns, F kWork)
{
    double dBest = 1e9;
    for (int r = 0; r < iRuns; ++r)
    {
        const double d0 = Now();
        kWork();
        const double d = Now() - d0;
        dBest = d < dBest ? d : dBest;
    }
    return dBest;
}
