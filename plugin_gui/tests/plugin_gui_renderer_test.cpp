// CEngine_GuiRenderer as tables: the temporary control of every "type", the
// desktop layouts on a 1280 x 1024 desktop, the language path, the layout
// animation's reference counts, and layouts of extreme sizes and counts.
#include "plugin_gui_test_support.h"

#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_ggui_progress.h"
#include "core_ggui_scrollbar.h"
#include "core_templates_graph.h"

#include <memory>

using namespace guieditortest;

namespace
{
// A preview system with a desktop of the given size and a renderer on it.
struct SPreview
{
    // Without graphics or animation the tests see where windows land, not what is drawn. The
    // desktop gets its size first because layouts are aligned to it.
    explicit SPreview(float w = 1280, float h = 1024)
    {
        kGui.GetDesktopWindow()->SetPosition(0, 0, w, h);
        kRenderer.Create(nullptr, nullptr, &kGui, nullptr);
    }
    // Members die in reverse order, kRenderer before kGui, while a temporary control's render data
    // points at the renderer's element layout; so the controls are removed here, before either
    // goes.
    ~SPreview() { kGui.GetDesktopWindow()->RemoveAllControls(); }
    CG_Window* Desktop() { return kGui.GetDesktopWindow(); }
    CG_System kGui;
    CEngine_GuiRenderer kRenderer;
};

// The graph comes through a real file and LoadFromFile, with node indices in the order of the Add
// calls. A repeated name overwrites the earlier file.
std::unique_ptr<Graph> Parse(const CGraphText& g, const std::wstring& kName)
{
    std::unique_ptr<Graph> k(new Graph);
    k->LoadFromFile(g.Save(Scratch + kName).c_str(), nullptr);
    return k;
}

// A control tree of one window of the given size.
std::wstring Tree(const std::wstring& kName, int w, int h)
{
    CGraphText g;
    g.Add(L"Window", {Int(L"x", 5), Int(L"y", 5), Int(L"width", w), Int(L"height", h), Text(L"name", L"inner")},
          g.Add(L"Desktop", {}));
    return g.Save(Scratch + kName);
}

// One row for a Layout Entry, filled by position: {k200, 2, 2, -5, 7, 1, 1, 0} is right and bottom
// aligned, shifted by -5 and +7, with "visible" written as true and the z flag off. bVisible
// counts only when bHasVisible is set.
struct SEntry
{
    std::wstring kScript;
    int iAlignX, iAlignY, iOffsetX, iOffsetY;
    bool bVisible, bHasVisible, bZ;
};

// Desktop is node 0, so entry i of kEntries becomes node i + 1; the tests find a window through
// that node's user data.
std::unique_ptr<Graph> Layout(std::vector<SArg> kDesktop, const std::vector<SEntry>& kEntries,
                              const std::wstring& kName)
{
    CGraphText g;
    const unsigned long d = g.Add(L"Desktop", std::move(kDesktop));
    for (const SEntry& e : kEntries)
    {
        std::vector<SArg> a = {Text(L"guiscript", e.kScript),       Text(L"name", L"entry"),
                               Int(L"offset_x", e.iOffsetX),        Int(L"offset_y", e.iOffsetY),
                               Int(L"align_horizontal", e.iAlignX), Int(L"align_vertical", e.iAlignY),
                               Bool(L"flag_z_changeable", e.bZ)};
        // Otherwise the argument is missing from the file, which is how the hidden-by-default rule
        // is tested.
        if (e.bHasVisible)
            a.push_back(Bool(L"visible", e.bVisible));
        g.Add(L"Layout Entry", a, d);
    }
    return Parse(g, kName);
}
} // namespace

// Two outcomes without a control are told apart: a node not named exactly "Control", or one
// lacking "type", is an error, while an unknown type such as 7 or -3 returns Res_Ok and builds
// nothing. A fresh preview for each row means GetControl(0) can only be the control just built.
TEST(GuiEditorRenderer, TheTemporaryControlOfEveryType)
{
    const struct
    {
        const wchar_t* lpNode;
        int iType; // -1: no "type"
        Result eResult;
        long lKind; // -1: nothing built
    } kCases[] = {
        {L"Control", 0, Res_Ok, GuiType_Button},
        {L"Control", 1, Res_Ok, GuiType_Edit},
        {L"Control", 2, Res_Ok, GuiType_Progress},
        {L"Control", 3, Res_Ok, GuiType_Scrollbar},
        {L"Control", 4, Res_Ok, GuiType_CheckBox},
        {L"Control", 5, Res_Ok, GuiType_List},
        {L"Control", 6, Res_Ok, GuiType_Window},
        {L"Control", 7, Res_Ok, -1},
        {L"Control", 1000000, Res_Ok, -1},
        {L"Control", -3, Res_Ok, -1},
        {L"control", 0, Res_Error, -1},
        {L"Control", -1, Res_Error, -1},
    };
    for (const auto& c : kCases)
    {
        SPreview p;
        CGraphText g;
        std::vector<SArg> a = {Int(L"x", 10), Int(L"y", 20), Int(L"width", 150), Int(L"height", 40)};
        if (c.iType != -1)
            a.push_back(Int(L"type", c.iType));
        g.Add(c.lpNode, a);
        std::unique_ptr<Graph> k = Parse(g, L"temporary.guielement");
        EXPECT_EQ(p.kRenderer.CreateTemporaryControl(p.Desktop(), k.get()), c.eResult) << c.lpNode << " " << c.iType;
        CG_Window* lpControl = p.Desktop()->GetControl(0);
        if (c.lKind < 0)
        {
            EXPECT_EQ(p.Desktop()->GetNumChildren(), 0u) << c.iType;
            continue;
        }
        ASSERT_NE(lpControl, nullptr) << c.iType;
        EXPECT_EQ(lpControl->GetType(), static_cast<unsigned long>(c.lKind));
        EXPECT_EQ(lpControl->GetX(), 10.0f);
        EXPECT_EQ(lpControl->GetHeight(), 40.0f);
        EXPECT_EQ(lpControl->GetRenderData()->lpLayout, p.kRenderer.GetElementLayout());
        if (c.iType == 0)
        {
            EXPECT_STREQ(static_cast<CG_Button*>(lpControl)->GetName()->Get(), L"Test Button");
        }
        if (c.iType == 1)
        {
            EXPECT_STREQ(static_cast<CG_Edit*>(lpControl)->GetInputLine()->Get(), L"Test Edit");
        }
        if (c.iType == 2)
        {
            EXPECT_EQ(static_cast<CG_Progress*>(lpControl)->GetCurrentItem(), 37u);
        }
        if (c.iType == 3)
        {
            CG_Scrollbar* b = static_cast<CG_Scrollbar*>(lpControl);
            EXPECT_EQ(b->GetNumItems(), 100u);
            EXPECT_EQ(b->GetPageSize(), 50u);
            EXPECT_EQ(b->GetCurrent(), 20u);
            EXPECT_EQ(b->GetButtonSize(), 20.0f);
        }
        if (c.iType == 4)
        {
            EXPECT_STREQ(static_cast<CG_CheckBox*>(lpControl)->GetName()->Get(), L"Test CheckBox");
        }
    }
    SPreview p;
    Graph kEmpty;
    EXPECT_EQ(p.kRenderer.CreateTemporaryControl(p.Desktop(), &kEmpty), Res_Error);
    EXPECT_EQ(p.kRenderer.GetTickCount(), 0.0f) << "the current time before the first SetCurrentTime";
}

// A window's place is its alignment within the layout's extent plus the offset. 800 x 600 is
// raised to 1024 x 768, so a right-aligned 200-pixel window lands at 1024 - 200 = 824; 2000 is cut
// to the desktop's 1280, giving 1080. With use_current the width of 100 is ignored: 1280 - 200 - 5
// = 1075. Alignments 0 and 7 leave the bare offset.
TEST(GuiEditorRenderer, DesktopLayoutsPlaceTheirEntriesOnA1280x1024Desktop)
{
    // 301 x 101 is odd both ways, which shows that each half is rounded down on its own: 1024 / 2
    // - 301 / 2 = 512 - 150 = 362, and 384 - 50 = 334.
    const std::wstring k301 = Tree(L"w301.guiscript", 301, 101), k200 = Tree(L"w200.guiscript", 200, 100);
    const std::wstring kMissing = Scratch + L"missing.guiscript";
    const struct
    {
        const char* lpName;
        std::vector<SArg> kDesktop;
        SEntry kEntry;
        float x, y;
    } kCases[] = {
        {"800x600 gives 1024x768", {Int(L"width", 800), Int(L"height", 600)}, {k200, 2, 2, 0, 0, 1, 1, 0}, 824, 668},
        {"width 2000 gives 1280", {Int(L"width", 2000), Int(L"height", 2000)}, {k200, 2, 2, 0, 0, 1, 1, 0}, 1080, 924},
        {"use_current", {Int(L"width", 100), Bool(L"use_current", true)}, {k200, 2, 2, -5, 7, 1, 1, 0}, 1075, 931},
        {"a 301 window centred", {Int(L"width", 1024), Int(L"height", 768)}, {k301, 1, 1, 0, 0, 1, 1, 0}, 362, 334},
        {"left and top", {}, {k200, 0, 7, 12, 34, 1, 1, 0}, 12, 34},
    };
    for (const auto& c : kCases)
    {
        SPreview p;
        std::unique_ptr<Graph> g = Layout(c.kDesktop, {c.kEntry}, L"layout.guilayout");
        EXPECT_EQ(p.kRenderer.CreateDesktopLayout(p.Desktop(), g.get()), Res_Ok) << c.lpName;
        CG_Window* w = p.Desktop()->GetControl(0);
        ASSERT_NE(w, nullptr) << c.lpName;
        EXPECT_EQ(w->GetX(), c.x) << c.lpName;
        EXPECT_EQ(w->GetY(), c.y) << c.lpName;
        EXPECT_EQ(w->GetWidth(), c.kEntry.kScript == k301 ? 301.0f : 200.0f) << "the size is kept";
        EXPECT_STREQ(w->GetControlName()->Get(), L"entry");
        EXPECT_EQ(g->GetNode(1)->GetUserData(), w);
    }
    // Visibility, the z flag and a failing file in the middle.
    SPreview p;
    // The entries are nodes 1 to 3. The middle one names a missing file, so it must build nothing,
    // keep an empty link and leave the result at Res_Ok, without a gap in the ids.
    std::unique_ptr<Graph> g =
        Layout({}, {{k200, 0, 0, 0, 0, 1, 1, 1}, {kMissing, 0, 0, 0, 0, 1, 1, 0}, {k301, 0, 0, 0, 0, 0, 0, 0}},
               L"three.guilayout");
    EXPECT_EQ(p.kRenderer.CreateDesktopLayout(p.Desktop(), g.get()), Res_Ok);
    ASSERT_EQ(p.Desktop()->GetNumChildren(), 2u);
    EXPECT_EQ(p.Desktop()->GetControl(0)->GetStyle(), 1u);
    EXPECT_TRUE(p.Desktop()->GetControl(0)->IsVisible());
    CG_Window* lpThird = p.Desktop()->GetControl(1);
    ASSERT_NE(lpThird, nullptr);
    EXPECT_EQ(lpThird->GetWidth(), 301.0f) << "the third entry took id 1";
    EXPECT_FALSE(lpThird->IsVisible()) << "no \"visible\" hides the window";
    EXPECT_EQ(lpThird->GetStyle(), 0u);
    EXPECT_EQ(g->GetNode(2)->GetUserData(), nullptr);
    EXPECT_EQ(g->GetNode(3)->GetUserData(), lpThird);
    Graph kNoDesktop;
    EXPECT_EQ(p.kRenderer.CreateDesktopLayout(p.Desktop(), &kNoDesktop), Res_Error);
}

// Sizes and offsets near the int limits would overflow in plain int sums, so placement has to
// clamp. Remainders of i mix the cases: even entries name a file this test never writes, every
// third has the lowest offset, every seventh hangs on itself instead of on the Desktop.
TEST(GuiEditorRenderer, LayoutsOfAThousandEntriesSelfLinksAndHugeSizesStayInRange)
{
    const std::wstring kHuge = Tree(L"huge.guiscript", 1000000000, -1000000000);
    CGraphText g;
    const unsigned long d = g.Add(L"Desktop", {Int(L"width", 2000000000), Int(L"height", -2000000000)});
    for (int i = 0; i < 1000; ++i)
    {
        const unsigned long e =
            g.Add(L"Layout Entry",
                  {Text(L"guiscript", i % 2 ? kHuge : Scratch + L"none.guiscript"),
                   Int(L"offset_x", i % 3 ? 2147483647 : -2147483647 - 1), Int(L"offset_y", -1000000000),
                   Int(L"align_horizontal", 1 + i % 2), Int(L"align_vertical", 1 + i % 3), Bool(L"visible", true)},
                  i % 7 ? static_cast<long>(d) : -1);
        // Code that followed slot 0 upwards until the links end would never come back from this
        // node.
        if (i % 7 == 0)
            g.Link(e, 0, static_cast<long>(e)); // linked to itself: no entry
    }
    SPreview p(1e9f, 1e9f);
    std::unique_ptr<Graph> k = Parse(g, L"thousand.guilayout");
    EXPECT_EQ(p.kRenderer.CreateDesktopLayout(p.Desktop(), k.get()), Res_Ok);
    for (unsigned long i = 0; i < p.Desktop()->GetNumChildren(); ++i)
    {
        CG_Window* w = p.Desktop()->GetControlFromIndex(i);
        // 2147483647 has no exact float and rounds to 2147483648, so a coordinate clamped to the
        // highest int reads as that value.
        EXPECT_GE(w->GetX(), -2147483648.0f);
        EXPECT_LE(w->GetX(), 2147483648.0f);
    }
    // The arguments are offset, alignment, extent and window size. 2147483647 + 2147483647 + 2e9
    // is about 6.3e9 and is held at the highest int.
    EXPECT_EQ(CEngine_GuiRenderer::AlignedCoordinate(2147483647, 2, 2147483647, -2e9f), 2147483647);
    EXPECT_EQ(CEngine_GuiRenderer::AlignedCoordinate(-2147483647 - 1, 1, -5, 2e9f), -2147483647 - 1);
    EXPECT_EQ(CEngine_GuiRenderer::AlignedCoordinate(0, 1, 1024, 301.0f), 362);
    // Half of 1e30 fits no int, so it must be limited before the conversion: casting an
    // out-of-range float is undefined.
    EXPECT_EQ(CEngine_GuiRenderer::AlignedCoordinate(0, 1, 1024, 1e30f), -2147483647 - 1);
}

// A failed load must not replace the remembered path. The order is the test: a good load, then a
// bad one, then the path and the reload are checked. None of this needs a Create call.
TEST(GuiEditorRenderer, TheLanguagePathIsKeptAfterAFailedLoad)
{
    CEngine_GuiRenderer r;
    EXPECT_EQ(r.GetLanguage(), r.GetOwnLanguage()) << "the base renders with the own language";
    ASSERT_EQ(r.LoadLanguageFile(L"languages\\kyr\\english\\gui_test_screen.txt"), Res_Ok);
    EXPECT_EQ(r.LoadLanguageFile(L"languages\\nowhere\\missing.txt"), Res_Error);
    EXPECT_STREQ(r.GetLanguageFile(), L"languages\\kyr\\english\\gui_test_screen.txt");
    EXPECT_EQ(r.ReLoadLanguageFile(), Res_Ok);
}

// The two bitmaps and the font each take one reference to the animation handle, hence + 3; the
// State node takes none. A second call with the same handle must add nothing, and destroying the
// layout must give all three back.
TEST(GuiEditorRenderer, SetLayoutAnimationCountsOneReferencePerRenderNodeOnce)
{
    CTestPluginHost* h = Host();
    CG_System kGui;
    CEngine_GuiRenderer r;
    r.Create(&h->kGraphics, nullptr, &kGui, &h->kAnimation);
    ASSERT_TRUE(r.GetAnimation().GetHandle() != nullptr);
    CGraphText g;
    const unsigned long c = g.Add(L"Control", {Int(L"type", 0), Int(L"width", 100), Int(L"height", 30)});
    const unsigned long s = g.Add(L"State", {});
    const unsigned long a = g.Add(L"Bitmap: 2x2", {Int(L"width_left", 2)});
    const unsigned long b = g.Add(L"Bitmap: Icon", {});
    const unsigned long f = g.Add(L"Font", {});
    // Here parents link to children: Control to State, State to the first bitmap in slot 0 and to
    // the font in slot 1. The second bitmap hangs on the first, so the walk has to follow bitmaps
    // too.
    g.Link(c, 0, s).Link(s, 0, a).Link(a, 0, b).Link(s, 1, f);
    std::unique_ptr<Graph> k = Parse(g, L"animated.guielement");
    kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
    ASSERT_EQ(r.CreateTemporaryControl(kGui.GetDesktopWindow(), k.get()), Res_Ok);
    // Taken after the control is built, so that only the references of SetLayoutAnimation are
    // measured.
    const unsigned long dwBefore = r.GetAnimation().GetHandle()->GetRefCount();
    r.SetLayoutAnimation();
    EXPECT_EQ(r.GetAnimation().GetHandle()->GetRefCount(), dwBefore + 3);
    r.SetLayoutAnimation();
    EXPECT_EQ(r.GetAnimation().GetHandle()->GetRefCount(), dwBefore + 3) << "the same handle is not taken twice";
    r.SetCurrentTime(0.5f);
    EXPECT_EQ(r.MoveTime(0.016f), Res_Ok);
    // The controls go first because their render data points at the element layout destroyed next.
    kGui.GetDesktopWindow()->RemoveAllControls();
    r.GetElementLayout()->Destroy();
    EXPECT_EQ(r.GetAnimation().GetHandle()->GetRefCount(), dwBefore);
}
