/*
 * Appends codes and template objects to a compiled script, empties and logs it, and puts the data
 * of one user of a script into its starting state. Both lists grow only at the end, because a
 * position in them is an identity: jumps and events name a code by it, pushes name an object by
 * it. Interrupt leads from a running function through its script data to the system, handing over
 * the context kept in the execution record.
 */
#include "core_scriptsystem_system.h"

#include "core_system_log.h"

// The entry's position becomes the object index in data made from this template, so the order of
// calls matters. Null text is kept as empty text.
Result CEngine_Script::CScriptDataTemplate::AddObject(unsigned long dwType, const wchar_t* lpText)
{
    SObject* lpObject = kObjects.Add();
    if (!lpObject)
        return Res_Error;
    lpObject->dwType = dwType;
    lpObject->kText = lpText ? lpText : L"";
    return Res_Ok;
}

Result CEngine_Script::CScriptDataTemplate::Destroy() { return kObjects.DeleteAll(); }

CEngine_Script::CEngine_Script() {}

CEngine_Script::~CEngine_Script() { Destroy(); }

Result CEngine_Script::Destroy()
{
    // The steps mirror the code one for one, so they go with it, along with the version they were
    // decoded for. The name and the owning system stay.
    kCode.DeleteAll();
    kSteps.DeleteAll();
    qwDecodedFor = 0;
    kEvents.DeleteAll();
    kDataTemplate.Destroy();
    kStates.DeleteAll();
    return Res_Ok;
}

Result CEngine_Script::SetName(const wchar_t* lpName)
{
    kName = lpName ? lpName : L"";
    return Res_Ok;
}

Result CEngine_Script::AddCode(unsigned long dwOpCode, unsigned long dwArgument)
{
    SCode* lpCode = kCode.Add();
    if (!lpCode)
        return Res_Error;
    lpCode->dwOpCode = dwOpCode;
    lpCode->dwArgument = dwArgument;
    return Res_Ok;
}

Result CEngine_Script::WriteInfo()
{
    if (!Log)
        return Res_Ok;
    Log->Write(Log_Header3, L"Code");
    // Arguments are printed signed: a push of no object (0xFFFFFFFF) as the first code shows as
    // "code 0: 1 -1" on Windows.
    for (unsigned long i = 0; i < kCode.GetNumItems(); ++i)
        Log->Write(Log_Const, L"code %d: %d %d", static_cast<int>(i), static_cast<int>(kCode[i]->dwOpCode),
                   static_cast<int>(kCode[i]->dwArgument));
    Log->Write(Log_Header3, L"Event");
    for (unsigned long i = 0; i < kEvents.GetNumItems(); ++i)
        Log->Write(Log_Const, L"code %d: %d %d", static_cast<int>(i), static_cast<int>(kEvents[i]->dwEvent),
                   static_cast<int>(kEvents[i]->dwPosition));
    Log->Write(Log_Header3, L"DataTemplate");
    for (unsigned long i = 0; i < kDataTemplate.GetNumItems(); ++i)
    {
        CScriptDataTemplate::SObject* lpObject = kDataTemplate.Get(i);
        Log->Write(Log_Const, L"code %d: %d %s", static_cast<int>(i), static_cast<int>(lpObject->dwType),
                   lpObject->kText.Get());
    }
    return Res_Ok;
}

CEngine_ScriptData::CEngine_ScriptData()
    : bValid(0), lpScriptSystem(nullptr), lpScript(nullptr), dwCurrentState(CEngine_Script::DefaultState)
{
}

CEngine_ScriptData::~CEngine_ScriptData() { Reset(); }

Result CEngine_ScriptData::Reset()
{
    kObjects.DeleteAll();
    bValid = 0;
    lpScriptSystem = nullptr;
    lpScript = nullptr;
    dwCurrentState = CEngine_Script::DefaultState;
    return Res_Ok;
}

Result CEngine_ScriptExecutionData::Interrupt()
{
    if (!lpScriptData || !lpScriptData->GetScriptSystem())
        return Res_Error;
    lpScriptData->GetScriptSystem()->InterruptContext(lpContext);
    return Res_Ok;
}
