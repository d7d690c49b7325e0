#include "game_scene_mainmenu.h"

CScene_MainMenu::CScene_MainMenu() = default;

CScene_MainMenu::~CScene_MainMenu() = default;
