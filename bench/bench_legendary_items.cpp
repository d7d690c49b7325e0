// The legendary items window and the crafting window in the in-game scene
// on the play-size level (maps\kyr\level_a):
//  - RenderContents of the whole table (category 0: 101 items and their
//    headings, every fourth item found) per frame, beside the same texts and
//    dots drawn in a plain loop. Target: plain / ours >= 0.5.
//  - BuildContents beside a std::stable_sort with the same comparison and
//    the same letter headings. Printed, with the bubble sort's swaps.
//  - BuildRecipes over the sample rules (skill 19 and the others in turn).
//    Printed.
// Best of five rounds.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_ingame_start.h"
#include "bench_save_entities.h"

#include "game_scene_crafting.h"
#include "game_scene_game.h"
#include "game_scene_legendaryitems.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_list.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const int kRounds = 5;

// Gives the time of one call of f in seconds, which is why the callers multiply by 1000 to print
// milliseconds.
double Best(int n, const std::function<void()>& f) { return SecondsPerStep(n, f, 0, kRounds); }

// One line of the peer table. iIndex is the item's number, or -1 for a letter heading. dwKind is 1
// for a heading and also for a name of fewer than two characters, otherwise 0.
struct SLine
{
    long iIndex;
    unsigned long dwKind;
    std::wstring kText;
};

// The table as BuildContents makes it, with std::stable_sort.
std::vector<SLine> PlainContents(const CScene_LegendaryItems& w)
{
    std::vector<SLine> v;
    for (unsigned long n = 0; n < CScene_LegendaryItems::NumItems; ++n)
    {
        const wchar_t* s = w.lpNames[n];
        v.push_back({static_cast<long>(n), s[0] && s[1] ? 0ul : 1ul, std::wstring(s).substr(0, 2047)});
    }
    // Compares the text alone, ignoring case and taking runs of digits as numbers. Kind and index
    // play no part, so lines with equal text keep the order they had before the sort.
    const auto Less = [](const SLine& a, const SLine& b) {
        return strnatcasecmp(a.kText.c_str(), b.kText.c_str()) < 0;
    };
    std::stable_sort(v.begin(), v.end(), Less);
    const size_t n = v.size();
    // n is fixed before the loop because push_back makes v grow, and the headings added must not
    // get headings of their own. Sorted names Amulet, Axe, Bow get "A" at i = 0 and "B" at i = 2,
    // so three names become five lines. The first letters are compared by exact case, unlike in
    // the sort.
    for (size_t i = 0; i < n; ++i)
        if (i == 0 || v[i].kText[0] != v[i - 1].kText[0])
            v.push_back({-1, 1, std::wstring(1, v[i].kText.empty() ? L'\0' : v[i].kText[0]).c_str()});
    // The headings were appended at the end. This second sort brings each one to its group, since
    // "A" is a prefix of "Amulet" and so sorts before it.
    std::stable_sort(v.begin(), v.end(), Less);
    return v;
}

Result Measure(CScene_Game& g, CKyrClient_Client& c, CSystem& s)
{
    CScene_LegendaryItems& w = *g.GetLegendaryItems();
    CDataBase_PlayerData& p = *c.GetWorld()->GetPlayerData();
    // With 101 items this marks 0, 4, 8 and so on up to 100, which is 26 found items.
    for (unsigned long n = 0; n < CScene_LegendaryItems::NumItems; n += 4)
        p.AddLegendaryItem(n);
    w.Activate(0, nullptr);
    s.GetGui()->MoveTime(1.0f);
    if (!w.lpListR)
    {
        std::printf("no \"list_r\": the legendary items not measured\n");
        return Res_Error;
    }
    // The whole table in view.
    w.lpListR->SetSize(w.lpListR->GetWidth(), 4000.0f);
    CGraphics_SpriteRenderer* lpSR = s.GetGraphics()->GetSpriteRenderer();
    // Clear starts each run with an empty sprite batch, so that the quads of 100 frames do not
    // pile up and slow the later ones.
    const double dOurs = Best(100, [&] {
        lpSR->Clear();
        w.RenderContents();
    });
    CGraphics_Font* f = w.hSmallFont;
    float x0 = 0.0f, y0 = 0.0f;
    w.GetPageOrigin(x0, y0);
    const float r = w.GetRowHeight(), lw = w.lpListR->GetWidth();
    const double dPlain = Best(100, [&] {
        lpSR->Clear();
        if (!f || f->Begin() != Res_Ok)
            return;
        float y = y0;
        for (unsigned long i = 0; i < w.kContents.GetNumItems(); ++i)
        {
            const CScene_LegendaryItems::STOCEntry* e = w.kContents.Get(i);
            SFontData d;
            d.bRender = 1;
            if (e->dwKind == CScene_LegendaryItems::Kind_Heading)
            {
                d.dwFlags = 17;
                f->RenderAligned(x0, y + 9.0f, 360.0f, r + 15.0f, &d, e->szText);
                y += 30.0f;
                continue;
            }
            d.dwFlags = 3;
            // q starts with no width and receives the rectangle of the drawn name, whose right
            // edge tells where the dots begin. lpRect is set back to null afterwards so that
            // drawing the dots leaves q alone.
            TRectangle<float> q(x0, y, 0.0f, 0.0f);
            d.lpRect = &q;
            f->RenderAligned(x0, y, lw - 40.0f, r, &d, e->szText);
            d.lpRect = nullptr;
            // One dot every 5 units up to the list's right edge. With x0 = 0, a name ending at 100
            // and a list 130 wide, the dots stand at 105, 110, 115, 120 and 125.
            for (float x = q.x + q.width + 5.0f; x < x0 + lw; x += 5.0f)
                f->Render(x, y, &d, L".");
            y += r;
        }
        f->End();
    });
    lpSR->Clear();
    std::printf("contents: %lu lines, ours %.3f ms per frame, the plain loop %.3f ms\n", w.kContents.GetNumItems(),
                dOurs * 1000.0, dPlain * 1000.0);
    std::printf("legendary contents, full table: plain / ours     %8.2f  (target >= 0.5)\n", dPlain / dOurs);

    const double dBuild = Best(50, [&] { w.BuildContents(); });
    size_t dwPlainLines = 0;
    // The number of lines is kept so that it can be printed beside the count from BuildContents.
    // Different counts would mean that the two sides did different work.
    const double dStable = Best(50, [&] { dwPlainLines = PlainContents(w).size(); });
    std::printf("BuildContents %.3f ms (%lu lines), std::stable_sort %.3f ms (%u lines), ratio stable / ours %.3f\n",
                dBuild * 1000.0, w.kContents.GetNumItems(), dStable * 1000.0, static_cast<unsigned>(dwPlainLines),
                dStable / dBuild);
    {
        // The swaps of the bubble sort over the 101 names in number order.
        CScene_LegendaryItems& k = w;
        // Fills the window's own list by hand with names only and no headings, so that the swap
        // count is that of a single sort from number order.
        k.kContents.DeleteAll();
        for (unsigned long n = 0; n < CScene_LegendaryItems::NumItems; ++n)
            if (auto* e = k.kContents.Add())
            {
                e->iIndex = static_cast<long>(n);
                e->dwKind = 0;
                wcsncpy(e->szText, k.lpNames[n], CScene_LegendaryItems::TextSize - 1);
                // wcsncpy writes no terminator when the name fills the whole length, so the last
                // character is set here.
                e->szText[CScene_LegendaryItems::TextSize - 1] = 0;
            }
        std::printf("SortContents of the 101 names in number order: %lu swaps\n", k.SortContents());
        // The list now holds bare names without headings, so it is built again before the window
        // closes.
        w.BuildContents();
    }
    w.Deactivate(0, nullptr);

    CScene_Crafting kCraft;
    g.InitializeScene(kCraft);
    kCraft.HandleSystemMessage(0, 0, s.GetSystemData());
    kCraft.InitGui(nullptr);
    if (!kCraft.GetPlayerData())
        std::printf("no player: the recipes not measured\n");
    // Ten skills, 19 to 28. Without player data the loop body never runs, and only the message
    // above is printed.
    for (unsigned long dwSkill = 19; dwSkill <= 28 && kCraft.GetPlayerData(); ++dwSkill)
    {
        kCraft.dwSkill = dwSkill;
        const double dRecipes = Best(20, [&] { kCraft.BuildRecipes(); });
        std::printf("BuildRecipes, skill %lu: %lu recipes, %.3f ms\n", dwSkill, kCraft.kRecipes.GetNumItems(),
                    dRecipes * 1000.0);
    }
    kCraft.Destroy();
    return Res_Ok;
}

class CBenchLegendary : public CSystem
{
public:
    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        // The result of the base OnCreate is handed on to MeasureInPlay, not tested here. The two
        // callbacks fill the level and then run the measurements.
        return MeasureInPlay(
            *this, r, kLevel, [](CKyrClient_Client& c) { FillWithMarauders(c, 1); }, // the first is the player
            [this](CScene_Game& g, CKyrClient_Client& c) { Measure(g, c, *this); });
    }
};
} // namespace

int main()
{
    return BenchRunEngine<CBenchLegendary>(L"bench_legendary_items", 1280, 720, "the legendary items window");
}
