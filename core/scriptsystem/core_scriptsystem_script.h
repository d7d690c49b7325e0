// A compiled script: the flat op-code list, the event table (which code a
// handler of an event in a state starts at), the data template (the objects
// every user of the script gets a private copy of) and the state names.
//
// Numbers: an event's, object type's or function's number is its position
// in the script system's registry; a state's number is its position in the
// script's state list, 0xFFFFFFFF is the default state.
#pragma once

#include "core_api.h"
#include "core_scriptsystem_object.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CEngine_ScriptExecutionData;
class CFile_Parser;

enum EOpCode
{
    EOpCode_ExecuteFunction = 0, // argument: function number
    EOpCode_PushVar = 1,         // argument: object index of the script data, 0xFFFFFFFF for none
    EOpCode_Jmp = 2,             // argument: code position
    EOpCode_Exit = 3,            // argument: 0
};

class CORE_API CEngine_Script : public CEngine_Script_System_Object
{
public:
    enum : unsigned long { DefaultState = 0xFFFFFFFFUL };

    struct SCode
    {
        unsigned long dwOpCode;
        unsigned long dwArgument;
    };
    struct SEvent
    {
        unsigned long dwEvent;
        unsigned long dwState;
        unsigned long dwPosition;
    };

    class CORE_API CScriptDataTemplate
    {
    public:
        struct SObject
        {
            SObject() : dwType(0xFFFFFFFFUL) {}
            unsigned long dwType;
            CSys_String kText;
        };

        Result AddObject(unsigned long dwType, const wchar_t* lpText);
        Result Destroy();
        unsigned long GetNumItems() const { return kObjects.GetNumItems(); }
        SObject* Get(unsigned long dwIndex) const { return kObjects.Get(dwIndex); }

    private:
        TPArray<SObject, 2> kObjects;
    };

    CEngine_Script();
    ~CEngine_Script() override;
    CEngine_Script(const CEngine_Script&) = delete;
    CEngine_Script& operator=(const CEngine_Script&) = delete;

    // Empties code, events, template and states.
    Result Destroy();
    // Code, event table and data template as level 6 / 7 log lines.
    Result WriteInfo();

    TArray<SCode> kCode;
    TArray<SEvent> kEvents;
    CScriptDataTemplate kDataTemplate;
    TPArray<CSys_String> kStates;

    // The file the script was built from (empty for scripts built in
    // memory); log lines about a running script name it.
    const wchar_t* GetName() const { return kName.Get(); }
    Result SetName(const wchar_t* lpName);

    // The resource manager's device operations; a script holds nothing to
    // give back.
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

private:
    friend class CEngine_ScriptSystem;
    Result AddCode(unsigned long dwOpCode, unsigned long dwArgument);

    // The code decoded for the interpreter, one step per code: the step of
    // a call of a registered function holds the function and its counts,
    // so the call needs no look-up in the registry; the step of a push
    // holds the length of the run of pushes it starts (wNumParams) and,
    // when that run is exactly the parameters of the decoded call after
    // it, that call's function, number and flow outputs as well. Made
    // when the script is compiled, for the registry as it is then (the
    // decode version); a call whose number no longer matches its step, or
    // another registry or code count, makes the system decode it again.
    // Calls without a decoded function go through the registry. The op
    // codes above stay what is stored and what runs.
    struct SStep
    {
        int (*lpFunction)(CEngine_ScriptExecutionData&);
        unsigned long dwArgument;
        unsigned short wNumParams;
        unsigned short wNumFlowOutputs;
    };
    TArray<SStep> kSteps;
    unsigned long long qwDecodedFor = 0;

    CSys_String kName;
};

// Scripts shared by path. Loading compiles the file's graph with the owning
// system; a script that fails to compile keeps the code built so far.
template <class T> class TScriptResourceManager : public TResourceManager<T>, public CEngine_Script_System_Object
{
public:
    // Res_Error without a system or when the text is no graph; otherwise the
    // result of the system's CompileFunction.
    Result InitializeObject(T* lpObject, CFile_Parser* lpParser, unsigned long dwFlags) override;
};
