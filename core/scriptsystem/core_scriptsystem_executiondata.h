// The record a registered script function receives. The system owns one and
// fills it anew before every call; it is not valid after the call returns.
//
// A function reads its parameters (object indices into lpScriptData, in
// declaration order: inputs, then outputs; 0xFFFFFFFF for none), does its
// work and returns the number of the flow output to continue with, or
// 0xFFFFFFFF to end the context. A sleep it wants is set with Sleep after any
// nested event start.
#pragma once

#include "core_api.h"

class CEngine_ScriptData;

class CORE_API CEngine_ScriptExecutionData
{
public:
    CEngine_ScriptExecutionData() {}
    ~CEngine_ScriptExecutionData() {}

    Result Sleep(float fSeconds)
    {
        fSleepTime = fSeconds;
        return Res_Ok;
    }
    // Parks the running context until the game continues it; Res_Error
    // when there is no script data or it has no system.
    Result Interrupt();
    unsigned long GetNumParams() const { return dwNumParams; }
    void* GetUserData() const { return lpUserData; }

    CEngine_ScriptData* lpScriptData;
    unsigned long* lpParams;
    unsigned long dwNumParams;
    void* lpUserData;
    float fSleepTime;
    void* lpContext;
};
