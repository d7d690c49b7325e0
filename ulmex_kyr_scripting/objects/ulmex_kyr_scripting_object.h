// The common base of the game's script objects, the constructor callback
// that the script runtime calls for every object type, and the input reader
// of node functions.
//
// An object class derives first from CEngine_ScriptObjectType, then from
// CKyrScriptObject, and has a static dwTypeID (one per class, set when the
// type is registered). The runtime's object slot (a void*) holds the object
// as its CEngine_ScriptObjectType* base: whatever reads a slot converts it to
// that base first and down to the class from there, never straight to the
// class, whose second base sits at another address.
#pragma once

#include "ulmex_kyr_scripting_api.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_scriptsystem_executiondata.h"
#include "core_scriptsystem_scriptdata.h"
#include "core_scriptsystem_system.h"

#include <new>

// Second base of every script object: build from the initial text, and the
// object's lines in a saved script section. The base does nothing.
class ULMEX_KYR_SCRIPTING_API CKyrScriptObject
{
public:
    // 0 for classes whose Write does nothing: operation 3 skips them.
    static constexpr int bWritesToLog = 1;

    // lpInit->lpText may be null (read as empty); lpInit->lpData is the
    // host's SScriptInitData or null.
    virtual Result Init(CEngine_ScriptSystem::SObjectInit*) { return Res_Ok; }
    // Reads the object's own lines and stops after the "}" that closes them.
    virtual Result Load(CFile_Parser&) { return Res_Ok; }
    virtual Result Save(CFile_Saver&) { return Res_Ok; }

protected:
    ~CKyrScriptObject() {}
};

// The initial text of a creation (empty when the runtime gives none) and
// the host's record it carries (null without one).
inline const wchar_t* ScriptInitText(const CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return lpInit && lpInit->lpText ? lpInit->lpText : L"";
}
inline struct SScriptInitData* ScriptInitRecord(const CEngine_ScriptSystem::SObjectInit* lpInit)
{
    return lpInit ? static_cast<struct SScriptInitData*>(lpInit->lpData) : nullptr;
}

// A new script object is announced to the allocation tracker (when there is
// one) under the library's source name with its size, and counted in the
// process's allocation count; both are withdrawn before it is freed.
ULMEX_KYR_SCRIPTING_API void ScriptObject_CountCreated(const void* lpObject, unsigned long dwSize);
ULMEX_KYR_SCRIPTING_API void ScriptObject_CountDestroyed(const void* lpObject);

// The object held by a runtime slot, converted through its first base.
template <class T> T* ScriptObjectFromSlot(void* lpSlotObject)
{
    return static_cast<T*>(static_cast<CEngine_ScriptObjectType*>(lpSlotObject));
}

// The constructor callback of class T (PFN_ScriptObjectCallback):
// 0 registered (parameter = the type id, kept in T::dwTypeID); 1 create
// (data: SObjectInit; Res_Error without it); 2 destroy (data: the object);
// 3 write to the log (data: the object; skipped for classes that write
// nothing); 4 load and 5 save (data: SObjectInit with the parser or saver
// and the slot; Res_Error without record, parser or saver, or object). Every
// other operation, and 2 and 3 with no object, give Res_Ok.
template <class T> Result ObjectConstructor(unsigned long dwOperation, unsigned long dwParam, void* lpData)
{
    CEngine_ScriptSystem::SObjectInit* lpInit = static_cast<CEngine_ScriptSystem::SObjectInit*>(lpData);
    switch (dwOperation)
    {
    case 0:
        T::dwTypeID = dwParam;
        return Res_Ok;
    case 1:
    {
        if (!lpInit || !lpInit->lpObject)
            return Res_Error;
        T* lpObject = new (std::nothrow) T;
        if (!lpObject)
            return Res_Error;
        ScriptObject_CountCreated(static_cast<CEngine_ScriptObjectType*>(lpObject), sizeof(T));
        *lpInit->lpObject = static_cast<CEngine_ScriptObjectType*>(lpObject);
        lpObject->Init(lpInit);
        return Res_Ok;
    }
    case 2:
        if (lpData)
        {
            ScriptObject_CountDestroyed(lpData);
            delete ScriptObjectFromSlot<T>(lpData);
        }
        return Res_Ok;
    case 3:
        if (lpData && T::bWritesToLog)
            ScriptObjectFromSlot<T>(lpData)->Write();
        return Res_Ok;
    case 4:
    case 5:
        if (!lpInit || !lpInit->lpData || !lpInit->lpObject || !*lpInit->lpObject)
            return Res_Error;
        if (dwOperation == 4)
            ScriptObjectFromSlot<T>(*lpInit->lpObject)->Load(*static_cast<CFile_Parser*>(lpInit->lpData));
        else
            ScriptObjectFromSlot<T>(*lpInit->lpObject)->Save(*static_cast<CFile_Saver*>(lpInit->lpData));
        return Res_Ok;
    default:
        return Res_Ok;
    }
}

// The object of type T behind parameter dwParam of a node call: null when
// the parameter is past the call's list or unconnected (0xFFFFFFFF), when
// the script data has no object there, or when the object is of another type.
template <class T> T* GetScriptObject(CEngine_ScriptExecutionData& kData, unsigned long dwParam)
{
    if (dwParam >= kData.GetNumParams() || !kData.lpParams || !kData.lpScriptData)
        return nullptr;
    unsigned long dwIndex = kData.lpParams[dwParam];
    if (dwIndex == 0xFFFFFFFFUL)
        return nullptr;
    void* lpSlot = kData.lpScriptData->GetObjectW(dwIndex, nullptr);
    if (!lpSlot)
        return nullptr;
    CEngine_ScriptObjectType* lpObject = static_cast<CEngine_ScriptObjectType*>(lpSlot);
    return lpObject->GetTypeID() == T::dwTypeID ? static_cast<T*>(lpObject) : nullptr;
}
