// Path search: the nearest-node query as a table, the search's edge cases,
// a reference search written here with plain lists that must give the same
// paths and expansion counts on random graphs, and the asynchronous road
// (budget per tick, queue order, the step clock, cancelling).
#include "ulmex_kyr_aisystem.h"

#include "core_system_timer.h"
#include "ulmex_kyr_test_navigation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <list>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using navtest::MakeGraph;

namespace
{
const unsigned long None = 0xFFFFFFFF;

std::vector<unsigned long> PathOf(const KyrPathHandle& kHandle)
{
    return std::vector<unsigned long>(kHandle.kNodes.GetData(), kHandle.kNodes.GetData() + kHandle.GetNumNodes());
}

// --- the reference: the search as the file describes it, with plain lists ---

struct SRefGraph
{
    std::vector<CMath_Vector3> kPositions;
    std::vector<std::vector<unsigned long>> kNeighbours;
};

float Squared(const CMath_Vector3& a, const CMath_Vector3& b)
{
    CMath_Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

struct SRefResult
{
    bool bFound = false;
    std::vector<unsigned long> kPath;
    unsigned long long qwExpansions = 0;
};

SRefResult ReferenceSearch(const SRefGraph& g, unsigned long dwStart, unsigned long dwGoal)
{
    struct SEntry
    {
        unsigned long dwNode;
        float g, h, f;
        int iParent;
    };
    std::vector<SEntry> kMade;
    std::list<int> kOpen, kClosed;
    SRefResult r;
    const float h0 = Squared(g.kPositions[dwStart], g.kPositions[dwGoal]);
    kMade.push_back({dwStart, 0.0f, h0, 0.0f + h0, -1});
    kOpen.push_back(0);
    for (;;)
    {
        if (kOpen.empty())
            return r;
        const int iParent = kOpen.front();
        kOpen.pop_front();
        kClosed.push_front(iParent);
        ++r.qwExpansions;
        const std::vector<unsigned long>& kList = g.kNeighbours[kMade[iParent].dwNode];
        for (unsigned long n : kList)
        {
            const SEntry& p = kMade[iParent];
            SEntry e{n, p.g + Squared(g.kPositions[p.dwNode], g.kPositions[n]),
                     Squared(g.kPositions[n], g.kPositions[dwGoal]), 0.0f, iParent};
            e.f = e.g + e.h;
            if (n == dwGoal)
            {
                r.bFound = true;
                kMade.push_back(e);
                for (int i = static_cast<int>(kMade.size()) - 1; i >= 0; i = kMade[i].iParent)
                    r.kPath.insert(r.kPath.begin(), kMade[i].dwNode);
                return r;
            }
            bool bDrop = false;
            for (int i : kOpen)
                bDrop = bDrop || (kMade[i].dwNode == n && e.f - kMade[i].f >= 0.0001f);
            for (int i : kClosed)
                bDrop = bDrop || (kMade[i].dwNode == n && e.f - kMade[i].f >= 0.0001f);
            if (bDrop)
                continue;
            kMade.push_back(e);
            auto it = kOpen.begin();
            while (it != kOpen.end() && !(kMade[*it].f - e.f >= 0.0001f))
                ++it;
            kOpen.insert(it, static_cast<int>(kMade.size()) - 1);
        }
        if (kList.empty())
            return r;
    }
}

// The shape of a random graph: at most dwMaxNodes distinct positions on a
// lattice of dwSide x 4 x dwSide points, one-way lists of dwMinNeighbours
// to dwMaxNeighbours draws (none naming its own node; an expanded node
// without neighbours ends a search). Integer positions
// make costs tie often; with bJitter each coordinate is moved by up to
// 3 / 65536, so that many costs differ by less than 0.0001 without being
// equal.
struct SShape
{
    unsigned long dwMaxNodes, dwSide, dwMinNeighbours, dwMaxNeighbours;
    bool bJitter;
};

SRefGraph RandomGraph(std::mt19937& kRandom, const SShape& kShape = {71, 12, 0, 8, false})
{
    SRefGraph g;
    const unsigned long n = 2 + kRandom() % (kShape.dwMaxNodes - 1);
    std::set<std::tuple<int, int, int>> kUsed;
    auto Jitter = [&]() { return kShape.bJitter ? static_cast<float>(kRandom() % 4) / 65536.0f : 0.0f; };
    while (g.kPositions.size() < n)
    {
        std::tuple<int, int, int> p(kRandom() % kShape.dwSide, kRandom() % 4, kRandom() % kShape.dwSide);
        if (kUsed.insert(p).second)
            g.kPositions.push_back(CMath_Vector3(static_cast<float>(std::get<0>(p)) + Jitter(),
                                                 static_cast<float>(std::get<1>(p)) + Jitter(),
                                                 static_cast<float>(std::get<2>(p)) + Jitter()));
    }
    g.kNeighbours.resize(n);
    for (unsigned long i = 0; i < n; ++i)
    {
        const unsigned long dwCount =
            kShape.dwMinNeighbours + kRandom() % (kShape.dwMaxNeighbours - kShape.dwMinNeighbours + 1);
        for (unsigned long k = 0; k < dwCount; ++k)
        {
            unsigned long j = kRandom() % n;
            if (j != i)
                g.kNeighbours[i].push_back(j);
        }
    }
    return g;
}

void Build(CKyr_AISystem& kSystem, const SRefGraph& g)
{
    std::vector<std::vector<unsigned long>> kLists = g.kNeighbours;
    MakeGraph(kSystem, g.kPositions, kLists);
}

// A chain 0 - 1 - ... - n-1 along x, linked both ways, 1 m apart.
void MakeChain(CKyr_AISystem& kSystem, unsigned long n)
{
    std::vector<CMath_Vector3> kPositions;
    std::vector<std::vector<unsigned long>> kLists(n);
    for (unsigned long i = 0; i < n; ++i)
    {
        kPositions.push_back(CMath_Vector3(static_cast<float>(i), 0.0f, 0.0f));
        if (i)
            kLists[i].push_back(i - 1);
        if (i + 1 < n)
            kLists[i].push_back(i + 1);
    }
    MakeGraph(kSystem, kPositions, kLists);
}

// --- the step clock of the tests: every reading advances it ------------------

long long gqwCounter = 0;
long long gqwAdvance = 0;
int TestFrequency(long long* lpValue)
{
    *lpValue = 1000000;
    return 1;
}
int TestCounter(long long* lpValue)
{
    gqwCounter += gqwAdvance;
    *lpValue = gqwCounter;
    return 1;
}

class AsyncSearch : public ::testing::Test
{
protected:
    void SetUp() override { UseClock(0); }
    void TearDown() override
    {
        SetTimerCounter(nullptr, nullptr);
        CKyr_AISystem::ResetStepTimer();
    }
    // Each reading of the step timer moves its counter by this many
    // microseconds (one reading is one step).
    static void UseClock(long long qwMicrosecondsPerReading)
    {
        gqwAdvance = qwMicrosecondsPerReading;
        SetTimerCounter(TestFrequency, TestCounter);
        CKyr_AISystem::ResetStepTimer();
    }
    CKyr_AISystem kSystem;
};
} // namespace

TEST(NearestNodes, Table)
{
    struct SCase
    {
        const char* lpName;
        std::vector<CMath_Vector3> kNodes;
        CMath_Vector3 kQuery;
        unsigned long dwExpected;
    } kCases[] = {
        {"one node", {{500.0f, 3.0f, -7.0f}}, {0.0f, 0.0f, 0.0f}, 0},
        {"a tie keeps the lower index", {{90.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -5.0f}}, {0, 0, 0}, 1},
        {"nearer but outside the x window", {{0.0f, 0.0f, 500.0f}, {100.2f, 0.0f, 0.0f}}, {0, 0, 0}, 0},
        {"just inside the x window", {{0.0f, 0.0f, 500.0f}, {100.0f, 0.0f, 0.0f}}, {0, 0, 0}, 1},
        {"nearer but outside the y window", {{0.0f, 0.0f, 500.0f}, {0.0f, -100.2f, 0.0f}}, {0, 0, 0}, 0},
        {"differs only in z: taken", {{0.0f, 0.0f, 2000.0f}, {0.0f, 0.0f, 1000.0f}}, {0, 0, 0}, 1},
        {"the nearest of many", {{9, 9, 9}, {3, 0, 3}, {1, 0, 1}, {2, 0, 2}}, {0, 0, 0}, 2},
    };
    for (const SCase& c : kCases)
    {
        CKyr_AISystem kSystem;
        MakeGraph(kSystem, c.kNodes, std::vector<std::vector<unsigned long>>(c.kNodes.size()));
        unsigned long s = None, g = None;
        ASSERT_EQ(kSystem.GetStartAndDestinationNearestIndices(c.kQuery, c.kQuery, s, g), Res_Ok) << c.lpName;
        EXPECT_EQ(s, c.dwExpected) << c.lpName;
        EXPECT_EQ(g, c.dwExpected) << c.lpName;
    }
    // Start and goal are answered each against its own position.
    CKyr_AISystem kSystem;
    MakeGraph(kSystem, {{0, 0, 0}, {50, 0, 0}, {-50, 0, 0}}, std::vector<std::vector<unsigned long>>(3));
    unsigned long s = None, g = None;
    kSystem.GetStartAndDestinationNearestIndices(CMath_Vector3(45, 0, 0), CMath_Vector3(-45, 0, 0), s, g);
    EXPECT_EQ(s, 1u);
    EXPECT_EQ(g, 2u);
    // An empty graph leaves the outputs as they were.
    CKyr_AISystem kEmpty;
    s = g = None;
    EXPECT_NE(kEmpty.GetStartAndDestinationNearestIndices(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 0), s, g),
              Res_Ok);
    EXPECT_EQ(s, None);
    EXPECT_EQ(g, None);
}

TEST(PathSearch, EdgeCases)
{
    CKyr_AISystem kSystem;
    // 0 <-> 1 <-> 2, and 3 reaches 1 but nothing reaches 3.
    MakeGraph(kSystem, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 5}}, {{1}, {0, 2}, {1}, {1}});
    KyrPathHandle kPath;

    EXPECT_EQ(kSystem.FindPath(kPath, 0, 1, 0), Res_Ok) << "a direct neighbour";
    EXPECT_EQ(PathOf(kPath), (std::vector<unsigned long>{0, 1}));
    EXPECT_EQ(kPath.GetLastNode(), 1u);

    EXPECT_EQ(kSystem.FindPath(kPath, 0, 2, 0), Res_Ok);
    EXPECT_EQ(PathOf(kPath), (std::vector<unsigned long>{0, 1, 2}));
    EXPECT_FALSE(kPath.IsPending());

    EXPECT_EQ(kSystem.FindPath(kPath, 1, 1, 0), Res_Ok) << "start = goal with a way back";
    EXPECT_EQ(PathOf(kPath), (std::vector<unsigned long>{1, 0, 1}));
    EXPECT_NE(kSystem.FindPath(kPath, 3, 3, 0), Res_Ok) << "start = goal without a way back";
    EXPECT_EQ(kPath.GetNumNodes(), 0u);
    EXPECT_NE(kSystem.FindPath(kPath, 0, 3, 0), Res_Ok) << "an unreachable goal";

    // -1 and indices past the nodes give 0 and leave the handle alone.
    kSystem.FindPath(kPath, 0, 2, 0);
    for (unsigned long s : {None, 4ul, 1000000ul})
    {
        EXPECT_NE(kSystem.FindPath(kPath, s, 2, 0), Res_Ok);
        EXPECT_NE(kSystem.FindPath(kPath, 0, s, CKyr_AISystem::Search_Async), Res_Ok);
    }
    EXPECT_EQ(kPath.GetNumNodes(), 3u);
    EXPECT_EQ(kSystem.GetNumAsyncSearches(), 0u);

    // The handle's own calls.
    unsigned long dwNode = 77;
    EXPECT_EQ(kPath.GetNodeIndex(1, dwNode), Res_Ok);
    EXPECT_EQ(dwNode, 1u);
    EXPECT_NE(kPath.GetNodeIndex(3, dwNode), Res_Ok);
    EXPECT_EQ(dwNode, 1u);
    EXPECT_EQ(kPath.RemoveFirstNode(), Res_Ok);
    EXPECT_EQ(PathOf(kPath), (std::vector<unsigned long>{1, 2}));
    KyrPathHandle kOne;
    *kOne.kNodes.Add() = 5;
    EXPECT_EQ(kOne.RemoveFirstNode(), Res_Ok);
    EXPECT_EQ(kOne.GetNumNodes(), 0u);
    EXPECT_NE(kOne.RemoveFirstNode(), Res_Ok);
    EXPECT_EQ(kOne.GetLastNode(), None);
}

TEST(PathSearch, GraphEditingRefusesIndicesPastTheNodes)
{
    CKyr_AISystem kSystem;
    MakeGraph(kSystem, {{0, 0, 0}, {1, 0, 0}}, {{}, {}});
    EXPECT_NE(kSystem.AddEdge(2, 0), Res_Ok);
    EXPECT_NE(kSystem.AddEdge(0, 2), Res_Ok);
    EXPECT_NE(kSystem.AddEdge(None, 0), Res_Ok);
    EXPECT_NE(kSystem.SetVertex(2, CMath_Vector3(1, 2, 3)), Res_Ok);
    EXPECT_EQ(kSystem.SetVertex(1, CMath_Vector3(1, 2, 3)), Res_Ok);
    EXPECT_EQ(kSystem.GetVertexPosition(1).y, 2.0f);
    EXPECT_EQ(kSystem.GetVertexPosition(2).x, 0.0f);
    for (int i = 0; i < static_cast<int>(CKyr_AISystem::MaxNeighbours); ++i)
        EXPECT_EQ(kSystem.AddEdge(0, 1), Res_Ok);
    EXPECT_NE(kSystem.AddEdge(0, 1), Res_Ok) << "a full list refuses the 21st";
}

TEST(PathSearch, NodesAtOnePlaceDoNotCircleForEver)
{
    // Two nodes at one place linked both ways, and a goal nothing reaches:
    // each would be made again at no cost.
    CKyr_AISystem kSystem;
    MakeGraph(kSystem, {{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}, {{1}, {0}, {}});
    KyrPathHandle kPath;
    EXPECT_NE(kSystem.FindPath(kPath, 0, 2, 0), Res_Ok);
    EXPECT_LT(kSystem.GetNumExpansions(), 10u);
}

TEST(PathSearch, SameAsTheReferenceOnRandomGraphs)
{
    // Small graphs, large ones whose open lists run to thousands of
    // entries, and nearly tied costs.
    const struct
    {
        int iGraphs, iPairs;
        SShape kShape;
    } kSets[] = {{300, 6, {71, 12, 0, 8, false}},
                 {12, 4, {900, 40, 3, 16, false}},
                 {200, 6, {71, 6, 0, 10, true}},
                 {12, 4, {700, 30, 3, 16, true}}};
    std::mt19937 kRandom(6801);
    for (const auto& kSet : kSets)
    {
        unsigned long dwFound = 0, dwPairs = 0;
        unsigned long long qwExpansions = 0;
        CKyr_AISystem kSystem; // each Load replaces the graph
        for (int iGraph = 0; iGraph < kSet.iGraphs; ++iGraph)
        {
            const SRefGraph g = RandomGraph(kRandom, kSet.kShape);
            Build(kSystem, g);
            for (int iPair = 0; iPair < kSet.iPairs; ++iPair, ++dwPairs)
            {
                const unsigned long s = kRandom() % g.kPositions.size(), e = kRandom() % g.kPositions.size();
                const SRefResult r = ReferenceSearch(g, s, e);
                KyrPathHandle kPath;
                const unsigned long long qwBefore = kSystem.GetNumExpansions();
                const Result kFound = kSystem.FindPath(kPath, s, e, 0);
                const std::string kWhere = "set of " + std::to_string(kSet.kShape.dwMaxNodes) + " nodes, graph " +
                                           std::to_string(iGraph) + " pair " + std::to_string(iPair);
                ASSERT_EQ(kFound == Res_Ok, r.bFound) << kWhere;
                ASSERT_EQ(PathOf(kPath), r.kPath) << kWhere;
                ASSERT_EQ(kSystem.GetNumExpansions() - qwBefore, r.qwExpansions) << kWhere;
                dwFound += r.bFound;
                qwExpansions += r.qwExpansions;
            }
        }
        // Both outcomes were exercised (the large graphs, whose nodes all
        // have neighbours, nearly always find the goal).
        EXPECT_GT(dwFound, dwPairs / 4) << kSet.kShape.dwMaxNodes;
        if (kSet.kShape.dwMinNeighbours == 0)
            EXPECT_LT(dwFound, dwPairs) << kSet.kShape.dwMaxNodes;
        std::printf("%lu-node graphs: %llu expansions, %lu of %lu found\n", kSet.kShape.dwMaxNodes, qwExpansions,
                    dwFound, dwPairs);
    }
}

TEST_F(AsyncSearch, ArrivesAfterItsExpansionsAtAHundredPerTick)
{
    MakeChain(kSystem, 251); // the goal is made by the 250th expansion
    KyrPathHandle kPath;
    ASSERT_EQ(kSystem.FindPath(kPath, 0, 250, CKyr_AISystem::Search_Async), Res_Ok);
    EXPECT_TRUE(kPath.IsPending());
    EXPECT_EQ(kSystem.GetNumAsyncSearches(), 1u);
    EXPECT_NE(kSystem.MoveTime(0.016f), Res_Ok);
    EXPECT_EQ(kSystem.GetNumAsyncSearches(), 0u) << "the running job is not queued";
    EXPECT_EQ(kSystem.GetNumExpansions(), 100u);
    EXPECT_NE(kSystem.MoveTime(0.016f), Res_Ok);
    EXPECT_TRUE(kPath.IsPending());
    EXPECT_NE(kSystem.MoveTime(0.016f), Res_Ok);
    EXPECT_FALSE(kPath.IsPending());
    EXPECT_EQ(kSystem.GetNumExpansions(), 250u);
    ASSERT_EQ(kPath.GetNumNodes(), 251u);
    EXPECT_EQ(kPath.GetLastNode(), 250u);
    EXPECT_EQ(kSystem.MoveTime(0.016f), Res_Ok) << "no job left";
}

TEST_F(AsyncSearch, JobsFinishInQueueOrder)
{
    MakeChain(kSystem, 300);
    KyrPathHandle kPaths[3];
    const unsigned long dwGoals[3] = {280, 3, 150};
    for (int i = 0; i < 3; ++i)
        kSystem.FindPath(kPaths[i], 0, dwGoals[i], CKyr_AISystem::Search_Async);
    EXPECT_EQ(kSystem.GetNumAsyncSearches(), 3u);
    std::vector<int> kOrder;
    for (int iTick = 0; iTick < 20 && kOrder.size() < 3; ++iTick)
    {
        kSystem.MoveTime(0.016f);
        for (int i = 0; i < 3; ++i)
            if (!kPaths[i].IsPending() && std::find(kOrder.begin(), kOrder.end(), i) == kOrder.end())
                kOrder.push_back(i);
    }
    EXPECT_EQ(kOrder, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(kPaths[i].GetLastNode(), dwGoals[i]);
}

TEST_F(AsyncSearch, TheClockStopsACallAndEndsAJob)
{
    MakeChain(kSystem, 251);
    KyrPathHandle kPath;
    // 0.7 ms a step: the third step passes 2 ms and stops the call.
    UseClock(700);
    kSystem.FindPath(kPath, 0, 250, CKyr_AISystem::Search_Async);
    kSystem.MoveTime(0.016f);
    EXPECT_EQ(kSystem.GetNumExpansions(), 3u);
    EXPECT_TRUE(kPath.IsPending());

    // 30 ms a step: one expansion a call, and the job ends with no path
    // once it has taken more than 2 s.
    UseClock(30000);
    kSystem.FindPath(kPath, 0, 250, CKyr_AISystem::Search_Async);
    kSystem.MoveTime(0.016f); // the old job, cancelled, ends at once
    int iTicks = 0;
    while (kPath.IsPending() && iTicks < 200)
        kSystem.MoveTime(0.016f), ++iTicks;
    EXPECT_GE(iTicks, 66);
    EXPECT_LE(iTicks, 68);
    EXPECT_FALSE(kPath.IsPending());
    EXPECT_EQ(kPath.GetNumNodes(), 0u) << "no path";

    // A synchronous search has no budget and runs to its end.
    EXPECT_EQ(kSystem.FindPath(kPath, 0, 250, 0), Res_Ok);
    EXPECT_EQ(kPath.GetNumNodes(), 251u);
}

TEST_F(AsyncSearch, CancelledJobsLeaveTheirHandlesAlone)
{
    MakeChain(kSystem, 251);
    KyrPathHandle kQueued, kRunning, kOther;
    kSystem.FindPath(kRunning, 0, 250, CKyr_AISystem::Search_Async);
    kSystem.FindPath(kQueued, 0, 200, CKyr_AISystem::Search_Async);
    kSystem.FindPath(kOther, 0, 5, CKyr_AISystem::Search_Async);
    kSystem.MoveTime(0.016f); // kRunning's job runs
    EXPECT_EQ(kSystem.CancelAsyncOperation(kRunning), Res_Ok);
    EXPECT_EQ(kSystem.CancelAsyncOperation(kQueued), Res_Ok);
    EXPECT_EQ(kSystem.CancelAsyncOperation(kQueued), Res_Ok);
    KyrPathHandle kIdle;
    EXPECT_EQ(kSystem.CancelAsyncOperation(kIdle), Res_Ok);
    EXPECT_EQ(kSystem.GetNumCanceledOperations(), 4u) << "every call counts";
    *kRunning.kNodes.Add() = 42;
    *kQueued.kNodes.Add() = 43;

    const unsigned long long qwBefore = kSystem.GetNumExpansions();
    kSystem.MoveTime(0.016f); // the running job ends at its next step
    kSystem.MoveTime(0.016f); // so does the queued one
    EXPECT_EQ(kSystem.GetNumExpansions(), qwBefore) << "cancelled jobs expand nothing";
    for (KyrPathHandle* lpHandle : {&kRunning, &kQueued})
    {
        EXPECT_TRUE(lpHandle->IsPending());
        EXPECT_EQ(PathOf(*lpHandle).size(), 1u);
    }
    EXPECT_EQ(kRunning.kNodes.GetData()[0], 42u);
    EXPECT_EQ(kQueued.kNodes.GetData()[0], 43u);
    kSystem.MoveTime(0.016f);
    EXPECT_FALSE(kOther.IsPending());
    EXPECT_EQ(kOther.GetLastNode(), 5u);

    // A new search for a handle abandons its old job.
    kSystem.FindPath(kOther, 0, 250, CKyr_AISystem::Search_Async);
    kSystem.MoveTime(0.016f);
    kSystem.FindPath(kOther, 0, 7, CKyr_AISystem::Search_Async);
    for (int i = 0; i < 3; ++i)
        kSystem.MoveTime(0.016f);
    EXPECT_FALSE(kOther.IsPending());
    EXPECT_EQ(kOther.GetLastNode(), 7u);
}
