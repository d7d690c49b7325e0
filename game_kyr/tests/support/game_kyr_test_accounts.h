// What the account, world-list and news tests share: scratch folders below
// the working folder, account files written as the game writes them, raw
// files, the parent that records the codes a page sends, and log lines
// looked up in a capture.
#pragma once

#include <windows.h>

#include "game_kyr_server_user.h"

#include "core_file_saver.h"
#include "core_test_files.h"
#include "core_system_nodeobject.h"

#include <functional>
#include <string>
#include <vector>

namespace accounttest
{
// A folder below the working folder, removed with everything in it on
// both ends.
class CScratch
{
public:
    explicit CScratch(const wchar_t* lpName) : kPath(lpName)
    {
        Remove(kPath);
        CreateDirectoryW(kPath.c_str(), nullptr);
    }
    ~CScratch() { Remove(kPath); }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;

    // The path of a file below the folder, its subfolders made.
    std::wstring Make(const std::wstring& kRelative) const
    {
        for (size_t p = kRelative.find(L'\\'); p != std::wstring::npos; p = kRelative.find(L'\\', p + 1))
            CreateDirectoryW((kPath + L"\\" + kRelative.substr(0, p)).c_str(), nullptr);
        return kPath + L"\\" + kRelative;
    }
    static void Remove(const std::wstring& kFolder)
    {
        WIN32_FIND_DATAW k;
        HANDLE h = FindFirstFileW((kFolder + L"\\*").c_str(), &k);
        if (h != INVALID_HANDLE_VALUE)
        {
            do
            {
                const std::wstring kName = k.cFileName;
                if (kName == L"." || kName == L"..")
                    continue;
                if (k.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(kFolder + L"\\" + kName);
                else
                    DeleteFileW((kFolder + L"\\" + kName).c_str());
            } while (FindNextFileW(h, &k));
            FindClose(h);
        }
        RemoveDirectoryW(kFolder.c_str());
    }
    std::wstring kPath;
};

typedef std::function<void(CKyrCommon_Character&)> Shape;

// An account file as the game writes it: "adduser:" and the record with one
// character of that name, shaped by the callback. 1 when it was written.
inline int WriteAccount(const std::wstring& kPath, const wchar_t* lpName, const Shape& kShape = Shape())
{
    CKyrServer_User kUser;
    kUser.SetLogin(lpName);
    CKyrCommon_Character* lpCharacter = kUser.Add();
    if (!lpCharacter)
        return 0;
    wcsncpy(lpCharacter->GetData().szName, lpName, 127);
    if (kShape)
        kShape(*lpCharacter);
    CFile_Saver kSaver;
    if (kSaver.Save(kPath.c_str(), 0) != Res_Ok)
        return 0;
    kSaver.Write(0, L"adduser:");
    kUser.Save(&kSaver);
    return kSaver.Close() == Res_Ok;
}

inline Shape Difficulty(unsigned long dwDifficulty)
{
    return [dwDifficulty](CKyrCommon_Character& c) { c.GetPlayerData().SetDifficulty(dwDifficulty); };
}

inline void WriteBytes(const std::wstring& kPath, const std::vector<unsigned char>& kBytes)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    DWORD n = 0;
    WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &n, nullptr);
    CloseHandle(h);
}

inline int Exists(const std::wstring& kPath) { return GetFileAttributesW(kPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The parent a page reports to: the codes in order.
class CCodes : public CSys_NodeObject
{
public:
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void*) override
    {
        kCodes.push_back(dwType);
        return Res_Ok;
    }
    std::vector<unsigned long> kCodes;
};

// The lines of a log capture that hold the text.
inline size_t CountLines(const std::vector<std::wstring>& kLines, const wchar_t* lpText)
{
    size_t n = 0;
    for (const std::wstring& l : kLines)
        n += l.find(lpText) != std::wstring::npos;
    return n;
}
inline bool HasLine(const std::vector<std::wstring>& kLines, const wchar_t* lpText)
{
    return CountLines(kLines, lpText) > 0;
}
} // namespace accounttest
