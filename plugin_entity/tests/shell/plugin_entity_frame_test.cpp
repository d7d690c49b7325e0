// The frame read back from the device: the grey background and the grid,
// the animation camera, "Render Without Helpers", the ground plane, the
// raycast marker and the post-processing layer view; and the scene record.
#include "plugin_entity_test_support.h"

#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_streamer.h"

#include <cmath>

using namespace entitytest;

namespace
{
const unsigned long Grey = 0xBBBBBB;
const unsigned long Black = 0x000000;

// A frame of the plug-in with post-processing off (the plain path) unless asked.
void Frame(CPluginSystem* s, int bPost = 0)
{
    // The flag is written on every call and stays in the plug-in afterwards, so a default call
    // also switches off what an earlier Frame(s, 1) left on.
    s->bUsePostProcessing = bPost;
    s->Render();
}

bool Near4(const CMath_Vector4& a, float x, float y, float z, float w)
{
    // The tolerance is absolute. Near 1000 neighbouring floats lie about 6e-5 apart, so for the
    // light positions below this amounts to exact equality, while a NaN in any component gives
    // false.
    return std::fabs(a.x - x) < 1e-5f && std::fabs(a.y - y) < 1e-5f && std::fabs(a.z - z) < 1e-5f &&
           std::fabs(a.w - w) < 1e-5f;
}
} // namespace

TEST(EntityFrame, EditorCameraShowsGreyAndTheGrid)
{
    UseFixedClock();
    CBooted s;
    Frame(s.Get());
    EXPECT_EQ(BackPixel(5, 590), Grey) << "the corner is background";
    // The grid around the origin: lines of 0.6 grey below the view centre.
    EXPECT_GT(PixelsNot(200, 300, 600, 600, Grey, 12), 50) << "grid lines are drawn";
    EXPECT_GT(s->GetLevel()->GetDrawCounts().dwHierarchy, 0u);
}

TEST(EntityFrame, AnimationCameraIsBlackWithoutGrid)
{
    UseFixedClock();
    CBooted s;
    s->GetTrackView()->SetCameraSwitch(1);
    Frame(s.Get());
    s->GetTrackView()->SetCameraSwitch(0);
    EXPECT_EQ(BackPixel(5, 590), Black);
    // The rectangle starts at y 300 because the overlay is still drawn in this mode; the test
    // without helpers can demand black over the whole view.
    EXPECT_EQ(PixelsNot(0, 300, 600, 600, Black, 8), 0) << "no grid, no markers below the overlay";
}

TEST(EntityFrame, WithoutHelpersIsBlackButAreasStillDraw)
{
    UseFixedClock();
    CBooted s;
    CLevel* lpLevel = s->GetLevel();
    // A copy taken before the frame, so the drawing that follows cannot change the numbers it is
    // compared with.
    const CLevel::SDrawCounts kBefore = lpLevel->GetDrawCounts();
    s->bRenderWithoutHelpers = 1;
    // The marker is asked for on purpose: only then does an all-black frame show that leaving out
    // the helpers overrules it.
    s->bShowRaycast = 1;
    Frame(s.Get());
    s->bRenderWithoutHelpers = 0;
    s->bShowRaycast = 0;
    EXPECT_EQ(PixelsNot(0, 0, 800, 600, Black, 8), 0) << "no grid, markers or overlay";
    const CLevel::SDrawCounts& k = lpLevel->GetDrawCounts();
    EXPECT_EQ(k.dwHierarchy, kBefore.dwHierarchy);
    EXPECT_EQ(k.dwPhysics, kBefore.dwPhysics);
    // Exactly one more, so the areas are drawn once in the frame while the hierarchy and physics
    // counters stand still.
    EXPECT_EQ(k.dwAreas, kBefore.dwAreas + 1) << "areas are drawn either way";
}

TEST(EntityFrame, WhiteLightOffShowsTheGroundPlane)
{
    UseFixedClock();
    CBooted s;
    s->GetLevel()->SetCurrentEditMode(3); // no imported model at the mouse
    Frame(s.Get());
    // The rectangle holds 200 by 200, so 40000 pixels. The plane has to change over a quarter of
    // them beyond what the grid lines already do: with 3000 on, more than 13000 are needed off.
    const int iOn = PixelsNot(300, 250, 500, 450, Grey, 12);
    s->SetWhiteLight(0);
    Frame(s.Get());
    const int iOff = PixelsNot(300, 250, 500, 450, Grey, 12);
    s->SetWhiteLight(1);
    // The plane covers the centre of the view; with white light only grid lines differ.
    EXPECT_GT(iOff, iOn + 10000) << "on " << iOn << ", off " << iOff;
}

TEST(EntityFrame, RaycastMarkerRedOnAMiss)
{
    UseFixedClock();
    CBooted s;
    s->bShowRaycast = 1;
    // The marker at the origin, the view's centre, after a ray that missed.
    s->vRaycastPoint = CMath_Vector3(0.0f, 0.0f, 0.0f);
    // Point and hit flag are written by hand and no MoveTime follows, because the tick would fill
    // them again from the mouse while the marker is shown.
    s->bRaycastHit = 0;
    Frame(s.Get());
    // A box of 40 pixels around (400, 300), where the default camera shows the origin. A handful
    // of coloured pixels is enough, since the marker is small.
    const int iRed = PixelsNear(380, 280, 420, 320, 0xFF0000, 40);
    s->bRaycastHit = 1;
    Frame(s.Get());
    const int iGreen = PixelsNear(380, 280, 420, 320, 0x00FF00, 40);
    s->bShowRaycast = 0;
    EXPECT_GT(iRed, 4);
    EXPECT_GT(iGreen, 4);
}

TEST(EntityFrame, LayerViewOnlyWithPostProcessing)
{
    UseFixedClock();
    CBooted s;
    s->bShowPostProcessingLayers = 1;
    Frame(s.Get(), 0);
    EXPECT_EQ(PixelsNear(12, 12, 320, 30, Black, 6), 0) << "no caption band without post-processing";
    Frame(s.Get(), 1);
    // The black caption bands of the previews at (10, 10) and (340, 10).
    EXPECT_GT(PixelsNear(12, 12, 320, 30, Black, 30), 1000);
    // Each band's rectangle is 308 by 18, about 5500 pixels, so 1000 asks for less than a fifth
    // and leaves room for what is drawn over the band.
    EXPECT_GT(PixelsNear(342, 12, 650, 30, Black, 30), 1000);
    s->bShowPostProcessingLayers = 0;
}

TEST(EntityFrame, SceneRecordTable)
{
    CBooted s;
    SSceneRenderData k;
    for (int bWhite = 0; bWhite < 2; ++bWhite)
    {
        s->SetWhiteLight(bWhite);
        // The record is built directly, without a frame, and the time is passed in, so this test
        // needs no fixed clock. A failure ends the test because everything below reads k.
        ASSERT_EQ(s->_Render_SetupScene(s->GetCamera(), k, 0.25f), Res_Ok);
        // White light gives 0.5 diffuse and 0.3 ambient, and without it both are 0. Only these two
        // colours depend on the switch; the alpha of the ambient colour stays 1.
        const float c = bWhite ? 0.5f : 0.0f, a = bWhite ? 0.3f : 0.0f;
        EXPECT_EQ(k.lpCamera, s->GetCamera());
        EXPECT_EQ(k.lpShadowCamera, s->GetCamera());
        EXPECT_EQ(k.fTime, 0.25f);
        EXPECT_EQ(k.fFogStart, 1000.0f);
        EXPECT_EQ(k.fFogEnd, 1100.0f);
        EXPECT_TRUE(Near4(k.kFogVerticalData, 0, 0, 1, 0));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(k.kDiffuseColor[i].x, c);
        EXPECT_TRUE(Near4(k.kAmbientColor, a, a, a, 1));
        EXPECT_TRUE(Near4(k.kSpecularColor, 1, 1, 1, 2));
        // The record holds a normalised direction. The three squares already add up to about
        // 1.0000, so the expected y is very close to -0.967145.
        EXPECT_NEAR(k.kDiffuseDirection.y, -0.967145f / std::sqrt(0.150531f * 0.150531f + 0.967145f * 0.967145f +
                                                                   0.204869f * 0.204869f),
                    1e-5f);
        // No lights were gathered here, so each slot must hold the filler: a white light far away
        // at 1000 on every axis with radius 1 in w.
        for (unsigned long i = 0; i < CEngine_ModelRenderer::NumPointLights; ++i)
        {
            EXPECT_TRUE(Near4(k.kPointLightPosition[i], 1000, 1000, 1000, 1));
            EXPECT_TRUE(Near4(k.kPointLightColor[i], 1, 1, 1, 1));
        }
        // This compares with the diffuse value c, not with a: with white light on, the lightmapper
        // gets 0.5 and not 0.3.
        EXPECT_EQ(s->GetLightmapper()->GetAmbient().r, c) << "the lightmapper's ambient follows";
    }
}

TEST(EntityFrame, MinimisedGivesNoFrame)
{
    UseFixedClock();
    CBooted s;
    Frame(s.Get());
    // The last check expects grey again, which proves something only if this first frame really
    // left grey in the back buffer.
    ASSERT_EQ(BackPixel(5, 590), Grey);
    // A black frame of the animation camera would show if the view drew.
    s->GetTrackView()->SetCameraSwitch(1);
    HWND hTop = Host()->lpMainWindow->GetHwnd();
    ShowWindow(hTop, SW_MINIMIZE);
    // The size messages have to be handled before the frame, or the view would not yet know that
    // it is minimised.
    guitest::PumpIdle();
    Frame(s.Get());
    ShowWindow(hTop, SW_RESTORE);
    // The size is set explicitly because the pixel checks here and in other tests use fixed
    // positions in an 800 by 600 view.
    SetWindowPos(hTop, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    guitest::PumpIdle();
    s->GetTrackView()->SetCameraSwitch(0);
    EXPECT_EQ(BackPixel(5, 590), Grey) << "the minimised view was not drawn";
}

TEST(EntityFrame, OnlyTheFirstEightLightsReachTheRecord)
{
    UseFixedClock();
    CBooted s;
    Graph g;
    const unsigned long r = AddNode(g, L"Scene Root");
    for (int i = 0; i < 10; ++i)
    {
        const unsigned long e = AddNode(g, L"Entity", r);
        SetText(g, e, L"nodename", (L"lamp" + std::to_wstring(i)).c_str());
        SetFloat(g, e, L"vs_position_x", static_cast<float>(i));
        const unsigned long l = AddNode(g, L"Point Light", e);
        // Radii run from 1 to 10 without repeats, so a radius alone identifies its light in the
        // checks below.
        SetFloat(g, l, L"radius", static_cast<float>(i + 1));
        SetFloat(g, l, L"intensity", 1.0f);
    }
    ShowGraph(s->GetEntityDesign()->GetNodeWorkspace(), g);
    ASSERT_EQ(s->GetEntityDesign()->CreateLevel(), Res_Ok);
    s->MoveTime();
    Frame(s.Get());
    CLightmapper* m = s->GetLightmapper();
    ASSERT_EQ(m->GetNumLights(), 10u) << "the frame gathered every light";
    const SSceneRenderData& k = s->GetLastScene();
    for (unsigned long i = 0; i < 8; ++i)
    {
        // Slots are compared with the lightmapper's own order, not with x = i, so the test does
        // not depend on the order in which the graph is walked.
        EXPECT_EQ(k.kPointLightPosition[i].x, m->GetLightPosition(i).x) << "slot " << i;
        EXPECT_EQ(k.kPointLightPosition[i].w, m->GetLightRadius(i)) << "slot " << i;
        EXPECT_EQ(k.kPointLightColor[i].w, m->GetLightRadius(i)) << "slot " << i;
    }
    // Lights 8 and 9 must not have replaced an earlier one: their radii may appear in none of the
    // eight slots.
    for (unsigned long j = 8; j < 10; ++j)
        for (unsigned long i = 0; i < 8; ++i)
            EXPECT_NE(k.kPointLightPosition[i].w, m->GetLightRadius(j)) << "light " << j << " in slot " << i;
}

TEST(EntityFrame, StreamingIndicatorShowsOneQuadPerQueuedBuffer)
{
    UseFixedClock();
    CBooted s;
    // A streamer without its worker keeps its requests queued.
    CSys_Streamer kQueued;
    for (const wchar_t* lpPath : {L"textures\\queued_a.dds", L"textures\\queued_b.dds", L"textures\\queued_c.dds"})
        kQueued.StreamBuffer(lpPath, 0);
    ASSERT_EQ(kQueued.GetNumBuffersInStreamedList(), 3u);
    CSys_Streamer* lpHostStreamer = s->lpStreamer;
    s->lpStreamer = &kQueued;
    Frame(s.Get());
    // The host's streamer goes back at once: kQueued is declared after s and is destroyed before
    // it, so s would otherwise shut down with a dangling pointer.
    s->lpStreamer = lpHostStreamer;
    // Green (0, 0.25, 0) at 0.85 over the grey background.
    const unsigned long kQuad = guitest::Rgb(0x1C, 0x52, 0x1C);
    // Quads start at x 5 and repeat every 21 pixels. Each sample is 12 by 10 inside its quad, so
    // over 100 of 120 pixels must match; the fourth, from x 72, must stay empty.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PixelsNear(5 + 21 * i + 4, 580, 5 + 21 * i + 16, 590, kQuad, 10) > 100, i < 3) << "quad " << i;
}
