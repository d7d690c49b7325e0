// The viewport's data and life, the shell's render rule, the menus, keys
// and mouse, and the vertex selection.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core_gui_popupmenu.h"
#include "core_gui_treeex.h"
#include "core_test_gui.h"
#include "plugin_material.h"
#include "plugin_material_test_support.h"
#include "plugin_material_viewports_fixture.h"

namespace
{
using namespace viewporttest;

TEST(ViewportData, Defaults)
{
    // The tool is static, so a value other than 0 is set first to make the reset by the
    // constructor visible.
    CViewport::dwEditMode = 2;
    CViewport v;
    EXPECT_EQ(0u, CViewport::dwEditMode) << "every constructor resets the tool";
    // All bits set marks a pane that has no index until Create gives it one.
    EXPECT_EQ(0xFFFFFFFFu, v.dwIndex);
    EXPECT_FALSE(v.lpWindow);
    EXPECT_EQ(0, v.bRefresh);
    EXPECT_EQ(0, v.bWireframe);
    EXPECT_EQ(1, v.bRenderGrid);
    EXPECT_EQ(6.0f, v.fGridSize);
    EXPECT_EQ(1, v.bWhiteLight);
    EXPECT_EQ(1, v.bRotateAroundOrigin);
    // One sum checks five modes at once; a single mode left on makes it differ from 0.
    EXPECT_EQ(0u, v.dwNormalsMode + v.dwAABBMode + v.dwDimensionsMode + v.dwSpecialMaterialsMode + v.dwVegetationMode);
    EXPECT_EQ(0, v.bPixelOverdraw + v.bStatistics + v.bUsePostprocessing + v.bRenderPostprocessingLayers);
    EXPECT_FALSE(v.lpLineRenderer || v.lpQuery || v.lpPostProcessor || v.lpMaterialAnimation || v.lpFrameTimer);
    // Compared by address: the three navigators work on one camera, so a move made through one is
    // seen by the others.
    EXPECT_EQ(v.CameraNavigator.GetCamera(), v.ModelNavigator.GetCamera());
    EXPECT_EQ(v.CameraNavigator.GetCamera(), v.LightNavigator.GetCamera());
    const CMath_Vector3& e = v.CameraNavigator.GetCamera()->GetPosition();
    EXPECT_TRUE(e.x == 6 && e.y == 6 && e.z == -6);
    EXPECT_NEAR(0xBB / 255.0f, v.BackgroundColor.r, 1e-6);
    EXPECT_EQ(0u, v.Selection.GetNumItems());
    // Without a system Create stores and asks for nothing; Render draws nothing.
    EXPECT_EQ(Res_Ok, v.Create(nullptr, 4));
    EXPECT_EQ(4u, v.dwIndex);
    EXPECT_FALSE(v.hTextureWhite.IsValid() || v.hFont.IsValid() || v.hMaterialGrid.IsValid());
    v.bRefresh = 1;
    EXPECT_EQ(Res_Ok, v.Render(nullptr, 0, nullptr, nullptr));
    // The request survives because the call returned without drawing; a later Render can still
    // serve it.
    EXPECT_EQ(1, v.bRefresh);
    EXPECT_EQ(0u, v.GetNumPresented());
}

// 0.5 degrees per call, whatever the step: 60 calls turn 30 degrees.
TEST(ViewportData, RotateModelTurnsPerCall)
{
    // A step of 0 and one of 5 must give the same angle, which shows that the step does not scale
    // the turn.
    for (float fStep : {0.0f, 0.016f, 5.0f})
    {
        CViewport v;
        v.MoveTime(fStep);
        EXPECT_NEAR(1.0f, v.ModelNavigator.GetVectorSpace()->kRight.x, 1e-6) << "off: nothing";
        v.bRotateModel = 1;
        for (int i = 0; i < 60; ++i)
            v.MoveTime(fStep);
        const CMath_Vector3& r = v.ModelNavigator.GetVectorSpace()->kRight;
        // The right vector starts at (1, 0, 0) and after 60 x 0.5 = 30 degrees has x = 0.866 and
        // |z| = 0.5. Taking |z| leaves the direction of the turn open, and the tolerance covers
        // the rounding of 60 small rotations.
        EXPECT_NEAR(30.0f, std::atan2(std::fabs(r.z), r.x) * 180.0f / 3.14159265f, 0.01f) << fStep;
    }
}

// TEST_F takes the suite name from the class, so the empty subclass gives these tests a name of
// their own.
class ViewportOnHost : public CViewportFixture
{
};

TEST_F(ViewportOnHost, CreateAsksForTheEightResources)
{
    EXPECT_TRUE(lpView->hTextureWhite.IsValid());
    EXPECT_TRUE(lpView->hTextureBlack.IsValid());
    EXPECT_TRUE(lpView->hTextureSky.IsValid());
    EXPECT_TRUE(lpView->hFont.IsValid());
    EXPECT_TRUE(lpView->hMaterialWhite.IsValid());
    EXPECT_TRUE(lpView->hMaterialMapping.IsValid());
    EXPECT_TRUE(lpView->hTextureMapping.IsValid());
    EXPECT_TRUE(lpView->hMaterialGrid.IsValid());
    // The bar.
    for (unsigned long i = 0; i < 3; ++i)
        ASSERT_TRUE(lpView->lpWindow->GetButton(i));
    // Button order is also the menu number used below: 0 Rendering, 1 Grid, 2 Camera.
    EXPECT_STREQ(L"Camera", lpView->lpWindow->GetButton(2)->GetText().Get());
    EXPECT_EQ(3u, lpView->dwNumButtons);
}

// WM_PAINT of the drawing area asks for one redraw and is handled.
TEST_F(ViewportOnHost, PaintAsksForARedraw)
{
    lpView->bRefresh = 0;
    // The handler is called directly so that its return value can be checked: 1 for a message it
    // has dealt with, 0 for one it leaves alone.
    EXPECT_EQ(1, lpView->MessageLoop_Window_View(lpView->lpDrawWindow->GetHwnd(), WM_PAINT, 0, 0));
    EXPECT_EQ(1, lpView->bRefresh);
    EXPECT_EQ(0, lpView->MessageLoop_Window_View(lpView->lpDrawWindow->GetHwnd(), WM_SIZE, 0, 0));
}

// ---------------------------------------------------------------------------
// Menus

const CGui_PopupMenuItem* Item(CGui_PopupMenu& m, const wchar_t* lpText)
{
    // Compares the whole text and returns the first match, or null. The result points into the
    // menu's own list, so callers must be done with it before the menu is destroyed.
    for (unsigned long i = 0; i < m.GetItems().GetNumItems(); ++i)
        if (wcscmp(m.GetItems().Get(i)->szText, lpText) == 0)
            return m.GetItems().Get(i);
    return nullptr;
}

TEST_F(ViewportOnHost, MenusCarryTheirIconsAndChecks)
{
    // Normals commands are 20 plus the mode, so mode 3 ticks command 23 (icon 1) and leaves
    // command 22 without an icon (-1).
    lpView->dwNormalsMode = 3;
    lpView->bRotateAroundOrigin = 0;
    struct
    {
        unsigned long dwMenu;
        const wchar_t* lpText;
        int iIcon;
        // 0xFFFFFFFF marks a row whose command is not compared.
        unsigned long dwCommand;
    } kCases[] = {
        {0, L"Render Full View", 27, 0},
        {0, L"Render Wireframe View", 196, 1},
        {0, L"Render Normals", 116, 0xFFFFFFFF},
        {0, L"Render Vertex Binormals", 1, 23},
        {0, L"Render Vertex Normals", -1, 22},
        {0, L"Do Not Render AABB", 1, 30},
        {0, L"Use Postprocessing", 60, 5},
        {0, L"Render With White Light", 1, 14},
        {0, L"Rotate Model", -1, 8},
        {1, L"Render Grid", 99, 0},
        {1, L"Grid Size 0.25 m", 59, 1},
        {2, L"Reset Camera Position", 80, 9},
        {2, L"Rotate Around Origin", 0, 8},
        {2, L"Top", 236, 4},
    };
    for (const auto& c : kCases)
    {
        // Each row builds a fresh menu, so no items of an earlier row can be found by mistake.
        CGui_PopupMenu m;
        ASSERT_TRUE(m.Create(lpView->lpWindow, L"T"));
        lpView->BuildMenu(c.dwMenu, &m);
        const CGui_PopupMenuItem* e = Item(m, c.lpText);
        ASSERT_TRUE(e) << std::wstring(c.lpText).c_str();
        EXPECT_EQ(c.iIcon, e->iIcon) << std::string(c.lpText, c.lpText + wcslen(c.lpText));
        if (c.dwCommand != 0xFFFFFFFF)
        {
            // Items store the command plus one: command 0 is held as 1 and command 23 as 24.
            EXPECT_EQ(c.dwCommand + 1, e->dwCommand);
        }
        m.Destroy();
    }
}

TEST_F(ViewportOnHost, ChoicesSetTheirMembersAndAskForARedraw)
{
    CViewport& v = *lpView;
    // Rows run in order on one view and some rely on the row before: grid command 0 hides the grid
    // so that command 1 can be seen to show it again, and camera command 1 leaves 3D so that
    // command 0 can return to it. In the mode groups the tens name the group and the units the
    // mode: 32 sets AABB mode 2, 53 special materials mode 3.
    struct
    {
        unsigned long dwMenu, dwCommand;
        // The lambdas refer to v and are called after the command, so they see its effect.
        std::function<bool()> kHolds;
    } kCases[] = {
        {0, 1, [&] { return v.bWireframe == 1; }},
        {0, 32, [&] { return v.dwAABBMode == 2; }},
        {0, 25, [&] { return v.dwNormalsMode == 5; }},
        {0, 41, [&] { return v.dwDimensionsMode == 1; }},
        {0, 53, [&] { return v.dwSpecialMaterialsMode == 3; }},
        {0, 61, [&] { return v.dwVegetationMode == 1; }},
        {0, 2, [&] { return v.bPixelOverdraw == 1; }},
        {0, 14, [&] { return v.bWhiteLight == 0; }},
        {0, 6, [&] { return v.bStatistics == 1; }},
        {0, 10, [&] { return v.bRenderPostprocessingLayers == 1; }},
        {1, 0, [&] { return v.bRenderGrid == 0; }},
        {1, 1, [&] { return v.bRenderGrid == 1 && v.fGridSize == 0.25f; }},
        {2, 1, [&] { return v.CameraNavigator.GetCamera()->Get3D() == 0; }},
        {2, 0, [&] { return v.CameraNavigator.GetCamera()->Get3D() == 1; }},
    };
    for (const auto& c : kCases)
    {
        // Cleared for each row, otherwise the request of the row before would satisfy the check.
        v.bRefresh = 0;
        if (c.dwMenu == 0)
            v.ApplyRenderingCommand(c.dwCommand);
        else if (c.dwMenu == 1)
            v.ApplyGridCommand(c.dwCommand);
        else
            v.ApplyCameraCommand(c.dwCommand);
        EXPECT_TRUE(c.kHolds()) << c.dwMenu << "/" << c.dwCommand;
        EXPECT_EQ(1, v.bRefresh) << c.dwMenu << "/" << c.dwCommand;
    }
    // "Top", and "Rotate Around Origin" which asks for nothing.
    v.ApplyCameraCommand(4);
    CGraphics_Camera* c = v.CameraNavigator.GetCamera();
    EXPECT_TRUE(c->GetPosition() == CMath_Vector3(0, 5, 0));
    // The direction is almost straight down: (0, -3, 0.01) has a length of about 3.00002, which
    // gives roughly (0, -1, 0.0033).
    EXPECT_TRUE(c->GetFront() == Normalize(CMath_Vector3(0, -3, 0.01f)));
    v.bRefresh = 0;
    // The flag starts at 1, so one command turns it to 0.
    v.ApplyCameraCommand(8);
    EXPECT_EQ(0, v.bRotateAroundOrigin);
    EXPECT_EQ(0, v.bRefresh);
}

// The Rendering menu opened by its button and answered with the keyboard.
TEST_F(ViewportOnHost, TheRenderingMenuOpensFromItsButton)
{
    // A pointer resting over the opening menu could highlight another item than the one the keys
    // are meant to reach.
    guitest::MovePointerToCorner();
    // Started before the message is sent, since SendMessageW does not return while the menu is
    // open.
    guitest::CDriverThread kDriver([] { guitest::AnswerMenu(2); });
    lpView->bRefresh = 0;
    // The wParam is the button's index, here 0 for Rendering.
    SendMessageW(lpView->lpWindow->GetHwnd(), WM_USER + 100, 0, 0);
    EXPECT_TRUE(kDriver.Join(10000));
    EXPECT_EQ(1, lpView->bWireframe) << "the second item";
    EXPECT_EQ(1, lpView->bRefresh);
}

// ---------------------------------------------------------------------------
// Keys and mouse

TEST_F(ViewportOnHost, KeysActOnRelease)
{
    CViewport& v = *lpView;
    HWND h = v.lpDrawWindow->GetHwnd();
    // A second view, left without any key, shows which settings belong to one pane and which are
    // static.
    CViewport kOther;
    // Ctrl is the one key here that acts on the press too: down sets the static flag and up clears
    // it.
    v.MessageLoop_Window_View(h, WM_KEYDOWN, VK_CONTROL, 0);
    EXPECT_EQ(1, CViewport::bControl);
    v.MessageLoop_Window_View(h, WM_KEYUP, VK_CONTROL, 0);
    EXPECT_EQ(0, CViewport::bControl);
    CGraphics_Camera* c = v.CameraNavigator.GetCamera();
    // Backspace switches between perspective and orthographic; leaving 3D also sets the zoom to
    // 0.01.
    v.MessageLoop_Window_View(h, WM_KEYUP, VK_BACK, 0);
    EXPECT_EQ(0, c->Get3D());
    EXPECT_EQ(0.01f, c->GetZoom());
    v.MessageLoop_Window_View(h, WM_KEYUP, VK_BACK, 0);
    EXPECT_EQ(1, c->Get3D());
    v.MessageLoop_Window_View(h, WM_KEYUP, VK_RETURN, 0);
    EXPECT_EQ(1, v.bWireframe);
    EXPECT_EQ(0, kOther.bWireframe) << "only this pane";
    v.bRefresh = 0;
    v.MessageLoop_Window_View(h, WM_KEYUP, 'P', 0);
    EXPECT_EQ(1, v.bUsePostprocessing);
    EXPECT_EQ(1, v.bRefresh);
    v.ApplyCameraCommand(2);
    v.MessageLoop_Window_View(h, WM_KEYUP, VK_ESCAPE, 0);
    // Escape must bring back the start position whatever camera command 2 has left behind.
    EXPECT_TRUE(c->GetPosition() == CMath_Vector3(6, 6, -6));
    CViewport::bRefreshAll = 0;
    // Space swaps the state shared by all panes, 1 from SetUp to 0 and back, so the redraw is
    // asked for through the static flag and not through one pane's bRefresh.
    v.MessageLoop_Window_View(h, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(0u, CGui_Viewport::GetViewportState());
    EXPECT_EQ(1, CViewport::bRefreshAll);
    v.MessageLoop_Window_View(h, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(1u, CGui_Viewport::GetViewportState());
    // The flag is static and no frame is drawn here to use it up, so it is cleared for the tests
    // that follow.
    CViewport::bRefreshAll = 0;
}

// Keys the view does not use reach the editor's top-level window, so the
// editor's F9 works while a pane has the focus; Ctrl stays with the view.
TEST_F(ViewportOnHost, UnusedKeysGoOnToTheEditorWindow)
{
    // The message function is a plain function with a data pointer, so the static Record finds its
    // vector through lpData.
    struct SKeys
    {
        std::vector<WPARAM> kDown;
        static int Record(HWND, unsigned int uMessage, unsigned long long wParam, long long, void* lpData)
        {
            if (uMessage == WM_KEYDOWN)
                static_cast<SKeys*>(lpData)->kDown.push_back(static_cast<WPARAM>(wParam));
            return 0;
        }
    } kKeys;
    lpHost->lpMainWindow->SetMessageFunction(SKeys::Record, &kKeys);
    HWND h = lpView->lpDrawWindow->GetHwnd();
    // Sent to the window instead of calling the handler, so that the message takes the real route
    // from the drawing area up to the main window.
    SendMessageW(h, WM_KEYDOWN, VK_F9, 0);
    SendMessageW(h, WM_KEYDOWN, VK_CONTROL, 0);
    SendMessageW(h, WM_KEYDOWN, 'A', 0);
    // The recorder is taken off before kKeys goes out of scope; a later message would otherwise
    // write to a dead object.
    lpHost->lpMainWindow->SetMessageFunction(nullptr, nullptr);
    // Both the order and the missing VK_CONTROL count: Ctrl was used by the view and not passed
    // on.
    EXPECT_EQ((std::vector<WPARAM>{VK_F9, 'A'}), kKeys.kDown);
    EXPECT_EQ(1, CViewport::bControl);
    // No key-up was sent, so the static flag would still be set in the next test.
    CViewport::bControl = 0;
}

// A real left drag: with Ctrl only the light turns; with "Rotate Around
// Origin" off the camera orbits; every press makes the pane primary.
TEST_F(ViewportOnHost, DragsTurnTheLightTheModelOrTheCamera)
{
    CViewport& v = *lpView;
    // SetUp leaves the primary view at 0; an index of 3 makes the change caused by the press
    // visible.
    lpView->dwIndex = 3;
    HWND h = v.lpDrawWindow->GetHwnd();
    // Presses at (100, 100) of the drawing area, moves by dx and releases, emptying the message
    // queue after each step so that the view has handled it before the next one.
    auto Drag = [&](int dx) {
        POINT p = {100, 100};
        ClientToScreen(h, &p);
        guitest::Press(p);
        guitest::PumpIdle();
        p.x += dx;
        guitest::MoveTo(p);
        guitest::PumpIdle();
        // No frame loop runs here, so the navigators are updated by hand, and while the button is
        // still down: after the release the drag would be over.
        v.CameraNavigator.Update();
        v.ModelNavigator.Update();
        v.LightNavigator.Update();
        guitest::Release(p);
        guitest::PumpIdle();
    };
    // Set directly, because the drag sends mouse input and no Ctrl key.
    CViewport::bControl = 1;
    Drag(60);
    CViewport::bControl = 0;
    EXPECT_EQ(3u, CGui_Viewport::dwPrimaryView);
    // For a turn about the vertical axis kRight.x is the cosine of the angle; it starts at 1, and
    // below 0.999 means more than about 2.5 degrees.
    EXPECT_LT(v.LightNavigator.GetVectorSpace()->kRight.x, 0.999f) << "the light turned";
    EXPECT_NEAR(1.0f, v.ModelNavigator.GetVectorSpace()->kRight.x, 1e-5) << "the model did not";
    // Taken once and used for both drags below: the first must leave the eye where it is, the
    // second must move it.
    const CMath_Vector3 kEye = v.CameraNavigator.GetCamera()->GetPosition();
    Drag(60);
    EXPECT_LT(v.ModelNavigator.GetVectorSpace()->kRight.x, 0.999f) << "the model turned";
    EXPECT_TRUE(kEye == v.CameraNavigator.GetCamera()->GetPosition());
    v.bRotateAroundOrigin = 0;
    Drag(60);
    EXPECT_FALSE(kEye == v.CameraNavigator.GetCamera()->GetPosition()) << "the camera orbits";
}

// ---------------------------------------------------------------------------
// Selection, against a top camera (100 pixels a metre).

TEST_F(ViewportOnHost, BoxSelectionTakesTheVerticesInsideItsHalfOpenBox)
{
    CViewport& v = *lpView;
    // One quad from (-1, -1) to (1, 1) at height 0, which gives four vertices; at 100 pixels a
    // metre it is 200 pixels wide and fits the 400 x 300 drawing area.
    auto lpModel = MakeModel(gs, {{{-1, -1, 1, 1, 0, 0}}}, 1, nullptr);
    TopCamera();
    // One frame is drawn first because Pixel works with the camera matrix of the last frame.
    v.Render(lpModel.get(), 0, nullptr, nullptr);
    v.lpModel = lpModel.get();
    CViewport::dwEditMode = 1;
    HWND h = v.lpDrawWindow->GetHwnd();
    // Drags a box from a to b and returns how many vertices are selected. The messages carry no
    // position (lParam is 0), so the cursor itself is moved before each of them.
    auto Select = [&](POINT a, POINT b) {
        ClientToScreen(h, &a);
        ClientToScreen(h, &b);
        SetCursorPos(a.x, a.y);
        v.MessageLoop_Window_View(h, WM_LBUTTONDOWN, 0, 0);
        EXPECT_EQ(1, v.bSelecting);
        SetCursorPos(b.x, b.y);
        v.MessageLoop_Window_View(h, WM_LBUTTONUP, 0, 0);
        return v.Selection.GetNumItems();
    };
    const POINT c00 = Pixel(CMath_Vector3(-1, 0, -1)), c11 = Pixel(CMath_Vector3(1, 0, 1));
    // Which corner of the quad lands left or on top depends on the camera's orientation, so the
    // pixel box is sorted by minimum and maximum.
    const LONG x0 = std::min(c00.x, c11.x), x1 = std::max(c00.x, c11.x);
    const LONG y0 = std::min(c00.y, c11.y), y1 = std::max(c00.y, c11.y);
    EXPECT_EQ(0u, Select(POINT{x0, y0}, POINT{x0, y0})) << "a click selects nothing";
    // Three pixels of margin on each side keep rounding from deciding whether a corner is inside.
    EXPECT_EQ(4u, Select(POINT{x0 - 3, y0 - 3}, POINT{x1 + 3, y1 + 3}));
    // The centre of the corners (-1, -1), (1, -1), (1, 1) and (-1, 1) is the origin.
    EXPECT_TRUE(v.SelectionCenter.kPosition == CMath_Vector3(0, 0, 0));
    for (unsigned long i = 0; i < 4; ++i)
    {
        const CViewport::SSelection* e = v.Selection.Get(i);
        EXPECT_EQ(0u, e->dwMesh);
        // Each entry also keeps the vertex's position, equal to the mesh's own value as long as
        // nothing has been moved.
        EXPECT_TRUE(e->vOffset == *lpModel->GetMesh(0)->GetVertexList()->Get(e->dwVertex));
    }
    // The right and bottom edges are exclusive.
    const unsigned long n = Select(POINT{x0 - 3, y0 - 3}, POINT{x1, y1});
    // The box now ends at x1 and y1 themselves. Two corners lie on x1 and two on y1, one of them
    // on both, so three drop out and (x0, y0) is left.
    EXPECT_EQ(1u, n) << "only the corner away from both open edges";
    // Behind the camera: a model above the eye.
    auto lpAbove = MakeModel(gs, {{{-1, -1, 1, 1, 20, 0}}}, 1, nullptr);
    v.lpModel = lpAbove.get();
    // The camera is at height 10 looking down and the quad at height 20, so even a box over the
    // whole area must not pick up its vertices.
    EXPECT_EQ(0u, Select(POINT{0, 0}, POINT{AreaWidth(), AreaHeight()}));
    // No model: the emptied selection stays empty.
    Select(POINT{x0 - 3, y0 - 3}, POINT{x1 + 3, y1 + 3});
    // Four vertices have just been selected again, so a count of 0 proves that the old selection
    // is dropped even without a model.
    v.lpModel = nullptr;
    EXPECT_EQ(0u, Select(POINT{0, 0}, POINT{AreaWidth(), AreaHeight()}));
    // The Move tool rebuilds the model and keeps the selection.
    v.lpModel = lpModel.get();
    Select(POINT{x0 - 3, y0 - 3}, POINT{x1 + 3, y1 + 3});
    // In this mode a press and release without any movement must ask for a redraw and leave the
    // four entries alone.
    CViewport::dwEditMode = 2;
    v.bRefresh = 0;
    v.MessageLoop_Window_View(h, WM_LBUTTONDOWN, 0, 0);
    v.MessageLoop_Window_View(h, WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(1, v.bRefresh);
    EXPECT_EQ(4u, v.Selection.GetNumItems());
    // The tool is static, so it is put back for whatever runs next.
    CViewport::dwEditMode = 0;
}

// ---------------------------------------------------------------------------
// The shell's wiring and render rule

class ViewportShell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A configuration file left by an earlier run could change the start, so it is removed
        // before Boot.
        DeleteFileW(materialtest::ConfigPath().c_str());
        // Set before Boot, so that the panes come up in full size with pane 0 as the primary one.
        CGui_Viewport::SetViewportState(1);
        CGui_Viewport::SetViewportConfiguration(0);
        CGui_Viewport::dwPrimaryView = 0;
        lpHost.reset(new CTestPluginHost);
        lpSystem.reset(new CPluginSystem);
        lpHost->Boot(lpSystem.get());
    }
    void TearDown() override
    {
        // ShutDown needs both objects, and the system goes before the host because its viewports
        // point to the host's graphics system.
        lpHost->ShutDown(lpSystem.get());
        lpSystem.reset();
        lpHost.reset();
    }
    // Declared before the system, so that even without TearDown the members would be destroyed in
    // the same order, system first.
    std::unique_ptr<CTestPluginHost> lpHost;
    std::unique_ptr<CPluginSystem> lpSystem;
};

TEST_F(ViewportShell, SixPanesAreWiredAndOnlyThePrimaryPresentsOnAQuietFrame)
{
    CPluginSystem& s = *lpSystem;
    CGui_Window* lpPage = lpHost->lp3DPage;
    for (unsigned long i = 0; i < 6; ++i)
    {
        CViewport& v = s.Viewports[i];
        ASSERT_EQ(lpPage->GetControl(i), v.lpWindow) << i;
        EXPECT_EQ(i, v.dwIndex);
        // Compared by address: the panes share one graphics system, one line renderer and one set
        // of postprocessing data.
        EXPECT_EQ(&lpHost->kGraphics, v.lpGraphicsSystem);
        EXPECT_EQ(&s.LineRenderer, v.GetLineRenderer());
        EXPECT_EQ(&s.PostProcessingData, v.GetPPData());
        EXPECT_EQ(i == 0, IsWindowVisible(v.lpWindow->GetHwnd()) != 0) << "full size at start";
    }
    EXPECT_EQ(800, s.Viewports[0].lpWindow->GetWidth());
    CGui_TreeEx* lpTree = lpHost->lpMainWindow->AddTreeEx(77, 0x1007B04, 0);
    ASSERT_TRUE(lpTree);
    // The dialog borrows a tree that belongs to the main window; the pointer is cleared again at
    // the end of the test, before the shutdown.
    s.DialogMaterialTree.lpTree = lpTree;
    // The counters only grow, so the checks below compare two snapshots and not absolute values.
    auto Presented = [&](unsigned long* k) {
        for (int i = 0; i < 6; ++i)
            k[i] = s.Viewports[i].GetNumPresented();
    };
    // Quad View: four panes shown.
    s.Viewports[0].ChooseLayout(0);
    s.Render(); // the start's model load asked every pane for a redraw
    // Hidden panes keep their requests through a Render, so all six are cleared by hand to get a
    // quiet frame.
    for (CViewport& v : s.Viewports)
        v.bRefresh = 0;
    unsigned long a[6], b[6];
    Presented(a);
    s.Render();
    Presented(b);
    // With nothing asked for, the primary pane still presents once per frame and the others not at
    // all.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i == 0 ? 1u : 0u, b[i] - a[i]) << "quiet frame, pane " << i;
    ASSERT_TRUE(s.DialogCommon.LoadModel(L"models\\editor\\box.model", 0));
    EXPECT_EQ(1, CViewport::bRefreshAll) << "a load asks every pane";
    s.Render();
    Presented(a);
    // b still holds the counts from before the load and a those after it, hence a - b.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i < 4 ? 1u : 0u, a[i] - b[i]) << "after a load, pane " << i << " (4, 5 are hidden)";
    // One Render serves the shared request and clears it, so the next frame is quiet again.
    EXPECT_EQ(0, CViewport::bRefreshAll);
    // A paint of a hidden pane keeps its request.
    s.Viewports[5].bRefresh = 1;
    s.Render();
    // Pane 5 is not part of Quad View; its request has to wait until the pane is shown.
    EXPECT_EQ(1, s.Viewports[5].bRefresh);
    s.DialogMaterialTree.lpTree = nullptr;
}

// Every window move of the panes and their drawing areas, as the window
// manager is asked for it.
std::vector<WINDOWPOS> gkMoves;
// A hook procedure gets no data pointer, so the moves are collected in a global. WH_CALLWNDPROC
// runs before the window's own procedure, so the entries show the move as it was requested.
LRESULT CALLBACK RecordMoves(int iCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* c = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The WINDOWPOS belongs to the sender and is valid only during the message, so it is stored as
    // a copy.
    if (iCode == HC_ACTION && c->message == WM_WINDOWPOSCHANGING)
        gkMoves.push_back(*reinterpret_cast<const WINDOWPOS*>(c->lParam));
    return CallNextHookEx(nullptr, iCode, wParam, lParam);
}

// Panes the device has presented into are laid out again when the page
// changes size (under Wine, copying a presented drawing area's old pixels
// never finishes): no move copies old pixels, none has a negative size,
// and the panes end where the layout puts them.
TEST_F(ViewportShell, PresentedPanesAreLaidOutAgainWithoutCopyingPixels)
{
    CPluginSystem& s = *lpSystem;
    CGui_TreeEx* lpTree = lpHost->lpMainWindow->AddTreeEx(77, 0x1007B04, 0);
    ASSERT_TRUE(lpTree);
    s.DialogMaterialTree.lpTree = lpTree;
    s.Viewports[0].ChooseLayout(0);
    CViewport::bRefreshAll = 1;
    s.Render();
    // Pane 3 is the last one of Quad View; without a presented frame the layout below would not
    // test the case in question.
    ASSERT_GT(s.Viewports[3].GetNumPresented(), 0u);
    CGui_Window* lpPage = lpHost->lp3DPage;
    gkMoves.clear();
    // Limited to this thread, which is why no module handle is needed.
    HHOOK hHook = SetWindowsHookExW(WH_CALLWNDPROC, RecordMoves, nullptr, GetCurrentThreadId());
    ASSERT_TRUE(hHook);
    // Three steps: four panes at an odd size, the primary pane alone, and a page of size 0, where
    // the drawing area's height of 0 - 21 would be negative without a limit.
    lpPage->SetPosition(0, 0, 701, 501);
    CGui_Viewport::SetViewportState(1);
    lpPage->SetPosition(0, 0, 640, 480);
    lpPage->SetPosition(0, 0, 0, 0);
    UnhookWindowsHookEx(hHook);
    int iPaneMoves = 0;
    for (const WINDOWPOS& p : gkMoves)
    {
        // The page's own moves do not count, nor do calls that keep the size, such as a plain show
        // or hide; their cx and cy say nothing.
        if (p.hwnd == lpPage->GetHwnd() || (p.flags & SWP_NOSIZE))
            continue;
        ++iPaneMoves;
        EXPECT_TRUE(p.flags & SWP_NOCOPYBITS) << p.hwnd;
        EXPECT_TRUE(p.cx >= 0 && p.cy >= 0) << p.cx << " x " << p.cy;
    }
    // Guards against an empty list, with which the loop above would pass without checking
    // anything.
    EXPECT_GT(iPaneMoves, 10);
    // Growing back from size 0 must give the full layout again; the state is still 1, so pane 0
    // fills the page and its drawing area is 480 - 21 = 459 high.
    lpPage->SetPosition(0, 0, 640, 480);
    EXPECT_EQ(640, s.Viewports[0].lpWindow->GetWidth());
    EXPECT_EQ(480, s.Viewports[0].lpWindow->GetHeight());
    EXPECT_EQ(480 - 21, s.Viewports[0].lpDrawWindow->GetHeight());
    EXPECT_FALSE(IsWindowVisible(s.Viewports[1].lpWindow->GetHwnd()));
    s.DialogMaterialTree.lpTree = nullptr;
}
} // namespace
