// The main menu's frame, in one run of the game's own system at 1680 x 1050
// (run from build/run, where the menu's layouts and content are):
// - with the character preview (shadow map, post-processing targets and
//   chain, springs, the keyboard display), beside a frame that moves the
//   same preview level and draws only its two entities through the sort
//   renderer straight to the back buffer, with no shadows and no
//   post-processing (target menu / plain <= 2.5);
// - without the preview (splash, pages, version line), beside the engine's
//   frame with an empty scene active (target <= 1.5).
// The loops take turns in rounds and each keeps its best round.
// The engine headers take the containers' tracking from here.
#include "core_templates.h"

#include "bench_clock.h"
#include "bench_game_main.h"
#include "bench_idle_scene.h"

#include "game_preview_level.h"
#include "game_scene_mainmenu.h"
#include "game_startup.h"
#include "game_system.h"

#include "ulmex_scenedata.h"
#include "ulmex_sortrenderer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
const int kFrames = 36;
const int kWarmUp = 4;
const int kRounds = 3;

void Report(const char* lpWhat, const char* lpPeer, const char* lpRatio, double dOurs, double dPeer, double dTarget)
{
    std::printf("%-46s %8.3f ms\n", lpWhat, dOurs * 1000.0);
    std::printf("%-46s %8.3f ms\n", lpPeer, dPeer * 1000.0);
    std::printf("%-46s %8.2f  (target <= %.1f)\n", lpRatio, dOurs / dPeer, dTarget);
}

class CBenchGame : public CSystem
{
public:
    Result OnCreate() override
    {
        CSystem::OnCreate();
        CGraphics_System* s = GetGraphics();
        CScene_MainMenu* lpMenu = dynamic_cast<CScene_MainMenu*>(GetScene(1));
        if (!s || !s->GetDevice() || !lpMenu)
        {
            std::printf("no device or no menu: menu frames not measured\n");
            PostQuitMessage(0);
            return Res_Ok;
        }
        AddScene(new CBenchIdleScene);
        const unsigned long dwIdle = GetNumScenes() - 1;
        ActivateScene(1, 0, nullptr);
        const double dPlain = MeasurePreview(*lpMenu);
        MeasureSplash(*lpMenu, dwIdle, dPlain);
        PostQuitMessage(0);
        return Res_Ok;
    }

private:
    // The two entities of the preview through the sort renderer alone.
    void PlainPreviewFrame(CScene_MainMenu& kMenu)
    {
        CGraphics_System* s = GetGraphics();
        CLevel* lpLevel = kMenu.GetLevel();
        lpLevel->MoveTime(1.0f / 60.0f, 0.0f, 0.0f);
        if (!s->TryExclusiveDeviceAccess())
            return;
        s->Clear(0xFF141416);
        if (s->BeginScene() == Res_Ok)
        {
            SSceneRenderData kData;
            kData.lpCamera = &kMenu.GetPreviewCamera();
            kData.dwShadowMode = 2;
            SceneSetSorting(&kData, 1);
            CEngine_SortRenderer* lpSorter = lpLevel->GetSortRenderer();
            lpSorter->ClearAllLayers(CEngine_SortRenderer::Clear_Cached | CEngine_SortRenderer::Clear_Frame);
            lpLevel->Render(&kData, 1, 1, 0);
            if (lpSorter->Begin() == Res_Ok && s->BeginStandardVBRendering())
            {
                lpSorter->CreatePVS(&kData);
                lpSorter->Render(s, &kData, 0, 0, 1, 0);
                lpSorter->Render(s, &kData, 1, 1, 1, 0);
                s->EndStandardVBRendering();
                lpSorter->End();
            }
            s->EndScene();
        }
        s->Present();
        s->ReleaseExclusiveDeviceAccess();
    }

    // The plain frame's time, 0 when the preview could not be measured.
    double MeasurePreview(CScene_MainMenu& kMenu)
    {
        kMenu.HandleMessage(&kMenu.kMain, 1, 0, nullptr); // new game: the preview comes on
        if (!kMenu.GetLevel() || kMenu.GetPreview() != 1)
        {
            std::printf("no preview level: preview frames not measured\n");
            return 0.0;
        }
        double dMenu = 0, dPlain = 0;
        BestOfRounds([&] { MoveTime(); }, [&] { PlainPreviewFrame(kMenu); }, &dMenu, &dPlain, kFrames, kWarmUp, kRounds);
        std::printf("frame at %.0f x %.0f, best of %d rounds of %d frames each\n", GetGraphics()->GetViewWidth(),
                    GetGraphics()->GetViewHeight(), kRounds, kFrames / kRounds);
        Report("menu frame with the preview", "the two entities, sorted, no shadows or post",
               "ratio preview / sorted entities:", dMenu, dPlain, 2.5);
        kMenu.HandleMessage(&kMenu.kAccount, 1, 0, nullptr); // back: the preview goes off
        return dPlain;
    }

    void MeasureSplash(CScene_MainMenu& kMenu, unsigned long dwIdle, double dPlain)
    {
        double dMenu = 0, dEmpty = 0;
        BestOfRounds(
            [&] {
                if (GetActiveScene() != &kMenu)
                    ActivateScene(1, 0, nullptr);
                MoveTime();
            },
            [&] {
                if (GetActiveScene() != GetScene(dwIdle))
                    ActivateScene(dwIdle, 0, nullptr);
                MoveTime();
            },
            &dMenu, &dEmpty, kFrames, kWarmUp, kRounds);
        Report("menu frame without the preview", "engine frame, empty scene", "ratio menu / empty frame:", dMenu,
               dEmpty, 1.5);
        // The floor under the preview's figure: the engine's frame with
        // nothing of the preview drawn (scene targets, post chain, GUI).
        if (dPlain > 0.0)
            std::printf("floor: empty frame / sorted entities:   %8.2f\n", dEmpty / dPlain);
    }
};

CSystem* MakeBenchSystem() { return new CBenchGame; }
} // namespace

int wmain() { return RunBenchGame(MakeBenchSystem); }
