/*
 * Sets up and tears down the state the scenes share, and owns the game client. The constructor
 * loads the language texts but makes no client. CreateClient does that on demand and needs
 * lpSystem, which CSystem::OnCreate fills in after construction. DeleteClient undoes it, and the
 * destructor calls it before it frees the rest.
 */
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"

#include "ulmex_system.h"

#include "core_system_memory.h"

#include <cwchar>
#include <new>

CSystemData::CSystemData()
    : lpSystem(nullptr), lpClient(nullptr), lpMenuSound(nullptr), dwVersionMajor(VersionMajor),
      dwVersionMinor(VersionMinor), lpStats(nullptr)
{
    wchar_t szPath[260];
    LanguageFilePath(GlobalConfig ? GlobalConfig->dwLanguage : 0, szPath, 260);
    kLanguage.LoadFromFile(szPath, 0);
}

CSystemData::~CSystemData()
{
    DeleteClient();
    kLanguage.Destroy();
    kCharacters.DeleteAll();
    kAccounts.DeleteAll();
}

void CSystemData::LanguageFilePath(unsigned long dwLanguage, wchar_t* lpBuffer, unsigned long dwSize)
{
    // A null alias, from a missing configuration or an unknown number, falls back to "english".
    const wchar_t* lpAlias = GlobalConfig ? CSys_Language::GetLanguageAlias(dwLanguage) : nullptr;
    _snwprintf(lpBuffer, dwSize, L"languages\\kyr\\%s\\language_reference.txt", lpAlias ? lpAlias : L"english");
    // A cut path gets no terminator from _snwprintf, so one is set here; dwSize must be at least
    // 1.
    lpBuffer[dwSize - 1] = 0;
}

Result CSystemData::CreateClient()
{
    if (lpClient)
        return Res_Ok;
    if (!lpSystem)
        return Res_Error;
    lpClient = new (std::nothrow) CKyrClient_Client;
    if (!lpClient)
        return Res_Error;
    if (MM)
        MM->AddAllocation(lpClient, L"game_systemdata_client", static_cast<unsigned long>(sizeof(CKyrClient_Client)),
                          __LINE__, 1, L"");
    IncreaseMemoryCount();
    lpClient->SetPhysicsSystem(GetPhysicsSystem());
    lpClient->SetParent(lpSystem);
    // The client stays owned whatever this returns, so DeleteClient still frees it.
    return lpSystem->InitalizeScene(lpClient, 1);
}

Result CSystemData::DeleteClient()
{
    if (!lpClient)
        return Res_Error;
    if (MM)
        MM->RemoveAllocation(lpClient);
    delete lpClient;
    lpClient = nullptr;
    DecreaseMemoryCount();
    return Res_Ok;
}
