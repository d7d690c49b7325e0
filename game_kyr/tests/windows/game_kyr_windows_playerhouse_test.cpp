// The player house on the real in-game scene and the sample level's house
// entities: the upgrade table; pages and their limits; buying with exactly
// the money and one copper short; the drums' three entities and the wolf
// pack at the level's three markers; hidden buttons through a save and a
// load and for odd house values; the coin layouts of 250 and 1,500,000 read
// back; a seeded fuzz over the tree that never wraps the money.
#include "game_kyr_windows_support.h"

#include "game_gui_controls.h"
#include "game_money_drawing.h"
#include "game_scene_playerhouse.h"

#include "game_kyr_client_savegame.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"

#include "core_graphics_camera.h"
#include "core_graphics_texture.h"
#include "core_system_streamer.h"

#include <cmath>
#include <random>
#include <string>

using namespace windowtest;
using ingametest::RunInGame;

namespace
{
typedef CScene_PlayerHouse P;
const unsigned long W = 1280, H = 800;

P& OpenHouse(CInGame& k)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    k.g->HandleMessage(k.c, 13, 0, nullptr);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    k.lpSystem->GetGui()->MoveTime(0.016f);
    return *k.g->GetPlayerHouse();
}

void CloseHouse(CInGame& k, P& h)
{
    h.Deactivate(0, nullptr);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
}

// Records the level's activation reports (type 1, the node) and passes
// everything on to the world.
class CActivations : public CSys_NodeObject
{
public:
    CSys_NodeObject* lpTo = nullptr;
    CKyr_Level* lpLevel = nullptr; // given back to lpTo at the end
    std::vector<void*> kNodes;
    ~CActivations() override
    {
        if (lpLevel)
            lpLevel->SetParent(lpTo);
    }
    Result HandleMessage(CSys_NodeObject* s, unsigned long t, unsigned long p, void* d) override
    {
        if (t == 1)
            kNodes.push_back(d);
        return lpTo->HandleMessage(s, t, p, d);
    }
    bool Saw(CKyr_Level& l, const wchar_t* lpName) const
    {
        CKyr_Entity* e = nullptr;
        void* n = l.GetEntityByID(lpName, &e);
        return n && std::find(kNodes.begin(), kNodes.end(), n) != kNodes.end();
    }
};

template <class W> GuiResult Click(W& w, CG_Window* c)
{
    SG_CommandNotify n(c, Message_Clicked, 0, nullptr);
    return w.GuiMessageCallback(w.GetWindow(), c, Message_CopyMessage, 0, &n);
}
} // namespace

// ---- Rules -----------------------------------------------------------------------------------

TEST(PlayerHouseRules, TheUpgradeTable)
{
    struct SCase
    {
        unsigned long k, dwPrice;
        const wchar_t* lpEntity;
        unsigned long dwAchievement;
    };
    const SCase kCases[] = {{1, 250, L"playerhouse\\carpet_a", 118},       {8, 250, L"playerhouse\\carpet_h", 118},
                            {12, 2000, L"playerhouse\\weapons_a", 120},    {26, 7500, L"playerhouse\\swordfish_a", 124},
                            {31, 10000, L"playerhouse\\bed_a", P::NoAchievement},
                            {32, 2500, L"playerhouse\\drums_a", 127},      {39, 27500, L"playerhouse\\trophy_g", 124},
                            {42, 10000, L"playerhouse\\bedroll_a", 126},
                            {46, 1500000, L"playerhouse\\ship_a", P::NoAchievement},
                            {47, 100000, L"playerhouse\\oracle_a", 127},   {48, 50000, L"", 128}};
    for (const SCase& c : kCases)
    {
        const P::SUpgrade* u = P::GetUpgrade(c.k);
        ASSERT_NE(u, nullptr) << c.k;
        EXPECT_EQ(u->dwPrice, c.dwPrice) << c.k;
        EXPECT_STREQ(u->lpEntity, c.lpEntity) << c.k;
        EXPECT_EQ(u->dwAchievement, c.dwAchievement) << c.k;
    }
    EXPECT_EQ(P::GetUpgrade(0), nullptr);
    EXPECT_EQ(P::GetUpgrade(49), nullptr);
    unsigned long long dwSum = 0;
    for (unsigned long k = 1; k <= 48; ++k)
        dwSum += P::GetUpgrade(k)->dwPrice;
    EXPECT_EQ(dwSum, 1930000u);
}

// ---- The shop -------------------------------------------------------------------------------

TEST(PlayerHouse, PagesPurchasesAndTheSaveGame)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            CDataBase_PlayerData& p = *k.World()->GetPlayerData();
            P& h = OpenHouse(k);
            ASSERT_TRUE(h.GetWindow()->IsVisible());
            for (unsigned long i = 0; i < P::NumOffers; ++i)
            {
                ASSERT_NE(h.lpTitles[i], nullptr) << i;
                ASSERT_NE(h.lpBuyButtons[i], nullptr) << i;
            }
            // Pages: "prev" stops at the first, "next" at the last.
            h.dwPage = 0;
            h.Refresh();
            EXPECT_STREQ(GameGui_GetCaption(h.lpPage), L"~1/8~");
            Click(h, h.lpPrev);
            EXPECT_EQ(h.dwPage, 0u);
            for (int i = 0; i < 9; ++i)
                Click(h, h.lpNext);
            EXPECT_EQ(h.dwPage, 7u);
            EXPECT_STREQ(GameGui_GetCaption(h.lpPage), L"~8/8~");
            EXPECT_STREQ(GameGui_GetCaption(h.lpTitles[5]), h.lpNames[47]);
            EXPECT_STRNE(h.lpNames[47], L"");
            // The page survives closing.
            h.Deactivate(0, nullptr);
            k.lpSystem->GetGui()->MoveTime(1.0f);
            OpenHouse(k);
            EXPECT_EQ(h.dwPage, 7u);
            while (h.dwPage)
                Click(h, h.lpPrev);
            // Exactly the price buys upgrade 1 and leaves 0; one copper
            // short buys nothing.
            CActivations kSeen;
            kSeen.lpTo = k.World();
            kSeen.lpLevel = k.Level();
            k.Level()->SetParent(&kSeen);
            const unsigned long a118 = p.GetAchievementPoints(118);
            d.iGold = 250;
            Click(h, h.lpBuyButtons[0]);
            EXPECT_EQ(d.iGold, 0);
            EXPECT_EQ(p.GetPlayerHouseIndex(1), 1u);
            EXPECT_EQ(p.GetAchievementPoints(118), a118 + 1);
            EXPECT_TRUE(kSeen.Saw(*k.Level(), L"playerhouse\\carpet_a"));
            EXPECT_FALSE(h.lpBuyButtons[0]->IsVisible());
            d.iGold = 249;
            Click(h, h.lpBuyButtons[1]);
            EXPECT_EQ(d.iGold, 249);
            EXPECT_EQ(p.GetPlayerHouseIndex(2), 0u);
            EXPECT_TRUE(h.lpBuyButtons[1]->IsVisible());
            EXPECT_EQ(h.Buy(0), Res_Error);
            EXPECT_EQ(h.Buy(49), Res_Error);
            // The drums and their two extra entities.
            kSeen.kNodes.clear();
            d.iGold = 2500;
            EXPECT_EQ(h.Buy(32), Res_Ok);
            for (const wchar_t* e : {L"playerhouse\\drums_a", L"playerhouse\\drums_a1", L"playerhouse\\drums_a2"})
                EXPECT_TRUE(kSeen.Saw(*k.Level(), e)) << e;
            EXPECT_EQ(k.World()->GetLogicFrameUpdate(), 0u);
            // The wolf pack: one friendly wolf at each of the three markers.
            const unsigned long n0 = k.Level()->GetNumDynamicEntities();
            d.iGold = 50000;
            EXPECT_EQ(h.Buy(48), Res_Ok);
            EXPECT_EQ(d.iGold, 0);
            for (unsigned long i = 0; i < 3; ++i)
            {
                const std::wstring kMarker = std::wstring(L"playerhouse\\wolf_") + static_cast<wchar_t>(L'a' + i);
                CKyr_Entity* m = k.Level()->GetCompositeEntityByname(kMarker.c_str());
                ASSERT_NE(m, nullptr);
                int nWolves = 0;
                for (unsigned long j = n0; j < k.Level()->GetNumDynamicEntities(); ++j)
                {
                    CKyr_DynamicEntity* e = k.Level()->GetDynamicEntityByIndex(j);
                    const CMath_Vector3 v = e->GetVS()->kPosition, q = m->GetVS()->kPosition;
                    nWolves += std::fabs(v.x - q.x) < 0.01f && std::fabs(v.z - q.z) < 0.01f && e->GetAIGroup() == 0;
                }
                EXPECT_EQ(nWolves, 1) << i;
            }
            EXPECT_EQ(k.Level()->GetCompositeEntityByname(L"playerhouse\\wolf_d"), nullptr);
            k.Level()->SetParent(k.World());
            // Odd house values show the button; 1 hides it, also after a
            // save and a load.
            p.SetPlayerHouseIndex(2, 2);
            p.SetPlayerHouseIndex(3, 0xFFFFFFFF);
            h.Refresh();
            EXPECT_TRUE(h.lpBuyButtons[1]->IsVisible());
            EXPECT_TRUE(h.lpBuyButtons[2]->IsVisible());
            const std::wstring kSave = L"save\\kyr\\playerhouse_test.savegame";
            CreateDirectoryW(L"save", nullptr);
            CreateDirectoryW(L"save\\kyr", nullptr);
            ASSERT_EQ(k.g->_SaveGame(L"house", kSave.c_str()), 1);
            p.SetPlayerHouseIndex(1, 0);
            h.Refresh();
            EXPECT_TRUE(h.lpBuyButtons[0]->IsVisible());
            ASSERT_EQ(k.g->_LoadGame(kSave.c_str()), 1);
            k.Player();
            EXPECT_EQ(k.World()->GetPlayerData()->GetPlayerHouseIndex(1), 1u);
            h.MoveTime(0.016f, 0);
            EXPECT_FALSE(h.lpBuyButtons[0]->IsVisible());
            CloseHouse(k, h);
        },
        1, W, H);
}

// ---- Drawing and bad input -----------------------------------------------------------------

// The sample level's first carpet seen from above: the house furnishings
// wait unseen until bought; the bought carpet is drawn, and a saved game
// puts the level's furnishings back as its house values say (a save that
// holds the purchase shows it, one that lacks it hides it again).
TEST(PlayerHouseDraw, FurnishingsShowOnceBoughtAndAsASaveHasThem)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            CDataBase_PlayerData& p = *k.World()->GetPlayerData();
            k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
            k.lpSystem->GetGui()->SetMousePos(-50.0f, -50.0f);
            k.lpSystem->GetMouse()->SetMousePos(-50.0f, -50.0f);
            CKyr_Entity* lpCarpet = nullptr;
            k.Level()->GetEntityByID(L"playerhouse\\carpet_a", &lpCarpet);
            ASSERT_NE(lpCarpet, nullptr);
            EXPECT_EQ(lpCarpet->IsWaitingForActivation(), 1);
            const CMath_Vector3 c = lpCarpet->vsPlacement.kPosition;
            // The player out of the picture; the camera stays where it is put.
            k.Player()->UpdatePosition(clienttest::OnGround(*k.c, c.x + 12.0f, c.z - 12.0f), 1);
            k.World()->SetCameraLockOnPlayer(0);
            k.World()->GetCamera()->LookAt(c + CMath_Vector3(0.0f, 5.0f, -4.0f), c);
            IDirect3DDevice9* lpDevice = k.lpSystem->GetGraphics()->GetDevice();
            int w = 0, h = 0;
            // Pixels around the carpet's place (the view's centre) that
            // differ clearly between two pictures.
            auto Differ = [&](const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
                int n = 0;
                for (int y = h / 2 - 60; y < h / 2 + 60; ++y)
                    for (int x = w / 2 - 60; x < w / 2 + 60; ++x)
                        n += Near(At(a, w, x, y), At(b, w, x, y)) > 40;
                return n;
            };
            // The picture once streaming has settled: nothing queued, in work
            // or loaded and not yet taken, and the same on two frames in a row.
            CSys_Streamer* lpStreamer = k.c->GetStreamer();
            auto Settled = [&] {
                std::vector<unsigned long> kLast;
                for (int i = 0; i < 300; ++i)
                {
                    Frames(k, 1);
                    const bool bIdle = !lpStreamer->IsBusy() && !lpStreamer->GetNumBuffersInLoadedList();
                    std::vector<unsigned long> kNext = graphics_test::ReadBackBuffer(lpDevice, &w, &h);
                    const bool bSame = !kLast.empty() && Differ(kNext, kLast) < 20;
                    kLast.swap(kNext);
                    if (bSame && bIdle)
                        break;
                }
                return kLast;
            };
            const std::vector<unsigned long> kBare = Settled();
            ASSERT_GT(w, 0);
            P& house = *k.g->GetPlayerHouse();
            d.iGold = 250;
            ASSERT_EQ(house.Buy(1), Res_Ok);
            EXPECT_EQ(lpCarpet->IsWaitingForActivation(), 0);
            const std::vector<unsigned long> kBought = Settled();
            EXPECT_GE(Differ(kBought, kBare), 400) << "the bought carpet is drawn";
            const std::wstring kSave = L"save\\kyr\\playerhouse_draw_test.savegame";
            CreateDirectoryW(L"save", nullptr);
            CreateDirectoryW(L"save\\kyr", nullptr);
            ASSERT_EQ(k.g->_SaveGame(L"house", kSave.c_str()), 1);
            // Not bought (an older save): hidden again.
            p.SetPlayerHouseIndex(1, 0);
            CScene_PlayerHouse::ShowBoughtUpgrades(*k.World());
            EXPECT_EQ(lpCarpet->IsWaitingForActivation(), 1);
            EXPECT_LT(Differ(Settled(), kBare), 40);
            // The save holds the purchase: the carpet is back.
            ASSERT_EQ(k.g->_LoadGame(kSave.c_str()), 1);
            k.Player();
            EXPECT_EQ(p.GetPlayerHouseIndex(1), 1u);
            EXPECT_EQ(lpCarpet->IsWaitingForActivation(), 0);
            k.World()->SetCameraLockOnPlayer(0);
            k.World()->GetCamera()->LookAt(c + CMath_Vector3(0.0f, 5.0f, -4.0f), c);
            const std::vector<unsigned long> kLoaded = Settled();
            EXPECT_GE(Differ(kLoaded, kBare), 400);
            EXPECT_LT(Differ(kLoaded, kBought), 40);
            DeleteFileW(kSave.c_str());
            DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kSave.c_str()).c_str());
            k.World()->SetCameraLockOnPlayer(1);
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
        },
        1, W, H);
}


TEST(PlayerHouseDraw, PriceLayoutsAndAFuzzOverTheTree)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            P& h = OpenHouse(k);
            ASSERT_TRUE(WaitFor(k, h.hGuiTexture));
            ASSERT_TRUE(h.hFont.IsValid());
            const unsigned long kCopper = 0xFF6800, kSilver = 0xC8C8D8, kGold = 0xFFD040;
            int sw = 0, sh = 0;
            const auto Coin = [&](const std::vector<unsigned long>& a, float x, float y, unsigned long c) {
                return paneltest::CountNear(a, sw, sh, static_cast<int>(x) + 2, static_cast<int>(y) + 2, 8, 8, c, 40);
            };
            // Page 0, offer 0: 250 is 2 silver and 50 copper, no gold.
            h.dwPage = 0;
            h.Refresh();
            CG_Window* o = h.lpOffers[0];
            float R = o->GetScreenX() + o->GetWidth(), T = o->GetScreenY();
            std::vector<unsigned long> a = Draw(
                k, [&] { h.RenderPrices(); }, &sw, &sh);
            float xs = R - 30.0f - h.MeasureText(L"50") - 17.0f;
            EXPECT_GT(Coin(a, R - 30.0f, T + 41.0f, kCopper), 40);
            EXPECT_GT(Coin(a, xs, T + 41.0f, kSilver), 40);
            EXPECT_EQ(Coin(a, xs - h.MeasureText(L"2") - 17.0f, T + 41.0f, kGold), 0);
            // The copper amount ends at its coin: white ink just left of it.
            int nInk = 0;
            for (int y = static_cast<int>(T + 39); y < static_cast<int>(T + 55); ++y)
                for (int x = static_cast<int>(R - 30 - h.MeasureText(L"50")); x < static_cast<int>(R - 30); ++x)
                    nInk += Near(At(a, sw, x, y), 0xFFFFFF) < 60;
            EXPECT_GT(nInk, 5);
            // Page 7, offer 3 (upgrade 46): 150 gold, 0 silver, 0 copper.
            h.dwPage = 7;
            h.Refresh();
            o = h.lpOffers[3];
            R = o->GetScreenX() + o->GetWidth();
            T = o->GetScreenY();
            a = Draw(
                k, [&] { h.RenderPrices(); }, &sw, &sh);
            xs = R - 30.0f - h.MeasureText(L"0") - 17.0f;
            EXPECT_GT(Coin(a, R - 30.0f, T + 41.0f, kCopper), 40);
            EXPECT_GT(Coin(a, xs, T + 41.0f, kSilver), 40);
            EXPECT_GT(Coin(a, xs - h.MeasureText(L"0") - 17.0f, T + 41.0f, kGold), 40);
            // The render message after the children draws; before them not.
            CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
            lpSR->Clear();
            EXPECT_EQ(h.GuiMessageCallback(h.GetWindow(), h.GetWindow(), Message_Render, 0, nullptr), Processed);
            EXPECT_EQ(lpSR->GetVertices().GetNumItems(), 0u);
            EXPECT_EQ(h.GuiMessageCallback(h.GetWindow(), h.GetWindow(), Message_Render, GUIState_PostChildRender,
                                           nullptr),
                      Processed);
            EXPECT_GT(lpSR->GetVertices().GetNumItems(), 0u);
            lpSR->Clear();
            // A seeded fuzz of clicks, wheel turns and moves: the money only
            // ever falls by a purchase and never wraps.
            d.iGold = 2000000;
            std::mt19937 kRandom(4507);
            CG_Window* wnd = h.GetWindow();
            int nWraps = 0;
            for (int i = 0; i < 5000; ++i)
            {
                const unsigned long m0 = static_cast<unsigned long>(d.iGold);
                const float x = wnd->GetScreenX() + static_cast<float>(kRandom() % 440) - 10.0f;
                const float y = wnd->GetScreenY() + static_cast<float>(kRandom() % 380) - 10.0f;
                switch (kRandom() % 3)
                {
                    case 0: MouseAt(k, x, y); break;
                    case 1: paneltest::ClickAt(k, x, y); break;
                    default:
                        kRandom() % 2 ? k.lpSystem->GetGui()->ScrollMouseUp() : k.lpSystem->GetGui()->ScrollMouseDown();
                        k.lpSystem->GetGui()->MoveTime(0.016f);
                        break;
                }
                nWraps += static_cast<unsigned long>(d.iGold) > m0;
                if (!wnd->IsVisible() || wnd->GetWindowState() == CG_Window::State_Hiding)
                    OpenHouse(k);
                h.MoveTime(0.016f, 0);
                EXPECT_LT(h.dwPage, 8u);
            }
            EXPECT_EQ(nWraps, 0);
            CloseHouse(k, h);
        },
        1, W, H);
}
