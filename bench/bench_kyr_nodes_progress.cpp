// The progress-record and quest nodes and the random item holder on the
// sample level's world (maps\kyr\level_small from the run folder, a
// graphics device):
//  (a) a loop graph of 100 nodes (Player_Reputation_Switch,
//      Player_SharedData_Get, Player_SharedData_Set,
//      InteractionStack_ChechDataSequence and Quest_QuestStatus in turn;
//      every flow output leads to the next node, the last back to the
//      first) compiled from a "Level Loaded" handler and run as one context
//      with long slices for 200 ticks, beside direct calls of the same node
//      functions (taken from the registration) with a filled execution
//      record and the same parameter arrays, in the same order (target:
//      ours / direct >= 0.33). The reputation switch is registered through
//      a counting shim that both runs call, so the calls are counted;
//  (b) ItemHolder_ActivateRandom (Big, level 5) run as a script on 200
//      fresh holders (200 contexts started, then one tick), beside 200 direct treasure fills of fresh holders
//      with the same count and level, from the same seed (target: ours /
//      direct >= 0.9).
// Each figure is the best of five interleaved rounds; the machine is
// shared, so the figures are noisy.
//
//   bench_kyr_nodes_progress.exe
#include "bench_script_loop.h"
#include "bench_script_world.h"
#include "ulmex_kyr_scripting.h"
#include "ulmex_kyr_scripting_holders.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <vector>

namespace
{
const unsigned long NumNodes = 100;
const unsigned long NumKinds = 5;
const wchar_t* const kNodes[NumKinds] = {L"Player_Reputation_Switch", L"Player_SharedData_Get",
                                         L"Player_SharedData_Set", L"InteractionStack_ChechDataSequence",
                                         L"Quest_QuestStatus"};
const unsigned long kFlowOutputs[NumKinds] = {5, 1, 1, 2, 4};
const unsigned long NumHolders = 200;

// The reputation switch behind a counter.
PFN_ScriptFunction g_lpSwitch = nullptr;
unsigned long long g_qwSwitches = 0;
int CountedSwitch(CEngine_ScriptExecutionData& kData)
{
    ++g_qwSwitches;
    return g_lpSwitch(kData);
}

class CCountingSystem : public CKeepingSystem
{
public:
    Result RegisterFunctionByParams(PFN_ScriptFunction lpFunction, const wchar_t** lpDeclaration) override
    {
        if (lpDeclaration && lpDeclaration[0] && std::wcsstr(lpDeclaration[0], kNodes[0]))
        {
            g_lpSwitch = lpFunction;
            lpFunction = CountedSwitch;
        }
        return CKeepingSystem::RegisterFunctionByParams(lpFunction, lpDeclaration);
    }
};

// The inputs of each kind, from the objects: the faction, the shared index
// and value, the stack, its ten values and count, the quest.
void BuildLoop(TGraph<CSys_DataNode>& kGraph)
{
    for (unsigned long i = 0; i < NumNodes; ++i)
        *kGraph.Add()->GetName() = kNodes[i % NumKinds];
    const unsigned long dwFaction = AddObject(kGraph, L"Int", L"2");
    const unsigned long dwIndex = AddObject(kGraph, L"Int", L"17");
    const unsigned long dwValue = AddObject(kGraph, L"Int", L"5");
    const unsigned long dwStack = AddObject(kGraph, L"Int", L"9");
    std::vector<unsigned long> kData;
    for (int i = 0; i < 10; ++i)
        kData.push_back(AddObject(kGraph, L"Int", i < 2 ? L"6" : L"0"));
    const unsigned long dwCount = AddObject(kGraph, L"Int", L"2");
    const unsigned long dwQuest = AddObject(kGraph, L"Int", L"12");
    std::vector<unsigned long> kSequence = {dwStack};
    kSequence.insert(kSequence.end(), kData.begin(), kData.end());
    kSequence.push_back(dwCount);
    const std::vector<unsigned long> kInputs[NumKinds] = {
        {dwFaction}, {dwIndex, dwValue}, {dwIndex, dwValue}, kSequence, {dwQuest}};
    for (unsigned long i = 0; i < NumNodes; ++i)
    {
        TGraph<CSys_DataNode>::Node* lpNode = kGraph.GetNode(i);
        for (unsigned long j = 0; j < kFlowOutputs[i % NumKinds]; ++j)
            lpNode->AddLink((i + 1) % NumNodes, 0, 0);
        for (unsigned long t : kInputs[i % NumKinds])
            lpNode->AddLink(t, 0, 0);
    }
    TGraph<CSys_DataNode>::Node* lpEvent = kGraph.Add();
    *lpEvent->GetName() = L"Level Loaded";
    lpEvent->AddLink(0, 0, 0);
}

double RunScript(CEngine_ScriptSystem& kSystem, CEngine_ScriptData& kData, unsigned long long& qwCalls)
{
    g_qwSwitches = 0;
    kSystem.ExecuteFunction(kData, kSystem.GetRegisteredEventIndex(L"Level Loaded"),
                            CEngine_ScriptSystem::Flag_LongSlice);
    const double d0 = Now();
    for (int t = 0; t < 200; ++t)
        kSystem.MoveTime(0.016f);
    const double d = Now() - d0;
    qwCalls = NumKinds * g_qwSwitches;
    kSystem.RemoveAllActiveScripts();
    return d;
}

// (a): the loop as slices beside direct calls.
void BenchLoop(CCountingSystem& kSystem, SScriptInitData& kRecord)
{
    TGraph<CSys_DataNode> kGraph;
    BuildLoop(kGraph);
    CEngine_Script kScript;
    CEngine_ScriptData kData;
    std::vector<SCall> kCalls;
    if (!CompileLoop(kSystem, kGraph, kScript, kData, kCalls, NumNodes))
        return;
    unsigned long long qwCalls = 0;
    double dScript = 1e30, dDirect = 1e30;
    for (int r = 0; r < 5; ++r)
    {
        double d = RunScript(kSystem, kData, qwCalls);
        dScript = d < dScript ? d : dScript;
        d = RunDirect(kCalls, kData, &kRecord, qwCalls);
        dDirect = d < dDirect ? d : dDirect;
    }
    PrintSliceRatio(L"progress nodes, slices / direct:", qwCalls, dScript, dDirect);
    kSystem.DestroyScriptData(&kData);
}

// One ItemHolder_ActivateRandom node (Big, level 5) on a holder.
void BuildHolderGraph(TGraph<CSys_DataNode>& kGraph)
{
    *kGraph.Add()->GetName() = L"ItemHolder_ActivateRandom";
    const unsigned long dwHolder = AddObject(kGraph, L"ItemHolder", L"");
    const unsigned long dwSize = AddObject(kGraph, L"Int", L"2");
    const unsigned long dwLevel = AddObject(kGraph, L"Int", L"5");
    TGraph<CSys_DataNode>::Node* lpNode = kGraph.GetNode(0);
    lpNode->AddLink(0xFFFFFFFFUL, 0, 0);
    for (unsigned long t : {dwHolder, dwSize, dwLevel})
        lpNode->AddLink(t, 0, 0);
    TGraph<CSys_DataNode>::Node* lpEvent = kGraph.Add();
    *lpEvent->GetName() = L"Level Loaded";
    lpEvent->AddLink(0, 0, 0);
}

double RunHolderScripts(CEngine_ScriptSystem& kSystem, CEngine_Script& kScript, unsigned long& dwItems)
{
    std::vector<std::unique_ptr<CEngine_ScriptData>> kData(NumHolders);
    for (std::unique_ptr<CEngine_ScriptData>& k : kData)
    {
        k.reset(new CEngine_ScriptData);
        kSystem.CreateScriptDataFromScript(*k, kScript);
    }
    srand(500);
    const double d0 = Now();
    const unsigned long dwEvent = kSystem.GetRegisteredEventIndex(L"Level Loaded");
    for (std::unique_ptr<CEngine_ScriptData>& k : kData)
        kSystem.ExecuteFunction(*k, dwEvent, 0);
    kSystem.MoveTime(0.016f);
    const double d = Now() - d0;
    dwItems = 0;
    for (std::unique_ptr<CEngine_ScriptData>& k : kData)
    {
        CEngine_ScriptObjectType* lpObject = static_cast<CEngine_ScriptObjectType*>(k->GetObjectW(0, nullptr));
        if (lpObject && lpObject->GetTypeID() == CScript_ItemHolder::dwTypeID)
            dwItems += static_cast<CScript_ItemHolder*>(lpObject)->GetNumItems();
        kSystem.DestroyScriptData(k.get());
    }
    kSystem.RemoveAllActiveScripts();
    return d;
}

double RunHolderFills(SScriptInitData& kRecord, unsigned long& dwItems)
{
    std::vector<std::unique_ptr<CScript_ItemHolder>> kHolders(NumHolders);
    for (std::unique_ptr<CScript_ItemHolder>& k : kHolders)
    {
        k.reset(new CScript_ItemHolder);
        k->Set(L"", &kRecord);
    }
    srand(500);
    const double d0 = Now();
    for (std::unique_ptr<CScript_ItemHolder>& k : kHolders)
        k->CreateRandomItemsForTreasureTable(5, 9);
    const double d = Now() - d0;
    dwItems = 0;
    for (std::unique_ptr<CScript_ItemHolder>& k : kHolders)
        dwItems += k->GetNumItems();
    return d;
}

// (b): the random holder as a script beside direct fills.
void BenchHolders(CCountingSystem& kSystem, SScriptInitData& kRecord)
{
    TGraph<CSys_DataNode> kGraph;
    BuildHolderGraph(kGraph);
    CEngine_Script kScript;
    if (kSystem.CompileFunction(&kGraph, kScript, nullptr) != Res_Ok)
    {
        wprintf(L"compiling the holder graph failed\n");
        return;
    }
    double dScript = 1e30, dDirect = 1e30;
    unsigned long dwScriptItems = 0, dwDirectItems = 0;
    for (int r = 0; r < 5; ++r)
    {
        double d = RunHolderScripts(kSystem, kScript, dwScriptItems);
        dScript = d < dScript ? d : dScript;
        d = RunHolderFills(kRecord, dwDirectItems);
        dDirect = d < dDirect ? d : dDirect;
    }
    wprintf(L"(b) ItemHolder_ActivateRandom on %lu holders: %.4f s (%lu items)\n", NumHolders, dScript, dwScriptItems);
    wprintf(L"direct treasure fills of %lu holders:     %.4f s (%lu items)\n", NumHolders, dDirect, dwDirectItems);
    wprintf(L"random holders, ours / direct: %.2f (target 0.9)\n", dDirect / dScript);
}
} // namespace

int main()
{
    CCountingSystem kSystem;
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    SScriptInitData kRecord{};
    kSystem.SetUserData(&kRecord);
    const bool bDone =
        BenchOnSampleWorld(L"BenchNodesProgress", kSystem, kRecord, [&](CKyr_World&, CEngine_Animation_System&) {
            BenchLoop(kSystem, kRecord);
            BenchHolders(kSystem, kRecord);
            return true;
        });
    if (!bDone)
        wprintf(L"skipped: no graphics device, or the sample level did not load (run the build)\n");
    return 0;
}
