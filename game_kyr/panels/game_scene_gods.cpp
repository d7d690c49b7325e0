// Sections: the gods' table and the rules; resources and slots; opening;
// slots and drops; refresh and drawing; the sacrifice.
#include "game_scene_gods.h"

#include "game_gui_controls.h"
#include "game_panel_list.h"
#include "game_scene_console.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_animation_system.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_ggui_progress.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_system_language.h"

#include <cwchar>

// ---- The gods' table and the rules ----------------------------------------------------

namespace
{
// After the two keys of a row come the blessing's icon, the achievement to raise (0xFFFFFFFF for
// none), the casting folder, the sound and the ability a new level raises (0 strength, 1
// dexterity, 2 vitality, -1 none). The extra last row is what GetGod falls back to, so it must
// stay last.
const CScene_Gods::SGod kGods[CScene_Gods::NumGods + 1] = {
    {L"game\\gods\\perun_title", L"game\\gods\\blessing_of_perun", 455, 136, L"path_of_aegis\\pa-runs_charge",
     L"sounds\\kyr\\spells\\path_of_aegis\\pa-runs_guise\\casting.wav", 1},
    {L"game\\gods\\svarog_title", L"game\\gods\\blessing_of_svarog", 382, 137, L"path_of_discipline\\breath_of_smorog",
     L"sounds\\kyr\\spells\\path_of_discipline\\smorogs_flaming_edge\\casting.wav", 0},
    {L"game\\gods\\veles_title", L"game\\gods\\blessing_of_veles", 396, 138, L"path_of_pain\\shadow_nova",
     L"sounds\\kyr\\spells\\path_of_pain\\shadow_nova\\casting.wav", 2},
    // Any other god: god 0's resources, the plain title, nothing gained.
    {L"game\\gods\\title", L"game\\gods\\blessing_of_perun", 455, 0xFFFFFFFF, L"path_of_aegis\\pa-runs_charge",
     L"sounds\\kyr\\spells\\path_of_aegis\\pa-runs_guise\\casting.wav", -1},
};
// Indexed by statistic - 2. The numbers are the effect types 2 to 17 of the creature display,
// because Sacrifice writes a statistic directly into a sub-effect's type; both tables have to keep
// the same order.
const wchar_t* const kStatisticKeys[16] = {
    L"ability_strength", L"ability_dexterity", L"ability_vitality", L"ability_charisma", L"ability_intelligence",
    L"score_attack", L"score_damage", L"score_armor", L"score_defense", L"resistance_cold", L"resistance_fire",
    L"resistance_electric", L"resistance_acid", L"resistance_poison", L"resistance_disease", L"resistance_magic"};
// The position is the slot index, and Refresh opens slots by index up to the god's level, so this
// is also the order in which they unlock.
const wchar_t* const kSlotNames[CScene_Gods::NumSlots] = {L"slot_a", L"slot_b", L"slot_c", L"slot_d"};
// One key per sacrifice level from 0; Refresh uses the last one for anything above 3.
const wchar_t* const kLevelKeys[4] = {
    L"game\\game_ex\\spellspanel_tooltip_apprentice", L"game\\game_ex\\spellspanel_tooltip_expert",
    L"game\\game_ex\\spellspanel_tooltip_master", L"game\\game_ex\\spellspanel_tooltip_grandmaster"};
// The jewel's statistic by v mod 17.
const unsigned long kJewelStatistics[17] = {13, 11, 16, 15, 16, 14, 15, 12, 15, 17, 13, 17, 14, 14, 12, 11, 17};

// The higher threshold is tested first, otherwise it could not win. With thresholds 8 and 15, 7
// gives 1, 8 gives 2 and 15 gives 3; the result is at least 1.
unsigned long Band(unsigned long v, unsigned long dwTwoFrom, unsigned long dwThreeFrom)
{
    return v >= dwThreeFrom ? 3 : v >= dwTwoFrom ? 2 : 1;
}

// Hands out a reference so that the caller can raise the value in place. Everything except 0 and 1
// means vitality, so a caller has to rule out -1 first.
int& Ability(CDataBase_CreatureData& d, int iAbility)
{
    return iAbility == 0 ? d.iStrength : iAbility == 1 ? d.iDexterity : d.iVitality;
}
} // namespace

// v is the item's variation and k its template - 24. The answer holds the statistic, the amount
// and the largest amount possible for that kind, so the slot's bar is full at the best item.
CScene_Gods::SBonus CScene_Gods::GetSacrificeBonus(unsigned long v, unsigned long k)
{
    switch (k)
    {
    case 0: return {2, Band(v, 8, 15), 3};
    case 1:
    {
        // Each run of 17 variations is one step stronger, up to 7 steps. Variation 40 is step 40 /
        // 17 + 1 = 3, so 9 of 21, and 40 mod 17 = 6 picks statistic 15, poison resistance. From
        // variation 102 on the amount stays at 21.
        const unsigned long n = v / 17 + 1;
        return {kJewelStatistics[v % 17], 3 * (n < 7 ? n : 7), 21};
    }
    case 2: return {4, Band(v, 2, 4), 3};
    case 3: return {5, Band(v, 15, 30), 3};
    case 4: return {3, Band(v, 7, 14), 3};
    case 5: return {6, Band(v, 19, 38), 3};
    // Unknown kinds get a maximum of 1 with an amount of 0, which leaves the bar empty.
    default: return {NoStatistic, 0, 1};
    }
}

// Any index from NumGods up lands on the extra row, so the god number needs no check before this
// call.
const CScene_Gods::SGod& CScene_Gods::GetGod(unsigned long dwGod) { return kGods[dwGod < NumGods ? dwGod : NumGods]; }

float CScene_Gods::GetBlessingTime(unsigned long dwProgress)
{
    // Half a minute plus 0.12 seconds for each point of progress: 50 points give 36 seconds, 500
    // give 90.
    return static_cast<float>(dwProgress) * 300.0f * 0.0004f + 30.0f;
}

const wchar_t* CScene_Gods::GetStatisticKey(unsigned long dwStatistic)
{
    // Null for everything outside 2 to 17, so callers must test the answer before they build a key
    // from it.
    return dwStatistic >= 2 && dwStatistic <= 17 ? kStatisticKeys[dwStatistic - 2] : nullptr;
}

// ---- Resources and slots ---------------------------------------------------------------

CScene_Gods::CScene_Gods()
    : lpClose(nullptr), kSlotControls{}, lpTextBox(nullptr), lpSacrifice(nullptr), lpLevelProgress(nullptr),
      lpLevelText(nullptr), lpTopTitle(nullptr), dwGod(0), lpTitleTexts{}, lpCastingSounds{}
{
}

// Done here as well as in Destroy, so the sounds are released even when Destroy was not called.
CScene_Gods::~CScene_Gods() { DeleteOwnSounds(lpCastingSounds, NumGods); }

Result CScene_Gods::Create()
{
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    // The titles are shifted by one against the table: entry 0 is the plain title from the extra
    // row, entry 1 belongs to god 0. That is why the loop runs to NumGods inclusive.
    for (unsigned long i = 0; i <= NumGods; ++i)
    {
        CSys_String* s = lpLanguage ? lpLanguage->GetText(i == 0 ? kGods[NumGods].lpTitle : kGods[i - 1].lpTitle)
                                    : nullptr;
        lpTitleTexts[i] = s && s->Get() ? s->Get() : L"";
    }
    // The extra row gets no sound of its own; Sacrifice plays the sound of god 0 for it.
    for (unsigned long i = 0; i < NumGods; ++i)
        LoadOwnSound(lpCastingSounds[i], kGods[i].lpSound);
    return Res_Ok;
}

Result CScene_Gods::Destroy()
{
    hItemsTexture = TextureRef();
    DeleteOwnSounds(lpCastingSounds, NumGods);
    return CScene_GameWindow::Destroy();
}

void CScene_Gods::SetSlotBar(CG_Progress* lpBar, unsigned long dwValue, unsigned long dwMaximum)
{
    // A control that the layout does not have arrives as null and is skipped, so callers pass what
    // they found without testing it.
    if (!lpBar)
        return;
    lpBar->SetNumItems(dwMaximum);
    lpBar->SetCurrentItem(dwValue);
}

Result CScene_Gods::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    for (unsigned long i = 0; i < NumSlots; ++i)
    {
        SSlotControls& s = kSlotControls[i];
        // Cleared first, so a second call with another window keeps no pointer into the old one. A
        // slot that is not found stays all null, and the other methods skip it by testing lpSlot
        // or lpImage.
        s = SSlotControls{};
        s.lpSlot = FindControl<CG_Window>(kSlotNames[i]);
        if (!s.lpSlot)
            continue;
        // The inset controls have the same names in all slots, so they are looked up below their
        // own slot; a search from the window could not tell them apart.
        s.lpImage = OfKind(s.lpSlot->GetNamedControlInHierarchy(L"insetimage", lpWindow), TGuiKind<CG_Window>::Type);
        s.lpTitle = s.lpSlot->GetNamedControlInHierarchy(L"insettitle", lpWindow);
        s.lpText = s.lpSlot->GetNamedControlInHierarchy(L"insettext", lpWindow);
        // The control goes through the kind check before the cast, because a name alone does not
        // prove that it is a progress bar.
        s.lpProgress = static_cast<CG_Progress*>(
            OfKind(s.lpSlot->GetNamedControlInHierarchy(L"insetprogress", lpWindow), GuiType_Progress));
        if (s.lpTitle)
            GameGui_SetCaption(s.lpTitle, L"");
        if (s.lpText)
            GameGui_SetCaption(s.lpText, L"");
        SetSlotBar(s.lpProgress, 0, 10);
    }
    lpTextBox = FindControl<CG_Window>(L"textbox");
    lpSacrifice = FindControl<CG_Window>(L"sacrifice");
    lpLevelProgress = FindControl<CG_Progress>(L"levelprogress");
    lpLevelText = FindControl<CG_Window>(L"leveltext");
    lpTopTitle = FindControl<CG_Window>(L"top_title");
    // 0 of 50 matches the starting values in Refresh, which replaces both the bar and the caption
    // below once there is a player.
    SetSlotBar(lpLevelProgress, 0, 50);
    if (lpLevelText)
        GameGui_SetCaption(lpLevelText, L"Sacrifice Progress");
    return Res_Ok;
}

void CScene_Gods::EmptySlots()
{
    // A slot holds only a reference to a bag place, so clearing it leaves the item itself
    // untouched.
    for (SDataBase_Shortcut& s : kSlots)
        s = SDataBase_Shortcut();
}

// ---- Opening ---------------------------------------------------------------------------

Result CScene_Gods::Activate(DWORD dwParam, void*)
{
    // The parameter is the god's number and is kept unchecked, since GetGod handles numbers
    // outside the table. Opening also changes the player: it restores mana, charges and cursed
    // items before the window shows.
    dwGod = dwParam;
    EmptySlots();
    if (CDataBase_CreatureData* d = Player())
    {
        // Mana is raised to at least a fifth of its maximum and not lowered: with a maximum of 350
        // the floor is 70, so 40 becomes 70 and 100 stays. The product is formed in 64 bits
        // because a large maximum times 20 could overflow an int.
        const int iFloor = static_cast<int>(static_cast<long long>(d->iManaMax) * 20 / 100);
        if (d->iMana < iFloor)
            d->iMana = iFloor;
        for (CDataBase_ItemInstance& kItem : d->kActiveItems)
        {
            if (kItem.IsEmpty() || kItem.dwMaxCharge == 0)
                continue;
            // Must come before the charge is filled, otherwise no item would look used and no
            // message would be written.
            if (kItem.dwCharge < kItem.dwMaxCharge)
                WriteItemMessage(kItem, 1);
            kItem.dwCharge = kItem.dwMaxCharge;
        }
        const auto Uncurse = [this](CDataBase_ItemInstance& kItem) {
            // A curse that is not yet identified stays on the item, and no message gives it away.
            const unsigned long f = kItem.dwFlags;
            if (kItem.IsEmpty() || !(f & CDataBase_ItemInstance::Flag_ItemCursed) ||
                (f & CDataBase_ItemInstance::Flag_CursedNotIdentified))
                return;
            // Clears just this one bit and keeps the other flags. The message follows, so the name
            // is composed from the item without its curse.
            kItem.dwFlags &= ~static_cast<unsigned long>(CDataBase_ItemInstance::Flag_ItemCursed);
            WriteItemMessage(kItem, 0);
        };
        // Bag and active items are both searched for curses, whereas the recharge above covers the
        // active items alone.
        for (CDataBase_ItemInstance& kItem : d->kItems)
            Uncurse(kItem);
        for (CDataBase_ItemInstance& kItem : d->kActiveItems)
            Uncurse(kItem);
    }
    // Fills the captions, bars and slots for the new god before the window starts to show.
    Refresh();
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Gods::Deactivate(DWORD, void*)
{
    // Dropping the references means the next opening does not start with places whose items may
    // have changed meanwhile.
    EmptySlots();
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// Kind 0 reports a removed curse, any other value a blessed item. Activate ignores the result, so
// a missing console does not stop the restoring.
Result CScene_Gods::WriteItemMessage(CDataBase_ItemInstance& kItem, unsigned long dwKind)
{
    CKyrClient_Client* c = GetClient();
    if (!c || !lpConsole)
        return Res_Error;
    wchar_t szName[512];
    if (c->GetWorld()->GetFullItemName(kItem, szName, 512) != Res_Ok)
        return Res_Error;
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage ? lpLanguage->GetText(dwKind ? L"game\\game_ex\\console\\item_blessed"
                                                             : L"game\\game_ex\\console\\item_curseremoved")
                                : nullptr;
    // Label and name are passed as arguments rather than as the format, so a percent sign in an
    // item name is printed as it is.
    return lpConsole->Write(L"%s: <color:#09D4FF>%s", s && s->Get() ? s->Get() : L"", szName);
}

GuiResult CScene_Gods::GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                          unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Clicked)
    {
        // A click that arrives directly on the close control just hides the window; the copied
        // notification further down goes through Deactivate, which empties the slots too.
        if (lpControl && lpControl == lpClose && lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        return Processed;
    }
    if (dwMessage == Message_Render)
    {
        // Waits for the pass after the children, so the item icons end up on top of the slot
        // images instead of beneath them.
        if (lpReceiver == lpWindow && lpControl == lpWindow && (dwParam & GUIState_PostChildRender))
            RenderSlotItems();
        return Processed;
    }
    // From here on lpData is read as a command notification, so other messages and an empty
    // pointer have to leave first.
    if (dwMessage != Message_CopyMessage || !lpData)
        return Unprocessed;
    const SG_CommandNotify& n = *static_cast<SG_CommandNotify*>(lpData);
    if (n.dwMessage == Message_Clicked && n.control)
    {
        if (n.control == lpClose)
            Deactivate(0, nullptr);
        else if (n.control == lpSacrifice)
            Sacrifice();
        // A click on a slot's image takes the item out of the slot. It was in the bag all along,
        // so nothing has to be moved back.
        for (unsigned long i = 0; i < NumSlots; ++i)
            if (kSlotControls[i].lpImage && n.control == kSlotControls[i].lpImage)
            {
                kSlots[i] = SDataBase_Shortcut();
                Refresh();
            }
    }
    return Processed;
}

// ---- Slots and drops ------------------------------------------------------------------

CDataBase_ItemInstance* CScene_Gods::GetSlotItem(unsigned long i, unsigned long* lpCategory,
                                                 unsigned short* lpIcon) const
{
    CKyrClient_Client* c = GetClient();
    CDataBase_CreatureData* d = Player();
    // A usable slot has 0 as its second value and a bag index as its first. The bound also turns
    // away 0xFFFFFFFF, the mark of an empty slot.
    if (!c || !d || i >= NumSlots || kSlots[i].dwSecond != 0 || kSlots[i].dwFirst >= CDataBase_CreatureData::NumItems)
        return nullptr;
    // The item is looked up afresh on each call, so a place that has been emptied since the drop
    // gives null instead of a stale item.
    CDataBase_ItemInstance& kItem = d->kItems[kSlots[i].dwFirst];
    CDataBase_ItemCategory* lpTemplate = nullptr;
    CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    if (kItem.IsEmpty() ||
        c->GetWorld()->GetRules()->GetItemData(kItem, &lpTemplate, &lpVariation, nullptr, nullptr, nullptr) != Res_Ok ||
        !lpTemplate || !lpVariation)
        return nullptr;
    // The outputs are written only on success; callers set their own defaults before the call.
    if (lpCategory)
        *lpCategory = kItem.wItemTemplate;
    if (lpIcon)
        *lpIcon = lpVariation->wIcon;
    return &kItem;
}

int CScene_Gods::IsMouseOverSlots() const
{
    if (!GetMouse())
        return 0;
    const float mx = GetMouse()->GetMouseX(), my = GetMouse()->GetMouseY();
    for (const SSlotControls& s : kSlotControls)
    {
        if (!s.lpSlot || !s.lpImage || !s.lpSlot->IsVisible())
            continue;
        const float x = s.lpImage->GetScreenX(), y = s.lpImage->GetScreenY();
        // Left and top edges count, right and bottom edges do not: an image at 100 with a width of
        // 64 covers 100 up to just below 164, so touching images share no point.
        if (x <= mx && mx < x + s.lpImage->GetWidth() && y <= my && my < y + s.lpImage->GetHeight())
            return 1;
    }
    return 0;
}

Result CScene_Gods::UpdateMouseOverItem()
{
    unsigned long dwPlace = 0;
    CDataBase_ItemCategory* lpTemplate = nullptr;
    CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    CDataBase_ItemInstance* lpItem = GetHeldBagItem(kHeld, &dwPlace, &lpTemplate, &lpVariation);
    // Templates 24 to 29 are the six kinds GetSacrificeBonus knows; anything else held by the
    // mouse is refused.
    if (!lpItem || !lpTemplate || !lpVariation || lpItem->wItemTemplate < 24 || lpItem->wItemTemplate > 29)
        return Res_Error;
    // A bag place may be in one slot at a time. Twice would count the same stack for two bonuses
    // and take two items from it.
    for (const SDataBase_Shortcut& s : kSlots)
        if (s.dwSecond == 0 && s.dwFirst == dwPlace)
            return Res_Error;
    // Without a mouse the position is -1, -1, outside any image that starts at 0 or beyond.
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -1.0f, my = GetMouse() ? GetMouse()->GetMouseY() : -1.0f;
    int bTaken = 0;
    for (unsigned long i = 0; i < NumSlots; ++i)
    {
        const SSlotControls& s = kSlotControls[i];
        if (!s.lpSlot || !s.lpImage || !s.lpSlot->IsVisible())
            continue;
        const float x = s.lpImage->GetScreenX(), y = s.lpImage->GetScreenY();
        if (x <= mx && mx < x + s.lpImage->GetWidth() && y <= my && my < y + s.lpImage->GetHeight())
        {
            // Replaces whatever the slot referred to. The former item is not lost, as it still
            // lies in its bag place.
            kSlots[i] = SDataBase_Shortcut(dwPlace, 0);
            bTaken = 1;
        }
    }
    // Runs even when no slot was hit; the return value alone tells the caller whether the drop was
    // taken.
    Refresh();
    return bTaken ? Res_Ok : Res_Error;
}

// ---- Refresh and drawing ---------------------------------------------------------------

Result CScene_Gods::Refresh()
{
    CKyrClient_Client* c = GetClient();
    if (!c || !Player())
        return Res_Error;
    CDataBase_PlayerData& p = *c->GetWorld()->GetPlayerData();
    // Starting values of level 0 and 0 of 50 points; the call fills in level, points within the
    // level and the points the level needs for the bar.
    unsigned long L = 0, P = 0, M = 50;
    p.GetSacrificeLevelData(dwGod, p.GetSacrificedItems(dwGod), L, P, M);
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    // Gives an empty text for a missing language, key or entry, so the result can go straight into
    // the formatting calls.
    const auto Text = [lpLanguage](const wchar_t* lpKey) {
        CSys_String* s = lpLanguage && lpKey ? lpLanguage->GetText(lpKey) : nullptr;
        return s && s->Get() ? s->Get() : L"";
    };
    wchar_t sz[256];
    if (lpTopTitle)
    {
        _snwprintf(sz, 255, L"%s", Text(GetGod(dwGod).lpTitle));
        // _snwprintf writes no terminator when the text fills the given length, so the last place
        // is set by hand; the same holds for the other buffers below.
        sz[255] = 0;
        GameGui_SetCaption(lpTopTitle, sz);
    }
    for (unsigned long i = 0; i < NumSlots; ++i)
    {
        SSlotControls& s = kSlotControls[i];
        if (!s.lpSlot)
            continue;
        // Slot i is open from level i on: level 0 shows the first slot, level 2 the first three.
        if (i > L)
        {
            s.lpSlot->Hide();
            if (s.lpText)
                GameGui_SetCaption(s.lpText, L"");
            SetSlotBar(s.lpProgress, 0, 20);
            continue;
        }
        s.lpSlot->Show();
        unsigned long dwCategory = 0;
        CDataBase_ItemInstance* lpItem = GetSlotItem(i, &dwCategory);
        if (!lpItem)
        {
            if (s.lpText)
                GameGui_SetCaption(s.lpText, L"");
            if (s.lpTitle)
                GameGui_SetCaption(s.lpTitle, L"");
            continue;
        }
        // Tested before subtracting, as the category is unsigned and a smaller one would wrap.
        const SBonus b = dwCategory >= 24 && dwCategory <= 29 ? GetSacrificeBonus(lpItem->wVariation, dwCategory - 24)
                                                              : SBonus{NoStatistic, 0, 1};
        SetSlotBar(s.lpProgress, b.dwAmount, b.dwMaximum);
        if (s.lpText && GetStatisticKey(b.dwStatistic))
        {
            wchar_t szKey[96];
            // Statistic 11, for example, becomes "game\game_ex\creaturedisplay\resistance_cold".
            _snwprintf(szKey, 95, L"game\\game_ex\\creaturedisplay\\%s", GetStatisticKey(b.dwStatistic));
            szKey[95] = 0;
            _snwprintf(sz, 255, L"%s", Text(szKey));
            sz[255] = 0;
            GameGui_SetCaption(s.lpText, sz);
        }
    }
    SetSlotBar(lpLevelProgress, P, M);
    if (lpLevelText)
    {
        _snwprintf(sz, 255, L"%s", Text(kLevelKeys[L < 4 ? L : 3]));
        sz[255] = 0;
        GameGui_SetCaption(lpLevelText, sz);
    }
    return Res_Ok;
}

void CScene_Gods::ComposeItemName(CDataBase_ItemInstance& kItem, wchar_t* lpOut, unsigned long dwCapacity) const
{
    // Set first, so the caller has a valid empty name when the item data cannot be read. The
    // capacity must therefore be at least 1.
    lpOut[0] = 0;
    CKyrClient_Client* c = GetClient();
    CDataBase_ItemCategory* lpTemplate = nullptr;
    CDataBase_ItemCategory::CItem* lpVariation = nullptr;
    CDataBase_ItemTemplate_RacialMaterial* lpRacial = nullptr;
    CDataBase_ItemTemplate_Special* lpSpecial = nullptr;
    if (!c || c->GetWorld()->GetRules()->GetItemData(kItem, &lpTemplate, &lpVariation, &lpRacial, &lpSpecial,
                                                     nullptr) != Res_Ok)
        return;
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    const auto Text = [lpLanguage](CSys_String& kKey) -> const wchar_t* {
        CSys_String* s = lpLanguage && kKey.Get() && kKey.Get()[0] ? lpLanguage->GetText(kKey.Get()) : nullptr;
        // An empty translation counts as absent, which keeps stray spaces out of the name.
        return s && s->Get() && s->Get()[0] ? s->Get() : nullptr;
    };
    // The order here is the word order of the name: racial material, variation, special.
    const wchar_t* kParts[3] = {lpRacial ? Text(lpRacial->kName) : nullptr,
                                lpVariation ? Text(lpVariation->kName) : nullptr,
                                lpSpecial ? Text(lpSpecial->kName) : nullptr};
    unsigned long n = 0;
    for (const wchar_t* lpPart : kParts)
    {
        if (!lpPart)
            continue;
        // One place is held back for the terminator. After 10 characters in a buffer of 384 there
        // are 373 left, and a space goes in front of every part but the first written.
        const int iWritten = _snwprintf(lpOut + n, dwCapacity - 1 - n, n ? L" %s" : L"%s", lpPart);
        // A negative result means the part was cut off, so the name is taken as full. The loop
        // then ends, because there is no room for a further part.
        n = iWritten < 0 ? dwCapacity - 1 : n + static_cast<unsigned long>(iWritten);
        lpOut[n] = 0;
        if (n >= dwCapacity - 1)
            break;
    }
}

// Works in two passes, first all icons and then all glows, since the glow needs its own begin and
// end around it.
Result CScene_Gods::RenderSlotItems()
{
    CKyrClient_Client* c = GetClient();
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpItems = hItemsTexture;
    if (!c || !Player() || !lpSR)
        return Res_Error;
    const float fFade = GetStateFade(lpWindow);
    unsigned long dwDrawn = 0;
    for (unsigned long i = 0; i < NumSlots; ++i)
    {
        // An empty slot is passed over, unlike a slot whose item cannot be read, which ends the
        // drawing.
        if (kSlots[i].dwFirst == 0xFFFFFFFF)
            continue;
        unsigned short wIcon = NoIcon;
        CDataBase_ItemInstance* lpItem = GetSlotItem(i, nullptr, &wIcon);
        if (!lpItem)
            return Res_Ok; // unreadable: the drawing ends here, without glow
        const SSlotControls& s = kSlotControls[i];
        if (!s.lpImage)
            continue;
        SIconCell k;
        // An icon without a cell in the atlas, or an atlas not loaded, ends the drawing in the
        // same way as an unreadable item.
        if (wIcon == NoIcon || !lpItems || !lpItems->GetTexture() ||
            !GetIconCell(wIcon, static_cast<float>(lpItems->GetWidth()), static_cast<float>(lpItems->GetHeight()), k))
            return Res_Ok;
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
        lpSR->SetTexture(lpItems->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(s.lpImage->GetScreenX() + 2.0f, s.lpImage->GetScreenY() + 3.0f, IconDrawSize,
                                   IconDrawSize, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, fFade);
        ++dwDrawn;
        // The slot's title is set while drawing, so it follows the item from frame to frame;
        // Refresh clears it when the slot is empty.
        if (s.lpTitle)
        {
            wchar_t szName[384];
            ComposeItemName(*lpItem, szName, 384);
            GameGui_SetCaption(s.lpTitle, szName);
        }
    }
    float fTime = 0.0f, fAlpha = 0.0f;
    // With no icon drawn the glow is not begun at all. Once it has begun, the loop below has no
    // early exit, so the matching end is reached.
    if (!dwDrawn || c->BeginItemGlowRender(fTime, fAlpha) != Res_Ok)
        return Res_Ok;
    for (unsigned long i = 0; i < NumSlots; ++i)
    {
        CDataBase_ItemInstance* lpItem = GetSlotItem(i);
        const SSlotControls& s = kSlotControls[i];
        // Same corner and size as the icon quad, so the glow lies exactly over it; change both
        // together.
        if (lpItem && s.lpImage)
            c->ItemGlowRender(s.lpImage->GetScreenX() + 2.0f, s.lpImage->GetScreenY() + 3.0f, IconDrawSize,
                              IconDrawSize, fTime, fAlpha, lpItem, i);
    }
    c->EndItemGlowRender();
    return Res_Ok;
}

// ---- The sacrifice -----------------------------------------------------------------------

void CScene_Gods::AddCasting(const wchar_t* lpName)
{
    // The name is a folder below both the spell entities and the spell animations, so one string
    // gives the pair of paths.
    wchar_t szEntity[MAX_PATH], szAnimation[MAX_PATH];
    _snwprintf(szEntity, MAX_PATH - 1, L"entities\\kyr\\spells\\%s\\casting.entity", lpName);
    _snwprintf(szAnimation, MAX_PATH - 1, L"animations\\kyr\\spells\\%s\\casting.animation", lpName);
    szEntity[MAX_PATH - 1] = szAnimation[MAX_PATH - 1] = 0;
    PanelList_AddCasting(GetClient(), GetPlayerEntity(), szEntity, szAnimation, 0);
}

Result CScene_Gods::Sacrifice()
{
    CKyrClient_Client* c = GetClient();
    CKyr_DynamicEntity* lpPlayer = GetPlayerEntity();
    CDataBase_CreatureData* d = Player();
    if (!c || !lpPlayer || !d)
        return Res_Error;
    CKyr_World* w = c->GetWorld();
    CDataBase_PlayerData& p = *w->GetPlayerData();
    unsigned long L = 0, P = 0, M = 50;
    // Read before this sacrifice is counted: the points reached so far set how long the blessing
    // lasts.
    p.GetSacrificeLevelData(dwGod, p.GetSacrificedItems(dwGod), L, P, M);
    const SGod& g = GetGod(dwGod);
    CDataBase_Effect kBlessing;
    kBlessing.Destroy();
    unsigned long n = 0;
    CDataBase_ItemInstance* kItems[NumSlots] = {};
    // Filled slots are packed together: items in the first and third slot become sub-effects 0 and
    // 1. Two items with the same statistic stay two entries and are not added up.
    for (unsigned long i = 0; i < NumSlots; ++i)
    {
        unsigned long dwCategory = 0;
        CDataBase_ItemInstance* lpItem = GetSlotItem(i, &dwCategory);
        if (!lpItem)
            continue;
        const SBonus b = dwCategory >= 24 && dwCategory <= 29 ? GetSacrificeBonus(lpItem->wVariation, dwCategory - 24)
                                                              : SBonus{NoStatistic, 0, 1};
        kBlessing.kSubEffects[n].dwType = b.dwStatistic;
        kBlessing.kSubEffects[n].iParameter = static_cast<int>(b.dwAmount);
        // The items are remembered and taken later, when their bonuses have been read.
        kItems[n++] = lpItem;
    }
    // Nothing was offered, so this leaves before the player, the items or the counters have been
    // changed.
    if (n == 0)
        return Res_Error;
    kBlessing.dwFlags = CDataBase_Effect::Flag_AffectsGroup;
    // The name is a language key with a "\" in it, by which the creature display knows to
    // translate it. wcsncpy may leave out the terminator, so it is set on the next line.
    std::wcsncpy(kBlessing.szName, g.lpBlessing, CDataBase_Effect::NameLength - 1);
    kBlessing.szName[CDataBase_Effect::NameLength - 1] = 0;
    kBlessing.iIcon = g.iIcon;
    // Time left and full time start out equal; the full time is what makes the info box show a
    // duration line.
    kBlessing.fTime = kBlessing.fFullTime = GetBlessingTime(P);
    kBlessing.dwAIGroup = 0;
    kBlessing.fRadius = 1.0f;
    CKyr_Level* l = w->GetLevel();
    // If no node can be created the blessing is missing, but the items are still taken and
    // counted.
    if (CKyr_DynamicEntity::EffectNode* e = l->CreateDynamicEntityEffectData(lpPlayer))
    {
        e->kEffect = kBlessing;
        e->dwExecutedUponDestruction = 0;
        e->dwTransient = 0;
    }
    // The points rise by the number of items offered, not by one per sacrifice.
    if (g.dwAchievement != 0xFFFFFFFF)
        p.IncreaseAchievementPoints(g.dwAchievement, n, w);
    // Takes one item from each stack. The slot references stay, so a stack with items left can be
    // offered again at once.
    for (unsigned long j = 0; j < n; ++j)
        kItems[j]->RemoveOneFromStack();
    AddCasting(g.lpCasting);
    if (dwGod < NumGods && lpCastingSounds[dwGod])
        lpCastingSounds[dwGod]->Play(0);
    else if (dwGod >= NumGods && lpCastingSounds[0])
        lpCastingSounds[0]->Play(0);
    // Taken before the counter rises, as the comparison below needs the old level to notice a new
    // one.
    const unsigned long dwLevelBefore = p.GetSacrificeLevel(dwGod);
    // A total at the counter's limit stays there (a wrap would drop the
    // god's level back to 0).
    const unsigned long dwTotal = p.GetSacrificedItems(dwGod);
    // With a total of 0xFFFFFFFE and 3 items there is room for 1, so 1 is added.
    p.AddSacrificedItems(dwGod, n < 0xFFFFFFFFul - dwTotal ? n : 0xFFFFFFFFul - dwTotal);
    // A change of level gives one ability point, even if several levels were passed at once. The
    // test for -1 keeps gods without an ability away from Ability, which would take it for
    // vitality.
    if (p.GetSacrificeLevel(dwGod) != dwLevelBefore && g.iAbility >= 0)
    {
        int& a = Ability(*d, g.iAbility);
        // At the maximum the value stays, though the second casting is still shown for the new
        // level.
        if (a < static_cast<int>(MaxAbility))
            ++a;
        AddCasting(L"path_of_aegis\\pa-runs_charge");
    }
    // Comes last so that the window shows the new level, a newly opened slot and the slots whose
    // stacks are used up.
    Refresh();
    return Res_Ok;
}
