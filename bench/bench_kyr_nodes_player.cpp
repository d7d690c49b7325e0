// The player nodes on the sample level's world (maps\kyr\level_small from
// the run folder, a graphics device, the local player made from the
// player's creature file, 300 items spread over its 1,050 carried slots):
//  (a) a loop graph of 99 nodes (Player_Skills_CheckMining,
//      Player_Item_DoesHaveItem and Player_Experience_Add in turn; every
//      flow output leads to the next node, the last back to the first)
//      compiled from a "Level Loaded" handler and run as one context with
//      long slices for 200 ticks, beside direct calls of the same node
//      functions (taken from the registration) with a filled execution
//      record, the same parameter arrays and the same records, in the same
//      order (target: ours / direct >= 0.33);
//  (b) Player_Item_DoesHaveItem called directly over the 1,050 slots,
//      beside a plain loop that sums the same stacks of the same slot array
//      (target: ours / plain >= 0.8).
// The experience nodes count the calls (the player's experience grows by 1
// a call, setting 1). Each figure is the best of five interleaved rounds;
// the machine is shared, so the figures are noisy.
//
//   bench_kyr_nodes_player.exe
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
#include <vector>

namespace
{
const unsigned long NumNodes = 99;
const wchar_t* const kNodes[3] = {L"Player_Skills_CheckMining", L"Player_Item_DoesHaveItem", L"Player_Experience_Add"};
const unsigned long kFlowOutputs[3] = {2, 2, 1};
const unsigned short Keys = 21;

// Objects: the skill modifier, the keys' type, variation and amount, the
// experience of a call.
void BuildLoop(TGraph<CSys_DataNode>& kGraph)
{
    for (unsigned long i = 0; i < NumNodes; ++i)
        *kGraph.Add()->GetName() = kNodes[i % 3];
    const unsigned long dwModifier = AddObject(kGraph, L"Int", L"3");
    const unsigned long dwType = AddObject(kGraph, L"Int", L"21");
    const unsigned long dwVariation = AddObject(kGraph, L"Int", L"0");
    const unsigned long dwAmount = AddObject(kGraph, L"Int", L"150");
    const unsigned long dwOne = AddObject(kGraph, L"Int", L"1");
    for (unsigned long i = 0; i < NumNodes; ++i)
    {
        TGraph<CSys_DataNode>::Node* lpNode = kGraph.GetNode(i);
        for (unsigned long j = 0; j < kFlowOutputs[i % 3]; ++j)
            lpNode->AddLink((i + 1) % NumNodes, 0, 0);
        std::vector<unsigned long> kInputs;
        if (i % 3 == 0)
            kInputs = {dwModifier};
        else if (i % 3 == 1)
            kInputs = {dwType, dwVariation, dwAmount};
        else
            kInputs = {dwOne};
        for (unsigned long t : kInputs)
            lpNode->AddLink(t, 0, 0);
    }
    TGraph<CSys_DataNode>::Node* lpEvent = kGraph.Add();
    *lpEvent->GetName() = L"Level Loaded";
    lpEvent->AddLink(0, 0, 0);
}

double RunScript(CEngine_ScriptSystem& kSystem, CEngine_ScriptData& kData, CDataBase_CreatureData& kPlayer,
                 unsigned long long& qwCalls)
{
    kPlayer.iExperience = 0;
    kSystem.ExecuteFunction(kData, kSystem.GetRegisteredEventIndex(L"Level Loaded"),
                            CEngine_ScriptSystem::Flag_LongSlice);
    const double d0 = Now();
    for (int t = 0; t < 200; ++t)
        kSystem.MoveTime(0.016f);
    const double d = Now() - d0;
    qwCalls = 3ull * static_cast<unsigned int>(kPlayer.iExperience);
    kSystem.RemoveAllActiveScripts();
    return d;
}

volatile unsigned long g_dwSink;

// The same test as the node: stacks of the keys of variation 0.
double RunPlain(const CDataBase_CreatureData& kPlayer, int iCalls)
{
    const double d0 = Now();
    for (int r = 0; r < iCalls; ++r)
    {
        unsigned long dwSum = 0;
        for (const CDataBase_ItemInstance& k : kPlayer.kItems)
            if (k.wItemTemplate != 0xFFFF && k.wItemTemplate == Keys && k.wVariation == 0)
                dwSum += k.wNumItems;
        g_dwSink = dwSum >= 150;
    }
    return Now() - d0;
}

double RunNode(const SCall& c, CEngine_ScriptData& kData, SScriptInitData* lpRecord, int iCalls)
{
    const double d0 = Now();
    for (int r = 0; r < iCalls; ++r)
    {
        CEngine_ScriptExecutionData k = CallRecord(kData, c, lpRecord);
        g_dwSink = c.lpFunction(k);
    }
    return Now() - d0;
}

// 300 stacks spread over the carried slots, keys of variation 0 and 1 and
// food among them.
void FillItems(CDataBase_CreatureData& kPlayer)
{
    for (unsigned long i = 0; i < CDataBase_CreatureData::NumItems; ++i)
    {
        CDataBase_ItemInstance& k = kPlayer.kItems[i];
        k.Reset();
        if (i % 7 >= 2)
            continue;
        k.wItemTemplate = i % 3 == 0 ? 19 : Keys;
        k.wVariation = static_cast<unsigned short>(i % 2);
        k.wNumItems = static_cast<unsigned short>(1 + i % 4);
    }
}

void Bench(CKeepingSystem& kSystem, SScriptInitData& kRecord, CDataBase_CreatureData& kPlayer)
{
    TGraph<CSys_DataNode> kGraph;
    BuildLoop(kGraph);
    CEngine_Script kScript;
    CEngine_ScriptData kData;
    std::vector<SCall> kCalls;
    if (!CompileLoop(kSystem, kGraph, kScript, kData, kCalls, NumNodes))
        return;
    unsigned long long qwCalls = 0;
    const int iScans = 20000;
    double dScript = 1e30, dDirect = 1e30, dNode = 1e30, dPlain = 1e30;
    for (int r = 0; r < 5; ++r)
    {
        double d = RunScript(kSystem, kData, kPlayer, qwCalls);
        dScript = d < dScript ? d : dScript;
        d = RunDirect(kCalls, kData, &kRecord, qwCalls);
        dDirect = d < dDirect ? d : dDirect;
        d = RunNode(kCalls[1], kData, &kRecord, iScans);
        dNode = d < dNode ? d : dNode;
        d = RunPlain(kPlayer, iScans);
        dPlain = d < dPlain ? d : dPlain;
    }
    PrintSliceRatio(L"player nodes, slices / direct:", qwCalls, dScript, dDirect);
    wprintf(L"(b) DoesHaveItem over 1050 slots: %10.0f scans/s\n", iScans / dNode);
    wprintf(L"plain loop over the same slots:   %10.0f scans/s\n", iScans / dPlain);
    wprintf(L"DoesHaveItem, ours / plain: %.2f (target 0.8)\n", dPlain / dNode);
    kSystem.DestroyScriptData(&kData);
}

// The sample level's world with the local player; false when it cannot be
// made here.
bool BenchOnWorld(CKeepingSystem& kSystem, SScriptInitData& kRecord)
{
    return BenchOnSampleWorld(
        L"BenchNodesPlayer", kSystem, kRecord, [&](CKyr_World& kWorld, CEngine_Animation_System&) {
            CKyr_Level* lpLevel = kWorld.GetLevel();
            const unsigned long long qwPlayer = lpLevel->GetUniqueDynamicEntityID();
            CMath_VectorSpace vs;
            vs.Reset();
            vs.kPosition = CMath_Vector3(24.0f, 0.0f, 24.0f);
            CKyr_DynamicEntity* lpPlayer = nullptr;
            if (lpLevel->AddDynamicEntityFromDataBase(L"gamedata\\kyr\\creatures\\templates\\male_normal.creature",
                                                      qwPlayer, vs) == Res_Ok)
                lpPlayer = lpLevel->GetDynamicEntityByID(qwPlayer);
            if (!lpPlayer || !lpPlayer->GetCreatureData())
                return false;
            lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
            kWorld.GetPlayerData()->SetExperienceForLevelUp(1);
            FillItems(*lpPlayer->GetCreatureData());
            Bench(kSystem, kRecord, *lpPlayer->GetCreatureData());
            return true;
        });
}
} // namespace

int main()
{
    CKeepingSystem kSystem;
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    SScriptInitData kRecord{};
    kSystem.SetUserData(&kRecord);
    if (!BenchOnWorld(kSystem, kRecord))
        wprintf(L"skipped: no graphics device, or the sample level or the player did not load (run the build)\n");
    return 0;
}
