// The world's reports through the in-game scene's message handler on the
// sample level with the sample language: checked language formats,
// experience over several levels, the combat and kill lines byte for byte
// with the hit overlay and the achievement counters, achievement titles,
// the casting flash, the moans heard in the sound capture, the statistics
// stored on an achievement, and texts and records from outside that must
// not break a line.
#include "game_test_ingame.h"
#include "game_test_sound.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_database_steam.h"
#include "ulmex_kyr_rules.h"

#include "core_test_files.h"

#include "steam_local.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;

namespace
{
SKyr_AttackResult Attack(CKyr_DynamicEntity* a, CKyr_DynamicEntity* d, int iDamage)
{
    SKyr_AttackResult r = {};
    r.lpAttacker = a;
    r.lpDefender = d;
    r.iDamage = iDamage;
    r.iAttack = 30;
    r.iDefense = 20;
    r.iChance = 55;
    return r;
}

std::wstring Last(CInGame& k, size_t nBack = 0)
{
    const auto& l = k.ConsoleLines();
    return l.size() > nBack ? l[l.size() - 1 - nBack] : L"";
}

// The first seed from s on whose first rand () % 100 is below 20 (a hit
// that moans) or, for bMoan false, not below 20.
unsigned SeedFrom(unsigned s, bool bMoan)
{
    for (;; ++s)
    {
        std::srand(s);
        if ((std::rand() % 100 < 20) == bMoan)
            return s;
    }
}

// The moan of n a seed picks: its second rand () % n.
unsigned PickOf(unsigned s, unsigned n)
{
    std::srand(s);
    std::rand();
    return static_cast<unsigned>(std::rand()) % n;
}

std::string ReadText(const std::wstring& kPath)
{
    const std::vector<unsigned char> k = CTestFiles::Read(kPath);
    return std::string(k.begin(), k.end());
}
} // namespace

TEST(InGameReports, LanguageFormatsAreFilledOnlyWithTheirExpectedConversions)
{
    struct SCase
    {
        const wchar_t* lpText;
        const wchar_t* lpExpected;
        const wchar_t* lpOut;
    };
    const SCase kCases[] = {
        {L"%s hits %s for %s damage.", L"sss", L"A hits B for C damage."},
        {L"100%% %s", L"s", L"100% A"},
        {L"%s %s %s %s %s", L"sss", L"%s %s %s %s %s"},
        {L"%s%n", L"s", L"%s%n"},
        {L"%ls and %s", L"ss", L"%ls and %s"},
        {L"no conversion at all", L"ss", L"no conversion at all"},
        {L"%5s|", L"s", L"    A|"},
        {L"trailing %", L"s", L"trailing %"},
    };
    for (const SCase& c : kCases)
    {
        wchar_t sz[64];
        CScene_Game::FormatChecked(sz, 64, L"test_key", c.lpText, c.lpExpected, L"A", L"B", L"C");
        EXPECT_EQ(std::wstring(sz), c.lpOut) << std::wstring(c.lpText).size();
    }
    wchar_t sz[64];
    CScene_Game::FormatChecked(sz, 64, L"k", L"(attack %u, defence %u, chance %u%%)", L"uuu", 1u, 2u, 3u);
    EXPECT_EQ(std::wstring(sz), L"(attack 1, defence 2, chance 3%)");
    // Cut at the capacity.
    CScene_Game::FormatChecked(sz, 4, L"k", L"%s", L"s", L"abcdef");
    EXPECT_EQ(std::wstring(sz), L"abc");
    // Integers as the runtime prints them: "%d" and "%i" signed, "%u" not;
    // cut inside a number; a null string.
    struct SNumbers
    {
        unsigned long dwCapacity;
        const wchar_t *lpText, *lpExpected;
        unsigned a, b, c;
        const wchar_t* lpOut;
    };
    const SNumbers kNumbers[] = {
        {64, L"%d|%i|%u", L"uuu", static_cast<unsigned>(-5), 0u, 4294967295u, L"-5|0|4294967295"},
        {64, L"%u%d%%", L"uu", 2147483648u, 2147483648u, 0u, L"2147483648-2147483648%"},
        {5, L"x%u", L"u", 123456u, 0u, 0u, L"x123"},
        {3, L"%d", L"u", static_cast<unsigned>(-7), 0u, 0u, L"-7"},
        {2, L"%d", L"u", static_cast<unsigned>(-7), 0u, 0u, L"-"},
    };
    for (const SNumbers& n : kNumbers)
    {
        const unsigned long dwLength =
            CScene_Game::FormatChecked(sz, n.dwCapacity, L"k", n.lpText, n.lpExpected, n.a, n.b, n.c);
        EXPECT_EQ(std::wstring(sz), n.lpOut) << n.dwCapacity;
        EXPECT_EQ(dwLength, wcslen(n.lpOut));
    }
    CScene_Game::FormatChecked(sz, 64, L"k", L"[%s]", L"s", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(std::wstring(sz), L"[(null)]");
}

TEST(InGameReports, AchievementKillAndWeaponTables)
{
    const unsigned long kTitles[][2] = {{0, 0},     {108, 108}, {109, 110},
                                        {142, 143}, {143, CScene_Game::NoSlot}, {0xFFFFFFFF, CScene_Game::NoSlot}};
    for (const auto& r : kTitles)
        EXPECT_EQ(CScene_Game::GetAchievementTitle(r[0]), r[1]) << r[0];
    const unsigned long kKills[] = {80, 77, 78, 79, 81, 82, 83, 84};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(CScene_Game::GetKillAchievement(i), kKills[i]);
    EXPECT_EQ(CScene_Game::GetKillAchievement(-1), CScene_Game::NoSlot);
    EXPECT_EQ(CScene_Game::GetKillAchievement(8), CScene_Game::NoSlot);
    const unsigned long kWeapons[][2] = {{7, 0},  {8, 0},  {13, 0}, {9, 1}, {10, 1}, {11, 2}, {12, 2},
                                         {15, 3}, {16, 3}, {17, 3}, {14, CScene_Game::NoSlot},
                                         {0xFFFF, CScene_Game::NoSlot}};
    for (const auto& r : kWeapons)
        EXPECT_EQ(CScene_Game::GetWeaponAchievement(r[0]), r[1]) << r[0];
}

TEST(InGameReports, ExperienceRaisesOneLevelPerRoundWhileAboveTheNeed)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData* d = k.Data();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        const unsigned long n1 = CDataBase_Rules::GetExpForLevel(1, p), n2 = CDataBase_Rules::GetExpForLevel(2, p);
        ASSERT_GT(n1, 0u);
        struct SCase
        {
            unsigned long dwExperience;
            int iLevels;
            unsigned long dwLeft;
        };
        for (const SCase& c : {SCase{n1, 0, n1}, SCase{n1 + 1, 1, 1}, SCase{n1 + n2 + 5, 2, 5}})
        {
            SCOPED_TRACE(c.dwExperience);
            d->iLevel = 1;
            d->iExperience = static_cast<int>(c.dwExperience);
            d->iAbilityPoints = 0;
            d->wSkillPoints = 0;
            d->iHealth = 1;
            k.World()->GetSimpleMessages()->DeleteAll();
            const unsigned long dwEntities = k.Level()->GetNumDynamicEntities();
            EXPECT_EQ(g.HandleMessage(k.c, 17, 40, nullptr), Res_Ok);
            EXPECT_EQ(d->iLevel, 1 + c.iLevels);
            EXPECT_EQ(d->iAbilityPoints, c.iLevels);
            EXPECT_EQ(d->wSkillPoints, 9 * c.iLevels);
            EXPECT_EQ(static_cast<unsigned long>(d->iExperience), c.dwLeft);
            EXPECT_EQ(k.World()->GetSimpleMessages()->GetNumItems(), 1u + c.iLevels) << "one text each";
            EXPECT_EQ(k.Level()->GetNumDynamicEntities(), dwEntities + c.iLevels) << "one flash each";
            if (c.iLevels)
                EXPECT_EQ(d->iHealth, d->iHealthMax) << "refilled";
        }
        ASSERT_GT(k.World()->GetSimpleMessages()->GetNumItems(), 0u);
        EXPECT_EQ(std::wstring(k.World()->GetSimpleMessages()->Get(0)->szText),
                  L"You gain 40 experience points.");
        // The most experience there is ends too.
        d->iLevel = 1;
        d->iExperience = -1;
        EXPECT_EQ(g.HandleMessage(k.c, 17, 0xFFFFFFFF, nullptr), Res_Ok);
        EXPECT_GT(d->iLevel, 1);
    });
}

TEST(InGameReports, CombatAndKillLinesCountersAndTheOverlay)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CKyr_DynamicEntity* z = ingametest::AddCreature(k, 2);
        ASSERT_NE(z, nullptr);
        CKyr_DynamicEntity* lpPlayer = k.Player();
        const std::wstring P = g.CreatureName(lpPlayer), Z = g.CreatureName(z);
        CDataBase_PlayerData& pd = *k.World()->GetPlayerData();
        const unsigned long dwDealt = pd.GetAchievementPoints(6), dwTaken = pd.GetAchievementPoints(5);
        // The player hits: no overlay.
        g.fBloodOverlayTime = 0.0f;
        SKyr_AttackResult r = Attack(lpPlayer, z, 12);
        EXPECT_EQ(g.HandleMessage(k.c, 20, 0, &r), Res_Ok);
        EXPECT_EQ(Last(k, 1), L"<color:#FF00FF00>" + P + L"<reset> hits <color:#FFFF8000>" + Z +
                                  L"<reset> for <color:#FF00FF00>12<reset> damage.");
        EXPECT_EQ(Last(k), L"<color:#FF808080>(attack 30, defence 20, chance 55%) ");
        EXPECT_FLOAT_EQ(g.fBloodOverlayTime, 0.0f);
        EXPECT_EQ(pd.GetAchievementPoints(6), dwDealt + 12);
        // The creature hits the player: the overlay and the counter.
        r = Attack(z, lpPlayer, 7);
        EXPECT_EQ(g.HandleMessage(k.c, 20, 0, &r), Res_Ok);
        EXPECT_EQ(Last(k, 1), L"<color:#FFFF8000>" + Z + L"<reset> hits <color:#FF00FF00>" + P +
                                  L"<reset> for <color:#FF00FF00>7<reset> damage.");
        EXPECT_FLOAT_EQ(g.fBloodOverlayTime, 2.0f);
        EXPECT_EQ(pd.GetAchievementPoints(5), dwTaken + 7);
        // A miss: its own line, no overlay.
        g.fBloodOverlayTime = 0.0f;
        r = Attack(z, lpPlayer, 0);
        EXPECT_EQ(g.HandleMessage(k.c, 20, 0, &r), Res_Ok);
        EXPECT_EQ(Last(k, 1), L"<color:#FFFF8000>" + Z + L"<reset> misses <color:#FF00FF00>" + P + L"<reset>.");
        EXPECT_FLOAT_EQ(g.fBloodOverlayTime, 0.0f);
        // A name with markup and conversions reaches the HTML log escaped.
        wcscpy(z->GetCreatureData()->szName, L"<b>%s&%n");
        r = Attack(lpPlayer, z, 3);
        EXPECT_EQ(g.HandleMessage(k.c, 20, 0, &r), Res_Ok);
        EXPECT_GE(k.LogCount(L"attacks [&lt;b&gt;%s&amp;%n] and causes 3 damage [attack 30, defense 20, chance to hit 55]"),
                  1u);
        EXPECT_NE(Last(k, 1).find(L"<b>%s&%n"), std::wstring::npos) << "the name as text";
        // The kill: its line and the counters of the kill and the weapon.
        const unsigned long dwKills = pd.GetAchievementPoints(4);
        const unsigned long dwType = CScene_Game::GetKillAchievement(z->GetCreatureData()->iFamily);
        const unsigned long dwByType = dwType != CScene_Game::NoSlot ? pd.GetAchievementPoints(dwType) : 0;
        r = Attack(lpPlayer, z, 5);
        EXPECT_EQ(g.HandleMessage(k.c, 21, 0, &r), Res_Ok);
        EXPECT_EQ(Last(k), L"<color:#FF00FF00>" + P + L"<reset> has slain <color:#FFFF8000><b>%s&%n<reset>.");
        EXPECT_EQ(pd.GetAchievementPoints(4), dwKills + 1);
        if (dwType != CScene_Game::NoSlot)
            EXPECT_EQ(pd.GetAchievementPoints(dwType), dwByType + 1);
        // Moans under a seeded rand: a gender of neither kind plays none and
        // never fails.
        lpPlayer->GetCreatureData()->cGender = 2;
        srand(5);
        for (int i = 0; i < 50; ++i)
        {
            r = Attack(z, lpPlayer, 1);
            EXPECT_EQ(g.HandleMessage(k.c, 20, 0, &r), Res_Ok);
        }
    });
}

// A hit on the player moans in about one record in five, a female moan
// (500 Hz and 10 Hz up per letter) for gender 1, a male one (700 Hz and up)
// for gender 0, none for gender 2, as the seeded rand picks; heard in the
// sound capture.
TEST(InGameReports, MoansOfTheSeededPickAreHeardByGender)
{
    const std::wstring kCapture = CapturePath();
    if (kCapture.empty())
        GTEST_SKIP() << "KYR_AUDIO_CAPTURE is not set";
    RunInGameAlone([&](CInGame& k) {
        CKyr_DynamicEntity* z = ingametest::AddCreature(k, 2);
        ASSERT_NE(z, nullptr);
        CKyr_DynamicEntity* p = k.Player();
        ASSERT_TRUE(soundtest::SilentWithin(kCapture, 20));
        struct SCase
        {
            char cGender;
            bool bMoan;      // the seed's first draw moans
            unsigned n;      // moans of the gender
            double fLowest;  // the pitch of its first moan
        };
        const SCase kCases[] = {{1, true, 16, 500.0}, {0, true, 19, 700.0}, {1, false, 16, 0.0},
                                {2, true, 19, 0.0},   {1, true, 16, 500.0}, {0, true, 19, 700.0}};
        unsigned s = 1;
        for (const SCase& c : kCases)
        {
            s = SeedFrom(s + 1, c.bMoan);
            SCOPED_TRACE(testing::Message() << "gender " << int(c.cGender) << ", seed " << s);
            p->GetCreatureData()->cGender = c.cGender;
            std::srand(s);
            SKyr_AttackResult r = Attack(z, p, 1);
            EXPECT_EQ(k.g->HandleMessage(k.c, 20, 0, &r), Res_Ok);
            if (c.fLowest == 0.0)
            {
                EXPECT_FALSE(HasSound(ListenToCapture(kCapture, 1000)));
                continue;
            }
            // The whole moan: the first piece that sounds and what follows.
            std::string kHeard = soundtest::HeardWithin(kCapture, 15);
            ASSERT_TRUE(HasSound(kHeard));
            kHeard += ListenToCapture(kCapture, 400);
            EXPECT_NEAR(CapturedToneFrequency(kHeard), c.fLowest + 10.0 * PickOf(s, c.n), 4.0);
            ASSERT_TRUE(soundtest::SilentWithin(kCapture, 20));
        }
    });
}

// An achievement report stores the statistics: through the Steam stand-in
// the statistics file gains the counter's value; a report of no achievement
// stores nothing.
TEST(InGameReports, AnAchievementStoresTheStatisticsFile)
{
    CTestFiles kFiles;
    const std::wstring kStats = kFiles.Path(L"steam_stats.txt");
    RunInGame([&](CInGame& k) {
        struct SSteamOff
        {
            ~SSteamOff()
            {
                SteamLocal_Reset();
                DeInitializeSteamStats();
                DeInitializeSteam();
            }
        } kOff;
        SteamLocal_Configure(480, 1, kStats.c_str());
        ASSERT_EQ(InitializeSteam(), 1);
        ASSERT_EQ(InitializeSteamStats(), 1);
        SteamMoveTime();
        const std::string kBefore = ReadText(kStats);
        const std::string kName = Kyr_GetSteamStats()[6].lpApiName;
        k.World()->GetPlayerData()->IncreaseAchievementPoints(6, 12, k.World());
        const std::string kLine = "stat: " + kName + " " + std::to_string(SteamReadStat(6));
        EXPECT_EQ(kBefore.find(kLine), std::string::npos);
        EXPECT_EQ(k.g->HandleMessage(k.c, 27, 6, nullptr), Res_Ok);
        const std::string kAfter = ReadText(kStats);
        EXPECT_GT(kAfter.size(), kBefore.size());
        EXPECT_NE(kAfter.find(kLine), std::string::npos) << kAfter.substr(0, 400);
        // Counter 143 has no achievement: the file stays as it was.
        k.World()->GetPlayerData()->IncreaseAchievementPoints(6, 5, k.World());
        EXPECT_EQ(k.g->HandleMessage(k.c, 27, 143, nullptr), Res_Ok);
        EXPECT_EQ(ReadText(kStats), kAfter);
    });
}

TEST(InGameReports, AchievementsShowTheirTitleAndTheFlash)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        struct SCase
        {
            unsigned long n;
            const wchar_t* lpTitle;
        };
        for (const SCase& c : {SCase{108, L"Achievement 108"}, SCase{109, L"Achievement 110"},
                               SCase{142, L"Achievement 143"}, SCase{143, nullptr}, SCase{0xFFFFFFFF, nullptr}})
        {
            SCOPED_TRACE(c.n);
            k.World()->GetTitle() = L"before";
            const unsigned long dwEntities = k.Level()->GetNumDynamicEntities();
            EXPECT_EQ(g.HandleMessage(k.c, 27, c.n, nullptr), Res_Ok);
            EXPECT_EQ(std::wstring(k.World()->GetTitle().Get()), c.lpTitle ? c.lpTitle : L"before");
            EXPECT_EQ(k.Level()->GetNumDynamicEntities(), dwEntities + (c.lpTitle ? 1 : 0));
        }
        // The flash: no speed, no delay, gone at its animation's end, moved
        // every frame, at the player.
        CKyr_DynamicEntity* f = g._SpawnCastingFlash(k.World(), *k.Player()->GetVS());
        ASSERT_NE(f, nullptr);
        EXPECT_NE(f->GetFlags() & CKyr_Entity::Flag_DestroyOnAnimEnd, 0u);
        EXPECT_NEAR(f->GetVS()->kPosition.x, k.Player()->GetVS()->kPosition.x, 1e-4f);
    });
}
