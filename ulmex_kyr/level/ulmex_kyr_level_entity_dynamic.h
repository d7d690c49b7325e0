// CKyr_DynamicEntity: a moving object of a level (creature, player,
// missile, effect, debris). It extends the placed record with its run-time
// state: identifier, timers, speed, animation state, creature definition,
// physics controller and actor, callbacks and the per-entity data nodes.
// The level creates, lists, moves and deletes these; this header holds the
// record and its own operations.
//
// Identifiers are unsigned 64-bit; 0xFFFFFFFF means none (also for the
// reference identifier and the marker).
#pragma once

#include "ulmex_kyr_api.h"

#include "core_animation_system.h"
#include "core_math_vector.h"
#include "core_system_string.h"
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturehandle.h"
#include "ulmex_kyr_level_entity.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_physics_actor.h"
#include "ulmex_physics_api.h"
#include "ulmex_physics_controller.h"

class CKyr_Level;
class CKyr_DynamicEntity;

// What a missile carries for its burst: six 32-bit words.
struct SDestructionData
{
    unsigned long dwFlags;
    unsigned long dwMinDebris;
    unsigned long dwMaxDebris;
    float fMinDebrisSpeed;
    float fMaxDebrisSpeed;
    unsigned long dwDebrisPhysical; // 1: each debris piece gets an actor
};

// The record handed with the callback's user value to an entity's update
// and destruction callbacks.
struct SDynamicEntityMoveTimeData
{
    float fStep;
    CKyr_DynamicEntity* lpEntity;
};

class ULMEX_KYR_API CKyr_DynamicEntity : public CKyr_Entity, public CPhysics_System_Object
{
public:
    enum : unsigned long long
    {
        NoID = 0xFFFFFFFFull
    };
    enum
    {
        AnimationTagLength = 256
    };
    static constexpr float NoVerticalHeight = -50.0f;

    typedef Result (*MoveTimeCallback)(SDynamicEntityMoveTimeData& kData, void* lpUser);
    typedef Result (*MessageCallback)(unsigned long dwType, unsigned long dwParameter, void* lpData,
                                      CKyr_DynamicEntity* lpEntity, void* lpUser);
    typedef TNode<CKyr_Entity_Creature> CreatureNode;
    typedef TNode<CKyr_Entity_AI> AINode;
    typedef TNode<CKyr_Entity_GravityPoint> GravityPointNode;
    typedef TNode<CKyr_Entity_Effect> EffectNode;

    // Node pointers null, timers 0, reference and marker none, callbacks
    // null, no mirror, empty tag, last vertical height -50.
    CKyr_DynamicEntity();
    ~CKyr_DynamicEntity() override;
    CKyr_DynamicEntity(const CKyr_DynamicEntity&) = delete;
    CKyr_DynamicEntity& operator=(const CKyr_DynamicEntity&) = delete;

    Result Activate()
    {
        bExists = 1;
        return Res_Ok;
    }
    Result Deactivate()
    {
        bExists = 0;
        return Res_Ok;
    }
    int IsActive() const { return bExists ? 1 : 0; }

    const unsigned long long& GetID() const { return dwdwID; }
    Result SetID(const unsigned long long& qwID)
    {
        dwdwID = qwID;
        return Res_Ok;
    }
    float GetTime() const { return fTime; }
    float GetTotalTime() const { return fTotalTime; }
    // Sets both the time and the total time.
    Result SetTime(float fValue)
    {
        fTime = fTotalTime = fValue;
        return Res_Ok;
    }
    // The time alone (the tick counts it down).
    Result SetRemainingTime(float fValue)
    {
        fTime = fValue;
        return Res_Ok;
    }
    float GetDeactivationTime() const { return fDeactivationTime; }
    Result SetDeactivationTime(float fValue)
    {
        fDeactivationTime = fValue;
        return Res_Ok;
    }
    float GetCreationDelay() const { return fCreationDelay; }
    Result SetCreationDelay(float fValue)
    {
        fCreationDelay = fValue;
        return Res_Ok;
    }
    const unsigned long long& GetReferenceID() const { return dwdwReferenceID; }
    Result SetReferenceID(const unsigned long long& qwID)
    {
        dwdwReferenceID = qwID;
        return Res_Ok;
    }
    const unsigned long long& GetMarker() const { return dwdwMarker; }
    Result SetMarker(const unsigned long long& qwID)
    {
        dwdwMarker = qwID;
        return Res_Ok;
    }
    SDestructionData& GetDestructionData() { return kDestructionData; }
    Result SetDestructionData(const SDestructionData& kData)
    {
        kDestructionData = kData;
        return Res_Ok;
    }
    unsigned long GetAreaDestruction() const { return dwAreaDestruction; }
    Result SetAreaDestruction(unsigned long dwValue)
    {
        dwAreaDestruction = dwValue;
        return Res_Ok;
    }
    float GetAreaRadius() const { return fAreaRadius; }
    Result SetAreaRadius(float fValue)
    {
        fAreaRadius = fValue;
        return Res_Ok;
    }
    unsigned long GetUpdatedEveryFrame() const { return bUpdatedEveryFrame; }
    Result SetUpdatedEveryFrame(unsigned long dwValue)
    {
        bUpdatedEveryFrame = dwValue;
        return Res_Ok;
    }
    // Both read and write the spell or skill identifier word.
    unsigned long GetSpellOrSkillLevel() const { return dwSpellOrSkillID; }
    Result SetSpellOrSkillLevel(unsigned long dwValue)
    {
        dwSpellOrSkillID = dwValue;
        return Res_Ok;
    }
    CKyr_DynamicEntity* GetMirrorDynamicEntity() const { return lpMirror; }
    Result SetMirrorDynamicEntity(CKyr_DynamicEntity* lpEntity)
    {
        lpMirror = lpEntity;
        return Res_Ok;
    }
    const wchar_t* GetAnimationTag() const { return cAnimationTag; }
    // At most 255 characters; null empties it. 1.
    Result SetAnimationTag(const wchar_t* lpTag);
    Result RemoveAnimationTag()
    {
        cAnimationTag[0] = 0;
        return Res_Ok;
    }
    CAnimation_Instance& GetAnimationInstance() { return AnimationInstance; }
    float GetLastVerticalHeight() const { return fLastVerticalHeight; }
    Result SetLastVerticalHeight(float fValue)
    {
        fLastVerticalHeight = fValue;
        return Res_Ok;
    }
    unsigned long GetAnimationState() const { return dwAnimationState; }
    unsigned long GetAnimationStateParam() const { return dwAnimationStateParam; }
    // Sets the state, its variant and the refresh flag. 1.
    Result SetAnimationState(unsigned long dwState, unsigned long dwVariant)
    {
        dwAnimationState = dwState;
        dwAnimationStateParam = dwVariant;
        bRefreshAnimation = 1;
        return Res_Ok;
    }
    // Only the refresh flag. 1.
    Result UpdateAnimation()
    {
        bRefreshAnimation = 1;
        return Res_Ok;
    }
    unsigned long GetRefreshAnimation() const { return bRefreshAnimation; }
    Result SetRefreshAnimation(unsigned long dwValue)
    {
        bRefreshAnimation = dwValue;
        return Res_Ok;
    }
    unsigned long GetTickAnimation() const { return bTickAnimation; }
    Result SetTickAnimation(unsigned long dwValue)
    {
        bTickAnimation = dwValue;
        return Res_Ok;
    }
    unsigned long GetVisibleInPreviousRenderFrame() const { return bVisibleInPreviousRenderFrame; }
    Result SetVisibleInPreviousRenderFrame(unsigned long dwValue)
    {
        bVisibleInPreviousRenderFrame = dwValue;
        return Res_Ok;
    }
    CSys_String& GetNameEx() { return cNameEx; }
    Result SetNameEx(const wchar_t* lpName)
    {
        cNameEx = lpName ? lpName : L"";
        return Res_Ok;
    }
    CDataBase_CreatureHandle& GetCreatureHandle() { return hCreature; }
    PhysicsControllerHandle& GetController() { return hController; }
    PhysicsHandle& GetActor() { return hActor; }
    CMath_Vector3& GetActorOffset() { return vActorOffset; }
    CDataBase_Creature::CAttackVisuals* GetAttackVisuals() const { return lpUserData; }
    Result SetAttackVisuals(CDataBase_Creature::CAttackVisuals* lpVisuals)
    {
        lpUserData = lpVisuals;
        return Res_Ok;
    }
    EffectNode* GetEffect() const { return lpEffects; }
    AINode* GetAI() const { return lpAI; }
    int IsAIObject() const { return lpAI ? 1 : 0; }
    CreatureNode* GetCreatureNode() const { return lpCreature; }
    GravityPointNode* GetGravityPoint() const { return lpGravityPoint; }
    CMath_Vector3 GetSpeedEx() const { return vSpeed; }
    Result SetSpeedEx(const CMath_Vector3& v)
    {
        vSpeed = v;
        return Res_Ok;
    }

    // The engine entity's vector space, or null without one.
    CMath_VectorSpace* GetVS();
    // The creature node's data, or null.
    CDataBase_CreatureData* GetCreatureData();
    // The AI node's group, -1 without one; SetAIGroup gives 0 without one.
    int GetAIGroup() const;
    Result SetAIGroup(unsigned long dwGroup);
    // The instance's current animation set handle.
    CEngine_AnimationSetRef& GetCurrentAnimation() { return AnimationInstance.GetAnimation(); }
    Result PauseAnimation() { return AnimationInstance.Pause(); }
    // (0, 0, 0) without engine entity; the controller's velocity when it is
    // valid; else the stored speed.
    CMath_Vector3 GetSpeed();
    // The controller's velocity when it is valid; else nothing. 1.
    Result SetSpeed(const CMath_Vector3& v);
    // The placement and the engine entity move to p; with bMoveController 1
    // a valid controller goes to p + (0, 1, 0). 1.
    Result UpdatePosition(const CMath_Vector3& p, int bMoveController);
    Result UpdatePosition(const CMath_Vector3& p) { return UpdatePosition(p, 0); }
    // The whole space into the placement and the engine entity. 1.
    Result UpdateVS(const CMath_VectorSpace& vs);
    // The last vertical height lies more than 1 above the placement.
    int IsFalling() const { return fLastVerticalHeight > vsPlacement.kPosition.y + 1.0f ? 1 : 0; }
    // The creature data's general action cooldown (slot 0) and its length;
    // 0 without creature data.
    float GetActionCooldown();
    float GetActionCooldownMax();
    // 0 without physics system. Else a capsule at the engine entity's
    // position + (0, r + h / 2, 0) with the level's hit report, this entity
    // as its user pointer, the last vertical height -50. Creatures use
    // 0.5 and 1.
    Result CreatePhysicsController(CKyr_Level* lpLevel, float fRadius, float fHeight);
    // Turns the axes toward the target on the ground plane: 0 without
    // engine entity or when the target is within 0.1 horizontally (also
    // straight above or below); with bSmooth one 0.1 blend step, then the
    // axes are orthonormalised. Into the placement and the engine entity.
    Result OrientateTowardPosition(const CMath_Vector3& vTarget, int bSmooth);

    Result SetUpdateCallback(MoveTimeCallback lpFunction, void* lpUser)
    {
        lpUpdateCallback = lpFunction;
        lpUpdateCallbackData = lpUser;
        return Res_Ok;
    }
    MoveTimeCallback GetUpdateCallback() const { return lpUpdateCallback; }
    void* GetUpdateCallbackData() const { return lpUpdateCallbackData; }
    Result SetDestructionCallback(MoveTimeCallback lpFunction, void* lpUser)
    {
        lpDestructionCallback = lpFunction;
        lpDestructionCallbackData = lpUser;
        return Res_Ok;
    }
    // Stores this entity into the record and calls the destruction
    // callback when set. 1.
    Result ExecuteDestructionCallback(SDynamicEntityMoveTimeData& kData);
    Result SetMessageCallback(MessageCallback lpFunction, void* lpUser)
    {
        lpMessageCallback = lpFunction;
        lpMessageCallbackData = lpUser;
        return Res_Ok;
    }
    // Calls the message callback when set. 1.
    Result ExecuteMessageCallback(unsigned long dwType, unsigned long dwParameter, void* lpData);
    // The 24 lines of the debug dump, one per field. 1.
    Result WriteDebugInfo(CFile_Saver* lpSaver);

    unsigned long bExists;
    unsigned long long dwdwID;
    float fTime;
    float fTotalTime;
    float fDeactivationTime;
    CMath_Vector3 vSpeed;
    unsigned long dwAnimationState;
    unsigned long dwAnimationStateParam;
    unsigned long bRefreshAnimation;
    unsigned long bVisibleInPreviousRenderFrame;
    CSys_String cNameEx;
    CDataBase_CreatureHandle hCreature;
    CAnimation_Instance AnimationInstance;
    PhysicsControllerHandle hController;
    PhysicsHandle hActor;
    CMath_Vector3 vActorOffset;
    CDataBase_Creature::CAttackVisuals* lpUserData;
    CreatureNode* lpCreature;
    AINode* lpAI;
    GravityPointNode* lpGravityPoint;
    EffectNode* lpEffects;
    float fCreationDelay;
    unsigned long long dwdwReferenceID;
    unsigned long long dwdwMarker;
    unsigned long bTickAnimation;
    MoveTimeCallback lpUpdateCallback;
    void* lpUpdateCallbackData;
    MoveTimeCallback lpDestructionCallback;
    void* lpDestructionCallbackData;
    MessageCallback lpMessageCallback;
    void* lpMessageCallbackData;
    SDestructionData kDestructionData;
    unsigned long dwAreaDestruction;
    float fAreaRadius;
    unsigned long bUpdatedEveryFrame;
    unsigned long dwSpellOrSkillID;
    unsigned long dwSpellOrSkillLevel;
    CKyr_DynamicEntity* lpMirror;
    wchar_t cAnimationTag[AnimationTagLength];
    float fLastVerticalHeight;
};
