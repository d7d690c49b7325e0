// The effects editor's preview beside the effects system alone: the
// plug-in's MoveTime and Render (helpers off, post-processing off) with
// 5,000 particles of size 1 in layer 0, beside Move_Time and the two layer
// renders with the same camera and render states, one clear and one
// present, the two taking turns; the same with markers on (printed only).
// And _RefreshEffect on the sample effects beside CreateFromMemory plus
// Effect_Game_Add directly.
// Prints the ratios (peer time over ours: 1 is as fast as the peer).
#include "bench_clock.h"
#include "bench_sprite_states.h"
#include "kyr_test_pluginhost.h"
#include "plugin_effect.h"

#include "core_effects_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_system_init.h"
#include "ulmex_postprocessor.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Frames per figure; the first argument, if any, replaces it. (Runs of 200
// frames did not end within 15 minutes on the shared machine.)
int gFrames = 20;
// Rounds of gFrames frames in which the preview and the peer take turns
// (each keeps its best round).
const int kRounds = 3;
const wchar_t* const kSamples[] = {L"effects\\fire.effect", L"effects\\smoke.effect", L"effects\\fountain.effect",
                                   L"effects\\burst.effect", L"effects\\swirl.effect"};

template <class F> double Seconds(int n, F&& fStep) { return SecondsPerStep(n, fStep, 5, 1); }

// Keeps layer 0 at 5,000 long-lived particles spread in front of the camera.
void Fill(CEffects_System* fx)
{
    CEffects_System::CEffects_Layer* lpLayer = fx->GetLayer(0);
    for (unsigned long i = fx->GetNumActiveParticles(); i < 5000; ++i)
    {
        CEffects_System::ParticleNode* p = fx->Add_Particle(lpLayer);
        if (!p)
            break;
        p->Reset();
        p->lpLibraryEmitter = nullptr;
        p->kPosition =
            CMath_Vector3(static_cast<float>(i % 100) * 0.05f - 2.5f, 0.5f, static_cast<float>(i / 100) * 0.05f);
        p->fRemainingLife = 1000.0f;
        p->fInverseLife = 0.001f;
        p->fSize = 1.0f;
        p->fOpacity = 1.0f;
        p->kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        p->dwRenderFlags = ERF_AdditiveBlend;
        p->dwAtlasCell = 96;
    }
}

// One frame of the effects system alone.
void PeerStep(CTestPluginHost& h, CPluginSystem* lpSystem)
{
    CGraphics_System& gs = h.kGraphics;
    CEffects_System* fx = gs.GetEffectsSystem();
    CGraphics_Camera* lpCamera = lpSystem->GetCamera();
    fx->Move_Time(0.016f);
    Fill(fx);
    gs.SetViewport(0, 0, 800, 600);
    gs.Clear(0x222222);
    gs.BeginScene();
    CGraphics_SpriteRenderer* sr = gs.GetSpriteRenderer();
    sr->Clear();
    // The same sampler and blend states as the plug-in's particle pass,
    // so both draw the same pixels the same way.
    SetEditorSamplerStates(sr);
    for (unsigned long i = 0; i < 2; ++i)
    {
        sr->SetTexture(lpSystem->GetParticleTexture(i) ? lpSystem->GetParticleTexture(i)->GetTexture() : nullptr, 0);
        SetEditorBlendStates(sr);
        fx->Render(lpCamera, fx->GetLayer(i));
    }
    sr->Render();
    gs.EndScene();
    gs.Present(800, 600, h.lp3DPage->GetHwnd());
}

// One frame of the preview.
void OurStep(CTestPluginHost& h, CPluginSystem* lpSystem)
{
    CEffects_System* fx = h.kGraphics.GetEffectsSystem();
    lpSystem->MoveTime();
    fx->Move_Time(0.016f);
    Fill(fx);
    lpSystem->Render();
}

void Refresh(CTestPluginHost& h, CPluginSystem* lpSystem)
{
    CEffects_System* fx = h.kGraphics.GetEffectsSystem();
    double dOurs = 0.0, dPeer = 0.0;
    for (const wchar_t* lpSample : kSamples)
    {
        lpSystem->GetDesigner()->LoadFromFile(lpSample);
        dOurs += Seconds(gFrames * 5 / 2, [&] { lpSystem->_RefreshEffect(); });
        TGraph<CSys_DataNode>* lpGraph = lpSystem->GetDesigner()->GetNodeWorkspaceGraph();
        CEffects_System::CEffects_LibraryEffect kEffect;
        CEffects_System::GameEffectNode* lpNode = nullptr;
        dPeer += Seconds(gFrames * 5 / 2, [&] {
            if (lpNode)
            {
                lpNode->bAlive = 0;
                fx->Move_Time(0.016f);
            }
            fx->Remove_Particles(fx->GetLayer(0));
            fx->CreateFromMemory(lpGraph, &kEffect);
            fx->Effect_Game_Add(&lpNode, &kEffect, fx->GetLayer(0), 0);
            fx->Effect_Game_SetFree(lpNode);
        });
        if (lpNode)
            lpNode->bAlive = 0;
        fx->Move_Time(0.016f);
    }
    std::printf("_RefreshEffect on the five samples: %.2f us, CreateFromMemory + Effect_Game_Add %.2f us; speed "
                "beside %.2f (target 0.9)\n",
                dOurs / 5 * 1e6, dPeer / 5 * 1e6, dPeer / dOurs);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::atoi(argv[1]) > 0)
        gFrames = std::atoi(argv[1]);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CreateStandardPostprocessorRenderTargets(&kHost.kPostProcessor, 800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        kHost.Boot(lpSystem);
        lpSystem->SetSwitches(1, 0, 0, 1);
        CEffects_System* fx = kHost.kGraphics.GetEffectsSystem();
        Fill(fx);
        // The preview's frames (warming up first) set up the camera both
        // draw through: its construction only places it, and through its
        // default matrices the peer would draw other pixels.
        double dOurs = 0.0, dPeer = 0.0;
        BestOfRounds([&] { OurStep(kHost, lpSystem); }, [&] { PeerStep(kHost, lpSystem); }, &dOurs, &dPeer,
                     gFrames * kRounds, 5, kRounds);
        std::printf("effects system alone: %.3f ms a frame\n", dPeer * 1e3);
        std::printf("effect preview, 5,000 particles: plug-in %.3f ms, effects system alone %.3f ms; preview speed "
                    "beside %.2f (target 0.85)\n",
                    dOurs * 1e3, dPeer * 1e3, dPeer / dOurs);
        lpSystem->GetDesigner()->LoadFromFile(kSamples[0]);
        lpSystem->_RefreshEffect();
        lpSystem->SetSwitches(1, 0, 0, 0);
        const double dMarkers = Seconds(gFrames, [&] { OurStep(kHost, lpSystem); });
        std::printf("effect preview with markers: %.3f ms; with markers beside %.2f\n", dMarkers * 1e3,
                    dPeer / dMarkers);
        lpSystem->SetSwitches(1, 0, 0, 1);
        Refresh(kHost, lpSystem);
        lpSystem->Deactivate();
        kHost.ShutDown(lpSystem);
        kHost.lpToolPage->RemoveAllControls();
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
