// The inventory on the real in-game scene: the grid, weight and key rules;
// money and the weight bar's bands; sorting through the scene's exchanges
// (order, recipes, stability, all bags or one, an unmovable item); the
// report table on copied notifications (equipment, grid edges, a small bag,
// right presses, bag buttons, "x"); the place under the mouse; opening and
// closing with a drag; the drawing read back (grid, nudged equipment
// backgrounds, the yellow frame, counts, the cooldown of a spell area, the
// pulse, bag buttons, the drag after 100 ms); an item dragged by the real
// mouse to an equipment control and back; bad saves, mutated trees and
// random mouse input.
#include "game_kyr_windows_support.h"
#include "game_test_mutated_tree.h"

#include "game_gui_controls.h"

#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_level.h"

#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_graphics_texture.h"

#include <cmath>
#include <limits>
#include <random>

using namespace windowtest;
using ingametest::RunInGame;
using ingametest::RunInGameThenEndBoot;
using ingametest::RunInGameAlone;

namespace
{
typedef CScene_Inventory I;
const unsigned long W = 1280, H = 800;

// The inventory opened as the "I" key does, at (200, 100), fades settled.
I& Open(CInGame& k)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    I& inv = *k.g->GetInventory();
    if (!inv.GetWindow()->IsVisible())
        k.g->TogglePanel(CScene_Game::Win_Inventory, 1, 200.0f, 100.0f);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    k.lpSystem->GetGui()->MoveTime(0.016f);
    return inv;
}

void Close(CInGame& k)
{
    k.g->GetInventory()->Deactivate(0, nullptr);
    k.g->GetPickUp()->Deactivate(0, nullptr);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
}

// The centre of bag cell s of the grid on screen.
void CellCentre(I& inv, unsigned long s, float& x, float& y)
{
    CG_Window* b = inv.GetControl(I::Ctl_ItemsBackground);
    x = b->GetScreenX() + 2.0f + 50.0f * (s % 7) + 25.0f;
    y = b->GetScreenY() + 1.0f + 50.0f * (s / 7) + 25.0f;
}

CG_Window* lpBootsControl(I& inv) { return inv.GetControl(I::Ctl_Boots); }

void Centre(CG_Window* c, float& x, float& y)
{
    x = c->GetScreenX() + c->GetWidth() / 2;
    y = c->GetScreenY() + c->GetHeight() / 2;
}

// A usable variation of the category for every race and gender, weight w.
CVariation* Usable(CInGame& k, unsigned long c, unsigned long v, float fWeight = 1.0f)
{
    CVariation* p = V(k, c, v);
    if (p)
    {
        p->dwFlags |= CVariation::Flag_UsableByAll | CVariation::Flag_UsableByMale | CVariation::Flag_UsableByFemale;
        p->fWeight = fWeight;
    }
    return p;
}
} // namespace

// ---- Rules ---------------------------------------------------------------------------

TEST(InventoryRules, GridCellsWeightBandsKeysBagSizesAndThePulse)
{
    // Columns and rows at the cell edges, clamped; the bag's first index.
    struct SCell
    {
        float dx, dy;
        unsigned long dwBag, S;
    };
    const SCell kCells[] = {{1, 1, 0, 0},   {51, 1, 0, 0},   {52, 1, 0, 1},       {351, 0, 0, 6},
                            {352, 0, 0, 6}, {900, 0, 0, 6},  {-40, -40, 0, 0},    {2, 51, 0, 7},
                            {2, 50, 0, 0},  {2, 501, 0, 63}, {2, 9000, 14, 1043}, {352, 501, 14, 1049}};
    for (const SCell& c : kCells)
        EXPECT_EQ(I::SlotAt(c.dx, c.dy, c.dwBag), c.S) << c.dx << ", " << c.dy;
    EXPECT_EQ(I::SlotAt(std::numeric_limits<float>::quiet_NaN(), 1.0f, 2), 140u);
    // p = floor(V x 100 / L) at the band edges and above the limit.
    struct SBand
    {
        unsigned long V, L, dwLayout;
    };
    const SBand kBands[] = {
        {49, 100, I::Weight_Normal}, {50, 100, I::Weight_LightOrange},  {59, 100, I::Weight_LightOrange},
        {60, 100, I::Weight_Orange}, {79, 100, I::Weight_Orange},       {80, 100, I::Weight_Red},
        {99, 200, I::Weight_Normal}, {100, 200, I::Weight_LightOrange}, {2, 2, I::Weight_Red},
        {0, 2, I::Weight_Normal}};
    for (const SBand& b : kBands)
        EXPECT_EQ(I::WeightLayoutFor(b.V, b.L), b.dwLayout) << b.V << " of " << b.L;
    // Keys: recipes after every plain item; empty slots last.
    CDataBase_ItemInstance a, r, e;
    Put(a, 36, 999);
    Put(r, 0, 0).dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
    EXPECT_EQ(I::SortKey(a), 36999u);
    EXPECT_EQ(I::SortKey(r), 100000u);
    EXPECT_GT(I::SortKey(e), I::SortKey(r));
    // Sizes above 70 count as 70; negative as 0; the first free slot.
    CDataBase_CreatureData* d = new CDataBase_CreatureData;
    d->iActiveItemSlots[14] = 500;
    d->iActiveItemSlots[3] = -4;
    EXPECT_EQ(I::BagSize(*d, 14), 70u);
    EXPECT_EQ(I::BagSize(*d, 3), 0u);
    EXPECT_EQ(I::BagSize(*d, 15), 0u);
    for (unsigned long s = 0; s < 70; ++s)
        Put(d->kItems[14 * 70 + s], 1, 0);
    EXPECT_EQ(I::FindFreeSlot(*d, 14), None);
    d->kItems[14 * 70 + 69].Reset();
    EXPECT_EQ(I::FindFreeSlot(*d, 14), 1049u);
    EXPECT_EQ(I::FindFreeSlot(*d, 3), None);
    delete d;
    // The 5-second pulse between 0.4 and 1.
    EXPECT_NEAR(I::MarkPulse(3750), 0.4f, 1e-4f);
    EXPECT_NEAR(I::MarkPulse(1250), 1.0f, 1e-4f);
    EXPECT_NEAR(I::MarkPulse(6250), 1.0f, 1e-4f);
    // The equipment table: 16 controls, 12 ... 15 without one.
    for (unsigned long i = 0; i < I::NumEquipmentControls; ++i)
    {
        EXPECT_TRUE(I::GetEquipmentSlots()[i].dwIndex < 12 || I::GetEquipmentSlots()[i].dwIndex >= 16);
        EXPECT_LT(I::GetEquipmentSlots()[i].dwIndex, 20u);
    }
    EXPECT_EQ(I::GetEquipmentSlots()[3].dx, 2.0f);
    EXPECT_STREQ(I::GetEquipmentSlots()[3].lpName, L"ring_left");
}

// ---- Refresh ---------------------------------------------------------------------------

TEST(Inventory, MoneyAndTheWeightBarByItsBands)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            I& inv = Open(k);
            ASSERT_NE(inv.GetControl(I::Ctl_Weight), nullptr);
            for (CG_RendererLayoutHandle& h : inv.hWeightLayouts)
                ASSERT_FALSE(h.IsEmpty());
            d.iGold = 1234567;
            EXPECT_EQ(inv.Refresh(), Res_Ok);
            EXPECT_STREQ(GameGui_GetCaption(inv.GetControl(I::Ctl_Gold)), L"123");
            EXPECT_STREQ(GameGui_GetCaption(inv.GetControl(I::Ctl_Silver)), L"45");
            EXPECT_STREQ(GameGui_GetCaption(inv.GetControl(I::Ctl_Copper)), L"67");
            CG_Progress* w = static_cast<CG_Progress*>(inv.GetControl(I::Ctl_Weight));
            const unsigned long L = w->GetNumItems();
            ASSERT_GE(L, 20u);
            ASSERT_NE(Usable(k, 19, 0, 1.0f), nullptr);
            // A stack of weight n at percent p of the limit.
            struct SCase
            {
                unsigned long p, dwLayout;
            };
            const SCase kCases[] = {{49, I::Weight_Normal}, {50, I::Weight_LightOrange}, {59, I::Weight_LightOrange},
                                    {60, I::Weight_Orange}, {79, I::Weight_Orange},      {80, I::Weight_Red},
                                    {250, I::Weight_Red}};
            for (const SCase& c : kCases)
            {
                const unsigned long n = (c.p * L + 99) / 100;
                Put(d.kItems[3], 19, 0, n);
                k.Tick(); // the tick refreshes
                EXPECT_EQ(w->GetCurrentItem(), std::min(n, L)) << c.p;
                EXPECT_EQ(w->GetRenderData()->lpLayout, inv.hWeightLayouts[c.dwLayout].Get()) << c.p;
            }
            // A recipe and an equipped item do not count.
            Put(d.kItems[3], 19, 0, L).dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
            Put(d.kActiveItems[1], 0, 0);
            k.Tick();
            EXPECT_EQ(w->GetCurrentItem(), 0u);
            EXPECT_EQ(w->GetRenderData()->lpLayout, inv.hWeightLayouts[I::Weight_Normal].Get());
            // Without the player nothing changes.
            d.iGold = 5;
            const unsigned long long qwID = k.c->GetControlledEntityID();
            k.c->SetControlledEntityID(0xFFFFFFF0ull);
            EXPECT_EQ(inv.Refresh(), Res_Error);
            EXPECT_STREQ(GameGui_GetCaption(inv.GetControl(I::Ctl_Gold)), L"123");
            k.c->SetControlledEntityID(qwID);
            Close(k);
        },
        1, W, H);
}

// ---- Sorting -------------------------------------------------------------------------------

TEST(Inventory, SortingGoesThroughTheScenesExchanges)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            I& inv = Open(k);
            // 7, empty, 3 -> 3, 7, empty.
            Put(d.kItems[0], 7, 0);
            Put(d.kItems[2], 3, 0);
            EXPECT_GT(inv.SortBag(0), 0u);
            EXPECT_EQ(d.kItems[0].wItemTemplate, 3);
            EXPECT_EQ(d.kItems[1].wItemTemplate, 7);
            EXPECT_TRUE(d.kItems[2].IsEmpty());
            EXPECT_EQ(k.g->dwHeldItemIndex, None);
            // A recipe of template 0 after every plain item; equal items keep
            // their order (told apart by their level).
            Prepare(k);
            Put(d.kItems[0], 0, 0).dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
            Put(d.kItems[1], 36, 1).wLevel = 1;
            Put(d.kItems[2], 5, 0);
            Put(d.kItems[3], 36, 1).wLevel = 2;
            Put(d.kItems[5], 36, 1).wLevel = 3;
            inv.SortBag(0);
            const unsigned long kOrder[5][2] = {{5, 0}, {36, 1}, {36, 2}, {36, 3}, {0, 0}};
            for (unsigned long i = 0; i < 5; ++i)
            {
                EXPECT_EQ(d.kItems[i].wItemTemplate, kOrder[i][0]) << i;
                if (kOrder[i][0] == 36)
                    EXPECT_EQ(d.kItems[i].wLevel, kOrder[i][1]) << i;
            }
            EXPECT_NE(d.kItems[4].dwFlags & CDataBase_ItemInstance::Flag_Recipe, 0u);
            // A reversed full bag needs many passes and ends sorted.
            Prepare(k);
            for (unsigned long s = 0; s < 70; ++s)
                Put(d.kItems[s], 36 - s % 37, 0);
            EXPECT_GT(inv.SortBag(0), 70u);
            for (unsigned long s = 1; s < 70; ++s)
                EXPECT_LE(I::SortKey(d.kItems[s - 1]), I::SortKey(d.kItems[s])) << s;
            // "sort_desc" sorts all fifteen bags, "sort_asc" only the bag on show.
            Prepare(k);
            for (int& n : d.iActiveItemSlots)
                n = 3;
            for (unsigned long b = 0; b < 15; ++b)
            {
                Put(d.kItems[70 * b], 7, 0);
                Put(d.kItems[70 * b + 1], 3, 0);
            }
            inv.dwBagOnShow = 4;
            EXPECT_EQ(Clicked(inv, inv.GetControl(I::Ctl_SortAsc)), Processed);
            for (unsigned long b = 0; b < 15; ++b)
                EXPECT_EQ(d.kItems[70 * b].wItemTemplate, b == 4 ? 3 : 7) << b;
            EXPECT_EQ(Clicked(inv, inv.GetControl(I::Ctl_SortDesc)), Processed);
            for (unsigned long b = 0; b < 15; ++b)
                EXPECT_EQ(d.kItems[70 * b].wItemTemplate, 3) << b;
            // An item whose template the rules do not know stays; the sort
            // ends and sorts around it.
            Prepare(k);
            Put(d.kItems[0], 7, 0);
            Put(d.kItems[1], 900, 0);
            Put(d.kItems[2], 3, 0);
            Put(d.kItems[3], 1, 0);
            const unsigned long n = inv.SortBag(0);
            EXPECT_LE(n, 70u * 69u);
            EXPECT_EQ(d.kItems[1].wItemTemplate, 900);
            EXPECT_EQ(d.kItems[2].wItemTemplate, 1);
            EXPECT_EQ(d.kItems[3].wItemTemplate, 3);
            // A parent that exchanges nothing: the sort gives up after 70 passes.
            CRecorder kParent;
            inv.SetParent(&kParent);
            Prepare(k);
            Put(d.kItems[1], 3, 0);
            EXPECT_EQ(inv.SortBag(0), 70u);
            EXPECT_EQ(kParent.kReports.size(), 70u);
            EXPECT_EQ(kParent.kReports[0], (SReport{1, 0, 0}));
            inv.SetParent(k.g);
            Close(k);
        },
        1, W, H);
}

// ---- Messages ---------------------------------------------------------------------------

TEST(Inventory, CopiedNotificationsGiveTheReportTable)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            I& inv = Open(k);
            CRecorder kParent;
            inv.SetParent(&kParent);
            // Equipment: hover, press (with the press time), release, click.
            CG_Window* lpRing = inv.GetControl(I::Ctl_RingLeft);
            ASSERT_NE(lpRing, nullptr);
            k.lpClocks->dwMilliseconds() = 4321;
            EXPECT_EQ(Notify(inv, lpRing, Message_MouseMove), Processed);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, 3u);
            EXPECT_EQ(k.g->dwMouseOverItemKind, 1u);
            EXPECT_EQ(Notify(inv, lpRing, Message_LButtonDown), Processed);
            EXPECT_EQ(inv.dwPressTime, 4321u);
            k.g->dwHeldItemIndex = 3;
            k.g->dwHeldItemKind = 1;
            EXPECT_EQ(Notify(inv, lpRing, Message_LButtonUp), Processed);
            EXPECT_EQ(k.g->dwHeldItemIndex, None);
            EXPECT_EQ(k.g->dwHeldItemKind, None);
            EXPECT_EQ(Notify(inv, lpRing, Message_RButtonDown), Processed);
            EXPECT_EQ(Clicked(inv, lpRing), Processed);
            EXPECT_EQ(kParent.kReports, (std::vector<SReport>{{1, 3, 1}, {3, None, None}, {1, 3, 1}}));
            kParent.kReports.clear();
            // Without inner data: processed, nothing reported.
            SG_CommandNotify kBare(lpRing, Message_Notify, 0, nullptr);
            EXPECT_EQ(inv.GuiMessageCallback(inv.GetWindow(), lpRing, Message_CopyMessage, 0, &kBare), Processed);
            EXPECT_TRUE(kParent.kReports.empty());
            // The grid: the mouse at cell edges of bag 1 (14 slots).
            inv.dwBagOnShow = 1;
            CG_Window* b = inv.GetControl(I::Ctl_ItemsBackground);
            const float bx = b->GetScreenX(), by = b->GetScreenY();
            struct SCase
            {
                float dx, dy;
                unsigned long S;
                bool bClickReports;
            };
            const SCase kCases[] = {{1, 1, 70, true},    {51, 1, 70, true},   {52, 1, 71, true},
                                    {352, 52, 83, true}, {2, 101, 84, false}, {352, 501, 139, false}};
            for (const SCase& c : kCases)
            {
                k.lpSystem->GetMouse()->SetMousePos(bx + c.dx, by + c.dy);
                kParent.kReports.clear();
                k.lpClocks->dwMilliseconds() += 10;
                Notify(inv, b, Message_LButtonDown);
                Clicked(inv, b);
                Notify(inv, b, Message_RButtonDown);
                std::vector<SReport> kExpected{{1, c.S, 0}};
                if (c.bClickReports)
                    kExpected.push_back({1, c.S, 0});
                kExpected.push_back({2, c.S, 0});
                EXPECT_EQ(kParent.kReports, kExpected) << c.dx << ", " << c.dy;
                EXPECT_EQ(inv.dwPressTime, k.lpClocks->dwMilliseconds());
                Notify(inv, b, Message_MouseMove);
                EXPECT_EQ(k.g->dwMouseOverItemIndex, c.dx < 354 && c.dy < 502 ? c.S : 83u) << c.dx;
            }
            // Outside the background a move changes nothing.
            k.g->dwMouseOverItemIndex = None;
            k.lpSystem->GetMouse()->SetMousePos(bx - 1.0f, by + 5.0f);
            Notify(inv, b, Message_MouseMove);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, None);
            kParent.kReports.clear();
            Notify(inv, b, Message_LButtonUp);
            EXPECT_EQ(kParent.kReports, (std::vector<SReport>{{3, None, None}}));
            // Bag buttons, also of a bag without slots.
            EXPECT_EQ(Clicked(inv, inv.GetControl(I::Ctl_Bag1 + 9)), Processed);
            EXPECT_EQ(inv.GetBagOnShow(), 9u);
            EXPECT_EQ(d.iActiveItemSlots[9], 0);
            // "x" fades out and reports 4; other messages are left alone.
            kParent.kReports.clear();
            EXPECT_EQ(Clicked(inv, inv.GetControl(I::Ctl_Close)), Processed);
            EXPECT_EQ(inv.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
            EXPECT_EQ(kParent.kReports, (std::vector<SReport>{{4, None, None}}));
            EXPECT_EQ(Clicked(inv, inv.GetControl(I::Ctl_Title)), Unprocessed);
            EXPECT_EQ(inv.GuiMessageCallback(inv.GetWindow(), b, Message_Show, 0, nullptr), Unprocessed);
            // Without the player no right press reports.
            kParent.kReports.clear();
            const unsigned long long qwID = k.c->GetControlledEntityID();
            k.c->SetControlledEntityID(0xFFFFFFF0ull);
            Notify(inv, b, Message_RButtonDown);
            EXPECT_TRUE(kParent.kReports.empty());
            k.c->SetControlledEntityID(qwID);
            inv.SetParent(k.g);
            inv.dwBagOnShow = 0;
            Close(k);
        },
        1, W, H);
}

TEST(Inventory, ThePlaceUnderTheMouseAndOpeningWithADrag)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            I& inv = Open(k);
            float x = 0.0f, y = 0.0f;
            unsigned long i = None, t = None;
            // An equipment control.
            Centre(inv.GetControl(I::Ctl_Boots), x, y);
            MouseAt(k, x, y);
            EXPECT_EQ(inv.GetItemUnderMouse(&i, &t), 1u);
            EXPECT_EQ(i, 11u);
            EXPECT_EQ(t, 1u);
            // A bag button: its first free slot, nothing for a full bag.
            for (unsigned long s = 0; s < 14; ++s)
                Put(d.kItems[70 + s], 19, 0);
            Centre(inv.GetControl(I::Ctl_Bag1 + 1), x, y);
            MouseAt(k, x, y);
            i = t = None;
            EXPECT_EQ(inv.GetItemUnderMouse(&i, &t), 0u);
            EXPECT_EQ(i, None);
            d.kItems[75].Reset();
            EXPECT_EQ(inv.GetItemUnderMouse(&i, &t), 1u);
            EXPECT_EQ(i, 75u);
            EXPECT_EQ(t, 0u);
            // The grid: a usable cell of the bag on show; past the bag's size nothing.
            inv.dwBagOnShow = 1;
            CellCentre(inv, 13, x, y);
            MouseAt(k, x, y);
            EXPECT_EQ(inv.GetItemUnderMouse(&i, &t), 1u);
            EXPECT_EQ(i, 83u);
            CellCentre(inv, 14, x, y);
            MouseAt(k, x, y);
            EXPECT_EQ(inv.GetItemUnderMouse(&i, &t), 0u);
            // The GUI still names the grid (its last tick) while the pointer
            // has gone on right of it: no cell, not the clamped last column.
            CellCentre(inv, 13, x, y);
            MouseAt(k, x, y);
            CG_Window* lpGrid = inv.GetControl(I::Ctl_ItemsBackground);
            k.lpSystem->GetMouse()->SetMousePos(lpGrid->GetScreenX() + lpGrid->GetWidth() + 200.0f, y);
            i = t = None;
            EXPECT_EQ(inv.GetItemUnderMouse(&i, &t), 0u);
            EXPECT_EQ(i, None);
            inv.dwBagOnShow = 0;
            // Opening keeps the drag's kind; closing drops a bag drag only.
            k.g->dwHeldItemIndex = 5;
            k.g->dwHeldItemKind = 1;
            inv.Activate(0, nullptr);
            EXPECT_EQ(k.g->dwHeldItemIndex, None);
            EXPECT_EQ(k.g->dwHeldItemKind, 1u);
            EXPECT_TRUE(inv.GetControl(I::Ctl_ActiveItems)->IsVisible());
            k.g->dwHeldItemIndex = 2;
            inv.Deactivate(0, nullptr);
            EXPECT_EQ(k.g->dwHeldItemIndex, 2u);
            EXPECT_EQ(inv.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
            inv.Activate(0, nullptr);
            k.g->dwHeldItemIndex = 2;
            k.g->dwHeldItemKind = 0;
            inv.Deactivate(0, nullptr);
            EXPECT_EQ(k.g->dwHeldItemIndex, None);
            EXPECT_EQ(k.g->dwHeldItemKind, None);
            Close(k);
        },
        1, W, H);
}

// ---- Drawing ---------------------------------------------------------------------------------

TEST(InventoryDraw, BagEquipmentFramesCountsAndTheDragOnScreen)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            I& inv = Open(k);
            for (I::TextureRef* h : {&inv.hItemsTexture, &inv.hGuiTexture, &inv.hTimeoutTexture,
                                     &inv.hBackgroundTexture, &inv.hSlotTexture, &inv.hGlowTexture})
                ASSERT_TRUE(WaitFor(k, *h));
            // A full bag 0 of potions in stacks of 2, equipped boots.
            for (unsigned long s = 0; s < 70; ++s)
                Put(d.kItems[s], 22, 0, 2);
            Put(d.kActiveItems[11], 4, 0);
            int w = 0, h = 0;
            float x = 0.0f, y = 0.0f;
            k.lpSystem->GetMouse()->SetMousePos(-100.0f, -100.0f);
            const std::vector<unsigned long> a = Draw(
                k, [&] { inv.RenderContents(); }, &w, &h);
            ASSERT_GE(w, static_cast<int>(W) - 1);
            // Every cell holds an icon (the diamond's middle is no grid colour).
            for (unsigned long s = 0; s < 70; s += 23)
            {
                CellCentre(inv, s, x, y);
                EXPECT_GT(Changed(a, w, static_cast<int>(x) - 20, static_cast<int>(y) - 20, 40, 40), 800) << s;
                EXPECT_NE(At(a, w, static_cast<int>(x), static_cast<int>(y)), 0x2C4C6Cu) << s;
            }
            // The window's own render message after its children draws; one
            // before them, or a child's, does not (both are answered).
            CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
            TRectangle<float> kClient(0.0f, 0.0f, 1.0f, 1.0f);
            lpSR->Clear();
            EXPECT_EQ(inv.GuiMessageCallback(inv.GetWindow(), inv.GetWindow(), Message_Render, 0, &kClient), Processed);
            EXPECT_EQ(inv.GuiMessageCallback(inv.GetWindow(), lpBootsControl(inv), Message_Render,
                                             GUIState_PostChildRender, &kClient),
                      Processed);
            EXPECT_EQ(lpSR->GetVertices().GetNumItems(), 0u);
            EXPECT_EQ(inv.GuiMessageCallback(inv.GetWindow(), inv.GetWindow(), Message_Render, GUIState_PostChildRender,
                                             &kClient),
                      Processed);
            EXPECT_GT(lpSR->GetVertices().GetNumItems(), 4u * 140u);
            lpSR->Clear();
            // The stack count "2" in the cell's bottom right (text colour).
            CellCentre(inv, 0, x, y);
            int nText = 0;
            for (int py = static_cast<int>(y) + 8; py < static_cast<int>(y) + 24; ++py)
                for (int px = static_cast<int>(x) + 8; px < static_cast<int>(x) + 21; ++px)
                    nText += Near(At(a, w, px, py), 0xFFDE78) < 60;
            EXPECT_GT(nText, 3);
            // The boots' nudged slot background (0, -1): its top row at cy + 2.
            CG_Window* lpBoots = inv.GetControl(I::Ctl_Boots);
            const int cx = static_cast<int>(lpBoots->GetScreenX()), cy = static_cast<int>(lpBoots->GetScreenY());
            EXPECT_LE(Near(At(a, w, cx + 3, cy + 2), 0x6A4A2A), 8) << std::hex << At(a, w, cx + 3, cy + 2);
            EXPECT_EQ(At(a, w, cx + 3, cy + 1), At(a, w, cx + 1, cy + 1));
            // The ring's nudge (2, -1): nothing drawn without an item.
            CG_Window* lpRing = inv.GetControl(I::Ctl_RingLeft);
            EXPECT_EQ(Changed(a, w, static_cast<int>(lpRing->GetScreenX()) + 4,
                              static_cast<int>(lpRing->GetScreenY()) + 4, 40, 40),
                      0);
            // Bag buttons: bag 0 (70) and bag 1 (14) drawn with "70/70" and
            // "0/14"; bag 2 without slots draws nothing.
            for (unsigned long b = 0; b < 3; ++b)
            {
                CG_Window* lpBag = inv.GetControl(I::Ctl_Bag1 + b);
                const int n =
                    Changed(a, w, static_cast<int>(lpBag->GetScreenX()), static_cast<int>(lpBag->GetScreenY()), 56, 56);
                if (b < 2)
                    EXPECT_GT(n, 500) << b;
                else
                    EXPECT_EQ(n, 0) << b;
                // The fill count ends at (bx + 52, by + 50) in the text colour
                // (a small font, so its pale gold shows dimmed at the edges).
                int nCount = 0;
                const int bx = static_cast<int>(lpBag->GetScreenX()), by = static_cast<int>(lpBag->GetScreenY());
                for (int py = by + 40; py < by + 51; ++py)
                    for (int px = bx + 20; px < bx + 52; ++px)
                    {
                        const unsigned long c = At(a, w, px, py);
                        const int r = (c >> 16) & 255, g = (c >> 8) & 255, bl = c & 255;
                        nCount += r > 0xA0 && r > bl + 0x30 && g > bl + 0x20;
                    }
                EXPECT_EQ(nCount > 3, b < 2) << b << ": " << nCount;
                EXPECT_EQ(Near(At(a, w, bx + 53, by + 45), 0x404040), 0) << b;
            }
            // The yellow frame on an empty dragged cell of bag 1; the white
            // frame only over a filled hovered one.
            inv.dwBagOnShow = 1;
            k.g->dwHeldItemIndex = 72;
            k.g->dwHeldItemKind = 0;
            k.g->dwMouseOverItemIndex = 73;
            k.g->dwMouseOverItemKind = 0;
            const std::vector<unsigned long> b = Draw(
                k, [&] { inv.RenderContents(); }, &w, &h);
            CellCentre(inv, 2, x, y);
            const unsigned long dwYellow = At(b, w, static_cast<int>(x) - 24, static_cast<int>(y));
            EXPECT_GT((dwYellow >> 16) & 255, 0x90u) << std::hex << dwYellow;
            EXPECT_GT((dwYellow >> 8) & 255, 0x90u);
            EXPECT_LT(dwYellow & 255, 0x60u);
            CellCentre(inv, 3, x, y);
            EXPECT_LE(Near(At(b, w, static_cast<int>(x) - 24, static_cast<int>(y)), 0x2C4C6C), 4);
            // A spell item whose spell covers an area shows group 11's cooldown.
            Prepare(k);
            inv.dwBagOnShow = 0;
            Put(d.kItems[4], 30, 1).kSpellData.wArea = CDataBase_ItemInstance::CSpellData::Area_Area;
            EXPECT_EQ(I::CooldownGroup(k.World()->GetRules(), d.kItems[4]), 11u);
            d.kItems[4].kSpellData.wArea = 7;
            EXPECT_EQ(I::CooldownGroup(k.World()->GetRules(), d.kItems[4]), 9u);
            d.kItems[4].kSpellData.wArea = CDataBase_ItemInstance::CSpellData::Area_Area;
            d.fCooldownLengths[11] = 64.0f;
            d.fCooldowns[11] = 64.0f - 9.5f; // frame 9: column 1, row 1
            const std::vector<unsigned long> c = Draw(
                k, [&] { inv.RenderContents(); }, &w, &h);
            d.fCooldowns[11] = 0.0f;
            const std::vector<unsigned long> c0 = Draw(
                k, [&] { inv.RenderContents(); }, &w, &h);
            CellCentre(inv, 4, x, y);
            EXPECT_GT(Near(At(c, w, static_cast<int>(x) - 20, static_cast<int>(y) - 20),
                           At(c0, w, static_cast<int>(x) - 20, static_cast<int>(y) - 20)),
                      20);
            // The toolbar mark pulses: stronger at t = 1250 than at t = 3750.
            d.kShortcuts[0] = SDataBase_Shortcut(4, 0);
            k.lpClocks->dwMilliseconds() = 1250;
            const std::vector<unsigned long> m1 = Draw(
                k, [&] { inv.RenderContents(); }, &w, &h);
            k.lpClocks->dwMilliseconds() = 3750;
            const std::vector<unsigned long> m0 = Draw(
                k, [&] { inv.RenderContents(); }, &w, &h);
            CellCentre(inv, 4, x, y);
            const unsigned long dwStrong = At(m1, w, static_cast<int>(x), static_cast<int>(y) - 31);
            const unsigned long dwWeak = At(m0, w, static_cast<int>(x), static_cast<int>(y) - 31);
            EXPECT_LE(Near(dwStrong, 0xF0C040), 12) << std::hex << dwStrong;
            EXPECT_GT(Near(dwStrong, dwWeak), 40) << std::hex << dwWeak;
            Close(k);
        },
        1, W, H);
}

// On a boot of its own: after the inventory suite's mouse cases on one boot
// its cells drew dark and the press picked nothing up.
TEST(InventoryDraw, TheDraggedItemFollowsTheCursorFrom100Milliseconds)
{
    RunInGameAlone(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            I& inv = Open(k);
            ASSERT_TRUE(WaitFor(k, inv.hItemsTexture));
            ASSERT_TRUE(WaitFor(k, inv.hGuiTexture));
            Put(d.kItems[8], 22, 0);
            float x = 0.0f, y = 0.0f;
            // A whole engine frame: the GUI's render of the tree draws the
            // usable cells and the icon over it.
            ASSERT_TRUE(WaitFor(k, inv.hSlotTexture));
            k.lpSystem->GetMouse()->SetMousePos(-100.0f, -100.0f);
            Frames(k, 2);
            int fw = 0, fh = 0;
            const std::vector<unsigned long> f =
                graphics_test::ReadBackBuffer(k.lpSystem->GetGraphics()->GetDevice(), &fw, &fh);
            CellCentre(inv, 10, x, y);
            EXPECT_LE(Near(At(f, fw, static_cast<int>(x), static_cast<int>(y)), 0x2C4C6C), 6)
                << std::hex << At(f, fw, static_cast<int>(x), static_cast<int>(y));
            CellCentre(inv, 8, x, y);
            EXPECT_GT(Near(At(f, fw, static_cast<int>(x), static_cast<int>(y)), 0x2C4C6C), 30);
            CellCentre(inv, 8, x, y);
            MouseAt(k, x, y);
            k.lpClocks->dwMilliseconds() = 10000;
            Press(k); // the press reports, the scene picks the item up
            ASSERT_EQ(k.g->dwHeldItemIndex, 8u);
            ASSERT_EQ(inv.dwPressTime, 10000u);
            ASSERT_EQ(CG_Window::GetFocusMouseWindow(), inv.GetControl(I::Ctl_ItemsBackground));
            const float mx = 700.0f, my = 300.0f;
            MouseAt(k, mx, my);
            int w = 0, h = 0;
            k.lpClocks->dwMilliseconds() = 10099;
            const std::vector<unsigned long> a = Draw(
                k, [&] { inv.RenderItems(); }, &w, &h);
            EXPECT_EQ(Changed(a, w, 600, 200, 200, 200), 0);
            k.lpClocks->dwMilliseconds() = 10100;
            const std::vector<unsigned long> b = Draw(
                k, [&] { inv.RenderItems(); }, &w, &h);
            // The slot background's top-left at (mx - 33, my - 33); the
            // silhouette over it; the icon 48 x 48 from (mx - 32, my - 32).
            EXPECT_EQ(At(b, w, 666, 266), 0x404040u);
            EXPECT_NE(At(b, w, 667, 267), 0x404040u);
            EXPECT_EQ(At(b, w, 718, 318), 0x404040u);
            EXPECT_NE(At(b, w, 692, 292), 0x404040u);
            // Released: the focus is gone, nothing follows the cursor.
            Release(k);
            const std::vector<unsigned long> c = Draw(
                k, [&] { inv.RenderItems(); }, &w, &h);
            EXPECT_EQ(Changed(c, w, 600, 200, 200, 200), 0);
            Close(k);
        },
        1, W, H);
}

// ---- Real dragging ---------------------------------------------------------------------------

TEST(InventoryDrag, AnItemGoesFromTheBagToTheHelmetAndBackByTheMouse)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            ASSERT_NE(Usable(k, 0, 0), nullptr);
            Put(d.kItems[10], 0, 0);
            I& inv = Open(k);
            float x = 0.0f, y = 0.0f, hx = 0.0f, hy = 0.0f;
            CellCentre(inv, 10, x, y);
            Centre(inv.GetControl(I::Ctl_Helmet), hx, hy);
            MouseAt(k, x, y);
            Press(k);
            EXPECT_EQ(k.g->dwHeldItemIndex, 10u);
            for (int i = 1; i <= 4; ++i)
                MouseAt(k, x + (hx - x) * i / 4, y + (hy - y) * i / 4);
            Release(k);
            EXPECT_EQ(d.kActiveItems[1].wItemTemplate, 0);
            EXPECT_TRUE(d.kItems[10].IsEmpty());
            EXPECT_EQ(k.g->dwHeldItemIndex, None);
            // Back onto cell 20 of the bag.
            CellCentre(inv, 20, x, y);
            Press(k);
            EXPECT_EQ(k.g->dwHeldItemIndex, 1u);
            EXPECT_EQ(k.g->dwHeldItemKind, 1u);
            for (int i = 1; i <= 4; ++i)
                MouseAt(k, hx + (x - hx) * i / 4, hy + (y - hy) * i / 4);
            Release(k);
            EXPECT_TRUE(d.kActiveItems[1].IsEmpty());
            EXPECT_EQ(d.kItems[20].wItemTemplate, 0);
            // A bag button takes a drop into its first free slot.
            Centre(inv.GetControl(I::Ctl_Bag1 + 1), hx, hy);
            MouseAt(k, x, y);
            Press(k);
            MouseAt(k, hx, hy);
            Release(k);
            EXPECT_TRUE(d.kItems[20].IsEmpty());
            EXPECT_EQ(d.kItems[70].wItemTemplate, 0);
            // Choosing bag 2 by a click shows it.
            Centre(inv.GetControl(I::Ctl_Bag1 + 1), x, y);
            MouseAt(k, x, y);
            Press(k);
            Release(k);
            EXPECT_EQ(inv.GetBagOnShow(), 1u);
            inv.dwBagOnShow = 0;
            Close(k);
        },
        1, W, H);
}

// ---- Bad input ---------------------------------------------------------------------------------

TEST(InventoryFuzz, BadSavesMutatedTreesAndRandomMouseInput)
{
    RunInGameThenEndBoot(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            I& inv = Open(k);
            std::mt19937 r(95);
            // Bad records: sizes above 70, every bag full, stacks 0 and 65535,
            // unknown templates and variations, spell icons past the atlas,
            // cooldown totals 0, negative and NaN.
            const float kTotals[] = {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), 1e30f, 3.0f};
            for (int round = 0; round < 6; ++round)
            {
                for (int& n : d.iActiveItemSlots)
                    n = static_cast<int>(r() % 4 == 0 ? 500 : r() % 80) - (r() % 9 == 0 ? 100 : 0);
                for (unsigned long s = 0; s < 1050; ++s)
                {
                    CDataBase_ItemInstance& i =
                        Put(d.kItems[s], r() % 40, r() % 6 == 0 ? 0xFFFF : r() % 30, r() % 3 == 0 ? 65535 : r() % 3);
                    i.kSpellData.wIcon = static_cast<unsigned short>(r() % 3 == 0 ? 60000 : 0xFFFF);
                    i.kSpellData.wArea = static_cast<unsigned short>(r() % 4);
                }
                for (int g = 0; g < Kyr_NumCooldowns; ++g)
                {
                    d.fCooldownLengths[g] = kTotals[r() % 5];
                    d.fCooldowns[g] = r() % 2 ? 2.0f : -1.0f;
                }
                inv.dwBagOnShow = r() % 15;
                k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
                EXPECT_EQ(inv.RenderContents(), Res_Ok);
                EXPECT_EQ(inv.Refresh(), Res_Ok);
                const TArray<SpriteVertex>& kV = k.lpSystem->GetGraphics()->GetSpriteRenderer()->GetVertices();
                for (unsigned long v = 0; v < kV.GetNumItems(); ++v)
                    ASSERT_TRUE(std::isfinite(kV[v]->x) && std::isfinite(kV[v]->y));
                unsigned long i = None, t = None;
                inv.GetItemUnderMouse(&i, &t);
                EXPECT_TRUE(i == None || (t == 0 && i < 1050) || (t == 1 && i < 20));
            }
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            // Random mouse input over the inventory and the loot window: every
            // report is one of the table's with an index in range.
            CDataBase_ItemHolder kHolder;
            k.World()->SetCurrentItemHolder(&kHolder);
            k.g->HandleMessage(k.c, 3, 3, nullptr);
            k.lpSystem->GetGui()->MoveTime(1.0f);
            CRecorder kParent;
            inv.SetParent(&kParent);
            k.g->GetPickUp()->SetParent(&kParent);
            Prepare(k);
            for (int e = 0; e < 2000; ++e)
            {
                switch (r() % 4)
                {
                    case 0: Press(k); break;
                    case 1: Release(k); break;
                    case 2:
                        k.lpSystem->GetGui()->PressRMB();
                        k.lpSystem->GetGui()->MoveTime(0.016f);
                        k.lpSystem->GetGui()->ReleaseRMB();
                        break;
                    default: MouseAt(k, 150.0f + r() % 1000, 80.0f + r() % 680); break;
                }
            }
            Release(k);
            EXPECT_FALSE(kParent.kReports.empty());
            for (const SReport& p : kParent.kReports)
            {
                ASSERT_TRUE(p.dwType >= 1 && p.dwType <= 4) << p;
                if (p.dwType == 1 || (p.dwType == 2 && p.dwKind != None))
                {
                    EXPECT_TRUE((p.dwKind == 0 && p.dwIndex < 1050) || (p.dwKind == 1 && p.dwIndex < 20) ||
                                (p.dwKind == 3 && p.dwIndex < 25))
                        << p;
                }
            }
            inv.SetParent(k.g);
            k.g->GetPickUp()->SetParent(k.g);
            k.World()->SetCurrentItemHolder(nullptr);
            Prepare(k);
            Close(k);
            // Mutated trees: binding, 100 frames, sorting and closing survive.
            CG_Window* lpDesktop = k.g->GetGuiDesktop();
            for (unsigned long dwSeed = 1; dwSeed <= 6; ++dwSeed)
            {
                std::mt19937 m(dwSeed);
                CG_Window* lpRoot = hudtest::MutatedTree(lpDesktop, m, 900 + dwSeed, 680.0f, 620.0f,
                                                         {L"x", L"active_items", L"helmet", L"quiver", L"ring_left",
                                                          L"boots", L"items_background", L"bag_1", L"bag_2", L"bag_15",
                                                          L"relic_a", L"gold", L"weight", L"sort_asc", L"sort_desc"},
                                                         1 + dwSeed % 7);
                I* w = new I;
                w->SetParent(k.g);
                w->HandleSystemMessage(0, 0, k.d);
                w->Create();
                w->InitGui(lpRoot);
                w->SetHeldItemRecord(&k.g->dwHeldItemIndex, &k.g->dwHeldItemKind);
                w->SetMouseOverItemRecord(&k.g->dwMouseOverItemIndex, &k.g->dwMouseOverItemKind);
                w->Activate(0, nullptr);
                Put(d.kItems[0], 7, 0);
                Put(d.kItems[1], 3, 0);
                for (int f = 0; f < 100; ++f)
                {
                    w->MoveTime(0.016f, 0);
                    w->RenderContents();
                    w->RenderItems();
                    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
                }
                for (unsigned long c = 0; c < I::NumControls; ++c)
                    if (CG_Window* lpControl = w->GetControl(c))
                    {
                        Clicked(*w, lpControl);
                        Notify(*w, lpControl, Message_LButtonDown);
                        Notify(*w, lpControl, Message_LButtonUp);
                    }
                w->SortBag(0);
                w->Deactivate(0, nullptr);
                w->Destroy();
                delete w;
                lpDesktop->RemoveControlByAddress(lpRoot);
                Prepare(k);
            }
            // The loot window on mutated trees: binding, 100 frames, the
            // grid's messages and closing survive.
            CDataBase_ItemHolder kLoot;
            Put(kLoot.kItems[3], 22, 0, 4);
            Put(kLoot.kItems[4], 900, 0, 0);
            kLoot.kItems[5].kSpellData.wIcon = 60000;
            Put(kLoot.kItems[5], 30, 0, 65535);
            k.World()->SetCurrentItemHolder(&kLoot);
            for (unsigned long dwSeed = 1; dwSeed <= 6; ++dwSeed)
            {
                std::mt19937 m(100 + dwSeed);
                CG_Window* lpRoot =
                    hudtest::MutatedTree(lpDesktop, m, 950 + dwSeed, 300.0f, 360.0f,
                                         {L"x", L"take_all", L"items_background", L"title"}, 1 + dwSeed % 7);
                CScene_PickUp* p = new CScene_PickUp;
                CRecorder kParent;
                p->SetParent(&kParent);
                p->HandleSystemMessage(0, 0, k.d);
                p->Create();
                p->InitGui(lpRoot);
                p->SetHeldItemRecord(&k.g->dwHeldItemIndex, &k.g->dwHeldItemKind);
                p->SetMouseOverItemRecord(&k.g->dwMouseOverItemIndex, &k.g->dwMouseOverItemKind);
                p->Activate(dwSeed % 7, nullptr);
                const TRectangle<float> kClient(lpRoot->GetScreenX(), lpRoot->GetScreenY(), 300.0f, 360.0f);
                for (int f = 0; f < 100; ++f)
                {
                    k.g->dwHeldItemIndex = f % 30;
                    k.g->dwHeldItemKind = 3;
                    p->RenderContents(kClient);
                    p->RenderItems();
                    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
                }
                for (CG_Window* c : {p->lpClose, p->lpTakeAll, p->lpBackground})
                    if (c)
                    {
                        Notify(*p, c, Message_LButtonDown);
                        Clicked(*p, c);
                    }
                for (const SReport& q : kParent.kReports)
                    EXPECT_TRUE(q.dwType >= 1 && q.dwType <= 4 && (q.dwType != 1 || q.dwIndex < 25)) << q;
                p->Deactivate(0, nullptr);
                p->Destroy();
                delete p;
                lpDesktop->RemoveControlByAddress(lpRoot);
            }
            k.World()->SetCurrentItemHolder(nullptr);
            k.g->dwHeldItemIndex = k.g->dwHeldItemKind = None;
            SUCCEED();
        },
        1, W, H);
}
