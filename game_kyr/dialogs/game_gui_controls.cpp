/*
 * Unpacks the GUI's relayed messages and reads or writes button captions. The data pointer is cast
 * to a record after the outer message has proved to be a copy, and the record's own message is
 * examined after that.
 */
#include "game_gui_controls.h"

#include "core_ggui_button.h"

const SG_CommandNotify* GameGui_CopiedRecord(unsigned long dwMessage, const void* lpData)
{
    return dwMessage == Message_CopyMessage ? static_cast<const SG_CommandNotify*>(lpData) : nullptr;
}

CG_Window* GameGui_ClickedControl(unsigned long dwMessage, const void* lpData)
{
    const SG_CommandNotify* lpNotify = GameGui_CopiedRecord(dwMessage, lpData);
    return lpNotify && lpNotify->dwMessage == Message_Clicked ? lpNotify->control : nullptr;
}

Result GameGui_SetCaption(CG_Window* lpControl, const wchar_t* lpText)
{
    // The type check must come before the cast below, since GetName is called on a CG_Button.
    if (!lpControl || lpControl->GetType() != GuiType_Button)
        return Res_Ok;
    return static_cast<CG_Button*>(lpControl)->GetName()->Write(L"%s", lpText ? lpText : L"");
}

const wchar_t* GameGui_GetCaption(CG_Window* lpControl)
{
    if (!lpControl || lpControl->GetType() != GuiType_Button)
        return L"";
    return static_cast<CG_Button*>(lpControl)->GetName()->Get();
}

CG_Window* GameGui_BindControl(CG_Window* lpWindow, const wchar_t* lpName)
{
    return lpWindow && lpName ? lpWindow->GetNamedControlInHierarchy(lpName, lpWindow) : nullptr;
}

unsigned long GameGui_NotifiedMouseMessage(const SG_CommandNotify* lpRecord)
{
    if (!lpRecord || lpRecord->dwMessage != Message_Notify || !lpRecord->lpParam)
        return 0xFFFFFFFF;
    // For Message_Notify, lpParam points to a second record, whose message is the one returned.
    return static_cast<const SG_CommandNotify*>(lpRecord->lpParam)->dwMessage;
}
