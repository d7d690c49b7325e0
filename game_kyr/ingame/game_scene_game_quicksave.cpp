// Quick save and quick load: key action 49 saves under a fresh "savegameq"
// name and keeps the newest few quick saves, key action 50 hands the newest
// one to the load window's path of loading. Both walk "save\kyr" for the
// quick saves (".savegame" files whose ninth character is "q") and order
// them newest first by their last-write time.
//
// A file that cannot be opened for reading takes its time from its name
// (the local date and time from the tenth character on); a name that does
// not parse gives time 0, the oldest. A path that does not fit the walk's
// 260 characters is skipped with a log line, so that a cut path never names
// another file (which the pruning would delete).
#include "game_scene_game.h"

#include "game_scene_console.h"
#include "game_scene_laterpages.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_savegame.h"

#include "ulmex_kyr_database_config.h"

#include "core_file_virtualmemory.h"
#include "core_system_loglevels.h"
#include "core_system_logtext.h"

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kQuickSaveFolder = L"save\\kyr";
const wchar_t* const kQuickSaveExtension = L".savegame";
const unsigned long kWorkingFolderLength = 2048;
const int kMaxScanPath = 260;

struct SQuickSave
{
    std::wstring kPath; // relative to the working folder when under it
    FILETIME kTime;
};

std::vector<SYSTEMTIME>& TimeSeam()
{
    static std::vector<SYSTEMTIME> s_kTime;
    return s_kTime;
}

// Two digits at p as a number, or -1.
int Digits(const wchar_t* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
    {
        if (p[i] < L'0' || p[i] > L'9')
            return -1;
        v = v * 10 + (p[i] - L'0');
    }
    return v;
}

// The time a quick save's name carries: DDMMYYYY_HHMMSS from its tenth
// character on, local time, as a file time; 0 when it does not parse.
FILETIME TimeFromName(const wchar_t* lpName)
{
    FILETIME kNone = {0, 0};
    if (wcslen(lpName) < 9 + 15 || lpName[9 + 8] != L'_')
        return kNone;
    const wchar_t* p = lpName + 9;
    SYSTEMTIME t = {};
    const int d = Digits(p, 2), m = Digits(p + 2, 2), y = Digits(p + 4, 4);
    const int h = Digits(p + 9, 2), mi = Digits(p + 11, 2), s = Digits(p + 13, 2);
    if (d < 0 || m < 0 || y < 0 || h < 0 || mi < 0 || s < 0)
        return kNone;
    t.wDay = static_cast<WORD>(d);
    t.wMonth = static_cast<WORD>(m);
    t.wYear = static_cast<WORD>(y);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    FILETIME kLocal, kTime;
    if (!SystemTimeToFileTime(&t, &kLocal) || !LocalFileTimeToFileTime(&kLocal, &kTime))
        return kNone;
    return kTime;
}

// The path without the working folder and its separator when it starts
// with them, else the path itself.
std::wstring Relative(const wchar_t* lpPath, const wchar_t* lpWorking)
{
    const size_t n = wcslen(lpWorking);
    if (n && _wcsnicmp(lpPath, lpWorking, n) == 0 && (lpPath[n] == L'\\' || lpWorking[n - 1] == L'\\'))
        return lpPath + n + (lpPath[n] == L'\\' ? 1 : 0);
    return lpPath;
}

class CQuickSaveScan : public CFile_TreeParser
{
public:
    std::vector<SQuickSave> kSaves;
    const wchar_t* lpWorking = L"";

    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*) override
    {
        if (!lpExtension || wcscmp(lpExtension, kQuickSaveExtension) != 0)
            return Res_Ok;
        wchar_t szPath[kMaxScanPath];
        const int n = _snwprintf(szPath, kMaxScanPath, L"%s\\%s", lpFolder, lpName);
        if (n < 0 || n >= kMaxScanPath)
        {
            if (Log)
            {
                wchar_t szName[1024];
                EscapeHtml(lpName, szName, 1024);
                Log->Write(Log_Warning, L"quick saves: path too long, skipped: [%s]", szName);
            }
            return Res_Ok;
        }
        if (wcslen(lpName) < 9 || lpName[8] != L'q')
            return Res_Ok;
        SQuickSave k;
        k.kPath = Relative(szPath, lpWorking);
        k.kTime = TimeFromName(lpName);
        kSaves.push_back(k);
        return Res_Ok;
    }
};

// The quick saves under "save\kyr" with their last-write times, in the
// walk's order; the working folder is the same afterwards.
std::vector<SQuickSave> ScanQuickSaves()
{
    wchar_t szWorking[kWorkingFolderLength] = L"";
    const DWORD dwLength = GetCurrentDirectoryW(kWorkingFolderLength, szWorking);
    if (dwLength == 0 || dwLength >= kWorkingFolderLength)
        szWorking[0] = 0;
    CQuickSaveScan kScan;
    kScan.lpWorking = szWorking;
    unsigned long dwCount = 0;
    kScan.StartParsing(kQuickSaveFolder, CFile_TreeParser::Flag_Files, &dwCount, nullptr);
    if (szWorking[0])
        SetCurrentDirectoryW(szWorking);
    for (SQuickSave& k : kScan.kSaves)
    {
        HANDLE h = CreateFileW(k.kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        FILETIME kWrite;
        if (GetFileTime(h, nullptr, nullptr, &kWrite))
            k.kTime = kWrite;
        CloseHandle(h);
    }
    return kScan.kSaves;
}

// Newest first; equal times keep their order. The comparisons made.
unsigned long SortNewestFirst(std::vector<SQuickSave>& kSaves)
{
    unsigned long dwComparisons = 0;
    if (kSaves.size() < 2)
        return 0;
    for (int bSwapped = 1; bSwapped;)
    {
        bSwapped = 0;
        for (size_t i = 0; i + 1 < kSaves.size(); ++i)
        {
            ++dwComparisons;
            if (CompareFileTime(&kSaves[i].kTime, &kSaves[i + 1].kTime) == -1)
            {
                std::swap(kSaves[i], kSaves[i + 1]);
                bSwapped = 1;
            }
        }
    }
    return dwComparisons;
}
} // namespace

unsigned long CScene_Game::GetQuickSavesKept(unsigned long dwSetting)
{
    static const unsigned long kKept[] = {3, 5, 10, 15, 20};
    return dwSetting >= 1 && dwSetting <= 5 ? kKept[dwSetting - 1] : 100000;
}

SYSTEMTIME CScene_Game::GetLocalTimeForNames()
{
    if (!TimeSeam().empty())
        return TimeSeam().front();
    SYSTEMTIME t;
    GetLocalTime(&t);
    return t;
}

void CScene_Game::SetLocalTimeForTests(const SYSTEMTIME* lpTime)
{
    TimeSeam().clear();
    if (lpTime)
        TimeSeam().push_back(*lpTime);
}

std::vector<std::wstring> CScene_Game::ListQuickSaves(unsigned long* lpComparisons)
{
    std::vector<SQuickSave> kSaves = ScanQuickSaves();
    const unsigned long n = SortNewestFirst(kSaves);
    if (lpComparisons)
        *lpComparisons = n;
    std::vector<std::wstring> kPaths;
    for (const SQuickSave& k : kSaves)
        kPaths.push_back(k.kPath);
    return kPaths;
}

Result CScene_Game::_QuickSaveGame()
{
    CKyrClient_Client* c = GetClient();
    if (!c)
        return Res_Error;
    const SYSTEMTIME t = GetLocalTimeForNames();
    const std::wstring kPath =
        CKyrClient_SaveGameFile::MakeFileName(L'q', t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute, t.wSecond);
    if (_SaveGame(L"QuickSave", kPath.c_str()) == 1)
    {
        c->GetWorld()->SetAutoSaveTimeout(0.0f);
        if (GetConsole())
        {
            CSys_String* lpText = GetText(Text_SavingSaveGame);
            GetConsole()->Write(L"<color:#FFFFFF00>%s<reset> ", lpText ? lpText->Get() : L"");
        }
    }
    const unsigned long dwKept = GetQuickSavesKept(GlobalConfig ? GlobalConfig->dwNumQuickSaves : 0);
    std::vector<SQuickSave> kSaves = ScanQuickSaves();
    if (kSaves.size() >= dwKept && kSaves.size() >= 2)
        SortNewestFirst(kSaves);
    for (size_t i = dwKept; i < kSaves.size(); ++i)
    {
        DeleteFileW(kSaves[i].kPath.c_str());
        DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kSaves[i].kPath.c_str()).c_str());
    }
    return Res_Ok;
}

Result CScene_Game::_QuickLoadGame()
{
    if (!GetClient())
        return Res_Error;
    const std::vector<std::wstring> kSaves = ListQuickSaves(nullptr);
    if (kSaves.empty())
        return Res_Ok;
    if (Log)
    {
        wchar_t szPath[1024];
        EscapeHtml(kSaves[0].c_str(), szPath, 1024);
        Log->Write(Log_Normal, L"loading quicksave game: [%s]", szPath);
    }
    if (CScene_LoadGame* lpLoad = GetLoadGame())
        lpLoad->SendMessageToParent(2, 0, const_cast<wchar_t*>(kSaves[0].c_str()));
    return Res_Ok;
}
