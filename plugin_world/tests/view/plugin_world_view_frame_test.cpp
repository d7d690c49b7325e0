// The 3D view's frame on the sample level, pixels read back: the clear
// colour, the post material, the aids (gizmo, grid, test boxes, corner
// text, layer previews) and the captures (screenshot names and pixels,
// wireframe, the 30-frame capture, a failed BeginScene,
// a file that cannot be written).
#include "plugin_world_view_test_support.h"

#include "core_graphics_framebuffer.h"
#include "core_graphics_spriterenderer.h"
#include "core_gui_button.h"
#include "core_system_init.h"
#include "core_system_timer.h"
#include "core_test_blocktext.h"
#include "ulmex_gui.h"
#include "ulmex_postprocessor.h"
#include "ulmex_sortrenderer.h"

#include <cmath>

using namespace worldtest;
using namespace viewtest;

namespace
{
void FixedTime(SYSTEMTIME* t)
{
    *t = SYSTEMTIME{};
    t->wYear = 2015;
    t->wMonth = 4;
    t->wDay = 3;
    t->wHour = 9;
    t->wMinute = 5;
    t->wSecond = 7;
}
const wchar_t* const FixedShot = L"screenshots\\screenshot_09_05_07__03_04_2015.tga";

// The editor's mode (gbEditor 1), in which the graphics system saves the
// back buffer as TGA, for one case.
struct CEditorMode
{
    CEditorMode() : iKept(gbEditor) { gbEditor = 1; }
    ~CEditorMode() { gbEditor = iKept; }
    int iKept;
};

// The shared host's tool page taken away while the object lives.
struct CWithoutToolPage
{
    CWithoutToolPage() : lpKept(Host()->lpToolPage) { Host()->lpToolPage = nullptr; }
    ~CWithoutToolPage() { Host()->lpToolPage = lpKept; }
    CGui_Window* lpKept;
};

std::wstring MovieFrame(int i)
{
    wchar_t sz[64];
    _snwprintf(sz, 64, L"screenshots\\movie\\animation_%05d.tga", i);
    return sz;
}

// The TGA file's pixels (without alpha) against the back buffer's: empty
// when they are the same, else what differs.
std::string DifferenceFromBackBuffer(const wchar_t* lpFile, const CPicture& kBack)
{
    CGraphics_FrameBuffer kFile;
    if (kFile.LoadFile(lpFile, FrameBuffer_FormatTGA) != Res_Ok)
        return "the file does not load";
    if (static_cast<int>(kFile.GetWidth()) != kBack.iWidth || static_cast<int>(kFile.GetHeight()) != kBack.iHeight)
        return "sizes " + std::to_string(kFile.GetWidth()) + "x" + std::to_string(kFile.GetHeight()) + " and " +
               std::to_string(kBack.iWidth) + "x" + std::to_string(kBack.iHeight);
    int iDiffer = 0;
    std::string kFirst;
    for (int y = 0; y < kBack.iHeight; y += 3)
        for (int x = 0; x < kBack.iWidth; x += 3)
            if (ColourDistance(kFile.GetColor(x, y) & 0xFFFFFF, kBack.At(x, y)) > 2 && iDiffer++ == 0)
            {
                char sz[96];
                std::snprintf(sz, sizeof(sz), "at %d %d: file %06lx, back buffer %06lx", x, y,
                              kFile.GetColor(x, y) & 0xFFFFFF, kBack.At(x, y));
                kFirst = sz;
            }
    return iDiffer ? kFirst + " (" + std::to_string(iDiffer) + " samples differ)" : std::string();
}
} // namespace

TEST(WorldViewColours, ChannelRoundingTable)
{
    const struct
    {
        float f;
        unsigned long dwByte;
    } kCases[] = {{1.2f, 255}, {1.0f, 255}, {-0.1f, 0}, {0.0f, 0}, {0.5f, 128}, {0.2f, 51}, {0.999f, 255}};
    for (const auto& c : kCases)
        EXPECT_EQ(PluginWorldView_ChannelByte(c.f), c.dwByte) << c.f;
    const float kRGB[3] = {1.2f, -0.1f, 0.5f};
    EXPECT_EQ(PluginWorldView_OpaqueColor(kRGB), 0xFFFF0080u);
}

TEST(WorldViewColours, TheFirstClearColourIsSkyBlue)
{
    CPluginSystem kSystem;
    EXPECT_EQ(kSystem.GetClearColor(), 0x00C4D6EEu);
    EXPECT_EQ(kSystem.GetController(), nullptr);
}

// Tab in the 3D view puts the device into full screen, and a second Tab
// back into its window, where it draws and presents again. On a host of
// its own, so that the shared view keeps its window.
TEST(WorldViewKeys, TabSwitchesToFullScreenAndBack)
{
    CTestPluginHost kOwn(640, 480);
    IDirect3DDevice9* d = kOwn.kGraphics.GetDevice();
    ASSERT_NE(d, nullptr);
    CPluginSystem kSystem;
    kOwn.Lend(&kSystem);
    HWND hView = kOwn.lp3DPage->GetHwnd();
    ASSERT_TRUE(kOwn.kGraphics.GetPP().Windowed);
    kSystem.MessageLoop_Plugin(hView, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_FALSE(kOwn.kGraphics.GetPP().Windowed);
    kSystem.MessageLoop_Plugin(hView, WM_KEYUP, VK_TAB, 0);
    kSystem.MessageLoop_Plugin(hView, WM_KEYDOWN, VK_TAB, 0);
    ASSERT_TRUE(kOwn.kGraphics.GetPP().Windowed);
    d = kOwn.kGraphics.GetDevice();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->TestCooperativeLevel(), D3D_OK);
    kOwn.kGraphics.Clear(0x00336699);
    EXPECT_EQ(kOwn.kGraphics.Present(640, 480, hView), Res_Ok);
    kOwn.kGraphics.Clear(0x00336699);
    int w = 0, h = 0;
    const std::vector<unsigned long> kPixels = graphics_test::ReadBackBuffer(d, &w, &h);
    ASSERT_FALSE(kPixels.empty());
    EXPECT_EQ(kPixels[static_cast<size_t>(h / 2) * w + w / 2] & 0xFFFFFF, 0x336699u);
}

TEST_F(ViewOnSample, LaterFramesClearWithTheScenesColour)
{
    View()->Render();
    const float* c = View()->GetSceneRenderData().fFogColor;
    EXPECT_EQ(View()->GetClearColor(), CMath_Color(c[0], c[1], c[2], 0.0f).GetDword());
    // The first target holds the scene colour where nothing draws: a
    // plug-in whose level did not load draws no world over it. It gets no
    // tool page: the editor gives every plug-in a page of its own, and a
    // plug-in clears its page when it goes, which would take the booted
    // one's tab control with it.
    CWithoutToolPage kOwnPage;
    CWorldPlugin kEmpty(L"tests\\plugin_world_no_level");
    kEmpty->Render();
    CGraphics_RenderTarget* lpTarget = Host()->kPostProcessor.GetRT(0);
    ASSERT_NE(lpTarget, nullptr);
    const DWORD dwFill = PluginWorldView_OpaqueColor(kEmpty->GetSceneRenderData().fFogColor) & 0xFFFFFF;
    const DWORD dwRead = graphics_test::ReadPixel(Host()->kGraphics.GetDevice(), lpTarget->GetSurface(), 2, 2);
    EXPECT_LE(ColourDistance(dwRead, dwFill), 1) << std::hex << dwRead << " " << dwFill;
}

TEST_F(ViewOnSample, UnderwaterMaterialOnlyBelowZeroWithTheWaterBoxTicked)
{
    CGui_Button* lpBox = CEngine_Gui::AddCheckBox(Host()->lpToolPage, 0x7711, L"Render Water Plane", 0, 1, 0);
    ASSERT_NE(lpBox, nullptr);
    View()->lpRenderWaterPlane = lpBox;
    const struct
    {
        float y;
        int bTicked;
        bool bUnder;
    } kCases[] = {{-1.0f, 1, true}, {-1.0f, 0, false}, {1.0f, 1, false}, {1.0f, 0, false}};
    CGraphics_Material* lpMaterials[2] = {nullptr, nullptr};
    CPicture kPictures[2];
    for (const auto& k : kCases)
    {
        Camera()->LookAt(CMath_Vector3(20.0f, k.y, 20.0f), CMath_Vector3(40.0f, k.y, 40.0f));
        lpBox->SetPressed(k.bTicked);
        View()->Render();
        CGraphics_Material*& lpSeen = lpMaterials[k.bUnder ? 1 : 0];
        if (!lpSeen)
            lpSeen = View()->GetLastPostMaterial();
        EXPECT_EQ(View()->GetLastPostMaterial(), lpSeen) << k.y << " " << k.bTicked;
        EXPECT_EQ(World().GetRenderWater(), k.bTicked);
        if (k.y < 0.0f)
            kPictures[k.bUnder ? 1 : 0] = CPicture();
    }
    View()->lpRenderWaterPlane = nullptr;
    Host()->lpToolPage->RemoveControlByID(0x7711);
    World().SetRenderWater(1);
    ASSERT_NE(lpMaterials[0], nullptr);
    ASSERT_NE(lpMaterials[1], nullptr);
    EXPECT_NE(lpMaterials[0], lpMaterials[1]);
    // The underwater pass tints everything blue.
    const DWORD u = kPictures[1].At(400, 300), d = kPictures[0].At(400, 300);
    EXPECT_GE(Blue(u), Red(u) + 40) << std::hex << u;
    EXPECT_NE(u, d);
}

TEST_F(ViewOnSample, TheGizmoDrawsOnlyForExactlyOneSelectedEntity)
{
    CVSController* lpGizmo = View()->GetController();
    ASSERT_NE(lpGizmo, nullptr);
    lpGizmo->SetType(CVSController::Type_Pan);
    Camera()->LookAt(CMath_Vector3(20.0f, 30.0f, 20.0f), CMath_Vector3(40.0f, 30.0f, 20.0f));
    CMath_VectorSpace v;
    v.Reset();
    v.kPosition = CMath_Vector3(40.0f, 30.0f, 20.0f);
    lpGizmo->SetVSCurrent(v);
    CKyr_LevelEditor* lpLevel = World().GetLevelEditor();
    // The Y arrow's middle, 0.5 above the display centre (12 ahead).
    const CMath_Vector3 kArrow = CMath_Vector3(32.0f, 30.5f, 20.0f);
    int iGreen[3] = {0, 0, 0};
    for (unsigned long n : {0ul, 1ul, 2ul})
    {
        lpLevel->SetNumSelectedEntities(n);
        View()->Render();
        const POINT p = Project(*View()->GetRenderCamera(), kArrow);
        iGreen[n] = CPicture().Count(p.x - 3, p.y - 3, p.x + 3, p.y + 3,
                                     [](DWORD c) { return Green(c) > 150 && Red(c) < 100 && Blue(c) < 100; });
    }
    lpLevel->SetNumSelectedEntities(0);
    EXPECT_GT(iGreen[1], 0);
    EXPECT_EQ(iGreen[0], 0);
    EXPECT_EQ(iGreen[2], 0);
}

// The hue of a handle's pixel: its lines are one pixel wide, and the view's
// last pass may mix them with their neighbours, so the colour is judged by
// which channels stand out, not by its values.
enum class EHue
{
    Other,
    Red,
    Green,
    Blue,
    Yellow
};
EHue HueOf(DWORD c)
{
    const int r = Red(c), g = Green(c), b = Blue(c);
    if (r > b + 80 && g > b + 80 && std::abs(r - g) < 60)
        return EHue::Yellow;
    if (r > g + 80 && r > b + 80)
        return EHue::Red;
    if (g > r + 80 && g > b + 80)
        return EHue::Green;
    if (b > r + 80 && b > g + 80)
        return EHue::Blue;
    return EHue::Other;
}

// The gizmo over the ground, seen from above and aside: each arrow's line
// and head show where they are picked, in their axis colour, yellow when the
// cursor is on that arrow or on the centre box; the XY square lets the
// ground show through its green. The clock stands, so the level draws the
// same with and without the gizmo.
TEST_F(ViewOnSample, TheGizmoDrawsOverTheGroundWhereItPicksAndLightsTheHandleUnderTheCursor)
{
    static POINT s_kCursor;
    CVSController::SetCursorSource([](HWND) { return s_kCursor; });
    SetTimerClock([]() -> unsigned long { return 500000; });
    CVSController* lpGizmo = View()->GetController();
    lpGizmo->SetType(CVSController::Type_Pan);
    const CMath_Vector3 kEye(18.0f, 38.0f, 6.0f), kAt(24.0f, 10.0f, 40.0f);
    Camera()->LookAt(kEye, kAt);
    CMath_VectorSpace v;
    v.Reset();
    v.kPosition = kAt;
    lpGizmo->SetVSCurrent(v);
    const CMath_Vector3 c = CVSController::DisplayCentre(kEye, kAt);
    CKyr_LevelEditor* lpLevel = World().GetLevelEditor();
    auto Frame = [&](unsigned long dwSelected) {
        lpLevel->SetNumSelectedEntities(dwSelected);
        View()->Render();
        lpLevel->SetNumSelectedEntities(0);
        return CPicture();
    };
    CGraphics_Camera& k = *Camera(); // the render camera too
    s_kCursor = {0, 0};
    Frame(0); // the first frame at a new place may still differ
    const CPicture kGround = Frame(0);
    const CMath_Vector3 kAxes[3] = {CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1)};
    const EHue kAxisHues[3] = {EHue::Red, EHue::Green, EHue::Blue};
    const struct
    {
        const char* lpWhere;
        CMath_Vector3 kCursor;
        unsigned long dwLit; // the arrows drawn yellow: bit i for axis i
    } kCases[] = {
        {"beside the gizmo", c + CMath_Vector3(3.0f, -3.0f, 0.0f), 0},
        {"on the X arrow", c + CMath_Vector3(0.6f, 0.0f, 0.0f), 1},
        {"on the centre box", c, 7},
    };
    for (const auto& t : kCases)
    {
        s_kCursor = Project(k, t.kCursor);
        const CPicture kShot = Frame(1);
        for (int i = 0; i < 3; ++i)
        {
            const EHue eWant = (t.dwLit >> i) & 1 ? EHue::Yellow : kAxisHues[i];
            for (float f : {0.6f, 1.1f}) // the line's middle, the head
            {
                const POINT p = Project(k, c + kAxes[i] * f);
                const auto Has = [&](EHue e) {
                    return kShot.Count(p.x - 1, p.y - 1, p.x + 1, p.y + 1, [&](DWORD q) { return HueOf(q) == e; });
                };
                EXPECT_GT(Has(eWant), 0) << t.lpWhere << ": axis " << i << " at " << f << " (" << p.x << ", " << p.y
                                         << ")";
                if (eWant != EHue::Yellow)
                    EXPECT_EQ(Has(EHue::Yellow), 0) << t.lpWhere << ": axis " << i << " at " << f;
            }
        }
        if (t.dwLit == 0)
        {
            // A quarter of green over three quarters of the ground.
            const POINT p = Project(k, c + CMath_Vector3(0.85f, 0.85f, 0.0f));
            const DWORD g = kGround.At(p.x, p.y), q = kShot.At(p.x, p.y);
            EXPECT_NEAR(Red(q), Red(g) * 0.75, 8) << std::hex << g << " " << q;
            EXPECT_NEAR(Green(q), Green(g) * 0.75 + 255 * 0.25, 8) << std::hex << g << " " << q;
            EXPECT_NEAR(Blue(q), Blue(g) * 0.75, 8) << std::hex << g << " " << q;
        }
    }
    SetTimerClock(nullptr);
    CVSController::SetCursorSource(nullptr);
}

// Seen from above and aside, the ground stands some 44 units ahead: the
// gizmo 12 units ahead and a test box 14 units ahead show over it, each in
// its own colours, and the level away from them draws as without them.
TEST_F(ViewOnSample, AidsShowOverTheGroundBehindThem)
{
    static POINT s_kCursor;
    CVSController::SetCursorSource([](HWND) { return s_kCursor; });
    SetTimerClock([]() -> unsigned long { return 500000; });
    View()->bOverlay = 0;
    const CMath_Vector3 kEye(18.0f, 38.0f, 6.0f), kAt(24.0f, 10.0f, 40.0f);
    CGraphics_Camera& k = *Camera(); // the render camera too
    k.LookAt(kEye, kAt);
    // A test box is made at the eye: made there, then the eye steps back.
    const CMath_Vector3 kBox = kEye + k.GetFront() * 14.0f + k.GetRight() * 6.0f;
    k.SetPosition(kBox);
    lpWorld->Send(WM_KEYDOWN, VK_NUMPAD7);
    ASSERT_EQ(View()->GetBoxes()->GetNumItems(), 1ul);
    k.LookAt(kEye, kAt);
    CVSController* lpGizmo = View()->GetController();
    lpGizmo->SetType(CVSController::Type_Pan);
    CMath_VectorSpace v;
    v.Reset();
    v.kPosition = kAt;
    lpGizmo->SetVSCurrent(v);
    const CMath_Vector3 c = CVSController::DisplayCentre(kEye, v.kPosition);
    s_kCursor = Project(k, c + CMath_Vector3(3.0f, -3.0f, 0.0f)); // on no handle
    CKyr_LevelEditor* lpLevel = World().GetLevelEditor();
    lpLevel->SetNumSelectedEntities(1);
    View()->Render();
    View()->Render();
    const CPicture kShot;
    lpLevel->SetNumSelectedEntities(0);
    View()->GetBoxes()->DeleteAll();
    View()->Render();
    const CPicture kGround;
    SetTimerClock(nullptr);
    CVSController::SetCursorSource(nullptr);

    const CMath_Vector3 kAxes[3] = {CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1)};
    const EHue kAxisHues[3] = {EHue::Red, EHue::Green, EHue::Blue};
    for (int i = 0; i < 3; ++i)
        for (float f : {0.6f, 1.1f}) // the line's middle, the head
        {
            const POINT p = Project(k, c + kAxes[i] * f);
            auto IsAxis = [&](DWORD q) { return HueOf(q) == kAxisHues[i]; };
            EXPECT_GT(kShot.Count(p.x - 1, p.y - 1, p.x + 1, p.y + 1, IsAxis), 0)
                << "gizmo axis " << i << " at " << f << " (" << p.x << ", " << p.y << ")";
        }
    const POINT b = Project(k, kBox);
    auto IsRed = [](DWORD q) { return Red(q) > 200 && Green(q) < 60 && Blue(q) < 90; };
    EXPECT_GT(kShot.Count(b.x - 40, b.y - 40, b.x + 40, b.y + 40, IsRed), 20) << "test box at " << b.x << ", " << b.y;
    EXPECT_EQ(kGround.Count(b.x - 40, b.y - 40, b.x + 40, b.y + 40, IsRed), 0);
    // Away from both aids the level is the same with and without them.
    const int iCorner = kGround.iWidth - 20;
    EXPECT_LE(ColourDistance(kShot.At(iCorner, kGround.iHeight - 20), kGround.At(iCorner, kGround.iHeight - 20)), 8);
}

// Without the overlay, whose entity labels and script icons are drawn over
// the grid where the level's objects stand.
TEST_F(ViewOnSample, TheGridShowsGreenLinesAtItsSpacing)
{
    View()->bOverlay = 0;
    View()->bGridPlacement = 1;
    View()->GetGridPlane().Reset();
    View()->GetGridPlane().kPosition = CMath_Vector3(24.0f, 5.0f, 24.0f);
    Camera()->LookAt(CMath_Vector3(24.0f, 60.0f, 23.0f), CMath_Vector3(24.0f, 5.0f, 24.0f));
    View()->Render();
    View()->bGridPlacement = 0;
    const CPicture kPicture;
    CGraphics_Camera& c = *View()->GetRenderCamera();
    // Points on the lines x = 24 + 6k and between two of them.
    for (int k = -2; k <= 2; ++k)
    {
        const POINT p = Project(c, CMath_Vector3(24.0f + 6.0f * k, 5.01f, 25.0f));
        EXPECT_GT(kPicture.Count(p.x - 1, p.y - 1, p.x + 1, p.y + 1, IsPureGreen), 0) << k;
        const POINT q = Project(c, CMath_Vector3(27.0f + 6.0f * k, 5.01f, 27.0f));
        EXPECT_EQ(kPicture.Count(q.x - 1, q.y - 1, q.x + 1, q.y + 1, IsPureGreen), 0) << k;
    }
}

// From high above the level, where no entity is near enough for a label.
TEST_F(ViewOnSample, CornerTextIsRightAlignedAndLeftOutOfScreenshots)
{
    Camera()->LookAt(CMath_Vector3(20.0f, 200.0f, 20.0f), CMath_Vector3(40.0f, 200.0f, 20.0f));
    View()->Render();
    const CPicture kPicture;
    const int w = kPicture.iWidth;
    EXPECT_GT(kPicture.Count(w - 120, 4, w - 9, 60, IsWhite), 20);
    EXPECT_EQ(kPicture.Count(0, 4, w / 2, 60, IsWhite), 0);
    CEditorMode kEditor;
    PluginWorldView_SetLocalTime(FixedTime);
    DeleteFileW(FixedShot);
    View()->iScreenshotRequest = 1;
    View()->Render();
    PluginWorldView_SetLocalTime(nullptr);
    CGraphics_FrameBuffer kFile;
    ASSERT_EQ(kFile.LoadFile(FixedShot, FrameBuffer_FormatTGA), Res_Ok);
    int iWhite = 0;
    for (int y = 4; y < 60; ++y)
        for (int x = w - 120; x < w - 9; ++x)
            iWhite += IsWhite(kFile.GetColor(x, y) & 0xFFFFFF) ? 1 : 0;
    EXPECT_EQ(iWhite, 0);
    DeleteFileW(FixedShot);
}

TEST_F(ViewOnSample, LayerPreviewsShowTheTargetsWithCaptions)
{
    CEngine_PostProcessor& pp = Host()->kPostProcessor;
    IDirect3DDevice9* d = Host()->kGraphics.GetDevice();
    // Target, fill, what the preview shows (target 2 has red and green
    // channels only; blue reads as 1).
    const DWORD kFills[5][3] = {{1, 0xFF0000, 0xFF0000},
                                {2, 0x00FF00, 0x00FFFF},
                                {3, 0x0000FF, 0x0000FF},
                                {4, 0xFFFF00, 0xFFFF00},
                                {6, 0xFF00FF, 0xFF00FF}};
    const POINT kAt[5] = {{170, 140}, {170, 380}, {500, 140}, {830, 140}, {830, 380}};
    ASSERT_EQ(Host()->kGraphics.BeginScene(), Res_Ok);
    Host()->kGraphics.Clear(0);
    for (const DWORD* f : kFills)
        d->ColorFill(pp.GetRT(f[0])->GetSurface(), nullptr, 0xFF000000 | f[1]);
    CGraphics_SpriteRenderer* sr = Host()->kGraphics.GetSpriteRenderer();
    sr->Clear();
    EXPECT_EQ(View()->_RenderPostProcessingLayers(), Res_Ok);
    sr->Render();
    Host()->kGraphics.EndScene();
    const CPicture kPicture;
    for (int i = 0; i < 5; ++i)
    {
        if (kAt[i].x >= kPicture.iWidth)
            continue; // the view is narrower than the third column
        EXPECT_LE(ColourDistance(kPicture.At(kAt[i].x, kAt[i].y), kFills[i][2]), 8)
            << i << " " << std::hex << kPicture.At(kAt[i].x, kAt[i].y);
    }
    // The captions' text in the dark bands above the first two previews.
    EXPECT_GT(kPicture.Count(25, 12, 300, 32, IsWhite), 10);
    EXPECT_GT(kPicture.Count(25, 252, 300, 272, IsWhite), 10);
}

// ---------------------------------------------------------------------------
// Captures

TEST_F(ViewOnSample, ScreenshotIsNamedByTheLocalTimeAndHoldsTheBackBuffer)
{
    CEditorMode kEditor;
    PluginWorldView_SetLocalTime(FixedTime);
    DeleteFileW(FixedShot);
    View()->bFullRendering = 0; // wireframe
    View()->iScreenshotRequest = 1;
    View()->Render();
    PluginWorldView_SetLocalTime(nullptr);
    EXPECT_EQ(View()->GetSceneRenderData().dwWireframe, 0u); // drawn in full
    EXPECT_EQ(View()->iScreenshotRequest, 0);
    EXPECT_EQ(View()->bFullRendering, 0);
    const CPicture kBack;
    EXPECT_EQ(DifferenceFromBackBuffer(FixedShot, kBack), "");
    DeleteFileW(FixedShot);
    View()->Render();
    EXPECT_EQ(View()->GetSceneRenderData().dwWireframe, 1u); // wireframe again
    View()->bFullRendering = 1;
}

TEST_F(ViewOnSample, AnimationCaptureWritesThirtyTurningFrames)
{
    for (int i = 0; i < 30; ++i)
        DeleteFileW(MovieFrame(i).c_str());
    World().GetLevel()->GetSortRenderer()->SetClipping(0);
    Camera()->LookAt(CMath_Vector3(20.0f, 30.0f, 20.0f), CMath_Vector3(40.0f, 30.0f, 20.0f));
    View()->iScreenshotRequest = 1;
    View()->iAnimationFrame = 0;
    CMath_Vector3 kFront = Camera()->GetFront();
    for (int i = 0; i < 30; ++i)
    {
        View()->Render();
        const CMath_Vector3 kNow = Camera()->GetFront();
        EXPECT_NEAR(std::acos(std::min(1.0f, DotProduct(kNow, kFront))) * 180.0f / 3.14159265f, 12.0f, 0.05f) << i;
        kFront = kNow;
        EXPECT_TRUE(FileExists(MovieFrame(i).c_str())) << i;
        wchar_t sz[32];
        _snwprintf(sz, 32, L"rendered frame %d", i);
        EXPECT_STREQ(Host()->kConsole.GetLine(0), sz);
        EXPECT_EQ(View()->iAnimationFrame, i == 29 ? -1 : i + 1);
    }
    EXPECT_EQ(View()->iScreenshotRequest, 0);
    EXPECT_EQ(World().GetLevel()->GetSortRenderer()->GetClipping(), 1);
    EXPECT_FALSE(FileExists(MovieFrame(30).c_str()));
    for (int i = 0; i < 30; ++i)
        DeleteFileW(MovieFrame(i).c_str());
}

TEST_F(ViewOnSample, AFailedBeginSceneStillSavesThePendingScreenshot)
{
    PluginWorldView_SetLocalTime(FixedTime);
    DeleteFileW(FixedShot);
    ASSERT_EQ(Host()->kGraphics.BeginScene(), Res_Ok); // the view's BeginScene now fails
    View()->iScreenshotRequest = 1;
    View()->Render();
    Host()->kGraphics.EndScene();
    PluginWorldView_SetLocalTime(nullptr);
    EXPECT_EQ(View()->iScreenshotRequest, 0);
    EXPECT_TRUE(FileExists(FixedShot));
    DeleteFileW(FixedShot);
}

TEST_F(ViewOnSample, AScreenshotThatCannotBeWrittenIsLoggedAndTheCaptureEnds)
{
    PluginWorldView_SetLocalTime(FixedTime);
    DeleteFileW(FixedShot);
    // A folder in the file's place: the write fails.
    ASSERT_TRUE(CreateDirectoryW(FixedShot, nullptr));
    blocktext::LogCapture kLog;
    View()->iScreenshotRequest = 1;
    View()->Render();
    PluginWorldView_SetLocalTime(nullptr);
    RemoveDirectoryW(FixedShot);
    EXPECT_TRUE(kLog.Has(L"screenshot_09_05_07__03_04_2015.tga"));
    EXPECT_EQ(View()->iScreenshotRequest, 0);
}

// An iconic view draws and presents nothing, and a pending screenshot waits
// for the next frame drawn. A minimised child window cannot be restored
// through X under Wine: the view's window is said to be iconic.
TEST_F(ViewOnSample, AnIconicViewDrawsNothingAndTheScreenshotWaits)
{
    IDirect3DDevice9* d = Host()->kGraphics.GetDevice();
    ASSERT_NE(d, nullptr);
    View()->Render();
    IDirect3DSurface9* lpBack = nullptr;
    ASSERT_EQ(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack), D3D_OK);
    const DWORD dwMarker = 0x00123456;
    d->ColorFill(lpBack, nullptr, 0xFF000000 | dwMarker);
    lpBack->Release();
    PluginWorldView_SetIconicTest([](HWND) -> BOOL { return TRUE; });
    PluginWorldView_SetLocalTime(FixedTime);
    DeleteFileW(FixedShot);
    View()->iScreenshotRequest = 1;
    View()->Render();
    PluginWorldView_SetIconicTest(nullptr);
    const CPicture kStill;
    EXPECT_EQ(kStill.Count(0, 0, kStill.iWidth - 1, kStill.iHeight - 1, [&](DWORD c) { return c != dwMarker; }), 0);
    EXPECT_EQ(View()->iScreenshotRequest, 1);
    EXPECT_FALSE(FileExists(FixedShot));
    View()->Render();
    PluginWorldView_SetLocalTime(nullptr);
    EXPECT_EQ(View()->iScreenshotRequest, 0);
    EXPECT_TRUE(FileExists(FixedShot));
    DeleteFileW(FixedShot);
}

// Without the view's own resources (a folder that holds none is where they
// are asked for): each missing file is logged, and frames in every
// statistics mode, in the overdraw view, with the grid and with a
// screenshot still draw the level; the overlay, without its font, leaves
// the timings it did not show.
TEST_F(ViewOnSample, FramesDrawWithoutTheViewsOwnResources)
{
    CWithoutToolPage kOwnPage;
    blocktext::LogCapture kLog;
    PluginWorld_SetResourceFolder(L"tests\\plugin_world_no_resources\\");
    CWorldPlugin kBare(lpLevel->Folder());
    PluginWorld_SetResourceFolder(nullptr);
    for (const wchar_t* lpFile : {L"verdana_outline.txt", L"verdana_7.txt", L"white.tga", L"black.tga",
                                  L"material_simple.fx", L"sphere_2.model", L"cubemap_overcast.dds",
                                  L"default.material", L"underwater.material", L"tahoma_8.txt"})
        EXPECT_TRUE(kLog.Has(lpFile)) << std::wstring(lpFile).c_str();
    CGraphics_Camera* c = kBare.Camera();
    c->LookAt(CMath_Vector3(18.0f, 60.0f, 26.5f), CMath_Vector3(18.0f, 5.0f, 27.5f));
    // The level under the camera, the door and the villager in the lower
    // half (without the view's resources their script icons are what shows
    // of them): the lower half is not all one colour.
    const auto DrawsTheLevel = [&](const char* lpWhat) {
        SCOPED_TRACE(lpWhat);
        kBare->Render();
        const CPicture k;
        const DWORD dwFirst = k.At(k.iWidth / 2, k.iHeight - 2);
        EXPECT_GT(k.Count(0, k.iHeight / 2, k.iWidth - 1, k.iHeight - 1,
                          [&](DWORD v) { return ColourDistance(v, dwFirst) > 8; }),
                  100);
    };
    for (int iMode = 0; iMode <= 7; ++iMode)
    {
        kBare->iStatisticsMode = iMode;
        DrawsTheLevel(("statistics mode " + std::to_string(iMode)).c_str());
    }
    // Without the small font the overlay stops before its text pass: the
    // timings it would have shown are not cleared.
    kBare->GetWorld().SetfStats_HourUpdate(0.5f);
    kBare->iStatisticsMode = 1;
    kBare->Render();
    EXPECT_EQ(kBare->GetWorld().GetfStats_HourUpdate(), 0.5f);
    kBare->GetWorld().SetfStats_HourUpdate(0.0f);
    kBare->iStatisticsMode = 0;
    kBare->bPixelOverdraw = 1;
    DrawsTheLevel("overdraw view");
    kBare->bPixelOverdraw = 0;
    kBare->bGridPlacement = 1;
    DrawsTheLevel("grid");
    kBare->bGridPlacement = 0;
    CEditorMode kEditor;
    PluginWorldView_SetLocalTime(FixedTime);
    DeleteFileW(FixedShot);
    kBare->iScreenshotRequest = 1;
    DrawsTheLevel("screenshot");
    PluginWorldView_SetLocalTime(nullptr);
    EXPECT_TRUE(FileExists(FixedShot));
    DeleteFileW(FixedShot);
}

// ---------------------------------------------------------------------------
// The brush rings and the test boxes

namespace
{
// Aims the camera so that its focus point (20 ahead) lies on the terrain
// at (x, z); gives that point.
CMath_Vector3 FocusOnTerrain(CWorldData& w, CGraphics_Camera* c, float x, float z)
{
    CKyr_TerrainHeights::SRaycastInfo kInfo;
    w.GetTerrain()->GetHeightAtPosition(CMath_Vector3(x, 0.0f, z), &kInfo);
    const CMath_Vector3 p(x, kInfo.kPosition.y, z);
    c->LookAt(p + CMath_Vector3(0.0f, 12.0f, -16.0f), p);
    return p;
}
} // namespace

TEST_F(ViewOnSample, BrushRingsAreGreenBandsAndTheOverdrawViewColoursEverything)
{
    CKyr_TerrainEditor* lpTerrain = World().GetTerrainEditor();
    const CMath_Vector3 p = FocusOnTerrain(World(), Camera(), 40.0f, 40.0f);
    lpTerrain->SetTerrainBrush(0.0f, 0.0f);
    View()->Render();
    const CPicture kNone;
    lpTerrain->SetTerrainBrush(6.0f, 0.5f);
    View()->Render();
    const CPicture kRings;
    View()->bPixelOverdraw = 1;
    View()->Render();
    const CPicture kOverdraw;
    View()->bPixelOverdraw = 0;
    lpTerrain->SetTerrainBrush(0.0f, 0.0f);
    const int w = kRings.iWidth, h = kRings.iHeight;
    // The level's own props may hold green pixels: the rings are counted
    // in the screen box of the brush's square (12 across) only.
    CGraphics_Camera& kCamera = *View()->GetRenderCamera();
    RECT kBox = {w, h, 0, 0};
    for (const CMath_Vector3& d : {CMath_Vector3(-7.0f, 0.0f, -7.0f), CMath_Vector3(7.0f, 0.0f, -7.0f),
                                   CMath_Vector3(-7.0f, 0.0f, 7.0f), CMath_Vector3(7.0f, 0.0f, 7.0f)})
    {
        const POINT q = Project(kCamera, p + d);
        kBox = {std::min<LONG>(kBox.left, q.x), std::min<LONG>(kBox.top, q.y), std::max<LONG>(kBox.right, q.x),
                std::max<LONG>(kBox.bottom, q.y)};
    }
    EXPECT_EQ(kNone.Count(kBox.left, kBox.top, kBox.right, kBox.bottom, IsPureGreen), 0);
    EXPECT_GT(kRings.Count(kBox.left, kBox.top, kBox.right, kBox.bottom, IsPureGreen), 100);
    // The focus point lies inside both spheres, off their shells.
    const POINT c = Project(kCamera, p);
    EXPECT_EQ(kRings.Count(c.x - 2, c.y - 2, c.x + 2, c.y + 2, IsPureGreen), 0);
    // A point 6 along x lies on the outer band.
    const POINT r = Project(kCamera, p + CMath_Vector3(6.0f, 0.0f, 0.0f));
    EXPECT_GT(kRings.Count(r.x - 8, r.y - 8, r.x + 8, r.y + 8, IsPureGreen), 0);
    // The overdraw view paints every drawn pixel in its level's colour,
    // (0.2 i, 1 - 0.2 i, 0) for level i: red and green add up to one.
    auto IsLevel = [](DWORD k) { return Blue(k) < 40 && std::abs(Red(k) + Green(k) - 255) <= 12; };
    EXPECT_GT(kOverdraw.Count(0, 0, w, h, IsLevel), w * h / 3);
}

TEST_F(ViewOnSample, TestBoxesShowRedEdgesAndTranslucentFaces)
{
    Camera()->LookAt(CMath_Vector3(24.0f, 60.0f, 24.0f), CMath_Vector3(40.0f, 60.0f, 24.0f));
    View()->Render();
    const CPicture kBefore;
    const int iBoxes = static_cast<int>(View()->GetBoxes()->GetNumItems());
    lpWorld->Send(WM_KEYDOWN, VK_NUMPAD7);
    ASSERT_EQ(static_cast<int>(View()->GetBoxes()->GetNumItems()), iBoxes + 1);
    // The box stays where it was made (no tick); step back to see it.
    Camera()->SetPosition(CMath_Vector3(16.0f, 60.0f, 24.0f));
    View()->Render();
    const CPicture kAfter;
    const POINT c = Project(*View()->GetRenderCamera(), CMath_Vector3(24.0f, 60.0f, 24.0f));
    const DWORD k = kAfter.At(c.x, c.y);
    EXPECT_GT(Red(k), Green(k) + 60) << std::hex << k;
    EXPECT_GT(Red(k), Blue(k) + 40) << std::hex << k;
    EXPECT_NE(k, kBefore.At(c.x, c.y));
    auto IsRed = [](DWORD q) { return Red(q) > 200 && Green(q) < 60 && Blue(q) < 90; };
    EXPECT_GT(kAfter.Count(c.x - 80, c.y - 80, c.x + 80, c.y + 80, IsRed), 20);
    View()->GetBoxes()->DeleteAll();
}
