// The world group's nodes in the script runtime:
//  (a) a loop graph of 100 nodes (World_DayTime, World_IsNoon,
//      World_IsTimeInterval, World_SetTitle, World_SetTitleSmall in turn,
//      the hundredth an Int_Add that counts the rounds; every flow output
//      leads to the next node, the last back to the first) run as one
//      context with long slices for 1,000 ticks on a world of its own,
//      beside direct calls of the same node functions (taken from the
//      registration) with a filled execution record and the same parameter
//      arrays, in the same order (target: ours / direct >= 0.33);
//  (b) one run of the pillar generator (World_CreatePhysical2RelativeToPlayer:
//      50 graph texts written and parsed, 50 dynamic entities with convex
//      actors) on the sample level (maps\kyr\level_small, with a graphics
//      device and the physics layer), beside 50 AddDynamicEntity calls
//      from one graph parsed in advance, each with the same actor, hull and
//      velocity (target: ours / direct <= 1.5 in time).
// Each figure is the best of five interleaved rounds (eleven for (b)); the
// machine is shared, so the figures are noisy.
//
//   bench_kyr_nodes_world.exe   (from the run folder, after the build, which
//                                makes the pillar's models and hulls)
#include "bench_device.h"
#include "bench_script_loop.h"
#include "ulmex_kyr_scripting.h"
#include "ulmex_kyr_scripting_nodes_temporary.h"
#include "ulmex_kyr_world.h"

#include "core_animation_system.h"
#include "core_file_parser.h"
#include "core_scriptsystem_script.h"
#include "core_templates_graph.h"
#include "ulmex_physics_system.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
typedef TGraph<CSys_DataNode> Graph;

const unsigned long NumNodes = 100;
const wchar_t* const kNodes[5] = {L"World_DayTime", L"World_IsNoon", L"World_IsTimeInterval", L"World_SetTitle",
                                  L"World_SetTitleSmall"};
const unsigned long kFlowOutputs[5] = {2, 2, 2, 1, 1};

// Objects: the count, one, From, To, the title String, the Color.
void BuildLoop(Graph& kGraph)
{
    for (unsigned long i = 0; i < NumNodes; ++i)
        *kGraph.Add()->GetName() = i + 1 == NumNodes ? L"Int_Add" : kNodes[i % 5];
    const unsigned long n = AddObject(kGraph, L"Int", L"0"), one = AddObject(kGraph, L"Int", L"1");
    const unsigned long from = AddObject(kGraph, L"Float", L"8"), to = AddObject(kGraph, L"Float", L"12");
    const unsigned long title = AddObject(kGraph, L"String", L"scripts\\tests\\greeting");
    const unsigned long color = AddObject(kGraph, L"Color", L"1 0.5 0");
    for (unsigned long i = 0; i < NumNodes; ++i)
    {
        Graph::Node* lpNode = kGraph.GetNode(i);
        const bool bCounter = i + 1 == NumNodes;
        for (unsigned long j = 0; j < (bCounter ? 1 : kFlowOutputs[i % 5]); ++j)
            lpNode->AddLink((i + 1) % NumNodes, 0, 0);
        std::vector<unsigned long> kInputs;
        if (bCounter)
            kInputs = {n, one, n};
        else if (i % 5 == 2)
            kInputs = {from, to};
        else if (i % 5 == 3)
            kInputs = {title};
        else if (i % 5 == 4)
            kInputs = {title, color};
        for (unsigned long t : kInputs)
            lpNode->AddLink(t, 0, 0);
    }
    Graph::Node* lpEvent = kGraph.Add();
    *lpEvent->GetName() = L"Level Loaded";
    lpEvent->AddLink(0, 0, 0);
}

CScript_Int* Count(CEngine_ScriptData& kData)
{
    CEngine_ScriptObjectType* lpObject = static_cast<CEngine_ScriptObjectType*>(kData.GetObjectW(0, nullptr));
    return lpObject && lpObject->GetTypeID() == CScript_Int::dwTypeID ? static_cast<CScript_Int*>(lpObject) : nullptr;
}

double RunScript(CEngine_ScriptSystem& kSystem, CEngine_ScriptData& kData, unsigned long long* lpCalls)
{
    Count(kData)->Set(0);
    kSystem.ExecuteFunction(kData, kSystem.GetRegisteredEventIndex(L"Level Loaded"),
                            CEngine_ScriptSystem::Flag_LongSlice);
    const double d0 = Now();
    for (int t = 0; t < 1000; ++t)
        kSystem.MoveTime(0.016f);
    const double d = Now() - d0;
    *lpCalls = NumNodes * static_cast<unsigned long long>(static_cast<unsigned int>(Count(kData)->GetInt()));
    kSystem.RemoveAllActiveScripts();
    return d;
}

bool BenchSlices(CKeepingSystem& kSystem, SScriptInitData& kRecord)
{
    CKyr_World kWorld; // never created: the hour and the titles are there
    kRecord.lpWorld = &kWorld;
    Graph kGraph;
    BuildLoop(kGraph);
    CEngine_Script kScript;
    CEngine_ScriptData kData;
    std::vector<SCall> kCalls;
    if (!CompileLoop(kSystem, kGraph, kScript, kData, kCalls))
        return false;
    unsigned long long qwCalls = 0;
    double dOurs = 1e30, dDirect = 1e30;
    for (int r = 0; r < 5; ++r)
    {
        double d = RunScript(kSystem, kData, &qwCalls);
        dOurs = d < dOurs ? d : dOurs;
        d = RunDirect(kCalls, kData, &kRecord, qwCalls);
        dDirect = d < dDirect ? d : dDirect;
    }
    PrintSliceRatio(L"time-of-day and title nodes, ratio slices / direct:", qwCalls, dOurs, dDirect);
    kSystem.DestroyScriptData(&kData);
    kRecord.lpWorld = nullptr;
    return true;
}

// ---- (b) the pillar --------------------------------------------------------

// The dynamic entities from index dwFirst on go at once.
void DropFrom(CKyr_Level& kLevel, unsigned long dwFirst)
{
    for (unsigned long i = kLevel.GetNumDynamicEntities(); i-- > dwFirst;)
        kLevel.DeleteDynamicEntity(i);
}

double RunPillar(PFN_ScriptFunction lpNode, CEngine_ScriptData& kData, SScriptInitData* lpRecord)
{
    unsigned long kParams[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    CEngine_ScriptExecutionData kCall;
    kCall.lpScriptData = &kData;
    kCall.lpParams = kParams;
    kCall.dwNumParams = 11;
    kCall.lpUserData = lpRecord;
    kCall.fSleepTime = 0.0f;
    kCall.lpContext = nullptr;
    const double d0 = Now();
    lpNode(kCall);
    return Now() - d0;
}

// What the generator does per fragment, from one graph parsed beforehand.
double RunDirectPillar(CKyr_World& kWorld, Graph& kGraph, const CMath_VectorSpace& kBase)
{
    CKyr_Level* lpLevel = kWorld.GetLevel();
    wchar_t szPath[256];
    const double d0 = Now();
    for (unsigned long k = 1; k <= Pillar_NumFragments; ++k)
    {
        CMath_VectorSpace kSpace = kBase;
        kSpace.kPosition = kSpace.kPosition + Pillar_GetFragmentOffset(k);
        CKyr_DynamicEntity* e = lpLevel->AddDynamicEntity(kGraph, CKyr_DynamicEntity::NoID, kSpace, 1);
        if (!e)
            continue;
        e->SetTime(4.0f);
        kWorld.GetPhysicsSystem()->AddActor(e->GetActor(), kSpace.kPosition);
        if (!e->GetActor().IsValid())
            continue;
        swprintf(szPath, 256, L"models\\kyr\\destruction\\pillar\\Box02_Part_%lu.cooked", k);
        e->GetActor()->AddConvexMesh(CMath_Vector3(0.0f, 0.0f, 0.0f), szPath);
        e->GetActor()->Create(0);
        e->GetActor()->SetLinearVelocity(CMath_Vector3(0.0f, 1.0f, 0.0f));
    }
    return Now() - d0;
}

// The node's eleven objects: names, delay, offsets, velocity, timeout, model.
bool PillarData(CKeepingSystem& kSystem, CEngine_ScriptData& kData)
{
    CEngine_Script kScript;
    const unsigned long dwName = kSystem.GetRegisteredTypeIndex(L"ObjectName");
    const unsigned long dwFloat = kSystem.GetRegisteredTypeIndex(L"Float");
    kScript.kDataTemplate.AddObject(dwName, L"unused");
    kScript.kDataTemplate.AddObject(dwName, L"animations\\kyr\\tests\\flash.animation");
    for (const wchar_t* lpValue : {L"0", L"1", L"0", L"2", L"0", L"1", L"0", L"4"})
        kScript.kDataTemplate.AddObject(dwFloat, lpValue);
    kScript.kDataTemplate.AddObject(dwName, L"models\\kyr\\destruction\\pillar\\pillar.model");
    return kSystem.CreateScriptDataFromScript(kData, kScript) == Res_Ok;
}

bool BenchPillar(CKeepingSystem& kSystem, SScriptInitData& kRecord)
{
    HWND hWindow = MakeWindow(L"BenchNodesWorld", 320, 240);
    CBenchSystem kGraphics;
    if (kGraphics.Create(1, hWindow) != Res_Ok)
        return false;
    Physics_SetApplicationId("");
    CPhysics_System kPhysics;
    bool bDone = false;
    if (kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) == Res_Ok)
    {
        CEngine_Animation_System kAnimations;
        std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
        lpWorld->SetPhysicsSystem(&kPhysics);
        kRecord.lpGraphicsSystem = &kGraphics;
        kRecord.lpAnimationSystem = &kAnimations;
        kRecord.lpWorld = lpWorld.get();
        lpWorld->SetScriptEntityPointer(&kRecord.lpScriptEntity);
        CEngine_ScriptData kData;
        if (lpWorld->Create(&kGraphics, nullptr, &kSystem, &kAnimations, nullptr, L"maps\\kyr\\level_small", nullptr) ==
                Res_Ok &&
            PillarData(kSystem, kData))
        {
            CKyr_Level* lpLevel = lpWorld->GetLevel();
            CMath_VectorSpace kPlace;
            kPlace.Reset();
            kPlace.kPosition = CMath_Vector3(24.0f, 10.0f, 24.0f);
            Graph kEmpty;
            CKyr_DynamicEntity* lpPlayer = lpLevel->AddDynamicEntity(kEmpty, CKyr_DynamicEntity::NoID, kPlace, 0);
            lpPlayer->SetFlags(lpPlayer->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
            const unsigned long dwFirst = lpLevel->GetNumDynamicEntities();
            CFile_Parser kParser;
            Pillar_WriteFragmentGraph(kParser, 1);
            kParser.SetOffset(2);
            Graph kGraph;
            kGraph.Load(&kParser, nullptr);
            CMath_VectorSpace kBase = kPlace;
            kBase.kPosition = kBase.kPosition + CMath_Vector3(1.0f, 0.0f, 2.0f);
            const PFN_ScriptFunction lpNode =
                kSystem.kFunctions[kSystem.GetRegisteredFunctionIndex(L"World_CreatePhysical2RelativeToPlayer")];
            double dOurs = 1e30, dDirect = 1e30;
            unsigned long dwShapes = 0;
            for (int r = 0; r < 11; ++r)
            {
                double d = RunPillar(lpNode, kData, &kRecord);
                dOurs = d < dOurs ? d : dOurs;
                dwShapes = 0;
                for (unsigned long i = dwFirst; i < lpLevel->GetNumDynamicEntities(); ++i)
                {
                    CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i);
                    dwShapes += e->GetActor().IsValid() ? e->GetActor()->GetNumShapes() : 0;
                }
                DropFrom(*lpLevel, dwFirst);
                kPhysics.MoveTime(0.016f, 0, 0);
                d = RunDirectPillar(*lpWorld, kGraph, kBase);
                dDirect = d < dDirect ? d : dDirect;
                DropFrom(*lpLevel, dwFirst);
                kPhysics.MoveTime(0.016f, 0, 0);
            }
            wprintf(L"(b) pillar generator, one run: %8.3f ms (%lu hulls made)\n", dOurs * 1000.0, dwShapes);
            wprintf(L"50 AddDynamicEntity + actors from one graph: %8.3f ms\n", dDirect * 1000.0);
            wprintf(L"pillar run, time generator / direct: %.2f (target 1.5)\n", dOurs / dDirect);
            bDone = dwShapes == Pillar_NumFragments;
            if (!bDone)
                wprintf(L"(the pillar's .cooked hulls are missing: run the build)\n");
        }
        kSystem.DestroyScriptData(&kData);
        lpWorld.reset();
        kPhysics.Destroy();
    }
    kRecord = SScriptInitData{};
    Physics_SetApplicationId(nullptr);
    DestroyWindow(hWindow);
    return bDone;
}
} // namespace

int main()
{
    CKeepingSystem kSystem;
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    SScriptInitData kRecord{};
    kSystem.SetUserData(&kRecord);
    if (!BenchSlices(kSystem, kRecord))
    {
        wprintf(L"compiling the loop failed\n");
        return 1;
    }
    if (!BenchPillar(kSystem, kRecord))
        wprintf(L"(b) skipped or incomplete: no graphics device, physics or sample level (run the build)\n");
    return 0;
}
