// The bestiary on the real in-game scene: the reveal rule against hand
// computed seeds and thresholds, the health and faith scaling, the creature
// file check, the table of contents (groups, empty height), a page opened
// by a real click with its picture and a revealed value drawn under Xvfb,
// the back link, and bad records (foreign paths, missing files, 5,000).
#include "game_test_panels.h"

#include "game_scene_bestiary.h"

#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "ulmex_system.h"

#include "core_ggui_list.h"

#include <gtest/gtest.h>

#include <string>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;
using namespace paneltest;

namespace
{
typedef CScene_Bestiary B;
const wchar_t* const kZombie = L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature";
const wchar_t* const kMarauder = L"gamedata\\kyr\\creatures\\level_a\\monsters\\combat\\marauder.creature";

B& OpenBestiary(CInGame& k)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    B& w = *k.g->GetBestiary();
    w.Activate(0, nullptr);
    if (CG_Window* p = w.GetWindow()->GetParent())
        p->SendChildToTop(w.GetWindow(), 1);
    w.GetWindow()->SetPosition(200.0f, 100.0f);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    return w;
}

void Kill(CInGame& k, const wchar_t* lpFile, const wchar_t* lpName, unsigned long dwGroup, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
        k.World()->GetPlayerData()->AddKilledCreaturesOfType(lpFile, lpName, dwGroup, k.World());
}

int CountNotBackground(const std::vector<unsigned long>& px, int w, int h, int x0, int y0, int cw, int ch)
{
    return cw * ch - CountNear(px, w, h, x0, y0, cw, ch, 0x404040, 2);
}
} // namespace

TEST(BestiaryRules, SeedsThresholdsScalingAndPaths)
{
    // "ab": 0 + 7 x 97 + 3 + 7 x 98 = 1368; 1368 mod 23 = 11.
    EXPECT_EQ(B::ComputeSeed(L"ab"), 1368ul);
    EXPECT_EQ(B::ComputeSeed(L""), 0ul);
    EXPECT_EQ(B::ComputeSeed(nullptr), 0ul);
    struct SCase
    {
        unsigned long dwSeed, k, dwNeeded;
    };
    // Threshold = ((seed + k) mod 23) x 2 + 3.
    for (const SCase& c : {SCase{1368, 0, 25}, SCase{1368, 4, 33}, SCase{1368, 12, 3}, SCase{0, 0, 3},
                           SCase{0, 22, 47}, SCase{0xFFFFFFFFul, 1, 3}, SCase{46, 0, 3}})
    {
        EXPECT_FALSE(B::IsRevealed(c.dwSeed, c.k, c.dwNeeded - 1)) << c.dwSeed << " " << c.k;
        EXPECT_TRUE(B::IsRevealed(c.dwSeed, c.k, c.dwNeeded)) << c.dwSeed << " " << c.k;
    }
    // 0xFFFFFFFF + 1 wraps to 0 in 32 bits: threshold 3.
    // Two paths reveal in different orders: the first statistic each shows.
    auto first = [](const wchar_t* p) {
        const unsigned long s = B::ComputeSeed(p);
        for (unsigned long n = 0; n < 50; ++n)
            for (unsigned long k = 0; k < 23; ++k)
                if (B::IsRevealed(s, k, n))
                    return k;
        return 99ul;
    };
    EXPECT_NE(first(kZombie), first(kMarauder));
    // Health 1 on the easiest setting stays 1; the four rows of each.
    EXPECT_EQ(B::ScaleHealth(1, 0), 1ul);
    EXPECT_EQ(B::ScaleFaith(1, 0), 1ul);
    const unsigned long kHealth[5] = {50, 100, 150, 250, 100}, kFaith[5] = {75, 100, 125, 150, 100};
    for (unsigned long s = 0; s < 5; ++s)
    {
        EXPECT_EQ(B::ScaleHealth(100, s), kHealth[s]) << s;
        EXPECT_EQ(B::ScaleFaith(100, s), kFaith[s]) << s;
    }
    EXPECT_EQ(B::ScaleHealth(0, 1), 1ul);
    // Only relative creature files without ".." or a drive.
    struct SPath
    {
        const wchar_t* p;
        int bOk;
    };
    for (const SPath& c : {SPath{kZombie, 1}, SPath{L"a.CREATURE", 1}, SPath{L"..\\x.creature", 0},
                           SPath{L"a\\..\\..\\b.creature", 0}, SPath{L"c:\\x.creature", 0},
                           SPath{L"\\\\host\\x.creature", 0}, SPath{L"/etc/x.creature", 0},
                           SPath{L"gamedata\\x.txt", 0}, SPath{L".creature", 0}, SPath{L"", 0}, SPath{nullptr, 0}})
        EXPECT_EQ(B::IsCreaturePathAllowed(c.p), c.bOk) << (c.p ? c.p : L"(null)");
}

// On a boot of its own: the bestiary it leaves open with its pages crashes a
// later case of the same boot that opens it again.
TEST(Bestiary, ContentsPageByARealClickBackLinkAndDrawing)
{
    RunInGameAlone([](CInGame& k) {
        B& w = OpenBestiary(k);
        ASSERT_NE(w.lpList, nullptr);
        // No kills: an empty table 100 high.
        EXPECT_EQ(w.kContents.GetNumItems(), 0ul);
        EXPECT_EQ(w.lpList->GetLineHeight(), 100.0f);
        Kill(k, L"gamedata\\kyr\\creatures\\none0.creature", L"Group zero", 0, 1);
        Kill(k, kZombie, L"Crumbling zombie", 3, 2);
        Kill(k, L"gamedata\\kyr\\creatures\\none12.creature", L"Group twelve", 12, 1);
        Kill(k, kMarauder, L"Marauder", 11, 47);
        w.Activate(0, nullptr);
        k.lpSystem->GetGui()->MoveTime(1.0f); // the fade-in done
        ASSERT_EQ(w.kContents.GetNumItems(), 2ul);
        EXPECT_EQ(w.kContents.Get(0)->dwIndex, 1ul);
        EXPECT_EQ(w.kContents.Get(1)->dwIndex, 3ul);
        const float r = w.GetRowHeight();
        ASSERT_GT(r, 5.0f);
        EXPECT_EQ(w.lpList->GetLineHeight(), 100.0f);

        // A real click on the zombie's line opens its page.
        const float x = w.lpList->GetScreenX() + 40.0f, y0 = w.lpList->GetScreenY() + 19.0f;
        Frames(k, 1);
        ClickAt(k, x, y0 + r * 0.5f);
        ASSERT_EQ(w.dwPage, static_cast<unsigned long>(B::Page_Creature));
        EXPECT_EQ(w.lpList->GetLineHeight(), 470.0f);
        ASSERT_TRUE(w.hCreature.IsValid());
        ASSERT_TRUE(WaitFor(k, w.hPicture));
        EXPECT_EQ(w.dwKills, 2ul);
        // With 2 kills only the level shows.
        {
            B::SStatLine kLines[B::NumStatLabels];
            wchar_t kValues[B::NumStatLabels][32];
            const CDataBase_CreatureData& d = w.hCreature->GetCreatureData();
            const unsigned long n = w.BuildStatLines(d, 0.0f, r, kLines, kValues);
            ASSERT_GE(n, 22ul);
            for (unsigned long i = 1; i < n; ++i)
                EXPECT_STREQ(kLines[i].lpValue, L"?") << kLines[i].dwLabel;
            EXPECT_STRNE(kLines[0].lpValue, L"?");
        }
        // Drawn: the picture (at half alpha) and the level's value.
        int iw = 0, ih = 0;
        const float lx = w.lpList->GetScreenX(), ly = w.lpList->GetScreenY();
        std::vector<unsigned long> px = Draw(k, [&] { w.RenderCreaturePage(); }, &iw, &ih);
        const unsigned long c = At(px, iw, int(lx) + 213 + 80, int(ly) + 48 + 128);
        EXPECT_LE(Near(c, 0x388050), 16) << std::hex << c;
        const int yLevel = int(ly + 19.0f + 30.0f);
        const int dwLevelInk = CountNotBackground(px, iw, ih, int(lx + 20 + 165 - 60), yLevel, 60, int(r));
        EXPECT_GT(dwLevelInk, 0);
        const int dwHiddenInk = CountNotBackground(px, iw, ih, int(lx + 20 + 165 - 60), yLevel + int(r), 60, int(r));

        // The back link: a real click, the cursor blocked, and the table at
        // the next frame.
        k.c->SetCursorBlocked(0);
        const TRectangle<float> o = w.GetBackLinkOrigin();
        ASSERT_GT(w.lpBackLink->GetNumHyperLinks(), 0ul);
        const TRectangle<float> L = w.lpBackLink->GetHyperLinkRect(0);
        ClickAt(k, o.x + L.x + L.width / 2, o.y + L.y + L.height / 2);
        EXPECT_EQ(B::BackRequested(), 1);
        EXPECT_EQ(k.c->GetCursorBlocked(), 1);
        EXPECT_EQ(w.dwPage, static_cast<unsigned long>(B::Page_Creature));
        Frames(k, 2);
        k.lpSystem->GetGui()->Render();
        EXPECT_EQ(w.dwPage, static_cast<unsigned long>(B::Page_Contents));
        EXPECT_EQ(B::BackRequested(), 0);
        // Back at the table the page lets go of the creature and its picture:
        // the definition is the world's, and the game ends by destroying the
        // world before its windows.
        EXPECT_FALSE(w.hCreature.IsValid());
        EXPECT_FALSE(w.hPicture.IsValid());

        // 47 kills: every statistic shows, and a value is drawn where "?"
        // was (experience, made long).
        ASSERT_EQ(w.OpenCreaturePage(3), Res_Ok);
        ASSERT_TRUE(w.hCreature.IsValid());
        w.hCreature->GetCreatureData().iExperience = 88888888;
        {
            B::SStatLine kLines[B::NumStatLabels];
            wchar_t kValues[B::NumStatLabels][32];
            const unsigned long n = w.BuildStatLines(w.hCreature->GetCreatureData(), 0.0f, r, kLines, kValues);
            for (unsigned long i = 0; i < n; ++i)
                EXPECT_STRNE(kLines[i].lpValue, L"?") << kLines[i].dwLabel;
        }
        px = Draw(k, [&] { w.RenderCreaturePage(); }, &iw, &ih);
        const int dwShownInk = CountNotBackground(px, iw, ih, int(lx + 20 + 165 - 60), yLevel + int(r), 60, int(r));
        EXPECT_GT(dwShownInk, dwHiddenInk);
        // Health 1 on setting 0 shows 1.
        k.World()->GetPlayerData()->SetTotalMonsterHealth(0);
        w.hCreature->GetCreatureData().iHealth = 1;
        {
            B::SStatLine kLines[B::NumStatLabels];
            wchar_t kValues[B::NumStatLabels][32];
            w.BuildStatLines(w.hCreature->GetCreatureData(), 0.0f, r, kLines, kValues);
            EXPECT_STREQ(kValues[7], L"1");
        }
        // The program's end lets go of an open page before the world goes.
        ASSERT_EQ(w.OpenCreaturePage(3), Res_Ok);
        ASSERT_TRUE(w.hCreature.IsValid());
        k.g->ReleaseWorldResources();
        EXPECT_FALSE(w.hCreature.IsValid());
        EXPECT_FALSE(w.hPicture.IsValid());
        // Hidden, the window holds no page; reopening shows the table.
        ASSERT_EQ(w.OpenCreaturePage(3), Res_Ok);
        w.Deactivate(0, nullptr);
        EXPECT_FALSE(w.hCreature.IsValid());
        w.Activate(0, nullptr);
        EXPECT_EQ(w.dwPage, static_cast<unsigned long>(B::Page_Contents));
        w.Destroy();
        EXPECT_FALSE(w.hCreature.IsValid());
        EXPECT_FALSE(w.hPicture.IsValid());
        w.Create();
    });
}

TEST(Bestiary, BadRecordsGiveNoPageAndOneLogLineEach)
{
    RunInGame([](CInGame& k) {
        B& w = OpenBestiary(k);
        const wchar_t* const kBad[] = {L"..\\..\\outside.creature", L"c:\\windows\\win.ini",
                                       L"gamedata\\kyr\\creatures\\missing.creature", L"gamedata\\kyr\\world.txt"};
        for (const wchar_t* p : kBad)
            Kill(k, p, L"bad", 1, 1);
        const size_t dwBefore = k.LogCount(L"Game::CScene_Bestiary");
        for (unsigned long i = 0; i < 4; ++i)
        {
            w.OpenCreaturePage(i);
            EXPECT_FALSE(w.hCreature.IsValid()) << i;
            EXPECT_EQ(w.RenderCreaturePage(), Res_Error);
        }
        EXPECT_EQ(k.LogCount(L"Game::CScene_Bestiary"), dwBefore + 4);
        // 5,000 records: the table lists them all.
        for (unsigned long i = 0; i < 5000; ++i)
        {
            wchar_t sz[64];
            swprintf(sz, 64, L"gamedata\\kyr\\creatures\\many_%lu.creature", i);
            Kill(k, sz, L"many", 1 + i % 11, 1);
        }
        ASSERT_EQ(w.BuildContents(), Res_Ok);
        EXPECT_EQ(w.kContents.GetNumItems(), 5004ul);
        EXPECT_EQ(w.lpList->GetLineHeight(), 5004.0f * w.GetRowHeight());
        EXPECT_EQ(w.RenderContents(), Res_Ok);
        k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    });
}
