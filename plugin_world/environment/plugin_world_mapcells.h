// Drawing of the map display's layers: a 512 x 512 bitmap shows a window of
// 32 x 32 sectors, each a 16 x 16 cell; window column c is pixels 16c to
// 16c + 15, window row r (rows run upward) pixels 496 - 16r to 511 - 16r.
#pragma once

#include <windows.h>

#include "core_gui_bitmap.h"

namespace mapcells
{
enum : unsigned long
{
    WindowSectors = 32,
    CellSize = 16,
    ImageSize = 512,
};

// A memory device context with the bitmap selected, released at the end of
// the scope; Ok() is false when either could not be had.
class CBitmapDC
{
public:
    explicit CBitmapDC(CGui_Bitmap* lpBitmap) : lpBitmap(lpBitmap), hDC(nullptr), hOld(nullptr)
    {
        if (!lpBitmap || !lpBitmap->GetHandle())
            return;
        hDC = CreateCompatibleDC(nullptr);
        if (hDC)
            hOld = lpBitmap->Activate(hDC);
    }
    ~CBitmapDC()
    {
        if (!hDC)
            return;
        lpBitmap->Deactivate(hDC, hOld);
        DeleteDC(hDC);
    }
    CBitmapDC(const CBitmapDC&) = delete;
    CBitmapDC& operator=(const CBitmapDC&) = delete;
    bool Ok() const { return hDC != nullptr; }
    HDC Get() const { return hDC; }

private:
    CGui_Bitmap* lpBitmap;
    HDC hDC;
    HBITMAP hOld;
};

inline void FillRectangle(HDC hDC, int x0, int y0, int x1, int y1, unsigned long dwRgb)
{
    RECT k = {x0, y0, x1, y1};
    SetDCBrushColor(hDC, RGB((dwRgb >> 16) & 255, (dwRgb >> 8) & 255, dwRgb & 255));
    FillRect(hDC, &k, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// Copies 512 x 512 pixels (0x00RRGGBB, first row on top) into the DC.
inline void BlitPixels(HDC hDC, const unsigned long* lpPixels)
{
    BITMAPINFO kInfo = {};
    kInfo.bmiHeader.biSize = sizeof(kInfo.bmiHeader);
    kInfo.bmiHeader.biWidth = ImageSize;
    kInfo.bmiHeader.biHeight = -static_cast<LONG>(ImageSize);
    kInfo.bmiHeader.biPlanes = 1;
    kInfo.bmiHeader.biBitCount = 32;
    kInfo.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(hDC, 0, 0, ImageSize, ImageSize, 0, 0, 0, ImageSize, lpPixels, &kInfo, DIB_RGB_COLORS);
}

// Fills every cell of the window from sector (x0, y0) with the colour
// fColour(x, y) gives (0xRRGGBB). 1, also when nothing could be drawn.
template <class F> Result FillSectorCells(CGui_Bitmap* lpBitmap, unsigned long x0, unsigned long y0, F&& fColour)
{
    CBitmapDC kDC(lpBitmap);
    if (!kDC.Ok())
        return Res_Ok;
    for (unsigned long r = 0; r < WindowSectors; ++r)
        for (unsigned long c = 0; c < WindowSectors; ++c)
        {
            const int x = int(c * CellSize), y = int(ImageSize - CellSize - r * CellSize);
            FillRectangle(kDC.Get(), x, y, x + int(CellSize), y + int(CellSize), fColour(x0 + c, y0 + r));
        }
    return Res_Ok;
}

// A distinct colour for a small index (ambient, region, zone); 0 is grey.
inline unsigned long IndexColour(unsigned long v)
{
    const unsigned long h = (v + 1) * 2654435761u;
    return 0x404040 | (h & 0xBFBFBF);
}
} // namespace mapcells
