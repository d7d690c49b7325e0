// An ambient sound set of the in-game scene ("day", "night", "dungeon"):
// its MoveTime plays one of its sounds at random intervals. Until the set
// is built it loads no sounds and plays nothing; it keeps its name and
// counts its steps, which is what the scene's choice of set can be read by.
#pragma once

#include "core_api.h"

#include <string>

class CAudio_Ambient
{
public:
    // Takes the set's name. Res_Ok (no sounds are found yet).
    Result Load(const wchar_t* lpName)
    {
        kName = lpName ? lpName : L"";
        return Res_Ok;
    }
    // Advances the set by fStep seconds. Res_Ok.
    Result MoveTime(float fStep)
    {
        ++dwSteps;
        fTime += fStep;
        return Res_Ok;
    }
    // Empties the sound list. Res_Ok.
    Result ClearSounds() { return Res_Ok; }

    const std::wstring& GetName() const { return kName; }
    unsigned long GetNumSteps() const { return dwSteps; }
    float GetTime() const { return fTime; }

private:
    std::wstring kName;
    unsigned long dwSteps = 0;
    float fTime = 0.0f;
};
