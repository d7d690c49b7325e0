// The options screen's key page: one row per key action with the key bound
// to it in the plain table, rebinding by a click on the keyboard picture,
// and the mouse and key rotation sensitivities. The bindings live in the
// client's key table and in "config\kyr_keys.txt".
#include "game_scene_options.h"

#include "game_gui_controls.h"
#include "game_log.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"

#include "core_ggui_button.h"
#include "core_ggui_controlholder.h"
#include "core_ggui_popup.h"
#include "core_ggui_slider.h"
#include "core_system_keys.h"

#include <algorithm>

namespace
{
// A row: the action and its label text; groups end with a row of action
// NoRow. Rows whose text the language lacks are left out when bOptional.
const unsigned long kEnd = 0xFFFFFFFF;
// Besides telling a row from the end mark, the action number is the row's identifier on the page,
// the popup's identifier and the key of the lookup in the client's key table. A wrong number
// therefore shows and rebinds another action.
struct SKeyRow
{
    unsigned long dwAction;
    const wchar_t* lpLabel;
    int bOptional;
};
struct SKeyGroup
{
    const wchar_t* lpTitle;
    // The largest group fills this exactly: the basic GUI controls have 13 rows plus the end row.
    // Another row there needs a larger bound, because the build loop stops only at an end row.
    SKeyRow kRows[14];
};
// Joined to the literal after it. The result has no folder, so Text looks it up below
// "game\options_ex\"; rows from elsewhere spell out their whole path.
#define KB L"key_bindings_"
// The order here is the order on the screen and has no effect on the bindings. Actions 4, 5, 13,
// 14 and 20 have no row, and 32 to 46 are added by BuildKeyPage.
const SKeyGroup kGroups[] = {
    {KB L"combat_controls",
     {{6, KB L"draw_weapon", 0}, {7, KB L"target_nearest_creature", 0}, {8, KB L"taunt", 0}, {kEnd, nullptr, 0}}},
    {KB L"movement_controls",
     {{0, KB L"run_forward", 0},
      {1, KB L"run_backward", 0},
      {2, KB L"run_left", 0},
      {3, KB L"run_right", 0},
      {kEnd, nullptr, 0}}},
    {KB L"camera_controls",
     {{9, KB L"zoom_in", 0},
      {10, KB L"zoom_out", 0},
      {11, KB L"rotate_left", 0},
      {12, KB L"rotate_right", 0},
      {15, KB L"reset_camera", 0},
      {kEnd, nullptr, 0}}},
    {KB L"basic_gui_controls",
     {{16, KB L"toggle_character_panel", 0},
      {17, KB L"toggle_inventory_panel", 0},
      {18, KB L"toggle_achievements_panel", 0},
      {19, KB L"toggle_maps_panel", 0},
      {21, KB L"toggle_console_panel", 0},
      {22, KB L"toggle_skills_panel", 0},
      {23, KB L"toggle_spells_panel", 0},
      {26, KB L"toggle_reputation_panel", 0},
      {27, KB L"toggle_options_panel", 0},
      {29, KB L"toggle_legendaryitems_panel", 0},
      {28, KB L"toggle_tooltip_panel", 0},
      {24, KB L"toggle_questlog_panel", 0},
      {25, KB L"toggle_bestiary_panel", 0},
      {kEnd, nullptr, 0}}},
    {KB L"gui_toolbar_controls",
     {{30, KB L"gui_next_toolbar_panel", 0}, {31, KB L"gui_previous_toolbar_panel", 0}, {kEnd, nullptr, 0}}},
    {KB L"miscellaneous_controls",
     {{47, KB L"take_screenshot", 0},
      {48, L"game\\defeated\\regenerate", 1},
      {49, L"game\\options_ex\\interface_quicksave", 1},
      {50, L"game\\options_ex\\interface_quickload", 1},
      {kEnd, nullptr, 0}}},
};
#undef KB
// An index into kGroups, so a group inserted before the toolbar group must raise it, or the 15
// extra rows land in the wrong group.
const unsigned long kToolbarGroup = 4;
const wchar_t kBindings[] = L"game\\options_ex\\key_bindings_";

float Clamp(float f, float fLow, float fHigh) { return std::min(std::max(f, fLow), fHigh); }
} // namespace

// Rows are built with empty key names; RefreshKeyBindings fills them in later by finding each row
// through its action number.
void CScene_Options::BuildKeyPage(CG_Window* lpPage)
{
    CG_ControlHolder* h = lpHolders[Page_Keys] = CreateHolder(lpPage, &CScene_Options::PageCallback);
    if (!h)
        return;
    for (unsigned long n = 0; n < sizeof(kGroups) / sizeof(kGroups[0]); ++n)
    {
        CG_Window* g = AddGroup(h, kGroups[n].lpTitle);
        for (const SKeyRow* r = kGroups[n].kRows; r->dwAction != kEnd; ++r)
            if (!r->bOptional || HasText(r->lpLabel))
                AddPopupRow(h, g, r->dwAction, Text(r->lpLabel), L"");
        // The toolbar group goes on with the five sets and the ten items.
        for (unsigned long i = 0; n == kToolbarGroup && i < 15; ++i)
        {
            wchar_t szLabel[128];
            if (i < 5)
                _snwprintf(szLabel, 128, L"%sgui_activate_toolbar_set_%lu", kBindings, i + 1);
            else
                _snwprintf(szLabel, 128, L"%sgui_use_item_%lu", kBindings, (i - 4) % 10);
            // Sets take actions 32 to 36 and items 37 to 46, right up to action 47 in the last
            // group. More rows here would collide with it.
            AddPopupRow(h, g, 32 + i, Text(szLabel), L"");
        }
        FinishGroup(g, 1);
    }
    CG_Window* g = AddGroup(h, L"key_bindings_mouse_rotation_sensitivity");
    // The slider rows use identifiers 59 to 61, beyond the last action 50, so they share the page
    // with the key rows without a clash. The start values 100 and 40 last only until
    // LoadKeyBindings sets the stored ones.
    AddSliderRow(h, g, Row_MouseHorizontal, L"horizontal_sensitivity", SensitivitySteps, 100);
    AddSliderRow(h, g, Row_MouseVertical, L"vertical_sensitivity", SensitivitySteps, 100);
    FinishGroup(g, 1);
    g = AddGroup(h, L"key_bindings_key_rotation_sensitivity");
    AddSliderRow(h, g, Row_KeyHorizontal, L"horizontal_key_sensitivity", SensitivitySteps, 40);
    FinishGroup(g, 1);
    FinishHolder(h);
}

// Has to run before RefreshKeyBindings, which writes the client's table over the key file whatever
// it holds.
Result CScene_Options::LoadKeyBindings()
{
    CKyrClient_Client* c = GetClient();
    if (!lpSystemData || !c)
        return Res_Error;
    // Cleared first so that keys bound earlier do not mix with those of the file or the defaults.
    c->UnBindAllKeys();
    if (c->GetKeyTable()->LoadFromFile(GetKeyFilePath(), nullptr) != Res_Ok)
    {
        // An empty table would be saved by the next refresh and lose every
        // binding for good.
        GameLog()->Write(Log_Warning, L"Game::CScene_Options: %s could not be loaded; the default keys are bound",
                         GetKeyFilePath());
        c->BindDefaultKeys();
    }
    // The sliders take whole steps, so a stored 150.7 is shown as 150.
    SetSlider(Page_Keys, Row_MouseHorizontal, Whole(GlobalConfig->fMouseSensitivityHor));
    SetSlider(Page_Keys, Row_MouseVertical, Whole(GlobalConfig->fMouseSensitivityVer));
    // Written as a negated comparison so that NaN, which fails every comparison, is raised to 1 as
    // well.
    if (!(GlobalConfig->fKeySensitivityHor >= 1.0f))
        GlobalConfig->fKeySensitivityHor = 1.0f;
    SetSlider(Page_Keys, Row_KeyHorizontal, Whole(GlobalConfig->fKeySensitivityHor));
    return Res_Ok;
}

Result CScene_Options::RefreshKeyBindings()
{
    CKyrClient_Client* c = GetClient();
    if (!lpSystemData || !c)
        return Res_Error;
    for (unsigned long dwAction = 0; dwAction < NumKeyActions; ++dwAction)
    {
        CG_Window* lpRow = GetRowControl(Page_Keys, dwAction);
        // Some actions have no row, and optional rows are left out when their text is lacking;
        // their bindings stay in the table and are still saved.
        if (!lpRow)
            continue;
        int bShift = 0, bCtrl = 0;
        unsigned long dwKey = CSys_KeyAliasTable::Unbound;
        wchar_t szName[64] = L"";
        // An action without a key keeps the empty name from the declaration. A key without a
        // description has the buffer emptied again, so nothing a failed call wrote there is shown.
        if (c->GetKeyTable()->GetKeyForAction(dwAction, bShift, bCtrl, dwKey) == Res_Ok &&
            c->GetKeyboardRenderer()->GetVirtualKeyDescription(dwKey, szName, 64) != Res_Ok)
            szName[0] = 0;
        // The cast holds because the rows numbered as actions are made by AddPopupRow, which
        // creates buttons. The name goes through "%s" so that a percent sign in it is not read as
        // a format.
        static_cast<CG_Button*>(lpRow)->GetName()->Write(L"%s", szName);
    }
    c->GetKeyTable()->SaveToFile(GetKeyFilePath());
    return Res_Ok;
}

Result CScene_Options::ApplyMouseSettings()
{
    CKyrClient_Client* c = GetClient();
    if (!lpSystemData || !c)
        return Res_Error;
    // A setting of 100 becomes 0.01. A setting of 0 is held at 0.0001, so the mouse can still turn
    // the camera. OnSensitivitySlider uses the same factor and limits, and the two must stay
    // alike.
    c->GetCameraRotationSensitivity().x = Clamp(GlobalConfig->fMouseSensitivityHor * 0.0001f, 0.0001f, 1000.0f);
    c->GetCameraRotationSensitivity().y = Clamp(GlobalConfig->fMouseSensitivityVer * 0.0001f, 0.0001f, 1000.0f);
    // The key sensitivity is used unscaled, with 1 as its lowest value.
    c->GetCameraKeyRotationSensitivity().x = std::max(GlobalConfig->fKeySensitivityHor, 1.0f);
    return Res_Ok;
}

void CScene_Options::OnKeyClick(unsigned long dwAction, CG_Window* lpControl)
{
    // The sliders' identifiers are past the last action and stop here.
    if (dwAction >= NumKeyActions || lpControl->GetType() != GuiType_Button)
        return;
    // The popup holds a single item that stands for the whole keyboard picture, so the item's
    // identifier says nothing about the key; OnKeyChoice works it out from the pointer position.
    CG_Popup* lpPopup = OpenPopup(lpPages[Page_Keys], lpControl, dwAction, 750.0f, 290.0f, 1);
    if (lpPopup)
        lpPopup->AddPopupItem(0, L"Keyboard", 0, CG_Popup::ItemType_Normal);
}

void CScene_Options::OnKeyChoice(unsigned long dwAction, const void* lpData)
{
    const CG_Popup::SPopupItem* lpItem = static_cast<const CG_Popup::SPopupItem*>(lpData);
    CKyrClient_Client* c = GetClient();
    // NoItem means that no item was picked, and the old binding stays.
    if (dwAction >= NumKeyActions || !c || !lpItem || lpItem->dwID == NoItem)
        return;
    const unsigned long dwKey =
        c->GetKeyboardRenderer()->GetVirtualKeyForPosition(lpItem->fPointerX, lpItem->fPointerY);
    // The action's old key goes first, otherwise it would keep working next to the new one. Only
    // the plain table, without shift and ctrl, is touched.
    c->GetKeyTable()->RemoveBindingsForAction(0, 0, dwAction);
    // Codes past the table (no key hit) are refused: the action stays unbound.
    c->GetKeyTable()->BindKey(0, 0, dwKey, dwAction);
    c->GetKeyTable()->SaveToFile(GetKeyFilePath());
    // Rewrites every row, so a change to another action's key would show as well.
    RefreshKeyBindings();
}

// Takes effect at once in the camera and in GlobalConfig; without a client only the configuration
// changes.
void CScene_Options::OnSensitivitySlider(unsigned long dwRow, unsigned long dwValue)
{
    CKyrClient_Client* c = GetClient();
    const float f = static_cast<float>(dwValue);
    if (dwRow == Row_MouseHorizontal || dwRow == Row_MouseVertical)
    {
        const float fSensitivity = Clamp(f * 0.0001f, 0.0001f, 1000.0f);
        if (dwRow == Row_MouseHorizontal)
        {
            if (c)
                c->GetCameraRotationSensitivity().x = fSensitivity;
            // The slider's own value is stored, not the scaled one, because ApplyMouseSettings and
            // LoadKeyBindings both start from slider steps.
            GlobalConfig->fMouseSensitivityHor = f;
        }
        else
        {
            if (c)
                c->GetCameraRotationSensitivity().y = fSensitivity;
            GlobalConfig->fMouseSensitivityVer = f;
        }
    }
    else if (dwRow == Row_KeyHorizontal)
    {
        // Raised before both uses, so a slider at 0 gives 1 in the camera and in the
        // configuration, the lowest value LoadKeyBindings accepts.
        const float fKey = std::max(f, 1.0f);
        if (c)
            c->GetCameraKeyRotationSensitivity().x = fKey;
        GlobalConfig->fKeySensitivityHor = fKey;
    }
}
