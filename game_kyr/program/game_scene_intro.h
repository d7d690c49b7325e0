// The intro scene: top-level scene 0, a waiting scene that draws nothing.
// While it is active the engine renders no frames and the game client (when
// there is one) keeps moving; when its countdown runs out, or at once on
// Escape, the main menu (scene 1) becomes active. The system's create hook
// activates it right after adding it and replaces it with the main menu
// before the first frame; the intro movie itself plays before the engine
// starts.
//
// The countdown starts at 36 seconds; activating with parameter 1 sets it to
// 36 again (that parameter once started an outside movie player, which this
// program does not ship). Escape is left alone while an edit control holds
// the key focus.
#pragma once

#include "game_scene_window.h"

class CScene_Intro : public CScene_Window
{
public:
    enum
    {
        CountdownSeconds = 36,
    };

    CScene_Intro();
    ~CScene_Intro() override;

    // The window's callback (Processed for messages 50 and 64) and the scene
    // as its private data; the window stays as the engine made it.
    Result Create() override;
    // Hides the window, switches frame rendering off, resets the game timer.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Switches frame rendering on again.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // With system data: the client's tick, then the countdown.
    Result MoveTime(float fStep, DWORD dwTick) override;
    GuiResult ProcessKeyboardInput(HWND hWindow, DWORD dwKey, int dDown) override;
    Result Invalidate() override;
    Result Restore() override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    float GetCountdown() const { return fCountdown; }

private:
    float fCountdown;
};

// 1 when the in-game GUI's key-focus window is an edit control.
int IsEditHoldingKeyFocus();
