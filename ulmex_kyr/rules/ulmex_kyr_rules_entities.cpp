// The rules' view of the dynamic entities they are given.
#include "ulmex_kyr_rules_entities.h"

#include "ulmex_kyr_database_creature.h"
// Seam: the combat rules read the entities they are given.
#include "ulmex_kyr_level_entity_dynamic.h"

#include <cmath>

namespace kyrrules
{
// Reads single facts from dynamic entities for the rules and gives a null entity a neutral answer,
// so callers need not test for one first.
CDataBase_CreatureData* GetRecord(CKyr_DynamicEntity* lpEntity)
{
    return lpEntity ? lpEntity->GetCreatureData() : nullptr;
}

unsigned long GetAIGroup(CKyr_DynamicEntity* lpEntity, unsigned long dwWithoutAI)
{
    // The AI must be present before its group is read; the caller chooses the number that means
    // none.
    if (!lpEntity || !lpEntity->GetAI())
        return dwWithoutAI;
    return static_cast<unsigned long>(lpEntity->GetAIGroup());
}

int IsLocalPlayer(CKyr_DynamicEntity* lpEntity)
{
    return lpEntity && (lpEntity->GetFlags() & CKyr_Entity::Flag_LocalPlayer) ? 1 : 0;
}

float GetDistance(CKyr_DynamicEntity* lpFirst, CKyr_DynamicEntity* lpSecond)
{
    if (!lpFirst || !lpSecond)
        return 0.0f;
    const CMath_Vector3 d = lpFirst->vsPlacement.kPosition - lpSecond->vsPlacement.kPosition;
    return sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
}

int UsesItemModifiers(CKyr_DynamicEntity* lpEntity)
{
    const CDataBase_Creature* lpTemplate = lpEntity ? static_cast<CDataBase_Creature*>(lpEntity->hCreature) : nullptr;
    // Only an answer of exactly 1 from the template counts as yes.
    return !lpTemplate || lpTemplate->DoesUseItemModifiers() == 1 ? 1 : 0;
}

void VisitEffects(CKyr_DynamicEntity* lpEntity, EffectVisitor fnVisit, void* lpUser)
{
    // The next node is read after fnVisit returns, so a visitor must not free the node it is
    // given.
    for (CKyr_DynamicEntity::EffectNode* lpNode = lpEntity ? lpEntity->GetEffect() : nullptr; lpNode;
         lpNode = lpNode->lpNext)
        fnVisit(lpNode->kEffect, lpUser);
}
} // namespace kyrrules
