// A temporary working folder for the watcher's and the exports' tests: made
// under %TEMP%, entered for the object's life, then left and removed with
// everything in it. Also small writers of TGA and PSD images and a bounded
// wait for a condition.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core_test_files.h"

namespace materialtest
{
// The folder with everything below it, read-only files too.
inline void RemoveTree(const std::wstring& kFolder) { CTestFiles::RemoveTree(kFolder); }

class CWorkingFolder
{
public:
    explicit CWorkingFolder(const wchar_t* lpName)
    {
        wchar_t szTemp[MAX_PATH], szOld[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        GetCurrentDirectoryW(MAX_PATH, szOld);
        kOld = szOld;
        static int siCount = 0;
        kRoot = std::wstring(szTemp) + L"pm_" + lpName + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(++siCount);
        RemoveTree(kRoot);
        CreateDirectoryW(kRoot.c_str(), nullptr);
        SetCurrentDirectoryW(kRoot.c_str());
    }
    ~CWorkingFolder()
    {
        SetCurrentDirectoryW(kOld.c_str());
        RemoveTree(kRoot);
    }
    CWorkingFolder(const CWorkingFolder&) = delete;
    CWorkingFolder& operator=(const CWorkingFolder&) = delete;

    std::wstring kRoot;

private:
    std::wstring kOld;
};

inline bool WriteBytes(const std::wstring& kPath, const std::vector<unsigned char>& kBytes)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    const BOOL bOk =
        kBytes.empty() || WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwWritten, nullptr);
    CloseHandle(h);
    return bOk && dwWritten == kBytes.size();
}

// Appends one byte to an existing file: a modification, never a creation.
inline bool Touch(const std::wstring& kPath)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD dwWritten = 0;
    const BOOL bOk = WriteFile(h, "x", 1, &dwWritten, nullptr);
    CloseHandle(h);
    return bOk && dwWritten == 1;
}

// Whole-file reads: CTestFiles::Read (core_test_files.h).
inline std::vector<unsigned char> ReadBytes(const std::wstring& kPath) { return CTestFiles::Read(kPath); }

inline bool Exists(const std::wstring& kPath) { return GetFileAttributesW(kPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Polls the condition until it holds or the time is up; whether it held.
// The default bound leaves a loaded machine many seconds.
inline bool WaitUntil(const std::function<bool()>& kCondition, int iMilliseconds = 60000)
{
    const auto kEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(iMilliseconds);
    while (!kCondition())
    {
        if (std::chrono::steady_clock::now() > kEnd)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// An uncompressed 32-bit TGA of one colour (0xRRGGBB, opaque), top-left
// origin.
inline std::vector<unsigned char> Tga(unsigned int uWidth, unsigned int uHeight, unsigned long dwColor)
{
    std::vector<unsigned char> k(18, 0);
    k[2] = 2;
    k[12] = uWidth & 0xFF, k[13] = uWidth >> 8;
    k[14] = uHeight & 0xFF, k[15] = uHeight >> 8;
    k[16] = 32, k[17] = 0x28;
    for (unsigned int i = 0; i < uWidth * uHeight; ++i)
        k.insert(k.end(), {static_cast<unsigned char>(dwColor), static_cast<unsigned char>(dwColor >> 8),
                           static_cast<unsigned char>(dwColor >> 16), 0xFF});
    return k;
}

// A raw (uncompressed) 8-bit RGB PSD of one colour.
inline std::vector<unsigned char> Psd(unsigned int uWidth, unsigned int uHeight, unsigned long dwColor)
{
    std::vector<unsigned char> k = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    auto Put32 = [&k](unsigned int u) {
        k.insert(k.end(), {static_cast<unsigned char>(u >> 24), static_cast<unsigned char>(u >> 16),
                           static_cast<unsigned char>(u >> 8), static_cast<unsigned char>(u)});
    };
    Put32(uHeight);
    Put32(uWidth);
    k.insert(k.end(), {0, 8, 0, 3}); // depth 8, RGB
    Put32(0);                        // colour mode data
    Put32(0);                        // image resources
    Put32(0);                        // layers and masks
    k.insert(k.end(), {0, 0});       // raw
    for (int iChannel = 2; iChannel >= 0; --iChannel)
        k.insert(k.end(), uWidth * uHeight, static_cast<unsigned char>(dwColor >> (8 * iChannel)));
    return k;
}
} // namespace materialtest
