// The entity-graph loader without a device: node kinds and their arguments,
// the root and the top-level order, the written-back type ids, the loops
// that are cut, attachments, cached files and the pools after DestroyEntity.
#include "ulmex_test_entities.h"
#include "ulmex_test_graphs.h"

#include "core_file_saver.h"
#include "core_system_init.h"
#include "core_test_log.h"

#include <cmath>

using namespace entity_test;

namespace
{
typedef TNode<EM::CEM_Entity> EntityNode;

// Each test describes a graph in g, and Build turns it into a sibling list of top-level entities
// held by lpTop. TearDown gives that list back to the pools. A test that destroys the list itself
// must set lpTop to null afterwards, or TearDown would destroy it a second time.
class EntityLoader : public ::testing::Test
{
protected:
    // Declared ahead of kManager, so it is constructed first and destroyed last. The graph in g
    // outlives the manager for the same reason.
    CScopedFileManager kFileManager;
    CGraphMaker g;
    EM kManager;
    CTestFiles kFiles;
    EntityNode* lpTop = nullptr;
    // Free items in the pools just before the last Build. Tests compare it with a fresh count to
    // show that a failed load or a destroyed tree keeps nothing.
    std::vector<unsigned long> kFreeBefore;

    void SetUp() override
    {
        kManager.Create(nullptr, nullptr, nullptr, nullptr);
        // Runs before Build takes its count of free items, so items added here never show up as a
        // difference.
        GrowPools(kManager.GetIndustry());
    }
    void TearDown() override
    {
        // Null after a failed Build or when the test has already destroyed the tree. DestroyEntity
        // answers null with Res_Error, so it is not called then.
        if (lpTop)
            kManager.DestroyEntity(lpTop);
    }
    EntityNode* Build()
    {
        // The count must come before the load, which takes items from the pools. Calling Build
        // again replaces both the count and lpTop, so an earlier tree has to be destroyed first.
        kFreeBefore = FreeCounts(kManager.GetIndustry());
        lpTop = kManager.CreateEntityFromMemory(&g.kGraph);
        return lpTop;
    }
    // Length of one sibling list along lpNext. Children are not counted, and a null list gives 0.
    static int Count(EntityNode* lpList)
    {
        int n = 0;
        for (; lpList; lpList = lpList->lpNext)
            ++n;
        return n;
    }
};
} // namespace

TEST(EntityGraphLinks, FirstNamedLinkToSpecifiedNode)
{
    CGraphMaker g;
    unsigned long a = g.Node(L"Color");                  // 0 links to nothing
    unsigned long b = g.Node(L"Color", {{0, 1}});        // 1 -> 0 sub-link 1
    unsigned long c = g.Node(L"Colour", {{0, 0}});       // 2 other name
    // Nodes are numbered in the order they are made. The three above took 0 to 2, so target 3 is
    // this node itself.
    unsigned long d = g.Node(L"Color", {{3, 0}, {0, 0}}); // 3 -> itself and 0
    EXPECT_EQ(g.kGraph.GetFirstNamedLinkToSpecifiedNode(L"Color", a, 1), b);
    // Node 1 reaches node 0 through sub-link 1 and node 2 has another name, so both are passed
    // over. Node 3 matches through its second link, which shows that all links of a node are
    // tried.
    EXPECT_EQ(g.kGraph.GetFirstNamedLinkToSpecifiedNode(L"Color", a, 0), d);
    EXPECT_EQ(g.kGraph.GetFirstNamedLinkToSpecifiedNode(L"Color", d, 0), CoreGraph::EmptyLink); // not the target
    // Node 2 has this name and does link to node 0, but through sub-link 0 while 1 is asked for.
    EXPECT_EQ(g.kGraph.GetFirstNamedLinkToSpecifiedNode(L"Colour", a, 1), CoreGraph::EmptyLink);
    EXPECT_EQ(g.kGraph.GetFirstNamedLinkToSpecifiedNode(nullptr, a, 0), CoreGraph::EmptyLink);
    (void)c;
}

// Of two scene roots the later one is loaded, so "orphan" must not appear in the list. The type
// ids are written back into the graph's nodes, which is why the checks read them from g after the
// build.
TEST_F(EntityLoader, RootTopLevelOrderAndTypeIds)
{
    unsigned long dwOldRoot = g.Node(L"Scene Root");
    g.Entity(dwOldRoot, L"orphan");
    unsigned long dwRoot = g.Node(L"Scene Root");
    g.Entity(dwRoot, L"first");
    unsigned long dwSecond = g.Entity(dwRoot, L"second");
    unsigned long dwFlare = g.Node(L"Lens Flare", {{dwSecond, 0}});
    unsigned long dwOther = g.Node(L"Something Else", {{dwSecond, 0}});
    // Linked to nothing, so it is in no tree. It still gets its type id, so typing does not depend
    // on being reachable from the root.
    unsigned long dwPoint = g.Node(L"Point Light");
    // Marker values for nodes whose type the loader leaves alone: the chosen root and a node with
    // an unknown name. Both must still be there after the load.
    g.kGraph.GetNode(dwRoot)->SetType(77);
    g.kGraph.GetNode(dwOther)->SetType(55);
    ASSERT_NE(Build(), nullptr);
    // The later root; the higher node index first, the other behind it.
    EXPECT_STREQ(lpTop->GetName(), L"second");
    ASSERT_NE(lpTop->lpNext, nullptr);
    EXPECT_STREQ(lpTop->lpNext->GetName(), L"first");
    EXPECT_EQ(lpTop->lpNext->lpNext, nullptr);
    EXPECT_EQ(g.kGraph.GetNode(dwFlare)->GetType(), 20u);
    EXPECT_EQ(g.kGraph.GetNode(dwPoint)->GetType(), 18u);
    EXPECT_EQ(g.kGraph.GetNode(dwOldRoot)->GetType(), 0u); // a root not chosen is typed too
    EXPECT_EQ(g.kGraph.GetNode(dwRoot)->GetType(), 77u);
    EXPECT_EQ(g.kGraph.GetNode(dwOther)->GetType(), 55u);
    // The user data is the address of the graph node the entity came from, so it is of use only as
    // long as the graph lives.
    EXPECT_EQ(lpTop->GetUserData(), g.kGraph.GetNode(dwSecond));
}

// Covers two ways to get null: a graph whose entity hangs on a node with another name, and no
// graph at all. Neither may keep an item from the pools.
TEST_F(EntityLoader, NoRootOrNoGraphGivesNullWithALogLine)
{
    logtest::CScratchLog kLog(L"entity_loader_log.htm");
    g.Entity(g.Node(L"Not A Root"), L"e");
    EXPECT_EQ(Build(), nullptr);
    EXPECT_EQ(kManager.CreateEntityFromMemory(nullptr), nullptr);
    EXPECT_NE(kLog.Text().find(L"...failed to find scene root"), std::wstring::npos);
    EXPECT_EQ(FreeCounts(kManager.GetIndustry()), kFreeBefore);
}

TEST_F(EntityLoader, EntityTransformsAndNames)
{
    unsigned long dwRoot = g.Node(L"Scene Root");
    unsigned long dwBare = g.Node(L"Entity", {{dwRoot, 0}});
    // The name has 20 letters and the entity keeps the first 15. Of the vector space only position
    // x is given.
    g.Float(dwBare, L"vs_position_x", 2).Text(dwBare, L"nodename", L"abcdefghijklmnopqrst");
    unsigned long dwAngular = g.Node(L"Entity, Angular", {{dwBare, 0}});
    g.Float(dwAngular, L"angle_x", 30).Float(dwAngular, L"angle_y", 45).Float(dwAngular, L"angle_z", 60);
    g.Float(dwAngular, L"vs_right_x", 7); // not read for this kind
    ASSERT_NE(Build(), nullptr);
    EXPECT_STREQ(lpTop->GetName(), L"abcdefghijklmno");
    EXPECT_TRUE(Near(lpTop->vsLocal.kPosition, CMath_Vector3(2, 0, 0)));
    // Arguments that are absent read as 0, so the axes of a plain entity without them are zero
    // vectors and not the unit axes.
    for (const CMath_Vector3& v : {lpTop->vsLocal.kRight, lpTop->vsLocal.kUp, lpTop->vsLocal.kFront})
        EXPECT_TRUE(Near(v, CMath_Vector3(0, 0, 0)));
    ASSERT_NE(lpTop->lpEntities, nullptr);
    // Degrees to radians, as the angle arguments are in degrees: 30 becomes about 0.5236. The axes
    // are the unit vectors turned by X, then Y, then Z, and another order of the factors would
    // give other axes.
    const float k = 0.017453292f;
    CMath_Matrix4x4 m = MatrixRotateX(30 * k) * MatrixRotateY(45 * k) * MatrixRotateZ(60 * k);
    const CMath_VectorSpace& vs = lpTop->lpEntities->vsLocal;
    EXPECT_TRUE(Near(vs.kRight, PushInMatrix(CMath_Vector3(1, 0, 0), m)));
    EXPECT_TRUE(Near(vs.kUp, PushInMatrix(CMath_Vector3(0, 1, 0), m)));
    EXPECT_TRUE(Near(vs.kFront, PushInMatrix(CMath_Vector3(0, 0, 1), m)));
    // The tree holds two entities, the plain one and its angular child, yet this counter reads 1.
    // It is no total of the entities in a tree.
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Entities).dwCount, 1u);
}

// Priorities 0 to 5 are kept, and a missing or larger one becomes 3. The value is cut to 16 bits
// before the range test: 0x10002 turns into 2 and is accepted, while -1 turns into 65535 and falls
// back to 3.
TEST_F(EntityLoader, MeshArgumentTable)
{
    struct SCase
    {
        int bHas;
        int iPriority;
        WORD wExpected;
    } kCases[] = {{0, 0, 3}, {1, 5, 5}, {1, 0, 0}, {1, 6, 3}, {1, 7, 3}, {1, -1, 3}, {1, 0x10002, 2}};
    unsigned long dwRoot = g.Node(L"Scene Root");
    unsigned long dwEntity = g.Entity(dwRoot, L"e");
    for (const SCase& c : kCases)
    {
        unsigned long n = g.Mesh(dwEntity, L"models\\editor\\box.model", L"abcdefghijklmnopqrst");
        if (c.bHas)
            g.Int(n, L"streaming_priority", c.iPriority);
        // Only the row with priority 5 is skinned, so the flag also shows that each mesh in the
        // list is matched with its own row.
        g.Bool(n, L"skinned", c.iPriority == 5).Int(n, L"materialsetindex", 4);
    }
    ASSERT_NE(Build(), nullptr);
    // Newest first: the list holds the cases in reverse.
    TNode<EM::CEM_Entity_Mesh>* lpMesh = lpTop->lpMeshes;
    for (int i = static_cast<int>(sizeof(kCases) / sizeof(kCases[0])) - 1; i >= 0; --i, lpMesh = lpMesh->lpNext)
    {
        ASSERT_NE(lpMesh, nullptr);
        EXPECT_EQ(lpMesh->wStreamingPriority, kCases[i].wExpected) << "case " << i;
        EXPECT_EQ(lpMesh->bSkinned, kCases[i].iPriority == 5 ? 1 : 0);
        EXPECT_STREQ(lpMesh->GetName(), L"abcdefghijklmno");
        EXPECT_EQ(lpMesh->dwMaterialSet, 4u); // no model loaded: kept
        EXPECT_EQ(lpMesh->bMaterialVisible[3], 1);
    }
    EXPECT_EQ(lpMesh, nullptr);
    // One mesh for each row of kCases. The 7 is written out, so it has to change along with the
    // table.
    EXPECT_EQ(kManager.GetCreationCounter(EM::Count_Meshes).dwCount, 7u);
}

// Without a parameters node the materials of a mesh are visible, as the test above checks for slot
// 3. With one, a slot is visible only if the node says so, hence slot 2 alone.
TEST_F(EntityLoader, MeshParametersColoursAndPivot)
{
    unsigned long dwRoot = g.Node(L"Scene Root");
    unsigned long dwEntity = g.Entity(dwRoot, L"e");
    unsigned long dwMesh = g.Mesh(dwEntity, L"models\\editor\\box.model", L"m");
    unsigned long dwParams = g.Node(L"Additional Mesh Parameters", {{dwMesh, 0}});
    g.Bool(dwParams, L"mat_2_visible", 1);
    unsigned long dwIgnored = g.Node(L"Additional Mesh Parameters", {{dwMesh, 0}}); // only the first counts
    g.Bool(dwIgnored, L"mat_4_visible", 1);
    // The sub-link is the material slot, here 2. The first colour node for a slot wins, so the 0.5
    // of the second one is not used. Channels are clamped to 0..1: red 1.5 gives 1 and green -1
    // gives 0, while alpha is 1 without being given.
    unsigned long dwColor = g.Node(L"Color", {{dwParams, 2}});
    g.Float(dwColor, L"r", 1.5f).Float(dwColor, L"g", -1).Float(dwColor, L"b", 0.25f);
    unsigned long dwSecond = g.Node(L"Color", {{dwParams, 2}});
    g.Float(dwSecond, L"r", 0.5f);
    unsigned long dwPivot = g.Node(L"Pivot", {{dwMesh, 0}});
    g.Float(dwPivot, L"x", 1).Float(dwPivot, L"y", 2).Float(dwPivot, L"z", 3);
    unsigned long dwMaterial = g.Node(L"Material Data", {{dwMesh, 0}});
    g.Int(dwMaterial, L"material_index", 1).Bool(dwMaterial, L"visible", 0).Int(dwMaterial, L"layer", 4);
    ASSERT_NE(Build(), nullptr);
    EM::CEM_Entity_Mesh* lpMesh = lpTop->lpMeshes;
    ASSERT_NE(lpMesh, nullptr);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(lpMesh->bMaterialVisible[k], k == 2 ? 1 : 0) << k;
    EXPECT_EQ(lpMesh->clMaterialColor[2].r, 1.0f);
    EXPECT_EQ(lpMesh->clMaterialColor[2].g, 0.0f);
    EXPECT_EQ(lpMesh->clMaterialColor[2].b, 0.25f);
    EXPECT_EQ(lpMesh->clMaterialColor[2].a, 1.0f);
    EXPECT_EQ(lpMesh->clMaterialColor[0].r, 1.0f);
    EXPECT_EQ(lpMesh->wMaterialLayer[1], 0); // "Material Data" is not read by the loader
    EXPECT_TRUE(Near(lpMesh->vsLocal.kPosition, CMath_Vector3(1, 2, 3)));

    // The operation the loader leaves out reads it.
    EXPECT_EQ(kManager._InitFromMemory_MeshMaterialData(&g.kGraph, dwMesh, lpMesh), Res_Ok);
    EXPECT_EQ(lpMesh->bMaterialVisible[1], 0);
    // The material node names slot 1 only, so what the parameters node set for slot 2 has to
    // survive the call.
    EXPECT_EQ(lpMesh->bMaterialVisible[2], 1);
    EXPECT_EQ(lpMesh->wMaterialLayer[1], 4);
}

// Meshes of an entity are scanned in node order. The one without a model comes first and ends the
// scan for that entity, so "later" is lost too. The child has a scan of its own and keeps its
// mesh.
TEST_F(EntityLoader, AMeshWithoutModelEndsTheMeshScan)
{
    unsigned long dwRoot = g.Node(L"Scene Root");
    unsigned long dwEntity = g.Entity(dwRoot, L"e");
    g.Mesh(dwEntity, nullptr, L"nofile");
    g.Mesh(dwEntity, L"models\\editor\\box.model", L"later");
    unsigned long dwChild = g.Entity(dwEntity, L"child");
    g.Mesh(dwChild, L"models\\editor\\box.model", L"kept");
    ASSERT_NE(Build(), nullptr);
    EXPECT_EQ(lpTop->lpMeshes, nullptr);
    ASSERT_NE(lpTop->lpEntities, nullptr);
    ASSERT_NE(lpTop->lpEntities->lpMeshes, nullptr);
    EXPECT_STREQ(lpTop->lpEntities->lpMeshes->GetName(), L"kept");
}

TEST_F(EntityLoader, HeavyStreamingListsEveryMeshAndRemoveTakesItOut)
{
    // The flag is a global shared with other tests, so its old value is put back at the end.
    const int bWas = gbUseHeavyStreaming;
    gbUseHeavyStreaming = 1;
    unsigned long dwRoot = g.Node(L"Scene Root");
    unsigned long dwEntity = g.Entity(dwRoot, L"e");
    for (int i = 0; i < 3; ++i)
        g.Mesh(dwEntity, L"models\\editor\\box.model");
    ASSERT_NE(Build(), nullptr);
    EM::CEM_Industry* lpPools = kManager.GetIndustry();
    ASSERT_EQ(kManager.GetNumStreamedMaterials(), 3u);
    // The oldest mesh goes back: the other two stay listed.
    TNode<EM::CEM_Entity_Mesh>* lpLast = lpTop->lpMeshes->lpNext->lpNext;
    // Taken out of the entity's list before it goes to the pool. Otherwise DestroyEntity would
    // reach the same mesh again and return it twice.
    lpTop->lpMeshes->lpNext->lpNext = nullptr;
    lpPools->kMeshes.AddObject(lpLast);
    // Nothing but AddObject ran in between, so returning a mesh to the pool is what removes its
    // entry from the streaming list.
    ASSERT_EQ(kManager.GetNumStreamedMaterials(), 2u);
    for (unsigned long i = 0; i < 2; ++i)
        EXPECT_NE(lpPools->aStreamedMaterials[i]->lpMesh, lpLast);
    kManager.DestroyEntity(lpTop);
    lpTop = nullptr;
    EXPECT_EQ(kManager.GetNumStreamedMaterials(), 0u); // no entry names a pooled mesh

    // The same graph is built again with the flag off, and the meshes must not be listed this
    // time.
    gbUseHeavyStreaming = 0;
    ASSERT_NE(Build(), nullptr);
    EXPECT_EQ(kManager.GetNumStreamedMaterials(), 0u);
    EXPECT_EQ(lpTop->lpMeshes->dwMaterialSet, 0u); // no model manager: the slots stay reset
    gbUseHeavyStreaming = bWas;
}

TEST_F(EntityLoader, EntityLoopsAreCutWithALogLine)
{
    logtest::CScratchLog kLog(L"entity_loop_log.htm");
    unsigned long dwRoot = g.Node(L"Scene Root");
    unsigned long a = g.Entity(dwRoot, L"a");
    unsigned long b = g.Entity(a, L"b");
    g.Link(a, b).Link(a, a); // a is b's child and its own
    // A link to a node index that does not exist. The load has to pass over it and still build the
    // tree.
    g.kGraph.GetNode(b)->AddLink(12345, 0, 0);
    ASSERT_NE(Build(), nullptr);
    ASSERT_EQ(Count(lpTop), 1);
    ASSERT_EQ(Count(lpTop->lpEntities), 1);
    EXPECT_STREQ(lpTop->lpEntities->GetName(), L"b");
    EXPECT_EQ(lpTop->lpEntities->lpEntities, nullptr);
    // The root is node 0 and "a" is node 1, so the log line names the entity that is reached a
    // second time.
    EXPECT_NE(kLog.Text().find(L"entity node 1 links back"), std::wstring::npos);
}

// The graph in memory is not known as outer.entity, so that file is entered once: outer, inner,
// outer from the file, and there the second inner.entity is cut. Both files must be saved before
// Build, since the loader opens them by path.
TEST_F(EntityLoader, CompositeFilesAppendAndSelfInclusionIsCut)
{
    logtest::CScratchLog kLog(L"entity_composite_log.htm");
    // inner includes outer, outer includes inner: a loop through two files.
    std::wstring kOuter = kFiles.Path(L"outer.entity"), kInner = kFiles.Path(L"inner.entity");
    CGraphMaker kInnerGraph;
    unsigned long r = kInnerGraph.Node(L"Scene Root");
    unsigned long e = kInnerGraph.Entity(r, L"inner");
    kInnerGraph.Text(kInnerGraph.Node(L"Composite Object", {{e, 0}}), L"compositefile", kOuter.c_str());
    kInnerGraph.kGraph.SaveToFile(kInner.c_str());

    unsigned long dwRoot = g.Node(L"Scene Root");
    unsigned long dwEntity = g.Entity(dwRoot, L"outer");
    g.Entity(dwEntity, L"child");
    // An empty file name adds nothing: the list below holds only the child and the tree of the
    // second composite.
    g.Text(g.Node(L"Composite Object", {{dwEntity, 0}}), L"compositefile", L"");
    g.Text(g.Node(L"Composite Object", {{dwEntity, 0}}), L"compositefile", kInner.c_str());
    g.kGraph.SaveToFile(kOuter.c_str());
    ASSERT_NE(Build(), nullptr);
    // child first, then the composite's tree at the end.
    ASSERT_EQ(Count(lpTop->lpEntities), 2);
    EXPECT_STREQ(lpTop->lpEntities->GetName(), L"child");
    EntityNode* lpInner = lpTop->lpEntities->lpNext;
    EXPECT_STREQ(lpInner->GetName(), L"inner");
    ASSERT_EQ(Count(lpInner->lpEntities), 1); // outer once more, then cut
    EXPECT_STREQ(lpInner->lpEntities->GetName(), L"outer");
    const std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"includes itself"), std::wstring::npos);
    kManager.DestroyEntity(lpTop);
    lpTop = nullptr;
    EXPECT_EQ(FreeCounts(kManager.GetIndustry()), kFreeBefore);
    // Destroying the tree does not close the files. They belong to the manager, and its Destroy
    // drops them.
    EXPECT_EQ(kManager.GetNumCachedFiles(), 2u); // both composite files stay open
    kManager.Destroy();
    EXPECT_EQ(kManager.GetNumCachedFiles(), 0u);
}

TEST_F(EntityLoader, CachedFilesKeepOneEntryPerFile)
{
    std::wstring kPath = g.Save(kFiles, L"cached.entity");
    kManager.AddCachedFile(kPath.c_str());
    // Adding a file again, a missing file and a null path all answer Res_Ok, so only the number of
    // cached files tells whether an entry was made.
    EXPECT_EQ(kManager.AddCachedFile(kPath.c_str()), Res_Ok);
    EXPECT_EQ(kManager.AddCachedFile(L"no\\such\\file.entity"), Res_Ok);
    EXPECT_EQ(kManager.AddCachedFile(nullptr), Res_Ok);
    EXPECT_EQ(kManager.GetNumCachedFiles(), 1u);
}

// Each round makes a top-level entity, a child and a pivot, with a mesh on each. One call on the
// head of the list must return both top-level trees with everything below them.
TEST_F(EntityLoader, DestroyEntityReturnsTheWholeListToThePools)
{
    unsigned long dwRoot = g.Node(L"Scene Root");
    for (int i = 0; i < 2; ++i)
    {
        unsigned long e = g.Entity(dwRoot, nullptr);
        g.Mesh(e, L"models\\editor\\box.model");
        g.Mesh(g.Entity(e, nullptr), L"models\\editor\\box.model");
        g.Mesh(g.Node(L"Pivot", {{e, 0}}), L"models\\editor\\box.model");
    }
    ASSERT_NE(Build(), nullptr);
    EXPECT_EQ(kManager.DestroyEntity(lpTop), Res_Ok);
    lpTop = nullptr;
    EXPECT_EQ(FreeCounts(kManager.GetIndustry()), kFreeBefore);
    EXPECT_EQ(kManager.DestroyEntity(nullptr), Res_Error);
}

// The parent is searched by name through all top-level trees, here found in the second one. Each
// new attachment goes in front of the parent's children, so the last one added is first in the
// list and is also what lpFirst receives.
TEST_F(EntityLoader, AttachmentsFindTheirParentAndStackInFront)
{
    unsigned long dwRoot = g.Node(L"Scene Root");
    g.Entity(g.Entity(dwRoot, L"top2"), L"hand"); // the higher index comes first: make "hand" second
    g.Entity(dwRoot, L"top1");
    ASSERT_NE(Build(), nullptr);
    ASSERT_STREQ(lpTop->GetName(), L"top1");

    CGraphMaker kGem, kPart;
    kGem.Entity(kGem.Node(L"Scene Root"), L"gem");
    kPart.Entity(kPart.Node(L"Scene Root"), L"part");
    std::wstring kGemPath = kGem.Save(kFiles, L"gem.entity"), kPartPath = kPart.Save(kFiles, L"part.entity");
    CGraphMaker a;
    unsigned long dwCategory = a.Node(L"Category");
    // The 1 is the index of the attachment node just made, as the category took 0. The next line
    // uses 2 in the same way, so a node added before them would shift these numbers.
    a.Text(a.Node(L"Attachment", {{dwCategory, 0}}), L"entity", kGemPath.c_str()).Text(1, L"parent", L"hand");
    a.Text(a.Node(L"Attachment", {{dwCategory, 0}}), L"entity", kPartPath.c_str()).Text(2, L"parent", L"hand");
    a.Text(a.Node(L"Attachment", {{dwCategory, 0}}), L"entity", kPartPath.c_str()); // no "parent": skipped
    EntityNode* lpFirst = nullptr;
    EXPECT_EQ(kManager.AddAttachmentFromGraph(lpTop, &a.kGraph, &lpFirst), Res_Ok);
    EM::CEM_Entity* lpHand = lpTop->lpNext->GetEntityComponentByName(L"hand");
    ASSERT_NE(lpHand, nullptr);
    ASSERT_EQ(Count(lpHand->lpEntities), 2);
    EXPECT_STREQ(lpHand->lpEntities->GetName(), L"part"); // the second attachment's tree first
    EXPECT_STREQ(lpHand->lpEntities->lpNext->GetName(), L"gem");
    EXPECT_EQ(lpFirst, lpHand->lpEntities);

    // An unknown parent name, a null entity, a missing file and a graph without a category each
    // give an error. The count at the end shows that none of them changed the children of "hand".
    EXPECT_EQ(kManager.AddAttachment(lpTop, kGemPath.c_str(), L"nobody", nullptr), Res_Error);
    EXPECT_EQ(kManager.AddAttachment(nullptr, kGemPath.c_str(), L"hand", nullptr), Res_Error);
    EXPECT_EQ(kManager.AddAttachment(lpTop, L"no\\such.entity", L"hand", nullptr), Res_Error);
    CGraphMaker kNoCategory;
    kNoCategory.Node(L"Attachment");
    EXPECT_EQ(kManager.AddAttachmentFromGraph(lpTop, &kNoCategory.kGraph, nullptr), Res_Error);
    EXPECT_EQ(Count(lpHand->lpEntities), 2);
}

// Two levels of files: the graph names attachment files, and each of those names an entity file
// and its parent. The second entry cannot be opened, which ends the walk with an error. The
// attachment made before it stays in the tree, and TearDown frees it with the rest.
TEST_F(EntityLoader, AttachmentsFromGraphStopAtTheFirstMissingFile)
{
    unsigned long dwRoot = g.Node(L"Scene Root");
    g.Entity(dwRoot, L"hand");
    ASSERT_NE(Build(), nullptr);
    CGraphMaker kGem;
    kGem.Entity(kGem.Node(L"Scene Root"), L"gem");
    std::wstring kGemPath = kGem.Save(kFiles, L"gem2.entity");
    CGraphMaker a;
    unsigned long dwCategory = a.Node(L"Category");
    a.Text(a.Node(L"Attachment", {{dwCategory, 0}}), L"entity", kGemPath.c_str()).Text(1, L"parent", L"hand");
    std::wstring kAttachment = a.Save(kFiles, L"gem.attachment");
    CGraphMaker kAnimated;
    kAnimated.Text(kAnimated.Node(L"Attachment"), L"attachment", kAttachment.c_str());
    kAnimated.Text(kAnimated.Node(L"Attachment"), L"attachment", L"no\\such.attachment");
    kAnimated.Text(kAnimated.Node(L"Attachment"), L"attachment", kAttachment.c_str());
    EXPECT_EQ(kManager.AddAttachmentsFromGraph(lpTop, &kAnimated.kGraph), Res_Error);
    EXPECT_EQ(Count(lpTop->lpEntities), 1); // the first made, the third never reached
}
