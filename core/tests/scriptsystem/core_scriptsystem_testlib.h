// The script tests' node library: an int and a float object type, events,
// and functions with 0-3 inputs and 1-3 flow outputs (one sleeps, one
// interrupts, one switches state, one runs a hook), plus a graph builder and
// the listing of a compiled script as the log receives it.
#pragma once

#include "core_scriptsystem_system.h"
#include "core_test_blocktext.h"
#include "core_test_log.h"

#include <cwchar>
#include <cwctype>
#include <functional>
#include <string>
#include <vector>

namespace scripttest
{
typedef TGraph<CSys_DataNode> Graph;
typedef std::vector<std::wstring> Lines;

// A link that leads nowhere (no next node, no input).
const unsigned long E = 0xFFFFFFFF;
// The library's events by their index, and one frame's time.
enum { OnStart = 0, OnHit = 1, OnUse = 2 };
const float Tick = 0.016f;

// What happened, in order: object messages and marked values.
inline Lines& Trace()
{
    static Lines kTrace;
    return kTrace;
}
inline void Note(const wchar_t* lpFormat, int iValue)
{
    wchar_t sz[128];
    _snwprintf(sz, 128, lpFormat, iValue);
    sz[127] = 0;
    Trace().push_back(sz);
}

template <int Kind> struct CValueObject final : public CEngine_ScriptObjectType
{
    Result SetTypeID(unsigned long dwType) override
    {
        dwTypeID = dwType;
        return Res_Ok;
    }
    unsigned long GetTypeID() override { return dwTypeID; }
    static unsigned long& RegisteredIndex()
    {
        static unsigned long dw = 0xFFFFFFFF;
        return dw;
    }
    unsigned long dwTypeID = 0xFFFFFFFF;
    int iValue = 0;
    float fValue = 0.0f;
};
typedef CValueObject<0> CIntObject;
typedef CValueObject<1> CFloatObject;

// Int objects: 1 creates from the text, 2 deletes, 4 loads "int: n" from a
// parser, 5 saves it to a saver.
inline Result IntType(unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    CEngine_ScriptSystem::SObjectInit* lpInit = static_cast<CEngine_ScriptSystem::SObjectInit*>(lpData);
    switch (dwMessage)
    {
    case 0:
        CIntObject::RegisteredIndex() = dwParam;
        break;
    case 1:
    {
        CIntObject* lpObject = new CIntObject;
        lpObject->SetTypeID(CIntObject::RegisteredIndex());
        lpObject->iValue = lpInit->lpText ? static_cast<int>(std::wcstol(lpInit->lpText, nullptr, 10)) : 0;
        *lpInit->lpObject = lpObject;
        Note(L"create %d", lpObject->iValue);
        break;
    }
    case 2:
        if (lpData)
            Note(L"destroy %d", static_cast<CIntObject*>(lpData)->iValue);
        delete static_cast<CIntObject*>(lpData);
        break;
    case 3:
        Note(L"info %d", lpData ? static_cast<CIntObject*>(lpData)->iValue : -1);
        break;
    case 4:
    {
        CIntObject* lpObject = static_cast<CIntObject*>(*lpInit->lpObject);
        wchar_t szLine[Parser_LineSize];
        CFile_Parser* lpParser = static_cast<CFile_Parser*>(lpInit->lpData);
        while (lpObject && lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
            if (std::wcsncmp(szLine, L"int: ", 5) == 0)
            {
                lpObject->iValue = static_cast<int>(std::wcstol(szLine + 5, nullptr, 10));
                break;
            }
        break;
    }
    case 5:
    {
        CIntObject* lpObject = static_cast<CIntObject*>(*lpInit->lpObject);
        if (lpObject)
        {
            static_cast<CFile_Saver*>(lpInit->lpData)->Write(0, L"int: %d", lpObject->iValue);
            Note(L"save %d", lpObject->iValue);
        }
        break;
    }
    default:
        if (lpInit && *lpInit->lpObject)
            Note(L"message %d", static_cast<int>(dwMessage));
        break;
    }
    return Res_Ok;
}

inline Result FloatType(unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    CEngine_ScriptSystem::SObjectInit* lpInit = static_cast<CEngine_ScriptSystem::SObjectInit*>(lpData);
    if (dwMessage == 0)
        CFloatObject::RegisteredIndex() = dwParam;
    else if (dwMessage == 1)
    {
        CFloatObject* lpObject = new CFloatObject;
        lpObject->SetTypeID(CFloatObject::RegisteredIndex());
        lpObject->fValue = lpInit->lpText ? static_cast<float>(std::wcstod(lpInit->lpText, nullptr)) : 0.0f;
        *lpInit->lpObject = lpObject;
    }
    else if (dwMessage == 2)
        delete static_cast<CFloatObject*>(lpData);
    return Res_Ok;
}

// Calls whose parameters did not lie inside their context's stack.
inline int& ParamFaults()
{
    static int i = 0;
    return i;
}
inline bool ParamsInStack(const CEngine_ScriptExecutionData& k)
{
    const CEngine_ScriptSystem::CExecutableContext* c =
        static_cast<const CEngine_ScriptSystem::CExecutableContext*>(k.lpContext);
    if (!c || k.dwNumParams == 0)
        return c != nullptr;
    const unsigned long* lpBase = c->kStack.GetData();
    return lpBase && k.lpParams >= lpBase && k.lpParams + k.dwNumParams <= lpBase + c->kStack.GetNumItems();
}

// The int object behind parameter k, null when there is none.
inline CIntObject* IntParam(CEngine_ScriptExecutionData& k, unsigned long dwIndex)
{
    if (!ParamsInStack(k))
    {
        ++ParamFaults();
        return nullptr;
    }
    if (dwIndex >= k.dwNumParams)
        return nullptr;
    unsigned long dwType = 0xFFFFFFFF;
    void* lpObject = k.lpScriptData->GetObjectW(k.lpParams[dwIndex], &dwType);
    return lpObject && dwType == CIntObject::RegisteredIndex() ? static_cast<CIntObject*>(lpObject) : nullptr;
}

struct SControls
{
    int iBranch = 0;          // result of "Branch"
    float fSleep = 1.0f;      // seconds "Wait" sleeps
    std::wstring kState;      // state "GoState" switches to
    std::function<int(CEngine_ScriptExecutionData&)> kHook;
    int iSteps = 0;
};
inline SControls& Controls()
{
    static SControls k;
    return k;
}

inline int Step(CEngine_ScriptExecutionData&)
{
    ++Controls().iSteps;
    return 0;
}
inline int Branch(CEngine_ScriptExecutionData&) { return Controls().iBranch; }
// out = a + b
inline int Add(CEngine_ScriptExecutionData& k)
{
    CIntObject *a = IntParam(k, 0), *b = IntParam(k, 1), *c = IntParam(k, 2);
    if (c)
        c->iValue = (a ? a->iValue : 0) + (b ? b->iValue : 0);
    return 0;
}
// Notes its input's value ("mark -1" for none).
inline int Mark(CEngine_ScriptExecutionData& k)
{
    CIntObject* a = IntParam(k, 0);
    Note(L"mark %d", a ? a->iValue : -1);
    return 0;
}
// Three inputs, three flow outputs: notes the values, continues at the first.
inline int Pick(CEngine_ScriptExecutionData& k)
{
    for (unsigned long i = 0; i < 3; ++i)
    {
        CIntObject* a = IntParam(k, i);
        Note(L"pick %d", a ? a->iValue : -1);
    }
    CIntObject* a = IntParam(k, 0);
    return a ? a->iValue : 0;
}
inline int Wait(CEngine_ScriptExecutionData& k)
{
    k.Sleep(Controls().fSleep);
    return 0;
}
inline int Ask(CEngine_ScriptExecutionData& k)
{
    k.Interrupt();
    return 0;
}
inline int GoState(CEngine_ScriptExecutionData& k)
{
    k.lpScriptData->GetScriptSystem()->SetNewExecutionState(k, Controls().kState.c_str());
    return 0;
}
inline int Hook(CEngine_ScriptExecutionData& k) { return Controls().kHook ? Controls().kHook(k) : 0; }
inline int Stop(CEngine_ScriptExecutionData&)
{
    Note(L"stop %d", 0);
    return 0;
}

// Registers the library; "Add" comes through its declaration.
inline void Register(CEngine_ScriptSystem& kSystem)
{
    Trace().clear();
    Controls() = SControls();
    kSystem.RegisterEvent(L"OnStart");
    kSystem.RegisterEvent(L"OnHit");
    kSystem.RegisterEvent(L"OnUse");
    kSystem.RegisterObjectType(L"Int", &IntType);
    kSystem.RegisterObjectType(L"Float", &FloatType);
    kSystem.RegisterFunction(L"Step", &Step, 1, 1, 0, 0);
    kSystem.RegisterFunction(L"Branch", &Branch, 1, 2, 0, 0);
    const wchar_t* kAdd[] = {L"name: Add", L"path: Math", L"flowin: in", L"flowout: out", L"input: Int a",
                             L"input: Int b", L"output: Int sum", nullptr};
    kSystem.RegisterFunctionByParams(&Add, kAdd);
    kSystem.RegisterFunction(L"Mark", &Mark, 1, 1, 1, 0);
    kSystem.RegisterFunction(L"Pick", &Pick, 1, 3, 3, 0);
    kSystem.RegisterFunction(L"Wait", &Wait, 1, 1, 0, 0);
    kSystem.RegisterFunction(L"Ask", &Ask, 1, 2, 0, 0);
    kSystem.RegisterFunction(L"Ask3", &Ask, 1, 3, 0, 0);
    kSystem.RegisterFunction(L"GoState", &GoState, 1, 1, 0, 0);
    kSystem.RegisterFunction(L"Hook", &Hook, 1, 1, 0, 0);
    kSystem.RegisterFunction(L"Stop", &Stop, 1, 0, 0, 0);
    kSystem.RegisterFunction(L"HookIn", &Hook, 1, 1, 1, 0);
}

// Builds graphs node by node.
class CGraphBuilder
{
public:
    unsigned long Node(const wchar_t* lpName)
    {
        Graph::Node* lpNode = kGraph.Add();
        *lpNode->GetName() = lpName;
        return kGraph.GetNumItems() - 1;
    }
    CGraphBuilder& Text(unsigned long n, const wchar_t* lpName, const wchar_t* lpText)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetString(lpText);
        return *this;
    }
    CGraphBuilder& Int(unsigned long n, const wchar_t* lpName, int iValue)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetInt(iValue);
        return *this;
    }
    CGraphBuilder& Float(unsigned long n, const wchar_t* lpName, float fValue)
    {
        kGraph.GetNode(n)->GetDataByName(lpName, 1)->SetFloat(fValue);
        return *this;
    }
    // A link from n to t (0xFFFFFFFF: unconnected).
    CGraphBuilder& Link(unsigned long n, unsigned long t, unsigned long dwSubLink = 0)
    {
        kGraph.GetNode(n)->AddLink(t, dwSubLink, 0);
        return *this;
    }
    // An event node leading to t.
    unsigned long Event(const wchar_t* lpName, unsigned long t, const wchar_t* lpState = nullptr)
    {
        unsigned long n = Node(lpName);
        if (lpState)
            Text(n, L"state", lpState);
        Link(n, t);
        return n;
    }
    Graph kGraph;
};

// A script compiled from the builder's graph, with data made from it.
struct SCompiled
{
    explicit SCompiled(CEngine_ScriptSystem& k) : kSystem(k) {}
    ~SCompiled() { kSystem.DestroyScriptData(&kData); }
    Result Compile()
    {
        Result r = kSystem.CompileFunction(&kBuild.kGraph, kScript, nullptr);
        kSystem.CreateScriptDataFromScript(kData, kScript);
        return r;
    }
    CEngine_ScriptSystem& kSystem;
    CGraphBuilder kBuild;
    CEngine_Script kScript;
    CEngine_ScriptData kData;
};

// The lines a call writes to the log at levels below the warnings, as text.
template <class F> Lines LoggedLines(F&& kCall)
{
    Lines kOut;
    {
        logtest::CScratchLog kLog(L"script_listing.htm");
        kCall();
        for (const std::wstring& kLine : kLog.Lines())
        {
            static const std::wstring kTail = L"</span>";
            if (kLine.size() >= kTail.size() && kLine.compare(kLine.size() - kTail.size(), kTail.size(), kTail) == 0)
                kOut.push_back(kLine.substr(0, kLine.size() - kTail.size()));
        }
    }
    return kOut;
}

inline Lines Listing(CEngine_ScriptSystem& kSystem, CEngine_Script& kScript)
{
    return LoggedLines([&] { kSystem.WriteScriptInfo(kScript); });
}
} // namespace scripttest
