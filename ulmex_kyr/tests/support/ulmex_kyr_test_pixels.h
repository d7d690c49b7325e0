// Pixel colours of the drawn tests: two 0xRRGGBB colours that differ by at
// most 8 in each channel (the alpha byte is not looked at).
#pragma once

#include <windows.h>

#include <cstdlib>

namespace kyrtest
{
inline int ColorChannel(DWORD c, int k) { return static_cast<int>((c >> (8 * k)) & 0xFF); }

inline bool ColorClose(DWORD a, DWORD b)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(ColorChannel(a, k) - ColorChannel(b, k)) > 8)
            return false;
    return true;
}
} // namespace kyrtest
