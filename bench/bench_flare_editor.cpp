// The lens-flare editor's preview beside the flare renderer alone: the
// plug-in's MoveTime and Render with the sample flare, beside one clear, the
// renderer's Clear, AddFlare and Render with the same flare, textures,
// camera and render states, and one present, the two taking turns. Prints
// the ratio (peer time over ours: 1 is as fast as the peer).
#include "bench_clock.h"
#include "bench_sprite_states.h"
#include "kyr_test_pluginhost.h"
#include "plugin_flare.h"

#include "core_graphics_spriterenderer.h"
#include "core_system_init.h"

#include <cstdio>

namespace
{
// Frames per figure, in rounds taken in turns (each keeps its best round).
const int kFrames = 300;
const int kRounds = 5;
} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CGraphics_System& gs = kHost.kGraphics;
        CPluginSystem* lpSystem = new CPluginSystem;
        kHost.Boot(lpSystem);
        lpSystem->LoadFlare(L"effects\\flares\\sample.flare");
        auto Ours = [&] {
            lpSystem->MoveTime();
            lpSystem->Render();
        };
        CKyr_FlareRenderer kRenderer;
        kRenderer.Create(&gs);
        CGraphics_Camera* lpCamera = lpSystem->GetCamera();
        auto Peer = [&] {
            gs.SetViewport(0, 0, 800, 600);
            gs.Clear(0x222222);
            gs.BeginScene();
            CGraphics_SpriteRenderer* sr = gs.GetSpriteRenderer();
            sr->Clear();
            // The plug-in's sampler and blend states, so both draw the same way.
            SetEditorSamplerStates(sr);
            SetEditorBlendStates(sr);
            kRenderer.Clear();
            kRenderer.AddFlare(CMath_Vector3(0.0f, 0.0f, 0.0f), lpSystem->GetEditedFlare(), 1.0f);
            kRenderer.Render(lpCamera, lpSystem->GetFlareTexture(CPluginSystem::Atlas_Component),
                             lpSystem->GetFlareTexture(CPluginSystem::Atlas_Streak),
                             lpSystem->GetFlareTexture(CPluginSystem::Atlas_Glow));
            sr->Render();
            gs.EndScene();
            gs.Present(800, 600, kHost.lp3DPage->GetHwnd());
        };
        // The preview's frame first sets up the camera both draw through.
        double dOurs = 0.0, dPeer = 0.0;
        BestOfRounds(Ours, Peer, &dOurs, &dPeer, kFrames, 5, kRounds);
        std::printf("flare preview: plug-in %.3f ms, flare renderer alone %.3f ms; flare preview speed beside %.2f "
                    "(target 0.9)\n",
                    dOurs * 1e3, dPeer * 1e3, dPeer / dOurs);
        kHost.ShutDown(lpSystem);
        kHost.lpToolPage->RemoveAllControls();
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
