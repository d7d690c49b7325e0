// The text display: a title and a formatted body from language keys.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_gamewindow.h"

class CScene_TextDisplay : public CScene_GameWindow
{
public:
    // Sets the title, the body and a third text. Res_Ok.
    Result SetText(const wchar_t*, const wchar_t*, const wchar_t*) { return Res_Ok; }
};
