// The test support without a world: the world link's table and its scoped
// binding, the recorder, and the replay of the runtime's rand().
#include "ulmex_kyr_test_world.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kyrtest;

TEST(WorldSupport, EmptyLinkCallsNothingAndBindingsRestore)
{
    // No recorder exists yet, so the link has no functions to call. The calls report an error, and
    // the rules come back as null.
    EXPECT_EQ(Kyr_CreatureHealthChanged(FakeWorld(), FakeEntity(), 5, 4), Res_Error);
    EXPECT_EQ(Kyr_SendMessageToParent(FakeWorld(), 24, 7, nullptr), Res_Error);
    EXPECT_EQ(Kyr_GetRules(FakeWorld()), nullptr);
    {
        CRecordingWorld kWorld;
        // The rules pointer is only compared in this test, never dereferenced, so any distinct
        // non-null address will do.
        kWorld.lpRules = reinterpret_cast<CDataBase_Rules*>(&kWorld);
        EXPECT_EQ(Kyr_CreatureHealthChanged(FakeWorld(1), FakeEntity(2), 5, 4), Res_Ok);
        EXPECT_EQ(Kyr_SendMessageToParent(FakeWorld(1), 24, 7, &kWorld), Res_Ok);
        // Without a world nothing reaches the table.
        EXPECT_EQ(Kyr_CreatureHealthChanged(nullptr, FakeEntity(2), 5, 4), Res_Error);
        EXPECT_EQ(Kyr_GetRules(nullptr), nullptr);
        EXPECT_EQ(Kyr_GetRules(FakeWorld(1)), kWorld.lpRules);
        // Exactly one entry also proves that the call with a null world was not recorded.
        ASSERT_EQ(kWorld.kHealthChanges.size(), 1u);
        EXPECT_EQ(kWorld.kHealthChanges[0].lpWorld, FakeWorld(1));
        EXPECT_EQ(kWorld.kHealthChanges[0].lpEntity, FakeEntity(2));
        EXPECT_EQ(kWorld.kHealthChanges[0].iOld, 5);
        EXPECT_EQ(kWorld.kHealthChanges[0].iNew, 4);
        ASSERT_EQ(kWorld.kParent.kMessages.size(), 1u);
        EXPECT_EQ(kWorld.kParent.Count(24), 1u);
        EXPECT_EQ(kWorld.kParent.kMessages[0].dwParameter, 7u);
        EXPECT_EQ(kWorld.kParent.kMessages[0].lpData, &kWorld);
        {
            // The empty table hides the recorder until the inner scope ends. The binding then puts
            // back the table that was active before it, not an empty one.
            SKyr_WorldLink kEmpty = {};
            CScopedWorldLink kInner(kEmpty);
            EXPECT_EQ(Kyr_GetRules(FakeWorld(1)), nullptr);
        }
        EXPECT_EQ(Kyr_GetRules(FakeWorld(1)), kWorld.lpRules);
    }
    // Once the recorder's scope has ended, the entries must be null again, or later tests would
    // call into a destroyed object.
    EXPECT_EQ(Kyr_GetWorldLink()->CreatureHealthChanged, nullptr);
    EXPECT_EQ(Kyr_GetWorldLink()->SendMessageToParent, nullptr);
    EXPECT_EQ(Kyr_GetWorldLink()->GetRules, nullptr);
}

TEST(WorldSupport, RecordingParentTakesMessagesSentToIt)
{
    CRecordingParent kParent;
    CSys_NodeObject kChild;
    kChild.SetParent(&kParent);
    // Both messages have the number 3, so the parameter is what tells them apart and shows their
    // order.
    kChild.SendMessageToParent(3, 9, nullptr);
    kChild.SendMessageToParent(3, 10, nullptr);
    ASSERT_EQ(kParent.kMessages.size(), 2u);
    EXPECT_EQ(kParent.kMessages[1].lpSender, &kChild);
    EXPECT_EQ(kParent.kMessages[1].dwParameter, 10u);
    EXPECT_EQ(kParent.Count(3), 2u);
}

TEST(WorldSupport, RandReplayPredictsTheRuntime)
{
    for (unsigned int dwSeed : {1u, 7u, 12345u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(dwSeed);
        // rand() keeps one hidden state, so nothing else may draw from it between this call and
        // the end of the loop. The replay starts from the same seed and has to match draw by draw.
        srand(dwSeed);
        CRandReplay kReplay(dwSeed);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(rand(), kReplay.Next()) << "draw " << i;
    }
    // The documented first value after srand(1).
    EXPECT_EQ(CRandReplay(1).Next(), 41);
}
