// The checker's reader of level.terrain_data: what it keeps of the sample
// level's file and of files with too many, no or unreadable entries, and
// mutated files that it reads within bounds, without a crash.
#include "editor_world_check_graphs.h"

#include "core_test_fuzz.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
using worldcheck::LayerGraphLines;
using worldcheck::ReadLayerGraphs;
using worldcheck::SLayerGraphs;

// Relative to the working folder. The fuzz test also opens it with a plain file stream, so there
// it has to exist as a file on disk and not just inside a package.
const wchar_t* const SampleFile = L"maps\\kyr\\level_a\\level.terrain_data";

std::wstring TempFile(const wchar_t* lpName)
{
    wchar_t sz[MAX_PATH];
    GetTempPathW(MAX_PATH, sz);
    // GetTempPathW ends its answer with a backslash, so the name follows directly. The process id
    // keeps two test programs running at once from writing the same file.
    return std::wstring(sz) + L"editor_world_check_" + std::to_wstring(GetCurrentProcessId()) + L"_" + lpName;
}

fuzztest::Bytes ReadBytes(const std::wstring& kPath)
{
    // A file that cannot be opened gives no bytes and no error, which is why the caller checks the
    // size first.
    std::ifstream f(kPath.c_str(), std::ios::binary);
    return fuzztest::Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::wstring& kPath, const fuzztest::Bytes& k)
{
    // Truncation matters because the fuzz loop reuses one path: a shorter input must not keep the
    // tail of a longer one before it.
    std::ofstream f(kPath.c_str(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(k.data()), static_cast<std::streamsize>(k.size()));
}

// A layer file of n entries, entry k a "Layer" node linked to a "Material"
// naming file k.
std::wstring LayersText(unsigned long n)
{
    // The outer braces are written even for n = 0, which gives a readable file without entries. In
    // an entry the "Layer" node comes first, so "addlink: 1 0" points at node 1, the "Material",
    // at sublink 0.
    std::wstring k = L"{\r\n";
    for (unsigned long i = 0; i < n; ++i)
        k += L"addlayer:\r\n{\r\naddnode:\r\n{\r\naddlink: 1 0\r\naddnodedata:\r\n{\r\nname: Layer\r\narguments: "
             L"0\r\n}\r\n}\r\naddnode:\r\n{\r\naddnodedata:\r\n{\r\nname: Material\r\narguments: 1\r\naddarg:\r\n{\r\n"
             L"setname: materialfile\r\nsettype: char\r\nsetdata: m" +
             std::to_wstring(i) + L".material\r\n}\r\n}\r\n}\r\n}\r\n";
    return k + L"}\r\n";
}

struct SCase
{
    const char* lpName;
    unsigned long dwEntries;   // entries in the file written (0xFFFFFFFF: no file)
    int iRead;                 // ReadLayerGraphs' answer
    unsigned long dwExpected;  // "addlayer:" lines read
    unsigned long dwKept;      // graphs kept
};
} // namespace

TEST(WorldCheckGraphs, TheSampleFileReadsAsTheGameReadsIt)
{
    SLayerGraphs k;
    ASSERT_EQ(ReadLayerGraphs(SampleFile, k), 1);
    ASSERT_GT(k.kGraphs.size(), 0u);
    // Equality holds because the sample has no more than 96 entries; beyond that the count would
    // exceed the graphs kept.
    EXPECT_EQ(k.kGraphs.size(), k.dwEntries);
    // Every layer's first node is its "Layer", linked (link 0) to a
    // "Material" naming a material file.
    for (size_t g = 0; g < k.kGraphs.size(); ++g)
    {
        worldcheck::LayerGraph& r = *k.kGraphs[g];
        ASSERT_GE(r.GetNumItems(), 2u) << g;
        unsigned long dwTarget = 0, dwSubLink = 0;
        // The target becomes a node index on the next lines, so a missing link has to stop the
        // test here.
        ASSERT_EQ(r.GetNode(0)->GetLink(0, &dwTarget, &dwSubLink), Res_Ok);
        ASSERT_STREQ(r.GetNode(dwTarget)->GetName()->Get(), L"Material") << g;
        EXPECT_NE(std::wstring(r.GetNode(dwTarget)->GetDataByName(L"materialfile", 0)->GetString()).find(L".material"),
                  std::wstring::npos);
    }
    const std::string kLines = LayerGraphLines(k);
    // Position 0 means the text opens with this header. The same number stands in both places
    // because nothing was dropped.
    EXPECT_EQ(kLines.find("graphs: entries " + std::to_string(k.dwEntries) + "; kept " + std::to_string(k.dwEntries)),
              0u);
    EXPECT_NE(kLines.find("node 0 0: Layer; links 1.0"), std::string::npos) << kLines.substr(0, 400);
    EXPECT_NE(kLines.find("materialfile string materials\\kyr\\terrain\\"), std::string::npos);
}

TEST(WorldCheckGraphs, EntriesPastTheLastLayerAreCountedNotKept)
{
    const SCase kCases[] = {
        {"none", 0, 1, 0, 0},
        {"one", 1, 1, 1, 1},
        {"all layers", 96, 1, 96, 96},
        {"one too many", 97, 1, 97, 96},
        {"no file", 0xFFFFFFFF, 0, 0, 0},
    };
    const std::wstring kPath = TempFile(L"cases.terrain_data");
    for (const SCase& c : kCases)
    {
        // Removes the file of the case before, so that "no file" really meets none.
        DeleteFileW(kPath.c_str());
        if (c.dwEntries != 0xFFFFFFFF)
            WriteBytes(kPath, fuzztest::Wide(LayersText(c.dwEntries)));
        SLayerGraphs k;
        EXPECT_EQ(ReadLayerGraphs(kPath.c_str(), k), c.iRead) << c.lpName;
        EXPECT_EQ(k.dwEntries, c.dwExpected) << c.lpName;
        ASSERT_EQ(k.kGraphs.size(), c.dwKept) << c.lpName;
        if (c.dwKept)
        {
            // The last graph kept is the last layer's, not a later entry's.
            const unsigned long g = c.dwKept - 1;
            // With 97 entries 96 graphs are kept, so g is 95 and the name must be m95.material.
            // Had the extra entry replaced the last graph, m96.material would stand here.
            EXPECT_STREQ(k.kGraphs[g]->GetNode(1)->GetDataByName(L"materialfile", 0)->GetString(),
                         (L"m" + std::to_wstring(g) + L".material").c_str())
                << c.lpName;
        }
    }
    DeleteFileW(kPath.c_str());
}

TEST(WorldCheckGraphs, MutatedFilesReadWithinBoundsWithoutACrash)
{
    const fuzztest::Bytes kSample = ReadBytes(SampleFile);
    ASSERT_GT(kSample.size(), 100u);
    // The fragments aim at the edges of the format: link targets far beyond the node count, a
    // float value of 1e39 (the largest float is about 3.4e38), names and strings of 300 and 3000
    // characters, and braces that open or close without a partner.
    fuzztest::CMutator kMutator(0x7E77, {kSample, fuzztest::Wide(LayersText(3))},
                                {fuzztest::Wide(L"addlayer:\r\n{\r\n", false),
                                 fuzztest::Wide(L"addnode:\r\n{\r\naddlink: 4294967295 7\r\n", false),
                                 fuzztest::Wide(L"addlink: 99999999 -1\r\n", false),
                                 fuzztest::Wide(L"addarg:\r\n{\r\nsetname: " + std::wstring(300, L'n') +
                                                    L"\r\nsettype: float\r\nsetdata: 1e39\r\n}\r\n",
                                                false),
                                 fuzztest::Wide(L"settype: char\r\nsetdata: " + std::wstring(3000, L'x') + L"\r\n",
                                                false),
                                 fuzztest::Wide(L"}\r\n}\r\n}\r\n", false), fuzztest::Wide(L"{\r\n{\r\n{\r\n", false)});
    const std::wstring kPath = TempFile(L"fuzz.terrain_data");
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 300; ++i)
    {
        WriteBytes(kPath, kMutator.Next());
        // Begin and End enclose both reading and printing, so the time and memory of
        // LayerGraphLines count too. End answering false stops the loop.
        kBounds.Begin();
        SLayerGraphs k;
        const int iRead = ReadLayerGraphs(kPath.c_str(), k);
        const std::string kLines = LayerGraphLines(k);
        if (!kBounds.End(i))
            break;
        ASSERT_TRUE(iRead == 0 || iRead == 1) << i;
        ASSERT_LE(k.kGraphs.size(), static_cast<size_t>(SLayerGraphs::MaxLayers)) << i;
        ASSERT_LE(k.kGraphs.size(), k.dwEntries) << i;
        // Holds for unreadable files as well: the header line, whose first 16 characters are
        // compared, is printed even with no graphs.
        ASSERT_EQ(kLines.compare(0, 16, "graphs: entries "), 0) << i;
        // Every kept link points at a node of its own graph, or nowhere.
        for (const auto& g : k.kGraphs)
            for (unsigned long n = 0; n < g->GetNumItems(); ++n)
                for (unsigned long j = 0; j < g->GetNode(n)->GetNumItems(); ++j)
                {
                    unsigned long dwTarget = 0, dwSubLink = 0;
                    g->GetNode(n)->GetLink(j, &dwTarget, &dwSubLink);
                    ASSERT_TRUE(dwTarget == CoreGraph::EmptyLink || dwTarget < g->GetNumItems()) << i;
                }
    }
    DeleteFileW(kPath.c_str());
}
