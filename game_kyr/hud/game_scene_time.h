// The time display (watch) of the HUD.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_gamewindow.h"

class CScene_Time : public CScene_GameWindow
{
};
