// CEngine_ScriptSystem: the registries of events, object types and
// functions that the game's node library fills at start-up, the compiler
// that turns a script graph into op codes, and the runtime that runs
// execution contexts in slices once per fixed tick.
//
// Conventions: numbers are registry positions and never change (the
// registries never shrink); 0xFFFFFFFF means "none" for every number, index
// and state. Name comparisons are exact and case-sensitive. Everything runs
// on the main thread; the compiler uses the system's node table as scratch.
//
// Contexts finished while contexts run (from inside a registered function)
// stay linked until the outermost walk over the list ends; a context
// finished during its own call never touches its data again.
#pragma once

#include "core_api.h"
#include "core_scriptsystem_executiondata.h"
#include "core_scriptsystem_object.h"
#include "core_scriptsystem_script.h"
#include "core_scriptsystem_scriptdata.h"
#include "core_system_datanode.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_graph.h"

typedef int (*PFN_ScriptFunction)(CEngine_ScriptExecutionData& kExecution);
// Messages: 0 registered (param: the type index, data null), 1 create
// (data: SObjectInit), 2 destroy and 3 write information (data: the object),
// any other from SendMessageToObjects (data: SObjectInit).
typedef Result (*PFN_ScriptObjectCallback)(unsigned long dwMessage, unsigned long dwParam, void* lpData);

class CORE_API CEngine_ScriptSystem
{
public:
    enum : unsigned long
    {
        None = 0xFFFFFFFFUL,
        Flag_LongSlice = 0x1,
        Flag_RunAtOnce = 0x2,
        SliceBudget = 10,
        LongSliceBudget = 30000,
        DeclarationSize = 2048,
        MaxNameWords = 20,
        MaxNestedRuns = 32,
    };
    enum ENodeKind : unsigned long
    {
        Node_None = 0,
        Node_Event = 1,
        Node_Object = 2,
        Node_Function = 3,
        Node_System = 4,
    };

    class CRegisteredEvent
    {
    public:
        CSys_String kName;
    };
    class CRegisteredObjectType
    {
    public:
        CRegisteredObjectType() : lpCallback(nullptr) {}
        CSys_String kName;
        PFN_ScriptObjectCallback lpCallback;
    };
    class CRegisteredFunction
    {
    public:
        CRegisteredFunction() : lpFunction(nullptr), dwNumParams(0), dwNumFlowOutputs(0) {}
        CSys_String kName;
        PFN_ScriptFunction lpFunction;
        unsigned long dwNumParams; // inputs plus outputs
        unsigned long dwNumFlowOutputs;
    };

    // One graph node while compiling.
    struct SNodeInfo
    {
        unsigned long dwLength;
        unsigned long dwStart;
        unsigned long dwKind;
        // Object: template index; function: function number; system node:
        // 0 "System_CallFunction", 1 "System_Function".
        unsigned long dwIndex;
        CRegisteredFunction* lpFunction;
    };

    // Handed to object-type callbacks; lives on the stack of the call.
    struct SObjectInit
    {
        CEngine_ScriptSystem* lpScriptSystem;
        const wchar_t* lpText; // initial value text for message 1, null otherwise
        void** lpObject;       // the object slot in the script data
        void* lpData;          // user data (message 1) or the caller's pointer
    };

    class CORE_API CExecutableContext
    {
    public:
        CExecutableContext();
        virtual ~CExecutableContext() {}
        // Called when the context goes back to the pool.
        virtual Result Remove() { return Res_Ok; }

        CEngine_Script* lpScript;
        CEngine_ScriptData* lpScriptData;
        float fSleepTime;
        int bActive;
        unsigned long dwPosition;
        int bInterrupted;
        unsigned long long qwId;
        unsigned long dwFlags;
        TArray<unsigned long> kStack;
    };
    typedef TNode<CExecutableContext> ContextNode;

    CEngine_ScriptSystem();
    ~CEngine_ScriptSystem();
    CEngine_ScriptSystem(const CEngine_ScriptSystem&) = delete;
    CEngine_ScriptSystem& operator=(const CEngine_ScriptSystem&) = delete;

    // Registries. Duplicate names are refused (Res_Error). Declarations are
    // null-terminated arrays of "keyword value" lines ("name:", "path:",
    // "flowin:", "flowout:", "input:", "output:"); lines are cut at 2047
    // characters with a log line.
    virtual Result RegisterEvent(const wchar_t* lpName);
    virtual Result RegisterEventByParams(const wchar_t** lpDeclaration);
    virtual unsigned long GetRegisteredEventIndex(const wchar_t* lpName);
    virtual const wchar_t* GetRegisteredEventNameByIndex(unsigned long dwIndex);
    virtual Result WriteRegisteredEvents();
    // Calls the callback with message 0 and the new index before returning.
    virtual Result RegisterObjectType(const wchar_t* lpName, PFN_ScriptObjectCallback lpCallback);
    virtual Result RegisterObjectTypeByParams(PFN_ScriptObjectCallback lpCallback, const wchar_t** lpDeclaration);
    virtual unsigned long GetRegisteredTypeIndex(const wchar_t* lpName);
    virtual const wchar_t* GetRegisteredTypeNameByIndex(unsigned long dwIndex);
    virtual Result WriteRegisteredObjectTypes();
    virtual Result RegisterFunction(const wchar_t* lpName, PFN_ScriptFunction lpFunction, unsigned long dwFlowInputs,
                                    unsigned long dwFlowOutputs, unsigned long dwInputs, unsigned long dwOutputs);
    virtual Result RegisterFunctionByParams(PFN_ScriptFunction lpFunction, const wchar_t** lpDeclaration);
    virtual unsigned long GetRegisteredFunctionIndex(const wchar_t* lpName);
    virtual const wchar_t* GetRegisteredFunctionNameByIndex(unsigned long dwIndex);
    virtual Result WriteRegisteredFunctions();

    // Script data (the objects of one user of a script).
    virtual Result AddObject(CEngine_ScriptData* lpData, unsigned long dwType, const wchar_t* lpText);
    virtual Result AddObject(CEngine_ScriptData* lpData, const wchar_t* lpTypeName, const wchar_t* lpText);
    // Starts the handler of the event for the data's current state (no
    // fallback to the default state). Flags: 0x1 long slices, 0x2 the first
    // slice runs now and the context ends after it.
    virtual Result ExecuteFunction(CEngine_ScriptData& kData, unsigned long dwEvent, unsigned long dwFlags);
    // Finishes the data's contexts, destroys its objects (message 2) and
    // uncounts it; script and state stay.
    virtual Result DestroyScriptData(CEngine_ScriptData* lpData);
    virtual Result SendMessageToObjects(CEngine_ScriptData* lpData, unsigned long dwMessage, unsigned long dwParam,
                                        void* lpPointer);
    virtual Result WriteScriptDataInfo(CEngine_ScriptData* lpData);

    // Compiler. The parser argument is not used.
    virtual Result WriteScriptInfo(CEngine_Script& kScript);
    virtual Result CompileFunction(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript, CFile_Parser* lpParser);
    virtual Result CreateScriptDataFromScript(CEngine_ScriptData& kData, CEngine_Script& kScript);

    // Runtime.
    virtual Result MoveTime(float fStep);
    virtual Result RemoveAllActiveScripts();
    virtual Result InterruptContext(void* lpContext);
    // Moves every interrupted context to flow output n of the call it waits
    // in; n past the call's last output is clamped to it with a log line.
    virtual Result ContinueInterruptedContext(unsigned long dwFlowOutput);
    virtual TScriptResourceManager<CEngine_Script>* GetScriptManager();
    // "" and "default" give the default state, a name of the script's state
    // list its number; any other name changes nothing.
    virtual Result SetNewExecutionState(CEngine_ScriptExecutionData& kExecution, const wchar_t* lpState);

    void* GetUserData() const { return lpUserData; }
    Result SetUserData(void* lpData)
    {
        lpUserData = lpData;
        return Res_Ok;
    }
    // Makes this system's registries a copy of another's: its events, object
    // types (with their callbacks, which are not called again) and functions
    // (with their counts), in the other's order, so that registry numbers
    // agree, and its user data. Nothing is shared: each entry is a new one.
    // This system's running contexts are finished first (their op codes
    // name the old numbers); its script manager, loaded scripts and counts
    // stay its own. Refused (Res_Error) from inside a running slice; a copy
    // of itself changes nothing.
    Result CopyRegistriesFrom(const CEngine_ScriptSystem& kOther);
    unsigned long GetNumExecutableContexts() const { return dwNumContexts; }
    unsigned long GetNumActiveScriptData() const { return dwNumValidScriptData; }
    Result RemoveScriptsForScriptData(CEngine_ScriptData* lpData);

protected:
    Result _CompileFunction_Init(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript);
    Result _CompileFunction_CreateObjects(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript);
    Result _CompileFunction_Compile(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript);
    Result _CompileFunction_Link(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript);
    // The node a "System_CallFunction" node continues at (a function node
    // reached through the "System_Function" of the same name), or None.
    unsigned long _CompileFunction_FindSystemCallPointer(TGraph<CSys_DataNode>* lpGraph, unsigned long dwNode);
    unsigned long _AddNewState(CEngine_Script& kScript, const wchar_t* lpName);
    Result _WriteCompiledDataToParser(CEngine_Script& kScript, CFile_Parser* lpParser);

private:
    Result _CreateInlineObjects(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript);
    Result _CompileBlock(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript, unsigned long dwNode,
                         unsigned long& dwInline);
    Result _LinkFunctionNode(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript, unsigned long dwNode);
    Result _LinkEventNode(TGraph<CSys_DataNode>* lpGraph, CEngine_Script& kScript, unsigned long dwNode);
    void _ExecuteContext(ContextNode* lpContext);
    int _CallFunction(ContextNode* lpContext, PFN_ScriptFunction lpFunction, unsigned long P, unsigned long F,
                      unsigned long dwPosition, unsigned long& dwNext, bool& bEnding);
    int _RunFusedBlocks(ContextNode* lpContext, unsigned long& dwPosition, unsigned long& dwCounted,
                        unsigned long& dwFreeJumps, unsigned long dwLimit);
    // The script's decoded steps when they were made for this system's
    // registry as it is now and for as many codes as it has, else null.
    const CEngine_Script::SStep* _ValidSteps(const CEngine_Script& kScript) const
    {
        return kScript.qwDecodedFor == qwDecodeVersion && kScript.kSteps.GetNumItems() == kScript.kCode.GetNumItems()
                   ? kScript.kSteps.GetData()
                   : nullptr;
    }
    bool _FunctionOfCall(CEngine_Script& kScript, const CEngine_Script::SStep*& lpSteps, unsigned long dwPosition,
                         unsigned long dwArgument, PFN_ScriptFunction& lpFunction, unsigned long& P,
                         unsigned long& F);
    // Decodes the script for the registry as it is now (null when there is
    // no room for the steps).
    const CEngine_Script::SStep* _DecodeScript(CEngine_Script& kScript);
    // A registry change: every script decoded before is decoded again
    // before it runs.
    void _NewDecodeVersion();
    void _UnlinkFinished();
    void _FinishContexts(CEngine_ScriptData* lpData);

    ContextNode* lpActiveContexts;
    unsigned long dwNumContexts;
    unsigned long dwNumValidScriptData;
    TPArray<CRegisteredEvent> kEvents;
    TPArray<CRegisteredObjectType> kObjectTypes;
    TPArray<CRegisteredFunction> kFunctions;
    TFactory<CExecutableContext> kContextPool;
    TArray<SNodeInfo> kNodeInfo;
    void* lpUserData;
    CEngine_ScriptExecutionData kExecutionData;
    TScriptResourceManager<CEngine_Script> kScriptManager;
    unsigned long long qwNextContextId;
    // Unique among all systems and registry states; scripts record the one
    // they were decoded for.
    unsigned long long qwDecodeVersion;
    unsigned long dwNumExplicitObjects;

    // Depth of running slices (a walk of MoveTime or a run-at-once start):
    // while above 0, finished contexts are only marked.
    unsigned long dwBusy;
    unsigned long dwNestedRuns;
    // Compiler scratch: for each node, the object nodes whose links point
    // at it as (sub-link, object node) pairs in node order.
    TArray<unsigned long> kOutputLinkStart;
    TArray<unsigned long> kOutputLinks;
    TArray<unsigned long> kSystemFunctionNodes;
};

template <class T>
Result TScriptResourceManager<T>::InitializeObject(T* lpObject, CFile_Parser* lpParser, unsigned long)
{
    CEngine_ScriptSystem* lpSystem = GetScriptSystem();
    if (!lpSystem || !lpObject || !lpParser)
        return Res_Error;
    lpObject->SetScriptSystem(lpSystem);
    lpObject->SetName(lpParser->GetFilename());
    // A text without a single node is no graph: the script stays empty.
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.Load(lpParser, nullptr) != Res_Ok || kGraph.GetNumItems() == 0)
    {
        lpObject->Destroy();
        return Res_Error;
    }
    return lpSystem->CompileFunction(&kGraph, *lpObject, nullptr);
}
