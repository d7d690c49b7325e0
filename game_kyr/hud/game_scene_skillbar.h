// CScene_Skillbar: an empty frame of the HUD (tree "skill_bar.guiscript").
// The in-game scene binds its window inline (callback and private data)
// and hides it; it is never shown. Clicks on it stop there.
#pragma once

#include "game_scene_gamewindow.h"

class CScene_Skillbar : public CScene_GameWindow
{
public:
    // The in-game scene binds the bar's window as it stands.
    using CScene_Window::BindWindow;
    GuiResult GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long, void*) override
    {
        return dwMessage == Message_Clicked ? Processed : Unprocessed;
    }
};
