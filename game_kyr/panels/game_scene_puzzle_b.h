// The dice game; it has no layout of its own yet, so its window is null.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"

class CScene_Puzzle_B : public CScene_Window
{
};
