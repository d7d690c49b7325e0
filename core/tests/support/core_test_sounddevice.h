// The sound device of the test machine (an ALSA null device whose output
// lands in a capture file, its path in KYR_AUDIO_CAPTURE): an audio system
// to open it with, the window it needs, and readers of the capture file.
#pragma once

#include "core_audio_system.h"

#include <windows.h>

#include <string>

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

// The next dwMilliseconds of sound that reach the capture file (32-bit float
// stereo frames at 44.1 kHz), waited for: a loaded machine delivers them
// late, not short. Gives what came when the device stays silent past the
// bound (ten times the length, at least 3 s: a device with nothing to play
// may stop writing).
inline std::string ListenToCapture(const std::wstring& kPath, DWORD dwMilliseconds)
{
    const unsigned long long qwStart = ReadCapture(kPath.c_str(), 0).size();
    const size_t dwWanted = static_cast<size_t>(dwMilliseconds) * 441 / 10 * 8;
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
