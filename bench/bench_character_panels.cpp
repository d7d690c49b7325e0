// The character panels in the in-game scene on the play-size level
// (maps\kyr\level_a) under the game's own system object:
//  - the journal with all 21 groups open, its 143 entries drawn per frame
//    (RenderAchievement), beside the same layout draws (back, title line,
//    bar) and icon quads sent straight to the GUI renderer and the sprite
//    batch. Target: bare / journal >= 0.7.
//  - the character sheet's per-tick Refresh beside a bare
//    GetModifiedCreatureData of the player. Target: bare / Refresh >= 0.75.
//  - the passive-skill graph's hover test over its 65,536 grid points per
//    frame beside computing the one cell under the mouse. Printed; the
//    window's own cost stays under 2 ms.
// Best of five rounds.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_ingame_start.h"
#include "bench_save_entities.h"

#include "game_scene_character.h"
#include "game_scene_game.h"
#include "game_scene_journal.h"
#include "game_scene_passiveskills.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_button.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
// The fastest round counts, since other work on the machine can only make a round slower.
const int kRounds = 5;

// Seconds per call of f, best of the rounds of n calls.
double Best(int n, const std::function<void()>& f) { return SecondsPerStep(n, f, 0, kRounds); }

// Runs the three comparisons one after another on the running game. Each pair is timed in the same
// process, window and level, so the printed ratios depend far less on the machine than the
// milliseconds do.
class CBenchPanels : public CSystem
{
public:
    Result OnCreate() override
    {
        // The base OnCreate is evaluated as an argument, so it has finished before MeasureInPlay
        // starts. The first callback populates the level and the second measures in it. Journal
        // runs first and closes its scene again, so its window is not open while the sheet is
        // timed.
        return MeasureInPlay(
            *this, CSystem::OnCreate(), kLevel,
            [](CKyrClient_Client& c) { FillWithMarauders(c, 1); }, // the first is the player
            [this](CScene_Game& g, CKyrClient_Client& c) {
                Journal(g, c);
                Sheet(g, c);
                Passive(g, *GetSystemData());
            });
    }

private:
    // Times RenderAchievement over the entries, then repeats comparable draws at the same window
    // positions. Neither loop calls the sprite batch's Render, so the figures cover preparing the
    // draws, not a presented frame.
    void Journal(CScene_Game& g, CKyrClient_Client& c)
    {
        CScene_Journal& j = *g.GetJournal();
        j.Activate(0, nullptr);
        // A group without a toggle is skipped silently; the printed count of drawn entries shows
        // whether the full set took part.
        for (unsigned long k = 0; k < CScene_Journal::NumGroups; ++k)
            if (CG_CheckBox* t = static_cast<CG_CheckBox*>(j.GetGroupToggle(k)))
                t->SetPressed(1);
        // The GUI gets its time step after the toggles are pressed and before either loop runs,
        // because the second loop reads the entries' screen positions.
        GetGui()->MoveTime(1.0f);
        CDataBase_PlayerData& p = *c.GetWorld()->GetPlayerData();
        // Every third achievement (0, 3, 6 and so on) gets its maximum points, so the journal
        // draws a mix of finished and untouched entries.
        for (unsigned long n = 0; n < CScene_Journal::NumAchievements; n += 3)
            p.SetOwnAchievementPoints(n, CDataBase_PlayerData::GetMaxAchievementPoints(n));
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        CG_Renderer* r = j.GetGuiRenderer();
        unsigned long dwDrawn = 0;
        const double dOurs = Best(200, [&] {
            // Emptying the batch on each pass keeps it from growing over the repeated calls, which
            // would make later passes dearer than earlier ones.
            lpSR->Clear();
            // Reset on each pass, so the printed number is the count of one frame and not the sum
            // of all passes.
            dwDrawn = 0;
            // A missing entry adds 0 without a draw call, and a draw adds 1 only when it returns
            // Res_Ok.
            for (unsigned long n = 0; n < CScene_Journal::NumAchievements; ++n)
                dwDrawn += j.GetEntry(n) && j.RenderAchievement(j.GetEntry(n)) == Res_Ok;
        });
        // The same draws straight: the layouts the window draws, each entry's
        // composed line made once beforehand.
        CG_RendererLayoutHandle hBack, hTitle, hBar;
        const std::wstring kFolder = L"gamedata\\kyr\\guielements\\";
        r->CreateResource(hBack, (kFolder + L"2x2_store_box_c.guielement").c_str(), 0);
        r->CreateResource(hTitle, (kFolder + L"button\\static_button_left.guielement").c_str(), 0);
        r->CreateResource(hBar, (kFolder + L"progress\\neutral_progress.guielement").c_str(), 0);
        // Composing the text outside the timed loop keeps string building out of the peer's time.
        std::wstring kLines[CScene_Journal::NumAchievements];
        for (unsigned long n = 0; n < CScene_Journal::NumAchievements; ++n)
            kLines[n] = CScene_Journal::ComposeEntry(j.GetTitle(n), j.GetDescription(n),
                                                     CDataBase_PlayerData::GetMaxAchievementPoints(n));
        CG_Button oLabel;
        CG_Progress oBar;
        CGraphics_Texture* lpIcons = j.hAchievementsTexture;
        const double dBare = Best(200, [&] {
            lpSR->Clear();
            for (unsigned long n = 0; n < CScene_Journal::NumAchievements; ++n)
            {
                CG_Window* b = j.GetEntry(n);
                // Skips the same missing entries as the journal loop, so both sides handle the
                // same set.
                if (!b)
                    continue;
                const float x = b->GetScreenX(), y = b->GetScreenY(), W = b->GetWidth(), H = b->GetHeight();
                TRectangle<float> kBack(x, y, W - 10.0f, H);
                r->RenderLayout(hBack, kBack, 1.0f, 0, L"", &oLabel);
                if (lpIcons && lpIcons->GetTexture())
                {
                    lpSR->SetTexture(lpIcons->GetTexture(), 0);
                    // Each entry takes the same texture cell, one eighth of the texture each way;
                    // only the cost of a quad matters here, not which icon it shows.
                    lpSR->AddTexturedAlphaQuad(x + 6.0f, y + 5.0f, 44.0f, 44.0f, 0.0f, 0.0f, 0.125f, 0.125f, 1.0f);
                }
                // The text starts 60 to the right of the entry and ends short of the back's right
                // edge. With W = 400.5 this gives floor(330.5) - 19 = 311.
                const float w = std::floor(W - 70.0f) - 19.0f;
                TRectangle<float> kText(x + 60.0f, y + 3.0f, w, 22.0f), kBar(x + 60.0f, y + 22.0f, w, 22.0f);
                r->RenderLayout(hTitle, kText, 1.0f, 0, kLines[n].c_str(), &oLabel);
                // Each bar is set to 50 of 100, whatever the player's points are, so the peer
                // spends nothing on looking them up.
                oBar.SetNumItems(100);
                oBar.SetCurrentItem(50);
                r->RenderLayout(hBar, kBar, 1.0f, 0, L"", &oBar);
            }
        });
        // Drops the quads of the last pass so that they do not reach the next real frame.
        lpSR->Clear();
        for (CG_RendererLayoutHandle* h : {&hBack, &hTitle, &hBar})
            h->Destroy();
        j.Deactivate(0, nullptr);
        std::printf("journal: %lu entries drawn, %.3f ms per frame; the same draws straight %.3f ms\n", dwDrawn,
                    dOurs * 1000.0, dBare * 1000.0);
        // The peer's time is on top, so a higher ratio is better: 0.7 ms bare against 1.0 ms for
        // the journal gives 0.70, just on target.
        std::printf("journal, 143 entries: bare / journal              %8.2f  (target >= 0.7)\n", dBare / dOurs);
    }

    // Compares the whole Refresh with the one database call named in the printout, both for the
    // entity the client controls.
    void Sheet(CScene_Game& g, CKyrClient_Client& c)
    {
        CScene_Character& s = *g.GetCharacter();
        s.Activate(0, nullptr);
        CKyr_World& w = *c.GetWorld();
        CKyr_DynamicEntity* e = w.GetLevel()->GetDynamicEntityByID(c.GetControlledEntityID());
        if (!e)
        {
            std::printf("no player: the character sheet not measured\n");
            return;
        }
        const double dOurs = Best(2000, [&] { s.Refresh(); });
        const double dBare = Best(2000, [&] {
            // A fresh record on each call, so its construction and destruction count towards the
            // bare time.
            CDataBase_CreatureData m;
            w.GetLevel()->GetModifiedCreatureData(e, m, nullptr, *w.GetPlayerData());
        });
        s.Deactivate(0, nullptr);
        std::printf("character sheet: Refresh %.4f ms, bare GetModifiedCreatureData %.4f ms\n", dOurs * 1000.0,
                    dBare * 1000.0);
        std::printf("character sheet Refresh: bare / Refresh          %8.2f  (target >= 0.75)\n", dBare / dOurs);
    }

    // Builds the passive-skill scene on its own from a test layout, then compares testing the
    // whole grid with testing the few points near the mouse.
    void Passive(CScene_Game& g, CSystemData& d)
    {
        CScene_PassiveSkills kWindow;
        g.InitializeScene(kWindow);
        kWindow.HandleSystemMessage(0, 0, &d);
        CG_Window* lpDesktop = g.GetGuiDesktop();
        g.GetGuiRenderer()->CreateControlTreeFromFile(lpDesktop,
                                                      L"gamedata\\kyr\\guiscripts\\test\\passive_skills.guiscript");
        // The loader's result is not used; finding the root by name is what decides whether the
        // graph can be measured.
        CG_Window* lpRoot = lpDesktop->GetNamedControlInHierarchy(L"passive_skills");
        if (!lpRoot)
        {
            std::printf("no passive-skill test tree: the graph not measured\n");
            return;
        }
        kWindow.InitGui(lpRoot);
        kWindow.bWide = 1;
        kWindow.Activate(0, nullptr);
        GetGui()->MoveTime(1.0f);
        const TRectangle<float> R = kWindow.ViewRect();
        // A fixed mouse position inside the view, 40% across and 60% down, shared by both tests so
        // that their counts can be compared.
        const float mx = R.x + R.width * 0.4f, my = R.y + R.height * 0.6f;
        unsigned long dwUnder = 0;
        const double dOurs = Best(20, [&] { dwUnder = kWindow.CountPointsUnderMouse(mx, my); });
        // The one cell: invert the screen mapping, then test the few grid
        // points around it.
        unsigned long dwOne = 0;
        const double dBare = Best(20000, [&] {
            const float s = kWindow.GraphScreenSize();
            // Screen to graph units: take off the view's corner and the pan, then scale by graph
            // size over screen size.
            const float fx = (mx - R.x - kWindow.kPan.x) / s * static_cast<float>(CScene_PassiveSkills::GraphSize);
            // Graph z grows upwards while screen y grows downwards, so the mouse is measured from
            // the graph's lower edge. At that edge fz is 0, and at the upper edge it is GraphSize.
            const float fz = (R.y + kWindow.kPan.y + s - my) / s * static_cast<float>(CScene_PassiveSkills::GraphSize);
            // Rows lie 120 * sqrt(0.75), about 103.9, apart. For fz = 1000 the quotient is 9.62,
            // so r0 is 9 and rows 8 to 10 are tested.
            const long r0 = static_cast<long>(fz / (120.0f * std::sqrt(0.75f)));
            dwOne = 0;
            // The limits keep indices within the 256 by 256 grid. A mouse far outside gives an
            // empty range, such as 0 to -1 for r0 = -2, and the count stays 0.
            for (long r = std::max(0L, r0 - 1); r <= std::min(255L, r0 + 1); ++r)
            {
                // Odd rows are shifted by half a column, so the column is worked out anew per row.
                // For fx = 1000, row 9 gives 940 / 120, column 7, while row 8 gives 1000 / 120,
                // column 8.
                const long c0 = static_cast<long>((fx - ((r & 1) ? 60.0f : 0.0f)) / 120.0f);
                for (long q = std::max(0L, c0 - 1); q <= std::min(255L, c0 + 1); ++q)
                {
                    const CMath_Vector3 p = CScene_PassiveSkills::GridPoint(q, r);
                    // At most nine points are tested. The count can match the full test only while
                    // no point further off than these neighbours lies under the mouse.
                    dwOne += kWindow.IsUnderMouse(kWindow.ToScreen(p.x, p.z), mx, my);
                }
            }
        });
        // The scene goes first, while the controls it was initialised with still exist; only then
        // is the test tree taken off its parent.
        kWindow.Destroy();
        if (lpRoot->GetParent())
            lpRoot->GetParent()->RemoveControlByAddress(lpRoot);
        std::printf("passive graph: %lu points under the mouse (the one cell finds %lu)\n", dwUnder, dwOne);
        std::printf("passive graph hover, 65,536 points: %.3f ms per frame (under 2 ms), one cell %.5f ms, "
                    "ratio one cell / ours %.4f\n",
                    dOurs * 1000.0, dBare * 1000.0, dBare / dOurs);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchPanels>(L"bench_character_panels", 1280, 720, "the character panels"); }
