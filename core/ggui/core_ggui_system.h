// CG_System: the root of the in-game GUI. It owns the desktop window under
// which every screen, panel and popup hangs, keeps the mouse record, and turns
// the raw input of the engine's window procedure into GUI messages:
//
// - buttons: a press stores 1 and a release 0 in the mouse record (left,
//   right, or the shared "other" field for the middle and extra buttons),
//   then the message goes to the input target: the mouse-focus window when
//   there is one, else the mouse-over window, else nowhere;
// - keys go to the key-focus window, else the default keyboard window; with
//   neither, nothing is sent and Unprocessed tells the caller to route the
//   key elsewhere;
// - MoveTime lays out the tree, finds the window under the pointer, sends the
//   move to the input target, then leave before enter;
// - SetButtonPos takes the place of a button message: a press that comes
//   after a move but before the next MoveTime goes to the window under the
//   place it happened, not to the one under the place the last MoveTime saw.
//
// Not copyable: a copy would own the desktop's children twice.
#pragma once

#include "core_api.h"
#include "core_ggui_window.h"
#include "core_graphics_system_object.h"

struct HWND__;
typedef HWND__* HWND;

class CORE_API CG_System : public CGraphics_System_Object, public CGraphics_SpriteObject
{
public:
    CG_System();
    ~CG_System() override;
    CG_System(const CG_System&) = delete;
    CG_System& operator=(const CG_System&) = delete;

    CG_Window* GetDesktopWindow() { return &kDesktop; }
    // In the desktop's coordinates; sends nothing.
    Result SetMousePos(float x, float y);
    // The pointer's place of a button message (the desktop's coordinates):
    // the mouse record there and, while no window holds the mouse focus,
    // the window under it found as MoveTime finds it; when that window
    // changes, the move goes to it, then leave before enter.
    Result SetButtonPos(float x, float y);
    float GetMouseX() const { return kMouse.x; }
    float GetMouseY() const { return kMouse.y; }
    const SMouseInput* GetMouseInput() const { return &kMouse; }

    Result PressLMB();
    Result ReleaseLMB();
    Result PressRMB();
    Result ReleaseRMB();
    Result PressMMB();
    Result ReleaseMMB();
    Result PressButton4();
    Result ReleaseButton4();
    Result PressButton5();
    Result ReleaseButton5();
    Result PressButton6();
    Result ReleaseButton6();
    Result PressButton7();
    Result ReleaseButton7();
    Result PressButton8();
    Result ReleaseButton8();
    Result PressButton9();
    Result ReleaseButton9();
    Result ScrollMouseUp();
    Result ScrollMouseDown();

    // Message_KeyDown (bDown 1) or Message_KeyUp with the key as param.
    GuiResult ProcessKeyboardInput(HWND hWindow, unsigned long dwKey, int bDown);
    // Message_Char with the character as param.
    GuiResult ProcessKeyboardCharacter(HWND hWindow, unsigned long dwCharacter);

    // One frame: fStep in seconds.
    Result MoveTime(float fStep);
    Result Render();
    // The desktop sends the message.
    Result SendMessage(CG_Window* lpTarget, unsigned long dwMessage, unsigned long dwParam, void* lpData);

    // The platform cursor counter.
    Result HideCursor();
    Result ShowCursor();

    Result SetHwnd(HWND hWindow);
    HWND GetHwnd() const { return hWnd; }
    Result SetDefaultKeyboardProcessingWindow(CG_Window* lpWindow);
    CG_Window* GetDefaultKeyboardProcessingWindow() const { return lpDefaultKeyboardWindow; }
    // System time (ms) of the last left, right and middle press.
    unsigned long GetPressTime(unsigned long dwButton) const { return dwButton < 3 ? dwPressTime[dwButton] : 0; }

private:
    CG_Window* GetMouseFocusWindow();
    Result Button(int* lpField, int bDown, unsigned long dwMessage, int iTimeSlot);
    GuiResult SendKey(unsigned long dwMessage, unsigned long dwParam);

    CG_Window kDesktop;
    SMouseInput kMouse;
    CG_Window* lpDefaultKeyboardWindow; // not owned
    unsigned long dwPressTime[3];       // left, right, middle
    HWND hWnd;
};
