/*
 * Turns a moving camera into timed spline keys and back into a view. While recording, RecordFrame
 * thins its calls by count, then by clock, and stores the camera's vectors under seconds since the
 * start. GetFrame evaluates the channels at one moment and aims the camera from the result. Each
 * of the two works only while its own flag is set and the other is clear, so EndRecording has to
 * come before playback shows anything.
 */
#include "plugin_world_camerarecorder.h"

#include <windows.h>

#include "core_file_saver.h"
#include "core_graphics_camera.h"
#include "core_system_loglevels.h"

namespace
{
unsigned long SystemClock() { return timeGetTime(); }
CCameraRecorder::PFN_Clock ClockFunction = &SystemClock;
} // namespace

void CCameraRecorder::SetClockForTests(PFN_Clock lpClock) { ClockFunction = lpClock ? lpClock : &SystemClock; }

unsigned long CCameraRecorder::Now() { return ClockFunction(); }

CCameraRecorder::CCameraRecorder()
    : dwLastSampleTime(0), dwRecordingStart(0), bRecording(0), dwPlaybackStart(0), bPlaying(0), dwFrameCounter(0)
{
}

Result CCameraRecorder::Clear()
{
    for (CMath_TCBSpline& kChannel : kChannels)
        kChannel.Destroy();
    dwLastSampleTime = dwRecordingStart = dwPlaybackStart = dwFrameCounter = 0;
    bRecording = bPlaying = 0;
    return Res_Ok;
}

Result CCameraRecorder::StartRecording()
{
    // Old keys must go first: times restart near 0, and appending them behind a previous take
    // would break the time order.
    Clear();
    bRecording = 1;
    dwLastSampleTime = dwRecordingStart = Now();
    bPlaying = 0;
    dwPlaybackStart = 0;
    dwFrameCounter = 0;
    return Res_Ok;
}

Result CCameraRecorder::RecordFrame(CGraphics_Camera* lpCamera)
{
    if (!bRecording || bPlaying || !lpCamera)
        return Res_Ok;
    // The counter advances even when the clock test below refuses the sample, so the next try
    // comes 15 calls later. At 10 ms a call from the start, call 1 is too early and call 16 stores
    // the first key at 0.15 s.
    if (dwFrameCounter++ % SampleEveryNthCall != 0)
        return Res_Ok;
    const unsigned long dwNow = Now();
    if (dwNow < dwLastSampleTime + SampleSpacingMs)
        return Res_Ok;
    dwLastSampleTime = dwNow;
    const float t = static_cast<float>(static_cast<unsigned long>(dwNow - dwRecordingStart)) * 0.001f;
    const CMath_Vector3 kVectors[3] = {lpCamera->GetPosition(), lpCamera->GetRight(), lpCamera->GetUp()};
    for (unsigned long i = 0; i < Channels; ++i)
    {
        CMath_TCBSpline::SNode* lpNode = kChannels[i].GetData()->Add();
        if (!lpNode)
            continue; // this channel skips the key; the others still get theirs
        lpNode->fTime = t;
        // Channel 7, for example, takes kVectors[2].f[1], the y of the up vector.
        lpNode->fValue = kVectors[i / 3].f[i % 3];
        lpNode->fTension = lpNode->fContinuity = lpNode->fBias = 0.0f;
    }
    return Res_Ok;
}

Result CCameraRecorder::EndRecording()
{
    bRecording = 0;
    return Res_Ok;
}

Result CCameraRecorder::StartPlayback()
{
    if (GetNumKeys() < KeysToPlay)
    {
        if (Log)
            Log->Write(Log_Error, L"failed to start playback");
        return Res_Error;
    }
    bPlaying = 1;
    dwPlaybackStart = Now();
    return Res_Ok;
}

Result CCameraRecorder::EndPlayback()
{
    bPlaying = 0;
    return Res_Ok;
}

unsigned long CCameraRecorder::GetNumKeys() { return kChannels[0].GetData()->GetNumItems(); }

Result CCameraRecorder::GetFrame(float& fTime, CGraphics_Camera* lpCamera, int bUseGivenTime)
{
    if (!bPlaying || bRecording || !lpCamera)
        return Res_Ok;
    if (!bUseGivenTime)
        fTime = static_cast<float>(static_cast<unsigned long>(Now() - dwPlaybackStart)) * 0.001f;
    TArray<CMath_TCBSpline::SNode>* lpKeys = kChannels[0].GetData();
    // Channel 0 stands for all nine here, as in GetNumKeys.
    if (lpKeys->GetNumItems() && fTime > lpKeys->GetLast()->fTime)
        return EndPlayback();
    float v[Channels];
    for (unsigned long i = 0; i < Channels; ++i)
        v[i] = kChannels[i].GetValue(fTime);
    const CMath_Vector3 kPosition(v[0], v[1], v[2]);
    // The channels are interpolated separately, so right and up need not stay unit length or
    // perpendicular; normalizing keeps the look target one unit away.
    const CMath_Vector3 kFront = NormalizedCrossProduct(CMath_Vector3(v[3], v[4], v[5]), CMath_Vector3(v[6], v[7], v[8]));
    lpCamera->LookAt(kPosition, kPosition + kFront);
    return lpCamera->SetupCamera();
}
