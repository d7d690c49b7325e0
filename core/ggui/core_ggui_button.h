// CG_Button, the clickable element that also serves as the thumb and arrows
// of scroll bars and sliders and as the title bar and size grip of movable
// windows; CG_CheckBox, a two-state toggle. Drawing is the renderer's; these
// classes only handle messages.
//
// A click is a press inside the button (it takes the mouse focus), then a
// release while it still holds the focus, with the pointer inside and the
// button enabled. A button with a drag window moves that window after the
// pointer (inside the limits when their width and height are above 0); one
// with a size window resizes it after the pointer, the width kept within
// limits x .. limits width and the height within limits y .. limits height.
#pragma once

#include "core_ggui_window.h"

class CORE_API CG_Button : public CG_Window
{
public:
    CG_Button();
    ~CG_Button() override;

    Result Create() override;

    Result SetDragWindow(CG_Window* lpWindow);
    CG_Window* GetDragWindow() const { return lpDragWindow; }
    Result SetSizeWindow(CG_Window* lpWindow);
    CG_Window* GetSizeWindow() const { return lpSizeWindow; }
    // Dragging: the area to stay in (parent coordinates of the drag window).
    // Sizing: minimum width, minimum height, maximum width, maximum height.
    TRectangle<float> GetRect() const { return kLimits; }
    Result SetRect(TRectangle<float> kRect);
    CSys_String* GetName() { return &kCaption; }

protected:
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    Result Press(const SMouseInput* lpMouse);
    Result Release(const SMouseInput* lpMouse, unsigned long dwParam, void* lpData);
    Result Drag(const SMouseInput* lpMouse);
    Result Notify(unsigned long dwMessage, unsigned long dwParam, void* lpData);

    CG_Window* lpDragWindow; // not owned; may be the button itself
    CG_Window* lpSizeWindow; // not owned
    TRectangle<float> kLimits;
    float fDragOffset[2];    // pointer minus the drag window's screen position at the press
    CSys_String kCaption;
    float fSizeOffset[2];    // pointer minus the size window's size at the press
};

class CORE_API CG_CheckBox : public CG_Window
{
public:
    CG_CheckBox();
    ~CG_CheckBox() override;

    Result Create() override;

    int GetPressed() const { return bPressed; }
    // Sends nothing.
    Result SetPressed(int bState);
    CSys_String* GetName() { return &kCaption; }

protected:
    // Toggles on the press and reports Message_DataChanged to the parent.
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    int bPressed;
    CSys_String kCaption;
};
