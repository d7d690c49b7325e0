// Script data: the objects of one user of a script, made and destroyed
// through the callbacks of their registered object types.
#include "core_scriptsystem_system.h"

#include "core_system_log.h"

// An entry is added even when the type number is unknown or has no callback; its object then stays
// null. This keeps indices in step with the template: if the second of three types is unknown, the
// third object still has index 2.
Result CEngine_ScriptSystem::AddObject(CEngine_ScriptData* lpData, unsigned long dwType, const wchar_t* lpText)
{
    if (!lpData)
        return Res_Error;
    lpData->lpScriptSystem = this;
    CEngine_ScriptData::CScriptObject* lpEntry = lpData->kObjects.Add();
    if (!lpEntry)
        return Res_Ok;
    lpEntry->dwType = dwType;
    lpEntry->lpObject = nullptr;
    if (dwType >= kObjectTypes.GetNumItems() || !kObjectTypes[dwType]->lpCallback)
        return Res_Ok;
    // The callback gets the address of the entry's pointer and stores the object it creates there.
    // kInit lives on the stack, so the callback must not keep its address.
    SObjectInit kInit = {this, lpText, &lpEntry->lpObject, lpUserData};
    kObjectTypes[dwType]->lpCallback(1, 0, &kInit);
    return Res_Ok;
}

Result CEngine_ScriptSystem::AddObject(CEngine_ScriptData* lpData, const wchar_t* lpTypeName, const wchar_t* lpText)
{
    unsigned long dwType = GetRegisteredTypeIndex(lpTypeName);
    // An unknown name is an error and adds no entry, unlike an unknown number in the overload
    // above.
    if (!lpData || dwType == None)
        return Res_Error;
    return AddObject(lpData, dwType, lpText);
}

Result CEngine_ScriptSystem::CreateScriptDataFromScript(CEngine_ScriptData& kData, CEngine_Script& kScript)
{
    // Old objects go first, so the new ones start at index 0 again. The current state is not
    // touched and carries over to the new objects.
    DestroyScriptData(&kData);
    kData.lpScriptSystem = this;
    for (unsigned long i = 0; i < kScript.kDataTemplate.GetNumItems(); ++i)
    {
        CEngine_Script::CScriptDataTemplate::SObject* lpObject = kScript.kDataTemplate.Get(i);
        if (AddObject(&kData, lpObject->dwType, lpObject->kText.Get()) != Res_Ok)
            return Res_Error;
    }
    kData.lpScript = &kScript;
    // DestroyScriptData cleared the flag, so it can be set here only if a callback run by
    // AddObject made this same data valid meanwhile. Going on would count the data twice.
    if (kData.bValid)
        return Res_Error;
    kData.bValid = 1;
    ++dwNumValidScriptData;
    return Res_Ok;
}

Result CEngine_ScriptSystem::DestroyScriptData(CEngine_ScriptData* lpData)
{
    if (!lpData)
        return Res_Error;
    // Its contexts stop now and leave the list at the next walk's end.
    _FinishContexts(lpData);
    for (unsigned long i = 0; i < lpData->kObjects.GetNumItems(); ++i)
    {
        CEngine_ScriptData::CScriptObject* lpEntry = lpData->kObjects[i];
        // Message 2 gets the object itself, not a SObjectInit. It may be null when creation stored
        // nothing, so a type's callback has to expect that.
        if (lpEntry->dwType < kObjectTypes.GetNumItems() && kObjectTypes[lpEntry->dwType]->lpCallback)
            kObjectTypes[lpEntry->dwType]->lpCallback(2, 0, lpEntry->lpObject);
    }
    lpData->kObjects.Reset();
    // The count drops only for data that was counted, so a second call leaves it alone.
    if (lpData->bValid)
    {
        lpData->bValid = 0;
        --dwNumValidScriptData;
    }
    return Res_Ok;
}

// Numbers 0 to 3 are used by the system's own callback calls (registered, create, destroy, write
// info). Messages 2 and 3 pass the bare object there, while this method passes a SObjectInit, so
// other messages need other numbers.
Result CEngine_ScriptSystem::SendMessageToObjects(CEngine_ScriptData* lpData, unsigned long dwMessage,
                                                  unsigned long dwParam, void* lpPointer)
{
    if (!lpData)
    {
        if (Log)
            Log->Write(Log_Error, L"CEngine_ScriptSystem:: script data invalid when sending object messages");
        return Res_Error;
    }
    for (unsigned long i = 0; i < lpData->kObjects.GetNumItems(); ++i)
    {
        CEngine_ScriptData::CScriptObject* lpEntry = lpData->kObjects[i];
        if (lpEntry->dwType >= kObjectTypes.GetNumItems() || !kObjectTypes[lpEntry->dwType]->lpCallback)
            continue;
        // lpPointer takes the place that holds the system's user data at creation. The address of
        // the object pointer lets a callback replace the object.
        SObjectInit kInit = {this, nullptr, &lpEntry->lpObject, lpPointer};
        kObjectTypes[lpEntry->dwType]->lpCallback(dwMessage, dwParam, &kInit);
    }
    return Res_Ok;
}

Result CEngine_ScriptSystem::WriteScriptDataInfo(CEngine_ScriptData* lpData)
{
    if (!lpData)
        return Res_Error;
    for (unsigned long i = 0; i < lpData->kObjects.GetNumItems(); ++i)
    {
        CEngine_ScriptData::CScriptObject* lpEntry = lpData->kObjects[i];
        if (lpEntry->dwType < kObjectTypes.GetNumItems() && kObjectTypes[lpEntry->dwType]->lpCallback)
            kObjectTypes[lpEntry->dwType]->lpCallback(3, 0, lpEntry->lpObject);
    }
    return Res_Ok;
}
