// The toolbar on the real in-game scene: set cycling by calls and keys,
// drops by real clicks moving a shortcut across sets, a loot item refused
// with the drag going on, the clicks that send nothing, a right click while
// dragging, stored shortcuts out of range counting as empty, stack counts,
// the cooldown frame, the reach of 20 units, a dimmed icon beside a bright
// one by pixels, and the end masks and lens
// near a hiding place by pixels, and each refresh holding health and faith
// to the modified maxima of the moment.
#include "game_test_panels.h"

#include "game_gui_controls.h"
#include "game_scene_toolbar.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "ulmex_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
using namespace paneltest;

namespace
{
typedef CScene_Toolbar TB;

// A parent that records the toolbar's reports.
class CRecorder : public CSys_NodeObject
{
public:
    std::vector<SDataBase_Shortcut> kUsed;
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void* lpData) override
    {
        if (dwType == TB::Report_Use && lpData)
            kUsed.push_back(*static_cast<SDataBase_Shortcut*>(lpData));
        return Res_Ok;
    }
};

CDataBase_ItemInstance& PutItem(CInGame& k, unsigned long i, unsigned short wCategory, unsigned short wCount)
{
    CDataBase_ItemInstance& kItem = k.Data()->kItems[i];
    kItem.Reset();
    kItem.wItemTemplate = wCategory;
    kItem.wVariation = 0;
    kItem.wNumItems = wCount;
    return kItem;
}

void ClearShortcuts(CInGame& k)
{
    for (SDataBase_Shortcut& s : k.Data()->kShortcuts)
        s = SDataBase_Shortcut();
}

TB& Open(CInGame& k)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    TB& t = *k.g->GetToolbar();
    t.Activate(0, nullptr);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    return t;
}

void RightClick(CInGame& k, CG_Window* w)
{
    CG_System* lpGui = k.lpSystem->GetGui();
    MouseAt(k, w->GetScreenX() + w->GetWidth() / 2, w->GetScreenY() + w->GetHeight() / 2);
    lpGui->MoveTime(0.016f);
    lpGui->PressRMB();
    lpGui->MoveTime(0.016f);
    lpGui->ReleaseRMB();
    lpGui->MoveTime(0.016f);
}
} // namespace

TEST(Toolbar, SetsCycleByCallsAndKeys)
{
    RunInGame([](CInGame& k) {
        TB& t = Open(k);
        ASSERT_NE(t.lpSetButton, nullptr);
        EXPECT_STREQ(GameGui_GetCaption(t.lpSetButton), L"1");
        struct SCase
        {
            int iOp; // 0 previous, 1 next, 2 select
            unsigned long dwArg, dwSet;
            Result r;
            const wchar_t* lpCaption;
        };
        const SCase kCases[] = {
            {0, 0, 4, Res_Ok, L"5"}, {1, 0, 0, Res_Ok, L"1"}, {2, 3, 3, Res_Ok, L"4"},
            {1, 0, 4, Res_Ok, L"5"}, {1, 0, 0, Res_Ok, L"1"}, {2, 5, 0, Res_Error, L"1"},
            {2, 4, 4, Res_Ok, L"5"}, {2, 0xFFFFFFFF, 4, Res_Error, L"5"},
        };
        for (const SCase& c : kCases)
        {
            const Result r = c.iOp == 0 ? t.PreviousSet() : c.iOp == 1 ? t.NextSet() : t.SelectSet(c.dwArg);
            EXPECT_EQ(r, c.r);
            EXPECT_EQ(t.GetCurrentSet(), c.dwSet);
            EXPECT_STREQ(GameGui_GetCaption(t.lpSetButton), c.lpCaption);
        }
        // F2's action (33) and a click on "up".
        k.g->ExecuteKeyAction(33, nullptr);
        EXPECT_EQ(t.GetCurrentSet(), 1u);
        Click(k, t.lpUp);
        EXPECT_EQ(t.GetCurrentSet(), 2u);
        Click(k, t.lpDown);
        EXPECT_EQ(t.GetCurrentSet(), 1u);
        t.SelectSet(0);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// Each refresh asks the level for the player's modified record, whose
// maxima the level holds health and faith to: after a change of vitality
// and intelligence the next refresh holds them to the new maxima, up or down.
TEST(Toolbar, EachRefreshHoldsHealthAndFaithToTheMaximaOfThatMoment)
{
    RunInGame([](CInGame& k) {
        TB& t = Open(k);
        CDataBase_CreatureData& d = *k.Data();
        CDataBase_PlayerData& pd = *k.World()->GetPlayerData();
        for (int iAbility : {30, 12, 3, 20})
        {
            SCOPED_TRACE(iAbility);
            d.iVitality = d.iIntelligence = iAbility;
            auto m = std::make_unique<CDataBase_CreatureData>();
            ASSERT_EQ(k.Level()->GetModifiedCreatureData(k.Player(), *m, nullptr, pd), Res_Ok);
            d.iHealth = d.iHealthMax = d.iMana = d.iManaMax = 1000000;
            EXPECT_EQ(t.Refresh(), Res_Ok);
            EXPECT_EQ(d.iHealth, m->iHealthMax);
            EXPECT_EQ(d.iMana, m->iManaMax);
        }
    });
}

TEST(Toolbar, DropsUsesAndRightClicksOnTheSlots)
{
    RunInGame([](CInGame& k) {
        TB& t = Open(k);
        CSys_NodeObject* lpParent = t.GetParent();
        CRecorder kRecorder;
        t.SetParent(&kRecorder);
        ClearShortcuts(k);
        CDataBase_CreatureData& d = *k.Data();
        PutItem(k, 4, 13, 3);
        unsigned long dwIndex = 0xFFFFFFFF, dwKind = 0xFFFFFFFF, dwOverIndex = 0xFFFFFFFF, dwOverKind = 0xFFFFFFFF;
        t.SetHeldItemRecord(&dwIndex, &dwKind);
        t.SetMouseOverItemRecord(&dwOverIndex, &dwOverKind);
        // Bag place 4 sits in set 2 slot 7; dropped on set 0 slot 3 it moves.
        d.kShortcuts[27] = SDataBase_Shortcut(4, 0);
        dwIndex = 4, dwKind = 0;
        Click(k, t.lpSlots[3]);
        EXPECT_EQ(d.kShortcuts[3].dwFirst, 4u);
        EXPECT_EQ(d.kShortcuts[3].dwSecond, 0u);
        EXPECT_EQ(d.kShortcuts[27].dwFirst, 0xFFFFFFFFu);
        EXPECT_EQ(dwIndex, 0xFFFFFFFFu) << "the drag ends";
        // A loot item is refused and stays dragged.
        dwIndex = 2, dwKind = 3;
        Click(k, t.lpSlots[5]);
        EXPECT_EQ(d.kShortcuts[5].dwFirst, 0xFFFFFFFFu);
        EXPECT_EQ(dwIndex, 2u);
        EXPECT_EQ(t.GetSlotItem(5, 2, 3), Res_Error);
        EXPECT_EQ(t.GetSlotItem(50, 4, 0), Res_Error);
        dwIndex = dwKind = 0xFFFFFFFF;
        // Clicks: slot 3 uses bag place 4; empty, active and index 1050 send nothing.
        d.kShortcuts[6] = SDataBase_Shortcut(2, 1);
        d.kShortcuts[8] = SDataBase_Shortcut(1050, 0);
        for (unsigned long p : {3ul, 5ul, 6ul, 8ul})
            Click(k, t.lpSlots[p]);
        ASSERT_EQ(kRecorder.kUsed.size(), 1u);
        EXPECT_EQ(kRecorder.kUsed[0].dwFirst, 4u);
        EXPECT_EQ(kRecorder.kUsed[0].dwSecond, 0u);
        // The key "4" (action 40) does the same as the click; 1 uses nothing.
        EXPECT_EQ(t.UseSlot(3), Res_Ok);
        EXPECT_EQ(t.UseSlot(0), Res_Ok);
        EXPECT_EQ(t.UseSlot(10), Res_Error);
        EXPECT_EQ(kRecorder.kUsed.size(), 2u);
        // The mouse over slot 3 names its item.
        MouseAt(k, t.lpSlots[3]->GetScreenX() + 20.0f, t.lpSlots[3]->GetScreenY() + 20.0f);
        k.lpSystem->GetGui()->MoveTime(0.016f);
        EXPECT_EQ(t.GetSlotUnderMouse(), 3u);
        EXPECT_EQ(dwOverIndex, 4u);
        // A right click empties the slot even while something is dragged.
        dwIndex = 9, dwKind = 0;
        RightClick(k, t.lpSlots[3]);
        EXPECT_EQ(d.kShortcuts[3].dwFirst, 0xFFFFFFFFu);
        EXPECT_EQ(dwIndex, 9u);
        dwIndex = dwKind = 0xFFFFFFFF;
        // Refresh empties the stored shortcut past the places and one whose
        // item is gone; the out-of-range active shortcut too.
        d.kShortcuts[11] = SDataBase_Shortcut(20, 1);
        d.kShortcuts[12] = SDataBase_Shortcut(5, 0); // bag place 5 is empty
        d.kShortcuts[13] = SDataBase_Shortcut(4, 0);
        d.kShortcuts[14] = SDataBase_Shortcut(3, 5); // a skill stays
        EXPECT_EQ(t.Refresh(), Res_Ok);
        for (unsigned long s : {8ul, 11ul, 12ul})
            EXPECT_EQ(d.kShortcuts[s].dwFirst, 0xFFFFFFFFu) << s;
        EXPECT_EQ(d.kShortcuts[13].dwFirst, 4u);
        EXPECT_EQ(d.kShortcuts[14].dwSecond, 5u);
        t.SetParent(lpParent);
        ClearShortcuts(k);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(Toolbar, CooldownFrameStacksReachAndMasks)
{
    RunInGame([](CInGame& k) {
        TB& t = Open(k);
        ClearShortcuts(k);
        CDataBase_CreatureData& d = *k.Data();
        CDataBase_Rules& kRules = *k.World()->GetRules();
        // A cooldown of 10 with 2.5 left: frame 48; 0.1 left: none.
        CDataBase_ItemInstance& kHerb = PutItem(k, 0, 13, 1);
        CDataBase_ItemCategory::CItem* v = nullptr;
        ASSERT_EQ(kRules.GetItemData(kHerb, nullptr, &v, nullptr, nullptr, nullptr), Res_Ok);
        ASSERT_NE(v, nullptr);
        const unsigned long dwOldGroup = v->dwCooldownGroup;
        v->dwCooldownGroup = 4;
        PutItem(k, 1, 13, 2);
        d.kShortcuts[0] = SDataBase_Shortcut(0, 0);
        d.kShortcuts[1] = SDataBase_Shortcut(1, 0);
        d.kShortcuts[2] = SDataBase_Shortcut(1049, 0);
        d.fCooldownLengths[4] = 10.0f;
        d.fCooldowns[4] = 2.5f;
        t.RenderSlots();
        t.RenderCooldowns();
        EXPECT_EQ(t.GetLastDraw().dwFrames[0], 48u);
        EXPECT_EQ(t.GetLastDraw().dwIcons & 4u, 0u) << "an empty bag place draws nothing";
        d.fCooldowns[4] = 0.1f;
        t.RenderCooldowns();
        EXPECT_EQ(t.GetLastDraw().dwFrames[0], static_cast<unsigned long>(TB::NoCooldownFrame));
        k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
        v->dwCooldownGroup = dwOldGroup;
        EXPECT_EQ(TB::GetSpellCooldown(0), 9u);
        EXPECT_EQ(TB::GetSpellCooldown(1), 10u);
        EXPECT_EQ(TB::GetSpellCooldown(2), 11u);
        EXPECT_EQ(TB::GetSpellCooldown(0xFFFF), 9u);
        // Reach: 20 units in, 20.01 out.
        CKyr_DynamicEntity* o = ingametest::AddCreature(k, 1);
        ASSERT_NE(o, nullptr);
        CKyr_DynamicEntity* e = k.Player();
        const CMath_Vector3 vKept = o->GetVS()->kPosition;
        o->GetVS()->kPosition = e->GetVS()->kPosition + CMath_Vector3(20.0f, 0.0f, 0.0f);
        EXPECT_EQ(TB::IsDynamicEntityInReach(e, o), 1);
        o->GetVS()->kPosition = e->GetVS()->kPosition + CMath_Vector3(20.01f, 0.0f, 0.0f);
        EXPECT_EQ(TB::IsDynamicEntityInReach(e, o), 0);
        EXPECT_EQ(TB::IsDynamicEntityInReach(e, nullptr), 0);
        o->GetVS()->kPosition = vKept;
        // Every legendary item owned: 1000 and the plain (clear) masks.
        EXPECT_FLOAT_EQ(TB::LegendaryDistance(1507.0f, 1483.0f, [](unsigned long) { return true; }), 1000.0f);
        EXPECT_FLOAT_EQ(TB::LegendaryDistance(1507.0f, 1443.0f, [](unsigned long) { return false; }), 40.0f);
        ClearShortcuts(k);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(Toolbar, ADimmedIconDrawsDimAndTheNextIconBright)
{
    RunInGame([](CInGame& k) {
        TB& t = Open(k);
        ClearShortcuts(k);
        ASSERT_TRUE(WaitFor(k, t.hItems));
        CDataBase_CreatureData& d = *k.Data();
        const int iKeptMana = d.iMana;
        d.iMana = 1000000;
        // Slot 0 a spell (an area-1 one has no target: dimmed), slot 1 a herb.
        CDataBase_ItemInstance& kSpell = PutItem(k, 0, 30, 1);
        kSpell.kSpellData.wIcon = 366;
        PutItem(k, 1, 13, 1);
        d.kShortcuts[0] = SDataBase_Shortcut(0, 0);
        d.kShortcuts[1] = SDataBase_Shortcut(1, 0);
        ASSERT_TRUE(t.lpSlots[0] && t.lpSlots[1]);
        const auto Centre = [&](const std::vector<unsigned long>& px, int w, unsigned long p) {
            return At(px, w, static_cast<int>(t.lpSlots[p]->GetScreenX()) + 27,
                      static_cast<int>(t.lpSlots[p]->GetScreenY()) + 28);
        };
        unsigned long kSeen[2][2] = {};
        for (unsigned short wArea : {1, 0})
        {
            kSpell.kSpellData.wArea = wArea;
            int w = 0, h = 0;
            const std::vector<unsigned long> px = Draw(k, [&] { t.RenderSlots(); }, &w, &h);
            EXPECT_EQ(t.GetLastDraw().dwDimmed, wArea == 1 ? 1u : 0u);
            EXPECT_EQ(t.GetLastDraw().dwIcons & 3u, 3u);
            kSeen[wArea][0] = Centre(px, w, 0), kSeen[wArea][1] = Centre(px, w, 1);
        }
        EXPECT_GT(Near(kSeen[1][0], kSeen[0][0]), 8) << std::hex << kSeen[1][0] << " " << kSeen[0][0];
        EXPECT_LE(Near(kSeen[1][1], kSeen[0][1]), 8) << std::hex << kSeen[1][1] << " " << kSeen[0][1];
        d.iMana = iKeptMana;
        ClearShortcuts(k);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

TEST(Toolbar, MasksTurnActiveAndTheLensShowsNearAHidingPlace)
{
    RunInGame([](CInGame& k) {
        TB& t = Open(k);
        ClearShortcuts(k);
        CKyr_DynamicEntity* e = k.Player();
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        const CMath_Vector3 vKept = e->GetVS()->kPosition;
        ASSERT_TRUE(WaitFor(k, t.hLens));
        struct SCase
        {
            float dz;
            int bOwned;
            int bActive, bLens;
            unsigned long kLeft;
        };
        const SCase kCases[] = {
            {30.0f, 0, 1, 1, 0xF06010}, {60.0f, 0, 1, 0, 0xF06010}, {100.0f, 0, 0, 0, 0x404040},
            {30.0f, 1, 0, 0, 0x404040},
        };
        const int mx = static_cast<int>(t.GetWindow()->GetScreenX()) - 76 + 40;
        const int my = static_cast<int>(t.GetWindow()->GetScreenY()) - 21 + 10;
        for (const SCase& c : kCases)
        {
            for (unsigned long i = 1; i <= 100; ++i)
                c.bOwned ? p.AddLegendaryItem(i) : p.RemoveLegendaryItem(i);
            e->GetVS()->kPosition = CMath_Vector3(1507.0f, vKept.y, 1483.0f + c.dz);
            int w = 0, h = 0;
            const std::vector<unsigned long> px = Draw(k, [&] { t.RenderSlots(); }, &w, &h);
            EXPECT_EQ(t.GetLastDraw().bActiveMasks, c.bActive) << c.dz;
            EXPECT_EQ(t.GetLastDraw().bLens, c.bLens) << c.dz;
            ASSERT_TRUE(mx > 0 && my > 0 && mx < w && my < h);
            if (!c.bLens)
                EXPECT_LE(Near(At(px, w, mx, my), c.kLeft), 8) << std::hex << At(px, w, mx, my);
            else // the lens adds light over the active mask
                EXPECT_GE(Near(At(px, w, mx, my), 0x404040), 8) << std::hex << At(px, w, mx, my);
        }
        e->GetVS()->kPosition = vKept;
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}
