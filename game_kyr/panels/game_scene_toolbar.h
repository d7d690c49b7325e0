// The toolbar: five sets of ten item and spell slots; it gets the spell
// book and both item records.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"
#include "game_item_records.h"

class CScene_Spellbook;

class CScene_Toolbar : public CScene_Window, public CItemRecordUser
{
public:
    Result NextSet() { return Res_Ok; }
    Result PreviousSet() { return Res_Ok; }
    Result SelectSet(unsigned long) { return Res_Ok; }
    // Uses the slot (0 ... 9) of the current set; 0 (nothing used).
    Result UseSlot(unsigned long) { return Res_Error; }
    // Assigns the held item to the toolbar slot (0 ... 49); 0 (nothing
    // assigned).
    Result GetSlotItem(unsigned long, unsigned long, unsigned long) { return Res_Error; }
    void SetSpellbook(CScene_Spellbook* lpBook) { lpSpellbook = lpBook; }
    CScene_Spellbook* GetSpellbook() const { return lpSpellbook; }

private:
    CScene_Spellbook* lpSpellbook = nullptr; // not owned
};
