// Frames drawn under Xvfb and read back from the drawing area: the plain
// frame, overdraw, statistics, mapping preview, post-processing layers,
// device loss, the overlays through a top camera, the model pass (with its
// constants traced) and bad models.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core_gui_treeex.h"
#include "core_test_gui.h"
#include "plugin_material_test_support.h"
#include "plugin_material_viewports_fixture.h"
#include "ulmex_postprocessor.h"

namespace
{
using namespace viewporttest;

// The tests count on this material coming out as plain 0xFFFFFF: the tree filter test compares the
// quad's centre with white, and the statistics test looks for veiled white.
const wchar_t* const Flat = L">materials\\editor\\grid_a.material";
// The pane's clear colour. A pixel that still has it was covered by nothing, which is how the
// tests tell "hidden" or "outside" from "drawn".
const unsigned long Back = 0xBBBBBB;

// Extends the shared viewport fixture with a fixed host size and a recorder for shader constants.
// GoogleTest builds a new fixture object for each test, so the three maps start empty; they stay
// empty until a test calls Trace() and then draws.
class ViewportFrame : public CViewportFixture
{
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, so the size is already in place when that runs. The pixel
        // positions written as plain numbers below, such as (770, 134) and (600, 520), need a pane
        // about this large.
        iHostWidth = 800;
        iHostHeight = 600;
        CViewportFixture::SetUp();
    }
    // Counts the constant writes of the model pass by name and material.
    static void Record(CGraphics_Material* m, const char* lpName, int, const float* v, unsigned long n, void* lpData)
    {
        // A static callback has no this, so the fixture comes back through lpData. The cast is
        // right only as long as Trace() stores a ViewportFrame pointer there.
        auto* k = static_cast<ViewportFrame*>(lpData);
        ++k->kWrites[lpName];
        // Counts constant writes, not draw calls: a material that gets three constants in a pass
        // goes up by three. The tests therefore ask only whether a count is zero or whether a
        // material appears at all.
        k->kMaterials[m] += 1;
        // Copies the n floats out, because the tests look at them after the frame is over. A later
        // write of the same name replaces the earlier one.
        k->kLast[lpName] = std::vector<float>(v, v + n);
    }
    void Trace()
    {
        // Both are static members of CViewport, so the hook sees the writes of every viewport and
        // not just those of lpView.
        CViewport::lpConstantTrace = Record;
        CViewport::lpConstantTraceData = this;
    }
    std::map<std::string, int> kWrites;
    std::map<CGraphics_Material*, int> kMaterials;
    std::map<std::string, std::vector<float>> kLast;
};

// A new viewport: the grid in its three greys over the background, the
// footer band at half black and ink at the "FPS:" place.
TEST_F(ViewportFrame, ANewViewportShowsTheGridFooterAndTexts)
{
    // A quad is given as x0, z0, x1, z1, height y and material index, so this one is a 1 m square
    // lying flat at height 0. After the quads come the number of materials and the material's
    // name.
    auto lpModel = MakeModel(gs, {{{-0.5f, -0.5f, 0.5f, 0.5f, 0, 0}}}, 1, Flat);
    ASSERT_TRUE(Draw(lpModel.get()));
    const int w = AreaWidth(), h = AreaHeight();
    // The last 20 rows are left out of the counts because the footer band lies there. Tolerance 0
    // accepts just the exact background, which must fill over a quarter of the area.
    EXPECT_GT(Count(0, 0, w, h - 20, Back, 0), w * h / 4);
    EXPECT_GT(Count(0, 0, w, h - 20, 0xE5E5E5, 2), 10) << "major lines";
    EXPECT_GT(Count(0, 0, w, h - 20, 0xCCCCCC, 2), 10) << "minor lines";
    EXPECT_GT(Count(0, 0, w, h - 20, 0xB3B3B3, 2), 10) << "half lines";
    // Half black over the background: 0xBB is 187, half of it 93.5, which is 0x5E (94) after
    // rounding.
    EXPECT_TRUE(Near(At(3, h - 3), 0x5E5E5E, 3)) << std::hex << At(3, h - 3);
    // The wide tolerance of 40 also accepts the blended pixels at the edges of the letters.
    EXPECT_GT(Count(w - 120, 5, w - 10, 20, 0xFFFFFF, 40), 5) << "FPS text";
    // A frame that was drawn clears the refresh request; the device loss test covers the frames
    // that are not presented.
    EXPECT_EQ(0, lpView->bRefresh);
}

// Overdraw: one facing quad green, three overlapping (0.4, 0.6, 0), six or
// more red; uncovered pixels keep the picture.
TEST_F(ViewportFrame, OverdrawColoursCountTheLayers)
{
    std::vector<SQuad> kQuads;
    kQuads.push_back({-1.5f, -0.3f, -0.9f, 0.3f, 0.0f, 0});
    // Each quad lies 0.1 higher than the one before it and so nearer to the top camera. Drawn in
    // this order, no quad is hidden by an earlier one.
    for (int i = 0; i < 3; ++i)
        kQuads.push_back({-0.3f, -0.3f, 0.3f, 0.3f, 0.1f * i, 0});
    for (int i = 0; i < 7; ++i)
        kQuads.push_back({0.9f, -0.3f, 1.5f, 0.3f, 0.1f * i, 0});
    auto lpModel = MakeModel(gs, {kQuads}, 1, Flat);
    TopCamera();
    lpView->bRenderGrid = 0;
    lpView->bPixelOverdraw = 1;
    ASSERT_TRUE(Draw(lpModel.get()));
    const POINT a = Pixel(CMath_Vector3(-1.2f, 0, 0)), b = Pixel(CMath_Vector3(0, 0, 0)),
                c = Pixel(CMath_Vector3(1.2f, 0, 0));
    EXPECT_TRUE(Near(At(a.x, a.y), 0x00FF00)) << std::hex << At(a.x, a.y);
    // The expected colours fit red = (n - 1) / 5, held at 1, and green = 1 - red. Three layers
    // give 0.4 and 0.6, that is 102 (0x66) and 153 (0x99); seven layers would give 1.2 and stay at
    // full red.
    EXPECT_TRUE(Near(At(b.x, b.y), 0x669900)) << std::hex << At(b.x, b.y);
    EXPECT_TRUE(Near(At(c.x, c.y), 0xFF0000)) << std::hex << At(c.x, c.y);
    // At z = 1.0 the point is 0.7 m, or 70 pixels, away from quads that end at z = 0.3.
    const POINT d = Pixel(CMath_Vector3(0, 0, 1.0f));
    EXPECT_TRUE(Near(At(d.x, d.y), Back)) << std::hex << At(d.x, d.y);
}

// "Render Flat Faces" draws a wire pass first, except with overdraw on.
TEST_F(ViewportFrame, FlatFacesOutlineOnlyWithoutOverdraw)
{
    auto lpModel = MakeModel(gs, {{{-0.5f, -0.5f, 0.5f, 0.5f, 0, 0}}}, 1, Flat);
    lpView->dwSpecialMaterialsMode = 2;
    Trace();
    ASSERT_TRUE(Draw(lpModel.get()));
    // The outline pass is recognised by the material it draws with, so the trace is compared by
    // pointer and no pixels are read.
    CGraphics_Material* lpWhite = lpView->hMaterialWhite;
    ASSERT_TRUE(lpWhite);
    EXPECT_GT(kMaterials[lpWhite], 0) << "the outline pass";
    // The counts add up over frames; without this the outline of the first frame would still be in
    // the map for the check below.
    kMaterials.clear();
    lpView->bPixelOverdraw = 1;
    ASSERT_TRUE(Draw(lpModel.get()));
    EXPECT_EQ(0, kMaterials[lpWhite]);
    // Shows that the second frame did run a model pass, so the zero above means "no outline" and
    // not "nothing drawn".
    EXPECT_GT(kMaterials[static_cast<CGraphics_Material*>(lpView->hMaterialGrid)], 0);
}

// Statistics: the query counts the model's pixels (read back under the
// veil), the footer band is gone.
TEST_F(ViewportFrame, StatisticsCountTheModelsPixels)
{
    // At 100 pixels a metre this 1 m square covers about 100 x 100 = 10,000 pixels, which is where
    // the lower bound of 9000 below comes from.
    auto lpModel = MakeModel(gs, {{{-0.5f, -0.5f, 0.5f, 0.5f, 0, 0}}}, 1, Flat);
    TopCamera();
    lpView->bRenderGrid = 0;
    lpView->bStatistics = 1;
    // The query's wait is bounded: on a busy machine a frame may give up
    // on it, so frames are drawn until one has its count (at most ten).
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(Draw(lpModel.get()));
        // If all ten frames give up on the query, its result stays at zero and the comparison
        // below fails, as the quad's pixels are then compared with 0.
        if (Query.GetResults() > 0)
            break;
    }
    const int w = AreaWidth(), h = AreaHeight();
    // White with 35 % left under the veil: 255 * 0.35 = 89.25, or 0x59.
    const unsigned long dwVeiledWhite = 0x595959;
    const int iCounted = Count(0, 60, w, h, dwVeiledWhite, 3);
    // The margin of 200 pixels is two edges of 100 pixels each, enough for the quad's border to be
    // rounded differently by the query and by the read-back.
    EXPECT_NEAR(static_cast<double>(iCounted), static_cast<double>(Query.GetResults()), 2.0 * 100);
    EXPECT_GT(iCounted, 9000);
    EXPECT_FALSE(Near(At(3, h - 3), 0x5E5E5E, 3)) << "no footer";
}

// The mapping preview follows the real cursor: 512 inside 11..73 x 11..99.
TEST_F(ViewportFrame, MappingPreviewGrowsUnderTheCursor)
{
    lpView->dwSpecialMaterialsMode = 3;
    // The grid is off because IsPicture takes every pixel that differs from the background for
    // part of the preview.
    lpView->bRenderGrid = 0;
    HWND h = lpView->lpDrawWindow->GetHwnd();
    // The real cursor goes back where it was: a popup menu that a later case
    // opens under it would highlight the item beneath.
    POINT kWas{};
    GetCursorPos(&kWas);
    // A shared_ptr calls its deleter even when it holds a null pointer. The cursor is thus put
    // back at the end of the scope, also when a failed ASSERT leaves the test early.
    const std::shared_ptr<void> kPutBack(nullptr, [kWas](void*) { SetCursorPos(kWas.x, kWas.y); });
    // SetCursorPos wants screen coordinates, hence the conversion from the drawing area's own. The
    // messages are pumped before the frame so that the move has been handled when the preview's
    // size is chosen.
    auto DrawWithCursorAt = [&](int x, int y) {
        POINT p = {x, y};
        ClientToScreen(h, &p);
        SetCursorPos(p.x, p.y);
        guitest::PumpIdle(20, 200);
        return Draw(nullptr);
    };
    auto IsPicture = [&](int x, int y) {
        const unsigned long c = At(x, y);
        return !Near(c, Back, 6);
    };
    // The point (300, 300) is covered by the large preview alone, while (40, 60) is covered by
    // both sizes. The first tells which size was drawn, the second that there is a preview at all.
    ASSERT_TRUE(DrawWithCursorAt(40, 50));
    EXPECT_TRUE(IsPicture(300, 300)) << std::hex << At(300, 300);
    EXPECT_TRUE(IsPicture(40, 60)) << std::hex << At(40, 60);
    // One pixel past the right limit of 73, so the preview must be small again.
    ASSERT_TRUE(DrawWithCursorAt(74, 50));
    EXPECT_FALSE(IsPicture(300, 300));
    EXPECT_TRUE(IsPicture(40, 60)) << "the small preview " << std::hex << At(40, 60) << " " << At(20, 40);
    // The lower right corner of the area, where both limits still count as inside; the next case,
    // y = 100, is one row too far.
    ASSERT_TRUE(DrawWithCursorAt(73, 99));
    EXPECT_TRUE(IsPicture(300, 300));
    ASSERT_TRUE(DrawWithCursorAt(20, 100));
    EXPECT_FALSE(IsPicture(300, 300));
}

// Post-processing layers: the fills of targets 3 and 4 in their thumbnails,
// the caption over the empty place, the material's tint over the pane.
TEST_F(ViewportFrame, PostProcessingLayersShowTheTargetFills)
{
    CEngine_PostProcessor& pp = lpHost->kPostProcessor;
    // The processor belongs to the host, so its targets may exist already; they are created just
    // when there are none.
    if (pp.GetNumRT() == 0)
        CreateStandardPostprocessorRenderTargets(&pp, 800, 600);
    ASSERT_GE(pp.GetNumRT(), 7u);
    lpView->SetPostProcessor(&pp);
    lpView->bUsePostprocessing = 1;
    lpView->bRenderPostprocessingLayers = 1;
    ASSERT_TRUE(Draw(nullptr));
    // The sample points are written as the thumbnail's left or top edge plus an offset: x = 340 +
    // 160 = 500 and y = 10 + 24 + 100 = 134. The columns start 330 apart, at 340 and 670.
    EXPECT_TRUE(Near(At(340 + 160, 10 + 24 + 100), 0x808080, 4)) << std::hex << At(500, 134);
    EXPECT_TRUE(Near(At(170, 134), Back, 4)) << "target 1: the scene after the chain's first step";
    EXPECT_TRUE(Near(At(670 + 100, 10 + 24 + 100), 0x000000, 4)) << std::hex << At(770, 134);
    EXPECT_GT(Count(355, 256, 500, 270, 0xFFFFFF, 40), 5) << "the caption's ink";
    EXPECT_FALSE(Near(At(420, 300), 0x000000, 4)) << "no frame under it";
    // The full-screen material after the chain tints the pane.
    const unsigned long dwPlain = At(600, 520);
    MaterialHandle kTint;
    gs->GetMaterialManager()->CreateResource(kTint, L">materials\\test.material", 0, 3);
    ASSERT_TRUE(kTint.IsValid());
    // dwPlain was read before this call and at a spot away from the sampled thumbnails, so a
    // change there can be put down to the material.
    lpView->SetPPMaterial(kTint);
    ASSERT_TRUE(Draw(nullptr));
    EXPECT_FALSE(Near(At(600, 520), dwPlain, 4)) << std::hex << dwPlain << " stays " << At(600, 520);
    EXPECT_TRUE(Near(At(500, 134), 0x808080, 4)) << "the thumbnails are drawn after it";
    lpView->SetPPMaterial(nullptr);
}

// A lost device: the request cleared and nothing presented; a hidden
// drawing area keeps its request.
TEST_F(ViewportFrame, DeviceLossAndHiddenPanes)
{
    lpView->bRefresh = 1;
    D3DPRESENT_PARAMETERS kKept = gs->GetPP();
    // 0 is not a swap effect that Direct3D 9 accepts, as its values begin at 1. A reset with these
    // parameters is refused, which leaves the device lost on purpose.
    gs->GetPP().SwapEffect = static_cast<D3DSWAPEFFECT>(0);
    gs->UpdateDevice();
    // The good parameters go back before anything tries the next reset; with the bad ones still in
    // place the device could not recover in the loop below.
    gs->GetPP() = kKept;
    // The checks depend on the device really being reported as lost; where it is not, the test
    // goes on with the hidden pane.
    if (gs->IsDeviceLost())
    {
        EXPECT_FALSE(Draw(nullptr));
        EXPECT_EQ(0, lpView->bRefresh);
    }
    // Only a Clear on this thread tries the reset (no other thread of the
    // host does): a wait for one ran to its bound here.
    for (int i = 0; i < 50 && gs->IsDeviceLost(); ++i)
        gs->Clear(0);
    // Set anew because the lost frame above has cleared it.
    lpView->bRefresh = 1;
    lpView->lpWindow->Hide();
    EXPECT_FALSE(Draw(nullptr));
    // Unlike the lost device, a hidden pane leaves the request standing, so the frame is still
    // owed when the pane is shown again.
    EXPECT_EQ(1, lpView->bRefresh);
    lpView->lpWindow->Show();
}

// ---------------------------------------------------------------------------
// Overlays, through a top orthographic camera (100 pixels a metre).

TEST_F(ViewportFrame, GridLinesLieAtTheirComputedPixels)
{
    // The grid is drawn only with a model, so there has to be one; at 0.1 m across it stays clear
    // of the points measured at z = 1.0.
    auto lpModel = MakeModel(gs, {{{-0.05f, -0.05f, 0.05f, 0.05f, 0, 0}}}, 1, nullptr);
    TopCamera();
    // Each grey follows from x divided by the grid size. With 0.25, x = -1.25 is 5 cells out and a
    // major line, -1.0 is 4 cells and a minor line, and -1.125 is 4.5 cells and a half line. With
    // 6.0, x = -3.0 is half a cell.
    struct
    {
        float fSize;
        float x;
        unsigned long dwGrey;
    } kCases[] = {{0.25f, -1.25f, 0xE5E5E5}, {0.25f, -1.0f, 0xCCCCCC}, {0.25f, -1.125f, 0xB3B3B3},
                  {0.25f, 0.0f, 0xE5E5E5},   {6.0f, 0.0f, 0xE5E5E5},   {6.0f, -3.0f, 0xB3B3B3}};
    for (const auto& c : kCases)
    {
        lpView->fGridSize = c.fSize;
        ASSERT_TRUE(Draw(lpModel.get()));
        const POINT p = Pixel(CMath_Vector3(c.x, 0, 1.0f));
        int iFound = 0;
        // One column on either side is accepted too, since rounding may put a thin line on the
        // neighbouring pixel.
        for (int dx = -1; dx <= 1; ++dx)
            iFound += Near(At(p.x + dx, p.y), c.dwGrey, 2);
        EXPECT_GT(iFound, 0) << c.fSize << " at " << c.x << ": " << std::hex << At(p.x, p.y);
    }
    // Past the grid's edge (2.5 m across for 0.25): the background.
    lpView->fGridSize = 0.25f;
    ASSERT_TRUE(Draw(lpModel.get()));
    // The grid ends at x = -1.25, so -1.6 is 0.35 m or 35 pixels outside it, well beyond the 5
    // pixels searched on each side.
    const POINT q = Pixel(CMath_Vector3(-1.6f, 0, 1.0f));
    EXPECT_EQ(0, Count(q.x - 5, q.y - 5, q.x + 5, q.y + 5, 0xE5E5E5, 2) +
                     Count(q.x - 5, q.y - 5, q.x + 5, q.y + 5, 0xCCCCCC, 2));
}

// The grid lies 1 cm under the model's lowest point: seen edge-on from the
// side at eye height 1.99 it is a line through the centre row.
TEST_F(ViewportFrame, TheGridFollowsTheLowestPoint)
{
    auto lpModel = MakeModel(gs, {{{-0.1f, -0.1f, 0.1f, 0.1f, 2.0f, 0}}}, 1, nullptr);
    CGraphics_Camera* c = lpView->CameraNavigator.GetCamera();
    for (float fEye : {1.99f, 1.5f})
    {
        // Eye and target share one height, so the view is level. With any tilt the grid would show
        // as an area instead of a line.
        c->LookAt(CMath_Vector3(0, fEye, -20), CMath_Vector3(0, fEye, 0));
        c->Set3D(0);
        c->SetZoom(0.001f);
        ASSERT_TRUE(Draw(lpModel.get()));
        const int y = Pixel(CMath_Vector3(0, 1.99f, 0)).y;
        const int iGrey =
            Count(0, y - 1, AreaWidth(), y + 2, 0xE5E5E5, 3) + Count(0, y - 1, AreaWidth(), y + 2, 0xCCCCCC, 3);
        if (fEye == 1.99f)
            EXPECT_GT(iGrey, AreaWidth() / 4) << "edge-on at 1.99";
        else
            EXPECT_LT(iGrey, 5) << "not at 1.5";
    }
}

// Switches the dimension lines on with and without the grid, then moves a perspective camera past
// one label's anchor. Labels are found by their white ink and lines by their grey, so the two can
// be told apart.
TEST_F(ViewportFrame, DimensionsNeedTheGridAndLabelsBehindTheCameraAreLeftOut)
{
    auto lpModel = MakeModel(gs, {{{-0.5f, -0.5f, 0.5f, 0.5f, 0, 0}}}, 1, nullptr);
    TopCamera();
    lpView->dwDimensionsMode = 1;
    lpView->bRenderGrid = 0;
    ASSERT_TRUE(Draw(lpModel.get()));
    const int w = AreaWidth(), h = AreaHeight();
    EXPECT_EQ(0, Count(0, 0, w, h - 20, 0x999999, 2)) << "no dimension lines without the grid";
    lpView->bRenderGrid = 1;
    ASSERT_TRUE(Draw(lpModel.get()));
    // The line colour is 0.6 of full white: 255 * 0.6 = 153, or 0x99.
    EXPECT_GT(Count(0, 0, w, h - 20, 0x999999, 2), 50) << "lines in 0.6";
    // The label's anchor lies 1 m out from the quad's edge at z = -0.5. The text is centred on it
    // and hangs below, hence 60 pixels to both sides but 2 above and 14 under it.
    const POINT kWidth = Pixel(CMath_Vector3(0, 0, -1.5f));
    EXPECT_GT(Count(kWidth.x - 60, kWidth.y - 2, kWidth.x + 60, kWidth.y + 14, 0xFFFFFF, 40), 5) << "width label";
    // Side cameras looking along +z: from z = -2.5 all three anchors are in
    // front; from z = -1.2 the width label's anchor (z = -1.5) is behind,
    // its label is left out and the lines stay.
    CGraphics_Camera* c = lpView->CameraNavigator.GetCamera();
    c->Set3D(1);
    c->LookAt(CMath_Vector3(0, 0.3f, -2.5f), CMath_Vector3(0, 0.3f, 5));
    ASSERT_TRUE(Draw(lpModel.get()));
    // The count starts at row 0 and so includes other white text such as the FPS. That is why the
    // two frames are compared with each other and not with a fixed number.
    const int iAll = Count(0, 0, w, h - 20, 0xFFFFFF, 40);
    c->LookAt(CMath_Vector3(0, 0.3f, -1.2f), CMath_Vector3(0, 0.3f, 5));
    ASSERT_TRUE(Draw(lpModel.get()));
    const int iTwo = Count(0, 0, w, h - 20, 0xFFFFFF, 40);
    EXPECT_GT(iTwo, 20) << "the other two labels";
    EXPECT_LT(iTwo + 20, iAll) << "one label fewer";
    EXPECT_GT(Count(0, 0, w, h - 20, 0x999999, 2), 20) << "the lines stay";
}

// Runs the box, the normals and the vegetation through their modes one after another on the same
// viewport. Each part turns its own mode off before the next, so that its colours cannot be
// counted there.
TEST_F(ViewportFrame, BoundingBoxNormalsAndVegetation)
{
    // Three parts stacked at heights 0, 0.5 and 1 give a box of 2 x 1 x 2 m, with corners at x and
    // z = -1 and 1.
    auto lpModel = MakeModel(
        gs, {{{-1, -1, 1, 1, 0, 0}}, {{-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0}}, {{-0.2f, -0.2f, 0.2f, 0.2f, 1, 0}}}, 1,
        nullptr);
    TopCamera();
    lpView->bRenderGrid = 0;
    const int w = AreaWidth(), h = AreaHeight() - 20;
    lpView->dwAABBMode = 1;
    ASSERT_TRUE(Draw(lpModel.get()));
    const POINT k = Pixel(CMath_Vector3(-1, 0, -1));
    // The marks run right and up from the corner for about 60 pixels. The middle of the edge is
    // 100 pixels away, so it must be empty in mode 1 and covered in mode 2.
    EXPECT_GT(Count(k.x - 2, k.y - 62, k.x + 62, k.y + 2, 0x009900, 3), 60) << "corner marks";
    EXPECT_EQ(0, Count(Pixel(CMath_Vector3(0, 0, -1)).x - 5, k.y - 2, Pixel(CMath_Vector3(0, 0, -1)).x + 5, k.y + 2,
                       0x009900, 3));
    lpView->dwAABBMode = 2;
    ASSERT_TRUE(Draw(lpModel.get()));
    const POINT e = Pixel(CMath_Vector3(0, 0, -1));
    EXPECT_GT(Count(e.x - 5, e.y - 2, e.x + 5, e.y + 2, 0x009900, 3), 3) << "the whole edge";
    lpView->dwAABBMode = 0;
    struct
    {
        unsigned long dwMode;
        unsigned long dwColor;
    } kModes[] = {{1, 0xFFFF00}, {2, 0xFF0000}, {3, 0x00FF00}, {4, 0x0000FF}};
    CGraphics_Camera* c = lpView->CameraNavigator.GetCamera();
    // From straight above, the normals of flat quads point at the camera and shrink to dots; the
    // slanted view gives them length.
    c->LookAt(CMath_Vector3(3, 3, -3), CMath_Vector3(0, 0, 0));
    for (const auto& m : kModes)
    {
        lpView->dwNormalsMode = m.dwMode;
        ASSERT_TRUE(Draw(lpModel.get()));
        EXPECT_GT(Count(0, 0, w, h, m.dwColor, 3), 3) << "mode " << m.dwMode;
    }
    // Mode 5 shows the lines of modes 2, 3 and 4 together, so all three colours must be in the one
    // frame.
    lpView->dwNormalsMode = 5;
    ASSERT_TRUE(Draw(lpModel.get()));
    for (unsigned long dwColor : {0xFF0000ul, 0x00FF00ul, 0x0000FFul})
        EXPECT_GT(Count(0, 0, w, h, dwColor, 3), 3) << std::hex << dwColor;
    lpView->dwNormalsMode = 0;

    // Vegetation: a "Veg_Box" of scale (2, 1, 1) at p covers p.x .. p.x + 2.
    TopCamera();
    CDialog_Common kDocument;
    SVegetationNode* n = kDocument.Billboards.Add();
    n->dwType = 1;
    n->Position = CMath_Vector3(-1.5f, 0, 0.5f);
    n->Scale = CMath_Vector3(2, 1, 1);
    // The index picks the node whose outline is highlighted; 0xFFFFFFFF, used further down,
    // matches no node.
    kDocument.dwVegetationPrimitiveIndex = 0;
    lpView->dwVegetationMode = 1;
    ASSERT_TRUE(Draw(nullptr, &kDocument));
    // With p.x = -1.5 and scale 2 the box spans -1.5 to 0.5. The inner point is its middle, and
    // the two outer points lie 0.1 m, or 10 pixels, past its ends.
    const POINT in = Pixel(CMath_Vector3(-0.5f, 0, 1.0f)), left = Pixel(CMath_Vector3(-1.6f, 0, 1.0f)),
                right = Pixel(CMath_Vector3(0.6f, 0, 1.0f));
    EXPECT_FALSE(Near(At(in.x, in.y), Back)) << "inside";
    EXPECT_TRUE(Near(At(left.x, left.y), Back)) << "left of p.x";
    EXPECT_TRUE(Near(At(right.x, right.y), Back)) << "right of p.x + 2";
    EXPECT_GT(Count(0, 0, w, h, 0x40FF00, 4), 5) << "the highlighted outline";
    kDocument.dwVegetationPrimitiveIndex = 0xFFFFFFFF;
    ASSERT_TRUE(Draw(nullptr, &kDocument));
    EXPECT_EQ(0, Count(0, 0, w, h, 0x40FF00, 4));
    EXPECT_GT(Count(0, 0, w, h, 0xFF4000, 4), 5) << "the plain outline";
    // No model: no grid, box or normals; the vegetation is still drawn.
    lpView->bRenderGrid = 1;
    lpView->dwAABBMode = 2;
    lpView->dwNormalsMode = 5;
    ASSERT_TRUE(Draw(nullptr, &kDocument));
    // (Away from the texts.)
    EXPECT_EQ(0, Count(0, 25, w - 200, h, 0xE5E5E5, 2)) << "no grid";
    EXPECT_EQ(0, Count(0, 25, w - 200, h, 0x009900, 3)) << "no box";
    EXPECT_EQ(0, Count(0, 25, w - 200, h, 0xFF0000, 3)) << "no normals";
    EXPECT_GT(Count(0, 0, w, h, 0xFF4000, 4), 5);
    // Called directly with null, both steps answer Res_Error instead of drawing.
    EXPECT_EQ(Res_Error, lpView->_Render_Grid(nullptr));
    EXPECT_EQ(Res_Error, lpView->_Render_VegetationNodes(nullptr));
}

// A Ctrl drag turns the light: the yellow marker moves.
TEST_F(ViewportFrame, TheLightMarkerSitsOnTheLightsSide)
{
    CGraphics_Camera* c = lpView->CameraNavigator.GetCamera();
    c->LookAt(CMath_Vector3(0, 0, 5), CMath_Vector3(0, 0, -10));
    ASSERT_TRUE(Draw(nullptr));
    const int w = AreaWidth(), h = AreaHeight();
    // The camera looks straight down the z axis, so a marker at (0, 0, -10) falls in the 30 x 30
    // pixel square at the pane's centre.
    const int iCentre = Count(w / 2 - 15, h / 2 - 15, w / 2 + 15, h / 2 + 15, 0xFFFF00, 3);
    EXPECT_GT(iCentre, 10) << "at -10 L on the view axis";
    *lpView->LightNavigator.GetVectorSpace() *= MatrixRotateY(0.3f);
    ASSERT_TRUE(Draw(nullptr));
    EXPECT_LT(Count(w / 2 - 15, h / 2 - 15, w / 2 + 15, h / 2 + 15, 0xFFFF00, 3), iCentre);
    // Guards the check before it, which a marker that had vanished would pass as well.
    EXPECT_GT(Count(0, 0, w, h - 20, 0xFFFF00, 3), 10) << "moved, not gone";
    // The centre mark while the camera orbits.
    lpView->bRotateAroundOrigin = 0;
    ASSERT_TRUE(Draw(nullptr));
    // The same half black over the background as in the footer band. There is no model, so no grid
    // line can cover the centre pixel.
    EXPECT_TRUE(Near(At(w / 2, h / 2), 0x5E5E5E, 3)) << std::hex << At(w / 2, h / 2);
}

// ---------------------------------------------------------------------------
// The model pass

TEST(ViewportModelPass, FrameValues)
{
    CGraphics_Camera c;
    c.LookAt(CMath_Vector3(1, 2, 3), CMath_Vector3(0, 0, 0));
    // The four parts run from 0 to 1 over 10, 30, 60 and 1800 seconds and start again. For t =
    // 179999 the remainders are 9999, 29999 and 59999, and the last part is 179999 / 1800000 =
    // 0.0999994.
    struct
    {
        unsigned long t;
        float x, y, z, w;
    } kCases[] = {{0, 0, 0, 0, 0},
                  {9999, 0.9999f, 9999 / 30000.0f, 9999 / 60000.0f, 9999 / 1800000.0f},
                  {179999, 0.9999f, 29999 / 30000.0f, 59999 / 60000.0f, 0.0999994f}};
    for (const auto& k : kCases)
    {
        const SViewportFrameValues v = CViewport::ComputeFrameValues(k.t, c);
        EXPECT_NEAR(k.x, v.Time.x, 1e-6) << k.t;
        EXPECT_NEAR(k.y, v.Time.y, 1e-6) << k.t;
        EXPECT_NEAR(k.z, v.Time.z, 1e-6) << k.t;
        EXPECT_NEAR(k.w, v.Time.w, 1e-6) << k.t;
    }
    // The sway swings with a period of 10,000 ms and passes through rest at the start, the middle
    // and the end. There the matrix is the identity, whose ones sit at indices 0, 5, 10 and 15,
    // the multiples of 5.
    for (unsigned long t : {0ul, 5000ul, 10000ul})
    {
        const SViewportFrameValues v = CViewport::ComputeFrameValues(t, c);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(i % 5 == 0 ? 1.0f : 0.0f, v.Sway.f[i], 1e-5) << t << " " << i;
    }
    const SViewportFrameValues v = CViewport::ComputeFrameValues(2500, c);
    EXPECT_GT(std::fabs(v.Sway.f[1]) + std::fabs(v.Sway.f[2]), 1e-3) << "a quarter period sways";
    EXPECT_NEAR(0x6C / 255.0f, v.FogColor.x, 1e-6);
    EXPECT_NEAR(0xA8 / 255.0f, v.FogColor.z, 1e-6);
    // The index is row * 4 + column, with right in column 0 and forward in column 2; so f[4] is
    // the y of right and f[2] the x of forward.
    EXPECT_NEAR(c.GetRight().y, v.CameraSpace.f[1 * 4 + 0], 1e-6) << "row r holds component r of right, up, forward";
    EXPECT_NEAR(c.GetFront().x, v.CameraSpace.f[0 * 4 + 2], 1e-6);
    EXPECT_EQ(1.0f, v.CameraSpace.f[15]);
}

// Stands in for the system clock, so that the time constants come out exact. TestClock takes no
// arguments, so the value it returns has to be a global.
unsigned long gdwClock = 0;
unsigned long TestClock() { return gdwClock; }

// A material that reads the time and the lighting constants, written to
// %TEMP%; its resource name.
std::wstring RecordingMaterial()
{
    const std::wstring kPath = materialtest::TempFolder() + L"viewport_recording.material";
    // Every constant feeds into the output colour, if only by a factor of 0.001 for the time,
    // because an HLSL compiler drops constants that have no effect on the result. The vertex
    // shader hands fTime on as a colour so that the pixel shader can use it.
    const char* const lpText =
        "{\r\n\taddstate:\r\n\t{\r\n\t\talphatest: 0\r\n\t\talphablend: 0\r\n\t\talpharef: 0\r\n\t}\r\n"
        "\taddvertexshader:\r\n\t{\r\n\t\tfloat4x4 model_matrix;\r\n\t\tfloat4x4 camera_matrix;\r\n"
        "\t\tfloat4 fTime;\r\n\t\tvoid main(float3 p : POSITION, out float4 o : POSITION, out float4 c : COLOR0)\r\n"
        "\t\t{\r\n\t\t\to = mul(mul(float4(p, 1), model_matrix), camera_matrix);\r\n\t\t\tc = "
        "fTime;\r\n\t\t}\r\n\t}\r\n"
        "\taddpixelshader:\r\n\t{\r\n\t\tfloat4 diffuse_color;\r\n\t\tfloat4 ambient_color;\r\n"
        "\t\tfloat4 main(float4 c : COLOR0) : COLOR\r\n\t\t{\r\n"
        "\t\t\treturn diffuse_color * 0.5 + ambient_color * 0.5 + c * 0.001;\r\n\t\t}\r\n\t}\r\n}\r\n";
    // Opened as binary because the text has its own \r\n, which text mode would turn into \r\r\n.
    // If the file cannot be opened the name is returned all the same; the caller checks the loaded
    // material.
    if (FILE* f = _wfopen(kPath.c_str(), L"wb"))
    {
        fwrite(lpText, 1, strlen(lpText), f);
        fclose(f);
    }
    return L">" + kPath;
}

// Draws two quads whose two materials come from the same file, so a constant written once per
// material counts 2 and one written once per model pass counts 1.
TEST_F(ViewportFrame, ConstantsLightingOnceAndTheTimeVector)
{
    const std::wstring kMaterial = RecordingMaterial();
    auto lpModel =
        MakeModel(gs, {{{-0.5f, -0.5f, 0.5f, -0.1f, 0, 0}, {-0.5f, 0.1f, 0.5f, 0.5f, 0, 1}}}, 2, kMaterial.c_str());
    ASSERT_TRUE(lpModel->GetMaterialSet(0)->kMaterials.Get(0)->kMaterial.IsValid());
    CViewport::lpClock = TestClock;
    // The last case of the FrameValues test, so the fourth part of fTime must be 0.0999994 here
    // too.
    gdwClock = 179999;
    Trace();
    ASSERT_TRUE(Draw(lpModel.get()));
    EXPECT_GT(kWrites["model_matrix"], 0);
    EXPECT_EQ(1, kWrites["diffuse_color"]) << "lighting only before the first drawn material";
    EXPECT_EQ(1, kWrites["ambient_color"]);
    ASSERT_EQ(4u, kLast["ambient_color"].size());
    EXPECT_NEAR(0.9f * 0.4f, kLast["ambient_color"][0], 1e-6) << "white light";
    EXPECT_EQ(2, kWrites["fTime"]) << "per material";
    ASSERT_EQ(4u, kLast["fTime"].size());
    EXPECT_NEAR(0.0999994f, kLast["fTime"][3], 1e-6);
    EXPECT_GE(kWrites["camera_matrix"], 2) << "once per material at least";
}

// "Render Materials": colours by index, 6 and 7 keep 5's; wireframe takes
// the white material in every mode.
TEST_F(ViewportFrame, RenderMaterialsColoursAndWireframe)
{
    std::vector<SQuad> kQuads;
    // The quads are 0.4 wide and start every 0.5, so quad i has its centre at -1.8 + 0.5 * i; for
    // i = 3 that is -0.3, between -0.5 and -0.1.
    for (unsigned long i = 0; i < 8; ++i)
        kQuads.push_back({-2.0f + 0.5f * i, -0.2f, -1.6f + 0.5f * i, 0.2f, 0, i});
    auto lpModel = MakeModel(gs, {kQuads}, 8, Flat);
    TopCamera();
    lpView->bRenderGrid = 0;
    lpView->dwSpecialMaterialsMode = 1;
    ASSERT_TRUE(Draw(lpModel.get()));
    const unsigned long kWant[8] = {0xFF8080, 0x80FF80, 0x8080FF, 0xFFFF80, 0xFF80FF, 0x80FFFF, 0x80FFFF, 0x80FFFF};
    for (unsigned long i = 0; i < 8; ++i)
    {
        const POINT p = Pixel(CMath_Vector3(-1.8f + 0.5f * i, 0, 0));
        EXPECT_TRUE(Near(At(p.x, p.y), kWant[i], 3)) << i << ": " << std::hex << At(p.x, p.y);
    }
    Trace();
    lpView->bWireframe = 1;
    for (unsigned long dwMode : {0ul, 1ul, 2ul, 3ul})
    {
        // Cleared for each mode, as the loop below looks at which materials are in the map and
        // entries from an earlier mode would be checked again.
        kMaterials.clear();
        lpView->dwSpecialMaterialsMode = dwMode;
        ASSERT_TRUE(Draw(lpModel.get()));
        for (const auto& e : kMaterials)
            EXPECT_EQ(static_cast<CGraphics_Material*>(lpView->hMaterialWhite), e.first) << "mode " << dwMode;
    }
}

// Without the white material the wireframe view shows the overlays only.
TEST_F(ViewportFrame, AMissingWhiteMaterialLeavesTheWireframeEmpty)
{
    auto lpModel = MakeModel(gs, {{{-0.5f, -0.5f, 0.5f, 0.5f, 0, 0}}}, 1, Flat);
    TopCamera();
    lpView->bWireframe = 1;
    ASSERT_TRUE(Draw(lpModel.get()));
    // The middle of the quad's left edge, a spot that the wireframe covers and the quad's empty
    // inside does not.
    const POINT p = Pixel(CMath_Vector3(-0.5f, 0, 0));
    EXPECT_GT(Count(p.x - 2, p.y - 2, p.x + 3, p.y + 3, 0xFFFFFF, 3), 0) << "the wire edge";
    lpView->hMaterialWhite.Destroy();
    ASSERT_TRUE(Draw(lpModel.get()));
    EXPECT_EQ(0, Count(p.x - 2, p.y - 2, p.x + 3, p.y + 3, 0xFFFFFF, 3));
    EXPECT_GT(Count(0, 0, AreaWidth(), AreaHeight() - 20, 0xE5E5E5, 2), 10) << "the grid stays";
}

// The materials tree: a "render" key without flag 4 hides its material; a
// material without the key is drawn. An empty set answers Res_Error and
// the frame is still drawn.
TEST_F(ViewportFrame, TheTreeFilterAndAnEmptySet)
{
    auto lpModel = MakeModel(gs, {{{-0.5f, -0.5f, 0.5f, 0.5f, 0, 0}}}, 1, Flat);
    TopCamera();
    lpView->bRenderGrid = 0;
    // The tree stays hidden; the viewport is given it for the data in it.
    CGui_TreeEx* lpTree = lpHost->lp3DPage->AddTreeEx(77, 0x1007B04, GWF_Hidden | GWF_Child);
    ASSERT_TRUE(lpTree);
    // The tree has no folders yet, which is the case of a material without a "render" key.
    ASSERT_TRUE(Draw(lpModel.get(), nullptr, lpTree));
    const POINT p = Pixel(CMath_Vector3(0, 0, 0));
    EXPECT_TRUE(Near(At(p.x, p.y), 0xFFFFFF)) << "no key: drawn " << std::hex << At(p.x, p.y);
    TTree<SGui_TreeData>* t = lpTree->GetTree();
    // Folders 0 / set 0 / material 0 / nine folders (the ninth holds "render").
    t->GoToRootFolder();
    t->CreateFolder(L"model", 1);
    t->GoToSubFolder(0);
    t->CreateFolder(L"set 0", 1);
    t->GoToSubFolder(0);
    t->CreateFolder(L"material 0", 1);
    t->GoToSubFolder(0);
    const wchar_t* const kNames[9] = {L"f0", L"f1", L"f2", L"f3", L"f4", L"f5", L"f6", L"f7", L"MATERIAL FLAGS:"};
    // CreateFolder does not step into the new folder, so the nine become neighbours; the
    // GoToSubFolder(8) that follows enters the last one.
    for (const wchar_t* n : kNames)
        t->CreateFolder(n, 1);
    t->GoToSubFolder(8);
    SGui_TreeData* k = t->CreateKey(L"render", 0, nullptr);
    ASSERT_TRUE(k);
    // Four folder indices, for model, set, material and the ninth folder, and then the key's index
    // in that folder. The check below proves that the path leads to the key just made.
    const unsigned long kPath[5] = {0, 0, 0, 8, 0};
    ASSERT_EQ(k, lpTree->GetKey(5, kPath));
    k->dwFlags = 4;
    ASSERT_TRUE(Draw(lpModel.get(), nullptr, lpTree));
    EXPECT_TRUE(Near(At(p.x, p.y), 0xFFFFFF)) << "flag 4: drawn";
    k->dwFlags = 0;
    ASSERT_TRUE(Draw(lpModel.get(), nullptr, lpTree));
    EXPECT_TRUE(Near(At(p.x, p.y), Back)) << "hidden";

    CGraphics_Camera* c = lpView->CameraNavigator.GetCamera();
    auto lpEmpty = MakeModel(gs, {{{-0.5f, -0.5f, 0.5f, 0.5f, 0, 0}}}, 0, nullptr);
    // Three inputs that RenderModel turns down: a set with no materials, a set index past the
    // model's single set, and no model.
    EXPECT_EQ(Res_Error, lpView->RenderModel(lpEmpty.get(), 0, c, CMath_Vector3(0, 0, 1), 0, nullptr));
    EXPECT_EQ(Res_Error, lpView->RenderModel(lpModel.get(), 1, c, CMath_Vector3(0, 0, 1), 0, nullptr));
    EXPECT_EQ(Res_Error, lpView->RenderModel(nullptr, 0, c, CMath_Vector3(0, 0, 1), 0, nullptr));
    lpView->bRenderGrid = 1;
    ASSERT_TRUE(Draw(lpEmpty.get()));
    EXPECT_GT(Count(0, 0, AreaWidth(), AreaHeight() - 20, 0xE5E5E5, 2), 10) << "the frame around it";
}

// The result is the share of open view: about 1 with nothing around the camera and close to 0
// behind a wall. f is set to -1 before each call, so a result that was not written would fail the
// checks.
TEST_F(ViewportFrame, OcclusionOfTheSurroundings)
{
    CGraphics_Camera c;
    c.LookAt(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 0, 1));
    float f = -1.0f;
    auto lpNothing = MakeModel(gs, {{}}, 1, Flat);
    ASSERT_EQ(Res_Ok, lpView->CalculateOcclusion(lpNothing.get(), 0, nullptr, &c, f));
    EXPECT_NEAR(1.0f, f, 0.01f);
    // A wall right in front of the camera, facing it.
    std::vector<SQuad> kWall = {{-50, -50, 50, 50, 0.5f, 0}};
    auto lpWall = MakeModel(gs, {kWall}, 1, Flat);
    // The wall is a flat quad 0.5 above the camera, so the camera looks up at it. The tiny z keeps
    // the view direction from being exactly parallel to the y axis, where a look-at has no defined
    // right vector.
    c.LookAt(CMath_Vector3(0, 0, 0), CMath_Vector3(0, 1, 0.0001f));
    f = -1.0f;
    ASSERT_EQ(Res_Ok, lpView->CalculateOcclusion(lpWall.get(), 0, nullptr, &c, f));
    EXPECT_LT(f, 0.05f);
    EXPECT_GE(f, 0.0f);
    EXPECT_EQ(Res_Ok, lpView->LinkAnimations(lpWall.get()));
}

// Bad models (no faces, zero-size bounds, NaN positions, 10,000 materials)
// and tiny panes: drawn or skipped, never a crash, no NaN in the camera.
TEST_F(ViewportFrame, BadModelsAndTinyPanes)
{
    // The fixed seed makes the generator give the same numbers in each run, so a failing case
    // number can be reproduced.
    std::mt19937 kRandom(109);
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::unique_ptr<CGraphics_Model>> kModels;
    kModels.push_back(MakeModel(gs, {{}}, 1, Flat));
    kModels.push_back(MakeModel(gs, {{{0, 0, 0, 0, 0, 0}}}, 1, Flat));
    kModels.push_back(MakeModel(gs, {{{NaN, 0, 1, NaN, 0, 0}}}, 1, Flat));
    // The fourth model, which the tiny panes below fetch as kModels[3]; a model inserted before it
    // would change what they draw.
    kModels.push_back(MakeModel(gs, {{{-1, -1, 1, 1, 0, 0}}}, 10000, nullptr));
    for (int i = 0; i < 4; ++i)
    {
        std::uniform_real_distribution<float> d(-1e6f, 1e6f);
        kModels.push_back(MakeModel(gs, {{{d(kRandom), d(kRandom), d(kRandom), d(kRandom), d(kRandom), 0}}}, 1, Flat));
    }
    for (int iCase = 0; iCase < 40; ++iCase)
    {
        CGraphics_Model* m = kModels[kRandom() % kModels.size()].get();
        // The divisors cover every normals mode from 0 to 5 and every box mode from 0 to 2, in
        // chance combinations with the other switches.
        lpView->dwNormalsMode = kRandom() % 6;
        lpView->dwAABBMode = kRandom() % 3;
        lpView->dwDimensionsMode = kRandom() % 2;
        lpView->dwSpecialMaterialsMode = kRandom() % 5;
        lpView->bPixelOverdraw = kRandom() % 2;
        lpView->bStatistics = kRandom() % 2;
        lpView->Render(m, kRandom() % 2, nullptr, nullptr);
        const CMath_Vector3& e = lpView->CameraNavigator.GetCamera()->GetPosition();
        // The camera keeps its state between cases, so a NaN taken over from a bad model would
        // spoil the frames after it; checking after each case names the one that caused it.
        ASSERT_FALSE(std::isnan(e.x) || std::isnan(e.y) || std::isnan(e.z)) << "case " << iCase;
    }
    for (int s : {0, 1, 22})
    {
        // Sizes down to nothing: the drawing area's height must not go below 0, and Render must
        // still answer Res_Ok.
        lpView->lpWindow->SetPosition(0, 0, s, s);
        lpView->lpWindow->Resize();
        EXPECT_GE(lpView->lpDrawWindow->GetHeight(), 0);
        EXPECT_EQ(Res_Ok, lpView->Render(kModels[3].get(), 0, nullptr, nullptr)) << s;
    }
}
} // namespace
