// The engine's frame against the least a frame can do, in one run on the same
// window and device (1680 x 1050):
// - the engine booted with an empty scene, MoveTime frames with
//   post-processing off, beside a bare loop of Clear, BeginScene, EndScene
//   and Present on the engine's own graphics system (target engine / bare
//   >= 0.9);
// - the engine frame with the standard post-processing chain after its one
//   pass (pass flag 1), and the chain's share of that frame.
// Every frame in both loops is followed by dispatching the window's messages.
#include "bench_clock.h"

#include "ulmex_scene.h"
#include "ulmex_system.h"

#include "core_system_init.h"

#include <cstdio>
#include <cstring>

namespace
{
const int kFrames = 300;
const int kWarmUp = 20;

class CEmptyScene : public CEngine_Scene
{
public:
    Result Create() override { return Res_Ok; }
    Result Destroy() override { return Res_Ok; }
    Result MoveTime(float, DWORD) override { return Res_Ok; }
    Result Analyze() override { return Res_Ok; }
    Result RenderGraphics(DWORD, DWORD, void*) override { return Res_Ok; }
    Result RenderAudio(DWORD, DWORD, void*) override { return Res_Ok; }
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result Activate(DWORD, void*) override { return Res_Ok; }
    Result Deactivate(DWORD, void*) override { return Res_Ok; }
    GuiResult ProcessKeyboardInput(HWND, DWORD, int) override { return Unprocessed; }
    Result HandleSystemMessage(DWORD, DWORD, void*) override { return Res_Ok; }
    Result RenderTooltip(CG_Window*, float) override { return Res_Ok; }
};

template <class F> double SecondsPerFrame(F kFrame)
{
    for (int i = 0; i < kWarmUp; ++i)
    {
        kFrame();
        Pump();
    }
    const double dStart = Now();
    for (int i = 0; i < kFrames; ++i)
    {
        kFrame();
        Pump();
    }
    return (Now() - dStart) / kFrames;
}

class CBenchEngine : public CEngine_System
{
public:
    Result OnCreate() override
    {
        AddScene(new CEmptyScene);
        CGraphics_System* s = GetGraphics();
        if (!s || !s->GetDevice())
        {
            std::printf("no device: engine frame not measured\n");
            PostQuitMessage(0);
            return Res_Ok;
        }
        const double dBare = SecondsPerFrame([&] {
            if (!s->TryExclusiveDeviceAccess())
                return;
            if (s->Clear(0) == Res_Ok)
            {
                if (s->BeginScene() == Res_Ok)
                    s->EndScene();
                s->Present();
            }
            s->ReleaseExclusiveDeviceAccess();
        });
        SetUsePostProcessing(0);
        const double dEngine = SecondsPerFrame([&] { MoveTime(); });
        SetUsePostProcessing(1);
        SetGraphicsRenderingPass(1);
        SetGraphicsRenderingPassFlags(0, 1);
        const double dChain = SecondsPerFrame([&] { MoveTime(); });

        std::printf("frame at %.0f x %.0f, %d frames each\n", s->GetViewWidth(), s->GetViewHeight(), kFrames);
        std::printf("engine, empty scene, post-processing off  %8.1f fps  (%.3f ms)\n", 1.0 / dEngine,
                    dEngine * 1000.0);
        std::printf("bare clear + present                     %8.1f fps  (%.3f ms)\n", 1.0 / dBare, dBare * 1000.0);
        std::printf("ratio engine / bare                      %8.2f  (target >= 0.9)\n", dBare / dEngine);
        std::printf("engine with the standard chain (flag 1)  %8.3f ms per frame, chain share %.0f%%\n",
                    dChain * 1000.0, dChain > dEngine ? (dChain - dEngine) / dChain * 100.0 : 0.0);
        PostQuitMessage(0);
        return Res_Ok;
    }
    Result OnDestroy() override { return Res_Ok; }
    Result OnCustom(unsigned long, unsigned long, void*) override { return Res_Ok; }
};
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CBenchEngine kEngine;
        SEngineBootInfo kBoot;
        std::memset(&kBoot, 0, sizeof(kBoot));
        kBoot.hInstance = GetModuleHandleW(nullptr);
        kBoot.dwWindowMode = 1;
        kBoot.dwWidth = 1680;
        kBoot.dwHeight = 1050;
        wcscpy(kBoot.szTitle, L"bench_engine_frame");
        kBoot.dUseGraphics = 1;
        kBoot.dUseAudio = 0;
        if (kEngine.Run(&kBoot) != Res_Ok)
            std::printf("the engine did not boot: engine frame not measured\n");
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
