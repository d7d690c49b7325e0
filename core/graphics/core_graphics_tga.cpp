/*
 * Decodes a TGA image in memory into 32-bit pixels, top row first and left column first.
 * Graphics_DecodeTga reads and checks the header, works out how many bytes the pixels need, and
 * refuses the file before allocating if too many are missing. Then it unpacks raw or run-length
 * data in file order and reorders the rows and columns. All of this goes into a local vector, so
 * the caller's outputs change on success alone.
 */
#include "core_graphics_tga.h"

#include "core_system_log.h"

#include <algorithm>
#include <cstring>

namespace
{
struct STgaHeader
{
    unsigned long dwIdLength = 0, dwColorMapType = 0, dwType = 2;
    unsigned long dwWidth = 1, dwHeight = 1, dwBits = 24, dwDescriptor = 0;
};

void LogRefusal(const wchar_t* lpName, const wchar_t* lpWhy, unsigned long dwValue)
{
    if (Log)
        Log->Write(Log_Error, L"TGA file \"%s\" is refused: %s (%u)", lpName ? lpName : L"", lpWhy, dwValue);
}

// Fields the data cuts off keep their defaults (lenient reading only).
bool ReadHeader(const unsigned char* p, unsigned long dwSize, STgaHeader& h)
{
    auto Byte = [&](unsigned long i, unsigned long& dwField) {
        if (i < dwSize)
            dwField = p[i];
    };
    auto Word = [&](unsigned long i, unsigned long& dwField) {
        // Little-endian: the bytes 0x00, 0x02 give 512. A field with one byte missing keeps its
        // default instead of being half read.
        if (i + 1 < dwSize)
            dwField = p[i] | (p[i + 1] << 8);
    };
    Byte(0, h.dwIdLength);
    Byte(1, h.dwColorMapType);
    Byte(2, h.dwType);
    Word(12, h.dwWidth);
    Word(14, h.dwHeight);
    Byte(16, h.dwBits);
    Byte(17, h.dwDescriptor);
    return dwSize >= 18;
}

bool CheckHeader(const STgaHeader& h, const wchar_t* lpName)
{
    if (h.dwColorMapType != 0)
        LogRefusal(lpName, L"colour-mapped files are not read", h.dwColorMapType);
    else if (h.dwType != 2 && h.dwType != 10)
        LogRefusal(lpName, L"only true-colour types 2 and 10 are read, not type", h.dwType);
    else if (h.dwBits != 24 && h.dwBits != 32)
        LogRefusal(lpName, L"only 24 and 32 bits per pixel are read, not", h.dwBits);
    else if (!h.dwWidth || !h.dwHeight)
        LogRefusal(lpName, L"the image is empty, width", h.dwWidth);
    else
        return true;
    return false;
}

inline unsigned long ReadPixel(const unsigned char* p, unsigned long dwBytes)
{
    // TGA stores blue, green, red, then alpha: the bytes 0x10, 0x20, 0x30 give 0xFF302010, as a
    // pixel without alpha is made opaque.
    const unsigned long dwAlpha = dwBytes == 4 ? static_cast<unsigned long>(p[3]) << 24 : 0xFF000000u;
    return dwAlpha | (p[2] << 16) | (p[1] << 8) | p[0];
}

// Uncompressed pixels in file order; what the data lacks stays 0.
void ReadRaw(const unsigned char* p, unsigned long long qwBytes, unsigned long dwPixelBytes,
             std::vector<unsigned long>& kPixels)
{
    // Whole pixels only, and never more than the image holds: 10 bytes of 3-byte pixels give 3.
    const unsigned long long qwCount = qwBytes / dwPixelBytes < kPixels.size() ? qwBytes / dwPixelBytes : kPixels.size();
    for (unsigned long long i = 0; i < qwCount; ++i, p += dwPixelBytes)
        kPixels[i] = ReadPixel(p, dwPixelBytes);
}

// Run-length packets in file order; false when a packet runs past the image
// or the data, or the data ends before the image is complete.
bool ReadRunLength(const unsigned char* p, const unsigned char* lpEnd, unsigned long dwPixelBytes,
                   std::vector<unsigned long>& kPixels)
{
    size_t qwDone = 0;
    while (qwDone < kPixels.size())
    {
        if (p >= lpEnd)
            return false;
        const unsigned char cPacket = *p++;
        // The low seven bits hold the count less one, the top bit the kind: 0x83 repeats one pixel
        // 4 times, 0x03 is followed by 4 separate pixels.
        const size_t qwRun = (cPacket & 0x7F) + 1u;
        if (qwDone + qwRun > kPixels.size())
            return false;
        const size_t qwBytes = (cPacket & 0x80) ? dwPixelBytes : qwRun * dwPixelBytes;
        // Compares the bytes left, so no pointer past the end of the data is formed.
        if (static_cast<size_t>(lpEnd - p) < qwBytes)
            return false;
        for (size_t i = 0; i < qwRun; ++i)
            kPixels[qwDone + i] = ReadPixel((cPacket & 0x80) ? p : p + i * dwPixelBytes, dwPixelBytes);
        p += qwBytes;
        qwDone += qwRun;
    }
    return true;
}

// File order to top row first, left column first.
void Reorder(std::vector<unsigned long>& kPixels, unsigned long w, unsigned long h, unsigned long dwDescriptor)
{
    // Without this bit the bottom row comes first. Rows are swapped in pairs from the outside in,
    // so with 5 rows 0 and 4, then 1 and 3 change places and row 2 stays.
    if (!(dwDescriptor & 0x20))
        for (unsigned long y = 0; y < h / 2; ++y)
            std::swap_ranges(kPixels.begin() + static_cast<size_t>(y) * w, kPixels.begin() + static_cast<size_t>(y + 1) * w,
                             kPixels.begin() + static_cast<size_t>(h - 1 - y) * w);
    if (dwDescriptor & 0x10)
        for (unsigned long y = 0; y < h; ++y)
            std::reverse(kPixels.begin() + static_cast<size_t>(y) * w, kPixels.begin() + static_cast<size_t>(y + 1) * w);
}
} // namespace

Result Graphics_DecodeTga(const void* lpData, unsigned long dwSize, unsigned long dwFlags, const wchar_t* lpName,
                          unsigned long* lpWidth, unsigned long* lpHeight, std::vector<unsigned long>& kPixels)
{
    const unsigned char* p = static_cast<const unsigned char*>(lpData);
    if (!lpWidth || !lpHeight || (!p && dwSize))
        return Res_Error;
    const bool bLenient = (dwFlags & TgaDecode_Lenient) != 0;
    STgaHeader h;
    if (!ReadHeader(p, dwSize, h) && !bLenient)
    {
        LogRefusal(lpName, L"the header is cut short, bytes", dwSize);
        return Res_Error;
    }
    if (!CheckHeader(h, lpName))
        return Res_Error;
    // The optional id field follows the 18-byte header. No colour map has to be skipped, since
    // CheckHeader has refused files with one.
    const unsigned long long qwStart = 18ull + h.dwIdLength;
    const unsigned long long qwAvailable = dwSize > qwStart ? dwSize - qwStart : 0;
    const unsigned long dwPixelBytes = h.dwBits / 8;
    const unsigned long long qwCount = static_cast<unsigned long long>(h.dwWidth) * h.dwHeight;
    // A run-length packet of 1 + dwPixelBytes bytes gives at most 128 pixels.
    const bool bRle = h.dwType == 10;
    // For run-length data this is the least possible size: 300 pixels of 24 bits need 3 packets of
    // 4 bytes, so 12, against 900 uncompressed.
    const unsigned long long qwNeeded = bRle ? (qwCount + 127) / 128 * (1 + dwPixelBytes) : qwCount * dwPixelBytes;
    const unsigned long long qwShortfall = qwNeeded > qwAvailable ? qwNeeded - qwAvailable : 0;
    // Lenient reading forgives a shortfall in raw data if it is within the tolerated limit or no
    // larger than what is there: with 500 of 900 bytes, 400 are missing and the file is read.
    if (qwShortfall && (bRle || !bLenient || (qwShortfall > Tga_ToleratedShortfall && qwShortfall > qwAvailable)))
    {
        if (Log)
            Log->Write(Log_Error, L"TGA file \"%s\" is refused: %u x %u pixels need %llu bytes, it holds %llu",
                       lpName ? lpName : L"", h.dwWidth, h.dwHeight, qwNeeded, qwAvailable);
        return Res_Error;
    }
    if (qwShortfall && Log)
        Log->Write(Log_Normal, L"TGA file \"%s\" is truncated: %llu of %llu pixel bytes", lpName ? lpName : L"",
                   qwAvailable, qwNeeded);
    std::vector<unsigned long> kResult(static_cast<size_t>(qwCount), 0);
    // With no pixel bytes the pointer stays at the start, because qwStart may lie beyond the data;
    // the length of 0 keeps it from being read.
    const unsigned char* lpPixels = p + (qwAvailable ? qwStart : 0);
    if (bRle && !ReadRunLength(lpPixels, lpPixels + qwAvailable, dwPixelBytes, kResult))
    {
        LogRefusal(lpName, L"a run-length packet runs past the image or the file, pixels", h.dwWidth * h.dwHeight);
        return Res_Error;
    }
    if (!bRle)
        ReadRaw(lpPixels, qwAvailable, dwPixelBytes, kResult);
    Reorder(kResult, h.dwWidth, h.dwHeight, h.dwDescriptor);
    *lpWidth = h.dwWidth;
    *lpHeight = h.dwHeight;
    kPixels.swap(kResult);
    return Res_Ok;
}
