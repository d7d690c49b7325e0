// Mutated level.ai files: every input loads into a graph whose neighbour
// lists name only its nodes (an index past them is dropped with a log line),
// and searches of every kind, nearest queries and a save afterwards stay
// inside the arrays and end. Bounded time and memory per input, a fixed seed;
// the seeds are the sample level's file, a fixture and our own Save.
#include "ulmex_kyr_aisystem.h"

#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"
#include "ulmex_kyr_test_navigation.h"
#include "ulmex_kyr_test_terrain.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Every search the AI offers, between random nodes.
void SearchEverywhere(CKyr_AISystem& kSystem, std::mt19937& kRandom, size_t dwInput)
{
    const unsigned long n = kSystem.GetNumVertices();
    ASSERT_EQ(kSystem.GetNumEdges() >= n, true) << "input " << dwInput;
    unsigned long s = 0xFFFFFFFF, e = 0xFFFFFFFF;
    const CMath_Vector3 kFar(1.0e30f, -1.0e30f, 3.0f);
    const Result kNear = kSystem.GetStartAndDestinationNearestIndices(kSystem.GetVertexPosition(n / 2), kFar, s, e);
    if (n)
    {
        ASSERT_EQ(kNear, Res_Ok);
        ASSERT_LT(s, n) << "input " << dwInput;
        ASSERT_LT(e, n) << "input " << dwInput;
    }
    KyrPathHandle kPaths[3];
    for (int i = 0; i < 3 && n; ++i)
    {
        const unsigned long a = kRandom() % n, b = kRandom() % n;
        kSystem.FindPath(kPaths[i], a, b, i == 0 ? 0ul : static_cast<unsigned long>(CKyr_AISystem::Search_Async));
        for (unsigned long k = 0; k < kPaths[i].GetNumNodes(); ++k)
            ASSERT_LT(kPaths[i].kNodes.GetData()[k], n) << "input " << dwInput;
    }
    for (int i = 0; i < 200 && kSystem.MoveTime(0.016f) != Res_Ok; ++i)
    {
    }
    for (const KyrPathHandle& kPath : kPaths)
        for (unsigned long k = 0; k < kPath.GetNumNodes(); ++k)
            ASSERT_LT(kPath.kNodes.GetData()[k], n) << "input " << dwInput;
}
} // namespace

TEST(NavigationFuzz, MutatedLevelAiFiles)
{
    CKyr_AISystem kOwn;
    navtest::MakeGraph(kOwn, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 0}}, {{1, 3}, {0, 2}, {1}, {0}});
    kOwn.GetEmitters().Add()->kOnDamage.Add();
    std::vector<fuzztest::Bytes> kSeeds = {
        CTestFiles::Read(terraintest::LevelFile(terraintest::SmallLevel, L"level.ai").c_str()),
        fuzztest::Written(kOwn)};
    ASSERT_GT(kSeeds[0].size(), 1000u) << "run the build (target sample_level)";
    // The sample is large: a slice of it keeps inputs quick.
    kSeeds.push_back(fuzztest::Bytes(kSeeds[0].begin(), kSeeds[0].begin() + 20000));
    kSeeds.push_back(fuzztest::Bytes(kSeeds[0].end() - 20000, kSeeds[0].end()));
    kSeeds.push_back(fuzztest::EightBit(kSeeds[1]));
    fuzztest::CMutator kMutator(
        6802, kSeeds,
        fuzztest::BlockFragments({L"addnode:", L"addedge:", L"addedge: 4294967295", L"addedge: -7", L"addedge: 3",
                                  L"addposition: nan 0 inf", L"addposition: 1e38 -1e38 0", L"addflags: -1",
                                  L"addcreatureemitter:", L"addpath:", L"addondamage:", L"addvs: 1 2", L"flag: ",
                                  L"setname: ", L"action: ", L"{", L"}"}));
    fuzztest::CBounds kBounds;
    std::mt19937 kRandom(3);
    blocktext::LogCapture kLog;
    CKyr_AISystem kSystem;
    for (size_t i = 0; i < 600; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        {
            CFile_Parser kParser;
            kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
            ASSERT_EQ(kSystem.Load(&kParser, nullptr), Res_Ok);
            SearchEverywhere(kSystem, kRandom, i);
            fuzztest::Written(kSystem);
        }
        if (!kBounds.End(i))
            break;
    }
}
