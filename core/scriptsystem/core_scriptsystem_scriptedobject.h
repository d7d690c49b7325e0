// CEngine_ScriptedObject: the base of game objects that carry a script. It
// holds a reference to its script resource and owns its script data.
//
// A copy takes its own reference to the script and makes its own script
// data (in the source's state), so no two objects share one data.
#pragma once

#include "core_api.h"
#include "core_scriptsystem_system.h"

class CORE_API CEngine_ScriptedObject : public CEngine_Script_System_Object
{
public:
    typedef TScriptResourceManager<CEngine_Script>::THandleR ScriptHandle;

    CEngine_ScriptedObject();
    CEngine_ScriptedObject(const CEngine_ScriptedObject& kOther);
    CEngine_ScriptedObject& operator=(const CEngine_ScriptedObject& kOther);
    ~CEngine_ScriptedObject() override;

    // Destroys the data's objects (through its system) and deletes it.
    virtual Result DestroyScriptData();
    // New data from the loaded script; no data (Res_Ok) when the script did
    // not load; Res_Error without a system.
    virtual Result CreateScriptData(CEngine_ScriptSystem* lpSystem);
    virtual Result DestroyScript();
    // Releases the old script, then asks the system's manager for the path
    // (loaded at once). Res_Ok also when the file did not load; Res_Error
    // without a system.
    virtual Result CreateScript(CEngine_ScriptSystem* lpSystem, const wchar_t* lpPath);
    virtual CEngine_ScriptData* GetScriptData();
    // A copy of the handle with its own reference.
    virtual ScriptHandle GetScript();

protected:
    void _CopyFrom(const CEngine_ScriptedObject& kOther);

    CEngine_ScriptData* lpScriptData;
    ScriptHandle kScript;
};
