// The in-game message console: formatted lines with colour markup
// ("<color:#AARRGGBB>" ... "<reset>"), scrolled to the newest. Until its
// window is built it keeps the lines it was given (at most MaxLines, the
// oldest dropped) and draws nothing.
#pragma once

#include "game_scene_window.h"

#include <cstdarg>
#include <cwchar>
#include <deque>
#include <string>

class CScene_Console : public CScene_Window
{
public:
    enum
    {
        MaxLines = 256,
        MaxLineLength = 1024,
    };

    // Adds the formatted line. Res_Error for a null format.
    Result Write(const wchar_t* lpFormat, ...)
    {
        if (!lpFormat)
            return Res_Error;
        wchar_t sz[MaxLineLength];
        va_list k;
        va_start(k, lpFormat);
        _vsnwprintf(sz, MaxLineLength, lpFormat, k);
        va_end(k);
        sz[MaxLineLength - 1] = 0;
        kLines.push_back(sz);
        if (kLines.size() > MaxLines)
            kLines.pop_front();
        return Res_Ok;
    }
    const std::deque<std::wstring>& GetLines() const { return kLines; }
    void ClearLines() { kLines.clear(); }

private:
    std::deque<std::wstring> kLines;
};
