// Dynamic entities of the level: the four ways to add one (time, flags,
// identifier, root), "none" never found, deleting (callbacks, messages,
// pools, mirrors, targets), identifiers past the random range, pushes, the
// debug damage and the data nodes.
#include "ulmex_kyr_test_dynamic.h"

#include "ulmex_physics_system.h"

#include <chrono>
#include <cstdlib>
#include <set>

using namespace kyrtest;

namespace
{
// Flags expected on an entity from each of the four ways of adding. Flag_Timed comes on top where
// the call's last argument is 1, as the table below shows.
const unsigned long kBase = CKyr_Entity::Flag_Dynamic | CKyr_Entity::Flag_Temporary;

// Collects the types of the messages an entity sends to its callback, in order of arrival, so that
// a test can compare the whole sequence at once.
struct SMessages
{
    std::vector<unsigned long> kTypes;
    // Static, so that it can be handed over as a plain function pointer. The collector comes back
    // through lpUser, whose cast is unchecked: the callback must be registered with an SMessages
    // that is still alive when the message is sent.
    static Result Record(unsigned long dwType, unsigned long, void*, CKyr_DynamicEntity*, void* lpUser)
    {
        static_cast<SMessages*>(lpUser)->kTypes.push_back(dwType);
        return Res_Ok;
    }
};
} // namespace

// Adds one entity in each way and then runs the same checks over a table. The detached entity is
// cut out of the first prop's tree, so the prop has to be added before it.
TEST_F(DynamicLevelTest, EachWayOfAddingGivesItsTimeFlagsIdentifierAndRoot)
{
    CKyr_DynamicEntity* lpGraph = Entity(L"entities\\prop.entity", 7);
    CKyr_DynamicEntity* lpTimed = Entity(L"entities\\gem.entity", 8, 1);
    CKyr_DynamicEntity* lpCreature = Creature(WolfCreature, 9, 3.0f, 4.0f);
    // This pointer is checked early because the next statement reads through it; the loop checks
    // the other three before it uses them.
    ASSERT_NE(lpGraph, nullptr);
    // Passing NoID here keeps NoID as the identifier, as the last row of the table expects.
    // AddDynamicEntity differs: given NoID, it picks a free identifier.
    CKyr_DynamicEntity* lpDetached = lpLevel->AddDynamicEntityFromDetachedEntity(lpGraph->lpEntity->lpEntities,
                                                                                 L"hand", NoID, 1);
    // The database form starts with a time of 1 and the others with 10. The two forms called with
    // a last argument of 1 also carry Flag_Timed.
    struct SCase
    {
        const char* lpName;
        CKyr_DynamicEntity* lpEntity;
        float fTime;
        unsigned long dwFlags;
        unsigned long long qwID;
    } kCases[] = {
        {"graph", lpGraph, 10.0f, kBase, 7},
        {"timed graph", lpTimed, 10.0f, kBase | CKyr_Entity::Flag_Timed, 8},
        {"database", lpCreature, 1.0f, kBase, 9},
        {"detached", lpDetached, 10.0f, kBase | CKyr_Entity::Flag_Timed, NoID},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        ASSERT_NE(k.lpEntity, nullptr);
        EXPECT_FLOAT_EQ(k.lpEntity->GetTime(), k.fTime);
        EXPECT_EQ(k.lpEntity->dwFlags, k.dwFlags);
        EXPECT_EQ(k.lpEntity->GetID(), k.qwID);
        EXPECT_TRUE(k.lpEntity->IsActive());
        ASSERT_NE(k.lpEntity->lpEntity, nullptr);
        EXPECT_STREQ(k.lpEntity->lpEntity->GetName(), L"");
        // The expected pointer is converted to the CKyr_Entity base first, because the root's user
        // data is compared as that type and a base's address can differ from the derived object's.
        EXPECT_EQ(k.lpEntity->lpEntity->GetUserData(), static_cast<CKyr_Entity*>(k.lpEntity));
        EXPECT_EQ(lpLevel->GetDynamicEntityFromEntity(k.lpEntity->lpEntity), k.lpEntity);
        // The detached part is the one row without a back pointer in its animation instance; its
        // NoID identifies the row here.
        EXPECT_EQ(k.lpEntity->AnimationInstance.GetUserData(), k.qwID == NoID ? nullptr : k.lpEntity);
    }
    // The database form: template data with no experience, owner and name.
    CDataBase_CreatureData* lpData = lpCreature->GetCreatureData();
    ASSERT_NE(lpData, nullptr);
    EXPECT_EQ(lpData->iExperience, 0);
    EXPECT_EQ(lpData->lpEntity, lpCreature);
    EXPECT_STREQ(lpCreature->GetNameEx().Get(), lpData->szName);
    EXPECT_EQ(lpCreature->GetAnimationState(), 0u);
    EXPECT_EQ(lpCreature->GetRefreshAnimation(), 1u);
    // The helper's last two arguments are x and z, so 3 and 4 give the position (3, 0, 4) with y
    // at zero.
    EXPECT_TRUE(Near(lpCreature->lpEntity->vsLocal.kPosition, CMath_Vector3(3, 0, 4)));
    // The hand left the prop's tree for the detached part's root.
    EXPECT_EQ(lpGraph->lpEntity->lpEntities->GetEntityComponentByName(L"hand"), nullptr);
    // The detached entity has a new root with an empty name, and the hand hangs below it as a
    // child with its local position set to zero.
    ASSERT_NE(lpDetached->lpEntity->lpEntities, nullptr);
    EXPECT_STREQ(lpDetached->lpEntity->lpEntities->GetName(), L"hand");
    EXPECT_TRUE(Near(lpDetached->lpEntity->lpEntities->vsLocal.kPosition, CMath_Vector3(0, 0, 0)));
}

// NoID is a value an entity can really hold, so the lookups must refuse it themselves instead of
// relying on no entity having it.
TEST_F(DynamicLevelTest, NoneIsNeverFoundAndCannotBeDressedAsACreature)
{
    CKyr_DynamicEntity* lpPart = Entity(L"entities\\gem.entity", 5);
    ASSERT_NE(lpPart, nullptr);
    CKyr_DynamicEntity* lpDetached =
        lpLevel->AddDynamicEntityFromDetachedEntity(lpPart->lpEntity->lpEntities, L"gem", NoID, 0);
    ASSERT_NE(lpDetached, nullptr);
    EXPECT_EQ(lpDetached->GetID(), NoID);
    // lpDetached holds exactly this value, so a search that merely compared identifiers would
    // return it.
    EXPECT_EQ(lpLevel->GetDynamicEntityByID(NoID), nullptr);
    // 0xFFFFFFFF is the index for "not found"; index 0 could not serve, since it belongs to the
    // first entity.
    EXPECT_EQ(lpLevel->GetDynamicEntityIndex(NoID), 0xFFFFFFFFu);
    EXPECT_EQ(lpLevel->RemoveDynamicEntity(NoID), Res_Error);
    EXPECT_TRUE(lpDetached->IsActive());
    // Both counts are taken just before the failing add, so an entity or a root that it left
    // behind would show as a difference.
    const unsigned long dwCount = lpLevel->GetNumDynamicEntities(), dwRoots = lpLevel->FreeRoots();
    CMath_VectorSpace vs = At(0, 0, 0);
    EXPECT_EQ(lpLevel->AddDynamicEntityFromDataBase(WolfCreature, NoID, vs), Res_Error);
    EXPECT_EQ(lpLevel->GetNumDynamicEntities(), dwCount) << "nothing left behind";
    EXPECT_EQ(lpLevel->FreeRoots(), dwRoots);
    // If the failing add had looked up its new entity by NoID, it could have found this one and
    // given it the wolf's data.
    EXPECT_EQ(lpDetached->GetCreatureData(), nullptr);
}

// A template path with no file behind it gives Res_Error, and the entity count stays at zero, so
// no entity without creature data remains in the level.
TEST_F(DynamicLevelTest, AMissingCreatureIsLoggedAndAddsNothing)
{
    CMath_VectorSpace vs = At(0, 0, 0);
    EXPECT_EQ(lpLevel->AddDynamicEntityFromDataBase(L"gamedata\\kyr\\creatures\\none.creature", 4, vs), Res_Error);
    EXPECT_EQ(lpLevel->GetNumDynamicEntities(), 0u);
}

// Gives the first wolf every kind of attachment and lets the second refer to it as target and
// mirror. Deleting the first must then release its own nodes and clear the references held by the
// second.
TEST_F(DynamicLevelTest, DeletingCallsBackGivesEverythingBackAndForgetsTheEntity)
{
    CPhysics_System kPhysics;
    Physics_SetApplicationId("");
    ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
    lpLevel->SetPhysicsSystem(&kPhysics);
    CKyr_DynamicEntity* lpFirst = Creature(WolfCreature, 1);
    CKyr_DynamicEntity* lpSecond = Creature(WolfCreature, 2, 2.0f);
    ASSERT_NE(lpFirst, nullptr);
    ASSERT_NE(lpSecond, nullptr);
    // Counted with both wolves in place, so a rise after the deletion comes from what the first
    // wolf gave back.
    const unsigned long dwRoots = lpLevel->FreeRoots(), dwMeshes = lpLevel->FreeMeshes();
    ASSERT_NE(lpLevel->CreateDynamicEntityAIData(lpFirst), nullptr);
    ASSERT_NE(lpLevel->CreateDynamicEntityEffectData(lpFirst), nullptr);
    ASSERT_NE(lpLevel->CreateDynamicEntityGravityPointData(1), nullptr);
    CKyr_DynamicEntity::AINode* lpAI = lpLevel->CreateDynamicEntityAIData(lpSecond);
    ASSERT_NE(lpAI, nullptr);
    lpAI->lpTarget = lpFirst;
    // A new AI node starts with 1 here. Clearing it first proves that the 1 found after the
    // deletion was set by the deletion.
    lpAI->dwThinkNow = 0;
    lpSecond->SetMirrorDynamicEntity(lpFirst);
    // Counted once the nodes are handed out: the first wolf now holds four (creature, AI, effect,
    // gravity) and the second two (creature, AI).
    const unsigned long dwNodes = lpLevel->FreeEntityNodes();
    ASSERT_EQ(lpFirst->CreatePhysicsController(lpLevel.get(), 0.5f, 1.0f), Res_Ok);
    // The pointer is kept separately because lpFirst must not be read once the entity is deleted.
    CPhysics_Controller* lpController = lpFirst->hController;
    ASSERT_NE(lpController, nullptr);
    // Script data: message 4 to the parent with it.
    CTestFiles kScripts;
    const std::wstring kScript = kScripts.Path(L"empty.script");
    {
        // The inner scope destroys the saver before CreateScript opens the same file.
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.Save(kScript.c_str(), 0), Res_Ok);
        kSaver.Write(0, L"{");
        kSaver.Write(0, L"}");
    }
    CEngine_ScriptSystem kScriptSystem;
    lpFirst->CreateScript(&kScriptSystem, kScript.c_str());
    lpFirst->CreateScriptData(&kScriptSystem);
    // Fetched before the deletion and afterwards used just as an address to compare with the one
    // in the message, without reading through it.
    CEngine_ScriptData* lpData = lpFirst->GetScriptData();
    SMessages kMessages;
    lpFirst->SetMessageCallback(&SMessages::Record, &kMessages);
    // Drops what the set-up sent to the parent, so the count below covers the deletion alone.
    kParent.kMessages.clear();

    // The argument is an index, not an identifier: index 0 is lpFirst, whose identifier is 1.
    EXPECT_EQ(lpLevel->DeleteDynamicEntity(0), Res_Ok);
    EXPECT_EQ(kMessages.kTypes, (std::vector<unsigned long>{0}));
    ASSERT_NE(lpData, nullptr) << "an empty script still has its data";
    ASSERT_EQ(kParent.Count(4), 1u);
    // Messages of other types may be present and are passed over; one of type 4 must carry the
    // script data's address.
    for (const SMessage& m : kParent.kMessages)
        EXPECT_TRUE(m.dwType != 4 || m.lpData == lpData);
    EXPECT_EQ(lpController->GetUserData(), nullptr) << "the controller no longer names the entity";
    EXPECT_EQ(lpLevel->GetNumDynamicEntities(), 1u);
    EXPECT_EQ(lpLevel->GetDynamicEntityByIndex(0), lpSecond) << "the order is kept";
    EXPECT_EQ(lpLevel->GetDynamicEntityByID(1), nullptr);
    // The second wolf moved from index 1 to index 0, and the search by identifier has to follow
    // that move.
    EXPECT_EQ(lpLevel->GetDynamicEntityIndex(2), 0u);
    EXPECT_EQ(lpSecond->GetMirrorDynamicEntity(), nullptr);
    EXPECT_EQ(lpAI->lpTarget, nullptr);
    EXPECT_EQ(lpAI->dwThinkNow, 1u);
    // For roots and meshes a rise is enough, while the entity nodes below are counted exactly.
    EXPECT_GT(lpLevel->FreeRoots(), dwRoots);
    EXPECT_GT(lpLevel->FreeMeshes(), dwMeshes);
    EXPECT_EQ(lpLevel->FreeEntityNodes(), dwNodes + 4) << "creature, AI, effect and gravity nodes back";
    // Index 0 is now the second wolf. Its creature and AI nodes bring the total to 4 + 2 above the
    // count taken before.
    lpLevel->DeleteDynamicEntity(0);
    EXPECT_EQ(lpLevel->FreeEntityNodes(), dwNodes + 4 + 2);
    // kPhysics is local to this test while the level belongs to the fixture and lives longer, so
    // the level must let go of the pointer before the test returns.
    lpLevel->SetPhysicsSystem(nullptr);
    Physics_SetApplicationId(nullptr);
}

// Each wolf here has a creature node and no further data nodes, so five wolves give back five
// nodes. The counters and lookups must still work after Destroy.
TEST_F(DynamicLevelTest, DestroyDeletesEveryEntity)
{
    for (unsigned long long i = 0; i < 5; ++i)
        ASSERT_NE(Creature(WolfCreature, 100 + i), nullptr);
    const unsigned long dwNodes = lpLevel->FreeEntityNodes();
    EXPECT_EQ(lpLevel->Destroy(), Res_Ok);
    EXPECT_EQ(lpLevel->GetNumDynamicEntities(), 0u);
    EXPECT_EQ(lpLevel->FreeEntityNodes(), dwNodes + 5);
    EXPECT_EQ(lpLevel->GetDynamicEntityByID(100), nullptr);
}

// Fills the range 0 to 32767 completely with generated identifiers. The next one must lie just
// past it, and an identifier freed inside the full range must be found again.
TEST_F(DynamicLevelTest, IdentifiersStayUniqueBeyondTheRandomRangeInBoundedTime)
{
    // A fixed seed gives the same rand sequence in each run.
    std::srand(12345);
    TGraph<CSys_DataNode> kEmpty;
    CMath_VectorSpace vs = At(0, 0, 0);
    std::set<unsigned long long> kSeen;
    // The time limit covers all 32769 additions. Drawing until a free number turns up would get
    // ever slower: with one identifier left, a draw hits it with a chance of 1 in 32768.
    const auto kStart = std::chrono::steady_clock::now();
    for (unsigned long i = 0; i < 32768; ++i)
    {
        // The empty graph keeps each entity cheap, and NoID asks for a generated identifier.
        CKyr_DynamicEntity* lpEntity = lpLevel->AddDynamicEntity(kEmpty, NoID, vs, 0);
        ASSERT_NE(lpEntity, nullptr);
        ASSERT_LT(lpEntity->GetID(), 32768u);
        // insert reports false for a value already in the set. With 32768 distinct values below
        // 32768, the range is full after the loop.
        ASSERT_TRUE(kSeen.insert(lpEntity->GetID()).second) << i;
    }
    CKyr_DynamicEntity* lpMore = lpLevel->AddDynamicEntity(kEmpty, NoID, vs, 0);
    ASSERT_NE(lpMore, nullptr);
    EXPECT_EQ(lpMore->GetID(), 32768u);
    EXPECT_LT(std::chrono::steady_clock::now() - kStart, std::chrono::seconds(60));
    // Freed identifiers come back once the range is full.
    lpLevel->DeleteDynamicEntity(lpLevel->GetDynamicEntityIndex(77));
    EXPECT_EQ(lpLevel->GetUniqueDynamicEntityID(), 77u);
}

// A push needs an entity, creature data, an AI node and a family that is not too heavy. The rows
// break these conditions one at a time, so each refusal has a single cause.
TEST_F(DynamicLevelTest, PushesNeedCreatureAndAIDataAndALightCreature)
{
    CKyr_DynamicEntity* lpWolf = Creature(WolfCreature, 1, 0.0f, 0.0f);
    CKyr_DynamicEntity* lpBare = Creature(WolfCreature, 2, 1.0f, 0.0f);
    CKyr_DynamicEntity* lpPlain = Entity(L"entities\\gem.entity", 3);
    ASSERT_NE(lpWolf, nullptr);
    ASSERT_NE(lpBare, nullptr);
    ASSERT_NE(lpLevel->CreateDynamicEntityAIData(lpWolf), nullptr);
    // The weight limit is tested on both sides: family 7 can be pushed and 8 cannot. A creature
    // without a family, -1, can be pushed too.
    struct SCase
    {
        const char* lpName;
        CKyr_DynamicEntity* lpEntity;
        int iFamily;
        Result eResult;
    } kCases[] = {
        {"no entity", nullptr, 0, Res_Error},
        {"no creature data", lpPlain, 0, Res_Error},
        {"no AI data", lpBare, 0, Res_Error},
        {"family 7", lpWolf, 7, Res_Ok},
        {"family 8 is too heavy", lpWolf, 8, Res_Error},
        {"no family", lpWolf, -1, Res_Ok},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        // The family is written just where creature data exists, which leaves out the null row and
        // the plain gem.
        if (k.lpEntity && k.lpEntity->GetCreatureData())
            k.lpEntity->GetCreatureData()->iFamily = k.iFamily;
        // Without this reset, the velocity from the accepted family 7 push would still be there in
        // the family 8 row and look like a second push.
        if (lpWolf->lpAI)
            lpWolf->lpAI->vExtraVelocity = CMath_Vector3(0, 0, 0);
        EXPECT_EQ(lpLevel->DynamicEntityPush(k.lpEntity, CMath_Vector3(1, 2, 3), 0.25f), k.eResult);
        const bool bPushed = k.eResult == Res_Ok;
        // Checks both directions: an accepted push sets the wolf's velocity, and a refused one
        // leaves it at zero, whichever entity was named.
        EXPECT_EQ(Near(lpWolf->lpAI->vExtraVelocity, CMath_Vector3(1, 2, 3)), bPushed && k.lpEntity == lpWolf);
    }
    // This decay comes from the last accepted push, the row with family -1.
    EXPECT_FLOAT_EQ(lpWolf->lpAI->fPushDecay, 0.25f);
    // Radial: away from the centre with the strength.
    ASSERT_EQ(lpLevel->DynamicEntityPushRadial(lpWolf, CMath_Vector3(0, 0, -2), 3.0f, 0.5f), Res_Ok);
    EXPECT_TRUE(Near(lpWolf->lpAI->vExtraVelocity, CMath_Vector3(0, 0, 3)));
}

// Places victims along the x axis around the limit of 5 units and checks the health lost, the
// lower bound of zero and the experience gained.
TEST_F(DynamicLevelTest, RadialDamageHitsCreaturesWithAIWithinFiveUnits)
{
    CKyr_DynamicEntity* lpAttacker = Creature(WolfCreature, 1);
    // The limit includes 5.0: health 50 drops to 40 there and stays 50 at 5.1. The victim at 1.0
    // is close enough but has no AI node. Damage of 10 takes health 7 to 0, not to -3.
    struct SVictim
    {
        float x;
        bool bAI;
        int iHealth;
        int iExpected;
    } kVictims[] = {{4.9f, true, 50, 40}, {5.0f, true, 50, 40}, {5.1f, true, 50, 50}, {1.0f, false, 50, 50},
                    {2.0f, true, 10, 0},  {3.0f, true, 7, 0}};
    std::vector<CKyr_DynamicEntity*> kEntities;
    for (size_t i = 0; i < sizeof(kVictims) / sizeof(kVictims[0]); ++i)
    {
        CKyr_DynamicEntity* lpEntity = Creature(WolfCreature, 10 + i, kVictims[i].x);
        ASSERT_NE(lpEntity, nullptr);
        if (kVictims[i].bAI)
            lpLevel->CreateDynamicEntityAIData(lpEntity);
        // Set explicitly, so that each starting health in the table lies below the maximum
        // whatever the template holds.
        lpEntity->GetCreatureData()->iHealthMax = 100;
        lpEntity->GetCreatureData()->iHealth = kVictims[i].iHealth;
        kEntities.push_back(lpEntity);
    }
    ASSERT_NE(lpAttacker, nullptr);
    lpAttacker->GetCreatureData()->iHealth = 100;
    EXPECT_EQ(lpLevel->Debug_CauseRadialDamage(lpAttacker, 10, 10), Res_Ok);
    for (size_t i = 0; i < kEntities.size(); ++i)
        EXPECT_EQ(kEntities[i]->GetCreatureData()->iHealth, kVictims[i].iExpected) << i;
    // The victims with health 10 and 7 both drop to 0, and each is worth 100 experience.
    EXPECT_EQ(lpAttacker->GetCreatureData()->iExperience, 200) << "two kills";
    EXPECT_EQ(lpAttacker->GetCreatureData()->iHealth, 100) << "the attacker has no AI node";
}

// Creates and removes the three kinds of data node, by identifier and by pointer, and checks the
// starting values and the place in the chain.
TEST_F(DynamicLevelTest, DataNodesGoFirstWithTheirNewNodeValues)
{
    CKyr_DynamicEntity* lpWolf = Creature(WolfCreature, 1, 2.0f, 3.0f);
    ASSERT_NE(lpWolf, nullptr);
    EXPECT_EQ(lpLevel->CreateDynamicEntityAIData(99), nullptr);
    // The cast names the pointer overload explicitly, as the function can also be called with an
    // identifier.
    EXPECT_EQ(lpLevel->CreateDynamicEntityAIData(static_cast<CKyr_DynamicEntity*>(nullptr)), nullptr);
    EXPECT_EQ(lpLevel->CreateDynamicEntityEffectData(99), nullptr);
    EXPECT_EQ(lpLevel->CreateDynamicEntityGravityPointData(99), nullptr);
    EXPECT_EQ(lpLevel->RemoveDynamicEntityAIData(lpWolf), Res_Error);
    // The node is changed and then returned, so the next creation may receive the same memory. Old
    // values left in it would fail the checks below.
    CKyr_DynamicEntity::AINode* lpOld = lpLevel->CreateDynamicEntityAIData(1);
    lpOld->iEmitter = 4; // dirty it: a node from the pool is set up afresh
    lpOld->lpTarget = lpWolf;
    ASSERT_EQ(lpLevel->RemoveDynamicEntityAIData(lpWolf), Res_Ok);
    // One call uses the identifier and the other the pointer, yet both add to the same wolf. A new
    // node becomes the head of the chain, so the second one points to the first.
    CKyr_DynamicEntity::AINode* lpFirst = lpLevel->CreateDynamicEntityAIData(1);
    CKyr_DynamicEntity::AINode* lpSecond = lpLevel->CreateDynamicEntityAIData(lpWolf);
    ASSERT_NE(lpSecond, nullptr);
    EXPECT_EQ(lpWolf->lpAI, lpSecond);
    EXPECT_EQ(lpSecond->lpNext, lpFirst);
    // The group comes from the creature's template, whereas the other starting values are fixed or
    // taken from its position.
    EXPECT_EQ(lpFirst->iGroup, lpWolf->hCreature->GetAIType());
    EXPECT_EQ(lpFirst->dwState, 0u);
    EXPECT_EQ(lpFirst->dwThinkNow, 1u);
    EXPECT_EQ(lpFirst->fThinkTimer, 0.0f);
    EXPECT_EQ(lpFirst->lpTarget, nullptr);
    EXPECT_EQ(lpFirst->fPushDecay, 0.0f);
    EXPECT_EQ(lpFirst->iEmitter, -1);
    // Home and wander destination both start where the creature stands when the node is made.
    EXPECT_TRUE(Near(lpFirst->vHome, CMath_Vector3(2, 0, 3)));
    EXPECT_TRUE(Near(lpFirst->vWanderDestination, CMath_Vector3(2, 0, 3)));
    CKyr_DynamicEntity::GravityPointNode* lpPoint = lpLevel->CreateDynamicEntityGravityPointData(1);
    ASSERT_NE(lpPoint, nullptr);
    EXPECT_EQ(lpPoint->fStrength, 1.0f);
    EXPECT_EQ(lpPoint->lpUserData, nullptr);
    CKyr_DynamicEntity::EffectNode* lpEffect = lpLevel->CreateDynamicEntityEffectData(1);
    ASSERT_NE(lpEffect, nullptr);
    EXPECT_EQ(lpEffect->dwExecutedUponDestruction, 0u);
    EXPECT_EQ(lpLevel->RemoveDynamicEntityGravityPointData(lpWolf), Res_Ok);
    EXPECT_EQ(lpWolf->lpGravityPoint, nullptr);
    EXPECT_EQ(lpLevel->RemoveDynamicEntityEffectData(lpWolf), Res_Ok);
    // Removing reports an error once no node of that kind is left, as the AI removal above does
    // before the first creation.
    EXPECT_EQ(lpLevel->RemoveDynamicEntityEffectData(lpWolf), Res_Error);
}

// The parent remembers its linked child by identifier in its marker, and the child points back
// through its mirror. A parent has one linked child at a time.
TEST_F(DynamicLevelTest, LinkedEntitiesMirrorTheirParent)
{
    CKyr_DynamicEntity* lpParent = Creature(WolfCreature, 1);
    ASSERT_NE(lpParent, nullptr);
    // No entity has identifier 9, so there is no parent to link to and the call fails.
    EXPECT_EQ(lpLevel->AddLinkedDynamicEntity(9, 2, L"entities\\gem.entity", nullptr), Res_Error);
    ASSERT_EQ(lpLevel->AddLinkedDynamicEntity(1, 2, L"entities\\gem.entity", L"animations\\prop.animation"), Res_Ok);
    CKyr_DynamicEntity* lpChild = lpLevel->GetDynamicEntityByID(2);
    ASSERT_NE(lpChild, nullptr);
    EXPECT_EQ(lpParent->GetMarker(), 2u);
    EXPECT_EQ(lpChild->GetMirrorDynamicEntity(), lpParent);
    EXPECT_FLOAT_EQ(lpChild->GetCreationDelay(), 1.5f);
    EXPECT_EQ(lpChild->AnimationInstance.GetSystem(), &kAnimations);
    // A second link marks the first for deletion.
    ASSERT_EQ(lpLevel->AddLinkedDynamicEntity(1, 3, L"entities\\gem.entity", nullptr), Res_Ok);
    // The first child is made inactive but not yet deleted, which is why lpChild can still be read
    // here.
    EXPECT_FALSE(lpChild->IsActive());
    EXPECT_EQ(lpParent->GetMarker(), 3u);
    // Takes the parent's identifier, not the child's. The marker returns to NoID, and child 3 can
    // still be found but is no longer active.
    EXPECT_EQ(lpLevel->RemoveLinkedDynamicEntity(1), Res_Ok);
    EXPECT_EQ(lpParent->GetMarker(), NoID);
    EXPECT_FALSE(lpLevel->GetDynamicEntityByID(3)->IsActive());
}
