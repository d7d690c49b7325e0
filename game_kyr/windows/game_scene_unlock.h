// The rune lock; it gets both item records.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"
#include "game_item_records.h"

class CScene_Unlock : public CScene_Window, public CItemRecordUser
{
public:
    // Takes a held runestone into the lock slot; 0 (nothing taken).
    Result UpdateMouseOverItem() { return Res_Error; }
};
