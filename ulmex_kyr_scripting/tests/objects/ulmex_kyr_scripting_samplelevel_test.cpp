// The sample level's scripts as the world built them: the five scripted
// entities of level_small carry the objects their scripts name, every
// Entity object found its entity, and the level's own script is there.
#include "ulmex_kyr_scripting_test_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kyrscripttest;

namespace
{
std::vector<unsigned long> TypesOf(CEngine_ScriptData* lpData)
{
    std::vector<unsigned long> k;
    for (unsigned long i = 0; lpData && i < lpData->GetNumObjects(); ++i)
    {
        void* lpSlot = lpData->GetObjectW(i, nullptr);
        k.push_back(lpSlot ? static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() : 0xFFFFFFFFUL);
    }
    return k;
}

class ScriptSampleLevel : public ScriptWorldTest
{
};
} // namespace

TEST_F(ScriptSampleLevel, ScriptedEntitiesHoldTheirObjects)
{
    const unsigned long E = CScript_Entity::dwTypeID;
    struct SCase
    {
        const wchar_t* lpID;
        std::vector<unsigned long> kTypes;
    } kCases[] = {
        // The lever's click nodes add their gate, then one object per typed
        // argument (Animation_Stop's Animation, Entity_Animation_Play's
        // Animation and Entity, Threading_ExecuteOnce's Bool).
        {L"lever_01",
         {E, CScript_Animation::dwTypeID, CScript_Bool::dwTypeID, CScript_Animation::dwTypeID,
          CScript_Animation::dwTypeID, E, CScript_Bool::dwTypeID}},
        // The chest's and the shop's click nodes add one object per typed
        // argument (ItemHolder_ActivateRandom's holder, Size and Level;
        // ShopHolder_Activate's shop, levels and reputation).
        {L"chest_01",
         {E, CScript_ItemHolder::dwTypeID, CScript_ItemHolder::dwTypeID, CScript_Int::dwTypeID, CScript_Int::dwTypeID}},
        {L"shop_01",
         {E, CScript_ShopHolder::dwTypeID, CScript_ShopHolder::dwTypeID, CScript_Int::dwTypeID, CScript_Int::dwTypeID,
          CScript_Int::dwTypeID}},
        {L"sign_01", {E, CScript_Document::dwTypeID}},
        // The ambience's nodes add their radii and music, then one object
        // per typed argument (Sound_Play_From_Entity's Sound, Entity and
        // radii, Music_Play's Music).
        {L"ambience_01",
         {E, CScript_Sound::dwTypeID, CScript_SoundList::dwTypeID, CScript_Float::dwTypeID, CScript_Float::dwTypeID,
          CScript_Music::dwTypeID, CScript_Sound::dwTypeID, E, CScript_Float::dwTypeID, CScript_Float::dwTypeID,
          CScript_Music::dwTypeID}},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(std::string(k.lpID, k.lpID + std::wcslen(k.lpID)));
        CKyr_Entity* lpInstance = nullptr;
        ASSERT_NE(W().Level()->GetEntityByID(k.lpID, &lpInstance), nullptr);
        ASSERT_NE(lpInstance, nullptr);
        CEngine_ScriptData* lpData = lpInstance->GetScriptData();
        ASSERT_NE(lpData, nullptr) << "the entity's script was built";
        EXPECT_EQ(TypesOf(lpData), k.kTypes);
        void* lpSlot = lpData->GetObjectW(0, nullptr);
        ASSERT_NE(lpSlot, nullptr);
        CScript_Entity* lpEntity = ScriptObjectFromSlot<CScript_Entity>(lpSlot);
        EXPECT_EQ(lpEntity->GetKyrEntity(), lpInstance) << "resolved when the level was built";
        EXPECT_EQ(lpEntity->GetEntity(), lpInstance->lpEntity);
    }
    CEngine_ScriptData* lpLevel = W().Level()->GetScriptData();
    ASSERT_NE(lpLevel, nullptr) << "the level's own script";
    // The music, then the fade-in's Time and its argument.
    EXPECT_EQ(TypesOf(lpLevel),
              (std::vector<unsigned long>{CScript_Music::dwTypeID, CScript_Float::dwTypeID, CScript_Float::dwTypeID}));
}

TEST_F(ScriptSampleLevel, TheChestIsFilledFromItsFileAndTheSignHasItsText)
{
    CKyr_Entity* lpChest = nullptr;
    W().Level()->GetEntityByID(L"chest_01", &lpChest);
    ASSERT_TRUE(lpChest && lpChest->GetScriptData());
    CScript_ItemHolder* lpHolder =
        ScriptObjectFromSlot<CScript_ItemHolder>(lpChest->GetScriptData()->GetObjectW(1, nullptr));
    EXPECT_EQ(lpHolder->GetCreated(), 1);
    EXPECT_EQ(lpHolder->GetNumItems(), 1u);
    CKyr_Entity* lpSign = nullptr;
    W().Level()->GetEntityByID(L"sign_01", &lpSign);
    ASSERT_TRUE(lpSign && lpSign->GetScriptData());
    EXPECT_EQ(ScriptObjectFromSlot<CScript_Document>(lpSign->GetScriptData()->GetObjectW(1, nullptr))->HasText(), 1);
    // Events reach the entities' scripts.
    EXPECT_EQ(W().Fire(L"lever_01", L"Entity Clicked"), Res_Ok);
    EXPECT_EQ(W().Fire(L"nobody_here", L"Entity Clicked"), Res_Error);
}
