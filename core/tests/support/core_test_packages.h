// File helpers of the tests and benchmarks: scratch folders, plain files and
// .package files.
#pragma once

#include "core_file_saver.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

// Gives tests files on disk to work on and a record of what the log reports. ScratchFolder
// recreates its folder empty on construction, writes files into it through WriteTestFile and
// deletes the tree at the end. BuildTestPackage only assembles bytes in memory, so its result
// still has to be written out to become a package on disk. CLogCapture works through the global
// Log pointer: it hooks a callback into the current log, or into a private one it installs first,
// and its destructor puts the pointer back.
inline bool WriteTestFile(const std::wstring& kPath, const std::string& kBytes)
{
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    // A short write counts as a failure too.
    bool bOk = WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwWritten, nullptr) &&
               dwWritten == kBytes.size();
    CloseHandle(h);
    return bOk;
}

// A scratch folder below the run folder, removed with everything in it.
class ScratchFolder
{
public:
    explicit ScratchFolder(const wchar_t* lpName)
    {
        wchar_t szFull[MAX_PATH];
        // The absolute path keeps the destructor on the same folder even if a test changes the
        // current directory.
        GetFullPathNameW(lpName, MAX_PATH, szFull, nullptr);
        kPath = szFull;
        // Clears what a run that ended before its destructor may have left behind.
        Remove(kPath);
        CreateDirectoryW(kPath.c_str(), nullptr);
    }
    ~ScratchFolder() { Remove(kPath); }

    std::wstring Path(const std::wstring& kRelative) const { return kPath + L"\\" + kRelative; }
    void MakeFolder(const std::wstring& kRelative) const { CreateDirectoryW(Path(kRelative).c_str(), nullptr); }
    void MakeFile(const std::wstring& kRelative, const std::string& kBytes) const
    {
        WriteTestFile(Path(kRelative), kBytes);
    }

    std::wstring kPath;

private:
    static void Remove(const std::wstring& kFolder)
    {
        WIN32_FIND_DATAW kFind;
        HANDLE h = FindFirstFileW((kFolder + L"\\*").c_str(), &kFind);
        if (h != INVALID_HANDLE_VALUE)
        {
            do
            {
                std::wstring kName = kFind.cFileName;
                // Following "." would recurse into this same folder without end, and ".." would
                // delete from the parent.
                if (kName == L"." || kName == L"..")
                    continue;
                std::wstring kFull = kFolder + L"\\" + kName;
                if (kFind.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(kFull);
                else
                    DeleteFileW(kFull.c_str());
            } while (FindNextFileW(h, &kFind));
            // The search handle is closed first because it keeps the folder in use, and
            // RemoveDirectoryW takes only an empty folder.
            FindClose(h);
        }
        RemoveDirectoryW(kFolder.c_str());
    }
};


// A package: the files' bytes, then the directory of 536-byte entries, then
// the trailer (directory offset, count).
struct STestPackedFile
{
    std::wstring kPath;
    std::string kBytes;
};

inline std::string BuildTestPackage(const std::vector<STestPackedFile>& kFiles)
{
    std::string kOut;
    std::vector<unsigned long> kOffsets;
    for (const STestPackedFile& f : kFiles)
    {
        // The offset is the size before the append: files of 10 and 5 bytes get offsets 0 and 10,
        // and the directory starts at 15.
        kOffsets.push_back(static_cast<unsigned long>(kOut.size()));
        kOut += f.kBytes;
    }
    unsigned long dwDirectory = static_cast<unsigned long>(kOut.size());
    for (size_t i = 0; i < kFiles.size(); ++i)
    {
        unsigned char kEntry[536] = {};
        // The path field holds 260 two-byte units, bytes 4 to 523. A longer path is cut there
        // without a terminator; a shorter one is ended by the zero fill.
        size_t dwUnits = kFiles[i].kPath.size() < 260 ? kFiles[i].kPath.size() : 260;
        memcpy(kEntry + 4, kFiles[i].kPath.data(), dwUnits * 2);
        unsigned long dwSize = static_cast<unsigned long>(kFiles[i].kBytes.size());
        memcpy(kEntry + 524, &dwSize, 4);
        memcpy(kEntry + 528, &kOffsets[i], 4);
        kOut.append(reinterpret_cast<const char*>(kEntry), 536);
    }
    unsigned long kTrailer[2] = {dwDirectory, static_cast<unsigned long>(kFiles.size())};
    kOut.append(reinterpret_cast<const char*>(kTrailer), 8);
    return kOut;
}


// Collects the warnings and errors written to the log while it lives; puts
// a log in place when none exists.
class CLogCapture
{
public:
    CLogCapture() : lpSaved(Log)
    {
        if (!Log)
        {
            wchar_t szFolder[MAX_PATH];
            GetTempPathW(MAX_PATH, szFolder);
            // The process id keeps test programs that run at the same time off each other's log
            // file.
            kOwnPath = std::wstring(szFolder) + L"core_test_log_" + std::to_wstring(GetCurrentProcessId()) + L".html";
            kOwn.Save(kOwnPath.c_str(), 0);
            Log = &kOwn;
        }
        Log->SetWriteCallback(&CLogCapture::Collect, this);
    }
    ~CLogCapture()
    {
        // The callback holds a pointer to this object, so it is unhooked while Log still points at
        // the hooked log.
        Log->SetWriteCallback(nullptr, nullptr);
        Log = lpSaved;
        if (!kOwnPath.empty())
        {
            kOwn.Close();
            DeleteFileW(kOwnPath.c_str());
        }
    }
    // Closes the log the capture opened and gives its whole text; empty when
    // the log belongs to somebody else.
    std::wstring CloseAndRead()
    {
        if (kOwnPath.empty())
            return L"";
        kOwn.Close();
        HANDLE h = CreateFileW(kOwnPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return L"";
        DWORD dwSize = GetFileSize(h, nullptr), dwRead = 0;
        std::wstring kText(dwSize / 2, L'\0');
        // Rounds down to whole characters to fit the buffer: 7 bytes give 3 characters and a read
        // of 6.
        if (dwSize)
            ReadFile(h, &kText[0], dwSize & ~1ul, &dwRead, nullptr);
        CloseHandle(h);
        return kText;
    }
    size_t Count(const wchar_t* lpPart) const
    {
        size_t n = 0;
        // Counts messages, not occurrences: one that holds the part twice adds 1.
        for (const std::wstring& k : kErrors)
            n += k.find(lpPart) != std::wstring::npos;
        return n;
    }
    std::vector<std::wstring> kErrors;

private:
    static Result Collect(unsigned long dwType, const wchar_t* lpText, void* lpUserData)
    {
        // Only the low 16 bits select the message, so 0x10003 is kept like 3.
        if ((dwType & 0xFFFF) == 3)
            static_cast<CLogCapture*>(lpUserData)->kErrors.push_back(lpText);
        return Res_Ok;
    }
    CFile_Saver kOwn;
    CFile_Saver* lpSaved;
    // Empty unless the capture opened its own log; the destructor and CloseAndRead go by this.
    std::wstring kOwnPath;
};
