// CCameraRecorder: records a camera's position, right and up vectors as nine
// TCB spline channels and plays them back by aiming a camera along them.
//
// - Recording samples at most one call of RecordFrame in 15 (the 1st, 16th,
//   31st ... call after StartRecording) and only when at least 50 ms of the
//   millisecond clock passed since the last sample (or the start), so no key
//   lies at time 0. Keys are appended in time order.
// - StartPlayback needs 4 keys; with fewer it logs "failed to start
//   playback" (level 3) and answers 0. GetFrame uses the clock since
//   StartPlayback unless told to use the caller's time; past the last
//   position key it ends playback and leaves the camera alone; inside it
//   puts the camera at the position looking along normalize(right x up).
// - StartPlayback during a recording sets the playing flag while recording
//   stays on: then neither RecordFrame nor GetFrame do anything.
//
// The clock is timeGetTime; tests replace it (SetClockForTests). Main thread
// only. The destructor is not virtual: the recorder is held by value.
#pragma once

#include "core_api.h"
#include "core_math_spline.h"

class CGraphics_Camera;

class CCameraRecorder
{
public:
    typedef unsigned long (*PFN_Clock)();
    enum { Channels = 9, SampleEveryNthCall = 15, SampleSpacingMs = 50, KeysToPlay = 4 };

    CCameraRecorder();
    ~CCameraRecorder() {}
    CCameraRecorder(const CCameraRecorder&) = delete;
    CCameraRecorder& operator=(const CCameraRecorder&) = delete;

    virtual Result Clear();
    virtual Result RecordFrame(CGraphics_Camera* lpCamera);
    virtual Result GetFrame(float& fTime, CGraphics_Camera* lpCamera, int bUseGivenTime);
    virtual Result StartRecording();
    virtual Result EndRecording();
    virtual Result StartPlayback();
    virtual Result EndPlayback();
    virtual unsigned long GetNumKeys();

    int GetPlaying() const { return bPlaying; }
    int GetRecording() const { return bRecording; }
    // Channels 0-2 position x, y, z; 3-5 right; 6-8 up.
    CMath_TCBSpline* GetChannel(unsigned long i) { return i < Channels ? &kChannels[i] : nullptr; }

    // Null restores timeGetTime. Not for use outside tests.
    static void SetClockForTests(PFN_Clock lpClock);

private:
    static unsigned long Now();

    CMath_TCBSpline kChannels[Channels];
    unsigned long dwLastSampleTime;
    unsigned long dwRecordingStart;
    int bRecording;
    unsigned long dwPlaybackStart;
    int bPlaying;
    unsigned long dwFrameCounter;
};
