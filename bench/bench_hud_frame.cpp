// The head-up display's cost in the in-game scene on the play-size level
// (maps\kyr\level_a) under the game's own system object, frames of the
// scene's MoveTime, its three graphics passes and the in-game GUI's render:
//  - every HUD window shown (toolbar, portrait bar, mini-map with 100
//    creatures in the level, console of 30 lines, tip window, text display,
//    creature display) beside the same frame with them hidden. Target:
//    hidden / shown >= 0.8.
//  - the same with the largest panels open as well (inventory, journal,
//    skills, world map, spell book). Target >= 0.6.
//  - the mini-map's drawing with 100 and with 200 creatures. Target: linear
//    (200 / 100 about 2 or less).
// Best of five rounds, alternating which goes first. With "--per-window" it
// also prints what each of the windows adds to the frame shown alone.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_save_entities.h"

#include "game_scene_console.h"
#include "bench_ingame_start.h"
#include "game_scene_game.h"
#include "game_scene_minimap.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kRounds = 5;
const int kFrames = 60;
// "--per-window": also what each window adds alone (slow: two pairs a window).
bool sbPerWindow = false;

double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

class CBenchHud : public CSystem
{
public:
    Result OnCreate() override
    {
        return MeasureInPlay(
            *this, CSystem::OnCreate(), kLevel, [](CKyrClient_Client& c) { FillWithMarauders(c, 101); },
            [this](CScene_Game& g, CKyrClient_Client& c) {
                for (int i = 0; i < 30; ++i)
                    g.GetConsole()->Write(L"<color:#FFFFFF00>Line %d<reset> of the console, long enough to wrap once or "
                                          L"twice in the console's width at the small font",
                                          i);
                Measure(g, c);
            });
    }

private:
    void Frame(CScene_Game& g)
    {
        g.MoveTime(0.016f, 0);
        GetGui()->MoveTime(0.016f);
        CGraphics_System* s = GetGraphics();
        CGraphics_SpriteRenderer* lpSR = s->GetSpriteRenderer();
        if (s->Clear(0) == Res_Ok && s->BeginScene() == Res_Ok)
        {
            lpSR->Clear();
            for (DWORD p = 0; p < 3; ++p)
                g.RenderGraphics(p, 0, nullptr);
            GetGui()->Render();
            lpSR->Render();
            s->EndScene();
        }
        s->Present();
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
    }
    // The sprite batch of the last frame: records, draw calls, and the area
    // of its triangles in views (what the rasteriser fills).
    void BatchOfLastFrame(const char* lpWhat)
    {
        CGraphics_System* s = GetGraphics();
        CGraphics_SpriteRenderer* lpSR = s->GetSpriteRenderer();
        const TArray<CGraphics_SRData>& kCommands = lpSR->GetCommands();
        const TArray<SpriteVertex>& kVertices = lpSR->GetVertices();
        unsigned long dwRecords = 0;
        for (unsigned long i = 0; i < kCommands.GetNumItems(); ++i)
            dwRecords += kCommands[i]->dwPrimitives ? 1 : 0;
        double dArea = 0.0;
        for (unsigned long i = 0; i + 2 < kVertices.GetNumItems(); i += 3)
        {
            const SpriteVertex &a = *kVertices[i], &b = *kVertices[i + 1], &c = *kVertices[i + 2];
            dArea += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5;
        }
        // The vertices are in clip space, where the view is 2 x 2.
        std::printf("  %s: %lu commands, %lu with primitives, %lu draw calls, %lu vertices, %.2f views of sprites\n",
                    lpWhat, kCommands.GetNumItems(), dwRecords, lpSR->GetLastDrawCalls(), kVertices.GetNumItems(),
                    dArea / 4.0);
    }
    double Frames(CScene_Game& g)
    {
        return Timed([&] {
                   for (int i = 0; i < kFrames; ++i)
                       Frame(g);
               }) /
               kFrames;
    }
    static void Show(CScene_Game& g, const std::vector<unsigned long>& kWindows, int bShow)
    {
        for (unsigned long w : kWindows)
            if (CScene_Window* s = g.GetWindowScene(w))
                bShow ? s->Activate(0, nullptr) : s->Deactivate(0, nullptr);
        // Past every fade.
        g.GetSystem()->GetGui()->MoveTime(1.0f);
    }
    // Best of the rounds of a shown and a hidden set.
    void Pair(CScene_Game& g, const std::vector<unsigned long>& kWindows, double& dShown, double& dHidden)
    {
        dShown = dHidden = 1e9;
        for (int r = 0; r < kRounds; ++r)
            for (int k = 0; k < 2; ++k)
            {
                const int bShow = (r + k) % 2;
                Show(g, kWindows, bShow);
                Frames(g); // warm-up of the set
                const double t = Frames(g);
                (bShow ? dShown : dHidden) = std::min(bShow ? dShown : dHidden, t);
            }
    }
    double MiniMap(CScene_Game& g)
    {
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        double d = 1e9;
        for (int r = 0; r < kRounds; ++r)
            d = std::min(d, Timed([&] {
                for (int i = 0; i < 200; ++i)
                {
                    lpSR->Clear();
                    g.GetMiniMap()->RenderMap();
                }
            }) / 200.0);
        lpSR->Clear();
        return d;
    }
    // What each window adds to the frame when it alone is shown.
    void PerWindow(CScene_Game& g, const std::vector<unsigned long>& kWindows)
    {
        Show(g, kWindows, 0);
        for (unsigned long w : kWindows)
        {
            double dShown = 0.0, dHidden = 0.0;
            Pair(g, {w}, dShown, dHidden);
            Show(g, {w}, 0);
            std::printf("  window %2lu alone adds %7.3f ms\n", w, (dShown - dHidden) * 1000.0);
        }
    }
    void Measure(CScene_Game& g, CKyrClient_Client& c)
    {
        typedef CScene_Game G;
        const std::vector<unsigned long> kHud = {G::Win_Toolbar,       G::Win_PortraitBar, G::Win_MiniMap,
                                                 G::Win_Console,       G::Win_TooltipWindow, G::Win_TextDisplay,
                                                 G::Win_CreatureDisplay};
        std::vector<unsigned long> kAll = kHud;
        for (unsigned long w : {G::Win_Inventory, G::Win_Journal, G::Win_Skills, G::Win_Map, G::Win_Spellbook})
            kAll.push_back(w);
        // The GUI atlas streams in over the first frames.
        for (int i = 0; i < 600 && !(g.GetMiniMap()->hGuiTexture.IsValid() && g.GetMiniMap()->hGuiTexture->GetWidth());
             ++i)
            Frame(g);
        double dShown = 0.0, dHidden = 0.0, dAllShown = 0.0, dAllHidden = 0.0;
        Pair(g, kHud, dShown, dHidden);
        Show(g, kHud, 1);
        Frame(g);
        BatchOfLastFrame("HUD shown");
        Show(g, kHud, 0);
        Frame(g);
        BatchOfLastFrame("HUD hidden");
        Pair(g, kAll, dAllShown, dAllHidden);
        Show(g, kAll, 1);
        Frame(g);
        BatchOfLastFrame("HUD and panels shown");
        std::printf("frame, HUD shown %.3f ms, hidden %.3f ms\n", dShown * 1000.0, dHidden * 1000.0);
        std::printf("HUD: hidden / shown                         %8.2f  (target >= 0.8)\n", dHidden / dShown);
        std::printf("frame, HUD and panels shown %.3f ms, hidden %.3f ms\n", dAllShown * 1000.0, dAllHidden * 1000.0);
        std::printf("HUD and panels: hidden / shown              %8.2f  (target >= 0.6)\n",
                    dAllHidden / dAllShown);
        if (sbPerWindow)
            PerWindow(g, kAll);
        FillWithMarauders(c, 101);
        std::printf("mini-map: player %s, GUI atlas %s\n", g.GetPlayerEntity() ? "present" : "missing",
                    g.GetMiniMap()->hGuiTexture.IsValid() && g.GetMiniMap()->hGuiTexture->GetWidth() ? "loaded"
                                                                                                     : "missing");
        const double d100 = MiniMap(g);
        FillWithMarauders(c, 201);
        const double d200 = MiniMap(g);
        std::printf("mini-map drawing, 100 creatures %.4f ms, 200 creatures %.4f ms\n", d100 * 1000.0, d200 * 1000.0);
        std::printf("mini-map: 200 / 100 creatures               %8.2f  (target: linear, <= 2.2)\n", d200 / d100);
    }
};
} // namespace

int main(int argc, char** argv)
{
    sbPerWindow = argc > 1 && std::strcmp(argv[1], "--per-window") == 0;
    return BenchRunEngine<CBenchHud>(L"bench_hud_frame", 800, 600, "the HUD");
}
