// The loot container window; it gets both item records.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"
#include "game_item_records.h"

class CScene_PickUp : public CScene_Window, public CItemRecordUser
{
public:
    Result RenderItems() { return Res_Ok; }
    // The loot slot under the mouse; 0xFFFFFFFF (none).
    unsigned long GetItemUnderMouse(unsigned long* lpIndex, unsigned long* lpKind)
    {
        return NoneUnderMouse(lpIndex, lpKind);
    }
};
