// CG_Overlapped: a movable, resizable frame window made of buttons around a
// client window. Its children, in order: title button (id 0, drags the
// frame), control button (1), a spare button (2), client window (3), status
// button (4) and size button (5, sizes the frame within 320 x 200 ..
// 800 x 600). The five pointers name children; they are owned through the
// child list. Setters store and do not lay the frame out again: a later
// Resize does.
#pragma once

#include "core_ggui_button.h"

class CORE_API CG_Overlapped : public CG_Window
{
public:
    enum
    {
        ID_Title = 0,
        ID_Control = 1,
        ID_Spare = 2,
        ID_Client = 3,
        ID_Status = 4,
        ID_Size = 5,
    };

    CG_Overlapped();
    ~CG_Overlapped() override;

    Result Create() override;

    CG_Button* GetTitleButton() const { return lpTitleButton; }
    CG_Button* GetControlButton() const { return lpControlButton; }
    CG_Window* GetClientWindow() const { return lpClientWindow; }
    CG_Button* GetStatusButton() const { return lpStatusButton; }
    CG_Button* GetSizeButton() const { return lpSizeButton; }
    float GetTitleHeight() const { return fTitleHeight; }
    Result SetTitleHeight(float f);
    float GetStatusHeight() const { return fStatusHeight; }
    Result SetStatusHeight(float f);
    float GetControlButtonWidth() const { return fControlButtonWidth; }
    Result SetControlButtonWidth(float f);
    float GetControlButtonBorder() const { return fControlButtonBorder; }
    Result SetControlButtonBorder(float f);
    float GetStatusButtonWidth() const { return fStatusButtonWidth; }
    Result SetStatusButtonWidth(float f);
    float GetClientBorderX() const { return fClientBorderX; }
    Result SetClientBorderX(float f);
    float GetClientBorderY() const { return fClientBorderY; }
    Result SetClientBorderY(float f);

protected:
    GuiResult HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam,
                            void* lpData) override;

private:
    Result Layout(float fW, float fH);

    CG_Button* lpTitleButton;
    CG_Button* lpControlButton;
    CG_Window* lpClientWindow;
    CG_Button* lpStatusButton;
    CG_Button* lpSizeButton;
    float fTitleHeight;
    float fStatusHeight;
    float fControlButtonWidth;
    float fControlButtonBorder;
    float fStatusButtonWidth;
    float fClientBorderX;
    float fClientBorderY;
};
