// The tip button of the HUD (message type 1 on a click).
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_gamewindow.h"

class CScene_Tooltip : public CScene_GameWindow
{
};
