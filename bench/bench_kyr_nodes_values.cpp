// The game's value and flow nodes in the script runtime: a loop graph of 100
// library nodes (Int_Add, Float_Multiply, Boolean_Toggle,
// Switch_And_Increment_5, Random10 in turn; every flow output leads to the
// next node, the last back to the first) compiled from a "Level Loaded"
// handler and run
//  (a) as one context with long slices for 1,000 ticks, beside direct calls
//      of the same node functions (taken from the registration) with a
//      filled execution record and the same parameter arrays, in the same
//      order (target: ours / direct >= 0.33);
//  (b) as 1,000 and then 2,000 contexts with normal slices for 1,000 ticks,
//      all on the one instance of the script (target: the time of 2,000 at
//      most 2.1 x the time of 1,000).
//  (c) 1,000 animations of the lever (Animation objects bound to the Entity
//      "lever_01" by "Animation Bind To Entity" and registered looping) on
//      the sample level (maps\kyr\level_small, from the run folder, with a
//      graphics device), 200 animation-system updates of 16 ms, beside the
//      same 200 x 1,000 UpdateEntityAnimation calls with the same times
//      (target: direct / ours >= 0.8).
// The Int_Add nodes count (n = n + 1): the calls made are five times that
// count. Each figure is the best of five interleaved rounds; the
// machine is shared, so the figures are noisy.
//
//   bench_kyr_nodes_values.exe
#include "bench_device.h"
#include "bench_script_loop.h"
#include "bench_script_world.h"
#include "ulmex_kyr_scripting.h"
#include "ulmex_kyr_world.h"

#include "core_animation_system.h"
#include "ulmex_physics_system.h"

#include "core_scriptsystem_script.h"
#include "core_templates_graph.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
const unsigned long NumNodes = 100;
const wchar_t* const kNodes[5] = {L"Int_Add", L"Float_Multiply", L"Boolean_Toggle", L"Switch_And_Increment_5",
                                  L"Random10"};
const unsigned long kFlowOutputs[5] = {1, 1, 1, 5, 10};

// The objects: 0 n (the count), 1 one, 2 f, 3 g, 4 h, 5 the Bool, 6 the
// switches' Float (2.5: output 2; a Float is not counted on, so contexts
// sharing the objects never run a switch out of its outputs).
struct SObjects
{
    unsigned long n, one, f, g, h, b, s;
};

void BuildLoop(TGraph<CSys_DataNode>& kGraph)
{
    for (unsigned long i = 0; i < NumNodes; ++i)
        *kGraph.Add()->GetName() = kNodes[i % 5];
    SObjects o;
    o.n = AddObject(kGraph, L"Int", L"0");
    o.one = AddObject(kGraph, L"Int", L"1");
    o.f = AddObject(kGraph, L"Float", L"1.5");
    o.g = AddObject(kGraph, L"Float", L"0.75");
    o.h = AddObject(kGraph, L"Float", L"0");
    o.b = AddObject(kGraph, L"Bool", L"0");
    o.s = AddObject(kGraph, L"Float", L"2.5");
    for (unsigned long i = 0; i < NumNodes; ++i)
    {
        TGraph<CSys_DataNode>::Node* lpNode = kGraph.GetNode(i);
        for (unsigned long j = 0; j < kFlowOutputs[i % 5]; ++j)
            lpNode->AddLink((i + 1) % NumNodes, 0, 0);
        std::vector<unsigned long> kInputs;
        switch (i % 5)
        {
            case 0: kInputs = {o.n, o.one, o.n}; break;
            case 1: kInputs = {o.f, o.g, o.h}; break;
            case 2: kInputs = {o.b}; break;
            case 3: kInputs = {o.s}; break;
            default: break;
        }
        for (unsigned long t : kInputs)
            lpNode->AddLink(t, 0, 0);
    }
    TGraph<CSys_DataNode>::Node* lpEvent = kGraph.Add();
    *lpEvent->GetName() = L"Level Loaded";
    lpEvent->AddLink(0, 0, 0);
}

void ResetCount(CEngine_ScriptData& kData)
{
    if (CScript_Int* lpCount = IntAt(kData, 0))
        lpCount->Set(0);
}

unsigned long long CallsOf(CEngine_ScriptData& kData)
{
    CScript_Int* lpCount = IntAt(kData, 0);
    return lpCount ? 5ull * static_cast<unsigned int>(lpCount->GetInt()) : 0;
}

// dwContexts contexts of the script's data for the ticks. Seconds;
// *lpCalls receives the calls made.
double RunScript(CEngine_ScriptSystem& kSystem, CEngine_ScriptData& kData, unsigned long dwContexts,
                 unsigned long dwFlags, int iTicks, unsigned long long* lpCalls)
{
    const unsigned long dwEvent = kSystem.GetRegisteredEventIndex(L"Level Loaded");
    ResetCount(kData);
    for (unsigned long i = 0; i < dwContexts; ++i)
        kSystem.ExecuteFunction(kData, dwEvent, dwFlags);
    const double d0 = Now();
    for (int t = 0; t < iTicks; ++t)
        kSystem.MoveTime(0.016f);
    const double d = Now() - d0;
    *lpCalls = CallsOf(kData);
    kSystem.RemoveAllActiveScripts();
    return d;
}

const unsigned long NumAnimations = 1000;
const int NumFrames = 200;
const float FrameStep = 0.016f;

// The lever, its animations bound and registered, and the same updates made
// directly.
struct SAnimationBench
{
    CEngine_ScriptData kData;
    CScript_Entity* lpLever = nullptr;
    std::vector<CAnimation_Instance*> kInstances;
};

CEngine_ScriptObjectType* ObjectOf(CEngine_ScriptData& kData, unsigned long i)
{
    return static_cast<CEngine_ScriptObjectType*>(kData.GetObjectW(i, nullptr));
}

// Objects: the lever's Entity, then the Animations; each bound by the node.
bool BindAnimations(CKeepingSystem& kSystem, SAnimationBench& k)
{
    CEngine_Script kScript;
    kScript.kDataTemplate.AddObject(kSystem.GetRegisteredTypeIndex(L"Entity"), L"lever_01");
    for (unsigned long i = 0; i < NumAnimations; ++i)
        kScript.kDataTemplate.AddObject(kSystem.GetRegisteredTypeIndex(L"Animation"),
                                        L"animations\\kyr\\level_a\\lever.animation");
    if (kSystem.CreateScriptDataFromScript(k.kData, kScript) != Res_Ok)
        return false;
    k.lpLever = static_cast<CScript_Entity*>(ObjectOf(k.kData, 0));
    const PFN_ScriptFunction lpBind =
        kSystem.kFunctions[kSystem.GetRegisteredFunctionIndex(L"Animation Bind To Entity")];
    CEngine_ScriptExecutionData kCall;
    for (unsigned long i = 1; i <= NumAnimations; ++i)
    {
        unsigned long kParams[2] = {i, 0};
        kCall.lpScriptData = &k.kData;
        kCall.lpParams = kParams;
        kCall.dwNumParams = 2;
        kCall.lpUserData = kSystem.GetUserData();
        kCall.fSleepTime = 0.0f;
        kCall.lpContext = nullptr;
        lpBind(kCall);
        k.kInstances.push_back(static_cast<CScript_Animation*>(ObjectOf(k.kData, i))->GetAnimationInstance());
    }
    return k.lpLever->GetEntity() != nullptr;
}

double RunBound(CEngine_Animation_System& kAnimations, SAnimationBench& k)
{
    for (CAnimation_Instance* lpInstance : k.kInstances)
    {
        lpInstance->Rewind();
        kAnimations.RegisterAnimationInstance(lpInstance, Anim_LeaveAtEnd | Anim_Loop);
    }
    const double d0 = Now();
    for (int f = 0; f < NumFrames; ++f)
        kAnimations.MoveTime(FrameStep);
    const double d = Now() - d0;
    for (CAnimation_Instance* lpInstance : k.kInstances)
        kAnimations.UnregisterAnimationInstance(lpInstance);
    return d;
}

double RunDirectAnimations(CKyr_Level& kLevel, SAnimationBench& k)
{
    CScript_Entity::EntityNode* lpNode = k.lpLever->GetEntity();
    const CMath_Vector3 v(0.0f, 0.0f, 0.0f);
    const float fLength = k.kInstances[0]->GetAnimation()->GetLength();
    const double d0 = Now();
    float t = 0.0f;
    for (int f = 0; f < NumFrames; ++f)
    {
        t += FrameStep;
        if (t > fLength)
            t = 0.0f;
        for (unsigned long i = 0; i < NumAnimations; ++i)
            kLevel.UpdateEntityAnimation(lpNode, t, v);
    }
    return Now() - d0;
}

// (c)'s rounds and figures.
void ReportAnimations(CKyr_World& kWorld, CEngine_Animation_System& kAnimations, SAnimationBench& k)
{
    double dOurs = 1e30, dDirect = 1e30;
    for (int r = 0; r < 5; ++r)
    {
        Scripting_ResetAnimationCounter();
        double d = RunBound(kAnimations, k);
        dOurs = d < dOurs ? d : dOurs;
        d = RunDirectAnimations(*kWorld.GetLevel(), k);
        dDirect = d < dDirect ? d : dDirect;
    }
    const double dCalls = static_cast<double>(NumAnimations) * NumFrames;
    wprintf(L"(c) bound animations, %lu a frame:  %12.0f updates/s (%lu counted in the last round)\n", NumAnimations,
            dCalls / dOurs, Scripting_GetAnimationCounter());
    wprintf(L"direct UpdateEntityAnimation calls: %12.0f updates/s\n", dCalls / dDirect);
    wprintf(L"entity animations, direct / ours: %.2f (target 0.8)\n", dDirect / dOurs);
}

// (c) on the sample level; false when it cannot be made here.
bool BenchAnimations(CKeepingSystem& kSystem, SScriptInitData& kRecord)
{
    return BenchOnSampleWorld(L"BenchNodesValues", kSystem, kRecord,
                              [&](CKyr_World& kWorld, CEngine_Animation_System& kAnimations) {
                                  SAnimationBench k;
                                  const bool bBound = BindAnimations(kSystem, k);
                                  if (bBound)
                                      ReportAnimations(kWorld, kAnimations, k);
                                  kSystem.DestroyScriptData(&k.kData);
                                  return bBound;
                              });
}
} // namespace

int main()
{
    CKeepingSystem kSystem;
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    SScriptInitData kRecord{};
    kSystem.SetUserData(&kRecord);
    TGraph<CSys_DataNode> kGraph;
    BuildLoop(kGraph);
    CEngine_Script kScript;
    if (kSystem.CompileFunction(&kGraph, kScript, nullptr) != Res_Ok)
    {
        wprintf(L"compiling the loop failed\n");
        return 1;
    }
    CEngine_ScriptData kData;
    if (kSystem.CreateScriptDataFromScript(kData, kScript) != Res_Ok)
    {
        wprintf(L"the script's data could not be made\n");
        return 1;
    }
    const std::vector<SCall> kCalls = CallsOf(kScript, kSystem);
    if (kCalls.size() != NumNodes)
    {
        wprintf(L"the loop compiled to %u calls, not %lu\n", static_cast<unsigned>(kCalls.size()), NumNodes);
        return 1;
    }

    unsigned long long qwA = 0, qwOne = 0, qwTwo = 0;
    double dA = 1e30, dDirect = 1e30, dOne = 1e30, dTwo = 1e30;
    for (int r = 0; r < 5; ++r)
    {
        double d = RunScript(kSystem, kData, 1, CEngine_ScriptSystem::Flag_LongSlice, 1000, &qwA);
        dA = d < dA ? d : dA;
        ResetCount(kData);
        d = RunDirect(kCalls, kData, &kRecord, qwA);
        dDirect = d < dDirect ? d : dDirect;
        d = RunScript(kSystem, kData, 1000, 0, 1000, &qwOne);
        dOne = d < dOne ? d : dOne;
        d = RunScript(kSystem, kData, 2000, 0, 1000, &qwTwo);
        dTwo = d < dTwo ? d : dTwo;
    }
    const double a = qwA / dA, p = qwA / dDirect;
    wprintf(L"code: %lu op codes for %lu calls\n", kScript.kCode.GetNumItems(), NumNodes);
    wprintf(L"(a) one context, long slices: %12.0f calls/s (%llu calls in %.3f s)\n", a, qwA, dA);
    wprintf(L"direct calls, same records:   %12.0f calls/s (%llu calls in %.3f s)\n", p, qwA, dDirect);
    wprintf(L"(b) 1000 contexts, 1000 ticks: %12.0f calls/s (%llu calls in %.3f s)\n", qwOne / dOne, qwOne, dOne);
    wprintf(L"(b) 2000 contexts, 1000 ticks: %12.0f calls/s (%llu calls in %.3f s)\n", qwTwo / dTwo, qwTwo, dTwo);
    wprintf(L"value nodes, ratio (a) / direct: %.2f (target 0.33)\n", a / p);
    wprintf(L"value nodes, time 2000 / 1000 contexts: %.2f (target 2.1)\n", dTwo / dOne);
    kSystem.DestroyScriptData(&kData);
    if (!BenchAnimations(kSystem, kRecord))
        wprintf(L"(c) skipped: no graphics device or the sample level did not load (run the build)\n");
    return 0;
}
