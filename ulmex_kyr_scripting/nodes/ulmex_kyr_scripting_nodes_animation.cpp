// The animation nodes: they play Animation objects, free-running or bound
// to a level entity whose nodes the animation then moves. Every node has
// one flow output and continues there; a missing or mistyped input, a
// missing record, animation system or (for the entity nodes) world makes it
// do nothing. To rewind is to set the instance's time to 0; the play flags
// are 4 (once, leaving the system at the end) and 5 (4 and loop).
//
// An entity-bound instance carries the entity update callback with the
// Entity object as its data: on every step of the animation system it puts
// the entity in the pose of the instance's time and counts the update.
#include "ulmex_kyr_scripting_nodes_animation.h"
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_declaration.h"

#include "core_animation_system.h"
#include "ulmex_kyr_world.h"

using namespace kyrnodes;

namespace
{
enum : unsigned long
{
    Play_Once = Anim_LeaveAtEnd,
    Play_Looping = Anim_LeaveAtEnd | Anim_Loop,
};

unsigned long sdwAnimationCounter = 0;

// Acts on the step event only (an update reports its end before the step of
// the same time): one pose and one count per update.
Result EntityUpdateCallback(CAnimation_Instance* lpInstance, void* lpData, unsigned long dwEvent, void*)
{
    if (!lpData || dwEvent != Anim_Step)
        return Res_Ok;
    static_cast<CScript_Entity*>(lpData)->UpdateAnimation(lpInstance);
    ++sdwAnimationCounter;
    return Res_Ok;
}

CEngine_Animation_System* AnimationSystemOf(CEngine_ScriptExecutionData& kData)
{
    SScriptInitData* lpRecord = RecordOf(kData);
    return lpRecord ? lpRecord->lpAnimationSystem : nullptr;
}

CKyr_Level* LevelOf(CEngine_ScriptExecutionData& kData)
{
    SScriptInitData* lpRecord = RecordOf(kData);
    return lpRecord && lpRecord->lpWorld ? lpRecord->lpWorld->GetLevel() : nullptr;
}

// Rewinds and registers with the record's animation system.
int Play(CEngine_ScriptExecutionData& kData, unsigned long dwFlags)
{
    CScript_Animation* lpAnimation = GetScriptObject<CScript_Animation>(kData, 0);
    CEngine_Animation_System* lpSystem = AnimationSystemOf(kData);
    if (!lpAnimation || !lpSystem)
        return 0;
    lpAnimation->GetAnimationInstance()->Rewind();
    lpSystem->RegisterAnimationInstance(lpAnimation->GetAnimationInstance(), dwFlags);
    return 0;
}

// Rewinds first, whatever else is missing; then binds to the entity,
// installs the callback and registers.
int PlayOnEntity(CEngine_ScriptExecutionData& kData, unsigned long dwFlags)
{
    CScript_Animation* lpAnimation = GetScriptObject<CScript_Animation>(kData, 0);
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, 1);
    if (!lpAnimation || !lpEntity)
        return 0;
    CAnimation_Instance* lpInstance = lpAnimation->GetAnimationInstance();
    lpInstance->Rewind();
    CEngine_Animation_System* lpSystem = AnimationSystemOf(kData);
    CKyr_Level* lpLevel = LevelOf(kData);
    if (!lpSystem || !lpLevel)
        return 0;
    if (lpEntity->GetEntity())
        lpLevel->SetEntityAnimation(lpEntity->GetEntity(), lpAnimation->GetAnimation());
    lpInstance->SetUpdateCallback(EntityUpdateCallback, lpEntity);
    lpSystem->RegisterAnimationInstance(lpInstance, dwFlags);
    return 0;
}

int Animation_BindToEntity(CEngine_ScriptExecutionData& kData)
{
    CScript_Animation* lpAnimation = GetScriptObject<CScript_Animation>(kData, 0);
    CScript_Entity* lpEntity = GetScriptObject<CScript_Entity>(kData, 1);
    if (!lpAnimation || !lpEntity || !lpEntity->GetEntity())
        return 0;
    if (CKyr_Level* lpLevel = LevelOf(kData))
        lpLevel->SetEntityAnimation(lpEntity->GetEntity(), lpAnimation->GetAnimation());
    lpAnimation->GetAnimationInstance()->SetUpdateCallback(EntityUpdateCallback, lpEntity);
    return 0;
}

int Animation_Play(CEngine_ScriptExecutionData& kData) { return Play(kData, Play_Once); }
int Animation_Play_Looping(CEngine_ScriptExecutionData& kData) { return Play(kData, Play_Looping); }
int Entity_Animation_Play(CEngine_ScriptExecutionData& kData) { return PlayOnEntity(kData, Play_Once); }
int Entity_Animation_Play_Looping(CEngine_ScriptExecutionData& kData) { return PlayOnEntity(kData, Play_Looping); }

// Leaves the animation system; the time stays (Stop rewinds first).
int Unregister(CEngine_ScriptExecutionData& kData, bool bRewind)
{
    CScript_Animation* lpAnimation = GetScriptObject<CScript_Animation>(kData, 0);
    CEngine_Animation_System* lpSystem = AnimationSystemOf(kData);
    if (!lpAnimation || !lpSystem)
        return 0;
    if (bRewind)
        lpAnimation->GetAnimationInstance()->Rewind();
    lpSystem->UnregisterAnimationInstance(lpAnimation->GetAnimationInstance());
    return 0;
}

int Animation_Pause(CEngine_ScriptExecutionData& kData) { return Unregister(kData, false); }
int Animation_Stop(CEngine_ScriptExecutionData& kData) { return Unregister(kData, true); }

struct SAnimationNode
{
    const wchar_t* lpName;
    const wchar_t* lpLabel; // the palette's, when it differs from the name
    PFN_ScriptFunction lpFunction;
    bool bEntity;
};

const SAnimationNode kAnimationNodes[] = {
    {L"Animation Bind To Entity", L"Animation To Entity", Animation_BindToEntity, true},
    {L"Animation_Play", L"", Animation_Play, false},
    {L"Animation_Play_Looping", L"", Animation_Play_Looping, false},
    {L"Entity_Animation_Play", L"", Entity_Animation_Play, true},
    {L"Entity_Animation_Play_Looping", L"", Entity_Animation_Play_Looping, true},
    {L"Animation_Pause", L"", Animation_Pause, false},
    {L"Animation_Stop", L"", Animation_Stop, false},
};
} // namespace

unsigned long Scripting_GetAnimationCounter() { return sdwAnimationCounter; }

Result Scripting_ResetAnimationCounter()
{
    sdwAnimationCounter = 0;
    return Res_Ok;
}

Result RegisterScriptSystemObjects_AnimationFunctions(CEngine_ScriptSystem& kSystem, CGui_ScriptEditor* lpEditor,
                                                      int bRegister)
{
    for (const SAnimationNode& kNode : kAnimationNodes)
    {
        CKyr_NodeDeclaration k(kNode.lpName, L"Functions/Objects/Advanced/Animation", kNode.lpLabel);
        k.FlowOut(L"Out").Input(L"Animation", L"Animation").File(L"animations animation");
        if (kNode.bEntity)
            k.Input(L"Entity", L"Entity");
        k.Register(kSystem, lpEditor, kNode.lpFunction, bRegister);
    }
    return Res_Ok;
}
