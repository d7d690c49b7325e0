/*
 * Keeps a short history of chat lines and handles the input line. AddLine stores a line and
 * restarts the display time. When the edit control reports changed data, GuiMessageCallback calls
 * SubmitLine, which passes a command to the owner and then empties and leaves the input line.
 */
#include "game_scene_chat.h"

#include "core_ggui_edit.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_format.h"

#include <cstdarg>

unsigned long CScene_Chat::sdwEditID = 0xFFFFFFFF;

namespace
{
unsigned long CopyLine(wchar_t* lpBuffer, unsigned long dwCapacity, const wchar_t* lpFormat, ...)
{
    va_list k;
    va_start(k, lpFormat);
    const unsigned long n = FormatBounded(lpBuffer, dwCapacity, lpFormat, k);
    va_end(k);
    return n;
}
} // namespace

CScene_Chat::CScene_Chat() : lpEdit(nullptr), fDisplayTime(0.0f) {}

void CScene_Chat::AddLine(const wchar_t* lpText)
{
    kEntries.emplace_back(lpText ? lpText : L"");
    // The oldest lines go first, so the new one always stays.
    while (kEntries.size() > MaxEntries)
        kEntries.pop_front();
    fDisplayTime = DisplayTime;
}

Result CScene_Chat::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
    lpEdit = nullptr;
    if (!lpWindow)
        return Res_Ok;
    lpWindow->Hide();
    // Static, so all instances share the ID of the window bound last.
    sdwEditID = lpWindow->GetNamedControlIndex(L"edit");
    lpEdit = FindDirectControl<CG_Edit>(L"edit");
    if (lpEdit)
        lpEdit->GetInputLine()->SetMaxStringLength(MaxInput);
    return Res_Ok;
}

Result CScene_Chat::RenderGraphics(DWORD dwPass, DWORD, void*)
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (dwPass != 2 || !lpSR)
        return Res_Ok;
    SetWindowDrawStates(*lpSR);
    return Res_Ok;
}

GuiResult CScene_Chat::ProcessKeyboardInput(HWND, DWORD dwKey, int)
{
    // Return counts as handled only while no window has the key focus.
    if (dwKey == VK_RETURN)
        return CG_Window::GetFocusKeyWindow() ? Unprocessed : Processed;
    // The four arrow key codes are consecutive, from VK_LEFT to VK_DOWN.
    if (dwKey >= VK_LEFT && dwKey <= VK_DOWN)
        return lpEdit && lpEdit->IsFocusKeyWindow() ? Processed : Unprocessed;
    return Unprocessed;
}

GuiResult CScene_Chat::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage, unsigned long,
                                          void*)
{
    if (dwMessage == Message_DataChanged && lpControl && sdwEditID != 0xFFFFFFFF && lpControl->GetID() == sdwEditID)
        SubmitLine();
    return Unprocessed;
}

void CScene_Chat::SubmitLine()
{
    if (!lpEdit)
        return;
    wchar_t szLine[LineBuffer];
    // The typed text is passed as an argument, so a percent sign in it is not read as a format.
    CopyLine(szLine, LineBuffer, L"%s", lpEdit->GetInputLine()->Get() ? lpEdit->GetInputLine()->Get() : L"");
    const wchar_t* p = szLine;
    while (*p == L' ' || *p == L'\t')
        ++p;
    // Leading blanks are skipped, so "  /help" is sent as "/help". The pointer leads into the
    // local buffer and is valid only during the call.
    if (*p == L'/')
        SendMessageToParent(Report_Command, 0, const_cast<wchar_t*>(p));
    lpEdit->GetInputLine()->Clear();
    lpEdit->RemoveFocusKeyWindow();
}
