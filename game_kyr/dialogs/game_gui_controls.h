// Small helpers of the game's window scenes for reading the GUI's relayed
// messages and filling captions.
#pragma once

#include "core_ggui_window.h"

// The button press a Message_CopyMessage record reports: the record's
// control when the inner message is Message_Clicked, else null (also for
// other messages and a missing record).
CG_Window* GameGui_ClickedControl(unsigned long dwMessage, const void* lpData);
// The record of a Message_CopyMessage, or null for other messages.
const SG_CommandNotify* GameGui_CopiedRecord(unsigned long dwMessage, const void* lpData);
// Writes the text into a button's caption with "%s" (the text is never a
// format); null, other kinds and null windows are left alone. Res_Ok.
Result GameGui_SetCaption(CG_Window* lpControl, const wchar_t* lpText);
// A button's caption, or an empty text for other windows.
const wchar_t* GameGui_GetCaption(CG_Window* lpControl);
// The control of that exact name under the window, with the window made its
// message copy receiver, so that its clicks and notifications reach the
// window's callback as Message_CopyMessage. Null without a window or control.
CG_Window* GameGui_BindControl(CG_Window* lpWindow, const wchar_t* lpName);
// The mouse message a relayed Message_Notify carries (the inner record's
// message: Message_LButtonDown 1, Message_LButtonUp 2, ...), or 0xFFFFFFFF
// when the record is not a notification.
unsigned long GameGui_NotifiedMouseMessage(const SG_CommandNotify* lpRecord);
