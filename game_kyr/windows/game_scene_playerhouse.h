// CScene_PlayerHouse: the shop of the player's house (tree
// "playerhouse.guiscript"): 48 upgrades on 8 pages of 6. Upgrade k (1 ...
// 48) is offer (k - 1) mod 6 of page (k - 1) div 6; each offer window
// "item_0" ... "item_5" holds its "item_title" (the upgrade's name, text
// "game\playerhouse\item_%02u") and its "item_buy", hidden once house value
// k of the player data is 1. "page" shows "~%u/%u~" of page + 1 and 8;
// "prev" and "next" stop at the first and last page, and the page is kept
// while the window is closed.
//
// Buy (k) takes the price from the player's money, switches the upgrade's
// entity of the level on, sets house value k to 1 and grants a point of the
// upgrade's achievement; upgrade 32 also switches both extra drum entities
// on, and 48 spawns a friendly wolf (AI group 0) at each wolf marker
// "playerhouse\wolf_a" ... "wolf_f" the level has. It does not test an
// earlier purchase: the hidden button keeps an upgrade from being offered
// again. Prices are drawn after the window's children for every offer,
// bought or not, right to left from the copper coin at (R - 30, T + 41) of
// the offer window. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

class CGraphics_Font;
class CGraphics_Texture;
class CKyr_World;

class CScene_PlayerHouse : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumUpgrades = 48,
        NumOffers = 6,
        NumPages = 8,
        NoAchievement = 0xFFFFFFFF,
        NumWolfMarkers = 6,
        Upgrade_Drums = 32,
        Upgrade_Wolves = 48,
    };
    struct SUpgrade
    {
        unsigned long dwPrice;   // copper
        const wchar_t* lpEntity; // the level's named entity, "" for none
        unsigned long dwAchievement;
    };

    CScene_PlayerHouse();

    // ---- Fields (after the frame's) ---------------------------------------------
    TextureRef hGuiTexture; // coins
    FontRef hFont;          // minion_12
    CG_Window* lpClose;
    CG_Window* lpPage;
    CG_Window* lpPrev;
    CG_Window* lpNext;
    CG_Window* lpOffers[NumOffers];
    CG_Window* lpTitles[NumOffers];
    CG_Window* lpBuyButtons[NumOffers];
    unsigned long dwPage; // 0 ... 7
    const wchar_t* lpNames[NumUpgrades];

    // ---- Scene slots ------------------------------------------------------------
    // Texture, font and the 48 names. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // The frame's binding, the lookups, Refresh. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Refresh while visible. Res_Ok.
    Result MoveTime(float fTime, DWORD dwParam) override;
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- The shop -----------------------------------------------------------------
    // Res_Error (nothing changed) for k = 0 or above 48, without the player
    // chain or with less money than the price.
    Result Buy(unsigned long k);
    // Page caption, titles and buy buttons. Res_Error without the language,
    // the system data or the world.
    Result Refresh();
    // The prices of the page's offers. Res_Error when nothing can be drawn.
    Result RenderPrices();
    // The text's width in the window's font.
    float MeasureText(const wchar_t* lpText) const;

    // The house furnishings the level shows follow the player data's house
    // values: the entity of each bought upgrade (and both extra drums with
    // upgrade 32) is switched on by hand, every other one waits to be bought
    // and is not drawn. Called whenever a saved game has been loaded (the
    // level's "manualactivation" entities wait again after a map load, and
    // an older save may lack a purchase made since).
    static void ShowBoughtUpgrades(CKyr_World& kWorld);

    // ---- Rules ------------------------------------------------------------------
    // Upgrade k (1 ... 48), or null.
    static const SUpgrade* GetUpgrade(unsigned long k);
    static const wchar_t* GetWolfCreature();
};
