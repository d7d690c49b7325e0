// The mix-in of everything that belongs to one script system: compiled
// scripts, scripted objects and the script manager.
#pragma once

#include "core_api.h"

class CEngine_ScriptSystem;

class CORE_API CEngine_Script_System_Object
{
public:
    CEngine_Script_System_Object() : lpScriptSystem(nullptr) {}
    virtual ~CEngine_Script_System_Object() {}

    virtual Result SetScriptSystem(CEngine_ScriptSystem* lpSystem)
    {
        lpScriptSystem = lpSystem;
        return Res_Ok;
    }
    virtual CEngine_ScriptSystem* GetScriptSystem() { return lpScriptSystem; }

protected:
    CEngine_ScriptSystem* lpScriptSystem;
};
