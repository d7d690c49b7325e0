/*
 * Keeps the registries of events, object types and functions that scripts refer to by number, and
 * sets up and takes down the system around them. A declaration is parsed into a name and counts,
 * which then go through the same registration as direct calls. Registering appends, so an entry's
 * number never shifts; only CopyRegistriesFrom replaces whole lists. Changes to the function
 * registry also take a new decode version, so that steps decoded for the old one are not relied
 * on.
 */
#include "core_scriptsystem_system.h"

#include "core_system_log.h"
#include "core_system_text.h"

#include <cwchar>

namespace
{
// Only the name is kept as text; flow and parameter lines are just counted.
struct SDeclaration
{
    wchar_t szName[CEngine_ScriptSystem::DeclarationSize];
    unsigned long dwFlowInputs, dwFlowOutputs, dwInputs, dwOutputs;
};

// The value of a declaration line: what follows its first blank or tab once
// the blanks and tabs after it are skipped.
const wchar_t* DeclarationValue(const wchar_t* lpLine)
{
    // For "name: Foo Bar" this stops behind the colon and the result is "Foo Bar", as later blanks
    // are kept. A line without a blank gives an empty value.
    while (*lpLine && *lpLine != L' ' && *lpLine != L'\t')
        ++lpLine;
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    return lpLine;
}

// Each line is copied into DeclarationSize characters; a longer one is cut
// and reported.
Result ParseDeclaration(const wchar_t** lpLines, SDeclaration& kOut)
{
    // The output is cleared first, so it is defined even on failure. A declaration without a name
    // line still returns Res_Ok, with an empty name.
    kOut.szName[0] = 0;
    kOut.dwFlowInputs = kOut.dwFlowOutputs = kOut.dwInputs = kOut.dwOutputs = 0;
    if (!lpLines)
        return Res_Error;
    wchar_t szLine[CEngine_ScriptSystem::DeclarationSize];
    // The list has to end with a null pointer, as no count is passed.
    for (; *lpLines; ++lpLines)
    {
        size_t dwLength = std::wcslen(*lpLines);
        // A line of exactly DeclarationSize characters is already too long, since the terminator
        // needs the last place.
        if (dwLength >= CEngine_ScriptSystem::DeclarationSize)
        {
            if (Log)
                Log->Write(Log_Warning, L"CEngine_ScriptSystem:: declaration line of %d characters cut to %d: [%.40s]",
                           static_cast<int>(dwLength), CEngine_ScriptSystem::DeclarationSize - 1, *lpLines);
            dwLength = CEngine_ScriptSystem::DeclarationSize - 1;
        }
        wmemcpy(szLine, *lpLines, dwLength);
        szLine[dwLength] = 0;
        // The copy fits because the value is the tail of szLine and both buffers have the same
        // size. If several name lines occur, the last one wins.
        if (RecognizeWord(L"name:", szLine))
            std::wcscpy(kOut.szName, DeclarationValue(szLine));
        else if (RecognizeWord(L"flowin:", szLine))
            ++kOut.dwFlowInputs;
        else if (RecognizeWord(L"flowout:", szLine))
            ++kOut.dwFlowOutputs;
        else if (RecognizeWord(L"input:", szLine))
            ++kOut.dwInputs;
        else if (RecognizeWord(L"output:", szLine))
            ++kOut.dwOutputs;
    }
    return Res_Ok;
}

template <class T> unsigned long FindByName(const TPArray<T>& kList, const wchar_t* lpName)
{
    if (!lpName)
        return CEngine_ScriptSystem::None;
    // A linear search, where a non-zero Compare means equal, the reverse of wcscmp. Its position
    // in the list is the number that callers store.
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        if (kList[i]->kName.Compare(lpName))
            return i;
    return CEngine_ScriptSystem::None;
}

template <class T> const wchar_t* NameByIndex(const TPArray<T>& kList, unsigned long dwIndex)
{
    return dwIndex < kList.GetNumItems() ? kList[dwIndex]->kName.Get() : nullptr;
}

template <class T> void WriteNames(const TPArray<T>& kList, const wchar_t* lpFormat)
{
    if (!Log)
        return;
    // lpFormat must take an int and then a wide string, in that order.
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        Log->Write(Log_Normal, lpFormat, static_cast<int>(i), kList[i]->kName.Get());
}
// Replaces the entries of `kTo` with new copies of those of `kFrom`, in order.
template <class T> Result CopyEntries(TPArray<T>& kTo, const TPArray<T>& kFrom)
{
    // The target is emptied before the source is read, so the two must not be the same list. A
    // failed Add leaves the entries copied so far.
    kTo.DeleteAll();
    for (unsigned long i = 0; i < kFrom.GetNumItems(); ++i)
    {
        T* lpEntry = kTo.Add();
        if (!lpEntry)
            return Res_Error;
        *lpEntry = *kFrom[i];
    }
    return Res_Ok;
}
} // namespace

CEngine_ScriptSystem::CExecutableContext::CExecutableContext()
    : lpScript(nullptr), lpScriptData(nullptr), fSleepTime(0.0f), bActive(0), dwPosition(None), bInterrupted(0),
      qwId(0), dwFlags(0)
{
}

CEngine_ScriptSystem::CEngine_ScriptSystem()
    : lpActiveContexts(nullptr), dwNumContexts(0), dwNumValidScriptData(0), lpUserData(nullptr), qwNextContextId(0),
      qwDecodeVersion(0), dwNumExplicitObjects(0), dwBusy(0), dwNestedRuns(0)
{
    // 0 is what a script without decoded steps carries, so the system takes a version of its own
    // at once.
    _NewDecodeVersion();
    kExecutionData.lpScriptData = nullptr;
    kExecutionData.lpParams = nullptr;
    kExecutionData.dwNumParams = 0;
    kExecutionData.lpUserData = nullptr;
    kExecutionData.fSleepTime = 0.0f;
    kExecutionData.lpContext = nullptr;
    // The manager needs its system before the first load, because loading a script compiles it
    // with that system.
    kScriptManager.SetScriptSystem(this);
}

CEngine_ScriptSystem::~CEngine_ScriptSystem()
{
    RemoveAllActiveScripts();
    // Contexts still linked (the destructor ran inside a function) go back
    // to the pool, which deletes them with its own members.
    while (ContextNode* lpNode = lpActiveContexts)
    {
        // The head moves on before the node's link is cleared; otherwise the rest of the list
        // would be lost.
        lpActiveContexts = static_cast<ContextNode*>(lpNode->lpNext);
        lpNode->lpNext = nullptr;
        kContextPool.AddObject(lpNode);
    }
    dwNumContexts = 0;
}

// The new event's number is the list length before the call: after two events, the third gets 2. A
// name already taken gives Res_Error and leaves the first entry as it is.
Result CEngine_ScriptSystem::RegisterEvent(const wchar_t* lpName)
{
    if (!lpName || FindByName(kEvents, lpName) != None)
        return Res_Error;
    CRegisteredEvent* lpEvent = kEvents.Add();
    if (!lpEvent)
        return Res_Error;
    lpEvent->kName = lpName;
    return Res_Ok;
}

Result CEngine_ScriptSystem::RegisterEventByParams(const wchar_t** lpDeclaration)
{
    SDeclaration kDeclaration;
    if (ParseDeclaration(lpDeclaration, kDeclaration) != Res_Ok)
        return Res_Error;
    return RegisterEvent(kDeclaration.szName);
}

unsigned long CEngine_ScriptSystem::GetRegisteredEventIndex(const wchar_t* lpName) { return FindByName(kEvents, lpName); }

const wchar_t* CEngine_ScriptSystem::GetRegisteredEventNameByIndex(unsigned long dwIndex)
{
    return NameByIndex(kEvents, dwIndex);
}

Result CEngine_ScriptSystem::WriteRegisteredEvents()
{
    WriteNames(kEvents, L"%d: %s");
    return Res_Ok;
}

Result CEngine_ScriptSystem::RegisterObjectType(const wchar_t* lpName, PFN_ScriptObjectCallback lpCallback)
{
    if (!lpName || FindByName(kObjectTypes, lpName) != None)
        return Res_Error;
    CRegisteredObjectType* lpType = kObjectTypes.Add();
    if (!lpType)
        return Res_Error;
    lpType->kName = lpName;
    lpType->lpCallback = lpCallback;
    // Message 0 tells the callback its type's number, 2 for the third type. Creation does not pass
    // the number again, so a callback that needs it has to keep it. A type without a callback is
    // allowed, but its entries get no object.
    if (lpCallback)
        lpCallback(0, kObjectTypes.GetNumItems() - 1, nullptr);
    return Res_Ok;
}

Result CEngine_ScriptSystem::RegisterObjectTypeByParams(PFN_ScriptObjectCallback lpCallback,
                                                        const wchar_t** lpDeclaration)
{
    SDeclaration kDeclaration;
    if (ParseDeclaration(lpDeclaration, kDeclaration) != Res_Ok)
        return Res_Error;
    return RegisterObjectType(kDeclaration.szName, lpCallback);
}

unsigned long CEngine_ScriptSystem::GetRegisteredTypeIndex(const wchar_t* lpName)
{
    return FindByName(kObjectTypes, lpName);
}

const wchar_t* CEngine_ScriptSystem::GetRegisteredTypeNameByIndex(unsigned long dwIndex)
{
    return NameByIndex(kObjectTypes, dwIndex);
}

Result CEngine_ScriptSystem::WriteRegisteredObjectTypes()
{
    WriteNames(kObjectTypes, L"%d: %s");
    return Res_Ok;
}

// The unnamed parameter, the number of flow inputs, is accepted but not stored.
Result CEngine_ScriptSystem::RegisterFunction(const wchar_t* lpName, PFN_ScriptFunction lpFunction, unsigned long,
                                              unsigned long dwFlowOutputs, unsigned long dwInputs,
                                              unsigned long dwOutputs)
{
    if (!lpName || FindByName(kFunctions, lpName) != None)
        return Res_Error;
    CRegisteredFunction* lpEntry = kFunctions.Add();
    if (!lpEntry)
        return Res_Error;
    // Steps decoded before now know nothing of this function; the new version makes the system
    // decode those scripts again.
    _NewDecodeVersion();
    lpEntry->kName = lpName;
    lpEntry->lpFunction = lpFunction;
    // Inputs and outputs share one parameter list: 2 inputs and 1 output give 3 parameters, with
    // the output at index 2.
    lpEntry->dwNumParams = dwInputs + dwOutputs;
    lpEntry->dwNumFlowOutputs = dwFlowOutputs;
    return Res_Ok;
}

Result CEngine_ScriptSystem::RegisterFunctionByParams(PFN_ScriptFunction lpFunction, const wchar_t** lpDeclaration)
{
    SDeclaration k;
    if (ParseDeclaration(lpDeclaration, k) != Res_Ok)
        return Res_Error;
    return RegisterFunction(k.szName, lpFunction, k.dwFlowInputs, k.dwFlowOutputs, k.dwInputs, k.dwOutputs);
}

unsigned long CEngine_ScriptSystem::GetRegisteredFunctionIndex(const wchar_t* lpName)
{
    return FindByName(kFunctions, lpName);
}

const wchar_t* CEngine_ScriptSystem::GetRegisteredFunctionNameByIndex(unsigned long dwIndex)
{
    return NameByIndex(kFunctions, dwIndex);
}

Result CEngine_ScriptSystem::WriteRegisteredFunctions()
{
    WriteNames(kFunctions, L"%d: %s\n");
    return Res_Ok;
}

Result CEngine_ScriptSystem::CopyRegistriesFrom(const CEngine_ScriptSystem& kOther)
{
    // Copying from itself would empty each list before reading it.
    if (&kOther == this)
        return Res_Ok;
    // Refused before anything changes, since the lists are emptied and refilled below.
    if (dwBusy > 0)
        return Res_Error;
    // Contexts run code that names functions by number, so they are removed before those numbers
    // can change meaning.
    RemoveAllActiveScripts();
    lpUserData = kOther.lpUserData;
    _NewDecodeVersion();
    // Order is kept, so numbers match those of kOther, and the type callbacks get no new message
    // 0. The first failure stops the chain: if the object types fail, the functions are still the
    // old ones.
    if (CopyEntries(kEvents, kOther.kEvents) != Res_Ok || CopyEntries(kObjectTypes, kOther.kObjectTypes) != Res_Ok ||
        CopyEntries(kFunctions, kOther.kFunctions) != Res_Ok)
        return Res_Error;
    return Res_Ok;
}

// The manager is a member of the system, so the pointer is good only as long as the system lives.
TScriptResourceManager<CEngine_Script>* CEngine_ScriptSystem::GetScriptManager() { return &kScriptManager; }
