// A copy of a window's client area (or of any DC rectangle) in memory, so
// that tests read many pixels without a round trip to the display each, and
// a middle-button drag with real input.
#pragma once

#include <windows.h>

#include "core_test_gui.h"

namespace guitest
{
class CSnapshot
{
public:
    // The client area of the window as it is on the screen now.
    explicit CSnapshot(HWND hWnd)
    {
        RECT r{0, 0, 0, 0};
        GetClientRect(hWnd, &r);
        HDC hSource = GetDC(hWnd);
        Take(hSource, 0, 0, r.right, r.bottom);
        ReleaseDC(hWnd, hSource);
    }
    CSnapshot(HDC hSource, int x, int y, int iWidth, int iHeight) { Take(hSource, x, y, iWidth, iHeight); }
    ~CSnapshot()
    {
        if (hDC)
        {
            SelectObject(hDC, hOld);
            DeleteDC(hDC);
        }
        if (hBitmap)
            DeleteObject(hBitmap);
    }
    CSnapshot(const CSnapshot&) = delete;
    CSnapshot& operator=(const CSnapshot&) = delete;

    HDC Dc() const { return hDC; }
    int Width() const { return iWidth; }
    int Height() const { return iHeight; }
    // 0xRRGGBB, or 0xFFFFFFFF outside the copy.
    unsigned long At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= iWidth || y >= iHeight)
            return 0xFFFFFFFF;
        return PixelOf(hDC, x, y);
    }
    // The number of pixels of the colour in a rectangle.
    int Count(unsigned long dwColor, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) == dwColor ? 1 : 0;
        return n;
    }

private:
    void Take(HDC hSource, int x, int y, int w, int h)
    {
        iWidth = w > 0 ? w : 0;
        iHeight = h > 0 ? h : 0;
        hDC = CreateCompatibleDC(hSource);
        hBitmap = CreateCompatibleBitmap(hSource, iWidth ? iWidth : 1, iHeight ? iHeight : 1);
        hOld = SelectObject(hDC, hBitmap);
        BitBlt(hDC, 0, 0, iWidth, iHeight, hSource, x, y, SRCCOPY);
    }

    HDC hDC = nullptr;
    HBITMAP hBitmap = nullptr;
    HGDIOBJ hOld = nullptr;
    int iWidth = 0, iHeight = 0;
};

// Moves the cursor by input (the display's echo of a moved pointer can clear
// modifier keys that SendInput holds, so drags with Ctrl press it again).
inline void InputMoveTo(POINT kScreen)
{
    INPUT kInput{};
    kInput.type = INPUT_MOUSE;
    kInput.mi.dx = MulDiv(kScreen.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    kInput.mi.dy = MulDiv(kScreen.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    kInput.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &kInput, sizeof(kInput));
}

// Moves the cursor with a button held: steps of dx, dy screen pixels from a
// start point, pumping between steps; Ctrl held throughout when asked.
inline void ButtonDrag(POINT kFrom, int dx, int dy, int iSteps, DWORD dwDown, DWORD dwUp, bool bCtrl = false)
{
    MoveTo(kFrom);
    PumpIdle(20);
    if (bCtrl)
        Key(VK_CONTROL, false);
    SendMouse(dwDown);
    PumpIdle(20);
    for (int i = 1; i <= iSteps; ++i)
    {
        if (bCtrl)
            Key(VK_CONTROL, false); // held again: the pointer's echo may have cleared it
        InputMoveTo(POINT{kFrom.x + dx * i / iSteps, kFrom.y + dy * i / iSteps});
        PumpIdle(15);
    }
    SendMouse(dwUp);
    if (bCtrl)
        Key(VK_CONTROL, true);
    PumpIdle(20);
}

inline void MiddleDrag(POINT kFrom, int dx, int dy, bool bCtrl = false, int iSteps = 4)
{
    ButtonDrag(kFrom, dx, dy, iSteps, MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, bCtrl);
}

inline void LeftDrag(POINT kFrom, int dx, int dy, bool bCtrl = false, int iSteps = 4)
{
    ButtonDrag(kFrom, dx, dy, iSteps, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, bCtrl);
}
} // namespace guitest
