// The animation system: the resource manager of animation sets and the list
// of playing instances that it advances once per animation step.
//
// Everything here runs on the main thread, except set loads through the
// manager's streamer (guarded by the manager's lock). The instance list has
// no lock. An instance's update callback may unregister instances (itself
// included) while the system steps the list: their places are emptied and
// closed when the step ends, so no instance is stepped twice or skipped.
#pragma once

#include "core_animation_object.h"
#include "core_animation_set.h"
#include "core_api.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

// Animation sets by path: each set gets the manager's animation system, then
// builds itself from the file. A file that reads but holds no usable data
// still gives a (possibly empty) set.
template <class T> class TAnimationResourceManager : public TResourceManager<T>, public CEngine_Animation_System_Object
{
public:
    Result InitializeObject(T* lpObject, CFile_Parser* lpParser, unsigned long dwFlags) override
    {
        lpObject->SetAnimationSystem(GetAnimationSystem());
        lpObject->CreateFromParser(lpParser, dwFlags);
        return Res_Ok;
    }
};

typedef TAnimationResourceManager<CEngine_AnimationSet> CEngine_AnimationManager;
typedef TResourceManager<CEngine_AnimationSet>::THandleR CEngine_AnimationSetRef;

class CAnimation_Instance;
// Called with the instance, the callback data, the event (Anim_Step or
// Anim_End) and null; the result is ignored.
typedef Result (*PFN_AnimationUpdate)(CAnimation_Instance* lpInstance, void* lpData, unsigned long dwEvent,
                                      void* lpReserved);

enum
{
    Anim_Loop = 0x1,
    Anim_Paused = 0x2,
    Anim_LeaveAtEnd = 0x4,
    Anim_Step = 0,
    Anim_End = 1,
};

// A playing set: a time that runs against the set's length. Registration
// gives it its system, flags and serial number; it leaves the system's list
// when it is unregistered, when it finishes with Anim_LeaveAtEnd, or when it
// is destroyed while registered.
class CORE_API CAnimation_Instance
{
public:
    CAnimation_Instance();
    // Copies every field and takes its own reference on the set; the copy is
    // not in any list until it is registered itself.
    CAnimation_Instance(const CAnimation_Instance& kOther);
    CAnimation_Instance& operator=(const CAnimation_Instance& kOther);
    ~CAnimation_Instance();

    Result SetAnimation(CEngine_AnimationSetRef kSet);
    CEngine_AnimationSetRef& GetAnimation() { return kAnimation; }
    Result SetUpdateCallback(PFN_AnimationUpdate lpFunction, void* lpData);
    Result SetUserData(void* lpData);
    void* GetUserData() const { return lpUserData; }

    // One step of dt seconds (scaled by the speed unless paused). Without a
    // loaded set nothing changes. Looping: past the length, event 1 and time
    // 0. Otherwise past the length, event 1 and time = length. Then event 0.
    // A non-looping instance with Anim_LeaveAtEnd at its end reports event 1
    // once more and gives 0 (leave the system); every other case gives 1.
    Result MoveTime(float dt);
    Result Pause();
    // Flips the paused flag: a running instance pauses.
    Result Resume();
    // Paused, time 0.
    Result Stop();
    Result Rewind();
    int IsPaused() const { return (dwFlags & Anim_Paused) ? 1 : 0; }

    float GetAnimationTime() const { return fTime; }
    Result SetAnimationTime(float fValue);
    float GetSpeedMultiplier() const { return fSpeed; }
    Result SetSpeedMultiplier(float fValue);
    unsigned long GetFlags() const { return dwFlags; }
    unsigned long GetSerialNumber() const { return dwSerialNumber; }
    // The system whose list holds the instance, or null.
    CEngine_Animation_System* GetSystem() const { return lpAnimationSystem; }

private:
    friend class CEngine_Animation_System;
    void Notify(unsigned long dwEvent);

    CEngine_Animation_System* lpAnimationSystem;
    unsigned long dwFlags;
    unsigned long dwSerialNumber;
    CEngine_AnimationSetRef kAnimation;
    float fTime;
    float fSpeed;
    PFN_AnimationUpdate lpUpdate;
    void* lpUpdateData;
    void* lpUserData;
};

class CORE_API CEngine_Animation_System : public CEngine_AnimationManager
{
public:
    CEngine_Animation_System();
    ~CEngine_Animation_System();
    CEngine_Animation_System(const CEngine_Animation_System&) = delete;
    CEngine_Animation_System& operator=(const CEngine_Animation_System&) = delete;

    Result Create() { return Res_Ok; }
    // The system itself: owners create sets with its CreateResource.
    CEngine_AnimationManager* GetAnimationManager() { return this; }

    // 0 for null or an instance already in the list. Otherwise appends it and
    // replaces all its flags (the paused flag too) and its serial number.
    Result RegisterAnimationInstance(CAnimation_Instance* lpInstance, unsigned long dwFlags);
    // The last entry takes its place; 0 when it is not in the list.
    Result UnregisterAnimationInstance(CAnimation_Instance* lpInstance);
    // Null past the count, and for a place emptied during the current step.
    CAnimation_Instance* GetRegisteredAnimationInstance(unsigned long dwIndex) const;
    unsigned long GetNumRegisteredAnimationInstances() const;
    // Steps every instance; one that finishes is removed (the last entry
    // moves into its place and is stepped in the same pass); 1.
    Result MoveTime(float dt);
    // Stops the streamer, logs the sets still referenced and deletes every
    // loaded set; the instances still registered leave the list. 1.
    Result Destroy();

private:
    void RemoveAt(unsigned long dwIndex);
    void CloseGaps();

    unsigned long dwNextSerialNumber;
    TArray<CAnimation_Instance*> kInstances;
    // Set while MoveTime walks the list: removals then empty their place.
    int bStepping;
    unsigned long dwNumGaps;
};
