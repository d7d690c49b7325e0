// The post-processing translation on graphs built in memory: the order of
// the operations, the node kinds, unconnected pins, dropped operators,
// cycles, shared inputs and the cap; then the page itself on the booted
// plug-in (its workspace, templates and a graph change).
#include "plugin_material_pages_fixture.h"

#include <tuple>

#include "core_gui_nodeworkspace.h"

using namespace pagestest;

namespace
{
typedef TGraph<CSys_DataNode> Graph;
typedef TKNode<CSys_DataNode> Node;
// The fields are the operator, the target and the sources A and B, in the order Ops fills them.
// Target and sources are resource numbers, not node numbers.
typedef std::tuple<unsigned long, unsigned long, unsigned long, unsigned long> Op;
// In an operation this marks an unconnected source or, as the target, the back buffer. In a link
// it is a node or pin that was never set.
const unsigned long N = 0xFFFFFFFF;

// Nodes are added in order; links are (source node, source pin) pairs.
Node* Add(Graph& g, const wchar_t* lpName, std::initializer_list<std::pair<unsigned long, unsigned long>> kLinks)
{
    // A node's number is its place in the order of adding, so a builder can link to nodes it adds
    // later, and moving one line changes what the links mean.
    Node* n = g.Add();
    *n->GetName() = lpName;
    // The order of the pairs matters: an operator's first link is its source A and the second its
    // source B.
    for (auto& l : kLinks)
        n->AddLink(l.first, l.second, 0);
    return n;
}
Node* Texture(Graph& g, int iResource, std::initializer_list<std::pair<unsigned long, unsigned long>> kLinks = {},
              const wchar_t* lpName = L"Texture")
{
    Node* n = Add(g, lpName, kLinks);
    // This number, not the node's, appears as target or source in the expected operations.
    n->GetDataByName(L"resource", 1)->SetInt(iResource);
    return n;
}
Node* Operator(Graph& g, int iOperator, std::initializer_list<std::pair<unsigned long, unsigned long>> kLinks)
{
    Node* n = Add(g, L"Operator", kLinks);
    n->GetDataByName(L"operator", 1)->SetInt(iOperator);
    n->GetDataByName(L"x", 1)->SetFloat(0.25f);
    n->GetDataByName(L"y", 1)->SetFloat(0.5f);
    // The third parameter repeats the operator's number, which ties a parameter vector to the
    // operator it came from.
    n->GetDataByName(L"z", 1)->SetFloat(iOperator * 1.0f);
    return n;
}

// "Output" (resource 0) <- 5 (A: texture 1, B: texture 2); each of those
// <- its own 8 reading texture 3. The output node and the first operator's
// number and the output's first link can be changed.
void Diamond(Graph& g, const wchar_t* lpOutput = L"Output", int iTop = 5, unsigned long dwOutputPin = 0,
             bool bOutputIsTexture = true)
{
    // Only the texture variant stores a resource. Without one the final operation has no texture
    // to write to, and its target is expected to be N.
    if (bOutputIsTexture)
        Texture(g, 0, {{1, dwOutputPin}}, lpOutput);
    else
        Add(g, lpOutput, {{1, dwOutputPin}});
    // This is node 1. The textures are nodes 2 and 3, their operators 4 and 5, and the shared
    // texture is node 6, which the links of both 8s name.
    Operator(g, iTop, {{2, 0}, {3, 0}});
    Texture(g, 1, {{4, 0}});
    Texture(g, 2, {{5, 0}});
    Operator(g, 8, {{6, 0}});
    Operator(g, 8, {{6, 0}});
    Texture(g, 3);
}

std::vector<Op> Ops(CPluginSystem& s)
{
    std::vector<Op> k;
    for (unsigned long i = 0; i < s.PostProcessingData.GetNumItems(); ++i)
    {
        const SPPOpCodeData& d = *s.PostProcessingData.Get(i);
        // The parameters are left out, so the lists compare on operator and connections alone.
        k.emplace_back(d.dwOperator, d.dwTarget, d.dwSourceA, d.dwSourceB);
    }
    return k;
}

class PostProcessingTranslation : public ::testing::Test
{
protected:
    std::vector<Op> Translate(Graph& g)
    {
        // The translation has to empty the list itself. If it only appended, this entry and the
        // operations of the case before would show up in the result.
        EXPECT_EQ(Res_Ok, s.PostProcessingData.Add() ? Res_Ok : Res_Error) << "a stale entry to be emptied";
        EXPECT_EQ(Res_Ok, s._CreatePPDataFromMemory(&g));
        return Ops(s);
    }
    // One system serves all cases of a test, so its list still holds the last result when the next
    // translation starts.
    CPluginSystem s;
};

TEST_F(PostProcessingTranslation, GraphsGiveTheirOperationsInPostOrder)
{
    struct SCase
    {
        const char* lpWhat;
        std::function<void(Graph&)> fBuild;
        std::vector<Op> kExpected;
    };
    // In the first case the walk goes from the output through operator 5 to texture 1 and its
    // operator 8. Texture 3 has no input, so {8, 1, 3, N} comes first, then {8, 2, 3, N} for B,
    // and {5, 0, 1, 2} once both sources are listed.
    const std::vector<SCase> kCases = {
        {"sources first, A before B", [](Graph& g) { Diamond(g); }, {{8, 1, 3, N}, {8, 2, 3, N}, {5, 0, 1, 2}}},
        {"an output that is no texture writes the back buffer",
         [](Graph& g) { Diamond(g, L"Output", 5, 0, false); },
         {{8, 1, 3, N}, {8, 2, 3, N}, {5, N, 1, 2}}},
        {"operator 15 is dropped, its inputs' operations stay",
         [](Graph& g) { Diamond(g, L"Output", 15); },
         {{8, 1, 3, N}, {8, 2, 3, N}}},
        {"operator 14 is accepted",
         [](Graph& g) { Diamond(g, L"Output", 14); },
         {{8, 1, 3, N}, {8, 2, 3, N}, {14, 0, 1, 2}}},
        {"a pin with only its node set is unconnected", [](Graph& g) { Diamond(g, L"Output", 5, N); }, {}},
        {"\"output\" in lower case is not the output", [](Graph& g) { Diamond(g, L"output"); }, {}},
        {"no output at all", [](Graph& g) { Texture(g, 1); }, {}},
        {"a texture reached along two paths is listed twice",
         [](Graph& g) {
             Texture(g, 0, {{1, 0}}, L"Output");
             // Both pins name node 2, so its branch is walked twice and its operation 8 is
             // repeated. Operator 5 then reads texture 1 as A and as B.
             Operator(g, 5, {{2, 0}, {2, 0}});
             Texture(g, 1, {{3, 0}});
             Operator(g, 8, {{4, 0}});
             Texture(g, 3);
         },
         {{8, 1, 3, N}, {8, 1, 3, N}, {5, 0, 1, 1}}},
        {"an operator without connected inputs adds nothing",
         [](Graph& g) {
             Texture(g, 0, {{1, 0}}, L"Output");
             Operator(g, 2, {{N, N}, {N, N}});
         },
         {}},
        {"a texture fed by a texture is no operation",
         [](Graph& g) {
             // Operations come from operator nodes only. Here the output's link leads straight to
             // a texture, so nothing is listed.
             Texture(g, 0, {{1, 0}}, L"Output");
             Texture(g, 1);
         },
         {}},
        {"links to missing nodes and pins past the links are unconnected",
         [](Graph& g) {
             Texture(g, 0, {{1, 0}}, L"Output");
             // Node 99999 does not exist, so B becomes N while A still counts: one connected input
             // is enough for an operation. Texture 4 is read as it is, since its own link leads
             // nowhere.
             Operator(g, 3, {{2, 0}, {99999, 0}});
             Texture(g, 4, {{77777, 0}});
         },
         {{3, 0, 4, N}}},
    };
    for (const SCase& c : kCases)
    {
        Graph g;
        c.fBuild(g);
        EXPECT_EQ(c.kExpected, Translate(g)) << c.lpWhat;
    }
}

TEST_F(PostProcessingTranslation, TheOperationCarriesTheOperatorsParameters)
{
    Graph g;
    Diamond(g);
    Translate(g);
    ASSERT_EQ(3u, s.PostProcessingData.GetNumItems());
    // Sources come before their reader, so the top operator 5 is the last of the three entries,
    // and its z is 5 * 1.0.
    const CMath_Vector3& v = s.PostProcessingData.Get(2)->vParameters;
    EXPECT_FLOAT_EQ(0.25f, v.x);
    EXPECT_FLOAT_EQ(0.5f, v.y);
    EXPECT_FLOAT_EQ(5.0f, v.z);
    // Diamond adds seven nodes, 0 to 6, so 7 is the first number without a node.
    EXPECT_EQ(Res_Error, s._CreatePPDataNodeFromMemory(&g, 7)) << "a node that does not exist";
}

// A node met again on its own path ends that branch with one log line
// naming it; the rest of the graph is still translated.
TEST_F(PostProcessingTranslation, CyclesEndTheirBranchWithALogLine)
{
    struct SCase
    {
        const char* lpWhat;
        std::function<void(Graph&)> fBuild;
        std::vector<Op> kExpected;
    };
    const std::vector<SCase> kCases = {
        {"the output reads itself",
         [](Graph& g) {
             Texture(g, 0, {{1, 0}}, L"Output");
             // Source A is node 0, which is already on the path. The walk does not enter it again,
             // but its resource 0 is still read, which gives {1, 0, 0, 4}.
             Operator(g, 1, {{0, 0}, {2, 0}});
             Texture(g, 4);
         },
         {{1, 0, 0, 4}}},
        {"two textures feed each other",
         [](Graph& g) {
             Texture(g, 0, {{1, 0}}, L"Output");
             Operator(g, 0, {{2, 0}});
             Texture(g, 1, {{3, 0}});
             Operator(g, 2, {{4, 0}});
             Texture(g, 2, {{5, 0}});
             // Node 5 leads back to node 2, so the walk stops there and unwinds. Operator 3 reads
             // texture 1 into 2, operator 2 reads 2 into 1, and operator 0 copies the result to
             // the output.
             Operator(g, 3, {{2, 0}});
         },
         {{3, 2, 1, N}, {2, 1, 2, N}, {0, 0, 1, N}}},
    };
    for (const SCase& c : kCases)
    {
        Graph g;
        c.fBuild(g);
        // A log for each case keeps the count of one from including the loop lines of earlier
        // cases.
        COwnLog kLog;
        EXPECT_EQ(c.kExpected, Translate(g)) << c.lpWhat;
        EXPECT_EQ(1u, kLog.Occurrences(L"post-processing graph loops through")) << c.lpWhat;
    }
}

// Shared inputs repeat once per path: a diamond 30 levels deep would list
// 2^30 operations. The list stops at its cap with one log line, and so does
// a chain of 10,000 nodes.
TEST_F(PostProcessingTranslation, TheCapHoldsForDeepDiamondsAndLongChains)
{
    for (int bChain = 0; bChain < 2; ++bChain)
    {
        Graph g;
        if (bChain)
        {
            // Textures get the even numbers and operators the odd ones, each reading the next
            // node. The chain has 5,000 operators, so a cap of 5,000 or more would never cut it
            // and this half of the test would fail.
            for (unsigned long i = 0; i < 5000; ++i)
            {
                Texture(g, static_cast<int>(i), {{2 * i + 1, 0}}, i == 0 ? L"Output" : L"Texture");
                Operator(g, 0, {{2 * i + 2, 0}});
            }
            Texture(g, 5000);
        }
        else
        {
            // Both pins of an operator name the next texture, so the paths double at each level:
            // the operator of level 3 would be listed 2^3 = 8 times. The total is far past the cap
            // although the graph has only 61 nodes.
            for (unsigned long level = 0; level < 30; ++level)
            {
                Texture(g, static_cast<int>(level), {{2 * level + 1, 0}}, level == 0 ? L"Output" : L"Texture");
                Operator(g, 5, {{2 * level + 2, 0}, {2 * level + 2, 0}});
            }
            Texture(g, 30);
        }
        COwnLog kLog;
        Translate(g);
        EXPECT_EQ(static_cast<unsigned long>(MaxPPOperations), s.PostProcessingData.GetNumItems()) << bChain;
        EXPECT_EQ(1u, kLog.Occurrences(L"post-processing list is cut at its limit")) << bChain;
    }
}

// The operator table matches the post-processor's numbering.
TEST(PostProcessingOperators, TheTableNamesTheFourteenMaterials)
{
    // The index is the operator number stored in the graph, so entries 5 and 8 are the operators
    // Diamond uses. Reordering the table would change what saved graphs mean.
    EXPECT_STREQ(L"material_pp_stretchblit.material", PPOperatorFiles[0]);
    EXPECT_STREQ(L"material_pp_add.material", PPOperatorFiles[5]);
    EXPECT_STREQ(L"material_pp_blur.material", PPOperatorFiles[8]);
    EXPECT_STREQ(L"material_pp_antialiasing.material", PPOperatorFiles[13]);
    // The names are looked up relative to the working directory, so a renamed or missing material
    // file fails here.
    for (const wchar_t* lpFile : PPOperatorFiles)
        EXPECT_EQ(GetFileAttributesW((std::wstring(L"shaders\\postprocessing\\") + lpFile).c_str()) !=
                      INVALID_FILE_ATTRIBUTES,
                  true)
            << "shaders\\postprocessing\\" << std::string(lpFile, lpFile + wcslen(lpFile));
}

// ---------------------------------------------------------------------------
// The page

class PostProcessingPage : public CPagesFixture
{
};

TEST_F(PostProcessingPage, TheWorkspaceHoldsTheGraphTemplatesAndTranslatesAChange)
{
    CGui_NodeWorkspace* w = s->lpPPNodeWorkspace;
    ASSERT_TRUE(w);
    EXPECT_EQ(static_cast<CGui_Window*>(w), Page(4)->GetControl(0));
    EXPECT_EQ(w, s->DialogCommon.GetPPNodeWorkspace());
    EXPECT_EQ(0x100F801u, w->GetRender());
    std::vector<std::wstring> kTitles;
    // The loop is bounded by the real count as well, so a short list gives a failed comparison and
    // not a read past its end.
    for (unsigned long i = 0; i < 3 && i < w->GetFragment()->GetNumItems(); ++i)
        kTitles.push_back((*w->GetFragment())[i]->kTitle.Get());
    EXPECT_EQ((std::vector<std::wstring>{L"Texture", L"Operator", L"Output"}), kTitles);

    // The graph loaded at start: "Output" <- 1 (displace) reading 0 and 4.
    EXPECT_EQ(Res_Error, s->MessageLoop_PostProcessing(Page(4)->GetHwnd(), WM_USER + 106, 0, 0));
    // The list is right although the call answered Res_Error, so that result does not mean the
    // translation failed. The output appears as its own source A, as in the first cycle case.
    EXPECT_EQ((std::vector<Op>{{1, 0, 0, 4}}), Ops(*s));
    CGraphics_Material* lpMaterial = s->PostProcessingMaterial;
    ASSERT_TRUE(lpMaterial);

    // A change made in the workspace reaches the list: the operator's number.
    Node* o = w->GetGraph()->GetNode(1);
    ASSERT_TRUE(o);
    // The node belongs to the workspace's own graph, so this edits the live graph. The operation
    // list is compared only after the message that translates it again.
    o->GetDataByName(L"operator", 0)->SetInt(12);
    s->MessageLoop_PostProcessing(Page(4)->GetHwnd(), WM_USER + 106, 0, 0);
    EXPECT_EQ((std::vector<Op>{{12, 0, 0, 4}}), Ops(*s));
    EXPECT_EQ(Res_Error, s->MessageLoop_PostProcessing(Page(4)->GetHwnd(), WM_USER + 110, 0, 0));
}
} // namespace
