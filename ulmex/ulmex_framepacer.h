// The pace of the engine's frames. Without a limit (the default) the message
// loop draws a frame in every idle pass, as fast as the renderer goes. With a
// limit of N frames a second a frame starts at most every 1/N s, and the idle
// pass before its time waits for the time or the next message, whichever comes
// first: a game on a software renderer then leaves the other cores to the
// programs beside it. Play keeps its speed, as each frame runs the 16 ms ticks
// that fell due since the last one.
//
// The game reads its limit at start from the environment (KYR_FRAME_LIMIT,
// set by the test driver); the game a player starts has none.
#pragma once

#include "ulmex_api.h"

class ULMEX_API CEngine_FramePacer
{
public:
    // 0 removes the limit; more than MaxLimit is taken as MaxLimit.
    void SetLimit(unsigned long dwFramesPerSecond);
    unsigned long GetLimit() const { return dwLimit; }
    // At the time dNow (seconds, rising): 0 when a frame is due (it is counted
    // and the next one's time set), else the whole milliseconds (at least 1)
    // until it is. A frame that comes late sets the next time from its own,
    // so a slow stretch is not made up by a burst of frames.
    unsigned long TimeToNextFrame(double dNow);
    // The engine loop's idle pass: 1 when a frame is due now; else waits up to
    // the time of the next frame, returning early when a message comes, and
    // gives 0.
    int WaitForFrame();
    unsigned long GetNumFrames() const { return dwFrames; }

    static const unsigned long MaxLimit = 1000;

private:
    unsigned long dwLimit = 0;
    unsigned long dwFrames = 0;
    double dPeriod = 0.0;
    double dNext = 0.0;
    int bStarted = 0;
};

// The pacer of the engine's message loop (one per process).
ULMEX_API CEngine_FramePacer& EngineFramePacer();
// The limit a setting's text gives: a whole number of frames a second from 1
// to CEngine_FramePacer::MaxLimit; 0 (no limit, with an error line in the log)
// for anything else but an empty or missing text, which is 0 without one.
ULMEX_API unsigned long FrameLimitFromText(const wchar_t* lpText);
// FrameLimitFromText of the environment variable KYR_FRAME_LIMIT.
ULMEX_API unsigned long FrameLimitFromEnvironment();
