// The terrain's layer and mask files without a device: masks round-trip
// through Save and the chunks reader, columns are written as "full",
// "empty" or hex, bad indices and long blocks are refused without harm, the
// layer graphs give their vegetation, and a missing file says which.
#include "ulmex_kyr_terrain.h"

#include "core_system_language.h"
#include "core_system_timer.h"
#include "core_test_blocktext.h"
#include "ulmex_kyr_test_layers.h"

#include <gtest/gtest.h>

#include <vector>

using namespace layertest;

namespace
{
// Fills all 4096 cells. As 7 is odd, any 256 cells in a row hold each byte value once, and
// neighbouring columns differ because 64 * 7 = 448 leaves 192 modulo 256. A shifted or swapped
// column therefore changes the comparison. iSalt keeps two masks apart.
void FillPattern(CKyr_Terrain::CLayerCache* m, int iSalt)
{
    for (int i = 0; i < 64 * 64; ++i)
        m->aMask[i] = static_cast<unsigned char>((i * 7 + iSalt) & 0xFF);
}

// Drops the two-byte mark at the start and takes the rest as 16-bit characters, which relies on
// wchar_t having two bytes, as on Windows.
std::wstring SavedText(CKyr_Terrain& t)
{
    const fuzztest::Bytes b = fuzztest::Written(t);
    return std::wstring(reinterpret_cast<const wchar_t*>(b.data() + 2), (b.size() - 2) / 2);
}

// A clock that moves on by a set step every time it is read.
unsigned long g_dwClock = 0, g_dwClockStep = 0;
// Returns the time before the step, so the first read gives the start value itself.
unsigned long SteppingClock()
{
    const unsigned long t = g_dwClock;
    g_dwClock += g_dwClockStep;
    return t;
}

// What a load's callback reported: the current step's status text, the
// progress fraction and the step counter at each report.
struct SReport
{
    std::wstring kText;
    float fProgress;
    int iStep;
};
// Global because the callback is a plain function pointer and can carry no state. Each load has to
// clear it first.
std::vector<SReport> g_kReports;
// Copies the text at the moment of the report, since the step may be gone afterwards. With no step
// open the text is empty.
void RecordReport(CFile_IOCallback* c)
{
    g_kReports.push_back({c->kSteps.GetLast() ? c->kSteps.GetLast()->szStatus : L"", c->fProgress, c->iValue1});
}

// The reports of a load of three layers and two masked sectors of a 3 x 2
// map, with the clock moving by dwStep a read.
std::vector<SReport> LoadReports(unsigned long dwStep)
{
    SMap m;
    CKyr_Terrain t;
    t.SetWorldInitData(&m.kData);
    CSys_Language kLanguage;
    // The expected status lines are the English texts of this file, so nothing below can match if
    // it fails to load.
    EXPECT_EQ(kLanguage.LoadFromFile(L"languages\\kyr\\english\\language_reference.txt", 0), Res_Ok);
    t.SetLanguage(&kLanguage);
    CTempFolder f;
    f.WriteText(L"level.terrain_data",
                LayerFile({LayerNodes(L"m0.material"), LayerNodes(L"m1.material"), LayerNodes(L"m2.material")}));
    // The entries are column, row, layer and mask value. Their order is deliberately not the
    // grid's: on a map three sectors wide they are the numbers 1 * 3 + 1 = 4, then 2, then 3, and
    // the reports have to follow the file.
    f.WriteText(L"level.terrain_chunks", ChunksText({{1, 1, 2, 200}, {2, 0, 0, 10}, {0, 1, 1, 50}}));
    g_kReports.clear();
    // The clock is in milliseconds, so a dwStep of 300 is 0.3 s per read.
    g_dwClock = 1000;
    g_dwClockStep = dwStep;
    SetTimerClock(&SteppingClock);
    CFile_IOCallback c;
    c.lpReportFunction = &RecordReport;
    EXPECT_EQ(t.LoadFromFolder(f.Path().c_str(), &c), Res_Ok);
    // Takes the test clock out again; it is global and would otherwise stay in force for the tests
    // that follow.
    SetTimerClock(nullptr);
    EXPECT_EQ(c.kSteps.GetNumItems(), 0u) << "every step begun is ended";
    return g_kReports;
}

std::vector<std::wstring> TextsStartingWith(const std::vector<SReport>& kReports, const std::wstring& kStart)
{
    std::vector<std::wstring> k;
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    for (const SReport& r : kReports)
        if (r.kText.rfind(kStart, 0) == 0)
            k.push_back(r.kText);
    return k;
}
} // namespace

TEST(TerrainLayers, SaveLoadSaveGivesEqualBytesWithEveryMaskShown)
{
    SMap m;
    CKyr_Terrain a;
    a.SetWorldInitData(&m.kData);
    // Starts from a text without masks, so the three added below are the only ones.
    LoadChunks(a, ChunksText({}));
    FillPattern(a.AddLayerToSector(0, 0, 3), 1);
    FillPattern(a.AddLayerToSector(2, 1, 95), 9);
    // A mask of 255 throughout goes through the "full" form, while the two patterned ones go
    // through hex.
    std::memset(a.AddLayerToSector(1, 0, 0)->aMask, 255, 64 * 64);
    const fuzztest::Bytes kFirst = fuzztest::Written(a);
    CKyr_Terrain b;
    b.SetWorldInitData(&m.kData);
    CFile_Parser p;
    p.AddMemory(kFirst.data(), static_cast<unsigned long>(kFirst.size()));
    b.LoadChunks(&p, nullptr);
    // Equal bytes on the second save show that reading lost nothing and that the written order
    // does not depend on the order in which the layers were added.
    EXPECT_EQ(fuzztest::Written(b), kFirst);
    // The pairs are sector column and layer. The row follows from the column: column 0 means
    // sector (0, 0), column 2 means sector (2, 1).
    for (auto s : {std::make_pair(0u, 3u), std::make_pair(2u, 95u)})
    {
        const CKyr_Terrain::CLayerCache* c = b.GetTextureCache(s.first, s.first ? 1 : 0)->lpLayers[s.second];
        ASSERT_NE(c, nullptr);
        // A mask that came from a file has this flag set.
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
    // A cell lies at 64 * x + z, so one column is 64 bytes in a row and becomes one "adddata:"
    // line.
    CKyr_Terrain::CLayerCache* c = t.AddLayerToSector(0, 0, 1);
    std::memset(c->aMask, 255, 64);        // column 0
    c->aMask[64 * 2 + 0] = 0xAB;           // column 2, z 0
    c->aMask[64 * 2 + 63] = 0x01;          // column 2, z 63
    // Uniform, but neither 0 nor 255, so it has to be written out as 64 hex pairs.
    std::memset(c->aMask + 64 * 3, 7, 64); // column 3
    const std::wstring s = SavedText(t);
    // Column 2 is "ab" for z = 0, 62 pairs of "00" and "01" for z = 63, together 128 digits.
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
    // The search starts at the layer's own heading, so the first "adddata: " found after it is
    // column 0.
    size_t at = s.find(L"addlayer: 1");
    ASSERT_NE(at, std::wstring::npos);
    for (int x = 0; x < 4; ++x)
    {
        // The 9 is the length of "adddata: ". Each search goes on from the previous value, which
        // moves it one column further per turn.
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
    // With the two lines before, this makes 66 for a mask of 64 columns; the last two must be
    // dropped with a log line.
    for (int i = 2; i < 66; ++i)
        k += L"adddata: full\r\n";
    k += L"}\r\n}\r\n}\r\n}\r\n";
    LoadChunks(t, k);
    EXPECT_TRUE(kLog.Has(L"layer 96 of sector 0 0 skipped"));
    EXPECT_TRUE(kLog.Has(L"\"adddata:\" lines past 64"));
    // The refused layer 96, and layer 2 of the sector that does not exist, must not have landed in
    // any slot of sector 0 0.
    for (unsigned long l = 0; l < 96; ++l)
        EXPECT_EQ(t.GetTextureCache(0, 0)->lpLayers[l] != nullptr, l == 4) << "layer " << l;
    const CKyr_Terrain::CLayerCache* c = t.GetTextureCache(0, 0)->lpLayers[4];
    EXPECT_EQ(c->Get(0, 0), 0) << "a pair that is not hex reads 0";
    EXPECT_EQ(c->Get(0, 1), 0xFF);
    EXPECT_EQ(c->Get(1, 0), 0x10);
    EXPECT_EQ(c->Get(1, 1), 0xFF);
    EXPECT_EQ(c->Get(1, 2), 0) << "missing pairs read 0";
    EXPECT_EQ(c->Get(63, 63), 0xFF);
    // 96 is one past the last layer and 3 one past the last column of this map.
    EXPECT_EQ(t.AddLayerToSector(0, 0, 96), nullptr);
    EXPECT_EQ(t.AddLayerToSector(3, 0, 1), nullptr);
    EXPECT_EQ(t.DeleteLayerFromSector(0, 0, 96), Res_Error);
    // A valid index without a mask is an error as well. Layer 4 is deleted last, as it is the only
    // one there.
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
    // Each "Grass" entry is given as sprite, density, smallest and largest size.
    std::vector<SNode> kLoop = LayerNodes(L"materials\\a.material", {{5, 30, 0.5f, 2.0f}, {6, -1, -1.0f, 0.0f}});
    kLoop[4].kLinks[0] = {2, 0}; // the last "Grass" leads back to the first
    LoadLayers(t, LayerFile({LayerNodes(L"materials\\a.material", {{5, 30, 0.5f, 2.0f}, {6, -1, -1.0f, 0.0f}}),
                             {{L"NoLayer", {}, {}}},
                             kLoop,
                             LayerNodes(L"materials\\b.material", {{1, 250, 3.0f, 1.0f}})}));
    // One material per graph, in file order. The graph without a "Layer" node keeps its place with
    // an empty path, so the indices of the layers after it do not shift.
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
    // The sizes given as -1 and 0 come out as 1 and 1.01.
    EXPECT_FLOAT_EQ(a->kVegetation[1]->fMinimumSize, 1.0f);
    EXPECT_FLOAT_EQ(a->kVegetation[1]->fUpperSize, 1.01f);
    EXPECT_TRUE(t.GetMaterialData(1)->strPath.IsClear()) << "no \"Layer\" node";
    // The chain runs first, second, and back to the first. It has to end there with two entries
    // instead of growing for ever.
    EXPECT_EQ(t.GetMaterialData(2)->kVegetation.GetNumItems(), 2u) << "a loop stops at the node read before";
    const CKyr_Terrain::SVegetationData* b = t.GetMaterialData(3)->kVegetation[0];
    EXPECT_EQ(b->iDensity, 100) << "outside 0 ... 100";
    EXPECT_FLOAT_EQ(b->fMinimumSize, 3.0f);
    // The largest size of 1 lies below the smallest of 3. The range may not turn negative, so the
    // expected value is 3 + 0.01.
    EXPECT_FLOAT_EQ(b->fUpperSize, 3.01f);
    // A graph without nodes cannot become a layer.
    CKyr_Terrain::LayerGraph kEmpty;
    EXPECT_EQ(t.CreateLayerFromGraph(&kEmpty, 0), Res_Error);
}

TEST(TerrainLayers, FolderFillsTo96AndNamesTheMissingFile)
{
    SMap m;
    CKyr_Terrain t;
    t.SetWorldInitData(&m.kData);
    // A value that is no result of this test, to tell an untouched output from one set to 0.
    unsigned long dwLayer = 77;
    t.GetDominantLayerIndex(CMath_Vector3(1, 0, 1), dwLayer);
    EXPECT_EQ(dwLayer, 77u) << "before any load the value stays";
    CTempFolder f;
    {
        // Each attempt has a capture of its own, so the message found belongs to that load.
        blocktext::LogCapture kLog;
        EXPECT_EQ(t.LoadFromFolder(f.Path().c_str(), nullptr), Res_Error);
        // The layer file is read first, so with an empty folder it is the one named. Once it
        // exists, the next attempt gets as far as the chunks file.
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
    // The file has three layers; the folder load fills the other 93 slots with the empty material,
    // so each of a sector's 96 layer slots has a material entry.
    ASSERT_EQ(t.GetNumMaterials(), 96u);
    EXPECT_STREQ(t.GetMaterialData(2)->strPath.Get(), L"m2.material");
    // ASSERT stops at the first wrong slot instead of reporting up to 93 of them.
    for (unsigned long i = 3; i < 96; ++i)
        ASSERT_STREQ(t.GetMaterialData(i)->strPath.Get(), L"materials\\kyr\\editor\\empty_cell.material") << i;
    EXPECT_EQ(t.GetTextureCache(1, 1)->lpLayers[2]->Get(5, 5), 200);
    // Without a device no material is loaded: no layer dominates.
    dwLayer = 77;
    // Now that a load has succeeded the output is written, and 0 replaces the 77.
    t.GetDominantLayerIndex(CMath_Vector3(50, 0, 50), dwLayer);
    EXPECT_EQ(dwLayer, 0u);
}

// The generated chunks files are what our Save writes of them.
TEST(TerrainLayers, SampleChunksEqualOurSaveOfThem)
{
    for (const wchar_t* lpLevel : {terraintest::SmallLevel, terraintest::PlayLevel})
    {
        CKyr_WorldInitData kData;
        // The map description comes first, because the sector grid the chunks are read into
        // depends on it.
        ASSERT_EQ(kData.LoadFromFile(terraintest::LevelFile(lpLevel, L"mapinfo.txt").c_str(), nullptr), Res_Ok)
            << "run the build (target sample_level)";
        CKyr_Terrain t;
        t.SetWorldInitData(&kData);
        const fuzztest::Bytes kFile = CTestFiles::Read(terraintest::LevelFile(lpLevel, L"level.terrain_chunks"));
        ASSERT_FALSE(kFile.empty());
        CFile_Parser p;
        p.AddMemory(kFile.data(), static_cast<unsigned long>(kFile.size()));
        t.LoadChunks(&p, nullptr);
        // Compares the whole file, so line ends, indentation and the order of the sectors are
        // covered too.
        EXPECT_TRUE(fuzztest::Written(t) == kFile);
        // Grass is the base of every sector; rock and sand lie somewhere.
        int iRock = 0, iSand = 0;
        for (unsigned long r = 0; r < kData.GetNumSectorsPerMapHeight(); ++r)
            for (unsigned long c = 0; c < kData.GetNumSectorsPerMapWidth(); ++c)
            {
                ASSERT_NE(t.GetTextureCache(c, r)->lpLayers[0], nullptr);
                // The comparison adds 1 for each sector that has the layer. Sectors may lack it,
                // so only the sum is checked.
                iRock += t.GetTextureCache(c, r)->lpLayers[2] != nullptr;
                iSand += t.GetTextureCache(c, r)->lpLayers[3] != nullptr;
            }
        EXPECT_GT(iRock, 0);
        EXPECT_GT(iSand, 0);
        CKyr_Terrain l;
        l.SetWorldInitData(&kData);
        ASSERT_EQ(l.LoadFromFile(terraintest::LevelFile(lpLevel, L"level.terrain_data").c_str(), nullptr), Res_Ok);
        // Loading the layer file alone gives just the four layers it holds; the filling up to 96
        // belongs to the folder load.
        ASSERT_EQ(l.GetNumMaterials(), 4u);
        EXPECT_STREQ(l.GetMaterialData(2)->strPath.Get(), L"materials\\kyr\\terrain\\rock.material");
        ASSERT_EQ(l.GetMaterialData(0)->kVegetation.GetNumItems(), 2u);
        EXPECT_EQ(l.GetMaterialData(0)->kVegetation[1]->iSprite, 5);
        EXPECT_FLOAT_EQ(l.GetMaterialData(0)->kVegetation[0]->fUpperSize, 0.8f);
    }
}

// Status lines of a folder load: the load texts in order with their
// fractions and step counts, one line at most every 0.25 s of each phase.
TEST(TerrainLayers, FolderLoadReportsItsStepsAtMostEveryQuarterSecond)
{
    const std::vector<SReport> r = LoadReports(300); // every read 0.3 s later: every line written
    // Checked before the table is compared, so that a load with hardly any reports ends the test
    // here.
    ASSERT_GE(r.size(), 8u);
    const std::wstring kInit = L"Reading the terrain layers";
    // The step text comes back in the fifth row with the last fraction, because the layers' own
    // step has ended and the outer one is the current step again. Layers count in 1/32, so layer 2
    // stands at 2 / 32 = 0.0625. Sectors use their number in the grid, not their place in the
    // file, which is why the fraction goes from 4/6 down to 2/6.
    const struct
    {
        const wchar_t* lpText;
        float fProgress;
        int iStep;
    } kFirst[] = {
        {L"Reading the terrain layers", 0.0f, 1},
        {L"Adding terrain layer 0", 0.0f, 1},
        {L"Adding terrain layer 1", 0.03125f, 1},
        {L"Adding terrain layer 2", 0.0625f, 1},
        {L"Reading the terrain layers", 0.0625f, 1},
        {L"Loading terrain sector: 4/6", 4.0f / 6.0f, 2},
        {L"Loading terrain sector: 2/6", 2.0f / 6.0f, 2},
        {L"Loading terrain sector: 3/6", 3.0f / 6.0f, 2},
        {L"Loading terrain material 0: m0.material", 0.0f, 3},
        {L"Loading terrain material 1: m1.material", 1.0f / 96.0f, 3},
        {L"Loading terrain material 2: m2.material", 2.0f / 96.0f, 3},
        {L"Loading terrain material 3: materials\\kyr\\editor\\empty_cell.material", 3.0f / 96.0f, 3},
    };
    // Five reports of the layer phase, three sectors and 96 materials, the filled-up ones
    // included.
    ASSERT_EQ(r.size(), 8u + 96u);
    for (size_t i = 0; i < sizeof(kFirst) / sizeof(kFirst[0]); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(r[i].kText, kFirst[i].lpText);
        EXPECT_FLOAT_EQ(r[i].fProgress, kFirst[i].fProgress);
        EXPECT_EQ(r[i].iStep, kFirst[i].iStep);
    }
    // The fraction is index / 96 when a material begins, so the last report is 95 / 96 and not 1.
    EXPECT_FLOAT_EQ(r.back().fProgress, 95.0f / 96.0f);

    // A clock that stands still: the first line of each phase only.
    const std::vector<SReport> kStill = LoadReports(0);
    // No time passes between reads, so the quarter second is never over after the first line. That
    // each phase still shows one line means that its waiting time starts anew.
    EXPECT_EQ(TextsStartingWith(kStill, L"Adding terrain layer"), std::vector<std::wstring>{L"Adding terrain layer 0"});
    EXPECT_EQ(TextsStartingWith(kStill, L"Loading terrain sector"),
              std::vector<std::wstring>{L"Loading terrain sector: 4/6"});
    EXPECT_EQ(TextsStartingWith(kStill, L"Loading terrain material"),
              std::vector<std::wstring>{L"Loading terrain material 0: m0.material"});
    EXPECT_EQ(TextsStartingWith(kStill, kInit).size(), 2u) << "the step texts are not held back";

    // 0.1 s a read: a line at 0, 0.3, 0.6 ... s, every third.
    const std::vector<std::wstring> kMaterials = TextsStartingWith(LoadReports(100), L"Loading terrain material");
    // Reads come 100 ms apart, so 250 ms have passed only at the third read after a written line.
    // Of 96 materials that leaves 0, 3, 6 ... 93, which are 32 lines, with entry 31 being material
    // 31 * 3 = 93.
    ASSERT_EQ(kMaterials.size(), 32u);
    EXPECT_EQ(kMaterials[1], L"Loading terrain material 3: materials\\kyr\\editor\\empty_cell.material");
    EXPECT_EQ(kMaterials[31], L"Loading terrain material 93: materials\\kyr\\editor\\empty_cell.material");
}

// Without texts the fractions still move and nothing is written (the clock
// stands still: the first fraction of each phase).
TEST(TerrainLayers, FolderLoadWithoutTextsWritesNoLine)
{
    SMap m;
    CKyr_Terrain t;
    // SetLanguage is left out on purpose: this is the load without texts.
    t.SetWorldInitData(&m.kData);
    CTempFolder f;
    f.WriteText(L"level.terrain_data", LayerFile({LayerNodes(L"m0.material")}));
    f.WriteText(L"level.terrain_chunks", ChunksText({{1, 1, 0, 200}}));
    g_kReports.clear();
    // Only the step matters; the clock may stand at whatever time an earlier test left it.
    g_dwClockStep = 0;
    SetTimerClock(&SteppingClock);
    CFile_IOCallback c;
    c.lpReportFunction = &RecordReport;
    EXPECT_EQ(t.LoadFromFolder(f.Path().c_str(), &c), Res_Ok);
    SetTimerClock(nullptr);
    // The callback function is not called at all, although the callback object itself is kept up
    // to date.
    EXPECT_TRUE(g_kReports.empty());
    EXPECT_FLOAT_EQ(c.fProgress, 0.0f) << "the material of layer 0 was the first line (fraction 0)";
    // The load with texts reaches 3 at its materials, because there the init text counts as a step
    // of its own.
    EXPECT_EQ(c.iValue1, 2) << "the step counter without the init text: chunks and materials";
}
