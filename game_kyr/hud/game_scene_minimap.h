// The mini-map with its buttons (message types 1 ... 11 to the parent).
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_gamewindow.h"

class CScene_MiniMap : public CScene_GameWindow
{
public:
    // Releases the mini-map texture and marks it for rebuilding. Res_Ok.
    Result ResetMapTexture() { return Res_Ok; }
};
