// Scratch run folders for the model converter's tests. The program works in
// the parent of its own folder, so each test gets a folder with bin\ (the
// program and the libraries it loads, linked or copied from the build's
// bin folder) and the files the test writes.
#pragma once

#include "core_test_packages.h"
#include "core_test_process.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace modelconvtest
{
inline std::string Narrow(const std::wstring& k) { return std::string(k.begin(), k.end()); }

// A file of the repository's data folder.
inline std::string SampleData(const std::wstring& kRelative)
{
    std::wstring kPath = std::wstring(TOOL_MODELCONV_SOURCE_DATA) + kRelative;
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string kBytes;
    if (h == INVALID_HANDLE_VALUE)
        return kBytes;
    DWORD dwSize = GetFileSize(h, nullptr), dwRead = 0;
    kBytes.resize(dwSize);
    if (dwSize)
        ReadFile(h, &kBytes[0], dwSize, &dwRead, nullptr);
    CloseHandle(h);
    return kBytes;
}

inline std::string ReadAll(const std::wstring& kPath)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string kBytes;
    if (h == INVALID_HANDLE_VALUE)
        return kBytes;
    DWORD dwSize = GetFileSize(h, nullptr), dwRead = 0;
    kBytes.resize(dwSize);
    if (dwSize)
        ReadFile(h, &kBytes[0], dwSize, &dwRead, nullptr);
    CloseHandle(h);
    return kBytes;
}

class CScratchRun : public ScratchFolder
{
public:
    explicit CScratchRun(const wchar_t* lpName) : ScratchFolder(FullName(lpName).c_str())
    {
        MakeFolder(L"bin");
        std::wstring kBin = ProgramBesideTest(L"");
        for (const wchar_t* lpFile : {L"tool_modelconv.exe", L"core.dll", L"ulmex_tools.dll", L"libstdc++-6.dll",
                                      L"libgcc_s_seh-1.dll", L"libwinpthread-1.dll"})
        {
            std::wstring kFrom = kBin + lpFile, kTo = Path(std::wstring(L"bin\\") + lpFile);
            if (!CreateHardLinkW(kTo.c_str(), kFrom.c_str(), nullptr))
                CopyFileW(kFrom.c_str(), kTo.c_str(), FALSE);
        }
    }

    void MakeFolders(const std::wstring& kRelative) const
    {
        for (size_t p = kRelative.find(L'\\'); p != std::wstring::npos; p = kRelative.find(L'\\', p + 1))
            MakeFolder(kRelative.substr(0, p));
        MakeFolder(kRelative);
    }
    void MakeFile(const std::wstring& kRelative, const std::string& kBytes) const
    {
        size_t p = kRelative.find_last_of(L'\\');
        if (p != std::wstring::npos)
            MakeFolders(kRelative.substr(0, p));
        ScratchFolder::MakeFile(kRelative, kBytes);
    }

    std::wstring Program() const { return Path(L"bin\\tool_modelconv.exe"); }
    SProgramRun Run(const std::vector<std::wstring>& kArguments) const { return RunProgram(Program(), kArguments); }

private:
    // Scratch folders live in the system's temporary folder, away from the
    // build's run folder and its _models.
    static std::wstring FullName(const wchar_t* lpName)
    {
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        std::wstring kPath = szTemp;
        if (!kPath.empty() && kPath.back() == L'\\')
            kPath.pop_back();
        return kPath + L"\\" + lpName + L"_" + std::to_wstring(GetCurrentProcessId());
    }
};
} // namespace modelconvtest
