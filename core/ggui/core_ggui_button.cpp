/*
 * Turns mouse messages into clicks, window moves, window resizes and check box toggles, and passes
 * the outcome to the parent window. For a button, the press takes the mouse focus and stores how
 * far the pointer is from the target's position or size. Moves that arrive while the focus is held
 * subtract those offsets to get the new position or size. The release gives up the focus and
 * reports either a click or the end of a drag, so both later steps depend on the press having come
 * first.
 */
#include "core_ggui_button.h"

// A width and height of -1 switch the limits off, because Drag applies an area or a maximum only
// when it is above 0.
CG_Button::CG_Button() : lpDragWindow(nullptr), lpSizeWindow(nullptr), kLimits(-1, -1, -1, -1)
{
    dwType = GuiType_Button;
    fDragOffset[0] = fDragOffset[1] = 0;
    fSizeOffset[0] = fSizeOffset[1] = 0;
}

CG_Button::~CG_Button() {}

Result CG_Button::Create() { return Res_Ok; }

Result CG_Button::SetDragWindow(CG_Window* lpWindow)
{
    lpDragWindow = lpWindow;
    return Res_Ok;
}

Result CG_Button::SetSizeWindow(CG_Window* lpWindow)
{
    lpSizeWindow = lpWindow;
    return Res_Ok;
}

Result CG_Button::SetRect(TRectangle<float> kRect)
{
    kLimits = kRect;
    return Res_Ok;
}

Result CG_Button::Notify(unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    // The record lives on the stack, so a receiver must not keep its address after the call.
    SG_CommandNotify kNotify(this, dwMessage, dwParam, lpData);
    return SendMessageToParent(Message_Notify, 0, &kNotify);
}

Result CG_Button::Press(const SMouseInput* lpMouse)
{
    SetFocusMouseWindow();
    if (lpMouse && lpDragWindow)
    {
        fDragOffset[0] = lpMouse->x - lpDragWindow->GetScreenX();
        fDragOffset[1] = lpMouse->y - lpDragWindow->GetScreenY();
    }
    if (lpMouse && lpSizeWindow)
    {
        fSizeOffset[0] = lpMouse->x - lpSizeWindow->GetWidth();
        fSizeOffset[1] = lpMouse->y - lpSizeWindow->GetHeight();
    }
    return Res_Ok;
}

Result CG_Button::Release(const SMouseInput* lpMouse, unsigned long dwParam, void* lpData)
{
    // A release without the focus reports nothing, so a press made elsewhere and let go over this
    // button is no click.
    if (!IsFocusMouseWindow())
        return Res_Ok;
    SendMessageToParent(Message_LButtonUp, 0, nullptr);
    RemoveFocusMouseWindow();
    // A button with a drag or size window reports the end of a drag even when the pointer did not
    // move, and no click.
    if (lpDragWindow || lpSizeWindow)
        SendMessageToParent(Message_DragEnded, 0, nullptr);
    else if (IsEnabled() && lpMouse && IsPointOverControl(lpMouse->x, lpMouse->y))
        SendMessageToParent(Message_Clicked, 0, nullptr);
    return Notify(Message_LButtonUp, dwParam, lpData);
}

Result CG_Button::Drag(const SMouseInput* lpMouse)
{
    if (lpDragWindow)
    {
        // Pointer minus offset is a screen position; taking off the parent's makes it relative.
        // Pointer 180, offset 30 and a parent at 50 give x = 100.
        CG_Window* lpFrame = lpDragWindow->GetParent();
        float x = lpMouse->x - fDragOffset[0] - (lpFrame ? lpFrame->GetScreenX() : 0);
        float y = lpMouse->y - fDragOffset[1] - (lpFrame ? lpFrame->GetScreenY() : 0);
        if (kLimits.width > 0 && kLimits.height > 0)
        {
            x = Max(x, kLimits.x);
            y = Max(y, kLimits.y);
            // The far edge is applied last and wins when the button is larger than the area: area
            // x 0, width 50 and a button 80 wide give x = -30.
            if (x + GetWidth() > kLimits.x + kLimits.width)
                x = kLimits.x + kLimits.width - GetWidth();
            if (y + GetHeight() > kLimits.y + kLimits.height)
                y = kLimits.y + kLimits.height - GetHeight();
        }
        // A drag that ends within a tenth of a pixel of the corner snaps to it.
        if (x > -0.1f && x < 0.1f && y > -0.1f && y < 0.1f && lpDragWindow != this)
            x = y = 0;
        lpDragWindow->SetPosition(x, y);
        SendMessageToParent(Message_Dragged, 0, nullptr);
    }
    if (lpSizeWindow)
    {
        float fW = lpMouse->x - fSizeOffset[0];
        float fH = lpMouse->y - fSizeOffset[1];
        if (kLimits.width > 0)
            fW = Min(fW, kLimits.width);
        if (kLimits.height > 0)
            fH = Min(fH, kLimits.height);
        // The minimum is applied after the maximum, so it wins if they conflict, and it is at
        // least 0. Limits (100, 80, 400, 300) turn a wanted 450 x 50 into 400 x 80.
        fW = Max(fW, Max(kLimits.x, 0.0f));
        fH = Max(fH, Max(kLimits.y, 0.0f));
        lpSizeWindow->SetSize(fW, fH);
    }
    return Res_Ok;
}

GuiResult CG_Button::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    const SMouseInput* lpMouse = static_cast<const SMouseInput*>(lpData);
    switch (dwMessage)
    {
    case Message_LButtonDown:
        // Press runs before the notification, so the focus and the offsets are already set when
        // the parent hears of it.
        Press(lpMouse);
        Notify(dwMessage, dwParam, lpData);
        return Processed;
    case Message_LButtonUp:
        Release(lpMouse, dwParam, lpData);
        return Processed;
    case Message_RButtonDown:
    case Message_RButtonUp:
    case Message_MButtonDown:
    case Message_MButtonUp:
        Notify(dwMessage, dwParam, lpData);
        return Processed;
    case Message_MouseMove:
        Notify(dwMessage, dwParam, lpData);
        if (lpMouse && IsFocusMouseWindow() && (lpDragWindow || lpSizeWindow))
            Drag(lpMouse);
        CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        // The move stays Unprocessed whatever the base class answered, even when it dragged a
        // window.
        return Unprocessed;
    default:
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    }
}

CG_CheckBox::CG_CheckBox() : bPressed(0) { dwType = GuiType_CheckBox; }

CG_CheckBox::~CG_CheckBox() {}

Result CG_CheckBox::Create() { return Res_Ok; }

Result CG_CheckBox::SetPressed(int bState)
{
    bPressed = bState;
    return Res_Ok;
}

GuiResult CG_CheckBox::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                                     void* lpData)
{
    switch (dwMessage)
    {
    case Message_LButtonDown:
        // The state flips before the message goes out, so a parent that calls GetPressed in its
        // handler reads the new value.
        bPressed = bPressed ? 0 : 1;
        SendMessageToParent(Message_DataChanged, 0, nullptr);
        return Processed;
    case Message_LButtonUp:
    case Message_RButtonDown:
    case Message_RButtonUp:
    case Message_MButtonDown:
    case Message_MButtonUp:
        return Processed;
    default:
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    }
}
