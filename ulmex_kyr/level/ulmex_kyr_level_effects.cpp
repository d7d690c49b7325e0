// Creature effects: the effects an entity carries and the area effects of
// other entities that reach it, their timers, the modified statistics and
// the queries of the rules, the AI and the panels.
//
// An area effect acts on an entity when its effect has the area flag and,
// when it is limited to a group, that group equals the entity's (an entity
// without AI, or of group -1, counts as group 0). The walks over area
// effects visit only the carrier list: the entities that hold a node with
// the area flag, in the order of the dynamic-entity list.
#include "ulmex_kyr_level.h"

#include "core_system_profiler.h"

#include <cmath>

namespace
{
typedef CKyr_DynamicEntity::EffectNode EffectNode;

// A chain longer than this is taken as broken (a loop) and walked no
// further.
const unsigned long MaxChainLength = 1u << 20;

unsigned long GroupOf(const CKyr_DynamicEntity* lpEntity)
{
    if (!lpEntity->lpAI || lpEntity->lpAI->iGroup == -1)
        return 0;
    return static_cast<unsigned long>(lpEntity->lpAI->iGroup);
}

int GroupAllows(const CDataBase_Effect& kEffect, const CKyr_DynamicEntity* lpEntity)
{
    return !(kEffect.dwFlags & CDataBase_Effect::Flag_AffectsGroup) || kEffect.dwAIGroup == GroupOf(lpEntity);
}

int IsAreaEffect(const CDataBase_Effect& kEffect)
{
    return (kEffect.dwFlags & CDataBase_Effect::Flag_AffectsRadius) != 0;
}

// A creature whose health is 0; entities without creature data are never
// dead.
int IsDeadCreature(CKyr_DynamicEntity* lpEntity)
{
    const CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    return lpData && lpData->iHealth == 0;
}

// The squared distance of the two roots; 0 when either has none.
int RootDistance2(CKyr_DynamicEntity* a, CKyr_DynamicEntity* b, float& fDistance2)
{
    if (!a->lpEntity || !b->lpEntity)
        return 0;
    const CMath_Vector3 d = a->lpEntity->GetVectorSpace()->kPosition - b->lpEntity->GetVectorSpace()->kPosition;
    fDistance2 = d.x * d.x + d.y * d.y + d.z * d.z;
    return 1;
}

// The two distance rules: squared distance below radius squared, or the
// distance at most the radius.
int WithinBelow(float fDistance2, float fRadius) { return fDistance2 < fRadius * fRadius; }
int WithinAtMost(float fDistance2, float fRadius) { return std::sqrt(fDistance2) <= fRadius; }

// The effect is running: unlimited (a negative duration), or limited with
// more time left than the step.
int IsRunning(const CDataBase_Effect& kEffect, float fStep)
{
    return kEffect.fFullTime < 0.0f || (kEffect.fFullTime > 0.0f && kEffect.fTime > fStep);
}

// Calls f(node) for every area effect of another entity on lpTarget whose
// distance passes the rule; lpSkipDead leaves out dead carriers.
template <class F> void ForEachAreaEffectOn(CKyr_Level& kLevel, CKyr_DynamicEntity* lpTarget, int bSkipDead,
                                            int (*lpWithin)(float, float), F f)
{
    for (unsigned long i = 0; i < kLevel.GetNumAreaEffectCarriers(); ++i)
    {
        CKyr_DynamicEntity* lpCarrier = kLevel.GetAreaEffectCarrier(i);
        float fDistance2 = 0.0f;
        if (lpCarrier == lpTarget || (bSkipDead && IsDeadCreature(lpCarrier)) ||
            !RootDistance2(lpCarrier, lpTarget, fDistance2))
            continue;
        unsigned long n = 0;
        for (EffectNode* lpNode = lpCarrier->lpEffects; lpNode && n < MaxChainLength; lpNode = lpNode->lpNext, ++n)
            if (IsAreaEffect(lpNode->kEffect) && GroupAllows(lpNode->kEffect, lpTarget) &&
                lpWithin(fDistance2, lpNode->kEffect.fRadius))
                f(lpNode);
    }
}
} // namespace

// ---- The carrier list -----------------------------------------------------------

Result CKyr_Level::InvalidateAreaEffectCarriers()
{
    bAreaEffectCarriersDirty = 1;
    return Res_Ok;
}

Result CKyr_Level::_RefreshAreaEffectCarriers()
{
    if (!bAreaEffectCarriersDirty)
        return Res_Ok;
    bAreaEffectCarriersDirty = 0;
    kAreaEffectCarriers.Reset();
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kDynamicEntities[i];
        unsigned long n = 0;
        for (EffectNode* lpNode = lpEntity->lpEffects; lpNode && n < MaxChainLength; lpNode = lpNode->lpNext, ++n)
            if (IsAreaEffect(lpNode->kEffect))
            {
                CKyr_DynamicEntity** lppSlot = kAreaEffectCarriers.Add();
                if (!lppSlot)
                {
                    bAreaEffectCarriersDirty = 1; // try again on the next use
                    return Res_Error;
                }
                *lppSlot = lpEntity;
                break;
            }
    }
    return Res_Ok;
}

Result CKyr_Level::_ForgetAreaEffectCarrier(CKyr_DynamicEntity* lpEntity)
{
    for (unsigned long i = 0; i < kAreaEffectCarriers.GetNumItems(); ++i)
        if (*kAreaEffectCarriers[i] == lpEntity)
            return kAreaEffectCarriers.DeleteOrdered(i);
    return Res_Ok;
}

unsigned long CKyr_Level::GetNumAreaEffectCarriers()
{
    _RefreshAreaEffectCarriers();
    return kAreaEffectCarriers.GetNumItems();
}

CKyr_DynamicEntity* CKyr_Level::GetAreaEffectCarrier(unsigned long dwIndex)
{
    _RefreshAreaEffectCarriers();
    CKyr_DynamicEntity** lppEntry = kAreaEffectCarriers.Get(dwIndex);
    return lppEntry ? *lppEntry : nullptr;
}

// ---- The tick's part ------------------------------------------------------------

Result CKyr_Level::_MoveTime_DynamicEntityEffects(CKyr_DynamicEntity* lpEntity, float fStep, int bSecondTick,
                                                  CDataBase_PlayerData& kPlayerData)
{
    if (!lpEntity)
        return Res_Ok;
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    // The zones of the steps that always run are opened for every entity;
    // the others only when they run (a zone costs a clock read each way).
    if (bSecondTick && lpData)
    {
        CSys_ProfileZone kZone("DEntityEffects_EX");
        ExecuteCreatureEffects(lpEntity, 1, 0, kPlayerData);
    }
    {
        CSys_ProfileZone kZone("DEntityEffects_Setup");
        GetModifiedCreatureData(lpEntity, *lpEffectScratch, nullptr, kPlayerData);
    }
    CSys_ProfileZone kZone("DEntityEffects_Traverse");
    CDataBase_Rules* lpTickRules = GetRules();
    EffectNode* lpPrevious = nullptr;
    EffectNode* lpNode = lpEntity->lpEffects;
    for (unsigned long n = 0; lpNode && n < MaxChainLength; ++n)
    {
        EffectNode* lpNext = lpNode->lpNext;
        CDataBase_Effect& kEffect = lpNode->kEffect;
        if (lpNode->dwExecutedUponDestruction == 1 || IsRunning(kEffect, fStep))
        {
            if (lpNode->dwExecutedUponDestruction != 1)
            {
                if (kEffect.fFullTime > 0.0f)
                    kEffect.fTime -= fStep;
                if (bSecondTick && !lpNode->dwTransient && lpData && lpTickRules && GroupAllows(kEffect, lpEntity))
                {
                    CSys_ProfileZone kExecute("DEntityEffects_Execute");
                    lpTickRules->ExecuteEffectOnCreature(*lpData, lpEffectScratch, kEffect, 1, 0, nullptr);
                }
            }
            lpPrevious = lpNode;
            lpNode = lpNext;
            continue;
        }
        if (lpPrevious)
            lpPrevious->lpNext = lpNext;
        else
            lpEntity->lpEffects = lpNext;
        lpNode->lpNext = nullptr;
        kEffectFactory.AddObject(lpNode); // Remove()s the node
        lpNode = lpNext;
    }
    return Res_Ok;
}

// ---- The operations -------------------------------------------------------------

Result CKyr_Level::ExecuteCreatureEffects(CKyr_DynamicEntity* lpEntity, int iValue, int iMode,
                                          CDataBase_PlayerData& kPlayerData)
{
    CDataBase_CreatureData* lpData = lpEntity ? lpEntity->GetCreatureData() : nullptr;
    if (!lpData)
        return Res_Error;
    GetModifiedCreatureData(lpEntity, *lpAreaScratch, nullptr, kPlayerData);
    if (lpAreaScratch->iHealth == 0)
        return Res_Ok;
    const CDataBase_Creature* lpTemplate = lpEntity->hCreature;
    if (lpTemplate && (lpTemplate->GetSpawnFlags() & CDataBase_Creature::Spawn_Invisible))
        return Res_Ok;
    CDataBase_Rules* lpBook = GetRules();
    if (!lpBook)
        return Res_Ok;
    CDataBase_CreatureData* lpModified = lpAreaScratch;
    ForEachAreaEffectOn(*this, lpEntity, 1, &WithinBelow, [&](EffectNode* lpNode) {
        lpBook->ExecuteEffectOnCreature(*lpData, lpModified, lpNode->kEffect, iValue, iMode, nullptr);
    });
    return Res_Ok;
}

Result CKyr_Level::ExecuteInstantCreatureEffects(CKyr_DynamicEntity* lpEntity, CDataBase_Effect* lpEffect)
{
    CDataBase_CreatureData* lpData = lpEntity ? lpEntity->GetCreatureData() : nullptr;
    if (!lpData || !lpEffect)
        return Res_Error;
    if (GetRules())
        GetRules()->ExecuteEffectOnCreature(*lpData, nullptr, *lpEffect, 0, 1, nullptr);
    return Res_Ok;
}

Result CKyr_Level::GetModifiedCreatureData(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kOut,
                                           CDataBase_CreatureData* lpBase, CDataBase_PlayerData& kPlayerData)
{
    CDataBase_CreatureData* lpData = lpEntity ? lpEntity->GetCreatureData() : nullptr;
    CDataBase_Rules* lpBook = GetRules();
    if (!lpData || !lpBook)
        return Res_Error;
    if (lpBook->BeginCreatureDataModification(lpEntity, kOut) != Res_Ok)
        return Res_Error;
    lpBook->ApplyDynamicEntityEffectsToCreatureData(lpEntity, kOut, lpBase);
    ForEachAreaEffectOn(*this, lpEntity, 1, &WithinBelow,
                        [&](EffectNode* lpNode) { lpBook->ApplyEffectToCreatureData(kOut, &lpNode->kEffect); });
    lpBook->EndCreatureDataModification(lpEntity, kOut, kPlayerData);
    // The real values never exceed what the effects now allow.
    if (lpData->iHealth > kOut.iHealthMax)
        lpData->iHealth = Max(0, Min(kOut.iHealthMax, lpData->iHealthMax));
    if (lpData->iMana > kOut.iManaMax)
        lpData->iMana = Max(0, Min(kOut.iManaMax, lpData->iManaMax));
    return Res_Ok;
}

Result CKyr_Level::DoesDynamicEntityHaveEffect(CKyr_DynamicEntity* lpEntity, unsigned long dwKind,
                                               CKyr_Entity_Effect** lppNode, unsigned long* lpEntry)
{
    if (!lpEntity || !lpEntity->GetCreatureData())
        return Res_Error;
    auto Found = [&](CKyr_Entity_Effect* lpNode, unsigned long dwEntry) {
        if (lppNode)
            *lppNode = lpNode;
        if (lpEntry)
            *lpEntry = dwEntry;
    };
    unsigned long n = 0;
    for (EffectNode* lpNode = lpEntity->lpEffects; lpNode && n < MaxChainLength; lpNode = lpNode->lpNext, ++n)
    {
        if (lpNode->dwExecutedUponDestruction != 0)
            continue;
        for (unsigned long j = 0; j < CDataBase_Effect::NumSubEffects; ++j)
            if (lpNode->kEffect.kSubEffects[j].dwType == dwKind)
                Found(lpNode, j);
    }
    ForEachAreaEffectOn(*this, lpEntity, 0, &WithinAtMost, [&](EffectNode* lpNode) {
        if (lpNode->dwExecutedUponDestruction != 0)
            Found(lpNode, 0xFFFFFFFF);
    });
    return Res_Ok;
}

Result CKyr_Level::DoesDynamicEntityHaveEffectOrAreaEffect(CKyr_DynamicEntity* lpEntity, unsigned long dwKind,
                                                           CKyr_Entity_Effect** lppNode, unsigned long* lpEntry)
{
    if (!lpEntity || !lpEntity->GetCreatureData())
        return Res_Error;
    DoesDynamicEntityHaveEffect(lpEntity, dwKind, lppNode, lpEntry);
    return Res_Ok;
}

Result CKyr_Level::CreateListOfActiveEffects(CKyr_DynamicEntity* lpEntity, CKyr_Entity_Effect** lppOut,
                                             unsigned long dwCapacity, unsigned long& dwCount)
{
    dwCount = 0;
    if (!lpEntity)
        return Res_Error;
    if (!lppOut)
        dwCapacity = 0;
    unsigned long n = 0;
    for (EffectNode* lpNode = lpEntity->lpEffects; lpNode && n < MaxChainLength && dwCount < dwCapacity;
         lpNode = lpNode->lpNext, ++n)
        if (!IsAreaEffect(lpNode->kEffect))
            lppOut[dwCount++] = lpNode;
    if (dwCount < dwCapacity)
        ForEachAreaEffectOn(*this, lpEntity, 1, &WithinAtMost, [&](EffectNode* lpNode) {
            if (dwCount < dwCapacity)
                lppOut[dwCount++] = lpNode;
        });
    return Res_Ok;
}
