// The text console: a ring of the last 256 output lines with their colours,
// and the input line being typed.
#pragma once

#include "core_api.h"
#include "core_system_string.h"
#include "core_templates.h"

// Hides the base's text methods with versions that keep the cursor in step. Editing through
// CSys_String directly leaves dwCursor and dwStartPlacement as they were.
class CORE_API CSys_EditLine : public CSys_String
{
public:
    enum : unsigned long { NoPlacement = 0xFFFFFFFF, DefaultMaxLength = 128, LimitMaxLength = 2559 };

    CSys_EditLine();

    const wchar_t* Get() const;
    unsigned long StrLen() const;
    int IsAtEnd() const;

    Result Clear();
    Result Write(int bClear, const wchar_t* lpFormat, ...);
    Result AddChar(wchar_t cChar);
    Result RemoveChar();
    Result RemoveNextChar();
    Result RemoveLastWord();
    Result MoveCursorLeft();
    Result MoveCursorRight();
    Result MoveCursorPreviousWord();
    Result MoveCursorNextWord();

    unsigned long GetCursorPos() const { return dwCursor; }
    Result SetCursorPos(unsigned long dwPosition);
    unsigned long GetStartPlacement() const { return dwStartPlacement; }
    Result SetStartPlacement(unsigned long dwPosition);
    unsigned long GetMaxStringLength() const { return dwMaxLength; }
    Result SetMaxStringLength(unsigned long dwLength);

    Result ProcessCharacterInput(void* hWnd, wchar_t cCharacter, int bFlag);
    // With bTyping 1 this inserts the character itself. Passing the same key press to
    // ProcessCharacterInput as well would enter it twice.
    Result ProcessKeyInput(void* hWnd, unsigned long dwVirtualKey, int bKeyDown, int bTyping);

private:
    wchar_t CharAt(unsigned long dwIndex) const;
    Result CopyToClipboard(void* hWnd);
    Result PasteFromClipboard(void* hWnd, int* lpHandled);
    Result RemoveWordBeforeCursor();

    // Index of the character the cursor stands before; equal to StrLen at the end of the line.
    unsigned long dwCursor;
    // The fixed end of a range while Shift is held. NoPlacement is set by the constructor and
    // after a paste.
    unsigned long dwStartPlacement;
    // Limits typed input only; Write and pasting do not check it.
    unsigned long dwMaxLength;
};

class CORE_API CSys_Console
{
public:
    enum { NumLines = 256, LineSize = 4096 };

    CSys_Console();
    ~CSys_Console();
    CSys_Console(const CSys_Console&) = delete;
    CSys_Console& operator=(const CSys_Console&) = delete;

    Result Write(unsigned long dwColor, const wchar_t* lpFormat, ...);
    // n = 0 is the newest line, 255 the oldest kept; larger n give the oldest.
    const wchar_t* GetLine(unsigned long n);
    unsigned long GetColor(unsigned long n);
    unsigned long GetLineColor(unsigned long n);
    Result Clear();
    // Points to a member, so it is valid only as long as the console.
    CSys_EditLine* GetInputLine() { return &kInput; }

private:
    unsigned long SlotOf(unsigned long n) const;

    TArray<CSys_String> kLines;
    // Runs parallel to kLines: one index gives a line and its colour.
    TArray<unsigned long> kColors;
    // The slot the next Write fills, kept within 0 to 255.
    unsigned long dwWritePosition;
    CSys_EditLine kInput;
};
