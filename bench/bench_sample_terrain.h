// The terrain benchmarks' ground: the play-size sample level's map and
// heights (maps\kyr\level_a\, read from the run folder), or a generated flat
// grid of the same size when the build has not made the level; the rounds
// that time two pieces of work in turn; block text lines and their bare
// writer.
#pragma once

#include "bench_clock.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include <algorithm>
#include <string>
#include <vector>

namespace sampleterrain
{
const wchar_t* const Level = L"maps\\kyr\\level_a\\";

inline std::wstring LevelFile(const wchar_t* lpName) { return std::wstring(Level) + lpName; }

// True when the sample level was read, false for the generated grid.
inline bool Load(CKyr_WorldInitData& kData, CKyr_TerrainHeights& kHeights)
{
    if (kData.LoadFromFile(LevelFile(L"mapinfo.txt").c_str(), nullptr) == Res_Ok && kHeights.Create(&kData) == Res_Ok &&
        kHeights.LoadFromFile(LevelFile(L"level.terrain_height").c_str(), nullptr) == Res_Ok)
        return true;
    CFile_Parser kParser;
    const wchar_t kText[] = L"\xFEFF{\r\naddlookuptexelspersquare: 4\r\naddmapwidth: 384\r\naddmapheight: "
                            L"128\r\naddsectorwidth: 16\r\naddsectorheight: 16\r\naddsquaresize: 3.0\r\n}\r\n";
    kParser.AddMemory(kText, sizeof(kText) - sizeof(wchar_t));
    kData.Load(&kParser, nullptr);
    kHeights.Create(&kData);
    return false;
}

// The lines of a block text file without their indentation.
inline std::vector<std::wstring> FileLines(const std::wstring& kPath)
{
    std::vector<std::wstring> k;
    CFile_Parser p;
    p.Load(kPath.c_str(), 0);
    wchar_t sz[Parser_LineSize];
    while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
    {
        std::wstring l(sz);
        l.erase(0, l.find_first_not_of(L"\t "));
        while (!l.empty() && (l.back() == L'\r' || l.back() == L'\n'))
            l.pop_back();
        if (!l.empty())
            k.push_back(l);
    }
    return k;
}

// The bare block writer writing such lines ("{" and "}" open and close).
inline void BareWrite(const std::wstring& kPath, const std::vector<std::wstring>& kLines)
{
    CFile_Saver s;
    s.SaveReplacing(kPath.c_str(), 0);
    for (const std::wstring& k : kLines)
        k == L"{" ? s.StartBlock() : k == L"}" ? s.EndBlock() : s.Write(0, L"%s", k.c_str());
    s.Close();
}

// Five rounds of each, taken in turn; the best round of each, in seconds.
template <class A, class B> void BestInTurn(A fnA, B fnB, double& dA, double& dB)
{
    dA = dB = 1e9;
    for (int r = 0; r < 5; ++r)
    {
        double t0 = Now();
        fnA();
        dA = std::min(dA, Now() - t0);
        t0 = Now();
        fnB();
        dB = std::min(dB, Now() - t0);
    }
}
} // namespace sampleterrain
