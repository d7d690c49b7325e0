// Seeded, bounded fuzz of the terrain's import readers (heights text, chunk
// text, height TGA), seeded with what the exports write, and random sector
// records: each input imports or is refused, within the time and memory
// bounds, and nothing outside the grid, the masks or the record is touched
// (the checking heap watches the blocks' ends).
#include "plugin_world_terrain_exchange_test.h"

#include "core_test_fuzz.h"
#include "core_test_fuzz_blocktext.h"
#include "core_test_fuzz_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using exchangetest::SSelection;
using worldtools::SEditedMap;

namespace
{
// A terrain state to export: hills, a few layers with mixed rows.
void Shape(SEditedMap& m)
{
    // Heights run from about -25 to 31, so some lie under the -15 at which the height texture
    // clamps.
    for (unsigned long z = 0; z <= 32; ++z)
        for (unsigned long x = 0; x <= 48; ++x)
            m.At(x, z) = 20.0f * std::sin(0.2f * float(x)) + 0.5f * float(z) - 5.0f;
    for (unsigned long k : {1ul, 5ul})
    {
        CKyr_Terrain::CLayerCache* p = m.kTerrain.AddLayerToSector(1, k == 1 ? 0 : 1, k);
        // Flag 1 makes the layer active; the chunk export leaves inactive layers out.
        p->dwFlags = 1;
        // Row 0 is all 255, row 1 all 0 and the others mixed, so the chunk text seed holds "full",
        // "empty" and rows of digits.
        for (int i = 0; i < 4096; ++i)
            p->aMask[i] = static_cast<unsigned char>(i < 64 ? 255 : i < 128 ? 0 : i * 13);
    }
}

// Runs the import on dwCount mutants of the seeds (and their 8-bit forms
// for text); every answer is 0 or 1.
void Fuzz(unsigned int dwSeed, std::vector<fuzztest::Bytes> kSeeds, std::vector<fuzztest::Bytes> kFragments,
          size_t dwCount, const std::function<Result(SEditedMap&, const wchar_t*)>& fnImport)
{
    layertest::CTempFolder f;
    const std::wstring kPath = f.Write(L"input", {});
    // The fixed seed makes the inputs the same on each run, so a failing index i can be
    // reproduced.
    fuzztest::CMutator kMutator(dwSeed, kSeeds, kFragments);
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < dwCount; ++i)
    {
        f.Write(L"input", kMutator.Next());
        // A new map for each input keeps one import's result from affecting the next. The locked
        // sector sends the chunk import through its locked case too.
        SEditedMap m(3, 2);
        m.kInfo.LockSector(0, 1);
        // Only the import is measured; building the map and writing the file stay outside the
        // bounds.
        kBounds.Begin();
        const Result r = fnImport(m, kPath.c_str());
        ASSERT_TRUE(kBounds.End(i));
        ASSERT_TRUE(r == Res_Ok || r == Res_Error) << i;
        // Whatever the input did, each of the six sectors must still have its texture cache.
        for (unsigned long j = 0; j < 2; ++j)
            for (unsigned long s = 0; s < 3; ++s)
                ASSERT_NE(m.kTerrain.GetTextureCache(s, j), nullptr);
    }
}

// The heights as bit patterns (records may carry NaN).
std::vector<unsigned long> Bits(SEditedMap& m)
{
    // A NaN is unequal to itself, so comparing floats would report untouched points as changed;
    // bit patterns compare exactly.
    std::vector<unsigned long> k;
    for (float f : worldtools::Snapshot(m.Heights()))
    {
        unsigned long dw = 0;
        std::memcpy(&dw, &f, 4);
        k.push_back(dw);
    }
    return k;
}

std::vector<fuzztest::Bytes> WithEightBit(std::vector<fuzztest::Bytes> k)
{
    // The size is taken first because the loop appends to the same vector; testing k.size()
    // instead would never end.
    const size_t n = k.size();
    for (size_t i = 0; i < n; ++i)
        k.push_back(fuzztest::EightBit(k[i]));
    return k;
}
} // namespace

TEST(TerrainExchangeFuzz, HeightsText)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"seed.txt", {});
    SEditedMap m(3, 2);
    Shape(m);
    SSelection s(3, 2, {{1, 0}, {2, 1}});
    ASSERT_EQ(m.kEditor.ExportHeightsToTxt(kFile.c_str(), &s, 1), Res_Ok);
    const std::vector<fuzztest::Bytes> kSeeds = WithEightBit({exchangetest::ReadBytes(kFile)});
    // 4294967295 is the largest unsigned 32-bit value, and 1e38 lies close to the largest float,
    // about 3.4e38.
    Fuzz(1211, kSeeds, fuzztest::BlockFragments({L"addheight: ", L"addheight: 4294967295 1 1", L"1e38", L"-1e38"}), 300,
         [](SEditedMap& e, const wchar_t* p) {
             SSelection t(3, 2, {{1, 1}});
             return e.kEditor.ImportHeightsTxt(p, &t, 1);
         });
}

TEST(TerrainExchangeFuzz, ChunkText)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"seed.txt", {});
    SEditedMap m(3, 2);
    Shape(m);
    SSelection s(3, 2);
    s.All();
    ASSERT_EQ(m.kEditor.ExportToTxt(kFile.c_str(), &s, 0), Res_Ok);
    const std::vector<fuzztest::Bytes> kSeeds = WithEightBit({exchangetest::ReadBytes(kFile)});
    // The fragments aim at limits: 95 is the last valid layer, 2147483647 the largest int, and 300
    // digits are more than the 128 of a row.
    Fuzz(1212, kSeeds,
         fuzztest::BlockFragments({L"addsector: ", L"addsector: -1 -1", L"addsector: 2147483647 0", L"addlayer: ",
                                   L"addlayer: 95", L"addlayer: 4294967295", L"adddata: ", L"adddata: full",
                                   L"adddata: empty", std::wstring(300, L'f')}),
         300, [](SEditedMap& e, const wchar_t* p) {
             // Fuzz locks sector (0, 1), so this selection holds one locked sector, which keeps
             // its layers, and one free sector, which is cleared.
             SSelection t(3, 2, {{0, 1}, {2, 1}});
             return e.kEditor.ImportFromTxt(p, &t, 1);
         });
}

TEST(TerrainExchangeFuzz, HeightTexture)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"seed.tga", {});
    SEditedMap m(3, 2);
    Shape(m);
    ASSERT_EQ(m.kEditor.Terrain_ExportToTexture(kFile.c_str()), Res_Ok);
    const fuzztest::Bytes kExport = exchangetest::ReadBytes(kFile);
    const fuzztest::Bytes kPattern = fuzztest::PatternTga(7, 5);
    // Cuts the file after the 18 header bytes and 120 more, room for 30 pixels of four bytes,
    // while the header still announces the whole image.
    const fuzztest::Bytes kCut(kExport.begin(), kExport.begin() + 18 + 4 * 30);
    Fuzz(1213, {kExport, kPattern, kCut}, {fuzztest::Bytes(4, 0xFF), fuzztest::Bytes(18, 0)}, 200,
         [](SEditedMap& e, const wchar_t* p) {
             const Result r = e.kEditor.Terrain_ImportFromTexture(p);
             // Holds after a refusal too, as the new map is flat at 0. The negated test also
             // catches a NaN, and 40.001 leaves room for rounding.
             for (unsigned long z = 0; z <= 32; ++z)
                 for (unsigned long x = 0; x <= 48; ++x)
                     if (!(e.At(x, z) >= -15.0f && e.At(x, z) <= 40.001f))
                         ADD_FAILURE() << "height " << e.At(x, z) << " at " << x << ", " << z;
             return r;
         });
}

TEST(TerrainExchangeFuzz, RandomRecordsTouchOnlyTheirSectorAndLayer)
{
    // All records go into this one map, so later ones meet heights, NaN included, left by earlier
    // ones.
    SEditedMap m(3, 2);
    Shape(m);
    std::mt19937 r(1214);
    for (int n = 0; n < 2000; ++n)
    {
        // The record at the end of a block of its own size.
        const bool bHeights = r() % 2 == 0;
        // The block is exactly as long as the record, so a read past the record's end leaves the
        // block.
        std::vector<unsigned char> k(bHeights ? sizeof(SSectorHeightsUpdate) : sizeof(SSectorChunkUpdate));
        for (unsigned char& c : k)
            c = static_cast<unsigned char>(r());
        unsigned long kWords[6];
        std::memcpy(kWords, k.data(), sizeof(kWords));
        // Column and row are words 2 and 3 of a height record but words 3 and 4 of a chunk record,
        // whose header comes before them.
        const unsigned long c = bHeights ? kWords[2] : kWords[3], w = bHeights ? kWords[3] : kWords[4];
        // Two times in three the column is folded to 0 to 3 and the row to 0 to 2, so 3 and 2 fall
        // just outside the map; otherwise the full 32-bit value stays.
        const unsigned long i = r() % 3 ? c % 4 : c, j = r() % 3 ? w % 3 : w; // mostly near the grid
        std::memcpy(k.data() + (bHeights ? 8 : 12), &i, 4);
        std::memcpy(k.data() + (bHeights ? 12 : 16), &j, 4);
        if (!bHeights && r() % 2)
        {
            // Layers 96 to 99 are among the values, so the refusal just above the last layer is
            // met as well.
            const unsigned long l = r() % 100;
            std::memcpy(k.data() + 20, &l, 4);
        }
        const std::vector<unsigned long> kHeights = Bits(m);
        const std::vector<unsigned char> kMasks = worldtools::MaskSnapshot(m.kTerrain);
        const Result a = bHeights ? m.kEditor.SetSectorHeights(static_cast<const void*>(k.data()))
                                  : m.kEditor.SetChunkData(static_cast<const void*>(k.data()));
        ASSERT_TRUE(a == Res_Ok || a == Res_Error);
        if (bHeights)
        {
            // A height record may change its sector's 17 x 17 points, shared borders included: for
            // sector (1, 0) these are columns 16 to 32 and rows 0 to 16.
            const std::vector<unsigned long> kNow = Bits(m);
            for (size_t p = 0; p < kNow.size(); ++p)
                if (kNow[p] != kHeights[p])
                {
                    ASSERT_TRUE(p % 49 >= 16 * i && p % 49 <= 16 * i + 16 && p / 49 >= 16 * j && p / 49 <= 16 * j + 16)
                        << n << ": " << p;
                }
            ASSERT_EQ(worldtools::MaskSnapshot(m.kTerrain), kMasks);
            SSectorHeightsUpdate g;
            const Result b = m.kEditor.GetSectorHeights(i, j, &g);
            ASSERT_EQ(b, i < 3 && j < 2 ? Res_Ok : Res_Error);
        }
        else
        {
            // A chunk record must leave all heights alone, bit for bit.
            ASSERT_EQ(Bits(m), kHeights);
            SSectorChunkUpdate g;
            std::memcpy(&g, k.data(), sizeof(g));
            m.kEditor.GetChunkData(&g);
            ASSERT_EQ(worldtools::MaskSnapshot(m.kTerrain).size(), kMasks.size()) << "no layer made";
        }
    }
}
