// Tests of the level's tick and creature effects: the dynamic-entity level
// with a rule book of empty categories, a player record, a camera at
// (0, 5, -20) looking at the origin, and ticks of 0.016 s.
#pragma once

#include "ulmex_kyr_test_dynamic.h"
#include "ulmex_kyr_test_rules.h"

#include "ulmex_kyr_database_names.h"

#include <memory>

namespace kyrtest
{
const float TickStep = 0.016f;

class TickLevelTest : public DynamicLevelTest
{
protected:
    TickLevelTest() : lpPlayer(new CDataBase_PlayerData)
    {
        FillEmptyCategories(kRules);
        lpLevel->SetRules(&kRules);
        kCamera.SetViewport(100.0f, 100.0f);
        kCamera.LookAt(CMath_Vector3(0.0f, 5.0f, -20.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
        kCamera.SetupCamera();
    }
    ~TickLevelTest() override { lpLevel->Destroy(); }

    void Tick(int n = 1, int bMoveAllStatic = 0, int bAnimate = 0)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(lpLevel->MoveTime(bMoveAllStatic, TickStep, kCamera, *lpPlayer, bAnimate), Res_Ok);
    }
    // A creature of the test creature at (x, y, z) with health h of h; its
    // abilities allow far more (the effects hold the health down to the
    // modified maximum).
    CKyr_DynamicEntity* Creature(unsigned long long qwID, float x, float y, float z, int iHealth = 50)
    {
        CKyr_DynamicEntity* lpEntity = DynamicLevelTest::Creature(StatesCreature, qwID, x, z);
        EXPECT_NE(lpEntity, nullptr);
        if (!lpEntity)
            return nullptr;
        lpEntity->lpEntity->GetVectorSpace()->kPosition.y = y;
        lpEntity->vsPlacement.kPosition.y = y;
        CDataBase_CreatureData& k = *lpEntity->GetCreatureData();
        k.iLevel = 50;
        k.iVitality = 30;
        k.iIntelligence = 30;
        k.iHealthMax = k.iHealth = iHealth;
        return lpEntity;
    }
    // A new effect node on the entity (front of its chain), sub-effects
    // empty but the first, of the duration and time left.
    CKyr_Entity_Effect* Effect(CKyr_DynamicEntity* lpEntity, float fDuration, float fLeft,
                               unsigned long dwType = CDataBase_Effect::NoSubEffect, int iValue = 0)
    {
        CKyr_DynamicEntity::EffectNode* lpNode = lpLevel->CreateDynamicEntityEffectData(lpEntity);
        EXPECT_NE(lpNode, nullptr);
        CDataBase_Effect& k = lpNode->kEffect;
        for (CDataBase_Effect::SSubEffect& kSub : k.kSubEffects)
            kSub = {CDataBase_Effect::NoSubEffect, 0, 0, 0};
        k.kSubEffects[0] = {dwType, iValue, 0, 0};
        k.fFullTime = fDuration;
        k.fTime = fLeft;
        k.dwFlags = 0;
        return lpNode;
    }
    // An area effect of the radius (group-limited to dwGroup unless it is
    // 0xFFFFFFFF).
    CKyr_Entity_Effect* AreaEffect(CKyr_DynamicEntity* lpEntity, float fRadius, unsigned long dwType, int iValue,
                                   unsigned long dwGroup = 0xFFFFFFFF)
    {
        CKyr_Entity_Effect* lpNode = Effect(lpEntity, -1.0f, 0.0f, dwType, iValue);
        lpNode->kEffect.dwFlags = CDataBase_Effect::Flag_AffectsRadius;
        lpNode->kEffect.fRadius = fRadius;
        if (dwGroup != 0xFFFFFFFF)
        {
            lpNode->kEffect.dwFlags |= CDataBase_Effect::Flag_AffectsGroup;
            lpNode->kEffect.dwAIGroup = dwGroup;
        }
        return lpNode;
    }
    void SetGroup(CKyr_DynamicEntity* lpEntity, int iGroup)
    {
        if (!lpEntity->lpAI)
            lpLevel->CreateDynamicEntityAIData(lpEntity);
        lpEntity->lpAI->iGroup = iGroup;
    }
    // A creature at (x, 0, 0) of the AI group, or without AI for -2.
    CKyr_DynamicEntity* GroupedCreature(unsigned long long qwID, float x, int iGroup)
    {
        CKyr_DynamicEntity* lpEntity = Creature(qwID, x, 0.0f, 0.0f);
        if (lpEntity && iGroup != -2)
            SetGroup(lpEntity, iGroup);
        return lpEntity;
    }
    // Mana 1 with room for far more: regeneration shows in it.
    static void EmptyMana(CKyr_DynamicEntity* lpEntity)
    {
        lpEntity->GetCreatureData()->iMana = 1;
        lpEntity->GetCreatureData()->iManaMax = 100000;
    }
    unsigned long ChainLength(CKyr_DynamicEntity* lpEntity)
    {
        unsigned long n = 0;
        for (auto* p = lpEntity->lpEffects; p; p = p->lpNext)
            ++n;
        return n;
    }

    CDataBase_Rules kRules;
    std::unique_ptr<CDataBase_PlayerData> lpPlayer;
    CGraphics_Camera kCamera;
};
} // namespace kyrtest
