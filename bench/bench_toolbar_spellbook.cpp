// The toolbar and the spell book in the in-game scene on the play-size level
// (maps\kyr\level_a) under the game's own system object:
//  - the toolbar's frame (its Refresh, the slots with 10 filled shortcuts
//    and running cooldowns, the masks and the legendary-item distance)
//    beside a plain loop sending the same quads (icons, glow, mask layouts,
//    lens, cooldown frames), the same numbers and stack counts through the
//    same fonts, and 23 distance tests, with nothing looked up; both sides
//    must give the sprite renderer as many vertices, or nothing is measured.
//    Target: bare / toolbar >= 0.6.
//  - the spell book's Refresh and RenderSlots with six runes beside six
//    GetSpellRangesString calls and six bare layouts of the descriptions the
//    book shows (rune text and ranges in the control's width). Target:
//    bare / book >= 0.8.
// Each side and its peer take turns over 15 rounds; the parts are best of
// five rounds.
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
#include "game_kyr_client_render.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_button.h"
#include "core_ggui_renderer.h"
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
// Odd on purpose or not, 15 rounds put our side first in eight of them and the peer first in
// seven, each round running kTurnFrames calls of both.
const int kTurnRounds = 15;
const int kTurnFrames = 200;
// Volatile, so the store at the end of PlainFrame has to happen and the compiler can't drop the
// distance loop that feeds it.
volatile float fSink = 0.0f;

// Seconds per call of f, best of the rounds of n calls.
double Best(int n, const std::function<void()>& f) { return SecondsPerStep(n, f, 0, kRounds); }

// Ours and its peer take turns round by round (the order turned about every
// other round), so that a busy moment of the shared machine falls on both
// alike; the best round of each counts.
void TakeTurns(const std::function<void()>& kOurs, const std::function<void()>& kPeer, double& dOurs, double& dPeer)
{
    // Times a single round of kTurnFrames calls and keeps the smaller of it and dBest. The caller
    // therefore has to start both results at a large value such as 1e9; a start of zero would stay
    // zero.
    const auto kTurn = [](const std::function<void()>& f, double& dBest) {
        dBest = std::min(dBest, SecondsPerStep(kTurnFrames, f, 0, 1));
    };
    // Even rounds run ours first and odd rounds the peer first, so neither side always inherits
    // the state the other leaves behind.
    for (int r = 0; r < kTurnRounds; ++r)
        if (r % 2)
            kTurn(kPeer, dPeer), kTurn(kOurs, dOurs);
        else
            kTurn(kOurs, dOurs), kTurn(kPeer, dPeer);
}

// The system object that the engine start creates; the whole measurement hangs off its OnCreate.
// Toolbar and Book both follow the same plan: write a known state into the player's own data,
// build a closure for each side, hand both to TakeTurns, then take the written shortcuts out
// again.
class CBenchBar : public CSystem
{
public:
    Result OnCreate() override
    {
        // CSystem::OnCreate() is an argument here, so the base class has finished creating before
        // MeasureInPlay starts, and its result is passed in for MeasureInPlay to act on. The two
        // callbacks divide the work: the first fills the world, the second measures once a scene
        // and a client are at hand.
        return MeasureInPlay(
            *this, CSystem::OnCreate(), kLevel,
            [](CKyrClient_Client& c) { FillWithMarauders(c, 1); }, // the first is the player
            [this](CScene_Game& g, CKyrClient_Client& c) {
                // The one check for a missing player. Toolbar and Book take the creature data by
                // reference, and Toolbar calls GetPlayerEntity() again without testing it, so they
                // must not be called outside this branch.
                CKyr_DynamicEntity* e = g.GetPlayerEntity();
                if (e && e->GetCreatureData())
                {
                    // The two share the player's item array but not its entries: Toolbar
                    // overwrites items 0 to 9, Book items 20 to 25.
                    Toolbar(g, c, *e->GetCreatureData());
                    Book(g, c, *e->GetCreatureData());
                }
                else
                    std::printf("no player: the toolbar and spell book not measured\n");
            });
    }

private:
    // What one frame of the toolbar sends for the state measured, worked out
    // once, for the plain loop to send again.
    struct SPlainBar
    {
        // All arrays are indexed by slot position. The initialisers leave a slot without a window
        // or item at zero, which the flags read as nothing to draw; glow and frame need their own
        // marker values, because zero is a real cell there.
        float x[CScene_Toolbar::NumSlots] = {}, y[CScene_Toolbar::NumSlots] = {};
        int bSlot[CScene_Toolbar::NumSlots] = {};
        CScene_GameWindow::SIconCell kIcon[CScene_Toolbar::NumSlots] = {};
        int bIcon[CScene_Toolbar::NumSlots] = {};
        unsigned long dwGlow[CScene_Toolbar::NumSlots] = {}; // the atlas cell, or KyrClient_NoCell
        unsigned long dwStack[CScene_Toolbar::NumSlots] = {};
        unsigned long dwFrame[CScene_Toolbar::NumSlots] = {};
        // Index of the left mask layout in hMasks, 0 or 2; the right one is the next entry.
        unsigned long dwMasks = 0;
        int bLens = 0;
    };

    // Collects the state from the toolbar's last draw, the slot windows and the rules. The toolbar
    // must have drawn at least once before, since the icon bits, cooldown frames, masks and lens
    // are read from GetLastDraw().
    static SPlainBar PlainBar(CScene_Toolbar& t, CKyrClient_Client& c, CDataBase_CreatureData& d)
    {
        SPlainBar k;
        CDataBase_Rules& kRules = *c.GetWorld()->GetRules();
        CGraphics_Texture* lpItems = t.hItems;
        const CScene_Toolbar::SLastDraw& kLast = t.GetLastDraw();
        for (unsigned long p = 0; p < CScene_Toolbar::NumSlots; ++p)
        {
            // Set before the early exits below, so that a slot without a window or an item keeps
            // the no-glow marker instead of cell 0.
            k.dwGlow[p] = KyrClient_NoCell;
            k.dwFrame[p] = kLast.dwFrames[p];
            CG_Window* w = t.lpSlots[p];
            if (!w)
                continue;
            k.bSlot[p] = 1, k.x[p] = w->GetScreenX(), k.y[p] = w->GetScreenY();
            // Each set covers ten shortcuts: slot 3 reads shortcut 3 in set 0 and shortcut 13 in
            // set 1.
            CDataBase_ItemInstance* i = CScene_Toolbar::GetShortcutItem(d, d.kShortcuts[p + t.GetCurrentSet() * 10]);
            if (!i)
                continue;
            k.dwStack[p] = i->wNumItems;
            // Bit p of dwIcons tells whether the toolbar drew an icon in slot p; taking it from
            // there keeps the plain loop to the same quads.
            k.bIcon[p] = (kLast.dwIcons >> p) & 1;
            if (k.bIcon[p])
                CScene_GameWindow::GetIconCell(kRules.GetItemIcon(*i, 1), static_cast<float>(lpItems->GetWidth()),
                                               static_cast<float>(lpItems->GetHeight()), k.kIcon[p]);
            // Only whether these three pointers get set matters for the glow cell. If GetItemData
            // fails, the slot keeps KyrClient_NoCell.
            CDataBase_ItemTemplate_RacialMaterial* r = nullptr;
            CDataBase_ItemTemplate_Special* s = nullptr;
            CDataBase_ItemTemplate_Set* e = nullptr;
            if (kRules.GetItemData(*i, nullptr, nullptr, &r, &s, &e) == Res_Ok)
                k.dwGlow[p] = KyrClient_ItemGlowCell(i->dwFlags, r != nullptr, s != nullptr, e != nullptr,
                                                     i->dwMaxCharge, i->dwRelicIndex);
        }
        k.dwMasks = kLast.bActiveMasks ? 2 : 0;
        k.bLens = kLast.bLens;
        return k;
    }

    // The plain loop: the icon quads, the glow cells, the numbers and stack
    // counts through the toolbar's fonts, the two mask layouts, the lens, the
    // cooldown frames and 23 distance tests, with nothing looked up.
    void PlainFrame(CScene_Toolbar& t, CKyrClient_Client& c, const SPlainBar& k, CG_Button& oMask, float px, float pz)
    {
        typedef CGraphics_SpriteRenderer SR;
        SR* lpSR = GetGraphics()->GetSpriteRenderer();
        CGraphics_Texture* lpItems = t.hItems;
        CGraphics_Texture* lpAtlas = c.hParticleAtlas;
        CGraphics_Texture* lpCooldown = t.hCooldown;
        CGraphics_Texture* lpLens = t.hLens;
        const int n = CScene_Toolbar::NumSlots;
        // Quads are grouped by texture, so the texture is set once for all icons rather than once
        // per slot.
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        lpSR->SetRenderState(SR::RDS_BlendMode, 1);
        for (int p = 0; p < n; ++p)
            if (k.bIcon[p])
                lpSR->AddTexturedAlphaQuad(k.x[p] + 2.0f, k.y[p] + 3.0f, 50.0f, 50.0f, k.kIcon[p].u0, k.kIcon[p].v0,
                                           k.kIcon[p].u1 - k.kIcon[p].u0, k.kIcon[p].v1 - k.kIcon[p].v0, 1.0f);
        // The width and height tests also protect the divisions below. Without a usable atlas the
        // glow is left out, and the vertex comparison in Toolbar shows whether the toolbar did the
        // same.
        if (lpAtlas && lpAtlas->GetTexture() && lpAtlas->GetWidth() && lpAtlas->GetHeight())
        {
            lpSR->SetTexture(lpAtlas->GetTexture(), 0);
            lpSR->SetRenderState(SR::RDS_BlendMode, 2);
            // Size of a 64-pixel cell in texture coordinates. The atlas has 32 cells to a row, so
            // cell 70 lies in column 6 (70 % 32) of row 2 (70 / 32).
            const float tw = 64.0f / lpAtlas->GetWidth(), th = 64.0f / lpAtlas->GetHeight();
            for (int p = 0; p < n; ++p)
                if (k.dwGlow[p] != KyrClient_NoCell)
                {
                    // The quad moves out by s on the left and top and grows by 2s, so it stays
                    // centred on the 50 by 50 icon: s = 3 gives a 56-wide quad starting 3 units
                    // earlier. The fixed second argument makes every frame send the same quads.
                    const float s = KyrClient_GlowPulse(p, 0.5f);
                    lpSR->AddTexturedAlphaQuad(k.x[p] + 2.0f - s, k.y[p] + 3.0f - s, 2.0f * s + 50.0f, 2.0f * s + 50.0f,
                                               (k.dwGlow[p] % 32) * tw, (k.dwGlow[p] / 32) * th, tw, th, 1.0f,
                                               CMath_Color(0.75f, 0.75f, 0.75f, 1.0f));
                }
            // Undoes the blend mode set for the glow, so that the draws that follow use the same
            // mode as the icons.
            lpSR->SetRenderState(SR::RDS_BlendMode, 1);
        }
        SFontData kData;
        kData.bRender = 1;
        kData.dwFlags = 12;
        kData.Color = CMath_Color(1.0f, 0.8706f, 0.4706f, 1.0f);
        wchar_t sz[16];
        CGraphics_Font* lpNumbers = t.hNumberFont;
        lpNumbers->Begin();
        for (int p = 0; p < n; ++p)
            if (k.bSlot[p])
            {
                // Slots 0 to 8 are labelled 1 to 9 and slot 9 is labelled 0. _snwprintf writes no
                // terminator when the text fills the count it is given, hence the explicit one
                // after it.
                _snwprintf(sz, 15, L"%u", static_cast<unsigned>((p + 1) % 10));
                sz[15] = 0;
                lpNumbers->Render(k.x[p] + 47.0f, k.y[p] + 49.0f, &kData, sz);
            }
        lpNumbers->End();
        CGraphics_Font* lpStacks = t.hStackFont;
        lpStacks->Begin();
        // A single item gets no count. With the stacks that Toolbar fills in, slot 0 holds one
        // item and stays bare, while slots 1 to 9 show 2 to 10.
        for (int p = 0; p < n; ++p)
            if (k.dwStack[p] >= 2)
            {
                _snwprintf(sz, 15, L"%u", static_cast<unsigned>(k.dwStack[p]));
                sz[15] = 0;
                lpStacks->RenderAligned(k.x[p] - 3.0f, k.y[p] + 3.0f, 50.0f, 20.0f, &kData, sz);
            }
        lpStacks->End();
        CG_Window* w = t.GetWindow();
        const float x = w->GetScreenX(), y = w->GetScreenY(), ww = w->GetWidth();
        // The masks mirror each other about the bar: the left one runs from x - 76 to x + 88, the
        // right one from 88 before the right edge to 76 past it.
        TRectangle<float> kLeft(x - 76.0f, y - 21.0f, 164.0f, 97.0f), kRight(x + ww - 88.0f, y - 21.0f, 164.0f, 97.0f);
        GetGuiRenderer()->RenderLayout(t.hMasks[k.dwMasks], kLeft, 1.0f, 0, L"", &oMask);
        GetGuiRenderer()->RenderLayout(t.hMasks[k.dwMasks + 1], kRight, 1.0f, 0, L"", &oMask);
        if (k.bLens)
        {
            lpSR->SetTexture(lpLens->GetTexture(), 0);
            lpSR->SetRenderState(SR::RDS_BlendMode, 2);
            // Two lenses at each end of the bar, 32 units apart, so the 80-wide quads of a pair
            // overlap by 48.
            for (float lx : {x - 91.0f, x - 59.0f, x + ww - 20.0f, x + ww + 12.0f})
                lpSR->AddTexturedAlphaQuad(lx, y - 20.0f, 80.0f, 80.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
            lpSR->SetRenderState(SR::RDS_BlendMode, 1);
        }
        lpSR->SetTexture(lpCooldown->GetTexture(), 0);
        // The cooldown texture holds eight 64-pixel frames to a row: frame 19 is column 3 of row
        // 2.
        const float cw = 64.0f / lpCooldown->GetWidth(), ch = 64.0f / lpCooldown->GetHeight();
        for (int p = 0; p < n; ++p)
            if (k.dwFrame[p] != CScene_GameWindow::NoCooldownFrame)
                lpSR->AddTexturedAlphaQuad(k.x[p] + 2.0f, k.y[p] + 3.0f, 52.0f, 50.0f, (k.dwFrame[p] % 8) * cw,
                                           (k.dwFrame[p] / 8) * ch, cw, ch, 0.75f);
        // A squared distance, which caps the final result at 1000 when no place is nearer. Squares
        // are compared in the loop, and the root is taken once at the end.
        float d2 = 1000000.0f;
        // Hiding places are numbered from 1, so the upper bound is included.
        for (unsigned long i = 1; i <= CScene_Toolbar::NumHidingPlaces; ++i)
        {
            float hx = 0.0f, hz = 0.0f;
            CScene_Toolbar::GetHidingPlace(i, hx, hz);
            d2 = std::min(d2, (hx - px) * (hx - px) + (hz - pz) * (hz - pz));
        }
        fSink = fSink + std::sqrt(d2);
    }

    // Sets up ten filled slots, runs each side once to compare what they send, and times them only
    // if the vertex counts agree. The player's items, cooldowns and shortcuts are overwritten in
    // place.
    void Toolbar(CScene_Game& g, CKyrClient_Client& c, CDataBase_CreatureData& d)
    {
        CScene_Toolbar& t = *g.GetToolbar();
        t.Activate(0, nullptr);
        // The shortcuts written below are numbers 0 to 9, which are the ones set 0 shows.
        t.SelectSet(0);
        GetGui()->MoveTime(1.0f);
        for (unsigned long p = 0; p < 10; ++p)
        {
            CDataBase_ItemInstance& i = d.kItems[p];
            // Reset first, so that nothing of the item that was there before, such as flags or
            // charges, affects the icon or glow.
            i.Reset();
            i.wItemTemplate = 22;
            i.wVariation = 0;
            i.wNumItems = static_cast<unsigned short>(p + 1);
            d.kShortcuts[p] = SDataBase_Shortcut(p, 0);
        }
        // Every cooldown gets the same values, 12 against a length of 30, so it does not matter
        // which one the items belong to.
        for (unsigned long k = 0; k < 27; ++k)
            d.fCooldownLengths[k] = 30.0f, d.fCooldowns[k] = 12.0f;
        // The fonts, textures and layouts stream in over the first frames.
        for (int i = 0; i < 300 && !(t.hNumberFont.IsValid() && t.hStackFont.IsValid() && t.hItems.IsValid() &&
                                     t.hCooldown.IsValid() && t.hLens.IsValid() && c.hParticleAtlas.IsValid());
             ++i)
            MoveTime();
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        // Clear comes first in each frame; otherwise the batch would grow from call to call, and
        // both the vertex count and the time would include earlier frames.
        const std::function<void()> kOurs = [&] {
            lpSR->Clear();
            t.Refresh();
            t.RenderSlots();
            t.RenderCooldowns();
        };
        // This untimed run fills the batch for the counts below and the last-draw record that
        // PlainBar reads.
        kOurs();
        const unsigned long dwOurs = lpSR->GetVertices().GetNumItems();
        const unsigned long dwOurCommands = lpSR->GetCommands().GetNumItems();
        // Worked out before the timing starts, so the cost of the lookups falls on the toolbar's
        // side only.
        const SPlainBar k = PlainBar(t, c, d);
        CG_Button oMask;
        const CMath_Vector3 v = g.GetPlayerEntity()->GetVS()->kPosition;
        const std::function<void()> kPlain = [&] {
            lpSR->Clear();
            PlainFrame(t, c, k, oMask, v.x, v.z);
        };
        kPlain();
        const unsigned long dwPlain = lpSR->GetVertices().GetNumItems();
        std::printf("toolbar vertices a frame (quads and glyphs): toolbar %lu, plain loop %lu; commands %lu, %lu\n",
                    dwOurs, dwPlain, dwOurCommands, static_cast<unsigned long>(lpSR->GetCommands().GetNumItems()));
        // The zero test is needed because two empty batches would agree as well, and the ratio
        // would then compare nothing with nothing.
        if (dwOurs != dwPlain || dwOurs == 0)
        {
            std::printf("toolbar: the plain loop does not send what the toolbar sends: not measured\n");
            return;
        }
        // The two render parts clear the batch on each call, so their figures include that small
        // cost; Refresh is timed without it.
        std::printf("toolbar parts: Refresh %.4f ms, RenderSlots %.4f ms, RenderCooldowns %.4f ms\n",
                    1000.0 * Best(500, [&] { t.Refresh(); }),
                    1000.0 * Best(500, [&] { lpSR->Clear(); t.RenderSlots(); }),
                    1000.0 * Best(500, [&] { lpSR->Clear(); t.RenderCooldowns(); }));
        double dOurs = 1e9, dBare = 1e9;
        TakeTurns(kOurs, kPlain, dOurs, dBare);
        // Leaves the batch empty and the ten shortcuts at their defaults, so that the spell book
        // is measured without them.
        lpSR->Clear();
        for (unsigned long p = 0; p < 10; ++p)
            d.kShortcuts[p] = SDataBase_Shortcut();
        std::printf("toolbar frame: %.4f ms; the same quads, texts and distances %.4f ms\n", dOurs * 1000.0,
                    dBare * 1000.0);
        // Above 1 means the toolbar is faster than the plain loop: 0.03 ms bare against 0.04 ms
        // for the toolbar gives 0.75, which meets the target.
        std::printf("toolbar frame, 10 slots: bare / toolbar            %8.2f  (target >= 0.6)\n", dBare / dOurs);
    }

    void Book(CScene_Game& g, CKyrClient_Client& c, CDataBase_CreatureData& d)
    {
        CScene_Spellbook& b = *g.GetSpellbook();
        b.Activate(0, nullptr);
        GetGui()->MoveTime(1.0f);
        for (unsigned long k = 0; k < 6; ++k)
        {
            // Rune k goes into item 20 + k with variation 4k, that is 0, 4 and so on up to 20, and
            // into book slot k + 2. The same offset of 2 is used below when the runes are read
            // back.
            CDataBase_ItemInstance& i = d.kItems[20 + k];
            i.Reset();
            i.wItemTemplate = 33;
            i.wVariation = static_cast<unsigned short>(k * 4);
            b.aSlots[k + 2] = SDataBase_Shortcut(20 + k, 0);
        }
        b.MoveTime(1.0f, 0); // the six descriptions faded in, as in play
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        const std::function<void()> kBook = [&] {
            lpSR->Clear();
            b.Refresh();
            b.RenderSlots();
        };
        std::printf("spell book parts: Refresh %.4f ms, RenderSlots %.4f ms\n", 1000.0 * Best(200, [&] { b.Refresh(); }),
                    1000.0 * Best(200, [&] { lpSR->Clear(); b.RenderSlots(); }));
        // The bare side lays out the texts the book shows: each rune's text
        // and its ranges at the book's area and level, in its control's width.
        CDataBase_Rules& kRules = *c.GetWorld()->GetRules();
        // Area, level, rune types and widths are read once, outside the timed closure, so the bare
        // side pays only for the range strings, the formatting and the layouts.
        const unsigned long A = b.GetArea(), L = b.GetSpellLevel();
        unsigned long t[6] = {};
        float w[6] = {};
        for (unsigned long k = 0; k < 6; ++k)
        {
            CDataBase_ItemCategory::CItem* v = nullptr;
            // Falls back to rune type 0 when the slot gives no item, so the bare side still lays
            // out six texts.
            t[k] = b.GetSlotItem(k + 2, &v) && v ? v->dwRuneType : 0;
            // The text is 20 units narrower than its control; 176 stands in when there is no
            // control, the same as for one 196 wide.
            w[k] = b.lpDescriptionControls[k] ? b.lpDescriptionControls[k]->GetWidth() - 20.0f : 176.0f;
        }
        // Declared outside the closure, so the six objects are reused from frame to frame and
        // Create is called on them again each time.
        CGraphics_FormattedText kTexts[6];
        SFormattedTextData kData;
        kData.dwFlags = 1;
        kData.fBorderLeft = kData.fBorderRight = kData.fBorderTop = kData.fBorderBottom = 0.0f;
        kData.fLineSpacing = kData.fIndent = 0.0f;
        kData.dwIndentLines = 1;
        wchar_t szRange[2048], sz[4096];
        const std::function<void()> kBare = [&] {
            for (unsigned long k = 0; k < 6; ++k)
            {
                kRules.GetSpellRangesString(szRange, 2048, A, L, t[k]);
                // The remainder keeps the rune type inside the text table. Area 0 takes the first
                // text of a type, and every other area the second.
                const wchar_t* lpRune = b.aRuneTexts[t[k] % CScene_Spellbook::NumRuneTypes][A == 0 ? 0 : 1];
                if (CScene_Spellbook::IsPerSecondFormat(A, t[k]))
                    _snwprintf(sz, 4095, L"%s %s/%s)", lpRune, szRange, b.lpSecondText);
                else
                    _snwprintf(sz, 4095, L"%s %s", lpRune, szRange);
                // Needed when the text reaches the 4095 characters allowed, where _snwprintf
                // leaves the buffer without a terminator.
                sz[4095] = 0;
                kTexts[k].Create(b.hFont, TRectangle<float>(0.0f, 0.0f, w[k], 40.0f), &kData, sz);
            }
        };
        double dOurs = 1e9, dBare = 1e9;
        TakeTurns(kBook, kBare, dOurs, dBare);
        lpSR->Clear();
        // Empties every slot of the book, not just the six filled above, before the book is
        // closed.
        for (SDataBase_Shortcut& s : b.aSlots)
            s = SDataBase_Shortcut();
        b.Deactivate(0, nullptr);
        std::printf("spell book: Refresh + RenderSlots %.4f ms; six ranges and layouts %.4f ms\n", dOurs * 1000.0,
                    dBare * 1000.0);
        std::printf("spell book, six runes: bare / book                 %8.2f  (target >= 0.8)\n", dBare / dOurs);
    }
};
} // namespace

// The template argument names the system class to run; its OnCreate does the measuring, so nothing
// is left to do here but return the result.
int main() { return BenchRunEngine<CBenchBar>(L"bench_toolbar_spellbook", 1280, 720, "the toolbar and spell book"); }
