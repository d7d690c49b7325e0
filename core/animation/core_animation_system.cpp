// Animation instances and the animation system.
#include "core_animation_system.h"

#include "core_file_report.h"
#include "core_system_log.h"
#include "core_system_streamer.h"

CAnimation_Instance::CAnimation_Instance()
    : lpAnimationSystem(nullptr), dwFlags(0), dwSerialNumber(0), fTime(0.0f), fSpeed(1.0f), lpUpdate(nullptr),
      lpUpdateData(nullptr), lpUserData(nullptr)
{
}

// The copy starts outside any system because the list holds addresses, and only the original's
// address can be in it. The serial number is copied too, so it does not tell the copy from the
// original until the copy is registered.
CAnimation_Instance::CAnimation_Instance(const CAnimation_Instance& k)
    : lpAnimationSystem(nullptr), dwFlags(k.dwFlags), dwSerialNumber(k.dwSerialNumber),
      kAnimation(k.kAnimation), fTime(k.fTime), fSpeed(k.fSpeed), lpUpdate(k.lpUpdate), lpUpdateData(k.lpUpdateData),
      lpUserData(k.lpUserData)
{
}

CAnimation_Instance& CAnimation_Instance::operator=(const CAnimation_Instance& k)
{
    if (this == &k)
        return *this;
    // The system pointer says which list holds this object; it stays ours.
    dwFlags = k.dwFlags;
    dwSerialNumber = k.dwSerialNumber;
    kAnimation = k.kAnimation;
    fTime = k.fTime;
    fSpeed = k.fSpeed;
    lpUpdate = k.lpUpdate;
    lpUpdateData = k.lpUpdateData;
    lpUserData = k.lpUserData;
    return *this;
}

CAnimation_Instance::~CAnimation_Instance()
{
    if (lpAnimationSystem)
        lpAnimationSystem->UnregisterAnimationInstance(this);
    kAnimation.Destroy();
}

Result CAnimation_Instance::SetAnimation(CEngine_AnimationSetRef kSet)
{
    kAnimation = kSet;
    return Res_Ok;
}

Result CAnimation_Instance::SetUpdateCallback(PFN_AnimationUpdate lpFunction, void* lpData)
{
    lpUpdate = lpFunction;
    lpUpdateData = lpData;
    return Res_Ok;
}

Result CAnimation_Instance::SetUserData(void* lpData)
{
    lpUserData = lpData;
    return Res_Ok;
}

void CAnimation_Instance::Notify(unsigned long dwEvent)
{
    if (lpUpdate)
        lpUpdate(this, lpUpdateData, dwEvent, nullptr);
}

// A callback may unregister this instance or change its time and flags, but must not destroy it,
// because the fields are read again after a Notify. The length is taken once, so it holds for the
// whole step even if the callback swaps the set.
Result CAnimation_Instance::MoveTime(float dt)
{
    CEngine_AnimationSet* lpSet = kAnimation;
    if (!lpSet)
        return Res_Ok;
    float fLength = lpSet->GetLength();
    if (!(dwFlags & Anim_Paused))
        fTime += dt * fSpeed;
    // With length 5.0, time 4.9 and a step of 0.2, 5.1 passes the end: a looping instance restarts
    // at 0 and the extra 0.1 is dropped, any other is held at 5.0. If that one stays in the system
    // and runs on, each later step passes the end and reports Anim_End again.
    if (fTime > fLength)
    {
        Notify(Anim_End);
        fTime = (dwFlags & Anim_Loop) ? 0.0f : fLength;
    }
    Notify(Anim_Step);
    // The time is read after the callback, so a callback that rewinds here keeps the instance in
    // the system. Otherwise the step that passes the end sends Anim_End, Anim_Step and Anim_End.
    if ((dwFlags & Anim_Loop) || fTime < fLength || !(dwFlags & Anim_LeaveAtEnd))
        return Res_Ok;
    Notify(Anim_End);
    return Res_Error;
}

Result CAnimation_Instance::Pause()
{
    dwFlags |= Anim_Paused;
    return Res_Ok;
}

Result CAnimation_Instance::Resume()
{
    dwFlags ^= Anim_Paused;
    return Res_Ok;
}

Result CAnimation_Instance::Stop()
{
    dwFlags |= Anim_Paused;
    fTime = 0.0f;
    return Res_Ok;
}

Result CAnimation_Instance::Rewind()
{
    fTime = 0.0f;
    return Res_Ok;
}

Result CAnimation_Instance::SetAnimationTime(float fValue)
{
    fTime = fValue;
    return Res_Ok;
}

Result CAnimation_Instance::SetSpeedMultiplier(float fValue)
{
    fSpeed = fValue;
    return Res_Ok;
}

CEngine_Animation_System::CEngine_Animation_System() : dwNextSerialNumber(0), bStepping(0), dwNumGaps(0)
{
    // The system is its own resource manager, and InitializeObject hands this pointer to each set
    // it builds.
    SetAnimationSystem(this);
}

CEngine_Animation_System::~CEngine_Animation_System()
{
    // Instances that outlive the system must not unregister from it later.
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
        if (CAnimation_Instance* lpInstance = *kInstances[i])
            lpInstance->lpAnimationSystem = nullptr;
    Destroy();
    kInstances.DeleteAll();
}

Result CEngine_Animation_System::RegisterAnimationInstance(CAnimation_Instance* lpInstance, unsigned long dwFlags)
{
    if (!lpInstance)
        return Res_Error;
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
        if (*kInstances[i] == lpInstance)
            return Res_Error;
    // A new entry goes to the end, so an instance registered from a callback is still reached by
    // the running step.
    CAnimation_Instance** lpSlot = kInstances.Add();
    if (!lpSlot)
        return Res_Error;
    *lpSlot = lpInstance;
    lpInstance->lpAnimationSystem = this;
    lpInstance->dwFlags = dwFlags;
    lpInstance->dwSerialNumber = dwNextSerialNumber++;
    return Res_Ok;
}

// During a step the place is only emptied, so that the walk neither skips
// the entry that would move in nor steps it twice.
void CEngine_Animation_System::RemoveAt(unsigned long dwIndex)
{
    (*kInstances[dwIndex])->lpAnimationSystem = nullptr;
    if (bStepping)
    {
        *kInstances[dwIndex] = nullptr;
        ++dwNumGaps;
    }
    else
        kInstances.Delete(dwIndex);
}

void CEngine_Animation_System::CloseGaps()
{
    // i stays after a deletion because the last entry moves in and may be a gap itself. [A, gap,
    // B, gap] becomes [A, gap, B] and then [A, B], with both deletions at place 1.
    for (unsigned long i = 0; dwNumGaps && i < kInstances.GetNumItems();)
    {
        if (*kInstances[i])
        {
            ++i;
            continue;
        }
        kInstances.Delete(i);
        --dwNumGaps;
    }
    dwNumGaps = 0;
}

Result CEngine_Animation_System::UnregisterAnimationInstance(CAnimation_Instance* lpInstance)
{
    // A null must be refused here: gaps hold null, so it would match one and RemoveAt would read
    // through it.
    if (!lpInstance)
        return Res_Error;
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
        if (*kInstances[i] == lpInstance)
        {
            RemoveAt(i);
            return Res_Ok;
        }
    return Res_Error;
}

CAnimation_Instance* CEngine_Animation_System::GetRegisteredAnimationInstance(unsigned long dwIndex) const
{
    CAnimation_Instance* const* lpSlot = kInstances.Get(dwIndex);
    return lpSlot ? *lpSlot : nullptr;
}

unsigned long CEngine_Animation_System::GetNumRegisteredAnimationInstances() const
{
    return kInstances.GetNumItems();
}

Result CEngine_Animation_System::MoveTime(float dt)
{
    // A nested step (from a callback) would see the gaps of this one.
    if (bStepping)
        return Res_Ok;
    bStepping = 1;
    for (unsigned long i = 0; i < kInstances.GetNumItems();)
    {
        CAnimation_Instance* lpInstance = *kInstances[i];
        if (!lpInstance)
        {
            ++i;
            continue;
        }
        Result r = lpInstance->MoveTime(dt);
        // The callback may have removed it already.
        if (r == Res_Ok || *kInstances[i] != lpInstance)
        {
            ++i;
            continue;
        }
        // RemoveAt would leave a gap; here the walk itself stands on the place, so deleting at
        // once and keeping i steps the entry that moves in. When A of [A, B, C] finishes, C moves
        // to place 0 and is stepped next.
        lpInstance->lpAnimationSystem = nullptr;
        kInstances.Delete(i);
    }
    bStepping = 0;
    CloseGaps();
    return Res_Ok;
}

Result CEngine_Animation_System::Destroy()
{
    // The streamer stops first so that it loads no sets while they are reported and removed, and
    // the report comes before RemoveAllObjects, while there are still sets to list.
    if (CSys_Streamer* lpStreamer = GetStreamer())
        lpStreamer->Destroy();
    FileReport(Log_Header2, L"Unreleased Animation Resources");
    FileReport(Log_Header3, L"Unreleased Animations:");
    WriteReferencedResource();
    RemoveAllObjects();
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
        if (CAnimation_Instance* lpInstance = *kInstances[i])
            lpInstance->lpAnimationSystem = nullptr;
    kInstances.Reset();
    dwNumGaps = 0;
    return Res_Ok;
}
