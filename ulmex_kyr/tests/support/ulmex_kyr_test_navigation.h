// Navigation graphs made by hand: the level.ai text of given positions and
// neighbour lists, loaded into an AI system through its own reader (also
// used by the path-search benchmark, so it needs no test framework).
#pragma once

#include "core_file_parser.h"
#include "ulmex_kyr_aisystem.h"

#include <cstdio>
#include <string>
#include <vector>

namespace navtest
{
// The file text of the graph (no emitters).
inline std::wstring GraphText(const std::vector<CMath_Vector3>& kPositions,
                              const std::vector<std::vector<unsigned long>>& kLists)
{
    std::wstring k = L"{\n";
    wchar_t sz[160];
    for (const CMath_Vector3& p : kPositions)
    {
        _snwprintf(sz, 160, L"addnode:\n{\naddposition: %.9g %.9g %.9g\naddflags: 0\n}\n", static_cast<double>(p.x),
                   static_cast<double>(p.y), static_cast<double>(p.z));
        k += sz;
    }
    for (const std::vector<unsigned long>& kList : kLists)
    {
        k += L"addedge:\n{\n";
        for (unsigned long n : kList)
        {
            _snwprintf(sz, 160, L"addedge: %lu\n", n);
            k += sz;
        }
        k += L"}\n";
    }
    return k + L"}\n";
}

inline Result MakeGraph(CKyr_AISystem& kSystem, const std::vector<CMath_Vector3>& kPositions,
                        const std::vector<std::vector<unsigned long>>& kLists)
{
    const std::wstring kText = GraphText(kPositions, kLists);
    std::vector<unsigned char> kBytes = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        if (c == L'\n')
            kBytes.insert(kBytes.end(), {'\r', 0});
        kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
        kBytes.push_back(static_cast<unsigned char>(c >> 8));
    }
    CFile_Parser kParser;
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
    return kSystem.Load(&kParser, nullptr);
}
} // namespace navtest
