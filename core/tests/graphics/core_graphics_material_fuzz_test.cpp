// Material and fragment files cut at every line and mutated at random: each
// load gives a material (complete or not) and a fragment-linked one that
// ends without its pixel shader says so in the log with the file's name;
// nothing crashes or hangs.
#include "core_test_files.h"
#include "core_test_fuzz.h"
#include "core_test_graphics.h"
#include "core_test_log.h"

#include "core_file_parser.h"
#include "core_graphics_fragment.h"
#include "core_graphics_material.h"
#include "core_system_init.h"

#include <random>
#include <string>
#include <vector>

using namespace graphics_test;

namespace
{
// The pieces that Mutate splices in are bits of the material syntax out of place: braces without a
// partner, keywords with no block behind them, indices such as 99, and 1e40, which is above the
// range of a float.
const char* const kPieces[] = {"{\r\n", "}\r\n", "\r\n", "addnode:\r\n", "addlink: 0 0\r\n", "addlink: 99 1\r\n",
                               "addnodedata:\r\n", "addtexture: 99 x\r\n", "addcode: 0102ff\r\n", "addstate:\r\n",
                               "addvertexshader:\r\n", "addpixelshader:\r\n", "addfragmented:\r\n", "addgraph:\r\n",
                               "magfilter: 9 point\r\n", "void f(\r\n", "\t)\r\n", "in float4 a : #", "out float4 b : #",
                               "@", "#", "\xe2\x80\x93", "setdata: 1e40\r\n", "name: ps_lit.fx\r\n"};

std::string Bytes(const wchar_t* lpPath)
{
    std::vector<unsigned char> k = CTestFiles::Read(lpPath);
    return std::string(k.begin(), k.end());
}

// Makes one to four edits in place, each of them a deletion, an inserted piece, one overwritten
// byte or a copied stretch of the text itself. The edits depend on the order of the draws from
// rng, so an added or moved draw changes every later text for the same seed.
void Mutate(std::string& s, std::mt19937& rng)
{
    int n = 1 + static_cast<int>(rng() % 4);
    for (int m = 0; m < n; ++m)
    {
        // The position is drawn again for each edit because the one before may have changed the
        // length. An empty text takes position 0, as a remainder by zero is undefined; erase and
        // insert both accept 0 there.
        size_t pos = s.empty() ? 0 : rng() % s.size();
        switch (rng() % 4)
        {
        case 0: s.erase(pos, 1 + rng() % 60); break;
        case 1: s.insert(pos, kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))]); break;
        case 2:
            if (!s.empty())
                s[pos] = static_cast<char>(rng() % 256);
            break;
        // The start may equal the length, which substr allows and answers with an empty string.
        // The copy is a string of its own, so s can grow while it is inserted.
        default: s.insert(pos, s.substr(rng() % (s.size() + 1), rng() % 300));
        }
    }
}

class MaterialFuzz : public CGraphicsFixture
{
protected:
    int iEditor = 0;
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        iEditor = gbEditor;
        lpSystem->InitShaderFragments(L"shaders\\fragments");
    }
    void TearDown() override { gbEditor = iEditor; }

    // The scratch log is opened before the load so that it catches the load's messages. Creation
    // has to succeed even for broken text, while the result of Begin is left unchecked because a
    // mutated material may lack a shader.
    void Load(const std::string& s)
    {
        logtest::CScratchLog kLog(L"material_fuzz_log.htm");
        CFile_Parser p;
        if (!s.empty())
            p.AddMemory(s.data(), static_cast<unsigned long>(s.size()));
        p.SetFilename(L"fuzzed.material");
        CGraphics_Material m;
        m.SetGraphicsSystem(lpSystem);
        ASSERT_EQ(m.CreateFromParser(&p, 0), Res_Ok);
        m.Begin();
        // 0xFFFFFFFF is the result for a line that was not found. The log is examined only for
        // text that still asks for fragments and yet ended without a pixel shader.
        bool bFragmented = p.GetLineThatStartsWith(L"addfragmented:", 1) != 0xFFFFFFFFul;
        if (bFragmented && !m.GetPS())
        {
            ASSERT_NE(kLog.Text().find(L"fuzzed.material"), std::wstring::npos);
        }
    }
};
} // namespace

TEST_F(MaterialFuzz, CutAtEveryLineAndMutated)
{
    const std::string kSeeds[] = {Bytes(L"materials\\lit.material"), Bytes(L"materials\\editor\\missing.material")};
    for (const std::string& kSeed : kSeeds)
    {
        // An empty seed would let the cutting loop run zero times and pass without testing
        // anything.
        ASSERT_FALSE(kSeed.empty());
        for (size_t p = kSeed.find('\n'); p != std::string::npos; p = kSeed.find('\n', p + 1))
            Load(kSeed.substr(0, p + 1));
    }
    std::mt19937 rng(fuzztest::Seeded(4711));
    for (int it = 0; it < 150; ++it)
    {
        gbEditor = static_cast<int>(rng() % 2);
        std::string s = kSeeds[rng() % 2];
        Mutate(s, rng);
        Load(s);
    }
}

// Mutated fragment files in a library of their own, linked with the sample
// graph's nodes: a result or 0, never a crash.
TEST(FragmentFuzz, MutatedFragmentFilesNeverCrash)
{
    const wchar_t* const kFiles[] = {L"ps_lit.fx", L"sampler_texture.fx", L"modifier_tint.fx", L"base_lighting.fx"};
    std::vector<std::string> kSeeds;
    for (const wchar_t* f : kFiles)
        kSeeds.push_back(Bytes((std::wstring(L"shaders\\fragments\\") + f).c_str()));
    std::mt19937 rng(fuzztest::Seeded(99));
    for (int it = 0; it < 400; ++it)
    {
        CGraphics_FragmentLibrary kLibrary;
        for (size_t i = 0; i < kSeeds.size(); ++i)
        {
            std::string s = kSeeds[i];
            // About half of the files stay whole, so mutated fragments also meet intact ones in
            // the same link.
            if (rng() % 2)
                Mutate(s, rng);
            CFile_Parser p;
            if (!s.empty())
                p.AddMemory(s.data(), static_cast<unsigned long>(s.size()));
            CGraphics_FragmentData* f = kLibrary.Add();
            f->Load(&p, nullptr);
            f->kCode.SetFilename(kFiles[i]);
        }
        TGraph<CSys_DataNode> g;
        *g.Add()->GetName() = L"ps_lit.fx";
        *g.Add()->GetName() = L"sampler_texture.fx";
        *g.Add()->GetName() = L"modifier_tint.fx";
        // Nodes are numbered in the order they were added, so ps_lit.fx is 0 and modifier_tint.fx
        // is 2. The second link from node 2 to node 1 repeats the first, which makes the linker
        // meet the same node twice.
        g.GetNode(0)->AddLink(2, 0, 0);
        g.GetNode(2)->AddLink(1, 0, 0);
        g.GetNode(2)->AddLink(1, 0, 0);
        unsigned char kVisited[FragmentLink_MaxNodes] = {};
        unsigned long n = 0;
        CFile_Parser t;
        LinkFragment(&g, &kLibrary, 0, 0, &t, n, nullptr, kVisited, "ps_3_0", "pixelfragment");
    }
}
