// The held item and every move of items in play: pick-up and placement with
// stacking and exchange (the windows' slot references follow their items),
// the placement rules of the equipment slots, equipping, the drop when a
// drag ends, the stack and free-slot searches and taking all loot.
//
// The item windows only report clicks; the records live in the player's
// creature data and in the world's open loot container. Slot references and
// bag sizes come from saved data and are checked against their ranges here
// (game_scene_game_items.h).
//
// Sections:
//   shared helpers (context, slot records, bag sizes)
//   the windows' optional hooks
//   placement rules
//   pick-up and placement
//   equip, drop, searches, take-all
#include "game_scene_game.h"
#include "game_scene_game_items.h"

#include "game_scene_character.h"
#include "game_scene_gods.h"
#include "game_scene_inventory.h"
#include "game_scene_pickup.h"
#include "game_scene_spellbook.h"
#include "game_scene_store.h"
#include "game_scene_toolbar.h"
#include "game_scene_unlock.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"

#include "core_ggui_window.h"

#include <type_traits>
#include <utility>

using namespace gameitems;

// ---- Shared helpers --------------------------------------------------------------

int gameitems::ReachPlayer(const CScene_Game& g, SItemContext& k)
{
    // Starts from an empty context and follows the pointers one by one, each guarded by the one
    // before. The result is 1 only when all five are present; after a 0 some may still be null, so
    // callers must not use the context.
    k = SItemContext();
    k.c = g.GetClient();
    k.w = k.c ? k.c->GetWorld() : nullptr;
    k.r = k.w ? k.w->GetRules() : nullptr;
    k.e = g.GetPlayerEntity();
    k.d = k.e ? k.e->GetCreatureData() : nullptr;
    return k.c && k.w && k.r && k.e && k.d ? 1 : 0;
}

// Both fields must be Empty; the item count plays no part.
bool gameitems::IsEmptySlot(const CDataBase_ItemInstance& kItem)
{
    return kItem.wItemTemplate == CDataBase_ItemInstance::Empty && kItem.wVariation == CDataBase_ItemInstance::Empty;
}

// The curse counts only while an item is present, so a flag left on an emptied record does not
// lock the slot.
bool gameitems::IsCursedEquipment(const CDataBase_ItemInstance& kItem)
{
    return kItem.wItemTemplate != CDataBase_ItemInstance::Empty &&
           kItem.wVariation != CDataBase_ItemInstance::Empty &&
           (kItem.dwFlags & CDataBase_ItemInstance::Flag_ItemCursed);
}

// Number of usable slots in a bag, forced into 0 to BagSlots: -3 gives 0, and a value above
// BagSlots gives BagSlots. The bag searches rely on this to stay inside kItems.
unsigned long gameitems::BagSize(const CDataBase_CreatureData& kData, unsigned long dwBag)
{
    if (dwBag >= NumBags)
        return 0;
    const int n = kData.iActiveItemSlots[dwBag];
    return n < 0 ? 0 : (n > static_cast<int>(BagSlots) ? BagSlots : static_cast<unsigned long>(n));
}

// Turns an index and kind into the live record, not a copy, so callers change the item in place.
// Null means the slot must not be touched: out of range, cursed, no open container, or an unknown
// kind.
CDataBase_ItemInstance* gameitems::GetSlotRecord(CDataBase_CreatureData* lpData, CKyr_World* lpWorld,
                                                 unsigned long dwIndex, unsigned long dwKind, int bWithStore)
{
    if (!lpData)
        return nullptr;
    if (dwKind == Kind_Bag)
        return dwIndex < NumBagSlots ? &lpData->kItems[dwIndex] : nullptr;
    if (dwKind == Kind_Equipment)
    {
        // The range is tested first because the curse test already reads the record. Refusing it
        // here keeps a cursed item in place for both picking up and equipping, since both go
        // through this function.
        if (dwIndex >= NumEquipment || IsCursedEquipment(lpData->kActiveItems[dwIndex]))
            return nullptr;
        return &lpData->kActiveItems[dwIndex];
    }
    CDataBase_ItemHolder* h = nullptr;
    // Store records are handed out only when the caller asks with bWithStore; otherwise h stays
    // null and the slot counts as unreachable.
    if (dwKind == Kind_Loot && lpWorld)
        h = lpWorld->GetCurrentItemHolder();
    else if (dwKind == Kind_Store && bWithStore && lpWorld)
        h = lpWorld->GetCurrentStoreData();
    return h && dwIndex < NumLoot ? &h->kItems[dwIndex] : nullptr;
}

namespace
{
// Items of this category are not thrown away when dropped over the world.
const unsigned long kUniqueCategory = 31;

// The variation of a record, or null when the rules do not resolve it.
CDataBase_ItemCategory::CItem* VariationOf(CDataBase_Rules* r, const CDataBase_ItemInstance& kItem)
{
    // Preset to null and returned only on Res_Ok, so callers need just a null test.
    CDataBase_ItemCategory::CItem* v = nullptr;
    if (!r || r->GetItemData(kItem, nullptr, &v, nullptr, nullptr, nullptr) != Res_Ok)
        return nullptr;
    return v;
}

// ---- The windows' optional hooks ---------------------------------------------------
// The windows that take a dropped item answer whether the mouse is over
// their slots; the toolbar names its slot under the mouse and its set, the
// inventory its bag on show. A window that does not offer a hook is taken
// as "over its slots" (its UpdateMouseOverItem decides), "no slot" and "no
// bag on show".
template <class T, class = void> struct HasMouseOverSlots : std::false_type
{
};
// Chosen when the expression compiles for T. If the hook is renamed or its signature stops
// fitting, there is no error; the window quietly drops to the fallback.
template <class T>
struct HasMouseOverSlots<T, std::void_t<decltype(std::declval<T&>().IsMouseOverSlots())>> : std::true_type
{
};
template <class T> int IsOverSlots(T* w)
{
    // The if constexpr is needed because the branch not taken is never instantiated; a plain if
    // would fail to compile for a window without the hook.
    if constexpr (HasMouseOverSlots<T>::value)
        return w->IsMouseOverSlots() ? 1 : 0;
    else
        return w ? 1 : 0;
}

template <class T, class = void> struct HasToolbarSlot : std::false_type
{
};
// Both toolbar methods must exist, since a shortcut number needs the slot and the set.
template <class T>
struct HasToolbarSlot<T, std::void_t<decltype(std::declval<T&>().GetSlotUnderMouse()),
                                     decltype(std::declval<T&>().GetCurrentSet())>> : std::true_type
{
};
// The toolbar shortcut (set x 10 + slot) under the mouse, or NoSlot.
template <class T> unsigned long ToolbarShortcutUnderMouse(T* t)
{
    if constexpr (HasToolbarSlot<T>::value)
    {
        const unsigned long s = t->GetSlotUnderMouse();
        // Set 2 with slot 7 gives shortcut 27. Any slot value of 10 or more means the mouse is
        // over none.
        return s < 10 ? t->GetCurrentSet() * 10 + s : NoSlot;
    }
    else
        return NoSlot;
}

template <class T, class = void> struct HasBagOnShow : std::false_type
{
};
template <class T>
struct HasBagOnShow<T, std::void_t<decltype(std::declval<T&>().GetBagOnShow())>> : std::true_type
{
};
// A missing window and a missing hook both give NoSlot, which FindStack takes as no preferred bag.
template <class T> unsigned long BagOnShow(T* w)
{
    if constexpr (HasBagOnShow<T>::value)
        return w ? static_cast<unsigned long>(w->GetBagOnShow()) : NoSlot;
    else
        return NoSlot;
}

// In the list, pairs naming a become b and pairs naming b become a.
void SwapReferences(SDataBase_Shortcut* lpList, unsigned long n, const SDataBase_Shortcut& a,
                    const SDataBase_Shortcut& b)
{
    // Puts index and kind into one number so that a single comparison covers both: index 5 with
    // kind 1 becomes 0x500000001. The index is widened before the shift, as shifting a 32-bit
    // value by 32 is undefined.
    auto Pack = [](const SDataBase_Shortcut& s) {
        return (static_cast<unsigned long long>(s.dwFirst) << 32) | s.dwSecond;
    };
    const unsigned long long qa = Pack(a), qb = Pack(b);
    for (unsigned long i = 0; lpList && i < n; ++i)
    {
        // Each entry is read once and changed at most once, so an entry just turned into b is not
        // turned back into a.
        const unsigned long long q = Pack(lpList[i]);
        if (q == qa)
            lpList[i] = b;
        else if (q == qb)
            lpList[i] = a;
    }
}

template <class W> void SwapWindowReferences(W* w, const SDataBase_Shortcut& a, const SDataBase_Shortcut& b)
{
    if (!w)
        return;
    unsigned long n = 0;
    // GetSlotReferences also fills n, so it has to run before the list is walked. A null list is
    // skipped in SwapReferences.
    SDataBase_Shortcut* l = w->GetSlotReferences(n);
    SwapReferences(l, n, a, b);
}

// ---- Placement rules -----------------------------------------------------------------

bool IsOneHanded(unsigned long c) { return c == 7 || c == 9 || c == 11 || c == 13; }
// Shares no category with IsOneHanded. Category 18 is in neither list and fits only equipment slot
// 8.
bool IsTwoHanded(unsigned long c) { return c == 8 || c == 10 || c == 12 || (c >= 14 && c <= 17); }

// The skill of each weapon requirement, in requirement order from
// Requires_1HandedSwords.
const unsigned long kWeaponRequirementSkills[11] = {0, 3, 2, 5, 1, 4, 6, 7, 8, 9, 10};

// NoSlot in a requirement means there is none. All others must be met; the first one missed ends
// the check.
bool MeetsRequirements(const CDataBase_ItemInstance& kItem, const CDataBase_CreatureData& d)
{
    const unsigned long* q = kItem.dwRequirements;
    if (q[CDataBase_ItemInstance::Requires_Level] != NoSlot &&
        q[CDataBase_ItemInstance::Requires_Level] > static_cast<unsigned long>(d.iLevel))
        return false;
    // The order must match the requirement indices from Requires_Strength on, because both are
    // stepped with the same i.
    const int kAbilities[4] = {d.iStrength, d.iDexterity, d.iVitality, d.iIntelligence};
    for (int i = 0; i < 4; ++i)
    {
        const unsigned long r = q[CDataBase_ItemInstance::Requires_Strength + i];
        // Both sides are widened to a signed type. Compared as unsigned, an ability of -1 would
        // turn into a huge number and pass.
        if (r != NoSlot && static_cast<long long>(r) > static_cast<long long>(kAbilities[i]))
            return false;
    }
    for (int i = 0; i < 11; ++i)
    {
        const unsigned long r = q[CDataBase_ItemInstance::Requires_1HandedSwords + i];
        // The requirement index and the skill index differ, hence the table: requirement 1 is
        // tested against skill 3.
        if (r != NoSlot && r > d.cSkills[kWeaponRequirementSkills[i]])
            return false;
    }
    return true;
}

// A gender or race is refused only when its own flag is absent; a value other than those named
// here passes its test.
bool UsableBy(const CDataBase_ItemCategory::CItem& v, const CDataBase_CreatureData& d)
{
    typedef CDataBase_ItemCategory::CItem I;
    if ((d.cGender == Kyr_Gender_Male && !(v.dwFlags & I::Flag_UsableByMale)) ||
        (d.cGender == Kyr_Gender_Female && !(v.dwFlags & I::Flag_UsableByFemale)))
        return false;
    if ((d.cRace == Kyr_Race_Human && !(v.dwFlags & I::Flag_UsableByHuman)) ||
        (d.cRace == Kyr_Race_Elf && !(v.dwFlags & I::Flag_UsableByElf)) ||
        (d.cRace == Kyr_Race_Danian && !(v.dwFlags & I::Flag_UsableByDanian)))
        return false;
    return true;
}

// s is the equipment slot and c the item's category. Slots without a case accept nothing. The hand
// slots 7 and 8 also depend on each other's present contents.
bool SlotAccepts(unsigned long s, unsigned long c, const CDataBase_CreatureData& d)
{
    switch (s)
    {
    case 1: return c == 0;
    case 2: return c == 6;
    case 3:
    case 4: return c == 5;
    case 5: return c == 3;
    case 6: return c == 2;
    // A two-handed weapon goes into slot 7 only while slot 8 is empty; it does not push the other
    // item out.
    case 7: return IsOneHanded(c) || (IsTwoHanded(c) && d.kActiveItems[8].IsEmpty());
    // The counterpart to slot 7: with category 8 held there, slot 8 takes nothing, while with
    // category 9 there it takes a one-handed weapon or category 18.
    case 8: return (IsOneHanded(c) || c == 18) && !IsTwoHanded(d.kActiveItems[7].wItemTemplate);
    case 9: return c == 1;
    case 11: return c == 4;
    case 16:
    case 17:
    case 18:
    case 19: return c == 36;
    default: return false;
    }
}
} // namespace

namespace
{
// An item whose variation the rules do not resolve can go nowhere. Outside the equipment any other
// item fits any slot; equipment also needs the right user, no recipe flag, the requirements met
// and a matching slot.
int CanPlace(const SItemContext& k, CDataBase_ItemInstance* lpItem, unsigned long dwIndex, unsigned long dwKind)
{
    CDataBase_ItemCategory::CItem* v = lpItem ? VariationOf(k.r, *lpItem) : nullptr;
    if (!v)
        return 0;
    if (dwKind != Kind_Equipment)
        return 1;
    if (!UsableBy(*v, *k.d) || (lpItem->dwFlags & CDataBase_ItemInstance::Flag_Recipe) ||
        !MeetsRequirements(*lpItem, *k.d))
        return 0;
    return SlotAccepts(dwIndex, lpItem->wItemTemplate, *k.d) ? 1 : 0;
}
} // namespace

int CScene_Game::_CanPlaceItem(CDataBase_ItemInstance* lpItem, unsigned long dwIndex, unsigned long dwKind)
{
    SItemContext k;
    return lpItem && ReachPlayer(*this, k) ? CanPlace(k, lpItem, dwIndex, dwKind) : 0;
}

// ---- Pick-up and placement -------------------------------------------------------------

namespace
{
// The level is part of the kind, so items of level 3 and level 4 do not stack. Count and flags are
// left out; StackOnto looks at those itself.
bool SameKind(const CDataBase_ItemInstance& a, const CDataBase_ItemInstance& b)
{
    return a.wItemTemplate == b.wItemTemplate && a.wVariation == b.wVariation && a.wLevel == b.wLevel &&
           a.wRaceMaterialTemplate == b.wRaceMaterialTemplate &&
           a.wSpecialModifierTemplate == b.wSpecialModifierTemplate;
}

// Moves units of src onto dst while the stack allows (as many rounds as
// src held at the start); the units moved.
unsigned long StackOnto(CDataBase_Rules* r, CDataBase_ItemInstance& src, CDataBase_ItemInstance& dst)
{
    // Dropping a stack on its own slot must not count as stacking, as units would be added to and
    // taken from the same record.
    if (&src == &dst || !SameKind(src, dst))
        return 0;
    CDataBase_ItemCategory::CItem* v = VariationOf(r, src);
    // A recipe flag on either side rules stacking out, as does a limit of one. An empty source has
    // nothing to give.
    if (!v || ((src.dwFlags | dst.dwFlags) & CDataBase_ItemInstance::Flag_Recipe) || v->dwMaxInStack <= 1 ||
        src.wNumItems == 0)
        return 0;
    unsigned long n = 0;
    // With 5 units in src, 18 in dst and a limit of 20, two rounds move a unit and three do
    // nothing: src keeps 3, dst has 20, and 2 is returned. The 0xFFFF test keeps the 16-bit count
    // from wrapping to 0.
    for (unsigned long i = src.wNumItems; i > 0; --i)
        if (static_cast<unsigned long>(dst.wNumItems) + 1 <= v->dwMaxInStack && dst.wNumItems < 0xFFFF &&
            src.wNumItems != 0)
        {
            ++dst.wNumItems;
            src.RemoveOneFromStack();
            ++n;
        }
    return n;
}
} // namespace

// One click handler in two steps: with nothing held it notes the slot, otherwise it stacks, moves
// or exchanges. Holding is only an index and a kind; the item stays in its record until it is
// placed. A refused placement also returns Res_Ok and keeps the hold.
Result CScene_Game::_PickOrPlaceItem(unsigned long dwIndex, unsigned long dwKind)
{
    SItemContext k;
    if (!ReachPlayer(*this, k))
        return Res_Error;
    CScene_Store* lpStore = GetStore();
    if (dwHeldItemIndex == NoSlot)
    {
        if (dwIndex == NoSlot)
            return Res_Error;
        // A record that cannot be taken (an index out of range, a cursed
        // equipped item) or an empty one holds nothing.
        CDataBase_ItemInstance* a = GetSlotRecord(k.d, k.w, dwIndex, dwKind);
        const int bHold = a && !a->IsEmpty();
        dwHeldItemIndex = bHold ? dwIndex : NoSlot;
        dwHeldItemKind = bHold ? dwKind : NoSlot;
        if (lpStore)
            lpStore->Refresh(0);
        return Res_Ok;
    }
    // Both records are looked up afresh, since the hold is not a pointer and the source may have
    // become unreachable since the pick-up.
    CDataBase_ItemInstance* src = GetSlotRecord(k.d, k.w, dwHeldItemIndex, dwHeldItemKind);
    CDataBase_ItemInstance* dst = GetSlotRecord(k.d, k.w, dwIndex, dwKind);
    if (!src || !dst)
        return Res_Error;
    // Stacking is tried before the exchange; otherwise two part stacks of one kind would merely
    // change places.
    if (StackOnto(k.r, *src, *dst))
    {
        // The rest of the stack stays on the mouse; nothing left, no hold.
        if (src->IsEmpty())
            dwHeldItemIndex = dwHeldItemKind = NoSlot;
        if (lpStore)
            lpStore->Refresh(0);
        return Res_Ok;
    }
    // An exchange must be allowed in both directions: the item lying in the target has to fit the
    // slot the held one came from. An empty target needs only the first test.
    if (!CanPlace(k, src, dwIndex, dwKind) || (!dst->IsEmpty() && !CanPlace(k, dst, dwHeldItemIndex, dwHeldItemKind)))
    {
        if (lpStore)
            lpStore->Refresh(0);
        return Res_Ok;
    }
    // References follow the items. After a move from bag slot 4 to 9, a shortcut that named 4
    // names 9, and one that named 9 names 4.
    const SDataBase_Shortcut kFrom(dwHeldItemIndex, dwHeldItemKind), kTo(dwIndex, dwKind);
    SwapReferences(k.d->kShortcuts, CDataBase_CreatureData::NumShortcuts, kFrom, kTo);
    SwapWindowReferences(GetUnlock(), kFrom, kTo);
    SwapWindowReferences(GetGods(), kFrom, kTo);
    SwapWindowReferences(GetSpellbook(), kFrom, kTo);
    // Whole records are swapped, so a move into an empty slot leaves the empty record behind in
    // the old place.
    std::swap(*src, *dst);
    // The model changes only when equipment is involved; moves between other slots skip the
    // rebuild.
    if (dwHeldItemKind == Kind_Equipment || dwKind == Kind_Equipment)
        k.w->UpdateDynamicEntityAttachments(k.c->GetControlledEntityID());
    dwHeldItemIndex = dwHeldItemKind = NoSlot;
    if (lpStore)
        lpStore->Refresh(0);
    return Res_Ok;
}

// ---- Equip, drop, searches, take-all -----------------------------------------------------

Result CScene_Game::_EquipItem(unsigned long dwIndex, unsigned long dwKind, unsigned long dwSlot)
{
    // Equips directly from a slot without going through the hold. Only bag and equipment slots may
    // be the source, so loot and store items have to be moved into a bag first.
    SItemContext k;
    if (!ReachPlayer(*this, k) || (dwKind != Kind_Bag && dwKind != Kind_Equipment))
        return Res_Error;
    CDataBase_ItemInstance* src = GetSlotRecord(k.d, k.w, dwIndex, dwKind);
    CDataBase_ItemInstance* dst = GetSlotRecord(k.d, k.w, dwSlot, Kind_Equipment);
    // Everything is checked before anything changes, so a Res_Error leaves both records as they
    // were. An item already worn in dwSlot must be allowed back into the source slot.
    if (!src || !dst || src == dst || !CanPlace(k, src, dwSlot, Kind_Equipment) ||
        (!dst->IsEmpty() && !CanPlace(k, dst, dwIndex, dwKind)))
        return Res_Error;
    std::swap(*src, *dst);
    // The swap may have changed what the held slot contains, so a hold does not outlive it.
    dwHeldItemIndex = dwHeldItemKind = NoSlot;
    if (lpPickUpClick)
        lpPickUpClick->Play(0);
    k.w->UpdateDynamicEntityAttachments(k.c->GetControlledEntityID());
    return Res_Ok;
}

// Ends a drag by asking the windows in turn. A slot in the inventory or the pick-up window settles
// it; the toolbar, the three reference windows and the world are tried after those.
Result CScene_Game::_UpdateMouseOverItem()
{
    SItemContext k;
    if (!ReachPlayer(*this, k))
        return Res_Ok;
    auto PlaceUnder = [&](unsigned long a, unsigned long b) {
        // The slot the item came from does not count as a target, so releasing there moves nothing
        // and the search goes on.
        if (a == NoSlot || b == NoSlot || (a == dwHeldItemIndex && b == dwHeldItemKind))
            return false;
        if (_PickOrPlaceItem(a, b) == Res_Ok && lpPickUpClick)
            lpPickUpClick->Play(0);
        // A found slot ends the drop even if the placement was refused, so the same release does
        // not reach another window as well.
        return true;
    };
    unsigned long a = NoSlot, b = NoSlot;
    if (GetInventory())
        GetInventory()->GetItemUnderMouse(&a, &b);
    if (PlaceUnder(a, b))
        return Res_Ok;
    // Reset so that the inventory's answer cannot be taken for one from the pick-up window.
    a = b = NoSlot;
    if (GetPickUp())
        GetPickUp()->GetItemUnderMouse(&a, &b);
    if (PlaceUnder(a, b))
        return Res_Ok;
    if (CScene_Toolbar* t = GetToolbar())
    {
        const unsigned long s = ToolbarShortcutUnderMouse(t);
        // The toolbar receives the held index and kind, a reference to the slot; the item record
        // itself is not moved here. The range test also drops NoSlot.
        if (s < CDataBase_CreatureData::NumShortcuts)
            t->GetSlotItem(s, dwHeldItemIndex, dwHeldItemKind);
    }
    if (IsOverSlots(GetGods()))
        GetGods()->UpdateMouseOverItem();
    if (IsOverSlots(GetSpellbook()))
        GetSpellbook()->UpdateMouseOverItem();
    if (IsOverSlots(GetUnlock()))
        GetUnlock()->UpdateMouseOverItem();
    // Released over the world: a held bag item is thrown away, unless unique.
    CG_Window* lpUnder = CG_Window::GetMouseOverWindow();
    // Requires the desktop itself under the pointer, so a release over a panel's border or
    // background discards nothing. Loot and worn items are left alone too.
    if (lpUnder && lpUnder == GetDesktop() && dwHeldItemKind == Kind_Bag && dwHeldItemIndex < NumBagSlots)
    {
        CDataBase_ItemInstance& h = k.d->kItems[dwHeldItemIndex];
        // Both fields have to be set, as IsEmptySlot wants both Empty. The item is gone after
        // this; nothing is placed in the world.
        if (h.wItemTemplate != kUniqueCategory)
            h.wItemTemplate = h.wVariation = CDataBase_ItemInstance::Empty;
    }
    return Res_Ok;
}

namespace
{
// A stack of the kind with room in bag b, or NoSlot; dwLevel NoSlot for
// any level.
unsigned long StackInBag(CDataBase_Rules* r, CDataBase_CreatureData& d, unsigned long b, const unsigned long t[4],
                         unsigned long dwLevel)
{
    // Searches only the usable part of the bag. t holds template, variation, material and special
    // modifier in that order, and the result is an index over all bags: bag 2, slot 3 is 2 *
    // BagSlots + 3.
    const unsigned long n = BagSize(d, b);
    for (unsigned long s = 0; s < n; ++s)
    {
        CDataBase_ItemInstance& i = d.kItems[b * BagSlots + s];
        if (i.wItemTemplate != t[0] || i.wVariation != t[1] || i.wRaceMaterialTemplate != t[2] ||
            i.wSpecialModifierTemplate != t[3] || (dwLevel != NoSlot && i.wLevel != dwLevel))
            continue;
        CDataBase_ItemCategory::CItem* v = VariationOf(r, i);
        // A full stack does not end the search, since a later slot may hold another one with room.
        if (v && i.wNumItems < v->dwMaxInStack && i.wNumItems < 0xFFFF)
            return b * BagSlots + s;
    }
    return NoSlot;
}

// Takes the first empty slot in bag order and passes over slots beyond a bag's present size, even
// if their records are empty.
unsigned long FreeBagSlot(CDataBase_CreatureData& d)
{
    for (unsigned long b = 0; b < NumBags; ++b)
        for (unsigned long s = 0, n = BagSize(d, b); s < n; ++s)
            if (d.kItems[b * BagSlots + s].IsEmpty())
                return b * BagSlots + s;
    return NoSlot;
}

// Prefers a stack in the bag on show, then a stack in any bag, and only then an empty slot, so no
// new stack is begun while an old one has room. NoSlot means the bags can take nothing.
unsigned long FindStack(CScene_Game& g, const SItemContext& k, const unsigned long t[4], unsigned long dwLevel)
{
    const unsigned long dwShown = BagOnShow(g.GetInventory());
    if (dwShown < NumBags)
    {
        const unsigned long s = StackInBag(k.r, *k.d, dwShown, t, dwLevel);
        if (s != NoSlot)
            return s;
    }
    // Goes through the shown bag a second time, which costs little and cannot find anything new.
    for (unsigned long b = 0; b < NumBags; ++b)
    {
        const unsigned long s = StackInBag(k.r, *k.d, b, t, dwLevel);
        if (s != NoSlot)
            return s;
    }
    return FreeBagSlot(*k.d);
}
} // namespace

unsigned long CScene_Game::_FindFreeBagSlot()
{
    SItemContext k;
    return ReachPlayer(*this, k) ? FreeBagSlot(*k.d) : NoSlot;
}

unsigned long CScene_Game::_FindStackSlot(unsigned long dwTemplate, unsigned long dwVariation, unsigned long dwMaterial,
                                          unsigned long dwSpecial)
{
    SItemContext k;
    const unsigned long t[4] = {dwTemplate, dwVariation, dwMaterial, dwSpecial};
    // NoSlot as the level accepts a stack of any level. StackOnto does compare levels, so a slot
    // found this way need not be one the item can stack onto.
    return ReachPlayer(*this, k) ? FindStack(*this, k, t, NoSlot) : NoSlot;
}

// Moves loot by setting the hold to each entry and calling _PickOrPlaceItem, so stacking and
// placement rules are the same as for clicks. A hold from before the call is dropped. Without room
// it returns Res_Error, and what was already moved stays in the bags.
Result CScene_Game::_TakeAllLoot()
{
    SItemContext k;
    CDataBase_ItemHolder* h = ReachPlayer(*this, k) ? k.w->GetCurrentItemHolder() : nullptr;
    if (!h)
        return Res_Error;
    dwHeldItemIndex = dwHeldItemKind = NoSlot;
    int bMoved = 0;
    for (unsigned long e = 0; e < NumLoot; ++e)
    {
        CDataBase_ItemInstance& i = h->kItems[e];
        // Stricter than IsEmptySlot: either field being Empty or a count of zero is enough to pass
        // an entry over.
        if (i.wItemTemplate == CDataBase_ItemInstance::Empty || i.wVariation == CDataBase_ItemInstance::Empty || i.wNumItems == 0)
            continue;
        // One entry may need several targets. With 12 units, a limit of 20 and a stack of 15 in
        // the bag, the first pass moves 5 and the second puts the remaining 7 into a free slot.
        // Counting down n bounds the passes.
        for (unsigned long n = i.wNumItems; n > 0 && !i.IsEmpty() && i.wNumItems > 0; --n)
        {
            // The search compares the level too, as stacking does.
            const unsigned long t[4] = {i.wItemTemplate, i.wVariation, i.wRaceMaterialTemplate,
                                        i.wSpecialModifierTemplate};
            const unsigned long dwTarget = FindStack(*this, k, t, i.wLevel);
            // Ends the whole run, not just this entry, so later entries stay in the container even
            // if they would fit an existing stack.
            if (dwTarget == NoSlot)
            {
                dwHeldItemIndex = dwHeldItemKind = NoSlot;
                return Res_Error;
            }
            // Copied because i refers to the live record, which the placement below changes.
            const unsigned short wBefore = i.wNumItems, wTemplate = i.wItemTemplate;
            dwHeldItemIndex = e;
            dwHeldItemKind = Kind_Loot;
            _PickOrPlaceItem(dwTarget, Kind_Bag);
            // A part-moved stack would leave the hold set, so it is cleared after every pass.
            dwHeldItemIndex = dwHeldItemKind = NoSlot;
            // Same count and template means the placement was refused. Trying again would give the
            // same answer, so the next entry is taken.
            if (i.wNumItems == wBefore && i.wItemTemplate == wTemplate)
                break;
            bMoved = 1;
        }
    }
    // One click sound for the whole run, and none if nothing moved.
    if (bMoved && lpPickUpClick)
        lpPickUpClick->Play(0);
    return Res_Ok;
}
