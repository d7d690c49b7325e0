// The in-game scene: the window table, construction and teardown, Create
// and its resources, the trees and their binding, Activate, the system
// message, the keys and the slots forwarded to every window.
//
// Sections:
//   the window table
//   construction and destruction
//   Create
//   trees and binding
//   Activate, system message, keys
//   forwarded slots and Destroy
//   operations of the later in-game sources
#include "game_scene_game.h"

#include "game_scene_bestiary.h"
#include "game_scene_bugreport.h"
#include "game_scene_confirm.h"
#include "game_scene_defeated.h"
#include "game_scene_savegame.h"

#include "game_audio_ambient.h"
#include "game_scene_chat.h"
#include "game_scene_console.h"
#include "game_scene_minimap.h"
#include "game_scene_portraitbar.h"
#include "game_scene_skillbar.h"
#include "game_scene_textdisplay.h"
#include "game_scene_time.h"
#include "game_scene_tooltip.h"
#include "game_scene_tooltipwindow.h"

#include "game_scene_bestiary.h"
#include "game_scene_character.h"
#include "game_scene_creaturedisplay.h"
#include "game_scene_gods.h"
#include "game_scene_journal.h"
#include "game_scene_map.h"
#include "game_scene_puzzle_b.h"
#include "game_scene_questlog.h"
#include "game_scene_reputation.h"
#include "game_scene_skills.h"
#include "game_scene_spellbook.h"
#include "game_scene_teleport.h"
#include "game_scene_toolbar.h"

#include "game_scene_conversation.h"
#include "game_scene_inventory.h"
#include "game_scene_itemtooltip.h"
#include "game_scene_legendaryitems.h"
#include "game_scene_pickup.h"
#include "game_scene_playerhouse.h"
#include "game_scene_puzzle_a.h"
#include "game_scene_store.h"
#include "game_scene_unlock.h"

// The options screen and the load window are the menus' pages, which the
// in-game scene uses as windows of its own.
#include "game_scene_laterpages.h"

#include "game_scene_game_options.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_system.h"

#include "core_audio_system.h"
#include "core_file_saver.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_system.h"
#include "core_system_language.h"
#include "core_system_loglevels.h"
#include "core_system_memory.h"

#include <algorithm>
#include <iterator>
#include <new>

// ---- The window table --------------------------------------------------------

namespace
{
// The default folder; TreeFolder starts with it and SetTreeFolderForTests returns to it when given
// null.
const wchar_t* const kTreeFolder = L"gamedata\\kyr\\guiscripts\\game\\";

// Expanded from the KYR_GAME_WINDOWS list, as are kFactories and the typed accessors. One index
// therefore means the same window in all three, and a window is added or moved in the list, not
// here.
const CScene_Game::SWindowInfo kWindowInfo[CScene_Game::NumWindows] = {
#define KYR_GAME_WINDOW_INFO(name, cls, layout, id) {L## #cls, layout, id},
    KYR_GAME_WINDOWS(KYR_GAME_WINDOW_INFO)
#undef KYR_GAME_WINDOW_INFO
};

// new with the allocation tracker's entry and the memory count; null when
// the allocation fails.
template <class T> CScene_Window* NewWindow()
{
    T* lpWindow = new (std::nothrow) T;
    if (!lpWindow)
        return nullptr;
    // The destructor undoes this entry with RemoveAllocation. The line number is the template's
    // own, the same for every window class, so the size is what differs between entries.
    if (MM)
        MM->AddAllocation(lpWindow, L"game_scene_game", static_cast<unsigned long>(sizeof(T)), __LINE__, 1, L"");
    // Counted only after a successful allocation, and matched by DecreaseMemoryCount in the
    // destructor.
    IncreaseMemoryCount();
    return lpWindow;
}

typedef CScene_Window* (*WindowFactory)();
const WindowFactory kFactories[CScene_Game::NumWindows] = {
#define KYR_GAME_WINDOW_FACTORY(name, cls, layout, id) &NewWindow<cls>,
    KYR_GAME_WINDOWS(KYR_GAME_WINDOW_FACTORY)
#undef KYR_GAME_WINDOW_FACTORY
};

// Indexed by text number. Each of the NumTexts entries needs a key: one left out would be null,
// and _CreateTexts appends the entry to a std::wstring, which must not be given null.
const wchar_t* const kTextKeys[CScene_Game::NumTexts] = {
    L"player_gained_experience", L"player_gained_level_of_experience",
    L"console_attack_successful", L"console_attack_failed",
    L"console_attack_calculations", L"console_combat_kill",
    L"loading_map", L"loading_save_game",
    L"saving_save_game", L"game_system_fps",
    L"game_system_streaming", L"game_system_streamed",
    L"game_system_file",
};

// The position is the school's number in the sound arrays, and the word is both the folder and
// part of the file name, so reordering the list moves the sounds to other indices.
const wchar_t* const kSpellSchools[CScene_Game::NumSpellSchools] = {L"acid", L"cold",  L"disease", L"electric",
                                                                     L"fire", L"magic", L"poison"};
// Create gives name i to kAmbients[i].
const wchar_t* const kAmbientNames[3] = {L"day", L"night", L"dungeon"};
} // namespace

// The cast is unchecked; it holds because kFactories built a cls at this very index. It also needs
// each window class fully defined, hence the long list of includes. The result is null when that
// window's allocation failed.
#define KYR_GAME_WINDOW_ACCESSOR_BODY(name, cls, layout, id)                                                          \
    cls* CScene_Game::Get##name() const { return static_cast<cls*>(lpWindowScenes[Win_##name]); }
KYR_GAME_WINDOWS(KYR_GAME_WINDOW_ACCESSOR_BODY)
#undef KYR_GAME_WINDOW_ACCESSOR_BODY

const CScene_Game::SWindowInfo& CScene_Game::GetWindowInfo(unsigned long dwWindow)
{
    // Stands in for an index out of range, so callers get a valid reference with no layout and no
    // tree.
    static const SWindowInfo kNone = {L"", nullptr, NoTree};
    return dwWindow < NumWindows ? kWindowInfo[dwWindow] : kNone;
}

namespace
{
std::wstring& TreeFolder()
{
    // Built on first use and then shared by all scenes.
    static std::wstring s_kFolder = kTreeFolder;
    return s_kFolder;
}
} // namespace

// The pointer refers to the shared string and may go stale once SetTreeFolderForTests assigns
// another folder.
const wchar_t* CScene_Game::GetTreeFolder() { return TreeFolder().c_str(); }

void CScene_Game::SetTreeFolderForTests(const wchar_t* lpFolder) { TreeFolder() = lpFolder ? lpFolder : kTreeFolder; }

std::wstring CScene_Game::GetLayoutPath(unsigned long dwWindow)
{
    // A window without a layout, or an index out of range, gives an empty path rather than the
    // bare folder.
    const wchar_t* lpLayout = GetWindowInfo(dwWindow).lpLayout;
    return lpLayout ? TreeFolder() + lpLayout : std::wstring();
}

unsigned long CScene_Game::GetWindowOfTree(unsigned long dwTreeID)
{
    // Several windows may carry NoTree, so asking for NoTree must not match the first of them.
    // NumWindows is the answer for no match, and callers compare against it.
    for (unsigned long i = 0; i < NumWindows; ++i)
        if (kWindowInfo[i].dwTreeID == dwTreeID && dwTreeID != NoTree)
            return i;
    return NumWindows;
}

const wchar_t* CScene_Game::GetTextKey(unsigned long dwText) { return dwText < NumTexts ? kTextKeys[dwText] : nullptr; }

// ---- Construction and destruction --------------------------------------------

CScene_Game::CScene_Game()
    : fBloodOverlayTime(0.0f), bMovementFlags{}, lpWindowScenes{}, dwHeldItemIndex(NoSlot), dwHeldItemKind(NoSlot),
      dwMouseOverItemIndex(NoSlot), dwMouseOverItemKind(NoSlot), lpPickUpClick(nullptr), lpCraftSound(nullptr),
      fDefeatedDelay(2.0f), bCameraKeys{}, fCameraZoomSpeed(0.0f), fCameraYawSpeed(0.0f), fCameraRollSpeed(0.0f),
      lpTexts{}, dwStreamingThrottle(0), lpMoans{}, bLeftButtonDown(0), bRightButtonDown(0), szLastViewPress{},
      bHudHiddenForCutscene(0), bStatistics(0), dwActiveTextures(0), qwTextureMemory(0), dwActiveModels(0),
      qwModelMemory(0), lpTooltipWindow(nullptr), lpTextRecord(nullptr), dwCountersReadAt(0), bCountersRead(0),
      bMemoryRead(0)
{
    kResourcesDisplay.SetTitle(L"Resources");
    kMemoryDisplay.SetTitle(L"Process Memory Usage");
    // The windows are only allocated here; Create initialises, links and binds them. A failed
    // allocation leaves a null entry, which is why the loops over lpWindowScenes test each
    // pointer.
    for (unsigned long i = 0; i < NumWindows; ++i)
        lpWindowScenes[i] = kFactories[i]();
}

CScene_Game::~CScene_Game()
{
    for (CScene_Window*& lpWindow : lpWindowScenes)
    {
        if (!lpWindow)
            continue;
        // Removed from the tracker before the delete, so the tracker never lists an address that
        // has already been freed.
        if (MM)
            MM->RemoveAllocation(lpWindow);
        delete lpWindow;
        DecreaseMemoryCount();
        lpWindow = nullptr;
    }
    kCastingSounds.DeleteAll();
    kExplosionSounds.DeleteAll();
    kWardEndSounds.DeleteAll();
}

// lpSystemData is set by HandleSystemMessage; before that message there is no client.
CKyrClient_Client* CScene_Game::GetClient() const { return lpSystemData ? lpSystemData->lpClient : nullptr; }

CKyr_DynamicEntity* CScene_Game::GetPlayerEntity() const
{
    CKyrClient_Client* c = GetClient();
    // Null without a client. With one, its world and level must exist, since both are dereferenced
    // here.
    return c ? c->GetWorld()->GetLevel()->GetDynamicEntityByID(c->GetControlledEntityID()) : nullptr;
}

int& CScene_Game::DefeatedShown()
{
    // One flag for the whole process, not one per scene object. It is returned by reference so
    // that callers can both read and set it.
    static int s_bShown = 0;
    return s_bShown;
}

// ---- Create -------------------------------------------------------------------

Result CScene_Game::Create()
{
    // Resource steps return nothing and skip themselves when their manager is absent, so Create
    // gives Res_Ok even when a resource did not load; users of the handles and pointers must
    // expect empty ones.
    _CreateFonts();
    _CreateTextures();
    _CreateMaterials();
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hMoveCursor, L">textures\\kyr\\cursors\\cursor_move.tga",
                                                           Flag_Cursor, Priority);
    _CreateSounds();
    _CreateTexts();
    _CreateSpellSounds();
    // The next three steps depend on their order: windows are initialised and given their parent,
    // then linked to each other, and only then is InitGui called, so a window can already reach
    // its parent and partners there.
    _InitializeWindows();
    _LinkWindows();
    if (GetDesktop())
        _LoadWindowScripts(GetDesktop());
    _CreateDisplays();
    for (unsigned long i = 0; i < 3; ++i)
        kAmbients[i].BuildSet(GetAudio(), kAmbientNames[i]);
    _CreateMoans();
    return Res_Ok;
}

void CScene_Game::_CreateFonts()
{
    auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    if (!lpFonts)
        return;
    lpFonts->CreateResource(hConsoleFont, L">fonts\\minion_13.txt", 0, Priority);
    lpFonts->CreateResource(hTextFont, L">fonts\\minion_13.txt", 0, Priority);
    // Reached only with a valid handle, because a font that failed to load cannot be dereferenced.
    if (hTextFont.IsValid())
        hTextFont->SetKerning(-1);
}

void CScene_Game::_CreateTextures()
{
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    if (!lpTextures)
        return;
    struct SRequest
    {
        // A pointer to the member, so that one loop can fill handles spread over the class.
        TextureRef* lpHandle;
        const wchar_t* lpPath;
        unsigned long dwFlags;
    };
    const SRequest kRequests[] = {
        {&hSkyTexture, L">textures\\sky_cloudy.dds", 0},
        {&hBloodOverlayTexture, L">textures\\kyr\\blood_overlay_a.dds", 0},
        {&hGuiTexture, L">textures\\kyr\\gui.dds", 0},
        {&hWhiteTexture, L">textures\\white.tga", 0},
        {&hCooldownTexture, L">textures\\kyr\\timeout.tga", Flag_KeepInMemory},
        {&hParticleAtlas, L">materials\\kyr\\sfx\\particles_64x64.dds", Flag_KeepInMemory},
        {&hItemsTexture, L">textures\\kyr\\items.dds", 0},
    };
    for (const SRequest& r : kRequests)
        lpTextures->CreateResource(*r.lpHandle, r.lpPath, r.dwFlags, Priority);
}

void CScene_Game::_CreateMaterials()
{
    auto* lpMaterials = GetGraphics() ? GetGraphics()->GetMaterialManager() : nullptr;
    if (!lpMaterials)
        return;
    lpMaterials->CreateResource(hPostProcessMaterials[0], L">materials\\kyr\\postprocessing\\default.material", 0,
                                Priority);
    lpMaterials->CreateResource(hPostProcessMaterials[1], L">materials\\kyr\\postprocessing\\underwater.material", 0,
                                Priority);
    wchar_t sz[MAX_PATH];
    for (unsigned long i = 0; i < NumExplosionMaterials; ++i)
    {
        // The letter follows the index: i = 0 gives explosion_a.material and i = 2
        // explosion_c.material. The shockwaves below are named the same way.
        _snwprintf(sz, MAX_PATH, L">materials\\kyr\\sfx\\explosions\\explosion_%c.material", L'a' + i);
        lpMaterials->CreateResource(hExplosionMaterials[i], sz, 0, Priority);
    }
    for (unsigned long i = 0; i < NumShockwaveMaterials; ++i)
    {
        _snwprintf(sz, MAX_PATH, L">materials\\kyr\\sfx\\shockwaves\\shockwave_%c.material", L'a' + i);
        lpMaterials->CreateResource(hShockwaveMaterials[i], sz, 0, Priority);
    }
}

void CScene_Game::_CreateSounds()
{
    auto* lpSounds = GetAudio() ? GetAudio()->GetSoundManager() : nullptr;
    if (!lpSounds)
        return;
    // Plain pointers, not handles; without a sound manager both stay null from the constructor.
    lpPickUpClick = lpSounds->CreateResource(L">sounds\\kyr\\gui\\pickup_item_click.wav", 0);
    lpCraftSound = lpSounds->CreateResource(L">sounds\\kyr\\gui\\craft_item.wav", 0);
}

void CScene_Game::_CreateTexts()
{
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    // The language is tested in the loop condition, so without one the loop does not run and the
    // texts stay null. Text 6 is looked up as "game\game_ex\loading_map".
    for (unsigned long i = 0; lpLanguage && i < NumTexts; ++i)
        lpTexts[i] = lpLanguage->GetText((std::wstring(L"game\\game_ex\\") + kTextKeys[i]).c_str());
}

void CScene_Game::_CreateSpellSounds()
{
    // The arrays are sized before the audio check, so their size does not depend on there being a
    // sound manager.
    kCastingSounds.CreateMultiple(NumSpellSounds);
    kExplosionSounds.CreateMultiple(NumSpellSounds);
    kWardEndSounds.CreateMultiple(NumWardEndSounds);
    auto* lpSounds = GetAudio() ? GetAudio()->GetSoundManager() : nullptr;
    if (!lpSounds)
        return;
    // The manager keeps the loaded source, and the array's own sound becomes a duplicate of it. A
    // file that did not load or a missing slot is passed over, leaving the other indices where
    // they are.
    auto Duplicate = [&](TArray<CAudio_Sound>& kArray, unsigned long i, const wchar_t* lpPath) {
        CAudio_Sound* lpSource = lpSounds->CreateResource(lpPath, 0);
        if (lpSource && kArray.Get(i))
            kArray.Get(i)->CreateDuplicate(*lpSource);
    };
    wchar_t sz[MAX_PATH];
    for (unsigned long s = 0; s < NumSpellSchools; ++s)
        for (unsigned long v = 0; v < NumSpellVariants; ++v)
        {
            const wchar_t c = static_cast<wchar_t>(L'a' + v);
            _snwprintf(sz, MAX_PATH, L"sounds\\kyr\\spells\\casting\\%s\\cast_%s_%c.wav", kSpellSchools[s],
                       kSpellSchools[s], c);
            // Sounds are grouped by school, then variant. School 4 (fire) with variant 1 loads
            // cast_fire_b.wav into slot NumSpellVariants * 4 + 1, and the explosion below uses the
            // same slot of its own array.
            Duplicate(kCastingSounds, NumSpellVariants * s + v, sz);
            _snwprintf(sz, MAX_PATH, L"sounds\\kyr\\spells\\explosion\\%s\\exp_%s_%c.wav", kSpellSchools[s],
                       kSpellSchools[s], c);
            Duplicate(kExplosionSounds, NumSpellVariants * s + v, sz);
        }
    for (unsigned long w = 0; w < NumWardEndSounds; ++w)
    {
        _snwprintf(sz, MAX_PATH, L"sounds\\kyr\\spells\\ward\\loop_ward_%c_end.wav", L'a' + w);
        Duplicate(kWardEndSounds, w, sz);
    }
}

void CScene_Game::_InitializeWindows()
{
    for (CScene_Window* lpWindow : lpWindowScenes)
    {
        if (!lpWindow)
            continue;
        if (GetSystem())
            GetSystem()->InitalizeScene(lpWindow, 0);
        // Set even without a system, so the windows have their parent in either case.
        lpWindow->SetParent(this);
    }
}

void CScene_Game::_LinkWindows()
{
    // Every link is guarded on its receiver alone; the partner passed in may be null if its own
    // allocation failed.
    if (CScene_Options* o = GetOptions())
    {
        o->SetConfirm(GetConfirm());
        gameoptions::SetChat(*o, GetChat());
    }
    if (GetMap())
        GetMap()->SetConfirmEx(GetConfirmEx());
    if (GetSaveGame())
        GetSaveGame()->SetConfirm(GetConfirm());
    if (GetInventory())
        GetInventory()->SetToolbar(GetToolbar());
    if (GetSpellbook())
        GetSpellbook()->SetToolbar(GetToolbar());
    if (GetToolbar())
        GetToolbar()->SetSpellbook(GetSpellbook());
    if (GetGods())
        GetGods()->SetConsole(GetConsole());
    if (GetStore())
        GetStore()->SetItemTooltip(GetItemTooltip());
    // These windows get the addresses of the same four fields, so an item picked up in one can be
    // seen by the others. A null window converts to a null base pointer, which the loop skips.
    CItemRecordUser* const kBoth[] = {GetInventory(), GetPickUp(), GetSpellbook(),
                                      GetGods(),      GetUnlock(), GetToolbar()};
    for (CItemRecordUser* u : kBoth)
        if (u)
        {
            u->SetHeldItemRecord(&dwHeldItemIndex, &dwHeldItemKind);
            u->SetMouseOverItemRecord(&dwMouseOverItemIndex, &dwMouseOverItemKind);
        }
    // The store takes part in the mouse-over record only, not in the held item.
    if (GetStore())
        GetStore()->SetMouseOverItemRecord(&dwMouseOverItemIndex, &dwMouseOverItemKind);
    // NoSlot in both fields means that the mouse is over no item.
    dwMouseOverItemIndex = NoSlot;
    dwMouseOverItemKind = NoSlot;
}

void CScene_Game::_CreateDisplays()
{
    auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr;
    // Each panel fills its own texture and font handles, as Render reads nothing from the scene.
    for (CGraphics_ParamDisplay* d : {&kResourcesDisplay, &kMemoryDisplay})
    {
        d->SetGraphicsSystem(GetGraphics());
        if (lpTextures)
            lpTextures->CreateResource(d->hWhiteTexture, L">textures\\white.tga", 0, Priority);
        if (lpFonts)
            lpFonts->CreateResource(d->hFont, L">fonts\\minion_13.txt", 0, Priority);
    }
    // Rows are appended, so this order fixes their indices: 0 is the texture count and 3 the model
    // memory. Code that fills values by index has to follow it.
    for (const wchar_t* lpRow : {L"active textures", L"active texture memory", L"active models", L"active model memory"})
        kResourcesDisplay.AddRow(lpRow, L"mb", 100);
    kMemoryDisplay.AddRow(L"page fault count", L"k", 100);
    // These take rows 1 to 8, after the page faults in row 0, and the memory space comes last as
    // row 9. The maximum scales the gauge: 256 of 1024 is a quarter, 512 is a half and already
    // yellow.
    for (const wchar_t* lpRow : {L"peak memory usage", L"memory usage", L"peak paged pool", L"paged pool",
                                 L"peak nonpaged pool", L"nonpaged pool", L"page file usage", L"peak page file usage"})
        kMemoryDisplay.AddRow(lpRow, L"mb", 1024);
    kMemoryDisplay.AddRow(L"memory space", L"mb", 2048);
}

void CScene_Game::_CreateMoans()
{
    auto* lpSounds = GetAudio() ? GetAudio()->GetSoundManager() : nullptr;
    if (!lpSounds)
        return;
    wchar_t sz[MAX_PATH];
    // Runs on through both loops: the female sounds fill the first NumFemaleMoans slots and the
    // male ones the rest.
    unsigned long n = 0;
    for (unsigned long i = 0; i < NumFemaleMoans; ++i)
    {
        _snwprintf(sz, MAX_PATH, L">sounds\\kyr\\characters\\female\\female_short_moan_%c.wav", L'a' + i);
        lpMoans[n++] = lpSounds->CreateResource(sz, 0);
    }
    for (wchar_t c = L'a'; n < NumMoans; ++c)
    {
        // Letter q is skipped without using up a slot, so r follows p directly. The loop ends on
        // the slot count, not on the letter.
        if (c == L'q')
            continue;
        _snwprintf(sz, MAX_PATH, L">sounds\\kyr\\characters\\male\\male_short_moan_%c.wav", c);
        lpMoans[n++] = lpSounds->CreateResource(sz, 0);
    }
}

// ---- Trees and binding --------------------------------------------------------

Result CScene_Game::_LoadWindowScripts(CG_Window* lpDesktopWindow)
{
    if (!lpDesktopWindow)
        return Res_Ok;
    // The desktop is bound to the scene itself before any tree is loaded into it.
    BindWindow(lpDesktopWindow);
    if (GetSystem())
        GetSystem()->GetGui()->SetDefaultKeyboardProcessingWindow(lpDesktopWindow);
    for (unsigned long dwTree = 0; dwTree < NumTrees; ++dwTree)
    {
        const unsigned long w = GetWindowOfTree(dwTree);
        // Not every tree number needs a window; those without one are skipped and their file is
        // not loaded.
        if (w >= NumWindows)
            continue;
        if (GetGuiRenderer())
            GetGuiRenderer()->CreateControlTreeFromFile(lpDesktopWindow, GetLayoutPath(w).c_str());
        // The tree number is also the control ID under the desktop, so a layout's root control
        // must carry the dwTreeID from the window table. The lookup may find nothing, and the
        // window is then given null.
        CG_Window* lpTree = lpDesktopWindow->GetControl(dwTree);
        // The skillbar is bound by its own call instead of InitGui, and starts hidden.
        if (w == Win_Skillbar)
            _BindSkillbar(lpTree);
        else if (lpWindowScenes[w])
            lpWindowScenes[w]->InitGui(lpTree);
    }
    return Res_Ok;
}

void CScene_Game::_BindSkillbar(CG_Window* lpTree)
{
    CScene_Skillbar* lpBar = GetSkillbar();
    if (!lpBar)
        return;
    lpBar->BindWindow(lpTree);
    if (lpTree)
        lpTree->Hide();
}

void CScene_Game::ShowWindow(unsigned long dwWindow)
{
    // Goes through the window's own Activate rather than showing its control, so that whatever the
    // window does on opening also happens.
    if (CScene_Window* w = GetWindowScene(dwWindow))
        w->Activate(0, nullptr);
}

void CScene_Game::HideWindow(unsigned long dwWindow)
{
    if (CScene_Window* w = GetWindowScene(dwWindow))
        w->Deactivate(0, nullptr);
}

int CScene_Game::IsWindowVisible(unsigned long dwWindow) const
{
    CScene_Window* w = GetWindowScene(dwWindow);
    // A window that was never bound to a control counts as hidden.
    return w && w->GetWindow() && w->GetWindow()->IsVisible();
}

Result CScene_Game::_DeactivateAllWindows()
{
    for (unsigned long i = 0; i < NumWindows; ++i)
        HideWindow(i);
    return Res_Ok;
}

Result CScene_Game::_CloseAllPanels()
{
    if (!GetDesktop())
        return Res_Error;
    // Hides the controls directly by ID, without the windows' Deactivate, which
    // _DeactivateAllWindows does call. Controls 0 and 1 are left as they are.
    for (unsigned long dwID = 2; dwID <= 36; ++dwID)
        if (CG_Window* w = GetDesktop()->GetControl(dwID))
            w->Hide();
    return Res_Ok;
}

// ---- Activate, system message, keys ------------------------------------------

void CScene_Game::_ShowPlayHud()
{
    // Activated in the order listed.
    for (unsigned long w : {Win_Toolbar, Win_PortraitBar, Win_MiniMap, Win_TextDisplay, Win_Console, Win_Tooltip})
        ShowWindow(w);
}

Result CScene_Game::Activate(DWORD dwParam, void* lpData)
{
    CKyrClient_Client* c = GetClient();
    Result rLoad = Res_Ok;
    if (lpData && c)
    {
        // The parent is set before LoadGame, so the client already knows this scene while the game
        // loads.
        c->SetParent(this);
        rLoad = c->LoadGame(static_cast<const wchar_t*>(lpData));
    }
    // Key bindings are read when no save was asked for or when it loaded; a failed load leaves
    // them alone. The failure goes no further, as Activate still ends with Res_Ok.
    if ((!lpData || rLoad == Res_Ok) && GetOptions())
        gameoptions::LoadKeyBindings(*GetOptions());
    ReleaseHeldInput();
    if (GetDesktop())
        GetDesktop()->Hide();
    // Needed again for the path without a save name, where the block above did not run.
    if (c)
        c->SetParent(this);
    // Only this parameter value opens the play windows and applies the options; with others the
    // desktop is merely hidden.
    if (dwParam == 1)
    {
        _ShowPlayHud();
        // The tip is chosen before its window is shown just below.
        if (GetTooltipWindow())
            GetTooltipWindow()->ChooseLoadingTip();
        ShowWindow(Win_TooltipWindow);
        if (CScene_Options* o = GetOptions())
        {
            gameoptions::ApplyVideoSettings(*o);
            gameoptions::ApplyAudioSettings(*o);
            gameoptions::ApplyMouseSettings(*o);
        }
        if (GetMiniMap())
            GetMiniMap()->ResetMapTexture();
    }
    // Advances the GUI by 0.016 s, about one frame at 60 Hz, after the showing and hiding above.
    if (GetSystem())
        GetSystem()->GetGui()->MoveTime(0.016f);
    return Res_Ok;
}

// Keys and buttons held when the last game was left were let go elsewhere
// (in the menus), where this scene never hears of it.
void CScene_Game::ReleaseHeldInput()
{
    // Without this a movement key held on leaving would still count as down in the next game,
    // because its release never reached ProcessKeyboardInput.
    bLeftButtonDown = 0;
    bRightButtonDown = 0;
    std::fill(std::begin(bMovementFlags), std::end(bMovementFlags), 0);
    std::fill(std::begin(bCameraKeys), std::end(bCameraKeys), 0);
    fCameraZoomSpeed = 0.0f;
    fCameraYawSpeed = 0.0f;
    fCameraRollSpeed = 0.0f;
    dwStreamingThrottle = 0;
}

Result CScene_Game::HandleSystemMessage(DWORD dwType, DWORD dwParam, void* lpData)
{
    // Only message 0, which carries the system data, is taken.
    if (dwType != 0)
        return Res_Error;
    // Stored before it is passed on, because GetClient depends on it. A null lpData is allowed and
    // takes the client away again.
    lpSystemData = static_cast<CSystemData*>(lpData);
    for (CScene_Window* w : lpWindowScenes)
        if (w)
            w->HandleSystemMessage(0, dwParam, lpData);
    // The system data receives a pointer to a member of this scene, valid only as long as the
    // scene lives.
    if (lpSystemData)
        lpSystemData->SetPhysicsSystem(&kPhysics);
    return Res_Ok;
}

namespace
{
void LogReferenced(unsigned long dwLevel, const wchar_t* lpTitle)
{
    if (Log)
        Log->Write(dwLevel, L"%s", lpTitle);
}
} // namespace

GuiResult CScene_Game::ProcessKeyboardInput(HWND hWindow, DWORD dwKey, int dDown)
{
    // Windows are asked first, in table order, and the first to process the key ends the search,
    // so neither later windows nor the player's movement see it.
    for (CScene_Window* w : lpWindowScenes)
        if (w && w->ProcessKeyboardInput(hWindow, dwKey, dDown) == Processed)
            return Processed;
    CG_Window* lpFocus = CG_Window::GetFocusKeyWindow();
    // While an edit field has the focus, keys are text: returning here keeps typing from moving
    // the character or the camera.
    if (lpFocus && lpFocus->GetType() == GuiType_Edit)
        return Unprocessed;
    if (CKyrClient_Client* c = GetClient())
    {
        // Key actions 0 ... 5 in the flags' order left, right, forward,
        // backward, up, down.
        static const int kMovementFlag[6] = {2, 3, 0, 1, 4, 5};
        const unsigned long dwAction = c->GetKeyTable()->GetKeyAlias(0, 0, dwKey);
        if (dwAction <= 5)
        {
            // Action numbers and flag slots differ: action 0 sets flag 2 and action 2 sets flag 0,
            // while 4 and 5 keep their numbers. The flag holds dDown, so the release clears it.
            bMovementFlags[kMovementFlag[dwAction]] = dDown;
            return Processed;
        }
        // Actions 9 to 14 map to camera slots 0 to 5. Unlike movement, they do not end the
        // handling, so the same key can still reach the checks below.
        if (dwAction >= 9 && dwAction <= 14)
            bCameraKeys[dwAction - 9] = dDown;
    }
    if (dwKey == VK_BACK)
    {
        if (dDown == 1 && GetSystem())
            GetSystem()->SetProfile(1);
        return Unprocessed;
    }
    // An edit field has already returned above, so a focus here is some other control, and the key
    // is left to it.
    if (dwKey == VK_RETURN)
        return lpFocus ? Unprocessed : Processed;
    // Runs on the press only, so the release does not write the lists a second time. Each title is
    // logged even when its manager is absent.
    if (dwKey == VK_NUMPAD1 && dDown)
    {
        CGraphics_System* g = GetGraphics();
        LogReferenced(Log_Header2, L"Used Graphics Resources");
        LogReferenced(Log_Header3, L"Used Textures:");
        if (g && g->GetTextureManager())
            g->GetTextureManager()->WriteReferencedResource();
        LogReferenced(Log_Header3, L"Used Materials:");
        if (g && g->GetMaterialManager())
            g->GetMaterialManager()->WriteReferencedResource();
        LogReferenced(Log_Header3, L"Used Models:");
        if (g && g->GetModelManager())
            g->GetModelManager()->WriteReferencedResource();
        LogReferenced(Log_Header3, L"Used Fonts:");
        if (g && g->GetFontManager())
            g->GetFontManager()->WriteReferencedResource();
    }
    return Unprocessed;
}

// ---- Forwarded slots and Destroy -----------------------------------------------

Result CScene_Game::Analyze()
{
    for (CScene_Window* w : lpWindowScenes)
        if (w)
            w->Analyze();
    return Res_Ok;
}

Result CScene_Game::RenderAudio(DWORD dwPass, DWORD dwFlags, void* lpData)
{
    for (CScene_Window* w : lpWindowScenes)
        if (w)
            w->RenderAudio(dwPass, dwFlags, lpData);
    return Res_Ok;
}

Result CScene_Game::Invalidate()
{
    // The client goes before the windows, here and in Restore.
    if (CKyrClient_Client* c = GetClient())
        c->Invalidate();
    for (CScene_Window* w : lpWindowScenes)
        if (w)
            w->Invalidate();
    return Res_Ok;
}

Result CScene_Game::Restore()
{
    if (CKyrClient_Client* c = GetClient())
        c->Restore();
    for (CScene_Window* w : lpWindowScenes)
        if (w)
            w->Restore();
    return Res_Ok;
}

void CScene_Game::ReleaseWorldResources()
{
    // Only the bestiary's page is let go here; the window itself stays usable.
    if (CScene_Bestiary* b = GetBestiary())
        b->ReleasePage();
}

Result CScene_Game::Destroy()
{
    for (CAudio_Ambient& a : kAmbients)
        a.DeleteAll();
    // Destroy releases what the windows hold but keeps the objects, which are deleted in the
    // destructor.
    for (CScene_Window* w : lpWindowScenes)
        if (w)
            w->Destroy();
    kPhysics.Destroy();
    // The base class comes last, after the scene's own parts have been taken down.
    CScene_Window::Destroy();
    return Res_Ok;
}
