// The conversation window.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"

class CScene_Conversation : public CScene_Window
{
public:
    // Lists the answers of the running dialogue. Res_Ok.
    Result RefreshAnswers() { return Res_Ok; }
};
