// The one TGA reader of the library: true-colour images of 24 or 32 bits,
// uncompressed (type 2) or run-length coded (type 10), rows stored either
// way up. Every other image type, colour-mapped files and other depths are
// refused with a log line.
#pragma once

#include "core_api.h"

#include <vector>

enum
{
    // A header cut short takes defaults (type 2, 24 bits, 1 x 1), and
    // uncompressed pixel data may be short by Tga_ToleratedShortfall bytes or
    // by less than the bytes present; missing pixels are 0. Without the flag
    // any shortfall is refused.
    TgaDecode_Lenient = 1,
    Tga_ToleratedShortfall = 65536,
};

// Decodes the TGA in lpData (dwSize bytes) into 0xAARRGGBB pixels, top row
// first, 24-bit pixels with alpha 255. lpName names the file in log lines
// (may be null). The header's sizes are checked against the bytes present
// before anything is allocated: no image larger than the data can hold is
// made. Run-length packets that run past the image or the data are refused.
// Res_Error (with a log line) for anything it cannot read; the outputs are
// then left unchanged.
CORE_API Result Graphics_DecodeTga(const void* lpData, unsigned long dwSize, unsigned long dwFlags,
                                   const wchar_t* lpName, unsigned long* lpWidth, unsigned long* lpHeight,
                                   std::vector<unsigned long>& kPixels);
