// The character panels on mutated trees: controls dropped, renamed, of
// another kind, of size 0 or negative, nested; a journal tree without
// "back" and a skills tree without "points". Each window binds, opens, runs
// frames under a moving mouse with clicks, draws and closes without a crash.
#include "game_test_panels.h"
#include "game_test_mutated_tree.h"

#include "game_scene_character.h"
#include "game_scene_journal.h"
#include "game_scene_questlog.h"
#include "game_scene_reputation.h"
#include "game_scene_skills.h"
#include "game_scene_spellbook.h"
#include "game_scene_teleport.h"
#include "game_scene_toolbar.h"

#include "ulmex_kyr_database_creaturedata.h"

#include "ulmex_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <random>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameThenEndBoot;
using namespace paneltest;

namespace
{
// Each name list serves two builders: MutatedTree, which gets it together with the random
// generator, and TreeWithout, which adds one child per entry in list order. A control name that a
// window looks up has to be listed here, or these trees won't offer it under that name.
const std::initializer_list<const wchar_t*> kJournalNames = {L"x", L"title", L"back", L"achpoints"};
const std::initializer_list<const wchar_t*> kCharacterNames = {
    L"name",   L"str",    L"dex",   L"vit",    L"cha",     L"int",        L"str_pt", L"dex_pt",
    L"vit_pt", L"cha_pt", L"int_pt", L"armor", L"attack",  L"damage",     L"defense", L"cold",
    L"fire",   L"electricity", L"acid", L"poison", L"disease", L"magic", L"level",  L"pointsleft",
    L"x",      L"expbar", L"race",  L"health", L"faith",   L"gold",       L"silver", L"copper"};
const std::initializer_list<const wchar_t*> kReputationNames = {L"x", L"list"};
const std::initializer_list<const wchar_t*> kSkillsNames = {L"x", L"panel_title", L"points", L"back"};
const std::initializer_list<const wchar_t*> kTeleportNames = {L"list", L"x", L"title", L"teleport", L"cancel"};
const std::initializer_list<const wchar_t*> kQuestLogNames = {
    L"x", L"character_name", L"location", L"quest_title", L"sort_active", L"sort_solved", L"sort_failed",
    L"sort_available", L"questlist", L"description"};
// "icon_0" stands here three times on purpose of nothing but repetition, so TreeWithout builds
// three siblings with that name and different ids, and the window has to bind with the name being
// ambiguous.
const std::initializer_list<const wchar_t*> kSpellbookNames = {
    L"title", L"x", L"box", L"createspell", L"createspell_off", L"effect0_box", L"icon_0", L"description",
    L"effect1_box", L"icon_0", L"level_box", L"icon_0", L"icon_1", L"area_box", L"progress", L"edit",
    L"check_caster", L"check_creature", L"check_area", L"icons_box", L"faith", L"icon_up", L"icon_down",
    L"level", L"randomname"};
const std::initializer_list<const wchar_t*> kToolbarNames = {L"up", L"down", L"set", L"exp", L"w0", L"w1", L"w2",
                                                             L"w3", L"w4", L"w5", L"w6", L"w7", L"w8", L"w9"};

// Binds w to the tree, opens it, runs frames with the mouse wandering over
// it and clicking, draws, closes and frees both.
void Exercise(CInGame& k, CScene_GameWindow* w, CG_Window* lpTree, std::mt19937& kRandom)
{
    // The window gets its scene, parent and data message before InitGui binds the tree, and it is
    // activated only once its controls are bound. The journal test below repeats the same order by
    // hand.
    k.lpSystem->InitalizeScene(w, 0);
    w->SetParent(k.g);
    w->HandleSystemMessage(0, 0, k.d);
    w->InitGui(lpTree);
    w->Activate(0, nullptr);
    CG_System* lpGui = k.lpSystem->GetGui();
    // The moduli overlap: frame 0 takes every branch, and frames 0, 3, 6, 9, 12 and 15 hold the
    // left button while time advances, so a press and its release never fall on the same instant.
    for (int f = 0; f < 16; ++f)
    {
        // The tree's screen position is read again in each frame, so the pointer follows a window
        // that has moved. Offsets run from 0 to 319 across and 0 to 239 down, which stays inside
        // the 500 by 400 root of TreeWithout.
        MouseAt(k, lpTree->GetScreenX() + static_cast<float>(kRandom() % 320),
                lpTree->GetScreenY() + static_cast<float>(kRandom() % 240));
        if (f % 3 == 0)
            lpGui->PressLMB();
        w->MoveTime(0.016f, f);
        if (f % 4 == 0)
            Frames(k, 1);
        else
            lpGui->MoveTime(0.016f);
        if (f % 3 == 0)
            lpGui->ReleaseLMB();
        // The right click is complete within one frame and comes after the left release, so the
        // two buttons are not held together.
        if (f % 5 == 0)
            lpGui->PressRMB(), lpGui->MoveTime(0.016f), lpGui->ReleaseRMB();
        w->RenderGraphics(2, 0, nullptr);
        // The extra calls depend on the concrete class. They go straight to the methods, so the
        // code runs even if the control that would normally trigger it was dropped from the tree.
        // The journal, character and reputation windows match no branch and get only the common
        // steps.
        if (CScene_Skills* s = dynamic_cast<CScene_Skills*>(w))
            s->RenderPoints();
        else if (CScene_Teleport* t = dynamic_cast<CScene_Teleport*>(w))
        {
            t->RenderList(t->lpList);
            t->Teleport();
        }
        else if (CScene_QuestLog* q = dynamic_cast<CScene_QuestLog*>(w))
        {
            q->RefreshDescription();
            q->RenderQuestList();
        }
        else if (CScene_Spellbook* sb = dynamic_cast<CScene_Spellbook*>(w))
        {
            // A random shortcut goes into one of slots 0 to 7 before anything is drawn. The index
            // reaches 1099, so with kind 0 a value such as 1070 lies beyond the limit of 1050 that
            // the toolbar test checks.
            sb->aSlots[kRandom() % 8] = SDataBase_Shortcut(kRandom() % 1100, kRandom() % 3);
            sb->UpdateMouseOverItem();
            sb->RenderSlots();
            sb->RenderIcons(sb->lpIconsBox);
            sb->WriteRandomName();
            sb->CreateSpell();
        }
        else if (CScene_Toolbar* b = dynamic_cast<CScene_Toolbar*>(w))
        {
            // Slots 0 to 11 are tried although the names stop at w9, so 10 and 11 test the call
            // past the last slot.
            b->UseSlot(kRandom() % 12);
            b->RenderSlots();
            b->RenderCooldowns();
        }
    }
    // Whatever the direct render calls left in the sprite renderer is dropped while the window and
    // its controls still exist.
    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    w->Deactivate(0, nullptr);
    // Destroy runs while the tree is still on the desktop, and the window is deleted last.
    // Exercise takes over both arguments, so a caller passes a new window and a new tree each time
    // and must not use either afterwards.
    w->Destroy();
    k.g->GetDesktop()->RemoveControlByAddress(lpTree);
    delete w;
}

// A tree with every name but the one left out, each a plain window of a
// usable size, "back" a window and "list" a list.
CG_Window* TreeWithout(CG_Window* lpDesktop, std::initializer_list<const wchar_t*> kNames, const wchar_t* lpLeftOut)
{
    // The root is a child of the desktop from the start, so the caller has to remove it there, as
    // Exercise does.
    CG_Window* lpRoot = lpDesktop->AddWindow(901);
    lpRoot->SetPosition(100.0f, 80.0f, 500.0f, 400.0f);
    unsigned long dwID = 1;
    for (const wchar_t* lpName : kNames)
    {
        // Going through std::wstring compares the characters and not the pointers. A name that is
        // left out uses up no id, so the remaining controls close ranks.
        if (std::wstring(lpName) == lpLeftOut)
            continue;
        // Only "achpoints" becomes a progress bar; any other name, "list" included, becomes a
        // plain window.
        CG_Window* c = std::wstring(lpName) == L"achpoints" ? lpRoot->AddProgress(dwID) : lpRoot->AddWindow(dwID);
        ++dwID;
        *c->GetControlName() = lpName;
        // The id has already been raised, so the first control sits at y = 10 + 20 * 2 = 50 and
        // each further one 20 lower. For the skills names without "points", "back" is third and
        // spans 90 to 390, just inside the root's 400. Long lists run past the bottom: the 24th
        // control starts at 510.
        c->SetPosition(10.0f, 10.0f + 20.0f * dwID, 300.0f, std::wstring(lpName) == L"back" ? 300.0f : 18.0f);
    }
    return lpRoot;
}
} // namespace

TEST(PanelFuzz, MutatedTreesBindOpenRunAndCloseWithoutCrash)
{
    RunInGameThenEndBoot([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CG_Window* lpDesktop = k.g->GetDesktop();
        // One generator with a fixed seed feeds all windows in turn, so a failing run can be
        // repeated. Adding, removing or reordering a window changes the trees and clicks of all
        // those after it.
        std::mt19937 kRandom(40117);
        for (int nRound = 0; nRound < 2; ++nRound)
        {
            Exercise(k, new CScene_Journal, hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kJournalNames, 7),
                     kRandom);
            Exercise(k, new CScene_Character,
                     hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kCharacterNames, 7), kRandom);
            Exercise(k, new CScene_Reputation,
                     hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kReputationNames, 7), kRandom);
            Exercise(k, new CScene_Skills, hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kSkillsNames, 7),
                     kRandom);
            Exercise(k, new CScene_Teleport,
                     hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kTeleportNames, 7), kRandom);
            Exercise(k, new CScene_QuestLog,
                     hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kQuestLogNames, 7), kRandom);
            Exercise(k, new CScene_Toolbar, hudtest::MutatedTree(lpDesktop, kRandom, 900, 600.0f, 70.0f, kToolbarNames, 7),
                     kRandom);
            Exercise(k, new CScene_Spellbook,
                     hudtest::MutatedTree(lpDesktop, kRandom, 900, 560.0f, 420.0f, kSpellbookNames, 7), kRandom);
        }
        // Exercise has no expectations of its own, so arriving here is the result being tested.
        SUCCEED();
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(PanelFuzz, JournalWithoutBackAndSkillsWithoutPoints)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CG_Window* lpDesktop = k.g->GetDesktop();
        std::mt19937 kRandom(2203);
        {
            // This window is set up by hand because Exercise would delete it before its members
            // could be examined. It is never activated, so it needs no Deactivate.
            CScene_Journal* j = new CScene_Journal;
            CG_Window* t = TreeWithout(lpDesktop, kJournalNames, L"back");
            k.lpSystem->InitalizeScene(j, 0);
            j->SetParent(k.g);
            j->HandleSystemMessage(0, 0, k.d);
            j->InitGui(t);
            EXPECT_EQ(j->lpBack, nullptr);
            EXPECT_EQ(j->GetEntry(0), nullptr); // no groups were built
            j->Destroy();
            k.g->GetDesktop()->RemoveControlByAddress(t);
            delete j;
            // The same case goes through the full run, with a second tree because the first has
            // been removed.
            Exercise(k, new CScene_Journal, TreeWithout(lpDesktop, kJournalNames, L"back"), kRandom);
        }
        Exercise(k, new CScene_Skills, TreeWithout(lpDesktop, kSkillsNames, L"points"), kRandom);
        // A spell book without "edit", and one without its boxes.
        Exercise(k, new CScene_Spellbook, TreeWithout(lpDesktop, kSpellbookNames, L"edit"), kRandom);
        // Just four controls remain, so every box, icon and check control is absent while the
        // frames still fill, draw and use the slots.
        Exercise(k, new CScene_Spellbook, TreeWithout(lpDesktop, {L"x", L"edit", L"progress", L"faith"}, L""), kRandom);
        SUCCEED();
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(PanelFuzz, ToolbarWithoutSlotsAndShortcutsOfEveryKindAndIndex)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CG_Window* lpDesktop = k.g->GetDesktop();
        std::mt19937 kRandom(8821);
        Exercise(k, new CScene_Toolbar, TreeWithout(lpDesktop, {L"up", L"down", L"set", L"exp"}, L""), kRandom);
        // The real toolbar over mutated stored shortcuts and stack counts:
        // every kind and index, counts 0 and 65535.
        CScene_Toolbar& t = *k.g->GetToolbar();
        t.Activate(0, nullptr);
        CDataBase_CreatureData& d = *k.Data();
        // The items are copied because the rounds overwrite the live player's data; they are put
        // back at the end. The shortcuts are not saved but reset to their default value.
        std::vector<CDataBase_ItemInstance> kKept(d.kItems, d.kItems + CDataBase_CreatureData::NumItems);
        // The values sit on both sides of the limits checked below: 19 and 20 for kind 1, 1049 and
        // 1050 for kind 0.
        const unsigned long kIndices[] = {0, 19, 20, 69, 1049, 1050, 0x7FFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF};
        const unsigned long kKinds[] = {0, 1, 2, 3, 4, 5, 6, 0xFFFFFFFF};
        for (int nRound = 0; nRound < 40; ++nRound)
        {
            // The divisors 9 and 8 are the lengths of the two arrays and must change with them.
            for (SDataBase_Shortcut& s : d.kShortcuts)
                s = SDataBase_Shortcut(kIndices[kRandom() % 9], kKinds[kRandom() % 8]);
            for (unsigned long i = 0; i < 30; ++i)
            {
                // The same item may be picked more than once, and changes pile up from round to
                // round since the items are restored only after the last one.
                CDataBase_ItemInstance& kItem = d.kItems[kRandom() % CDataBase_CreatureData::NumItems];
                kItem.wItemTemplate = static_cast<unsigned short>(kRandom() % 40);
                // About two picks in three give a variation from 0 to 7, the rest 0xFFFF.
                kItem.wVariation = static_cast<unsigned short>(kRandom() % 3 ? kRandom() % 8 : 0xFFFF);
                kItem.wNumItems = static_cast<unsigned short>(kRandom() % 2 ? 0 : 65535);
                kItem.kSpellData.wArea = static_cast<unsigned short>(kRandom() % 5);
                kItem.kSpellData.wIcon = static_cast<unsigned short>(kRandom() % 2 ? 0xFFFF : kRandom());
                kItem.kSpellData.kEffectLinks[kRandom() % 6].dwCategory = kRandom() % 2 ? 33 : kRandom();
                kItem.kSpellData.kEffectLinks[kRandom() % 6].dwVariation = kRandom();
            }
            t.SelectSet(kRandom() % 5);
            t.RenderSlots();
            t.RenderCooldowns();
            for (unsigned long p = 0; p < 10; ++p)
                t.UseSlot(p);
            t.Refresh();
            // After Refresh, {1049, 0} and {19, 1} may remain but {1050, 0} and {20, 1} may not.
            // Index 0xFFFFFFFF and kinds from 2 up are exempt from the check.
            for (const SDataBase_Shortcut& s : d.kShortcuts)
                if ((s.dwSecond == 0 || s.dwSecond == 1) && s.dwFirst != 0xFFFFFFFF)
                    EXPECT_LT(s.dwFirst, s.dwSecond == 0 ? 1050u : 20u) << "an out-of-range shortcut stays";
        }
        k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
        std::copy(kKept.begin(), kKept.end(), d.kItems);
        for (SDataBase_Shortcut& s : d.kShortcuts)
            s = SDataBase_Shortcut();
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}
