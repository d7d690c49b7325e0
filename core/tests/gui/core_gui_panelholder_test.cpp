// The panel holder driven with the real mouse: separator drags and push
// buttons, fixed nodes, panel windows read back by their screen rectangles,
// config round trips and the title bar's name and buttons read back as pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <type_traits>

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

static_assert(!std::is_copy_constructible<CGui_PanelHolder>::value &&
                  !std::is_copy_assignable<CGui_PanelHolder>::value,
              "the holder owns its node tree");

namespace
{
typedef CGui_PanelHolder::Node Node;

// The host window is made once for the suite, while each test gets a new holder of 400 by 300 with
// its root split at 150 into a and b. Node pointers from an earlier test are therefore stale, and
// SetUp fetches both again.
struct SPanelFixture : public ::testing::Test
{
    static void SetUpTestSuite() { lpHost = new CHost(40, 40, 420, 320); }
    static void TearDownTestSuite() { delete lpHost; }
    void SetUp() override
    {
        lpHost->lpWindow->RemoveAllControls();
        p = lpHost->lpWindow->AddPanelHolder(4, 1, 0);
        ASSERT_NE(p, nullptr);
        p->SetPosition(0, 0, 400, 300);
        p->AddPanel(nullptr, 150, 1, L"Left", L"Right", &a, &b);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        SetForegroundWindow(lpHost->Hwnd());
        PumpIdle();
    }
    // Takes the panel window's screen rectangle and subtracts the screen position of the holder's
    // own origin, so the expected values are plain holder coordinates wherever the host window
    // stands.
    RECT Rect(Node* n)
    {
        RECT r;
        GetWindowRect(n->lpWindow->GetHwnd(), &r);
        POINT o = CHost::At(p, 0, 0);
        OffsetRect(&r, -o.x, -o.y);
        return r;
    }
    void ClickAt(int x, int y)
    {
        Click(CHost::At(p, x, y));
        PumpIdle();
    }
    // The messages are pumped after the press, the move and the release, so the holder handles
    // each step before the next one is sent.
    void Drag(int x0, int y0, int x1, int y1)
    {
        Press(CHost::At(p, x0, y0));
        PumpIdle(30);
        MoveTo(CHost::At(p, x1, y1));
        PumpIdle(30);
        Release(CHost::At(p, x1, y1));
        PumpIdle(30);
    }
    static CHost* lpHost;
    CGui_PanelHolder* p = nullptr;
    Node* a = nullptr;
    Node* b = nullptr;
};
CHost* SPanelFixture::lpHost = nullptr;
} // namespace

TEST_F(SPanelFixture, PanelWindowsSitInsideTheirPartsByTheInset)
{
    // The separator takes 150 to 155 and each window is inset by 5 on every side. The first is 150
    // - 10 = 140 wide and 300 - 10 = 290 high; the second starts at 155 + 5 = 160 and is 400 - 155
    // - 10 = 235 wide.
    RECT ra = Rect(a), rb = Rect(b);
    EXPECT_EQ(ra.left, 5);
    EXPECT_EQ(ra.top, 5);
    EXPECT_EQ(ra.right - ra.left, 140);
    EXPECT_EQ(ra.bottom - ra.top, 290);
    EXPECT_EQ(rb.left, 155 + 5);
    EXPECT_EQ(rb.right - rb.left, 400 - 155 - 10);
    // A second split of the same node changes nothing and leaves the out pointers alone.
    Node* lpOut = reinterpret_cast<Node*>(1);
    // The address 1 is only compared, never followed. The result is Res_Ok although no panel is
    // made, so a caller cannot tell from it that the out pointers were filled.
    EXPECT_EQ(p->AddPanel(nullptr, 10, 0, L"x", L"y", &lpOut, nullptr), Res_Ok);
    EXPECT_EQ(lpOut, reinterpret_cast<Node*>(1));
    EXPECT_EQ(p->GetRootNode()->iDistance, 150);
}

TEST_F(SPanelFixture, DragsStopAtZeroAndAtTheSizeLessTheBorderAndPushButtonsCollapse)
{
    Node* lpRoot = p->GetRootNode();
    struct SCase
    {
        const char* lpWhat;
        // The limit is -1000 and not 0 because a real drag ends at -200; the clicks carry -2000.
        int x0, y0, x1, y1;   // a drag when x1 >= -1000, else a click at (x0, y0)
        int iDistance;        // expected stored distance
        unsigned long dwPush; // expected push state
        int iFirstWidth;      // expected width of the first panel's window
    };
    // The order counts, as each case starts from the layout the one before it left: the second
    // grabs at 397 because the first put the separator at 400 - 5 = 395. The release position
    // itself becomes the distance, whatever point of the separator was grabbed, so 2 to 150 stores
    // 150. A push button hides one side but keeps the stored 150, which is how a second click can
    // restore it.
    const SCase kCases[] = {
        {"drag far right", 152, 100, 700, 100, 395, 0, 385},
        {"drag far left", 397, 100, -200, 100, 0, 0, 0},
        {"drag back", 2, 100, 150, 100, 150, 0, 140},
        {"first button collapses", 152, 5, -2000, 0, 150, 1, 0},
        {"again restores", 2, 5, -2000, 0, 150, 0, 140},
        {"second button", 152, 18, -2000, 0, 150, 2, 385},
        {"a drag resets the push", 397, 100, 200, 100, 200, 0, 190},
    };
    for (const SCase& c : kCases)
    {
        if (c.x1 >= -1000)
            Drag(c.x0, c.y0, c.x1, c.y1);
        else
            ClickAt(c.x0, c.y0);
        EXPECT_EQ(lpRoot->iDistance, c.iDistance) << c.lpWhat;
        EXPECT_EQ(lpRoot->dwPushState, c.dwPush) << c.lpWhat;
        RECT r = Rect(a);
        EXPECT_EQ(r.right - r.left, c.iFirstWidth) << c.lpWhat;
    }
    // A fixed node ignores presses and drags.
    p->SetFlagsToAllPanels(CGui_PanelHolder::Panel_Fixed);
    // The last case left the separator at 200, so x = 202 does hit it and y = 5 is the height of
    // the first push button.
    Drag(202, 100, 300, 100);
    ClickAt(202, 5);
    EXPECT_EQ(lpRoot->iDistance, 200);
    EXPECT_EQ(lpRoot->dwPushState, 0u);
}

TEST_F(SPanelFixture, SavedDistancesComeBackAfterARebuild)
{
    Node* c = nullptr;
    p->AddPanel(b, 120, 0, L"Top", L"Debug", &c, nullptr);
    TTree<CSys_String> kTree;
    EXPECT_EQ(p->LoadFromConfig(&kTree, L"layout"), Res_Ok); // nothing saved: nothing changes
    EXPECT_EQ(p->GetRootNode()->iDistance, 150);
    *kTree.CreateKey(L"layout\\node_0_distance", 1, nullptr) = L"garbage";
    // Text that is not a number leaves the distance at 150 instead of being read as 0. The save
    // that follows then replaces it with a proper value.
    EXPECT_EQ(p->LoadFromConfig(&kTree, L"layout"), Res_Ok);
    EXPECT_EQ(p->GetRootNode()->iDistance, 150);
    EXPECT_EQ(p->SaveToConfig(&kTree, L"layout"), Res_Ok);
    EXPECT_EQ(p->Destroy(), Res_Ok);
    EXPECT_EQ(p->GetRootNode(), nullptr);
    EXPECT_EQ(p->SaveToConfig(&kTree, L"layout"), Res_Error);
    ASSERT_EQ(p->Create(4, 1, 0), Res_Ok);
    p->SetPosition(0, 0, 400, 300);
    Node *a2 = nullptr, *b2 = nullptr;
    // The rebuild makes the same two splits, since the saved keys are numbered by node. It uses 10
    // for both, so 150 and 120 can only come from the config.
    p->AddPanel(nullptr, 10, 1, L"Left", L"Right", &a2, &b2);
    p->AddPanel(b2, 10, 0, L"Top", L"Debug", nullptr, nullptr);
    EXPECT_EQ(p->LoadFromConfig(&kTree, L"layout"), Res_Ok);
    EXPECT_EQ(p->GetRootNode()->iDistance, 150);
    EXPECT_EQ(b2->iDistance, 120);
}

TEST_F(SPanelFixture, NarrowPanelsDropTheNameAndThenTheButtons)
{
    p->SetFlagsToAllPanels(CGui_PanelHolder::Panel_TitleBar | CGui_PanelHolder::Panel_TitleButtons);
    p->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    // Parks the mouse in the far corner, so that it does not hover over the title bar while its
    // pixels are read.
    MoveTo(CHost::At(p, 390, 290));
    // Writes the distance straight into the root node, so Resize has to follow to move the panels
    // before the redraw. The icon index is -1 when no icon is found in the strip.
    auto Look = [&](int iDistance, int& iIcon, bool& bPlainTitle) {
        p->GetRootNode()->iDistance = iDistance;
        p->Resize();
        p->ForceRedraw();
        PumpIdle();
        HDC hDC = GetDC(p->GetHwnd());
        iIcon = FindIcon(hDC, 0, 0, iDistance, 20).iIndex;
        // The name is the only black in the title bar (the buttons are grey frames).
        bPlainTitle = true;
        for (int x = 1; x < iDistance - 1; ++x)
            for (int y = 1; y < 17; ++y)
                bPlainTitle = bPlainTitle && PixelOf(hDC, x, y) != 0;
        ReleaseDC(p->GetHwnd(), hDC);
    };
    int iIcon = 0;
    bool bPlain = false;
    Look(200, iIcon, bPlain);
    EXPECT_EQ(iIcon, 167);
    EXPECT_FALSE(bPlain); // "Left" is written
    Look(60, iIcon, bPlain);
    EXPECT_EQ(iIcon, 167);
    EXPECT_TRUE(bPlain);
    Look(15, iIcon, bPlain);
    EXPECT_EQ(iIcon, -1);
}

TEST_F(SPanelFixture, AMissingGripPatternIsLoggedAndTheHolderStillWorks)
{
    CLogCapture kLog(L"panel_grip_log.txt");
    ASSERT_TRUE(MoveFileW(L"textures\\editor\\pattern_grip.tga", L"textures\\editor\\pattern_grip.tga.away"));
    Result r = p->Create(4, 1, 0);
    // The file gets its name back before anything is checked, so a failed expectation cannot leave
    // the later tests without the texture.
    MoveFileW(L"textures\\editor\\pattern_grip.tga.away", L"textures\\editor\\pattern_grip.tga");
    EXPECT_EQ(r, Res_Ok);
    EXPECT_TRUE(kLog.Contains(L"Core::CGui_PanelHolder: the grip pattern could not be loaded; the grip is plain grey"));
    p->SetPosition(0, 0, 400, 300);
    EXPECT_EQ(p->AddPanel(nullptr, 100, 0, L"a", L"b", nullptr, nullptr), Res_Ok);
    p->ForceRedraw();
    PumpIdle();
}
