// HandleMessage: the in-game windows report user actions and the client
// passes on the world's reports; the scene answers by showing, hiding,
// placing and filling windows, writing console lines and starting loads,
// saves, respawns and the way back to the menu. Always Res_Ok.
//
// The senders are compared by identity and tested in this order: chat,
// mini-map, tip button, inventory, character, spell book, skills, toolbar,
// store, pick-up, client, load window, save window, options, defeated
// screen. Texts from outside (language files, map names) go into lines as
// arguments, never as formats.
//
// Sections:
//   helpers
//   the windows' messages
//   the client's messages
//   HandleMessage
#include "game_scene_game.h"

#include "game_scene_chat.h"
#include "game_scene_console.h"
#include "game_scene_conversation.h"
#include "game_scene_defeated.h"
#include "game_scene_gods.h"
#include "game_scene_inventory.h"
#include "game_scene_laterpages.h"
#include "game_scene_minimap.h"
#include "game_scene_pickup.h"
#include "game_scene_playerhouse.h"
#include "game_scene_puzzle_b.h"
#include "game_scene_savegame.h"
#include "game_scene_skills.h"
#include "game_scene_spellbook.h"
#include "game_scene_store.h"
#include "game_scene_textdisplay.h"
#include "game_scene_toolbar.h"
#include "game_scene_tooltip.h"
#include "game_scene_tooltipwindow.h"
#include "game_scene_unlock.h"

#include "game_scene_character.h"
#include "game_scene_game_options.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"

#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_system_language.h"
#include "core_system_timer.h"

#include <cwchar>
#include <string>

// ---- Helpers -----------------------------------------------------------------

namespace
{
// Has the same value as Kind_Loot in game_scene_game_items.h, and the two must stay equal.
const unsigned long kLootKind = 3;
// In characters. It bounds the texts read from message data, is the offset of the name behind the
// path in a save message, and sizes the buffer for item names.
const unsigned long kPathLength = 2048;

// Indexed by the parameter of the character window's message and appended to a language key, so
// the order has to match the numbers that window sends.
const wchar_t* const kAbilityKeys[5] = {L"strength", L"dexterity", L"vitality", L"charisma", L"intelligence"};
// The position is the skill number, the same one that indexes cSkills in the creature data: the
// skill books' numbers 11 to 18 are the lores, 19 is armorsmithing and 36 is devotion. Moving an
// entry would show the wrong name for a skill.
const wchar_t* const kSkillKeys[CScene_Game::NumSkillNames] = {
    L"onehandedswords",  L"onehandedmaces",        L"onehandedaxes",     L"twohandedswords",
    L"twohandedmaces",   L"twohandedaxes",         L"knives",            L"polearms",
    L"spears",           L"staves",                L"bows",              L"humanoidlore",
    L"animallore",       L"elementallore",         L"reptilelore",       L"arachnidlore",
    L"ancientbeastlore", L"insectlore",            L"undeadlore",        L"armorsmithing",
    L"brewing",          L"cooking",               L"herbalism",         L"jewelcrafting",
    L"leatherworking",   L"metalworking",          L"weaponsmithing",    L"mining",
    L"lumbering",        L"tolerancetocold",       L"tolerancetofire",   L"tolerancetoelectricity",
    L"tolerancetoacid",  L"tolerancetopoison",     L"tolerancetodisease", L"tolerancetomagic",
    L"devotion",
};

// One pair of (slot index, slot kind) as the item windows send it.
struct SSlot
{
    // Item messages carry a pointer to this pair as untyped data and the handlers cast it back, so
    // the order and types of the two fields must match what the windows send.
    unsigned long dwIndex;
    unsigned long dwKind;
};
} // namespace

const wchar_t* CScene_Game::GetSkillKey(unsigned long dwSkill)
{
    return dwSkill < NumSkillNames ? kSkillKeys[dwSkill] : nullptr;
}

const wchar_t* CScene_Game::LanguageText(const wchar_t* lpKey) const
{
    // A missing renderer, language or key gives an empty text, so callers can pass the result on
    // without a test.
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    CSys_String* s = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
    return s ? s->Get() : L"";
}

void CScene_Game::WriteConsole(const wchar_t* lpFormat, const wchar_t* lpFirst, const wchar_t* lpSecond)
{
    // Both arguments are handed over even when the format uses one, and null becomes an empty
    // text, so a %s does not meet a null pointer. The format must hold at most two %s and must
    // come from the code, not from a loaded text.
    if (GetConsole())
        GetConsole()->Write(lpFormat, lpFirst ? lpFirst : L"", lpSecond ? lpSecond : L"");
}

void CScene_Game::_ShowTips()
{
    // The tip is chosen before the window is shown, so the window does not open with the previous
    // one.
    if (GetTooltipWindow())
        GetTooltipWindow()->ChooseLoadingTip();
    ShowWindow(Win_TooltipWindow);
}

// Brings the window to the front, shows it with (param, data) and places it.
void CScene_Game::_OpenAt(unsigned long dwWindow, unsigned long dwParam, void* lpData, float x, float y)
{
    CScene_Window* s = GetWindowScene(dwWindow);
    CG_Window* w = s ? s->GetWindow() : nullptr;
    if (!w)
        return;
    if (GetDesktop())
        GetDesktop()->SendChildToTop(w, 1);
    // The position is set after Activate, so it wins over any place the window takes when it is
    // activated.
    s->Activate(dwParam, lpData);
    w->SetPosition(x, y);
}

// The window beside the inventory, the inventory at (200, 100); only when
// the window exists and (bOnlyHidden) is not visible.
void CScene_Game::_OpenBesideInventory(unsigned long dwWindow, unsigned long dwParam, void* lpData, int bOnlyHidden)
{
    CScene_Window* s = GetWindowScene(dwWindow);
    CG_Window* w = s ? s->GetWindow() : nullptr;
    if (!w || (bOnlyHidden && w->IsVisible()))
        return;
    // The inventory's width decides where the other window starts: with a width of 400 it stands
    // at x = 600, directly to the right of the inventory at 200. Without an inventory the width
    // counts as 0. The inventory is opened second and so ends up in front; it receives the same
    // parameter and data.
    CG_Window* lpInventory = GetInventory() ? GetInventory()->GetWindow() : nullptr;
    _OpenAt(dwWindow, dwParam, lpData, (lpInventory ? lpInventory->GetWidth() : 0.0f) + 200.0f, 100.0f);
    _OpenAt(Win_Inventory, dwParam, lpData, 200.0f, 100.0f);
}

// ---- The windows' messages ---------------------------------------------------------

void CScene_Game::_OnItemClick(void* lpData)
{
    if (lpData)
    {
        const SSlot* s = static_cast<const SSlot*>(lpData);
        // The click sound plays only when an item was really picked up or placed. The character
        // window is refreshed in any case, as the click may have changed the equipment.
        if (_PickOrPlaceItem(s->dwIndex, s->dwKind) == Res_Ok && lpPickUpClick)
            lpPickUpClick->Play(0);
    }
    if (GetCharacter())
        GetCharacter()->Refresh();
}

void CScene_Game::_OnLoadChosen(const wchar_t* lpPath)
{
    CKyrClient_Client* c = GetClient();
    // Movement is stopped before the load begins, so that a held key does not act on the loaded
    // player.
    if (c)
        c->CancelPlayerMovement();
    if (lpPath && _LoadGame(lpPath) == 1)
        WriteConsole(L"<color:#FFFFFF00>%s<reset> ", GetText(Text_LoadingSaveGame) ? GetText(Text_LoadingSaveGame)->Get()
                                                                                   : L"");
    // From here on the steps do not depend on the load's result: the play windows, a new tip and a
    // fresh map texture come up, and both dialogs close.
    _ShowPlayHud();
    _ShowTips();
    if (GetMiniMap())
        GetMiniMap()->ResetMapTexture();
    HideWindow(Win_Options);
    HideWindow(Win_LoadGame);
}

void CScene_Game::_OnSaveChosen(const wchar_t* lpData)
{
    if (!lpData)
        return;
    // The path, then the name, each in a field of 2048 characters.
    std::wstring kPath(lpData, wcsnlen(lpData, kPathLength));
    // The data must be one block with the name starting 2048 characters in, however short the path
    // is. wcsnlen keeps each read within its field even without a terminator. Note that _SaveGame
    // takes the name first and the path second, the reverse of the order in the block.
    std::wstring kName(lpData + kPathLength, wcsnlen(lpData + kPathLength, kPathLength));
    if (_SaveGame(kName.c_str(), kPath.c_str()) == 1)
        WriteConsole(L"<color:#FFFFFF00>%s<reset> ", GetText(Text_SavingSaveGame) ? GetText(Text_SavingSaveGame)->Get()
                                                                                  : L"");
    ShowWindow(Win_Options);
    HideWindow(Win_SaveGame);
}

// The type is the button of the defeated screen: 1 respawns, 2 goes to the load window and 3
// leaves the game scene. Other values do nothing.
void CScene_Game::_OnDefeatedChoice(unsigned long dwType)
{
    CKyrClient_Client* c = GetClient();
    CKyr_World* w = c ? c->GetWorld() : nullptr;
    if (dwType == 1)
    {
        // The respawn comes first, so the windows, map texture and attachments below are brought
        // up to date for the player as respawned.
        if (w)
            w->RespawnPlayer(0);
        HideWindow(Win_Defeated);
        _ShowPlayHud();
        _ShowTips();
        if (GetMiniMap())
            GetMiniMap()->ResetMapTexture();
        if (c)
        {
            w->UpdateDynamicEntityAttachments(c->GetControlledEntityID());
            c->CancelPlayerMovement();
        }
    }
    else if (dwType == 2)
    {
        if (c)
            c->CancelPlayerMovement();
        HideWindow(Win_Defeated);
        // Going back from this load window leads here again, because _OnDialogMessage looks at the
        // player's health to choose the window.
        ShowWindow(Win_LoadGame);
    }
    else if (dwType == 3)
    {
        if (GetGameTimer())
        {
            // The timer is brought to the present and reset before the other scene takes over.
            GetGameTimer()->SetToCurrent();
            GetGameTimer()->ResetTime();
        }
        ActivateScene(1, 3, nullptr);
        if (c && GetPlayerEntity())
        {
            w->UpdateDynamicEntityAttachments(c->GetControlledEntityID());
            _CloseAllPanels();
        }
    }
}

// Each sender is tested on its own, without else, and a window that was not created is null.
// HandleMessage has turned away a null sender before, so such a window cannot match by accident.
void CScene_Game::_OnWindowMessage(CSys_NodeObject* lpSender, unsigned long t, unsigned long p, void* lpData)
{
    if (lpSender == GetChat() && t == 1 && lpData)
        ExecuteConsoleCommand(static_cast<const wchar_t*>(lpData));
    if (lpSender == GetMiniMap() && t >= 1 && t <= 11)
    {
        // Translates the mini-map's buttons into key actions, so a button and its key do the same
        // thing. Types start at 1: type 1 runs action 16 and type 11 runs action 22. The range
        // test above keeps the index within the eleven entries.
        static const unsigned long kActions[11] = {16, 17, 18, 26, 23, 19, 27, 29, 24, 25, 22};
        ExecuteKeyAction(kActions[t - 1], nullptr);
    }
    if (lpSender == GetTooltip() && t == 1 && GetTooltipWindow() && GetTooltipWindow()->GetWindow())
    {
        if (GetDesktop())
            GetDesktop()->SendChildToTop(GetTooltipWindow()->GetWindow(), 1);
        GetTooltipWindow()->ChooseLoadingTip();
        GetTooltipWindow()->SetTipOfTheDay(1);
        ShowWindow(Win_TooltipWindow);
    }
    // The two windows share their message types. A click, type 1, and a hover, type 3, mean the
    // same in both; type 2 uses the clicked item when the inventory sends a slot, and takes all
    // loot when the pick-up window sends it. Type 4 closes the partner, since the two are opened
    // side by side.
    if (lpSender == GetInventory() || lpSender == GetPickUp())
    {
        const int bInventory = lpSender == GetInventory();
        if (t == 1)
            _OnItemClick(lpData);
        else if (t == 2 && bInventory && lpData)
            _UseItem(static_cast<SSlot*>(lpData)->dwIndex, static_cast<SSlot*>(lpData)->dwKind);
        else if (t == 2)
        {
            _TakeAllLoot();
            if (GetCharacter())
                GetCharacter()->Refresh();
        }
        else if (t == 3)
            _UpdateMouseOverItem();
        else if (t == 4)
            HideWindow(bInventory ? Win_PickUp : Win_Inventory);
    }
    // The parameter is checked against the number of keys because it indexes the table directly;
    // the skill message below does the same with its own count.
    if (lpSender == GetCharacter() && t == 1 && p < 5)
        WriteConsole(L"<color:#09D4FF>%s<reset> ",
                     LanguageText((std::wstring(L"game\\game_ex\\console\\") + kAbilityKeys[p]).c_str()));
    if (lpSender == GetSkills() && t == 1 && p < NumSkillNames)
        WriteConsole(L"%s: <color:#09D4FF>%s", LanguageText(L"game\\game_ex\\console\\skill_upgraded"),
                     LanguageText((std::wstring(L"game\\game_ex\\skillspanel_") + kSkillKeys[p]).c_str()));
    if (lpSender == GetSpellbook() && t == 1)
        _OnItemName(L"%s: <color:#09D4FF>%s", L"game\\game_ex\\console\\spell_upgraded", lpData);
    if (lpSender == GetToolbar() && t == 1 && lpData)
        _UseItem(static_cast<SSlot*>(lpData)->dwIndex, static_cast<SSlot*>(lpData)->dwKind);
    // A trade changes the bags, so the inventory has to be drawn again.
    if (lpSender == GetStore() && t == 1 && GetInventory())
        GetInventory()->Refresh();
}

void CScene_Game::_OnDialogMessage(CSys_NodeObject* lpSender, unsigned long t, unsigned long p, void* lpData)
{
    if (lpSender == GetLoadGame())
    {
        if (t == 1)
        {
            // The load window can be reached from the options and from the defeated screen. A
            // player with no health left goes back to the latter, as the options would offer a way
            // round the choice there; without a player or creature data the options are shown.
            CKyr_DynamicEntity* e = GetPlayerEntity();
            if (e && e->GetCreatureData() && e->GetCreatureData()->GetHealth() == 0)
                ShowWindow(Win_Defeated);
            else
                ShowWindow(Win_Options);
            HideWindow(Win_LoadGame);
        }
        else if (t == 2)
            _OnLoadChosen(static_cast<const wchar_t*>(lpData));
    }
    if (lpSender == GetSaveGame())
    {
        if (t == 1)
        {
            ShowWindow(Win_Options);
            HideWindow(Win_SaveGame);
        }
        else if (t == 2)
            _OnSaveChosen(static_cast<const wchar_t*>(lpData));
    }
    if (lpSender == GetOptions())
    {
        if (t == 1 || t == 2)
        {
            HideWindow(Win_Options);
            ShowWindow(t == 1 ? Win_SaveGame : Win_LoadGame);
            // The save window is raised explicitly after it is shown, so it is not left behind
            // other open windows.
            if (t == 1 && GetDesktop() && GetSaveGame() && GetSaveGame()->GetWindow())
                GetDesktop()->SendChildToTop(GetSaveGame()->GetWindow(), 1);
        }
        else if (t == 3 && p == 1)
            _CloseAllPanels();
    }
    if (lpSender == GetDefeated())
        _OnDefeatedChoice(t);
}

// ---- The client's messages -----------------------------------------------------------

void CScene_Game::_OnMapChange(const wchar_t* lpMap)
{
    CKyrClient_Client* c = GetClient();
    if (!lpMap)
        return;
    std::wstring kName(lpMap, wcsnlen(lpMap, kPathLength));
    WriteConsole(L"%s <color:#FFFF8000>%s<reset>...", GetText(Text_LoadingMap) ? GetText(Text_LoadingMap)->Get() : L"",
                 kName.c_str());
    c->CancelPlayerMovement();
    c->GetLoadGameFile() = kName.c_str();
}

void CScene_Game::_OnClientMessage(unsigned long t, unsigned long p, void* lpData)
{
    switch (t)
    {
    case 3:
        // A held item is remembered just as an index and a kind. If it came from the loot
        // container, the same index would now name an item of the newly opened one, so the hold is
        // dropped. Items held from the bags or the equipment keep their meaning and stay held.
        if (dwHeldItemKind == kLootKind)
            dwHeldItemIndex = dwHeldItemKind = NoSlot;
        _OpenBesideInventory(Win_PickUp, p, lpData, 1);
        break;
    case 4:
        HideWindow(Win_PickUp);
        HideWindow(Win_Inventory);
        break;
    case 5:
        // A store already on screen is left alone, so a repeated message does not move it back to
        // its starting place.
        if (GetStore() && GetStore()->GetWindow() && !GetStore()->GetWindow()->IsVisible())
            _OpenAt(Win_Store, 0, nullptr, 200.0f, 100.0f);
        break;
    case 6:
        HideWindow(Win_Store);
        break;
    case 7:
        if (GetConversation() && GetConversation()->GetWindow())
        {
            // The window is resized first and the answers are laid out afterwards, to fit the new
            // size.
            GetConversation()->GetWindow()->Resize();
            GetConversation()->RefreshAnswers();
        }
        break;
    case 8:
        _OpenBesideInventory(Win_Gods, p, lpData, 1);
        break;
    case 9:
        if (IsWindowHidden(Win_LegendaryItems))
            _OpenAt(Win_LegendaryItems, p, lpData, 200.0f, 100.0f);
        break;
    case 10:
        if (GetTooltipWindow() && lpData)
            GetTooltipWindow()->SetTipKey(static_cast<const wchar_t*>(lpData));
        ShowWindow(Win_TooltipWindow);
        break;
    case 11:
        // Unlike the pick-up and gods windows, this one is opened again even while visible, so it
        // takes over the new parameter and data.
        _OpenBesideInventory(Win_Unlock, p, lpData, 0);
        break;
    case 12:
        if (lpData && GetTextDisplay() && GetTextDisplay()->GetWindow())
        {
            // The data is an array of three text pointers, handed on in order. The same array goes
            // to Activate, so it has to stay valid until the call returns.
            const wchar_t* const* s = static_cast<const wchar_t* const*>(lpData);
            GetTextDisplay()->SetText(s[0], s[1], s[2]);
            GetDesktop()->SendChildToTop(GetTextDisplay()->GetWindow(), 1);
            GetTextDisplay()->Activate(1, lpData);
        }
        break;
    case 13:
    case 14:
    case 15:
    {
        // Three windows share one path: the map opens at (25, 25), the player house and teleport
        // windows at (200, 100). The player house gets 0 instead of the message's parameter. One
        // that is already open keeps its place.
        const unsigned long w = t == 13 ? Win_PlayerHouse : (t == 14 ? Win_Teleport : Win_Map);
        const float f = t == 15 ? 25.0f : 200.0f;
        if (IsWindowHidden(w))
            _OpenAt(w, t == 13 ? 0 : p, nullptr, t == 15 ? 25.0f : f, t == 15 ? 25.0f : 100.0f);
        break;
    }
    case 16:
        if (GetPuzzle_B() && GetPuzzle_B()->GetWindow())
        {
            _OpenAt(Win_Puzzle_B, p, lpData, 200.0f, 100.0f);
            GetDesktop()->SendChildToTop(GetPuzzle_B()->GetWindow(), 1);
        }
        break;
    case 17:
        _OnExperience(p);
        break;
    case 20:
    case 21:
        // Both messages carry an attack result; 20 logs the hit and 21 the kill. Without data
        // neither is written.
        if (lpData && t == 20)
            _OnCombatLog(*static_cast<const SKyr_AttackResult*>(lpData));
        else if (lpData)
            _OnKill(*static_cast<const SKyr_AttackResult*>(lpData));
        break;
    case 25:
        _OnItemName(L"%s: <color:#09D4FF>%s", L"game\\game_ex\\console\\item_received", lpData);
        break;
    case 26:
        _OnItemName(L"%s: <color:#FF8E09>%s", L"game\\game_ex\\console\\item_lost", lpData);
        break;
    case 27:
        _OnAchievement(p);
        break;
    case 18:
    case 19:
        if (GetCharacter())
            GetCharacter()->Refresh();
        break;
    case 22:
        _OnMapChange(static_cast<const wchar_t*>(lpData));
        break;
    case 23:
        // Puts the scene back into play: the world's bought house upgrades are shown, the play
        // windows and a tip come up, and the options are applied again before the map texture and
        // the game timer are reset.
        if (GetClient())
            CScene_PlayerHouse::ShowBoughtUpgrades(*GetClient()->GetWorld());
        _ShowPlayHud();
        _ShowTips();
        if (GetOptions())
            gameoptions::ApplyAll(*GetOptions());
        if (GetMiniMap())
            GetMiniMap()->ResetMapTexture();
        if (GetGameTimer())
            GetGameTimer()->ResetTime();
        break;
    case 24:
        ShowWindow(Win_CreatureDisplay);
        break;
    case 28:
    {
        // The key action takes its optional value by pointer, so the parameter is copied into a
        // local that lives for the length of the call.
        int iWanted = static_cast<int>(p);
        ExecuteKeyAction(6, &iWanted);
        break;
    }
    case 29:
        fBloodOverlayTime = 2.0f;
        break;
    case 30:
        // The text goes in as an argument of a fixed format, so a percent sign in it is printed
        // and not interpreted.
        if (lpData)
            WriteConsole(L"%s", static_cast<const wchar_t*>(lpData), nullptr);
        break;
    default:
        break;
    }
}

// Shared by the messages for received and lost items and for upgraded spells. The format needs two
// %s: the first takes the translated label, the second the item's full name.
void CScene_Game::_OnItemName(const wchar_t* lpFormat, const wchar_t* lpKey, void* lpItem)
{
    CKyrClient_Client* c = GetClient();
    if (!c || !lpItem)
        return;
    CDataBase_ItemInstance& kItem = *static_cast<CDataBase_ItemInstance*>(lpItem);
    CDataBase_ItemCategory* lpTemplate = nullptr;
    // An item whose template cannot be found in the rules writes no line, instead of one with an
    // empty name.
    if (c->GetWorld()->GetRules()->GetItemData(kItem, &lpTemplate, nullptr, nullptr, nullptr, nullptr) != Res_Ok)
        return;
    wchar_t szName[kPathLength];
    szName[0] = 0;
    if (c->GetWorld()->GetFullItemName(kItem, szName, kPathLength) != Res_Ok)
        return;
    // The buffer is terminated before the call and once more at its last character after it, so
    // the text ends within the 2048 characters even if the name filled them.
    szName[kPathLength - 1] = 0;
    WriteConsole(lpFormat, LanguageText(lpKey), szName);
}

int CScene_Game::IsWindowHidden(unsigned long dwWindow) const
{
    CScene_Window* w = GetWindowScene(dwWindow);
    // A window that does not exist counts as not hidden, so callers that open a window when this
    // is true leave a missing one alone.
    return w && w->GetWindow() && !w->GetWindow()->IsVisible();
}

// ---- HandleMessage -------------------------------------------------------------------

Result CScene_Game::HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParam, void* lpData)
{
    // Keeps a null sender from matching the getters of windows that do not exist; all the
    // comparisons further down depend on it.
    if (!lpSender)
        return Res_Ok;
    _OnWindowMessage(lpSender, dwType, dwParam, lpData);
    CKyrClient_Client* c = GetClient();
    // The client's messages are handled between the play windows and the dialogs, which gives the
    // order of senders stated at the top. Types outside 3 to 30 are dropped here.
    if (c && lpSender == c && dwType >= 3 && dwType <= 30)
        _OnClientMessage(dwType, dwParam, lpData);
    _OnDialogMessage(lpSender, dwType, dwParam, lpData);
    return Res_Ok;
}
