// The "Rivers" tab of the booted plug-in on a copy of the small sample
// level: the page's controls and grid, the edit table with its clamps and
// bad texts, the menus by real input, the buttons, "Load..." and "Save...",
// and the 3D-view tool by synthetic messages under a fake clock.
#include "plugin_world_panels_support.h"

#include "core_graphics_camera.h"
#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_grid.h"
#include "core_gui_scrollbar.h"
#include "core_system_timer.h"
#include "plugin_world_rivers_editor.h"
#include "ulmex_kyr_world.h"

#include <cmath>
#include <memory>

using namespace panelstest;

namespace
{
typedef CPluginSystem P;
typedef CKyr_RiverSystemEditor E;

unsigned long g_dwNow = 100000;
unsigned long FakeClock() { return g_dwNow; }

POINT Centre(CGui_Window* lpControl)
{
    return guitest::ClientToScreenPoint(lpControl->GetHwnd(), lpControl->GetWidth() / 2, lpControl->GetHeight() / 2);
}

// One booted plug-in serves the suite's cases. Each case starts as a fresh
// boot would leave it: the level's own geometries only, the boot's edit
// mode, "Render Lines", "Move Time", width slider, glow switch and key
// table, the tab in front; then a fresh geometry of its own. A case that
// changes the level's own geometries says so with LevelChanged(), and the
// next case gets a boot of its own.
struct SRiversTab : ::testing::Test
{
    static void TearDownTestSuite() { Drop(); }
    void SetUp() override
    {
        SetTimerClock(&FakeClock);
        if (!lpWorld)
            Boot();
        s = lpWorld->Get();
        e = s->GetWorld().GetRiverSystemEditor();
        lpPage = s->GetRiversPage();
        ASSERT_NE(lpPage, nullptr);
        ASSERT_NE(s->GetRiversGrid(), nullptr);
        PutBack();
        s->bGridPlacement = 0;
        s->bEntityPlacement = 0;
        dwFirst = e->GetNumGeometry();
        ASSERT_EQ(dwFirst, kBooted.dwGeometries);
        Click(1); // a fresh geometry of its own, current
        ASSERT_EQ(e->GetCurrentGeometry(), dwFirst);
        s->GetSceneRenderData().lpCamera = s->GetWorld().GetCamera();
        Aim(CMath_Vector3(70.0f, 0.0f, 71.0f));
    }
    void TearDown() override
    {
        if (bLevelChanged)
            Drop();
        bLevelChanged = false;
        SetTimerClock(nullptr);
    }
    // The case changed the level's own geometries: the next case boots anew.
    static void LevelChanged() { bLevelChanged = true; }
    // The camera 40 m above the target, looking at it.
    void Aim(const CMath_Vector3& kTarget)
    {
        CGraphics_Camera* c = s->GetWorld().GetCamera();
        c->SetViewport(800.0f, 600.0f);
        c->LookAt(kTarget + CMath_Vector3(0.0f, 40.0f, -8.0f), kTarget);
        c->SetupCamera();
    }
    Result Page(unsigned int uMessage, unsigned long dwID)
    {
        return s->MessageLoop_Rivers(lpPage->GetHwnd(), uMessage, dwID, 0);
    }
    Result Click(unsigned long dwID) { return Page(WM_USER + 100, dwID); }
    // The text typed into an edit and confirmed; the edit's text after.
    std::wstring Type(unsigned long dwID, const wchar_t* lpText)
    {
        CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwID));
        EXPECT_NE(lpEdit, nullptr) << dwID;
        if (!lpEdit)
            return L"";
        lpEdit->SetText(lpText);
        EXPECT_EQ(Page(WM_USER + 106, dwID), Res_Ok);
        return lpEdit->GetText();
    }
    std::wstring Text(unsigned long dwID)
    {
        CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwID));
        return lpEdit ? lpEdit->GetText() : L"<none>";
    }
    Result Send(unsigned int uMessage, int x, int y, unsigned long long wParam = 0)
    {
        return s->MessageLoop_Rivers_Plugin(nullptr, uMessage, wParam, MAKELPARAM(x, y));
    }
    // A press at (x, y) and the release dwHeld ms later.
    void Press(int x, int y, unsigned long dwHeld)
    {
        EXPECT_EQ(Send(WM_LBUTTONDOWN, x, y), Res_Error);
        g_dwNow += dwHeld;
        EXPECT_EQ(Send(WM_LBUTTONUP, x, y), Res_Error);
    }
    unsigned long Nodes() { return e->GetNumNodes(e->GetCurrentGeometry()); }
    CMath_Vector3 Node(unsigned long n)
    {
        const E::Key* k = s->GetWorld().GetRiverSystem()->GetGeometry(e->GetCurrentGeometry())->GetCourse()->GetData()->Get(n);
        return k ? CMath_Vector3(k->fValue[3], k->fValue[4], k->fValue[5]) : CMath_Vector3(-1, -1, -1);
    }
    // The terrain point under the screen point (the tool's own ray).
    CMath_Vector3 Ground(int x, int y)
    {
        CGraphics_Camera* c = s->GetWorld().GetCamera();
        CMath_Vector3 d = Normalize(c->GetRaycastDirection(float(x), float(y), 0));
        float t = -1.0f;
        CMath_Vector3 p(0, 0, 0);
        s->_GetMouseOverPoint(c->GetPosition(), d, 0, 0, 0, &t, &p);
        EXPECT_GT(t, 0.0f);
        return p;
    }

private:
    // What the boot left that a case may change and SetUp puts back.
    struct SBooted
    {
        SKeyTables kKeys;
        unsigned long dwGeometries, dwMode;
        int bRenderLines, bMoveTime, bGlow, iWidth;
    };
    static void Boot()
    {
        lpWorld = new CPanelsWorld(L"rivers_tab", P::Tab_Rivers);
        P* p = lpWorld->Get();
        kBooted.kKeys.Read(p);
        E* r = p->GetWorld().GetRiverSystemEditor();
        kBooted.dwGeometries = r->GetNumGeometry();
        kBooted.dwMode = r->GetEditMode();
        CGui_Window* lpRivers = p->GetRiversPage();
        kBooted.bRenderLines = lpRivers && lpRivers->GetButton(40) ? lpRivers->GetButton(40)->GetPressed() : 0;
        kBooted.bMoveTime = lpRivers && lpRivers->GetButton(41) ? lpRivers->GetButton(41)->GetPressed() : 1;
        kBooted.bGlow = p->GetWorld().GetRenderGlowOfScriptedEntities();
        CGui_Slider* lpSlider = lpRivers ? dynamic_cast<CGui_Slider*>(lpRivers->GetControl(37)) : nullptr;
        kBooted.iWidth = lpSlider ? lpSlider->GetDataUpper() : 100;
    }
    static void Drop()
    {
        delete lpWorld;
        lpWorld = nullptr;
    }
    // Each through the page, as a user would put it back.
    void PutBack()
    {
        kBooted.kKeys.BindBack(s);
        s->GetTabControl()->ActivateTab(P::Tab_Rivers);
        while (e->GetNumGeometry() > kBooted.dwGeometries)
        {
            e->ActivateGeometry(e->GetNumGeometry() - 1);
            Click(2);
        }
        Click(15 + kBooted.dwMode);
        lpPage->GetButton(40)->SetPressed(kBooted.bRenderLines);
        Click(40);
        lpPage->GetButton(41)->SetPressed(kBooted.bMoveTime);
        Click(41);
        if (CGui_Slider* lpSlider = dynamic_cast<CGui_Slider*>(lpPage->GetControl(37)))
        {
            lpSlider->SetDataUpper(kBooted.iWidth);
            Page(WM_USER + 106, 37);
        }
        s->GetWorld().SetRenderGlowOfScriptedEntities(kBooted.bGlow);
        s->RefreshCurrentTab();
        CGui_Window* lpTool = Host()->lpToolPage;
        SetWindowPos(lpTool->GetHwnd(), HWND_TOP, 0, 0, 1400, 580, SWP_SHOWWINDOW);
        lpTool->RefreshSize();
        lpTool->Resize();
        guitest::PumpIdle(30);
    }
    static inline SBooted kBooted;
    static inline bool bLevelChanged = false;
    static inline CPanelsWorld* lpWorld = nullptr;

protected:
    P* s = nullptr;
    E* e = nullptr;
    CGui_Window* lpPage = nullptr;
    unsigned long dwFirst = 0;
};
} // namespace

TEST_F(SRiversTab, ControlsGridAndAnswers)
{
    struct SControl
    {
        unsigned long dwID;
        const wchar_t* lpCaption;
    } kButtons[] = {{0, L"Geometry Mode"}, {1, L"Add Geometry"},  {2, L"Delete Geometry"}, {3, L"Refresh Geometry"},
                    {5, L"Segments per Width"}, {8, L"Wave Amplitude"}, {42, L"Reflection Noise 1"},
                    {66, L"Distortion"}, {14, L"Node Mode"}, {15, L"Add Node"}, {16, L"Move Node"},
                    {17, L"Select Node"}, {36, L"Width At Node"}, {18, L"X"}, {24, L"Z"}, {33, L"Z"},
                    {38, L"Load..."}, {39, L"Save..."}, {40, L"Render Lines"}, {41, L"Move Time"},
                    {69, L"Load Material"}};
    for (const SControl& c : kButtons)
    {
        CGui_Button* b = lpPage->GetButton(c.dwID);
        ASSERT_NE(b, nullptr) << c.dwID;
        EXPECT_STREQ(b->GetText().Get(), c.lpCaption) << c.dwID;
    }
    for (unsigned long dwEdit : {6ul, 9ul, 12ul, 43ul, 67ul, 19ul, 22ul, 25ul, 28ul, 34ul})
        EXPECT_NE(dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwEdit)), nullptr) << dwEdit;
    CGui_Slider* lpSlider = dynamic_cast<CGui_Slider*>(lpPage->GetControl(37));
    ASSERT_NE(lpSlider, nullptr);
    EXPECT_EQ(lpSlider->GetMin(), 10);
    EXPECT_EQ(lpSlider->GetMax(), 1000);
    EXPECT_EQ(lpPage->GetButton(40)->GetPressed(), 0);
    EXPECT_EQ(lpPage->GetButton(41)->GetPressed(), 1);
    CGui_Grid* g = s->GetRiversGrid();
    ASSERT_EQ(g->GetNumColumns(), 5u);
    const wchar_t* kTitles[] = {L"id", L"number of nodes", L"width", L"amplitude", L"frequency"};
    const unsigned long kWidths[] = {60, 140, 140, 140, 140};
    for (unsigned long i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(g->GetColumnTitle(i), kTitles[i]);
        EXPECT_EQ(g->GetColumn(i)->dwWidth, kWidths[i]);
    }
    EXPECT_EQ(g->GetLeftOffset(), 32);
    // The fresh geometry's row, selected, and its edits.
    ASSERT_EQ(g->GetNumRows(), e->GetNumGeometry());
    EXPECT_EQ(g->GetSelectedRow(), dwFirst);
    EXPECT_STREQ(g->GetCell(2, dwFirst), L"5");
    EXPECT_STREQ(g->GetCell(3, dwFirst), L"0.050000 m");
    EXPECT_STREQ(g->GetCell(4, dwFirst), L"6 Hz");
    EXPECT_EQ(Text(6), L"5");
    EXPECT_EQ(Text(9), L"0.05 m");
    EXPECT_EQ(Text(12), L"6 Hz");
    EXPECT_EQ(Text(67), L"0.200");
    EXPECT_EQ(Text(19), L"0.000");
    // Answers: clicks and changes 1 for every id, others 0.
    EXPECT_EQ(Click(999), Res_Ok);
    EXPECT_EQ(Page(WM_USER + 106, 999), Res_Ok);
    EXPECT_EQ(Page(WM_USER + 101, 1), Res_Error);
    EXPECT_EQ(s->MessageLoop_Rivers(nullptr, WM_USER + 100, 1, 0), Res_Error) << "no toolkit window";
}

TEST_F(SRiversTab, EditsClampStoreAndShowTheirFormat)
{
    const unsigned long g = dwFirst;
    struct SCase
    {
        unsigned long dwEdit;
        const wchar_t* lpText;
        const wchar_t* lpShown;
    } kCases[] = {
        {6, L"0", L"1"},          {6, L"25", L"10"},         {6, L"-1", L"10"},        {6, L"abc", L"10"},
        {9, L"0.001", L"0.01 m"}, {12, L"7.9", L"7 Hz"},     {58, L"1.5", L"1.000"},   {58, L"abc", L"1.000"},
        {49, L"0.5", L"1.0"},     {55, L"2000", L"1000.000"}, {67, L"0.5", L"0.500"},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(Type(c.dwEdit, c.lpText), c.lpShown) << c.dwEdit << " " << c.lpText;
    EXPECT_EQ(e->GetGeometryNumberOfSegments(g), 10u);
    EXPECT_FLOAT_EQ(e->GetGeometryWaveAmplitude(g), 0.01f);
    EXPECT_FLOAT_EQ(e->GetGeometryWaveFrequency(g), 7.9f) << "stored as typed";
    EXPECT_STREQ(s->GetRiversGrid()->GetCell(4, g), L"7 Hz");
    EXPECT_EQ(e->GetGeometryWaveColorR(g), 1.0f);
    EXPECT_FLOAT_EQ(e->GetGeometryWaveDistortion(g), 0.5f);
    // Bad texts in every edit: each value finite and inside its range.
    struct SRange
    {
        unsigned long dwEdit;
        float fMin, fMax;
        float (E::*fnGet)(unsigned long);
    } kRanges[] = {{9, 0.01f, 0.3f, &E::GetGeometryWaveAmplitude},
                   {12, 0.01f, 50.0f, &E::GetGeometryWaveFrequency},
                   {43, 0.01f, 20.0f, &E::GetGeometryWaveReflectionMultiplier1},
                   {46, 0.01f, 20.0f, &E::GetGeometryWaveReflectionMultiplier2},
                   {49, 1.0f, 10.0f, &E::GetGeometryWaveReflectionBrightness},
                   {52, 1.0f, 10.0f, &E::GetGeometryWaveSpecularBrightness},
                   {55, 0.1f, 1000.0f, &E::GetGeometryWaveSpecularPower},
                   {58, 0.0f, 1.0f, &E::GetGeometryWaveColorR},
                   {61, 0.0f, 1.0f, &E::GetGeometryWaveColorG},
                   {64, 0.0f, 1.0f, &E::GetGeometryWaveColorB},
                   {67, 0.01f, 1.0f, &E::GetGeometryWaveDistortion}};
    const wchar_t* kBad[] = {L"nan", L"inf", L"-inf", L"-1", L"1e39", L"123456789012345678901234567890"};
    for (const SRange& r : kRanges)
        for (const wchar_t* lpText : kBad)
        {
            Type(r.dwEdit, lpText);
            const float v = (e->*r.fnGet)(g);
            EXPECT_TRUE(std::isfinite(v)) << r.dwEdit << " " << lpText;
            EXPECT_GE(v, r.fMin) << r.dwEdit << " " << lpText;
            EXPECT_LE(v, r.fMax) << r.dwEdit << " " << lpText;
        }
    for (const wchar_t* lpText : kBad)
    {
        Type(6, lpText);
        EXPECT_GE(e->GetGeometryNumberOfSegments(g), 1u);
        EXPECT_LE(e->GetGeometryNumberOfSegments(g), 10u);
    }
}

TEST_F(SRiversTab, PositionEditsAndWidthReachOnlyTheSelectedNode)
{
    e->AddNode(CMath_Vector3(60, 1, 60));
    e->AddNode(CMath_Vector3(64, 1, 60));
    EXPECT_EQ(Type(19, L"12.5"), L"12.500") << "no selection: the typed component shown";
    EXPECT_EQ(Node(0).x, 60.0f);
    EXPECT_EQ(Node(1).x, 64.0f);
    // A selected node takes the typed component; a text that is no number
    // keeps it.
    e->SetEditMode(E::Mode_SelectNode);
    CKyr_RiverSystem::CGeometry* lpGeometry = s->GetWorld().GetRiverSystem()->GetGeometry(dwFirst);
    ASSERT_NE(lpGeometry, nullptr);
    CGraphics_Camera* c = s->GetWorld().GetCamera();
    Aim(CMath_Vector3(64, 1, 60));
    const CMath_Vector3 h = PushInMatrix(CMath_Vector3(64, 1, 60), c->GetCameraMatrix());
    D3DXVECTOR3 p;
    Host()->kGraphics.HomoToScreen(p, h.x, h.y, h.z);
    s->GetMouseTracker()->SetMousePos(p.x, p.y);
    e->SelectNode(s->GetSceneRenderData(), *s->GetMouseTracker());
    ASSERT_EQ(e->GetSelectedNode(), 1u);
    EXPECT_EQ(Type(22, L"3.25"), L"3.250");
    EXPECT_EQ(Type(25, L"abc"), L"60.000");
    EXPECT_EQ(Node(1).y, 3.25f);
    EXPECT_EQ(Node(1).z, 60.0f);
    CGui_Slider* lpSlider = dynamic_cast<CGui_Slider*>(lpPage->GetControl(37));
    ASSERT_NE(lpSlider, nullptr);
    lpSlider->SetDataUpper(250);
    Page(WM_USER + 106, 37);
    EXPECT_FLOAT_EQ(lpGeometry->GetCourse()->GetData()->Get(1)->fValue[6], 2.5f);
}

TEST_F(SRiversTab, ButtonsLoadSaveAndRenderLines)
{
    LevelChanged(); // "Load..." replaces the level's own geometries
    // "Render Lines" hides the world's rivers and shows the aids, and back.
    CGui_Button* b = lpPage->GetButton(40);
    b->SetPressed(1);
    Click(40);
    EXPECT_EQ(e->GetRenderLines(), 1);
    EXPECT_EQ(s->GetWorld().GetRenderRiverSystem(), 0);
    b->SetPressed(0);
    Click(40);
    EXPECT_EQ(e->GetRenderLines(), 0);
    EXPECT_EQ(s->GetWorld().GetRenderRiverSystem(), 1);
    // Modes highlight their button.
    Click(16);
    EXPECT_EQ(e->GetEditMode(), E::Mode_MoveNode);
    Click(15);
    EXPECT_EQ(e->GetEditMode(), E::Mode_AddNode);
    // "Save..." writes no file and switches the glow on.
    s->GetWorld().SetRenderGlowOfScriptedEntities(0);
    wchar_t szFolder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    const std::wstring kTemp = std::wstring(szFolder) + L"\\tests\\rivers_tab_load";
    CreateDirectoryW((std::wstring(szFolder) + L"\\tests").c_str(), nullptr);
    CreateDirectoryW(kTemp.c_str(), nullptr);
    ASSERT_TRUE(SetCurrentDirectoryW(kTemp.c_str()));
    Click(39);
    EXPECT_FALSE(FileExists(L"rivers.txt"));
    EXPECT_EQ(s->GetWorld().GetRenderGlowOfScriptedEntities(), 1);
    // "Load..." replaces every geometry from rivers.txt (written by the
    // game's river writer).
    {
        CKyr_RiverSystem kFile;
        for (int i = 0; i < 2; ++i)
        {
            CKyr_RiverSystem::CGeometry* g = kFile.AddGeometry();
            g->dwSegmentsPerWidth = 3 + i;
            E::Key* k = g->GetCourse()->Add();
            *k = E::Key();
            k->fValue[6] = 1.0f;
        }
        kFile.SaveToFile(L"rivers.txt");
    }
    Click(38);
    DeleteFileW(L"rivers.txt");
    SetCurrentDirectoryW(szFolder);
    RemoveDirectoryW(kTemp.c_str());
    ASSERT_EQ(e->GetNumGeometry(), 2u);
    EXPECT_EQ(e->GetGeometryNumberOfSegments(1), 4u);
    EXPECT_EQ(s->GetRiversGrid()->GetNumRows(), 2u);
    EXPECT_STREQ(s->GetRiversGrid()->GetCell(2, 1), L"4");
    // "Delete Geometry" down to none: an empty grid and zeros.
    e->ActivateGeometry(1);
    Click(2);
    Click(2);
    Click(2);
    EXPECT_EQ(e->GetNumGeometry(), 0u);
    EXPECT_EQ(s->GetRiversGrid()->GetNumRows(), 0u);
    EXPECT_EQ(Text(6), L"0");
    EXPECT_EQ(Text(9), L"0.00 m");
    EXPECT_EQ(Text(12), L"0 Hz");
    EXPECT_EQ(Text(55), L"0.000");
}

TEST_F(SRiversTab, MenusByRealInputAndTheTabRefresh)
{
    const unsigned long g = dwFirst;
    // "0.05 m" is the sixth item: the first Down lights the first.
    e->SetGeometryWaveAmplitude(g, 0.2f);
    WithAnswer([] { guitest::AnswerMenu(6); }, [&] { guitest::Click(Centre(lpPage->GetControl(10))); guitest::PumpIdle(30); });
    EXPECT_EQ(e->GetGeometryWaveAmplitude(g), 0.05f);
    EXPECT_EQ(Text(9), L"0.05 m");
    // Closed without a choice: nothing changes.
    WithAnswer([] { guitest::AnswerMenu(0, VK_ESCAPE); },
               [&] { guitest::Click(Centre(lpPage->GetControl(7))); guitest::PumpIdle(30); });
    EXPECT_EQ(e->GetGeometryNumberOfSegments(g), 5u);
    WithAnswer([] { guitest::AnswerMenu(3); }, [&] { guitest::Click(Centre(lpPage->GetControl(7))); guitest::PumpIdle(30); });
    EXPECT_EQ(e->GetGeometryNumberOfSegments(g), 3u);
    // Switching to the tab refreshes grid and edits.
    e->AddGeometry();
    e->SetGeometryWaveFrequency(e->GetCurrentGeometry(), 12.5f);
    s->GetTabControl()->ActivateTab(P::Tab_Terrain);
    guitest::PumpIdle(30);
    s->GetTabControl()->ActivateTab(P::Tab_Rivers);
    guitest::PumpIdle(30);
    s->RefreshCurrentTab();
    EXPECT_EQ(s->GetRiversGrid()->GetNumRows(), e->GetNumGeometry());
    EXPECT_EQ(Text(12), L"12 Hz");
}

TEST_F(SRiversTab, ShortClicksAddNodesOnTheTerrain)
{
    const int x = 400, y = 300;
    EXPECT_EQ(Send(WM_MOUSEMOVE, x, y), Res_Error);
    const CMath_Vector3 kGround = Ground(x, y);
    EXPECT_TRUE(Near(e->GetLastMouseOverPosition(), kGround, 1e-3f));
    Press(x, y, 300);
    EXPECT_EQ(Nodes(), 0u) << "held 300 ms: no click";
    Press(x, y, 100);
    ASSERT_EQ(Nodes(), 1u);
    EXPECT_TRUE(Near(Node(0), kGround, 1e-3f));
    // Over the sky: nothing.
    CGraphics_Camera* c = s->GetWorld().GetCamera();
    c->LookAt(CMath_Vector3(70, 40, 71), CMath_Vector3(70, 80, 120));
    c->SetupCamera();
    Press(x, y, 50);
    EXPECT_EQ(Nodes(), 1u);
}

TEST_F(SRiversTab, PressesPickDragsMoveOnlyInMoveMode)
{
    Press(300, 300, 50);
    Press(500, 300, 50);
    ASSERT_EQ(Nodes(), 2u);
    const CMath_Vector3 a = Node(0), b = Node(1);
    Click(16); // "Move Node"
    // A press away from every node deselects; the drag then moves nothing.
    // (The press picks where the last move left the pointer.)
    Send(WM_MOUSEMOVE, 100, 500);
    Send(WM_LBUTTONDOWN, 100, 500);
    EXPECT_EQ(e->GetSelectedNode(), E::None);
    EXPECT_EQ(Send(WM_MOUSEMOVE, 150, 500), Res_Error);
    Send(WM_LBUTTONUP, 150, 500);
    EXPECT_TRUE(Near(Node(0), a) && Near(Node(1), b));
    // A press on node 1 and a drag: it follows the terrain under the cursor.
    Send(WM_MOUSEMOVE, 500, 300);
    Send(WM_LBUTTONDOWN, 500, 300);
    ASSERT_EQ(e->GetSelectedNode(), 1u);
    Send(WM_MOUSEMOVE, 520, 260);
    Send(WM_LBUTTONUP, 520, 260);
    EXPECT_TRUE(Near(Node(1), Ground(520, 260), 1e-3f));
    EXPECT_FLOAT_EQ(s->GetWorld().GetRiverSystem()->GetGeometry(dwFirst)->GetCourse()->GetData()->Get(1)->fTime,
                    Magnitude(Node(1) - Node(0)));
    // Select mode never moves.
    const CMath_Vector3 kMoved = Node(1);
    Click(17);
    Send(WM_MOUSEMOVE, 520, 260);
    Send(WM_LBUTTONDOWN, 520, 260);
    EXPECT_EQ(e->GetSelectedNode(), 1u);
    Send(WM_MOUSEMOVE, 560, 200);
    Send(WM_LBUTTONUP, 560, 200);
    EXPECT_TRUE(Near(Node(1), kMoved));
}

// Every press and move in the view gives it the keyboard focus, also after
// the focus went to another window between them (the tools that take it:
// rivers, AI system, models).
TEST_F(SRiversTab, PressesAndMovesInTheViewTakeTheFocusBackEachTime)
{
    const HWND hView = Host()->lp3DPage->GetHwnd();
    CGui_Window* lpEdit = lpPage->GetControl(19);
    ASSERT_NE(lpEdit, nullptr);
    struct SCase
    {
        unsigned long dwTab;
        unsigned int uMessage;
    } kCases[] = {{P::Tab_Rivers, WM_LBUTTONDOWN}, {P::Tab_Rivers, WM_MOUSEMOVE}, {P::Tab_Creatures, WM_LBUTTONDOWN},
                  {P::Tab_Creatures, WM_MOUSEMOVE}, {P::Tab_Models, WM_LBUTTONDOWN}};
    for (const SCase& c : kCases)
    {
        s->GetTabControl()->ActivateTab(c.dwTab);
        for (int i = 0; i < 3; ++i)
        {
            SetFocus(lpEdit->GetHwnd());
            ASSERT_EQ(GetFocus(), lpEdit->GetHwnd());
            s->MessageLoop_Plugin(hView, c.uMessage, 0, MAKELPARAM(400, 300));
            EXPECT_EQ(GetFocus(), hView) << "tab " << c.dwTab << ", message " << c.uMessage << ", round " << i;
            if (c.uMessage == WM_LBUTTONDOWN)
                s->MessageLoop_Plugin(hView, WM_LBUTTONUP, 0, MAKELPARAM(400, 300));
        }
    }
    s->GetTabControl()->ActivateTab(P::Tab_Rivers);
}

TEST_F(SRiversTab, BackspaceDeletesTheNodeAndTheGeometryKeyDoesNothing)
{
    Press(300, 300, 50);
    Press(500, 300, 50);
    ASSERT_EQ(Nodes(), 2u);
    s->GetKeyTable()->BindKey(0, 0, VK_BACK, 0); // bound to "undo": still the river's
    s->GetKeyTable()->BindKey(0, 0, 'K', 27);
    Click(17);
    Send(WM_MOUSEMOVE, 500, 300);
    Send(WM_LBUTTONDOWN, 500, 300);
    Send(WM_LBUTTONUP, 500, 300);
    ASSERT_EQ(e->GetSelectedNode(), 1u);
    EXPECT_EQ(Send(WM_KEYDOWN, 0, 0, VK_BACK), Res_Ok);
    EXPECT_EQ(Nodes(), 1u);
    EXPECT_EQ(Send(WM_KEYDOWN, 0, 0, VK_BACK), Res_Ok) << "no node: still consumed";
    EXPECT_EQ(Nodes(), 1u);
    const unsigned long n = e->GetNumGeometry();
    EXPECT_EQ(Send(WM_KEYDOWN, 0, 0, 'K'), Res_Ok) << "deleteselectedrivergeometry: consumed";
    EXPECT_EQ(e->GetNumGeometry(), n);
    EXPECT_EQ(Send(WM_KEYDOWN, 0, 0, 'Q' + 0x100), Res_Error) << "an unbound key";
}

TEST_F(SRiversTab, LoadMaterialKeepsThePathInsideTheWorkingFolder)
{
    wchar_t szFolder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    const std::wstring kInside = std::wstring(szFolder) + L"\\materials\\kyr\\water\\river\\water_lake_global.material";
    ASSERT_TRUE(FileExists(kInside));
    plugintest::AnswerFileDialog(kInside, [&] { Click(69); });
    CreateDirectoryW(L"tests", nullptr);
    const wchar_t* lpSaved = L"tests\\rivers_tab_material.rivers";
    ASSERT_EQ(s->GetWorld().GetRiverSystem()->SaveToFile(lpSaved), Res_Ok);
    CKyr_RiverSystem kGame;
    ASSERT_EQ(kGame.LoadFromFile(lpSaved, nullptr), Res_Ok);
    const std::vector<unsigned char> kBytes = ReadBytes(lpSaved);
    DeleteFileW(lpSaved);
    std::wstring kText;
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        kText += static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8));
    EXPECT_NE(kText.find(L"materials\\kyr\\water\\river\\water_lake_global.material"), std::wstring::npos) << "relative";
    EXPECT_EQ(kText.find(szFolder), std::wstring::npos) << "never the full path";
    ASSERT_EQ(kGame.GetNumGeometries(), e->GetNumGeometry());
    // A cancelled dialog changes nothing.
    plugintest::AnswerFileDialog(L"", [&] { Click(69); });
    s->GetWorld().GetRiverSystem()->SaveToFile(lpSaved);
    EXPECT_EQ(ReadBytes(lpSaved), kBytes);
    DeleteFileW(lpSaved);
}
