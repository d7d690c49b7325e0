// The tips window: a loading tip or a given text, with a title flag.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_gamewindow.h"

class CScene_TooltipWindow : public CScene_GameWindow
{
public:
    // Sets the tip text from a language key and lays it out. Res_Ok.
    Result SetTipKey(const wchar_t*) { return Res_Ok; }
    // Sets a random loading tip. Res_Ok.
    Result ChooseLoadingTip() { return Res_Ok; }
    int GetTitleFlag() const { return bTitleFlag; }
    void SetTitleFlag(int b) { bTitleFlag = b; }

private:
    int bTitleFlag = 0;
};
