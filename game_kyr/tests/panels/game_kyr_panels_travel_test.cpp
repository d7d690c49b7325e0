// The teleport list and the quest log on the real in-game scene: the stones
// listed from the one the player stands at, a first visit, a teleport by
// real clicks and the scene closing the list on the next tick, the row and
// text hover colours on the screen; the quest log's views (ten of eleven,
// missing titles skipped, the view kept across openings), the description
// (female variant, none in view 3, quest 246), the completed row look, and
// the quest record's block.
#include "game_test_panels.h"

#include "game_gui_controls.h"
#include "game_scene_questlog.h"
#include "game_scene_teleport.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_world.h"

#include "ulmex_system.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_ggui_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;
using namespace paneltest;

namespace
{
// The list line i's centre on the screen (client top 7, the list's own hit
// test and the drawing agree there).
float LineCentreY(CG_List* L, unsigned long i) { return L->GetScreenY() + 7.0f + L->GetLineHeight() * (i + 0.5f); }

std::vector<unsigned long> LineData(CG_List* L)
{
    std::vector<unsigned long> v;
    for (unsigned long i = 0; i < L->GetNumLines(); ++i)
        v.push_back(L->GetLineDwordData(i));
    return v;
}

void Settle(CInGame& k) { k.lpSystem->GetGui()->MoveTime(1.0f); }

// The in-game scene on, every quest reset, then quest 1 active and 2 solved.
CScene_QuestLog& QuestLogWithQuests(CInGame& k)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    CDataBase_PlayerData& p = *k.World()->GetPlayerData();
    for (unsigned long n = 0; n < 300; ++n)
        p.ResetQuest(n);
    p.ActivateQuest(1);
    p.SolveQuest(2);
    return *k.g->GetQuestLog();
}
} // namespace

TEST(Teleport, StonesListedFromTheOneUnderThePlayer)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CScene_Teleport& t = *k.g->GetTeleport();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        ASSERT_NE(t.lpList, nullptr);
        EXPECT_EQ(t.lpList->GetLineHeight(), 64.0f);
        EXPECT_STREQ(t.GetRegionName(7), L"Ardan Mountain Range");
        EXPECT_STREQ(CScene_Teleport::GetArrivalEntity(2), L"teleport\\kordencemetery_dest");
        EXPECT_EQ(CScene_Teleport::GetArrivalEntity(19), nullptr);
        // A first visit: nothing else unlocked, an empty list; "teleport"
        // then moves nobody.
        k.World()->MarkTeleportPanelPlayerPosition();
        k.g->HandleMessage(k.c, 14, 5, nullptr);
        Settle(k);
        EXPECT_TRUE(t.GetWindow()->IsVisible());
        EXPECT_EQ(t.lpList->GetNumLines(), 0u);
        EXPECT_EQ(p.IsTeleportLocationUnlocked(5), 1);
        const CMath_Vector3 v0 = k.Player()->GetVS()->kPosition;
        Click(k, t.lpTeleport);
        EXPECT_EQ(k.Player()->GetVS()->kPosition.y, v0.y);
        EXPECT_TRUE(t.GetWindow()->IsVisible());
        t.Deactivate(0, nullptr);
        Settle(k);
        // From stone 3 with 0 and 7 unlocked (and 5 from before): 0, 5, 7.
        p.UnlockTeleportLocation(0);
        p.UnlockTeleportLocation(7);
        t.Activate(3, nullptr);
        EXPECT_EQ(LineData(t.lpList), (std::vector<unsigned long>{0, 5, 7}));
        EXPECT_STREQ(t.lpList->GetLine(0), L"Castle Arenboa");
        EXPECT_STREQ(t.lpList->GetLine(2), L"Ardan Mountain Range");
        EXPECT_EQ(p.IsTeleportLocationUnlocked(3), 1);
        // A stone past the flags unlocks nothing and lists all four.
        t.Activate(40, nullptr);
        EXPECT_EQ(LineData(t.lpList), (std::vector<unsigned long>{0, 3, 5, 7}));
        t.Deactivate(0, nullptr);
        Settle(k);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// On a boot of its own: after the renamed arrival entity and the teleport a
// later case on the same boot lists one stone too few.
TEST(Teleport, RealClicksMoveThePlayerAndTheSceneClosesTheList)
{
    RunInGameAlone([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CScene_Teleport& t = *k.g->GetTeleport();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        CKyr_Level& l = *k.Level();
        ASSERT_GT(l.GetNumEntities(), 1u);
        // The arrival point of stone 7, 12 units from the player.
        CKyr_Entity* lpArrival = l.GetIndexedEntity(1);
        lpArrival->SetName(L"teleport\\ardan_dest");
        const CMath_Vector3 vPlayer = k.Player()->GetVS()->kPosition;
        lpArrival->GetVS()->kPosition = vPlayer + CMath_Vector3(12.0f, 0.0f, 0.0f);
        p.UnlockTeleportLocation(7);
        k.World()->MarkTeleportPanelPlayerPosition();
        k.g->HandleMessage(k.c, 14, 3, nullptr);
        Settle(k);
        ASSERT_EQ(t.lpList->GetNumLines(), 1u);
        EXPECT_EQ(t.GetWindow()->GetScreenX(), 200.0f);
        ClickAt(k, t.lpList->GetScreenX() + 60.0f, LineCentreY(t.lpList, 0));
        ASSERT_EQ(t.lpList->GetSelectedLine(), 0u);
        Click(k, t.lpTeleport);
        const CMath_Vector3 v = k.Player()->GetVS()->kPosition;
        EXPECT_NEAR(v.x, vPlayer.x + 12.0f, 1e-3f);
        EXPECT_NEAR(v.y, vPlayer.y + 2.0f, 1e-3f);
        EXPECT_NEAR(v.z, vPlayer.z, 1e-3f);
        EXPECT_EQ(k.World()->GetLogicFrameUpdate(), 0u);
        // Still open; the next tick of the scene hides it (far from the mark).
        EXPECT_TRUE(t.GetWindow()->IsVisible());
        EXPECT_NE(t.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
        k.Tick();
        EXPECT_EQ(t.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(Teleport, BarHoverNeedsTheRowAreaTextHoverTheClipWidth)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        CScene_Teleport& t = *k.g->GetTeleport();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        p.UnlockTeleportLocation(0);
        p.UnlockTeleportLocation(1);
        p.UnlockTeleportLocation(2);
        k.g->HandleMessage(k.c, 14, 2, nullptr);
        Settle(k);
        ASSERT_EQ(t.lpList->GetNumLines(), 2u);
        ASSERT_TRUE(WaitFor(k, t.hGuiTexture));
        CG_List* L = t.lpList;
        const float x0 = L->GetScreenX(), y0 = L->GetScreenY() + 5.0f;
        const int iBarX = static_cast<int>(x0 + 6.0f + 5.0f + 4.0f);
        auto BarY = [&](int i) { return static_cast<int>(y0 + 7.0f + 64.0f * i + 6.0f); };
        auto TextCount = [&](const std::vector<unsigned long>& px, int w, int h, int i, unsigned long c) {
            return CountNear(px, w, h, static_cast<int>(x0 + 8.0f), BarY(i) + 10, static_cast<int>(L->GetWidth() - 45.0f),
                             40, c, 24);
        };
        struct SCase
        {
            float mx;
            unsigned long dwSelected;
            unsigned long kBar0, kBar1;
            int bText0Hover;
        };
        const SCase kCases[] = {
            // In the row area: bar and text of line 0 hovered.
            {x0 + 100.0f, 0xFFFFFFFF, 0xB25900, 0x4C4C4C, 1},
            // Left of the row area but inside the clip: only the text.
            {x0 + 3.0f, 0xFFFFFFFF, 0x4C4C4C, 0x4C4C4C, 1},
            // The selected line keeps its look under the mouse.
            {x0 + 100.0f, 0, 0xBFBFBF, 0x4C4C4C, 0},
        };
        for (const SCase& c : kCases)
        {
            L->ClearSelection();
            if (c.dwSelected != 0xFFFFFFFF)
                L->SetSelectedLine(c.dwSelected);
            MouseAt(k, c.mx, LineCentreY(L, 0) + 5.0f);
            int w = 0, h = 0;
            const std::vector<unsigned long> px = Draw(k, [&] { t.RenderList(L); }, &w, &h);
            EXPECT_LE(Near(At(px, w, iBarX, BarY(0)), c.kBar0), 6) << std::hex << At(px, w, iBarX, BarY(0));
            EXPECT_LE(Near(At(px, w, iBarX, BarY(1)), c.kBar1), 6) << std::hex << At(px, w, iBarX, BarY(1));
            // Hovered text: (255, 255, 210) at full alpha; plain text is a
            // faint tint of the grey bar; the selected (255, 255, 70).
            EXPECT_EQ(TextCount(px, w, h, 0, 0xFFFFD2) > 8, c.bText0Hover != 0) << c.mx;
            EXPECT_LE(TextCount(px, w, h, 1, 0xFFFFD2), 2);
            if (c.dwSelected == 0)
                EXPECT_GT(TextCount(px, w, h, 0, 0xFFFF46), 8);
        }
        t.Deactivate(0, nullptr);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// On a boot of its own: it starts from the view the boot leaves, and the
// quest log keeps the view a case on the same boot chose.
TEST(QuestLog, ViewsListTheFirstTenTitledQuestsAndKeepTheView)
{
    RunInGameAlone([](CInGame& k) {
        CScene_QuestLog& q = QuestLogWithQuests(k);
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        p.ActivateQuest(3); // no title: not listed
        p.FailQuest(4);
        p.SolveQuest(250); // past the log's quests
        ASSERT_NE(q.lpQuestList, nullptr);
        q.Activate(0, nullptr);
        Settle(k);
        EXPECT_EQ(q.GetView(), 0u);
        EXPECT_EQ(LineData(q.lpQuestList), (std::vector<unsigned long>{1}));
        EXPECT_STREQ(q.lpQuestList->GetLine(0), L"Wolves at the Gate");
        struct SCase
        {
            unsigned long dwView;
            std::vector<unsigned long> kQuests;
        };
        const SCase kCases[] = {
            {3, {0, 5, 6, 7, 8, 9, 10, 11, 12, 13}}, // twelve available with titles: the first ten
            {1, {2}},
            {2, {4}},
            {0, {1}},
        };
        for (const SCase& c : kCases)
        {
            q.lpQuestList->SetSelectedLine(0);
            Click(k, q.lpViews[c.dwView]);
            EXPECT_EQ(q.GetView(), c.dwView);
            EXPECT_EQ(LineData(q.lpQuestList), c.kQuests) << c.dwView;
            EXPECT_GE(q.lpQuestList->GetSelectedLine(), q.lpQuestList->GetNumLines()) << "a view clears the choice";
        }
        // The failed view survives closing and opening.
        Click(k, q.lpViews[2]);
        Click(k, q.lpClose);
        EXPECT_EQ(q.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
        Settle(k);
        q.Activate(0, nullptr);
        Settle(k);
        EXPECT_EQ(q.GetView(), 2u);
        EXPECT_EQ(LineData(q.lpQuestList), (std::vector<unsigned long>{4}));
        q.Deactivate(0, nullptr);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(QuestLog, TheChosenQuestsDescriptionCaptionsAndRowLook)
{
    RunInGame([](CInGame& k) {
        CScene_QuestLog& q = QuestLogWithQuests(k);
        q.SetView(0);
        q.Activate(0, nullptr);
        if (q.GetWindow()->GetParent())
            q.GetWindow()->GetParent()->SendChildToTop(q.GetWindow(), 1);
        Settle(k);
        // A real click on the first line chooses quest 1.
        k.Data()->cGender = 0;
        ClickAt(k, q.lpQuestList->GetScreenX() + 80.0f, LineCentreY(q.lpQuestList, 0));
        ASSERT_EQ(q.lpQuestList->GetSelectedLine(), 0u);
        EXPECT_STREQ(GameGui_GetCaption(q.lpTitle), L"Wolves at the Gate");
        EXPECT_STREQ(GameGui_GetCaption(q.lpGiver), L"Giver 1");
        EXPECT_STREQ(GameGui_GetCaption(q.lpLocation), L"Place 1");
        const std::wstring kMale = L" <color:#FF40FF40>Wolves at the Gate <reset> <newline><newline> (Giver 1, Place 1) "
                                   L"<newline><newline> He asks you for help with task 1. <newline><newline> ";
        EXPECT_EQ(std::wstring(q.GetDescriptionString().Get()), kMale);
        EXPECT_GT(q.GetDescription().GetNumGlyphs(), 40u);
        EXPECT_EQ(q.lpDescriptionList->GetLineHeight(), q.GetDescription().GetRect().height);
        // A female player reads the other text.
        k.Data()->cGender = 1;
        q.RefreshDescription();
        EXPECT_NE(std::wstring(q.GetDescriptionString().Get()).find(L"He asks you, lady, for help with task 1."),
                  std::wstring::npos);
        // The available view has no description text.
        q.SetView(3);
        q.RefreshQuestList();
        q.lpQuestList->SetSelectedLine(0);
        q.RefreshDescription();
        const std::wstring kAvailable = q.GetDescriptionString().Get();
        EXPECT_EQ(kAvailable, L" <color:#FF40FF40>The Lost Lamp <reset> <newline><newline> (Giver 0, Place 0) "
                              L"<newline><newline> ");
        // Quest 246 and up give an empty description and captions.
        q.lpQuestList->SetLineDwordData(0, 246);
        q.RefreshDescription();
        EXPECT_EQ(q.GetDescriptionString().StrLen(), 0u);
        EXPECT_STREQ(GameGui_GetCaption(q.lpTitle), L"");
        // The solved quest's row: the completed look (its own colour) in view 1.
        q.SetView(1);
        q.RefreshQuestList();
        q.lpQuestList->ClearSelection();
        ASSERT_TRUE(WaitFor(k, q.hGuiTexture));
        int w = 0, h = 0;
        const std::vector<unsigned long> px = Draw(k, [&] { q.RenderQuestList(); }, &w, &h);
        EXPECT_EQ(q.GetLastRowLayout(), 1u);
        const int x = static_cast<int>(q.lpQuestList->GetScreenX() + 6.0f + 10.0f);
        const int y = static_cast<int>(q.lpQuestList->GetScreenY() + 5.0f + 7.0f + 3.0f);
        EXPECT_LE(Near(At(px, w, x, y), 0x20A0E0), 10) << std::hex << At(px, w, x, y);
        for (int a = 0; a < 2; ++a)
            for (int s = 0; s < 2; ++s)
                for (int f = 0; f < 2; ++f)
                    EXPECT_EQ(CScene_QuestLog::GetStateLayout(a, s, f), a ? 0u : s ? 1u : f ? 2u : 3u);
        q.Deactivate(0, nullptr);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(QuestLog, TheQuestRecordReadsItsBlockAndWritesAnEmptyOne)
{
    CFile_Parser kIn;
    kIn.StartBlock();
    kIn.Write(L"quest_title: First");
    kIn.Write(L"quest_title: The Title");
    kIn.Write(L"quest_giver: Mira");
    kIn.Write(L"quest_location: Koshk");
    kIn.Write(L"addtext: one");
    kIn.Write(L"unknown: skipped");
    kIn.Write(L"addtext: two");
    kIn.Write(L"onelinedescription: Short");
    kIn.EndBlock();
    kIn.Reset();
    CQuestData d;
    d.kText.Write(L"old");
    EXPECT_EQ(d.Load(&kIn, nullptr), Res_Ok);
    EXPECT_STREQ(d.kTitle.Get(), L" The Title");
    EXPECT_STREQ(d.kGiver.Get(), L" Mira");
    EXPECT_STREQ(d.kLocation.Get(), L" Koshk");
    EXPECT_STREQ(d.kText.Get(), L"<newline> one  two ");
    EXPECT_STREQ(d.kOneLineDescription.Get(), L" Short");
    // An empty block: the strings cleared, the text its start.
    CFile_Parser kEmpty;
    kEmpty.StartBlock();
    kEmpty.EndBlock();
    kEmpty.Reset();
    EXPECT_EQ(d.Load(&kEmpty, nullptr), Res_Ok);
    EXPECT_EQ(d.kTitle.StrLen(), 0u);
    EXPECT_STREQ(d.kText.Get(), L"<newline>");
    // Save writes "{" and "}" only.
    CFile_Parser kOut;
    CFile_Saver kSaver;
    ASSERT_EQ(kSaver.SaveToMemory(&kOut, 0), Res_Ok);
    EXPECT_EQ(d.Save(&kSaver), Res_Ok);
    kSaver.Close();
    kOut.Reset();
    wchar_t sz[Parser_LineSize];
    std::vector<std::wstring> kLines;
    while (kOut.GetLine(sz, Parser_LineSize) == Res_Ok)
    {
        std::wstring l = sz;
        l.erase(0, l.find_first_not_of(L" \t\r\n\xFEFF"));
        l.erase(l.find_last_not_of(L" \t\r\n") + 1);
        if (!l.empty())
            kLines.push_back(l);
    }
    EXPECT_EQ(kLines, (std::vector<std::wstring>{L"{", L"}"}));
}
