// The passive-skill graph on the real in-game scene, bound to the test tree:
// the file's round trips, deleting and renumbering, link toggles in both
// orders, the type cycle, editing over every point under the mouse, zoom
// and clamping, the hover square's edges, the graph on the screen, and bad
// files (cut at every line, mutated, links out of range, 100,000 nodes), a
// failed save keeping the old file, the menu popup and a link's beam.
#include "game_test_panels.h"

#include "game_scene_passiveskills.h"

#include "ulmex_system.h"

#include "core_file_parser.h"
#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_ggui_slider.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

using ingametest::CInGame;
using ingametest::RunInGame;
using namespace paneltest;

namespace
{
typedef CScene_PassiveSkills PS;
const wchar_t* const kScratch = L"passive_test_scratch.txt";

// The window bound to the test tree, wide, at (25, 25) in the 800 x 600 view.
struct CGraph
{
    PS kWindow;
    CG_Window* lpRoot = nullptr;
    explicit CGraph(CInGame& k)
    {
        k.g->InitializeScene(kWindow);
        kWindow.HandleSystemMessage(0, 0, k.d);
        CG_Window* d = k.g->GetGuiDesktop();
        k.g->GetGuiRenderer()->CreateControlTreeFromFile(d, L"gamedata\\kyr\\guiscripts\\test\\passive_skills.guiscript");
        lpRoot = d->GetNamedControlInHierarchy(L"passive_skills");
        kWindow.InitGui(lpRoot);
        kWindow.bWide = 1;
        kWindow.Activate(0, nullptr);
        k.lpSystem->GetGui()->MoveTime(1.0f);
    }
    ~CGraph()
    {
        kWindow.Destroy();
        if (lpRoot && lpRoot->GetParent())
            lpRoot->GetParent()->RemoveControlByAddress(lpRoot);
    }
};

void WriteText(const std::string& kText)
{
    std::FILE* f = _wfopen(kScratch, L"wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(kText.data(), 1, kText.size(), f);
    std::fclose(f);
}

PS::SNode Node(float x, float z, unsigned long t = 0, int id = 0) { return PS::SNode{x, 0.0f, z, t, id}; }
} // namespace

TEST(PassiveGraph, FileRoundTripsAndBadFiles)
{
    RunInGame([](CInGame& k) {
        CGraph g(k);
        PS& w = g.kWindow;
        // Empty: a file without lines, loading it gives nothing.
        ASSERT_EQ(w.SaveGraph(kScratch), Res_Ok);
        {
            CFile_Parser p;
            ASSERT_EQ(p.Load(kScratch, 0), Res_Ok);
            wchar_t sz[Parser_LineSize];
            EXPECT_NE(p.GetLine(sz, Parser_LineSize), Res_Ok);
        }
        ASSERT_EQ(w.LoadGraph(kScratch), Res_Ok);
        EXPECT_EQ(w.kNodes.GetNumItems(), 0u);
        // A node and its link come back as they were.
        *w.kNodes.Add() = Node(120.0f, 0.0f, 2, 7);
        *w.kNodes.Add() = Node(240.0f, 0.0f, 1, -3);
        *w.kLinks.Add() = PS::SLink{1, 0};
        ASSERT_EQ(w.SaveGraph(kScratch), Res_Ok);
        w.kNodes.DeleteAll();
        ASSERT_EQ(w.LoadGraph(kScratch), Res_Ok);
        ASSERT_EQ(w.kNodes.GetNumItems(), 2u);
        EXPECT_EQ(w.kNodes.Get(0)->x, 120.0f);
        EXPECT_EQ(w.kNodes.Get(0)->dwType, 2u);
        EXPECT_EQ(w.kNodes.Get(0)->iID, 7);
        EXPECT_EQ(w.kNodes.Get(1)->iID, -3);
        ASSERT_EQ(w.kLinks.GetNumItems(), 1u);
        EXPECT_EQ(w.kLinks.Get(0)->dwA, 1u);
        // The sample graph: five nodes and four links.
        ASSERT_EQ(w.LoadGraph(L"gamedata\\kyr\\game_rules\\passive.txt"), Res_Ok);
        EXPECT_EQ(w.kNodes.GetNumItems(), 5u);
        EXPECT_EQ(w.kLinks.GetNumItems(), 4u);
        // Links out of range or negative are dropped with a line; missing keys
        // keep the defaults; unknown lines are skipped.
        WriteText("addnode:\n{\nposition: 1 2 3\nbogus: 9\n}\naddnode:\n{\n}\nsomething:\naddlink:\n{\nlink: 0 9\n}\n"
                  "addlink:\n{\nlink: -1 0\n}\naddlink:\n{\nlink: 1 0\n}\n");
        ASSERT_EQ(w.LoadGraph(kScratch), Res_Ok);
        ASSERT_EQ(w.kNodes.GetNumItems(), 2u);
        EXPECT_EQ(w.kNodes.Get(0)->z, 3.0f);
        EXPECT_EQ(w.kNodes.Get(1)->dwType, 0u);
        ASSERT_EQ(w.kLinks.GetNumItems(), 1u);
        EXPECT_GE(k.LogCount(L"names no node"), 2u);
        // A missing file leaves the graph empty.
        EXPECT_EQ(w.LoadGraph(L"no_such_passive.txt"), Res_Error);
        EXPECT_EQ(w.kNodes.GetNumItems(), 0u);
        // The sample cut at every line, then mutated with a seed: it loads or
        // stays empty, and every link names a node.
        std::ifstream kIn("gamedata\\kyr\\game_rules\\passive.txt", std::ios::binary);
        const std::string kSample((std::istreambuf_iterator<char>(kIn)), std::istreambuf_iterator<char>());
        ASSERT_GT(kSample.size(), 100u);
        auto Check = [&]() {
            w.LoadGraph(kScratch);
            for (unsigned long i = 0; i < w.kLinks.GetNumItems(); ++i)
            {
                EXPECT_LT(w.kLinks.Get(i)->dwA, w.kNodes.GetNumItems());
                EXPECT_LT(w.kLinks.Get(i)->dwB, w.kNodes.GetNumItems());
            }
        };
        for (size_t n = 2; n < kSample.size(); n += 2)
            if (kSample[n] == '\n')
            {
                WriteText(kSample.substr(0, n + 2));
                Check();
            }
        std::mt19937 kRandom(104);
        for (int i = 0; i < 60; ++i)
        {
            std::string s = kSample;
            for (int m = 0; m < 6; ++m)
                s[2 + kRandom() % (s.size() - 2)] = static_cast<char>(kRandom() % 256);
            WriteText(s);
            Check();
        }
        // 100,000 nodes load.
        std::string kBig;
        for (int i = 0; i < 100000; ++i)
            kBig += "addnode:\n{\nposition: 60 0 0\ntype: 1\nid: " + std::to_string(i) + "\n}\n";
        WriteText(kBig);
        ASSERT_EQ(w.LoadGraph(kScratch), Res_Ok);
        EXPECT_EQ(w.kNodes.GetNumItems(), 100000u);
        w.kNodes.DeleteAll();
        _wremove(kScratch);
    });
}

TEST(PassiveGraph, EditingZoomClampAndTheScreen)
{
    RunInGame([](CInGame& k) {
        CGraph g(k);
        PS& w = g.kWindow;
        // The constructor's start: zoom 1, pan (0, 0), nothing picked, narrow.
        {
            PS kFresh;
            EXPECT_EQ(kFresh.fZoom, 1.0f);
            EXPECT_EQ(kFresh.dwPicked, PS::NoNode);
            EXPECT_EQ(kFresh.bWide, 0);
        }
        ASSERT_NE(w.lpMap, nullptr);
        ASSERT_NE(w.lpZoomSlider, nullptr);
        // Deleting node 1 of three renumbers the links.
        *w.kNodes.Add() = Node(0, 0);
        *w.kNodes.Add() = Node(120, 0);
        *w.kNodes.Add() = Node(240, 0);
        *w.kLinks.Add() = PS::SLink{0, 1};
        *w.kLinks.Add() = PS::SLink{0, 2};
        w.DeleteNode(1);
        ASSERT_EQ(w.kNodes.GetNumItems(), 2u);
        EXPECT_EQ(w.kNodes.Get(1)->x, 240.0f);
        ASSERT_EQ(w.kLinks.GetNumItems(), 1u);
        EXPECT_EQ(w.kLinks.Get(0)->dwA, 0u);
        EXPECT_EQ(w.kLinks.Get(0)->dwB, 1u);
        // A link toggles in either order.
        w.ToggleLink(0, 1);
        EXPECT_EQ(w.kLinks.GetNumItems(), 0u);
        w.ToggleLink(1, 0);
        w.ToggleLink(0, 1);
        EXPECT_EQ(w.kLinks.GetNumItems(), 0u);
        // Zoom and clamp: at zoom 1 the square fills the larger side; the pan
        // keeps it over the view.
        w.lpZoomSlider->SetNumItems(10);
        w.lpZoomSlider->SetCurrent(0);
        w.Zoom();
        EXPECT_EQ(w.fZoom, 1.0f);
        const TRectangle<float> R = w.ViewRect();
        const float s = w.GraphScreenSize();
        EXPECT_EQ(s, std::max(R.width, R.height));
        w.kPan = CMath_Vector2(100.0f, 100.0f);
        w.ClampPan();
        EXPECT_EQ(w.kPan.x, 0.0f);
        EXPECT_EQ(w.kPan.y, 0.0f);
        w.kPan = CMath_Vector2(-1e6f, -1e6f);
        w.ClampPan();
        EXPECT_EQ(w.kPan.x, R.width - s);
        EXPECT_EQ(w.kPan.y, R.height - s);
        w.lpZoomSlider->SetCurrent(10);
        w.Zoom();
        EXPECT_EQ(w.fZoom, 2.0f);
        EXPECT_EQ(w.HalfSize(), 24.0f);
        // A slider without items counts as none.
        w.lpZoomSlider->SetNumItems(0);
        EXPECT_EQ(w.HalfSize(), 24.0f);
        w.Zoom();
        EXPECT_EQ(w.fZoom, 1.0f);
        w.lpZoomSlider->SetNumItems(10);
        w.lpZoomSlider->SetCurrent(0);
        w.Zoom();
        EXPECT_EQ(w.HalfSize(), 12.0f);
        w.kPan = CMath_Vector2(0.0f, 0.0f);
        w.ClampPan();
        // The hover square: left and top inclusive, right and bottom exclusive.
        const CMath_Vector2 p(300.0f, 300.0f);
        EXPECT_TRUE(w.IsUnderMouse(p, 288.0f, 288.0f));
        EXPECT_FALSE(w.IsUnderMouse(p, 312.0f, 300.0f));
        EXPECT_FALSE(w.IsUnderMouse(p, 300.0f, 312.0f));
        EXPECT_TRUE(w.IsUnderMouse(p, 311.9f, 311.9f));
        // A release with nothing picked adds a node (type 0, id 0) at every
        // point under the mouse; three middle clicks bring the type back.
        w.kNodes.DeleteAll();
        w.kLinks.DeleteAll();
        const CMath_Vector3 q = PS::GridPoint(20, 20);
        const CMath_Vector2 m = w.ToScreen(q.x, q.z);
        const unsigned long n = w.CountPointsUnderMouse(m.x, m.y);
        ASSERT_GE(n, 1u);
        w.Pick(m.x, m.y);
        EXPECT_EQ(w.dwPicked, PS::NoNode);
        w.EditRight(m.x, m.y);
        EXPECT_EQ(w.kNodes.GetNumItems(), n);
        EXPECT_EQ(w.kNodes.Get(0)->dwType, 0u);
        EXPECT_EQ(w.kNodes.Get(0)->iID, 0);
        // The node's point is the first under the mouse in row order when the
        // mouse lies a little right of and above it (the rows below and the
        // points left of it fall outside the square).
        w.kNodes.DeleteAll();
        *w.kNodes.Add() = Node(q.x, q.z, 0);
        const float fx = m.x + 6.0f, fy = m.y - 6.0f;
        unsigned long dwFirst = 0;
        const unsigned long n2 = w.CountPointsUnderMouse(fx, fy, &dwFirst);
        ASSERT_EQ(dwFirst, 20u * 256u + 20u);
        for (int i = 0; i < 3; ++i)
        {
            w.Pick(fx, fy);
            EXPECT_EQ(w.dwPicked, 0u);
            w.EditMiddle(fx, fy);
            EXPECT_EQ(w.kNodes.Get(0)->dwType, static_cast<unsigned long>((i + 1) % 3)) << i;
            EXPECT_EQ(w.dwPicked, PS::NoNode);
        }
        // Picking the node and releasing over it deletes it; the later points
        // act as with nothing picked and take new nodes.
        w.Pick(fx, fy);
        w.EditRight(fx, fy);
        EXPECT_EQ(w.kNodes.GetNumItems(), n2 - 1);
        EXPECT_NE(w.NodeAt(q), 0u);
        // On the screen: the tinted background, a node's icon (map icon cell 1).
        w.kNodes.DeleteAll();
        *w.kNodes.Add() = Node(q.x, q.z, 1);
        ASSERT_TRUE(WaitFor(k, w.hIconsTexture));
        ASSERT_TRUE(WaitFor(k, w.hSplashTexture));
        MouseAt(k, -100.0f, -100.0f);
        int iw = 0, ih = 0;
        const std::vector<unsigned long> px = Draw(k, [&] { w.RenderGraph(); }, &iw, &ih);
        EXPECT_LE(Near(At(px, iw, static_cast<int>(R.x) + 3, static_cast<int>(R.y + R.height) - 3), 0x262933), 6);
        EXPECT_NE(At(px, iw, static_cast<int>(m.x), static_cast<int>(m.y)), 0x262933u);
        EXPECT_EQ(At(px, iw, static_cast<int>(R.x) - 3, static_cast<int>(R.y) + 20), 0x404040u);
    });
}

// "Save Graph" replaces the file only after a whole write: a file held open
// by another program or a missing folder gives Res_Error and a log line,
// and the old graph is still there. The menu button's popup offers "Load
// Graph" and "Save Graph"; no choice (-1) is taken and changes nothing,
// "Load Graph" reads the rules file. A link draws its beam between the two
// nodes.
TEST(PassiveGraph, AFailedSaveKeepsTheOldFileTheMenuLoadsAndALinkDrawsItsBeam)
{
    RunInGame([](CInGame& k) {
        CGraph g(k);
        PS& w = g.kWindow;
        *w.kNodes.Add() = Node(120.0f, 0.0f, 2, 7);
        *w.kNodes.Add() = Node(240.0f, 96.0f);
        *w.kLinks.Add() = PS::SLink{0, 1};
        ASSERT_EQ(w.SaveGraph(kScratch), Res_Ok);
        *w.kNodes.Add() = Node(360.0f, 0.0f);
        const size_t dwLines = k.LogCount(L"Passive skills:");
        {
            // Held open without sharing, as an editor holding the file would.
            const HANDLE h = CreateFileW(kScratch, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(w.SaveGraph(kScratch), Res_Error);
            CloseHandle(h);
        }
        EXPECT_EQ(w.SaveGraph(L"no_such_folder\\passive.txt"), Res_Error);
        EXPECT_EQ(k.LogCount(L"Passive skills:"), dwLines + 2);
        ASSERT_EQ(w.LoadGraph(kScratch), Res_Ok);
        ASSERT_EQ(w.kNodes.GetNumItems(), 2u);
        EXPECT_EQ(w.kNodes.Get(0)->iID, 7);
        EXPECT_EQ(w.kLinks.GetNumItems(), 1u);
        _wremove(kScratch);

        // The menu button's click (as its copy reaches the window): the
        // scene's popup with two lines.
        ASSERT_NE(w.lpMenu, nullptr);
        SG_CommandNotify kClick(w.lpMenu, Message_Clicked, 0, nullptr);
        w.GuiMessageCallback(w.GetWindow(), w.lpMenu, Message_CopyMessage, 0, &kClick);
        CG_Popup* p = nullptr;
        CG_Window* d = k.g->GetGuiDesktop();
        for (unsigned long i = 0; i < d->GetNumChildren() && !p; ++i)
            if (CG_Window* c = d->GetControlFromIndex(i))
                if (c->GetType() == GuiType_Popup)
                    p = static_cast<CG_Popup*>(c);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetPopupID(), static_cast<unsigned long>(PS::PopupID));
        ASSERT_EQ(p->GetNumItems(), 2ul);
        EXPECT_STREQ(p->GetItem(0)->szText, L"Load Graph");
        EXPECT_STREQ(p->GetItem(1)->szText, L"Save Graph");
        CG_Popup::SPopupItem kNone = *p->GetItem(0), kLoad = *p->GetItem(0);
        kNone.dwID = 0xFFFFFFFF;
        EXPECT_EQ(w.GuiMessageCallback(w.GetWindow(), p, Message_PopupItemSelected, PS::PopupID, &kNone), Processed);
        EXPECT_EQ(w.kNodes.GetNumItems(), 2u);
        w.GuiMessageCallback(w.GetWindow(), p, Message_PopupItemSelected, PS::PopupID, &kLoad);
        EXPECT_EQ(w.kNodes.GetNumItems(), 5u);
        EXPECT_EQ(w.kLinks.GetNumItems(), 4u);
        p->Hide();
        k.lpSystem->GetGui()->MoveTime(0.5f);

        // The beam: the point halfway between two linked nodes changes when
        // the link is drawn.
        w.kNodes.DeleteAll();
        w.kLinks.DeleteAll();
        w.fZoom = 1.0f;
        w.kPan = CMath_Vector2(0.0f, 0.0f);
        w.ClampPan();
        // The nodes where the view shows them, 0.3 and 0.7 across its middle
        // (the screen mapping is linear in x and z).
        const TRectangle<float> R = w.ViewRect();
        const CMath_Vector2 o = w.ToScreen(0.0f, 0.0f), u = w.ToScreen(1000.0f, 1000.0f);
        auto graphPoint = [&](float sx, float sy) {
            return CMath_Vector3((sx - o.x) * 1000.0f / (u.x - o.x), 0.0f, (sy - o.y) * 1000.0f / (u.y - o.y));
        };
        const CMath_Vector3 a = graphPoint(R.x + 0.3f * R.width, R.y + 0.5f * R.height);
        const CMath_Vector3 b = graphPoint(R.x + 0.7f * R.width, R.y + 0.5f * R.height);
        *w.kNodes.Add() = Node(a.x, a.z);
        *w.kNodes.Add() = Node(b.x, b.z);
        ASSERT_TRUE(WaitFor(k, w.hGuiTexture));
        ASSERT_TRUE(WaitFor(k, w.hSplashTexture));
        const CMath_Vector2 sa = w.ToScreen(a.x, a.z), sb = w.ToScreen(b.x, b.z);
        const int mx = static_cast<int>((sa.x + sb.x) / 2), my = static_cast<int>((sa.y + sb.y) / 2);
        ASSERT_TRUE(mx > R.x && mx < R.x + R.width && my > R.y && my < R.y + R.height) << mx << " " << my;
        ASSERT_GT(sb.x - sa.x, 4.0f * w.HalfSize()) << "the nodes' icons leave the middle free";
        MouseAt(k, -100.0f, -100.0f);
        int iw = 0, ih = 0;
        const std::vector<unsigned long> kPlain = Draw(k, [&] { w.RenderGraph(); }, &iw, &ih);
        *w.kLinks.Add() = PS::SLink{0, 1};
        const std::vector<unsigned long> kLinked = Draw(k, [&] { w.RenderGraph(); }, &iw, &ih);
        EXPECT_GT(Near(At(kLinked, iw, mx, my), At(kPlain, iw, mx, my)), 24)
            << std::hex << At(kLinked, iw, mx, my) << " " << At(kPlain, iw, mx, my);
        // Beside the beam (6 px wide) the picture is unchanged.
        EXPECT_LE(Near(At(kLinked, iw, mx, my + 12), At(kPlain, iw, mx, my + 12)), 2);
        w.kNodes.DeleteAll();
        w.kLinks.DeleteAll();
    });
}
