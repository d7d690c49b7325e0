// The in-game save window; it gets the confirmation box.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"

class CScene_Confirm;

class CScene_SaveGame : public CScene_Window
{
public:
    void SetConfirm(CScene_Confirm* lpBox) { lpConfirm = lpBox; }
    CScene_Confirm* GetConfirm() const { return lpConfirm; }

private:
    CScene_Confirm* lpConfirm = nullptr; // not owned
};
