// The client's map loading and loading screen against the least they can
// do, in one run on the same engine, window and device (1680 x 1050):
// - LoadMap of the play-size level (maps\kyr\level_a) beside the world's own
//   Create of the same folder (no progress callback) followed by the same
//   wait for the streamer; a warm-up load each, then the best of four
//   rounds each (target time ratio
//   LoadMap / Create <= 1.1);
// - RenderLoadingScreen frames beside a bare loop of Clear, BeginScene,
//   EndScene and Present (target frame-rate ratio >= 0.7).
#include "bench_clock.h"
#include "bench_engine_boot.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_physics_system.h"
#include "ulmex_system.h"

#include "core_system_init.h"
#include "core_system_streamer.h"

#include "bench_idle_scene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kLoadRounds = 4;
const int kFrames = 200;

void DrainStreamer(CSys_Streamer* lpStreamer)
{
    while (lpStreamer && lpStreamer->IsBusy())
    {
        MSG kMessage;
        PeekMessageW(&kMessage, nullptr, 0, 0, PM_NOREMOVE);
        Sleep(100);
    }
}

class CBenchEngine : public CEngine_System
{
public:
    CPhysics_System kPhysics;

    Result OnCreate() override
    {
        AddScene(new CBenchIdleScene);
        CGraphics_System* s = GetGraphics();
        if (!s || !s->GetDevice() || kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) != Res_Ok)
        {
            std::printf("no device or physics: client loading not measured\n");
            PostQuitMessage(0);
            return Res_Ok;
        }
        std::unique_ptr<CKyrClient_Client> lpClient(new CKyrClient_Client);
        lpClient->SetPhysicsSystem(&kPhysics);
        lpClient->SetParent(this);
        InitalizeScene(lpClient.get(), 1);
        MeasureLoading(*lpClient);
        MeasureScreen(*lpClient, s);
        lpClient.reset();
        kPhysics.Destroy();
        PostQuitMessage(0);
        return Res_Ok;
    }
    Result OnDestroy() override { return Res_Ok; }
    Result OnCustom(unsigned long, unsigned long, void*) override { return Res_Ok; }

    // One load each way: the client's LoadMap, or the world's own Create of
    // the folder and the streamer drain; seconds.
    double LoadOurs(CKyrClient_Client& kClient, int& bLoaded)
    {
        const double t = Now();
        bLoaded &= kClient.LoadMap(kLevel, 0) == Res_Ok;
        const double d = Now() - t;
        kClient.GetWorld()->Destroy();
        return d;
    }
    double LoadPeer()
    {
        std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
        lpWorld->SetPhysicsSystem(&kPhysics);
        lpWorld->SetStreamer(GetStreamer());
        const double t = Now();
        lpWorld->Create(GetGraphics(), GetAudio(), GetScriptSystem(), GetAnimationSystem(), GetGuiRenderer(), kLevel,
                        nullptr);
        DrainStreamer(GetStreamer());
        return Now() - t;
    }

    // A warm-up load of each, then rounds that alternate which goes first;
    // each keeps its best round, so a busy machine slows both alike.
    void MeasureLoading(CKyrClient_Client& kClient)
    {
        int bLoaded = 1;
        LoadOurs(kClient, bLoaded);
        LoadPeer();
        double dOurs = 1e9, dPeer = 1e9;
        for (int r = 0; r < kLoadRounds; ++r)
        {
            if (r % 2)
                dPeer = std::min(dPeer, LoadPeer());
            dOurs = std::min(dOurs, LoadOurs(kClient, bLoaded));
            if (r % 2 == 0)
                dPeer = std::min(dPeer, LoadPeer());
        }
        std::printf("LoadMap of %ls%s: %.3f s, the world's Create + streamer drain %.3f s (best of %d)\n", kLevel,
                    bLoaded ? "" : " (FAILED)", dOurs, dPeer, kLoadRounds);
        std::printf("ratio LoadMap / Create                   %8.2f  (target <= 1.1)\n", dOurs / dPeer);
    }

    void MeasureScreen(CKyrClient_Client& kClient, CGraphics_System* s)
    {
        CFile_IOCallback* lpCallback = kClient.GetLoadingCallback();
        lpCallback->Begin();
        lpCallback->Write(L"%s %d/%d", L"World -> Loading Level:", 40, 100);
        lpCallback->iValue1 = 3;
        lpCallback->iValue2 = 6;
        lpCallback->fProgress = 0.4f;
        auto kBare = [&] {
            if (s->Clear(0) == Res_Ok)
            {
                if (s->BeginScene() == Res_Ok)
                    s->EndScene();
                s->Present();
            }
        };
        auto kOurs = [&] { kClient.RenderLoadingScreen(lpCallback); };
        double dBare = 1e9, dOurs = 1e9;
        for (int r = 0; r < 4; ++r)
        {
            double t = Now();
            for (int i = 0; i < kFrames / 4; ++i)
            {
                kBare();
                Pump();
            }
            dBare = std::min(dBare, (Now() - t) / (kFrames / 4));
            t = Now();
            for (int i = 0; i < kFrames / 4; ++i)
            {
                kOurs();
                Pump();
            }
            dOurs = std::min(dOurs, (Now() - t) / (kFrames / 4));
        }
        lpCallback->End();
        std::printf("RenderLoadingScreen %8.1f fps, bare clear + present %8.1f fps\n", 1.0 / dOurs, 1.0 / dBare);
        std::printf("ratio loading screen / bare              %8.2f  (target >= 0.7)\n", dBare / dOurs);
    }
};
} // namespace

int main()
{
    return BenchRunEngine<CBenchEngine>(L"bench_client_loadmap", 1680, 1050, "client loading");
}
