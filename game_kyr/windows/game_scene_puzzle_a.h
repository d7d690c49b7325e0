// The tile puzzle with its stored state.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"

class CScene_Puzzle_A : public CScene_Window
{
public:
    // Sets every cell of the tile state to -1. Res_Ok.
    Result Clear() { return Res_Ok; }
    // Write and read the state's file; 0 (no file opened).
    Result SaveState(const wchar_t*) { return Res_Error; }
    Result LoadState(const wchar_t*) { return Res_Error; }
};
