// Editing in the 3D view with the real pointer, and the aids drawn over the
// preview, read back from the device: the dimension helpers, the names, the
// tooltip frame and the gizmo page's mouse marker.
#include "plugin_gui_test_support.h"

#include "core_graphics_font.h"
#include "core_system_text.h"

using namespace guieditortest;

namespace
{
// A tree with a button at (100, 50) and a window at (100, 100) of 200 x 50.
std::wstring Controls(const std::wstring& kFile, const wchar_t* lpWindowName = L"frame")
{
    CGraphText g;
    const unsigned long d = g.Add(L"Desktop", {});
    g.Add(L"Button", {Int(L"x", 100), Int(L"y", 50), Int(L"width", 60), Int(L"height", 20), Text(L"name", L"ok")}, d);
    g.Add(L"Window",
          {Int(L"x", 100), Int(L"y", 100), Int(L"width", 200), Int(L"height", 50), Text(L"name", lpWindowName)}, d);
    g.Add(L"Slider", {Int(L"x", 400), Int(L"y", 400), Int(L"width", 100), Int(L"height", 20)}, d);
    return g.SaveAsWorkspace(Scratch + kFile);
}

void Message(CBooted& s, unsigned int uMessage, unsigned long long wParam = 0) { s.ViewMessage(uMessage, wParam); }

// A drag from one point of the 3D page to another with the real pointer; the
// plug-in sees the press, the moves and the release as the view's messages.
void Drag(CBooted& s, int x0, int y0, int x1, int y1, bool bShift)
{
    s.MouseAt(x0, y0);
    if (bShift)
        Message(s, WM_KEYDOWN, VK_SHIFT);
    Message(s, WM_LBUTTONDOWN);
    s.MouseAt(x1, y1);
    Message(s, WM_MOUSEMOVE);
    Message(s, WM_LBUTTONUP);
    if (bShift)
        Message(s, WM_KEYUP, VK_SHIFT);
}

// Pixels of text: every channel bright.
int CountInk(int x0, int y0, int x1, int y1)
{
    const CPicture k;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            const unsigned long c = k.At(x, y);
            n += ((c >> 16) & 0xFF) > 0x60 && ((c >> 8) & 0xFF) > 0x60 && (c & 0xFF) > 0x60 ? 1 : 0;
        }
    return n;
}

int CountNear(int x0, int y0, int x1, int y1, unsigned long dwColor, int iSlack = 30)
{
    const CPicture k;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += Near(k.At(x, y), dwColor, iSlack) ? 1 : 0;
    return n;
}
} // namespace

TEST(GuiEditorPreview, AShiftDragMovesTheWindowAlongOneAxisAndStoresBoth)
{
    CBooted s;
    s.Load(CPluginSystem::Page_Controls, Controls(L"drag.guiscript"));
    s->GetWorkspace(0)->ActivateNode(1);
    Drag(s, 300, 300, 310, 340, true);
    GraphNode* n = s->GetWorkspace(0)->GetGraph()->GetNode(1);
    EXPECT_EQ(ScanNodeArgument_Int(n, L"x", 0), 110);
    EXPECT_EQ(ScanNodeArgument_Int(n, L"y", 0), 90);
    CG_Window* w = static_cast<CG_Window*>(n->GetUserData());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetX(), 110.0f) << "|110| < |90| is false: x moves";
    EXPECT_EQ(w->GetY(), 50.0f);
    EXPECT_EQ(s->GetDragState(), 0);
    // Without Shift both move; a "Slider" is not dragged.
    Drag(s, 300, 300, 295, 310, false);
    EXPECT_EQ(w->GetX(), 105.0f) << "from the node's stored 110, 90";
    EXPECT_EQ(w->GetY(), 100.0f);
    s->GetWorkspace(0)->ActivateNode(3);
    Message(s, WM_LBUTTONDOWN);
    EXPECT_EQ(s->GetDragState(), 0);
    EXPECT_EQ(s->GetDragNode(), 3u) << "the selected index is stored always";
    Message(s, WM_LBUTTONUP);
}

TEST(GuiEditorPreview, AQuickDragHandledBeforeTheNextFrameEndsWhereItWasReleased)
{
    CBooted s;
    s.Load(CPluginSystem::Page_Controls, Controls(L"quick_drag.guiscript"));
    s->GetWorkspace(0)->ActivateNode(1);
    s.MouseAt(200, 200);
    // The press, a move and the release come as real input and are all
    // handled before the next frame reads the pointer.
    HWND hPage = Host()->lp3DPage->GetHwnd();
    guitest::Press(guitest::ClientToScreenPoint(hPage, 300, 300));
    guitest::MoveTo(guitest::ClientToScreenPoint(hPage, 320, 305));
    guitest::Release(guitest::ClientToScreenPoint(hPage, 340, 310));
    GraphNode* n = s->GetWorkspace(0)->GetGraph()->GetNode(1);
    guitest::PumpUntil([&]() { return ScanNodeArgument_Int(n, L"x", 0) != 100 && s->GetDragState() == 0; });
    EXPECT_EQ(ScanNodeArgument_Int(n, L"x", 0), 140);
    EXPECT_EQ(ScanNodeArgument_Int(n, L"y", 0), 60);
    CG_Window* w = static_cast<CG_Window*>(n->GetUserData());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetX(), 140.0f);
    EXPECT_EQ(w->GetY(), 60.0f);
}

TEST(GuiEditorPreview, AfterAClickInTheViewTheEditorsKeysStillReachItsMainWindow)
{
    CBooted s;
    CGui_Window* lpMain = Host()->lpMainWindow;
    unsigned long long qwKey = 0;
    lpMain->SetMessageFunction(
        [](HWND, unsigned int uMessage, unsigned long long wParam, long long, void* lpData) -> Result {
            if (uMessage == WM_KEYDOWN)
                *static_cast<unsigned long long*>(lpData) = wParam;
            return Res_Error;
        },
        &qwKey);
    guitest::Click(guitest::ClientToScreenPoint(Host()->lp3DPage->GetHwnd(), 400, 300));
    guitest::PumpIdle();
    guitest::Tap(VK_F9);
    EXPECT_TRUE(guitest::PumpUntil([&]() { return qwKey == VK_F9; })) << "F9 went to the plug-in's page";
    lpMain->SetMessageFunction(nullptr, nullptr);
}

TEST(GuiEditorPreview, ADragOnTheElementsPageMovesNothing)
{
    CBooted s;
    s.Load(CPluginSystem::Page_Controls, Controls(L"drag_elements.guiscript"));
    s->GetWorkspace(0)->ActivateNode(1);
    s.Page(CPluginSystem::Page_Elements);
    Drag(s, 300, 300, 340, 300, false);
    EXPECT_EQ(ScanNodeArgument_Int(s->GetWorkspace(0)->GetGraph()->GetNode(1), L"x", 0), 100);
    EXPECT_EQ(s->GetDragState(), 0);
    EXPECT_EQ(s->MessageLoop_Plugin(Host()->lp3DPage->GetHwnd(), WM_KEYDOWN, 'A', 0), Res_Ok) << "keys answer 1";
    EXPECT_EQ(s->MessageLoop_Plugin(Host()->lp3DPage->GetHwnd(), WM_KEYUP, 'A', 0), Res_Ok);
}

TEST(GuiEditorPreview, HelpersOfAWindowAt100x100Of200x50)
{
    CBooted s;
    s.Load(CPluginSystem::Page_Controls, Controls(L"helpers.guiscript"));
    s->GetWorkspace(0)->ActivateNode(2);
    s->SetToggles(0, 1, 0);
    s.MouseAt(700, 550);
    s.Frame();
    // The magenta veil (a quarter over black) inside, the orange frame on
    // its edge, the half-orange width line 30 above, the red client frame.
    EXPECT_TRUE(Near(Pixel(200, 125), 0x400040, 12)) << std::hex << Pixel(200, 125);
    // Lines land on the pixel above and left of their coordinates; with
    // borders 0 the red client frame covers the orange outer frame.
    EXPECT_GT(CountNear(150, 99, 250, 99, 0xFF0000, 40), 90) << "client frame over the top edge";
    EXPECT_GT(CountNear(99, 70, 99, 98, 0x801900, 40), 25) << "half orange left extension";
    EXPECT_GT(CountNear(150, 69, 250, 69, 0x801900, 40), 90) << "half orange width line";
    EXPECT_GT(CountNear(329, 110, 329, 140, 0x801900, 40), 25) << "half orange height line";
    EXPECT_GT(CountNear(150, 179, 250, 179, 0x800000, 40), 90) << "half red client width line";
    EXPECT_GT(CountNear(69, 110, 69, 140, 0x800000, 40), 25) << "half red client height line";
    // The labels: white ink with its bottom at y 67 around x 200, left of
    // x 67 around y 125, right of x 333 around y 125.
    EXPECT_GT(CountInk(170, 50, 230, 66), 5) << "width label above y 67";
    EXPECT_EQ(CountInk(170, 68, 230, 68), 0) << "the width label ends at y 67";
    EXPECT_GT(CountInk(20, 115, 66, 135), 5) << "client height label left of x 67";
    EXPECT_EQ(CountInk(68, 105, 68, 145), 0);
    EXPECT_GT(CountInk(334, 115, 380, 135), 5) << "height label right of x 333";
    EXPECT_GT(CountInk(170, 160, 230, 177), 5) << "client width label with its bottom at y 177";
    s->SetToggles(0, 0, 0);
    s.Frame();
    EXPECT_TRUE(Near(Pixel(200, 125), 0x000000, 12)) << "helpers off";
}

TEST(GuiEditorPreview, NamesAreDrawnOnlyWhenBothWorkspacesExistAndNotForDashOrEmpty)
{
    for (const wchar_t* lpName : {L"frame", L"-frame", L""})
    {
        CBooted s;
        s.Load(CPluginSystem::Page_Controls, Controls(L"names.guiscript", lpName));
        s->SetToggles(0, 0, 1);
        s.MouseAt(700, 550);
        s.Frame();
        const int iInk = CountInk(104, 104, 160, 118);
        if (*lpName == L'f')
            EXPECT_GT(iInk, 5) << "the name at (x + 5, y + 5)";
        else
            EXPECT_EQ(iInk, 0) << "no label for \"" << std::string(lpName, lpName + wcslen(lpName)) << "\"";
    }
}

TEST(GuiEditorPreview, TheTooltipFrameSitsAtTheBottomRightAndRisesWithTheTooltipTime)
{
    CBooted s;
    CGraphText g;
    const unsigned long d = g.Add(L"Desktop", {});
    const unsigned long b =
        g.Add(L"Button", {Int(L"x", 100), Int(L"y", 100), Int(L"width", 100), Int(L"height", 40)}, d);
    g.Add(L"Tooltip", {Int(L"id", 3), Text(L"text", L"tip")}, b);
    s.Load(CPluginSystem::Page_Controls, g.SaveAsWorkspace(Scratch + L"tooltip.guiscript"));
    s.MouseAt(150, 120);
    s.Frame();
    ASSERT_NE(CG_Window::GetMouseOverWindow(), nullptr);
    const unsigned long dwEarly = Pixel(403, 303);
    for (int k = 0; k < 80; ++k)
        s->MoveTime();
    s->Render();
    EXPECT_GT(s->GetRenderer()->GetToolTipTime(), 0.9f);
    const unsigned long dwLate = Pixel(403, 303);
    EXPECT_NE(dwLate, 0u) << "the frame's corner is drawn at (view w - 400, view h - 300)";
    EXPECT_GE(dwLate & 0xFF, dwEarly & 0xFF);
    EXPECT_EQ(Pixel(395, 295), 0u) << "nothing outside the frame";
}

TEST(GuiEditorPreview, TheGizmoMarkerIsABlackRimRoundYellowAndTheGizmoMovesOnlyOnItsPage)
{
    CBooted s;
    // First a gizmo without chains: the marker alone.
    CGraphText kEmpty;
    kEmpty.Add(L"Gizmo System", {});
    s.Load(CPluginSystem::Page_Gizmo, kEmpty.SaveAsWorkspace(Scratch + L"empty.guigizmo"));
    s.Page(CPluginSystem::Page_Gizmo);
    s.MouseAt(400, 300);
    s.Frame();
    // 13 x 13 yellow from (394, 294), one pixel of black around it (both at
    // opacity 0.75 over the black back colour).
    EXPECT_TRUE(Near(Pixel(400, 300), 0xBFBF00, 12)) << std::hex << Pixel(400, 300);
    EXPECT_TRUE(Near(Pixel(394, 294), 0xBFBF00, 12)) << std::hex << Pixel(394, 294);
    EXPECT_TRUE(Near(Pixel(406, 306), 0xBFBF00, 12));
    EXPECT_TRUE(Near(Pixel(393, 300), 0x000000, 12));
    EXPECT_TRUE(Near(Pixel(407, 300), 0x000000, 12));
    // The gizmo follows the mouse on its page only.
    s.Load(CPluginSystem::Page_Gizmo, L"gizmos\\bead_rope.guigizmo");
    CG_Gizmo* g = s->GetEditedGizmo();
    ASSERT_GT(g->GetNumNodes(), 1u);
    auto fSum = [g]() {
        float f = 0;
        for (unsigned long i = 0; i < g->GetNumNodes(); ++i)
            f += g->GetNode(i)->kPosition.x + g->GetNode(i)->kPosition.y;
        return f;
    };
    const float fOnPage = fSum();
    s.MouseAt(300, 200);
    for (int k = 0; k < 10; ++k)
        s->MoveTime();
    EXPECT_NE(fSum(), fOnPage) << "moved with the mouse on the Gizmo Editor page";
    s.Page(CPluginSystem::Page_Controls);
    const float fLeft = fSum();
    s.MouseAt(500, 400);
    for (int k = 0; k < 10; ++k)
        s->MoveTime();
    EXPECT_EQ(fSum(), fLeft) << "still on another page";
}
