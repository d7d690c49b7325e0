// Sections: the rules; resources and binding; opening and closing; drops
// and clicks; drawing.
#include "game_scene_unlock.h"

#include "game_gui_controls.h"
#include "game_systemdata_client.h"
#include "game_window_scripts.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_math_tables.h"
#include "core_scriptsystem_system.h"
#include "core_system_language.h"
#include "core_system_timer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

// ---- The rules -----------------------------------------------------------------------

namespace
{
// Each value from 0 to 8 stands here exactly four times, so a rune number built from it stays
// within the nine of its mode. MakeLock reads 25 consecutive entries, wrapping from index 35 to 0.
const unsigned long kT36[36] = {8, 7, 4, 6, 3, 2, 5, 1, 0, 1, 6, 4, 0, 3, 2, 5, 8, 7,
                                1, 3, 5, 6, 2, 0, 7, 8, 4, 6, 8, 0, 3, 4, 1, 2, 5, 7};
// Each value from 0 to 9 stands here twice. MakeLock adds 27, so the results run from 27 to 36 and
// can never equal ActivationKey, 37.
const unsigned long kT20[20] = {0, 1, 9, 0, 2, 8, 7, 5, 6, 3, 1, 6, 4, 8, 9, 3, 7, 2, 4, 5};
// Ordered by iMode: 0, 1 and 2 index it directly, and RenderLock takes the last entry for every
// other mode.
const wchar_t* const kEmblems[CScene_Unlock::NumEmblems] = {
    L">textures\\kyr\\unlock_perun.tga", L">textures\\kyr\\unlock_svarog.tga", L">textures\\kyr\\unlock_veles.tga",
    L">textures\\kyr\\unlock_activation.tga"};
const wchar_t* const kLayoutPaths[CScene_Unlock::NumLayouts] = {
    L"gamedata\\kyr\\guielements\\panels\\single_item_background.guielement",
    L"gamedata\\kyr\\guielements\\spellbook\\link_vertical.guielement",
    L"gamedata\\kyr\\guielements\\spellbook\\link_horizontal.guielement",
    L"gamedata\\kyr\\guielements\\arrus12_basic.guielement",
    L"gamedata\\kyr\\guielements\\craft\\text_box_short.guielement"};
// Must keep the order of the Sound enum, because Play and GetSoundPath index by Sound_* value.
const wchar_t* const kSounds[CScene_Unlock::NumSounds] = {
    L"sounds\\kyr\\gui\\unlock\\unlock.wav", L"sounds\\kyr\\gui\\unlock\\unlock_fail.wav",
    L"sounds\\kyr\\gui\\unlock\\rune_drop.wav", L"sounds\\kyr\\gui\\unlock\\rune_miss.wav"};
enum : unsigned long
{
    // The two Layout values are positions in kLayoutPaths and must move with that table; the two
    // Output values are what Resume hands to the waiting script.
    Layout_LinkVertical = 1,
    Layout_LinkHorizontal = 2,
    Message_LostItem = 23,
    Output_Success = 0,
    Output_Failed = 1,
};
// One half at 0xFFFFFFFF is enough to make a slot empty, so {0xFFFFFFFF, 0} is empty while {0, 0},
// bag place 0, is filled.
bool Filled(const SDataBase_Shortcut& s) { return s.dwFirst != 0xFFFFFFFF && s.dwSecond != 0xFFFFFFFF; }
} // namespace

unsigned long CScene_Unlock::Saturate(float fFactor, float fValue)
{
    // The sign is dropped before rounding down: factor 17 and value -1.5 give 25.5, hence 25.
    const double d = std::floor(static_cast<double>(fFactor) * std::fabs(static_cast<double>(fValue)));
    // Written as a negated comparison because NaN fails every comparison and so lands here too.
    if (!(d >= 0.0))
        return 0;
    // The clamp has to come before the cast, since converting a double beyond the integer's range
    // is undefined.
    return d >= 4294967295.0 ? 0xFFFFFFFFul : static_cast<unsigned long>(d);
}

unsigned long CScene_Unlock::KeyVariationAt(const CMath_Vector3& p)
{
    // Position (1, 2, 3) gives Z = 93, Y = 58, X = 23; 651 + 174 + 23 = 848, and 848 % 13 = 3. The
    // 32-bit type makes large sums wrap the same way wherever unsigned long is wider.
    const uint32_t Z = Saturate(31.0f, p.z), Y = Saturate(29.0f, p.y), X = Saturate(23.0f, p.x);
    return static_cast<uint32_t>(7u * Z + 3u * Y + X) % 13u;
}

CScene_Unlock::SLock CScene_Unlock::MakeLock(int iMode, const CMath_Vector3& p)
{
    // Mode 1 at (1, 2, 3) gives a = 17, c = 26, e = 33. The table index for slot 0 is (17 + 78 +
    // 231) % 36 = 2, kT36[2] is 4, and the rune number is 9 + 4 = 13. The start is 50 % 10 = 0 and
    // the end 266 % 10 + 15 = 21.
    const uint32_t a = Saturate(17.0f, p.x), c = Saturate(13.0f, p.y), e = Saturate(11.0f, p.z);
    SLock k;
    for (uint32_t i = 0; i < NumSlots; ++i)
    {
        if (iMode == Mode_Activation)
        {
            // Each slot weighs the coordinates by its own primes, so the slots do not step through
            // the table one after another as they do in the other modes. The sum may wrap at 32
            // bits, which is well defined for unsigned values.
            const uint32_t s = 7u * e * static_cast<uint32_t>(Math_GetPrime(i + 17)) +
                               3u * c * static_cast<uint32_t>(Math_GetPrime(i + 11)) +
                               a * static_cast<uint32_t>(Math_GetPrime(i + 2));
            k.dwRunes[i] = 27 + kT20[s % 20u];
        }
        else
            k.dwRunes[i] =
                9u * static_cast<uint32_t>(iMode) + kT36[static_cast<uint32_t>(a + 3u * c + 7u * e + i) % 36u];
    }
    if (iMode == Mode_Activation)
    {
        // The start falls in row 0 (slots 0 to 4) and the end in row 4 (slots 20 to 24), so the
        // two never coincide.
        k.dwStart = static_cast<uint32_t>(a + e) % 5u;
        k.dwEnd = static_cast<uint32_t>(3u * a + 7u * c + 11u * e) % 5u + 20;
    }
    else
    {
        // The start falls in rows 0 and 1 (slots 0 to 9) and the end in rows 3 and 4 (slots 15 to
        // 24). Neither can be the centre, 12, which UpdatePath blocks in these modes.
        k.dwStart = static_cast<uint32_t>(a + e) % 10u;
        k.dwEnd = static_cast<uint32_t>(3u * a + 7u * c + e) % 10u + 15;
    }
    return k;
}

float CScene_Unlock::GlowOffset(unsigned long k, unsigned long ms)
{
    // The remainder is taken while the value is still an integer; a large millisecond count would
    // lose its low digits as a float. One cycle lasts 5000 ms.
    const float t = static_cast<float>(ms % 5000) * 0.0002f;
    // The result swings between -40 and -20, and each slot is 0.732 radians ahead of the one
    // before. Slot 0 at 1250 ms is at the sine's peak and gives -20. Being negative, the inset
    // enlarges the quad in RenderPulse.
    return 10.0f * std::sin(0.732f * static_cast<float>(k) + 6.2831853f * t) - 30.0f;
}

const wchar_t* CScene_Unlock::GetSoundPath(unsigned long s) { return s < NumSounds ? kSounds[s] : nullptr; }

void CScene_Unlock::GetKey(unsigned long& dwCategory, unsigned long& dwVariation) const
{
    // Both outputs are set first, so the early return below leaves NoKey in both.
    dwCategory = dwVariation = NoKey;
    if (iMode == Mode_Activation)
    {
        dwCategory = RuneCategory;
        dwVariation = ActivationKey;
        return;
    }
    CKyrClient_Client* c = GetClient();
    CDataBase_ItemCategory* t = c ? c->GetWorld()->GetRules()->GetBasicItemTemplate().Get(KeyCategory) : nullptr;
    const unsigned long n = t ? t->GetNumVariations() : 0;
    if (!n)
        return;
    dwCategory = KeyCategory;
    // KeyVariationAt yields 0 to 12, which may exceed what the category holds; with two
    // variations, 3 becomes 1. The test above keeps n from being zero here.
    dwVariation = GetKeyVariation() % n;
}

// ---- Resources and binding --------------------------------------------------------------

CScene_Unlock::CScene_Unlock()
    : lpClose(nullptr), lpArea(nullptr), lpUnlock(nullptr), lpTitle(nullptr), lpSlotControls{}, dwRunes{}, dwStart(0),
      dwEnd(0), iMode(0), vPosition(0.0f, 0.0f, 0.0f), lpSounds{}
{
    SetSlotReferences(kSlots, NumSlots);
}

CScene_Unlock::~CScene_Unlock() { DeleteOwnSounds(lpSounds, NumSounds); }

Result CScene_Unlock::Create()
{
    // Without graphics or a GUI renderer the matching handles simply stay unset, and the drawing
    // code tests its textures before using them.
    if (auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
    {
        t->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
        t->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        t->CreateResource(hParticleTexture, L">materials\\kyr\\sfx\\particles_64x64.dds", 1024, 3);
        for (unsigned long i = 0; i < NumEmblems; ++i)
            t->CreateResource(hEmblems[i], kEmblems[i], 0, 3);
    }
    if (CG_Renderer* r = GetGuiRenderer())
        for (unsigned long i = 0; i < NumLayouts; ++i)
            r->CreateResource(hLayouts[i], kLayoutPaths[i], 0);
    LoadOwnSounds(lpSounds, kSounds, NumSounds);
    kPathFinder.Create();
    return Res_Ok;
}

Result CScene_Unlock::Destroy()
{
    hItemsTexture = hGuiTexture = hParticleTexture = TextureRef();
    for (TextureRef& h : hEmblems)
        h = TextureRef();
    // The destructor passes the same array to DeleteOwnSounds again, so the helper has to cope
    // with a second call after this one.
    DeleteOwnSounds(lpSounds, NumSounds);
    kPath.Destroy();
    kPathFinder.ReleaseNodes();
    return CScene_GameWindow::Destroy();
}

Result CScene_Unlock::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpArea = FindControl<CG_Window>(L"area");
    lpUnlock = FindControl<CG_Window>(L"unlock");
    lpTitle = FindControl<CG_Window>(L"title");
    for (unsigned long k = 0; k < NumSlots; ++k)
    {
        // The longest name, "item24", takes seven characters with its terminator. The index in the
        // name is the slot number used by kSlots and dwRunes.
        wchar_t sz[16];
        swprintf(sz, 16, L"item%lu", k);
        lpSlotControls[k] = FindControl<CG_Window>(sz);
    }
    return Res_Ok;
}

void CScene_Unlock::Play(unsigned long s)
{
    // Recorded before the test, so GetLastSound reports the request even when the sound was not
    // loaded.
    dwLastSound = s;
    if (s < NumSounds && lpSounds[s])
        lpSounds[s]->Play(0);
}

// ---- Opening and closing ----------------------------------------------------------------

void CScene_Unlock::SetCaptions()
{
    CSys_Language* l = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    if (!lpTitle || !lpUnlock || !l)
        return;
    // Every mode except -1 gets the god lock's captions.
    const bool bGod = iMode != Mode_Activation;
    // A missing text yields an empty caption instead of a null pointer.
    const auto Text = [l](const wchar_t* lpKey) {
        CSys_String* s = l->GetText(lpKey);
        return s && s->Get() ? s->Get() : L"";
    };
    GameGui_SetCaption(lpTitle, Text(bGod ? L"game\\unlock\\title" : L"game\\activation\\title"));
    GameGui_SetCaption(lpUnlock, Text(bGod ? L"game\\unlock\\unlock" : L"game\\activation\\activation"));
}

Result CScene_Unlock::GenerateLock()
{
    // Needs iMode and vPosition already set, as Activate does. The rune numbers are copied into
    // the scene because drops and drawing read them from there.
    const SLock k = MakeLock(iMode, vPosition);
    for (unsigned long i = 0; i < NumSlots; ++i)
    {
        kSlots[i] = SDataBase_Shortcut(0xFFFFFFFF, 0);
        dwRunes[i] = k.dwRunes[i];
    }
    dwStart = k.dwStart;
    dwEnd = k.dwEnd;
    SetCaptions();
    return Res_Ok;
}

// Rebuilds the walkable grid from the slots and searches it again. It must run after every change
// to kSlots, dwStart or dwEnd, because the unlock button only looks at the kPath left by the last
// call.
Result CScene_Unlock::UpdatePath()
{
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            kPathFinder.SetCell(c, r, Filled(kSlots[5 * r + c]) ? 1 : 0);
    // Start and end are walkable without a rune. Cells are addressed column first, so slot 21
    // becomes column 1, row 4.
    kPathFinder.SetCell(static_cast<int>(dwStart % 5), static_cast<int>(dwStart / 5), 1);
    kPathFinder.SetCell(static_cast<int>(dwEnd % 5), static_cast<int>(dwEnd / 5), 1);
    // In the god modes the centre is reserved for the key, so a rune lying there never carries the
    // path. In activation mode it counts like any other slot.
    if (iMode != Mode_Activation)
        kPathFinder.SetCell(2, 2, 0);
    kPathFinder.FindPath(kPath, static_cast<int>(dwStart % 5), static_cast<int>(dwStart / 5),
                         static_cast<int>(dwEnd % 5), static_cast<int>(dwEnd / 5));
    return Res_Ok;
}

Result CScene_Unlock::Activate(DWORD dwParam, void* lpData)
{
    // The mode travels as an unsigned value, so 0xFFFFFFFF turns back into Mode_Activation, -1.
    iMode = static_cast<int>(dwParam);
    const float* p = static_cast<const float*>(lpData);
    vPosition = p ? CMath_Vector3(p[0], p[1], p[2]) : CMath_Vector3(0.0f, 0.0f, 0.0f);
    dwLastSound = 0xFFFFFFFF;
    // The order matters: GenerateLock reads the mode and position set above, and UpdatePath reads
    // the slots, start and end it produces.
    GenerateLock();
    UpdatePath();
    bResumePending = 1;
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

void CScene_Unlock::Resume(unsigned long dwOutput)
{
    if (!bResumePending)
        return;
    // Cleared before the script continues, so a Deactivate reached from that script cannot answer
    // twice, and a lock it opens anew keeps its own pending flag.
    bResumePending = 0;
    if (CEngine_ScriptSystem* s = GetWindowScriptSystem(*this))
        s->ContinueInterruptedContext(dwOutput);
}

Result CScene_Unlock::Deactivate(DWORD, void*)
{
    // Does nothing after Open, which has already used up the pending answer, so a solved lock is
    // not reported as failed when it is deactivated later.
    Resume(Output_Failed);
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

void CScene_Unlock::Open()
{
    Play(Sound_Unlock);
    // Success is answered before the window is hidden, so any Deactivate that follows finds
    // nothing pending.
    Resume(Output_Success);
    if (CKyrClient_Client* c = GetClient())
        c->GetWorld()->GetPlayerData()->IncreaseAchievementPoints(Achievement, 1, c->GetWorld());
    if (lpWindow)
        lpWindow->Hide();
}

void CScene_Unlock::OpenWithKey(CDataBase_CreatureData& d, unsigned long dwCategory, unsigned long dwVariation)
{
    // Searches the bags from the front and takes one unit from the first matching stack, which
    // need not be the stack being dragged.
    for (CDataBase_ItemInstance& i : d.kItems)
    {
        if (i.IsEmpty() || i.wItemTemplate != dwCategory || i.wVariation != dwVariation || i.wNumItems < 1)
            continue;
        // Sent before the count drops, because Reset may clear the instance the message points to.
        if (CKyrClient_Client* c = GetClient())
            c->GetWorld()->SendMessageToParent(Message_LostItem, 0, &i);
        if (--i.wNumItems == 0)
            i.Reset();
        break;
    }
    Open();
}

// ---- Drops and clicks --------------------------------------------------------------------

int CScene_Unlock::IsMouseOverSlot(unsigned long k) const
{
    const CG_Window* s = k < NumSlots ? lpSlotControls[k] : nullptr;
    if (!s || !GetMouse())
        return 0;
    const float mx = GetMouse()->GetMouseX(), my = GetMouse()->GetMouseY();
    const float x = s->GetScreenX(), y = s->GetScreenY();
    // Right and bottom edges are outside, so adjoining slots never both claim the mouse: a slot at
    // 100 with width 50 covers 100 up to but not including 150.
    return x <= mx && mx < x + s->GetWidth() && y <= my && my < y + s->GetHeight();
}

int CScene_Unlock::IsMouseOverSlots() const
{
    for (unsigned long k = 0; k < NumSlots; ++k)
        if (IsMouseOverSlot(k))
            return 1;
    return 0;
}

Result CScene_Unlock::UpdateMouseOverItem()
{
    unsigned long dwPlace = 0;
    CDataBase_ItemCategory* lpTemplate = nullptr;
    CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    CDataBase_ItemInstance* lpItem = GetHeldBagItem(kHeld, &dwPlace, &lpTemplate, &lpVariation);
    if (!lpItem)
        return Res_Error;
    CDataBase_ItemInstance& kItem = *lpItem;
    CDataBase_CreatureData* d = GetPlayerData(); // there: the item is the player's
    // A stack already lying on the board is refused here, before the key test, so this also
    // applies to a stack that would open the lock.
    for (const SDataBase_Shortcut& s : kSlots)
        if (s.dwFirst == dwPlace && s.dwSecond == 0)
            return Res_Ok;
    unsigned long dwKeyCategory = NoKey, dwKeyVariation = NoKey;
    GetKey(dwKeyCategory, dwKeyVariation);
    for (unsigned long k = 0; k < NumSlots; ++k)
    {
        if (!IsMouseOverSlot(k))
            continue;
        // Tested before the rune rule. Opening ends the drop at once, so neither the remaining
        // slots nor the path are looked at.
        if (k == Centre && kItem.wItemTemplate == dwKeyCategory && kItem.wVariation == dwKeyVariation)
        {
            OpenWithKey(*d, dwKeyCategory, dwKeyVariation);
            return Res_Ok;
        }
        // A matching drop on a filled slot replaces its reference. The rune itself stays in the
        // bag, since the slot stores only its place.
        if (kItem.wItemTemplate == RuneCategory && kItem.wVariation == dwRunes[k])
        {
            kSlots[k] = SDataBase_Shortcut(dwPlace, 0);
            Play(Sound_Drop);
        }
    }
    UpdatePath();
    return Res_Ok;
}

GuiResult CScene_Unlock::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                            void* lpData)
{
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    const SG_CommandNotify* n = GameGui_CopiedRecord(dwMessage, lpData);
    if (!n || !n->control)
        return Processed;
    if (n->dwMessage == Message_Clicked)
    {
        for (unsigned long k = 0; k < NumSlots; ++k)
        {
            // An empty slot is passed over; the click then matches neither button below and has no
            // effect.
            if (n->control != lpSlotControls[k] || !Filled(kSlots[k]))
                continue;
            CDataBase_CreatureData* d = GetPlayerData();
            const unsigned long i = kSlots[k].dwFirst;
            // The place is checked against the bag size and the item must still be a rune before
            // the slot is cleared.
            if (d && i < CDataBase_CreatureData::NumItems && d->kItems[i].wItemTemplate == RuneCategory)
            {
                Play(Sound_Miss);
                // Clearing this half is enough for Filled, and leaves {0xFFFFFFFF, 0}, the same
                // empty form GenerateLock writes.
                kSlots[k].dwFirst = 0xFFFFFFFF;
                UpdatePath();
            }
            return Processed;
        }
        if (n->control == lpClose)
            Deactivate(0, nullptr);
        else if (n->control == lpUnlock)
        {
            // Any node in kPath counts as a connection from start to end.
            if (kPath.GetNumNodes() >= 1)
                Open();
            else
            {
                Play(Sound_Fail);
                Deactivate(0, nullptr);
            }
        }
    }
    else if (n->dwMessage == Message_Render && n->control == lpArea && (n->dwParam & GUIState_PostChildRender))
        RenderLock();
    return Processed;
}

// ---- Drawing -------------------------------------------------------------------------------

int CScene_Unlock::IsLit(unsigned long k) const
{
    // Start, end and centre are lit even when empty, which shows the player where the path must
    // run and where the key goes.
    return Filled(kSlots[k]) || k == dwStart || k == dwEnd || k == Centre;
}

void CScene_Unlock::RenderPulse(CGraphics_SpriteRenderer& kSR, unsigned long k, float u, float v, float a,
                                unsigned long ms)
{
    const CG_Window* s = k < NumSlots ? lpSlotControls[k] : nullptr;
    CGraphics_Texture* t = hParticleTexture;
    // A cell beyond the particle atlas draws nothing.
    if (!s || !t || u + 64.0f > static_cast<float>(t->GetWidth()) || v + 64.0f > static_cast<float>(t->GetHeight()))
        return;
    const float d = GlowOffset(k, ms), tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
    // The position and size widen by the negative inset: with d = -20 the quad starts 20 pixels
    // further left and up and is 40 larger each way. Atlas coordinates are in pixels and are
    // divided by the texture size here.
    kSR.AddTexturedAlphaQuad(s->GetScreenX() + d, s->GetScreenY() + d, s->GetWidth() - 2.0f * d,
                             s->GetHeight() - 2.0f * d, u / tw, v / th, 64.0f / tw, 64.0f / th, a);
}

Result CScene_Unlock::RenderLock()
{
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CKyrClient_Client* c = GetClient();
    if (!lpArea || !sr || !c || !GetPlayerData() || !lpWindow)
        return Res_Error;
    const float F = GetInheritedFade(lpWindow);
    SetWindowDrawStates(*sr);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    // Modes outside 0 to 2, including -1, use the activation emblem, which also keeps the index in
    // range.
    CGraphics_Texture* e = hEmblems[iMode >= 0 && iMode < 3 ? iMode : 3];
    if (e && e->GetTexture() && e->GetWidth())
    {
        const float w = static_cast<float>(e->GetWidth()), h = static_cast<float>(e->GetHeight());
        sr->SetTexture(e->GetTexture(), 0);
        // Rounded down to a whole pixel: a window 400 wide with an emblem 129 wide gives 135.5,
        // drawn at 135.
        sr->AddTexturedAlphaQuad(lpWindow->GetScreenX() + std::floor(lpWindow->GetWidth() / 2.0f - w / 2.0f),
                                 lpWindow->GetScreenY() - 70.0f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, F);
    }
    CGraphics_Texture* lpGui = hGuiTexture;
    if (lpGui && lpGui->GetTexture())
        sr->SetTexture(lpGui->GetTexture(), 0);
    for (unsigned long k = 0; k < NumSlots && GetGuiRenderer(); ++k)
    {
        const CG_Window* s = lpSlotControls[k];
        if (!s)
            continue;
        const float x = s->GetScreenX(), y = s->GetScreenY(), w = s->GetWidth(), h = s->GetHeight();
        // Each link joins a slot to its neighbour below or to the right, so the last row has none
        // downwards and the last column none to the right. Slot 9 gets only the vertical one, slot
        // 24 neither.
        if (k / Columns < 4)
        {
            TRectangle<float> r(x + 20.0f, y + h, 15.0f, 31.0f);
            GetGuiRenderer()->RenderLayout(hLayouts[Layout_LinkVertical], r, F, 0, L"", &kLinkButton);
        }
        if (k % Columns < 4)
        {
            TRectangle<float> r(x + w, y + 20.0f, 31.0f, 15.0f);
            GetGuiRenderer()->RenderLayout(hLayouts[Layout_LinkHorizontal], r, F, 0, L"", &kLinkButton);
        }
    }
    CGraphics_Texture* lpItems = hItemsTexture;
    unsigned long dwKeyCategory = NoKey, dwKeyVariation = NoKey;
    GetKey(dwKeyCategory, dwKeyVariation);
    CDataBase_ItemCategory* t =
        dwKeyCategory != NoKey ? c->GetWorld()->GetRules()->GetBasicItemTemplate().Get(dwKeyCategory) : nullptr;
    CDataBase_ItemCategory::CItem* lpKey = t ? t->GetVariation(dwKeyVariation) : nullptr;
    for (unsigned long k = 0; k < NumSlots && lpItems && lpItems->GetTexture(); ++k)
    {
        const CG_Window* s = lpSlotControls[k];
        SIconCell q;
        // The centre shows the key's icon, never its rune number. Elsewhere the icon follows the
        // rune: number 13 gives 798 + 13 = 811.
        const unsigned long dwIcon = k == Centre ? (lpKey ? lpKey->wIcon : NoIcon) : FirstRuneIcon + dwRunes[k];
        // The cell is read only once GetIconCell has succeeded. The small margin above 1 lets a
        // cell ending at the texture's lower edge pass despite rounding.
        if (!s ||
            !GetIconCell(dwIcon, static_cast<float>(lpItems->GetWidth()), static_cast<float>(lpItems->GetHeight()),
                         q) ||
            q.v1 > 1.0001f)
            continue;
        const int bLit = IsLit(k);
        const float x = s->GetScreenX(), y = s->GetScreenY();
        // Unlit slots differ in two ways, the blend mode here and half the fade below.
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, bLit ? 1 : 4);
        sr->SetTexture(lpItems->GetTexture(), 0);
        if (k == Centre)
            sr->AddTexturedAlphaQuad(x + 4.0f, y + 4.0f, s->GetWidth() - 8.0f, s->GetHeight() - 8.0f, q.u0, q.v0,
                                     q.u1 - q.u0, q.v1 - q.v0, bLit ? F : F / 2.0f);
        else
            sr->AddTexturedAlphaQuad(x + 6.0f, y + 6.0f, 40.0f, 42.0f, q.u0, q.v0, q.u1 - q.u0, q.v1 - q.v0,
                                     bLit ? F : F / 2.0f);
    }
    CGraphics_Texture* p = hParticleTexture;
    if (p && p->GetTexture())
    {
        // Read once, so all pulses of a frame share one moment.
        const unsigned long ms = Sys_GetTimerMilliseconds();
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 2);
        sr->SetTexture(p->GetTexture(), 0);
        RenderPulse(*sr, dwStart, 512.0f, 128.0f, F, ms);
        RenderPulse(*sr, dwEnd, 512.0f, 128.0f, F, ms);
        // Skips the first and last nodes, whose slots are drawn above. Writing i + 1 instead of
        // subtracting from the count keeps an empty path from wrapping the unsigned value.
        for (unsigned long i = 1; i + 1 < kPath.GetNumNodes(); ++i)
        {
            const PathHandle::SNode& n = *kPath.kNodes.Get(i);
            // Undoes the column and row split of UpdatePath: column 1, row 4 is slot 21 again.
            RenderPulse(*sr, static_cast<unsigned long>(n.x + 5 * n.y), 320.0f, 1280.0f, F, ms);
        }
    }
    // Puts back the blend mode set at the start, so later drawing does not inherit the pulses'
    // mode.
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    return Res_Ok;
}
