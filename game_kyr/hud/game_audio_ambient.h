// CAudio_Ambient: an ambient sound set of the in-game scene. A set is a
// named list of short sounds ("day": 35 bird calls, "night": 6 wolf howls
// and 14 night birds, "dungeon": 25 sounds a ... z without w) of which one,
// chosen with rand(), plays once at a random low volume every 20 to 30
// seconds of the set being advanced.
//
// BuildSet compares the name exactly (case matters); any other name builds
// an empty set. Each path is created with CAudio_System::CreateSound (flag
// 0x100: effect and volume control); a sound that fails to load stays in
// the list and playing it does nothing (the audio system logs the failure).
//
// MoveTime (s): the timer drops by s; once below 0 it is set to
// 20 + 10 * Math_GetRand() and, with sounds, the sound rand() % count plays
// at Math_GetRand() * 0.75 * 0.35 (0 ... 0.2625). The timer starts at 0, so
// the first positive step plays at once; a step of 0 never plays.
//
// The set owns its sounds. Main thread only.
#pragma once

#include "core_audio_object.h"
#include "core_audio_sound.h"
#include "core_templates.h"

class CAudio_System;

class CAudio_Ambient : public CAudio_System_Object
{
public:
    enum : unsigned long
    {
        CreateFlags = 0x100,
        NumDaySounds = 35,
        NumNightSounds = 20,
        NumDungeonSounds = 25,
    };

    CAudio_Ambient();
    ~CAudio_Ambient() override;
    CAudio_Ambient(const CAudio_Ambient&) = delete;
    CAudio_Ambient& operator=(const CAudio_Ambient&) = delete;

    // Binds the set to lpAudio and adds the sounds of the named set. 1.
    Result BuildSet(CAudio_System* lpAudio, const wchar_t* lpName);
    // Advances the timer by fStep seconds and plays a sound when it runs out. 1.
    Result MoveTime(float fStep);
    // Deletes every sound of the set. 1.
    Result DeleteAll();

    unsigned long GetNumSounds() const { return lpSounds.GetNumItems(); }
    CAudio_Sound* GetSound(unsigned long dwIndex) const { return lpSounds.Get(dwIndex); }
    float GetNextSoundTimer() const { return fNextSoundTimer; }

    // The set's paths in order (a null name or an unknown one: none); the
    // path is written into szPath (at least PathLength characters).
    enum : unsigned long
    {
        PathLength = 160
    };
    static unsigned long GetNumPaths(const wchar_t* lpName);
    static int GetPath(const wchar_t* lpName, unsigned long dwIndex, wchar_t* szPath);

private:
    TPArray<CAudio_Sound> lpSounds;
    float fNextSoundTimer;
};
