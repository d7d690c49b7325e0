// The spell book; it gets the toolbar and both item records.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"
#include "game_item_records.h"

class CScene_Toolbar;

class CScene_Spellbook : public CScene_Window, public CItemRecordUser
{
public:
    // Takes a held runestone into a fitting slot; 0 (nothing taken).
    Result UpdateMouseOverItem() { return Res_Error; }
    void SetToolbar(CScene_Toolbar* lpBar) { lpToolbar = lpBar; }
    CScene_Toolbar* GetToolbar() const { return lpToolbar; }

private:
    CScene_Toolbar* lpToolbar = nullptr; // not owned
};
