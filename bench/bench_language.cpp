// Language load time: one file of 50,000 keys in one folder, loaded by
// CSys_Language (which looks up every key by its path, so a repeated key
// replaces the earlier one) beside a plain TTree load of the same file
// (which appends every key without a lookup). The ratio should stay near 1
// whatever the number of keys: both loads are linear.
//
//   bench_language.exe [keys]
#include "bench_clock.h"
#include "core_system_language.h"
#include "core_system_string.h"
#include "core_templates_tree.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
std::wstring WriteKeys(unsigned long dwKeys)
{
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    std::wstring kPath = std::wstring(szTemp) + L"bench_language.txt";
    std::wstring kText;
    wchar_t szLine[128];
    for (unsigned long i = 0; i < dwKeys; ++i)
    {
        _snwprintf(szLine, 128, L"addkey: texts\\key_%06lu\r\n{\r\nthe text of key %lu\r\n}\r\n", i, i);
        kText += szLine;
    }
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwDone = 0;
    const wchar_t cMark = 0xFEFF;
    WriteFile(h, &cMark, 2, &dwDone, nullptr);
    WriteFile(h, kText.data(), static_cast<DWORD>(kText.size() * 2), &dwDone, nullptr);
    CloseHandle(h);
    return kPath;
}
} // namespace

int main(int argc, char** argv)
{
    const unsigned long dwKeys = argc > 1 ? strtoul(argv[1], nullptr, 10) : 50000;
    const std::wstring kPath = WriteKeys(dwKeys);

    double dTree = 1e30, dLanguage = 1e30;
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        double t0 = Now();
        {
            CFile_Parser kParser;
            TTree<CSys_String> kTree;
            if (kParser.Load(kPath.c_str(), 0) != Res_Ok || kTree.Load(&kParser, nullptr) != Res_Ok)
                return 1;
        }
        dTree = dTree < Now() - t0 ? dTree : Now() - t0;

        t0 = Now();
        {
            CSys_Language kLanguage;
            if (kLanguage.AppendFromFile(kPath.c_str(), 0) != Res_Ok)
                return 1;
            if (iRound == 0 && dwKeys && wcscmp(kLanguage.GetText(L"texts\\key_000000")->Get(), L"the text of key 0"))
                return 1;
        }
        dLanguage = dLanguage < Now() - t0 ? dLanguage : Now() - t0;
    }
    DeleteFileW(kPath.c_str());
    wprintf(L"keys in one folder:      %lu\n", dwKeys);
    wprintf(L"TTree load (no lookup):  %8.1f ms\n", dTree * 1000.0);
    wprintf(L"CSys_Language load:      %8.1f ms\n", dLanguage * 1000.0);
    wprintf(L"ratio language / tree:   %8.2f\n", dLanguage / dTree);
    return 0;
}
