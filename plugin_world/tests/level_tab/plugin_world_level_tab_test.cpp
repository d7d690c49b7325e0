// The "Entity Management" tab of the booted plug-in on a copy of the small
// sample level: the Manipulation page (controls, layout, popups opened by
// real clicks, edits and their clamps, the click table and its refresh
// rules), the model preview read back from the device, the Flags page, the
// key actions, the browsing pages on entity trees of their own, the
// placement tool in the 3D view with a fake clock, and the round trip to the
// saved level read by the game's reader.
//
// Sections: support; the Manipulation page; the preview; the Flags page and
// the key actions; browsing; placement in the 3D view; the round trip.
#include "plugin_world_panels_support.h"

#include "core_test_graphics.h"
#include "core_test_rendermaterials.h"

#include "core_graphics_system.h"
#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_grid.h"
#include "core_gui_popupmenu.h"
#include "core_gui_treeex.h"
#include "core_math_system.h"
#include "core_system_init.h"
#include "core_system_timer.h"
#include "plugin_world_level_pages.h"
#include "plugin_world_leveleditor.h"
#include "plugin_world_terraineditor.h"
#include "plugin_world_vscontroller.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

using namespace panelstest;

namespace
{
typedef CPluginSystem P;
const float Pi = 3.14159265358979f;
const unsigned long Click = WM_USER + 100, RightClick = WM_USER + 102, Change = WM_USER + 106;
const wchar_t* const BoxFile = L"entities\\box.entity";   // drawn, not hit by rays
const wchar_t* const PropFile = L"entities\\prop.entity"; // hit by rays

unsigned long g_dwNow = 100000;
unsigned long FakeNow() { return g_dwNow; }

POINT g_kCursor = {0, 0};
POINT FakeCursor(HWND) { return g_kCursor; }

long long At(int x, int y) { return static_cast<long long>((y << 16) | (x & 0xFFFF)); }

POINT Centre(CGui_Window* lpControl)
{
    return guitest::ClientToScreenPoint(lpControl->GetHwnd(), lpControl->GetWidth() / 2, lpControl->GetHeight() / 2);
}

POINT InPage(CGui_Window* lpPage, CGui_Window* lpControl)
{
    RECT r;
    GetWindowRect(lpControl->GetHwnd(), &r);
    POINT p = {r.left, r.top};
    ScreenToClient(lpPage->GetHwnd(), &p);
    return p;
}

std::wstring EditText(CGui_Window* lpPage, unsigned long dwID)
{
    CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwID));
    return lpEdit ? lpEdit->GetText() : L"<none>";
}

void Type(CGui_Window* lpPage, unsigned long dwID, const wchar_t* lpText)
{
    CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwID));
    ASSERT_NE(lpEdit, nullptr);
    lpEdit->SetText(lpText);
    SendMessageW(lpPage->GetHwnd(), Change, dwID, 0);
}

// One row of an open popup menu: its caption and whether it is a separator.
struct SShownRow
{
    std::wstring kText;
    bool bSeparator;
};

// Reads the open popup menu's rows (title included) on the driver thread,
// then chooses by pressing Down iDowns times and Return.
std::vector<SShownRow> ReadAndChoose(int iDowns, const std::function<void()>& fOpen)
{
    std::vector<SShownRow> kRows;
    WithAnswer(
        [&] {
            HWND hMenu = guitest::WaitForMenuWindow();
            HMENU h = hMenu ? reinterpret_cast<HMENU>(SendMessageW(hMenu, 0x01E1, 0, 0)) : nullptr;
            for (int i = 0; h && i < GetMenuItemCount(h); ++i)
            {
                MENUITEMINFOW k{};
                k.cbSize = sizeof(k);
                k.fMask = MIIM_DATA | MIIM_FTYPE;
                GetMenuItemInfoW(h, static_cast<UINT>(i), TRUE, &k);
                const CGui_PopupMenuItem* lpItem = reinterpret_cast<const CGui_PopupMenuItem*>(k.dwItemData);
                kRows.push_back({lpItem ? lpItem->szText : L"", (k.fType & MFT_SEPARATOR) != 0});
            }
            if (iDowns < 0)
                guitest::PressMenuKey(hMenu, VK_ESCAPE);
            else
            {
                for (int i = 0; i < iDowns; ++i)
                    guitest::PressMenuKey(hMenu, VK_DOWN);
                guitest::PressMenuKey(hMenu, VK_RETURN);
            }
        },
        fOpen);
    return kRows;
}

struct SLevelTab : ::testing::Test
{
    static CPanelsWorld* lpWorld;
    static void SetUpTestSuite()
    {
        lpWorld = new CPanelsWorld(L"level_tab", P::Tab_Models);
        SetWindowPos(Host()->lpMainWindow->GetHwnd(), HWND_TOP, 0, 0, 1400, 1000, SWP_SHOWWINDOW | SWP_NOMOVE);
        CGui_Window* lpTool = Host()->lpToolPage;
        SetWindowPos(lpTool->GetHwnd(), HWND_TOP, 0, 0, 1400, 960, SWP_SHOWWINDOW);
        lpTool->RefreshSize();
        lpTool->Resize();
        guitest::PumpIdle(30);
    }
    static void TearDownTestSuite()
    {
        SetWindowPos(Host()->lpMainWindow->GetHwnd(), HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW | SWP_NOMOVE);
        delete lpWorld;
        lpWorld = nullptr;
    }
    void SetUp() override
    {
        SetTimerClock(FakeNow);
        CVSController::SetCursorSource(FakeCursor);
        E()->DeSelectEntities();
        E()->SetCurrentEditMode(0);
    }
    void TearDown() override
    {
        SetTimerClock(nullptr);
        CVSController::SetCursorSource(nullptr);
        W()->bShiftHeld = 0;
    }
    CPanelsWorld& W() { return *lpWorld; }
    CKyr_LevelEditor* E() { return W().World().GetLevelEditor(); }
    CKyr_Level* L() { return E()->GetLevel(); }
    HWND View() { return Host()->lp3DPage->GetHwnd(); }
    CGui_Window* Manipulation() { return Left(0); }
    CGui_Window* Flags() { return Left(1); }
    CGui_Window* Left(unsigned long n)
    {
        CGui_Tab* t = dynamic_cast<CGui_Tab*>(W()->GetTabControl()->GetControl(P::Tab_Models)->GetControl(0));
        t->ActivateTab(n);
        guitest::PumpIdle(20);
        return t->GetControl(n);
    }
    CGui_Window* Right(unsigned long n)
    {
        CGui_Tab* t = dynamic_cast<CGui_Tab*>(W()->GetTabControl()->GetControl(P::Tab_Models)->GetControl(1));
        t->ActivateTab(n);
        guitest::PumpIdle(20);
        return t->GetControl(n);
    }
    Result Send(unsigned int m, long long lParam, unsigned long long wParam = 0)
    {
        return W()->MessageLoop_Plugin(View(), m, wParam, lParam);
    }
    void ClickControl(CGui_Window* lpPage, unsigned long dwID)
    {
        CGui_Window* c = lpPage->GetControl(dwID);
        ASSERT_NE(c, nullptr) << dwID;
        // The pointer comes to the control first, as a hand brings it.
        guitest::MoveTo(Centre(c));
        guitest::PumpIdle(20);
        guitest::Click(Centre(c));
        guitest::PumpIdle(30);
    }
    // The camera 30 m above (x, z) looking down, so that the view's centre
    // (400, 300) points at it.
    void LookDownAt(float x, float z)
    {
        CGraphics_Camera* c = W().World().GetCamera();
        const CMath_Vector3 p(x, Ground(x, z) + 30.0f, z - 0.5f);
        c->LookAt(p, CMath_Vector3(x, Ground(x, z), z));
        c->SetViewport(800.0f, 600.0f);
        c->SetupCamera();
    }
    float Ground(float x, float z)
    {
        CKyr_TerrainHeights::SRaycastInfo k;
        W().World().GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(x, 0.0f, z), &k);
        return k.kPosition.y;
    }
    // The point under a view pixel, as the tool finds it.
    bool PointAt(int x, int y, CMath_Vector3& p)
    {
        CGraphics_Camera* c = W().World().GetCamera();
        float t = 0.0f;
        W()->_GetMouseOverPoint(c->GetPosition(), Normalize(c->GetRaycastDirection(float(x), float(y), 0)),
                                W()->bGridPlacement, W()->bEntityPlacement, 0, &t, &p);
        return t > 0.0f;
    }
    // An entity placed on the ground at (x, z) with identity axes; its index.
    // The sample locks the sectors of x below 96 and z below 48 and those
    // of x from 96: the cases place between.
    unsigned long PlaceBox(float x, float z, const wchar_t* lpFile = PropFile)
    {
        E()->LoadCompositeEntity(lpFile);
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(x, Ground(x, z), z);
        E()->AddCompositeEntity(vs, 0);
        return L()->GetNumEntities() - 1;
    }
    // A press and release at the pixel, dwHold ms apart.
    void ClickAt(int x, int y, unsigned long dwHold = 50)
    {
        Send(WM_LBUTTONDOWN, At(x, y));
        g_dwNow += dwHold;
        Send(WM_LBUTTONUP, At(x, y));
        g_dwNow += 1000;
    }
};
CPanelsWorld* SLevelTab::lpWorld = nullptr;
} // namespace

// ---------------------------------------------------------------------------
// The Manipulation page

TEST_F(SLevelTab, ManipulationControlsLayoutAndPreviewAtTwoWidths)
{
    CGui_Window* p = Manipulation();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p, W()->GetModelsManipulationPage());
    struct
    {
        unsigned long dwID;
        const wchar_t* lpCaption;
        unsigned long dwIcon;
    } kButtons[] = {{1, L"Mode", 0xFFFFFFFF}, {2, L"Add", 193}, {5, L"Select", 58}, {11, L"Set Grid To Entity", 267},
                    {13, L"Raise Grid", 3},   {17, L"", 2},     {18, L"Snaping", 0xFFFFFFFF},
                    {21, L"Snap To Terrain", 0xFFFFFFFF},       {26, L"Rotate", 163}, {27, L"", 35},
                    {29, L"", 34},            {35, L"Rotate Vertical", 312},        {37, L"Vertical Offset", 176}};
    for (const auto& b : kButtons)
    {
        CGui_Button* lpButton = p->GetButton(b.dwID);
        ASSERT_NE(lpButton, nullptr) << b.dwID;
        EXPECT_STREQ(lpButton->GetText().Get(), b.lpCaption) << b.dwID;
        EXPECT_EQ(lpButton->GetIcon(), b.dwIcon) << b.dwID;
    }
    EXPECT_EQ(EditText(p, 16), L"6.00 meters");
    EXPECT_EQ(EditText(p, 28), L"90.00 deg");
    EXPECT_EQ(EditText(p, 38), L"0.00 meters");
    ASSERT_NE(W()->GetModelPreview(), nullptr);
    EXPECT_EQ(p->GetControl(0), W()->GetModelPreview());

    const POINT o = InPage(p->GetParent(), p);
    const int h = p->GetHeight(), w0 = p->GetWidth();
    for (int w : {356, 500})
    {
        p->SetPosition(o.x, o.y, w, h);
        p->Resize();
        // The mode row in quarters, a pair in halves, the preview below the
        // last row, all inside the page.
        const int q = (w - 4 - 6) / 4;
        EXPECT_EQ(InPage(p, p->GetControl(3)).x, 2 + q + 2) << w;
        EXPECT_EQ(InPage(p, p->GetControl(32)).x, 2 + (w - 6) / 2 + 2) << w;
        EXPECT_EQ(p->GetControl(35)->GetWidth(), w - 4) << w;
        const POINT kOffset = InPage(p, p->GetControl(38));
        const POINT kPreview = InPage(p, p->GetControl(0));
        EXPECT_EQ(kPreview.y, kOffset.y + 24 + 2) << w;
        EXPECT_EQ(p->GetControl(0)->GetWidth(), w - 4) << w;
        EXPECT_EQ(kPreview.y + p->GetControl(0)->GetHeight(), h - 2) << w;
        EXPECT_EQ(InPage(p, p->GetControl(39)).x + 20, w - 2) << w;
    }
    p->SetPosition(o.x, o.y, w0, h);
    p->Resize();
    // The tab window: the two tab controls.
    CGui_Window* t = W()->GetTabControl()->GetControl(P::Tab_Models);
    EXPECT_EQ(InPage(t, t->GetControl(1)).x, 370);
    EXPECT_EQ(t->GetControl(1)->GetWidth(), t->GetWidth() - 374);
    EXPECT_EQ(t->GetControl(0)->GetWidth(), 360);
}

TEST_F(SLevelTab, PopupsOpenedByRealClicksShowTheirRowsAndApplyTheChoice)
{
    CGui_Window* p = Manipulation();
    struct
    {
        unsigned long dwOpener;
        int iDowns;         // Down presses to the chosen row
        size_t nChosenRow;  // its row in the table
    } kCases[] = {{17, 3, 4}, {30, 1, 0}, {39, 4, 3}};
    for (const auto& c : kCases)
    {
        size_t n = 0;
        const wchar_t* lpTitle = nullptr;
        const modelspages::SMenuRow* lpRows = modelspages::Menu(c.dwOpener, &n, &lpTitle);
        ASSERT_NE(lpRows, nullptr);
        const std::vector<SShownRow> kShown = ReadAndChoose(c.iDowns, [&] { ClickControl(p, c.dwOpener); });
        ASSERT_EQ(kShown.size(), n + 1) << c.dwOpener;
        EXPECT_EQ(kShown[0].kText, lpTitle);
        for (size_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(kShown[i + 1].bSeparator, lpRows[i].lpCaption == nullptr) << c.dwOpener << " " << i;
            if (lpRows[i].lpCaption)
                EXPECT_EQ(kShown[i + 1].kText, lpRows[i].lpCaption) << c.dwOpener << " " << i;
        }
        const float v = lpRows[c.nChosenRow].fValue;
        if (c.dwOpener == 17)
        {
            EXPECT_FLOAT_EQ(W()->GetGridSize(), v);
            EXPECT_EQ(EditText(p, 16), L"5.00 meters");
        }
        else if (c.dwOpener == 30)
        {
            EXPECT_NEAR(W()->fRotationStep, v * Pi / 180.0f, 1e-6f);
            EXPECT_EQ(EditText(p, 28), L"10.00 deg");
        }
        else
        {
            EXPECT_TRUE(Near(E()->GetVerticalTerrainOffset(), CMath_Vector3(0.0f, 0.5f, 0.0f)));
            EXPECT_EQ(EditText(p, 38), L"0.50 meters");
        }
    }
    // The exact tables.
    size_t n = 0;
    const modelspages::SMenuRow* g = modelspages::Menu(17, &n, nullptr);
    ASSERT_EQ(n, 18u);
    EXPECT_STREQ(g[0].lpCaption, L"10.00 meters");
    EXPECT_STREQ(g[17].lpCaption, L"0.01 meters");
    const modelspages::SMenuRow* o = modelspages::Menu(39, &n, nullptr);
    ASSERT_EQ(n, 17u);
    EXPECT_STREQ(o[8].lpCaption, L"0.00 meters");
    EXPECT_STREQ(o[16].lpCaption, L"-1.50 meters");
    EXPECT_EQ(modelspages::Menu(16, &n, nullptr), nullptr);
    Type(p, 16, L"6");
    Type(p, 28, L"90");
    Type(p, 38, L"0");
}

TEST_F(SLevelTab, EditsClampAndKeepTheValueForTextsThatDoNotParse)
{
    CGui_Window* p = Manipulation();
    struct
    {
        unsigned long dwID;
        const wchar_t* lpText;
        const wchar_t* lpShown;
    } kCases[] = {
        {16, L"100", L"40.00 meters"},  {16, L"0", L"0.01 meters"},    {16, L"2.5", L"2.50 meters"},
        {16, L"abc", L"2.50 meters"},   {16, L"nan", L"2.50 meters"},  {16, L"inf", L"2.50 meters"},
        {16, L"1e39", L"2.50 meters"},  {16, L"", L"2.50 meters"},     {16, L"-5", L"0.01 meters"},
        {28, L"720", L"360.00 deg"},    {28, L"0.5", L"1.00 deg"},     {28, L"45", L"45.00 deg"},
        {28, L"nan", L"45.00 deg"},     {28, L"1e39", L"45.00 deg"},   {38, L"50", L"40.00 meters"},
        {38, L"-50", L"-40.00 meters"}, {38, L"0.25", L"0.25 meters"}, {38, L"abc", L"0.25 meters"},
        {38, L"-inf", L"0.25 meters"},
    };
    for (const auto& c : kCases)
    {
        Type(p, c.dwID, c.lpText);
        EXPECT_EQ(EditText(p, c.dwID), c.lpShown) << c.dwID << " " << c.lpText;
    }
    Type(p, 16, L"100");
    EXPECT_FLOAT_EQ(W()->GetGridSize(), 40.0f);
    Type(p, 16, L"0");
    EXPECT_FLOAT_EQ(W()->GetGridSize(), 0.01f);
    Type(p, 28, L"720");
    EXPECT_FLOAT_EQ(W()->fRotationStep, 6.2831855f);
    Type(p, 28, L"0.5");
    EXPECT_FLOAT_EQ(W()->fRotationStep, 0.017453294f);
    // Sixty characters: only 30 are taken, and the value stays finite.
    Type(p, 38, std::wstring(60, L'9').c_str());
    EXPECT_TRUE(std::isfinite(E()->GetVerticalTerrainOffset().y));
    EXPECT_LE(std::fabs(E()->GetVerticalTerrainOffset().y), 40.0f);
    Type(p, 16, L"6");
    Type(p, 28, L"90");
    Type(p, 38, L"0");
}

TEST_F(SLevelTab, ClickTableGridRotationsResetsAndRefreshRules)
{
    CGui_Window* p = Manipulation();
    // Modes and the gizmo's type.
    struct
    {
        unsigned long dwButton, dwMode, dwGizmo;
    } kModes[] = {{3, 1, 0}, {4, 2, 1}, {5, 3, 0xFFFFFFFF}, {7, 4, 0xFFFFFFFF}, {11, 8, 0xFFFFFFFF}, {2, 0, 0xFFFFFFFF}};
    for (const auto& m : kModes)
    {
        SendMessageW(p->GetHwnd(), Click, m.dwButton, 0);
        EXPECT_EQ(E()->GetCurrentEditMode(), m.dwMode) << m.dwButton;
        EXPECT_EQ(W()->GetController()->GetType(), m.dwGizmo) << m.dwButton;
    }
    // "Lower Grid" three times: three steps below zero, without limit.
    CMath_VectorSpace& g = W()->GetGridPlane();
    g.kPosition.y = 0.0f;
    for (int i = 0; i < 3; ++i)
        SendMessageW(p->GetHwnd(), Click, 12, 0);
    EXPECT_FLOAT_EQ(g.kPosition.y, -18.0f);
    SendMessageW(p->GetHwnd(), Click, 13, 0);
    EXPECT_FLOAT_EQ(g.kPosition.y, -12.0f);
    g.kPosition.y = 0.0f;
    // The compass axes.
    CMath_VectorSpace& vs = W()->GetCompositePlacement();
    struct
    {
        unsigned long dwButton;
        CMath_Vector3 r, f;
    } kCompass[] = {{31, {0, 0, 1}, {-1, 0, 0}}, {32, {0, 0, -1}, {1, 0, 0}}, {33, {-1, 0, 0}, {0, 0, -1}},
                    {34, {1, 0, 0}, {0, 0, 1}}};
    for (const auto& c : kCompass)
    {
        SendMessageW(p->GetHwnd(), Click, c.dwButton, 0);
        EXPECT_TRUE(Near(vs.kRight, c.r) && Near(vs.kFront, c.f) && Near(vs.kUp, CMath_Vector3(0, 1, 0)))
            << c.dwButton;
    }
    // "Rotate Vertical": upside down, twice the start.
    SendMessageW(p->GetHwnd(), Click, 32, 0);
    SendMessageW(p->GetHwnd(), Click, 35, 0);
    EXPECT_TRUE(Near(vs.kUp, CMath_Vector3(0, -1, 0), 1e-5f));
    EXPECT_TRUE(Near(vs.kRight, CMath_Vector3(0, 0, -1), 1e-5f));
    SendMessageW(p->GetHwnd(), Click, 35, 0);
    EXPECT_TRUE(Near(vs.kUp, CMath_Vector3(0, 1, 0), 1e-5f) && Near(vs.kFront, CMath_Vector3(1, 0, 0), 1e-5f));
    // Keys 19 / 20 through the arrows: a quarter turn each way.
    SendMessageW(p->GetHwnd(), Click, 27, 0);
    EXPECT_TRUE(Near(vs.kFront, PushInMatrix(CMath_Vector3(1, 0, 0), MatrixRotateY(Pi / 2)), 1e-5f));
    SendMessageW(p->GetHwnd(), Click, 29, 0);
    EXPECT_TRUE(Near(vs.kFront, CMath_Vector3(1, 0, 0), 1e-5f));
    // "Reset Scale" on a scaled space, "Reset Orientation".
    vs.kRight = vs.kRight * 3.0f;
    vs.kUp = vs.kUp * 0.5f;
    SendMessageW(p->GetHwnd(), Click, 23, 0);
    EXPECT_TRUE(Near(vs.kRight, CMath_Vector3(0, 0, -1), 1e-5f) && Near(vs.kUp, CMath_Vector3(0, 1, 0), 1e-5f));
    SendMessageW(p->GetHwnd(), Click, 24, 0);
    EXPECT_TRUE(Near(vs.kRight, CMath_Vector3(1, 0, 0)) && Near(vs.kFront, CMath_Vector3(0, 0, 1)));

    // Refresh rules: a check box click (real) sets its switch and leaves
    // the edits; a mode click shows the stored values again and moves the
    // highlight.
    CGui_Edit* lpGrid = dynamic_cast<CGui_Edit*>(p->GetControl(16));
    lpGrid->SetText(L"typed");
    struct
    {
        unsigned long dwBox;
        int* lpSwitch;
    } kBoxes[] = {{19, &W()->bGridPlacement}, {20, &W()->bEntityPlacement}, {21, &W()->bThirdPlacement}};
    for (const auto& b : kBoxes)
    {
        ClickControl(p, b.dwBox);
        EXPECT_EQ(*b.lpSwitch, 1) << b.dwBox;
        ClickControl(p, b.dwBox);
        EXPECT_EQ(*b.lpSwitch, 0) << b.dwBox;
    }
    EXPECT_EQ(EditText(p, 16), L"typed");
    guitest::PumpIdle(20);
    const unsigned long dwPlain = guitest::WindowPixel(p->GetControl(3)->GetHwnd(), 2, 2);
    ClickControl(p, 3);
    EXPECT_EQ(EditText(p, 16), L"6.00 meters");
    guitest::PumpIdle(20);
    EXPECT_NE(guitest::WindowPixel(p->GetControl(3)->GetHwnd(), 2, 2), dwPlain);
    EXPECT_EQ(guitest::WindowPixel(p->GetControl(2)->GetHwnd(), 2, 2), dwPlain);
    ClickControl(p, 2);
}

// ---------------------------------------------------------------------------
// The preview

namespace
{
// Pixels of the preview's area of the back buffer that differ from its
// clear colour below the file name's line, and the rightmost column of the
// file name's line (10 ... 20 high) that is drawn (-1 when none).
struct SPreviewPixels
{
    unsigned long dwOff = 0;
    int iTextRight = -1;
};
SPreviewPixels ReadPreview(int w, int h)
{
    SPreviewPixels s;
    IDirect3DDevice9* d = Host()->kGraphics.GetDevice();
    int bw = 0, bh = 0;
    const std::vector<unsigned long> k = graphics_test::ReadBackBuffer(d, &bw, &bh);
    for (int y = 0; y < std::min(h, bh); ++y)
        for (int x = 0; x < std::min(w, bw); ++x)
        {
            const unsigned long c = k[size_t(y) * bw + x] & 0xFFFFFF;
            if (c == 0xA5B0B5)
                continue;
            if (y >= 5 && y < 22)
                s.iTextRight = std::max(s.iTextRight, x);
            else if (y > 30)
                ++s.dwOff;
        }
    return s;
}
} // namespace

TEST_F(SLevelTab, PreviewDrawsTheCompositeAndItsFileAndWaitsForTheDevice)
{
    Manipulation();
    CGui_Window* v = W()->GetModelPreview();
    ASSERT_NE(v, nullptr);
    ASSERT_GT(v->GetHeight(), 60);
    // The box with its model at once, painted flat red (the test device
    // has none of the game's shaders).
    const int bHeavy = gbUseHeavyStreaming;
    gbUseHeavyStreaming = 0;
    ASSERT_EQ(E()->LoadCompositeEntity(BoxFile), Res_Ok);
    gbUseHeavyStreaming = bHeavy;
    CTestFiles kFiles;
    rendermaterials::MaterialRef hFlat;
    ASSERT_EQ(rendermaterials::LoadMaterial(W()->lpGS, kFiles, hFlat, rendermaterials::FlatText(0xFF0000)), 1);
    std::vector<std::pair<CGraphics_Model::SMaterial*, rendermaterials::MaterialRef>> kPainted;
    for (CKyr_LevelEditor::EntityNode* r = E()->GetLoadedComposite(); r; r = r->lpNext)
        for (CKyr_LevelEditor::EntityNode* n : {r, r->lpEntities})
            for (auto* m = n ? n->lpMeshes : nullptr; m; m = m->lpNext)
            {
                ASSERT_TRUE(m->IsModelLoaded());
                for (int k = 0; k < CEngine_EntityManager::CEM_Entity_Mesh::NumMaterialSlots; ++k)
                    m->bMaterialVisible[k] = 1;
                auto* lpSet = m->hModel->GetMaterialSet(m->dwMaterialSet);
                for (unsigned long i = 0; lpSet && i < lpSet->kMaterials.GetNumItems(); ++i)
                {
                    kPainted.push_back({lpSet->kMaterials[i], lpSet->kMaterials[i]->kMaterial});
                    lpSet->kMaterials[i]->kMaterial = hFlat;
                }
            }
    ASSERT_FALSE(kPainted.empty());
    CGraphics_Camera* c = W()->GetPreviewCameraNavigator()->GetCamera();
    c->LookAt(CMath_Vector3(0.0f, 3.0f, -6.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    W()->GetCompositePlacement().ResetOrientation();
    const unsigned long n0 = W()->GetModelPreviewPaints();
    ASSERT_EQ(W()->RenderModelPreview(), Res_Ok);
    EXPECT_EQ(W()->GetModelPreviewPaints(), n0 + 1);
    // The composite, and "File: " with its file name from (10, 5).
    const SPreviewPixels kShown = ReadPreview(v->GetWidth(), v->GetHeight());
    EXPECT_GT(kShown.dwOff, 50u);
    EXPECT_GT(kShown.iTextRight, 60);
    // Without a composite only the background and the shorter text.
    for (auto& k : kPainted)
        k.first->kMaterial = k.second;
    E()->LoadCompositeEntity(L"x.entity");
    W()->RenderModelPreview();
    const SPreviewPixels kEmpty = ReadPreview(v->GetWidth(), v->GetHeight());
    EXPECT_EQ(kEmpty.dwOff, 0u);
    EXPECT_GE(kEmpty.iTextRight, 10);
    EXPECT_LT(kEmpty.iTextRight, kShown.iTextRight);
    E()->LoadCompositeEntity(PropFile);

    // A right-button drag moves the preview camera (the first navigator).
    const CMath_Vector3 p0 = c->GetPosition();
    const POINT a = Centre(v);
    guitest::MoveTo(a);
    guitest::PumpIdle(20);
    SendMessageW(v->GetHwnd(), WM_RBUTTONDOWN, MK_RBUTTON, 0);
    guitest::MoveTo({a.x + 40, a.y + 20});
    SendMessageW(v->GetHwnd(), WM_MOUSEMOVE, MK_RBUTTON, 0);
    SendMessageW(v->GetHwnd(), WM_RBUTTONUP, 0, 0);
    EXPECT_FALSE(Near(c->GetPosition(), p0, 1e-3f));
    EXPECT_FALSE(W()->GetPreviewCameraNavigator()->IsCapturing());
    EXPECT_EQ(SendMessageW(v->GetHwnd(), WM_PAINT, 0, 0) >= 0, true);

    // The device held by another thread: nothing is drawn.
    CGraphics_System* gs = &Host()->kGraphics;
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
    const unsigned long n1 = W()->GetModelPreviewPaints();
    EXPECT_EQ(W()->RenderModelPreview(), Res_Error);
    v->ForceRedraw();
    guitest::PumpIdle(30);
    EXPECT_EQ(W()->GetModelPreviewPaints(), n1);
    InterlockedExchange(&bRelease, 1);
    kHolder.join();
}

// ---------------------------------------------------------------------------
// The Flags page and the key actions

TEST_F(SLevelTab, FlagsFollowTheOneSelectedEntity)
{
    CGui_Window* f = Flags();
    ASSERT_EQ(f, W()->GetModelsPropertiesPage());
    const unsigned long a = PlaceBox(60.0f, 70.0f), b = PlaceBox(66.0f, 70.0f);
    CKyr_Entity* ea = L()->GetIndexedEntity(a);
    CKyr_Entity* eb = L()->GetIndexedEntity(b);
    ea->SetName(L"first");
    // Two selected: the edit is empty, every toggle released, a click and a
    // typed name change nothing.
    E()->SelectEntity(CMath_Vector3(60.0f, Ground(60, 70) + 10.0f, 70.0f), CMath_Vector3(0, -1, 0), 1);
    E()->SelectEntity(CMath_Vector3(66.0f, Ground(66, 70) + 10.0f, 70.0f), CMath_Vector3(0, -1, 0), 1);
    ASSERT_EQ(E()->GetNumSelectedEntities(), 2u);
    ea->SetFlags(0x80);
    W()->UpdateEntityNameEdit();
    W()->UpdateEntityParameters();
    EXPECT_EQ(EditText(f, 1), L"");
    for (unsigned long id = 3; id <= 12; ++id)
        EXPECT_EQ(f->GetButton(id)->GetPressed(), 0) << id;
    ClickControl(f, 7);
    Type(f, 1, L"other");
    EXPECT_EQ(ea->GetFlags(), 0x80u);
    EXPECT_EQ(eb->GetFlags(), 0u);
    EXPECT_STREQ(ea->GetName(), L"first");
    // One selected: its name and flags show; "Does Not Cast Shadows"
    // clears and sets 0x80; the two 0x4000 buttons always agree.
    E()->SelectEntity(CMath_Vector3(60.0f, Ground(60, 70) + 10.0f, 70.0f), CMath_Vector3(0, -1, 0), 0);
    ASSERT_EQ(E()->GetNumSelectedEntities(), 1u);
    W()->UpdateEntityNameEdit();
    W()->UpdateEntityParameters();
    EXPECT_EQ(EditText(f, 1), L"first");
    EXPECT_EQ(f->GetButton(6)->GetPressed(), 1);
    ClickControl(f, 6);
    EXPECT_EQ(ea->GetFlags(), 0u);
    ClickControl(f, 6);
    EXPECT_EQ(ea->GetFlags(), 0x80u);
    ClickControl(f, 4);
    EXPECT_EQ(ea->GetFlags() & 0x4000u, 0x4000u);
    EXPECT_EQ(f->GetButton(12)->GetPressed(), 1);
    ClickControl(f, 12);
    EXPECT_EQ(ea->GetFlags() & 0x4000u, 0u);
    EXPECT_EQ(f->GetButton(4)->GetPressed(), 0);
    // A name typed with real keys and Enter reaches the level entity.
    CGui_Edit* lpName = dynamic_cast<CGui_Edit*>(f->GetControl(1));
    lpName->SetText(L"");
    ClickControl(f, 1);
    guitest::Type(L"door");
    guitest::Tap(VK_RETURN);
    guitest::PumpIdle(30);
    EXPECT_STREQ(ea->GetName(), L"door");
    EXPECT_EQ(EditText(f, 1), L"door");
    E()->DeSelectEntities();
    W()->UpdateEntityNameEdit();
    EXPECT_EQ(EditText(f, 1), L"");
}

TEST_F(SLevelTab, KeyActionsTableWithAndWithoutAStatisticsRow)
{
    CGui_Window* s = Right(2);
    E()->RefreshEntityGrid(s, 3);
    CGui_Grid* g = W()->GetEntityGrid();
    ASSERT_NE(g, nullptr);
    ASSERT_GT(g->GetNumRows(), 0u);
    CGraphics_Camera* c = W().World().GetCamera();
    for (int bRow = 0; bRow < 2; ++bRow)
    {
        g->SetSelectedRow(bRow ? 0 : 0xFFFFFFFF);
        for (unsigned long a = 0; a <= 23; ++a)
        {
            if (a == 18)
                continue; // below, on a selection of its own
            const CMath_Vector3 p0 = c->GetPosition();
            const CMath_VectorSpace v0 = W()->GetCompositePlacement();
            const Result want = (a <= 5 || (a >= 18 && a <= 22)) ? Res_Ok : Res_Error;
            EXPECT_EQ(W()->ExecuteAction_Models(a), want) << a;
            const bool bTurned = !Near(W()->GetCompositePlacement().kFront, v0.kFront);
            EXPECT_EQ(bTurned, a == 19 || a == 20) << a;
            const bool bMoved = !Near(c->GetPosition(), p0);
            if ((a != 21 && a != 22) || !bRow)
                EXPECT_FALSE(bMoved) << a << " " << bRow;
            if (a == 19 || a == 20)
                W()->ExecuteAction_Models(a == 19 ? 20 : 19);
        }
    }
    // With a row: 22 puts the camera 20 units before an instance of the
    // row's composite.
    unsigned long dwRow = 0xFFFFFFFF;
    for (unsigned long r = 0; r < g->GetNumRows(); ++r)
        if (std::wcstoul(g->GetCell(2, r), nullptr, 10) > 0)
            dwRow = r;
    ASSERT_NE(dwRow, 0xFFFFFFFFu);
    g->SetSelectedRow(dwRow);
    c->SetPosition(CMath_Vector3(1.0f, 50.0f, 1.0f));
    W()->ExecuteAction_Models(22);
    EXPECT_FALSE(Near(c->GetPosition(), CMath_Vector3(1.0f, 50.0f, 1.0f)));
    // A row index beyond the rows of a later refresh counts as no row.
    g->SetSelectedRow(g->GetNumRows() + 3);
    EXPECT_EQ(W()->GetEntityGridRow(), 0xFFFFFFFFu);
    c->SetPosition(CMath_Vector3(1.0f, 50.0f, 1.0f));
    EXPECT_EQ(W()->ExecuteAction_Models(21), Res_Ok);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(1.0f, 50.0f, 1.0f)));

    // 18 through a bound key in the 3D view: the selection is deleted.
    const unsigned long i = PlaceBox(50.0f, 60.0f);
    const unsigned long n = L()->GetNumEntities();
    E()->SelectEntity(CMath_Vector3(50.0f, Ground(50, 60) + 10.0f, 60.0f), CMath_Vector3(0, -1, 0), 0);
    ASSERT_EQ(E()->GetNumSelectedEntities(), 1u);
    ASSERT_EQ(i, n - 1);
    W()->GetKeyTable()->BindKey(0, 0, VK_DELETE, 18);
    EXPECT_EQ(Send(WM_KEYDOWN, 0, VK_DELETE), Res_Ok);
    EXPECT_EQ(L()->GetNumEntities(), n - 1);
    EXPECT_EQ(E()->GetNumSelectedEntities(), 0u);
    W()->GetKeyTable()->BindKey(0, 0, VK_DELETE, 0xFFFFFFFF);
}

// ---------------------------------------------------------------------------
// Browsing

namespace
{
void MakeFile(const std::wstring& kPath) { WriteBytes(kPath, {'{', '}'}); }

// Every key path of the tree below its root, "folder\...\name".
std::set<std::wstring> TreePaths(TTree<SGui_TreeData>::CTreeFolder* f, const std::wstring& kPrefix = L"")
{
    std::set<std::wstring> k;
    for (unsigned long i = 0; i < f->kKeys.GetNumItems(); ++i)
        k.insert(kPrefix + f->kKeys[i]->kKeyName.Get());
    for (unsigned long i = 0; i < f->kSubFolders.GetNumItems(); ++i)
    {
        const std::set<std::wstring> s =
            TreePaths(f->kSubFolders[i], kPrefix + f->kSubFolders[i]->kName.Get() + L"\\");
        k.insert(s.begin(), s.end());
    }
    return k;
}

std::wstring CurrentFolder()
{
    wchar_t sz[2048];
    const DWORD n = GetCurrentDirectoryW(2048, sz);
    return std::wstring(sz, n);
}

// A scratch folder with an "entities" tree; the tree is filled while it is
// the working folder.
struct SScratchTree
{
    std::wstring kRoot = CurrentFolder() + L"\\tests\\level_tab_tree";
    SScratchTree() { RemoveTree(kRoot); }
    ~SScratchTree() { RemoveTree(kRoot); }
    void Dir(const std::wstring& k) { CreateDirectoryW((kRoot + L"\\" + k).c_str(), nullptr); }
    void File(const std::wstring& k) { MakeFile(kRoot + L"\\" + k); }
    void Fill(CPluginSystem* s)
    {
        const std::wstring kBack = CurrentFolder();
        SetCurrentDirectoryW(kRoot.c_str());
        s->UpdateTree_Models(s->GetModelTree());
        SetCurrentDirectoryW(kBack.c_str());
    }
};

std::vector<std::wstring> GridColumn(CGui_Grid* g, unsigned long c)
{
    std::vector<std::wstring> k;
    for (unsigned long r = 0; r < g->GetNumRows(); ++r)
        k.push_back(g->GetCell(c, r));
    return k;
}
} // namespace

TEST_F(SLevelTab, EntityTreeAndSearchOnATreeOfTheirOwn)
{
    CGui_TreeEx* t = dynamic_cast<CGui_TreeEx*>(W()->GetModelTree());
    ASSERT_NE(t, nullptr);
    const std::wstring kBefore = CurrentFolder();
    {
        SScratchTree s;
        CreateDirectoryW(s.kRoot.c_str(), nullptr);
        for (const wchar_t* d : {L"entities", L"entities\\Doors", L"entities\\Doors\\old", L"entities\\props",
                                 L"entities\\.svn", L"entities\\props\\.svn"})
            s.Dir(d);
        for (const wchar_t* f : {L"entities\\Doors\\Gate.entity", L"entities\\Doors\\old\\gate.entity",
                                 L"entities\\props\\barrel.entity", L"entities\\props\\barrel.model",
                                 L"entities\\props\\readme.txt", L"entities\\.svn\\x.entity",
                                 L"entities\\props\\.svn\\y.entity", L"entities\\top.entity"})
            s.File(f);
        s.Fill(W().Get());
        EXPECT_EQ(CurrentFolder(), kBefore);
        const std::set<std::wstring> kWant = {L"entities\\Doors\\Gate.entity", L"entities\\Doors\\old\\gate.entity",
                                              L"entities\\props\\barrel.entity", L"entities\\top.entity"};
        EXPECT_EQ(TreePaths(t->GetTree()->GetRootFolder()), kWant);
        // Search: case-sensitive, sub-folders before a folder's keys.
        CGui_Window* p = Right(1);
        CGui_Grid* g = dynamic_cast<CGui_Grid*>(p->GetControl(1));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(W()->UpdateGrid_Entity(p, L"ate"), Res_Ok);
        EXPECT_EQ(GridColumn(g, 1),
                  (std::vector<std::wstring>{L"entities\\Doors\\old\\gate.entity", L"entities\\Doors\\Gate.entity"}));
        EXPECT_EQ(GridColumn(g, 0), (std::vector<std::wstring>{L"0", L"1"}));
        EXPECT_EQ(g->GetRow(0)->kCells[1]->dwIcon, 414u);
        W()->UpdateGrid_Entity(p, L"gate");
        EXPECT_EQ(GridColumn(g, 1), (std::vector<std::wstring>{L"entities\\Doors\\old\\gate.entity"}));
        W()->UpdateGrid_Entity(p, L"GATE");
        EXPECT_EQ(g->GetNumRows(), 0u);
        // A folder's part, and a text across the separator.
        W()->UpdateGrid_Entity(p, L"Doors");
        EXPECT_EQ(g->GetNumRows(), 2u);
        W()->UpdateGrid_Entity(p, L"old\\ga");
        EXPECT_EQ(GridColumn(g, 1), (std::vector<std::wstring>{L"entities\\Doors\\old\\gate.entity"}));
        W()->UpdateGrid_Entity(p, L"s\\top");
        EXPECT_EQ(GridColumn(g, 1), (std::vector<std::wstring>{L"entities\\top.entity"}));
        // Enter in the edit: an empty text keeps the rows; a text searches
        // and empties the edit.
        W()->UpdateGrid_Entity(p, L"entity");
        EXPECT_EQ(g->GetNumRows(), 4u);
        Type(p, 0, L"");
        EXPECT_EQ(g->GetNumRows(), 4u);
        Type(p, 0, L"barrel");
        EXPECT_EQ(GridColumn(g, 1), (std::vector<std::wstring>{L"entities\\props\\barrel.entity"}));
        EXPECT_EQ(EditText(p, 0), L"");
        EXPECT_EQ(W()->UpdateGrid_Entity(nullptr, L"x"), Res_Error);
        EXPECT_EQ(W()->UpdateGrid_Entity(p, nullptr), Res_Error);

        // 100 levels of folders and a path of more than 300 characters.
        std::wstring kDeep = L"entities";
        for (int i = 0; i < 100; ++i)
        {
            kDeep += L"\\d" + std::to_wstring(i % 10);
            s.Dir(kDeep);
        }
        s.File(kDeep + L"\\deep.entity");
        s.Fill(W().Get());
        EXPECT_EQ(CurrentFolder(), kBefore);
        W()->UpdateGrid_Entity(p, L"deep");
        ASSERT_EQ(g->GetNumRows(), 1u);
        EXPECT_EQ(g->GetCell(1, 0), kDeep + L"\\deep.entity");
        EXPECT_GT(kDeep.size(), 300u);
    }
    // The run folder's own tree: a right click on a file key loads it, on a
    // folder nothing; a picked search row loads its path.
    W()->Activate();
    auto* lpRoot = t->GetTree()->GetRootFolder();
    ASSERT_GE(lpRoot->kSubFolders.GetNumItems(), 1u);
    auto* lpEntities = lpRoot->kSubFolders[0];
    ASSERT_STREQ(lpEntities->kName.Get(), L"entities");
    unsigned long dwBox = 0xFFFFFFFF;
    for (unsigned long i = 0; i < lpEntities->kKeys.GetNumItems(); ++i)
        if (std::wstring(lpEntities->kKeys[i]->kKeyName.Get()) == L"box.entity")
            dwBox = i;
    ASSERT_NE(dwBox, 0xFFFFFFFFu);
    E()->Clear();
    E()->LoadCompositeEntity(L"entities\\gem.entity");
    CGui_Window* lpTreePage = Right(0);
    SGui_TreeClickInfoEx k{};
    k.dwDepth = 1;
    k.dwPath[0] = 0;
    k.dwKind = SGui_TreeClickInfoEx::KindFolder;
    SendMessageW(lpTreePage->GetHwnd(), RightClick, 0, reinterpret_cast<LPARAM>(&k));
    EXPECT_STREQ(E()->GetCompositeFile(), L"entities\\gem.entity");
    k.dwDepth = 2;
    k.dwPath[1] = dwBox;
    k.dwKind = SGui_TreeClickInfoEx::KindKey;
    SendMessageW(lpTreePage->GetHwnd(), RightClick, 0, reinterpret_cast<LPARAM>(&k));
    EXPECT_STREQ(E()->GetCompositeFile(), BoxFile);
    EXPECT_NE(E()->GetLoadedComposite(), nullptr);
    CGui_Window* p = Right(1);
    CGui_Grid* g = dynamic_cast<CGui_Grid*>(p->GetControl(1));
    W()->UpdateGrid_Entity(p, L"gem.entity");
    ASSERT_GE(g->GetNumRows(), 1u);
    g->SetSelectedRow(0);
    SendMessageW(p->GetHwnd(), Change, 1, 0);
    EXPECT_STREQ(E()->GetCompositeFile(), g->GetCell(1, 0));
    EXPECT_NE(E()->GetLoadedComposite(), nullptr);
    Right(0);
}

TEST_F(SLevelTab, StatisticsRowsCountsAndTheViewMenu)
{
    CGui_Window* s = Right(2);
    CGui_Grid* g = W()->GetEntityGrid();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(E()->RefreshEntityGrid(nullptr, 3), Res_Error);
    EXPECT_EQ(E()->RefreshEntityGrid(s, 0), Res_Error);
    // Two new instances of a composite of its own, and an entry nothing
    // is built from.
    const std::wstring kFree = L"entities\\part.entity";
    const unsigned long dwFree = E()->_GetCompositeIndex(kFree.c_str());
    PlaceBox(40.0f, 84.0f, BoxFile);
    PlaceBox(44.0f, 84.0f, BoxFile);
    const unsigned long dwBox = E()->_GetCompositeIndex(BoxFile);
    // The View menu: its rows, then "Refresh Entity Statistics".
    const std::vector<SShownRow> kShown = ReadAndChoose(1, [&] { ClickControl(s, 0); });
    ASSERT_EQ(kShown.size(), 6u);
    EXPECT_EQ(kShown[0].kText, L"VIEW MENU");
    EXPECT_EQ(kShown[1].kText, L"Refresh Entity Statistics");
    EXPECT_TRUE(kShown[2].bSeparator);
    EXPECT_EQ(kShown[3].kText, L"Move Camera To Selected Entity");
    EXPECT_EQ(kShown[4].kText, L"Move Camera To Previous Selected Entity");
    EXPECT_EQ(kShown[5].kText, L"Move Camera To Next Selected Entity");
    ASSERT_EQ(g->GetNumRows(), L()->GetNumCompositeFiles());
    EXPECT_TRUE(IsWindowVisible(g->GetHwnd()));
    std::vector<unsigned long> kCounts(L()->GetNumCompositeFiles(), 0);
    for (unsigned long i = 0; i < L()->GetNumEntities(); ++i)
    {
        const int k = L()->GetIndexedEntity(i)->GetCompositeIndex();
        if (k >= 0 && static_cast<size_t>(k) < kCounts.size())
            ++kCounts[static_cast<size_t>(k)];
    }
    for (unsigned long r = 0; r < g->GetNumRows(); ++r)
    {
        EXPECT_EQ(std::wstring(g->GetCell(0, r)), std::to_wstring(r));
        EXPECT_STREQ(g->GetCell(1, r), L()->GetCompositeFile(r));
        EXPECT_EQ(std::wstring(g->GetCell(2, r)), std::to_wstring(kCounts[r])) << r;
        EXPECT_STREQ(g->GetCell(3, r), L"0");
        for (unsigned long c = 0; c < 4; ++c)
            EXPECT_EQ(g->GetRow(r)->kCells[c]->dwIcon, 560u);
    }
    EXPECT_STREQ(g->GetCell(2, dwBox), L"2");
    EXPECT_STREQ(g->GetCell(2, dwFree), L"0");
    // "Move Camera To Selected Entity": nothing without a row, the camera
    // before the composite's first instance with one.
    CGraphics_Camera* c = W().World().GetCamera();
    c->SetPosition(CMath_Vector3(1.0f, 50.0f, 1.0f));
    g->SetSelectedRow(0xFFFFFFFF);
    ReadAndChoose(2, [&] { ClickControl(s, 0); });
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(1.0f, 50.0f, 1.0f)));
    g->SetSelectedRow(dwBox);
    ReadAndChoose(2, [&] { ClickControl(s, 0); });
    EXPECT_FALSE(Near(c->GetPosition(), CMath_Vector3(1.0f, 50.0f, 1.0f)));
    Right(0);
}

// ---------------------------------------------------------------------------
// Placement in the 3D view

TEST_F(SLevelTab, AddModeClicksPlaceAndHoldsTurn)
{
    LookDownAt(72.0f, 66.0f);
    E()->LoadCompositeEntity(BoxFile);
    E()->SetVerticalTerrainOffset(CMath_Vector3(0.0f, 0.5f, 0.0f));
    CMath_VectorSpace& vs = W()->GetCompositePlacement();
    vs.Reset();
    vs.kRight = CMath_Vector3(0, 0, -1);
    vs.kFront = CMath_Vector3(1, 0, 0);
    CMath_Vector3 p;
    ASSERT_TRUE(PointAt(420, 310, p));
    // 249 ms places at the point + the offset with the placement axes; 250
    // and 251 do not.
    for (unsigned long dwHold : {249ul, 250ul, 251ul})
    {
        const unsigned long n = L()->GetNumEntities();
        ClickAt(420, 310, dwHold);
        ASSERT_EQ(L()->GetNumEntities(), dwHold < 250 ? n + 1 : n) << dwHold;
        if (dwHold < 250)
        {
            const CKyr_Entity* e = L()->GetIndexedEntity(n);
            EXPECT_TRUE(Near(e->vsPlacement.kPosition, p + CMath_Vector3(0, 0.5f, 0), 1e-3f));
            EXPECT_TRUE(Near(e->vsPlacement.kRight, CMath_Vector3(0, 0, -1)));
            EXPECT_TRUE(Near(e->vsPlacement.kFront, CMath_Vector3(1, 0, 0)));
            EXPECT_STREQ(L()->GetCompositeFile(static_cast<unsigned long>(e->GetCompositeIndex())), BoxFile);
            EXPECT_TRUE(Near(vs.kPosition, CMath_Vector3(0, 0, 0)));
        }
    }
    // A hold with a 157-pixel drag turns by 1.57 rad and places nothing.
    vs.Reset();
    const unsigned long n = L()->GetNumEntities();
    Send(WM_LBUTTONDOWN, At(300, 300));
    g_dwNow += 300;
    Send(WM_MOUSEMOVE, At(457, 300));
    Send(WM_LBUTTONUP, At(457, 300));
    EXPECT_EQ(L()->GetNumEntities(), n);
    EXPECT_TRUE(Near(vs.kFront, PushInMatrix(CMath_Vector3(0, 0, 1), MatrixRotateY(1.57f)), 1e-5f));
    // The move put the mouse-over point on the terrain.
    CMath_Vector3 q;
    PointAt(457, 300, q);
    EXPECT_TRUE(Near(W().World().GetTerrainEditor()->GetMouseOver(), q, 1e-3f));
    // A click on the sky places nothing.
    CGraphics_Camera* c = W().World().GetCamera();
    c->LookAt(CMath_Vector3(72.0f, 60.0f, 66.0f), CMath_Vector3(72.0f, 120.0f, 66.5f));
    c->SetupCamera();
    ClickAt(400, 300);
    EXPECT_EQ(L()->GetNumEntities(), n);
    E()->SetVerticalTerrainOffset(CMath_Vector3(0, 0, 0));
    vs.Reset();
}

TEST_F(SLevelTab, MoveModeSelectsDragsWithTheGizmoAndSnapsToTerrain)
{
    const unsigned long a = PlaceBox(70.0f, 66.0f), b = PlaceBox(76.0f, 66.0f);
    E()->SetCurrentEditMode(1);
    W()->GetController()->SetType(0);
    LookDownAt(70.0f, 66.0f);
    // A press on the entity selects it and the gizmo takes its space.
    g_kCursor = {0, 0}; // beside every handle
    Send(WM_LBUTTONDOWN, At(400, 300));
    Send(WM_LBUTTONUP, At(400, 300));
    ASSERT_EQ(E()->GetNumSelectedEntities(), 1u);
    CKyr_Entity* ea = L()->GetIndexedEntity(a);
    EXPECT_TRUE(Near(W()->GetController()->GetVSCurrent().kPosition, ea->vsPlacement.kPosition));
    // A press on the gizmo's x arrow (the cursor on it) keeps the selection,
    // whatever the ray meets.
    CGraphics_Camera* c = W().World().GetCamera();
    int xArrow = -1;
    for (int x = 400; x < 800 && xArrow < 0; ++x)
        if (W()->GetController()->_GetCurrentSelection(c, c->GetPosition(),
                                                        Normalize(c->GetRaycastDirection(float(x), 300.0f, 0)),
                                                        nullptr) == CVSController::Handle_X)
            xArrow = x;
    ASSERT_GE(xArrow, 0);
    g_kCursor = {xArrow, 300};
    Send(WM_LBUTTONDOWN, At(5, 5));
    EXPECT_EQ(W()->GetController()->GetCapturedHandle(), CVSController::Handle_X);
    EXPECT_EQ(E()->GetNumSelectedEntities(), 1u);
    // A drag: the gizmo moves the placement along x, the held move hands it
    // to the entity; with "Snap To Terrain" its y is the ground's.
    W()->bThirdPlacement = 1;
    g_dwNow += 300;
    g_kCursor = {xArrow - 60, 300};
    W()->GetController()->Update(c);
    Send(WM_MOUSEMOVE, At(xArrow - 60, 300));
    Send(WM_LBUTTONUP, At(xArrow - 60, 300));
    W()->bThirdPlacement = 0;
    const CMath_Vector3 kMoved = ea->vsPlacement.kPosition;
    EXPECT_LT(kMoved.x, 69.0f);
    EXPECT_NEAR(kMoved.z, 66.0f, 1e-3f);
    EXPECT_NEAR(kMoved.y, Ground(kMoved.x, kMoved.z), 1e-3f);
    EXPECT_EQ(W()->GetController()->GetCapturedHandle(), CVSController::None);
    // A press beside the gizmo re-selects by the ray: the other entity.
    g_kCursor = {0, 0};
    LookDownAt(76.0f, 66.0f);
    g_dwNow += 1000;
    Send(WM_LBUTTONDOWN, At(400, 300));
    Send(WM_LBUTTONUP, At(400, 300));
    ASSERT_EQ(E()->GetNumSelectedEntities(), 1u);
    EXPECT_EQ(CKyr_Level::GetRootOwner(E()->GetSelectedEntity(0)), L()->GetIndexedEntity(b));
    // With Shift a press toggles: the first box added, then removed.
    E()->SetCurrentEditMode(3);
    W()->bShiftHeld = 1;
    LookDownAt(kMoved.x, kMoved.z);
    Send(WM_LBUTTONDOWN, At(400, 300));
    Send(WM_LBUTTONUP, At(400, 300));
    EXPECT_EQ(E()->GetNumSelectedEntities(), 2u);
    Send(WM_LBUTTONDOWN, At(400, 300));
    Send(WM_LBUTTONUP, At(400, 300));
    EXPECT_EQ(E()->GetNumSelectedEntities(), 1u);
    W()->bShiftHeld = 0;
    // Beside everything without Shift: the selection is cleared.
    Send(WM_LBUTTONDOWN, At(5, 5));
    Send(WM_LBUTTONUP, At(5, 5));
    EXPECT_EQ(E()->GetNumSelectedEntities(), 0u);
}

// In the Move and the Rotate mode the entity takes the gizmo's placement
// only once the button has been held for more than 250 ms since that
// mode's own press, not since some earlier press in the Add mode.
TEST_F(SLevelTab, MoveAndRotateHoldCountsFromTheirOwnPress)
{
    const struct
    {
        unsigned long dwMode, dwGizmoType;
        float x;
    } kCases[] = {{1, CVSController::Type_Pan, 84.0f}, {2, CVSController::Type_Rotate, 90.0f}};
    CVSController* g = W()->GetController();
    for (const auto& k : kCases)
    {
        const unsigned long a = PlaceBox(k.x, 60.0f);
        CKyr_Entity* ea = L()->GetIndexedEntity(a);
        const CMath_Vector3 p = ea->vsPlacement.kPosition;
        LookDownAt(k.x, 60.0f);
        // An Add-mode hold long before: it places nothing.
        E()->SetCurrentEditMode(0);
        const unsigned long n = L()->GetNumEntities();
        ClickAt(620, 500, 1000);
        ASSERT_EQ(L()->GetNumEntities(), n);
        g_dwNow += 5000;
        E()->SetCurrentEditMode(k.dwMode);
        g->SetType(k.dwGizmoType);
        g_kCursor = {0, 0}; // beside every handle
        Send(WM_LBUTTONDOWN, At(400, 300));
        ASSERT_EQ(E()->GetNumSelectedEntities(), 1u) << k.dwMode;
        // What a drag would have made of the gizmo's placement by now.
        CMath_VectorSpace vs = g->GetVSCurrent();
        vs.kPosition.x += 2.0f;
        g->SetVSCurrent(vs);
        g_dwNow += 100;
        Send(WM_MOUSEMOVE, At(401, 300));
        EXPECT_TRUE(Near(ea->vsPlacement.kPosition, p, 1e-4f)) << "moved 100 ms after the press, mode " << k.dwMode;
        g_dwNow += 200;
        Send(WM_MOUSEMOVE, At(402, 300));
        EXPECT_TRUE(Near(ea->vsPlacement.kPosition, vs.kPosition, 1e-4f)) << "held 300 ms, mode " << k.dwMode;
        Send(WM_LBUTTONUP, At(402, 300));
        g_dwNow += 1000;
    }
    g->SetType(CVSController::Type_Pan);
}

// A drag of the X arrow with the real mouse on an entity 30 m below: from
// its first move the entity moves along x by as much as the cursor's ray
// moved on the arrow's drag plane through the entity, nothing more.
TEST_F(SLevelTab, ARealDragOfTheXArrowMovesTheEntityByTheMouseOnly)
{
    const unsigned long a = PlaceBox(86.0f, 72.0f);
    CKyr_Entity* ea = L()->GetIndexedEntity(a);
    E()->SetCurrentEditMode(1);
    CVSController* g = W()->GetController();
    g->SetType(CVSController::Type_Pan);
    LookDownAt(86.0f, 72.0f);
    g_kCursor = {0, 0}; // beside every handle
    Send(WM_LBUTTONDOWN, At(400, 300));
    Send(WM_LBUTTONUP, At(400, 300));
    ASSERT_EQ(E()->GetNumSelectedEntities(), 1u);
    const CMath_Vector3 p = ea->vsPlacement.kPosition;
    CGraphics_Camera* c = W().World().GetCamera();
    const CMath_Vector3 kEye = c->GetPosition();
    RECT r;
    GetClientRect(View(), &r);
    ASSERT_EQ(r.right, 800);
    ASSERT_EQ(r.bottom, 600);
    // The pixel on the X arrow's middle, and 40 pixels to its right.
    const CMath_Vector3 h =
        PushInMatrix(CVSController::DisplayCentre(kEye, p) + CMath_Vector3(0.6f, 0.0f, 0.0f), c->GetCameraMatrix());
    const POINT kFrom = {static_cast<LONG>(std::lround((h.x + 1.0f) * 400.0f)),
                         static_cast<LONG>(std::lround((1.0f - h.y) * 300.0f))};
    const POINT kTo = {kFrom.x + 40, kFrom.y};
    auto PlaneX = [&](POINT k) {
        const CMath_Vector3 d = c->GetRaycastDirection(float(k.x), float(k.y), 0);
        return (kEye + d * CMath_System::DistanceToPlane(kEye, d, p, CMath_Vector3(0, 1, 0))).x;
    };
    ASSERT_EQ(g->_GetCurrentSelection(c, kEye, c->GetRaycastDirection(float(kFrom.x), float(kFrom.y), 0), nullptr),
              CVSController::Handle_X);
    // The real cursor, and the view in front of the tool page for it.
    CVSController::SetCursorSource(nullptr);
    SetWindowPos(View(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    guitest::PumpIdle(30);
    const POINT s0 = guitest::ClientToScreenPoint(View(), kFrom.x, kFrom.y);
    const POINT s1 = guitest::ClientToScreenPoint(View(), kTo.x, kTo.y);
    guitest::MoveTo(s0);
    guitest::PumpIdle(20);
    guitest::Press(s0);
    EXPECT_TRUE(guitest::PumpUntil([&] { return g->GetCapturedHandle() == CVSController::Handle_X; }));
    g_dwNow += 300; // held
    guitest::MoveTo(s1);
    EXPECT_TRUE(guitest::PumpUntil([&] { return W()->GetMouseTracker()->GetMouseX() == float(kTo.x); }));
    g->Update(c); // the frame tick, with the cursor where it now is
    guitest::MoveTo(POINT{s1.x, s1.y + 1});
    EXPECT_TRUE(guitest::PumpUntil([&] { return Near(ea->vsPlacement.kPosition, g->GetVSCurrent().kPosition); }));
    guitest::Release(POINT{s1.x, s1.y + 1});
    EXPECT_TRUE(guitest::PumpUntil([&] { return g->GetCapturedHandle() == CVSController::None; }));
    SetWindowPos(Host()->lpToolPage->GetHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    guitest::PumpIdle(30);
    const CMath_Vector3 q = ea->vsPlacement.kPosition;
    const float fExpected = PlaneX(kTo) - PlaneX(kFrom);
    EXPECT_GT(fExpected, 0.5f);
    EXPECT_NEAR(q.x - p.x, fExpected, 0.02f);
    EXPECT_NEAR(q.y, p.y, 1e-4f);
    EXPECT_NEAR(q.z, p.z, 1e-4f);
}

TEST_F(SLevelTab, GridModesAndEntityOrientationFromThePress)
{
    const unsigned long a = PlaceBox(80.0f, 78.0f);
    CKyr_Entity* ea = L()->GetIndexedEntity(a);
    CMath_VectorSpace turned;
    turned.Reset();
    turned.kPosition = ea->vsPlacement.kPosition;
    turned.kRight = CMath_Vector3(0, 0, -1);
    turned.kFront = CMath_Vector3(1, 0, 0);
    E()->SelectEntity(CMath_Vector3(80.0f, Ground(80, 78) + 10.0f, 78.0f), CMath_Vector3(0, -1, 0), 0);
    E()->SetSelectedEntityVS(0, turned);
    E()->DeSelectEntities();
    // Mode 7 on empty ground keeps the axes; on the entity it copies its
    // axes and keeps the placement's position.
    E()->SetCurrentEditMode(7);
    CMath_VectorSpace& vs = W()->GetCompositePlacement();
    vs.Reset();
    vs.kPosition = CMath_Vector3(1, 2, 3);
    LookDownAt(88.0f, 78.0f);
    ClickAt(400, 300);
    EXPECT_TRUE(Near(vs.kRight, CMath_Vector3(1, 0, 0)));
    LookDownAt(80.0f, 78.0f);
    ClickAt(400, 300);
    EXPECT_TRUE(Near(vs.kRight, CMath_Vector3(0, 0, -1)) && Near(vs.kFront, CMath_Vector3(1, 0, 0)));
    EXPECT_TRUE(Near(vs.kPosition, CMath_Vector3(1, 2, 3)));
    vs.Reset();
    // Modes 4, 5, 6 and 8 set the grid from the entity under the mouse.
    CMath_VectorSpace& g = W()->GetGridPlane();
    for (unsigned long m : {4ul, 5ul, 6ul, 8ul})
    {
        g.Reset();
        E()->SetCurrentEditMode(m);
        ClickAt(400, 300);
        const bool bPosition = !Near(g.kPosition, CMath_Vector3(0, 0, 0));
        const bool bAxes = !Near(g.kRight, CMath_Vector3(1, 0, 0));
        EXPECT_TRUE(bPosition || bAxes) << m;
        EXPECT_EQ(bAxes, m == 5 || m == 8) << m;
    }
    g.Reset();
}

TEST(LevelTool, MessagesBeforeTheWorldIsReadyDoNothing)
{
    worldtest::CWorldPlugin kWorld(L"tests\\plugin_world_no_level", false);
    ASSERT_EQ(kWorld->GetWorld().IsInitialized(), 0);
    for (unsigned int m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN})
        EXPECT_EQ(kWorld->MessageLoop_Models_Plugin(kWorld.View(), m, VK_DELETE, 0), Res_Error) << m;
    EXPECT_EQ(kWorld->ExecuteAction_Models(22), Res_Ok); // no statistics grid: nothing
    EXPECT_EQ(kWorld->ExecuteAction_Models(23), Res_Error);
    EXPECT_EQ(kWorld->UpdateEntityNameEdit(), Res_Error);
}

// ---------------------------------------------------------------------------
// The round trip: the tab's controls and the 3D view, File -> Save, the
// game's level reader

namespace
{
struct SRecord
{
    std::wstring kFile, kName;
    unsigned long dwFlags;
    CMath_VectorSpace vs;
};

SRecord RecordOf(CKyr_Level* lpLevel, unsigned long i)
{
    CKyr_Entity* e = lpLevel->GetIndexedEntity(i);
    const int c = e->GetCompositeIndex();
    return {c >= 0 ? lpLevel->GetCompositeFile(static_cast<unsigned long>(c)) : L"", e->GetName(), e->GetFlags(),
            e->vsPlacement};
}

// The instances of a level folder as the game reads them.
std::vector<SRecord> ReadLevel(const std::wstring& kFolder)
{
    std::vector<SRecord> k;
    CKyr_WorldInitData kMap;
    EXPECT_EQ(kMap.LoadFromFile((kFolder + L"\\mapinfo.txt").c_str(), nullptr), Res_Ok);
    CKyr_Level kLevel;
    EXPECT_EQ(kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr), Res_Ok);
    EXPECT_EQ(kLevel.LoadFromFile((kFolder + L"\\level.level_data").c_str(), nullptr), Res_Ok);
    for (unsigned long i = 0; i < kLevel.GetNumEntities(); ++i)
        k.push_back(RecordOf(&kLevel, i));
    kLevel.Destroy();
    return k;
}

bool SameRecord(const SRecord& a, const SRecord& b)
{
    return a.kFile == b.kFile && a.kName == b.kName && a.dwFlags == b.dwFlags &&
           Near(a.vs.kPosition, b.vs.kPosition, 1e-3f) && Near(a.vs.kRight, b.vs.kRight, 1e-4f) &&
           Near(a.vs.kFront, b.vs.kFront, 1e-4f);
}
} // namespace

TEST_F(SLevelTab, PlacedNamedFlaggedMovedAndDeletedEntitiesReachTheSavedLevel)
{
    CGui_Window* m = Manipulation();
    // An entity to delete later, and the level as it stands, saved and
    // read back.
    const unsigned long dwDoomed = PlaceBox(50.0f, 90.0f);
    ASSERT_EQ(W()->SaveMap(nullptr), Res_Ok);
    const std::vector<SRecord> kBefore = ReadLevel(W().Level().Folder());
    ASSERT_EQ(kBefore.size(), L()->GetNumEntities());
    // A right click on "entities\prop.entity" in the tree, "Add", "Rotate
    // East", "VERTICAL OFFSET" -> "+0.50 meters", a click on the terrain.
    W()->UpdateTree_Models(W()->GetModelTree());
    auto* lpEntities = dynamic_cast<CGui_TreeEx*>(W()->GetModelTree())->GetTree()->GetRootFolder()->kSubFolders[0];
    SGui_TreeClickInfoEx k{};
    k.dwDepth = 2;
    k.dwKind = SGui_TreeClickInfoEx::KindKey;
    for (unsigned long i = 0; i < lpEntities->kKeys.GetNumItems(); ++i)
        if (std::wstring(lpEntities->kKeys[i]->kKeyName.Get()) == L"prop.entity")
            k.dwPath[1] = i;
    E()->Clear();
    SendMessageW(Right(0)->GetHwnd(), RightClick, 0, reinterpret_cast<LPARAM>(&k));
    ASSERT_STREQ(E()->GetCompositeFile(), PropFile);
    ClickControl(m, 2);
    ClickControl(m, 32);
    ReadAndChoose(4, [&] { ClickControl(m, 39); });
    ASSERT_TRUE(Near(E()->GetVerticalTerrainOffset(), CMath_Vector3(0, 0.5f, 0)));
    LookDownAt(60.0f, 90.0f);
    CMath_Vector3 kHit;
    ASSERT_TRUE(PointAt(400, 300, kHit));
    ClickAt(400, 300);
    ASSERT_EQ(L()->GetNumEntities(), kBefore.size() + 1);
    // "Select" and a click on it; on "Flags" the name typed with Enter and
    // "Does Not Cast Shadows".
    ClickControl(m, 5);
    ClickAt(400, 300);
    ASSERT_EQ(E()->GetNumSelectedEntities(), 1u);
    CGui_Window* f = Flags();
    Type(f, 1, L"door_1");
    ClickControl(f, 6);
    ASSERT_EQ(E()->GetSelectedEntityFlags() & 0x80u, 0x80u);
    // "Move", then a drag of the gizmo's x arrow.
    m = Manipulation();
    ClickControl(m, 3);
    ASSERT_EQ(E()->GetCurrentEditMode(), 1u);
    CGraphics_Camera* c = W().World().GetCamera();
    g_kCursor = {0, 0};
    ClickAt(400, 300); // the entity again: the gizmo on it
    int xArrow = -1;
    for (int x = 400; x < 800 && xArrow < 0; ++x)
        if (W()->GetController()->_GetCurrentSelection(c, c->GetPosition(),
                                                        Normalize(c->GetRaycastDirection(float(x), 300.0f, 0)),
                                                        nullptr) == CVSController::Handle_X)
            xArrow = x;
    ASSERT_GE(xArrow, 0);
    g_kCursor = {xArrow, 300};
    Send(WM_LBUTTONDOWN, At(xArrow, 300));
    g_dwNow += 300;
    g_kCursor = {xArrow + 50, 300};
    W()->GetController()->Update(c);
    Send(WM_MOUSEMOVE, At(xArrow + 50, 300));
    Send(WM_LBUTTONUP, At(xArrow + 50, 300));
    g_kCursor = {0, 0};
    // Another entity selected and the key of "deleteselectedentities".
    E()->SelectEntity(CMath_Vector3(50.0f, Ground(50, 90) + 10.0f, 90.0f), CMath_Vector3(0, -1, 0), 0);
    ASSERT_EQ(CKyr_Level::GetRootOwner(E()->GetSelectedEntity(0)), L()->GetIndexedEntity(dwDoomed));
    W()->GetKeyTable()->BindKey(0, 0, VK_DELETE, 18);
    Send(WM_KEYDOWN, 0, VK_DELETE);
    W()->GetKeyTable()->BindKey(0, 0, VK_DELETE, 0xFFFFFFFF);
    // File -> Save, and the game's reader.
    ASSERT_EQ(W()->SaveMap(nullptr), Res_Ok);
    const std::vector<SRecord> kAfter = ReadLevel(W().Level().Folder());
    ASSERT_EQ(kAfter.size(), kBefore.size());
    const auto kNew = std::find_if(kAfter.begin(), kAfter.end(), [](const SRecord& r) { return r.kName == L"door_1"; });
    ASSERT_NE(kNew, kAfter.end());
    EXPECT_EQ(kNew->kFile, PropFile);
    EXPECT_EQ(kNew->dwFlags & 0x80u, 0x80u);
    EXPECT_TRUE(Near(kNew->vs.kRight, CMath_Vector3(0, 0, -1)));
    EXPECT_TRUE(Near(kNew->vs.kFront, CMath_Vector3(1, 0, 0)));
    EXPECT_NEAR(kNew->vs.kPosition.y, kHit.y + 0.5f, 1e-3f);
    EXPECT_NEAR(kNew->vs.kPosition.z, kHit.z, 1e-3f);
    EXPECT_GT(kNew->vs.kPosition.x, kHit.x + 0.5f);
    const std::vector<unsigned char> kBytes = ReadBytes(W().Level().Path(L"level.level_data"));
    std::wstring kText;
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        kText += static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8));
    const size_t nName = kText.find(L"door_1");
    ASSERT_NE(nName, std::wstring::npos);
    EXPECT_NE(kText.find(L"nocastshadows", nName), std::wstring::npos); // the level file's word for 0x80
    // The deleted one is gone, every other instance is unchanged, in order.
    std::vector<SRecord> kKept;
    for (size_t i = 0; i < kBefore.size(); ++i)
        if (i != dwDoomed)
            kKept.push_back(kBefore[i]);
    std::vector<SRecord> kOthers;
    for (const SRecord& r : kAfter)
        if (r.kName != L"door_1")
            kOthers.push_back(r);
    ASSERT_EQ(kOthers.size(), kKept.size());
    for (size_t i = 0; i < kKept.size(); ++i)
        EXPECT_TRUE(SameRecord(kOthers[i], kKept[i])) << i;
    E()->SetVerticalTerrainOffset(CMath_Vector3(0, 0, 0));
    W()->GetCompositePlacement().Reset();
    E()->SetCurrentEditMode(0);
}
