// The main menu's pages that are filled elsewhere: for now bare window scenes
// that show and hide their window, with the links and calls the menu's page
// graph uses. Each moves to a file of its own when it is filled.
#pragma once

#include "game_scene_loadgame.h"
#include "game_scene_options.h"
#include "game_scene_window.h"

#include "core_ggui_window.h"
#include "core_templates.h"

class CLevel;
class CScene_Confirm;

// A page that works on the menu's preview level (null until the first new
// game and after a game was loaded).
class CScene_PreviewPage : public CScene_Window
{
public:
    CLevel* GetLevel() const { return lpLevel; }
    Result SetLevel(CLevel* lpNewLevel)
    {
        lpLevel = lpNewLevel;
        return Res_Ok;
    }

protected:
    CLevel* lpLevel = nullptr; // not owned
};
