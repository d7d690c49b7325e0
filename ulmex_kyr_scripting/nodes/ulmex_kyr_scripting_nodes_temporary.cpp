// The temporary-entity nodes: each adds short-lived dynamic entities to the
// world's level at a place it computes, and continues at "Out". Every node
// but World_SpawnEntity needs the world, its level and the local player
// (also where the place ignores the player) and all its inputs; without one
// it does nothing. Offsets are added along the world axes; a copied vector
// space keeps its axes.
//
// The added entity is timed (the level gives it 10 s of life) and takes the
// level's "new identifier" value, so the level assigns a fresh one. The
// non-physical ones have zero speed, the creation delay of the script, go
// away when their animation ends (destroyonanimend) and are updated every
// frame; the physical ones live Timeout seconds instead and carry a box
// body launched with the script's velocity.
#include "ulmex_kyr_scripting_nodes_temporary.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "core_file_parser.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_system_string.h"
#include "core_templates_graph.h"
#include "core_templates_resourcekinds.h"
#include "ulmex_kyr_world.h"
#include "ulmex_physics_system.h"

#include <cstdio>
#include <cwchar>

namespace
{
typedef TGraph<CSys_DataNode> EntityGraph;

// Ends with a backslash because PillarPath puts the part name directly behind it.
const wchar_t* const kPillarFolder = L"models\\kyr\\destruction\\pillar\\";
const wchar_t* const kBoxEntity = L"entities\\box.entity";

// Everything a spawn needs of the running game.
struct SSpawnContext
{
    SScriptInitData* lpRecord;
    CKyr_World* lpWorld;
    CKyr_Level* lpLevel;
    CKyr_DynamicEntity* lpPlayer;
};

// Follows the chain from record to world to level to player and stops at the first null, leaving
// the rest null. A non-null level therefore implies a non-null world and record.
SSpawnContext ContextOf(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = {static_cast<SScriptInitData*>(kData.GetUserData()), nullptr, nullptr, nullptr};
    k.lpWorld = k.lpRecord ? k.lpRecord->lpWorld : nullptr;
    k.lpLevel = k.lpWorld ? k.lpWorld->GetLevel() : nullptr;
    k.lpPlayer = k.lpLevel ? k.lpLevel->GetDynamicEntityForLocalPlayer() : nullptr;
    return k;
}

// Tests the player's vector space too, because the callers dereference GetVS() without a test of
// their own. The record needs no test: the world was read through it. AddFragmentBody relies on
// that when it uses lpRecord.
bool IsComplete(const SSpawnContext& k) { return k.lpWorld && k.lpLevel && k.lpPlayer && k.lpPlayer->GetVS(); }

// The object names and floats a node reads, null / false when not usable.
const wchar_t* NameAt(CEngine_ScriptExecutionData& kData, unsigned long dwParam)
{
    CScript_ObjectName* lpName = GetScriptObject<CScript_ObjectName>(kData, dwParam);
    return lpName ? lpName->Get() : nullptr;
}

// Leaves f as it was when there is no Float object, so a caller must either preset it or give up
// on false.
bool FloatAt(CEngine_ScriptExecutionData& kData, unsigned long dwParam, float& f)
{
    CScript_Float* lpFloat = GetScriptObject<CScript_Float>(kData, dwParam);
    if (lpFloat)
        f = lpFloat->GetFloat();
    return lpFloat != nullptr;
}

// Three floats from dwFirst on.
bool VectorAt(CEngine_ScriptExecutionData& kData, unsigned long dwFirst, CMath_Vector3& v)
{
    // Stops at the first missing float, so on false v may be partly written and must not be used.
    // With dwFirst 3 the inputs are 3, 4 and 5.
    return FloatAt(kData, dwFirst, v.x) && FloatAt(kData, dwFirst + 1, v.y) && FloatAt(kData, dwFirst + 2, v.z);
}

// The vector space of an Entity input's engine entity; false without one.
bool EntitySpaceAt(CEngine_ScriptExecutionData& kData, unsigned long dwParam, CMath_VectorSpace& kSpace)
{
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, dwParam);
    if (!lpEntity || !lpEntity->GetEntity())
        return false;
    // Takes a copy, so an offset added later moves the spawn place and not the entity. On the
    // false path above kSpace stays untouched, which BoxSpace relies on to keep its origin.
    kSpace = *lpEntity->GetEntity()->GetVectorSpace();
    return true;
}

// Takes only the position from the emitter. The axes are those Reset gives, so an entity created
// here does not turn with the emitter.
CMath_VectorSpace EmitterSpace(CKyr_World* lpWorld, const wchar_t* lpName)
{
    CMath_VectorSpace kSpace;
    kSpace.Reset();
    kSpace.kPosition = lpWorld->GetCreatureEmitterPositionByName(lpName);
    return kSpace;
}

// The animation set of the path, loaded at once.
void RequestAnimation(CKyr_World* lpWorld, const wchar_t* lpPath, CEngine_AnimationSetRef& hAnimation)
{
    // Without an animation system, a manager or a path the reference stays as the caller made it.
    // AddTimed hands it to the level in either case.
    CEngine_Animation_System* lpSystem = lpWorld->GetAnimationSystem();
    if (lpSystem && lpSystem->GetAnimationManager() && lpPath)
        lpSystem->GetAnimationManager()->CreateResource(hAnimation, lpPath, 0, 3);
}

// Adds the timed entity of the graph at the place with the animation set of
// the path; null when the level added none.
CKyr_DynamicEntity* AddTimed(const SSpawnContext& k, EntityGraph& kGraph, CMath_VectorSpace& kSpace,
                             const wchar_t* lpAnimation, float fDelay)
{
    CEngine_AnimationSetRef hAnimation;
    RequestAnimation(k.lpWorld, lpAnimation, hAnimation);
    CKyr_DynamicEntity* lpEntity =
        k.lpLevel->AddDynamicEntity(kGraph, CKyr_DynamicEntity::NoID, kSpace, 1, &hAnimation);
    if (lpEntity)
    {
        // The product is the zero vector whichever way the place faces. World_SpawnEntity uses the
        // same form with 0.5 to get a moving entity.
        lpEntity->SetSpeedEx(kSpace.kFront * 0.0f);
        lpEntity->SetCreationDelay(fDelay);
        lpEntity->SetUpdatedEveryFrame(1);
    }
    return lpEntity;
}

// The non-physical spawn: the entity file of input 0, the animation of
// input 1, the delay of input 2.
int Spawn(CEngine_ScriptExecutionData& kData, const SSpawnContext& k, CMath_VectorSpace& kSpace)
{
    float fDelay = 0.0f;
    const wchar_t* lpFile = NameAt(kData, 0);
    const wchar_t* lpAnimation = NameAt(kData, 1);
    // All three inputs are checked before the file is loaded, so a node with a missing input
    // neither reads the disk nor adds an entity.
    if (!lpFile || !lpAnimation || !FloatAt(kData, 2, fDelay))
        return 0;
    EntityGraph kGraph;
    kGraph.LoadFromFile(lpFile, nullptr);
    // The flag is added to those the entity already has, since setting it alone would clear the
    // others. It belongs here and not in AddTimed, because the physical nodes share AddTimed and
    // must outlast their animation.
    if (CKyr_DynamicEntity* lpEntity = AddTimed(k, kGraph, kSpace, lpAnimation, fDelay))
        lpEntity->SetFlags(lpEntity->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
    // Output 0 is the node's single flow output "Out". It is returned whether or not an entity was
    // added, so the script continues either way.
    return 0;
}

// An actor at the place on the entity's physics handle; the handle when it
// became valid, else null.
CPhysics_Actor* AddActor(const SSpawnContext& k, CKyr_DynamicEntity* lpEntity, const CMath_VectorSpace& kSpace)
{
    // Fills the entity's own handle, so the actor is reached through the entity afterwards. Only
    // the position is passed on; the axes of the place do not reach the physics system here. The
    // handle is tested after the call because that is how a failure shows.
    CPhysics_System* lpPhysics = k.lpWorld->GetPhysicsSystem();
    if (!lpPhysics)
        return nullptr;
    lpPhysics->AddActor(lpEntity->GetActor(), kSpace.kPosition);
    return lpEntity->GetActor().IsValid() ? static_cast<CPhysics_Actor*>(lpEntity->GetActor()) : nullptr;
}

// Accepts null so that the result of AddActor can be passed straight in; the entity then simply
// stays without a body. The shape is added before Create and the velocity set after it, an order
// AddFragmentBody keeps as well.
void LaunchBox(CPhysics_Actor* lpActor, const CMath_Vector3& vVelocity)
{
    if (!lpActor)
        return;
    lpActor->AddBox(CMath_Vector3(0.0f, 0.5f, 0.0f), 0.5f, 0.5f, 0.5f);
    lpActor->Create(0);
    lpActor->SetLinearVelocity(vVelocity);
}

int World_CreateOnPlayer(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = ContextOf(kData);
    if (!IsComplete(k))
        return 0;
    // A copy of the player's space: Spawn takes it by non-const reference, and the player itself
    // must not be affected.
    CMath_VectorSpace kSpace = *k.lpPlayer->GetVS();
    return Spawn(kData, k, kSpace);
}

int World_CreateRelativeToPlayer(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = ContextOf(kData);
    CMath_Vector3 vOffset;
    if (!IsComplete(k) || !VectorAt(kData, 3, vOffset))
        return 0;
    CMath_VectorSpace kSpace = *k.lpPlayer->GetVS();
    // The offset is not turned by the player's axes. With the player at (10, 0, 5) and the offset
    // (0, 2, 1) the place is (10, 2, 6), whichever way the player looks.
    kSpace.kPosition = kSpace.kPosition + vOffset;
    return Spawn(kData, k, kSpace);
}

int World_CreateOnEntity(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = ContextOf(kData);
    CMath_VectorSpace kSpace;
    // Without offsets the Entity input follows directly after the delay, so it is number 3 here
    // and number 6 in the relative node.
    if (!IsComplete(k) || !EntitySpaceAt(kData, 3, kSpace))
        return 0;
    return Spawn(kData, k, kSpace);
}

int World_CreateRelativeToEntity(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = ContextOf(kData);
    CMath_VectorSpace kSpace;
    CMath_Vector3 vOffset;
    // The Entity input is number 6 because Entity, Animation and Delay take 0 to 2 and the offsets
    // 3 to 5. DeclareInputs must keep that order.
    if (!IsComplete(k) || !VectorAt(kData, 3, vOffset) || !EntitySpaceAt(kData, 6, kSpace))
        return 0;
    kSpace.kPosition = kSpace.kPosition + vOffset;
    return Spawn(kData, k, kSpace);
}

int World_CreateOnCreatureEmitter(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = ContextOf(kData);
    // The name can be read before the context is tested because it depends on the script's inputs
    // alone. The world is used only after the test.
    const wchar_t* lpEmitter = NameAt(kData, 3);
    if (!IsComplete(k) || !lpEmitter)
        return 0;
    CMath_VectorSpace kSpace = EmitterSpace(k.lpWorld, lpEmitter);
    return Spawn(kData, k, kSpace);
}

int World_CreateRelativeToCreatureEmitter(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = ContextOf(kData);
    CMath_Vector3 vOffset;
    // Number 6, behind the three offsets; World_CreateOnCreatureEmitter finds the same input at 3.
    const wchar_t* lpEmitter = NameAt(kData, 6);
    if (!IsComplete(k) || !VectorAt(kData, 3, vOffset) || !lpEmitter)
        return 0;
    CMath_VectorSpace kSpace = EmitterSpace(k.lpWorld, lpEmitter);
    kSpace.kPosition = kSpace.kPosition + vOffset;
    return Spawn(kData, k, kSpace);
}

// What the two physical nodes read: inputs 0 to 9.
struct SPhysicalInputs
{
    const wchar_t* lpFile;
    const wchar_t* lpAnimation;
    float fDelay, fTimeout;
    CMath_Vector3 vOffset, vVelocity;
};

// Reads in the order of the declaration: names at 0 and 1, delay at 2, offset at 3 to 5, velocity
// at 6 to 8, timeout at 9. It stops at the first input that is missing, so the fields after it
// stay unset and the record may be used only after true.
bool ReadPhysical(CEngine_ScriptExecutionData& kData, SPhysicalInputs& k)
{
    k.lpFile = NameAt(kData, 0);
    k.lpAnimation = NameAt(kData, 1);
    return k.lpFile && k.lpAnimation && FloatAt(kData, 2, k.fDelay) && VectorAt(kData, 3, k.vOffset) &&
           VectorAt(kData, 6, k.vVelocity) && FloatAt(kData, 9, k.fTimeout);
}

// Speed, delay and the updated flag as AddTimed sets them; the lifetime is
// the timeout and the entity does not go with its animation.
CKyr_DynamicEntity* AddPhysical(const SSpawnContext& k, EntityGraph& kGraph, CMath_VectorSpace& kSpace,
                                const SPhysicalInputs& kIn)
{
    CKyr_DynamicEntity* lpEntity = AddTimed(k, kGraph, kSpace, kIn.lpAnimation, kIn.fDelay);
    // Has to come after AddTimed, as the entity already has the level's 10 s by then. A Timeout of
    // 3 replaces them, so the entity lives 3 s.
    if (lpEntity)
        lpEntity->SetTime(kIn.fTimeout);
    return lpEntity;
}

int World_CreatePhysicalRelativeToPlayer(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = ContextOf(kData);
    SPhysicalInputs kIn;
    if (!IsComplete(k) || !ReadPhysical(kData, kIn))
        return 0;
    EntityGraph kGraph;
    kGraph.LoadFromFile(kIn.lpFile, nullptr);
    CMath_VectorSpace kSpace = *k.lpPlayer->GetVS();
    kSpace.kPosition = kSpace.kPosition + kIn.vOffset;
    // The body is added only once the level has returned an entity, because the actor is stored in
    // that entity's handle. Both get the same kSpace, so body and entity start at one position.
    if (CKyr_DynamicEntity* lpEntity = AddPhysical(k, kGraph, kSpace, kIn))
        LaunchBox(AddActor(k, lpEntity, kSpace), kIn.vVelocity);
    return 0;
}

// ---------------------------------------------------------------------------
// The pillar debris generator
// ---------------------------------------------------------------------------
const float kFragmentOffsets[Pillar_NumFragments][3] = {
    {0.369426f, 5.472063f, 0.137074f},   {-0.451429f, 5.338523f, -0.448096f}, {-0.229034f, 1.420189f, -0.302648f},
    {0.087568f, 3.801897f, 0.230161f},   {-0.359846f, 3.96187f, 0.048413f},   {-0.053282f, 5.089219f, 0.017191f},
    {0.468116f, 0.024526f, -0.366134f},  {-0.32379f, 9.144061f, 0.284007f},   {-0.127652f, 9.699163f, 0.410546f},
    {-0.04431f, 6.187459f, -0.224952f},  {-0.154681f, 1.370367f, -0.047139f}, {0.024293f, 7.66902f, 0.392552f},
    {-0.32609f, 4.785014f, 0.451933f},   {-0.141576f, 3.946473f, 0.167513f},  {0.028606f, 8.162551f, -0.136022f},
    {-0.099571f, 9.184619f, 0.18881f},   {0.448032f, 4.766687f, 0.356564f},   {0.165135f, 5.608593f, -0.123365f},
    {0.218798f, 4.578396f, 0.488483f},   {0.206346f, 2.070166f, -0.248028f},  {-0.007123f, 6.285045f, -0.44998f},
    {0.115558f, 6.451896f, -0.031243f},  {-0.445612f, 6.154306f, 0.439363f},  {-0.150219f, 3.627965f, -0.031885f},
    {-0.342335f, 1.761563f, -0.440494f}, {0.435332f, 3.200373f, -0.135956f},  {0.108502f, 1.0396f, 0.470051f},
    {-0.155512f, 3.72929f, 0.41991f},    {-0.489575f, 9.619301f, 0.278255f},  {-0.408146f, 2.676288f, -0.274849f},
    {0.347883f, 1.930106f, 0.003717f},   {0.347347f, 3.779227f, -0.068459f},  {0.328231f, 4.029001f, 0.401072f},
    {0.112642f, 6.077513f, -0.341599f},  {0.154371f, 8.626753f, -0.024934f},  {-0.242022f, 1.306519f, -0.073866f},
    {0.149938f, 5.280179f, 0.172387f},   {-0.033809f, 8.879874f, -0.272549f}, {0.408894f, 1.219168f, -0.015364f},
    {-0.119156f, 0.178411f, -0.404328f}, {0.391415f, 0.777222f, 0.446797f},   {0.005337f, 6.364495f, -0.220533f},
    {0.137945f, 3.894267f, -0.234404f},  {0.149866f, 6.440494f, -0.116578f},  {-0.476721f, 6.660474f, 0.062115f},
    {0.473112f, 4.770142f, 0.083796f},   {0.222573f, 9.369849f, -0.03696f},   {-0.084472f, 9.781544f, 0.278853f},
    {0.311131f, 0.05234f, -0.475085f},   {-0.428894f, 8.070565f, -0.216864f},
};

// One argument block: seven lines at depths 2 and 3.
struct SArgument
{
    const wchar_t* lpName;
    const wchar_t* lpType;
    const wchar_t* lpData;
    int iUserData;
};

// The defaults in the written graph: the origin with right along x, up along y and front along z.
// The real place of a fragment is not written here; AddTimed passes it to the level as kSpace.
const SArgument kEntityArguments[] = {
    {L"vs_position_x", L"float", L"0.000000", -1},
    {L"vs_position_y", L"float", L"0.000000", -1},
    {L"vs_position_z", L"float", L"0.000000", -1},
    {L"vs_right_x", L"float", L"1.000000", -1},
    {L"vs_right_y", L"float", L"0.000000", -1},
    {L"vs_right_z", L"float", L"0.000000", -1},
    {L"vs_up_x", L"float", L"0.000000", -1},
    {L"vs_up_y", L"float", L"1.000000", -1},
    {L"vs_up_z", L"float", L"0.000000", -1},
    {L"vs_front_x", L"float", L"0.000000", -1},
    {L"vs_front_y", L"float", L"0.000000", -1},
    {L"vs_front_z", L"float", L"1.000000", -1},
    {L"nodename", L"char", L"", -1},
};

// Indents by pointing into a string of four tabs: depth 3 starts at index 1 and leaves three tabs,
// depth 0 starts at the terminator and leaves none. The depth must therefore lie in 0 to 4. The
// text is passed as an argument and not as the format, so a percent sign in it is written as it
// stands.
void Line(CFile_Parser& kParser, int iDepth, const wchar_t* lpText)
{
    static const wchar_t kTabs[] = L"\t\t\t\t";
    kParser.Write(L"%s%s", kTabs + (4 - iDepth), lpText);
}

void WriteArgument(CFile_Parser& kParser, const SArgument& k)
{
    // Holds one line at a time and is overwritten by the next. Of the 2048 characters "setdata: "
    // takes 9 and the terminator 1, which leaves 2038 for the data.
    wchar_t szLine[2048];
    Line(kParser, 2, L"addarg:");
    Line(kParser, 3, L"{");
    std::swprintf(szLine, 2048, L"setname: %ls", k.lpName);
    Line(kParser, 3, szLine);
    std::swprintf(szLine, 2048, L"settype: %ls", k.lpType);
    Line(kParser, 3, szLine);
    std::swprintf(szLine, 2048, L"setdata: %ls", k.lpData);
    Line(kParser, 3, szLine);
    std::swprintf(szLine, 2048, L"adduserdata: %d", k.iUserData);
    Line(kParser, 3, szLine);
    Line(kParser, 3, L"}");
}

// "addnode:" with its link (none for a negative one), the data block with
// the name and the arguments.
void WriteNode(CFile_Parser& kParser, int iLink, const wchar_t* lpName, const SArgument* lpArguments,
               unsigned long dwCount)
{
    // Enough for the short fixed names used here: "name: " takes 6 characters and the terminator
    // 1, so a name may have up to 57.
    wchar_t szLine[64];
    Line(kParser, 0, L"addnode:");
    Line(kParser, 1, L"{");
    // The link is the index of a node written earlier, counted from 0. The root has none and
    // passes -1, which leaves the whole line out.
    if (iLink >= 0)
    {
        std::swprintf(szLine, 64, L"addlink: %d 0", iLink);
        Line(kParser, 1, szLine);
    }
    Line(kParser, 1, L"addnodedata:");
    Line(kParser, 2, L"{");
    std::swprintf(szLine, 64, L"name: %ls", lpName);
    Line(kParser, 2, szLine);
    for (unsigned long i = 0; i < dwCount; ++i)
        WriteArgument(kParser, lpArguments[i]);
    Line(kParser, 2, L"}");
    Line(kParser, 1, L"}");
}

// The cooked mesh and the model of a part: the pillar folder, the part name
// and the extension, with a leading '>' for the model manager.
void PillarPath(wchar_t* lpBuffer, unsigned long dwSize, const wchar_t* lpPrefix, const wchar_t* lpPart,
                const wchar_t* lpExtension)
{
    // With the prefix ">", the part Box02_Part_7 and the extension "model" the result is the
    // folder behind a ">", then Box02_Part_7.model. The dot comes from the format, so extensions
    // are passed without one.
    std::swprintf(lpBuffer, dwSize, L"%ls%ls%ls.%ls", lpPrefix, kPillarFolder, lpPart, lpExtension);
}

// Gives the fragment a convex mesh in place of the box LaunchBox uses. Without an actor it returns
// before any path is built, and the entity stays without a body. A missing graphics system or
// model manager only skips the model request.
void AddFragmentBody(const SSpawnContext& k, CKyr_DynamicEntity* lpEntity, const CMath_VectorSpace& kSpace,
                     const wchar_t* lpPart, const CMath_Vector3& vVelocity)
{
    CPhysics_Actor* lpActor = AddActor(k, lpEntity, kSpace);
    if (!lpActor)
        return;
    wchar_t szPath[2048];
    TResourceManager<CGraphics_Model>::THandleR hModel;
    CGraphics_System* lpGraphics = k.lpRecord->lpGraphicsSystem;
    if (lpGraphics && lpGraphics->GetModelManager())
    {
        PillarPath(szPath, 2048, L">", lpPart, L"model");
        lpGraphics->GetModelManager()->CreateResource(hModel, szPath, 0, 3);
    }
    PillarPath(szPath, 2048, L"", lpPart, L"cooked");
    // The mesh sits at zero relative to the actor because the fragment's offset is already part of
    // kSpace. Adding it here again would move the body away from its entity.
    lpActor->AddConvexMesh(CMath_Vector3(0.0f, 0.0f, 0.0f), szPath);
    lpActor->Create(0);
    lpActor->SetLinearVelocity(vVelocity);
}

// Builds the fragment's entity graph as text in memory and loads it from there, instead of reading
// an entity file. Name, graph and offset all come from the same fragment number, so the model, the
// collision mesh and the place belong together.
void AddFragment(const SSpawnContext& k, unsigned long dwFragment, const SPhysicalInputs& kIn)
{
    wchar_t szPart[64];
    Pillar_GetPartName(dwFragment, szPart, 64);
    CFile_Parser kParser;
    Pillar_WriteFragmentGraph(kParser, dwFragment);
    // The parser has just been written to, so its position must be moved back before Load can read
    // that text.
    kParser.SetOffset(2);
    EntityGraph kGraph;
    kGraph.Load(&kParser, nullptr);
    CMath_VectorSpace kSpace = *k.lpPlayer->GetVS();
    // Adds the script's offset and the fragment's own place in the pillar. With the player at (10,
    // 0, 5) and the offset (0, 0, 2), fragment 1 lands at (10.369426, 5.472063, 7.137074).
    kSpace.kPosition = kSpace.kPosition + kIn.vOffset + Pillar_GetFragmentOffset(dwFragment);
    if (CKyr_DynamicEntity* lpEntity = AddPhysical(k, kGraph, kSpace, kIn))
        AddFragmentBody(k, lpEntity, kSpace, szPart, kIn.vVelocity);
}

int World_CreatePhysical2RelativeToPlayer(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = ContextOf(kData);
    SPhysicalInputs kIn;
    if (!IsComplete(k) || !ReadPhysical(kData, kIn))
        return 0;
    // Fragments count from 1, as the part names and Pillar_GetFragmentOffset expect. They share
    // one set of inputs, so they get the same delay, velocity and timeout. A fragment that cannot
    // be added does not stop the rest.
    for (unsigned long dwFragment = 1; dwFragment <= Pillar_NumFragments; ++dwFragment)
        AddFragment(k, dwFragment, kIn);
    return 0;
}

// ---------------------------------------------------------------------------
// The fixed box
// ---------------------------------------------------------------------------

// The origin with unit axes; with an Animation object and an Entity with an
// engine entity, that entity's space 6 units higher. An Animation without a
// usable Entity keeps the origin.
CMath_VectorSpace BoxSpace(CEngine_ScriptExecutionData& kData)
{
    CMath_VectorSpace kSpace;
    kSpace.Reset();
    // The Animation object acts only as a switch: its content is not read, and without it the
    // Entity input is not looked at. When the second test fails kSpace still holds the reset
    // values.
    if (GetScriptObject<CScript_Animation>(kData, 0) && EntitySpaceAt(kData, 1, kSpace))
        kSpace.kPosition = kSpace.kPosition + CMath_Vector3(0.0f, 6.0f, 0.0f);
    return kSpace;
}

int World_SpawnEntity(CEngine_ScriptExecutionData& kData)
{
    SSpawnContext k = ContextOf(kData);
    // Does not use IsComplete, because this node must also work without a local player. lpPlayer
    // may be null from here on.
    if (!k.lpWorld || !k.lpLevel)
        return 0;
    CMath_VectorSpace kSpace = BoxSpace(kData);
    EntityGraph kGraph;
    kGraph.LoadFromFile(kBoxEntity, nullptr);
    CKyr_DynamicEntity* lpEntity = k.lpLevel->AddDynamicEntity(kGraph, CKyr_DynamicEntity::NoID, kSpace, 1);
    if (!lpEntity)
        return 0;
    // Half the front direction, so unlike the entities of AddTimed this one starts with a speed,
    // and its direction follows the axes of the chosen place.
    lpEntity->SetSpeedEx(kSpace.kFront * 0.5f);
    lpEntity->SetCreationDelay(0.0f);
    // Replaces the level's own lifetime, so the box stays for 50 s.
    lpEntity->SetTime(50.0f);
    // The body's velocity is 1 along the world's z axis even when the place was copied from a
    // turned entity.
    LaunchBox(AddActor(k, lpEntity, kSpace), CMath_Vector3(0.0f, 0.0f, 1.0f));
    return 0;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
enum : unsigned long
{
    Decl_Offsets = 1,   // inputs 3-5 OffsetX/Y/Z
    // Must be combined with Decl_Offsets: inputs are numbered in the order they are declared, so
    // without the offsets the velocity would start at 3 while ReadPhysical looks for it at 6.
    Decl_Physical = 2,  // inputs 6-9 velocity and timeout (after the offsets)
    Decl_Model = 4,     // input 10 Model
    Decl_EntityPos = 8, // an EntityPos input last
    Decl_Emitter = 16,  // an Emitter Name input last
};

// Ties a node's name to its function and its set of inputs. The bits must fit the input numbers
// the function reads, as nothing checks the two against each other.
struct STemporaryNode
{
    const wchar_t* lpName;
    PFN_ScriptFunction lpFunction;
    unsigned long dwInputs;
};

// Covers the nodes that begin with Entity, Animation and Delay. World_SpawnEntity is not among
// them because its inputs differ; RegisterTemporaryEntityNode declares it separately.
const STemporaryNode kTemporaryNodes[] = {
    {L"World_CreateOnPlayer", World_CreateOnPlayer, 0},
    {L"World_CreateRelativeToPlayer", World_CreateRelativeToPlayer, Decl_Offsets},
    {L"World_CreateOnEntity", World_CreateOnEntity, Decl_EntityPos},
    {L"World_CreateRelativeToEntity", World_CreateRelativeToEntity, Decl_Offsets | Decl_EntityPos},
    {L"World_CreatePhysicalRelativeToPlayer", World_CreatePhysicalRelativeToPlayer, Decl_Offsets | Decl_Physical},
    {L"World_CreatePhysical2RelativeToPlayer", World_CreatePhysical2RelativeToPlayer,
     Decl_Offsets | Decl_Physical | Decl_Model},
    {L"World_CreateOnCreatureEmitter", World_CreateOnCreatureEmitter, Decl_Emitter},
    {L"World_CreateRelativeToCreatureEmitter", World_CreateRelativeToCreatureEmitter, Decl_Offsets | Decl_Emitter},
};

// The order of the calls fixes the input numbers the node functions use. Decl_Offsets with
// Decl_EntityPos gives 0 to 2 for the common inputs, 3 to 5 for the offsets and 6 for the entity.
// Moving a block here means changing the numbers in those functions too.
void DeclareInputs(CKyr_NodeDeclaration& k, unsigned long dwInputs)
{
    k.Input(L"Entity", L"ObjectName").File(L"entities entity");
    k.Input(L"Animation", L"ObjectName").File(L"animations animation");
    k.Input(L"Delay", L"Float");
    if (dwInputs & Decl_Offsets)
        k.Input(L"OffsetX", L"Float").Input(L"OffsetY", L"Float").Input(L"OffsetZ", L"Float");
    if (dwInputs & Decl_Physical)
        k.Input(L"VelocityX", L"Float").Input(L"VelocityY", L"Float").Input(L"VelocityZ", L"Float");
    if (dwInputs & Decl_Physical)
        k.Input(L"Timeout", L"Float");
    if (dwInputs & Decl_Model)
        k.Input(L"Model", L"ObjectName").File(L"models model");
    if (dwInputs & Decl_EntityPos)
        k.Input(L"EntityPos", L"Entity").File(L"entities entity");
    if (dwInputs & Decl_Emitter)
        k.Input(L"Emitter Name", L"ObjectName");
}
} // namespace

CMath_Vector3 Pillar_GetFragmentOffset(unsigned long k)
{
    // Fragment numbers start at 1 and the table at 0, hence the k - 1 below. Zero and numbers past
    // the end give no offset instead of reading outside the table.
    if (k < 1 || k > Pillar_NumFragments)
        return CMath_Vector3(0.0f, 0.0f, 0.0f);
    const float* p = kFragmentOffsets[k - 1];
    return CMath_Vector3(p[0], p[1], p[2]);
}

Result Pillar_GetPartName(unsigned long k, wchar_t* lpBuffer, unsigned long dwSize)
{
    // A null or zero-sized buffer is refused and nothing is written. The number itself is not
    // checked: 7 gives Box02_Part_7, and one beyond the last fragment still gives a name.
    if (!lpBuffer || !dwSize)
        return Res_Error;
    std::swprintf(lpBuffer, dwSize, L"Box02_Part_%lu", k);
    return Res_Ok;
}

Result Pillar_WriteFragmentGraph(CFile_Parser& kParser, unsigned long k)
{
    wchar_t szPart[64], szModel[2048];
    Pillar_GetPartName(k, szPart, 64);
    // The path goes into the graph without the leading '>', which is used only when asking the
    // model manager. It must be built before kMesh, whose first row points at this buffer instead
    // of holding a copy.
    PillarPath(szModel, 2048, L"", szPart, L"model");
    const SArgument kMesh[] = {
        {L"modelfile", L"char", szModel, 1}, {L"materialsetindex", L"int", L"0", -1},
        {L"submodel", L"int", L"0", -1},     {L"streaming_priority", L"int", L"4", 2},
        {L"nodename", L"char", L"", -1},
    };
    // The nodes form a chain through their links: the root has none, Entity links to node 0 and
    // Mesh to node 1. The numbers depend on the order of these three calls.
    WriteNode(kParser, -1, L"Scene Root", nullptr, 0);
    WriteNode(kParser, 0, L"Entity", kEntityArguments, sizeof(kEntityArguments) / sizeof(kEntityArguments[0]));
    WriteNode(kParser, 1, L"Mesh", kMesh, sizeof(kMesh) / sizeof(kMesh[0]));
    return Res_Ok;
}

// Finds the node by its exact, case-sensitive name. A null or unknown name registers nothing and
// gives Res_Error, otherwise the result of the registration is returned.
Result RegisterTemporaryEntityNode(const wchar_t* lpName, CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                   int bRegister)
{
    const wchar_t* lpFolder = L"Functions/Game/World/TemporaryEntities";
    // Handled apart from the table because it lies in another folder and has its own inputs: the
    // Animation at 0 and the Entity at 1, where BoxSpace reads them.
    if (lpName && std::wcscmp(lpName, L"World_SpawnEntity") == 0)
    {
        CKyr_NodeDeclaration k(lpName, L"Functions/Game/World", lpName);
        k.FlowOut(L"Out").Input(L"Animation", L"Animation").File(L"animations animation").Input(L"Entity", L"Entity");
        return k.Register(kSystem, lpEditor, World_SpawnEntity, bRegister);
    }
    for (const STemporaryNode& kNode : kTemporaryNodes)
        if (lpName && std::wcscmp(lpName, kNode.lpName) == 0)
        {
            CKyr_NodeDeclaration k(kNode.lpName, lpFolder, kNode.lpName);
            k.FlowOut(L"Out");
            DeclareInputs(k, kNode.dwInputs);
            return k.Register(kSystem, lpEditor, kNode.lpFunction, bRegister);
        }
    return Res_Error;
}
