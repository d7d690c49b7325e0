// The in-game scene: top-level scene 2 of the game's system object, active
// while the game is played. Until its windows are in, it is a bare window
// scene that keeps the system data.
#pragma once

#include "game_scene_window.h"

class CScene_Game : public CScene_Window
{
public:
    CScene_Game();
    ~CScene_Game() override;
};
