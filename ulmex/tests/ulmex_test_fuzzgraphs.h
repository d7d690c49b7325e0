// The loop shared by the entity-graph fuzz tests.
#pragma once

#include "ulmex_test_graphs.h"

#include "core_test_fuzz_blocktext.h"

namespace entity_test
{
// Builds each of dwInputs mutated graphs into a tree, hands it to fVisit
// (tree, input number), destroys it, runs fAfter (input number) for the
// checks and steps that follow a destroy, and checks that every pool holds
// all it ever made (its grow step is 100). Stops at the first failure or
// passed bound; answers the number of trees built.
template <class FVisit, class FAfter>
int FuzzEntityGraphs(CEngine_EntityManager& kManager, fuzztest::CMutator& kMutator, size_t dwInputs, FVisit fVisit,
                     FAfter fAfter)
{
    fuzztest::CBounds kBounds;
    int iBuilt = 0;
    for (size_t i = 0; i < dwInputs; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        {
            CEngine_EntityManager::Graph kGraph;
            LoadGraphFromBytes(kInput, kGraph);
            TNode<CEngine_EntityManager::CEM_Entity>* lpTree = kManager.CreateEntityFromMemory(&kGraph);
            if (lpTree)
            {
                ++iBuilt;
                fVisit(lpTree, i);
                kManager.DestroyEntity(lpTree);
            }
            if (!::testing::Test::HasFatalFailure())
                fAfter(i);
            for (unsigned long dwFree : FreeCounts(kManager.GetIndustry()))
                EXPECT_EQ(dwFree % 100, 0u) << "input " << i;
        }
        if (!kBounds.End(i) || ::testing::Test::HasFailure())
            break;
    }
    return iBuilt;
}
} // namespace entity_test
