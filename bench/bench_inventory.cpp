// The inventory in the in-game scene on the play-size level (maps\kyr\level_a)
// under the game's own system object:
//  - RenderContents of a full bag (70 stacks, every slot cooling down, all
//    equipment worn, 15 bag buttons) per frame, batch filled, beside the
//    same quads and texts sent in a plain loop (target: plain / ours >= 0.5);
//  - Refresh per tick beside GetModifiedCreatureData alone (target >= 0.8);
//  - a reversed 70-slot SortBag through the in-game scene's exchanges:
//    printed, with the number of reports.
// Best of five rounds.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_save_entities.h"

#include "bench_ingame_start.h"
#include "game_scene_game.h"
#include "game_scene_inventory.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{
typedef CScene_Inventory I;
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kRounds = 5;
// Calls per timed round; PerCall divides the round's time by this, so each figure rests on 5 x 200
// = 1,000 calls.
const int kFrames = 200;

// The result is in seconds: the printing code multiplies it by 1000 to show milliseconds.
double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

// Averages each round over kFrames calls, then keeps the smallest average, so a round slowed by
// other work on the machine does not count. The 1e9 start value just has to exceed any real time.
// The call through std::function is part of the figure on both sides of a ratio.
double PerCall(const std::function<void()>& f)
{
    double d = 1e9;
    for (int r = 0; r < kRounds; ++r)
        d = std::min(d, Timed([&] {
                            for (int i = 0; i < kFrames; ++i)
                                f();
                        }) / kFrames);
    return d;
}

class CBenchInventory : public CSystem
{
public:
    Result OnCreate() override
    {
        // CSystem::OnCreate runs while the arguments are evaluated, so the engine's creation is
        // done before MeasureInPlay asks for scenes, and its result decides whether play starts.
        // The marauder fill runs before the scene is activated, Measure after it.
        return MeasureInPlay(
            *this, CSystem::OnCreate(), kLevel, [](CKyrClient_Client& c) { FillWithMarauders(c, 1); },
            [this](CScene_Game& g, CKyrClient_Client& c) { Measure(g, c); });
    }

private:
    static void Fill(CDataBase_CreatureData& d)
    {
        for (int& n : d.iActiveItemSlots)
            n = 70;
        // Fills the first 70 places, the same range that the sort loop in Measure rewrites before
        // SortBag(0).
        for (unsigned long s = 0; s < 70; ++s)
        {
            CDataBase_ItemInstance& i = d.kItems[s];
            i.Reset();
            i.wItemTemplate = 22; // potions: stacks with a cooldown group
            // Variations cycle 0 to 3, so slot 5 gets 1 and neighbouring slots differ; Plain
            // cycles four icons in the same way.
            i.wVariation = static_cast<unsigned short>(s % 4);
            i.wNumItems = 5;
        }
        // Pairs of template and variation, one for each of the 20 equipment places. Indices 12 to
        // 15 hold 0xFFFF, which leaves 16 places with other templates, as many as Plain draws.
        const unsigned short kWorn[20][2] = {
            {14, 0}, {0, 0}, {6, 0},      {5, 0},      {5, 1},      {3, 0},      {2, 0},  {7, 0},  {18, 0}, {1, 0},
            {2, 1},  {4, 0}, {0xFFFF, 0}, {0xFFFF, 0}, {0xFFFF, 0}, {0xFFFF, 0}, {36, 0}, {36, 1}, {36, 2}, {36, 3}};
        for (unsigned long e = 0; e < 20; ++e)
        {
            d.kActiveItems[e].Reset();
            d.kActiveItems[e].wItemTemplate = kWorn[e][0];
            d.kActiveItems[e].wVariation = kWorn[e][1];
        }
        // Sets each cooldown group to 20 of 30. Measure makes no MoveTime call after Fill, so the
        // scene's tick does not run these down between the timed calls.
        for (int g = 0; g < Kyr_NumCooldowns; ++g)
        {
            d.fCooldownLengths[g] = 30.0f;
            d.fCooldowns[g] = 20.0f;
        }
    }
    // The same quads and texts in a plain loop: background, 70 cells, 70
    // icons, 70 overlays, 70 counts, 16 equipment backs and icons, 15 bag
    // buttons with two quads and a text each.
    void Plain(I& inv)
    {
        // One call sends 273 quads (1 + 70 + 70 + 70 + 32 + 30) and 85 texts. A change to what a
        // full bag shows has to be mirrored here, or the ratio compares unequal work.
        CGraphics_SpriteRenderer* sr = GetGraphics()->GetSpriteRenderer();
        CGraphics_Texture* t = inv.hItemsTexture;
        CGraphics_Texture* o = inv.hTimeoutTexture;
        CGraphics_Texture* b = inv.hBackgroundTexture;
        CGraphics_Texture* s = inv.hSlotTexture;
        CGraphics_Font* f = inv.hCountFont;
        CG_Window* g = inv.GetControl(I::Ctl_ItemsBackground);
        const float x0 = g->GetScreenX() + 2.0f, y0 = g->GetScreenY() + 1.0f;
        // Texture size as float, so that the 64-pixel icon cells below divide into texture
        // coordinates without integer truncation.
        const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
        sr->SetTexture(b->GetTexture(), 0);
        // 350 by 500 is the area of the grid: 7 columns and 10 rows of 50.
        sr->AddTexturedAlphaQuad(x0, y0, 350, 500, 0, 0, 1, 1, 1.0f);
        for (int i = 0; i < 70; ++i)
        {
            sr->SetTexture(s->GetTexture(), 0);
            // Column is i % 7 and row is i / 7 in integer division: slot 69 lands in column 6, row
            // 9, at offset 300, 450.
            sr->AddTexturedAlphaQuad(x0 + 50 * (i % 7), y0 + 50 * (i / 7), 50, 50, 0, 0, 1, 1, 1.0f);
        }
        for (int i = 0; i < 70; ++i)
        {
            // The icon sheet is addressed as 32 cells of 64 pixels per row. Icon 700 is column 28,
            // row 21, so its corner is at pixel 1792, 1344; 703 is column 31, still in that row.
            const int n = 700 + i % 4;
            sr->SetTexture(t->GetTexture(), 0);
            sr->AddTexturedAlphaQuad(x0 + 50 * (i % 7), y0 + 50 * (i / 7), 50, 50, (n % 32) * 64 / tw,
                                     (n / 32) * 64 / th, 64 / tw, 64 / th, 1.0f);
        }
        for (int i = 0; i < 70; ++i)
        {
            sr->SetTexture(o->GetTexture(), 0);
            // A fixed piece of the overlay texture serves all 70 cells; nothing is worked out from
            // the cooldown values here.
            sr->AddTexturedAlphaQuad(x0 + 50 * (i % 7), y0 + 50 * (i / 7), 50, 50, 0.25f, 0.5f, 0.125f, 0.125f, 0.75f);
        }
        SFontData kData;
        kData.dwFlags = FDF_Right | FDF_Bottom;
        // The 70 counts share one Begin and End, while the bag buttons below open a pair for each
        // text because quads come between them.
        f->Begin();
        for (int i = 0; i < 70; ++i)
            f->Render(x0 + 50 * (i % 7) + 46, y0 + 50 * (i / 7) + 49, &kData, L"5");
        f->End();
        for (int e = 0; e < 16; ++e)
        {
            sr->SetTexture(t->GetTexture(), 0);
            sr->AddTexturedAlphaQuad(20, 40 + 55 * e, 52, 53, 0.5f, 0.4f, 0.025f, 0.025f, 1.0f);
            sr->AddTexturedAlphaQuad(20, 40 + 55 * e, 50, 50, 0.2f, 0.2f, 64 / tw, 64 / th, 1.0f);
        }
        for (int k = 0; k < 15; ++k)
        {
            sr->SetTexture(t->GetTexture(), 0);
            // The black quad is 50 wide and the one over it 48, moved in by 1, which leaves a dark
            // rim one unit wide.
            sr->AddTexturedAlphaQuad(600, 40 + 50 * k, 50, 50, 0.3f, 0.3f, 64 / tw, 64 / th, 1.0f,
                                     CMath_Color(0, 0, 0, 1));
            sr->AddTexturedAlphaQuad(601, 41 + 50 * k, 48, 48, 0.3f, 0.3f, 64 / tw, 64 / th, 1.0f);
            f->Begin();
            f->Render(652, 90 + 50 * k, &kData, L"70/70");
            f->End();
        }
    }
    void Measure(CScene_Game& g, CKyrClient_Client& c)
    {
        I& inv = *g.GetInventory();
        CKyr_World& w = *c.GetWorld();
        CKyr_DynamicEntity* p = w.GetLevel()->GetDynamicEntityByID(c.GetControlledEntityID());
        // Runs frames until the textures report a width and the font handle is valid, since Plain
        // divides by the texture size. The limit of 600 ticks, 9.6 seconds of game time, keeps a
        // missing resource from hanging the benchmark.
        for (int i = 0;
             i < 600 && !(inv.hItemsTexture.IsValid() && inv.hItemsTexture->GetWidth() &&
                          inv.hTimeoutTexture.IsValid() && inv.hTimeoutTexture->GetWidth() &&
                          inv.hBackgroundTexture.IsValid() && inv.hBackgroundTexture->GetWidth() &&
                          inv.hSlotTexture.IsValid() && inv.hSlotTexture->GetWidth() && inv.hCountFont.IsValid());
             ++i)
        {
            g.MoveTime(0.016f, 0);
            CGraphics_System* s = GetGraphics();
            // EndScene is paired with a successful BeginScene, while Present is called either way.
            if (s->BeginScene() == Res_Ok)
                s->EndScene();
            s->Present();
        }
        // Returning here comes before Activate, so there is nothing to deactivate; MeasureInPlay
        // still deletes the client and quits.
        if (!p || !p->GetCreatureData() || !inv.GetControl(I::Ctl_ItemsBackground) || !inv.hItemsTexture.IsValid() ||
            !inv.hTimeoutTexture.IsValid() || !inv.hCountFont.IsValid())
        {
            std::printf("no player (%d), tree (%d) or textures: nothing measured\n", p ? 1 : 0,
                        inv.GetControl(I::Ctl_ItemsBackground) ? 1 : 0);
            return;
        }
        // A reference to the player's own record, not a copy: Fill and the sort loop below change
        // the entity itself.
        CDataBase_CreatureData& d = *p->GetCreatureData();
        Fill(d);
        inv.Activate(0, nullptr);
        CGraphics_SpriteRenderer* sr = GetGraphics()->GetSpriteRenderer();
        // Clear comes first in each call, or the batch would grow over the 200 calls of a round.
        // Both sides pay for it, and nothing is drawn to the screen, so the figure is the cost of
        // filling the batch.
        const double dOurs = PerCall([&] {
            sr->Clear();
            inv.RenderContents();
        });
        const double dPlain = PerCall([&] {
            sr->Clear();
            Plain(inv);
        });
        sr->Clear();
        inv.RenderContents();
        // Must be read before the next Clear. The two counts show whether both sides send a
        // comparable amount.
        const unsigned long dwV = sr->GetVertices().GetNumItems();
        sr->Clear();
        Plain(inv);
        std::printf("batch: ours %lu vertices, plain %lu vertices\n", dwV, sr->GetVertices().GetNumItems());
        sr->Clear();
        std::printf("RenderContents, full bag: ours %.4f ms, plain %.4f ms\n", dOurs * 1000.0, dPlain * 1000.0);
        // The reference is on top in this ratio and those below, so higher is better for the
        // inventory: 0.5 lets RenderContents take twice as long as Plain.
        std::printf("RenderContents: plain / ours                 %8.2f  (target >= 0.5)\n", dPlain / dOurs);
        CDataBase_CreatureData kModified;
        const double dRefresh = PerCall([&] { inv.Refresh(); });
        const double dModified =
            PerCall([&] { w.GetLevel()->GetModifiedCreatureData(p, kModified, nullptr, *w.GetPlayerData()); });
        std::printf("Refresh %.4f ms, GetModifiedCreatureData %.4f ms\n", dRefresh * 1000.0, dModified * 1000.0);
        std::printf("Refresh: modified copy / Refresh              %8.2f  (target >= 0.8)\n", dModified / dRefresh);
        // The same copy with the weight sum over the 1,050 bag places that
        // Refresh needs as well.
        const double dWithWeight = PerCall([&] {
            w.GetLevel()->GetModifiedCreatureData(p, kModified, nullptr, *w.GetPlayerData());
            // The volatile target keeps the optimiser from dropping a sum whose result is not
            // used.
            volatile float f = CDataBase_Rules::GetItemsWeight(d);
            (void)f;
        });
        std::printf("Refresh: modified copy + items weight / Refresh %6.2f\n", dWithWeight / dRefresh);
        // The copy the inventory's design makes: the whole record (its 1,070
        // item places) copied with the modified values, where the level's
        // modified copy here takes the working values only.
        std::unique_ptr<CDataBase_CreatureData> lpWhole(new CDataBase_CreatureData);
        const double dWhole = PerCall([&] {
            *lpWhole = d;
            // Has to follow the assignment, which would otherwise overwrite the modified values
            // with the plain ones.
            w.GetLevel()->GetModifiedCreatureData(p, *lpWhole, nullptr, *w.GetPlayerData());
        });
        std::printf("Refresh: whole record copy + modified copy / Refresh %6.2f\n", dWhole / dRefresh);
        // A reversed bag: templates 69 ... 0 spread over the known ones.
        double dSort = 1e9;
        unsigned long dwReports = 0;
        for (int r = 0; r < kRounds; ++r)
        {
            // Refilled for each round and outside the timing, because SortBag leaves the bag in
            // order and a second run would have little to move. That is also why PerCall is not
            // used here.
            for (unsigned long s = 0; s < 70; ++s)
            {
                CDataBase_ItemInstance& i = d.kItems[s];
                i.Reset();
                // Falls from 36 at slot 0 to 0 at slot 69 (69 * 37 / 70 = 36), with most templates
                // in two neighbouring slots. The arithmetic is unsigned, so slot 70 would wrap
                // below zero.
                i.wItemTemplate = static_cast<unsigned short>(36 - (s * 37) / 70);
                i.wVariation = static_cast<unsigned short>((69 - s) % 2);
            }
            dSort = std::min(dSort, Timed([&] { dwReports = inv.SortBag(0); }));
        }
        std::printf("SortBag of a reversed 70-slot bag through the scene: %.3f ms, %lu reports\n", dSort * 1000.0,
                    dwReports);
        // Closes the window while the client still exists; MeasureInPlay deletes it after this
        // returns.
        inv.Deactivate(0, nullptr);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchInventory>(L"bench_inventory", 800, 600, "the inventory"); }
