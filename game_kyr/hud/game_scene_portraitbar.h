// The portrait bar: health, faith and the equipped items' curses.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_gamewindow.h"

class CScene_PortraitBar : public CScene_GameWindow
{
public:
    // Draws the icons of the entity's equipped items from (x, y); 0 (nothing
    // drawn).
    Result RenderCurses(unsigned long long, float, float, float*, float*) { return Res_Error; }
};
