// CScene_Chat: the command line of the HUD (tree "chat.guiscript", top
// centre). Its direct child "edit" takes up to 64 characters; a line that
// begins with "/" (after leading blanks and tabs) is reported to the parent
// as type 1, param 0, the line as data (valid during the call), and the
// in-game scene runs it as a console command. Other lines are dropped;
// either way the edit is emptied and loses the key focus.
//
// The in-game scene binds the chat line but never shows it; its key rule
// holds all the same (press and release alike): Enter is consumed while no
// window holds the key focus, the arrow keys while the edit holds it.
//
// The chat also keeps a list of at most ten entries (the oldest dropped)
// and a display time of 30 seconds that each new entry restarts; the list
// is never drawn, as the chat is never shown.
//
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include <deque>
#include <string>

class CScene_Chat : public CScene_GameWindow
{
public:
    enum : unsigned long
    {
        MaxInput = 64,
        LineBuffer = 2048,
        Report_Command = 1,
        MaxEntries = 10,
    };
    static constexpr float DisplayTime = 30.0f;

    CScene_Chat();

    // Hides the window, then finds "edit" and limits it to 64 characters. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Pass 2 sets stage 0's filters to linear and depth writes off. 1.
    Result RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData) override;
    // 0 (consumed) or 1 as above.
    GuiResult ProcessKeyboardInput(HWND hWindow, DWORD dwKey, int dDown) override;
    // The edit's Message_DataChanged (Enter) submits the line; Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;
    // Reports the edit's line as above, then empties it and drops the focus.
    void SubmitLine();

    // Appends an entry (null counts as empty) and sets the display time to
    // 30 seconds.
    void AddLine(const wchar_t* lpText);
    const std::deque<std::wstring>& GetEntries() const { return kEntries; }
    float GetDisplayTime() const { return fDisplayTime; }

    CG_Edit* GetEdit() const { return lpEdit; }
    // The identifier of the direct child "edit" (one value for the class).
    static unsigned long sdwEditID;

private:
    CG_Edit* lpEdit;
    std::deque<std::wstring> kEntries;
    float fDisplayTime;
};
