/*
 * Checks the entity tree and its components without a device: codes and kinds, traversal,
 * placement, ray casts, bounding boxes, name lookups, pools, and saving and loading. Most tests
 * take a root from a CEM_Industry, hang children and components on it, run one operation on the
 * root and compare the results with values worked out by hand. The Add calls draw from the
 * industry's pools and put the new item at the head of its list, so lists run newest first, and
 * several expectations depend on that. An entity needs its lpIndustry set before anything is
 * added, and giving it back to its pool also gives back what hangs below it.
 */
#include "ulmex_test_entities.h"

#include "core_file_parser.h"
#include "core_file_saver.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

using namespace entity_test;

namespace
{
// Gives each test a fresh industry and one root taken from its pool. The helpers add below any
// entity, so a test can build a tree of any depth.
class EntityTree : public ::testing::Test
{
protected:
    EM::CEM_Industry kIndustry;
    CModelReader kModels;
    TNode<EM::CEM_Entity>* lpRoot = nullptr;

    void SetUp() override
    {
        lpRoot = kIndustry.kEntities.GetObjectW();
        ASSERT_NE(lpRoot, nullptr);
        // The Add calls take their nodes from this industry; without it they return null.
        lpRoot->lpIndustry = &kIndustry;
        lpRoot->SetName(L"root");
    }
    void TearDown() override
    {
        // lpRoot is null when SetUp could not get a node, and AddObject reports a null chain as an
        // error. Returning the root also returns the children and components still attached to it.
        if (lpRoot)
            kIndustry.kEntities.AddObject(lpRoot);
    }
    // With a null lpModel the mesh stays without a model, which is enough for tests of lists,
    // names and placement.
    TNode<EM::CEM_Entity_Mesh>* AddMesh(EM::CEM_Entity* lpEntity, const wchar_t* lpModel, const wchar_t* lpName)
    {
        TNode<EM::CEM_Entity_Mesh>* lpMesh = lpEntity->AddMeshComponent();
        if (lpMesh && lpModel)
            kModels.CreateResource(lpMesh->hModel, lpModel, 0, 3);
        if (lpMesh)
            lpMesh->SetName(lpName);
        return lpMesh;
    }
    // Sets the position only; a test that needs a turned or scaled child writes the axes of
    // vsLocal itself.
    TNode<EM::CEM_Entity>* AddChild(EM::CEM_Entity* lpParent, const wchar_t* lpName, const CMath_Vector3& vPosition)
    {
        TNode<EM::CEM_Entity>* lpChild = lpParent->AddEntityComponent();
        if (lpChild)
        {
            lpChild->SetName(lpName);
            lpChild->vsLocal.kPosition = vPosition;
        }
        return lpChild;
    }
};

// Keeps just the codes of the recorded visits, so that a whole traversal compares against one
// list.
std::vector<DWORD> Codes(const std::vector<SParsed>& kParsed)
{
    std::vector<DWORD> kCodes;
    for (const SParsed& k : kParsed)
        kCodes.push_back(k.dwCode);
    return kCodes;
}
} // namespace

// A copy would share the lists (and an industry copy the pools' free lists):
// returning both would link one chain twice.
static_assert(!std::is_copy_constructible<EM::CEM_Entity>::value && !std::is_copy_assignable<EM::CEM_Entity>::value,
              "entities are not copied");
static_assert(!std::is_copy_constructible<EM::CEM_Industry>::value &&
                  !std::is_copy_assignable<EM::CEM_Industry>::value,
              "pools are not copied");

// A code is its four characters with the first in the highest byte: "ENTT" is 0x454E5454. Short
// names are filled with a space, as in "RAY ". The kinds are separate single bits, so they can be
// combined with |.
TEST(EntityCodes, BigEndianCharactersAndBits)
{
    struct SCase
    {
        DWORD dwCode;
        const char* lpText;
    } kCases[] = {{EM::Code_Entity, "ENTT"}, {EM::Code_Mesh, "MESH"},         {EM::Code_Sound, "SOUN"},
                  {EM::Code_Light, "LGHT"},  {EM::Code_Effect, "EFCT"},       {EM::Code_SpringSystem, "SPRS"},
                  {EM::Code_Flare, "FLAR"},  {EM::Code_Area, "AREA"},         {EM::Code_Physics, "PHYS"},
                  {EM::Code_Ray, "RAY "},    {EM::Code_Projector, "PROJ"},    {EM::Code_TrailCaster, "TRCS"}};
    for (const SCase& k : kCases)
    {
        DWORD dwSpelled = (DWORD(k.lpText[0]) << 24) | (DWORD(k.lpText[1]) << 16) | (DWORD(k.lpText[2]) << 8) |
                          DWORD(k.lpText[3]);
        EXPECT_EQ(k.dwCode, dwSpelled) << k.lpText;
    }
    EXPECT_EQ(EM::Kind_TrailCaster, 0x800u);
    EXPECT_EQ(EM::Kind_Area, 0x80u);
}

// The entity reports itself first, whatever kinds are asked for. A child's whole subtree comes
// between the parent's sounds and its rays, and the ray precedes the area although it was added
// later: the order is fixed by kind, not by time of adding.
TEST_F(EntityTree, ParseVisitsTheSelectedKindsInOrder)
{
    TNode<EM::CEM_Entity_Mesh>* lpMesh = AddMesh(lpRoot, nullptr, L"m");
    lpRoot->AddSoundComponent();
    lpRoot->AddAreaComponent();
    lpRoot->AddRayComponent();
    TNode<EM::CEM_Entity>* lpChild = AddChild(lpRoot, L"child", CMath_Vector3(0, 0, 0));
    TNode<EM::CEM_Entity_Mesh>* lpChildMesh = AddMesh(lpChild, nullptr, L"cm");
    lpChild->AddLightComponent();

    struct SCase
    {
        // Kind_Mesh alone yields only the root's mesh: without Kind_Entity the traversal does not
        // go down into children.
        DWORD dwKinds;
        std::vector<DWORD> kCodes;
    } kCases[] = {
        {0, {EM::Code_Entity}},
        {EM::Kind_Mesh, {EM::Code_Entity, EM::Code_Mesh}},
        {EM::Kind_Entity, {EM::Code_Entity, EM::Code_Entity}},
        {EM::Kind_All,
         {EM::Code_Entity, EM::Code_Mesh, EM::Code_Sound, EM::Code_Entity, EM::Code_Mesh, EM::Code_Light, EM::Code_Ray,
          EM::Code_Area}},
    };
    for (const SCase& k : kCases)
    {
        std::vector<SParsed> kParsed;
        EXPECT_EQ(lpRoot->Parse(RecordParse, &kParsed, k.dwKinds), Res_Ok);
        EXPECT_EQ(Codes(kParsed), k.kCodes) << std::hex << k.dwKinds;
        EXPECT_EQ(kParsed[0].lpNode, static_cast<EM::CEM_EntityNode*>(lpRoot));
    }
    std::vector<SParsed> kAll;
    // Without a kinds argument everything is visited, as with Kind_All.
    lpRoot->Parse(RecordParse, &kAll);
    ASSERT_EQ(kAll.size(), 8u);
    EXPECT_EQ(kAll[1].lpNode, lpMesh);
    EXPECT_EQ(kAll[3].lpNode, lpChild);
    EXPECT_EQ(kAll[4].lpNode, lpChildMesh);

    // A null callback reports nothing, for the entity and a component.
    EXPECT_EQ(lpRoot->Parse(nullptr, &kAll, EM::Kind_All), Res_Error);
    EXPECT_EQ(lpMesh->Parse(nullptr, &kAll), Res_Error);
    // Still the 8 entries from before, so neither failed call reached the recorder.
    EXPECT_EQ(kAll.size(), 8u);
}

// One call on the root must place every level below it, components included, each from the global
// space its owner has just received.
TEST_F(EntityTree, MoveTimeThroughThreeLevels)
{
    // Root turned a quarter about y: right -z, up y, front x.
    lpRoot->vsLocal = CMath_VectorSpace(CMath_Vector3(0, 0, -1), CMath_Vector3(0, 1, 0), CMath_Vector3(1, 0, 0),
                                        CMath_Vector3(1, 0, 0));
    TNode<EM::CEM_Entity>* lpChild = AddChild(lpRoot, L"child", CMath_Vector3(0, 0, 2));
    TNode<EM::CEM_Entity>* lpGrandchild = AddChild(lpChild, L"grandchild", CMath_Vector3(1, 0, 0));
    // The length 2 has to reach the mesh below: a normalised axis would put it at y = 1 and not at
    // 2.
    lpGrandchild->vsLocal.kUp = CMath_Vector3(0, 2, 0); // a scaled axis stays scaled
    TNode<EM::CEM_Entity_Mesh>* lpMesh = AddMesh(lpGrandchild, nullptr, L"m");
    lpMesh->vsLocal.kPosition = CMath_Vector3(0, 1, 0);

    CMath_VectorSpace vsParent;
    vsParent.Reset();
    vsParent.kPosition = CMath_Vector3(0, 0, 10);
    ASSERT_EQ(lpRoot->MoveTime(0.016f, &vsParent), Res_Ok);

    // By hand: root at (0,0,10) + 1 * (1,0,0); child 2 along the root's front
    // (x); grandchild 1 along the child's right (-z); the mesh 1 along the
    // grandchild's up, which is twice the root's up.
    EXPECT_TRUE(Near(lpRoot->vsGlobal.kPosition, CMath_Vector3(1, 0, 10)));
    EXPECT_TRUE(Near(lpChild->vsGlobal.kPosition, CMath_Vector3(3, 0, 10)));
    EXPECT_TRUE(Near(lpChild->vsGlobal.kRight, CMath_Vector3(0, 0, -1)));
    EXPECT_TRUE(Near(lpGrandchild->vsGlobal.kPosition, CMath_Vector3(3, 0, 9)));
    EXPECT_TRUE(Near(lpGrandchild->vsGlobal.kUp, CMath_Vector3(0, 2, 0)));
    EXPECT_TRUE(Near(lpGrandchild->vsGlobal.kFront, CMath_Vector3(1, 0, 0)));
    EXPECT_TRUE(Near(lpMesh->vsGlobal.kPosition, CMath_Vector3(3, 2, 9)));
    EXPECT_TRUE(Near(lpMesh->vsGlobal.kRight, CMath_Vector3(0, 0, -1)));
}

TEST_F(EntityTree, RaycastFindsTheNearestHitThroughTurnedAndMovedChildren)
{
    // A box 5 along z, and a box 10 along z turned a quarter about y, which
    // comes first in the child list (newest first).
    TNode<EM::CEM_Entity_Mesh>* lpNearMesh = AddMesh(AddChild(lpRoot, L"near", CMath_Vector3(0, 0, 5)), kBoxModel, L"n");
    // Added second, so it heads the child list and is tested before the nearer box. The search
    // therefore has to replace a hit it already holds.
    TNode<EM::CEM_Entity>* lpFar = AddChild(lpRoot, L"far", CMath_Vector3(0, 0, 10));
    lpFar->vsLocal.kRight = CMath_Vector3(0, 0, -1);
    lpFar->vsLocal.kFront = CMath_Vector3(1, 0, 0);
    TNode<EM::CEM_Entity_Mesh>* lpFarMesh = AddMesh(lpFar, kBoxModel, L"far");
    ASSERT_TRUE(lpFarMesh->IsModelLoaded());

    EM::SEM_RaycastInfo kInfo;
    // A negative distance marks a record without a hit. Each cast below starts from such a record.
    EXPECT_EQ(kInfo.fDistance, -1.0f);
    EM::SEM_RaycastTempData kTemp{0x1234};
    // The far child alone: the first hit is taken whatever its distance.
    ASSERT_EQ(lpFar->Raycast(CMath_Vector3(0, 0, -10), CMath_Vector3(0, 0, 1), &kInfo, &kTemp), Res_Ok);
    // The box reaches from -1 to 1, so the distance from z = -10 is 9. The ray is given in the
    // space of the entity it is called on: the position of lpFar at z = 10 plays no part here.
    EXPECT_NEAR(kInfo.fDistance, 9.0f, 1e-3f);
    // The whole tree: the near box (5 - 1) wins, found after the far one.
    kInfo = EM::SEM_RaycastInfo();
    ASSERT_EQ(lpRoot->Raycast(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 1), &kInfo, &kTemp), Res_Ok);
    EXPECT_NEAR(kInfo.fDistance, 4.0f, 1e-3f);
    EXPECT_EQ(kInfo.lpMesh, lpNearMesh);
    // The tag travels from the temporary data into the record of the hit. That argument may also
    // be null, as in the casts below.
    EXPECT_EQ(kInfo.lpTag, 0x1234u);
    // Through the turned child only: its local ray runs along -x.
    kInfo = EM::SEM_RaycastInfo();
    // The start at z = 7 lies behind the near box, which ends at 6; the far one begins at 9, hence
    // the distance of 2.
    lpRoot->Raycast(CMath_Vector3(0, 0, 7), CMath_Vector3(0, 0, 1), &kInfo, nullptr);
    EXPECT_NEAR(kInfo.fDistance, 2.0f, 1e-3f);
    EXPECT_EQ(kInfo.lpMesh, lpFarMesh);
    EXPECT_EQ(kInfo.lpEntity, lpFar);
    // A miss leaves the record as it was.
    kInfo = EM::SEM_RaycastInfo();
    // At x = 5 the ray passes beside both boxes, which reach only to x = 1.
    lpRoot->Raycast(CMath_Vector3(5, 0, 0), CMath_Vector3(0, 0, 1), &kInfo, nullptr);
    EXPECT_EQ(kInfo.fDistance, -1.0f);
    EXPECT_EQ(kInfo.lpMesh, nullptr);
}

TEST_F(EntityTree, BoundingBoxOfATurnedChild)
{
    const float s = std::sqrt(0.5f);
    TNode<EM::CEM_Entity>* lpChild = AddChild(lpRoot, L"child", CMath_Vector3(5, 0, 0));
    // Half a quarter turn about y, with axes of length 1.
    lpChild->vsLocal.kRight = CMath_Vector3(s, 0, -s);
    lpChild->vsLocal.kFront = CMath_Vector3(s, 0, s);
    AddMesh(lpChild, kBoxModel, L"box");
    ASSERT_EQ(lpRoot->CalculateAABB(), Res_Ok);
    // The child's box is in its own space, so its position and turn do not show in it; they are
    // applied when the parent takes the box in.
    EXPECT_TRUE(Near(lpChild->aabbBox.kMinimum, CMath_Vector3(-1, -1, -1)));
    // The corner (1, 1) in x and z lands at s + s = 1.414 along an axis, so the root's box runs
    // from 3.586 to 6.414 in x.
    const float r = 2.0f * s; // the cube's corner distance in x and z after the turn
    EXPECT_TRUE(Near(lpRoot->aabbBox.kMinimum, CMath_Vector3(5 - r, -1, -r)));
    EXPECT_TRUE(Near(lpRoot->aabbBox.kMaximum, CMath_Vector3(5 + r, 1, r)));

    // A light's box, the cube of its radius, joins as it is; an entity with
    // nothing keeps its box.
    lpRoot->AddLightComponent()->fRadius = 0.5f;
    lpRoot->CalculateAABB();
    // Only x comes from the light: -0.5 is below 3.586, while the child's -1 in y and -1.414 in z
    // already reach further.
    EXPECT_TRUE(Near(lpRoot->aabbBox.kMinimum, CMath_Vector3(-0.5f, -1, -r)));
    TNode<EM::CEM_Entity>* lpEmpty = AddChild(lpRoot, L"empty", CMath_Vector3(0, 0, 0));
    lpEmpty->aabbBox = CMath_AABB(CMath_Vector3(7, 7, 7), CMath_Vector3(8, 8, 8));
    lpEmpty->CalculateAABB();
    // CalculateAABB leaves the box of an entity without children and components as it was;
    // CalculateObjectAABB sets it to zero.
    EXPECT_TRUE(Near(lpEmpty->aabbBox.kMaximum, CMath_Vector3(8, 8, 8)));
    lpEmpty->CalculateObjectAABB();
    EXPECT_TRUE(Near(lpEmpty->aabbBox.kMaximum, CMath_Vector3(0, 0, 0)));
}

// The box takes each child's eight corners through its vsLocal, the first
// corner starting it, whatever the shape of the child's box: flat on any
// set of axes, zeros of both signs, values that are not numbers.
TEST_F(EntityTree, TheBoxIsTheOneOfEveryCornerForFlatAndOddChildBoxes)
{
    // These two are why the results are compared byte by byte: a value that is not a number equals
    // nothing, not even itself, and -0.0 compares equal to 0.0.
    const float n = std::nanf(""), z = -0.0f;
    struct SCase
    {
        // The first eight cases flatten the box on every combination of the three axes, from none
        // to all; the rest bring in zeros of both signs and values that are not numbers.
        CMath_Vector3 kMin, kMax;
    } kCases[] = {
        {CMath_Vector3(-1, -2, -3), CMath_Vector3(1, 2, 3)}, {CMath_Vector3(1, -2, -3), CMath_Vector3(1, 2, 3)},
        {CMath_Vector3(-1, 2, -3), CMath_Vector3(1, 2, 3)},  {CMath_Vector3(1, 2, -3), CMath_Vector3(1, 2, 3)},
        {CMath_Vector3(-1, -2, 3), CMath_Vector3(1, 2, 3)},  {CMath_Vector3(1, -2, 3), CMath_Vector3(1, 2, 3)},
        {CMath_Vector3(-1, 2, 3), CMath_Vector3(1, 2, 3)},   {CMath_Vector3(1, 2, 3), CMath_Vector3(1, 2, 3)},
        {CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 0)},    {CMath_Vector3(z, 0, z), CMath_Vector3(0, 0, 0)},
        {CMath_Vector3(n, 1, 1), CMath_Vector3(n, 2, 1)},    {CMath_Vector3(1, 1, 1), CMath_Vector3(n, 2, 1)},
    };
    auto Bits = [](const CMath_AABB& k) {
        std::string t(reinterpret_cast<const char*>(&k), sizeof k);
        return t;
    };
    const float s = std::sqrt(0.5f);
    // Each case runs once with the child's axes as they come and once turned.
    for (const SCase& c : kCases)
        for (int iTurn = 0; iTurn < 2; ++iTurn)
        {
            TNode<EM::CEM_Entity>* lpChild = AddChild(lpRoot, L"child", CMath_Vector3(5, -1, 0.25f));
            // A point box beside it, level with its middle.
            TNode<EM::CEM_Entity>* lpSecond = AddChild(lpRoot, L"second", CMath_Vector3(-3, -1, 0.25f));
            if (iTurn)
            {
                // Doubled and tilted in y, so the axes are neither of length 1 nor at right
                // angles, and all eight corners matter.
                lpChild->vsLocal.kRight = CMath_Vector3(s, 0.1f, -s) * 2.0f;
                lpChild->vsLocal.kFront = CMath_Vector3(s, 0, s);
            }
            lpChild->aabbBox = CMath_AABB(c.kMin, c.kMax);
            const CMath_Vector3 vMiddle = (c.kMin + c.kMax) * 0.5f;
            lpSecond->aabbBox = CMath_AABB(vMiddle, vMiddle);
            // The plain rule, children in list order (the newest first).
            CMath_AABB kWant;
            // The box starts from the first corner. Starting from an empty box at zero would pull
            // the origin into every result.
            int bFirst = 1;
            // Written out in list order because, with values that are not numbers, the order of
            // the comparisons can change the result.
            for (EM::CEM_Entity* e : {static_cast<EM::CEM_Entity*>(lpSecond), static_cast<EM::CEM_Entity*>(lpChild)})
                for (unsigned long i = 0; i < 8; ++i)
                {
                    const CMath_Vector3 p = e->vsLocal.GetGlobalPosition(e->aabbBox.GetVertex(i));
                    if (bFirst)
                        kWant = CMath_AABB(p, p);
                    else
                        kWant.IncludeVector(p);
                    bFirst = 0;
                }
            // Children without parts keep their boxes, so both forms agree.
            ASSERT_EQ(lpRoot->CalculateAABBFromParts(), Res_Ok);
            EXPECT_EQ(Bits(lpRoot->aabbBox), Bits(kWant)) << c.kMin.x << " " << c.kMax.x << " turn " << iTurn;
            // Overwrites the result of the first form, so that the second cannot pass by leaving
            // the box alone.
            lpRoot->aabbBox = CMath_AABB(CMath_Vector3(9, 9, 9), CMath_Vector3(9, 9, 9));
            lpRoot->CalculateAABB();
            EXPECT_EQ(Bits(lpRoot->aabbBox), Bits(kWant)) << c.kMin.x << " " << c.kMax.x << " turn " << iTurn;
            // Returns both children to the pool but leaves the root usable, so the next pass
            // starts without children.
            lpRoot->Remove();
        }
}

// CalculateAABBFromParts takes a child's box as it stands; CalculateAABB
// makes it again first.
TEST_F(EntityTree, TheBoxFromPartsLeavesTheChildrenAlone)
{
    TNode<EM::CEM_Entity>* lpChild = AddChild(lpRoot, L"child", CMath_Vector3(5, 0, 0));
    AddMesh(lpChild, kBoxModel, L"box");
    // Deliberately smaller than the mesh's box of -1 to 1, so the results tell which box was used:
    // 5 to 5.5 for the stored one, and a minimum of 4 once it is made again.
    lpChild->aabbBox = CMath_AABB(CMath_Vector3(0, 0, 0), CMath_Vector3(0.5f, 0.5f, 0.5f));
    lpRoot->CalculateAABBFromParts();
    EXPECT_TRUE(Near(lpChild->aabbBox.kMinimum, CMath_Vector3(0, 0, 0)));
    EXPECT_TRUE(Near(lpRoot->aabbBox.kMinimum, CMath_Vector3(5, 0, 0)));
    EXPECT_TRUE(Near(lpRoot->aabbBox.kMaximum, CMath_Vector3(5.5f, 0.5f, 0.5f)));
    lpRoot->CalculateAABB();
    EXPECT_TRUE(Near(lpChild->aabbBox.kMinimum, CMath_Vector3(-1, -1, -1)));
    EXPECT_TRUE(Near(lpRoot->aabbBox.kMinimum, CMath_Vector3(4, -1, -1)));
}

// Remove on the root must hand back the complete tree and reset each item. The counts show that
// the nodes returned to their pools, the cleared user data that Remove ran on each of them.
TEST_F(EntityTree, RemoveReturnsEveryListToItsPool)
{
    struct SCount
    {
        unsigned long dwEntities, dwMeshes, dwSounds, dwAreas, dwRays;
    };
    // Grow every pool first so that the counts below only move by returns.
    auto Counts = [&] {
        return SCount{kIndustry.kEntities.GetNumFree(), kIndustry.kMeshes.GetNumFree(), kIndustry.kSounds.GetNumFree(),
                      kIndustry.kAreas.GetNumFree(), kIndustry.kRays.GetNumFree()};
    };
    // The order of adding fixes the indices: 0 and 1 are the root's meshes, 2 the sound, 3 the
    // area and 4 the ray, which is read by index below.
    std::vector<EM::CEM_EntityNode*> kItems;
    for (int i = 0; i < 2; ++i)
        kItems.push_back(AddMesh(lpRoot, nullptr, L"m"));
    kItems.push_back(lpRoot->AddSoundComponent());
    kItems.push_back(lpRoot->AddAreaComponent());
    kItems.push_back(lpRoot->AddRayComponent());
    for (int i = 0; i < 3; ++i)
    {
        TNode<EM::CEM_Entity>* lpChild = AddChild(lpRoot, L"c", CMath_Vector3(0, 0, 0));
        kItems.push_back(lpChild);
        kItems.push_back(AddMesh(lpChild, nullptr, L"cm"));
    }
    for (EM::CEM_EntityNode* lpItem : kItems)
        lpItem->SetUserData(lpItem);
    // A value other than the default of 3, so the reset can be seen afterwards.
    static_cast<EM::CEM_Entity_Ray*>(kItems[4])->fWidth = 9.0f;
    // Taken after the last Add, so from here the free counts can only grow.
    SCount kBefore = Counts();
    lpRoot->SetUserData(this);

    ASSERT_EQ(lpRoot->Remove(), Res_Ok);
    SCount kAfter = Counts();
    EXPECT_EQ(kAfter.dwEntities - kBefore.dwEntities, 3u);
    // Two meshes of the root and one in each of the three children.
    EXPECT_EQ(kAfter.dwMeshes - kBefore.dwMeshes, 5u);
    EXPECT_EQ(kAfter.dwSounds - kBefore.dwSounds, 1u);
    EXPECT_EQ(kAfter.dwAreas - kBefore.dwAreas, 1u);
    EXPECT_EQ(kAfter.dwRays - kBefore.dwRays, 1u);
    // The nodes can still be read because the pool keeps their memory after they are returned.
    for (EM::CEM_EntityNode* lpItem : kItems)
        EXPECT_EQ(lpItem->GetUserData(), nullptr);
    EXPECT_EQ(static_cast<EM::CEM_Entity_Ray*>(kItems[4])->fWidth, 3.0f);
    EXPECT_EQ(lpRoot->lpMeshes, nullptr);
    EXPECT_EQ(lpRoot->lpEntities, nullptr);
    EXPECT_EQ(lpRoot->GetUserData(), nullptr);
    EXPECT_STREQ(lpRoot->GetName(), L"root"); // the name stays
}

// Lookups search the entity itself and everything below it, per kind, and return the first match
// in list order. Detaching unlinks an entity with its subtree and reports the parent it hung from.
TEST_F(EntityTree, LookupsAndDetaching)
{
    TNode<EM::CEM_Entity_Mesh>* lpFirst = AddMesh(lpRoot, nullptr, L"same");
    TNode<EM::CEM_Entity_Mesh>* lpSecond = AddMesh(lpRoot, nullptr, L"same");
    AddMesh(lpRoot, nullptr, L""); // unnamed items never match
    TNode<EM::CEM_Entity>* lpA = AddChild(lpRoot, L"a", CMath_Vector3(0, 0, 0));
    TNode<EM::CEM_Entity>* lpB = AddChild(lpRoot, L"b", CMath_Vector3(0, 0, 0));
    TNode<EM::CEM_Entity>* lpGrandchild = AddChild(lpA, L"g", CMath_Vector3(0, 0, 0));
    TNode<EM::CEM_Entity_Area>* lpArea = lpGrandchild->AddAreaComponent();
    lpArea->SetName(L"zone");

    // Of two equal names the newer wins, because it stands at the head of the list.
    EXPECT_EQ(lpRoot->GetMeshComponentByName(L"same"), lpSecond);
    EXPECT_NE(lpRoot->GetMeshComponentByName(L"same"), lpFirst);
    EXPECT_EQ(lpRoot->GetMeshComponentByName(L""), nullptr);
    EXPECT_EQ(lpRoot->GetAreaComponentByName(L"zone"), lpArea);
    // The search for entities includes the one it is called on.
    EXPECT_EQ(lpRoot->GetEntityComponentByName(L"root"), lpRoot);
    EXPECT_EQ(lpRoot->GetEntityComponentByName(L"g"), lpGrandchild);
    // "zone" exists, but as an area; a name matches only within the kind asked for.
    EXPECT_EQ(lpRoot->GetLightComponentByName(L"zone"), nullptr);

    // Starts with a valid pointer, so the null after the failed search shows that the parent is
    // written on failure too.
    EM::CEM_Entity* lpParent = lpRoot;
    EXPECT_EQ(lpRoot->DetachNode(L"nobody", &lpParent), nullptr);
    EXPECT_EQ(lpParent, nullptr);
    EXPECT_EQ(lpRoot->DetachNode(L"g", &lpParent), lpGrandchild);
    EXPECT_EQ(lpParent, lpA);
    EXPECT_EQ(lpA->lpEntities, nullptr);
    // AddObject takes a whole chain, so a link left here would also send former siblings back to
    // the pool.
    EXPECT_EQ(lpGrandchild->lpNext, nullptr);
    EXPECT_EQ(lpRoot->GetEntityComponentByName(L"g"), nullptr);
    // The detached tree is standalone: the caller gives it back.
    kIndustry.kEntities.AddObject(lpGrandchild);
    // A direct child: the rest of the list stays linked.
    EXPECT_EQ(lpRoot->DetachNode(L"b", &lpParent), lpB);
    EXPECT_EQ(lpParent, lpRoot);
    EXPECT_EQ(lpRoot->lpEntities, lpA);
    kIndustry.kEntities.AddObject(lpB);
}

// An entity that did not come from an industry has no pools to draw on: Add returns null and
// leaves the list empty. It starts out active.
TEST_F(EntityTree, AddWithoutIndustryGivesNull)
{
    EM::CEM_Entity kLoose;
    EXPECT_EQ(kLoose.AddMeshComponent(), nullptr);
    EXPECT_EQ(kLoose.lpMeshes, nullptr);
    EXPECT_EQ(kLoose.IsActive(), 1);
    kLoose.Deactivate();
    EXPECT_EQ(kLoose.IsActive(), 0);
}

// ---------------------------------------------------------------------------
// The component model
// ---------------------------------------------------------------------------
TEST(ComponentPools, GrowByAHundredAndTakeChainsBack)
{
    EM::CEM_Industry kIndustry;
    EXPECT_EQ(kIndustry.kMeshes.GetBlockSize(), 100u);
    TNode<EM::CEM_Entity_Mesh>* lpFirst = kIndustry.kMeshes.GetObjectW();
    ASSERT_NE(lpFirst, nullptr);
    // The first request made the pool grow by a block of 100, one of which was handed out.
    EXPECT_EQ(kIndustry.kMeshes.GetNumFree(), 99u);
    EXPECT_EQ(lpFirst->lpNext, nullptr);

    // A chain of n nodes: n more free, Remove on each.
    const int n = 5;
    // Each new node is linked in front of the chain, which ends with lpFirst.
    TNode<EM::CEM_Entity_Mesh>* lpChain = lpFirst;
    lpFirst->SetUserData(lpFirst);
    for (int i = 1; i < n; ++i)
    {
        TNode<EM::CEM_Entity_Mesh>* lpNode = kIndustry.kMeshes.GetObjectW();
        lpNode->SetUserData(lpNode);
        // Differs from the default of 3 that Remove has to restore.
        lpNode->wStreamingPriority = 5;
        lpNode->lpNext = lpChain;
        lpChain = lpNode;
    }
    // 5 of the 100 are in use, which leaves 95, still within the first block.
    EXPECT_EQ(kIndustry.kMeshes.GetNumFree(), 100u - n);
    // The pointers are collected before the return, since lpNext belongs to the pool afterwards.
    std::vector<TNode<EM::CEM_Entity_Mesh>*> kNodes;
    for (TNode<EM::CEM_Entity_Mesh>* p = lpChain; p; p = p->lpNext)
        kNodes.push_back(p);
    EXPECT_EQ(kIndustry.kMeshes.AddObject(lpChain), Res_Ok);
    EXPECT_EQ(kIndustry.kMeshes.GetNumFree(), 100u);
    for (TNode<EM::CEM_Entity_Mesh>* p : kNodes)
    {
        EXPECT_EQ(p->GetUserData(), nullptr);
        EXPECT_EQ(p->wStreamingPriority, 3);
    }
    EXPECT_EQ(kIndustry.kMeshes.AddObject(nullptr), Res_Error);
    // The list of streamed materials has its full capacity from the start but holds no entries.
    EXPECT_EQ(kIndustry.aStreamedMaterials.GetCapacity(), 100000u);
    EXPECT_EQ(kIndustry.aStreamedMaterials.GetNumItems(), 0u);
}

TEST(ComponentModel, SharedPlacementAndDefaultBoxes)
{
    CModelReader kModels; // outlives the handles below
    EM::CEM_Entity_Flare kFlare;
    CMath_VectorSpace vsOwner(CMath_Vector3(0, 1, 0), CMath_Vector3(-1, 0, 0), CMath_Vector3(0, 0, 1),
                              CMath_Vector3(4, 5, 6));
    EXPECT_EQ(kFlare.MoveTime(0.016f, &vsOwner), Res_Ok);
    EXPECT_TRUE(Near(kFlare.vsGlobal.kPosition, vsOwner.kPosition)); // identity local: the owner's space
    EXPECT_TRUE(Near(kFlare.vsGlobal.kUp, vsOwner.kUp));
    // A flare has no extent of its own and gets a small cube around its origin.
    kFlare.CalculateObjectAABB();
    EXPECT_TRUE(Near(kFlare.aabbBox.kMinimum, CMath_Vector3(-0.01f, -0.01f, -0.01f)));
    EXPECT_TRUE(Near(kFlare.aabbBox.kMaximum, CMath_Vector3(0.01f, 0.01f, 0.01f)));

    EM::CEM_Entity_Mesh kMesh;
    kMesh.CalculateObjectAABB();
    // Without a model a mesh gets a box from 0 to 0.01; once a model is there, the model's box
    // takes its place.
    EXPECT_TRUE(Near(kMesh.aabbBox.kMinimum, CMath_Vector3(0, 0, 0)));
    EXPECT_TRUE(Near(kMesh.aabbBox.kMaximum, CMath_Vector3(0.01f, 0.01f, 0.01f)));
    kModels.CreateResource(kMesh.hModel, kBoxModel, 0, 3);
    kMesh.CalculateObjectAABB();
    EXPECT_TRUE(Near(kMesh.aabbBox.kMaximum, CMath_Vector3(1, 1, 1)));

    EM::CEM_Entity_Sound kSound;
    // The sound does not compute a box, so the one set here must come through unchanged.
    kSound.aabbBox = CMath_AABB(CMath_Vector3(2, 2, 2), CMath_Vector3(3, 3, 3));
    kSound.CalculateObjectAABB();
    EXPECT_TRUE(Near(kSound.aabbBox.kMinimum, CMath_Vector3(2, 2, 2)));
    EM::CEM_Entity_Area kArea;
    EXPECT_EQ(kArea.fFade, 1.0f);
    EM::CEM_Entity_Projector kProjector;
    kProjector.vExtent = CMath_Vector3(3, 3, 3);
    kProjector.fRotation = 2.0f;
    // Remove also restores the defaults: an extent of 1 on each axis and no rotation.
    kProjector.Remove();
    EXPECT_TRUE(Near(kProjector.vExtent, CMath_Vector3(1, 1, 1)));
    EXPECT_EQ(kProjector.fRotation, 0.0f);
}

TEST(MeshComponent, LeavesTheStreamedListAndFindsTheLastSkin)
{
    EM::CEM_Industry kIndustry;
    TNode<EM::CEM_Entity>* lpEntity = kIndustry.kEntities.GetObjectW();
    lpEntity->lpIndustry = &kIndustry;
    TNode<EM::CEM_Entity_Mesh>* lpMeshes[3];
    for (auto& lpMesh : lpMeshes)
    {
        lpMesh = lpEntity->AddMeshComponent();
        // Entered by hand in the order 0, 1, 2, so that the effect of Remove on the order can be
        // checked.
        kIndustry.aStreamedMaterials.Add()->lpMesh = lpMesh;
    }
    // The first returned: the last entry takes its place.
    lpMeshes[0]->Remove();
    ASSERT_EQ(kIndustry.aStreamedMaterials.GetNumItems(), 2u);
    // The entry of mesh 2 moved from the end to index 0, while mesh 1 kept its place. Entries
    // therefore do not keep their order.
    EXPECT_EQ(kIndustry.aStreamedMaterials[0]->lpMesh, lpMeshes[2]);
    EXPECT_EQ(kIndustry.aStreamedMaterials[1]->lpMesh, lpMeshes[1]);
    lpMeshes[0]->Remove(); // not in the list any more: nothing changes
    EXPECT_EQ(kIndustry.aStreamedMaterials.GetNumItems(), 2u);

    // Two skinned meshes: the one reported last provides the skin.
    CModelReader kModels;
    kModels.CreateResource(lpMeshes[1]->hModel, kBoxModel, 0, 3);
    kModels.CreateResource(lpMeshes[2]->hModel, kSphereModel, 0, 3);
    lpMeshes[1]->bSkinned = lpMeshes[2]->bSkinned = 1;
    // The callback overwrites this record at each skinned mesh. The list runs newest first, so
    // mesh 2 is reported before mesh 1 and the model of mesh 1 remains.
    EM::CEM_Entity_Mesh::SSkinSearch kSearch;
    kSearch.bFound = 0;
    lpEntity->Parse(EM::CEM_Entity_Mesh::FindSkinnedMeshCallback, &kSearch, EM::Kind_Mesh | EM::Kind_Entity);
    EXPECT_EQ(kSearch.bFound, 1);
    EXPECT_EQ(static_cast<CGraphics_Model*>(kSearch.hModel), static_cast<CGraphics_Model*>(lpMeshes[1]->hModel));
    // A null search record is accepted and does not stop the traversal with an error.
    EXPECT_EQ(EM::CEM_Entity_Mesh::FindSkinnedMeshCallback(EM::Code_Mesh, lpMeshes[1], nullptr), Res_Ok);
    // The record holds a handle of its own to the model, which is let go before the entity is
    // returned.
    kSearch.hModel.Destroy();
    kIndustry.kEntities.AddObject(lpEntity);
    // Returning the entity returns its meshes as well, and each takes its entry out of the
    // streamed list.
    EXPECT_EQ(kIndustry.aStreamedMaterials.GetNumItems(), 0u);
}

TEST(EntityNode, StoresItselfAsAnEmptyBlockAndSkipsOneOnLoad)
{
    EM::CEM_Entity kEntity;
    EXPECT_EQ(kEntity.GetResetAnimation(), 1);
    CFile_Parser kText;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kText, 0);
    EXPECT_EQ(kEntity.Save(&kSaver), Res_Ok);
    kSaver.Close();
    // The text is UTF-16 behind a two-byte byte order mark: the mark is skipped and the remaining
    // bytes are halved to get the number of characters.
    std::wstring kWritten(reinterpret_cast<const wchar_t*>(kText.GetData() + 2), (kText.GetSize() - 2) / 2);
    // Indentation is not part of what is checked, so the tabs are dropped before comparing.
    kWritten.erase(std::remove(kWritten.begin(), kWritten.end(), L'\t'), kWritten.end());
    EXPECT_EQ(kWritten, L"{\r\n}\r\n");
    EXPECT_EQ(kEntity.Save(nullptr), Res_Error);

    // The block's lines are read and dropped; the next line is left.
    const std::wstring kBlock = L"\xFEFF{\r\n\tname: x\r\n\tvalue: 2\r\n}\r\nafter: 1\r\n";
    CFile_Parser kParser;
    // The size is in bytes, not characters.
    kParser.AddMemory(kBlock.data(), static_cast<unsigned long>(kBlock.size() * sizeof(wchar_t)));
    wchar_t szLine[Parser_LineSize];
    // Load expects the parser to stand behind the opening brace and reads up to and including the
    // closing one.
    kParser.GetBlockLine(szLine); // the opening brace
    EXPECT_EQ(kEntity.Load(&kParser, nullptr), Res_Ok);
    // Emptied first, so that the loop ends at the first line with text. Up to three reads are
    // allowed in case blank lines come before it.
    szLine[0] = 0;
    for (int i = 0; i < 3 && !szLine[0]; ++i)
        kParser.GetBlockLine(szLine);
    EXPECT_STREQ(szLine, L"after: 1");
}
