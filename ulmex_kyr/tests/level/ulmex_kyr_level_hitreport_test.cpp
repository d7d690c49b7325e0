// The level's controller hit report, given hits of a real controller of the
// physics system: the entity is the hitting controller's user pointer; a
// landing more than 5 m below the last surface kills the local player, a
// smaller one does not, nor does any fall of another creature; a surface
// facing up sets the last vertical height, a wall does not.
#include "ulmex_kyr_test_level.h"

#include "ulmex_physics_system.h"

using namespace kyrtest;

namespace
{
class HitReport : public LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        Physics_SetApplicationId("");
        ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
        kRoot.GetVectorSpace()->Reset();
        kRoot.GetVectorSpace()->kPosition = CMath_Vector3(0.0f, 10.0f, 0.0f);
        kEntity.SetEntity(&kRoot);
        kEntity.lpCreature = &kCreature;
        kCreature.kCreatureData.iHealthMax = 40;
        kCreature.kCreatureData.iHealth = 40;
        kEntity.SetFlags(CKyr_Entity::Flag_LocalPlayer);
        kEntity.SetPhysicsSystem(&kPhysics);
        ASSERT_EQ(kEntity.CreatePhysicsController(&kLevel, 0.5f, 1.0f), Res_Ok);
        ASSERT_TRUE(kEntity.GetController().IsValid());
    }
    void TearDown() override
    {
        kEntity.lpCreature = nullptr;
        kEntity.GetController().Destroy();
        kPhysics.Destroy();
        Physics_SetApplicationId(nullptr);
    }
    void Hit(float fHeight, float fNormalY)
    {
        NxControllerShapeHit kHit{};
        kHit.controller = kEntity.GetController()->GetNxController();
        kHit.worldPos = NxExtendedVec3(0.0, fHeight, 0.0);
        kHit.worldNormal = NxVec3(0.0f, fNormalY, 0.0f);
        EXPECT_EQ(kLevel.GetControllerReport()->onShapeHit(kHit), NxControllerAction(0));
    }
    CPhysics_System kPhysics;
    CKyr_DynamicEntity kEntity;
    TNode<CEngine_EntityManager::CEM_Entity> kRoot;
    TNode<CKyr_Entity_Creature> kCreature;
};
} // namespace

TEST_F(HitReport, TheControllerIsPlacedAboveTheEntityAndNamesIt)
{
    const CMath_Vector3 p = kEntity.GetController()->GetPos();
    EXPECT_FLOAT_EQ(p.y, 10.0f + 0.5f + 0.5f);
    EXPECT_EQ(kEntity.GetController()->GetUserData(), &kEntity);
    EXPECT_FLOAT_EQ(kEntity.GetLastVerticalHeight(), -50.0f);
    EXPECT_EQ(kLevel.GetControllerReport()->GetLevel(), &kLevel);
}

TEST_F(HitReport, AFallOfMoreThanFiveMetresKillsTheLocalPlayer)
{
    struct SCase
    {
        const char* lpName;
        float fFrom;
        unsigned long dwFlags;
        int iHealth;
    } kCases[] = {
        {"5.5 m, local player", 5.5f, CKyr_Entity::Flag_LocalPlayer, 0},
        {"4.9 m, local player", 4.9f, CKyr_Entity::Flag_LocalPlayer, 40},
        {"5.5 m, another creature", 5.5f, 0, 40},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        kCreature.kCreatureData.iHealth = 40;
        kEntity.SetFlags(k.dwFlags);
        Hit(k.fFrom, 1.0f); // standing there
        EXPECT_FLOAT_EQ(kEntity.GetLastVerticalHeight(), k.fFrom);
        Hit(0.0f, 1.0f); // the landing
        EXPECT_EQ(kCreature.kCreatureData.GetHealth(), k.iHealth);
        EXPECT_FLOAT_EQ(kEntity.GetLastVerticalHeight(), 0.0f);
    }
}

TEST_F(HitReport, AWallLeavesTheLastHeightAndAControllerWithoutEntityIsIgnored)
{
    Hit(3.0f, 1.0f);
    Hit(1.0f, 0.3f); // a wall
    EXPECT_FLOAT_EQ(kEntity.GetLastVerticalHeight(), 3.0f);
    kEntity.GetController()->SetUserData(nullptr);
    Hit(-10.0f, 1.0f);
    EXPECT_FLOAT_EQ(kEntity.GetLastVerticalHeight(), 3.0f);
    EXPECT_EQ(kCreature.kCreatureData.GetHealth(), 40);
    NxControllerShapeHit kNone{};
    EXPECT_EQ(kLevel.GetControllerReport()->onShapeHit(kNone), NxControllerAction(0));
}
