// The world editor's 3D view on the play-size sample level (maps\kyr\level_a):
// - the plug-in's Render along a fixed camera path of 300 frames, beside
//   the engine's empty frame (Clear, BeginScene, EndScene, Present) plus
//   CKyr_World::Render with the same scene data and camera, along the same
//   path (a time ratio; the view's own steps are what passes 1), with the
//   view's scene step split from its own timings: the world draw and the
//   rest (the post-processing chain the peer does not run, the aids);
// - one million gizmo picks beside a plain loop of the same seven
//   CMath_System::DistanceToAABB tests (a speed ratio, bare over ours).
// Best of three rounds. The machine is shared: figures are noisy.
#include "bench_clock.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"
#include "plugin_world_vscontroller.h"

#include "core_graphics_system.h"
#include "core_math_system.h"
#include "core_system_init.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
const int Frames = 300;

// The camera of frame i: a slow circle over the middle of the level.
void PlaceCamera(CGraphics_Camera* c, int i)
{
    const float a = 6.2831853f * static_cast<float>(i) / Frames;
    const CMath_Vector3 p(576.0f + 60.0f * std::cos(a), 45.0f, 192.0f + 60.0f * std::sin(a));
    c->LookAt(p, CMath_Vector3(576.0f, 20.0f, 192.0f));
}

// The view's own step timings, summed over every frame drawn.
struct SViewSteps
{
    double dFrames = 0.0, dScene = 0.0, dWorld = 0.0;
};

double PluginFrames(CPluginSystem& s, SViewSteps* lpSteps = nullptr)
{
    return BestTime(3, [&]() {
        for (int i = 0; i < Frames; ++i)
        {
            PlaceCamera(s.GetWorld().GetCamera(), i);
            s.Render();
            if (lpSteps)
            {
                lpSteps->dFrames += 1.0;
                lpSteps->dScene += s.GetRenderTiming(CPluginSystem::Timing_SceneRender);
                lpSteps->dWorld += s.GetRenderTiming(CPluginSystem::Timing_RenderWorld);
            }
        }
    });
}

// Where the view's frame goes beyond the world's draw: the scene step
// holds the world draw, the post-processor's targets and chain, the brush
// sphere and the editing aids.
void PrintViewSteps(const SViewSteps& k)
{
    const double n = k.dFrames > 0.0 ? k.dFrames : 1.0;
    std::printf("per frame: the view's scene step %.1f ms, of it the world draw %.1f ms and the rest "
                "(post-processing, brush sphere, aids) %.1f ms\n",
                k.dScene / n * 1e3, k.dWorld / n * 1e3, (k.dScene - k.dWorld) / n * 1e3);
}

double BareFrames(CPluginSystem& s, CTestPluginHost& h)
{
    CWorldData& w = s.GetWorld();
    CGraphics_System* g = &h.kGraphics;
    CEngine_ModelRenderer::SSceneRenderData& d = s.GetSceneRenderData();
    const HWND hView = h.lp3DPage->GetHwnd();
    const UINT dwWidth = static_cast<UINT>(h.lp3DPage->GetWidth()),
               dwHeight = static_cast<UINT>(h.lp3DPage->GetHeight());
    return BestTime(3, [&]() {
        for (int i = 0; i < Frames; ++i)
        {
            CGraphics_Camera* c = w.GetCamera();
            PlaceCamera(c, i);
            c->SetViewport(g->GetViewWidth(), g->GetViewHeight());
            c->SetupCamera();
            g->Clear(s.GetClearColor());
            if (g->BeginScene() == Res_Ok)
            {
                w.Render_SetupScene(d, 0.5f, 0.0f, nullptr, c);
                d.lpCamera = c;
                w.Render(d);
                g->EndScene();
            }
            g->Present(dwWidth, dwHeight, hView);
        }
    });
}

void GizmoPicks()
{
    const int n = 1000000;
    CVSController k;
    k.SetType(CVSController::Type_Pan);
    CMath_VectorSpace v;
    v.Reset();
    v.kPosition = CMath_Vector3(0.0f, 0.0f, 30.0f);
    k.SetVSCurrent(v);
    CGraphics_Camera c;
    c.LookAt(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 1.0f));
    const CMath_Vector3 kEye(0.0f, 0.0f, 0.0f);
    unsigned long dwSink = 0;
    auto Direction = [](int i) {
        return Normalize(CMath_Vector3(0.02f * static_cast<float>(i % 97) / 97.0f,
                                       0.02f * static_cast<float>(i % 89) / 89.0f, 1.0f));
    };
    const double dOurs = BestTime(3, [&]() {
        for (int i = 0; i < n; ++i)
            dwSink += k._GetCurrentSelection(&c, kEye, Direction(i), nullptr);
    });
    const double dBare = BestTime(3, [&]() {
        for (int i = 0; i < n; ++i)
        {
            const CMath_Vector3 d = Direction(i);
            const CMath_Vector3 C = CVSController::DisplayCentre(kEye, v.kPosition);
            const CMath_AABB kBoxes[7] = {
                CMath_AABB(C + CMath_Vector3(0, -0.05f, -0.05f), C + CMath_Vector3(1.25f, 0.05f, 0.05f)),
                CMath_AABB(C + CMath_Vector3(-0.05f, 0, -0.05f), C + CMath_Vector3(0.05f, 1.25f, 0.05f)),
                CMath_AABB(C + CMath_Vector3(-0.05f, -0.05f, 0), C + CMath_Vector3(0.05f, 0.05f, 1.25f)),
                CMath_AABB(C + CMath_Vector3(0.7f, 0, 0.7f), C + CMath_Vector3(1, 0, 1)),
                CMath_AABB(C + CMath_Vector3(0.7f, 0.7f, 0), C + CMath_Vector3(1, 1, 0)),
                CMath_AABB(C + CMath_Vector3(0, 0.7f, 0.7f), C + CMath_Vector3(0, 1, 1)),
                CMath_AABB(C - CMath_Vector3(0.08f, 0.08f, 0.08f), C + CMath_Vector3(0.08f, 0.08f, 0.08f))};
            float fBest = -1.0f;
            unsigned long dwBest = 0xFFFFFFFF;
            for (unsigned long b = 0; b < 7; ++b)
            {
                const float t = CMath_System::DistanceToAABB(kEye, d, kBoxes[b], nullptr);
                if (t > 0.0f && (dwBest == 0xFFFFFFFF || t < fBest))
                {
                    fBest = t;
                    dwBest = b;
                }
            }
            dwSink += dwBest;
        }
    });
    std::printf("%d gizmo picks %.1f ms, plain loop %.1f ms%s\n", n, dOurs * 1e3, dBare * 1e3, dwSink == 42 ? " " : "");
    std::printf("gizmo picks beside the plain loop: %.2f (target >= 0.8)\n", dBare / dOurs);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    GizmoPicks();
    {
        CTestPluginHost kHost(800, 600);
        CreateStandardPostprocessorRenderTargets(&kHost.kPostProcessor, 800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_a";
        kHost.Boot(lpSystem);
        if (!lpSystem->GetWorld().IsInitialized())
            std::printf("the play-size level did not load\n");
        else
        {
            PluginFrames(*lpSystem); // the first frames load what they draw
            SViewSteps kSteps;
            const double dOurs = PluginFrames(*lpSystem, &kSteps);
            const double dBare = BareFrames(*lpSystem, kHost);
            std::printf("%d frames: Render %.1f ms, empty frame + world render %.1f ms\n", Frames, dOurs * 1e3,
                        dBare * 1e3);
            std::printf("Render over the empty frame plus the world's render: %.3f (target <= 1.2)\n", dOurs / dBare);
            PrintViewSteps(kSteps);
        }
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
