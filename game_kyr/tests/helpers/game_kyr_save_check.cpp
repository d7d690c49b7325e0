// The game's reading of saved files, for the scripted play-through: each file
// named on the command line is read as the game reads it, and one line per
// file is printed.
//   <file>: save passed; map <folder>; name <name>; player at X Y Z
// for a ".savegame" that passes the save-game reader's checks
// (CKyrClient_SaveGameFile::Check: the scrambled form, closed "info:" and
// "creatures:" blocks, an accepted map folder) and whose map folder holds a
// level, else "<file>: save refused (<reason>)";
//   <file>: account <login>; character <name>; race R; gender G;
//           difficulty D; values V1 ... V7
// for a ".netuser" account loaded by CKyrServer_User (its current
// character's record and the player data's difficulty and seven custom
// values; character "-" when it holds none). Runs in a run folder; exit code 0 when every file passed, 1
// otherwise.
#include <windows.h>

#include "game_kyr_client_savegame.h"
#include "game_kyr_server_user.h"

#include "core_file_parser.h"
#include "core_system_init.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace
{
const wchar_t* Value(const wchar_t* lpLine, const wchar_t* lpWord)
{
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    const size_t n = std::wcslen(lpWord);
    if (std::wcsncmp(lpLine, lpWord, n) != 0)
        return nullptr;
    lpLine += n;
    while (*lpLine == L' ' || *lpLine == L'\t')
        ++lpLine;
    return lpLine;
}

std::wstring Trimmed(const wchar_t* lpText)
{
    std::wstring k(lpText);
    while (!k.empty() && (k.back() == L'\r' || k.back() == L'\n' || k.back() == L' ' || k.back() == L'\t'))
        k.pop_back();
    return k;
}

int EndsWith(const wchar_t* lpText, const wchar_t* lpEnd)
{
    const size_t a = std::wcslen(lpText), b = std::wcslen(lpEnd);
    return a >= b && _wcsicmp(lpText + a - b, lpEnd) == 0;
}

int CheckSave(const wchar_t* lpPath)
{
    CFile_Parser kRaw;
    std::wstring kReason;
    if (kRaw.Load(lpPath, 0) != Res_Ok)
        kReason = L"cannot be read";
    else if (!CKyrClient_SaveGameFile::Check(kRaw, kReason))
        kReason = kReason.empty() ? L"the checks failed" : kReason;
    if (!kReason.empty())
    {
        std::printf("%ls: save refused (%ls)\n", lpPath, kReason.c_str());
        return 1;
    }
    CFile_Parser p;
    p.AddMemory(kRaw.GetData(), kRaw.GetSize());
    p.Scramble();
    p.Reset();
    std::wstring kFolder, kName;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    wchar_t sz[Parser_LineSize];
    while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
    {
        const wchar_t* v = nullptr;
        if (kFolder.empty() && (v = Value(sz, L"mapfolder:")))
            kFolder = Trimmed(v);
        else if (kName.empty() && (v = Value(sz, L"name:")))
            kName = Trimmed(v);
        else if ((v = Value(sz, L"playerposition:")))
            std::swscanf(v, L"%f %f %f", &x, &y, &z);
    }
    if (!CKyrClient_SaveGameFile::IsMapPresent(kFolder.c_str()))
    {
        std::printf("%ls: save refused (no level in %ls)\n", lpPath, kFolder.c_str());
        return 1;
    }
    std::printf("%ls: save passed; map %ls; name %ls; player at %.2f %.2f %.2f\n", lpPath, kFolder.c_str(),
                kName.c_str(), x, y, z);
    return 0;
}

int CheckAccount(const wchar_t* lpPath)
{
    CKyrServer_User kUser;
    if (kUser.LoadFromFile(lpPath, nullptr) != Res_Ok || !kUser.GetLogin()[0])
    {
        std::printf("%ls: account refused\n", lpPath);
        return 1;
    }
    const CKyrCommon_Character* c = kUser.GetCurrentCharacter();
    if (!c)
    {
        std::printf("%ls: account %ls; character -\n", lpPath, kUser.GetLogin());
        return 0;
    }
    const CDataBase_CreatureData& d = c->GetData();
    const CDataBase_PlayerData& k = c->GetPlayerData();
    std::printf("%ls: account %ls; character %ls; race %d; gender %d; difficulty %lu; values %lu %lu %lu %lu %lu %lu "
                "%lu\n",
                lpPath, kUser.GetLogin(), d.szName, static_cast<int>(d.cRace), static_cast<int>(d.cGender),
                k.GetDifficulty(), k.GetTotalMonsterHealth(), k.GetTotalMonsterFaith(), k.GetCreatureRespawnRate(),
                k.GetMaxPlayerLevel(), k.GetExperienceForLevelUp(), k.GetHealthFaithRegenerationSpeed(),
                k.GetItemCostWhenBuying());
    return 0;
}
} // namespace

int wmain(int iArgs, wchar_t** lpArgs)
{
    InitializeCore(GetModuleHandleW(nullptr));
    int iCode = 0;
    for (int i = 1; i < iArgs; ++i)
    {
        const int bFailed = EndsWith(lpArgs[i], L".netuser") ? CheckAccount(lpArgs[i]) : CheckSave(lpArgs[i]);
        iCode = bFailed ? 1 : iCode;
    }
    std::fflush(stdout);
    DeInitializeCore(GetModuleHandleW(nullptr));
    return iCode;
}
