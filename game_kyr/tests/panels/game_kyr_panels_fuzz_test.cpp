// The character panels on mutated trees: controls dropped, renamed, of
// another kind, of size 0 or negative, nested; a journal tree without
// "back" and a skills tree without "points". Each window binds, opens, runs
// frames under a moving mouse with clicks, draws and closes without a crash.
#include "game_test_panels.h"
#include "game_test_mutated_tree.h"

#include "game_scene_character.h"
#include "game_scene_journal.h"
#include "game_scene_reputation.h"
#include "game_scene_skills.h"

#include "ulmex_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <random>

using ingametest::CInGame;
using ingametest::RunInGame;
using namespace paneltest;

namespace
{
const std::initializer_list<const wchar_t*> kJournalNames = {L"x", L"title", L"back", L"achpoints"};
const std::initializer_list<const wchar_t*> kCharacterNames = {
    L"name",   L"str",    L"dex",   L"vit",    L"cha",     L"int",        L"str_pt", L"dex_pt",
    L"vit_pt", L"cha_pt", L"int_pt", L"armor", L"attack",  L"damage",     L"defense", L"cold",
    L"fire",   L"electricity", L"acid", L"poison", L"disease", L"magic", L"level",  L"pointsleft",
    L"x",      L"expbar", L"race",  L"health", L"faith",   L"gold",       L"silver", L"copper"};
const std::initializer_list<const wchar_t*> kReputationNames = {L"x", L"list"};
const std::initializer_list<const wchar_t*> kSkillsNames = {L"x", L"panel_title", L"points", L"back"};

// Binds w to the tree, opens it, runs frames with the mouse wandering over
// it and clicking, draws, closes and frees both.
void Exercise(CInGame& k, CScene_GameWindow* w, CG_Window* lpTree, std::mt19937& kRandom)
{
    k.lpSystem->InitalizeScene(w, 0);
    w->SetParent(k.g);
    w->HandleSystemMessage(0, 0, k.d);
    w->InitGui(lpTree);
    w->Activate(0, nullptr);
    CG_System* lpGui = k.lpSystem->GetGui();
    for (int f = 0; f < 24; ++f)
    {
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
        if (f % 5 == 0)
            lpGui->PressRMB(), lpGui->MoveTime(0.016f), lpGui->ReleaseRMB();
        w->RenderGraphics(2, 0, nullptr);
        if (CScene_Skills* s = dynamic_cast<CScene_Skills*>(w))
            s->RenderPoints();
    }
    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    w->Deactivate(0, nullptr);
    w->Destroy();
    k.g->GetDesktop()->RemoveControlByAddress(lpTree);
    delete w;
}

// A tree with every name but the one left out, each a plain window of a
// usable size, "back" a window and "list" a list.
CG_Window* TreeWithout(CG_Window* lpDesktop, std::initializer_list<const wchar_t*> kNames, const wchar_t* lpLeftOut)
{
    CG_Window* lpRoot = lpDesktop->AddWindow(901);
    lpRoot->SetPosition(100.0f, 80.0f, 500.0f, 400.0f);
    unsigned long dwID = 1;
    for (const wchar_t* lpName : kNames)
    {
        if (std::wstring(lpName) == lpLeftOut)
            continue;
        CG_Window* c = std::wstring(lpName) == L"achpoints" ? lpRoot->AddProgress(dwID) : lpRoot->AddWindow(dwID);
        ++dwID;
        *c->GetControlName() = lpName;
        c->SetPosition(10.0f, 10.0f + 20.0f * dwID, 300.0f, std::wstring(lpName) == L"back" ? 300.0f : 18.0f);
    }
    return lpRoot;
}
} // namespace

TEST(PanelFuzz, MutatedTreesBindOpenRunAndCloseWithoutCrash)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CG_Window* lpDesktop = k.g->GetDesktop();
        std::mt19937 kRandom(40117);
        for (int nRound = 0; nRound < 6; ++nRound)
        {
            Exercise(k, new CScene_Journal, hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kJournalNames, 7),
                     kRandom);
            Exercise(k, new CScene_Character,
                     hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kCharacterNames, 7), kRandom);
            Exercise(k, new CScene_Reputation,
                     hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kReputationNames, 7), kRandom);
            Exercise(k, new CScene_Skills, hudtest::MutatedTree(lpDesktop, kRandom, 900, 400.0f, 300.0f, kSkillsNames, 7),
                     kRandom);
        }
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
            Exercise(k, new CScene_Journal, TreeWithout(lpDesktop, kJournalNames, L"back"), kRandom);
        }
        Exercise(k, new CScene_Skills, TreeWithout(lpDesktop, kSkillsNames, L"points"), kRandom);
        SUCCEED();
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}
