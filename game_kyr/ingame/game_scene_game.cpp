#include "game_scene_game.h"

CScene_Game::CScene_Game() = default;

CScene_Game::~CScene_Game() = default;
