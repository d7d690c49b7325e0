/*
 * Wraps a GDI bitmap handle with its size, fills it from TGA data, raw pixels, another bitmap or a
 * Direct3D texture, and converts TGA images to and from 0xAARRGGBB arrays. Loading from a file or
 * a parser ends in CreateFromImageData, which decodes, turns the rows bottom-up, copies them into
 * a DIB section and scales that when asked. Creating a bitmap frees the one held before, and the
 * destructor frees the last. GDI lets a bitmap be selected into one device context at a time, so
 * an Activate needs its Deactivate before the bitmap is scaled, replaced or destroyed.
 */
#include "core_gui_bitmap.h"

#include <d3d9.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_tga.h"
#include "core_gui_internal.h"

namespace
{
struct SDesktopDC
{
    HWND hDesktop;
    HDC hDC;
    SDesktopDC() : hDesktop(GetDesktopWindow()), hDC(GetDC(hDesktop)) {}
    ~SDesktopDC()
    {
        if (hDC)
            ReleaseDC(hDesktop, hDC);
    }
};

// Draws the whole source bitmap scaled onto the whole target with halftone
// stretching; false when no desktop device context can be had.
bool StretchInto(HBITMAP hTarget, unsigned long dwTargetWidth, unsigned long dwTargetHeight, HBITMAP hSource,
                 unsigned long dwSourceWidth, unsigned long dwSourceHeight)
{
    SDesktopDC kDesktop;
    if (!kDesktop.hDC)
        return false;
    HDC hSourceDC = CreateCompatibleDC(kDesktop.hDC);
    HDC hTargetDC = CreateCompatibleDC(kDesktop.hDC);
    HGDIOBJ hOldSource = SelectObject(hSourceDC, hSource);
    HGDIOBJ hOldTarget = SelectObject(hTargetDC, hTarget);
    SetStretchBltMode(hTargetDC, HALFTONE);
    // Halftone stretching needs the brush origin set again after the mode is chosen, or the brush
    // pattern may be misaligned.
    SetBrushOrgEx(hTargetDC, 0, 0, nullptr);
    StretchBlt(hTargetDC, 0, 0, static_cast<int>(dwTargetWidth), static_cast<int>(dwTargetHeight), hSourceDC, 0, 0,
               static_cast<int>(dwSourceWidth), static_cast<int>(dwSourceHeight), SRCCOPY);
    // The old objects go back first: a bitmap still selected into a device context cannot be
    // deleted, and the caller goes on to use or delete these two.
    SelectObject(hSourceDC, hOldSource);
    SelectObject(hTargetDC, hOldTarget);
    DeleteDC(hSourceDC);
    DeleteDC(hTargetDC);
    return true;
}

// Describes 32-bit rows, which need no padding because each pixel is a full 4 bytes. The positive
// height means bottom-up rows; CreateFromPixels negates it.
void FillBitmapInfo(BITMAPINFO& kInfo, unsigned long dwWidth, unsigned long dwHeight)
{
    std::memset(&kInfo, 0, sizeof(kInfo));
    kInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    kInfo.bmiHeader.biWidth = static_cast<LONG>(dwWidth);
    kInfo.bmiHeader.biHeight = static_cast<LONG>(dwHeight);
    kInfo.bmiHeader.biPlanes = 1;
    kInfo.bmiHeader.biBitCount = 32;
    kInfo.bmiHeader.biCompression = BI_RGB;
    kInfo.bmiHeader.biSizeImage = 0;
    kInfo.bmiHeader.biXPelsPerMeter = 72;
    kInfo.bmiHeader.biYPelsPerMeter = 72;
}
} // namespace

Result DecodeTgaImage(const void* lpData, unsigned long dwSize, unsigned long* lpWidth, unsigned long* lpHeight,
                      unsigned long** lpPixels)
{
    if (!lpData || !lpWidth || !lpHeight || !lpPixels)
        return Res_Error;
    std::vector<unsigned long> kPixels;
    unsigned long dwWidth = 0, dwHeight = 0;
    // Flags of 0 ask for the strict reading, so pixel data that is too short is refused instead of
    // being filled with 0.
    if (Graphics_DecodeTga(lpData, dwSize, 0, nullptr, &dwWidth, &dwHeight, kPixels) != Res_Ok)
        return Res_Error;
    unsigned long* lpResult = new (std::nothrow) unsigned long[kPixels.size()];
    if (!lpResult)
        return Res_Error;
    // The caller receives this copy and must free it with delete[]; the three outputs are written
    // only once nothing can fail any more.
    std::copy(kPixels.begin(), kPixels.end(), lpResult);
    *lpWidth = dwWidth;
    *lpHeight = dwHeight;
    *lpPixels = lpResult;
    return Res_Ok;
}

Result SaveTgaImage(const wchar_t* lpPath, unsigned long dwWidth, unsigned long dwHeight,
                    const unsigned long* lpPixels)
{
    if (!lpPath || !lpPixels || dwWidth == 0 || dwHeight == 0 || dwWidth > 0xFFFF || dwHeight > 0xFFFF)
        return Res_Error;
    unsigned char kHeader[18] = {};
    kHeader[2] = 2;
    // The sides are stored low byte first: a width of 300 (0x012C) becomes 0x2C, 0x01. Two bytes a
    // side are the reason for the limit of 0xFFFF above.
    kHeader[12] = dwWidth & 0xFF;
    kHeader[13] = (dwWidth >> 8) & 0xFF;
    kHeader[14] = dwHeight & 0xFF;
    kHeader[15] = (dwHeight >> 8) & 0xFF;
    kHeader[16] = 32;
    kHeader[17] = 0x28; // top-down rows, 8 alpha bits
    // Each pixel goes out as blue, green, red, alpha: the little-endian bytes
    // of the 0xAARRGGBB value. The old file stays until the new one is complete.
    CFile_Saver kSaver;
    if (kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    kSaver.WriteBinary(kHeader, sizeof(kHeader));
    // Written row by row so that each byte count fits 32 bits: a row has at most 65535 * 4 =
    // 262140 bytes, while a whole image could pass 4 GB.
    for (unsigned long y = 0; y < dwHeight; ++y)
        kSaver.WriteBinary(lpPixels + static_cast<size_t>(y) * dwWidth, dwWidth * 4);
    return kSaver.Close();
}

CGui_Bitmap::CGui_Bitmap() : hBitmap(nullptr), dwWidth(0), dwHeight(0) {}

CGui_Bitmap::~CGui_Bitmap() { Destroy(); }

Result CGui_Bitmap::Destroy()
{
    if (hBitmap)
        DeleteObject(hBitmap);
    hBitmap = nullptr;
    dwWidth = dwHeight = 0;
    return Res_Ok;
}

Result CGui_Bitmap::Create(unsigned long dwNewWidth, unsigned long dwNewHeight, unsigned long dwBitsPerPixel)
{
    Destroy();
    hBitmap = CreateBitmap(static_cast<int>(dwNewWidth), static_cast<int>(dwNewHeight), 1, dwBitsPerPixel, nullptr);
    if (!hBitmap)
    {
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to create bitmap [%dx%dx%d], error %d", dwNewWidth, dwNewHeight,
               dwBitsPerPixel, GetLastError());
        return Res_Error;
    }
    dwWidth = dwNewWidth;
    dwHeight = dwNewHeight;
    return Res_Ok;
}

Result CGui_Bitmap::CreateCompatibleBitmap(HDC hDC, unsigned long dwNewWidth, unsigned long dwNewHeight)
{
    Destroy();
    // The :: reaches the GDI function, which the method of the same name hides. The format follows
    // hDC: a fresh memory device context holds a monochrome bitmap and so gives a monochrome one.
    hBitmap = ::CreateCompatibleBitmap(hDC, static_cast<int>(dwNewWidth), static_cast<int>(dwNewHeight));
    if (!hBitmap)
    {
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to create compatible bitmap [%dx%d], error %d", dwNewWidth, dwNewHeight,
               GetLastError());
        return Res_Error;
    }
    dwWidth = dwNewWidth;
    dwHeight = dwNewHeight;
    return Res_Ok;
}

Result CGui_Bitmap::CreateDIBSection(HDC hDC, unsigned long dwNewWidth, unsigned long dwNewHeight)
{
    Destroy();
    BITMAPINFO kInfo;
    FillBitmapInfo(kInfo, dwNewWidth, dwNewHeight);
    void* lpBits = nullptr;
    // lpBits is not kept: the pixels are set through GDI, as CreateFromImageData does with
    // SetDIBits, and the memory goes with the bitmap.
    hBitmap = ::CreateDIBSection(hDC, &kInfo, DIB_RGB_COLORS, &lpBits, nullptr, 0);
    if (!hBitmap)
    {
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to create bitmap dib section [%dx%d], error %d", dwNewWidth,
               dwNewHeight, GetLastError());
        return Res_Error;
    }
    dwWidth = dwNewWidth;
    dwHeight = dwNewHeight;
    return Res_Ok;
}

Result CGui_Bitmap::CreateFromPixels(HDC hDC, unsigned long dwNewWidth, unsigned long dwNewHeight,
                                     const unsigned long* lpPixels)
{
    Destroy();
    if (!lpPixels || dwNewWidth == 0 || dwNewHeight == 0 || dwNewWidth > 0x8000 || dwNewHeight > 0x8000)
    {
        GuiLog(Log_Error, L"Core::CGui_Bitmap: no pixels for a bitmap [%dx%d]", dwNewWidth, dwNewHeight);
        return Res_Error;
    }
    BITMAPINFO kInfo;
    FillBitmapInfo(kInfo, dwNewWidth, dwNewHeight);
    // For 480 rows the height becomes -480, which gives the section the row order of lpPixels, so
    // one memcpy can take the whole image.
    kInfo.bmiHeader.biHeight = -static_cast<LONG>(dwNewHeight); // top row first
    void* lpBits = nullptr;
    hBitmap = ::CreateDIBSection(hDC, &kInfo, DIB_RGB_COLORS, &lpBits, nullptr, 0);
    if (!hBitmap || !lpBits)
    {
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to create bitmap dib section [%dx%d], error %d", dwNewWidth,
               dwNewHeight, GetLastError());
        Destroy();
        return Res_Error;
    }
    // GDI may still hold batched drawing, which has to finish before the section's memory is
    // written directly.
    GdiFlush();
    std::memcpy(lpBits, lpPixels, static_cast<size_t>(dwNewWidth) * dwNewHeight * sizeof(unsigned long));
    dwWidth = dwNewWidth;
    dwHeight = dwNewHeight;
    return Res_Ok;
}

Result CGui_Bitmap::CreateFromBitmap(unsigned long dwNewWidth, unsigned long dwNewHeight, CGui_Bitmap& kSource,
                                     int bForce)
{
    // kSource must be another object, since the bitmap held here is freed before the source is
    // read.
    Destroy();
    // A size of 0 x 0 leaves the object empty and counts as success. With bForce 1 it goes on to
    // CreateBitmap, which answers a zero side with a 1 x 1 monochrome bitmap.
    if (dwNewWidth == 0 && dwNewHeight == 0 && bForce != 1)
        return Res_Ok;
    hBitmap = CreateBitmap(static_cast<int>(dwNewWidth), static_cast<int>(dwNewHeight), 1, 32, nullptr);
    if (!hBitmap)
    {
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to create rescaled bitmap");
        return Res_Error;
    }
    dwWidth = dwNewWidth;
    dwHeight = dwNewHeight;
    if (kSource.hBitmap)
        StretchInto(hBitmap, dwWidth, dwHeight, kSource.hBitmap, kSource.dwWidth, kSource.dwHeight);
    return Res_Ok;
}

// 0xFFFFFFFF for a side stands for the image's own size.
Result CGui_Bitmap::CreateFromFile(const wchar_t* lpPath) { return CreateFromFile(lpPath, 0xFFFFFFFF, 0xFFFFFFFF); }

Result CGui_Bitmap::CreateFromFile(const wchar_t* lpPath, unsigned long dwNewWidth, unsigned long dwNewHeight)
{
    if (!lpPath)
    {
        GuiLog(Log_Error, L"Core::CGui_Bitmap: invalid filename");
        return Res_Error;
    }
    CFile_Parser kParser;
    if (kParser.Load(lpPath, 1) != Res_Ok)
    {
        Destroy();
        wchar_t szName[280];
        const wchar_t* lpName = kParser.GetFilename();
        // The log takes HTML, so the name is escaped; lpPath stands in when the parser has no name
        // to give.
        EscapeHtml(lpName && *lpName ? lpName : lpPath, szName, 280);
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to load bitmap %s", szName);
        return Res_Error;
    }
    return CreateFromParser(kParser, dwNewWidth, dwNewHeight);
}

Result CGui_Bitmap::CreateFromParser(CFile_Parser& kParser, unsigned long dwNewWidth, unsigned long dwNewHeight)
{
    return CreateFromImageData(kParser.GetData(), kParser.GetSize(), kParser.GetFilename(), dwNewWidth, dwNewHeight);
}

Result CGui_Bitmap::CreateFromImageData(const void* lpData, unsigned long dwSize, const wchar_t* lpName,
                                        unsigned long dwNewWidth, unsigned long dwNewHeight)
{
    Destroy();
    wchar_t szName[280];
    EscapeHtml(lpName ? lpName : L"", szName, 280);

    unsigned long dwImageWidth = 0, dwImageHeight = 0;
    unsigned long* lpPixels = nullptr;
    if (DecodeTgaImage(lpData, dwSize, &dwImageWidth, &dwImageHeight, &lpPixels) != Res_Ok)
    {
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to create bitmap %s", szName);
        return Res_Error;
    }

    // Device-independent rows run bottom-up: last image row first.
    unsigned long long qwCount = static_cast<unsigned long long>(dwImageWidth) * dwImageHeight;
    unsigned long* lpRows = new (std::nothrow) unsigned long[qwCount];
    if (!lpRows)
    {
        delete[] lpPixels;
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to create bitmap %s", szName);
        return Res_Error;
    }
    // With 3 rows, y = 0 copies source row 2, y = 1 copies row 1 and y = 2 copies row 0.
    for (unsigned long y = 0; y < dwImageHeight; ++y)
        std::memcpy(lpRows + static_cast<unsigned long long>(y) * dwImageWidth,
                    lpPixels + static_cast<unsigned long long>(dwImageHeight - 1 - y) * dwImageWidth,
                    dwImageWidth * sizeof(unsigned long));
    delete[] lpPixels;

    Result r = Res_Ok;
    {
        SDesktopDC kDesktop;
        HDC hMemoryDC = CreateCompatibleDC(kDesktop.hDC);
        if (!CreateDIBSection(hMemoryDC, dwImageWidth, dwImageHeight))
        {
            GuiLog(Log_Error, L"failed to create dib section: error %d", GetLastError());
            r = Res_Error;
        }
        else
        {
            BITMAPINFO kInfo;
            FillBitmapInfo(kInfo, dwImageWidth, dwImageHeight);
            kInfo.bmiHeader.biSizeImage = static_cast<DWORD>(qwCount * 4);
            // SetDIBits requires that hBitmap is not selected into a device context, which is why
            // hMemoryDC is passed without selecting it. It returns the number of rows set, 0 on
            // failure.
            if (!SetDIBits(hMemoryDC, hBitmap, 0, dwImageHeight, lpRows, &kInfo, DIB_RGB_COLORS))
            {
                GuiLog(Log_Error, L"failed to set bitmap bits: error %d", GetLastError());
                // Without this the object would keep a bitmap whose pixels were not set.
                Destroy();
                r = Res_Error;
            }
        }
        if (hMemoryDC)
            DeleteDC(hMemoryDC);
    }
    delete[] lpRows;
    if (r != Res_Ok)
        return r;

    if ((dwNewWidth == 0xFFFFFFFF || dwNewWidth == dwImageWidth) &&
        (dwNewHeight == 0xFFFFFFFF || dwNewHeight == dwImageHeight))
        return Res_Ok;

    HBITMAP hScaled = CreateBitmap(static_cast<int>(dwNewWidth), static_cast<int>(dwNewHeight), 1, 32, nullptr);
    if (!hScaled)
    {
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to create rescaled bitmap for %s", szName);
        return Res_Error;
    }
    if (!StretchInto(hScaled, dwNewWidth, dwNewHeight, hBitmap, dwWidth, dwHeight))
    {
        DeleteObject(hScaled);
        GuiLog(Log_Error, L"Core::CGui_Bitmap: failed to get desktop dc for %s", szName);
        // The unscaled bitmap stays in place with its own size, so a caller has to read the size
        // back rather than assume the one it asked for.
        return Res_Ok;
    }
    DeleteObject(hBitmap);
    hBitmap = hScaled;
    dwWidth = dwNewWidth;
    dwHeight = dwNewHeight;
    return Res_Ok;
}

Result CGui_Bitmap::CreateBitmapFromTexture(IDirect3DTexture9* lpTexture)
{
    if (!lpTexture)
        return Res_Error;
    IDirect3DSurface9* lpSurface = nullptr;
    if (FAILED(lpTexture->GetSurfaceLevel(0, &lpSurface)) || !lpSurface)
        return Res_Ok;
    D3DSURFACE_DESC kDesc;
    lpSurface->GetDesc(&kDesc);
    Create(kDesc.Width, kDesc.Height, 32);
    HDC hSurfaceDC = nullptr;
    // hBitmap tells whether Create worked. A surface that gives no device context leaves the new
    // bitmap undrawn, and the result is still Res_Ok.
    if (hBitmap && SUCCEEDED(lpSurface->GetDC(&hSurfaceDC)))
    {
        HDC hMemoryDC = CreateCompatibleDC(hSurfaceDC);
        HGDIOBJ hOld = SelectObject(hMemoryDC, hBitmap);
        StretchBlt(hMemoryDC, 0, 0, static_cast<int>(kDesc.Width), static_cast<int>(kDesc.Height), hSurfaceDC, 0, 0,
                   static_cast<int>(kDesc.Width), static_cast<int>(kDesc.Height), SRCCOPY);
        SelectObject(hMemoryDC, hOld);
        DeleteDC(hMemoryDC);
        lpSurface->ReleaseDC(hSurfaceDC);
    }
    lpSurface->Release();
    return Res_Ok;
}

// The caller keeps the returned handle and passes it to Deactivate, which puts the previous bitmap
// back.
HBITMAP CGui_Bitmap::Activate(HDC hDC) { return static_cast<HBITMAP>(SelectObject(hDC, hBitmap)); }

Result CGui_Bitmap::Deactivate(HDC hDC, HBITMAP hPrevious)
{
    SelectObject(hDC, hPrevious);
    return Res_Ok;
}

Result CGui_StreamableBitmap::CreateFromParser(CFile_Parser* lpParser, unsigned long)
{
    // The image is scaled to 256 x 256 whatever its proportions: one of 512 x 128 is halved in
    // width and doubled in height. The outcome of the load is not passed on; Res_Ok is returned in
    // either case.
    if (lpParser)
        kBitmap.CreateFromParser(*lpParser, 256, 256);
    return Res_Ok;
}
