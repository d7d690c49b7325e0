// The fragment library and the HLSL text generated from small graphs,
// compared byte for byte; fragment files read and written.
#include "core_test_blocktext.h"

#include "core_file_parser.h"
#include "core_graphics_fragment.h"
#include "core_system_argumentdata.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <string>

namespace
{
// Header() puts this line into the expected text, which is compared byte for byte, so its length
// has to match the generated banner exactly.
const char* const kBanner = "//===============================================================================";

// A library entry made from a fragment file's text.
void AddFragment(CGraphics_FragmentLibrary& kLibrary, const wchar_t* lpName, const char* lpType, const char* lpCode)
{
    // Both blocks come before the code because only text after the addfragment and addpanel blocks
    // is taken as code. The name and title are fillers that the link tests do not look at.
    std::string kText = std::string("{\r\naddfragment:\r\n{\r\ntype: ") + lpType +
                        "\r\nname: n\r\n}\r\naddpanel:\r\n{\r\ntitle: t\r\n}\r\n}\r\n" + lpCode;
    CFile_Parser p;
    p.AddMemory(kText.data(), static_cast<unsigned long>(kText.size()));
    p.SetFilename(lpName);
    CGraphics_FragmentData* f = kLibrary.Add();
    f->Load(&p, nullptr);
    f->kCode.SetFilename(lpName);
}

// One fragment per kind of pin and failure: a # input with a default, a sampler with words to
// substitute, an @ input, two inputs with fixed semantics, and a header that cannot be parsed.
struct SLibrary
{
    CGraphics_FragmentLibrary k;
    SLibrary()
    {
        // The comment line before the function and the blank line at the top of the body are there
        // to be dropped; SamplerFeedingTheRoot expects neither in its output.
        AddFragment(k, L"root.fx", "pshader",
                    "// a comment, dropped\r\nvoid root(\r\n\tin float4 a : #float4(1, 1, 1, 1),\r\n"
                    "\tout float4 c : COLOR\r\n\t)\r\n{\r\n\r\n\tc = a;\r\n}\r\n");
        // The declaration before the function must be copied ahead of the generated banner.
        // SAMPLER and panel_x are the words the tests attach arguments to.
        AddFragment(k, L"samp.fx", "sampler",
                    "float4 declared_outside;\r\nvoid samp(\r\n\tin float2 uv : TEXCOORD0,\r\n\tout float4 t : #\r\n"
                    "\t)\r\n{\r\n\tt = tex2D(SAMPLER, uv) * panel_x;\r\n}\r\n");
        // Both inputs carry a default, so either can be left unconnected. Only the @ input also
        // yields a #define when it is connected.
        AddFragment(k, L"tint.fx", "modifier",
                    "void tint(\r\n\tin float4 col : #float4(1, 1, 1, 1),\r\n\tin float4 k : @float4(2, 2, 2, 2),\r\n"
                    "\tout float4 r : #\r\n\t)\r\n{\r\n\tr = col * k;\r\n}\r\n");
        // Both inputs have ordinary semantics, COLOR0 and COLOR1, yet a link replaces them with
        // the r_frag name of the node feeding them.
        AddFragment(k, L"two.fx", "pshader",
                    "void two(\r\n\tin float4 a : COLOR0,\r\n\tin float4 b : COLOR1,\r\n\tout float4 c : COLOR\r\n"
                    "\t)\r\n{\r\n\tc = a + b;\r\n}\r\n");
        // The parameter list has no closing line with ")", so linking a node of this name must end
        // in Res_Error.
        AddFragment(k, L"broken.fx", "sampler", "void broken(\r\n\tin float2 uv : TEXCOORD0\r\n{\r\n}\r\n");
    }
};
} // namespace

typedef TGraph<CSys_DataNode> CGraph;

namespace
{
// Returns the new node so that links can be chained onto it. Nodes are numbered from 0 in the
// order they are added, and the n-th AddLink on a node feeds the n-th input of its fragment.
TKNode<CSys_DataNode>* AddNode(CGraph& g, const wchar_t* lpName)
{
    TKNode<CSys_DataNode>* n = g.Add();
    *n->GetName() = lpName;
    return n;
}

// Holds copies of all results, because the parser and the name array they come from live only as
// long as the call to Link.
struct SLinked
{
    std::string kText;
    unsigned long dwCount = 0;
    std::vector<std::wstring> kNames;
    Result r;
};

// Links from dwRoot with a fixed profile and fragment type, the same two that Header() writes into
// the expected banner.
SLinked Link(CGraph& g, CGraphics_FragmentLibrary& k, unsigned long dwRoot)
{
    SLinked s;
    CFile_Parser t;
    TPArray<CSys_String> kNames;
    // Zeroed on every call, so a node written in one run is not taken as already written in the
    // next.
    unsigned char kVisited[FragmentLink_MaxNodes] = {};
    s.r = LinkFragment(&g, &k, dwRoot, 0, &t, s.dwCount, &kNames, kVisited, "ps_3_0", "pixelfragment");
    // Copied by size and not up to a terminator, so the comparison covers every byte the linker
    // wrote.
    s.kText.assign(reinterpret_cast<const char*>(t.GetData()), t.GetSize());
    for (unsigned long i = 0; i < kNames.GetNumItems(); ++i)
        s.kNames.push_back(kNames[i]->Get());
    return s;
}

// Builds the banner and the first line of a generated function. Header("samp", 1) names node index
// 1 and function samp(), and ends with "void samp_1(", since the node index is appended to keep
// two uses of one fragment apart.
std::string Header(const char* lpFunction, int n)
{
    return std::string("\r\n") + kBanner + "\r\n//\r\n// fragment type: pixelfragment\r\n// node index:    " +
           std::to_string(n) + "\r\n// profile:       ps_3_0\r\n// function:      void " + lpFunction + "()\r\n//\r\n" +
           kBanner + "\r\nvoid " + lpFunction + "_" + std::to_string(n) + "(\r\n";
}

size_t Count(const std::string& s, const std::string& kPart)
{
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches would be counted
    // too.
    for (size_t p = s.find(kPart); p != std::string::npos; p = s.find(kPart, p + 1))
        ++n;
    return n;
}
} // namespace

TEST(FragmentLinkTest, SamplerFeedingTheRoot)
{
    SLibrary l;
    CGraph g;
    // The link names node 1 before that node exists. It is stored as an index, so the order of
    // adding nodes does not matter as long as the graph is complete when it is linked.
    AddNode(g, L"root.fx")->AddLink(1, 0, 0);
    TKNode<CSys_DataNode>* s = AddNode(g, L"samp.fx");
    s->GetDataByName(L"SAMPLER", 1)->SetString(L"Texture0");
    // An argument whose name starts with panel_ must not be substituted, so "nothing" may not turn
    // up in the text.
    s->GetDataByName(L"panel_x", 1)->SetString(L"nothing");
    SLinked r = Link(g, l.k, 0);
    ASSERT_EQ(r.r, Res_Ok);
    // The sampler comes first because the root reads its output r_frag_1_0. Each function is
    // followed by its own compile_fragment line, and SAMPLER has become Texture0 while panel_x
    // stays.
    const std::string kExpected = "float4 declared_outside;\r\n" + Header("samp", 1) +
                                  "\t\tin float2 uv : TEXCOORD0,\r\n\t\tout float4 t : r_frag_1_0\r\n\t\t)\r\n\t{\r\n"
                                  "\tt = tex2D(Texture0, uv) * panel_x;\r\n\t}\r\n"
                                  "pixelfragment Frag_1 = compile_fragment ps_3_0 samp_1();\r\n" +
                                  Header("root", 0) +
                                  "\t\tin float4 a : r_frag_1_0,\r\n\t\tout float4 c : COLOR\r\n\t\t)\r\n\t{\r\n"
                                  "\tc = a;\r\n\t}\r\npixelfragment Frag_0 = compile_fragment ps_3_0 root_0();\r\n";
    EXPECT_EQ(r.kText, kExpected);
    EXPECT_EQ(r.dwCount, 2u);
    // Names are listed in the order the fragments are written, so the root is last.
    EXPECT_EQ(r.kNames, (std::vector<std::wstring>{L"Frag_1", L"Frag_0"}));
}

// Each row builds a small graph and lists pieces of text that must and must not appear, so a row
// pins one rule without repeating the whole output.
TEST(FragmentLinkTest, GeneratedLinesTable)
{
    SLibrary l;
    struct SCase
    {
        const char* lpName;
        void (*fnBuild)(CGraph&);
        unsigned long dwRoot;
        std::vector<std::string> kPresent, kAbsent;
    } kCases[] = {
        {"unconnected # input becomes a constant",
         [](CGraph& g) { AddNode(g, L"root.fx"); }, 0,
         {"void root_0(\r\n\t\tout float4 c : COLOR\r\n\t\t)\r\n\t{\r\n\tconst float4 a = float4(1, 1, 1, 1);\r\n\r\n\tc = a;"},
         {"in float4 a"}},
        {"connected to output 1 of node 4",
         [](CGraph& g) {
             // samp has a single output, but the name r_frag_4_1 is formed from the numbers in the
             // link. Nodes 1 to 3 are not reachable from the root and must not be generated.
             AddNode(g, L"root.fx")->AddLink(4, 1, 0);
             for (int i = 1; i < 5; ++i)
                 AddNode(g, L"samp.fx");
         },
         0, {"\t\tin float4 a : r_frag_4_1,\r\n", "void samp_4("}, {"void samp_1(", "const float4 a"}},
        {"connected @ input defines its name",
         [](CGraph& g) {
             // The pair of 0xFFFFFFFF values marks the first input as unconnected, so the next
             // AddLink lands on the second input, k. col then becomes a constant while k stays a
             // parameter and gets Def_k.
             AddNode(g, L"tint.fx")->AddLink(0xFFFFFFFFul, 0xFFFFFFFFul, 0);
             g.GetNode(0)->AddLink(1, 0, 0);
             AddNode(g, L"samp.fx");
         },
         0, {"\t\tin float4 k : r_frag_1_0,\r\n", "\t{\r\n\t#define Def_k\r\n\tconst float4 col = float4(1, 1, 1, 1);\r\n\r\n"}, {}},
        {"unconnected @ input is a constant",
         [](CGraph& g) { AddNode(g, L"tint.fx"); }, 0, {"\tconst float4 k = float4(2, 2, 2, 2);\r\n"}, {"#define"}},
        {"argument replaces a word, panel_ argument nothing",
         [](CGraph& g) {
             // Substitution works on words in the parameter list as well as in the body, so uv
             // becomes 0.500000 in both places. The panel_x value 7 must not appear.
             TKNode<CSys_DataNode>* n = AddNode(g, L"samp.fx");
             n->GetDataByName(L"SAMPLER", 1)->SetString(L"Texture3");
             n->GetDataByName(L"uv", 1)->SetFloat(0.5f);
             n->GetDataByName(L"panel_x", 1)->SetInt(7);
         },
         0, {"tex2D(Texture3, 0.500000) * panel_x;", "in float2 0.500000 : TEXCOORD0,"}, {"* 7"}},
        {"a node reached twice is written once",
         [](CGraph& g) {
             // Both inputs read output 0 of node 1. The sampler is reached twice, and the count
             // below the table checks that its function is written no more than once.
             TKNode<CSys_DataNode>* n = AddNode(g, L"two.fx");
             n->AddLink(1, 0, 0);
             n->AddLink(1, 0, 0);
             AddNode(g, L"samp.fx");
         },
         0, {"in float4 a : r_frag_1_0,", "in float4 b : r_frag_1_0,"}, {}},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        CGraph g;
        c.fnBuild(g);
        SLinked r = Link(g, l.k, c.dwRoot);
        EXPECT_EQ(r.r, Res_Ok);
        for (const std::string& p : c.kPresent)
            EXPECT_NE(r.kText.find(p), std::string::npos) << p << "\n" << r.kText;
        for (const std::string& p : c.kAbsent)
            EXPECT_EQ(r.kText.find(p), std::string::npos) << p << "\n" << r.kText;
        EXPECT_LE(Count(r.kText, "void samp_1("), 1u);
    }
}

// Graphs that cannot link give 0 (or stop) and never recurse without end.
TEST(FragmentLinkTest, BadGraphs)
{
    SLibrary l;
    // A name without a matching fragment and an unreadable header are errors. Links that lead back
    // to a node already visited just end there and still give Res_Ok.
    struct SCase
    {
        const char* lpName;
        void (*fnBuild)(CGraph&);
        Result rExpected;
    } kCases[] = {
        {"node names no fragment", [](CGraph& g) { AddNode(g, L"nothing.fx"); }, Res_Error},
        {"name only starts like a fragment", [](CGraph& g) { AddNode(g, L"root.fxx"); }, Res_Error},
        {"self link", [](CGraph& g) { AddNode(g, L"root.fx")->AddLink(0, 0, 0); }, Res_Ok},
        {"cycle",
         [](CGraph& g) {
             // Nodes 0 and 1 feed each other, so only the visited table ends the recursion.
             AddNode(g, L"tint.fx")->AddLink(1, 0, 0);
             AddNode(g, L"tint.fx")->AddLink(0, 0, 0);
         },
         Res_Ok},
        {"header without its ) line", [](CGraph& g) { AddNode(g, L"broken.fx"); }, Res_Error},
    };
    for (const SCase& c : kCases)
    {
        CGraph g;
        c.fnBuild(g);
        EXPECT_EQ(Link(g, l.k, 0).r, c.rExpected) << c.lpName;
    }
    CGraph g;
    AddNode(g, L"root.fx");
    unsigned char kVisited[FragmentLink_MaxNodes] = {};
    unsigned long n = 0;
    CFile_Parser t;
    // The graph has one node, so index 5 names none.
    EXPECT_EQ(LinkFragment(&g, &l.k, 5, 0, &t, n, nullptr, kVisited, "ps_3_0", "pixelfragment"), Res_Error);
    // This index is also one past the end of kVisited, so it has to be refused before the table is
    // used.
    EXPECT_EQ(LinkFragment(&g, &l.k, FragmentLink_MaxNodes, 0, &t, n, nullptr, kVisited, "ps_3_0", "pixelfragment"),
              Res_Error);

    // A long chain: every node is generated, nothing overflows.
    CGraph kChain;
    // Node i reads node i + 1 and the last one is unconnected. The recursion therefore goes as
    // deep as the visited table is long.
    for (unsigned long i = 0; i < FragmentLink_MaxNodes; ++i)
        AddNode(kChain, L"tint.fx")->AddLink(i + 1 < FragmentLink_MaxNodes ? i + 1 : 0xFFFFFFFFul, 0, 0);
    SLinked r = Link(kChain, l.k, 0);
    EXPECT_EQ(r.r, Res_Ok);
    EXPECT_EQ(r.dwCount, static_cast<unsigned long>(FragmentLink_MaxNodes));
}

TEST(FragmentLinkTest, SubstitutionSeparatorsAndLimits)
{
    // Two arguments share the name X. Both values are written one after the other, so each
    // separate X becomes "3y".
    CSys_Argument a, b;
    a.SetName(L"X");
    a.SetInt(3);
    b.SetName(L"X");
    b.SetString(L"y");
    CSys_Argument* lpArgs[2] = {&a, &b};
    wchar_t szOut[FragmentLink_LineSize];
    // X is replaced only where separators or the ends of the line stand on both sides. The tail
    // shows characters that do not separate: letters, _, #, @ and the plain hyphen, unlike the
    // dash \x2013.
    SubstituteFragmentArguments(L"X\tX X!X%X&X(X)X*X+X,X.X/X:X;X<X=X>X?X[X]X^X|X~X\x2013X Xa aX _X X_X #X X@ -X", lpArgs, 2,
                                szOut);
    // The literal is split after \x2013 because a following 3 would otherwise be read as one more
    // hex digit.
    EXPECT_STREQ(szOut, L"3y\t3y 3y!3y%3y&3y(3y)3y*3y+3y,3y.3y/3y:3y;3y<3y=3y>3y?3y[3y]3y^3y|3y~3y\x2013"
                        L"3y Xa aX _X X_X #X X@ -X");
    // The result is longer than the output buffer, so it is cut to FragmentLink_LineSize - 1
    // characters, leaving room for the terminator.
    std::wstring kLong(3000, L'a');
    kLong += L" X";
    SubstituteFragmentArguments(kLong.c_str(), lpArgs, 2, szOut);
    EXPECT_EQ(wcslen(szOut), static_cast<size_t>(FragmentLink_LineSize - 1));
}

TEST(FragmentFileTest, RoundTripAndReadingRules)
{
    // Text before and between the blocks must be skipped. The final "addfragment:" comes after
    // both blocks, so it is code and opens no new block.
    const char* lpText = "ignored line\r\naddfragment:\r\n{\r\ntype: vmodifier\r\nfolder: f\r\nname: Wave %s\r\n"
                         "desc: d\r\naddarg:\r\n{\r\nsetname: AMP\r\nsettype: float\r\nsetdata: 0.5\r\n}\r\n}\r\n"
                         "between the blocks\r\naddpanel:\r\n{\r\ntitle: T\r\nnodetype: 9\r\naddin:\r\n{\r\nicon: 1\r\n"
                         "text: in one\r\n}\r\naddout:\r\n{\r\nicon: 2\r\ntext: out one\r\n}\r\n}\r\n\tcode line 1\r\n"
                         "addfragment:\r\n";
    CFile_Parser p;
    p.AddMemory(lpText, static_cast<unsigned long>(strlen(lpText)));
    p.SetFilename(L"wave.fx");
    CGraphics_FragmentData f;
    ASSERT_EQ(f.Load(&p, nullptr), Res_Ok);
    EXPECT_STREQ(f.kFileName.Get(), L"wave.fx");
    EXPECT_EQ(f.kFragment.dwType, static_cast<unsigned long>(CGraphics_FragmentData::Type_VModifier));
    EXPECT_STREQ(f.kFragment.kName.Get(), L"Wave %s");
    ASSERT_EQ(f.kFragment.kArguments.GetNumItems(), 1u);
    EXPECT_FLOAT_EQ(f.kFragment.kArguments[0]->GetFloat(), 0.5f);
    EXPECT_EQ(f.kPanel.dwNodeType, 9u);
    ASSERT_EQ(f.kPanel.kInputs.GetNumItems(), 1u);
    ASSERT_EQ(f.kPanel.kOutputs.GetNumItems(), 1u);
    EXPECT_STREQ(f.kPanel.kOutputs[0]->szText, L"out one");
    // Code only after both blocks, kept as it stands.
    f.kCode.Reset();
    wchar_t szLine[Parser_LineSize];
    ASSERT_TRUE(f.kCode.GetLine(szLine, Parser_LineSize));
    EXPECT_STREQ(szLine, L"\tcode line 1");
    do
        ASSERT_TRUE(f.kCode.GetLine(szLine, Parser_LineSize));
    while (!szLine[0]); // the UTF-16 buffer's line ends read as one more empty line
    EXPECT_STREQ(szLine, L"addfragment:");

    blocktext::TempFile kFile(L"frag.fx");
    // Only the two blocks are written, not the code: f holds two code lines, while the reloaded
    // copy is checked to have practically none.
    ASSERT_EQ(f.SaveToFile(kFile.Path()), Res_Ok);
    CGraphics_FragmentData back;
    CFile_Parser q;
    ASSERT_EQ(q.Load(kFile.Path(), 0), Res_Ok);
    back.Load(&q, nullptr);
    EXPECT_EQ(back.kFragment.dwType, f.kFragment.dwType);
    EXPECT_STREQ(back.kFragment.kDescription.Get(), L"d");
    EXPECT_EQ(back.kPanel.dwNodeType, 9u);
    EXPECT_STREQ(back.kPanel.kInputs[0]->szText, L"in one");
    EXPECT_EQ(back.kPanel.kInputs[0]->dwIcon, 1u);
    EXPECT_LE(back.kCode.GetSize(), 6u); // no code: at most the empty line after the closing brace

    // A pin text over 255 characters is cut, a file without blocks has no code.
    std::string kPin = "addfragment:\r\n{\r\n}\r\naddpanel:\r\n{\r\naddin:\r\n{\r\ntext: " + std::string(400, 'p') +
                       "\r\n}\r\n}\r\n";
    CFile_Parser r;
    r.AddMemory(kPin.data(), static_cast<unsigned long>(kPin.size()));
    CGraphics_FragmentData g;
    g.Load(&r, nullptr);
    ASSERT_EQ(g.kPanel.kInputs.GetNumItems(), 1u);
    EXPECT_EQ(wcslen(g.kPanel.kInputs[0]->szText), static_cast<size_t>(FragmentPin_TextSize - 1));
    CFile_Parser e;
    // The 12 bytes are the whole text. Without the two blocks the point where code starts is never
    // reached, so even a valid function is not kept.
    e.AddMemory("void f(\r\n)\r\n", 12);
    CGraphics_FragmentData h;
    h.Load(&e, nullptr);
    EXPECT_EQ(h.kCode.GetSize(), 0u);
}
