// The character sheet.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"

class CScene_Character : public CScene_Window
{
public:
    // Fills the sheet from the player's creature data. Res_Ok.
    Result Refresh() { return Res_Ok; }
};
