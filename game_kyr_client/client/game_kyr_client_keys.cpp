// Key actions: their stored names and default keys, clearing and binding
// the tables, and the held movement flags.
#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_aisystem.h"

namespace
{
const unsigned long None = CSys_KeyAliasTable::Unbound;

struct SKeyAction
{
    const wchar_t* lpName;
    unsigned long dwDefaultKey;
};

// The action numbers are the contract between the key table, the options
// screen and the in-game scene; the names are the key file's format.
const SKeyAction kActions[CKyrClient_Client::NumKeyActions] = {
    {L"movement_run_forward", 87},
    {L"movement_run_backward", 83},
    {L"movement_run_left", 65},
    {L"movement_run_right", 68},
    {L"movement_vertical_up", None},
    {L"movement_vertical_down", None},
    {L"combat_draw_weapon", 88},
    {L"combat_target_nearest", 9},
    {L"combat_taunt", 84},
    {L"action_camera_zoom_in", 36},
    {L"action_camera_zoom_out", 35},
    {L"action_camera_rotate_left", 46},
    {L"action_camera_rotate_right", 34},
    {L"action_camera_rotate_zleft", None},
    {L"action_camera_rotate_zright", None},
    {L"action_camera_reset_camera", None},
    {L"gui_toggle_character_panel", 67},
    {L"gui_toggle_inventory_panel", 73},
    {L"gui_toggle_journal_panel", 74},
    {L"gui_toggle_map_panel", 77},
    {L"gui_toggle_passiveskills_panel", None},
    {L"gui_toggle_console_panel", 192},
    {L"gui_toggle_skills_panel", 75},
    {L"gui_toggle_spells_panel", 80},
    {L"gui_toggle_questlog_panel", 81},
    {L"gui_toggle_bestiary_panel", 66},
    {L"gui_toggle_reputation_panel", 82},
    {L"gui_toggle_options_panel", 27},
    {L"gui_toggle_tooltip_panel", None},
    {L"gui_toggle_legendary_panel", 76},
    {L"gui_toolbar_set_next_set", 187},
    {L"gui_toolbar_set_previous_set", 189},
    {L"gui_toolbar_set_1", 112},
    {L"gui_toolbar_set_2", 113},
    {L"gui_toolbar_set_3", 114},
    {L"gui_toolbar_set_4", 115},
    {L"gui_toolbar_set_5", 116},
    {L"gui_toolbar_use_item_1", 49},
    {L"gui_toolbar_use_item_2", 50},
    {L"gui_toolbar_use_item_3", 51},
    {L"gui_toolbar_use_item_4", 52},
    {L"gui_toolbar_use_item_5", 53},
    {L"gui_toolbar_use_item_6", 54},
    {L"gui_toolbar_use_item_7", 55},
    {L"gui_toolbar_use_item_8", 56},
    {L"gui_toolbar_use_item_9", 57},
    {L"gui_toolbar_use_item_0", 48},
    {L"miscellaneous_take_screenshot", 123},
    {L"miscellaneous_regenerate", None},
    {L"miscellaneous_quicksave", None},
    {L"global", None}, // the quick load
};

// The order BindDefaultKeys binds in: W, S, A, D, X, Tab, T, Home, End,
// Delete, Page Down, C, I, J, L, M, the key left of 1, K, P, R, Esc, Q, B,
// =, -, F1 ... F5, 1 ... 9, 0, F12 (as actions).
const unsigned long kBindOrder[] = {0,  1,  2,  3,  6,  7,  8,  9,  10, 11, 12, 16, 17, 18, 29, 19, 21, 22, 23, 26, 27,
                                    24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47};
} // namespace

const wchar_t* CKyrClient_Client::GetKeyActionName(unsigned long dwAction)
{
    return dwAction < NumKeyActions ? kActions[dwAction].lpName : nullptr;
}

unsigned long CKyrClient_Client::GetDefaultKey(unsigned long dwAction)
{
    return dwAction < NumKeyActions ? kActions[dwAction].dwDefaultKey : None;
}

Result CKyrClient_Client::BindDefaultKeys()
{
    for (unsigned long dwAction : kBindOrder)
        kKeyTable.BindKey(0, 0, kActions[dwAction].dwDefaultKey, dwAction);
    return Res_Ok;
}

Result CKyrClient_Client::UnBindAllKeys()
{
    const int kTables[4][2] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}}; // (shift, ctrl)
    for (const auto& k : kTables)
        for (unsigned long dwKey = 0; dwKey < CSys_KeyAliasTable::NumKeys; ++dwKey)
            kKeyTable.BindKey(k[0], k[1], dwKey, None);
    return Res_Ok;
}

Result CKyrClient_Client::UpdateMovementKeys(int bLeft, int bRight, int bForward, int bBackward, int bUp, int bDown)
{
    const int kFlags[6] = {bLeft, bRight, bForward, bBackward, bUp, bDown};
    for (int i = 0; i < 6; ++i)
        bMovementKeys[i] = kFlags[i];
    if (!(bLeft == 1 || bRight == 1 || bForward == 1 || bBackward == 1))
        return Res_Ok;
    // Walking with the keys ends click-to-move: a search still running is
    // cancelled (its job then leaves the handle alone), and the handle is
    // emptied so that nothing waits for that search any more.
    if (kPathHandle.IsPending())
        kWorld.GetAISystem()->CancelAsyncOperation(kPathHandle);
    kPathHandle.Destroy();
    kPathPoints.Reset();
    bPathActive = 0;
    return Res_Ok;
}
