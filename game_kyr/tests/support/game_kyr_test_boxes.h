// Message boxes of the program under test, answered from the test: a box is
// found by its caption (in this process or another), its text read, and a
// button pressed.
#pragma once

#include <windows.h>

#include <string>

namespace gametest
{
// The top-level dialog with that caption, waiting up to dwMilliseconds.
inline HWND WaitForBox(const wchar_t* lpCaption, DWORD dwMilliseconds)
{
    const DWORD dwStart = GetTickCount();
    for (;;)
    {
        if (HWND hBox = FindWindowW(L"#32770", lpCaption))
            return hBox;
        if (GetTickCount() - dwStart > dwMilliseconds)
            return nullptr;
        Sleep(20);
    }
}

// The box's message text (its static control 0xFFFF).
inline std::wstring BoxText(HWND hBox)
{
    wchar_t szText[4096] = {};
    GetDlgItemTextW(hBox, 0xFFFF, szText, 4096);
    return szText;
}

// Presses a button of the box (IDOK, IDYES, IDNO).
inline void AnswerBox(HWND hBox, int dButton)
{
    PostMessageW(hBox, WM_COMMAND, MAKEWPARAM(dButton, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hBox, dButton)));
}

// Waits until no window with that caption is left.
inline bool WaitForBoxGone(const wchar_t* lpCaption, DWORD dwMilliseconds)
{
    const DWORD dwStart = GetTickCount();
    while (FindWindowW(L"#32770", lpCaption))
    {
        if (GetTickCount() - dwStart > dwMilliseconds)
            return false;
        Sleep(20);
    }
    return true;
}
} // namespace gametest
