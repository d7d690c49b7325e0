/*
 * Holds a loop to a frame limit by keeping the time at which the next frame is due. The caller
 * asks WaitForFrame again and again and draws only when it returns 1; a 0 means it waited or was
 * woken by input. SetLimit has to come first for any pacing, with a value that can be read from
 * the environment.
 */
#include "ulmex_framepacer.h"

#include <windows.h>

#include <cmath>
#include <cwchar>

#include "core_file_report.h"
#include "core_system_loglevels.h"

namespace
{
// Seconds from an arbitrary start, from the performance counter.
double NowSeconds()
{
    static LARGE_INTEGER kFrequency{};
    if (kFrequency.QuadPart == 0)
        QueryPerformanceFrequency(&kFrequency);
    LARGE_INTEGER kNow{};
    QueryPerformanceCounter(&kNow);
    return static_cast<double>(kNow.QuadPart) / static_cast<double>(kFrequency.QuadPart);
}
} // namespace

void CEngine_FramePacer::SetLimit(unsigned long dwFramesPerSecond)
{
    dwLimit = dwFramesPerSecond > MaxLimit ? MaxLimit : dwFramesPerSecond;
    dPeriod = dwLimit ? 1.0 / static_cast<double>(dwLimit) : 0.0;
    // Forgets the old schedule, so the next call lets a frame through at once.
    bStarted = 0;
}

// Returns 0 when a frame may start, and then also moves the schedule on. At 50 frames a second
// with a frame due at 1.000, a call at 1.005 sets the next to 1.020; a call at 1.030 is over a
// period late and sets it to 1.050.
unsigned long CEngine_FramePacer::TimeToNextFrame(double dNow)
{
    if (dwLimit && bStarted && dNow < dNext)
    {
        // Less a hair, so that a time given in whole milliseconds stays whole.
        const double dMilliseconds = std::ceil((dNext - dNow) * 1000.0 - 1e-6);
        // Never 0 here, since that would mean the frame is due.
        return dMilliseconds < 1.0 ? 1 : static_cast<unsigned long>(dMilliseconds);
    }
    // On time the pace is kept (the next frame one period after this one's
    // time); late, it starts again from now.
    dNext = bStarted && dNow - dNext < dPeriod ? dNext + dPeriod : dNow + dPeriod;
    bStarted = 1;
    ++dwFrames;
    return 0;
}

int CEngine_FramePacer::WaitForFrame()
{
    if (!dwLimit)
    {
        ++dwFrames;
        return 1;
    }
    const unsigned long dwWait = TimeToNextFrame(NowSeconds());
    if (dwWait == 0)
        return 1;
    // Input ends the wait early, so the caller can handle messages and ask again.
    MsgWaitForMultipleObjectsEx(0, nullptr, dwWait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    return 0;
}

CEngine_FramePacer& EngineFramePacer()
{
    static CEngine_FramePacer kPacer;
    return kPacer;
}

unsigned long FrameLimitFromText(const wchar_t* lpText)
{
    if (!lpText || !*lpText)
        return 0;
    wchar_t* lpEnd = nullptr;
    const unsigned long dwValue = std::wcstoul(lpText, &lpEnd, 10);
    // wcstoul accepts leading spaces and signs, so the first character is checked separately.
    const int bDigitsOnly = lpText[0] >= L'0' && lpText[0] <= L'9' && lpEnd && *lpEnd == 0;
    if (!bDigitsOnly || dwValue < 1 || dwValue > CEngine_FramePacer::MaxLimit || std::wcslen(lpText) > 4)
    {
        FileReport(Log_Error, L"Frame limit \"%.16s\" is not a number of frames a second from 1 to %lu: no limit",
                   lpText, CEngine_FramePacer::MaxLimit);
        return 0;
    }
    return dwValue;
}

unsigned long FrameLimitFromEnvironment()
{
    wchar_t szValue[32] = {};
    const DWORD dwLength = GetEnvironmentVariableW(L"KYR_FRAME_LIMIT", szValue, 32);
    // The value did not fit the buffer; this text is no number and gets the usual error report.
    if (dwLength >= 32)
        return FrameLimitFromText(L"too long");
    return FrameLimitFromText(dwLength ? szValue : nullptr);
}
