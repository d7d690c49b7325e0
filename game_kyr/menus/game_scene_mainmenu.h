// The main menu: top-level scene 1 of the game's system object. The menu
// leads to every page before play; while its pages are not in, it is a bare
// window scene that keeps the system data and shows its engine window.
#pragma once

#include "game_scene_window.h"

class CScene_MainMenu : public CScene_Window
{
public:
    CScene_MainMenu();
    ~CScene_MainMenu() override;
};
