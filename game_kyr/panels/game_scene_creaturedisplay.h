// The creature display (the target's bar and effects).
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"

class CScene_CreatureDisplay : public CScene_Window
{
public:
    // Draws the entity's active effects from (x, y); 0 (nothing drawn).
    Result RenderActiveEffects(unsigned long long, float, float, float*, float*) { return Res_Error; }
};
