/*
 * Ties a game object to one script resource and to the data made from it. CreateScript fetches the
 * script through the system's manager, and CreateScriptData then builds the data from whatever
 * script the handle holds, so they are called in that order. Teardown goes the other way, since
 * the data points at the script.
 */
#include "core_scriptsystem_scriptedobject.h"

#include "core_system_memory.h"

#include <new>

CEngine_ScriptedObject::CEngine_ScriptedObject() : lpScriptData(nullptr) {}

CEngine_ScriptedObject::CEngine_ScriptedObject(const CEngine_ScriptedObject& kOther)
    : CEngine_Script_System_Object(kOther), lpScriptData(nullptr)
{
    _CopyFrom(kOther);
}

CEngine_ScriptedObject& CEngine_ScriptedObject::operator=(const CEngine_ScriptedObject& kOther)
{
    // Without this check, self-assignment would destroy the data that is about to be copied.
    if (this == &kOther)
        return *this;
    // The old data goes while kScript still holds the script it was made from. The class name in
    // the call selects this version even if a derived class overrides it.
    CEngine_ScriptedObject::DestroyScriptData();
    lpScriptSystem = kOther.lpScriptSystem;
    _CopyFrom(kOther);
    return *this;
}

// The reference is taken anew; the data is made anew from the script and
// keeps the source's state.
void CEngine_ScriptedObject::_CopyFrom(const CEngine_ScriptedObject& kOther)
{
    kScript = kOther.kScript;
    if (!kOther.lpScriptData)
        return;
    CEngine_ScriptSystem* lpSystem = kOther.lpScriptData->GetScriptSystem();
    if (!lpSystem)
        lpSystem = lpScriptSystem;
    CEngine_ScriptedObject::CreateScriptData(lpSystem);
    // The new data starts in the default state, so the source's state is set afterwards.
    if (lpScriptData)
        lpScriptData->SetCurrentState(kOther.lpScriptData->GetCurrentState());
}

CEngine_ScriptedObject::~CEngine_ScriptedObject()
{
    CEngine_ScriptedObject::DestroyScriptData();
    CEngine_ScriptedObject::DestroyScript();
    kScript.Destroy();
}

Result CEngine_ScriptedObject::DestroyScriptData()
{
    if (!lpScriptData)
        return Res_Ok;
    // The system ends the data's contexts and has the objects destroyed by their callbacks; the
    // Reset below only drops what the data itself holds.
    if (CEngine_ScriptSystem* lpSystem = lpScriptData->GetScriptSystem())
        lpSystem->DestroyScriptData(lpScriptData);
    lpScriptData->Reset();
    delete lpScriptData;
    DecreaseMemoryCount();
    lpScriptData = nullptr;
    return Res_Ok;
}

Result CEngine_ScriptedObject::CreateScriptData(CEngine_ScriptSystem* lpSystem)
{
    DestroyScriptData();
    CEngine_Script* lpScript = kScript;
    if (!lpScript)
        return Res_Ok;
    if (!lpSystem)
        return Res_Error;
    lpScriptData = new (std::nothrow) CEngine_ScriptData;
    if (!lpScriptData)
        return Res_Error;
    IncreaseMemoryCount();
    // Res_Ok from this method means that the data exists; whether it was filled completely shows
    // in its IsValid.
    lpSystem->CreateScriptDataFromScript(*lpScriptData, *lpScript);
    return Res_Ok;
}

Result CEngine_ScriptedObject::DestroyScript()
{
    kScript.Destroy();
    return Res_Ok;
}

// Only the handle is replaced. Data made from the former script stays until CreateScriptData or
// DestroyScriptData is called.
Result CEngine_ScriptedObject::CreateScript(CEngine_ScriptSystem* lpSystem, const wchar_t* lpPath)
{
    DestroyScript();
    if (!lpSystem)
        return Res_Error;
    SetScriptSystem(lpSystem);
    lpSystem->GetScriptManager()->CreateResource(kScript, lpPath, 0, 3);
    return Res_Ok;
}

CEngine_ScriptData* CEngine_ScriptedObject::GetScriptData() { return lpScriptData; }

CEngine_ScriptedObject::ScriptHandle CEngine_ScriptedObject::GetScript() { return kScript; }
