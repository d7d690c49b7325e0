// Sections: the sound table and the rules; resources and binding; opening
// and closing; messages; drawing; the item under the mouse and the drag.
#include "game_scene_pickup.h"

#include "game_gui_controls.h"
#include "game_item_drawing.h"
#include "game_scene_inventory.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_system_timer.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <string>

// ---- The sound table and the rules ---------------------------------------------------

namespace
{
typedef CScene_PickUp P;

// The stored order: chest_open a-f, chest_close a-f, wood_box a-i, barrel
// a-k, basket a-f, creature_loot_a.
struct SSoundGroup
{
    // The file name without its letter and extension; SoundPath adds "_a", "_b" and so on.
    const wchar_t* lpStem;
    unsigned long dwCount;
};
// Order and counts fix the indices used everywhere else: the constants below are the running sums
// of the counts (0, 6, 12, 21, 32, 38). Growing a group shifts every later start, and the path
// array must still hold the total, now 39.
const SSoundGroup kGroups[] = {{L"chest_open", 6}, {L"chest_close", 6}, {L"wood_box", 9},
                               {L"barrel", 11},    {L"basket", 6},      {L"creature_loot", 1}};
const unsigned long kChestOpen = 0, kChestClose = 6, kWoodBox = 12, kBarrel = 21, kBasket = 32, kCreature = 38;

// Builds the whole path table on the first call, taking an empty first entry as the sign that it
// is not filled yet. The strings do not change afterwards, so the pointers GetSoundPath hands out
// stay valid. Index 14, for example, is the third wood_box entry and ends in "wood_box_c.wav".
std::wstring& SoundPath(unsigned long i)
{
    static std::wstring s_kPaths[P::NumSounds];
    if (s_kPaths[0].empty())
    {
        unsigned long n = 0;
        for (const SSoundGroup& g : kGroups)
            for (unsigned long j = 0; j < g.dwCount; ++j)
                s_kPaths[n++] = std::wstring(L">sounds\\kyr\\object_interaction\\") + g.lpStem + L"_" +
                                static_cast<wchar_t>(L'a' + j) + L".wav";
    }
    return s_kPaths[i];
}

// Turns an offset into a cell number from 0 to 4 for cells 50 wide. Offsets outside the grid stick
// to the nearest edge cell: -3 gives 0, 199.9 gives 3 and 600 gives 4.
unsigned long Column(float f)
{
    // Written as a negated test so that a NaN also ends up in cell 0.
    if (!(f > 0.0f))
        return 0;
    const float c = std::floor(f) / 50.0f;
    // The upper bound is tested before the cast, so a huge offset never reaches the conversion to
    // an integer.
    return c >= 4.0f ? 4 : static_cast<unsigned long>(c);
}
} // namespace

const wchar_t* CScene_PickUp::GetSoundPath(unsigned long i) { return i < NumSounds ? SoundPath(i).c_str() : nullptr; }

// Each set is the opening range followed by the closing range, as first index and count. Kind 3
// alone has different ranges for the two. An unknown kind gets empty ranges, which PickSound turns
// into NoSound, so the window opens and closes silently.
CScene_PickUp::SSoundSets CScene_PickUp::GetSoundSets(unsigned long k)
{
    switch (k)
    {
        case 0: return {kWoodBox, 9, kWoodBox, 9};
        case 1: return {kBasket, 6, kBasket, 6};
        case 2: return {kBarrel, 11, kBarrel, 11};
        case 3: return {kChestOpen, 6, kChestClose, 6};
        case 4: return {kCreature, 1, kCreature, 1};
        default: return {0, 0, 0, 0};
    }
}

unsigned long CScene_PickUp::PickSound(unsigned long dwFirst, unsigned long dwCount, int iRandom)
{
    if (!dwCount)
        return NoSound;
    // A negative random value is mirrored by -(i + 1), which maps -1 to 0 and cannot overflow even
    // for the smallest int. With first 12, count 9 and random 20, the remainder is 2 and the
    // result is 14.
    return dwFirst + static_cast<unsigned long>(iRandom < 0 ? -(iRandom + 1) : iRandom) % dwCount;
}

// The shifts of 2 and 1 skip the inset of the background before the division into cells. For dx =
// 120 and dy = 60 the columns of 118 and 59 are 2 and 1, which gives slot Columns + 2.
unsigned long CScene_PickUp::SlotAt(float dx, float dy) { return Column(dx - 2.0f) + Columns * Column(dy - 1.0f); }

// ---- Resources and binding ---------------------------------------------------------

CScene_PickUp::CScene_PickUp()
    : lpClose(nullptr), lpTakeAll(nullptr), lpBackground(nullptr), lpSounds{}, dwKind(0), dwPressTime(0)
{
}

CScene_PickUp::~CScene_PickUp() {}

// Missing managers are skipped and the result is still Res_Ok, so the drawing and sound code tests
// its resources again before use.
Result CScene_PickUp::Create()
{
    if (auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
    {
        t->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        t->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
    }
    if (auto* f = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
        f->CreateResource(hCountFont, L">fonts\\minion_12.txt", 0, 3);
    auto* lpTree = GetAudio() ? GetAudio()->GetSoundManager() : nullptr;
    // Sounds are stored under the index of their path, which lets the ranges of GetSoundSets
    // address lpSounds directly.
    for (unsigned long i = 0; i < NumSounds && lpTree; ++i)
        lpSounds[i] = lpTree->CreateResource(GetSoundPath(i), 0);
    return Res_Ok;
}

Result CScene_PickUp::Destroy()
{
    // Assigning empty handles drops this scene's references before the base class is torn down;
    // the sound pointers are merely cleared.
    hGuiTexture = TextureRef();
    hItemsTexture = TextureRef();
    hCountFont = FontRef();
    for (CAudio_Sound*& s : lpSounds)
        s = nullptr;
    return CScene_GameWindow::Destroy();
}

Result CScene_PickUp::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpTakeAll = FindControl<CG_Window>(L"take_all");
    lpBackground = FindControl<CG_Window>(L"items_background");
    return Res_Ok;
}

// ---- Opening and closing -------------------------------------------------------------

void CScene_PickUp::Play(unsigned long dwFirst, unsigned long dwCount)
{
    // The choice is remembered even when that sound did not load; the test below then skips
    // playback.
    dwLastSound = dwCount ? PickSound(dwFirst, dwCount, std::rand()) : NoSound;
    if (dwLastSound < NumSounds && lpSounds[dwLastSound])
        lpSounds[dwLastSound]->Play(0);
}

Result CScene_PickUp::Activate(DWORD dwParam, void*)
{
    // Kept because Deactivate needs the same kind to choose the closing sound.
    dwKind = dwParam;
    if (lpWindow)
        lpWindow->Show();
    const SSoundSets s = GetSoundSets(dwKind);
    Play(s.dwOpenFirst, s.dwOpenCount);
    return Res_Ok;
}

Result CScene_PickUp::Deactivate(DWORD, void*)
{
    // A window that is already hidden ends here, so closing twice neither hides it again nor
    // repeats the closing sound.
    if (!lpWindow || !lpWindow->IsVisible())
        return Res_Ok;
    lpWindow->Hide();
    const SSoundSets s = GetSoundSets(dwKind);
    Play(s.dwCloseFirst, s.dwCloseCount);
    return Res_Ok;
}

// ---- Messages ------------------------------------------------------------------------

void CScene_PickUp::Report(unsigned long dwType, unsigned long dwSlot)
{
    // The shortcut lives on this stack frame, so the receiver may use the pointer during the call
    // but must not keep it. Type 1 alone passes it; for the other types the slot argument is
    // dropped.
    SDataBase_Shortcut k(dwSlot, Kind_Loot);
    SendMessageToParent(dwType, 0, dwType == 1 ? &k : nullptr);
}

// Without a background or mouse the answer is 0, which cannot be told from the first slot, so
// callers must make sure of the background themselves.
unsigned long CScene_PickUp::MouseSlot() const
{
    if (!lpBackground || !GetMouse())
        return 0;
    return SlotAt(GetMouse()->GetMouseX() - lpBackground->GetScreenX(),
                  GetMouse()->GetMouseY() - lpBackground->GetScreenY());
}

// Mouse events arrive here in two forms: directly as a move or click, or wrapped in
// Message_Notify, which the switch unpacks. Other messages are left unprocessed.
GuiResult CScene_PickUp::OnBackground(const SG_CommandNotify& n)
{
    const unsigned long s = MouseSlot();
    const auto Hover = [&] {
        if (kMouseOver.lpIndex)
            *kMouseOver.lpIndex = s;
        if (kMouseOver.lpKind)
            *kMouseOver.lpKind = Kind_Loot;
    };
    if (n.dwMessage == Message_MouseMove)
        Hover();
    else if (n.dwMessage == Message_Clicked)
        Report(1, s);
    else if (n.dwMessage != Message_Notify)
        return Unprocessed;
    // For a direct message the switch gets 0xFFFFFFFF and falls to the default, so an event
    // handled above is not handled again.
    switch (n.dwMessage == Message_Notify ? GameGui_NotifiedMouseMessage(&n) : 0xFFFFFFFF)
    {
        case Message_MouseMove: Hover(); break;
        case Message_LButtonDown:
            Report(1, s);
            // Starts the delay that RenderItems waits out before it draws the dragged icon.
            dwPressTime = Sys_GetTimerMilliseconds();
            break;
        case Message_LButtonUp:
            // The parent is told first and the held pair is reset afterwards, so the pair is still
            // untouched when the message goes out.
            Report(3, 0);
            if (kHeld.lpIndex)
                *kHeld.lpIndex = NoSlot;
            if (kHeld.lpKind)
                *kHeld.lpKind = NoSlot;
            break;
        default: break;
    }
    return Processed;
}

GuiResult CScene_PickUp::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                            unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Render)
    {
        // Contents are drawn in the pass after the children, so they land on top of the background
        // control. Render messages for other controls are consumed without drawing.
        if (lpWindow && lpControl == lpWindow && (dwParam & GUIState_PostChildRender) && lpData)
            RenderContents(*static_cast<const TRectangle<float>*>(lpData));
        return Processed;
    }
    const SG_CommandNotify* n = GameGui_CopiedRecord(dwMessage, lpData);
    CG_Window* c = n ? n->control : nullptr;
    // This also keeps a control that was not found, and is therefore null, from matching the
    // comparisons below.
    if (!c)
        return Unprocessed;
    GuiResult r = Unprocessed;
    if (c == lpClose && n->dwMessage == Message_Clicked)
    {
        // The window is hidden and the closing sound started before the parent hears of it; a
        // Deactivate from the parent in response then does nothing.
        Deactivate(0, nullptr);
        Report(4, 0);
        r = Processed;
    }
    if (c == lpTakeAll && n->dwMessage == Message_Clicked)
    {
        Report(2, 0);
        r = Processed;
    }
    if (c == lpBackground && OnBackground(*n) == Processed)
        r = Processed;
    return r;
}

// ---- Drawing -------------------------------------------------------------------------

CDataBase_ItemHolder* CScene_PickUp::Holder() const
{
    CKyrClient_Client* c = GetClient();
    return c && GetPlayerData() ? c->GetWorld()->GetCurrentItemHolder() : nullptr;
}

namespace
{
// The icon cell of an item; 0 when there is none or it lies past the atlas.
int IconCell(CDataBase_Rules* r, const CDataBase_ItemInstance& i, CGraphics_Texture* t, CScene_GameWindow::SIconCell& k)
{
    if (!t || !t->GetTexture() || i.IsEmpty())
        return 0;
    // The container's icons follow the bag's rule: the spell's icon first.
    const unsigned short w = CScene_Inventory::BagIcon(r, i);
    // The small tolerance accepts a cell that ends exactly on the atlas edge despite rounding. The
    // coordinates are read only after GetIconCell has succeeded.
    return CScene_GameWindow::GetIconCell(w, static_cast<float>(t->GetWidth()), static_cast<float>(t->GetHeight()),
                                          k) &&
           k.u1 <= 1.0001f && k.v1 <= 1.0001f;
}
} // namespace

// Layers are issued from bottom to top: the white hover frame, icons, glow, stack counts and last
// the yellow frame of the held slot. A holder from Holder() implies a client, which is why c is
// not tested separately.
Result CScene_PickUp::RenderContents(const TRectangle<float>& kClient)
{
    CDataBase_ItemHolder* h = Holder();
    CKyrClient_Client* c = GetClient();
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!h || !sr)
        return Res_Ok;
    CDataBase_Rules* r = c->GetWorld()->GetRules();
    CGraphics_Texture* lpGui = hGuiTexture;
    CGraphics_Texture* lpItems = hItemsTexture;
    const auto IconX = [&](unsigned long i) { return kClient.x + 32.0f + Cell * (i % Columns); };
    const auto IconY = [&](unsigned long i) { return kClient.y + 67.0f + Cell * (i / Columns); };
    const auto FrameAt = [&](unsigned long i, const CMath_Color& kColour) {
        // The bound check makes an index outside the slots draw no frame.
        if (lpBackground && i < NumSlots)
            ItemDrawing::Frame(*sr, lpGui, lpBackground->GetScreenX() + 1.0f + Cell * (i % Columns),
                               lpBackground->GetScreenY() + 1.0f + Cell * (i / Columns), Cell, Cell, 0.5f, kColour);
    };
    SetWindowDrawStates(*sr);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    if (kMouseOver.lpKind && *kMouseOver.lpKind == Kind_Loot && kMouseOver.lpIndex)
        FrameAt(*kMouseOver.lpIndex, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    SIconCell k;
    for (unsigned long i = 0; i < NumSlots; ++i)
        if (IconCell(r, h->kItems[i], lpItems, k))
        {
            sr->SetTexture(lpItems->GetTexture(), 0);
            // The last coordinates are the extent of the cell, not its far corner, hence the
            // differences.
            sr->AddTexturedAlphaQuad(IconX(i), IconY(i), Cell, Cell, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, 1.0f);
        }
    float fTime = 0.0f, fAlpha = 0.0f;
    if (c->BeginItemGlowRender(fTime, fAlpha) == Res_Ok)
    {
        for (unsigned long i = 0; i < NumSlots; ++i)
            c->ItemGlowRender(IconX(i), IconY(i), Cell, Cell, fTime, fAlpha, &h->kItems[i], static_cast<int>(i));
        c->EndItemGlowRender();
    }
    CGraphics_Font* f = hCountFont;
    if (f && f->Begin() == Res_Ok)
    {
        SFontData kData;
        kData.dwFlags = FDF_Right | FDF_Bottom;
        kData.Color = CMath_Color(1.0f, 0.8706f, 0.4706f, 1.0f);
        wchar_t sz[16];
        for (unsigned long i = 0; i < NumSlots; ++i)
        {
            const CDataBase_ItemInstance& e = h->kItems[i];
            // Empty slots and single items show no number; counts start at 2.
            if (e.wItemTemplate == CDataBase_ItemInstance::Empty || e.wVariation == CDataBase_ItemInstance::Empty ||
                e.wNumItems <= 1)
                continue;
            _snwprintf(sz, 15, L"%u", static_cast<unsigned>(e.wNumItems));
            // _snwprintf writes no terminator when the text fills the limit, so the last element
            // is set by hand.
            sz[15] = 0;
            f->RenderAligned(IconX(i), IconY(i) + 3.0f, Cell, 20.0f, &kData, sz);
        }
        f->End();
    }
    if (kHeld.lpKind && *kHeld.lpKind == Kind_Loot && kHeld.lpIndex)
        FrameAt(*kHeld.lpIndex, CMath_Color(1.0f, 1.0f, 0.0f, 1.0f));
    return Res_Ok;
}

// ---- The item under the mouse and the drag --------------------------------------------

unsigned long CScene_PickUp::GetItemUnderMouse(unsigned long* lpIndex, unsigned long* lpKind)
{
    // Compares the window under the mouse instead of testing coordinates, so a window covering the
    // panel blocks the hit. On a miss both outputs stay untouched.
    if (!lpBackground || CG_Window::GetMouseOverWindow() != lpBackground)
        return 0;
    if (lpIndex)
        *lpIndex = MouseSlot();
    if (lpKind)
        *lpKind = Kind_Loot;
    return 1;
}

// Draws the held item at the cursor once the button has been down for DragDelay, so a short click
// shows no dragged icon.
Result CScene_PickUp::RenderItems()
{
    CKyrClient_Client* c = GetClient();
    CDataBase_ItemHolder* h = c && GetPlayerEntity() ? c->GetWorld()->GetCurrentItemHolder() : nullptr;
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    // The pointers are tested before they are read, and the slot range before it indexes kItems
    // below.
    if (!h || !sr || !GetMouse() || !kHeld.lpKind || !kHeld.lpIndex || *kHeld.lpKind != Kind_Loot ||
        *kHeld.lpIndex >= NumSlots || Sys_GetTimerMilliseconds() - dwPressTime < DragDelay)
        return Res_Ok;
    CDataBase_ItemInstance& i = h->kItems[*kHeld.lpIndex];
    CGraphics_Texture* lpItems = hItemsTexture;
    SIconCell k;
    if (!IconCell(c->GetWorld()->GetRules(), i, lpItems, k))
        return Res_Ok;
    ItemDrawing::HeldAtCursor(*sr, *c, hGuiTexture, lpItems, k, &i, GetMouse()->GetMouseX(), GetMouse()->GetMouseY());
    return Res_Ok;
}
