// Reading the sound capture in the game's tests: the tone's frequency and
// waits for sound or silence in 200 ms pieces.
#pragma once

#include "core_test_sounddevice.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace soundtest
{
// The mean frequency of the left channel of a capture (32-bit float stereo
// at 44.1 kHz) over its non-silent frames, from its zero crossings.
inline double CapturedFrequency(const std::string& kBytes)
{
    const size_t n = kBytes.size() / 8;
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(&v[i], kBytes.data() + 8 * i, 4);
    size_t dwFirst = n, dwLast = 0, dwCrossings = 0;
    for (size_t i = 0; i < n; ++i)
        if (v[i] != 0.0f)
        {
            dwFirst = std::min(dwFirst, i);
            dwLast = i;
        }
    if (dwFirst >= dwLast)
        return 0.0;
    for (size_t i = dwFirst + 1; i <= dwLast; ++i)
        dwCrossings += (v[i - 1] < 0.0f) != (v[i] < 0.0f);
    return dwCrossings / 2.0 / ((dwLast - dwFirst) / 44100.0);
}

// Listens in 200 ms pieces until one holds sound (at most n pieces).
inline std::string HeardWithin(const std::wstring& kCapture, int n)
{
    for (int i = 0; i < n; ++i)
    {
        std::string k = ListenToCapture(kCapture, 200);
        if (HasSound(k))
            return k;
    }
    return std::string();
}

// True as soon as one of at most n pieces is silent.
inline bool SilentWithin(const std::wstring& kCapture, int n)
{
    for (int i = 0; i < n; ++i)
        if (!HasSound(ListenToCapture(kCapture, 200)))
            return true;
    return false;
}
} // namespace soundtest
