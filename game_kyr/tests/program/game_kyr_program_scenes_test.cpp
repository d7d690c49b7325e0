// The intro and credits scenes in the running game system: rendering off
// and on, the countdown, Escape (also with an edit holding the key focus),
// the credits' phases to the main menu, and the credits' drawing read back.
#include "game_kyr_test_system.h"

#include "game_scene_credits.h"
#include "game_scene_intro.h"

#include "core_audio_system.h"
#include "core_ggui_edit.h"
#include "core_graphics_spriterenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

using gametest::CTestGameSystem;
using gametest::RunGameSystem;

namespace
{
// The casts are unchecked, so slot 0 has to hold the intro and slot 3 the credits. If the order of
// the scenes changes, these indices must change with it, or the tests read one scene as another.
CScene_Intro* Intro(CTestGameSystem& kSystem) { return static_cast<CScene_Intro*>(kSystem.GetScene(0)); }
CScene_Credits* Credits(CTestGameSystem& kSystem) { return static_cast<CScene_Credits*>(kSystem.GetScene(3)); }
bool MenuActive(CTestGameSystem& kSystem) { return kSystem.GetActiveScene() == kSystem.GetScene(1); }
} // namespace

TEST(IntroScene, RenderingOffWhileActiveAndTheCountdownLeadsToTheMenu)
{
    // The body runs as a lambda inside the running system. A failing ASSERT returns from the
    // lambda only, so RunGameSystem still gets control back.
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CScene_Intro* lpIntro = Intro(kSystem);
        EXPECT_FLOAT_EQ(lpIntro->GetCountdown(), 36.0f);
        kSystem.ActivateScene(0, 1, nullptr);
        EXPECT_EQ(kSystem.GetRenderScene(), 0);
        int dTicks = 0;
        // The cap keeps a countdown that never ends from hanging the run: 36 / 0.016 is 2250
        // ticks, well below 5000.
        while (!MenuActive(kSystem) && dTicks < 5000)
        {
            lpIntro->MoveTime(0.016f, 0);
            ++dTicks;
        }
        // The steps of 0.016 add up with rounding errors, so 2248 to 2252 ticks are accepted
        // instead of exactly 2250.
        EXPECT_NEAR(dTicks, 36.0f / 0.016f, 2.0f);
        EXPECT_TRUE(MenuActive(kSystem));
        EXPECT_EQ(kSystem.GetRenderScene(), 1);
    });
}

TEST(IntroScene, EscapeLeavesUnlessAnEditHoldsTheKeyFocus)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CScene_Intro* lpIntro = Intro(kSystem);
        kSystem.ActivateScene(0, 0, nullptr);
        CG_Edit* lpEdit = kSystem.GetGui()->GetDesktopWindow()->AddEdit(900);
        ASSERT_NE(lpEdit, nullptr);
        lpEdit->SetFocusKeyWindow();
        // Fatal, because without the focus on the edit the first Escape below would test nothing.
        ASSERT_EQ(CG_Window::GetFocusKeyWindow(), lpEdit);
        lpIntro->ProcessKeyboardInput(nullptr, VK_ESCAPE, 1);
        EXPECT_EQ(kSystem.GetActiveScene(), lpIntro);
        // The focus goes before 'A' is sent. That way 'A' is ignored for being the wrong key, not
        // because an edit holds the focus, and the last Escape differs from it by the key alone.
        lpEdit->RemoveFocusKeyWindow();
        lpIntro->ProcessKeyboardInput(nullptr, 'A', 1);
        EXPECT_EQ(kSystem.GetActiveScene(), lpIntro);
        lpIntro->ProcessKeyboardInput(nullptr, VK_ESCAPE, 1);
        EXPECT_TRUE(MenuActive(kSystem));
        EXPECT_EQ(kSystem.GetRenderScene(), 1);
    });
}

TEST(CreditsScene, ActivateStartsThePartsAndTheMusic)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CScene_Credits* lpCredits = Credits(kSystem);
        kSystem.ActivateScene(3, 0, nullptr);
        EXPECT_EQ(lpCredits->GetPhase(), 0u);
        EXPECT_FLOAT_EQ(lpCredits->kLogo.fTimer, -3.0f);
        EXPECT_FLOAT_EQ(lpCredits->kBlocks.fTimer, -3.0f);
        EXPECT_FLOAT_EQ(lpCredits->kScrolling.fOffset, -20.0f);
        EXPECT_FLOAT_EQ(lpCredits->kSequel.fTimer, -3.0f);
        CAudio_System* lpAudio = kSystem.GetAudio();
        // Fatal, because the song file of index 0 is read next.
        ASSERT_EQ(lpAudio->GetNumSongs(), 1u);
        wchar_t szSong[260] = {};
        lpAudio->GetSongFile(0, szSong, 260);
        // Searching for the file name leaves the folder in front of it open.
        EXPECT_NE(std::wstring(szSong).find(L"the_ember.ogg"), std::wstring::npos);
        // The committed credits have blocks and lines.
        EXPECT_GT(lpCredits->kBlocks.kBlocks.GetNumItems(), 0u);
        EXPECT_GT(lpCredits->kScrolling.kLines.GetNumItems(), 0u);
    });
}

TEST(CreditsScene, EscapeInEveryPhaseReturnsAndStopsTheMusic)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CScene_Credits* lpCredits = Credits(kSystem);
        // Each round enters the credits again, as the Escape of the round before left them for the
        // menu. The rounds cover phases 0 to 3; 4 is the last phase that the run-through test
        // below records.
        for (unsigned long dwPhase = 0; dwPhase < 4; ++dwPhase)
        {
            kSystem.ActivateScene(3, 0, nullptr);
            // Walk the clocks into the phase.
            for (int n = 0; lpCredits->GetPhase() < dwPhase && n < 200000; ++n)
            {
                lpCredits->MoveTime(0.1f, 0);
                // No frame is drawn in this loop, so the test itself drops the scrolled lines
                // after each step of the clock.
                lpCredits->kScrolling.DropLineAbove(kSystem.GetGraphics()->GetViewHeight());
            }
            // A walk that used up its 200000 steps ends here, before Escape is tried in the wrong
            // phase.
            ASSERT_EQ(lpCredits->GetPhase(), dwPhase);
            // The song is counted before Escape as well, so that the zero afterwards is the work
            // of Escape and not of a song that had already ended.
            EXPECT_EQ(kSystem.GetAudio()->GetNumSongs(), 1u) << "phase " << dwPhase;
            lpCredits->ProcessKeyboardInput(nullptr, VK_ESCAPE, 1);
            EXPECT_TRUE(MenuActive(kSystem)) << "phase " << dwPhase;
            EXPECT_EQ(kSystem.GetAudio()->GetNumSongs(), 0u) << "phase " << dwPhase;
        }
    });
}

TEST(CreditsScene, PhasesRunThroughToTheMenu)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CScene_Credits* lpCredits = Credits(kSystem);
        kSystem.ActivateScene(3, 0, nullptr);
        // Starting with phase 0 gives back() a value to compare with from the first step. Only
        // changes are added, so phases read as 0, 0, 1, 1, 2 are kept as 0, 1, 2.
        std::vector<unsigned long> kPhases = {0};
        for (int n = 0; !MenuActive(kSystem) && n < 400000; ++n)
        {
            lpCredits->MoveTime(0.016f, 0);
            lpCredits->kScrolling.DropLineAbove(kSystem.GetGraphics()->GetViewHeight());
            if (lpCredits->GetPhase() != kPhases.back())
                kPhases.push_back(lpCredits->GetPhase());
        }
        EXPECT_TRUE(MenuActive(kSystem));
        // Comparing the whole list catches a phase that is skipped, entered twice or left
        // backwards, which a check of the last phase would miss.
        EXPECT_EQ(kPhases, (std::vector<unsigned long>{0, 1, 2, 3, 4}));
        // The pictures were released after the sixth.
        for (const CreditsTexture& hPicture : lpCredits->kSequel.hPictures)
            EXPECT_FALSE(hPicture.IsValid());
    });
}

namespace
{
typedef CGraphics_SpriteRenderer SR;

// One frame without ticks: the credits draw, the frame is presented.
void DrawFrame(CTestGameSystem& kSystem, frame_test::CFakeClocks& kClocks) { kSystem.Frame(kClocks, 0); }

DWORD Pixel(CTestGameSystem& kSystem, UINT x, UINT y) { return frame_test::ReadBackBufferPixel(kSystem, x, y); }

// Compares red, green and blue one by one and ignores the top byte. For example 0x203040 splits
// into 32, 48 and 64, and each may be off by the tolerance to either side.
bool Near(DWORD dwPixel, int r, int g, int b, int iTolerance = 6)
{
    const int pr = (dwPixel >> 16) & 0xFF, pg = (dwPixel >> 8) & 0xFF, pb = dwPixel & 0xFF;
    return std::abs(pr - r) <= iTolerance && std::abs(pg - g) <= iTolerance && std::abs(pb - b) <= iTolerance;
}

// The vertices of the sprite batch in pixels (the renderer keeps them in
// homogeneous coordinates, half a pixel up and left); with a colour (packed
// ARGB) only those of that colour.
std::vector<SpriteVertex> Vertices(CGraphics_System* lpGraphics, DWORD dwColor = 0, bool bAll = true)
{
    std::vector<SpriteVertex> k;
    const TArray<SpriteVertex>& kAll = lpGraphics->GetSpriteRenderer()->GetVertices();
    const float w = lpGraphics->GetViewWidth(), h = lpGraphics->GetViewHeight();
    for (unsigned long i = 0; i < kAll.GetNumItems(); ++i)
        if (bAll || kAll[i]->dwDiffuse == dwColor)
        {
            // Works on a copy, so the batch keeps its own coordinates and can still be drawn.
            SpriteVertex v = *kAll[i];
            // Maps -1..1 to 0..w and takes back the half pixel. At a width of 640 a stored x of
            // -0.7921875 gives 640 * 0.2078125 / 2 + 0.5 = 67.
            v.x = w * (v.x + 1.0f) / 2.0f + 0.5f;
            // The stored y points up while pixels count down, hence the subtraction: 1 is the top
            // edge and gives 0.5, and 0 gives 240.5 at a height of 480.
            v.y = h * (1.0f - v.y) / 2.0f + 0.5f;
            k.push_back(v);
        }
    return k;
}
// The match covers the whole packed colour including alpha, so text that is still fading is not
// found. The tests therefore set the timers or the offset to a fully opaque moment first.
std::vector<SpriteVertex> VerticesOf(CGraphics_System* lpGraphics, DWORD dwColor)
{
    return Vertices(lpGraphics, dwColor, false);
}

float MinX(const std::vector<SpriteVertex>& k)
{
    // An empty list returns this start value, so callers check that there are vertices before they
    // compare edges.
    float f = 1e9f;
    for (const SpriteVertex& v : k)
        f = std::min(f, v.x);
    return f;
}
float MaxX(const std::vector<SpriteVertex>& k)
{
    float f = -1e9f;
    for (const SpriteVertex& v : k)
        f = std::max(f, v.x);
    return f;
}
float MinY(const std::vector<SpriteVertex>& k)
{
    float f = 1e9f;
    for (const SpriteVertex& v : k)
        f = std::min(f, v.y);
    return f;
}

// Both have alpha 255. The shadow is black, the text a light yellow of 255, 255, 191.
const DWORD kShadowOpaque = 0xFF000000, kTextOpaque = 0xFFFFFFBF;
} // namespace

TEST(CreditsDrawing, LogoAtHalfOpacityOverTheSplash)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        frame_test::CFakeClocks kClocks;
        CScene_Credits* lpCredits = Credits(kSystem);
        kSystem.ActivateScene(3, 0, nullptr);
        // A white logo texture makes the blend readable: half white over the
        // splash's flat colour (32, 48, 64).
        kSystem.GetTextureManager()->CreateResource(lpCredits->kLogo.hGui, L">textures\\white.tga", 0, 3);
        // Set after the activation, which puts the timer at -3. The frame below runs no ticks, so
        // the logo is drawn at this very value.
        lpCredits->kLogo.fTimer = 0.5f;
        DrawFrame(kSystem, kClocks);
        // The point (320, 144) is the middle of the logo. The expected channels are 143, 151 and
        // 159; the halves lost in the integer division are well within the tolerance.
        EXPECT_TRUE(Near(Pixel(kSystem, 320, 240 - 96), (255 + 32) / 2, (255 + 48) / 2, (255 + 64) / 2))
            << std::hex << Pixel(kSystem, 320, 144);
        // Outside the logo (x from 200 to 440, y from 48 to 240): the splash.
        EXPECT_TRUE(Near(Pixel(kSystem, 100, 300), 32, 48, 64)) << std::hex << Pixel(kSystem, 100, 300);
        // Eight pixels above the logo's top edge in the same column, so a logo placed too high
        // would show here.
        EXPECT_TRUE(Near(Pixel(kSystem, 320, 40), 32, 48, 64)) << std::hex << Pixel(kSystem, 320, 40);
    });
}

TEST(CreditsDrawing, BlockTextHasItsShadowOneDownAndRight)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CScene_Credits* lpCredits = Credits(kSystem);
        kSystem.ActivateScene(3, 0, nullptr);
        ASSERT_GT(lpCredits->kBlocks.kBlocks.GetNumItems(), 0u);
        lpCredits->kBlocks.fTimer = 4.0f;
        SR* lpSR = kSystem.GetGraphics()->GetSpriteRenderer();
        // The batch is emptied first, so that the vertices read below come from this Render call
        // alone.
        lpSR->Clear();
        lpCredits->kBlocks.Render();
        const std::vector<SpriteVertex> kShadow = VerticesOf(kSystem.GetGraphics(), kShadowOpaque);
        const std::vector<SpriteVertex> kText = VerticesOf(kSystem.GetGraphics(), kTextOpaque);
        ASSERT_FALSE(kText.empty());
        // Equal counts mean that each text vertex has its shadow counterpart. They also show that
        // the shadow list is not empty, which the minimums below rely on.
        ASSERT_EQ(kShadow.size(), kText.size());
        EXPECT_NEAR(MinX(kShadow), MinX(kText) + 1.0f, 0.01f);
        EXPECT_NEAR(MinY(kShadow), MinY(kText) + 1.0f, 0.01f);
        // Centred on the view's middle.
        EXPECT_NEAR((MinX(kText) + MaxX(kText)) / 2.0f, 320.0f, 30.0f);
        lpSR->Clear();
    });
}

TEST(CreditsDrawing, TwoColumnsTenPixelsFromTheCentre)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CScene_Credits* lpCredits = Credits(kSystem);
        kSystem.ActivateScene(3, 0, nullptr);
        CScene_CreditsScrollableNames& kScroll = lpCredits->kScrolling;
        kScroll.kLines.DeleteAll();
        CScene_CreditsScrollableNames::SData* lpLeft = kScroll.kLines.Add();
        lpLeft->kText = L"Left";
        // No line break after the left name keeps the right one on the same row; the right name
        // then ends the row with its 1.
        lpLeft->dwNewLines = 0;
        CScene_CreditsScrollableNames::SData* lpRight = kScroll.kLines.Add();
        lpRight->kText = L"Right";
        lpRight->dwFlag = CScene_CreditsScrollableNames::Align_Right;
        lpRight->dwNewLines = 1;
        // The lines were replaced, so the index of the first one has to point into the new list.
        kScroll.dwFirstLine = 0;
        kScroll.fOffset = 240.0f; // the row at y = 240, fully opaque
        SR* lpSR = kSystem.GetGraphics()->GetSpriteRenderer();
        lpSR->Clear();
        kScroll.Render();
        const std::vector<SpriteVertex> kText = VerticesOf(kSystem.GetGraphics(), kTextOpaque);
        ASSERT_FALSE(kText.empty());
        std::vector<SpriteVertex> kLeftSide, kRightSide;
        for (const SpriteVertex& v : kText)
            (v.x < 320.0f ? kLeftSide : kRightSide).push_back(v);
        ASSERT_FALSE(kLeftSide.empty());
        ASSERT_FALSE(kRightSide.empty());
        // The columns end at 310 and start at 330, with half a pixel of slack. Only text vertices
        // are compared: a shadow reaches one pixel further right and could pass 310.5. A left name
        // running over the centre would be sorted to the right side and fail the next check.
        EXPECT_LE(MaxX(kLeftSide), 310.5f);
        EXPECT_GE(MinX(kRightSide), 329.5f);
        EXPECT_NEAR(MinY(kLeftSide), MinY(kRightSide), 0.01f);
        lpSR->Clear();
    });
}

TEST(CreditsDrawing, PictureWithItsFrameAndTextBox)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        frame_test::CFakeClocks kClocks;
        CScene_Credits* lpCredits = Credits(kSystem);
        kSystem.ActivateScene(3, 0, nullptr);
        CScene_CreditsSequel& kSequel = lpCredits->kSequel;
        // Rendering the part directly skips the phases before it, so the pictures are requested by
        // hand.
        kSequel.RequestPictures();
        kSequel.dwPicture = 0;
        kSequel.fTimer = 4.0f;
        // w = 480, h = 256, x = 80, y = 112.
        SR* lpSR = kSystem.GetGraphics()->GetSpriteRenderer();
        lpSR->Clear();
        kSequel.Render();
        const std::vector<SpriteVertex> kAll = Vertices(kSystem.GetGraphics());
        ASSERT_FALSE(kAll.empty());
        // The frame's first slice starts at (x - 13, y - 11); the text box's
        // at (x + 10, y + h - 400).
        auto At = [](const SpriteVertex& v, float x, float y) {
            return std::fabs(v.x - x) < 0.01f && std::fabs(v.y - y) < 0.01f;
        };
        bool bFrame = false, bBox = false;
        for (const SpriteVertex& v : kAll)
        {
            // With x = 80 and y = 112 this is 80 - 13 = 67 and 112 - 11 = 101. One matching vertex
            // in the whole batch is enough.
            bFrame |= At(v, 67.0f, 101.0f);
            // 80 + 10 = 90 and 112 + 256 - 400 = -32: the box starts above the view, and its
            // vertices are in the batch all the same.
            bBox |= At(v, 90.0f, -32.0f);
        }
        EXPECT_TRUE(bFrame);
        EXPECT_TRUE(bBox);
        lpSR->Clear();
        // The first picture's flat colour (192, 48, 48) in its lower right,
        // clear of the frame and the text box.
        lpCredits->kScrolling.kLines.DeleteAll();
        // A whole frame goes through the scene and not straight to this part, so the scene is
        // first walked into the pictures phase.
        for (int n = 0; lpCredits->GetPhase() < CScene_Credits::Phase_Pictures && n < 100000; ++n)
        {
            lpCredits->MoveTime(0.1f, 0);
            lpCredits->kScrolling.DropLineAbove(480.0f);
        }
        // The walk moved the clocks, so the timer is set to the opaque moment again.
        kSequel.fTimer = 4.0f;
        DrawFrame(kSystem, kClocks);
        // The picture covers x from 80 to 560 and y from 112 to 368, so this point lies 20 pixels
        // inside its right edge and 18 above its lower one.
        EXPECT_TRUE(Near(Pixel(kSystem, 540, 350), 0xC0, 0x30, 0x30, 12)) << std::hex << Pixel(kSystem, 540, 350);
    });
}
