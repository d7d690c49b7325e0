// The in-game scene's graphics passes in play on the sample level: the final
// post-processing pass puts the world on the back buffer (the default and
// the underwater material), the streamer wait, the hit overlay, the debug
// display's lines, the parameter displays and the tip box.
#include "game_test_ingame.h"

#include "game_scene_portraitbar.h"

#include "game_kyr_client_test_host.h"

#include "ulmex_kyr_level.h"
#include "ulmex_kyr_world.h"

#include "ulmex_postprocessor.h"
#include "ulmex_system.h"

#include "core_ggui_window.h"
#include "core_graphics_material.h"
#include "core_graphics_rendertarget.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_streamer.h"
#include "core_test_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;

namespace
{
// Frames of the engine with the game scene active.
void Frames(CInGame& k, int n)
{
    for (int i = 0; i < n; ++i)
    {
        k.lpClocks->MakeTicksDue(*k.lpSystem, 1);
        k.lpSystem->MoveTime();
        frame_test::Pump();
    }
}

// Frames until both post-processing materials have their shaders (at most
// 10 s of frames); 1 when they do.
int WaitForMaterials(CInGame& k)
{
    auto Ready = [&] {
        for (auto& h : k.g->hPostProcessMaterials)
        {
            CGraphics_Material* m = h;
            if (!m || !m->GetPS())
                return false;
        }
        return true;
    };
    for (int i = 0; i < 200 && !Ready(); ++i)
    {
        Frames(k, 1);
        Sleep(50);
    }
    return Ready();
}

int Channel(DWORD c, int s) { return static_cast<int>((c >> s) & 0xFF); }

int Near(DWORD a, DWORD b, int iTolerance)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(Channel(a, s) - Channel(b, s)) > iTolerance)
            return 0;
    return 1;
}

int Brightness(DWORD c) { return Channel(c, 0) + Channel(c, 8) + Channel(c, 16); }

// The points of the view the HUD leaves to the world.
const UINT kWorldPoints[][2] = {{50, 450}, {750, 430}, {400, 460}, {40, 300}};
} // namespace

// In play the engine's passes end in the scene's final pass: the world that
// the chain left in its target 1 is on the back buffer, where it was black.
TEST(InGameRender, InPlayTheFinalPassPutsTheWorldOnTheScreen)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        ASSERT_TRUE(WaitForMaterials(k));
        Frames(k, 2);
        CEngine_PostProcessor* lpPost = k.lpSystem->GetPostProcessor();
        ASSERT_NE(lpPost, nullptr);
        IDirect3DDevice9* d = k.lpSystem->GetGraphics()->GetDevice();
        int iLit = 0;
        for (const UINT* p : kWorldPoints)
        {
            const DWORD dwChain = frame_test::ReadSurfacePixel(d, lpPost->GetRT(1)->GetSurface(), p[0], p[1]);
            const DWORD dwScreen = frame_test::ReadBackBufferPixel(*k.lpSystem, p[0], p[1]);
            EXPECT_TRUE(Near(dwScreen, dwChain, 10)) << p[0] << "," << p[1] << std::hex << " " << dwScreen << " "
                                                      << dwChain;
            iLit += Brightness(dwScreen) > 30;
        }
        EXPECT_GE(iLit, 3) << "the world is drawn, not a black view";
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// The player's height decides the material: at 0 the underwater one, which
// darkens and tints the scene blue-green; above it the default one.
TEST(InGameRender, AtHeightZeroThePassIsTheUnderwaterTint)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        ASSERT_TRUE(WaitForMaterials(k));
        Frames(k, 2);
        CGraphics_System* g = k.lpSystem->GetGraphics();
        CEngine_PostProcessor* lpPost = k.lpSystem->GetPostProcessor();
        IDirect3DDevice9* d = g->GetDevice();
        const UINT x = 50, y = 450;
        const DWORD dwChain = frame_test::ReadSurfacePixel(d, lpPost->GetRT(1)->GetSurface(), x, y);
        auto Pass1At = [&](float fHeight) {
            k.c->GetControlledEntityVS().kPosition.y = fHeight;
            g->Clear(0xFFFF00FF);
            EXPECT_EQ(g->BeginScene(), Res_Ok);
            DWORD dwGui = 1;
            EXPECT_EQ(k.g->RenderGraphics(1, 0, &dwGui), Res_Ok);
            g->EndScene();
            EXPECT_EQ(dwGui, 1u);
            return frame_test::ReadBackBufferPixel(*k.lpSystem, x, y);
        };
        const DWORD dwDefault = Pass1At(0.01f);
        EXPECT_TRUE(Near(dwDefault, dwChain, 10)) << std::hex << dwDefault << " " << dwChain;
        const DWORD dwUnder = Pass1At(0.0f);
        const int e[3] = {static_cast<int>(Channel(dwChain, 16) * 0.35), static_cast<int>(Channel(dwChain, 8) * 0.55 + 31),
                          static_cast<int>(Channel(dwChain, 0) * 0.6 + 77)};
        EXPECT_NEAR(Channel(dwUnder, 16), e[0], 8) << std::hex << dwUnder << " " << dwChain;
        EXPECT_NEAR(Channel(dwUnder, 8), e[1], 8);
        EXPECT_NEAR(Channel(dwUnder, 0), e[2], 8);
        EXPECT_NE(Pass1At(-3.0f), dwDefault);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}
