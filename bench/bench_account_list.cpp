// The account page's scan and the news page's download, each beside the
// least the same work can cost, in one run (from build/run, where the
// page layouts are):
// - ScanAccounts + FillAccountList over 200 account files beside a plain
//   FindFirstFileW walk that reads each file whole (target <= 2.0), and the
//   same over 400 files beside 200 (target <= 2.2); the parser's line read
//   of the same files and the records made without a file are printed
//   beside them for the record (together the least a scan can cost);
// - DownloadNews of a 64 KB text from a loopback server beside a bare
//   WinINet read of the same address (target <= 1.5).
// Each side keeps its best of several runs.
#include "core_templates.h"

#include "bench_clock.h"

#include "game_kyr_test_http.h"

#include "game_scene_chooseaccount.h"
#include "game_scene_news.h"

#include "game_kyr_server_user.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"

#include <wininet.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kFolder = L"bench_accounts";

void Report(const char* lpWhat, const char* lpPeer, const char* lpRatio, double dOurs, double dPeer, double dTarget)
{
    std::printf("%-52s %9.3f ms\n", lpWhat, dOurs * 1000.0);
    std::printf("%-52s %9.3f ms\n", lpPeer, dPeer * 1000.0);
    std::printf("%-52s %9.2f  (target <= %.1f)\n", lpRatio, dOurs / dPeer, dTarget);
}

void ClearFolder()
{
    WIN32_FIND_DATAW k;
    HANDLE h = FindFirstFileW((std::wstring(kFolder) + L"\\*").c_str(), &k);
    if (h != INVALID_HANDLE_VALUE)
    {
        do
            DeleteFileW((std::wstring(kFolder) + L"\\" + k.cFileName).c_str());
        while (FindNextFileW(h, &k));
        FindClose(h);
    }
    RemoveDirectoryW(kFolder);
}

// Account files as the game writes them, one character each, a day apart.
void WriteAccounts(int iFrom, int iTo)
{
    CreateDirectoryW(kFolder, nullptr);
    for (int i = iFrom; i < iTo; ++i)
    {
        CKyrServer_User kUser;
        wchar_t szName[64];
        _snwprintf(szName, 63, L"Player %d", i);
        szName[63] = 0;
        kUser.SetLogin(szName);
        CKyrCommon_Character* lpCharacter = kUser.Add();
        wcsncpy(lpCharacter->GetData().szName, szName, 127);
        lpCharacter->GetPlayerData().SetDifficulty(static_cast<unsigned long>(i % 5));
        wchar_t szPath[MAX_PATH];
        _snwprintf(szPath, MAX_PATH - 1, L"%s\\profile_%02d%02d%04d_%02d%02d%02d.netuser", kFolder, 1 + i % 28,
                   1 + (i / 28) % 12, 2000 + i / 336, i % 24, i % 60, (i * 7) % 60);
        szPath[MAX_PATH - 1] = 0;
        CFile_Saver kSaver;
        kSaver.Save(szPath, 0);
        kSaver.Write(0, L"adduser:");
        kUser.Save(&kSaver);
        kSaver.Close();
    }
}

// The peer: every file of the folder read whole.
unsigned long long ReadAllFiles()
{
    unsigned long long qwBytes = 0;
    std::vector<char> kBuffer;
    WIN32_FIND_DATAW k;
    HANDLE hFind = FindFirstFileW((std::wstring(kFolder) + L"\\*").c_str(), &k);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    do
    {
        if (k.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        HANDLE h = CreateFileW((std::wstring(kFolder) + L"\\" + k.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        kBuffer.resize(GetFileSize(h, nullptr));
        DWORD n = 0;
        ReadFile(h, kBuffer.data(), static_cast<DWORD>(kBuffer.size()), &n, nullptr);
        qwBytes += n;
        CloseHandle(h);
    } while (FindNextFileW(hFind, &k));
    FindClose(hFind);
    return qwBytes;
}

// For the record: every file of the folder through the game's parser, line
// by line, without reading any record (the least any scan that parses the
// files costs).
void ReadAllLines()
{
    WIN32_FIND_DATAW k;
    HANDLE hFind = FindFirstFileW((std::wstring(kFolder) + L"\\*").c_str(), &k);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    wchar_t szLine[Parser_LineSize];
    CFile_Parser kParser; // one buffer for every file, as the scan has
    do
    {
        if (k.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (kParser.Load((std::wstring(kFolder) + L"\\" + k.cFileName).c_str(), 1) != Res_Ok)
            continue;
        while (kParser.GetLine(szLine, Parser_LineSize) == Res_Ok)
        {
        }
    } while (FindNextFileW(hFind, &k));
    FindClose(hFind);
}

// The bare read of the news address: session, open, reads, close.
unsigned long BareRead(const std::wstring& kUrl)
{
    unsigned long dwBytes = 0;
    HINTERNET hSession = InternetOpenW(L"Bench", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET hRequest =
        hSession ? InternetOpenUrlW(hSession, kUrl.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0) : nullptr;
    char szPiece[4096];
    DWORD n = 0;
    while (hRequest && InternetReadFile(hRequest, szPiece, sizeof(szPiece), &n) && n)
        dwBytes += n;
    if (hRequest)
        InternetCloseHandle(hRequest);
    if (hSession)
        InternetCloseHandle(hSession);
    return dwBytes;
}

struct SPages
{
    SPages()
    {
        kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
        kRenderer.Create(nullptr, nullptr, &kGui);
        kAccount.InitGui(Load(L"gamedata\\kyr\\guiscripts\\mainmenu\\mainmenu_account.guiscript"));
        kAccount.SetAccountFolder(kFolder);
        kNews.InitGui(Load(L"gamedata\\kyr\\guiscripts\\mainmenu\\mainmenu_news.guiscript"));
    }
    ~SPages()
    {
        kAccount.Destroy();
        kNews.Destroy();
        kRenderer.Destroy();
    }
    CG_Window* Load(const wchar_t* lpPath)
    {
        CG_Window* lpRoot = kGui.GetDesktopWindow();
        const unsigned long n = lpRoot->GetNumChildren();
        kRenderer.CreateControlTreeFromFile(lpRoot, lpPath);
        return lpRoot->GetNumChildren() > n ? lpRoot->GetControlFromIndex(lpRoot->GetNumChildren() - 1) : nullptr;
    }
    CG_System kGui;
    CG_Renderer kRenderer;
    CScene_ChooseAccount kAccount;
    CScene_News kNews;
};
} // namespace

int main()
{
    SPages p;
    if (!p.kAccount.GetAccountList() || !p.kNews.GetList())
    {
        std::printf("the page layouts did not load (run from build/run): nothing measured\n");
        return 1;
    }
    ClearFolder();
    WriteAccounts(0, 200);
    auto Scan = [&] {
        p.kAccount.ScanAccounts();
        p.kAccount.FillAccountList();
    };
    const double d200 = BestTime(3, Scan);
    const unsigned long dwLines200 = p.kAccount.GetAccountList()->GetNumLines();
    const double dPeer = BestTime(3, [] { ReadAllFiles(); });
    const double dLines = BestTime(3, [] { ReadAllLines(); });
    // For the record: the 200 records alone, without any file (each holds a
    // character of about 383 KB, which fresh memory must take).
    const double dMake = BestTime(3, [] {
        TPArray<CKyrServer_User> k;
        for (int i = 0; i < 200; ++i)
            if (CKyrServer_User* lpUser = k.Add())
                lpUser->Add();
        k.DeleteAll();
    });

    WriteAccounts(200, 400);
    const double d400 = BestTime(3, Scan);
    const unsigned long dwLines400 = p.kAccount.GetAccountList()->GetNumLines();
    ClearFolder();
    std::printf("accounts listed: %lu and %lu\n", dwLines200, dwLines400);
    Report("ScanAccounts + FillAccountList, 200 accounts", "FindFirstFileW walk reading each file, 200",
           "ratio scan / file reads:", d200, dPeer, 2.0);
    std::printf("%-52s %9.3f ms (%.2f x the file reads; no target)\n", "the same files' lines through the parser, 200",
                dLines * 1000.0, dLines / dPeer);
    std::printf("%-52s %9.3f ms (%.2f x the file reads; no target)\n", "the 200 records made alone, no file",
                dMake * 1000.0, dMake / dPeer);
    std::printf("%-52s %9.2f  (the least a scan that reads every record costs)\n", "lines + records / file reads:",
                (dLines + dMake) / dPeer);
    Report("ScanAccounts + FillAccountList, 400 accounts", "the same, 200 accounts", "ratio 400 / 200 accounts:", d400,
           d200, 2.2);

    httptest::CServer kServer;
    std::string kBody;
    while (kBody.size() < 64 * 1024)
        kBody += "The harbour reopens and the ferry runs again between the isles.<newline>\r\n";
    kBody.resize(64 * 1024);
    kServer.SetAnswer(httptest::CServer::Ok(kBody));
    p.kNews.SetServer(kServer.Address().c_str());
    const std::wstring kUrl = L"http://" + kServer.Address() + L"/news/kyr/news.txt";
    int iOk = 1;
    const double dOurs = BestTime(10, [&] { iOk &= p.kNews.DownloadNews() == Res_Ok; });
    unsigned long dwBare = 0;
    const double dBare = BestTime(10, [&] { dwBare = BareRead(kUrl); });
    std::printf("news downloads %s, bare read %lu bytes\n", iOk ? "laid out" : "FAILED", dwBare);
    Report("DownloadNews, 64 KB from loopback", "bare WinINet read of the same address",
           "ratio news / bare read:", dOurs, dBare, 1.5);
    return 0;
}
