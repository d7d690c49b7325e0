// Helpers of the log tests: a saver on a scratch file that is read back as
// text, and the process log pointed at such a saver.
#pragma once

#include "core_system_log.h"
#include "core_file_saver.h"

#include <windows.h>

#include <string>
#include <vector>

namespace logtest
{
inline std::wstring ReadText(const wchar_t* lpPath)
{
    std::wstring kText;
    HANDLE h = CreateFileW(lpPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kText;
    DWORD dwSize = GetFileSize(h, nullptr);
    std::vector<wchar_t> kBuffer(dwSize / 2 + 1);
    DWORD dwRead = 0;
    ReadFile(h, kBuffer.data(), dwSize, &dwRead, nullptr);
    CloseHandle(h);
    kText.assign(kBuffer.data(), dwRead / 2);
    return kText;
}

// Whether the text holds the part anywhere.
inline bool Contains(const std::wstring& kText, const wchar_t* lpPart) { return kText.find(lpPart) != std::wstring::npos; }

inline std::vector<std::wstring> SplitLines(const std::wstring& kText)
{
    std::vector<std::wstring> kLines;
    size_t dwStart = 0;
    for (size_t dwEnd; (dwEnd = kText.find(L"\r\n", dwStart)) != std::wstring::npos; dwStart = dwEnd + 2)
        kLines.push_back(kText.substr(dwStart, dwEnd - dwStart));
    if (dwStart < kText.size())
        kLines.push_back(kText.substr(dwStart));
    return kLines;
}

// A saver on a scratch file; Text() closes it (the writer shares nothing)
// and gives what was written after the mark.
class CScratchSaver
{
public:
    explicit CScratchSaver(const wchar_t* lpName) : kPath(lpName)
    {
        kSaver.Save(kPath.c_str(), 0);
    }
    ~CScratchSaver()
    {
        kSaver.Close();
        DeleteFileW(kPath.c_str());
    }
    std::wstring Text()
    {
        kSaver.Close();
        std::wstring kText = ReadText(kPath.c_str());
        if (!kText.empty() && kText[0] == 0xFEFF)
            kText.erase(0, 1);
        return kText;
    }
    std::vector<std::wstring> Lines() { return SplitLines(Text()); }

    CFile_Saver kSaver;
    std::wstring kPath;
};

// Points the process log at a scratch saver for the life of the object.
class CScratchLog : public CScratchSaver
{
public:
    explicit CScratchLog(const wchar_t* lpName) : CScratchSaver(lpName), lpPrevious(Log) { Log = &kSaver; }
    ~CScratchLog() { Log = lpPrevious; }

private:
    CFile_Saver* lpPrevious;
};
} // namespace logtest
