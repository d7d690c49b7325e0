// The tooltips of items in play, drawn after the desktop's children: the
// inventory and the loot window draw their items, then the hovered item's
// tooltip with the equipped items it would replace beside it (or the
// store's selected item); and the streaming indicator, a busy icon with the
// number of files the streamer still has to load.
//
// The placement is a pure function (game_scene_game_items.h) fed with the
// item tooltip window's measuring pass.
#include "game_scene_game.h"
#include "game_scene_game_items.h"

#include "game_scene_inventory.h"
#include "game_scene_itemtooltip.h"
#include "game_scene_pickup.h"
#include "game_scene_store.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"

#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_system_streamer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <type_traits>
#include <utility>

using namespace gameitems;

namespace
{
const float kAnchorShift = 50.0f, kAnchorRight = 225.0f, kAnchorBottom = 200.0f, kBottomGap = 20.0f;
const float kItemWidth = 400.0f, kSpellWidth = 500.0f, kMouseGap = 10.0f;
const unsigned long kSpellCategory = 30;

bool Holds(const CDataBase_ItemInstance& i) { return i.wItemTemplate != CDataBase_ItemInstance::Empty; }

// Keeps the anchor at least 225 from the right edge and 200 from the bottom. The outer max runs
// last, so a view smaller than those margins yields 0, not a negative position.
void Anchor(float mx, float my, float vw, float vh, float& x, float& y)
{
    x = std::max(0.0f, std::min(mx + kAnchorShift, vw - kAnchorRight));
    y = std::max(0.0f, std::min(my, vh - kAnchorBottom));
}

// The box measured at (x, y) and pulled up to end above the bottom gap.
STooltipBox Measured(CDataBase_ItemInstance* lpItem, float x, float y, float w, float vh,
                     const TooltipMeasure& fnMeasure)
{
    // Without a measuring callback the box counts as 1 high.
    const float h = fnMeasure ? fnMeasure(lpItem, x, y, w) : 1.0f;
    // With vh 1080, y 700 and h 600, the end at 1300 passes 1060, so y becomes 460. A box taller
    // than the view less the gap gets a negative y and loses its top, not its end.
    if (y + h > vh - kBottomGap)
        y = vh - kBottomGap - h;
    return STooltipBox{x, y, w, h, lpItem};
}
} // namespace

// The result points into d.kActiveItems, so it holds only as long as d does. An empty result means
// the hovered item is shown alone.
std::vector<CDataBase_ItemInstance*> gameitems::GetComparedItems(CDataBase_CreatureData& d, unsigned long c,
                                                                 unsigned long dwKind)
{
    std::vector<CDataBase_ItemInstance*> k;
    if (dwKind == Kind_Equipment)
        return k;
    if (c == 5)
    {
        // Slot 3 alone decides for the pair: slot 4 joins without a check of its own, so the
        // second pointer may lead to an empty record.
        if (Holds(d.kActiveItems[3]))
            k = {&d.kActiveItems[3], &d.kActiveItems[4]};
        return k;
    }
    if (c == 36)
    {
        // Searches from slot 19 down to 16 and returns the first one filled, so the highest
        // occupied slot wins and at most one item is compared.
        for (unsigned long s = 19; s >= 16; --s)
            if (Holds(d.kActiveItems[s]))
                return {&d.kActiveItems[s]};
        return k;
    }
    // Indexed by c from 0 to 18: c 0 gives slot 1, c 7 to 17 share slot 7, c 18 gives slot 8.
    // Entry 5 is NoSlot because that value was handled above. The length must match the bound
    // tested on the next line.
    static const unsigned long kSlots[19] = {1, 9, 6, 5, 11, NoSlot, 2, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8};
    const unsigned long s = c < 19 ? kSlots[c] : NoSlot;
    if (s != NoSlot && Holds(d.kActiveItems[s]))
        k.push_back(&d.kActiveItems[s]);
    return k;
}

// Returns the hovered item's box first, then the compared ones to its right in the order given.
// Heights come from fnMeasure, which is called once per box.
std::vector<STooltipBox> gameitems::PlaceItemTooltips(float mx, float my, float vw, float vh, unsigned long c,
                                                      CDataBase_ItemInstance* lpHovered,
                                                      const std::vector<CDataBase_ItemInstance*>& kCompared,
                                                      const TooltipMeasure& fnMeasure)
{
    float x, y;
    Anchor(mx, my, vw, vh, x, y);
    const float w = c == kSpellCategory ? kSpellWidth : kItemWidth;
    // With mx 1900 and vw 1920 the anchor gives 1695; a 400 wide box would end at 2095, so x moves
    // back to 1520.
    if (x + w > vw)
        x = vw - w;
    const size_t n = kCompared.size();
    if (n == 1 || n == 2)
    {
        // The whole row is placed as one block. With vw 1920, mx 1500 and one compared item, fAll
        // is 800 and x is 690, so the row ends at 1490, 10 left of the mouse. In the left half the
        // row stays at the anchor unless it would overrun the right edge.
        const float fAll = w * static_cast<float>(n + 1);
        if (mx > vw * 0.5f)
            x = std::max(0.0f, mx - kMouseGap - fAll);
        else if (x + fAll > vw)
            x = vw - fAll;
    }
    std::vector<STooltipBox> k;
    k.push_back(Measured(lpHovered, x, y, w, vh, fnMeasure));
    // Each box starts from the y its predecessor ended up with, so tops can only move up along the
    // row; boxes already placed are not moved again.
    y = k.back().y;
    for (CDataBase_ItemInstance* i : kCompared)
    {
        x += w;
        k.push_back(Measured(i, x, y, w, vh, fnMeasure));
        y = k.back().y;
    }
    return k;
}

STooltipBox gameitems::PlaceStoreTooltip(float mx, float my, float vw, float vh, CDataBase_ItemInstance* lpItem,
                                         const TooltipMeasure& fnMeasure)
{
    float x, y;
    Anchor(mx, my, vw, vh, x, y);
    return Measured(lpItem, x, y, kItemWidth, vh, fnMeasure);
}

// Maps the waiting count to a cell from 0 to 63, falling as the count grows: 1 gives 63, 250 gives
// 32, 499 and above give 0. Zero gives NoSlot, meaning no overlay.
unsigned long gameitems::StreamingOverlayCell(unsigned long dwWaiting)
{
    // The cap keeps 500 - n positive, so the conversion to unsigned below never sees a negative
    // value.
    const float n = static_cast<float>(std::min(dwWaiting, 499ul));
    if (n <= 0.1f)
        return NoSlot;
    const unsigned long d = static_cast<unsigned long>(std::floor((500.0f - n) * 0.128f));
    return std::min(d, 63ul);
}

namespace
{
// The store's selected item, when the store offers one.
template <class T, class = void> struct HasSelectedItem : std::false_type
{
};
// Chosen only when GetSelectedItem() can be called on a T; otherwise the void_t substitution fails
// and the primary template answers false.
template <class T>
struct HasSelectedItem<T, std::void_t<decltype(std::declval<T&>().GetSelectedItem())>> : std::true_type
{
};
template <class T> CDataBase_ItemInstance* SelectedItem(T* s)
{
    // The discarded branch is not instantiated, so this compiles for a T without
    // GetSelectedItem(). That works only because the condition depends on the template parameter.
    if constexpr (HasSelectedItem<T>::value)
        return s ? s->GetSelectedItem() : nullptr;
    else
        return nullptr;
}
} // namespace

int CScene_Game::_RenderItemTooltip()
{
    SItemContext k;
    if (!GetSystemData() || !ReachPlayer(*this, k))
        return 0;
    // Both windows draw their items before any tooltip, so the tooltip lands on top of them.
    if (GetInventory())
        GetInventory()->RenderItems();
    if (GetPickUp())
        GetPickUp()->RenderItems();
    CScene_ItemTooltip* t = GetItemTooltip();
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : 0.0f, my = GetMouse() ? GetMouse()->GetMouseY() : 0.0f;
    const float vw = GetGraphics() ? GetGraphics()->GetViewWidth() : 0.0f;
    const float vh = GetGraphics() ? GetGraphics()->GetViewHeight() : 0.0f;
    // Serves both passes: 0 measures for the placement functions, 1 draws at the place they chose.
    // The height is read back from r after the call; with no tooltip window it stays 1.
    auto Layout = [&](CDataBase_ItemInstance* i, float x, float y, float w, int iPass) {
        TRectangle<float> r(x, y, w, 1.0f);
        if (t)
            t->LayoutTooltip(r, i, k.w, iPass, k.d);
        return r.height;
    };
    TooltipMeasure fnMeasure = [&](CDataBase_ItemInstance* i, float x, float y, float w) {
        return Layout(i, x, y, w, 0);
    };
    CDataBase_ItemInstance* h =
        dwMouseOverItemIndex != NoSlot ? GetSlotRecord(k.d, k.w, dwMouseOverItemIndex, dwMouseOverItemKind, 1) : nullptr;
    // An empty record under the mouse counts as no hover and falls through to the store's item.
    if (h && Holds(*h))
    {
        const std::vector<CDataBase_ItemInstance*> kCompared =
            GetComparedItems(*k.d, h->wItemTemplate, dwMouseOverItemKind);
        for (const STooltipBox& b : PlaceItemTooltips(mx, my, vw, vh, h->wItemTemplate, h, kCompared, fnMeasure))
            Layout(b.lpItem, b.x, b.y, b.w, 1);
        // Leaving here keeps the store's tooltip from being drawn over the hovered item's.
        return 1;
    }
    CScene_Store* s = GetStore();
    CDataBase_ItemInstance* lpSelected = SelectedItem(s);
    // A non-null lpSelected implies a non-null s, which is why s is used without a check; keep
    // that test first.
    if (lpSelected && IsWindowVisible(Win_Store) && s->IsMouseOverGrids())
    {
        const STooltipBox b = PlaceStoreTooltip(mx, my, vw, vh, lpSelected, fnMeasure);
        Layout(b.lpItem, b.x, b.y, b.w, 1);
    }
    return 1;
}

int CScene_Game::_RenderStreamingIndicator()
{
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!sr)
        return 0;
    CSys_Streamer* s = GetStreamer();
    const unsigned long n = s ? s->GetNumBuffersInStreamedList() : 0;
    // Nothing is drawn once both lists are empty. With only the loaded list filled, the icon and a
    // count of 0 still appear, without the overlay.
    if (!s || (n == 0 && s->GetNumBuffersInLoadedList() == 0))
        return 1;
    const float y = GetGraphics()->GetViewHeight() - 60.0f;
    CGraphics_Texture* lpItems = hItemsTexture;
    // The sizes are divisors for the texture coordinates below, so zero must be ruled out first.
    if (lpItems && lpItems->GetTexture() && lpItems->GetWidth() && lpItems->GetHeight())
    {
        const float tw = static_cast<float>(lpItems->GetWidth()), th = static_cast<float>(lpItems->GetHeight());
        sr->SetTexture(lpItems->GetTexture(), 0);
        // A black 50 by 50 copy goes down first; the 48 by 48 icon, inset by 1, then leaves it
        // showing as a thin border.
        sr->AddTexturedAlphaQuad(10.0f, y, 50.0f, 50.0f, 1344.0f / tw, 704.0f / th, 64.0f / tw, 64.0f / th, 0.5f,
                                 CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        sr->AddTexturedAlphaQuad(11.0f, y + 1.0f, 48.0f, 48.0f, 1344.0f / tw, 704.0f / th, 64.0f / tw, 64.0f / th,
                                 0.5f);
    }
    const unsigned long d = StreamingOverlayCell(n);
    CGraphics_Texture* lpCooldown = hCooldownTexture;
    if (d != NoSlot && lpCooldown && lpCooldown->GetTexture() && lpCooldown->GetWidth() && lpCooldown->GetHeight())
    {
        const float tw = static_cast<float>(lpCooldown->GetWidth()), th = static_cast<float>(lpCooldown->GetHeight());
        sr->SetTexture(lpCooldown->GetTexture(), 0);
        // The cells lie in rows of eight, 64 pixels each: cell 35 is column 3, row 4, so its
        // corner is at (192, 256) before division by the texture size.
        sr->AddTexturedAlphaQuad(11.0f, y + 1.0f, 48.0f, 48.0f, static_cast<float>(d % 8) * 64.0f / tw,
                                 static_cast<float>(d / 8) * 64.0f / th, 64.0f / tw, 64.0f / th, 0.75f);
    }
    CGraphics_Font* f = hConsoleFont;
    // End() is paired with a successful Begin() only.
    if (f && f->Begin() == Res_Ok)
    {
        wchar_t sz[16];
        swprintf(sz, 16, L"%u", static_cast<unsigned>(n));
        SFontData kData;
        kData.Color = CMath_Color(0.62f, 0.84f, 1.0f, 0.5f);
        f->Render(35.0f, y - 16.0f, &kData, sz);
        f->End();
    }
    return 1;
}
