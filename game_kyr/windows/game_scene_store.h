// CScene_Store: trading with the merchant the world opened (tree
// "store.guiscript"): two drawn lists of 54-pixel lines, "merchant" (the
// world's current store: the leading run of usable stock slots, line i
// being stock slot i, the item place {i, 2}) and "inventory" (every bag
// slot 0 ... 1049 whose template the rules know, but templates 30, 31 and
// 33; a line's dword data is its bag slot), the money in "gold", "silver"
// and "copper", and "buy" (1 unit), "buy_all" (5), "sell" (1) and
// "sell_all" (the stack).
//
// Prices: a stock item costs the rules' price after the reputation of the
// store's faction (faction -1: reputation 0); a bag item sells for
// GetSellPrice each. Buying copies the stock item with count 1 into the
// first free usable bag slot (bags 0 ... 14) per unit and never shrinks the
// stock; selling adds the value per unit (the sum stops at 0xFFFFFFFF),
// removes one from the stack and grants achievement points 139 (+1) and
// 141 (+value). After a purchase or sale the window reports type 1 (no
// data) to its parent and rebuilds the inventory list only, so the
// merchant list keeps its scroll and selection.
//
// Drawing happens in the lists' render messages before their children. The
// inventory list forgets the hovered item before it draws, so the tree
// draws "inventory" before "merchant" (a window draws its children from the
// last to the first: "inventory" follows "merchant" in the tree) and a
// hovered merchant line survives until the in-game scene lays out its
// tooltip. Main thread only.
#pragma once

#include "game_item_records.h"
#include "game_scene_gamewindow.h"

#include "core_graphics_formattedtext.h"
#include "core_templates_resourcemanager.h"

#include <unordered_map>

class CDataBase_CreatureData;
class CDataBase_ItemInstance;
class CDataBase_PlayerData;
class CDataBase_Rules;
class CDataBase_StoreData;
class CG_List;
class CGraphics_Font;
class CGraphics_Texture;
class CScene_ItemTooltip;

class CScene_Store : public CScene_GameWindow, public CItemRecordUser
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        LineHeight = 54,
        NumStockSlots = 25,
        NumBagSlots = 1050,
        NumBags = 15,
        Kind_Store = 2,
        Report_Traded = 1,
        BuyAllCount = 5,
    };

    CScene_Store();
    ~CScene_Store() override;

    // ---- Fields (after the frame's) ---------------------------------------------
    CG_Window* lpClose;
    CG_Window* lpGold;
    CG_Window* lpSilver;
    CG_Window* lpCopper;
    CG_Window* lpBuy;
    CG_Window* lpSell;
    CG_Window* lpBuyAll;
    CG_Window* lpSellAll;
    CG_List* lpMerchant;
    CG_List* lpInventory;
    TextureRef hGuiTexture;
    TextureRef hItemsTexture;
    FontRef hPriceFont; // minion_14
    FontRef hNameFont;  // minion_12: names and counts
    // The item under the mouse is CItemRecordUser's mouse-over record.
    CDataBase_ItemInstance* lpHovered; // the list line under the mouse, or null
    CGraphics_FormattedText kNameText;

    // ---- Scene slots ------------------------------------------------------------
    Result Create() override;
    Result Destroy() override;
    // Refresh (1), fade in. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Fade out, the hovered item forgotten. Res_Ok.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // The frame's binding, the ten lookups, line height 54 on both lists,
    // empty money captions. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- Called by the in-game scene -------------------------------------------
    // Rebuilds the merchant list (scrolled to the top) when asked and the
    // store exists, always the inventory list (keeping its scroll) and the
    // money captions. Res_Error (nothing changed) without the player.
    Result Refresh(int bRebuildMerchant);
    // 1 while the GUI's mouse-over window is one of the two lists.
    int IsMouseOverGrids() const;
    // The hovered line's item for the tooltip, or null.
    CDataBase_ItemInstance* GetSelectedItem() const { return lpHovered; }
    void SetItemTooltip(CScene_ItemTooltip* lpTooltip) { lpItemTooltip = lpTooltip; }
    CScene_ItemTooltip* GetItemTooltip() const { return lpItemTooltip; }

    // ---- Trading ----------------------------------------------------------------
    // dwCount units of the selected merchant line, each into its own free
    // bag slot; the number bought.
    unsigned long Buy(unsigned long dwCount);
    // One unit (bAll 0) or the whole stack of the selected inventory line;
    // the number sold.
    unsigned long Sell(int bAll);
    // The nine drawing steps of a list (either of the two). Res_Error when
    // nothing could be drawn.
    Result RenderList(CG_List* lpList);

    // ---- Rules ------------------------------------------------------------------
    // What a merchant pays for one unit: max (1, F x base / 100), the product
    // in 32 bits, F = floor (1 + charisma x 10 x 0.033333335) in single
    // precision from the record's own (unmodified) charisma; a negative F
    // counts as 0.
    static unsigned long GetSellPrice(const CDataBase_ItemInstance& kItem, const CDataBase_CreatureData& kPlayer);
    static unsigned long GetCharismaFactor(int iCharisma);
    // What the store asks for a stock item.
    static unsigned long GetBuyPrice(CDataBase_Rules& kRules, const CDataBase_StoreData& kStore,
                                     CDataBase_PlayerData& kPlayer, const CDataBase_ItemInstance& kItem);
    // 1 when the item's template is listed in the inventory list.
    static int IsListedTemplate(CDataBase_Rules& kRules, const CDataBase_ItemInstance& kItem);
    // The number of leading stock slots listed.
    static unsigned long CountStockLines(CDataBase_Rules& kRules, const CDataBase_StoreData& kStore);
    // The money after a sale of dwValue, at most 0xFFFFFFFF.
    static unsigned long AddMoney(unsigned long dwMoney, unsigned long dwValue);

private:
    struct SDraw;
    CDataBase_StoreData* Store() const;
    CDataBase_ItemInstance* LineItem(CG_List* lpList, unsigned long dwLine) const;
    void FillMerchant(CDataBase_Rules& r, CDataBase_StoreData& s);
    void FillInventory(CDataBase_Rules& r, CDataBase_CreatureData& d);
    void AddLine(CG_List* lpList, CDataBase_Rules& r, const CDataBase_ItemInstance& i);
    void SetMoney(CG_Window* lpControl, unsigned long dwValue);
    void OnMouseMove(CG_List* lpList);
    unsigned long Price(const SDraw& k, const CDataBase_ItemInstance& i) const;
    void DrawRows(SDraw& k);
    void DrawIcons(SDraw& k);
    void DrawTexts(SDraw& k);

    CScene_ItemTooltip* lpItemTooltip = nullptr; // not owned
    // The texts of the name keys met during one Refresh.
    std::unordered_map<const wchar_t*, const wchar_t*> kNames;
};
