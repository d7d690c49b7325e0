// CScene_Inventory: what the player carries and wears (tree
// "equipment_new.guiscript"): the equipped items on their named controls,
// one of fifteen bags as a grid of 7 x 10 cells of 50 pixels over
// "items_background" (slot s at column s mod 7, row s div 7, its cell at
// the background + (2 + 50 c, 1 + 50 r)), the money split into "gold",
// "silver" and "copper", and the "weight" bar, whose layout turns light
// orange at half the strength limit, orange at 60 % and red at 80 %.
//
// The window never moves an item. It reports to its parent (the in-game
// scene, which owns the drag record and the record of the item under the
// mouse and does every move):
//   1 {index, kind}  a left press on an equipment control or the bag area
//                    (wherever it lands), a click on an equipment control or
//                    on a usable bag cell, each exchange step of a sort;
//   2 {index, 0}     a right press on the bag area (S < 1050, with a player);
//   3 (no data)      a left release on an equipment control or the bag area;
//   4 (no data)      "x" was clicked (the window fades out first).
// Reports carry an SDataBase_Shortcut {index, kind}, valid during the call.
// Kind 0 indexes are bag x 70 + slot, kind 1 the equipment index.
//
// Sorting (SortBag) is a stable bubble sort done by the parent's exchanges:
// each pass drags slot i and reports (i - 1, 0) where the key (template x
// 1000 + variation, + 100000 for recipes; empty slots last) falls. A pass
// skips pairs with an item whose template the rules do not know (the parent
// cannot move it), and a bag is given at most 70 passes, so a bag that
// cannot be sorted ends part-sorted.
//
// Bag sizes above 70 count as 70 wherever a slot index is formed. Without
// a player Refresh answers Res_Error and changes nothing, nothing is drawn,
// GetItemUnderMouse finds only equipment controls and right presses report
// nothing. A control the tree lacks (or of the wrong kind: "weight" must be
// a progress bar) is skipped wherever it is used. Main thread only.
#pragma once

#include "game_item_records.h"
#include "game_scene_gamewindow.h"

#include "core_ggui_renderer_layout.h"
#include "core_templates_resourcemanager.h"

#include <memory>

class CDataBase_CreatureData;
class CDataBase_ItemInstance;
class CDataBase_Rules;
class CGraphics_Font;
class CGraphics_Texture;
class CScene_Toolbar;
struct SG_CommandNotify;

class CScene_Inventory : public CScene_GameWindow, public CItemRecordUser
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumBags = 15,
        BagSlots = 70,
        BagColumns = 7,
        BagRows = 10,
        NumBagItems = NumBags * BagSlots, // 1050
        NumEquipment = 20,
        NumEquipmentControls = 16,
        Cell = 50,
        MaxSortPasses = 70,
        DragDelay = 100, // ms from the press before the drag is drawn
        Kind_Bag = 0,
        Kind_Equipment = 1,
    };
    // The controls, in the order they are looked up.
    enum EControl : unsigned long
    {
        Ctl_Close,
        Ctl_ActiveItems,
        Ctl_Helmet,
        Ctl_Quiver,
        Ctl_Amulet,
        Ctl_Torso,
        Ctl_RingLeft,
        Ctl_RingRight,
        Ctl_Gauntlets,
        Ctl_MainHand,
        Ctl_Pants,
        Ctl_OffHand,
        Ctl_Bracers,
        Ctl_Boots,
        Ctl_ItemsBackground,
        Ctl_Bag1,
        Ctl_Bag15 = Ctl_Bag1 + 14,
        Ctl_RelicA,
        Ctl_RelicB,
        Ctl_RelicC,
        Ctl_RelicD,
        Ctl_Title,
        Ctl_Gold,
        Ctl_Silver,
        Ctl_Copper,
        Ctl_Weight,
        Ctl_SortAsc,
        Ctl_SortDesc,
        Ctl_SortIdent,
        Ctl_SortPrice,
        NumControls, // 43
    };
    // One equipment place shown by a control, and the nudge of its slot
    // background and mouse-over frame.
    struct SEquipmentSlot
    {
        unsigned long dwIndex;
        const wchar_t* lpName;
        EControl eControl;
        float dx, dy;
    };
    // The four weight bar layouts.
    enum : unsigned long
    {
        Weight_Normal,
        Weight_LightOrange,
        Weight_Orange,
        Weight_Red,
        NumWeightLayouts,
    };

    CScene_Inventory();
    ~CScene_Inventory() override;

    // ---- Fields (after the frame's) ---------------------------------------------
    TextureRef hGuiTexture;        // gui.dds
    TextureRef hItemsTexture;      // items.dds
    TextureRef hTimeoutTexture;    // timeout.tga, flags 1024
    TextureRef hGlowTexture;       // glow_selected_item_a.tga
    TextureRef hBackgroundTexture; // inventory_background.tga
    TextureRef hSlotTexture;       // inventory_itemslot.tga
    FontRef hCountFont;            // minion_12: stack counts
    FontRef hBagFont;              // verdana_7: bag fill counts
    CG_Window* lpControls[NumControls];
    // The drag record and the mouse-over record are CItemRecordUser's.
    unsigned long dwBagOnShow; // 0 ... 14, kept while closed
    unsigned long dwPressTime; // Sys_GetTimerMilliseconds of the last left press reported as 1
    CG_RendererLayoutHandle hWeightLayouts[NumWeightLayouts];

    // ---- Scene slots ------------------------------------------------------------
    // Textures, fonts and the weight layouts. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // Refresh on every tick, also while closed. Res_Ok.
    Result MoveTime(float fStep, DWORD dwTick) override;
    // Refresh, drag index to none (the kind stays), "active_items" shown,
    // fade in. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    // While visible a dragged bag item is let go; then fade out. Res_Ok.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // The frame's binding, then the 43 lookups. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- Called by the in-game scene -------------------------------------------
    // Money and weight bar. Res_Error (nothing changed) without a player.
    Result Refresh();
    // The dragged item at the mouse (see the file's head). Res_Ok.
    Result RenderItems();
    // 1 with the item place under the GUI's mouse-over window, else 0 (the
    // outputs then stay as they are).
    unsigned long GetItemUnderMouse(unsigned long* lpIndex, unsigned long* lpKind);
    unsigned long GetBagOnShow() const { return dwBagOnShow; }
    void SetToolbar(CScene_Toolbar* lpBar) { lpToolbar = lpBar; }
    CScene_Toolbar* GetToolbar() const { return lpToolbar; }

    // ---- The window's own work ------------------------------------------------
    // Sorts bag b (0 ... 14) through the parent; the number of reports sent.
    unsigned long SortBag(unsigned long dwBag);
    // The eleven drawing steps over the tree (after its children). Res_Ok,
    // also when nothing is drawn.
    Result RenderContents();
    CG_Window* GetControl(unsigned long e) const { return e < NumControls ? lpControls[e] : nullptr; }

    // ---- Rules ------------------------------------------------------------------
    static const SEquipmentSlot* GetEquipmentSlots(); // NumEquipmentControls entries
    // The equipment entry of a control, or null.
    const SEquipmentSlot* EquipmentOfControl(const CG_Window* lpControl) const;
    // The bag index S under a mouse offset (dx, dy) from the background.
    static unsigned long SlotAt(float dx, float dy, unsigned long dwBag);
    // The layout for a shown value V of limit L (Weight_...).
    static unsigned long WeightLayoutFor(unsigned long V, unsigned long L);
    // template x 1000 + variation (+ 100000 for a recipe).
    static unsigned long SortKey(const CDataBase_ItemInstance& kItem);
    // The usable slots of bag b, at most 70 (0 for a negative count).
    static unsigned long BagSize(const CDataBase_CreatureData& kData, unsigned long dwBag);
    // The first empty usable slot of bag b as a bag index, or NoSlot.
    static unsigned long FindFreeSlot(const CDataBase_CreatureData& kData, unsigned long dwBag);
    // The cooldown group of an item (spell items by their spell's area), or
    // NoSlot when none or the rules do not know the item.
    static unsigned long CooldownGroup(CDataBase_Rules* lpRules, const CDataBase_ItemInstance& kItem);
    // The icon of a bag item (its spell's icon first) or of an equipped one.
    static unsigned short BagIcon(CDataBase_Rules* lpRules, const CDataBase_ItemInstance& kItem);
    // The pulse of the toolbar marks at the clock's milliseconds, 0.4 ... 1.
    static float MarkPulse(unsigned long dwMilliseconds);

private:
    struct SDraw;
    void Report(unsigned long dwType, unsigned long dwIndex, unsigned long dwKind);
    void SetHeld(unsigned long dwIndex, unsigned long dwKind);
    void SetMouseOver(unsigned long dwIndex, unsigned long dwKind);
    GuiResult OnEquipment(const SEquipmentSlot& e, const SG_CommandNotify& n);
    GuiResult OnBackground(const SG_CommandNotify& n);
    int SortPass(unsigned long dwBag, CDataBase_Rules* lpRules, unsigned long& dwReports);
    void SetMoney(EControl e, unsigned long dwValue);
    void DrawBag(SDraw& k);
    void DrawEquipment(SDraw& k);
    void DrawGlow(SDraw& k);
    void DrawCounts(SDraw& k);
    void DrawDragFrame(SDraw& k);
    void DrawToolbarMarks(SDraw& k);
    void DrawBagButtons(SDraw& k);
    int CellOf(unsigned long dwSlot, float& x, float& y) const;
    int Icon(SDraw& k, unsigned short wIcon, SIconCell& kCell) const;

    CScene_Toolbar* lpToolbar = nullptr;                // not owned
    std::unique_ptr<CDataBase_CreatureData> lpModified; // Refresh's scratch copy
};
