// The world's service that rebuilds a creature's tree from its creature
// data (equipment models, head, hair, colours, scale).
#include "ulmex_kyr_world.h"

Result CKyr_World::UpdateDynamicEntityAttachments(const unsigned long long& qwID)
{
    CKyr_Level* lpLevel = GetLevel();
    CKyr_DynamicEntity* lpEntity = lpLevel->GetDynamicEntityByID(qwID);
    if (!lpEntity || !lpEntity->hCreature.IsValid() || !lpEntity->GetCreatureData() || !lpEntity->lpEntity)
        return Res_Error;
    lpLevel->UpdateEntity(lpEntity->GetCreatureData(), &lpEntity->lpEntity, lpEntity, lpEntity->hCreature);
    return lpLevel->ResetAnimationBlending(lpEntity, 1);
}
