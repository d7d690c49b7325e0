// Mutated terrain files: every level.terrain_chunks and level.terrain_data
// loads into a terrain over the small sample map without reading or
// writing outside its tables (layer indices, sector numbers, lines past 64,
// hex texts of any length), and every graph, looping "Grass" chains and
// links to missing nodes included, gives a bounded vegetation list. Fixed
// seeds, bounded time and memory per input.
#include "ulmex_kyr_terrain.h"

#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"
#include "ulmex_kyr_test_layers.h"

#include <gtest/gtest.h>

using namespace layertest;

namespace
{
// Reads a file of the generated small level. The tests check for an empty result, which is what
// tells them that the sample has not been built.
fuzztest::Bytes SampleFile(const wchar_t* lpName)
{
    return CTestFiles::Read(terraintest::LevelFile(terraintest::SmallLevel, lpName).c_str());
}

// Runs fnCheck on dwCount inputs mutated from the seeds. The same dwSeed, seeds and words are
// meant to repeat the same inputs, so the index in a failure message is enough to find one again.
// kSeeds is taken by value because the function extends it.
template <class F> void Fuzz(unsigned int dwSeed, std::vector<fuzztest::Bytes> kSeeds,
                             const std::vector<std::wstring>& kWords, size_t dwCount, F fnCheck)
{
    // The count is fixed before the loop, which appends an 8-bit copy of each seed to the same
    // vector; testing against size() would never end.
    const size_t n = kSeeds.size();
    for (size_t i = 0; i < n; ++i)
        kSeeds.push_back(fuzztest::EightBit(kSeeds[i]));
    fuzztest::CMutator kMutator(dwSeed, kSeeds, fuzztest::BlockFragments(kWords));
    fuzztest::CBounds kBounds;
    blocktext::LogCapture kLog;
    for (size_t i = 0; i < dwCount; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        // An ASSERT inside fnCheck leaves only the lambda, so the following inputs still run. Only
        // an input that breaks the time or memory bounds stops the loop.
        fnCheck(kInput, i);
        if (!kBounds.End(i))
            break;
    }
}
} // namespace

TEST(TerrainLayersFuzz, MutatedChunkFiles)
{
    SMap m;
    CKyr_Terrain kOwn;
    kOwn.SetWorldInitData(&m.kData);
    LoadChunks(kOwn, ChunksText({{0, 0, 3, 17}, {2, 1, 95, 255}}));
    const fuzztest::Bytes kSample = SampleFile(L"level.terrain_chunks");
    ASSERT_FALSE(kSample.empty()) << "run the build (target sample_level)";
    // The words sit on the edges of the tables: layer 95 is the last valid one and 96 the first
    // invalid, 4294967295 is the largest 32-bit column, and 130 hex digits are one pair more than
    // the 64 a mask column holds.
    std::vector<std::wstring> kWords = {
        L"addsector: ",     L"addsector: 2 1", L"addsector: 4294967295 0",
        L"addlayer: ",      L"addlayer: 96",   L"addlayer: 95",
        L"adddata: ",       L"adddata: full",  L"adddata: empty",
        L"adddata: 0",      L"adddata: zz",    std::wstring(L"adddata: ") + std::wstring(130, L'f'),
        L"addterraincache:"};
    Fuzz(6201, {fuzztest::Written(kOwn), fuzztest::Bytes(kSample.begin(), kSample.begin() + 40000)}, kWords, 400,
         [&](const fuzztest::Bytes& kInput, size_t i) {
             CKyr_Terrain t;
             t.SetWorldInitData(&m.kData);
             CFile_Parser p;
             p.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
             // Damaged text is no error for the reader: it drops what it cannot place and still
             // returns Res_Ok.
             ASSERT_EQ(t.LoadChunks(&p, nullptr), Res_Ok) << "input " << i;
             unsigned long dwMasks = 0;
             // Reads all 2 * 3 * 96 = 576 layer slots of the 3 x 2 sectors, each of which must be
             // null or a mask.
             for (unsigned long r = 0; r < 2; ++r)
                 for (unsigned long c = 0; c < 3; ++c)
                     for (unsigned long k = 0; k < 96; ++k)
                         dwMasks += t.GetTextureCache(c, r)->lpLayers[k] != nullptr;
             ASSERT_LE(dwMasks, 6u * 96u) << "input " << i;
             // Saving goes through the masks that were kept, so their contents are read as well as
             // their pointers.
             fuzztest::Written(t);
         });
}

TEST(TerrainLayersFuzz, MutatedLayerFiles)
{
    SMap m;
    std::vector<SNode> kLoop = LayerNodes(L"a.material", {{1, 50, 0.5f, 2.0f}, {2, 100, -1.0f, 0.0f}});
    kLoop[4].kLinks[0] = {4, 0}; // a self-link
    // 100 layers are more than the 96 a sector has slots for.
    std::vector<std::vector<SNode>> kMany(100, LayerNodes(L"b.material", {{3, 10, 1, 2}}));
    const fuzztest::Bytes kSample = SampleFile(L"level.terrain_data");
    ASSERT_FALSE(kSample.empty());
    // Links to nodes 99 and -1 lead nowhere, and "setdata: -7" puts a negative number where an
    // index, density or size is expected.
    std::vector<std::wstring> kWords = {L"addlayer:",     L"addnode:",       L"addlink: 0 0",     L"addlink: 2 0",
                                        L"addlink: 99 0", L"addlink: -1 0",  L"name: Grass",      L"name: Layer",
                                        L"name: Range",   L"name: Material", L"setname: density", L"setname: index",
                                        L"setname: min",  L"settype: float", L"settype: int",     L"setdata: -7",
                                        L"addnodedata:",  L"addarg:",        L"arguments: 5"};
    Fuzz(6202, {kSample, fuzztest::Wide(LayerFile({kLoop})), fuzztest::Wide(LayerFile(kMany))}, kWords, 400,
         [&](const fuzztest::Bytes& kInput, size_t i) {
             CKyr_Terrain t;
             t.SetWorldInitData(&m.kData);
             // No device is needed, as the checks look only at the parsed data.
             t.SetGraphicsSystem(nullptr);
             CFile_Parser p;
             p.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
             ASSERT_EQ(t.Load(&p, nullptr), Res_Ok) << "input " << i;
             for (unsigned long k = 0; k < t.GetNumMaterials(); ++k)
                 for (unsigned long v = 0; v < t.GetMaterialData(k)->kVegetation.GetNumItems(); ++v)
                 {
                     const CKyr_Terrain::SVegetationData* d = t.GetMaterialData(k)->kVegetation[v];
                     // These ranges hold for whatever the file says: density 0 to 100, and a
                     // smallest size between 0.01 and 50.
                     ASSERT_TRUE(d->iDensity >= 0 && d->iDensity <= 100) << "input " << i;
                     ASSERT_TRUE(d->fMinimumSize >= 0.01f && d->fMinimumSize <= 50.0f) << "input " << i;
                 }
         });
}
