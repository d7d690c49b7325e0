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

// Seconds a step: iWarmUp steps first, then the best of iRounds timed runs
// of n steps (the machine is shared: a round the processor was taken from
// does not decide).
template <class F> double SecondsPerStep(int n, F&& fStep, int iWarmUp, int iRounds)
{
    for (int i = 0; i < iWarmUp; ++i)
        fStep();
    return BestTime(iRounds, [&] {
               for (int i = 0; i < n; ++i)
                   fStep();
           }) /
           n;
}

// Seconds per frame of iFrames calls of kFrame, each followed by a pump.
template <class F> double SecondsPerFrame(int iFrames, F kFrame)
{
    const double dStart = Now();
    for (int i = 0; i < iFrames; ++i)
    {
        kFrame();
        Pump();
    }
    return (Now() - dStart) / iFrames;
}

// Two frame loops, warmed up by iWarmUp frames each, then taking turns in
// iRounds rounds of iFrames / iRounds frames; each keeps its best round, so
// that a busy machine slows both alike.
template <class A, class B>
void BestOfRounds(A kFirst, B kSecond, double* lpFirst, double* lpSecond, int iFrames, int iWarmUp, int iRounds)
{
    SecondsPerFrame(iWarmUp, kFirst);
    SecondsPerFrame(iWarmUp, kSecond);
    *lpFirst = *lpSecond = 1e9;
    for (int r = 0; r < iRounds; ++r)
    {
        const double dFirst = SecondsPerFrame(iFrames / iRounds, kFirst);
        const double dSecond = SecondsPerFrame(iFrames / iRounds, kSecond);
        *lpFirst = dFirst < *lpFirst ? dFirst : *lpFirst;
        *lpSecond = dSecond < *lpSecond ? dSecond : *lpSecond;
    }
}
