// Private helpers shared by the window toolkit's sources (not exported).
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_system_loglevels.h"
#include "core_system_logtext.h"

// Writes one formatted line to the process log at the given level. Values
// that come from outside (file names, paths) must be passed through
// EscapeHtml first so they cannot break the log's markup.
void GuiLog(unsigned long dwLevel, const wchar_t* lpFormat, ...);

// GDI colour channel from a float colour channel: floor(c * 255), low byte.
inline unsigned long GuiChannel(float fValue) { return static_cast<unsigned long>(static_cast<int>(fValue * 255.0f)) & 0xFF; }

// Answers a WM_PAINT with the DC BeginPaint hands out, so the window is
// painted and validated through one DC: fnPaint(hDC, kUpdate) draws the
// update rectangle. When nothing is invalid (a WM_PAINT sent by hand) the
// DC would clip everything away, so fnPaint gets a null DC and paints
// through a DC of its own.
template <class TPaint> void PaintFromMessage(HWND hWnd, TPaint&& fnPaint)
{
    PAINTSTRUCT kPaint{};
    HDC hDC = BeginPaint(hWnd, &kPaint);
    const bool bUpdate = hDC && !IsRectEmpty(&kPaint.rcPaint);
    if (bUpdate)
        fnPaint(hDC, kPaint.rcPaint);
    EndPaint(hWnd, &kPaint);
    if (!bUpdate)
        fnPaint(static_cast<HDC>(nullptr), RECT{0, 0, 0, 0});
}
