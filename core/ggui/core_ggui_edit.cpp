/*
 * Turns window messages into edits of one text line. HandleMessage passes key presses to KeyDown,
 * while printable characters arrive separately as Message_Char and are inserted directly. KeyDown
 * handles Enter, sends cursor keys to MoveInFullLine once the line is full, and leaves the
 * remaining keys to the line. Tab and unlisted messages go to the base window.
 */
#include "core_ggui_edit.h"

#include <windows.h>

namespace
{
int IsCursorKey(unsigned long dwKey)
{
    return dwKey == VK_LEFT || dwKey == VK_RIGHT || dwKey == VK_HOME || dwKey == VK_END;
}

// GetKeyState reports a held key in the high bit; the low bit is only the toggle state and is
// masked out.
bool IsHeld(int iKey) { return (GetKeyState(iKey) & 0x8000) != 0; }
} // namespace

CG_Edit::CG_Edit() : lpFont(nullptr)
{
    dwType = GuiType_Edit;
    SetStyle(CGWS_TabStop);
}

CG_Edit::~CG_Edit() {}

Result CG_Edit::Create() { return Res_Ok; }

Result CG_Edit::SetFont(CGraphics_Font* lpNewFont)
{
    lpFont = lpNewFont;
    return Res_Ok;
}

Result CG_Edit::SetFormattedTextData(SFormattedTextData kData)
{
    kTextData = kData;
    return Res_Ok;
}

// The line ignores every key but the deletions once it is full; the cursor
// keys move it here the same way (Ctrl by words, Shift keeping the anchor).
Result CG_Edit::MoveInFullLine(unsigned long dwKey)
{
    const bool bCtrl = IsHeld(VK_CONTROL), bShift = IsHeld(VK_SHIFT);
    // Read before the cursor moves, because with Shift held this value is put back afterwards to
    // keep the selection's fixed end.
    const unsigned long dwAnchor = kInputLine.GetStartPlacement();
    switch (dwKey)
    {
    case VK_HOME:
        kInputLine.SetCursorPos(0);
        break;
    case VK_END:
        kInputLine.SetCursorPos(kInputLine.StrLen());
        break;
    case VK_LEFT:
        bCtrl ? kInputLine.MoveCursorPreviousWord() : kInputLine.MoveCursorLeft();
        break;
    // Only VK_RIGHT can arrive here, since KeyDown admits nothing but the four cursor keys.
    default:
        bCtrl ? kInputLine.MoveCursorNextWord() : kInputLine.MoveCursorRight();
        break;
    }
    if (bShift)
        kInputLine.SetStartPlacement(dwAnchor);
    return Res_Ok;
}

Result CG_Edit::KeyDown(unsigned long dwKey)
{
    if (dwKey == VK_RETURN)
    {
        RemoveFocusKeyWindow();
        return SendMessageToParent(Message_DataChanged, 0, nullptr);
    }
    if (IsCursorKey(dwKey) && kInputLine.StrLen() >= kInputLine.GetMaxStringLength())
        return MoveInFullLine(dwKey);
    kInputLine.ProcessKeyInput(nullptr, dwKey, 1, 0);
    return Res_Ok;
}

GuiResult CG_Edit::HandleMessage(CG_Window* lpSender, unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    switch (dwMessage)
    {
    case Message_LButtonUp:
        SetFocusKeyWindow();
        return Processed;
    case Message_KeyDown:
        if (dwParam == VK_TAB)
            return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
        KeyDown(dwParam);
        return Processed;
    case Message_Char:
        // The lower bound drops control codes such as backspace (8), whose key press KeyDown has
        // already handled; the upper bound keeps the cast to a 16-bit wchar_t from losing bits.
        if (dwParam != 13 && dwParam >= 32 && dwParam <= 0xFFFF &&
            kInputLine.StrLen() < kInputLine.GetMaxStringLength())
            kInputLine.AddChar(static_cast<wchar_t>(dwParam));
        return Processed;
    case Message_LButtonDown:
    case Message_RButtonDown:
    case Message_RButtonUp:
    case Message_MButtonDown:
    case Message_MButtonUp:
    case Message_KeyUp:
        return Processed;
    default:
        return CG_Window::HandleMessage(lpSender, dwMessage, dwParam, lpData);
    }
}
