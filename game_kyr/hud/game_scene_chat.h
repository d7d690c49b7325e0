// The chat window of the in-game HUD: its edit line sends slash commands to
// the in-game scene, its list shows the last ten lines.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"

class CScene_Chat : public CScene_Window
{
public:
    // Appends a line to the list. Res_Error (nothing kept).
    Result AddLine(const wchar_t*) { return Res_Error; }
};
