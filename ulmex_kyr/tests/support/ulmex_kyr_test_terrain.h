// Test helpers of the terrain: map descriptions from block text held in
// memory, height grids filled from a table of values, and the sample levels
// the build puts into the run folder. What an object saves is
// fuzztest::Written, a whole file CTestFiles::Read.
#pragma once

#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include "core_file_parser.h"
#include "core_test_files.h"
#include "core_test_fuzz_blocktext.h"

#include <string>
#include <vector>

namespace terraintest
{
typedef fuzztest::Bytes Bytes;

// Loads the bytes into the object through a parser that holds them.
inline void LoadBytes(CFile_IOObject& kObject, const Bytes& kBytes)
{
    CFile_Parser kParser;
    if (!kBytes.empty())
        kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    kObject.Load(&kParser, nullptr);
}

// Loads the lines (CR LF after each) as block text.
inline void LoadLines(CFile_IOObject& kObject, const std::vector<std::wstring>& kLines)
{
    std::wstring kText;
    for (const std::wstring& kLine : kLines)
        kText += kLine + L"\r\n";
    LoadBytes(kObject, fuzztest::Wide(kText));
}

// A map description of iWidth x iHeight squares of fSquare metres.
inline void MakeMap(CKyr_WorldInitData& kData, int iWidth, int iHeight, float fSquare, int iSector = 16,
                    int iLookups = 4)
{
    wchar_t szSquare[64];
    _snwprintf(szSquare, 64, L"%f", static_cast<double>(fSquare));
    LoadLines(kData,
              {L"{", L"\taddlookuptexelspersquare: " + std::to_wstring(iLookups),
               L"\taddmapwidth: " + std::to_wstring(iWidth), L"\taddmapheight: " + std::to_wstring(iHeight),
               L"\taddsectorwidth: " + std::to_wstring(iSector), L"\taddsectorheight: " + std::to_wstring(iSector),
               L"\taddsquaresize: " + std::wstring(szSquare), L"\twatermaterial: ", L"}"});
}

// Creates the grid over the description and sets its heights row by row
// (x inner), then the normals.
inline void Fill(CKyr_TerrainHeights& kHeights, CKyr_WorldInitData& kData, const std::vector<float>& kValues)
{
    kHeights.Create(&kData);
    TMatrix<float>& kMatrix = kHeights.GetHeight();
    for (size_t i = 0; i < kValues.size() && i < kMatrix.GetWidth() * kMatrix.GetHeight(); ++i)
        *kMatrix.GetData(static_cast<unsigned long>(i % kMatrix.GetWidth()),
                         static_cast<unsigned long>(i / kMatrix.GetWidth())) = kValues[i];
    kHeights.CalculateNormals(0, 0, kMatrix.GetWidth(), kMatrix.GetHeight());
}

// The sample levels in the run folder (the tests' working folder).
const wchar_t* const SmallLevel = L"maps\\kyr\\level_small\\";
const wchar_t* const PlayLevel = L"maps\\kyr\\level_a\\";

inline std::wstring LevelFile(const wchar_t* lpLevel, const wchar_t* lpName) { return std::wstring(lpLevel) + lpName; }
} // namespace terraintest
