// Sections: the upgrades; resources and binding; messages; the shop;
// drawing.
#include "game_scene_playerhouse.h"

#include "game_gui_controls.h"
#include "game_money_drawing.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_creaturehandle.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"

#include <cwchar>
#include <string>

// ---- The upgrades ---------------------------------------------------------------------------

namespace
{
typedef CScene_PlayerHouse H;
// Shorthand that keeps the table readable; the bed (31) and the ship (46) carry it, so Buy grants
// no achievement point for them.
const unsigned long N = H::NoAchievement;
#define KYR_PH L"playerhouse\\"
// Entry k - 1 describes upgrade k, and that number also selects the name text, the house value in
// the player data and the offer's place in the shop. Inserting or reordering rows would therefore
// shift all of these at once, and drums_a has to stay at index 31 to match Upgrade_Drums. The last
// row has an empty entity name because its purchase spawns wolves instead of switching something
// on.
const H::SUpgrade kUpgrades[H::NumUpgrades] = {
    {250, KYR_PH L"carpet_a", 118},      {250, KYR_PH L"carpet_b", 118},     {250, KYR_PH L"carpet_c", 118},
    {250, KYR_PH L"carpet_d", 118},      {250, KYR_PH L"carpet_e", 118},     {250, KYR_PH L"carpet_f", 118},
    {250, KYR_PH L"carpet_g", 118},      {250, KYR_PH L"carpet_h", 118},     {500, KYR_PH L"table_a", 119},
    {500, KYR_PH L"table_b", 119},       {500, KYR_PH L"table_c", 119},      {2000, KYR_PH L"weapons_a", 120},
    {2000, KYR_PH L"weapons_b", 120},    {2000, KYR_PH L"weapons_c", 120},   {2000, KYR_PH L"weapons_d", 120},
    {3500, KYR_PH L"closet_a", 121},     {3500, KYR_PH L"closet_b", 121},    {3500, KYR_PH L"closet_c", 121},
    {3500, KYR_PH L"closet_d", 121},     {3500, KYR_PH L"closet_e", 121},    {3500, KYR_PH L"closet_f", 121},
    {1500, KYR_PH L"herb_a", 122},       {1500, KYR_PH L"herb_b", 122},      {1500, KYR_PH L"herb_c", 122},
    {1000, KYR_PH L"bust_a", 123},       {7500, KYR_PH L"swordfish_a", 124}, {3000, KYR_PH L"book_a", 125},
    {4000, KYR_PH L"book_b", 125},       {5000, KYR_PH L"book_c", 125},      {6000, KYR_PH L"book_d", 125},
    {10000, KYR_PH L"bed_a", N},         {2500, KYR_PH L"drums_a", 127},     {13000, KYR_PH L"trophy_a", 124},
    {13000, KYR_PH L"trophy_b", 124},    {14000, KYR_PH L"trophy_c", 124},   {14000, KYR_PH L"trophy_d", 124},
    {15000, KYR_PH L"trophy_e", 124},    {15000, KYR_PH L"trophy_f", 124},   {27500, KYR_PH L"trophy_g", 124},
    {25000, KYR_PH L"forge_a", 127},     {12500, KYR_PH L"boxes_a", 127},    {10000, KYR_PH L"bedroll_a", 126},
    {10000, KYR_PH L"bedroll_b", 126},   {17500, KYR_PH L"archery_a", 127},  {17500, KYR_PH L"gong_a", 127},
    {1500000, KYR_PH L"ship_a", N},      {100000, KYR_PH L"oracle_a", 127},  {50000, L"", 128},
};
// These two have no row, price or house value of their own: Buy and ShowBoughtUpgrades switch them
// along with drums_a.
const wchar_t* const kDrums[2] = {KYR_PH L"drums_a1", KYR_PH L"drums_a2"};
#undef KYR_PH
} // namespace

const CScene_PlayerHouse::SUpgrade* CScene_PlayerHouse::GetUpgrade(unsigned long k)
{
    // Upgrade numbers start at 1 while the table starts at 0, so 0 and 49 both give null, and 48
    // gives the last row.
    return k >= 1 && k <= NumUpgrades ? &kUpgrades[k - 1] : nullptr;
}

const wchar_t* CScene_PlayerHouse::GetWolfCreature()
{
    return L"gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a_friendly.creature";
}

// ---- Resources and binding ---------------------------------------------------------

CScene_PlayerHouse::CScene_PlayerHouse()
    : lpClose(nullptr), lpPage(nullptr), lpPrev(nullptr), lpNext(nullptr), lpOffers{}, lpTitles{}, lpBuyButtons{},
      dwPage(0)
{
    // Refresh hands these pointers to the captions, so each one has to be a valid string even if
    // Create never finds a language.
    for (const wchar_t*& s : lpNames)
        s = L"";
}

Result CScene_PlayerHouse::Create()
{
    if (auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
        t->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    if (auto* f = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
        f->CreateResource(hFont, L">fonts\\minion_12.txt", 0, 3);
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    for (unsigned long i = 0; i < NumUpgrades && lpLanguage; ++i)
    {
        wchar_t szKey[64];
        _snwprintf(szKey, 63, L"game\\playerhouse\\item_%02u", static_cast<unsigned>(i + 1));
        // _snwprintf writes no terminator when the text fills the whole count, so the last element
        // is set by hand.
        szKey[63] = 0;
        const CSys_String* s = lpLanguage->GetText(szKey);
        // Only the pointer is kept, not a copy, so the language's strings must stay alive as long
        // as the titles are refreshed. A missing text becomes an empty title.
        lpNames[i] = s && s->Get() ? s->Get() : L"";
    }
    return Res_Ok;
}

Result CScene_PlayerHouse::Destroy()
{
    hGuiTexture = TextureRef();
    hFont = FontRef();
    return CScene_GameWindow::Destroy();
}

Result CScene_PlayerHouse::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpPage = FindControl<CG_Window>(L"page");
    lpPrev = FindControl<CG_Window>(L"prev");
    lpNext = FindControl<CG_Window>(L"next");
    for (unsigned long i = 0; i < NumOffers; ++i)
    {
        const std::wstring kName = L"item_" + std::to_wstring(i);
        lpOffers[i] = FindControl<CG_Window>(kName.c_str());
        // All six offers use the same two control names, so the search starts at the offer window
        // and not at the main window; otherwise the offers could not be told apart. A missing
        // offer leaves its title and button null.
        lpTitles[i] = lpOffers[i] ? lpOffers[i]->GetNamedControlInHierarchy(L"item_title", lpWindow) : nullptr;
        lpBuyButtons[i] = lpOffers[i] ? lpOffers[i]->GetNamedControlInHierarchy(L"item_buy", lpWindow) : nullptr;
    }
    // The result is ignored on purpose of order: binding may come before there is a client, and
    // MoveTime refreshes again once the window is visible.
    Refresh();
    return Res_Ok;
}

Result CScene_PlayerHouse::MoveTime(float, DWORD)
{
    // Polling while visible lets the buttons follow house values that change outside this window,
    // for instance through a loaded game.
    if (lpWindow && lpWindow->IsVisible())
        Refresh();
    return Res_Ok;
}

Result CScene_PlayerHouse::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_PlayerHouse::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// ---- Messages ------------------------------------------------------------------------

GuiResult CScene_PlayerHouse::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                                 unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Render)
    {
        // Only the pass after the children draws, so that the offer windows do not cover the
        // prices.
        if (lpWindow && lpControl == lpWindow && (dwParam & GUIState_PostChildRender))
            RenderPrices();
        return Processed;
    }
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    const SG_CommandNotify* n = GameGui_CopiedRecord(dwMessage, lpData);
    // Anything but a click, and a click without a control, ends as null and is dropped below. That
    // test is needed because unbound controls are null too: a null control would match the first
    // missing button and could start a purchase.
    CG_Window* c = n && n->dwMessage == Message_Clicked ? n->control : nullptr;
    if (!c)
        return Processed;
    if (c == lpClose && lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    else if (c == lpPrev)
    {
        if (dwPage > 0)
            --dwPage;
        Refresh();
    }
    else if (c == lpNext)
    {
        if (dwPage < NumPages - 1)
            ++dwPage;
        Refresh();
    }
    else
        for (unsigned long i = 0; i < NumOffers; ++i)
            if (c == lpBuyButtons[i])
            {
                // Inverse of the numbering in Refresh: page 5, button 1 gives 5 * 6 + 1 + 1 = 32,
                // the drums.
                Buy(dwPage * NumOffers + i + 1);
                break;
            }
    return Processed;
}

// ---- The shop -------------------------------------------------------------------------

Result CScene_PlayerHouse::Buy(unsigned long k)
{
    const SUpgrade* u = GetUpgrade(k);
    CKyrClient_Client* c = GetClient();
    // Two different records take part: this creature data holds the money, while the world's
    // player data, used further down, holds the house values and achievements.
    CDataBase_CreatureData* d = GetPlayerData();
    // Every refusal happens here, before the first change, so a failed purchase leaves money,
    // level and player data as they were.
    if (!u || !GetSystemData() || !c || !d || static_cast<unsigned long>(d->iGold) < u->dwPrice)
        return Res_Error;
    CKyr_World* w = c->GetWorld();
    CKyr_Level* l = w->GetLevel();
    d->iGold = static_cast<int>(static_cast<unsigned long>(d->iGold) - u->dwPrice);
    if (u->lpEntity[0])
        l->ActivateNamedEntity(u->lpEntity, 1);
    // This value is what Refresh reads to hide the button and what ShowBoughtUpgrades reads to
    // restore the furnishing later.
    w->GetPlayerData()->SetPlayerHouseIndex(k, 1);
    if (u->dwAchievement != NoAchievement)
        w->GetPlayerData()->IncreaseAchievementPoints(u->dwAchievement, 1, w);
    if (k == Upgrade_Drums)
        for (const wchar_t* e : kDrums)
            l->ActivateNamedEntity(e, 1);
    // The upgrade test sits in the loop condition, so for any other upgrade the body does not run
    // once.
    for (unsigned long i = 0; k == Upgrade_Wolves && i < NumWolfMarkers; ++i)
    {
        const std::wstring kMarker = std::wstring(L"playerhouse\\wolf_") + static_cast<wchar_t>(L'a' + i);
        CKyr_Entity* e = l->GetCompositeEntityByname(kMarker.c_str());
        // A level may have fewer markers than six; each missing one costs one wolf and nothing
        // else.
        if (!e || !e->GetVS())
            continue;
        CMath_VectorSpace vs;
        // Only the marker's position is taken over; the rest of the space keeps what Reset gives
        // it, so the marker's own orientation does not reach the wolf.
        vs.Reset();
        vs.kPosition = e->GetVS()->kPosition;
        CDataBase_CreatureHandle hCreature;
        CKyr_DynamicEntity* lpWolf = nullptr;
        w->SpawnCustomCreature(hCreature, GetWolfCreature(), vs, &lpWolf);
        if (lpWolf)
            lpWolf->SetAIGroup(0);
        hCreature.Destroy();
    }
    w->SetLogicFrameUpdate(0);
    l->GetEntityManager()->ForceRefreshStreamedMaterials();
    // Hides the buy button at once instead of at the next MoveTime.
    Refresh();
    return Res_Ok;
}

// Works on the world alone and needs no window, so it can run while the shop is closed. It spawns
// no wolves: upgrade 48 has no entity name and falls through the loop without effect.
void CScene_PlayerHouse::ShowBoughtUpgrades(CKyr_World& kWorld)
{
    CKyr_Level* l = kWorld.GetLevel();
    CDataBase_PlayerData* p = kWorld.GetPlayerData();
    if (!l || !p)
        return;
    // Handles both directions, so the outcome depends only on the player data and not on what the
    // level showed before. After loading an older save, a furnishing bought later is reset again.
    auto Follow = [l](const wchar_t* lpEntity, bool bBought) {
        if (bBought)
            l->ActivateNamedEntity(lpEntity, 1);
        else
            l->ResetNamedEntityActivation(lpEntity);
    };
    for (unsigned long k = 1; k <= NumUpgrades; ++k)
    {
        const bool bBought = p->GetPlayerHouseIndex(k) == 1;
        if (kUpgrades[k - 1].lpEntity[0])
            Follow(kUpgrades[k - 1].lpEntity, bBought);
        if (k == Upgrade_Drums)
            for (const wchar_t* e : kDrums)
                Follow(e, bBought);
    }
    kWorld.SetLogicFrameUpdate(0);
    l->GetEntityManager()->ForceRefreshStreamedMaterials();
}

Result CScene_PlayerHouse::Refresh()
{
    CKyrClient_Client* c = GetClient();
    if (!GetGuiRenderer() || !GetGuiRenderer()->GetLanguage() || !GetSystemData() || !c)
        return Res_Error;
    CDataBase_PlayerData* p = c->GetWorld()->GetPlayerData();
    wchar_t sz[32];
    _snwprintf(sz, 31, L"~%u/%u~", static_cast<unsigned>(dwPage + 1), static_cast<unsigned>(NumPages));
    sz[31] = 0;
    GameGui_SetCaption(lpPage, sz);
    for (unsigned long i = 0; i < NumOffers; ++i)
    {
        // With 8 pages of 6 the number runs from 1 (page 0, offer 0) to 48 (page 7, offer 5). The
        // comparison below guards the name array should the pages ever hold more places than there
        // are upgrades.
        const unsigned long k = dwPage * NumOffers + i + 1;
        GameGui_SetCaption(lpTitles[i], k <= NumUpgrades ? lpNames[k - 1] : L"");
        if (!lpBuyButtons[i])
            continue;
        // The same six buttons serve every page, so the Show branch matters as much as Hide: a
        // button hidden for a bought upgrade must come back when the page turns to an unbought
        // one.
        if (p->GetPlayerHouseIndex(k) == 1)
            lpBuyButtons[i]->Hide();
        else
            lpBuyButtons[i]->Show();
    }
    return Res_Ok;
}

// ---- Drawing ---------------------------------------------------------------------------

float CScene_PlayerHouse::MeasureText(const wchar_t* lpText) const
{
    // The cast is there only to use the handle's conversion to a font pointer from a const method.
    CGraphics_Font* f = const_cast<FontRef&>(hFont);
    return MoneyDrawing::MeasureTextWidth(f, lpText);
}

Result CScene_PlayerHouse::RenderPrices()
{
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Font* f = hFont;
    CGraphics_Texture* lpGui = hGuiTexture;
    if (!GetSystemData() || !GetClient() || !sr)
        return Res_Error;
    // The font comes from a shared manager, so its kerning is saved here and put back after the
    // loop. Measuring and drawing both happen in between, under the same kerning; there must be no
    // return in that stretch.
    const int iKerning = f ? f->GetKerning() : 0;
    if (f)
        f->SetKerning(-2);
    SFontData kAmount;
    kAmount.bRender = 1;
    kAmount.dwFlags = FDF_Top | FDF_Left;
    kAmount.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    SetWindowDrawStates(*sr);
    for (unsigned long i = 0; i < NumOffers; ++i)
    {
        const SUpgrade* u = GetUpgrade(dwPage * NumOffers + i + 1);
        CG_Window* o = lpOffers[i];
        if (!u || !o)
            continue;
        const SMoney m = SplitMoney(u->dwPrice);
        const float T = o->GetScreenY(), y = T + 39.0f;
        float x = o->GetScreenX() + o->GetWidth() - 30.0f; // the coin's left edge
        const unsigned long dwAmounts[3] = {m.dwCopper, m.dwSilver, m.dwGold};
        const MoneyDrawing::Coin eCoins[3] = {MoneyDrawing::Coin_Copper, MoneyDrawing::Coin_Silver,
                                              MoneyDrawing::Coin_Gold};
        // Copper is drawn for every price, silver once there is silver or gold, gold only when
        // there is some. A price with gold but no silver still shows its silver amount as 0, so
        // the columns keep their meaning.
        const int n = m.dwGold ? 3 : (m.dwSilver ? 2 : 1);
        for (int j = 0; j < n; ++j)
        {
            wchar_t sz[16];
            MoneyDrawing::FormatAmount(sz, dwAmounts[j]);
            const float w = MeasureText(sz);
            // The coin's left edge is at x and its number ends there. With x = 300 and a number 12
            // wide, the text starts at 288 and the next coin's left edge lands at 288 - CoinGap.
            MoneyDrawing::DrawCoin(*sr, lpGui, eCoins[j], x, T + 41.0f);
            if (f && f->Begin() == Res_Ok)
            {
                f->Render(x - w, y, &kAmount, sz);
                f->End();
            }
            x -= w + MoneyDrawing::CoinGap;
        }
    }
    if (f)
        f->SetKerning(iKerning);
    return Res_Ok;
}
