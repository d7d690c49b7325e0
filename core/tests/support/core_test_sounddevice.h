// The sound device of the test machine (an ALSA null device whose output
// lands in a capture file, its path in KYR_AUDIO_CAPTURE): an audio system
// to open it with, the window it needs, and readers of the capture file.
#pragma once

#include "core_audio_system.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The capture's frames: 32-bit float stereo at the rate Wine's mixer runs
// the device at (48 kHz, whatever the program's buffers hold: a 900 Hz
// tone of a 44.1 kHz file is 900 Hz in the capture at this rate).
constexpr unsigned kCaptureRate = 48000;

// An audio system without device-loss handling.
class CTestAudioSystem : public CAudio_System
{
public:
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
};

// A small hidden window of a class registered under lpClass, for the
// device's cooperative level.
inline HWND CreateAudioTestWindow(const wchar_t* lpClass)
{
    WNDCLASSW kClass{};
    kClass.lpfnWndProc = DefWindowProcW;
    kClass.hInstance = GetModuleHandleW(nullptr);
    kClass.lpszClassName = lpClass;
    RegisterClassW(&kClass);
    return CreateWindowW(lpClass, L"audio", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, kClass.hInstance,
                         nullptr);
}

// The capture file of the sound device, read from an offset on. A device
// opened again empties the file: when it is shorter than the offset, all it
// holds came after the offset was taken, and all of it is read.
inline std::string ReadCapture(const wchar_t* lpPath, unsigned long long qwFrom)
{
    std::string kBytes;
    HANDLE h = CreateFileW(lpPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kBytes;
    LARGE_INTEGER kSize = {}, kAt = {};
    GetFileSizeEx(h, &kSize);
    if ((unsigned long long)kSize.QuadPart < qwFrom)
        qwFrom = 0;
    if ((unsigned long long)kSize.QuadPart > qwFrom)
    {
        kAt.QuadPart = (LONGLONG)qwFrom;
        SetFilePointerEx(h, kAt, nullptr, FILE_BEGIN);
        kBytes.resize((size_t)(kSize.QuadPart - (LONGLONG)qwFrom));
        DWORD dwRead = 0;
        ReadFile(h, &kBytes[0], (DWORD)kBytes.size(), &dwRead, nullptr);
        kBytes.resize(dwRead);
    }
    CloseHandle(h);
    return kBytes;
}

// Called before each listen when set. A test host that runs cases on a boot
// earlier cases shared sets it to fail a case that listens there: a sound one
// of them started may still be playing, and the capture would not be the
// case's own.
inline void (*&BeforeListeningToCapture())()
{
    static void (*lpHook)() = nullptr;
    return lpHook;
}

// The next dwMilliseconds of sound that reach the capture file, waited for: a loaded machine delivers them
// late, not short. Gives what came when the device stays silent past the
// bound (ten times the length, at least 3 s: a device with nothing to play
// may stop writing).
inline std::string ListenToCapture(const std::wstring& kPath, DWORD dwMilliseconds)
{
    if (BeforeListeningToCapture())
        BeforeListeningToCapture()();
    const unsigned long long qwStart = ReadCapture(kPath.c_str(), 0).size();
    const size_t dwWanted = static_cast<size_t>(dwMilliseconds) * kCaptureRate / 1000 * 8;
    const DWORD dwBound = dwMilliseconds * 10 > 3000 ? dwMilliseconds * 10 : 3000;
    const DWORD dwBegin = GetTickCount();
    std::string kBytes;
    while ((kBytes = ReadCapture(kPath.c_str(), qwStart)).size() < dwWanted && GetTickCount() - dwBegin < dwBound)
        Sleep(20);
    if (kBytes.size() > dwWanted)
        kBytes.resize(dwWanted);
    return kBytes;
}

inline bool HasSound(const std::string& kBytes) { return kBytes.find_first_not_of('\0') != std::string::npos; }

// The capture file's Windows path; empty when the variable is not set.
inline std::wstring CapturePath()
{
    wchar_t szPath[MAX_PATH] = {};
    DWORD n = GetEnvironmentVariableW(L"KYR_AUDIO_CAPTURE", szPath, MAX_PATH);
    return n && n < MAX_PATH ? std::wstring(szPath) : std::wstring();
}

// The mean frequency of the left channel of a capture from its zero
// crossings, over its sounding 5 ms blocks only: a piece a tone starts or
// ends in, the silence a late device writes, or a stray click before the
// tone would otherwise count quiet time, or crossings of noise. 0 for
// silence.
inline double CapturedFrequency(const std::string& kBytes)
{
    const size_t n = kBytes.size() / 8;
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(&v[i], kBytes.data() + 8 * i, 4);
    const size_t kBlock = kCaptureRate / 200;
    const double kLoud = 1e-3; // the root mean square of a block that sounds
    size_t dwCrossings = 0, dwIntervals = 0;
    for (size_t b = 0; b + kBlock <= n; b += kBlock)
    {
        double fSquares = 0.0;
        for (size_t i = b; i < b + kBlock; ++i)
            fSquares += static_cast<double>(v[i]) * v[i];
        if (fSquares / kBlock < kLoud * kLoud)
            continue;
        // The block's intervals, the one from the sample before it included.
        for (size_t i = std::max<size_t>(b, 1); i < b + kBlock; ++i)
            dwCrossings += (v[i - 1] < 0.0f) != (v[i] < 0.0f);
        dwIntervals += b + kBlock - std::max<size_t>(b, 1);
    }
    return dwIntervals ? dwCrossings / 2.0 / (static_cast<double>(dwIntervals) / kCaptureRate) : 0.0;
}

// As CapturedFrequency, with every run of 8 or more silent frames cut out
// first: a device running late under load writes such runs into the middle
// of a tone, and the crossings they lack would read as a lower pitch. For a
// single tone whose exact pitch matters; a tone's own samples are silent
// only one at a time.
inline double CapturedToneFrequency(const std::string& kBytes)
{
    const size_t kFrame = 8, kRun = 8;
    const char kSilent[8] = {};
    std::string kCut;
    kCut.reserve(kBytes.size());
    size_t i = 0;
    while (i + kFrame <= kBytes.size())
    {
        size_t j = i;
        while (j + kFrame <= kBytes.size() && std::memcmp(kBytes.data() + j, kSilent, kFrame) == 0)
            j += kFrame;
        if (j == i)
        {
            kCut.append(kBytes, i, kFrame);
            i += kFrame;
            continue;
        }
        if ((j - i) / kFrame < kRun)
            kCut.append(kBytes, i, j - i);
        i = j;
    }
    return CapturedFrequency(kCut);
}
