/*
 * Keeps a moving entity's copies of its state in step. The placement (vsPlacement) and the engine
 * entity's vector space are written together by UpdatePosition, UpdateVS and
 * OrientateTowardPosition, while the physics controller follows only on request in UpdatePosition.
 * The engine entity, the controller and the creature and AI nodes are all optional, so the
 * accessors test for them and fall back to a neutral value. The destruction and message callbacks
 * are run through the two Execute methods, which hand this entity to the receiver.
 */
#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_file_saver.h"
#include "ulmex_kyr_level.h"
#include "ulmex_physics_system.h"

#include <cwchar>

namespace
{
// Rebuilds three perpendicular unit axes from front and up; the incoming right axis is ignored.
// Front keeps its direction and up is corrected to fit it. Front (0, 0, 2) with up (0, 1, 0) gives
// front (0, 0, 1), right (1, 0, 0) and up (0, 1, 0). The last product needs no normalising because
// both factors are already perpendicular and of length 1. The position is copied through
// unchanged.
CMath_VectorSpace Orthonormal(const CMath_VectorSpace& vs)
{
    CMath_VectorSpace kOut = vs;
    kOut.kFront = Normalize(vs.kFront);
    kOut.kRight = NormalizedCrossProduct(vs.kUp, kOut.kFront);
    kOut.kUp = CrossProduct(kOut.kFront, kOut.kRight);
    return kOut;
}
} // namespace

CKyr_DynamicEntity::CKyr_DynamicEntity()
    : bExists(0), dwdwID(NoID), fTime(0.0f), fTotalTime(0.0f), fDeactivationTime(0.0f), vSpeed(0.0f, 0.0f, 0.0f),
      dwAnimationState(0), dwAnimationStateParam(0), bRefreshAnimation(0), bVisibleInPreviousRenderFrame(0),
      vActorOffset(0.0f, 0.0f, 0.0f), lpUserData(nullptr), lpCreature(nullptr), lpAI(nullptr), lpGravityPoint(nullptr),
      lpEffects(nullptr), fCreationDelay(0.0f), dwdwReferenceID(NoID), dwdwMarker(NoID), bTickAnimation(0),
      lpUpdateCallback(nullptr), lpUpdateCallbackData(nullptr), lpDestructionCallback(nullptr),
      lpDestructionCallbackData(nullptr), lpMessageCallback(nullptr), lpMessageCallbackData(nullptr),
      kDestructionData(), dwAreaDestruction(0), fAreaRadius(0.0f), bUpdatedEveryFrame(0), dwSpellOrSkillID(0),
      dwSpellOrSkillLevel(0), lpMirror(nullptr), fLastVerticalHeight(NoVerticalHeight)
{
    cAnimationTag[0] = 0;
}

CKyr_DynamicEntity::~CKyr_DynamicEntity() {}

Result CKyr_DynamicEntity::SetAnimationTag(const wchar_t* lpTag)
{
    cAnimationTag[0] = 0;
    if (lpTag)
    {
        // wcsncpy writes no terminator when the source fills the whole count, so the last element
        // is set by hand.
        std::wcsncpy(cAnimationTag, lpTag, AnimationTagLength - 1);
        cAnimationTag[AnimationTagLength - 1] = 0;
    }
    return Res_Ok;
}

CMath_VectorSpace* CKyr_DynamicEntity::GetVS() { return lpEntity ? lpEntity->GetVectorSpace() : nullptr; }

CDataBase_CreatureData* CKyr_DynamicEntity::GetCreatureData()
{
    return lpCreature ? &lpCreature->kCreatureData : nullptr;
}

int CKyr_DynamicEntity::GetAIGroup() const { return lpAI ? lpAI->iGroup : -1; }

// A group of 0xFFFFFFFF is stored as -1, which GetAIGroup also gives for an entity without an AI
// node.
Result CKyr_DynamicEntity::SetAIGroup(unsigned long dwGroup)
{
    if (!lpAI)
        return Res_Error;
    lpAI->iGroup = static_cast<int>(dwGroup);
    return Res_Ok;
}

CMath_Vector3 CKyr_DynamicEntity::GetSpeed()
{
    if (!lpEntity)
        return CMath_Vector3(0.0f, 0.0f, 0.0f);
    if (hController.IsValid())
        return hController->GetLinearVelocity();
    return vSpeed;
}

Result CKyr_DynamicEntity::SetSpeed(const CMath_Vector3& v)
{
    // The stored vSpeed is left alone, so without a valid controller a later GetSpeed does not
    // show this value; SetSpeedEx writes the stored one.
    if (hController.IsValid())
        hController->SetLinearVelocity(v);
    return Res_Ok;
}

Result CKyr_DynamicEntity::UpdatePosition(const CMath_Vector3& p, int bMoveController)
{
    vsPlacement.kPosition = p;
    if (lpEntity)
        lpEntity->GetVectorSpace()->kPosition = p;
    // Only the value 1 moves the controller, not just any non-zero value. The raise of 1 matches
    // the centre of a capsule with radius 0.5 and height 1 (0.5 + 1 * 0.5), the creature size; a
    // capsule of another size is created at a different offset.
    if (bMoveController == 1 && hController.IsValid())
        hController->SetPosition(p + CMath_Vector3(0.0f, 1.0f, 0.0f));
    return Res_Ok;
}

// The controller is not moved here; a caller that needs it to follow must set its position as
// well.
Result CKyr_DynamicEntity::UpdateVS(const CMath_VectorSpace& vs)
{
    vsPlacement = vs;
    if (lpEntity)
        *lpEntity->GetVectorSpace() = vs;
    return Res_Ok;
}

float CKyr_DynamicEntity::GetActionCooldown()
{
    CDataBase_CreatureData* lpData = GetCreatureData();
    return lpData ? lpData->fCooldowns[0] : 0.0f;
}

float CKyr_DynamicEntity::GetActionCooldownMax()
{
    CDataBase_CreatureData* lpData = GetCreatureData();
    return lpData ? lpData->fCooldownLengths[0] : 0.0f;
}

Result CKyr_DynamicEntity::CreatePhysicsController(CKyr_Level* lpLevel, float fRadius, float fHeight)
{
    if (!lpPhysicsSystem)
        return Res_Error;
    CMath_Vector3 p = lpEntity ? lpEntity->GetVectorSpace()->kPosition : vsPlacement.kPosition;
    // The controller position is the capsule's centre, so half its full height is added to put its
    // lower end at the entity's position.
    p.y += fRadius + fHeight * 0.5f;
    lpPhysicsSystem->AddController(hController, p, fRadius, fHeight,
                                   lpLevel ? lpLevel->GetControllerReport() : nullptr);
    // The handle decides whether the controller exists: the method returns Res_Ok even when none
    // was made, so callers must test the handle.
    if (hController.IsValid())
        hController->SetUserData(this);
    // Forgets the height recorded earlier, so that IsFalling does not compare the placement with a
    // value from before this controller.
    fLastVerticalHeight = NoVerticalHeight;
    return Res_Ok;
}

Result CKyr_DynamicEntity::OrientateTowardPosition(const CMath_Vector3& vTarget, int bSmooth)
{
    if (!lpEntity)
        return Res_Error;
    CMath_VectorSpace* lpSpace = lpEntity->GetVectorSpace();
    CMath_Vector3 d = vTarget - lpSpace->kPosition;
    d.y = 0.0f;
    // 0.01 is the square of the 0.1 distance limit. It also keeps Normalize away from a vector of
    // almost no length.
    if (!(SquareMagnitude(d) >= 0.01f)) // also for a target that is not a number
        return Res_Error;
    CMath_VectorSpace kNew;
    kNew.kFront = Normalize(d);
    kNew.kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
    kNew.kRight = NormalizedCrossProduct(kNew.kUp, kNew.kFront);
    kNew.kFront = NormalizedCrossProduct(kNew.kRight, kNew.kUp);
    // Each smooth call gives the new axes a weight of one tenth, so the turn depends on how often
    // it is called, not on elapsed time. For a target at a right angle, the first call turns about
    // 6.3 degrees (the arctangent of 0.1 / 0.9).
    const float a = bSmooth ? 0.1f : 1.0f;
    CMath_VectorSpace kBlend;
    kBlend.kRight = vsPlacement.kRight * (1.0f - a) + kNew.kRight * a;
    kBlend.kUp = vsPlacement.kUp * (1.0f - a) + kNew.kUp * a;
    kBlend.kFront = vsPlacement.kFront * (1.0f - a) + kNew.kFront * a;
    // Blending unit axes shortens them and can skew them: at a right angle the blended front is
    // only about 0.91 long.
    kBlend = Orthonormal(kBlend);
    // The blend covers only the axes, so its position is still unset. Taking the engine entity's
    // position also brings the placement's position in line with it.
    kBlend.kPosition = lpSpace->kPosition;
    vsPlacement = kBlend;
    *lpSpace = kBlend;
    return Res_Ok;
}

Result CKyr_DynamicEntity::ExecuteDestructionCallback(SDynamicEntityMoveTimeData& kData)
{
    // Overwritten on every call, so a caller may reuse one record for several entities.
    kData.lpEntity = this;
    if (lpDestructionCallback)
        lpDestructionCallback(kData, lpDestructionCallbackData);
    return Res_Ok;
}

Result CKyr_DynamicEntity::ExecuteMessageCallback(unsigned long dwType, unsigned long dwParameter, void* lpData)
{
    if (lpMessageCallback)
        lpMessageCallback(dwType, dwParameter, lpData, this, lpMessageCallbackData);
    return Res_Ok;
}

Result CKyr_DynamicEntity::WriteDebugInfo(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Error;
    // 64-bit and pointer values go out as explicit 32-bit numbers.
    lpSaver->Write(0, L"bExists: %d", static_cast<int>(bExists));
    // The identifier is cut to its low 32 bits and shown signed, so NoID prints as -1.
    lpSaver->Write(0, L"dwdwID: %d", static_cast<int>(static_cast<unsigned int>(dwdwID)));
    lpSaver->Write(0, L"fTime: %f", fTime);
    lpSaver->Write(0, L"fTotalTime: %f", fTotalTime);
    lpSaver->Write(0, L"vSpeed: %f %f %f", vSpeed.x, vSpeed.y, vSpeed.z);
    lpSaver->Write(0, L"dwAnimationState: %d", static_cast<int>(dwAnimationState));
    lpSaver->Write(0, L"dwAnimationStateParam: %d", static_cast<int>(dwAnimationStateParam));
    lpSaver->Write(0, L"bRefreshAnimation: %d", static_cast<int>(bRefreshAnimation));
    lpSaver->Write(0, L"bVisibleInPreviousRenderFrame: %d", static_cast<int>(bVisibleInPreviousRenderFrame));
    lpSaver->Write(0, L"cNameEx: %s", cNameEx.Get());
    lpSaver->Write(0, L"hCreature: %d", hCreature.IsValid() ? 1 : 0);
    lpSaver->Write(0, L"AnimationInstance.fAnimationTime: %f", AnimationInstance.GetAnimationTime());
    lpSaver->Write(0, L"AnimationInstance.fSpeedMultiplier: %f", AnimationInstance.GetSpeedMultiplier());
    lpSaver->Write(0, L"AnimationInstance.bPaused: %d", AnimationInstance.IsPaused());
    lpSaver->Write(0, L"hController: %d", hController.IsValid());
    lpSaver->Write(0, L"hActor: %d", hActor.IsValid());
    lpSaver->Write(0, L"vActorOffset: %f %f %f", vActorOffset.x, vActorOffset.y, vActorOffset.z);
    lpSaver->Write(0, L"lpUserData: %x",
                   static_cast<unsigned int>(reinterpret_cast<unsigned long long>(lpUserData) & 0xFFFFFFFFull));
    lpSaver->Write(0, L"bTickAnimation: %d", static_cast<int>(bTickAnimation));
    lpSaver->Write(0, L"bUpdatedEveryFrame: %d", static_cast<int>(bUpdatedEveryFrame));
    lpSaver->Write(0, L"dwSpellOrSkillID: %d", static_cast<int>(dwSpellOrSkillID));
    lpSaver->Write(0, L"dwSpellOrSkillLevel: %d", static_cast<int>(dwSpellOrSkillLevel));
    lpSaver->Write(0, L"cAnimationTag: %s", cAnimationTag);
    lpSaver->Write(0, L"fLastVerticalHeight: %f", fLastVerticalHeight);
    return Res_Ok;
}
