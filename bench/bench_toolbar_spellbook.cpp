// The toolbar and the spell book in the in-game scene on the play-size level
// (maps\kyr\level_a) under the game's own system object:
//  - the toolbar's frame (its Refresh, the slots with 10 filled shortcuts
//    and running cooldowns, the masks and the legendary-item distance)
//    beside the same icon and overlay quads and 23 distance tests in a plain
//    loop. Target: bare / toolbar >= 0.6.
//  - the spell book's Refresh and RenderSlots with six runes beside six
//    GetSpellRangesString calls and six bare layouts of the descriptions the
//    book shows (rune text and ranges in the control's width). Target:
//    bare / book >= 0.8.
// Best of five rounds.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_ingame_start.h"
#include "bench_save_entities.h"

#include "game_scene_game.h"
#include "game_scene_spellbook.h"
#include "game_scene_toolbar.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kRounds = 5;

// Seconds per call of f, best of the rounds of n calls.
double Best(int n, const std::function<void()>& f) { return SecondsPerStep(n, f, 0, kRounds); }

class CBenchBar : public CSystem
{
public:
    Result OnCreate() override
    {
        return MeasureInPlay(
            *this, CSystem::OnCreate(), kLevel,
            [](CKyrClient_Client& c) { FillWithMarauders(c, 1); }, // the first is the player
            [this](CScene_Game& g, CKyrClient_Client& c) {
                CKyr_DynamicEntity* e = g.GetPlayerEntity();
                if (e && e->GetCreatureData())
                {
                    Toolbar(g, *e->GetCreatureData());
                    Book(g, c, *e->GetCreatureData());
                }
                else
                    std::printf("no player: the toolbar and spell book not measured\n");
            });
    }

private:
    void Toolbar(CScene_Game& g, CDataBase_CreatureData& d)
    {
        CScene_Toolbar& t = *g.GetToolbar();
        t.Activate(0, nullptr);
        t.SelectSet(0);
        GetGui()->MoveTime(1.0f);
        for (unsigned long p = 0; p < 10; ++p)
        {
            CDataBase_ItemInstance& i = d.kItems[p];
            i.Reset();
            i.wItemTemplate = 22;
            i.wVariation = 0;
            i.wNumItems = static_cast<unsigned short>(p + 1);
            d.kShortcuts[p] = SDataBase_Shortcut(p, 0);
        }
        for (unsigned long c = 0; c < 27; ++c)
            d.fCooldownLengths[c] = 30.0f, d.fCooldowns[c] = 12.0f;
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        const double dOurs = Best(500, [&] {
            lpSR->Clear();
            t.Refresh();
            t.RenderSlots();
            t.RenderCooldowns();
        });
        std::printf("toolbar parts: Refresh %.4f ms, RenderSlots %.4f ms, RenderCooldowns %.4f ms\n",
                    1000.0 * Best(500, [&] { t.Refresh(); }),
                    1000.0 * Best(500, [&] { lpSR->Clear(); t.RenderSlots(); }),
                    1000.0 * Best(500, [&] { lpSR->Clear(); t.RenderCooldowns(); }));
        CGraphics_Texture* lpItems = t.hItems;
        CGraphics_Texture* lpCooldown = t.hCooldown;
        const CMath_Vector3 v = g.GetPlayerEntity()->GetVS()->kPosition;
        volatile float fSink = 0.0f;
        const double dBare = Best(500, [&] {
            lpSR->Clear();
            for (int pass = 0; pass < 2; ++pass)
            {
                CGraphics_Texture* x = pass ? lpCooldown : lpItems;
                if (x && x->GetTexture())
                    lpSR->SetTexture(x->GetTexture(), 0);
                for (unsigned long p = 0; p < 10; ++p)
                    if (CG_Window* w = t.lpSlots[p])
                        lpSR->AddTexturedAlphaQuad(w->GetScreenX() + 2.0f, w->GetScreenY() + 3.0f, 50.0f, 50.0f, 0.0f,
                                                   0.0f, 0.03125f, 0.03125f, 1.0f);
            }
            float d2 = 1000000.0f;
            for (unsigned long i = 1; i <= 23; ++i)
            {
                float x = 0.0f, z = 0.0f;
                CScene_Toolbar::GetHidingPlace(i, x, z);
                d2 = std::min(d2, (x - v.x) * (x - v.x) + (z - v.z) * (z - v.z));
            }
            fSink = fSink + std::sqrt(d2);
        });
        lpSR->Clear();
        for (unsigned long p = 0; p < 10; ++p)
            d.kShortcuts[p] = SDataBase_Shortcut();
        std::printf("toolbar frame: %.4f ms; the same quads and distances %.4f ms\n", dOurs * 1000.0, dBare * 1000.0);
        std::printf("toolbar frame, 10 slots: bare / toolbar            %8.2f  (target >= 0.6)\n", dBare / dOurs);
    }

    void Book(CScene_Game& g, CKyrClient_Client& c, CDataBase_CreatureData& d)
    {
        CScene_Spellbook& b = *g.GetSpellbook();
        b.Activate(0, nullptr);
        GetGui()->MoveTime(1.0f);
        for (unsigned long k = 0; k < 6; ++k)
        {
            CDataBase_ItemInstance& i = d.kItems[20 + k];
            i.Reset();
            i.wItemTemplate = 33;
            i.wVariation = static_cast<unsigned short>(k * 4);
            b.aSlots[k + 2] = SDataBase_Shortcut(20 + k, 0);
        }
        b.MoveTime(1.0f, 0); // the six descriptions faded in, as in play
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        const double dOurs = Best(200, [&] {
            lpSR->Clear();
            b.Refresh();
            b.RenderSlots();
        });
        std::printf("spell book parts: Refresh %.4f ms, RenderSlots %.4f ms\n", 1000.0 * Best(200, [&] { b.Refresh(); }),
                    1000.0 * Best(200, [&] { lpSR->Clear(); b.RenderSlots(); }));
        // The bare side lays out the texts the book shows: each rune's text
        // and its ranges at the book's area and level, in its control's width.
        CDataBase_Rules& kRules = *c.GetWorld()->GetRules();
        const unsigned long A = b.GetArea(), L = b.GetSpellLevel();
        unsigned long t[6] = {};
        float w[6] = {};
        for (unsigned long k = 0; k < 6; ++k)
        {
            CDataBase_ItemCategory::CItem* v = nullptr;
            t[k] = b.GetSlotItem(k + 2, &v) && v ? v->dwRuneType : 0;
            w[k] = b.lpDescriptionControls[k] ? b.lpDescriptionControls[k]->GetWidth() - 20.0f : 176.0f;
        }
        CGraphics_FormattedText kTexts[6];
        SFormattedTextData kData;
        kData.dwFlags = 1;
        kData.fBorderLeft = kData.fBorderRight = kData.fBorderTop = kData.fBorderBottom = 0.0f;
        kData.fLineSpacing = kData.fIndent = 0.0f;
        kData.dwIndentLines = 1;
        wchar_t szRange[2048], sz[4096];
        const double dBare = Best(200, [&] {
            for (unsigned long k = 0; k < 6; ++k)
            {
                kRules.GetSpellRangesString(szRange, 2048, A, L, t[k]);
                const wchar_t* lpRune = b.aRuneTexts[t[k] % CScene_Spellbook::NumRuneTypes][A == 0 ? 0 : 1];
                if (CScene_Spellbook::IsPerSecondFormat(A, t[k]))
                    _snwprintf(sz, 4095, L"%s %s/%s)", lpRune, szRange, b.lpSecondText);
                else
                    _snwprintf(sz, 4095, L"%s %s", lpRune, szRange);
                sz[4095] = 0;
                kTexts[k].Create(b.hFont, TRectangle<float>(0.0f, 0.0f, w[k], 40.0f), &kData, sz);
            }
        });
        lpSR->Clear();
        for (SDataBase_Shortcut& s : b.aSlots)
            s = SDataBase_Shortcut();
        b.Deactivate(0, nullptr);
        std::printf("spell book: Refresh + RenderSlots %.4f ms; six ranges and layouts %.4f ms\n", dOurs * 1000.0,
                    dBare * 1000.0);
        std::printf("spell book, six runes: bare / book                 %8.2f  (target >= 0.8)\n", dBare / dOurs);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchBar>(L"bench_toolbar_spellbook", 1280, 720, "the toolbar and spell book"); }
