// The "Terrain Editing" tab of the booted plug-in on a copy of the small
// sample level: the Modify page's controls, layout and real clicks, the
// shared actions, the Camera page typed by real keys, and brush strokes in
// the 3D view with the real pointer, undone and redone by bound keys.
#include "plugin_world_panels_support.h"

#include "core_test_graphics.h"

#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_tree.h"
#include "core_graphics_system.h"
#include "core_gui_scrollbar.h"
#include "plugin_world_terraineditor.h"
#include "plugin_world_test_tools.h"
#include "kyr_editor_plugin_view.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include <cmath>
#include <cwchar>
#include <thread>
#include <vector>

using namespace panelstest;

namespace
{
typedef CPluginSystem P;
const float Pi = 3.14159265358979f;

CGui_Window* LeftPage(P* s, unsigned long dwPage)
{
    // Returns null when the terrain tab or its left half is missing. Asking for a page also brings
    // it to the front, which the real clicks need, and the idle pumping lets it show first. Page 0
    // is Modify, 1 holds the layer buttons and 2 is the camera; tests that open 1 or 2 go back to
    // 0 at their end.
    CGui_Window* lpTerrain = s->GetTabControl()->GetControl(P::Tab_Terrain);
    CGui_Tab* lpLeft = lpTerrain ? dynamic_cast<CGui_Tab*>(lpTerrain->GetControl(0)) : nullptr;
    if (!lpLeft)
        return nullptr;
    lpLeft->ActivateTab(dwPage);
    guitest::PumpIdle(30);
    return lpLeft->GetControl(dwPage);
}

POINT Centre(CGui_Window* lpControl)
{
    return guitest::ClientToScreenPoint(lpControl->GetHwnd(), lpControl->GetWidth() / 2, lpControl->GetHeight() / 2);
}

// Typed as keys: digits, letters, '-' and '.'.
void TypeKeys(const wchar_t* lpText)
{
    // Minus and period go out as their own virtual keys. Any other character is handed to
    // guitest::Type as a string of one character.
    for (const wchar_t* p = lpText; *p; ++p)
        if (*p == L'-')
            guitest::Tap(VK_OEM_MINUS);
        else if (*p == L'.')
            guitest::Tap(VK_OEM_PERIOD);
        else
        {
            const wchar_t sz[2] = {*p, 0};
            guitest::Type(sz);
        }
}

// 0xRRGGBB of a control's pixel once its redraw has been painted.
unsigned long ControlPixel(CGui_Window* lpPage, unsigned long dwID)
{
    guitest::PumpIdle(20);
    return guitest::WindowPixel(lpPage->GetControl(dwID)->GetHwnd(), 2, 2);
}

void ClickControl(CGui_Window* lpPage, unsigned long dwID)
{
    CGui_Window* c = lpPage->GetControl(dwID);
    // A failed ASSERT in a helper leaves the helper but not the test that called it, so the test
    // goes on after a missing control with the failure recorded.
    ASSERT_NE(c, nullptr) << dwID;
    guitest::Click(Centre(c));
    guitest::PumpIdle(30);
}

// The camera over the middle of the map, looking down, the view drawn once
// so that its viewport and matrices are set.
void CameraOverPlateau(CPanelsWorld& w)
{
    CGraphics_Camera* c = w.World().GetCamera();
    // The target is 0.5 off in z, because a view straight down would be parallel to the vertical
    // axis and leave the camera's right axis undefined. The viewport of 800 by 600 makes (400,
    // 300) the view's centre, where ClickView presses.
    c->LookAt(CMath_Vector3(72.0f, 40.0f, 48.0f), CMath_Vector3(72.0f, 0.0f, 48.5f));
    c->SetViewport(800.0f, 600.0f);
    c->SetupCamera();
}

// The tests share one booted world, so heights, masks, brush settings and the undo history carry
// over from one test to the next. Each test therefore sets the brush type and clears the history
// it depends on, and puts back what it changed in buttons, sliders or bindings. W() stands for the
// plug-in through its arrow and for the world through World().
struct STerrainTab : ::testing::Test
{
    static CPanelsWorld* lpWorld;
    // The host's window and the tool page tall enough for the Modify page's
    // last row.
    static void SetUpTestSuite()
    {
        lpWorld = new CPanelsWorld(L"terrain_tab");
        SetWindowPos(Host()->lpMainWindow->GetHwnd(), HWND_TOP, 0, 0, 1400, 1000, SWP_SHOWWINDOW | SWP_NOMOVE);
        CGui_Window* lpTool = Host()->lpToolPage;
        SetWindowPos(lpTool->GetHwnd(), HWND_TOP, 0, 0, 1400, 900, SWP_SHOWWINDOW);
        lpTool->RefreshSize();
        lpTool->Resize();
        guitest::PumpIdle(30);
    }
    static void TearDownTestSuite()
    {
        // The main window goes back to 800 by 600 for whatever runs later in the same process;
        // SWP_NOMOVE makes the zero position count for nothing.
        SetWindowPos(Host()->lpMainWindow->GetHwnd(), HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW | SWP_NOMOVE);
        delete lpWorld;
        lpWorld = nullptr;
    }
    CPanelsWorld& W() { return *lpWorld; }
    CKyr_TerrainEditor* E() { return W().World().GetTerrainEditor(); }
    HWND View() { return Host()->lp3DPage->GetHwnd(); }
    void PointerAt(int x, int y)
    {
        // The real cursor is moved because Send passes 0 as lParam, so the messages carry no
        // position. PointerAt therefore has to come before the Send it is meant for.
        const POINT p = guitest::ClientToScreenPoint(View(), x, y);
        SetCursorPos(p.x, p.y);
    }
    Result Send(unsigned int m, unsigned long long wParam = 0) { return W()->MessageLoop_Plugin(View(), m, wParam, 0); }
    std::vector<float> Heights() { return worldtools::Snapshot(W().World().GetTerrainHeights()->GetHeight()); }
    unsigned long Changed(const std::vector<float>& a, const std::vector<float>& b)
    {
        // Counts the height samples that differ between two snapshots; 0 means the terrain is the
        // same.
        return static_cast<unsigned long>(
            worldtools::Diff(a, b, W().World().GetTerrainHeights()->GetHeight().GetWidth()).size());
    }
    // A click of the left button at the view's centre (press, release).
    void ClickView()
    {
        PointerAt(400, 300);
        Send(WM_LBUTTONDOWN);
        Send(WM_LBUTTONUP);
    }
    int UndoPoints()
    {
        // Counts by undoing until nothing is left and then redoing the same number of steps, so
        // the heights end as they were. After two applications it undoes twice, fails on the third
        // try, redoes twice and returns 2.
        int n = 0;
        while (E()->Undo_Restore() == Res_Ok)
            ++n;
        for (int i = 0; i < n; ++i)
            E()->Undo_Redo();
        return n;
    }
};
CPanelsWorld* STerrainTab::lpWorld = nullptr;
} // namespace

TEST_F(STerrainTab, ModifyPageTableLayoutAndRealClicks)
{
    ASSERT_EQ(W().World().IsInitialized(), 1);
    CGui_Window* lpPage = LeftPage(W().Get(), 0);
    ASSERT_NE(lpPage, nullptr);
    ASSERT_EQ(W()->GetTerrainModifyPage(), lpPage);
    struct
    {
        unsigned long dwID;
        const wchar_t* lpCaption;
    } kCaptions[] = {{0, L"History"}, {1, L"Undo"}, {16, L"Circle"}, {25, L"Brush Drag"}, {35, L"Paint"},
                     {40, L"Paint And Erase Above"}};
    for (const auto& c : kCaptions)
    {
        ASSERT_NE(lpPage->GetButton(c.dwID), nullptr) << c.dwID;
        EXPECT_STREQ(lpPage->GetButton(c.dwID)->GetText().Get(), c.lpCaption) << c.dwID;
    }
    struct
    {
        unsigned long dwID;
        int iMin, iMax, iValue;
    } kSliders[] = {{13, -1500, 4000, 0}, {18, 100, 1000, 500}, {20, -1500, 4000, 100}, {22, 0, 100, 0}, {24, 0, 100, 100}};
    for (const auto& s : kSliders)
    {
        CGui_Slider* lpSlider = dynamic_cast<CGui_Slider*>(lpPage->GetControl(s.dwID));
        ASSERT_NE(lpSlider, nullptr) << s.dwID;
        EXPECT_EQ(lpSlider->GetMin(), s.iMin);
        EXPECT_EQ(lpSlider->GetMax(), s.iMax);
        EXPECT_EQ(lpSlider->GetDataUpper(), s.iValue);
    }
    EXPECT_EQ(lpPage->GetButton(11)->GetPressed(), 1);
    EXPECT_EQ(lpPage->GetButton(26)->GetPressed(), 0);

    // Layout at the page's width: half = (w - 6) / 2, rows every 26 pixels.
    const int w = lpPage->GetWidth(), iHalf = (w - 6) / 2;
    RECT r;
    // GetWindowRect answers in screen coordinates, so the corner is turned into the page's own
    // before it is compared.
    GetWindowRect(lpPage->GetControl(36)->GetHwnd(), &r);
    POINT p = {r.left, r.top};
    ScreenToClient(lpPage->GetHwnd(), &p);
    EXPECT_EQ(p.x, iHalf + 4);
    EXPECT_EQ(p.y, 2 + 26 * 20);
    EXPECT_EQ(r.right - r.left, iHalf);
    EXPECT_EQ(lpPage->GetControl(27)->GetWidth(), w - 4);

    // Sliders at their ends: size and mouse range; sharpness, opacity.
    struct
    {
        unsigned long dwID;
        int iValue;
        float (CKyr_TerrainEditor::*fGet)() const;
        float fWant;
    } kEnds[] = {{18, 100, &CKyr_TerrainEditor::GetTerrainBrushSize, 1.0f},
                 {18, 1000, &CKyr_TerrainEditor::GetTerrainBrushSize, 10.0f},
                 {20, -1500, &CKyr_TerrainEditor::GetTerrainBrushHeight, -15.0f},
                 {20, 4000, &CKyr_TerrainEditor::GetTerrainBrushHeight, 40.0f},
                 {22, 100, &CKyr_TerrainEditor::GetTerrainBrushSharpness, 1.0f},
                 {24, 0, &CKyr_TerrainEditor::GetTerrainBrushOpacity, 0.0f},
                 {13, -1500, &CKyr_TerrainEditor::GetTerrainWaterHeight, -15.0f}};
    for (const auto& t : kEnds)
    {
        // The value is set directly and the page is then told by the message with the control's ID
        // in wParam. SendMessageW returns after the page has handled it, so the getter can be read
        // at once.
        dynamic_cast<CGui_Slider*>(lpPage->GetControl(t.dwID))->SetDataUpper(t.iValue);
        SendMessageW(lpPage->GetHwnd(), WM_USER + 106, t.dwID, 0);
        EXPECT_NEAR((E()->*t.fGet)(), t.fWant, 1e-5f) << t.dwID << " " << t.iValue;
    }
    dynamic_cast<CGui_Slider*>(lpPage->GetControl(18))->SetDataUpper(100);
    SendMessageW(lpPage->GetHwnd(), WM_USER + 106, 18, 0);
    EXPECT_TRUE(Near(E()->GetMouseRange(), CMath_Vector3(1.0f, 1.0f, 0.0f)));
    // Back to the defaults.
    for (const auto& s : kSliders)
    {
        dynamic_cast<CGui_Slider*>(lpPage->GetControl(s.dwID))->SetDataUpper(s.iValue);
        SendMessageW(lpPage->GetHwnd(), WM_USER + 106, s.dwID, 0);
    }

    // A real click on "Paint": type 6, button 35 alone highlighted.
    ClickControl(lpPage, 35);
    EXPECT_EQ(E()->GetTerrainBrushType(), 6u);
    const unsigned long dwLit = ControlPixel(lpPage, 35);
    // Button 28 belongs to brush type 0. It is read as well to show that the highlight marks the
    // chosen type and not every brush button; the click on 28 then moves it back.
    const unsigned long dwDark = ControlPixel(lpPage, 28);
    EXPECT_EQ(dwLit, 0xD7D7D7u);
    EXPECT_NE(dwDark, 0xD7D7D7u);
    ClickControl(lpPage, 28);
    EXPECT_EQ(E()->GetTerrainBrushType(), 0u);
    EXPECT_EQ(ControlPixel(lpPage, 28), 0xD7D7D7u);
    EXPECT_NE(ControlPixel(lpPage, 35), 0xD7D7D7u);

    // "BRUSH SHAPES" by a real click, "Circle" chosen with Enter.
    lpPage->GetButton(16)->SetText(L"-");
    WithAnswer([] { guitest::AnswerMenu(1); }, [&] { ClickControl(lpPage, 16); });
    EXPECT_STREQ(lpPage->GetButton(16)->GetText().Get(), L"Circle");
    EXPECT_EQ(E()->GetTerrainBrushShape(), 0u);
}

TEST_F(STerrainTab, ActionsZeroToEighteen)
{
    CameraOverPlateau(W());
    // With the history cleared, the stroke below is the one step in it, so action 0 has to lead
    // back to kStart and action 1 to kRaised.
    E()->Undo_Reset();
    E()->SetTerrainBrushType(0);
    const std::vector<float> kStart = Heights();
    ClickView();
    const std::vector<float> kRaised = Heights();
    ASSERT_GT(Changed(kStart, kRaised), 0u) << "the stroke hits the terrain";
    EXPECT_EQ(W()->ExecuteAction_Terrain(0), Res_Ok);
    EXPECT_EQ(Changed(kStart, Heights()), 0u);
    EXPECT_EQ(W()->ExecuteAction_Terrain(1), Res_Ok);
    EXPECT_EQ(Changed(kRaised, Heights()), 0u);
    EXPECT_EQ(W()->ExecuteAction_Terrain(2), Res_Ok);
    EXPECT_EQ(W()->bFullRendering, 0);
    EXPECT_EQ(W()->ExecuteAction_Terrain(3), Res_Ok);
    EXPECT_EQ(W()->bFullRendering, 1);
    // Action 4 takes the new mode from the state of the button, so the button is set before each
    // call.
    W()->lpSingleSector->SetPressed(1);
    EXPECT_EQ(W()->ExecuteAction_Terrain(4), Res_Ok);
    EXPECT_EQ(W().World().GetTerrain()->GetSingleSectorMode(), 1);
    W()->lpSingleSector->SetPressed(0);
    W()->ExecuteAction_Terrain(4);
    EXPECT_EQ(W().World().GetTerrain()->GetSingleSectorMode(), 0);
    const std::vector<float> kBefore5 = Heights();
    EXPECT_EQ(W()->ExecuteAction_Terrain(5), Res_Ok);
    EXPECT_EQ(Changed(kBefore5, Heights()), 0u);
    EXPECT_EQ(W()->lpRenderWaterPlane->GetPressed(), 1);
    CGui_Window* lpPage = W()->GetTerrainModifyPage();
    for (unsigned long a = 6; a <= 17; ++a)
    {
        EXPECT_EQ(W()->ExecuteAction_Terrain(a), Res_Ok);
        EXPECT_EQ(E()->GetTerrainBrushType(), a - 6);
        // The brush buttons run from 28 to 33 for types 0 to 5 and from 35 to 40 for types 6 to
        // 11; ID 34 is not one of them. Action 11 gives type 5 and button 33, action 12 gives type
        // 6 and button 35.
        const unsigned long dwButton = a < 12 ? a + 22 : a + 23;
        EXPECT_EQ(ControlPixel(lpPage, dwButton), 0xD7D7D7u) << a;
    }
    // 17 is the last action of this tool, so 18 and the largest value are both refused.
    EXPECT_EQ(W()->ExecuteAction_Terrain(18), Res_Error);
    EXPECT_EQ(W()->ExecuteAction_Terrain(0xFFFFFFFF), Res_Error);
    E()->SetTerrainBrushType(0);
}

TEST_F(STerrainTab, CameraEditsTypedByRealKeys)
{
    CGui_Window* lpPage = LeftPage(W().Get(), 2);
    ASSERT_NE(lpPage, nullptr);
    CGraphics_Camera* c = W().World().GetCamera();
    // The direction is slanted on all three axes, so an edit that turned the camera while moving
    // it would show in the comparison of the front.
    const CMath_Vector3 kFront = Normalize(CMath_Vector3(0.3f, -0.5f, 0.8f));
    CKyr_WorldInitData* m = W().World().GetWorldInitData();
    const float fMapW = m->GetMapWidth() * m->GetSquareSize(), fMapH = m->GetMapHeight() * m->GetSquareSize();
    // The frame writes the camera into the edits while they lack the focus;
    // each case types into a focused edit and confirms with Enter.
    auto TypeInto = [&](unsigned long dwID, const wchar_t* lpText) {
        // The camera goes back to the same place before each case, so a text that is refused must
        // leave exactly (50, 20, 40), whatever the case before it did.
        c->LookAt(CMath_Vector3(50.0f, 20.0f, 40.0f), CMath_Vector3(50.0f, 20.0f, 40.0f) + kFront);
        CGui_Edit* e = dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwID));
        ASSERT_NE(e, nullptr);
        e->SetText(L"");
        guitest::Click(Centre(e));
        guitest::PumpIdle(20);
        // Cleared a second time because the frame may have written the camera's position into the
        // edit between the first clearing and the click that gave it the focus. The typed keys
        // would otherwise be added to that number.
        e->SetText(L"");
        TypeKeys(lpText);
        guitest::Tap(VK_RETURN);
        guitest::PumpIdle(30);
    };
    struct
    {
        unsigned long dwID;
        const wchar_t* lpText;
        CMath_Vector3 kWant;
    } kCases[] = {
        {9, L"100", {50.0f, 80.0f, 40.0f}},     {9, L"abc", {50.0f, 20.0f, 40.0f}}, {7, L"-5", {0.0f, 20.0f, 40.0f}},
        {7, L"99999", {fMapW, 20.0f, 40.0f}},   {9, L"nan", {50.0f, 20.0f, 40.0f}}, {9, L"inf", {50.0f, 20.0f, 40.0f}},
        {11, L"1e39", {50.0f, 20.0f, 40.0f}},   {11, L"", {50.0f, 20.0f, 40.0f}},
        {11, L"1111111111111111111111111111111111111111", {50.0f, 20.0f, fMapH}}, {11, L"12.5", {50.0f, 20.0f, 12.5f}},
    };
    for (const auto& t : kCases)
    {
        // Copying wide characters into a narrow string one by one works here because the texts in
        // the table are plain ASCII.
        SCOPED_TRACE(std::string(t.lpText, t.lpText + wcslen(t.lpText)));
        TypeInto(t.dwID, t.lpText);
        EXPECT_TRUE(Near(c->GetPosition(), t.kWant, 1e-3f))
            << c->GetPosition().x << " " << c->GetPosition().y << " " << c->GetPosition().z;
        EXPECT_TRUE(Near(c->GetFront(), kFront, 1e-3f));
    }
    // The field of view at the slider's ends.
    CGui_Slider* s = dynamic_cast<CGui_Slider*>(lpPage->GetControl(2));
    ASSERT_NE(s, nullptr);
    for (int v : {0, 100})
    {
        s->SetDataUpper(v);
        SendMessageW(lpPage->GetHwnd(), WM_USER + 106, 2, 0);
        // Slider value 0 gives pi / 3, which is 60 degrees, and 100 gives twice that, 120 degrees.
        EXPECT_NEAR(c->GetFOV(), Pi / 3.0f * (1.0f + v * 0.01f), 1e-5f);
    }
    EXPECT_EQ(W()->lpLockToTerrain, lpPage->GetButton(3));
    LeftPage(W().Get(), 0);
}

TEST_F(STerrainTab, StrokesInTheViewWithThePointer)
{
    CameraOverPlateau(W());
    E()->Undo_Reset();
    E()->SetTerrainBrushType(0);
    // The button's state decides what a press and a move do, and an earlier test may have left it
    // pressed, so it is released first.
    W()->lpBrushDrag->SetPressed(0);
    // Without "Brush Drag": one application per click, none while dragging.
    std::vector<float> a = Heights();
    PointerAt(400, 300);
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(UndoPoints(), 1);
    std::vector<float> b = Heights();
    EXPECT_GT(Changed(a, b), 0u);
    PointerAt(430, 320);
    // Without dragging, the move returns Res_Error and must leave the heights alone, even though
    // the left button is still down.
    EXPECT_EQ(Send(WM_MOUSEMOVE), Res_Error);
    EXPECT_EQ(Changed(b, Heights()), 0u);
    Send(WM_LBUTTONUP);
    EXPECT_EQ(UndoPoints(), 1);

    // With it: twice for the click, again at every move.
    E()->Undo_Reset();
    // With the button pressed, the press applies the brush twice and the move once more, so the
    // count goes from 2 to 3.
    W()->lpBrushDrag->SetPressed(1);
    PointerAt(400, 300);
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(UndoPoints(), 2);
    PointerAt(430, 320);
    Send(WM_MOUSEMOVE);
    EXPECT_EQ(UndoPoints(), 3);
    Send(WM_LBUTTONUP);
    // The mouse-over point is where the last move hit.
    const CMath_Vector3 kOver = E()->GetMouseOver();
    EXPECT_NEAR(kOver.y, W().World().GetTerrain()->GetInflectionPoint().y, 1e-3f);

    // The right button raises the camera by 0.05 per pixel and paints nothing.
    const std::vector<float> c0 = Heights();
    CGraphics_Camera* c = W().World().GetCamera();
    const CMath_Vector3 kStart = c->GetPosition();
    PointerAt(400, 300);
    Send(WM_RBUTTONDOWN);
    PointerAt(400, 340);
    Send(WM_MOUSEMOVE);
    Send(WM_RBUTTONUP);
    // The pointer moved 40 pixels down, and 40 * 0.05 lifts the camera by 2 units. The x and z
    // positions stay.
    EXPECT_TRUE(Near(c->GetPosition(), kStart + CMath_Vector3(0.0f, 40 * 0.05f, 0.0f), 1e-3f)) << c->GetPosition().y;
    EXPECT_EQ(Changed(c0, Heights()), 0u);
    // The middle button pans by the right axis and the flattened front.
    const CMath_Vector3 kPan = c->GetPosition(), kRight = c->GetRight(), kFlat = PluginFlatFront(*c);
    PointerAt(400, 300);
    Send(WM_MBUTTONDOWN);
    PointerAt(420, 310);
    Send(WM_MOUSEMOVE);
    Send(WM_MBUTTONUP);
    // 20 pixels to the right move the camera 2 units against its right axis, and 10 pixels down
    // move it 1 unit along the flattened front, so its height does not change.
    EXPECT_TRUE(Near(c->GetPosition(), kPan - kRight * (20 * 0.1f) + kFlat * (10 * 0.1f), 1e-3f));
    EXPECT_EQ(Changed(c0, Heights()), 0u);
    W()->lpBrushDrag->SetPressed(0);

    // A ray into the sky changes nothing.
    CameraOverPlateau(W());
    // The target lies 30 above the camera, so the ray through the view's centre climbs away from
    // the terrain. SetupCamera has to follow LookAt, since the matrices would still be those of
    // the downward view.
    c->LookAt(CMath_Vector3(72.0f, 30.0f, 48.0f), CMath_Vector3(72.0f, 60.0f, 48.5f));
    c->SetupCamera();
    const std::vector<float> d0 = Heights();
    ClickView();
    EXPECT_EQ(Changed(d0, Heights()), 0u);
}

TEST_F(STerrainTab, BoundKeysUndoAndOtherToolsKeysReachTheShell)
{
    CameraOverPlateau(W());
    E()->Undo_Reset();
    E()->SetTerrainBrushType(0);
    CSys_KeyAliasTable* k = W()->GetKeyTable();
    // Action 0 is undo and 1 is redo. 18 lies past this tool's last action, so 'Q' stands for a
    // key that belongs to another tool.
    k->BindKey(0, 0, 'U', 0);
    k->BindKey(0, 0, 'R', 1);
    k->BindKey(0, 0, 'Q', 18);
    // The array is static because the lambda is stored as a plain function pointer, in place of
    // GetKeyboardState, and so can capture nothing. Through it the test decides which modifier
    // keys count as held, whatever the real keyboard says.
    static BYTE aState[256];
    W()->fKeyboardState = [](PBYTE p) -> BOOL {
        memcpy(p, aState, 256);
        return TRUE;
    };
    const std::vector<float> a = Heights();
    ClickView();
    const std::vector<float> b = Heights();
    ASSERT_GT(Changed(a, b), 0u);
    EXPECT_EQ(Send(WM_KEYDOWN, 'U'), Res_Ok);
    EXPECT_EQ(Changed(a, Heights()), 0u);
    EXPECT_EQ(Send(WM_KEYDOWN, 'R'), Res_Ok);
    EXPECT_EQ(Changed(b, Heights()), 0u);
    // Another tool's action: 0 from the tool; Shift changes the table.
    EXPECT_EQ(W()->MessageLoop_Terrain_Plugin(View(), WM_KEYDOWN, 'Q', 0), Res_Error);
    // The high bit marks a key as held in the form GetKeyboardState uses. 'U' was bound without
    // Shift, so with Shift held it finds no action.
    aState[VK_SHIFT] = 0x80;
    EXPECT_EQ(W()->MessageLoop_Terrain_Plugin(View(), WM_KEYDOWN, 'U', 0), Res_Error);
    aState[VK_SHIFT] = 0;
    // Key codes past the table.
    EXPECT_EQ(W()->MessageLoop_Terrain_Plugin(View(), WM_KEYDOWN, 300, 0), Res_Error);
    // This wParam does not fit into 32 bits: cut down to a signed int it would become -1 and pass
    // a test against an upper limit alone.
    EXPECT_EQ(W()->MessageLoop_Terrain_Plugin(View(), WM_KEYDOWN, 0x1FFFFFFFFull, 0), Res_Error);
    // The bindings are taken back by writing 0xFFFFFFFF as the action, and the real keyboard
    // function returns, because the later tests use the same plug-in.
    k->BindKey(0, 0, 'U', 0xFFFFFFFF);
    k->BindKey(0, 0, 'R', 0xFFFFFFFF);
    k->BindKey(0, 0, 'Q', 0xFFFFFFFF);
    W()->fKeyboardState = ::GetKeyboardState;
}

TEST_F(STerrainTab, LayerBrushReleaseRebuildsTheLookupTextures)
{
    CameraOverPlateau(W());
    CGui_Window* lpLayers = LeftPage(W().Get(), 1);
    ASSERT_NE(lpLayers, nullptr);
    // "Optimize Layers" with no selection changes nothing.
    TMatrix<int>* s = W()->GetSectorSelection();
    for (unsigned long z = 0; z < s->GetHeight(); ++z)
        for (unsigned long x = 0; x < s->GetWidth(); ++x)
            *s->GetData(x, z) = 0;
    const std::vector<unsigned char> m0 = worldtools::MaskSnapshot(*W().World().GetTerrain());
    ClickControl(lpLayers, 1);
    EXPECT_EQ(m0, worldtools::MaskSnapshot(*W().World().GetTerrain()));
    LeftPage(W().Get(), 0);
    // The release after a height stroke leaves the terrain's sector slots
    // as they are; after a layer stroke every slot is let go once, so each
    // rebuilds its lookup textures when it is drawn next.
    CKyr_Terrain& t = *W().World().GetTerrain();
    ASSERT_GT(t.GetNumSlots(), 0u);
    // Each slot gets coordinates that differ from (-1, -1), the pair that marks a slot as let go.
    // A slot found with that pair after a stroke must therefore have been released by the stroke.
    auto MarkSlots = [&] {
        for (unsigned long i = 0; i < t.GetNumSlots(); ++i)
            t.GetSlot(i)->SetX(7), t.GetSlot(i)->SetY(static_cast<int>(i));
    };
    auto SlotsLetGo = [&] {
        unsigned long n = 0;
        for (unsigned long i = 0; i < t.GetNumSlots(); ++i)
            n += t.GetSlot(i)->GetX() == -1 && t.GetSlot(i)->GetY() == -1;
        return n;
    };
    E()->SetTerrainBrushType(0);
    MarkSlots();
    ClickView();
    EXPECT_EQ(SlotsLetGo(), 0u) << "a height stroke";
    // The height stroke is undone, so that h0 below is taken from the terrain as it was and the
    // next tests do not start from a raised one.
    E()->Undo_Restore();
    // A paint stroke changes the masks and no heights.
    E()->SetTerrainBrushType(6);
    E()->SetMaterial(1, nullptr);
    const std::vector<float> h0 = Heights();
    MarkSlots();
    ClickView();
    // The release of a layer stroke lets go of the whole set of slots and not just of those under
    // the brush.
    EXPECT_EQ(SlotsLetGo(), t.GetNumSlots()) << "a layer stroke";
    EXPECT_EQ(Changed(h0, Heights()), 0u);
    EXPECT_NE(m0, worldtools::MaskSnapshot(*W().World().GetTerrain()));
    E()->SetTerrainBrushType(0);
    E()->SetMaterial(0, nullptr);
}

namespace
{
CGui_Window* RightPage(P* s)
{
    // Unlike LeftPage this does not switch tabs; it hands out the first page of the right half,
    // which holds the 96 previews under IDs 0 to 95 and the node workspace under 97.
    CGui_Window* lpTerrain = s->GetTabControl()->GetControl(P::Tab_Terrain);
    CGui_Tab* lpRight = lpTerrain ? dynamic_cast<CGui_Tab*>(lpTerrain->GetControl(1)) : nullptr;
    return lpRight ? lpRight->GetControl(0) : nullptr;
}

POINT InPage(CGui_Window* lpPage, CGui_Window* lpControl)
{
    RECT r;
    GetWindowRect(lpControl->GetHwnd(), &r);
    POINT p = {r.left, r.top};
    ScreenToClient(lpPage->GetHwnd(), &p);
    return p;
}

// Waits until the previews have drawn n more times than before.
bool PaintsReach(P* s, unsigned long n)
{
    // n is the total the paint counter has to reach and not a number of new paints, so callers
    // read the counter first and add to it. After the time limit of 10000 the result is false.
    return guitest::PumpUntil([&] { return s->GetTerrainPreviewPaints() >= n; }, 10000);
}
} // namespace

TEST_F(STerrainTab, LayerPreviewsLayoutClicksAndPixels)
{
    CGui_Window* lpPage = RightPage(W().Get());
    ASSERT_NE(lpPage, nullptr);
    ASSERT_EQ(lpPage, W()->GetTerrainPreviewPage());
    ASSERT_NE(W()->GetTerrainWorkspace(), nullptr);
    // Width 835: c = 50, preview 7 at (57, 54), the workspace under six rows.
    const int iOldW = lpPage->GetWidth(), iOldH = lpPage->GetHeight();
    const POINT kOrigin = InPage(lpPage->GetParent(), lpPage);
    lpPage->SetPosition(kOrigin.x, kOrigin.y, 835, iOldH);
    lpPage->Resize();
    // The previews are numbered down columns of six. Number 7 is column 1, row 1, so with a pitch
    // of 52 it lies at x = 5 + 52 = 57 and y = 2 + 52 = 54. Sixteen columns hold all 96.
    const POINT p7 = InPage(lpPage, lpPage->GetControl(7));
    EXPECT_EQ(p7.x, 57);
    EXPECT_EQ(p7.y, 54);
    EXPECT_EQ(lpPage->GetControl(7)->GetWidth(), 50);
    const POINT pw = InPage(lpPage, lpPage->GetControl(97));
    EXPECT_EQ(pw.y, 6 * 52 + 2);
    EXPECT_EQ(lpPage->GetControl(97)->GetWidth(), 830);
    lpPage->SetPosition(kOrigin.x, kOrigin.y, iOldW, iOldH);
    lpPage->Resize();
    guitest::PumpIdle(30);

    // A real click on preview 3 makes layer 3 current and draws all 96; a
    // preview clears to 0x8080FF for the current layer, 0x800000 for one
    // active in the camera's sector, else black (read from the back buffer
    // each preview draws into).
    CKyr_TerrainEditor* e = E();
    // Layer 0 is made current first, so that the click on preview 3 is a real change and has to
    // redraw the set.
    e->SetMaterial(0, W()->GetTerrainWorkspace());
    const unsigned long n0 = W()->GetTerrainPreviewPaints();
    ClickControl(lpPage, 3);
    EXPECT_EQ(e->GetMaterial(), 3u);
    ASSERT_TRUE(PaintsReach(W().Get(), n0 + 96));
    guitest::PumpIdle(30);
    int x = 0, z = 0;
    // GetVectorInfo turns the camera's position into the sector (x, z), which both the background
    // colours and the search below depend on.
    W().World().GetWorldInitData()->GetVectorInfo(W().World().GetCamera()->GetPosition(), x, z);
    long iActive = -1, iInactive = -1;
    // Finds the first active and the first inactive layer apart from 3, which is current and has
    // its own colour. -1 means that none was found. The active one may be missing and its case is
    // then skipped; the inactive one is required.
    for (unsigned long k = 0; k < 96; ++k)
        if (k != 3 && e->IsLayerActive(x, z, k))
            iActive = iActive < 0 ? static_cast<long>(k) : iActive;
        else if (k != 3)
            iInactive = iInactive < 0 ? static_cast<long>(k) : iInactive;
    ASSERT_GE(iInactive, 0);
    IDirect3DDevice9* d = Host()->kGraphics.GetDevice();
    ASSERT_NE(d, nullptr);
    struct
    {
        long k;
        unsigned long dwWant;
    } kCases[] = {{3, 0x8080FF}, {iActive, 0x800000}, {iInactive, 0x000000}};
    for (const auto& t : kCases)
    {
        if (t.k < 0)
            continue; // no layer active in that sector
        // The counter is read anew before each redraw, and the pixel is read after it has moved
        // on, so that the back buffer holds this preview and not the one before.
        const unsigned long n = W()->GetTerrainPreviewPaints();
        lpPage->GetControl(static_cast<unsigned long>(t.k))->ForceRedraw();
        ASSERT_TRUE(PaintsReach(W().Get(), n + 1));
        EXPECT_EQ(graphics_test::ReadBackBufferPixel(d, 1, 1) & 0xFFFFFF, t.dwWant) << t.k;
    }

    // The sphere in the layer's material covers the preview's middle; a
    // layer without a material shows its colour there. A paint leaves the
    // system's viewport (the 3D view's size) as it found it.
    CGraphics_System& gs = Host()->kGraphics;
    const int c = lpPage->GetControl(0)->GetWidth();
    struct
    {
        unsigned long k;
        bool bSphere;
    } kSpheres[] = {{3, true}, {1, true}};
    for (const auto& t : kSpheres)
    {
        ASSERT_EQ(e->GetIndexedMaterial(t.k) != nullptr, t.bSphere) << t.k;
        // The viewport is kept from before the paint, because each preview draws into a small area
        // and has to hand the system back with its width and height unchanged.
        const D3DVIEWPORT9 kBefore = gs.GetViewport();
        const unsigned long n = W()->GetTerrainPreviewPaints();
        lpPage->GetControl(t.k)->ForceRedraw();
        ASSERT_TRUE(PaintsReach(W().Get(), n + 1));
        // Being the current layer comes before being active: layer 3 shows 0x8080FF even if it is
        // active in the camera's sector.
        const unsigned long dwBack = t.k == e->GetMaterial()       ? 0x8080FFul
                                     : e->IsLayerActive(x, z, t.k) ? 0x800000ul
                                                                   : 0ul;
        // The middle is compared with the background and not with a fixed colour, since the
        // sphere's colour depends on the material. The corner at (1, 1) lies outside the sphere
        // and still shows the background.
        const unsigned long dwMiddle = graphics_test::ReadBackBufferPixel(d, c / 2, c / 2) & 0xFFFFFF;
        EXPECT_EQ(graphics_test::ReadBackBufferPixel(d, 1, 1) & 0xFFFFFF, dwBack) << t.k;
        EXPECT_EQ(dwMiddle != dwBack, t.bSphere) << t.k << " " << std::hex << dwMiddle;
        EXPECT_EQ(gs.GetViewport().Width, kBefore.Width) << t.k;
        EXPECT_EQ(gs.GetViewport().Height, kBefore.Height) << t.k;
    }
    e->SetMaterial(0, W()->GetTerrainWorkspace());
}

TEST_F(STerrainTab, PreviewsWaitForTheDeviceAndFollowTheCameraSector)
{
    CGui_Window* lpPage = RightPage(W().Get());
    ASSERT_NE(lpPage, nullptr);
    CGraphics_System* gs = &Host()->kGraphics;
    ASSERT_NE(gs, nullptr);
    // The device held by another thread: a paint draws nothing.
    volatile LONG bHeld = 0, bRelease = 0;
    std::thread kHolder([&] {
        gs->GetExclusiveDeviceAccess();
        InterlockedExchange(&bHeld, 1);
        while (!InterlockedCompareExchange(&bRelease, 0, 0))
            Sleep(1);
        gs->ReleaseExclusiveDeviceAccess();
    });
    while (!InterlockedCompareExchange(&bHeld, 0, 0))
        Sleep(1);
    const unsigned long n0 = W()->GetTerrainPreviewPaints();
    lpPage->GetControl(5)->ForceRedraw();
    guitest::PumpIdle(50);
    // The paint is dropped and not kept for later. For that reason the preview is asked to redraw
    // again once the join has shown that the device is free.
    EXPECT_EQ(W()->GetTerrainPreviewPaints(), n0);
    InterlockedExchange(&bRelease, 1);
    kHolder.join();
    lpPage->GetControl(5)->ForceRedraw();
    EXPECT_TRUE(PaintsReach(W().Get(), n0 + 1));

    // Another sector: all 96 once; the same sector: none.
    CGraphics_Camera* c = W().World().GetCamera();
    // This first move puts the camera into sector (0, 0), so the test starts from a known sector.
    // The counter is read after those paints have settled.
    c->SetPosition(CMath_Vector3(10.0f, 30.0f, 10.0f));
    W()->RefreshTerrainLayerDisplays();
    guitest::PumpIdle(50);
    const unsigned long n1 = W()->GetTerrainPreviewPaints();
    c->SetPosition(CMath_Vector3(60.0f, 30.0f, 10.0f));
    W()->RefreshTerrainLayerDisplays();
    ASSERT_TRUE(PaintsReach(W().Get(), n1 + 96));
    // Pumping goes on after the 96 paints have been reached, so that a second round would still be
    // counted and break the exact comparison below.
    guitest::PumpIdle(50);
    EXPECT_EQ(W()->GetTerrainPreviewPaints(), n1 + 96);
    // 70 / 48 and 20 / 48 round down to sector (1, 0), the same as for (60, 10), so the refresh
    // has nothing to redraw.
    c->SetPosition(CMath_Vector3(70.0f, 30.0f, 20.0f));
    W()->RefreshTerrainLayerDisplays();
    guitest::PumpIdle(50);
    EXPECT_EQ(W()->GetTerrainPreviewPaints(), n1 + 96);
}

TEST_F(STerrainTab, WorkspaceNodesReachTheGraphAndMovesKeepBothGraphs)
{
    CGui_Window* lpPage = RightPage(W().Get());
    ASSERT_NE(lpPage, nullptr);
    CGui_NodeWorkspace* ws = W()->GetTerrainWorkspace();
    CKyr_TerrainEditor* e = E();
    // Graph 1 gets one node, graph 2 two, through the workspace.
    ClickControl(lpPage, 1);
    ASSERT_EQ(e->GetMaterial(), 1u);
    const fuzztest::Bytes kEmpty = worldtools::GraphText(e->GetLayerGraph(1));
    ASSERT_EQ(ws->AddFragmentToNodeWorkspace(0, 20, 20), Res_Ok);
    // The fragment was added by a call and not by the mouse, so the page is told about the change
    // by hand. That message carries the workspace's nodes into the graph of the current layer.
    SendMessageW(lpPage->GetHwnd(), WM_USER + 106, 97, 0);
    const fuzztest::Bytes kOne = worldtools::GraphText(e->GetLayerGraph(1));
    EXPECT_NE(kOne, kEmpty);
    ClickControl(lpPage, 2);
    ASSERT_EQ(e->GetMaterial(), 2u);
    ws->AddFragmentToNodeWorkspace(0, 20, 20);
    ws->AddFragmentToNodeWorkspace(0, 120, 20);
    SendMessageW(lpPage->GetHwnd(), WM_USER + 106, 97, 0);
    // Choosing layer 2 put another graph into the workspace. The two nodes added there must land
    // in graph 2 and leave graph 1 with its single node.
    EXPECT_EQ(worldtools::GraphText(e->GetLayerGraph(1)), kOne);
    // "Move Layer Up" / "Down" on the left page, then another layer chosen:
    // no graph is overwritten by the one the workspace showed.
    ClickControl(lpPage, 1);
    CGui_Window* lpLayers = LeftPage(W().Get(), 1);
    for (unsigned long dwButton : {4ul, 5ul})
    {
        ClickControl(lpLayers, dwButton);
        std::vector<fuzztest::Bytes> kAfterMove;
        // The graphs are recorded after the move, since moving a layer changes which graph stands
        // at which index. What is checked is that choosing layer 10 next does not write the
        // workspace's graph over any of the others.
        for (unsigned long k = 0; k < 96; ++k)
            kAfterMove.push_back(worldtools::GraphText(e->GetLayerGraph(k)));
        // The current layer is asked for again, because the move may have changed its index. Going
        // back to it at the end of the pass gives the next button the same layer to work on.
        const unsigned long dwCurrent = e->GetMaterial();
        ClickControl(lpPage, 10);
        for (unsigned long k = 0; k < 96; ++k)
            if (k != 10)
                EXPECT_EQ(worldtools::GraphText(e->GetLayerGraph(k)), kAfterMove[k]) << dwButton << " " << k;
        ClickControl(lpPage, dwCurrent);
    }
    LeftPage(W().Get(), 0);
    e->SetMaterial(0, ws);
}

namespace
{
typedef CGui_NodeWorkspace NW;

// A screen point of node i of the workspace with the hit code and pin, in
// the middle of that pin's area and outside every other node.
bool FindPin(NW* ws, unsigned long i, unsigned long dwCode, unsigned long dwPin, POINT& kScreen)
{
    // The cache comes out as const, while GetLook and GetPointData are called with a pointer that
    // is not; nothing is written through it here.
    NW::CNodeRenderCache* c = const_cast<NW::CNodeRenderCache*>(ws->GetNodeRenderCache(i));
    NW::CNodeTypeTemplate* lpLook = c ? ws->GetLook(c) : nullptr;
    // A point counts as covered when it lies in another node's rectangle widened by 2 on each
    // side, since a click there could reach that node instead.
    auto Covered = [&](int x, int y) {
        for (unsigned long j = 0; j < ws->GetGraph()->GetNumItems(); ++j)
            if (const NW::CNodeRenderCache* o = ws->GetNodeRenderCache(j))
                if (j != i && x >= o->x - 2 && x <= o->x + o->iWidth + 2 && y >= o->y - 2 && y <= o->y + o->iHeight + 2)
                    return true;
        return false;
    };
    std::vector<POINT> kPoints;
    // The pin's area is found by asking the node's look about every point of its rectangle, so the
    // search does not depend on how the node is drawn. Without a cache or a look there are no
    // points and the result is false.
    for (int py = 0; lpLook && py < c->iHeight; ++py)
        for (int px = 0; px < c->iWidth; ++px)
        {
            unsigned long dwGot = 0, dwGotPin = 0;
            lpLook->GetPointData(c, px, py, &dwGot, &dwGotPin);
            if (dwGot == dwCode && dwGotPin == dwPin && !Covered(c->x + px, c->y + py))
                kPoints.push_back(POINT{c->x + px, c->y + py});
        }
    if (kPoints.empty())
        return false;
    long sx = 0, sy = 0;
    for (const POINT& p : kPoints)
        sx += p.x, sy += p.y;
    const long mx = sx / static_cast<long>(kPoints.size()), my = sy / static_cast<long>(kPoints.size());
    // The average of the points may itself lie outside the area, for instance when part of it is
    // covered. The collected point nearest to the average is therefore used, which is known to hit
    // the pin.
    POINT kBest = kPoints[0];
    for (const POINT& p : kPoints)
        if ((p.x - mx) * (p.x - mx) + (p.y - my) * (p.y - my) <
            (kBest.x - mx) * (kBest.x - mx) + (kBest.y - my) * (kBest.y - my))
            kBest = p;
    // The half moves the point to the middle of its logical unit, so that rounding on the way to
    // window coordinates does not land on a neighbour.
    const CMath_Vector2 w = ws->LogicalToWindow(static_cast<float>(kBest.x) + 0.5f, static_cast<float>(kBest.y) + 0.5f,
                                                static_cast<float>(ws->GetHeight()));
    kScreen = guitest::ClientToScreenPoint(ws->GetHwnd(), static_cast<int>(w.x), static_cast<int>(w.y));
    return true;
}

unsigned long NamedNode(NW* ws, const wchar_t* lpName)
{
    // The first node with the name wins, and None stands for no match.
    for (unsigned long i = 0; i < ws->GetGraph()->GetNumItems(); ++i)
        if (std::wcscmp(ws->GetGraph()->GetNode(i)->GetName()->Get(), lpName) == 0)
            return i;
    return NW::None;
}

// A window point of the workspace's right half clear of every node (with
// room for a new one right of it).
POINT ClearSpot(NW* ws)
{
    // Looks in steps of 20, row by row, and takes the first place where 250 by 150 units are free
    // to the right and below. The right margin of 260 keeps that room inside the workspace. If no
    // place is free, a fixed point is returned without a check for nodes.
    for (int y = 20; y < ws->GetHeight() - 120; y += 20)
        for (int x = ws->GetWidth() / 2; x < ws->GetWidth() - 260; x += 20)
        {
            const CMath_Vector2 m =
                ws->WindowToLogical(static_cast<float>(x), static_cast<float>(y), static_cast<float>(ws->GetHeight()));
            bool bFree = true;
            for (unsigned long i = 0; bFree && i < ws->GetGraph()->GetNumItems(); ++i)
                if (const NW::CNodeRenderCache* c = ws->GetNodeRenderCache(i))
                    bFree = m.x + 250 < c->x || m.x > c->x + c->iWidth + 10 || m.y + 150 < c->y ||
                            m.y > c->y + c->iHeight + 10;
            if (bFree)
                return POINT{x, y};
        }
    return POINT{ws->GetWidth() - 260, ws->GetHeight() / 3};
}
} // namespace

// A "Grass" node put in by a real right click and its menu, linked to the
// layer node by two real clicks, grows grass on layer 3 at once and in the
// level the game reads after a save.
TEST_F(STerrainTab, AGrassNodeAddedByRealInputReachesTheSavedLevel)
{
    CGui_Window* lpPage = RightPage(W().Get());
    ASSERT_NE(lpPage, nullptr);
    NW* ws = W()->GetTerrainWorkspace();
    CKyr_TerrainEditor* e = E();
    ClickControl(lpPage, 3);
    ASSERT_EQ(e->GetMaterial(), 3u);
    CKyr_Terrain::SMaterialData* lpLayer = W().World().GetTerrain()->GetMaterialData(3);
    ASSERT_NE(lpLayer, nullptr);
    ASSERT_EQ(lpLayer->kVegetation.GetNumItems(), 0u) << "the sample's layer 3 has no grass";
    const unsigned long dwNodes = ws->GetGraph()->GetNumItems();
    // The menu lists the template's nodes offered in menus, in order.
    int iDowns = 0;
    TPArray<CGui_Workspace2::CFragmentItem, 128>& f = ws->GetFragmentList();
    for (unsigned long i = 0; i < f.GetNumItems(); ++i)
        if (f[i]->bMenu == 1)
        {
            // Counts the offered entries up to and including "Grass", which is the number of Down
            // keys that selects it: as the third offered entry it needs three. If it were missing
            // the count would run to the last entry, and the name check after the menu would fail.
            ++iDowns;
            if (std::wcscmp(f[i]->kTitle.Get(), L"Grass") == 0)
                break;
        }
    const POINT kSpot = ClearSpot(ws);
    const POINT kEmpty = guitest::ClientToScreenPoint(ws->GetHwnd(), kSpot.x, kSpot.y);
    bool bMenu = false;
    // The first function answers the menu and the second one opens it with a right click, then
    // waits until the graph has grown.
    WithAnswer([&] { bMenu = guitest::AnswerMenu(iDowns); },
               [&] {
                   guitest::MoveTo(kEmpty);
                   guitest::SendMouse(MOUSEEVENTF_RIGHTDOWN);
                   guitest::SendMouse(MOUSEEVENTF_RIGHTUP);
                   guitest::PumpUntil([&] { return ws->GetGraph()->GetNumItems() > dwNodes; }, 20000);
               });
    ASSERT_TRUE(bMenu);
    ASSERT_EQ(ws->GetGraph()->GetNumItems(), dwNodes + 1);
    // A new node is appended at the end, so its index is the number of nodes there were before.
    // The name check below confirms it.
    const unsigned long dwGrass = dwNodes, dwLayer = NamedNode(ws, L"Layer");
    ASSERT_STREQ(ws->GetGraph()->GetNode(dwGrass)->GetName()->Get(), L"Grass");
    ASSERT_NE(dwLayer, NW::None);
    guitest::PumpIdle(30);
    // The grass node's output, then the layer node's "Grass" input (pin 1).
    POINT kOut{}, kIn{};
    ASSERT_TRUE(FindPin(ws, dwGrass, NW::Hit_Output, 0, kOut));
    ASSERT_TRUE(FindPin(ws, dwLayer, NW::Hit_Input, 1, kIn));
    // The output is clicked first and the input second; the two clicks together make the link.
    guitest::Click(kOut);
    guitest::PumpIdle(30);
    guitest::Click(kIn);
    guitest::PumpIdle(30);
    ASSERT_TRUE(guitest::PumpUntil([&] { return lpLayer->kVegetation.GetNumItems() == 1; }, 10000));
    unsigned long dwTarget = NW::None, dwSub = NW::None;
    // The check goes through the editor's own graph for layer 3 and not the one in the workspace,
    // so it shows that the link has been carried over. Pin 1 of the layer node must lead to the
    // grass node.
    e->GetLayerGraph(3)->GetNode(e->GetLayerGraph(3)->GetFirstNamedNode(L"Layer"))->GetLink(1, &dwTarget, &dwSub);
    ASSERT_NE(dwTarget, NW::None) << "graph 3 holds the link";
    EXPECT_STREQ(e->GetLayerGraph(3)->GetNode(dwTarget)->GetName()->Get(), L"Grass");

    // Saved, and read by the game's terrain: layer 3 grows the grass kind.
    ASSERT_EQ(W()->SaveMap(nullptr), Res_Ok);
    // The level is read into objects of its own, so the grass found there can only have come from
    // the saved files. The map info is declared before the terrain that points to it and so
    // outlives it.
    CKyr_WorldInitData kMap;
    ASSERT_EQ(kMap.LoadFromFile(W().Level().Path(L"mapinfo.txt").c_str(), nullptr), Res_Ok);
    CKyr_Terrain kGame;
    kGame.SetWorldInitData(&kMap);
    ASSERT_EQ(kGame.LoadFromFolder(W().Level().Folder().c_str(), nullptr), Res_Ok);
    ASSERT_NE(kGame.GetMaterialData(3), nullptr);
    EXPECT_EQ(kGame.GetMaterialData(3)->kVegetation.GetNumItems(), 1u);
    // Layer 2 serves as the counterpart: the grass must have been saved for layer 3 and not have
    // spread to it.
    EXPECT_EQ(kGame.GetMaterialData(2)->kVegetation.GetNumItems(), 0u);
    e->SetMaterial(0, ws);
}

TEST_F(STerrainTab, PickHeightSetsTheBrushHeightAndLeavesTheSlider)
{
    CGui_Window* lpPage = LeftPage(W().Get(), 0);
    ASSERT_NE(lpPage, nullptr);
    CameraOverPlateau(W());
    // The height is set to a value that the picked point is not expected to have, so the last
    // comparison shows that the click replaced it.
    E()->SetTerrainBrushHeight(33.0f);
    ClickControl(lpPage, 33);
    ASSERT_EQ(E()->GetTerrainBrushType(), 5u);
    const std::vector<float> a = Heights();
    ClickView();
    EXPECT_EQ(Changed(a, Heights()), 0u);
    EXPECT_NEAR(E()->GetTerrainBrushHeight(), W().World().GetTerrain()->GetInflectionPoint().y, 1e-3f);
    EXPECT_NE(E()->GetTerrainBrushHeight(), 33.0f);
    // Picking changes the editor's height while the slider keeps its default of 100, so the two
    // may differ afterwards.
    EXPECT_EQ(dynamic_cast<CGui_Slider*>(lpPage->GetControl(20))->GetDataUpper(), 100);
    // Button 28 brings back brush type 0, as later strokes would otherwise go on picking heights.
    ClickControl(lpPage, 28);
}

TEST_F(STerrainTab, TheLayerTreeListsLayersFromTheTop)
{
    CGui_Window* lpPage = RightPage(W().Get());
    CGui_Tree* lpTree = lpPage->AddTree(500, 0x100F801, 0);
    ASSERT_NE(lpTree, nullptr);
    ASSERT_EQ(W()->UpdateTree_Layers(lpTree), Res_Ok);
    ASSERT_EQ(W()->UpdateTree_Layers(lpTree), Res_Ok); // rebuilt, not appended
    auto* lpRoot = lpTree->GetTree()->GetRootFolder();
    ASSERT_EQ(lpRoot->kSubFolders.GetNumItems(), 96u);
    // The order is reversed: folder i shows layer 95 - i, so the top layer comes first.
    EXPECT_STREQ(lpRoot->kSubFolders[0]->kName.Get(), L"Layer 95");
    EXPECT_STREQ(lpRoot->kSubFolders[95]->kName.Get(), L"Layer 0");
    auto* lpFirst = lpRoot->kSubFolders[95];
    ASSERT_EQ(lpFirst->kKeys.GetNumItems(), 2u);
    EXPECT_STREQ(lpFirst->kKeys[0]->kKeyName.Get(), L"Material: ");
    // A layer without a material name gives null, which the tree shows as empty text.
    const wchar_t* lpName = E()->Edit_GetMaterialName(0);
    EXPECT_STREQ(lpFirst->kKeys[0]->kText.Get(), lpName ? lpName : L"");
    EXPECT_STREQ(lpFirst->kKeys[1]->kKeyName.Get(), L"Visible: ");
    // The tree was added to the shared page and stays there, so it is hidden to keep it out of the
    // way of the other tests.
    lpTree->Hide();
}

TEST(TerrainTool, MouseMessagesBeforeTheWorldIsReadyCastNoRay)
{
    // This test boots a plug-in of its own without a level, since the one shared by the fixture is
    // already initialized.
    worldtest::CWorldPlugin kWorld(L"tests\\plugin_world_no_level", false);
    ASSERT_EQ(kWorld->GetWorld().IsInitialized(), 0);
    // The same 'U' goes along as wParam with each message; for the key message it is the key code.
    for (unsigned int m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN})
        EXPECT_EQ(kWorld->MessageLoop_Terrain_Plugin(kWorld.View(), m, 'U', 0), Res_Error) << m;
    EXPECT_EQ(kWorld->ExecuteAction_Terrain(7), Res_Ok); // no page: the type only
    // Action 7 gives brush type 7 - 6 = 1, which the editor takes even though there is no page
    // with buttons to highlight.
    EXPECT_EQ(kWorld->GetWorld().GetTerrainEditor()->GetTerrainBrushType(), 1u);
}
