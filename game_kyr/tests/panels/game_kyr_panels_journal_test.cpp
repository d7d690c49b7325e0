// The journal and the reputation window on the real in-game scene: the key
// scheme, the groups' table and icon cells, completion and a complete
// entry's look, the collapsed start, the composed title's format (one "%s"
// or "%u", anything else literal), an entry's icon and the reputation bars
// on the screen, the bands and their texts, and both lists clipped at their
// top when scrolled.
#include "game_test_panels.h"

#include "game_scene_journal.h"
#include "game_scene_reputation.h"
#include "game_panel_list.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "ulmex_system.h"

#include "core_ggui_button.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_list.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_ggui_scrollbar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using ingametest::CInGame;
using ingametest::RunInGame;
using namespace paneltest;

namespace
{
// The colour of icon cell i in the generated pictures.
unsigned long CellColour(unsigned long i)
{
    const double h = std::fmod(i * 0.61803398875, 1.0);
    unsigned long c = 0;
    for (int k = 0; k < 3; ++k)
        c = (c << 8) | static_cast<unsigned long>(40 + 200 * (0.5 + 0.5 * std::cos(2 * 3.14159265358979 * (h - k / 3.0))));
    return c;
}

void Open(CInGame& k, CScene_Window& w)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    w.Activate(0, nullptr);
    // As the in-game scene opens a panel: on top, at (200, 100).
    if (CG_Window* lpParent = w.GetWindow()->GetParent())
        lpParent->SendChildToTop(w.GetWindow(), 1);
    w.GetWindow()->SetPosition(200.0f, 100.0f);
    k.lpSystem->GetGui()->MoveTime(1.0f);
}
} // namespace

TEST(Journal, KeysGroupsIconsAndCompletion)
{
    RunInGame([](CInGame& k) {
        CScene_Journal& j = *k.g->GetJournal();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        CG_Renderer* r = k.g->GetGuiRenderer();
        // Key 109 is skipped: 109 reads 110 and 142 reads 143.
        EXPECT_EQ(CScene_Journal::GetTextKey(108), 108u);
        EXPECT_EQ(CScene_Journal::GetTextKey(109), 110u);
        EXPECT_STREQ(j.GetTitle(109), PanelList_Text(r, L"game\\game_ex\\achievements_panel\\achievement_title_110"));
        EXPECT_STREQ(j.GetTitle(142), PanelList_Text(r, L"game\\game_ex\\achievements_panel\\achievement_title_143"));
        EXPECT_STREQ(j.GetDescription(142), PanelList_Text(r, L"game\\game_ex\\achievements_panel\\achievement_desc_143"));
        for (unsigned long n = 0; n < 143; ++n)
            EXPECT_NE(j.GetTitle(n)[0], 0) << n;
        // 75 is alone in group 12; the groups cover 0 ... 142 in order.
        EXPECT_EQ(CScene_Journal::GetGroup(75), 12u);
        EXPECT_EQ(CScene_Journal::GetGroupFirst(12), 75u);
        EXPECT_EQ(CScene_Journal::GetGroupCount(12), 1u);
        EXPECT_EQ(CScene_Journal::GetGroup(142), 20u);
        EXPECT_EQ(CScene_Journal::GetGroup(143), 0xFFFFFFFFu);
        // Every group starts closed.
        for (unsigned long g = 0; g < 21; ++g)
            EXPECT_EQ(static_cast<CG_CheckBox*>(j.GetGroupToggle(g))->GetPressed(), 0) << g;
        for (unsigned long n = 0; n < 143; ++n)
            ASSERT_NE(j.GetEntry(n), nullptr);
        // No points: 0 of 14300; a complete one counts 100, points past the
        // maximum are clamped.
        for (unsigned long n = 0; n < 143; ++n)
            p.SetOwnAchievementPoints(n, 0);
        Open(k, j);
        j.MoveTime(0.016f, 0);
        CG_Progress* lpPoints = j.FindControl<CG_Progress>(L"achpoints");
        ASSERT_NE(lpPoints, nullptr);
        EXPECT_EQ(lpPoints->GetNumItems(), 14300u);
        EXPECT_EQ(lpPoints->GetCurrentItem(), 0u);
        p.SetOwnAchievementPoints(75, CDataBase_PlayerData::GetMaxAchievementPoints(75) + 5);
        ASSERT_EQ(j.RefreshCompletion(), Res_Ok);
        EXPECT_EQ(lpPoints->GetCurrentItem(), 100u);
        // Entry 75 draws its cell (column 4, row 1) at half alpha and complete.
        CG_Button* e = j.GetEntry(75);
        ASSERT_TRUE(WaitFor(k, j.hAchievementsTexture));
        j.RenderAchievement(e);
        EXPECT_EQ(j.GetLastEntry().dwAchievement, 75u);
        EXPECT_EQ(j.GetLastEntry().u0, 0.5f);
        EXPECT_EQ(j.GetLastEntry().v0, 0.125f);
        EXPECT_EQ(j.GetLastEntry().bComplete, 1);
        EXPECT_EQ(j.GetLastEntry().fTextAlpha, 0.5f);
        k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
        // The first group opened: entry 1's icon pixels are cell 0's colour.
        PanelList_SetOpen(j.GetGroupToggle(0), 1);
        k.lpSystem->GetGui()->MoveTime(0.016f);
        CG_Button* e1 = j.GetEntry(1);
        int w = 0, h = 0;
        const std::vector<unsigned long> px = Draw(k, [&] { j.RenderAchievement(e1); }, &w, &h);
        const int ix = static_cast<int>(e1->GetScreenX()) + 6 + 22, iy = static_cast<int>(e1->GetScreenY()) + 5 + 22;
        ASSERT_TRUE(ix > 0 && iy > 0 && ix < w && iy < h) << ix << " " << iy;
        EXPECT_LE(Near(At(px, w, ix, iy), CellColour(0)), 8) << std::hex << At(px, w, ix, iy);
        EXPECT_GT(Near(At(px, w, ix + 40, iy), CellColour(0)), 8);
        // An incomplete one draws at full alpha.
        p.SetOwnAchievementPoints(75, 0);
        j.RenderAchievement(e);
        EXPECT_EQ(j.GetLastEntry().bComplete, 0);
        EXPECT_EQ(j.GetLastEntry().fTextAlpha, 1.0f);
        k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    });
}

TEST(Journal, TheComposedTitleFillsOnePlaceholderAndPrintsTheRestLiterally)
{
    struct SCase
    {
        const wchar_t *t, *d, *lpOut;
    };
    const SCase kCases[] = {
        {L"Hunter", L"kill %s wolves", L"Hunter (kill 25 wolves)"},
        {L"Hunter %u", L"of wolves", L"Hunter 25 (of wolves)"},
        {L"Hunter", L"plain", L"Hunter (plain)"},
        {L"100%%", L"done", L"100% (done)"},
        {L"Bad %d", L"text", L"Bad %d (text)"},
        {L"Two %s", L"and %s", L"Two %s (and %s)"},
        {L"Count %n", L"x", L"Count %n (x)"},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(CScene_Journal::ComposeEntry(c.t, c.d, 25), c.lpOut) << c.lpOut;
}

TEST(Reputation, BandsTextsBarsAndOnlyThreeRows)
{
    RunInGame([](CInGame& k) {
        CScene_Reputation& rp = *k.g->GetReputation();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        struct SBand
        {
            int r;
            unsigned long b;
            const wchar_t* lpText;
        };
        for (const SBand& c : {SBand{-5, 0, L"Hostile"}, SBand{0, 0, L"Hostile"}, SBand{199, 0, L"Hostile"},
                               SBand{200, 1, L"Hated"}, SBand{599, 2, L"Neutral"}, SBand{600, 3, L"Friendly"},
                               SBand{800, 4, L"Honored"}, SBand{1000, 4, L"Honored"}, SBand{5000, 4, L"Honored"}})
        {
            EXPECT_EQ(CScene_Reputation::GetBand(c.r), c.b) << c.r;
            EXPECT_STREQ(rp.GetBandText(c.b), c.lpText);
        }
        ASSERT_NE(rp.lpList, nullptr);
        EXPECT_EQ(rp.lpList->GetNumLines(), 3u);
        EXPECT_STREQ(rp.lpList->GetLine(2), L"Elven traders");
        EXPECT_EQ(CScene_Reputation::GetFactionKey(6), nullptr);
        // Row 0 at 0 (an empty hostile bar), row 1 at 1000 (a full honored
        // bar), row 2 at 2000 as read from a file (clamped when drawn).
        p.SetReputation(0, 0);
        p.SetReputation(1, 1000);
        p.SetReputation(2, 1000);
        for (unsigned long f = 3; f < 6; ++f)
            p.SetReputation(f, 1000);
        Open(k, rp);
        ASSERT_TRUE(WaitFor(k, rp.hPictures[0]));
        int w = 0, h = 0;
        const std::vector<unsigned long> px = Draw(k, [&] { rp.RenderRows(rp.lpList); }, &w, &h);
        const int x = static_cast<int>(rp.lpList->GetScreenX()) + 6 + 16;
        const int y0 = static_cast<int>(rp.lpList->GetScreenY()) + 5 + 7 + 105;
        const int bw = static_cast<int>(rp.lpList->GetWidth() - 30 - 36 - 8);
        // An empty bar shows at most its end caps; a full one its whole width.
        EXPECT_LT(CountNear(px, w, h, x, y0, bw, 22, 0xC02020, 10), 40);
        EXPECT_GT(CountNear(px, w, h, x, y0 + 138, bw, 22, 0x2040E0, 10), bw * 3);
        // The picture is drawn unfaded at (R.x + 9, Y + 3).
        EXPECT_LE(Near(At(px, w, x, y0 - 105 + 10), 0x8040A0), 8);
        // The third row lies below the list's bottom and is clipped away.
        const int yClip = static_cast<int>(rp.lpList->GetScreenY() + rp.lpList->GetHeight());
        EXPECT_EQ(CountNear(px, w, h, x, yClip, bw, h - yClip, 0x2040E0, 10), 0);
    });
}

// Scrolled, the list clips what lies above its top: the first entry of the
// open first group, scrolled 40 pixels up, shows its icon's lower part and
// nothing above the list. The reputation list scrolled by half a row shows
// the first row's picture from the list's top, not above it.
TEST(Journal, EntriesScrolledPastTheListsTopAreClippedAndSoAreReputationRows)
{
    RunInGame([](CInGame& k) {
        CScene_Journal& j = *k.g->GetJournal();
        Open(k, j);
        ASSERT_TRUE(WaitFor(k, j.hAchievementsTexture));
        CG_Window* t = j.GetGroupToggle(0);
        ASSERT_TRUE(t && t->GetParent() && t->GetParent()->GetParent());
        PanelList_SetOpen(t, 1);
        CG_Window* lpHolder = t->GetParent()->GetParent();
        ASSERT_EQ(lpHolder->GetType(), GuiType_ControlHolder);
        CG_ControlHolder* h = static_cast<CG_ControlHolder*>(lpHolder);
        CG_Scrollbar* lpBar = h->GetScrollbar(0);
        ASSERT_NE(lpBar, nullptr);
        lpBar->SetCurrent(40);
        lpBar->SendMessage(h, Message_DataChanged, 0, nullptr);
        k.lpSystem->GetGui()->MoveTime(0.016f);
        CG_Button* e = j.GetEntry(CScene_Journal::GetGroupFirst(0));
        const int top = static_cast<int>(h->GetScreenY());
        ASSERT_LT(static_cast<int>(e->GetScreenY()) + 5, top) << "the entry's icon starts above the list";
        int w = 0, hh = 0;
        const std::vector<unsigned long> px = Draw(k, [&] { k.lpSystem->GetGui()->Render(); }, &w, &hh);
        const int ix = static_cast<int>(e->GetScreenX()) + 6 + 22;
        EXPECT_LE(Near(At(px, w, ix, top + 6), CellColour(0)), 8) << std::hex << At(px, w, ix, top + 6);
        EXPECT_GT(Near(At(px, w, ix, top - 2), CellColour(0)), 8) << std::hex << At(px, w, ix, top - 2);
        lpBar->SetCurrent(0);
        lpBar->SendMessage(h, Message_DataChanged, 0, nullptr);
        PanelList_SetOpen(t, 0);
        j.Deactivate(0, nullptr);

        CScene_Reputation& rp = *k.g->GetReputation();
        Open(k, rp);
        ASSERT_TRUE(WaitFor(k, rp.hPictures[0]));
        const int x = static_cast<int>(rp.lpList->GetScreenX()) + 6 + 16;
        const int y = static_cast<int>(rp.lpList->GetScreenY()) + 5;
        const std::vector<unsigned long> kTop = Draw(k, [&] { rp.RenderRows(rp.lpList); }, &w, &hh);
        EXPECT_GT(Near(At(kTop, w, x, y + 2), 0x8040A0), 8) << "unscrolled, the picture starts 10 px down";
        EXPECT_LE(Near(At(kTop, w, x, y + 12), 0x8040A0), 8);
        CG_Scrollbar* lpListBar = rp.lpList->GetScrollbarControl();
        ASSERT_NE(lpListBar, nullptr);
        lpListBar->SetCurrent(CScene_Reputation::LineHeight / 2);
        ASSERT_EQ(rp.lpList->GetTopItemIndex(), static_cast<unsigned long>(CScene_Reputation::LineHeight / 2));
        const std::vector<unsigned long> kHalf = Draw(k, [&] { rp.RenderRows(rp.lpList); }, &w, &hh);
        EXPECT_LE(Near(At(kHalf, w, x, y + 2), 0x8040A0), 8) << std::hex << At(kHalf, w, x, y + 2);
        EXPECT_GT(Near(At(kHalf, w, x, y - 2), 0x8040A0), 8) << std::hex << At(kHalf, w, x, y - 2);
        lpListBar->SetCurrent(0);
        rp.Deactivate(0, nullptr);
    });
}
