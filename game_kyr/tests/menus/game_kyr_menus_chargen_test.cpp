// The character creation pages on their layouts with a preview level and no
// engine: the race buttons, the ability points and their random spread, the
// head and hair steps and the palette picks, the difficulty rules, the
// generated names and the written account read back with the server's
// account record; the custom difficulty rows.
#include "game_kyr_test_chargen.h"
#include "game_kyr_test_profiles.h"

#include "game_gui_controls.h"
#include "game_scene_chargen_abilities.h"
#include "game_scene_chargen_appearance.h"
#include "game_scene_chargen_diffcustom.h"
#include "game_scene_chargen_name.h"
#include "game_scene_chargen_racegender.h"

#include "game_kyr_server_user.h"

#include "ulmex_kyr_database_names.h"
#include "ulmex_kyr_database_playerdata.h"

#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_system_language.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using chargen_test::CPageFixture;
using chargen_test::MouseTo;
using chargen_test::Toggle;

namespace
{
// The codes a page sends to its parent, in order. In these tests "x" and "previous" send 1 and
// "next" sends 2; the name page also sends 3 when "custom" is chosen and 4 for another difficulty.
typedef std::vector<unsigned long> Codes;

// Gives -1 for a missing window or one that is no check box, so a wrong name fails against both 0
// and 1. The type is checked before the cast, which does no check itself.
int Pressed(CG_Window* lp)
{
    return lp && lp->GetType() == GuiType_CheckBox ? static_cast<CG_CheckBox*>(lp)->GetPressed() : -1;
}
std::wstring Caption(CG_Window* lp) { return GameGui_GetCaption(lp); }
} // namespace

// [SECTION] Race and gender

TEST(RaceGenderPage, EachButtonSetsItsRaceAndGenderAloneAndEnteringResetsHeadAndHair)
{
    CPageFixture<CScene_CharGen_RaceGender> f(L"mainmenu_chargen_racegender.guiscript");
    f.kPage.SetLevel(&f.kLevel);
    EXPECT_EQ(Pressed(f.Named(L"humanmale")), 1);
    // Values that differ from what Activate must leave behind: head and hair go back to 0, and the
    // race follows the button that is on, not the creature.
    f.Creature().iHead = 5;
    f.Creature().iHair = 3;
    f.Creature().cRace = 2;
    f.kPage.Activate(0, nullptr);
    EXPECT_EQ(f.Creature().iHead, 0);
    EXPECT_EQ(f.Creature().iHair, 0);
    EXPECT_EQ(f.Creature().cRace, 0) << "humanmale is on after InitGui";
    EXPECT_TRUE(f.lpWindow->IsVisible());
    // Race 0 is human, 1 danian and 2 elf; gender 1 is female. The rows stand in the order of the
    // page's own button entries, which the loop compares by index.
    const struct
    {
        const wchar_t* lpName;
        unsigned char cRace, cGender;
    } kTable[] = {{L"humanmale", 0, 0}, {L"humanfemale", 0, 1}, {L"elfmale", 2, 0},
                  {L"elffemale", 2, 1}, {L"danianmale", 1, 0},  {L"danianfemale", 1, 1}};
    for (unsigned long i = 0; i < 6; ++i)
    {
        EXPECT_EQ(std::wstring(CScene_CharGen_RaceGender::GetButtonEntry(i).lpName), kTable[i].lpName);
        // Set again in every round, so that each button has to reset the head itself. The rebuild
        // count is read before the click because one click must cause exactly one rebuild, even in
        // round 0, where humanmale is on already.
        f.Creature().iHead = 7;
        const unsigned long dwRebuilds = f.kLevel.GetNumRebuilds();
        Toggle(f.h.lpRoot, f.Named(kTable[i].lpName));
        EXPECT_EQ(f.Creature().cRace, kTable[i].cRace) << kTable[i].lpName;
        EXPECT_EQ(f.Creature().cGender, kTable[i].cGender) << kTable[i].lpName;
        EXPECT_EQ(f.Creature().iHead, 0);
        EXPECT_EQ(f.kLevel.GetNumRebuilds(), dwRebuilds + 1);
        for (unsigned long j = 0; j < 6; ++j)
            EXPECT_EQ(Pressed(f.Named(kTable[j].lpName)), i == j ? 1 : 0) << kTable[i].lpName << " " << j;
    }
    // A click on the button that is on keeps it on.
    Toggle(f.h.lpRoot, f.Named(L"danianfemale"));
    EXPECT_EQ(Pressed(f.Named(L"danianfemale")), 1);
    // "elffemale", away and back: the last button is applied again.
    Toggle(f.h.lpRoot, f.Named(L"elffemale"));
    f.kPage.Deactivate(0, nullptr);
    // The creature is changed behind the page's back. Activate has to bring back race 2 and gender
    // 1 from the button that stayed on.
    f.Creature().cRace = 0;
    f.Creature().cGender = 0;
    f.Creature().iHair = 4;
    f.kPage.Activate(0, nullptr);
    EXPECT_EQ(f.Creature().cRace, 2);
    EXPECT_EQ(f.Creature().cGender, 1);
    EXPECT_EQ(f.Creature().iHair, 0);
}

TEST(RaceGenderPage, CodesAndMessagesWithAndWithoutAPreview)
{
    // SetLevel is left out on purpose: the page has no preview creature here, yet its buttons and
    // codes must work.
    CPageFixture<CScene_CharGen_RaceGender> f(L"mainmenu_chargen_racegender.guiscript");
    f.kPage.Activate(0, nullptr); // no preview: nothing to reset, no crash
    Toggle(f.h.lpRoot, f.Named(L"elfmale"));
    EXPECT_EQ(Pressed(f.Named(L"elfmale")), 1);
    gui_test::Click(f.Named(L"x"));
    gui_test::Click(f.Named(L"previous"));
    gui_test::Click(f.Named(L"next"));
    gui_test::Click(f.Named(L"panel_title"));
    // Three codes from four clicks: the click on "panel_title" sends none.
    EXPECT_EQ(f.kParent.kCodes, (Codes{1, 1, 2}));
    CScene_CharGen_RaceGender& p = f.kPage;
    // Called directly to see the return values alone: resize and click messages count as handled,
    // while a move or a copied message is passed on.
    EXPECT_EQ(p.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Resize, 0, nullptr), Processed);
    EXPECT_EQ(p.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Clicked, 0, nullptr), Processed);
    EXPECT_EQ(p.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Move, 0, nullptr), Unprocessed);
    EXPECT_EQ(p.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_CopyMessage, 0, nullptr), Unprocessed);
}

namespace
{
// A race page whose lines go to a list instead of a font.
class CRecordingRacePage : public CScene_CharGen_RaceGender
{
public:
    // One recorded call. The text is copied into a string, so the record does not depend on the
    // pointer the page passed.
    struct SLine
    {
        float x, y;
        CMath_Color c;
        std::wstring kText;
    };
    // Takes the place of the drawing call and ignores the font, so the description can be tested
    // without a font or a device. Lines are added in call order, and the test relies on that
    // order.
    Result RenderLine(CGraphics_Font*, float x, float y, const SFontData& kData, const wchar_t* lpText) override
    {
        kLines.push_back({x, y, kData.Color, lpText});
        return Res_Ok;
    }
    std::vector<SLine> kLines;
};
} // namespace

TEST(RaceGenderPage, TheDescriptionDrawsItsRacesLinesTenTimesAndNeverTheUnusedTexts)
{
    CPageFixture<CRecordingRacePage> f(L"mainmenu_chargen_racegender.guiscript");
    CSys_Language kLanguage;
    // The path is relative, so the test has to run from the folder that holds "languages".
    ASSERT_EQ(kLanguage.AppendFromFile(L"languages\\kyr\\english\\chargen.txt", 0), Res_Ok);
    f.kPage.LoadTexts(&kLanguage);
    f.kPage.DrawRaceDescription();
    EXPECT_TRUE(f.kPage.kLines.empty()) << "no preview, no description";
    f.kPage.SetLevel(&f.kLevel);
    CG_Window* lpList = f.Named(L"list");
    ASSERT_NE(lpList, nullptr);
    // Text numbers by race. The ranges end before 3, 9 and 15, the texts that are loaded but must
    // not be drawn. Race 3 has no description at all.
    const struct
    {
        unsigned char cRace;
        std::vector<unsigned long> kTexts;
    } kCases[] = {{0, {0, 1, 2}}, {2, {4, 5, 6, 7, 8}}, {1, {10, 11, 12, 13, 14}}, {3, {}}};
    for (const auto& c : kCases)
    {
        f.kPage.kLines.clear();
        f.Creature().cRace = c.cRace;
        f.kPage.DrawRaceDescription();
        // Ten passes over the texts of the race: 30 lines for humans, 50 for elves and danians,
        // none for race 3. With none the loop below does not run, so its modulo never divides by
        // zero.
        ASSERT_EQ(f.kPage.kLines.size(), 10 * c.kTexts.size()) << int(c.cRace);
        for (size_t n = 0; n < f.kPage.kLines.size(); ++n)
        {
            const CRecordingRacePage::SLine& l = f.kPage.kLines[n];
            const size_t i = n % c.kTexts.size();
            EXPECT_EQ(l.x, lpList->GetScreenX() + 20.0f);
            EXPECT_EQ(l.y, lpList->GetScreenY() + 20.0f * (i + 1));
            EXPECT_EQ(l.kText, f.kPage.GetText(c.kTexts[i])->Get());
            EXPECT_NEAR(l.c.g, 0.8706f, 1e-5f);
            EXPECT_NEAR(l.c.b, 0.4706f, 1e-5f);
            EXPECT_EQ(l.c.r, 1.0f);
            EXPECT_EQ(l.c.a, 1.0f);
            for (unsigned long dwUnused : {3ul, 9ul, 15ul})
                EXPECT_NE(l.kText, f.kPage.GetText(dwUnused)->Get());
        }
    }
    EXPECT_EQ(std::wstring(f.kPage.GetText(3)->Get()), L"Humans build walled towns by rivers.")
        << "the unused texts are loaded all the same";
    // The window's own post-child render draws; a render without the flag does not.
    f.kPage.kLines.clear();
    // The last case left race 3, which draws nothing; without a race that has texts the check of
    // the render flag would prove nothing.
    f.Creature().cRace = 0;
    f.kPage.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Render, 0, nullptr);
    EXPECT_TRUE(f.kPage.kLines.empty());
    EXPECT_EQ(f.kPage.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Render, GUIState_PostChildRender, nullptr),
              Processed);
    // Three human texts drawn ten times.
    EXPECT_EQ(f.kPage.kLines.size(), 30u);
}

// [SECTION] Ability scores

namespace
{
typedef CScene_CharGen_AbilityScores A;
// An ability page tied to the fixture's level. The page writes its results into that level's
// creature, and the helpers read them from there.
struct SAbilities : CPageFixture<A>
{
    SAbilities() : CPageFixture<A>(L"mainmenu_chargen_abilityscores.guiscript") { kPage.SetLevel(&kLevel); }
    // Reads the scores through the page's own index, in the order strength, dexterity, vitality,
    // intelligence, charisma; the expected lists use the same order.
    std::vector<int> Scores()
    {
        std::vector<int> k;
        for (unsigned long i = 0; i < A::NumAbilities; ++i)
            k.push_back(*A::Score(&Creature(), i));
        return k;
    }
    int Points() { return Creature().iAbilityPoints; }
};
const wchar_t* const kRaise[] = {L"str_pt", L"dex_pt", L"vit_pt", L"int_pt", L"cha_pt"};
const wchar_t* const kLower[] = {L"str_down", L"dex_down", L"vit_down", L"int_down", L"cha_down"};
} // namespace

TEST(AbilityPage, AHumanStartsEvenWithFifteenPointsAndNextDisabled)
{
    SAbilities f;
    // A leftover score that the reset in Activate has to replace with 10.
    f.Creature().iStrength = 17;
    f.kPage.Activate(0, nullptr);
    EXPECT_EQ(f.Scores(), (std::vector<int>{10, 10, 10, 10, 10}));
    EXPECT_EQ(f.Points(), 15);
    for (const wchar_t* lpLabel : {L"str", L"dex", L"vit", L"int", L"cha"})
        EXPECT_EQ(Caption(f.Named(lpLabel)), L"10") << lpLabel;
    EXPECT_EQ(Caption(f.Named(L"pointsleft")), L"15");
    // In these tests health is 14 plus vitality and faith 14 plus intelligence, so a score of 10
    // gives 24. The caption shows value and maximum, and both are stored in the creature too.
    EXPECT_EQ(Caption(f.Named(L"health")), L"24/24");
    EXPECT_EQ(Caption(f.Named(L"faith")), L"24/24");
    EXPECT_EQ(f.Creature().iHealthMax, 24);
    EXPECT_EQ(f.Creature().GetHealth(), 24);
    EXPECT_EQ(f.Creature().GetManaMax(), 24);
    EXPECT_EQ(f.Creature().GetMana(), 24);
    // "next" stays off while points are left; here all 15 are.
    EXPECT_FALSE(f.Named(L"next")->IsEnabled());
}

TEST(AbilityPage, RaisingAndLoweringFollowTheCostRule)
{
    // Each row: clicks from the reset human, then the scores and points.
    struct SCase
    {
        const char* lpWhat;
        std::vector<const wchar_t*> kClicks;
        std::vector<int> kScores;
        int iPoints;
    };
    // A raise costs 1 below 15, then 2 from 15, 3 from 16, 4 from 17 and 5 from 18. Eleven clicks
    // on dexterity pay 5 + 2 + 3 + 4 = 14 and reach 18; the last two of them cannot be paid with
    // the 1 point left. Lowering intelligence and strength to 8 returns 4 points, which makes 5,
    // and the final raise to 19 uses them up.
    const SCase kCases[] = {
        {"five raises cost 5", {L"str_pt", L"str_pt", L"str_pt", L"str_pt", L"str_pt"}, {15, 10, 10, 10, 10}, 10},
        {"the sixth costs 2",
         {L"str_pt", L"str_pt", L"str_pt", L"str_pt", L"str_pt", L"str_pt"},
         {16, 10, 10, 10, 10},
         8},
        {"lowering from 16 refunds 2",
         {L"str_pt", L"str_pt", L"str_pt", L"str_pt", L"str_pt", L"str_pt", L"str_down"},
         {15, 10, 10, 10, 10},
         10},
        {"8 is the floor", {L"cha_down", L"cha_down", L"cha_down", L"cha_down"}, {10, 10, 10, 10, 8}, 17},
        {"a raise the points cannot pay does nothing",
         {L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt",
          L"dex_pt"},
         {10, 18, 10, 10, 10},
         1},
        {"no ceiling but the points",
         {L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt", L"dex_pt",
          L"dex_pt", L"int_down", L"int_down", L"str_down", L"str_down", L"dex_pt"},
         {8, 19, 10, 8, 10},
         0},
    };
    // A new fixture for every case, so no clicks or points carry over.
    for (const SCase& c : kCases)
    {
        SAbilities f;
        f.kPage.Activate(0, nullptr);
        for (const wchar_t* lpClick : c.kClicks)
            gui_test::Click(f.Named(lpClick));
        EXPECT_EQ(f.Scores(), c.kScores) << c.lpWhat;
        EXPECT_EQ(f.Points(), c.iPoints) << c.lpWhat;
        EXPECT_EQ(Caption(f.Named(L"pointsleft")), std::to_wstring(c.iPoints)) << c.lpWhat;
        // Points of 0 are the only state in which the page lets the player go on.
        EXPECT_EQ(f.Named(L"next")->IsEnabled(), c.iPoints == 0 ? 1 : 0) << c.lpWhat;
    }
    // Keeps a raise followed by a lowering neutral. If the two rules drifted apart at some score,
    // clicking up and down there would gain or lose points.
    for (int s = 8; s <= 30; ++s)
        EXPECT_EQ(A::LowerRefund(s + 1), A::RaiseCost(s)) << "lowering refunds what the raise cost, " << s;
}

TEST(AbilityPage, VitalityAndIntelligenceGiveHealthAndFaith)
{
    SAbilities f;
    f.kPage.Activate(0, nullptr);
    // Four raises bring vitality to 14 and health to 28; the two raises of intelligence below give
    // 12 and faith 26.
    for (int i = 0; i < 4; ++i)
        gui_test::Click(f.Named(L"vit_pt"));
    gui_test::Click(f.Named(L"int_pt"));
    gui_test::Click(f.Named(L"int_pt"));
    EXPECT_EQ(Caption(f.Named(L"health")), L"28/28");
    EXPECT_EQ(Caption(f.Named(L"faith")), L"26/26");
    EXPECT_EQ(f.Creature().iHealthMax, 28);
    EXPECT_EQ(f.Creature().GetHealth(), 28);
    EXPECT_EQ(f.Creature().GetManaMax(), 26);
    EXPECT_EQ(f.Creature().GetMana(), 26);
    gui_test::Click(f.Named(L"vit_down"));
    EXPECT_EQ(Caption(f.Named(L"health")), L"27/27");
    EXPECT_EQ(f.Creature().GetHealth(), 27) << "the maximum is lowered first, then the value follows";
}

TEST(AbilityPage, ElvesAndDaniansStartFromTheirRacesScores)
{
    // Elves trade a point of strength for intelligence and danians one of vitality for dexterity,
    // so each race starts with a sum of 50. Race 3 starts like a human. Health and faith follow:
    // vitality 9 gives 23, intelligence 11 gives 25.
    const struct
    {
        unsigned char cRace;
        std::vector<int> kScores;
        const wchar_t* lpHealth;
        const wchar_t* lpFaith;
    } kCases[] = {{2, {9, 10, 10, 11, 10}, L"24/24", L"25/25"},
                  {1, {10, 11, 9, 10, 10}, L"23/23", L"24/24"},
                  {3, {10, 10, 10, 10, 10}, L"24/24", L"24/24"}};
    for (const auto& c : kCases)
    {
        SAbilities f;
        f.Creature().cRace = c.cRace;
        f.kPage.Activate(0, nullptr);
        EXPECT_EQ(f.Scores(), c.kScores) << int(c.cRace);
        EXPECT_EQ(f.Points(), 15);
        EXPECT_EQ(Caption(f.Named(L"health")), c.lpHealth);
        EXPECT_EQ(Caption(f.Named(L"faith")), c.lpFaith);
    }
}

TEST(AbilityPage, RandomSpreadsSpendEveryPointAndReplayTheRuntimesRand)
{
    // Known spreads under srand (seed), as the runtime's rand gives them.
    const struct
    {
        unsigned char cRace;
        unsigned int dwSeed;
        std::vector<int> kScores;
    } kKnown[] = {
        {0, 1, {13, 13, 13, 12, 14}}, {0, 2, {15, 14, 12, 12, 12}}, {0, 1234, {11, 14, 11, 16, 12}},
        {1, 1, {13, 14, 12, 12, 14}}, {1, 2, {15, 15, 11, 12, 12}}, {1, 1234, {11, 15, 10, 16, 12}},
        {2, 1, {12, 13, 13, 13, 14}}, {2, 2, {14, 14, 12, 13, 12}}, {2, 1234, {10, 14, 11, 16, 13}},
    };
    for (const auto& k : kKnown)
    {
        SAbilities f;
        f.Creature().cRace = k.cRace;
        f.kPage.Activate(0, nullptr);
        // Seeded after Activate and directly before the click, so that no earlier use of rand can
        // shift the sequence.
        srand(k.dwSeed);
        gui_test::Click(f.Named(L"randomize"));
        EXPECT_EQ(f.Scores(), k.kScores) << int(k.cRace) << " " << k.dwSeed;
    }
    for (unsigned char cRace = 0; cRace < 3; ++cRace)
    {
        SAbilities f;
        f.Creature().cRace = cRace;
        f.kPage.Activate(0, nullptr);
        for (unsigned int dwSeed = 0; dwSeed < 1000; ++dwSeed)
        {
            srand(dwSeed);
            f.kPage.RandomizeAbilities();
            // The direct call above goes round the button click, so the test refreshes "next"
            // itself before looking at it. Further down, the click on "randomize" does both.
            f.kPage.UpdateNextButton();
            ASSERT_EQ(f.Points(), 0) << int(cRace) << " " << dwSeed;
            ASSERT_TRUE(f.Named(L"next")->IsEnabled());
            // The spread has to respect the same floor of 8 as the lowering buttons.
            for (int s : f.Scores())
                ASSERT_GE(s, 8);
        }
    }
    SAbilities f;
    f.kPage.Activate(0, nullptr);
    gui_test::Click(f.Named(L"randomize"));
    EXPECT_TRUE(f.Named(L"next")->IsEnabled());
    gui_test::Click(f.Named(L"next"));
    gui_test::Click(f.Named(L"reset"));
    EXPECT_EQ(f.Points(), 15);
    EXPECT_EQ(f.Scores(), (std::vector<int>{10, 10, 10, 10, 10}));
    EXPECT_FALSE(f.Named(L"next")->IsEnabled());
    gui_test::Click(f.Named(L"next")); // disabled: no code
    // Leaves a raised score and a spent point behind, which the next Activate must undo.
    gui_test::Click(f.Named(L"str_pt"));
    f.kPage.Deactivate(0, nullptr);
    f.kPage.Activate(0, nullptr);
    EXPECT_EQ(f.Points(), 15) << "every visit starts from the reset";
    gui_test::Click(f.Named(L"x"));
    gui_test::Click(f.Named(L"previous"));
    // One 2 from the "next" that was enabled, then 1 for "x" and 1 for "previous". The click on
    // the disabled "next" must add nothing.
    EXPECT_EQ(f.kParent.kCodes, (Codes{2, 1, 1}));
}

// [SECTION] Appearance

namespace
{
typedef CScene_CharGen_Appearance AP;
// Unlike the fuzz test's fixture, this one sets no palette folder, so the page loads the palettes
// it finds by default.
struct SAppearance : CPageFixture<AP>
{
    SAppearance() : CPageFixture<AP>(L"mainmenu_chargen_appearance.guiscript") { kPage.SetLevel(&kLevel); }
    CG_Window* Skin() { return Named(L"headcolor"); }
    CG_Window* Hair() { return Named(L"haircolor"); }
};
} // namespace

TEST(AppearancePage, TheCountsAreTheLevelsAndSteppingWrapsBothWays)
{
    // The page's counts must equal those of the level functions for every pair, race 3 included,
    // or a step could choose a head or hair that the level does not have.
    for (unsigned char r = 0; r < 4; ++r)
        for (unsigned char g = 0; g < 2; ++g)
        {
            EXPECT_EQ(AP::GetNumHeads(r, g), Kyr_GetNumHeads(r, g)) << int(r) << int(g);
            EXPECT_EQ(AP::GetNumHairs(r, g), Kyr_GetNumHairs(r, g)) << int(r) << int(g);
        }
    EXPECT_EQ(AP::GetNumHeads(0, 0), 40u);
    EXPECT_EQ(AP::GetNumHairs(1, 0), 3u);
    struct SCase
    {
        unsigned char cRace, cGender;
        std::vector<const wchar_t*> kClicks;
        int iHead, iHair;
    };
    // Danian males have 3 hairs: one step back from 0 gives 2 and three steps forward return to 0.
    // Human males have 40 heads, so back, forward, forward goes 39, 0, 1. Two steps back from 0 to
    // 15 mean 17 hairs for human females. Race 3 has a count of 0, where wrapping with a plain
    // modulo would divide by zero.
    const SCase kCases[] = {
        {1, 0, {L"prev_hair"}, 0, 2},
        {1, 0, {L"next_hair", L"next_hair", L"next_hair"}, 0, 0},
        {2, 1, {L"prev_head"}, 19, 0},
        {1, 1, {L"prev_head"}, 9, 0},
        {0, 0, {L"prev_head", L"next_head", L"next_head"}, 1, 0},
        {0, 1, {L"prev_hair", L"prev_hair"}, 0, 15},
        {3, 0, {L"next_head", L"prev_hair"}, 0, 0}, // no styles: stays 0
    };
    for (const SCase& c : kCases)
    {
        SAppearance f;
        f.Creature().cRace = c.cRace;
        f.Creature().cGender = c.cGender;
        f.kPage.Activate(0, nullptr);
        const unsigned long dwRebuilds = f.kLevel.GetNumRebuilds();
        for (const wchar_t* lpClick : c.kClicks)
            gui_test::Click(f.Named(lpClick));
        EXPECT_EQ(f.Creature().iHead, c.iHead) << int(c.cRace) << int(c.cGender) << " " << c.kClicks[0];
        EXPECT_EQ(f.Creature().iHair, c.iHair) << int(c.cRace) << int(c.cGender) << " " << c.kClicks[0];
        // Each click rebuilds the preview once, also for race 3, where the style stays the same.
        EXPECT_EQ(f.kLevel.GetNumRebuilds(), dwRebuilds + c.kClicks.size());
    }
}

TEST(AppearancePage, PickerPositionsAreFlooredAndClamped)
{
    // The picker is floor((m - start) * 256 / size), kept within 0 to 255. For 102 in an area of
    // 100 from 52 this is 50 * 2.56 = 128; for 151.9 it is 255.7, so 255. An area of size 0 and a
    // position that is not a number both give 0. The huge values have to be limited before the
    // conversion to int, which is undefined for a float out of range.
    const struct
    {
        float m, start, size;
        int iPicker;
    } kCases[] = {
        {52, 52, 256, 0},     {52.9f, 52, 256, 0}, {180, 52, 256, 128}, {307, 52, 256, 255},
        {500, 52, 256, 255},  {10, 52, 256, 0},    {102, 52, 100, 128}, {151.9f, 52, 100, 255},
        {1e30f, 0, 100, 255}, {-1e30f, 0, 100, 0}, {5, 0, 0, 0},        {NAN, 0, 100, 0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(AP::PickerFromMouse(c.m, c.start, c.size), c.iPicker) << c.m << " " << c.start << " " << c.size;
}

TEST(AppearancePage, PressingAndDraggingOnAPalettePicksItsColour)
{
    SAppearance f;
    // Set before Activate, because the race decides which skin palette is loaded there.
    f.Creature().cRace = 1; // the danian skin palette
    f.kPage.Activate(0, nullptr);
    ASSERT_EQ(f.kPage.GetPaletteBuffer(AP::Palette_Skin).GetWidth(), 256u);
    ASSERT_EQ(f.kPage.GetPaletteBuffer(AP::Palette_Hair).GetWidth(), 256u);
    // Before the first pick the picker stands in the middle of the palette.
    EXPECT_EQ(f.kPage.GetPicker(AP::Palette_Skin).x, 128);
    CG_Window* lpSkin = f.Skin();
    const float x0 = lpSkin->GetScreenX(), y0 = lpSkin->GetScreenY();
    // The press on the corner picks (0, 0) and also gives the palette the mouse focus, which the
    // drag after it needs.
    MouseTo(f.h.lpRoot, lpSkin, Message_LButtonDown, x0, y0);
    EXPECT_EQ(f.kPage.GetPicker(AP::Palette_Skin).x, 0);
    EXPECT_EQ(f.kPage.GetPicker(AP::Palette_Skin).y, 0);
    EXPECT_EQ(chargen_test::Packed(f.Creature().kHeadColor),
              chargen_test::PalettePixel(chargen_test::kDanianBase, 0, 0));
    // Dragged beyond the right edge, half way down.
    MouseTo(f.h.lpRoot, lpSkin, Message_MouseMove, x0 + lpSkin->GetWidth() + 40, y0 + lpSkin->GetHeight() / 2);
    EXPECT_EQ(f.kPage.GetPicker(AP::Palette_Skin).x, 255);
    // Half the height is 128 of 256, whatever height the layout gives the area; the x beyond the
    // edge is held at 255.
    EXPECT_EQ(f.kPage.GetPicker(AP::Palette_Skin).y, 128);
    const unsigned long dwSkin = chargen_test::PalettePixel(chargen_test::kDanianBase, 255, 128);
    // A difference of 1 is allowed, as a colour rounded on its way through the picture and the
    // floats can end one step off.
    EXPECT_TRUE(gui_test::Near(chargen_test::Packed(f.Creature().kHeadColor), dwSkin, 1))
        << std::hex << chargen_test::Packed(f.Creature().kHeadColor) << " " << dwSkin;
    MouseTo(f.h.lpRoot, lpSkin, Message_LButtonUp, x0 + 5, y0 + 5);
    // Takes the focus away by hand, so that the next move arrives as one without a held button.
    // The picker must still be at 255 after it, which also shows that the release at x0 + 5 picked
    // nothing.
    lpSkin->RemoveFocusMouseWindow();
    // Moves without a held button (no focus) change nothing.
    MouseTo(f.h.lpRoot, lpSkin, Message_MouseMove, x0 + 10, y0 + 10);
    EXPECT_EQ(f.kPage.GetPicker(AP::Palette_Skin).x, 255);
    // The hair palette gives the hair colour; the skin stays.
    CG_Window* lpHair = f.Hair();
    // A quarter of the width gives 64 of 256. The y is 10 units down, and its expected value is
    // worked out from the height of the area, which comes from the layout.
    MouseTo(f.h.lpRoot, lpHair, Message_LButtonDown, lpHair->GetScreenX() + lpHair->GetWidth() / 4,
            lpHair->GetScreenY() + 10);
    const AP::SPicker kHair = f.kPage.GetPicker(AP::Palette_Hair);
    EXPECT_EQ(kHair.x, 64);
    EXPECT_EQ(kHair.y, static_cast<int>(std::floor(10 * 256.0f / lpHair->GetHeight())));
    EXPECT_TRUE(gui_test::Near(chargen_test::Packed(f.Creature().kHairColor),
                               chargen_test::PalettePixel(chargen_test::kHairBase, kHair.x, kHair.y), 1));
    // The pick on the hair palette must not touch the head colour.
    EXPECT_TRUE(gui_test::Near(chargen_test::Packed(f.Creature().kHeadColor), dwSkin, 1));
    lpHair->RemoveFocusMouseWindow();
    // Away and back: head and hair 0, colours and pickers kept.
    f.Creature().iHead = 4;
    f.Creature().iHair = 2;
    // Copied before the page is left, to compare with after the return. Activate resets the style
    // numbers only; colours and pickers belong to the player's choice and stay.
    const CMath_Color kHead = f.Creature().kHeadColor;
    f.kPage.Deactivate(0, nullptr);
    EXPECT_EQ(f.kPage.GetPaletteBuffer(AP::Palette_Skin).GetWidth(), 0u) << "released while away";
    f.kPage.Activate(0, nullptr);
    EXPECT_EQ(f.Creature().iHead, 0);
    EXPECT_EQ(f.Creature().iHair, 0);
    EXPECT_EQ(chargen_test::Packed(f.Creature().kHeadColor), chargen_test::Packed(kHead));
    EXPECT_EQ(f.kPage.GetPicker(AP::Palette_Skin).x, 255);
    EXPECT_EQ(f.kPage.GetPicker(AP::Palette_Hair).x, 64);
    gui_test::Click(f.Named(L"x"));
    gui_test::Click(f.Named(L"previous"));
    gui_test::Click(f.Named(L"next"));
    EXPECT_EQ(f.kParent.kCodes, (Codes{1, 1, 2}));
}

TEST(AppearancePage, EveryRaceHasItsSkinPaletteAndOthersTheHumanOne)
{
    // Race 3 has no palette of its own and must fall back to the human one.
    const struct
    {
        unsigned char cRace;
        const int* lpBase;
    } kCases[] = {{0, chargen_test::kHumanBase},
                  {1, chargen_test::kDanianBase},
                  {2, chargen_test::kElvenBase},
                  {3, chargen_test::kHumanBase}};
    for (const auto& c : kCases)
    {
        SAppearance f;
        f.Creature().cRace = c.cRace;
        f.kPage.Activate(0, nullptr);
        // Places the picker directly, without mouse messages, so that only the choice of the
        // palette file is tested here.
        f.kPage.SetPicker(AP::Palette_Skin, 40, 200);
        // The table holds pointers, which no longer carry the length of the array; the three
        // values are copied into an array for PalettePixel.
        const int kBase[3] = {c.lpBase[0], c.lpBase[1], c.lpBase[2]};
        EXPECT_TRUE(gui_test::Near(chargen_test::Packed(f.kPage.GetPickedColor(AP::Palette_Skin)),
                                   chargen_test::PalettePixel(kBase, 40, 200), 1))
            << int(c.cRace);
    }
}

// [SECTION] Name and difficulty

namespace
{
typedef CScene_CharGen_Name N;
// The index of a name is also its difficulty number: easy 0, normal 1, hard 2, legendary 3, custom
// 4.
const wchar_t* const kDifficulties[] = {L"easy", L"normal", L"hard", L"legendary", L"custom"};

// The name page with its custom page beside it and a scratch folder for the
// accounts.
struct SNamePage : CPageFixture<N>
{
    SNamePage() : CPageFixture<N>(L"mainmenu_chargen_name.guiscript"), kFolder(L"menus_chargen_profiles")
    {
        lpCustomWindow = h.Load(chargen_test::Path(L"mainmenu_chargen_custom_difficulty.guiscript").c_str());
        kCustom.InitGui(lpCustomWindow);
        kPage.SetCustomDifficulty(&kCustom);
        kPage.SetLevel(&kLevel);
        kLevel.SetProfileFolder(kFolder.kPath.c_str());
    }
    // Sends one character message for each sign, then Return. The text is added to what the box
    // holds, so a test that needs a clean start empties the box first.
    void Type(const wchar_t* lpText)
    {
        CG_Window* lpBox = Named(L"name");
        for (const wchar_t* p = lpText; *p; ++p)
            h.lpRoot->SendMessage(lpBox, Message_Char, static_cast<unsigned long>(*p), nullptr);
        h.lpRoot->SendMessage(lpBox, Message_KeyDown, VK_RETURN, nullptr);
    }
    // The account the last "next" wrote, loaded back.
    CKyrCommon_Character* Written()
    {
        if (kUser.LoadFromFile(kLevel.GetLastProfilePath(), nullptr) != Res_Ok)
            return nullptr;
        return kUser.GetCurrentCharacter();
    }
    // The order is that of rows 1 to 7 on the custom page: row 3, for example, is the respawn
    // rate. The expected lists in the tests depend on it.
    static std::vector<unsigned long> Values(const CDataBase_PlayerData& p)
    {
        return {p.GetTotalMonsterHealth(), p.GetTotalMonsterFaith(),    p.GetCreatureRespawnRate(),
                p.GetMaxPlayerLevel(),     p.GetExperienceForLevelUp(), p.GetHealthFaithRegenerationSpeed(),
                p.GetItemCostWhenBuying()};
    }

    gametest::CProfileFolder kFolder;
    CScene_CharGen_DiffCustom kCustom;
    CG_Window* lpCustomWindow = nullptr;
    CKyrServer_User kUser;
};
} // namespace

TEST(NamePage, TheDifficultyButtonsAreOneGroupAndCustomOpensItsPage)
{
    SNamePage f;
    for (unsigned long i = 0; i < 5; ++i)
        EXPECT_EQ(Pressed(f.Named(kDifficulties[i])), i == 1 ? 1 : 0) << "normal is on after InitGui";
    f.kPage.Activate(0, nullptr);
    EXPECT_TRUE(f.kParent.kCodes.empty());
    Toggle(f.h.lpRoot, f.Named(L"custom"));
    Toggle(f.h.lpRoot, f.Named(L"easy"));
    Toggle(f.h.lpRoot, f.Named(L"hard"));
    // The group has no off state by click: a second click leaves "hard" on, yet the page sends its
    // code again, which gives the third 4.
    Toggle(f.h.lpRoot, f.Named(L"hard")); // on again, not off
    EXPECT_EQ(f.kParent.kCodes, (Codes{3, 4, 4, 4}));
    for (unsigned long i = 0; i < 5; ++i)
        EXPECT_EQ(Pressed(f.Named(kDifficulties[i])), i == 2 ? 1 : 0);
    // Leaves the page with "custom" on, the state that the next Activate must report. The codes
    // are cleared in between, so the 3 seen afterwards can come only from Activate.
    Toggle(f.h.lpRoot, f.Named(L"custom"));
    f.kPage.Deactivate(0, nullptr);
    f.kParent.kCodes.clear();
    f.kPage.Activate(0, nullptr);
    EXPECT_EQ(f.kParent.kCodes, Codes{3}) << "custom still on: the page opens at once";
    gui_test::Click(f.Named(L"x"));
    gui_test::Click(f.Named(L"previous"));
    gui_test::Click(f.Named(L"next")); // no name: nothing
    f.kPage.SetNameText(L" \t  ");
    gui_test::Click(f.Named(L"next")); // blanks only: nothing either
    // Only "x" and "previous" add codes; both clicks on "next" without a usable name stay silent
    // and, as the next check shows, write no file.
    EXPECT_EQ(f.kParent.kCodes, (Codes{3, 1, 1}));
    EXPECT_TRUE(f.kFolder.Files().empty());
    EXPECT_EQ(f.kPage.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Render, 0, nullptr), Processed);
    EXPECT_EQ(f.kPage.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Move, 0, nullptr), Unprocessed);
}

TEST(NamePage, TheDifficultyRulesAndTheSevenValues)
{
    struct SCase
    {
        std::vector<const wchar_t*> kOn; // buttons switched on directly
        unsigned long dwDifficulty;
    };
    // Later rules override earlier ones; "easy" counts only without "normal".
    const SCase kCases[] = {
        {{L"easy"}, 0},
        {{L"normal"}, 1},
        {{L"hard"}, 2},
        {{L"legendary"}, 3},
        {{L"custom"}, 4},
        {{L"easy", L"normal"}, 1},
        {{}, 1},
        {{L"easy", L"hard"}, 2},
        {{L"hard", L"legendary", L"custom"}, 4},
    };
    for (const SCase& c : kCases)
    {
        SNamePage f;
        // All buttons are switched off first, and SetPressed is used because clicks would let the
        // group keep a single one on. That allows the mixed states of the table, including none,
        // which counts as normal.
        for (const wchar_t* lpName : kDifficulties)
            static_cast<CG_CheckBox*>(f.Named(lpName))->SetPressed(0);
        for (const wchar_t* lpName : c.kOn)
            static_cast<CG_CheckBox*>(f.Named(lpName))->SetPressed(1);
        EXPECT_EQ(f.kPage.GetDifficulty(), c.dwDifficulty) << c.kOn.size();
        unsigned long v[7];
        f.kPage.GetCustomValues(c.dwDifficulty, v);
        // A fixed difficulty fills all seven values with its own number: hard gives seven times 2.
        // For custom the values come from the rows of the other page, which
        // CustomStoresTheFirstSevenRowsAndRowEightNothing checks.
        if (c.dwDifficulty != 4)
        {
            EXPECT_EQ(std::vector<unsigned long>(v, v + 7), std::vector<unsigned long>(7, c.dwDifficulty));
        }
    }
}

TEST(NamePage, HardThenNextWritesTheAccountAndReturns)
{
    SNamePage f;
    f.kPage.Activate(0, nullptr);
    f.Type(L"Test Hero");
    EXPECT_STREQ(f.Creature().szName, L"Test Hero") << "typing renames the preview";
    Toggle(f.h.lpRoot, f.Named(L"hard"));
    gui_test::Click(f.Named(L"next"));
    // The 4 comes from choosing "hard" and the 2 from "next", which goes on because there is a
    // name.
    EXPECT_EQ(f.kParent.kCodes, (Codes{4, 2}));
    ASSERT_EQ(f.kFolder.Files().size(), 1u);
    CKyrCommon_Character* lpCharacter = f.Written();
    ASSERT_NE(lpCharacter, nullptr);
    EXPECT_STREQ(f.kUser.GetLogin(), L"Test Hero");
    EXPECT_STREQ(f.kUser.GetPassword(), L"");
    EXPECT_EQ(lpCharacter->GetPlayerData().GetDifficulty(), 2u);
    EXPECT_EQ(SNamePage::Values(lpCharacter->GetPlayerData()), std::vector<unsigned long>(7, 2));
}

TEST(NamePage, CustomStoresTheFirstSevenRowsAndRowEightNothing)
{
    // The stored value is the button number less one: "34" is row 3, button 4, and stores 3. In
    // the long case row 3 is clicked twice and the later "33" wins with 2. Rows without a click
    // stay at 1, and the clicks in row 8 appear nowhere in the seven values.
    const struct
    {
        std::vector<const wchar_t*> kClicks;
        std::vector<unsigned long> kValues;
    } kCases[] = {
        {{}, {1, 1, 1, 1, 1, 1, 1}},
        {{L"34"}, {1, 1, 3, 1, 1, 1, 1}},
        {{L"11", L"24", L"34", L"33", L"41", L"52", L"63", L"74", L"84", L"81"}, {0, 3, 2, 0, 1, 2, 3}},
        {{L"84"}, {1, 1, 1, 1, 1, 1, 1}},
    };
    for (const auto& c : kCases)
    {
        SNamePage f;
        f.kPage.Activate(0, nullptr);
        f.Type(L"Row Tester");
        Toggle(f.h.lpRoot, f.Named(L"custom"));
        // The click on "custom" only sends a code to the parent, so the test opens the second page
        // itself. Its Activate sets each row to normal before the clicks.
        f.kCustom.Activate(0, nullptr);
        for (const wchar_t* lpButton : c.kClicks)
            Toggle(f.h.lpRoot, gui_test::Named(f.lpCustomWindow, lpButton));
        gui_test::Click(f.Named(L"next"));
        CKyrCommon_Character* lpCharacter = f.Written();
        ASSERT_NE(lpCharacter, nullptr);
        EXPECT_EQ(lpCharacter->GetPlayerData().GetDifficulty(), 4u);
        EXPECT_EQ(SNamePage::Values(lpCharacter->GetPlayerData()), c.kValues) << c.kClicks.size();
    }
}

TEST(NamePage, GeneratedNamesFollowTheRuntimesRandAndTheBoxLimit)
{
    // srand (1) draws 41, 18467, 6334, 26500: the human step gives Luka
    // (18467 mod 10) Dolind (41 mod 10), the race step first name 10 and
    // surname 4 of its lists.
    const struct
    {
        unsigned char cRace, cGender;
        const wchar_t* lpName;
    } kCases[] = {
        {0, 0, L"Novar Gorsky"},       {0, 1, L"Marzena Gorsky"},      {2, 0, L"Esodal Ras Vizivis"},
        {2, 1, L"Misara Ras Vizivis"}, {1, 0, L"Nizan Poresas Batar"}, {1, 1, L"Rinis Vil Batar"},
        {3, 0, L"Luka Dolind"},
    };
    for (const auto& c : kCases)
    {
        SNamePage f;
        f.Creature().cRace = c.cRace;
        f.Creature().cGender = c.cGender;
        // Seeded directly before the click, so the four draws of the generator start at the known
        // sequence.
        srand(1);
        gui_test::Click(f.Named(L"generatename"));
        EXPECT_STREQ(f.kPage.GetNameText(), c.lpName);
        EXPECT_STREQ(f.Creature().szName, c.lpName);
    }
    {
        SNamePage f;
        // Without a level there is no creature to give a race, so the name of the first step has
        // to stay and nothing is renamed.
        f.kPage.SetLevel(nullptr);
        srand(1);
        f.kPage.GenerateName();
        EXPECT_STREQ(f.kPage.GetNameText(), L"Luka Dolind") << "without a preview the human name stays";
    }
    // Find a seed that gives a danian male a 27-character name: the box keeps 20.
    SNamePage f;
    f.Creature().cRace = 1;
    f.Creature().cGender = 0;
    for (unsigned int dwSeed = 1; dwSeed < 20000; ++dwSeed)
    {
        // Predicts the name before generating it. The first two draws belong to the human step and
        // are thrown away; the next two give surname and first name, in that order.
        chargen_test::CRand r(dwSeed);
        r.Next();
        r.Next();
        const unsigned long s = r.Next(), n = r.Next();
        const std::wstring kFull =
            std::wstring(N::GetName(N::List_DanianMale, n % 30)) + L" " + N::GetName(N::List_DanianSurname, s % 30);
        if (kFull.size() != 27)
            continue;
        // The same seed for the real rand, so the page must arrive at the name just predicted. The
        // box and the preview must both hold the cut form.
        srand(dwSeed);
        f.kPage.GenerateName();
        EXPECT_EQ(std::wstring(f.kPage.GetNameText()), kFull.substr(0, 20));
        EXPECT_EQ(std::wstring(f.Creature().szName), kFull.substr(0, 20));
        break;
    }
    // Fails as well if the search found no seed, since then no name would have been generated in
    // this box.
    EXPECT_EQ(wcslen(f.kPage.GetNameText()), 20u);
    // Typing adds to the text, so the generated name is removed first. Of the 26 letters the box
    // takes 20, up to t.
    f.kPage.SetNameText(L"");
    f.Type(L"Abcdefghijklmnopqrstuvwxyz");
    EXPECT_STREQ(f.kPage.GetNameText(), L"Abcdefghijklmnopqrst");
}

TEST(NamePage, TheNameListsHoldThirtyNamesEach)
{
    // Collects the longest entry over all lists. At 17 characters, a blank after it leaves only 2
    // of the 20 for a second part, which is why generated names can be cut.
    size_t dwLongest = 0;
    for (unsigned long l = 0; l < N::NumNameLists; ++l)
        for (unsigned long i = 0; i < 30; ++i)
        {
            ASSERT_GT(wcslen(N::GetName(l, i)), 2u) << l << " " << i;
            dwLongest = std::max(dwLongest, wcslen(N::GetName(l, i)));
        }
    EXPECT_STREQ(N::GetName(N::List_HumanMale, 0), L"Lisor");
    EXPECT_STREQ(N::GetName(N::List_HumanMale, 29), L"Artan");
    EXPECT_STREQ(N::GetName(N::List_ElfSurname, 29), L"Ras Milin");
    EXPECT_STREQ(N::GetName(N::List_DanianFemale, 0), L"Erna Mas");
    EXPECT_STREQ(N::GetName(N::List_DanianSurname, 24), L"Astaka") << "listed twice, as the lists have it";
    // Index 30 is the first one past a list of thirty and has to give an empty name instead of
    // reading on.
    EXPECT_STREQ(N::GetName(N::List_HumanSurname, 30), L"");
    EXPECT_EQ(dwLongest, 17u);
}

// The whole creation on the pages, written and loaded back.
TEST(NamePage, TheWrittenAccountHoldsTheCreatedCharacter)
{
    // Four pages with their hosts and levels: too large for the stack.
    auto lpName = std::make_unique<SNamePage>();
    auto lpRace = std::make_unique<CPageFixture<CScene_CharGen_RaceGender>>(L"mainmenu_chargen_racegender.guiscript");
    auto lpAbilities = std::make_unique<CPageFixture<A>>(L"mainmenu_chargen_abilityscores.guiscript");
    auto lpLooks = std::make_unique<CPageFixture<AP>>(L"mainmenu_chargen_appearance.guiscript");
    SNamePage& f = *lpName;
    CPageFixture<CScene_CharGen_RaceGender>& kRace = *lpRace;
    CPageFixture<A>& kAbilities = *lpAbilities;
    CPageFixture<AP>& kLooks = *lpLooks;
    // All pages work on the level of the name page, so race, scores, looks and name meet in the
    // one creature that is written as the account.
    kRace.kPage.SetLevel(&f.kLevel);
    kAbilities.kPage.SetLevel(&f.kLevel);
    kLooks.kPage.SetLevel(&f.kLevel);
    // The order counts. The ability page takes its starting scores from the race when it is
    // activated, so the race must be chosen before; the appearance page sets head and hair to 0
    // when it is activated, so the clicks on them come after.
    kRace.kPage.Activate(0, nullptr);
    Toggle(kRace.h.lpRoot, kRace.Named(L"elffemale"));
    kAbilities.kPage.Activate(0, nullptr);
    // The elf row for seed 2 in the table of known spreads is 14, 14, 12, 13, 12, and the account
    // is expected to hold these scores.
    srand(2);
    gui_test::Click(kAbilities.Named(L"randomize"));
    kLooks.kPage.Activate(0, nullptr);
    // Two steps forward give head 2. The single step back from hair 0 wraps to the last one, 11,
    // as female elves have 12.
    gui_test::Click(kLooks.Named(L"next_head"));
    gui_test::Click(kLooks.Named(L"next_head"));
    gui_test::Click(kLooks.Named(L"prev_hair"));
    kLooks.kPage.SetPicker(AP::Palette_Skin, 30, 40);
    kLooks.kPage.SetPicker(AP::Palette_Hair, 200, 10);
    const CMath_Color kSkin = kLooks.kPage.GetPickedColor(AP::Palette_Skin);
    const CMath_Color kHair = kLooks.kPage.GetPickedColor(AP::Palette_Hair);
    // The test sets both colours itself in place of a mouse pick, and compares the loaded account
    // with these same values.
    f.Creature().kHeadColor = kSkin;
    f.Creature().kHairColor = kHair;
    f.kPage.Activate(0, nullptr);
    // Per cent sign, braces and a tab inside the name have to survive the file; only blanks and
    // tabs around a name are dropped.
    f.kPage.SetNameText(L"50% {odd}\tname");
    f.h.lpRoot->SendMessage(f.Named(L"name"), Message_KeyDown, VK_RETURN, nullptr);
    Toggle(f.h.lpRoot, f.Named(L"legendary"));
    gui_test::Click(f.Named(L"next"));
    CKyrCommon_Character* lpCharacter = f.Written();
    ASSERT_NE(lpCharacter, nullptr);
    const CDataBase_CreatureData& d = lpCharacter->GetData();
    EXPECT_STREQ(f.kUser.GetLogin(), L"50% {odd}\tname");
    EXPECT_STREQ(d.szName, L"50% {odd}\tname");
    EXPECT_EQ(d.cRace, 2);
    EXPECT_EQ(d.cGender, 1);
    EXPECT_EQ(d.iHead, 2);
    EXPECT_EQ(d.iHair, 11);
    EXPECT_EQ(chargen_test::Packed(d.kHeadColor), chargen_test::Packed(kSkin));
    EXPECT_EQ(chargen_test::Packed(d.kHairColor), chargen_test::Packed(kHair));
    EXPECT_TRUE(
        gui_test::Near(chargen_test::Packed(kSkin), chargen_test::PalettePixel(chargen_test::kElvenBase, 30, 40), 1));
    EXPECT_EQ(std::vector<int>({d.iStrength, d.iDexterity, d.iVitality, d.iIntelligence, d.iCharisma}),
              (std::vector<int>{14, 14, 12, 13, 12}));
    EXPECT_EQ(d.iAbilityPoints, 0);
    // Vitality 12 gives 26 health and intelligence 13 gives 27 faith, each stored as value and
    // maximum.
    EXPECT_EQ(d.iHealthMax, 26);
    EXPECT_EQ(d.iHealth, 26);
    EXPECT_EQ(d.iManaMax, 27);
    EXPECT_EQ(d.iMana, 27);
    EXPECT_EQ(d.iGold, 0);
    const CDataBase_PlayerData& p = lpCharacter->GetPlayerData();
    EXPECT_EQ(p.GetDifficulty(), 3u);
    EXPECT_EQ(SNamePage::Values(p), std::vector<unsigned long>(7, 3));
    // Differences from the initial reputation for an elf, by index; index 2 is the only one
    // raised. They show that the race chosen on the first page reached the player data.
    const int kElfReputations[6] = {-50, -100, 100, -50, -50, -50};
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_EQ(p.GetReputation(i), CDataBase_PlayerData::InitialReputation + kElfReputations[i]) << i;
}

// [SECTION] Custom difficulty

TEST(CustomDifficultyPage, RowsStartAtNormalAndHoldOneChoiceEach)
{
    CPageFixture<CScene_CharGen_DiffCustom> f(L"mainmenu_chargen_custom_difficulty.guiscript");
    // Rows and buttons count from 1, eight rows of four. After InitGui none is on, and a row
    // without a button on must still report normal.
    for (unsigned long r = 1; r <= 8; ++r)
        for (unsigned long c = 1; c <= 4; ++c)
        {
            ASSERT_NE(f.kPage.GetButton(r, c), nullptr) << r << c;
            EXPECT_EQ(f.kPage.GetButton(r, c)->GetPressed(), 0) << "all off after InitGui";
        }
    EXPECT_EQ(f.kPage.GetCustomChoice(3), 1u) << "no button on gives normal";
    EXPECT_FALSE(f.lpWindow->IsVisible());
    // A choice made before Activate, which must not survive it: each row goes back to button 2.
    f.kPage.SelectInRow(5, 4);
    f.kPage.Activate(0, nullptr);
    EXPECT_TRUE(f.lpWindow->IsVisible());
    for (unsigned long r = 1; r <= 8; ++r)
    {
        // The choice is the button number less one, so button 2 gives 1.
        EXPECT_EQ(f.kPage.GetCustomChoice(r), 1u) << r;
        for (unsigned long c = 1; c <= 4; ++c)
            EXPECT_EQ(f.kPage.GetButton(r, c)->GetPressed(), c == 2 ? 1 : 0) << r << c;
    }
    Toggle(f.h.lpRoot, f.Named(L"34"));
    Toggle(f.h.lpRoot, f.Named(L"71"));
    Toggle(f.h.lpRoot, f.Named(L"71")); // on again, not off
    for (unsigned long c = 1; c <= 4; ++c)
        EXPECT_EQ(f.kPage.GetButton(3, c)->GetPressed(), c == 4 ? 1 : 0);
    // Button 4 of row 3 gives 3. In row 7 button 1 gives 0, and it is still on after the second
    // click because a row always keeps a choice.
    EXPECT_EQ(f.kPage.GetCustomChoice(3), 3u);
    EXPECT_EQ(f.kPage.GetCustomChoice(7), 0u);
    // Rows outside 1 to 8 read as normal, while choosing in such a row, or a button past 4, is
    // refused with an error.
    EXPECT_EQ(f.kPage.GetCustomChoice(0), 1u);
    EXPECT_EQ(f.kPage.GetCustomChoice(9), 1u);
    EXPECT_EQ(f.kPage.SelectInRow(9, 1), Res_Error);
    EXPECT_EQ(f.kPage.SelectInRow(1, 5), Res_Error);
    EXPECT_TRUE(f.kParent.kCodes.empty()) << "the page sends no codes";
    EXPECT_EQ(f.kPage.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Clicked, 0, nullptr), Processed);
    // A render message counts as handled only in the pass after the child windows, unlike on the
    // name page, which handles it without that flag too.
    EXPECT_EQ(f.kPage.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Render, 0, nullptr), Unprocessed);
    EXPECT_EQ(f.kPage.GuiMessageCallback(f.lpWindow, f.lpWindow, Message_Render, GUIState_PostChildRender, nullptr),
              Processed);
}
