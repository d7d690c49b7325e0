// A scratch folder for the account files the menu tests write: emptied
// when it is made and when it goes.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace gametest
{
class CProfileFolder
{
public:
    explicit CProfileFolder(const wchar_t* lpName) : kPath(lpName)
    {
        Clear();
        CreateDirectoryW(kPath.c_str(), nullptr);
    }
    ~CProfileFolder()
    {
        Clear();
        RemoveDirectoryW(kPath.c_str());
    }
    std::vector<std::wstring> Files() const
    {
        std::vector<std::wstring> k;
        WIN32_FIND_DATAW d;
        HANDLE h = FindFirstFileW((kPath + L"\\*").c_str(), &d);
        if (h == INVALID_HANDLE_VALUE)
            return k;
        do
            if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                k.push_back(d.cFileName);
        while (FindNextFileW(h, &d));
        FindClose(h);
        return k;
    }
    void Clear() const
    {
        for (const std::wstring& f : Files())
            DeleteFileW((kPath + L"\\" + f).c_str());
    }
    std::wstring kPath;
};

} // namespace gametest
