// What the script-node benchmarks share: a script system that keeps the
// function of every registered name, the objects of a loop graph, the calls
// its compiled code makes (each function with the parameter array the
// compiler pushes before it, for timing the same calls directly), the
// Int object at an index of the script's data and the execution record of
// one direct call.
#pragma once

#include "bench_clock.h"
#include "ulmex_kyr_scripting.h"

#include "core_scriptsystem_script.h"
#include "core_templates_graph.h"

#include <vector>

// A script system that keeps the function of every registered name.
class CKeepingSystem : public CEngine_ScriptSystem
{
public:
    Result RegisterFunctionByParams(PFN_ScriptFunction lpFunction, const wchar_t** lpDeclaration) override
    {
        kFunctions.push_back(lpFunction);
        return CEngine_ScriptSystem::RegisterFunctionByParams(lpFunction, lpDeclaration);
    }
    // The function registered under the name (null without one).
    PFN_ScriptFunction Function(const wchar_t* lpName)
    {
        unsigned long i = GetRegisteredFunctionIndex(lpName);
        return i < kFunctions.size() ? kFunctions[i] : nullptr;
    }
    // In registration order, as the runtime numbers them.
    std::vector<PFN_ScriptFunction> kFunctions;
};

// Adds an object node of the type with the value; its index.
inline unsigned long AddObject(TGraph<CSys_DataNode>& kGraph, const wchar_t* lpType, const wchar_t* lpText)
{
    TGraph<CSys_DataNode>::Node* lpNode = kGraph.Add();
    *lpNode->GetName() = lpType;
    lpNode->GetDataByName(L"value", 1)->SetString(lpText);
    return kGraph.GetNumItems() - 1;
}

// One call of the loop: its function and the parameter array the compiler
// pushes before it.
struct SCall
{
    PFN_ScriptFunction lpFunction;
    std::vector<unsigned long> kParams;
};

inline std::vector<SCall> CallsOf(const CEngine_Script& kScript, const CKeepingSystem& kSystem)
{
    std::vector<SCall> kCalls;
    std::vector<unsigned long> kPushed;
    for (unsigned long i = 0; i < kScript.kCode.GetNumItems(); ++i)
    {
        const CEngine_Script::SCode* c = kScript.kCode[i];
        if (c->dwOpCode == EOpCode_PushVar)
            kPushed.push_back(c->dwArgument);
        else if (c->dwOpCode == EOpCode_ExecuteFunction && c->dwArgument < kSystem.kFunctions.size())
        {
            kCalls.push_back({kSystem.kFunctions[c->dwArgument], kPushed});
            kPushed.clear();
        }
    }
    return kCalls;
}

// The Int object at index i of the data (null when it is something else).
inline CScript_Int* IntAt(CEngine_ScriptData& kData, unsigned long i)
{
    CEngine_ScriptObjectType* lpObject = static_cast<CEngine_ScriptObjectType*>(kData.GetObjectW(i, nullptr));
    return lpObject && lpObject->GetTypeID() == CScript_Int::dwTypeID ? static_cast<CScript_Int*>(lpObject) : nullptr;
}

// The record the runtime hands a node function for the call.
inline CEngine_ScriptExecutionData CallRecord(CEngine_ScriptData& kData, const SCall& c, void* lpUserData)
{
    CEngine_ScriptExecutionData k;
    k.lpScriptData = &kData;
    k.lpParams = const_cast<unsigned long*>(c.kParams.data());
    k.dwNumParams = static_cast<unsigned long>(c.kParams.size());
    k.lpUserData = lpUserData;
    k.fSleepTime = 0.0f;
    k.lpContext = nullptr;
    return k;
}

// Seconds for qwCalls direct calls, going round the calls in order.
inline double RunDirect(const std::vector<SCall>& kCalls, CEngine_ScriptData& kData, SScriptInitData* lpRecord,
                        unsigned long long qwCalls)
{
    const size_t n = kCalls.size();
    const double d0 = Now();
    for (unsigned long long i = 0; i < qwCalls; ++i)
    {
        CEngine_ScriptExecutionData kRecord = CallRecord(kData, kCalls[i % n], lpRecord);
        kCalls[i % n].lpFunction(kRecord);
    }
    return Now() - d0;
}

// Compiles the loop graph into kScript and its data and lists its calls.
// False, with a line, when it does not compile or (dwNumCalls not 0) when it
// compiles to another number of calls.
inline bool CompileLoop(CKeepingSystem& kSystem, TGraph<CSys_DataNode>& kGraph, CEngine_Script& kScript,
                        CEngine_ScriptData& kData, std::vector<SCall>& kCalls, unsigned long dwNumCalls = 0)
{
    if (kSystem.CompileFunction(&kGraph, kScript, nullptr) != Res_Ok ||
        kSystem.CreateScriptDataFromScript(kData, kScript) != Res_Ok)
    {
        wprintf(L"compiling the loop failed\n");
        return false;
    }
    kCalls = CallsOf(kScript, kSystem);
    if (dwNumCalls && kCalls.size() != dwNumCalls)
    {
        wprintf(L"the loop compiled to %u calls, not %lu\n", static_cast<unsigned>(kCalls.size()), dwNumCalls);
        return false;
    }
    return true;
}

// The loop's figures: calls per second of the script in one context with
// long slices and of the direct calls, and their ratio under lpRatioLabel
// (the line bench/targets.txt reads).
inline void PrintSliceRatio(const wchar_t* lpRatioLabel, unsigned long long qwCalls, double dScript, double dDirect)
{
    const double a = qwCalls / dScript, p = qwCalls / dDirect;
    wprintf(L"(a) one context, long slices: %12.0f calls/s (%llu calls in %.3f s)\n", a, qwCalls, dScript);
    wprintf(L"direct calls, same records:   %12.0f calls/s (%llu calls in %.3f s)\n", p, qwCalls, dDirect);
    wprintf(L"%ls %.2f (target 0.33)\n", lpRatioLabel, a / p);
}
