// Push buttons, check buttons, drag handles and colour buttons.
//
// A button is pressed (sunken look, caption moved by (2, 2)) while it holds
// the mouse capture and the cursor is over it. A check button flips on every
// left-button release that follows a press on it; the click (WM_USER+100)
// is sent only when the release happens over the button. A drag handle moves
// its drag window while captured, clamped so that a box of the button's own
// size stays inside the drag rectangle (a rectangle with width or height
// below 1 leaves the drag unbounded), and sends WM_USER+112 for every move
// and once at the release. The hover and pressed looks follow the cursor
// position of the last message the thread took from its queue.
#pragma once

#include "core_gui_window.h"
#include "core_math_color.h"
#include "core_system_string.h"
#include "core_templates_matrix.h"

// Render flags read by buttons besides the theme's.
enum
{
    GRF_IconRight = 0x00200000,
};

// Icons of the check box.
enum
{
    GUI_IconCheckOff = 117,
    GUI_IconCheckOn = 118,
};

class CORE_API CGui_Button : public CGui_Window
{
public:
    CGui_Button();
    ~CGui_Button() override;
    CGui_Button(const CGui_Button&) = delete;
    CGui_Button& operator=(const CGui_Button&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    Result SetText(const wchar_t* lpText);
    CSys_String GetText() const { return kText; }
    Result SetIcon(unsigned long dwNewIcon)
    {
        dwIcon = dwNewIcon;
        return Res_Ok;
    }
    unsigned long GetIcon() const { return dwIcon; }
    Result SetCheckBoxActive(int bActive)
    {
        bCheckBox = bActive;
        return Res_Ok;
    }
    int GetCheckBoxActive() const { return bCheckBox; }
    Result SetPressed(int bNewPressed)
    {
        bPressed = bNewPressed;
        return Res_Ok;
    }
    int GetPressed() const { return bPressed; }
    Result SetDragWindow(CGui_Window* lpWindow)
    {
        lpDragWindow = lpWindow;
        return Res_Ok;
    }
    CGui_Window* GetDragWindow() const { return lpDragWindow; }
    Result SetDragRect(TRectangle<int> kRect)
    {
        kDragRect = kRect;
        return Res_Ok;
    }
    TRectangle<int> GetDragRect() const { return kDragRect; }

    // Caption width measured with theme font 7 and the render flags, + 34,
    // + 24 in check-box mode, - 24 without an icon; 0 without a theme.
    unsigned long GetOptimalWidth();

protected:
    // Layout of one paint, shared with the colour button.
    struct SPaint
    {
        HDC hWindowDC; // released by Present
        int bOver, bPressed;
        int x, y;
        int iMargin, iCaptionWidth;
    };
    // Steps shared by both buttons: background, image, border (sunken when
    // pressed), the icon and the check box. False when nothing can be drawn.
    bool BeginPaint(SPaint& kPaint, bool bCentreSmallIcon);
    Result HandleMouse(unsigned int uMessage);
    void DragTo();

    unsigned long dwIcon;
    CSys_String kText;
    CGui_Window* lpDragWindow;
    int iGrabX, iGrabY;
    int bCheckBox;
    int bPressed;
    TRectangle<int> kDragRect;
    bool bPressStarted;

private:
    void PaintButton();
};

class CORE_API CGui_ColorButton : public CGui_Button
{
public:
    CGui_ColorButton();
    ~CGui_ColorButton() override;
    CGui_ColorButton(const CGui_ColorButton&) = delete;
    CGui_ColorButton& operator=(const CGui_ColorButton&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    Result SetColor(CMath_Color kNewColor)
    {
        kColor = kNewColor;
        return Res_Ok;
    }
    CMath_Color GetColor() const { return kColor; }

private:
    void PaintColorButton();

    CMath_Color kColor;
};
