// GDI bitmaps of the window toolkit: one owned HBITMAP and its size.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_graphics_system_object.h"

struct IDirect3DTexture9;
class CFile_Parser;

class CORE_API CGui_Bitmap
{
public:
    CGui_Bitmap();
    ~CGui_Bitmap();
    CGui_Bitmap(const CGui_Bitmap&) = delete;
    CGui_Bitmap& operator=(const CGui_Bitmap&) = delete;

    Result Destroy();
    Result Create(unsigned long dwWidth, unsigned long dwHeight, unsigned long dwBitsPerPixel);
    Result CreateCompatibleBitmap(HDC hDC, unsigned long dwWidth, unsigned long dwHeight);
    Result CreateDIBSection(HDC hDC, unsigned long dwWidth, unsigned long dwHeight);
    // A 32-bit section holding a copy of 0x00RRGGBB pixels, first row = top
    // row; Res_Error (with a log line) without pixels or when GDI refuses.
    Result CreateFromPixels(HDC hDC, unsigned long dwWidth, unsigned long dwHeight, const unsigned long* lpPixels);
    Result CreateFromBitmap(unsigned long dwWidth, unsigned long dwHeight, CGui_Bitmap& kSource, int bForce);
    Result CreateFromFile(const wchar_t* lpPath);
    Result CreateFromFile(const wchar_t* lpPath, unsigned long dwWidth, unsigned long dwHeight);
    Result CreateFromParser(CFile_Parser& kParser, unsigned long dwWidth, unsigned long dwHeight);
    // Decodes a TGA image held in memory; lpName names it in log lines.
    Result CreateFromImageData(const void* lpData, unsigned long dwSize, const wchar_t* lpName, unsigned long dwWidth,
                               unsigned long dwHeight);
    Result CreateBitmapFromTexture(IDirect3DTexture9* lpTexture);

    HBITMAP Activate(HDC hDC);
    Result Deactivate(HDC hDC, HBITMAP hPrevious);

    HBITMAP GetHandle() const { return hBitmap; }
    unsigned long GetWidth() const { return dwWidth; }
    unsigned long GetHeight() const { return dwHeight; }

private:
    HBITMAP hBitmap;
    unsigned long dwWidth;
    unsigned long dwHeight;
};

// Decodes a TGA image (true colour, plain or run-length coded, 24 or 32 bits;
// Graphics_DecodeTga) into 0xAARRGGBB pixels, first row = top row. The
// caller frees the pixels with delete[]. Returns Res_Error (with a log line)
// for data it cannot read.
CORE_API Result DecodeTgaImage(const void* lpData, unsigned long dwSize, unsigned long* lpWidth,
                               unsigned long* lpHeight, unsigned long** lpPixels);

// Writes 0xAARRGGBB pixels (first row = top row) as an uncompressed 32-bit
// TGA file stored top-down.
CORE_API Result SaveTgaImage(const wchar_t* lpPath, unsigned long dwWidth, unsigned long dwHeight,
                             const unsigned long* lpPixels);

// A bitmap as the element of a graphics resource manager: always scaled to
// 256 x 256; it has no device state. Not copyable (a copy would share the
// bitmap and destroy it twice).
class CORE_API CGui_StreamableBitmap : public CGraphics_System_Object
{
public:
    CGui_StreamableBitmap() {}
    virtual ~CGui_StreamableBitmap() {}
    CGui_StreamableBitmap(const CGui_StreamableBitmap&) = delete;
    CGui_StreamableBitmap& operator=(const CGui_StreamableBitmap&) = delete;

    // Decodes the parser's image scaled to 256 x 256; a picture that cannot
    // be read leaves the bitmap empty (logged by the decoder). Always Res_Ok.
    Result CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    CGui_Bitmap* GetBitmap() { return &kBitmap; }

private:
    CGui_Bitmap kBitmap;
};
