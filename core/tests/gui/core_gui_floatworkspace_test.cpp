// The float workspace (conversions, grid steps and labels, pan and zoom at
// the clip range, empty work areas) and the range editor's markers, driven
// with real input on one shared window.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>

#include "core_gui.h"
#include "core_gui_floatworkspace.h"
#include "core_test_gui.h"
#include "core_test_snapshot.h"

using namespace guitest;

TEST(GuiFloatWorkspace, ConversionsRoundTripAndEmptyAreasGiveZero)
{
    CGui_FloatWorkspace f;
    f.SetLower(CMath_Vector2(-0.5f, 2.0f));
    f.SetUpper(CMath_Vector2(1.5f, 6.0f));
    const CMath_Vector2 kPoints[] = {{-0.5f, 2.0f}, {1.5f, 6.0f}, {0.25f, 3.3f}, {-3.0f, 9.0f}};
    for (const CMath_Vector2& p : kPoints)
    {
        CMath_Vector2 q = f.PixelsToLogical(600, 300, f.LogicalToPixels(600, 300, p));
        EXPECT_NEAR(p.x, q.x, 1e-4f);
        EXPECT_NEAR(p.y, q.y, 1e-4f);
    }
    // 400 x 200 pixels of work area: the upper corner is at its far edges.
    CMath_Vector2 u = f.LogicalToPixels(600, 300, CMath_Vector2(1.5f, 6.0f));
    EXPECT_FLOAT_EQ(400.0f, u.x);
    EXPECT_FLOAT_EQ(200.0f, u.y);
    // A window no wider than the insets has no work area: nothing divides by it.
    for (int w : {200, 150, 0})
    {
        CMath_Vector2 a = f.LogicalToPixels(w, 300, CMath_Vector2(1.0f, 3.0f));
        CMath_Vector2 b = f.PixelsToLogical(w, 100, CMath_Vector2(10.0f, 10.0f));
        EXPECT_EQ(0.0f, a.x);
        EXPECT_EQ(0.0f, b.y);
    }
    EXPECT_FALSE(f.HasWorkArea(201, 100));
    EXPECT_TRUE(f.HasWorkArea(201, 101));
}

TEST(GuiFloatWorkspace, GridStepsPerFiftyPixels)
{
    struct SCase
    {
        float fSpan;
        int iPixels;
        float fStep;
    };
    // 5 units over 600 pixels: 0.4167 per 50 pixels, so the step is 0.5.
    const SCase kCases[] = {{5.0f, 600, 0.5f}, {1.0f, 600, 0.1f},        {0.001f, 600, 0.01f},
                            {0.5f, 100, 0.5f}, {100000.0f, 600, 500.0f}, {2.5f, 50, 5.0f}};
    for (const SCase& c : kCases)
        EXPECT_FLOAT_EQ(c.fStep, CGui_FloatWorkspace::GridStep(c.fSpan, c.iPixels)) << c.fSpan << " " << c.iPixels;
    EXPECT_NEAR(0.4167f, 5.0f / (600 * 0.02f), 1e-4f);
}

// Labels "0.00" ... "5.00" every 0.5 over 600 pixels, pixel for pixel as the
// font draws them at the places the layout gives; no label outside the area.
TEST(GuiFloatWorkspace, TopLabelsMatchTheirOwnRendering)
{
    CHost kHost(40, 40, 100, 100);
    CGui_FloatWorkspace f;
    f.SetInsets(50, 50, 30, 10);
    f.SetLower(CMath_Vector2(-0.2f, 0.0f));
    f.SetUpper(CMath_Vector2(5.0f, 1.0f));
    CGui_Font* lpFont = kHost.lpTheme->GetFont(7);
    HDC hBack = kHost.lpTheme->GetBackDC();
    ASSERT_TRUE(hBack);
    const int w = 600, h = 100;
    RECT kAll{0, 0, w, h};
    FillRect(hBack, &kAll, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ASSERT_EQ(Res_Ok, f.RenderGridTexts(kHost.lpTheme, w, h, lpFont, 0, 0, 1, 0));
    CSnapshot kDrawn(hBack, 0, 0, w, h);

    FillRect(hBack, &kAll, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    wchar_t szText[16];
    for (int i = 0; i <= 10; ++i)
    {
        float v = 0.5f * static_cast<float>(i);
        int px = static_cast<int>(std::floor(f.LogicalToPixels(w, h, CMath_Vector2(v, 0.0f)).x));
        _snwprintf(szText, 15, L"%.2f", static_cast<double>(v));
        lpFont->Write(hBack, szText, 0, 50 + px - 50, 30 - 20, 100, 20);
    }
    CSnapshot kExpected(hBack, 0, 0, w, h);
    int iDifferent = 0, iInk = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            iDifferent += kDrawn.At(x, y) != kExpected.At(x, y) ? 1 : 0;
            iInk += kDrawn.At(x, y) != 0xFFFFFF ? 1 : 0;
        }
    EXPECT_EQ(0, iDifferent);
    EXPECT_GT(iInk, 100);
    // "-0.50" would stand left of the work area's edge: nothing is there.
    EXPECT_EQ(kDrawn.Count(0xFFFFFF, 0, 0, 20, h), 20 * h);
}

namespace
{
// One range editor for the suite: 600 x 160 with the default insets, so the
// work area is 400 x 60 pixels from (100, 40).
class RangeEditorFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        lpHost = new CHost(40, 40, 700, 200);
        lpEditor = lpHost->lpWindow->AddRangeEditor(14, 0x7901, 0);
        lpEditor->SetPosition(0, 0, 600, 160);
    }
    static void TearDownTestSuite()
    {
        delete lpHost;
        lpHost = nullptr;
    }
    void SetUp() override
    {
        lpEditor->SetLower(CMath_Vector2(0, 0));
        lpEditor->SetUpper(CMath_Vector2(1, 1));
        lpEditor->SetMaxRange(0.9f);
        lpEditor->SetCurrentRange(0.1f);
        kNotes.Clear();
        kNotes.Attach(lpHost->lpWindow);
        PumpIdle();
    }
    static POINT At(int x, int y) { return CHost::At(lpEditor, x, y); }

    static CHost* lpHost;
    static CGui_RangeEditor* lpEditor;
    SNotifications kNotes;
};
CHost* RangeEditorFixture::lpHost = nullptr;
CGui_RangeEditor* RangeEditorFixture::lpEditor = nullptr;
} // namespace

TEST_F(RangeEditorFixture, OverlappingMarkersDragTheCurrentRangeAndStopAtTheClipRange)
{
    lpEditor->SetMaxRange(0.5f);
    lpEditor->SetCurrentRange(0.5f);
    // Marker x = 100 + floor(400 x 0.5) = 300; 700 pixels right is 2.25, past the clip range.
    Press(At(303, 60));
    PumpIdle(30);
    EXPECT_EQ(CGui_RangeEditor::Drag_Current, lpEditor->GetDragState());
    for (int i = 1; i <= 5; ++i)
    {
        MoveTo(At(303 + 140 * i, 60));
        PumpIdle(15);
    }
    Release(At(1003, 60));
    PumpIdle();
    EXPECT_FLOAT_EQ(2.0f, lpEditor->GetCurrentRange());
    EXPECT_FLOAT_EQ(0.5f, lpEditor->GetMaxRange());
    EXPECT_EQ(CGui_RangeEditor::Drag_None, lpEditor->GetDragState());
    ASSERT_GE(kNotes.Count(GWM_Changed), 3);
    for (const SNotifications::SEntry& e : kNotes.kEntries)
        if (e.uMessage == GWM_Changed)
        {
            EXPECT_EQ(14u, e.qwParam);
            EXPECT_EQ(1, e.qlParam);
        }
}

TEST_F(RangeEditorFixture, SubRangesStartAtZeroAndAreHitInOrder)
{
    for (unsigned long i = 1; i < 5; ++i)
    {
        EXPECT_EQ(0.0f, lpEditor->GetRangeMin(i));
        EXPECT_EQ(0.0f, lpEditor->GetRangeMax(i));
    }
    EXPECT_FLOAT_EQ(0.2f, lpEditor->GetRangeMin(0));
    EXPECT_FLOAT_EQ(0.8f, lpEditor->GetRangeMax(0));
    EXPECT_EQ(0.0f, lpEditor->GetRangeMin(5));
    EXPECT_NE(Res_Ok, lpEditor->SetRangeMax(5, 1.0f));
    struct SCase
    {
        int x;
        unsigned long dwState, dwRange;
    };
    // Time 0 is where sub-range 1 lies (min and max: the max wins); 0.2 and 0.8
    // are sub-range 0; 0.9 the maximum; 0.1 the current range; 0.5 nothing.
    const SCase kCases[] = {{100, CGui_RangeEditor::Drag_RangeMax, 1}, {180, CGui_RangeEditor::Drag_RangeMin, 0},
                            {420, CGui_RangeEditor::Drag_RangeMax, 0}, {460, CGui_RangeEditor::Drag_Max, 0},
                            {144, CGui_RangeEditor::Drag_Current, 0},  {300, CGui_RangeEditor::Drag_None, 0},
                            {106, CGui_RangeEditor::Drag_None, 0}};
    for (const SCase& c : kCases)
    {
        unsigned long dwRange = 99;
        EXPECT_EQ(c.dwState, lpEditor->HitMarker(c.x, dwRange)) << c.x;
        if (c.dwState != CGui_RangeEditor::Drag_None)
        {
            EXPECT_EQ(c.dwRange, dwRange) << c.x;
        }
    }
}

TEST_F(RangeEditorFixture, PanStopsAtTheClipRangeAndDropsACrossingStepWhole)
{
    // 100 pixels to the left pans by +0.25.
    MiddleDrag(At(300, 60), -100, 0, false, 1);
    EXPECT_NEAR(0.25f, lpEditor->GetLower().x, 1e-4f);
    EXPECT_NEAR(1.25f, lpEditor->GetUpper().x, 1e-4f);
    EXPECT_GE(kNotes.Count(GWM_Changed), 1);
    // At the clip edge: a pan further left is refused.
    lpEditor->SetLower(CMath_Vector2(-1.0f, 0.0f));
    lpEditor->SetUpper(CMath_Vector2(0.0f, 1.0f));
    MiddleDrag(At(300, 60), 100, 0, false, 1);
    EXPECT_FLOAT_EQ(-1.0f, lpEditor->GetLower().x);
    // 0.1 from the edge, a step of 0.25 is dropped, not cut to 0.1.
    lpEditor->SetLower(CMath_Vector2(-0.9f, 0.0f));
    lpEditor->SetUpper(CMath_Vector2(0.1f, 1.0f));
    MiddleDrag(At(300, 60), 100, 0, false, 1);
    EXPECT_FLOAT_EQ(-0.9f, lpEditor->GetLower().x);
    EXPECT_FLOAT_EQ(0.1f, lpEditor->GetUpper().x);
}

TEST_F(RangeEditorFixture, CtrlZoomStopsAtTheClipRangeAndNeverCollapses)
{
    MiddleDrag(At(500, 60), -400, 0, true);
    EXPECT_FLOAT_EQ(-1.0f, lpEditor->GetLower().x);
    EXPECT_FLOAT_EQ(2.0f, lpEditor->GetUpper().x);
    // Zooming in far past the point where lower and upper would meet.
    lpEditor->SetLower(CMath_Vector2(0, 0));
    lpEditor->SetUpper(CMath_Vector2(1, 1));
    MiddleDrag(At(100, 60), 300, 0, true, 1);
    float fSpan = lpEditor->GetUpper().x - lpEditor->GetLower().x;
    EXPECT_GE(fSpan, 0.003f * 0.999f);
    EXPECT_LT(fSpan, 0.01f);
    CMath_Vector2 p = lpEditor->LogicalToPixels(600, 160, CMath_Vector2(0.5f, 0.5f));
    EXPECT_TRUE(std::isfinite(p.x));
    lpEditor->ForceRedraw();
    PumpIdle();
}

TEST_F(RangeEditorFixture, MarkersAndSubRangeAreDrawn)
{
    lpEditor->SetMaxRange(0.75f);
    lpEditor->SetCurrentRange(0.25f);
    lpEditor->ForceRedraw();
    PumpIdle();
    CSnapshot s(lpEditor->GetHwnd());
    // Red 5-pixel marker centred on 100 + 300, green on 100 + 100.
    EXPECT_EQ(Rgb(255, 0, 0), s.At(400, 80));
    EXPECT_EQ(Rgb(0, 255, 0), s.At(200, 80));
    EXPECT_EQ(Rgb(0, 0, 0), s.At(180, 80));       // sub-range 0 minimum
    EXPECT_EQ(Rgb(235, 235, 250), s.At(310, 95)); // inside sub-range 0
    EXPECT_EQ(Rgb(225, 225, 225), s.At(130, 95)); // work area outside it
    EXPECT_EQ(Rgb(200, 200, 200), s.At(3, 80));   // the strip at the left edge
}
