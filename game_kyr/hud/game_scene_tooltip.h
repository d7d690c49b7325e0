// CScene_Tooltip: the tip button bar at the view's right edge (tree
// "tooltip_button.guiscript", identifier 11). Its direct children:
// - "tooltip": a click reports (1, 0, no data); the in-game scene then opens
//   the tip window as tip of the day;
// - "profiler": a click opens the profiler popup 320 pixels to the button's
//   left (popup id 1778, lines 24 high, drawn by the client's popup
//   callback): line 0 "Toggle Profiler" toggles
//   CEngine_Scene::bRenderProfiler, line 1 "Write Profiler File" sets
//   CEngine_Scene::bWriteProfilerToFile to 1. Choices of other popups do
//   nothing here.
// It fades in (state 2) and out (state 3). Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

class CG_Popup;

class CScene_Tooltip : public CScene_GameWindow
{
public:
    enum : unsigned long
    {
        ProfilerPopupID = 1778,
        ProfilerItemHeight = 24,
        ProfilerPopupWidth = 320,
        Item_ToggleProfiler = 0,
        Item_WriteProfilerFile = 1,
    };

    CScene_Tooltip();

    // Binds the tree, finds "tooltip" and "profiler", hides. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Opens the profiler popup beside "profiler"; null without the button or
    // without a popup on the desktop.
    CG_Popup* OpenProfilerPopup();
    // The popup choice (Message_PopupItemSelected with its id and line).
    void OnPopupChoice(unsigned long dwPopupID, unsigned long dwItem);

    CG_Window* lpTooltip; // "tooltip", a direct child; null when missing
    CG_Window* lpProfiler; // "profiler", a direct child; null when missing
};
