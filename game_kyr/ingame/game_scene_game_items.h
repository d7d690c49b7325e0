// The in-game scene's items in play, as helpers its item sources share
// (game_scene_game_items.cpp, _crafting.cpp, _itemuse.cpp, _tooltips.cpp):
// the record a slot reference names, the bag sizes as the scans count them,
// the crafting counts, and the tooltip placement as a pure function.
//
// Slot references are (index, kind): kind 0 a bag slot (bag x 70 +
// position, 0 ... 1049), 1 an equipment slot (0 ... 19), 2 an entry of the
// merchant's list (0 ... 24, tooltips only), 3 an entry of the open loot
// container (0 ... 24). Indices and bag sizes come from saved data: an index
// outside its kind's range names no record, and a size is counted within
// 0 ... 70 wherever slots are scanned.
#pragma once

#include <functional>
#include <vector>

class CDataBase_CreatureData;
class CDataBase_ItemInstance;
class CDataBase_Rules;
class CKyrClient_Client;
class CKyr_DynamicEntity;
class CKyr_World;
class CScene_Game;
struct SDataBase_Shortcut;

namespace gameitems
{
enum : unsigned long
{
    NoSlot = 0xFFFFFFFF,
    Kind_Bag = 0,
    Kind_Equipment = 1,
    Kind_Store = 2,
    Kind_Loot = 3,
    NumBags = 15,
    BagSlots = 70,
    NumBagSlots = NumBags * BagSlots,
    NumEquipment = 20,
    NumLoot = 25,
};

// What every item operation reaches first: the client (through the system
// data), its world and rules, the player's dynamic entity (by the controlled
// identifier) and its creature data. 1 when all are there, else 0.
struct SItemContext
{
    CKyrClient_Client* c = nullptr;
    CKyr_World* w = nullptr;
    CDataBase_Rules* r = nullptr;
    CKyr_DynamicEntity* e = nullptr;
    CDataBase_CreatureData* d = nullptr;
};
int ReachPlayer(const CScene_Game& g, SItemContext& k);

// The record of (index, kind), or null: kind 0 below 1050; kind 1 below 20,
// null when the record has template and variation set and is cursed; kind 3
// below 25 within the world's open loot container; kind 2 (only with
// bWithStore) below 25 within the world's current store; any other null.
// Without creature data null.
CDataBase_ItemInstance* GetSlotRecord(CDataBase_CreatureData* lpData, CKyr_World* lpWorld, unsigned long dwIndex,
                                      unsigned long dwKind, int bWithStore = 0);
// The used slots of bag b held within 0 ... 70 (0 for b >= 15).
unsigned long BagSize(const CDataBase_CreatureData& kData, unsigned long dwBag);
// A record is empty when template and variation are both 0xFFFF.
bool IsEmptySlot(const CDataBase_ItemInstance& kItem);
// An equipped record that cannot be taken or given: cursed with template
// and variation set.
bool IsCursedEquipment(const CDataBase_ItemInstance& kItem);

// The plain items of a template and variation in the bags (race material and
// special modifier both 0xFFFF, no recipe flag): their stack counts summed,
// held at 65535.
unsigned short CountCraftItems(CDataBase_CreatureData* lpData, unsigned long dwTemplate, unsigned long dwVariation);
// Takes the ingredients of the named variation of the database from the
// bags: each ingredient's count over all 1050 slots in order, from the items
// CountCraftItems counts. 0 without database or data, else 1 (also when the
// template or variation does not exist).
int ConsumeCraftIngredients(CDataBase_Rules* lpRules, CDataBase_CreatureData* lpData, unsigned long dwTemplate,
                            unsigned long dwVariation);

// ---- Tooltip placement ---------------------------------------------------------
// The compared equipment records of an item category hovered in a slot of
// a kind: none for equipment (kind 1); else one slot by category, rings 3
// and 4 (both only when 3 holds an item, 4 then even when empty), relics the
// last of 16 ... 19 that holds an item; an empty compared slot is left out
// (but for the second ring).
std::vector<CDataBase_ItemInstance*> GetComparedItems(CDataBase_CreatureData& kData, unsigned long dwCategory,
                                                      unsigned long dwKind);

struct STooltipBox
{
    float x, y, w, h;
    CDataBase_ItemInstance* lpItem;
};
// The height an item's tooltip takes in a box of (x, y, width).
typedef std::function<float(CDataBase_ItemInstance* lpItem, float x, float y, float w)> TooltipMeasure;
// The boxes of the hovered item and its compared items, left to right, for
// the mouse (mx, my) in a view of vw x vh: the anchor (mouse + 50 clamped
// to the view less 225 x 200), width 500 for spells (category 30) else 400,
// moved left of the mouse (one or two comparisons with the mouse right of
// the centre) or into the view, each box pulled up to end 20 above the
// bottom.
std::vector<STooltipBox> PlaceItemTooltips(float mx, float my, float vw, float vh, unsigned long dwCategory,
                                           CDataBase_ItemInstance* lpHovered,
                                           const std::vector<CDataBase_ItemInstance*>& kCompared,
                                           const TooltipMeasure& fnMeasure);
// The store's single box of width 400 at the anchor, pulled up the same way.
STooltipBox PlaceStoreTooltip(float mx, float my, float vw, float vh, CDataBase_ItemInstance* lpItem,
                              const TooltipMeasure& fnMeasure);
// The cell (0 ... 63) of the streaming overlay for n waiting buffers, or
// NoSlot when no overlay is drawn (n held at 499; only above 0.1).
unsigned long StreamingOverlayCell(unsigned long dwWaiting);
} // namespace gameitems
