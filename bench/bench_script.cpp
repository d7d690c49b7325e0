// Script interpreter throughput: three small functions (two int inputs, one
// int output, objects read and written through GetObjectW) in a loop graph
// of 100 function nodes whose last flow output leads back to the first, run
// (a) as one context with long slices and (b) as 10,000 contexts with normal
// slices, each for 1,000 ticks. The peer is a plain loop that calls the same
// functions through their pointers with a filled execution record and the
// same parameter arrays: the most an interpreter could reach. The floor is
// the work every slice does per call, op codes aside (RunFloor). Each figure
// is the best of five interleaved rounds.
//
//   bench_script.exe
#include "bench_clock.h"
#include "core_scriptsystem_system.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>

namespace
{
struct CInt final : public CEngine_ScriptObjectType
{
    Result SetTypeID(unsigned long dw) override
    {
        dwType = dw;
        return Res_Ok;
    }
    unsigned long GetTypeID() override { return dwType; }
    unsigned long dwType = 0;
    int iValue = 0;
};

unsigned long gdwIntType = 0xFFFFFFFF;
unsigned long long gqwCalls = 0;
volatile unsigned long gdwSlices = 0;

Result IntType(unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    CEngine_ScriptSystem::SObjectInit* lpInit = static_cast<CEngine_ScriptSystem::SObjectInit*>(lpData);
    if (dwMessage == 0)
        gdwIntType = dwParam;
    else if (dwMessage == 1)
    {
        CInt* lpObject = new CInt;
        lpObject->SetTypeID(gdwIntType);
        lpObject->iValue = static_cast<int>(std::wcstol(lpInit->lpText, nullptr, 10));
        *lpInit->lpObject = lpObject;
    }
    else if (dwMessage == 2)
        delete static_cast<CInt*>(lpData);
    return Res_Ok;
}

inline CInt* Param(CEngine_ScriptExecutionData& k, unsigned long i)
{
    unsigned long dwType;
    void* lp = k.lpScriptData->GetObjectW(k.lpParams[i], &dwType);
    return lp && dwType == gdwIntType ? static_cast<CInt*>(lp) : nullptr;
}

template <int Op> int Arith(CEngine_ScriptExecutionData& k)
{
    ++gqwCalls;
    CInt *a = Param(k, 0), *b = Param(k, 1), *c = Param(k, 2);
    if (a && b && c)
        c->iValue = Op == 0 ? a->iValue + b->iValue : Op == 1 ? (a->iValue * b->iValue) & 0xFFFF : a->iValue - b->iValue;
    return 0;
}
const PFN_ScriptFunction kFunctions[3] = {&Arith<0>, &Arith<1>, &Arith<2>};

void BuildLoop(TGraph<CSys_DataNode>& kGraph)
{
    const unsigned long N = 100;
    auto lpName = [&](unsigned long i) { return kGraph.GetNode(i)->GetName(); };
    for (unsigned long i = 0; i < N; ++i)
    {
        kGraph.Add();
        *lpName(i) = i % 3 == 0 ? L"Add" : i % 3 == 1 ? L"Mul" : L"Sub";
        kGraph.GetNode(i)->AddLink((i + 1) % N, 0, 0);
        kGraph.GetNode(i)->AddLink(N, 0, 0);
        kGraph.GetNode(i)->AddLink(N + 1, 0, 0);
    }
    const int kValues[3] = {3, 5, 0};
    for (int j = 0; j < 3; ++j)
    {
        kGraph.Add();
        *lpName(N + j) = L"Int";
        kGraph.GetNode(N + j)->GetDataByName(L"value", 1)->SetInt(kValues[j]);
    }
    for (unsigned long i = 0; i < N; ++i)
        kGraph.GetNode(N + 2)->AddLink(i, 1, 0); // every output goes to the third object
    kGraph.Add();
    *lpName(N + 3) = L"OnStart";
    kGraph.GetNode(N + 3)->AddLink(0, 0, 0);
}

double RunScript(CEngine_ScriptSystem& kSystem, CEngine_ScriptData& kData, unsigned long dwContexts,
                 unsigned long dwFlags, unsigned long long& qwCalls)
{
    for (unsigned long i = 0; i < dwContexts; ++i)
        kSystem.ExecuteFunction(kData, 0, dwFlags);
    gqwCalls = 0;
    double dStart = Now();
    for (int t = 0; t < 1000; ++t)
        kSystem.MoveTime(0.016f);
    double dTime = Now() - dStart;
    qwCalls = gqwCalls;
    kSystem.RemoveAllActiveScripts();
    return dTime;
}

// The table is filled at run time so that the compiler cannot turn the
// calls into direct ones.
PFN_ScriptFunction gkTable[3];

double RunPlain(CEngine_ScriptData& kData, unsigned long long qwCalls)
{
    volatile unsigned long dwOne = 1;
    for (int i = 0; i < 3; ++i)
        gkTable[i] = kFunctions[(i + dwOne - 1) % 3];
    CEngine_ScriptExecutionData kRecord;
    unsigned long kParams[3] = {0, 1, 2};
    gqwCalls = 0;
    double dStart = Now();
    for (unsigned long long i = 0; i < qwCalls; ++i)
    {
        kRecord.lpScriptData = &kData;
        kRecord.lpParams = kParams;
        kRecord.dwNumParams = 3;
        kRecord.lpUserData = nullptr;
        kRecord.fSleepTime = 0.0f;
        kRecord.lpContext = nullptr;
        gkTable[i % 3](kRecord);
    }
    return Now() - dStart;
}
// The floor under the interpreter: what a slice must do per call whatever
// its dispatch, without reading op codes: the three pushes (their object
// indices read from the compiled code) on a context's stack, the record
// filled with the parameters on that stack, the call, the pops and the
// checks of the result, the flow output, the interruption, the sleep and
// the slice budget.
double RunFloor(CEngine_Script& kScript, CEngine_ScriptData& kData, unsigned long long qwCalls)
{
    volatile unsigned long dwOne = 1;
    for (int i = 0; i < 3; ++i)
        gkTable[i] = kFunctions[(i + dwOne - 1) % 3];
    CEngine_ScriptSystem::CExecutableContext kContext;
    kContext.bActive = 1;
    const CEngine_Script::SCode* lpCode = kScript.kCode.GetData();
    const unsigned long dwBlocks = kScript.kCode.GetNumItems() / 5;
    CEngine_ScriptExecutionData kRecord;
    unsigned long dwBlock = 0, dwCounted = 0, dwSlices = 0;
    gqwCalls = 0;
    double dStart = Now();
    for (unsigned long long i = 0; i < qwCalls; ++i)
    {
        const CEngine_Script::SCode* lpBlock = lpCode + 5 * dwBlock;
        unsigned long dwBase = kContext.kStack.GetNumItems();
        kContext.kStack.AddMultiple(3);
        unsigned long* lpStack = kContext.kStack.GetData() + dwBase;
        for (int k = 0; k < 3; ++k)
            lpStack[k] = lpBlock[k].dwArgument;
        kRecord.lpScriptData = &kData;
        kRecord.lpParams = lpStack;
        kRecord.dwNumParams = 3;
        kRecord.lpUserData = nullptr;
        kRecord.fSleepTime = 0.0f;
        kRecord.lpContext = &kContext;
        unsigned long r = static_cast<unsigned long>(gkTable[dwBlock % 3](kRecord));
        if (!kContext.bActive || r == 0xFFFFFFFF || kContext.bInterrupted || kRecord.fSleepTime > 0.0f)
            break;
        kContext.kStack.Reset();
        dwBlock = lpBlock[4].dwArgument / 5;
        dwBlock = dwBlock < dwBlocks ? dwBlock : 0;
        if ((dwCounted += 4) > CEngine_ScriptSystem::LongSliceBudget)
        {
            dwCounted = 0;
            ++dwSlices;
        }
    }
    double d = Now() - dStart;
    gdwSlices = dwSlices;
    return d;
}
} // namespace

int main()
{
    CEngine_ScriptSystem kSystem;
    kSystem.RegisterEvent(L"OnStart");
    kSystem.RegisterObjectType(L"Int", &IntType);
    kSystem.RegisterFunction(L"Add", kFunctions[0], 1, 1, 2, 1);
    kSystem.RegisterFunction(L"Mul", kFunctions[1], 1, 1, 2, 1);
    kSystem.RegisterFunction(L"Sub", kFunctions[2], 1, 1, 2, 1);
    TGraph<CSys_DataNode> kGraph;
    BuildLoop(kGraph);
    CEngine_Script kScript;
    if (kSystem.CompileFunction(&kGraph, kScript, nullptr) != Res_Ok)
    {
        wprintf(L"compiling the loop failed\n");
        return 1;
    }
    CEngine_ScriptData kData;
    kSystem.CreateScriptDataFromScript(kData, kScript);

    // The machine is shared: each figure is the best of five rounds, the
    // three runs interleaved.
    unsigned long long qwA = 0, qwB = 0;
    double dA = 1e30, dB = 1e30, dPlain = 1e30, dFloor = 1e30;
    for (int r = 0; r < 5; ++r)
    {
        double d = RunScript(kSystem, kData, 1, 1, qwA);
        dA = d < dA ? d : dA;
        d = RunScript(kSystem, kData, 10000, 0, qwB);
        dB = d < dB ? d : dB;
        d = RunPlain(kData, qwB);
        dPlain = d < dPlain ? d : dPlain;
        d = RunFloor(kScript, kData, qwB);
        dFloor = d < dFloor ? d : dFloor;
    }
    unsigned long long qwPlain = qwB;
    double a = qwA / dA, b = qwB / dB, p = qwPlain / dPlain;
    wprintf(L"code: %lu op codes for 100 calls\n", kScript.kCode.GetNumItems());
    wprintf(L"(a) one context, long slices:   %12.0f calls/s (%llu calls in %.3f s)\n", a, qwA, dA);
    wprintf(L"(b) 10000 contexts, 10 a slice: %12.0f calls/s (%llu calls in %.3f s)\n", b, qwB, dB);
    wprintf(L"plain loop through pointers:    %12.0f calls/s (%llu calls in %.3f s)\n", p, qwPlain, dPlain);
    wprintf(L"floor, the slice's work per call:%12.0f calls/s (%llu calls in %.3f s)\n", qwPlain / dFloor, qwPlain,
            dFloor);
    wprintf(L"ratio (a) / plain: %.2f (target 0.33)\n", a / p);
    wprintf(L"ratio (b) / plain: %.2f (target 0.25)\n", b / p);
    wprintf(L"ratio floor / plain: %.2f (the most a slice reaches)\n", qwPlain / dFloor / p);
    kSystem.DestroyScriptData(&kData);
    return 0;
}
