// Sections: the rules; resources and binding; messages; the lists; trading;
// drawing.
#include "game_scene_store.h"

#include "game_gui_controls.h"
#include "game_money_drawing.h"
#include "game_scene_inventory.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

// ---- The rules ---------------------------------------------------------------------------

namespace
{
// Fills the two trading lists from the live store and player records, moves items and money
// between those records, and draws the lists' rows by hand. Refresh turns records into list lines;
// LineItem leads from a line back to the live item, so drawing and the tooltip work on the records
// themselves, not on copies. GuiMessageCallback routes clicks to Buy and Sell, mouse moves to
// OnMouseMove and render messages to RenderList. A trade changes the records first, then notifies
// the parent, then calls Refresh (0). RenderList collects one SDraw and hands it to DrawRows,
// DrawIcons and DrawTexts, in that order; DrawRows also sets lpHovered.
typedef CScene_Store S;
const float kLine = static_cast<float>(S::LineHeight);
// Pixel positions in the gui texture. The background position goes to RenderBitmap2x2 as it is,
// while the ornament's must be divided by the texture size first.
const float kBackX = 516.0f, kBackY = 549.0f, kOrnamentX = 1004.0f, kOrnamentY = 576.0f;
const unsigned long kPriceColour = 0xFFE2CA60;

// Splits 0xAARRGGBB into floats from 0 to 1: 0xFFE2CA60 gives red 226 / 255 = 0.886, green 0.792,
// blue 0.376 and alpha 1.
CMath_Color FromArgb(unsigned long c)
{
    return CMath_Color(((c >> 16) & 255) / 255.0f, ((c >> 8) & 255) / 255.0f, (c & 255) / 255.0f,
                       ((c >> 24) & 255) / 255.0f);
}
} // namespace

unsigned long CScene_Store::GetCharismaFactor(int iCharisma)
{
    // Single precision on purpose: 10 x 0.033333335 rounds so that every
    // charisma from 0 to 2000 gives 1 + floor (charisma / 3).
    volatile float f = static_cast<float>(iCharisma) * 10.0f;
    // The volatile variable forces each product to be stored in single precision; extra precision
    // kept in a register could move a result across a whole number. Charisma 10 gives 100, then
    // about 3.33, and with the 1 added a factor of 4.
    f = f * 0.033333335f;
    const float F = std::floor(1.0f + f);
    // Converting a negative or too large float to an integer is undefined, so both ends are cut
    // off before the cast.
    return F > 0.0f ? (F < 4.0e9f ? static_cast<unsigned long>(F) : 0xFFFFFFFFul) : 0;
}

unsigned long CScene_Store::GetSellPrice(const CDataBase_ItemInstance& kItem, const CDataBase_CreatureData& kPlayer)
{
    // The multiplication runs in 64 bits and is then cut to the low 32, so the result does not
    // depend on the width of unsigned long. With factor 4, a base of 250 gives 1000 / 100 = 10.
    const unsigned long p = static_cast<unsigned long>(
        (static_cast<unsigned long long>(GetCharismaFactor(kPlayer.iCharisma)) * kItem.dwGold) & 0xFFFFFFFFull);
    // The division drops the remainder, so cheap items would sell for nothing: factor 4 with base
    // 20 gives 80 / 100 = 0, raised to 1.
    return std::max(1ul, p / 100);
}

unsigned long CScene_Store::GetBuyPrice(CDataBase_Rules& r, const CDataBase_StoreData& s, CDataBase_PlayerData& p,
                                        const CDataBase_ItemInstance& i)
{
    const unsigned long f = s.GetReputation();
    // A store without a faction skips the reputation lookup.
    const int iReputation = f == 0xFFFFFFFFul ? 0 : p.GetReputation(f);
    // A negative reputation counts as 0; cast to unsigned unchanged, it would become a huge
    // positive one.
    return r.GetPriceModifiedWithReputation(i.dwGold, static_cast<unsigned long>(std::max(iReputation, 0)), p);
}

int CScene_Store::IsListedTemplate(CDataBase_Rules& r, const CDataBase_ItemInstance& i)
{
    const unsigned long c = i.wItemTemplate;
    // The cheap number tests come first, and the Empty marker never reaches the template lookup.
    return c != CDataBase_ItemInstance::Empty && c != 30 && c != 31 && c != 33 &&
           r.GetBasicItemTemplate().Get(c) != nullptr;
}

unsigned long CScene_Store::CountStockLines(CDataBase_Rules& r, const CDataBase_StoreData& s)
{
    // Stops at the first unusable slot instead of skipping it. That keeps line i equal to stock
    // slot i, which LineItem, Buy and OnMouseMove rely on; goods behind a gap are not listed. The
    // bound is tested before the slot is read.
    unsigned long n = 0;
    while (n < NumStockSlots && s.kItems[n].wItemTemplate != CDataBase_ItemInstance::Empty &&
           s.kItems[n].wVariation != CDataBase_ItemInstance::Empty &&
           r.GetBasicItemTemplate().Get(s.kItems[n].wItemTemplate))
        ++n;
    return n;
}

unsigned long CScene_Store::AddMoney(unsigned long dwMoney, unsigned long dwValue)
{
    // The sum needs 64 bits to show the overflow: 0xFFFFFFF0 + 0x20 would wrap to 0x10 in 32 bits,
    // but here it stops at 0xFFFFFFFF.
    const unsigned long long s = static_cast<unsigned long long>(dwMoney) + dwValue;
    return s > 0xFFFFFFFFull ? 0xFFFFFFFFul : static_cast<unsigned long>(s);
}

// ---- Resources and binding ---------------------------------------------------------

CScene_Store::CScene_Store()
    : lpClose(nullptr), lpGold(nullptr), lpSilver(nullptr), lpCopper(nullptr), lpBuy(nullptr), lpSell(nullptr),
      lpBuyAll(nullptr), lpSellAll(nullptr), lpMerchant(nullptr), lpInventory(nullptr), lpHovered(nullptr)
{
}

CScene_Store::~CScene_Store() {}

// Returns Res_Ok even without graphics or a manager. The handles then stay empty, and the drawing
// steps test each texture and font before using it.
Result CScene_Store::Create()
{
    if (auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
    {
        t->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        t->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
    }
    if (auto* f = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
    {
        f->CreateResource(hPriceFont, L">fonts\\minion_14.txt", 0, 3);
        f->CreateResource(hNameFont, L">fonts\\minion_12.txt", 0, 3);
    }
    return Res_Ok;
}

Result CScene_Store::Destroy()
{
    hGuiTexture = TextureRef();
    hItemsTexture = TextureRef();
    hPriceFont = FontRef();
    hNameFont = FontRef();
    // The pointer leads into a store or player record, so it must not outlive the scene's use of
    // them.
    lpHovered = nullptr;
    return CScene_GameWindow::Destroy();
}

Result CScene_Store::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpGold = FindControl<CG_Window>(L"gold");
    lpSilver = FindControl<CG_Window>(L"silver");
    lpCopper = FindControl<CG_Window>(L"copper");
    lpBuy = FindControl<CG_Window>(L"buy");
    lpSell = FindControl<CG_Window>(L"sell");
    lpBuyAll = FindControl<CG_Window>(L"buy_all");
    lpSellAll = FindControl<CG_Window>(L"sell_all");
    lpMerchant = FindControl<CG_List>(L"merchant");
    lpInventory = FindControl<CG_List>(L"inventory");
    // The lists must use the same line height as kLine, because hit testing and drawing compute
    // the row positions themselves from it.
    for (CG_List* l : {lpMerchant, lpInventory})
        if (l)
            l->SetLineHeight(kLine);
    for (CG_Window* c : {lpGold, lpSilver, lpCopper})
        GameGui_SetCaption(c, L"");
    return Res_Ok;
}

Result CScene_Store::Activate(DWORD, void*)
{
    // The lists are filled before the window shows. The result is ignored: without a player the
    // window still opens, with its former contents.
    Refresh(1);
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Store::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    lpHovered = nullptr;
    return Res_Ok;
}

int CScene_Store::IsMouseOverGrids() const
{
    CG_Window* w = CG_Window::GetMouseOverWindow();
    // The test of w matters: without it, a list that was not found (null) would match when no
    // window is under the mouse.
    return lpWindow && w && (w == lpMerchant || w == lpInventory);
}

// ---- Messages ------------------------------------------------------------------------

void CScene_Store::OnMouseMove(CG_List* l)
{
    // Writes the mouse-over record for the row at the mouse's height; the horizontal position is
    // not tested. When no row matches, the record keeps its former values.
    if (!kMouseOver.lpIndex || !kMouseOver.lpKind || !l || !GetGuiRenderer() || !GetGuiRenderer()->GetGui())
        return;
    if (l == lpMerchant ? !Store() : !GetClient())
        return;
    const float my = GetGuiRenderer()->GetGui()->GetMouseY();
    // The scroll position is in pixels, not lines, hence the division by the line height.
    const float s = static_cast<float>(l->GetTopItemIndex());
    const unsigned long dwFirst = static_cast<unsigned long>(std::floor(s / kLine));
    const float fEnd = std::ceil((l->GetHeight() - 18.0f + s) / kLine);
    const unsigned long dwEnd = std::min(fEnd > 0.0f ? static_cast<unsigned long>(fEnd) : 0ul, l->GetNumLines());
    for (unsigned long i = dwFirst; i < dwEnd; ++i)
    {
        const float t = l->GetScreenY() + 7.0f - s + kLine * static_cast<float>(i);
        // The band is 55 pixels high but rows repeat every 54, so neighbours overlap slightly; the
        // loop runs on and the later row wins. A merchant row stores its line number, which is
        // also its stock slot, while an inventory row stores NoSlot in both fields.
        if (!(t + 2.0f < my && my < t + 57.0f))
            continue;
        *kMouseOver.lpIndex = l == lpMerchant ? i : NoSlot;
        *kMouseOver.lpKind = l == lpMerchant ? static_cast<unsigned long>(Kind_Store) : NoSlot;
    }
}

GuiResult CScene_Store::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                           unsigned long, void* lpData)
{
    // A click that arrives directly can only close the window, and counts as processed whichever
    // control sent it. The other buttons are handled through the notification record below.
    if (dwMessage == Message_Clicked)
    {
        if (lpControl && lpControl == lpClose && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        return Processed;
    }
    const SG_CommandNotify* n = GameGui_CopiedRecord(dwMessage, lpData);
    CG_Window* c = n ? n->control : nullptr;
    if (!c)
        return Unprocessed;
    const bool bClick = n->dwMessage == Message_Clicked;
    // A list relays the mouse's moves as notifications.
    const bool bMove = n->dwMessage == Message_MouseMove || GameGui_NotifiedMouseMessage(n) == Message_MouseMove;
    if (bClick && c == lpClose && lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    if (bClick && (c == lpBuy || c == lpBuyAll))
        Buy(c == lpBuy ? 1ul : static_cast<unsigned long>(BuyAllCount));
    if (bClick && (c == lpSell || c == lpSellAll))
        Sell(c == lpSellAll);
    if (c == lpMerchant && bMove)
        OnMouseMove(lpMerchant);
    // Draws in the pass before the children only; reacting to the later pass too would paint the
    // rows a second time, over the list's children.
    if ((c == lpMerchant || c == lpInventory) && n->dwMessage == Message_Render &&
        !(n->dwParam & GUIState_PostChildRender))
    {
        RenderList(static_cast<CG_List*>(c));
        return Processed;
    }
    if (c == lpInventory && bMove)
        OnMouseMove(lpInventory);
    return Unprocessed;
}

// ---- The lists ----------------------------------------------------------------------------

CDataBase_StoreData* CScene_Store::Store() const
{
    // Looked up again on each call, since the current store can be missing; callers must expect
    // null.
    CKyrClient_Client* c = GetClient();
    return c ? c->GetWorld()->GetCurrentStoreData() : nullptr;
}

CDataBase_ItemInstance* CScene_Store::LineItem(CG_List* l, unsigned long dwLine) const
{
    // Merchant lines map straight to stock slots. Inventory lines skip unlisted bag slots, so the
    // slot has to come from the line's dword data. Both paths check the range before forming a
    // pointer into the record.
    if (l == lpMerchant)
    {
        CDataBase_StoreData* s = Store();
        return s && dwLine < NumStockSlots ? &s->kItems[dwLine] : nullptr;
    }
    CDataBase_CreatureData* d = GetPlayerData();
    const unsigned long dwSlot = l ? l->GetLineDwordData(dwLine) : NoSlot;
    return d && dwSlot < NumBagSlots ? &d->kItems[dwSlot] : nullptr;
}

void CScene_Store::AddLine(CG_List* l, CDataBase_Rules& r, const CDataBase_ItemInstance& i)
{
    CSys_String* s = l->AddLine();
    if (!s)
        return;
    // A refresh looks each name key up once (bags hold many of a kind).
    const wchar_t* lpKey = r.GetItemName(i);
    // The map compares the key's address, not its text, so only items that share the same key
    // pointer share a lookup. A null key is stored as well and gives an empty name.
    auto it = kNames.find(lpKey);
    if (it == kNames.end())
    {
        CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
        CSys_String* t = lpLanguage && lpKey ? lpLanguage->GetText(lpKey) : nullptr;
        it = kNames.emplace(lpKey, t && t->Get() ? t->Get() : L"").first;
    }
    // The name is passed as an argument, not as the format, so a percent sign in it stays plain
    // text.
    s->Write(L"%s", it->second);
}

void CScene_Store::FillMerchant(CDataBase_Rules& r, CDataBase_StoreData& s)
{
    lpMerchant->ClearList(1);
    const unsigned long n = CountStockLines(r, s);
    for (unsigned long i = 0; i < n; ++i)
    {
        AddLine(lpMerchant, r, s.kItems[i]);
        // AddLine appends at the end, so the new line is the last one.
        lpMerchant->SetLineDwordData(lpMerchant->GetNumLines() - 1, i);
    }
}

void CScene_Store::FillInventory(CDataBase_Rules& r, CDataBase_CreatureData& d)
{
    // The argument 0 keeps the scroll position, where FillMerchant's 1 returns to the top.
    lpInventory->ClearList(0);
    for (unsigned long i = 0; i < NumBagSlots; ++i)
        if (IsListedTemplate(r, d.kItems[i]))
        {
            AddLine(lpInventory, r, d.kItems[i]);
            lpInventory->SetLineDwordData(lpInventory->GetNumLines() - 1, i);
        }
    // The kept scroll position may no longer fit if the list has become shorter, so the scrollbar
    // is checked once all lines are in.
    lpInventory->ValidateScrollbar();
}

void CScene_Store::SetMoney(CG_Window* lpControl, unsigned long v)
{
    if (!lpControl)
        return;
    wchar_t sz[16];
    // _snwprintf writes no terminator when the text fills the given length, so the last element is
    // set by hand.
    _snwprintf(sz, 15, L"%d", static_cast<int>(v));
    sz[15] = 0;
    GameGui_SetCaption(lpControl, sz);
}

Result CScene_Store::Refresh(int bRebuildMerchant)
{
    CDataBase_CreatureData* d = GetPlayerData();
    // Leaves before anything is touched, so lists, captions and name cache stay as they were.
    if (!d)
        return Res_Error;
    CDataBase_Rules& r = *GetClient()->GetWorld()->GetRules();
    CDataBase_StoreData* s = Store();
    // The cache holds bare pointers to texts it does not own, so it is emptied for each rebuild
    // instead of being kept.
    kNames.clear();
    // Without a current store the merchant list keeps its old lines, even when a rebuild was asked
    // for.
    if (bRebuildMerchant == 1 && s && lpMerchant)
        FillMerchant(r, *s);
    if (lpInventory)
        FillInventory(r, *d);
    unsigned long g = 0, v = 0, c = 0;
    CDataBase_Rules::ConvertMoney(static_cast<unsigned long>(d->iGold), g, v, c);
    SetMoney(lpGold, g);
    SetMoney(lpSilver, v);
    SetMoney(lpCopper, c);
    return Res_Ok;
}

// ---- Trading ----------------------------------------------------------------------------

unsigned long CScene_Store::Buy(unsigned long dwCount)
{
    CKyrClient_Client* c = GetClient();
    CDataBase_CreatureData* d = GetPlayerData();
    CDataBase_StoreData* s = Store();
    if (!lpMerchant || !c || !d || !s)
        return 0;
    CKyr_World* w = c->GetWorld();
    unsigned long dwBought = 0;
    // Each unit is a separate purchase with its own slot search, price and money check, so an
    // order can be filled in part. With 100 money and a price of 30, an order of 5 buys 3 and
    // leaves 10.
    for (unsigned long u = 0; u < dwCount; ++u)
    {
        // Searched anew for each unit because the previous one has just filled a slot.
        unsigned long dwFree = NoSlot;
        for (unsigned long b = 0; b < NumBags && dwFree == NoSlot; ++b)
            dwFree = CScene_Inventory::FindFreeSlot(*d, b);
        const unsigned long e = lpMerchant->GetSelectedLine();
        // Tests the selection against the list and the stock array before it is used as an index;
        // this also covers a list with nothing selected.
        if (dwFree >= NumBagSlots || e >= lpMerchant->GetNumLines() || e >= NumStockSlots)
            continue;
        const unsigned long dwPrice = GetBuyPrice(*w->GetRules(), *s, *w->GetPlayerData(), s->kItems[e]);
        const unsigned long dwMoney = static_cast<unsigned long>(d->iGold);
        // Must come before the subtraction below, which is unsigned and would wrap.
        if (dwMoney < dwPrice)
            continue;
        d->kItems[dwFree] = s->kItems[e];
        // The copy brings the stock's own count along, so the count is set afterwards.
        d->kItems[dwFree].wNumItems = 1;
        d->iGold = static_cast<int>(dwMoney - dwPrice);
        ++dwBought;
    }
    if (dwBought)
    {
        SendMessageToParent(Report_Traded, 0, nullptr);
        Refresh(0);
    }
    return dwBought;
}

unsigned long CScene_Store::Sell(int bAll)
{
    CKyrClient_Client* c = GetClient();
    CDataBase_CreatureData* d = GetPlayerData();
    // The index test also rejects an empty list or a missing selection.
    if (!lpMerchant || !c || !d || !lpInventory || lpInventory->GetSelectedLine() >= lpInventory->GetNumLines())
        return 0;
    const unsigned long dwSlot = lpInventory->GetLineDwordData(lpInventory->GetSelectedLine());
    if (dwSlot >= NumBagSlots)
        return 0;
    // A reference into the bag, so the loop below changes the player's record directly.
    CDataBase_ItemInstance& i = d->kItems[dwSlot];
    // The count is read once before the loop, because each sale shrinks the stack.
    const unsigned long n = bAll ? i.wNumItems : 1;
    // With these counts nothing is sold and the parent gets no report; only the inventory and the
    // money captions are rebuilt.
    if (n == 0 || n == 0xFFFF)
    {
        Refresh(0);
        return 0;
    }
    CKyr_World* w = c->GetWorld();
    unsigned long dwSold = 0;
    for (; dwSold < n && !i.IsEmpty(); ++dwSold)
    {
        // Priced before the unit is removed, since taking the last one can leave the record empty.
        // Three units at 10 each add 30 money, 3 points to 139 and 30 to 141; 141 gets the full
        // value even where the money stops at its limit.
        const unsigned long v = GetSellPrice(i, *d);
        d->iGold = static_cast<int>(AddMoney(static_cast<unsigned long>(d->iGold), v));
        i.RemoveOneFromStack();
        w->GetPlayerData()->IncreaseAchievementPoints(139, 1, w);
        w->GetPlayerData()->IncreaseAchievementPoints(141, v, w);
    }
    SendMessageToParent(Report_Traded, 0, nullptr);
    Refresh(0);
    return dwSold;
}

// ---- Drawing -------------------------------------------------------------------------------

struct CScene_Store::SDraw
{
    // Everything one RenderList call needs, gathered once. The pointers are borrowed and used only
    // during that call.
    CGraphics_SpriteRenderer* sr;
    CKyrClient_Client* c;
    CDataBase_Rules* r;
    CDataBase_StoreData* s;
    CDataBase_CreatureData* d;
    CG_List* l;
    bool bInventory;
    // Left edge and width of a line, scroll position in pixels, and the mouse position.
    float x0, lw, sc, mx, my;
    unsigned long dwFirst, dwEnd;
    float Top(unsigned long i) const { return l->GetScreenY() + 7.0f - sc + kLine * static_cast<float>(i); }
};

void CScene_Store::DrawRows(SDraw& k)
{
    CGraphics_Texture* lpGui = hGuiTexture;
    CGraphics_Font* f = hPriceFont;
    // The sizes are divisors below, so a texture of width or height 0 counts as missing.
    const bool bGui = lpGui && lpGui->GetTexture() && lpGui->GetWidth() && lpGui->GetHeight();
    const float tw = bGui ? static_cast<float>(lpGui->GetWidth()) : 1.0f;
    const float th = bGui ? static_cast<float>(lpGui->GetHeight()) : 1.0f;
    const CMath_Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
    for (unsigned long i = k.dwFirst; i < k.dwEnd; ++i)
    {
        CDataBase_ItemInstance* lpItem = LineItem(k.l, i);
        if (!lpItem)
            continue;
        const float t = k.Top(i);
        if (bGui && i == k.l->GetSelectedLine())
        {
            k.sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 3);
            k.sr->RenderBitmap2x2(lpGui, k.x0, t, k.lw - 25.0f, kLine, kBackX, kBackY, 0.05f, 26.0f, 26.0f, 11.0f,
                                  11.0f, CMath_Color(1.0f, 0.5f, 0.0f, 1.0f));
            // Back to mode 1, or the ornament, the coins and the following rows would be drawn in
            // the selection's mode.
            k.sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
        }
        else if (bGui)
            k.sr->RenderBitmap2x2(lpGui, k.x0, t, k.lw - 25.0f, kLine, kBackX, kBackY, 1.0f, 26.0f, 26.0f, 11.0f,
                                  11.0f, CMath_Color(0.25f, 0.25f, 0.25f, 1.0f));
        // Sits before the texture test so that hovering works without the gui texture. The lower
        // edge is excluded, so a mouse exactly between two rows belongs to the lower one only.
        if (k.x0 <= k.mx && k.mx < k.x0 + k.lw && t <= k.my && k.my < t + kLine)
            lpHovered = lpItem;
        if (!bGui)
            continue;
        k.sr->SetTexture(lpGui->GetTexture(), 0);
        k.sr->AddTexturedAlphaQuad(k.x0 + 200.0f, t + 5.0f, 36.0f, 31.0f, kOrnamentX / tw, kOrnamentY / th,
                                   36.0f / tw, 31.0f / th, 1.0f, kWhite, 1, 0);
        const SMoney m = SplitMoney(Price(k, *lpItem));
        wchar_t sz[16];
        // Coins are placed from right to left: copper at a fixed spot, then each further coin
        // shifted by the width of the amount before it. DrawTexts repeats the same steps with the
        // same font, so both must change together.
        const float y = t + kLine - 16.0f, xc = k.x0 + k.lw - 47.0f;
        MoneyDrawing::DrawCoin(*k.sr, lpGui, MoneyDrawing::Coin_Copper, xc, y);
        MoneyDrawing::FormatAmount(sz, m.dwCopper);
        const float xs = xc - (MoneyDrawing::MeasureTextWidth(f, sz) + MoneyDrawing::CoinGap);
        // Silver is drawn for any price with gold, even when its amount is 0, so that no gap
        // appears between gold and copper.
        if (m.dwSilver || m.dwGold)
            MoneyDrawing::DrawCoin(*k.sr, lpGui, MoneyDrawing::Coin_Silver, xs, y);
        MoneyDrawing::FormatAmount(sz, m.dwSilver);
        if (m.dwGold)
            MoneyDrawing::DrawCoin(*k.sr, lpGui, MoneyDrawing::Coin_Gold,
                                   xs - (MoneyDrawing::MeasureTextWidth(f, sz) + MoneyDrawing::CoinGap), y);
    }
}

unsigned long CScene_Store::Price(const SDraw& k, const CDataBase_ItemInstance& i) const
{
    // Both lists draw the price that a trade of one unit would use, through the same functions as
    // Buy and Sell.
    return k.bInventory ? GetSellPrice(i, *k.d) : GetBuyPrice(*k.r, *k.s, *k.c->GetWorld()->GetPlayerData(), i);
}

void CScene_Store::DrawIcons(SDraw& k)
{
    CGraphics_Texture* lpItems = hItemsTexture;
    if (lpItems && lpItems->GetTexture())
        for (unsigned long i = k.dwFirst; i < k.dwEnd; ++i)
        {
            CDataBase_ItemInstance* lpItem = LineItem(k.l, i);
            SIconCell q;
            // An item without a usable icon cell is skipped here, but its row, price and name are
            // still drawn.
            if (!lpItem || !GetIconCell(k.r->GetItemIcon(*lpItem, 1), static_cast<float>(lpItems->GetWidth()),
                                        static_cast<float>(lpItems->GetHeight()), q))
                continue;
            k.sr->SetTexture(lpItems->GetTexture(), 0);
            k.sr->AddTexturedAlphaQuad(k.x0 + 2.0f, k.Top(i) + 2.0f, 50.0f, 50.0f, q.u0, q.v0, q.u1 - q.u0,
                                       q.v1 - q.v0, 1.0f);
        }
    float fTime = 0.0f, fAlpha = 0.0f;
    // A second loop, so that the glows lie over all icons. It runs even when the item texture is
    // missing, and EndItemGlowRender is called only after a successful begin.
    for (unsigned long i = k.dwFirst; i < k.dwEnd; ++i)
        if (k.c->BeginItemGlowRender(fTime, fAlpha) == Res_Ok)
        {
            k.c->ItemGlowRender(k.x0 + 2.0f, k.Top(i) + 2.0f, 50.0f, 50.0f, fTime, fAlpha, LineItem(k.l, i),
                                static_cast<int>(i));
            k.c->EndItemGlowRender();
        }
}

void CScene_Store::DrawTexts(SDraw& k)
{
    CGraphics_Font* fn = hNameFont;
    if (fn && fn->Begin() == Res_Ok)
    {
        const int iKerning = fn->GetKerning();
        // Changed for the names only; the old value is put back before End, because the font
        // object lives on after this call.
        fn->SetKerning(-2);
        const unsigned long dwMoney = static_cast<unsigned long>(k.d->iGold);
        SFormattedTextData kLayout;
        kLayout.dwFlags = 3;
        SFontData kCount;
        kCount.dwFlags = FDF_Right | FDF_Bottom;
        kCount.Color = CMath_Color(1.0f, 0.8706f, 0.4706f, 1.0f);
        wchar_t sz[16];
        for (unsigned long i = k.dwFirst; i < k.dwEnd; ++i)
        {
            CDataBase_ItemInstance* lpItem = LineItem(k.l, i);
            if (!lpItem)
                continue;
            const float t = k.Top(i);
            // One text object serves all rows, so each name must be rendered before the next
            // Create replaces it.
            kNameText.Create(fn, TRectangle<float>(0.0f, 0.0f, k.lw - 60.0f, kLine), &kLayout, k.l->GetLine(i));
            // Dims goods the player cannot afford: with 100 money, a price of 101 is drawn at 0.25
            // and a price of 100 in full. Bag items are never dimmed.
            const float a = !k.bInventory && Price(k, *lpItem) > dwMoney ? 0.25f : 1.0f;
            fn->RenderFormattedTextFaded(k.x0 + 53.0f, t + 8.0f, &kNameText, a, 0);
            if (!k.bInventory || lpItem->wNumItems <= 1)
                continue;
            MoneyDrawing::FormatAmount(sz, lpItem->wNumItems);
            fn->RenderAligned(k.x0, t + 3.0f, 50.0f, 20.0f, &kCount, sz);
        }
        fn->SetKerning(iKerning);
        fn->End();
    }
    CGraphics_Font* fp = hPriceFont;
    if (!fp || fp->Begin() != Res_Ok)
        return;
    SFontData kPrice;
    kPrice.dwFlags = FDF_Top | FDF_Right;
    kPrice.Color = FromArgb(kPriceColour);
    wchar_t sz[16];
    for (unsigned long i = k.dwFirst; i < k.dwEnd; ++i)
    {
        CDataBase_ItemInstance* lpItem = LineItem(k.l, i);
        if (!lpItem)
            continue;
        const SMoney m = SplitMoney(Price(k, *lpItem));
        // The field is 100 wide, so the copper amount ends at x0 + lw - 50, 3 pixels left of the
        // copper coin in DrawRows.
        float x = k.x0 + k.lw - 150.0f;
        const float y = k.Top(i) + kLine - 21.0f;
        MoneyDrawing::FormatAmount(sz, m.dwCopper);
        fp->RenderAligned(x, y, 100.0f, 20.0f, &kPrice, sz);
        if (!m.dwSilver && !m.dwGold)
            continue;
        // Moves left by the amount just written, matching the shift of the next coin.
        x -= MoneyDrawing::MeasureTextWidth(fp, sz) + MoneyDrawing::CoinGap;
        MoneyDrawing::FormatAmount(sz, m.dwSilver);
        fp->RenderAligned(x, y, 100.0f, 20.0f, &kPrice, sz);
        if (!m.dwGold)
            continue;
        x -= MoneyDrawing::MeasureTextWidth(fp, sz) + MoneyDrawing::CoinGap;
        MoneyDrawing::FormatAmount(sz, m.dwGold);
        fp->RenderAligned(x, y, 100.0f, 20.0f, &kPrice, sz);
    }
    fp->End();
}

Result CScene_Store::RenderList(CG_List* l)
{
    SDraw k{};
    k.c = GetClient();
    k.sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    k.s = Store();
    k.d = GetPlayerData();
    // All later steps use these pointers unchecked. The store is required for the inventory list
    // too, because SDraw serves both lists alike.
    if (!k.c || !k.sr || !k.s || !k.d || !l || (l != lpMerchant && l != lpInventory))
        return Res_Error;
    k.r = k.c->GetWorld()->GetRules();
    k.l = l;
    k.bInventory = l == lpInventory;
    l->SetClientLeftBorder(6.0f);
    l->SetClientRightBorder(0.0f);
    // These borders must agree with the 7 in SDraw::Top and the 18 in OnMouseMove, or the mouse
    // would hit other rows than the ones drawn.
    l->SetClientTopBorder(7.0f);
    l->SetClientBottomBorder(11.0f);
    const float lx = l->GetScreenX(), ly = l->GetScreenY(), w = l->GetWidth(), h = l->GetHeight();
    k.x0 = lx + 6.0f;
    k.lw = w - 6.0f;
    k.sc = static_cast<float>(l->GetTopItemIndex());
    k.dwFirst = static_cast<unsigned long>(std::floor(k.sc / kLine));
    const float fEnd = std::ceil((h - 7.0f - 11.0f + k.sc) / kLine);
    // A list lower than its borders can give a negative end, which must not be cast to unsigned;
    // it counts as 0 and no row is drawn.
    k.dwEnd = std::min(fEnd > 0.0f ? static_cast<unsigned long>(fEnd) : 0ul, l->GetNumLines());
    // Far outside any row, so nothing is hovered when the GUI is not available.
    k.mx = k.my = -1.0e9f;
    if (GetGuiRenderer() && GetGuiRenderer()->GetGui())
        k.mx = GetGuiRenderer()->GetGui()->GetMouseX(), k.my = GetGuiRenderer()->GetGui()->GetMouseY();
    SetWindowDrawStates(*k.sr);
    // Cuts off rows that are only partly scrolled into view; the lower edge, 9 + h - 20 = h - 11,
    // matches the bottom border. Nothing may return before EndClipRect below.
    k.sr->BeginClipRect(TRectangle<float>(lx, ly + 9.0f, w, h - 20.0f));
    k.sr->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    if (k.bInventory)
        lpHovered = nullptr;
    // Backgrounds first, then icons, then texts, since each step paints over the one before.
    DrawRows(k);
    DrawIcons(k);
    DrawTexts(k);
    k.sr->EndClipRect();
    return Res_Ok;
}
