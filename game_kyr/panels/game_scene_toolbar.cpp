// Sections: tables; resources and binding; sets and shortcuts; messages;
// drawing the slots; cooldowns; masks.
#include "game_scene_toolbar.h"

#include "game_gui_controls.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_mastery.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_button.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <cmath>
#include <cwchar>

#include <mmsystem.h>

// ---- Tables ---------------------------------------------------------------------------

namespace
{
// The hiding places of the legendary items 1 ... 23 on the ground plane.
const float kHidingPlaces[CScene_Toolbar::NumHidingPlaces][2] = {
    {1507, 1483}, {2357, 1363}, {2393, 1097}, {2369, 891},  {2724, 1411}, {3048, 1292}, {2437, 544}, {3011, 706},
    {1287, 476},  {1705, 76},   {127, 960},   {1455, 857},  {708, 794},   {2049, 160},  {738, 123},  {2471, 379},
    {1511, 1376}, {106, 399},   {1103, 495},  {720, 1380},  {161, 615},   {1075, 164},  {2315, 640}};
// RenderMasks relies on this order: left and right in pairs, the plain pair at 0 and the active
// pair at 2.
const wchar_t* const kMaskLayouts[4] = {L"gamedata\\kyr\\guielements\\toolbar\\mask_left.guielement",
                                        L"gamedata\\kyr\\guielements\\toolbar\\mask_right.guielement",
                                        L"gamedata\\kyr\\guielements\\toolbar\\mask_left_active.guielement",
                                        L"gamedata\\kyr\\guielements\\toolbar\\mask_right_active.guielement"};
// Items with this template number take the spell paths: the mana and range tests in IsDimmed and
// the cooldown chosen by area in RenderCooldowns.
const unsigned long kSpellTemplate = 30;
// The link category that IsDimmed counts when it works out what a spell needs.
const unsigned long kRuneCategory = 33;
// Bounds the index into the creature's cooldown arrays; RenderCooldowns checks against it before
// reading them.
const unsigned long kNumActionCooldowns = 27;
const float kIconSize = 50.0f;

// One unset half is enough to make a shortcut empty.
int IsEmptyShortcut(const SDataBase_Shortcut& s) { return s.dwFirst == 0xFFFFFFFF || s.dwSecond == 0xFFFFFFFF; }
} // namespace

// The index is one-based: 1 gives (1507, 1483), the first entry. Index 0 and anything past the
// table give (0, 0) instead of an error.
void CScene_Toolbar::GetHidingPlace(unsigned long i, float& x, float& z)
{
    x = z = 0.0f;
    if (i >= 1 && i <= NumHidingPlaces)
        x = kHidingPlaces[i - 1][0], z = kHidingPlaces[i - 1][1];
}

// Area 1 maps to cooldown 10 and area 2 to 11; any other area shares 9.
unsigned long CScene_Toolbar::GetSpellCooldown(unsigned long dwArea) { return dwArea == 1 ? 10 : dwArea == 2 ? 11 : 9; }

// A shortcut stores a place and a kind, not an item, so the result is whatever lies in that place
// now. Null means another kind, such as a skill, or an index out of range. An empty place still
// gives a non-null pointer, which is why Refresh also looks at the template and variation.
CDataBase_ItemInstance* CScene_Toolbar::GetShortcutItem(CDataBase_CreatureData& d, const SDataBase_Shortcut& s)
{
    if (s.dwSecond == Kind_Bag && s.dwFirst < CDataBase_CreatureData::NumItems)
        return &d.kItems[s.dwFirst];
    if (s.dwSecond == Kind_Active && s.dwFirst < CDataBase_CreatureData::NumActiveItems)
        return &d.kActiveItems[s.dwFirst];
    return nullptr;
}

// Compares squares to avoid the root: 400 is a reach of 20, limit included. An offset of 12 in x
// and 16 in z gives 144 + 256 = 400 and is still in reach. A missing entity counts as out of
// reach.
int CScene_Toolbar::IsDynamicEntityInReach(CKyr_DynamicEntity* a, CKyr_DynamicEntity* b)
{
    if (!a || !b)
        return 0;
    const CMath_Vector3 d = a->GetVS()->kPosition - b->GetVS()->kPosition;
    return d.x * d.x + d.y * d.y + d.z * d.z <= 400.0f ? 1 : 0;
}

// ---- Resources and binding -------------------------------------------------------

CScene_Toolbar::CScene_Toolbar() : lpUp(nullptr), lpDown(nullptr), lpSetButton(nullptr), lpExp(nullptr), lpSlots{}, dwSet(0)
{
}

// Defined here, where CDataBase_CreatureData is a complete type, because destroying lpModified has
// to delete one.
CScene_Toolbar::~CScene_Toolbar() = default;

// Each manager may be missing. Its handles then stay empty, and the drawing code tests them one by
// one, so a lost texture or font costs its own layer and not the whole bar.
Result CScene_Toolbar::Create()
{
    if (auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
    {
        lpTextures->CreateResource(hItems, L">textures\\kyr\\items.dds", 0, 3);
        lpTextures->CreateResource(hCooldown, L">textures\\kyr\\timeout.tga", 1024, 3);
        lpTextures->CreateResource(hLens, L">materials\\kyr\\sfx\\toolbar_lens_a.dds", 0, 3);
    }
    if (auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
    {
        lpFonts->CreateResource(hNumberFont, L">fonts\\verdana_7.txt", 0, 3);
        lpFonts->CreateResource(hStackFont, L">fonts\\minion_12.txt", 0, 3);
    }
    if (CG_Renderer* r = GetGuiRenderer())
        for (unsigned long i = 0; i < 4; ++i)
            r->CreateResource(hMasks[i], kMaskLayouts[i], 0);
    return Res_Ok;
}

// Releases the masks, textures and fonts before the base class is torn down.
Result CScene_Toolbar::Destroy()
{
    for (CG_RendererLayoutHandle& h : hMasks)
        h.Destroy();
    hItems = hCooldown = hLens = TextureRef();
    hNumberFont = hStackFont = FontRef();
    return CScene_GameWindow::Destroy();
}

Result CScene_Toolbar::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    // Masks out a single style bit and keeps the others the window was created with.
    if (lpWindow)
        lpWindow->SetStyle(lpWindow->GetStyle() & ~static_cast<unsigned long>(CGWS_CanChangeZ));
    lpUp = FindControl<CG_Window>(L"up");
    lpDown = FindControl<CG_Window>(L"down");
    lpSetButton = FindControl<CG_Button>(L"set");
    lpExp = FindControl<CG_Progress>(L"exp");
    // The slots are bound by the names w0, w1 and so on, so the number in the name is the slot
    // index used throughout. A slot missing from the tree stays null and is skipped when drawing.
    for (unsigned long p = 0; p < NumSlots; ++p)
    {
        wchar_t sz[8];
        _snwprintf(sz, 7, L"w%u", static_cast<unsigned>(p));
        // _snwprintf writes no terminator when the text fills the given count, so the last place
        // is set by hand.
        sz[7] = 0;
        lpSlots[p] = FindControl<CG_Window>(sz);
    }
    // Matches the set 0 chosen by the constructor, since the caption shows the set number plus
    // one.
    GameGui_SetCaption(lpSetButton, L"1");
    return Res_Ok;
}

// Runs the refresh each tick, but not while the window is hidden. Shortcuts can therefore go stale
// in that time, and Activate refreshes once before it shows the window.
Result CScene_Toolbar::MoveTime(float, DWORD)
{
    if (lpWindow && lpWindow->IsVisible())
        Refresh();
    return Res_Ok;
}

Result CScene_Toolbar::Activate(DWORD, void*)
{
    Refresh();
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CScene_Toolbar::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

// ---- Sets and shortcuts -------------------------------------------------------------

void CScene_Toolbar::WriteSet()
{
    // The set may change without a button to show it; dwSet is valid either way.
    if (!lpSetButton)
        return;
    wchar_t sz[16];
    // dwSet counts from 0 and the player sees it from 1.
    _snwprintf(sz, 15, L"%d", static_cast<int>(dwSet + 1));
    sz[15] = 0;
    GameGui_SetCaption(lpSetButton, sz);
}

Result CScene_Toolbar::NextSet()
{
    // Wraps from the last set to the first.
    dwSet = (dwSet + 1) % NumSets;
    WriteSet();
    return Res_Ok;
}

Result CScene_Toolbar::PreviousSet()
{
    // dwSet is unsigned, so zero is caught before the subtraction, which would otherwise wrap to a
    // huge index.
    dwSet = dwSet == 0 ? NumSets - 1 : dwSet - 1;
    WriteSet();
    return Res_Ok;
}

Result CScene_Toolbar::SelectSet(unsigned long s)
{
    // A refused number leaves both the current set and its caption as they were.
    if (s >= NumSets)
        return Res_Error;
    dwSet = s;
    WriteSet();
    return Res_Ok;
}

unsigned long CScene_Toolbar::SlotOf(const CG_Window* lpControl) const
{
    // The null test in the loop condition keeps a null control from matching a slot that was not
    // bound.
    for (unsigned long p = 0; lpControl && p < NumSlots; ++p)
        if (lpSlots[p] == lpControl)
            return p;
    return NoSlot;
}

unsigned long CScene_Toolbar::GetSlotUnderMouse() const
{
    CG_Renderer* r = GetGuiRenderer();
    if (!r || !r->GetGui() || !lpWindow || !lpWindow->IsVisible())
        return NoSlot;
    const float mx = r->GetGui()->GetMouseX(), my = r->GetGui()->GetMouseY();
    for (unsigned long p = 0; p < NumSlots; ++p)
    {
        // The left and top edges belong to the slot, the right and bottom edges do not, so a point
        // on the border of two adjoining slots hits one of them.
        const CG_Window* w = lpSlots[p];
        if (w && mx >= w->GetScreenX() && mx < w->GetScreenX() + w->GetWidth() && my >= w->GetScreenY() &&
            my < w->GetScreenY() + w->GetHeight())
            return p;
    }
    return NoSlot;
}

// Takes an index over all sets, not a slot. Bag shortcuts are the one kind passed on; active
// items, skills and empty shortcuts end here without a message.
void CScene_Toolbar::SendUse(unsigned long s)
{
    CDataBase_CreatureData* d = GetPlayerData();
    if (!d || s >= NumShortcuts)
        return;
    const SDataBase_Shortcut k = d->kShortcuts[s];
    if (k.dwSecond != Kind_Bag || k.dwFirst >= CDataBase_CreatureData::NumItems)
        return;
    // The message carries a pointer to this local, so the receiver has to read it before the call
    // returns.
    SDataBase_Shortcut kUse(k.dwFirst, Kind_Bag);
    SendMessageToParent(Report_Use, 0, &kUse);
}

// Turns a slot of the current set into a shortcut index: the sets lie one after another in
// kShortcuts, NumSlots apart. The result is Res_Ok even when the shortcut held nothing that
// SendUse passes on.
Result CScene_Toolbar::UseSlot(unsigned long p)
{
    if (p >= NumSlots || !GetPlayerData())
        return Res_Error;
    SendUse(p + dwSet * NumSlots);
    return Res_Ok;
}

// Stores the given index and kind in shortcut s. Loot is refused, and so is an index past the last
// shortcut.
Result CScene_Toolbar::GetSlotItem(unsigned long s, unsigned long dwIndex, unsigned long dwKind)
{
    CDataBase_CreatureData* d = GetPlayerData();
    if (s >= NumShortcuts || !d || dwKind == Kind_Loot)
        return Res_Error;
    // Removes the same entry from all sets first, so an item or skill sits in one shortcut at most
    // and dropping it again moves it. This must come before the write below, or it would erase the
    // new entry too.
    for (SDataBase_Shortcut& k : d->kShortcuts)
        if (k.dwFirst == dwIndex && k.dwSecond == dwKind)
            k = SDataBase_Shortcut();
    d->kShortcuts[s] = SDataBase_Shortcut(dwIndex, dwKind);
    return Res_Ok;
}

// Brings the experience bar and the shortcuts in line with the player's data. All the lookups come
// first, so an early error leaves both unchanged.
Result CScene_Toolbar::Refresh()
{
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* e = GetPlayerEntity();
    CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;
    CKyr_World* w = c ? c->GetWorld() : nullptr;
    if (!d || !w || !w->GetLevel() || !w->GetPlayerData())
        return Res_Error;
    // Allocated on first use and kept, so that the refresh on every visible tick does not allocate
    // again.
    if (!lpModified)
        lpModified = std::make_unique<CDataBase_CreatureData>();
    if (w->GetLevel()->GetModifiedCreatureData(e, *lpModified, nullptr, *w->GetPlayerData()) != Res_Ok)
        return Res_Error;
    if (lpExp)
    {
        lpExp->SetNumItems(CDataBase_Rules::GetExpForLevel(static_cast<unsigned long>(d->iLevel), *w->GetPlayerData()));
        // Negative experience is shown as 0; cast straight to unsigned it would become a huge
        // value.
        lpExp->SetCurrentItem(static_cast<unsigned long>(d->iExperience < 0 ? 0 : d->iExperience));
    }
    for (SDataBase_Shortcut& k : d->kShortcuts)
    {
        // Skills have no place in the inventory that could become empty, so they are left alone,
        // as are unset shortcuts.
        if (k.dwSecond != Kind_Bag && k.dwSecond != Kind_Active)
            continue;
        if (k.dwFirst == 0xFFFFFFFF)
            continue;
        // Gone, or an index past its kind's places (a stored fault).
        CDataBase_ItemInstance* i = GetShortcutItem(*d, k);
        // An item that was used up or moved leaves an empty place behind, and its shortcut is
        // cleared here. The shortcut does not follow the item to its new place.
        if (!i || i->wItemTemplate == 0xFFFF || i->wVariation == 0xFFFF)
            k = SDataBase_Shortcut();
    }
    return Res_Ok;
}

// ---- Messages ----------------------------------------------------------------------------

void CScene_Toolbar::MouseOver(unsigned long p)
{
    // Writes through the pointers in the mouse-over record, so the result goes straight to the
    // owner of that record. Both pointers are needed.
    CDataBase_CreatureData* d = GetPlayerData();
    const SItemSlotRecord& r = GetMouseOverItemRecord();
    if (!d || !r.lpIndex || !r.lpKind || p >= NumSlots)
        return;
    const SDataBase_Shortcut& k = d->kShortcuts[p + dwSet * NumSlots];
    // Skills and empty shortcuts leave the record untouched.
    if (GetShortcutItem(*d, k))
        *r.lpIndex = k.dwFirst, *r.lpKind = k.dwSecond;
}

// One click does two things, depending on the held item record: with nothing held it uses the
// shortcut, otherwise it puts the held entry there. Held loot does neither.
void CScene_Toolbar::UseOrDrop(unsigned long p)
{
    CDataBase_CreatureData* d = GetPlayerData();
    const SItemSlotRecord& r = GetHeldItemRecord();
    if (!d || !r.lpIndex || !r.lpKind || *r.lpKind == Kind_Loot)
        return;
    const unsigned long s = p + dwSet * NumSlots;
    // An index of 0xFFFFFFFF means an empty hand. A valid index without a kind is ignored below.
    if (*r.lpIndex == 0xFFFFFFFF)
        return SendUse(s);
    if (*r.lpKind == 0xFFFFFFFF)
        return;
    // The shortcut takes over the index and kind, and the item stays in its place. Resetting both
    // halves of the record below ends the holding.
    GetSlotItem(s, *r.lpIndex, *r.lpKind);
    *r.lpIndex = *r.lpKind = 0xFFFFFFFF;
}

GuiResult CScene_Toolbar::GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                             unsigned long dwParam, void* lpData)
{
    // Direct clicks are swallowed; the buttons and slots react to the copied record further down.
    if (dwMessage == Message_Clicked)
        return Processed;
    if (dwMessage == Message_Render)
    {
        // Draws once the window's children are done, so the icons lie on top of them. RenderSlots
        // has to run first: it resets kLast, which would wipe the cooldown frames if the order
        // were swapped, and it leaves the blend mode that RenderCooldowns draws with.
        if (lpReceiver == lpWindow && lpControl == lpWindow && (dwParam & GUIState_PostChildRender))
        {
            RenderSlots();
            RenderCooldowns();
        }
        return Processed;
    }
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    if (!k)
        return Unprocessed;
    // A click on either arrow carries on to the slot lookup, finds no slot and returns Unprocessed
    // after the set has changed.
    if (k->control && k->dwMessage == Message_Clicked && k->control == lpUp)
        NextSet();
    if (k->control && k->dwMessage == Message_Clicked && k->control == lpDown)
        PreviousSet();
    const unsigned long p = SlotOf(k->control);
    // Without a held item record the slots do not react at all; the arrows above still work.
    if (p == NoSlot || !GetHeldItemRecord().lpIndex)
        return Unprocessed;
    if (k->dwMessage == Message_MouseMove)
        MouseOver(p);
    else if (k->dwMessage == Message_Notify)
    {
        // A notify wraps a second record whose control can be a slot of its own, so the slot is
        // looked up again from the inner record and q is used from here on.
        const SG_CommandNotify* n = static_cast<const SG_CommandNotify*>(k->lpParam);
        if (!n)
            return Processed;
        const unsigned long q = SlotOf(n->control);
        CDataBase_CreatureData* d = GetPlayerData();
        if (q == NoSlot)
            return Unprocessed;
        if (!d)
            return Unprocessed;
        // A move over an empty shortcut is passed on as unprocessed. The right button clears the
        // shortcut but leaves the item where it is.
        if (n->dwMessage == Message_MouseMove)
        {
            if (IsEmptyShortcut(d->kShortcuts[q + dwSet * NumSlots]))
                return Unprocessed;
            MouseOver(q);
        }
        else if (n->dwMessage == Message_RButtonDown)
            d->kShortcuts[q + dwSet * NumSlots] = SDataBase_Shortcut();
        return Processed;
    }
    else if (k->dwMessage == Message_Clicked)
        UseOrDrop(p);
    return Unprocessed;
}

// ---- Drawing the slots ----------------------------------------------------------------

int CScene_Toolbar::IsDimmed(CDataBase_CreatureData& d, CDataBase_ItemInstance& kItem, CKyr_DynamicEntity* e,
                             int bBlocked)
{
    // A blocked player dims everything, before the item is even looked at.
    if (bBlocked)
        return 1;
    // Items other than spells are dimmed by the blocked state alone.
    if (kItem.wItemTemplate != kSpellTemplate)
        return 0;
    CKyrClient_Client* c = GetClient();
    CDataBase_Rules* lpRules = c ? c->GetWorld()->GetRules() : nullptr;
    if (!lpRules)
        return 0;
    const CDataBase_ItemInstance::CSpellData& s = kItem.kSpellData;
    unsigned long n = 0;
    float fSum = 0.0f;
    // Counts the filled links of the one category and adds up their multipliers for the spell's
    // area. Links of other categories, and those without a variation, do not add to the cost.
    for (const CDataBase_ItemInstance::CSpellData::SItemLink& l : s.kEffectLinks)
        if (l.dwCategory == kRuneCategory && l.dwVariation != 0xFFFFFFFF)
        {
            ++n;
            fSum += lpRules->GetSpellFaithMultiplier(l.dwVariation, s.wArea);
        }
    // Mana equal to the requirement is enough; one less dims the icon.
    if (d.iMana < lpRules->GetSpellFaithRequired(kItem.wLevel, n, fSum))
        return 1;
    // Distance matters for spells aimed at a creature; the rest are done after the mana test.
    if (s.wArea != CDataBase_ItemInstance::CSpellData::Area_TargetCreature)
        return 0;
    CKyr_Level* l = c->GetWorld()->GetLevel();
    const unsigned long long t = e->GetReferenceID();
    // The low 32 bits all set mean that there is no target, and without a target such a spell is
    // dimmed.
    if (!l || (t & 0xFFFFFFFFull) == 0xFFFFFFFFull)
        return 1;
    return IsDynamicEntityInReach(e, l->GetDynamicEntityByID(t)) ? 0 : 1;
}

// Draws in layers: icons, glow, slot numbers, stack counts, then the masks on top. Each layer runs
// over all slots, so its texture or font is set up once.
void CScene_Toolbar::RenderSlots()
{
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* e = GetPlayerEntity();
    CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CDataBase_Rules* lpRules = c ? c->GetWorld()->GetRules() : nullptr;
    // Reset ahead of the early return, so a frame that draws nothing does not keep the record of
    // the one before.
    kLast = SLastDraw();
    if (!d || !lpSR || !lpRules)
        return;
    // Worked out once, since it depends on the player and not on the slot.
    const int bBlocked = c->IsDynamicEntityStunned(e) == 1 || d->IsCursed(5) == 1;
    CGraphics_Texture* lpItems = hItems;
    SetWindowDrawStates(*lpSR);
    if (lpItems && lpItems->GetTexture())
        lpSR->SetTexture(lpItems->GetTexture(), 0);
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    // Remembers which slots hold an item for the glow and stack passes. An entry is set only where
    // lpSlots[p] exists, so those passes use the slot without testing it again.
    CDataBase_ItemInstance* lpDrawn[NumSlots] = {};
    for (unsigned long p = 0; p < NumSlots; ++p)
    {
        CDataBase_ItemInstance* i = lpSlots[p] ? GetShortcutItem(*d, d->kShortcuts[p + dwSet * NumSlots]) : nullptr;
        if (!i)
            continue;
        lpDrawn[p] = i;
        const int bDim = IsDimmed(*d, *i, e, bBlocked);
        // Bit p stands for slot p: slots 0 and 3 dimmed give 1 + 8 = 9.
        kLast.dwDimmed |= bDim ? 1ul << p : 0;
        // The item's own spell icon wins; 0xFFFF means it has none, and the rules supply the icon
        // instead.
        const unsigned long dwIcon = i->kSpellData.wIcon != 0xFFFF ? i->kSpellData.wIcon : lpRules->GetItemIcon(*i, 1);
        SIconCell k;
        // Without a texture or a valid cell the icon is left out, but the slot keeps its glow and
        // its stack count.
        if (lpItems && lpItems->GetTexture() &&
            GetIconCell(dwIcon, static_cast<float>(lpItems->GetWidth()), static_cast<float>(lpItems->GetHeight()), k))
        {
            if (bDim)
                lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 4);
            lpSR->AddTexturedAlphaQuad(lpSlots[p]->GetScreenX() + 2.0f, lpSlots[p]->GetScreenY() + 3.0f, kIconSize,
                                       kIconSize, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, 1.0f);
            kLast.dwIcons |= 1ul << p;
            // Blend 1 is back for the next slot (it is already, after a
            // bright icon).
            if (bDim)
                lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
        }
    }
    float fTime = 0.0f, fAlpha = 0.0f;
    if (c->BeginItemGlowRender(fTime, fAlpha) == Res_Ok)
    {
        for (unsigned long p = 0; p < NumSlots; ++p)
            if (lpDrawn[p])
                c->ItemGlowRender(lpSlots[p]->GetScreenX() + 2.0f, lpSlots[p]->GetScreenY() + 3.0f, kIconSize, kIconSize,
                                  fTime, fAlpha, lpDrawn[p], static_cast<int>(p));
        c->EndItemGlowRender();
    }
    SFontData kData;
    kData.bRender = 1;
    kData.dwFlags = 12;
    kData.Color = CMath_Color(1.0f, 0.8706f, 0.4706f, 1.0f);
    wchar_t sz[16];
    CGraphics_Font* lpNumbers = hNumberFont;
    if (lpNumbers && lpNumbers->Begin() == Res_Ok)
    {
        for (unsigned long p = 0; p < NumSlots; ++p)
            if (lpSlots[p])
            {
                // The tenth slot is labelled 0: p 9 gives 10 % 10. Empty slots get their number as
                // well.
                _snwprintf(sz, 15, L"%u", static_cast<unsigned>((p + 1) % 10));
                sz[15] = 0;
                lpNumbers->Render(lpSlots[p]->GetScreenX() + 47.0f, lpSlots[p]->GetScreenY() + 49.0f, &kData, sz);
            }
        lpNumbers->End();
    }
    CGraphics_Font* lpStacks = hStackFont;
    if (lpStacks && lpStacks->Begin() == Res_Ok)
    {
        // A single item shows no count; numbers start at 2.
        for (unsigned long p = 0; p < NumSlots; ++p)
            if (lpDrawn[p] && lpDrawn[p]->wNumItems >= 2)
            {
                _snwprintf(sz, 15, L"%u", static_cast<unsigned>(lpDrawn[p]->wNumItems));
                sz[15] = 0;
                lpStacks->RenderAligned(lpSlots[p]->GetScreenX() - 3.0f, lpSlots[p]->GetScreenY() + 3.0f, 50.0f, 20.0f,
                                        &kData, sz);
            }
        lpStacks->End();
    }
    // The entity is not null here, because its creature data was tested at the top. RenderMasks
    // depends on that and does not check again.
    RenderMasks(e);
}

// ---- Cooldowns ---------------------------------------------------------------------------

void CScene_Toolbar::RenderCooldowns()
{
    CKyrClient_Client* c = GetClient();
    CDataBase_CreatureData* d = GetPlayerData();
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CDataBase_Rules* lpRules = c ? c->GetWorld()->GetRules() : nullptr;
    // Cleared before the early return and the skips below, so a slot without a cooldown reads as
    // NoCooldownFrame.
    for (unsigned long& f : kLast.dwFrames)
        f = NoCooldownFrame;
    if (!d || !lpSR || !lpRules)
        return;
    CGraphics_Texture* lpTexture = hCooldown;
    // Without the texture the frames are still worked out and recorded, and just the drawing is
    // skipped. The sizes fall back to 1 so that nothing is divided by zero.
    const int bTexture = lpTexture && lpTexture->GetTexture() && lpTexture->GetWidth() && lpTexture->GetHeight();
    if (bTexture)
        lpSR->SetTexture(lpTexture->GetTexture(), 0);
    const float tw = bTexture ? static_cast<float>(lpTexture->GetWidth()) : 1.0f;
    const float th = bTexture ? static_cast<float>(lpTexture->GetHeight()) : 1.0f;
    for (unsigned long p = 0; p < NumSlots; ++p)
    {
        if (!lpSlots[p])
            continue;
        const SDataBase_Shortcut& k = d->kShortcuts[p + dwSet * NumSlots];
        unsigned long dwCooldown = 0xFFFFFFFF;
        if (CDataBase_ItemInstance* i = GetShortcutItem(*d, k))
        {
            CDataBase_ItemCategory::CItem* v = nullptr;
            // An item the rules do not know has no cooldown to show.
            if (lpRules->GetItemData(*i, nullptr, &v, nullptr, nullptr, nullptr) != Res_Ok || !v)
                continue;
            // The item's own group is the default. A spell replaces it by the cooldown of its
            // area, so its group may be unset; any other item without a group is skipped.
            dwCooldown = v->dwCooldownGroup;
            if (i->wItemTemplate == kSpellTemplate)
                dwCooldown = GetSpellCooldown(i->kSpellData.wArea);
            else if (dwCooldown == 0xFFFFFFFF)
                continue;
        }
        else if (k.dwSecond == Kind_Skill)
        {
            // A skill reaches its cooldown in two steps: the skill's type picks a group, and the
            // group names the cooldown. Each index is checked before it is used, since the
            // shortcut's value comes from stored player data.
            auto& kSkills = lpRules->GetSkillTemplate();
            auto& kGroups = lpRules->GetSkillGroupTemplate();
            if (k.dwFirst >= kSkills.GetNumItems())
                continue;
            const unsigned long g = kSkills[k.dwFirst]->dwType;
            if (g >= kGroups.GetNumItems() || kGroups[g]->dwCooldown >= kNumActionCooldowns)
                continue;
            dwCooldown = kGroups[g]->dwCooldown;
        }
        else
            continue;
        // An item's group may lie past the arrays. It then keeps these defaults, 0 out of a length
        // of 1, and nothing is read out of bounds.
        float R = 0.0f, L = 1.0f;
        if (dwCooldown < kNumActionCooldowns)
            R = d->fCooldowns[dwCooldown], L = d->fCooldownLengths[dwCooldown];
        const unsigned long f = GetCooldownFrame(L, R);
        kLast.dwFrames[p] = f;
        if (f == NoCooldownFrame || !bTexture)
            continue;
        // The frames lie in rows of eight cells, 64 texels square. Frame 11 is column 3 of row 1,
        // so its cell starts at texel (192, 64).
        lpSR->AddTexturedAlphaQuad(lpSlots[p]->GetScreenX() + 2.0f, lpSlots[p]->GetScreenY() + 3.0f, 52.0f, 50.0f,
                                   (f % 8) * 64.0f / tw, (f / 8) * 64.0f / th, 64.0f / tw, 64.0f / th, 0.75f);
    }
}

// ---- Masks ---------------------------------------------------------------------------------

void CScene_Toolbar::RenderMasks(CKyr_DynamicEntity* e)
{
    CKyrClient_Client* c = GetClient();
    CDataBase_PlayerData* p = c ? c->GetWorld()->GetPlayerData() : nullptr;
    CG_Renderer* r = GetGuiRenderer();
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!p || !r || !lpWindow || !lpSR)
        return;
    const CMath_Vector3& v = e->GetVS()->kPosition;
    // The distance is taken on the ground plane, so height plays no part. The callback tells which
    // legendary items already exist.
    const float d = LegendaryDistance(v.x, v.z, [p](unsigned long i) { return p->DoesLegendaryItemExist(i) == 1; });
    kLast.fDistance = d;
    kLast.bActiveMasks = d < 80.0f;
    const float x = lpWindow->GetScreenX(), y = lpWindow->GetScreenY(), w = lpWindow->GetWidth();
    // The two masks mirror each other: both reach 76 units beyond the window and 88 into it.
    TRectangle<float> kLeft(x - 76.0f, y - 21.0f, 164.0f, 97.0f), kRight(x + w - 88.0f, y - 21.0f, 164.0f, 97.0f);
    // Picks the pair in hMasks: 0 and 1 are the plain masks, 2 and 3 the active ones.
    const unsigned long a = kLast.bActiveMasks ? 2 : 0;
    if (!hMasks[a].IsEmpty())
        r->RenderLayout(hMasks[a], kLeft, 1.0f, 0, L"", &oMask);
    if (!hMasks[a + 1].IsEmpty())
        r->RenderLayout(hMasks[a + 1], kRight, 1.0f, 0, L"", &oMask);
    CGraphics_Texture* lpLens = hLens;
    // Lenses need a distance below 50, which is inside the 80 of the active masks, so they appear
    // together with those. Written as a negated test, it also stops on a distance that is not a
    // number.
    if (!(d < 50.0f) || !lpLens || !lpLens->GetTexture())
        return;
    kLast.bLens = 1;
    lpSR->SetTexture(lpLens->GetTexture(), 0);
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 2);
    // The remainder keeps the value small enough for a float to hold exactly and makes the pulse
    // last ten seconds. At 2500 the sine is 1 and q is 1; at 7500 it is -1 and q is 0.
    const float t = static_cast<float>(timeGetTime() % 10000);
    const float q = (std::sin(t * 0.0001f * 2.0f * 3.14159265f) + 1.0f) * 0.5f;
    // Two lenses on each side of the window, sharing one brightness.
    for (float lx : {x - 91.0f, x - 59.0f, x + w - 20.0f, x + w + 12.0f})
        lpSR->AddTexturedAlphaQuad(lx, y - 20.0f, 80.0f, 80.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, CMath_Color(q, q, q, 1.0f));
    // Puts back blend mode 1 and the item texture. RenderCooldowns draws next and does not set a
    // blend mode of its own.
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    if (CGraphics_Texture* lpItems = hItems)
        if (lpItems->GetTexture())
            lpSR->SetTexture(lpItems->GetTexture(), 0);
}
