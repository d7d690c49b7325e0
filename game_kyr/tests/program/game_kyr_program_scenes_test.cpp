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

using gametest::CTestGameSystem;
using gametest::RunGameSystem;

namespace
{
CScene_Intro* Intro(CTestGameSystem& kSystem) { return static_cast<CScene_Intro*>(kSystem.GetScene(0)); }
CScene_Credits* Credits(CTestGameSystem& kSystem) { return static_cast<CScene_Credits*>(kSystem.GetScene(3)); }
bool MenuActive(CTestGameSystem& kSystem) { return kSystem.GetActiveScene() == kSystem.GetScene(1); }
} // namespace

TEST(IntroScene, RenderingOffWhileActiveAndTheCountdownLeadsToTheMenu)
{
    RunGameSystem(640, 480, [](CTestGameSystem& kSystem) {
        CScene_Intro* lpIntro = Intro(kSystem);
        EXPECT_FLOAT_EQ(lpIntro->GetCountdown(), 36.0f);
        kSystem.ActivateScene(0, 1, nullptr);
        EXPECT_EQ(kSystem.GetRenderScene(), 0);
        int dTicks = 0;
        while (!MenuActive(kSystem) && dTicks < 5000)
        {
            lpIntro->MoveTime(0.016f, 0);
            ++dTicks;
        }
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
        ASSERT_EQ(CG_Window::GetFocusKeyWindow(), lpEdit);
        lpIntro->ProcessKeyboardInput(nullptr, VK_ESCAPE, 1);
        EXPECT_EQ(kSystem.GetActiveScene(), lpIntro);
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
        ASSERT_EQ(lpAudio->GetNumSongs(), 1u);
        wchar_t szSong[260] = {};
        lpAudio->GetSongFile(0, szSong, 260);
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
        for (unsigned long dwPhase = 0; dwPhase < 4; ++dwPhase)
        {
            kSystem.ActivateScene(3, 0, nullptr);
            // Walk the clocks into the phase.
            for (int n = 0; lpCredits->GetPhase() < dwPhase && n < 200000; ++n)
            {
                lpCredits->MoveTime(0.1f, 0);
                lpCredits->kScrolling.DropLineAbove(kSystem.GetGraphics()->GetViewHeight());
            }
            ASSERT_EQ(lpCredits->GetPhase(), dwPhase);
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
        std::vector<unsigned long> kPhases = {0};
        for (int n = 0; !MenuActive(kSystem) && n < 400000; ++n)
        {
            lpCredits->MoveTime(0.016f, 0);
            lpCredits->kScrolling.DropLineAbove(kSystem.GetGraphics()->GetViewHeight());
            if (lpCredits->GetPhase() != kPhases.back())
                kPhases.push_back(lpCredits->GetPhase());
        }
        EXPECT_TRUE(MenuActive(kSystem));
        EXPECT_EQ(kPhases, (std::vector<unsigned long>{0, 1, 2, 3, 4}));
        // The pictures were released after the sixth.
        for (const CreditsTexture& hPicture : lpCredits->kSequel.hPictures)
            EXPECT_FALSE(hPicture.IsValid());
    });
}
