// Sections: the tables and the rules; resources and binding; opening and the
// tick; messages; sorting; refresh; drawing; the item under the mouse and
// the drag.
#include "game_scene_inventory.h"

#include "game_gui_controls.h"
#include "game_item_drawing.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_system_timer.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

// ---- The tables and the rules ------------------------------------------------------

namespace
{
// Short name for the class, so the tables below can use its nested types and constants outside its
// scope.
typedef CScene_Inventory I;

// The order has to match EControl, because InitGui stores the control found under name i in
// lpControls[i]. The bag names must also stay consecutive, since the buttons are addressed as
// Ctl_Bag1 + b.
const wchar_t* const kControlNames[I::NumControls] = {
    L"x",         L"active_items", L"helmet",     L"quiver",    L"amulet",
    L"torso",     L"ring_left",    L"ring_right", L"gauntlets", L"main_hand",
    L"pants",     L"off_hand",     L"bracers",    L"boots",     L"items_background",
    L"bag_1",     L"bag_2",        L"bag_3",      L"bag_4",     L"bag_5",
    L"bag_6",     L"bag_7",        L"bag_8",      L"bag_9",     L"bag_10",
    L"bag_11",    L"bag_12",       L"bag_13",     L"bag_14",    L"bag_15",
    L"relic_a",   L"relic_b",      L"relic_c",    L"relic_d",   L"title",
    L"gold",      L"silver",       L"copper",     L"weight",    L"sort_asc",
    L"sort_desc", L"sort_ident",   L"sort_price"};

// The first number of a row is the slot's index in kActiveItems and the index reported to the
// parent. It is not the row's position: the numbers jump from 11 to 16, so code has to go through
// dwIndex. The last two numbers shift the plate and the hover frame in DrawEquipment, not the
// icon.
const I::SEquipmentSlot kEquipment[I::NumEquipmentControls] = {
    {0, L"quiver", I::Ctl_Quiver, 1, -1},        {1, L"helmet", I::Ctl_Helmet, 0, -1},
    {2, L"amulet", I::Ctl_Amulet, 0, -1},        {3, L"ring_left", I::Ctl_RingLeft, 2, -1},
    {4, L"ring_right", I::Ctl_RingRight, 1, -1}, {5, L"torso", I::Ctl_Torso, 1, -1},
    {6, L"gauntlets", I::Ctl_Gauntlets, 1, 0},   {7, L"main_hand", I::Ctl_MainHand, 1, 0},
    {8, L"off_hand", I::Ctl_OffHand, 1, 0},      {9, L"pants", I::Ctl_Pants, 1, 0},
    {10, L"bracers", I::Ctl_Bracers, 0, 0},      {11, L"boots", I::Ctl_Boots, 0, -1},
    {16, L"relic_a", I::Ctl_RelicA, 0, -1},      {17, L"relic_b", I::Ctl_RelicB, 0, -1},
    {18, L"relic_c", I::Ctl_RelicC, 0, -1},      {19, L"relic_d", I::Ctl_RelicD, 0, -1},
};

// The order has to follow the Weight_ values, because the result of WeightLayoutFor indexes the
// handles that Create loads from this table.
const wchar_t* const kWeightLayouts[I::NumWeightLayouts] = {
    L"gamedata\\kyr\\guielements\\panels\\weight.guielement",
    L"gamedata\\kyr\\guielements\\panels\\weight_light_orange.guielement",
    L"gamedata\\kyr\\guielements\\panels\\weight_orange.guielement",
    L"gamedata\\kyr\\guielements\\panels\\weight_red.guielement"};

// The bag button icons by bag mod 8.
const unsigned short kBagIcons[8] = {535, 536, 537, 538, 904, 905, 906, 907};

// Stands for "no slot" throughout: FindFreeSlot and CooldownGroup return it when they find
// nothing, and writing it to the held record ends a drag.
const unsigned long kNoSlot = CItemRecordUser::NoSlot;
const float kSlotBackW = 52.0f, kSlotBackH = 53.0f;
const CMath_Color kWhite(1.0f, 1.0f, 1.0f, 1.0f), kYellow(1.0f, 1.0f, 0.0f, 1.0f);

// Asks for the template only, so an item whose variation does not resolve still counts as known
// and is drawn. Movable is the stricter test that sorting uses.
bool Known(CDataBase_Rules* r, const CDataBase_ItemInstance& i)
{
    CDataBase_ItemCategory* t = nullptr;
    return r && !i.IsEmpty() && r->GetItemData(i, &t, nullptr, nullptr, nullptr, nullptr) == Res_Ok && t;
}

// The parent moves only items whose template and variation the rules know.
bool Movable(CDataBase_Rules* r, const CDataBase_ItemInstance& i)
{
    CDataBase_ItemCategory* t = nullptr;
    CDataBase_ItemCategory::CItem* v = nullptr;
    return r && !i.IsEmpty() && r->GetItemData(i, &t, &v, nullptr, nullptr, nullptr) == Res_Ok && t && v;
}

// Looks at the two numbers alone and does not ask the rules, so an item the rules do not know
// still counts in the "filled/size" text of a bag button.
bool Filled(const CDataBase_ItemInstance& i)
{
    return i.wItemTemplate != CDataBase_ItemInstance::Empty && i.wVariation != CDataBase_ItemInstance::Empty;
}

unsigned long Truncated(float f, unsigned long dwMax)
{
    // Written as a negation so that NaN also ends here, together with zero and negative offsets.
    if (!(f > 0.0f))
        return 0;
    const float c = std::floor(f) / 50.0f;
    // The limit is compared as a float before the conversion, because converting a float too large
    // for the integer type is undefined.
    return c >= static_cast<float>(dwMax) ? dwMax : static_cast<unsigned long>(c);
}
} // namespace

const I::SEquipmentSlot* CScene_Inventory::GetEquipmentSlots() { return kEquipment; }

// Gives an index into kItems, not one within the bag. It takes off the same margins of 2 and 1
// pixels that CellOf adds: dx 107 and dy 56 give column 2 and row 1, so BagSlots * dwBag +
// BagColumns + 2. Points outside the grid are clamped to a border cell, so a caller that cares has
// to test the rectangle itself.
unsigned long CScene_Inventory::SlotAt(float dx, float dy, unsigned long dwBag)
{
    return Truncated(dx - 2.0f, BagColumns - 1) + BagSlots * dwBag + BagColumns * Truncated(dy - 1.0f, BagRows - 1);
}

unsigned long CScene_Inventory::WeightLayoutFor(unsigned long V, unsigned long L)
{
    // The product is formed in 64 bits so that V * 100 cannot overflow. The division drops the
    // remainder: 119 of 200 gives 59 and light orange, 120 of 200 gives 60 and orange. A limit of
    // 0 counts as full.
    const unsigned long long p = L ? static_cast<unsigned long long>(V) * 100 / L : 100;
    return p < 50 ? Weight_Normal : p < 60 ? Weight_LightOrange : p < 80 ? Weight_Orange : Weight_Red;
}

// Orders by template and then by variation, which holds while variations stay below 1000. Template
// 12 with variation 7 gives 12007, and the same item as a recipe gives 112007, behind the plain
// items of every template below 100.
unsigned long CScene_Inventory::SortKey(const CDataBase_ItemInstance& i)
{
    return static_cast<unsigned long>(i.wItemTemplate) * 1000 + i.wVariation +
           ((i.dwFlags & CDataBase_ItemInstance::Flag_Recipe) ? 100000 : 0);
}

// The number of usable slots of a bag. A bag number out of range or a count of zero or less gives
// 0, tested before the cast because a negative count would turn into a huge one. The cap at
// BagSlots keeps loops from running into the next bag's items.
unsigned long CScene_Inventory::BagSize(const CDataBase_CreatureData& d, unsigned long b)
{
    if (b >= NumBags || d.iActiveItemSlots[b] <= 0)
        return 0;
    return std::min(static_cast<unsigned long>(d.iActiveItemSlots[b]), static_cast<unsigned long>(BagSlots));
}

// Returns the index into kItems of the first slot with an empty template. A bag without usable
// slots never enters the loop and gives kNoSlot, just as a full one does.
unsigned long CScene_Inventory::FindFreeSlot(const CDataBase_CreatureData& d, unsigned long b)
{
    for (unsigned long s = 0, n = BagSize(d, b); s < n; ++s)
        if (d.kItems[b * BagSlots + s].wItemTemplate == CDataBase_ItemInstance::Empty)
            return b * BagSlots + s;
    return kNoSlot;
}

unsigned long CScene_Inventory::CooldownGroup(CDataBase_Rules* r, const CDataBase_ItemInstance& i)
{
    CDataBase_ItemCategory* t = nullptr;
    CDataBase_ItemCategory::CItem* v = nullptr;
    if (!r || i.IsEmpty() || r->GetItemData(i, &t, &v, nullptr, nullptr, nullptr) != Res_Ok || !t || !v)
        return kNoSlot;
    // Items of template 30 take their group from the area of the spell they carry and not from the
    // variation, though the variation must still have resolved above.
    if (i.wItemTemplate == 30)
    {
        const unsigned short a = i.kSpellData.wArea;
        return a == CDataBase_ItemInstance::CSpellData::Area_TargetCreature ? 10
               : a == CDataBase_ItemInstance::CSpellData::Area_Area         ? 11
                                                                            : 9;
    }
    // A group number out of range becomes kNoSlot, so the caller's single test against
    // Kyr_NumCooldowns covers every case without a cooldown.
    return v->dwCooldownGroup < Kyr_NumCooldowns ? v->dwCooldownGroup : kNoSlot;
}

unsigned short CScene_Inventory::BagIcon(CDataBase_Rules* r, const CDataBase_ItemInstance& i)
{
    // An icon stored with the item's spell data goes before the one from the rules. Equipment
    // slots do not use this method and ask the rules directly.
    if (i.kSpellData.wIcon != NoIcon)
        return i.kSpellData.wIcon;
    return r ? r->GetItemIcon(i, 1) : static_cast<unsigned short>(NoIcon);
}

float CScene_Inventory::MarkPulse(unsigned long t)
{
    // The remainder is taken before the conversion to float, because a large millisecond count
    // would lose its low digits in a float.
    const float f = static_cast<float>(t % 5000) / 5000.0f;
    // Swings between 0.4 and 1.0 once in 5 seconds: 0.7 at t = 0, 1.0 at t = 1250 and 0.4 at t =
    // 3750.
    return 0.4f + 0.6f * (std::sin(2.0f * 3.14159265f * f) + 1.0f) * 0.5f;
}

const I::SEquipmentSlot* CScene_Inventory::EquipmentOfControl(const CG_Window* c) const
{
    // Without this test a null window would match the first equipment control that is not bound,
    // since that entry is null too.
    if (!c)
        return nullptr;
    for (const SEquipmentSlot& e : kEquipment)
        if (lpControls[e.eControl] == c)
            return &e;
    return nullptr;
}

// ---- Resources and binding ---------------------------------------------------------

CScene_Inventory::CScene_Inventory() : lpControls{}, dwBagOnShow(0), dwPressTime(0) {}

CScene_Inventory::~CScene_Inventory() {}

Result CScene_Inventory::Create()
{
    // Missing graphics is no error here: the textures and fonts stay unset, and Icon, WholeTexture
    // and the text code test for that before they draw.
    if (auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
    {
        t->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        t->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
        t->CreateResource(hTimeoutTexture, L">textures\\kyr\\timeout.tga", 1024, 3);
        t->CreateResource(hGlowTexture, L">textures\\kyr\\glow_selected_item_a.tga", 0, 3);
        t->CreateResource(hBackgroundTexture, L">textures\\kyr\\inventory_background.tga", 0, 3);
        t->CreateResource(hSlotTexture, L">textures\\kyr\\inventory_itemslot.tga", 0, 3);
    }
    if (auto* f = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
    {
        f->CreateResource(hCountFont, L">fonts\\minion_12.txt", 0, 3);
        f->CreateResource(hBagFont, L">fonts\\verdana_7.txt", 0, 3);
    }
    if (GetGuiRenderer())
        for (unsigned long i = 0; i < NumWeightLayouts; ++i)
            GetGuiRenderer()->CreateResource(hWeightLayouts[i], kWeightLayouts[i], 0);
    return Res_Ok;
}

Result CScene_Inventory::Destroy()
{
    // The window's own handles are emptied first; the base class's Destroy comes last and supplies
    // the result.
    for (TextureRef* h :
         {&hGuiTexture, &hItemsTexture, &hTimeoutTexture, &hGlowTexture, &hBackgroundTexture, &hSlotTexture})
        *h = TextureRef();
    hCountFont = FontRef();
    hBagFont = FontRef();
    for (CG_RendererLayoutHandle& h : hWeightLayouts)
        h.Destroy();
    return CScene_GameWindow::Destroy();
}

Result CScene_Inventory::InitGui(CG_Window* lpNewWindow)
{
    // The new window goes only to the base class, and the lookups below pass nothing but a name,
    // so this call has to come first.
    CScene_GameWindow::InitGui(lpNewWindow);
    // The weight control is looked up as a CG_Progress because Refresh casts the stored pointer
    // back to that type without a check. The users of lpControls test their entry for null before
    // they use it.
    for (unsigned long i = 0; i < NumControls; ++i)
        lpControls[i] =
            i == Ctl_Weight ? FindControl<CG_Progress>(kControlNames[i]) : FindControl<CG_Window>(kControlNames[i]);
    return Res_Ok;
}

// ---- Opening and the tick ------------------------------------------------------------

Result CScene_Inventory::MoveTime(float, DWORD)
{
    // The error Refresh gives while there is no player is dropped on purpose here: the tick goes
    // on and tries again next time.
    Refresh();
    return Res_Ok;
}

Result CScene_Inventory::Activate(DWORD, void*)
{
    Refresh();
    // Clearing the index alone is enough to end a drag, since DrawDragFrame stops at kNoSlot
    // before it looks at the kind.
    if (kHeld.lpIndex)
        *kHeld.lpIndex = kNoSlot;
    // The visibility of this panel decides in RenderContents whether equipment and its glow are
    // drawn, so it is shown again on each opening.
    if (lpControls[Ctl_ActiveItems])
        lpControls[Ctl_ActiveItems]->Show();
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Inventory::Deactivate(DWORD, void*)
{
    // Has to come before the state changes to hiding, because it asks whether the window is still
    // visible. Only a drag that began in a bag is dropped; a held equipment item stays held.
    if (lpWindow && lpWindow->IsVisible() && kHeld.lpKind && *kHeld.lpKind == Kind_Bag)
        SetHeld(kNoSlot, kNoSlot);
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// ---- Messages ------------------------------------------------------------------------

void CScene_Inventory::Report(unsigned long dwType, unsigned long dwIndex, unsigned long dwKind)
{
    // The record lives on the stack until this method returns, so a receiver that needs it longer
    // has to copy it. Only types 1 and 2 carry it; with 3 and 4 the index and the kind passed in
    // are ignored.
    SDataBase_Shortcut k(dwIndex, dwKind);
    SendMessageToParent(dwType, 0, dwType == 1 || dwType == 2 ? &k : nullptr);
}

void CScene_Inventory::SetHeld(unsigned long dwIndex, unsigned long dwKind)
{
    // The held record belongs to someone else and is reached through two pointers, either of which
    // may be null. Index and kind are always written together here so that they describe the same
    // slot.
    if (kHeld.lpIndex)
        *kHeld.lpIndex = dwIndex;
    if (kHeld.lpKind)
        *kHeld.lpKind = dwKind;
}

void CScene_Inventory::SetMouseOver(unsigned long dwIndex, unsigned long dwKind)
{
    if (kMouseOver.lpIndex)
        *kMouseOver.lpIndex = dwIndex;
    if (kMouseOver.lpKind)
        *kMouseOver.lpKind = dwKind;
}

GuiResult CScene_Inventory::OnEquipment(const SEquipmentSlot& e, const SG_CommandNotify& n)
{
    if (n.dwMessage == Message_Clicked)
    {
        Report(1, e.dwIndex, Kind_Equipment);
        return Processed;
    }
    // Raw mouse messages come wrapped in a notification and are unpacked by
    // GameGui_NotifiedMouseMessage below; a click is a message of its own and was dealt with
    // above.
    if (n.dwMessage != Message_Notify)
        return Unprocessed;
    switch (GameGui_NotifiedMouseMessage(&n))
    {
        case Message_MouseMove: SetMouseOver(e.dwIndex, Kind_Equipment); break;
        case Message_LButtonDown:
            Report(1, e.dwIndex, Kind_Equipment);
            // Starts the delay that RenderItems waits for before it draws the held item at the
            // cursor, so a short press shows no drag.
            dwPressTime = Sys_GetTimerMilliseconds();
            break;
        case Message_LButtonUp:
            // The report goes out before the held slot is cleared, so the parent can still read
            // what was being dragged while it handles the release. The other way round it would
            // find nothing held.
            Report(3, 0, 0);
            SetHeld(kNoSlot, kNoSlot);
            break;
        default: break;
    }
    return Processed;
}

GuiResult CScene_Inventory::OnBackground(const SG_CommandNotify& n)
{
    // Not null here: GuiMessageCallback calls this method only when the message's control, already
    // tested for null, is this one.
    CG_Window* b = lpControls[Ctl_ItemsBackground];
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : 0.0f, my = GetMouse() ? GetMouse()->GetMouseY() : 0.0f;
    const float dx = mx - b->GetScreenX(), dy = my - b->GetScreenY();
    // The slot is clamped to the grid, so it names a border cell even when the pointer is outside.
    // The move case below therefore tests the rectangle before it uses the slot.
    const unsigned long S = SlotAt(dx, dy, dwBagOnShow);
    if (n.dwMessage == Message_Clicked)
    {
        CDataBase_CreatureData* d = GetPlayerData();
        const unsigned long dwFirst = BagSlots * dwBagOnShow;
        // A click counts only on a usable slot: in a bag with 20 usable slots the cells from the
        // 21st on report nothing.
        if (d && S >= dwFirst && S < dwFirst + BagSize(*d, dwBagOnShow))
            Report(1, S, Kind_Bag);
        return Processed;
    }
    if (n.dwMessage != Message_Notify)
        return Unprocessed;
    switch (GameGui_NotifiedMouseMessage(&n))
    {
        case Message_MouseMove:
            // The right and lower edges are excluded, so a pointer exactly on the width or height
            // is already outside.
            if (dx >= 0.0f && dx < b->GetWidth() && dy >= 0.0f && dy < b->GetHeight())
                SetMouseOver(S, Kind_Bag);
            break;
        case Message_LButtonDown:
            Report(1, S, Kind_Bag);
            dwPressTime = Sys_GetTimerMilliseconds();
            break;
        case Message_LButtonUp:
            Report(3, 0, 0);
            SetHeld(kNoSlot, kNoSlot);
            break;
        case Message_RButtonDown:
            // The index has to lie within the item array before the slot is reported, and there
            // must be a player whose item it could be.
            if (GetPlayerData() && S < NumBagItems)
                Report(2, S, Kind_Bag);
            break;
        default: break;
    }
    return Processed;
}

GuiResult CScene_Inventory::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                               unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Render)
    {
        // The contents are drawn in the pass after the children, so that icons and texts lie on
        // top of the controls they belong to. Every render message counts as processed, whether or
        // not something was drawn.
        if (lpWindow && lpControl == lpWindow && (dwParam & GUIState_PostChildRender))
            RenderContents();
        return Processed;
    }
    // Messages that bring no notification record, or one without a control, are left unprocessed
    // for others.
    const SG_CommandNotify* n = GameGui_CopiedRecord(dwMessage, lpData);
    CG_Window* c = n ? n->control : nullptr;
    if (!c)
        return Unprocessed;
    GuiResult r = Unprocessed;
    const int bClicked = n->dwMessage == Message_Clicked;
    if (bClicked && c == lpControls[Ctl_Close])
    {
        if (lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        Report(4, 0, 0);
        r = Processed;
    }
    // With bClicked in the loop condition, other messages skip the search. Choosing a bag only
    // changes dwBagOnShow; drawing, hit tests and sorting derive their slot range from it.
    for (unsigned long b = 0; bClicked && b < NumBags; ++b)
        if (c == lpControls[Ctl_Bag1 + b])
        {
            dwBagOnShow = b;
            r = Processed;
        }
    if (bClicked && c == lpControls[Ctl_SortAsc])
    {
        SortBag(dwBagOnShow);
        r = Processed;
    }
    // Despite its name this button does not reverse the order: it runs the same ascending sort as
    // the other one, but over every bag instead of the one on show.
    if (bClicked && c == lpControls[Ctl_SortDesc])
    {
        for (unsigned long b = 0; GetPlayerData() && b < NumBags; ++b)
            SortBag(b);
        r = Processed;
    }
    // The handlers can only raise the result to Processed; an Unprocessed from them does not undo
    // what an earlier branch has set.
    if (const SEquipmentSlot* e = EquipmentOfControl(c))
        r = OnEquipment(*e, *n) == Processed ? Processed : r;
    if (c == lpControls[Ctl_ItemsBackground])
        r = OnBackground(*n) == Processed ? Processed : r;
    return r;
}

// ---- Sorting -------------------------------------------------------------------------

int CScene_Inventory::SortPass(unsigned long b, CDataBase_Rules* r, unsigned long& dwReports)
{
    int bReported = 0;
    // One pass of a bubble sort over neighbours. It starts at the bag's second slot so that i - 1
    // never reaches into the bag before. Keys 30, 10, 20 become 10, 30, 20 and then 10, 20, 30;
    // the next pass finds nothing to do and ends the sort.
    for (unsigned long i = BagSlots * b + 1; i < BagSlots * b + BagSlots; ++i)
    {
        // The record is read afresh: the parent exchanged items since.
        CDataBase_CreatureData* d = GetPlayerData();
        if (!d)
            return 0;
        // Both references are used only up to the report below, which lets the parent change the
        // items behind them.
        const CDataBase_ItemInstance& a = d->kItems[i];
        const CDataBase_ItemInstance& p = d->kItems[i - 1];
        // Equal keys are left alone. Swapping them would make every pass report something, and the
        // sort would run on to its pass limit.
        if (a.IsEmpty() || SortKey(a) >= SortKey(p))
            continue;
        // An item the rules do not know cannot be moved by the parent.
        if (!Movable(r, a) || (!p.IsEmpty() && !Movable(r, p)))
            continue;
        // An exchange is played like a drag by hand: the held record names the source and the
        // report names the target. The record must be set first, because the report carries only
        // the target slot.
        SetHeld(i, Kind_Bag);
        Report(1, i - 1, Kind_Bag);
        ++dwReports;
        bReported = 1;
    }
    return bReported;
}

unsigned long CScene_Inventory::SortBag(unsigned long b)
{
    CKyrClient_Client* c = GetClient();
    if (!c || b >= NumBags || !GetPlayerData())
        return 0;
    unsigned long n = 0;
    // The work happens in the loop condition, so the body is empty. A pass tells whether it sent a
    // report, not whether the items really moved, so the limit is what ends the loop when an
    // exchange is not carried out.
    for (unsigned long p = 0; p < MaxSortPasses && SortPass(b, c->GetWorld()->GetRules(), n); ++p)
    {
    }
    // The number of exchanges asked for, 0 when there is no client or player or the bag does not
    // exist.
    return n;
}

// ---- Refresh -------------------------------------------------------------------------

void CScene_Inventory::SetMoney(EControl e, unsigned long v)
{
    if (!lpControls[e])
        return;
    wchar_t sz[16];
    _snwprintf(sz, 15, L"%d", static_cast<int>(v));
    // _snwprintf writes no terminator when the text fills the count it is given, so the last place
    // is always closed by hand.
    sz[15] = 0;
    // Refreshed every tick: a caption already showing the amount is left
    // as it is.
    if (std::wcscmp(GameGui_GetCaption(lpControls[e]), sz) != 0)
        GameGui_SetCaption(lpControls[e], sz);
}

Result CScene_Inventory::Refresh()
{
    CKyr_DynamicEntity* p = GetPlayerEntity();
    CDataBase_CreatureData* d = p ? p->GetCreatureData() : nullptr;
    if (!d)
        return Res_Error;
    unsigned long g = 0, s = 0, cu = 0;
    // The record holds one total amount, which is split here into the three units shown.
    CDataBase_Rules::ConvertMoney(static_cast<unsigned long>(d->iGold), g, s, cu);
    SetMoney(Ctl_Gold, g);
    SetMoney(Ctl_Silver, s);
    SetMoney(Ctl_Copper, cu);
    // The cast relies on InitGui having looked this control up as a CG_Progress. Money is already
    // set by now, so a window without a weight bar still shows it.
    CG_Progress* w = static_cast<CG_Progress*>(lpControls[Ctl_Weight]);
    if (!w)
        return Res_Ok;
    CKyr_World* lpWorld = GetClient()->GetWorld();
    // The modified copy is made afresh every tick into one scratch record
    // (a record of 1,070 item places is too big to build per tick).
    if (!lpModified)
        lpModified.reset(new CDataBase_CreatureData);
    CDataBase_CreatureData& kModified = *lpModified;
    // When the modified values cannot be had, the bar keeps its last state and the tick still
    // succeeds.
    if (lpWorld->GetLevel()->GetModifiedCreatureData(p, kModified, nullptr, *lpWorld->GetPlayerData()) != Res_Ok)
        return Res_Ok;
    // At least 1, so that the bar has a length and the conversion to unsigned below never sees a
    // negative limit.
    const long L = std::max(CDataBase_Rules::GetStrengthMaxWeight(kModified.iStrength), 1);
    // The modified copy takes the working values only (CreateCopyFrom), not
    // the bags: the carried weight is that of the record's own bag items.
    const float fWeight = CDataBase_Rules::GetItemsWeight(*d);
    // A weight that is not finite counts as 0; others are rounded to the nearest whole number and
    // limited to 0 ... L before the conversion. With L = 200, 130.6 becomes 131, which is 65
    // percent and orange, while 250 becomes 200 and red.
    const double W = std::isfinite(fWeight) ? std::floor(static_cast<double>(fWeight) + 0.5) : 0.0;
    const unsigned long V = static_cast<unsigned long>(std::min(std::max(W, 0.0), static_cast<double>(L)));
    w->SetNumItems(static_cast<unsigned long>(L));
    w->SetCurrentItem(V);
    CG_RendererLayoutHandle& h = hWeightLayouts[WeightLayoutFor(V, static_cast<unsigned long>(L))];
    // Runs every tick, so the layout is set only when the bar does not have it already.
    if (GetGuiRenderer() && w->GetRenderData()->lpLayout != h.Get())
        GetGuiRenderer()->SetLayoutFromHandle(w, h);
    return Res_Ok;
}

// ---- Drawing -------------------------------------------------------------------------

struct CScene_Inventory::SDraw
{
    // What the drawing steps share during one render call. RenderContents and RenderItems build it
    // on the stack, and nothing in it is owned, so no step may keep it.
    CGraphics_SpriteRenderer* sr;
    CKyrClient_Client* c;
    CDataBase_Rules* r;
    CDataBase_CreatureData* d;
    CGraphics_Texture* lpGui;
    CGraphics_Texture* lpItems;
    float A;
    int bEquipment; // "active_items" visible
};

// The counterpart of SlotAt: gives the screen corner of a cell. The slot is counted within the bag
// on show, so callers with an index into kItems take off the bag's first index. It returns 0 and
// leaves x and y alone without a grid or past the last slot, which is why loops use it as a
// condition.
int CScene_Inventory::CellOf(unsigned long s, float& x, float& y) const
{
    CG_Window* b = lpControls[Ctl_ItemsBackground];
    if (!b || s >= BagSlots)
        return 0;
    x = b->GetScreenX() + 2.0f + Cell * (s % BagColumns);
    y = b->GetScreenY() + 1.0f + Cell * (s / BagColumns);
    return 1;
}

int CScene_Inventory::Icon(SDraw& k, unsigned short wIcon, SIconCell& kCell) const
{
    if (!k.lpItems || !k.lpItems->GetTexture())
        return 0;
    const float w = static_cast<float>(k.lpItems->GetWidth()), h = static_cast<float>(k.lpItems->GetHeight());
    // A cell past the atlas is not drawn.
    if (wIcon == NoIcon || !GetIconCell(wIcon, w, h, kCell) || kCell.u1 > 1.0001f || kCell.v1 > 1.0001f)
        return 0;
    // The atlas is selected only once the cell is known to be good. The caller has to draw before
    // any other texture is set.
    k.sr->SetTexture(k.lpItems->GetTexture(), 0);
    return 1;
}

namespace
{
void WholeTexture(CGraphics_SpriteRenderer* sr, CGraphics_Texture* t, float x, float y, float w, float h, float a)
{
    if (!t || !t->GetTexture())
        return;
    sr->SetTexture(t->GetTexture(), 0);
    sr->AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, a);
}

} // namespace

void CScene_Inventory::DrawBag(SDraw& k)
{
    CG_Window* b = lpControls[Ctl_ItemsBackground];
    const unsigned long n = BagSize(*k.d, dwBagOnShow), dwFirst = BagSlots * dwBagOnShow;
    float x = 0.0f, y = 0.0f;
    // 1, 2: the background and the usable cells.
    WholeTexture(k.sr, hBackgroundTexture, b->GetScreenX() + 2.0f, b->GetScreenY() + 1.0f, 350.0f, 500.0f, k.A);
    for (unsigned long s = 0; s < n && CellOf(s, x, y); ++s)
        WholeTexture(k.sr, hSlotTexture, x, y, Cell, Cell, k.A);
    // 3: the frame of a filled hovered slot.
    const unsigned long h = kMouseOver.lpIndex ? *kMouseOver.lpIndex : kNoSlot;
    // The range test comes before the item is read, because the index under the mouse may be
    // kNoSlot or belong to another bag.
    if (kMouseOver.lpKind && *kMouseOver.lpKind == Kind_Bag && h >= dwFirst && h < dwFirst + BagSlots &&
        !k.d->kItems[h].IsEmpty() && CellOf(h - dwFirst, x, y))
        ItemDrawing::Frame(*k.sr, k.lpGui, x, y, Cell, Cell, 0.5f, kWhite);
    // 4: icons of items the rules know.
    SIconCell kCell;
    // Goes over all cells of the bag and not just the usable ones, so an item lying beyond the
    // usable size is still visible.
    for (unsigned long s = 0; s < BagSlots && CellOf(s, x, y); ++s)
    {
        const CDataBase_ItemInstance& i = k.d->kItems[dwFirst + s];
        if (Known(k.r, i) && Icon(k, BagIcon(k.r, i), kCell))
            k.sr->AddTexturedAlphaQuad(x, y, Cell, Cell, kCell.u0, kCell.v0, kCell.u1 - kCell.u0, kCell.v1 - kCell.v0,
                                       k.A);
    }
    // 5: cooldown overlays.
    CGraphics_Texture* t = hTimeoutTexture;
    // Besides a missing texture this keeps out a width or height of 0, by which the texture
    // coordinates below are divided.
    if (!t || !t->GetTexture() || !t->GetWidth() || !t->GetHeight())
        return;
    const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
    for (unsigned long s = 0; s < BagSlots && CellOf(s, x, y); ++s)
    {
        const unsigned long g = CooldownGroup(k.r, k.d->kItems[dwFirst + s]);
        const unsigned long f =
            g < Kyr_NumCooldowns ? GetCooldownFrame(k.d->fCooldownLengths[g], k.d->fCooldowns[g]) : NoCooldownFrame;
        if (f == NoCooldownFrame)
            continue;
        k.sr->SetTexture(t->GetTexture(), 0);
        // The sheet holds frames of 64 x 64 pixels, eight to a row: frame 19 is column 3 of row 2
        // and starts at pixel 192, 128.
        k.sr->AddTexturedAlphaQuad(x, y, Cell, Cell, (f % 8) * 64.0f / tw, (f / 8) * 64.0f / th, 64.0f / tw, 64.0f / th,
                                   0.75f * k.A);
    }
}

void CScene_Inventory::DrawEquipment(SDraw& k)
{
    SIconCell kCell;
    for (const SEquipmentSlot& e : kEquipment)
    {
        CG_Window* c = lpControls[e.eControl];
        const CDataBase_ItemInstance& i = k.d->kActiveItems[e.dwIndex];
        const unsigned short wIcon = k.r ? k.r->GetItemIcon(i, 1) : static_cast<unsigned short>(NoIcon);
        // A slot without an icon gets no plate and no hover frame either, so the window's own
        // artwork shows through.
        if (!c || wIcon == NoIcon)
            continue;
        const float cx = c->GetScreenX(), cy = c->GetScreenY();
        // Plate, frame and icon are drawn in this order so that the icon ends on top. For the
        // quiver, with shifts 1 and -1, the plate starts at cx + 3, cy + 2 and the icon at cx + 2,
        // cy + 3.
        ItemDrawing::SlotBack(*k.sr, k.lpGui, cx + 2.0f + e.dx, cy + 3.0f + e.dy, kSlotBackW, kSlotBackH, k.A);
        if (kMouseOver.lpIndex && kMouseOver.lpKind && *kMouseOver.lpIndex == e.dwIndex &&
            *kMouseOver.lpKind == Kind_Equipment)
            ItemDrawing::Frame(*k.sr, k.lpGui, cx + 2.0f + e.dx, cy + 3.0f + e.dy, kSlotBackW, kSlotBackH, 0.5f,
                               kWhite);
        if (Icon(k, wIcon, kCell))
            k.sr->AddTexturedAlphaQuad(cx + 2.0f, cy + 3.0f, Cell, Cell, kCell.u0, kCell.v0, kCell.u1 - kCell.u0,
                                       kCell.v1 - kCell.v0, k.A);
    }
}

void CScene_Inventory::DrawGlow(SDraw& k)
{
    float fTime = 0.0f, fAlpha = 0.0f, x = 0.0f, y = 0.0f;
    // Time and alpha are fetched once and shared by all glows of the frame. When the start fails,
    // the matching end call is skipped as well.
    if (k.c->BeginItemGlowRender(fTime, fAlpha) != Res_Ok)
        return;
    for (unsigned long s = 0; s < BagSlots && CellOf(s, x, y); ++s)
        k.c->ItemGlowRender(x, y, Cell, Cell, fTime, fAlpha, &k.d->kItems[BagSlots * dwBagOnShow + s],
                            static_cast<int>(s));
    // Equipment glows only while its panel is visible, just as its icons are drawn only then.
    for (const SEquipmentSlot& e : kEquipment)
        if (CG_Window* c = k.bEquipment ? lpControls[e.eControl] : nullptr)
            k.c->ItemGlowRender(c->GetScreenX() + 2.0f, c->GetScreenY() + 3.0f, Cell, Cell, fTime, fAlpha,
                                &k.d->kActiveItems[e.dwIndex], static_cast<int>(e.dwIndex));
    k.c->EndItemGlowRender();
}

void CScene_Inventory::DrawCounts(SDraw& k)
{
    CGraphics_Font* f = hCountFont;
    float x = 0.0f, y = 0.0f;
    // Counts have a pass of their own so that one Begin and End pair encloses all texts, after the
    // icons they lie on.
    if (!f || f->Begin() != Res_Ok)
        return;
    SFontData kData;
    kData.dwFlags = FDF_Right | FDF_Bottom;
    kData.Color = CMath_Color(1.0f, 0.8706f, 0.4706f, k.A);
    wchar_t sz[16];
    for (unsigned long s = 0; s < BagSlots && CellOf(s, x, y); ++s)
    {
        const CDataBase_ItemInstance& i = k.d->kItems[BagSlots * dwBagOnShow + s];
        // A single item gets no number; counts start at 2.
        if (i.IsEmpty() || i.wNumItems <= 1)
            continue;
        _snwprintf(sz, 15, L"%u", static_cast<unsigned>(i.wNumItems));
        sz[15] = 0;
        f->Render(x + 46.0f, y + 49.0f, &kData, sz);
    }
    f->End();
}

void CScene_Inventory::DrawDragFrame(SDraw& k)
{
    const unsigned long i = kHeld.lpIndex ? *kHeld.lpIndex : kNoSlot, t = kHeld.lpKind ? *kHeld.lpKind : kNoSlot;
    const unsigned long dwFirst = BagSlots * dwBagOnShow;
    float x = 0.0f, y = 0.0f;
    if (i == kNoSlot)
        return;
    // What the index means depends on the kind: an index into kItems for a bag, a dwIndex of the
    // table for equipment. A held item from a bag that is not on show gets no frame.
    if (t == Kind_Bag && i >= dwFirst && i < dwFirst + BagSlots && CellOf(i - dwFirst, x, y))
        ItemDrawing::Frame(*k.sr, k.lpGui, x, y, Cell, Cell, 0.5f, kYellow);
    if (t != Kind_Equipment)
        return;
    for (const SEquipmentSlot& e : kEquipment)
        if (e.dwIndex == i && lpControls[e.eControl])
            ItemDrawing::Frame(*k.sr, k.lpGui, lpControls[e.eControl]->GetScreenX() + 2.0f,
                               lpControls[e.eControl]->GetScreenY() + 3.0f, Cell, Cell, 0.5f, kYellow);
}

void CScene_Inventory::DrawToolbarMarks(SDraw& k)
{
    CGraphics_Texture* t = hGlowTexture;
    if (!t || !t->GetTexture() || !t->GetWidth() || !t->GetHeight())
        return;
    const float a = MarkPulse(Sys_GetTimerMilliseconds());
    // Takes a 64 pixel piece of the texture, or all of it when it is smaller: a width of 256 gives
    // 0.25, a width of 32 would give 2 and is cut to 1.
    const float du = std::min(64.0f / t->GetWidth(), 1.0f), dv = std::min(64.0f / t->GetHeight(), 1.0f);
    const unsigned long dwFirst = BagSlots * dwBagOnShow;
    float x = 0.0f, y = 0.0f;
    for (const SDataBase_Shortcut& s : k.d->kShortcuts)
    {
        // The order of the tests matters: a shortcut's first number is a bag slot only for this
        // kind, and it must be in the range of the bag on show before it may index kItems.
        if (s.dwSecond != Kind_Bag || s.dwFirst < dwFirst || s.dwFirst >= dwFirst + BagSlots ||
            !Known(k.r, k.d->kItems[s.dwFirst]) || !CellOf(s.dwFirst - dwFirst, x, y))
            continue;
        k.sr->SetTexture(t->GetTexture(), 0);
        // The mark starts 7 pixels outside the cell's corner and is 65 wide, so that it surrounds
        // the icon.
        k.sr->AddTexturedAlphaQuad(x - 7.0f, y - 7.0f, 65.0f, 65.0f, 0.0f, 0.0f, du, dv, a);
    }
}

void CScene_Inventory::DrawBagButtons(SDraw& k)
{
    typedef CGraphics_SpriteRenderer SR;
    SIconCell kCell;
    CGraphics_Font* f = hBagFont;
    for (unsigned long b = 0; b < NumBags; ++b)
    {
        CG_Window* w = lpControls[Ctl_Bag1 + b];
        const unsigned long n = BagSize(*k.d, b);
        // A bag without usable slots gets neither icon nor count, so its button stays bare.
        if (!w || n == 0)
            continue;
        const float bx = w->GetScreenX(), by = w->GetScreenY();
        if (Icon(k, kBagIcons[b % 8], kCell))
        {
            // Bags not on show are drawn with another blend mode, which sets the chosen one apart.
            // It has to go back to 1 afterwards, since RenderContents sets the mode once for all
            // steps.
            if (b != dwBagOnShow)
                k.sr->SetRenderState(SR::RDS_BlendMode, 4);
            const float du = kCell.u1 - kCell.u0, dv = kCell.v1 - kCell.v0;
            // The same icon in black, one pixel up and to the left and slightly larger, lies under
            // the coloured one as a dark edge.
            k.sr->AddTexturedAlphaQuad(bx + 4.0f, by + 2.0f, Cell, Cell, kCell.u0, kCell.v0, du, dv, k.A,
                                       CMath_Color(0.0f, 0.0f, 0.0f, k.A));
            k.sr->AddTexturedAlphaQuad(bx + 5.0f, by + 3.0f, 48.0f, 48.0f, kCell.u0, kCell.v0, du, dv, k.A);
            if (b != dwBagOnShow)
                k.sr->SetRenderState(SR::RDS_BlendMode, 1);
        }
        unsigned long dwFilled = 0;
        for (unsigned long s = 0; s < n; ++s)
            dwFilled += Filled(k.d->kItems[BagSlots * b + s]) ? 1 : 0;
        // Icons and texts alternate from button to button, so the font is begun and ended for
        // each. If it fails to begin, only the text is left out.
        if (!f || f->Begin() != Res_Ok)
            continue;
        SFontData kData;
        kData.dwFlags = FDF_Right | FDF_Bottom;
        kData.Color = CMath_Color(1.0f, 0.8706f, 0.4706f, 1.0f);
        wchar_t sz[32];
        _snwprintf(sz, 31, L"%u/%u", static_cast<unsigned>(dwFilled), static_cast<unsigned>(n));
        sz[31] = 0;
        f->Render(bx + 52.0f, by + 50.0f, &kData, sz);
        f->End();
    }
}

Result CScene_Inventory::RenderContents()
{
    CKyrClient_Client* c = GetClient();
    CDataBase_CreatureData* d = GetPlayerData();
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    // The steps below compute item indices from dwBagOnShow without testing it again, so a bag
    // number out of range has to stop here.
    if (!c || !d || !sr || dwBagOnShow >= NumBags)
        return Res_Ok;
    CG_Window* a = lpControls[Ctl_ActiveItems];
    SDraw k{sr,
            c,
            c->GetWorld()->GetRules(),
            d,
            hGuiTexture,
            hItemsTexture,
            GetInheritedFade(lpWindow),
            a && a->IsVisible()};
    SetWindowDrawStates(*sr);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    // The steps run from back to front, each drawing over the ones before. DrawBag reads the grid
    // control without a test, so it is called only when that control is bound; the other steps
    // check their controls themselves.
    if (lpControls[Ctl_ItemsBackground])
        DrawBag(k);
    if (k.bEquipment)
        DrawEquipment(k);
    DrawGlow(k);
    DrawCounts(k);
    DrawDragFrame(k);
    DrawToolbarMarks(k);
    DrawBagButtons(k);
    return Res_Ok;
}

// ---- The item under the mouse and the drag --------------------------------------------

unsigned long CScene_Inventory::GetItemUnderMouse(unsigned long* lpIndex, unsigned long* lpKind)
{
    CG_Window* u = CG_Window::GetMouseOverWindow();
    // Fills in whichever results the caller asked for and returns 1. Where the method returns 0
    // instead, both are left untouched.
    const auto Give = [&](unsigned long i, unsigned long t) {
        if (lpIndex)
            *lpIndex = i;
        if (lpKind)
            *lpKind = t;
        return 1ul;
    };
    if (!u || !lpWindow)
        return 0;
    // Equipment is answered before the player's record is fetched, because the slot follows from
    // the control alone; an empty slot counts too.
    if (const SEquipmentSlot* e = EquipmentOfControl(u))
        return Give(e->dwIndex, Kind_Equipment);
    CDataBase_CreatureData* d = GetPlayerData();
    if (!d)
        return 0;
    for (unsigned long b = 0; b < NumBags; ++b)
        if (u == lpControls[Ctl_Bag1 + b])
        {
            // Over a bag button the answer is the first free slot of that bag, so something let go
            // there lands in it. A full bag gives 0.
            const unsigned long s = FindFreeSlot(*d, b);
            return s != kNoSlot ? Give(s, Kind_Bag) : 0;
        }
    CG_Window* g = lpControls[Ctl_ItemsBackground];
    if (u != g || !GetMouse())
        return 0;
    // The GUI's window under the mouse is the one of its last tick: a drag
    // let go over another window may still find the grid there, and the
    // clamped columns would give a cell the pointer is not on.
    const float dx = GetMouse()->GetMouseX() - g->GetScreenX(), dy = GetMouse()->GetMouseY() - g->GetScreenY();
    if (!(dx >= 0.0f && dy >= 0.0f && dx < g->GetWidth() && dy < g->GetHeight()))
        return 0;
    const unsigned long S = SlotAt(dx, dy, dwBagOnShow);
    const unsigned long dwFirst = BagSlots * dwBagOnShow;
    // A cell beyond the bag's usable size gives no slot, although it lies within the grid.
    return S >= dwFirst && S < dwFirst + BagSize(*d, dwBagOnShow) ? Give(S, Kind_Bag) : 0;
}

Result CScene_Inventory::RenderItems()
{
    CG_Window* f = CG_Window::GetFocusMouseWindow();
    const SEquipmentSlot* e = EquipmentOfControl(f);
    // Only a drag tied to one of this window's own controls is drawn here: an equipment slot, the
    // grid or a bag button.
    int bOurs = e || (f && f == lpControls[Ctl_ItemsBackground]);
    for (unsigned long b = 0; !bOurs && f && b < NumBags; ++b)
        bOurs = f == lpControls[Ctl_Bag1 + b];
    CKyrClient_Client* c = GetClient();
    CDataBase_CreatureData* d = GetPlayerData();
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    // Nothing is drawn until DragDelay milliseconds have passed since the press noted in
    // OnEquipment or OnBackground.
    if (!bOurs || !c || !d || !sr || !GetMouse() || !kHeld.lpIndex || !kHeld.lpKind ||
        Sys_GetTimerMilliseconds() - dwPressTime < DragDelay)
        return Res_Ok;
    CDataBase_Rules* r = c->GetWorld()->GetRules();
    const unsigned long i = *kHeld.lpIndex, dwFirst = BagSlots * dwBagOnShow;
    CDataBase_ItemInstance* lpItem = nullptr;
    unsigned short wIcon = NoIcon;
    if (*kHeld.lpKind == Kind_Equipment && e)
    {
        // The equipment item is taken from the focused control and not from the held index,
        // whereas a bag item below is taken from the held index and must be in the bag on show.
        lpItem = &d->kActiveItems[e->dwIndex];
        wIcon = r ? r->GetItemIcon(*lpItem, 1) : static_cast<unsigned short>(NoIcon);
    }
    else if (*kHeld.lpKind == Kind_Bag && i >= dwFirst && i < dwFirst + BagSlots)
    {
        lpItem = &d->kItems[i];
        wIcon = BagIcon(r, *lpItem);
    }
    // Built so that Icon can be used, which reads the sprite renderer and the item atlas; the fade
    // of 1 and the closed equipment panel play no part here.
    SDraw k{sr, c, r, d, hGuiTexture, hItemsTexture, 1.0f, 0};
    SIconCell kCell;
    if (!lpItem || wIcon == NoIcon)
        return Res_Ok;
    if (!Icon(k, wIcon, kCell))
        return Res_Ok;
    ItemDrawing::HeldAtCursor(*sr, *c, k.lpGui, k.lpItems, kCell, lpItem, GetMouse()->GetMouseX(),
                              GetMouse()->GetMouseY());
    return Res_Ok;
}
