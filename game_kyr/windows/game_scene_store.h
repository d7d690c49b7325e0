// The merchant's store; it gets the mouse-over record and the item tooltip.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"
#include "game_item_records.h"

class CScene_ItemTooltip;

class CScene_Store : public CScene_Window, public CItemRecordUser
{
public:
    // Refills the merchant and inventory lists. Res_Ok.
    Result Refresh(int) { return Res_Ok; }
    int IsMouseOverGrids() const { return 0; }
    void SetItemTooltip(CScene_ItemTooltip* lpTooltip) { lpItemTooltip = lpTooltip; }
    CScene_ItemTooltip* GetItemTooltip() const { return lpItemTooltip; }

private:
    CScene_ItemTooltip* lpItemTooltip = nullptr; // not owned
};
