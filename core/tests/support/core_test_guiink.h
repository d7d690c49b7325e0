// Pixel helpers for tests of controls that draw lines of text: the ink of
// one colour in a rectangle of a window, and notification records copied
// while the control's call runs (its records live on the control's stack).
#pragma once

#include <windows.h>

#include <cstring>
#include <vector>

#include "core_test_gui.h"

namespace guitest
{
// The bounding box and count of the pixels of one colour in [x0, x1) x [y0, y1).
struct SInkBox
{
    int iLeft = 100000, iTop = 100000, iRight = -1, iBottom = -1, iCount = 0;
};

inline SInkBox InkIn(HWND hWnd, unsigned long dwColor, int x0, int y0, int x1, int y1)
{
    SInkBox kInk;
    HDC hDC = GetDC(hWnd);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (PixelOf(hDC, x, y) == dwColor)
            {
                kInk.iLeft = x < kInk.iLeft ? x : kInk.iLeft;
                kInk.iTop = y < kInk.iTop ? y : kInk.iTop;
                kInk.iRight = x > kInk.iRight ? x : kInk.iRight;
                kInk.iBottom = y > kInk.iBottom ? y : kInk.iBottom;
                ++kInk.iCount;
            }
    ReleaseDC(hWnd, hDC);
    return kInk;
}

// The icon of the atlas in a rectangle of a window's client area.
inline SFoundIcon IconIn(HWND hWnd, int x, int y, int iWidth, int iHeight)
{
    HDC hDC = GetDC(hWnd);
    SFoundIcon kIcon = FindIcon(hDC, x, y, iWidth, iHeight);
    ReleaseDC(hWnd, hDC);
    return kIcon;
}

// Records notifications of a window with a copy of the record that lParam
// points at for the messages that carry one (R is the record's type).
template <class R> struct TRecordedNotifications
{
    struct SEntry
    {
        unsigned int uMessage;
        unsigned long long qwParam;
        long long qlParam;
        R kRecord;
    };
    std::vector<SEntry> kEntries;

    static Result Record(HWND, unsigned int uMessage, unsigned long long qwParam, long long qlParam, void* lpData)
    {
        if (uMessage < WM_USER + 100 || uMessage > WM_USER + 114)
            return Res_Error;
        SEntry kEntry{uMessage, qwParam, qlParam, R{}};
        bool bRecord = uMessage == WM_USER + 100 || uMessage == WM_USER + 102 || uMessage == WM_USER + 103;
        if (bRecord && qlParam)
            std::memcpy(&kEntry.kRecord, reinterpret_cast<const void*>(qlParam), sizeof(R));
        static_cast<TRecordedNotifications*>(lpData)->kEntries.push_back(kEntry);
        return Res_Error;
    }
    void Attach(CGui_Window* lpWindow) { lpWindow->SetMessageFunction(Record, this); }
    int Count(unsigned int uMessage) const
    {
        int n = 0;
        for (const SEntry& e : kEntries)
            n += e.uMessage == uMessage ? 1 : 0;
        return n;
    }
    const SEntry* Last(unsigned int uMessage) const
    {
        for (size_t i = kEntries.size(); i-- > 0;)
            if (kEntries[i].uMessage == uMessage)
                return &kEntries[i];
        return nullptr;
    }
    void Clear() { kEntries.clear(); }
};
} // namespace guitest
