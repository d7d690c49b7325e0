// Temporary files for the tests: unique names under %TEMP%, removed by the
// fixture, and whole-file reads for byte comparisons.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// Block text as a file holds it: the UTF-16 mark, then the units, low byte
// first (line ends as given).
inline std::vector<unsigned char> Utf16FileBytes(const std::wstring& kText)
{
    std::vector<unsigned char> k = {0xFF, 0xFE};
    for (wchar_t c : kText)
    {
        k.push_back(static_cast<unsigned char>(c & 0xFF));
        k.push_back(static_cast<unsigned char>(c >> 8));
    }
    return k;
}

// Text as a file of one byte per character holds it.
inline std::vector<unsigned char> Ascii(const std::string& kText)
{
    return std::vector<unsigned char>(kText.begin(), kText.end());
}

class CTestFiles
{
public:
    ~CTestFiles()
    {
        for (const std::wstring& kPath : kPaths)
        {
            SetFileAttributesW(kPath.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(kPath.c_str());
        }
    }

    // A fresh path that does not exist yet.
    std::wstring Path(const wchar_t* lpName)
    {
        wchar_t szFolder[MAX_PATH];
        GetTempPathW(MAX_PATH, szFolder);
        std::wstring kPath = std::wstring(szFolder) + L"core_test_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                             std::to_wstring(kPaths.size()) + L"_" + lpName;
        DeleteFileW(kPath.c_str());
        kPaths.push_back(kPath);
        return kPath;
    }

    std::wstring WithBytes(const wchar_t* lpName, const std::vector<unsigned char>& kBytes)
    {
        std::wstring kPath = Path(lpName);
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dwWritten = 0;
        if (!kBytes.empty())
            WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwWritten, nullptr);
        CloseHandle(h);
        return kPath;
    }

    static std::vector<unsigned char> Read(const std::wstring& kPath)
    {
        std::vector<unsigned char> kBytes;
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return kBytes;
        DWORD dwSize = GetFileSize(h, nullptr), dwRead = 0;
        kBytes.resize(dwSize);
        if (dwSize)
            ReadFile(h, kBytes.data(), dwSize, &dwRead, nullptr);
        CloseHandle(h);
        return kBytes;
    }

    // Removes the folder with everything below it (read-only files too).
    static void RemoveTree(const std::wstring& kFolder)
    {
        WIN32_FIND_DATAW kFind;
        HANDLE h = FindFirstFileW((kFolder + L"\\*").c_str(), &kFind);
        if (h != INVALID_HANDLE_VALUE)
        {
            do
            {
                const std::wstring kName = kFind.cFileName, kChild = kFolder + L"\\" + kName;
                if (kName == L"." || kName == L"..")
                    continue;
                if (kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveTree(kChild);
                else
                {
                    SetFileAttributesW(kChild.c_str(), FILE_ATTRIBUTE_NORMAL);
                    DeleteFileW(kChild.c_str());
                }
            } while (FindNextFileW(h, &kFind));
            FindClose(h);
        }
        RemoveDirectoryW(kFolder.c_str());
    }

    // UTF-16 LE bytes of a text, as the writer produces them.
    static std::vector<unsigned char> Units(const std::wstring& kText)
    {
        std::vector<unsigned char> kBytes;
        for (wchar_t c : kText)
        {
            kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
            kBytes.push_back(static_cast<unsigned char>(c >> 8));
        }
        return kBytes;
    }

private:
    std::vector<std::wstring> kPaths;
};
