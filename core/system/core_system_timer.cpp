/*
 * Measures elapsed seconds, deals out fixed game steps and counts frames, reading the time through
 * three replaceable function pointers shared by the timers. CSys_Timer subtracts the reading
 * stored by Reset from a fresh one, in counter ticks or milliseconds depending on its mode.
 * CSys_GameTimer works on the frame time stored by CountFrames, so that call comes first in a
 * frame and Tick is then repeated until it fails. A newly installed clock also applies to existing
 * timers, whose stored start values are not converted.
 */
#include "core_system_timer.h"

#include <windows.h>
#include <mmsystem.h>

namespace
{
unsigned long SystemMilliseconds() { return timeGetTime(); }

int SystemFrequency(long long* lpValue)
{
    LARGE_INTEGER kValue;
    if (!QueryPerformanceFrequency(&kValue))
        return 0;
    *lpValue = kValue.QuadPart;
    return 1;
}

int SystemCounter(long long* lpValue)
{
    LARGE_INTEGER kValue;
    if (!QueryPerformanceCounter(&kValue))
        return 0;
    *lpValue = kValue.QuadPart;
    return 1;
}

TimerMillisecondsFunction gMilliseconds = SystemMilliseconds;
TimerCounterFunction gFrequency = SystemFrequency;
TimerCounterFunction gCounter = SystemCounter;

unsigned long Now() { return gMilliseconds(); }
} // namespace

unsigned long Sys_GetSystemMilliseconds() { return timeGetTime(); }

unsigned long Sys_GetTimerMilliseconds() { return Now(); }

void SetTimerClock(TimerMillisecondsFunction lpMilliseconds)
{
    gMilliseconds = lpMilliseconds ? lpMilliseconds : SystemMilliseconds;
}

void SetTimerCounter(TimerCounterFunction lpFrequency, TimerCounterFunction lpCounter)
{
    gFrequency = lpFrequency ? lpFrequency : SystemFrequency;
    gCounter = lpCounter ? lpCounter : SystemCounter;
}

// --- CSys_Timer ---------------------------------------------------------

CSys_Timer::CSys_Timer()
    : bUseHighFrequency(0), bHighFrequencyAvailable(0), qwFrequency(0), dwStartTime(0), qwStartCounter(0),
      dwLastTime(0), qwLastCounter(0)
{
    // The frequency is a divisor in GetTime, so a failed query or a value of 0 leaves the timer on
    // milliseconds.
    if (gFrequency(&qwFrequency) && qwFrequency > 0)
    {
        bUseHighFrequency = 1;
        bHighFrequencyAvailable = 1;
    }
    Reset();
}

Result CSys_Timer::Reset()
{
    // The millisecond start is taken in either mode, and the counter start whenever there is a
    // counter, so a timer switched midway still measures from this reset.
    dwStartTime = Now();
    if (bHighFrequencyAvailable)
        gCounter(&qwStartCounter);
    return Res_Ok;
}

// Only the clock of the current mode: each read of the other would cost
// as much again, and GetTime and GetRawTime use one of them.
void CSys_Timer::Read()
{
    if (bUseHighFrequency)
        gCounter(&qwLastCounter);
    else
        dwLastTime = Now();
}

float CSys_Timer::GetTime()
{
    Read();
    // A difference of 5,000,000 ticks at 10,000,000 ticks per second gives 0.5.
    if (bUseHighFrequency)
        return static_cast<float>(qwLastCounter - qwStartCounter) / static_cast<float>(qwFrequency);
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms, giving
    // 0.032.
    return static_cast<float>(dwLastTime - dwStartTime) * 0.001f;
}

float CSys_Timer::GetAndReset()
{
    float fTime = GetTime();
    Reset();
    return fTime;
}

long long CSys_Timer::GetRawTime()
{
    Read();
    // Raw values are counter ticks, so millisecond mode reports 0.
    return bUseHighFrequency ? qwLastCounter - qwStartCounter : 0;
}

long long CSys_Timer::GetRawAndReset()
{
    long long qwRaw = GetRawTime();
    Reset();
    return qwRaw;
}

float CSys_Timer::FloatFromRaw(long long qwRaw)
{
    return static_cast<float>(qwRaw) / static_cast<float>(qwFrequency);
}

int CSys_Timer::IsNormalTimer() { return bUseHighFrequency == 0; }

Result CSys_Timer::SetNormalTimer()
{
    bUseHighFrequency = 0;
    return Res_Ok;
}

Result CSys_Timer::SetHighFreqTimer()
{
    if (!bHighFrequencyAvailable)
        return Res_Error;
    bUseHighFrequency = 1;
    return Res_Ok;
}

// --- CSys_GameTimer -----------------------------------------------------

CSys_GameTimer::CSys_GameTimer()
{
    dwZeroTime = dwCurrentTime = dwPreviousTime = dwTickTime = Now();
    timeBeginPeriod(1);
}

Result CSys_GameTimer::CountFrames()
{
    dwPreviousTime = dwCurrentTime;
    dwCurrentTime = Now();
    return Res_Ok;
}

unsigned long CSys_GameTimer::GetDeltaFrame() { return dwCurrentTime - dwPreviousTime; }
unsigned long CSys_GameTimer::GetTime() { return dwCurrentTime; }

Result CSys_GameTimer::Tick()
{
    // Takes one step per call and keeps the remainder for later frames. With a tick time of 100
    // and a frame time of 140 two calls succeed (116, 132) and the third fails, leaving 8 ms. A
    // step that ends exactly at the frame time is not due yet.
    if (dwTickTime + TickLength < dwCurrentTime)
    {
        dwTickTime += TickLength;
        return Res_Ok;
    }
    return Res_Error;
}

Result CSys_GameTimer::ResetTime()
{
    CountFrames();
    // Drops the steps still owed, so Tick does not have to catch up after a long pause.
    dwTickTime = dwCurrentTime;
    return Res_Ok;
}

int CSys_GameTimer::SetToCurrent()
{
    dwCurrentTime = Now();
    // Makes GetDeltaFrame report exactly one 16 ms step.
    dwPreviousTime = dwCurrentTime - TickLength;
    return 0;
}

Result CSys_GameTimer::ResetZeroTimer()
{
    dwZeroTime = Now();
    return Res_Ok;
}

// --- CSys_FrameTimer ----------------------------------------------------

CSys_FrameTimer::CSys_FrameTimer() : dwFrames(0), dwLastUpdate(0), dwFrameRate(0) { timeBeginPeriod(1); }

Result CSys_FrameTimer::CountFrames()
{
    ++dwFrames;
    unsigned long dwNow = Now();
    unsigned long dwElapsed = dwNow - dwLastUpdate;
    if (dwElapsed > 1000)
    {
        // The product is formed in 64 bits so that it cannot overflow. 61 frames in 1016 ms give
        // 61000 / 1016 = 60.
        dwFrameRate = static_cast<unsigned long>(static_cast<unsigned long long>(dwFrames) * 1000 / dwElapsed);
        dwLastUpdate = dwNow;
        dwFrames = 0;
    }
    return Res_Ok;
}

unsigned long CSys_FrameTimer::GetFrameRate() { return dwFrameRate; }
