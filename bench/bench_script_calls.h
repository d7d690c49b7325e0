// Pieces of the benchmarks that run game nodes in a loop graph beside direct
// calls of the same node functions: a script system that keeps every
// registered function, object nodes of a graph, the calls a compiled script
// makes (each function with the parameters pushed before it) and the
// execution record of one direct call.
#pragma once

#include "core_scriptsystem_script.h"
#include "core_scriptsystem_system.h"
#include "core_templates_graph.h"

#include <vector>

class CKeepingSystem : public CEngine_ScriptSystem
{
public:
    Result RegisterFunctionByParams(PFN_ScriptFunction lpFunction, const wchar_t** lpDeclaration) override
    {
        kFunctions.push_back(lpFunction);
        return CEngine_ScriptSystem::RegisterFunctionByParams(lpFunction, lpDeclaration);
    }
    // In registration order, as the runtime numbers them.
    std::vector<PFN_ScriptFunction> kFunctions;
};

// An object node of the type holding the text; its node index.
inline unsigned long AddObject(TGraph<CSys_DataNode>& kGraph, const wchar_t* lpType, const wchar_t* lpText)
{
    TGraph<CSys_DataNode>::Node* lpNode = kGraph.Add();
    *lpNode->GetName() = lpType;
    lpNode->GetDataByName(L"value", 1)->SetString(lpText);
    return kGraph.GetNumItems() - 1;
}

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
