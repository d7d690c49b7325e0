// The track view's camera: its start view and the tracks that move it.
#include "plugin_entity_preview_camera.h"

#include "core_system_channelset.h"

#include <cwchar>

namespace
{
const float kFieldOfView = 1.0471975f;

// The value of the track's line at the time; false without such a line.
bool LineValue(CSys_ChannelSetData* lpData, unsigned long dwGroup, const wchar_t* lpLine, float t, float& fOut)
{
    for (unsigned long i = 0; i < lpData->GetNumLines(dwGroup); ++i)
    {
        const wchar_t* lpName = lpData->GetLineName(dwGroup, i);
        CSys_ChannelSetData::CLine* lpEntry = lpData->GetLine(dwGroup, i);
        if (!lpName || !lpEntry || std::wcscmp(lpName, lpLine) != 0)
            continue;
        TChannelList<float, 4>::SData kValue;
        unsigned long dwCursor = 0xFFFFFFFF;
        lpEntry->kChannel.GetLinearInterpolationAll(t, kValue, dwCursor);
        fOut = kValue.fValue[3];
        return true;
    }
    return false;
}

void TrackPoint(CSys_ChannelSetData* lpData, const wchar_t* lpTrack, float t, CMath_Vector3& v)
{
    for (unsigned long g = 0; g < lpData->GetNumGroups(); ++g)
    {
        const wchar_t* lpName = lpData->GetGroupName(g);
        if (!lpName || std::wcscmp(lpName, lpTrack) != 0)
            continue;
        LineValue(lpData, g, L"x", t, v.x);
        LineValue(lpData, g, L"y", t, v.y);
        LineValue(lpData, g, L"z", t, v.z);
    }
}
} // namespace

CAnimation_Camera::CAnimation_Camera() : vEye(0.0f, 1.0f, -4.0f), vTarget(0.0f, 1.0f, 0.0f), lpLinked(nullptr)
{
    kCamera.SetFOV(kFieldOfView);
    kCamera.LookAt(vEye, vTarget);
}

Result CAnimation_Camera::SetAnimation(CEngine_AnimationSetRef hNew)
{
    hAnimation = hNew;
    hNew.Destroy();
    return Res_Ok;
}

Result CAnimation_Camera::LinkAnimations(CSys_ChannelSetData* lpData)
{
    lpLinked = lpData;
    return Res_Ok;
}

Result CAnimation_Camera::UpdateAnimations(float fTime)
{
    if (lpLinked)
    {
        TrackPoint(lpLinked, L"camera", fTime, vEye);
        TrackPoint(lpLinked, L"target", fTime, vTarget);
    }
    return kCamera.LookAt(vEye, vTarget);
}
