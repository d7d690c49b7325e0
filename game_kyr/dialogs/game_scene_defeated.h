// The defeated window shown some time after the player's death: a window
// over the whole view holding the box "msgbox" with "regenerate",
// "loadgame" and "mainmenu" ("back" does nothing).
//
// Activate (nothing without a window) takes the view, centres "msgbox",
// raises the window among its siblings, cuts the world's combat music timer
// to 1 when it is above 1 (untouched without a client) and starts the show
// animation (window state 2); Deactivate sets the hide state (3) and hides
// the window at once (its owner takes a deactivated window for hidden). A click sends the owner 1 (regenerate), 2 (load a game) or 3 (main
// menu), no data; the window stays until the owner hides it.
//
// Main thread only.
#pragma once

#include "game_scene_window.h"

class CScene_Defeated : public CScene_Window
{
public:
    enum
    {
        Code_Regenerate = 1,
        Code_LoadGame = 2,
        Code_MainMenu = 3,
    };

    CScene_Defeated();
    ~CScene_Defeated() override = default;

    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

private:
    CG_Window* lpBack;
    CG_Window* lpMsgBox;
    CG_Window* lpRegenerate;
    CG_Window* lpLoadGame;
    CG_Window* lpMainMenu;
};
