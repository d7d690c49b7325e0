// What the combat and modification rules read of the dynamic entities they
// are given: the record each carries, its AI group, the local-player flag,
// its position, whether its creature template uses item modifiers, and its
// active effects in list order. Every reader takes a null entity.
#pragma once

class CDataBase_CreatureData;
class CDataBase_Effect;
class CKyr_DynamicEntity;

namespace kyrrules
{
// The entity's own record, or null (also for a null entity).
CDataBase_CreatureData* GetRecord(CKyr_DynamicEntity* lpEntity);
// The AI node's group, or dwWithoutAI when the entity has no AI.
unsigned long GetAIGroup(CKyr_DynamicEntity* lpEntity, unsigned long dwWithoutAI);
// 1 for the local player's character (the entity flag localplayer).
int IsLocalPlayer(CKyr_DynamicEntity* lpEntity);
// The distance between the two placements; 0 when one is null.
float GetDistance(CKyr_DynamicEntity* lpFirst, CKyr_DynamicEntity* lpSecond);
// 1 without a creature template or when the template uses item modifiers.
int UsesItemModifiers(CKyr_DynamicEntity* lpEntity);

// Calls fnVisit for each active effect of the entity in list order.
typedef void (*EffectVisitor)(const CDataBase_Effect& kEffect, void* lpUser);
void VisitEffects(CKyr_DynamicEntity* lpEntity, EffectVisitor fnVisit, void* lpUser);
} // namespace kyrrules
