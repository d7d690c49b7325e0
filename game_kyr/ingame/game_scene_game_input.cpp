// The desktop window's messages and the key actions: the mouse goes through
// to the client, the wheel zooms the camera, Esc closes the topmost panel,
// other keys become key actions through the client's key table, a resize
// lays the HUD out again, and after the GUI the item tooltips are drawn.
//
// Sections:
//   the desktop callback and the HUD layout
//   the topmost panel
//   key actions
#include "game_scene_game.h"

#include "game_scene_character.h"
#include "game_scene_inventory.h"
#include "game_scene_laterpages.h"
#include "game_scene_map.h"
#include "game_scene_toolbar.h"
#include "game_scene_tooltipwindow.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_level_entity_dynamic.h"

#include "core_ggui_messages.h"
#include "core_ggui_popup.h"
#include "core_ggui_window.h"
#include "core_graphics_system.h"
#include "core_system_timer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Wheel zoom keeps the camera distance between these two values. At one unit a notch, the full
// range from 14.5 to 23.5 takes nine notches.
const float kNearestCameraDistance = 14.5f;
const float kFarthestCameraDistance = 23.5f;
// A cooldown remainder up to this size counts as run out, so a tiny float rest does not hold back
// the next taunt.
const float kGlobalCooldownSlack = 0.01f;
const float kTauntCooldown = 2.0f;
const float kTauntTime = 20.0f;
// The value compared with the key table's answer to tell that a key has no action bound to it.
const unsigned long kNoAction = 0xFFFFFFFF;
// Window state of a panel or popup on its way out. It can still be visible then, so the Esc search
// tests for this state as well as for visibility.
const unsigned long kStateHiding = 3;

// Rounds down so that HUD positions stay on whole pixels: a width of 1365 gives 682, not 682.5.
float Half(float f) { return std::floor(f / 2.0f); }
} // namespace

// ---- The desktop callback and the HUD layout ----------------------------------

GuiResult CScene_Game::GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                          unsigned long dwParam, void* lpData)
{
    switch (dwMessage)
    {
    case Message_LButtonDown:
    case Message_LButtonUp:
        // The flag must change before _PassMouse runs, because _PassMouse decides from both button
        // flags whether to take or release the mouse focus.
        bLeftButtonDown = dwMessage == Message_LButtonDown ? 1 : 0;
        return _PassMouse(lpReceiver, lpControl, dwMessage, dwParam, lpData);
    case Message_RButtonDown:
    case Message_RButtonUp:
        bRightButtonDown = dwMessage == Message_RButtonDown ? 1 : 0;
        return _PassMouse(lpReceiver, lpControl, dwMessage, dwParam, lpData);
    case Message_MouseMove:
        return _PassMouse(lpReceiver, lpControl, dwMessage, dwParam, lpData);
    case Message_MouseWheelUp:
    case Message_MouseWheelDown:
        // Wheel up brings the camera closer, wheel down moves it away, and the result is clamped:
        // from 15.0 one notch up would give 14.0 and ends at 14.5. While the client's input is
        // locked the distance stays as it is.
        if (CKyrClient_Client* c = GetClient())
            if (c->GetInputLocked() == 0)
                c->fCameraDistance =
                    std::min(kFarthestCameraDistance,
                             std::max(kNearestCameraDistance,
                                      c->fCameraDistance + (dwMessage == Message_MouseWheelUp ? -1.0f : 1.0f)));
        return Unprocessed;
    case Message_KeyDown:
        return _OnDesktopKey(dwParam);
    case Message_Resize:
        // The new size arrives as a rectangle behind lpData; without it the HUD keeps its last
        // layout.
        if (lpData)
        {
            const TRectangle<float>& r = *static_cast<const TRectangle<float>*>(lpData);
            LayoutHud(r.width, r.height);
        }
        return Processed;
    case Message_Render:
        // Render messages carry their phase in dwParam. Drawing only in the phase after the
        // children, and only for the desktop itself, puts the tooltip and the indicator over the
        // panels.
        if ((dwParam & GUIState_PostChildRender) && lpControl && lpControl == GetDesktop())
        {
            _RenderItemTooltip();
            _RenderStreamingIndicator();
        }
        return Processed;
    default:
        return Unprocessed;
    }
}

// The GUI sends a button on the game view itself from the desktop's parent;
// one sent by a window of the desktop came up from a panel or a HUD window
// under the pointer. (A press on the view gives the desktop the mouse
// focus, so its release comes straight to the desktop as well.)
int CScene_Game::IsButtonTakenByGui(CG_Window* lpControl, unsigned long dwMessage) const
{
    // Only the four button messages can be taken. Mouse moves go on to the client even over a
    // panel, so its view of the pointer stays current.
    const int bButton = dwMessage == Message_LButtonDown || dwMessage == Message_LButtonUp ||
                        dwMessage == Message_RButtonDown || dwMessage == Message_RButtonUp;
    return bButton && lpControl && GetDesktop() && lpControl != GetDesktop() &&
                   lpControl->GetParent() == GetDesktop()
               ? 1
               : 0;
}

// Shared path of button and move messages. It expects bLeftButtonDown and bRightButtonDown to hold
// the state after the message already, and it answers Processed in every case.
GuiResult CScene_Game::_PassMouse(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                  unsigned long dwParam, void* lpData)
{
    // A button on a panel stops here, before the focus handling and the client, so a click in a
    // window does not also act in the world behind it.
    if (IsButtonTakenByGui(lpControl, dwMessage))
        return Processed;
    // Noted before the focus is changed below, so the text names the window that had the focus
    // when the press came in.
    if (dwMessage == Message_LButtonDown)
        _NoteViewPress(lpControl, static_cast<const SMouseInput*>(lpData));
    if (lpReceiver)
    {
        // The first button down takes the mouse focus if no window has it, and the focus is given
        // back only when both buttons are up. With left down, right down, left up, the receiver
        // keeps it until the right button is released too.
        if ((bLeftButtonDown || bRightButtonDown) && !CG_Window::GetFocusMouseWindow())
            lpReceiver->SetFocusMouseWindow();
        else if (!bLeftButtonDown && !bRightButtonDown && lpReceiver->IsFocusMouseWindow())
            lpReceiver->RemoveFocusMouseWindow();
    }
    if (CKyrClient_Client* c = GetClient())
        c->HandleMessages(lpReceiver, lpControl, dwMessage, dwParam, lpData);
    return Processed;
}

// Writes a short text about a window for _NoteViewPress. dwSize counts characters, not bytes, and
// must be at least 1, since the last character is always overwritten with the terminator.
void CScene_Game::_DescribeWindow(const CG_Window* w, wchar_t* lpText, size_t dwSize) const
{
    if (!w || w == GetDesktop())
        _snwprintf(lpText, dwSize - 1, L"%s", w ? L"the view" : L"nothing");
    else
        _snwprintf(lpText, dwSize - 1, L"a window of type %lu at %.0f %.0f (%.0f x %.0f)", w->GetType(),
                   w->GetScreenX(), w->GetScreenY(), w->GetWidth(), w->GetHeight());
    // _snwprintf writes no terminator when the text is cut off, so it is set by hand.
    lpText[dwSize - 1] = 0;
}

// Keeps a one-line record of the latest left press passed on to the view: position, time, sender,
// window under the pointer and focus. Without mouse data the position reads -1 -1.
void CScene_Game::_NoteViewPress(const CG_Window* lpControl, const SMouseInput* lpMouse)
{
    // Counting by sizeof works only while szLastViewPress is an array member; as a pointer it
    // would give the wrong length.
    const size_t n = sizeof(szLastViewPress) / sizeof(szLastViewPress[0]);
    wchar_t szSender[64], szOver[64], szFocus[64];
    _DescribeWindow(lpControl, szSender, 64);
    _DescribeWindow(CG_Window::GetMouseOverWindow(), szOver, 64);
    _DescribeWindow(CG_Window::GetFocusMouseWindow(), szFocus, 64);
    _snwprintf(szLastViewPress, n - 1, L"at %.0f %.0f at %lu ms, sent by %s, the pointer over %s, the focus on %s",
               lpMouse ? lpMouse->x : -1.0f, lpMouse ? lpMouse->y : -1.0f, Sys_GetTimerMilliseconds(), szSender,
               szOver, szFocus);
    szLastViewPress[n - 1] = 0;
}

// Esc is offered to the panels first and reaches the key table only if nothing was closed, so one
// press never both closes a panel and triggers the action bound to Esc.
GuiResult CScene_Game::_OnDesktopKey(unsigned long dwKey)
{
    CKyrClient_Client* c = GetClient();
    if (!c)
        return Processed;
    if (dwKey == VK_ESCAPE && _CloseTopPanel() == 1)
        return Unprocessed;
    const unsigned long dwAction = c->GetKeyTable()->GetKeyAlias(0, 0, dwKey);
    // Null data makes an action take its default form; for the weapon action that means toggling.
    if (dwAction != kNoAction)
        ExecuteKeyAction(dwAction, nullptr);
    return Processed;
}

// Places each HUD control from the view size alone, so it can be run again after every resize. At
// 1280 x 720, cx is 640 and cy 360, and control 0 lands at 335, 645. Controls that do not exist
// are skipped.
void CScene_Game::LayoutHud(float w, float h)
{
    CG_Window* d = GetDesktop();
    if (!d)
        return;
    const float cx = Half(w), cy = Half(h);
    auto Place = [&](unsigned long dwID, float x, float y) {
        if (CG_Window* c = d->GetControl(dwID))
            c->SetPosition(x, y);
    };
    // Halves view and control separately, each rounded down: a control 301 wide in a view 1280
    // wide starts at 640 - 150 = 490.
    auto Centre = [&](unsigned long dwID) {
        if (CG_Window* c = d->GetControl(dwID))
            c->SetPosition(cx - Half(c->GetWidth()), cy - Half(c->GetHeight()));
    };
    // A missing control counts as size 0, so the sums below stay valid; Place then finds no
    // control and does nothing.
    auto Width = [&](unsigned long dwID) { return d->GetControl(dwID) ? d->GetControl(dwID)->GetWidth() : 0.0f; };
    auto Height = [&](unsigned long dwID) { return d->GetControl(dwID) ? d->GetControl(dwID)->GetHeight() : 0.0f; };
    Place(0, cx - 305.0f, h - 75.0f);
    Place(1, w - Width(1), 0.0f);
    Place(2, 0.0f, 0.0f);
    Place(4, cx - 400.0f, 52.0f);
    Place(5, cx - 400.0f, cy - 300.0f);
    Place(11, w - 50.0f, 200.0f);
    Place(12, w - 460.0f, 200.0f);
    Centre(13);
    Place(16, cx - 299.0f, cy - 313.0f);
    Place(17, w - 363.0f, 109.0f);
    Place(19, 10.0f, h - 250.0f);
    Place(22, 200.0f, 100.0f);
    Place(23, 0.0f, 0.0f);
    Place(24, 0.0f, 0.0f);
    Centre(25);
    Centre(26);
    Place(27, w - Width(27), h - Height(27));
    // Rounds once, after the subtraction, so it can differ from Centre by a pixel: 1280 and 301
    // give floor(489.5) = 489 here, but 490 there.
    Place(30, std::floor((w - Width(30)) / 2.0f), 0.0f);
}

// ---- The topmost panel ---------------------------------------------------------

namespace
{
enum EEscape
{
    Esc_Other, // a child of no listed window: skipped
    Esc_Stop,  // a box or the defeated screen on top: nothing closes
    Esc_Skip,  // HUD and windows Esc never closes
    Esc_Close, // a panel
};

// Sorts a window by what Esc does with it. A window that is not listed falls to Esc_Skip, so a new
// panel closes on Esc only once it is added to the Esc_Close group.
EEscape EscapeKind(unsigned long dwWindow)
{
    switch (dwWindow)
    {
    case CScene_Game::Win_Confirm:
    case CScene_Game::Win_ConfirmEx:
    case CScene_Game::Win_Defeated:
        return Esc_Stop;
    case CScene_Game::Win_Map:
    case CScene_Game::Win_Journal:
    case CScene_Game::Win_Character:
    case CScene_Game::Win_Inventory:
    case CScene_Game::Win_Spellbook:
    case CScene_Game::Win_Reputation:
    case CScene_Game::Win_Skills:
    case CScene_Game::Win_QuestLog:
    case CScene_Game::Win_Bestiary:
    case CScene_Game::Win_LegendaryItems:
    case CScene_Game::Win_PickUp:
    case CScene_Game::Win_Store:
    case CScene_Game::Win_Gods:
    case CScene_Game::Win_Options:
    case CScene_Game::Win_Unlock:
    case CScene_Game::Win_PlayerHouse:
    case CScene_Game::Win_Teleport:
    case CScene_Game::Win_Puzzle_A:
        return Esc_Close;
    case CScene_Game::NumWindows:
        return Esc_Other;
    default:
        return Esc_Skip;
    }
}
} // namespace

// Closes at most one thing per press and returns 1 if it did, 0 if Esc is still free for the key
// table. Popups on the GUI's own desktop come before this scene's windows.
int CScene_Game::_CloseTopPanel()
{
    CG_Window* d = GetDesktop();
    if (!d)
        return 0;
    // An open popup (a page's value list, the key-binding keyboard; the GUI
    // keeps it on its own desktop, over this scene's) holds the mouse: Esc
    // closes only it, without a choice. Closing the panel under it would
    // leave it open over play.
    CG_Window* lpGui = GetGuiDesktop();
    for (unsigned long i = 0; lpGui && i < lpGui->GetNumChildren(); ++i)
    {
        CG_Window* c = lpGui->GetControlFromIndex(i);
        // A popup already hiding is passed over, so a second Esc pressed in the meantime reaches
        // what lies beneath it.
        if (c && c->GetType() == GuiType_Popup && c->IsVisible() && c->GetWindowState() != kStateHiding)
        {
            static_cast<CG_Popup*>(c)->Close();
            return 1;
        }
    }
    // The first match ends the search, so this relies on the desktop listing its children from the
    // topmost down.
    for (unsigned long i = 0; i < d->GetNumChildren(); ++i)
    {
        CG_Window* c = d->GetControlFromIndex(i);
        if (!c || !c->IsVisible() || c->GetWindowState() == kStateHiding)
            continue;
        // The child may be any control, so its ID is first mapped to the window it belongs to;
        // that window is what gets judged and hidden.
        const unsigned long w = GetWindowOfTree(c->GetID());
        const EEscape e = EscapeKind(w);
        // The search ends here rather than going on, or Esc would close a panel lying under the
        // box or the defeated screen. While a confirm box is visible, ExecuteKeyAction refuses the
        // key as well.
        if (e == Esc_Stop)
            return 0;
        if (e != Esc_Close)
            continue;
        HideWindow(w);
        // Inventory and pick-up window close as a pair, whichever of them was on top.
        if (w == Win_Inventory)
            HideWindow(Win_PickUp);
        else if (w == Win_PickUp)
            HideWindow(Win_Inventory);
        return 1;
    }
    return 0;
}

// ---- Key actions ----------------------------------------------------------------

int CScene_Game::TogglePanel(unsigned long dwWindow, int bPlace, float x, float y)
{
    // The answer has three values that callers rely on: -1 when the window does not exist, 0 when
    // it was closed, 1 when it was opened. Testing it as a plain truth value would take -1 for an
    // opening.
    CScene_Window* s = GetWindowScene(dwWindow);
    CG_Window* w = s ? s->GetWindow() : nullptr;
    if (!w)
        return -1;
    if (w->IsVisible())
    {
        s->Deactivate(0, nullptr);
        return 0;
    }
    if (GetDesktop())
        GetDesktop()->SendChildToTop(w, 1);
    s->Activate(0, nullptr);
    // Set after Activate, so the given position is the last one applied. With bPlace at 0 the
    // panel stays where it was.
    if (bPlace)
        w->SetPosition(x, y);
    return 1;
}

// Builds the name from local time, hour first, then day, month and year after a double underscore.
// Fields are padded with zeros, so 9:05:07 starts as 09_05_07; one second is the finest step.
std::wstring CScene_Game::MakeScreenshotPath()
{
    const SYSTEMTIME t = GetLocalTimeForNames();
    wchar_t sz[MAX_PATH];
    _snwprintf(sz, MAX_PATH, L"screenshots\\screenshot_%02u_%02u_%02u__%02u_%02u_%04u.png",
               static_cast<unsigned>(t.wHour), static_cast<unsigned>(t.wMinute), static_cast<unsigned>(t.wSecond),
               static_cast<unsigned>(t.wDay), static_cast<unsigned>(t.wMonth), static_cast<unsigned>(t.wYear));
    sz[MAX_PATH - 1] = 0;
    return sz;
}

// With lpWanted, zero sheathes the weapons and any other value draws them; with null the present
// state is flipped. The caller must have checked the client and the creature data, as neither is
// tested here.
void CScene_Game::_DrawWeapon(CDataBase_CreatureData* lpData, const int* lpWanted)
{
    CKyr_World* w = GetClient()->GetWorld();
    if (lpWanted)
    {
        if (lpData->bWeaponsSheathed != *lpWanted)
            w->PlayGlobalSound(lpData->bWeaponsSheathed == 1 ? 8 : 9);
        lpData->bWeaponsSheathed = *lpWanted == 0 ? 1 : 0;
    }
    else
    {
        // The flag is flipped first and the sound picked from the new state: 8 when the weapons
        // are now sheathed, 9 when they are now drawn.
        lpData->bWeaponsSheathed = lpData->bWeaponsSheathed ? 0 : 1;
        w->PlayGlobalSound(lpData->bWeaponsSheathed == 1 ? 8 : 9);
    }
    // The attachments are rebuilt after the flag has its final value, because the weapon's place
    // on the model follows from it.
    w->UpdateDynamicEntityAttachments(GetClient()->GetControlledEntityID());
}

// The result goes straight out of ExecuteKeyAction: 1 when the taunt ran or the player is in
// another animation state, 0 only when the cooldown refused it.
int CScene_Game::_Taunt(CKyr_DynamicEntity* lpPlayer, CDataBase_CreatureData* lpData)
{
    if (lpPlayer->GetAnimationState() != 0)
        return 1;
    if (lpData->fCooldowns[0] > kGlobalCooldownSlack)
        return 0;
    CKyr_World* w = GetClient()->GetWorld();
    // Taunting draws sheathed weapons first, without the drawing sound of _DrawWeapon.
    if (lpData->bWeaponsSheathed)
    {
        lpData->bWeaponsSheathed = 0;
        w->UpdateDynamicEntityAttachments(GetClient()->GetControlledEntityID());
    }
    w->PlayGlobalSound(lpData->cGender == 1 ? 12 : 11);
    // This is the same entry that was tested above, so a taunt blocks the next one until the value
    // has dropped to 0.01 or less.
    lpData->fCooldowns[0] = kTauntCooldown;
    lpPlayer->SetAnimationState(11, 0);
    CKyr_Level* l = w->GetLevel();
    for (unsigned long i = 0; i < l->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = l->GetDynamicEntityByIndex(i);
        CDataBase_CreatureData* d = e ? e->GetCreatureData() : nullptr;
        // Reaches every entity of the level with creature data, an AI and AI group 1, whatever its
        // distance. The test of d also covers a null entity, since d is null in that case.
        if (d && e->GetAI() && e->GetAIGroup() == 1)
            d->fTauntTime = kTauntTime;
    }
    return 1;
}

// Brings the player back into play. ExecuteKeyAction runs it without the bMayAct test, since a
// player without health would fail that.
void CScene_Game::_Regenerate()
{
    CKyrClient_Client* c = GetClient();
    // Cleared before the respawn so that movement from before it does not carry over.
    for (int& b : bMovementFlags)
        b = 0;
    c->GetWorld()->RespawnPlayer(1);
    HideWindow(Win_Defeated);
    _ShowPlayHud();
    if (GetTooltipWindow())
        GetTooltipWindow()->ChooseLoadingTip();
    // The tip is chosen before the window is shown, so it opens with the new text.
    ShowWindow(Win_TooltipWindow);
    c->CancelPlayerMovement();
    if (GetMap())
    {
        // The scroll is clamped after the zoom step, so that it is held to the limits of the new
        // zoom.
        GetMap()->ZoomOutOneStep();
        GetMap()->ClampScroll();
    }
    c->GetWorld()->UpdateDynamicEntityAttachments(c->GetControlledEntityID());
}

// Works like TogglePanel, but opening also hides the load and save windows and centres the panel
// in the view.
void CScene_Game::_ToggleOptions()
{
    CScene_Window* s = GetOptions();
    CG_Window* w = s ? s->GetWindow() : nullptr;
    if (!w)
        return;
    if (w->IsVisible())
    {
        s->Deactivate(0, nullptr);
        return;
    }
    HideWindow(Win_LoadGame);
    HideWindow(Win_SaveGame);
    if (GetDesktop())
        GetDesktop()->SendChildToTop(w, 1);
    s->Activate(0, nullptr);
    CG_Window* d = GetDesktop();
    const float vw = d ? d->GetWidth() : 0.0f, vh = d ? d->GetHeight() : 0.0f;
    // Same rounding as Centre in LayoutHud: a panel 501 wide in a view 1280 wide starts at 640 -
    // 250 = 390.
    w->SetPosition(Half(vw) - Half(w->GetWidth()), Half(vh) - Half(w->GetHeight()));
}

// Takes actions 16 to 29. Number 20 has no case here and does nothing.
void CScene_Game::_TogglePanelAction(unsigned long dwAction)
{
    CKyrClient_Client* c = GetClient();
    switch (dwAction)
    {
    case 16:
        // Refreshed only on 1, that is when the panel has just opened.
        if (TogglePanel(Win_Character, 1, 200.0f, 100.0f) == 1 && GetCharacter())
            GetCharacter()->Refresh();
        break;
    case 17:
    {
        // The result is kept because opening and closing need different follow-ups; -1, for a
        // missing window, gets neither.
        const int r = TogglePanel(Win_Inventory, 1, 200.0f, 100.0f);
        if (r == 1 && GetInventory())
            GetInventory()->Refresh();
        if (r == 0)
        {
            // Closing the inventory also releases the input lock and takes the pick-up window
            // along, the same pairing that Esc keeps.
            c->SetInputLocked(0);
            HideWindow(Win_PickUp);
        }
        break;
    }
    case 18:
    case 29:
        if (TogglePanel(dwAction == 18 ? Win_Journal : Win_LegendaryItems, 1, 200.0f, 100.0f) == 0)
            c->SetInputLocked(0);
        break;
    case 19:
        TogglePanel(Win_Map, 1, 25.0f, 25.0f);
        break;
    case 21:
        TogglePanel(Win_Console, 0, 0.0f, 0.0f);
        break;
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    {
        // The order must follow actions 22 to 26, because the action number is the index: 24 gives
        // entry 2, the quest log. A new entry needs its own case label above.
        static const unsigned long kPanels[] = {Win_Skills, Win_Spellbook, Win_QuestLog, Win_Bestiary,
                                                Win_Reputation};
        TogglePanel(kPanels[dwAction - 22], 1, 200.0f, 100.0f);
        break;
    }
    case 27:
        _ToggleOptions();
        break;
    case 28:
        if (IsWindowVisible(Win_TooltipWindow))
            HideWindow(Win_TooltipWindow);
        else if (GetTooltipWindow() && GetTooltipWindow()->GetWindow())
        {
            // Chosen only when the window is about to open, so each opening by key shows a freshly
            // picked tip.
            GetTooltipWindow()->ChooseLoadingTip();
            TogglePanel(Win_TooltipWindow, 0, 0.0f, 0.0f);
        }
        break;
    default:
        break;
    }
}

void CScene_Game::_ToolbarAction(unsigned long dwAction)
{
    CScene_Toolbar* t = GetToolbar();
    if (!t)
        return;
    // Actions 32 to 36 select sets 0 to 4, and 37 to 46 use slots 0 to 9: action 40 is slot 3. The
    // order of the tests matters, since each range is bounded only from above.
    if (dwAction == 30)
        t->NextSet();
    else if (dwAction == 31)
        t->PreviousSet();
    else if (dwAction <= 36)
        t->SelectSet(dwAction - 32);
    else
        t->UseSlot(dwAction - 37);
}

// Returns 0 when the action is refused outright and otherwise 1, even for a number that matches no
// branch or fails its condition. Only action 6 reads lpData, as a pointer to int.
int CScene_Game::ExecuteKeyAction(unsigned long dwAction, void* lpData)
{
    // An open confirm box blocks every action, including those that do not need a living player.
    if (IsWindowVisible(Win_ConfirmEx) || IsWindowVisible(Win_Confirm))
        return 0;
    CKyrClient_Client* c = GetClient();
    if (!c)
        return 0;
    CKyr_DynamicEntity* lpPlayer = GetPlayerEntity();
    CDataBase_CreatureData* lpCreature = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    // True only with a player that has creature data and health left, outside a cutscene. The
    // branches that use lpPlayer or lpCreature depend on it as their null check.
    const int bMayAct = lpCreature && lpCreature->GetHealth() > 0 && c->GetWorld()->GetInCutscene() != 1;
    // Actions 6 to 8 and 16 to 46 need bMayAct. Number 15 and those from 47 on do not, so the
    // camera, screenshots, respawn, quick save and quick load also answer for a dead player or
    // during a cutscene.
    if (dwAction == 6 && bMayAct)
        _DrawWeapon(lpCreature, static_cast<const int*>(lpData));
    else if (dwAction == 7 && bMayAct)
    {
        // The creature display follows the search: shown when a target was found, hidden when not.
        // The sound plays in both cases.
        if (c->GetWorld()->GetOptimalTarget(c->GetControlledEntityID()) == Res_Ok)
            ShowWindow(Win_CreatureDisplay);
        else
            HideWindow(Win_CreatureDisplay);
        c->GetWorld()->PlayGlobalSound(10);
    }
    else if (dwAction == 8 && bMayAct)
        return _Taunt(lpPlayer, lpCreature);
    else if (dwAction == 15)
        c->GetWorld()->GetCamera()->SetFront(Normalize(CMath_Vector3(0.0f, -10.0f, 10.0f)));
    else if (dwAction >= 16 && dwAction <= 29 && bMayAct)
        _TogglePanelAction(dwAction);
    else if (dwAction >= 30 && dwAction <= 46 && bMayAct)
        _ToolbarAction(dwAction);
    else if (dwAction == 47 && GetGraphics())
        GetGraphics()->SaveScheduledBackBuffer(MakeScreenshotPath().c_str());
    else if (dwAction == 48)
        _Regenerate();
    else if (dwAction == 49)
        _QuickSaveGame();
    else if (dwAction == 50 && lpSystemData)
        _QuickLoadGame();
    return 1;
}
