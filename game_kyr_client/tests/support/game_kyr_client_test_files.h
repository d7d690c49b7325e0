// Files of the save tests: whole files as bytes, the plain text of a
// scrambled save and back, and a copy of the small sample level under
// another folder for the life of an object.
#pragma once

#include "game_kyr_client_test_host.h"

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace clienttest
{
inline std::string ReadBytes(const std::wstring& kPath)
{
    std::ifstream f(kPath.c_str(), std::ios::binary);
    std::stringstream k;
    k << f.rdbuf();
    return k.str();
}
inline void WriteBytes(const std::wstring& kPath, const std::string& kBytes)
{
    std::ofstream f(kPath.c_str(), std::ios::binary | std::ios::trunc);
    f.write(kBytes.data(), static_cast<std::streamsize>(kBytes.size()));
}
// The plain text of a scrambled save (its byte-order mark dropped).
inline std::wstring PlainText(const std::string& kBytes)
{
    std::wstring k;
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        k += static_cast<wchar_t>(
            ~((static_cast<unsigned char>(kBytes[i + 1]) << 8) | static_cast<unsigned char>(kBytes[i])) & 0xFFFF);
    return k;
}
// The scrambled bytes of a plain text, with the byte-order mark.
inline std::string Scrambled(const std::wstring& kText)
{
    std::string k;
    auto Put = [&](wchar_t c) {
        const unsigned short u = static_cast<unsigned short>(~static_cast<unsigned short>(c));
        k += static_cast<char>(u & 0xFF);
        k += static_cast<char>(u >> 8);
    };
    Put(0xFEFF);
    for (wchar_t c : kText)
        Put(c);
    return k;
}
inline int Exists(const std::wstring& kPath) { return GetFileAttributesW(kPath.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A copy of the small level under another folder, removed with the object.
class CLevelCopy
{
public:
    explicit CLevelCopy(const std::wstring& kFolder) : kTo(kFolder)
    {
        Remove(kTo);
        Copy(SmallLevel(), kTo);
    }
    ~CLevelCopy() { Remove(kTo); }
    CLevelCopy(const CLevelCopy&) = delete;
    CLevelCopy& operator=(const CLevelCopy&) = delete;

    template <class F> static void Each(const std::wstring& kPath, F f)
    {
        WIN32_FIND_DATAW k;
        HANDLE h = FindFirstFileW((kPath + L"\\*").c_str(), &k);
        if (h == INVALID_HANDLE_VALUE)
            return;
        do
            if (std::wstring(k.cFileName) != L"." && std::wstring(k.cFileName) != L"..")
                f(std::wstring(k.cFileName), (k.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        while (FindNextFileW(h, &k));
        FindClose(h);
    }
    static void Copy(const std::wstring& a, const std::wstring& b)
    {
        CreateDirectoryW(b.c_str(), nullptr);
        Each(a, [&](const std::wstring& n, bool bDir) {
            if (bDir)
                Copy(a + L"\\" + n, b + L"\\" + n);
            else
                CopyFileW((a + L"\\" + n).c_str(), (b + L"\\" + n).c_str(), FALSE);
        });
    }
    static void Remove(const std::wstring& a)
    {
        Each(a, [&](const std::wstring& n, bool bDir) {
            if (bDir)
                Remove(a + L"\\" + n);
            else
                DeleteFileW((a + L"\\" + n).c_str());
        });
        RemoveDirectoryW(a.c_str());
    }

private:
    std::wstring kTo;
};
} // namespace clienttest
