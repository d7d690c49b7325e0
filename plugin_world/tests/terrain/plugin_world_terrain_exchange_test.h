// Support of the exchange, record and bitmap cases: selections, the text of
// a written file, files written as they stand.
#pragma once

#include "plugin_world_test_tools.h"

#include "core_file_saver.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace exchangetest
{
// An nsx x nsz selection holding 1 at the given sectors.
struct SSelection
{
    TMatrix<int> k;
    SSelection(unsigned long nsx, unsigned long nsz,
               std::initializer_list<std::pair<unsigned long, unsigned long>> kCells = {})
    {
        k.Create(nsx, nsz);
        for (unsigned long z = 0; z < nsz; ++z)
            for (unsigned long x = 0; x < nsx; ++x)
                *k.GetData(x, z) = 0;
        for (const auto& c : kCells)
            *k.GetData(c.first, c.second) = 1;
    }
    void All()
    {
        for (unsigned long z = 0; z < k.GetHeight(); ++z)
            for (unsigned long x = 0; x < k.GetWidth(); ++x)
                *k.GetData(x, z) = 1;
    }
    TMatrix<int>* operator&() { return &k; }
};

inline std::vector<unsigned char> ReadBytes(const std::wstring& kPath)
{
    std::vector<unsigned char> k;
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return k;
    k.resize(GetFileSize(h, nullptr));
    DWORD dw = 0;
    if (!k.empty())
        ReadFile(h, k.data(), static_cast<DWORD>(k.size()), &dw, nullptr);
    CloseHandle(h);
    return k;
}

// A UTF-16 file's text without its byte-order mark; empty when missing.
inline std::wstring ReadText(const std::wstring& kPath)
{
    const std::vector<unsigned char> k = ReadBytes(kPath);
    std::wstring t;
    for (size_t i = 2; i + 1 < k.size(); i += 2)
        t += static_cast<wchar_t>(k[i] | (k[i + 1] << 8));
    return t;
}

// The lines of a text (CR LF ends), indentation removed.
inline std::vector<std::wstring> Lines(const std::wstring& t)
{
    std::vector<std::wstring> k;
    size_t i = 0;
    while (i < t.size())
    {
        size_t e = t.find(L"\r\n", i);
        if (e == std::wstring::npos)
            e = t.size();
        std::wstring l = t.substr(i, e - i);
        l.erase(0, l.find_first_not_of(L'\t'));
        k.push_back(l);
        i = e + 2;
    }
    return k;
}

// The warnings and errors (level, text) written to the log while it lives;
// a log of its own is put in place when there is none.
class CLogLines
{
public:
    CLogLines() : lpSaved(Log)
    {
        if (!Log)
        {
            wchar_t sz[MAX_PATH];
            GetTempPathW(MAX_PATH, sz);
            kPath =
                std::wstring(sz) + L"plugin_world_exchange_log_" + std::to_wstring(GetCurrentProcessId()) + L".html";
            kOwn.Save(kPath.c_str(), 0);
            Log = &kOwn;
        }
        Log->SetWriteCallback(&CLogLines::Collect, this);
    }
    ~CLogLines()
    {
        Log->SetWriteCallback(nullptr, nullptr);
        Log = lpSaved;
        if (!kPath.empty())
        {
            kOwn.Close();
            DeleteFileW(kPath.c_str());
        }
    }
    CLogLines(const CLogLines&) = delete;
    CLogLines& operator=(const CLogLines&) = delete;
    std::vector<std::pair<unsigned long, std::wstring>> k;

private:
    static Result Collect(unsigned long dwType, const wchar_t* lpText, void* lpSelf)
    {
        static_cast<CLogLines*>(lpSelf)->k.push_back({dwType & 0xFFFF, lpText});
        return Res_Ok;
    }
    CFile_Saver kOwn;
    CFile_Saver* lpSaved;
    std::wstring kPath;
};

inline bool FileExists(const std::wstring& kPath)
{
    return GetFileAttributesW(kPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace exchangetest
