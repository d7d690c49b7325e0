// The shrine of the gods; it gets the console and both item records.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"
#include "game_item_records.h"

class CScene_Console;

class CScene_Gods : public CScene_Window, public CItemRecordUser
{
public:
    // Takes a held offering into an offering slot; 0 (nothing taken).
    Result UpdateMouseOverItem() { return Res_Error; }
    void SetConsole(CScene_Console* lpNewConsole) { lpConsole = lpNewConsole; }
    CScene_Console* GetConsoleWindow() const { return lpConsole; }

private:
    CScene_Console* lpConsole = nullptr; // not owned
};
