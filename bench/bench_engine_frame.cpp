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
#include "bench_engine_boot.h"
#include "bench_idle_scene.h"

#include "ulmex_scene.h"
#include "ulmex_system.h"

#include "core_system_init.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
const int kFrames = 300;
const int kWarmUp = 20;
const int kRounds = 6;

class CBenchEngine : public CEngine_System
{
public:
    Result OnCreate() override
    {
        AddScene(new CBenchIdleScene);
        CGraphics_System* s = GetGraphics();
        if (!s || !s->GetDevice())
        {
            std::printf("no device: engine frame not measured\n");
            PostQuitMessage(0);
            return Res_Ok;
        }
        auto kBare = [&] {
            if (!s->TryExclusiveDeviceAccess())
                return;
            if (s->Clear(0) == Res_Ok)
            {
                if (s->BeginScene() == Res_Ok)
                    s->EndScene();
                s->Present();
            }
            s->ReleaseExclusiveDeviceAccess();
        };
        double aSections[NumStats] = {};
        int iEngineFrames = 0;
        auto kEngineFrame = [&] {
            MoveTime();
            for (int i = 0; i < NumStats; ++i)
                aSections[i] += GetStats()[i];
            ++iEngineFrames;
        };
        double dBare = 0, dEngine = 0, dChain = 0, dOff = 0;
        SetUsePostProcessing(0);
        BestOfRounds(kBare, kEngineFrame, &dBare, &dEngine, kFrames, kWarmUp, kRounds);
        SetGraphicsRenderingPass(1);
        SetGraphicsRenderingPassFlags(0, 1);
        BestOfRounds([&] { SetUsePostProcessing(0); MoveTime(); }, [&] { SetUsePostProcessing(1); MoveTime(); },
                     &dOff, &dChain, kFrames, kWarmUp, kRounds);
        std::printf("frame at %.0f x %.0f, best of %d rounds of %d frames each\n", s->GetViewWidth(), s->GetViewHeight(),
                    kRounds, kFrames / kRounds);
        std::printf("engine, empty scene, post-processing off  %8.1f fps  (%.3f ms)\n", 1.0 / dEngine,
                    dEngine * 1000.0);
        std::printf("bare clear + present                     %8.1f fps  (%.3f ms)\n", 1.0 / dBare, dBare * 1000.0);
        std::printf("ratio engine / bare                      %8.2f  (target >= 0.9)\n", dBare / dEngine);
        std::printf("  engine sections (ms): preparation %.3f, ticks %.3f, animation %.3f, rendering %.3f, audio %.3f\n",
                    aSections[0] * 1000.0 / iEngineFrames, aSections[1] * 1000.0 / iEngineFrames,
                    aSections[2] * 1000.0 / iEngineFrames, aSections[3] * 1000.0 / iEngineFrames,
                    aSections[4] * 1000.0 / iEngineFrames);
        std::printf("engine with the standard chain (flag 1)  %8.3f ms per frame, chain share %.0f%%\n",
                    dChain * 1000.0, dChain > dOff ? (dChain - dOff) / dChain * 100.0 : 0.0);
        PostQuitMessage(0);
        return Res_Ok;
    }
    Result OnDestroy() override { return Res_Ok; }
    Result OnCustom(unsigned long, unsigned long, void*) override { return Res_Ok; }
};
} // namespace

int main()
{
    return BenchRunEngine<CBenchEngine>(L"bench_engine_frame", 1680, 1050, "engine frame", false);
}
