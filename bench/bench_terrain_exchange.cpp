// The terrain exchange files and map bitmaps on the play-size sample terrain
// (maps\kyr\level_a\; a generated grid of the same size with layers in every
// sector when the build has not made it), every sector selected:
// - ExportToTxt and ExportHeightsToTxt beside the bare block writer writing
//   the same lines;
// - ImportFromTxt beside a bare parser pass over the same file with the same
//   hexadecimal reads into a flat array;
// - the three bitmap modes beside a plain loop of SetPixel calls on the same
//   memory DC.
// Best of five rounds taken in turn; ratios are plain / ours.
#include "bench_sample_terrain.h"
#include "plugin_world_terraineditor.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_gui_bitmap.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_system_init.h"
#include "core_system_text.h"
#include "plugin_world_editinfo.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using sampleterrain::BareWrite;
using sampleterrain::BestInTurn;
using sampleterrain::FileLines;
using sampleterrain::LevelFile;

int Hex(wchar_t c)
{
    return c >= L'0' && c <= L'9'   ? c - L'0'
           : c >= L'a' && c <= L'f' ? c - L'a' + 10
           : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                    : -1;
}

// Every "adddata:" row of the file into the next 64 bytes of a flat array.
size_t BareRead(const std::wstring& kPath, std::vector<unsigned char>& kFlat)
{
    CFile_Parser p;
    p.Load(kPath.c_str(), 0);
    wchar_t sz[Parser_LineSize];
    size_t n = 0;
    while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* l = sz;
        while (*l == L'\t')
            ++l;
        if (!RecognizeWord(L"adddata:", l))
            continue;
        const wchar_t* v = l + 9;
        unsigned char* o = &kFlat[(n++ * 64) % kFlat.size()];
        if (RecognizeWord(L"full", v) || RecognizeWord(L"empty", v))
        {
            std::memset(o, v[0] == L'f' ? 255 : 0, 64);
            continue;
        }
        const size_t dwLength = std::wcslen(v);
        for (size_t i = 0; i < 64; ++i)
        {
            const int a = 2 * i + 1 < dwLength ? Hex(v[2 * i]) : -1, b = 2 * i + 1 < dwLength ? Hex(v[2 * i + 1]) : -1;
            o[i] = static_cast<unsigned char>(a >= 0 && b >= 0 ? 16 * a + b : 0);
        }
    }
    return n;
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    CKyr_WorldInitData kData;
    CKyr_TerrainHeights kHeights;
    const bool bLevel = sampleterrain::Load(kData, kHeights);
    CKyr_Terrain kTerrain;
    kTerrain.Create(nullptr, &kData, nullptr, &kHeights);
    CFile_Parser kChunks;
    if (!bLevel || kChunks.Load(LevelFile(L"level.terrain_chunks").c_str(), 0) != Res_Ok)
        kTerrain.LoadChunks(nullptr, nullptr);
    else
        kTerrain.LoadChunks(&kChunks, nullptr);
    const unsigned long nsx = unsigned(kData.GetNumSectorsPerMapWidth()),
                        nsz = unsigned(kData.GetNumSectorsPerMapHeight());
    // Every sector gets two active layers with mixed rows besides its own.
    for (unsigned long j = 0; j < nsz; ++j)
        for (unsigned long i = 0; i < nsx; ++i)
            for (unsigned long k : {40ul, 41ul})
                if (CKyr_Terrain::CLayerCache* p = kTerrain.AddLayerToSector(i, j, k))
                {
                    p->dwFlags = 1;
                    for (int t = 0; t < 4096; ++t)
                        p->aMask[t] = static_cast<unsigned char>(t < 1024 ? 255 : (t * 7 + i) & 255);
                }
    CKyr_WorldEditInfo kInfo;
    kInfo.Create(&kData, L"");
    CKyr_TerrainEditor e;
    e.SetWorldInitData(&kData);
    e.SetTerrain(&kTerrain);
    e.Create(nullptr, &kData, nullptr, &kHeights);
    e.SetWorldEditInfo(&kInfo);
    std::printf("grid: %d x %d squares, %lu x %lu sectors (%s)\n", kData.GetMapWidth(), kData.GetMapHeight(), nsx, nsz,
                bLevel ? "maps\\kyr\\level_a" : "generated; run the build for the sample level");
    TMatrix<int> kAll;
    kAll.Create(nsx, nsz);
    for (unsigned long j = 0; j < nsz; ++j)
        for (unsigned long i = 0; i < nsx; ++i)
            *kAll.GetData(i, j) = 1;

    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kOurs = std::wstring(szTemp) + L"bench_terrain_exchange_ours.txt";
    const std::wstring kBare = std::wstring(szTemp) + L"bench_terrain_exchange_bare.txt";
    const std::wstring kChunksFile = std::wstring(szTemp) + L"bench_terrain_exchange_chunks.txt";

    // The two writers beside the bare block writer.
    struct SWriter
    {
        const char* lpName;
        Result (CKyr_TerrainEditor::*fn)(const wchar_t*, TMatrix<int>*, int);
    };
    for (const SWriter& w : {SWriter{"ExportToTxt", &CKyr_TerrainEditor::ExportToTxt},
                             SWriter{"ExportHeightsToTxt", &CKyr_TerrainEditor::ExportHeightsToTxt}})
    {
        (e.*w.fn)(kOurs.c_str(), &kAll, 0);
        const std::vector<std::wstring> kLines = FileLines(kOurs);
        double dOurs, dPlain;
        BestInTurn([&] { (e.*w.fn)(kOurs.c_str(), &kAll, 0); }, [&] { BareWrite(kBare, kLines); }, dOurs, dPlain);
        std::printf("%s of every sector (%zu lines): ours %.2f ms, bare writer %.2f ms; bare / ours = %.2f (target >= "
                    "0.7)\n",
                    w.lpName, kLines.size(), dOurs * 1e3, dPlain * 1e3, dPlain / dOurs);
    }

    // The chunk import beside the bare parser pass.
    e.ExportToTxt(kChunksFile.c_str(), &kAll, 0);
    std::vector<unsigned char> kFlat(size_t(nsx) * nsz * 96 * 4096);
    size_t dwRows = 0;
    double dImport, dBareRead;
    BestInTurn([&] { e.ImportFromTxt(kChunksFile.c_str(), &kAll, 0); }, [&] { dwRows = BareRead(kChunksFile, kFlat); },
               dImport, dBareRead);
    std::printf("ImportFromTxt of every sector (%zu rows): ours %.2f ms, bare parser pass %.2f ms; bare / ours = %.2f "
                "(target >= 0.6)\n",
                dwRows, dImport * 1e3, dBareRead * 1e3, dBareRead / dImport);

    // The bitmaps beside SetPixel on the same memory DC.
    CGui_System* lpPrevious = Gui;
    CGui_System* lpGui = new CGui_System;
    Gui = lpGui;
    FillStandardTheme(lpGui->AddTheme(), 1, L"textures\\icons.tga");
    CGui_Bitmap kBitmap;
    kBitmap.Create(512, 512, 32);
    HDC hScreen = GetDC(GetDesktopWindow());
    HDC hDC = CreateCompatibleDC(hScreen);
    for (unsigned long dwMode = 0; dwMode < 3; ++dwMode)
    {
        double dOurs, dPlain;
        BestInTurn(
            [&] {
                for (int n = 0; n < 10; ++n)
                    e.Terrain_CreateHeightsBitmap(&kBitmap, dwMode, 0, 0);
            },
            [&] {
                for (int n = 0; n < 10; ++n)
                {
                    HBITMAP hOld = kBitmap.Activate(hDC);
                    for (int y = 0; y < 512; ++y)
                        for (int x = 0; x < 512; ++x)
                            SetPixel(hDC, x, y, RGB(x & 255, y & 255, n));
                    kBitmap.Deactivate(hDC, hOld);
                }
            },
            dOurs, dPlain);
        std::printf("bitmap mode %lu, 10 times: ours %.2f ms, SetPixel loop %.2f ms; plain / ours = %.2f (target >= "
                    "0.8)\n",
                    dwMode, dOurs * 1e3, dPlain * 1e3, dPlain / dOurs);
    }
    DeleteDC(hDC);
    ReleaseDC(GetDesktopWindow(), hScreen);
    Gui = lpPrevious;
    delete lpGui;
    DeleteFileW(kOurs.c_str());
    DeleteFileW(kBare.c_str());
    DeleteFileW(kChunksFile.c_str());
    return 0;
}
