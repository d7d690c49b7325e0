// Tests of combat and the modified statistics without a level or a world:
// dynamic entities built by hand (a creature node with its record, an AI
// node with its group, chained effect nodes, the localplayer flag, a
// position, a creature template), templates with "use_items" 0 and 1 read
// through a creature manager, and a rule book whose parent is the recording
// node, with a player record for the settings. Draws are predicted with
// CRandReplay after an srand.
#pragma once

#include "ulmex_kyr_rules.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_level_nodes.h"

#include "ulmex_kyr_test_creatures.h"
#include "ulmex_kyr_test_filemanager.h"
#include "ulmex_kyr_test_rules.h"
#include "ulmex_kyr_test_world.h"

#include "core_test_files.h"

#include <memory>
#include <string>
#include <vector>

namespace kyrtest
{
// A dynamic entity with a creature record and nothing else until asked.
// The nodes belong to the object, which takes them back from the entity
// before both go.
class CTestCreature
{
public:
    typedef CKyr_DynamicEntity::EffectNode EffectNode;

    CTestCreature() : lpEntity(new CKyr_DynamicEntity), lpCreature(new CKyr_DynamicEntity::CreatureNode)
    {
        lpEntity->lpCreature = lpCreature.get();
    }
    ~CTestCreature()
    {
        lpEntity->lpCreature = nullptr;
        lpEntity->lpAI = nullptr;
        lpEntity->lpEffects = nullptr;
    }
    CTestCreature(const CTestCreature&) = delete;
    CTestCreature& operator=(const CTestCreature&) = delete;

    CKyr_DynamicEntity* Entity() { return lpEntity.get(); }
    CDataBase_CreatureData& Record() { return lpCreature->kCreatureData; }
    // No creature node: the entity has no record.
    void RemoveRecord() { lpEntity->lpCreature = nullptr; }

    // Gives the entity an AI node of the group.
    void SetAIGroup(int iGroup)
    {
        if (!lpAI)
        {
            lpAI.reset(new CKyr_DynamicEntity::AINode);
            lpEntity->lpAI = lpAI.get();
        }
        lpAI->iGroup = iGroup;
    }
    void SetLocalPlayer() { lpEntity->dwFlags |= CKyr_Entity::Flag_LocalPlayer; }
    void SetPosition(float x, float y, float z) { lpEntity->vsPlacement.kPosition = CMath_Vector3(x, y, z); }
    void SetTemplate(const CDataBase_CreatureHandle& hTemplate) { lpEntity->hCreature = hTemplate; }

    // A new effect at the end of the entity's list, its sub-effects empty.
    CDataBase_Effect& AddEffect()
    {
        kEffects.emplace_back(new EffectNode);
        EffectNode* lpNode = kEffects.back().get();
        if (kEffects.size() == 1)
            lpEntity->lpEffects = lpNode;
        else
            kEffects[kEffects.size() - 2]->lpNext = lpNode;
        for (CDataBase_Effect::SSubEffect& kSub : lpNode->kEffect.kSubEffects)
            kSub = {CDataBase_Effect::NoSubEffect, 0, 0, 0};
        return lpNode->kEffect;
    }
    // An effect of one sub-effect.
    CDataBase_Effect& AddEffect(unsigned long dwType, int iValue, int iSecond = 0, int iExtra = 0)
    {
        CDataBase_Effect& kEffect = AddEffect();
        kEffect.kSubEffects[0] = {dwType, iValue, iSecond, iExtra};
        return kEffect;
    }

    // An item in an equipment slot.
    CDataBase_ItemInstance& Equip(unsigned long dwSlot, unsigned short wCategory, unsigned short wVariation)
    {
        CDataBase_ItemInstance& k = Record().kActiveItems[dwSlot];
        k.Reset();
        k.wItemTemplate = wCategory;
        k.wVariation = wVariation;
        return k;
    }

private:
    std::unique_ptr<CKyr_DynamicEntity> lpEntity;
    std::unique_ptr<CKyr_DynamicEntity::CreatureNode> lpCreature;
    std::unique_ptr<CKyr_DynamicEntity::AINode> lpAI;
    std::vector<std::unique_ptr<EffectNode>> kEffects;
};

// Two creature templates, "use_items" 0 and 1, read from files through a
// creature manager.
class CTestTemplates
{
public:
    CTestTemplates()
    {
        for (int bUse = 0; bUse < 2; ++bUse)
        {
            CCreatureFile kFile;
            kFile.NamedCreature(bUse ? L"creatures\\armed" : L"creatures\\beast");
            const unsigned long n = kFile.kDesign.Node(L"Creature Data");
            kFile.kDesign.Bool(n, L"use_items", bUse);
            const std::wstring kPath = kTemp.Path(bUse ? L"armed.creature" : L"beast.creature");
            kFile.Save(kPath);
            kManager.CreateResource(hTemplates[bUse], kPath.c_str(), 0, 3);
        }
    }
    const CDataBase_CreatureHandle& UsingItems(int bUse) const { return hTemplates[bUse ? 1 : 0]; }

private:
    CTestFiles kTemp;
    CScopedFileManager kFiles;
    CDataBase_CreatureManager kManager;
    CDataBase_CreatureHandle hTemplates[2];
};

// A modified copy (heap: a record is large).
inline std::unique_ptr<CDataBase_CreatureData> NewRecord()
{
    return std::unique_ptr<CDataBase_CreatureData>(new CDataBase_CreatureData);
}

// Rules with one empty template per category, the recording parent as
// their parent, and a player record with the settings at normal.
class CCombatRules
{
public:
    CCombatRules() : lpPlayer(new CDataBase_PlayerData)
    {
        FillEmptyCategories(kRules);
        kRules.SetParent(&kParent);
    }
    ~CCombatRules() { kRules.SetParent(nullptr); }

    // A variation of a category with armour, defence and resistances
    // base ... base + 6 (none for base 0).
    CDataBase_ItemCategory::CItem& AddVariation(unsigned long dwCategory, unsigned long dwArmor = 0,
                                                unsigned long dwDefense = 0, int iResistanceBase = 0)
    {
        CDataBase_ItemCategory::CItem* lpItem = kRules.GetBasicItemTemplate()[dwCategory]->kVariations.Add();
        lpItem->dwArmor = dwArmor;
        lpItem->dwDefense = dwDefense;
        for (int i = 0; i < 7; ++i)
            lpItem->dwResistances[i] = iResistanceBase ? static_cast<unsigned long>(iResistanceBase + i) : 0;
        return *lpItem;
    }

    // Begin, Apply (with the target copy) and End: the world's modified copy.
    std::unique_ptr<CDataBase_CreatureData> Modified(CTestCreature& kCreature,
                                                     CDataBase_CreatureData* lpTarget = nullptr)
    {
        std::unique_ptr<CDataBase_CreatureData> lpCopy = NewRecord();
        kRules.BeginCreatureDataModification(kCreature.Entity(), *lpCopy);
        kRules.ApplyDynamicEntityEffectsToCreatureData(kCreature.Entity(), *lpCopy, lpTarget);
        kRules.EndCreatureDataModification(kCreature.Entity(), *lpCopy, *lpPlayer);
        return lpCopy;
    }

    CRecordingParent kParent;
    CDataBase_Rules kRules;
    std::unique_ptr<CDataBase_PlayerData> lpPlayer;
};

// The first seed from dwFrom on whose first draw gives iValue as rand() % n.
inline unsigned int SeedForFirstDraw(int n, int iValue, unsigned int dwFrom = 1)
{
    for (unsigned int s = dwFrom;; ++s)
        if (CRandReplay(s).NextBelow(n) == iValue)
            return s;
}
} // namespace kyrtest
