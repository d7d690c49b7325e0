// Reading the sound capture in the game's tests: waits for sound or
// silence in 200 ms pieces (the tone's frequency is core's).
#pragma once

#include "core_test_sounddevice.h"

#include <string>

namespace soundtest
{
using ::CapturedFrequency;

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

// True as soon as iRun pieces in a row are silent, within at most n pieces:
// a tone the mixer brings late may follow one silent piece, not a run of them.
inline bool QuietFor(const std::wstring& kCapture, int iRun, int n)
{
    for (int i = 0, iSilent = 0; i < n; ++i)
    {
        iSilent = HasSound(ListenToCapture(kCapture, 200)) ? 0 : iSilent + 1;
        if (iSilent >= iRun)
            return true;
    }
    return false;
}
} // namespace soundtest
