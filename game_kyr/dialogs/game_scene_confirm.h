// The yes/no boxes: CScene_Confirm (two texts, "yes", "no") and
// CScene_ConfirmEx (the same with a one-line input "edit" of at most 24
// characters). A window that asks activates the box with itself as owner
// (Activate (param, owner window)), sets the texts and waits: a click on
// "yes" or "no" makes the box's window send the owner Message_Clicked with
// parameter 1 (yes) or 2 (no) and no data, then the box hides itself. Only
// the owner of the last Activate is answered; without an owner the box only
// hides. "back" does nothing.
//
// The box's window covers the whole view; its control "msgbox" is the
// visible box, centred by Activate. "title_top" shows the top text and
// "title" the bottom one. Missing controls are skipped.
#pragma once

#include "game_scene_window.h"

#include "core_ggui_window.h"
#include "core_templates.h"

class CScene_Confirm : public CScene_Window
{
public:
    enum
    {
        Answer_Yes = 1,
        Answer_No = 2,
    };

    CScene_Confirm();
    ~CScene_Confirm() override = default;

    // Nothing without a window; else the window takes the view (0, 0, view
    // width, view height), "msgbox" is centred (floor of the half
    // differences), the owner (lpData, a CG_Window) is remembered, the
    // window goes to the top of its parent's children and is shown. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Looks up the controls, empties "title_top", gives the window the style
    // CGWS_CanChangeZ and hides it.
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // "title_top" shows lpTop, "title" lpBottom (null as empty). Res_Ok.
    Result SetTexts(const wchar_t* lpTop, const wchar_t* lpBottom);
    CG_Window* GetOwner() const { return lpOwner; }

protected:
    // The answer to the owner, then Deactivate.
    Result Answer(unsigned long dwAnswer);
    // The view's size, from the graphics system or else the parent window.
    void GetViewSize(float& fW, float& fH) const;

    CG_Window* lpOwner; // not owned; the window of the last Activate
    CG_Window* lpNo;
    CG_Window* lpYes;
    CG_Window* lpBack;
    CG_Window* lpMsgBox;
    CG_Window* lpTitle;
    CG_Window* lpTitleTop;
};

class CG_Edit;

class CScene_ConfirmEx : public CScene_Confirm
{
public:
    enum
    {
        MaxInput = 24
    };

    CScene_ConfirmEx() : lpEdit(nullptr) {}
    ~CScene_ConfirmEx() override = default;

    // As the plain box, and the input line of "edit" holds at most 24
    // characters.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Empties the input line (nothing without "edit"). Res_Ok.
    Result ClearInput();
    // The input line's text; an empty text without "edit".
    const wchar_t* GetInput() const;

private:
    CG_Edit* lpEdit;
};
