// Sections: tables; resources and binding; messages; rules and refresh; the
// drop; creating the spell; drawing.
#include "game_scene_spellbook.h"

#include "game_gui_controls.h"
#include "game_panel_list.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_language.h"
#include "core_system_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <string>

// ---- Tables ---------------------------------------------------------------------------

namespace
{
// Indexed by the Sound_ values given to Play, so the order here must follow them.
const wchar_t* const kSoundPaths[CScene_Spellbook::NumSounds] = {
    L"sounds\\kyr\\gui\\spellbook\\craftspell.wav", L"sounds\\kyr\\gui\\spellbook\\icon_select.wav",
    L"sounds\\kyr\\gui\\spellbook\\rune_in.wav", L"sounds\\kyr\\gui\\spellbook\\rune_out.wav"};
// Nine rune types belong to each word: type / 9 picks the word and type % 9 the letter in Create.
// Type 13 gives "svarog" and 'e'.
const wchar_t* const kGodWords[3] = {L"parun", L"svarog", L"veles"};
// Ends of language keys; GetRandomNameKey puts the folder in front. The spelling has to match the
// language data exactly, odd as some entries look.
const wchar_t* const kRandomNames[CScene_Spellbook::NumRandomNames] = {
    L"pestilence", L"misfortune", L"vae's_command", L"shadow_nova", L"oath_of_blood", L"lash_of_velunas",
    L"varunaj's_embrace", L"varunaj's_bargain", L"strands_of_shadows", L"blessing_of_pain", L"lament_of_velunas",
    L"tongue_of_velunas", L"ve_les's_shadow_visions", L"acid_nova", L"wither_strength", L"ve_les_dark_edge",
    L"visage_of_vae", L"varunaj's_spite", L"blessing_of_varunaj", L"varunaj's_flesh", L"weaponry_of_dreams",
    L"blessing_of_vae", L"blessing_of_harmony", L"velunas'_guise", L"velunas'_breath", L"numb_intelligence",
    L"crippling_grasp", L"ward_of_discord", L"traps_of_thorns", L"curse_of_discord", L"runes_of_froeras",
    L"song_of_strength", L"lightning_nova", L"pah_roun's_touch", L"pah_roun's_vigilance", L"beroun's_thunder",
    L"pah_roun's_charge", L"beroun's_cover", L"pah_roun's_guise", L"ward_of_aegis", L"lightning_arc",
    L"beroun's_piercing_stare", L"freoras'_war_chant", L"blessing_of_pa_run", L"froeras'_chosen", L"pa_run's_ward",
    L"chant_of_agility", L"cloak_of_pa_run", L"misty_haze", L"blessing_of_the_wind", L"mantle_of_froeras",
    L"ward_of_the_titans", L"pa_run's_gaze", L"righteous_might_of_pa_run", L"lightning", L"pa_run's_forceful_breath",
    L"incantations_of_pa_run", L"pa_run's_call", L"pa_run's_bastion", L"earthquake", L"fire_nova", L"smorog's_scale",
    L"word_of_slumber", L"smorog's_ward", L"breath_of_smorog", L"smorog's_will", L"smorog's_strike",
    L"smorog's_searing_light", L"smorog's_flaming_edge", L"smorog's_mark", L"smorog's_burning_curse",
    L"will_of_the_spitefull", L"tongues_of_smorog", L"sharpen", L"smorog's_command", L"weapon_of_the_spitefull",
    L"ksvargas'_chosen", L"lament_of_vitality", L"ward_of_spite", L"cripple_agility", L"smorog's_frost_rune",
    L"lament_of_frost", L"smorog's_blade_chant", L"illusionary_shield", L"ward_of_the_harbinger",
    L"zvar_ron's_embrace", L"zvar_ron's_bliss", L"ksvarga's_glance", L"might_of_ksvargas"};
// The position is the area value: PressArea and GetArea treat box 0, 1 and 2 as area 0, 1 and 2.
const wchar_t* const kCheckNames[3] = {L"check_caster", L"check_creature", L"check_area"};
// Entry 0 is used while the player's mana covers the required faith, entry 1 when it does not.
const wchar_t* const kFaithLayouts[2] = {L"gamedata\\kyr\\guielements\\panels\\attribute_value.guielement",
                                         L"gamedata\\kyr\\guielements\\panels\\attribute_value_red.guielement"};
const wchar_t* const kCastingEntity = L"entities\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.entity";
const wchar_t* const kCastingAnimation = L"animations\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.animation";
// Stands for "nothing" in several roles: a free slot, an item without a rune type, an unused link,
// and no place found.
const unsigned long kEmpty = 0xFFFFFFFF;

int IsFilled(const SDataBase_Shortcut& s) { return s.dwFirst != kEmpty || s.dwSecond != kEmpty; }

// The caption is written only when it changes (each Refresh sets them all).
void SetCaptionOnce(CG_Window* lpControl, const wchar_t* lpText)
{
    // A caption that is still null counts as different and is written.
    const wchar_t* lpNow = GameGui_GetCaption(lpControl);
    if (!lpNow || std::wcscmp(lpNow, lpText) != 0)
        GameGui_SetCaption(lpControl, lpText);
}

void SetNumber(CG_Window* lpControl, int n)
{
    wchar_t sz[16];
    _snwprintf(sz, 15, L"%d", n);
    sz[15] = 0;
    SetCaptionOnce(lpControl, sz);
}

int IsInside(const CG_Window* w, float mx, float my)
{
    // Left and top edges belong to the control, right and bottom do not, so of two touching slots
    // just one contains the mouse. A null control contains nothing.
    return w && w->GetScreenX() <= mx && mx < w->GetScreenX() + w->GetWidth() && w->GetScreenY() <= my &&
           my < w->GetScreenY() + w->GetHeight();
}
} // namespace

// Tells Describe whether the range text gets the "per second" ending. For area 2 these are rune
// types 0 to 6 and 18 to 26, for the other areas type 26 alone: (2, 7) gives 0, (0, 26) gives 1.
int CScene_Spellbook::IsPerSecondFormat(unsigned long a, unsigned long t)
{
    if (a == 2)
        return t <= 6 || (t >= 18 && t <= 26);
    return t == 26;
}

const wchar_t* CScene_Spellbook::GetRandomNameKey(unsigned long r)
{
    // Each key is built on its first use and then kept in the static array, so the returned
    // pointer stays valid after the call. The array is filled without a lock and belongs to one
    // thread.
    static std::wstring kKeys[NumRandomNames];
    if (r >= NumRandomNames)
        return nullptr;
    if (kKeys[r].empty())
        kKeys[r] = std::wstring(L"game\\items\\spells\\") + kRandomNames[r];
    return kKeys[r].c_str();
}

// ---- Resources and binding -------------------------------------------------------

CScene_Spellbook::CScene_Spellbook()
    : dwIconPage(0), dwSelectedIcon(0), dwSpellLevel(1), afFade{}, lpSounds{}, dwSoundPlays{}, lpTitle(nullptr),
      lpClose(nullptr), lpBox(nullptr), lpCreate(nullptr), lpCreateOff(nullptr), lpEffectBoxes{},
      lpDescriptionControls{}, lpLevelBox(nullptr), lpSlotControls{}, lpAreaBox(nullptr), lpProgress(nullptr),
      lpEdit(nullptr), lpChecks{}, lpIconsBox(nullptr), lpFaith(nullptr), lpIconUp(nullptr), lpIconDown(nullptr),
      lpLevel(nullptr), lpLevelUp(nullptr), lpLevelDown(nullptr), lpRandomName(nullptr), lpSecondText(L"")
{
    for (auto& p : aRuneTexts)
        p[0] = p[1] = L"";
    SetSlotReferences(aSlots, NumSlots);
}

// Counterpart of LoadOwnSounds in Create. The sounds are deleted with the panel, not in Destroy.
CScene_Spellbook::~CScene_Spellbook() { DeleteOwnSounds(lpSounds, NumSounds); }

Result CScene_Spellbook::Create()
{
    if (auto* lpTextures = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
        lpTextures->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
    if (auto* lpFonts = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
        lpFonts->CreateResource(hFont, L">fonts\\minion_12.txt", 0, 3);
    LoadOwnSounds(lpSounds, kSoundPaths, NumSounds);
    CG_Renderer* r = GetGuiRenderer();
    lpSecondText = PanelList_Text(r, L"game\\game_ex\\spellspanel_second");
    // Each rune type has two texts: index 0 speaks of the caster, index 1 of a target creature.
    // Describe picks between them by the area.
    for (unsigned long t = 0; t < NumRuneTypes; ++t)
        for (unsigned long k = 0; k < 2; ++k)
        {
            wchar_t sz[160];
            _snwprintf(sz, 159, L"game\\game_ex\\runestones\\%s\\%s_rune_%c", k ? L"targetcreature" : L"caster",
                       kGodWords[t / 9], static_cast<wchar_t>(L'a' + t % 9));
            sz[159] = 0;
            aRuneTexts[t][k] = PanelList_Text(r, sz);
        }
    return Res_Ok;
}

Result CScene_Spellbook::Destroy()
{
    for (CGraphics_FormattedText& t : aDescriptions)
        t.Destroy();
    // The keys go together with the layouts. A key left behind would make Describe believe its
    // text is still laid out, and an empty description would be drawn.
    for (SDescribed& k : aDescribed)
        k = SDescribed{};
    hItemsTexture = TextureRef();
    hFont = FontRef();
    return CScene_GameWindow::Destroy();
}

Result CScene_Spellbook::InitGui(CG_Window* lpNewWindow)
{
    // The base call has to come first, because the lookup below searches with lpWindow.
    CScene_GameWindow::InitGui(lpNewWindow);
    // A box's controls, found in the box with the window as inspect window.
    auto FindIn = [this](CG_Window* lpIn, const wchar_t* lpName) {
        return lpIn && lpWindow ? lpIn->GetNamedControlInHierarchy(lpName, lpWindow) : nullptr;
    };
    lpTitle = FindControl<CG_Window>(L"title");
    lpClose = FindControl<CG_Window>(L"x");
    lpBox = FindControl<CG_Window>(L"box");
    lpCreate = FindControl<CG_Window>(L"createspell");
    lpCreateOff = FindControl<CG_Window>(L"createspell_off");
    for (unsigned long k = 0; k < NumEffects; ++k)
    {
        wchar_t sz[32];
        _snwprintf(sz, 31, L"effect%u_box", static_cast<unsigned>(k));
        sz[31] = 0;
        lpEffectBoxes[k] = FindControl<CG_Window>(sz);
        // Each effect box has its own "icon_0", so the search must start in the box and not in the
        // window. Effect k owns slot k + 2; slots 0 and 1 belong to the level box.
        lpSlotControls[k + 2] = FindIn(lpEffectBoxes[k], L"icon_0");
        lpDescriptionControls[k] = FindIn(lpEffectBoxes[k], L"description");
    }
    lpLevelBox = FindControl<CG_Window>(L"level_box");
    lpSlotControls[0] = FindIn(lpLevelBox, L"icon_0");
    lpSlotControls[1] = FindIn(lpLevelBox, L"icon_1");
    lpAreaBox = FindControl<CG_Window>(L"area_box");
    lpProgress = FindControl<CG_Progress>(L"progress");
    lpEdit = FindControl<CG_Edit>(L"edit");
    for (unsigned long i = 0; i < 3; ++i)
        lpChecks[i] = FindControl<CG_CheckBox>(kCheckNames[i]);
    lpIconsBox = FindControl<CG_Window>(L"icons_box");
    lpFaith = FindControl<CG_Window>(L"faith");
    lpIconUp = FindControl<CG_Window>(L"icon_up");
    lpIconDown = FindControl<CG_Window>(L"icon_down");
    lpLevel = FindControl<CG_Window>(L"level");
    lpLevelUp = FindControl<CG_Window>(L"level_up");
    lpLevelDown = FindControl<CG_Window>(L"level_down");
    lpRandomName = FindControl<CG_Window>(L"randomname");
    if (lpProgress)
        lpProgress->SetNumItems(20);
    if (lpEdit)
    {
        lpEdit->GetInputLine()->SetMaxStringLength(25);
        // The text goes through "%s" so that a percent sign in a translation is not read as a
        // format.
        lpEdit->GetEmptyString().Write(L"%s", PanelList_Text(GetGuiRenderer(),
                                                             L"game\\game_ex\\spellspanel_tooltip_newspellname"));
    }
    // Starts with area 0 pressed, so that one of the boxes is chosen from the beginning.
    PressArea(0);
    return Res_Ok;
}

Result CScene_Spellbook::Activate(DWORD, void*)
{
    // Descriptions fade in anew at each opening. The slots are not cleared, so runes placed
    // earlier are still there.
    for (float& f : afFade)
        f = 0.0f;
    Refresh();
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Spellbook::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

Result CScene_Spellbook::MoveTime(float fStep, DWORD)
{
    if (!GetPlayerData())
        return Res_Error;
    for (unsigned long k = 0; k < NumEffects; ++k)
    {
        CDataBase_ItemCategory::CItem* v = nullptr;
        const int bRune = GetSlotItem(k + 2, &v) && v && v->dwRuneType != kEmpty;
        // The fade moves by the time step towards 1 with a rune and towards 0 without one, and is
        // clamped: 0.9 plus a step of 0.25 ends at 1. RenderSlots uses it as the text's opacity.
        afFade[k] = std::min(1.0f, std::max(0.0f, afFade[k] + (bRune ? fStep : -fStep)));
    }
    return Res_Ok;
}

// ---- Messages ----------------------------------------------------------------------------

void CScene_Spellbook::Play(unsigned long s)
{
    // The play is counted even when the sound could not be loaded. The index is not checked and
    // must be below NumSounds.
    ++dwSoundPlays[s];
    if (lpSounds[s])
        lpSounds[s]->Play(0);
}

unsigned long CScene_Spellbook::SlotOf(const CG_Window* lpControl) const
{
    // A null control is refused at once; it would otherwise match the first slot whose control was
    // not found.
    for (unsigned long n = 0; lpControl && n < NumSlots; ++n)
        if (lpSlotControls[n] == lpControl)
            return n;
    return kEmpty;
}

// Makes the three check boxes behave as one choice: the given one is pressed, the others are
// released.
void CScene_Spellbook::PressArea(unsigned long a)
{
    for (unsigned long i = 0; i < 3; ++i)
        if (lpChecks[i])
            lpChecks[i]->SetPressed(i == a ? 1 : 0);
}

void CScene_Spellbook::PickIcon()
{
    CG_Renderer* r = GetGuiRenderer();
    if (!lpIconsBox || !r || !r->GetGui())
        return;
    // Reverses the layout of RenderIcons: squares of side s, a step of s + 2, starting at (2, 3).
    // A box 58 high gives s 50 and a step of 52, so a mouse 110 pixels in picks icon 2.
    const float s = lpIconsBox->GetHeight() - 8.0f;
    const float dx = r->GetGui()->GetMouseX() - (lpIconsBox->GetScreenX() + 2.0f);
    const float dy = r->GetGui()->GetMouseY() - (lpIconsBox->GetScreenY() + 3.0f);
    // The 2 pixel gap after an icon counts as that icon. A click outside the strip keeps the old
    // choice, and the limit of 9 catches a quotient rounded up at the far end.
    if (s > 0.0f && dx >= 0.0f && dx < 10.0f * (s + 2.0f) && dy >= 0.0f && dy < s)
        dwSelectedIcon = std::min(9ul, static_cast<unsigned long>(dx / (s + 2.0f)));
}

GuiResult CScene_Spellbook::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                               unsigned long, void* lpData)
{
    if (dwMessage == Message_Clicked)
    {
        if (lpControl && lpControl == lpClose && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        return Processed;
    }
    const SG_CommandNotify* k = GameGui_CopiedRecord(dwMessage, lpData);
    if (!k || !k->control)
        return Unprocessed;
    CG_Window* c = k->control;
    const unsigned long m = k->dwMessage;
    // Render messages come before and after the children. The two drawing branches below paint for
    // the first and merely consume the second.
    const int bPre = !(k->dwParam & GUIState_PostChildRender);
    if (c == lpClose && m == Message_Clicked)
        Deactivate(0, nullptr);
    const unsigned long n = SlotOf(c);
    // A slot holds a reference to a bag place, not the item, so clearing it takes nothing from the
    // player. Refresh then recomputes level, faith and the create button.
    if (n != kEmpty && m == Message_Clicked)
    {
        aSlots[n] = SDataBase_Shortcut();
        Play(Sound_RuneOut);
        Refresh();
    }
    if (c == lpCreate && m == Message_Clicked)
        CreateSpell();
    // The create button depends on a name being entered, so typing has to refresh it.
    if (c == lpEdit && m == Message_DataChanged)
        Refresh();
    if (c == lpIconUp && m == Message_Clicked)
        dwIconPage = (dwIconPage + 1) % NumPages;
    // The page is unsigned, so going below 0 is handled apart: page 0 wraps to the last one.
    if (c == lpIconDown && m == Message_Clicked)
        dwIconPage = dwIconPage == 0 ? NumPages - 1 : dwIconPage - 1;
    if (c == lpIconsBox && m == Message_Clicked)
    {
        PickIcon();
        Play(Sound_IconSelect);
    }
    if (c == lpIconsBox && m == Message_Render)
    {
        if (bPre)
            RenderIcons(c);
        return Processed;
    }
    if (c == lpBox && m == Message_Render)
    {
        if (bPre)
            RenderSlots();
        return Processed;
    }
    for (unsigned long a = 0; a < 3; ++a)
        if (c == lpChecks[a] && m == Message_DataChanged)
        {
            // The boxes must be set before Refresh, which reads the area back from them.
            PressArea(a);
            Refresh();
        }
    if (c == lpRandomName && m == Message_Clicked && lpEdit)
    {
        WriteRandomName();
        // The new name can turn the create button on, so the state is recomputed right away.
        Refresh();
    }
    return Unprocessed;
}

// ---- Rules and refresh -----------------------------------------------------------------

CDataBase_ItemInstance* CScene_Spellbook::GetSlotItem(unsigned long n, CDataBase_ItemCategory::CItem** lppItem)
{
    CDataBase_CreatureData* d = GetPlayerData();
    CKyrClient_Client* c = GetClient();
    // A usable slot has 0 in dwSecond and a bag place in dwFirst. An empty slot fails here too,
    // since it does not have 0 as its second value.
    if (!d || !c || n >= NumSlots || aSlots[n].dwSecond != 0 || aSlots[n].dwFirst >= CDataBase_CreatureData::NumItems)
        return nullptr;
    CDataBase_ItemInstance& i = d->kItems[aSlots[n].dwFirst];
    CDataBase_ItemCategory::CItem* v = nullptr;
    // The slot is resolved anew on each call, so a place that has been emptied since the drop
    // simply counts as no item.
    if (i.IsEmpty() || c->GetWorld()->GetRules()->GetItemData(i, nullptr, &v, nullptr, nullptr, nullptr) != Res_Ok ||
        !v)
        return nullptr;
    if (lppItem)
        *lppItem = v;
    // Points into the player's own bag, not at a copy. *lppItem is written only on success, so
    // callers start with null.
    return &i;
}

unsigned long CScene_Spellbook::GetSpellLevel()
{
    // The highest guaranteed level among the effect runes, at least 1. Levels 3, 7 and 5 give 7.
    // Slots 0 and 1 are not looked at.
    unsigned long L = 1;
    for (unsigned long n = 2; n < NumSlots; ++n)
    {
        CDataBase_ItemCategory::CItem* v = nullptr;
        if (GetSlotItem(n, &v) && v->dwRuneType != kEmpty)
            L = std::max(L, v->dwGuaranteedSpellLevel);
    }
    return L;
}

unsigned long CScene_Spellbook::GetArea() const
{
    // With no box pressed or found the area is 0; if several were pressed, the highest would win.
    unsigned long A = 0;
    if (lpChecks[1] && lpChecks[1]->GetPressed())
        A = 1;
    if (lpChecks[2] && lpChecks[2]->GetPressed())
        A = 2;
    return A;
}

int CScene_Spellbook::GetRequiredFaith(unsigned long L, unsigned long A)
{
    CKyrClient_Client* c = GetClient();
    if (!c)
        return 0;
    CDataBase_Rules* lpRules = c->GetWorld()->GetRules();
    // Counts the effect runes and adds up their multipliers for the area; the rules turn level,
    // count and sum into the price. Items without a rune type add to neither.
    unsigned long n = 0;
    float S = 0.0f;
    for (unsigned long k = 2; k < NumSlots; ++k)
    {
        CDataBase_ItemCategory::CItem* v = nullptr;
        if (GetSlotItem(k, &v) && v->dwRuneType != kEmpty)
        {
            ++n;
            S += lpRules->GetSpellFaithMultiplier(v->dwRuneType, A);
        }
    }
    return lpRules->GetSpellFaithRequired(L, n, S);
}

Result CScene_Spellbook::Refresh()
{
    CDataBase_CreatureData* d = GetPlayerData();
    if (!d)
        return Res_Error;
    const int bNamed = lpEdit && lpEdit->GetInputLine()->StrLen() > 0;
    const unsigned long L = GetSpellLevel(), A = GetArea();
    // The descriptions are drawn by RenderSlots as formatted text, so the controls' own captions
    // are kept empty to avoid a second text beneath.
    for (CG_Window* w : lpDescriptionControls)
        SetCaptionOnce(w, L"");
    unsigned long F = 0;
    for (unsigned long k = 2; k < NumSlots; ++k)
        F += GetSlotItem(k) ? 1 : 0;
    const int R = GetRequiredFaith(L, A);
    // Stones in the level slots alone do not make a spell available: at least one effect slot must
    // be filled and a name entered.
    const int bOffer = F > 0 && bNamed;
    // Two controls share the role of the button, and one of them is shown while the other is
    // hidden.
    if (lpCreate)
        bOffer ? lpCreate->Show() : lpCreate->Hide();
    if (lpCreateOff)
        bOffer ? lpCreateOff->Hide() : lpCreateOff->Show();
    if (lpProgress)
        lpProgress->SetCurrentItem(L);
    SetNumber(lpFaith, R);
    // The look is set again only when it changes (a lookup by path).
    const int iLook = d->GetMana() >= R ? 0 : 1;
    // The control is compared as well, because after a new InitGui the look has to be set on the
    // new control even if it did not change.
    if (lpFaith && GetGuiRenderer() && (iLook != iFaithLook || lpFaith != lpFaithLooked))
    {
        GetGuiRenderer()->SetLayout(lpFaith, kFaithLayouts[iLook]);
        iFaithLook = iLook;
        lpFaithLooked = lpFaith;
    }
    SetNumber(lpLevel, static_cast<int>(dwSpellLevel));
    return Res_Ok;
}

// ---- The drop ----------------------------------------------------------------------------

int CScene_Spellbook::IsMouseOverSlots() const
{
    CSys_MouseTracker* m = GetMouse();
    if (!m)
        return 0;
    for (const CG_Window* w : lpSlotControls)
        if (IsInside(w, m->GetMouseX(), m->GetMouseY()))
            return 1;
    return 0;
}

Result CScene_Spellbook::UpdateMouseOverItem()
{
    unsigned long dwPlace = 0;
    CDataBase_ItemCategory::CItem* v = nullptr;
    CDataBase_ItemInstance* lpItem = GetHeldBagItem(GetHeldItemRecord(), &dwPlace, nullptr, &v);
    if (!lpItem || !v)
        return Res_Error;
    CDataBase_ItemInstance& i = *lpItem;
    // A bag place can fill one slot only. Dropping it again, even from a stack, changes nothing
    // and still counts as success.
    for (unsigned long n = 0; n < NumSlots; ++n)
        if (lpSlotControls[n] && aSlots[n].dwFirst == dwPlace && aSlots[n].dwSecond == 0)
            return Res_Ok;
    CSys_MouseTracker* m = GetMouse();
    for (unsigned long n = 0; n < NumSlots && m; ++n)
    {
        if (!lpSlotControls[n] || i.wItemTemplate != RuneCategory ||
            !IsInside(lpSlotControls[n], m->GetMouseX(), m->GetMouseY()))
            continue;
        // Slots 0 and 1 take variations 27 to 36, the effect slots take runes with a rune type.
        // Variation 30 fits slot 0; a misfit ends the drop with the slots unchanged.
        const int bFits = n < 2 ? (i.wVariation >= 27 && i.wVariation <= 36) : v->dwRuneType != kEmpty;
        if (!bFits)
            return Res_Error;
        // Replaces what the slot held before. The item itself stays in the bag until CreateSpell
        // consumes it.
        aSlots[n] = SDataBase_Shortcut(dwPlace, 0);
        Play(Sound_RuneIn);
    }
    Refresh();
    return Res_Ok;
}

// ---- Creating the spell ------------------------------------------------------------------

void CScene_Spellbook::WriteRandomName()
{
    if (!lpEdit)
        return;
    const unsigned long r = static_cast<unsigned long>(std::rand()) % NumRandomNames;
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage ? lpLanguage->GetText(GetRandomNameKey(r)) : nullptr;
    // If the language has no text for the key, the name already entered is kept.
    if (s && s->Get())
        lpEdit->GetInputLine()->Write(1, L"%s", s->Get());
}

Result CScene_Spellbook::CreateSpell()
{
    CDataBase_CreatureData* d = GetPlayerData();
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* e = GetPlayerEntity();
    if (!d || !c || !e || !lpEdit)
        return Res_Error;
    CKyr_World* w = c->GetWorld();
    CDataBase_Rules* lpRules = w->GetRules();
    CDataBase_ItemInstance kSpell;
    // Checks come first, changes later: up to the search for a place only the local kSpell is
    // written, so each error return leaves bag, slots and name as they were.
    if (w->GenerateRandomItem(SpellCategory, 0, 0, 0, 20, 1, 1, kSpell) != Res_Ok)
        return Res_Error;
    // Removes the links of the generated spell, so that only those of the placed runes are counted
    // below.
    kSpell.kSpellData.Reset();
    // Only slots whose place still holds a runestone with item data are
    // linked and consumed (a place may hold something else by now).
    int bLinked[NumSlots] = {};
    unsigned long dwCounted = 0, dwLevelLinks = 0, dwEffectLinks = 0;
    for (unsigned long n = 0; n < NumSlots; ++n)
    {
        CDataBase_ItemCategory::CItem* v = nullptr;
        CDataBase_ItemInstance* i = GetSlotItem(n, &v);
        if (!i || i->wItemTemplate != RuneCategory)
            continue;
        ++dwCounted;
        bLinked[n] = 1;
        if (n < 2)
        {
            if (v->dwRuneType != kEmpty && dwLevelLinks < 2)
            {
                // Links are packed from the front: a stone in slot 1 alone still becomes level
                // link 0. The variation is the rune type plus one, so a stone of type 0 adds 1 to
                // the index.
                CDataBase_ItemInstance::CSpellData::SItemLink& l = kSpell.kSpellData.kLevelLinks[dwLevelLinks++];
                l.dwCategory = RuneCategory;
                l.dwVariation = v->dwRuneType + 1;
            }
        }
        else if (dwEffectLinks < NumEffects)
        {
            CDataBase_ItemInstance::CSpellData::SItemLink& l = kSpell.kSpellData.kEffectLinks[dwEffectLinks++];
            l.dwCategory = i->wItemTemplate;
            l.dwVariation = v->dwRuneType;
            // The spell keeps the largest number of uses among its effect runes, starting from the
            // value the generated item brought along.
            kSpell.dwNumTimesUsed =
                std::max(kSpell.dwNumTimesUsed, CDataBase_Rules::GetSpellLevelUsageTimes(v->dwGuaranteedSpellLevel));
        }
    }
    if (dwCounted == 0)
        return Res_Error;
    // The spell's index must name an item of the spells category.
    unsigned long dwIndex = 0;
    // The index is the sum of the level links' variations: 3 and 5 give 8, and without level
    // stones it is 0. Effect runes have no influence on it.
    for (const auto& l : kSpell.kSpellData.kLevelLinks)
        if (l.dwCategory != kEmpty)
            dwIndex += l.dwVariation;
    auto& kCategories = lpRules->GetBasicItemTemplate();
    // The category is checked before it is used as an index, and the order of the two tests
    // matters for that.
    if (SpellCategory >= kCategories.GetNumItems() || dwIndex >= kCategories[SpellCategory]->GetNumVariations())
    {
        if (Log)
            Log->Write(Log_Error, L"Spell book: the runes ask for spell %u, which the spells category lacks; no spell made",
                       static_cast<unsigned>(dwIndex));
        return Res_Error;
    }
    // The place: the first free usable place of the highest bag that has
    // one; places the consumption empties count as free.
    unsigned long dwPlace = kEmpty;
    // The break below leaves only the inner loop, so a later bag overwrites an earlier find: with
    // free places in bags 0 and 2, the one in bag 2 is taken. A negative number of active places
    // counts as 0.
    for (unsigned long b = 0; b < CDataBase_CreatureData::NumItemPages; ++b)
        for (unsigned long q = 0; q < static_cast<unsigned long>(std::max(0, d->iActiveItemSlots[b])) &&
                                  q < CDataBase_CreatureData::NumPageSlots;
             ++q)
        {
            const unsigned long p = b * CDataBase_CreatureData::NumPageSlots + q;
            int bFree = d->kItems[p].IsEmpty();
            // A linked place holding a single rune will be empty once that rune is consumed, so a
            // full bag can still take the spell.
            for (unsigned long n = 0; n < NumSlots && !bFree; ++n)
                bFree = bLinked[n] && aSlots[n].dwFirst == p && d->kItems[p].wNumItems < 2;
            if (bFree)
            {
                dwPlace = p;
                break;
            }
        }
    if (dwPlace == kEmpty)
        return Res_Error;
    // Nothing can fail from here on. The runes must go before the spell is stored, because dwPlace
    // may be one of their places and the new spell would otherwise lose one from its stack.
    for (unsigned long n = 0; n < NumSlots; ++n)
        if (bLinked[n])
            d->kItems[aSlots[n].dwFirst].RemoveOneFromStack();
    kSpell.dwFlags |= 2;
    // The name is copied before the input line is cleared further down. A long one is cut, and the
    // next line adds the terminator that _snwprintf then leaves out.
    _snwprintf(kSpell.kSpellData.szName, CDataBase_ItemInstance::CSpellData::NameLength - 1, L"%s",
               lpEdit->GetInputLine()->Get() ? lpEdit->GetInputLine()->Get() : L"");
    kSpell.kSpellData.szName[CDataBase_ItemInstance::CSpellData::NameLength - 1] = 0;
    // The same sum that RenderIcons uses, so the spell gets the icon that was highlighted: page 2
    // with icon 3 is FirstIcon + 2 * NumIcons + 3.
    kSpell.kSpellData.wIcon = static_cast<unsigned short>(FirstIcon + dwIconPage * NumIcons + dwSelectedIcon);
    kSpell.kSpellData.wArea = static_cast<unsigned short>(GetArea());
    // All slots are cleared, also those whose stack still holds runes; they have to be placed
    // again for another spell.
    for (SDataBase_Shortcut& s : aSlots)
        s = SDataBase_Shortcut();
    kSpell.wVariation = static_cast<unsigned short>(dwIndex);
    kSpell.wLevel = static_cast<unsigned short>(dwSpellLevel);
    d->kItems[dwPlace] = kSpell;
    lpEdit->GetInputLine()->Clear();
    // With slots and name empty, this switches the create button off again.
    Refresh();
    PanelList_AddCasting(c, e, kCastingEntity, kCastingAnimation, 1);
    w->PlayGlobalSound(0);
    Play(Sound_Craft);
    w->GetPlayerData()->IncreaseAchievementPoints(142, 1, w);
    return Res_Ok;
}

// ---- Drawing -------------------------------------------------------------------------------

Result CScene_Spellbook::LayoutDescription(CGraphics_FormattedText& kText, CG_Window* lpControl, const wchar_t* s)
{
    CGraphics_Font* lpFont = hFont;
    if (!lpFont || !lpControl)
        return Res_Error;
    // Set before the layout, because the spacing decides the line breaks, and left in place so
    // that RenderSlots draws with the same spacing.
    lpFont->SetKerning(-1);
    SFormattedTextData kData;
    kData.dwFlags = 1;
    kData.fBorderLeft = kData.fBorderRight = kData.fBorderTop = kData.fBorderBottom = 0.0f;
    kData.fLineSpacing = kData.fIndent = 0.0f;
    kData.dwIndentLines = 1;
    // The text gets 20 pixels less than the control's width. RenderSlots shifts it right by 10,
    // which leaves 10 on both sides.
    return kText.Create(lpFont, TRectangle<float>(0.0f, 0.0f, lpControl->GetWidth() - 20.0f, 40.0f), &kData, s);
}

void CScene_Spellbook::Describe(unsigned long k, unsigned long A, unsigned long L, unsigned long t)
{
    CG_Window* w = lpDescriptionControls[k];
    CKyrClient_Client* c = GetClient();
    if (!w || !c)
        return;
    // Area 0 uses the caster's text, areas 1 and 2 share the one for a target creature.
    const wchar_t* lpRune = aRuneTexts[t][A == 0 ? 0 : 1];
    CGraphics_Font* lpFont = hFont;
    // The key holds everything the layout depends on, including the font, the control and its
    // width. While it is unchanged, the costly range text and layout are skipped each frame.
    const SDescribed kNow = {t, A, L, lpRune, lpSecondText, lpFont, w, w->GetWidth()};
    // A match also means that the font exists: a layout without one fails and leaves an empty key,
    // which never equals a key with a control.
    if (kNow == aDescribed[k])
    {
        // The shared font is left with the spacing a layout gives it.
        lpFont->SetKerning(-1);
        return;
    }
    wchar_t szRange[2048];
    c->GetWorld()->GetRules()->GetSpellRangesString(szRange, 2048, A, L, t);
    wchar_t sz[4096];
    // This form ends with a closing bracket after the "per second" text, so it continues a bracket
    // opened in the range string.
    if (IsPerSecondFormat(A, t))
        _snwprintf(sz, 4095, L"%s %s/%s)", lpRune, szRange, lpSecondText);
    else
        _snwprintf(sz, 4095, L"%s %s", lpRune, szRange);
    sz[4095] = 0;
    // After a failed layout the empty key is stored, so the next frame tries again instead of
    // keeping a broken text.
    aDescribed[k] = LayoutDescription(aDescriptions[k], w, sz) == Res_Ok ? kNow : SDescribed{};
}

Result CScene_Spellbook::RenderSlots()
{
    CKyrClient_Client* c = GetClient();
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!GetPlayerData() || !c || !lpSR)
        return Res_Error;
    const unsigned long L = GetSpellLevel(), A = GetArea();
    CGraphics_Texture* lpItems = hItemsTexture;
    SetWindowDrawStates(*lpSR);
    int bIconStates = 0; // the items texture and blend 1 set, once, before the first icon
    for (unsigned long n = 0; n < NumSlots; ++n)
    {
        CDataBase_ItemCategory::CItem* v = nullptr;
        if (!GetSlotItem(n, &v))
            continue;
        // The bound protects the table of rune texts and also turns away items without a rune
        // type, whose value is far above it.
        if (n >= 2 && v->dwRuneType < NumRuneTypes)
            Describe(n - 2, A, L, v->dwRuneType);
        SIconCell k;
        if (lpSlotControls[n] && lpItems && lpItems->GetTexture() &&
            GetIconCell(v->wIcon, static_cast<float>(lpItems->GetWidth()), static_cast<float>(lpItems->GetHeight()), k))
        {
            // The states are set with the first icon and hold for the following ones; without a
            // drawable icon they are not touched at all.
            if (!bIconStates)
            {
                bIconStates = 1;
                lpSR->SetTexture(lpItems->GetTexture(), 0);
                lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
            }
            lpSR->AddTexturedAlphaQuad(lpSlotControls[n]->GetScreenX() + 2.0f, lpSlotControls[n]->GetScreenY() + 3.0f,
                                       50.0f, 50.0f, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, 1.0f);
        }
    }
    CGraphics_Font* lpFont = hFont;
    // Without a font the icons are already drawn, so this is still a success.
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    for (unsigned long k = 0; k < NumEffects; ++k)
    {
        // A description faded out entirely (an empty slot's) has no glyph
        // to show.
        CG_Window* w = lpDescriptionControls[k];
        if (!w || afFade[k] <= 0.0f)
            continue;
        // An emptied slot keeps its last layout, which lets the old text fade out instead of
        // vanishing.
        const float h = aDescriptions[k].GetRect().height;
        // Centres the text in 40 pixels, starting 6 below the control's top: a height of 20 gives
        // an offset of 16. Rounding down keeps the glyphs on whole pixels.
        lpFont->RenderFormattedTextFaded(w->GetScreenX() + 10.0f, std::floor(w->GetScreenY() + 6.0f + (40.0f - h) * 0.5f),
                                         &aDescriptions[k], afFade[k], 0);
    }
    lpFont->End();
    return Res_Ok;
}

Result CScene_Spellbook::RenderIcons(CG_Window* b)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpItems = hItemsTexture;
    if (!lpSR || !b || !lpItems || !lpItems->GetTexture())
        return Res_Error;
    lpSR->SetTexture(lpItems->GetTexture(), 0);
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 4);
    const float x = b->GetScreenX(), y = b->GetScreenY(), s = b->GetHeight() - 8.0f;
    // The clip is opened after all other checks, so no return leaves it open; the loop below only
    // skips icons and always reaches EndClipRect.
    if (lpSR->BeginClipRect(TRectangle<float>(x + 2.0f, y + 2.0f, b->GetWidth() - 4.0f, b->GetHeight() - 4.0f)) != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < NumIcons; ++i)
    {
        SIconCell k;
        if (!GetIconCell(FirstIcon + dwIconPage * NumIcons + i, static_cast<float>(lpItems->GetWidth()),
                         static_cast<float>(lpItems->GetHeight()), k))
            continue;
        // The selected icon is drawn with blend mode 1, the others with 4. The selection is a
        // position in the strip, so turning the page keeps the same column highlighted.
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, i == dwSelectedIcon ? 1 : 4);
        // Offset and step must agree with PickIcon, or a click would choose a neighbour. An icon
        // without a cell leaves its gap, so the others keep their positions.
        lpSR->AddTexturedAlphaQuad(x + 2.0f + i * (s + 2.0f), y + 3.0f, s, s, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, 1.0f);
    }
    lpSR->EndClipRect();
    // Puts back blend mode 1, since the last icon drawn may have left mode 4 for whatever is drawn
    // next.
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    return Res_Ok;
}
