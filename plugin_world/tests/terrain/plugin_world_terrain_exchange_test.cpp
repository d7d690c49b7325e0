// The terrain exchange files (heights text, chunk text, height texture, the
// modified-sector list, the terrain's own file) written, read back by the
// editor and by the game's readers, and the sector update records.
#include "plugin_world_terrain_exchange_test.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_framebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <functional>
#include <random>

using exchangetest::Lines;
using exchangetest::ReadText;
using exchangetest::SSelection;
using worldtools::SEditedMap;

namespace
{
// A height of point (x, z) that the text form keeps exactly.
float Pattern(unsigned long x, unsigned long z) { return 0.25f * float(x % 13) - 0.5f * float(z % 7) + 20.0f; }

// Takes a plain function pointer, so only lambdas without captures can be passed.
void Paint(SEditedMap& m, float (*f)(unsigned long, unsigned long))
{
    for (unsigned long z = 0; z < m.Heights().GetHeight(); ++z)
        for (unsigned long x = 0; x < m.Heights().GetWidth(); ++x)
            m.At(x, z) = f(x, z);
}

// An undo point, so that the cases can see the history go or stay.
void MakeUndoPoint(SEditedMap& m)
{
    m.kEditor.Undo_Create(0, 0, 4, 4);
    // Expects exactly one point, so the history must be empty when this is called.
    ASSERT_EQ(m.kEditor.GetNumUndoPoints(), 1u);
}

// Fills the whole mask with one weight. Flag 1 is an active layer and 0 an inactive one, which
// exists but is not exported.
CKyr_Terrain::CLayerCache* MakeLayer(SEditedMap& m, unsigned long i, unsigned long j, unsigned long k, int iWeight,
                                     unsigned long dwFlags = 1)
{
    CKyr_Terrain::CLayerCache* p = m.kTerrain.AddLayerToSector(i, j, k);
    std::memset(p->aMask, iWeight, sizeof(p->aMask));
    p->dwFlags = dwFlags;
    return p;
}

std::vector<unsigned long> LayersOf(SEditedMap& m, unsigned long i, unsigned long j)
{
    // Lists the layers that exist, active or not, in rising order, so the cases can compare with a
    // sorted list.
    std::vector<unsigned long> k;
    for (unsigned long l = 0; l < CKyr_Terrain::NumLayers; ++l)
        if (m.Layer(i, j, l))
            k.push_back(l);
    return k;
}
} // namespace

// ---------------------------------------------------------------------------
// Heights text

TEST(TerrainExchangeHeights, SectorMovesFromSelectionToSelectionOrToTheOrigin)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"heights.txt", {});
    SEditedMap a(8, 7);
    Paint(a, Pattern);
    SSelection kFrom(8, 7, {{3, 2}});
    // The last argument 1 makes the coordinates relative to the selection: sector (3, 2) starts at
    // point (48, 32), which is written as 0 0.
    ASSERT_EQ(a.kEditor.ExportHeightsToTxt(kFile.c_str(), &kFrom, 1), Res_Ok);

    SEditedMap b(8, 7);
    MakeUndoPoint(b);
    // With two sectors selected, the smallest column and row form the origin, so the data lands at
    // point (5 * 16, 5 * 16) = (80, 80) and sector (6, 6) gets nothing.
    SSelection kTo(8, 7, {{5, 5}, {6, 6}});
    ASSERT_EQ(b.kEditor.ImportHeightsTxt(kFile.c_str(), &kTo, 1), Res_Ok);
    EXPECT_EQ(b.kEditor.GetNumUndoPoints(), 0u) << "a successful import drops the history";
    // The map has 8 * 16 + 1 = 129 by 7 * 16 + 1 = 113 points.
    const std::vector<std::pair<unsigned long, unsigned long>> d =
        worldtools::Diff(std::vector<float>(129 * 113, 0.0f), worldtools::Snapshot(b.Heights()), 129);
    // Pattern is at least 17, so each written point differs from 0 and the count shows exactly one
    // sector's 256 points.
    ASSERT_EQ(d.size(), 16u * 16u);
    for (unsigned long r = 0; r < 16; ++r)
        for (unsigned long c = 0; c < 16; ++c)
            ASSERT_EQ(b.At(80 + c, 80 + r), Pattern(48 + c, 32 + r)) << c << ", " << r;
    EXPECT_EQ(b.kEditor.IsSectorModified(5, 5), 1);
    // The sector that the heights came from is not marked, only the one they went to.
    EXPECT_EQ(b.kEditor.IsSectorModified(3, 2), 0);

    // Without the flag the same file lands at the map's origin.
    SEditedMap c(8, 7);
    ASSERT_EQ(c.kEditor.ImportHeightsTxt(kFile.c_str(), &kTo, 0), Res_Ok);
    const auto e = worldtools::Diff(std::vector<float>(129 * 113, 0.0f), worldtools::Snapshot(c.Heights()), 129);
    ASSERT_EQ(e.size(), 16u * 16u);
    EXPECT_EQ(c.At(0, 0), Pattern(48, 32));
    // The sector's last own point: (48 + 15, 32 + 15) = (63, 47).
    EXPECT_EQ(c.At(15, 15), Pattern(63, 47));

    // A missing file answers 0 and keeps the terrain and the history.
    MakeUndoPoint(c);
    const std::vector<float> kBefore = worldtools::Snapshot(c.Heights());
    EXPECT_EQ(c.kEditor.ImportHeightsTxt((f.Path() + L"\\missing.txt").c_str(), &kTo, 0), Res_Error);
    EXPECT_EQ(c.kEditor.GetNumUndoPoints(), 1u);
    EXPECT_EQ(worldtools::Snapshot(c.Heights()), kBefore);
}

TEST(TerrainExchangeHeights, GoldenTextOfTwoSectorsAndOfAnEmptySelection)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"heights.txt", {});
    SEditedMap m(3, 2);
    m.At(17, 16) = 1.5f;  // sector (1, 1), relative (1, 16)
    m.At(32, 0) = 9.0f;   // the first point of sector (2, 0), relative (16, 0)
    m.At(48, 32) = 40.0f; // the map's last point: never written
    SSelection kNone(3, 2);
    ASSERT_EQ(m.kEditor.ExportHeightsToTxt(kFile.c_str(), &kNone, 1), Res_Ok);
    EXPECT_EQ(ReadText(kFile), L"\t{\r\n\t}\r\n") << "the saver indents a block's braces by its depth";

    // The origin takes its column from one sector and its row from the other: smallest column 1,
    // smallest row 0. Sector (1, 0) itself is not selected.
    SSelection s(3, 2, {{2, 0}, {1, 1}});
    ASSERT_EQ(m.kEditor.ExportHeightsToTxt(kFile.c_str(), &s, 1), Res_Ok);
    const std::vector<std::wstring> k = Lines(ReadText(kFile));
    // Two braces and 256 lines for each of the two sectors; the borders shared with other sectors
    // are not written.
    ASSERT_EQ(k.size(), 2u + 2u * 256u);
    EXPECT_EQ(k.front(), L"{");
    EXPECT_EQ(k.back(), L"}");
    // Rows outermost: sector (2, 0) first, origin (1, 0).
    EXPECT_EQ(k[1], L"addheight: 16 0 9.000000");
    EXPECT_EQ(k[2], L"addheight: 17 0 0.000000");
    EXPECT_EQ(k[16], L"addheight: 31 0 0.000000");
    EXPECT_EQ(k[17], L"addheight: 16 1 0.000000");
    EXPECT_EQ(k[256], L"addheight: 31 15 0.000000");
    // Sector (1, 1) starts after the brace and the 256 lines of the first sector. Its column 16
    // less the origin's 16 is 0, while its row stays 16.
    EXPECT_EQ(k[257], L"addheight: 0 16 0.000000");
    EXPECT_EQ(k[258], L"addheight: 1 16 1.500000");
    EXPECT_EQ(k[512], L"addheight: 15 31 0.000000");
    // The 40 set at point (48, 32) is the only such height, so finding it would mean that the last
    // column or row was written.
    for (const std::wstring& l : k)
        ASSERT_EQ(l.find(L" 40.000000"), std::wstring::npos) << "the last column and row are not written";
}

TEST(TerrainExchangeHeights, HeightsAreWrittenAsPrintfWritesThem)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"heights.txt", {});
    // Values that test the six decimals: 1 / 128 = 0.0078125 lies exactly half way between two of
    // them, others lie close to half of the last digit, and the rest cover the sign of zero, very
    // large values, NaN and infinity.
    const float kValues[] = {-0.0f,       1.0f / 128.0f, -1.0f / 128.0f, 3.0f / 128.0f, 5.0f / 64.0f,  1e-7f,
                             -1e-7f,      4.9999999e-7f, 5e-7f,          0.1f,          -15.0f,        39.999996f,
                             123456.789f, 3e9f,          -1e20f,         1e30f,         std::nanf(""), INFINITY,
                             -INFINITY,   0.0000015f,    2.0000005f};
    SEditedMap m(1, 1);
    const size_t n = sizeof(kValues) / sizeof(kValues[0]);
    // The 21 values fill row 0 with the first 16 and row 1 with the other five.
    for (size_t i = 0; i < n; ++i)
        m.At(i % 16, i / 16) = kValues[i];
    SSelection s(1, 1, {{0, 0}});
    ASSERT_EQ(m.kEditor.ExportHeightsToTxt(kFile.c_str(), &s, 0), Res_Ok);
    const std::vector<std::wstring> k = Lines(ReadText(kFile));
    ASSERT_EQ(k.size(), 2u + 256u);
    for (size_t i = 0; i < n; ++i)
    {
        wchar_t sz[128];
        // The expected text comes from the platform's own swprintf, so its rules for halves, NaN
        // and infinity are the measure rather than fixed strings.
        std::swprintf(sz, 128, L"addheight: %d %d %f", int(i % 16), int(i / 16), double(kValues[i]));
        EXPECT_EQ(k[1 + (i / 16) * 16 + i % 16], sz) << i;
    }
}

TEST(TerrainExchangeHeights, UnreadableLinesAndPointsOutsideTheFieldAreSkipped)
{
    layertest::CTempFolder f;
    // Bad lines stand between good ones, so a reader that stops at the first bad line would miss
    // the later points. The line after the closing brace must not be read.
    const std::wstring kFile = f.WriteText(L"heights.txt", L"{\r\naddheight: 1 2 3.5\r\naddheight: x 2 4\r\n"
                                                           L"addheight: 3 y 5\r\naddheight: -1 0 6\r\n"
                                                           L"addheight: 48 32 7\r\naddheight: 49 0 8\r\n"
                                                           L"addheight: 0 33 8\r\naddheight: 4 4\r\n"
                                                           L"other: 5 5 5\r\naddheight: 6 6 -99.5\r\n}\r\n"
                                                           L"addheight: 7 7 1\r\n");
    SEditedMap m(3, 2);
    // Starts from 1 so that a height of 0 written by the import shows as a change.
    Paint(m, [](unsigned long, unsigned long) { return 1.0f; });
    // With nothing selected the flag moves nothing: the points land at the coordinates in the
    // file.
    SSelection s(3, 2);
    ASSERT_EQ(m.kEditor.ImportHeightsTxt(kFile.c_str(), &s, 1), Res_Ok);
    const auto d = worldtools::Diff(std::vector<float>(49 * 33, 1.0f), worldtools::Snapshot(m.Heights()), 49);
    // The list goes row by row. It includes the map's last point (48, 32), which the import
    // accepts although the export does not write it.
    const std::vector<std::pair<unsigned long, unsigned long>> kWant = {{1, 2}, {4, 4}, {6, 6}, {48, 32}};
    EXPECT_EQ(d, kWant);
    EXPECT_EQ(m.At(1, 2), 3.5f);
    EXPECT_EQ(m.At(4, 4), 0.0f) << "a missing height keeps its default";
    EXPECT_EQ(m.At(6, 6), -99.5f) << "unclamped";
    EXPECT_EQ(m.At(48, 32), 7.0f);
}

// ---------------------------------------------------------------------------
// Chunk text

TEST(TerrainExchangeChunks, RowsAreFullEmptyOrLowerCaseDigitsAndReadBackInUpperCase)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"chunks.txt", {});
    SEditedMap m(3, 2);
    CKyr_Terrain::CLayerCache* p = MakeLayer(m, 1, 1, 3, 0);
    // A mask row to write and the text expected for it.
    struct SRow
    {
        // The row's index in the mask; its bytes start at 64 * u.
        unsigned long u;
        std::vector<unsigned char> kBytes; // 64 bytes, or one repeated
        const wchar_t* lpText;             // the expected value, null: the digits
    };
    // One byte short of full: a row with 63 times 255 and one 254 must still be written in digits.
    std::vector<unsigned char> kMixed(64, 255);
    kMixed[63] = 254;
    std::vector<unsigned char> kRamp(64);
    // Runs from 3 to 255 in steps of 4, so the digits differ from byte to byte.
    for (int v = 0; v < 64; ++v)
        kRamp[v] = static_cast<unsigned char>(v * 4 + 3);
    const SRow kRows[] = {{0, std::vector<unsigned char>(64, 255), L"full"},
                          {1, std::vector<unsigned char>(64, 0), L"empty"},
                          {2, kMixed, nullptr},
                          {3, kRamp, nullptr},
                          {63, std::vector<unsigned char>(64, 171), nullptr}};
    for (const SRow& r : kRows)
        std::memcpy(p->aMask + 64 * r.u, r.kBytes.data(), 64);
    SSelection s(3, 2, {{1, 1}});
    ASSERT_EQ(m.kEditor.ExportToTxt(kFile.c_str(), &s, 1), Res_Ok);
    const std::vector<std::wstring> k = Lines(ReadText(kFile));
    // Nine lines surround the 64 rows: three keywords, each with an opening and a closing brace.
    ASSERT_EQ(k.size(), 9u + 64u);
    // Relative to the selection, sector (1, 1) becomes 0 0.
    EXPECT_EQ(k[2], L"addsector: 0 0");
    EXPECT_EQ(k[4], L"addlayer: 3");
    for (const SRow& r : kRows)
    {
        const std::wstring kWant = r.lpText ? r.lpText : layertest::Column(r.kBytes.data());
        EXPECT_EQ(k[6 + r.u], L"adddata: " + kWant) << r.u;
        // Each byte takes two digits, so 64 bytes give 128.
        EXPECT_EQ(kWant.size(), r.lpText ? std::wcslen(r.lpText) : 128u);
    }
    EXPECT_EQ(k[6 + 2], L"adddata: " + std::wstring(126, L'f') + L"fe");

    // The same file with its digits in upper case imports to the same mask.
    std::wstring t;
    for (std::wstring l : Lines(ReadText(kFile)))
    {
        // Only rows of digits have this length, 9 characters of "adddata: " plus 128, so the
        // keywords and the rows "full" and "empty" keep their case.
        if (l.size() == 9 + 128)
            for (size_t i = 9; i < l.size(); ++i)
                l[i] = static_cast<wchar_t>(towupper(l[i]));
        t += l + L"\r\n";
    }
    // Row 63 is filled with 171, which is AB in hexadecimal, so this proves that the digits were
    // changed to upper case.
    ASSERT_NE(t.find(L"ABABAB"), std::wstring::npos);
    const std::wstring kUpperFile = f.WriteText(L"upper.txt", t);
    SEditedMap n(3, 2);
    // The file's sector 0 0 is relative, so the layer lands in the selected sector (2, 0).
    SSelection kTo(3, 2, {{2, 0}});
    ASSERT_EQ(n.kEditor.ImportFromTxt(kUpperFile.c_str(), &kTo, 1), Res_Ok);
    ASSERT_NE(n.Layer(2, 0, 3), nullptr);
    EXPECT_EQ(std::memcmp(n.Layer(2, 0, 3)->aMask, p->aMask, 4096), 0);
    // The import makes the layer active by itself; the flags are not in the text.
    EXPECT_EQ(n.Layer(2, 0, 3)->dwFlags, 1u);
}

TEST(TerrainExchangeChunks, GoldenTextOfTwoLayersAndAnEmptyBlockForInactiveLayers)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"chunks.txt", {});
    SEditedMap m(3, 2);
    MakeLayer(m, 0, 0, 1, 255);
    MakeLayer(m, 0, 0, 7, 0);
    MakeLayer(m, 0, 0, 9, 50, 0); // inactive: not written
    MakeLayer(m, 2, 1, 4, 255, 0);
    // The second byte of row 5, so that row must read 00, 1f and then 62 zero bytes, which are 124
    // digits.
    m.Layer(0, 0, 7)->aMask[64 * 5 + 1] = 0x1F;
    SSelection s(3, 2, {{0, 0}, {2, 1}});
    ASSERT_EQ(m.kEditor.ExportToTxt(kFile.c_str(), &s, 0), Res_Ok);
    std::wstring kWant = L"addterraincache:\r\n\t{\r\n\taddsector: 0 0\r\n\t\t{\r\n\t\taddlayer: 1\r\n\t\t\t{\r\n";
    for (int u = 0; u < 64; ++u)
        kWant += L"\t\t\tadddata: full\r\n";
    kWant += L"\t\t\t}\r\n\t\taddlayer: 7\r\n\t\t\t{\r\n";
    for (int u = 0; u < 64; ++u)
        kWant += u == 5 ? L"\t\t\tadddata: 001f" + std::wstring(124, L'0') + L"\r\n" : L"\t\t\tadddata: empty\r\n";
    // Sector (2, 1) has only an inactive layer, yet it is still named, with an empty block.
    kWant += L"\t\t\t}\r\n\t\t}\r\n\taddsector: 2 1\r\n\t\t{\r\n\t\t}\r\n\t}\r\n";
    EXPECT_EQ(ReadText(kFile), kWant);
}

TEST(TerrainExchangeChunks, ImportClearsOnlySelectedUnlockedSectorsAndAddsToEverySectorNamed)
{
    layertest::CTempFolder f;
    // Names all three sectors of row 0, each with layer 5 and a single row, though only two of
    // them are selected below.
    std::wstring t = L"addterraincache:\r\n{\r\n";
    for (int i = 0; i < 3; ++i)
        t += L"addsector: " + std::to_wstring(i) + L" 0\r\n{\r\naddlayer: 5\r\n{\r\nadddata: full\r\n}\r\n}\r\n";
    t += L"}\r\n";
    const std::wstring kFile = f.WriteText(L"chunks.txt", t);
    SEditedMap m(3, 2);
    MakeLayer(m, 0, 0, 2, 10); // selected, unlocked: cleared
    MakeLayer(m, 1, 0, 2, 10); // not selected: kept
    MakeLayer(m, 2, 0, 2, 10); // selected but locked: kept
    m.kInfo.LockSector(2, 0);
    MakeUndoPoint(m);
    SSelection s(3, 2, {{0, 0}, {2, 0}});
    ASSERT_EQ(m.kEditor.ImportFromTxt(kFile.c_str(), &s, 0), Res_Ok);
    EXPECT_EQ(m.kEditor.GetNumUndoPoints(), 0u);
    EXPECT_EQ(LayersOf(m, 0, 0), std::vector<unsigned long>({5}));
    // The selection decides which sectors are cleared, not which are filled: layer 5 arrives here
    // next to the old layer 2.
    EXPECT_EQ(LayersOf(m, 1, 0), std::vector<unsigned long>({2, 5}));
    // The lock only prevents the clearing; the layer from the file is still added.
    EXPECT_EQ(LayersOf(m, 2, 0), std::vector<unsigned long>({2, 5}));
    for (unsigned long i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m.Layer(i, 0, 5)->dwFlags, 1u);
        EXPECT_EQ(m.Layer(i, 0, 5)->aMask[0], 255) << "row 0 read";
        EXPECT_EQ(m.Layer(i, 0, 5)->aMask[64], 0) << "row 1 not in the file";
    }
    // A missing file keeps the masks and the history.
    MakeUndoPoint(m);
    EXPECT_EQ(m.kEditor.ImportFromTxt((f.Path() + L"\\none.txt").c_str(), &s, 0), Res_Error);
    EXPECT_EQ(m.kEditor.GetNumUndoPoints(), 1u);
}

TEST(TerrainExchangeChunks, LayersOf96AndAboveAreSkippedWithTheirRows)
{
    layertest::CTempFolder f;
    std::wstring t = L"addterraincache:\r\n{\r\naddsector: 1 0\r\n{\r\naddlayer: 96\r\n{\r\n";
    for (int u = 0; u < 3; ++u)
        t += L"adddata: full\r\n";
    // A line with another keyword takes up no row: 0102 goes to row 0 and zz03 to row 1.
    t += L"}\r\naddlayer: 4\r\n{\r\nnote: x\r\nadddata: 0102\r\nadddata: zz03\r\n";
    // After two rows only 62 of these 70 fit into the mask; the others must not be written past
    // its end.
    for (int u = 0; u < 70; ++u)
        t += L"adddata: full\r\n";
    // Sector 9 9 lies outside the 3 x 2 map and must be passed over without an error.
    t += L"}\r\n}\r\naddsector: 9 9\r\n{\r\naddlayer: 1\r\n{\r\nadddata: full\r\n}\r\n}\r\n}\r\n";
    const std::wstring kFile = f.WriteText(L"chunks.txt", t);
    SEditedMap m(3, 2);
    SSelection s(3, 2);
    ASSERT_EQ(m.kEditor.ImportFromTxt(kFile.c_str(), &s, 1), Res_Ok);
    EXPECT_EQ(LayersOf(m, 1, 0), std::vector<unsigned long>({4}));
    const unsigned char* p = m.Layer(1, 0, 4)->aMask;
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 0) << "a short line gives 0";
    EXPECT_EQ(p[64], 0) << "a pair that is not hexadecimal gives 0";
    EXPECT_EQ(p[65], 3);
    EXPECT_EQ(p[66], 0);
    EXPECT_EQ(p[128], 255);
    EXPECT_EQ(p[4095], 255);
}

TEST(TerrainExchangeChunks, TheGameReaderLoadsTheExportToTheSameMasks)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"chunks.txt", {});
    SEditedMap m(3, 2);
    std::mt19937 r(121);
    for (unsigned long j = 0; j < 2; ++j)
        for (unsigned long i = 0; i < 3; ++i)
            for (int n = 0; n < 3; ++n)
            {
                // The layer is drawn at random, so a sector may get the same one twice and end up
                // with fewer than three.
                CKyr_Terrain::CLayerCache* p = MakeLayer(m, i, j, r() % 96, int(r() % 3 == 0 ? 255 : 0));
                // Scatters 200 bytes over 4096, so that many rows become digits instead of "full"
                // or "empty".
                for (int t = 0; t < 200; ++t)
                    p->aMask[r() % 4096] = static_cast<unsigned char>(r());
            }
    SSelection s(3, 2);
    s.All();
    ASSERT_EQ(m.kEditor.ExportToTxt(kFile.c_str(), &s, 0), Res_Ok);
    // A second terrain with the same world data, filled only from the file, shows whether the
    // game's reader agrees with the editor's writer.
    CKyr_Terrain kGame;
    kGame.SetWorldInitData(&m.kMap.kData);
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kFile.c_str(), 0), Res_Ok);
    ASSERT_EQ(kGame.LoadChunks(&kParser, nullptr), Res_Ok);
    EXPECT_EQ(worldtools::MaskSnapshot(kGame), worldtools::MaskSnapshot(m.kTerrain));
    // And the editor's own import into an empty map.
    SEditedMap n(3, 2);
    // The selection plays no part in what arrives here: the map has no layers to clear, and the
    // file names its sectors by their own positions.
    ASSERT_EQ(n.kEditor.ImportFromTxt(kFile.c_str(), &s, 0), Res_Ok);
    EXPECT_EQ(worldtools::MaskSnapshot(n.kTerrain), worldtools::MaskSnapshot(m.kTerrain));
}

// ---------------------------------------------------------------------------
// Height texture

TEST(TerrainExchangeTexture, RoundTripWithinOneGreyStepAndTheFileHoldsTheGrey)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"heights.tga", {});
    SEditedMap m(3, 2);
    // Spreads the heights over the whole range from -15 to 40, which is 55 m, in steps of 0.55 m.
    Paint(m, [](unsigned long x, unsigned long z) { return -15.0f + 55.0f * float((x * 7 + z * 31) % 101) / 100.0f; });
    m.At(0, 0) = -40.0f; // clamped to black
    m.At(1, 0) = 90.0f;  // and to white
    const std::vector<float> kBefore = worldtools::Snapshot(m.Heights());
    ASSERT_EQ(m.kEditor.Terrain_ExportToTexture(kFile.c_str()), Res_Ok);
    CGraphics_FrameBuffer kImage;
    ASSERT_EQ(kImage.LoadFile(kFile.c_str(), FrameBuffer_FormatTGA), Res_Ok);
    ASSERT_EQ(kImage.GetWidth(), 49u);
    ASSERT_EQ(kImage.GetHeight(), 33u);
    for (unsigned long y = 0; y < 33; ++y)
        for (unsigned long x = 0; x < 49; ++x)
        {
            // The image is upside down against the grid: image row 0 holds grid row 32. A height
            // of 0 gives 15 / 55 * 255 = 69.5, which is cut to grey 69.
            const float t = std::min(1.0f, std::max(0.0f, (m.At(x, 32 - y) + 15.0f) / 55.0f));
            const unsigned long g = static_cast<unsigned long>(std::floor(t * 255.0f));
            // The same grey fills all four channels, alpha included, so grey 69 is the colour
            // 0x45454545.
            ASSERT_EQ(kImage.GetColor(x, y), (g << 24) | (g << 16) | (g << 8) | g) << x << ", " << y;
        }
    // Flattens the map, so the heights checked below can only come from the file.
    Paint(m, [](unsigned long, unsigned long) { return 0.0f; });
    MakeUndoPoint(m);
    ASSERT_EQ(m.kEditor.Terrain_ImportFromTexture(kFile.c_str()), Res_Ok);
    EXPECT_EQ(m.kEditor.GetNumUndoPoints(), 0u);
    const std::vector<float> kAfter = worldtools::Snapshot(m.Heights());
    // The first two points were clamped on export and cannot come back, so they are checked apart
    // against -15 and 40. Cutting to a whole grey loses less than one step, 55 / 255 or about 0.22
    // m.
    for (size_t i = 2; i < kAfter.size(); ++i)
        ASSERT_NEAR(kAfter[i], kBefore[i], 55.0f / 255.0f + 1e-4f) << i;
    EXPECT_NEAR(kAfter[0], -15.0f, 1e-4f);
    EXPECT_NEAR(kAfter[1], 40.0f, 1e-4f);
    EXPECT_EQ(m.kEditor.IsSectorModified(2, 1), 1);
}

TEST(TerrainExchangeTexture, ASmallImageRepeatsItsLastColumnAndRowAndEmptyOnesAreRefused)
{
    layertest::CTempFolder f;
    const std::wstring kFile = f.Write(L"small.tga", {});
    CGraphics_FrameBuffer kImage;
    ASSERT_EQ(kImage.Create(2, 2), Res_Ok);
    const unsigned long kGrey[2][2] = {{0, 51}, {102, 255}}; // [y][x]
    // The grey goes only into bits 16 to 23, so the expected heights hold only if the import reads
    // that channel.
    for (unsigned long y = 0; y < 2; ++y)
        for (unsigned long x = 0; x < 2; ++x)
            kImage.SetColor(x, y, 0xFF000000 | kGrey[y][x] << 16);
    ASSERT_EQ(kImage.SaveToFile(kFile.c_str(), FrameBuffer_FormatTGA), Res_Ok);
    SEditedMap m(3, 2);
    ASSERT_EQ(m.kEditor.Terrain_ImportFromTexture(kFile.c_str()), Res_Ok);
    for (unsigned long z = 0; z <= 32; ++z)
        for (unsigned long x = 0; x <= 48; ++x)
        {
            // Grid row 32 takes image row 0, and row 31 and those below it take image row 1. Point
            // (0, 0) thus gets grey 102, which is -15 + 55 * 102 / 255 = 7.
            const unsigned long c = kGrey[z == 32 ? 0 : 1][x == 0 ? 0 : 1];
            ASSERT_NEAR(m.At(x, z), -15.0f + 55.0f * float(c) / 255.0f, 1e-3f) << x << ", " << z;
        }

    // A missing file and an image without pixels: 0, the heights kept, the
    // history dropped before the load.
    const std::vector<float> kBefore = worldtools::Snapshot(m.Heights());
    // A bare 18-byte TGA header: type 2 is uncompressed true colour and byte 16 the bits per
    // pixel, while width and height stay 0.
    unsigned char kEmpty[18] = {0, 0, 2};
    kEmpty[16] = 32;
    const std::wstring kZero = f.Write(L"zero.tga", fuzztest::Bytes(kEmpty, kEmpty + 18));
    for (const std::wstring& p : {kZero, f.Path() + L"\\missing.tga"})
    {
        // Works on each pass because the refused import has emptied the history again.
        MakeUndoPoint(m);
        exchangetest::CLogLines kLog;
        EXPECT_EQ(m.kEditor.Terrain_ImportFromTexture(p.c_str()), Res_Error);
        ASSERT_FALSE(kLog.k.empty());
        EXPECT_EQ(kLog.k.back().first, 3u);
        EXPECT_EQ(kLog.k.back().second, L"CKyr_TerrainEditor::Terrain_ImportFromTexture: failed to open texture file");
        // Differs from the two text imports, where a missing file leaves the history in place.
        EXPECT_EQ(m.kEditor.GetNumUndoPoints(), 0u);
        EXPECT_EQ(worldtools::Snapshot(m.Heights()), kBefore);
    }
}

// ---------------------------------------------------------------------------
// The other files and the safe writes

TEST(TerrainExchangeFiles, ModifiedListTerrainFileAndHeightsBesideIt)
{
    layertest::CTempFolder f;
    const std::wstring kList = f.Write(L"modified.txt", {});
    SEditedMap m(3, 2);
    *m.kEditor.GetSectorModifiedFlags().GetData(2, 0) = 1;
    *m.kEditor.GetSectorModifiedFlags().GetData(1, 1) = 1;
    ASSERT_EQ(m.kEditor.SaveHeightModificationsToFile(kList.c_str()), Res_Ok);
    // The list goes row by row, so (2, 0) comes before (1, 1).
    EXPECT_EQ(ReadText(kList), L"sectormodified: 2 0\r\nsectormodified: 1 1\r\n");

    MakeLayer(m, 1, 0, 6, 99);
    Paint(m, Pattern);
    const std::wstring kChunks = f.Write(L"level.terrain_chunks", {});
    const std::wstring kHeights = f.Write(L"level.terrain_height", {});
    // Gets only the path of the chunk file but also writes the heights into the file of the same
    // name ending in .terrain_height.
    ASSERT_EQ(m.kEditor.SaveToFile(kChunks.c_str()), Res_Ok);
    CKyr_Terrain kGame;
    kGame.SetWorldInitData(&m.kMap.kData);
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kChunks.c_str(), 0), Res_Ok);
    kGame.LoadChunks(&kParser, nullptr);
    EXPECT_EQ(worldtools::MaskSnapshot(kGame), worldtools::MaskSnapshot(m.kTerrain));
    layertest::SMap kOther(3, 2);
    // Loaded into another map of the same size, so the comparison covers the file and not the
    // memory it was saved from.
    ASSERT_EQ(kOther.kHeights.LoadFromFile(kHeights.c_str(), nullptr), Res_Ok);
    EXPECT_EQ(worldtools::Snapshot(kOther.kHeights.GetHeight()), worldtools::Snapshot(m.Heights()));

    // Load drops the history and reads the layer graphs through the terrain.
    MakeUndoPoint(m);
    CFile_Parser kGraphs;
    const fuzztest::Bytes k = fuzztest::Wide(layertest::LayerFile({layertest::LayerNodes(L"a.material")}));
    kGraphs.AddMemory(k.data(), static_cast<unsigned long>(k.size()));
    EXPECT_EQ(m.kEditor.Load(&kGraphs, nullptr), Res_Ok);
    EXPECT_EQ(m.kEditor.GetNumUndoPoints(), 0u);
    // The graph file names one material, which must have reached the terrain through the editor's
    // Load.
    EXPECT_GE(m.kTerrain.GetNumMaterials(), 1u);
}

TEST(TerrainExchangeFiles, AFailedWriteKeepsTheOldFile)
{
    layertest::CTempFolder f;
    const fuzztest::Bytes kOld = fuzztest::Wide(L"old\r\n");
    SEditedMap m(3, 2);
    MakeLayer(m, 0, 0, 1, 7);
    SSelection s(3, 2);
    s.All();
    using Export = std::function<Result(const wchar_t*)>;
    // Each writer is wrapped to take only a path, so that one loop can check them all.
    const std::vector<std::pair<const wchar_t*, Export>> kWriters = {
        {L"a.txt", [&](const wchar_t* p) { return m.kEditor.ExportHeightsToTxt(p, &s, 0); }},
        {L"b.txt", [&](const wchar_t* p) { return m.kEditor.ExportToTxt(p, &s, 0); }},
        {L"c.tga", [&](const wchar_t* p) { return m.kEditor.Terrain_ExportToTexture(p); }},
        {L"d.txt", [&](const wchar_t* p) { return m.kEditor.SaveHeightModificationsToFile(p); }},
        {L"e.terrain_chunks", [&](const wchar_t* p) { return m.kEditor.SaveToFile(p); }}};
    *m.kEditor.GetSectorModifiedFlags().GetData(0, 0) = 1;
    for (const auto& w : kWriters)
    {
        // Puts the old content in place first, so that a write which empties or shortens the file
        // shows below.
        const std::wstring p = f.Write(w.first, kOld);
        exchangetest::CLogLines kLog;
        CFile_Saver::SetWriteFailureForTests(1);
        // EXPECT and not ASSERT: the test must go on to the next line even if this fails.
        EXPECT_EQ(w.second(p.c_str()), Res_Error) << w.first;
        // The setting is static in CFile_Saver and not tied to one saver, so it is taken back
        // right after the call.
        CFile_Saver::SetWriteFailureForTests(0);
        if (std::wstring(w.first) == L"c.tga")
        {
            ASSERT_FALSE(kLog.k.empty());
            EXPECT_EQ(kLog.k.back().second,
                      L"CKyr_TerrainEditor::Terrain_ExportToTexture: failed to open texture file");
            EXPECT_EQ(kLog.k.back().first, 3u);
        }
        EXPECT_EQ(exchangetest::ReadBytes(p), kOld) << w.first;
    }
}

// ---------------------------------------------------------------------------
// Records

TEST(TerrainRecords, FieldsLieAtTheirByteOffsets)
{
    SSectorHeightsUpdate h = {};
    h.dwType = 3;
    h.dwColumn = 0x11223344;
    h.dwRow = 0x55667788;
    // Element 39, which lies 16 + 4 * 39 = 172 bytes into the record.
    h.aHeights[17 * 2 + 5] = 1.25f;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&h);
    // 16 bytes before the heights and 17 * 17 floats of four bytes: 16 + 1156 = 1172.
    EXPECT_EQ(sizeof(h), 1172u);
    EXPECT_EQ(p[0], 3);
    // The lowest byte comes first, so 0x11223344 starts with 0x44 and ends with 0x11.
    EXPECT_EQ(p[8], 0x44);
    EXPECT_EQ(p[11], 0x11);
    EXPECT_EQ(p[12], 0x88);
    float f = 0.0f;
    std::memcpy(&f, p + 16 + 4 * (17 * 2 + 5), 4);
    EXPECT_EQ(f, 1.25f);

    SSectorChunkUpdate c = {};
    c.dwHeader = 0xA1;
    c.dwColumn = 0xB2;
    c.dwRow = 0xC3;
    c.dwLayer = 0xD4;
    c.aMask[64 * 3 + 2] = 0xE5;
    const unsigned char* q = reinterpret_cast<const unsigned char*>(&c);
    // 24 bytes before the mask and 64 * 64 weights: 24 + 4096 = 4120. The extra four bytes against
    // the height record are the layer and its header less the missing padding.
    EXPECT_EQ(sizeof(c), 4120u);
    EXPECT_EQ(q[8], 0xA1);
    EXPECT_EQ(q[12], 0xB2);
    EXPECT_EQ(q[16], 0xC3);
    EXPECT_EQ(q[20], 0xD4);
    EXPECT_EQ(q[24 + 64 * 3 + 2], 0xE5);
}

TEST(TerrainRecords, SectorHeightsCopyTheirPointsIntoAnotherSectorOnly)
{
    SEditedMap m(3, 2);
    Paint(m, Pattern);
    SSectorHeightsUpdate r = {};
    ASSERT_EQ(m.kEditor.GetSectorHeights(0, 0, &r), Res_Ok);
    EXPECT_EQ(r.aHeights[17 * 16 + 16], Pattern(16, 16));
    // The record is stored column by column: the index is 17 * column + row, so this is column 3,
    // row 9. The corner checked above reads the same in either order.
    EXPECT_EQ(r.aHeights[17 * 3 + 9], Pattern(3, 9));
    MakeUndoPoint(m);
    const std::vector<float> kBefore = worldtools::Snapshot(m.Heights());
    // The same record is sent to sector (2, 1) by changing only its column and row.
    r.dwColumn = 2;
    r.dwRow = 1;
    ASSERT_EQ(m.kEditor.SetSectorHeights(&r), Res_Ok);
    EXPECT_EQ(m.kEditor.GetNumUndoPoints(), 1u) << "no undo point, the history kept";
    // Sector (2, 1) starts at point (32, 16), so a change left of or above it would be a write
    // into a neighbour.
    for (const auto& d : worldtools::Diff(kBefore, worldtools::Snapshot(m.Heights()), 49))
    {
        ASSERT_GE(d.first, 32u);
        ASSERT_GE(d.second, 16u);
    }
    // Both ends are included: a record carries 17 x 17 points with the borders, here even the
    // map's last column 48 and row 32.
    for (unsigned long c = 0; c <= 16; ++c)
        for (unsigned long z = 0; z <= 16; ++z)
            ASSERT_EQ(m.At(32 + c, 16 + z), Pattern(c, z)) << c << ", " << z;
    EXPECT_EQ(m.kEditor.IsSectorModified(2, 1), 1);
    EXPECT_EQ(m.kEditor.IsSectorModified(0, 0), 0);

    // Outside the grid: Get refuses, Set changes nothing and answers 1.
    EXPECT_EQ(m.kEditor.GetSectorHeights(3, 0, &r), Res_Error);
    const std::vector<float> kNow = worldtools::Snapshot(m.Heights());
    // Multiplied by 16 in 32 bits this column would wrap round, so it has to be refused as a
    // sector index.
    r.dwColumn = 0xFFFFFFFF;
    EXPECT_EQ(m.kEditor.SetSectorHeights(&r), Res_Ok);
    r.dwColumn = 0;
    r.dwRow = 2;
    EXPECT_EQ(m.kEditor.SetSectorHeights(&r), Res_Ok);
    EXPECT_EQ(worldtools::Snapshot(m.Heights()), kNow);
}

TEST(TerrainRecords, ChunkRecordsReadActiveLayersAndWriteOnlyExistingOnes)
{
    SEditedMap m(3, 2);
    CKyr_Terrain::CLayerCache* a = MakeLayer(m, 1, 1, 8, 33);
    // Layer 9 exists but is inactive, which separates "inactive" from "missing" in the checks
    // below.
    MakeLayer(m, 1, 1, 9, 44, 0);
    SSectorChunkUpdate r = {};
    r.dwColumn = 1;
    r.dwRow = 1;
    r.dwLayer = 8;
    r.dwHeader = 77;
    ASSERT_EQ(m.kEditor.GetChunkData(&r), Res_Ok);
    EXPECT_EQ(r.aMask[100], 33);
    r.dwLayer = 9;
    EXPECT_EQ(m.kEditor.GetChunkData(&r), Res_Error) << "inactive";
    r.dwLayer = 10;
    EXPECT_EQ(m.kEditor.GetChunkData(&r), Res_Error) << "missing";
    r.dwLayer = 96;
    EXPECT_EQ(m.kEditor.GetChunkData(&r), Res_Error);
    r.dwColumn = 3;
    EXPECT_EQ(m.kEditor.GetChunkData(&r), Res_Error) << "outside";

    // Set: into layer 9 (inactive), flags kept.
    for (int i = 0; i < 4096; ++i)
        r.aMask[i] = static_cast<unsigned char>(i * 3);
    r.dwColumn = 1;
    // Reading refuses an inactive layer, but writing accepts it, as long as the layer exists.
    r.dwLayer = 9;
    ASSERT_EQ(m.kEditor.SetChunkData(&r), Res_Ok);
    EXPECT_EQ(std::memcmp(m.Layer(1, 1, 9)->aMask, r.aMask, 4096), 0);
    EXPECT_EQ(m.Layer(1, 1, 9)->dwFlags, 0u);
    // The refusals: a layer the sector lacks, 96 and above; outside: 1.
    const std::vector<unsigned char> kMasks = worldtools::MaskSnapshot(m.kTerrain);
    r.dwLayer = 10;
    EXPECT_EQ(m.kEditor.SetChunkData(&r), Res_Error);
    r.dwLayer = 96;
    EXPECT_EQ(m.kEditor.SetChunkData(&r), Res_Error);
    r.dwLayer = 0xFFFFFFFF;
    EXPECT_EQ(m.kEditor.SetChunkData(&r), Res_Error);
    // Layer 8 exists in sector (1, 1), but row 2 is outside the map. That answers 1 and changes
    // nothing, while a layer the sector lacks answers 0.
    r.dwLayer = 8;
    r.dwRow = 2;
    EXPECT_EQ(m.kEditor.SetChunkData(&r), Res_Ok);
    EXPECT_EQ(worldtools::MaskSnapshot(m.kTerrain), kMasks);
    // Layer 8 still has its first weight, so none of the refused records reached it.
    EXPECT_EQ(a->aMask[0], 33);
}

TEST(TerrainRecords, SectorsOfMoreThan16SquaresRefuseTheHeightRecords)
{
    // Sectors of 32 squares have 33 x 33 points, while a record holds 17 x 17.
    layertest::SMap kMap(2, 2, 32, 3.0f);
    CKyr_TerrainEditor e;
    e.SetWorldInitData(&kMap.kData);
    e.Create(nullptr, &kMap.kData, nullptr, &kMap.kHeights);
    SSectorHeightsUpdate r = {};
    r.dwColumn = 1;
    r.dwRow = 1;
    // Not 0, so that a partial write would show against the flat map at the end.
    for (float& f : r.aHeights)
        f = 5.0f;
    exchangetest::CLogLines kLog;
    EXPECT_EQ(e.GetSectorHeights(0, 0, &r), Res_Error);
    EXPECT_EQ(e.SetSectorHeights(&r), Res_Error);
    // One log line for the refused read and one for the refused write.
    ASSERT_EQ(kLog.k.size(), 2u);
    for (const auto& l : kLog.k)
    {
        EXPECT_EQ(l.first, 2u);
        EXPECT_NE(l.second.find(L"sectors of 32 x 32 squares do not fit the record"), std::wstring::npos) << l.second;
    }
    // Two sectors of 32 squares make 65 points on each side, and all of them are still 0.
    EXPECT_EQ(worldtools::Snapshot(kMap.kHeights.GetHeight()), std::vector<float>(65 * 65, 0.0f));
}
