// The inventory; it gets the toolbar and both item records.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"
#include "game_item_records.h"

class CScene_Toolbar;

class CScene_Inventory : public CScene_Window, public CItemRecordUser
{
public:
    Result Refresh() { return Res_Ok; }
    Result RenderItems() { return Res_Ok; }
    // The bag slot under the mouse; 0xFFFFFFFF (none).
    unsigned long GetItemUnderMouse(unsigned long* lpIndex, unsigned long* lpKind)
    {
        return NoneUnderMouse(lpIndex, lpKind);
    }
    void SetToolbar(CScene_Toolbar* lpBar) { lpToolbar = lpBar; }
    CScene_Toolbar* GetToolbar() const { return lpToolbar; }

private:
    CScene_Toolbar* lpToolbar = nullptr; // not owned
};
