// What one user of a script owns: one live object per entry of the
// script's data template, created by the callbacks of the registered object
// types, and the current state that selects the event handlers.
//
// Object indices are positions in the object list: op codes push them and
// functions receive them. Look-ups past the list give 0xFFFFFFFF or null.
#pragma once

#include "core_api.h"
#include "core_templates.h"

class CEngine_Script;
class CEngine_ScriptSystem;

// Base of the objects that object-type callbacks create; a function checks
// what it got from GetObjectW by comparing GetTypeID with its type's index.
class CORE_API CEngine_ScriptObjectType
{
public:
    CEngine_ScriptObjectType() {}
    CEngine_ScriptObjectType(const CEngine_ScriptObjectType&) {}
    // Objects copy their values; the base holds nothing to copy.
    CEngine_ScriptObjectType& operator=(const CEngine_ScriptObjectType&) { return *this; }
    virtual Result SetTypeID(unsigned long dwType) = 0;
    virtual unsigned long GetTypeID() = 0;

protected:
    ~CEngine_ScriptObjectType() {}
};

class CORE_API CEngine_ScriptData
{
public:
    struct CScriptObject
    {
        unsigned long dwType;
        void* lpObject;
    };

    CEngine_ScriptData();
    // Empties the list without destroying the objects (the system's
    // DestroyScriptData does that).
    ~CEngine_ScriptData();
    CEngine_ScriptData(const CEngine_ScriptData&) = delete;
    CEngine_ScriptData& operator=(const CEngine_ScriptData&) = delete;

    int IsValid() const { return bValid; }
    // Clears the flag only; the system's count of valid data stays.
    Result Invalidate()
    {
        bValid = 0;
        return Res_Ok;
    }

    unsigned long GetCurrentState() const { return dwCurrentState; }
    Result SetCurrentState(unsigned long dwState)
    {
        dwCurrentState = dwState;
        return Res_Ok;
    }

    unsigned long GetNumObjects() const { return kObjects.GetNumItems(); }
    unsigned long GetObjectType(unsigned long dwIndex) const
    {
        return dwIndex < kObjects.GetNumItems() ? kObjects[dwIndex]->dwType : 0xFFFFFFFFUL;
    }
    // The entry's object, null past the list; lpType (when not null) gets
    // the entry's type index.
    void* GetObjectW(unsigned long dwIndex, unsigned long* lpType) const
    {
        if (dwIndex >= kObjects.GetNumItems())
            return nullptr;
        if (lpType)
            *lpType = kObjects[dwIndex]->dwType;
        return kObjects[dwIndex]->lpObject;
    }

    CEngine_ScriptSystem* GetScriptSystem() const { return lpScriptSystem; }
    CEngine_Script* GetScript() const { return lpScript; }

    // Back to the constructed state (the objects are not destroyed).
    Result Reset();

private:
    friend class CEngine_ScriptSystem;

    int bValid;
    CEngine_ScriptSystem* lpScriptSystem;
    CEngine_Script* lpScript;
    TArray<CScriptObject> kObjects;
    unsigned long dwCurrentState;
};
