// Path search of the AI system beside a textbook A* on the same graph (a
// binary heap and a closed flag per node, the same squared-distance cost and
// estimate), the asynchronous road beside the synchronous rate, and the
// nearest-node query beside a plain loop over the same positions.
#include "bench_clock.h"
#include "core_system_timer.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_test_navigation.h"

#include <algorithm>
#include <cstdio>
#include <queue>
#include <random>
#include <vector>

namespace
{
const int Runs = 5;

// The two lists run side by side: kLists[i] holds the neighbours of the node at kPositions[i], as
// indices into kPositions.
struct SGraph
{
    std::vector<CMath_Vector3> kPositions;
    std::vector<std::vector<unsigned long>> kLists;
};

// Free cells of a square grid (3 m apart, a fifth blocked), linked to their
// eight free neighbours as the world editor links nodes closer than 5 m.
SGraph MakeGrid(unsigned long dwSide, std::mt19937& kRandom)
{
    // Maps a cell to its node number, with -1 for a blocked cell. All cells are numbered before
    // any are linked, because a cell's right and lower neighbours have no number yet while the
    // first pass runs.
    std::vector<long> kIndex(dwSide * dwSide, -1);
    SGraph g;
    for (unsigned long z = 0; z < dwSide; ++z)
        for (unsigned long x = 0; x < dwSide; ++x)
            if (kRandom() % 5 != 0)
            {
                kIndex[z * dwSide + x] = static_cast<long>(g.kPositions.size());
                // Heights go from 0 to 1.75 m in quarter metres. That keeps the longest diagonal
                // link, sqrt(9 + 9 + 3.06) = 4.59 m, under 5 m, while cells two apart are at least
                // 6 m away, so eight neighbours are exactly the nodes within reach.
                g.kPositions.push_back(CMath_Vector3(3.0f * x, 0.25f * (kRandom() % 8), 3.0f * z));
            }
    g.kLists.resize(g.kPositions.size());
    for (unsigned long z = 0; z < dwSide; ++z)
        for (unsigned long x = 0; x < dwSide; ++x)
        {
            long i = kIndex[z * dwSide + x];
            // The test i >= 0 sits in the loop condition, so a blocked cell gets no links at all.
            for (int dz = -1; i >= 0 && dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    // Signed on purpose: at x = 0 the left neighbour becomes -1 and fails the
                    // range test, where an unsigned value would wrap to a huge one.
                    long nx = static_cast<long>(x) + dx, nz = static_cast<long>(z) + dz;
                    if ((dx || dz) && nx >= 0 && nz >= 0 && nx < static_cast<long>(dwSide) &&
                        nz < static_cast<long>(dwSide) && kIndex[nz * dwSide + nx] >= 0)
                        g.kLists[i].push_back(static_cast<unsigned long>(kIndex[nz * dwSide + nx]));
                }
        }
    return g;
}

// Serves as both step cost and estimate, without a square root. The estimate can exceed the real
// cost: two straight 3 m steps on level ground cost 9 + 9 = 18, but the estimate over 6 m is 36.
// The path found is therefore not always the cheapest one, and the comparison later asks for equal
// costs, not least ones.
float Squared(const CMath_Vector3& a, const CMath_Vector3& b)
{
    CMath_Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Pairs of nodes of node 0's component.
std::vector<std::pair<unsigned long, unsigned long>> Pairs(const SGraph& g, std::mt19937& kRandom, int iCount)
{
    // Walks outward from node 0, with kReach as both queue and result; it is read by index because
    // it grows during the loop. The graph must have at least one node. Links go both ways, so any
    // two nodes picked from kReach have a path between them. A pair may have the same node at both
    // ends.
    std::vector<char> kSeen(g.kPositions.size(), 0);
    std::vector<unsigned long> kReach = {0};
    kSeen[0] = 1;
    for (size_t i = 0; i < kReach.size(); ++i)
        for (unsigned long n : g.kLists[kReach[i]])
            if (!kSeen[n])
                kSeen[n] = 1, kReach.push_back(n);
    std::vector<std::pair<unsigned long, unsigned long>> k;
    for (int i = 0; i < iCount; ++i)
        k.push_back({kReach[kRandom() % kReach.size()], kReach[kRandom() % kReach.size()]});
    return k;
}

// The textbook search: the goal is taken when it leaves the heap.
class CTextbook
{
public:
    explicit CTextbook(const SGraph& kGraph)
        : g(kGraph), kG(kGraph.kPositions.size()), kParent(kGraph.kPositions.size()), kClosed(kGraph.kPositions.size()),
          kStamp(kGraph.kPositions.size(), 0)
    {
    }
    // The path's cost, or -1 without a path.
    double Find(unsigned long s, unsigned long e, unsigned long long& qwExpansions)
    {
        // A new generation makes all stored node data stale at once, so a search pays only for the
        // nodes it touches instead of clearing arrays for the whole graph. Stamps start at 0 and
        // the first search is generation 1, so nothing counts as fresh at the start.
        ++dwGeneration;
        typedef std::pair<float, unsigned long> Entry;
        // std::greater turns the queue round so that the smallest estimated total comes out first;
        // equal totals are settled by the lower node number.
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> kOpen;
        Touch(s);
        kG[s] = 0.0f;
        kOpen.push({Squared(g.kPositions[s], g.kPositions[e]), s});
        while (!kOpen.empty())
        {
            unsigned long n = kOpen.top().second;
            kOpen.pop();
            // A node is pushed again each time a cheaper way to it is found, and the older entries
            // stay in the heap. They are dropped here, before the expansion is counted.
            if (kClosed[n])
                continue;
            kClosed[n] = 1;
            ++qwExpansions;
            if (n == e)
                return Cost(s, e);
            for (unsigned long m : g.kLists[n])
            {
                // Must come before kG[m] and kClosed[m] are read, as they may still hold values
                // from an earlier search.
                Touch(m);
                float fG = kG[n] + Squared(g.kPositions[n], g.kPositions[m]);
                if (!kClosed[m] && fG < kG[m])
                {
                    kG[m] = fG;
                    kParent[m] = n;
                    kOpen.push({fG + Squared(g.kPositions[m], g.kPositions[e]), m});
                }
            }
        }
        return -1.0;
    }

private:
    void Touch(unsigned long n)
    {
        if (kStamp[n] == dwGeneration)
            return;
        kStamp[n] = dwGeneration;
        kG[n] = 3.0e38f;
        kClosed[n] = 0;
    }
    // Follows the parents back from the goal and adds the step costs in double. When start and
    // goal are the same node the loop does not run and the cost is 0.
    double Cost(unsigned long s, unsigned long e)
    {
        double d = 0.0;
        for (unsigned long n = e; n != s; n = kParent[n])
            d += Squared(g.kPositions[n], g.kPositions[kParent[n]]);
        return d;
    }
    const SGraph& g;
    std::vector<float> kG;
    std::vector<unsigned long> kParent;
    std::vector<char> kClosed;
    std::vector<unsigned long> kStamp;
    unsigned long dwGeneration = 0;
};

// Gives -1 for a path without nodes, the same sign of failure as CTextbook::Find, so the two
// results can be compared directly.
double PathCost(const SGraph& g, const KyrPathHandle& kPath)
{
    double d = 0.0;
    for (unsigned long i = 1; i < kPath.GetNumNodes(); ++i)
        d += Squared(g.kPositions[kPath.kNodes.GetData()[i - 1]], g.kPositions[kPath.kNodes.GetData()[i]]);
    return kPath.GetNumNodes() ? d : -1.0;
}

void Searches(unsigned long dwSide, const char* lpGrid)
{
    // The seed depends only on the grid's side, so each size gets the same graph, pairs and
    // queries on every run.
    std::mt19937 kRandom(68 + dwSide);
    const SGraph g = MakeGrid(dwSide, kRandom);
    CKyr_AISystem kSystem;
    navtest::MakeGraph(kSystem, g.kPositions, g.kLists);
    const auto kPairs = Pairs(g, kRandom, 1000);

    // Each side runs five times, the sides in turn, and its best time
    // counts: the machine is shared, and a side should not gain from
    // running while the others are quiet.
    CTextbook kTextbook(g);
    unsigned long long qwTextbook = 0;
    std::vector<double> kCosts(kPairs.size());
    std::vector<KyrPathHandle> kPaths(kPairs.size());
    std::vector<char> kFound(kPairs.size());
    std::vector<KyrPathHandle> kHandles(100);
    unsigned long long qwOurs = 0, qwAsync = 0;
    double dTextbook = 1e30, dOurs = 1e30, dAsync = 1e30;
    for (int iRun = 0; iRun < Runs; ++iRun)
    {
        unsigned long long qwCount = 0;
        double t0 = Now();
        for (size_t i = 0; i < kPairs.size(); ++i)
            kCosts[i] = kTextbook.Find(kPairs[i].first, kPairs[i].second, qwCount);
        dTextbook = std::min(dTextbook, Now() - t0);
        qwTextbook = qwCount;

        // Timed as one loop like the textbook's; the paths are checked after.
        unsigned long long qwBefore = kSystem.GetNumExpansions();
        t0 = Now();
        for (size_t i = 0; i < kPairs.size(); ++i)
            kFound[i] = kSystem.FindPath(kPaths[i], kPairs[i].first, kPairs[i].second, 0) == Res_Ok;
        dOurs = std::min(dOurs, Now() - t0);
        // The system's counter keeps growing over all searches, so the count for one run is the
        // difference across it.
        qwOurs = kSystem.GetNumExpansions() - qwBefore;

        // The same searches queued 100 at a time and driven by MoveTime.
        qwBefore = kSystem.GetNumExpansions();
        t0 = Now();
        for (size_t i = 0; i < kPairs.size(); i += kHandles.size())
        {
            // Ten batches of 100 make up the 1,000 pairs. The handles are used again by the next
            // batch, so MoveTime is called until it returns Res_Ok before more searches are
            // queued.
            for (size_t j = 0; j < kHandles.size() && i + j < kPairs.size(); ++j)
                kSystem.FindPath(kHandles[j], kPairs[i + j].first, kPairs[i + j].second, CKyr_AISystem::Search_Async);
            while (kSystem.MoveTime(0.016f) != Res_Ok)
            {
            }
        }
        dAsync = std::min(dAsync, Now() - t0);
        qwAsync = kSystem.GetNumExpansions() - qwBefore;
    }
    int iEqual = 0, iFound = 0;
    for (size_t i = 0; i < kPairs.size(); ++i)
    {
        const bool bFound = kFound[i] != 0;
        iFound += bFound;
        const double dCost = PathCost(g, kPaths[i]);
        // A pair with the same node at both ends counts as equal whatever FindPath returned. Other
        // pairs need the same cost, or no path on either side. Comparing doubles with == works
        // here because positions are multiples of 0.25, so each step cost is a multiple of 1/16
        // and the sums are exact in either order.
        iEqual += kPairs[i].first == kPairs[i].second ? (bFound || kCosts[i] == 0.0)
                                                      : (dCost == kCosts[i] || (!bFound && kCosts[i] < 0.0));
    }
    std::printf("%lu nodes, 1,000 pairs: textbook %.3f s (%llu expansions), ours %.3f s (%llu expansions); "
                "equal path costs %d of 1000 (found %d)\n",
                static_cast<unsigned long>(g.kPositions.size()), dTextbook, qwTextbook, dOurs, qwOurs, iEqual, iFound);
    std::printf("FindPath, %s grid, textbook / ours: %.2f (target 0.5)\n", lpGrid, dTextbook / dOurs);
    // Rates per expansion, not plain times, so the two roads can be compared even if they expand
    // different numbers of nodes.
    const double dSyncRate = static_cast<double>(qwOurs) / dOurs;
    const double dAsyncRate = static_cast<double>(qwAsync) / dAsync;
    std::printf("asynchronous road, %s grid: %.0f expansions/s beside %.0f synchronous; async / sync: %.2f "
                "(target 0.8)\n",
                lpGrid, dAsyncRate, dSyncRate, dAsyncRate / dSyncRate);

    // What the asynchronous road pays per expansion beyond the search: one
    // reading of the step timer's counter.
    CSys_Timer kTimer;
    long long qwSum = 0;
    const double t0 = Now();
    // The sum gives the readings a use, and its lowest bit is printed below, so the compiler
    // cannot drop the loop.
    for (int i = 0; i < 20000; ++i)
        qwSum += kTimer.GetRawTime();
    std::printf("step-timer reading: %.3f us (one per queued expansion; check %d)\n", (Now() - t0) / 20000.0 * 1e6,
                static_cast<int>(qwSum & 1));

    // Nearest nodes beside a plain loop over the same positions.
    std::vector<CMath_Vector3> kQueries;
    for (int i = 0; i < 400; ++i)
        kQueries.push_back(CMath_Vector3(3.0f * (kRandom() % dwSide), 1.0f, 3.0f * (kRandom() % dwSide)));
    unsigned long dwCheck = 0, dwPlainCheck = 0;
    double dNearest = 1e30, dPlain = 1e30;
    for (int iRun = 0; iRun < Runs; ++iRun)
    {
        dwCheck = dwPlainCheck = 0;
        double t0 = Now();
        for (size_t i = 0; i + 1 < kQueries.size(); ++i)
        {
            unsigned long s = 0, e = 0;
            kSystem.GetStartAndDestinationNearestIndices(kQueries[i], kQueries[i + 1], s, e);
            // Adds up the chosen node numbers. Only this total is compared with the plain loop's,
            // so "same" means equal sums and not a check of each answer.
            dwCheck += s + e;
        }
        dNearest = std::min(dNearest, Now() - t0);
        t0 = Now();
        for (size_t i = 0; i + 1 < kQueries.size(); ++i)
        {
            unsigned long s = 0, e = 0;
            float fS = Squared(g.kPositions[0], kQueries[i]), fE = Squared(g.kPositions[0], kQueries[i + 1]);
            // Node 0 is the starting best, so the loop begins at 1. The strict comparison below
            // keeps the lowest index when two nodes are equally near.
            for (unsigned long n = 1; n < g.kPositions.size(); ++n)
            {
                float a = Squared(g.kPositions[n], kQueries[i]), b = Squared(g.kPositions[n], kQueries[i + 1]);
                if (a < fS)
                    fS = a, s = n;
                if (b < fE)
                    fE = b, e = n;
            }
            dwPlainCheck += s + e;
        }
        dPlain = std::min(dPlain, Now() - t0);
    }
    std::printf("nearest nodes, %s grid (%s answers), plain / ours: %.2f (target 0.8)\n", lpGrid,
                dwCheck == dwPlainCheck ? "same" : "different", dPlain / dNearest);
}
} // namespace

int main()
{
    // 112 * 112 = 12,544 cells with four fifths free leaves about 10,035 nodes; 354 * 354 =
    // 125,316 cells leaves about 100,250.
    Searches(112, "10,000-node"); // 112 x 112 cells, a fifth blocked
    Searches(354, "100,000-node");
    return 0;
}
