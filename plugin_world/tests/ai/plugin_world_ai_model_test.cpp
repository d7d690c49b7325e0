// The AI editor's model: seeded edit sequences against a plain reference of
// the same rules, the edges of nodes and links, the screen pick, emitters,
// paths, modes and stale selections.
#include "plugin_world_ai_test_support.h"

#include "core_math_tables.h"
#include "ulmex_kyr_world.h"

#include <cmath>
#include <random>
#include <vector>

using namespace aitest;

namespace
{
// The rules, written plainly: a scan of every node, no grid.
struct SReference
{
    // kNodes and kLists run in parallel: entry i of kLists holds the indices node i links to.
    // Their order matters, because ExpectSame compares the lists entry by entry.
    std::vector<CMath_Vector3> kNodes;
    std::vector<std::vector<unsigned long>> kLists;
    // The seeded test sets no snap distance on the editor, so this must equal the editor's
    // starting value.
    float fSnap = 5.0f;

    // Adds the link to both lists, each on its own terms: a list that already has 20 entries or
    // the same index is left alone. A link can therefore end up in one direction only.
    void Link(unsigned long a, unsigned long b)
    {
        auto add = [](std::vector<unsigned long>& l, unsigned long v) {
            if (l.size() < 20 && std::find(l.begin(), l.end(), v) == l.end())
                l.push_back(v);
        };
        add(kLists[a], b);
        add(kLists[b], a);
    }
    // Fills the gap with the last entry, so removing 4 from {4, 7, 9} leaves {9, 7}. The index
    // does not advance after a removal, because the entry moved in has not been checked yet.
    static void Remove(std::vector<unsigned long>& l, unsigned long v)
    {
        for (size_t i = 0; i < l.size();)
            if (l[i] == v)
                l[i] = l.back(), l.pop_back();
            else
                ++i;
    }
    void Unlink(unsigned long a, unsigned long b)
    {
        Remove(kLists[a], b);
        Remove(kLists[b], a);
    }
    // Refuses a point closer than 0.75 to an existing node (0.5625 is 0.75 squared). Otherwise it
    // appends the node and links it to the earlier nodes in rising index order, which fixes the
    // order of its list.
    bool Add(const CMath_Vector3& p)
    {
        for (const CMath_Vector3& q : kNodes)
            if (std::fabs(q.x - p.x) < 1 && std::fabs(q.y - p.y) < 1 && std::fabs(q.z - p.z) < 1 &&
                SquareMagnitude(q - p) < 0.5625f)
                return false;
        kNodes.push_back(p);
        kLists.emplace_back();
        // n is the new node's own index, and the loop stops before it so that the node is not
        // linked to itself.
        const unsigned long n = kNodes.size() - 1;
        for (unsigned long i = 0; i < n; ++i)
        {
            const CMath_Vector3 q = kNodes[i];
            if (std::fabs(q.x - p.x) < 100 && std::fabs(q.y - p.y) < 100 && std::fabs(q.z - p.z) < 100 &&
                Magnitude(p - q) < fSnap)
                Link(n, i);
        }
        return true;
    }
    // Moves the last node and its list into the freed index, then corrects the remaining lists.
    // With four nodes and s = 1, node 3 becomes node 1, and a list {1, 2, 3} first becomes {3, 2}
    // and then {1, 2}.
    void Delete(unsigned long s)
    {
        const unsigned long l = kNodes.size() - 1;
        kNodes[s] = kNodes[l];
        kNodes.pop_back();
        kLists[s] = kLists[l];
        kLists.pop_back();
        for (auto& r : kLists)
        {
            // Links to the deleted node must go before the last index is renamed. In the other
            // order the renamed entries would equal s and be removed as well.
            Remove(r, s);
            for (auto& v : r)
                if (v == l)
                    v = s;
        }
    }
};

// Demands equality in node order, link order and exact position. Beyond matching the reference, it
// checks that no node links to itself and that each link names an existing node.
void ExpectSame(CKyr_AISystem& kAI, const SReference& r, int iStep)
{
    ASSERT_EQ(kAI.GetNumVertices(), r.kNodes.size()) << "step " << iStep;
    // GetNumEdges is expected to equal the number of nodes: it counts the link lists, one per
    // node, and not the single links.
    ASSERT_EQ(kAI.GetNumEdges(), r.kNodes.size()) << "step " << iStep;
    for (unsigned long i = 0; i < r.kNodes.size(); ++i)
    {
        // The tolerance is 0 because positions are stored and moved between indices, not
        // recalculated.
        ASSERT_TRUE(Near(kAI.GetVertexPosition(i), r.kNodes[i], 0.0f)) << "step " << iStep << " node " << i;
        ASSERT_EQ(Links(kAI, i), r.kLists[i].size()) << "step " << iStep << " node " << i;
        for (unsigned long k = 0; k < r.kLists[i].size(); ++k)
        {
            const unsigned long v = Link(kAI, i, k);
            ASSERT_EQ(v, r.kLists[i][k]) << "step " << iStep << " node " << i;
            ASSERT_NE(v, i);
            ASSERT_LT(v, r.kNodes.size());
        }
    }
}
} // namespace

// Applies each random edit to the editor and to the reference and compares the whole state after
// every step, so a failure names the step that first made them differ.
TEST(AIModel, SeededEditSequencesKeepTheRulesAndMatchTheReference)
{
    for (unsigned int dwSeed : {0xA1u, 0xB2u, 0xC3u})
    {
        CEditor e(8, 6, false);
        SReference r;
        std::mt19937 kRandom(dwSeed);
        // The small area packs the nodes densely. At 300 nodes about 40 would lie within the snap
        // distance of 5, so refusals and lists at their limit of 20 can come up.
        std::uniform_real_distribution<float> kCoord(0.0f, 24.0f), kHeight(0.0f, 2.0f);
        std::uniform_int_distribution<int> kKind(0, 9);
        for (int iStep = 0; iStep < 700; ++iStep)
        {
            const unsigned long n = r.kNodes.size();
            // Until there are ten nodes each step adds one. After that 0 to 4 add, 5 deletes, 6
            // moves, 7 and 8 link, and 9 unlinks. At 300 nodes the adding kinds fall through to
            // linking.
            const int iKind = n < 10 ? 0 : kKind(kRandom);
            if (iKind <= 4 && n < 300)
            {
                const CMath_Vector3 p(kCoord(kRandom), kHeight(kRandom), kCoord(kRandom));
                // Both calls change their own model inside this one check, so they must stay
                // together. They also have to agree on whether the point is refused.
                EXPECT_EQ(e->AddNode(p) == Res_Ok, r.Add(p));
            }
            else if (iKind == 5 && n)
            {
                const unsigned long s = kRandom() % n;
                // The node's exact position is given, so the nearest node is the one meant. The
                // next line confirms it before the deletion relies on the selection.
                e.kEditor.SelectClosestNode(r.kNodes[s], 0.0f);
                ASSERT_EQ(e->GetSelectedNode(), s);
                ASSERT_EQ(e->DeleteSelectedNode(), Res_Ok);
                r.Delete(s);
            }
            else if (iKind == 6 && n)
            {
                const unsigned long s = kRandom() % n;
                const CMath_Vector3 p(kCoord(kRandom), kHeight(kRandom), kCoord(kRandom));
                e.kEditor.SelectClosestNode(r.kNodes[s], 0.0f);
                ASSERT_EQ(e->MoveNode(e.kView, p), Res_Ok);
                // Moving changes the position only. The links stay as they were, even if the node
                // is now farther away than the snap distance.
                r.kNodes[s] = p;
            }
            else if (n >= 2)
            {
                const unsigned long a = kRandom() % n, b = kRandom() % n;
                // The editor must refuse to link a node with itself. The reference is skipped in
                // that case, since its Link has no such check and would store the node in its own
                // list.
                const Result kExpected = a == b ? Res_Error : Res_Ok;
                if (iKind <= 8)
                {
                    ASSERT_EQ(e->AddEdgeBetweenVertices(a, b), kExpected);
                    if (a != b)
                        r.Link(a, b);
                }
                else
                {
                    ASSERT_EQ(e->RemoveEdgeBetweenVertices(a, b), kExpected);
                    if (a != b)
                        r.Unlink(a, b);
                }
            }
            ExpectSame(e.kAI, r, iStep);
            // An assertion in ExpectSame returns from that helper only. Stopping here keeps one
            // mismatch from being reported again at each later step.
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(AIModel, NodeAndLinkEdges)
{
    // The cases stand on both sides of the two limits: the least distance of 0.75 and the snap
    // distance of 5. Exactly 5.0 does not link, because the comparison is strict.
    struct SCase
    {
        const char* lpName;
        float fSecond;   // x of the second node (the first at the origin)
        Result kResult;  // AddNode's answer
        unsigned long n; // links of the first node afterwards
    } kCases[] = {
        {"0.7 away is refused", 0.7f, Res_Error, 0},
        {"0.8 away is added and linked", 0.8f, Res_Ok, 1},
        {"4.9 away is linked (snap 5)", 4.9f, Res_Ok, 1},
        {"5.0 away is added alone", 5.0f, Res_Ok, 0},
    };
    for (const SCase& c : kCases)
    {
        CEditor e(8, 6, false);
        ASSERT_EQ(e->AddNode(CMath_Vector3(10, 0, 10)), Res_Ok);
        EXPECT_EQ(e->AddNode(CMath_Vector3(10 + c.fSecond, 0, 10)), c.kResult) << c.lpName;
        EXPECT_EQ(Links(e.kAI, 0), c.n) << c.lpName;
    }
    CEditor e(8, 6, false);
    // Four nodes at x = 10 to 13 all lie within the snap distance of each other, so each starts
    // with three links.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(e->AddNode(CMath_Vector3(10.0f + i, 0, 10)), Res_Ok);
    EXPECT_EQ(e->AddEdgeBetweenVertices(1, 1), Res_Error);
    // Index 4 is one past the last of the four nodes.
    EXPECT_EQ(e->AddEdgeBetweenVertices(1, 4), Res_Error);
    EXPECT_EQ(e->RemoveEdgeBetweenVertices(0, 99), Res_Error);
    // Deleting an inner node moves the last one into its index, and every
    // list that named the last index names the new one.
    e.kEditor.SelectClosestNode(CMath_Vector3(11, 0, 10), 0.0f);
    ASSERT_EQ(e->DeleteSelectedNode(), Res_Ok);
    EXPECT_TRUE(Near(e.kAI.GetVertexPosition(1), CMath_Vector3(13, 0, 10)));
    for (unsigned long i = 0; i < 3; ++i)
        for (unsigned long k = 0; k < Links(e.kAI, i); ++k)
            EXPECT_LT(Link(e.kAI, i, k), 3u);
    EXPECT_EQ(Links(e.kAI, 0), 2u); // 0-2 and 0-(old 3, now 1)
    // Deleting the last node renames nothing.
    e.kEditor.SelectClosestNode(CMath_Vector3(12, 0, 10), 0.0f);
    // After the first deletion the nodes stand at 10, 13 and 12, so the one at x = 12 holds the
    // last index, 2.
    ASSERT_EQ(e->GetSelectedNode(), 2u);
    ASSERT_EQ(e->DeleteSelectedNode(), Res_Ok);
    EXPECT_EQ(Links(e.kAI, 0), 1u);
    EXPECT_EQ(Link(e.kAI, 0, 0), 1u);
    // A deletion clears the selection, so no later call can act on the index that was freed.
    EXPECT_EQ(e->GetSelectedNode(), CKyr_AISystemEditor::None);
}

// Node 0 is linked to nodes 1 to 20, which fills its list. Node 21 is the spare one that tries to
// link to it afterwards.
TEST(AIModel, AFullListTakesTheLinkOneWayAndTheClosestNodeIsStrictlyNearest)
{
    CEditor e(8, 6, false);
    e->SetEdgeSnapDistance(0.5f); // nothing links by itself
    for (int i = 0; i < 22; ++i)
        ASSERT_EQ(e->AddNode(CMath_Vector3(10.0f + i, 0, 10)), Res_Ok);
    for (unsigned long i = 1; i <= 20; ++i)
        ASSERT_EQ(e->AddEdgeBetweenVertices(0, i), Res_Ok);
    ASSERT_EQ(Links(e.kAI, 0), 20u);
    // The call still reports success: node 21 records the link to 0, while the full list of node 0
    // stays at 20 entries.
    ASSERT_EQ(e->AddEdgeBetweenVertices(21, 0), Res_Ok);
    EXPECT_EQ(Links(e.kAI, 0), 20u);
    ASSERT_EQ(Links(e.kAI, 21), 1u);
    EXPECT_EQ(Link(e.kAI, 21, 0), 0u);

    e->SetEdgeSnapDistance(5.0f);
    EXPECT_EQ(e->SelectClosestNode(CMath_Vector3(12.5f, 0, 10), 3.0f), Res_Ok);
    EXPECT_EQ(e->GetSelectedNode(), 2u); // 2 and 3 tie: the earlier stays
    // From 12.6 the nodes at 12 and 13 are 0.6 and 0.4 away, so the tie is broken and the later
    // one wins.
    e->SelectClosestNode(CMath_Vector3(12.6f, 0, 10), 3.0f);
    EXPECT_EQ(e->GetSelectedNode(), 3u);
    // The snap distance also limits this selection. Both nodes are 0.5 away from 12.5, so at 0.2
    // neither is taken, and the 3.0 passed to the call does not widen the reach.
    e->SetEdgeSnapDistance(0.2f);
    e->SelectClosestNode(CMath_Vector3(12.5f, 0, 10), 3.0f);
    EXPECT_EQ(e->GetSelectedNode(), CKyr_AISystemEditor::None);
}

TEST(AIModel, ScreenPickTakesTheHighestIndexAndCountsTheDepth)
{
    CEditor e;
    // The two nodes are placed 5 pixels to either side of the mouse. Both are in reach at equal
    // distance, and the higher index is expected.
    e.MouseAt(200, 150);
    e->SetEdgeSnapDistance(0.001f);
    ASSERT_EQ(e->AddNode(e.AtScreen(205, 150, 0.0f)), Res_Ok);
    ASSERT_EQ(e->AddNode(e.AtScreen(195, 150, 0.0f)), Res_Ok);
    ASSERT_EQ(e->SelectNode(e.kView, e.kMouse), Res_Ok);
    EXPECT_EQ(e->GetSelectedNode(), 1u);

    // The pick reaches 10 units with the depth counted as a third coordinate. 9.95 squared plus
    // 0.99 squared is 99.98, just under 100; 9.96 gives 100.18 and misses; 9.99 at depth 0 gives
    // 99.80 and hits.
    struct SCase
    {
        const char* lpName;
        float dx, z;
        bool bHit;
    } kCases[] = {{"9.95 px at depth 0.99", 9.95f, 0.99f, true},
                  {"9.96 px at depth 0.99", 9.96f, 0.99f, false},
                  {"9.99 px at depth 0", 9.99f, 0.0f, true}};
    for (const SCase& c : kCases)
    {
        CEditor f;
        f.MouseAt(400, 300);
        // 9.95 px right of the mouse, as the projection rounds it.
        const CMath_Vector3 p = f.AtScreen(400.0f + c.dx, 300.0f, c.z);
        ASSERT_EQ(f->AddNode(p), Res_Ok);
        f->SelectNode(f.kView, f.kMouse);
        // The editor holds one node, so index 0 means a hit and anything else a miss.
        EXPECT_EQ(f->GetSelectedNode() == 0, c.bHit) << c.lpName;
    }
    // A point in the camera's side plane (dot 0) is never picked; a pick
    // that finds nothing keeps the old selection.
    CEditor g;
    g.MouseAt(400, 300);
    CMath_Vector3 p = g.AtScreen(400, 300, 0.0f);
    p.z = -10.0f; // in the camera's own plane (depth -0.1: near enough)
    ASSERT_EQ(g->AddNode(p), Res_Ok);
    ASSERT_EQ(g->AddNode(g.AtScreen(100, 100, 0.0f)), Res_Ok);
    // Selects the second node first, so that a pick which finds nothing can be told from one that
    // takes node 0.
    g.kEditor.SelectClosestNode(g.AtScreen(100, 100, 0.0f), 0.0f);
    ASSERT_EQ(g->GetSelectedNode(), 1u);
    g->SelectNode(g.kView, g.kMouse);
    EXPECT_EQ(g->GetSelectedNode(), 1u);
}

// The first pick only stores one end of the link in the node selection. Picking the same node
// again keeps it waiting; picking another node makes the link in both lists and clears the
// selection.
TEST(AIModel, AddEdgeKeepsAPendingEndThenLinks)
{
    CEditor e;
    // Keeps the nodes from linking on being added, so that the link counts below come from AddEdge
    // alone.
    e->SetEdgeSnapDistance(0.001f);
    ASSERT_EQ(e->AddNode(e.AtScreen(100, 100, 0)), Res_Ok);
    ASSERT_EQ(e->AddNode(e.AtScreen(300, 100, 0)), Res_Ok);
    e.MouseAt(100, 100);
    ASSERT_EQ(e->AddEdge(e.kView, e.kMouse), Res_Ok);
    ASSERT_EQ(e->AddEdge(e.kView, e.kMouse), Res_Ok);
    EXPECT_EQ(e->GetSelectedNode(), 0u);
    EXPECT_EQ(Links(e.kAI, 0), 0u);
    e.MouseAt(300, 100);
    ASSERT_EQ(e->AddEdge(e.kView, e.kMouse), Res_Ok);
    EXPECT_EQ(Links(e.kAI, 0), 1u);
    EXPECT_EQ(Links(e.kAI, 1), 1u);
    EXPECT_EQ(e->GetSelectedNode(), CKyr_AISystemEditor::None);
    // Remove the same way; the pending end is cleared after it.
    e.MouseAt(100, 100);
    e->RemoveEdge(e.kView, e.kMouse);
    e.MouseAt(300, 100);
    ASSERT_EQ(e->RemoveEdge(e.kView, e.kMouse), Res_Ok);
    EXPECT_EQ(Links(e.kAI, 0), 0u);
    EXPECT_EQ(Links(e.kAI, 1), 0u);
    EXPECT_EQ(e->GetSelectedNode(), CKyr_AISystemEditor::None);

    // An editor without an AI system refuses the calls that would change data. The two selection
    // calls still answer Res_Ok, and the counters give 0.
    CKyr_AISystemEditor kBare;
    EXPECT_EQ(kBare.AddEdge(e.kView, e.kMouse), Res_Error);
    EXPECT_EQ(kBare.RemoveEdge(e.kView, e.kMouse), Res_Error);
    EXPECT_EQ(kBare.SelectNode(e.kView, e.kMouse), Res_Ok);
    EXPECT_EQ(kBare.AddNode(CMath_Vector3(0, 0, 0)), Res_Error);
    EXPECT_EQ(kBare.SelectClosestNode(CMath_Vector3(0, 0, 0), 1.0f), Res_Ok);
    EXPECT_EQ(kBare.GetNumNodes() + kBare.GetNumEdges() + kBare.GetNumCreatureEmitters(), 0u);
}

TEST(AIModel, EmittersAndPaths)
{
    CEditor e;
    ASSERT_EQ(e->AddCreatureEmitter(CMath_Vector3(10, 0, 10), L"creatures\\wolf.creature", 0), Res_Ok);
    // 0.7 from the first emitter is too close, so nothing is added and the next emitter gets index
    // 1.
    EXPECT_EQ(e->AddCreatureEmitter(CMath_Vector3(10.7f, 0, 10), L"x", 0), Res_Error);
    // Makes any value drawn from rand below the same in each run.
    srand(7);
    ASSERT_EQ(e->AddCreatureEmitter(CMath_Vector3(20, 0, 10), L"creatures\\bear.creature", 1), Res_Ok);
    ASSERT_EQ(e->AddCreatureEmitter(CMath_Vector3(30, 0, 10), L"creatures\\boar.creature", 0), Res_Ok);
    // Both pointers are taken after the last emitter was added and are not used after the deletion
    // at the end, which moves the emitters to new indices.
    CKyr_CreatureEmitter* a = e.kAI.GetEmitter(0);
    CKyr_CreatureEmitter* b = e.kAI.GetEmitter(1);
    EXPECT_STREQ(a->kCreatureFile.Get(), L"creatures\\wolf.creature");
    EXPECT_TRUE(Near(a->kVectorSpace.kRight, CMath_Vector3(1, 0, 0)));
    // The random turn is about y: the axes stay unit and up stays up.
    EXPECT_NEAR(Magnitude(b->kVectorSpace.kRight), 1.0f, 1e-4f);
    EXPECT_TRUE(Near(b->kVectorSpace.kUp, CMath_Vector3(0, 1, 0)));
    EXPECT_NEAR(b->kVectorSpace.kRight.y, 0.0f, 1e-6f);

    // Nothing selected: every selection operation refuses, the getters give
    // 0 and "".
    EXPECT_EQ(e->SetSelectedCreatureEmitterFlag(1, 2), Res_Error);
    EXPECT_EQ(e->SetSelectedCreatureEmitterName(L"x"), Res_Error);
    EXPECT_EQ(e->GetSelectedCreatureEmitterFlags(), 0u);
    EXPECT_STREQ(e->GetSelectedCreatureEmitterName(), L"");
    EXPECT_EQ(e->AddCreatureEmitterPath(CMath_Vector3(0, 0, 0), nullptr, 0), Res_Error);
    EXPECT_EQ(e->DeleteSelectedCreatureEmitter(), Res_Error);

    // Select the first through the pick (its screen point under the mouse).
    a->kVectorSpace.kPosition = e.AtScreen(50, 50, 0.0f);
    e.MouseAt(50, 50);
    ASSERT_EQ(e->SelectCreatureEmitter(e.kView, e.kMouse), Res_Ok);
    ASSERT_EQ(e->GetSelectedCreatureEmitter(), 0u);
    // Setting 0x2 and 0x8 gives 0xA; clearing 0x2 leaves 0x8, and clearing that leaves 0.
    EXPECT_EQ(e->SetSelectedCreatureEmitterFlag(1, 0x2 | 0x8), Res_Ok);
    EXPECT_EQ(e->SetSelectedCreatureEmitterFlag(0, 0x2), Res_Ok);
    EXPECT_EQ(e->GetSelectedCreatureEmitterFlags(), 0x8u);
    EXPECT_EQ(e->SetSelectedCreatureEmitterFlag(2, 0x8), Res_Ok); // not 1: clears
    EXPECT_EQ(e->GetSelectedCreatureEmitterFlags(), 0u);
    EXPECT_EQ(e->SetSelectedCreatureEmitterName(std::wstring(300, L'n').c_str()), Res_Ok);
    // The 300 characters are cut to 127 and the call still succeeds.
    EXPECT_EQ(std::wcslen(e->GetSelectedCreatureEmitterName()), 127u);
    // A quarter turn about y takes the right axis from (1, 0, 0) to (0, 0, -1). The third
    // argument, 99, must leave that axis alone, and so must the move that follows.
    ASSERT_EQ(e->RotateCreatureEmitter(e.kView, 1.5707964f, 99.0f), Res_Ok);
    EXPECT_TRUE(Near(a->kVectorSpace.kRight, CMath_Vector3(0, 0, -1), 1e-5f));
    ASSERT_EQ(e->MoveCreatureEmitter(e.kView, CMath_Vector3(11, 0, 11)), Res_Ok);
    EXPECT_TRUE(Near(a->kVectorSpace.kRight, CMath_Vector3(0, 0, -1), 1e-5f));

    // Paths: refused closer than 0.75, order kept on delete.
    for (float x : {0.0f, 2.0f, 4.0f})
        ASSERT_EQ(e->AddCreatureEmitterPath(CMath_Vector3(x, 0, 0), L"ignored", 7), Res_Ok);
    // 2.5 is only 0.5 from the point at 2, below the least distance of 0.75.
    EXPECT_EQ(e->AddCreatureEmitterPath(CMath_Vector3(2.5f, 0, 0), nullptr, 0), Res_Error);
    *b->kPath.Add() = e.AtScreen(600, 400, 0.0f);
    e.MouseAt(600, 400);
    // Picking a path point selects its emitter as well, so the selection moves from emitter 0 to
    // emitter 1.
    ASSERT_EQ(e->SelectCreatureEmitterPath(e.kView, e.kMouse), Res_Ok);
    EXPECT_EQ(e->GetSelectedCreatureEmitter(), 1u);
    EXPECT_EQ(e->GetSelectedCreatureEmitterPath(), 0u);
    EXPECT_EQ(e->DeleteSelectedCreatureEmitterPath(), Res_Ok);
    EXPECT_EQ(b->kPath.GetNumItems(), 0u);
    // After the deletion no path point is selected, so the move below has nothing to act on and is
    // refused.
    EXPECT_EQ(e->GetSelectedCreatureEmitterPath(), CKyr_AISystemEditor::None);
    EXPECT_EQ(e->MoveCreatureEmitterPath(e.kView, CMath_Vector3(0, 0, 0)), Res_Error);

    // The mouse is far outside the view, so both picks miss. The mode change passes 0 and so keeps
    // the emitter selected; neither miss may drop it.
    e.MouseAt(-500, -500);
    e->SelectCreatureEmitter(e.kView, e.kMouse);
    e.kEditor.SetAIEditMode(CKyr_AISystemEditor::Mode_MovePath, 0);
    e->SelectCreatureEmitterPath(e.kView, e.kMouse); // nothing hit
    EXPECT_EQ(e->GetSelectedCreatureEmitter(), 1u);
    // Delete the first emitter of three: the order of the rest is kept.
    a->kVectorSpace.kPosition = e.AtScreen(50, 50, 0.0f);
    e.MouseAt(50, 50);
    e->SelectCreatureEmitter(e.kView, e.kMouse);
    // Emitters close up in order, unlike nodes, where the last one takes the freed index. The bear
    // and boar entries must therefore become 0 and 1.
    ASSERT_EQ(e->DeleteSelectedCreatureEmitter(), Res_Ok);
    ASSERT_EQ(e->GetNumCreatureEmitters(), 2u);
    EXPECT_STREQ(e.kAI.GetEmitter(0)->kCreatureFile.Get(), L"creatures\\bear.creature");
    EXPECT_STREQ(e.kAI.GetEmitter(1)->kCreatureFile.Get(), L"creatures\\boar.creature");
}

// A node, an emitter and its path point, the node and the point selected
// through the pick.
void SelectNodeAndPathPoint(CEditor& e)
{
    // The tiny snap distance leaves the node without links. The node is picked before the path
    // point, and the second pick also selects emitter 0, so all three selections are set when this
    // returns.
    e->SetEdgeSnapDistance(0.001f);
    e->AddNode(e.AtScreen(100, 100, 0));
    e->AddCreatureEmitter(e.AtScreen(200, 100, 0), L"a", 0);
    *e.kAI.GetEmitter(0)->kPath.Add() = e.AtScreen(300, 100, 0);
    e.MouseAt(100, 100);
    e->SelectNode(e.kView, e.kMouse);
    e.MouseAt(300, 100);
    e->SelectCreatureEmitterPath(e.kView, e.kMouse);
}

TEST(AIModel, ModesClearWhatTheirTableSaysAndStaleSelectionsAreRefused)
{
    for (unsigned long m = 0; m < CKyr_AISystemEditor::NumModes; ++m)
    {
        CEditor e;
        SelectNodeAndPathPoint(e);
        ASSERT_EQ(e->GetSelectedNode(), 0u);
        ASSERT_EQ(e->GetSelectedCreatureEmitterPath(), 0u);
        // Modes 0 to 9 are entered with the deselect flag and must clear the emitter and path
        // selections; later modes are entered without it and must keep both. The node selection is
        // cleared in either case.
        const int bDeselect = m <= 9 ? 1 : 0;
        ASSERT_EQ(e->SetAIEditMode(m, bDeselect), Res_Ok);
        EXPECT_EQ(e->GetAIEditMode(), m);
        EXPECT_EQ(e->GetSelectedNode(), CKyr_AISystemEditor::None);
        EXPECT_EQ(e->GetSelectedCreatureEmitter() == 0, m > 9) << "mode " << m;
        EXPECT_EQ(e->GetSelectedCreatureEmitterPath() == 0, m > 9) << "mode " << m;
    }
    // The level's AI data replaced under the selections.
    CEditor e;
    // The editor keeps its pointer to the same AI system while the lists behind it are emptied.
    // Its selected indices of 0 then name nothing, so each call has to compare its index with the
    // current count.
    SelectNodeAndPathPoint(e);
    e.kAI.Destroy();
    e.kAI.Create(&e.kMap);
    EXPECT_EQ(e->DeleteSelectedNode(), Res_Error);
    EXPECT_EQ(e->MoveNode(e.kView, CMath_Vector3(0, 0, 0)), Res_Error);
    EXPECT_EQ(e->DeleteSelectedCreatureEmitter(), Res_Error);
    EXPECT_EQ(e->MoveCreatureEmitter(e.kView, CMath_Vector3(0, 0, 0)), Res_Error);
    EXPECT_EQ(e->RotateCreatureEmitter(e.kView, 1, 0), Res_Error);
    EXPECT_EQ(e->DeleteSelectedCreatureEmitterPath(), Res_Error);
    EXPECT_EQ(e->SetSelectedCreatureEmitterName(L"x"), Res_Error);
    EXPECT_STREQ(e->GetSelectedCreatureEmitterName(), L"");
    // The grid follows the new data: a node where the old one stood is
    // taken again.
    EXPECT_EQ(e->AddNode(e.AtScreen(100, 100, 0)), Res_Ok);
}

// Builds a real level with physics and compares two pairs of nodes, each pair 4 units apart and so
// within the snap distance. Only the ground lying across the second pair can explain the missing
// link.
TEST(AIModel, GroundBetweenTwoNodesBlocksTheLink)
{
    CLevelCopy kLevel(L"ai_ray");
    CKyr_World kWorld;
    CPhysics_System kPhysics;
    kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f));
    kWorld.SetPhysicsSystem(&kPhysics);
    CTestPluginHost* h = Host();
    CEngine_ScriptSystem kScripts;
    ASSERT_EQ(kWorld.Create(&h->kGraphics, &h->kAudio, &kScripts, &h->kAnimation, nullptr, kLevel.Folder().c_str(),
                            nullptr),
              Res_Ok);
    ASSERT_TRUE(kWorld.IsInitialized());
    CKyr_AISystemEditor kEditor;
    kEditor.SetWorldInitData(kWorld.GetWorldInitData());
    kEditor.SetAISystem(kWorld.GetAISystem());
    kEditor.Create(&h->kGraphics, kWorld.GetWorldInitData(), &kWorld, &kPhysics);
    // Empties the AI data loaded with the level, so the nodes added below get indices 0 to 3.
    kWorld.GetAISystem()->Destroy();
    kWorld.GetAISystem()->Create(kWorld.GetWorldInitData());
    // Two nodes 4 m apart, 2 m above the ground (the ground at the first
    // may lie higher: they are tested for a clear line only when it does
    // not), then two more with the ground between them.
    const float x = 60.0f, z = 40.0f;
    // Finds the ground height by a ray cast straight down from y = 500, with flags that exclude
    // dynamic and static objects. A distance above 0 confirms that the ray hit something.
    auto Ground = [&](float gx, float gz) {
        CKyr_World::SRaycastInfo kGround;
        kWorld.Raycast(CMath_Vector3(gx, 500.0f, gz), CMath_Vector3(0.0f, -1.0f, 0.0f), kGround,
                       CKyr_World::Raycast_NoDynamic | CKyr_World::Raycast_NoStatic);
        EXPECT_GT(kGround.fDistance, 0.0f);
        return kGround.vPoint.y;
    };
    // The higher of the two ground points is used, so both nodes stand at least 2 above the ground
    // beneath them.
    float y = std::max(Ground(x, z), Ground(x + 4.0f, z));
    ASSERT_EQ(kEditor.AddNode(CMath_Vector3(x, y + 2.0f, z)), Res_Ok);
    ASSERT_EQ(kEditor.AddNode(CMath_Vector3(x + 4.0f, y + 2.0f, z)), Res_Ok);
    EXPECT_EQ(Links(*kWorld.GetAISystem(), 1), 1u);
    // Ten units along z puts the second pair out of snap range of the first, so the link count of
    // node 3 depends on node 2 alone.
    y = Ground(x, z + 10.0f);
    ASSERT_EQ(kEditor.AddNode(CMath_Vector3(x, y - 3.0f, z + 10.0f)), Res_Ok);
    ASSERT_EQ(kEditor.AddNode(CMath_Vector3(x, y + 1.0f, z + 10.0f)), Res_Ok);
    EXPECT_EQ(Links(*kWorld.GetAISystem(), 3), 0u) << "the ground lies between them";
    // The world goes first because it was given a pointer to the physics system.
    kWorld.Destroy();
    kPhysics.Destroy();
}
