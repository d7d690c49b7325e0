// The terrain's layer and mask files without a device: masks round-trip
// through Save and the chunks reader, columns are written as "full",
// "empty" or hex, bad indices and long blocks are refused without harm, the
// layer graphs give their vegetation, and a missing file says which.
#include "ulmex_kyr_terrain.h"

#include "core_test_blocktext.h"
#include "ulmex_kyr_test_layers.h"

#include <gtest/gtest.h>

using namespace layertest;

namespace
{
void FillPattern(CKyr_Terrain::CLayerCache* m, int iSalt)
{
    for (int i = 0; i < 64 * 64; ++i)
        m->aMask[i] = static_cast<unsigned char>((i * 7 + iSalt) & 0xFF);
}

std::wstring SavedText(CKyr_Terrain& t)
{
    const fuzztest::Bytes b = fuzztest::Written(t);
    return std::wstring(reinterpret_cast<const wchar_t*>(b.data() + 2), (b.size() - 2) / 2);
}
} // namespace

TEST(TerrainLayers, SaveLoadSaveGivesEqualBytesWithEveryMaskShown)
{
    SMap m;
    CKyr_Terrain a;
    a.SetWorldInitData(&m.kData);
    LoadChunks(a, ChunksText({}));
    FillPattern(a.AddLayerToSector(0, 0, 3), 1);
    FillPattern(a.AddLayerToSector(2, 1, 95), 9);
    std::memset(a.AddLayerToSector(1, 0, 0)->aMask, 255, 64 * 64);
    const fuzztest::Bytes kFirst = fuzztest::Written(a);
    CKyr_Terrain b;
    b.SetWorldInitData(&m.kData);
    CFile_Parser p;
    p.AddMemory(kFirst.data(), static_cast<unsigned long>(kFirst.size()));
    b.LoadChunks(&p, nullptr);
    EXPECT_EQ(fuzztest::Written(b), kFirst);
    for (auto s : {std::make_pair(0u, 3u), std::make_pair(2u, 95u)})
    {
        const CKyr_Terrain::CLayerCache* c = b.GetTextureCache(s.first, s.first ? 1 : 0)->lpLayers[s.second];
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->dwFlags, 1u);
        EXPECT_EQ(std::memcmp(c->aMask, a.GetTextureCache(s.first, s.first ? 1 : 0)->lpLayers[s.second]->aMask, 4096),
                  0);
    }
    // Rows outer, columns inner; a maskless sector has an empty block.
    const std::wstring t = SavedText(a);
    EXPECT_LT(t.find(L"addsector: 2 0"), t.find(L"addsector: 0 1"));
    EXPECT_NE(t.find(L"addsector: 2 0\r\n\t\t\t{\r\n\t\t\t}"), std::wstring::npos) << t.substr(0, 200);
}

TEST(TerrainLayers, ColumnsAreFullEmptyOrLowerCaseHexAlongZ)
{
    SMap m;
    CKyr_Terrain t;
    t.SetWorldInitData(&m.kData);
    LoadChunks(t, ChunksText({}));
    CKyr_Terrain::CLayerCache* c = t.AddLayerToSector(0, 0, 1);
    std::memset(c->aMask, 255, 64);        // column 0
    c->aMask[64 * 2 + 0] = 0xAB;           // column 2, z 0
    c->aMask[64 * 2 + 63] = 0x01;          // column 2, z 63
    std::memset(c->aMask + 64 * 3, 7, 64); // column 3
    const std::wstring s = SavedText(t);
    struct
    {
        int iColumn;
        std::wstring kText;
    } kCases[] = {{0, L"full"}, {1, L"empty"}, {2, L"ab" + std::wstring(124, L'0') + L"01"}, {3, [] {
                                                                                                  std::wstring k;
                                                                                                  for (int i = 0;
                                                                                                       i < 64; ++i)
                                                                                                      k += L"07";
                                                                                                  return k;
                                                                                              }()}};
    size_t at = s.find(L"addlayer: 1");
    ASSERT_NE(at, std::wstring::npos);
    for (int x = 0; x < 4; ++x)
    {
        at = s.find(L"adddata: ", at) + 9;
        EXPECT_EQ(s.substr(at, s.find(L"\r\n", at) - at), kCases[x].kText) << "column " << kCases[x].iColumn;
    }
}

TEST(TerrainLayers, ChunkReaderRefusesWhatWouldWritePastItsTables)
{
    SMap m;
    CKyr_Terrain t;
    t.SetWorldInitData(&m.kData);
    blocktext::LogCapture kLog;
    std::wstring k = L"{\r\naddterraincache:\r\n{\r\n";
    // A sector outside the grid, a layer of 96, then a mask of 66 lines
    // whose second one is short and whose first is not hex.
    k += L"addsector: 7 0\r\n{\r\naddlayer: 2\r\n{\r\nadddata: full\r\n}\r\n}\r\n";
    k += L"addsector: 0 0\r\n{\r\naddlayer: 96\r\n{\r\nadddata: full\r\n}\r\naddlayer: 4\r\n{\r\n";
    k += L"adddata: zz" + std::wstring(126, L'f') + L"\r\nadddata: 10ff\r\n";
    for (int i = 2; i < 66; ++i)
        k += L"adddata: full\r\n";
    k += L"}\r\n}\r\n}\r\n}\r\n";
    LoadChunks(t, k);
    EXPECT_TRUE(kLog.Has(L"layer 96 of sector 0 0 skipped"));
    EXPECT_TRUE(kLog.Has(L"\"adddata:\" lines past 64"));
    for (unsigned long l = 0; l < 96; ++l)
        EXPECT_EQ(t.GetTextureCache(0, 0)->lpLayers[l] != nullptr, l == 4) << "layer " << l;
    const CKyr_Terrain::CLayerCache* c = t.GetTextureCache(0, 0)->lpLayers[4];
    EXPECT_EQ(c->Get(0, 0), 0) << "a pair that is not hex reads 0";
    EXPECT_EQ(c->Get(0, 1), 0xFF);
    EXPECT_EQ(c->Get(1, 0), 0x10);
    EXPECT_EQ(c->Get(1, 1), 0xFF);
    EXPECT_EQ(c->Get(1, 2), 0) << "missing pairs read 0";
    EXPECT_EQ(c->Get(63, 63), 0xFF);
    EXPECT_EQ(t.AddLayerToSector(0, 0, 96), nullptr);
    EXPECT_EQ(t.AddLayerToSector(3, 0, 1), nullptr);
    EXPECT_EQ(t.DeleteLayerFromSector(0, 0, 96), Res_Error);
    EXPECT_EQ(t.DeleteLayerFromSector(0, 0, 5), Res_Error);
    EXPECT_EQ(t.DeleteLayerFromSector(0, 0, 4), Res_Ok);
    EXPECT_EQ(t.GetTextureCache(0, 0)->lpLayers[4], nullptr);
}

TEST(TerrainLayers, LayerGraphsGiveMaterialsAndGrassInChainOrder)
{
    SMap m;
    CKyr_Terrain t;
    t.SetWorldInitData(&m.kData);
    t.SetLanguage(nullptr);
    std::vector<SNode> kLoop = LayerNodes(L"materials\\a.material", {{5, 30, 0.5f, 2.0f}, {6, -1, -1.0f, 0.0f}});
    kLoop[4].kLinks[0] = {2, 0}; // the last "Grass" leads back to the first
    LoadLayers(t, LayerFile({LayerNodes(L"materials\\a.material", {{5, 30, 0.5f, 2.0f}, {6, -1, -1.0f, 0.0f}}),
                             {{L"NoLayer", {}, {}}},
                             kLoop,
                             LayerNodes(L"materials\\b.material", {{1, 250, 3.0f, 1.0f}})}));
    ASSERT_EQ(t.GetNumMaterials(), 4u);
    const CKyr_Terrain::SMaterialData* a = t.GetMaterialData(0);
    EXPECT_STREQ(a->strPath.Get(), L"materials\\a.material");
    ASSERT_EQ(a->kVegetation.GetNumItems(), 2u);
    EXPECT_EQ(a->kVegetation[0]->iSprite, 5);
    EXPECT_EQ(a->kVegetation[0]->iDensity, 30);
    EXPECT_FLOAT_EQ(a->kVegetation[0]->fMinimumSize, 0.5f);
    EXPECT_FLOAT_EQ(a->kVegetation[0]->fUpperSize, 1.5f) << "max minus min";
    EXPECT_EQ(a->kVegetation[1]->iSprite, 6);
    EXPECT_EQ(a->kVegetation[1]->iDensity, 0) << "no \"density\": no grass";
    EXPECT_FLOAT_EQ(a->kVegetation[1]->fMinimumSize, 1.0f);
    EXPECT_FLOAT_EQ(a->kVegetation[1]->fUpperSize, 1.01f);
    EXPECT_TRUE(t.GetMaterialData(1)->strPath.IsClear()) << "no \"Layer\" node";
    EXPECT_EQ(t.GetMaterialData(2)->kVegetation.GetNumItems(), 2u) << "a loop stops at the node read before";
    const CKyr_Terrain::SVegetationData* b = t.GetMaterialData(3)->kVegetation[0];
    EXPECT_EQ(b->iDensity, 100) << "outside 0 ... 100";
    EXPECT_FLOAT_EQ(b->fMinimumSize, 3.0f);
    EXPECT_FLOAT_EQ(b->fUpperSize, 3.01f);
    CKyr_Terrain::LayerGraph kEmpty;
    EXPECT_EQ(t.CreateLayerFromGraph(&kEmpty, 0), Res_Error);
}

TEST(TerrainLayers, FolderFillsTo96AndNamesTheMissingFile)
{
    SMap m;
    CKyr_Terrain t;
    t.SetWorldInitData(&m.kData);
    unsigned long dwLayer = 77;
    t.GetDominantLayerIndex(CMath_Vector3(1, 0, 1), dwLayer);
    EXPECT_EQ(dwLayer, 77u) << "before any load the value stays";
    CTempFolder f;
    {
        blocktext::LogCapture kLog;
        EXPECT_EQ(t.LoadFromFolder(f.Path().c_str(), nullptr), Res_Error);
        EXPECT_TRUE(kLog.Has((L"failed to load terrain data: '" + f.Path() + L"\\level.terrain_data'").c_str()));
    }
    f.WriteText(L"level.terrain_data",
                LayerFile({LayerNodes(L"m0.material"), LayerNodes(L"m1.material"), LayerNodes(L"m2.material")}));
    {
        blocktext::LogCapture kLog;
        EXPECT_EQ(t.LoadFromFolder(f.Path().c_str(), nullptr), Res_Error);
        EXPECT_TRUE(kLog.Has((L"failed to load terrain cache: '" + f.Path() + L"\\level.terrain_chunks'").c_str()));
    }
    f.WriteText(L"level.terrain_chunks", ChunksText({{1, 1, 2, 200}}));
    EXPECT_EQ(t.LoadFromFolder(f.Path().c_str(), nullptr), Res_Ok);
    ASSERT_EQ(t.GetNumMaterials(), 96u);
    EXPECT_STREQ(t.GetMaterialData(2)->strPath.Get(), L"m2.material");
    for (unsigned long i = 3; i < 96; ++i)
        ASSERT_STREQ(t.GetMaterialData(i)->strPath.Get(), L"materials\\kyr\\editor\\empty_cell.material") << i;
    EXPECT_EQ(t.GetTextureCache(1, 1)->lpLayers[2]->Get(5, 5), 200);
    // Without a device no material is loaded: no layer dominates.
    dwLayer = 77;
    t.GetDominantLayerIndex(CMath_Vector3(50, 0, 50), dwLayer);
    EXPECT_EQ(dwLayer, 0u);
}

// The generated chunks files are what our Save writes of them.
TEST(TerrainLayers, SampleChunksEqualOurSaveOfThem)
{
    for (const wchar_t* lpLevel : {terraintest::SmallLevel, terraintest::PlayLevel})
    {
        CKyr_WorldInitData kData;
        ASSERT_EQ(kData.LoadFromFile(terraintest::LevelFile(lpLevel, L"mapinfo.txt").c_str(), nullptr), Res_Ok)
            << "run the build (target sample_level)";
        CKyr_Terrain t;
        t.SetWorldInitData(&kData);
        const fuzztest::Bytes kFile = CTestFiles::Read(terraintest::LevelFile(lpLevel, L"level.terrain_chunks"));
        ASSERT_FALSE(kFile.empty());
        CFile_Parser p;
        p.AddMemory(kFile.data(), static_cast<unsigned long>(kFile.size()));
        t.LoadChunks(&p, nullptr);
        EXPECT_TRUE(fuzztest::Written(t) == kFile);
        // Grass is the base of every sector; rock and sand lie somewhere.
        int iRock = 0, iSand = 0;
        for (unsigned long r = 0; r < kData.GetNumSectorsPerMapHeight(); ++r)
            for (unsigned long c = 0; c < kData.GetNumSectorsPerMapWidth(); ++c)
            {
                ASSERT_NE(t.GetTextureCache(c, r)->lpLayers[0], nullptr);
                iRock += t.GetTextureCache(c, r)->lpLayers[2] != nullptr;
                iSand += t.GetTextureCache(c, r)->lpLayers[3] != nullptr;
            }
        EXPECT_GT(iRock, 0);
        EXPECT_GT(iSand, 0);
        CKyr_Terrain l;
        l.SetWorldInitData(&kData);
        ASSERT_EQ(l.LoadFromFile(terraintest::LevelFile(lpLevel, L"level.terrain_data").c_str(), nullptr), Res_Ok);
        ASSERT_EQ(l.GetNumMaterials(), 4u);
        EXPECT_STREQ(l.GetMaterialData(2)->strPath.Get(), L"materials\\kyr\\terrain\\rock.material");
        ASSERT_EQ(l.GetMaterialData(0)->kVegetation.GetNumItems(), 2u);
        EXPECT_EQ(l.GetMaterialData(0)->kVegetation[1]->iSprite, 5);
        EXPECT_FLOAT_EQ(l.GetMaterialData(0)->kVegetation[0]->fUpperSize, 0.8f);
    }
}
