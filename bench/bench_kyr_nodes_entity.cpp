// The game's entity, sound and SFX nodes on the sample level
// (maps\kyr\level_small from the run folder, with a graphics device, the
// test sound device and a local player), each beside a direct form:
//  (a) a loop graph of 100 nodes (Int_Increment, Entity_ToggleFlag,
//      EntityLight_SetRadius, EntityEffect_IsActive,
//      EntityModel_GetMaterialSet in turn, on the lamp "lamp_01" given 50
//      more named lights; the light looked up is the one found last) run as
//      one context with long slices for 200 ticks, beside direct calls of
//      the same node functions with the same parameter arrays (target:
//      ours / direct >= 0.33);
//  (b) 1,000 calls of Sound_Play_From_Entity on one sound, beside the same
//      maths and SetVolume / SetPan / Play written out (target: the rate of
//      ours / direct >= 0.5);
//  (c) SFX_CreatePlayerExplosion with 100 sprites, beside 100 AddExplosion
//      calls with the same records (target: ours / direct >= 0.8).
// Each figure is the best of five interleaved rounds; the machine is
// shared, so the figures are noisy.
//
//   bench_kyr_nodes_entity.exe
#include "bench_device.h"
#include "bench_script_loop.h"
#include "core_test_sounddevice.h"
#include "ulmex_kyr_scripting.h"
#include "ulmex_kyr_world.h"

#include "core_animation_system.h"
#include "core_audio_system.h"
#include "core_graphics_camera.h"
#include "core_math_tables.h"
#include "core_scriptsystem_script.h"
#include "core_templates_graph.h"
#include "ulmex_entitymanager_entity.h"
#include "ulmex_physics_system.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Sets up graphics, optional sound and physics, a script system and a loaded world, then times
// script nodes against plain C++ doing comparable work. One SScriptInitData record ties the parts
// together: main fills it before the world loads, and the node functions receive it as their user
// data. The loop test compiles a graph and lets the script system run it, while the sound and
// explosion tests look up a single node function and call it with hand-made parameters. Both forms
// alternate within a round and the shortest time of each is kept, so a brief disturbance on the
// machine rarely decides a ratio.
typedef TGraph<CSys_DataNode> Graph;

const unsigned long NumNodes = 100;
const unsigned long NumLights = 50;
const wchar_t* const kNodes[5] = {L"Int_Increment", L"Entity_ToggleFlag", L"EntityLight_SetRadius",
                                  L"EntityEffect_IsActive", L"EntityModel_GetMaterialSet"};
// Flow outputs per node type, in the order of kNodes; the two arrays are indexed together and have
// to change together.
const unsigned long kFlowOutputs[5] = {1, 2, 1, 2, 1};

// Objects: 0 the count, then the lamp, the flag, the names and values.
void BuildLoop(Graph& kGraph)
{
    // The flow nodes are added first, so graph indices 0 to 99 are also the positions in the loop
    // that the links below rely on.
    for (unsigned long i = 0; i < NumNodes; ++i)
        *kGraph.Add()->GetName() = kNodes[i % 5];
    // Has to stay the first object: BenchLoop reads the count back as object 0.
    const unsigned long n = AddObject(kGraph, L"Int", L"0");
    const unsigned long lamp = AddObject(kGraph, L"Entity", L"lamp_01");
    const unsigned long flag = AddObject(kGraph, L"Int", L"2");
    const unsigned long light = AddObject(kGraph, L"ObjectName", L"light_00");
    const unsigned long radius = AddObject(kGraph, L"Float", L"3.5");
    const unsigned long fx = AddObject(kGraph, L"ObjectName", L"fx");
    const unsigned long body = AddObject(kGraph, L"ObjectName", L"body");
    const unsigned long set = AddObject(kGraph, L"Int", L"0");
    for (unsigned long i = 0; i < NumNodes; ++i)
    {
        Graph::Node* lpNode = kGraph.GetNode(i);
        // A node with two outputs has both linked to the same successor, so the loop goes on
        // whichever branch is taken. The modulo sends node 99 back to node 0.
        for (unsigned long j = 0; j < kFlowOutputs[i % 5]; ++j)
            lpNode->AddLink((i + 1) % NumNodes, 0, 0);
        std::vector<unsigned long> kInputs;
        switch (i % 5)
        {
            case 0: kInputs = {n}; break;
            case 1: kInputs = {lamp, flag}; break;
            case 2: kInputs = {lamp, light, radius}; break;
            case 3: kInputs = {lamp, fx}; break;
            default: kInputs = {lamp, body, set}; break;
        }
        // Object links follow the flow links, in the order listed in kInputs.
        for (unsigned long t : kInputs)
            lpNode->AddLink(t, 0, 0);
    }
    Graph::Node* lpEvent = kGraph.Add();
    *lpEvent->GetName() = L"Level Loaded";
    // Enters the loop at node 0 when the event is executed.
    lpEvent->AddLink(0, 0, 0);
}

// Fills the call record that a node function expects, with no sleep and no context, for calls made
// outside the script system. It points into kParams instead of copying, so the vector has to
// outlive the record and must not be resized meanwhile.
CEngine_ScriptExecutionData Record(CEngine_ScriptData& kData, std::vector<unsigned long>& kParams, void* lpUser)
{
    CEngine_ScriptExecutionData k;
    k.lpScriptData = &kData;
    k.lpParams = kParams.data();
    k.dwNumParams = static_cast<unsigned long>(kParams.size());
    k.lpUserData = lpUser;
    k.fSleepTime = 0.0f;
    k.lpContext = nullptr;
    return k;
}

// (a): seconds of the script and of the direct calls, best of five; the
// calls made.
void BenchLoop(CKeepingSystem& kSystem, SScriptInitData& kRecord)
{
    Graph kGraph;
    BuildLoop(kGraph);
    CEngine_Script kScript;
    CEngine_ScriptData kData;
    if (kSystem.CompileFunction(&kGraph, kScript, nullptr) != Res_Ok ||
        kSystem.CreateScriptDataFromScript(kData, kScript) != Res_Ok)
    {
        wprintf(L"(a) the loop did not compile\n");
        return;
    }
    std::vector<SCall> kCalls = CallsOf(kScript, kSystem);
    const unsigned long dwEvent = kSystem.GetRegisteredEventIndex(L"Level Loaded");
    double dOurs = 1e30, dDirect = 1e30;
    unsigned long long qwCalls = 0;
    for (int r = 0; r < 5; ++r)
    {
        // Each round counts from zero, because the number of calls is worked out from this object.
        IntAt(kData, 0)->Set(0);
        // The graph is an endless loop, so this one start keeps the context busy through the 200
        // ticks that follow.
        kSystem.ExecuteFunction(kData, dwEvent, CEngine_ScriptSystem::Flag_LongSlice);
        double d0 = Now();
        for (int t = 0; t < 200; ++t)
            kSystem.MoveTime(0.016f);
        const double d = Now() - d0;
        // Ends the endless context; otherwise the next round would run two of them.
        kSystem.RemoveAllActiveScripts();
        dOurs = d < dOurs ? d : dOurs;
        // One node in five increments the count, so a count of 4000 means 20,000 node calls. It is
        // read before the direct calls, since they run Int_Increment on the same object.
        qwCalls = 5ull * static_cast<unsigned int>(IntAt(kData, 0)->GetInt());
        d0 = Now();
        for (unsigned long long i = 0; i < qwCalls; ++i)
        {
            // Goes through the compiled calls in order and starts again at the end, giving the
            // direct side the same mix of nodes.
            SCall& c = kCalls[i % kCalls.size()];
            CEngine_ScriptExecutionData k = Record(kData, c.kParams, &kRecord);
            c.lpFunction(k);
        }
        const double dd = Now() - d0;
        dDirect = dd < dDirect ? dd : dDirect;
    }
    wprintf(L"(a) entity loop, one context: %12.0f calls/s (%llu calls)\n", qwCalls / dOurs, qwCalls);
    wprintf(L"direct calls, same records:   %12.0f calls/s\n", qwCalls / dDirect);
    // With equal call counts the ratio of the rates is the inverse ratio of the times: 10 ms
    // direct beside 25 ms by script prints 0.40.
    wprintf(L"entity nodes, ratio (a) / direct: %.2f (target 0.33)\n", dDirect / dOurs);
    kSystem.DestroyScriptData(&kData);
}

// (b) and (c) call the node functions directly with objects of their own.
struct SObjects
{
    CEngine_ScriptData kData;
    CEngine_Script kScript;
    unsigned long dwCount = 0;
};

// Returns the new object's index, which then serves as a parameter number. Templates have to go in
// before the script data is created from them.
unsigned long AddTemplate(CKeepingSystem& kSystem, SObjects& o, const wchar_t* lpType, const wchar_t* lpText)
{
    o.kScript.kDataTemplate.AddObject(kSystem.GetRegisteredTypeIndex(lpType), lpText);
    return o.dwCount++;
}

void BenchSound(CKeepingSystem& kSystem, SScriptInitData& kRecord, CKyr_World& kWorld)
{
    SObjects o;
    // Elements of a braced list are evaluated left to right, so the four objects get the indices 0
    // to 3 in the order written. The same calls as function arguments would have no such
    // guarantee.
    std::vector<unsigned long> kParams = {AddTemplate(kSystem, o, L"Sound", L"sounds\\entities\\hum.wav"),
                                          AddTemplate(kSystem, o, L"Entity", L"ambience_01"),
                                          AddTemplate(kSystem, o, L"Float", L"2"),
                                          AddTemplate(kSystem, o, L"Float", L"40")};
    if (kSystem.CreateScriptDataFromScript(o.kData, o.kScript) != Res_Ok)
        return;
    // The casts are unchecked: index 0 has to remain the Sound template and index 1 the Entity
    // template.
    CScript_Sound* lpSound =
        static_cast<CScript_Sound*>(static_cast<CEngine_ScriptObjectType*>(o.kData.GetObjectW(kParams[0], nullptr)));
    CScript_Entity* lpEntity =
        static_cast<CScript_Entity*>(static_cast<CEngine_ScriptObjectType*>(o.kData.GetObjectW(kParams[1], nullptr)));
    const PFN_ScriptFunction lpNode = kSystem.Function(L"Sound_Play_From_Entity");
    if (!lpSound->IsLoaded() || !lpEntity->GetEntity() || !lpNode)
    {
        wprintf(L"(b) skipped: no sound or no ambience_01\n");
        kSystem.DestroyScriptData(&o.kData);
        return;
    }
    CGraphics_Camera* lpCamera = kWorld.GetLastCamera();
    const CMath_Vector3 vAt = lpEntity->GetEntity()->GetVectorSpace()->kPosition;
    CAudio_Sound* lpOwn = lpSound->GetSound();
    double dOurs = 1e30, dDirect = 1e30;
    for (int r = 0; r < 5; ++r)
    {
        double d0 = Now();
        for (int i = 0; i < 1000; ++i)
        {
            // Moves the camera 0 to 29 units along x at a fixed 3 along z, so the distance runs
            // from 3 to about 29.2, inside the range of 2 to 40. The direct loop makes the same
            // move, so its cost counts on both sides.
            lpCamera->SetPosition(vAt - CMath_Vector3(static_cast<float>(i % 30), 0.0f, 3.0f));
            CEngine_ScriptExecutionData k = Record(o.kData, kParams, &kRecord);
            lpNode(k);
        }
        double d = Now() - d0;
        dOurs = d < dOurs ? d : dOurs;
        d0 = Now();
        for (int i = 0; i < 1000; ++i)
        {
            lpCamera->SetPosition(vAt - CMath_Vector3(static_cast<float>(i % 30), 0.0f, 3.0f));
            const CMath_Vector3 v = vAt - lpCamera->GetPosition();
            const float fR = Magnitude(v);
            // Linear fade from full volume at distance 2 to silence at 40: distance 21 gives 1 -
            // 19 / 38 = 0.5. The clamp on the next line covers distances outside that range.
            float fVolume = 1.0f - (fR - 2.0f) / 38.0f;
            fVolume = fVolume < 0.0f ? 0.0f : fVolume > 1.0f ? 1.0f : fVolume;
            lpOwn->SetVolume(fVolume);
            // Pan is the sideways part of the unit direction to the sound: 0 straight ahead, 1
            // fully to the right. The test avoids dividing by a zero distance.
            lpOwn->SetPan(fR > 0.0f ? DotProduct(lpCamera->GetRight(), v * (1.0f / fR)) : 0.0f);
            lpOwn->Play(0);
        }
        d = Now() - d0;
        dDirect = d < dDirect ? d : dDirect;
    }
    // The sound was obtained from the script's Sound object, so it is stopped before the script
    // data is destroyed.
    lpOwn->Stop(1);
    wprintf(L"(b) Sound_Play_From_Entity: %12.0f calls/s\n", 1000.0 / dOurs);
    wprintf(L"direct volume, pan, play:   %12.0f calls/s\n", 1000.0 / dDirect);
    wprintf(L"positional sound, ratio ours / direct: %.2f (target 0.5)\n", dDirect / dOurs);
    kSystem.DestroyScriptData(&o.kData);
}

void BenchExplosions(CKeepingSystem& kSystem, SScriptInitData& kRecord, CKyr_World& kWorld)
{
    SObjects o;
    // A hundred sprites, material 3 and sizes from 0.5 to 1.5; the direct loop repeats these
    // values as constants, so a change here needs one there.
    std::vector<unsigned long> kParams = {
        AddTemplate(kSystem, o, L"Int", L"100"), AddTemplate(kSystem, o, L"Int", L"3"),
        AddTemplate(kSystem, o, L"Float", L"0.5"), AddTemplate(kSystem, o, L"Float", L"1.5")};
    const PFN_ScriptFunction lpNode = kSystem.Function(L"SFX_CreatePlayerExplosion");
    CKyr_DynamicEntity* lpPlayer = kWorld.GetLevel()->GetDynamicEntityForLocalPlayer();
    if (kSystem.CreateScriptDataFromScript(o.kData, o.kScript) != Res_Ok || !lpNode || !lpPlayer)
    {
        wprintf(L"(c) skipped: no local player\n");
        return;
    }
    TArray<SExplosion>* lpList = kWorld.GetExplosions();
    double dOurs = 1e30, dDirect = 1e30;
    unsigned long dwMade = 0;
    for (int r = 0; r < 5; ++r)
    {
        // Both forms start from an empty list, so neither pays for entries left by the other.
        lpList->DeleteAll();
        double d0 = Now();
        for (int i = 0; i < 10; ++i)
        {
            CEngine_ScriptExecutionData k = Record(o.kData, kParams, &kRecord);
            lpNode(k);
        }
        double d = Now() - d0;
        dOurs = d < dOurs ? d : dOurs;
        // Taken before the list is emptied and printed with the rate. Ten calls of 100 sprites
        // should leave 1000, so a smaller number shows that the rate below rests on fewer sprites.
        dwMade = lpList->GetNumItems();
        lpList->DeleteAll();
        d0 = Now();
        for (int i = 0; i < 10; ++i)
        {
            // The player's position is read once per batch of 100, not once per sprite.
            const CMath_Vector3 vPlayer = lpPlayer->GetVS()->kPosition;
            SExplosion k;
            k.kMaterial = kWorld.GetExplosionMaterial(3);
            k.fDuration = 1.0f;
            for (int j = 0; j < 100; ++j)
            {
                k.kPosition = vPlayer + CMath_Vector3(0.0f, 1.0f, 0.0f) + Math_GetRandVector() * 2.0f;
                // Staggers the lives from 1.0 for the first sprite to 20.8 for the last.
                k.fLife = 1.0f + 0.2f * static_cast<float>(j);
                k.fSize = 0.5f + Math_GetRand() * 1.0f;
                kWorld.AddExplosion(k);
            }
        }
        d = Now() - d0;
        dDirect = d < dDirect ? d : dDirect;
    }
    // Removes the sprites of the last round from the world, which outlives this function.
    lpList->DeleteAll();
    wprintf(L"(c) SFX_CreatePlayerExplosion x 100: %12.0f sprites/s (%lu a round)\n", 1000.0 / dOurs, dwMade);
    wprintf(L"direct AddExplosion calls:          %12.0f sprites/s\n", 1000.0 / dDirect);
    wprintf(L"explosions, ratio ours / direct: %.2f (target 0.8)\n", dDirect / dOurs);
    kSystem.DestroyScriptData(&o.kData);
}

// The lamp's 50 extra lights, named light_49 (first in its list) down to
// light_00 (last, the one the loop looks up).
void AddLights(CScript_Entity::EntityNode* lpLamp)
{
    for (unsigned long i = 0; i < NumLights; ++i)
    {
        wchar_t szName[16];
        // Two digits with a leading zero, so that index 0 yields exactly the name the graph looks
        // up.
        _snwprintf(szName, 16, L"light_%02lu", i);
        if (auto* lpLight = lpLamp->AddLightComponent())
            lpLight->SetName(szName);
    }
}
} // namespace

int main()
{
    HWND hWindow = MakeWindow(L"BenchNodesEntity", 320, 240);
    CBenchSystem kGraphics;
    if (kGraphics.Create(1, hWindow) != Res_Ok)
    {
        wprintf(L"skipped: no graphics device\n");
        // A missing device counts as a skip and not as a failure, hence the exit code 0.
        return 0;
    }
    CTestAudioSystem kAudio;
    // Sound is optional: without it the record and the world get a null audio system, and only
    // part (b) is left out.
    const bool bAudio = kAudio.Create(hWindow) == Res_Ok;
    Physics_SetApplicationId("");
    CPhysics_System kPhysics;
    const bool bPhysics = kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) == Res_Ok;
    CEngine_Animation_System kAnimations;
    CKeepingSystem kSystem;
    // Registers the types and node functions that the level's scripts, the graph compiler and the
    // lookups by name depend on, so it comes before them.
    RegisterScriptSystemObjects(kSystem, nullptr, 1);
    SScriptInitData kRecord{};
    {
        // The block destroys the world before the physics system is shut down below it.
        std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
        lpWorld->SetPhysicsSystem(bPhysics ? &kPhysics : nullptr);
        kRecord.lpGraphicsSystem = &kGraphics;
        kRecord.lpAudioSystem = bAudio ? &kAudio : nullptr;
        kRecord.lpAnimationSystem = &kAnimations;
        kRecord.lpWorld = lpWorld.get();
        kRecord.lpEnvironment = lpWorld->GetEnvironment();
        // Hands over the address of the record's field, not its value, so the record has to
        // outlive the world; it is declared outside the block for that.
        lpWorld->SetScriptEntityPointer(&kRecord.lpScriptEntity);
        kSystem.SetUserData(&kRecord);
        if (lpWorld->Create(&kGraphics, bAudio ? &kAudio : nullptr, &kSystem, &kAnimations, nullptr,
                            L"maps\\kyr\\level_small", nullptr) != Res_Ok)
        {
            wprintf(L"skipped: the sample level did not load (run the build)\n");
            return 0;
        }
        CKyr_Entity* lpLamp = nullptr;
        CScript_Entity::EntityNode* lpNode = lpWorld->GetLevel()->GetEntityByID(L"lamp_01", &lpLamp);
        if (lpNode)
        {
            // The lights have to exist before the loop runs, since its radius node looks one of
            // them up by name.
            AddLights(lpNode);
            BenchLoop(kSystem, kRecord);
        }
        else
            wprintf(L"(a) skipped: no lamp_01\n");
        if (bAudio)
            BenchSound(kSystem, kRecord, *lpWorld);
        else
            wprintf(L"(b) skipped: no sound device\n");
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(24.0f, 0.0f, 24.0f);
        // The identifier is reserved first, so the new creature can be found again by it and
        // marked as the local player. Part (c) finds its player through that flag.
        const unsigned long long qwPlayer = lpWorld->GetLevel()->GetUniqueDynamicEntityID();
        if (lpWorld->GetLevel()->AddDynamicEntityFromDataBase(
                L"gamedata\\kyr\\creatures\\templates\\male_normal.creature", qwPlayer, vs) == Res_Ok)
            if (CKyr_DynamicEntity* lpPlayer = lpWorld->GetLevel()->GetDynamicEntityByID(qwPlayer))
                lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
        BenchExplosions(kSystem, kRecord, *lpWorld);
        // The record still points at the world, which is destroyed at the end of this block, so
        // the script system must let go of it first.
        kSystem.SetUserData(nullptr);
    }
    if (bPhysics)
        kPhysics.Destroy();
    Physics_SetApplicationId(nullptr);
    DestroyWindow(hWindow);
    return 0;
}
