// The store in the in-game scene on the play-size level (maps\kyr\level_a)
// under the game's own system object:
//  - RenderList of both lists (25 stock lines, 200 inventory lines, six
//    visible each) per frame, batch filled, beside the same quads and texts
//    sent in a plain loop (target: plain / ours >= 0.5);
//  - Refresh (1) with 1,050 known bag items beside filling the two lists
//    with the same lines directly (target: plain / ours >= 0.7).
// Best of five rounds.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_save_entities.h"

#include "bench_ingame_start.h"
#include "game_money_drawing.h"
#include "game_scene_game.h"
#include "game_scene_store.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
typedef CScene_Store S;
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
// The fastest round is kept, since other load on the machine can only make a round slower.
const int kRounds = 5;
const int kFrames = 200;

double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

// Returns the lowest mean time of one call in seconds. With the default n, f runs 5 x 200 = 1,000
// times, so f must leave things ready for its own next call.
double PerCall(const std::function<void()>& f, int n = kFrames)
{
    double d = 1e9;
    for (int r = 0; r < kRounds; ++r)
        d = std::min(d, Timed([&] {
                            for (int i = 0; i < n; ++i)
                                f();
                        }) / n);
    return d;
}

// One visible line as the plain loop sends it: positions and texts made
// beforehand.
struct SLine
{
    // Left edge, top edge and width of the line on the screen.
    float x0, t, lw;
    float fCoins[3]; // copper, silver, gold x (below 0: not drawn)
    // Left edge of the 100 wide box in which the amount is right-aligned, with the same mark below
    // 0 as the coins.
    float fPrices[3];
    // kCount stays empty for a single item, and Plain then draws no count.
    std::wstring kName, kCount, kAmounts[3];
    float u0, v0, du, dv; // the icon's cell
};

class CBenchStore : public CSystem
{
public:
    Result OnCreate() override
    {
        return MeasureInPlay(
            *this, CSystem::OnCreate(), kLevel, [](CKyrClient_Client& c) { FillWithMarauders(c, 1); },
            [this](CScene_Game& g, CKyrClient_Client& c) { Measure(g, c); });
    }

private:
    // The world is given a pointer to this member during Measure, so it has to outlive that use;
    // Measure takes the pointer back at its end.
    CDataBase_StoreData kStore;

    // Writes the stock and the player's bag with fixed values, so each run sees the same lines and
    // prices. Every slot is reset first, so a second call leaves nothing of the first.
    void Fill(CDataBase_CreatureData& d, unsigned long dwBagItems)
    {
        kStore.Reset();
        for (unsigned long i = 0; i < S::NumStockSlots; ++i)
        {
            CDataBase_ItemInstance& e = kStore.kItems[i];
            e.Reset();
            // Templates repeat after 20 slots: slot 20 has template 0 again.
            e.wItemTemplate = static_cast<unsigned short>(i % 20);
            e.wVariation = 0;
            // Cubic growth spreads the prices over several magnitudes: 37, 296, 999 for the first
            // three slots and 37,000 for the tenth. Short and long amounts are thus both measured.
            e.dwGold = 37 * (i + 1) * (i + 1) * (i + 1);
        }
        for (unsigned long s = 0; s < S::NumBagSlots; ++s)
        {
            CDataBase_ItemInstance& e = d.kItems[s];
            e.Reset();
            // Slots from dwBagItems on stay in their reset state.
            if (s >= dwBagItems)
                continue;
            e.wItemTemplate = 22;
            e.wVariation = static_cast<unsigned short>(s % 4);
            // Stacks run from 1 to 7 and start over, so some lines carry a count text and some do
            // not.
            e.wNumItems = static_cast<unsigned short>(1 + s % 7);
            e.dwGold = 100 + 91 * s;
        }
        d.iGold = 123456;
        d.iCharisma = 12;
    }

    // The visible lines of a list laid out as RenderList lays them out.
    std::vector<SLine> Lines(S& s, CG_List* l, CDataBase_Rules& r, CDataBase_CreatureData& d, CKyr_World& w)
    {
        std::vector<SLine> k;
        CGraphics_Texture* lpItems = s.hItemsTexture;
        for (unsigned long i = 0; i < 6 && i < l->GetNumLines(); ++i)
        {
            SLine n{};
            n.x0 = l->GetScreenX() + 6.0f;
            n.lw = l->GetWidth() - 6.0f;
            n.t = l->GetScreenY() + 7.0f + 54.0f * i;
            // A merchant line's number is its stock slot. An inventory line instead keeps its bag
            // slot in its dword data, as empty slots may lie between the shown ones.
            const CDataBase_ItemInstance& e =
                l == s.lpMerchant ? kStore.kItems[i] : d.kItems[l->GetLineDwordData(i)];
            const unsigned long P =
                l == s.lpMerchant ? S::GetBuyPrice(r, kStore, *w.GetPlayerData(), e) : S::GetSellPrice(e, d);
            const CScene_GameWindow::SMoney m = CScene_GameWindow::SplitMoney(P);
            const unsigned long v[3] = {m.dwCopper, m.dwSilver, m.dwGold};
            // Coins and amounts are placed from the right edge leftwards, copper first. The
            // amount's box starts 103 left of its coin and is 100 wide, so the text ends 3 before
            // the coin.
            float x = n.x0 + n.lw - 47.0f, xp = n.x0 + n.lw - 150.0f;
            for (int j = 0; j < 3; ++j)
            {
                // Copper is always shown, even at 0, and silver also when only gold is above it: 2
                // gold, 0 silver, 5 copper shows all three.
                const bool bShown = j == 0 || (j == 1 && (m.dwSilver || m.dwGold)) || (j == 2 && m.dwGold);
                wchar_t sz[16];
                MoneyDrawing::FormatAmount(sz, v[j]);
                n.kAmounts[j] = sz;
                n.fCoins[j] = bShown ? x : -1.0f;
                n.fPrices[j] = bShown ? xp : -1.0f;
                // The next coin moves left by this amount's text plus 17, so a text 20 wide shifts
                // it by 37. A hidden coin shifts too, without effect, since every coin after a
                // hidden one is hidden as well.
                const float fWidth = MoneyDrawing::MeasureTextWidth(s.hPriceFont, sz) + 17.0f;
                x -= fWidth;
                xp -= fWidth;
            }
            n.kName = l->GetLine(i);
            if (l == s.lpInventory && e.wNumItems > 1)
                n.kCount = std::to_wstring(e.wNumItems);
            CScene_GameWindow::SIconCell q{};
            CScene_GameWindow::GetIconCell(r.GetItemIcon(e, 1), static_cast<float>(lpItems->GetWidth()),
                                           static_cast<float>(lpItems->GetHeight()), q);
            // The cell comes as two corners, but AddTexturedAlphaQuad is passed an origin and an
            // extent.
            n.u0 = q.u0, n.v0 = q.v0, n.du = q.u1 - q.u0, n.dv = q.v1 - q.v0;
            k.push_back(n);
        }
        return k;
    }

    // The same quads and texts in a plain loop.
    void Plain(S& s, CKyrClient_Client& c, const std::vector<SLine>& kLines, CGraphics_FormattedText& kText)
    {
        // Draws in layers: backgrounds and coins, icons, glow, names with counts, then prices.
        // Each layer has its own loop, so all lines share a texture or font before the next one is
        // needed.
        CGraphics_SpriteRenderer* sr = GetGraphics()->GetSpriteRenderer();
        CGraphics_Texture* lpGui = s.hGuiTexture;
        CGraphics_Texture* lpItems = s.hItemsTexture;
        CGraphics_Font* fn = s.hNameFont;
        CGraphics_Font* fp = s.hPriceFont;
        // Texel positions are divided by these to get texture coordinates, which needs a loaded
        // texture with a size above 0.
        const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
        const CMath_Color kWhite(1, 1, 1, 1), kCopper(1.0f, 0.5f, 0.0f, 1.0f);
        for (const SLine& n : kLines)
        {
            sr->RenderBitmap2x2(lpGui, n.x0, n.t, n.lw - 25.0f, 54.0f, 516.0f, 549.0f, 1.0f, 26.0f, 26.0f, 11.0f,
                                11.0f, CMath_Color(0.25f, 0.25f, 0.25f, 1.0f));
            sr->SetTexture(lpGui->GetTexture(), 0);
            sr->AddTexturedAlphaQuad(n.x0 + 200.0f, n.t + 5.0f, 36, 31, 1004.0f / tw, 576.0f / th, 36.0f / tw,
                                     31.0f / th, 1.0f, kWhite, 1, 0);
            // Silver has its own cell in row 723. Copper and gold share the one in row 693, and
            // copper differs only by its orange tint.
            for (int j = 0; j < 3; ++j)
                if (n.fCoins[j] >= 0.0f)
                    sr->AddTexturedAlphaQuad(n.fCoins[j], n.t + 38.0f, 12, 12, 97.0f / tw,
                                             (j == 1 ? 723.0f : 693.0f) / th, 23.0f / tw, 23.0f / th, 1.0f,
                                             j == 0 ? kCopper : kWhite);
        }
        for (const SLine& n : kLines)
        {
            sr->SetTexture(lpItems->GetTexture(), 0);
            sr->AddTexturedAlphaQuad(n.x0 + 2.0f, n.t + 2.0f, 50, 50, n.u0, n.v0, n.du, n.dv, 1.0f);
        }
        float fTime = 0.0f, fAlpha = 0.0f;
        // The glow is ended only where its begin succeeded; a line whose begin fails goes without
        // glow.
        for (size_t i = 0; i < kLines.size(); ++i)
            if (c.BeginItemGlowRender(fTime, fAlpha) == Res_Ok)
            {
                c.ItemGlowRender(kLines[i].x0 + 2.0f, kLines[i].t + 2.0f, 50, 50, fTime, fAlpha, nullptr,
                                 static_cast<int>(i));
                c.EndItemGlowRender();
            }
        fn->Begin();
        SFormattedTextData kLayout;
        kLayout.dwFlags = 3;
        SFontData kCount;
        kCount.dwFlags = FDF_Right | FDF_Bottom;
        for (const SLine& n : kLines)
        {
            // One text object is laid out anew for each name, so the layout work is part of the
            // plain time.
            kText.Create(fn, TRectangle<float>(0, 0, n.lw - 60.0f, 54.0f), &kLayout, n.kName.c_str());
            fn->RenderFormattedTextFaded(n.x0 + 53.0f, n.t + 8.0f, &kText, 1.0f, 0);
            if (!n.kCount.empty())
                fn->RenderAligned(n.x0, n.t + 3.0f, 50, 20, &kCount, n.kCount.c_str());
        }
        fn->End();
        fp->Begin();
        SFontData kPrice;
        kPrice.dwFlags = FDF_Top | FDF_Right;
        for (const SLine& n : kLines)
            for (int j = 0; j < 3; ++j)
                if (n.fPrices[j] >= 0.0f)
                    fp->RenderAligned(n.fPrices[j], n.t + 33.0f, 100, 20, &kPrice, n.kAmounts[j].c_str());
        fp->End();
    }

    // Checks the widths as well as the handles, because Lines and Plain compute texture
    // coordinates from the texture sizes.
    bool Ready(S& s)
    {
        return s.hItemsTexture.IsValid() && s.hItemsTexture->GetWidth() && s.hGuiTexture.IsValid() &&
               s.hGuiTexture->GetWidth() && s.hPriceFont.IsValid() && s.hNameFont.IsValid();
    }

    void Measure(CScene_Game& g, CKyrClient_Client& c)
    {
        S& s = *g.GetStore();
        CKyr_World& w = *c.GetWorld();
        CKyr_DynamicEntity* p = w.GetLevel()->GetDynamicEntityByID(c.GetControlledEntityID());
        // Runs the scene until textures and fonts are there, for at most 600 steps or 9.6 s of
        // game time. It is skipped when they are ready at once.
        for (int i = 0; i < 600 && !Ready(s); ++i)
        {
            g.MoveTime(0.016f, 0);
            CGraphics_System* sys = GetGraphics();
            if (sys->BeginScene() == Res_Ok)
                sys->EndScene();
            sys->Present();
        }
        // Everything dereferenced below is tested here, before the bag is changed or the store
        // data is set, so this exit has nothing to undo.
        if (!p || !p->GetCreatureData() || !s.lpMerchant || !s.lpInventory || !Ready(s))
        {
            std::printf("no player (%d), tree (%d) or textures: nothing measured\n", p ? 1 : 0,
                        s.lpMerchant && s.lpInventory ? 1 : 0);
            return;
        }
        // A reference to the player's own data: Fill changes the bag that the store scene shows.
        CDataBase_CreatureData& d = *p->GetCreatureData();
        CDataBase_Rules& r = *w.GetRules();
        Fill(d, 200);
        // Stock and bag are filled and handed to the world before the scene is activated, so that
        // activation finds them complete.
        w.SetCurrentStoreData(&kStore);
        s.Activate(0, nullptr);
        CGraphics_SpriteRenderer* sr = GetGraphics()->GetSpriteRenderer();
        const double dOurs = PerCall([&] {
            // Without this the batch would grow with each call and later calls would not be
            // comparable. Both sides pay for it.
            sr->Clear();
            s.RenderList(s.lpInventory);
            s.RenderList(s.lpMerchant);
        });
        // Built outside the timing and only after activation, because it reads the texts and
        // positions of the filled lists.
        std::vector<SLine> kLines = Lines(s, s.lpMerchant, r, d, w);
        const std::vector<SLine> kInventory = Lines(s, s.lpInventory, r, d, w);
        kLines.insert(kLines.end(), kInventory.begin(), kInventory.end());
        CGraphics_FormattedText kText;
        const double dPlain = PerCall([&] {
            sr->Clear();
            Plain(s, c, kLines, kText);
        });
        // One more untimed drawing of each side, to show that both send a comparable amount of
        // geometry. The count has to be taken before the next Clear.
        sr->Clear();
        s.RenderList(s.lpInventory);
        s.RenderList(s.lpMerchant);
        const unsigned long dwV = sr->GetVertices().GetNumItems();
        sr->Clear();
        Plain(s, c, kLines, kText);
        std::printf("batch: ours %lu vertices, plain %lu vertices (%lu + %lu lines drawn)\n", dwV,
                    sr->GetVertices().GetNumItems(), s.lpMerchant->GetNumLines(), s.lpInventory->GetNumLines());
        sr->Clear();
        std::printf("RenderList of both lists: ours %.4f ms, plain %.4f ms\n", dOurs * 1000.0, dPlain * 1000.0);
        std::printf("RenderList: plain / ours                      %8.2f  (target >= 0.5)\n", dPlain / dOurs);
        // Refresh (1) with every bag place holding a known item.
        Fill(d, S::NumBagSlots);
        // 50 calls a round instead of 200, as one call goes through the whole bag.
        const double dRefresh = PerCall([&] { s.Refresh(1); }, 50);
        CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
        std::vector<const wchar_t*> kStockNames, kBagNames;
        // Gives an empty text when there is no language or no entry. The names are looked up
        // before the timing, so the direct fill measures the list work alone.
        const auto Name = [&](const CDataBase_ItemInstance& e) {
            CSys_String* t = lpLanguage ? lpLanguage->GetText(r.GetItemName(e)) : nullptr;
            return t && t->Get() ? t->Get() : L"";
        };
        for (unsigned long i = 0; i < S::CountStockLines(r, kStore); ++i)
            kStockNames.push_back(Name(kStore.kItems[i]));
        for (unsigned long i = 0; i < S::NumBagSlots; ++i)
            kBagNames.push_back(Name(d.kItems[i]));
        const double dDirect = PerCall(
            [&] {
                s.lpMerchant->ClearList(1);
                for (unsigned long i = 0; i < kStockNames.size(); ++i)
                {
                    // The name goes in as an argument, so a percent sign in it is not read as a
                    // format.
                    s.lpMerchant->AddLine()->Write(L"%s", kStockNames[i]);
                    s.lpMerchant->SetLineDwordData(i, i);
                }
                s.lpInventory->ClearList(0);
                for (unsigned long i = 0; i < kBagNames.size(); ++i)
                {
                    s.lpInventory->AddLine()->Write(L"%s", kBagNames[i]);
                    s.lpInventory->SetLineDwordData(i, i);
                }
                // Called once after the last line rather than for each added line.
                s.lpInventory->ValidateScrollbar();
            },
            50);
        std::printf("Refresh (1), 1,050 bag items: ours %.4f ms, direct list fill %.4f ms\n", dRefresh * 1000.0,
                    dDirect * 1000.0);
        std::printf("Refresh (1): direct fill / Refresh            %8.2f  (target >= 0.7)\n", dDirect / dRefresh);
        s.Deactivate(0, nullptr);
        // Takes the pointer to kStore back once the scene that used it is deactivated.
        w.SetCurrentStoreData(nullptr);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchStore>(L"bench_store", 800, 600, "the store"); }
