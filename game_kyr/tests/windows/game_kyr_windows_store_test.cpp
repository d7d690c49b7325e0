// The store on the real in-game scene: the price rules (charisma factor,
// reputation, difficulty, the floor of 1), the two lists (the merchant's
// leading run, the bag items but spell items and templates 31 and 33),
// buying into free slots with the money for some units only, selling a
// stack with its achievement points and the money's ceiling, the hover
// records; the drawn lines read back (coins, dimmed names, stack counts) and
// the hovered merchant line kept through a whole GUI frame; a seeded fuzz of
// clicks, wheel turns and moves that never wraps the money nor changes the
// stock.
#include "game_kyr_windows_support.h"

#include "game_gui_controls.h"
#include "game_money_drawing.h"
#include "game_scene_playerhouse.h"
#include "game_scene_store.h"
#include "game_test_mutated_tree.h"

#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_playerdata.h"

#include "core_file_parser.h"
#include "core_ggui_list.h"
#include "core_graphics_font.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"

#include <memory>
#include <random>

using namespace windowtest;
using ingametest::RunInGame;

namespace
{
typedef CScene_Store S;
// The size every RunInGame call below passes. The checks take their positions from the windows'
// own screen coordinates, not from this size.
const unsigned long W = 1280, H = 800;

// A stock of template 22 (base 10), 19 (base 1000), a gap, then 22 again.
void FillStock(CDataBase_StoreData& s)
{
    // Slot 2 is never filled after this reset, which makes it the gap. Put sets template,
    // variation and count but no price, so each price is assigned through the reference it
    // returns.
    s.Reset();
    Put(s.kItems[0], 22, 0).dwGold = 10;
    Put(s.kItems[1], 19, 1).dwGold = 1000;
    Put(s.kItems[3], 22, 0).dwGold = 50;
}

// The store opened as the world's message 5 does, fully faded in.
S& OpenStore(CInGame& k, CDataBase_StoreData& s)
{
    // The world is given the address of the caller's stock, so the stock has to stay alive until
    // CloseStore sets the pointer back to null. It is set before message 5 so that the window
    // opens on it.
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    k.World()->SetCurrentStoreData(&s);
    k.g->HandleMessage(k.c, 5, 0, nullptr);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    k.lpSystem->GetGui()->MoveTime(0.016f);
    return *k.g->GetStore();
}

void CloseStore(CInGame& k)
{
    // The closing order mirrors OpenStore: message 6 starts the fade, one second of GUI time lets
    // it run, and only then is the stock pointer dropped. Queued sprites are cleared before the
    // scene changes.
    k.g->HandleMessage(k.c, 6, 0, nullptr);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    k.World()->SetCurrentStoreData(nullptr);
    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
}

// iGold is a signed int, but the store treats the money as a full 32-bit unsigned amount.
// 0xFFFFFFF0 is stored as -16 and read back here as 4294967280.
unsigned long Money(CInGame& k) { return static_cast<unsigned long>(k.Data()->iGold); }

// The line of an inventory list that shows bag slot d, or None.
unsigned long LineOfSlot(CG_List* l, unsigned long d)
{
    // Each inventory line carries its bag slot as its data value. Line numbers shift whenever a
    // purchase or sale rebuilds the list, so tests look a slot up again instead of remembering its
    // line.
    for (unsigned long i = 0; i < l->GetNumLines(); ++i)
        if (l->GetLineDwordData(i) == d)
            return i;
    return None;
}
} // namespace

// ---- Rules -----------------------------------------------------------------------------------

TEST(StoreRules, SellAndBuyPrices)
{
    std::unique_ptr<CDataBase_CreatureData> d(new CDataBase_CreatureData);
    CDataBase_ItemInstance i;
    struct SSell
    {
        int iCharisma;
        unsigned long dwBase, dwFactor, dwPrice;
    };
    // The factor is 1 + charisma / 3 in whole numbers, and the price is base x factor / 100, at
    // least 1. Charisma 8 gives 1 + 2 = 3 and 1000 x 3 / 100 = 30. Base 10 at factor 4 gives 40 /
    // 100 = 0, raised to 1. Charisma -30 would give -9, which is held at 0, so the price is again
    // the floor of 1.
    const SSell kSells[] = {{8, 1000, 3, 30}, {9, 1000, 4, 40}, {10, 1000, 4, 40}, {10, 10, 4, 1},
                            {0, 0, 1, 1},     {297, 12345, 100, 12345},
                            // The product wraps in 32 bits: 4 x 0x40000000 is 0.
                            {10, 0x40000000ul, 4, 1},
                            {-30, 1000, 0, 1}};
    for (const SSell& c : kSells)
    {
        d->iCharisma = c.iCharisma;
        i.dwGold = c.dwBase;
        EXPECT_EQ(S::GetCharismaFactor(c.iCharisma), c.dwFactor) << c.iCharisma;
        EXPECT_EQ(S::GetSellPrice(i, *d), c.dwPrice) << c.iCharisma << " " << c.dwBase;
    }
    // The factor has no upper cap in this range: charisma 297 reaches 100, the full base price,
    // and 2000 gives 1 + 666 = 667, so very high charisma sells above the base price.
    for (int c = 0; c <= 2000; ++c)
        ASSERT_EQ(S::GetCharismaFactor(c), static_cast<unsigned long>(1 + c / 3)) << c;
    // Reputation 0 doubles, 1000 halves, at every difficulty setting; a
    // price of 0 is 1; a store without a faction counts as reputation 0.
    CDataBase_Rules r;
    std::unique_ptr<CDataBase_PlayerData> p(new CDataBase_PlayerData);
    CDataBase_StoreData s;
    s.Reset();
    const unsigned long dwFaction = 2;
    struct SBuy
    {
        unsigned long dwSetting, dwDouble, dwHalf;
    };
    // For a base of 1000, setting n first scales the price to 750 + 250 x n, and reputation then
    // doubles or halves it. Setting 0 gives 750, so 1500 and 375; setting 3 gives 1500, so 3000
    // and 750.
    const SBuy kBuys[] = {{0, 1500, 375}, {1, 2000, 500}, {2, 2500, 625}, {3, 3000, 750}};
    i.dwGold = 1000;
    for (const SBuy& c : kBuys)
    {
        p->SetItemCostWhenBuying(c.dwSetting);
        // The two calls named SetReputation differ: the store's takes the index of its faction,
        // the player's takes a faction index and the standing with it. The price joins the two
        // through the index.
        s.SetReputation(dwFaction);
        p->SetReputation(dwFaction, 0);
        EXPECT_EQ(S::GetBuyPrice(r, s, *p, i), c.dwDouble) << c.dwSetting;
        p->SetReputation(dwFaction, 1000);
        EXPECT_EQ(S::GetBuyPrice(r, s, *p, i), c.dwHalf) << c.dwSetting;
        // The player still has reputation 1000 with faction 2 here, so getting the doubled price
        // back shows that a store without a faction ignores the player's standings.
        s.SetReputation(0xFFFFFFFF);
        EXPECT_EQ(S::GetBuyPrice(r, s, *p, i), c.dwDouble) << c.dwSetting;
    }
    i.dwGold = 0;
    EXPECT_EQ(S::GetBuyPrice(r, s, *p, i), 1u);
    // The money's ceiling.
    EXPECT_EQ(S::AddMoney(0xFFFFFFF0ul, 0x20), 0xFFFFFFFFul);
    // Below the ceiling the result is the plain sum. In the check above, 0xFFFFFFF0 + 0x20 would
    // wrap to 0x10 in 32 bits, so AddMoney has to stop at 0xFFFFFFFF instead.
    EXPECT_EQ(S::AddMoney(5, 7), 12u);
}

// ---- Lists and trading ---------------------------------------------------------------------------

TEST(Store, ListsBuyingSellingAndHover)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            d.iCharisma = 10;
            // Five usable slots; the listed items lie past the bag's size.
            d.iActiveItemSlots[0] = 5;
            // Prepare gives bag 1 fourteen slots. With those removed, slots 0 to 4 are the only
            // places a purchase can go.
            d.iActiveItemSlots[1] = 0;
            // The inventory list covers items beyond the usable slots, so these entries are listed
            // and can be sold without taking up room for purchases. At charisma 10 one unit of
            // this stack sells for 100 x 4 / 100 = 4.
            Put(d.kItems[100], 22, 0, 12).dwGold = 100;
            Put(d.kItems[101], 30, 0);
            Put(d.kItems[102], 31, 0);
            Put(d.kItems[103], 33, 0);
            Put(d.kItems[104], 40, 0);
            Put(d.kItems[1049], 19, 1).dwGold = 5000;
            CDataBase_StoreData s;
            FillStock(s);
            S& w = OpenStore(k, s);
            ASSERT_TRUE(w.GetWindow()->IsVisible());
            ASSERT_NE(w.lpMerchant, nullptr);
            ASSERT_NE(w.lpInventory, nullptr);
            // The hover and drawing checks work out a line's top as the list's top + 7 + 54 x
            // line, so they depend on this height.
            EXPECT_EQ(w.lpMerchant->GetLineHeight(), 54.0f);
            // The gap at slot 2 ends the merchant's lines; 30, 31, 33 and
            // the unknown template are not listed.
            EXPECT_EQ(w.lpMerchant->GetNumLines(), 2u);
            ASSERT_EQ(w.lpInventory->GetNumLines(), 2u);
            EXPECT_EQ(w.lpInventory->GetLineDwordData(0), 100u);
            EXPECT_EQ(w.lpInventory->GetLineDwordData(1), 1049u);
            // A copy, because the purchase below must leave the merchant's entry as it was: buying
            // does not use up the stock.
            const CDataBase_ItemInstance kStock0 = s.kItems[0];
            CRecorder kParent;
            // From here the window reports to the recorder instead of the game scene. The recorder
            // is local to this test, so the scene is put back as parent before the window closes.
            w.SetParent(&kParent);
            // Money for three units of line 0 (20 each), room for five.
            w.lpMerchant->SetSelectedLine(0);
            // A base of 10 doubles to 20 without a faction. 79 pays for three units and leaves 19,
            // so the money stops the purchase before the five free slots do.
            d.iGold = 3 * 20 + 19;
            Clicked(w, w.lpBuyAll);
            for (unsigned long i = 0; i < 3; ++i)
            {
                // Bought units do not stack: each takes the next free slot with a count of 1.
                EXPECT_EQ(d.kItems[i].wItemTemplate, 22) << i;
                EXPECT_EQ(d.kItems[i].wNumItems, 1) << i;
            }
            EXPECT_TRUE(d.kItems[3].IsEmpty());
            EXPECT_EQ(Money(k), 19u);
            // The whole batch makes a single report, not one per unit. Type 1 comes without item
            // data, which the recorder stores as None for both values.
            EXPECT_EQ(kParent.kReports, (std::vector<SReport>{{1, None, None}}));
            EXPECT_EQ(s.kItems[0].wItemTemplate, kStock0.wItemTemplate);
            EXPECT_EQ(s.kItems[0].wNumItems, kStock0.wNumItems);
            // The purchase rebuilt the inventory only: the merchant keeps
            // its lines and selection; the new items are listed and the
            // captions show the money.
            EXPECT_EQ(w.lpMerchant->GetSelectedLine(), 0u);
            EXPECT_EQ(w.lpMerchant->GetNumLines(), 2u);
            EXPECT_EQ(w.lpInventory->GetNumLines(), 5u);
            EXPECT_STREQ(GameGui_GetCaption(w.lpCopper), L"19");
            // Full bags or too little money buy nothing and report nothing.
            kParent.kReports.clear();
            // Each of the three clicks fails for one reason while the other conditions hold.
            // First, slots 0 to 2 are full and only three are usable; then the money is 19 against
            // a price of 20; last, no merchant line is selected.
            d.iActiveItemSlots[0] = 3;
            d.iGold = 1000;
            Clicked(w, w.lpBuy);
            d.iActiveItemSlots[0] = 5;
            d.iGold = 19;
            Clicked(w, w.lpBuy);
            w.lpMerchant->ClearSelection();
            d.iGold = 1000;
            Clicked(w, w.lpBuy);
            EXPECT_TRUE(kParent.kReports.empty());
            EXPECT_TRUE(d.kItems[3].IsEmpty());
            // "sell_all" on the stack of 12 (4 each at charisma 10): twelve
            // values, the slot empty, achievements 139 and 141.
            CDataBase_PlayerData& p = *k.World()->GetPlayerData();
            // The points are read before the sale because only the increase is checked: 139 grows
            // by the 12 units sold, 141 by the 12 x 4 = 48 money earned.
            const unsigned long a139 = p.GetAchievementPoints(139), a141 = p.GetAchievementPoints(141);
            d.iGold = 0;
            w.lpInventory->SetSelectedLine(LineOfSlot(w.lpInventory, 100));
            Clicked(w, w.lpSellAll);
            EXPECT_EQ(Money(k), 48u);
            EXPECT_TRUE(d.kItems[100].IsEmpty());
            EXPECT_EQ(p.GetAchievementPoints(139), a139 + 12);
            EXPECT_EQ(p.GetAchievementPoints(141), a141 + 48);
            EXPECT_EQ(kParent.kReports, (std::vector<SReport>{{1, None, None}}));
            EXPECT_EQ(LineOfSlot(w.lpInventory, 100), None);
            // One unit of a rich player's sale stops at the ceiling.
            d.iGold = static_cast<int>(0xFFFFFFF0ul);
            w.lpInventory->SetSelectedLine(LineOfSlot(w.lpInventory, 1049));
            Clicked(w, w.lpSell);
            EXPECT_EQ(Money(k), 0xFFFFFFFFul);
            EXPECT_TRUE(d.kItems[1049].IsEmpty());
            // Stacks of 0 and 65535 only refresh.
            kParent.kReports.clear();
            for (unsigned long n : {0ul, 65535ul})
            {
                // The stack is written straight into the bag without the window knowing, so the
                // list has to be refreshed before the slot can be found and selected.
                Put(d.kItems[100], 22, 0, n).dwGold = 100;
                w.Refresh(0);
                w.lpInventory->SetSelectedLine(LineOfSlot(w.lpInventory, 100));
                d.iGold = 7;
                Clicked(w, w.lpSellAll);
                EXPECT_EQ(Money(k), 7u) << n;
                EXPECT_EQ(d.kItems[100].wNumItems, n);
            }
            EXPECT_TRUE(kParent.kReports.empty());
            // Hover: a merchant move names (line, 2) from the band, an
            // inventory move none.
            const float t1 = w.lpMerchant->GetScreenY() + 7.0f + 54.0f;
            MouseAt(k, w.lpMerchant->GetScreenX() + 100.0f, t1 + 3.0f);
            SG_CommandNotify kMove(w.lpMerchant, Message_MouseMove, 0, nullptr);
            w.GuiMessageCallback(w.GetWindow(), w.lpMerchant, Message_CopyMessage, 0, &kMove);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, 1u);
            EXPECT_EQ(k.g->dwMouseOverItemKind, 2u);
            EXPECT_EQ(w.IsMouseOverGrids(), 1);
            MouseAt(k, w.lpInventory->GetScreenX() + 100.0f, t1 + 3.0f);
            SG_CommandNotify kMove2(w.lpInventory, Message_MouseMove, 0, nullptr);
            w.GuiMessageCallback(w.GetWindow(), w.lpInventory, Message_CopyMessage, 0, &kMove2);
            // The merchant move above left (1, 2) in the record, so these checks also show that
            // moving onto the inventory clears it.
            EXPECT_EQ(k.g->dwMouseOverItemIndex, None);
            EXPECT_EQ(k.g->dwMouseOverItemKind, None);
            // A purchase keeps the merchant's scroll and selection.
            CDataBase_StoreData kLong;
            kLong.Reset();
            for (unsigned long i = 0; i < 10; ++i)
                Put(kLong.kItems[i], 22, i % 4).dwGold = 1;
            k.World()->SetCurrentStoreData(&kLong);
            // The argument 1 rebuilds the merchant's list as well, which is needed because the
            // world now points at another stock.
            w.Refresh(1);
            ASSERT_EQ(w.lpMerchant->GetNumLines(), 10u);
            w.lpMerchant->ScrollToBottom();
            const unsigned long dwTop = w.lpMerchant->GetTopItemIndex();
            EXPECT_GT(dwTop, 0u);
            w.lpMerchant->SetSelectedLine(9);
            d.iGold = 100;
            // Frees all five usable slots, so the bought unit lands in slot 0.
            for (int i = 0; i < 5; ++i)
                d.kItems[i].Reset();
            EXPECT_EQ(w.Buy(1), 1u);
            EXPECT_EQ(w.lpMerchant->GetTopItemIndex(), dwTop);
            EXPECT_EQ(w.lpMerchant->GetSelectedLine(), 9u);
            EXPECT_EQ(d.kItems[0].wVariation, 1);
            k.World()->SetCurrentStoreData(&s);
            // "x" fades out; the direct click is answered.
            SG_CommandNotify kClick(w.lpClose, Message_Clicked, 0, nullptr);
            EXPECT_EQ(w.GuiMessageCallback(w.GetWindow(), w.lpClose, Message_Clicked, 0, &kClick), Processed);
            EXPECT_EQ(w.GetWindow()->GetWindowState(), static_cast<unsigned long>(CG_Window::State_Hiding));
            w.SetParent(k.g);
            CloseStore(k);
        },
        1, W, H);
}

// The sample merchant's stock (gamedata\kyr\itemholders\level_a_store.txt)
// with the faction of its script: the run before the empty slot 2 is
// listed, by the items' language names, at the faction's prices.
TEST(Store, TheSampleMerchantsStockEndsAtItsGap)
{
    RunInGame(
        [](CInGame& k) {
            Prepare(k);
            CFile_Parser kFile;
            ASSERT_EQ(kFile.Load(L"gamedata\\kyr\\itemholders\\level_a_store.txt", 0), Res_Ok);
            // A Unicode file starts with a two-byte order mark, which has to be skipped before the
            // stock is parsed.
            kFile.SetOffset(kFile.GetUnicode() ? 2 : 0);
            CDataBase_StoreData s;
            ASSERT_EQ(s.Load(&kFile, nullptr), Res_Ok);
            s.SetReputation(2);
            // These two conditions give the line count below its meaning: if the stock had no gap,
            // or nothing after it, two lines would not show that the list ends at the gap.
            ASSERT_TRUE(s.kItems[2].IsEmpty());
            ASSERT_FALSE(s.kItems[3].IsEmpty()) << "stock after the gap";
            CDataBase_PlayerData& p = *k.World()->GetPlayerData();
            p.SetReputation(2, 1000);
            S& w = OpenStore(k, s);
            ASSERT_EQ(w.lpMerchant->GetNumLines(), 2u);
            CDataBase_Rules& r = *k.World()->GetRules();
            for (unsigned long i = 0; i < 2; ++i)
            {
                const CDataBase_ItemInstance& e = s.kItems[i];
                CVariation* v = V(k, e.wItemTemplate, e.wVariation);
                ASSERT_NE(v, nullptr) << i;
                EXPECT_EQ(e.dwGold, v->dwGold) << "the rules' price";
                CSys_String* lpName = k.g->GetGuiRenderer()->GetLanguage()->GetText(v->kName.Get());
                ASSERT_NE(lpName, nullptr);
                // The line's text is exactly the name: the variation stores a text key, and the
                // language table turns it into the shown string.
                EXPECT_STREQ(w.lpMerchant->GetLine(i), lpName->Get());
                EXPECT_EQ(S::GetBuyPrice(r, s, p, e), r.GetPriceModifiedWithReputation(e.dwGold, 1000, p)) << i;
            }
            CloseStore(k);
        },
        1, W, H);
}

// ---- Bad input ---------------------------------------------------------------------------------

TEST(Store, SeededFuzzNeverWrapsMoneyNorChangesTheStock)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            d.iCharisma = 2000;
            // The bag holds extreme values: the largest count and price, a count of 0, an unknown
            // template and variation 77. At charisma 2000 the factor is 667, so the price product
            // of the first stack passes 32 bits.
            Put(d.kItems[10], 22, 0, 65535).dwGold = 0xFFFFFFFFul;
            Put(d.kItems[11], 22, 0, 0).dwGold = 7;
            Put(d.kItems[12], 9999, 0, 3);
            Put(d.kItems[13], 19, 77, 2).dwGold = 3;
            CDataBase_StoreData s;
            FillStock(s);
            Put(s.kItems[4], 9999, 0);
            std::vector<CDataBase_ItemInstance> kStock(s.kItems, s.kItems + S::NumStockSlots);
            S& w = OpenStore(k, s);
            d.iGold = static_cast<int>(0xFFFFFFF0ul);
            // The seed is fixed and the raw generator output is reduced with %, so every run makes
            // the same sequence of choices.
            std::mt19937 kRandom(1031);
            CG_Window* lpButtons[] = {w.lpBuy, w.lpBuyAll, w.lpSell, w.lpSellAll, w.lpClose};
            CG_Window* wnd = w.GetWindow();
            unsigned long dwLast = Money(k);
            int nWraps = 0;
            for (int i = 0; i < 5000; ++i)
            {
                // The offsets run from -10 to 609 across and -10 to 449 down, so some moves and
                // clicks miss the window.
                const float x = wnd->GetScreenX() + static_cast<float>(kRandom() % 620) - 10.0f;
                const float y = wnd->GetScreenY() + static_cast<float>(kRandom() % 460) - 10.0f;
                switch (kRandom() % 4)
                {
                    case 0: MouseAt(k, x, y); break;
                    case 1: paneltest::ClickAt(k, x, y); break;
                    case 2:
                        kRandom() % 2 ? k.lpSystem->GetGui()->ScrollMouseUp() : k.lpSystem->GetGui()->ScrollMouseDown();
                        k.lpSystem->GetGui()->MoveTime(0.016f);
                        break;
                    // These clicks go straight to the window's handler, so a button is exercised
                    // wherever the pointer is.
                    default: Clicked(w, lpButtons[kRandom() % 5]); break;
                }
                // A click on "x" starts hiding the window. Without reopening it, the rest of the
                // run would mostly act on a closed store.
                if (!wnd->IsVisible() || wnd->GetWindowState() == CG_Window::State_Hiding)
                    w.Activate(0, nullptr);
                // A sale never takes the money below what it was.
                const unsigned long m = Money(k);
                // Counts a drop of more than 0x10000000 in one step. Purchases lower the money by
                // far less, while a wrap from 0xFFFFFFF0 to 0x10 is caught, as 0x10000010 is below
                // 0xFFFFFFF0. The sum is 64-bit so that it cannot wrap itself.
                nWraps += static_cast<unsigned long long>(m) + 0x10000000ull < dwLast;
                dwLast = m;
                // Brings the money back close to the ceiling, where a sale could wrap. It happens
                // after dwLast is taken, but the value is at most about 4,500 below the ceiling,
                // so the next step does not count it as a wrap.
                if (i % 500 == 0)
                    d.iGold = static_cast<int>(0xFFFFFFF0ul - i);
            }
            EXPECT_EQ(nWraps, 0);
            for (unsigned long i = 0; i < S::NumStockSlots; ++i)
            {
                EXPECT_EQ(s.kItems[i].wItemTemplate, kStock[i].wItemTemplate) << i;
                EXPECT_EQ(s.kItems[i].wNumItems, kStock[i].wNumItems) << i;
                EXPECT_EQ(s.kItems[i].dwGold, kStock[i].dwGold) << i;
            }
            // A name of 3,000 characters is listed and drawn.
            CSys_Language* lpLanguage = k.lpSystem->GetGuiRenderer()->GetLanguage();
            CSys_String* lpName = lpLanguage->GetText(k.World()->GetRules()->GetItemName(s.kItems[0]));
            ASSERT_NE(lpName, nullptr);
            // The long name is written into the language's own string, so the old text is kept and
            // put back once both lists have been drawn.
            const std::wstring kOld = lpName->Get();
            *lpName = std::wstring(3000, L'w').c_str();
            EXPECT_EQ(w.Refresh(1), Res_Ok);
            EXPECT_EQ(w.RenderList(w.lpMerchant), Res_Ok);
            EXPECT_EQ(w.RenderList(w.lpInventory), Res_Ok);
            *lpName = kOld.c_str();
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            // An empty or unknown stock lists nothing and draws nothing bad.
            CDataBase_StoreData e;
            e.Reset();
            // An unknown template in the first slot ends the merchant's run at once, just as an
            // empty slot does.
            Put(e.kItems[0], 9999, 0);
            k.World()->SetCurrentStoreData(&e);
            w.Refresh(1);
            EXPECT_EQ(w.lpMerchant->GetNumLines(), 0u);
            EXPECT_EQ(w.RenderList(w.lpMerchant), Res_Ok);
            CloseStore(k);
        },
        1, W, H);
}

namespace
{
// A window of its own on a tree, as the in-game scene binds one.
template <class T> T* Bound(CInGame& k, CG_Window* lpRoot)
{
    // The caller owns the window and has to pass it to Unbind. InitGui comes last because it binds
    // the finished window to the controls of the tree; a control the tree lacks leaves a null
    // member.
    T* w = new T;
    w->SetParent(k.g);
    w->HandleSystemMessage(0, 0, k.d);
    w->Create();
    w->InitGui(lpRoot);
    return w;
}
template <class T> void Unbind(T* w, CG_Window* lpDesktop, CG_Window* lpRoot)
{
    // The window keeps pointers to the tree's controls, so it is shut down and deleted before the
    // tree is taken off the desktop.
    w->Deactivate(0, nullptr);
    w->Destroy();
    delete w;
    lpDesktop->RemoveControlByAddress(lpRoot);
}
} // namespace

TEST(TradeFuzz, BothWindowsOnMutatedTrees)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            Put(d.kItems[0], 22, 0, 3).dwGold = 40;
            Put(d.kItems[1], 9999, 0);
            CDataBase_StoreData s;
            FillStock(s);
            k.World()->SetCurrentStoreData(&s);
            CG_Window* lpDesktop = k.g->GetGuiDesktop();
            for (unsigned long dwSeed = 1; dwSeed <= 6; ++dwSeed)
            {
                std::mt19937 m(300 + dwSeed);
                CG_Window* lpRoot = hudtest::MutatedTree(lpDesktop, m, 950 + dwSeed, 600.0f, 440.0f,
                                                         {L"x", L"gold", L"silver", L"copper", L"buy", L"sell",
                                                          L"buy_all", L"sell_all", L"merchant", L"inventory"},
                                                         1 + dwSeed % 7);
                S* w = Bound<S>(k, lpRoot);
                // This window is bound by hand, so the test itself tells it where to write the
                // hovered item.
                w->SetMouseOverItemRecord(&k.g->dwMouseOverItemIndex, &k.g->dwMouseOverItemKind);
                w->Activate(0, nullptr);
                for (CG_Window* c : {w->lpClose, w->lpBuy, w->lpBuyAll, w->lpSell, w->lpSellAll,
                                     static_cast<CG_Window*>(w->lpMerchant), static_cast<CG_Window*>(w->lpInventory)})
                    if (c)
                    {
                        Clicked(*w, c);
                        Notify(*w, c, Message_MouseMove);
                    }
                // Unlike the clicks above, this call has no null check, so RenderList has to cope
                // with a list the tree did not provide.
                for (CG_List* l : {w->lpMerchant, w->lpInventory})
                    w->RenderList(l);
                k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
                Unbind(w, lpDesktop, lpRoot);
                std::mt19937 n(400 + dwSeed);
                lpRoot = hudtest::MutatedTree(lpDesktop, n, 960 + dwSeed, 420.0f, 360.0f,
                                              {L"x", L"page", L"prev", L"next", L"item_0", L"item_title", L"item_buy",
                                               L"item_1", L"item_title", L"item_5", L"item_buy"},
                                              1 + dwSeed % 7);
                CScene_PlayerHouse* h = Bound<CScene_PlayerHouse>(k, lpRoot);
                h->Activate(0, nullptr);
                d.iGold = 1000000;
                // Clicks come on every fourth frame, so five rounds of them alternate with frames
                // that only advance time and draw the prices.
                for (int f = 0; f < 20; ++f)
                {
                    h->MoveTime(0.016f, 0);
                    for (CG_Window* c : {h->lpClose, h->lpPrev, h->lpNext, h->lpBuyButtons[0], h->lpBuyButtons[5]})
                        if (c && f % 4 == 0)
                            Clicked(*h, c);
                    h->RenderPrices();
                    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
                }
                // dwPage is unsigned, so this bound covers both ends: stepping back from page 0
                // would wrap to a huge number and fail as well.
                EXPECT_LT(h->dwPage, 8u);
                Unbind(h, lpDesktop, lpRoot);
            }
            k.World()->SetCurrentStoreData(nullptr);
        },
        1, W, H);
}

// ---- Drawing ---------------------------------------------------------------------------------

TEST(StoreDraw, CoinsDimmedNamesAndTheHoverThroughAFrame)
{
    RunInGame(
        [](CInGame& k) {
            CDataBase_CreatureData& d = Prepare(k);
            d.iCharisma = 297; // F = 100: an item sells for its base price
            Put(d.kItems[0], 22, 0, 5).dwGold = 250;
            Put(d.kItems[1], 22, 0).dwGold = 12345;
            Put(d.kItems[2], 19, 1).dwGold = 1500000;
            CDataBase_StoreData s;
            FillStock(s);
            d.iGold = 100; // line 0 (20) affordable, line 1 (2000) not
            S& w = OpenStore(k, s);
            // The textures are streamed in, so the coin and icon pixels can only be judged once
            // both have arrived.
            ASSERT_TRUE(WaitFor(k, w.hGuiTexture));
            ASSERT_TRUE(WaitFor(k, w.hItemsTexture));
            ASSERT_TRUE(w.hPriceFont.IsValid());
            ASSERT_TRUE(w.hNameFont.IsValid());
            CG_List* L = w.lpInventory;
            const float x0 = L->GetScreenX() + 6.0f, lw = L->GetWidth() - 6.0f;
            const auto Top = [&](CG_List* l, unsigned long i) { return l->GetScreenY() + 7.0f + 54.0f * i; };
            // Parks the pointer in the corner, away from the lists, so that no hover affects the
            // pixels read back.
            MouseAt(k, 5.0f, 5.0f);
            int sw = 0, sh = 0;
            const std::vector<unsigned long> a = Draw(
                k, [&] { w.RenderList(L); w.RenderList(w.lpMerchant); }, &sw, &sh);
            const unsigned long kCopper = 0xFF6800, kSilver = 0xC8C8D8, kGold = 0xFFD040;
            // Samples an 8 x 8 box set 2 pixels into the coin, whose top is 16 pixels above the
            // line's bottom. A count above 40 of the 64 pixels means the coin is there.
            const auto CoinAt = [&](float x, float t, unsigned long c) {
                return paneltest::CountNear(a, sw, sh, static_cast<int>(x) + 2, static_cast<int>(t + 54.0f - 16.0f) + 2,
                                            8, 8, c, 40);
            };
            const auto Width = [&](unsigned long v) {
                wchar_t sz[16];
                MoneyDrawing::FormatAmount(sz, v);
                return MoneyDrawing::MeasureTextWidth(w.hPriceFont, sz);
            };
            // The copper coin sits 47 pixels left of the line's right edge. Each further coin lies
            // to the left by the width of the amount between them plus 17, so the silver coin of
            // 250 is found from the width of "50".
            const float xc = x0 + lw - 47.0f;
            // 250: 2 silver 50 copper, no gold.
            const float t0 = Top(L, 0), xs0 = xc - (Width(50) + 17.0f);
            EXPECT_GT(CoinAt(xc, t0, kCopper), 40);
            EXPECT_GT(CoinAt(xs0, t0, kSilver), 40);
            EXPECT_EQ(CoinAt(xs0 - (Width(2) + 17.0f), t0, kGold), 0);
            // 12345: 1 gold 23 silver 45 copper.
            const float t1 = Top(L, 1), xs1 = xc - (Width(45) + 17.0f);
            EXPECT_GT(CoinAt(xs1, t1, kSilver), 40);
            EXPECT_GT(CoinAt(xs1 - (Width(23) + 17.0f), t1, kGold), 40);
            // 1500000: 150 gold, 0 silver, 0 copper; all three coins.
            const float t2 = Top(L, 2), xs2 = xc - (Width(0) + 17.0f);
            EXPECT_GT(CoinAt(xc, t2, kCopper), 40);
            EXPECT_GT(CoinAt(xs2, t2, kSilver), 40);
            EXPECT_GT(CoinAt(xs2 - (Width(0) + 17.0f), t2, kGold), 40);
            // The price digits end 3 pixels left of their coin: ink left of
            // the copper coin, none on its right.
            int nInk = 0, nRight = 0;
            // Looks for the price colour on the line of 12345, in the 11 columns ending 4 pixels
            // left of the copper coin and in 17 columns to its right.
            for (int y = static_cast<int>(t1 + 33); y < static_cast<int>(t1 + 53); ++y)
            {
                for (int x = static_cast<int>(xc) - 14; x < static_cast<int>(xc) - 3; ++x)
                    nInk += Near(At(a, sw, x, y), 0xE2CA60) < 60;
                for (int x = static_cast<int>(xc) + 13; x < static_cast<int>(xc) + 30; ++x)
                    nRight += Near(At(a, sw, x, y), 0xE2CA60) < 60;
            }
            EXPECT_GT(nInk, 3);
            EXPECT_EQ(nRight, 0);
            // The stack count "5" on line 0 only, in the icon's top right.
            int nCount = 0;
            for (int y = static_cast<int>(t0 + 3); y < static_cast<int>(t0 + 23); ++y)
                for (int x = static_cast<int>(x0) + 30; x < static_cast<int>(x0) + 50; ++x)
                    nCount += Near(At(a, sw, x, y), 0xFFDE78) < 50;
            EXPECT_GT(nCount, 3);
            // The merchant's unaffordable name (line 1) is dimmed.
            CG_List* M = w.lpMerchant;
            // Takes the weakest channel of each pixel and keeps the highest, so strongly coloured
            // pixels score low and pale text scores high. The columns start past the icon.
            const auto Brightest = [&](unsigned long i) {
                int b = 0;
                for (int y = static_cast<int>(Top(M, i) + 8); y < static_cast<int>(Top(M, i) + 30); ++y)
                    for (int x = static_cast<int>(M->GetScreenX() + 6 + 53); x < static_cast<int>(M->GetScreenX() + 140);
                         ++x)
                    {
                        const unsigned long c = At(a, sw, x, y);
                        b = std::max(b, static_cast<int>(std::min({(c >> 16) & 255, (c >> 8) & 255, c & 255})));
                    }
                return b;
            };
            EXPECT_GT(Brightest(0), Brightest(1) + 60);
            // A whole GUI frame with the mouse on merchant line 1: the
            // inventory draws first, so the hovered item survives.
            MouseAt(k, M->GetScreenX() + 30.0f, Top(M, 1) + 20.0f);
            CG_System* lpGui = k.lpSystem->GetGui();
            CGraphics_System* g = k.lpSystem->GetGraphics();
            if (g->BeginScene() == Res_Ok)
            {
                g->GetSpriteRenderer()->Clear();
                lpGui->Render();
                g->GetSpriteRenderer()->Clear();
                g->EndScene();
            }
            EXPECT_EQ(w.GetSelectedItem(), &s.kItems[1]);
            EXPECT_EQ(k.g->dwMouseOverItemIndex, 1u);
            CloseStore(k);
        },
        1, W, H);
}
