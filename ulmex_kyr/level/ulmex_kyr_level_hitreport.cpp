#include "ulmex_kyr_level.h"

#include "ulmex_physics_controller.h"

namespace
{
// The dynamic entity of the hitting controller: the layer controller's user
// value is our controller, whose user pointer is the entity. (The shape's
// actor would be the terrain or a static actor, whose user value is 0.)
CKyr_DynamicEntity* HittingEntity(NxController* lpController)
{
    if (!lpController)
        return nullptr;
    CPhysics_Controller* lpOurs = static_cast<CPhysics_Controller*>(lpController->getUserData());
    return lpOurs ? static_cast<CKyr_DynamicEntity*>(lpOurs->GetUserData()) : nullptr;
}
} // namespace

NxControllerAction CKyr_ControllerHitReport::onShapeHit(const NxControllerShapeHit& kHit)
{
    CKyr_DynamicEntity* lpEntity = HittingEntity(kHit.controller);
    if (!lpEntity)
        return NxControllerAction(0);
    const float fHitHeight = static_cast<float>(kHit.worldPos.y);
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    if (lpData && (lpEntity->GetFlags() & CKyr_Entity::Flag_LocalPlayer) &&
        lpEntity->GetLastVerticalHeight() > fHitHeight + 5.0f && lpData->GetHealth() > 0)
        lpData->AddHealth(-lpData->GetHealth()); // a deadly fall
    if (kHit.worldNormal.y > 0.5f)
        lpEntity->SetLastVerticalHeight(fHitHeight);
    return NxControllerAction(0);
}

NxControllerAction CKyr_ControllerHitReport::onControllerHit(const NxControllersHit&) { return NxControllerAction(0); }
