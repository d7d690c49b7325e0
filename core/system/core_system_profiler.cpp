#include "core_system_profiler.h"

Result CSys_ProfilerSystem::SProfileInfo::StartProfile()
{
    kTimer.Reset();
    return Res_Ok;
}

Result CSys_ProfilerSystem::SProfileInfo::EndProfile()
{
    fTime = kTimer.GetTime();
    return Res_Ok;
}

CSys_ProfilerSystem::SProfileInfo* CSys_ProfilerSystem::GetProfileInfo(const wchar_t* lpPath)
{
    SProfileInfo* lpInfo = kTree.CreateKey(lpPath, 1, nullptr);
    if (lpInfo)
        lpInfo->kTimer.Reset();
    return lpInfo;
}
