// The mix-in that gives an object the audio system it plays through.
#pragma once

#include "core_api.h"

class CAudio_System;

class CORE_API CAudio_System_Object
{
public:
    CAudio_System_Object() : lpAudioSystem(nullptr) {}
    virtual ~CAudio_System_Object() {}

    CAudio_System* GetAudioSystem() const { return lpAudioSystem; }
    Result SetAudioSystem(CAudio_System* lpSystem)
    {
        lpAudioSystem = lpSystem;
        return Res_Ok;
    }

protected:
    CAudio_System* lpAudioSystem;
};
