// Runs one node of the library through the real compiler and runtime.
//
// The graph is: the event "Level Loaded" -> the node -> one recorder per
// flow output (a function that notes which output reached it). Every input
// of the node is an object node of the given type holding the given text,
// an unconnected slot, or an object of a wrong type. The run reports the
// flow output taken, or Ended when the thread ended (or stayed asleep or
// interrupted past the time allowed) without reaching a recorder; the
// objects of the inputs can be read afterwards, and the messages that
// reached the recording world's parent during the run.
//
// The host's record comes in variants: none (no user data), no world (a GUI
// renderer with a language, nothing else) and the world editor's (fields 4
// and 7 null). A test may fill kInitData itself before Run.
#pragma once

#include "ulmex_kyr_scripting_test_registry.h"
#include "ulmex_kyr_test_world.h"

#include "core_ggui_renderer.h"
#include "core_scriptsystem_scriptedobject.h"
#include "core_system_language.h"
#include "core_templates_graph.h"

#include <memory>
#include <string>
#include <vector>

namespace kyrscripttest
{
enum : int
{
    Ended = -1,
};

enum ERecord
{
    Record_None,
    Record_NoWorld,
    Record_Editor,
};

// The language file the test record's renderer reads.
inline const wchar_t* TestLanguageFile() { return L"languages\\kyr\\english\\script_tests.txt"; }

struct SInput
{
    enum EKind
    {
        Object,
        Unconnected,
        WrongType,
    };
    EKind eKind;
    std::wstring kType, kText;

    static SInput Of(const std::wstring& kType, const std::wstring& kText) { return {Object, kType, kText}; }
    static SInput None() { return {Unconnected, L"", L""}; }
    static SInput Wrong() { return {WrongType, L"", L""}; }
};

// The recorder at the end of every flow output: its one input is an Int
// holding the output's number.
inline int& RecordedOutput()
{
    static int i = Ended;
    return i;
}
inline int RecorderNode(CEngine_ScriptExecutionData& kData)
{
    CScript_Int* lpOutput = GetScriptObject<CScript_Int>(kData, 0);
    RecordedOutput() = lpOutput ? lpOutput->GetInt() : -2;
    return 0;
}
inline const wchar_t* RecorderName() { return L"KyrTest_Recorder"; }

// Registers the recorder (and nothing else) on a system.
inline void RegisterRecorder(CEngine_ScriptSystem& kSystem)
{
    static const wchar_t* kRecorder[] = {L"name:\t\tKyrTest_Recorder", L"path:\t\tTests/KyrTest_Recorder",
                                         L"flowin:\tIn", L"flowout:\tOut", L"input:\tOutput - Int", nullptr};
    kSystem.RegisterFunctionByParams(RecorderNode, kRecorder);
}

// A recording system with the whole library (runtime only) and the
// recorder; extra test nodes can be registered on it before Run. The second
// form runs on a host's system (the library and the recorder registered on
// it already), with the host's record as user data and its world's parent
// as the receiver of messages; the first owns all three.
class CNodeRun
{
public:
    explicit CNodeRun(ERecord eRecord = Record_NoWorld)
        : lpOwnSystem(new CRecordingScriptSystem), lpOwnWorld(new kyrtest::CRecordingWorld), kSystem(*lpOwnSystem),
          kInitData(kOwnInitData), lpParent(&lpOwnWorld->kParent)
    {
        RegisterScriptSystemObjects(kSystem, nullptr, 1);
        RegisterRecorder(kSystem);
        kLanguage.AppendFromFile(TestLanguageFile(), 0);
        kRenderer.SetLanguage(&kLanguage);
        kInitData = SScriptInitData{};
        static int iHostObject = 0;
        if (eRecord == Record_NoWorld)
            kInitData.lpGuiRenderer = &kRenderer;
        else if (eRecord == Record_Editor)
            kInitData.lpHostData = &iHostObject;
        bUserData = eRecord != Record_None;
    }
    CNodeRun(CRecordingScriptSystem& kHostSystem, SScriptInitData& kHostRecord, kyrtest::CRecordingParent& kParent)
        : kSystem(kHostSystem), kInitData(kHostRecord), bUserData(true), lpParent(&kParent)
    {
    }
    ~CNodeRun() { Clear(); }
    CNodeRun(const CNodeRun&) = delete;
    CNodeRun& operator=(const CNodeRun&) = delete;

    // Builds the graph for the node with the inputs (missing ones
    // unconnected), compiles it and makes the script data.
    Result Compile(const std::wstring& kNode, const std::vector<SInput>& kInputs)
    {
        Clear();
        kSystem.SetUserData(bUserData ? &kInitData : nullptr);
        const SRecord* lpRecord = kSystem.Find(kNode);
        unsigned long dwOutputs = lpRecord ? lpRecord->Counts().dwFlowOut : 0;
        unsigned long dwParams = lpRecord ? lpRecord->Counts().dwInput + lpRecord->Counts().dwOutput : 0;
        Lines kTypes = lpRecord ? lpRecord->Inputs() : Lines();

        unsigned long dwEvent = Node(L"Level Loaded");
        unsigned long dwNode = Node(kNode.c_str());
        Link(dwEvent, dwNode);
        kObjectOfInput.assign(dwParams, 0xFFFFFFFFUL);
        std::vector<unsigned long> kTargets;
        unsigned long dwObjects = 0;
        for (unsigned long k = 0; k < dwParams; ++k)
        {
            SInput kInput = k < kInputs.size() ? kInputs[k] : SInput::None();
            std::wstring kType = kInput.kType, kText = kInput.kText;
            if (kInput.eKind == SInput::WrongType)
            {
                bool bInt = k < kTypes.size() && InputType(kTypes[k]) == L"Int";
                kType = bInt ? L"ObjectName" : L"Int";
                kText = bInt ? L"wrong" : L"7";
            }
            if (kInput.eKind == SInput::Unconnected || kSystem.GetRegisteredTypeIndex(kType.c_str()) == None)
            {
                // A link to the event: the compiler passes 0xFFFFFFFF.
                kTargets.push_back(dwEvent);
                continue;
            }
            unsigned long n = Node(kType.c_str());
            Text(n, L"value", kText.c_str());
            kTargets.push_back(n);
            kObjectOfInput[k] = dwObjects++;
        }
        for (unsigned long j = 0; j < dwOutputs; ++j)
        {
            unsigned long dwRecorder = Node(RecorderName());
            unsigned long dwNumber = Node(L"Int");
            Text(dwNumber, L"value", std::to_wstring(j).c_str());
            Link(dwRecorder, 0xFFFFFFFFUL);
            Link(dwRecorder, dwNumber);
            Link(dwNode, dwRecorder);
        }
        for (unsigned long t : kTargets)
            Link(dwNode, t);
        if (kSystem.CompileFunction(lpGraph.get(), kScript, nullptr) != Res_Ok)
            return Res_Error;
        return kSystem.CreateScriptDataFromScript(kData, kScript);
    }

    // Compiles and runs the node once; the thread may sleep up to fSeconds
    // of script time.
    int Run(const std::wstring& kNode, const std::vector<SInput>& kInputs, float fSeconds = 10.0f)
    {
        RecordedOutput() = Ended;
        lpParent->kMessages.clear();
        if (Compile(kNode, kInputs) != Res_Ok)
            return Ended;
        kSystem.ExecuteFunction(kData, kSystem.GetRegisteredEventIndex(L"Level Loaded"), 0);
        const float fStep = 0.05f;
        for (float t = 0.0f; t <= fSeconds && RecordedOutput() == Ended && kSystem.GetNumExecutableContexts();
             t += fStep)
            kSystem.MoveTime(fStep);
        return RecordedOutput();
    }

    // What the compiler made of the node (after Compile): its parameter
    // pushes before the call and its flow slots after it.
    struct SCompiledNode
    {
        unsigned long dwParams, dwFlowOutputs, dwFunction;
    };
    SCompiledNode Compiled()
    {
        SCompiledNode k = {0, 0, None};
        unsigned long n = kScript.kCode.GetNumItems(), i = 0;
        for (; i < n && kScript.kCode[i]->dwOpCode == EOpCode_PushVar; ++i)
            ++k.dwParams;
        if (i < n && kScript.kCode[i]->dwOpCode == EOpCode_ExecuteFunction)
            k.dwFunction = kScript.kCode[i++]->dwArgument;
        for (; i < n && kScript.kCode[i]->dwOpCode == EOpCode_Jmp; ++i)
            ++k.dwFlowOutputs;
        return k;
    }

    // The object of input k after the run; null when the input had none or
    // its object is of another class.
    template <class T> T* Input(unsigned long k)
    {
        if (k >= kObjectOfInput.size() || kObjectOfInput[k] == 0xFFFFFFFFUL)
            return nullptr;
        void* lpSlot = kData.GetObjectW(kObjectOfInput[k], nullptr);
        if (!lpSlot)
            return nullptr;
        CEngine_ScriptObjectType* lpObject = static_cast<CEngine_ScriptObjectType*>(lpSlot);
        return lpObject->GetTypeID() == T::dwTypeID ? static_cast<T*>(lpObject) : nullptr;
    }

    CEngine_ScriptData& Data() { return kData; }
    // What the world's parent received during the last run, in order.
    const std::vector<kyrtest::SMessage>& Messages() const { return lpParent->kMessages; }

private:
    std::unique_ptr<CRecordingScriptSystem> lpOwnSystem;
    SScriptInitData kOwnInitData{};
    // The world link of the game-layer records goes to this recorder while
    // a run that owns its system exists (a host's world binds its own).
    std::unique_ptr<kyrtest::CRecordingWorld> lpOwnWorld;

public:
    CRecordingScriptSystem& kSystem;
    SScriptInitData& kInitData;
    bool bUserData = true;
    CSys_Language kLanguage;
    CG_Renderer kRenderer;

private:
    enum : unsigned long { None = 0xFFFFFFFFUL };
    typedef TGraph<CSys_DataNode> Graph;

    unsigned long Node(const wchar_t* lpName)
    {
        Graph::Node* lpNode = lpGraph->Add();
        *lpNode->GetName() = lpName;
        return lpGraph->GetNumItems() - 1;
    }
    void Text(unsigned long n, const wchar_t* lpName, const wchar_t* lpText)
    {
        lpGraph->GetNode(n)->GetDataByName(lpName, 1)->SetString(lpText);
    }
    void Link(unsigned long n, unsigned long t) { lpGraph->GetNode(n)->AddLink(t, 0, 0); }
    void Clear()
    {
        kSystem.DestroyScriptData(&kData);
        kSystem.RemoveAllActiveScripts();
        kScript.Destroy();
        lpGraph.reset(new Graph);
    }

    kyrtest::CRecordingParent* lpParent;
    std::unique_ptr<Graph> lpGraph;
    CEngine_Script kScript;
    CEngine_ScriptData kData;
    std::vector<unsigned long> kObjectOfInput;
};

// A sample script loaded through the script manager of a system with the
// library, as a scripted object of the world would hold it.
class CSampleScript
{
public:
    CSampleScript(CEngine_ScriptSystem& kSystem, const wchar_t* lpPath) : kSystem(kSystem)
    {
        kObject.CreateScript(&kSystem, lpPath);
        kObject.CreateScriptData(&kSystem);
    }
    CEngine_Script* Script() { return kObject.GetScript(); }
    CEngine_ScriptData* Data() { return kObject.GetScriptData(); }
    Result Fire(const wchar_t* lpEvent)
    {
        return Data() ? kSystem.ExecuteFunction(*Data(), kSystem.GetRegisteredEventIndex(lpEvent), 0) : Res_Error;
    }

    CEngine_ScriptSystem& kSystem;
    CEngine_ScriptedObject kObject;
};
} // namespace kyrscripttest
