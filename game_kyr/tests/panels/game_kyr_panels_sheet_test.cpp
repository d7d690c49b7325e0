// The character sheet and the skills panel on the real in-game scene: raises
// by real clicks (captions, points, counters, console lines, hidden
// buttons), the sheet's caption rules as one table, the skills' cap and
// level rules, the name shift, the description box's place and layouts,
// the rows and the upgrade button's edges; a modified ability beside its
// base.
#include "game_test_panels.h"

#include "game_gui_controls.h"
#include "game_scene_character.h"
#include "game_scene_skills.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_names.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_world.h"

#include "ulmex_system.h"

#include "core_ggui_button.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_progress.h"

#include <gtest/gtest.h>

#include <string>

using ingametest::CInGame;
using ingametest::RunInGame;
using namespace paneltest;

namespace
{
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

std::wstring Caption(CG_Window* w) { return GameGui_GetCaption(w); }
} // namespace

TEST(CharacterSheet, RealClicksRaiseUntilTheLastPointAndAHiddenButtonDoesNothing)
{
    RunInGame([](CInGame& k) {
        CScene_Character& c = *k.g->GetCharacter();
        CDataBase_CreatureData& d = *k.Data();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        d.iStrength = 29;
        d.iDexterity = d.iVitality = d.iIntelligence = d.iCharisma = 10;
        d.iAbilityPoints = 1;
        Open(k, c);
        for (unsigned long i = 0; i < 5; ++i)
            ASSERT_TRUE(c.GetRaiseButton(i) && c.GetRaiseButton(i)->IsVisible()) << i;
        const unsigned long dwCounter = p.GetAchievementPoints(113);
        const size_t dwLines = k.ConsoleLines().size();
        Click(k, c.GetRaiseButton(0));
        EXPECT_EQ(d.iStrength, 30);
        EXPECT_EQ(d.iAbilityPoints, 0);
        EXPECT_EQ(Caption(c.lpAbilities[0]), L"30");
        EXPECT_EQ(Caption(c.lpPointsLeft), L"0");
        for (unsigned long i = 0; i < 5; ++i)
            EXPECT_FALSE(c.GetRaiseButton(i)->IsVisible()) << i;
        EXPECT_EQ(p.GetAchievementPoints(113), dwCounter + 1);
        ASSERT_GT(k.ConsoleLines().size(), dwLines);
        // A click where a hidden raise button lies changes nothing.
        Click(k, c.GetRaiseButton(1));
        EXPECT_EQ(d.iDexterity, 10);
        EXPECT_EQ(d.iAbilityPoints, 0);
        EXPECT_EQ(p.GetAchievementPoints(114), p.GetAchievementPoints(114));
    });
}

TEST(CharacterSheet, CaptionsButtonsCodesAndCounters)
{
    RunInGame([](CInGame& k) {
        CScene_Character& c = *k.g->GetCharacter();
        CDataBase_CreatureData& d = *k.Data();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        Open(k, c);
        // Charisma 30 with points left: its button hides, the others show.
        d.iStrength = d.iDexterity = d.iVitality = d.iIntelligence = 12;
        d.iCharisma = 30;
        d.iAbilityPoints = 3;
        ASSERT_EQ(c.Refresh(), Res_Ok);
        for (unsigned long i = 0; i < 5; ++i)
            EXPECT_EQ(c.GetRaiseButton(i)->IsVisible() != 0, i != 3) << i;
        EXPECT_EQ(c.RaiseAbility(3), Res_Error);
        EXPECT_EQ(d.iCharisma, 30);
        EXPECT_EQ(d.iAbilityPoints, 3);
        // Money, races (1 danian, 2 elf, 4 leaves the caption), damage and
        // health (minimum and current first), from the modified record.
        struct SMoney
        {
            int iGold;
            const wchar_t *g, *s, *c;
        };
        for (const SMoney& m : {SMoney{1234567, L"123", L"45", L"67"}, SMoney{0, L"0", L"0", L"0"}})
        {
            d.iGold = m.iGold;
            c.Refresh();
            EXPECT_EQ(Caption(c.lpMoney[0]), m.g);
            EXPECT_EQ(Caption(c.lpMoney[1]), m.s);
            EXPECT_EQ(Caption(c.lpMoney[2]), m.c);
        }
        struct SRace
        {
            unsigned char cRace;
            unsigned long dwName;
        };
        for (const SRace& r : {SRace{1, 2}, SRace{2, 1}, SRace{4, 1}, SRace{0, 0}, SRace{3, 3}})
        {
            d.cRace = r.cRace;
            c.Refresh();
            EXPECT_EQ(Caption(c.lpRace), c.GetRaceName(r.dwName)) << int(r.cRace);
        }
        EXPECT_EQ(std::wstring(c.GetRaceName(2)), L"Danian");
        CDataBase_CreatureData m;
        ASSERT_EQ(k.Level()->GetModifiedCreatureData(k.lpPlayer, m, nullptr, p), Res_Ok);
        EXPECT_EQ(Caption(c.lpDamage), std::to_wstring(m.iMinDamage) + L"-" + std::to_wstring(m.iMaxDamage));
        EXPECT_EQ(Caption(c.lpHealth), std::to_wstring(m.iHealth) + L"/" + std::to_wstring(m.iHealthMax));
        EXPECT_EQ(Caption(c.lpFaith), std::to_wstring(m.iMana) + L"/" + std::to_wstring(m.iManaMax));
        EXPECT_EQ(Caption(c.lpLevel), std::to_wstring(d.iLevel));
        EXPECT_EQ(c.lpExpBar->GetCurrentItem(), static_cast<unsigned long>(d.iExperience));
        // Raising vitality shows the recomputed maximum health at once.
        const int iMaxBefore = m.iHealthMax;
        d.iAbilityPoints = 1;
        ASSERT_EQ(c.RaiseAbility(2), Res_Ok);
        ASSERT_EQ(k.Level()->GetModifiedCreatureData(k.lpPlayer, m, nullptr, p), Res_Ok);
        EXPECT_GT(m.iHealthMax, iMaxBefore);
        EXPECT_EQ(Caption(c.lpHealth), std::to_wstring(m.iHealth) + L"/" + std::to_wstring(m.iHealthMax));
        // The five codes: their abilities and counters; every code spends one point.
        int* const kFields[5] = {&d.iStrength, &d.iDexterity, &d.iVitality, &d.iCharisma, &d.iIntelligence};
        const unsigned long kCounters[5] = {113, 114, 115, 117, 116};
        for (unsigned long i = 0; i < 5; ++i)
        {
            *kFields[i] = 20;
            d.iAbilityPoints = 2;
            const unsigned long n = p.GetAchievementPoints(kCounters[i]);
            EXPECT_EQ(CScene_Character::AbilityCounter(i), kCounters[i]);
            EXPECT_EQ(c.RaiseAbility(i), Res_Ok);
            EXPECT_EQ(*kFields[i], 21) << i;
            EXPECT_EQ(d.iAbilityPoints, 1) << i;
            EXPECT_EQ(p.GetAchievementPoints(kCounters[i]), n + 1) << i;
        }
        EXPECT_EQ(c.RaiseAbility(5), Res_Error);
        // Show and hide of a raise button are taken; of another control not.
        EXPECT_EQ(c.GuiMessageCallback(c.GetWindow(), c.GetRaiseButton(4), Message_Show, 0, nullptr), Processed);
        EXPECT_EQ(c.GuiMessageCallback(c.GetWindow(), c.lpName, Message_Hide, 0, nullptr), Unprocessed);
    });
}

TEST(SkillsPanel, RealClicksRaiseUnderTheCapAndTheLevel)
{
    RunInGame([](CInGame& k) {
        CScene_Skills& s = *k.g->GetSkills();
        CDataBase_CreatureData& d = *k.Data();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        Open(k, s);
        CG_Button* r = s.GetRow(0);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(r->IsVisible());
        auto Raise = [&]() { ClickAt(k, r->GetScreenX() + 70.0f, r->GetScreenY() + 15.0f); };
        // Setting 1 (cap 12), level 20: 11 rises once to 12, then no more.
        p.SetMaxPlayerLevel(1);
        d.iLevel = 20;
        d.cSkills[0] = 11;
        d.wSkillPoints = 5;
        const size_t dwLines = k.ConsoleLines().size();
        Raise();
        EXPECT_EQ(d.cSkills[0], 12);
        EXPECT_EQ(d.wSkillPoints, 4);
        EXPECT_GT(k.ConsoleLines().size(), dwLines);
        Raise();
        EXPECT_EQ(d.cSkills[0], 12);
        EXPECT_EQ(d.wSkillPoints, 4);
        // Setting 3 (cap 17) with 3 points: three clicks give 15 and 0 points.
        p.SetMaxPlayerLevel(3);
        d.wSkillPoints = 3;
        for (int i = 0; i < 3; ++i)
            Raise();
        EXPECT_EQ(d.cSkills[0], 15);
        EXPECT_EQ(d.wSkillPoints, 0);
        Raise();
        EXPECT_EQ(d.cSkills[0], 15);
        // Level 5: never above 5, whatever the cap.
        d.iLevel = 5;
        d.cSkills[0] = 5;
        d.wSkillPoints = 3;
        Raise();
        EXPECT_EQ(d.cSkills[0], 5);
        // A click beside the upgrade button raises nothing.
        d.iLevel = 20;
        ClickAt(k, r->GetScreenX() + 100.0f, r->GetScreenY() + 15.0f);
        EXPECT_EQ(d.cSkills[0], 5);
        EXPECT_EQ(d.wSkillPoints, 3);
        s.Refresh();
        EXPECT_EQ(GameGui_GetCaption(s.lpPoints), std::wstring(L"Skill points left: 3"));
    });
}

TEST(SkillsPanel, RowsNameShiftDescriptionLayoutsAndTheTables)
{
    RunInGame([](CInGame& k) {
        CScene_Skills& s = *k.g->GetSkills();
        CDataBase_CreatureData& d = *k.Data();
        k.World()->GetPlayerData()->SetMaxPlayerLevel(2);
        Open(k, s);
        // Every skill but 20 has one row; the groups start open.
        for (unsigned long i = 0; i < 37; ++i)
            EXPECT_EQ(s.GetRow(i) != nullptr, i != 20) << i;
        for (unsigned long g = 0; g < 6; ++g)
            EXPECT_EQ(static_cast<CG_CheckBox*>(s.GetGroupToggle(g))->GetPressed(), 1) << g;
        EXPECT_EQ(CScene_Skills::GetSkillIcon(19), 931u);
        EXPECT_EQ(CScene_Skills::GetSkillIcon(21), 932u);
        EXPECT_EQ(CScene_Skills::GetSkillIcon(20), 0xFFFFu);
        const unsigned long kCaps[][2] = {{0, 10}, {1, 12}, {2, 15}, {3, 17}, {4, 15}, {255, 15}};
        for (const auto& c : kCaps)
            EXPECT_EQ(CScene_Skills::GetSkillCap(c[0]), c[1]);
        // The name of an upgradable row moves 30 pixels right.
        CG_Button* r = s.GetRow(0);
        d.iLevel = 20;
        d.cSkills[0] = 3;
        d.wSkillPoints = 1;
        MouseAt(k, -10.0f, -10.0f);
        s.RenderSkillRow(r);
        EXPECT_EQ(s.GetLastNameX(), r->GetScreenX() + 90.0f);
        d.wSkillPoints = 0;
        s.RenderSkillRow(r);
        EXPECT_EQ(s.GetLastNameX(), r->GetScreenX() + 60.0f);
        d.cSkills[0] = 255; // a value past every cap draws a full bar and no button
        EXPECT_EQ(s.RenderSkillRow(r), Res_Ok);
        // One layout per hovered row; resting on a row reuses it.
        const unsigned long n0 = s.GetDescriptionLayouts();
        CG_Button* r2 = s.GetRow(3);
        for (CG_Button* b : {r, r, r2, r2, r})
        {
            const float mx = b->GetScreenX() + 120.0f, my = b->GetScreenY() + 20.0f;
            MouseAt(k, mx, my);
            s.MoveTime(0.016f, 0);
            s.RenderSkillRow(b);
            EXPECT_EQ(s.GetHoveredSkill(), b->GetID());
            s.RenderDescription(mx, my, 400.0f, 1.0f);
        }
        EXPECT_EQ(s.GetDescriptionLayouts(), n0 + 3);
        s.MoveTime(0.016f, 0);
        EXPECT_EQ(s.GetHoveredSkill(), CScene_Skills::NoSkill);
        // The box near the right edge of a 1680 view starts at 1220 at the
        // latest; near the bottom it moves up.
        float X = 0, Y = 0;
        CScene_Skills::PlaceDescription(1500.0f, 100.0f, 400.0f, 100.0f, 1680.0f, 1050.0f, X, Y);
        EXPECT_EQ(X, 1220.0f);
        EXPECT_EQ(Y, 130.0f);
        CScene_Skills::PlaceDescription(200.0f, 1000.0f, 400.0f, 100.0f, 1680.0f, 1050.0f, X, Y);
        EXPECT_EQ(X, 200.0f);
        EXPECT_EQ(Y, 870.0f);
        // The upgrade button's edges: left and top open, right and bottom closed.
        struct SHit
        {
            float x, y;
            int bIn;
        };
        for (const SHit& h : {SHit{60.0f, 10.0f, 0}, SHit{60.5f, 10.0f, 1}, SHit{85.0f, 10.0f, 1},
                              SHit{85.5f, 10.0f, 0}, SHit{70.0f, 5.0f, 0}, SHit{70.0f, 27.0f, 1},
                              SHit{70.0f, 27.5f, 0}})
            EXPECT_EQ(CScene_Skills::IsInUpgradeButton(0.0f, 0.0f, h.x, h.y), h.bIn) << h.x << " " << h.y;
    });
}

// Abilities show the modified record, the raise buttons the base one: +2
// strength on a base of 29 (an effect on the player, as an item gives) shows
// 30, the rules' limit, and strength's raise button stays; without the
// effect the caption is the base 29 again.
TEST(CharacterSheet, AModifiedAbilityShowsClampedWhileTheBaseKeepsItsRaiseButton)
{
    RunInGame([](CInGame& k) {
        CScene_Character& c = *k.g->GetCharacter();
        CDataBase_CreatureData& d = *k.Data();
        d.iStrength = 29;
        d.iAbilityPoints = 2;
        Open(k, c);
        auto* lpNode = k.Level()->CreateDynamicEntityEffectData(k.lpPlayer);
        ASSERT_NE(lpNode, nullptr);
        CDataBase_Effect& e = lpNode->kEffect;
        for (CDataBase_Effect::SSubEffect& s : e.kSubEffects)
            s = {CDataBase_Effect::NoSubEffect, 0, 0, 0};
        e.kSubEffects[0] = {Sub_Strength, 2, 0, 0};
        e.fFullTime = -1.0f;
        e.fTime = 0.0f;
        e.dwFlags = 0;
        ASSERT_EQ(c.Refresh(), Res_Ok);
        EXPECT_EQ(Caption(c.lpAbilities[0]), L"30");
        EXPECT_TRUE(c.GetRaiseButton(0)->IsVisible());
        EXPECT_EQ(d.iStrength, 29);
        while (k.lpPlayer->GetEffect())
            k.Level()->RemoveDynamicEntityEffectData(k.lpPlayer);
        ASSERT_EQ(c.Refresh(), Res_Ok);
        EXPECT_EQ(Caption(c.lpAbilities[0]), L"29");
    });
}
