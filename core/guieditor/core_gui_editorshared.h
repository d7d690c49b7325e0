// Small helpers of the editor controls: a value held to a range, a line in
// the pen the DC holds, a file name escaped for the log.
#pragma once

#include <windows.h>

#include "core_system_logtext.h"

namespace guieditor
{
inline float Clamp(float x, float fLow, float fHigh) { return x < fLow ? fLow : (x > fHigh ? fHigh : x); }

inline void Line(HDC hDC, int x0, int y0, int x1, int y1)
{
    MoveToEx(hDC, x0, y0, nullptr);
    LineTo(hDC, x1, y1);
}

struct SLogName
{
    explicit SLogName(const wchar_t* lpText) { EscapeHtml(lpText ? lpText : L"", szText, 1024); }
    wchar_t szText[1024];
};
} // namespace guieditor
