// Mutated node template files and graph files: reading gives a usable set or
// workspace (defaults kept, bad links unlinked, a log line) and never
// crashes or hangs, also when the result is painted; seeded and bounded.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core_gui.h"
#include "core_test_fuzz.h"
#include "core_gui_nodeworkspace.h"
#include "core_test_files.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
typedef CGui_NodeWorkspace NW;

// The file as our writer made it, in one byte per character.
std::string WrittenText(const std::wstring& kPath)
{
    // Drops the byte order mark and turns characters above 127 into '?', so that the mutations
    // work on single bytes.
    std::wstring k = logtest::ReadText(kPath.c_str());
    std::string s;
    for (wchar_t c : k)
        if (c != 0xFEFF)
            s += static_cast<char>(c < 128 ? c : '?');
    return s;
}

// Structure tokens mixed with values at or past the limits: 4294967295 is the largest 32-bit
// unsigned number, 4000000000 does not fit a signed int, and 1e39 is above the float maximum of
// about 3.4e38.
const char* const kInserts[] = {"{", "}", "\n", "addfragment:\n", "addin:\n{\n", "addout:\n{\n", "addarg:\n{\n",
                               "addskindata:\n", "titlecolor: 0x", "width: -99999\n", "icon: 4294967295\n",
                               "subtype: 77\n", "type: 5\n", "addnode:\n{\n", "addlink: 99 0\n", "addlink: -7 -3\n",
                               "addlink: 0 4000000000\n", "addgraph:\n", "name: Mix\n", "settype: int\n",
                               "setname: panel_posx\n", "setdata: 1e39\n", "addenumlist:\n{\naddenum: x\n",
                               "adduserdata: 0\n", "adduserdata: 99\n", "additionalheight: -5000\n", " ", "-1"};

// Works on its own copy, so the seed text stays intact for the next iteration. Applies one to six
// edits in a row, each starting from the result of the one before.
std::string Mutate(std::string s, std::mt19937& rng)
{
    int iMutations = 1 + static_cast<int>(rng() % 6);
    for (int m = 0; m < iMutations; ++m)
    {
        // An earlier truncation may have left the text empty, and a remainder by zero must not
        // happen. Position 0 is still valid for erase, insert and resize.
        size_t pos = s.empty() ? 0 : rng() % s.size();
        switch (rng() % 4)
        {
        // Removes up to 40 characters; erase stops at the end of the text when fewer are left.
        case 0: s.erase(pos, 1 + rng() % 40); break;
        case 1: s.insert(pos, kInserts[rng() % (sizeof(kInserts) / sizeof(kInserts[0]))]); break;
        case 2:
            if (!s.empty())
                s[pos] = static_cast<char>(32 + rng() % 95);
            break;
        default: s.resize(pos); break; // truncated
        }
    }
    return s;
}

class NodeWorkspaceFuzz : public ::testing::Test
{
protected:
    NodeWorkspaceFuzz() : kHost(0, 0, 500, 400)
    {
        lpWs = kHost.lpWindow->AddNodeWorkspace(5, 0, 0);
        lpWs->SetPosition(0, 0, 500, 400);
        // The result is not checked here. TheSampleFilesReadAsWritten asserts the three fragments
        // and two skins that this call has to produce.
        lpWs->LoadInitDataFromFile(L"nodeworkspace\\sample.nwscript");
    }
    CTestFiles kFiles;
    CHost kHost;
    NW* lpWs;
};
} // namespace

TEST_F(NodeWorkspaceFuzz, TheSampleFilesReadAsWritten)
{
    ASSERT_EQ(3u, lpWs->GetNumFragments());
    ASSERT_EQ(2u, lpWs->GetNumSkins());
    ASSERT_EQ(Res_Ok, lpWs->LoadFromFile(L"nodeworkspace\\sample.graph", nullptr));
    ASSERT_EQ(3u, lpWs->GetGraph()->GetNumItems());
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_NE(nullptr, lpWs->GetNodeRenderCache(i)->lpTemplate) << i;
    EXPECT_EQ(300, lpWs->GetNodeRenderCache(0)->x);
    EXPECT_STREQ(L"blend", lpWs->GetNodeRenderCache(0)->kInstanceName.Get());
    EXPECT_EQ(1, lpWs->GetNodeRenderCache(0)->bExtruded);
    lpWs->Paint();
}

TEST_F(NodeWorkspaceFuzz, OversizedTemplatesKeepTheirDefaults)
{
    // The first fragment has an overlong title, words where type and icon take numbers, and an
    // unknown key; the loop then gives it 10000 input pins.
    std::string kText = "{\naddfragment:\n{\ntitle: " + std::string(5000, 'T') + "\ntype: x\nicon: q\nbogus: 1\n";
    for (int i = 0; i < 10000; ++i)
        kText += "addin:\n{\ntext: p\nicon: " + std::to_string(i) + "\n}\n";
    kText += "}\naddfragment:\n{\ntitle: Cut\naddout:\n{\ntext: half"; // truncated inside a pin
    std::wstring kPath = kFiles.WithBytes(L"big.nwscript", Ascii(kText));
    ASSERT_EQ(Res_Ok, lpWs->LoadInitDataFromFile(kPath.c_str()));
    ASSERT_EQ(2u, lpWs->GetNumFragments());
    CGui_Workspace2::CFragmentItem* t = lpWs->GetFragmentList()[0];
    EXPECT_EQ(0u, t->dwType);
    EXPECT_EQ(10000u, t->kInputs.GetNumItems());
    // Only a lower bound: the title may be shortened, but at least 1000 of its 5000 characters
    // must survive.
    EXPECT_GE(t->kTitle.StrLen(), 1000u);
    EXPECT_STREQ(L"Cut", lpWs->GetFragmentList()[1]->kTitle.Get());
    // The text holds no skin data, so the one skin is the default.
    EXPECT_EQ(1u, lpWs->GetNumSkins());
    lpWs->AddFragmentToNodeWorkspace(0, 10, 10);
    lpWs->AddFragmentToNodeWorkspace(1, 300, 10);
    // One row of 20 units per input plus 30 units for the rest: 20 * 10000 + 30 = 200030.
    EXPECT_EQ(20 * 10000 + 30, lpWs->GetNodeRenderCache(0)->iHeight);
    lpWs->Paint();
}

TEST_F(NodeWorkspaceFuzz, MutatedFilesNeverCrash)
{
    std::wstring kSeedTemplates = kFiles.Path(L"seed.nwscript"), kSeedGraph = kFiles.Path(L"seed.graph");
    ASSERT_EQ(Res_Ok, lpWs->SaveInitDataFromFile(kSeedTemplates.c_str()));
    ASSERT_EQ(Res_Ok, lpWs->LoadFromFile(L"nodeworkspace\\sample.graph", nullptr));
    // Gives the seed graph a real link from node 1 to node 2, so that mutations can also hit a
    // valid link line.
    lpWs->GetGraph()->GetNode(1)->SetLink(0, 2, 0);
    ASSERT_EQ(Res_Ok, lpWs->SaveAs(kSeedGraph.c_str()));
    const std::string kSeeds[2] = {WrittenText(kSeedTemplates), WrittenText(kSeedGraph)};
    ASSERT_GT(kSeeds[0].size(), 100u);
    ASSERT_GT(kSeeds[1].size(), 100u);
    CLogCapture kLog(L"nw_fuzz.log");
    std::mt19937 rng(fuzztest::Seeded(20261217));
    std::wstring kPath = kFiles.Path(L"fuzz.txt");
    for (int it = 0; it < 240; ++it)
    {
        // Even iterations mutate the templates and odd ones the graph, 120 of each.
        int bGraph = it & 1;
        std::string s = Mutate(kSeeds[bGraph], rng);
        // CREATE_ALWAYS empties the file first, so a shorter text is not followed by the tail of
        // the previous one.
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dwWritten = 0;
        WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &dwWritten, nullptr);
        CloseHandle(h);
        if (bGraph)
        {
            // The iteration before left mutated templates behind. The good set is read again so
            // that here only the graph is damaged.
            lpWs->LoadInitDataFromFile(kSeedTemplates.c_str());
            lpWs->LoadFromFile(kPath.c_str(), nullptr);
        }
        else
            lpWs->LoadInitDataFromFile(kPath.c_str());
        // The invariants hold whatever was read.
        NW::Graph* g = lpWs->GetGraph();
        // One render cache per node, and below, cache i must belong to node i.
        ASSERT_EQ(g->GetNumItems(), lpWs->GetNumRenderCaches()) << it;
        ASSERT_GE(lpWs->GetNumSkins(), 1u) << it;
        for (unsigned long i = 0; i < g->GetNumItems(); ++i)
        {
            ASSERT_EQ(i, lpWs->GetNodeRenderCache(i)->dwNodeIndex) << it;
            for (unsigned long j = 0; j < g->GetNode(i)->GetNumItems(); ++j)
            {
                unsigned long t, p;
                g->GetNode(i)->GetLink(j, &t, &p);
                // A slot is either unlinked or names an existing node. With 3 nodes, a link to
                // node 99 must have become 0xFFFFFFFF.
                ASSERT_TRUE(t == 0xFFFFFFFF || t < g->GetNumItems()) << it;
            }
        }
        lpWs->Paint();
    }
}
