/*
 * Keeps a ring of coloured output lines and edits the input line typed beneath them. Formatted
 * text for either passes through one bounded formatter; the console then overwrites the slot at
 * dwWritePosition, while the input line inserts the characters one by one at its cursor. Key
 * presses become clipboard actions, deletions, cursor moves or typed characters, in that order of
 * checking. The cursor and the start placement are the state shared by the editing methods, and
 * they normally move together unless Shift holds the start in place. Reading the ring counts back
 * from the newest line.
 */
#include <windows.h>

#include "core_file_saver.h"
#include "core_system_console.h"
#include "core_system_format.h"
#include "core_system_loglevels.h"

#include <cstdarg>
#include <cwchar>

namespace
{
// Formats into a fixed buffer of LineSize characters; longer texts are cut.
void FormatLine(wchar_t* lpBuffer, const wchar_t* lpFormat, va_list kArgs)
{
    FormatBounded(lpBuffer, CSys_Console::LineSize, lpFormat, kArgs);
}

// GetKeyboardState reports a held key in the high bit; the low bit is the toggle state and must
// not count.
bool IsDown(const BYTE* lpState, int dwKey) { return (lpState[dwKey] & 0x80) != 0; }
} // namespace

// ---------------------------------------------------------------------------
// CSys_EditLine
// ---------------------------------------------------------------------------
CSys_EditLine::CSys_EditLine() : dwCursor(0), dwStartPlacement(NoPlacement), dwMaxLength(DefaultMaxLength) {}

const wchar_t* CSys_EditLine::Get() const { return CSys_String::Get(); }
unsigned long CSys_EditLine::StrLen() const { return CSys_String::StrLen(); }
int CSys_EditLine::IsAtEnd() const { return dwCursor == StrLen(); }
// Gives 0 past the end, so the word scans need no bounds check of their own.
wchar_t CSys_EditLine::CharAt(unsigned long dwIndex) const { return dwIndex < StrLen() ? Get()[dwIndex] : 0; }

Result CSys_EditLine::Clear()
{
    CSys_String::Clear();
    dwCursor = 0;
    dwStartPlacement = 0;
    return Res_Ok;
}

// Inserts at the cursor, clearing first only when bClear is exactly 1. The formatted text is
// limited by the buffer, not by dwMaxLength, which applies to typed input.
Result CSys_EditLine::Write(int bClear, const wchar_t* lpFormat, ...)
{
    wchar_t szBuffer[CSys_Console::LineSize];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    FormatLine(szBuffer, lpFormat, kArgs);
    va_end(kArgs);
    if (bClear == 1)
        Clear();
    for (const wchar_t* p = szBuffer; *p; ++p)
        AddChar(*p);
    return Res_Ok;
}

Result CSys_EditLine::AddChar(wchar_t cChar)
{
    // SetCursorPos takes any number, so the cursor is brought back into the text before inserting.
    // With 5 characters and a cursor of 9, the new one goes in at 5.
    if (dwCursor > StrLen())
        dwCursor = StrLen();
    if (CSys_String::AddChar(cChar, dwCursor) != Res_Ok)
        return Res_Error;
    ++dwCursor;
    // Moving the start along with the cursor ends any range held with Shift.
    dwStartPlacement = dwCursor;
    return Res_Ok;
}

Result CSys_EditLine::RemoveChar()
{
    if (StrLen() == 0 || dwCursor == 0)
        return Res_Error;
    CSys_String::RemoveChar(dwCursor - 1);
    --dwCursor;
    dwStartPlacement = dwCursor;
    return Res_Ok;
}

Result CSys_EditLine::RemoveNextChar()
{
    if (StrLen() == 0 || dwCursor >= StrLen())
        return Res_Error;
    // The following text slides into the gap, so the cursor already stands in the right place.
    return CSys_String::RemoveChar(dwCursor);
}

// Works from the end of the line, wherever the cursor is, and removes the last space too. "open
// the door" has its last space at index 8 and becomes "open the". Without a space the whole line
// goes.
Result CSys_EditLine::RemoveLastWord()
{
    unsigned long dwLength = StrLen();
    if (dwLength == 0)
        return Res_Error;
    unsigned long dwCut = 0;
    for (unsigned long i = dwLength; i > 0; --i)
        if (CharAt(i - 1) == L' ')
        {
            dwCut = i - 1;
            break;
        }
    while (StrLen() > dwCut)
        CSys_String::RemoveChar(StrLen() - 1);
    dwCursor = dwStartPlacement = StrLen();
    return Res_Ok;
}

Result CSys_EditLine::MoveCursorLeft()
{
    if (dwCursor == 0)
        return Res_Error;
    dwStartPlacement = --dwCursor;
    return Res_Ok;
}

Result CSys_EditLine::MoveCursorRight()
{
    if (dwCursor >= StrLen())
        return Res_Error;
    dwStartPlacement = ++dwCursor;
    return Res_Ok;
}

// Stops at the next character that follows a space and is not one itself. In "set size 4" the
// cursor goes from 0 to 4 and then to 9. Reaching the end of the line returns Res_Error, even
// though the cursor has moved.
Result CSys_EditLine::MoveCursorNextWord()
{
    unsigned long dwLength = StrLen();
    // Steps once before scanning, so a cursor already at a word start moves on and the index
    // dwCursor - 1 below cannot wrap under 0.
    if (dwCursor < dwLength)
        ++dwCursor;
    while (dwCursor < dwLength && !(CharAt(dwCursor - 1) == L' ' && CharAt(dwCursor) != L' '))
        ++dwCursor;
    dwStartPlacement = dwCursor;
    return dwCursor < dwLength ? Res_Ok : Res_Error;
}

// Mirrors MoveCursorNextWord: from 9 in "set size 4" the cursor goes to 4. Arriving at 0 gives
// Res_Error, also after a real move.
Result CSys_EditLine::MoveCursorPreviousWord()
{
    if (dwCursor > 0)
        --dwCursor;
    while (dwCursor > 0 && !(CharAt(dwCursor - 1) == L' ' && CharAt(dwCursor) != L' '))
        --dwCursor;
    dwStartPlacement = dwCursor;
    return dwCursor > 0 ? Res_Ok : Res_Error;
}

Result CSys_EditLine::SetCursorPos(unsigned long dwPosition)
{
    dwCursor = dwStartPlacement = dwPosition;
    return Res_Ok;
}

Result CSys_EditLine::SetStartPlacement(unsigned long dwPosition)
{
    dwStartPlacement = dwPosition;
    return Res_Ok;
}

// Lengths outside 1 to LimitMaxLength are ignored, yet the result is still Res_Ok.
Result CSys_EditLine::SetMaxStringLength(unsigned long dwLength)
{
    if (dwLength >= 1 && dwLength <= LimitMaxLength)
        dwMaxLength = dwLength;
    return Res_Ok;
}

Result CSys_EditLine::ProcessCharacterInput(void*, wchar_t cCharacter, int bFlag)
{
    // Control characters lie below 32 and are dropped, as is input to a full line; both return
    // Res_Ok.
    if (bFlag && StrLen() < dwMaxLength && cCharacter >= 32)
        return AddChar(cCharacter);
    return Res_Ok;
}

Result CSys_EditLine::CopyToClipboard(void* hWnd)
{
    if (!OpenClipboard(static_cast<HWND>(hWnd)))
        return Res_Error;
    EmptyClipboard();
    // CF_UNICODETEXT data must end in a null character, hence the extra one.
    size_t dwBytes = (StrLen() + 1) * sizeof(wchar_t);
    HGLOBAL hMemory = GlobalAlloc(GMEM_MOVEABLE, dwBytes);
    if (hMemory)
    {
        void* lpTarget = GlobalLock(hMemory);
        std::memcpy(lpTarget, Get(), dwBytes);
        GlobalUnlock(hMemory);
        // Once SetClipboardData succeeds the system owns the memory, so it is freed here only on
        // failure.
        if (!SetClipboardData(CF_UNICODETEXT, hMemory))
            GlobalFree(hMemory);
    }
    CloseClipboard();
    return Res_Ok;
}

// lpHandled turns 1 as soon as the clipboard opens, even if it holds no text. ProcessKeyInput then
// stops there and does not treat the key as typing.
Result CSys_EditLine::PasteFromClipboard(void* hWnd, int* lpHandled)
{
    *lpHandled = 0;
    if (!OpenClipboard(static_cast<HWND>(hWnd)))
        return Res_Error;
    *lpHandled = 1;
    if (HANDLE hData = GetClipboardData(CF_UNICODETEXT))
    {
        if (const wchar_t* lpText = static_cast<const wchar_t*>(GlobalLock(hData)))
        {
            // The whole text replaces the line; the maximum length is not applied.
            CSys_String::Clear();
            for (const wchar_t* p = lpText; *p && CSys_String::StrLen() < CSys_String::MaxLength; ++p)
                CSys_String::AddChar(*p, CSys_String::StrLen());
            // The handle belongs to the clipboard, so it is unlocked but not freed.
            GlobalUnlock(hData);
            dwCursor = StrLen();
            dwStartPlacement = NoPlacement;
        }
    }
    CloseClipboard();
    return Res_Ok;
}

// Removes the word before the cursor and then the spaces before that word. With the cursor at its
// end, "set size" becomes "set". If spaces stand directly before the cursor, only those go.
Result CSys_EditLine::RemoveWordBeforeCursor()
{
    int bRemoved = 0;
    while (dwCursor > 0 && CharAt(dwCursor - 1) != L' ')
        bRemoved |= RemoveChar() == Res_Ok;
    while (dwCursor > 0 && CharAt(dwCursor - 1) == L' ')
        bRemoved |= RemoveChar() == Res_Ok;
    return bRemoved ? Res_Ok : Res_Error;
}

Result CSys_EditLine::ProcessKeyInput(void* hWnd, unsigned long dwVirtualKey, int bKeyDown, int bTyping)
{
    if (!bKeyDown)
        return Res_Ok;
    BYTE kState[256];
    if (!GetKeyboardState(kState))
    {
        if (Log)
            Log->Write(Log_Error, L"Core::CSys_EditLine: failed to retreive keyboard state (error %d)",
                       static_cast<int>(GetLastError()));
        return Res_Ok;
    }
    const bool bCtrl = IsDown(kState, VK_CONTROL);
    const bool bShift = IsDown(kState, VK_SHIFT);

    if (bCtrl && hWnd)
    {
        // Also matches while C is held and another key arrives. If copying fails, the key falls
        // through to the handling below.
        if (dwVirtualKey == 'C' || IsDown(kState, 'C'))
        {
            if (CopyToClipboard(hWnd) == Res_Ok)
                return Res_Ok;
        }
        else if (dwVirtualKey == 'V' || IsDown(kState, 'V'))
        {
            int bHandled = 0;
            PasteFromClipboard(hWnd, &bHandled);
            if (bHandled)
                return Res_Ok;
        }
    }

    // Deletion is handled ahead of the length check, so a full line can still be shortened.
    switch (dwVirtualKey)
    {
    case VK_BACK:
        if (bCtrl && dwCursor > 0 && RemoveWordBeforeCursor() == Res_Ok)
            return Res_Ok;
        return RemoveChar();
    case VK_DELETE:
        return RemoveNextChar();
    default:
        break;
    }

    if (StrLen() >= dwMaxLength)
        return Res_Ok;

    // The move methods overwrite dwStartPlacement, so the old value is kept and put back while
    // Shift is down. With both at 5, Shift+Left leaves the cursor at 4 and the start at 5.
    const unsigned long dwPlacement = dwStartPlacement;
    switch (dwVirtualKey)
    {
    case VK_END:
        dwCursor = StrLen();
        dwStartPlacement = bShift ? dwPlacement : dwCursor;
        return Res_Ok;
    case VK_HOME:
        dwCursor = 0;
        dwStartPlacement = bShift ? dwPlacement : dwCursor;
        return Res_Ok;
    case VK_LEFT:
    case VK_RIGHT:
    {
        Result kResult = dwVirtualKey == VK_LEFT ? (bCtrl ? MoveCursorPreviousWord() : MoveCursorLeft())
                                                 : (bCtrl ? MoveCursorNextWord() : MoveCursorRight());
        if (bShift)
            dwStartPlacement = dwPlacement;
        return kResult;
    }
    case VK_RETURN:
        return Res_Ok;
    default:
        break;
    }

    if (bTyping == 1)
    {
        WORD kChars[2] = {0, 0};
        UINT dwScan = MapVirtualKeyW(dwVirtualKey, 0);
        int n = ToAsciiEx(dwVirtualKey, dwScan, kState, kChars, 0, GetKeyboardLayout(0));
        // Only a single translated character is taken. Dead keys give a negative result and keys
        // without a character give 0, so neither inserts anything.
        if (n == 1)
        {
            char cByte = static_cast<char>(kChars[0] & 0xFF);
            wchar_t cWide = static_cast<unsigned char>(cByte);
            // Bytes up to 127 have the same value in UTF-16. Higher ones depend on the active ANSI
            // code page and must be converted.
            if (static_cast<unsigned char>(cByte) > 127)
                MultiByteToWideChar(CP_ACP, 0, &cByte, 1, &cWide, 1);
            if (cWide >= 32)
                return AddChar(cWide);
        }
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CSys_Console
// ---------------------------------------------------------------------------
CSys_Console::CSys_Console() : dwWritePosition(0)
{
    // The slots are made once and then only overwritten. Write and the getters compare the counts
    // with NumLines before indexing them.
    kLines.CreateMultiple(NumLines);
    kColors.CreateMultiple(NumLines);
    for (unsigned long i = 0; i < kColors.GetNumItems(); ++i)
        *kColors[i] = 0;
}

CSys_Console::~CSys_Console() {}

Result CSys_Console::Write(unsigned long dwColor, const wchar_t* lpFormat, ...)
{
    wchar_t szBuffer[LineSize];
    va_list kArgs;
    va_start(kArgs, lpFormat);
    FormatLine(szBuffer, lpFormat, kArgs);
    va_end(kArgs);
    // Without a complete ring the text is dropped, and the caller still gets Res_Ok.
    if (kLines.GetNumItems() != NumLines || kColors.GetNumItems() != NumLines)
        return Res_Ok;
    *kLines[dwWritePosition] = szBuffer; // stored as it stands, not formatted again
    *kColors[dwWritePosition] = dwColor;
    // After slot 255 comes slot 0, so in a full ring the next write replaces the oldest line.
    dwWritePosition = (dwWritePosition + 1) % NumLines;
    return Res_Ok;
}

unsigned long CSys_Console::SlotOf(unsigned long n) const
{
    if (n >= NumLines)
        n = NumLines - 1;
    // The write position is one past the newest line. With dwWritePosition 3, n = 0 gives 258 %
    // 256 = 2 and n = 3 gives 255. Adding NumLines first keeps the unsigned value from dropping
    // below 0.
    return (dwWritePosition + NumLines - 1 - n) % NumLines;
}

// The pointer refers to the slot's own string, so copy the text if it must outlast later writes.
const wchar_t* CSys_Console::GetLine(unsigned long n)
{
    if (kLines.GetNumItems() != NumLines)
        return L"";
    return kLines[SlotOf(n)]->Get();
}

unsigned long CSys_Console::GetColor(unsigned long n)
{
    if (kColors.GetNumItems() != NumLines)
        return 0;
    return *kColors[SlotOf(n)];
}

unsigned long CSys_Console::GetLineColor(unsigned long n) { return GetColor(n); }

// Empties the texts but keeps the slots and their colours. The input line is not touched.
Result CSys_Console::Clear()
{
    for (unsigned long i = 0; i < kLines.GetNumItems(); ++i)
        kLines[i]->Clear();
    dwWritePosition = 0;
    return Res_Ok;
}
