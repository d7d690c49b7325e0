// The node workspace: node looks (sizes, hit codes, drawn pixels and icons
// read back from the back buffer), the graph model (adding, copying,
// deleting, panel tags, the graph file) and the painting of links.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core_gui.h"
#include "core_gui_nodeworkspace.h"
#include "core_test_files.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
typedef CGui_NodeWorkspace NW;

// Mix has more inputs than outputs and one argument of each of four types, Note and Ball use the
// other two looks, and Plain has only extra height. User data 0 ties "mode" to the first
// enumeration list; its preset value 7 lies outside the five entries. There is no skin data, so
// the default skin applies.
const char* const kTemplates = R"({
addfragment:
{
title: Mix
type: 0
addout:
{
text: Result
icon: 5
}
addout:
{
text: Alpha
icon: 6
group: 1
}
addin:
{
text: First
icon: 45
}
addin:
{
text: Second
icon: 46
}
addin:
{
text: Factor
icon: 47
group: 1
}
addarg:
{
setname: factor
settype: float
setdata: 0.5
}
addarg:
{
setname: mode
settype: int
setdata: 7
adduserdata: 0
}
addarg:
{
setname: clamp
settype: bool
setdata: 1
}
addarg:
{
setname: path
settype: char
setdata: a.txt
}
}
addfragment:
{
title: Note
type: 1
}
addfragment:
{
title: Ball
type: 2
addout:
{
text: Out
icon: 5
}
addin:
{
text: In
icon: 45
}
}
addfragment:
{
title: Plain
type: 0
additionalheight: 40
}
addenumlist:
{
addenum: e0
addenum: e1
addenum: entry two
addenum: e3
addenum: e4
}
}
)";

class NodeWorkspace : public ::testing::Test
{
protected:
    // Loads the templates before a test adds nodes, since AddFragmentToNodeWorkspace picks a
    // template by its index in that list.
    NodeWorkspace() : kHost(0, 0, 700, 500)
    {
        std::string s(kTemplates);
        std::wstring kPath = kFiles.WithBytes(L"nw.nwscript", std::vector<unsigned char>(s.begin(), s.end()));
        lpWs = kHost.lpWindow->AddNodeWorkspace(5, 0, 0);
        lpWs->SetPosition(0, 0, 700, 500);
        lpWs->LoadInitDataFromFile(kPath.c_str());
        PumpIdle();
    }
    // Adds a node of a template with its corner at a logical point.
    unsigned long Add(unsigned long dwTemplate, int x, int y, int bExtruded = 0)
    {
        // The workspace takes pixels, so the logical point is converted back: pixel = (logical -
        // origin) / units per pixel. With origin 0 and 0.5 units per pixel, logical 40 becomes
        // pixel 80.
        CMath_Vector2 o = lpWs->GetOrigin(), u = lpWs->GetUnitsPerPixel();
        lpWs->AddFragmentToNodeWorkspace(dwTemplate, static_cast<int>((x - o.x) / u.x),
                                         static_cast<int>((y - o.y) / u.y), bExtruded);
        // A new node goes to the end of the graph, so its index is the count minus one. This holds
        // only when the add has succeeded.
        return lpWs->GetGraph()->GetNumItems() - 1;
    }
    HDC Back() { return kHost.lpTheme->GetBackDC(); }
    void Paint()
    {
        // Parks the cursor near the lower right corner, away from the nodes and toolbar cells, so
        // that no tooltip or caption covers the pixels to be read. Tests that need the cursor
        // elsewhere call lpWs->Paint() directly.
        SetCursorPos(690, 490);
        lpWs->Paint();
    }
    // The pointer is null for an index past the last node. Tests that change a cache cast the
    // const away.
    const NW::CNodeRenderCache* Cache(unsigned long i) { return lpWs->GetNodeRenderCache(i); }

    CTestFiles kFiles;
    CHost kHost;
    NW* lpWs;
};

// Compares the three low bytes one by one and ignores the top byte. The tolerance is inclusive:
// with 8, channel values 100 and 108 match, 100 and 109 do not.
int Near(unsigned long a, unsigned long b, int iTolerance)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) > iTolerance)
            return 0;
    return 1;
}
} // namespace

TEST_F(NodeWorkspace, NormalLookSizesAndHitCodes)
{
    unsigned long a = Add(0, 0, 0, 0), b = Add(0, 0, 300, 1);
    const NW::CNodeRenderCache *ca = Cache(a), *cb = Cache(b);
    EXPECT_EQ(200, ca->iWidth);
    // Three input rows, the longer side, give 20 * 3 + 30 = 90. Extruding adds four argument rows
    // of 20, which makes 170.
    EXPECT_EQ(90, ca->iHeight);
    EXPECT_EQ(170, cb->iHeight);
    EXPECT_EQ(4u, ca->dwNumArgs);
    NW::CNodeTypeTemplate* lpLook = lpWs->GetLook(ca);
    int w = ca->iWidth, h = ca->iHeight;
    struct SCase
    {
        // Points are relative to the node's corner. Outputs fill the left half and inputs the
        // right, so x = 99 and x = 100 fall on different sides. At y = 65, the third pin row, the
        // left side has no third output and counts as title, while the right side is input 2. The
        // width itself, x = 200, is already outside.
        int px, py;
        unsigned long dwCode, dwSub;
    } kCases[] = {
        {w / 2 - 1, 25, NW::Hit_Output, 0}, {w / 2, 25, NW::Hit_Input, 0}, {w - 10, h - 5, NW::Hit_SizeCorner, 0},
        {w - 40, h - 5, NW::Hit_Extrude, 0}, {5, 5, NW::Hit_Title, 0},     {5, 65, NW::Hit_Title, 0},
        {w - 5, 65, NW::Hit_Input, 2},      {w, 10, NW::Hit_None, 0},      {-1, 10, NW::Hit_None, 0},
    };
    for (const SCase& c : kCases)
    {
        // 99 is not an expected result, so a value that GetPointData leaves unset shows up as a
        // failure.
        unsigned long dwCode = 99, dwSub = 99;
        lpLook->GetPointData(const_cast<NW::CNodeRenderCache*>(ca), c.px, c.py, &dwCode, &dwSub);
        EXPECT_EQ(c.dwCode, dwCode) << c.px << "," << c.py;
        // The sub index is not compared when nothing is hit.
        if (c.dwCode != NW::Hit_None)
        {
            EXPECT_EQ(c.dwSub, dwSub) << c.px << "," << c.py;
        }
    }
    // Extruded: argument rows below the pins, the last 30 units act.
    unsigned long dwCode, dwSub;
    // Argument rows start at 20 + 3 * 20 = 80, so y = 105 lies in the second row, 100 to 119,
    // which is argument 1.
    lpLook->GetPointData(const_cast<NW::CNodeRenderCache*>(cb), 20, 105, &dwCode, &dwSub);
    EXPECT_EQ(NW::Hit_Argument, dwCode);
    EXPECT_EQ(1u, dwSub);
    lpLook->GetPointData(const_cast<NW::CNodeRenderCache*>(cb), w - 10, 105, &dwCode, &dwSub);
    EXPECT_EQ(NW::Hit_ArgumentAction, dwCode);
    // A note without text, and a template without arguments added extruded.
    unsigned long n = Add(1, 0, 500), p = Add(3, 300, 500, 1);
    EXPECT_EQ(70, Cache(n)->iWidth);
    EXPECT_EQ(34, Cache(n)->iHeight);
    // The extruded flag was asked for but is dropped, because there are no argument rows to
    // unfold. The height is then 30 plus the additional 40.
    EXPECT_EQ(0, Cache(p)->bExtruded);
    EXPECT_EQ(70, Cache(p)->iHeight);
}

TEST_F(NodeWorkspace, NormalLookDrawsItsColoursAndIcons)
{
    unsigned long a = Add(0, 40, 40, 0);
    unsigned long b = Add(0, 400, 40, 0);
    // Selecting b puts the frame around the second node and leaves the first one plain for the
    // colour checks.
    lpWs->ActivateNode(b);
    Paint();
    const CGui_Workspace2::SSkinData* s = lpWs->GetSkins()[0];
    HDC hDC = Back();
    int x = 40, y = 40, w = Cache(a)->iWidth, h = Cache(a)->iHeight;
    unsigned long A = s->dwColors[0], B = s->dwColors[1], C = s->dwColors[2];
    // This point is in the third pin row on the output side, where Mix has no pin, so the bare
    // body shows.
    EXPECT_EQ(C, PixelOf(hDC, x + w / 2 - 20, y + 75)) << "body brush C";
    EXPECT_EQ(B, PixelOf(hDC, x + w - 3, y + 10)) << "title brush B";
    EXPECT_EQ(A, PixelOf(hDC, x + 5, y + h - 5)) << "bottom strip A";
    // The samples lie slightly inside the ends of the gradient, hence the tolerance of 8 per
    // channel.
    EXPECT_TRUE(Near(A, PixelOf(hDC, x + 3, y + 1), 8)) << "gradient top is A";
    EXPECT_TRUE(Near(B, PixelOf(hDC, x + 3, y + 18), 8)) << "gradient bottom is B";
    EXPECT_EQ(Rgb(91, 91, 91), PixelOf(hDC, x + w + 3, y + h - 10)) << "shadow";
    EXPECT_EQ(Rgb(255, 255, 180), PixelOf(hDC, 400 - 3, y + 30)) << "selection frame";
    EXPECT_EQ(24, FindIcon(hDC, x + w - 25, y + 2, 20, 20).iIndex);
    EXPECT_EQ(762, FindIcon(hDC, x + w / 2 - 10, y + h - 10, 20, 20).iIndex);
    EXPECT_EQ(763, FindIcon(hDC, x + w - 11, y + h - 9, 20, 20).iIndex);
    SFoundIcon kPin = FindIcon(hDC, x + w - 25, y + 20, 20, 20);
    // The hollow icon is derived from the pin's own: 560 + 45 % 40 = 565. The output below keeps
    // its template icon 5 although nothing is linked to it.
    EXPECT_EQ(560 + 45 % 40, kPin.iIndex) << "an unlinked input shows the hollow icon";
    EXPECT_EQ(5, FindIcon(hDC, x + 5, y + 20, 20, 20).iIndex);
}

TEST_F(NodeWorkspace, ArgumentRowsShowEnumerationEntries)
{
    unsigned long a = Add(0, 40, 40, 1);
    NW::Node* lpNode = lpWs->GetGraph()->GetNode(a);
    // With the node at y = 40, the 60 units of pins, the 20 of title and the 20 of the first
    // argument put this row at 140.
    int w = Cache(a)->iWidth, iRow = 40 + 20 * 3 + 20 + 20; // the second argument, "mode"
    CGui_Font* F1 = lpWs->GetNodeFont(0);
    HDC hScreen = GetDC(nullptr);
    struct SCase
    {
        // The value is an index into the list. 7 is past the five entries and appears as a number;
        // 2 picks the third entry.
        int iValue;
        const wchar_t* lpShown;
    } kCases[] = {{7, L"7"}, {2, L"entry two"}};
    for (const SCase& c : kCases)
    {
        lpNode->GetDataByName(L"mode", 0)->SetInt(c.iValue);
        Paint();
        HDC hDC = Back();
        EXPECT_EQ(61, FindIcon(hDC, 40 + w - 25, iRow, 20, 20).iIndex);
        // The text ends r + 10 = 30 units before the right edge: its width in F1.
        int iText = TextWidth(F1, hScreen, c.lpShown);
        // The value is right aligned, so its measured width gives the left edge. For a 200 wide
        // node at x = 40 the right edge is 210.
        int iRight = 40 + w - 30, iLeft = iRight - iText;
        int iDark = 0, iDarkOutside = 0;
        // Scans the right half of the row and leaves out two pixel lines at the top and bottom.
        // Dark pixels left of the expected text are counted apart.
        for (int yy = iRow + 2; yy < iRow + 18; ++yy)
            for (int xx = 40 + w / 2; xx < iRight + 1; ++xx)
            {
                unsigned long p = PixelOf(hDC, xx, yy);
                bool bDark = ((p >> 16) & 255) < 100 && ((p >> 8) & 255) < 100;
                if (bDark && xx >= iLeft - 2)
                    ++iDark;
                else if (bDark)
                    ++iDarkOutside;
            }
        // Both counts are needed: the first proves that something was written, the second that the
        // text is not longer than the expected one.
        EXPECT_GT(iDark, 0) << c.iValue;
        EXPECT_EQ(0, iDarkOutside) << c.iValue << ": text wider than " << iText;
    }
    ReleaseDC(nullptr, hScreen);
    // The bool row shows icon 118 (true).
    EXPECT_EQ(118, FindIcon(Back(), 40 + w - 28, 40 + 80 + 40, 20, 20).iIndex);
}

TEST_F(NodeWorkspace, ModelAddCopyDeleteAndIndexes)
{
    // The indexes are 0, 1 and 2 in the order of adding.
    unsigned long a = Add(0, 0, 0), b = Add(0, 300, 0), c = Add(0, 600, 0);
    NW::Graph* g = lpWs->GetGraph();
    EXPECT_EQ(3u, g->GetNode(a)->GetNumItems()) << "one slot per template input";
    EXPECT_STREQ(L"Mix", g->GetNode(b)->GetName()->Get());
    // Node 2 slot 0 from node 1, node 0 slot 1 from node 2.
    g->GetNode(c)->SetLink(0, 1, 0);
    g->GetNode(a)->SetLink(1, 2, 1);
    // Removing the middle node has two effects on the links: those to node 1 are cleared, and
    // those to a later node move down by one with it.
    ASSERT_EQ(Res_Ok, lpWs->DeleteNode(1));
    ASSERT_EQ(2u, g->GetNumItems());
    ASSERT_EQ(2u, lpWs->GetNumRenderCaches());
    unsigned long t, p;
    // The former node 2 is now node 1, and its slot 0 pointed at the deleted node.
    g->GetNode(1)->GetLink(0, &t, &p);
    EXPECT_EQ(0xFFFFFFFFu, t);
    EXPECT_EQ(0xFFFFFFFFu, p);
    // This link went to node 2 and now names node 1; the output pin 1 is unchanged.
    g->GetNode(0)->GetLink(1, &t, &p);
    EXPECT_EQ(1u, t);
    EXPECT_EQ(1u, p);
    for (unsigned long i = 0; i < 2; ++i)
        EXPECT_EQ(i, Cache(i)->dwNodeIndex);
    EXPECT_EQ(600, Cache(1)->x);
    // Only indexes 0 and 1 are left, so 2 is refused.
    EXPECT_NE(Res_Ok, lpWs->DeleteNode(2));

    // 0.75 differs from the template's preset 0.5, so the check on the copy shows that the node's
    // value was taken and not the preset.
    g->GetNode(1)->GetDataByName(L"factor", 0)->SetFloat(0.75f);
    lpWs->ActivateNode(1);
    ASSERT_EQ(Res_Ok, lpWs->_CopyNode(1));
    ASSERT_EQ(3u, g->GetNumItems());
    // The copy is placed 40 units right of and below its source: 600 becomes 640 and 0 becomes 40.
    EXPECT_EQ(640, Cache(2)->x);
    EXPECT_EQ(40, Cache(2)->y);
    EXPECT_EQ(2u, Cache(2)->dwNodeIndex);
    EXPECT_FLOAT_EQ(0.75f, g->GetNode(2)->GetDataByName(L"factor", 0)->GetFloat());
    for (unsigned long j = 0; j < g->GetNode(2)->GetNumItems(); ++j)
    {
        // GetLink accepts null for the pin when only the node is wanted.
        g->GetNode(2)->GetLink(j, &t, nullptr);
        EXPECT_EQ(0xFFFFFFFFu, t);
    }
    EXPECT_EQ(nullptr, lpWs->GetNodeRenderCache(3));

    CLogCapture kLog(L"nw_nrc.log");
    // An index equal to the count gives an empty rectangle and a log line. The log capture has to
    // exist before this call.
    TRectangle<int> r = lpWs->GetNodePositionAndSize(3);
    EXPECT_EQ(0, r.x + r.y + r.width + r.height);
    EXPECT_TRUE(kLog.Contains(L"trying to access invalid nrc [3, 3/3]"));

    // Unlinking, and marks along a long feeding chain (walked without recursion).
    g->GetNode(0)->SetLink(0, 2, 0);
    // The argument names the feeding node: slots of other nodes that read from node 2 are cleared,
    // here slot 0 of node 0.
    EXPECT_EQ(Res_Ok, lpWs->UnlinkAllOutputFromNode(2));
    g->GetNode(0)->GetLink(0, &t, nullptr);
    EXPECT_EQ(0xFFFFFFFFu, t);
    EXPECT_NE(Res_Ok, lpWs->UnlinkAllInputToNode(9));
    lpWs->Clear();
    // Clearing the workspace also drops the selection; 0xFFFFFFFF stands for no node.
    EXPECT_EQ(0xFFFFFFFFu, lpWs->GetSelectedNode());
    for (int i = 0; i < 20000; ++i)
        Add(0, 0, 0);
    // Each node reads from the next one, so marking node 0 has to follow 19999 links to reach the
    // last. Writing i + 1 < count avoids the unsigned wrap that count - 1 would give on an empty
    // graph.
    for (unsigned long i = 0; i + 1 < g->GetNumItems(); ++i)
        g->GetNode(i)->SetLink(0, i + 1, 0);
    EXPECT_EQ(Res_Ok, lpWs->_MarkNode(0, 1));
    EXPECT_EQ(1, lpWs->IsMarked(19999));
    lpWs->_UnMarkAllNodes();
    EXPECT_EQ(0, lpWs->IsMarked(19999));
    lpWs->Clear();
}

// Handed the graph it already shows, the workspace keeps it as it is:
// nodes, links, arguments and the places of the nodes.
TEST_F(NodeWorkspace, HandingOverItsOwnGraphChangesNothing)
{
    unsigned long a = Add(0, 20, 40), b = Add(2, 300, 60);
    NW::Graph* g = lpWs->GetGraph();
    g->GetNode(a)->SetLink(0, b, 0);
    g->GetNode(a)->GetDataByName(L"factor", 0)->SetFloat(0.5f);
    // Source and target are the same object here. Clearing the target before copying would destroy
    // the source too, so this case has to be recognised first.
    ASSERT_EQ(Res_Ok, lpWs->CreateFromGraph(g));
    ASSERT_EQ(2u, g->GetNumItems());
    ASSERT_EQ(2u, lpWs->GetNumRenderCaches());
    EXPECT_STREQ(L"Mix", g->GetNode(a)->GetName()->Get());
    EXPECT_FLOAT_EQ(0.5f, g->GetNode(a)->GetDataByName(L"factor", 0)->GetFloat());
    unsigned long t = 0, p = 0;
    g->GetNode(a)->GetLink(0, &t, &p);
    EXPECT_EQ(b, t);
    // The places are kept in the render caches and not in the graph's data, so they need their own
    // check.
    EXPECT_EQ(300, Cache(b)->x);
    EXPECT_EQ(60, Cache(b)->y);
}

TEST_F(NodeWorkspace, GraphFileRestoresPanelValuesAndDropsTheTags)
{
    // One extruded node and one plain node, so that the saved flag has to be told apart from its
    // default.
    unsigned long a = Add(0, 20, 40, 1), b = Add(2, 300, 60);
    NW::Graph* g = lpWs->GetGraph();
    g->GetNode(a)->SetLink(0, b, 0);
    // The name is set directly in the render cache; the file carries it in the tag panel_name.
    const_cast<NW::CNodeRenderCache*>(Cache(b))->kInstanceName = L"ball";
    std::wstring kPath = kFiles.Path(L"g.graph");
    EXPECT_NE(Res_Ok, lpWs->SaveSame()) << "no file name yet";
    ASSERT_EQ(Res_Ok, lpWs->SaveAs(kPath.c_str()));
    EXPECT_STREQ(kPath.c_str(), lpWs->GetFilename());
    // Position, extruded state and name are written to the file as node data. After saving, the
    // live nodes must not keep these tags among their arguments.
    for (unsigned long i = 0; i < g->GetNumItems(); ++i)
        EXPECT_EQ(nullptr, g->GetNode(i)->GetDataByName(L"panel_", 0));

    NW* lpOther = kHost.lpWindow->AddNodeWorkspace(6, 0, 0);
    // The graph file holds only the names of the templates, so the second workspace needs the same
    // template file before it reads the graph.
    lpOther->LoadInitDataFromFile(lpWs->GetInitDataFilename());
    ASSERT_EQ(Res_Ok, lpOther->LoadFromFile(kPath.c_str(), nullptr));
    NW::Graph* h = lpOther->GetGraph();
    ASSERT_EQ(2u, h->GetNumItems());
    // Loading selects the first node.
    EXPECT_EQ(0u, lpOther->GetSelectedNode());
    EXPECT_EQ(20, lpOther->GetNodeRenderCache(0)->x);
    EXPECT_EQ(40, lpOther->GetNodeRenderCache(0)->y);
    EXPECT_EQ(1, lpOther->GetNodeRenderCache(0)->bExtruded);
    // The height is worked out again from the restored extruded flag: 90 + 4 * 20.
    EXPECT_EQ(170, lpOther->GetNodeRenderCache(0)->iHeight);
    EXPECT_STREQ(L"ball", lpOther->GetNodeRenderCache(1)->kInstanceName.Get());
    // Just the four arguments of Mix remain; the four panel tags have been moved into the render
    // cache.
    EXPECT_EQ(4u, h->GetNode(0)->GetNumData());
    for (unsigned long i = 0; i < h->GetNumItems(); ++i)
        EXPECT_EQ(nullptr, h->GetNode(i)->GetDataByName(L"panel_", 0));
    unsigned long t, p;
    h->GetNode(0)->GetLink(0, &t, &p);
    EXPECT_EQ(1u, t);

    // Handing the graph out keeps the tags on the copy only.
    NW::Graph kOut;
    // The receiving graph gets the positions as tags, while the workspace's own graph must stay
    // free of them, which the last check confirms.
    lpOther->CreateGraphFromNodeWorkspace(&kOut);
    ASSERT_EQ(2u, kOut.GetNumItems());
    ASSERT_NE(nullptr, kOut.GetNode(1)->GetDataByName(L"panel_posx", 0));
    EXPECT_EQ(300, kOut.GetNode(1)->GetDataByName(L"panel_posx", 0)->GetInt());
    EXPECT_EQ(nullptr, h->GetNode(1)->GetDataByName(L"panel_posx", 0));
}

TEST_F(NodeWorkspace, GraphFileGoldenTextAndOddGraphs)
{
    Add(2, 20, 40);
    std::wstring kPath = kFiles.Path(L"golden.graph");
    ASSERT_EQ(Res_Ok, lpWs->SaveAs(kPath.c_str()));
    std::wstring k = logtest::ReadText(kPath.c_str());
    // The byte order mark is not part of the text to compare.
    if (!k.empty() && k[0] == 0xFEFF)
        k.erase(0, 1);
    std::wstring kFlat;
    // Strips the indentation and ends each line with a bar, so the comparison covers content and
    // line order but not the leading blanks. A blank line becomes a lone bar.
    for (const std::wstring& l : logtest::SplitLines(k))
        kFlat += l.substr(l.find_first_not_of(L" \t") == std::wstring::npos ? l.size() : l.find_first_not_of(L" \t")) + L"|";
    // Ball has one input, hence one unlinked "addlink: -1 -1". It has no arguments of its own, so
    // the count of 4 is made up of the panel tags.
    EXPECT_EQ(L"{|addgraph:|{|addnode:|{|addlink: -1 -1|addnodedata:|{|name: Ball|arguments: 4|"
              L"addarg:|{|setname: panel_posx|settype: int|setdata: 20|adduserdata: -1|adduserparam: -1|}|"
              L"addarg:|{|setname: panel_posy|settype: int|setdata: 40|adduserdata: -1|adduserparam: -1|}|"
              L"addarg:|{|setname: panel_extruded|settype: bool|setdata: 0|adduserdata: -1|adduserparam: -1|}|"
              L"addarg:|{|setname: panel_name|settype: char|setdata: |adduserdata: -1|adduserparam: -1|}|"
              L"}|}|}|}|",
              kFlat);

    // Bad links, wrong tag types, "panel_width", two graphs (the last wins).
    const char* kOdd = "{\naddgraph:\n{\naddnode:\n{\naddnodedata:\n{\nname: Mix\n}\n}\n}\n"
                       "addgraph:\n{\n"
                       "addnode:\n{\naddlink: 99 0\naddlink: 1 0\naddlink: 1 7\naddlink: -1 3\naddlink: 2 0\n"
                       "addnodedata:\n{\nname: Mix\naddarg:\n{\nsetname: panel_posx\nsettype: float\nsetdata: 5\n}\n"
                       "addarg:\n{\nsetname: panel_width\nsettype: int\nsetdata: 5\n}\n"
                       "addarg:\n{\nsetname: panel_height\nsettype: int\nsetdata: 5\n}\n}\n}\n"
                       "addnode:\n{\naddnodedata:\n{\nname: Ball\n}\n}\n"
                       "addnode:\n{\naddlink: -5 0\naddnodedata:\n{\nname: Unknown\n}\n}\n}\n}\n";
    std::string s(kOdd);
    std::wstring kOddPath = kFiles.WithBytes(L"odd.graph", std::vector<unsigned char>(s.begin(), s.end()));
    CLogCapture kLog(L"nw_odd.log");
    ASSERT_EQ(Res_Ok, lpWs->LoadFromFile(kOddPath.c_str(), nullptr));
    NW::Graph* g = lpWs->GetGraph();
    // The three nodes come from the second graph; the single node of the first one is gone.
    ASSERT_EQ(3u, g->GetNumItems());
    EXPECT_EQ(0, lpWs->GetNodeRenderCache(0)->x) << "a float panel_posx is ignored";
    EXPECT_EQ(0u, g->GetNode(0)->GetNumData()) << "panel_width and panel_height are dropped";
    // Link by link: node 99 does not exist; 1 0 is valid; 1 7 asks for an eighth output of Ball,
    // which has one; -1 3 is unlinked, so its pin is reset as well; node 2 has no template and
    // therefore no output 0. On Windows unsigned long has 32 bits, so ~0ul equals 0xFFFFFFFF.
    unsigned long kExpected[5][2] = {{~0ul, ~0ul}, {1, 0}, {~0ul, ~0ul}, {~0ul, ~0ul}, {~0ul, ~0ul}};
    for (unsigned long j = 0; j < 5; ++j)
    {
        unsigned long t, p;
        g->GetNode(0)->GetLink(j, &t, &p);
        EXPECT_EQ(kExpected[j][0], t) << j;
        EXPECT_EQ(kExpected[j][1], p) << j;
    }
    EXPECT_TRUE(kLog.Contains(L"odd.graph"));
    Paint(); // nothing drawn from the unlinked slots or the unbound node
    // The node named "Unknown" stays in the graph, but without a template.
    EXPECT_EQ(nullptr, lpWs->GetNodeRenderCache(2)->lpTemplate);

    // No "addgraph:" at all: an empty workspace.
    std::string e("{\nsomething: 1\n}\n");
    std::wstring kEmpty = kFiles.WithBytes(L"empty.graph", std::vector<unsigned char>(e.begin(), e.end()));
    // A readable file without a graph counts as success and replaces the three nodes loaded
    // before. A file that cannot be opened is an error.
    ASSERT_EQ(Res_Ok, lpWs->LoadFromFile(kEmpty.c_str(), nullptr));
    EXPECT_EQ(0u, g->GetNumItems());
    EXPECT_NE(Res_Ok, lpWs->LoadFromFile(L"no_such_folder\\x.graph", nullptr));
}

TEST_F(NodeWorkspace, LinksInBothStylesAndThePendingRubberBand)
{
    // A feeds its input slot 1 from output 0 of B, further right and down.
    unsigned long a = Add(2, 20, 40), b = Add(0, 420, 200);
    lpWs->GetGraph()->GetNode(a)->SetLink(0, b, 0);
    lpWs->ActivateNode(a);
    // The last argument selects the side: 1 for an input, 0 for an output. Inputs sit on the right
    // edge, 20 + 200 = 220, and outputs on the left edge at 420. The first pin's centre is 30
    // below the corner, giving 70 and 230.
    POINT s = lpWs->GetPinPoint(a, 0, 1), e = lpWs->GetPinPoint(b, 0, 0);
    ASSERT_EQ(220, s.x);
    ASSERT_EQ(70, s.y);
    ASSERT_EQ(420, e.x);
    ASSERT_EQ(230, e.y);
    lpWs->SetType(0);
    Paint();
    HDC hDC = Back();
    // The middle segment from (start + 20) to (end - 20), and the end icons.
    for (int i = 1; i < 10; ++i)
    {
        // Nine points between the ends, which are skipped because the end icons are drawn next to
        // them. For i = 5 the point is (320, 150), the one used below for the picked link.
        int x = 240 + (400 - 240) * i / 10, y = 70 + (230 - 70) * i / 10;
        bool bBlack = PixelOf(hDC, x, y) == 0 || PixelOf(hDC, x, y - 1) == 0 || PixelOf(hDC, x, y + 1) == 0;
        EXPECT_TRUE(bBlack) << x << "," << y;
    }
    // Each icon covers the 20 units between its pin and the middle segment, centred on the height
    // of the pin.
    EXPECT_EQ(400, FindIcon(hDC, s.x, s.y - 10, 20, 20).iIndex);
    EXPECT_EQ(401, FindIcon(hDC, e.x - 20, e.y - 10, 20, 20).iIndex);
    // The picked link turns yellow.
    lpWs->SetPickedLink(a, 0);
    Paint();
    bool bYellow = false;
    // One pixel of slack above and below allows for the rounding of the line.
    for (int dy = -1; dy <= 1; ++dy)
        bYellow = bYellow || PixelOf(hDC, 320, 150 + dy) == Rgb(255, 255, 0);
    EXPECT_TRUE(bYellow);
    // Removes the pick again, so that the next style is drawn in black.
    lpWs->SetPickedLink(0xFFFFFFFF, 0xFFFFFFFF);
    // Style 1: a Bezier curve through its midpoint (s + 3 c1 + 3 c2 + e) / 8.
    lpWs->SetType(1);
    Paint();
    // The control points lie 50 units inwards from the pins, at (270, 70) and (370, 230). This
    // gives x = (220 + 810 + 1110 + 420) / 8 = 320 and y = (70 + 210 + 690 + 230) / 8 = 150.
    double mx = (s.x + 3.0 * (s.x + 50) + 3.0 * (e.x - 50) + e.x) / 8.0, my = (s.y + 3.0 * s.y + 3.0 * e.y + e.y) / 8.0;
    bool bCurve = false;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            bCurve = bCurve || PixelOf(hDC, static_cast<int>(mx) + dx, static_cast<int>(my) + dy) == 0;
    EXPECT_TRUE(bCurve);
    // A pending link from A's input 0 to the cursor, in red.
    lpWs->SetPendingLink(a, 0, 0);
    // SetCursorPos takes screen coordinates. The fixture's Paint would move the cursor away again,
    // so the workspace is painted directly afterwards.
    POINT kScreen = ClientToScreenPoint(lpWs->GetHwnd(), 400, 450);
    SetCursorPos(kScreen.x, kScreen.y);
    lpWs->Paint();
    int iRed = 0;
    for (int i = 1; i < 10; ++i)
    {
        // Follows the straight line from the pin at (220, 70) to the cursor at (400, 450).
        int x = 220 + (400 - 220) * i / 10, y = 70 + (450 - 70) * i / 10;
        for (int dy = -1; dy <= 1; ++dy)
            iRed += PixelOf(hDC, x, y + dy) == Rgb(255, 0, 0) ? 1 : 0;
    }
    // Up to three pixels are counted at each of nine points; the bound leaves room for rounding
    // along this steep line.
    EXPECT_GE(iRed, 7);
}

TEST_F(NodeWorkspace, NodesOutsideTheViewAreNotDrawnAndRoundToGrid)
{
    unsigned long a = Add(0, 5000, 5000);
    Paint();
    // An index of -1 means that no icon was found. The search stops at x = 640 because the toolbar
    // icons are drawn further right.
    EXPECT_EQ(-1, FindIcon(Back(), 0, 0, 640, 500).iIndex) << "no node icon in the view";
    NW::CNodeRenderCache* c = const_cast<NW::CNodeRenderCache*>(Cache(a));
    struct SCase
    {
        // Exact halves go away from zero: 30 becomes 40, 10 becomes 20, -10 becomes -20 and -30
        // becomes -40. Other values go to the nearest multiple of 20, so 9 gives 0 and -29 gives
        // -20.
        int x, y, ex, ey;
    } kCases[] = {{37, 30, 40, 40}, {9, -10, 0, -20}, {-30, -29, -40, -20}, {0, 10, 0, 20}};
    for (const SCase& k : kCases)
    {
        c->x = k.x;
        c->y = k.y;
        c->RoundPositionToGrid(20, 20);
        EXPECT_EQ(k.ex, c->x) << k.x;
        EXPECT_EQ(k.ey, c->y) << k.y;
    }
}

TEST_F(NodeWorkspace, ReadingTemplatesAgainRebindsEveryNode)
{
    unsigned long a = Add(0, 20, 20), b = Add(2, 300, 20);
    lpWs->GetGraph()->GetNode(a)->SetLink(2, b, 0);
    // The new file has no Mix, and its Ball changes from type 2 to type 0.
    std::string s("{\naddfragment:\n{\ntitle: Ball\ntype: 0\naddout:\n{\ntext: O\n}\n}\n}\n");
    std::wstring kPath = kFiles.WithBytes(L"other.nwscript", std::vector<unsigned char>(s.begin(), s.end()));
    ASSERT_EQ(Res_Ok, lpWs->ReloadInitData(kPath.c_str()));
    EXPECT_EQ(nullptr, Cache(a)->lpTemplate) << "no template named Mix any more";
    // Nodes are bound again by name, so Ball must point into the new list; a pointer into the old
    // one would refer to a replaced template.
    ASSERT_EQ(lpWs->GetFragmentList()[0], Cache(b)->lpTemplate);
    EXPECT_EQ(200, Cache(b)->iWidth) << "now a normal look";
    unsigned long t;
    // The node has lost its template, yet its slot 2 still holds the link.
    lpWs->GetGraph()->GetNode(a)->GetLink(2, &t, nullptr);
    EXPECT_EQ(b, t) << "links are kept";
    // Painting must cope with a node that has no template but still has a link.
    Paint();
}

namespace
{
// Pixels of a text drawn by the test itself with the same font on a plain
// background, compared with the same box of the back buffer.
int TextDifference(HDC hBack, CGui_Font* lpFont, const wchar_t* lpText, unsigned long dwFlags, int x, int y, int w,
                   int h, COLORREF kBackground)
{
    // Returns the number of differing pixels, so 0 means an exact match. That needs the same font,
    // flags, box size and background, because smoothed glyph edges are blended with the colour
    // behind them.
    HDC hScreen = GetDC(nullptr);
    HDC hDC = CreateCompatibleDC(hScreen);
    // Made from the screen DC: a new memory DC holds a monochrome bitmap, and one compatible with
    // it would have no colours.
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, w, h);
    ReleaseDC(nullptr, hScreen);
    HGDIOBJ hOld = SelectObject(hDC, hBitmap);
    HBRUSH hBrush = CreateSolidBrush(kBackground);
    RECT kAll{0, 0, w, h};
    FillRect(hDC, &kAll, hBrush);
    DeleteObject(hBrush);
    lpFont->SetColor(0, 0, 0); // the panel writes in black
    lpFont->Write(hDC, lpText, dwFlags, 0, 0, w, h);
    int iDifferent = 0;
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx)
            iDifferent += PixelOf(hDC, xx, yy) != PixelOf(hBack, x + xx, y + yy) ? 1 : 0;
    // The bitmap has to be selected out of the DC before it can be deleted.
    SelectObject(hDC, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hDC);
    return iDifferent;
}

// lpData must point to at least four ints: the number of calls, x + y, the width and the height of
// the latest call.
Result CountCallback(CGui_Theme*, int x, int y, int w, int h, void* lpData)
{
    int* lpCalls = static_cast<int*>(lpData);
    lpCalls[0] += 1;
    lpCalls[1] = x + y;
    lpCalls[2] = w;
    lpCalls[3] = h;
    return Res_Ok;
}
} // namespace

TEST_F(NodeWorkspace, ArgumentPanelToolbarTooltipAndCallback)
{
    unsigned long a = Add(0, 40, 40, 1);
    lpWs->ActivateNode(a);
    lpWs->SelectArgument(1); // "mode", an int with a list
    // The second entry starts at -1, so the expected 0 can only come from the callback.
    int aiCalls[4] = {0, -1, 0, 0};
    lpWs->SetRenderCallback(CountCallback, aiCalls);
    Paint();
    HDC hDC = Back();
    int w = 700, h = 500;
    // One paint calls the callback once, with the area of the whole workspace.
    EXPECT_EQ(1, aiCalls[0]);
    EXPECT_EQ(0, aiCalls[1]);
    EXPECT_EQ(w, aiCalls[2]);
    EXPECT_EQ(h, aiCalls[3]);
    EXPECT_EQ(Rgb(192, 192, 192), PixelOf(hDC, w - 40, h - 90)) << "header band";
    EXPECT_EQ(Rgb(225, 225, 225), PixelOf(hDC, w - 40, h - 50)) << "panel body";
    // The background passed in has to be that of the header band here and that of the panel body
    // in the calls below, or the glyph edges would differ.
    EXPECT_EQ(0, TextDifference(hDC, lpWs->GetNodeFont(4), L"Argument", GRF_AlignLeft, 5, h - 99, 190, 18,
                                RGB(192, 192, 192)));
    EXPECT_EQ(0, TextDifference(hDC, lpWs->GetNodeFont(0), L"Value:", GRF_AlignLeft, 5, h - 39, 190, 18,
                                RGB(225, 225, 225)));
    EXPECT_EQ(0, TextDifference(hDC, lpWs->GetNodeFont(5), L"Int", GRF_AlignLeft | GRF_Ellipsis, 205, h - 59, 190,
                                18, RGB(225, 225, 225)));
    // The entries are joined with a comma and a blank after each one, the last included.
    EXPECT_EQ(0, TextDifference(hDC, lpWs->GetNodeFont(5), L"e0, e1, entry two, e3, e4, ",
                                GRF_AlignLeft | GRF_Ellipsis, 205, h - 18, 300, 16, RGB(225, 225, 225)));
    EXPECT_EQ(61, FindIcon(hDC, w - 20, h - 40, 20, 20).iIndex);
    // The toolbar icons, and the caption of the cell under the cursor.
    const int kIcons[4] = {0, 7, 8, 12};
    // The toolbar cells follow one another at a step of 30 units.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(kIcons[i], FindIcon(hDC, w - 25, 15 + 30 * i, 20, 20).iIndex) << i;
    // Counts pixels in the caption colour in a box left of the toolbar, at the height of its
    // second cell.
    auto Captioned = [&]() {
        int n = 0;
        for (int yy = 40; yy < 60; ++yy)
            for (int xx = w - 235; xx < w - 35; ++xx)
                n += PixelOf(hDC, xx, yy) == Rgb(0, 0, 64) ? 1 : 0;
        return n;
    };
    // The fixture's Paint left the cursor at the bottom, below the four cells, so no caption may
    // show yet.
    EXPECT_EQ(0, Captioned());
    // y = 50 lies in the second cell, whose icon starts at 45.
    POINT kScreen = ClientToScreenPoint(lpWs->GetHwnd(), w - 10, 50);
    SetCursorPos(kScreen.x, kScreen.y);
    lpWs->Paint();
    EXPECT_GT(Captioned(), 20) << "\"Load Workspace\"";

    // A pin tooltip at the cursor: box in brush C, bar in brush B.
    lpWs->SelectArgument(0xFFFFFFFF);
    // Relative to the node this is (190, 25): the right half of the first pin row, so input 0.
    int cx = 40 + 190, cy = 40 + 25; // over input pin 0
    kScreen = ClientToScreenPoint(lpWs->GetHwnd(), cx, cy);
    SetCursorPos(kScreen.x, kScreen.y);
    lpWs->Paint();
    // Painting also works out what is under the cursor, so the result is current only after the
    // call above.
    EXPECT_EQ(NW::Hit_Input, lpWs->GetMouseOver().dwCode);
    EXPECT_EQ(0u, lpWs->GetMouseOver().dwSub);
    const CGui_Workspace2::SSkinData* s = lpWs->GetSkins()[0];
    EXPECT_EQ(s->dwColors[1], PixelOf(hDC, cx + 23, cy + 10));
    // The box grows with its text. Its last column, cx + 40 + width - 1, is the black outline, and
    // two columns further in the fill colour shows.
    int iText = TextWidth(lpWs->GetNodeFont(0), hDC, L"First");
    EXPECT_EQ(s->dwColors[2], PixelOf(hDC, cx + 40 + iText - 3, cy + 3));
    EXPECT_EQ(0, PixelOf(hDC, cx + 40 + iText - 1, cy + 10)) << "box outline";
}

TEST_F(NodeWorkspace, NoteAndSphericalLooksDraw)
{
    unsigned long n = Add(1, 40, 40), b = Add(2, 300, 40);
    NW::Node* lpNote = lpWs->GetGraph()->GetNode(n);
    lpNote->GetDataByName(L"text", 1)->SetString(L"Hello");
    // The text was set directly on the node's data, which does not by itself resize the node, so
    // the size is calculated here.
    lpWs->CalculateNodeRenderCache(n);
    int iText = TextWidth(lpWs->GetNodeFont(3), Back(), L"Hello", GRF_WordWrap | GRF_AlignLeft | GRF_AlignTop);
    // 70 is the width of a note without text; the measured text is added to it.
    EXPECT_EQ(70 + iText, Cache(n)->iWidth);
    // Selecting the ball leaves the note without a selection frame.
    lpWs->ActivateNode(b);
    Paint();
    HDC hDC = Back();
    const CGui_Workspace2::SSkinData* s = lpWs->GetSkins()[0];
    EXPECT_EQ(29, FindIcon(hDC, 45, 48, 20, 20).iIndex);
    EXPECT_EQ(s->dwColors[1], PixelOf(hDC, 42, 60)) << "note strip B";
    EXPECT_EQ(s->dwColors[0], PixelOf(hDC, 40 + Cache(n)->iWidth - 3, 40 + Cache(n)->iHeight - 3)) << "note body A";
    EXPECT_EQ(s->dwColors[1], PixelOf(hDC, 305, 45)) << "ball top B";
    EXPECT_EQ(s->dwColors[2], PixelOf(hDC, 325, 65)) << "ball middle C";
    EXPECT_EQ(s->dwColors[0], PixelOf(hDC, 305, 85)) << "ball bottom A";
    // This point is straight below the ball's centre, since half of its width of 200 is 100.
    EXPECT_EQ(Rgb(255, 255, 180), PixelOf(hDC, 300 + 100, 40 + 110)) << "ball selection ellipse";
    // Typing into a selected note goes to its own edit line and resizes it.
    NW::CNodeTypeStatic* lpLook = static_cast<NW::CNodeTypeStatic*>(lpWs->GetLook(Cache(n)));
    // Copies the note's text into the look's edit line, where the keys below act on it.
    lpLook->ActivateTitle(const_cast<NW::CNodeRenderCache*>(Cache(n)));
    EXPECT_STREQ(L"Hello", lpLook->GetEditLine()->Get());
    EXPECT_EQ(1600u, lpLook->GetEditLine()->GetMaxStringLength());
    // The same key is refused when the last argument is 0 and handled when it is 1.
    EXPECT_NE(Res_Ok, lpLook->ProcessKeyboardInput(const_cast<NW::CNodeRenderCache*>(Cache(n)), 0, VK_BACK, 0));
    EXPECT_EQ(Res_Ok, lpLook->ProcessKeyboardInput(const_cast<NW::CNodeRenderCache*>(Cache(n)), 0, VK_BACK, 1));
    // The key's effect is written back to the node's data at once, and backspace removed the last
    // character.
    EXPECT_STREQ(L"Hell", lpNote->GetDataByName(L"text", 0)->GetString());
}

TEST_F(NodeWorkspace, RealWheelNotchesZoomTheView)
{
    // The workspace gets the focus before the wheel is turned, as wheel input can be sent to the
    // focused window.
    SetFocus(lpWs->GetHwnd());
    POINT kCentre = CHost::At(lpWs, 300, 200);
    // The second and third notch give the same value, because 0.1 is the lower limit.
    const float kExpected[] = {0.5f, 0.1f, 0.1f};
    for (float f : kExpected)
    {
        Wheel(kCentre, WHEEL_DELTA);
        // The wheel input has to be processed before the scale is read.
        PumpIdle();
        EXPECT_NEAR(f, lpWs->GetUnitsPerPixel().x, 1e-5f);
    }
    // More notches than needed, so that the scale is held at its upper limit of 10.
    for (int i = 0; i < 25; ++i)
        Wheel(kCentre, -WHEEL_DELTA);
    PumpIdle();
    EXPECT_NEAR(10.0f, lpWs->GetUnitsPerPixel().x, 1e-5f);
}

TEST(NodeWorkspaceWindows, FactoryMembersNotificationsAndTheRenderer)
{
    CHost kHost(0, 0, 500, 400);
    SNotifications kSeen;
    // Attached before the workspace exists, so that its notifications are counted from the start.
    kSeen.Attach(kHost.lpWindow);
    int iBefore = gdNumMemoryAllocations;
    NW* lpWs = kHost.lpWindow->AddNodeWorkspace(7, GRF_ParentPaints, 0);
    ASSERT_NE(nullptr, lpWs);
    EXPECT_GT(gdNumMemoryAllocations, iBefore);
    EXPECT_EQ(lpWs, kHost.lpWindow->GetNodeWorkspace(7));
    EXPECT_EQ(nullptr, kHost.lpWindow->GetNodeWorkspace(8));
    // The lookup compares the kind of child as well as the ID, so a workspace is not returned as a
    // renderer.
    EXPECT_EQ(nullptr, kHost.lpWindow->GetWorkspaceRenderer(7)) << "another kind of child";
    EXPECT_EQ(1u, lpWs->GetNumSkins()) << "the default skin";
    EXPECT_EQ(0xFFFFFFFFu, lpWs->GetSelectedSubNode());
    EXPECT_EQ(400u, lpWs->GetLeftIcon());
    EXPECT_EQ(401u, lpWs->GetRightIcon());
    lpWs->Update();
    EXPECT_EQ(1, kSeen.Count(GWM_Changed));
    // The graph is empty, so activating node 0 fails and the parent must not be told of an
    // activation.
    EXPECT_NE(Res_Ok, lpWs->ActivateNode(0));
    EXPECT_EQ(0, kSeen.Count(GWM_NodeActivated));
    lpWs->SetPosition(0, 0, 200, 200);
    lpWs->ForceRedraw();
    PumpIdle();
    // A lower bound, because Windows may ask for more than one paint.
    EXPECT_GE(kSeen.Count(GWM_PaintRequest), 1) << "the parent paints it";

    CGui_WorkspaceRenderer* lpRenderer = kHost.lpWindow->AddWorkspaceRenderer(9, 0, 0);
    ASSERT_NE(nullptr, lpRenderer);
    EXPECT_EQ(lpRenderer, kHost.lpWindow->GetWorkspaceRenderer(9));
    lpRenderer->SetPosition(200, 0, 300, 200);
    // Keeps the cursor below the renderer, which covers only the upper 200 units.
    SetCursorPos(5, 395);
    lpRenderer->ForceRedraw();
    PumpIdle();
    // The position is relative to the renderer itself, whose width is 300, and not to the host
    // window.
    EXPECT_EQ(12, FindIcon(kHost.lpTheme->GetBackDC(), 300 - 30, 10, 20, 20).iIndex);
    EXPECT_EQ(Res_Ok, lpRenderer->Destroy());
}

// Files dropped on the workspace reach the parent with the drop while it is
// still readable; once the parent has answered, the workspace releases it,
// so a drop does not leave its memory behind.
TEST(NodeWorkspaceWindows, DroppedFilesReachTheParentAndTheDropIsReleased)
{
    struct SSeen
    {
        unsigned long long qwID = 0;
        std::wstring kFile;
        int iDrops = 0;
        static Result Record(HWND, unsigned int uMessage, unsigned long long qwParam, long long qlParam, void* lpData)
        {
            SSeen* s = static_cast<SSeen*>(lpData);
            // Other notifications reach this function too and must not count as drops.
            if (uMessage != GWM_Dropped)
                return Res_Error;
            ++s->iDrops;
            s->qwID = qwParam;
            wchar_t szFile[MAX_PATH] = L"";
            // Index 0 asks for the first file. The name is copied now, because the drop is
            // released once this function has returned.
            DragQueryFileW(reinterpret_cast<HDROP>(qlParam), 0, szFile, MAX_PATH);
            s->kFile = szFile;
            return Res_Error;
        }
    } kSeen;
    CHost kHost(0, 0, 300, 200);
    kHost.lpWindow->SetMessageFunction(SSeen::Record, &kSeen);
    NW* lpWs = kHost.lpWindow->AddNodeWorkspace(7, 0, 0);
    ASSERT_NE(nullptr, lpWs);
    // A second round shows that a later drop is reported anew and released as well.
    for (const wchar_t* lpFile : {L"C:\\first.material", L"C:\\second.model"})
    {
        // The workspace takes over this memory with the message, so the test must not free it.
        HGLOBAL h = MakeDrop(std::vector<std::wstring>{lpFile, L"C:\\other.txt"});
        // Shows that the handle is valid beforehand, which gives the zero after the message its
        // meaning.
        ASSERT_NE(0u, GlobalSize(h));
        // SendMessageW returns only after the message has been handled, so the record is complete
        // on the next line.
        SendMessageW(lpWs->GetHwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(h), 0);
        EXPECT_EQ(7u, kSeen.qwID);
        EXPECT_EQ(lpFile, kSeen.kFile) << "the first file, read during the notification";
        // GlobalSize gives 0 for a handle that is no longer valid.
        EXPECT_EQ(0u, GlobalSize(h)) << "the drop was released after the parent answered";
    }
    EXPECT_EQ(2, kSeen.iDrops);
}
