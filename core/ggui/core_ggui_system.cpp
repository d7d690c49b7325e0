/*
 * Turns mouse, key and frame calls into messages sent through the desktop window. Mouse state
 * gathers in one record, whose address goes out with the mouse messages, so handlers see the state
 * as just updated. Buttons and moves share one target rule, while keys follow the key focus. The
 * windows under and last under the pointer are statics of CG_Window, whose destructor clears them,
 * so they are read again after handlers have run. MoveTime must have run before hit tests mean
 * anything, since it sets the screen positions they use.
 */
#include "core_ggui_system.h"

#include <windows.h>

CG_System::CG_System() : lpDefaultKeyboardWindow(nullptr), hWnd(nullptr)
{
    kMouse.x = kMouse.y = 0;
    kMouse.bLButton = kMouse.bRButton = kMouse.bOtherButton = 0;
    dwPressTime[0] = dwPressTime[1] = dwPressTime[2] = 0;
    // With no window focused or under the pointer, these only store 0; otherwise that window gets
    // the release messages too.
    ReleaseLMB();
    ReleaseRMB();
    ReleaseMMB();
}

CG_System::~CG_System() {}

Result CG_System::SetMousePos(float x, float y)
{
    kMouse.x = x;
    kMouse.y = y;
    return Res_Ok;
}

// Leave to the window the mouse was over, enter to the one it is over now;
// the previous window is kept in a static of the windows, so that one
// deleted by a handler is forgotten, not reached.
static void SendLeaveAndEnter(CG_Window& kDesktop, CG_Window*& lpLast, CG_Window* lpOver, SMouseInput* lpMouse)
{
    if (lpLast)
        kDesktop.SendMessage(lpLast, Message_MouseLeave, 0, lpMouse);
    if (lpOver)
        kDesktop.SendMessage(lpOver, Message_MouseEnter, 0, lpMouse);
    // The caller's static is cleared, so the window just left does not linger as the last one.
    lpLast = nullptr;
}

Result CG_System::SetButtonPos(float x, float y)
{
    SetMousePos(x, y);
    // Under mouse focus the button goes to the focus window wherever the pointer is, so no search
    // is needed.
    if (CG_Window::lpWindow_FocusMouse)
        return Res_Ok;
    TRectangle<float> kClip(0, 0, kDesktop.GetWidth(), kDesktop.GetHeight());
    CG_Window* lpOver = kDesktop.FindMouseOver(x, y, kClip);
    // Still the same window: no message goes out here, and the next MoveTime reports the move.
    if (lpOver == CG_Window::lpWindow_MouseOver)
        return Res_Ok;
    // Both windows go into the statics before the first send, because the move handler may delete
    // either and the destructor then nulls the static.
    CG_Window::lpWindow_MouseLast = CG_Window::lpWindow_MouseOver;
    CG_Window::lpWindow_MouseOver = lpOver;
    if (CG_Window::lpWindow_MouseOver)
        kDesktop.SendMessage(CG_Window::lpWindow_MouseOver, Message_MouseMove, 0, &kMouse);
    SendLeaveAndEnter(kDesktop, CG_Window::lpWindow_MouseLast, CG_Window::lpWindow_MouseOver, &kMouse);
    return Res_Ok;
}

CG_Window* CG_System::GetMouseFocusWindow()
{
    return CG_Window::lpWindow_FocusMouse ? CG_Window::lpWindow_FocusMouse : CG_Window::lpWindow_MouseOver;
}

Result CG_System::Button(int* lpField, int bDown, unsigned long dwMessage, int iTimeSlot)
{
    // The record changes before the send, so a handler of the press already finds the button down.
    // The wheel passes null, having no held state.
    if (lpField)
        *lpField = bDown;
    if (iTimeSlot >= 0)
        dwPressTime[iTimeSlot] = timeGetTime();
    CG_Window* lpTarget = GetMouseFocusWindow();
    if (lpTarget)
        kDesktop.SendMessage(lpTarget, dwMessage, 0, &kMouse);
    return Res_Ok;
}

Result CG_System::PressLMB() { return Button(&kMouse.bLButton, 1, Message_LButtonDown, 0); }
Result CG_System::ReleaseLMB() { return Button(&kMouse.bLButton, 0, Message_LButtonUp, -1); }
Result CG_System::PressRMB() { return Button(&kMouse.bRButton, 1, Message_RButtonDown, 1); }
Result CG_System::ReleaseRMB() { return Button(&kMouse.bRButton, 0, Message_RButtonUp, -1); }
Result CG_System::PressMMB() { return Button(&kMouse.bOtherButton, 1, Message_MButtonDown, 2); }
Result CG_System::ReleaseMMB() { return Button(&kMouse.bOtherButton, 0, Message_MButtonUp, -1); }
// The extra buttons pass -1, as only three press times are kept. The shared field holds the latest
// event, not a count: press 4, press 5, release 4 leaves 0.
Result CG_System::PressButton4() { return Button(&kMouse.bOtherButton, 1, Message_Button4Down, -1); }
Result CG_System::ReleaseButton4() { return Button(&kMouse.bOtherButton, 0, Message_Button4Up, -1); }
Result CG_System::PressButton5() { return Button(&kMouse.bOtherButton, 1, Message_Button5Down, -1); }
Result CG_System::ReleaseButton5() { return Button(&kMouse.bOtherButton, 0, Message_Button5Up, -1); }
Result CG_System::PressButton6() { return Button(&kMouse.bOtherButton, 1, Message_Button6Down, -1); }
Result CG_System::ReleaseButton6() { return Button(&kMouse.bOtherButton, 0, Message_Button6Up, -1); }
Result CG_System::PressButton7() { return Button(&kMouse.bOtherButton, 1, Message_Button7Down, -1); }
Result CG_System::ReleaseButton7() { return Button(&kMouse.bOtherButton, 0, Message_Button7Up, -1); }
Result CG_System::PressButton8() { return Button(&kMouse.bOtherButton, 1, Message_Button8Down, -1); }
Result CG_System::ReleaseButton8() { return Button(&kMouse.bOtherButton, 0, Message_Button8Up, -1); }
Result CG_System::PressButton9() { return Button(&kMouse.bOtherButton, 1, Message_Button9Down, -1); }
Result CG_System::ReleaseButton9() { return Button(&kMouse.bOtherButton, 0, Message_Button9Up, -1); }
Result CG_System::ScrollMouseUp() { return Button(nullptr, 0, Message_MouseWheelUp, -1); }
Result CG_System::ScrollMouseDown() { return Button(nullptr, 0, Message_MouseWheelDown, -1); }

GuiResult CG_System::SendKey(unsigned long dwMessage, unsigned long dwParam)
{
    CG_Window* lpTarget = CG_Window::lpWindow_FocusKey ? CG_Window::lpWindow_FocusKey : lpDefaultKeyboardWindow;
    if (!lpTarget)
        return Unprocessed;
    // Processed means that a target existed, not that its handler used the key.
    kDesktop.SendMessage(lpTarget, dwMessage, dwParam, nullptr);
    return Processed;
}

GuiResult CG_System::ProcessKeyboardInput(HWND, unsigned long dwKey, int bDown)
{
    // Exactly 1 counts as down; any other value is sent as key up.
    return SendKey(bDown == 1 ? Message_KeyDown : Message_KeyUp, dwKey);
}

GuiResult CG_System::ProcessKeyboardCharacter(HWND, unsigned long dwCharacter)
{
    return SendKey(Message_Char, dwCharacter);
}

Result CG_System::MoveTime(float fStep)
{
    CG_Window::lpWindow_MouseLast = CG_Window::lpWindow_MouseOver;
    // Must be null before the walk: a window claims the pointer only while no other has.
    CG_Window::lpWindow_MouseOver = nullptr;
    TRectangle<float> kClip(0, 0, kDesktop.GetWidth(), kDesktop.GetHeight());
    kDesktop.MoveTime(fStep, &kMouse, 0, 0, kClip, 1, nullptr, 0);
    CG_Window* lpTarget = GetMouseFocusWindow();
    if (lpTarget)
        kDesktop.SendMessage(lpTarget, Message_MouseMove, 0, &kMouse);
    // The move handler may have deleted either window, so the statics are compared only now.
    if (CG_Window::lpWindow_MouseOver != CG_Window::lpWindow_MouseLast)
        SendLeaveAndEnter(kDesktop, CG_Window::lpWindow_MouseLast, CG_Window::lpWindow_MouseOver, &kMouse);
    CG_Window::lpWindow_MouseLast = nullptr;
    return Res_Ok;
}

Result CG_System::Render() { return kDesktop.Render(&kMouse); }

Result CG_System::SendMessage(CG_Window* lpTarget, unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    return kDesktop.SendMessage(lpTarget, dwMessage, dwParam, lpData);
}

// Win32 counts these calls, so each hide needs its own show. The :: is needed because the member
// of the same name would hide the Win32 function.
Result CG_System::HideCursor()
{
    ::ShowCursor(FALSE);
    return Res_Ok;
}

Result CG_System::ShowCursor()
{
    ::ShowCursor(TRUE);
    return Res_Ok;
}

Result CG_System::SetHwnd(HWND hWindow)
{
    hWnd = hWindow;
    return Res_Ok;
}

Result CG_System::SetDefaultKeyboardProcessingWindow(CG_Window* lpWindow)
{
    // Set another window or null before this one is deleted: the window destructor clears only its
    // own statics.
    lpDefaultKeyboardWindow = lpWindow;
    return Res_Ok;
}
