// The world map and the bestiary bound to seeded mutated trees (controls
// dropped, renamed, of other kinds, of size 0 or negative, nested): they
// bind, open, lay out, draw, take popup choices and close without a crash.
#include "game_test_mutated_tree.h"
#include "game_test_panels.h"

#include "game_scene_bestiary.h"
#include "game_scene_map.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "ulmex_system.h"

#include <gtest/gtest.h>

#include <random>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameThenEndBoot;

// Two windows are run against damaged control trees, and the test passes by reaching its end,
// since it holds no expectations of its own. In each of eight rounds a new map and a new bestiary
// take turns: each gets its own tree on the shared desktop, runs forty frames and is torn down
// before the next one starts. One generator with a fixed seed feeds both the trees and the mouse,
// so an extra draw anywhere changes every later tree.
TEST(WorldMapFuzz, MutatedTreesBindOpenDrawAndClose)
{
    RunInGameThenEndBoot([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CG_Window* lpDesktop = k.g->GetDesktop();
        std::mt19937 kRandom(1020);
        // Recorded once before the rounds, so each bestiary is built over player data that already
        // holds a kill.
        k.World()->GetPlayerData()->AddKilledCreaturesOfType(
            L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature", L"zombie", 2, k.World());
        for (int nRound = 0; nRound < 8; ++nRound)
        {
            CScene_Map* m = new CScene_Map;
            CScene_Bestiary* b = new CScene_Bestiary;
            CScene_GameWindow* kWindows[] = {m, b};
            for (CScene_GameWindow* w : kWindows)
            {
                CG_Window* lpTree = hudtest::MutatedTree(
                    lpDesktop, kRandom, 902, 700.0f, 500.0f,
                    {L"root", L"x", L"map", L"title", L"position", L"resize", L"bookmark", L"bookmark_erase",
                     L"filter", L"size", L"zoomslider", L"position_parent", L"title_parent", L"list"},
                    7);
                k.lpSystem->InitalizeScene(w, 0);
                w->SetParent(k.g);
                w->HandleSystemMessage(0, 0, k.d);
                // The tree may lack a control or hold one of another kind, so every call below
                // must cope with a partial binding.
                w->InitGui(lpTree);
                w->Activate(0, nullptr);
                for (int f = 0; f < 40; ++f)
                {
                    w->MoveTime(0.016f, f);
                    k.lpSystem->GetGui()->MoveTime(0.016f);
                    paneltest::MouseAt(k, static_cast<float>(kRandom() % 800), static_cast<float>(kRandom() % 600));
                    if (w == m)
                    {
                        // Called directly, so these steps run in every frame whichever controls
                        // the tree kept.
                        m->RenderMap(m->GetMapRect());
                        m->RenderLocationInfo(m->GetMapRect());
                        m->RefreshTitle();
                        m->ClampScroll();
                        if (f == 10)
                            m->OnRightClick(300.0f, 300.0f);
                        // The choice is 20 % 12 = 8, made ten frames after the right click.
                        if (f == 20)
                            m->OnFilterChoice(f % 12);
                        if (f == 30)
                            m->UpdateLayout(800.0f, 600.0f, f % 2);
                    }
                    else
                    {
                        b->BuildContents();
                        b->GetContentsEntryUnderMouse();
                        if (f == 10)
                            b->OpenCreaturePage(0);
                        if (f == 20)
                            b->OpenCreaturePage(5);
                        // Odd frames draw the contents and even ones the page, so a page opened in
                        // frame 10 or 20 is drawn at once.
                        f % 2 ? b->RenderContents() : b->RenderCreaturePage();
                    }
                    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
                }
                w->Deactivate(0, nullptr);
                // A full second of GUI time lets closing effects play out while the window still
                // exists.
                k.lpSystem->GetGui()->MoveTime(1.0f);
                w->Destroy();
                // The desktop outlives the round, so a tree left here would still be there under
                // the next window.
                lpDesktop->RemoveControlByAddress(lpTree);
                delete w;
            }
        }
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}
