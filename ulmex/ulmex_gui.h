// Building helpers for editor panels: each call adds one toolkit control to a
// parent window (or to a dialog) with the engine's fixed look, that is a fixed
// render word and fixed text and back colours, and fills its text, icon and
// value fields.
//
// Colours: text is black (0, 0, 0, alpha 1); back colours are packed
// 0xRRGGBB values, so their alpha is 0. A "style" picks the render word and
// back colour of a button, check box, slider, static text or title:
//
//     style   buttons, check boxes, sliders   static texts         titles
//     0       0x1007B04; 0xA5B0B5             0xFB01; 0x848484      0xFB01; 0x848484
//     1       0x100F801; 0xDEDBB4             0x100F801; 0xC9C385   0x100F801; 0xC9C385
//     2       0x100F801; 0xE1E1E1             0x2200101; 0xBEBEBE   0x1B01; 0xBEBEBE
//     other   0x1007B04                       0xFB01                0xFB01
//
// With any other style neither colour is set: the control keeps the toolkit's.
//
// Every adder answers the new control, or null when the toolkit makes none
// (a null parent or dialog, or no memory); then nothing else is done. A
// control whose window could not be made is still answered, as the toolkit
// keeps it as a child.
#pragma once

#include "ulmex_api.h"

#include "core_gui_window.h"

class CGui_Dialog;

class ULMEX_API CEngine_Gui
{
public:
    CEngine_Gui() {}
    ~CEngine_Gui() {}

    // Controls in a window. The plain ones are black on 0xA5B0B5.
    // Window: render 0x1007B04, window flags 2 (child).
    static CGui_Window* AddWindow(CGui_Window* lpParent, unsigned long dwID);
    // Edit: render 0x1007B04, window flags 2.
    static CGui_Edit* AddEdit(CGui_Window* lpParent, unsigned long dwID);
    // Image holder: render 0xFB04, window flags 0.
    static CGui_ImageHolder* AddImageHolder(CGui_Window* lpParent, unsigned long dwID);
    // Tab: render 0x1007B04; the back colour goes to its tab line (CGui_Tab::SetBackColor).
    static CGui_Tab* AddTab(CGui_Window* lpParent, unsigned long dwID);
    // Colour button: render 0x1007B04, with text and icon.
    static CGui_ColorButton* AddColorButton(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                            unsigned long dwIcon);
    // A button with the caller's render word; the two calls are the same.
    static CGui_Button* AddFlaggedButton(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                         unsigned long dwIcon, unsigned long dwRender);
    static CGui_Button* AddRenderButton(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                        unsigned long dwIcon, unsigned long dwRender);

    // Styled controls (see the table above).
    static CGui_Button* AddButton(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                  unsigned long dwIcon, unsigned long dwStyle);
    // A button in check-box mode, pressed when bChecked is non-zero (the value is stored as given).
    static CGui_Button* AddCheckBox(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                    unsigned long dwIcon, int bChecked, unsigned long dwStyle);
    // Minimum, maximum and upper data value stored as given (the slider clamps nothing).
    static CGui_Slider* AddSlider(CGui_Window* lpParent, unsigned long dwID, int iMin, int iMax, int iUpper,
                                  unsigned long dwStyle);
    // A button that serves as a static text.
    static CGui_Button* AddStatic(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                  unsigned long dwIcon, unsigned long dwStyle);
    // A title button, always without an icon (0xFFFFFFFF); dwUnused is ignored.
    static CGui_Button* AddTitle(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                 unsigned long dwUnused, unsigned long dwStyle);

    // Restyles the first button (or colour button) of that id among
    // lpWindow's controls, passing over other controls of the id, as
    // selected (bSelected == 1) or not, then redraws lpWindow:
    //
    //     style   not selected              selected
    //     0       0x1007B04; colour kept    0x100F805; colour kept
    //     1       0x100F801; 0xDEDBB4       0x100F801; 0xC9C385
    //     2       0x1000001; 0xBEBEBE       0x1007901; 0xD7D7D7
    //     other   unchanged                 unchanged
    //
    // Without such a button only the redraw happens. Res_Ok, also for a null window.
    static Result SetBackground(CGui_Window* lpWindow, unsigned long dwID, int bSelected, unsigned long dwStyle);

    // Controls in a dialog: made with AddControlToDialog (the dialog's window
    // is the outside parent, theme 0 of Gui, appended to the dialog, which
    // deletes it), created with window flags 0 and text colour (0, 0, 0, 0).
    // dwUnused is ignored.
    // Progress bar: back colour 0xFFFFFF.
    static CGui_Progress* AddDialogProgress(CGui_Dialog* lpDialog, unsigned long dwID, unsigned long dwRender,
                                            unsigned long dwUnused);
    // Edit: back colour 0xFFFFFF, at most 32 characters, lpEmpty shown in 0xBCBCBC while empty.
    static CGui_Edit* AddDialogEdit(CGui_Dialog* lpDialog, unsigned long dwID, unsigned long dwRender,
                                    unsigned long dwUnused, const wchar_t* lpEmpty);
    // Button: back colour 0xD7D7D7, text and icon; bDefault == 1 adds
    // BS_DEFPUSHBUTTON to the window's GWL_STYLE (when it has a window).
    static CGui_Button* AddDialogButton(CGui_Dialog* lpDialog, unsigned long dwID, unsigned long dwRender,
                                        unsigned long dwUnused, const wchar_t* lpText, unsigned long dwIcon,
                                        int bDefault);
    static CGui_Button* AddDialogButton(CGui_Dialog* lpDialog, unsigned long dwID, unsigned long dwRender,
                                        unsigned long dwUnused, const wchar_t* lpText, unsigned long dwIcon)
    {
        return AddDialogButton(lpDialog, dwID, dwRender, dwUnused, lpText, dwIcon, 0);
    }
};
