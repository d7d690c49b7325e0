// The skill bar; the in-game scene binds its window itself.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"

class CScene_Skillbar : public CScene_Window
{
public:
    // The in-game scene binds the bar's window as it stands (callback and
    // private data).
    using CScene_Window::BindWindow;
};
