// Control layouts built from node graphs, the layout tree, and window trees
// built from graphs and files, without a device: what the objects hold.
#include "core_ggui_renderer.h"

#include "core_ggui_button.h"
#include "core_ggui_list.h"
#include "core_ggui_overlapped.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_slider.h"
#include "core_ggui_system.h"
#include "core_system_init.h"
#include "core_test_blocktext.h"
#include "core_test_gizmos.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
typedef CTestGizmoGraph TestGraph;

// Node names from the head of a list to its end, which is the order in which they are drawn.
std::vector<std::wstring> Names(CG_RendererNode* lpNode)
{
    std::vector<std::wstring> k;
    for (; lpNode; lpNode = lpNode->lpNext)
        k.push_back(lpNode->GetName());
    return k;
}

// Adds an active 8 x 8 icon and returns its node number, so that the caller can link it.
unsigned long Icon(TestGraph& g, const wchar_t* lpName)
{
    const unsigned long n = g.Add(L"Bitmap: Icon");
    g.Text(n, L"name", lpName).Bool(n, L"active", 1).Int(n, L"texture_width", 8).Int(n, L"texture_height", 8);
    return n;
}

// "Control" -> one "State" whose normal look is the chain A -> B -> C.
void ChainGraph(TestGraph& g)
{
    // Nodes are numbered in the order they are added: Control 0, State 1, A 2, B 3, C 4. Other
    // tests use these numbers directly in their links, so the order here must not change.
    const unsigned long c = g.Add(L"Control"), s = g.Add(L"State"), a = Icon(g, L"A"), b = Icon(g, L"B"),
                        d = Icon(g, L"C");
    g.Link(c, 0, s).Link(s, 0, a).Link(a, 0, b).Link(b, 0, d);
}

bool SaveGraph(TestGraph& g, const wchar_t* lpPath) { return g.kGraph.SaveToFile(lpPath) == Res_Ok; }
} // namespace

TEST(GuiLayout, ChainsDrawLastNodeFirstAndStateIsAWord)
{
    TestGraph g;
    ChainGraph(g);
    // The Control node that ChainGraph adds first.
    const unsigned long c = 0;
    // "State 2" is a state node, "Stated" is not; "Stateless" neither.
    const unsigned long s2 = g.Add(L"State 2"), sd = g.Add(L"Stated"), x = g.Add(L"Window");
    g.Link(s2, 1, Icon(g, L"P"));
    // Links 1 and 2 lead to nodes that are not states. They leave no gap: "State 2" at link 3
    // becomes stream 1, not stream 3.
    g.Link(c, 1, sd).Link(c, 2, x).Link(c, 3, s2);
    CG_ControlLayout kLayout;
    ASSERT_EQ(kLayout.CreateFromGraph(&g.kGraph), Res_Ok);
    ASSERT_EQ(kLayout.GetNumStreams(), 2u);
    // The build puts each node in front of the previous one, so the list runs C, B, A. A is drawn
    // last and ends up on top.
    EXPECT_EQ(Names(kLayout.GetStream(0)->lpLists[0]), (std::vector<std::wstring>{L"C", L"B", L"A"}));
    EXPECT_EQ(kLayout.GetStream(0)->lpLists[1], nullptr);
    EXPECT_EQ(Names(kLayout.GetStream(1)->lpLists[1]), std::vector<std::wstring>{L"P"});
    EXPECT_EQ(kLayout.GetNumSoundEntries(), 0u) << "no Events node";
    // Rebuilding replaces the content; a null graph empties it.
    ASSERT_EQ(kLayout.CreateFromGraph(&g.kGraph), Res_Ok);
    // Two streams and not four, so the second build did not append to the first.
    EXPECT_EQ(kLayout.GetNumStreams(), 2u);
    EXPECT_EQ(kLayout.CreateFromGraph(nullptr), Res_Ok);
    EXPECT_EQ(kLayout.GetNumStreams(), 0u);
}

TEST(GuiLayout, NodeValuesDefaultsAndSkippedNames)
{
    TestGraph g;
    const unsigned long c = g.Add(L"Control"), s = g.Add(L"State");
    // Names are kept to 15 characters, so this one is expected back as "a_name_longer_t".
    const unsigned long icon = Icon(g, L"a_name_longer_than_fifteen");
    const unsigned long unknown = g.Add(L"Bitmap: 3x3");
    const unsigned long plain = g.Add(L"Bitmap: 2x2");
    const unsigned long font = g.Add(L"Font");
    g.Int(plain, L"texture_x", 3).Float(plain, L"texture_y", 9.0f); // a float where an int belongs reads 0
    const unsigned long al = g.Add(L"Alignment"), re = g.Add(L"Rendering");
    g.Int(al, L"align_x", 1).Int(al, L"align_y", 2).Int(al, L"offset_x", 5).Int(al, L"border_top", 2);
    g.Int(re, L"r", 255).Int(re, L"g", 128).Int(re, L"b", 0).Float(re, L"alpha", 0.25f).Int(re, L"rendertype", 2);
    // The chain is icon, unknown, plain, font. Since lists are built in reverse, the font is the
    // head below, followed by the plain bitmap and the icon.
    g.Link(c, 0, s).Link(s, 0, icon).Link(icon, 0, unknown).Link(unknown, 0, plain).Link(plain, 0, font);
    // A sub-node counts only at its own link, Alignment at 1 and Rendering at 2. The plain bitmap
    // has them the wrong way round and therefore keeps its defaults: top left, opacity 1.
    g.Link(icon, 1, al).Link(icon, 2, re).Link(plain, 1, re).Link(plain, 2, al); // swapped: both ignored
    CG_ControlLayout kLayout;
    ASSERT_EQ(kLayout.CreateFromGraph(&g.kGraph), Res_Ok);
    CG_RendererNode* lpFont = kLayout.GetStream(0)->lpLists[0];
    ASSERT_EQ(kLayout.GetStream(0)->CountNodes(0), 3u) << "the unknown node is skipped, the chain goes on";
    EXPECT_EQ(lpFont->dwKind, unsigned(CG_RendererNode::Kind_Font));
    // A font starts out active, while a bitmap without the "active" value is inactive, as the
    // plain bitmap shows further down.
    EXPECT_EQ(lpFont->bActive, 1);
    EXPECT_EQ(static_cast<CG_RendererFont*>(lpFont)->kFont.IsValid(), 0) << "no fontfile";
    const CG_RendererBitmap2x2* lpPlain = static_cast<CG_RendererBitmap2x2*>(lpFont->lpNext);
    EXPECT_EQ(lpPlain->fTextureX, 3.0f);
    EXPECT_EQ(lpPlain->fTextureY, 0.0f);
    EXPECT_EQ(lpPlain->dwAlignFlags, unsigned(FDF_Top | FDF_Left));
    EXPECT_EQ(lpPlain->fOpacity, 1.0f);
    EXPECT_EQ(lpPlain->bActive, 0);
    const CG_RendererIcon* lpIcon = static_cast<CG_RendererIcon*>(lpPlain->lpNext);
    EXPECT_STREQ(lpIcon->GetName(), L"a_name_longer_t");
    EXPECT_EQ(lpIcon->dwAlignFlags, unsigned(FDF_CenterX | FDF_Bottom));
    EXPECT_EQ(lpIcon->fOffsetX, 5.0f);
    EXPECT_EQ(lpIcon->fBorderTop, 2.0f);
    EXPECT_NEAR(lpIcon->kColor.r, 1.0f, 1e-6);
    // Colours are stored as value / 255, so 128 gives about 0.502. The "alpha" value goes to
    // fOpacity and leaves the alpha of the colour at 1.
    EXPECT_NEAR(lpIcon->kColor.g, 0.502f, 1e-3);
    EXPECT_NEAR(lpIcon->kColor.b, 0.0f, 1e-6);
    EXPECT_NEAR(lpIcon->kColor.a, 1.0f, 1e-6);
    EXPECT_EQ(lpIcon->fOpacity, 0.25f);
    EXPECT_EQ(lpIcon->dwRenderType, 2u);
}

TEST(GuiLayout, AlignmentValuesGiveFlags)
{
    // 0, 1 and 2 mean left, centre and right for x, and top, centre and bottom for y. Values
    // outside that range, such as 3 and -1, fall back to left and top.
    const struct
    {
        int x, y;
        unsigned long dwFlags;
    } kCases[] = {{0, 0, FDF_Left | FDF_Top},     {1, 1, FDF_CenterX | FDF_CenterY}, {2, 2, FDF_Right | FDF_Bottom},
                  {3, -1, FDF_Left | FDF_Top},    {1, 2, FDF_CenterX | FDF_Bottom}};
    for (const auto& k : kCases)
    {
        TestGraph g;
    ChainGraph(g);
        const unsigned long al = g.Add(L"Alignment");
        // Node 2 is icon A of ChainGraph, and link 1 is where an icon looks for its alignment.
        g.Int(al, L"align_x", k.x).Int(al, L"align_y", k.y).Link(2, 1, al);
        CG_ControlLayout kLayout;
        kLayout.CreateFromGraph(&g.kGraph);
        // The list is C, B, A, so A is two steps behind the head.
        EXPECT_EQ(kLayout.GetStream(0)->lpLists[0]->lpNext->lpNext->dwAlignFlags, k.dwFlags) << k.x << " " << k.y;
    }
}

TEST(GuiLayout, ChainThatComesBackEndsWithALogLine)
{
    TestGraph g;
    ChainGraph(g);
    g.Link(4, 0, 2); // C -> A
    logtest::CScratchLog kLog(L"ggui_layout_cycle_log.htm");
    CG_ControlLayout kLayout;
    ASSERT_EQ(kLayout.CreateFromGraph(&g.kGraph), Res_Ok);
    // Each node of the ring is taken once and the walk stops where it would reach A again. Without
    // that stop the build would never finish.
    EXPECT_EQ(kLayout.GetStream(0)->CountNodes(0), 3u);
    EXPECT_NE(kLog.Text().find(L"comes back to node 2"), std::wstring::npos);
}

// The link index picks the message. Mouse links 0 to 2 are buttons with three sounds each, giving
// 3 * link + sound + 1: button 2, sound 0 is message 7. Mouse links 10 to 14 are direct sounds and
// give link + 18, so 28 to 32. Key links 0 and 1 give 34 and 33, in that order.
TEST(GuiLayout, SoundEntriesFollowTheEventTables)
{
    TestGraph g;
    const unsigned long ev = g.Add(L"Events"), mouse = g.Add(L"Mouse Events"), keys = g.Add(L"Key Events");
    g.Link(ev, 0, mouse).Link(ev, 1, keys);
    // Makes a sound node for a file that is not expected to load. Without an audio system an entry
    // is still recorded, but its sound pointer is null, so code using an entry must check it.
    auto Sound = [&] {
        const unsigned long n = g.Add(L"PlaySound");
        g.Text(n, L"soundfile", L"sounds\\none.wav");
        return n;
    };
    for (unsigned long b = 0; b < 3; ++b)
    {
        const unsigned long button = g.Add(L"Button");
        g.Link(mouse, b, button).Link(button, 0, Sound()).Link(button, 1, Sound()).Link(button, 2, Sound());
    }
    const unsigned long late = g.Add(L"Button"); // link 4: adds nothing
    g.Link(mouse, 4, late).Link(late, 0, Sound());
    for (unsigned long i = 10; i <= 14; ++i)
        g.Link(mouse, i, Sound());
    g.Link(mouse, 15, Sound()); // past the table
    g.Link(keys, 0, Sound()).Link(keys, 1, Sound());
    g.Link(keys, 2, g.Add(L"Button")); // not a sound
    CG_ControlLayout kLayout;
    ASSERT_EQ(kLayout.CreateFromGraph(&g.kGraph), Res_Ok);
    // The messages are collected in entry order, so the comparison checks the order of the tables
    // as well as the mapping. Sixteen entries remain: nine from buttons, five direct mouse sounds
    // and two keys.
    std::vector<unsigned long> kMessages;
    for (unsigned long i = 0; i < kLayout.GetNumSoundEntries(); ++i)
    {
        kMessages.push_back(kLayout.GetSoundEntry(i)->dwMessage);
        EXPECT_EQ(kLayout.GetSoundEntry(i)->lpSound, nullptr) << "no audio system";
    }
    EXPECT_EQ(kMessages, (std::vector<unsigned long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 28, 29, 30, 31, 32, 34, 33}));
}

TEST(GuiLayoutTree, OneLayoutPerPathRootPathsAndReload)
{
    blocktext::TempFile kFile(L"ggui_tree_layout.guielement");
    TestGraph g;
    ChainGraph(g);
    ASSERT_TRUE(SaveGraph(g, kFile.Path()));
    CG_RendererTreeGui<CG_ControlLayout> kTree;
    // The cursor is moved into a sub folder first, so that the checks can tell a path starting
    // with ">" (looked up from the root) from one relative to the current folder.
    kTree.CreateFolder(L"sub", 1);
    kTree.GoToNamedSubFolder(L"sub");
    std::wstring kRooted = std::wstring(L">") + kFile.Path();
    CG_ControlLayout* lpLayout = kTree.CreateResource(kRooted.c_str(), 0);
    ASSERT_NE(lpLayout, nullptr);
    EXPECT_EQ(std::wstring(kTree.GetCurrentFolder()->kName.Get()), L"sub") << "the cursor is restored";
    EXPECT_EQ(kTree.GetNamedKeyFromRoot(kFile.Path()), lpLayout) << "a rooted path keys from the root";
    EXPECT_EQ(lpLayout->GetNumStreams(), 1u);
    // The second request returns the same object, so a path has one layout however often it is
    // asked for.
    EXPECT_EQ(kTree.CreateResource(kRooted.c_str(), 0), lpLayout);

    // A changed file is seen only with 0x100, in the same object.
    g.Link(0, 1, 1);
    ASSERT_TRUE(SaveGraph(g, kFile.Path()));
    EXPECT_EQ(kTree.CreateResource(kRooted.c_str(), 0)->GetNumStreams(), 1u);
    // The pointer stays the same while the content changes, so windows that already hold this
    // layout see the new version without being told.
    EXPECT_EQ(kTree.CreateResource(kRooted.c_str(), 0x100), lpLayout);
    EXPECT_EQ(lpLayout->GetNumStreams(), 2u);

    // No path, an empty path and a bare ">" name no file, so no layout is made for them.
    EXPECT_EQ(kTree.CreateResource(nullptr, 0), nullptr);
    EXPECT_EQ(kTree.CreateResource(L"", 0), nullptr);
    EXPECT_EQ(kTree.CreateResource(L">", 0), nullptr);
}

TEST(GuiLayoutTree, MissingFileGivesAnEmptyLayoutThatIsStillReturned)
{
    logtest::CScratchLog kLog(L"ggui_tree_missing_log.htm");
    CG_Renderer kRenderer;
    CG_RendererLayoutHandle kHandle;
    // A missing file still gives a layout, only without streams and sounds, so callers need no
    // special case for it. The log names the file.
    ASSERT_EQ(kRenderer.CreateResource(kHandle, L">gamedata\\kyr\\guielements\\no_such.guielement", 0), Res_Ok);
    ASSERT_FALSE(kHandle.IsEmpty());
    EXPECT_EQ(kHandle->GetNumStreams(), 0u);
    EXPECT_EQ(kHandle->GetNumSoundEntries(), 0u);
    EXPECT_NE(kLog.Text().find(L"no_such.guielement"), std::wstring::npos);
    // An empty path is an error, unlike a missing file, and the handle is emptied instead of
    // keeping the layout it held before.
    EXPECT_EQ(kRenderer.CreateResource(kHandle, L"", 0), Res_Error);
    EXPECT_TRUE(kHandle.IsEmpty());
}

TEST(GuiLayoutTree, SetLayoutSharesPerPathAndReloadsInTheEditor)
{
    blocktext::TempFile kFile(L"ggui_setlayout.guielement");
    TestGraph g;
    ChainGraph(g);
    ASSERT_TRUE(SaveGraph(g, kFile.Path()));
    CG_Renderer kRenderer;
    CG_Window kA, kB;
    // Both a window and a path are required; leaving out either one gives Res_Error.
    EXPECT_EQ(kRenderer.SetLayout(nullptr, kFile.Path()), Res_Error);
    EXPECT_EQ(kRenderer.SetLayout(&kA, nullptr), Res_Error);
    ASSERT_EQ(kRenderer.SetLayout(&kA, kFile.Path()), Res_Ok);
    ASSERT_EQ(kRenderer.SetLayout(&kB, kFile.Path()), Res_Ok);
    ASSERT_NE(kA.GetRenderData()->lpLayout, nullptr);
    EXPECT_EQ(kA.GetRenderData()->lpLayout, kB.GetRenderData()->lpLayout);

    g.Link(0, 1, 1);
    ASSERT_TRUE(SaveGraph(g, kFile.Path()));
    kRenderer.SetLayout(&kA, kFile.Path());
    EXPECT_EQ(kA.GetRenderData()->lpLayout->GetNumStreams(), 1u) << "the game keeps what it loaded";
    // gbEditor is global, so its value is saved and put back for the tests that follow. While it
    // is set, SetLayout reads the file again, and since the layout object is shared, window B gets
    // the second stream too.
    const int bEditor = gbEditor;
    gbEditor = 1;
    kRenderer.SetLayout(&kA, kFile.Path());
    gbEditor = bEditor;
    EXPECT_EQ(kA.GetRenderData()->lpLayout->GetNumStreams(), 2u);
    EXPECT_EQ(kB.GetRenderData()->lpLayout, kA.GetRenderData()->lpLayout);

    CG_RendererLayoutHandle kEmpty;
    EXPECT_EQ(kRenderer.SetLayoutFromHandle(&kA, kEmpty), Res_Error);
    kRenderer.Destroy();
}

// [Window trees]

namespace
{
// A graph with a "Desktop" node; controls link to their parent at link 0.
struct STreeGraph
{
    TestGraph g;
    unsigned long dwDesktop;
    // Desktop is added first and stands for the window that is passed to CreateControlTree.
    STreeGraph() { dwDesktop = g.Add(L"Desktop"); }
    // Adds a control node with position, size and name. The link goes from child to parent, the
    // opposite of layout graphs, where the parent links to its children. The node number is
    // returned so that a test can add more values or children.
    unsigned long Control(const wchar_t* lpKind, unsigned long dwParent, const wchar_t* lpName, int x = 0, int y = 0,
                          int w = 10, int h = 10)
    {
        const unsigned long n = g.Add(lpKind);
        g.Int(n, L"x", x).Int(n, L"y", y).Int(n, L"width", w).Int(n, L"height", h).Text(n, L"name", lpName);
        g.Link(n, 0, dwParent);
        return n;
    }
};

// A window system and a renderer without device or audio, which is enough to build trees. Tests
// build beneath lpRoot, so the desktop window itself stays free of their controls.
class GuiTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
        kRenderer.Create(nullptr, nullptr, &kGui);
        // Added after Create, so it inherits the inspect callback that the renderer put on the
        // desktop window. The desktop window owns it.
        lpRoot = kGui.GetDesktopWindow()->AddWindow(0);
    }
    void TearDown() override { kRenderer.Destroy(); }

    CG_System kGui;
    CG_Renderer kRenderer;
    CG_Window* lpRoot = nullptr;
};
} // namespace

TEST_F(GuiTree, ChildrenGetTheirParentsChildCountAsIdsInNodeOrder)
{
    STreeGraph t;
    // The root already has one child, so the ids of the new controls start at 1. An id is the
    // number of children the parent has at that moment; it does not take the existing id 5 into
    // account.
    lpRoot->AddWindow(5);
    const unsigned long a = t.Control(L"Button", t.dwDesktop, L"first", 1, 2, 30, 40);
    const unsigned long b = t.Control(L"Button", t.dwDesktop, L"second");
    const unsigned long n = t.Control(L"Window", a, L"inner");
    // A node of an unknown kind makes no window and does not fail the build.
    t.g.Add(L"Unknown kind");
    ASSERT_EQ(kRenderer.CreateControlTree(lpRoot, &t.g.kGraph), Res_Ok);
    ASSERT_EQ(lpRoot->GetNumChildren(), 3u);
    CG_Window* lpFirst = lpRoot->GetNamedControlInHierarchy(L"first");
    CG_Window* lpSecond = lpRoot->GetNamedControlInHierarchy(L"second");
    ASSERT_TRUE(lpFirst && lpSecond);
    EXPECT_EQ(lpFirst->GetID(), 1u);
    EXPECT_EQ(lpSecond->GetID(), 2u);
    EXPECT_EQ(lpFirst->GetType(), unsigned(GuiType_Button));
    EXPECT_EQ(lpFirst->GetX(), 1.0f);
    EXPECT_EQ(lpFirst->GetHeight(), 40.0f);
    EXPECT_EQ(lpFirst->GetNamedControlInHierarchy(L"inner")->GetID(), 0u);
    // Every node that stood for a window knows it.
    EXPECT_EQ(t.g.kGraph.GetNode(t.dwDesktop)->GetUserData(), lpRoot);
    EXPECT_EQ(t.g.kGraph.GetNode(a)->GetUserData(), lpFirst);
    EXPECT_EQ(t.g.kGraph.GetNode(b)->GetUserData(), lpSecond);
    EXPECT_NE(t.g.kGraph.GetNode(n)->GetUserData(), nullptr);

    // A graph without a Desktop node is an error, whereas a file that cannot be read returns
    // Res_Ok. Neither adds a child.
    TestGraph kNoDesktop;
    kNoDesktop.Add(L"Button");
    EXPECT_EQ(kRenderer.CreateControlTree(lpRoot, &kNoDesktop.kGraph), Res_Error);
    EXPECT_EQ(kRenderer.CreateControlTreeFromFile(lpRoot, L"no_such.guiscript"), Res_Ok);
    EXPECT_EQ(lpRoot->GetNumChildren(), 3u);
}

TEST_F(GuiTree, CaptionsComeFromTheLanguageButADashedButtonIsMarked)
{
    blocktext::TempFile kTexts(L"ggui_tree_language.txt");
    // The key "-" is given a text on purpose, so that the test shows a button not using it
    // although the language knows it.
    blocktext::WriteLines(kTexts, {L"addkey: -", L"{", L"Dash", L"}", L"addkey: menu\\ok", L"{", L"Fine", L"}"});
    CSys_Language kLanguage;
    ASSERT_EQ(kLanguage.AppendFromFile(kTexts.Path(), 0), Res_Ok);
    STreeGraph t;
    t.g.Text(t.Control(L"Button", t.dwDesktop, L"dash"), L"title", L"-");
    t.g.Text(t.Control(L"Button", t.dwDesktop, L"empty"), L"title", L"");
    t.g.Text(t.Control(L"Button", t.dwDesktop, L"ok"), L"title", L"menu\\ok");
    t.g.Text(t.Control(L"CheckBox", t.dwDesktop, L"box"), L"title", L"-");
    t.g.Text(t.Control(L"Button", t.dwDesktop, L"missing"), L"title", L"menu\\none");
    kRenderer.SetLanguage(&kLanguage);
    logtest::CScratchLog kLog(L"ggui_tree_language_log.htm");
    ASSERT_EQ(kRenderer.CreateControlTree(lpRoot, &t.g.kGraph), Res_Ok);
    // Buttons and check boxes have separate GetName methods, so the type decides the cast. Pass
    // only names of these two kinds: everything that is not a button is taken for a check box.
    auto Caption = [&](const wchar_t* lpName) {
        CG_Window* w = lpRoot->GetNamedControlInHierarchy(lpName);
        return std::wstring(w->GetType() == GuiType_Button ? static_cast<CG_Button*>(w)->GetName()->Get()
                                                            : static_cast<CG_CheckBox*>(w)->GetName()->Get());
    };
    EXPECT_EQ(Caption(L"dash"), L"?????");
    EXPECT_EQ(Caption(L"empty"), L"?????");
    EXPECT_EQ(Caption(L"ok"), L"Fine");
    EXPECT_EQ(Caption(L"box"), L"Dash");
    // For an unknown key the caption is whatever the language returns for the key looked up from
    // its root, and the key appears in the log.
    EXPECT_EQ(Caption(L"missing"), std::wstring(kLanguage.GetText(L">menu\\none")->Get()));
    EXPECT_NE(kLog.Text().find(L"menu\\none"), std::wstring::npos);

    // Without a language the title is the caption.
    kRenderer.SetLanguage(nullptr);
    // A second graph is built under the same root, next to the controls of the first, so the new
    // button needs a name of its own.
    STreeGraph u;
    u.g.Text(u.Control(L"Button", u.dwDesktop, L"plain"), L"title", L"menu\\ok");
    kRenderer.CreateControlTree(lpRoot, &u.g.kGraph);
    EXPECT_EQ(Caption(L"plain"), L"menu\\ok");
}

// Scroll bars and sliders start with fixed item counts and positions: the graph sets none of them,
// yet the checks expect 100, 50 and 20 for the bar and 1000 and 520 for the slider. Panel sizes,
// tooltip ids and client borders do come from the graph, the last two from separate nodes linked
// at link 0 to the window they describe.
TEST_F(GuiTree, FixedValuesTooltipsClientAreasAndGizmos)
{
    STreeGraph t;
    const unsigned long bar = t.Control(L"Scrollbar", t.dwDesktop, L"bar", 0, 0, 20, 200);
    const unsigned long slider = t.Control(L"Slider", t.dwDesktop, L"slider", 0, 0, 200, 20);
    const unsigned long panel = t.Control(L"Panel Window", t.dwDesktop, L"panel", 0, 0, 300, 200);
    t.g.Int(panel, L"title_height", 24).Int(panel, L"hor_border", 6).Int(panel, L"size_btn_width", 9);
    const unsigned long tip = t.g.Add(L"Tooltip");
    t.g.Int(tip, L"id", 7).Link(tip, 0, bar);
    const unsigned long tip1 = t.g.Add(L"Tooltip"); // link 1: sets nothing
    t.g.Int(tip1, L"id", 9).Link(tip1, 1, slider);
    const unsigned long area = t.g.Add(L"Client Area");
    t.g.Int(area, L"border_left", 3).Int(area, L"border_bottom", 4).Link(area, 0, panel);
    // One gizmo more than a window has slots for. The extra one must be dropped without writing
    // past the array, which the count of ten active gizmos confirms.
    for (int i = 0; i < 11; ++i)
    {
        const unsigned long gz = t.g.Add(L"Gizmo");
        t.g.Text(gz, L"filename", L"gizmos\\bead_rope.guigizmo").Int(gz, L"x", i).Link(gz, 0, panel);
    }
    ASSERT_EQ(kRenderer.CreateControlTree(lpRoot, &t.g.kGraph), Res_Ok);
    CG_Scrollbar* lpBar = static_cast<CG_Scrollbar*>(lpRoot->GetNamedControlInHierarchy(L"bar"));
    CG_Slider* lpSlider = static_cast<CG_Slider*>(lpRoot->GetNamedControlInHierarchy(L"slider"));
    CG_Overlapped* lpPanel = static_cast<CG_Overlapped*>(lpRoot->GetNamedControlInHierarchy(L"panel"));
    ASSERT_TRUE(lpBar && lpSlider && lpPanel);
    EXPECT_EQ(lpBar->GetNumItems(), 100u);
    EXPECT_EQ(lpBar->GetPageSize(), 50u);
    EXPECT_EQ(lpBar->GetCurrent(), 20u);
    EXPECT_EQ(lpBar->GetButtonSize(), 20.0f);
    EXPECT_EQ(lpSlider->GetNumItems(), 1000u);
    EXPECT_EQ(lpSlider->GetCurrent(), 520u);
    EXPECT_EQ(lpBar->GetToolTipID(), 7u);
    // Compared with a freshly made window, so the test does not depend on what the default id is.
    EXPECT_EQ(lpSlider->GetToolTipID(), CG_Window().GetToolTipID()) << "link 1 sets nothing";
    EXPECT_EQ(lpPanel->GetTitleHeight(), 24.0f);
    EXPECT_EQ(lpPanel->GetClientBorderX(), 6.0f);
    EXPECT_EQ(lpPanel->GetStatusButtonWidth(), 9.0f);
    EXPECT_EQ(lpPanel->GetClientLeftBorder(), 3.0f);
    EXPECT_EQ(lpPanel->GetClientBottomBorder(), 4.0f);
    for (unsigned long i = 0; i < SG_RenderData::NumGizmos; ++i)
    {
        CG_GizmoHandle::Node* lpGizmo = lpPanel->GetRenderData()->kGizmos[i].GetObjectW();
        ASSERT_NE(lpGizmo, nullptr) << i;
        // Each gizmo knows the window it was attached to.
        EXPECT_EQ(lpGizmo->GetParentWindow(), lpPanel);
    }
    EXPECT_EQ(kRenderer.GetGizmoSystem()->GetNumActive(), 10u) << "the eleventh is ignored";
}

TEST_F(GuiTree, NestedFilesBuildUnderTheParentAndCyclesAreRefused)
{
    // Both paths are needed before the graphs are filled, because the outer file nests the inner
    // one and the inner one refers back to the outer.
    blocktext::TempFile kInner(L"ggui_tree_inner.guiscript"), kOuter(L"ggui_tree_outer.guiscript");
    STreeGraph inner;
    inner.Control(L"Button", inner.dwDesktop, L"nested_button");
    // The inner file also nests itself and the outer file: both refused.
    inner.g.Text(inner.Control(L"Nested Control", inner.dwDesktop, L"self"), L"filename", kInner.Path());
    inner.g.Text(inner.Control(L"Nested Control", inner.dwDesktop, L"back"), L"filename", kOuter.Path());
    ASSERT_TRUE(SaveGraph(inner.g, kInner.Path()));
    STreeGraph outer;
    const unsigned long holder = outer.Control(L"Window", outer.dwDesktop, L"holder");
    // A nested control makes no window of its own. The controls of its file go straight under its
    // parent, so "nested_button" becomes a child of "holder".
    const unsigned long nested = outer.Control(L"Nested Control", holder, L"nested");
    outer.g.Text(nested, L"filename", kInner.Path());
    outer.Control(L"Button", nested, L"under_nested"); // links to the nested node: not built
    ASSERT_TRUE(SaveGraph(outer.g, kOuter.Path()));
    logtest::CScratchLog kLog(L"ggui_tree_nested_log.htm");
    ASSERT_EQ(kRenderer.CreateControlTreeFromFile(lpRoot, kOuter.Path()), Res_Ok);
    CG_Window* lpHolder = lpRoot->GetNamedControlInHierarchy(L"holder");
    ASSERT_NE(lpHolder, nullptr);
    // Exactly one child: both backward references were refused, as each named a file still being
    // built. Without that refusal the files would load each other endlessly.
    ASSERT_EQ(lpHolder->GetNumChildren(), 1u);
    EXPECT_EQ(lpHolder->GetControlFromIndex(0)->GetControlName()->Get(), std::wstring(L"nested_button"));
    EXPECT_EQ(lpRoot->GetNamedControlInHierarchy(L"under_nested"), nullptr);
    const std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"nests itself"), std::wstring::npos);
    EXPECT_NE(kText.find(L"ggui_tree_outer.guiscript"), std::wstring::npos);
}

TEST_F(GuiTree, ControlCyclesStopAndDoubleLinksBuildTwice)
{
    STreeGraph t;
    // Window a is linked to the desktop and to b, while b is linked to a. The build goes down to a
    // and then b, and there meets a again in its own branch, where it stops and logs.
    const unsigned long a = t.Control(L"Window", t.dwDesktop, L"a");
    const unsigned long b = t.Control(L"Window", a, L"b");
    t.g.Link(a, 1, b); // a is b's child and b is a's: the loop is cut
    const unsigned long twice = t.Control(L"Button", t.dwDesktop, L"twice");
    // Unlike tooltips, controls count at any of the links used here, so two links to the same
    // parent give two windows. Only a node repeated in its own branch is refused.
    t.g.Link(twice, 1, t.dwDesktop);
    logtest::CScratchLog kLog(L"ggui_tree_cycle_log.htm");
    ASSERT_EQ(kRenderer.CreateControlTree(lpRoot, &t.g.kGraph), Res_Ok);
    CG_Window* lpA = lpRoot->GetNamedControl(L"a");
    ASSERT_NE(lpA, nullptr);
    ASSERT_EQ(lpA->GetNumChildren(), 1u);
    EXPECT_EQ(lpA->GetControlFromIndex(0)->GetNumChildren(), 0u);
    EXPECT_NE(kLog.Text().find(L"links back into its own branch"), std::wstring::npos);
    int dTwice = 0;
    for (unsigned long i = 0; i < lpRoot->GetNumChildren(); ++i)
        dTwice += std::wstring(lpRoot->GetControlFromIndex(i)->GetControlName()->Get()) == L"twice";
    // Both windows carry the same name, so they are counted by index, not looked up by name.
    EXPECT_EQ(dTwice, 2);
}

TEST_F(GuiTree, DestroyTakesLayoutsAndTheCallbackOutOfTheTree)
{
    blocktext::TempFile kFile(L"ggui_destroy.guielement");
    TestGraph g;
    ChainGraph(g);
    ASSERT_TRUE(SaveGraph(g, kFile.Path()));
    CG_Window* lpChild = lpRoot->AddButton(1);
    ASSERT_EQ(lpChild->GetMessageInspectData(), &kRenderer) << "children inherit the inspect callback";
    kRenderer.SetLayout(lpChild, kFile.Path());
    ASSERT_NE(lpChild->GetRenderData()->lpLayout, nullptr);
    // The windows outlive the renderer's layouts, so Destroy has to clear the layout pointers and
    // callbacks in the tree. Otherwise the next draw or message would use freed objects.
    kRenderer.Destroy();
    EXPECT_EQ(lpChild->GetRenderData()->lpLayout, nullptr);
    EXPECT_EQ(lpChild->GetMessageInspectCallback(), nullptr);
    EXPECT_EQ(kGui.GetDesktopWindow()->GetMessageInspectCallback(), nullptr);
    // A window without a layout draws nothing and still returns Res_Ok; only a null window is an
    // error.
    EXPECT_EQ(kRenderer.RenderControl(lpChild, 0, 0, nullptr), Res_Ok);
    EXPECT_EQ(kRenderer.RenderControl(nullptr, 0, 0, nullptr), Res_Error);
}

TEST_F(GuiTree, ToolTipTimeRisesWhileTheMouseRests)
{
    CG_Window* lpA = lpRoot->AddWindow(1);
    CG_Window* lpB = lpRoot->AddWindow(2);
    lpRoot->SetPosition(0, 0, 400, 400);
    lpA->SetPosition(0, 0, 100, 100);
    lpB->SetPosition(200, 200, 100, 100);
    // The window system moves before the renderer, so that the window under the mouse is known
    // when the renderer looks for it. This first step only notes window A and sets the time to 0,
    // which is why 31 further steps give 31 * 0.016 = 0.496 and not 0.512.
    kGui.SetMousePos(50, 50);
    kGui.MoveTime(0.016f);
    kRenderer.MoveTime(0.016f);
    for (int i = 0; i < 31; ++i)
    {
        kGui.MoveTime(0.016f);
        kRenderer.MoveTime(0.016f);
    }
    EXPECT_NEAR(kRenderer.GetToolTipTime(), 0.496f, 1e-3);
    // Another 1.6 seconds would bring the sum to about 2.1, but the time is held at 1.
    for (int i = 0; i < 100; ++i)
        kRenderer.MoveTime(0.016f);
    EXPECT_EQ(kRenderer.GetToolTipTime(), 1.0f);
    // Moving to another window restarts the time at 0 in the same step and makes B the tooltip
    // window.
    kGui.SetMousePos(250, 250);
    kGui.MoveTime(0.016f);
    kRenderer.MoveTime(0.016f);
    EXPECT_EQ(kRenderer.GetToolTipTime(), 0.0f);
    EXPECT_EQ(kRenderer.GetToolTipWindow(), lpB);
    // A renderer that was never given a window system has no window to watch, so its time stays at
    // -1.
    CG_Renderer kAlone;
    kAlone.MoveTime(0.016f);
    EXPECT_EQ(kAlone.GetToolTipTime(), -1.0f);
}
