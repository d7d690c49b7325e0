// Creature nodes come back to the level's pool with the statistics of their
// last entity: a node handed out again never shows them. A spawn from the
// database copies the template over the whole record, and a node taken for
// fresh creature data is reset; the node that went back lets go of its
// entity and world.
#include "ulmex_kyr_test_dynamic.h"

#include <memory>

using namespace kyrtest;

TEST_F(DynamicLevelTest, APooledCreatureNodeShowsNothingOfItsLastEntity)
{
    CKyr_DynamicEntity* lpFirst = Creature(MaleCreature, 1);
    ASSERT_NE(lpFirst, nullptr);
    CDataBase_CreatureData& kFirst = *lpFirst->GetCreatureData();
    const int iTemplateGold = kFirst.iGold, iTemplateStrength = kFirst.iStrength;
    kFirst.iGold = iTemplateGold + 1234;
    kFirst.iStrength = iTemplateStrength + 7;
    kFirst.kItems[5].wItemTemplate = 3;
    CKyr_Entity_Creature* lpNode = lpFirst->GetCreatureNode();
    lpLevel->DeleteDynamicEntity(0);
    EXPECT_EQ(lpNode->kCreatureData.lpEntity, nullptr);
    EXPECT_EQ(lpNode->kCreatureData.lpWorld, nullptr);

    // The same node again, through a spawn: the template's values.
    CKyr_DynamicEntity* lpSecond = Creature(MaleCreature, 2);
    ASSERT_NE(lpSecond, nullptr);
    ASSERT_EQ(lpSecond->GetCreatureNode(), lpNode);
    EXPECT_EQ(lpSecond->GetCreatureData()->iGold, iTemplateGold);
    EXPECT_EQ(lpSecond->GetCreatureData()->iStrength, iTemplateStrength);
    EXPECT_EQ(lpSecond->GetCreatureData()->kItems[5].wItemTemplate, CDataBase_ItemInstance().wItemTemplate);
    EXPECT_EQ(lpSecond->GetCreatureData()->lpEntity, lpSecond);

    // Through CreateDynamicEntityCreatureData: a fresh record.
    lpSecond->GetCreatureData()->iGold = 99999;
    lpLevel->DeleteDynamicEntity(0);
    CKyr_DynamicEntity* lpPlain = Entity(L"entities\\prop.entity", 3);
    ASSERT_NE(lpPlain, nullptr);
    CKyr_DynamicEntity::CreatureNode* lpFresh = lpLevel->CreateDynamicEntityCreatureData(3);
    ASSERT_EQ(lpFresh, lpNode);
    std::unique_ptr<CDataBase_CreatureData> lpReset(new CDataBase_CreatureData); // a large record
    lpReset->Reset();
    EXPECT_EQ(lpFresh->kCreatureData.iGold, lpReset->iGold);
    EXPECT_EQ(lpFresh->kCreatureData.iStrength, lpReset->iStrength);
}
