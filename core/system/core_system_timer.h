// Timers: elapsed seconds, the fixed-step game clock and the frame rate.
#pragma once

#include "core_api.h"

// The time sources the timers read. The defaults are the system's millisecond
// clock and high-resolution counter; tests put their own clock in place. A
// null argument restores the system source.
typedef unsigned long (*TimerMillisecondsFunction)();
typedef int (*TimerCounterFunction)(long long* lpValue); // 0 when unavailable
CORE_API void SetTimerClock(TimerMillisecondsFunction lpMilliseconds);
// The system's millisecond clock (timeGetTime), whatever SetTimerClock installed.
CORE_API unsigned long Sys_GetSystemMilliseconds();
// The clock the timers read: SetTimerClock's function, else the system's.
CORE_API unsigned long Sys_GetTimerMilliseconds();
CORE_API void SetTimerCounter(TimerCounterFunction lpFrequency, TimerCounterFunction lpCounter);

// Elapsed time in float seconds since the last reset.
class CORE_API CSys_Timer
{
public:
    CSys_Timer();

    Result Reset();
    float GetTime();
    float GetAndReset();
    long long GetRawTime();
    long long GetRawAndReset();
    float FloatFromRaw(long long qwRaw);
    int IsNormalTimer();
    Result SetNormalTimer();
    Result SetHighFreqTimer();

private:
    void Read();

    int bUseHighFrequency;
    int bHighFrequencyAvailable;
    long long qwFrequency;
    unsigned long dwStartTime;
    long long qwStartCounter;
    unsigned long dwLastTime;
    long long qwLastCounter;
};

// Millisecond frame clock that hands out the game's fixed 16 ms steps.
class CORE_API CSys_GameTimer
{
public:
    enum { TickLength = 16 };

    CSys_GameTimer();

    Result CountFrames();
    unsigned long GetDeltaFrame();
    unsigned long GetTime();
    // 1 while another 16 ms step is due before the current frame time.
    Result Tick();
    Result ResetTime();
    int SetToCurrent();
    Result ResetZeroTimer();

private:
    unsigned long dwZeroTime;
    unsigned long dwCurrentTime;
    unsigned long dwPreviousTime;
    unsigned long dwTickTime;
};

// Frames per second, recomputed about once a second.
class CORE_API CSys_FrameTimer
{
public:
    CSys_FrameTimer();

    Result CountFrames();
    unsigned long GetFrameRate();

private:
    unsigned long dwFrames;
    unsigned long dwLastUpdate;
    unsigned long dwFrameRate;
};
