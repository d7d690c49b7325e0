/*
 * Asks a yes/no question on behalf of another window and reports the answer as a click message.
 * InitGui must bind the controls first; Activate then stores the asking window and shows the box,
 * and a click runs through GuiMessageCallback to Answer, which notifies that window and hides the
 * box. CScene_ConfirmEx adds only a text input, which the asking window reads with GetInput.
 */
#include "game_scene_confirm.h"

#include "game_gui_controls.h"

#include "core_ggui_edit.h"
#include "core_graphics_system.h"

#include <cmath>

CScene_Confirm::CScene_Confirm()
    : lpOwner(nullptr), lpNo(nullptr), lpYes(nullptr), lpBack(nullptr), lpMsgBox(nullptr), lpTitle(nullptr),
      lpTitleTop(nullptr)
{
}

void CScene_Confirm::GetViewSize(float& fW, float& fH) const
{
    // Both sizes stay 0 when there is neither a graphics system nor a parent window.
    fW = fH = 0.0f;
    if (GetGraphics())
    {
        fW = static_cast<float>(GetGraphics()->GetViewWidth());
        fH = static_cast<float>(GetGraphics()->GetViewHeight());
    }
    else if (lpWindow && lpWindow->GetParent())
    {
        fW = lpWindow->GetParent()->GetWidth();
        fH = lpWindow->GetParent()->GetHeight();
    }
}

Result CScene_Confirm::Activate(DWORD, void* lpData)
{
    if (!lpWindow)
        return Res_Ok;
    float fW, fH;
    GetViewSize(fW, fH);
    lpWindow->SetPosition(0.0f, 0.0f, fW, fH);
    // Rounding down keeps the box on whole pixels: a view 1024 wide and a box 401 wide give 311.5,
    // so x is 311.
    if (lpMsgBox)
        lpMsgBox->SetPosition(std::floor(fW / 2.0f - lpMsgBox->GetWidth() / 2.0f),
                              std::floor(fH / 2.0f - lpMsgBox->GetHeight() / 2.0f));
    // Replaced at each activation, also by null, so an earlier asker gets no answer meant for a
    // later one.
    lpOwner = static_cast<CG_Window*>(lpData);
    if (lpWindow->GetParent())
        lpWindow->GetParent()->SendChildToTop(lpWindow, 0);
    lpWindow->Show();
    return Res_Ok;
}

Result CScene_Confirm::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpNo = GameGui_BindControl(lpWindow, L"no");
    lpYes = GameGui_BindControl(lpWindow, L"yes");
    lpBack = GameGui_BindControl(lpWindow, L"back");
    lpMsgBox = GameGui_BindControl(lpWindow, L"msgbox");
    lpTitle = GameGui_BindControl(lpWindow, L"title");
    lpTitleTop = GameGui_BindControl(lpWindow, L"title_top");
    GameGui_SetCaption(lpTitleTop, L"");
    if (lpWindow)
        lpWindow->SetStyle(CGWS_CanChangeZ);
    return Res_Ok;
}

GuiResult CScene_Confirm::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                             void* lpData)
{
    CG_Window* lpClicked = GameGui_ClickedControl(dwMessage, lpData);
    if (!lpClicked)
        return Unprocessed;
    // A hidden box has answered already: a late click changes nothing.
    if (!lpWindow || !lpWindow->IsVisible())
        return Processed;
    if (lpClicked == lpYes)
        Answer(Answer_Yes);
    else if (lpClicked == lpNo)
        Answer(Answer_No);
    // Clicks on other controls end here without an answer, and the box stays open.
    return Processed;
}

Result CScene_Confirm::Answer(unsigned long dwAnswer)
{
    // The answer goes out before the box is hidden, so an owner that activates the box again while
    // handling the message would see it hidden by the Deactivate below.
    if (lpOwner && lpWindow)
        lpWindow->SendMessage(lpOwner, Message_Clicked, dwAnswer, nullptr);
    return Deactivate(0, nullptr);
}

Result CScene_Confirm::SetTexts(const wchar_t* lpTop, const wchar_t* lpBottom)
{
    GameGui_SetCaption(lpTitleTop, lpTop);
    GameGui_SetCaption(lpTitle, lpBottom);
    return Res_Ok;
}

Result CScene_ConfirmEx::InitGui(CG_Window* lpNewWindow)
{
    // The plain box comes first because it binds lpWindow, which the lookup of "edit" needs.
    CScene_Confirm::InitGui(lpNewWindow);
    CG_Window* lpControl = GameGui_BindControl(lpWindow, L"edit");
    lpEdit = lpControl && lpControl->GetType() == GuiType_Edit ? static_cast<CG_Edit*>(lpControl) : nullptr;
    if (lpEdit)
        lpEdit->GetInputLine()->SetMaxStringLength(MaxInput);
    return Res_Ok;
}

Result CScene_ConfirmEx::ClearInput()
{
    if (lpEdit)
        lpEdit->GetInputLine()->Clear();
    return Res_Ok;
}

// The text belongs to the input line: use or copy it before ClearInput.
const wchar_t* CScene_ConfirmEx::GetInput() const { return lpEdit ? lpEdit->GetInputLine()->Get() : L""; }
